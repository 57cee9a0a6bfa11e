// The camera manager: list order, pending changes during a pass, the current
// camera, the render passes on the recording device, and the frame services.
#include <gtest/gtest.h>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

using namespace cameratest;

namespace
{
enum : int32_t
{
    kRenderObjectProbeClassID = 1310,
};

// A script component with "OnRenderObject": linked into the manager's list
// while it is added to its managers.
class RenderObjectProbe : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(RenderObjectProbe, Behaviour, kRenderObjectProbeClassID)
public:
    // The node is given its owner here, which is how InvokeOnRenderObject gets from a list node
    // back to the probe.
    RenderObjectProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}
    static void RegisterClass() { RegisterObjectClass<RenderObjectProbe>(false); }
    void AddToManager() override { GetCameraManager().AddRenderObjectBehaviour(node); }
    void RemoveFromManager() override { GetCameraManager().RemoveRenderObjectBehaviour(node); }

    BehaviourListNode node;
    std::string label;
};

// Installs itself on construction and puts the previous services back on destruction, so it acts
// only within the test that declares it.
class RecordingRenderObjectMessages : public RenderObjectMessageServices
{
public:
    RecordingRenderObjectMessages() : m_Previous(SetRenderObjectMessageServices(this)) {}
    ~RecordingRenderObjectMessages() override { SetRenderObjectMessageServices(m_Previous); }

    void SendRenderObject(Behaviour& behaviour) override
    {
        // The cast holds because the nodes linked in by these tests all belong to
        // RenderObjectProbe.
        RenderObjectProbe& probe = static_cast<RenderObjectProbe&>(behaviour);
        // Logged before the hook runs, so a probe that disables itself in the hook still counts as
        // called.
        calls.push_back(probe.label);
        if (onCall)
            onCall(probe);
    }

    std::vector<std::string> calls;
    // Optional hook, used to change the list in the middle of a pass.
    std::function<void(RenderObjectProbe&)> onCall;

private:
    RenderObjectMessageServices* m_Previous;
};

// Writes to a log owned by the test, which has to outlive this object.
class CountingParticles : public IParticleSystem
{
public:
    explicit CountingParticles(std::vector<std::string>& log) : m_Log(log) {}
    void FinishUpdate() override { m_Log.push_back("particles"); }

private:
    std::vector<std::string>& m_Log;
};
}  // namespace

class Camera_Manager : public CameraTest
{
protected:
    void RegisterMoreClasses() override { RenderObjectProbe::RegisterClass(); }

    RenderObjectProbe* MakeProbe(const char* label)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(label);
        Transform* transform = Make<Transform>();
        RenderObjectProbe* probe = Make<RenderObjectProbe>();
        probe->label = label;
        go->AddComponentInternal(transform);
        go->AddComponentInternal(probe);
        // Activated last, when both components are in place. Probes are linked in at this point,
        // so the call order in the tests follows the order of the MakeProbe calls.
        go->SetActive(true);
        return probe;
    }

    CameraManager& Manager() { return GetCameraManager(); }
};

TEST_F(Camera_Manager, CreateAndDestroyWireTheDeviceCallbackAndTheScreenInterface)
{
    EXPECT_NE(GetCameraManagerPtr(), nullptr);
    EXPECT_NE(GetCameraManagerInterface(), nullptr);
    EXPECT_EQ(GetGfxDeviceCallbackList3().GetCount(), 1u);
    CameraManager::Destroy();
    EXPECT_EQ(GetCameraManagerPtr(), nullptr);
    // Null because Destroy restores the interface that was there before Create, and here there was
    // none.
    EXPECT_EQ(GetCameraManagerInterface(), nullptr);
    EXPECT_EQ(GetGfxDeviceCallbackList3().GetCount(), 0u);
    // Leaves a manager in place again, as the test found it.
    CameraManager::Create();
}

TEST_F(Camera_Manager, ACameraGoesAfterAllCamerasOfEqualDepth)
{
    MakeCamera("First", 0.0f);
    MakeCamera("Second", -1.0f);
    Camera* third = MakeCamera("Third", 0.0f);
    // Second (-1) is inserted before First (0). Third (0) finds no deeper camera and goes to the
    // end, behind First.
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Second", "First", "Third"}));

    // A changed depth takes effect when the camera is registered again.
    third->SetDepth(-5.0f);
    // This awake registers the camera again, and depth -5 now puts it before Second at -1.
    third->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Third", "Second", "First"}));
    // Loading from a file (awake bit 1) keeps the registration as it is.
    third->SetDepth(5.0f);
    third->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Third", "Second", "First"}));

    // Disabling leaves the list; enabling enters by depth again.
    third->SetEnabled(false);
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Second", "First"}));
    third->SetEnabled(true);
    // The depth of 5 set earlier counts only now, when the camera is entered anew, so Third goes
    // last.
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Second", "First", "Third"}));
    // Registering a listed camera never lists it twice.
    Manager().RegisterCamera(*third);
    // RegisterCamera removes the old entry before it inserts, so the count stays at three.
    EXPECT_EQ(Manager().GetCameraCount(), 3u);
}

