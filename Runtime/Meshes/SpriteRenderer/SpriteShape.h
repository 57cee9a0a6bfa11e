#pragma once

// The sprite's tight geometry: the outline of the opaque pixels of its
// rectangle (or a caller's outline), triangulated into the sprite's mesh, the
// tight rectangle around it, and the outline itself for colliders. The
// tracing, simplification and triangulation are SpriteGeometry's.
//
// Main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"

struct Rectf;

namespace Quarn
{
struct SpriteVertex;
class SpriteRenderData;

// A list of closed paths (label DynamicArray each).
class SpriteOutline
{
public:
    size_t GetPathCount() const { return m_Paths.size(); }
    // Appends empty paths or drops paths from the end.
    void Resize(size_t count);
    void Clear() { m_Paths.clear(); }
    dynamic_array<Vector2f>& GetPath(size_t i) { return m_Paths[i]; }
    const dynamic_array<Vector2f>& GetPath(size_t i) const { return m_Paths[i]; }

private:
    std::vector<dynamic_array<Vector2f>> m_Paths;
};

// Whole-pixel bounds of a rectangle in a width x height texture: x0, y0 the
// floors of its origin, x1, y1 the ceilings of its far edges, clamped to the
// texture. True (outside, nothing to examine) when the origin is negative,
// a far edge reaches more than one pixel past the texture, a value is not
// finite, or nothing is left after clamping.
bool ComputeSpritePixelRect(int width, int height, const Rectf& rect, int& x0, int& y0, int& x1, int& y1);

// The shape of a texture rectangle (see the sprite documentation): every
// output may be null. outline is the caller's outline when
// useCallerOutline is set and it is not empty; otherwise it receives the
// traced paths in pixels about the pivot. Vertices and indices are replaced
// only when the triangulation gives triangles.
void GenerateSpriteShape(InstanceID texture, const Rectf& rect, const Vector2f& offset, uint8_t alphaThreshold,
                         bool holeDetection, unsigned extrude, int simplificationMode, bool useCallerOutline,
                         float pixelsPerUnit, float detail, SpriteOutline* outline,
                         dynamic_array<SpriteVertex>* outVertices, dynamic_array<uint16_t>* outIndices,
                         Rectf* outTightRect, Vector4f* outUVTransform);

// The tight mesh of a sprite into its (unique) render data; the tight
// rectangle relative to the rectangle's pixel origin.
void GenerateTightMesh(SpriteRenderData& renderData, const Rectf& rect, const Vector2f& offset, unsigned extrude,
                       bool isPolygon, float pixelsPerUnit, float detail, const SpriteOutline* outline,
                       Rectf& outTightRect);

// The boundary of a triangle list: edges used by one triangle only, chained
// end to start, as the positions of their start vertices (one path).
void BuildOutlineFromMesh(const uint16_t* indices, size_t indexCount, const SpriteVertex* vertices,
                          size_t vertexCount, dynamic_array<Vector2f>& outPath);
}  // namespace Quarn

using Quarn::SpriteOutline;
