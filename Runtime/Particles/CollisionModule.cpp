/*
 * Finds the surface a particle touches in a step, then bounces, ages or kills the particle.
 * PreparePlanes turns the plane transforms into world planes in the shared ParticleSystemState,
 * PlanesToLocal moves them into the simulation space, and Update reads them there. Update makes
 * two passes over one hit array: the first stores a plane per particle from the plane list,
 * physics casts or the voxel cache, and the second solves the contact and writes particles and
 * events. SendCollisionMessages relies on the sort by body that ends Update. The bindings at the
 * end reach some settings by index.
 */
#include "Runtime/Particles/CollisionModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/CollisionVoxelCache.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Marks a hit record without a hit. It is compared for equality, which works because the value is
// assigned and never computed.
constexpr float kNoHit = FLT_MAX;
// 2^-23: smaller normal speeds do not count as approaching.
constexpr float kCollisionEpsilon = 1.1920929e-07f;
constexpr float kMinRadiusScale = 0.01f;
constexpr float kLocalNormalEpsilon = 1e-5f;
constexpr float kCollisionDeathAge = 100.0f;

// The memory is not initialized and no constructors run, so the caller must write an element
// before reading it. The result is null for a count of 0 and is to be released with
// FreeCollisionArray, which uses the same label.
template<class T>
T* AllocateCollisionArray(size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(MallocLabeled(sizeof(T) * count, alignof(T), kMemTempJobAlloc, kAllocateOptionNone,
                                         __FILE__, __LINE__));
}

void FreeCollisionArray(void* memory)
{
    if (memory != nullptr)
        FreeLabeled(memory, kMemTempJobAlloc);
}

// A bounce scalar of 3 with the range [0, 2] becomes 2, and -1 becomes 0.
void ClampCurveScalar(MinMaxCurve& curve, float lo, float hi)
{
    // A NaN scalar is made the lower bound.
    curve.scalar = curve.scalar >= lo ? std::min(curve.scalar, hi) : lo;
    curve.BuildPolynomials();
}

inline Vector3f ParticlePosition(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.position[0][i], b.position[1][i], b.position[2][i]);
}

inline Vector3f ParticleTotalVelocity(const ParticleBuffer& b, size_t i)
{
    return Vector3f(b.velocity[0][i] + b.animatedVelocity[0][i], b.velocity[1][i] + b.animatedVelocity[1][i],
                    b.velocity[2][i] + b.animatedVelocity[2][i]);
}

// The collision shape is a sphere, so a particle with three sizes counts with its largest one.
inline float ParticleSize(const ParticleBuffer& b, size_t i)
{
    float size = b.size[0][i];
    if (b.uses3DSize)
        size = std::max(size, std::max(b.size[1][i], b.size[2][i]));
    return size;
}

// Dividing both parts by the same length keeps the plane in place: normal (0, 2, 0) with distance
// -4 and normal (0, 1, 0) with distance -2 both describe y = 2. The normal must not be zero.
void NormalizePlane(Vector3f& normal, float& distance)
{
    const float length = Magnitude(normal);
    normal = normal / length;
    distance = distance / length;
}

void SetHit(ParticleCollisionHit& hit, const Vector3f& normal, float distance, int32_t collider, int32_t body,
            bool exact)
{
    hit.normal[0] = normal.x;
    hit.normal[1] = normal.y;
    hit.normal[2] = normal.z;
    hit.distance = distance;
    // Bit 0 holds the exact flag and the collider ID sits above it, which leaves 31 bits for the
    // ID, so it must lie in [-2^30, 2^30).
    hit.exactAndCollider = (static_cast<uint32_t>(collider) << 1) | (exact ? 1u : 0u);
    hit.bodyInstanceID = body;
}

inline int32_t HitCollider(const ParticleCollisionHit& hit)
{
    // The cast to a signed type comes before the shift so that negative IDs return: -6 with the
    // exact flag is stored as the bits of -11, and -11 >> 1 is -6.
    return static_cast<int32_t>(hit.exactAndCollider) >> 1;
}

