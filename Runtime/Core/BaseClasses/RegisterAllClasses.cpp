// The classes the player registers: their description (ID, name, base, flags,
// which callbacks they record) and RegisterAllClasses, one
// RegisterClassCallbacks line per class.
//
// A class whose subsystem has not provided its registration function yet is
// recorded with RegisterClassFromTable<ID>, which registers it from the
// description below with no factory (it cannot be created) and no callbacks.
// When the class's own code arrives, its line here changes to its own
// registration function and callbacks; the description stays as the check
// that both agree (see ClassRegistryTests.cpp).
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
// Describes the player's classes and hands the registry one registration function for each class
// except Object. RegisterAllClasses passes either a class's own RegisterClass or an instance of
// RegisterClassFromTable, which leads through RegisterClassFromPlayerTable to the class's row here
// and fills the record at the same index in s_TableRecords. A class therefore needs both a row and
// a line in RegisterAllClasses. Bases are linked by ID, so neither the rows nor the calls have to
// put a base before its derived classes.
const PlayerClassInfo kPlayerClasses[] = {
    { 0, "Object", -1, true, false, "" },
    { 1, "GameObject", 18, false, false, "SC" },
    { 2, "Component", 18, false, false, "" },
    { 3, "LevelGameManager", 9, true, false, "" },
    { 4, "Transform", 2, false, false, "" },
    { 5, "TimeManager", 6, false, false, "" },
    { 6, "GlobalGameManager", 9, true, false, "" },
    { 8, "Behaviour", 2, true, false, "SC" },
    { 9, "GameManager", 0, true, false, "" },
    { 11, "AudioManager", 6, false, false, "SC" },
    { 13, "InputManager", 6, false, false, "SC" },
    { 18, "EditorExtension", 0, false, false, "" },
    { 19, "Physics2DSettings", 6, false, false, "SC" },
    { 20, "Camera", 8, false, true, "SC" },
    { 21, "Material", 130, false, false, "SC" },
    { 23, "MeshRenderer", 25, false, true, "S" },
    { 25, "Renderer", 2, true, false, "SGC" },
    { 27, "Texture", 130, true, false, "SC" },
    { 28, "Texture2D", 27, false, false, "SC" },
    { 30, "GraphicsSettings", 6, false, false, "SC" },
    { 33, "MeshFilter", 2, false, false, "SC" },
    { 43, "Mesh", 130, false, false, "" },
    { 47, "QualitySettings", 6, false, false, "SC" },
    { 48, "Shader", 49, false, false, "" },
    { 49, "TextAsset", 130, false, false, "" },
    { 50, "Rigidbody2D", 2, false, true, "SC" },
    { 53, "Collider2D", 8, true, false, "SC" },
    { 54, "Rigidbody", 2, false, true, "SC" },
    { 55, "PhysicsManager", 6, false, false, "SC" },
    { 56, "Collider", 2, true, false, "SC" },
    { 57, "Joint", 2, true, false, "" },
    { 58, "CircleCollider2D", 53, false, true, "" },
    { 59, "HingeJoint", 57, false, true, "" },
    { 60, "PolygonCollider2D", 53, false, true, "SC" },
    { 61, "BoxCollider2D", 53, false, true, "" },
    { 65, "BoxCollider", 56, false, true, "" },
    { 74, "AnimationClip", 207, false, false, "SC" },
    { 78, "TagManager", 6, false, false, "" },
    { 81, "AudioListener", 180, false, false, "SC" },
    { 82, "AudioSource", 180, false, false, "SC" },
    { 83, "AudioClip", 271, false, false, "SC" },
    { 84, "RenderTexture", 27, false, false, "" },
    { 89, "Cubemap", 28, false, false, "" },
    { 91, "AnimatorController", 93, false, false, "SC" },
    { 92, "GUILayer", 8, false, false, "SC" },
    { 93, "RuntimeAnimatorController", 130, true, false, "" },
    { 94, "ScriptMapper", 6, false, false, "" },
    { 95, "Animator", 320, false, false, "SC" },
    { 98, "DelayedCallManager", 6, false, false, "" },
    { 104, "RenderSettings", 3, false, false, "SGC" },
    { 108, "Light", 8, false, true, "SC" },
    { 114, "MonoBehaviour", 8, false, true, "SC" },
    { 115, "MonoScript", 49, false, false, "" },
    { 116, "MonoManager", 6, false, false, "" },
    { 117, "Texture3D", 27, false, false, "" },
    { 124, "FlareLayer", 8, false, false, "" },
    { 128, "Font", 130, false, false, "SC" },
    { 129, "PlayerSettings", 6, false, false, "SGC" },
    { 130, "NamedObject", 18, true, false, "" },
    { 131, "GUITexture", 133, false, false, "SC" },
    { 132, "GUIText", 133, false, false, "" },
    { 133, "GUIElement", 8, true, false, "" },
    { 135, "SphereCollider", 56, false, true, "" },
    { 141, "BuildSettings", 6, false, false, "" },
    { 147, "ResourceManager", 6, false, false, "" },
    { 148, "NetworkView", 8, false, false, "SC" },
    { 149, "NetworkManager", 6, false, false, "SC" },
    { 150, "PreloadData", 130, false, false, "" },
    { 155, "MasterServerInterface", 6, false, false, "" },
    { 157, "LightmapSettings", 3, false, false, "" },
    { 180, "AudioBehaviour", 8, true, false, "" },
    { 182, "WindZone", 8, false, false, "" },
    { 187, "Texture2DArray", 27, false, false, "" },
    { 198, "ParticleSystem", 2, false, true, "SC" },
    { 199, "ParticleSystemRenderer", 25, false, true, "S" },
    { 207, "Motion", 130, true, false, "" },
    { 212, "SpriteRenderer", 25, false, true, "SC" },
    { 213, "Sprite", 130, false, false, "" },
    { 222, "CanvasRenderer", 2, false, true, "SC" },
    { 223, "Canvas", 8, false, true, "SC" },
    { 224, "RectTransform", 4, false, true, "SC" },
    { 225, "CanvasGroup", 8, false, true, "SC" },
    { 229, "AnchoredJoint2D", 230, true, false, "" },
    { 230, "Joint2D", 8, true, false, "SC" },
    { 233, "HingeJoint2D", 229, false, true, "" },
    { 258, "LightProbes", 130, false, false, "SC" },
    { 271, "SampleClip", 130, false, false, "SC" },
    { 273, "AudioMixerGroup", 130, false, false, "" },
    { 300, "RuntimeInitializeOnLoadManager", 6, false, false, "SC" },
    { 301, "CloudWebServicesManager", 6, false, false, "" },
    { 303, "QuarnAnalyticsManager", 6, false, false, "" },
    { 310, "QuarnConnectSettings", 6, false, false, "" },
    { 320, "DirectorPlayer", 8, true, false, "" },};

