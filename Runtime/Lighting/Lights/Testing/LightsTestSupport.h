// Test support for lights: the fixture over a LightWorld, and a recording
// double of the light services (halos, flares, render settings). Included by
// tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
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
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"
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
    // The values of one UpdateHalo call; the handle goes to the log instead, and the light is not
    // kept.
    struct Halo
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
        uint32_t layerMask;
    };

    // Installs itself as the current services for its lifetime and puts the previous ones back at
    // the end. Nested instances must therefore be destroyed in reverse order. One declared in a
    // test body is gone before TearDown destroys the world, so that clean-up is not recorded here.
    RecordingLightServices() : m_Previous(SetLightServices(this)) {}
    ~RecordingLightServices() override { SetLightServices(m_Previous); }
    // A copy would restore m_Previous a second time from its own destructor.
    RecordingLightServices(const RecordingLightServices&) = delete;
    RecordingLightServices& operator=(const RecordingLightServices&) = delete;

    // The request is logged even when it is refused. A refusal returns 0, which is never a handle
    // here as counting starts at 1, and uses up no number.
    int32_t AddHalo() override
    {
        log.push_back("add halo");
        return refuseHalos ? 0 : nextHalo++;
    }
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask,
                    Light&) override
    {
        log.push_back("update halo " + std::to_string(handle));
        // Overwritten by each update, whichever halo it is for; the log keeps the order of the
        // calls.
        lastHalo = Halo{position, color, size, layerMask};
    }
    void DeleteHalo(int32_t handle) override { log.push_back("delete halo " + std::to_string(handle)); }

    // Just the ID in knownFlare resolves, and the query leaves no log entry.
    bool ResolveFlare(InstanceID flare) override { return flare == knownFlare; }
    int32_t AddFlare() override
    {
        log.push_back("add flare");
        // The first flare gets 0, so unlike with halos 0 is a valid handle.
        return nextFlare++;
    }
    void UpdateFlare(int32_t handle, InstanceID, const Vector3f& position, bool infinite, const ColorRGBAf&,
                     uint32_t, uint32_t ignoreLayers, float, float) override
    {
        // An infinite flare shows in the text, for example "update flare 0 infinite".
        log.push_back("update flare " + std::to_string(handle) + (infinite ? " infinite" : ""));
        lastFlarePosition = position;
        lastIgnoreLayers = ignoreLayers;
    }
    void DeleteFlare(int32_t handle) override { log.push_back("delete flare " + std::to_string(handle)); }

    float GetHaloStrength() override { return haloStrength; }
    float GetFlareStrength() override { return 1.0f; }
    float GetFlareFadeSpeed() override { return 3.0f; }
    // Command buffers are not modelled: a copy comes back null, a release does nothing, and
    // neither is logged.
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

// The fixture over a LightWorld made for each test.
class LightTest : public ::testing::Test
{
protected:
    // A derived fixture that overrides this must call it before making objects, because the
    // helpers below use m_World unchecked.
    void SetUp() override { m_World = std::make_unique<LightWorld>(); }
    // Destroys the world while the members of derived fixtures, such as a recording device, still
    // exist. References to light records held by a fixture are to be released before this call, as
    // ForwardLightTest does.
    void TearDown() override { m_World.reset(); }

    template<class T>
    T* Make(MemoryLabel label = kMemBaseObject)
    {
        T* object = m_World->Make<T>(label);
        // The failure is recorded but does not stop the test, so the caller still receives the
        // null.
        EXPECT_NE(object, nullptr);
        return object;
    }
    Light* MakeLight(int32_t type = kLightPoint, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                     bool active = true, const char* name = "Light")
    {
        return m_World->MakeLight(type, position, active, name);
    }
    static Transform& TransformOf(Light& light) { return LightWorld::TransformOf(light); }
    Texture* MakeCookie(int width, int height, bool cube)
    {
        Texture* texture = m_World->MakeCookie(width, height, cube);
        // Null here means that the texture could not be initialised at that size.
        EXPECT_NE(texture, nullptr);
        return texture;
    }

private:
    std::unique_ptr<LightWorld> m_World;
};
}  // namespace lightstest
