// Writes the sample Data folder the player plays:
// - "globalgamemanagers" (player settings for a 128x128 screen in gamma
//   space, landscape only, tags with the "Default" sorting layer, the shader name
//   map, scripting, graphics settings naming the sprites' material, time,
//   delayed calls, build settings, one quality level with shadows,
//   resources, the start-up method table listing the sample game's
//   SampleStartup methods around the first scene's awakening)
//   and "globalgamemanagers.assets" (the shaders found by name, the sample's
//   sprite shader, its material, texture, sprites and render texture, the
//   first picture's clip "Hop" with its controller and the resources' "Hero"
//   controller, the diffuse and the broken shader with their materials, the
//   cube and the quad);
// - "quarn default resources", the built-in shaders found by file name and
//   the built-in font "Arial.ttf" with its texture and material
//   (DefaultFontResources.h);
// - "level0" with "sharedassets0.assets": a small hierarchy of game objects,
//   one with the sample game's SampleScript component (whose script asset is
//   a shared asset), and the first picture's scene (two cameras, two
//   sprites, the hopping sprite's animator, a GUI texture of the off-screen camera's render texture, its
//   render and lightmap settings) with the lit objects beside it (a lit cube,
//   a directional light, a quad drawn with a shader that does not compile,
//   and a flat grey ambient; SampleLitScene.h), whose objects refer to the
//   assets of the global managers;
// - "Raw/sample-stream.bundle", the asset bundle the sample script streams
//   through the URL transport (SampleStreamedBundle.h);
// - "Assets/Scenes/GI/Sample", the first scene's real-time GI data folder:
//   the GI bake tool's nook of the sample (SampleGINook.h, Tools/GIBake/GIBake.h);
// and, with "-pack", the same files packed into "data.quarn3d" in place of
// the loose files; with "-former-names", "level0" carries type trees and the
// script component's ready event names its stored listeners' fields by their
// former names (the data of an older layout of the event classes); with
// "-connect URL", the connect settings run analytics in test mode against
// the endpoints under URL; "-cpu-skinning" (after the others) leaves the
// player settings' GPU skinning off. "-empty" writes an empty bundle instead:
// the settings managers with their defaults, a build list of one scene with
// no objects ("level0"), the built-in resources and the Info.plist (what a
// new project holds: the start-up benchmark plays it).
//
//   SampleData <bundle folder> [-pack | -former-names | -connect URL | -empty] [-cpu-skinning]
//
// The files go into <bundle folder>/Data. Exit status 0 when written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Game/Sample/SampleGameAssembly.h"
#include "Tools/SampleData/SampleSkin.h"
#include "Tools/SampleData/SampleStreamedBundle.h"
#include "Game/Tween/GameAssembly.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/VersionFile.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/LevelElements.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/UI/Panels/TutorialHints.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/Panels/ScreenCaption.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/SavePoint.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/LevelSequences.h"
#include "Game/Core/Localization.h"
#include "Game/Sample/SampleFlowLayout.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "Game/World/Props/LevelMechanisms.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/Visuals/SpriteFlock.h"
#include "Kits/Skeleton/Component/SkeletonAnimation.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "Game/World/WorldNames.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/Visuals/WaterLine.h"
#include "Game/Visuals/Waterfall.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/Shell/ShellMedia.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/ResourceCache.h"
#include "Kits/Gestures/GesturesAssembly.h"
#include "Kits/Skeleton/Component/SkeletonKitAssembly.h"
#include "Tools/SampleData/SampleSkeleton.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/DataArchivePacker.h"
#include "Tools/DataBuilder/GlobalManagersBuilder.h"
#include "Tools/DataBuilder/SampleBankWriter.h"
#include "Tools/SampleData/SampleSounds.h"
#include "Tools/DataBuilder/SceneBuilder.h"
#include "Tools/SampleData/DefaultFontResources.h"
#include "Tools/SampleData/FirstPictureScene.h"
#include "Tools/SampleData/SampleEffects.h"
#include "Tools/SampleData/SampleEmbers.h"
#include "Tools/SampleData/SampleGameDocuments.h"
#include "Tools/SampleData/SampleLitScene.h"
#include "Tools/SampleData/SampleProcedural.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Tools/SampleData/SampleGINook.h"
#include "Tools/SampleData/SampleFirstStage.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Tools/SampleData/SampleRenderCorner.h"
#include "Tools/SampleData/SampleShadowCorner.h"
#include "Tools/SampleData/SampleTintNook.h"
#include "Tools/SampleData/SampleSkinnedStrip.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Tools/DataBuilder/DeferredShaderSources.h"
#include "Tools/DataBuilder/ShadowCollectorShaderSource.h"
#include "Tools/SampleData/SampleShards.h"
#include "Tools/SampleData/SampleScenery.h"
#include "Tools/SampleData/SampleSparks.h"
#include "Tools/SampleData/SampleWater.h"
#include "Tools/SampleData/SampleWind.h"
#include "Tools/GIBake/GIBake.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/UIAssembly.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/InputField.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Graphics/Mask.h"
#include "Game/UI/Panels/MessagePopup.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"
#include "UI/Layout/SizeFitters.h"
#include "Game/UI/Bubbles/HintBubble.h"
#include "Game/UI/Bubbles/PopupPanel.h"

namespace
{
// Where the particle manager's generator starts while the data is made.
constexpr uint32_t kSampleDataParticleSeed = 0x5EED;

// The bundle's information record: the version scripts read.
const char* const kSampleInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>CFBundleExecutable</key>\n\t<string>Quarn</string>\n"
    "\t<key>CFBundleShortVersionString</key>\n\t<string>1.0</string>\n"
    "\t<key>CFBundleVersion</key>\n\t<string>1</string>\n"
    "\t<key>UIStatusBarHidden</key>\n\t<true/>\n"
    "\t<key>UISupportedInterfaceOrientations</key>\n\t<array>\n"
    "\t\t<string>UIInterfaceOrientationLandscapeRight</string>\n"
    "\t\t<string>UIInterfaceOrientationLandscapeLeft</string>\n"
    "\t</array>\n"
    "\t<key>Quarn_LoadingActivityIndicatorStyle</key>\n\t<integer>0</integer>\n"
    "</dict>\n"
    "</plist>\n";

bool WriteInfoPlist(const std::string& bundle)
{
    std::FILE* file = std::fopen(PlayerJoinPath(bundle, "Info.plist").c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t length = std::strlen(kSampleInfoPlist);
    const bool written = std::fwrite(kSampleInfoPlist, 1, length, file) == length;
    return std::fclose(file) == 0 && written;
}

// The launch picture the window shows until the game's first frame: the
// asset catalogue's "LaunchImage", a night-blue field with a pale band
// across its middle.
bool WriteLaunchImage(const std::string& bundle)
{
    const int width = 64;
    const int height = 36;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const bool band = y >= height / 3 && y < height * 2 / 3;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = band ? 220 : 20;
            p[1] = band ? 210 : 30;
            p[2] = band ? 170 : 70;
            p[3] = 255;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(PlayerJoinPath(bundle, "Assets"), error);
    std::string reason;
    if (ShellWriteFramePNG(PlayerJoinPath(bundle, "Assets/LaunchImage.png").c_str(), rgba.data(), width, height,
                           &reason))
        return true;
    std::fprintf(stderr, "SampleData: the launch picture cannot be written (%s)\n", reason.c_str());
    return false;
}

Object* Make(int32_t classID)
{
    Object* object =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
    {
        std::fprintf(stderr, "SampleData: class %s cannot be created\n", ClassRegistry::ClassIDToName(classID));
        return nullptr;
    }
    object->Reset();
    return object;
}

// "Hero": a controller scripts load by path. One layer whose state "Hop"
// loops the clip "Hop" (the first picture's, the only clip of its list), a
// trigger "Jump" and a bool "Grounded" (true by default).
bool BuildSampleController(AnimatorController& controller, AnimationClip& hop)
{
    ControllerDesc desc;
    desc.name = "Hero";
    desc.parameters = {{"Jump", motari::animation::kTriggerType}, {"Grounded", motari::animation::kBoolType, 1.0f}};
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{"Hop", 0, 1.0f, true, {}}};
    desc.layers = {layer};
    desc.clips = {&hop};
    std::string error;
    if (WriteAnimatorController(desc, controller, &error))
        return true;
    std::fprintf(stderr, "SampleData: the controller Hero cannot be made (%s)\n", error.c_str());
    return false;
}

MonoManager* s_Scripting = nullptr;

// The built-in resource file, where the player's remap of
// "library/quarn default resources" looks.
const char kDefaultResourcesFileName[] = "quarn default resources";
const char kGreetingText[] = "Hello from the sample's resources\0 and the rest";

// An asset of "globalgamemanagers.assets" that scene objects may refer to.
struct ManagersAsset
{
    InstanceID id;
    int64_t pathID;
};

// The player's settings of the sample: a 128x128 screen (the headless
// player's size), gamma colour space, forward rendering, landscape only
// (landscape left by default).
// "-cpu-skinning": the player settings leave GPU skinning off.
bool s_CpuSkinning = false;

void SetUpPlayerSettings(PlayerSettings& settings)
{
    settings.defaultScreenWidth = 128;
    settings.defaultScreenHeight = 128;
    settings.defaultScreenOrientation = 3;
    settings.allowedAutorotateToPortrait = false;
    settings.allowedAutorotateToPortraitUpsideDown = false;
    settings.allowedAutorotateToLandscapeRight = true;
    settings.allowedAutorotateToLandscapeLeft = true;
    settings.m_ActiveColorSpace = 0;
    settings.m_RenderingPath = 1;
    settings.m_MobileRenderingPath = 1;
    settings.cloudProjectId = "quarn-sample";
    // The rendering corner's second skinned strip skins on the device
    // (unless the data is written with "-cpu-skinning").
    settings.gpuSkinning = !s_CpuSkinning;
}

// One quality level, with hard and soft shadows to 20 units and two pixel
// lights (the rendering corner's shadowed spot light is one); real-time
// reflection probes update (the rendering corner's).
void SetUpQualitySettings(QualitySettings& quality)
{
    QualitySetting level;
    level.name = "Sample";
    level.pixelLightCount = 2;
    level.shadows = 2;
    level.shadowDistance = 20.0f;
    level.realtimeReflectionProbes = true;
    quality.m_QualitySettings = {level};
    quality.m_CurrentQuality = 0;
}

// The shaders the engine finds by name (the GUI texture's among them), and
// the sample's sprite shader, go into the assets file and the name map.
// The level's water: its shader, texture and materials, made with the
// managers' assets.
SampleWaterAssets s_Water;
// The procedural material's checker quad in the first picture (made with
// the water's textured shader).
SampleProceduralAssets s_Procedural;

// The rendering corner's assets (SampleRenderCorner.h), made with the
// managers' assets.
RenderCornerAssets s_Corner;
// The corner's skinned strip (SampleSkinnedStrip.h).
SkinnedStripAssets s_Strip;
ShadowCornerAssets s_ShadowCorner;
TintNookAssets s_TintNook;
// The real-time GI nook (SampleGINook.h): its assets and its renderers,
// which the first scene's GI mapping names.
GINookAssets s_GINook;
GINook s_GINookObjects;
// The first picture's lit stage (SampleFirstStage.h): its assets and objects.
FirstStageAssets s_Stage;
FirstStage s_StageObjects;

// The sprite shader in the managers' assets (AddNamedShaders).
ManagersAsset s_SpriteShaderAsset{};
// The hero carrier's controller among the managers' assets, which the level
// hero's own carrier plays too.
ManagersAsset s_HeroCarrierController{};
// The depth-normals shader's identity in the managers' assets.
InstanceID s_DepthNormalsShader = kInstanceIDNone;
// The deferred shading shader's identity in the managers' assets.
InstanceID s_DeferredShadingShader = kInstanceIDNone;
// The legacy deferred lighting shader's identity in the managers' assets.
InstanceID s_LegacyDeferredShader = kInstanceIDNone;
// The deferred reflections shader's identity in the managers' assets.
InstanceID s_DeferredReflectionsShader = kInstanceIDNone;
// The screen-space shadow collector's identity in the managers' assets.
InstanceID s_ShadowCollectorShader = kInstanceIDNone;

bool AddNamedShaders(GlobalManagersBuilder& builder, ScriptMapper& mapper, const FirstPictureAssets& assets,
                     const LitSceneAssets& lit)
{
    for (const BuiltinShaderInfo& info : GetBuiltinShaders())
    {
        if (info.fileName != nullptr)
            continue;
        ShaderAssetDesc desc;
        if (!MakeBuiltinShader(info.shaderName, desc))
        {
            std::fprintf(stderr, "SampleData: no built-in shader %s\n", info.shaderName);
            return false;
        }
        // Nothing loaded stands for it: an identity of its own names it.
        const InstanceID id = Object::AllocateNextLowestInstanceID();
        builder.AddShaderAsset(desc, id);
        mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(id), info.shaderName);
    }
    // The depth-normals shader of the graphics settings: nothing loaded
    // stands for it either.
    s_DepthNormalsShader = Object::AllocateNextLowestInstanceID();
    builder.AddShaderAsset(MakeSampleDepthNormalsShaderAsset(), s_DepthNormalsShader);
    mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(s_DepthNormalsShader), kSampleDepthNormalsShaderName);
    // Deferred shading's shaders: the graphics settings' shading and
    // reflections shaders and the two the loop looks up by name; the legacy
    // deferred lighting shader of the graphics settings.
    const std::pair<GlslShaderSource, InstanceID*> deferred[] = {
        {MakeDeferredShadingShaderSource(), &s_DeferredShadingShader},
        {MakeDeferredReflectionsShaderSource(), &s_DeferredReflectionsShader},
        {MakeLegacyDeferredShaderSource(), &s_LegacyDeferredShader},
        {MakeStencilWriteShaderSource(), nullptr},
        {MakeCombineDepthNormalsShaderSource(), nullptr},
        {MakeShadowCollectorShaderSource(), &s_ShadowCollectorShader},
    };
    for (const auto& [source, slot] : deferred)
    {
        const InstanceID id = Object::AllocateNextLowestInstanceID();
        builder.AddShaderAsset(MakeGlslShaderAsset(source, source.name.c_str()), id);
        mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(id), source.name.c_str());
        if (slot != nullptr)
            *slot = id;
    }
    const std::pair<const ShaderAssetDesc*, Shader*> own[] = {
        {&assets.spriteShaderAsset, assets.spriteShader},
        {&lit.diffuseShaderAsset, lit.diffuseShader},
        {&lit.brokenShaderAsset, lit.brokenShader},
        {&s_Water.shaderAsset, s_Water.shader},
        {&s_Corner.flatShaderAsset, s_Corner.flatShader},
        {&s_Corner.mirrorShaderAsset, s_Corner.mirrorShader},
        {&s_Corner.haloShaderAsset, s_Corner.haloShader},
        {&s_Corner.flareShaderAsset, s_Corner.flareShader},
        {&s_Corner.projectedShaderAsset, s_Corner.projectedShader},
        {&s_Corner.skyShaderAsset, s_Corner.skyShader},
        {&s_ShadowCorner.receiverShaderAsset, s_ShadowCorner.receiverShader},
        {&s_ShadowCorner.sunReceiverShaderAsset, s_ShadowCorner.sunReceiverShader},
        {&s_ShadowCorner.pointReceiverShaderAsset, s_ShadowCorner.pointReceiverShader},
        {&s_TintNook.tintShaderAsset, s_TintNook.tintShader},
        {&s_GINook.shaderAsset, s_GINook.shader},
        {&s_Stage.floorShaderAsset, s_Stage.floorShader},
        {&s_Stage.cubeShaderAsset, s_Stage.cubeShader},
        {&s_Stage.projectedShaderAsset, s_Stage.projectedShader},
    };
    for (const auto& [desc, shader] : own)
    {
        const int64_t pathID = builder.AddShaderAsset(*desc, shader->GetInstanceID());
        mapper.GetShaders().Add(PPtr<Shader>::FromInstanceID(shader->GetInstanceID()), shader->GetName());
        if (shader == assets.spriteShader)
            s_SpriteShaderAsset = ManagersAsset{shader->GetInstanceID(), pathID};
    }
    return true;
}

// The game's start-up methods: SampleStartup's two, one before and one after
// the first scene's objects awake.
void SetUpStartupMethods(RuntimeInitializeOnLoadManager& manager)
{
    manager.m_AssemblyNames = {kSampleGameAssemblyFileName};
    manager.m_NamespaceNames = {""};
    RuntimeInitializeOnLoadManager::ClassInfo startup;
    startup.m_ClassName = kSampleStartupClassName;
    startup.m_NumOfMethods = 2;
    manager.m_ClassInfos = {startup};
    manager.m_ClassMethodInfos = {{0, kSampleStartupBeforeMethodName, 0}, {0, kSampleStartupAfterMethodName, 0}};
    manager.m_BeforeMethodExecutionOrders = {0};
    manager.m_AfterMethodExecutionOrders = {1};
}

// "Chime" and "LevelLoop": audio clips scripts load by path
// (SampleSounds.h). Their sample banks are in the resource file beside the
// managers' assets, which the player reads from its Data folder.
const char kChimeResourceFileName[] = "sharedassets0.resource";
// The clips while the data is written: the first picture's speaker plays the
// chime, the game's level loop the loop.
SampleSoundClips s_Sounds;
// The sparks' soft dot and material, made with the managers' assets (the
// effects' prefabs draw with them too).
Texture2D* s_SparkTexture = nullptr;
Material* s_SparksMaterial = nullptr;
// The hero's skeleton texts and page, and the sprite shader's place in the
// managers' assets: the level hero's rig refers to them from its own file.
TextAsset* s_HeroSkeletonText = nullptr;
TextAsset* s_HeroAtlasText = nullptr;
Texture2D* s_HeroPage = nullptr;
// The levels' scenery (SampleScenery.h), made with the managers' assets:
// the level prefabs' backdrops and props draw it, the flock its bird.
SampleScenery s_Scenery;
bool s_FormerNames = false;
// "-connect URL": the connect settings turn analytics on in test mode with
// the configuration and events endpoints under URL (a loopback server of
// the end-to-end checks).
std::string s_ConnectBase;

// The ready event's stored listeners, all on the script itself: the event's
// own value, a stored float, a stored text and the hero's game object.
bool AddReadyListeners(MonoBehaviour& behaviour, GameObject& hero)
{
    using namespace QuarnEngine::Events;
    SampleScript* script = static_cast<SampleScript*>(behaviour.GetInstance());
    ManagedObject* heroWrapper = ManagedWrapperForObject(&hero);
    if (script == nullptr || heroWrapper == nullptr)
    {
        std::fprintf(stderr, "SampleData: the sample script has no managed instance to hold its ready event\n");
        return false;
    }
    script->onReady = static_cast<SampleReadyEvent*>(mr::ObjectNewConstructed(mr::ClassOf<SampleReadyEvent>()));
    auto add = [&](const char* method, StoredListenerMode mode) {
        StoredListener* listener = static_cast<StoredListener*>(mr::ObjectNewConstructed(mr::ClassOf<StoredListener>()));
        listener->m_Target = script;
        listener->m_MethodName = mr::StringFromUtf8(method);
        listener->m_Mode = mode;
        script->onReady->m_StoredListeners->m_Calls->Add(listener);
        return listener->m_Arguments;
    };
    add("OnReadyValue", StoredListenerMode::EventDefined);
    add("OnReadyStored", StoredListenerMode::Float)->m_FloatArgument = 0.5f;
    add("OnReadyNamed", StoredListenerMode::String)->m_StringArgument = mr::StringFromUtf8("from the scene");
    StoredArgument* objectArgument = add("OnReadyObject", StoredListenerMode::Object);
    objectArgument->m_ObjectArgument = static_cast<QuarnEngine::Object*>(heroWrapper);
    objectArgument->m_ObjectArgumentTypeName =
        mr::StringFromUtf8("QuarnEngine.GameObject, QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    return true;
}

const char* const kSampleResourcesFileName = "resources.assets";

// The token prefab of the game's holders, at the prefab cache's path of the
// pieces' token: a game object with a sprite renderer and the token sprite
// script ("SpriteStateSwitcher" of "Game.dll"), bound while inactive. It
// lives in a file of its own, "resources.assets", with its script asset
// before it; only the prefab's component names the script (the scripting
// manager's script list, in the managers' file, does not). The player reads
// the file at start-up, when the resource table is loaded after the
// scripting manager has opened the game's assemblies: the script is read
// before the component's data, which is read with the script's class.
bool AddSampleNoticePrefabs(GlobalManagersBuilder& builder, ResourceManager& resources);
bool AddSampleMessagePopupPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, QuarnEngine::Font* font);
bool AddSampleDiagnosticsPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets);

bool AddTokenPrefab(const std::string& folder, GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
    Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(Make(CLASS_SpriteRenderer));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || go == nullptr || transform == nullptr || renderer == nullptr || behaviour == nullptr)
        return false;
    script->Init("", "SpriteStateSwitcher", "", kGameAssemblyFileName, false);
    script->SetName("SpriteStateSwitcher");
    script->RebuildScriptCache();
    go->SetName("Token");
    go->AddComponentInternal(transform);
    go->AddComponentInternal(renderer);
    go->AddComponentInternal(behaviour);
    go->SetActive(false);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    go->SetActive(true);
    SerializedFileBuilder file;
    file.SetWriteTypeTrees(false);
    file.AddObject(1, *script);
    file.AddObject(2, *go);
    file.AddObject(3, *transform);
    file.AddObject(4, *renderer);
    file.AddObject(5, *behaviour, file.AddScriptType(0, 1));
    if (!file.WriteToFile(folder + "/" + kSampleResourcesFileName))
    {
        std::fprintf(stderr, "SampleData: %s could not be written\n", kSampleResourcesFileName);
        return false;
    }
    const int32_t fileID = builder.GetManagersFile().AddExternalReference(kSampleResourcesFileName);
    builder.GetManagersFile().MapReference(go->GetInstanceID(), fileID, 2);
    const std::string path = std::string(kGamePrefabPrefix) + kTokenPrefabPath;
    resources.AddResource(path.c_str(), PPtr<Object>(go));
    return true;
}

// The game's resource key of a prefab under the level prefab folder, in the
// resource manager's lower case.
std::string SampleLevelPrefabKey(const std::string& name)
{
    std::string key = std::string(kGameLevelPrefabPrefix) + name;
    for (char& c : key)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return key;
}

// The layer and the tag the game world's name tables give the key, as the
// tag manager registers them.
int32_t SampleWorldLayer(const char* key)
{
    int32_t layer = TagManager::kFirstUserLayer;
    for (const worldnames::NameEntry& name : worldnames::Layers())
    {
        if (std::strcmp(name.key, key) == 0)
            return layer;
        ++layer;
    }
    return 0;
}

uint16_t SampleWorldTag(const char* key)
{
    uint32_t tag = TagManager::kFirstUserTag;
    for (const worldnames::NameEntry& name : worldnames::Tags())
    {
        if (std::strcmp(name.key, key) == 0)
            return static_cast<uint16_t>(tag);
        ++tag;
    }
    return 0;
}

// A game object of the name with its transform (and, when given, one more
// component class), as an asset of the managers' file.
GameObject* MakePrefabObject(const char* name, const char* componentClass)
{
    GameObject* go = CreateGameObject(name, "Transform", componentClass, nullptr);
    if (go == nullptr)
        std::fprintf(stderr, "SampleData: the prefab object %s cannot be made\n", name);
    return go;
}

// One object of a level's scenery under the parent: a group when picture
// is null, else a sprite renderer of the picture with the sprite material,
// the sorting order and the tint; its objects and components join the
// managers' assets.
GameObject* AddSceneryObject(GlobalManagersBuilder& builder, const FirstPictureAssets& assets, Transform& parent,
                             const char* name, const SceneryPicture* picture, Vector3f at, Vector2f scale = Vector2f(1.0f, 1.0f),
                             int order = 0, ColorRGBAf tint = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f))
{
    GameObject* object = MakePrefabObject(name, picture != nullptr ? "SpriteRenderer" : nullptr);
    if (object == nullptr)
        return nullptr;
    Transform* transform = object->QueryComponent<Transform>();
    transform->SetParent(&parent, Transform::kLocalPositionStays);
    transform->SetLocalPosition(at);
    transform->SetLocalScale(Vector3f(scale.x, scale.y, 1.0f));
    builder.AddAsset(*object, false);
    builder.AddAsset(*transform, false);
    if (picture != nullptr)
    {
        SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
        renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        renderer->SetSprite(picture->sprite->GetInstanceID());
        renderer->SetSortingOrder(order);
        renderer->SetColor(tint);
        builder.AddAsset(*renderer, false);
    }
    return object;
}

