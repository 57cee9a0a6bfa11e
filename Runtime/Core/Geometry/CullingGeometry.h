// Culling planes and shadow-focus geometry: box and sphere tests against
// plane sets (plain and four-wide layouts), a renderer's transformed box
// against a light's sphere, frustum corners and slices, the bounding sphere
// of a slice, convex polygon clipping, the screen rectangle of a clipped
// light volume, the pyramid of a spot light and the points that focus a
// shadow cascade on the scene box. Pure and re-entrant: job workers call
// them. A box is outside a plane only when even its most positive corner is
// behind it: a box touching a plane from behind is inside.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"

class Matrix4x4f;

// Four planes side by side: the normals' x, y and z components, then the
// distances.
struct OptimizedPlaneGroup
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};

// False as soon as the box is outside one plane; true for count <= 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
// Exactly six planes (a frustum).
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Plane i only when bit i of the mask is set; a zero mask reads no plane.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// Writes (count + 3) / 4 groups, the last group padded with the last plane;
// returns the padded count (a multiple of 4).
int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* out);
// The plain tests' answers, four planes at a time.
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* planes, int paddedCount);
// sphere: centre and radius; false when dot(n, centre) + d < -radius for a
// plane.
bool IntersectSphereOptimizedPlanes(const float sphere[4], const OptimizedPlaneGroup* planes, int paddedCount);
// Of the planes the point lies behind, the distance nearest zero, negated;
// 0 in front of every plane.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// Transform kinds of IntersectTransformedAABBSphere: non-zero = scaled
// (uniformly when bit 1 is clear); bit 1 = non-uniform scale.
enum { kTransformUniformScale = 1, kTransformNonUniformScale = 2 };
// Whether a local box placed by `matrix` touches the sphere (centre,
// radius).
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, uint32_t transformKind,
                                    const float sphere[4]);

// The clip cube's corners (-1,-1,-1), (1,-1,-1), (1,1,-1), (-1,1,-1), then
// the same at z = +1, through the inverse view-projection matrix; a corner
// with |w| <= 1e-7 becomes the origin.
void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f corners[8]);
// The slice between the fractions a and b of the way from near to far.
void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);
void GetFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
// Coplanar points (no circumsphere) give the centre of the points and the
// largest distance to them.
void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& center, float& radius);

// Keeps the part of a convex polygon in front of the plane (a vertex on the
// plane is inside); the crossing points are appended to the cap list. Output
// and cap list stop at their capacities (the output also at 255 vertices).
// True when the result has a vertex.
bool ClipPolygonByPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, int outCapacity, int& capCount, Vector3f* capVertices,
                        int capCapacity);
// Clips each polygon by the plane, projects the kept vertices (perspective
// division; |w| <= 1e-7 gives the origin) and extends `box`; x and y end
// clamped to [-1, 1].
void ProjectClippedPolygons(const Vector3f* vertices, const uint8_t* counts, int polygonCount, const Plane& plane,
                            const Matrix4x4f& matrix, MinMaxAABB& box);
// Apex, then the far corners (-,-), (+,-), (+,+), (-,+) at half size
// range / factor along the matrix's x and y axes.
void GetSpotLightPyramidPoints(const Matrix4x4f& light, float range, float factor, Vector3f points[5]);
// The slice clipped to the scene box, each point followed by where its ray
// towards the light leaves the box. Appends to `out`; nothing when the
// slice misses the box.
void CalculateShadowFocusPoints(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& scene,
                                dynamic_array<Vector3f>& out);
