/*
 * Drives the camera render sequence against a recording graphics device and checks the order of
 * its steps, the values it hands to shaders and the state it puts back. Journalling functions go
 * into the render-loop and camera hook tables, so one render leaves two trails: strings in
 * CullingJournal and calls recorded by the device. The fixture installs the sequence, a scripted
 * camera and one box, and its teardown puts the earlier hook tables back. Tests clear the journal
 * or the device's calls just before the step they measure, because both lists keep growing. A
 * derived fixture adds textures and a temporary pool for cube-map capture.
 */
#include "Runtime/Camera/RenderLoops/CameraRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/CameraCulling.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Camera/Culling/Testing/CullingTestSupport.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/ShadersTestSupport.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
// The same id declares the class and keys its message handlers, so the two uses have to agree for
// a message to reach RenderScript.
enum : int32_t { kRenderScriptClassID = 1221 };

using cullingtest::CullingJournal;

// A component standing in for a script with "OnPreRender" and
// "OnPostRender": journals "<game object>:prerender" / ":postrender" and
// runs its hooks from inside them.
class RenderScript : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(RenderScript, Component, kRenderScriptClassID)
public:
    RenderScript(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<RenderScript>(false); }
    // The handlers are static functions found by class id and message. The receiver comes in as a
    // plain Object, and the static_cast in each handler holds because the handlers are added for
    // this class id alone.
    static void InitializeClass()
    {
        GetMessageHandler().AddMessageHandler(kRenderScriptClassID, kOnPreRender, &OnPre, kMessageParameterNone);
        GetMessageHandler().AddMessageHandler(kRenderScriptClassID, kOnPostRender, &OnPost, kMessageParameterNone);
    }

    // Empty unless a test sets it. OnPost checks it before the call, since calling an empty
    // std::function throws.
    std::function<void()> onPostRender;

private:
    static void OnPre(Object* receiver, int, MessageData&)
    {
        CullingJournal().push_back(static_cast<RenderScript*>(receiver)->GetGameObject().GetName() +
                                   std::string(":prerender"));
    }
    static void OnPost(Object* receiver, int, MessageData&)
    {
        RenderScript* script = static_cast<RenderScript*>(receiver);
        // The journal entry is written before the hook runs, so whatever a nested render adds
        // comes after this camera's own postrender entry.
        CullingJournal().push_back(script->GetGameObject().GetName() + std::string(":postrender"));
        if (script->onPostRender)
            script->onPostRender();
    }
};


// Takes the place of the forward loop and runs once for the opaque and once for the transparent
// part of a frame. It leaves a journal entry and a device call each time, so one run can be
// checked against the hooks and against the device's own order.
void JournalForward(RenderLoopContext& context, RenderObjectList&, CameraCullingResults&, bool opaque, bool, bool clear,
                    uint32_t)
{
    CullingJournal().push_back(opaque ? "opaque" : "transparent");
    // The forward loop clears the camera's target first, then draws.
    if (clear)
        CameraRender::Clear(*context.camera, *GetGlobalShaderPassContext());
    // The shape has no visual purpose. It marks in the device's recording where drawing happens,
    // which lets a test show that the clear came first.
    GetGfxDevice().DrawImmediateShape(0, 0.0f, 0.0f, 0.0f, 1.0f);
}

void JournalEvent(Camera&, int32_t event)
{
    CullingJournal().push_back("event " + std::to_string(event));
}

// Writes ":callbacks" where the script's message writes ":prerender", so the journal tells the
// preRender hook apart from the OnPreRender message although both concern the same camera.
void JournalPreRender(Camera& camera)
{
    CullingJournal().push_back(camera.GetGameObject().GetName() + std::string(":callbacks"));
}

void JournalHalos(Camera&, CameraCullingResults&, ShaderPassContext&, const Matrix4x4f&)
{
    CullingJournal().push_back("halos");
}

void JournalGUI(Camera&)
{
    CullingJournal().push_back("gui");
}

void JournalSkybox(Camera&)
{
    CullingJournal().push_back("skybox draw");
}

// What HasSkybox answers for whichever camera asks. SetUp puts it back to false, so a test that
// turns it on does not affect the next one.
bool g_HasSkybox = false;
bool HasSkybox(Camera&)
{
    return g_HasSkybox;
}

// Shared setup for the render tests: a global recording device, a shader pass context, journalling
// hooks, and a scene with one camera and one box. Setup replaces process-wide state, so whatever
// it replaces is saved first and put back in TearDown.
class RenderLoops_CameraRender : public cullingtest::CullingTest
{
protected:
    void RegisterMoreClasses() override
    {
        cullingtest::CullingTest::RegisterMoreClasses();
        RenderScript::RegisterClass();
    }
    void InitializeMoreClasses() override
    {
        cullingtest::CullingTest::InitializeMoreClasses();
        RenderScript::InitializeClass();
    }

