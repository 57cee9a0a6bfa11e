// Test support for lights: a fixture with a class registry of its own (game
// objects, real transforms, behaviours, Light, the texture classes for
// cookies), the message handler, the behaviour managers and the global light
// list; a recording double of the light services (halos, flares, render
// settings). Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace lightstest
{
// Halo and flare managers and render settings that record what they are
// asked; handles count up from 1 (flares from 0).
class RecordingLightServices : public LightServices
{
public:
    struct Halo
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        uint32_t layerMask;
    };

    RecordingLightServices() : m_Previous(SetLightServices(this)) {}
    ~RecordingLightServices() override { SetLightServices(m_Previous); }
    RecordingLightServices(const RecordingLightServices&) = delete;
    RecordingLightServices& operator=(const RecordingLightServices&) = delete;

    int32_t AddHalo() override
    {
        log.push_back("add halo");
        return refuseHalos ? 0 : nextHalo++;
    }
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask,
                    Light&) override
    {
        log.push_back("update halo " + std::to_string(handle));
        lastHalo = Halo{position, color, size, layerMask};
    }
    void DeleteHalo(int32_t handle) override { log.push_back("delete halo " + std::to_string(handle)); }

    bool ResolveFlare(InstanceID flare) override { return flare == knownFlare; }
    int32_t AddFlare() override
    {
        log.push_back("add flare");
        return nextFlare++;
    }
    void UpdateFlare(int32_t handle, InstanceID, const Vector3f& position, bool infinite, const ColorRGBAf&,
                     uint32_t, uint32_t ignoreLayers, float, float) override
    {
        log.push_back("update flare " + std::to_string(handle) + (infinite ? " infinite" : ""));
        lastFlarePosition = position;
        lastIgnoreLayers = ignoreLayers;
    }
    void DeleteFlare(int32_t handle) override { log.push_back("delete flare " + std::to_string(handle)); }

    float GetHaloStrength() override { return haloStrength; }
    float GetFlareStrength() override { return 1.0f; }
    float GetFlareFadeSpeed() override { return 3.0f; }
    RenderingCommandBuffer* CopyCommandBuffer(const RenderingCommandBuffer&) override { return nullptr; }
    void ReleaseCommandBuffer(RenderingCommandBuffer*) override {}

    std::vector<std::string> log;
    float haloStrength = 0.5f;
    bool refuseHalos = false;
    InstanceID knownFlare = 4242;
    int32_t nextHalo = 1;
    int32_t nextFlare = 0;
    Halo lastHalo{};
    Vector3f lastFlarePosition;
    uint32_t lastIgnoreLayers = 0;

private:
    LightServices* m_Previous;
};

// The fixture. Lights are made on game objects with a real Transform; the
// light list and the global job queue exist.
class LightTest : public ::testing::Test
{
protected:
    jobstest::GlobalQueueScope m_JobQueue;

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
        Light::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Cubemap::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Light::InitializeClass();
        GetMessageHandler().ResolveAll();
        CreateLightList();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        DestroyLightList();
        Light::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    T* Make(MemoryLabel label = kMemBaseObject)
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, label, ObjectCreationMode::CreateDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A reset light of that type on a game object with a Transform at
    // 'position', facing along +z; activated when 'active' is set (the light
    // then enters the list).
    Light* MakeLight(int32_t type = kLightPoint, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                     bool active = true, const char* name = "Light")
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = Make<Transform>();
        Light* light = Make<Light>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(light);
        transform->SetPosition(position);
        light->Reset();
        light->GetWritableLightData().m_Type = type;
        light->UpdateAfterChange();
        if (active)
            go->SetActive(true);
        return light;
    }

    static Transform& TransformOf(Light& light)
    {
        return *static_cast<Transform*>(light.GetGameObject().GetTransform());
    }

    // A texture of that size: a 2D texture, or a cubemap.
    Texture* MakeCookie(int width, int height, bool cube)
    {
        Texture2D* texture = cube ? Make<Cubemap>() : Make<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, cube ? 6 : 1, 1, nullptr));
        return texture;
    }

private:
    std::vector<InstanceID> m_Created;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
};
}  // namespace lightstest