// The collision messages' receivers: an object that is a game object or
// one of its components.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    const int32_t classID = object->GetClassID();
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_GameObject))
        return static_cast<GameObject*>(object);
    // A plane hit carries the instance ID of the plane's Transform, which is a component, so this
    // branch leads to the plane's game object.
    if (ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        return static_cast<Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Settings

CollisionModule::CollisionModule() : ParticleSystemModule(false), m_Cache(nullptr)
{
    // The module owns the cache for its whole life; ResetSettings does not touch it.
    m_Cache = QUARN_NEW(CollisionVoxelCache, kMemParticles)();
    ResetSettings();
}

CollisionModule::~CollisionModule()
{
    QUARN_DELETE(m_Cache, kMemParticles);
}

void CollisionModule::ResetSettings()
{
    type = kTypePlanes;
    collisionMode = kMode3D;
    for (PPtr<Transform>& plane : planes)
        plane = PPtr<Transform>();
    // A fresh curve drops the old mode and keys along with the scalar. The polynomials are built
    // last, from the final scalar.
    m_Dampen = MinMaxCurve();
    m_Dampen.scalar = 0.0f;
    m_Dampen.BuildPolynomials();
    m_Bounce = MinMaxCurve();
    m_Bounce.scalar = 1.0f;
    m_Bounce.BuildPolynomials();
    m_EnergyLossOnCollision = MinMaxCurve();
    m_EnergyLossOnCollision.scalar = 0.0f;
    m_EnergyLossOnCollision.BuildPolynomials();
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWith = BitField(0xFFFFFFFFu);
    maxCollisionShapes = 256;
    quality = kQualityHigh;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWithDynamic = true;
    interiorCollisions = true;
}

void CollisionModule::CheckConsistency()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, 2.0f);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // The negated comparisons also catch NaN. The maximum is settled first because it bounds the
    // minimum: a pair of minimum 5 and maximum -1 ends as 0 and 0.
    if (!(maxKillSpeed >= 0.0f))
        maxKillSpeed = 0.0f;
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
}

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    // Readers and writers share this order, with the base fields first; the alignment closes the
    // run of bools at the end.
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(CollisionModule)

// ---------------------------------------------------------------------------
// Planes

void CollisionModule::PreparePlanes(ParticleSystemState& state) const
{
    // Released before anything else, so an early return leaves no planes in the state rather than
    // those of an earlier call.
    ReleasePlanes(state);
    if (type != kTypePlanes)
        return;
    Transform* resolved[kMaxPlanes] = {};
    int count = 0;
    for (const PPtr<Transform>& plane : planes)
    {
        // Unset planes are skipped and the rest close up in order: with only plane0 and plane3
        // set, the records 0 and 1 are filled. The order matters because Update takes the first
        // plane that is touched.
        if (Transform* transform = plane)
            resolved[count++] = transform;
    }
    if (count == 0)
        return;
    CollisionPlane* records = AllocateCollisionArray<CollisionPlane>(static_cast<size_t>(count));
    if (records == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        Vector3f normal = resolved[i]->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        // Dot(normal, p) + distance is the signed distance of p from the plane. A transform at
        // height 2 with its y axis up gives the normal (0, 1, 0) and the distance -2, so a point
        // at height 2.3 lies 0.3 above it.
        float distance = -Dot(normal, resolved[i]->GetPosition());
        NormalizePlane(normal, distance);
        CollisionPlane& record = records[i];
        record.normal[0] = normal.x;
        record.normal[1] = normal.y;
        record.normal[2] = normal.z;
        record.distance = distance;
        record.transformInstanceID = resolved[i]->GetInstanceID();
    }
    state.collisionPlanes = records;
    state.collisionPlaneCount = count;
}

