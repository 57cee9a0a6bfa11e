// The reflection-probe manager without a device: probe records built in
// code (standing at their own matrices), the culling data they give, the
// choice of probes for sample bounds, update requests and their time slicing
// through journaling steps, the probe textures' resolution limits, and the
// draw-state tracker over a recording device.
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"
#include "Runtime/Camera/RenderLoops/CubemapConvolution.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbeDrawState.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// A cube probe standing at `position` with a box of `size` (no offset).
std::unique_ptr<ReflectionProbeRecord> CubeProbe(const Vector3f& position, const Vector3f& size, int16_t importance = 1)
{
    // Type, mode, refresh mode and the other settings keep their defaults, so a test sets just
    // what it depends on. The caller owns the record and must keep it alive while a manager lists
    // it.
    std::unique_ptr<ReflectionProbeRecord> probe(new ReflectionProbeRecord());
    probe->worldMatrix.SetTranslate(position);
    probe->settings.boxSize = size;
    probe->settings.importance = importance;
    // The resolution warnings quote this name, and the texture limit test compares the full text.
    probe->name = "Probe";
    return probe;
}

// Takes two corners, whereas the AABB constructor takes centre and half size: Box((0, 0, 0), (2,
// 2, 2)) equals AABB((1, 1, 1), (1, 1, 1)).
AABB Box(const Vector3f& minimum, const Vector3f& maximum)
{
    return AABB::FromMinMax(minimum, maximum);
}

// An infinite extent on the three axes is how the tests recognise a slot filled from the default
// sample. The sign is not looked at.
bool IsInfinite(const Vector3f& v)
{
    return std::isinf(v.x) && std::isinf(v.y) && std::isinf(v.z);
}

// Owns a manager and its probes and runs the selection on freshly built culling data. Tests name
// probes by culling index, which for cube probes follows the order in which they were added.
class RenderLoops_ReflectionProbeSelection : public ::testing::Test
{
protected:
    // Adds a cube probe whose box spans minimum..maximum.
    ReflectionProbeRecord& AddBox(const Vector3f& minimum, const Vector3f& maximum, int16_t importance = 1)
    {
        // The corners become centre and full size: -5..7 on an axis gives position 1 and size 12.
        // The record is held by pointer, so the returned reference stays valid when the vector
        // grows.
        m_Probes.push_back(CubeProbe((minimum + maximum) * 0.5f, maximum - minimum, importance));
        manager.AddProbe(*m_Probes.back());
        return *m_Probes.back();
    }
    // `forced` is a culling index, with -1 for no forced probe. `usage` is the renderer's probe
    // usage as a plain number.
    ReflectionSample Select(const AABB& bounds, uint32_t usage, int32_t forced = -1, int32_t forcedImportance = -1)
    {
        // Rebuilding here lets a test change a probe's settings after AddBox and still have them
        // count. The selection is static and sees nothing but the culling data passed to it.
        manager.RebuildCullingData();
        ReflectionSample sample;
        ReflectionProbeManager::SelectProbes(manager.GetCullingData(), bounds, forced, forcedImportance, usage, sample);
        return sample;
    }
    // The culling index of the probe in slot s (by its box centre).
    int SlotIndex(const ReflectionSample& sample, int s)
    {
        // Exact comparison works because the slot carries the box unchanged. A default slot has an
        // infinite extent and gives -1, as does a box-projected slot that was grown. Of two probes
        // with the same box the first is found.
        const dynamic_array<AABB>& boxes = manager.GetCullingData().cubeBoxes;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].m_Center == sample.slots[s].boxCenter && boxes[i].m_Extent == sample.slots[s].boxExtent)
                return static_cast<int>(i);
        return -1;
    }

    // The probes outlive the manager: its destructor lets go of the probes
    // it still lists.
    std::vector<std::unique_ptr<ReflectionProbeRecord>> m_Probes;
    // Declared after m_Probes because members are destroyed in reverse order, so the manager goes
    // first.
    ReflectionProbeManager manager;
};

TEST_F(RenderLoops_ReflectionProbeSelection, WithoutProbesEveryUsageGetsTheDefaultSample)
{
    // The checks below run before the first Select, so the default sample must be in place without
    // any RebuildCullingData.
    manager.SetDefaultReflection(kInstanceIDNone, 1.0f);
    const ReflectionProbeCullingData& data = manager.GetCullingData();
    EXPECT_TRUE(IsInfinite(data.defaultSample.slots[0].boxExtent));
    EXPECT_TRUE(IsInfinite(data.defaultSample.slots[1].boxExtent));
    EXPECT_EQ(data.defaultSample.blendWeight, 0.0f);
    EXPECT_EQ(data.defaultSample.slots[0].hdr, Vector4f(1.0f, 0.01f, 0.0f, 0.0f));
    for (uint32_t usage : {1u, 2u, 3u})
    {
        const ReflectionSample sample = Select(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), usage);
        // Comparing bytes shows that the result is the default sample as a whole, including fields
        // that are not checked one by one above.
        EXPECT_EQ(std::memcmp(&sample, &data.defaultSample, sizeof(sample)), 0) << usage;
    }
}

