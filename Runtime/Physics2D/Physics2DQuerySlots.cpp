// The module interface's query slots: the camera's 2D mouse-event ray
// (GetRayIntersection, GetHitGameObject) and the particle system's collision
// and trigger modules (BatchCircleCast, CollidersFromInstanceIDs,
// TestSegmentsAgainstColliders), answered through PhysicsQuery2D and the
// colliders' fixtures.
#include <cmath>
#include <limits>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Segments shorter than this are only point-tested: the library asserts on a
// ray of zero length.
const float kSlotMinSegmentLengthSquared = 1.4210855e-14f;

// Tests the start point first because the library's ray cast reports no hit for a ray that begins
// inside a solid shape such as a circle or polygon. A segment lying wholly inside a fixture would
// otherwise count as a miss.
bool FixtureMeetsSegment(b2Fixture& fixture, const b2Vec2& start, const b2Vec2& end)
{
    if (fixture.TestPoint(start))
        return true;
    // The limit is a squared length, about 1.19e-7 units unsquared. The start is already known to
    // be outside here, so such a short segment counts as a miss.
    if ((end - start).LengthSquared() <= kSlotMinSegmentLengthSquared)
        return false;
    b2RayCastInput input;
    input.p1 = start;
    input.p2 = end;
    // A fraction of 1 ends the ray at p2, so a fixture beyond the segment's end is not reported.
    input.maxFraction = 1.0f;
    b2RayCastOutput output;
    return fixture.RayCast(&output, input, 0);
}

// The z value counts too, although the segment test uses only x and y: one NaN or infinite z drops
// the whole segment.
inline bool IsFiniteSlotVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Collects the hits into a temporary array and hands back the first in the order the query left
// them. On a miss outHit keeps whatever the caller had in it.
bool Physics2DManager::GetRayIntersection(const Physics2DRay& ray, int32_t layerMask, RaycastHit2D& outHit,
                                          float distance)
{
    RaycastHit2DArray hits(kMemTempAlloc);
    PhysicsQuery2D::GetRayIntersectionAll(ray, distance, layerMask, hits);
    if (hits.empty())
        return false;
    outHit = hits[0];
    return true;
}

// The attached body's object wins over the collider's own, so colliders on child objects of one
// body all report the body's object. The collider's object is used when there is no body or the
// body has no object.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false))
    {
        if (GameObject* gameObject = body->GetGameObjectPtr())
            return gameObject;
    }
    return hit.collider->GetGameObjectPtr();
}

// Packs the hits together: requests that hit nothing leave no record, so result index and request
// index can differ and only the copied id links them. If the second of three requests misses,
// outResults[1] belongs to the third. With a limit of 2 the loop returns 3 after filling indices 0
// to 2, so outResults needs room for limit + 1 records when there are that many requests.
int32_t Physics2DManager::BatchCircleCast(const BatchCircleCastRequest2D* requests, int32_t requestCount,
                                          BatchCircleCastResult2D* outResults, int32_t layerMask, int32_t limit)
{
    if (requests == nullptr || outResults == nullptr)
        return 0;
    const float skin = GetPhysics2DTuning().polygonRadius;
    // An infinite range on both sides means that no collider is filtered out by depth.
    const Physics2DDepthRange everyDepth(-std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::infinity());
    int32_t written = 0;
    for (int32_t i = 0; i < requestCount; ++i)
    {
        const BatchCircleCastRequest2D& request = requests[i];
        const Vector2f start(request.start.x, request.start.y);
        // The unnormalised path serves as the direction, and its magnitude is passed separately as
        // the cast distance, which ends the cast at the request's end.
        const Vector2f path = Vector2f(request.end.x, request.end.y) - start;
        RaycastHit2D hit;
        if (PhysicsQuery2D::CircleCast(start, path, request.radius, Magnitude(path), layerMask, everyDepth, false,
                                       &hit, 1) == 0)
            continue;
        BatchCircleCastResult2D& result = outResults[written];
        result.id = request.id;
        // Moves the contact point off the surface along the normal by the skin radius: a hit at x
        // = 2 with normal (-1, 0) and skin 0.01 gives x = 1.99. The cast is flat, so z comes from
        // the request's end.
        result.position = Vector3f(hit.point.x + hit.normal.x * skin, hit.point.y + hit.normal.y * skin, request.end.z);
        result.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
        result.colliderInstanceID = hit.collider->GetInstanceID();
        Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false);
        // A collider without a body reports its own ID here, so both ID fields are filled for
        // every record.
        result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : hit.collider->GetInstanceID();
        // The record at the limit's index is the last one written.
        if (written == limit)
            return written + 1;
        ++written;
    }
    return written;
}

// Each ID may name any component; the collider is looked up on that component's game object. Two
// IDs on one object therefore yield the same collider twice. IDs that lead to no collider are
// dropped, so output positions need not match input positions, and outColliders needs room for up
// to count entries.
int32_t Physics2DManager::CollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count,
                                                   Collider2D** outColliders)
{
    if (instanceIDs == nullptr || outColliders == nullptr)
        return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = Object::IDToPointer(instanceIDs[i]);
        // The class check must come before the cast below, since an ID can belong to an object
        // that is not a component.
        if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Component))
            continue;
        GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        if (Collider2D* collider = gameObject->QueryComponent<Collider2D>())
            outColliders[written++] = collider;
    }
    return written;
}

// Marks the segments that touch at least one fixture of the given colliders. The result field is
// only ever set to 1, never cleared, so a value from before the call survives a miss or a skipped
// segment.
void Physics2DManager::TestSegmentsAgainstColliders(ParticleSegment2D* segments, int32_t segmentCount,
                                                    Collider2D* const* colliders, int32_t colliderCount)
{
    if (segments == nullptr || colliders == nullptr)
        return;
    for (int32_t s = 0; s < segmentCount; ++s)
    {
        ParticleSegment2D& segment = segments[s];
        if (!IsFiniteSlotVector(segment.start) || !IsFiniteSlotVector(segment.end))
            continue;
        const b2Vec2 start(segment.start.x, segment.start.y);
        const b2Vec2 end(segment.end.x, segment.end.y);
        for (int32_t c = 0; c < colliderCount; ++c)
        {
            // The list may contain null entries; they are passed over.
            if (colliders[c] == nullptr)
                continue;
            for (b2Fixture* fixture : colliders[c]->GetFixtures())
            {
                if (FixtureMeetsSegment(*fixture, start, end))
                {
                    segment.result = 1;
                    break;
                }
            }
        }
    }
}
