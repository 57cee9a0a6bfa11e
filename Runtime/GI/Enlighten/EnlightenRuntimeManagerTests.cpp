/*
 * Drives the realtime GI manager through scene mappings, frames and settings, then checks what it
 * holds, what it gave the kit and what it published. The usual path is to fill the mapping and
 * light probes, call LoadSystems to bring the manager in line with them, run frames so that solves
 * happen, and read the results. Order matters: a changed mapping or probe object has no effect
 * until LoadSystems runs again, and released atlases only disappear in the frame after that. The
 * later tests cover the debug display, the naming and hash helpers, and the module that publishes
 * the manager.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenData.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDebugDraw.h"
#include "Runtime/GI/Enlighten/GIModule.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/Testing/GIRuntimeSupport.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

using GITest::MakeHash;
using GITest::Quad;
using GITest::Room;

namespace
{
class GIRuntimeManagerTest : public GITest::GIRuntimeTest
{
};

// Registered as a plain function, so the count has to live in a global; the test that uses it sets
// it back to zero first.
int s_ProbesChanged = 0;
void CountProbesChanged() { ++s_ProbesChanged; }

TEST_F(GIRuntimeManagerTest, LoadingTheMappingAddsItsSystemWithAtlasTexturesAndPublishesThem)
{
    MapRoom();
    MakeProbes(5, 0);
    m_Manager->LoadSystems(m_Folder);

    ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
    EXPECT_EQ(KitSystems(), 1u);
    EXPECT_EQ(KitProbeSets(), 1u);
    EXPECT_EQ(m_Manager->GetSystemSet().Size(), 1u);
    EXPECT_EQ(m_Manager->FindDataHash(Room().inputSystemHash), Room().radiositySystemHash);
    // Loading queues the system for a material update under its input system hash, while textures
    // are looked up by the radiosity hash.
    EXPECT_TRUE(m_Manager->GetPendingMaterialUpdates().Contains(Room().inputSystemHash));
    // No update has run yet, so the environment hash still has every bit set.
    EXPECT_EQ(m_Manager->GetEnvironmentHash(), MakeHash(~0ull, ~0ull));

    GIAtlasTextures* atlas = Atlas(1);
    ASSERT_NE(atlas, nullptr);
    // A bound system counts as two users: one system gives 2 here, and two systems sharing an
    // atlas give 4 in a later test.
    EXPECT_EQ(atlas->userCount.load(), 2);
    // The first two textures share a name and differ from the third in usage mode too, which the
    // loop checks by index.
    const char* names[3] = {"Quarn GI SystemTex RGBM", "Quarn GI SystemTex RGBM", "Quarn GI SystemTex Directionality"};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        Texture2D* texture = m_Manager->GetAtlasTexture(Room().radiositySystemHash, k);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), names[k]);
        EXPECT_EQ(texture->GetWidth(), 64);
        EXPECT_EQ(texture->GetHeight(), 64);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_EQ(texture->GetUsageMode(), k < 2 ? 2 : 0);
    }
    // Texture indices run from 0 to 2. An index past them and an unknown hash both give null
    // instead of failing.
    EXPECT_EQ(m_Manager->GetAtlasTexture(Room().radiositySystemHash, 3), nullptr);
    EXPECT_EQ(m_Manager->GetAtlasTexture(MakeHash(5, 5), 0), nullptr);
    // 64 texels of 4 bytes make 256 bytes a row. An unknown system has a pitch of 0.
    EXPECT_EQ(m_Manager->GetAtlasRowPitch(Room().inputSystemHash), 256);
    EXPECT_EQ(m_Manager->GetAtlasRowPitch(MakeHash(5, 5)), 0);

    // The baked image sits in the directionality atlas at the system's place.
    ImageRef image;
    ASSERT_TRUE(m_Manager->GetAtlasTexture(Room().radiositySystemHash, 2)->GetWritableImageRef(0, 0, image));
    // Compares the first 40 texels, the width of the room's output, with zeros. No frame has run,
    // so whatever is there came from loading and not from a solve.
    EXPECT_NE(std::memcmp(image.GetRowPtr(0), std::vector<uint8_t>(40 * 4, 0).data(), 40 * 4), 0);

    const SharedLightmapSettingsData& shared = m_Settings->GetSharedData();
    ASSERT_EQ(shared.m_DynamicLightmapTextureIDs.size(), 1u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shared.m_DynamicLightmapTextureIDs[0].ids[k],
                  m_Manager->GetAtlasTexture(Room().radiositySystemHash, k)->GetTextureID());
    EXPECT_EQ(m_Manager->GetProbeOutput().size(), 5u);
    // Compares addresses: the light probes refer to the manager's own array, so new output needs
    // no copy to reach them.
    EXPECT_EQ(m_Settings->GetLightProbes()->GetRealtimeCoefficients(), &m_Manager->GetProbeOutput());
}

TEST_F(GIRuntimeManagerTest, TheSameMappingAgainLoadsAndChangesNothing)
{
    MapRoom();
    MakeProbes(5, 0);
    m_Manager->LoadSystems(m_Folder);
    HLRTManager* kit = m_Manager->GetUpdateManager();
    AtlasedSystem* system = m_Manager->GetSystemMap().begin()->second;
    // The kit's command count shows whether the second load sent it anything, even something that
    // would leave the same system counts behind.
    const uint64_t commands = kit->GetCommandCount();
    // Gone from disk: a second load must not read them.
    std::filesystem::remove_all(m_Folder);
    LogCapture log;
    m_Manager->LoadSystems(m_Folder);
    // With the folder gone, an attempt to read from it would show up here as a logged failure.
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(m_Manager->GetUpdateManager(), kit);
    EXPECT_EQ(kit->GetCommandCount(), commands);
    EXPECT_EQ(m_Manager->GetSystemMap().begin()->second, system);
    EXPECT_EQ(KitSystems(), 1u);
    EXPECT_EQ(KitProbeSets(), 1u);
    EXPECT_EQ(Atlas(1)->userCount.load(), 2);
}

TEST_F(GIRuntimeManagerTest, TwoSystemsShareAnAtlasWhichGoesTheFrameAfterBothLeave)
{
    AddAtlas(64, 1, 0);
    AddSystem(Room(), 0, 0, 0);
    // The room's output covers rows 0 to 15, so row 32 keeps the second system clear of it in the
    // shared atlas.
    AddSystem(Quad(), 0, 0, 32);
    m_Manager->LoadSystems(m_Folder);
    EXPECT_EQ(KitSystems(), 2u);
    GIAtlasTextures* atlas = Atlas(1);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->userCount.load(), 4);
    EXPECT_EQ(m_Manager->GetAtlasMap().size(), 1u);
    // The ID is kept as a number because it can still be looked up once the atlas record is gone.
    const int32_t irradiance = atlas->textureIDs[0];
    EXPECT_EQ(m_Manager->GetAtlasTexture(Quad().radiositySystemHash, 0),
              m_Manager->GetAtlasTexture(Room().radiositySystemHash, 0));

    // One leaves: its data goes, the textures stay.
    Mapping().m_Systems.pop_back();
    m_Manager->LoadSystems(m_Folder);
    EXPECT_EQ(KitSystems(), 1u);
    EXPECT_EQ(atlas->userCount.load(), 2);
    EXPECT_EQ(m_Manager->GetRepository().FindSystemData(Quad().radiositySystemHash), nullptr);
    Frames(1);
    EXPECT_EQ(Atlas(1), atlas);
    EXPECT_NE(Object::IDToPointer(irradiance), nullptr);

    // Both gone: the record stays until the next frame releases it.
    ClearMapping();
    m_Manager->LoadSystems("");
    EXPECT_EQ(KitSystems(), 0u);
    // The count reaches zero in the load itself, but the record is still there, so the pointer may
    // be read until the next frame.
    EXPECT_EQ(atlas->userCount.load(), 0);
    EXPECT_EQ(Atlas(1), atlas);
    EXPECT_TRUE(m_Manager->GetRepository().GetSystemMap().empty());
    EXPECT_TRUE(m_Settings->GetSharedData().m_DynamicLightmapTextureIDs.empty());
    Frames(1);
    // From here on the atlas pointer must not be used; the record is looked up again and the
    // texture is checked through its saved ID.
    EXPECT_EQ(Atlas(1), nullptr);
    EXPECT_EQ(Object::IDToPointer(irradiance), nullptr);
}

TEST_F(GIRuntimeManagerTest, AnAtlasInUseIsNotReleased)
{
    // A record made by default already counts as in use, so the first Release is refused before a
    // user has been added.
    GIAtlasTextures atlas;
    atlas.textureIDs[0] = 12345;
    LogCapture log;
    EXPECT_FALSE(atlas.Release());
    EXPECT_EQ(log.Count("Attempting to release atlas texture that is in use. Cannot release texture."), 1);
    // A refused release leaves the IDs as they were, so it can be tried again; one that succeeds
    // sets them to zero.
    EXPECT_EQ(atlas.textureIDs[0], 12345);
    atlas.userCount.store(0);
    EXPECT_TRUE(atlas.Release());
    EXPECT_EQ(atlas.textureIDs[0], 0);
}

TEST_F(GIRuntimeManagerTest, EqualRadiosityHashesMakeOneKitSystem)
{
    AddAtlas(64, 1, 0);
    AddSystem(Room(), 0);
    AddSystem(Room(), 0);
    m_Manager->LoadSystems(m_Folder);
    EXPECT_EQ(KitSystems(), 1u);
    EXPECT_EQ(m_Manager->GetSystemMap().size(), 1u);
    // Two users and not four: the second entry with the same hash was neither bound nor counted.
    EXPECT_EQ(Atlas(1)->userCount.load(), 2);
}

TEST_F(GIRuntimeManagerTest, AnEmptyMappingRemovesAndUnloadsEverything)
{
    MapRoom();
    MakeProbes(5, 0);
    m_Manager->LoadSystems(m_Folder);
    ASSERT_EQ(KitProbeSets(), 1u);
    ClearMapping();
    // Kit objects, the manager's maps and the repository's data are held separately, so each of
    // them is checked for leftovers below.
    m_Manager->LoadSystems("");
    EXPECT_EQ(KitSystems(), 0u);
    EXPECT_EQ(KitProbeSets(), 0u);
    EXPECT_TRUE(m_Manager->GetSystemMap().empty());
    EXPECT_TRUE(m_Manager->GetProbeSetMap().empty());
    EXPECT_TRUE(m_Manager->GetGuidToDataHash().empty());
    EXPECT_TRUE(m_Manager->GetRepository().GetSystemMap().empty());
    EXPECT_TRUE(m_Manager->GetRepository().GetProbeSetMap().empty());
    EXPECT_TRUE(m_Manager->GetRepository().GetLoadedSystems().Empty());
}

TEST_F(GIRuntimeManagerTest, ASystemWithoutAtlasOrOutsideItsAtlasGetsNoOutput)
{
    // The room's output is 40 x 16 texels. In an atlas of 64, x = 30 would end at 70 and y = 50 at
    // 66, both past the edge, and an atlas of 32 is narrower than 40.
    const struct
    {
        const char* name;
        int atlasSize;
        int atlasIndex;
        int x, y;
        // True where the mapping names an atlas that cannot take the output. An index of -1 names
        // no atlas, so nothing is refused at binding and only publishing reports it.
        bool warned;
    } cases[] = {
        {"no atlas information", 64, -1, 0, 0, false},
        {"past the right edge", 64, 0, 30, 0, true},
        {"past the bottom edge", 64, 0, 0, 50, true},
        {"a negative offset", 64, 0, -1, 0, true},
        {"an atlas smaller than the output", 32, 0, 0, 0, true},
        {"an atlas of no size", 0, 0, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one manager. Clearing the mapping, loading it and running a frame
        // removes the system and atlas of the case before, so the counts below start from nothing.
        ClearMapping();
        m_Manager->LoadSystems("");
        Frames(1);
        AddAtlas(c.atlasSize, 1, 0);
        AddSystem(Room(), c.atlasIndex, c.x, c.y);
        LogCapture log;
        m_Manager->LoadSystems(m_Folder);
        const std::string missing = "GI output for inputsystem: " + GIHashText(Room().inputSystemHash) + " (" +
                                    GIHashText(Room().radiositySystemHash) + ") is missing.";
        // Refused at binding (twice) and again when published.
        EXPECT_EQ(log.Count(missing), c.warned ? 3 : 1);
        // The system still joins the kit; only its output is left out.
        EXPECT_EQ(KitSystems(), 1u);
        EXPECT_TRUE(m_Manager->GetAtlasMap().empty());
        ASSERT_EQ(m_Manager->GetSystemMap().size(), 1u);
        EXPECT_EQ(m_Manager->GetSystemMap().begin()->second->GetAtlas(), nullptr);
        // The entry is published all the same, with black in its three slots, so the list keeps
        // one entry for the mapped system.
        ASSERT_EQ(m_Settings->GetSharedData().m_DynamicLightmapTextureIDs.size(), 1u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m_Settings->GetSharedData().m_DynamicLightmapTextureIDs[0].ids[k], kBlackID);
        // Solves write nowhere.
        Frames(3);
    }
}

TEST_F(GIRuntimeManagerTest, MissingOrDamagedDataIsReportedAndTriedAgainWhenNextWanted)
{
    // The file is renamed and not deleted, so the very same data can be put back for the second
    // load.
    const std::string rsc = m_Folder + "/" + BuildGIDataFileName(Room().radiositySystemHash, GetGIDataKind("rsc", -1).c_str());
    const std::string moved = m_Root + "/rsc";
    std::filesystem::rename(rsc, moved);
    MapRoom();
    {
        LogCapture log;
        m_Manager->LoadSystems(m_Folder);
        // One missing file gives two messages: the first from loading the data, the second from
        // adding a system without it.
        EXPECT_EQ(log.Count("Failed loading Enlighten system data for hash: 0x" + GIHashText(Room().radiositySystemHash)), 1);
        EXPECT_EQ(log.Count("Error adding Enlighten system data: " + GIHashText(Room().radiositySystemHash) +
                            ". RadiosityData is missing."),
                  1);
        // Without light probes the probe set is skipped silently.
        EXPECT_EQ(log.Count("Error adding Enlighten probe"), 0);
    }
    EXPECT_EQ(KitSystems(), 0u);
    // A failed system must not be remembered as loaded. If it were, the next load would take it as
    // present and not try it again.
    EXPECT_TRUE(m_Manager->GetSystemSet().Empty());

    std::filesystem::rename(moved, rsc);
    {
        LogCapture log;
        m_Manager->LoadSystems(m_Folder);
        // Both messages from the first load contain this word, so a count of zero shows that
        // neither came back.
        EXPECT_EQ(log.Count("Enlighten"), 0);
    }
    EXPECT_EQ(KitSystems(), 1u);
}

TEST_F(GIRuntimeManagerTest, ProbeSetsWithoutDataOrPlaceAreReported)
{
    // A probe set the folder does not hold.
    MapRoom();
    // The mapping and the light probes are given the same unknown hash, so they agree with each
    // other and the data is the only thing lacking.
    Mapping().m_Probesets[0] = MakeHash(0xABCDEFull, 0x1234ull);
    LightProbes* probes = MakeProbes(5, 0);
    probes->GetData().m_ProbeSets[0].m_Hash = Mapping().m_Probesets[0];
    {
        LogCapture log;
        m_Manager->LoadSystems(m_Folder);
        EXPECT_EQ(log.Count("Error adding Enlighten probeset " + GIHashText(Mapping().m_Probesets[0]) +
                            ": Data not available."),
                  1);
    }
    EXPECT_EQ(KitProbeSets(), 0u);

    // Listed at an offset whose records do not fit the probes.
    ClearMapping();
    m_Manager->LoadSystems("");
    MapRoom();
    // The room's set has five records. Placed from probe 3 they would need indices 3 to 7, but six
    // probes end at index 5.
    MakeProbes(6, 3);
    {
        LogCapture log;
        m_Manager->LoadSystems(m_Folder);
        // Tried for the mapping and again for what the repository holds.
        EXPECT_EQ(log.Count("Error adding Enlighten probe set: Failed to allocate probe set"), 2);
    }
    EXPECT_EQ(KitProbeSets(), 0u);
    // The refused set is not recorded either, which leaves it open for a later load.
    EXPECT_TRUE(m_Manager->GetProbeSetSet().Empty());
}

TEST_F(GIRuntimeManagerTest, LightProbesWithoutProbesGetAnEmptyOutput)
{
    MapRoom();
    LightProbes* probes = MakeProbes(0, 0);
    // The probe list is emptied as well as the probe count. The mapping still names a set, and
    // that alone must not log an error.
    probes->GetData().m_ProbeSets.clear();
    LogCapture log;
    m_Manager->LoadSystems(m_Folder);
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_TRUE(m_Manager->GetProbeOutput().empty());
    EXPECT_EQ(KitProbeSets(), 0u);
    EXPECT_EQ(KitSystems(), 1u);
}

TEST_F(GIRuntimeManagerTest, ProbeOutputReachesTheLightProbesAndFollowsAResize)
{
    MapRoom();
    MakeProbes(5, 0);
    RenderSettings* sky = MakeCurrentSettings();
    // A flat grey ambient gives the probes light without a light object in the scene.
    sky->SetAmbientMode(RenderSettings::kAmbientFlat);
    sky->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    m_Manager->LoadSystems(m_Folder);
    // Cleared right before registering, since a global would carry over a count from an earlier
    // run.
    s_ProbesChanged = 0;
    GetLightProbesChangedCallbacks().Register(&CountProbesChanged);
    Frames(4);
    const dynamic_array<SphericalHarmonicsL2>& output = m_Manager->GetProbeOutput();
    ASSERT_EQ(output.size(), 5u);
    // The room's last probe is far above it under the open sky.
    float open[27];
    std::memcpy(open, &output[4], sizeof(open));
    EXPECT_GT(open[0], 0.1f);
    EXPECT_GT(s_ProbesChanged, 0);

    // More probes, the set now from probe 2 on: bound to the new place.
    LightProbes* more = MakeProbes(8, 2);
    m_Manager->LoadSystems(m_Folder);
    EXPECT_EQ(m_Manager->GetProbeOutput().size(), 8u);
    EXPECT_EQ(more->GetRealtimeCoefficients(), &m_Manager->GetProbeOutput());
    EXPECT_EQ(KitProbeSets(), 1u);
    Frames(4);
    const dynamic_array<SphericalHarmonicsL2>& moved = m_Manager->GetProbeOutput();
    float first[27];
    std::memcpy(first, &moved[0], sizeof(first));
    std::memcpy(open, &moved[6], sizeof(open));
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_GT(open[0], 0.1f);
    // The callback list is reached through a global function, so an entry left in it would go on
    // being called after this test.
    GetLightProbesChangedCallbacks().Unregister(&CountProbesChanged);
}

TEST_F(GIRuntimeManagerTest, WorkerCountsFollowTheCPUUsage)
{
    // The share of processors is kept between one and all of them: 50% of 6 gives 3, 150% still
    // gives 6, and 0%, a negative value or 25% of a single processor gives 1.
    const struct
    {
        int usage;
        int processors;
        int workers;
    } cases[] = {{0, 8, 1}, {-5, 8, 1}, {25, 1, 1}, {100, 6, 6}, {150, 6, 6}, {50, 6, 3}, {25, 4, 1}, {50, 4, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.usage << "% of " << c.processors);
        m_Settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(EnlightenRuntimeManager::ComputeWorkerCount(c.processors), c.workers);
    }
    // Without lightmap settings there is no usage value to read, and 8 processors give 2 workers,
    // the same as a usage of 25 would.
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(EnlightenRuntimeManager::ComputeWorkerCount(8), 2);
    // Put back because the context is shared, and later lookups have to find the settings again.
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_Settings);
}

TEST_F(GIRuntimeManagerTest, AChangedCPUUsageRecreatesTheKitManagerBeforeTheNextUpdate)
{
    MapRoom();
    MakeProbes(5, 0);
    // A fixed processor count makes the result the same on each machine: 25% of 4 is one worker,
    // 50% is two.
    m_Manager->SetProcessorCount(4);
    m_Settings->SetRuntimeCPUUsage(25);
    MakeLight(kLightDirectional);
    m_Manager->LoadSystems(m_Folder);
    Frames(2);
    HLRTManager* before = m_Manager->GetUpdateManager();
    EXPECT_EQ(m_Manager->GetWorkerCount(), 1);
    EXPECT_EQ(before->GetLightCount(), 1u);
    m_Settings->SetRuntimeCPUUsage(50);
    // The new usage takes effect in the next frame and not in the setter.
    Frames(1);
    EXPECT_EQ(m_Manager->GetWorkerCount(), 2);
    // Fetched again because the kit manager has been replaced; the earlier pointer must not be
    // used past this frame.
    HLRTManager* after = m_Manager->GetUpdateManager();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetThreadGroup()->GetNumThreads(), 2);
    // Systems, probe sets and lights all have to be handed to the new kit manager, or the scene
    // would silently lose them.
    EXPECT_EQ(after->GetSystemCount(), 1u);
    EXPECT_EQ(after->GetProbeSetCount(), 1u);
    EXPECT_EQ(after->GetLightCount(), 1u);
    // Still two users: moving to the new kit manager gave up the old uses before or while taking
    // new ones.
    EXPECT_EQ(Atlas(1)->userCount.load(), 2);
}

TEST_F(GIRuntimeManagerTest, WithSolvesFollowingFramesEachUpdateEndsItsSolveBeforeReturning)
{
    MapRoom();
    MakeLight(kLightDirectional);
    m_Manager->LoadSystems(m_Folder);
    // Checked first, because turning threading off proves nothing if it was never on.
    ASSERT_TRUE(m_Manager->GetUpdateManager()->IsThreaded());
    m_Manager->SetSolvesFollowFrames(true);
    // Read after the switch, so it points to the kit manager now in use.
    HLRTManager* kit = m_Manager->GetUpdateManager();
    ASSERT_NE(kit, nullptr);
    EXPECT_FALSE(kit->IsThreaded());
    EXPECT_EQ(kit->GetSystemCount(), 1u);
    // No flush between frames: every update finds the worker free, so each
    // frame solves once, and the output of frame n is that of n - 1 solves.
    std::vector<uint64_t> solves;
    for (int frame = 0; frame < 4; ++frame)
    {
        m_Manager->Update();
        EXPECT_FALSE(kit->IsBusy());
        solves.push_back(kit->GetSolveCount());
    }
    EXPECT_EQ(m_Manager->GetKitUpdateCount(), 4u);
    // An exact sequence: a skipped solve would repeat a number and a doubled one would jump over
    // it.
    EXPECT_EQ(solves, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(kit->GetLightCount(), 1u);
    EXPECT_GT(m_Manager->GetOutputTextureCount(), 0);
    // Off again: a threaded kit manager with everything back.
    m_Manager->SetSolvesFollowFrames(false);
    ASSERT_NE(m_Manager->GetUpdateManager(), nullptr);
    EXPECT_TRUE(m_Manager->GetUpdateManager()->IsThreaded());
    EXPECT_EQ(m_Manager->GetUpdateManager()->GetSystemCount(), 1u);
}

TEST_F(GIRuntimeManagerTest, WithRealtimeGIOffTheUpdateDoesNothing)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    // Switched off only after loading, so there is a system to solve and the setting alone holds
    // the update back.
    m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    // 16 processors at 100% call for 16 workers. An update that got as far as checking this would
    // replace the kit manager, and the pointer comparison below would fail.
    m_Manager->SetProcessorCount(16);
    m_Settings->SetRuntimeCPUUsage(100);
    HLRTManager* kit = m_Manager->GetUpdateManager();
    const uint64_t commands = kit->GetCommandCount();
    Frames(3);
    EXPECT_EQ(m_Manager->GetKitUpdateCount(), 0u);
    EXPECT_EQ(m_Manager->GetUpdateManager(), kit);
    EXPECT_EQ(kit->GetCommandCount(), commands);
}

TEST_F(GIRuntimeManagerTest, SolvedOutputReachesTheAtlasAndIsUploaded)
{
    MapRoom();
    Light* sun = MakeLight(kLightDirectional);
    (void)sun;
    m_Manager->LoadSystems(m_Folder);
    Frames(3);
    EXPECT_GT(m_Manager->GetOutputTextureCount(), 0);
    ImageRef image;
    ASSERT_TRUE(m_Manager->GetAtlasTexture(Room().radiositySystemHash, 0)->GetWritableImageRef(0, 0, image));
    // Each value gathers its texels with a bitwise or: the first is non-zero if one texel inside
    // 40 x 16 is, the second is zero only if all the others stayed zero.
    uint32_t lit = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint32_t texel;
            std::memcpy(&texel, image.GetRowPtr(y) + x * 4, 4);
            if (x < 40 && y < 16)
                lit |= texel;
            else
                outside |= texel;
        }
    EXPECT_NE(lit, 0u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(GIRuntimeManagerTest, DebugTexturesOfEachKind)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    const Hash128 guid = Room().inputSystemHash;
    // Kinds that cannot be made into a texture give null, not an empty image.
    for (int kind : {0, 5, 6, 8})
        EXPECT_EQ(m_Manager->CreateDebugTexture(guid, kind), nullptr) << kind;
    // No material images yet.
    EXPECT_EQ(m_Manager->CreateDebugTexture(guid, kGIDebugAlbedo), nullptr);
    EXPECT_EQ(m_Manager->CreateDebugTexture(MakeHash(3, 3), kGIDebugIrradiance), nullptr);

    MakeLight(kLightDirectional);
    // The hash stays equal while nothing is solved and changes once frames have run, so a caller
    // can tell from it whether a texture is out of date.
    const Hash128 before = m_Manager->GetDebugTextureHash(guid, kGIDebugIrradiance);
    EXPECT_EQ(m_Manager->GetDebugTextureHash(guid, kGIDebugIrradiance), before);
    Frames(3);
    EXPECT_FALSE(m_Manager->GetDebugTextureHash(guid, kGIDebugIrradiance) == before);
    // The kind is part of the hash: two kinds of the same system differ in the same state.
    EXPECT_FALSE(m_Manager->GetDebugTextureHash(guid, kGIDebugIrradiance) ==
                 m_Manager->GetDebugTextureHash(guid, kGIDebugDirectionality));

    Texture2D* irradiance = m_Manager->CreateDebugTexture(guid, kGIDebugIrradiance);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_STREQ(irradiance->GetName(), "Quarn GI textype:3 (40x16)");
    ImageRef image;
    ASSERT_TRUE(irradiance->GetWritableImageRef(0, 0, image));
    ImageRef atlas;
    ASSERT_TRUE(m_Manager->GetAtlasTexture(Room().radiositySystemHash, 0)->GetWritableImageRef(0, 0, atlas));
    // The rows can be compared directly because the room sits at the atlas origin: row 5 is the
    // same in both, and only its first 40 texels belong to the system.
    EXPECT_EQ(std::memcmp(image.GetRowPtr(5), atlas.GetRowPtr(5), 40 * 4), 0);
    // The texture belongs to the caller, which has to delete it.
    DeleteObject(irradiance);

    // Lit input points: one texel per point, 16 x 16 + 2 x 12 x 16 points.
    Texture2D* points = m_Manager->CreateDebugTexture(guid, kGIDebugLitInputPoints);
    ASSERT_NE(points, nullptr);
    // 16 x 16 + 2 x 12 x 16 makes 640 points. At 25 to a row they need 26 rows, which leaves 10 of
    // the 650 texels unused.
    EXPECT_STREQ(points->GetName(), "Quarn GI textype:7 (25x26)");
    EXPECT_EQ(points->GetFilterMode(), 0);
    DeleteObject(points);
}

TEST_F(GIRuntimeManagerTest, RenderersAskForTheirSystemsMaterials)
{
    MapRoom();
    m_Manager->LoadSystems(m_Folder);
    // An ID that the mapping does not list is answered with false.
    EXPECT_FALSE(m_Manager->UpdateMaterials(4242));
    m_Manager->UpdateAllMaterials();
    // Loading had already queued the system, and asking again leaves one entry, not two.
    EXPECT_EQ(m_Manager->GetPendingMaterialUpdates().Size(), 1u);
}

// The debug display's selection walks the mapping's renderers: Advance by a
// step (wrapping both ways), and cycling on the clock's interval, held while
// paused. Any live object stands for a renderer here: the selection does not
// look at the class, only the drawing does.
TEST_F(GIRuntimeManagerTest, TheDebugDisplaysSelectionStepsAndCyclesThroughTheMappingsRenderers)
{
    GIModule::Initialize();
    MapRoom();
    std::vector<InstanceID> ids;
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation info;
        ids.push_back(Make<LightProbes>()->GetInstanceID());
        info.renderer = PPtr<Object>::FromInstanceID(ids.back());
        // The index of the system in the mapping's list, which is how the selection gets from a
        // renderer to its system's hash.
        info.systemId = 0;
        Mapping().m_Renderers.push_back(info);
    }
    Mapping().m_Systems[0].rendererSize = 3;
    GIDebugDisplay display;
    EXPECT_FALSE(display.GetCycling());
    EXPECT_EQ(display.GetCycleInterval(), 2.0f);
    // Each row goes on from the index the row before left, modulo 3: from 2 a step of 4 reaches 6,
    // which is 0, and from 0 a step of -7 reaches 2.
    const struct
    {
        int step;
        int index;
    } steps[] = {{0, 0}, {1, 1}, {-1, 0}, {-1, 2}, {4, 0}, {-7, 2}, {3, 2}};
    for (const auto& c : steps)
    {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " to " << c.index);
        display.Advance(c.step);
        EXPECT_EQ(display.GetCurrentIndex(), c.index);
        EXPECT_EQ(display.GetSelectedRenderer(), ids[c.index]);
        EXPECT_EQ(display.GetSelectedSystem(), Room().inputSystemHash);
    }

    display.Advance(-2);  // back to 0
    display.SetCycling(true);
    // A switch needs a time strictly past the next switch time, and then sets that to now plus the
    // interval of 2: at 0.5 it becomes 2.5, at 2.6 it becomes 4.6. At 9.0, long overdue, it still
    // moves by a single entry, from 2 round to 0.
    const struct
    {
        double now;
        bool paused;
        int index;
        double next;
    } frames[] = {
        {0.0, false, 0, 0.0},  // not past the first switch time
        {0.5, false, 1, 2.5}, {2.4, false, 1, 2.5}, {2.6, false, 2, 4.6},
        {9.0, true, 2, 4.6},   // held while paused
        {9.0, false, 0, 11.0},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(testing::Message() << "at " << f.now);
        display.SetPaused(f.paused);
        display.OnCameraFinishedAt(f.now);
        EXPECT_EQ(display.GetCurrentIndex(), f.index);
        EXPECT_EQ(display.GetSelectedRenderer(), ids[f.index]);
        EXPECT_DOUBLE_EQ(display.GetNextSwitchTime(), f.next);
        // A light-probe object is no renderer: nothing is drawn or built.
        EXPECT_EQ(display.GetDebugTexture(), nullptr);
    }
    GIModule::Shutdown();
    // Without the GI runtime the display does nothing, cycling or not.
    display.OnCameraFinishedAt(100.0);
    // Cycling is still on and 100 lies far past the next switch at 11, so only the absent runtime
    // keeps the index where it is.
    EXPECT_EQ(display.GetCurrentIndex(), 0);
}

TEST(GIDebugDisplayGlobal, MadeOnceAndFreedByItsCleanUp)
{
    EXPECT_FALSE(HasGIDebugDisplay());
    CreateGIDebugDisplay();
    ASSERT_TRUE(HasGIDebugDisplay());
    GIDebugDisplay* first = GetGIDebugDisplay();
    EXPECT_EQ(first->GetTextureKind(), 3);
    EXPECT_EQ(first->GetSelectedRenderer(), kInstanceIDNone);
    // A second create keeps the existing display, so pointers to it stay good.
    CreateGIDebugDisplay();
    EXPECT_EQ(GetGIDebugDisplay(), first);
    DestroyGIDebugDisplay();
    EXPECT_FALSE(HasGIDebugDisplay());
    EXPECT_EQ(GetGIDebugDisplay(), nullptr);
    // Destroying with no display left has to be harmless.
    DestroyGIDebugDisplay();
}

TEST(GIRuntimeNames, SceneDataFoldersAndHashTexts)
{
    // The last part of the path loses its extension and moves into a GI folder beside it. In
    // "a.b/Name" the dot belongs to the folder, so nothing is cut.
    const struct
    {
        const char* scene;
        const char* folder;
    } cases[] = {{"Levels/Intro.scene", "Levels/GI/Intro"},
                 {"Assets/Levels/Cave.scene", "Assets/Levels/GI/Cave"},
                 {"Assets/Scenes/Sample.scene", "Assets/Scenes/GI/Sample"},
                 {"Top.scene", "GI/Top"},
                 {"a.b/Name", "a.b/GI/Name"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSceneGIDataFolder(c.scene), c.folder) << c.scene;
    // Each 64-bit word is written from its lowest byte up: 0x0123456789ABCDEF starts with "efcd",
    // and 0xF0 gives "f0" followed by zeros.
    EXPECT_EQ(GIHashText(MakeHash(0x0123456789ABCDEFull, 0xF0ull)), "efcdab8967452301f000000000000000");
}

TEST(GIRuntimeNames, GuidListsKeepTheUnsignedWordOrder)
{
    SortedGuidList list;
    // Words are compared as unsigned. Signed, this one would be negative and sort first, and the
    // all-ones second word below would come before 2.
    list.Insert(MakeHash(0x8000000000000000ull, 0));
    list.Insert(MakeHash(1, 0xFFFFFFFFFFFFFFFFull));
    list.Insert(MakeHash(1, 2));
    // A repeated hash is dropped: four inserts leave three entries.
    list.Insert(MakeHash(1, 2));
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Guids()[0], MakeHash(1, 2));
    EXPECT_EQ(list.Guids()[1], MakeHash(1, 0xFFFFFFFFFFFFFFFFull));
    EXPECT_EQ(list.Guids()[2], MakeHash(0x8000000000000000ull, 0));
    EXPECT_TRUE(list.Contains(MakeHash(1, 2)));
    EXPECT_FALSE(list.Contains(MakeHash(2, 1)));
}

class GIModuleTest : public GITest::GIRuntimeTest
{
};

TEST_F(GIModuleTest, TheModulePublishesTheManagerAndItsHook)
{
    // An assertion that stops the test, since a module still running from elsewhere would make the
    // checks below meaningless.
    ASSERT_FALSE(GIModule::IsAvailable());
    GIModule::Initialize();
    ASSERT_TRUE(GIModule::IsAvailable());
    // The cast adjusts the pointer to the interface part of the object, which need not have the
    // manager's own address.
    EXPECT_EQ(static_cast<IEnlighten*>(GIModule::GetManager()), GetIEnlighten());
    EXPECT_NE(GetLightmapGIRuntimeServices(), nullptr);
    EXPECT_TRUE(GetPlayerLoopHookTable().IsSet(kHookGlobalIlluminationUpdate));
    MapRoom();
    // Loads through the published service and then looks at the manager, which shows that both
    // lead to the same object.
    GetLightmapGIRuntimeServices()->LoadSystems(m_Folder.c_str());
    EXPECT_EQ(GIModule::GetManager()->GetSystemMap().size(), 1u);
    GIModule::UpdateHook();
    EXPECT_EQ(GIModule::GetManager()->GetKitUpdateCount(), 1u);
    GIModule::Shutdown();
    // Shutdown has to withdraw both interfaces and the hook, or the player loop could still call
    // into a manager that is gone.
    EXPECT_FALSE(GIModule::IsAvailable());
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetLightmapGIRuntimeServices(), nullptr);
    EXPECT_FALSE(GetPlayerLoopHookTable().IsSet(kHookGlobalIlluminationUpdate));
}
}  // namespace
