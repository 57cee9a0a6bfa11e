// Test support for the render settings and the proxy volumes: a light world
// that also knows the render settings, the volume textures and a skybox
// material double, over a recording device and the global shader pass
// context. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/Testing/LightsTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureVolumes.h"

namespace lightstest
{
// An object of the material class ID: a skybox material that resolves.
class SkyboxMaterialDouble : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(SkyboxMaterialDouble, NamedObject, CLASS_Material)

public:
    SkyboxMaterialDouble(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass()
    {
        static ClassRecord s_Record;
        const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_NamedObject);
        ClassRegistry::RegisterClassType(CLASS_Material, &s_Record, base, "Material",
                                         static_cast<int32_t>(sizeof(SkyboxMaterialDouble)),
                                         &ProduceObject<SkyboxMaterialDouble>, false, false);
    }
};

class RenderSettingsTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        Texture2DArray::RegisterClass();
        Texture3D::RegisterClass();
        RenderSettings::RegisterClass();
        SkyboxMaterialDouble::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_HadContext = GetGlobalShaderPassContext() != nullptr;
        ShaderPassContext::CreateGlobal();
        m_PreviousManager = GetManagerContext().GetManager(ManagerContext::kRenderSettings);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, m_PreviousManager);
        CleanupBuiltinTextures();
        if (!m_HadContext)
            ShaderPassContext::DestroyGlobal();
        LightTest::TearDown();
    }

    // Reset render settings made the current manager.
    RenderSettings* MakeCurrentSettings()
    {
        RenderSettings* settings = Make<RenderSettings>();
        settings->Reset();
        GetManagerContext().SetManager(ManagerContext::kRenderSettings, settings);
        return settings;
    }

    const Vector4f& Builtin(BuiltinVectorParam param) { return m_Device.GetBuiltinParamValues().GetVectorParam(param); }
    ShaderPassContext& Global() { return *GetGlobalShaderPassContext(); }
    GfxDeviceCaps& Caps() { return GetGraphicsCapabilities(); }

    RecordingGfxDevice m_Device;
    ScopedGlobalGfxDevice m_DeviceScope{m_Device};

private:
    bool m_HadContext = false;
    Object* m_PreviousManager = nullptr;
};
}  // namespace lightstest
