/*
 * Keeps a fixed table of the engine's hook points, pairing each name with a status, a text and,
 * where one makes sense, a function that asks the running engine whether the hook is set. The
 * status is written by hand and never changes at run time, while the query reads live state on
 * each call, so comparing the two shows where the table and the engine disagree. Nothing here
 * installs anything. Callers either walk the whole table through GetPlayerInterfaces or look up
 * one row with FindPlayerInterface, and both hand out pointers into the same constant array.
 */
#include "Classes/PlayerInterfaces.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellTouch.h"
#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Audio/AudioScriptingInterface.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/Culling/LightCullingServices.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Geometry/MeshServicesInterface.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/SceneManager/PlayerSceneLoading.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Core/Transform/TransformSceneInterface.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/GfxDevice/AsyncUploadRequest.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/ShellGLES.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Lighting/Lights/LightServices.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/AdBindings.h"
#include "Runtime/ScriptingAPI/UnhandledExceptionBindings.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/DisplayEntryPoints.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/PlayerForwardServices.h"
#include "Runtime/Player/PlayerLoopServices.h"
#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/Player/Services/TargetFrameRate.h"
#include "Runtime/ScriptingAPI/DisplayBindings.h"
#include "Runtime/Serialize/Loading/AssetBundleManagerInterface.h"
#include "Runtime/Serialize/Loading/AsyncReadRequest.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/SystemFontLookup.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
// The subsystems not built yet, as docs/status.md names them (in bold).
const char kAudioMixer[] = "the audio mixer and the player's pause listener";
const char kPhysics2D[] = "2D queries";
// Text for the SetRegisterStaticModulesFunction row, which has no query. The table stores only a
// pointer to these characters; they have static storage, so the pointer stays good for the whole
// run. The wording has to stay the same as the bold name in docs/status.md, and the compiler
// cannot check that: a changed word here still builds, but a search for the text in that document
// no longer finds it.
const char kModules[] = "the engine module list";
// Text for the SetScriptingLogCallback row, the one row that is marked as not built and still
// carries a query. The row can therefore report a callback that has been set although its status
// says otherwise. When that happens the status is what is out of date, and the row should move to
// INSTALLED with the name of the source file that sets the callback in place of this text.
const char kLogEvent[] = "the scripts' log message event";
const char kWebRequests[] = "web requests";

// Wraps an expression in a lambda so that it runs when the query is called and not when the table
// is built. GetIAudio() != nullptr, for example, answers false before an audio interface is set
// and true afterwards, from the same row. The lambda captures nothing, which is what lets it
// convert to a plain function pointer, so an expression may use only globals, functions and
// constants. A comma outside parentheses would split the macro argument; commas inside a call's
// parentheses are fine.
#define QUERY(expression) []() -> bool { return (expression); }
// For a hook that the engine or the shell sets itself. The status is a statement of what is
// expected, not a result: the SetGfxDevice row is marked installed, yet its query is false until a
// device exists, so queries mean something only once the player has started. These rows always
// have a query. The module text names the source that does the installing and is not checked, so
// it must be edited by hand when that code moves, whereas a renamed accessor in the expression
// stops the build.
#define INSTALLED(name, module, expression) {name, kInterfaceInstalled, module, QUERY(expression)}
// For a subsystem that is still missing although its hook can already be asked about. The second
// argument names the subsystem and not a source file, unlike in INSTALLED, so code that prints the
// text has to look at the status to know what it is printing. A false answer is the expected one
// here; a true answer means that something has set the hook and the row's status needs changing.
#define NOT_BUILT(name, subsystem, expression) {name, kInterfaceNotBuiltYet, subsystem, QUERY(expression)}
// As NOT_BUILT, but with a null query, for hooks this table has no way to ask about: the pause
// listener and the static module registration. Because rows with the same status may or may not
// have a query, a caller must test the function pointer itself before calling it and cannot go by
// the status. Calling the null pointer would be undefined behaviour.
#define NOT_BUILT_UNASKED(name, subsystem) {name, kInterfaceNotBuiltYet, subsystem, nullptr}
// For hooks that may rightly be unset in a normal run, such as clocks that tests replace, or Metal
// shell calls that an OpenGL ES run never installs. Neither set nor unset would be wrong, so there
// is no query and the pointer is null. The note takes the place of the module name and says who
// sets the hook or what happens without it; keep the default behaviour in the note in step with
// the code it describes.
#define LEFT_TO_HOST(name, note) {name, kInterfaceLeftToHost, note, nullptr}

// Answers for the last group of rows, where one registry holds callbacks by renderer type instead
// of one setter holding one pointer. It looks the type up again on each call, so a registration
// made after start-up is seen. A new renderer type with its own fill needs a new row at the end of
// the table; nothing here walks the types, so a type without a row goes unreported.
bool FillRegistered(RendererType type)
{
    // The lookup is read-only from this side: the reference is const and is used only for the two
    // tests below, so asking does not register or alter a fill. The reference is not kept past
    // this call, which means a later registration cannot leave the table with an old answer.
    const RenderNodeFillCallbacks& callbacks = RenderNodeQueue::GetFillCallbacks(type);
    // One callback of the two is enough, as a renderer type may fill its nodes on the main thread,
    // in a job, or both. With mainThreadFill null and jobFill set the answer is true; only when
    // both are null does the type count as unregistered. Testing for both with a logical and would
    // report a type that has just one path as missing.
    return callbacks.mainThreadFill != nullptr || callbacks.jobFill != nullptr;
}

// Short form for the player loop rows, whose hooks are slots of one table and not separate
// setters. Each of those rows names its slot twice, once in the string and once as the constant
// passed here, and nothing ties the two together. A row copied for a new slot with only the string
// changed would compile and then report the state of the old slot, so change both.
bool HookSet(int32_t slot) { return GetPlayerLoopHookTable().IsSet(slot); }