    // The order matters. The device becomes global before the context and the scene are made, and
    // both hook tables are copied before they are overwritten.
    void SetUp() override
    {
        cullingtest::CullingTest::SetUp();
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        // Has to be read before CreateGlobal. Afterwards a context exists in either case, and
        // TearDown could no longer tell whether this fixture made it.
        m_OwnsContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        m_PreviousLoopHooks = GetRenderLoopPassHooks();
        m_PreviousHooks = GetCameraRenderHooks();
        RenderLoopPassHooks& loopHooks = GetRenderLoopPassHooks();
        loopHooks = RenderLoopPassHooks{};
        loopHooks.forwardLoop = JournalForward;
        loopHooks.cameraEvent = JournalEvent;
        // Installing comes after the loop hooks are emptied, because it supplies entries such as
        // skybox that are not set by hand here. It comes before the camera hooks are emptied,
        // because it also fills in its own sky functions, which the journalling ones below have to
        // replace.
        InstallCameraRenderSequence();
        CameraRenderHooks& hooks = GetCameraRenderHooks();
        hooks = CameraRenderHooks{};
        hooks.preRender = JournalPreRender;
        hooks.renderHalos = JournalHalos;
        hooks.renderGUILayer = JournalGUI;
        hooks.hasSkyboxMaterial = HasSkybox;
        hooks.drawSkybox = JournalSkybox;
        g_HasSkybox = false;

        camera = MakeScriptedCamera("Main", &cullScript);
        script = Make<RenderScript>();
        // The script sits on the camera's own game object, which is why its journal entries carry
        // the name Main.
        camera->GetGameObject().AddComponentInternal(script);
        // From z = -10 the unturned camera has the box at the origin in view, and that puts
        // "Box:willrender" in the journal. The tests on camera position and cube faces also count
        // on this exact position.
        TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
        MakeSceneRenderer("Box", Vector3f(0.0f, 0.0f, 0.0f), 0, nullptr, true);
    }

    void TearDown() override
    {
        // Uninstalling empties the sky hooks, so it has to run before the saved tables are copied
        // back. The other way round it would wipe the restored entries.
        UninstallCameraRenderSequence();
        GetRenderLoopPassHooks() = m_PreviousLoopHooks;
        GetCameraRenderHooks() = m_PreviousHooks;
        // The scene is taken down while the context and the device are still in place. The device
        // scope goes last, mirroring SetUp.
        cullingtest::CullingTest::TearDown();
        if (m_OwnsContext)
            ShaderPassContext::DestroyGlobal();
        m_DeviceScope.reset();
    }

    ShaderPassContext& Context() { return *GetGlobalShaderPassContext(); }

    // Culls and renders the camera as a frame does.
    void RenderFrame(uint32_t flags = kRenderFlagSetTarget)
    {
        // Fresh results for each frame. The cull has to fill them before RenderCulled, which does
        // nothing with results that were not culled.
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        CameraRender::RenderCulled(*camera, results, Context(), nullptr, flags);
    }

    // Reads what arrived at the device, so a test sees the value that was sent and not one worked
    // out again from the camera.
    Vector4f Builtin(BuiltinVectorParam index) const { return device.GetBuiltinParamValues().GetVectorParam(index); }

    // The recorded top-level calls among the given names, in order.
    std::vector<std::string> CallsAmong(std::initializer_list<const char*> names) const
    {
        // Repeated calls stay in the list, so two viewport changes show up as two entries.
        // Filtering by name keeps a test independent of device calls it does not care about.
        std::vector<std::string> out;
        for (const std::string& name : device.GetCallNames())
        {
            if (std::find(names.begin(), names.end(), name) != names.end())
                out.push_back(name);
        }
        return out;
    }

    // Declared before m_DeviceScope, so it is destroyed after it: members go in reverse order, and
    // the scope refers to this device.
    RecordingGfxDevice device;
    Camera* camera = nullptr;
    cullingtest::CullingScript* cullScript = nullptr;
    RenderScript* script = nullptr;

private:
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    RenderLoopPassHooks m_PreviousLoopHooks = {};
    CameraRenderHooks m_PreviousHooks = {};
    // True only if no global context existed when SetUp ran. A context that was already there is
    // left alone in TearDown.
    bool m_OwnsContext = false;
};

TEST_F(RenderLoops_CameraRender, MessagesAndEventsFollowTheRenderOrder)
{
    // One cached entry goes in beforehand, so a count of zero after the frame shows that the frame
    // emptied the cache and not that it was empty all along.
    AddCachedShadowMap(camera->GetShadowMapCache(), CachedShadowMap(), 7);
    CullingJournal().clear();
    RenderFrame();
    EXPECT_EQ(GetShadowMapCacheCount(camera->GetShadowMapCache()), 0u) << "the frame's shadow maps go";
    // The hook's callbacks entry comes before the script's prerender message, and postrender comes
    // after the transparent part but before the halos. Event 20 closes the list, which is why
    // other tests use it as the sign that a render ran to its end.
    const std::vector<std::string> expected = {
        "Main:precull", "Box:willrender", "Main:callbacks", "Main:prerender", "opaque", "event 12", "event 13",
        "transparent", "Main:postrender", "halos", "event 18", "event 19", "gui", "event 20"};
    EXPECT_EQ(CullingJournal(), expected);
    EXPECT_FALSE(camera->IsRendering());
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), camera);
    ASSERT_NE(camera->GetRenderLoop(), nullptr) << "the camera holds its render loop";
    EXPECT_EQ(camera->GetRenderLoop()->context, nullptr) << "the frame's context is released";
}

