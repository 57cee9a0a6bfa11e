/*
 * Checks the LOD selection, the fade arithmetic, the per-camera states and the node queries with
 * small hand-made records. MakeGroup and Select drive SelectLOD directly without a manager, while
 * the camera test uses a real manager whose clock reads a variable that the test advances. The
 * expected values follow from thresholds 1, 2, 3 and so on, so a metric between i and i + 1 means
 * level i.
 */
#include "Runtime/Camera/Culling/LODGroupManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/RendererScene.h"

namespace
{
// Fade widths are stored as the bit pattern of a float, so tests convert them with this before
// filling fadeParameters.
uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A group of n levels with thresholds 1, 2, 3, ... and cull threshold n + 1.
LODGroupRecord MakeGroup(int levels, uint32_t fade = 0)
{
    LODGroupRecord record;
    std::memset(&record, 0, sizeof(record));
    record.levelCount = levels;
    for (int i = 0; i < levels; ++i)
    {
        record.thresholds[i] = static_cast<float>(i + 1);
        record.fadeParameters[i] = fade;
    }
    // Leaves a gap between the last threshold and the cull threshold, so both ways of showing
    // nothing can be tested apart.
    record.cullThreshold = static_cast<float>(levels + 1);
    return record;
}

struct Selection
{
    uint16_t state;
    float fade;
};

// Takes state and fade by value and returns the updated copies. The default step of 0 turns
// animated fades off.
Selection Select(const LODGroupRecord& record, int firstLevel, float metric, uint16_t state = 0, float fade = 0.0f,
                 float step = 0.0f)
{
    // The same first bit that ComputeLODs passes for levels from 0 up.
    const uint32_t bit = firstLevel < 8 ? 1u << firstLevel : 128u;
    SelectLOD(record, firstLevel, bit, state, fade, metric, step);
    return Selection{state, fade};
}

TEST(Renderers_LODGroups, SelectionFollowsThresholdsMaximumLevelAndForcedState)
{
    struct Case
    {
        const char* what;
        int levels;
        int firstLevel;
        int32_t forced;
        float metric;
        uint16_t state;
    };
    // Metrics that sit exactly on a threshold pin the comparison to "at or beyond". Forced state
    // 0x102 must lose its high bits and come out as 2, even at metric 9, past the cull threshold.
    const Case cases[] = {
        {"below the first threshold", 3, 0, 0, 0.5f, 1},
        {"equal to a threshold: the next level", 3, 0, 0, 1.0f, 2},
        {"equal to the last threshold: past the levels", 3, 0, 0, 3.0f, 0},
        {"equal to the cull threshold: culled", 3, 0, 0, 4.0f, 0},
        {"maximum level 2 of 3: never levels 0 and 1", 3, 2, 0, 0.1f, 4},
        {"maximum level 2 of 2: culled", 2, 2, 0, 0.1f, 0},
        {"forced state 4: level 2", 3, 0, 4, 0.1f, 4},
        {"forced state wins over culling", 3, 0, 0x102, 9.0f, 2},
    };
    for (const Case& c : cases)
    {
        LODGroupRecord record = MakeGroup(c.levels);
        record.forcedState = c.forced;
        // Starts from state 7 and fade 0.5, which no case expects, so a path that forgets to write
        // either value fails.
        const Selection s = Select(record, c.firstLevel, c.metric, 7, 0.5f);
        EXPECT_EQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.fade, 0.0f) << c.what;
    }
}

TEST(Renderers_LODGroups, CrossFadeWidthAndPercentageFade)
{
    LODGroupRecord record = MakeGroup(3, BitsOf(0.1f));
    record.thresholds[0] = 1.0f;
    // 0.95 lies 0.05 below threshold 1, inside the width of 0.1, so levels 0 and 1 share the view.
    // At 0.85 the gap is 0.15 and level 0 stands alone.
    Selection s = Select(record, 0, 0.95f);
    EXPECT_EQ(s.state, 3);
    EXPECT_FLOAT_EQ(s.fade, 0.5f);
    s = Select(record, 0, 0.85f);
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.fade, 0.0f);

    LODGroupRecord percentage = MakeGroup(3, kLODFadePercentage);
    percentage.lowerBound = 0.0f;
    s = Select(percentage, 0, 1.5f);
    EXPECT_EQ(s.state, 2);
    EXPECT_FLOAT_EQ(s.fade, 0.5f) << "half way from threshold 1 to 2";
    s = Select(percentage, 0, 0.25f);
    EXPECT_EQ(s.state, 1);
    EXPECT_FLOAT_EQ(s.fade, 0.25f) << "level 0 starts at the lower bound";
}

