/*
 * Stores particles as parallel arrays in which one index means the same particle everywhere.
 * Optional arrays take part only while their flag is set, and ForEachPresentArray applies that
 * rule for reserving, resizing and copying alike. Births go through a window: OpenSpawnWindow
 * makes room, the caller writes the new records, and CloseSpawnWindow removes the gap and sets the
 * final count. Deaths move the last particle into the hole, so order is not kept. Inside-trigger
 * flags live in a separate bit set that is grown by hand.
 */
#include "Runtime/Particles/ParticleBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
inline size_t RoundUp4(size_t n) { return (n + 3) & ~size_t(3); }
inline size_t RoundUp64(size_t n) { return (n + 63) & ~size_t(63); }

// Sizes an optional array to the count (keeping the buffer's capacity, so
// vector loops may touch the padding) and fills it.
template<class T>
void SizeAndFill(dynamic_array<T>& array, size_t count, size_t capacity, const T& value)
{
    // Reserving first gives the array the same capacity as the others, so the resize after it
    // needs no second allocation.
    array.reserve(capacity);
    array.resize_uninitialized(count);
    std::fill(array.begin(), array.end(), value);
}
}

ParticleBuffer::ParticleBuffer(MemoryLabel arrayLabel)
    : color(arrayLabel), randomSeed(arrayLabel), agePercent(arrayLabel), invStartLifetime(arrayLabel),
      collisionEvents(arrayLabel), bitSetLabel(kMemDefault), usesAxisOfRotation(false), usesAngularVelocity(false),
      uses3DRotation(false), uses3DSize(false), usesEmitterVelocity(false), keepCollisionEvents(false),
      usesTriggerBits(false), subEmitterAccumulatorCount(0), refCount(1), m_ArrayLabel(arrayLabel),
      m_LoggedRefusedReserve(false)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis].set_memory_label(arrayLabel);
        velocity[axis].set_memory_label(arrayLabel);
        animatedVelocity[axis].set_memory_label(arrayLabel);
        emitterVelocity[axis].set_memory_label(arrayLabel);
        axisOfRotation[axis].set_memory_label(arrayLabel);
        rotation[axis].set_memory_label(arrayLabel);
        angularVelocity[axis].set_memory_label(arrayLabel);
        size[axis].set_memory_label(arrayLabel);
    }
    for (dynamic_array<float>& accumulator : subEmitterAccumulators)
        accumulator.set_memory_label(arrayLabel);
    for (dynamic_array<uint32_t>& list : triggerLists)
        list.set_memory_label(arrayLabel);
}

ParticleBuffer::~ParticleBuffer()
{
    RegrowTriggerBits(0);
    sharedModules.DeleteAll();
}

// The caller owns the first reference and gives it up with Release, which deletes under the same
// memory label used here.
ParticleBuffer* ParticleBuffer::Create()
{
    ParticleBuffer* buffer = QUARN_NEW(ParticleBuffer, kMemParticles)();
    buffer->sharedModules.CreateMissing();
    return buffer;
}

// An array left out here would be neither resized nor moved with its particle, so a new attribute
// has to be added to this list. Rotation about z and size along x are present in every buffer;
// their other axes depend on the 3D flags.
template<class Function>
void ParticleBuffer::ForEachPresentArray(Function function)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        function(position[axis]);
        function(velocity[axis]);
        function(animatedVelocity[axis]);
        if (usesEmitterVelocity)
            function(emitterVelocity[axis]);
        if (usesAxisOfRotation)
            function(axisOfRotation[axis]);
    }
    const int firstRotationAxis = uses3DRotation ? 0 : 2;
    for (int axis = firstRotationAxis; axis < 3; ++axis)
    {
        function(rotation[axis]);
        if (usesAngularVelocity)
            function(angularVelocity[axis]);
    }
    const int sizeAxes = uses3DSize ? 3 : 1;
    for (int axis = 0; axis < sizeAxes; ++axis)
        function(size[axis]);
    function(color);
    function(randomSeed);
    function(agePercent);
    function(invStartLifetime);
    for (int i = 0; i < subEmitterAccumulatorCount; ++i)
        function(subEmitterAccumulators[i]);
}