TEST_F(Camera_Manager, OffscreenCamerasRenderFirstThenTheDisplaysCamerasOnTheRecordingDevice)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    RecordingRenderSequence sequence;
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(64, 32);

    Camera* back = MakeCamera("Back", -10.0f);
    back->SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    Camera* overlay = MakeCamera("Overlay", 5.0f);
    overlay->SetNormalizedViewportRect(Rectf{0.5f, 0.5f, 0.5f, 0.5f});
    overlay->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Camera* mirror = MakeCamera("Mirror", 20.0f);
    // The target moves Mirror to the off-screen list. That is why it renders first although its
    // depth of 20 is the greatest.
    mirror->SetTargetTexture(texture);
    mirror->SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 0.5f));
    Camera* second = MakeCamera("SecondDisplay", 0.0f);
    // Only display 0 is active, so this camera must be missing from every log below, even after
    // the pass for display 1.
    second->SetTargetDisplay(1);
    // Drops calls recorded during setup, so that the expected list starts with the first pass.
    device.ClearCalls();

    Manager().RenderOffscreenCameras();
    for (int32_t display = 0; display < 2; ++display)
        Manager().RenderCameras(display);

    // The 4 is the last argument RenderOneCamera passes to RenderCulled, and "release" marks the
    // destruction of that camera's culling results.
    EXPECT_EQ(sequence.log, (std::vector<std::string>{"cull Mirror", "render Mirror 4", "release", "cull Back",
                                                      "render Back 4", "release", "cull Overlay", "render Overlay 4",
                                                      "release"}));
    EXPECT_EQ(sequence.current, (std::vector<bool>{true, true, true}));
    // Each viewport comes from the camera's target and rectangle: Mirror covers its 64 by 32
    // texture, Back the whole 640 by 480 screen. Overlay starts at half of each side and is half
    // as large, giving 320, 240, 320, 240.
    EXPECT_EQ(device.GetCallTexts(), (std::vector<std::string>{
                                         "SetViewportRect(0, 0, 64, 32)",
                                         "ClearTarget(7, (0, 1, 0, 0.5), 1, 0)",
                                         "SetViewportRect(0, 0, 640, 480)",
                                         "ClearTarget(7, (1, 0, 0, 1), 1, 0)",
                                         "SetViewportRect(320, 240, 320, 240)",
                                         "ClearTarget(7, (0, 0, 1, 1), 1, 0)",
                                     }));
    // Every culling result that was created has been destroyed again.
    EXPECT_EQ(sequence.liveResults, 0);
    // The pass for display 1 skipped all cameras and so did not change the current one.
    EXPECT_EQ(Manager().GetCurrentCamera(), overlay) << "the last camera rendered stays current";
    EXPECT_FALSE(Manager().IsRendering());
}

TEST_F(Camera_Manager, WithoutARenderSequenceCamerasAreWalkedButNotDrawn)
{
    RecordingGfxDevice device;
    ScopedGlobalGfxDevice scope(device);
    // Only the scene services are recorded here. With no render sequence installed,
    // RenderOneCamera gets no culling results and skips both culling and drawing.
    RecordingRendererScene scene;
    Camera* main = MakeCamera("Main");
    device.ClearCalls();
    Manager().RenderCameras(0);
    EXPECT_TRUE(device.GetCallTexts().empty());
    EXPECT_EQ(Manager().GetCurrentCamera(), main);
    // The scene steps around a camera do not depend on the sequence: rebuild before it, its
    // intermediate renderers after it, then the removals.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"rebuild", "intermediates Main", "removals"}));
}

TEST_F(Camera_Manager, ACameraDisabledWhileItIsCulledIsNotRendered)
{
    RecordingRenderSequence sequence;
    RecordingRendererScene scene;
    // The lower depth puts Shy before Other, so the log also shows that the pass goes on after a
    // camera drops out.
    Camera* shy = MakeCamera("Shy", 0.0f);
    MakeCamera("Other", 1.0f);
    sequence.onCull = [shy](Camera& camera) {
        if (&camera == shy)
            camera.SetEnabled(false);
    };
    Manager().RenderCameras(0);
    // Shy is culled but has no render entry, because the enabled state is read again after
    // culling. Its results are still released.
    EXPECT_EQ(sequence.log, (std::vector<std::string>{"cull Shy", "release", "cull Other", "render Other 4",
                                                      "release"}));
    // Shy's intermediate renderers go when it leaves its managers.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"rebuild", "intermediates Shy", "removals", "rebuild",
                                                   "intermediates Other", "removals"}));
    // Its removal took effect after the pass.
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Other"}));
}

