/*
 * Checks the rules around the mask pass without looking at pixels: a recording device logs the
 * calls, and the tests read that log, the shader keywords, the temporary pool and the captured
 * messages. The fixture puts a hand-built collector shader into the graphics settings' slot, takes
 * a map from the pool and passes it to RenderScreenSpaceShadows through Collect. The material, the
 * once-only warnings, the global shader context and the pool are shared state, so SetUp starts
 * them afresh or notes what was there and TearDown undoes it in order. Masks stay out of the pool
 * until TearDown.
 */
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/Lights/LightShaderSetup.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Testing/RenderTextureTestSupport.h"

namespace
{
// A collecting shader of `subShaders` subshaders of one pass each (none
// with `passes` 0); subshader 1, when there is one, is tagged
// "ShadowmapFilter"="PCF_5x5".
Tintwork::RuntimeShader* CollectorRuntime(int subShaders, int passes = 1)
{
    Tintwork::RuntimeShader* runtime = QUARN_NEW(Tintwork::RuntimeShader, kMemShader)();
    for (int s = 0; s < subShaders; ++s)
    {
        Tintwork::SubShader* subShader = QUARN_NEW(Tintwork::SubShader, kMemShader)();
        for (int p = 0; p < passes; ++p)
            subShader->AddPass(QUARN_NEW(Tintwork::Pass, kMemShader)());
        // The tag sits on index 1, not 0, so that finding it can be told apart from the fallback
        // to subshader 0.
        if (s == 1)
            subShader->tags[GetShaderTagID("ShadowmapFilter")] = GetShaderTagID("PCF_5x5");
        runtime->AddSubShader(subShader);
    }
    runtime->activeSubShader = 0;
    return runtime;
}

int32_t MaskNameID(const char* name)
{
    // The command recorder takes a property's numeric index instead of its name.
    return FastPropertyName(name).index;
}

class RenderLoops_ScreenSpaceShadows : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override { Material::RegisterClass(); }
    void SetUp() override
    {
        cameratest::CameraTest::SetUp();
        // The recording device becomes the global one before the context and the pool are made, so
        // their work goes to it.
        m_DeviceScope.reset(new ScopedGlobalGfxDevice(device));
        rendertexturetest::SetRenderTextureCaps(GetGraphicsCapabilities());
        // Noted before CreateGlobal, which would hide whether a context was already there.
        m_CreatedContext = GetGlobalShaderPassContext() == nullptr;
        ShaderPassContext::CreateGlobal();
        TempRenderTexturePool::Create();
        settings = Make<GraphicsSettings>();
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kGraphicsSettings);
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
        camera = MakeCamera("Main");
        camera->SetFar(40.0f);
        light = SharedLightData::Create();
        light->Reset();
        light->m_Type = kLightDirectional;
        // Logged-once messages are remembered across tests. Without this a warning already given
        // by an earlier test would not appear again.
        ClearLogOnceMessages();
        // Drops a material an earlier test may have left, which would belong to that test's
        // shader.
        ReleaseScreenSpaceShadowMaterial();
    }
    void TearDown() override
    {
        // No pooled texture may still be the active target when the pool is destroyed below.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // Comes before collector.reset(), because the material is built on the collector's shader.
        ReleaseScreenSpaceShadowMaterial();
        // Masks go back while the pool still exists.
        for (RenderTexture* texture : m_Held)
            GetTempRenderTexturePool()->ReleaseTempBuffer(texture);
        for (int event = 0; event < kLightEventCount; ++event)
        {
            // The tests create these buffers with new and hand them to the light; they are deleted
            // here, and the list is emptied before the light is released so that it holds no dead
            // pointers.
            for (RenderingCommandBuffer* buffer : light->m_CommandBuffers[event])
                buffer->ReleaseAndDelete();
            light->m_CommandBuffers[event].clear();
        }
        light->Release();
        collector.reset();
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, m_PreviousSettings);
        TempRenderTexturePool::Destroy();
        if (m_CreatedContext)
            ShaderPassContext::DestroyGlobal();
        m_DeviceScope.reset();
        cameratest::CameraTest::TearDown();
        Material::CleanupClass();
    }

    void UseCollector(int subShaders, int passes = 1)
    {
        // The new shader is built before reset destroys the previous one. The slot is then pointed
        // at the new instance ID.
        collector.reset(new shadertest::ScopedShader("Hidden/Test-Collector", CollectorRuntime(subShaders, passes)));
        settings->m_ScreenSpaceShadows.m_Shader.instanceID = collector->shader->GetInstanceID();
    }
    // A 64 x 64 shadow map from the pool.
    RenderTexture* TakeMap()
    {
        return GetTempRenderTexturePool()->GetTempBuffer(64, 64, kDepthFormat24, kRTFormatDepth);
    }
    RenderTexture* Collect(RenderTexture* map, int32_t shadowType, int32_t projection, ShaderPassContext& context)
    {
        RenderTexture* mask = RenderScreenSpaceShadows(*camera, *light, map, shadowType, projection, context, shadowSettings);
        // Only a real mask is held for TearDown. The map is not recorded, since the call under
        // test has to give it back itself.
        if (mask != nullptr)
            m_Held.push_back(mask);
        return mask;
    }
    bool MapIsFree(RenderTexture* map)
    {
        // A freed map is handed out again for the same request.
        RenderTexture* again = TakeMap();
        // The texture stays taken until TearDown, so asking has a side effect: a map found free is
        // no longer in the pool afterwards.
        m_Held.push_back(again);
        return again == map;
    }

    RecordingGfxDevice device;
    std::unique_ptr<ScopedGlobalGfxDevice> m_DeviceScope;
    GraphicsSettings* settings = nullptr;
    Object* m_PreviousSettings = nullptr;
    Camera* camera = nullptr;
    SharedLightData* light = nullptr;
    std::unique_ptr<shadertest::ScopedShader> collector;
    // Left at its defaults, which must allow soft shadows: the soft rows below expect the soft
    // keyword with these settings.
    ShadowMapSettings shadowSettings;
    std::vector<RenderTexture*> m_Held;
    bool m_CreatedContext = false;
};