TEST_F(RenderLoops_ReflectionProbeSelection, BlendWeightsFollowOverlapImportanceAndUsage)
{
    // The renderer's bounds span -2..2 x -1..1 x -0.5..0.5 (volume 8) unless
    // a case says otherwise.
    const AABB bounds = Box(Vector3f(-2, -1, -0.5f), Vector3f(2, 1, 0.5f));
    struct ProbeBox
    {
        Vector3f minimum, maximum;
        int16_t importance;
    };
    // One selection: `slot0` and `slot1` are the culling indices expected in the two slots,
    // counted in the order of `probes`, and `weight` is the share of slot 0.
    struct Case
    {
        const char* name;
        std::vector<ProbeBox> probes;
        // In the cases below, usage 1 blends between probes and gives a lone probe the full
        // weight, usage 2 also blends a lone probe with the default, and usage 3 takes one probe
        // at weight 1.
        uint32_t usage;
        int32_t forced;
        int slot0;
        int slot1;  // -1: the default's
        float weight;
    };
    const Vector3f far(40, 40, 40);
    // Weights come from overlap volumes against the bounds' 8. A touching box has volume 0, which
    // counts as 0.00001. The quarter box overlaps 2 x 1 x 1 = 2, so 2 / 8 = 0.25. Two side by side
    // overlap 6 and 2: 6 / 8 = 0.75 when the larger leads, 2 / 8 when importance puts the smaller
    // first. The inner box overlaps 2 x 2 x 1 = 4 and leaves the outer one 8 - 4 = 4, hence 0.5.
    const Case cases[] = {
        {"touching one face, usage 2", {{Vector3f(2, -1, -0.5f), Vector3f(4, 1, 0.5f), 1}}, 2, -1, 0, -1,
         0.00001f / 8.0f},
        {"touching one face, usage 1", {{Vector3f(2, -1, -0.5f), Vector3f(4, 1, 0.5f), 1}}, 1, -1, 0, -1, 1.0f},
        {"a quarter covered, usage 2", {{Vector3f(0, 0, -1), Vector3f(3, 3, 1), 1}}, 2, -1, 0, -1, 0.25f},
        {"a quarter covered, usage 1", {{Vector3f(0, 0, -1), Vector3f(3, 3, 1), 1}}, 1, -1, 0, -1, 1.0f},
        {"overlaps 6 and 2, equal importance",
         {{Vector3f(1, -2, -1), Vector3f(3, 2, 1), 1}, {Vector3f(-3, -2, -1), Vector3f(1, 2, 1), 1}},
         1, -1, 1, 0, 0.75f},
        {"the more important probe first although smaller",
         {{Vector3f(-3, -2, -1), Vector3f(1, 2, 1), 1}, {Vector3f(1, -2, -1), Vector3f(3, 2, 1), 5}},
         1, -1, 1, 0, 2.0f / 8.0f},
        {"a box inside the first leaves the first the rest",
         {{Vector3f(-3, -2, -1), Vector3f(3, 2, 1), 1}, {Vector3f(-1, -1, -1), Vector3f(1, 1, 1), 1}},
         1, -1, 0, 1, 0.5f},
        {"a forced probe weighs 1 and is not sorted",
         {{Vector3f(-3, -2, -1), Vector3f(3, 2, 1), 9}, {far, far + Vector3f(1, 1, 1), 1}},
         2, 1, 1, -1, 1.0f},
        {"no overlap at all: the default", {{far, far + Vector3f(1, 1, 1), 1}}, 1, -1, -1, -1, 0.0f},
        {"simple usage weighs 1", {{Vector3f(0, 0, -1), Vector3f(3, 3, 1), 1}}, 3, -1, 0, -1, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The manager must let go of the last case's probes before clear() destroys them, or it
        // would keep listing dead records.
        for (const std::unique_ptr<ReflectionProbeRecord>& probe : m_Probes)
            manager.RemoveProbe(*probe);
        m_Probes.clear();
        for (const ProbeBox& box : c.probes)
            AddBox(box.minimum, box.maximum, box.importance);
        // The forced importance 3 is below the 9 of the overlapping probe in the forced case, so
        // plain sorting would put that one first. Where `forced` is -1 the value has no effect on
        // the expected results.
        const ReflectionSample sample = Select(bounds, c.usage, c.forced, 3);
        EXPECT_EQ(SlotIndex(sample, 0), c.slot0);
        EXPECT_EQ(SlotIndex(sample, 1), c.slot1);
        if (c.slot1 == -1)
        {
            EXPECT_TRUE(IsInfinite(sample.slots[1].boxExtent));
        }
        // The tolerance is small enough to tell the touching case's 0.00000125 from 0.
        EXPECT_NEAR(sample.blendWeight, c.weight, 1e-7f);
    }
}

TEST_F(RenderLoops_ReflectionProbeSelection, EqualImportanceAndWeightOrderByDistanceToTheSampleCentre)
{
    // Both cover the bounds wholly; the second's centre is nearer.
    AddBox(Vector3f(-5, -5, -5), Vector3f(7, 5, 5));
    // The centres lie at x = 1 and x = 0 and the sample's at 0. The farther probe is added first,
    // so keeping the order of adding would fail the test.
    AddBox(Vector3f(-6, -5, -5), Vector3f(6, 5, 5));
    const ReflectionSample sample = Select(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 1);
    EXPECT_EQ(SlotIndex(sample, 0), 1);
    EXPECT_EQ(SlotIndex(sample, 1), 0);
    // Both overlap the full volume of 8, and neither box lies inside the other, so neither gives
    // up any share: 8 / (8 + 8).
    EXPECT_FLOAT_EQ(sample.blendWeight, 0.5f);
}

TEST_F(RenderLoops_ReflectionProbeSelection, BoxProjectedSlotsGrowToHoldTheSampleBounds)
{
    ReflectionProbeRecord& probe = AddBox(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // Set after the probe was added; the rebuild inside Select picks it up.
    probe.settings.boxProjection = true;
    // The bounds reach x = 3 while the box ends at 1. The slot's box becomes the union -1..3, that
    // is centre 1 and half size 2; y and z already hold the bounds and stay at -1..1.
    const ReflectionSample sample = Select(Box(Vector3f(0, 0, 0), Vector3f(3, 0.5f, 0.5f)), 1);
    EXPECT_EQ(sample.slots[0].boxCenter, Vector3f(1, 0, 0));
    EXPECT_EQ(sample.slots[0].boxExtent, Vector3f(2, 1, 1));
    EXPECT_EQ(sample.slots[0].boxProjection, 1.0f);
    EXPECT_TRUE(IsInfinite(sample.slots[1].boxExtent));
}

// Puts one cube, one card and one probe of another type into a single rebuild, then reads a node's
// sample from the same data.
TEST_F(RenderLoops_ReflectionProbeSelection, CullingDataPlacesCubesAndCardsAndSkipsOtherTypes)
{
    ReflectionProbeRecord& cube = AddBox(Vector3f(0, 0, 0), Vector3f(2, 4, 6), 7);
    cube.settings.boxOffset = Vector3f(1, 0, 0);
    // A negative size must not give a negative extent: -2 on x is expected as half size 1.
    cube.settings.boxSize = Vector3f(-2, 4, 6);
    cube.settings.boxProjection = true;
    m_Probes.emplace_back(new ReflectionProbeRecord());
    ReflectionProbeRecord* card = m_Probes.back().get();
    card->settings.type = kReflectionProbeCard;
    card->worldMatrix.SetTranslate(Vector3f(0, 5, 0));
    // For a card the scale is its width and height. The tiny height tests the lower limit on the
    // divisor.
    card->worldScale = Vector3f(2, 0.001f, 1);
    manager.AddProbe(*card);
    m_Probes.emplace_back(new ReflectionProbeRecord());
    ReflectionProbeRecord* other = m_Probes.back().get();
    // Neither a cube nor a card. Such a probe may be listed, but it gets no culling entry and its
    // index stays -1.
    other->settings.type = 4;
    manager.AddProbe(*other);
    manager.RebuildCullingData();

    const ReflectionProbeCullingData& data = manager.GetCullingData();
    ASSERT_EQ(data.cubeBoxes.size(), 1u);
    ASSERT_EQ(data.cardFrames.size(), 1u);
    // Cubes and cards are counted separately, so both can have index 0; an index means something
    // just together with the probe's type.
    EXPECT_EQ(cube.cullingIndex, 0);
    EXPECT_EQ(card->cullingIndex, 0);
    EXPECT_EQ(other->cullingIndex, -1);
    // The probe stands at (1, 2, 3) and the offset moves its box by 1 on x. The probe position
    // checked below stays without the offset.
    EXPECT_EQ(data.cubeBoxes[0].m_Center, Vector3f(2, 2, 3));
    EXPECT_EQ(data.cubeBoxes[0].m_Extent, Vector3f(1, 2, 3));
    EXPECT_EQ(data.cubeData[0].position, Vector3f(1, 2, 3));
    EXPECT_EQ(data.cubeData[0].importance, 7);
    EXPECT_EQ(data.cubeData[0].boxProjection, 1.0f);
    EXPECT_EQ(data.cardFrames[0].position, Vector3f(0, 5, 0));
    EXPECT_EQ(data.cardFrames[0].forward, Vector3f(0, 0, 1));
    // The axis divided by the width: 1 / 2 = 0.5.
    EXPECT_EQ(data.cardData[0].rightOverWidth, Vector3f(0.5f, 0, 0));
    // 1 / 0.001 would be 1000; the expected 100 shows the height held at no less than 0.01.
    EXPECT_EQ(data.cardData[0].upOverHeight, Vector3f(0, 100.0f, 0));

    // A node of usage 0 copies the default sample; usage 1 selects.
    RenderNode node{};
    // The bounds span 1.5..2.5 on x and lie wholly inside the cube's box, so the usage alone
    // decides between the default and the probe.
    node.probeBounds = AABB(Vector3f(2, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    node.reflectionProbe0 = -1;
    node.reflectionProbe1 = -1;
    ReflectionSample sample;
    ReflectionProbeManager::GetNodeReflectionSample(data, node, sample);
    EXPECT_TRUE(IsInfinite(sample.slots[0].boxExtent));
    // The usage is a bit field of the renderer's flags. The zeroed node had usage 0 until this
    // line.
    node.rendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 1);
    ReflectionProbeManager::GetNodeReflectionSample(data, node, sample);
    EXPECT_EQ(sample.slots[0].probePosition, Vector3f(1, 2, 3));
    EXPECT_EQ(sample.blendWeight, 1.0f);
}

// GetProbeTexture chooses by the probe's mode. An unknown mode must log one error and return no
// texture, rather than fall through to one of the probe's textures.
TEST_F(RenderLoops_ReflectionProbeSelection, AnUnknownModeIsAnErrorAndShowsNoTexture)
{
    ReflectionProbeRecord& probe = AddBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    probe.settings.mode = 7;
    LogCapture log;
    EXPECT_EQ(ReflectionProbeManager::GetProbeTexture(probe), kInstanceIDNone);
    EXPECT_EQ(log.Count("Unknown probe mode: 7"), 1);
    // In custom mode the ID comes back as it was set; no texture object has to exist behind it.
    probe.settings.mode = kReflectionProbeCustom;
    probe.settings.customTexture = 1234;
    EXPECT_EQ(ReflectionProbeManager::GetProbeTexture(probe), 1234);
}

TEST(RenderLoops_ReflectionProbeSettings, ValidationClampsWhatCannotBeUsed)
{
    struct Case
    {
        int32_t resolution;
        Vector3f boxSize;
        float intensity;
        int32_t expectedResolution;
        Vector3f expectedBox;
        float expectedIntensity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Resolution is clamped to 16..2048. Negative box sizes turn positive, while a negative
    // intensity becomes 0. A NaN or infinite component becomes 0 on its own and leaves its
    // neighbours alone: (NaN, inf, 1) gives (0, 0, 1). The expected values must be finite because
    // NaN compares unequal to itself.
    const Case cases[] = {
        {8, Vector3f(1, 2, 3), 1.0f, 16, Vector3f(1, 2, 3), 1.0f},
        {4096, Vector3f(-1, 2, -3), -2.0f, 2048, Vector3f(1, 2, 3), 0.0f},
        {128, Vector3f(nan, inf, 1), nan, 128, Vector3f(0, 0, 1), 0.0f},
    };
    for (const Case& c : cases)
    {
        ReflectionProbeSettings settings;
        settings.resolution = c.resolution;
        settings.boxSize = c.boxSize;
        settings.intensity = c.intensity;
        settings.Validate();
        EXPECT_EQ(settings.resolution, c.expectedResolution);
        EXPECT_EQ(settings.boxSize, c.expectedBox);
        EXPECT_EQ(settings.intensity, c.expectedIntensity);
    }
}

// ---------------------------------------------------------------------------
// Updates

// Steps that write what they were asked into a journal.
class JournalSteps : public ReflectionProbeSteps
{
public:
    void RenderFaces(ReflectionProbeRecord&, int32_t faceMask) override
    {
        // The mask is written in decimal with one bit for a face: 4 is face 2 alone, 63 is 1 + 2 +
        // 4 + 8 + 16 + 32, the whole cube.
        journal.push_back("faces " + std::to_string(faceMask));
    }
    void ConvolveMips(ReflectionProbeRecord&, int32_t, int32_t first, int32_t last, bool final) override
    {
        // The level range is written as it was passed, so an open upper end appears as -1.
        journal.push_back("convolve " + std::to_string(first) + " " + std::to_string(last) + (final ? " final" : ""));
    }
    void Finish(ReflectionProbeRecord& probe) override
    {
        journal.push_back("finish");
        // The manager's own finishing clears this flag too. Were it left set, the next unforced
        // request for the probe would be turned away as still pending.
        probe.updatePending = false;
    }
    std::vector<std::string> journal;
};

// Sets up a manager with journaling steps, one listed realtime probe and quality settings that
// allow realtime probes. Nothing is rendered; the journal shows which steps the manager asked for
// and in which processing.
class RenderLoops_ReflectionProbeUpdates : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        QualitySettings::RegisterClass();
        RenderSettings::RegisterClass();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
        ReflectionProbe::RegisterClass();
    }
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        m_Quality = Make<QualitySettings>();
        m_Quality->Reset();
        // With the switch off the manager runs no queued step, so it is turned on before any test
        // body.
        SetRealtimeProbes(true);
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, m_Quality);
        manager.SetSteps(&steps);
        probe = CubeProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        probe->settings.mode = kReflectionProbeRealtime;
        // A request for a probe the manager does not list is refused, so the probe is added here.
        manager.AddProbe(*probe);
    }
    void TearDown() override
    {
        // The context holds bare pointers to settings made by this test, so they are taken out
        // before the base class tears down. Clearing the render settings does no harm where a test
        // set none.
        GetManagerContext().SetManager(ManagerContext::kQualitySettings, nullptr);
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, nullptr);
        cullingtest::CullingTest::TearDown();
    }
    void SetRealtimeProbes(bool on)
    {
        // The switch belongs to a quality level, so it is the current level's entry that must
        // change.
        m_Quality->m_QualitySettings[m_Quality->GetCurrentIndex()].realtimeReflectionProbes = on;
    }
    void SetBounces(int32_t bounces)
    {
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        settings->SetReflectionBounces(bounces);
        // The manager is not told the count by a call; it finds these settings through the
        // context.
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, settings);
    }
    // Processes once; the steps that ran.
    std::vector<std::string> Process()
    {
        // Clearing first makes the result the work of this one processing. An empty result means
        // that no step ran.
        steps.journal.clear();
        manager.ProcessUpdateRequests();
        return steps.journal;
    }

    QualitySettings* m_Quality = nullptr;
    // A probe the manager may list, kept until the manager is gone.
    ReflectionProbeRecord* Keep(std::unique_ptr<ReflectionProbeRecord> record)
    {
        // The record itself does not move when the vector grows, so the returned pointer stays
        // good for the rest of the test.
        more.push_back(std::move(record));
        return more.back().get();
    }

    // The steps and the probes outlive the manager, which lets go of them.
    JournalSteps steps;
    std::unique_ptr<ReflectionProbeRecord> probe;
    std::vector<std::unique_ptr<ReflectionProbeRecord>> more;
    ReflectionProbeManager manager;
};

