// Test support for the sky: a camera fixture (Cameras from the camera test
// support) whose class registry also holds Light and Material, with the
// shader runtime and the global pass context. The device is the test's:
// a recording program device or a real OpenGL ES one. Included by tests
// only.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Camera/RenderLoops/Skybox.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace skytest
{
class SkyTest : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        if (Tintwork::GetParserStateStack() == nullptr)
            StartShaderRuntime();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        Shader::ClearReportQueues();
    }
    void TearDown() override
    {
        ReleaseSkyboxMeshes();
        for (Object* object : m_Assets)
            DeleteObject(object);
        m_Assets.clear();
        Material::CleanupClass();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        cameratest::CameraTest::TearDown();
        Light::CleanupClass();
    }
    void RegisterMoreClasses() override
    {
        Light::RegisterClass();
        NamedObject::RegisterClass();
        Material::RegisterClass();
    }
    void InitializeMoreClasses() override { Light::InitializeClass(); }

    // A shader object built from Tintwork text (deleted with the fixture);
    // null when it does not build.
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = QUARN_NEW(Shader, kMemShader)(kMemShader, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(shader);
        m_Assets.push_back(shader);
        return shader->SetScript(text.data(), text.size()) ? shader : nullptr;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::NewFromShader(shader, 0);
        if (material != nullptr)
            m_Assets.push_back(material);
        return material;
    }
    // Keeps an object made elsewhere until the end of the test.
    void Keep(Object* object) { m_Assets.push_back(object); }

    // A directional light on an active game object turned by Euler angles
    // in radians.
    Light* MakeSun(const Vector3f& euler, const ColorRGBAf& colour, float intensity)
    {
        GameObject* go = Make<GameObject>();
        go->SetName("Sun");
        Transform* transform = Make<Transform>();
        Light* light = Make<Light>();
        go->AddComponentInternal(transform);
        go->AddComponentInternal(light);
        transform->SetRotationNotify(EulerToQuaternion(euler));
        light->Reset();
        light->GetWritableLightData().m_Type = kLightDirectional;
        light->SetColor(colour);
        light->SetIntensity(intensity);
        light->UpdateAfterChange();
        go->SetActive(true);
        return light;
    }

private:
    jobstest::GlobalQueueScope m_JobQueue;
    std::vector<Object*> m_Assets;
    bool m_CreatedContext = false;
};
}  // namespace skytest
