// The camera manager through the player loop's render step, on the
// recording device: order, pending changes, the current camera, display 1,
// batch mode, a lost device; and the cameras super-size capture shifts.
#include <gtest/gtest.h>

#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Player/PlayerCameraServices.h"
#include "Runtime/Player/PlayerGrabPassServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Textures/RenderTexture.h"

using namespace cameratest;

namespace
{
// The loop's device over the recording device: validity comes from it,
// display changes are recorded, everything else does nothing.
class CameraLoopDevice : public PlayerLoopDevice
{
public:
    explicit CameraLoopDevice(RecordingGfxDevice& device) : m_Device(device) {}

    void ServiceAsyncUploads() override {}
    bool IsPresentAtFrameEnd() override { return true; }
    void ClearStats() override {}
    bool WaitFencesAfterRender() override { return false; }
    void WaitAsyncJobFences() override {}
    bool IsValidState() override { return m_Device.IsValidState(); }
    // Answers without touching the recording device, so a lost-device frame records just the
    // IsValidState call that CameraLoopDevice forwards.
    bool HandleInvalidState() override { return false; }
    void FinishAllAsyncCommands() override {}
    bool IsInsideFrame() override { return true; }
    void StartFrame() override {}
    void FinishFrame() override {}
    void SetFlipProjectionY(bool) override {}
    void ShowFrame() override {}
    bool IsSRGBOutputEnabled() override { return false; }
    void SetSRGBOutput(bool) override {}
    // Kept as a list, not a last value, so a test can check both which displays the loop made
    // active and in what order.
    void SetActiveDisplay(int32_t displayIndex) override { displays.push_back(displayIndex); }
    void SetStereoTarget(int32_t) override {}
    int32_t GetRendererType() override { return 11; }
    void BeginDynamicBufferFrame(uint32_t) override {}

    std::vector<int32_t> displays;

private:
    RecordingGfxDevice& m_Device;
};

// The device calls without the projection conversions that cameras
// entering the manager make.
std::vector<std::string> DrawCalls(const RecordingGfxDevice& device)
{
    std::vector<std::string> calls;
    for (const std::string& call : device.GetCallTexts())
    {
        // rfind with position 0 can match at index 0 alone, which makes this a starts-with test:
        // "ToApiProjection(...)" gives 0 and is dropped, while a text without that prefix gives
        // npos and is kept.
        if (call.rfind("ToApiProjection", 0) != 0)
            calls.push_back(call);
    }
    return calls;
}

// A shell with two displays that it reports active.
class TwoDisplayPlatform : public PlayerLoopPlatform
{
public:
    void RunBackgroundJobCompletions() override {}
    void DetachFinishedStreamedBundles() override {}
    void DeliverPendingEvents() override {}
    void SendQueuedMessages() override {}
    void DrainGameCenterCallbackQueue() override {}
    // Two displays, both reported active, make the loop go on to index 1; with a count of 1 the
    // display order {0, 1} could not be tested.
    int32_t GetDisplayCount() override { return 2; }
    bool IsDisplayActive(int32_t) override { return true; }
};
}  // namespace