TEST_F(RenderLoops_ReflectionProbeUpdates, TimeSlicingSpreadsAnUpdateOverProcessings)
{
    typedef std::vector<std::vector<std::string>> Processings;
    struct Case
    {
        int32_t timeSlicing;
        Processings expected;
    };
    // The outer list has one entry for each processing. Mode 1 renders one face at a time, masks 1
    // to 32, and needs 6 + 2 = 8 processings. Mode 0 renders the six faces together and needs 3.
    // Mode 2 does the whole update in one. In all three, finishing shares a processing with the
    // last convolution.
    const Case cases[] = {
        {1, {{"faces 1"}, {"faces 2"}, {"faces 4"}, {"faces 8"}, {"faces 16"}, {"faces 32"}, {"convolve 1 1"},
             {"convolve 2 -1 final", "finish"}}},
        {0, {{"faces 63"}, {"convolve 1 1"}, {"convolve 2 -1 final", "finish"}}},
        {2, {{"faces 63", "convolve 1 1", "convolve 2 -1 final", "finish"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timeSlicing);
        manager.RequestProbeUpdate(*probe, c.timeSlicing, kInstanceIDNone, false);
        EXPECT_TRUE(probe->updatePending);
        for (const std::vector<std::string>& expected : c.expected)
            EXPECT_EQ(Process(), expected);
        // One processing more must do nothing, which shows the queue is drained. The next case
        // reuses the probe and needs it no longer pending.
        EXPECT_TRUE(Process().empty());
        EXPECT_FALSE(probe->updatePending);
    }
}

TEST_F(RenderLoops_ReflectionProbeUpdates, APendingUpdateIsNotRequestedTwiceUnlessForced)
{
    const int32_t first = manager.RequestProbeUpdate(*probe, 0, kInstanceIDNone, false);
    // Three requests stand for the three processings of mode 0: faces, first convolution, final
    // convolution.
    EXPECT_EQ(manager.GetQueuedRequestCount(), 3u);
    probe->renderID = first + 5;  // what a later frame's request would answer
    // While an update is pending the call adds nothing and returns the ID the probe holds now. The
    // altered ID tells this answer from the one the first call gave.
    EXPECT_EQ(manager.RequestProbeUpdate(*probe, 0, kInstanceIDNone, false), first + 5);
    EXPECT_EQ(manager.GetQueuedRequestCount(), 3u);
    // Forcing skips the pending check, so another three requests join the queue.
    manager.RequestProbeUpdate(*probe, 0, kInstanceIDNone, true);
    EXPECT_EQ(manager.GetQueuedRequestCount(), 6u);

    // Without time slicing a second request of the same probe is not added.
    manager.RequestProbeUpdate(*probe, 2, kInstanceIDNone, true);
    manager.RequestProbeUpdate(*probe, 2, kInstanceIDNone, true);
    // Updates without time slicing are counted apart from the queue. Forcing gets past the pending
    // check but still does not list the same probe twice.
    EXPECT_EQ(manager.GetImmediateRequestCount(), 1u);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, ADisabledProbeIsRefusedWithAWarning)
{
    // This record was not added to the manager, which is what counts as disabled here.
    ReflectionProbeRecord outside;
    outside.renderID = 17;
    LogCapture log;
    // The refusal returns the ID the probe already had, so 17 comes back, and the queue and the
    // pending flag stay as they were.
    EXPECT_EQ(manager.RequestProbeUpdate(outside, 0, kInstanceIDNone, false), 17);
    EXPECT_EQ(log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1);
    EXPECT_EQ(manager.GetQueuedRequestCount(), 0u);
    EXPECT_FALSE(outside.updatePending);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, ThreeBouncesWithoutTimeSlicingRenderThreeTimesInOneProcessing)
{
    SetBounces(3);
    manager.RequestProbeUpdate(*probe, 2, kInstanceIDNone, false);
    const std::vector<std::string> once = {"faces 63", "convolve 1 1", "convolve 2 -1 final", "finish"};
    std::vector<std::string> expected;
    // A bounce is a full update including its finish, so three of them give 3 x 4 = 12 journal
    // entries.
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Process(), expected);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, RealtimeProbesOffKeepTheQueueAndResumeInOrder)
{
    ReflectionProbeRecord* second = Keep(CubeProbe(Vector3f(5, 0, 0), Vector3f(1, 1, 1)));
    second->settings.mode = kReflectionProbeRealtime;
    manager.AddProbe(*second);
    manager.RequestProbeUpdate(*probe, 0, kInstanceIDNone, false);
    manager.RequestProbeUpdate(*second, 0, kInstanceIDNone, false);
    // The two requests queue 3 + 3 = 6 steps and this processing takes one, which leaves the 5
    // checked below.
    EXPECT_EQ(Process(), std::vector<std::string>{"faces 63"});
    SetRealtimeProbes(false);
    // Turning realtime probes off pauses the queue and does not empty it, so repeated processing
    // neither runs nor drops a step.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Process().empty());
    EXPECT_EQ(manager.GetQueuedRequestCount(), 5u);
    SetRealtimeProbes(true);
    std::vector<std::string> all;
    for (int i = 0; i < 5; ++i)
    {
        const std::vector<std::string> ran = Process();
        all.insert(all.end(), ran.begin(), ran.end());
    }
    // The first probe finishes before the second one starts. Five processings give seven entries
    // because the final convolution and the finish run together, once for each probe.
    const std::vector<std::string> expected = {"convolve 1 1", "convolve 2 -1 final", "finish",
                                               "faces 63",     "convolve 1 1",        "convolve 2 -1 final", "finish"};
    EXPECT_EQ(all, expected);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, EveryFrameRealtimeProbesAreRequestedByTheUpdate)
{
    probe->settings.refreshMode = kReflectionProbeRefreshEveryFrame;
    // Mode 2 lets the single update call below both request the work and carry it out.
    probe->settings.timeSlicingMode = 2;
    ReflectionProbeRecord* baked = Keep(CubeProbe(Vector3f(5, 0, 0), Vector3f(1, 1, 1)));
    // This probe asks for a refresh every frame but keeps the default mode. The refresh mode has
    // no effect unless the probe is realtime, so it must not be requested.
    baked->settings.refreshMode = kReflectionProbeRefreshEveryFrame;
    manager.AddProbe(*baked);
    // The update is called directly and not through Process, so the journal is cleared by hand.
    steps.journal.clear();
    manager.UpdateReflectionProbes();
    EXPECT_EQ(steps.journal, (std::vector<std::string>{"faces 63", "convolve 1 1", "convolve 2 -1 final", "finish"}));
    EXPECT_FALSE(baked->updatePending);
    // The update has rebuilt the culling data as well; both probes are in it although the test did
    // not ask for a rebuild.
    EXPECT_EQ(manager.GetCullingData().cubeBoxes.size(), 2u);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, FinishingIntoATargetTextureEndsThePendingUpdate)
{
    // The manager's own finishing step (no device: nothing is drawn).
    manager.SetSteps(nullptr);
    RenderTexture* target = Make<RenderTexture>();
    target->Reset();
    target->SetDimension(kTexDimCube);
    const int32_t first = manager.RequestProbeUpdate(*probe, 0, target->GetInstanceID(), false);
    EXPECT_TRUE(probe->updatePending);
    // Called directly, without processing the queue, so the three requests made above stay queued.
    manager.FinishProbeUpdate(*probe);
    EXPECT_FALSE(probe->updatePending);
    // With a target texture given, the probe ends up with no realtime texture of its own.
    EXPECT_EQ(probe->realtimeTexture, nullptr);
    EXPECT_EQ(probe->renderData, nullptr);
    // The render data has left the probe and sits in the manager's cache, which the last line of
    // the test releases.
    ASSERT_EQ(manager.GetRenderDataCacheSize(), 1u);
    // A later request is accepted again.
    manager.RequestProbeUpdate(*probe, 0, kInstanceIDNone, false);
    // The 3 requests left from the first call and 3 new ones. An update still marked as pending
    // would have kept the count at 3.
    EXPECT_EQ(manager.GetQueuedRequestCount(), 6u);
    EXPECT_EQ(probe->renderID, first);
    manager.ReleaseRenderDataCache(true);
}

TEST_F(RenderLoops_ReflectionProbeUpdates, ProbeTexturesKeepTheirResolutionWithinLimits)
{
    struct Case
    {
        int32_t resolution;
        int32_t size;
        const char* warning;
    };
    const Case cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this resolution"},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Probe' will use this resolution"},
        {16, 16, nullptr},
        {2048, 2048, nullptr},
    };
    for (const Case& c : cases)
    {
        // Written straight into the settings without Validate, so it is the texture's creation
        // that has to apply the limits.
        probe->settings.resolution = c.resolution;
        // A new capture for each case, so the size check counts that case's messages alone. The
        // limits 16 and 2048 are themselves allowed and must log nothing.
        LogCapture log;
        RenderTexture* texture = ReflectionProbeManager::CreateProbeTexture(*probe, true);
        EXPECT_EQ(texture->GetWidth(), c.size);
        EXPECT_EQ(texture->GetHeight(), c.size);
        EXPECT_EQ(texture->GetDimension(), kTexDimCube);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(log.Size(), c.warning != nullptr ? 1u : 0u) << c.resolution;
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning));
        }
        // The texture is not attached to the probe, so the test has to delete it.
        DeleteObject(texture);
    }
}