void CollisionModule::PlanesToLocal(const ParticleSystemMainSettings& main, ParticleSystemState& state) const
{
    // Converts the records in place, so it must run once after each PreparePlanes, with
    // state.worldToLocal already current; a second run would transform them twice.
    if (type != kTypePlanes || !main.moveWithTransform)
        return;
    const Matrix4x4f& worldToLocal = state.worldToLocal;
    for (int i = 0; i < state.collisionPlaneCount; ++i)
    {
        CollisionPlane& plane = state.collisionPlanes[i];
        const Vector3f worldNormal(plane.normal[0], plane.normal[1], plane.normal[2]);
        Vector3f normal = worldToLocal.MultiplyVector3(worldNormal);
        // The normal times -distance is the plane's point nearest the origin. It is transformed
        // with the translation and the normal without it, and the distance is then derived again
        // from the two.
        const Vector3f point = worldToLocal.MultiplyPoint3(worldNormal * -plane.distance);
        const float length = Magnitude(normal);
        // A transform that flattens the normal to almost nothing would lead to a division by zero,
        // so a fixed direction stands in.
        normal = length <= kLocalNormalEpsilon ? Vector3f(0.0f, 0.0f, 1.0f) : normal / length;
        float distance = -Dot(point, normal);
        NormalizePlane(normal, distance);
        plane.normal[0] = normal.x;
        plane.normal[1] = normal.y;
        plane.normal[2] = normal.z;
        plane.distance = distance;
    }
}

void CollisionModule::ReleasePlanes(ParticleSystemState& state)
{
    FreeCollisionArray(state.collisionPlanes);
    // Clearing the pointer and the count makes a second release harmless and stops the plane loops
    // from reading freed memory.
    state.collisionPlanes = nullptr;
    state.collisionPlaneCount = 0;
}

// ---------------------------------------------------------------------------
// The step