TEST(RenderLoops_ScreenSpaceShadowFilter, SoftFilterNeedsEveryCondition)
{
    // The baseline meets each condition, and each row that expects false breaks exactly one, so a
    // failing row names the condition at fault.
    ShadowMapSettings on;
    on.hasShadows = on.hasSoftShadows = true;
    on.qualityShadows = 2;
    on.shadowDistance = 20.0f;
    on.shaderLevel = 30;
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(ShadowMapSettings&);
        int32_t shadowType;
        bool soft;
    };
    const Case cases[] = {
        {"every condition", [](ShadowMapSettings&) {}, 2, true},
        {"hard shadows", [](ShadowMapSettings&) {}, 1, false},
        {"no shadows built", [](ShadowMapSettings& s) { s.hasShadows = false; }, 2, false},
        {"no soft shadows built", [](ShadowMapSettings& s) { s.hasSoftShadows = false; }, 2, false},
        {"hard-only quality level", [](ShadowMapSettings& s) { s.qualityShadows = 1; }, 2, false},
        {"device refuses soft shadows", [](ShadowMapSettings& s) { s.disablesSoftShadows = true; }, 2, false},
        {"no shadow distance", [](ShadowMapSettings& s) { s.shadowDistance = 0.0f; }, 2, false},
        {"shader level 25", [](ShadowMapSettings& s) { s.shaderLevel = 25; }, 2, false},
    };
    for (const Case& c : cases)
    {
        // A fresh copy per row, so one row's change does not carry over to the next.
        ShadowMapSettings settings = on;
        c.change(settings);
        EXPECT_EQ(UsesSoftShadowFilter(settings, c.shadowType), c.soft) << c.name;
    }
}

TEST_F(RenderLoops_ScreenSpaceShadows, SoftShadowsTakeTheTaggedSubShaderAndHardOnesTheFirst)
{
    UseCollector(2);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*collector->shader, true), 1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*collector->shader, false), 0);
    // Replaces the collector with one that has a single, untagged subshader, which is the fallback
    // case.
    UseCollector(1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*collector->shader, true), 0) << "no tagged subshader";
}

TEST_F(RenderLoops_ScreenSpaceShadows, TheMaskIsTheCamerasSizeClearedAndLeavesTheScreenKeywords)
{
    UseCollector(2);
    struct Case
    {
        const char* name;
        int32_t shadowType;
        int32_t projection;
        bool soft;
        bool splitSpheres;
    };
    // The soft keyword should follow the shadow type and the split-spheres keyword the projection.
    // The four rows cover the combinations, so neither can depend on the other unnoticed.
    const Case cases[] = {
        {"hard, close fit", 1, 0, false, false},
        {"soft, close fit", 2, 0, true, false},
        {"hard, stable fit", 1, 1, false, true},
        {"soft, stable fit", 2, 1, true, true},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext& context = *GetGlobalShaderPassContext();
        // Turned on beforehand so that the checks below prove the mask pass turns them off.
        context.keywords.Enable(kKeywordShadowsDepth);
        context.keywords.Enable(kKeywordShadowsCube);
        RenderTexture* map = TakeMap();
        // Cleared after the map is taken, so the log holds the mask pass's calls alone.
        device.ClearCalls();
        RenderTexture* mask = Collect(map, c.shadowType, c.projection, context);
        ASSERT_NE(mask, nullptr) << c.name;
        EXPECT_EQ(std::string(mask->GetName()), "Screenspace ShadowMap") << c.name;
        const RectInt rect = camera->GetPixelRectInt();
        EXPECT_EQ(mask->GetWidth(), rect.width) << c.name;
        EXPECT_EQ(mask->GetHeight(), rect.height) << c.name;
        EXPECT_EQ(mask->GetColorFormat(), kRTFormatARGB32) << c.name;
        bool cleared = false;
        // Looks for the clear anywhere in the log; other calls may come before or after it.
        for (const std::string& call : device.GetCallTexts())
            cleared = cleared || call == "ClearTarget(1, (1, 0, 1, 0), 1, 0)";
        EXPECT_TRUE(cleared) << c.name << ": colour only, to (1, 0, 1, 0)";
        EXPECT_TRUE(context.keywords.IsEnabled(kKeywordShadowsScreen)) << c.name;
        EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsDepth)) << c.name;
        EXPECT_FALSE(context.keywords.IsEnabled(kKeywordShadowsCube)) << c.name;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordShadowsSoft), c.soft) << c.name;
        EXPECT_EQ(context.keywords.IsEnabled(kKeywordShadowsSplitSpheres), c.splitSpheres) << c.name;
        // Unbinds the mask before the pool is asked for another texture.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        EXPECT_TRUE(MapIsFree(map)) << c.name << ": the map goes back to the pool";
        // Resets the light keywords between rows. Otherwise the soft keyword from the second row
        // could still be on in the third, which expects it off.
        ClearPassLightFlags(context);
    }
}