TEST_F(RenderLoops_ReflectionProbeUpdates, AnAnchorWithAPlacedCubeProbeForcesIt)
{
    // The anchor lookup is static and uses the global manager, not the fixture's member, so one is
    // created here and destroyed at the end.
    CreateReflectionProbeManager();
    // The camera serves merely as a game object with a transform that the probe component can be
    // attached to.
    Camera* holder = MakeCamera("anchor");
    ReflectionProbe* component = Make<ReflectionProbe>();
    holder->GetGameObject().AddComponentInternal(component);
    component->Reset();
    ReflectionProbeSettings settings;
    settings.importance = 4;
    component->SetSettings(settings);
    Transform& anchor = TransformOf(*holder);
    anchor.SetPosition(Vector3f(3, 0, 0));
    const AABB rendererBounds(Vector3f(0, 0, 0), Vector3f(1, 2, 3));

    AABB bounds;
    int16_t index = -1;
    int16_t importance = -1;
    // Not placed yet: the anchor's position with the renderer's extent.
    ReflectionProbeManager::ComputeReflectionSampleBounds(&anchor, rendererBounds, bounds, index, importance);
    EXPECT_EQ(bounds, AABB(Vector3f(3, 0, 0), Vector3f(1, 2, 3)));
    EXPECT_EQ(index, -1);

    // Being on the anchor's object is not enough: the probe has to be listed and a rebuild has to
    // give it a culling index before it can be forced.
    component->AddToManager();
    GetReflectionProbeManager()->RebuildCullingData();
    ReflectionProbeManager::ComputeReflectionSampleBounds(&anchor, rendererBounds, bounds, index, importance);
    // With a forced probe the renderer's own bounds are used, no longer moved to the anchor at x =
    // 3. Index and importance then name the probe.
    EXPECT_EQ(bounds, rendererBounds);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(importance, 4);
    // Without an anchor the renderer's bounds are taken unchanged.
    ReflectionProbeManager::ComputeReflectionSampleBounds(nullptr, rendererBounds, bounds, index, importance);
    EXPECT_EQ(bounds, rendererBounds);
    // The component leaves the manager before the manager is destroyed.
    component->RemoveFromManager();
    EXPECT_TRUE(GetReflectionProbeManager()->GetEnabledProbes().empty());
    DestroyReflectionProbeManager();
}