// Names must be unique, because FindPlayerInterface stops at the first match. The array's length
// follows from its rows, so adding one needs no other edit. Some queries ask for more than a
// non-null pointer: SetGfxBackend needs both the OpenGL ES and the Metal backend, and
// SetForwardRenderLoopServices compares addresses, so a different services object counts as not
// installed. Others share one answer: SetAllocationHook and SetMessageHandler both ask
// IsGIKitHostInstalled, and the two reflection probe rows that ask GetReflectionProbeManager turn
// true together.
const PlayerInterface kInterfaces[] = {
    // --- Setters of the lower layers ---
    INSTALLED("SetAllocationHook", "Runtime/GI/Enlighten/GIKitHost.cpp (the GI kit's memory under label GI)",
              IsGIKitHostInstalled()),
    INSTALLED("SetAnimatedValueIndexLookup", "Runtime/Animation/Evaluation/MuscleCurveNames.cpp",
              GetAnimatedValueIndexLookup() != nullptr),
    INSTALLED("SetAnimationEventDispatcher", "Runtime/Animation/Bindings/AnimationModule.cpp",
              GetAnimationEventDispatcher() != nullptr),
    INSTALLED("SetAnimationModuleInterface", "Runtime/Animation/Bindings/AnimationModule.cpp",
              GetAnimationModuleInterface() != nullptr),
    INSTALLED("SetControllerClipBindingsBuilder", "Runtime/Animation/Bindings/AnimationModule.cpp",
              GetControllerClipBindingsBuilder() != nullptr),
    INSTALLED("SetAnimatorPoseAccess", "Runtime/Animation/Animator/AnimatorModule.cpp",
              GetAnimatorPoseAccess() != nullptr),
    INSTALLED("SetAssetBundleKeptObjectsFunction", "Runtime/Files/AssetBundles/AssetBundleManager.cpp",
              GetAssetBundleKeptObjectsFunction() != nullptr),
    INSTALLED("SetAssetBundleManagerInterface", "Runtime/Files/AssetBundles/AssetBundleManager.cpp",
              GetAssetBundleManagerInterface() != nullptr),
    INSTALLED("SetAsyncReadManagerInterface", "Runtime/Serialize/Loading/AsyncReadManager.cpp",
              GetAsyncReadManagerInterface() != nullptr),
    INSTALLED("SetAsyncResourceUploader", "Runtime/GfxDevice/AsyncUploadManager.cpp",
              GetAsyncResourceUploader() != nullptr),
    INSTALLED("SetAsyncUploadService", "Runtime/GfxDevice/AsyncUploadManager.cpp", GetAsyncUploadService() != nullptr),
    INSTALLED("SetAudioFilterServices", "Runtime/Audio/AudioCustomFilter.cpp",
              GetAudioFilterServices().collectFilterDSPs != nullptr),
    INSTALLED("SetAudioScriptingInterface", "Runtime/ScriptingAPI/AudioSettingsBindings.cpp",
              GetAudioScriptingInterface() != nullptr),
    INSTALLED("SetAsyncUploadTextureLayer", "Runtime/Textures/TextureLayerInterfaces.cpp",
              GetAsyncUploadTextureLayer() != nullptr),
    INSTALLED("SetBuiltinBlackTextureQuery", "Runtime/Lighting/Lights/RenderSettings.cpp",
              GetBuiltinBlackTextureQuery() != nullptr),
    LEFT_TO_HOST("SetBundleCacheClock", "tests set the bundle cache's clock; without one it is the system clock"),
    LEFT_TO_HOST("SetCloudServicesClock", "tests set the event archive's clock; without one it is the system clock"),
    LEFT_TO_HOST("SetConnectClock", "tests set the connect layer's clocks; without them they are the system clocks"),
    LEFT_TO_HOST("SetHardwareStatisticsSettings", "no hardware statistics endpoint is named in this build: nothing is sent until a host or a test names one"),
    INSTALLED("SetCameraManagerInterface", "Runtime/Camera/CameraManager.cpp", GetCameraManagerInterface() != nullptr),
    INSTALLED("SetCameraRenderSequence", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetCameraRenderSequence() != nullptr),
    INSTALLED("SetCanvasWillRenderHook", "Runtime/ScriptingAPI/CanvasScripting.cpp",
              UI::GetCanvasWillRenderHook() != nullptr),
    INSTALLED("SetCollider2DAccess", "Runtime/Physics2D/Collider2D.cpp", GetCollider2DAccess() != nullptr),
    INSTALLED("SetCollider2DContactHooks", "Runtime/Player/PlayerPhysics2DServices.cpp",
              GetCollider2DContactHooks().markPairs != nullptr && GetCollider2DContactHooks().erasePairs != nullptr),
    INSTALLED("SetCollider2DRendererServices", "Runtime/Player/PlayerPhysics2DServices.cpp",
              GetCollider2DRendererServices() != nullptr),
    LEFT_TO_HOST("SetConsolePrintHook",
                 "the shell prints to the system log when standard output is not a stream; tests capture the "
                 "console; without a hook lines go to standard output"),
    INSTALLED("SetCullingGroupScriptingServices", "Runtime/ScriptingAPI/CullingGroupBindings.cpp",
              GetCullingGroupScriptingServices() != nullptr),
    INSTALLED("SetCurrentGLInterfaceGLES", "Runtime/GfxDevice/opengles/GfxDeviceGLES.cpp",
              GetCurrentGLInterfaceGLES() != nullptr),
    INSTALLED("SetDefaultReflectionReceiver", "Runtime/Camera/RenderLoops/ReflectionProbes.cpp",
              GetDefaultReflectionReceiver() != nullptr),
    INSTALLED("SetDeferredNodeNeedsLights", "Runtime/Camera/RenderLoops/DeferredShading.cpp",
              GetDeferredNodeNeedsLights() != nullptr),
    INSTALLED("SetDelayedCallManager", "Runtime/Core/GameObjects/DelayedCallManager.cpp",
              GetDelayedCallManagerPtr() != nullptr),
    INSTALLED("SetDisplayRenderingSizeQuery", "Runtime/Player/DisplayEntryPoints.cpp",
              GetDisplayRenderingSizeQuery() != nullptr),
    INSTALLED("SetDisplayShellCalls", "Classes/PlayerDisplay.cpp", GetDisplayShellCalls() != nullptr),
    INSTALLED("SetDynamicBatchVertexWriter", "Runtime/Meshes/DynamicBatching.cpp",
              GetDynamicBatchVertexWriter() != nullptr),
    LEFT_TO_HOST("SetEngineExitFunction", "tests catch the start-up failures; without one the process exits"),
    INSTALLED("SetEngineShellCallbacks", "Classes/PlayerProgram.cpp",
              GetEngineShellCallbacks().quitApplication != nullptr && GetEngineShellCallbacks().gfxInited != nullptr),
    INSTALLED("SetFontTextureRebuiltHandler", "Runtime/Player/PlayerTextServices.cpp",
              TextRenderingPrivate::GetFontTextureRebuiltHandler() != nullptr),
    INSTALLED("SetForcedReflectionProbeQuery", "Runtime/Camera/RenderLoops/ReflectionProbes.cpp",
              GetReflectionProbeManager() != nullptr),
    INSTALLED("SetForwardRenderLoopServices", "Runtime/Player/PlayerForwardServices.cpp",
              GetForwardRenderLoopServices() == &GetPlayerForwardServices()),
    INSTALLED("SetGLCapabilityDetectionGLES", "Runtime/GfxDevice/opengles/GfxDeviceCapsGLES.cpp",
              GetGLCapabilityDetectionGLES() != nullptr),
    INSTALLED("SetGfxBackend",
              "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.cpp (OpenGL ES), "
              "Runtime/GfxDevice/metal/GfxDeviceMetalFactory.cpp (Metal, over the stand-in)",
              GetGfxBackend(kGfxBackendOpenGLES) != nullptr && GetGfxBackend(kGfxBackendMetal) != nullptr),
    INSTALLED("SetGfxDevice", "Runtime/GfxDevice/GfxDeviceFactory.cpp", HasGfxDevice()),
    INSTALLED("SetGfxWorkerCommandScope",
              "Classes/PlayerProgram.cpp (the Metal stand-in's autorelease pool, "
              "Runtime/GfxDevice/metal/MetalPluginInterface.cpp)",
              GetGfxWorkerCommandScope() != nullptr),
    INSTALLED("SetGfxDeviceClientCreateFunction", "Runtime/GfxDevice/threaded/GfxDeviceClient.cpp",
              GetGfxDeviceClientCreateFunction() != nullptr),
    INSTALLED("SetGfxDeviceTextureHooks", "Runtime/Textures/TextureLayerInterfaces.cpp",
              GetGfxDeviceTextureHooks() != nullptr),
    INSTALLED("SetGfxResourceReloadHooks", "Runtime/Textures/TextureLayerInterfaces.cpp",
              GetGfxResourceReloadHooks() != nullptr),
    LEFT_TO_HOST("SetGfxRenderersBehindClientForTesting",
                 "only the test build of the player (QuarnGLESBehindClient) lets OpenGL ES run behind the device "
                 "client; the player keeps the shipped mask, where only Metal does"),
    INSTALLED("SetGrabPassServices", "Runtime/Player/PlayerGrabPassServices.cpp", GetGrabPassServices() != nullptr),
    INSTALLED("SetGraphicsDeviceQueryInterface", "Runtime/GfxDevice/GfxDeviceFactory.cpp",
              GetGraphicsDeviceQueryInterface() != nullptr),
    INSTALLED("SetIAnimation", "Runtime/Animation/Bindings/AnimationModule.cpp", GetIAnimation() != nullptr),
    INSTALLED("SetIAudio", "Runtime/Audio/AudioModule.cpp", GetIAudio() != nullptr),
    INSTALLED("SetIEnlighten", "Runtime/GI/Enlighten/GIModule.cpp (the GI runtime manager)", GetIEnlighten() != nullptr),
    LEFT_TO_HOST("SetGUITextLayout", "tests lay text out with fixed metrics; without one the GUI uses the text module"),
    INSTALLED("SetIIMGUI", "Runtime/IMGUI/IMGUIModule.cpp", GetIIMGUI() != nullptr),
    INSTALLED("SetIParticleSystem", "Runtime/Particles/ParticlesModule.cpp", GetIParticleSystem() != nullptr),
    INSTALLED("SetIPhysics", "Runtime/Physics/PhysicsManager.cpp", GetIPhysics() != nullptr),
    INSTALLED("SetIPhysics2D", "Runtime/Physics2D/Physics2DManager.cpp", GetIPhysics2D() != nullptr),
    INSTALLED("SetIRaycast", "Runtime/Physics/PhysicsManager.cpp", GetIRaycast() != nullptr),
    INSTALLED("SetITextRendering", "Runtime/Text/TextRenderingModule.cpp", GetITextRendering() != nullptr),
    INSTALLED("SetInternalCallRegistrationFunction", "Runtime/Player/EngineEntryPoints.cpp",
              GetInternalCallRegistrationFunction() != nullptr),
    INSTALLED("SetLODGroupManagerInterface", "Runtime/Camera/Culling/LODGroupManager.cpp",
              GetLODGroupManagerInterface() != nullptr),
    INSTALLED("SetLightCullingServices", "Runtime/Lighting/Lights/LightCameraCulling.cpp",
              GetLightCullingServices() != nullptr),
    INSTALLED("SetLightServices", "Runtime/Camera/RenderLoops/Halos.cpp", GetLightServices() != nullptr),
    INSTALLED("SetLightmapGIRuntimeServices", "Runtime/GI/Enlighten/GIModule.cpp (scene loads and unloads reach the GI runtime)",
              GetLightmapGIRuntimeServices() != nullptr),
    INSTALLED("SetAddProjectorNodeFunc", "Runtime/Camera/RenderLoops/Projector.cpp", GetAddProjectorNodeFunc() != nullptr),
    INSTALLED("SetLocalFileSystemShellServices", "Classes/ShellEngineServices.cpp",
              AreLocalFileSystemShellServicesInstalled()),
    INSTALLED("SetMessageHandler", "Runtime/GI/Enlighten/GIKitHost.cpp (the GI kit's messages in the engine log)",
              IsGIKitHostInstalled()),
    INSTALLED("SetMeshServicesInterface", "Runtime/Meshes/Mesh.cpp", GetMeshServicesInterface() != nullptr),
    LEFT_TO_HOST("SetParticleFrameClockSource",
                 "tests step a clock of their own; without one particles read the time manager and quality settings"),
    INSTALLED("SetParticleSkinnedMeshServices", "Runtime/Player/PlayerSkinnedMeshServices.cpp",
              GetParticleSkinnedMeshServices() != nullptr),
    INSTALLED("SetPersistentManagerInterface", "Runtime/Serialize/Loading/PersistentManager.cpp",
              GetPersistentManagerInterface() != nullptr),
    INSTALLED("SetPhysics2DStepHooks", "Runtime/Player/PlayerPhysics2DServices.cpp",
              GetPhysics2DStepHooks().breakJoints != nullptr && GetPhysics2DStepHooks().processContacts != nullptr),
    LEFT_TO_HOST("SetPhysics2DTimeSource", "tests step a clock of their own; without one 2D physics reads the time manager"),
    LEFT_TO_HOST("SetPlayerDataArchiveHandlerFactory",
                 "tests put a stand-in in place; by default the archive file system mounts the data archive"),
    INSTALLED("SetPlayerFolderShellServices", "Classes/ShellEngineServices.cpp", ArePlayerFolderShellServicesInstalled()),
    INSTALLED("SetPlayerLoopDevice", "Runtime/Player/PlayerDeviceServices.cpp", GetPlayerLoopDevice() != nullptr),
    INSTALLED("SetPlayerLoopInput", "Runtime/Player/PlayerInputAndScreen.cpp", GetPlayerLoopInput() != nullptr),
    INSTALLED("SetPlayerLoopPlatform", "Runtime/Player/EngineEntryPoints.cpp", GetPlayerLoopPlatform() != nullptr),
    INSTALLED("SetPlayerLoopRendering", "Runtime/Player/PlayerCameraServices.cpp", GetPlayerLoopRendering() != nullptr),
    INSTALLED("SetPlayerLoopScreen", "Runtime/Player/PlayerInputAndScreen.cpp", GetPlayerLoopScreen() != nullptr),
    NOT_BUILT_UNASKED("SetPlayerPauseListener", kAudioMixer),
    INSTALLED("SetPlayerShellServices", "Classes/ShellEngineServices.cpp", ArePlayerShellServicesInstalled()),
    INSTALLED("SetPluginDeviceEventNotifier", "Runtime/GfxDevice/PluginInterfaceRegistry.cpp",
              GetPluginDeviceEventNotifier() != nullptr),
    INSTALLED("SetProceduralMaterialCopyFunction", "Runtime/Textures/Substance/ProceduralMaterial.cpp",
              GetProceduralMaterialCopyFunction() != nullptr),
    INSTALLED("SetProceduralMaterialReloadFunction", "Runtime/Textures/Substance/ProceduralMaterial.cpp",
              GetProceduralMaterialReloadFunction() != nullptr),
    INSTALLED("SetProceduralMaterialServices", "Runtime/Textures/Substance/SubstanceProcessingSystem.cpp",
              GetProceduralMaterialServices() != nullptr),
    INSTALLED("SetQualityLevelUploadSettings", "Runtime/GfxDevice/AsyncUploadManager.cpp",
              GetQualityLevelUploadSettings() != nullptr),
    INSTALLED("SetRPCMethodCallback", "Runtime/Network/NetworkView.cpp", IsNetworkCallRegistrationInstalled()),
    INSTALLED("SetRectTransformScriptingInterface", "Runtime/Player/PlayerScriptingServices.cpp",
              GetRectTransformScriptingInterface() != nullptr),
    INSTALLED("SetReflectionProbeUpdate", "Runtime/Camera/RenderLoops/ReflectionProbes.cpp",
              GetReflectionProbeManager() != nullptr),
    NOT_BUILT_UNASKED("SetRegisterStaticModulesFunction", kModules),
    INSTALLED("SetRenderObjectMessageServices", "Runtime/Player/PlayerCameraServices.cpp",
              GetRenderObjectMessageServices() != nullptr),
    INSTALLED("SetRenderTargetHooksGLES", "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.cpp",
              GetRenderTargetHooksGLES() != nullptr),
    INSTALLED("SetRenderTextureCameraHooks", "Runtime/Player/PlayerRenderTextureServices.cpp",
              GetRenderTextureCameraHooks() != nullptr),
    INSTALLED("SetRenderTextureServices", "Runtime/Player/PlayerRenderTextureServices.cpp",
              GetRenderTextureServices() != nullptr),
    INSTALLED("SetRendererLightmapIndexServices", "Runtime/Camera/Culling/RendererSceneInstall.cpp",
              GetRendererLightmapIndexServices() != nullptr),
    INSTALLED("SetRendererMaterialServices", "Runtime/Player/PlayerMaterialServices.cpp",
              GetRendererMaterialServices() != nullptr),
    INSTALLED("SetRendererSceneServices", "Runtime/Camera/Culling/RendererSceneInstall.cpp",
              GetRendererSceneServices() != nullptr),
    INSTALLED("SetRigidbody2DLinkHooks", "Runtime/Physics2D/Joint2D.cpp and Runtime/Physics2D/CollisionListener2D.cpp",
              GetRigidbody2DLinkHooks().destroyJoints != nullptr && GetRigidbody2DLinkHooks().erasePairs != nullptr),
    INSTALLED("SetSceneLoadRenderingRefresh", "Runtime/Player/PlayerCameraServices.cpp",
              GetSceneLoadRenderingRefresh() != nullptr),
    INSTALLED("SetScreenBlitTextureFactoryInterface", "Runtime/Textures/TextureLayerInterfaces.cpp",
              GetScreenBlitTextureFactoryInterface() != nullptr),
    INSTALLED("SetScreenshotSceneServices", "Runtime/Player/PlayerCameraServices.cpp",
              GetScreenshotSceneServices() != nullptr),
    INSTALLED("SetScreenshotTextureServices", "Runtime/Player/PlayerTextureServices.cpp",
              GetScreenshotTextureServices() != nullptr),
    INSTALLED("SetScriptAudioHost", "Runtime/Audio/AudioCustomFilter.cpp", GetScriptAudioHost() != nullptr),
    INSTALLED("SetScriptClassNameResolver", "Runtime/Player/PlayerScriptingServices.cpp",
              GetScriptClassNameResolver() != nullptr),
    INSTALLED("SetScriptCollision2DFactory", "Runtime/Player/PlayerPhysics2DServices.cpp",
              GetScriptCollision2DFactory() != nullptr),
    INSTALLED("SetScriptCollisionRecordFunction", "Runtime/Player/PlayerPhysicsServices.cpp",
              GetScriptCollisionRecordFunction(kMessageParameterCollision) != nullptr),
    INSTALLED("SetScriptDisplayServices", "Classes/ShellEngineServices.cpp", GetScriptDisplayServices() != nullptr),
    INSTALLED("SetScriptGUIHost", "Runtime/IMGUI/IMGUIModule.cpp", GetScriptGUIHost() != nullptr),
    INSTALLED("SetScriptInstanceRangeQuery", "Runtime/Player/PlayerScriptingServices.cpp",
              GetScriptInstanceRangeQuery() != nullptr),
    INSTALLED("SetScriptRenderHost", "Runtime/Player/PlayerCameraServices.cpp", GetScriptRenderHost() != nullptr),
    INSTALLED("SetScriptingBridge", "Runtime/Mono/MonoManager.cpp", GetScriptingBridge() != nullptr),
    INSTALLED("SetScriptingCrashHook", "Classes/PlayerProgram.cpp", GetScriptingCrashHook() != nullptr),
    NOT_BUILT("SetScriptingLogCallback", kLogEvent, GetScriptingLogCallback() != nullptr),
    INSTALLED("SetSelectedRenderingAPIQuery", "Runtime/Player/EngineEntryPoints.cpp",
              GetSelectedRenderingAPIQuery() != nullptr),
    INSTALLED("SetShaderMaterialServices", "Runtime/Player/PlayerMaterialServices.cpp",
              GetShaderMaterialServices() != nullptr),
    INSTALLED("SetShaderPropertyNameFunction", "Runtime/Shaders/FastPropertyName.cpp",
              GetShaderPropertyNameFunction() != nullptr),
    INSTALLED("SetShaderSubProgramDestroyFunction", "Runtime/Shaders/ShaderProgram.cpp",
              GetShaderSubProgramDestroyFunction() != nullptr),
    INSTALLED("SetShadowCasterCullingServices", "Runtime/Lighting/Lights/ShadowCasterCulling.cpp",
              GetShadowCasterCullingServices() != nullptr),
    INSTALLED("SetSheetValueWriter", "Runtime/Shaders/ShaderPropertyLookup.cpp", GetSheetValueWriter() != nullptr),
    INSTALLED("SetShellCallsGLES", "Runtime/GfxDevice/opengles/HeadlessDisplayGLES.cpp (Classes/PlayerDisplay.cpp)",
              GetShellCallsGLES() != nullptr),
    LEFT_TO_HOST("SetShellCallsMetal",
                 "the player's Metal display (Classes/PlayerDisplayMetal.cpp) installs them when the platform offers "
                 "Metal (QUARN_METAL=1) and the engine selects it; an OpenGL ES run installs none"),
    LEFT_TO_HOST("SetShellHost",
                 "the window, or the headless run's frame writer, takes the shown frames; a headless run without "
                 "an output keeps none"),
    INSTALLED("SetShellKeyboardServices", "Classes/ShellEngineServices.cpp (the keyboard stand-in, Kits/Shell/ShellKeyboard.cpp)",
              AreShellKeyboardServicesInstalled()),
    INSTALLED("SetShellTouchReceiver", "Classes/PlayerProgram.cpp", GetShellTouchReceiver() != nullptr),
    INSTALLED("SetShellWWWEngineCallbacks", "Runtime/Network/WebRequest/TransportiPhone.cpp (Runtime/Player/EngineEntryPoints.cpp)",
              GetShellWWWEngineCallbacks() != nullptr),
    INSTALLED("SetWebRequestRedirectResolver", "Runtime/ScriptingAPI/WebRequestBindings.cpp (Runtime/Player/EngineEntryPoints.cpp)",
              GetWebRequestRedirectResolver() != nullptr),
    LEFT_TO_HOST("SetWebTransportShell",
                 "tests stand in for the shell's URL transport; without one web exchanges use the shell's own"),
    INSTALLED("SetSkinningPoseCallback", "Runtime/Animation/Animator/AnimatorModule.cpp",
              GetSkinningPoseCallback() != nullptr),
    INSTALLED("SetSpriteFitInterface", "Runtime/Meshes/SpriteRenderer/SpriteRenderer.cpp",
              GetSpriteFitInterface() != nullptr),
    INSTALLED("SetSpritePhysicsOutlineInterface", "Runtime/Meshes/SpriteRenderer/Sprite.cpp",
              GetSpritePhysicsOutlineInterface() != nullptr),
    INSTALLED("SetSpriteRenderDataInvalidator", "Runtime/Meshes/SpriteRenderer/Sprite.cpp",
              GetSpriteRenderDataInvalidator() != nullptr),
    INSTALLED("SetStackTraceProvider", "Runtime/Mono/MonoManager.cpp", GetStackTraceProvider() != nullptr),
    INSTALLED("SetSubstanceSystem", "Runtime/Textures/Substance/SubstanceProcessingSystem.cpp",
              GetSubstanceSystem() != nullptr),
    INSTALLED("SetSystemFontLookup", "Classes/ShellEngineServices.cpp (fontconfig, Kits/Shell/ShellSystemFonts.cpp)",
              GetSystemFontLookup() != nullptr),
    INSTALLED("SetTargetFrameRateListener", "Runtime/Player/EngineEntryPoints.cpp",
              GetTargetFrameRateListener() != nullptr),
    INSTALLED("SetTextureSettingsInterface", "Runtime/Textures/TextureLayerInterfaces.cpp",
              GetTextureSettingsInterface() != nullptr),
    INSTALLED("SetTimeManagerInterface", "Runtime/Player/Services/TimeManager.cpp",
              GetTimeManagerInterface() != nullptr),
    INSTALLED("SetTransformHierarchyInterface", "Runtime/Core/Transform/Transform.cpp",
              GetTransformHierarchyInterface() != nullptr),
    INSTALLED("SetTransformSceneInterface", "Runtime/Core/SceneManager/RuntimeSceneManager.cpp",
              GetTransformSceneInterface() != nullptr),
    INSTALLED("SetVRDevicePluginInterface", "Runtime/Player/PlayerStartup.cpp (Runtime/Player/Services/VRDevicePluginRegistry.cpp)",
              GetInstalledVRDevicePluginInterface() != nullptr),
    INSTALLED("SetUnhandledExceptionReporter", "ScriptingAPI/UnhandledExceptionHandler.cpp",
              mr::GetUnhandledExceptionReporter() != nullptr),
    INSTALLED("SetShellAdReleaseFunctions", "Classes/ShellEngineServices.cpp (Classes/UI/QuarnAds.cpp)",
              GetShellAdReleaseFunctions() != nullptr),
    INSTALLED("SetGameCenterFocusSender", "Runtime/Player/EngineEntryPoints.cpp", GetGameCenterFocusSender() != nullptr),
    LEFT_TO_HOST("SetGameCenterAnswerClass",
                 "tests watch the game-centre answers with a class of their own; the default is the scripts' platform class"),
    LEFT_TO_HOST("SetBatchDeleteListener", "diagnostics and tests listen to committed batches; nothing needs one"),
    INSTALLED("SetCoroutineFunctions", "Runtime/Mono/Coroutine.cpp", GetCoroutineStartFunction() != nullptr),
    LEFT_TO_HOST("BackgroundJobQueue::SetQueuedHookForTests",
                 "tests watch completions as they are queued for the main thread; nothing else needs to"),
    INSTALLED("PlayerPrefs::SetBackend", "Classes/ShellEngineServices.cpp (Runtime/Platform/iOS/PlayerPrefsStore.cpp)",
              PlayerPrefs::GetBackend() != nullptr),

    // --- The render sequence's hooks ---
    INSTALLED("CameraRenderHooks::preRender", "Runtime/Camera/RenderLoops/RenderingCommandBuffer.cpp",
              GetCameraRenderHooks().preRender != nullptr),
    INSTALLED("CameraRenderHooks::fireManagedRender", "Runtime/Player/PlayerCameraServices.cpp",
              GetCameraRenderHooks().fireManagedRender != nullptr),
    INSTALLED("CameraRenderHooks::cameraEvent", "Runtime/Camera/RenderLoops/RenderingCommandBuffer.cpp",
              GetCameraRenderHooks().cameraEvent != nullptr),
    INSTALLED("CameraRenderHooks::renderDepthTexture", "Runtime/Camera/RenderLoops/DepthPasses.cpp",
              GetCameraRenderHooks().renderDepthTexture != nullptr),
    INSTALLED("CameraRenderHooks::releaseDepthTextures", "Runtime/Camera/RenderLoops/DepthPasses.cpp",
              GetCameraRenderHooks().releaseDepthTextures != nullptr),
    INSTALLED("CameraRenderHooks::renderHalos", "Runtime/Camera/RenderLoops/Halos.cpp",
              GetCameraRenderHooks().renderHalos != nullptr),
    INSTALLED("CameraRenderHooks::renderFlares", "Runtime/Camera/RenderLoops/Flares.cpp",
              GetCameraRenderHooks().renderFlares != nullptr),
    INSTALLED("CameraRenderHooks::renderGUILayer", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetCameraRenderHooks().renderGUILayer != nullptr),
    INSTALLED("CameraRenderHooks::hasSkyboxMaterial", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetCameraRenderHooks().hasSkyboxMaterial != nullptr),
    INSTALLED("CameraRenderHooks::drawSkybox", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetCameraRenderHooks().drawSkybox != nullptr),
    INSTALLED("CameraRenderHooks::onDemandRender", "Runtime/UI/CanvasManager.cpp",
              GetCameraRenderHooks().onDemandRender != nullptr),
    INSTALLED("CameraRenderHooks::blitToCubeFace", "Runtime/Camera/RenderLoops/CubemapConvolution.cpp",
              GetCameraRenderHooks().blitToCubeFace != nullptr),
    INSTALLED("CameraRenderHooks::cameraFinished", "Runtime/Player/PlayerGIServices.cpp (the GI debug display)",
              GetCameraRenderHooks().cameraFinished != nullptr),

    // --- The camera render loop's passes ---
    INSTALLED("RenderLoopPassHooks::forwardLoop", "Runtime/Camera/RenderLoops/ForwardRenderLoop.cpp",
              GetRenderLoopPassHooks().forwardLoop != nullptr),
    INSTALLED("RenderLoopPassHooks::deferredShading", "Runtime/Camera/RenderLoops/DeferredShading.cpp",
              GetRenderLoopPassHooks().deferredShading != nullptr),
    INSTALLED("RenderLoopPassHooks::legacyDeferredLighting", "Runtime/Camera/RenderLoops/LegacyDeferredLighting.cpp",
              GetRenderLoopPassHooks().legacyDeferredLighting != nullptr),
    INSTALLED("RenderLoopPassHooks::skybox", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetRenderLoopPassHooks().skybox != nullptr),
    INSTALLED("RenderLoopPassHooks::motionVectors", "Runtime/Camera/RenderLoops/MotionVectors.cpp",
              GetRenderLoopPassHooks().motionVectors != nullptr),
    INSTALLED("RenderLoopPassHooks::imageEffects", "Runtime/Camera/RenderLoops/ImageFilters.cpp",
              GetRenderLoopPassHooks().imageEffects != nullptr),
    INSTALLED("RenderLoopPassHooks::cameraEvent", "Runtime/Camera/RenderLoops/RenderingCommandBuffer.cpp",
              GetRenderLoopPassHooks().cameraEvent != nullptr),
    INSTALLED("RenderLoopPassHooks::depthPass", "Runtime/Camera/RenderLoops/DepthPasses.cpp",
              GetRenderLoopPassHooks().depthPass != nullptr),
    INSTALLED("RenderLoopPassHooks::replacementPass", "Runtime/Camera/RenderLoops/DepthPasses.cpp",
              GetRenderLoopPassHooks().replacementPass != nullptr),
    INSTALLED("RenderLoopPassHooks::setupCamera", "Runtime/Camera/RenderLoops/CameraRender.cpp",
              GetRenderLoopPassHooks().setupCamera != nullptr),
    INSTALLED("RenderLoopPassHooks::getFog", "Runtime/Player/PlayerForwardServices.cpp",
              GetRenderLoopPassHooks().getFog != nullptr),
    INSTALLED("RenderLoopPassHooks::setFog", "Runtime/Player/PlayerForwardServices.cpp",
              GetRenderLoopPassHooks().setFog != nullptr),

    // --- The player loop's module slots ---
    INSTALLED("PlayerLoopHookTable::kHookCloudWebServicesCleanup", "Runtime/Network/CloudServices/CloudWebServicesManager.cpp",
              HookSet(kHookCloudWebServicesCleanup)),
    INSTALLED("PlayerLoopHookTable::kHookWebRequestCleanup", "Runtime/Network/WebRequest/QuarnWebRequest.cpp (Runtime/Player/EngineEntryPoints.cpp)",
              HookSet(kHookWebRequestCleanup)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasFirstPass", "Runtime/UI/CanvasManager.cpp", HookSet(kHookCanvasFirstPass)),
    INSTALLED("PlayerLoopHookTable::kHookPhysicsTimeScaleZero", "Runtime/Physics/PhysicsManager.cpp", HookSet(kHookPhysicsTimeScaleZero)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPrepareFrame", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPrepareFrame)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorFixedPrepare", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorFixedPrepare)),
    INSTALLED("PlayerLoopHookTable::kHookPhysicsSyncTransforms", "Runtime/Physics/PhysicsManager.cpp",
              HookSet(kHookPhysicsSyncTransforms)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase0", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase0)),
    INSTALLED("PlayerLoopHookTable::kHookPhysicsSimulate", "Runtime/Physics/PhysicsManager.cpp", HookSet(kHookPhysicsSimulate)),
    INSTALLED("PlayerLoopHookTable::kHookPhysics2DStep", "Runtime/Physics2D/Physics2DSettings.cpp",
              HookSet(kHookPhysics2DStep)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase1", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase1)),
    INSTALLED("PlayerLoopHookTable::kHookPhysicsMoveTransforms", "Runtime/Physics/PhysicsManager.cpp",
              HookSet(kHookPhysicsMoveTransforms)),
    INSTALLED("PlayerLoopHookTable::kHookPhysics2DInterpolate", "Runtime/Physics2D/Physics2DSettings.cpp",
              HookSet(kHookPhysics2DInterpolate)),
    INSTALLED("PlayerLoopHookTable::kHookIMGUIInput", "Runtime/IMGUI/IMGUIModule.cpp", HookSet(kHookIMGUIInput)),
    INSTALLED("PlayerLoopHookTable::kHookWindZonesUpdate", "Runtime/Particles/WindZone/VegetationWindManager.cpp",
              HookSet(kHookWindZonesUpdate)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase2", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase2)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase3", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase3)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase4", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase4)),
    INSTALLED("PlayerLoopHookTable::kHookParticlesBegin", "Runtime/Particles/ParticlesModule.cpp",
              HookSet(kHookParticlesBegin)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasSecondPass", "Runtime/UI/CanvasManager.cpp", HookSet(kHookCanvasSecondPass)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase5", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase5)),
    INSTALLED("PlayerLoopHookTable::kHookClothUpdate", "Runtime/Physics/PhysicsManager.cpp",
              HookSet(kHookClothUpdate)),
    INSTALLED("PlayerLoopHookTable::kHookParticlesFinish", "Runtime/Particles/ParticlesModule.cpp",
              HookSet(kHookParticlesFinish)),
    INSTALLED("PlayerLoopHookTable::kHookGlobalIlluminationUpdate",
              "Runtime/GI/Enlighten/GIModule.cpp (the GI runtime's per-frame update)", HookSet(kHookGlobalIlluminationUpdate)),
    INSTALLED("PlayerLoopHookTable::kHookDirectorPhase6", "Runtime/Animation/Director/DirectorScheduler.cpp",
              HookSet(kHookDirectorPhase6)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasRenderMode1Pass", "Runtime/UI/CanvasManager.cpp",
              HookSet(kHookCanvasRenderMode1Pass)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasRebuild", "Runtime/UI/CanvasManager.cpp", HookSet(kHookCanvasRebuild)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasRenderMode2Draw", "Runtime/UI/CanvasManager.cpp",
              HookSet(kHookCanvasRenderMode2Draw)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasRenderMode1Draw", "Runtime/UI/CanvasManager.cpp",
              HookSet(kHookCanvasRenderMode1Draw)),
    INSTALLED("PlayerLoopHookTable::kHookCanvasOverlayDraw", "Runtime/UI/CanvasManager.cpp", HookSet(kHookCanvasOverlayDraw)),
    INSTALLED("PlayerLoopHookTable::kHookIMGUIDraw", "Runtime/IMGUI/IMGUIModule.cpp", HookSet(kHookIMGUIDraw)),
    INSTALLED("PlayerLoopHookTable::kHookTextGeneratorsCleanup", "Runtime/Text/TextRenderingModule.cpp",
              HookSet(kHookTextGeneratorsCleanup)),

    // --- Render node fills per renderer type ---
    INSTALLED("RenderNodeQueue::RegisterFillCallbacks(kRendererMesh)", "Runtime/Meshes/Renderer/MeshRenderer.cpp",
              FillRegistered(kRendererMesh)),
    INSTALLED("RenderNodeQueue::RegisterFillCallbacks(kRendererSprite)",
              "Runtime/Meshes/SpriteRenderer/SpriteRenderer.cpp", FillRegistered(kRendererSprite)),
    INSTALLED("RenderNodeQueue::RegisterFillCallbacks(kRendererParticle)",
              "Runtime/Particles/ParticleSystemRenderer.cpp", FillRegistered(kRendererParticle)),
    INSTALLED("RenderNodeQueue::RegisterFillCallbacks(kRendererCanvasBatch)", "Runtime/UI/CanvasManager.cpp",
              FillRegistered(kRendererCanvasBatch)),
};
}  // namespace