TEST_F(RenderLoops_ScreenSpaceShadows, WithoutAUsableShaderTheLightHasNoMaskAndOneWarning)
{
    struct Case
    {
        const char* name;
        int subShaders;
        int passes;
        std::vector<std::string> messages;
    };
    // The shader without passes gives three messages for two calls: error and warning from the
    // first, then the error alone from the second.
    const Case cases[] = {
        {"no shader in the slot", 0, 0, {kScreenSpaceShadowDisabledWarning}},
        // The error comes with every call, the warning once.
        {"a shader without passes", 1, 0,
         {"This custom render path shader needs to have at least 1 passes.", kScreenSpaceShadowDisabledWarning,
          "This custom render path shader needs to have at least 1 passes."}},
    };
    for (const Case& c : cases)
    {
        // Each row expects its own first warning, so the memory of the previous row's has to go.
        ClearLogOnceMessages();
        if (c.subShaders > 0)
            UseCollector(c.subShaders, c.passes);
        else
            settings->m_ScreenSpaceShadows.m_Shader.instanceID = kInstanceIDNone;
        ShaderPassContext& context = *GetGlobalShaderPassContext();
        RenderTexture* map = TakeMap();
        std::vector<std::string> messages;
        {
            LogCapture capture;
            EXPECT_EQ(Collect(map, 2, 1, context), nullptr) << c.name;
            // The first call has already given its map back, so the second needs one taken anew.
            EXPECT_EQ(Collect(TakeMap(), 2, 1, context), nullptr) << c.name;
            for (const LogCapture::Entry& entry : capture.Entries())
                messages.push_back(entry.message);
        }
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_TRUE(MapIsFree(map)) << c.name;
    }
}

TEST_F(RenderLoops_ScreenSpaceShadows, TheLightsMaskEventsRunBeforeAndAfterTheMask)
{
    UseCollector(1);
    // Event 2 records a clear of its own and a value; event 3 another value.
    RenderingCommandBuffer* before = new RenderingCommandBuffer();
    {
        // The inner scope ends the recorder before the buffer is handed to the light.
        CommandBufferRecorder recorder(*before);
        recorder.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        recorder.SetFloat(MaskNameID("_BeforeMask"), 2.0f);
    }
    RenderingCommandBuffer* after = new RenderingCommandBuffer();
    {
        CommandBufferRecorder recorder(*after);
        recorder.SetFloat(MaskNameID("_AfterMask"), 3.0f);
    }
    // The buffers now belong to the light's lists; TearDown releases and deletes them from there.
    light->m_CommandBuffers[kLightEventShadowMaskStart].push_back(before);
    light->m_CommandBuffers[kLightEventShadowMaskEnd].push_back(after);
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    device.ClearCalls();
    ASSERT_NE(Collect(TakeMap(), 1, 0, context), nullptr);
    std::vector<std::string> clears;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const std::string& call : device.GetCallTexts())
        if (call.rfind("ClearTarget(", 0) == 0)
            clears.push_back(call);
    // The order matters: the event runs after the mask is cleared, so a clear recorded in it
    // replaces the mask's background.
    EXPECT_EQ(clears, (std::vector<std::string>{"ClearTarget(1, (1, 0, 1, 0), 1, 0)", "ClearTarget(1, (0, 0, 1, 1), 1, 0)"}))
        << "the mask's clear, then the event's";
    const ShaderPropertySheet& g = context.properties;
    // Both values must have reached the global properties, which shows that the two buffers were
    // executed, the second one included although it issues no device clear.
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_BeforeMask"), kShaderPropFloat)), 2.0f);
    EXPECT_EQ(g.GetFloatAt(g.FindPropertyIndex(FastPropertyName("_AfterMask"), kShaderPropFloat)), 3.0f);
    // Gives up what the buffers hold temporarily before TearDown deletes them.
    before->ReleaseTemporaries();
    after->ReleaseTemporaries();
}
}  // namespace
