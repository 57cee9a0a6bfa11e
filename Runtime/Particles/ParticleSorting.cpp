// Sorting of a particle buffer for drawing: keys by distance along the view
// or by age, an unstable sort of small index-and-key entries, then the
// permutation applied in place by following its cycles, so each particle
// moves once per cycle step in every array in use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"

namespace
{
// The key of a particle in or behind the camera's plane (and of NaN).
constexpr float kNearestDistanceKey = -1.1920929e-7f;

struct ParticleSortEntry
{
    uint32_t index;
    // The key, then (after sorting) the particle's destination.
    union
    {
        float key;
        uint32_t destination;
    };
};

inline uint32_t KeyBits(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof(bits));
    return bits;
}

// The 32-bit per-particle arrays in use, gathered once per sort so the swap
// loop tests no flags.
struct ParticleArrayList
{
    uint32_t* arrays[48];
    int count = 0;

    template<class T>
    void Add(dynamic_array<T>& array)
    {
        static_assert(sizeof(T) == 4, "32-bit particle arrays");
        arrays[count++] = reinterpret_cast<uint32_t*>(array.data());
    }

    explicit ParticleArrayList(ParticleBuffer& b)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            Add(b.position[axis]);
            Add(b.velocity[axis]);
            Add(b.animatedVelocity[axis]);
            if (b.usesEmitterVelocity)
                Add(b.emitterVelocity[axis]);
            if (b.usesAxisOfRotation)
                Add(b.axisOfRotation[axis]);
        }
        for (int axis = b.uses3DRotation ? 0 : 2; axis < 3; ++axis)
        {
            Add(b.rotation[axis]);
            if (b.usesAngularVelocity)
                Add(b.angularVelocity[axis]);
        }
        for (int axis = 0; axis < (b.uses3DSize ? 3 : 1); ++axis)
            Add(b.size[axis]);
        Add(b.color);
        Add(b.randomSeed);
        Add(b.agePercent);
        Add(b.invStartLifetime);
        for (int i = 0; i < b.subEmitterAccumulatorCount && i < ParticleBuffer::kMaxSubEmitterAccumulators; ++i)
            Add(b.subEmitterAccumulators[i]);
    }

    void Swap(size_t i, size_t j) const
    {
        for (int a = 0; a < count; ++a)
            std::swap(arrays[a][i], arrays[a][j]);
    }
};

inline void SwapTriggerBits(ParticleBuffer& b, size_t i, size_t j)
{
    const bool bi = b.triggerInsideBits.Get(i);
    const bool bj = b.triggerInsideBits.Get(j);
    b.triggerInsideBits.Set(i, bj);
    b.triggerInsideBits.Set(j, bi);
}

void BuildSortKeys(ParticleSortEntry* entries, const Vector3f& normal, float planeConstant, const ParticleBuffer& b,
                   int sortMode)
{
    const size_t count = b.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        float key;
        if (sortMode == kParticleSortDistance)
        {
            const float d = normal.x * b.position[0][i] + normal.y * b.position[1][i] + normal.z * b.position[2][i] +
                            planeConstant;
            key = d < kNearestDistanceKey ? d : kNearestDistanceKey;
        }
        else if (sortMode == kParticleSortOldestInFront)
        {
            key = 100.0f - b.agePercent[i];
        }
        else
        {
            key = b.agePercent[i];
        }
        entries[i].index = static_cast<uint32_t>(i);
        entries[i].key = key;
    }
}

// Entries of small systems live on the stack.
enum { kStackSortEntries = 240 };
}  // namespace

void SwapParticles(ParticleBuffer& buffer, size_t i, size_t j)
{
    ParticleArrayList(buffer).Swap(i, j);
    if (buffer.usesTriggerBits)
        SwapTriggerBits(buffer, i, j);
}

void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, ParticleBuffer& buffer,
                   int sortMode)
{
    const size_t count = buffer.GetCount();
    // A stored mode past the known ones leaves the order as it is.
    if (count <= 1 || sortMode <= kParticleSortNone || sortMode > kParticleSortYoungestInFront)
        return;
    // 1. The view plane in particle space.
    Vector3f normal(particleToCamera.Get(2, 0), particleToCamera.Get(2, 1), particleToCamera.Get(2, 2));
    const float length = Magnitude(normal);
    if (length > 0.0f)
        normal = normal / length;
    const float planeConstant = -Dot(normal, cameraToParticle.GetPosition());

    ParticleSortEntry stackEntries[kStackSortEntries];
    dynamic_array<ParticleSortEntry> heapEntries(kMemTempAlloc);
    ParticleSortEntry* entries = stackEntries;
    if (count > kStackSortEntries)
    {
        heapEntries.resize_uninitialized(count);
        entries = heapEntries.data();
    }
    // 2.-3. Larger key bits first.
    BuildSortKeys(entries, normal, planeConstant, buffer, sortMode);
    std::sort(entries, entries + count, [](const ParticleSortEntry& a, const ParticleSortEntry& b) {
        return KeyBits(a.key) > KeyBits(b.key);
    });
    // 4. Destinations by particle index (index fields stay as they are).
    for (size_t p = 0; p < count; ++p)
        entries[entries[p].index].destination = static_cast<uint32_t>(p);
    // 5. The cycles.
    const ParticleArrayList arrays(buffer);
    const bool triggerBits = buffer.usesTriggerBits;
    for (size_t i = 0; i < count; ++i)
    {
        while (entries[i].destination != i)
        {
            const size_t j = entries[i].destination;
            std::swap(entries[i].destination, entries[j].destination);
            arrays.Swap(i, j);
            if (triggerBits)
                SwapTriggerBits(buffer, i, j);
        }
    }
}