// A level's backdrop and ground under its scene prefab's root, around x
// centre (world units: the builder puts the level's root at the origin),
// its tint over the hills, the ground and the trees (white for level 101's
// day, darker and violet for level 102's dusk):
// - "Backdrop": the sky ("Background", 44 x 7.7 units of the sky
//   picture, behind everything), and the three layers the level run moves
//   against its camera, "Clouds" (the sun or moon and five clouds, up high),
//   "FarHills" and "NearHills" (tiles of 8 units side by side, their feet
//   just under the ground's top);
// - "Scenery": the ground, five tiles of 8 units of the grass edge (its top
//   at y -0.5, the hero's feet) over five of earth down to y -3.5, a few
//   trees and bushes, and the door frame with its light over the gate at
//   gateX. Each layer a sorting order of its own, all behind order 0, where
//   the hero's rig and the water draw.
// The sky is the daySky or duskSky picture; moon picks a pale tint for the
// sun's disc.
bool AddSceneryBackdrop(GlobalManagersBuilder& builder, const FirstPictureAssets& assets, Transform& root, float centre,
                        float gateX, bool dusk)
{
    const SampleScenery& art = s_Scenery;
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    const ColorRGBAf farTint = dusk ? ColorRGBAf(0.55f, 0.45f, 0.75f, 1.0f) : white;
    const ColorRGBAf nearTint = dusk ? ColorRGBAf(0.45f, 0.4f, 0.55f, 1.0f) : white;
    const ColorRGBAf groundTint = dusk ? ColorRGBAf(0.75f, 0.7f, 0.85f, 1.0f) : white;
    const float feet = -0.55f;
    GameObject* backdrop = AddSceneryObject(builder, assets, root, "Backdrop", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* scenery = AddSceneryObject(builder, assets, root, "Scenery", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    if (backdrop == nullptr || scenery == nullptr)
        return false;
    Transform& back = *backdrop->QueryComponent<Transform>();
    Transform& front = *scenery->QueryComponent<Transform>();
    bool made = AddSceneryObject(builder, assets, back, "Background", dusk ? &art.duskSky : &art.sky,
                                 Vector3f(centre, 0.6f, 0.0f), Vector2f(110.0f, 1.2f), -50) != nullptr;
    GameObject* clouds = AddSceneryObject(builder, assets, back, "Clouds", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* farHills = AddSceneryObject(builder, assets, back, "FarHills", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* nearHills = AddSceneryObject(builder, assets, back, "NearHills", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    if (!made || clouds == nullptr || farHills == nullptr || nearHills == nullptr)
        return false;
    Transform& cloudLayer = *clouds->QueryComponent<Transform>();
    made = AddSceneryObject(builder, assets, cloudLayer, dusk ? "Moon" : "Sun", &art.sun, Vector3f(centre + 4.5f, 2.2f, 0.0f),
                            dusk ? Vector2f(0.7f, 0.7f) : Vector2f(1.0f, 1.0f), -48,
                            dusk ? ColorRGBAf(0.9f, 0.92f, 1.0f, 1.0f) : white) != nullptr;
    const struct
    {
        float x, y, size;
    } puffs[] = {{-6.5f, 2.5f, 1.0f}, {-1.2f, 1.9f, 0.8f}, {6.5f, 2.7f, 1.2f}, {11.0f, 2.1f, 0.9f}, {-11.5f, 2.2f, 1.0f}};
    for (const auto& puff : puffs)
        made = made && AddSceneryObject(builder, assets, cloudLayer, "Cloud", &art.cloud, Vector3f(centre + puff.x, puff.y, 0.0f),
                                        Vector2f(puff.size, puff.size), -47,
                                        dusk ? ColorRGBAf(0.95f, 0.75f, 0.8f, 1.0f) : white) != nullptr;
    for (int i = 0; i < 7 && made; ++i)
    {
        made = AddSceneryObject(builder, assets, *farHills->QueryComponent<Transform>(), "Hills", &art.hillsFar,
                                Vector3f(centre - 22.0f + 8.0f * static_cast<float>(i), feet, 0.0f), Vector2f(1.0f, 1.0f), -45,
                                farTint) != nullptr &&
               AddSceneryObject(builder, assets, *nearHills->QueryComponent<Transform>(), "Hills", &art.hillsNear,
                                Vector3f(centre - 18.0f + 8.0f * static_cast<float>(i), feet, 0.0f), Vector2f(1.0f, 1.0f), -42,
                                nearTint) != nullptr;
    }
    for (int i = 0; i < 5 && made; ++i)
    {
        const float x = centre - 16.0f + 8.0f * static_cast<float>(i);
        made = AddSceneryObject(builder, assets, front, "Ground", &art.ground, Vector3f(x, -1.5f, 0.0f), Vector2f(1.0f, 1.0f), -20,
                                groundTint) != nullptr &&
               AddSceneryObject(builder, assets, front, "Earth", &art.earth, Vector3f(x, -3.5f, 0.0f), Vector2f(1.0f, 1.0f), -20,
                                groundTint) != nullptr;
    }
    const struct
    {
        const SceneryPicture* picture;
        const char* name;
        float x, size;
        int order;
    } props[] = {{&art.tree, "Tree", 5.8f, 1.0f, -19}, {&art.tree, "Tree", 9.8f, 1.1f, -19}, {&art.bush, "Bush", 2.6f, 1.0f, -17},
                 {&art.bush, "Bush", -1.6f, 0.8f, -17}, {&art.tree, "Tree", -12.5f, 0.9f, -19}, {&art.tree, "Tree", -9.2f, 0.8f, -19}};
    for (const auto& prop : props)
        made = made && AddSceneryObject(builder, assets, front, prop.name, prop.picture, Vector3f(centre + prop.x, feet, 0.0f),
                                        Vector2f(prop.size, prop.size), prop.order, groundTint) != nullptr;
    // By day a rock pillar at the left, the waterfall's lip in the level run.
    if (!dusk)
        made = made && AddSceneryObject(builder, assets, front, "Rock", &art.rock, Vector3f(centre + kSceneryRockOffset, feet, 0.0f),
                                        Vector2f(1.0f, 1.1f), -18) != nullptr;
    return made &&
           AddSceneryObject(builder, assets, front, "GateFrame", &art.gate, Vector3f(gateX, feet, 0.0f), Vector2f(1.0f, 1.0f), -10) !=
               nullptr &&
           AddSceneryObject(builder, assets, front, "GateLight", &art.sun, Vector3f(gateX, 1.75f, 0.0f), Vector2f(0.35f, 0.35f), -9,
                            ColorRGBAf(1.0f, 0.85f, 0.5f, 1.0f)) != nullptr;
}

// The sample level's prefabs among the resources, read by the game's level
// builder: the levels' scene prefabs ("Levels/Level101" and "Levels/Level102",
// roots holding their scenery, AddSceneryBackdrop) and the two item prefabs: a root whose child "Face", scaled 0.5, shows the
// first picture's "Quadrants" sprite (half a unit wide, its quadrants a
// quarter unit), the mover's root also carrying SampleItemMover.
bool AddSampleLevelPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    GameObject* levelRoot = MakePrefabObject((std::string(kGameLevelNamePrefix) + std::to_string(kSampleLevelId)).c_str(), nullptr);
    if (levelRoot == nullptr)
        return false;
    builder.AddAsset(*levelRoot, false);
    builder.AddAsset(*levelRoot->QueryComponent<Transform>(), false);
    resources.AddResource(SampleLevelPrefabKey(levelRoot->GetName()).c_str(), PPtr<Object>(levelRoot));
    // Level 101's day around its enter gate, where the level run walks
    // (far right of the first picture's cameras).
    if (!AddSceneryBackdrop(builder, assets, *levelRoot->QueryComponent<Transform>(), kSampleEnterGateX, kSampleEnterGateX, false))
        return false;
    // The second level's scene prefab ("Levels/Level102"): its dusk around
    // gate 1, where its hero arrives and the level scene's camera looks.
    GameObject* secondRoot =
        MakePrefabObject((std::string(kGameLevelNamePrefix) + std::to_string(kSampleSecondLevelId)).c_str(), nullptr);
    if (secondRoot == nullptr)
        return false;
    builder.AddAsset(*secondRoot, false);
    builder.AddAsset(*secondRoot->QueryComponent<Transform>(), false);
    if (!AddSceneryBackdrop(builder, assets, *secondRoot->QueryComponent<Transform>(), kSampleArrivalGateX + kSampleSpawnOffsetX,
                            kSampleArrivalGateX, true))
        return false;
    resources.AddResource(SampleLevelPrefabKey(secondRoot->GetName()).c_str(), PPtr<Object>(secondRoot));

    MonoScript* moverScript = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (moverScript == nullptr)
        return false;
    moverScript->Init("", kSampleItemMoverClassName, "", kSampleGameAssemblyFileName, false);
    moverScript->SetName(kSampleItemMoverClassName);
    moverScript->RebuildScriptCache();
    const int64_t moverScriptPathID = builder.AddAsset(*moverScript, false);
    const int16_t moverScriptType = builder.GetAssetsFile().AddScriptType(0, moverScriptPathID);
    for (const char* name : {kSampleItemPrefabName, kSampleMoverPrefabName})
    {
        GameObject* root = MakePrefabObject(name, nullptr);
        GameObject* face = MakePrefabObject("Face", "SpriteRenderer");
        if (root == nullptr || face == nullptr)
            return false;
        Transform* faceTransform = face->QueryComponent<Transform>();
        faceTransform->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        faceTransform->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
        SpriteRenderer* renderer = face->QueryComponent<SpriteRenderer>();
        renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        renderer->SetSprite(assets.sprite->GetInstanceID());
        MonoBehaviour* mover = nullptr;
        if (name == kSampleMoverPrefabName)
        {
            mover = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
            if (mover == nullptr)
                return false;
            // Bound while its object is inactive, and stored active without
            // being activated here: no script code runs in this program.
            root->SetActive(false);
            root->AddComponentInternal(mover);
            mover->SetScript(moverScript->GetInstanceID());
            mover->SetEnabled(true);
            GameObject* activeState = MakePrefabObject(name, nullptr);
            if (activeState == nullptr)
                return false;
            root->CopyState(*activeState);
            DestroyGameObjectHierarchy(*activeState);
        }
        builder.AddAsset(*root, false);
        builder.AddAsset(*root->QueryComponent<Transform>(), false);
        if (mover != nullptr)
            builder.AddAsset(*mover, false, moverScriptType);
        builder.AddAsset(*face, false);
        builder.AddAsset(*faceTransform, false);
        builder.AddAsset(*renderer, false);
        resources.AddResource(SampleLevelPrefabKey(name).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The level's two props (SampleGameDocuments.h): each a root bound to a
// script of the game's assembly while inactive and stored active, as the
// mover is. The spinner's root carries the game's Rotator over a child
// "Face" showing the first picture's sprite; the column's root shows the
// sprite itself and carries the game's SpriteColumnTiler.
bool AddSamplePropPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    struct Prop
    {
        const char* name;
        const char* scriptClass;
        bool ownSprite;
    };
    const Prop props[] = {{kSampleSpinnerPrefabName, "Rotator", false}, {kSampleColumnPrefabName, "SpriteColumnTiler", true}};
    for (const Prop& prop : props)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (script == nullptr)
            return false;
        script->Init("", prop.scriptClass, "", kGameAssemblyFileName, false);
        script->SetName(prop.scriptClass);
        script->RebuildScriptCache();
        const int64_t scriptPathID = builder.AddAsset(*script, false);
        const int16_t scriptType = builder.GetAssetsFile().AddScriptType(0, scriptPathID);
        GameObject* root = MakePrefabObject(prop.name, prop.ownSprite ? "SpriteRenderer" : nullptr);
        GameObject* face = prop.ownSprite ? nullptr : MakePrefabObject("Face", "SpriteRenderer");
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
        GameObject* activeState = MakePrefabObject(prop.name, nullptr);
        if (root == nullptr || (!prop.ownSprite && face == nullptr) || behaviour == nullptr || activeState == nullptr)
            return false;
        GameObject* shown = prop.ownSprite ? root : face;
        if (face != nullptr)
            face->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        SpriteRenderer* renderer = shown->QueryComponent<SpriteRenderer>();
        renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        renderer->SetSprite(assets.sprite->GetInstanceID());
        // Bound while its object is inactive, and stored active without
        // being activated here: no script code runs in this program.
        root->SetActive(false);
        root->AddComponentInternal(behaviour);
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        root->CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        builder.AddAsset(*root, false);
        builder.AddAsset(*root->QueryComponent<Transform>(), false);
        builder.AddAsset(*behaviour, false, scriptType);
        if (face != nullptr)
        {
            builder.AddAsset(*face, false);
            builder.AddAsset(*face->QueryComponent<Transform>(), false);
        }
        builder.AddAsset(*renderer, false);
        resources.AddResource(SampleLevelPrefabKey(prop.name).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The level's flag prop (SampleGameDocuments.h): a root carrying the game's
// ActorFlag (its id list empty, as its constructor makes it) and the
// sample's SampleFlagWatcher, which prints the flag's messages. Bound while
// its object is inactive and stored active, as the other props are. The
// watcher's stored fields hold the flag beside it and 3, which it reports
// when it starts.
bool AddSampleFlagPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    GameObject* root = MakePrefabObject(kSampleFlagPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleFlagPrefabName, nullptr);
    if (root == nullptr || activeState == nullptr)
        return false;
    root->SetActive(false);
    const struct
    {
        const char* className;
        const char* assembly;
    } scripts[] = {{"ActorFlag", kGameAssemblyFileName}, {kSampleFlagWatcherClassName, kSampleGameAssemblyFileName}};
    MonoBehaviour* behaviours[2] = {};
    int16_t scriptTypes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        behaviours[i] = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
        if (script == nullptr || behaviours[i] == nullptr)
            return false;
        script->Init("", scripts[i].className, "", scripts[i].assembly, false);
        script->SetName(scripts[i].className);
        script->RebuildScriptCache();
        scriptTypes[i] = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
        root->AddComponentInternal(behaviours[i]);
        behaviours[i]->SetScript(script->GetInstanceID());
        behaviours[i]->SetEnabled(true);
    }
    SampleFlagWatcher* watcher = static_cast<SampleFlagWatcher*>(behaviours[1]->GetInstance());
    if (watcher == nullptr || behaviours[0]->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the flag prop's scripts have no managed instances\n");
        return false;
    }
    watcher->flagBeside = static_cast<QuarnEngine::MonoBehaviour*>(behaviours[0]->GetInstance());
    watcher->mark = 3;
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*root->QueryComponent<Transform>(), false);
    for (int i = 0; i < 2; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    resources.AddResource(SampleLevelPrefabKey(kSampleFlagPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

const char* const kSampleWaterFileName = "water.assets";

// The level's water (SampleWater.h, SampleGameDocuments.h) as level prefabs
// in a file of their own, "water.assets", which the player reads when the
// level builder first asks for one of them: like the token's file, it is
// read once the game's assemblies are open, so their scripts' scene fields
// are read with their classes known, references to the managers' assets
// (the water's materials, the picture's sprite and its material) included.
//   "PropWaterLine": the game's WaterLine of 20 nodes, 5 deep, drawn with
//   the water line's material;
//   "PropWaterfall": a mesh filter, a mesh renderer with the waterfall's
//   material and the game's Waterfall, its curve of 8 steps from the water
//   (0, 0) up to its lip (-4, 6), 1.2 wide;
//   "PropFlock": the game's SpriteFlipWander over its child "Bird", the
//   first picture's sprite at half size, which it clones.
// Each root is bound to its script while inactive (no script code runs in
// this program) and stored active without being activated here.
bool WriteSampleWaterFile(const std::string& folder, GlobalManagersBuilder& builder, ResourceManager& resources,
                          const FirstPictureAssets& assets, const std::vector<ManagersAsset>& managersAssets)
{
    SerializedFileBuilder file;
    file.SetWriteTypeTrees(false);
    const int32_t managersFile = file.AddExternalReference(GlobalManagersBuilder::GetAssetsFileName());
    for (const ManagersAsset& asset : managersAssets)
        file.MapReference(asset.id, managersFile, asset.pathID);
    int64_t nextPathID = 1;
    auto add = [&](Object& object, int16_t scriptType = -1) {
        const int64_t pathID = nextPathID++;
        file.AddObject(pathID, object, scriptType);
        return pathID;
    };
    // The scripts are assets of the managers' file, live and bound to
    // their classes by the time this file is read: its behaviours then read
    // their fields at once.
    auto script = [&](const char* className, int16_t& type) -> MonoScript* {
        MonoScript* made = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (made == nullptr)
            return nullptr;
        made->Init("", className, "", kGameAssemblyFileName, false);
        made->SetName(className);
        made->RebuildScriptCache();
        const int64_t pathID = builder.AddAsset(*made, false);
        file.MapReference(made->GetInstanceID(), managersFile, pathID);
        type = file.AddScriptType(managersFile, pathID);
        return made;
    };
    auto bind = [](GameObject& root, MonoScript& bound) -> MonoBehaviour* {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
        if (behaviour == nullptr)
            return nullptr;
        root.SetActive(false);
        root.AddComponentInternal(behaviour);
        behaviour->SetScript(bound.GetInstanceID());
        behaviour->SetEnabled(true);
        if (behaviour->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "SampleData: the %s prefab's script has no managed instance\n", root.GetName());
            return nullptr;
        }
        return behaviour;
    };
    auto storeActive = [](GameObject& root) {
        GameObject* activeState = MakePrefabObject(root.GetName(), nullptr);
        if (activeState == nullptr)
            return false;
        root.CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        return true;
    };
    std::vector<std::pair<GameObject*, int64_t>> roots;

    int16_t lineType = 0, fallType = 0, flockType = 0;
    MonoScript* lineScript = script("WaterLine", lineType);
    MonoScript* fallScript = script("Waterfall", fallType);
    MonoScript* flockScript = script("SpriteFlipWander", flockType);
    if (lineScript == nullptr || fallScript == nullptr || flockScript == nullptr)
        return false;

    GameObject* line = MakePrefabObject(kSampleWaterLinePrefabName, nullptr);
    MonoBehaviour* lineBehaviour = line != nullptr ? bind(*line, *lineScript) : nullptr;
    if (lineBehaviour == nullptr)
        return false;
    WaterLine* water = static_cast<WaterLine*>(lineBehaviour->GetInstance());
    water->nodeCount = 20;
    water->depth = 5.0f;
    water->material = static_cast<QuarnEngine::Material*>(ManagedWrapperForObject(s_Water.lineMaterial));
    if (!storeActive(*line))
        return false;
    roots.push_back({line, add(*line)});
    add(*line->QueryComponent<Transform>());
    add(*lineBehaviour, lineType);

    GameObject* fall = CreateGameObject(kSampleWaterfallPrefabName, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    MonoBehaviour* fallBehaviour = fall != nullptr ? bind(*fall, *fallScript) : nullptr;
    if (fallBehaviour == nullptr)
        return false;
    MeshRenderer* fallRenderer = fall->QueryComponent<MeshRenderer>();
    fallRenderer->SetSharedMaterial(s_Water.fallMaterial->GetInstanceID());
    Waterfall* stream = static_cast<Waterfall*>(fallBehaviour->GetInstance());
    stream->steps = 8;
    stream->startPoint = QuarnEngine::Vector3(4.0f, 0.0f, 0.0f);
    stream->startControl = QuarnEngine::Vector3(4.0f, 3.0f, 0.0f);
    stream->endControl = QuarnEngine::Vector3(2.0f, 6.0f, 0.0f);
    stream->endPoint = QuarnEngine::Vector3(0.0f, 6.0f, 0.0f);
    stream->width = 1.2f;
    if (!storeActive(*fall))
        return false;
    roots.push_back({fall, add(*fall)});
    add(*fall->QueryComponent<Transform>());
    add(*fall->QueryComponent<MeshFilter>());
    add(*fallRenderer);
    add(*fallBehaviour, fallType);

    GameObject* flock = MakePrefabObject(kSampleFlockPrefabName, nullptr);
    GameObject* bird = MakePrefabObject("Bird", "SpriteRenderer");
    if (flock == nullptr || bird == nullptr)
        return false;
    Transform* birdTransform = bird->QueryComponent<Transform>();
    birdTransform->SetParent(flock->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    birdTransform->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    SpriteRenderer* birdRenderer = bird->QueryComponent<SpriteRenderer>();
    birdRenderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
    birdRenderer->SetSprite(s_Scenery.bird.sprite->GetInstanceID());
    MonoBehaviour* flockBehaviour = bind(*flock, *flockScript);
    if (flockBehaviour == nullptr)
        return false;
    SpriteFlipWander* wander = static_cast<SpriteFlipWander*>(flockBehaviour->GetInstance());
    wander->templateSprite = static_cast<QuarnEngine::SpriteRenderer*>(ManagedWrapperForObject(birdRenderer));
    if (!storeActive(*flock))
        return false;
    roots.push_back({flock, add(*flock)});
    add(*flock->QueryComponent<Transform>());
    add(*flockBehaviour, flockType);
    add(*bird);
    add(*birdTransform);
    add(*birdRenderer);

    if (!file.WriteToFile(folder + "/" + kSampleWaterFileName))
    {
        std::fprintf(stderr, "SampleData: %s could not be written\n", kSampleWaterFileName);
        return false;
    }
    const int32_t waterFile = builder.GetManagersFile().AddExternalReference(kSampleWaterFileName);
    for (const auto& [root, pathID] : roots)
    {
        builder.GetManagersFile().MapReference(root->GetInstanceID(), waterFile, pathID);
        resources.AddResource(SampleLevelPrefabKey(root->GetName()).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The sample hero's sprite form's controller, "HeroSprite": one state per
// pose the game's sprite form plays (RendererBlinkOnEvent), Idle first (the
// default), each playing a clip of its name, 0.5 s long and empty but for
// the turn's: its event at 0.3 s calls "ReturnToIdle" by name, so that a
// turn shown by the sprite form ends with its clip.
const char kHeroSpriteFormName[] = "HeroSprite";
// The hero's handover carrier's name: its prefab's and the level hero's own.
const char kHeroCarrierName[] = "HeroCarrier";
constexpr int kHeroSpriteStateCount = 8;

bool BuildHeroSpriteFormAnimation(AnimationClip* const (&clips)[kHeroSpriteStateCount], AnimatorController& controller)
{
    const char* const states[kHeroSpriteStateCount] = {kSpriteStateIdle,  kSpriteStateWalk,    kSpriteStateOnce,
                                                       kSpriteStatePoseA, kSpriteStatePoseB,   kSpriteStatePoseEnd,
                                                       kSpriteStatePoseC, kSpriteStatePoseCEnd};
    ControllerDesc desc;
    desc.name = kHeroSpriteFormName;
    ControllerLayerDesc layer;
    std::string error;
    for (int i = 0; i < kHeroSpriteStateCount; ++i)
    {
        ClipDesc clip;
        clip.name = states[i];
        clip.stopTime = 0.5f;
        if (std::string(states[i]) == kSpriteStateOnce)
        {
            AnimationEvent back;
            back.time = 0.3f;
            back.functionName = "ReturnToIdle";
            clip.events.push_back(back);
        }
        if (!WriteAnimationClip(clip, *clips[i], &error))
            break;
        layer.states.push_back(ControllerStateDesc{states[i], i, 1.0f, false, {}});
        desc.clips.push_back(clips[i]);
    }
    desc.layers = {layer};
    if (!error.empty() || !WriteAnimatorController(desc, controller, &error))
    {
        std::fprintf(stderr, "SampleData: the hero's sprite form's animation cannot be made (%s)\n", error.c_str());
        return false;
    }
    for (AnimationClip* clip : clips)
        clip->AwakeFromLoad(kAwakeFromLoadDefault);
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

const char* const kSampleHeroFileName = "hero.assets";

// The sample level's hero (SampleGameDocuments.h), "Levels/LevelHero" in the
// resources, in a file of its own, "hero.assets", read (as the water's is)
// once the game's assemblies are open, so that its rig's scene fields are
// read with their classes known: a root with a 2D body and the game's Hero
// and HeroMotor; a child "HeroPiece" with the game's LinkedPiece, the hero's
// gathering piece (no image: its circle reaches 0 units; no layout); and the
// hero's rig, the child "Rig" at 0.3 scale with the skeleton kit's
// SkeletonAnimation over the hero's skeleton, atlas and page (the managers'
// assets, drawn with the sprite shader), a mesh filter, a mesh renderer and
// the game's skeleton form, RigAnimationDriver, through which the hero plays
// its walk, idle and gestures. The root is on the hero layer, tagged as the
// hero, with its solid box and trigger circle stored off (the level builder
// puts it at the save's resume point, where the scene's own "Hero" stands;
// the level run switches them on). Its sprite form, the child "HeroSprite"
// (0.8 units across, drawn above the rig), draws the picture's sprite
// through a sprite renderer stored off (the skeleton form shows first), an
// animator playing the "HeroSprite" controller and the game's sprite form,
// RendererBlinkOnEvent; the hub's sprite-form event shows it and hides the
// rig. Its handover carrier, the child "HeroCarrier" 0.8 above it (its
// carry point), plays the carrier prefab's "HeroCarrier" controller through
// an animator and the game's AnimatorStateFollower; the hero's
// handoverCarrier holds it. Bound while inactive and stored active.
bool WriteSampleHeroFile(const std::string& folder, GlobalManagersBuilder& builder, ResourceManager& resources,
                         const FirstPictureAssets& assets, const std::vector<ManagersAsset>& managersAssets)
{
    if (s_HeroSkeletonText == nullptr || s_HeroAtlasText == nullptr || s_HeroPage == nullptr)
        return false;
    SerializedFileBuilder file;
    file.SetWriteTypeTrees(false);
    const int32_t managersFile = file.AddExternalReference(GlobalManagersBuilder::GetAssetsFileName());
    for (const ManagersAsset& asset : managersAssets)
        file.MapReference(asset.id, managersFile, asset.pathID);
    int64_t nextPathID = 1;
    auto add = [&](Object& object, int16_t scriptType = -1) {
        const int64_t pathID = nextPathID++;
        file.AddObject(pathID, object, scriptType);
        return pathID;
    };
    struct ScriptClass
    {
        const char* name;
        const char* nameSpace;
        const char* assembly;
    };
    const ScriptClass classes[] = {{"Hero", "", kGameAssemblyFileName},
                                   {"HeroMotor", "", kGameAssemblyFileName},
                                   {"LinkedPiece", "", kGameAssemblyFileName},
                                   {"SkeletonAnimation", "SkeletonKit", kSkeletonKitAssemblyFileName},
                                   {"RigAnimationDriver", "", kGameAssemblyFileName},
                                   {"RendererBlinkOnEvent", "", kGameAssemblyFileName},
                                   {"AnimatorStateFollower", "", kGameAssemblyFileName}};
    const int kScripts = sizeof(classes) / sizeof(classes[0]);
    MonoScript* scripts[kScripts] = {};
    int16_t scriptTypes[kScripts] = {};
    for (int i = 0; i < kScripts; ++i)
    {
        scripts[i] = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (scripts[i] == nullptr)
            return false;
        scripts[i]->Init("", classes[i].name, classes[i].nameSpace, classes[i].assembly, false);
        scripts[i]->SetName(classes[i].name);
        scripts[i]->RebuildScriptCache();
        const int64_t pathID = builder.AddAsset(*scripts[i], false);
        file.MapReference(scripts[i]->GetInstanceID(), managersFile, pathID);
        scriptTypes[i] = file.AddScriptType(managersFile, pathID);
    }
    GameObject* root = MakePrefabObject(kSampleHeroPrefabName, nullptr);
    GameObject* piece = MakePrefabObject("HeroPiece", nullptr);
    GameObject* rig = CreateGameObject("Rig", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    GameObject* spriteForm = CreateGameObject(kHeroSpriteFormName, "Transform", "SpriteRenderer", "Animator", nullptr);
    GameObject* carrier = CreateGameObject(kHeroCarrierName, "Transform", "Animator", nullptr);
    GameObject* activeState = MakePrefabObject(kSampleHeroPrefabName, nullptr);
    Rigidbody2D* body = static_cast<Rigidbody2D*>(Make(CLASS_Rigidbody2D));
    BoxCollider2D* solid = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    CircleCollider2D* area = static_cast<CircleCollider2D*>(Make(CLASS_CircleCollider2D));
    AnimationClip* spriteClips[kHeroSpriteStateCount] = {};
    for (AnimationClip*& clip : spriteClips)
        if ((clip = static_cast<AnimationClip*>(Make(CLASS_AnimationClip))) == nullptr)
            return false;
    AnimatorController* spriteController = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
    if (s_HeroCarrierController.id == kInstanceIDNone)
        return false;
    if (root == nullptr || piece == nullptr || rig == nullptr || spriteForm == nullptr || carrier == nullptr || activeState == nullptr ||
        body == nullptr || solid == nullptr || area == nullptr || spriteController == nullptr ||
        !BuildHeroSpriteFormAnimation(spriteClips, *spriteController))
        return false;
    Transform* rootTransform = root->QueryComponent<Transform>();
    piece->QueryComponent<Transform>()->SetParent(rootTransform, Transform::kLocalPositionStays);
    Transform* rigTransform = rig->QueryComponent<Transform>();
    rigTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    rigTransform->SetLocalScale(Vector3f(0.3f, 0.3f, 1.0f));
    // Bound while the root is inactive, and stored active without being
    // activated here: no body is made in this program's world and no script
    // code runs.
    root->SetActive(false);
    Transform* spriteTransform = spriteForm->QueryComponent<Transform>();
    spriteTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    spriteTransform->SetLocalScale(Vector3f(0.8f, 0.8f, 1.0f));
    SpriteRenderer* spriteRenderer = spriteForm->QueryComponent<SpriteRenderer>();
    spriteRenderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
    spriteRenderer->SetSprite(assets.sprite->GetInstanceID());
    spriteRenderer->SetSortingOrder(12);
    spriteRenderer->SetEnabled(false);
    Animator* spriteAnimator = spriteForm->QueryComponent<Animator>();
    spriteAnimator->SetControllerID(spriteController->GetInstanceID());
    for (Object* asset : spriteClips)
        file.MapReference(asset->GetInstanceID(), managersFile, builder.AddAsset(*asset));
    file.MapReference(spriteController->GetInstanceID(), managersFile, builder.AddAsset(*spriteController));
    Transform* carrierTransform = carrier->QueryComponent<Transform>();
    carrierTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    carrierTransform->SetLocalPosition(Vector3f(0.0f, 0.8f, 0.0f));
    Animator* carrierAnimator = carrier->QueryComponent<Animator>();
    carrierAnimator->SetControllerID(s_HeroCarrierController.id);
    file.MapReference(s_HeroCarrierController.id, managersFile, s_HeroCarrierController.pathID);
    root->AddComponentInternal(body);
    solid->Reset();
    solid->SetSize(Vector2f(kSampleHeroBoxWidth, kSampleHeroBoxHeight));
    solid->SetEnabled(false);
    root->AddComponentInternal(solid);
    area->Reset();
    area->SetRadius(kSampleHeroAreaRadius);
    area->SetIsTrigger(true);
    area->SetEnabled(false);
    root->AddComponentInternal(area);
    // The stored state is the active copy's.
    activeState->SetLayer(SampleWorldLayer("HeroLayer"));
    activeState->SetTag(SampleWorldTag("HeroTag"));
    GameObject* const owners[kScripts] = {root, root, piece, rig, rig, spriteForm, carrier};
    MonoBehaviour* behaviours[kScripts] = {};
    for (int i = 0; i < kScripts; ++i)
    {
        behaviours[i] = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
        if (behaviours[i] == nullptr)
            return false;
        owners[i]->AddComponentInternal(behaviours[i]);
        behaviours[i]->SetScript(scripts[i]->GetInstanceID());
        behaviours[i]->SetEnabled(true);
        if (behaviours[i]->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "SampleData: the hero's %s has no managed instance\n", classes[i].name);
            return false;
        }
    }
    auto* skeleton = static_cast<SkeletonKit::SkeletonAnimation*>(behaviours[3]->GetInstance());
    skeleton->skeletonJson = static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(s_HeroSkeletonText));
    skeleton->atlasText = static_cast<QuarnEngine::TextAsset*>(ManagedWrapperForObject(s_HeroAtlasText));
    skeleton->atlasTexture = static_cast<QuarnEngine::Texture*>(ManagedWrapperForObject(s_HeroPage));
    skeleton->shader = static_cast<QuarnEngine::Shader*>(ManagedWrapperForObject(assets.spriteShader));
    auto* follower = static_cast<AnimatorStateFollower*>(behaviours[6]->GetInstance());
    follower->carryPoint = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(carrierTransform));
    static_cast<Hero*>(behaviours[0]->GetInstance())->handoverCarrier = follower;
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    const int64_t rootPathID = add(*root);
    add(*rootTransform);
    add(*body);
    add(*solid);
    add(*area);
    add(*piece);
    add(*piece->QueryComponent<Transform>());
    add(*rig);
    add(*rigTransform);
    add(*rig->QueryComponent<MeshFilter>());
    add(*rig->QueryComponent<MeshRenderer>());
    add(*spriteForm);
    add(*spriteTransform);
    add(*spriteRenderer);
    add(*spriteAnimator);
    add(*carrier);
    add(*carrierTransform);
    add(*carrierAnimator);
    for (int i = 0; i < kScripts; ++i)
        add(*behaviours[i], scriptTypes[i]);
    if (!file.WriteToFile(folder + "/" + kSampleHeroFileName))
    {
        std::fprintf(stderr, "SampleData: %s could not be written\n", kSampleHeroFileName);
        return false;
    }
    const int32_t heroFile = builder.GetManagersFile().AddExternalReference(kSampleHeroFileName);
    builder.GetManagersFile().MapReference(root->GetInstanceID(), heroFile, rootPathID);
    resources.AddResource(SampleLevelPrefabKey(kSampleHeroPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// A gate prefab of the sample's levels (SampleGameDocuments.h), "Levels/<name>"
// in the resources: a root with a trigger box of the size and the game's
// MapGate, with the trigger script of the game's class when one is named,
// bound while inactive and stored active as the hero is. It draws nothing;
// with a spawn offset it has a child "SpawnPoint" that far along x, which
// the gate's stored spawn point holds.
bool AddScriptBehaviour(GlobalManagersBuilder& builder, GameObject& owner, const char* className, const char* assembly,
                        MonoScript*& script, MonoBehaviour*& behaviour, int16_t& scriptType);

bool AddSampleGatePrefab(GlobalManagersBuilder& builder, ResourceManager& resources, const char* name, const char* triggerClass,
                         Vector2f size, const float* spawnOffsetX)
{
    const char* const scriptClasses[] = {"MapGate", triggerClass};
    const int scriptCount = triggerClass != nullptr ? 2 : 1;
    int16_t scriptTypes[2] = {};
    MonoScript* scripts[2] = {};
    for (int i = 0; i < scriptCount; ++i)
    {
        scripts[i] = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (scripts[i] == nullptr)
            return false;
        scripts[i]->Init("", scriptClasses[i], "", kGameAssemblyFileName, false);
        scripts[i]->SetName(scriptClasses[i]);
        scripts[i]->RebuildScriptCache();
        scriptTypes[i] = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*scripts[i], false));
    }
    GameObject* root = MakePrefabObject(name, nullptr);
    GameObject* activeState = MakePrefabObject(name, nullptr);
    GameObject* spawn = spawnOffsetX != nullptr ? MakePrefabObject("SpawnPoint", nullptr) : nullptr;
    BoxCollider2D* area = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    MonoBehaviour* behaviours[2] = {};
    MonoBehaviour* itemBehaviour = nullptr;
    int16_t itemType = 0;
    GameObject* walkPanel = nullptr;
    MonoBehaviour* panelBehaviour = nullptr;
    int16_t panelType = 0;
    for (int i = 0; i < scriptCount; ++i)
        behaviours[i] = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (root == nullptr || activeState == nullptr || area == nullptr || (spawnOffsetX != nullptr && spawn == nullptr) ||
        behaviours[0] == nullptr || (scriptCount == 2 && behaviours[1] == nullptr))
        return false;
    root->SetActive(false);
    area->Reset();
    area->SetSize(size);
    area->SetIsTrigger(true);
    root->AddComponentInternal(area);
    for (int i = 0; i < scriptCount; ++i)
    {
        root->AddComponentInternal(behaviours[i]);
        behaviours[i]->SetScript(scripts[i]->GetInstanceID());
        behaviours[i]->SetEnabled(true);
    }
    if (spawn != nullptr)
    {
        Transform* spawnTransform = spawn->QueryComponent<Transform>();
        spawnTransform->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        spawnTransform->SetLocalPosition(Vector3f(*spawnOffsetX, 0.0f, 0.0f));
        MapGate* gate = static_cast<MapGate*>(behaviours[0]->GetInstance());
        if (gate == nullptr)
        {
            std::fprintf(stderr, "SampleData: the %s prefab's gate has no managed instance\n", name);
            return false;
        }
        gate->spawnPoint = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(spawnTransform));
        // The gate back to level 101 is that level's registered item.
        MonoScript* itemScript = nullptr;
        if (!AddScriptBehaviour(builder, *root, "RegisteredItem", kGameAssemblyFileName, itemScript, itemBehaviour, itemType))
            return false;
        RegisteredItem* item = mr::As<RegisteredItem>(itemBehaviour->GetInstance());
        if (item == nullptr)
        {
            std::fprintf(stderr, "SampleData: the %s prefab's registered item has no managed instance\n", name);
            return false;
        }
        item->id = kSampleLevelId;
        // The walk-through panel at the spawn point: the arrival walks the
        // hero from the gate itself (its far point) to it.
        walkPanel = MakePrefabObject(kSampleGateWalkPanelName, nullptr);
        MonoScript* panelScript = nullptr;
        if (walkPanel == nullptr ||
            !AddScriptBehaviour(builder, *walkPanel, "LevelIntroPanel", kGameAssemblyFileName, panelScript, panelBehaviour, panelType))
            return false;
        Transform* panelTransform = walkPanel->QueryComponent<Transform>();
        panelTransform->SetParent(root->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        panelTransform->SetLocalPosition(Vector3f(*spawnOffsetX, 0.0f, 0.0f));
        LevelIntroPanel* panel = mr::As<LevelIntroPanel>(panelBehaviour->GetInstance());
        if (panel == nullptr)
        {
            std::fprintf(stderr, "SampleData: the %s prefab's walk-through panel has no managed instance\n", name);
            return false;
        }
        panel->farPoint = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(root->QueryComponent<Transform>()));
    }
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*root->QueryComponent<Transform>(), false);
    builder.AddAsset(*area, false);
    for (int i = 0; i < scriptCount; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    if (spawn != nullptr)
    {
        builder.AddAsset(*spawn, false);
        builder.AddAsset(*spawn->QueryComponent<Transform>(), false);
        builder.AddAsset(*itemBehaviour, false, itemType);
        builder.AddAsset(*walkPanel, false);
        builder.AddAsset(*walkPanel->QueryComponent<Transform>(), false);
        builder.AddAsset(*panelBehaviour, false, panelType);
    }
    resources.AddResource(SampleLevelPrefabKey(name).c_str(), PPtr<Object>(root));
    return true;
}

// The levels' gates: level 101's gate 1 ("LevelGate", a 2 x 2 area with the
// game's MapGateTrigger; nothing arrives through it in the sample) and its
// enter-trigger gate 2 ("LevelEnterGate", 1 x 2, the game's
// MapGateEnterTrigger), and level 102's gate 1 ("ArrivalGate", 1 x 2, the
// game's MapGateTrigger, whose arrival plays the walk-through panel, its
// spawn point 1.5 to its left with the game's LevelIntroPanel on a child
// "WalkPanel" there, and the game's RegisteredItem 101).
bool AddSampleGatePrefabs(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    return AddSampleGatePrefab(builder, resources, kSampleGatePrefabName, "MapGateTrigger", Vector2f(2.0f, 2.0f), nullptr) &&
           AddSampleGatePrefab(builder, resources, kSampleEnterGatePrefabName, "MapGateEnterTrigger", Vector2f(1.0f, 2.0f), nullptr) &&
           AddSampleGatePrefab(builder, resources, kSampleArrivalGatePrefabName, "MapGateTrigger", Vector2f(1.0f, 2.0f),
                               &kSampleSpawnOffsetX);
}

// Level 101's ground (SampleGameDocuments.h), "Levels/LevelGround": a root
// with a solid box as wide as the ground and a unit high, drawing nothing.
bool AddSampleGroundPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    GameObject* root = MakePrefabObject(kSampleGroundPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleGroundPrefabName, nullptr);
    BoxCollider2D* floor = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    if (root == nullptr || activeState == nullptr || floor == nullptr)
        return false;
    root->SetActive(false);
    floor->Reset();
    floor->SetSize(Vector2f(kSampleGroundWidth, 1.0f));
    root->AddComponentInternal(floor);
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*root->QueryComponent<Transform>(), false);
    builder.AddAsset(*floor, false);
    resources.AddResource(SampleLevelPrefabKey(kSampleGroundPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// Level 101's camera set-up (SampleGameDocuments.h): "LevelCameraBounds",
// a root with a camera that is off, the game's ComponentRefs publishing it
// as the background camera and the game's CameraBoundsTrigger (off) with
// the level's size; "LevelScreenAnchor", a root with the game's
// ScreenEdgeAnchor (off) at the screen's top-right corner. Bound while
// inactive and stored active, as the gates are; they draw nothing.
bool AddSampleCameraPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    if (!AddSampleGroundPrefab(builder, resources))
        return false;
    struct Script
    {
        const char* className;
        bool enabled;
    };
    struct Prefab
    {
        const char* name;
        bool camera;
        std::vector<Script> scripts;
    };
    const Prefab prefabs[] = {{kSampleCameraBoundsPrefabName, true, {{"ComponentRefs", true}, {"CameraBoundsTrigger", false}}},
                              {kSampleScreenAnchorPrefabName, false, {{"ScreenEdgeAnchor", false}}}};
    for (const Prefab& prefab : prefabs)
    {
        GameObject* root = MakePrefabObject(prefab.name, prefab.camera ? "Camera" : nullptr);
        GameObject* activeState = MakePrefabObject(prefab.name, nullptr);
        if (root == nullptr || activeState == nullptr)
            return false;
        root->SetActive(false);
        Camera* camera = prefab.camera ? root->QueryComponent<Camera>() : nullptr;
        if (camera != nullptr)
            camera->SetEnabled(false);
        std::vector<MonoBehaviour*> behaviours;
        std::vector<int16_t> scriptTypes;
        for (const Script& entry : prefab.scripts)
        {
            MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
            if (script == nullptr || behaviour == nullptr)
                return false;
            script->Init("", entry.className, "", kGameAssemblyFileName, false);
            script->SetName(entry.className);
            script->RebuildScriptCache();
            scriptTypes.push_back(builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false)));
            root->AddComponentInternal(behaviour);
            behaviour->SetScript(script->GetInstanceID());
            behaviour->SetEnabled(entry.enabled);
            if (behaviour->GetInstance() == nullptr)
            {
                std::fprintf(stderr, "SampleData: the %s prefab's %s has no managed instance\n", prefab.name, entry.className);
                return false;
            }
            behaviours.push_back(behaviour);
        }
        if (auto* bounds = mr::As<CameraBoundsTrigger>(behaviours.back()->GetInstance()))
        {
            bounds->levelWidth = kSampleLevelWidth;
            bounds->levelHeight = kSampleLevelHeight;
        }
        if (auto* anchor = mr::As<ScreenEdgeAnchor>(behaviours.back()->GetInstance()))
            anchor->anchorIndex = kSampleScreenAnchorIndex;
        root->CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        builder.AddAsset(*root, false);
        builder.AddAsset(*root->QueryComponent<Transform>(), false);
        if (camera != nullptr)
            builder.AddAsset(*camera, false);
        for (size_t i = 0; i < behaviours.size(); ++i)
            builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
        resources.AddResource(SampleLevelPrefabKey(prefab.name).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The tutorial hints' controller "TutorialHint": the states "Show" and
// "Hide", each a clip of half a second that grows the hint's sign, its child
// "Face", from nothing to kSampleHintFaceScale or shrinks it back (a hint
// without a face plays them without effect). The default state, "Hidden",
// plays nothing: a hint starts with its sign as stored, at no size.
bool BuildSampleHintAnimation(AnimationClip& show, AnimationClip& hide, AnimatorController& controller)
{
    const Vector3f none(0.0f, 0.0f, 1.0f);
    const Vector3f full(kSampleHintFaceScale, kSampleHintFaceScale, 1.0f);
    ClipDesc showing;
    showing.name = "HintShow";
    showing.stopTime = 0.5f;
    showing.scales.push_back(ClipVectorCurveDesc{"Face", {{0.0f, none}, {0.5f, full}}});
    ClipDesc hiding;
    hiding.name = "HintHide";
    hiding.stopTime = 0.5f;
    hiding.scales.push_back(ClipVectorCurveDesc{"Face", {{0.0f, full}, {0.5f, none}}});
    ControllerDesc desc;
    desc.name = "TutorialHint";
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{kHintShowState, 0, 1.0f, false, {}}, ControllerStateDesc{kHintHideState, 1, 1.0f, false, {}},
                    ControllerStateDesc{kSampleHintRestState, -1, 1.0f, false, {}}};
    layer.defaultState = kSampleHintRestState;
    desc.layers = {layer};
    desc.clips = {&show, &hide};
    std::string error;
    if (!WriteAnimationClip(showing, show, &error) || !WriteAnimationClip(hiding, hide, &error) ||
        !WriteAnimatorController(desc, controller, &error))
    {
        std::fprintf(stderr, "SampleData: the tutorial hints' animation cannot be made (%s)\n", error.c_str());
        return false;
    }
    show.AwakeFromLoad(kAwakeFromLoadDefault);
    hide.AwakeFromLoad(kAwakeFromLoadDefault);
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// The sample level's hero station (SampleGameDocuments.h),
// "Levels/PropStation" in the resources: a root with the game's HeroStation
// over four children: "Lift", the game's TogglePropController with a small
// trigger box as its ride behaviour; "EndA" where the root stands, "EndB"
// 0.35 above it and "Stand", the stand point 0.25 to the right. The
// station's stored fields hold its lift and its stand point, the lift's its
// ends and its ride behaviour. Bound while inactive and stored active, as
// the props are; the station itself draws nothing and has no zone or gate. Its two hint
// panels: "HintA" under end A with the game's TutorialHint, the station's
// end A hints, and "HintB" under end B with its TutorialHintVariant, whose
// extra object is the child "BoardButton". Each hint is a world-space canvas
// with an animator of the "TutorialHint" controller (its states "Show" and
// "Hide", half a second each, growing and shrinking the hint's "Face") and
// the child "Indicator", the object its blink switches. HintA draws nothing;
// HintB's child "Face" (1.2 above end B) is the sample's sprite, stored at
// no size, and its board button the same sprite in orange (0.9 right of and
// 0.6 above end B, half a unit across, stored off) over a 1 x 1 trigger box
// that the station run's 2D raycaster picks. HintB is not linked as the
// station's end B hints in the data: the station would then wait for it to
// finish showing before its lift's leave step, which holds the level run's
// hero past the touch that walks it into the gate; the station run
// (Game/Sample/SampleStationRide.cpp) links it.
bool AddSampleStationPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    const char* const scriptClasses[] = {"HeroStation", "TogglePropController", "TutorialHint", "TutorialHintVariant"};
    int16_t scriptTypes[4] = {};
    MonoScript* scripts[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        scripts[i] = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (scripts[i] == nullptr)
            return false;
        scripts[i]->Init("", scriptClasses[i], "", kGameAssemblyFileName, false);
        scripts[i]->SetName(scriptClasses[i]);
        scripts[i]->RebuildScriptCache();
        scriptTypes[i] = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*scripts[i], false));
    }
    GameObject* root = MakePrefabObject(kSampleStationPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleStationPrefabName, nullptr);
    GameObject* lift = MakePrefabObject("Lift", nullptr);
    GameObject* endA = MakePrefabObject("EndA", nullptr);
    GameObject* endB = MakePrefabObject("EndB", nullptr);
    GameObject* stand = MakePrefabObject("Stand", nullptr);
    GameObject* hintA = MakePrefabObject("HintA", "Canvas");
    GameObject* hintB = MakePrefabObject("HintB", "Canvas");
    GameObject* board = MakePrefabObject("BoardButton", "SpriteRenderer");
    GameObject* face = MakePrefabObject("Face", "SpriteRenderer");
    BoxCollider2D* boardBox = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    if (board == nullptr || face == nullptr || boardBox == nullptr)
        return false;
    GameObject* indicators[2] = {MakePrefabObject("Indicator", nullptr), MakePrefabObject("Indicator", nullptr)};
    AnimationClip* hintClips[2] = {static_cast<AnimationClip*>(Make(CLASS_AnimationClip)),
                                   static_cast<AnimationClip*>(Make(CLASS_AnimationClip))};
    AnimatorController* hintController = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
    Animator* hintAnimators[2] = {static_cast<Animator*>(Make(CLASS_Animator)), static_cast<Animator*>(Make(CLASS_Animator))};
    if (indicators[0] == nullptr || indicators[1] == nullptr || hintClips[0] == nullptr || hintClips[1] == nullptr ||
        hintController == nullptr || hintAnimators[0] == nullptr || hintAnimators[1] == nullptr ||
        !BuildSampleHintAnimation(*hintClips[0], *hintClips[1], *hintController))
        return false;
    BoxCollider2D* ride = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    MonoBehaviour* behaviours[4] = {static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour)),
                                    static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour)),
                                    static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour)),
                                    static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour))};
    if (root == nullptr || activeState == nullptr || lift == nullptr || endA == nullptr || endB == nullptr || stand == nullptr ||
        hintA == nullptr || hintB == nullptr || board == nullptr || ride == nullptr || behaviours[0] == nullptr ||
        behaviours[1] == nullptr || behaviours[2] == nullptr || behaviours[3] == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    for (GameObject* child : {lift, endA, endB, stand})
        child->QueryComponent<Transform>()->SetParent(rootTransform, Transform::kLocalPositionStays);
    endB->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, kSampleStationLift, 0.0f));
    stand->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.25f, 0.0f, 0.0f));
    hintA->QueryComponent<Transform>()->SetParent(endA->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    hintB->QueryComponent<Transform>()->SetParent(endB->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    board->QueryComponent<Transform>()->SetParent(hintB->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    board->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.9f, 0.6f, 0.0f));
    board->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    board->SetActive(false);
    boardBox->Reset();
    boardBox->SetSize(Vector2f(1.0f, 1.0f));
    boardBox->SetIsTrigger(true);
    board->AddComponentInternal(boardBox);
    face->QueryComponent<Transform>()->SetParent(hintB->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    face->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 1.2f, 0.0f));
    face->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    for (GameObject* drawn : {board, face})
    {
        SpriteRenderer* renderer = drawn->QueryComponent<SpriteRenderer>();
        renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        renderer->SetSprite(assets.sprite->GetInstanceID());
    }
    board->QueryComponent<SpriteRenderer>()->SetColor(ColorRGBAf(1.0f, 0.55f, 0.1f, 1.0f));
    GameObject* hints[2] = {hintA, hintB};
    for (int i = 0; i < 2; ++i)
    {
        hints[i]->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kRenderModeWorldPlane);
        indicators[i]->QueryComponent<Transform>()->SetParent(hints[i]->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        indicators[i]->SetActive(false);
        hints[i]->AddComponentInternal(hintAnimators[i]);
        hintAnimators[i]->SetControllerID(hintController->GetInstanceID());
    }
    ride->Reset();
    ride->SetSize(Vector2f(0.5f, 0.2f));
    ride->SetIsTrigger(true);
    lift->AddComponentInternal(ride);
    GameObject* holders[4] = {root, lift, hintA, hintB};
    for (int i = 0; i < 4; ++i)
    {
        holders[i]->AddComponentInternal(behaviours[i]);
        behaviours[i]->SetScript(scripts[i]->GetInstanceID());
        behaviours[i]->SetEnabled(true);
    }
    HeroStation* station = static_cast<HeroStation*>(behaviours[0]->GetInstance());
    TogglePropController* carrier = static_cast<TogglePropController*>(behaviours[1]->GetInstance());
    auto* hint = static_cast<TutorialHint*>(behaviours[2]->GetInstance());
    auto* variant = static_cast<TutorialHintVariant*>(behaviours[3]->GetInstance());
    if (station == nullptr || carrier == nullptr || hint == nullptr || variant == nullptr)
    {
        std::fprintf(stderr, "SampleData: the station prop's scripts have no managed instances\n");
        return false;
    }
    auto objectWrapper = [](GameObject* object) { return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(object)); };
    station->hintAtA = objectWrapper(hintA);
    variant->extraObject = objectWrapper(board);
    const auto componentWrapper = [](Transform* transform) {
        return static_cast<QuarnEngine::Component*>(ManagedWrapperForObject(transform));
    };
    hint->indicator = componentWrapper(indicators[0]->QueryComponent<Transform>());
    variant->indicator = componentWrapper(indicators[1]->QueryComponent<Transform>());
    hint->hintCanvas = static_cast<QuarnEngine::Canvas*>(ManagedWrapperForObject(hintA->QueryComponent<UI::Canvas>()));
    variant->hintCanvas = static_cast<QuarnEngine::Canvas*>(ManagedWrapperForObject(hintB->QueryComponent<UI::Canvas>()));
    auto wrapper = [](Transform* transform) { return static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(transform)); };
    station->prop = carrier;
    station->standPoint = wrapper(stand->QueryComponent<Transform>());
    carrier->endA = wrapper(endA->QueryComponent<Transform>());
    carrier->endB = wrapper(endB->QueryComponent<Transform>());
    carrier->rideBehaviour = static_cast<QuarnEngine::Behaviour*>(ManagedWrapperForObject(ride));
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    builder.AddAsset(*behaviours[0], false, scriptTypes[0]);
    for (GameObject* child : {lift, endA, endB, stand, hintA, hintB, board, face, indicators[0], indicators[1]})
    {
        builder.AddAsset(*child, false);
        builder.AddAsset(*child->QueryComponent<Transform>(), false);
    }
    for (GameObject* drawn : {board, face})
        builder.AddAsset(*drawn->QueryComponent<SpriteRenderer>(), false);
    builder.AddAsset(*boardBox, false);
    for (GameObject* holder : {hintA, hintB})
    {
        builder.AddAsset(*holder->QueryComponent<UI::Canvas>(), false);
        builder.AddAsset(*holder->QueryComponent<Animator>(), false);
    }
    for (Object* asset : {static_cast<Object*>(hintClips[0]), static_cast<Object*>(hintClips[1]), static_cast<Object*>(hintController)})
        builder.AddAsset(*asset, false);
    builder.AddAsset(*ride, false);
    builder.AddAsset(*behaviours[1], false, scriptTypes[1]);
    builder.AddAsset(*behaviours[2], false, scriptTypes[2]);
    builder.AddAsset(*behaviours[3], false, scriptTypes[3]);
    resources.AddResource(SampleLevelPrefabKey(kSampleStationPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// The sample level's save point (SampleGameDocuments.h), "Levels/LevelSavePoint"
// in the resources: a root with a 2 x 2 trigger box and the game's
// SavePoint, bound while inactive and stored active as the gate is. It
// draws nothing and has no respawn point (the hero's place is saved); the
// level file makes it save node 7.
bool AddSampleSavePointPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "SavePoint", "", kGameAssemblyFileName, false);
    script->SetName("SavePoint");
    script->RebuildScriptCache();
    const int16_t scriptType = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    GameObject* root = MakePrefabObject(kSampleSavePointPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleSavePointPrefabName, nullptr);
    BoxCollider2D* area = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (root == nullptr || activeState == nullptr || area == nullptr || behaviour == nullptr)
        return false;
    root->SetActive(false);
    area->Reset();
    area->SetSize(Vector2f(2.0f, 2.0f));
    area->SetIsTrigger(true);
    root->AddComponentInternal(area);
    root->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*root->QueryComponent<Transform>(), false);
    builder.AddAsset(*area, false);
    builder.AddAsset(*behaviour, false, scriptType);
    resources.AddResource(SampleLevelPrefabKey(kSampleSavePointPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// Level 102's enter-button trigger (SampleGameDocuments.h),
// "Levels/LevelEnterButton" in the resources: a root with the sample's
// SampleEnterButtonWatcher; its child "EnterArea" with a 1 x 2 trigger box
// and the game's EnterButtonTrigger (no canvas group, the text key
// kSampleEnterButtonKey), whose enter button is EnterArea's child
// "EnterButton", stored off. Bound while inactive and stored active, as the
// save point is; it draws nothing.
bool AddSampleEnterButtonPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    GameObject* root = MakePrefabObject(kSampleEnterButtonPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleEnterButtonPrefabName, nullptr);
    GameObject* areaObject = MakePrefabObject("EnterArea", nullptr);
    GameObject* button = MakePrefabObject("EnterButton", nullptr);
    BoxCollider2D* area = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    if (root == nullptr || activeState == nullptr || areaObject == nullptr || button == nullptr || area == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    areaObject->QueryComponent<Transform>()->SetParent(rootTransform, Transform::kLocalPositionStays);
    button->QueryComponent<Transform>()->SetParent(areaObject->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    button->SetActive(false);
    area->Reset();
    area->SetSize(Vector2f(1.0f, 2.0f));
    area->SetIsTrigger(true);
    areaObject->AddComponentInternal(area);
    MonoScript* scripts[2] = {};
    MonoBehaviour* behaviours[2] = {};
    int16_t scriptTypes[2] = {};
    if (!AddScriptBehaviour(builder, *root, kSampleEnterButtonWatcherClassName, kSampleGameAssemblyFileName, scripts[0],
                            behaviours[0], scriptTypes[0]) ||
        !AddScriptBehaviour(builder, *areaObject, "EnterButtonTrigger", kGameAssemblyFileName, scripts[1], behaviours[1],
                            scriptTypes[1]))
        return false;
    auto* trigger = mr::As<EnterButtonTrigger>(behaviours[1]->GetInstance());
    if (behaviours[0]->GetInstance() == nullptr || trigger == nullptr)
    {
        std::fprintf(stderr, "SampleData: the enter-button trigger's scripts have no managed instances\n");
        return false;
    }
    trigger->enterButton = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(button));
    trigger->messageKey = mr::StringFromUtf8(kSampleEnterButtonKey);
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    for (GameObject* child : {areaObject, button})
    {
        builder.AddAsset(*child, false);
        builder.AddAsset(*child->QueryComponent<Transform>(), false);
    }
    builder.AddAsset(*area, false);
    for (int i = 0; i < 2; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    resources.AddResource(SampleLevelPrefabKey(kSampleEnterButtonPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// Level 102's tower, destination and footboard (SampleGameDocuments.h),
// "Levels/LevelTower", "Levels/LevelDestination" and "Levels/LevelFootboard"
// in the resources: roots with the game's WorldTouchController and
// HolderGroup (group 1) and the sample's SampleLevelElementsWatcher, with
// the game's LevelDestination, with the game's Footboard (values 0). Bound
// while inactive and stored active, as the props are; they draw nothing.
bool AddSampleLevelElementPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    struct Prefab
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> scripts;  // class, assembly
    };
    const Prefab prefabs[] = {{kSampleTowerPrefabName,
                               {{"WorldTouchController", kGameAssemblyFileName},
                                {"HolderGroup", kGameAssemblyFileName},
                                {kSampleLevelElementsWatcherClassName, kSampleGameAssemblyFileName}}},
                              {kSampleDestinationPrefabName, {{"LevelDestination", kGameAssemblyFileName}}},
                              {kSampleFootboardPrefabName, {{"Footboard", kGameAssemblyFileName}}}};
    for (const Prefab& prefab : prefabs)
    {
        GameObject* root = MakePrefabObject(prefab.name, nullptr);
        GameObject* activeState = MakePrefabObject(prefab.name, nullptr);
        if (root == nullptr || activeState == nullptr)
            return false;
        root->SetActive(false);
        std::vector<MonoBehaviour*> behaviours(prefab.scripts.size(), nullptr);
        std::vector<int16_t> scriptTypes(prefab.scripts.size(), 0);
        for (size_t i = 0; i < prefab.scripts.size(); ++i)
        {
            MonoScript* script = nullptr;
            if (!AddScriptBehaviour(builder, *root, prefab.scripts[i].first, prefab.scripts[i].second, script, behaviours[i],
                                    scriptTypes[i]) ||
                behaviours[i]->GetInstance() == nullptr)
            {
                std::fprintf(stderr, "SampleData: the level element %s has no managed %s\n", prefab.name, prefab.scripts[i].first);
                return false;
            }
        }
        if (HolderGroup* group = mr::As<HolderGroup>(behaviours.size() > 1 ? behaviours[1]->GetInstance() : nullptr))
            group->groupId = 1;
        root->CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        builder.AddAsset(*root, false);
        builder.AddAsset(*root->QueryComponent<Transform>(), false);
        for (size_t i = 0; i < behaviours.size(); ++i)
            builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
        resources.AddResource(SampleLevelPrefabKey(prefab.name).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The sample level's mechanism (SampleGameDocuments.h), "Levels/PropMechanism"
// in the resources: a root with the game's MechanismMover, its stored fields
// switching it on at start (autoActivate) with an offset of (0, 0.5), no
// group of level objects (-1) and no move sound. Bound while inactive and
// stored active, as the props are; it draws nothing.
bool AddSampleMechanismPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "MechanismMover", "", kGameAssemblyFileName, false);
    script->SetName("MechanismMover");
    script->RebuildScriptCache();
    const int16_t scriptType = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    GameObject* root = MakePrefabObject(kSampleMechanismPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleMechanismPrefabName, nullptr);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (root == nullptr || activeState == nullptr || behaviour == nullptr)
        return false;
    root->SetActive(false);
    root->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    MechanismMover* mover = static_cast<MechanismMover*>(behaviour->GetInstance());
    if (mover == nullptr)
    {
        std::fprintf(stderr, "SampleData: the mechanism prop's script has no managed instance\n");
        return false;
    }
    mover->autoActivate = Bool::From(true);
    mover->offset = QuarnEngine::Vector2(0.0f, kSampleMechanismRise);
    mover->moveSound = mr::StringFromUtf8("");
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*root->QueryComponent<Transform>(), false);
    builder.AddAsset(*behaviour, false, scriptType);
    resources.AddResource(SampleLevelPrefabKey(kSampleMechanismPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// The sample level's show-hide pair (SampleGameDocuments.h),
// "Levels/PropPair" in the resources: a root with a 1 x 1 trigger box (the
// collider the pair switches with its parts) and the game's ShowHidePair,
// whose stored second part is the root's child "Panel"; no sprite part and
// nothing to draw. Bound while inactive and stored active, as the props
// are; it is hidden from its start.
bool AddSamplePairPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "ShowHidePair", "", kGameAssemblyFileName, false);
    script->SetName("ShowHidePair");
    script->RebuildScriptCache();
    const int16_t scriptType = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    GameObject* root = MakePrefabObject(kSamplePairPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSamplePairPrefabName, nullptr);
    GameObject* panel = MakePrefabObject("Panel", nullptr);
    BoxCollider2D* box = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (root == nullptr || activeState == nullptr || panel == nullptr || box == nullptr || behaviour == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    Transform* panelTransform = panel->QueryComponent<Transform>();
    panelTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    box->Reset();
    box->SetSize(Vector2f(1.0f, 1.0f));
    box->SetIsTrigger(true);
    root->AddComponentInternal(box);
    root->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    ShowHidePair* pair = static_cast<ShowHidePair*>(behaviour->GetInstance());
    if (pair == nullptr)
    {
        std::fprintf(stderr, "SampleData: the pair prop's script has no managed instance\n");
        return false;
    }
    pair->otherPart = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(panelTransform));
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    builder.AddAsset(*box, false);
    builder.AddAsset(*behaviour, false, scriptType);
    builder.AddAsset(*panel, false);
    builder.AddAsset(*panelTransform, false);
    resources.AddResource(SampleLevelPrefabKey(kSamplePairPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// The sample level's storyteller (SampleGameDocuments.h),
// "Levels/PropTeller" in the resources: a root with the game's StoryTeller
// and nothing else (no bubble, prompt or detection area: the interface's
// bubble is not built); the level builder gives it its story id. Bound
// while inactive and stored active, as the props are.
bool AddSampleTellerPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "StoryTeller", "", kGameAssemblyFileName, false);
    script->SetName("StoryTeller");
    script->RebuildScriptCache();
    const int16_t scriptType = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    GameObject* root = MakePrefabObject(kSampleTellerPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleTellerPrefabName, nullptr);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (root == nullptr || activeState == nullptr || behaviour == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    root->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    if (behaviour->GetInstance() == nullptr || mr::As<StoryTeller>(behaviour->GetInstance()) == nullptr)
    {
        std::fprintf(stderr, "SampleData: the storyteller's script has no managed instance\n");
        return false;
    }
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    builder.AddAsset(*behaviour, false, scriptType);
    resources.AddResource(SampleLevelPrefabKey(kSampleTellerPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// Adds to owner an enabled behaviour of a script: a new script asset of the
// named class, added to the bundle with its type, or the one given. False
// when an object could not be made.
bool AddScriptBehaviour(GlobalManagersBuilder& builder, GameObject& owner, const char* className,
                        const char* assembly, MonoScript*& script, MonoBehaviour*& behaviour, int16_t& scriptType)
{
    const bool makeScript = script == nullptr;
    if (makeScript)
        script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || behaviour == nullptr)
        return false;
    if (makeScript)
    {
        script->Init("", className, "", assembly, false);
        script->SetName(className);
        script->RebuildScriptCache();
        scriptType = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    }
    owner.AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    return true;
}

// The sample level's three hint props (SampleGameDocuments.h), each bound
// while inactive and stored active, as the other props are: a root with the
// game's ActorFlag, the game's component it shows with its stored
// references, and the sample's SampleHintWatcher last.
bool AddSampleHintPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    enum HintKind
    {
        kHintStartPose,
        kHintBlinker,
        kHintObject,
    };
    const struct
    {
        const char* name;
        const char* className;
        HintKind kind;
    } props[] = {{kSampleStartPosePrefabName, "AnimatorOnStart", kHintStartPose},
                 {kSampleBlinkerPrefabName, "SpriteBlinker", kHintBlinker},
                 {kSampleHintPrefabName, "HintObject", kHintObject}};
    for (const auto& prop : props)
    {
        const char* classes[3] = {"ActorFlag", prop.className, kSampleHintWatcherClassName};
        const char* assemblies[3] = {kGameAssemblyFileName, kGameAssemblyFileName, kSampleGameAssemblyFileName};
        GameObject* root = MakePrefabObject(prop.name, prop.kind == kHintBlinker ? "SpriteRenderer" : nullptr);
        GameObject* activeState = MakePrefabObject(prop.name, nullptr);
        if (root == nullptr || activeState == nullptr)
            return false;
        root->SetActive(false);
        Transform* rootTransform = root->QueryComponent<Transform>();
        std::vector<Object*> extras;
        Animator* animator = nullptr;
        BoxCollider2D* box = nullptr;
        GameObject* sprite = nullptr;
        GameObject* other = nullptr;
        if (prop.kind == kHintStartPose)
        {
            animator = static_cast<Animator*>(Make(CLASS_Animator));
            if (animator == nullptr)
                return false;
            root->AddComponentInternal(animator);
            extras.push_back(animator);
        }
        if (prop.kind == kHintBlinker)
        {
            SpriteRenderer* renderer = root->QueryComponent<SpriteRenderer>();
            renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
            renderer->SetSprite(assets.sprite->GetInstanceID());
            extras.push_back(renderer);
        }
        if (prop.kind == kHintObject)
        {
            box = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
            sprite = MakePrefabObject("Sprite", "SpriteRenderer");
            other = MakePrefabObject("Other", nullptr);
            if (box == nullptr || sprite == nullptr || other == nullptr)
                return false;
            box->Reset();
            box->SetSize(Vector2f(1.0f, 1.0f));
            box->SetIsTrigger(true);
            root->AddComponentInternal(box);
            extras.push_back(box);
            SpriteRenderer* renderer = sprite->QueryComponent<SpriteRenderer>();
            renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
            renderer->SetSprite(assets.sprite->GetInstanceID());
            for (GameObject* child : {sprite, other})
            {
                child->QueryComponent<Transform>()->SetParent(rootTransform, Transform::kLocalPositionStays);
                extras.push_back(child);
                extras.push_back(child->QueryComponent<Transform>());
            }
            extras.push_back(renderer);
        }
        MonoBehaviour* behaviours[3] = {};
        int16_t scriptTypes[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            MonoScript* script = nullptr;
            if (!AddScriptBehaviour(builder, *root, classes[i], assemblies[i], script, behaviours[i], scriptTypes[i]))
                return false;
        }
        ManagedObject* shown = behaviours[1]->GetInstance();
        if (shown == nullptr || behaviours[0]->GetInstance() == nullptr || behaviours[2]->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "SampleData: the hint prop %s's scripts have no managed instances\n", prop.name);
            return false;
        }
        if (prop.kind == kHintStartPose)
            static_cast<AnimatorOnStart*>(shown)->animator = static_cast<QuarnEngine::Animator*>(ManagedWrapperForObject(animator));
        if (prop.kind == kHintBlinker)
            static_cast<SpriteBlinker*>(shown)->spriteRenderer =
                static_cast<QuarnEngine::SpriteRenderer*>(ManagedWrapperForObject(root->QueryComponent<SpriteRenderer>()));
        if (prop.kind == kHintObject)
        {
            HintObject* hint = static_cast<HintObject*>(shown);
            hint->spriteRenderer =
                static_cast<QuarnEngine::SpriteRenderer*>(ManagedWrapperForObject(sprite->QueryComponent<SpriteRenderer>()));
            hint->other = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(other));
        }
        root->CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        builder.AddAsset(*root, false);
        builder.AddAsset(*rootTransform, false);
        for (Object* extra : extras)
            builder.AddAsset(*extra, false);
        for (int i = 0; i < 3; ++i)
            builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
        resources.AddResource(SampleLevelPrefabKey(prop.name).c_str(), PPtr<Object>(root));
    }
    return true;
}

// The result screen's objects A and C stand this far from its root: inside
// the level scene's view, upper left of the hero's spawn point; their tints.
const Vector3f kSampleResultShownOffset(18.0f, 2.0f, 0.0f);
const ColorRGBAf kSampleResultColourA(1.0f, 0.8f, 0.2f, 1.0f);
const ColorRGBAf kSampleResultColourC(0.2f, 1.0f, 0.6f, 1.0f);

// Level 102's result screen (SampleGameDocuments.h), "Levels/PropResult"
// in the resources: a root with the game's ShowBySaveFlag, whose objects A
// and C are the root's children "A" and "C" and whose animator B is on its
// child "B" (no controller: its plays end in the engine), the three hidden,
// then the sample's SampleResultWatcher. A and C draw the picture's sprite
// at a fifth of its size (sorting order 5), A tinted gold, C mint, and
// stand kSampleResultShownOffset from the root, which the level puts far
// left: inside the level scene's view, upper left of the hero's spawn
// point. Bound while inactive and stored active, as the props are.
bool AddSampleResultPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    const char* classes[2] = {"ShowBySaveFlag", kSampleResultWatcherClassName};
    const char* assemblies[2] = {kGameAssemblyFileName, kSampleGameAssemblyFileName};
    GameObject* root = MakePrefabObject(kSampleResultPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleResultPrefabName, nullptr);
    GameObject* parts[3] = {MakePrefabObject("A", nullptr), MakePrefabObject("B", nullptr), MakePrefabObject("C", nullptr)};
    Animator* animator = static_cast<Animator*>(Make(CLASS_Animator));
    if (root == nullptr || activeState == nullptr || parts[0] == nullptr || parts[1] == nullptr || parts[2] == nullptr ||
        animator == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    parts[1]->AddComponentInternal(animator);
    SpriteRenderer* looks[2] = {static_cast<SpriteRenderer*>(Make(CLASS_SpriteRenderer)),
                                static_cast<SpriteRenderer*>(Make(CLASS_SpriteRenderer))};
    if (looks[0] == nullptr || looks[1] == nullptr)
        return false;
    const ColorRGBAf tints[2] = {kSampleResultColourA, kSampleResultColourC};
    for (int i = 0; i < 2; ++i)
    {
        looks[i]->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        looks[i]->SetSprite(assets.sprite->GetInstanceID());
        looks[i]->SetColor(tints[i]);
        looks[i]->SetSortingOrder(5);
        parts[i == 0 ? 0 : 2]->AddComponentInternal(looks[i]);
    }
    for (GameObject* part : parts)
    {
        Transform* transform = part->QueryComponent<Transform>();
        transform->SetParent(rootTransform, Transform::kLocalPositionStays);
        transform->SetLocalPosition(kSampleResultShownOffset);
        transform->SetLocalScale(Vector3f(0.2f, 0.2f, 1.0f));
        part->SetActive(false);
    }
    MonoBehaviour* behaviours[2] = {};
    int16_t scriptTypes[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        MonoScript* script = nullptr;
        if (!AddScriptBehaviour(builder, *root, classes[i], assemblies[i], script, behaviours[i], scriptTypes[i]))
            return false;
    }
    ShowBySaveFlag* screen = mr::As<ShowBySaveFlag>(behaviours[0]->GetInstance());
    if (screen == nullptr || behaviours[1]->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the result screen's scripts have no managed instances\n");
        return false;
    }
    screen->objectA = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(parts[0]));
    screen->animatorB = static_cast<QuarnEngine::Animator*>(ManagedWrapperForObject(animator));
    screen->objectC = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(parts[2]));
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    for (GameObject* part : parts)
    {
        builder.AddAsset(*part, false);
        builder.AddAsset(*part->QueryComponent<Transform>(), false);
    }
    builder.AddAsset(*animator, false);
    for (SpriteRenderer* look : looks)
        builder.AddAsset(*look, false);
    for (int i = 0; i < 2; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    resources.AddResource(SampleLevelPrefabKey(kSampleResultPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// The information panel's animator controller "InfoPanel": its default
// state "Arrive" plays "InfoPanelArrive" once, whose event at 0.3 s calls
// "Send" with "SequenceEventB" on the panel's scripts (the game's
// SortingOrderOnEvent takes it: the scene wiring a level gives its panel);
// "PanelCue", which the fader plays on event B, plays "InfoPanelCue", which
// has no event.
bool BuildSampleFaderPanelAnimation(AnimationClip& arrive, AnimationClip& cue, AnimatorController& controller)
{
    ClipDesc arriving;
    arriving.name = "InfoPanelArrive";
    arriving.stopTime = 0.5f;
    AnimationEvent post;
    post.time = 0.3f;
    post.functionName = "Send";
    post.data = kSequenceEventB;
    arriving.events.push_back(post);
    ClipDesc cued;
    cued.name = "InfoPanelCue";
    cued.stopTime = 0.5f;
    ControllerDesc desc;
    desc.name = "InfoPanel";
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{"Arrive", 0, 1.0f, false, {}}, ControllerStateDesc{kFaderCueState, 1, 1.0f, false, {}}};
    desc.layers = {layer};
    desc.clips = {&arrive, &cue};
    std::string error;
    if (!WriteAnimationClip(arriving, arrive, &error) || !WriteAnimationClip(cued, cue, &error) ||
        !WriteAnimatorController(desc, controller, &error))
    {
        std::fprintf(stderr, "SampleData: the information panel's animation cannot be made (%s)\n", error.c_str());
        return false;
    }
    arrive.AwakeFromLoad(kAwakeFromLoadDefault);
    cue.AwakeFromLoad(kAwakeFromLoadDefault);
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// Level 102's information panel (SampleGameDocuments.h), "Levels/InfoPanel"
// in the resources: a root with a canvas group (alpha 0: the panel starts
// hidden), an animator playing the "InfoPanel" controller (its arrival clip
// posts event B), the game's RegisteredFader over them, the game's
// SortingOrderOnEvent (the hub poster the clip's event calls by name) and
// the sample's SampleFaderWatcher, which reports the arrival through gate 1
// and the panel's fades; its children "Title" and "Line" carry the game's
// LocalizedText, the fader's title and line (the title's also the behaviour
// the fader gates). No sensor: it is optional until events A and D. Bound
// while inactive and stored active, as the result screen is.
bool AddSampleFaderPanelPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    const char* classes[5] = {"RegisteredFader", "SortingOrderOnEvent", kSampleFaderWatcherClassName, "LocalizedText",
                              "LocalizedText"};
    const char* assemblies[5] = {kGameAssemblyFileName, kGameAssemblyFileName, kSampleGameAssemblyFileName,
                                 kGameAssemblyFileName, kGameAssemblyFileName};
    const char* lineKeys[2] = {"InfoPanelTitle", "InfoPanelLine"};
    GameObject* root = MakePrefabObject(kSampleFaderPanelPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleFaderPanelPrefabName, nullptr);
    GameObject* parts[2] = {MakePrefabObject("Title", nullptr), MakePrefabObject("Line", nullptr)};
    UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(Make(CLASS_CanvasGroup));
    if (root == nullptr || activeState == nullptr || parts[0] == nullptr || parts[1] == nullptr || group == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    for (GameObject* part : parts)
        part->QueryComponent<Transform>()->SetParent(rootTransform, Transform::kLocalPositionStays);
    group->SetAlpha(0.0f);
    root->AddComponentInternal(group);
    AnimationClip* clips[2] = {static_cast<AnimationClip*>(Make(CLASS_AnimationClip)),
                               static_cast<AnimationClip*>(Make(CLASS_AnimationClip))};
    AnimatorController* controller = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
    Animator* animator = static_cast<Animator*>(Make(CLASS_Animator));
    if (clips[0] == nullptr || clips[1] == nullptr || controller == nullptr || animator == nullptr ||
        !BuildSampleFaderPanelAnimation(*clips[0], *clips[1], *controller))
        return false;
    root->AddComponentInternal(animator);
    animator->SetControllerID(controller->GetInstanceID());
    MonoBehaviour* behaviours[5] = {};
    int16_t scriptTypes[5] = {};
    MonoScript* scripts[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        // The two texts share one script asset.
        const bool shared = i == 4;
        MonoScript* script = shared ? scripts[3] : nullptr;
        if (shared)
            scriptTypes[i] = scriptTypes[3];
        if (!AddScriptBehaviour(builder, *(i < 3 ? root : parts[i - 3]), classes[i], assemblies[i], script,
                                behaviours[i], scriptTypes[i]))
            return false;
        scripts[i] = script;
        if (behaviours[i]->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "SampleData: the information panel's %s has no managed instance\n", classes[i]);
            return false;
        }
    }
    RegisteredFader* fader = mr::As<RegisteredFader>(behaviours[0]->GetInstance());
    LocalizedText* texts[2] = {mr::As<LocalizedText>(behaviours[3]->GetInstance()),
                               mr::As<LocalizedText>(behaviours[4]->GetInstance())};
    if (fader == nullptr || texts[0] == nullptr || texts[1] == nullptr)
        return false;
    for (int i = 0; i < 2; ++i)
        texts[i]->key = mr::StringFromUtf8(lineKeys[i]);
    fader->panel = static_cast<QuarnEngine::CanvasGroup*>(ManagedWrapperForObject(group));
    fader->animator = static_cast<QuarnEngine::Animator*>(ManagedWrapperForObject(animator));
    fader->titleText = texts[0];
    fader->lineText = texts[1];
    fader->gatedBehaviour = texts[0];
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    builder.AddAsset(*group, false);
    builder.AddAsset(*animator, false);
    for (Object* asset : {static_cast<Object*>(clips[0]), static_cast<Object*>(clips[1]), static_cast<Object*>(controller)})
        builder.AddAsset(*asset, false);
    for (GameObject* part : parts)
    {
        builder.AddAsset(*part, false);
        builder.AddAsset(*part->QueryComponent<Transform>(), false);
    }
    for (int i = 0; i < 5; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    resources.AddResource(SampleLevelPrefabKey(kSampleFaderPanelPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// Level 102's lesson (SampleGameDocuments.h), "Levels/PropDirector" in the
// resources: a root with the game's LevelDirectorC, the sample's
// SampleDirectorWatcher, the game's RegisteredObjectPanel (over levels 101
// to 104), the game's RegisteredItem 102 (the level's own item: level 101
// is done in the run, so the panel gives the next level, 102, its state 1
// 2 s after the hero came from 101) and the sample's SampleItemWatcher;
// its children are the director's parts: the hint
// pairs "FirstPair" and "SecondPair" (the game's ShowHidePair, each over
// its child panel "Panel"), the canvas groups "ActionHint", "AfterAction",
// "Carry" and "DragHint", the carrier "Carrier" and the target sprite
// "Target" (a sprite renderer without a sprite). Bound while inactive and
// stored active, as the result screen is.
bool AddSampleDirectorPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    GameObject* root = MakePrefabObject(kSampleDirectorPrefabName, nullptr);
    GameObject* activeState = MakePrefabObject(kSampleDirectorPrefabName, nullptr);
    if (root == nullptr || activeState == nullptr)
        return false;
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    std::vector<Object*> assets;
    const auto child = [&](const char* name, const char* component, Transform& parent) -> GameObject* {
        GameObject* object = MakePrefabObject(name, component);
        if (object == nullptr)
            return nullptr;
        object->QueryComponent<Transform>()->SetParent(&parent, Transform::kLocalPositionStays);
        assets.push_back(object);
        assets.push_back(object->QueryComponent<Transform>());
        return object;
    };
    const char* groupNames[4] = {"ActionHint", "AfterAction", "Carry", "DragHint"};
    UI::CanvasGroup* groups[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        GameObject* holder = child(groupNames[i], nullptr, *rootTransform);
        groups[i] = static_cast<UI::CanvasGroup*>(Make(CLASS_CanvasGroup));
        if (holder == nullptr || groups[i] == nullptr)
            return false;
        holder->AddComponentInternal(groups[i]);
        assets.push_back(groups[i]);
    }
    GameObject* carrier = child("Carrier", nullptr, *rootTransform);
    GameObject* target = child("Target", "SpriteRenderer", *rootTransform);
    if (carrier == nullptr || target == nullptr)
        return false;
    assets.push_back(target->QueryComponent<SpriteRenderer>());

    MonoScript* pairScript = nullptr;
    int16_t pairType = 0;
    ShowHidePair* pairs[2] = {};
    MonoBehaviour* pairBehaviours[2] = {};
    const char* pairNames[2] = {"FirstPair", "SecondPair"};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* holder = child(pairNames[i], nullptr, *rootTransform);
        GameObject* panel = holder != nullptr ? child("Panel", nullptr, *holder->QueryComponent<Transform>()) : nullptr;
        if (panel == nullptr || !AddScriptBehaviour(builder, *holder, "ShowHidePair", kGameAssemblyFileName, pairScript,
                                                     pairBehaviours[i], pairType))
            return false;
        pairs[i] = mr::As<ShowHidePair>(pairBehaviours[i]->GetInstance());
        if (pairs[i] == nullptr)
            return false;
        pairs[i]->otherPart = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(panel->QueryComponent<Transform>()));
    }

    const char* classes[5] = {"LevelDirectorC", kSampleDirectorWatcherClassName, "RegisteredObjectPanel", "RegisteredItem",
                              kSampleItemWatcherClassName};
    const char* assemblies[5] = {kGameAssemblyFileName, kSampleGameAssemblyFileName, kGameAssemblyFileName,
                                 kGameAssemblyFileName, kSampleGameAssemblyFileName};
    MonoBehaviour* behaviours[5] = {};
    int16_t scriptTypes[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        MonoScript* script = nullptr;
        if (!AddScriptBehaviour(builder, *root, classes[i], assemblies[i], script, behaviours[i], scriptTypes[i]))
            return false;
    }
    LevelDirectorC* director = mr::As<LevelDirectorC>(behaviours[0]->GetInstance());
    RegisteredItem* levelItem = mr::As<RegisteredItem>(behaviours[3]->GetInstance());
    if (director == nullptr || levelItem == nullptr || behaviours[1]->GetInstance() == nullptr ||
        behaviours[2]->GetInstance() == nullptr || behaviours[4]->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the lesson's scripts have no managed instances\n");
        return false;
    }
    QuarnEngine::CanvasGroup** fields[4] = {&director->actionHintGroup, &director->afterActionGroup, &director->carryGroup,
                                            &director->dragHintGroup};
    for (int i = 0; i < 4; ++i)
        *fields[i] = static_cast<QuarnEngine::CanvasGroup*>(ManagedWrapperForObject(groups[i]));
    levelItem->id = kSampleSecondLevelId;
    director->firstPair = pairs[0];
    director->secondPair = pairs[1];
    director->carrier = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(carrier));
    director->targetSprite =
        static_cast<QuarnEngine::SpriteRenderer*>(ManagedWrapperForObject(target->QueryComponent<SpriteRenderer>()));
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    for (Object* asset : assets)
        builder.AddAsset(*asset, false);
    for (int i = 0; i < 2; ++i)
        builder.AddAsset(*pairBehaviours[i], false, pairType);
    for (int i = 0; i < 5; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    resources.AddResource(SampleLevelPrefabKey(kSampleDirectorPrefabName).c_str(), PPtr<Object>(root));
    return true;
}

// The game's save marker prefab, "Prefabs/SaveMarker" in the resources: an
// object far off at (1000, 1000) with the game's SaveMarker script
// component (its script asset beside it) and nothing to draw. Scripts
// cannot play animator states yet, so the marker has no animator. The
// first save point with visuals clones it as the scene's companion marker.
bool AddSaveMarkerPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
    Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || go == nullptr || transform == nullptr || behaviour == nullptr)
        return false;
    script->Init("", "SaveMarker", "", kGameAssemblyFileName, false);
    script->SetName("SaveMarker");
    script->RebuildScriptCache();
    go->SetName("SaveMarker");
    go->AddComponentInternal(transform);
    transform->SetLocalPosition(Vector3f(1000.0f, 1000.0f, 0.0f));
    // An asset, as it is once loaded: never active in a scene, so no script
    // code runs while the data is written.
    go->SetIsPersistent(true);
    go->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    go->SetActive(true);
    if (behaviour->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the save marker's script component has no managed instance\n");
        return false;
    }
    builder.AddAsset(*script);
    builder.AddAsset(*go);
    builder.AddAsset(*transform);
    builder.AddAsset(*behaviour);
    const std::string path = std::string(kGamePrefabPrefix) + kSaveMarkerPrefabPath;
    resources.AddResource(path.c_str(), PPtr<Object>(go));
    return true;
}

// The game's script class of the marker (in the game's assembly).
const char kTapMarkerClassName[] = "TapMarker";

// The tap marker's animator controller "TapMarker": its one state
// "TapMarkerShow" (the state the marker restarts at each double tap) plays
// "TapMarkerShow" once: the marker shrinks from twice its size to its own
// in 0.5 s and stays so.
bool BuildTapMarkerAnimation(AnimationClip& clip, AnimatorController& controller)
{
    ClipDesc shrink;
    shrink.name = kTapMarkerStateName;
    shrink.sampleRate = 30.0f;
    shrink.stopTime = 0.5f;
    shrink.scales.push_back(ClipVectorCurveDesc{"", {{0.0f, Vector3f(2.0f, 2.0f, 1.0f)}, {0.5f, Vector3f(1.0f, 1.0f, 1.0f)}}});
    ControllerDesc desc;
    desc.name = kTapMarkerClassName;
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{kTapMarkerStateName, 0, 1.0f, false, {}}};
    desc.layers = {layer};
    desc.clips = {&clip};
    std::string error;
    if (!WriteAnimationClip(shrink, clip, &error) || !WriteAnimatorController(desc, controller, &error))
    {
        std::fprintf(stderr, "SampleData: the tap marker's animation cannot be made (%s)\n", error.c_str());
        return false;
    }
    clip.AwakeFromLoad(kAwakeFromLoadDefault);
    controller.AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// The game's tap marker prefab, "Prefabs/TapMarker" in the resources: a
// copy of the picture's sprite tinted magenta, drawn above the picture (sorting
// order 10), far off screen at (1000, 1000), with an animator playing the
// "TapMarker" controller and the game's TapMarker script component (its
// script asset beside it). The touch-picking router clones it at a double
// tap, and the marker restarts its shrinking there.
bool AddTapMarkerPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
    Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(Make(CLASS_SpriteRenderer));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || go == nullptr || transform == nullptr || renderer == nullptr || behaviour == nullptr)
        return false;
    script->Init("", kTapMarkerClassName, "", kGameAssemblyFileName, false);
    script->SetName(kTapMarkerClassName);
    script->RebuildScriptCache();
    go->SetName(kTapMarkerClassName);
    go->AddComponentInternal(transform);
    transform->SetLocalPosition(Vector3f(1000.0f, 1000.0f, 0.0f));
    renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
    renderer->SetSprite(assets.sprite->GetInstanceID());
    renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    renderer->SetSortingOrder(10);
    go->AddComponentInternal(renderer);
    AnimationClip* clip = static_cast<AnimationClip*>(Make(CLASS_AnimationClip));
    AnimatorController* controller = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
    Animator* animator = static_cast<Animator*>(Make(CLASS_Animator));
    if (clip == nullptr || controller == nullptr || animator == nullptr || !BuildTapMarkerAnimation(*clip, *controller))
        return false;
    go->AddComponentInternal(animator);
    animator->SetControllerID(controller->GetInstanceID());
    // An asset, as it is once loaded: never active in a scene, so no script
    // code (the marker's Awake) runs while the data is written.
    go->SetIsPersistent(true);
    go->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    go->SetActive(true);
    if (behaviour->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the tap marker's script component has no managed instance\n");
        return false;
    }
    builder.AddAsset(*script);
    builder.AddAsset(*go);
    builder.AddAsset(*transform);
    builder.AddAsset(*renderer);
    builder.AddAsset(*animator);
    builder.AddAsset(*clip);
    builder.AddAsset(*controller);
    builder.AddAsset(*behaviour);
    const std::string path = std::string(kGamePrefabPrefix) + kTapMarkerPrefabPath;
    resources.AddResource(path.c_str(), PPtr<Object>(go));
    return true;
}

// The hero's handover carrier, "Prefabs/HeroCarrier" in the resources: an
// animator playing the "HeroCarrier" controller and the game's
// AnimatorStateFollower. The controller's default state "CarryIdle" plays
// an empty clip; "CarryTake" (the state the carrier plays when it takes a
// token) plays "CarryTake" once, whose event at 0.4 s calls "Drop" on the
// carrier; "CarryReturn" plays "CarryReturn", whose event at 0.4 s calls
// "Release". The sample's -sample-world run puts a clone under the level's
// hero as its handover carrier.
bool BuildHeroCarrierAnimation(AnimationClip& idle, AnimationClip& take, AnimationClip& back, AnimatorController& controller)
{
    ClipDesc idling;
    idling.name = "CarryIdle";
    idling.stopTime = 0.5f;
    ClipDesc taking;
    taking.name = kCarrierTakeState;
    taking.stopTime = 0.5f;
    AnimationEvent drop;
    drop.time = 0.4f;
    drop.functionName = "Drop";
    taking.events.push_back(drop);
    ClipDesc returning;
    returning.name = kCarrierReturnState;
    returning.stopTime = 0.5f;
    AnimationEvent release;
    release.time = 0.4f;
    release.functionName = "Release";
    returning.events.push_back(release);
    ControllerDesc desc;
    desc.name = kHeroCarrierName;
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{"CarryIdle", 0, 1.0f, false, {}}, ControllerStateDesc{kCarrierTakeState, 1, 1.0f, false, {}},
                    ControllerStateDesc{kCarrierReturnState, 2, 1.0f, false, {}}};
    desc.layers = {layer};
    desc.clips = {&idle, &take, &back};
    std::string error;
    if (!WriteAnimationClip(idling, idle, &error) || !WriteAnimationClip(taking, take, &error) ||
        !WriteAnimationClip(returning, back, &error) || !WriteAnimatorController(desc, controller, &error))
    {
        std::fprintf(stderr, "SampleData: the hero carrier's animation cannot be made (%s)\n", error.c_str());
        return false;
    }
    for (Object* asset : {static_cast<Object*>(&idle), static_cast<Object*>(&take), static_cast<Object*>(&back),
                          static_cast<Object*>(&controller)})
        asset->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

bool AddHeroCarrierPrefab(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
    Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    AnimationClip* clips[3] = {static_cast<AnimationClip*>(Make(CLASS_AnimationClip)),
                               static_cast<AnimationClip*>(Make(CLASS_AnimationClip)),
                               static_cast<AnimationClip*>(Make(CLASS_AnimationClip))};
    AnimatorController* controller = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
    Animator* animator = static_cast<Animator*>(Make(CLASS_Animator));
    if (script == nullptr || go == nullptr || transform == nullptr || behaviour == nullptr || clips[0] == nullptr ||
        clips[1] == nullptr || clips[2] == nullptr || controller == nullptr || animator == nullptr ||
        !BuildHeroCarrierAnimation(*clips[0], *clips[1], *clips[2], *controller))
        return false;
    script->Init("", "AnimatorStateFollower", "", kGameAssemblyFileName, false);
    script->SetName("AnimatorStateFollower");
    script->RebuildScriptCache();
    go->SetName(kHeroCarrierName);
    go->AddComponentInternal(transform);
    go->AddComponentInternal(animator);
    animator->SetControllerID(controller->GetInstanceID());
    // An asset, as it is once loaded: no script code runs while the data is
    // written.
    go->SetIsPersistent(true);
    go->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    go->SetActive(true);
    if (behaviour->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "SampleData: the hero carrier's script component has no managed instance\n");
        return false;
    }
    builder.AddAsset(*script);
    builder.AddAsset(*go);
    builder.AddAsset(*transform);
    builder.AddAsset(*animator);
    for (Object* asset : {static_cast<Object*>(clips[0]), static_cast<Object*>(clips[1]), static_cast<Object*>(clips[2])})
        builder.AddAsset(*asset);
    s_HeroCarrierController = ManagersAsset{controller->GetInstanceID(), builder.AddAsset(*controller)};
    builder.AddAsset(*behaviour);
    const std::string path = std::string(kGamePrefabPrefix) + kHeroCarrierName;
    resources.AddResource(path.c_str(), PPtr<Object>(go));
    return true;
}

// The holder the hero's handover carrier drops, "Prefabs/RisingHolder" (the
// carrier's item prefab; also the prefab a tower the player placed is made
// again from): a root tagged as a holder with a trigger box, the game's
// WorldTouchController and TouchDragObject, and the children
// "RisingHolderPiece" with a circle collider of radius 1 and the game's
// InteractivePiece (no top slot, its own transform the holder) and
// "RisingHolderSprite", the TouchDragObject's hover sprite: the picture
// texture's white quarter, 0.3 units across, drawn above the level (sorting
// order 10), white; the holder fades it in when it starts rising. Bound while inactive and stored active.
bool AddRisingHolderPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    GameObject* root = MakePrefabObject(kCarrierItemPrefab, nullptr);
    GameObject* activeState = MakePrefabObject(kCarrierItemPrefab, nullptr);
    GameObject* pieceObject = MakePrefabObject("RisingHolderPiece", nullptr);
    GameObject* spriteObject = MakePrefabObject("RisingHolderSprite", "SpriteRenderer");
    BoxCollider2D* box = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    CircleCollider2D* reach = static_cast<CircleCollider2D*>(Make(CLASS_CircleCollider2D));
    if (root == nullptr || activeState == nullptr || pieceObject == nullptr || spriteObject == nullptr || box == nullptr ||
        reach == nullptr)
        return false;
    std::string error;
    const int half = kFirstPictureTextureSize / 2;
    Sprite* white = Quarn::CreateSpriteFromScript(assets.texture, Rectf{static_cast<float>(half), 0.0f, static_cast<float>(half), static_cast<float>(half)},
                                                  Vector2f(0.5f, 0.5f), static_cast<float>(half) * 2.0f, 0, Quarn::kSpriteMeshTypeFullRect,
                                                  Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &error);
    if (white == nullptr)
    {
        std::fprintf(stderr, "SampleData: the rising holder's sprite cannot be made: %s\n", error.c_str());
        return false;
    }
    white->SetName("RisingHolderWhite");
    builder.AddAsset(*white, false);
    root->SetActive(false);
    Transform* rootTransform = root->QueryComponent<Transform>();
    Transform* pieceTransform = pieceObject->QueryComponent<Transform>();
    pieceTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    box->Reset();
    box->SetIsTrigger(true);
    root->AddComponentInternal(box);
    reach->Reset();
    reach->SetRadius(1.0f);
    pieceObject->AddComponentInternal(reach);
    Transform* spriteTransform = spriteObject->QueryComponent<Transform>();
    spriteTransform->SetParent(rootTransform, Transform::kLocalPositionStays);
    spriteTransform->SetLocalScale(Vector3f(0.6f, 0.6f, 1.0f));
    SpriteRenderer* hover = spriteObject->QueryComponent<SpriteRenderer>();
    hover->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
    hover->SetSprite(white->GetInstanceID());
    hover->SetSortingOrder(10);
    activeState->SetTag(SampleWorldTag("HolderTag"));
    GameObject* const owners[3] = {pieceObject, root, root};
    const char* const classes[3] = {"InteractivePiece", "WorldTouchController", "TouchDragObject"};
    MonoBehaviour* behaviours[3] = {};
    int16_t scriptTypes[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        MonoScript* script = nullptr;
        if (!AddScriptBehaviour(builder, *owners[i], classes[i], kGameAssemblyFileName, script, behaviours[i], scriptTypes[i]) ||
            behaviours[i]->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "SampleData: the rising holder's %s has no managed instance\n", classes[i]);
            return false;
        }
    }
    auto* piece = static_cast<InteractivePiece*>(behaviours[0]->GetInstance());
    piece->hasTopSlot = Bool::From(false);
    piece->holder = static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(pieceTransform));
    static_cast<TouchDragObject*>(behaviours[2]->GetInstance())->hoverSprite =
        static_cast<QuarnEngine::SpriteRenderer*>(ManagedWrapperForObject(hover));
    root->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    builder.AddAsset(*root, false);
    builder.AddAsset(*rootTransform, false);
    builder.AddAsset(*box, false);
    builder.AddAsset(*pieceObject, false);
    builder.AddAsset(*pieceTransform, false);
    builder.AddAsset(*reach, false);
    builder.AddAsset(*spriteObject, false);
    builder.AddAsset(*spriteTransform, false);
    builder.AddAsset(*hover, false);
    for (int i = 0; i < 3; ++i)
        builder.AddAsset(*behaviours[i], false, scriptTypes[i]);
    const std::string path = std::string(kGamePrefabPrefix) + kCarrierItemPrefab;
    resources.AddResource(path.c_str(), PPtr<Object>(root));
    return true;
}

