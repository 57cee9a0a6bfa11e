// A mesh as the physics kit cooks it: the welded positions (vertices with
// exactly equal positions merged, so a renderer's seams do not split the
// collision surface), one triangle list of 16-bit indices over all
// submeshes, and the table from the mesh's vertices to the welded ones;
// and the cooking of that data into kit meshes. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class Matrix4x4f;
class MemoryStream;

// False, with an error naming the mesh, for a mesh whose vertex data is not
// kept in memory, a non-finite position, more than 65,536 vertices, a
// submesh without indices or of another kind than triangles or strips;
// false without a message for a mesh without vertices. The outputs are not
// to be used then.
bool ExtractCollisionMesh(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                          dynamic_array<uint16_t>& remap);

// Merges vertices with equal positions (0 and -0 are equal), compacting the
// array in place and rewriting the indices; remap gets one entry per vertex
// before welding. False (and the arrays untouched) when nothing merged.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

// "Scene hierarchy path ..., Mesh asset path \"\" Mesh name \"...\"" (the
// asset path is not kept at run time).
std::string GetMeshDescriptionForErrors(const Mesh& mesh);

// Cooks the mesh's collision data, its positions first turned by the upper
// 3 x 3 part of transform when transformFlags is not 0 (and the triangles
// flipped when it has bit 4), into a convex mesh (at most 256 vertices) or
// a triangle mesh. False when extraction or cooking fails.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f* transform, int transformFlags,
                      MemoryStream& stream);
// The kit mesh (a PxConvexMesh or a PxTriangleMesh) or null; no kit call
// when the extraction fails.
void* CreatePxMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f* transform, int transformFlags);
// The cooked bytes for a target platform (empty when cooking fails); the
// cooking object's parameters are the same afterwards.
void CookMeshToBuffer(const Mesh& mesh, bool convex, int targetPlatform, dynamic_array<uint8_t>& out);
