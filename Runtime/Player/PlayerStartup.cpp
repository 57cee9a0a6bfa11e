#include "Runtime/Player/PlayerStartup.h"

#include <chrono>
#include <cstdio>

#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSlots.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/RenderLoops/LegacyDeferredLighting.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/MotionVectors.h"
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderLoops/Skybox.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Lighting/Lights/LightCameraCulling.h"
#include "Runtime/Lighting/Lights/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Meshes/DynamicBatching.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/PlayerPhysics2DServices.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/GIModule.h"
#include "Runtime/Player/PlayerPhysicsServices.h"
#include "Runtime/Player/PlayerSkinnedMeshServices.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/Halos.h"
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Player/PlayerCameraServices.h"
#include "Runtime/Player/PlayerGIServices.h"
#include "Runtime/Player/PlayerGrabPassServices.h"
#include "Runtime/Player/PlayerMaterialServices.h"
#include "Runtime/Player/PlayerRenderTextureServices.h"
#include "Runtime/Player/PlayerDeviceServices.h"
#include "Runtime/Player/PlayerForwardServices.h"
#include "Runtime/Player/PlayerScriptingServices.h"
#include "Runtime/Player/PlayerInputAndScreen.h"
#include "Runtime/Player/PlayerTextServices.h"
#include "Runtime/ScriptingAPI/CanvasScripting.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Network/Connect/HardwareStatistics.h"
#include "Runtime/Player/PlayerTextureServices.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/BatchDelete.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/GlobalManagersLoading.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

const char* const kPlayerDataFolderName = "Data";
const char* const kPlayerGlobalManagersName = "globalgamemanagers";
const char* const kPlayerGlobalManagersAssetsName = "globalgamemanagers.assets";
const char* const kPlayerEngineVersion = "6.2.7x4";

namespace
{
bool s_EarlyInitialized = false;
bool s_GraphicsInitialized = false;
bool s_EngineInitialized = false;
PlayerPauseState s_PauseState = kPlayerRunning;
PlayerPauseListener s_PauseListener = nullptr;

bool BuildSettingsLoaded() { return GetBuildSettingsPtr() != nullptr; }

void SendToAllActive(MessageIdentifier& message, MessageData& data)
{
    if (s_EngineInitialized)
        SendMessageToAllActiveGameObjects(message, data);
}

void CleanupEngine()
{
    if (HasGfxDevice())
        GetGfxDevice().FinishGpu();
    // The batch-delete thread may still be destroying objects of an unloaded
    // scene, whose destructors reach the services uninstalled next (a
    // reflection probe leaves the probe manager): it finishes first.
    StopBatchDeleteThread();
    UnregisterHardwareStatisticsReport();
    // Requests still running are aborted and the web workers joined.
    ShutdownWebRequestModule();
    UninstallPlayerDeviceServices();
    UninstallPlayerTextureServices();
    UninstallPlayerTextServices();
    UninstallPlayerRenderTextureServices();
    UninstallPlayerGrabPassServices();
    UninstallPlayerMaterialServices();
    UninstallPlayerForwardServices();
    UninstallCommandBuffers();
    UninstallImageFilters();
    UninstallMotionVectorPass();
    UninstallLegacyDeferredLighting();
    UninstallDeferredShading();
    UninstallDepthPasses();
    UninstallForwardRenderLoop();
    UninstallPlayerScriptingServices();
    UninstallPlayerPhysics2DServices();
    UninstallPlayerPhysicsServices();
    UninstallPlayerSkinnedMeshServices();
    UninstallCanvasScripting();
    UninstallShadowCasterCulling();
    UninstallLightCameraCulling();
    CleanupCullingGroups();
    UninstallProjectors();
    UninstallFlares();
    UninstallHalos();
    UninstallReflectionProbes();
    UninstallCameraRenderSequence();
    ReleaseSkyboxMeshes();
    UninstallPlayerCameraServices();
    UninstallPlayerInputAndScreen();
    {
        // The finalizer thread goes on until the runtime shuts down, and a
        // finalizer's log reads the scripting manager's class tables and the
        // log handlers that go with the objects and modules here.
        ManagedFinalizerPassesHeld finalizersHeld;
        // The GI runtime goes before the objects: it destroys its textures
        // and detaches its probe output from the light probes.
        UninstallPlayerGIServices();
        GIModule::Shutdown();
        CleanupAllObjects();
        UI::ShutdownCanvasModule();
        TempRenderTexturePool::Destroy();
        if (s_GraphicsInitialized)
        {
            Shader::ShutdownShaders();
            GetBuiltinResourceCatalog().UnloadAll();
            ShaderPassContext::DestroyGlobal();
        }
        ClassRegistry::RunCleanupCallbacks();
        GetGlobalCallbacks().cleanupModule.Invoke();
    }
    DestroyMeshVertexFormatManager();
    s_GraphicsInitialized = false;
    StopBatchDeleteThread();
    if (BackgroundJobQueue* background = GetBackgroundJobQueuePtr())
        background->Shutdown();
    DestroyAsyncUploadManager();
    DestroyJobQueue();
    ReleaseScreenManager();
    MessageHandler::Destroy();
    s_EngineInitialized = false;
}
}  // namespace

