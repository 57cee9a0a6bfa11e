// Test support for materials drawn on a real OpenGL ES 3 device: the device
// opened as the global one with the registry's property names and the shader
// runtime started, a scope with the material class and the global pass
// context, and a material's shared data from a data-builder shader asset.
// Included by tests only.
#pragma once

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/Testing/ProgramGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"

#include <memory>
#include <vector>

namespace materialtest
{
// Opens a width x height OpenGL ES 3 device into `real` and makes it the
// global program device in `environment`, keeping the device's property
// names the registry's (the material sheets use those); starts the shader
// runtime. False, with `environment` left empty, when this machine has no
// OpenGL ES context.
inline bool OpenRealDeviceGLES(std::unique_ptr<glestest::RealDeviceGLES>& real,
                               std::unique_ptr<glestest::ScopedProgramEnvironmentGLES>& environment, int width,
                               int height)
{
    const ShaderPropertyNameFunction registryNames = SetShaderPropertyNameFunction(nullptr);
    SetShaderPropertyNameFunction(registryNames);
    real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, width, height));
    if (!real->Ready())
        return false;
    environment.reset(new glestest::ScopedProgramEnvironmentGLES(real->device));
    SetShaderPropertyNameFunction(registryNames);
    if (Tintwork::GetParserStateStack() == nullptr)
        StartShaderRuntime();
    return true;
}

// The material class registered (with the derived ranges of every class
// registered so far) and the global pass context, for the scope; at the
// end the material class is cleaned up, the shader reports cleared and a
// context made here destroyed.
class ScopedMaterialPassContext
{
public:
    ScopedMaterialPassContext()
    {
        Material::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        Shader::ClearReportQueues();
    }
    ~ScopedMaterialPassContext()
    {
        Material::CleanupClass();
        Shader::ClearReportQueues();
        SetCurrentShaderName("");
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
    }
    ScopedMaterialPassContext(const ScopedMaterialPassContext&) = delete;
    ScopedMaterialPassContext& operator=(const ScopedMaterialPassContext&) = delete;

private:
    bool m_CreatedContext = false;
};

// A material of a new shader holding the asset, both added to `objects` for
// the caller to delete; returns the material's shared data retained (the
// caller releases it), or null when the shader is not supported here.
inline SharedMaterialData* RetainMaterialDataFromAsset(const ShaderAssetDesc& desc, std::vector<Object*>& objects)
{
    Shader* shader = shadertest::NewShaderFromAsset(desc);
    objects.push_back(shader);
    if (!shader->IsSupported())
        return nullptr;
    Material* material = Material::NewFromShader(shader, 0);
    objects.push_back(material);
    return material->RetainSharedData();
}
}  // namespace materialtest
