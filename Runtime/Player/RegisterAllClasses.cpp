// RegisterAllClasses: one RegisterClassCallbacks line per class the player
// registers, in ascending class ID. Each class's own registration function
// is named where its subsystem provides one; a class whose subsystem has not
// provided it yet is recorded with RegisterClassFromTable<ID>, which
// registers it from the engine's description (PlayerClassTable.cpp) with no
// factory (it cannot be created) and no callbacks. When the class's own code
// arrives, its line here changes to its own registration function and
// callbacks (see RegisterAllClassesTests.cpp).
#include "Runtime/Player/RegisterAllClasses.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Evaluation/MuscleCurveNames.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Substance/SubstanceArchive.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureVolumes.h"

namespace
{
// The registration slot takes the address of a function without parameters, so the class ID can't
// be passed when it is called. As a template argument it becomes part of the function:
// RegisterClassFromTable<CLASS_NamedObject> has its own address and passes that ID on.
template<int32_t ClassID>
void RegisterClassFromTable()
{
    RegisterClassFromPlayerTable(ClassID);
}
}  // namespace

// Hands over function addresses and calls none of the classes' own functions itself. Each line
// gives the class ID, the registration function and three optional callbacks: start-up, the step
// after start-up, and clean-up. The position decides what a function is used for, not its name.
// Because the addresses are taken here, every class listed must be linked into the player; one
// whose function is not defined gives a link error, not a silent gap.
void RegisterAllClasses()
{
    // The usual form for a class with shared state: a start-up function and its matching clean-up,
    // with nullptr between them because there is nothing to do after start-up. No line in the list
    // has a clean-up without a start-up.
    RegisterClassCallbacks(CLASS_GameObject, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    // The form for a class that needs registration alone. If such a class later gains an
    // InitializeClass, this list does not pass it on until its line names it.
    RegisterClassCallbacks(CLASS_Component, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LevelGameManager, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Transform, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_TimeManager, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GlobalGameManager, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    // Name a function here only when the class declares it itself. Static members are inherited in
    // C++, so &Derived::InitializeClass also compiles when just the base has one, and would hand
    // over the base's function a second time.
    RegisterClassCallbacks(CLASS_Behaviour, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass);
    RegisterClassCallbacks(CLASS_GameManager, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioManager, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
    // A manager with shared state of its own; the TimeManager and AudioManager lines above pass
    // registration alone. What a line passes depends on the class, not on its being a manager.
    RegisterClassCallbacks(CLASS_InputManager, &InputManager::RegisterClass, &InputManager::InitializeClass, nullptr, &InputManager::CleanupClass);
    RegisterClassCallbacks(CLASS_EditorExtension, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Physics2DSettings, &Physics2DSettings::RegisterClass, &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    RegisterClassCallbacks(CLASS_Camera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, &Camera::CleanupClass);
    RegisterClassCallbacks(CLASS_Material, &Material::RegisterClass, &Material::InitializeClass, nullptr, &Material::CleanupClass);
    RegisterClassCallbacks(CLASS_MeshRenderer, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr, &MeshRenderer::CleanupClass);
    // No callbacks here, although the MeshRenderer and Renderer lines on either side have both.
    // Nothing should be copied from a neighbour: each class names its own functions.
    RegisterClassCallbacks(CLASS_SkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Renderer, &Renderer::RegisterClass, &Renderer::InitializeClass, nullptr, &Renderer::CleanupClass);
    RegisterClassCallbacks(CLASS_Texture, &Texture::RegisterClass, &Texture::InitializeClass, nullptr, &Texture::CleanupClass);
    RegisterClassCallbacks(CLASS_Texture2D, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    // The class registered is GraphicsSettings, but the callbacks belong to CameraManager, which
    // has no line of its own in this list. Its creation and destruction hang on this entry, so
    // removing or replacing the callbacks here would also take away the camera manager's set-up.
    RegisterClassCallbacks(CLASS_GraphicsSettings, &GraphicsSettings::RegisterClass, &CameraManager::Create, nullptr, &CameraManager::Destroy);
    RegisterClassCallbacks(CLASS_MeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr, &MeshFilter::CleanupClass);
    RegisterClassCallbacks(CLASS_Mesh, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QualitySettings, &QualitySettings::RegisterClass, &QualitySettings::InitializeClass, nullptr, &QualitySettings::CleanupClass);
    RegisterClassCallbacks(CLASS_Shader, &Shader::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_TextAsset, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    // The two-dimensional body and collider pass a clean-up as well as a start-up, unlike
    // Rigidbody and Collider just below, which pass a start-up alone.
    RegisterClassCallbacks(CLASS_Rigidbody2D, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr, &Rigidbody2D::CleanupClass);
    RegisterClassCallbacks(CLASS_Collider2D, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr, &Collider2D::CleanupClass);
    // A start-up without a clean-up: the last slot stays nullptr. Nine lines have this form, so a
    // missing clean-up is not by itself a slip in the list.
    RegisterClassCallbacks(CLASS_Rigidbody, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr, nullptr);
    // Free functions take the place of static class members here, since the slots accept any
    // function of the right type. The start-up and shut-down of the physics module as a whole are
    // tied to the PhysicsManager entry, so they go with this line if it is moved or dropped.
    RegisterClassCallbacks(CLASS_PhysicsManager, &PhysicsManager::RegisterClass, &InitializePhysicsModule, nullptr, &CleanupPhysicsModule);
    RegisterClassCallbacks(CLASS_Collider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr);
    // This class is in namespace Quarn, and the file has no using directive, so the name is
    // written in full. The two-dimensional joints further down are named without a namespace.
    RegisterClassCallbacks(CLASS_Joint, &Quarn::Joint::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_CircleCollider2D, &CircleCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    // Separate from HingeJoint2D, which has its own ID and its own line near the end of the list.
    RegisterClassCallbacks(CLASS_HingeJoint, &Quarn::HingeJoint::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_PolygonCollider2D, &PolygonCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BoxCollider2D, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BoxCollider, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AnimationClip, &AnimationClip::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_TagManager, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    // The listener and the source both pass a start-up and no clean-up, while AudioClip after them
    // passes neither.
    RegisterClassCallbacks(CLASS_AudioListener, &AudioListener::RegisterClass, &AudioListener::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioSource, &AudioSource::RegisterClass, &AudioSource::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioClip, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    // Has callbacks of its own besides those on the Texture line; Texture2D and Cubemap pass none.
    RegisterClassCallbacks(CLASS_RenderTexture, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass, nullptr, &RenderTexture::CleanupClass);
    RegisterClassCallbacks(CLASS_Cubemap, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
    // A start-up without a clean-up. RuntimeAnimatorController, two lines below, is a separate
    // class with its own ID and passes registration alone.
    RegisterClassCallbacks(CLASS_AnimatorController, &AnimatorController::RegisterClass, &AnimatorController::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUILayer, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass);
    RegisterClassCallbacks(CLASS_RuntimeAnimatorController, &RuntimeAnimatorController::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ScriptMapper, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Animator, &Animator::RegisterClass, &Animator::InitializeClass, nullptr, &Animator::CleanupClass);
    RegisterClassCallbacks(CLASS_DelayedCallManager, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr);
    // One of the two lines that fill the fourth argument, the other being PlayerSettings. Work
    // that belongs in the step after start-up must stay in that position; moved one place to the
    // left it would be passed as the start-up function.
    RegisterClassCallbacks(CLASS_RenderSettings, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass, &RenderSettings::PostInitializeClass, &RenderSettings::CleanupClass);
    RegisterClassCallbacks(CLASS_Light, &Light::RegisterClass, &Light::InitializeClass, nullptr, &Light::CleanupClass);
    // Of the three script classes here, MonoBehaviour alone passes callbacks; MonoScript and
    // MonoManager are registered without them.
    RegisterClassCallbacks(CLASS_MonoBehaviour, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr, &MonoBehaviour::CleanupClass);
    RegisterClassCallbacks(CLASS_MonoScript, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MonoManager, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture3D, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_FlareLayer, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Flare, &Flare::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Projector, &Projector::RegisterClass, nullptr, nullptr, nullptr);
    // Font is declared in namespace TextRenderingPrivate, as is GUIText below, so both are written
    // with it. Font passes a start-up and a clean-up, GUIText neither.
    RegisterClassCallbacks(CLASS_Font, &TextRenderingPrivate::Font::RegisterClass, &TextRenderingPrivate::Font::InitializeClass, nullptr, &TextRenderingPrivate::Font::CleanupClass);
    // All three callbacks are filled. Their names differ from the InitializeClass and CleanupClass
    // used elsewhere, but the slots mean the same: start-up, after start-up, clean-up.
    RegisterClassCallbacks(CLASS_PlayerSettings, &PlayerSettings::RegisterClass, &PlayerSettings::OnClassStartup, &PlayerSettings::OnClassPostStartup, &PlayerSettings::OnClassCleanup);
    // The one line that still uses the table. Its registration function is the template instance
    // for this ID, so there is no class type to name and no callback to pass.
    RegisterClassCallbacks(CLASS_NamedObject, &RegisterClassFromTable<CLASS_NamedObject>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUITexture, &GUITexture::RegisterClass, &GUITexture::InitializeClass, nullptr, &GUITexture::CleanupClass);
    RegisterClassCallbacks(CLASS_GUIText, &TextRenderingPrivate::GUIText::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUIElement, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BuildSettings, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AssetBundle, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
    // NetworkView passes a start-up and a clean-up; the NetworkManager and MasterServerInterface
    // lines near it pass registration alone.
    RegisterClassCallbacks(CLASS_NetworkView, &NetworkView::RegisterClass, &NetworkView::InitializeClass, nullptr, &NetworkView::CleanupClass);
    RegisterClassCallbacks(CLASS_NetworkManager, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_PreloadData, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MasterServerInterface, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LightmapSettings, &LightmapSettings::RegisterClass, &LightmapSettings::InitializeClass, nullptr, &LightmapSettings::CleanupClass);
    RegisterClassCallbacks(CLASS_AudioBehaviour, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_WindZone, &WindZone::RegisterClass, &WindZone::InitializeClass, nullptr, &WindZone::CleanupClass);
    // Procedural materials and textures: registered by the player so that
    // files can make them (the engine itself leaves them out).
    RegisterClassCallbacks(kClassIDProceduralMaterial, &ProceduralMaterial::RegisterClass, &ProceduralMaterial::InitializeClass, nullptr, &ProceduralMaterial::CleanupClass);
    // The three Substance classes, this one, ProceduralMaterial above and SubstanceArchive at the
    // end, take their IDs from kClassID constants and not from the CLASS_ names used by the other
    // lines. The material alone has callbacks.
    RegisterClassCallbacks(kClassIDProceduralTexture, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture2DArray, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ParticleSystem, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
    // A start-up without a clean-up, unlike ParticleSystem on the line above, which has both.
    RegisterClassCallbacks(CLASS_ParticleSystemRenderer, &ParticleSystemRenderer::RegisterClass, &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SpriteRenderer, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterClassCallbacks(CLASS_Sprite, &Sprite::RegisterClass, &Sprite::InitializeClass, nullptr, &Sprite::CleanupClass);
    RegisterClassCallbacks(CLASS_ReflectionProbe, &ReflectionProbe::RegisterClass, nullptr, nullptr, nullptr);
    // The canvas classes are in namespace UI. All three, CanvasRenderer, Canvas and CanvasGroup,
    // pass a start-up and leave the clean-up empty.
    RegisterClassCallbacks(CLASS_CanvasRenderer, &UI::CanvasRenderer::RegisterClass, &UI::CanvasRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Canvas, &UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass, nullptr, nullptr);
    // RectTransform brings a start-up and a clean-up of its own, while the Transform line near the
    // top passes none.
    RegisterClassCallbacks(CLASS_RectTransform, &RectTransform::RegisterClass, &RectTransform::InitializeClass, nullptr, &RectTransform::CleanupClass);
    RegisterClassCallbacks(CLASS_CanvasGroup, &UI::CanvasGroup::RegisterClass, &UI::CanvasGroup::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AnchoredJoint2D, &AnchoredJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    // Joint2D is the one two-dimensional joint line with callbacks; AnchoredJoint2D above and
    // HingeJoint2D below pass registration alone.
    RegisterClassCallbacks(CLASS_Joint2D, &Joint2D::RegisterClass, &Joint2D::InitializeClass, nullptr, &Joint2D::CleanupClass);
    RegisterClassCallbacks(CLASS_HingeJoint2D, &HingeJoint2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LightProbes, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SampleClip, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioMixerGroup, &AudioMixerGroup::RegisterClass, nullptr, nullptr, nullptr);
    // The same five arguments as elsewhere, spread over three lines for their length: a start-up,
    // nothing after it, and a clean-up.
    RegisterClassCallbacks(CLASS_RuntimeInitializeOnLoadManager, &RuntimeInitializeOnLoadManager::RegisterClass,
                           &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                           &RuntimeInitializeOnLoadManager::CleanupClass);
    RegisterClassCallbacks(CLASS_CloudWebServicesManager, &CloudWebServicesManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QuarnAnalyticsManager, &QuarnAnalyticsManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QuarnConnectSettings, &QuarnConnectSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_DirectorPlayer, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
    // Registration alone; the archive has its own ID and line, apart from the procedural material
    // and texture.
    RegisterClassCallbacks(kClassIDSubstanceArchive, &SubstanceArchive::RegisterClass, nullptr, nullptr, nullptr);
}