// Every live object goes: the pooled temporary render textures, root game
// objects with their hierarchies (those without the persistent flag), then
// the scene records and the managers from the last context entry down, then
// whatever is left.
void CleanupAllObjects()
{
    // Everything is destroyed on this thread. Objects undo what others can
    // see of them when they unregister, so the batch-delete thread's
    // destructors are safe while the game runs; here the thread is stopped
    // first all the same (it finishes what it was given) so that no
    // destructor is still running while the class and module clean-ups that
    // follow take the engine apart. Later batches are destroyed where they
    // are committed.
    StopBatchDeleteThread();
    ShutdownScreenshotWriter();
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->DestroyAll();
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindInstanceIDsOfClass(CLASS_GameObject, ids, false);
    for (InstanceID id : ids)
    {
        GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
        if (go == nullptr)
            continue;
        Component* transform = go->GetTransform();
        if (transform == nullptr || static_cast<Transform*>(transform)->GetParent() == nullptr)
            DestroyObjectWithChecks(go);
    }
    if (RuntimeSceneManager* scenes = GetSceneManager())
    {
        scenes->ForgetAllScenes();
        for (size_t i = scenes->GetSceneCount(); i > 0; --i)
            scenes->RemoveScene(scenes->GetSceneAt(i - 1));
        scenes->ClearDontDestroyOnLoad();
    }
    for (int index = ManagerContext::kManagerCount - 1; index >= 0; --index)
    {
        Object* manager = GetManagerContext().GetManager(index);
        GetManagerContext().SetManager(index, nullptr);
        if (manager != nullptr && Object::IDToPointer(manager->GetInstanceID()) == manager)
            DeleteObject(manager);
    }
    ids.clear();
    FindInstanceIDsOfClass(CLASS_Object, ids, false);
    for (InstanceID id : ids)
    {
        if (Object* object = Object::IDToPointer(id))
            DeleteObject(object);
    }
}

std::string PlayerJoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

void PlayerEarlyInitialize()
{
    if (s_EarlyInitialized)
        return;
    s_EarlyInitialized = true;
    Thread::SetMainThreadID();
    InitMainThreadMemory();
    CreateFileSystem();
    ExecuteRuntimeInitializations();
}

bool PlayerIsEarlyInitialized() { return s_EarlyInitialized; }