bool ParticleBuffer::Reserve(size_t n)
{
    // The first refused array ends the attempt: one out-of-memory report.
    bool granted = true;
    ForEachPresentArray([&](auto& array) {
        if (!granted)
            return;
        array.reserve(n);
        // The capacity tells whether the request was met. Arrays grown before a refusal keep their
        // new capacity, while the particle count stays unchanged.
        granted = array.capacity() >= n;
    });
    if (usesTriggerBits && triggerInsideBits.bitCount < n)
        granted = RegrowTriggerBits(n) && granted;
    return granted;
}

// New slots hold undefined values until the caller writes them.
void ParticleBuffer::Resize(size_t n)
{
    ForEachPresentArray([&](auto& array) { array.resize_uninitialized(n); });
    if (usesTriggerBits && triggerInsideBits.bitCount < n)
        RegrowTriggerBits(n);
}

void ParticleBuffer::CopyParticle(size_t dst, size_t src)
{
    ForEachPresentArray([&](auto& array) { array[dst] = array[src]; });
    // Moved particles take their inside-trigger state with them, or a kill
    // or a spawn would hand a stale state to the particle moved in.
    if (usesTriggerBits && dst < triggerInsideBits.bitCount && src < triggerInsideBits.bitCount)
        triggerInsideBits.Set(dst, triggerInsideBits.Get(src));
}

// Only the caller's count shrinks; the arrays keep their length until a Resize. Killing index 1 of
// 5 copies particle 4 into slot 1 and leaves a count of 4, so a loop has to look at the same index
// again before moving on.
void ParticleBuffer::KillParticle(size_t i, size_t& countInOut, ParticleDeathRecorder* recorder)
{
    if (i >= countInOut)
        return;
    // Recorded before the copy below overwrites the dying particle.
    if (recorder != nullptr)
        recorder->RecordDeath(*this, i);
    const size_t last = countInOut - 1;
    if (i != last)
        CopyParticle(i, last);
    countInOut = last;
}

ParticleBuffer::SpawnWindow ParticleBuffer::OpenSpawnWindow(size_t requested, size_t maxParticles)
{
    const size_t count = GetCount();
    // A maximum lowered below the count at run time: the surplus lives out,
    // nothing new is spawned.
    if (count > maxParticles)
        return SpawnWindow{count, count, 0};
    // The check above keeps this unsigned subtraction from wrapping round to a huge number.
    const size_t granted = std::min(requested, maxParticles - count);
    // Leaves room for the new particles from the next multiple of four, rounded up to whole groups
    // of four. With 5 particles and 6 granted: (6 + (8 | 3)) & ~3 = 17 & ~3 = 16, and the births
    // fill slots 8 to 13. Groups of four can then be written without touching a living particle.
    const size_t newLength = (granted + ((count + 3) | 3)) & ~size_t(3);
    if (!Reserve(RoundUp64(newLength)))
    {
        if (!m_LoggedRefusedReserve)
        {
            m_LoggedRefusedReserve = true;
            LogFormat(kLogModeError, 0, "Particle system could not reserve memory for %zu particles; no new particles are emitted",
                      RoundUp64(newLength));
        }
        return SpawnWindow{count, count, 0};
    }
    Resize(newLength);
    return SpawnWindow{RoundUp4(count), count, granted};
}

// Fills the gap with the last of the new particles. With 5 old ones and 6 new in slots 8 to 13,
// slots 11 to 13 move to 5 to 7 and the count becomes 11. If fewer were granted than the gap
// holds, all of them move. A refused window has no gap and merely restores the old count.
void ParticleBuffer::CloseSpawnWindow(const SpawnWindow& window)
{
    if (window.start != window.oldCount)
    {
        const size_t gap = window.start - window.oldCount;
        const size_t moved = std::min(gap, window.granted);
        for (size_t j = 0; j < moved; ++j)
            CopyParticle(window.oldCount + j, window.start + window.granted - moved + j);
    }
    Resize(window.oldCount + window.granted);
}

void ParticleBuffer::EnableAxisOfRotation()
{
    usesAxisOfRotation = true;
    const float axis[3] = { 0.0f, 1.0f, 0.0f };
    for (int i = 0; i < 3; ++i)
        SizeAndFill(axisOfRotation[i], GetCount(), GetCapacity(), axis[i]);
}

void ParticleBuffer::EnableAngularVelocity()
{
    usesAngularVelocity = true;
    for (int axis = uses3DRotation ? 0 : 2; axis < 3; ++axis)
        SizeAndFill(angularVelocity[axis], GetCount(), GetCapacity(), 0.0f);
}

