#pragma once

// CollisionModule: particles meeting up to six planes given by transforms,
// or the colliders of the 3D or 2D physics world. Each simulation step finds
// for every particle whether it touched something during the step, moves it
// to the far side of the contact with bounce and dampen, takes lifetime from
// it, kills it outside a speed range, fires the collision sub-emitters and
// records collision events that the finish sends as "OnParticleCollision".
//
// World casts go through the physics modules' batched casts (IRaycast,
// IPhysics2D). Quality 0 casts every particle every step; qualities 1 and 2
// cast a per-frame budget of particles and answer the others from a cache of
// earlier hits keyed by cell and direction (quality 2 casts on one frame in
// five only).
//
// Threads: the update runs in its system's job (the cache and the random
// stream are touched by that job only); plane preparation, plane release and
// messages run on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModulePropertyBindings.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class CollisionVoxelCache;
class ParticleBuffer;
class ParticleSystem;
class SubEmitterRecorder;
class Transform;
struct ParticleSystemMainSettings;
struct ParticleSystemState;

// A plane of the frame: a point x lies on it when normal . x + distance = 0.
struct CollisionPlane
{
    float normal[3];
    float distance;
    int32_t transformInstanceID;
};

// One particle's collision of a step. distance FLT_MAX: no hit.
struct ParticleCollisionHit
{
    float normal[3];
    float distance;
    // Bit 0: exact (a fresh cast at quality 0); bits 1-31: collider ID.
    uint32_t exactAndCollider;
    int32_t bodyInstanceID;
};

class CollisionModule : public ParticleSystemModule
{
public:
    enum Type : int32_t
    {
        kTypePlanes = 0,
        kTypeWorld = 1,
    };
    enum Mode : int32_t
    {
        kMode3D = 0,
        kMode2D = 1,
    };
    enum Quality : int32_t
    {
        kQualityHigh = 0,
        kQualityMedium = 1,
        kQualityLow = 2,
    };
    enum { kMaxPlanes = 6 };

    int32_t type;
    int32_t collisionMode;
    PPtr<Transform> planes[kMaxPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    BitField collidesWith;
    int32_t maxCollisionShapes;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    bool collidesWithDynamic;
    bool interiorCollisions;

    // Disabled, planes, bounce 1, dampen and loss 0, kill speeds 0 and
    // 10000, radius scale 1, every layer, 256 shapes, exact, cells of 0.5,
    // no messages, dynamic colliders, interior collisions.
    CollisionModule();
    ~CollisionModule() override;
    static const char* GetTypeString() { return "CollisionModule"; }
    // Back to the constructor's settings (the switch and the cache are left
    // alone).
    void ResetSettings();

    // Bounce into [0, 2], dampen and loss into [0, 1] (each curve's
    // polynomials rebuilt), maxKillSpeed at least 0 and minKillSpeed at most
    // maxKillSpeed, radiusScale at least 0.01, maxCollisionShapes at least 0.
    void CheckConsistency();
    // The collision random stream from the system's seed.
    void ResetSeed(uint32_t randomSeed) { m_Random.Seed(randomSeed); }

    // Main thread, before the jobs: the planes of the frame into the state
    // (type planes only).
    void PreparePlanes(ParticleSystemState& state) const;
    // Start of the job: the planes into the system's local space when it
    // simulates there.
    void PlanesToLocal(const ParticleSystemMainSettings& main, ParticleSystemState& state) const;
    // One step for the particles from first on; kills resize the buffer.
    // recorder (may be null) takes the collision and death sub-emissions.
    void Update(const ParticleSystemMainSettings& main, ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, float dt, SubEmitterRecorder* recorder);
    // Frees the planes of the frame.
    static void ReleasePlanes(ParticleSystemState& state);

    // Main thread, after the jobs: one "OnParticleCollision" pair per body
    // of the recorded events. False when a receiver destroyed the system
    // (the caller must not touch it again).
    static bool SendCollisionMessages(ParticleSystem& system);

    const CollisionVoxelCache& GetCache() const { return *m_Cache; }

    // "type", "collisionMode", "plane0".."plane5", "m_Dampen", "m_Bounce",
    // "m_EnergyLossOnCollision", "minKillSpeed", "maxKillSpeed",
    // "radiusScale", "collidesWith", "maxCollisionShapes", "quality",
    // "voxelSize", "collisionMessages", "collidesWithDynamic",
    // "interiorCollisions", alignment, after the base fields.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    CollisionVoxelCache* m_Cache;
    ParticleRandom m_Random;
};

// The collision module's animatable properties: "CollisionModule.m_Dampen.
// scalar", ".m_Bounce.scalar", ".m_EnergyLossOnCollision.scalar",
// ".minKillSpeed", ".collidesWithDynamic" (float), ".interiorCollisions"
// (bool), ".radiusScale". Writes are validated as a read of the stored form
// is: a bounce of 5 would otherwise multiply velocities at every contact.
class CollisionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    enum { kPropertyCount = 7 };
    void RegisterProperties(ParticlePropertyTable& table) override;
    float GetValue(ParticleSystem& system, int index) override;
    void SetValue(ParticleSystem& system, int index, float value) override;
    static const char* GetPath(int index);
};