TEST_F(RenderLoops_CameraRender, NoMessageFlagSkipsPreAndPostRenderAndTheGUILayerOnly)
{
    CullingJournal().clear();
    RenderFrame(kRenderFlagSetTarget | kRenderFlagNoMessages);
    // The full list of the previous test less three entries: Main:prerender, Main:postrender and
    // gui. The precull message stays because the flag goes to RenderCulled, while RenderFrame
    // culls without it.
    const std::vector<std::string> expected = {"Main:precull", "Box:willrender", "Main:callbacks", "opaque",
                                               "event 12",     "event 13",       "transparent",    "halos",
                                               "event 18",     "event 19",       "event 20"};
    EXPECT_EQ(CullingJournal(), expected);
}

TEST_F(RenderLoops_CameraRender, ADisabledCameraSkipsTheAfterLoopStepsUnlessForced)
{
    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    // Disabled only after the cull, so the results are valid and whatever is skipped is skipped by
    // RenderCulled because of the camera's state.
    camera->SetEnabled(false);
    CullingJournal().clear();
    CameraRender::RenderCulled(*camera, results, Context(), nullptr, kRenderFlagSetTarget);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "event 20"), 0);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "gui"), 0);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "opaque"), 1) << "the loop still runs";

    // Default results that no cull has touched. The journal stays empty, so not even the opaque
    // part ran.
    CameraCullingResults unculled;
    CullingJournal().clear();
    CameraRender::RenderCulled(*camera, unculled, Context(), nullptr, kRenderFlagSetTarget);
    EXPECT_TRUE(CullingJournal().empty()) << "results that were not culled render nothing";
}

TEST_F(RenderLoops_CameraRender, RenderingTheSameCameraFromItsPostRenderWarnsInsteadOfRecursing)
{
    int nested = 0;
    // Runs inside the outer frame's postrender, while the camera still counts as rendering. If the
    // inner render were let through, it would send postrender again and call this hook without
    // end; nested staying at 1 shows that it stopped at the warning.
    script->onPostRender = [&] {
        ++nested;
        CameraCullingResults inner;
        CameraCulling::Cull(*camera, inner, false);
        CameraRender::RenderCulled(*camera, inner, Context(), nullptr, kRenderFlagSetTarget);
    };
    LogCapture capture;
    CullingJournal().clear();
    RenderFrame();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "Main:prerender"), 1);
    // Event 20 comes after postrender, so finding it once shows that the outer frame went on to
    // its end after the inner one was refused.
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "event 20"), 1);
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return m.find("Attempting to render from a camera that is currently rendering. "
                                              "Create a copy of the camera (Camera.CopyFrom) if you wish to do "
                                              "this.") != std::string::npos;
                            }),
              1);
    // The refused inner call must not leave the flag set, or later renders of this camera would be
    // refused as well.
    EXPECT_FALSE(camera->IsRendering());
}

TEST_F(RenderLoops_CameraRender, BuiltInValuesAndKeywordsComeFromTheCamera)
{
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    // Switched on beforehand, so finding it off after the frame proves that the render turned it
    // off, and not merely that nobody had turned it on.
    Context().keywords.Enable(kKeywordHDROn);
    RenderFrame();

    // The sign of x follows whether the device flips the projection. The rest is near, far and
    // 1/far, here 0.5, 100 and 0.01.
    const Vector4f projection = Builtin(kShaderVecProjectionParams);
    EXPECT_FLOAT_EQ(std::fabs(projection.x), 1.0f);
    EXPECT_FLOAT_EQ(projection.x, device.IsProjectionFlipped() ? -1.0f : 1.0f);
    EXPECT_FLOAT_EQ(projection.y, 0.5f);
    EXPECT_FLOAT_EQ(projection.z, 100.0f);
    EXPECT_FLOAT_EQ(projection.w, 0.01f);
    // Width and height are those of the camera's rect, not of the whole target: half of 640 gives
    // 320, with the full 480 in height. The last two values are 1 + 1/width and 1 + 1/height.
    const Vector4f screen = Builtin(kShaderVecScreenParams);
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    EXPECT_FLOAT_EQ(screen.y, 480.0f);
    EXPECT_FLOAT_EQ(screen.z, 1.0f + 1.0f / 320.0f);
    EXPECT_FLOAT_EQ(screen.w, 1.0f + 1.0f / 480.0f);
    // The ratio of far to near, here 200. The four depth values are then -199, 200, -1.99 and 2,
    // the last two being the first two divided by far.
    const float r = 100.0f / 0.5f;
    const Vector4f z = Builtin(kShaderVecZBufferParams);
    EXPECT_FLOAT_EQ(z.x, 1.0f - r);
    EXPECT_FLOAT_EQ(z.y, r);
    EXPECT_FLOAT_EQ(z.z, (1.0f - r) / 100.0f);
    EXPECT_FLOAT_EQ(z.w, r / 100.0f);
    const Vector4f position = Builtin(kShaderVecWorldSpaceCameraPos);
    EXPECT_FLOAT_EQ(position.z, -10.0f);
    EXPECT_FLOAT_EQ(Builtin(kShaderVecQuarnOrthoParams).w, 0.0f) << "perspective";
    // Billboards face this camera: its position, and for an unturned camera
    // the tangent along +x.
    const Vector4f billboard = Builtin(kShaderVecQuarnBillboardCameraParams);
    EXPECT_FLOAT_EQ(billboard.x, 0.0f);
    EXPECT_FLOAT_EQ(billboard.z, -10.0f);
    EXPECT_NEAR(Builtin(kShaderVecQuarnBillboardTangent).x, 1.0f, 1e-5f);
    EXPECT_TRUE(CompareApproximately(device.GetCameraProjection(), camera->GetProjectionMatrix()));
    EXPECT_TRUE(CompareApproximately(device.GetCameraViewMatrix(), camera->GetWorldToCameraMatrix()));

    EXPECT_FALSE(Context().keywords.IsEnabled(kKeywordHDROn)) << "no HDR without the camera asking";
    EXPECT_FALSE(camera->GetUsingHDR());
    // Colour space 1 is the linear one, so the gamma keyword is expected in any other. The check
    // follows the active setting and so holds whichever way the test run is configured.
    EXPECT_EQ(Context().keywords.IsEnabled(GetShaderKeywordIndex("QUARN_COLORSPACE_GAMMA")),
              GetActiveColorSpace() != 1);
}

