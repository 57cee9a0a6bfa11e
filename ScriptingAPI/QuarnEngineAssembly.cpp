#include "ScriptingAPI/QuarnEngineAssembly.h"

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/AndroidBridge.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedAnimation.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedCullingGroup.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGUIContent.h"
#include "ScriptingAPI/ManagedGUILayout.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedNetwork.h"
#include "ScriptingAPI/ManagedPhysics.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedGraphics.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedScenes.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "ScriptingAPI/SendMouseEvents.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "ScriptingAPI/ScriptLogger.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"
#include "ScriptingAPI/ManagedAnalytics.h"
#include "ScriptingAPI/ManagedWWW.h"
#include "ScriptingAPI/ManagedWebRequest.h"

namespace quarnapi
{
const char* const kQuarnEngineAssemblyFileName = "QuarnEngine.dll";

namespace
{
// Every class of the assembly, group by group.
void RegisterQuarnEngineClasses(mr::AssemblyBuilder& assembly)
{
    AddCoreClasses(assembly);
    AddMathClasses(assembly);
    AddCoroutineClasses(assembly);
    AddResourceClasses(assembly);
    AddSceneClasses(assembly);
    AddAttributeClasses(assembly);
    AddLoggingClasses(assembly);
    AddScriptDebugClasses(assembly);
    AddInputClasses(assembly);
    AddTouchScreenKeyboardClasses(assembly);
    AddWWWClasses(assembly);
    AddAnalyticsClasses(assembly);
    AddWebRequestClasses(assembly);
    AddApplicationClasses(assembly);
    AddScreenClasses(assembly);
    AddPhysics2DClasses(assembly);
    AddParticleClasses(assembly);
    AddCollider2DClasses(assembly);
    AddPhysics2DQueryClasses(assembly);
    AddMaterialClasses(assembly);
    AddRendererClasses(assembly);
    AddMeshClasses(assembly);
    AddTextClasses(assembly);
    AddAssetClasses(assembly);
    AddAudioSourceClasses(assembly);
    AddNetworkClasses(assembly);
    AddAnimationClasses(assembly);
    AddCullingGroupClasses(assembly);
    AddSmallRuntimeClasses(assembly);
    AddPlayableClasses(assembly);
    AddCameraClasses(assembly);
    AddCanvasClasses(assembly);
    AddRectTransformClasses(assembly);
    AddCollisionClasses(assembly);
    AddPhysicsClasses(assembly);
    AddGraphicsClasses(assembly);
    AddTextureClasses(assembly);
    AddSpriteClasses(assembly);
    AddSerializedEventClasses(assembly);
    AddGUILayerClasses(assembly);
    AddSendMouseEventsClasses(assembly);
    // The list of game objects the assemblies above share (one closed
    // class, registered here below all of them).
    assembly.Add<System::Collections::Generic::List<QuarnEngine::GameObject*>>();
    AddEventClasses(assembly);
    AddGUIContentClasses(assembly);
    AddGUIStyleClasses(assembly);
    AddGUISkinClasses(assembly);
    AddGUIClasses(assembly);
    AddGUILayoutClasses(assembly);
    AddAndroidBridgeClasses(assembly);
}
}  // namespace

void RegisterQuarnEngineAssembly()
{
    // The assembly's code stands on the base class library (formatting,
    // reflection, stack traces), which joins the core library only before
    // the runtime starts; a program that starts the runtime first installs
    // it itself.
    if (!mr::RuntimeIsStarted())
        baselib::RegisterBaseLibrary();
    mr::RegisterAssembly(kQuarnEngineAssemblyFileName, &RegisterQuarnEngineClasses);
}
}
