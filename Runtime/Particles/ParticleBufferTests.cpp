/*
 * Exercises the particle buffer's bookkeeping: spawning through windows, killing by moving the
 * last particle in, enabling optional arrays, regrowing trigger bits and releasing by reference
 * count. Many cases tag particles through position x, run one operation and compare the tags that
 * remain, in order. AddTaggedParticles uses the same open, write, close sequence that the window
 * cases examine, so a broken window also upsets cases that need it just for setup. The reference
 * count cases swap the eight shared modules for subclasses that count their destruction in
 * globals, and each resets the counter it reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"

namespace
{
// Fills count particles whose position x is their tag.
void AddTaggedParticles(ParticleBuffer& buffer, const std::vector<float>& tags)
{
    // The maximum of 100000 is far above the tag lists used here, so only refused memory could cut
    // the grant.
    ParticleBuffer::SpawnWindow window = buffer.OpenSpawnWindow(tags.size(), 100000);
    for (size_t k = 0; k < window.granted; ++k)
    {
        const size_t i = window.start + k;
        buffer.position[0][i] = tags[k];
        // The attributes not written here stay as the window left them, so a test must not read,
        // say, a velocity or color of these particles.
        buffer.position[1][i] = buffer.position[2][i] = 0.0f;
        // Twice the tag, so a test can tell whether a second array moved together with the
        // positions.
        buffer.size[0][i] = tags[k] * 2.0f;
        buffer.randomSeed[i] = static_cast<uint32_t>(tags[k]);
    }
    buffer.CloseSpawnWindow(window);
}

// Returns position x over the whole array length, in slot order; with a window still open it would
// include the gap.
std::vector<float> Tags(const ParticleBuffer& buffer)
{
    return std::vector<float>(buffer.position[0].begin(), buffer.position[0].end());
}

// Both count the same event: the plain counter serves the single-threaded test, the atomic one the
// test whose last release may fall on either thread.
int gDestroyedModules = 0;
std::atomic<int> gDestroyedModulesAtomic{0};

// Deleting through a Module pointer still arrives here, because the destructor overrides a virtual
// one.
template<class Module>
struct CountedModule : Module
{
    ~CountedModule() override
    {
        ++gDestroyedModules;
        gDestroyedModulesAtomic.fetch_add(1);
    }
};

// Replaces the module that Create made, under the same label, since the buffer's last Release
// deletes whatever the slot then holds. The slot is a reference to the pointer; with a copy the
// buffer would keep a pointer to the deleted module.
template<class Module>
void SetCounted(Module*& slot)
{
    QUARN_DELETE(slot, kMemParticles);
    slot = QUARN_NEW(CountedModule<Module>, kMemParticles)();
}

// A buffer on the particle heap whose eight shared modules count their
// destruction.
ParticleBuffer* CreateCountedBuffer()
{
    ParticleBuffer* buffer = ParticleBuffer::Create();
    ParticleSharedModules& m = buffer->sharedModules;
    SetCounted(m.initial);
    SetCounted(m.size);
    SetCounted(m.rotation);
    SetCounted(m.color);
    SetCounted(m.uv);
    SetCounted(m.sizeBySpeed);
    SetCounted(m.rotationBySpeed);
    SetCounted(m.colorBySpeed);
    return buffer;
}
}

TEST(Particles_ParticleBuffer, SpawnWindows)
{
    struct Case
    {
        size_t count, requested, maxParticles;
        size_t length, start, granted;
        std::vector<float> after;   // tags once the window is closed (new ones 100, 101, ...)
    };
    // The open length is start + granted raised to a multiple of 4: count 5 with 2 granted starts
    // at 8, ends at 10 and has length 12. For 1 + 6 the window covers slots 4 to 9; slots 7, 8 and
    // 9 (tags 103 to 105) drop into the gap at 1 to 3, and slots 4 to 6 stay put.
    const Case cases[] = {
        // New ones written at 8 and 9, moved to 5 and 6.
        { 5, 2, 1000, 12, 8, 2, { 0, 1, 2, 3, 4, 100, 101 } },
        { 5, 2, 6, 12, 8, 1, { 0, 1, 2, 3, 4, 100 } },
        // Already aligned: written in place, order kept.
        { 4, 3, 1000, 8, 4, 3, { 0, 1, 2, 3, 100, 101, 102 } },
        // A gap of 3 before 6 new ones: the last three fill the gap.
        { 1, 6, 1000, 12, 4, 6, { 0, 103, 104, 105, 100, 101, 102 } },
        // No room.
        { 6, 2, 6, 8, 8, 0, { 0, 1, 2, 3, 4, 5 } },
        // The maximum was lowered below the count: nothing new, the surplus lives.
        { 8, 2, 5, 8, 8, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },
    };
    for (const Case& c : cases)
    {
        ParticleBuffer buffer;
        std::vector<float> initial;
        for (size_t i = 0; i < c.count; ++i)
            initial.push_back(static_cast<float>(i));
        AddTaggedParticles(buffer, initial);
        ASSERT_EQ(buffer.GetCount(), c.count);

        ParticleBuffer::SpawnWindow window = buffer.OpenSpawnWindow(c.requested, c.maxParticles);
        const std::string label = std::to_string(c.count) + " + " + std::to_string(c.requested) + " max " +
                                  std::to_string(c.maxParticles);
        EXPECT_EQ(window.granted, c.granted) << label;
        EXPECT_EQ(window.oldCount, c.count) << label;
        // With nothing granted, start and length go unchecked, so those columns promise nothing in
        // the last two rows.
        if (c.granted > 0)
        {
            EXPECT_EQ(window.start, c.start) << label;
            EXPECT_EQ(buffer.GetCount(), c.length) << label;
            EXPECT_EQ(window.start % 4, 0u) << label;
        }
        EXPECT_EQ(buffer.GetCapacity() % 64, 0u) << label;
        EXPECT_GE(buffer.GetCapacity(), (buffer.GetCount() + 3) & ~size_t(3)) << label;
        for (size_t k = 0; k < window.granted; ++k)
        {
            buffer.position[0][window.start + k] = 100.0f + static_cast<float>(k);
            buffer.size[0][window.start + k] = 7.0f;
        }
        // Also called after a grant of 0, where closing must leave the old particles and their
        // count alone.
        buffer.CloseSpawnWindow(window);
        EXPECT_EQ(Tags(buffer), c.after) << label;
        EXPECT_EQ(buffer.size[0].size(), c.after.size()) << label;
        // Color is never written by this test; it must still be cut to the same length as the
        // rest.
        EXPECT_EQ(buffer.color.size(), c.after.size()) << label;
    }
}

TEST(Particles_ParticleBuffer, RefusedMemoryGrantsNothingAndLogsOnce)
{
    CountingTestAllocator refusing("TEST_PARTICLES_REFUSED", true);
    // The returned number becomes the buffer's array label, which sends its particle arrays to
    // this allocator.
    const int label = GetMemoryManager().RegisterCustomAllocator(&refusing);
    {
        // The inner scope destroys the buffer before the allocator is unregistered, so no array
        // outlives the label it belongs to.
        LogCapture capture;
        ParticleBuffer buffer(static_cast<MemoryLabel>(label));
        // Two attempts on one buffer: the second refusal must stay silent.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // Request and maximum are equal and the buffer is empty, so the maximum cuts nothing
            // and a grant of 0 can come only from the refusal.
            ParticleBuffer::SpawnWindow window = buffer.OpenSpawnWindow(0x7FFFFFFF, 0x7FFFFFFF);
            EXPECT_EQ(window.granted, 0u);
            buffer.CloseSpawnWindow(window);
            EXPECT_EQ(buffer.GetCount(), 0u);
        }
        int reports = 0;
        // Counts by phrase, so other log output does not matter but the wording of the report
        // does.
        for (const std::string& message : capture.Messages())
            reports += message.find("could not reserve memory") != std::string::npos ? 1 : 0;
        EXPECT_EQ(reports, 1);
    }
    GetMemoryManager().UnregisterCustomAllocator(label);
}

TEST(Particles_ParticleBuffer, KillMovesTheLastParticleInAfterRecordingTheDeath)
{
    struct Recorder : ParticleDeathRecorder
    {
        std::vector<float> dying;
        void RecordDeath(const ParticleBuffer& buffer, size_t index) override
        {
            // Reads the tag during the call. If the last particle had been moved in first, killing
            // slot 0 would record 2 instead of 0.
            dying.push_back(buffer.position[0][index]);
        }
    };
    struct Case
    {
        size_t kill;
        std::vector<float> after;
    };
    const Case cases[] = {
        { 0, { 2, 1 } },   // [A, B, C] kill A: [C, B]
        { 1, { 0, 2 } },
        { 2, { 0, 1 } },   // the last one: nothing moves
    };
    for (const Case& c : cases)
    {
        ParticleBuffer buffer;
        AddTaggedParticles(buffer, { 0, 1, 2 });
        Recorder recorder;
        size_t count = buffer.GetCount();
        buffer.KillParticle(c.kill, count, &recorder);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(buffer.GetCount(), 3u);   // the caller resizes after its loop
        buffer.Resize(count);
        EXPECT_EQ(Tags(buffer), c.after) << c.kill;
        EXPECT_EQ(recorder.dying, std::vector<float>{ static_cast<float>(c.kill) }) << c.kill;
        // Killing slot 2 moves nothing, so slot 1 is checked instead. Killing slot 0 brings tag 2
        // into it, whose size must be 4.
        EXPECT_EQ(buffer.size[0][c.kill == 2 ? 1 : c.kill], c.after[c.kill == 2 ? 1 : c.kill] * 2.0f);
    }

    // An index past the count kills nothing.
    ParticleBuffer buffer;
    AddTaggedParticles(buffer, { 0, 1 });
    size_t count = 2;
    buffer.KillParticle(2, count);
    EXPECT_EQ(count, 2u);
}

TEST(Particles_ParticleBuffer, MovedParticlesTakeTheirTriggerBit)
{
    ParticleBuffer buffer;
    AddTaggedParticles(buffer, { 0, 1, 2 });
    buffer.SetUsesTriggerBits(true);
    ASSERT_EQ(buffer.triggerInsideBits.bitCount, 3u);
    // Only the dying particle's bit is set, so a kill that forgot to copy the bit would leave slot
    // 0 reading true.
    buffer.triggerInsideBits.Set(0, true);   // A inside, C outside
    size_t count = 3;
    buffer.KillParticle(0, count);
    buffer.Resize(count);
    EXPECT_FALSE(buffer.triggerInsideBits.Get(0));   // C's state moved in with C

    // A spawn window over a gap moves the new particles' bits as well.
    ParticleBuffer::SpawnWindow window = buffer.OpenSpawnWindow(1, 100);
    // Two particles live, so slots 2 and 3 are the gap and closing moves the new particle from 4
    // to 2.
    ASSERT_EQ(window.start, 4u);
    buffer.triggerInsideBits.Set(2, true);   // stale bit of the slot the new particle lands in
    buffer.triggerInsideBits.Set(4, false);  // new particles start outside
    buffer.CloseSpawnWindow(window);
    EXPECT_FALSE(buffer.triggerInsideBits.Get(2));
}

TEST(Particles_ParticleBuffer, EnableOperationsFillAtOnceAndFollowResizes)
{
    ParticleBuffer buffer;
    AddTaggedParticles(buffer, { 1, 2, 3 });
    // Sizes were 2, 4 and 6; one common value lets the loop below compare the y and z copies with
    // a constant.
    for (float& s : buffer.size[0])
        s = 2.0f;

    buffer.EnableAxisOfRotation();
    buffer.Enable3DSize();
    buffer.EnableEmitterVelocity();
    // Switched on before 3D rotation, so that Enable3DRotation has to add and zero the angular x
    // and y as well.
    buffer.EnableAngularVelocity();
    buffer.rotation[2][0] = 0.5f;
    buffer.angularVelocity[2][0] = 0.25f;
    buffer.Enable3DRotation();
    buffer.SetSubEmitterAccumulatorCount(2);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(buffer.axisOfRotation[0][i], 0.0f);
        EXPECT_EQ(buffer.axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(buffer.axisOfRotation[2][i], 0.0f);
        EXPECT_EQ(buffer.size[1][i], 2.0f);
        EXPECT_EQ(buffer.size[2][i], 2.0f);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(buffer.emitterVelocity[axis][i], 0.0f);
        EXPECT_EQ(buffer.rotation[0][i], 0.0f);
        EXPECT_EQ(buffer.rotation[1][i], 0.0f);
        EXPECT_EQ(buffer.angularVelocity[0][i], 0.0f);
        EXPECT_EQ(buffer.angularVelocity[1][i], 0.0f);
        EXPECT_EQ(buffer.subEmitterAccumulators[0][i], 0.0f);
        EXPECT_EQ(buffer.subEmitterAccumulators[1][i], 0.0f);
    }
    EXPECT_EQ(buffer.rotation[2][0], 0.5f);   // the z rotation is kept

    // Count 3 plus 5 opens a window from 4 to 8, so the arrays grow to 12 and are then cut back to
    // 8.
    AddTaggedParticles(buffer, { 4, 5, 6, 7, 8 });
    const size_t count = buffer.GetCount();
    ASSERT_EQ(count, 8u);
    // One array from each enable operation and one accumulator; an array that a resize skipped
    // would still have length 3.
    for (const dynamic_array<float>* array :
         { &buffer.axisOfRotation[1], &buffer.size[2], &buffer.emitterVelocity[0], &buffer.rotation[0],
           &buffer.angularVelocity[1], &buffer.subEmitterAccumulators[1] })
    {
        EXPECT_EQ(array->size(), count);
        EXPECT_GE(array->capacity(), (count + 3) & ~size_t(3));
    }
}

TEST(Particles_ParticleBuffer, TriggerBitsRegrow)
{
    ParticleBuffer buffer;
    ASSERT_TRUE(buffer.RegrowTriggerBits(40));
    ParticleBitSet& bits = buffer.triggerInsideBits;
    for (size_t i = 0; i < 40; ++i)
        bits.Set(i, true);
    // 70 bits take 3 words. Bits 40 to 63 share a word with old set bits and must still come out
    // clear.
    ASSERT_TRUE(buffer.RegrowTriggerBits(70));
    EXPECT_EQ(bits.bitCount, 70u);
    EXPECT_EQ(bits.wordCount, 3u);
    for (size_t i = 0; i < 70; ++i)
        EXPECT_EQ(bits.Get(i), i < 40) << i;

    for (size_t i = 0; i < 70; ++i)
        bits.Set(i, true);
    // Shrinks with every bit set: the second word must lose its upper 31 bits, or a later growth
    // would bring them back.
    ASSERT_TRUE(buffer.RegrowTriggerBits(33));
    EXPECT_EQ(bits.wordCount, 2u);
    EXPECT_EQ(bits.words[0], 0xFFFFFFFFu);
    EXPECT_EQ(bits.words[1], 1u);   // bit 32 only

    ASSERT_TRUE(buffer.RegrowTriggerBits(0));
    EXPECT_EQ(bits.words, nullptr);
    EXPECT_EQ(bits.bitCount, 0u);

    // Switched on over particles: one clear bit each; with no particles, none.
    ParticleBuffer empty;
    empty.SetUsesTriggerBits(true);
    EXPECT_EQ(empty.triggerInsideBits.words, nullptr);
    AddTaggedParticles(empty, { 1, 2 });
    EXPECT_GE(empty.triggerInsideBits.bitCount, 2u);   // grown with the reserved capacity
    EXPECT_FALSE(empty.triggerInsideBits.Get(1));
    empty.SetUsesTriggerBits(false);
    EXPECT_EQ(empty.triggerInsideBits.words, nullptr);
}

TEST(Particles_ParticleBuffer, CollisionEventsAndTriggerLists)
{
    ParticleBuffer buffer;
    buffer.SetKeepCollisionEvents(true);
    buffer.collisionEvents.push_back(ParticleCollisionEvent{});
    // Switching on twice must keep the recorded event; only switching off empties the list.
    buffer.SetKeepCollisionEvents(true);
    EXPECT_EQ(buffer.collisionEvents.size(), 1u);
    buffer.SetKeepCollisionEvents(false);
    EXPECT_TRUE(buffer.collisionEvents.empty());

    for (dynamic_array<uint32_t>& list : buffer.triggerLists)
        list.push_back(3);
    buffer.ClearTriggerLists();
    for (const dynamic_array<uint32_t>& list : buffer.triggerLists)
        EXPECT_TRUE(list.empty());
}

TEST(Particles_ParticleBuffer, SecondHolderKeepsTheSharedModulesAlive)
{
    gDestroyedModules = 0;
    ParticleBuffer* buffer = CreateCountedBuffer();
    buffer->Retain();    // the renderer's job
    // The count goes from 2 to 1, which is what allows the buffer to be read below.
    buffer->Release();   // the system goes away
    EXPECT_EQ(gDestroyedModules, 0);
    EXPECT_NE(buffer->sharedModules.colorBySpeed, nullptr);
    // The pointer dangles from here on, so only the global counter is read.
    buffer->Release();   // the job ends
    EXPECT_EQ(gDestroyedModules, 8);
}

TEST(Particles_ParticleBuffer, ConcurrentReleasesFreeOnce)
{
    gDestroyedModulesAtomic = 0;
    const int rounds = 100;
    for (int round = 0; round < rounds; ++round)
    {
        ParticleBuffer* buffer = CreateCountedBuffer();
        buffer->Retain();
        std::atomic<int> ready{0};
        auto release = [&] {
            ready.fetch_add(1);
            // Each thread waits until both have arrived, so the two releases run as close together
            // as possible.
            while (ready.load() < 2)
            {
            }
            buffer->Release();
        };
        std::thread job(release);
        release();
        // The join must precede the end of the round, because the lambda refers to this round's
        // locals.
        job.join();
    }
    // A double delete would raise the total above 800, a lost one would leave it below.
    EXPECT_EQ(gDestroyedModulesAtomic.load(), 8 * rounds);
}