bool InitializeEngine()
{
    Thread::SetMainThreadID();
    StartBatchDeleteThread();
    RegisterAllClasses();
    ClassRegistry::RunRegistrationCallbacks();
    CreateAsyncReadManager();
    CreateAsyncUploadManager();
    MessageHandler::Create();
    GetManagerContext().Initialize();
    GlobalCallbacks::InitializeOnce(GetGlobalCallbacks());
    // The native plug-ins linked into the program, given the interface
    // registry the start-up table made (the product links none); they find
    // the VR device registry there.
    SetVRDevicePluginInterface(&GetVRDevicePluginInterface());
    LoadLinkedPlugins();
    // The engine's modules publish their interfaces before the class
    // start-ups that use them (the 2D world takes the 2D module's manager).
    RegisterPhysics2DModule();
    // Before the class start-ups, which register their animation bindings
    // with it.
    RegisterAnimationModule();
    // The state machine behaviours' script method slots, before any script
    // class is cached.
    RegisterStateMachineBehaviourModule();
    RegisterParticlesModule();
    RegisterAudioModule();
    RegisterCloudWebServicesModule();
    // The hardware statistics report, sent once the graphics and the global
    // managers are up.
    RegisterHardwareStatisticsReport();
    TextRenderingPrivate::RegisterTextRenderingModule();
    RegisterIMGUIModule();
    GetGlobalCallbacks().initializedModule.Invoke();
    CreateScreenManager();
    ClassRegistry::RunPostRegistrationCallbacks();
    GetMessageHandler().ResolveAll();
    InstallPlayerInputAndScreen();
    InstallPlayerCameraServices();
    InstallCameraRenderSequence();
    InstallReflectionProbes();
    InstallHalos();
    InstallFlares();
    InstallProjectors();
    InstallLightCameraCulling();
    InstallShadowCasterCulling();
    InitializeCullingGroups();
    InstallPlayerTextureServices();
    InstallPlayerTextServices();
    InstallPlayerRenderTextureServices();
    TempRenderTexturePool::Create();
    InstallPlayerGrabPassServices();
    InstallPlayerMaterialServices();
    InstallForwardRenderLoop();
    InstallDepthPasses();
    InstallDeferredShading();
    InstallLegacyDeferredLighting();
    InstallMotionVectorPass();
    InstallImageFilters();
    InstallCommandBuffers();
    InstallPlayerForwardServices();
    InstallPlayerScriptingServices();
    InstallPlayerPhysics2DServices();
    InstallPlayerPhysicsServices();
    InstallPlayerSkinnedMeshServices();
    // The GI kit's memory under label GI and its messages in the log, then
    // the GI runtime (IEnlighten, the lightmap settings' GI runtime and the
    // GI player-loop hook).
    InstallGIKitHost();
    GIModule::Initialize();
    // The GI runtime's joins above its layer: its debug display after every
    // camera, the sky drawing of its environment capture.
    InstallPlayerGIServices();
    // The canvas module (its manager and loop steps), whose frame update
    // starts with the scripts' will-render handlers.
    UI::InitCanvasModule();
    InstallCanvasScripting();
    // The start-up pass made it already; naming it links the bundle system
    // into the player (its manager answers the scene loading and the
    // unused-asset collection).
    GetAssetBundleManager();
    s_EngineInitialized = true;
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
    SetCurrentDirectoryPath(dataFolder.c_str());
    CreatePersistentManager();
    // The built-in resource remaps.
    GetPersistentManager().SetPathRemap("library/quarn default resources",
                                        PlayerJoinPath(bundlePath, "Data/quarn default resources").c_str());
    GetPersistentManager().SetPathRemap("resources/quarn_builtin_extra", "Resources/quarn_builtin_extra");
    if (!InitializeEngine())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    GetFileSystem().MountPlayerDataArchive(dataFolder.c_str(),
                                           PlayerJoinPath(dataFolder, kPlayerDataArchiveName).c_str());
    if (!IsExistingFile(PlayerJoinPath(dataFolder, kPlayerGlobalManagersName).c_str()))
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    const std::string error = LoadEarlyGlobalManagers(kPlayerGlobalManagersName);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", kPlayerEngineVersion);
    CreateJobQueue();
    // Created with its workers on first use; started again after an
    // earlier clean-up.
    GetBackgroundJobQueue().Init();
    ClassRegistry::RunAfterGraphicsCallbacks();
    InstallPlayerDeviceServices();
    ResolveStaticVertexFormats();
    InstallDynamicBatchVertexWriter();
    // The built-in resource file's objects by name; the error shader is the
    // first of them.
    GetBuiltinResourceCatalog().Initialize();
    // The shaders the first managers brought in were read before the
    // device existed.
    Shader::ParseAgainForDevice();
    Shader::LoadErrorShader();
    // The keywords and values every pass is made current with; the cameras
    // render with it.
    ShaderPassContext::CreateGlobal();
    // The steps that need graphics and the error shader (the empty-slot
    // material among them).
    GetEngineEventCallbackTable().engineGraphicsInitialized.Invoke();
    s_GraphicsInitialized = true;
    return true;
}

bool IsEngineGraphicsInitialized() { return s_GraphicsInitialized; }

