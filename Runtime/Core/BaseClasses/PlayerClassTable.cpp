// The classes the player registers, as the engine describes them (ID, name,
// base, flags, which callbacks they record). The player's RegisterAllClasses
// (Runtime/Player/RegisterAllClasses.cpp) registers each with its own
// registration function, or from this description while its subsystem has
// none yet; the description stays as the check that both agree.
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

#include "Runtime/Core/BaseClasses/Object.h"

namespace
{
// Holds class descriptions keyed by ID and turns one of them into a registry record on request.
// Lookup finds the row for an ID; registration takes the name, base and flags from that row and
// uses the row's position to pick its record in s_TableRecords. Bases are named by ID, so a row
// may refer to one further down: GameObject (1) names 18, which stands at index 11. Object's base
// of -1 matches no row. The last column is carried for callers that read the table; no function
// here reads it.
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
    { 137, "SkinnedMeshRenderer", 25, false, true, "" },
    { 141, "BuildSettings", 6, false, false, "" },
    { 147, "ResourceManager", 6, false, false, "" },
    { 148, "NetworkView", 8, false, false, "SC" },
    { 149, "NetworkManager", 6, false, false, "SC" },
    { 150, "PreloadData", 130, false, false, "" },
    { 155, "MasterServerInterface", 6, false, false, "" },
    { 157, "LightmapSettings", 3, false, false, "" },
    { 180, "AudioBehaviour", 8, true, false, "" },
    { 182, "WindZone", 8, false, false, "" },
    { 185, "ProceduralMaterial", 21, false, false, "SC" },
    { 186, "ProceduralTexture", 27, false, false, "" },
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
    { 320, "DirectorPlayer", 8, true, false, "" },
    { 321, "SubstanceArchive", 130, false, false, "" },};

// The count is derived from the array and also sizes s_TableRecords, so row i and record i belong
// together.
constexpr size_t kPlayerClassCount = sizeof(kPlayerClasses) / sizeof(kPlayerClasses[0]);
// Adding or removing a row stops the build until the number here is changed too. Only the row
// count is checked: two rows with the same ID would pass, and lookup would then give the first.
static_assert(kPlayerClassCount == 97, "the player registers 97 classes");

// One static record per described class, filled when it is registered.
ClassRecord s_TableRecords[kPlayerClassCount];
}  // namespace

// Lends out the static table: rows 0 to outCount - 1 are valid for the whole run, and the caller
// has nothing to free.
const PlayerClassInfo* GetPlayerClassTable(size_t& outCount)
{
    outCount = kPlayerClassCount;
    return kPlayerClasses;
}

// Compares IDs row by row, so gaps in the numbering need no special case: 8 is found at index 7,
// while 7 runs through the whole table and gives null.
const PlayerClassInfo* FindPlayerClassInfo(int32_t classID)
{
    // The loop variable has to be a reference. The address returned must be that of the table's
    // own row, because RegisterClassFromPlayerTable subtracts the start of the table from it to
    // get an index.
    for (const PlayerClassInfo& info : kPlayerClasses)
    {
        if (info.classID == classID)
            return &info;
    }
    return nullptr;
}

// Gives the class's record, registering it first if needed; null when the ID has no row or the
// registry gives no record for its base.
const ClassRecord* RegisterClassFromPlayerTable(int32_t classID)
{
    const PlayerClassInfo* info = FindPlayerClassInfo(classID);
    if (info == nullptr)
        return nullptr;
    // Object leaves before the base lookup below, since its row has -1 there and no such class is
    // described.
    if (classID == CLASS_Object)
        return ClassRegistry::EnsureClassRegistered(CLASS_Object);
    // A class that is already registered keeps its record, so repeated calls do not pass the same
    // static record to RegisterClassType again.
    if (const ClassRecord* existing = ClassRegistry::FindClass(classID))
        return existing;

    // RegisterClassType takes the base's record as an argument, so the base must be settled first.
    // For BoxCollider (65) this asks for Collider (56).
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(info->baseClassID);
    if (base == nullptr)
        return nullptr;
    // The pointer difference is the row's index: Material (21) is row 14 and so uses
    // s_TableRecords[14]. The record has static storage, so its address stays valid after
    // registration.
    ClassRecord* record = &s_TableRecords[info - kPlayerClasses];
    return ClassRegistry::RegisterClassType(classID, record, base, info->name, 0, nullptr, info->isAbstract,
                                            info->registrationFlag);
}