// ---------------------------------------------------------------------------
// Convolution plan

TEST(RenderLoops_CubeConvolutionPlan, AFinalizedChainBlursCopiesAndResamples)
{
    // A size of 128 has levels 0 to 7, the last of them one texel wide. The plan holds 7 x 6 = 42
    // blurs, 4 x 6 = 24 copies and 7 x 6 = 42 resamples, 108 draws in this order. `index` runs
    // through the three loops and so checks the order too.
    const CubeConvolutionPlan plan = PlanCubemapConvolution(128, 63, 1, 0xFFFFFFFFu, true);
    EXPECT_EQ(plan.result, kCubeConvolutionDone);
    // Blur: levels 1..7, odd into B from A, even into A from B.
    int index = 0;
    for (int level = 1; level <= 7; ++level)
    {
        for (int face = 0; face < 6; ++face, ++index)
        {
            const CubeFaceDraw& draw = plan.draws[index];
            EXPECT_EQ(draw.kind, CubeFaceDraw::kBlur);
            EXPECT_EQ(draw.mip, level);
            EXPECT_EQ(draw.face, face);
            // Target and source swap with each level, so a draw does not read the texture it
            // writes: level 1 goes into B from A's level 0, level 2 into A from B's level 1.
            EXPECT_EQ(draw.target, level % 2 == 1 ? 1 : 0);
            EXPECT_EQ(draw.source, level % 2 == 1 ? 0 : 1);
            EXPECT_EQ(draw.level, static_cast<float>(level - 1));
            // One texel of the level being written: 1 / 64 for level 1 and 1 for level 7.
            EXPECT_FLOAT_EQ(draw.texel, 1.0f / static_cast<float>(128 >> level));
        }
    }
    // Copy into B: levels 0, 2, 4, 6 from A.
    for (int level : {0, 2, 4, 6})
    {
        // The blur left just the odd levels in B. Copying the even ones makes B a full chain,
        // which the resampling needs because it reads between levels.
        for (int face = 0; face < 6; ++face, ++index)
        {
            const CubeFaceDraw& draw = plan.draws[index];
            EXPECT_EQ(draw.kind, CubeFaceDraw::kCopy);
            EXPECT_EQ(draw.source, 0);
            EXPECT_EQ(draw.target, 1);
            EXPECT_EQ(draw.mip, level);
        }
    }
    // 42 + 24 = 66 draws come before the resampling.
    EXPECT_EQ(plan.resampleStart, index);
    // Resample A's levels 1..7 from B.
    for (int level = 1; level <= 7; ++level)
    {
        for (int face = 0; face < 6; ++face, ++index)
        {
            const CubeFaceDraw& draw = plan.draws[index];
            EXPECT_EQ(draw.source, 1);
            EXPECT_EQ(draw.target, 0);
            EXPECT_EQ(draw.mip, level);
            // The level read from B follows a curve and may be fractional, unlike the blur, which
            // reads exactly the level above.
            EXPECT_FLOAT_EQ(draw.level, CubeResampleLevelOfDetail(128, level));
        }
    }
    EXPECT_EQ(index, static_cast<int>(plan.draws.size()));
}

