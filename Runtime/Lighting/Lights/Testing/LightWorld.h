// A world of lights for tests and benchmarks (no test framework needed).
// Included by tests and benchmarks only.
#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightList.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace lightstest
{
// A world of lights for tests and benchmarks: a class registry of its own
// (game objects, real transforms, behaviours, Light, the texture classes for
// cookies), the message handler, the behaviour managers, the light list and
// the global job queue. Lights are made on game objects with a real
// Transform. Objects made here are destroyed with the world.
class LightWorld
{
public:
    LightWorld()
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

    ~LightWorld()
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

    LightWorld(const LightWorld&) = delete;
    LightWorld& operator=(const LightWorld&) = delete;

    template<class T>
    T* Make(MemoryLabel label = kMemBaseObject)
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, label, ObjectCreationMode::CreateDefault));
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

    // A texture of that size: a 2D texture, or a cubemap; null when it
    // cannot be made.
    Texture* MakeCookie(int width, int height, bool cube)
    {
        Texture2D* texture = cube ? Make<Cubemap>() : Make<Texture2D>();
        texture->Reset();
        if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, cube ? 6 : 1, 1, nullptr))
            return nullptr;
        return texture;
    }

private:
    jobstest::GlobalQueueScope m_JobQueue;
    std::vector<InstanceID> m_Created;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
};

}  // namespace lightstest
