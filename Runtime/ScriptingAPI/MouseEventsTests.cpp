// The mouse-event sender over real cameras, GUI layers and GUI elements and
// the fake 2D and 3D physics modules: tables of frames (the mouse position
// and button 0 of each frame, then the messages the objects receive in that
// frame, in order).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/ScriptingAPI/Testing/CameraScriptingTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
typedef std::vector<std::string> Messages;

void JournalMouseMessage(QuarnEngine::MonoBehaviour* script, const char* message)
{
    apitest::Journal().push_back(mr::StringToUtf8(script->get_name()) + "." + message);
}

// One frame of a table: the mouse, button 0 held or not, what happens
// before the frame's dispatch, and the messages expected.
struct MouseFrame
{
    float x;
    float y;
    bool held;
    Messages expected;
    std::function<void()> before;
};

const float kOffScreen = -10.0f;

class ScriptingAPI_MouseEvents : public apitest::CameraScriptingTest
{
protected:
    void Play(const std::vector<MouseFrame>& frames, int32_t skipRTCameras = 1)
    {
        for (size_t i = 0; i < frames.size(); ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            const MouseFrame& frame = frames[i];
            if (frame.before)
                frame.before();
            SetMouse(frame.x, frame.y, frame.held);
            apitest::Journal().clear();
            Dispatch(skipRTCameras);
            EXPECT_EQ(apitest::Journal(), frame.expected);
        }
    }

    apitest::FakePhysicsWorld m_World;
};
}  // namespace

void apitest::MouseReceiverScript::OnMousePress() { JournalMouseMessage(this, "OnMousePress"); }
void apitest::MouseReceiverScript::OnMouseClick() { JournalMouseMessage(this, "OnMouseClick"); }
void apitest::MouseReceiverScript::OnMouseRelease() { JournalMouseMessage(this, "OnMouseRelease"); }
void apitest::MouseReceiverScript::OnMouseDrag() { JournalMouseMessage(this, "OnMouseDrag"); }
void apitest::MouseReceiverScript::OnMouseEnter() { JournalMouseMessage(this, "OnMouseEnter"); }
void apitest::MouseReceiverScript::OnMouseHover() { JournalMouseMessage(this, "OnMouseHover"); }
void apitest::MouseReceiverScript::OnMouseLeave() { JournalMouseMessage(this, "OnMouseLeave"); }

QUARN_DEFINE_MANAGED_TYPE(apitest::MouseReceiverScript)
{
    typedef apitest::MouseReceiverScript R;
    builder.Name("ApiTests", "MouseReceiverScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnMousePress", &R::OnMousePress).Method("OnMouseClick", &R::OnMouseClick);
    builder.Method("OnMouseRelease", &R::OnMouseRelease).Method("OnMouseDrag", &R::OnMouseDrag);
    builder.Method("OnMouseEnter", &R::OnMouseEnter).Method("OnMouseHover", &R::OnMouseHover);
    builder.Method("OnMouseLeave", &R::OnMouseLeave);
}

void apitest::AddMouseEventsTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<MouseReceiverScript>();
}

TEST_F(ScriptingAPI_MouseEvents, AGUIElementIsPressedClickedDraggedAndLeftInTheOrderOfTheRules)
{
    MakeOrthoCamera("Camera", 0.0f, 0.0f, true);
    MakeGUIReceiver("Button", Rectf{100.0f, 100.0f, 100.0f, 100.0f});
    Play({
        {50, 50, false, {}},
        // Pressed where the mouse arrives: the press comes before the enter.
        {150, 150, true, {"Button.OnMousePress", "Button.OnMouseEnter", "Button.OnMouseHover"}},
        {150, 150, true, {"Button.OnMouseDrag", "Button.OnMouseHover"}},
        // Released over the object pressed.
        {150, 150, false, {"Button.OnMouseClick", "Button.OnMouseRelease", "Button.OnMouseHover"}},
        {150, 150, true, {"Button.OnMousePress", "Button.OnMouseHover"}},
        // Held while moving off: drag every frame, the leave, no new press.
        {300, 300, true, {"Button.OnMouseDrag", "Button.OnMouseLeave"}},
        {310, 300, true, {"Button.OnMouseDrag"}},
        // Released elsewhere: the release only.
        {300, 300, false, {"Button.OnMouseRelease"}},
        {150, 150, false, {"Button.OnMouseEnter", "Button.OnMouseHover"}},
        // No camera contains the mouse: every kind is empty.
        {kOffScreen, 150, false, {"Button.OnMouseLeave"}},
    });
}

TEST_F(ScriptingAPI_MouseEvents, ACameraWithEventMaskZeroStillHitsItsGUIButCastsNothing)
{
    Camera* camera = MakeOrthoCamera("Camera", 0.0f, 0.0f, true);
    camera->SetEventMask(0);
    GameObject* hero = MakeReceiver("Hero");
    m_World.Add2D(*hero, -100.0f, 100.0f);
    m_World.Add3D(*hero, -100.0f, 100.0f);
    MakeGUIReceiver("Button", Rectf{100.0f, 100.0f, 100.0f, 100.0f});
    Play({
        {150, 150, false, {"Button.OnMouseEnter", "Button.OnMouseHover"}},
        {50, 50, false, {"Button.OnMouseLeave"}},
    });
    EXPECT_TRUE(m_World.casts.empty());
}