void CollisionModule::Update(const ParticleSystemMainSettings& main, ParticleSystemState& state, ParticleBuffer& b,
                             size_t first, float dt, SubEmitterRecorder* recorder)
{
    // Set before the early return, so the buffer follows the setting even in a step without
    // particles to test.
    b.SetKeepCollisionEvents(collisionMessages);
    const size_t count = b.GetCount();
    if (first >= count)
        return;

    const float minKillSquared = minKillSpeed * minKillSpeed;
    const float maxKillSquared = maxKillSpeed * maxKillSpeed;
    const bool useCache = quality == kQualityMedium || quality == kQualityLow;
    // At most one of the two interfaces is non-null. If the one for the chosen mode is missing,
    // world collision finds nothing and the particles pass on unchanged.
    IRaycast* raycast = collisionMode == kMode3D ? GetIRaycast() : nullptr;
    IPhysics2D* physics2D = collisionMode == kMode2D ? GetIPhysics2D() : nullptr;
    const bool includeDynamic = collidesWithDynamic && quality < kQualityLow;
    const bool local = main.moveWithTransform;
    const Matrix4x4f& localToWorld = state.localToWorld;
    const Matrix4x4f& worldToLocal = state.worldToLocal;

    // Indexed by particle, so it spans the whole buffer although only entries from first onwards
    // are set and read. If the allocation fails, the step is left without collisions.
    ParticleCollisionHit* hits = AllocateCollisionArray<ParticleCollisionHit>(count);
    if (hits == nullptr)
        return;
    for (size_t i = first; i < count; ++i)
        hits[i].distance = kNoHit;

    bool anyHit = false;
    if (type == kTypePlanes)
    {
        for (size_t i = first; i < count; ++i)
        {
            const Vector3f p = ParticlePosition(b, i);
            const float r = ParticleSize(b, i) * 0.5f * radiusScale;
            for (int k = 0; k < state.collisionPlaneCount; ++k)
            {
                const CollisionPlane& plane = state.collisionPlanes[k];
                const Vector3f n(plane.normal[0], plane.normal[1], plane.normal[2]);
                // The particle touches as soon as its centre is within its radius of the plane or
                // behind it. The break limits it to one plane per step, the first in the list.
                if (Dot(n, p) + plane.distance <= r)
                {
                    SetHit(hits[i], n, plane.distance, plane.transformInstanceID, plane.transformInstanceID, false);
                    anyHit = true;
                    break;
                }
            }
        }
    }
    else if (type == kTypeWorld && (raycast != nullptr || physics2D != nullptr))
    {
        // The window of fresh casts.
        size_t s = first;
        size_t windowEnd = count;
        if (useCache)
        {
            // The budget limits fresh casts, and the window moves on from step to step. With 1000
            // particles, start 300 and budget 200, particles 300 to 499 are cast and the next
            // start is 500. With start 900, only 100 are cast, 100 of the budget stay, and the
            // next start of 1100 lies past the end, so the following step begins at first again.
            const int64_t budget = std::max<int64_t>(state.collisionBudget, 0);
            if (state.collisionQueryStart >= 0 && static_cast<uint64_t>(state.collisionQueryStart) < count)
                s = std::max(static_cast<size_t>(state.collisionQueryStart), first);
            windowEnd = static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(s) + budget));
            state.collisionQueryStart = static_cast<int64_t>(s) + budget;
            state.collisionBudget = std::max<int64_t>(state.collisionBudget - static_cast<int64_t>(windowEnd - s), 0);
        }
        const size_t castCount = windowEnd > s ? windowEnd - s : 0;
        const float cacheReach = 4.0f * voxelSize;
        if (castCount > 0)
        {
            ParticleCastQuery* queries = AllocateCollisionArray<ParticleCastQuery>(castCount);
            ParticleCastHit* results = AllocateCollisionArray<ParticleCastHit>(castCount);
            if (queries != nullptr && results != nullptr)
            {
                for (size_t k = 0; k < castCount; ++k)
                {
                    const size_t i = s + k;
                    ParticleCastQuery& query = queries[k];
                    const Vector3f end = ParticlePosition(b, i);
                    // The position has already been advanced by this step, so its start is found
                    // by going back along the total velocity.
                    Vector3f start = end - ParticleTotalVelocity(b, i) * dt;
                    Vector3f queryEnd = end;
                    if (useCache)
                    {
                        const Vector3f path = end - start;
                        const float length = Magnitude(path);
                        if (length > 0.0f)
                            queryEnd = start + path * (cacheReach / length);
                    }
                    if (local)
                    {
                        // Casts run in world space, whatever space the particles are simulated in.
                        start = localToWorld.MultiplyPoint3(start);
                        queryEnd = localToWorld.MultiplyPoint3(queryEnd);
                    }
                    // Results are matched by this ID, since there may be fewer of them than
                    // queries.
                    query.id = static_cast<int32_t>(i);
                    query.start = start;
                    query.end = queryEnd;
                    query.radius = ParticleSize(b, i) * 0.5f * radiusScale;
                }
                int32_t found = 0;
                const int32_t n = static_cast<int32_t>(castCount);
                if (raycast != nullptr)
                    found = raycast->BatchSphereCast(queries, n, results, collidesWith.m_Bits, includeDynamic,
                                                     maxCollisionShapes, 0, interiorCollisions);
                else
                    found = physics2D->BatchCircleCast(queries, n, results, static_cast<int32_t>(collidesWith.m_Bits),
                                                       maxCollisionShapes);
                // Keeps the loop inside the results array whatever count the cast returns.
                found = std::clamp<int32_t>(found, 0, n);
                for (int32_t h = 0; h < found; ++h)
                {
                    const ParticleCastHit& result = results[h];
                    const size_t i = static_cast<size_t>(result.id);
                    // A negative ID becomes a huge unsigned value, so this test rejects it as
                    // well.
                    if (i < s || i >= windowEnd)
                        continue;
                    Vector3f point = result.position;
                    Vector3f normal = result.normal;
                    if (local)
                    {
                        point = worldToLocal.MultiplyPoint3(point);
                        normal = worldToLocal.MultiplyVector3(normal);
                    }
                    // The hit is kept as a plane in the simulation space, so the second pass can
                    // treat cast, cached and listed planes in the same form.
                    const float distance = -Dot(point, normal);
                    SetHit(hits[i], normal, distance, result.colliderInstanceID, result.bodyInstanceID,
                           quality == kQualityHigh);
                    anyHit = true;
                    if (useCache)
                    {
                        // Queries are numbered from the window's start, hence i - s. The cache is
                        // keyed by the world-space path but stores the plane in the simulation
                        // space, and lookUp must use the same spaces.
                        const ParticleCastQuery& query = queries[i - s];
                        m_Cache->Insert(query.start, query.end - query.start,
                                        Vector4f(normal.x, normal.y, normal.z, distance), result.colliderInstanceID,
                                        result.bodyInstanceID, voxelSize);
                    }
                }
                anyHit = true;
            }
            FreeCollisionArray(queries);
            FreeCollisionArray(results);
        }
        if (useCache)
        {
            // Serves the particles on both sides of the cast window from earlier casts. With no
            // budget left the window is empty and the two calls cover the whole range. A particle
            // without a cache entry keeps kNoHit and is passed over later.
            auto lookUp = [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i)
                {
                    Vector3f position = ParticlePosition(b, i);
                    Vector3f start = position - ParticleTotalVelocity(b, i) * dt;
                    if (local)
                    {
                        position = localToWorld.MultiplyPoint3(position);
                        start = localToWorld.MultiplyPoint3(start);
                    }
                    Vector4f record;
                    int32_t collider = 0, body = 0;
                    if (m_Cache->Lookup(start, position - start, record, collider, body, voxelSize))
                        SetHit(hits[i], Vector3f(record.x, record.y, record.z), record.w, collider, body, false);
                    anyHit = true;
                }
            };
            lookUp(first, std::min(s, count));
            lookUp(windowEnd, count);
        }
    }

    if (anyHit)
    {
        size_t live = count;
        // The index moves on only when the particle survives, because a kill puts another particle
        // into slot i that must be handled next.
        for (size_t i = first; i < live;)
        {
            const ParticleCollisionHit& hit = hits[i];
            if (hit.distance == kNoHit)
            {
                ++i;
                continue;
            }
            const Vector3f p = ParticlePosition(b, i);
            const Vector3f v = ParticleTotalVelocity(b, i);
            const Vector3f n(hit.normal[0], hit.normal[1], hit.normal[2]);
            const float r = ParticleSize(b, i) * 0.5f * radiusScale;
            const bool exact = (hit.exactAndCollider & 1u) != 0;
            Vector3f c;
            bool collides = false;
            if (type == kTypePlanes)
            {
                const float e = Dot(n, p) + hit.distance;
                const float f = Dot(n, v);
                if (e <= r && std::fabs(f) >= kCollisionEpsilon)
                {
                    // Moves along the velocity to where the centre is exactly r from the plane.
                    // With e = 0.3, r = 0.5 and a fall of 4 per second, the factor is 0.2 / -4 =
                    // -0.05, which puts the contact 0.2 higher, at 0.5.
                    c = p + v * ((r - e) / f);
                    collides = true;
                }
            }
            else
            {
                const Vector3f travel = v * dt;
                const float d = Dot(n, travel);
                if (std::fabs(d) >= kCollisionEpsilon && (d < 0.0f || exact))
                {
                    const Vector3f p0 = p - travel;
                    // The fraction of the step at which the sphere meets the plane: from height 1
                    // to 0 with radius 0.5 over a floor at 0, it is (0.5 - 1) / -1 = 0.5.
                    const float tau = (r - (Dot(n, p0) + hit.distance)) / d;
                    // Without the exact flag the plane may come from a longer cast or from another
                    // particle's path, so contact counts only if it falls within this step.
                    if (exact || (tau >= 0.0f && tau <= 1.0f))
                    {
                        c = p0 + travel * tau;
                        collides = true;
                    }
                }
            }
            if (!collides)
            {
                ++i;
                continue;
            }

            // One value is drawn for each of the three curves at every collision, needed or not.
            // Another order of these lines would give other results for the same random sequence.
            const float bounce = m_Bounce.Evaluate(0.0f, m_Random.NextFloat());
            const float loss = m_EnergyLossOnCollision.Evaluate(0.0f, m_Random.NextFloat());
            const float dampen = m_Dampen.Evaluate(0.0f, m_Random.NextFloat());

            const Vector3f fromContact = p - c;
            // The part of the path beyond the contact is mirrored at the plane and shortened by
            // dampen; bounce then scales what runs along the normal. With the contact at height
            // 0.5, the particle at 0.3 and dampen 0, bounce 1 gives height 0.7 and bounce 0.5
            // gives 0.6. The velocity below follows the same steps, so a fall of 4 with bounce 0.5
            // becomes a rise of 2.
            const Vector3f q = (1.0f - dampen) * (fromContact - 2.0f * Dot(n, fromContact) * n);
            const Vector3f newPosition = c + q - (1.0f - bounce) * Dot(n, q) * n;
            const Vector3f w = (1.0f - dampen) * (v - 2.0f * Dot(n, v) * n);
            const Vector3f total = w - (1.0f - bounce) * Dot(n, w) * n;
            for (int axis = 0; axis < 3; ++axis)
            {
                b.position[axis][i] = newPosition[axis];
                // The result is a total velocity, so the animated part is taken out again before
                // it is stored.
                b.velocity[axis][i] = total[axis] - b.animatedVelocity[axis][i];
            }
            // Recorded once the new position and velocity are in the buffer, but before the energy
            // loss ages the particle.
            if (recorder != nullptr)
                recorder->RecordCollision(b, i);
            // The loss is a share of the lifetime: 0.25 adds 25 to the age in percent, so a
            // particle at 80 passes 100 and dies below.
            b.agePercent[i] += loss * 100.0f;

            const int32_t collider = HitCollider(hit);
            if (b.keepCollisionEvents && collider != 0)
            {
                ParticleCollisionEvent event;
                // Events are given in world space, and their velocity is the one before the
                // bounce.
                event.intersection = local ? localToWorld.MultiplyPoint3(c) : c;
                event.normal = local ? localToWorld.MultiplyVector3(n) : n;
                event.velocity = local ? localToWorld.MultiplyVector3(v) : v;
                event.colliderInstanceID = collider;
                event.bodyInstanceID = hit.bodyInstanceID;
                b.collisionEvents.push_back(event);
            }

            // The kill speeds are tested against the speed before the bounce, so dampen and bounce
            // do not affect this test until a later collision.
            const float speedSquared = SqrMagnitude(v);
            if (b.agePercent[i] > kCollisionDeathAge || speedSquared < minKillSquared || speedSquared > maxKillSquared)
            {
                // The index is taken before the kill because live shrinks there. The last
                // particle's hit record must follow it into slot i, or it would be resolved
                // against the dead particle's plane.
                const size_t last = live - 1;
                b.KillParticle(i, live, recorder);
                if (i != last)
                    hits[i] = hits[last];
                continue;
            }
            ++i;
        }
        b.Resize(live);
    }
    FreeCollisionArray(hits);

    // Puts the events of one body next to each other, which SendCollisionMessages needs to send
    // one message per body. The stable sort keeps their order within a body.
    if (b.keepCollisionEvents)
        std::stable_sort(b.collisionEvents.begin(), b.collisionEvents.end(),
                         [](const ParticleCollisionEvent& x, const ParticleCollisionEvent& y) {
                             return x.bodyInstanceID < y.bodyInstanceID;
                         });
}