// Dividing the array's size by that of one row gives the number of rows. The same constant sizes
// the record array, so the two cannot differ in length.
constexpr size_t kPlayerClassCount = sizeof(kPlayerClasses) / sizeof(kPlayerClasses[0]);
// Guards the number of rows at compile time, so a new or dropped row has to be acknowledged here.
// It does not compare the table with RegisterAllClasses: a row without a call still compiles. The
// 93 rows are Object and the 92 classes handed over below.
static_assert(kPlayerClassCount == 93, "the player registers 93 classes");

// One static record per described class, filled when it is registered.
ClassRecord s_TableRecords[kPlayerClassCount];

// Turns a class ID into a function without parameters. RegisterClassFromPlayerTable needs the ID
// as an argument, while the callbacks below are passed as plain function addresses; with the ID as
// a template argument, each class gets its own function and no state has to be stored beside the
// pointer.
template<int32_t ClassID>
void RegisterClassFromTable()
{
    // The returned record is dropped. An ID without a row gives null here, and this wrapper does
    // not report it.
    RegisterClassFromPlayerTable(ClassID);
}
}  // namespace

// Gives access to the descriptions without copying them. The pointer refers to the static array,
// so it must not be freed and stays valid while the program runs.
const PlayerClassInfo* GetPlayerClassTable(size_t& outCount)
{
    outCount = kPlayerClassCount;
    return kPlayerClasses;
}