// Runs each test with the recording device as the global one and with the loop's process-wide
// services replaced by the test's own. SetUp keeps what was installed before, and TearDown puts it
// back, so tests do not leak services or loop state into each other.
class Player_CameraRendering : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Global = new ScopedGlobalGfxDevice(device);
        m_SavedState = GetPlayerLoopState();
        // A default state keeps flags and counters left by an earlier test out of this one; the
        // copy taken above is put back in TearDown.
        GetPlayerLoopState() = PlayerLoopState{};
        m_PreviousDevice = SetPlayerLoopDevice(&loopDevice);
        // Read, not swapped: InstallPlayerCameraServices below replaces the rendering and
        // screenshot services itself, so the earlier pointers must be fetched before that call.
        m_PreviousRendering = GetPlayerLoopRendering();
        m_PreviousScreenshots = GetScreenshotSceneServices();
        m_PreviousPlatform = SetPlayerLoopPlatform(&platform);
        m_PreviousInput = SetPlayerLoopInput(nullptr);
        m_PreviousScreen = SetPlayerLoopScreen(nullptr);
        InstallPlayerCameraServices();
    }

    void TearDown() override
    {
        // Uninstalling comes before the restores, because it removes the camera services while
        // they are still the installed ones. The null check then shows that the rendering pointer
        // was really cleared, before the saved one goes back.
        UninstallPlayerCameraServices();
        EXPECT_EQ(GetPlayerLoopRendering(), nullptr);
        SetPlayerLoopRendering(m_PreviousRendering);
        SetScreenshotSceneServices(m_PreviousScreenshots);
        SetPlayerLoopDevice(m_PreviousDevice);
        SetPlayerLoopPlatform(m_PreviousPlatform);
        SetPlayerLoopInput(m_PreviousInput);
        SetPlayerLoopScreen(m_PreviousScreen);
        GetPlayerLoopState() = m_SavedState;
        // Held by pointer so that the global device scope ends here, before the base class tears
        // down, in the reverse order of SetUp, and not when the fixture object is destroyed.
        delete m_Global;
        CameraTest::TearDown();
    }

    // Declared before loopDevice, which keeps a reference to it: members are destroyed in reverse
    // order, so the device outlives its user.
    RecordingGfxDevice device;
    CameraLoopDevice loopDevice{device};
    TwoDisplayPlatform platform;

private:
    ScopedGlobalGfxDevice* m_Global = nullptr;
    PlayerLoopState m_SavedState{};
    PlayerLoopDevice* m_PreviousDevice = nullptr;
    PlayerLoopRendering* m_PreviousRendering = nullptr;
    ScreenshotSceneServices* m_PreviousScreenshots = nullptr;
    PlayerLoopPlatform* m_PreviousPlatform = nullptr;
    PlayerLoopInput* m_PreviousInput = nullptr;
    PlayerLoopScreen* m_PreviousScreen = nullptr;
};

// Five cameras cover the cases of one frame: Mirror has the highest depth (50) yet draws first
// because it targets a texture, Back (-10) precedes Front (3) by depth, SecondDisplay belongs to
// display 1, and Late is inactive until the pass is under way.
TEST_F(Player_CameraRendering, TheRenderStepDrawsOffscreenCamerasFirstThenEachDisplaysCameras)
{
    RecordingRenderSequence sequence;
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(128, 64);

    Camera* back = MakeCamera("Back", -10.0f);
    back->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Camera* front = MakeCamera("Front", 3.0f);
    front->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.5f, 0.5f});
    front->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Camera* mirror = MakeCamera("Mirror", 50.0f);
    mirror->SetTargetTexture(texture);
    mirror->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Camera* second = MakeCamera("SecondDisplay", 0.0f);
    second->SetTargetDisplay(1);
    Camera* late = MakeCamera("Late", -20.0f, false);

    // While Back renders, Late is enabled (listed after the pass) and Front
    // is checked to be waiting.
    sequence.onRender = [&](Camera& camera) {
        if (&camera == back)
            late->GetGameObject().SetActive(true);
    };
    // Drops the calls made while the cameras were set up, so that the exact list below holds this
    // frame's calls alone.
    device.ClearCalls();
    PlayerRenderFrame(false);

    EXPECT_EQ(sequence.log, (std::vector<std::string>{"cull Mirror", "render Mirror 4", "release", "cull Back",
                                                      "render Back 4", "release", "cull Front", "render Front 4",
                                                      "release"}))
        << "display 1 is never rendered; Late joins after the pass";
    EXPECT_EQ(sequence.current, (std::vector<bool>{true, true, true}));
    // Display 1 is made active although its camera is not drawn, so this list and the render log
    // have to be checked separately.
    EXPECT_EQ(loopDevice.displays, (std::vector<int32_t>{0, 1}));
    // The clear colours tell the cameras apart: green is Mirror, red is Back, blue is Front.
    // Mirror's viewport is its texture's 128 x 64, Back fills the 640 x 480 screen, and Front's
    // half-size rectangle gives 0.5 * 640 = 320 by 0.5 * 480 = 240.
    EXPECT_EQ(DrawCalls(device), (std::vector<std::string>{
                                         "IsValidState() -> true",
                                         "SetViewportRect(0, 0, 128, 64)",
                                         "ClearTarget(7, (0, 1, 0, 1), 1, 0)",
                                         "SetViewportRect(0, 0, 640, 480)",
                                         "ClearTarget(7, (1, 0, 0, 1), 1, 0)",
                                         "SetViewportRect(0, 0, 320, 240)",
                                         "ClearTarget(7, (0, 0, 1, 1), 1, 0)",
                                     }));
    EXPECT_EQ(textures.backBufferActivations, 2);
    // The current camera is not reset after the pass; it stays the last one drawn.
    EXPECT_EQ(GetCurrentCamera(), front);
    // Sorted by depth: -20, -10, 0, 3. Late is listed by now, SecondDisplay is listed although it
    // was not drawn, and Mirror is absent because it renders to a texture.
    EXPECT_EQ(Names(GetCameraManager().GetOnscreenCameras()),
              (std::vector<std::string>{"Late", "Back", "SecondDisplay", "Front"}));

    // The next frame draws Late first among the on-screen cameras.
    sequence.log.clear();
    sequence.onRender = nullptr;
    PlayerRenderFrame(false);
    // Entries 0 to 2 are Mirror's cull, render and release, so entry 3 is the first on-screen
    // camera's cull. Late now leads with the lowest depth, -20.
    EXPECT_EQ(sequence.log[3], "cull Late");
}