// ---------------------------------------------------------------------------
// Messages

bool CollisionModule::SendCollisionMessages(ParticleSystem& system)
{
    const InstanceID systemID = system.GetInstanceID();
    InstanceID lastSent = 0;
    bool sentAny = false;
    for (size_t e = 0;; ++e)
    {
        // A receiver may have run anything: everything is looked up again.
        ParticleSystem* live = static_cast<ParticleSystem*>(Object::IDToPointer(systemID));
        // The ID no longer leads to this object once a receiver has destroyed the system. The test
        // comes before any use of system, and false tells the caller not to use it either.
        if (live != &system)
            return false;
        const dynamic_array<ParticleCollisionEvent>& events = system.GetBuffer().collisionEvents;
        if (e >= events.size())
            break;
        const InstanceID body = events[e].bodyInstanceID;
        // Events with the bodies 5, 5, 7 lead to two rounds of messages. Only neighbours are
        // compared, so this depends on the sorted order.
        if (sentAny && body == lastSent)
            continue;
        GameObject* other = GameObjectOf(Object::IDToPointer(body));
        GameObject* own = system.GetGameObjectPtr();
        if (other == nullptr || own == nullptr)
            continue;
        lastSent = body;
        sentAny = true;
        // Kept as an ID because the first message may destroy the other object; the pointer is
        // looked up again before the second message.
        const InstanceID otherID = other->GetInstanceID();
        MessageData toSystem;
        toSystem.SetObject(other, CLASS_GameObject);
        own->SendMessageToComponents(kOnParticleCollision, toSystem);
        if (Object::IDToPointer(systemID) != &system)
            return false;
        own = system.GetGameObjectPtr();
        other = static_cast<GameObject*>(Object::IDToPointer(otherID));
        if (own == nullptr || other == nullptr)
            continue;
        MessageData toOther;
        toOther.SetObject(own, CLASS_GameObject);
        other->SendMessageToComponents(kOnParticleCollision, toOther);
    }
    return Object::IDToPointer(systemID) == &system;
}

