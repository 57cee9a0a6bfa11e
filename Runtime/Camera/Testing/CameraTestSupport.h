// Test support for cameras: a fixture with a class registry of its own
// (game objects, real transforms, behaviours, Camera, GraphicsSettings), the
// message handler, the behaviour managers, a screen of a chosen size and the
// camera manager; recording doubles of the render sequence, the renderer
// scene and the render textures. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/ScreenManager.h"

namespace cameratest
{
// A screen of a fixed size.
class FixedScreen : public ScreenManager
{
public:
    FixedScreen(int32_t width, int32_t height) : width(width), height(height) {}
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }

    int32_t width;
    int32_t height;
};

// Render textures by instance ID with their sizes and surfaces; releases are
// recorded.
class FakeRenderTextures : public RenderTextureServices
{
public:
    struct Texture
    {
        int32_t width;
        int32_t height;
        GfxRenderSurface color;
        GfxRenderSurface depth;
    };

    FakeRenderTextures() : m_Previous(SetRenderTextureServices(this)) {}
    ~FakeRenderTextures() override { SetRenderTextureServices(m_Previous); }
    FakeRenderTextures(const FakeRenderTextures&) = delete;
    FakeRenderTextures& operator=(const FakeRenderTextures&) = delete;

    // Adds a texture under a made-up instance ID (even and positive, like a
    // file object's).
    InstanceID Add(int32_t width, int32_t height)
    {
        const InstanceID id = 1000 + 2 * static_cast<InstanceID>(textures.size());
        Texture& texture = textures[id];
        texture.width = width;
        texture.height = height;
        texture.color = GfxRenderSurface{};
        texture.color.width = width;
        texture.color.height = height;
        texture.color.colorSurface = 1;
        texture.depth = texture.color;
        texture.depth.colorSurface = 0;
        return id;
    }

    bool IsRenderTexture(InstanceID texture) override { return textures.count(texture) != 0; }
    bool GetSize(InstanceID texture, int32_t& outWidth, int32_t& outHeight) override
    {
        auto it = textures.find(texture);
        if (it == textures.end())
            return false;
        outWidth = it->second.width;
        outHeight = it->second.height;
        return true;
    }
    GfxRenderSurface* GetColorSurface(InstanceID texture) override
    {
        auto it = textures.find(texture);
        return it != textures.end() ? &it->second.color : nullptr;
    }
    GfxRenderSurface* GetDepthSurface(InstanceID texture) override
    {
        auto it = textures.find(texture);
        return it != textures.end() ? &it->second.depth : nullptr;
    }
    void Release(InstanceID texture) override { released.push_back(texture); }
    void SetBackBufferActive() override { ++backBufferActivations; }

    std::map<InstanceID, Texture> textures;
    std::vector<InstanceID> released;
    int backBufferActivations = 0;

private:
    RenderTextureServices* m_Previous;
};

// A render sequence that writes what it is asked into a log ("cull Name",
// "render Name 4", "release") and draws each rendered camera on the global
// device when there is one: its pixel rect as the viewport, then a clear
// with its background colour. onCull runs inside the culling call.
struct CullingResultsStub
{
};

class RecordingRenderSequence : public CameraRenderSequence
{
public:
    RecordingRenderSequence() : m_Previous(SetCameraRenderSequence(this)) {}
    ~RecordingRenderSequence() override { SetCameraRenderSequence(m_Previous); }
    RecordingRenderSequence(const RecordingRenderSequence&) = delete;
    RecordingRenderSequence& operator=(const RecordingRenderSequence&) = delete;

    CameraCullingResults* CreateCullingResults() override
    {
        ++liveResults;
        return reinterpret_cast<CameraCullingResults*>(new CullingResultsStub());
    }
    void DestroyCullingResults(CameraCullingResults* results) override
    {
        --liveResults;
        log.push_back("release");
        delete reinterpret_cast<CullingResultsStub*>(results);
    }
    void CullForRendering(Camera& camera, CameraCullingResults&) override
    {
        log.push_back(std::string("cull ") + camera.GetGameObject().GetName());
        current.push_back(GetCurrentCamera() == &camera);
        if (onCull)
            onCull(camera);
    }
    void RenderCulled(Camera& camera, CameraCullingResults&, uint32_t renderFlags) override
    {
        log.push_back(std::string("render ") + camera.GetGameObject().GetName() + " " + std::to_string(renderFlags));
        if (HasGfxDevice())
        {
            const RectInt rect = camera.GetPixelRectInt();
            GetGfxDevice().SetViewportRect(rect.x, rect.y, rect.width, rect.height);
            GetGfxDevice().ClearTarget(7, camera.GetBackgroundColor(), 1.0f, 0);
        }
        if (onRender)
            onRender(camera);
    }