TEST_F(Player_CameraRendering, ALostDeviceRendersNoCamera)
{
    RecordingRenderSequence sequence;
    MakeCamera("Main");
    // The scripted answer reaches the loop through CameraLoopDevice::IsValidState, which asks the
    // recording device.
    device.scripts.IsValidState = [] { return false; };
    device.ClearCalls();
    LogCapture log;
    PlayerRenderFrame(false);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Skipped rendering frame because GfxDevice is in invalid state (device lost)"});
    EXPECT_TRUE(sequence.log.empty());
    // One call in total: the frame is given up right after the validity check, before a viewport
    // or a clear.
    EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{"IsValidState() -> false"}));
}

TEST_F(Player_CameraRendering, BatchModeOnlyClearsIntermediateRenderers)
{
    // The command line is process-wide, so the present arguments are kept and parsed again at the
    // end; otherwise later tests would run in batch mode too.
    const int savedCount = GetCommandLineArgumentCount();
    const char* const* savedArguments = GetCommandLineArguments();
    // Static storage keeps the array valid after this scope, should the command line hold on to
    // the pointer.
    static const char* const kBatchArguments[] = {"player", "-batchmode"};
    ParseCommandLine(2, kBatchArguments);
    ASSERT_TRUE(IsBatchMode());

    RecordingRenderSequence sequence;
    RecordingRendererScene scene;
    MakeCamera("Main");
    device.ClearCalls();
    // The whole loop is run here, not PlayerRenderFrame, because the steps expected below are
    // spread over the frame and not confined to its drawing part.
    PlayerLoop(false, true, nullptr);
    EXPECT_TRUE(sequence.log.empty());
    EXPECT_EQ(device.CountCalls(kGfxOp_SetViewportRect), 0);
    // The visibility step, the renderer preparation, the batch-mode camera
    // update and the end-of-frame release.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"visibility", "lights", "renderer updates", "bounds",
                                                   "intermediates Main", "bounds", "intermediates Main"}));

    ParseCommandLine(savedCount, savedArguments);
}

TEST_F(Player_CameraRendering, PreviousFrameMatricesAreStoredOnlyForMotionVectors)
{
    RecordingRendererScene scene;
    Camera* camera = MakeCamera("Main");
    PlayerLoopRendering& rendering = *GetPlayerLoopRendering();
    // With no camera asking for motion vectors the step must leave the scene alone. The flag is
    // then set on the one camera and the same call repeated, so the flag is the sole difference
    // between the two results.
    rendering.StorePreviousFrameMatrices();
    EXPECT_TRUE(scene.log.empty());
    camera->SetDepthTextureMode(Camera::kDepthTextureMotionVectors);
    rendering.StorePreviousFrameMatrices();
    EXPECT_EQ(scene.log, (std::vector<std::string>{"previous matrices"}));
}

