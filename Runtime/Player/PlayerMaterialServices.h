// The material layer as the layers below it reach it: the renderers'
// material services (shared render data retained per slot, the default
// material, per-renderer copies, property reads) and the graphics settings'
// shader and material services (feature materials). The player's start-up
// installs both (InstallPlayerMaterialServices) and its shut-down removes
// them. Main thread, except the renderers' calls their header marks for
// jobs.
//
// Empty renderer slots draw with the empty-slot material (no shader: the
// error shader); Renderer.material copies go through
// Material::GetInstanceForRenderer. Shader variant collections are not
// loadable objects, so no collection reference resolves for the warm-up.
#pragma once

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"

class PlayerRendererMaterials : public RendererMaterialServices
{
public:
    SharedMaterialData* RetainSharedData(InstanceID material, int32_t& outCustomRenderQueue) override;
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID material, int32_t& outCustomRenderQueue) override;
    SharedMaterialData* RetainDefaultSharedData() override;
    void ReleaseSharedData(SharedMaterialData* data) override;
    void AddSharedDataReferences(SharedMaterialData* data, int32_t count) override;
    InstanceID GetDefaultMaterial() override;
    InstanceID GetInstanceForRenderer(InstanceID material, Object& renderer) override;
    bool GetFloat(InstanceID material, FastPropertyName name, float& outValue) override;
    bool GetVector(InstanceID material, FastPropertyName name, Vector4f& outValue) override;
};

class PlayerShaderMaterials : public ShaderMaterialServices
{
public:
    bool ResolveShader(InstanceID shader) override;
    bool GetChosenSubShaderPassCount(InstanceID shader, int32_t& outPassCount) override;
    bool ResolveMaterial(InstanceID material) override;
    InstanceID GetMaterialShader(InstanceID material) override;
    void SetMaterialShader(InstanceID material, InstanceID shader) override;
    InstanceID CreateMaterialFromShader(InstanceID shader, uint32_t hideFlags) override;
    bool WarmUpShaderVariantCollection(InstanceID collection) override;
};

// Uninstall removes them when they are still the ones installed.
void InstallPlayerMaterialServices();
void UninstallPlayerMaterialServices();