TEST_F(Camera_Manager, ChangesDuringAPassWaitForItsEndRemovalsFirst)
{
    RecordingRenderSequence sequence;
    Camera* a = MakeCamera("A", 0.0f);
    Camera* b = MakeCamera("B", 1.0f);
    Camera* late = MakeCamera("Late", -1.0f, false);
    // Keeps Late out of the lists until the hook activates it in the middle of the pass.
    late->GetGameObject().SetActive(false);
    sequence.onRender = [&](Camera& camera) {
        // The changes are made once, while A is drawn and B is still to come in the same walk.
        if (&camera != a)
            return;
        // Enabled during the pass: listed only afterwards.
        late->GetGameObject().SetActive(true);
        // Late is only queued, so the count covers just A and B.
        EXPECT_EQ(Manager().GetCameraCount(), 2u);
        // Removed and added again during the pass: still registered after.
        b->SetEnabled(false);
        // Disabling queued a removal of B; enabling cancels it and queues an addition, so B is
        // never taken out for good.
        b->SetEnabled(true);
        // Removed for good: still walked in this pass (listed), gone after.
        a->SetEnabled(false);
        EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));
    };
    Manager().RenderCameras(0);
    // B is drawn although it was removed and added again, and Late does not appear although its
    // depth of -1 would put it first.
    EXPECT_EQ(sequence.log, (std::vector<std::string>{"cull A", "render A 4", "release", "cull B", "render B 4",
                                                      "release"}));
    // A's removal is applied first and leaves B. Late (-1) is then inserted before B, and B is
    // entered again behind it.
    EXPECT_EQ(Names(Manager().GetOnscreenCameras()), (std::vector<std::string>{"Late", "B"}));
}

TEST_F(Camera_Manager, UnregisteringTheCurrentCameraMakesTheFirstOnscreenOneCurrent)
{
    FakeRenderTextures textures;
    Camera* a = MakeCamera("A", 0.0f);
    Camera* b = MakeCamera("B", 1.0f);
    Camera* offscreen = MakeCamera("Offscreen", -3.0f);
    offscreen->SetTargetTexture(textures.Add(8, 8));

    // B is not the front of the list, so the switch to A below comes from the removal and not from
    // the list order.
    Manager().SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(GetCurrentCamera(), a);
    a->SetEnabled(false);
    // The on-screen list is empty by now. Offscreen is still registered, but UnregisterCamera
    // looks for a successor among the on-screen cameras only.
    EXPECT_EQ(GetCurrentCamera(), nullptr) << "an off-screen camera never becomes current this way";
    Manager().SetCurrentCamera(offscreen);
    offscreen->SetEnabled(false);
    EXPECT_EQ(GetCurrentCamera(), nullptr);

    // A camera whose target changes while it is current stays current.
    Camera* c = MakeCamera("C", 0.0f);
    const InstanceID first = textures.Add(16, 16);
    // This first target makes C an off-screen camera, which leaves the on-screen list empty for
    // the check below.
    c->SetTargetTexture(first);
    Manager().SetCurrentCamera(c);
    c->SetTargetTexture(textures.Add(32, 32));
    // Going through UnregisterCamera would have left no current camera, as no on-screen one
    // remains. RegisterCamera moves the entry without touching the current camera.
    EXPECT_EQ(GetCurrentCamera(), c);
}

TEST_F(Camera_Manager, ADestroyedOffscreenEntryClearsTheCurrentCameraForItsStep)
{
    RecordingRenderSequence sequence;
    FakeRenderTextures textures;
    const InstanceID texture = textures.Add(8, 8);
    Camera* gone = MakeCamera("Gone", 0.0f);
    gone->SetTargetTexture(texture);
    Camera* main = MakeCamera("Main", 0.0f);
    // Starts with a valid current camera, so the null found below must come from the pass.
    Manager().SetCurrentCamera(main);
    // Destroyed without leaving the manager: its entry no longer resolves.
    DeleteObject(gone);
    Manager().RenderOffscreenCameras();
    // Gone is the only off-screen entry, so no later camera becomes current after it. Main is
    // on-screen and is not visited by this pass.
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    // A dead entry is skipped before any culling starts.
    EXPECT_TRUE(sequence.log.empty());
}

