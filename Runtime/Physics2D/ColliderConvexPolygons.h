// The convex pieces of the 2D colliders' shapes.
//
// Every polygon a collider hands to Box2D first passes IsAcceptedConvexPolygon,
// which applies the rules of the library's polygon set-up (welding, gift-wrap
// hull of at most 8 points, edge lengths, area) beforehand: a point set that
// passes never trips the library's checks.
//
// Polygon colliders cut their outlines (any number of paths, possibly
// concave or self-crossing, read with the odd winding rule) into such
// pieces: each path is prepared (offset, collider-to-body matrix, distance
// and finiteness checks, welding of consecutive points), the GLU tessellator
// splits the area into triangles, and neighbouring triangles are merged
// across shared edges, in a fixed order, while their union stays an accepted
// convex polygon of at most 8 vertices.
//
// Pure functions of their input; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

class Matrix4x4f;
class b2PolygonShape;

enum : int32_t
{
    kMaxColliderPieceVertices = 8,
    // The most points the prepared contours of one polygon collider hold
    // together. The tessellator's time grows with the square of the points
    // of a spiky outline (a star of 65,536 points takes seconds, one of 4,096
    // a few milliseconds), so a larger outline is refused whole.
    kMaxColliderOutlinePoints = 4096,
};

// Two points closer than 0.0025 count as one (squared).
constexpr float kColliderWeldDistanceSquared = 6.25e-6f;
// A prepared point farther than 1e6 from the body origin drops its path
// (squared, over x, y and z).
constexpr float kColliderMaxDistanceSquared = 1e12f;

// Whether the library's polygon set-up accepts the points: 3 to 8 finite
// points; after welding (a point closer than 0.0025 to an earlier one is
// dropped) at least 3 remain; the gift-wrap hull from the largest x (ties:
// the smaller y) needs at least 3 and at most 8 points; every hull edge's
// squared length exceeds 1.4210855e-14; and the hull's area, taken about the
// vertex average and about the first vertex (as the library takes it), is
// finite and above 1.1920929e-7.
bool IsAcceptedConvexPolygon(const Vector2f* points, int32_t count);

// One convex piece of at most 8 vertices, counter-clockwise.
struct ColliderPolygonPiece
{
    Vector2f points[kMaxColliderPieceVertices];
    int32_t count;
};

typedef dynamic_array<Vector2f> ColliderPath;
typedef dynamic_array<ColliderPath> ColliderPaths;

// One path of a polygon collider in body space: each point plus the offset
// goes through the matrix (x' = M00 x + M01 y + M03, y' likewise, z' = M20 x
// + M21 y + M23). When any result is not finite or lies farther than 1e6
// from the origin (x'^2 + y'^2 + z'^2 > 1e12) the path gives no point;
// otherwise a point is kept when it is the first or lies farther than 0.0025
// from the last kept one. outPoints is replaced.
void PrepareColliderPath(const Vector2f* points, size_t count, const Vector2f& offset, const Matrix4x4f& matrix,
                         ColliderPath& outPoints);

// Tessellates the contours (odd winding rule) and merges the triangles into
// convex pieces; each piece has its vertices read in order with a vertex
// dropped when within 0.0025 of the last kept one, and only pieces of 3 or
// more vertices that pass IsAcceptedConvexPolygon are kept (tessellator
// order). Contours of fewer than 3 points are skipped. False (and no piece)
// when the tessellator reports an error.
bool DecomposeIntoConvexPieces(const ColliderPaths& contours, dynamic_array<ColliderPolygonPiece>& outPieces);

// The tessellator alone: the triangles of the contours (odd winding rule),
// three points each. False on a tessellator error.
bool TessellateColliderContours(const ColliderPaths& contours, dynamic_array<Vector2f>& outTriangleCorners);

// The whole shape of a polygon collider: nothing when there is no path or
// path 0 has fewer than 3 points; otherwise every path with at least 3
// points is prepared, paths keeping at least 3 become contours, and the
// pieces become Box2D polygons with the given skin radius. outShapes is
// replaced. False (and no shape) when the contours hold more than
// kMaxColliderOutlinePoints points together; outPointCount, when given,
// receives the contours' point count.
bool BuildPolygonColliderShapes(const ColliderPaths& paths, const Vector2f& offset, const Matrix4x4f& matrix,
                                float radius, dynamic_array<b2PolygonShape>& outShapes,
                                size_t* outPointCount = nullptr);

// A Box2D polygon from points that passed IsAcceptedConvexPolygon.
void SetAcceptedPolygonShape(b2PolygonShape& shape, const Vector2f* points, int32_t count, float radius);