std::string CheckGPURequirements(const GfxDeviceCaps& caps, int32_t renderer)
{
    if (renderer != 8 && renderer != 11)
        return std::string();
    const int major = caps.gles.glMajorVersion, minor = caps.gles.glMinorVersion;
    const int v = major * 10 + minor;
    const int level = caps.gles.contextLevel;
    const char* name = caps.rendererString.c_str();
    char text[512];
    if ((level == 3 || level == 4) && v <= 30)
        std::snprintf(text, sizeof(text),
                      "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                      major, minor);
    else if (level == 1 && v <= 19)
        std::snprintf(text, sizeof(text),
                      "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                      major, minor);
    else if (level == 2 && v == 0)
        std::snprintf(text, sizeof(text), "Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
    else if (level == 2 && v > 0 && v <= 29)
        std::snprintf(text, sizeof(text),
                      "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name,
                      major, minor);
    else
        return std::string();
    return text;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    if (HasGfxDevice())
    {
        const std::string gpu = CheckGPURequirements(GetGraphicsCapabilities(), GetGfxDevice().GetRenderer());
        if (!gpu.empty())
        {
            PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", gpu.c_str());
            return false;
        }
    }
    const std::string error =
        LoadRemainingGlobalManagers(kPlayerGlobalManagersName, kPlayerGlobalManagersAssetsName, 0xFFFFFFFFu);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    SetShaderTimeValues(-1.0f);
    // Graphics and every global manager are up.
    GetEngineEventCallbackTable().playerGraphicsStarted.Invoke();
    return true;
}

std::string CheckFirstSceneFile()
{
    const std::string path = ToAbsolutePath("level0");
    if (!IsExistingFile(path.c_str()))
        return "The first scene \"level0\" was not found (" + path + "), quitting player!";
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
        return std::string();
    const std::string error = persistent->GetLoadError("level0");
    if (error.empty())
        return std::string();
    return "The first scene \"level0\" could not be loaded (" + path + "): " + error + " Quitting player!";
}

bool PlayerFinishStartup()
{
    if (RuntimeSceneManager* scenes = GetSceneManager())
        scenes->CreateAndActivateScene();
    const std::string error = CheckFirstSceneFile();
    if (!error.empty())
    {
        PrintConsole("%s\n", error.c_str());
        return false;
    }
    PlayerLoadFirstScene(false);
    return true;
}

AsyncOperation* PlayerLoadFirstScene(bool background)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    BuildSettings* build = GetBuildSettingsPtr();
    if (scenes == nullptr)
        return nullptr;
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingLevel();
    const std::string path = build != nullptr && !build->scenes.empty() ? build->scenes[0] : std::string();
    if (background)
        return scenes->LoadSceneAsync(path, "level0", "sharedassets0.assets", GUID(), 0, kLoadSceneFirst, false,
                                      nullptr);
    scenes->LoadScene(path, "level0", "sharedassets0.assets", GUID(), 0, kLoadSceneFirst);
    return nullptr;
}

PlayerPauseState PlayerGetPauseState() { return s_PauseState; }

void SetPlayerPauseListener(PlayerPauseListener listener) { s_PauseListener = listener; }

void PlayerSetPauseState(PlayerPauseState state, bool notify)
{
    if (state == s_PauseState || (state == kPlayerSoftPaused && s_PauseState == kPlayerPaused))
        return;
    if (!BuildSettingsLoaded())
        return;
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(state == kPlayerPaused);
    if (state == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    s_PauseState = state;
    // Audio pauses with the player; on resuming it follows the platform's
    // own pause, which this platform does not have.
    if (state != kPlayerSoftPaused)
    {
        if (IAudio* audio = GetIAudio())
            audio->SetSystemPause(state == kPlayerPaused);
    }
    if (state != kPlayerSoftPaused)
        GetEngineEventCallbackTable().pauseChanged.Invoke(state == kPlayerPaused);
    if (state != kPlayerSoftPaused && notify && s_PauseListener != nullptr)
        s_PauseListener(state == kPlayerPaused);
}

void PlayerSendApplicationFocus(bool hasFocus)
{
    if (!BuildSettingsLoaded())
        return;
    MessageData data;
    data.SetBool(hasFocus);
    SendToAllActive(kOnApplicationFocus, data);
}

bool PlayerRequestQuit(bool force)
{
    if (TryGetPlayerSettings() == nullptr)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->SetShouldQuit(true);
    MessageData data;
    SendToAllActive(kOnApplicationQuit, data);
    if (!force && input != nullptr && !input->GetShouldQuit())
        return false;
    // The network managers' quit slot (they act only while the quit flag holds).
    for (int index : {ManagerContext::kNetworkManager, ManagerContext::kMasterServerInterface})
        if (GameManager* manager = GameManager::GetByIndex(index))
            manager->ApplicationQuitting();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetCursorInsideWindow(false);
        screen->SetCursorLockMode(0);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool force)
{
    s_PauseState = kPlayerPaused;
    if (!PlayerRequestQuit(force))
    {
        s_PauseState = kPlayerRunning;
        return false;
    }
    if (IAudio* audio = GetIAudio())
        audio->QuitMediaPlayers();
    StopPreloadManager();
    DestroyPreloadManager();
    // Listeners store what they keep across runs before the flush.
    GetEngineEventCallbackTable().applicationQuit.Invoke();
    PlayerPrefs::Sync();
    if (s_EngineInitialized)
        CleanupEngine();
    StopInputTracking();
    ResetCurrentDirectory();
    if (GetPersistentManagerPtr() != nullptr)
        DestroyPersistentManager();
    return true;
}

void PlayerFinalCleanup()
{
    if (!s_EarlyInitialized)
        return;
    ExecuteRuntimeCleanups();
    DestroyFileSystem();
    ResetCurrentDirectory();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    s_EarlyInitialized = false;
    s_PauseState = kPlayerRunning;
}