TEST(RenderLoops_CubeConvolutionPlan, APartialLevelOfSomeFacesIsCopiedBackAndNotFinished)
{
    // Mask 0x7 picks faces 0 to 2, and first and last level are both 1: three blurs into B and
    // three copies back, 6 draws. Without the copies the blurred level would be in B and not in A.
    const CubeConvolutionPlan plan = PlanCubemapConvolution(128, 0x7, 1, 1, false);
    EXPECT_EQ(plan.result, kCubeConvolutionNotFinished);
    ASSERT_EQ(plan.draws.size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plan.draws[i].kind, CubeFaceDraw::kBlur);
        EXPECT_EQ(plan.draws[i].target, 1);
        EXPECT_EQ(plan.draws[i].face, i);
        EXPECT_EQ(plan.draws[3 + i].kind, CubeFaceDraw::kCopy);
        EXPECT_EQ(plan.draws[3 + i].source, 1);
        EXPECT_EQ(plan.draws[3 + i].target, 0);
        EXPECT_EQ(plan.draws[3 + i].mip, 1);
    }
    // An unfinished plan has no resampling part, which -1 marks.
    EXPECT_EQ(plan.resampleStart, -1);
}

TEST(RenderLoops_CubeConvolutionPlan, ResampleLevelsOfDetail)
{
    struct Case
    {
        int32_t size;
        int32_t level;
        float lod;
    };
    // (1/6)^1.9 = 0.0332; x = 8.50, e = 3, lod = 2 + 0.50 / 8. A chain so
    // small that x stays below 1 samples level 0.
    const Case cases[] = {{128, 1, 2.0630f}, {128, 7, 7.0f}, {4, 1, 0.0f}, {2048, 6, 7.0f + (4096.0f - 256.0f) / 256.0f}};
    // At the top of the curve the ratio is held at 1. Size 128 at level 7 gives x = 256, e = 8 and
    // lod = 7. Size 2048 at level 6 gives x = 4096, but e stops at 8, so lod = 7 + 3840 / 256 =
    // 22. The tolerance allows for the rounded 2.0630.
    for (const Case& c : cases)
        EXPECT_NEAR(CubeResampleLevelOfDetail(c.size, c.level), c.lod, 2e-3f) << c.size << " " << c.level;
}

