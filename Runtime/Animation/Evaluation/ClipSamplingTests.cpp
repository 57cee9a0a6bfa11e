/*
 * Checks clip sampling from the mapping of normalised time to clip time up to the filling of
 * transforms and human poses. Most cases build a small clip blob from a ClipDescription, create a
 * sampling state for it, and compare sampled values with numbers worked out by hand or with a
 * reference evaluator. The state remembers the last time and its place in the key stream, so
 * several tests sample one state in a chosen order and then check that this history leaves no
 * trace in the values. Curve indices run through the streamed curves first, then the dense ones,
 * then the constants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Core/Memory/MemoryManager.h"

using namespace motari;
using namespace motari::animation;
using evaltest::ClipDescription;
using evaltest::StreamFrame;
using evaltest::StreamKey;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Three streamed curves; curve 2 has no key before 0.5 s; curve 0 gets a
// new key at 0.25 and 0.75, curve 1 only at 0.
std::vector<StreamFrame> ThreeCurveFrames()
{
    // A key is the curve index followed by four coefficients, highest power first, with the value
    // at the key last: curve 0 starts at 3, takes 3.2 at 0.25 s and -2 at 0.75 s. The frames carry
    // different curve sets, so each curve has to hold its own latest key.
    return {
        StreamFrame{0.0f, {StreamKey{0, 1.0f, -2.0f, 0.5f, 3.0f}, StreamKey{1, 0.0f, 0.25f, 1.0f, -1.0f}}},
        StreamFrame{0.25f, {StreamKey{0, -0.5f, 1.5f, 2.0f, 3.2f}}},
        StreamFrame{0.5f, {StreamKey{2, 2.0f, 0.0f, -1.0f, 7.0f}}},
        StreamFrame{0.75f, {StreamKey{0, 0.0f, 0.0f, 4.0f, -2.0f}}},
    };
}

class Animation_ClipSampling : public ::testing::Test
{
protected:
    ClipMuscleConstant* Build(const ClipDescription& d) { return evaltest::BuildClip(m_Blobs, d); }

    // Seven curves: 0 to 2 are streamed, 3 and 4 dense, 5 and 6 constant. The dense samples are
    // stored frame by frame, both curves of a frame side by side; frame f holds f * f and 100 -
    // 3f, so the last frame, 9, holds 81 and 73.
    ClipDescription StreamedDenseConstant()
    {
        ClipDescription d;
        d.streamWords = evaltest::StreamWords(ThreeCurveFrames());
        d.streamedCurves = 3;
        d.denseFrames = 10;
        d.denseCurves = 2;
        for (int32_t f = 0; f < 10; ++f)
        {
            d.denseSamples.push_back(static_cast<float>(f * f));
            d.denseSamples.push_back(100.0f - static_cast<float>(3 * f));
        }
        d.constants = {42.0f, -7.5f};
        return d;
    }

    memory::ChainedAllocator m_Blobs{4096};
    memory::MotariAllocator m_Allocator{kMemAnimation};
};

TEST(Animation_ClipTime, NormalizedTimeMapsToClipTime)
{
    // The clip runs from 1 s to 3 s. Looping 2.25 gives fraction 0.25 and 2 cycles, hence 1 + 0.25
    // * 2 = 1.5 s; the cycle offset is added before the split (0.5 + 0.75 = 1.25 gives 0.25 and 1
    // cycle). A negative speed mirrors the fraction, 0.25 to 0.75, while speed 2 leaves it alone.
    // Without looping the time is clamped to 0..1 before any mirroring, so 1.5 at speed -1 ends at
    // 0.
    const struct
    {
        bool loop;
        bool negative;
        float normalized, cycleOffset, speed;
        float expectedNormalized, expectedCycles, expectedTime;
    } cases[] = {
        {true, false, 2.25f, 0.0f, 1.0f, 0.25f, 2.0f, 1.5f},
        {true, true, -0.25f, 0.0f, 1.0f, 0.75f, -0.0f, 2.5f},
        {true, false, 0.5f, 0.75f, 1.0f, 0.25f, 1.0f, 1.5f},
        {true, false, 2.25f, 0.0f, -1.0f, 0.75f, 2.0f, 2.5f},
        {true, false, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {false, false, 1.5f, 0.3f, 1.0f, 1.0f, 1.0f, 3.0f},
        {false, false, 1.5f, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f},
        {false, false, -0.5f, 0.0f, 1.0f, 0.0f, -0.0f, 1.0f},
        {false, false, 0.25f, 0.0f, 2.0f, 0.25f, 0.0f, 1.5f},
    };
    for (const auto& c : cases)
    {
        // No case expects -9, so an output that the function leaves unwritten fails the
        // comparison.
        float normalized = -9.0f, cycles = -9.0f;
        const float time = ClipTimeFromNormalizedTime(c.loop, normalized, cycles, c.negative, c.normalized, 1.0f,
                                                      3.0f, c.cycleOffset, c.speed);
        EXPECT_FLOAT_EQ(c.expectedNormalized, normalized) << c.normalized << " loop " << c.loop;
        // EXPECT_EQ treats -0.0f and 0.0f as equal, so the sign of a zero cycle count is not part
        // of the check.
        EXPECT_EQ(c.expectedCycles, cycles) << c.normalized;
        EXPECT_FLOAT_EQ(c.expectedTime, time) << c.normalized;
    }
}

TEST_F(Animation_ClipSampling, DenseRowsAreClampedAndExtrapolateOneFrameBeforeTheBegin)
{
    ClipMuscleConstant* blob = Build(StreamedDenseConstant());
    const Clip& clip = *blob->m_Clip.Get();
    ClipSamplingState* state = CreateClipSamplingState(clip, GetClipCurveCount(*blob), m_Allocator);
    // The row position is x = time * 30. At -1/60 s, x = -0.5 extends the line through frames 0
    // and 1 backwards: 0 - 0.5 * (1 - 0) = -0.5 and 100 - 0.5 * (97 - 100) = 101.5. At -0.1 s, x =
    // -3 is more than one frame before the begin, so frame 0 is held instead.
    const struct
    {
        float time;
        float first, second;  // the two dense curves
    } cases[] = {
        {1.0f, 81.0f, 73.0f},                // x = 30: the last frame
        {5.0f, 81.0f, 73.0f},                // far past the end
        {0.3f, 81.0f, 73.0f},                // x = 9: the last frame itself
        {-1.0f / 60.0f, -0.5f, 101.5f},      // frames 0 and 1, f = -0.5
        {-0.1f, 0.0f, 100.0f},               // frame 0
        {-1000.0f, 0.0f, 100.0f},            // far before the begin
        {0.05f, 2.5f, 95.5f},                // x = 1.5
        {0.0f, 0.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        // Indices 3 and 4 are the dense curves, behind the three streamed ones. The tolerance
        // absorbs the rounding of time * rate, which the steep end of f * f (64 to 81) multiplies
        // by 17.
        EXPECT_NEAR(c.first, SampleClipCurveAtTime(clip, c.time, *state, 3), 1e-3f) << c.time;
        EXPECT_NEAR(c.second, SampleClipCurveAtTime(clip, c.time, *state, 4), 1e-3f) << c.time;
    }
    DestroyClipSamplingState(state, m_Allocator);
}

TEST_F(Animation_ClipSampling, StreamedCurvesFollowForwardRepeatedAndBackwardTimes)
{
    const std::vector<StreamFrame> frames = ThreeCurveFrames();
    ClipMuscleConstant* blob = Build(StreamedDenseConstant());
    const Clip& clip = *blob->m_Clip.Get();
    ClipSamplingState* state = CreateClipSamplingState(clip, GetClipCurveCount(*blob), m_Allocator);
    ClipValueBuffer* buffer = CreateClipValueBuffer(clip, m_Allocator);
    ASSERT_EQ(7u, buffer->count);
    // A new state starts at minus infinity, so any finite first time counts as a step forward.
    EXPECT_EQ(-kInfinity, state->cachedTime);

    // Forward, the same time again, then back before curve 2's first key
    // and before every key, then forward again.
    const float times[] = {-0.5f, 0.0f, 0.1f, 0.25f, 0.6f, 0.6f, 0.9f, 0.2f, 0.55f, -0.1f, 2.0f, 0.3f};
    for (float time : times)
    {
        SampleClipAtTime(clip, time, *state, *buffer);
        for (uint32_t curve = 0; curve < 3; ++curve)
        {
            // The reference works from the frame list rather than the packed words, so it also
            // covers the reading of the stream.
            EXPECT_FLOAT_EQ(evaltest::ReferenceStreamed(frames, curve, time), buffer->values[curve])
                << "curve " << curve << " at " << time;
        }
        // A fresh state gives the same values.
        ClipSamplingState* fresh = CreateClipSamplingState(clip, GetClipCurveCount(*blob), m_Allocator);
        // Exact equality is meant here: a state that has moved forwards and backwards must give
        // the same bits as one that goes straight to the time.
        for (uint32_t curve = 0; curve < 3; ++curve)
            EXPECT_EQ(SampleClipCurveAtTime(clip, time, *fresh, curve), buffer->values[curve]) << time;
        DestroyClipSamplingState(fresh, m_Allocator);
        EXPECT_EQ(time, state->cachedTime);
    }
    // After the back step to 0.2 curve 2 (first key at 0.5) reads 0 again.
    // Sampling asks the memory manager for nothing.
    const uint64_t before = GetThreadAllocationCount();
    // The state stands at 0.3 s after the loop, so this pair covers a forward step and a step
    // back, which replays the stream, in one allocation check.
    SampleClipAtTime(clip, 0.9f, *state, *buffer);
    SampleClipAtTime(clip, 0.2f, *state, *buffer);
    EXPECT_EQ(before, GetThreadAllocationCount());
    EXPECT_EQ(0.0f, buffer->values[2]);
    // Dense and constant values follow the streamed ones.
    EXPECT_NEAR(36.0f, buffer->values[3], 1e-4f);  // x = 6
    // 100 - 3 * 6 = 82 in the same dense row.
    EXPECT_NEAR(82.0f, buffer->values[4], 1e-4f);
    EXPECT_EQ(42.0f, buffer->values[5]);
    EXPECT_EQ(-7.5f, buffer->values[6]);
    // Reading one curve at a time must agree with filling the whole buffer at the same time.
    for (uint32_t curve = 0; curve < 7; ++curve)
        EXPECT_EQ(buffer->values[curve], SampleClipCurveAtTime(clip, 0.2f, *state, curve)) << curve;
    // An index one past the last curve reads 0.
    EXPECT_EQ(0.0f, SampleClipCurveAtTime(clip, 0.2f, *state, 7));

    DestroyClipValueBuffer(buffer, m_Allocator);
    DestroyClipSamplingState(state, m_Allocator);
    // Both destroy functions accept null.
    DestroyClipSamplingState(nullptr, m_Allocator);
    DestroyClipValueBuffer(nullptr, m_Allocator);
}

TEST_F(Animation_ClipSampling, TheConstantCountComesFromTheCallersTotal)
{
    ClipMuscleConstant* blob = Build(StreamedDenseConstant());
    const Clip& clip = *blob->m_Clip.Get();
    // The constant count is the total less 3 streamed and 2 dense curves, held between 0 and the 2
    // constants in the blob: 6 leaves 1, 2 would leave -3 and gives 0, 50 would leave 45 and gives
    // 2.
    const struct
    {
        uint32_t total, constants;
    } cases[] = {{7, 2}, {6, 1}, {5, 0}, {2, 0}, {50, 2}};
    for (const auto& c : cases)
    {
        ClipSamplingState* state = CreateClipSamplingState(clip, c.total, m_Allocator);
        EXPECT_EQ(c.constants, state->constantCount) << c.total;
        // The streamed cache is sized by the clip, not by the total, and stays at 3 even for a
        // total of 2.
        EXPECT_EQ(3u, state->cacheCount);
        // The buffer is created from the clip alone, so slots 5 and 6 exist for each total; a
        // constant beyond the state's count reads 0 there.
        ClipValueBuffer* buffer = CreateClipValueBuffer(clip, m_Allocator);
        SampleClipAtTime(clip, 0.5f, *state, *buffer);
        EXPECT_EQ(c.constants >= 1 ? 42.0f : 0.0f, buffer->values[5]) << c.total;
        EXPECT_EQ(c.constants >= 2 ? -7.5f : 0.0f, buffer->values[6]) << c.total;
        DestroyClipValueBuffer(buffer, m_Allocator);
        DestroyClipSamplingState(state, m_Allocator);
    }
}

TEST_F(Animation_ClipSampling, KeyStreamsThatBreakTheRulesAreRefused)
{
    using Words = std::vector<uint32_t>;
    const Words good = evaltest::StreamWords(ThreeCurveFrames());
    Words truncated = good;
    truncated.resize(truncated.size() - 3);
    // With three curves the valid indices are 0 to 2, so a key for curve 3 is just out of range.
    Words badCurve = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{3, 0, 0, 0, 1}}}});
    Words negativeCount = good;
    // Word 1 is the key count of the first frame, behind the frame's time in word 0.
    negativeCount[1] = static_cast<uint32_t>(-1);
    Words hugeCount = good;
    hugeCount[1] = 0x7FFFFFFFu;
    // Passing false leaves out the closing frame, so the last frame stays at 0.75 s.
    const Words noEnd = evaltest::StreamWords(ThreeCurveFrames(), false);
    // A frame exactly at the stop time is not enough: the stream has to end with a frame later
    // than it.
    const Words endAtStop = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{0, 0, 0, 0, 1}}},
                                                   StreamFrame{1.0f, {StreamKey{1, 0, 0, 0, 2}}}},
                                                  false);
    const Words backwards = evaltest::StreamWords({StreamFrame{0.5f, {StreamKey{0, 0, 0, 0, 1}}},
                                                   StreamFrame{0.25f, {StreamKey{1, 0, 0, 0, 2}}}});
    const struct
    {
        const char* what;
        Words words;
        uint32_t curves;
        bool valid;
    } cases[] = {
        {"good", good, 3, true},
        {"no curves, no stream", Words{}, 0, true},
        {"curves without a stream", Words{}, 3, false},
        {"truncated", truncated, 3, false},
        {"key of curve 3 of 3", badCurve, 3, false},
        {"negative key count", negativeCount, 3, false},
        {"key count beyond the words", hugeCount, 3, false},
        {"no frame after the stop time", noEnd, 3, false},
        {"last frame at the stop time", endAtStop, 3, false},
        {"frames out of order", backwards, 3, false},
        {"more curves than the stream's words", good, static_cast<uint32_t>(good.size() + 1), false},
    };
    for (const auto& c : cases)
    {
        ClipDescription d;
        d.streamWords = c.words;
        d.streamedCurves = c.curves;
        ClipMuscleConstant* blob = Build(d);
        // A null result means the clip is accepted; otherwise it is a text naming the problem,
        // printed if the expectation fails.
        const char* problem = CheckStreamedClip(*blob->m_Clip.Get(), blob->m_StopTime);
        EXPECT_EQ(c.valid, problem == nullptr) << c.what << ": " << (problem ? problem : "");
        // The blob check refuses the same clips.
        EXPECT_EQ(c.valid, ValidateMuscleClip(*blob) == nullptr) << c.what;

        // Bound anyway, the sampler stays inside the words.
        ClipSamplingState* state = CreateClipSamplingState(*blob->m_Clip.Get(), c.curves, m_Allocator);
        ClipValueBuffer* buffer = CreateClipValueBuffer(*blob->m_Clip.Get(), m_Allocator);
        // A time this late makes the sampler read as far as the stream lets it, so a broken count
        // or a missing end frame would show up in the cursor.
        SampleClipAtTime(*blob->m_Clip.Get(), 1e9f, *state, *buffer);
        // The cursor counts bytes, hence four per word. For a clip without a stream the bound is
        // 0, so the cursor must not move at all.
        EXPECT_LE(static_cast<size_t>(state->cursor), c.words.size() * 4) << c.what;
        DestroyClipValueBuffer(buffer, m_Allocator);
        DestroyClipSamplingState(state, m_Allocator);
    }
}

TEST_F(Animation_ClipSampling, SlotReadersFillTransformsAndPoses)
{
    // Streamed curve 0 carries MotionT.x, dense curve 0 (index 1) MotionQ.y,
    // the constants (2, 3, 4) RootT.y, a body muscle and a finger muscle,
    // deltas give start and stop values.
    ClipDescription d;
    // The third coefficient is the slope: 2 per second from 0 gives MotionT.x = 2 at 1 s.
    d.streamWords = evaltest::StreamWords({StreamFrame{0.0f, {StreamKey{0, 0.0f, 0.0f, 2.0f, 0.0f}}}});
    d.streamedCurves = 1;
    d.denseFrames = 2;
    d.denseCurves = 1;
    // At one frame per second the dense curve reaches its second sample, 1, at exactly 1 s.
    d.denseRate = 1.0f;
    d.denseSamples = {0.0f, 1.0f};
    d.constants = {0.5f, 0.25f, -0.75f};
    // Each pair is a muscle curve slot and the index of the curve that feeds it. Slot 47 is body
    // muscle 5, as body muscles start at 42, and slot 117 is right hand finger muscle 3, as those
    // start at 114.
    d.slots = {{0, 0}, {4, 1}, {8, 2}, {42 + 5, 3}, {114 + 3, 4}};
    // One start and stop pair per curve, in curve index order rather than slot order.
    d.deltas = {{1.0f, 3.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {-0.75f, -0.75f}};
    ClipMuscleConstant* blob = Build(d);
    EXPECT_TRUE(HasMotionCurves(*blob));
    EXPECT_TRUE(HasRootCurves(*blob));
    ClipSamplingState* state = CreateClipSamplingState(*blob->m_Clip.Get(), GetClipCurveCount(*blob), m_Allocator);

    // q = normalise(0, 1, 0, 1) at t = 1 s (w absent reads 1).
    const math::xform motion = SampleMotionX(*blob, *state, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, motion.t.x);
    // MotionT.y has no slot entry, and an absent translation component reads 0.
    EXPECT_EQ(0.0f, motion.t.y);
    EXPECT_NEAR(0.70710677f, motion.q.y, 1e-5f);
    EXPECT_NEAR(0.70710677f, motion.q.w, 1e-5f);
    EXPECT_EQ(1.0f, motion.s.x);
    const math::xform root = SampleRootX(*blob, *state, 0.5f);
    EXPECT_EQ(0.5f, root.t.y);
    // No RootQ component has a curve, so x, y and z read 0 and w reads 1, the identity.
    EXPECT_NEAR(1.0f, root.q.w, 1e-5f);
    const math::xform stop = MotionStopX(*blob);
    EXPECT_EQ(3.0f, stop.t.x);
    // MotionQ.y stops at 1 with w absent, giving (0, 1, 0, 1) before normalising; at the start it
    // is 0, which leaves the identity.
    EXPECT_NEAR(0.70710677f, stop.q.y, 1e-5f);
    EXPECT_EQ(1.0f, MotionStartX(*blob).t.x);
    EXPECT_NEAR(1.0f, MotionStartX(*blob).q.w, 1e-5f);

    HumanPose pose;
    // A leftover value in a muscle that has no curve, to show that filling the pose resets it to
    // 0.
    pose.m_DoFArray[6] = 9.0f;
    // These are in curve index order, as a value buffer holds them; the slot table maps each one
    // to its place in the pose.
    const float values[5] = {2.0f, 0.5f, 0.5f, 0.25f, -0.75f};
    HumanPoseFromClipValues(*blob, values, pose);
    EXPECT_EQ(0.5f, pose.m_RootX.t.y);
    EXPECT_EQ(0.25f, pose.m_DoFArray[5]);
    EXPECT_EQ(0.0f, pose.m_DoFArray[6]);
    EXPECT_EQ(-0.75f, pose.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(0.0f, pose.m_LeftHandPose.m_DoFArray[3]);
    // Goals without curves get the identity rotation rather than a zero quaternion.
    EXPECT_NEAR(1.0f, pose.m_GoalArray[2].m_X.q.w, 1e-5f);
    HumanPoseFromDeltaStart(*blob, pose);
    EXPECT_EQ(0.25f, pose.m_DoFArray[5]);

    // A clip without motion or root curves reads the identity.
    ClipMuscleConstant* bare = Build(ClipDescription{});
    EXPECT_FALSE(HasMotionCurves(*bare));
    EXPECT_FALSE(HasRootCurves(*bare));
    ClipSamplingState* bareState = CreateClipSamplingState(*bare->m_Clip.Get(), 0, m_Allocator);
    const math::xform identity = SampleMotionX(*bare, *bareState, 0.3f);
    EXPECT_EQ(0.0f, identity.t.x);
    EXPECT_FLOAT_EQ(1.0f, identity.q.w);
    DestroyClipSamplingState(bareState, m_Allocator);
    DestroyClipSamplingState(state, m_Allocator);
}
}  // namespace