// ---------------------------------------------------------------------------
// Property bindings

namespace
{
// The position in this table is the property index, and the switches in GetValue and SetValue must
// keep the same order.
const char* const kCollisionPaths[CollisionModulePropertyBindings::kPropertyCount] = {
    "CollisionModule.m_Dampen.scalar",      "CollisionModule.m_Bounce.scalar",
    "CollisionModule.m_EnergyLossOnCollision.scalar", "CollisionModule.minKillSpeed",
    "CollisionModule.collidesWithDynamic",  "CollisionModule.interiorCollisions",
    "CollisionModule.radiusScale"};
const int kInteriorCollisionsIndex = 5;

// The cast is unchecked and relies on the system holding a CollisionModule in this slot.
CollisionModule& CollisionOf(ParticleSystem& system)
{
    return static_cast<CollisionModule&>(system.GetModule(kParticleCollisionModule));
}
}  // namespace

const char* CollisionModulePropertyBindings::GetPath(int index)
{
    return index >= 0 && index < kPropertyCount ? kCollisionPaths[index] : "";
}

void CollisionModulePropertyBindings::RegisterProperties(ParticlePropertyTable& table)
{
    for (int i = 0; i < kPropertyCount; ++i)
    {
        const int32_t kind = i == kInteriorCollisionsIndex ? kParticlePropertyKindBool : kParticlePropertyKindFloat;
        // The entry stores a pointer to this object, so the bindings must outlive the table.
        table.push_back(ParticlePropertyEntry{HashParticlePropertyPath(kCollisionPaths[i]), this, kind, i});
    }
}