// A particle system with its renderer (billboards of the sparks' dot) on
// its own object.
GameObject* MakeSampleParticleObject(const char* name, void (*setUp)(ParticleSystem&))
{
    GameObject* go = MakePrefabObject(name, nullptr);
    ParticleSystem* system = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(Make(CLASS_ParticleSystemRenderer));
    if (go == nullptr || system == nullptr || renderer == nullptr || s_SparksMaterial == nullptr)
        return nullptr;
    // Added while the object is inactive: nothing plays in this program.
    go->SetActive(false);
    setUp(*system);
    go->AddComponentInternal(system);
    renderer->SetSharedMaterial(s_SparksMaterial->GetInstanceID());
    go->AddComponentInternal(renderer);
    return go;
}

// The game's particle effects (SampleEffects.h) among the resources:
// "Prefabs/ParticleEffects", the effect manager's prefab, a root with the
// game's ParticleEffectManager and its two ambient systems "Motes" and
// "Glints" as direct children; "Prefabs/Splash", the splash emitter's
// prefab, one burst system; and the level's splash prop "Levels/PropSplash"
// (SampleGameDocuments.h), a root with the game's SplashBurstEmitter and
// its child "SplashBox", a solid 3 x 0.4 box on the splash layer whose top
// is the root's height (the level puts it at the water line's surface),
// along which the emitter places 6 splash emitters. Bound while inactive
// and stored active, as the props are.
bool AddSampleEffectPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    auto script = [&](const char* className, int16_t& type) -> MonoScript* {
        MonoScript* made = static_cast<MonoScript*>(Make(CLASS_MonoScript));
        if (made == nullptr)
            return nullptr;
        made->Init("", className, "", kGameAssemblyFileName, false);
        made->SetName(className);
        made->RebuildScriptCache();
        type = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*made, false));
        return made;
    };
    auto bind = [](GameObject& root, MonoScript& bound) -> MonoBehaviour* {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
        if (behaviour == nullptr)
            return nullptr;
        root.SetActive(false);
        root.AddComponentInternal(behaviour);
        behaviour->SetScript(bound.GetInstanceID());
        behaviour->SetEnabled(true);
        return behaviour;
    };
    auto storeActive = [](GameObject& root) {
        GameObject* activeState = MakePrefabObject(root.GetName(), nullptr);
        if (activeState == nullptr)
            return false;
        root.CopyState(*activeState);
        DestroyGameObjectHierarchy(*activeState);
        return true;
    };
    auto addChild = [&](GameObject& child) {
        builder.AddAsset(child, false);
        builder.AddAsset(*child.QueryComponent<Transform>(), false);
        if (ParticleSystem* system = child.QueryComponent<ParticleSystem>())
            builder.AddAsset(*system, false);
        if (ParticleSystemRenderer* renderer = child.QueryComponent<ParticleSystemRenderer>())
            builder.AddAsset(*renderer, false);
        if (BoxCollider2D* box = child.QueryComponent<BoxCollider2D>())
            builder.AddAsset(*box, false);
    };

    // The manager and its two systems.
    int16_t managerType = 0;
    MonoScript* managerScript = script("ParticleEffectManager", managerType);
    GameObject* manager = MakePrefabObject(kEffectManagerPrefab, nullptr);
    GameObject* motes = MakeSampleParticleObject("Motes", &SetUpSampleMotes);
    GameObject* glints = MakeSampleParticleObject("Glints", &SetUpSampleGlints);
    if (managerScript == nullptr || manager == nullptr || motes == nullptr || glints == nullptr)
        return false;
    // The children become active under an inactive root: nothing wakes here.
    manager->SetActive(false);
    Transform* managerTransform = manager->QueryComponent<Transform>();
    for (GameObject* child : {motes, glints})
    {
        Transform* transform = child->QueryComponent<Transform>();
        transform->SetParent(managerTransform, Transform::kLocalPositionStays);
        transform->SetLocalPosition(child == motes ? kSampleMotesPosition : kSampleGlintsPosition);
        child->SetActive(true);
    }
    MonoBehaviour* managerBehaviour = bind(*manager, *managerScript);
    if (managerBehaviour == nullptr || !storeActive(*manager))
        return false;
    builder.AddAsset(*manager, false);
    builder.AddAsset(*managerTransform, false);
    builder.AddAsset(*managerBehaviour, false, managerType);
    addChild(*motes);
    addChild(*glints);
    resources.AddResource((std::string(kGamePrefabPrefix) + kEffectManagerPrefab).c_str(), PPtr<Object>(manager));

    // The splash, a prefab of one system.
    GameObject* splash = MakeSampleParticleObject(kSplashPrefab, &SetUpSampleSplash);
    if (splash == nullptr || !storeActive(*splash))
        return false;
    addChild(*splash);
    resources.AddResource((std::string(kGamePrefabPrefix) + kSplashPrefab).c_str(), PPtr<Object>(splash));

    // The level's splash prop.
    int16_t splashType = 0;
    MonoScript* splashScript = script("SplashBurstEmitter", splashType);
    GameObject* prop = MakePrefabObject(kSampleSplashPrefabName, nullptr);
    GameObject* boxObject = MakePrefabObject("SplashBox", nullptr);
    BoxCollider2D* box = static_cast<BoxCollider2D*>(Make(CLASS_BoxCollider2D));
    if (splashScript == nullptr || prop == nullptr || boxObject == nullptr || box == nullptr)
        return false;
    int32_t splashLayer = TagManager::kFirstUserLayer;
    for (const worldnames::NameEntry& name : worldnames::Layers())
    {
        if (std::strcmp(name.key, "SplashLayer") == 0)
            break;
        ++splashLayer;
    }
    prop->SetActive(false);
    Transform* boxTransform = boxObject->QueryComponent<Transform>();
    boxTransform->SetParent(prop->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    boxTransform->SetLocalPosition(Vector3f(0.0f, -0.2f, 0.0f));
    boxObject->SetLayer(splashLayer);
    boxObject->SetActive(false);
    box->Reset();
    box->SetSize(Vector2f(3.0f, 0.4f));
    boxObject->AddComponentInternal(box);
    boxObject->SetActive(true);
    MonoBehaviour* splashBehaviour = bind(*prop, *splashScript);
    if (splashBehaviour == nullptr || !storeActive(*prop))
        return false;
    builder.AddAsset(*prop, false);
    builder.AddAsset(*prop->QueryComponent<Transform>(), false);
    builder.AddAsset(*splashBehaviour, false, splashType);
    addChild(*boxObject);
    resources.AddResource(SampleLevelPrefabKey(kSampleSplashPrefabName).c_str(), PPtr<Object>(prop));
    return true;
}

