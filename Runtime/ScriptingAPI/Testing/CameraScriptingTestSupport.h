// Test support of the camera natives and the mouse-event sender: the
// scripting fixture with cameras (a 640 x 480 screen, the camera manager),
// the GUI layer with GUI textures as the elements it hits, an input
// manager a test drives frame by frame, a render-texture double, and a small
// fake of the 2D and 3D physics modules installed in their slots: boxes that
// a cast hits when its origin's x lies in the box's range and the box's
// layer is in the cast's mask; every cast is recorded. A script class that
// journals the seven mouse messages is in the test assembly. Included by
// tests and benchmarks only.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/KeyCodes.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptingAPI/SendMouseEvents.h"

namespace apitest
{
// A script that journals the mouse messages it receives as
// "<object name>.<message>" (Journal()).
struct MouseReceiverScript : QuarnEngine::MonoBehaviour
{
    void OnMousePress();
    void OnMouseClick();
    void OnMouseRelease();
    void OnMouseDrag();
    void OnMouseEnter();
    void OnMouseHover();
    void OnMouseLeave();
};

// The fake physics modules.
class FakePhysicsWorld : public IPhysics2D, public IRaycast
{
public:
    struct Box
    {
        bool is2D;
        float minX;
        float maxX;
        GameObject* target;
    };
    struct Cast
    {
        bool is2D;
        Vector3f origin;
        Vector3f direction;
        float distance;
        int32_t layerMask;
        int32_t queryTriggerInteraction;
    };

    FakePhysicsWorld() : m_Previous2D(SetIPhysics2D(this)), m_Previous3D(SetIRaycast(this)) {}
    ~FakePhysicsWorld() override
    {
        SetIPhysics2D(m_Previous2D);
        SetIRaycast(m_Previous3D);
    }
    FakePhysicsWorld(const FakePhysicsWorld&) = delete;
    FakePhysicsWorld& operator=(const FakePhysicsWorld&) = delete;

    void Add2D(GameObject& target, float minX, float maxX) { boxes.push_back(Box{true, minX, maxX, &target}); }
    void Add3D(GameObject& target, float minX, float maxX) { boxes.push_back(Box{false, minX, maxX, &target}); }

    // IRaycast's particle queries: the cameras never ask them.
    int32_t BatchSphereCast(const ParticleCastQuery*, int32_t, ParticleCastHit*, uint32_t, bool, int32_t, int32_t,
                            bool) override
    {
        return 0;
    }
    void TestTriggerQueries(ParticleTriggerQuery*, int32_t, Quarn::Component* const*, int32_t) override {}

    // IPhysics2D
    void Simulate() override {}
    void Interpolate() override {}
    ScriptingObjectPtr CreateScriptCollision2D(const void*) override { return nullptr; }
    bool GetRayIntersection(const Physics2DRay& ray, int32_t layerMask, RaycastHit2D&, float distance) override
    {
        casts.push_back(Cast{true, ray.origin, ray.direction, distance, layerMask, -1});
        return Find(true, ray.origin.x, layerMask, m_Hit2D);
    }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return m_Hit2D; }
    int32_t BatchCircleCast(const BatchCircleCastRequest2D*, int32_t, BatchCircleCastResult2D*, int32_t,
                            int32_t) override
    {
        return 0;
    }
    int32_t CollidersFromInstanceIDs(const int32_t*, int32_t, Collider2D**) override { return 0; }
    void TestSegmentsAgainstColliders(ParticleSegment2D*, int32_t, Collider2D* const*, int32_t) override {}

    // IRaycast
    bool Raycast(const Ray& ray, float distance, int32_t layerMask, int32_t queryTriggerInteraction,
                 RaycastHit& outHit) override
    {
        casts.push_back(Cast{false, ray.origin, ray.direction, distance, layerMask, queryTriggerInteraction});
        outHit = RaycastHit();
        return Find(false, ray.origin.x, layerMask, m_Hit3D);
    }
    GameObject* GetHitGameObject(const RaycastHit&) override { return m_Hit3D; }

    std::vector<Box> boxes;
    std::vector<Cast> casts;

private:
    bool Find(bool is2D, float x, int32_t layerMask, GameObject*& outHit)
    {
        outHit = nullptr;
        for (const Box& box : boxes)
        {
            if (box.is2D != is2D || !(x >= box.minX && x < box.maxX))
                continue;
            if ((static_cast<uint32_t>(layerMask) & (1u << box.target->GetLayer())) == 0)
                continue;
            outHit = box.target;
            return true;
        }
        return false;
    }

    IPhysics2D* m_Previous2D;
    IRaycast* m_Previous3D;
    GameObject* m_Hit2D = nullptr;
    GameObject* m_Hit3D = nullptr;
};