// A linear search over 93 rows. The rows happen to be in ascending order, but the search does not
// depend on it, so a row put out of order is still found. An ID that has no row, such as 7 or -1,
// gives null.
const PlayerClassInfo* FindPlayerClassInfo(int32_t classID)
{
    // Binding by reference keeps &info pointing into kPlayerClasses. With a copy, the returned
    // pointer would refer to a local that is gone, and the index computed from it during
    // registration would be meaningless.
    for (const PlayerClassInfo& info : kPlayerClasses)
    {
        if (info.classID == classID)
            return &info;
    }
    return nullptr;
}

// Registers a class from its row alone, or returns the record it already has. The steps run from
// the cheapest refusal to the actual registration: no row, Object, already registered, no base,
// and only then is a static record used. Null therefore means that this call did not register the
// class.
const ClassRecord* RegisterClassFromPlayerTable(int32_t classID)
{
    const PlayerClassInfo* info = FindPlayerClassInfo(classID);
    if (info == nullptr)
        return nullptr;
    // Object is the root: its row's base is -1, which the general path would pass to the registry
    // as if it were a class ID. Its record is left to the registry, so the s_TableRecords entry
    // for row 0 is not used here.
    if (classID == CLASS_Object)
        return ClassRegistry::EnsureClassRegistered(CLASS_Object);
    // This also covers a class registered by its own RegisterClass: asking for GameObject (1)
    // after that returns the existing record instead of making a second one from the table.
    if (const ClassRecord* existing = ClassRegistry::FindClass(classID))
        return existing;

    // The base comes before the class because its record is an argument of the registration. It is
    // requested through the registry rather than by calling this function again, so a base with
    // its own RegisterClass is not forced through the table: TimeManager (5) asks for
    // GlobalGameManager (6), which has one.
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(info->baseClassID);
    // Without a base record the class stays unregistered and its entry in s_TableRecords is left
    // untouched, so a later call can try again.
    if (base == nullptr)
        return nullptr;
    // Since info points into kPlayerClasses, the subtraction counts rows, not bytes: Behaviour (8)
    // is the eighth row, so the result is 7. This is valid only while lookup and records use the
    // same table.
    ClassRecord* record = &s_TableRecords[info - kPlayerClasses];
    // Name and flags come straight from the row, while the 0 and the null factory are the same for
    // every class registered this way. That is why such a class can serve as a base or be looked
    // up but cannot be created.
    return ClassRegistry::RegisterClassType(classID, record, base, info->name, 0, nullptr, info->isAbstract,
                                            info->registrationFlag);
}