struct ManagerEntry
{
    int index;
    int32_t classID;
};

// The global managers the player's Data holds (the scripting manager
// besides), at their context indices.
const ManagerEntry kManagerEntries[] = {
    {ManagerContext::kPlayerSettings, CLASS_PlayerSettings},
    {ManagerContext::kInputManager, CLASS_InputManager},
    {ManagerContext::kAudioManager, CLASS_AudioManager},
    {ManagerContext::kTagManager, CLASS_TagManager},
    {ManagerContext::kScriptMapper, CLASS_ScriptMapper},
    {ManagerContext::kGraphicsSettings, CLASS_GraphicsSettings},
    {ManagerContext::kTimeManager, CLASS_TimeManager},
    {ManagerContext::kDelayedCallManager, CLASS_DelayedCallManager},
    {ManagerContext::kBuildSettings, CLASS_BuildSettings},
    {ManagerContext::kResourceManager, CLASS_ResourceManager},
    {ManagerContext::kQualitySettings, CLASS_QualitySettings},
    {ManagerContext::kPhysicsManager, CLASS_PhysicsManager},
    {ManagerContext::kPhysics2DSettings, CLASS_Physics2DSettings},
    {ManagerContext::kRuntimeInitializeOnLoadManager, CLASS_RuntimeInitializeOnLoadManager},
    // The multiplayer layer's settings: debug level 0, send rate 15, no
    // prefabs for network instantiation.
    {ManagerContext::kNetworkManager, CLASS_NetworkManager},
    // The master server client, with no master server named.
    {ManagerContext::kMasterServerInterface, CLASS_MasterServerInterface},
    // The cloud web services, with no handler: nothing starts one until
    // a connect client asks for it, so the run sends nothing.
    {ManagerContext::kCloudWebServicesManager, CLASS_CloudWebServicesManager},
    // The connect settings with connect, analytics and crash reporting
    // off and no endpoints: the session service keeps the player session
    // in the preferences, and nothing is sent.
    {ManagerContext::kQuarnConnectSettings, CLASS_QuarnConnectSettings},
    // The analytics manager: its client is made when a script first
    // reports an event, and sends through the connect settings' client.
    {ManagerContext::kQuarnAnalyticsManager, CLASS_QuarnAnalyticsManager},
};

