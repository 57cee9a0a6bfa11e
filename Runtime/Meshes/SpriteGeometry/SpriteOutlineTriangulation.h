// The last steps between traced outlines and their users: points lying on
// the segment between their neighbours are dropped, and all paths of an
// outline become one indexed triangle list (non-zero winding: a hole traced
// against its outer contour's direction cuts it, overlapping paths of one
// direction merge).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/SpriteGeometry/SpriteOutline.h"

// Whether x lies within 1e-4 of the segment a -> b.
bool IsPointOnSegment(const Vector2f& x, const Vector2f& a, const Vector2f& b);

// Removes points lying on the segment between their neighbours: a forward
// pass over consecutive triples (no wrap-around), then the first point
// against (last, second), then the last against (second-to-last, first).
void RemoveRedundantOutlinePoints(dynamic_array<OutlineVertex>& vertices);

// A copy of path i whose vertices went through RemoveRedundantOutlinePoints
// (an empty path when i is out of range); the stored path is unchanged.
OutlinePath CopyOutlinePathWithoutRedundantPoints(const OutlinePaths& paths, size_t i);

// Triangulates every path (without its redundant points) into positions and
// 16-bit indices, three per triangle; corners within 1e-5 in both
// coordinates share one position, and snapToWholeUnits rounds every position
// to the nearest whole unit. An empty path list leaves the outputs as they
// are; otherwise they are emptied first. Outlines needing more positions than
// 16-bit indices address, or that the tessellator refuses, log an error and
// leave the outputs empty.
void TriangulateOutlinePaths(const OutlinePaths& paths, dynamic_array<Vector2f>& outPositions,
                             dynamic_array<uint16_t>& outIndices, bool snapToWholeUnits);