TEST(RenderLoops_CubeConvolution, MissingTexturesOrShadersFailWithoutDrawing)
{
    RecordingGfxDevice device;
    // A device is in place, so a failure reported below comes from the null arguments and not from
    // a lack of a device.
    ScopedGlobalGfxDevice scope(device);
    EXPECT_EQ(ConvolveCubemapMips(nullptr, nullptr, 63, 1, 0xFFFFFFFFu, true), kCubeConvolutionFailed);
    EXPECT_FALSE(CubemapBlend(nullptr, nullptr, nullptr, 1.5f));
}

// ---------------------------------------------------------------------------
// Draw state

class RenderLoops_ReflectionProbeDrawState : public ::testing::Test
{
protected:
    RecordingGfxDevice device;
    // Declared after the device so that it is destroyed first and the global device does not
    // outlive its object.
    ScopedGlobalGfxDevice scope{device};
};

// Builds samples that differ in weight and texture alone, so a test can change one value at a
// time. The box spans (0, 1, 2) to (2, 3, 4), and slot 1 keeps its default values.
ReflectionSample SampleOf(float weight, GfxTextureId texture)
{
    ReflectionSample sample;
    sample.slots[0].boxCenter = Vector3f(1, 2, 3);
    sample.slots[0].boxExtent = Vector3f(1, 1, 1);
    sample.slots[0].texture = texture;
    sample.slots[0].hdr = Vector4f(1, 0.01f, 0, 0);
    sample.blendWeight = weight;
    return sample;
}

