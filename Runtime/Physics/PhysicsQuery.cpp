/*
 * Answers scene queries by handing rays and swept shapes to PhysX, with CastFilter deciding shape
 * by shape which hits count. The PhysicsQuery functions first reject input that is not finite,
 * then run the query and copy the kit's hit into the engine's record. PhysXRaycast offers the
 * IRaycast side: its single ray goes through PhysicsQuery::Raycast, while its particle sweeps and
 * trigger tests talk to the kit directly under looser rules for a start inside a shape. RaycastAll
 * shares one static hit buffer and one static result list between calls, so a caller must finish
 * with a result before asking again.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"

using namespace physx;

namespace
{
// Asking for eUV makes the kit fill u and v on ray hits, which the ray functions copy into the
// barycentric field.
constexpr PxU16 kQueryHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
// Both filter flags are needed: without ePREFILTER or ePOSTFILTER the kit would not call the
// matching CastFilter method, even with the filter passed in.
constexpr PxU16 kQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER |
                              PxQueryFlag::ePOSTFILTER;
// Hits per batch, not a limit on the total: when the buffer is full the kit hands it to
// processTouches and goes on. 200 hits arrive as 128 and then 72.
constexpr int32_t kRaycastBufferSize = 128;

// Values other than 1 and 2 fall through to the manager's setting, and with no manager triggers
// are hit.
bool HitTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggersIgnore)
        return false;
    if (triggerInteraction == kQueryTriggersCollide)
        return true;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->GetQueriesHitTriggers();
}

// The per-query filter. The hit type chooses the query's form: eBLOCK makes the kit keep the
// closest accepted hit, eTOUCH makes it collect them all.
class CastFilter : public PxQueryFilterCallback
{
public:
    CastFilter(PxQueryHitType::Enum hitType, int32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_LayerMask(static_cast<uint32_t>(layerMask)), m_HitTriggers(hitTriggers)
    {
    }

    // Runs before the exact intersection test, so a shape refused here costs no geometry work and
    // cannot hide a shape behind it.
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags&) override
    {
        if (shape->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE) && !m_HitTriggers)
            return PxQueryHitType::eNONE;
        // The actor's userData is read as its Rigidbody; null means a collider without a body,
        // which has no detect-collisions flag to ask.
        if (const Rigidbody* body = actor != nullptr ? static_cast<const Rigidbody*>(actor->userData) : nullptr)
        {
            if (!body->GetDetectCollisions())
                return PxQueryHitType::eNONE;
        }
        const PxFilterData shapeData = shape->getQueryFilterData();
        // The queries in this file pass no filter data, so both words are zero and the
        // ignored-pair lookup is skipped; it matters only to a query made on behalf of a collider.
        if ((filterData.word1 != 0 || filterData.word3 != 0) &&
            PhysicsManager::IsPairIgnoredByFilterData(filterData, shapeData))
            return PxQueryHitType::eNONE;
        // The layer sits in the low byte of word0, and the & 31 keeps the shift inside 32 bits.
        // Mask 1 << 8 accepts layer 8 alone, and mask -1 has every bit set.
        const uint32_t layer = shapeData.word0 & 0xFFu;
        if ((m_LayerMask & (1u << (layer & 31u))) == 0)
            return PxQueryHitType::eNONE;
        return m_HitType;
    }

    // Runs after the exact test, when the distance is known. A start inside a shape yields
    // distance 0 and is dropped here, so the query can still find the next shape along the way.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // Ray and sweep hits both derive from PxLocationHit, so the cast holds for either kind of
        // query.
        const PxLocationHit& location = static_cast<const PxLocationHit&>(hit);
        return location.distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
    }

private:
    PxQueryHitType::Enum m_HitType;
    uint32_t m_LayerMask;
    bool m_HitTriggers;
};

// Takes the base that ray and sweep hits share, which has no u and v. Barycentric is therefore set
// to zero here, and the ray callers overwrite it afterwards; faceIndex is -1 for every hit.
void FillRaycastHit(const PxLocationHit& hit, PhysicsRaycastHit& out)
{
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    out.point = FromPx(hit.position);
    out.normal = FromPx(hit.normal);
    out.distance = hit.distance;
    out.faceIndex = -1;
    out.barycentric = Vector2f(0.0f, 0.0f);
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns "no limit" into the largest finite float for the kit. NaN would pass through unchanged, so
// callers must reject it first.
float FiniteDistance(float distance)
{
    return distance == INFINITY ? FLT_MAX : distance;
}

// Appends each batch of touches to the list. It keeps a reference only, so the list must outlive
// the query.
struct RaycastAllCallback : PxHitCallback<PxRaycastHit>
{
    RaycastAllCallback(PxRaycastHit* buffer, dynamic_array<PhysicsRaycastHit>& results)
        : PxHitCallback<PxRaycastHit>(buffer, kRaycastBufferSize), list(results)
    {
    }
    // Called for each full buffer and once more for a remainder. Returning true lets the query
    // continue; false would end it with the hits so far.
    PxAgain processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        list.reserve(list.size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            PhysicsRaycastHit hit;
            FillRaycastHit(buffer[i], hit);
            hit.barycentric = Vector2f(buffer[i].u, buffer[i].v);
            list.push_back(hit);
        }
        return true;
    }
    dynamic_array<PhysicsRaycastHit>& list;
};

// One list for the whole process. It keeps its capacity between calls, so repeated queries seldom
// allocate.
dynamic_array<PhysicsRaycastHit>& RaycastAllResults()
{
    static dynamic_array<PhysicsRaycastHit> s_Results(kMemPhysics);
    return s_Results;
}

// Static rather than on the stack; RaycastAll must not be entered again while a query is still
// filling it.
PxRaycastHit* RaycastAllBuffer()
{
    static PxRaycastHit s_Buffer[kRaycastBufferSize];
    return s_Buffer;
}

// The shortest arc turning the X axis onto d.
PxQuat ArcFromXAxis(const Vector3f& d)
{
    // The unnormalised quaternion is the cross product of X and d, with length + d.x as w. For d =
    // (0, 2, 0) that is (0, 0, 2, 2), normalised to about (0, 0, 0.707, 0.707), a quarter turn
    // about Z.
    const float length = Magnitude(d);
    // When d points along -X the cross product and w both vanish, so a half turn about Z is given
    // instead. A zero d lands here too, where the rotation of a sphere makes no difference.
    if (length + d.x < 1e-4f)
        return PxQuat(0.0f, 0.0f, 1.0f, 0.0f);
    PxQuat q(0.0f, -d.z, d.y, length + d.x);
    const float m = q.magnitude();
    return m != 0.0f ? q * (1.0f / m) : q;
}

// An unchecked downcast: the caller must pass a Collider or null.
Collider* ColliderOfComponent(Quarn::Component* component)
{
    return static_cast<Collider*>(component);
}

class PhysXRaycast : public IRaycast
{
public:
    // Writes hits without gaps and returns how many. Each hit's id is the index of its query in
    // the array, so outHits needs room for queryCount entries. The collider limit only switches
    // the call off when it is below 1.
    int32_t BatchSphereCast(const ParticleCastQuery* queries, int32_t queryCount, ParticleCastHit* outHits,
                            uint32_t layerMask, bool includeDynamic, int32_t colliderLimit, int32_t,
                            bool interiorCollisions) override
    {
        PxScene* scene = GetPxScene();
        if (scene == nullptr || colliderLimit < 1)
            return 0;
        CastFilter filter(PxQueryHitType::eBLOCK, static_cast<int32_t>(layerMask), false);
        // No post filter here, unlike the PhysicsQuery functions, so hits that start inside a
        // shape survive and interiorCollisions can decide about them.
        PxQueryFlags flags(static_cast<PxU16>(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER));
        if (includeDynamic)
            flags |= PxQueryFlag::eDYNAMIC;
        int32_t written = 0;
        for (int32_t i = 0; i < queryCount; ++i)
        {
            const ParticleCastQuery& query = queries[i];
            const Vector3f start(query.start.x, query.start.y, query.start.z);
            const Vector3f end(query.end.x, query.end.y, query.end.z);
            const Vector3f delta = end - start;
            const float length = Magnitude(delta);
            // The negated comparisons also catch NaN. Moves of about 1e-6 units or less are
            // skipped because they give no usable direction.
            if (!(length * length > 1e-12f) || !IsFiniteVector(start) || !IsFiniteVector(end) ||
                !(query.radius > 0.0f) || !std::isfinite(query.radius))
                continue;
            PxSweepBuffer hit;
            // With eMTD a sweep that starts overlapping reports a distance of zero or less, which
            // the code below uses to recognise it.
            const PxHitFlags hitFlags(static_cast<PxU16>(PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE |
                                                         PxHitFlag::eMTD));
            if (!scene->sweep(PxSphereGeometry(query.radius), PxTransform(ToPx(start)), ToPx(delta / length), length,
                              hit, hitFlags, PxQueryFilterData(flags), &filter) ||
                !hit.hasBlock)
                continue;
            Collider* collider = hit.block.shape != nullptr ? static_cast<Collider*>(hit.block.shape->userData) : nullptr;
            if (collider == nullptr || collider->GetIsTrigger())
                continue;
            if (hit.block.distance <= 0.0f && !interiorCollisions)
                continue;
            ParticleCastHit& out = outHits[written++];
            out = ParticleCastHit();
            out.id = i;
            Vector3f point = FromPx(hit.block.position);
            Vector3f normal = FromPx(hit.block.normal);
            // A start inside gets a surface rebuilt around the sphere: the normal runs from the
            // reported point to the start, or straight up when the two coincide, and the position
            // lies one radius behind. Start y 0.2, radius 0.1 and an up normal give position y
            // 0.1.
            if (hit.block.distance <= 0.0f)
            {
                const Vector3f toStart = start - point;
                const float away = Magnitude(toStart);
                normal = away > 1e-5f ? toStart / away : Vector3f(0.0f, 1.0f, 0.0f);
                point = start - normal * query.radius;
            }
            out.position = point;
            out.normal = normal;
            out.colliderInstanceID = collider->GetInstanceID();
            Rigidbody* body = collider->GetRigidbody();
            // Without a body the collider's own id stands in, so this field is filled for each
            // hit.
            out.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        }
        return written;
    }

    // Sets inside to 1 for each query whose swept sphere touches one of the colliders. It never
    // clears the field, so the caller must zero it beforehand, and several colliders add up like
    // an or.
    void TestTriggerQueries(ParticleTriggerQuery* queries, int32_t queryCount, Quarn::Component* const* colliders,
                            int32_t colliderCount) override
    {
        for (int32_t c = 0; c < colliderCount; ++c)
        {
            Collider* collider = ColliderOfComponent(colliders[c]);
            PxShape* shape = collider != nullptr ? collider->GetShape() : nullptr;
            // A shape without an actor has no world pose to test against.
            if (shape == nullptr || shape->getActor() == nullptr || !collider->IsActive())
                continue;
            const PxTransform pose = PxShapeExt::getGlobalPose(*shape, *shape->getActor());
            const PxGeometryHolder geometry = shape->getGeometry();
            for (int32_t i = 0; i < queryCount; ++i)
            {
                ParticleTriggerQuery& query = queries[i];
                Vector3f delta = query.end - query.start;
                float length = Magnitude(delta);
                // A particle that hardly moved is tested as a sweep of length 0 along an arbitrary
                // unit direction, which amounts to an overlap test at its start.
                Vector3f direction = length * length > 1e-12f ? delta / length : Vector3f(0.0f, 1.0f, 0.0f);
                if (!(length * length > 1e-12f))
                    length = 0.0f;
                if (!(query.radius > 0.0f))
                    continue;
                PxSweepHit hit;
                if (PxGeometryQuery::sweep(ToPx(direction), length, PxSphereGeometry(query.radius),
                                           PxTransform(ToPx(query.start)), geometry.any(), pose, hit, PxHitFlags()))
                    query.inside = 1;
            }
        }
    }

    // The direction may have any length; it is normalised here, so distance counts world units. On
    // a miss outHit is left untouched.
    bool Raycast(const Ray& ray, float distance, int32_t layerMask, int32_t queryTriggerInteraction,
                 RaycastHit& outHit) override
    {
        PhysicsRaycastHit hit;
        const Vector3f direction = NormalizeRobust(ray.direction);
        if (!PhysicsQuery::Raycast(ray.origin, direction, hit, layerMask, queryTriggerInteraction, distance))
            return false;
        outHit.point = hit.point;
        outHit.normal = hit.normal;
        outHit.faceIndex = hit.faceIndex;
        outHit.distance = hit.distance;
        outHit.textureCoord = hit.barycentric;
        outHit.collider = hit.collider;
        return true;
    }

    // The body's game object wins over the collider's, so a hit on a child collider names the
    // object that carries the Rigidbody.
    GameObject* GetHitGameObject(const RaycastHit& hit) override
    {
        Collider* collider = ColliderOfComponent(hit.collider);
        if (collider == nullptr)
            return nullptr;
        if (Rigidbody* body = collider->GetRigidbody())
            return body->GetGameObjectPtr();
        return collider->GetGameObjectPtr();
    }
};
}  // namespace

bool PhysicsQuery::Raycast(const Vector3f& origin, const Vector3f& direction, PhysicsRaycastHit& outHit,
                           int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    PxScene* scene = GetPxScene();
    // Checked before the kit is called. An infinite maxDistance is allowed and becomes FLT_MAX
    // below.
    if (scene == nullptr || !IsFiniteVector(origin) || !IsFiniteVector(direction) || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, HitTriggers(triggerInteraction));
    PxRaycastBuffer buffer;
    buffer.block.distance = FLT_MAX;
    if (!scene->raycast(ToPx(origin), ToPx(direction), FiniteDistance(maxDistance), buffer, PxHitFlags(kQueryHitFlags),
                        PxQueryFilterData(PxQueryFlags(kQueryFlags)), &filter) ||
        !buffer.hasBlock)
        return false;
    FillRaycastHit(buffer.block, outHit);
    outHit.barycentric = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

const dynamic_array<PhysicsRaycastHit>& PhysicsQuery::RaycastAll(const Vector3f& origin, const Vector3f& direction,
                                                                 int32_t layerMask, int32_t triggerInteraction,
                                                                 float maxDistance)
{
    dynamic_array<PhysicsRaycastHit>& results = RaycastAllResults();
    // Cleared before the input checks, so a refused query returns an empty list and not the
    // previous call's hits.
    results.clear();
    PxScene* scene = GetPxScene();
    if (scene == nullptr || !IsFiniteVector(origin) || !IsFiniteVector(direction) || std::isnan(maxDistance) ||
        maxDistance < 0.0f)
        return results;
    if (results.capacity() < static_cast<size_t>(kRaycastBufferSize))
        results.reserve(kRaycastBufferSize);
    // eTOUCH keeps a hit from ending or shortening the ray, so colliders behind it are reported
    // too.
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, HitTriggers(triggerInteraction));
    RaycastAllCallback callback(RaycastAllBuffer(), results);
    scene->raycast(ToPx(origin), ToPx(direction), FiniteDistance(maxDistance), callback, PxHitFlags(kQueryHitFlags),
                   PxQueryFilterData(PxQueryFlags(kQueryFlags)), &filter);
    return results;
}

bool PhysicsQuery::CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& direction,
                               PhysicsRaycastHit& outHit, int32_t layerMask, int32_t triggerInteraction, float radius,
                               float maxDistance)
{
    PxScene* scene = GetPxScene();
    if (scene == nullptr || !IsFiniteVector(point1) || !IsFiniteVector(point2) || !IsFiniteVector(direction) ||
        !std::isfinite(radius) || !(radius > 0.0f) || std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    const Vector3f d = point2 - point1;
    // The kit's capsule lies along its local X axis and is measured by half the distance between
    // the sphere centres. Points 2 apart give a half height of 1, centred on their midpoint.
    const PxCapsuleGeometry capsule(radius, Magnitude(d) * 0.5f);
    const PxTransform pose(ToPx((point1 + point2) * 0.5f), ArcFromXAxis(d));
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, HitTriggers(triggerInteraction));
    PxSweepBuffer buffer;
    if (!scene->sweep(capsule, pose, ToPx(direction), FiniteDistance(maxDistance), buffer, PxHitFlags(kQueryHitFlags),
                      PxQueryFilterData(PxQueryFlags(kQueryFlags)), &filter) ||
        !buffer.hasBlock)
        return false;
    FillRaycastHit(buffer.block, outHit);
    if (outHit.distance <= 0.0f)
        outHit.point = Vector3f(0.0f, 0.0f, 0.0f);
    return true;
}

IRaycast& GetPhysXRaycast()
{
    static PhysXRaycast s_Raycast;
    return s_Raycast;
}
