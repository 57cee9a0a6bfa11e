// Triangle strips and quads as triangle lists for the device: the upload
// copies a mesh's 16-bit indices into a temporary array and, when a submesh
// is a strip (topology 1) or quads (topology 2), appends its triangle list
// to the end of that array and points the submesh's converted draw range at
// the appended part. The stored indices and each submesh's firstByte and
// indexCount are left as they were.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

struct SubMesh;

// For each submesh in order, its indices are read from the array's front
// part (the mesh's own index data):
// - strips of 3 or more indices append their non-degenerate triangles, odd
//   positions with the first two indices exchanged;
// - quads of 4 or more indices append (c0, c1, c2, c0, c2, c3) per whole
//   quad, a remainder of 1-3 indices dropped;
// the submesh's converted range becomes {size before it x 2, indices
// appended}. Other submeshes, and submeshes whose range does not lie inside
// the front part, keep their converted range.
void ExpandStripAndQuadIndices(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);