TEST_F(RenderLoops_ReflectionProbeDrawState, EqualSamplesApplyOnceAndAWeightChangeAppliesAgain)
{
    BatchDrawer drawer(device);
    drawer.Start(nullptr, false);
    ReflectionProbeDrawState state;
    // Starts the tracking from a zero sample with no cube texture bound, so the first real sample
    // counts as a change.
    state.Begin(drawer);
    const ReflectionSample zero;
    EXPECT_EQ(std::memcmp(&state.GetTracked(), &zero, sizeof(zero)), 0);
    EXPECT_EQ(device.GetBuiltinParamValues().GetTextureParam(kShaderTexQuarnSpecCube0).textureId, 0u);

    EXPECT_TRUE(state.Set(drawer, SampleOf(0.25f, 7)));
    // An equal sample, though a separate object, is recognised by its content: the call returns
    // false and the apply count stays at 1.
    EXPECT_FALSE(state.Set(drawer, SampleOf(0.25f, 7)));
    EXPECT_EQ(state.GetApplyCount(), 1u);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The smaller corner is centre minus half size, (1, 2, 3) - (1, 1, 1), and the blend weight
    // travels in w.
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnSpecCube0_BoxMin), Vector4f(0, 1, 2, 0.25f));
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnSpecCube0_BoxMax), Vector4f(2, 3, 4, 1));
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnSpecCube1_BoxMin).w, 1.0f);
    EXPECT_EQ(values.GetTextureParam(kShaderTexQuarnSpecCube0).textureId, 7u);

    // The weight alone differs from the tracked sample, and that is enough to apply again.
    // `values` refers to the device's own set, so the new weight can be read through it.
    EXPECT_TRUE(state.Set(drawer, SampleOf(0.5f, 7)));
    EXPECT_EQ(state.GetApplyCount(), 2u);
    EXPECT_EQ(values.GetVectorParam(kShaderVecQuarnSpecCube0_BoxMin).w, 0.5f);
    // Nothing has been drawn yet, so the values are still waiting in the drawer.
    EXPECT_TRUE(drawer.HasPendingPerDrawValues());
}
}  // namespace

// ---------------------------------------------------------------------------
// The forward loop hands each object its probes

namespace
{
// The draw callback is a plain function with no place for a test object, so its results are
// gathered in a global.
std::vector<Vector4f> g_DrawnBoxMin;

void RecordProbeDraw(const RenderNode*, int, const ShaderChannelBindings&, int)
{
    // Read during the draw, because the values applied for the next object replace these.
    g_DrawnBoxMin.push_back(GetGfxDevice().GetBuiltinParamValues().GetVectorParam(kShaderVecQuarnSpecCube0_BoxMin));
}

class RenderLoops_ForwardReflectionProbes : public forwardtest::ForwardLoopTest
{
};

TEST_F(RenderLoops_ForwardReflectionProbes, EachDrawnObjectSeesTheProbeItsBoundsChoose)
{
    std::unique_ptr<ReflectionProbeRecord> probe = CubeProbe(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
    ReflectionProbeManager manager;
    manager.AddProbe(*probe);
    manager.RebuildCullingData();
    // A copy taken after the rebuild. The loop's inputs point to it, so it has to live until the
    // loop has run.
    ReflectionProbeCullingData snapshot = manager.GetCullingData();

    SharedMaterialData* material = MakeMaterial(forwardtest::ForwardLitShader());
    ASSERT_NE(material, nullptr);
    for (const Vector3f& at : {Vector3f(0, 0, 0), Vector3f(50, 0, 0)})
    {
        RenderNode& node = AddNode(at, material, RecordProbeDraw, nullptr);
        node.nodeFlags = 0;
        // The probe choice reads these bounds, not the renderer's world box, so they are filled in
        // here.
        node.probeBounds = node.rendererData.worldAABB;
        // With usage left at 0 both objects would get the default sample and the test could not
        // tell them apart.
        node.rendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 1);
    }
    SetSameLightList({});
    std::vector<RenderObjectEntry> entries = MakeEntries();
    ForwardRenderInputs inputs = MakeInputs();
    inputs.reflectionProbes = &snapshot;
    // The global keeps its entries between runs, so it is emptied before the draws are counted.
    g_DrawnBoxMin.clear();
    RunForwardRenderLoop(inputs, entries.data(), entries.size(), true, false, false, 0);
    ASSERT_EQ(g_DrawnBoxMin.size(), 2u);
    // The first object inside the probe's box: its box, weight 1; the second
    // far from it: the default sample's infinite box, weight 0.
    EXPECT_EQ(g_DrawnBoxMin[0], Vector4f(-2, -2, -2, 1));
    // The corner is centre minus extent, and an infinite extent makes it negative infinity.
    EXPECT_TRUE(std::isinf(g_DrawnBoxMin[1].x) && g_DrawnBoxMin[1].x < 0.0f);
    EXPECT_EQ(g_DrawnBoxMin[1].w, 0.0f);
}
}  // namespace