TEST(Renderers_LODGroups, ComputeLODFadeSharesAndClamps)
{
    struct Case
    {
        uint32_t state;
        float fade;
        uint32_t mask;
        float expected;
    };
    // The rows cover both sides of a pair, masks that hold the whole pair, the clamp at 0, 0.5 and
    // 1, an empty mask, a single level with either sign of fade, and three levels. State 6 with
    // mask 2 shows that the lower bit of the pair counts, not bit 0.
    const Case cases[] = {
        {3, 0.3f, 1, 0.3f},      {3, 0.3f, 2, 0.7f},       {3, 0.3f, 3, 0.0f},    {3, 0.5f, 1, 0.4999f},
        {3, 1.0f, 1, 0.9999f},   {3, 0.0f, 1, 0.0001f},    {3, 0.0f, 2, 0.9999f}, {3, 0.3f, 0, 0.0f},
        {2, 0.25f, 2, -0.25f},   {2, -0.25f, 2, 0.0f},     {7, 0.3f, 1, 0.0f},    {6, 0.6f, 2, 0.6f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeLODFade(c.state, c.fade, c.mask), c.expected)
            << "state " << c.state << " fade " << c.fade << " mask " << c.mask;
}

TEST(Renderers_LODGroups, AnimatedFadesRunOverHalfASecondAndEightLevelsFadeToNothing)
{
    // A group of 8 levels whose last level fades out: its "nothing" bit is
    // 1 << 8, which needs the 16-bit state.
    LODGroupRecord record = MakeGroup(8, kLODFadeAnimatedFromCoarser);
    const float step = 0.125f / 0.5f;  // 0.125 s frames
    uint16_t state = 1u << 7;
    float fade = 0.0f;
    // Metric 100 is past the cull threshold of 9, so this call opens the fade-out pair at 1
    // without taking a step yet.
    SelectLOD(record, 0, 1, state, fade, 100.0f, step);
    EXPECT_EQ(state, (1u << 7) | (1u << 8)) << "the last level starts fading out";
    EXPECT_EQ(fade, 1.0f);
    int frames = 0;
    // The fade goes 1, 0.75, 0.5, 0.25, 0. The limit of 20 makes a fade that never ends fail
    // instead of hanging the test.
    while (state != (1u << 8) && frames < 20)
    {
        SelectLOD(record, 0, 1, state, fade, 100.0f, step);
        ++frames;
    }
    EXPECT_EQ(state, 1u << 8) << "the fade ends instead of restarting";
    EXPECT_EQ(frames, 4) << "half a second";
    SelectLOD(record, 0, 1, state, fade, 100.0f, step);
    EXPECT_EQ(state, 1u << 8) << "and stays at nothing";

    // Moving from level 1 to the finer level 0 with a fade from both
    // neighbours: level 0 alone becomes the pair, whose fade runs to 0.
    LODGroupRecord both = MakeGroup(3, kLODFadeAnimatedBothNeighbours);
    // State 1 is level 0, and metric 1.5 selects level 1, so the finer level's share runs from 1
    // to 0 and state 2 remains.
    state = 1;
    fade = 0.0f;
    SelectLOD(both, 0, 1, state, fade, 1.5f, step);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(fade, 1.0f);
    frames = 0;
    while (state == 3 && frames < 20)
    {
        SelectLOD(both, 0, 1, state, fade, 1.5f, step);
        ++frames;
    }
    EXPECT_EQ(state, 2);
    EXPECT_EQ(frames, 4);

    state = 1;
    // A step of 0 makes AnimateCrossFade decline, so level 1 replaces level 0 in one call.
    SelectLOD(both, 0, 1, state, fade, 1.5f, 0.0f);
    EXPECT_EQ(state, 2) << "with no time passing nothing animates";
}

// The manager's clock is a plain function pointer without user data, so the time lives in a
// global.
double s_Now = 10.0;
double TestClock()
{
    return s_Now;
}

TEST(Renderers_LODGroups, CameraStatesUpdateAtMostEveryMillisecondAndExpireAfterHalfASecond)
{
    LODGroupManager manager;
    manager.SetClock(&TestClock);
    const uint32_t group = manager.AddRecord(MakeGroup(3));
    // The reference points into the record array; adding another record could move it.
    LODGroupRecord& record = manager.GetRecord(group);
    record.referencePoint[2] = 10.0f;

    LODParameters parameters{};
    // An orthographic metric does not depend on distance, so the reference point has no effect on
    // the results here.
    parameters.orthographic = true;
    parameters.orthographicSize = 0.25f;  // metric 2 x 0.25 = 0.5: level 0
    s_Now = 10.0;
    LODDataEntry entry = manager.UpdateCamera(parameters, 42, 0.02f);
    // The reserved record 0 plus the one added group.
    ASSERT_EQ(entry.count, 2u);
    EXPECT_EQ(entry.states[0], 0) << "record 0 is never evaluated";
    EXPECT_EQ(entry.states[group], 1);

    parameters.orthographicSize = 0.75f;  // metric 1.5: level 1
    s_Now = 10.0005;
    entry = manager.UpdateCamera(parameters, 42, 0.02f);
    EXPECT_EQ(entry.states[group], 1) << "within 0.001 s nothing is recomputed";
    s_Now = 10.002;
    entry = manager.UpdateCamera(parameters, 42, 0.02f);
    EXPECT_EQ(entry.states[group], 2);

    // 2 x 0.75 / 0.5 = 3 equals the last threshold but stays below the cull threshold of 4, so the
    // state becomes 0 by running out of levels.
    manager.SetLODBias(0.5f);  // metric doubles: 3, culled past level 2
    s_Now = 10.01;
    EXPECT_EQ(manager.UpdateCamera(parameters, 42, 0.02f).states[group], 0);

    manager.UpdateCamera(parameters, 7, 0.02f);
    EXPECT_EQ(manager.GetCameraStateCount(), 2u);
    // Only camera 7 is refreshed here. At 10.6 its age is 0.2 s, while camera 42 was last updated
    // at 10.01.
    s_Now = 10.4;
    manager.UpdateCamera(parameters, 7, 0.02f);
    s_Now = 10.6;
    manager.ExpireCameras();
    EXPECT_EQ(manager.GetCameraStateCount(), 1u) << "camera 42 went 0.59 s without an update";
    EXPECT_EQ(manager.FindCameraState(42), nullptr);
    ASSERT_NE(manager.FindCameraState(7), nullptr);
    manager.ForgetCamera(7);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

TEST(Renderers_LODGroups, SceneNodesTakeTheirFadeAndVisibilityFromTheirGroup)
{
    // Hand-made arrays stand in for a manager's output; slot 0 is the reserved group.
    uint16_t states[3] = {0, 3, 4};
    float fades[3] = {0.0f, 0.3f, 0.0f};
    const LODDataEntry entry{states, fades, 3};
    const LODDataArray data{&entry, 1};
    RendererSceneNode node{};
    node.lodGroupIndex = 1;
    node.lodMask = 2;
    // State 3 shows levels 0 and 1. Mask 2 is the coarser one, so it gets 1 - 0.3.
    EXPECT_FLOAT_EQ(ComputeLODFade(data, node), 0.7f);
    EXPECT_TRUE(IsNodeLODVisible(data, node));
    node.lodGroupIndex = 2;
    EXPECT_FALSE(IsNodeLODVisible(data, node)) << "level 1 is not shown by state 4";
    node.lodMask = 0;
    EXPECT_TRUE(IsNodeLODVisible(data, node)) << "no LOD group: always visible";
    node.lodMask = 2;
    // The data has one entry, so index 5 is out of range and must be caught before any array is
    // read.
    node.lodSetIndex = 5;
    EXPECT_TRUE(IsNodeLODVisible(data, node)) << "a manager past the data hides nothing";
    EXPECT_EQ(ComputeLODFade(data, node), 0.0f);
}
}  // namespace