TEST_F(RenderLoops_CameraRender, AnOrthographicCameraNeverTurnsSoftParticlesOn)
{
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    camera->SetRenderingPath(Camera::kRenderPathDeferredShading);
    // Enabled in advance for the same reason as the HDR keyword in the previous test: the frame
    // has to switch it off, not just leave it alone.
    Context().keywords.Enable(kKeywordSoftParticlesOn);
    RenderFrame();
    EXPECT_FALSE(Context().keywords.IsEnabled(kKeywordSoftParticlesOn));
    // x is the size times the aspect and y the size itself. w is 1 for an orthographic camera,
    // against 0 for a perspective one.
    const Vector4f ortho = Builtin(kShaderVecQuarnOrthoParams);
    EXPECT_FLOAT_EQ(ortho.x, 3.0f * camera->GetAspect());
    EXPECT_FLOAT_EQ(ortho.y, 3.0f);
    EXPECT_FLOAT_EQ(ortho.w, 1.0f);
}

TEST_F(RenderLoops_CameraRender, OneCameraSetsTargetViewportMatricesThenClearsAndDraws)
{
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 0.5f));
    device.ClearCalls();
    RenderFrame();
    // Making the target active sets the viewport to the whole target; the
    // camera then narrows it to its rect.
    const std::vector<std::string> expected = {"BindRenderTargets", "SetViewportRect", "SetViewportRect",
                                               "SetCameraProjection",
                                               "SetCameraViewMatrix", "SetScissorBox", "ClearTarget",
                                               "TurnOffScissor", "DrawImmediateShape", "DrawImmediateShape"};
    EXPECT_EQ(CallsAmong({"BindRenderTargets", "SetViewportRect", "SetCameraProjection", "SetCameraViewMatrix",
                          "SetScissorBox", "ClearTarget", "TurnOffScissor", "DrawImmediateShape"}),
              expected);
    // The rect is scaled by the 640 by 480 target: x is 0.25 * 640 = 160, the width 0.5 * 640 =
    // 320 and the height 0.5 * 480 = 240.
    EXPECT_EQ(device.GetViewportRect(), RectInt(160, 0, 320, 240));
    EXPECT_FALSE(device.IsScissorOn());
}

TEST_F(RenderLoops_CameraRender, WithoutAForwardPassTheCameraStillClearsItsTarget)
{
    // JournalForward does the clearing in the other tests. With no forward hook, the one clear
    // counted here has to come from the render sequence itself.
    GetRenderLoopPassHooks().forwardLoop = nullptr;
    camera->SetClearFlags(Camera::kClearSolidColor);
    device.ClearCalls();
    RenderFrame();
    EXPECT_EQ(device.CountCalls(kGfxOp_ClearTarget), 1);
    device.ClearCalls();
    // This value takes the place of the default flags, so kRenderFlagSetTarget is no longer set.
    // The camera's clear flags are the same as before, and the lost bit alone brings the count to
    // zero.
    RenderFrame(kRenderFlagEvenIfDisabled);
    EXPECT_EQ(device.CountCalls(kGfxOp_ClearTarget), 0) << "without the target flag the target is not the camera's";
}

TEST_F(RenderLoops_CameraRender, TheForwardLoopClearsThroughTheInstalledServices)
{
    ForwardRenderLoopServices* services = GetForwardRenderLoopServices();
    ASSERT_NE(services, nullptr);
    camera->SetClearFlags(Camera::kClearSolidColor);
    device.ClearCalls();
    services->ClearCamera(*camera);
    EXPECT_EQ(device.CountCalls(kGfxOp_ClearTarget), 1);
    UninstallCameraRenderSequence();
    EXPECT_EQ(GetForwardRenderLoopServices(), nullptr);
    // Installed again so that TearDown finds the sequence in the state SetUp left it in. The
    // services pointer taken earlier is not used after the uninstall.
    InstallCameraRenderSequence();
}

