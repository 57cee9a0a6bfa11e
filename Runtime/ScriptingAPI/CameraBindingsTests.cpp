// The camera natives from a script's side on cameras built in code: values
// and conversions, the main camera, the camera list with its refusals, the
// two ray casts against the fake physics modules; the light's colour and the
// GUI texture's colour and texture.
#include "Runtime/ScriptingAPI/CameraBindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/ScriptingAPI/Testing/CameraScriptingTestSupport.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;

namespace
{
// The tests hold each camera twice, as the native object and as its script wrapper, and change one
// side to read the other.
class ScriptingAPI_CameraBindings : public apitest::CameraScriptingTest
{
protected:
    // The cast checks nothing and passes a null wrapper on, so the argument has to be a camera.
    static qe::Camera* Script(Camera* camera) { return static_cast<qe::Camera*>(WrapperOf(camera)); }
    // Gives null a name of its own, so that an array with empty elements can be compared as a
    // plain list of names.
    static std::string NameOf(qe::Camera* camera)
    {
        return camera != nullptr ? mr::StringToUtf8(camera->get_name()) : std::string("null");
    }
};

TEST_F(ScriptingAPI_CameraBindings, ValuesAndConversionsOfACameraBuiltInCode)
{
    Camera* native = MakeOrthoCamera("Eye", 2.0f);
    qe::Camera* camera = Script(native);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->get_depth(), 2.0f);
    EXPECT_EQ(camera->get_orthographicSize(), 5.0f);
    // Shows the setter reaching the native camera, then goes back to 5, because the conversions
    // below are worked out for that size.
    camera->set_orthographicSize(2.5f);
    EXPECT_EQ(native->GetOrthographicSize(), 2.5f);
    camera->set_orthographicSize(5.0f);
    EXPECT_EQ(camera->get_fieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->get_nearClipPlane(), 0.3f);
    EXPECT_EQ(camera->get_farClipPlane(), 1000.0f);
    // The ratio of the 640 x 480 pixel rectangle checked further down.
    EXPECT_FLOAT_EQ(camera->get_aspect(), 640.0f / 480.0f);
    EXPECT_EQ(camera->get_cullingMask(), -1);
    native->SetEventMask(0x30);
    EXPECT_EQ(camera->get_eventMask(), 0x30);
    EXPECT_EQ(camera->get_clearFlags(), 1);
    EXPECT_EQ(camera->get_pixelRect(), qe::Rect(0, 0, 640, 480));
    EXPECT_EQ(camera->get_targetTexture(), nullptr);

