// PhysicsQuery2D: what lies at a point, in a circle or box, along a ray, or
// along the path of a moving circle in the 2D world. Every query filters the
// same way: the layer bit of the collider's game object in the mask, the
// world z of the collider's transform inside the depth range (both ends
// included), sensors only when the settings let queries hit triggers, and
// never a fixture without a collider or game object. Ray and cast hits come
// ordered by fraction along the path, overlaps by transform z (smallest
// first); a collider with several fixtures is reported once.
//
// Queries report no errors: a zero maximum, a tiny cast radius or a ray
// parallel to the collider plane give nothing, and non-finite positions,
// directions, radii, sizes or angles give nothing rather than reaching the
// library. Main thread only; without a world every query is empty.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"

class Collider2D;
class b2World;
struct b2AABB;
struct b2FixtureProxy;

// The broad-phase query the shape casts need and the library's world query
// lacks: every proxy overlapping an AABB, with its fixture and child index.
class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() {}
    // False stops the query.
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};
void QueryPhysics2DProxies(const b2World& world, b2QueryProxyCallback& callback, const b2AABB& aabb);

typedef dynamic_array<RaycastHit2D> RaycastHit2DArray;
typedef dynamic_array<Collider2D*> Collider2DArray;

// The depth range of a query; infinities become the largest floats and the
// ends are swapped unless min < max.
struct Physics2DDepthRange
{
    Physics2DDepthRange();
    Physics2DDepthRange(float min, float max);
    float min;
    float max;
};

class PhysicsQuery2D
{
public:
    // A distance of +infinity casts 100000 units and gives fractions in world
    // units. With start-inside (forced or by the settings) the colliders that
    // contain the origin come first with fraction 0. The number copied.
    static int32_t Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                           const Physics2DDepthRange& depth, bool forceStartInside, RaycastHit2D* outHits,
                           int32_t maximum);
    static void RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                           const Physics2DDepthRange& depth, bool forceStartInside, RaycastHit2DArray& outHits);
    // A 3D ray meeting colliders each lying in the plane of its transform z,
    // nearest along the ray first; distance and fraction are the ray
    // parameter over the distance (world units when the distance is
    // infinite).
    static void GetRayIntersectionAll(const Physics2DRay& ray, float distance, int32_t layerMask,
                                      RaycastHit2DArray& outHits);
    // A circle moved from the origin; each hit's centroid is the circle's
    // centre at impact and its normal points from the collider toward it.
    static int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, float radius, float distance,
                              int32_t layerMask, const Physics2DDepthRange& depth, bool forceStartInside,
                              RaycastHit2D* outHits, int32_t maximum);

    // The "first" forms answer the collider with the smallest transform z, or
    // null.
    static Collider2D* OverlapPoint(const Vector2f& point, int32_t layerMask, const Physics2DDepthRange& depth);
    static void OverlapPointAll(const Vector2f& point, int32_t layerMask, const Physics2DDepthRange& depth,
                                Collider2DArray& outColliders);
    // A radius below 1e-5 is the point query at the centre.
    static Collider2D* OverlapCircle(const Vector2f& centre, float radius, int32_t layerMask,
                                     const Physics2DDepthRange& depth);
    static void OverlapCircleAll(const Vector2f& centre, float radius, int32_t layerMask,
                                 const Physics2DDepthRange& depth, Collider2DArray& outColliders);
    // The box turned by the angle in degrees, with the polygon skin radius.
    static Collider2D* OverlapBox(const Vector2f& centre, const Vector2f& size, float angle, int32_t layerMask,
                                  const Physics2DDepthRange& depth);
    static void OverlapBoxAll(const Vector2f& centre, const Vector2f& size, float angle, int32_t layerMask,
                              const Physics2DDepthRange& depth, Collider2DArray& outColliders);
    // The unturned box between two corners given in any order.
    static Collider2D* OverlapArea(const Vector2f& cornerA, const Vector2f& cornerB, int32_t layerMask,
                                   const Physics2DDepthRange& depth);
    static void OverlapAreaAll(const Vector2f& cornerA, const Vector2f& cornerB, int32_t layerMask,
                               const Physics2DDepthRange& depth, Collider2DArray& outColliders);
};