TEST_F(RenderLoops_CameraRender, ClearFlagsChooseWhatIsCleared)
{
    struct Case
    {
        int32_t flags;
        bool skybox;
        bool colorOnly;
        int clears;
        // Kept as text because it is compared with the printed form of the recorded call. Bit 1 is
        // the colour and 6 is everything else, so 7 clears all of it, 6 leaves the colour alone
        // and 1 clears only the colour.
        const char* mask;
    };
    const Case cases[] = {
        {Camera::kClearSkybox, false, false, 1, "7"},  // no skybox material: everything to the background
        {Camera::kClearSkybox, true, false, 1, "6"},   // the skybox draws the colour
        {Camera::kClearSolidColor, false, false, 1, "7"},
        {Camera::kClearDepthOnly, false, false, 1, "6"},
        {Camera::kClearNothing, false, false, 0, ""},
        {Camera::kClearSolidColor, false, true, 1, "1"},
    };
    for (const Case& c : cases)
    {
        camera->SetClearFlags(c.flags);
        camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
        g_HasSkybox = c.skybox;
        device.ClearCalls();
        CameraRender::Clear(*camera, Context(), c.colorOnly);
        const std::vector<const RecordedGfxCall*> clears = device.GetCallsTo(kGfxOp_ClearTarget);
        // An ASSERT, because the lines below read clears[0]. A wrong count ends the test here
        // before an empty vector can be indexed.
        ASSERT_EQ(static_cast<int>(clears.size()), c.clears) << "flags " << c.flags << " skybox " << c.skybox;
        if (c.clears == 0)
            continue;
        const std::string text = clears[0]->ToString();
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the call's name and the expected mask.
        EXPECT_EQ(text.rfind(std::string("ClearTarget(") + c.mask + ",", 0), 0u) << text;
        // When the sky will paint the colour, the clear is given all zeros in place of the
        // background, even though mask 6 does not write colour.
        if (c.flags == Camera::kClearSkybox && c.skybox)
            EXPECT_NE(text.find("0, 0, 0, 0"), std::string::npos) << text;
        EXPECT_FALSE(device.IsScissorOn());
    }
}

TEST_F(RenderLoops_CameraRender, LinearColourSpaceTakesTheBackgroundThroughTheSRGBCurve)
{
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 0.5f);
    // The second argument is the colour space. For 1, 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4,
    // about 0.214; for 0 the colour comes back unchanged, as the last case shows.
    const ColorRGBAf linear = CameraRender::GetClearColor(grey, 1);
    EXPECT_NEAR(linear.r, 0.214f, 0.001f);
    EXPECT_NEAR(linear.g, 0.214f, 0.001f);
    EXPECT_NEAR(linear.b, 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(linear.a, 0.5f) << "alpha stays";
    // Covers both ends of the curve in one call. 0.04 lies just under the 0.04045 limit and is
    // divided by 12.92, giving about 0.0031, while 2 lies above 1 and becomes about 4.59.
    const ColorRGBAf low = CameraRender::GetClearColor(ColorRGBAf(0.04f, 0.0f, 2.0f, 1.0f), 1);
    EXPECT_FLOAT_EQ(low.r, 0.04f / 12.92f) << "the linear toe";
    EXPECT_FLOAT_EQ(low.b, std::pow(2.0f, 2.2f)) << "above 1: the 2.2 power";
    const ColorRGBAf gamma = CameraRender::GetClearColor(grey, 0);
    EXPECT_FLOAT_EQ(gamma.r, 0.5f);

    // Through a camera's clear with the active colour space linear.
    shadertest::ScopedColorSpace linearSpace(1);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    device.ClearCalls();
    CameraRender::Clear(*camera, Context());
    const std::vector<const RecordedGfxCall*> clears = device.GetCallsTo(kGfxOp_ClearTarget);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_NE(clears[0]->ToString().find("0.214"), std::string::npos) << clears[0]->ToString();
}

TEST_F(RenderLoops_CameraRender, SkyboxStepRunsOnlyWithSkyboxClearAndAMaterial)
{
    for (const bool material : {false, true})
    {
        for (const int32_t flags : {Camera::kClearSkybox, Camera::kClearSolidColor})
        {
            g_HasSkybox = material;
            camera->SetClearFlags(flags);
            CullingJournal().clear();
            // The step is called directly and not through a frame, so it has to decide by itself
            // whether to run. Of the four combinations only one does, and it then sends events 14
            // and 15 around the draw.
            GetRenderLoopPassHooks().skybox(*camera);
            const std::vector<std::string> expected =
                material && flags == Camera::kClearSkybox
                    ? std::vector<std::string>{"event 14", "skybox draw", "event 15"}
                    : std::vector<std::string>{};
            EXPECT_EQ(CullingJournal(), expected) << "material " << material << " flags " << flags;
        }
    }
}

TEST_F(RenderLoops_CameraRender, TheInstalledSkyComesFromTheRenderSettings)
{
    // The sequence's own sky hooks (the fixture replaces them with journals).
    GetCameraRenderHooks() = CameraRenderHooks{};
    // With the table emptied first, the two sky functions found below can only have come from this
    // install.
    InstallCameraRenderSequence();
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    ASSERT_NE(hooks.hasSkyboxMaterial, nullptr);
    ASSERT_NE(hooks.drawSkybox, nullptr);
    ASSERT_EQ(GetRenderSettings(), nullptr) << "no render settings in this scene";
    EXPECT_FALSE(hooks.hasSkyboxMaterial(*camera));

    // Without a sky material, skybox clearing clears everything to the
    // background and draws no sky.
    camera->SetClearFlags(Camera::kClearSkybox);
    CullingJournal().clear();
    GetRenderLoopPassHooks().skybox(*camera);
    // Empty means that not even the events around the sky draw were sent: the step ends before
    // them when there is no material.
    EXPECT_TRUE(CullingJournal().empty());

    // TearDown uninstalls a second time after this, so uninstalling has to work when nothing is
    // installed.
    UninstallCameraRenderSequence();
    EXPECT_EQ(GetCameraRenderHooks().hasSkyboxMaterial, nullptr);
    EXPECT_EQ(GetCameraRenderHooks().drawSkybox, nullptr);
}