    std::vector<std::string> log;
    // Per culling call: whether the camera was the manager's current one.
    std::vector<bool> current;
    int liveResults = 0;
    std::function<void(Camera&)> onCull;
    std::function<void(Camera&)> onRender;

private:
    CameraRenderSequence* m_Previous;
};

// A renderer scene that writes its calls into a log ("rebuild",
// "removals", "bounds", "global intermediates", "intermediates Name",
// "lights", "renderer updates", "probes", "previous matrices",
// "visibility").
class RecordingRendererScene : public RendererSceneServices
{
public:
    RecordingRendererScene() : m_Previous(SetRendererSceneServices(this)) {}
    ~RecordingRendererScene() override { SetRendererSceneServices(m_Previous); }
    RecordingRendererScene(const RecordingRendererScene&) = delete;
    RecordingRendererScene& operator=(const RecordingRendererScene&) = delete;

    void SavePreviousMatrices() override { log.push_back("previous matrices"); }
    void EndFrameVisibility() override { log.push_back("visibility"); }
    void PerformPendingRebuild() override { log.push_back("rebuild"); }
    void ApplyPendingRemovals() override { log.push_back("removals"); }
    void UpdateDirtyBounds() override { log.push_back("bounds"); }
    void ClearGlobalIntermediateRenderers() override { log.push_back("global intermediates"); }
    void ClearCameraIntermediateRenderers(Camera& camera) override
    {
        log.push_back(std::string("intermediates ") + camera.GetGameObject().GetName());
    }
    void UpdateLights() override { log.push_back("lights"); }
    void ApplyRendererUpdates() override { log.push_back("renderer updates"); }
    void UpdateReflectionProbes() override { log.push_back("probes"); }

    std::vector<std::string> log;

private:
    RendererSceneServices* m_Previous;
};

// The fixture. Cameras are made on active game objects with a real
// Transform; the screen is 640 x 480 unless a test changes it.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        Camera::RegisterClass();
        GraphicsSettings::RegisterClass();
        RegisterMoreClasses();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Camera::InitializeClass();
        InitializeMoreClasses();
        GetMessageHandler().ResolveAll();

        m_Screen = new FixedScreen(640, 480);
        m_PreviousScreen = ExchangeScreenManager(m_Screen);
        CameraManager::Create();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        CameraManager::Destroy();
        delete ExchangeScreenManager(m_PreviousScreen);
        Camera::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Hooks for fixtures that need more classes: registration, and their
    // class start-up (message handlers) before the handlers are resolved.
    virtual void RegisterMoreClasses() {}
    virtual void InitializeMoreClasses() {}

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A reset camera of that depth on a game object with a Transform; the
    // game object is activated when active is set (the camera then enters
    // the manager).
    Camera* MakeCamera(const char* name, float depth = 0.0f, bool active = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        Camera* camera = Make<Camera>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(camera);
        camera->Reset();
        camera->SetDepth(depth);
        if (active)
            go->SetActive(true);
        return camera;
    }

    static Transform& TransformOf(Camera& camera)
    {
        return *static_cast<Transform*>(camera.GetGameObject().GetTransform());
    }

    // The names of the game objects of the listed cameras, in list order.
    static std::vector<std::string> Names(const CameraManager::CameraList& list)
    {
        std::vector<std::string> names;
        for (InstanceID id : list)
        {
            Camera* camera = PPtr<Camera>::FromInstanceID(id).Dereference();
            names.push_back(camera != nullptr ? camera->GetGameObject().GetName() : "?");
        }
        return names;
    }

    FixedScreen* m_Screen = nullptr;

private:
    std::vector<InstanceID> m_Created;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
};
}  // namespace cameratest