// Gives access to all rows in table order, grouped as the section comments above show. The result
// points at the first row and outCount says how many follow on from it; there is no end marker, so
// a caller must stop at the count. The rows belong to this file, are constant and live as long as
// the program, so the caller neither frees nor changes them and may keep the pointer. No query
// runs here: the caller decides when to ask.
const PlayerInterface* GetPlayerInterfaces(size_t& outCount)
{
    // Bytes of the whole array divided by bytes of one row: an array of 320 bytes with rows of 32
    // would give 10. This works only because kInterfaces is visible here as an array. If the table
    // were reached through a pointer, the first sizeof would measure the pointer and the count
    // would be wrong without any error. The value is set on every call, whatever outCount held
    // before.
    outCount = sizeof(kInterfaces) / sizeof(kInterfaces[0]);
    // The array decays to a pointer to its first row, so nothing is copied and repeated calls
    // return the same address. Pointers from here and from FindPlayerInterface refer to the same
    // rows; subtracting this pointer from a found one therefore gives that row's index.
    return kInterfaces;
}

// Looks a row up by its full name, comparing case and every character. SetGfxDevice finds its own
// row and not SetGfxDeviceClientCreateFunction, which merely starts the same way. Rows that are
// not plain setters carry their qualifier: PlayerPrefs::SetBackend is found, SetBackend alone is
// not. The rows are not sorted, so the search goes through them one after another, which suits
// occasional questions more than work done each frame.
const PlayerInterface* FindPlayerInterface(const char* name)
{
    // The loop variable has to be a reference. Its address is returned below, and with a copy that
    // address would belong to a local that is gone once the function returns. As a reference it is
    // the address of the row in the static table, which stays valid for the run.
    for (const PlayerInterface& entry : kInterfaces)
    {
        // The null test comes first because strcmp must not be given a null pointer, and the short
        // circuit keeps it from being called. A null name then matches no row, and the function
        // ends with null just as it does for an unknown name. The row's own name needs no such
        // test, since each row is written with a string literal; a new row has to keep to that.
        if (name != nullptr && std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    // Null means only that the table has no row of that name. It says nothing about whether a hook
    // is set: for a hook that is listed but unset the caller gets a row whose query answers false,
    // or one without a query. Callers have to test for null before they read the row, above all
    // when the name comes from outside the table or may have been renamed.
    return nullptr;
}
