// Small shared vocabulary of the object model: instance IDs, class IDs,
// creation modes, awake modes and the declaration macro every Object class
// uses. Included everywhere, so it stays free of heavy headers.
#pragma once

#include <cstdint>

#include "Runtime/Core/Memory/MemoryLabels.h"

class Object;

// Names one object for the life of the process. 0 is no object; positive
// even IDs belong to objects of serialized files; objects made at run time
// get negative even IDs. -1 and -2 are reserved by the instance-ID map.
typedef int32_t InstanceID;
enum : InstanceID
{
    kInstanceIDNone = 0,
};

// How ClassRegistry::CreateObject registers a new object.
enum class ObjectCreationMode : int32_t
{
    // Registered at once under the global object mutex.
    CreateDefault = 0,
    // Made on the loading thread: with a given instance ID the object stays
    // unregistered until the main thread integrates it.
    CreateFromLoadingThread = 1,
    // Registered without taking the mutex; the caller already holds it.
    CreateCallerLocked = 2,
};

// Tells Object::AwakeFromLoad how the object came into being. Receivers test
// single bits.
typedef int32_t AwakeFromLoadMode;
enum : AwakeFromLoadMode
{
    kAwakeFromLoadDefault = 0,
    kAwakeFromLoadFromFile = 3,
    kAwakeFromLoadClone = 4,
    kAwakeFromLoadActivation = 8,
    kAwakeFromLoadDrivenPropertyReapplied = 16,
};

// Event kinds delivered to an object's listeners (Object::AddEventCallback).
enum ObjectEventKind : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillDestroy = 2,
    kObjectEventAnimatorReleasedState = 3,
};

// A listener: (user data, sender object, event kind).
typedef void (*EventCallback)(void* userData, Object* sender, int32_t eventKind);

// Class IDs. They are also the type IDs of serialized files, so the numbers
// are part of the file format and never change.
enum ClassIDType : int32_t
{
    CLASS_Object = 0,
    CLASS_GameObject = 1,
    CLASS_Component = 2,
    CLASS_LevelGameManager = 3,
    CLASS_Transform = 4,
    CLASS_TimeManager = 5,
    CLASS_GlobalGameManager = 6,
    CLASS_Behaviour = 8,
    CLASS_GameManager = 9,
    CLASS_AudioManager = 11,
    CLASS_InputManager = 13,
    CLASS_EditorExtension = 18,
    CLASS_Physics2DSettings = 19,
    CLASS_Camera = 20,
    CLASS_Material = 21,
    CLASS_MeshRenderer = 23,
    CLASS_Renderer = 25,
    CLASS_Texture = 27,
    CLASS_Texture2D = 28,
    CLASS_GraphicsSettings = 30,
    CLASS_MeshFilter = 33,
    CLASS_Mesh = 43,
    CLASS_QualitySettings = 47,
    CLASS_Shader = 48,
    CLASS_TextAsset = 49,
    CLASS_Rigidbody2D = 50,
    CLASS_Collider2D = 53,
    CLASS_Rigidbody = 54,
    CLASS_PhysicsManager = 55,
    CLASS_Collider = 56,
    CLASS_Joint = 57,
    CLASS_CircleCollider2D = 58,
    CLASS_HingeJoint = 59,
    CLASS_PolygonCollider2D = 60,
    CLASS_BoxCollider2D = 61,
    CLASS_BoxCollider = 65,
    CLASS_AnimationClip = 74,
    CLASS_TagManager = 78,
    CLASS_AudioListener = 81,
    CLASS_AudioSource = 82,
    CLASS_AudioClip = 83,
    CLASS_RenderTexture = 84,
    CLASS_Cubemap = 89,
    CLASS_AnimatorController = 91,
    CLASS_GUILayer = 92,
    CLASS_RuntimeAnimatorController = 93,
    CLASS_ScriptMapper = 94,
    CLASS_Animator = 95,
    CLASS_DelayedCallManager = 98,
    CLASS_RenderSettings = 104,
    CLASS_Light = 108,
    CLASS_MonoBehaviour = 114,
    CLASS_MonoScript = 115,
    CLASS_MonoManager = 116,
    CLASS_Texture3D = 117,
    CLASS_FlareLayer = 124,
    CLASS_Font = 128,
    CLASS_PlayerSettings = 129,
    CLASS_NamedObject = 130,
    CLASS_GUITexture = 131,
    CLASS_GUIText = 132,
    CLASS_GUIElement = 133,
    CLASS_SphereCollider = 135,
    CLASS_SkinnedMeshRenderer = 137,
    CLASS_BuildSettings = 141,
    CLASS_AssetBundle = 142,
    CLASS_ResourceManager = 147,
    CLASS_NetworkView = 148,
    CLASS_NetworkManager = 149,
    CLASS_PreloadData = 150,
    CLASS_MasterServerInterface = 155,
    CLASS_LightmapSettings = 157,
    CLASS_AudioBehaviour = 180,
    CLASS_WindZone = 182,
    CLASS_Texture2DArray = 187,
    CLASS_ParticleSystem = 198,
    CLASS_ParticleSystemRenderer = 199,
    CLASS_Motion = 207,
    CLASS_SpriteRenderer = 212,
    CLASS_Sprite = 213,
    CLASS_ReflectionProbe = 215,
    CLASS_CanvasRenderer = 222,
    CLASS_Canvas = 223,
    CLASS_RectTransform = 224,
    CLASS_CanvasGroup = 225,
    CLASS_AnchoredJoint2D = 229,
    CLASS_Joint2D = 230,
    CLASS_HingeJoint2D = 233,
    CLASS_LightProbes = 258,
    CLASS_SampleClip = 271,
    CLASS_AudioMixerGroup = 273,
    CLASS_RuntimeInitializeOnLoadManager = 300,
    CLASS_CloudWebServicesManager = 301,
    CLASS_QuarnAnalyticsManager = 303,
    CLASS_QuarnConnectSettings = 310,
    CLASS_DirectorPlayer = 320,};

enum : int32_t
{
    // Class IDs live in 11 bits of an object's packed word.
    kMaxClassID = 2047,
    // The class-ID space the player's classes number in.
    kClassIDSpace = 327,
};

// Declares the members every Object class has. Place it first in the class
// body; it leaves the access at private.
//
//   class Mesh : public NamedObject
//   {
//       QUARN_DECLARE_OBJECT_CLASS(Mesh, NamedObject, CLASS_Mesh)
//   public:
//       Mesh(MemoryLabel label, ObjectCreationMode mode);
//       ...
//   };
#define QUARN_DECLARE_OBJECT_CLASS(TYPE, BASE, CLASSID)                      \
public:                                                                      \
    typedef BASE Super;                                                      \
    static constexpr int32_t kClassID = (CLASSID);                           \
    static const char* GetClassStringStatic() { return #TYPE; }              \
    int32_t GetClassID() const override { return (CLASSID); }                \
                                                                             \
private:
