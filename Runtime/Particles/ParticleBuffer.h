#pragma once

// ParticleBuffer: the live particles of one particle system as a structure of
// arrays. Every attribute has its own array, vectors as three separate float
// arrays (x, y, z), all of one length (the particle count), so the simulation
// works on four particles at a time with 16-byte loads. Optional attributes
// exist while their flag is on; an enable operation sizes and fills them at
// once, and they then follow every resize. Capacity grows in steps of 64 and
// is always at least the count raised to a multiple of 4; spawned particles
// are first written from a multiple of 4.
//
// The buffer is shared by reference count between its system and the
// renderer's geometry job, together with the eight modules the job reads
// (ParticleSharedModules); the holder whose Release brings the count to 0
// deletes both. Writers are the system's update job, main-thread system
// operations (after completing the jobs) and the geometry job when it sorts;
// they never overlap.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/ParticleSystemModule.h"

// One collision found in an update, in world space.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

class ParticleBuffer;

// Records the death sub-emitter requests of a particle about to be killed
// (installed by the sub-emitter module; with none, a kill records nothing).
class ParticleDeathRecorder
{
public:
    virtual void RecordDeath(const ParticleBuffer& buffer, size_t index) = 0;

protected:
    ~ParticleDeathRecorder() {}
};

// One bit per particle: inside a trigger collider at the last update.
struct ParticleBitSet
{
    uint32_t* words = nullptr;
    uint32_t bitCount = 0;
    uint32_t wordCount = 0;

    bool Get(size_t bit) const { return (words[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(size_t bit, bool value)
    {
        const uint32_t mask = 1u << (bit & 31);
        words[bit >> 5] = value ? (words[bit >> 5] | mask) : (words[bit >> 5] & ~mask);
    }
};

class ParticleBuffer
{
public:
    enum { kTriggerListCount = 4, kMaxSubEmitterAccumulators = 2 };

    dynamic_array<float> position[3];
    dynamic_array<float> velocity[3];
    dynamic_array<float> animatedVelocity[3];
    dynamic_array<float> emitterVelocity[3];
    dynamic_array<float> axisOfRotation[3];
    // Only z (index 2) unless uses3DRotation.
    dynamic_array<float> rotation[3];
    dynamic_array<float> angularVelocity[3];
    // Only x (index 0) unless uses3DSize.
    dynamic_array<float> size[3];
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> agePercent;
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> subEmitterAccumulators[kMaxSubEmitterAccumulators];
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerLists[kTriggerListCount];
    MemoryLabel bitSetLabel;
    ParticleBitSet triggerInsideBits;
    bool usesAxisOfRotation;
    bool usesAngularVelocity;
    bool uses3DRotation;
    bool uses3DSize;
    bool usesEmitterVelocity;
    bool keepCollisionEvents;
    bool usesTriggerBits;
    int32_t subEmitterAccumulatorCount;
    std::atomic<int32_t> refCount;
    ParticleSharedModules sharedModules;

    // Empty, every flag off, one reference. Particle arrays are allocated
    // under arrayLabel ("DynamicArray"; tests pass a label of their own).
    explicit ParticleBuffer(MemoryLabel arrayLabel = kMemDynamicArray);
    ~ParticleBuffer();
    ParticleBuffer(const ParticleBuffer&) = delete;
    ParticleBuffer& operator=(const ParticleBuffer&) = delete;

    // A buffer on the particle heap with the eight shared modules created.
    static ParticleBuffer* Create();

    size_t GetCount() const { return position[0].size(); }
    size_t GetCapacity() const { return position[0].capacity(); }

    // Grows every present array to capacity n (contents kept); smaller
    // requests do nothing. Returns false when memory was refused for any
    // array (those that grew keep their capacity).
    bool Reserve(size_t n);
    // Sets the length of every present array to n; new elements are
    // uninitialised. The trigger bits grow with it, never shrink.
    void Resize(size_t n);

    // Copies particle src over particle dst in every present array, the
    // trigger bit included.
    void CopyParticle(size_t dst, size_t src);
    // Records particle i's death requests through recorder (when given), then
    // moves the last particle (countInOut - 1) into slot i and decrements
    // countInOut. The arrays keep their length: the caller resizes once its
    // loop is done, and examines index i again (the moved-in particle).
    void KillParticle(size_t i, size_t& countInOut, ParticleDeathRecorder* recorder = nullptr);

    // Room for up to requested new particles, with at most maxParticles in
    // all: granted = min(requested, maxParticles - count), 0 when the count
    // is already at or above the maximum or when memory is refused (logged
    // once per buffer). The caller writes particles start .. start + granted
    // - 1 (start = count raised to a multiple of 4), then closes the window.
    struct SpawnWindow
    {
        size_t start;
        size_t oldCount;
        size_t granted;
    };
    SpawnWindow OpenSpawnWindow(size_t requested, size_t maxParticles);
    // Moves the new particles down next to the old ones (their order is not
    // kept when the gap is smaller than the batch) and sets the count.
    void CloseSpawnWindow(const SpawnWindow& window);

    // Each sets its flag, sizes its arrays to the count and fills them:
    // axes (0, 1, 0); angular velocities 0 (x and y too with 3D rotation);
    // rotations x and y 0 (and the angular x and y when angular velocity is
    // on); sizes y and z copies of x; emitter velocities 0.
    void EnableAxisOfRotation();
    void EnableAngularVelocity();
    void Enable3DRotation();
    void Enable3DSize();
    void EnableEmitterVelocity();

    // Switching off empties the collision events.
    void SetKeepCollisionEvents(bool keep);
    // On: one bit per particle, all clear; off: the bits are freed.
    void SetUsesTriggerBits(bool uses);
    // Accumulator arrays from the old count up to count are sized and zeroed.
    void SetSubEmitterAccumulatorCount(int count);
    void ClearTriggerLists();

    // Regrows the trigger bits to n bits: kept up to the smaller count, new
    // bits clear, bits past n in the last word clear; n = 0 frees them.
    // False (nothing changed) when the memory was refused.
    bool RegrowTriggerBits(size_t n);

    // Takes a reference (the renderer's geometry job, when scheduled).
    void Retain();
    // Drops a reference with a full barrier; the holder that drops the last
    // deletes the shared modules and the buffer, once. The buffer must come
    // from Create (or the same heap and label).
    void Release();

private:
    template<class Function>
    void ForEachPresentArray(Function function);

    MemoryLabel m_ArrayLabel;
    bool m_LoggedRefusedReserve;
};