float CollisionModulePropertyBindings::GetValue(ParticleSystem& system, int index)
{
    CollisionModule& m = CollisionOf(system);
    switch (index)
    {
        case 0: return m.m_Dampen.scalar;
        case 1: return m.m_Bounce.scalar;
        case 2: return m.m_EnergyLossOnCollision.scalar;
        case 3: return m.minKillSpeed;
        case 4: return m.collidesWithDynamic ? 1.0f : 0.0f;
        case 5: return m.interiorCollisions ? 1.0f : 0.0f;
        case 6: return m.radiusScale;
        default: return 0.0f;
    }
}

void CollisionModulePropertyBindings::SetValue(ParticleSystem& system, int index, float value)
{
    // Rejecting bad indices first spares them the wait for jobs and lets the default case below
    // stand for index 6 alone.
    if (index < 0 || index >= kPropertyCount)
        return;
    // The update reads these values.
    ParticleSystem::SyncJobs(true);
    CollisionModule& m = CollisionOf(system);
    switch (index)
    {
        case 0: m.m_Dampen.scalar = value; break;
        case 1: m.m_Bounce.scalar = value; break;
        case 2: m.m_EnergyLossOnCollision.scalar = value; break;
        case 3: m.minKillSpeed = value; break;
        case 4: m.collidesWithDynamic = value != 0.0f; break;
        case 5: m.interiorCollisions = value != 0.0f; break;
        default: m.radiusScale = value; break;
    }
    // Brings the written value into range and rebuilds the polynomials: a bounce of 3 is stored as
    // 2, and a minKillSpeed above maxKillSpeed is lowered to it.
    m.CheckConsistency();
}