// The flag is set first because EnableAngularVelocity reads it to choose its first axis.
void ParticleBuffer::Enable3DRotation()
{
    uses3DRotation = true;
    SizeAndFill(rotation[0], GetCount(), GetCapacity(), 0.0f);
    SizeAndFill(rotation[1], GetCount(), GetCapacity(), 0.0f);
    if (usesAngularVelocity)
        EnableAngularVelocity();
}

void ParticleBuffer::Enable3DSize()
{
    uses3DSize = true;
    for (int axis = 1; axis < 3; ++axis)
    {
        size[axis].reserve(GetCapacity());
        // Existing particles take their x size on y and z too, so they keep their uniform shape.
        size[axis].assign(size[0].begin(), size[0].end());
    }
}

void ParticleBuffer::EnableEmitterVelocity()
{
    usesEmitterVelocity = true;
    for (int axis = 0; axis < 3; ++axis)
        SizeAndFill(emitterVelocity[axis], GetCount(), GetCapacity(), 0.0f);
}

void ParticleBuffer::SetKeepCollisionEvents(bool keep)
{
    if (keep == keepCollisionEvents)
        return;
    keepCollisionEvents = keep;
    if (!keep)
        collisionEvents.clear();
}

void ParticleBuffer::SetUsesTriggerBits(bool uses)
{
    if (uses == usesTriggerBits)
        return;
    usesTriggerBits = uses;
    RegrowTriggerBits(uses ? GetCount() : 0);
}

void ParticleBuffer::SetSubEmitterAccumulatorCount(int count)
{
    count = std::clamp(count, 0, static_cast<int>(kMaxSubEmitterAccumulators));
    // Only newly added accumulators are zeroed. One dropped by a lower count is no longer resized
    // or copied, so it starts from zero when it returns.
    for (int i = subEmitterAccumulatorCount; i < count; ++i)
        SizeAndFill(subEmitterAccumulators[i], GetCount(), GetCapacity(), 0.0f);
    subEmitterAccumulatorCount = count;
}

void ParticleBuffer::ClearTriggerLists()
{
    for (dynamic_array<uint32_t>& list : triggerLists)
        list.clear();
}

// Zero frees the bits. Otherwise a new block is filled before the old one is released, so a failed
// allocation leaves the old bits intact.
bool ParticleBuffer::RegrowTriggerBits(size_t n)
{
    ParticleBitSet& bits = triggerInsideBits;
    if (n == 0)
    {
        if (bits.words != nullptr)
            FreeLabeled(bits.words, bitSetLabel);
        bits = ParticleBitSet();
        return true;
    }
    const uint32_t wordCount = static_cast<uint32_t>((n + 31) / 32);
    uint32_t* words = static_cast<uint32_t*>(MallocLabeled(wordCount * sizeof(uint32_t), alignof(uint32_t), bitSetLabel,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (words == nullptr)
        return false;
    const uint32_t kept = std::min(wordCount, bits.wordCount);
    if (kept > 0)
        std::memcpy(words, bits.words, kept * sizeof(uint32_t));
    std::memset(words + kept, 0, (wordCount - kept) * sizeof(uint32_t));
    // Growing: every bit from the old count to the end of the new words clear.
    for (size_t bit = bits.bitCount; bit < size_t(wordCount) * 32 && bit < size_t(kept) * 32; ++bit)
        words[bit >> 5] &= ~(1u << (bit & 31));
    if (bits.words != nullptr)
        FreeLabeled(bits.words, bitSetLabel);
    bits.words = words;
    bits.bitCount = static_cast<uint32_t>(n);
    bits.wordCount = wordCount;
    // Clears the unused top bits: for n = 40 the second word keeps its low 8 bits. When n is a
    // multiple of 32 the mask would be zero and wipe a full word, hence the test.
    if (n % 32 != 0)
        words[wordCount - 1] &= (1u << (n % 32)) - 1u;
    return true;
}

void ParticleBuffer::Retain()
{
    refCount.fetch_add(1, std::memory_order_seq_cst);
}

void ParticleBuffer::Release()
{
    // fetch_sub returns the value before the decrement, so 1 means that the last holder has let
    // go.
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        QUARN_DELETE(this, kMemParticles);
}