TEST_F(Camera_Manager, OnRenderObjectCallsEachBehaviourOncePerPass)
{
    RecordingRenderObjectMessages messages;
    RenderObjectProbe* a = MakeProbe("a");
    RenderObjectProbe* b = MakeProbe("b");
    RenderObjectProbe* c = MakeProbe("c");
    RenderObjectProbe* late = MakeProbe("late");
    // Disabling takes the probe off the list again, so the first pass starts with a, b and c.
    late->SetEnabled(false);

    messages.onCall = [&](RenderObjectProbe& probe) {
        if (&probe == a)
        {
            // At this point b still waits in the temporary list, and unlinking it there is enough
            // to skip it.
            b->SetEnabled(false);   // not called in this pass
            late->SetEnabled(true); // first called in the next pass
        }
        if (&probe == c)
            c->SetEnabled(false);   // disables itself
    };
    Manager().InvokeOnRenderObject();
    // When a is called it is already back in the manager's list, and late is linked in behind it.
    // Then c is moved back, called, and unlinks itself.
    EXPECT_EQ(messages.calls, (std::vector<std::string>{"a", "c"}));

    messages.calls.clear();
    // No more changes from here on; the second pass shows the list as the first one left it.
    messages.onCall = nullptr;
    Manager().InvokeOnRenderObject();
    // Both b and c are gone, and late follows a because it was linked in after a had been moved
    // back.
    EXPECT_EQ(messages.calls, (std::vector<std::string>{"a", "late"}));
}

TEST_F(Camera_Manager, FrameServicesWalkTheListsInTheirOrder)
{
    RecordingRendererScene scene;
    FakeRenderTextures textures;
    std::vector<std::string> prepareLog;
    CountingParticles particles(prepareLog);
    // The particle object is local to this test, so the previous one is kept and restored further
    // down.
    IParticleSystem* previousParticles = SetIParticleSystem(&particles);

    Camera* on = MakeCamera("On", 0.0f);
    Camera* off = MakeCamera("Off", 0.0f);
    // With a target texture Off is in the off-screen list, which lets the logs show which list is
    // walked first.
    off->SetTargetTexture(textures.Add(4, 4));

    EXPECT_FALSE(Manager().AnyCameraNeedsMotionVectors());
    // Set on the off-screen camera, so the check has to look past the on-screen list to find it.
    off->SetDepthTextureMode(Camera::kDepthTextureMotionVectors);
    EXPECT_TRUE(Manager().AnyCameraNeedsMotionVectors());
    off->SetEnabled(false);
    EXPECT_FALSE(Manager().AnyCameraNeedsMotionVectors()) << "only enabled cameras count";
    off->SetEnabled(true);
    EXPECT_EQ(scene.log, (std::vector<std::string>{"intermediates Off"})) << "removal drops the camera's renderers";
    scene.log.clear();

    Manager().ClearIntermediateRenderers();
    EXPECT_EQ(scene.log, (std::vector<std::string>{"bounds", "intermediates Off", "intermediates On"}));
    scene.log.clear();
    // Reaches ClearAllIntermediateRenderers through the callback that Create registered, so this
    // covers the wiring as well as the order.
    GetGfxDeviceCallbackList3().Invoke();
    EXPECT_EQ(scene.log, (std::vector<std::string>{"global intermediates", "intermediates Off", "intermediates On"}));
    scene.log.clear();
    Manager().RenderOffscreenCameras();
    // No rebuild or removals here: those steps belong to RenderCameras. The probes come once,
    // after the last off-screen camera.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"intermediates Off", "probes"}));

    PrepareSceneForRendering();
    EXPECT_EQ(prepareLog, (std::vector<std::string>{"particles"}));
    SetIParticleSystem(previousParticles);

    // Previous view-projections: every listed camera stores its own.
    TransformOf(*on).SetPositionNotify(Vector3f(0.0f, 0.0f, -3.0f));
    Manager().SavePreviousViewProjections();
    // Compares with the product taken in the same order, projection times world-to-camera, since
    // swapping the factors would give another matrix.
    EXPECT_TRUE(SameMatrixBits(on->GetPreviousViewProjection(), on->GetProjectionMatrix() * on->GetWorldToCameraMatrix()));
}

TEST_F(Camera_Manager, VelocityFollowsTheMovementOfARenderedCamera)
{
    Camera* camera = MakeCamera("Mover");
    EXPECT_EQ(camera->GetVelocity(), Vector3f::zero);
    TransformOf(*camera).SetPositionNotify(Vector3f(2.0f, 0.0f, 0.0f));
    // No render sequence is installed; the velocity is updated for an enabled camera even when
    // nothing is drawn. Moving 2 along x with an inverse frame time of 1 gives a velocity of 2.
    Manager().RenderCameras(0);
    // Without a time manager the inverse frame time is 1.
    EXPECT_EQ(camera->GetVelocity(), Vector3f(2.0f, 0.0f, 0.0f));
    // The camera has not moved since the previous pass, so its velocity falls back to zero.
    Manager().RenderCameras(0);
    EXPECT_EQ(camera->GetVelocity(), Vector3f::zero);
}