TEST_F(ScriptingAPI_MouseEvents, CollidersOfEachKindAreTrackedApartAndTheKindsRunGUIThen3DThen2D)
{
    MakeOrthoCamera("Camera", 0.0f);
    GameObject* hero = MakeReceiver("Hero");
    GameObject* cube = MakeReceiver("Cube");
    // Mouse x below 320 casts from world x below 0.
    m_World.Add2D(*hero, -7.0f, 0.0f);
    m_World.Add3D(*cube, 0.0f, 7.0f);
    Play({
        {100, 240, true, {"Hero.OnMousePress", "Hero.OnMouseEnter", "Hero.OnMouseHover"}},
        {100, 240, false, {"Hero.OnMouseClick", "Hero.OnMouseRelease", "Hero.OnMouseHover"}},
        {500, 240, true, {"Cube.OnMousePress", "Cube.OnMouseEnter", "Cube.OnMouseHover", "Hero.OnMouseLeave"}},
        {500, 240, true, {"Cube.OnMouseDrag", "Cube.OnMouseHover"}},
        // The release reaches the pressed object wherever the mouse is.
        {100, 240, false, {"Cube.OnMouseRelease", "Cube.OnMouseLeave", "Hero.OnMouseEnter", "Hero.OnMouseHover"}},
    });

    // Each cast: the normalised ray, as far as the clip planes reach (the
    // ray runs along z), the camera's masks without "Ignore Raycast", the
    // trigger mode of the physics settings.
    ASSERT_FALSE(m_World.casts.empty());
    for (const apitest::FakePhysicsWorld::Cast& cast : m_World.casts)
    {
        EXPECT_FLOAT_EQ(cast.distance, 1000.0f - 0.3f);
        EXPECT_EQ(cast.layerMask, static_cast<int32_t>(0xFFFFFFFBu));
        EXPECT_EQ(cast.direction.z, 1.0f);
        if (!cast.is2D)
            EXPECT_EQ(cast.queryTriggerInteraction, 0);
    }
}

TEST_F(ScriptingAPI_MouseEvents, LaterCamerasWinAndOneThatClearsColourHidesTheHitsBeforeIt)
{
    MakeOrthoCamera("Low", 0.0f);
    // The higher camera looks at world x 93 to 107; nothing is there yet.
    Camera* high = MakeOrthoCamera("High", 1.0f, 100.0f);
    GameObject* hero = MakeReceiver("Hero");
    m_World.Add2D(*hero, -100.0f, 100.0f);
    m_World.Add3D(*hero, -100.0f, 100.0f);
    GameObject* far = MakeReceiver("Far");
    Play({
        {320, 240, false, {"Hero.OnMouseEnter", "Hero.OnMouseHover", "Hero.OnMouseEnter", "Hero.OnMouseHover"},
         [&] { high->SetClearFlags(Camera::kClearDepthOnly); }},
        // The higher camera clears to a solid colour and hits nothing.
        {320, 240, false, {"Hero.OnMouseLeave", "Hero.OnMouseLeave"},
         [&] { high->SetClearFlags(Camera::kClearSolidColor); }},
        // With an event mask of 0 it casts nothing and hides nothing.
        {320, 240, false, {"Hero.OnMouseEnter", "Hero.OnMouseHover", "Hero.OnMouseEnter", "Hero.OnMouseHover"},
         [&] { high->SetEventMask(0); }},
        // Hitting something, it wins over the lower camera.
        {320, 240, false, {"Hero.OnMouseLeave", "Hero.OnMouseLeave", "Far.OnMouseEnter", "Far.OnMouseHover"},
         [&] {
             high->SetEventMask(0xFFFFFFFFu);
             m_World.Add2D(*far, 93.0f, 107.0f);
         }},
    });
}

TEST_F(ScriptingAPI_MouseEvents, ARenderTextureCameraIsSkippedWithOneAndTakesPartWithZero)
{
    cameratest::FakeRenderTextures textures;
    // Any live engine object stands in for the render texture.
    GameObject* target = MakeGameObject("Target");
    const InstanceID made = textures.Add(640, 480);
    textures.textures[target->GetInstanceID()] = textures.textures[made];
    textures.textures.erase(made);
    MakeOrthoCamera("Screen", 0.0f);
    Camera* offscreen = MakeOrthoCamera("Offscreen", -5.0f, 200.0f);
    offscreen->SetTargetTexture(target->GetInstanceID());
    ASSERT_EQ(GetCameraManagerPtr()->GetOffscreenCameras().size(), 1u);
    GameObject* hero = MakeReceiver("Hero");
    GameObject* mirror = MakeReceiver("Mirror");
    m_World.Add2D(*hero, -100.0f, 100.0f);
    m_World.Add2D(*mirror, 190.0f, 210.0f);
    Play({{320, 240, false, {"Hero.OnMouseEnter", "Hero.OnMouseHover"}}}, 1);
    Play({{320, 240, false, {"Hero.OnMouseLeave", "Mirror.OnMouseEnter", "Mirror.OnMouseHover"}}}, 0);
}