TEST_F(RenderLoops_CameraRender, OnDemandRenderForcesDisabledCamerasAndRestoresTheState)
{
    Camera* other = MakeCamera("Other");
    // A different current camera and an odd viewport are set up first. The render has to change
    // both, so finding them again afterwards shows that they were put back.
    GetCameraManager().SetCurrentCamera(other);
    device.SetViewportRect(1, 2, 3, 4);
    camera->SetEnabled(false);
    CullingJournal().clear();
    // The flags passed do not ask for a disabled camera to be rendered. Event 20 is still reached
    // because the on-demand render adds that bit itself; the plain RenderCulled call in the
    // disabled-camera test stops short of it.
    CameraRender::RenderOnDemand(*camera, kRenderFlagSetTarget, kInstanceIDNone, "");
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "event 20"), 1)
        << "bit 0 renders the disabled camera through to the end";
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "Main:prerender"), 1);
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), other);
    EXPECT_EQ(device.GetViewportRect(), RectInt(1, 2, 3, 4));
    EXPECT_FALSE(device.IsInsideFrame()) << "the frame it started is finished";
}

TEST_F(RenderLoops_CameraRender, OnDemandRenderOnAnInvalidDeviceDrawsNothingButStillRestores)
{
    Camera* other = MakeCamera("Other");
    GetCameraManager().SetCurrentCamera(other);
    device.SetViewportRect(1, 2, 3, 4);
    // The recording device lets a test script its answers. From here on it reports an invalid
    // state, as a lost device would.
    device.scripts.IsValidState = [] { return false; };
    CullingJournal().clear();
    CameraRender::RenderOnDemand(*camera, kRenderFlagSetTarget, kInstanceIDNone, "");
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "opaque"), 0);
    // The restoring must not depend on a render having happened: the current camera, the viewport
    // and the closed frame are checked just as in the successful case.
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), other);
    EXPECT_EQ(device.GetViewportRect(), RectInt(1, 2, 3, 4));
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST_F(RenderLoops_CameraRender, TheInstalledSequenceCullsAndRendersForTheCameraManager)
{
    CullingJournal().clear();
    // Nothing here calls the cull or the render directly. The manager reaches both through the
    // installed sequence, and one precull with one event 20 means each ran once for the camera.
    GetCameraManager().RenderCameras(0);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "Main:precull"), 1);
    EXPECT_EQ(std::count(CullingJournal().begin(), CullingJournal().end(), "event 20"), 1);
}

// Cube-map capture: textures registered, render-texture capabilities and the
// temporary pool.
class RenderLoops_CameraRenderCube : public RenderLoops_CameraRender
{
protected:
    void RegisterMoreClasses() override
    {
        RenderLoops_CameraRender::RegisterMoreClasses();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
        RenderTexture::RegisterClass();
    }
    void SetUp() override
    {
        RenderLoops_CameraRender::SetUp();
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        // Created after the base setup, so the global device is already there, and after the
        // capabilities are set for render textures.
        TempRenderTexturePool::Create();
    }
    void TearDown() override
    {
        // The pool goes before the base teardown, while the device its textures were made on still
        // exists.
        TempRenderTexturePool::Destroy();
        RenderLoops_CameraRender::TearDown();
    }

    Cubemap* MakeCubemap(TextureFormat format, bool readable)
    {
        Cubemap* cubemap = Make<Cubemap>();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. If it fails,
        // the failure is recorded and the cubemap is returned all the same.
        EXPECT_TRUE(cubemap->InitTexture(16, 16, format, 0, 6, 1, nullptr));
        cubemap->SetIsReadable(readable);
        return cubemap;
    }
};

TEST_F(RenderLoops_CameraRenderCube, TargetsThatCannotTakeACaptureAreRefused)
{
    RenderTexture* flat = Make<RenderTexture>();
    flat->SetWidth(16);
    flat->SetHeight(16);
    struct Case
    {
        Texture* target;
        const char* message;
    };
    // Each target fails for one reason of its own. The RGB24 cubemap has an accepted format but is
    // not readable, and the Alpha8 one is readable but has the wrong format.
    const Case cases[] = {
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {flat, "Render texture must be a cubemap"},
        {MakeCubemap(kTexFormatRGB24, false), "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {MakeCubemap(kTexFormatAlpha8, true), "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of 1 covers this case's messages alone. They
        // are compared whole, which makes the exact spelling and spacing of the texts part of the
        // check.
        LogCapture capture;
        CullingJournal().clear();
        EXPECT_FALSE(CameraRender::RenderToCubemap(*camera, c.target, 0x3F)) << c.message;
        const std::vector<std::string> messages = capture.Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.message), 1) << c.message;
        EXPECT_TRUE(CullingJournal().empty()) << "nothing rendered: " << c.message;
    }
}

