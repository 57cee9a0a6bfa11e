/*
 * Solves small baked scenes through the kit's update manager and compares the results with values
 * worked out by hand, with other runs, or with an expected refusal. BakedObjects supplies the
 * baked blocks and SolveRig a manager with a system over them; a test queues lights or a sky, runs
 * updates, then reads irradiance, direction pixels or probe output. Tests that drive a manager
 * directly follow a fixed order: allocate a system, attach a solution space, queue it, then Update
 * and Flush. Queued changes show in the manager's counts only after it has processed them, so
 * counts are read after a Flush or the rig's updates.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenBlocks.h"
#include "Kits/GI/EnlightenSH.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/Testing/GISolveSupport.h"

namespace
{
using GITest::BakedObjects;
using GITest::SolveRig;

TEST(GISolveTest, AQuadUnderADirectionalLightReachesTheAnalyticIrradiance)
{
    BakedObjects quad(GITest::SingleQuad());
    SolveRig rig(quad, 2);
    // Light shining down at 60 degrees from the vertical: n . l = cos 60.
    const float sine = std::sqrt(3.0f) * 0.5f;
    // The vector is the way the light travels, so with the floor's normal at +y the cosine is 0.5
    // and a light of colour 1 gives an irradiance of 0.5. The tolerance below is 2 percent of
    // that, 0.01.
    rig.AddDirectionalLight(1, sine, -0.5f, 0.0f, 1.0f, 1.0f, 1.0f);
    rig.RunUpdates(2);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            float rgb[3];
            rig.Irradiance(x, y, rgb);
            for (float channel : rgb)
                EXPECT_NEAR(channel, 0.5f, 0.5f * 0.02f) << x << ", " << y;
        }
    }
    // Its directionality points at the light.
    const uint32_t direction = rig.DirectionPixels()[0];
    // Each component is stored as d * 0.5 + 0.5 in one byte, d pointing towards the light:
    // (-0.866, 0.5, 0) gives about 0.067 in the low byte and 0.75 in the next.
    EXPECT_NEAR(static_cast<float>(direction & 0xFF) / 255.0f, 0.5f - 0.5f * sine, 0.01f);
    EXPECT_NEAR(static_cast<float>((direction >> 8) & 0xFF) / 255.0f, 0.75f, 0.01f);
}

TEST(GISolveTest, AQuadUnderAUniformSkyReceivesPiTimesItsRadiance)
{
    BakedObjects quad(GITest::SingleQuad());
    SolveRig rig(quad, 1);
    rig.SetUniformSky(0.2f, 0.4f, 0.6f);
    rig.RunUpdates(1);
    float rgb[3];
    rig.Irradiance(1, 2, rgb);
    const float pi = 3.14159265f;
    // Constant radiance L integrated with the cosine over a hemisphere gives pi * L, so the red
    // channel should be about 0.628. The three channels differ so that a swapped channel would
    // fail.
    EXPECT_NEAR(rgb[0], 0.2f * pi, 0.2f * pi * 0.02f);
    EXPECT_NEAR(rgb[1], 0.4f * pi, 0.4f * pi * 0.02f);
    EXPECT_NEAR(rgb[2], 0.6f * pi, 0.6f * pi * 0.02f);
}

TEST(GISolveTest, TheRedWallTintsTheFloorBesideItAfterAFewUpdates)
{
    BakedObjects room(MakeGISampleRoom());
    SolveRig rig(room, 2);
    // Light along -x: it falls on the red wall (facing +x) only.
    rig.AddDirectionalLight(1, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    rig.RunUpdates(1);
    float first[3];
    // Output columns 0 to 15 belong to the floor and the walls' columns follow, so x = 0 is the
    // floor's edge at the red wall and x = 15 its opposite edge.
    rig.Irradiance(0, 8, first);  // the floor's column beside the red wall
    // The light runs parallel to the floor, so its direct part is zero and whatever arrives later
    // must have bounced. A bounce takes its light from an earlier solve, which is why the first
    // one leaves an exact zero.
    EXPECT_EQ(first[0], 0.0f);  // one solve: no bounce yet
    rig.RunUpdates(4);
    float beside[3];
    rig.Irradiance(0, 8, beside);
    float far[3];
    rig.Irradiance(15, 8, far);  // the floor's far side
    EXPECT_GT(beside[0], 0.02f);
    // Red must be over three times green, which a grey bounce could not give; the comparison with
    // the far side shows that the tint fades with distance.
    EXPECT_GT(beside[0], 3.0f * beside[1]);
    EXPECT_GT(beside[0], beside[2]);
    EXPECT_GT(beside[0], far[0]);
    // The red wall itself: its direct light, n . l = 1.
    float wall[3];
    // 16 skips the floor's columns and 6 lands in the middle of the wall's 12. The upper bound of
    // 1.1 leaves room for a little bounced light on top of the direct 1.0.
    rig.Irradiance(16 + 6, 8, wall);
    EXPECT_GE(wall[0], 0.98f);
    EXPECT_LT(wall[0], 1.1f);
}

TEST(GISolveTest, ResultsAreTheSameBitsForOneAndFourThreads)
{
    BakedObjects room(MakeGISampleRoom());
    std::vector<uint32_t> pixels[3];
    std::vector<uint32_t> directions[3];
    std::vector<float> probes[3];
    // The run with 0 threads is the reference for the other two. A new rig is built for each run,
    // so no bounce light carries over from the one before.
    const int threadCounts[3] = {0, 1, 4};
    for (int run = 0; run < 3; ++run)
    {
        SolveRig rig(room, threadCounts[run]);
        rig.SetUniformSky(0.1f, 0.2f, 0.3f);
        rig.AddDirectionalLight(1, -0.6f, -0.8f, 0.0f, 1.0f, 0.9f, 0.8f);
        // Six updates feed bounces back into later solves, so a difference in a single bit early
        // on would have the chance to grow and show.
        rig.RunUpdates(6);
        pixels[run] = rig.IrradiancePixels();
        directions[run] = rig.DirectionPixels();
        probes[run] = rig.ProbeOutput(0);
    }
    for (int run = 1; run < 3; ++run)
    {
        EXPECT_TRUE(pixels[run] == pixels[0]) << threadCounts[run];
        EXPECT_TRUE(directions[run] == directions[0]) << threadCounts[run];
        // memcmp compares bit patterns, which is stricter than comparing floats: 0.0 and -0.0
        // would count as different.
        EXPECT_EQ(std::memcmp(probes[run].data(), probes[0].data(), probes[0].size() * sizeof(float)), 0);
    }
}

TEST(GISolveTest, AProbeUnderOpenSkyHoldsTheProjectedEnvironment)
{
    BakedObjects room(MakeGISampleRoom());
    SolveRig rig(room, 2);
    rig.SetUniformSky(0.25f, 0.5f, 1.0f);
    rig.RunUpdates(2);
    const std::vector<float> environment = rig.Manager().GetEnvironmentSH();
    // A uniform sky projects to band 0 only: L * sqrt(4 pi).
    EXPECT_NEAR(environment[0], 0.25f * 3.5449077f, 1e-4f);
    // The nine coefficients of one channel lie together, so index 1 is red's second coefficient
    // and must vanish. Were the channels interleaved, it would be green's first, about 1.77.
    EXPECT_NEAR(environment[1], 0.0f, 1e-5f);
    const std::vector<float>& output = rig.ProbeOutput(0);
    // Five probes with 9 coefficients for each of 3 channels make 135 floats. This has to be an
    // ASSERT, because the loop below reads up to index 4 * 27 + 26 = 134.
    ASSERT_EQ(output.size(), 5u * 27u);
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ(output[4 * 27 + k], environment[k]) << k;  // the probe 1,000 units up
    // A probe inside the room sees less of the sky (the walls and floor
    // hide part of it and bounce nothing back without light).
    EXPECT_LT(output[0], environment[0]);
    // Taking the flag also clears it, so the second call reports no change although the output
    // still stands.
    EXPECT_TRUE(rig.ProbeSet(0).TakeOutputChanged());
    EXPECT_FALSE(rig.ProbeSet(0).TakeOutputChanged());
}

TEST(GISolveTest, AConvergedSystemIsNotSolvedAgainUntilAnInputChanges)
{
    BakedObjects quad(GITest::SingleQuad());
    SolveRig rig(quad, 1, false);
    rig.AddDirectionalLight(1, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    rig.RunUpdates(3);
    // Checked first because the rest of the test depends on it: only from a converged state does a
    // changed pixel show that the new light woke the system.
    EXPECT_TRUE(rig.System().IsConverged());
    const uint32_t before = rig.IrradiancePixels()[0];
    // A new light colour: solved again.
    rig.AddDirectionalLight(1, 0.0f, -1.0f, 0.0f, 0.5f, 0.5f, 0.5f);
    rig.RunUpdates(1);
    EXPECT_NE(rig.IrradiancePixels()[0], before);
    float rgb[3];
    rig.Irradiance(0, 0, rgb);
    // The result is 0.5 and not 1.5 because the second call used the same light id and so replaced
    // the first light. For the same reason one removal is enough to bring the light count to zero
    // below.
    EXPECT_NEAR(rgb[0], 0.5f, 0.01f);
    // Removing it leaves the quad dark.
    rig.Manager().EnqueueRemoveLight(Geo::GeoGuid{1, 0});
    rig.RunUpdates(1);
    EXPECT_EQ(rig.IrradiancePixels()[0], 0u);
    EXPECT_EQ(rig.Manager().GetLightCount(), 0u);
}

// Damaged copies of the baked blocks: the kit refuses them before any solve.
TEST(GISolveTest, BlocksWhoseIndicesOrTypesDoNotHoldTogetherAreRefused)
{
    BakedObjects room(MakeGISampleRoom());
    SolveRig rig(room, 0, false);
    Enlighten::BaseUpdateManager& manager = rig.Manager();
    // The floor has 16 x 16 points and the two walls 12 x 16 each: 256 + 384 = 640, the same
    // number as the 40 x 16 output texels. Valid indices for either therefore end at 639.
    const uint32_t points = 16 * 16 + 2 * 12 * 16;
    struct Case
    {
        const char* name;
        void (*damage)(Enlighten::InputWorkspace&, Enlighten::RadSystemCore&, uint32_t points);
        // Tells which half must refuse: true when the damaged workspace already fails
        // AllocateSystem, false when the system is made and the damaged core fails
        // AllocateSystemSolutionSpace.
        bool systemRefused;
    };
    const Case cases[] = {
        {"a foreign point block type", [](Enlighten::InputWorkspace& w, Enlighten::RadSystemCore&, uint32_t) { w.m_Points.m_BlockType = 0x1234; }, true},
        {"a point texel past the output",
         [](Enlighten::InputWorkspace& w, Enlighten::RadSystemCore&, uint32_t p) {
             // The block's data starts with a 4-byte count, and the texel indices follow it.
             uint32_t* texels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(w.m_PointTexels.m_DataStart) + 4);
             texels[p - 1] = 40 * 16;
         },
         true},
        {"a sky transfer of another count",
         [](Enlighten::InputWorkspace& w, Enlighten::RadSystemCore&, uint32_t p) {
             // Overwrites the leading count, 639 in place of 640, so that it disagrees with the
             // workspace's other blocks while the values behind it stay intact.
             const uint32_t other = p - 1;
             std::memcpy(w.m_SkyTransfer.m_DataStart, &other, 4);
         },
         true},
        {"a form factor naming a point past the system",
         [](Enlighten::InputWorkspace&, Enlighten::RadSystemCore& c, uint32_t p) {
             uint8_t* bytes = static_cast<uint8_t*>(c.m_FormFactors.m_DataStart);
             // A weight block is a 4-byte count, then count + 1 row offsets, then the entries.
             // With 640 points the entries start at byte 4 + 641 * 4 = 2568.
             Enlighten::WeightEntry* entries = reinterpret_cast<Enlighten::WeightEntry*>(bytes + 4 + (p + 1) * 4);
             entries[0].index = p;
         },
         false},
        {"a texel weight naming a point past the system",
         [](Enlighten::InputWorkspace&, Enlighten::RadSystemCore& c, uint32_t p) {
             uint8_t* bytes = static_cast<uint8_t*>(c.m_TexelWeights.m_DataStart);
             // Texel weights have one row for each output texel, so the offsets number 40 * 16 +
             // 1. That equals the points' 641 only because this room has as many texels as points.
             Enlighten::WeightEntry* entries = reinterpret_cast<Enlighten::WeightEntry*>(bytes + 4 + (40 * 16 + 1) * 4);
             entries[3].index = p + 7;
         },
         false},
        {"decreasing offsets",
         [](Enlighten::InputWorkspace&, Enlighten::RadSystemCore& c, uint32_t) {
             uint32_t* offsets = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(c.m_FormFactors.m_DataStart) + 4);
             // Row 4 would now end before it starts, which as an unsigned length would be huge.
             offsets[5] = offsets[4] - 1;
         },
         false},
        {"an output larger than 4096 texels a side",
         [](Enlighten::InputWorkspace&, Enlighten::RadSystemCore& c, uint32_t) { c.m_Header.m_OutputWidth = 5000; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Baked anew for each case, so that a refusal can come only from that case's own damage.
        BakedObjects copy(MakeGISampleRoom());
        c.damage(*copy.workspace, *copy.core, points);
        Enlighten::BaseSystem* system = manager.AllocateSystem(copy.workspace, nullptr, 1);
        if (c.systemRefused)
        {
            EXPECT_EQ(system, nullptr);
            continue;
        }
        ASSERT_NE(system, nullptr);
        // Null outputs are allowed, so the refusal below is due to the core and not to a texture.
        Enlighten::IGpuTexture* outputs[4] = {nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(manager.AllocateSystemSolutionSpace(copy.core, outputs, 6), nullptr);
        // The system was never queued, so the manager has not taken it over and the test releases
        // it.
        system->Release();
    }
    // A cluster albedo weight past the albedo texture.
    BakedObjects copy(MakeGISampleRoom());
    uint8_t* bytes = static_cast<uint8_t*>(copy.albedoData->m_AlbedoWeights.m_DataStart);
    // The weight rows here go by point, hence 641 offsets before the entries. The third entry is
    // pointed at texel 640, one past the 40 x 16 albedo texture.
    reinterpret_cast<Enlighten::WeightEntry*>(bytes + 4 + (points + 1) * 4)[2].index = 40 * 16;
    // The 16 spare bytes let the start move up to the next 16-byte boundary, at most 15 bytes on.
    std::vector<uint8_t> workspace(Enlighten::CalcDynamicMaterialWorkspaceSize(copy.albedoData) + 16);
    std::vector<uint8_t> buffer(Enlighten::CalcAlbedoBufferSize(copy.workspace) + 16);
    auto aligned = [](std::vector<uint8_t>& memory) {
        // An address ending in 8 moves up by (16 - 8) & 15 = 8; the outer mask turns the 16 of an
        // already aligned address into 0.
        return memory.data() + ((16 - (reinterpret_cast<uintptr_t>(memory.data()) & 15)) & 15);
    };
    Enlighten::DynamicMaterialWorkspace* materials = Enlighten::CreateDynamicMaterialWorkspace(aligned(workspace), copy.albedoData);
    Enlighten::AlbedoBuffer* albedo = Enlighten::CreateAlbedoBuffer(aligned(buffer), copy.workspace);
    const Enlighten::TextureParameters texture = {copy.albedoTexture->GetTexels(), 40, 16, 160};
    EXPECT_FALSE(Enlighten::InitialiseAlbedoBufferFromTexture(materials, copy.albedoData, texture, 1, albedo));
    // A texture of another size than the material data's.
    const Enlighten::TextureParameters small = {copy.albedoTexture->GetTexels(), 20, 16, 80};
    // Uses the undamaged room's material data, so that the bad weight index is not what causes
    // this refusal.
    EXPECT_FALSE(Enlighten::InitialiseAlbedoBufferFromTexture(materials, room.albedoData, small, 1, albedo));
}

TEST(GISolveTest, AnOutputOfAnotherFormatIsRefusedWithTheKitsMessage)
{
    BakedObjects quad(GITest::SingleQuad());
    SolveRig rig(quad, 0, false);
    uint32_t pixels[16] = {};
    Enlighten::IGpuTexture* outputs[4] = {
        QuarnGPUTexture::Create(QuarnGPUTextureUpdater::Create(12, 16, pixels, 4, 4, 0, 5, 0)), nullptr, nullptr, nullptr};
    LogCapture log;
    Enlighten::RadSystemSolutionSpace* space = rig.Manager().AllocateSystemSolutionSpace(quad.core, outputs, 6);
    // A refused texture costs only its own output: the solution space is still made, with that
    // slot left null. The slots passed as null log nothing, so the message count stays at one.
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->m_Outputs[0], nullptr);
    EXPECT_EQ(log.Count("SetGpuTexture: incompatible texture format"), 1);
    // Never attached to a system, so the space is handed straight back to the manager.
    rig.Manager().DestroySolutionSpace(space);
}

TEST(GISolveTest, AtlasedSystemsMarkTheirAtlasDirtyAndGiveBackTheirReferences)
{
    BakedObjects quad(GITest::SingleQuad());
    SolveRig rig(quad, 0, false);
    GIAtlasTextures atlas;
    atlas.userCount.store(3);  // the system's two outputs and another user
    // The cast needs the rig's system to be an AtlasedSystem, the type HLRTManager::CreateSystem
    // makes.
    static_cast<AtlasedSystem&>(rig.System()).SetAtlas(&atlas);
    rig.AddDirectionalLight(1, 0.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    rig.RunUpdates(1);
    EXPECT_EQ(atlas.dirty[0], 1);
    EXPECT_EQ(atlas.dirty[1], 1);
    EXPECT_EQ(atlas.dirty[2], 0);
    rig.Manager().EnqueueRemoveSystem(Enlighten::RemoveInfo{quad.Guid(), 0});
    rig.Manager().Flush();
    // The removed system gives back one reference for each of its two outputs, 3 - 2 = 1, and
    // leaves the other user's alone.
    EXPECT_EQ(atlas.userCount.load(), 1);
    EXPECT_EQ(rig.Manager().GetSystemCount(), 0u);
}

TEST(GISolveTest, TheThreadGroupStartsWithTheFirstSolveThatHasTasks)
{
    BakedObjects quad(GITest::SingleQuad());
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    HLRTManager* manager = HLRTManager::Create(properties);
    // Having a group is enough to count as threaded, even while none of its threads has been
    // started.
    EXPECT_TRUE(manager->IsThreaded());
    EXPECT_EQ(group->GetRunningThreadCount(), 0u);
    // Updates and lights without a system solve nothing on the group.
    Enlighten::LightRecord light;
    light.m_Direction[1] = -1.0f;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 0.5f;
    manager->EnqueueUpdateLight(light);
    for (int update = 0; update < 3; ++update)
    {
        manager->Update();
        manager->Flush();
    }
    EXPECT_EQ(manager->GetLightCount(), 1u);
    EXPECT_EQ(group->GetRunningThreadCount(), 0u);
    std::vector<uint32_t> pixels(static_cast<size_t>(quad.core->m_Header.m_OutputWidth) * 16);
    Enlighten::BaseSystem* system = manager->AllocateSystem(quad.workspace, nullptr, 1);
    Enlighten::IGpuTexture* outputs[4] = {
        QuarnGPUTexture::Create(QuarnGPUTextureUpdater::Create(3, quad.core->m_Header.m_OutputWidth * 4, pixels.data(),
                                                               quad.core->m_Header.m_OutputWidth, 1, 0, 5, 0)),
        nullptr, nullptr, nullptr};
    // The solution space is attached before the system is queued, so the manager never receives a
    // system without somewhere to solve into.
    system->AttachSolutionSpace(manager->AllocateSystemSolutionSpace(quad.core, outputs, 6));
    ASSERT_TRUE(manager->EnqueueAddSystem(system));
    // Taken as a baseline, so the check below holds whatever the earlier updates without a system
    // added to the count.
    const uint64_t solvesBefore = manager->GetSolveCount();
    manager->Update();
    manager->Flush();
    EXPECT_GT(manager->GetSolveCount(), solvesBefore);
    EXPECT_EQ(group->GetRunningThreadCount(), 3u);
    // The manager's end joins them.
    manager->Release();
    EXPECT_EQ(group->GetRunningThreadCount(), 0u);
    // The manager stops the group's threads but does not free the group, so the group is released
    // separately and after it.
    group->Release();
}

TEST(GISolveTest, TwoHundredUpdatesWithSystemsComingAndGoingStayConsistent)
{
    BakedObjects quad(GITest::SingleQuad());
    BakedObjects room(MakeGISampleRoom());
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    HLRTManager* manager = HLRTManager::Create(properties);
    std::vector<uint32_t> pixels(40 * 16);
    const BakedObjects* scenes[2] = {&quad, &room};
    bool present[2] = {false, false};
    for (int update = 0; update < 200; ++update)
    {
        // 7 is odd, so this equals update % 2. The updates divisible by 5 then alternate: 0 adds
        // the quad, 5 the room, 10 removes the quad, 15 the room.
        const int which = (update * 7) % 2;
        const BakedObjects& scene = *scenes[which];
        if (update % 5 == 0)
        {
            if (present[which])
            {
                manager->EnqueueRemoveSystem(Enlighten::RemoveInfo{scene.Guid(), 0});
            }
            else
            {
                Enlighten::BaseSystem* system = manager->AllocateSystem(scene.workspace, nullptr, 1);
                const int width = scene.core->m_Header.m_OutputWidth;
                Enlighten::IGpuTexture* outputs[4] = {
                    QuarnGPUTexture::Create(QuarnGPUTextureUpdater::Create(3, width * 4, pixels.data(), width, 1, 0, 5, 0)),
                    nullptr, nullptr, nullptr};
                system->AttachSolutionSpace(manager->AllocateSystemSolutionSpace(scene.core, outputs, 6));
                ASSERT_TRUE(manager->EnqueueAddSystem(system));
            }
            // Records what has been queued, which may run ahead of what the manager holds until
            // the Flush after the loop.
            present[which] = !present[which];
        }
        if (update % 3 == 0)
            manager->EnqueueUpdateLight([&] {
                Enlighten::LightRecord light;
                // Updates 0, 3, 6 and 9 give ids 0, 3, 2 and 1, so four lights are added and from
                // then on updated in turn.
                light.m_Guid = Geo::GeoGuid{static_cast<uint64_t>(update % 4), 0};
                light.m_Direction[1] = -1.0f;
                light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 0.5f;
                return light;
            }());
        manager->Update();  // does not wait: a busy worker skips it
    }
    manager->Flush();
    // Forty toggles give each scene twenty, an even number, so both end up absent and the expected
    // count is 0.
    EXPECT_EQ(manager->GetSystemCount(), static_cast<size_t>(present[0]) + static_cast<size_t>(present[1]));
    // Skipped updates make the number of solves vary from run to run, so only its being above zero
    // can be checked.
    EXPECT_GT(manager->GetSolveCount(), 0u);
    manager->Release();
    group->Release();
}
}  // namespace