// Makes 92 calls in the order of the table, leaving out Object, which RegisterClassFromPlayerTable
// gets from the registry itself. Fifteen classes pass their own RegisterClass and the rest use the
// table. On a table line the class is named twice, as the key and as the template argument; the
// compiler does not check that they match, and a mismatch would register another class's row under
// this key.
void RegisterAllClasses()
{
    // GameObject is handed over before EditorExtension, its base in the table. A registration
    // function must therefore obtain its base itself and not count on an earlier line having done
    // so.
    RegisterClassCallbacks(CLASS_GameObject, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    RegisterClassCallbacks(CLASS_Component, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LevelGameManager, &LevelGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Transform, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    // The first class that uses the table. To move it to its own code, only the function arguments
    // on this line change; its row stays.
    RegisterClassCallbacks(CLASS_TimeManager, &RegisterClassFromTable<CLASS_TimeManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GlobalGameManager, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    // Besides GameObject, only Behaviour and RectTransform pass an initialize and a cleanup
    // function. The argument between those two is null on every line.
    RegisterClassCallbacks(CLASS_Behaviour, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass);
    RegisterClassCallbacks(CLASS_GameManager, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioManager, &RegisterClassFromTable<CLASS_AudioManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_InputManager, &RegisterClassFromTable<CLASS_InputManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_EditorExtension, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Physics2DSettings, &RegisterClassFromTable<CLASS_Physics2DSettings>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Camera, &RegisterClassFromTable<CLASS_Camera>, nullptr, nullptr, nullptr);
    // Material's base, NamedObject (130), is handed over much later. The order does not matter,
    // because RegisterClassFromPlayerTable asks for the base at the time Material is registered.
    RegisterClassCallbacks(CLASS_Material, &RegisterClassFromTable<CLASS_Material>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MeshRenderer, &RegisterClassFromTable<CLASS_MeshRenderer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Renderer, &RegisterClassFromTable<CLASS_Renderer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture, &RegisterClassFromTable<CLASS_Texture>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture2D, &RegisterClassFromTable<CLASS_Texture2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GraphicsSettings, &RegisterClassFromTable<CLASS_GraphicsSettings>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MeshFilter, &RegisterClassFromTable<CLASS_MeshFilter>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Mesh, &RegisterClassFromTable<CLASS_Mesh>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QualitySettings, &RegisterClassFromTable<CLASS_QualitySettings>, nullptr, nullptr, nullptr);
    // Shader (48) derives from TextAsset (49), not directly from NamedObject, so its chain is 48,
    // 49, 130, 18, 0. Changing the base in TextAsset's row changes Shader's ancestry too.
    RegisterClassCallbacks(CLASS_Shader, &RegisterClassFromTable<CLASS_Shader>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_TextAsset, &RegisterClassFromTable<CLASS_TextAsset>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Rigidbody2D, &RegisterClassFromTable<CLASS_Rigidbody2D>, nullptr, nullptr, nullptr);
    // The 2D and 3D colliders do not share a branch: Collider2D (53) has Behaviour as its base,
    // while Collider (56) sits directly on Component. Code that tests for Behaviour will match
    // only the 2D ones.
    RegisterClassCallbacks(CLASS_Collider2D, &RegisterClassFromTable<CLASS_Collider2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Rigidbody, &RegisterClassFromTable<CLASS_Rigidbody>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_PhysicsManager, &RegisterClassFromTable<CLASS_PhysicsManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Collider, &RegisterClassFromTable<CLASS_Collider>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Joint, &RegisterClassFromTable<CLASS_Joint>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_CircleCollider2D, &RegisterClassFromTable<CLASS_CircleCollider2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_HingeJoint, &RegisterClassFromTable<CLASS_HingeJoint>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_PolygonCollider2D, &RegisterClassFromTable<CLASS_PolygonCollider2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BoxCollider2D, &RegisterClassFromTable<CLASS_BoxCollider2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BoxCollider, &RegisterClassFromTable<CLASS_BoxCollider>, nullptr, nullptr, nullptr);
    // AnimationClip reaches NamedObject through Motion: 74, 207, 130, 18, 0.
    RegisterClassCallbacks(CLASS_AnimationClip, &RegisterClassFromTable<CLASS_AnimationClip>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_TagManager, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioListener, &RegisterClassFromTable<CLASS_AudioListener>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioSource, &RegisterClassFromTable<CLASS_AudioSource>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioClip, &RegisterClassFromTable<CLASS_AudioClip>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_RenderTexture, &RegisterClassFromTable<CLASS_RenderTexture>, nullptr, nullptr, nullptr);
    // One of the longer chains: Cubemap (89) is a Texture2D (28), then a Texture (27), a
    // NamedObject (130), an EditorExtension (18) and an Object (0). Each table-registered step
    // asks only for its direct base.
    RegisterClassCallbacks(CLASS_Cubemap, &RegisterClassFromTable<CLASS_Cubemap>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AnimatorController, &RegisterClassFromTable<CLASS_AnimatorController>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUILayer, &RegisterClassFromTable<CLASS_GUILayer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_RuntimeAnimatorController, &RegisterClassFromTable<CLASS_RuntimeAnimatorController>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ScriptMapper, &RegisterClassFromTable<CLASS_ScriptMapper>, nullptr, nullptr, nullptr);
    // Animator (95) derives from DirectorPlayer (320), whose line is the last one, so dropping
    // that line would affect Animator as well.
    RegisterClassCallbacks(CLASS_Animator, &RegisterClassFromTable<CLASS_Animator>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_DelayedCallManager, &DelayedCallManager::RegisterClass, nullptr, nullptr, nullptr);
    // RenderSettings and LightmapSettings have LevelGameManager (3) as their base, unlike most of
    // the managers and settings classes here, which have GlobalGameManager (6).
    RegisterClassCallbacks(CLASS_RenderSettings, &RegisterClassFromTable<CLASS_RenderSettings>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Light, &RegisterClassFromTable<CLASS_Light>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MonoBehaviour, &RegisterClassFromTable<CLASS_MonoBehaviour>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MonoScript, &RegisterClassFromTable<CLASS_MonoScript>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MonoManager, &RegisterClassFromTable<CLASS_MonoManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture3D, &RegisterClassFromTable<CLASS_Texture3D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_FlareLayer, &RegisterClassFromTable<CLASS_FlareLayer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Font, &RegisterClassFromTable<CLASS_Font>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_PlayerSettings, &RegisterClassFromTable<CLASS_PlayerSettings>, nullptr, nullptr, nullptr);
    // NamedObject is registered from the table, yet it is the base of many rows, some of them for
    // classes with their own code. Its row must stay correct for all of them.
    RegisterClassCallbacks(CLASS_NamedObject, &RegisterClassFromTable<CLASS_NamedObject>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUITexture, &RegisterClassFromTable<CLASS_GUITexture>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUIText, &RegisterClassFromTable<CLASS_GUIText>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_GUIElement, &RegisterClassFromTable<CLASS_GUIElement>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SphereCollider, &RegisterClassFromTable<CLASS_SphereCollider>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_BuildSettings, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ResourceManager, &ResourceManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_NetworkView, &RegisterClassFromTable<CLASS_NetworkView>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_NetworkManager, &RegisterClassFromTable<CLASS_NetworkManager>, nullptr, nullptr, nullptr);
    // PreloadData shows the two routes mixed in one chain: it has its own RegisterClass, its base
    // in the table is NamedObject, which is registered from its row, and above that
    // EditorExtension again has its own function.
    RegisterClassCallbacks(CLASS_PreloadData, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_MasterServerInterface, &RegisterClassFromTable<CLASS_MasterServerInterface>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LightmapSettings, &RegisterClassFromTable<CLASS_LightmapSettings>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioBehaviour, &RegisterClassFromTable<CLASS_AudioBehaviour>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_WindZone, &RegisterClassFromTable<CLASS_WindZone>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Texture2DArray, &RegisterClassFromTable<CLASS_Texture2DArray>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ParticleSystem, &RegisterClassFromTable<CLASS_ParticleSystem>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_ParticleSystemRenderer, &RegisterClassFromTable<CLASS_ParticleSystemRenderer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Motion, &RegisterClassFromTable<CLASS_Motion>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SpriteRenderer, &RegisterClassFromTable<CLASS_SpriteRenderer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Sprite, &RegisterClassFromTable<CLASS_Sprite>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_CanvasRenderer, &RegisterClassFromTable<CLASS_CanvasRenderer>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Canvas, &RegisterClassFromTable<CLASS_Canvas>, nullptr, nullptr, nullptr);
    // RectTransform (224) has Transform (4) as its base, and here both use their own code.
    // Transform passes no initialize or cleanup function, so those given here are RectTransform's
    // own.
    RegisterClassCallbacks(CLASS_RectTransform, &RectTransform::RegisterClass, &RectTransform::InitializeClass, nullptr, &RectTransform::CleanupClass);
    RegisterClassCallbacks(CLASS_CanvasGroup, &RegisterClassFromTable<CLASS_CanvasGroup>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AnchoredJoint2D, &RegisterClassFromTable<CLASS_AnchoredJoint2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_Joint2D, &RegisterClassFromTable<CLASS_Joint2D>, nullptr, nullptr, nullptr);
    // HingeJoint2D climbs through two abstract classes, AnchoredJoint2D (229) and Joint2D (230),
    // to Behaviour (8). HingeJoint (59) is unrelated to it in spite of the name: it goes through
    // Joint (57) to Component (2).
    RegisterClassCallbacks(CLASS_HingeJoint2D, &RegisterClassFromTable<CLASS_HingeJoint2D>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_LightProbes, &RegisterClassFromTable<CLASS_LightProbes>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_SampleClip, &RegisterClassFromTable<CLASS_SampleClip>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_AudioMixerGroup, &RegisterClassFromTable<CLASS_AudioMixerGroup>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_RuntimeInitializeOnLoadManager, &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_CloudWebServicesManager, &RegisterClassFromTable<CLASS_CloudWebServicesManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QuarnAnalyticsManager, &RegisterClassFromTable<CLASS_QuarnAnalyticsManager>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_QuarnConnectSettings, &RegisterClassFromTable<CLASS_QuarnConnectSettings>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(CLASS_DirectorPlayer, &RegisterClassFromTable<CLASS_DirectorPlayer>, nullptr, nullptr, nullptr);}