bool WriteManagers(const std::string& folder, const FirstPictureAssets& assets, const LitSceneAssets& lit,
                   std::vector<ManagersAsset>& outAssets)
{
    if (!CreateSampleWaterAssets(s_Water))
    {
        std::fprintf(stderr, "SampleData: the water's assets cannot be made\n");
        return false;
    }
    if (!CreateSampleProcedural(s_Water.shader, s_Procedural))
    {
        std::fprintf(stderr, "SampleData: the procedural material cannot be made\n");
        return false;
    }
    // The first picture's stage projects the generated checker.
    if (!CreateFirstStageProjector(s_Procedural.checker, s_Stage, s_StageObjects))
    {
        std::fprintf(stderr, "SampleData: the first picture's projector cannot be made\n");
        return false;
    }
    // The sparks' soft dot and its material, which the effects' prefabs use.
    s_SparkTexture = MakeSampleSparkTexture();
    s_SparksMaterial = s_SparkTexture != nullptr ? MakeSampleSparksMaterial(*assets.spriteShader, *s_SparkTexture) : nullptr;
    if (s_SparksMaterial == nullptr)
        return false;
    std::string sceneryError;
    if (!CreateSampleScenery(s_Scenery, sceneryError))
    {
        std::fprintf(stderr, "SampleData: the levels' scenery cannot be made: %s\n", sceneryError.c_str());
        return false;
    }
    GlobalManagersBuilder builder;
    ResourceManager* levelResources = nullptr;
    builder.GetManagersFile().SetWriteTypeTrees(false);
    builder.GetAssetsFile().SetWriteTypeTrees(false);
    for (const ManagerEntry& entry : kManagerEntries)
    {
        Object* manager = Make(entry.classID);
        if (manager == nullptr || !builder.SetManager(entry.index, *manager))
            return false;
        switch (entry.classID)
        {
        case CLASS_PlayerSettings: SetUpPlayerSettings(*static_cast<PlayerSettings*>(manager)); break;
        case CLASS_AudioManager:
            // The sample's clips are at 44100 Hz: the mix needs no resampling.
            static_cast<AudioManager*>(manager)->GetSettingsForWriting().sampleRate = kSampleSoundFrequency;
            break;
        case CLASS_QualitySettings: SetUpQualitySettings(*static_cast<QualitySettings*>(manager)); break;
        case CLASS_QuarnConnectSettings:
            if (!s_ConnectBase.empty())
            {
                QuarnConnectSettings* connect = static_cast<QuarnConnectSettings*>(manager);
                connect->GetAnalytics().m_Enabled = true;
                connect->m_TestMode = true;
                connect->m_TestConfigUrl = s_ConnectBase + "/config";
                connect->m_TestEventUrl = s_ConnectBase + "/v1/events";
            }
            break;
        case CLASS_TagManager:
        {
            // The game world's layers and tags, as level data name them.
            TagManager* tags = static_cast<TagManager*>(manager);
            int32_t layer = TagManager::kFirstUserLayer;
            for (const worldnames::NameEntry& name : worldnames::Layers())
                tags->RegisterDefaultLayer(layer++, name.text);
            uint32_t tag = TagManager::kFirstUserTag;
            for (const worldnames::NameEntry& name : worldnames::Tags())
                tags->RegisterDefaultTag(tag++, name.text);
            // The game interface's top sorting layer, after Default: a
            // hiding tutorial hint's canvas goes there.
            if (!tags->AddSortingLayer(kHintTopLayer, kSampleTopSortingLayerId))
                return false;
            break;
        }
        case CLASS_RuntimeInitializeOnLoadManager:
            SetUpStartupMethods(*static_cast<RuntimeInitializeOnLoadManager*>(manager));
            break;
        case CLASS_ScriptMapper:
            if (!AddNamedShaders(builder, *static_cast<ScriptMapper*>(manager), assets, lit))
                return false;
            break;
        case CLASS_GraphicsSettings:
        {
            GraphicsSettings* graphics = static_cast<GraphicsSettings*>(manager);
            graphics->m_SpritesDefaultMaterial = MaterialReference{assets.spriteMaterial->GetInstanceID()};
            BuiltinShaderSettings& depthNormals = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
            depthNormals.m_Mode = 1;
            depthNormals.m_Shader = ShaderReference{s_DepthNormalsShader};
            BuiltinShaderSettings& deferredShading = graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading);
            deferredShading.m_Mode = 1;
            deferredShading.m_Shader = ShaderReference{s_DeferredShadingShader};
            BuiltinShaderSettings& deferredReflections =
                graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
            deferredReflections.m_Mode = 1;
            deferredReflections.m_Shader = ShaderReference{s_DeferredReflectionsShader};
            BuiltinShaderSettings& legacyDeferred =
                graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting);
            legacyDeferred.m_Mode = 1;
            legacyDeferred.m_Shader = ShaderReference{s_LegacyDeferredShader};
            // Cascaded directional shadows on every tier, collected into the
            // camera's screen-space mask by the collector shader.
            BuiltinShaderSettings& screenSpaceShadows =
                graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
            screenSpaceShadows.m_Mode = 1;
            screenSpaceShadows.m_Shader = ShaderReference{s_ShadowCollectorShader};
            for (PlatformShaderSettings& tier : graphics->m_TierSettings)
                tier.useCascadedShadowMaps = true;
            // Lights' halos draw with the rendering corner's halo shader.
            BuiltinShaderSettings& halo = graphics->GetBuiltinShaderSettings(kBuiltinShaderLightHalo);
            halo.m_Mode = 1;
            halo.m_Shader = ShaderReference{s_Corner.haloShader->GetInstanceID()};
            // Lens flares with its flare shader.
            BuiltinShaderSettings& flares = graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare);
            flares.m_Mode = 1;
            flares.m_Shader = ShaderReference{s_Corner.flareShader->GetInstanceID()};
            break;
        }
        case CLASS_BuildSettings:
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            build->scenes = {"Assets/Scenes/Sample.scene", "Assets/Scenes/LevelScene.scene", "Assets/Scenes/Splash.scene",
                             "Assets/Scenes/Title.scene", "Assets/Scenes/LevelMenu.scene", "Assets/Scenes/Settings.scene",
                             "Assets/Scenes/Logo.scene"};
            build->m_GraphicsAPIs.clear();
            build->m_GraphicsAPIs.push_back(16);  // Metal, which this device does not offer
            build->m_GraphicsAPIs.push_back(11);  // OpenGL ES 3
            // The sample's mouse script takes the mouse messages.
            build->usesOnMouseEvents = true;
            // The sun casts soft shadows.
            build->hasShadows = true;
            build->hasSoftShadows = true;
            break;
        }
        case CLASS_ResourceManager:
        {
            // A text asset scripts load by path; what follows its zero byte
            // is in its bytes only.
            TextAsset* greeting = static_cast<TextAsset*>(Make(CLASS_TextAsset));
            if (greeting == nullptr)
                return false;
            greeting->SetName("Greeting");
            greeting->SetScriptText(kGreetingText, sizeof(kGreetingText) - 1);
            builder.AddAsset(*greeting);
            static_cast<ResourceManager*>(manager)->AddResource("texts/greeting", PPtr<Object>(greeting));
            // The game's level file and data tables, as text assets.
            for (const auto& [path, text] : SampleGameDocuments())
            {
                TextAsset* document = static_cast<TextAsset*>(Make(CLASS_TextAsset));
                if (document == nullptr)
                    return false;
                document->SetName(path.substr(path.rfind('/') + 1).c_str());
                document->SetScriptText(text.data(), text.size());
                builder.AddAsset(*document);
                static_cast<ResourceManager*>(manager)->AddResource(path.c_str(), PPtr<Object>(document));
            }
            // The first picture's hop, which the scene's hopper plays, is
            // also a resource scripts load by path.
            AnimationClip* hop = assets.hop;
            outAssets.push_back(ManagersAsset{hop->GetInstanceID(), builder.AddAsset(*hop)});
            static_cast<ResourceManager*>(manager)->AddResource("animations/hop", PPtr<Object>(hop));
            AnimatorController* hero = static_cast<AnimatorController*>(Make(CLASS_AnimatorController));
            if (hero == nullptr || !BuildSampleController(*hero, *hop))
                return false;
            builder.AddAsset(*hero);
            static_cast<ResourceManager*>(manager)->AddResource("animations/hero", PPtr<Object>(hero));
            // The hero's skeleton, its atlas and its page, which the sample
            // script plays through the skeleton kit.
            const std::string heroJson = SampleHeroSkeletonJson(), heroAtlas = SampleHeroAtlasText();
            const std::pair<const char*, const std::string*> heroTexts[] = {{kSampleHeroSkeletonPath, &heroJson},
                                                                           {kSampleHeroAtlasPath, &heroAtlas}};
            for (const auto& heroText : heroTexts)
            {
                TextAsset* asset = static_cast<TextAsset*>(Make(CLASS_TextAsset));
                if (asset == nullptr)
                    return false;
                asset->SetName(heroText.first == kSampleHeroSkeletonPath ? "Hero" : "HeroAtlas");
                asset->SetScriptText(heroText.second->data(), heroText.second->size());
                // Listed with the managers' assets: the level hero's rig
                // refers to them.
                outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
                static_cast<ResourceManager*>(manager)->AddResource(heroText.first, PPtr<Object>(asset));
                (heroText.first == kSampleHeroSkeletonPath ? s_HeroSkeletonText : s_HeroAtlasText) = asset;
            }
            s_HeroPage = MakeSampleHeroPage();
            if (s_HeroPage == nullptr)
                return false;
            outAssets.push_back(ManagersAsset{s_HeroPage->GetInstanceID(), builder.AddAsset(*s_HeroPage)});
            static_cast<ResourceManager*>(manager)->AddResource(kSampleHeroPagePath, PPtr<Object>(s_HeroPage));
            if (s_Sounds.chime == nullptr || s_Sounds.loop == nullptr || s_Sounds.gameStart == nullptr ||
                s_Sounds.buttonClick == nullptr || s_Sounds.levelStart == nullptr)
                return false;
            // Listed with the managers' assets: the scene's speaker refers to
            // the chime.
            for (AudioClip* clip : {s_Sounds.chime, s_Sounds.loop, s_Sounds.gameStart, s_Sounds.buttonClick, s_Sounds.levelStart})
                outAssets.push_back(ManagersAsset{clip->GetInstanceID(), builder.AddAsset(*clip)});
            static_cast<ResourceManager*>(manager)->AddResource(kSampleChimeResourcePath, PPtr<Object>(s_Sounds.chime));
            // The tutorial hints' show and hide sounds are the chime too.
            for (const char* hintPath : {"audio/hintshow", "audio/hinthide"})
                static_cast<ResourceManager*>(manager)->AddResource(hintPath, PPtr<Object>(s_Sounds.chime));
            // The front scenes' start, click and level-start sounds are tones
            // of their own; the title track is the level loop.
            static_cast<ResourceManager*>(manager)->AddResource("audio/gamestart", PPtr<Object>(s_Sounds.gameStart));
            static_cast<ResourceManager*>(manager)->AddResource("audio/buttonclick", PPtr<Object>(s_Sounds.buttonClick));
            static_cast<ResourceManager*>(manager)->AddResource("audio/levelstart", PPtr<Object>(s_Sounds.levelStart));
            static_cast<ResourceManager*>(manager)->AddResource("audio/title", PPtr<Object>(s_Sounds.loop));
            static_cast<ResourceManager*>(manager)->AddResource("audio/menuambience", PPtr<Object>(s_Sounds.chime));
            // The game's level loop, under the audio prefix and its name.
            static_cast<ResourceManager*>(manager)->AddResource(kSampleLoopResourcePath, PPtr<Object>(s_Sounds.loop));
            // The token the game's holders make their tokens from.
            if (!AddTokenPrefab(folder, builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The ambience of the sample level's group plays the chime.
            static_cast<ResourceManager*>(manager)->AddResource("audio/wind", PPtr<Object>(s_Sounds.chime));
            if (!AddSampleLevelPrefabs(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            if (!AddSamplePropPrefabs(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            if (!AddSampleFlagPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The game's particle effects: the manager's and the splash's
            // prefabs, and the level's splash prop.
            if (!AddSampleEffectPrefabs(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            levelResources = static_cast<ResourceManager*>(manager);
            if (!AddSampleGatePrefabs(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleCameraPrefabs(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleStationPrefab(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            if (!AddSampleSavePointPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleEnterButtonPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleLevelElementPrefabs(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleMechanismPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSamplePairPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleTellerPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleHintPrefabs(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            if (!AddSampleResultPrefab(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            if (!AddSampleFaderPanelPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            if (!AddSampleDirectorPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The game interface's notice panel and hint bubble.
            if (!AddSampleNoticePrefabs(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The game's on-screen pointer and diagnostics overlay.
            if (!AddSampleDiagnosticsPrefabs(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            // The game's save marker, which the level's save point clones.
            if (!AddSaveMarkerPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The game's tap marker, which the touch-picking router clones.
            if (!AddTapMarkerPrefab(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            // The hero's handover carrier, which the -sample-world run gives the hero.
            if (!AddHeroCarrierPrefab(builder, *static_cast<ResourceManager*>(manager)))
                return false;
            // The holder the carrier drops.
            if (!AddRisingHolderPrefab(builder, *static_cast<ResourceManager*>(manager), assets))
                return false;
            // The passage prompt's button sprites, which it loads by path.
            static_cast<ResourceManager*>(manager)->AddResource(kPassageUnlockedSpritePath,
                                                                 PPtr<Object>(s_Scenery.passageOpen.sprite));
            static_cast<ResourceManager*>(manager)->AddResource(kPassageLockedSpritePath,
                                                                 PPtr<Object>(s_Scenery.passageLocked.sprite));
            // The level run's walk: the holder's stand, its tokens, the
            // station's lift and its frame, which it loads by path.
            for (const auto& [path, picture] : {std::pair{kSampleWalkHolderSpritePath, &s_Scenery.holder},
                                                std::pair{kSampleWalkTokenSpritePath, &s_Scenery.token},
                                                std::pair{kSampleWalkLiftSpritePath, &s_Scenery.lift},
                                                std::pair{kSampleWalkLiftFrameSpritePath, &s_Scenery.liftFrame}})
                static_cast<ResourceManager*>(manager)->AddResource(path, PPtr<Object>(picture->sprite));
            break;
        }
        default: break;
        }
    }
    if (!builder.SetManager(ManagerContext::kMonoManager, *s_Scripting))
        return false;
    // The picture's assets; the material's shader was added with the named
    // shaders.
    Object* const pictureAssets[] = {assets.texture,       assets.sprite,       assets.target,   assets.spriteMaterial,
                                     lit.litMaterial,      lit.brokenMaterial, lit.cube,        lit.quad,
                                     assets.redSprite,     assets.hopController};
    for (Object* asset : pictureAssets)
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The levels' scenery.
    for (SceneryPicture* picture : s_Scenery.All())
        for (Object* asset : {static_cast<Object*>(picture->texture), static_cast<Object*>(picture->sprite)})
            outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The sparks' soft dot and its material.
    for (Object* asset : {static_cast<Object*>(s_SparkTexture), static_cast<Object*>(s_SparksMaterial)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The procedural package, its materials and textures and the quads' mesh.
    for (Object* asset : {static_cast<Object*>(s_Procedural.package), static_cast<Object*>(s_Procedural.checker),
                          static_cast<Object*>(s_Procedural.noise), static_cast<Object*>(s_Procedural.material),
                          static_cast<Object*>(s_Procedural.cachedMaterial), static_cast<Object*>(s_Procedural.quad),
                          static_cast<Object*>(s_Procedural.bakedChecker), static_cast<Object*>(s_Procedural.bakedMaterial)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The sprite shader, which the level hero's rig draws with.
    outAssets.push_back(s_SpriteShaderAsset);
    // The water's texture and materials (its shader is with the named
    // shaders), then its prefabs' file, which refers to them.
    for (Object* asset : {static_cast<Object*>(s_Water.fallTexture), static_cast<Object*>(s_Water.fallMaterial),
                          static_cast<Object*>(s_Water.lineMaterial)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The rendering corner's materials, textures, flare and sphere (its
    // shaders are with the named shaders).
    for (Object* asset : {static_cast<Object*>(s_Corner.red), static_cast<Object*>(s_Corner.blue),
                          static_cast<Object*>(s_Corner.mirror), static_cast<Object*>(s_Corner.sphere),
                          static_cast<Object*>(s_Corner.grey), static_cast<Object*>(s_Corner.checkerTexture),
                          static_cast<Object*>(s_Corner.checker), static_cast<Object*>(s_Corner.flareTexture),
                          static_cast<Object*>(s_Corner.flare), static_cast<Object*>(s_Corner.nookGround),
                          static_cast<Object*>(s_Corner.nookCube), static_cast<Object*>(s_Corner.nookTile),
                          static_cast<Object*>(s_Corner.deferredView),
                          static_cast<Object*>(s_Corner.legacyDeferredView), static_cast<Object*>(s_Corner.sky)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The shadow corner's receiving material (its shader is with the named
    // shaders).
    outAssets.push_back(ManagersAsset{s_ShadowCorner.receiver->GetInstanceID(), builder.AddAsset(*s_ShadowCorner.receiver)});
    outAssets.push_back(
        ManagersAsset{s_ShadowCorner.sunReceiver->GetInstanceID(), builder.AddAsset(*s_ShadowCorner.sunReceiver)});
    outAssets.push_back(
        ManagersAsset{s_ShadowCorner.pointReceiver->GetInstanceID(), builder.AddAsset(*s_ShadowCorner.pointReceiver)});
    // The tint nook's board material and target (the tint shader is with the
    // named shaders).
    for (Object* asset : {static_cast<Object*>(s_TintNook.board), static_cast<Object*>(s_TintNook.view)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The GI nook's materials, meshes and target (its shader is with the
    // named shaders).
    for (Object* asset : GINookAssetObjects(s_GINook))
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The first picture's stage: its materials and meshes (its floor shader
    // is with the named shaders).
    for (Object* asset : FirstStageAssetObjects(s_Stage))
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    // The skinned strip's mesh, material, clip and controller.
    for (Object* asset : {static_cast<Object*>(s_Strip.mesh), static_cast<Object*>(s_Strip.green),
                          static_cast<Object*>(s_Strip.cyan), static_cast<Object*>(s_Strip.bend),
                          static_cast<Object*>(s_Strip.controller)})
        outAssets.push_back(ManagersAsset{asset->GetInstanceID(), builder.AddAsset(*asset)});
    if (levelResources == nullptr || !WriteSampleWaterFile(folder, builder, *levelResources, assets, outAssets) ||
        !WriteSampleHeroFile(folder, builder, *levelResources, assets, outAssets))
        return false;
    return builder.Write(folder);
}

struct Node
{
    const char* name;
    int parent;
    bool script;
    // A 2D rigid body: the hero falls under the 2D world's gravity, which
    // its script observes.
    bool body;
    // The sparks' particle system: loaded, played by the sample script and
    // updated by the particles module's player-loop hooks every frame.
    bool particles;
    // A 2D collider class (0: none).
    int32_t collider;
};

// The 2D colliders of the sample: the hero is a 1 x 2 box whose body takes
// its mass from it (density 1: mass 2, which the script reports); the ground
// below it is a concave valley (cut into convex pieces when the scene is
// played); the world holds a round boulder off to the side.
Component* MakeSampleCollider(int32_t classID)
{
    Object* made = Make(classID);
    if (made == nullptr)
        return nullptr;
    Collider2D* collider = static_cast<Collider2D*>(made);
    collider->Reset();
    if (classID == CLASS_BoxCollider2D)
    {
        static_cast<BoxCollider2D*>(collider)->SetSize(Vector2f(1.0f, 2.0f));
    }
    else if (classID == CLASS_CircleCollider2D)
    {
        static_cast<CircleCollider2D*>(collider)->SetRadius(0.75f);
        collider->SetOffset(Vector2f(8.0f, -2.0f));
    }
    else if (classID == CLASS_PolygonCollider2D)
    {
        const Vector2f valley[] = {{-6.0f, -1.0f}, {6.0f, -1.0f}, {6.0f, 2.0f}, {5.0f, 2.0f},
                                   {5.0f, 0.0f},   {-5.0f, 0.0f}, {-5.0f, 2.0f}, {-6.0f, 2.0f}};
        Polygon2D::TPath path(kMemTempAlloc);
        for (const Vector2f& point : valley)
            path.push_back(point);
        static_cast<PolygonCollider2D*>(collider)->SetPath(0, path);
    }
    return collider;
}


// Rain over the hero: a particle system 4 units above it, turned so that
// its particles leave downwards, that meets the 2D world (the hero's box
// bounces them; the first contact reaches the hero's script as
// "OnParticleCollision"), kills what falls into the valley's floor through
// its trigger module and bursts three splash particles where each drop dies
// through its death sub-emitter. Neither has a renderer: the picture stays
// as it is.
bool AddRain(const GameObject& ground, std::vector<GameObject*>& objects)
{
    Component* groundCollider = ground.QueryComponentByClass(CLASS_Collider2D);
    if (groundCollider == nullptr)
        return false;
    auto makeSystem = [&](const char* name, const Vector3f& position, const Quaternionf& rotation) -> ParticleSystem* {
        GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
        Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
        ParticleSystem* system = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
        if (go == nullptr || transform == nullptr || system == nullptr)
            return nullptr;
        go->SetName(name);
        go->AddComponentInternal(transform);
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(rotation);
        // Added while inactive: it plays when the player loads the scene.
        go->SetActive(false);
        system->GetMainSettings().randomSeed = 0;
        system->GetMainSettings().lengthInSec = 1.0f;
        system->GetShapeModule().enabled = false;
        go->AddComponentInternal(system);
        go->SetActive(true);
        objects.push_back(go);
        return system;
    };
    ParticleSystem* splash = makeSystem("Splash", Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity());
    // Forward (z) turned to point down.
    ParticleSystem* rain = makeSystem("Rain", Vector3f(0.0f, 4.0f, 0.0f),
                                      EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    if (splash == nullptr || rain == nullptr)
        return false;
    splash->GetMainSettings().playOnAwake = false;
    splash->GetInitialModule().startLifetime.scalar = 0.3f;
    splash->GetInitialModule().startSpeed.scalar = 1.0f;
    EmissionModule& splashes = splash->GetEmissionModule();
    splashes.rate.scalar = 0.0f;
    splashes.m_BurstCount = 1;
    splashes.cnt[0] = splashes.cntmax[0] = 3;

    rain->GetInitialModule().startLifetime.scalar = 1.5f;
    rain->GetInitialModule().startSpeed.scalar = 8.0f;
    rain->GetInitialModule().startSize.scalar = 0.1f;
    rain->GetEmissionModule().rate.scalar = 20.0f;
    CollisionModule& collision = rain->GetCollisionModule();
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.collisionMode = CollisionModule::kMode2D;
    collision.collisionMessages = true;
    collision.m_Bounce.scalar = 0.5f;
    TriggerModule& trigger = static_cast<TriggerModule&>(rain->GetModule(kParticleTriggerModule));
    trigger.enabled = true;
    trigger.collisionShape[0] = PPtr<Component>(groundCollider);
    SubModule& sub = static_cast<SubModule&>(rain->GetModule(kParticleSubModule));
    sub.enabled = true;
    sub.subEmitterDeath = PPtr<ParticleSystem>(splash);
    return true;
}

bool AddSampleHud(SceneBuilder& scene);

bool MapSampleGIRoom(LightmapSettings& settings);
bool MapFirstStageGIRoom(LightmapSettings& settings);

bool WriteLevel0(const std::string& folder, const FirstPictureScene& picture, const LitScene& lit,
                 const RenderCorner& corner, const std::vector<ManagersAsset>& managersAssets)
{
    const Node nodes[] = {
        {"World", -1, false, false, false, CLASS_CircleCollider2D},
        {"Ground", 0, false, false, false, CLASS_PolygonCollider2D},
        {"Hero", 0, true, true, false, CLASS_BoxCollider2D},
        {"Sun", -1, false, false, false, 0},
        {"Sparks", -1, false, false, true, 0},
        {"Drift", -1, false, false, false, 0},
        {"Wind", -1, false, false, false, 0},
        {"Embers", -1, false, false, false, 0},
        {"Shards", -1, false, false, false, 0},
    };
    SceneBuilder scene(0);
    scene.GetSceneFile().SetWriteTypeTrees(s_FormerNames);
    scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
    if (s_FormerNames)
        scene.GetSceneFile().SetScriptFieldNames({{"m_StoredListeners", "m_PersistentListeners"},
                                                  {"m_Calls", "m_Listeners"},
                                                  {"m_Target", "instance"},
                                                  {"m_MethodName", "methodName"},
                                                  {"m_Mode", "mode"},
                                                  {"m_Arguments", "arguments"},
                                                  {"m_CallState", "m_Enabled"},
                                                  {"m_ObjectArgument", "objectArgument"},
                                                  {"m_ObjectArgumentTypeName", "objectArgumentAssemblyTypeName"},
                                                  {"m_IntArgument", "intArgument"},
                                                  {"m_FloatArgument", "floatArgument"},
                                                  {"m_StringArgument", "stringArgument"}});
    const int32_t managersAssetsFile =
        scene.GetSceneFile().AddExternalReference(GlobalManagersBuilder::GetAssetsFileName());
    for (const ManagersAsset& asset : managersAssets)
        scene.GetSceneFile().MapReference(asset.id, managersAssetsFile, asset.pathID);

    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (script == nullptr)
        return false;
    script->Init("", "SampleScript", "", kSampleGameAssemblyFileName, false);
    script->SetName("SampleScript");
    script->RebuildScriptCache();
    const int64_t scriptPathID = scene.AddSharedAsset(*script);
    const int16_t scriptType = scene.GetSceneFile().AddScriptType(1, scriptPathID);

    std::vector<Transform*> transforms;
    std::vector<GameObject*> objects;
    for (const Node& node : nodes)
    {
        GameObject* go = static_cast<GameObject*>(Make(CLASS_GameObject));
        Transform* transform = static_cast<Transform*>(Make(CLASS_Transform));
        if (go == nullptr || transform == nullptr)
            return false;
        go->SetName(node.name);
        go->AddComponentInternal(transform);
        if (node.parent >= 0)
            transform->SetParent(transforms[static_cast<size_t>(node.parent)], Transform::kLocalPositionStays);
        if (node.body)
        {
            // Added while the game object is inactive: the body is made in
            // the player's world when the scene is loaded, not here.
            go->SetActive(false);
            Object* rigidbody = Make(CLASS_Rigidbody2D);
            if (rigidbody == nullptr)
                return false;
            static_cast<Rigidbody2D*>(rigidbody)->SetUseAutoMass(true);
            go->AddComponentInternal(static_cast<Component*>(rigidbody));
        }
        if (node.particles)
        {
            // Added while the game object is inactive; it does not play on
            // awake: the sample script plays it.
            go->SetActive(false);
            ParticleSystem* particles = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
            ParticleSystemRenderer* renderer =
                static_cast<ParticleSystemRenderer*>(Make(CLASS_ParticleSystemRenderer));
            if (particles == nullptr || renderer == nullptr || s_SparksMaterial == nullptr)
                return false;
            SetUpSampleSparks(*particles);
            go->AddComponentInternal(particles);
            transform->SetLocalPosition(kSampleSparksPosition);
            transform->SetLocalRotation(EulerToQuaternion(kSampleSparksEuler));
            // Billboards of the soft dot.
            renderer->SetSharedMaterial(s_SparksMaterial->GetInstanceID());
            go->AddComponentInternal(renderer);
        }
        if (std::strcmp(node.name, "Ground") == 0)
            transform->SetLocalPosition(Vector3f(0.0f, -3.0f, 0.0f));
        if (std::strcmp(node.name, "Drift") == 0)
        {
            // Added while the game object is inactive: it plays when the
            // player loads the scene, drawn where no camera looks.
            go->SetActive(false);
            ParticleSystem* drift = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
            ParticleSystemRenderer* renderer =
                static_cast<ParticleSystemRenderer*>(Make(CLASS_ParticleSystemRenderer));
            if (drift == nullptr || renderer == nullptr || picture.spriteA == nullptr)
                return false;
            SetUpSampleDrift(*drift);
            go->AddComponentInternal(drift);
            renderer->SetSharedMaterial(picture.spriteA->GetMaterialID(0));
            go->AddComponentInternal(renderer);
            transform->SetLocalPosition(kSampleDriftPosition);
        }
        if (std::strcmp(node.name, "Embers") == 0)
        {
            // Like the drift: it plays (prewarmed) when the player loads the
            // scene, where no camera looks.
            go->SetActive(false);
            ParticleSystem* embers = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
            ParticleSystemRenderer* renderer =
                static_cast<ParticleSystemRenderer*>(Make(CLASS_ParticleSystemRenderer));
            if (embers == nullptr || renderer == nullptr || picture.spriteA == nullptr)
                return false;
            SetUpSampleEmbers(*embers);
            go->AddComponentInternal(embers);
            renderer->SetSharedMaterial(picture.spriteA->GetMaterialID(0));
            go->AddComponentInternal(renderer);
            transform->SetLocalPosition(kSampleEmbersPosition);
        }
        if (std::strcmp(node.name, "Shards") == 0)
        {
            // Added while the game object is inactive: it plays when the
            // player loads the scene.
            go->SetActive(false);
            ParticleSystem* shards = static_cast<ParticleSystem*>(Make(CLASS_ParticleSystem));
            ParticleSystemRenderer* renderer =
                static_cast<ParticleSystemRenderer*>(Make(CLASS_ParticleSystemRenderer));
            Mesh* cube = lit.cube != nullptr ? lit.cube->GetCachedMesh() : nullptr;
            if (shards == nullptr || renderer == nullptr || cube == nullptr || picture.spriteA == nullptr)
                return false;
            SetUpSampleShards(*shards, *cube);
            go->AddComponentInternal(shards);
            SetUpSampleShardsRenderer(*renderer, *cube);
            renderer->SetSharedMaterial(picture.spriteA->GetMaterialID(0));
            go->AddComponentInternal(renderer);
            transform->SetLocalPosition(kSampleShardsPosition);
            transform->SetLocalScale(kSampleShardsScale);
        }
        if (std::strcmp(node.name, "Wind") == 0)
        {
            go->SetActive(false);
            WindZone* zone = static_cast<WindZone*>(Make(CLASS_WindZone));
            if (zone == nullptr)
                return false;
            SetUpSampleWind(*zone);
            go->AddComponentInternal(zone);
            transform->SetLocalPosition(kSampleWindPosition);
        }
        if (node.collider != 0)
        {
            // Added while the game object is inactive, like the body: the
            // fixtures are made when the scene is played.
            go->SetActive(false);
            Component* collider = MakeSampleCollider(node.collider);
            if (collider == nullptr)
                return false;
            go->AddComponentInternal(collider);
        }
        if (node.script)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
            if (behaviour == nullptr)
                return false;
            go->AddComponentInternal(behaviour);
            // Bound while its game object is inactive: no script code runs
            // while the data is written.
            go->SetActive(false);
            behaviour->SetScript(script->GetInstanceID());
            behaviour->SetEnabled(true);
            if (!AddReadyListeners(*behaviour, *go))
                return false;
        }
        go->SetActive(true);
        transforms.push_back(transform);
        objects.push_back(go);
    }
    // The level scene's entry, a script of the game's own "Game.dll": it
    // boots the game as the scene wakes and builds the saved level (the
    // sample level) as it starts. Its level override stays 0.
    MonoScript* entryScript = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    if (entryScript == nullptr)
        return false;
    entryScript->Init("", "LevelSceneEntry", "", kGameAssemblyFileName, false);
    entryScript->SetName("LevelSceneEntry");
    entryScript->RebuildScriptCache();
    const int16_t entryScriptType = scene.GetSceneFile().AddScriptType(1, scene.AddSharedAsset(*entryScript));
    GameObject* entry = CreateGameObject("LevelEntry", "Transform", nullptr);
    MonoBehaviour* entryBehaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (entry == nullptr || entryBehaviour == nullptr)
        return false;
    // Bound while its game object is inactive, and stored active without
    // being activated here: its Awake boots the game, which must happen in
    // the player, not in this program (the state is copied from an active
    // object of the same name, which wakes nothing).
    entry->SetActive(false);
    entry->AddComponentInternal(entryBehaviour);
    entryBehaviour->SetScript(entryScript->GetInstanceID());
    entryBehaviour->SetEnabled(true);
    GameObject* activeState = CreateGameObject("LevelEntry", "Transform", nullptr);
    if (activeState == nullptr)
        return false;
    entry->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    if (!AddRain(*objects[1], objects))
        return false;
    for (GameObject* go : objects)
    {
        scene.AddSceneObject(*go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component& component = go->GetComponentAtIndex(i);
            scene.AddSceneObject(component, component.GetClassID() == CLASS_MonoBehaviour ? scriptType : -1);
        }
    }
    scene.AddSceneObject(*entry);
    for (size_t i = 0; i < entry->GetComponentCount(); ++i)
    {
        Component& component = entry->GetComponentAtIndex(i);
        scene.AddSceneObject(component, component.GetClassID() == CLASS_MonoBehaviour ? entryScriptType : -1);
    }
    // The picture: its level managers, then its game objects, each with its
    // components. The scene's sky is the rendering corner's one-colour sky,
    // from which the player makes the default reflection (skybox mode,
    // nothing baked) at 16 texels. The scene's own cameras clear to colours
    // (cameras the game's scripts add clear to the sky).
    picture.renderSettings->SetSkyboxMaterialID(s_Corner.sky->GetInstanceID());
    picture.renderSettings->SetDefaultReflectionResolution(16);
    scene.AddSceneObject(*picture.renderSettings);
    if (!MapSampleGIRoom(*picture.lightmapSettings) || !MapFirstStageGIRoom(*picture.lightmapSettings))
        return false;
    scene.AddSceneObject(*picture.lightmapSettings);
    for (GameObject* go : picture.gameObjects)
        scene.AddSceneGameObject(*go);
    for (GameObject* go : lit.gameObjects)
        scene.AddSceneGameObject(*go);
    for (GameObject* go : {s_Procedural.quadObject, s_Procedural.cachedQuadObject})
        if (go != nullptr)
            scene.AddSceneGameObject(*go);
    for (GameObject* go : corner.gameObjects)
        scene.AddSceneGameObject(*go);
    for (GameObject* go : s_StageObjects.gameObjects)
        scene.AddSceneGameObject(*go);
    // After the corner's objects, whose renderers the GI mapping counts.
    for (GameObject* go : {s_Procedural.cornerQuadObject, s_Procedural.cornerCachedQuadObject,
                           s_Procedural.cornerBakedQuadObject})
        if (go != nullptr)
            scene.AddSceneGameObject(*go);
    // The level run's UI overlay, stored off.
    if (!AddSampleHud(scene))
        return false;
    return scene.Write(folder);
}

// The "-sample-level" run's touch timeline beside "Data" ("level-touches.txt",
// a step a line: frame, finger, phase, x, y in pixels from the top left of
// the 480 x 320 screen, 50 pixels a unit in that run, played with a frame
// step of 1/60 s): from frame 60, once the first picture's screen fade
// (which takes the touches while it runs, up to about frame 50) is over, a
// double tap one unit right of the hero the camera looks at, which runs it
// there, two taps 0.2 s apart at frames 80 and 92 on the UI overlay's
// button in the lower-left corner (32, 288), which click it and which the
// game world does not take, then a touch held near the top right from frame
// 120 to 260, which
// walks it into the enter gate; at frames 270 and 271 a tap on level 102's
// overlay input field, which the held touch's end had left unselected, so
// that it edits again; at frames 300 and 301 a tap on level 102's
// overlay panel, which the level scene's input module and the overlay's
// graphic raycaster deliver to it as a click; at frames 320 and 321 a tap on
// the overlay's drop-down along the top edge, which opens its list, and
// at 350 and 351 one on the list's second item, which chooses it.
// The bundle's movie in its streaming assets: 20 frames of 32 x 32 at 10
// frames a second in the media stand-in's frame-sequence form. Frame i is one
// colour (BGRA: blue 12 i, green 100, red 200 - 8 i), so a picture of it
// tells which frame it shows.
const char* const kSampleMovieFileName = "sample-movie.qfsq";

bool WriteSampleMovie(const std::string& path)
{
    ShellFrameSequenceHeader header;
    header.width = 32;
    header.height = 32;
    header.frameRate = 10;
    header.frameCount = 20;
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < header.frameCount; ++i)
    {
        std::vector<uint8_t> frame(static_cast<size_t>(header.width) * header.height * 4);
        for (size_t p = 0; p < frame.size(); p += 4)
        {
            frame[p + 0] = static_cast<uint8_t>(12 * i);
            frame[p + 1] = 100;
            frame[p + 2] = static_cast<uint8_t>(200 - 8 * i);
            frame[p + 3] = 255;
        }
        frames.push_back(std::move(frame));
    }
    if (!ShellWriteFrameSequence(path, header, frames))
    {
        std::fprintf(stderr, "SampleData: the movie %s could not be written\n", path.c_str());
        return false;
    }
    return true;
}

// The GI bake tool's sample room in "Assets/Scenes/GI/Sample", the GI data
// folder of the first scene ("Assets/Scenes/Sample.scene").
// The room is baked once for both its files and the scene's mapping.
const GIBakeResult* SampleGIRoom()
{
    static GIBakeResult room;
    static int state = 0;  // 0 not baked, 1 baked, -1 failed
    if (state == 0)
    {
        std::string error;
        state = BakeGIScene(MakeGISampleNook(kSampleGINookCentre), room, error) ? 1 : -1;
        if (state < 0)
            std::fprintf(stderr, "SampleData: baking the GI room failed: %s\n", error.c_str());
    }
    return state > 0 ? &room : nullptr;
}

// The first picture's stage, baked once the same way: a second system of
// the same scene.
const GIBakeResult* FirstStageGIRoom()
{
    static GIBakeResult room;
    static int state = 0;  // 0 not baked, 1 baked, -1 failed
    if (state == 0)
    {
        std::string error;
        state = BakeGIScene(MakeFirstStageGIScene(), room, error) ? 1 : -1;
        if (state < 0)
            std::fprintf(stderr, "SampleData: baking the first picture's stage failed: %s\n", error.c_str());
    }
    return state > 0 ? &room : nullptr;
}

bool WriteSampleGIData(const std::string& data)
{
    const GIBakeResult* room = SampleGIRoom();
    const GIBakeResult* stage = FirstStageGIRoom();
    return room != nullptr && stage != nullptr && WriteGIBakeFiles(*room, PlayerJoinPath(data, kSampleGIDataFolder)) &&
           WriteGIBakeFiles(*stage, PlayerJoinPath(data, kSampleGIDataFolder));
}

// The first scene's real-time GI: the baked nook as its one system, in a
// 64 x 64 atlas at (0, 0), with its three renderers and its probe set.
bool MapSampleGIRoom(LightmapSettings& settings)
{
    const GIBakeResult* room = SampleGIRoom();
    return room != nullptr && MapSampleGINook(settings, *room, s_GINookObjects);
}

// The stage's system after the nook's, in the same atlas.
bool MapFirstStageGIRoom(LightmapSettings& settings)
{
    const GIBakeResult* stage = FirstStageGIRoom();
    return stage != nullptr && MapFirstStageGI(settings, *stage, s_StageObjects);
}

bool WriteSampleLevelTouches(const std::string& bundle)
{
    const std::string path = PlayerJoinPath(bundle, "level-touches.txt");
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    const int a = kSampleLevelTouchButtonA, walk = kSampleLevelTouchWalk, off = kSampleLevelTouchStepOff,
              arrival = kSampleLevelArrivalFrame;
    const bool written =
        std::fprintf(file,
                     "# a double tap near the right edge runs the hero past the pond to the holder\n"
                     "60 1 began 465 160\n"
                     "61 1 ended 465 160\n"
                     "64 1 began 465 160\n"
                     "65 1 ended 465 160\n"
                     "# two taps 0.2 s apart on the level run's UI button, which the game world\n"
                     "# does not take\n"
                     "80 1 began 32 288\n"
                     "81 1 ended 32 288\n"
                     "92 1 began 32 288\n"
                     "93 1 ended 32 288\n"
                     "# the HUD's button A held for a second: the hero's action gathers the\n"
                     "# holder's tokens when it is let go\n"
                     "%d 1 began 276 212\n"
                     "%d 1 ended 276 212\n"
                     "# a touch held right of the hero walks it into the station's zone, where\n"
                     "# the station boards it and its lift carries it up\n"
                     "%d 1 began 450 40\n"
                     "%d 1 ended 450 40\n"
                     "# once the station has let it off at the top, a touch held right of it\n"
                     "# walks it off the lift into the enter gate, let go once level 102 has come\n"
                     "%d 1 began 450 40\n"
                     "%d 1 moved 451 40\n"
                     "%d 1 ended 451 40\n"
                     "# a tap on the overlay's input field, which the held touch left\n"
                     "%d 1 began 100 308\n"
                     "%d 1 ended 100 308\n"
                     "# a tap on level 102's overlay panel\n"
                     "%d 1 began 20 300\n"
                     "%d 1 ended 20 300\n"
                     "# a tap on the overlay's drop-down opens its list; a tap on its second\n"
                     "# item chooses it\n"
                     "%d 1 began 72 8\n"
                     "%d 1 ended 72 8\n"
                     "%d 1 began 72 27\n"
                     "%d 1 ended 72 27\n",
                     a, a + kSampleLevelTouchButtonAHeld, walk, walk + 80, off, off + 80, arrival + 50, arrival + 60, arrival + 61,
                     arrival + 90, arrival + 91, arrival + 110, arrival + 111, arrival + 140, arrival + 141) > 0;
    return std::fclose(file) == 0 && written;
}

// A script component of the class, bound to the object while it is
// inactive and then stored active without waking here, as the level scene's
// entry is; the script asset joins the scene's shared assets. The
// component's managed instance holds its stored fields.
// "flow-touches.txt": the flow run's taps, each 20 frames after its screen
// has settled (the scene loader's fade in over, a panel faded in), at the
// centres of the controls (SampleFlowLayout.h) in pixels of the 480 x 320
// screen from its top left.
// The streaming assets' version file: the build's name under "/Version",
// as the settings menu's version line shows it before the application's
// version.
bool WriteSampleVersionFile(const std::string& path)
{
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Version>\n  <") + kVersionElementName + " " +
                             kVersionAttributeName + "=\"" + kSampleVersionBuildName + "\"/>\n</Version>\n";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

// A touch timeline beside Data: each tap a press and a release one frame
// later at a place's centre, after a comment saying what it taps.
struct SampleTap
{
    int frame;
    sampleflow::Place at;
    const char* what;
};

bool WriteSampleTaps(const std::string& bundle, const char* fileName, const char* heading, const std::vector<SampleTap>& taps,
                     const std::string& before = std::string())
{
    std::string text = std::string("# ") + heading + ": frame finger phase x y\n" + before;
    for (const SampleTap& tap : taps)
    {
        const std::string at = std::to_string(sampleflow::SamplePixelX(tap.at)) + " " + std::to_string(sampleflow::SamplePixelY(tap.at));
        text += std::string("# ") + tap.what + "\n" + std::to_string(tap.frame) + " 1 began " + at + "\n" +
                std::to_string(tap.frame + 1) + " 1 ended " + at + "\n";
    }
    FILE* file = std::fopen(PlayerJoinPath(bundle, fileName).c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

bool WriteSampleFlowTouches(const std::string& bundle)
{
    using namespace sampleflow;
    const Place levelButton{kMapLevelButton.x, kMapLevelButton.y, 0.0f, 0.0f};
    const Place infoClose{kInfoPanel.x + kInfoClose.x, kInfoPanel.y + kInfoClose.y, 0.0f, 0.0f};
    const Place yes{kQuestionPanel.x + kQuestionYes.x, kQuestionPanel.y + kQuestionYes.y, 0.0f, 0.0f};
    return WriteSampleTaps(bundle, "flow-touches.txt", "the flow run's taps",
                           {{305, kTitleStart, "the title's Start button; the level menu loads"},
                            {437, kMenuMap, "the level menu's Map button; the map opens on page 1"},
                            {487, levelButton, "level button 1; the question fades in"},
                            {540, yes, "Yes; the level scene loads level 101, whose information panel fades in"},
                            {702, infoClose, "the information panel's close button; the HUD comes back"},
                            {750, kHudMenuOpener, "the HUD's menu opener; its menu fades in"},
                            {790, kHudMenuMap, "the HUD menu's Map button; the level menu loads with the map open"}});
}

// The restart run (the flow with "restart-touches.txt"): the flow's taps up
// to the HUD's menu, whose Restart button then restarts level 101.
bool WriteSampleRestartTouches(const std::string& bundle)
{
    using namespace sampleflow;
    const Place levelButton{kMapLevelButton.x, kMapLevelButton.y, 0.0f, 0.0f};
    const Place infoClose{kInfoPanel.x + kInfoClose.x, kInfoPanel.y + kInfoClose.y, 0.0f, 0.0f};
    const Place yes{kQuestionPanel.x + kQuestionYes.x, kQuestionPanel.y + kQuestionYes.y, 0.0f, 0.0f};
    return WriteSampleTaps(bundle, "restart-touches.txt", "the restart run's taps",
                           {{305, kTitleStart, "the title's Start button; the level menu loads"},
                            {437, kMenuMap, "the level menu's Map button; the map opens on page 1"},
                            {487, levelButton, "level button 1; the question fades in"},
                            {540, yes, "Yes; the level scene loads level 101, whose information panel fades in"},
                            {702, infoClose, "the information panel's close button; the HUD comes back"},
                            {750, kHudMenuOpener, "the HUD's menu opener; its menu fades in"},
                            {790, kHudMenuRestart, "the HUD menu's Restart button; level 101 restarts without its information panel"}});
}

// The menu run ("-sample-menu"): the menu panel's close button (70 right of
// and 35 above the screen's centre) tapped twice: 0.5 s after the panel's
// show, while its close is locked, and about 2 s after it, which closes it.
bool WriteSampleMenuTouches(const std::string& bundle)
{
    const sampleflow::Place close{70.0f, 35.0f, 0.0f, 0.0f};
    return WriteSampleTaps(bundle, "menu-touches.txt", "the menu run's taps",
                           {{kSampleMenuFirstTapFrame, close, "the close button while it is locked; nothing happens"},
                            {kSampleMenuSecondTapFrame, close, "the close button once it is allowed; the panel fades out"}});
}

// The handover run ("-sample-handover"): the HUD's button B (16 right of
// and 52 below the screen's centre) pressed and held for 0.8 s.
bool WriteSampleHandoverTouches(const std::string& bundle)
{
    const sampleflow::Place buttonB{16.0f, -52.0f, 0.0f, 0.0f};
    const std::string at = std::to_string(sampleflow::SamplePixelX(buttonB)) + " " + std::to_string(sampleflow::SamplePixelY(buttonB));
    return WriteSampleTaps(bundle, "handover-touches.txt", "the handover run's touches", {},
                           "# button B pressed: the hero's handover starts\n" + std::to_string(kSampleHandoverPressFrame) + " 1 began " +
                               at + "\n# button B released once the carrier has dropped the holder: the handover ends\n" +
                               std::to_string(kSampleHandoverReleaseFrame) + " 1 ended " + at + "\n");
}

// The station run ("-sample-station"): a touch held left of the hero, which
// walks it into the station's zone, then a tap on HintB's board button once
// the station shows it at end B, which boards the station again.
bool WriteSampleStationTouches(const std::string& bundle)
{
    const std::string hold = "80 40";
    const std::string tap = std::to_string(kSampleStationTapX) + " " + std::to_string(kSampleStationTapY);
    const std::string text = "# the station run's touches: frame finger phase x y\n"
                             "# a touch held left of the hero walks it into the station's zone\n" +
                             std::to_string(kSampleStationWalkFrame) + " 1 began " + hold + "\n" +
                             std::to_string(kSampleStationStopFrame) + " 1 ended " + hold + "\n" +
                             "# HintB's board button at end B; the station boards the hero again\n" +
                             std::to_string(kSampleStationTapFrame) + " 1 began " + tap + "\n" +
                             std::to_string(kSampleStationTapFrame + 1) + " 1 ended " + tap + "\n";
    FILE* file = std::fopen(PlayerJoinPath(bundle, "station-touches.txt").c_str(), "w");
    if (file == nullptr)
        return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

// The map run ("-sample-map", the level menu with its map open at once): a
// drag of 160 pixels to the left across the map, which a new game's map
// (level 1 open only) does not follow; the Levels button, which shows the
// level list; level 1's card, whose question shows; No; and a tap on the
// list's backdrop, which closes it.
bool WriteSampleMapTouches(const std::string& bundle)
{
    using namespace sampleflow;
    const Place card{kLevelListView.x, kLevelListView.y + kLevelListView.height / 2.0f - kLevelCardHeight / 2.0f, 0.0f, 0.0f};
    const Place no{kQuestionPanel.x + kQuestionNo.x, kQuestionPanel.y + kQuestionNo.y, 0.0f, 0.0f};
    std::vector<SampleTap> taps = {{120, kMapLevels, "the map's Levels button; the level list shows its nine cards"},
                                   {150, card, "level 1's card; the question fades in"},
                                   {190, no, "No; the question fades out"},
                                   {230, kLevelListOutside, "the list's backdrop; the list closes"}};
    // The drag ahead of the taps: down at (300, 160), three moves, up.
    return WriteSampleTaps(bundle, "map-touches.txt", "the map run's taps", taps,
                           "# a drag 160 pixels left across the map; the map stays on page 1\n60 1 began 300 160\n"
                           "61 1 moved 260 160\n62 1 moved 200 160\n63 1 moved 140 160\n64 1 ended 140 160\n");
}

// The settings run: from the title into the settings, the music switched
// off, the language panel opened and Japanese chosen (the settings load
// again), the reset question asked and answered no, and back to the title,
// which shows Japanese's artwork. Each tap 20 frames after its screen
// settles (the panel's and the question's fades included).
bool WriteSampleSettingsTouches(const std::string& bundle)
{
    using namespace sampleflow;
    const Place japanese{kSettingsLanguagePanel.x + kSettingsLanguageChoice.x,
                         kSettingsLanguagePanel.y + kSettingsLanguageChoice.y - 3.0f * kSettingsLanguageStep, 0.0f, 0.0f};
    const Place no{kQuestionPanel.x + kQuestionNo.x, kQuestionPanel.y + kQuestionNo.y, 0.0f, 0.0f};
    return WriteSampleTaps(bundle, "settings-touches.txt", "the settings run's taps",
                           {{305, kTitleSettings, "the title's Settings button; the settings load"},
                            {440, kSettingsMusicToggle, "the music switch; the music is off"},
                            {460, kSettingsLanguage, "the language button; the language panel fades in"},
                            {490, japanese, "Japanese; the settings load again in Japanese"},
                            {630, kSettingsReset, "the reset button; the question fades in"},
                            {670, no, "No; the question fades out and nothing is reset"},
                            {710, kSettingsBack, "the back button; the title loads with Japanese's artwork"}});
}

MonoBehaviour* AddScriptComponent(SceneBuilder& scene, GameObject& object, const char* className, const char* nameSpace,
                                  const char* assemblyName, int16_t& outScriptType)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* activeState = CreateGameObject(object.GetName(), "Transform", nullptr);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || activeState == nullptr || behaviour == nullptr)
        return nullptr;
    script->Init("", className, nameSpace, assemblyName, false);
    script->SetName(className);
    script->RebuildScriptCache();
    outScriptType = scene.GetSceneFile().AddScriptType(1, scene.AddSharedAsset(*script));
    const bool active = object.IsActive();
    object.SetActive(false);
    object.AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    if (active)
        object.CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    return behaviour;
}

// The object and its components, each script component with its type.
void AddObjectWithScripts(SceneBuilder& scene, GameObject& object,
                          const std::vector<std::pair<MonoBehaviour*, int16_t>>& scripts)
{
    scene.AddSceneObject(object);
    for (size_t i = 0; i < object.GetComponentCount(); ++i)
    {
        Component& component = object.GetComponentAtIndex(i);
        int16_t type = -1;
        for (const auto& [behaviour, scriptType] : scripts)
        {
            if (&component == behaviour)
                type = scriptType;
        }
        scene.AddSceneObject(component, type);
    }
}

// The level scene's overlay canvas "SampleOverlay" (sorting order 5) with
// two graphics away from the hero in the middle of the level scene's view.
// On its child "SampleOverlayPanel", a 24 x 24 rectangle whose centre stands
// 20 pixels right of and above the canvas's lower-left corner: the sample's
// SampleOverlayGraphic (SampleGame.dll) in light blue (0.2, 0.6, 1), and a
// Shadow of the UI layer of offset (2, -2) in its default half-transparent
// black. On its child "SampleOverlayClip", a RectMask2D of 12 x 24 centred 60
// pixels right of and 20 above that corner, holding "SampleClippedPanel", a
// yellow (1, 0.85, 0.2) SampleOverlayGraphic of 24 x 24 on the same centre:
// only its middle half shows.
// The overlay's rect mask and the graphic it clips (AddSampleOverlay), made
// under the overlay before the overlay is written (its transform lists its
// children) and written after it.
struct SampleClippedPanel
{
    GameObject* clip = nullptr;
    GameObject* panel = nullptr;
    MonoBehaviour* mask = nullptr;
    MonoBehaviour* graphic = nullptr;
    int16_t maskType = -1;
    int16_t graphicType = -1;
};

bool MakeSampleClippedPanel(SceneBuilder& scene, GameObject& overlay, SampleClippedPanel& out)
{
    out.clip = CreateGameObject("SampleOverlayClip", "RectTransform", nullptr);
    out.panel = CreateGameObject("SampleClippedPanel", "RectTransform", "CanvasRenderer", nullptr);
    if (out.clip == nullptr || out.panel == nullptr)
        return false;
    RectTransform* clipRect = out.clip->QueryComponent<RectTransform>();
    RectTransform* panelRect = out.panel->QueryComponent<RectTransform>();
    clipRect->SetParent(overlay.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    clipRect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    clipRect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    clipRect->SetSizeDelta(Vector2f(12.0f, 24.0f));
    clipRect->SetAnchoredPosition(Vector2f(60.0f, 20.0f));
    panelRect->SetSizeDelta(Vector2f(24.0f, 24.0f));
    // The clip's script before its child (adding a script component
    // re-creates the object's active state).
    out.mask = AddScriptComponent(scene, *out.clip, "RectMask2D", "QuarnEngine.UI", QuarnEngine::UI::kUIAssemblyFileName,
                                  out.maskType);
    panelRect->SetParent(clipRect, Transform::kLocalPositionStays);
    out.graphic = AddScriptComponent(scene, *out.panel, kSampleOverlayGraphicClassName, "", kSampleGameAssemblyFileName,
                                     out.graphicType);
    auto* graphicInstance = out.graphic != nullptr ? static_cast<SampleOverlayGraphic*>(out.graphic->GetInstance()) : nullptr;
    if (out.mask == nullptr || graphicInstance == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay's clipped panel has no managed instances\n");
        return false;
    }
    graphicInstance->baseColour = QuarnEngine::Color(1.0f, 0.85f, 0.2f, 1.0f);
    return true;
}

void AddSampleClippedPanel(SceneBuilder& scene, const SampleClippedPanel& made)
{
    AddObjectWithScripts(scene, *made.clip, {{made.mask, made.maskType}});
    AddObjectWithScripts(scene, *made.panel, {{made.graphic, made.graphicType}});
}

// The overlay's text "SampleOverlayLabel": "Tap" in the built-in font
// "Arial.ttf" (the default resources' font, 10102, referred to from the
// scene), size 14, cyan (0, 1, 1), aligned middle-left in a 40 x 20
// rectangle whose top-left corner stands 8 pixels right of and 2 below the
// canvas's top-left corner, over level 102's red. Made under the overlay
// before the overlay is written and written after it.
struct SampleOverlayLabel
{
    GameObject* object = nullptr;
    MonoBehaviour* text = nullptr;
    int16_t textType = -1;
    // The built-in font as the scene refers to it.
    QuarnEngine::Font* font = nullptr;
};

const int64_t kBuiltinFontPathID = 10102;

bool MakeSampleOverlayLabel(SceneBuilder& scene, GameObject& overlay, SampleOverlayLabel& out)
{
    out.object = CreateGameObject("SampleOverlayLabel", "RectTransform", "CanvasRenderer", nullptr);
    Object* font = Make(CLASS_Font);
    if (out.object == nullptr || font == nullptr)
        return false;
    out.text = AddScriptComponent(scene, *out.object, "Text", "QuarnEngine.UI", QuarnEngine::UI::kUIAssemblyFileName,
                                  out.textType);
    auto* text = out.text != nullptr ? static_cast<QuarnEngine::UI::Text*>(out.text->GetInstance()) : nullptr;
    auto* managedFont = static_cast<QuarnEngine::Font*>(GetOrCreateManagedWrapper(font));
    if (text == nullptr || managedFont == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay's label has no managed instance\n");
        return false;
    }
    // The font object stands for the built-in one: the scene refers to that.
    const int32_t builtinFile = scene.GetSceneFile().AddExternalReference(std::string("library/") + kDefaultResourcesFileName);
    scene.GetSceneFile().MapReference(font->GetInstanceID(), builtinFile, kBuiltinFontPathID);
    out.font = managedFont;
    text->fontData->font = managedFont;
    text->fontData->fontSize = 14;
    text->fontData->alignment = 3;
    text->baseColour = QuarnEngine::Color(0.0f, 1.0f, 1.0f, 1.0f);
    text->text = mr::StringFromUtf8("Tap");
    RectTransform* rect = out.object->QueryComponent<RectTransform>();
    rect->SetParent(overlay.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    rect->SetAnchorMin(Vector2f(0.0f, 1.0f));
    rect->SetAnchorMax(Vector2f(0.0f, 1.0f));
    rect->SetPivot(Vector2f(0.0f, 1.0f));
    rect->SetSizeDelta(Vector2f(40.0f, 20.0f));
    rect->SetAnchoredPosition(Vector2f(8.0f, -2.0f));
    return true;
}

// The overlay's input field "SampleField" (44 x 14, its centre at (100, 12)
// from the lower-left corner, right of the clipped panel): one line, at most
// 8 characters, text "Hero", its label "SampleFieldText" a Text in
// "Arial.ttf", size 10, white, middle-left; its keyboard hides the input
// line, so the field draws its green caret. The panel's script selects it at
// start.
struct SampleField
{
    GameObject* object = nullptr;
    GameObject* labelObject = nullptr;
    MonoBehaviour* field = nullptr;
    MonoBehaviour* text = nullptr;
    int16_t fieldType = -1;
    int16_t textType = -1;
};

bool MakeSampleField(SceneBuilder& scene, GameObject& overlay, QuarnEngine::Font* font, SampleField& out)
{
    out.object = CreateGameObject("SampleField", "RectTransform", nullptr);
    out.labelObject = CreateGameObject("SampleFieldText", "RectTransform", "CanvasRenderer", nullptr);
    if (out.object == nullptr || out.labelObject == nullptr || font == nullptr)
        return false;
    out.field = AddScriptComponent(scene, *out.object, "InputField", "QuarnEngine.UI", QuarnEngine::UI::kUIAssemblyFileName,
                                   out.fieldType);
    out.text = AddScriptComponent(scene, *out.labelObject, "Text", "QuarnEngine.UI", QuarnEngine::UI::kUIAssemblyFileName,
                                  out.textType);
    auto* field = out.field != nullptr ? static_cast<QuarnEngine::UI::InputField*>(out.field->GetInstance()) : nullptr;
    auto* text = out.text != nullptr ? static_cast<QuarnEngine::UI::Text*>(out.text->GetInstance()) : nullptr;
    if (field == nullptr || text == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay's input field has no managed instances\n");
        return false;
    }
    text->fontData->font = font;
    text->fontData->fontSize = 10;
    text->fontData->alignment = 3;
    text->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    text->text = mr::StringFromUtf8("Hero");
    field->m_TextLabel = text;
    field->m_CharacterLimit = 8;
    field->m_Text = mr::StringFromUtf8("Hero");
    // The keyboard hides its own input line, so the field draws its caret:
    // green, one pixel wide, blinking four times a second (shown for the
    // first 0.125 s of each period).
    field->m_HideMobileInput = ::Bool::From(true);
    field->m_UseCustomCaretColor = ::Bool::From(true);
    field->m_CaretColor = QuarnEngine::Color(0.2f, 1.0f, 0.2f, 1.0f);
    field->m_CaretBlinkRate = 4.0f;
    RectTransform* rect = out.object->QueryComponent<RectTransform>();
    rect->SetParent(overlay.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect->SetSizeDelta(Vector2f(44.0f, 14.0f));
    rect->SetAnchoredPosition(Vector2f(100.0f, 12.0f));
    RectTransform* labelRect = out.labelObject->QueryComponent<RectTransform>();
    labelRect->SetParent(rect, Transform::kLocalPositionStays);
    labelRect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    labelRect->SetAnchorMax(Vector2f(1.0f, 1.0f));
    labelRect->SetSizeDelta(Vector2f(0.0f, 0.0f));
    labelRect->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    return true;
}

struct SampleHudPart
{
    GameObject* object = nullptr;
    std::vector<std::pair<MonoBehaviour*, int16_t>> scripts;
};

// A UI object of the hud with its scripts, none of them woken here.
MonoBehaviour* AddHudScript(SceneBuilder& scene, SampleHudPart& part, const char* className, const char* nameSpace,
                            const char* assemblyName)
{
    int16_t type = -1;
    MonoBehaviour* behaviour = AddScriptComponent(scene, *part.object, className, nameSpace, assemblyName, type);
    if (behaviour != nullptr)
        part.scripts.emplace_back(behaviour, type);
    return behaviour;
}

template<class T>
T* HudInstance(MonoBehaviour* behaviour)
{
    return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
}

void PlaceHudRect(GameObject& object, GameObject& parent, Vector2f pivot, Vector2f size, Vector2f position)
{
    RectTransform* rect = object.QueryComponent<RectTransform>();
    rect->SetParent(parent.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
}

// The overlay's controls, right of the hero and away from the run's taps
// (AddSampleOverlay; made under the overlay before it is written and
// written after it):
// - "SampleOverlaySlider", a horizontal Slider of 32 x 8 whose centre
//   stands 108 pixels right of and 32 above the canvas's lower-left corner
//   (above the input field),
//   of 0..5, the music volume's slider of the game's AmbientSoundStarter
//   beside it (stored at 2.5; the starter sets it to five times the stored
//   music volume, 0.6 by default, so 3.0) and of the sample's
//   SampleVolumeWatcher, which tells where it stands: its fill
//   "SampleSliderFill", stretched over the fill area
//   "SampleSliderFillArea" over the whole slider, is a white Image of the
//   white sprite "SampleWhiteSprite" filled horizontally from the left, so
//   the slider gives it the fill amount 0.6 and its left 60 % shows over
//   level 102's red;
// - "SampleSoundSlider", the same 12 pixels above it, the starter's sound
//   volume slider (0.4 by default, so 2.0 and its left 40 % shown), its
//   fill "SampleSoundFill" in "SampleSoundFillArea";
// - "SampleScrollView", a ScrollRect of 24 x 24 centred 110 right of and 68
//   above that corner, clipped by its own RectMask2D, whose content
//   "SampleScrollContent" (24 x 48, hanging from the view's top-left
//   corner) holds a blue (0.1, 0.2, 0.9) Image over its top half and a
//   green (0.1, 0.8, 0.3) one over its bottom half; the sample's
//   SampleOverlayScroller beside the view scrolls it to its bottom at
//   start, so the view shows the green half and the mask hides the blue
//   one above it.
struct SampleOverlayControls
{
    std::vector<SampleHudPart> parts;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
};

const QuarnEngine::Color kSampleScrollTopColour(0.1f, 0.2f, 0.9f, 1.0f);
const QuarnEngine::Color kSampleScrollBottomColour(0.1f, 0.8f, 0.3f, 1.0f);

void PlaceStretched(GameObject& object, GameObject& parent, Vector2f anchorMin, Vector2f anchorMax)
{
    RectTransform* rect = object.QueryComponent<RectTransform>();
    rect->SetParent(parent.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetSizeDelta(Vector2f(0.0f, 0.0f));
    rect->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
}

bool MakeSampleOverlayControls(SceneBuilder& scene, GameObject& overlay, SampleOverlayControls& out)
{
    const char* const ui = QuarnEngine::UI::kUIAssemblyFileName;
    out.parts.resize(10);
    SampleHudPart& slider = out.parts[0];
    SampleHudPart& fillArea = out.parts[1];
    SampleHudPart& fill = out.parts[2];
    SampleHudPart& view = out.parts[3];
    SampleHudPart& content = out.parts[4];
    SampleHudPart& top = out.parts[5];
    SampleHudPart& bottom = out.parts[6];
    SampleHudPart& soundSlider = out.parts[7];
    SampleHudPart& soundFillArea = out.parts[8];
    SampleHudPart& soundFill = out.parts[9];
    slider.object = CreateGameObject("SampleOverlaySlider", "RectTransform", nullptr);
    soundSlider.object = CreateGameObject("SampleSoundSlider", "RectTransform", nullptr);
    soundFillArea.object = CreateGameObject("SampleSoundFillArea", "RectTransform", nullptr);
    soundFill.object = CreateGameObject("SampleSoundFill", "RectTransform", "CanvasRenderer", nullptr);
    fillArea.object = CreateGameObject("SampleSliderFillArea", "RectTransform", nullptr);
    fill.object = CreateGameObject("SampleSliderFill", "RectTransform", "CanvasRenderer", nullptr);
    view.object = CreateGameObject("SampleScrollView", "RectTransform", nullptr);
    content.object = CreateGameObject("SampleScrollContent", "RectTransform", nullptr);
    top.object = CreateGameObject("SampleScrollTop", "RectTransform", "CanvasRenderer", nullptr);
    bottom.object = CreateGameObject("SampleScrollBottom", "RectTransform", "CanvasRenderer", nullptr);
    for (const SampleHudPart& part : out.parts)
        if (part.object == nullptr)
            return false;
    out.texture = static_cast<Texture2D*>(Make(CLASS_Texture2D));
    if (out.texture == nullptr || !out.texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr))
        return false;
    out.texture->SetName("SampleWhiteTexture");
    out.texture->SetIsReadable(true);
    out.texture->SetFilterMode(0);
    out.texture->SetWrapMode(1);
    std::vector<ColorRGBAf> white(16, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.texture->SetPixels(0, 0, 4, 4, 16, white.data(), 0, 0);
    out.texture->Apply(false, false);
    std::string error;
    out.sprite = Quarn::CreateSpriteFromScript(out.texture, Rectf{0.0f, 0.0f, 4.0f, 4.0f}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                               Quarn::kSpriteMeshTypeFullRect, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &error);
    if (out.sprite == nullptr)
    {
        std::fprintf(stderr, "SampleData: the white sprite cannot be made: %s\n", error.c_str());
        return false;
    }
    out.sprite->SetName("SampleWhiteSprite");

    // Each object's scripts before any child is placed under it.
    auto* sliderControl = HudInstance<QuarnEngine::UI::Slider>(AddHudScript(scene, slider, "Slider", "QuarnEngine.UI", ui));
    auto* volumes = HudInstance<AmbientSoundStarter>(AddHudScript(scene, slider, "AmbientSoundStarter", "", kGameAssemblyFileName));
    MonoBehaviour* volumeWatch = AddHudScript(scene, slider, kSampleVolumeWatcherClassName, "", kSampleGameAssemblyFileName);
    auto* soundControl = HudInstance<QuarnEngine::UI::Slider>(AddHudScript(scene, soundSlider, "Slider", "QuarnEngine.UI", ui));
    auto* soundFillImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, soundFill, "Image", "QuarnEngine.UI", ui));
    auto* fillImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, fill, "Image", "QuarnEngine.UI", ui));
    auto* scrollView = HudInstance<QuarnEngine::UI::ScrollRect>(AddHudScript(scene, view, "ScrollRect", "QuarnEngine.UI", ui));
    MonoBehaviour* viewMask = AddHudScript(scene, view, "RectMask2D", "QuarnEngine.UI", ui);
    MonoBehaviour* scroller = AddHudScript(scene, view, kSampleOverlayScrollerClassName, "", kSampleGameAssemblyFileName);
    auto* topImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, top, "Image", "QuarnEngine.UI", ui));
    auto* bottomImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, bottom, "Image", "QuarnEngine.UI", ui));
    auto* managedSprite = static_cast<QuarnEngine::Sprite*>(GetOrCreateManagedWrapper(out.sprite));
    if (sliderControl == nullptr || volumes == nullptr || volumeWatch == nullptr || soundControl == nullptr ||
        soundFillImage == nullptr || fillImage == nullptr || scrollView == nullptr || viewMask == nullptr || scroller == nullptr ||
        topImage == nullptr || bottomImage == nullptr || managedSprite == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay's controls have no managed instances\n");
        return false;
    }
    for (QuarnEngine::UI::Image* image : {fillImage, soundFillImage})
    {
        image->sprite = managedSprite;
        image->imageType = QuarnEngine::UI::kImageFilled;
        image->fillMethod = QuarnEngine::UI::kFillHorizontal;
        image->fillOrigin = 0;
        image->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (QuarnEngine::UI::Slider* control : {sliderControl, soundControl})
    {
        control->m_MaxValue = 5.0f;
        control->m_Value = 2.5f;
        control->m_TargetGraphic = nullptr;
    }
    volumes->musicSlider = sliderControl;
    volumes->soundSlider = soundControl;
    topImage->baseColour = kSampleScrollTopColour;
    bottomImage->baseColour = kSampleScrollBottomColour;

    PlaceHudRect(*slider.object, overlay, Vector2f(0.5f, 0.5f), Vector2f(32.0f, 8.0f), Vector2f(108.0f, 32.0f));
    PlaceStretched(*fillArea.object, *slider.object, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    PlaceStretched(*fill.object, *fillArea.object, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    PlaceHudRect(*soundSlider.object, overlay, Vector2f(0.5f, 0.5f), Vector2f(32.0f, 8.0f), Vector2f(108.0f, 44.0f));
    PlaceStretched(*soundFillArea.object, *soundSlider.object, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    PlaceStretched(*soundFill.object, *soundFillArea.object, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    PlaceHudRect(*view.object, overlay, Vector2f(0.5f, 0.5f), Vector2f(24.0f, 24.0f), Vector2f(110.0f, 68.0f));
    PlaceHudRect(*content.object, *view.object, Vector2f(0.0f, 1.0f), Vector2f(24.0f, 48.0f), Vector2f(0.0f, 0.0f));
    RectTransform* contentRect = content.object->QueryComponent<RectTransform>();
    contentRect->SetAnchorMin(Vector2f(0.0f, 1.0f));
    contentRect->SetAnchorMax(Vector2f(0.0f, 1.0f));
    PlaceStretched(*top.object, *content.object, Vector2f(0.0f, 0.5f), Vector2f(1.0f, 1.0f));
    PlaceStretched(*bottom.object, *content.object, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.5f));
    sliderControl->m_FillRect = static_cast<QuarnEngine::RectTransform*>(GetOrCreateManagedWrapper(fill.object->QueryComponent<RectTransform>()));
    scrollView->m_Content = static_cast<QuarnEngine::RectTransform*>(GetOrCreateManagedWrapper(contentRect));
    soundControl->m_FillRect =
        static_cast<QuarnEngine::RectTransform*>(GetOrCreateManagedWrapper(soundFill.object->QueryComponent<RectTransform>()));
    return sliderControl->m_FillRect != nullptr && soundControl->m_FillRect != nullptr && scrollView->m_Content != nullptr;
}

void AddSampleOverlayControls(SceneBuilder& scene, SampleOverlayControls& made)
{
    scene.AddSharedAsset(*made.texture);
    scene.AddSharedAsset(*made.sprite);
    for (SampleHudPart& part : made.parts)
        AddObjectWithScripts(scene, *part.object, part.scripts);
}

// The overlay's drop-down "SampleDropdown", made by the UI layer's default
// control factory (its three options, "One" shown, its list template
// inactive) with its texts in the scene's built-in font, at 0.4 of its size
// (64 x 12 on the screen) along the canvas's top edge, right of its text:
// its centre 72 pixels right of the canvas's left edge and 8 below its top,
// away from the level run's other touches. The sample's
// SampleOverlayDropdownWatcher beside it tells of its list and its values.
// Made under the overlay before the overlay is written; WriteSampleOverlayDropdown
// writes the tree after it, every script component with the script asset the
// factory's component brought.
QuarnEngine::GameObject* MakeSampleOverlayDropdown(GameObject& overlay)
{
    namespace qe = QuarnEngine;
    auto* parent = static_cast<qe::GameObject*>(GetOrCreateManagedWrapper(&overlay));
    if (parent == nullptr)
        return nullptr;
    qe::GameObject* root = qe::UI::DefaultControlFactory::MakeDropdown(qe::UI::DefaultControlFactory::Resources{});
    root->set_name(mr::StringFromUtf8("SampleDropdown"));
    qe::UI::DefaultControlFactory::AttachToParent(root, parent);
    auto* rect = mr::Cast<qe::RectTransform>(root->get_transform());
    rect->set_anchorMin(qe::Vector2(0.0f, 1.0f));
    rect->set_anchorMax(qe::Vector2(0.0f, 1.0f));
    rect->set_anchoredPosition(qe::Vector2(72.0f, -8.0f));
    rect->set_localScale(qe::Vector3(0.4f, 0.4f, 1.0f));
    if (root->AddComponent<SampleOverlayDropdownWatcher>() == nullptr)
        return nullptr;
    return root;
}

void WriteSampleOverlayDropdown(SceneBuilder& scene, GameObject& object, std::vector<std::pair<MonoScript*, int16_t>>& types)
{
    scene.AddSceneObject(object);
    for (size_t i = 0; i < object.GetComponentCount(); ++i)
    {
        Component& component = object.GetComponentAtIndex(i);
        int16_t type = -1;
        if (component.GetClassID() == CLASS_MonoBehaviour)
        {
            MonoScript* script = static_cast<MonoBehaviour&>(component).GetScript();
            for (const auto& [known, index] : types)
                if (known == script)
                    type = index;
            if (type < 0 && script != nullptr)
            {
                type = scene.GetSceneFile().AddScriptType(1, scene.AddSharedAsset(*script));
                types.emplace_back(script, type);
            }
        }
        scene.AddSceneObject(component, type);
    }
    Transform* transform = object.QueryComponent<Transform>();
    for (size_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        WriteSampleOverlayDropdown(scene, transform->GetChild(i).GetGameObject(), types);
}

bool AddSampleOverlay(SceneBuilder& scene)
{
    GameObject* overlay = CreateGameObject("SampleOverlay", "RectTransform", "Canvas", nullptr);
    GameObject* panel = CreateGameObject("SampleOverlayPanel", "RectTransform", "CanvasRenderer", nullptr);
    if (overlay == nullptr || panel == nullptr)
        return false;
    // The overlay's graphic raycaster, before the overlay has children.
    int16_t raycasterType = -1;
    MonoBehaviour* raycaster = AddScriptComponent(scene, *overlay, "GraphicRaycaster", "QuarnEngine.UI",
                                                  QuarnEngine::UI::kUIAssemblyFileName, raycasterType);
    // Scaled with the screen from the design size: a window of twice its
    // size draws the overlay twice as large.
    int16_t scalerType = -1;
    MonoBehaviour* scaler = AddScriptComponent(scene, *overlay, "CanvasScaler", "QuarnEngine.UI",
                                               QuarnEngine::UI::kUIAssemblyFileName, scalerType);
    if (raycaster == nullptr || scaler == nullptr)
        return false;
    auto* scalerInstance = static_cast<QuarnEngine::UI::CanvasScaler*>(scaler->GetInstance());
    scalerInstance->scaleMode = 1;
    scalerInstance->referenceResolution = QuarnEngine::Vector2(kSampleDesignWidth, kSampleDesignHeight);
    UI::Canvas* canvas = overlay->QueryComponent<UI::Canvas>();
    RectTransform* panelRect = panel->QueryComponent<RectTransform>();
    if (canvas == nullptr || panel->QueryComponent<UI::CanvasRenderer>() == nullptr || panelRect == nullptr)
        return false;
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas->SetSortingOrder(5);
    panelRect->SetParent(overlay->QueryComponent<Transform>(), Transform::kLocalPositionStays);
    panelRect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    panelRect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    panelRect->SetSizeDelta(Vector2f(24.0f, 24.0f));
    panelRect->SetAnchoredPosition(Vector2f(20.0f, 20.0f));
    int16_t graphicType = -1;
    int16_t shadowType = -1;
    MonoBehaviour* graphic =
        AddScriptComponent(scene, *panel, kSampleOverlayGraphicClassName, "", kSampleGameAssemblyFileName, graphicType);
    MonoBehaviour* shadow = AddScriptComponent(scene, *panel, "Shadow", "QuarnEngine.UI",
                                               QuarnEngine::UI::kUIAssemblyFileName, shadowType);
    auto* graphicInstance = graphic != nullptr ? static_cast<SampleOverlayGraphic*>(graphic->GetInstance()) : nullptr;
    auto* shadowInstance = shadow != nullptr ? static_cast<QuarnEngine::UI::Shadow*>(shadow->GetInstance()) : nullptr;
    if (graphicInstance == nullptr || shadowInstance == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay panel's scripts have no managed instances\n");
        return false;
    }
    graphicInstance->baseColour = QuarnEngine::Color(0.2f, 0.6f, 1.0f, 1.0f);
    shadowInstance->shadowOffset = QuarnEngine::Vector2(2.0f, -2.0f);
    // The factory's drop-down first: making its components' script assets
    // must come before the overlay's other scripts get their references.
    QuarnEngine::GameObject* dropdown = MakeSampleOverlayDropdown(*overlay);
    if (dropdown == nullptr)
    {
        std::fprintf(stderr, "SampleData: the overlay's drop-down cannot be made\n");
        return false;
    }
    SampleClippedPanel clipped;
    SampleOverlayLabel label;
    SampleField field;
    SampleOverlayControls controls;
    if (!MakeSampleClippedPanel(scene, *overlay, clipped) || !MakeSampleOverlayLabel(scene, *overlay, label) ||
        !MakeSampleField(scene, *overlay, label.font, field) || !MakeSampleOverlayControls(scene, *overlay, controls))
        return false;
    auto* dropdownControl = dropdown->GetComponent<QuarnEngine::UI::Dropdown>();
    for (QuarnEngine::UI::Text* text : {dropdownControl->GetCaptionLabel(), dropdownControl->GetItemLabel()})
        text->SetFont(label.font);
    graphicInstance->field = static_cast<QuarnEngine::UI::InputField*>(field.field->GetInstance());
    AddObjectWithScripts(scene, *overlay, {{raycaster, raycasterType}, {scaler, scalerType}});
    AddObjectWithScripts(scene, *panel, {{graphic, graphicType}, {shadow, shadowType}});
    AddSampleClippedPanel(scene, clipped);
    AddObjectWithScripts(scene, *label.object, {{label.text, label.textType}});
    AddObjectWithScripts(scene, *field.object, {{field.field, field.fieldType}});
    AddObjectWithScripts(scene, *field.labelObject, {{field.text, field.textType}});
    AddSampleOverlayControls(scene, controls);
    std::vector<std::pair<MonoScript*, int16_t>> dropdownTypes;
    WriteSampleOverlayDropdown(scene, *static_cast<GameObject*>(ManagedObjectGetNative(dropdown)), dropdownTypes);
    return true;
}

// The level run's UI overlay in "level0": the screen overlay canvas
// "SampleHud" (sorting order 5, under the scene loader's fade at 10) with a
// canvas scaler scaling with the screen from the design size, 480 x 320, and a graphic
// raycaster, and beside it "SampleHudEvents" with an event system and a
// standalone input module. The canvas and the event system are stored
// disabled, as the level's colliders are, so that the first picture stays
// as it is: the level run switches them on. In the canvas's lower-left
// corner, away from the timeline's other touches:
// - "SampleButtonRow" (172 x 48, 8 pixels in from the corner) with the
//   button "SampleButton" (48 x 48, its centre at (32, 32)): a sliced Image
//   of the bordered sprite "SampleButtonSprite" (8 x 8, a 2-texel grey
//   border round white) in purple (0.6, 0.2, 0.8) with the sample's
//   SampleUiButton, pressed colour yellow (1, 0.9, 0.2), and the UI layer's
//   Button tinting the image (the default colours, without a fade, so the
//   pressed grey shows in the one frame of a tap's press) whose stored click
//   listener calls the SampleUiButton's Click; and right of it the
//   label "SampleButtonLabel", a Text "Quarn" in "Arial.ttf", size 32,
//   white, middle-left in 120 x 48;
// - "SampleMask" (32 x 32, its centre at (224, 32)): a Mask whose white Image
//   is hidden, over "SampleMaskedImage", a green (0.1, 0.8, 0.3) Image twice
//   its size on the same centre: only the mask's square shows it.
// The row is a horizontal layout group (spacing 4, no force expand) and its
// two children carry layout elements with their preferred sizes; they are
// stored with no size at all, so only the group's layout shows them.
const QuarnEngine::Color kSampleButtonColour(0.6f, 0.2f, 0.8f, 1.0f);
const QuarnEngine::Color kSampleButtonPressedColour(1.0f, 0.9f, 0.2f, 1.0f);
const QuarnEngine::Color kSampleMaskedColour(0.1f, 0.8f, 0.3f, 1.0f);

Texture2D* MakeSampleButtonTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Make(CLASS_Texture2D));
    const int size = 8;
    if (texture == nullptr || !texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1, nullptr))
        return nullptr;
    texture->SetName("SampleButtonTexture");
    texture->SetIsReadable(true);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const bool border = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            pixels[static_cast<size_t>(y * size + x)] = border ? ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f) : ColorRGBAf(1, 1, 1, 1);
        }
    texture->SetPixels(0, 0, size, size, size * size, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}

bool AddSampleHud(SceneBuilder& scene)
{
    const char* const ui = QuarnEngine::UI::kUIAssemblyFileName;
    SampleHudPart hud, events, row, button, label, mask, masked;
    hud.object = CreateGameObject("SampleHud", "RectTransform", "Canvas", nullptr);
    events.object = CreateGameObject("SampleHudEvents", "Transform", nullptr);
    row.object = CreateGameObject("SampleButtonRow", "RectTransform", nullptr);
    button.object = CreateGameObject("SampleButton", "RectTransform", "CanvasRenderer", nullptr);
    label.object = CreateGameObject("SampleButtonLabel", "RectTransform", "CanvasRenderer", nullptr);
    mask.object = CreateGameObject("SampleMask", "RectTransform", "CanvasRenderer", nullptr);
    masked.object = CreateGameObject("SampleMaskedImage", "RectTransform", "CanvasRenderer", nullptr);
    Texture2D* texture = MakeSampleButtonTexture();
    Object* font = Make(CLASS_Font);
    for (SampleHudPart* part : {&hud, &events, &row, &button, &label, &mask, &masked})
        if (part->object == nullptr)
            return false;
    if (texture == nullptr || font == nullptr)
        return false;
    std::string error;
    Sprite* sprite = Quarn::CreateSpriteFromScript(texture, Rectf{0.0f, 0.0f, 8.0f, 8.0f}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                                   Quarn::kSpriteMeshTypeFullRect, Vector4f(2.0f, 2.0f, 2.0f, 2.0f), &error);
    if (sprite == nullptr)
    {
        std::fprintf(stderr, "SampleData: the button sprite cannot be made: %s\n", error.c_str());
        return false;
    }
    sprite->SetName("SampleButtonSprite");

    // Each object's scripts before any child is placed under it.
    auto* scaler = HudInstance<QuarnEngine::UI::CanvasScaler>(AddHudScript(scene, hud, "CanvasScaler", "QuarnEngine.UI", ui));
    MonoBehaviour* raycaster = AddHudScript(scene, hud, "GraphicRaycaster", "QuarnEngine.UI", ui);
    MonoBehaviour* system = AddHudScript(scene, events, "EventSystem", "QuarnEngine.UI", ui);
    MonoBehaviour* module = AddHudScript(scene, events, "StandaloneInputModule", "QuarnEngine.UI", ui);
    auto* rowGroup = HudInstance<QuarnEngine::UI::HorizontalLayoutGroup>(
        AddHudScript(scene, row, "HorizontalLayoutGroup", "QuarnEngine.UI", ui));
    auto* buttonImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, button, "Image", "QuarnEngine.UI", ui));
    auto* buttonSize = HudInstance<QuarnEngine::UI::LayoutElement>(AddHudScript(scene, button, "LayoutElement", "QuarnEngine.UI", ui));
    auto* buttonScript = HudInstance<SampleUiButton>(AddHudScript(scene, button, kSampleUiButtonClassName, "", kSampleGameAssemblyFileName));
    auto* buttonControl = HudInstance<QuarnEngine::UI::Button>(AddHudScript(scene, button, "Button", "QuarnEngine.UI", ui));
    auto* text = HudInstance<QuarnEngine::UI::Text>(AddHudScript(scene, label, "Text", "QuarnEngine.UI", ui));
    auto* labelSize = HudInstance<QuarnEngine::UI::LayoutElement>(AddHudScript(scene, label, "LayoutElement", "QuarnEngine.UI", ui));
    auto* maskImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, mask, "Image", "QuarnEngine.UI", ui));
    auto* maskScript = HudInstance<QuarnEngine::UI::Mask>(AddHudScript(scene, mask, "Mask", "QuarnEngine.UI", ui));
    auto* maskedImage = HudInstance<QuarnEngine::UI::Image>(AddHudScript(scene, masked, "Image", "QuarnEngine.UI", ui));
    auto* managedSprite = static_cast<QuarnEngine::Sprite*>(GetOrCreateManagedWrapper(sprite));
    auto* managedFont = static_cast<QuarnEngine::Font*>(GetOrCreateManagedWrapper(font));
    if (scaler == nullptr || raycaster == nullptr || system == nullptr || module == nullptr || buttonImage == nullptr ||
        buttonScript == nullptr || buttonControl == nullptr || text == nullptr || maskImage == nullptr ||
        maskScript == nullptr || maskedImage == nullptr || managedSprite == nullptr || managedFont == nullptr ||
        rowGroup == nullptr || buttonSize == nullptr || labelSize == nullptr)
    {
        std::fprintf(stderr, "SampleData: the level run's UI overlay has no managed instances\n");
        return false;
    }
    UI::Canvas* canvas = hud.object->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas->SetSortingOrder(5);
    canvas->SetEnabled(false);
    system->SetEnabled(false);
    scaler->scaleMode = 1;
    scaler->referenceResolution = QuarnEngine::Vector2(kSampleDesignWidth, kSampleDesignHeight);
    buttonImage->sprite = managedSprite;
    buttonImage->imageType = 1;
    buttonImage->baseColour = kSampleButtonColour;
    buttonScript->pressedColour = kSampleButtonPressedColour;
    buttonControl->m_TargetGraphic = buttonImage;
    buttonControl->m_Colors.m_FadeDuration = 0.0f;
    {
        using namespace QuarnEngine::Events;
        StoredListener* listener = static_cast<StoredListener*>(mr::ObjectNewConstructed(mr::ClassOf<StoredListener>()));
        listener->m_Target = buttonScript;
        listener->m_MethodName = mr::StringFromUtf8("Click");
        listener->m_Mode = StoredListenerMode::Void;
        buttonControl->m_OnClick->m_StoredListeners->m_Calls->Add(listener);
    }
    const int32_t builtinFile = scene.GetSceneFile().AddExternalReference(std::string("library/") + kDefaultResourcesFileName);
    scene.GetSceneFile().MapReference(font->GetInstanceID(), builtinFile, kBuiltinFontPathID);
    text->fontData->font = managedFont;
    text->fontData->fontSize = 32;
    text->fontData->alignment = 3;
    text->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    text->text = mr::StringFromUtf8("Quarn");
    maskScript->showMaskGraphic = ::Bool::From(false);
    rowGroup->spacing = 4.0f;
    rowGroup->childForceExpandWidth = ::Bool::From(false);
    rowGroup->childForceExpandHeight = ::Bool::From(false);
    buttonSize->preferredWidth = 48.0f;
    buttonSize->preferredHeight = 48.0f;
    labelSize->preferredWidth = 120.0f;
    labelSize->preferredHeight = 48.0f;
    maskedImage->baseColour = kSampleMaskedColour;

    PlaceHudRect(*row.object, *hud.object, Vector2f(0.0f, 0.0f), Vector2f(172.0f, 48.0f), Vector2f(8.0f, 8.0f));
    PlaceHudRect(*button.object, *row.object, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
    PlaceHudRect(*label.object, *row.object, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
    PlaceHudRect(*mask.object, *hud.object, Vector2f(0.5f, 0.5f), Vector2f(32.0f, 32.0f), Vector2f(224.0f, 32.0f));
    PlaceHudRect(*masked.object, *mask.object, Vector2f(0.5f, 0.5f), Vector2f(64.0f, 64.0f), Vector2f(16.0f, 16.0f));

    scene.AddSharedAsset(*texture);
    scene.AddSharedAsset(*sprite);
    for (SampleHudPart* part : {&hud, &events, &row, &button, &label, &mask, &masked})
        AddObjectWithScripts(scene, *part->object, part->scripts);
    return true;
}

// A scene object whose one script component is of the class.
bool AddScriptedSceneObject(SceneBuilder& scene, const char* objectName, const char* className, const char* nameSpace,
                            const char* assemblyName)
{
    GameObject* object = CreateGameObject(objectName, "Transform", nullptr);
    int16_t scriptType = -1;
    MonoBehaviour* behaviour =
        object != nullptr ? AddScriptComponent(scene, *object, className, nameSpace, assemblyName, scriptType) : nullptr;
    if (behaviour == nullptr)
        return false;
    AddObjectWithScripts(scene, *object, {{behaviour, scriptType}});
    return true;
}


// The level scene's event system: "EventSystem" with the UI layer's event
// system and standalone input module.
bool AddSampleEventSystem(SceneBuilder& scene)
{
    GameObject* object = CreateGameObject("EventSystem", "Transform", nullptr);
    if (object == nullptr)
        return false;
    int16_t systemType = -1;
    int16_t moduleType = -1;
    MonoBehaviour* system =
        AddScriptComponent(scene, *object, "EventSystem", "QuarnEngine.UI", QuarnEngine::UI::kUIAssemblyFileName, systemType);
    MonoBehaviour* module = AddScriptComponent(scene, *object, "StandaloneInputModule", "QuarnEngine.UI",
                                               QuarnEngine::UI::kUIAssemblyFileName, moduleType);
    if (system == nullptr || module == nullptr)
        return false;
    AddObjectWithScripts(scene, *object, {{system, systemType}, {module, moduleType}});
    return true;
}

// "level1", the game's level scene "LevelScene", which a level change loads:
// a camera "Camera" at (1.5, 0) showing 3 units above and below (where a
// hero arriving through level 102's gate 1 stands), the overlay canvas
// "SampleOverlay", the level scene's entry, which builds the level the
// save's current data names, the sample's UI element, the sample's HUD
// (the game's HUD canvas, made when the scene starts) and an event system.
bool WriteLevelScene(const std::string& folder)
{
    SceneBuilder scene(1);
    scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
    RenderSettings* renderSettings = static_cast<RenderSettings*>(Make(CLASS_RenderSettings));
    LightmapSettings* lightmapSettings = static_cast<LightmapSettings*>(Make(CLASS_LightmapSettings));
    MonoScript* entryScript = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    GameObject* entry = CreateGameObject("LevelEntry", "Transform", nullptr);
    GameObject* activeState = CreateGameObject("LevelEntry", "Transform", nullptr);
    MonoBehaviour* entryBehaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (renderSettings == nullptr || lightmapSettings == nullptr || entryScript == nullptr || cameraObject == nullptr ||
        entry == nullptr || activeState == nullptr || entryBehaviour == nullptr)
        return false;
    renderSettings->SetFog(false);
    renderSettings->SetSkyboxMaterialID(kInstanceIDNone);
    renderSettings->SetAmbientMode(RenderSettings::kAmbientFlat);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    cameraObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.5f, 0.0f, -10.0f));
    entryScript->Init("", "LevelSceneEntry", "", kGameAssemblyFileName, false);
    entryScript->SetName("LevelSceneEntry");
    entryScript->RebuildScriptCache();
    const int16_t entryScriptType = scene.GetSceneFile().AddScriptType(1, scene.AddSharedAsset(*entryScript));
    // As in level0: bound while inactive, stored active without waking here.
    entry->SetActive(false);
    entry->AddComponentInternal(entryBehaviour);
    entryBehaviour->SetScript(entryScript->GetInstanceID());
    entryBehaviour->SetEnabled(true);
    entry->CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    scene.AddSceneObject(*renderSettings);
    scene.AddSceneObject(*lightmapSettings);
    scene.AddSceneGameObject(*cameraObject);
    if (!AddSampleOverlay(scene))
        return false;
    scene.AddSceneObject(*entry);
    for (size_t i = 0; i < entry->GetComponentCount(); ++i)
    {
        Component& component = entry->GetComponentAtIndex(i);
        scene.AddSceneObject(component, component.GetClassID() == CLASS_MonoBehaviour ? entryScriptType : -1);
    }
    // The sample's UI element (SampleGame.dll), which the UI layer's rebuild
    // queue rebuilds in the canvas step of the scene's first frames, and an
    // event system of the UI layer with its standalone input module.
    // The sample's HUD, which makes the game's HUD canvas when the scene starts.
    return AddScriptedSceneObject(scene, kSampleUiElementClassName, kSampleUiElementClassName, "", kSampleGameAssemblyFileName) &&
           AddScriptedSceneObject(scene, kSampleLevelHudClassName, kSampleLevelHudClassName, "", kSampleGameAssemblyFileName) &&
           AddSampleEventSystem(scene) && scene.Write(folder);
}

// A front scene of the sample game ("Splash", "Title", "LevelMenu",
// "Settings", "Logo"): the
// main camera "Camera" at (0, 0), orthographic with 3.2 units above and
// below (50 pixels a unit at 480 x 320), clearing to the colour; an event
// system with its standalone input module, which takes touches; and one
// object with the sample's screen script, which makes the scene's canvases
// and the game's components in code when it wakes.
bool WriteFrontScene(const std::string& folder, int32_t buildIndex, const char* screenClass, ColorRGBAf clear)
{
    SceneBuilder scene(buildIndex);
    scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
    RenderSettings* renderSettings = static_cast<RenderSettings*>(Make(CLASS_RenderSettings));
    LightmapSettings* lightmapSettings = static_cast<LightmapSettings*>(Make(CLASS_LightmapSettings));
    GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    if (renderSettings == nullptr || lightmapSettings == nullptr || cameraObject == nullptr)
        return false;
    renderSettings->SetFog(false);
    renderSettings->SetSkyboxMaterialID(kInstanceIDNone);
    renderSettings->SetAmbientMode(RenderSettings::kAmbientFlat);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.2f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(clear);
    cameraObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
    cameraObject->SetTag(5);  // MainCamera
    scene.AddSceneObject(*renderSettings);
    scene.AddSceneObject(*lightmapSettings);
    scene.AddSceneGameObject(*cameraObject);
    return AddSampleEventSystem(scene) &&
           AddScriptedSceneObject(scene, screenClass, screenClass, "", kSampleGameAssemblyFileName) && scene.Write(folder);
}

// The front scenes after the level scene, in build order.
bool WriteFrontScenes(const std::string& folder)
{
    return WriteFrontScene(folder, 2, kSampleSplashScreenClassName, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)) &&
           WriteFrontScene(folder, 3, kSampleTitleScreenClassName, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f)) &&
           WriteFrontScene(folder, 4, kSampleLevelMenuClassName, ColorRGBAf(0.1f, 0.15f, 0.35f, 1.0f)) &&
           WriteFrontScene(folder, 5, kSampleSettingsScreenClassName, ColorRGBAf(0.1f, 0.3f, 0.3f, 1.0f)) &&
           WriteFrontScene(folder, 6, kSampleLogoScreenClassName, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
}

// The notice panel's background: teal, (51, 204, 204) in the frames.
const QuarnEngine::Color kSampleNoticeColour(0.2f, 0.8f, 0.8f, 1.0f);
// The message window's background: purple, (89, 51, 140) in the frames.
const QuarnEngine::Color kSampleMessageColour(0.35f, 0.2f, 0.55f, 1.0f);

// A UI object of a prefab: its scripts, in the order added.
struct SamplePrefabPart
{
    GameObject* object = nullptr;
    std::vector<std::pair<MonoBehaviour*, int16_t>> scripts;
};

// A script component of the class on the part, its script asset among the
// managers' assets; nothing wakes (the prefab's root is inactive).
template<class T>
T* AddPrefabScript(GlobalManagersBuilder& builder, SamplePrefabPart& part, const char* className, const char* nameSpace,
                   const char* assembly)
{
    MonoScript* script = static_cast<MonoScript*>(Make(CLASS_MonoScript));
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(CLASS_MonoBehaviour));
    if (script == nullptr || behaviour == nullptr)
        return nullptr;
    script->Init("", className, nameSpace, assembly, false);
    script->SetName(className);
    script->RebuildScriptCache();
    const int16_t type = builder.GetAssetsFile().AddScriptType(0, builder.AddAsset(*script, false));
    part.object->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->SetEnabled(true);
    part.scripts.emplace_back(behaviour, type);
    return behaviour->GetInstance() != nullptr ? mr::As<T>(behaviour->GetInstance()) : nullptr;
}

void PlacePrefabRect(GameObject& object, GameObject& parent, Vector2f pivot, Vector2f size, Vector2f position)
{
    RectTransform* rect = object.QueryComponent<RectTransform>();
    rect->SetParent(parent.QueryComponent<Transform>(), Transform::kLocalPositionStays);
    rect->SetAnchorMin(Vector2f(0.5f, 0.5f));
    rect->SetAnchorMax(Vector2f(0.5f, 0.5f));
    rect->SetPivot(pivot);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
}

// The prefab's objects and components among the managers' assets, each
// script with its type; the root stored active.
void AddPrefabParts(GlobalManagersBuilder& builder, GameObject& root, const std::vector<SamplePrefabPart*>& parts)
{
    GameObject* activeState = MakePrefabObject(root.GetName(), nullptr);
    root.CopyState(*activeState);
    DestroyGameObjectHierarchy(*activeState);
    for (SamplePrefabPart* part : parts)
    {
        builder.AddAsset(*part->object, false);
        for (size_t i = 0; i < part->object->GetComponentCount(); ++i)
        {
            Component& component = part->object->GetComponentAtIndex(i);
            int16_t type = -1;
            for (const auto& [behaviour, scriptType] : part->scripts)
                if (&component == behaviour)
                    type = scriptType;
            if (type >= 0)
                builder.AddAsset(component, false, type);
            else
                builder.AddAsset(component, false);
        }
    }
}

// The game's message window, "Prefabs/MessagePopup" (GameFlow::ShowNotice
// makes one a call): a screen-space canvas of sorting order 7 scaled from
// the 480 x 320 design size, the window "PopupWindow" (320 x 200, purple,
// kSampleMessageColour) at the centre with an empty title "PopupTitle" at
// its top, the scroll view "PopupScroll" (280 x 100, vertical) whose
// content holds the message "PopupMessage" (size 16, white), and the
// close button "PopupClose" (100 x 30, white, at the window's bottom)
// whose stored click listener calls MessagePopup.Close.
bool AddSampleMessagePopupPrefab(GlobalManagersBuilder& builder, ResourceManager& resources, QuarnEngine::Font* font)
{
    const char* const ui = QuarnEngine::UI::kUIAssemblyFileName;
    SamplePrefabPart root, window, title, scroll, content, message, close, closeLabel;
    root.object = CreateGameObject("MessagePopup", "RectTransform", "Canvas", nullptr);
    window.object = CreateGameObject("PopupWindow", "RectTransform", "CanvasRenderer", nullptr);
    title.object = CreateGameObject("PopupTitle", "RectTransform", "CanvasRenderer", nullptr);
    scroll.object = CreateGameObject("PopupScroll", "RectTransform", nullptr);
    content.object = CreateGameObject("PopupContent", "RectTransform", nullptr);
    message.object = CreateGameObject("PopupMessage", "RectTransform", "CanvasRenderer", nullptr);
    close.object = CreateGameObject("PopupClose", "RectTransform", "CanvasRenderer", nullptr);
    closeLabel.object = CreateGameObject("PopupCloseLabel", "RectTransform", "CanvasRenderer", nullptr);
    for (SamplePrefabPart* part : {&root, &window, &title, &scroll, &content, &message, &close, &closeLabel})
        if (part->object == nullptr)
            return false;
    root.object->SetActive(false);
    UI::Canvas* canvas = root.object->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas->SetSortingOrder(7);
    PlacePrefabRect(*window.object, *root.object, Vector2f(0.5f, 0.5f), Vector2f(320.0f, 200.0f), Vector2f(0.0f, 0.0f));
    PlacePrefabRect(*title.object, *window.object, Vector2f(0.5f, 0.5f), Vector2f(300.0f, 30.0f), Vector2f(0.0f, 75.0f));
    PlacePrefabRect(*scroll.object, *window.object, Vector2f(0.5f, 0.5f), Vector2f(280.0f, 100.0f), Vector2f(0.0f, 5.0f));
    PlacePrefabRect(*content.object, *scroll.object, Vector2f(0.5f, 1.0f), Vector2f(280.0f, 100.0f), Vector2f(0.0f, 50.0f));
    PlacePrefabRect(*message.object, *content.object, Vector2f(0.5f, 1.0f), Vector2f(280.0f, 100.0f), Vector2f(0.0f, 50.0f));
    PlacePrefabRect(*close.object, *window.object, Vector2f(0.5f, 0.5f), Vector2f(100.0f, 30.0f), Vector2f(0.0f, -75.0f));
    PlacePrefabRect(*closeLabel.object, *close.object, Vector2f(0.5f, 0.5f), Vector2f(100.0f, 30.0f), Vector2f(0.0f, 0.0f));
    auto* scaler = AddPrefabScript<QuarnEngine::UI::CanvasScaler>(builder, root, "CanvasScaler", "QuarnEngine.UI", ui);
    auto* popup = AddPrefabScript<MessagePopup>(builder, root, "MessagePopup", "", kGameAssemblyFileName);
    auto* windowImage = AddPrefabScript<QuarnEngine::UI::Image>(builder, window, "Image", "QuarnEngine.UI", ui);
    auto* titleText = AddPrefabScript<QuarnEngine::UI::Text>(builder, title, "Text", "QuarnEngine.UI", ui);
    auto* scrollRect = AddPrefabScript<QuarnEngine::UI::ScrollRect>(builder, scroll, "ScrollRect", "QuarnEngine.UI", ui);
    auto* messageText = AddPrefabScript<QuarnEngine::UI::Text>(builder, message, "Text", "QuarnEngine.UI", ui);
    auto* closeImage = AddPrefabScript<QuarnEngine::UI::Image>(builder, close, "Image", "QuarnEngine.UI", ui);
    auto* closeButton = AddPrefabScript<QuarnEngine::UI::Button>(builder, close, "Button", "QuarnEngine.UI", ui);
    auto* closeText = AddPrefabScript<QuarnEngine::UI::Text>(builder, closeLabel, "Text", "QuarnEngine.UI", ui);
    if (scaler == nullptr || popup == nullptr || windowImage == nullptr || titleText == nullptr || scrollRect == nullptr ||
        messageText == nullptr || closeImage == nullptr || closeButton == nullptr || closeText == nullptr || font == nullptr)
    {
        std::fprintf(stderr, "SampleData: the message window has no managed instances\n");
        return false;
    }
    scaler->scaleMode = 1;
    scaler->referenceResolution = QuarnEngine::Vector2(kSampleDesignWidth, kSampleDesignHeight);
    windowImage->baseColour = kSampleMessageColour;
    closeImage->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    struct Label
    {
        QuarnEngine::UI::Text* text;
        int32_t size;
        const char* initial;
        QuarnEngine::Color colour;
    };
    const Label labels[] = {{titleText, 18, "", QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
                            {messageText, 16, "", QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)},
                            {closeText, 14, "Close", QuarnEngine::Color(0.2f, 0.1f, 0.3f, 1.0f)}};
    for (const Label& label : labels)
    {
        label.text->fontData->font = font;
        label.text->fontData->fontSize = label.size;
        label.text->fontData->alignment = 4;
        label.text->baseColour = label.colour;
        label.text->text = mr::StringFromUtf8(label.initial);
    }
    scrollRect->m_Content = static_cast<QuarnEngine::RectTransform*>(GetOrCreateManagedWrapper(content.object->QueryComponent<RectTransform>()));
    scrollRect->m_Viewport = static_cast<QuarnEngine::RectTransform*>(GetOrCreateManagedWrapper(scroll.object->QueryComponent<RectTransform>()));
    scrollRect->m_Horizontal = Bool::From(false);
    scrollRect->m_Vertical = Bool::From(true);
    popup->titleLabel = titleText;
    popup->messageLabel = messageText;
    popup->closeButton = closeButton;
    popup->scrollView = scrollRect;
    popup->popupCanvas = static_cast<QuarnEngine::Canvas*>(GetOrCreateManagedWrapper(canvas));
    using namespace QuarnEngine::Events;
    StoredListener* listener = static_cast<StoredListener*>(mr::ObjectNewConstructed(mr::ClassOf<StoredListener>()));
    listener->m_Target = popup;
    listener->m_MethodName = mr::StringFromUtf8("Close");
    listener->m_Mode = StoredListenerMode::Void;
    closeButton->GetOnClick()->m_StoredListeners->m_Calls->Add(listener);
    AddPrefabParts(builder, *root.object, {&closeLabel, &close, &message, &content, &scroll, &title, &window, &root});
    resources.AddResource((std::string(kGamePrefabPrefix) + kGameNoticePrefab).c_str(), PPtr<Object>(root.object));
    return true;
}

// The game interface's prefabs in the resources, their texts in the
// built-in font (the default resources' "Arial.ttf"):
// - "Prefabs/PopupPanel": the notice panel on a screen-space canvas of
//   sorting order 6 (above the level run's overlay) with a canvas group at
//   alpha 0 and a canvas scaler of a 1024 x 1024 reference matched by
//   height (128 pixels high are 1024 units); its frame "PopupFrame" at (-200, 380) from the centre
//   holds the background "PopupBackground", teal (kSampleNoticeColour), its
//   right edge at x 420 of the frame and 120 high (the panel sizes it to
//   the label's width + 260), and the label "PopupLabel" (size 40, white,
//   left pivot, its width fitted to its text), which the panel puts at
//   290 - width: the label keeps 130 units to either edge. At 480 x 320
//   the background's right edge stands 69 pixels right of the centre, its
//   rows 23 to 59 from the top.
// - "Prefabs/HintBubble": the world hint bubble on a world-space canvas of
//   100 pixels a unit (its scale 0.01) with the root group at alpha 0, a
//   white background and a dark label of size 30.
bool AddSampleNoticePrefabs(GlobalManagersBuilder& builder, ResourceManager& resources)
{
    const char* const ui = QuarnEngine::UI::kUIAssemblyFileName;
    Object* font = Make(CLASS_Font);
    if (font == nullptr)
        return false;
    const int32_t builtinFile = builder.GetAssetsFile().AddExternalReference(std::string("library/") + kDefaultResourcesFileName);
    builder.GetAssetsFile().MapReference(font->GetInstanceID(), builtinFile, kBuiltinFontPathID);
    auto* managedFont = static_cast<QuarnEngine::Font*>(GetOrCreateManagedWrapper(font));

    // The notice panel.
    SamplePrefabPart panel, frame, back, label;
    panel.object = CreateGameObject(kPopupPanelPrefabPath, "RectTransform", "Canvas", nullptr);
    frame.object = CreateGameObject("PopupFrame", "RectTransform", nullptr);
    back.object = CreateGameObject("PopupBackground", "RectTransform", "CanvasRenderer", nullptr);
    label.object = CreateGameObject("PopupLabel", "RectTransform", "CanvasRenderer", nullptr);
    UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(Make(CLASS_CanvasGroup));
    if (panel.object == nullptr || frame.object == nullptr || back.object == nullptr || label.object == nullptr || group == nullptr)
        return false;
    panel.object->SetActive(false);
    group->SetAlpha(0.0f);
    panel.object->AddComponentInternal(group);
    UI::Canvas* canvas = panel.object->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas->SetSortingOrder(6);
    PlacePrefabRect(*frame.object, *panel.object, Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f), Vector2f(-200.0f, 380.0f));
    PlacePrefabRect(*back.object, *frame.object, Vector2f(1.0f, 0.5f), Vector2f(380.0f, 120.0f), Vector2f(420.0f, 0.0f));
    PlacePrefabRect(*label.object, *frame.object, Vector2f(0.0f, 0.5f), Vector2f(120.0f, 60.0f), Vector2f(170.0f, 0.0f));
    auto* scaler = AddPrefabScript<QuarnEngine::UI::CanvasScaler>(builder, panel, "CanvasScaler", "QuarnEngine.UI", ui);
    auto* popup = AddPrefabScript<PopupPanel>(builder, panel, "PopupPanel", "", kGameAssemblyFileName);
    auto* backImage = AddPrefabScript<QuarnEngine::UI::Image>(builder, back, "Image", "QuarnEngine.UI", ui);
    auto* text = AddPrefabScript<QuarnEngine::UI::Text>(builder, label, "Text", "QuarnEngine.UI", ui);
    auto* fitter = AddPrefabScript<QuarnEngine::UI::ContentSizeFitter>(builder, label, "ContentSizeFitter", "QuarnEngine.UI", ui);
    if (scaler == nullptr || popup == nullptr || backImage == nullptr || text == nullptr || fitter == nullptr || managedFont == nullptr)
    {
        std::fprintf(stderr, "SampleData: the notice panel has no managed instances\n");
        return false;
    }
    scaler->scaleMode = 1;
    scaler->referenceResolution = QuarnEngine::Vector2(1024.0f, 1024.0f);
    scaler->set_matchWidthOrHeight(1.0f);
    backImage->baseColour = kSampleNoticeColour;
    text->fontData->font = managedFont;
    text->fontData->fontSize = kPopupFontSize;
    text->fontData->alignment = 3;
    text->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    text->text = mr::StringFromUtf8("");
    fitter->horizontalFit = 2;
    popup->panelGroup = static_cast<QuarnEngine::CanvasGroup*>(GetOrCreateManagedWrapper(group));
    popup->background = backImage;
    popup->label = text;
    AddPrefabParts(builder, *panel.object, {&label, &back, &frame, &panel});
    resources.AddResource((std::string(kGamePrefabPrefix) + kPopupPanelPrefabPath).c_str(), PPtr<Object>(panel.object));

    // The hint bubble.
    SamplePrefabPart hint, hintBack, hintLabel;
    hint.object = CreateGameObject(kHintBubblePrefabPath, "RectTransform", "Canvas", nullptr);
    hintBack.object = CreateGameObject("HintBackground", "RectTransform", "CanvasRenderer", nullptr);
    hintLabel.object = CreateGameObject("HintLabel", "RectTransform", "CanvasRenderer", nullptr);
    UI::CanvasGroup* hintGroup = static_cast<UI::CanvasGroup*>(Make(CLASS_CanvasGroup));
    if (hint.object == nullptr || hintBack.object == nullptr || hintLabel.object == nullptr || hintGroup == nullptr)
        return false;
    hint.object->SetActive(false);
    hintGroup->SetAlpha(0.0f);
    hint.object->AddComponentInternal(hintGroup);
    hint.object->QueryComponent<UI::Canvas>()->SetRenderMode(UI::kRenderModeWorldPlane);
    hint.object->QueryComponent<RectTransform>()->SetLocalScale(Vector3f(0.01f, 0.01f, 0.01f));
    PlacePrefabRect(*hintBack.object, *hint.object, Vector2f(0.0f, 0.5f), Vector2f(100.0f, 60.0f), Vector2f(0.0f, 0.0f));
    PlacePrefabRect(*hintLabel.object, *hint.object, Vector2f(0.0f, 0.5f), Vector2f(80.0f, 40.0f), Vector2f(30.0f, 0.0f));
    auto* hintBubble = AddPrefabScript<HintBubble>(builder, hint, "HintBubble", "", kGameAssemblyFileName);
    auto* hintImage = AddPrefabScript<QuarnEngine::UI::Image>(builder, hintBack, "Image", "QuarnEngine.UI", ui);
    auto* hintText = AddPrefabScript<QuarnEngine::UI::Text>(builder, hintLabel, "Text", "QuarnEngine.UI", ui);
    auto* hintFitter = AddPrefabScript<QuarnEngine::UI::ContentSizeFitter>(builder, hintLabel, "ContentSizeFitter", "QuarnEngine.UI", ui);
    if (hintBubble == nullptr || hintImage == nullptr || hintText == nullptr || hintFitter == nullptr)
    {
        std::fprintf(stderr, "SampleData: the hint bubble has no managed instances\n");
        return false;
    }
    hintImage->baseColour = QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    hintText->fontData->font = managedFont;
    hintText->fontData->fontSize = 30;
    hintText->fontData->alignment = 3;
    hintText->baseColour = QuarnEngine::Color(0.1f, 0.1f, 0.1f, 1.0f);
    hintText->text = mr::StringFromUtf8("");
    hintFitter->horizontalFit = 2;
    hintFitter->verticalFit = 2;
    hintBubble->bubbleRoot = static_cast<QuarnEngine::CanvasGroup*>(GetOrCreateManagedWrapper(hintGroup));
    hintBubble->background = hintImage;
    hintBubble->label = hintText;
    AddPrefabParts(builder, *hint.object, {&hint, &hintBack, &hintLabel});
    resources.AddResource((std::string(kGamePrefabPrefix) + kHintBubblePrefabPath).c_str(), PPtr<Object>(hint.object));
    return AddSampleMessagePopupPrefab(builder, resources, managedFont);
}

// The game's pointer and diagnostics overlay in the resources:
// - "Prefabs/Cursor": a root with the game's CursorController and four
//   children drawing "QuadrantsWhite" (the picture texture's white quarter,
//   half a unit square): "PointerA" yellow and "PointerB" cyan (sorting
//   order 20), the pointer's two looks, and at half their size "Released"
//   green and "Pressed" red (sorting order 21), its button's two states.
// - "Prefabs/DiagnosticsOverlay": a screen-space canvas of sorting order 30
//   with the game's PlayTimeTracker; its rate label "RateLabel" (size 12,
//   yellow, 72 x 16, its centre 24 right of and 52 above the screen's
//   centre) and its log label "LogLabel" (size 10, white, 120 x 28, its
//   centre 40 below the screen's centre), both in the built-in font and
//   empty.
bool AddSampleDiagnosticsPrefabs(GlobalManagersBuilder& builder, ResourceManager& resources, const FirstPictureAssets& assets)
{
    std::string error;
    const int half = kFirstPictureTextureSize / 2;
    Sprite* white = Quarn::CreateSpriteFromScript(assets.texture, Rectf{static_cast<float>(half), 0.0f, static_cast<float>(half), static_cast<float>(half)},
                                                  Vector2f(0.5f, 0.5f), static_cast<float>(half) * 2.0f, 0, Quarn::kSpriteMeshTypeFullRect,
                                                  Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &error);
    if (white == nullptr)
    {
        std::fprintf(stderr, "SampleData: the pointer's sprite cannot be made: %s\n", error.c_str());
        return false;
    }
    white->SetName("QuadrantsWhite");
    builder.AddAsset(*white, false);

    // The pointer.
    SamplePrefabPart cursor;
    cursor.object = MakePrefabObject(kCursorPrefabPath, nullptr);
    if (cursor.object == nullptr)
        return false;
    cursor.object->SetActive(false);
    struct Look
    {
        const char* name;
        ColorRGBAf colour;
        float scale;
        int order;
    };
    const Look looks[4] = {{"PointerA", ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 20},
                           {"PointerB", ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 20},
                           {"Released", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 0.5f, 21},
                           {"Pressed", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.5f, 21}};
    SamplePrefabPart parts[4];
    SpriteRenderer* renderers[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        parts[i].object = MakePrefabObject(looks[i].name, "SpriteRenderer");
        if (parts[i].object == nullptr)
            return false;
        Transform* transform = parts[i].object->QueryComponent<Transform>();
        transform->SetParent(cursor.object->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        transform->SetLocalScale(Vector3f(looks[i].scale, looks[i].scale, 1.0f));
        renderers[i] = parts[i].object->QueryComponent<SpriteRenderer>();
        renderers[i]->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
        renderers[i]->SetSprite(white->GetInstanceID());
        renderers[i]->SetColor(looks[i].colour);
        renderers[i]->SetSortingOrder(looks[i].order);
    }
    auto* controller = AddPrefabScript<CursorController>(builder, cursor, "CursorController", "", kGameAssemblyFileName);
    if (controller == nullptr)
    {
        std::fprintf(stderr, "SampleData: the pointer has no managed instance\n");
        return false;
    }
    controller->pointerA = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(parts[0].object));
    controller->pointerB = static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(parts[1].object));
    controller->releasedImage = static_cast<QuarnEngine::Component*>(ManagedWrapperForObject(renderers[2]));
    controller->pressedImage = static_cast<QuarnEngine::Component*>(ManagedWrapperForObject(renderers[3]));
    AddPrefabParts(builder, *cursor.object, {&cursor, &parts[0], &parts[1], &parts[2], &parts[3]});
    resources.AddResource((std::string(kGamePrefabPrefix) + kCursorPrefabPath).c_str(), PPtr<Object>(cursor.object));

    // The overlay.
    const char* const ui = QuarnEngine::UI::kUIAssemblyFileName;
    Object* font = Make(CLASS_Font);
    if (font == nullptr)
        return false;
    const int32_t builtinFile = builder.GetAssetsFile().AddExternalReference(std::string("library/") + kDefaultResourcesFileName);
    builder.GetAssetsFile().MapReference(font->GetInstanceID(), builtinFile, kBuiltinFontPathID);
    auto* managedFont = static_cast<QuarnEngine::Font*>(GetOrCreateManagedWrapper(font));
    SamplePrefabPart overlay, rate, log;
    overlay.object = CreateGameObject(kOverlayPrefabPath, "RectTransform", "Canvas", nullptr);
    rate.object = CreateGameObject("RateLabel", "RectTransform", "CanvasRenderer", nullptr);
    log.object = CreateGameObject("LogLabel", "RectTransform", "CanvasRenderer", nullptr);
    if (overlay.object == nullptr || rate.object == nullptr || log.object == nullptr || managedFont == nullptr)
        return false;
    overlay.object->SetActive(false);
    UI::Canvas* canvas = overlay.object->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas->SetSortingOrder(30);
    PlacePrefabRect(*rate.object, *overlay.object, Vector2f(0.5f, 0.5f), Vector2f(72.0f, 16.0f), Vector2f(24.0f, 52.0f));
    PlacePrefabRect(*log.object, *overlay.object, Vector2f(0.5f, 0.5f), Vector2f(120.0f, 28.0f), Vector2f(0.0f, -40.0f));
    auto* tracker = AddPrefabScript<PlayTimeTracker>(builder, overlay, "PlayTimeTracker", "", kGameAssemblyFileName);
    auto* rateText = AddPrefabScript<QuarnEngine::UI::Text>(builder, rate, "Text", "QuarnEngine.UI", ui);
    auto* logText = AddPrefabScript<QuarnEngine::UI::Text>(builder, log, "Text", "QuarnEngine.UI", ui);
    if (tracker == nullptr || rateText == nullptr || logText == nullptr)
    {
        std::fprintf(stderr, "SampleData: the diagnostics overlay has no managed instances\n");
        return false;
    }
    const struct
    {
        QuarnEngine::UI::Text* text;
        int size;
        QuarnEngine::Color colour;
    } labels[2] = {{rateText, 12, QuarnEngine::Color(1.0f, 1.0f, 0.0f, 1.0f)}, {logText, 10, QuarnEngine::Color(1.0f, 1.0f, 1.0f, 1.0f)}};
    for (const auto& label : labels)
    {
        label.text->fontData->font = managedFont;
        label.text->fontData->fontSize = label.size;
        label.text->fontData->alignment = 0;
        label.text->baseColour = label.colour;
        label.text->text = mr::StringFromUtf8("");
    }
    tracker->rateLabel = rateText;
    tracker->logLabel = logText;
    AddPrefabParts(builder, *overlay.object, {&rate, &log, &overlay});
    resources.AddResource((std::string(kGamePrefabPrefix) + kOverlayPrefabPath).c_str(), PPtr<Object>(overlay.object));
    return true;
}

// The built-in resources with the built-in skin (SampleSkin.h).
bool WriteDefaultResourcesWithSkin(const std::string& path)
{
    SampleBuiltinSkin skin;
    return WriteSampleDefaultResources(path, &skin);
}
}  // namespace

// The scripting manager is woken so that the script components can bind
// their classes (and the built-in skin its managed class) before they are
// written.
bool StartScriptingManager()
{
    s_Scripting = static_cast<MonoManager*>(Make(CLASS_MonoManager));
    if (s_Scripting == nullptr)
        return false;
    s_Scripting->GetAssemblyNames() = {quarnapi::kQuarnEngineAssemblyFileName, kSkeletonKitAssemblyFileName, kGesturesAssemblyFileName,
                                       QuarnEngine::UI::kUIAssemblyFileName, kGameAssemblyFileName,
                                       kSampleGameAssemblyFileName};
    GetManagerContext().SetManager(ManagerContext::kMonoManager, s_Scripting);
    s_Scripting->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// The empty bundle: every global manager with its defaults (the build list
// naming one scene, OpenGL ES 3 its graphics API), that scene without
// objects, the built-in resources and the Info.plist.
bool WriteEmptyBundle(const std::string& bundle)
{
    const std::string data = PlayerJoinPath(bundle, kPlayerDataFolderName);
    GlobalManagersBuilder managers;
    managers.GetManagersFile().SetWriteTypeTrees(false);
    managers.GetAssetsFile().SetWriteTypeTrees(false);
    for (const ManagerEntry& entry : kManagerEntries)
    {
        Object* manager = Make(entry.classID);
        if (manager == nullptr || !managers.SetManager(entry.index, *manager))
            return false;
        if (entry.classID == CLASS_BuildSettings)
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            build->scenes = {"Assets/Scenes/Empty.scene"};
            build->m_GraphicsAPIs.clear();
            build->m_GraphicsAPIs.push_back(11);
        }
    }
    if (!managers.SetManager(ManagerContext::kMonoManager, *s_Scripting) || !managers.Write(data))
        return false;
    SceneBuilder scene(0);
    scene.GetSceneFile().SetWriteTypeTrees(false);
    scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
    return scene.Write(data) && WriteDefaultResourcesWithSkin(PlayerJoinPath(data, kDefaultResourcesFileName)) &&
           WriteInfoPlist(bundle);
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr,
                     "usage: SampleData <bundle folder> [-pack | -former-names | -connect URL | -empty] [-cpu-skinning]\n");
        return 2;
    }
    const std::string bundle = argv[1];
    s_FormerNames = argc > 2 && std::string(argv[2]) == "-former-names";
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "-cpu-skinning")
            s_CpuSkinning = true;
    if (argc > 3 && std::string(argv[2]) == "-connect")
        s_ConnectBase = argv[3];
    const std::string data = PlayerJoinPath(bundle, kPlayerDataFolderName);
    std::error_code error;
    // The managed folder holds the metadata of compiled managed code; the
    // runtime starts on it.
    std::filesystem::create_directories(PlayerJoinPath(data, "Managed"), error);
    if (error)
    {
        std::fprintf(stderr, "SampleData: cannot make %s\n", data.c_str());
        return 1;
    }

    char* noArguments[] = {argv[0]};
    PlayerEarlyInitialize();
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    // Scripts woken while the data is made (the sample script, the token
    // prefab's switcher) call the engine through the same internal calls the
    // player registers.
    InstallInternalCallRegistration();
    const std::string managed = PlayerJoinPath(data, "Managed");
    bool ok = ManagedRuntimeStart(managed.c_str(), managed.c_str(), 1, noArguments);
    ok = ok && InitializeEngine();
    // A particle system made here takes its stored seed from the particle
    // manager's generator, which starts from the clock: from a fixed start
    // the same tool writes the same bytes at any time.
    if (ok)
        SetParticleAutoSeedFixed(kSampleDataParticleSeed);
    CreatePersistentManager();
    if (ok && argc > 2 && std::string(argv[2]) == "-empty")
    {
        ok = StartScriptingManager() && WriteEmptyBundle(bundle);
        PlayerCleanup(true);
        ManagedRuntimeShutdown();
        PlayerFinalCleanup();
        if (ok)
            std::printf("Empty data written to %s\n", data.c_str());
        else
            std::fprintf(stderr, "SampleData: writing the empty data failed\n");
        return ok ? 0 : 1;
    }
    if (ok)
    {
        ok = StartScriptingManager();
        if (ok)
        {
            FirstPictureAssets assets;
            FirstPictureScene picture;
            LitSceneAssets litAssets;
            LitScene lit;
            std::vector<ManagersAsset> managersAssets;
            ok = CreateFirstPictureAssets(assets) &&
                 MakeSampleSounds(PlayerJoinPath(data, kChimeResourceFileName), kChimeResourceFileName, s_Sounds);
            // The first picture's speaker plays the chime; the picture's
            // assets own it from here.
            assets.chime = s_Sounds.chime;
            RenderCorner corner;
            ok = ok && CreateFirstPictureScene(assets, picture) &&
                 CreateLitSceneAssets(litAssets) && CreateLitScene(litAssets, picture.renderSettings, lit) &&
                 CreateRenderCornerAssets(s_Corner) && CreateRenderCorner(s_Corner, litAssets.quad, corner) &&
                 CreateSkinnedStripAssets(s_Corner.flatShader, s_Strip) && CreateSkinnedStrip(s_Strip, corner) &&
                 CreateShadowCornerAssets(s_ShadowCorner) &&
                 CreateShadowCorner(s_ShadowCorner, litAssets.quad, litAssets.cube, litAssets.litMaterial, corner) &&
                 lit.sun != nullptr &&
                 CreatePointShadowCorner(s_ShadowCorner, litAssets.quad, litAssets.cube, litAssets.litMaterial,
                                         lit.sun->GetGameObject(), corner) &&
                 picture.onscreenCamera != nullptr && AddCornerFlareLayer(picture.onscreenCamera->GetGameObject()) &&
                 CreateDeferredNookAssets(s_Corner, litAssets.diffuseShader) &&
                 CreateDeferredNook(s_Corner, litAssets.cube, litAssets.quad, corner) &&
                 CreateTintNookAssets(s_Corner.flatShader, s_TintNook) && CreateTintNook(s_TintNook, litAssets.quad, corner) &&
                 CreateGINookAssets(s_GINook) && CreateGINook(s_GINook, corner, s_GINookObjects) &&
                 CreateFirstStageAssets(s_GINook.shader, s_Stage) && lit.cube != nullptr && lit.sun != nullptr &&
                 CreateFirstStage(s_Stage, lit.cube->GetGameObject(), lit.sun->GetGameObject(), s_StageObjects) &&
                 CreateFirstStageStrip(s_Strip, s_StageObjects) &&
                 WriteManagers(data, assets, litAssets, managersAssets) &&
                 WriteLevel0(data, picture, lit, corner, managersAssets) && WriteLevelScene(data) && WriteFrontScenes(data) &&
                 WriteDefaultResourcesWithSkin(PlayerJoinPath(data, kDefaultResourcesFileName)) && WriteInfoPlist(bundle) &&
                 WriteLaunchImage(bundle) && WriteSampleLevelTouches(bundle) && WriteSampleFlowTouches(bundle) && WriteSampleMenuTouches(bundle) && WriteSampleRestartTouches(bundle) &&
                 WriteSampleHandoverTouches(bundle) && WriteSampleStationTouches(bundle) &&
                 WriteSampleSettingsTouches(bundle) && WriteSampleMapTouches(bundle);
            // The bundle the sample streams from its streaming assets.
            std::filesystem::create_directories(PlayerJoinPath(data, "Raw"), error);
            ok = ok && WriteSampleStreamedBundle(PlayerJoinPath(PlayerJoinPath(data, "Raw"), kSampleStreamedBundleFileName));
            ok = ok && WriteSampleMovie(PlayerJoinPath(PlayerJoinPath(data, "Raw"), kSampleMovieFileName));
            // The version file the settings menu's version line reads.
            ok = ok && WriteSampleVersionFile(PlayerJoinPath(PlayerJoinPath(data, "Raw"), kVersionFileName));
            // The sample scene's real-time GI data: the baked room, in the
            // scene's GI data folder (beside the scene's path, relative to Data).
            ok = ok && WriteSampleGIData(data);
            DestroyRenderCorner(s_Corner, corner);
            s_GINookObjects = GINook();
            // The list holds children too (the strip's bones): each is
            // destroyed only while it is still there.
            std::vector<InstanceID> stageIDs;
            for (GameObject* go : s_StageObjects.gameObjects)
                stageIDs.push_back(go->GetInstanceID());
            for (InstanceID id : stageIDs)
            {
                if (GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id)))
                    DestroyGameObjectHierarchy(*go);
            }
            s_StageObjects = FirstStage();
            DestroyFirstStageAssets(s_Stage);
            DestroyGINookAssets(s_GINook);
            DestroySkinnedStripAssets(s_Strip);
            DestroyShadowCornerAssets(s_ShadowCorner);
            DestroyTintNookAssets(s_TintNook);
            DestroyLitScene(litAssets, lit);
            DestroySampleProcedural(s_Procedural);
            DestroyFirstPicture(assets, picture);
            for (AudioClip* clip : {s_Sounds.loop, s_Sounds.gameStart, s_Sounds.buttonClick, s_Sounds.levelStart})
                if (clip != nullptr)
                    DeleteObject(clip);
            s_Sounds = SampleSoundClips();
        }
    }
    const bool pack = argc > 2 && std::string(argv[2]) == "-pack";
    if (ok && pack)
    {
        const char* const written[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                       "sharedassets0.assets", "level1", "sharedassets1.assets",
                                       "level2", "sharedassets2.assets", "level3", "sharedassets3.assets",
                                       "level4", "sharedassets4.assets", "level5", "sharedassets5.assets",
                                       "level6", "sharedassets6.assets", kDefaultResourcesFileName};
        const std::string stage = PlayerJoinPath(bundle, "DataToPack");
        std::filesystem::remove_all(stage, error);
        std::filesystem::create_directories(stage, error);
        for (const char* name : written)
        {
            // Stop at the first file that cannot move: a later success would
            // clear the error and the archive would lack that file.
            std::filesystem::rename(PlayerJoinPath(data, name), PlayerJoinPath(stage, name), error);
            if (error)
                break;
        }
        ok = !error && PackDataFolder(stage, PlayerJoinPath(data, kPlayerDataArchiveName));
        std::filesystem::remove_all(stage, error);
    }
    PlayerCleanup(true);
    ManagedRuntimeShutdown();
    PlayerFinalCleanup();
    if (ok)
        std::printf("Sample data written to %s\n", data.c_str());
    else
        std::fprintf(stderr, "SampleData: writing the sample data failed\n");
    return ok ? 0 : 1;
}