TEST_F(RenderLoops_CameraRenderCube, AnEmptyMaskRendersNothingButRestoresTheCamera)
{
    Cubemap* cubemap = MakeCubemap(kTexFormatARGB32, true);
    // 50 differs from the 60 degrees the camera starts with, so a restore that fell back to the
    // default would be noticed.
    camera->SetFieldOfView(50.0f);
    const float aspect = camera->GetAspect();
    CullingJournal().clear();
    EXPECT_TRUE(CameraRender::RenderToCubemap(*camera, cubemap, 0));
    EXPECT_TRUE(CullingJournal().empty());
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 50.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), aspect);
    // Equal values are not enough: an aspect or view matrix put back as a fixed value would look
    // the same here but would no longer be automatic.
    EXPECT_TRUE(camera->IsAspectAutomatic());
    EXPECT_TRUE(camera->IsWorldToCameraMatrixAutomatic());
    EXPECT_EQ(camera->GetTargetTexture(), kInstanceIDNone);
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST_F(RenderLoops_CameraRenderCube, NoTemporaryTargetFailsAndClosesTheFrameItOpened)
{
    Cubemap* cubemap = MakeCubemap(kTexFormatRGB24, true);
    // Taking the pool away is how the test makes the temporary target impossible to get. It has to
    // be created again below because this fixture's TearDown destroys it.
    TempRenderTexturePool::Destroy();
    LogCapture capture;
    EXPECT_FALSE(CameraRender::RenderToCubemap(*camera, cubemap, 0x3F));
    TempRenderTexturePool::Create();
    const std::vector<std::string> messages = capture.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Error while rendering to cubemap - failed to get temporary render texture"),
              1);
    // The failure comes after the capture has opened a frame, so the early return has to close
    // that frame too.
    EXPECT_FALSE(device.IsInsideFrame());
}

// One view matrix for each rendered face, in render order. Being global, it is cleared by the test
// before use.
std::vector<Matrix4x4f> g_FaceViews;
void RecordFaceView(Camera& camera)
{
    g_FaceViews.push_back(camera.GetWorldToCameraMatrix());
}

TEST_F(RenderLoops_CameraRenderCube, EachFaceInTheMaskIsRenderedLookingAlongItsAxis)
{
    Cubemap* cubemap = MakeCubemap(kTexFormatRGB24, true);
    g_FaceViews.clear();
    GetCameraRenderHooks().preRender = RecordFaceView;
    // Bits 0 and 5 pick the first and the last face, +X and -Z. Two recorded views show that the
    // four faces between them were skipped.
    EXPECT_TRUE(CameraRender::RenderToCubemap(*camera, cubemap, (1 << 0) | (1 << 5)));
    ASSERT_EQ(g_FaceViews.size(), 2u);
    // The camera sits at (0, 0, -10); one unit along the face's axis lies
    // straight ahead (camera-space -z).
    const Vector3f plusX = g_FaceViews[0].MultiplyPoint3(Vector3f(1.0f, 0.0f, -10.0f));
    EXPECT_NEAR(plusX.x, 0.0f, 1e-5f);
    EXPECT_NEAR(plusX.y, 0.0f, 1e-5f);
    EXPECT_NEAR(plusX.z, -1.0f, 1e-5f);
    const Vector3f minusZ = g_FaceViews[1].MultiplyPoint3(Vector3f(0.0f, 0.0f, -11.0f));
    EXPECT_NEAR(minusZ.z, -1.0f, 1e-5f);
    // A cube face spans 90 degrees, so the capture has to change the field of view. 60 is the
    // camera's own value coming back.
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 60.0f) << "restored";
    EXPECT_TRUE(camera->IsWorldToCameraMatrixAutomatic());
}
}  // namespace

