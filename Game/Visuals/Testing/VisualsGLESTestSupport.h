// Test support of the visuals' tests and benchmarks on real pixels: the
// gameplay harness's engine given the OpenGL ES back end (a 3.x device
// behind a headless display, Mesa's llvmpipe) and graphics start-up, with
// the built-in copy shader found by name in the script mapper. Once per
// program; the harness's screen size is kept. Graphics stay up until the
// tests of the program have run, as they would in the player, and then go
// as the player's shut-down takes them (every object, the device, the
// display). Main thread; included by tests and benchmarks only, after
// GameplayHarness.h.
#pragma once

#include <memory>
#include <string>

#include "Game/World/Testing/GameplayHarness.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/GlslShaderSource.h"

namespace visualstest
{
// An image effect's shader: one minus the source's colour, alpha kept.
inline ShaderAssetDesc InvertingShaderAsset()
{
    GlslShaderSource s;
    s.name = "Test/Invert";
    s.properties = "    _MainTex (\"Source\", 2D) = \"white\" {}\n    _EffectTex (\"Effect\", 2D) = \"white\" {}\n";
    s.subShaderState = "    Cull Off\n    ZWrite Off\n    ZTest Always\n";
    GlslPassSource pass;
    pass.varyings = {{"highp vec2", "v_uv"}};
    pass.vertexBody = "gl_Position = glstate_matrix_mvp * a_position;\nv_uv = a_uv;\n";
    pass.fragmentUniforms = "uniform lowp sampler2D _MainTex;\n";
    pass.fragmentBody = "lowp vec4 c = TEX2D(_MainTex, v_uv);\nFRAG_COLOR = vec4(1.0 - c.rgb, c.a);\n";
    s.passes.push_back(pass);
    return MakeGlslShaderAsset(s, s.name);
}

inline int SelectVisualsGLES3() { return 3; }

// The headless display graphics run on once started.
inline std::unique_ptr<HeadlessDisplayGLES>& VisualsDisplay()
{
    static std::unique_ptr<HeadlessDisplayGLES> s_Display;
    return s_Display;
}

// Takes the engine, its graphics and the display down, before the program's
// own clean-ups: after the last test (the environment below) or, in a
// benchmark program, after the last benchmark. Does nothing once done.
inline void StopVisualsGraphics()
{
    static bool s_Stopped = false;
    if (s_Stopped || VisualsDisplay() == nullptr)
        return;
    s_Stopped = true;
    PlayerCleanup(true);
    VisualsDisplay().reset();
    if (HasGfxDevice())
        DestroyGfxDevice();
}

class VisualsGraphicsStop : public ::testing::Environment
{
public:
    void TearDown() override { StopVisualsGraphics(); }
};

// Empty once graphics are up; otherwise why not (no OpenGL ES context
// here, ...).
inline const std::string& StartVisualsGraphics()
{
    static const std::string s_Why = []() -> std::string {
        std::unique_ptr<HeadlessDisplayGLES>& display = VisualsDisplay();
        const std::string started = gameplaytest::StartGameplayPlayer();
        if (!started.empty())
            return started;
        display.reset(new HeadlessDisplayGLES(64, 64));
        if (!display->IsReady())
            return "no OpenGL ES context on this machine";
        display->Install();
        ::testing::AddGlobalTestEnvironment(new VisualsGraphicsStop());
        SetSelectedRenderingAPIQuery(&SelectVisualsGLES3);
        InstallGfxBackendGLES();
        if (HasGfxDevice())
            DestroyGfxDevice();
        GfxDevice* device = InitializeGfxDevice(0);
        if (device == nullptr || device->GetRenderer() != kGfxRendererOpenGLES3x)
            return "no OpenGL ES 3 device";
        display->AttachDevice(static_cast<GfxDeviceGLES&>(*device));
        if (!InitializeEngineGraphics())
            return "graphics start-up failed";
        ShaderAssetDesc desc;
        if (!MakeBuiltinShader("Hidden/BlitCopy", desc))
            return "no built-in copy shader";
        auto* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
        if (mapper == nullptr)
            return "no script mapper";
        mapper->GetShaders().Add(PPtr<Shader>(shadertest::NewShaderFromAsset(desc)), "Hidden/BlitCopy");
        // The harness's screen again, which the device's start took over.
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
        return std::string();
    }();
    return s_Why;
}
}  // namespace visualstest