// The fixture. Cameras are orthographic (size 5) at z = -10 looking along
// +z, so on the 640 x 480 screen a mouse x of 0 to 640 casts from world x
// -20/3 to 20/3 (plus the camera's own x).
class CameraScriptingTest : public ScriptingAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        InputManager::RegisterClass();
        Camera::RegisterClass();
        GraphicsSettings::RegisterClass();
        Texture::RegisterClass();
        GUIElement::RegisterClass();
        GUILayer::RegisterClass();
        GUITexture::RegisterClass();
        RegisterMoreCameraClasses();
    }
    void InitializeExtraClasses() override
    {
        Camera::InitializeClass();
        GUILayer::InitializeClass();
        GUITexture::InitializeClass();
    }
    virtual void RegisterMoreCameraClasses() {}

    void SetUp() override
    {
        ScriptingAPITest::SetUp();
        if (HasFatalFailure())
            return;
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_Screen = new cameratest::FixedScreen(640, 480);
        m_PreviousScreen = ExchangeScreenManager(m_Screen);
        CameraManager::Create();
        m_Input = Make<InputManager>();
        GetManagerContext().SetManager(ManagerContext::kInputManager, m_Input);
        ResetMouseEvents();
        Journal().clear();
    }

    void TearDown() override
    {
        ResetMouseEvents();
        GetManagerContext().SetManager(ManagerContext::kInputManager, nullptr);
        ScriptingAPITest::TearDown();
        CameraManager::Destroy();
        delete ExchangeScreenManager(m_PreviousScreen);
        GUITexture::CleanupClass();
        GUILayer::CleanupClass();
        Camera::CleanupClass();
    }

    // The sender's state as at start-up: no hits, no camera buffer.
    static void ResetMouseEvents()
    {
        QuarnEngine::SendMouseEventsStatics& statics =
            mr::StaticsOf<QuarnEngine::SendMouseEvents, QuarnEngine::SendMouseEventsStatics>();
        for (auto* hits : {statics.lastHits, statics.pressedHits, statics.currentHits})
        {
            for (int32_t i = 0; i < hits->length; ++i)
                (*hits)[i] = QuarnEngine::SendMouseEventsHitInfo{nullptr, nullptr};
        }
        statics.cameraBuffer = nullptr;
        statics.mouseUsedByGui = Bool::From(false);
    }

    // An orthographic camera of that depth at (x, 0, -10) on an active game
    // object, with a GUI layer when asked.
    Camera* MakeOrthoCamera(const char* name, float depth, float x = 0.0f, bool guiLayer = false)
    {
        Transform* transform = MakeNode(name, nullptr, false);
        transform->SetPosition(Vector3f(x, 0.0f, -10.0f));
        GameObject& gameObject = transform->GetGameObject();
        Camera* camera = Make<Camera>();
        gameObject.AddComponentInternal(camera);
        camera->Reset();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetDepth(depth);
        if (guiLayer)
        {
            GUILayer* layer = Make<GUILayer>();
            gameObject.AddComponentInternal(layer);
            layer->Reset();
        }
        gameObject.SetActive(true);
        return camera;
    }

    // A game object journaling the mouse messages.
    GameObject* MakeReceiver(const char* name, uint32_t layer = 0)
    {
        GameObject* gameObject = MakeGameObject(name);
        gameObject->SetLayer(layer);
        std::string error;
        EXPECT_NE(AddComponent(*gameObject, CLASS_MonoBehaviour, mr::ClassOf<MouseReceiverScript>(), &error), nullptr);
        EXPECT_TRUE(error.empty()) << error;
        return gameObject;
    }

    // A receiving GUI texture (without a texture) covering the rectangle
    // (pixels from the camera rect's lower left), registered at once.
    GameObject* MakeGUIReceiver(const char* name, const Rectf& rect, float z = 0.0f)
    {
        GameObject* gameObject = MakeReceiver(name);
        Transform* transform = static_cast<Transform*>(gameObject->GetTransform());
        transform->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        transform->SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
        GUITexture* element = Make<GUITexture>();
        element->Reset();
        element->SetPixelInset(rect);
        gameObject->AddComponentInternal(element);
        element->AddToManager();
        GUIElementRegistry::ApplyPendingChanges();
        return gameObject;
    }

    // One frame's input: the mouse position and button 0 (a change of the
    // button since the last frame is a press or a release).
    void SetMouse(float x, float y, bool held)
    {
        m_Input->ClearFrameInput();
        m_Input->SetMousePosition(Vector2f(x, y));
        m_Input->SetKeyState(kKeyCodeMouse0, held);
    }

    static void Dispatch(int32_t skipRTCameras = 1) { quarnapi::SendMouseEventsDoSend(skipRTCameras); }

    cameratest::FixedScreen* m_Screen = nullptr;
    InputManager* m_Input = nullptr;

private:
    ScreenManager* m_PreviousScreen = nullptr;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::MouseReceiverScript);