TEST_F(ScriptingAPI_MouseEvents, ARayParallelToTheScreenIsCastWithoutEnd)
{
    Camera* camera = MakeOrthoCamera("Sideways", 0.0f);
    // The camera looks along world +x: camera x is world -z, camera z
    // (backwards) world -x, so its rays have no z at all.
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    worldToCamera.Get(0, 0) = 0.0f;
    worldToCamera.Get(0, 2) = -1.0f;
    worldToCamera.Get(2, 2) = 0.0f;
    worldToCamera.Get(2, 0) = -1.0f;
    camera->SetWorldToCameraMatrix(worldToCamera);
    SetMouse(320, 240, false);
    Dispatch();
    ASSERT_EQ(m_World.casts.size(), 2u);
    for (const apitest::FakePhysicsWorld::Cast& cast : m_World.casts)
    {
        EXPECT_FLOAT_EQ(cast.direction.x, 1.0f);
        EXPECT_EQ(cast.direction.z, 0.0f);
        EXPECT_EQ(cast.distance, std::numeric_limits<float>::infinity());
    }
}

TEST_F(ScriptingAPI_MouseEvents, AfterTheGUIUsedTheMouseOneDispatchFindsNothingAndTheNextIsNormal)
{
    MakeOrthoCamera("Camera", 0.0f, 0.0f, true);
    MakeGUIReceiver("Button", Rectf{100.0f, 100.0f, 100.0f, 100.0f});
    Play({
        {150, 150, false, {"Button.OnMouseEnter", "Button.OnMouseHover"}},
        // The button goes down in the frame the GUI used: no press.
        {150, 150, true, {"Button.OnMouseLeave"}, [] { quarnapi::SendMouseEventsSetMouseMoved(); }},
        {150, 150, true, {"Button.OnMouseEnter", "Button.OnMouseHover"}},
    });
}

TEST_F(ScriptingAPI_MouseEvents, ADestroyedTargetOrCameraEndsItsPressAndHoverSilently)
{
    Camera* camera = MakeOrthoCamera("Camera", 0.0f, 0.0f, true);
    GameObject* hero = MakeReceiver("Hero");
    m_World.Add2D(*hero, -100.0f, 100.0f);
    MakeGUIReceiver("Button", Rectf{100.0f, 100.0f, 100.0f, 100.0f});
    Play({
        {150, 150, true,
         {"Button.OnMousePress", "Button.OnMouseEnter", "Button.OnMouseHover", "Hero.OnMousePress",
          "Hero.OnMouseEnter", "Hero.OnMouseHover"}},
        // The hero goes while pressed and hovered: no release, no leave.
        {150, 150, false, {"Button.OnMouseClick", "Button.OnMouseRelease", "Button.OnMouseHover"},
         [&] {
             m_World.boxes.clear();
             DestroyGameObjectHierarchy(*hero);
         }},
        // The camera goes: the button's hover ends without a leave.
        {150, 150, false, {}, [&] { DestroyGameObjectHierarchy(camera->GetGameObject()); }},
        {150, 150, false, {"Button.OnMouseEnter", "Button.OnMouseHover"},
         [&] { MakeOrthoCamera("Camera2", 0.0f, 0.0f, true); }},
    });
}

TEST_F(ScriptingAPI_MouseEvents, AnObjectOnTheIgnoreRaycastLayerIsNeverHit)
{
    MakeOrthoCamera("Camera", 0.0f);
    GameObject* hidden = MakeReceiver("Hidden", 2);
    m_World.Add2D(*hidden, -100.0f, 100.0f);
    m_World.Add3D(*hidden, -100.0f, 100.0f);
    Play({{320, 240, true, {}}});
    EXPECT_EQ(m_World.casts.size(), 2u);
}

TEST_F(ScriptingAPI_MouseEvents, TheCameraBufferIsKeptWhileTheCameraCountHolds)
{
    MakeOrthoCamera("A", 0.0f);
    QuarnEngine::SendMouseEventsStatics& statics =
        mr::StaticsOf<QuarnEngine::SendMouseEvents, QuarnEngine::SendMouseEventsStatics>();
    Dispatch();
    ManagedArrayOf<QuarnEngine::Camera*>* first = statics.cameraBuffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length, 1);
    Dispatch();
    EXPECT_EQ(statics.cameraBuffer, first);
    MakeOrthoCamera("B", 1.0f);
    Dispatch();
    EXPECT_NE(statics.cameraBuffer, first);
    EXPECT_EQ(statics.cameraBuffer->length, 2);
}

