// Free functions over axis-aligned boxes, rays, segments and triangles:
// corners, transformed bounds, overlap and containment, distances and
// intersections. Pure (no state, no allocation): any thread. Each test
// states whether touching counts.
#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"

class Matrix4x4f;

// Corner i: x from bit 0 (set: centre + extent), y from bit 1, z from bit 2.
void GetAABBCorners(const AABB& box, Vector3f corners[8]);
// The ring order: min, (max.x, min.y, min.z), (max.x, max.y, min.z),
// (min.x, max.y, min.z), then the same four at max.z.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f corners[8]);

// Fast conservative transform: centre as a point, extent r =
// sum over c of |m(r, c) * extent[c]|.
void TransformBounds(const AABB& box, const Matrix4x4f& matrix, AABB& out);
// Exact bounds of the eight transformed corners (affine).
void TransformBoundsByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformMinMaxBoxByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);

// Touching boxes overlap.
bool AABBsOverlap(const AABB& a, const AABB& b);
// Touching boxes do not overlap.
bool AABBsOverlapStrict(const AABB& a, const AABB& b);
bool MinMaxAABBsOverlap(const MinMaxAABB& a, const MinMaxAABB& b);
// The common part when the boxes overlap; otherwise false, `out` untouched.
bool IntersectMinMaxAABBs(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// Inclusive: a box equal to its container is contained.
bool AABBContains(const AABB& inner, const AABB& outer);
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
// sphere: centre (x, y, z) and radius (w). A sphere only touching the box
// does not intersect it.
bool SphereIntersectsAABB(const AABB& box, const float sphere[4]);

// |dot(normal, direction)| <= 1e-6: false, t not written. Otherwise t is
// written and the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// Both ends inclusive; parallel within 1e-6: false.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point);
// Both windings hit; edges (u + v = 1) and t = 0 hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& p, const Vector3f& q, const Vector3f& r);
