// Test support: the engine started in process as the player starts it, for
// tests and benchmarks that render scenes through the player loop. Start: the built-in resource file written by the data builder into a
// fresh temporary folder (again with the font "Arial.ttf" once the engine's
// classes exist), the engine without graphics, the global managers
// a frame reads (made in code, with their defaults), the OpenGL ES back end
// with a 3.x device behind a headless display of the given size (Mesa's
// llvmpipe), the screen size the shell would report, graphics start-up, and
// the built-in shaders found by name in the script mapper. Stop: the
// player's shut-down, in the shell's order. Once per process; main thread.
// Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/SampleData/DefaultFontResources.h"
#include "Tools/SampleData/SampleShaders.h"

namespace sampletest
{
class PlayerHarness
{
public:
    PlayerHarness() = default;
    PlayerHarness(const PlayerHarness&) = delete;
    PlayerHarness& operator=(const PlayerHarness&) = delete;
    // A harness that was never stopped (a benchmark's, which lives until the
    // process ends with the engine still up) still takes its temporary
    // folder with it; the engine itself is left to the process's end.
    ~PlayerHarness() { RemoveFolder(); }

    // Empty when started; otherwise why not (no OpenGL ES context here, ...).
    std::string Start(int screenWidth, int screenHeight)
    {
        PlayerEarlyInitialize();
        char pattern[] = "/tmp/quarn-player-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return "no temporary folder";
        m_Folder = pattern;
        const std::string resources = m_Folder + "/quarn default resources";
        if (!WriteDefaultResourcesFile(resources))
            return "the built-in resource file cannot be written";
        CreatePersistentManager();
        GetPersistentManager().SetPathRemap("library/quarn default resources", resources.c_str());
        InitializeEngine();
        m_EngineStarted = true;
        // The font's objects need the engine's classes: the file is written
        // again with them before anything reads it.
        if (!WriteSampleDefaultResources(resources))
            return "the built-in resource file with the font cannot be written";
        if (!MakeGlobalManagers())
            return "a global manager cannot be made";

        m_Display.reset(new HeadlessDisplayGLES(screenWidth, screenHeight));
        if (!m_Display->IsReady())
            return "no OpenGL ES context on this machine";
        m_Display->Install();
        m_PreviousQuery = SetSelectedRenderingAPIQuery(&SelectOpenGLES3);
        m_QueryInstalled = true;
        InstallGfxBackendGLES();
        GfxDevice* device = InitializeGfxDevice(0);
        if (device == nullptr || device->GetRenderer() != kGfxRendererOpenGLES3x)
            return "no OpenGL ES 3 device";
        m_Display->AttachDevice(static_cast<GfxDeviceGLES&>(*device));
        EngineSetScreenSize(screenWidth, screenHeight, 1);
        if (!InitializeEngineGraphics())
            return "graphics start-up failed";
        for (const char* name : {"Hidden/Internal-GUITexture", "Hidden/BlitCopy"})
        {
            ShaderAssetDesc desc;
            if (!MakeBuiltinShader(name, desc))
                return std::string("no built-in shader ") + name;
            Shader* shader = LoadShaderAsset(desc);
            if (shader == nullptr)
                return std::string("the built-in shader ") + name + " cannot be loaded";
            m_Mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        }
        return std::string();
    }

    void Stop()
    {
        if (m_EngineStarted)
            PlayerCleanup(true);
        m_Display.reset();
        if (HasGfxDevice())
            DestroyGfxDevice();
        if (m_EngineStarted)
            PlayerFinalCleanup();
        m_EngineStarted = false;
        if (m_QueryInstalled)
            SetSelectedRenderingAPIQuery(m_PreviousQuery);
        m_QueryInstalled = false;
        RemoveFolder();
    }

    HeadlessDisplayGLES& Display() { return *m_Display; }

    // One frame of the player loop as the shell runs it: time, scripts,
    // renderers prepared, every camera rendered, the GUI drawn, presented.
    static void RenderFrame() { PlayerLoop(false, true, nullptr); }

private:
    static int SelectOpenGLES3() { return 3; }

    void RemoveFolder()
    {
        if (m_Folder.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        m_Folder.clear();
    }

    bool MakeGlobalManagers()
    {
        const int32_t classes[][2] = {
            {ManagerContext::kPlayerSettings, CLASS_PlayerSettings},
            {ManagerContext::kTagManager, CLASS_TagManager},
            {ManagerContext::kScriptMapper, CLASS_ScriptMapper},
            {ManagerContext::kGraphicsSettings, CLASS_GraphicsSettings},
            {ManagerContext::kTimeManager, CLASS_TimeManager},
            {ManagerContext::kQualitySettings, CLASS_QualitySettings},
        };
        for (const auto& entry : classes)
        {
            Object* manager = ClassRegistry::CreateObject(entry[1], kInstanceIDNone, kMemBaseObject,
                                                          ObjectCreationMode::CreateDefault);
            if (manager == nullptr)
                return false;
            manager->Reset();
            GetManagerContext().SetManager(entry[0], manager);
            manager->AwakeFromLoad(kAwakeFromLoadDefault);
            if (entry[1] == CLASS_ScriptMapper)
                m_Mapper = static_cast<ScriptMapper*>(manager);
        }
        return true;
    }

    std::string m_Folder;
    bool m_EngineStarted = false;
    bool m_QueryInstalled = false;
    std::unique_ptr<HeadlessDisplayGLES> m_Display;
    SelectedRenderingAPIQuery m_PreviousQuery = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};
// The player started once for a test program (one file registers it as a
// global environment); every test asks whether it is up.
class PlayerEnvironment : public ::testing::Environment
{
public:
    explicit PlayerEnvironment(int screenSize) : m_ScreenSize(screenSize) {}
    void SetUp() override
    {
        Failure() = Harness().Start(m_ScreenSize, m_ScreenSize);
        ReadyFlag() = Failure().empty();
    }
    void TearDown() override { Harness().Stop(); }

    static bool Ready() { return ReadyFlag(); }
    static std::string& Failure()
    {
        static std::string failure = "the player did not start";
        return failure;
    }
    static PlayerHarness& Harness()
    {
        static PlayerHarness harness;
        return harness;
    }

private:
    static bool& ReadyFlag()
    {
        static bool ready = false;
        return ready;
    }

    int m_ScreenSize;
};
}  // namespace sampletest