// Goes through the calls super-size capture depends on: list the cameras, read a projection, shift
// it, reset it, and change a viewport. Cameras are named by instance ID throughout, so an ID that
// belongs to no camera has to be handled as well.
TEST_F(Player_CameraRendering, ScreenshotsShiftTheOnscreenCamerasProjections)
{
    FakeRenderTextures textures;
    Camera* a = MakeCamera("A", 1.0f);
    Camera* b = MakeCamera("B", 0.0f);
    b->SetOrthographic(true);
    b->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    MakeCamera("Offscreen", -5.0f)->SetTargetTexture(textures.Add(8, 8));

    ScreenshotSceneServices& services = *GetScreenshotSceneServices();
    dynamic_array<ScreenshotCamera> cameras(kMemTempAlloc);
    services.GetOnScreenCameras(cameras);
    // Two of the three: Offscreen is left out although its depth, -5, is the lowest. B (0) comes
    // before A (1), so the list follows depth and not the order of creation.
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].camera, b->GetInstanceID());
    EXPECT_EQ(cameras[0].normalizedViewport, (Rectf{0.5f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(cameras[1].camera, a->GetInstanceID());

    float width = 0.0f;
    float height = 0.0f;
    Matrix4x4f projection;
    bool orthographic = false;
    // The size is that of the camera's own viewport, not of the screen: 0.5 * 640 = 320 wide and
    // 1.0 * 480 = 480 high.
    ASSERT_TRUE(services.GetProjection(b->GetInstanceID(), width, height, projection, orthographic));
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(height, 480.0f);
    EXPECT_TRUE(orthographic);
    // Row 0, column 3 is the horizontal offset of an orthographic projection. It is 0 for a
    // centred view, so 0.125 shows that the set matrix is in use, and 0 after the reset shows that
    // the camera computes its own again.
    projection.Get(0, 3) = 0.125f;
    services.SetProjectionMatrix(b->GetInstanceID(), projection);
    EXPECT_EQ(b->GetProjectionMatrix().Get(0, 3), 0.125f);
    services.ResetProjectionMatrix(b->GetInstanceID());
    EXPECT_EQ(b->GetProjectionMatrix().Get(0, 3), 0.0f);
    services.SetNormalizedViewportRect(a->GetInstanceID(), Rectf{0.0f, 0.0f, 0.25f, 0.25f});
    // A quarter of the 640 x 480 screen on each axis: 0.25 * 640 = 160 and 0.25 * 480 = 120.
    EXPECT_EQ(a->GetPixelRect(), (Rectf{0.0f, 0.0f, 160.0f, 120.0f}));
    EXPECT_FALSE(services.GetProjection(12345, width, height, projection, orthographic));
}

TEST_F(Player_CameraRendering, ScriptRenderObjectNodesJoinTheCameraManagersList)
{
    ScriptRenderHost* host = GetScriptRenderHost();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(GetRenderObjectMessageServices(), nullptr);
    // A node without an owner is enough to test the linking, and it makes the pass below prove
    // that it skips such entries and does not call through null.
    BehaviourListNode node(nullptr);
    host->AddRenderObject(node);
    EXPECT_TRUE(node.IsInList());
    // The pass keeps its entries; an entry without owner is not called.
    GetCameraManager().InvokeOnRenderObject();
    EXPECT_TRUE(node.IsInList());
    GetCameraManager().RemoveRenderObjectBehaviour(node);
    EXPECT_FALSE(node.IsInList());

    UninstallPlayerCameraServices();
    EXPECT_EQ(GetScriptRenderHost(), nullptr);
    EXPECT_EQ(GetRenderObjectMessageServices(), nullptr);
    // Installed again so that TearDown starts from the state SetUp left.
    InstallPlayerCameraServices();
}

TEST_F(Player_CameraRendering, TheFramePurgeAndTheSceneLoadRefreshAgeThePoolsFreeTextures)
{
    TempRenderTexturePool::Create();
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    // The caller-creates flag: no surfaces on the recording device.
    RenderTexture* early = pool.GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32, kTempBufferDontCreate);
    // Stays in use while the first texture ages, so the purges below work on one free texture and
    // this one is still there for the scene-load part.
    RenderTexture* late = pool.GetTempBuffer(16, 16, kDepthFormatNone, kRTFormatARGB32, kTempBufferDontCreate);
    const InstanceID earlyID = early->GetInstanceID();
    const InstanceID lateID = late->GetInstanceID();
    pool.ReleaseTempBuffer(early);
    // Checks the age limit from both sides: after kFrameMaxAge purges the free texture still
    // exists, and one more purge destroys it. The textures are looked up by ID because the pointer
    // must not be used once the object is gone.
    for (int frame = 0; frame < TempRenderTexturePool::kFrameMaxAge; ++frame)
        GetPlayerLoopRendering()->ReleaseUnusedTemporaryRenderTextures();
    EXPECT_NE(Object::IDToPointer(earlyID), nullptr);
    GetPlayerLoopRendering()->ReleaseUnusedTemporaryRenderTextures();
    EXPECT_EQ(Object::IDToPointer(earlyID), nullptr);

    // Freed just now, so it is far from the age limit; its destruction below comes from the
    // scene-load refresh, which ignores age.
    pool.ReleaseTempBuffer(late);
    device.ClearCalls();
    RefreshAfterLevelLoad();
    EXPECT_EQ(Object::IDToPointer(lateID), nullptr) << "a scene load destroys every free texture";
    EXPECT_EQ(device.CountCalls(kGfxOp_ForgetCachedState), 1);

    UninstallPlayerCameraServices();
    // Taking and releasing one texture leaves exactly one free, as both earlier ones are
    // destroyed. It must survive the refresh, since uninstalling also took away the scene
    // loading's hook.
    pool.ReleaseTempBuffer(pool.GetTempBuffer(8, 8, kDepthFormatNone, kRTFormatARGB32, kTempBufferDontCreate));
    RefreshAfterLevelLoad();
    EXPECT_EQ(pool.GetFreeCount(), 1u) << "no refresh without the camera services";
    InstallPlayerCameraServices();
    TempRenderTexturePool::Destroy();
}

TEST_F(Player_CameraRendering, GrabTexturesComeFromThePoolAndGoBackToIt)
{
    InstallPlayerGrabPassServices();
    TempRenderTexturePool::Create();
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    Camera* camera = MakeCamera("Main");
    // The grab services report the camera manager's current camera, which no render pass has set
    // in this test.
    GetCameraManager().SetCurrentCamera(camera);
    GrabPassServices& services = *GetGrabPassServices();
    EXPECT_EQ(services.GetCurrentCamera(), camera);
    EXPECT_EQ(services.GetActiveRenderTexture(), nullptr);

    {
        LogCapture quiet;  // the recording device's capabilities take no render textures
        bool reused = false;
        RenderTexture* ldr = AcquireGrabTexture(camera, GetDefaultGrabTextureName(), true, false, reused);
        ASSERT_NE(ldr, nullptr);
        EXPECT_STREQ(ldr->GetName(), "GrabPass Temp");
        EXPECT_EQ(ldr->GetWidth(), 640);
        EXPECT_EQ(ldr->GetHeight(), 480);
        EXPECT_EQ(ldr->GetColorFormat(), device.PickDefaultRenderTextureFormat());
        EXPECT_EQ(ldr->GetDepthFormat(), kDepthFormatNone);
        EXPECT_EQ(ldr->GetFilterMode(), kTexFilterBilinear);

        // The grab format follows the camera: with HDR on, the next texture takes the device's
        // default HDR format and not the default one checked above.
        camera->SetHDR(true);
        // A second name gives a second texture, so two are in use at once; the first is not handed
        // out again.
        RenderTexture* hdr = AcquireGrabTexture(camera, FastPropertyName("_Behind"), false, false, reused);
        ASSERT_NE(hdr, nullptr);
        EXPECT_EQ(hdr->GetColorFormat(), device.GetDefaultHDRRenderTextureFormat());
        EXPECT_EQ(pool.GetInUseCount(), 2u);
    }
    // Releasing hands the textures back to the pool and does not destroy them, so the counts move
    // from 2 in use to 2 free.
    ReleaseFrameGrabTextures();
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 2u);

    TempRenderTexturePool::Destroy();
    bool reused = false;
    EXPECT_EQ(AcquireGrabTexture(camera, GetDefaultGrabTextureName(), true, false, reused), nullptr)
        << "no pool, no grab texture";
    UninstallPlayerGrabPassServices();
    EXPECT_EQ(GetGrabPassServices(), nullptr);
}