namespace
{
// Kept apart from CullingJournal because the cull in each case writes its own entries there, and
// these lists are compared whole.
std::vector<std::string> g_DepthTextureCalls;

void JournalDepthTexture(Camera&, CameraCullingResults&, SharedRendererScene&, ShaderPassContext&, bool normals)
{
    g_DepthTextureCalls.push_back(normals ? "depth-normals" : "depth");
}

// Runs UpdateDepthTextures through a table of settings and compares which textures it asks for.
// The settings object, the light list and the projection are shared by the cases, so each pass
// sets what it needs and puts the projection back.
TEST_F(RenderLoops_CameraRender, WhichDepthTexturesAFrameMakes)
{
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // The previous manager is kept and put back at the end. The checks in the loop are EXPECTs,
    // which do not leave the test early, so that restoring is reached even when a case fails.
    Object* previousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
    GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
    GetCameraRenderHooks().renderDepthTexture = JournalDepthTexture;
    SharedLightData* sun = SharedLightData::Create();
    sun->m_Type = kLightDirectional;
    ActiveLights lights;
    struct Case
    {
        const char* name;
        int32_t path;
        uint32_t mode;
        bool cascades;
        bool mainLight;
        int32_t shadows;
        bool replacement;
        bool offCentre;
        std::vector<std::string> calls;
    };
    // The second case meets every condition for a depth texture in forward rendering. The first
    // case and the four after the second each break just one of them: the main light, cascades,
    // shadows, no replacement, a centred projection. The last two cases cover the deferred path
    // and the camera's own depth mode.
    const Case cases[] = {
        {"forward, nothing asks", 1, 0, true, false, 1, false, false, {}},
        {"a shadowed sun under cascades", 1, 0, true, true, 1, false, false, {"depth"}},
        {"no cascades", 1, 0, false, true, 1, false, false, {}},
        {"a sun without shadows", 1, 0, true, true, 0, false, false, {}},
        {"a replacement render", 1, 0, true, true, 1, true, false, {}},
        {"an off-centre projection", 1, 0, true, true, 1, false, true, {}},
        {"deferred: depth, never depth-normals", 3, Camera::kDepthTextureDepthNormals, false, false, 0, false, false,
         {"depth"}},
        {"the mode asks for both", 1, Camera::kDepthTextureDepth | Camera::kDepthTextureDepthNormals, false, false, 0,
         false, false, {"depth", "depth-normals"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_DepthTextureCalls.clear();
        camera->SetDepthTextureMode(c.mode);
        settings->m_TierSettings[GetGraphicsCapabilities().activeTier].useCascadedShadowMaps = c.cascades;
        sun->m_Shadows.m_Type = c.shadows;
        lights.lights.clear();
        lights.hasMainLight = c.mainLight;
        if (c.mainLight)
        {
            // Value-initialised, so the fields not set here are zero and not leftover memory.
            ActiveLight entry{};
            entry.lightData = sun;
            entry.lightType = kLightDirectional;
            lights.lights.push_back(entry);
        }
        Matrix4x4f projection = camera->GetProjectionMatrix();
        if (c.offCentre)
        {
            // A non-zero term in the third column shifts the projection sideways. The matrix is
            // set on the camera only in this case, so in the others the projection stays
            // automatic.
            projection.Get(0, 2) = 0.25f;
            camera->SetProjectionMatrix(projection);
        }
        CameraCullingResults results;
        CameraCulling::Cull(*camera, results, false);
        // Written after the cull, which would otherwise overwrite the path with the camera's own.
        results.sceneCullingParameters.renderingPath = c.path;
        results.replacementShader = c.replacement ? 12345 : kInstanceIDNone;
        // The list made by the cull is set aside while the hand-built one is used, and goes back
        // right after the call. That way the results are not destroyed while pointing at this
        // test's local list.
        ActiveLights* culled = results.activeLights;
        results.activeLights = &lights;
        CameraRender::UpdateDepthTextures(*camera, results, Context());
        results.activeLights = culled;
        EXPECT_EQ(g_DepthTextureCalls, c.calls);
        camera->ResetProjectionMatrix();
    }
    // The entries hold a plain pointer to the sun, so they go before the reference taken by Create
    // is released.
    lights.lights.clear();
    sun->Release();
    GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, previousSettings);
}
}  // namespace

namespace
{
TEST_F(RenderLoops_CameraRender, TheCamerasDepthTexturesComeFromThePoolWithTheirEventsAndGlobals)
{
    rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
    // This test uses the plain fixture, which has no temporary pool, so it makes one itself and
    // destroys it at the end.
    TempRenderTexturePool::Create();
    // The depth texture's events go through the camera hooks, a different table from the loop
    // hooks that SetUp already points at JournalEvent.
    GetCameraRenderHooks().cameraEvent = JournalEvent;
    CameraCullingResults results;
    CameraCulling::Cull(*camera, results, false);
    // The scene belongs to the cull results, so the results have to stay alive for as long as it
    // is used below.
    SharedRendererScene* scene = results.GetSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    CullingJournal().clear();
    // Depth-normals without the graphics settings' shader: nothing at all.
    RenderCameraDepthTexture(*camera, results, *scene, Context(), true);
    EXPECT_TRUE(CullingJournal().empty());
    RenderCameraDepthTexture(*camera, results, *scene, Context(), false);
    EXPECT_EQ(CullingJournal(), (std::vector<std::string>{"event 0", "event 1"}));
    RenderTexture* depth = CameraRender::GetRenderLoop(*camera).depthTexture;
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(depth->GetFilterMode(), 0);
    EXPECT_EQ(depth->GetWidth(), camera->GetPixelRectInt().width);
    for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
    {
        const int offset = Context().properties.FindValueOffset(FastPropertyName(name), kShaderPropTexture);
        // A negative offset means the property was not set. The ASSERT stops the test before such
        // an offset is used to read an entry.
        ASSERT_GE(offset, 0) << name;
        EXPECT_EQ(Context().properties.GetTextureEntryAt(offset)->textureId, depth->GetTextureID());
    }
    // A second render gives the first texture back before it takes one.
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderCameraDepthTexture(*camera, results, *scene, Context(), false);
    // Still 1 after two renders. If the second had not handed the first texture back, the pool
    // would count 2.
    EXPECT_EQ(pool.GetInUseCount(), 1u);
    ReleaseCameraDepthTextures(*camera);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    // The pointer has to be cleared along with the release; otherwise the render loop would go on
    // naming a texture that the pool may hand to someone else.
    EXPECT_EQ(CameraRender::GetRenderLoop(*camera).depthTexture, nullptr);
    TempRenderTexturePool::Destroy();
}
}  // namespace