    // The world origin lands in the middle of the screen, 640 / 2 and 480 / 2. The z of 10 is its
    // distance in front of the camera.
    const qe::Vector3 screen = camera->WorldToScreenPoint(qe::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    EXPECT_FLOAT_EQ(screen.y, 240.0f);
    EXPECT_FLOAT_EQ(screen.z, 10.0f);
    // An orthographic size of 5 spans 10 world units over 480 pixels. 480 is 160 pixels right of
    // the centre, and 160 * 10 / 480 = 10 / 3.
    const qe::Vector3 world = camera->ScreenToWorldPoint(qe::Vector3(480.0f, 240.0f, 10.0f));
    EXPECT_NEAR(world.x, 10.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.0f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);
    // Pixels divided by the screen's size: 160 / 640 = 0.25 and 360 / 480 = 0.75.
    const qe::Vector3 viewport = camera->ScreenToViewportPoint(qe::Vector3(160.0f, 360.0f, 7.0f));
    EXPECT_FLOAT_EQ(viewport.x, 0.25f);
    EXPECT_FLOAT_EQ(viewport.y, 0.75f);

    // The ray takes x and y only.
    const qe::Ray ray = camera->ScreenPointToRay(qe::Vector3(480.0f, 240.0f, 0.0f));
    // Differs from the ray before it only in z, so equal origins and directions show that z is
    // left out.
    const qe::Ray deep = camera->ScreenPointToRay(qe::Vector3(480.0f, 240.0f, 99.0f));
    EXPECT_EQ(ray.m_Origin, deep.m_Origin);
    EXPECT_EQ(ray.m_Direction, deep.m_Direction);
    // With an orthographic camera the screen point moves the ray's origin, by the same 10 / 3 as
    // above, while the direction stays straight ahead.
    EXPECT_NEAR(ray.m_Origin.x, 10.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-6f);

    // A destroyed camera refuses with an empty message.
    DestroyGameObjectHierarchy(native->GetGameObject());
    // The managed object outlives the native camera, so the call can still be made, and the
    // refusal comes from resolving the receiver.
    ManagedObject* raised = apitest::RaisedBy([&] { camera->get_depth(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "");
    raised = apitest::RaisedBy([&] { camera->Render(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

namespace
{
// The render steps a camera's render goes through, counted.
std::vector<std::string>& RenderSteps()
{
    static std::vector<std::string> steps;
    return steps;
}
}  // namespace

TEST_F(ScriptingAPI_CameraBindings, RenderWithoutADeviceDoesNothing)
{
    // The precondition of the whole test: with a device present, rendering would go ahead and the
    // expectations below would not apply.
    ASSERT_FALSE(HasGfxDevice());
    Camera* native = MakeOrthoCamera("Eye", 0.0f);
    qe::Camera* camera = Script(native);
    CameraManager& cameras = GetCameraManager();
    // The current camera and the velocity are noted beforehand, as a render that stopped halfway
    // could have changed them without calling a hook.
    Camera* const currentBefore = cameras.GetCurrentCamera();
    const Vector3f velocityBefore = native->GetVelocity();
    // A copy of the whole hook table, while the next line takes a reference to the live one;
    // without the copy the earlier hooks would be lost.
    const CameraRenderHooks hooksBefore = GetCameraRenderHooks();
    CameraRenderHooks& hooks = GetCameraRenderHooks();
    hooks.onDemandRender = [](Camera&) { RenderSteps().push_back("on-demand render"); };
    hooks.preRender = [](Camera&) { RenderSteps().push_back("pre-render"); };
    hooks.fireManagedRender = [](Camera&, bool post) { RenderSteps().push_back(post ? "post-render" : "pre-render event"); };
    hooks.renderGUILayer = [](Camera&) { RenderSteps().push_back("GUI layer"); };
    RenderSteps().clear();

    // Nothing: no render step is taken (not the on-demand callbacks, not the
    // camera's own), the camera does not become the current one, nothing is
    // logged and nothing raised.
    LogCapture log;
    ManagedObject* raised = apitest::RaisedBy([&] { camera->Render(); });
    // Put back straight after the render and before any expectation, so that the counting hooks
    // are not left in place for other tests.
    GetCameraRenderHooks() = hooksBefore;
    EXPECT_EQ(raised, nullptr) << apitest::ClassNameOf(raised);
    // front() on an empty list would be invalid, but the streamed part is evaluated only on
    // failure, when the list has an entry. The log check below relies on the same.
    EXPECT_TRUE(RenderSteps().empty()) << RenderSteps().front();
    EXPECT_EQ(cameras.GetCurrentCamera(), currentBefore);
    EXPECT_EQ(native->GetVelocity(), velocityBefore);
    EXPECT_EQ(log.Size(), 0u) << log.Messages().front();
}

TEST_F(ScriptingAPI_CameraBindings, TheMainCameraIsTheFirstEnabledOneOnAMainCameraTaggedObject)
{
    // With no camera at all the answer is null, not an exception.
    EXPECT_EQ(qe::Camera::get_main(), nullptr);
    // Enabled but without the tag, this one must not be chosen at any step of the test.
    Camera* untagged = MakeOrthoCamera("Untagged", 0.0f);
    Camera* disabled = MakeOrthoCamera("Disabled", 0.0f);
    Camera* enabled = MakeOrthoCamera("Enabled", 0.0f);
    (void)untagged;
    disabled->GetGameObject().SetTag(5);
    // Its tag stays on for the rest of the test, so the last check also shows that a disabled
    // tagged camera does not block an enabled one.
    disabled->SetEnabled(false);
    EXPECT_EQ(qe::Camera::get_main(), nullptr) << "the only tagged camera is disabled";
    enabled->GetGameObject().SetTag(5);
    EXPECT_EQ(NameOf(qe::Camera::get_main()), "Enabled");
}

TEST_F(ScriptingAPI_CameraBindings, GetAllCamerasListsScreenCamerasByDepthThenRenderTextureCameras)
{
    cameratest::FakeRenderTextures textures;
    GameObject* target = MakeGameObject("Target");
    // The fake files the new texture under an ID of its own. Its record is moved to the ID of a
    // live game object, so that the target set below belongs to an existing object.
    const InstanceID made = textures.Add(64, 64);
    textures.textures[target->GetInstanceID()] = textures.textures[made];
    textures.textures.erase(made);
    // Made in the opposite order of their depths, so a list in order of creation would fail. The
    // offscreen camera has the lowest depth of all and must still come last.
    MakeOrthoCamera("Zero", 0.0f);
    MakeOrthoCamera("MinusOne", -1.0f);
    MakeOrthoCamera("Offscreen", -5.0f)->SetTargetTexture(target->GetInstanceID());
    EXPECT_EQ(qe::Camera::get_allCamerasCount(), 3);

    // A camera on an inactive game object is in no list; it fills the arrays
    // beforehand, so that the nulls written show.
    Transform* spareNode = MakeNode("Spare", nullptr, false);
    // Added by hand to the node made inactive, so it exists as an object, has a wrapper and can
    // fill arrays, while the count stays 3.
    Camera* spare = Make<Camera>();
    spareNode->GetGameObject().AddComponentInternal(spare);
    spare->Reset();
    qe::Camera* filler = Script(spare);

    // A length of -1 stands for a null array. The names are the array's contents after the call,
    // and written is compared only in the rows that do not raise.
    struct Case
    {
        int32_t length;
        int32_t written;
        std::vector<std::string> names;
        const char* exception;
        const char* message;
    };
    const char* kTooSmall = "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                            "Camera.allCamerasCount to get the needed size.";
    // Three cameras are listed. Length 2 is refused with both fillers still in place, length 3
    // fits exactly, and length 5 has its last two elements turned from "Spare" to null.
    for (const Case& c : {Case{-1, 0, {}, "NullReferenceException", "(null)"},
                          Case{2, 0, {"Spare", "Spare"}, "ArgumentException", kTooSmall},
                          Case{3, 3, {"MinusOne", "Zero", "Offscreen"}, nullptr, nullptr},
                          Case{5, 3, {"MinusOne", "Zero", "Offscreen", "null", "null"}, nullptr, nullptr}})
    {
        SCOPED_TRACE(c.length);
        ManagedArrayOf<qe::Camera*>* array = nullptr;
        if (c.length >= 0)
        {
            array = static_cast<ManagedArrayOf<qe::Camera*>*>(mr::ArrayNew(mr::ClassOf<qe::Camera>(), c.length));
            for (int32_t i = 0; i < c.length; ++i)
                array->Set(i, filler);
        }
        // A value the function cannot return, so a count of 0 would not be mistaken for a call
        // that did nothing.
        int32_t written = -1;
        ManagedObject* raised = apitest::RaisedBy([&] { written = qe::Camera::GetAllCameras(array); });
        if (c.exception != nullptr)
        {
            EXPECT_EQ(apitest::ClassNameOf(raised), c.exception);
            EXPECT_EQ(apitest::MessageOf(raised), c.message);
        }
        else
        {
            EXPECT_EQ(raised, nullptr);
            EXPECT_EQ(written, c.written);
        }
        std::vector<std::string> names;
        // The null array gives an empty list, which matches the empty names of its row.
        for (int32_t i = 0; array != nullptr && i < array->length; ++i)
            names.push_back(NameOf(array->Get(i)));
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ScriptingAPI_CameraBindings, TheRayCastsCastOnlyWhatCanHitAndOnlyOnTheCamerasMasksWithoutLayerTwo)
{
    apitest::FakePhysicsWorld world;
    Camera* native = MakeOrthoCamera("Eye", 0.0f);
    // Layers 1 and 2 are in both masks. Hero is on layer 1 and can be hit; Hidden is on layer 2
    // and is kept out only by the fixed exclusion.
    native->SetCullingMask(0x0F);
    native->SetEventMask(0x36);
    qe::Camera* camera = Script(native);
    GameObject* hero = MakeReceiver("Hero", 1);
    GameObject* hidden = MakeReceiver("Hidden", 2);
    // Hidden takes the x range from -10 to 0 and Hero the one from 0 to 10, so an origin at x = 1
    // aims at Hero and one at x = -1 at Hidden.
    world.Add2D(*hidden, -10.0f, 0.0f);
    world.Add3D(*hidden, -10.0f, 0.0f);
    world.Add2D(*hero, 0.0f, 10.0f);
    world.Add3D(*hero, 0.0f, 10.0f);
    qe::GameObject* heroScript = static_cast<qe::GameObject*>(WrapperOf(hero));

    // casts and hits are separate because a refused call and a cast that finds nothing both return
    // null; only the fake world's record tells them apart.
    struct Case
    {
        const char* name;
        qe::Vector3 origin;
        qe::Vector3 direction;
        float distance;
        bool casts;
        bool hits;
    };
    // Used on both sides of the limit: half of it is refused without a cast, the value itself is
    // cast. For the direction it is the limit of 1e-5 itself that is refused.
    const float kEpsilon = 1.1920929e-7f;
    for (const Case& c : {Case{"distance 0", qe::Vector3(1, 0, 0), qe::Vector3(0, 0, 1), 0.0f, false, false},
                          Case{"distance below epsilon", qe::Vector3(1, 0, 0), qe::Vector3(0, 0, 1), kEpsilon * 0.5f,
                               false, false},
                          Case{"zero direction", qe::Vector3(1, 0, 0), qe::Vector3(0, 0, 0), 10.0f, false, false},
                          Case{"direction of length 1e-5", qe::Vector3(1, 0, 0), qe::Vector3(0, 1e-5f, 0), 10.0f,
                               false, false},
                          Case{"hit", qe::Vector3(1, 0, 0), qe::Vector3(0, 0, 4), 10.0f, true, true},
                          Case{"at the epsilon", qe::Vector3(1, 0, 0), qe::Vector3(0, 0, 4), kEpsilon, true, true},
                          Case{"only layer 2 there", qe::Vector3(-1, 0, 0), qe::Vector3(0, 0, 1), 10.0f, true, false}})
    {
        for (bool is2D : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (is2D ? " (2D)" : " (3D)"));
            // Cleared for each call, so the number of recorded casts belongs to this row and
            // dimension alone.
            world.casts.clear();
            qe::Ray ray;
            ray.m_Origin = c.origin;
            ray.m_Direction = c.direction;
            // The mask argument takes no part.
            qe::GameObject* hit = is2D ? camera->RaycastTry2D(ray, c.distance, 0x7FFFFFFF)
                                       : camera->RaycastTry(ray, c.distance, 0x7FFFFFFF);
            EXPECT_EQ(hit, c.hits ? heroScript : nullptr);
            // An ASSERT, because the record's first element is read below.
            ASSERT_EQ(world.casts.size(), c.casts ? 1u : 0u);
            if (!c.casts)
                continue;
            const apitest::FakePhysicsWorld::Cast& cast = world.casts[0];
            EXPECT_EQ(cast.is2D, is2D);
            EXPECT_EQ(cast.layerMask, 0x02) << "culling 0x0F AND event 0x36 without bit 2";
            EXPECT_EQ(cast.distance, c.distance);
            // The casting rows with direction (0, 0, 4) would show 4 here if the ray were passed
            // on as given.
            EXPECT_FLOAT_EQ(cast.direction.z, 1.0f) << "normalised";
            if (!is2D)
                EXPECT_EQ(cast.queryTriggerInteraction, 0);
        }
    }

    // Without the modules nothing is cast and nothing is hit.
    world.casts.clear();
    // The setters return the modules they replace. These are put back at the end, while the fake
    // world still exists.
    IPhysics2D* physics2D = SetIPhysics2D(nullptr);
    IRaycast* physics3D = SetIRaycast(nullptr);
    qe::Ray ray;
    ray.m_Origin = qe::Vector3(1, 0, 0);
    ray.m_Direction = qe::Vector3(0, 0, 1);
    EXPECT_EQ(camera->RaycastTry(ray, 10.0f, -1), nullptr);
    EXPECT_EQ(camera->RaycastTry2D(ray, 10.0f, -1), nullptr);
    EXPECT_TRUE(world.casts.empty());
    SetIPhysics2D(physics2D);
    SetIRaycast(physics3D);
}

// The light and the GUI texture over the graphics fixture (textures made by
// scripts).
class ScriptingAPI_LightAndGUITexture : public apitest::GraphicsAPITest
{
protected:
    // The base classes are registered first, then the ones these tests add; the components made
    // below can only be created once their classes are known.
    void RegisterExtraClasses() override
    {
        apitest::GraphicsAPITest::RegisterExtraClasses();
        Cubemap::RegisterClass();
        Light::RegisterClass();
        GUIElement::RegisterClass();
        GUITexture::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        apitest::GraphicsAPITest::InitializeExtraClasses();
        Light::InitializeClass();
        GUITexture::InitializeClass();
    }
    void TearDown() override
    {
        // The base teardown comes first and the class cleanup after it, in the reverse of the
        // order of initialisation.
        apitest::GraphicsAPITest::TearDown();
        GUITexture::CleanupClass();
        Light::CleanupClass();
    }

    // Attaches the component before resetting it, so a test starts from the reset values, such as
    // the grey checked for the GUI texture. The game object keeps the component; the pointer is
    // only for looking at it.
    template<class T>
    T* MakeComponent(const char* name)
    {
        GameObject* gameObject = MakeGameObject(name);
        T* component = Make<T>();
        gameObject->AddComponentInternal(component);
        component->Reset();
        return component;
    }
};

TEST_F(ScriptingAPI_LightAndGUITexture, TheLightsColourIsItsSharedDatas)
{
    Light* native = MakeComponent<Light>("Sun");
    qe::Light* light = static_cast<qe::Light*>(WrapperOf(native));
    ASSERT_NE(light, nullptr);
    // Each channel has a different value, so channels swapped on the way in or out would show. The
    // native side is read for two of them and the script's getter for the other two.
    light->set_color(qe::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(native->GetColor().r, 0.25f);
    EXPECT_EQ(native->GetColor().b, 0.75f);
    const qe::Color color = light->get_color();
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.a, 1.0f);
}

TEST_F(ScriptingAPI_LightAndGUITexture, TheGUITexturesColourAndTextureAreStored)
{
    GUITexture* native = MakeComponent<GUITexture>("Inset");
    qe::GUITexture* element = static_cast<qe::GUITexture*>(WrapperOf(native));
    ASSERT_NE(element, nullptr);
    // Read before anything is set, so it shows the value Reset left and not one stored by the
    // script.
    EXPECT_EQ(element->get_color().r, 0.5f) << "the reset colour";
    element->set_color(qe::Color(1.0f, 0.0f, 0.25f, 0.5f));
    EXPECT_EQ(native->GetColor().b, 0.25f);
    EXPECT_EQ(element->get_color().a, 0.5f);

    qe::Texture2D* texture = quarnapi::NewTexture2D(16, 8, 4, Bool::From(true));
    element->set_texture(texture);
    // An ASSERT, as the width is read through this pointer next; 16 is the width the script's
    // texture was made with.
    ASSERT_NE(native->GetTexture(), nullptr);
    EXPECT_EQ(native->GetTexture()->GetWidth(), 16);
    // Null is a valid texture and clears the stored one without raising.
    element->set_texture(nullptr);
    EXPECT_EQ(native->GetTexture(), nullptr);

    DestroyGameObjectHierarchy(native->GetGameObject());
    // The same null argument as before now raises, so it is the destroyed receiver that is refused
    // and not the texture.
    ManagedObject* raised = apitest::RaisedBy([&] { element->set_texture(nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}
}  // namespace
