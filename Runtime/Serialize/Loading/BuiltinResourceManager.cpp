/*
 * Turns a fixed table of built-in objects into a sorted list that is searched by name and class.
 * Initialize obtains an instance ID for each table row from the persistent manager, GetInstanceID
 * finds a row by binary search, and GetResource turns the ID into an object and checks its class.
 * UnloadAll destroys the objects that are alive and drops the list; Initialize has to run before
 * lookups can succeed.
 */
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/RuntimeStatic.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
struct BuiltinResourceDefinition
{
    int64_t localIdentifier;
    // Points to a string literal, so catalog entries can copy the bare pointer without owning the
    // text.
    const char* name;
    int32_t classID;
};

// The local identifiers are fixed by the resource file.
const BuiltinResourceDefinition kBuiltinResources[] = {
    {17, "Internal-ErrorShader.shader", CLASS_Shader},
    {68, "Internal-Clear.shader", CLASS_Shader},
    {69, "Internal-Colored.shader", CLASS_Shader},
    {10001, "Soft.psd", CLASS_Texture2D},
    {10100, "Arial.ttf", CLASS_Material},
    {10101, "Font.shader", CLASS_Shader},
    {10102, "Arial.ttf", CLASS_Font},
    {10103, "Arial.ttf", CLASS_Texture2D},
    {10202, "Cube.fbx", CLASS_Mesh},
    {10206, "New-Cylinder.fbx", CLASS_Mesh},
    {10207, "New-Sphere.fbx", CLASS_Mesh},
    {10208, "New-Capsule.fbx", CLASS_Mesh},
    {10209, "New-Plane.fbx", CLASS_Mesh},
    {10210, "Quad.fbx", CLASS_Mesh},
    {10211, "icosphere.fbx", CLASS_Mesh},
    {10212, "icosahedron.fbx", CLASS_Mesh},
    {10213, "pyramid.fbx", CLASS_Mesh},
    {10200, "Sphere.fbx", CLASS_Mesh},
    {10203, "Cylinder.fbx", CLASS_Mesh},
    {10204, "Plane.fbx", CLASS_Mesh},
    {10205, "Capsule.fbx", CLASS_Mesh},
    {10401, "EscToExit_back.png", CLASS_Texture2D},
    {10402, "EscToExit_text.png", CLASS_Texture2D},
    {10411, "WarningSign.psd", CLASS_Texture2D},
    {11000, "GameSkin/GameSkin.guiskin", CLASS_MonoBehaviour},
    {11998, "DeveloperConsole", CLASS_MonoScript},
    {11999, "UserAuthorizationDialog", CLASS_MonoScript},
    {12001, "GUISkin", CLASS_MonoScript},
    {11001, "GameSkin/box.png", CLASS_Texture2D},
    {11002, "GameSkin/button active.png", CLASS_Texture2D},
    {11003, "GameSkin/button hover.png", CLASS_Texture2D},
    {11004, "GameSkin/button on hover.png", CLASS_Texture2D},
    {11005, "GameSkin/button on.png", CLASS_Texture2D},
    {11006, "GameSkin/button.png", CLASS_Texture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", CLASS_Texture2D},
    {11008, "GameSkin/horizontal scrollbar.png", CLASS_Texture2D},
    {11009, "GameSkin/horizontalslider.png", CLASS_Texture2D},
    {11010, "GameSkin/slider thumb active.png", CLASS_Texture2D},
    {11011, "GameSkin/slider thumb.png", CLASS_Texture2D},
    {11012, "GameSkin/slidert humb hover.png", CLASS_Texture2D},
    {11013, "GameSkin/toggle active.png", CLASS_Texture2D},
    {11014, "GameSkin/toggle hover.png", CLASS_Texture2D},
    {11015, "GameSkin/toggle on hover.png", CLASS_Texture2D},
    {11016, "GameSkin/toggle on.png", CLASS_Texture2D},
    {11017, "GameSkin/toggle on active.png", CLASS_Texture2D},
    {11018, "GameSkin/toggle.png", CLASS_Texture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", CLASS_Texture2D},
    {11020, "GameSkin/vertical scrollbar.png", CLASS_Texture2D},
    {11021, "GameSkin/verticalslider.png", CLASS_Texture2D},
    {11022, "GameSkin/window on.png", CLASS_Texture2D},
    {11023, "GameSkin/window.png", CLASS_Texture2D},
    {11024, "GameSkin/textfield.png", CLASS_Texture2D},
    {11025, "GameSkin/textfield on.png", CLASS_Texture2D},
    {11026, "GameSkin/textfield hover.png", CLASS_Texture2D},
};

const char kBuiltinResourceFilePath[] = "Library/quarn default resources";
// The render settings ask for their halo texture before graphics start-up;
// that request must be reported rather than silently dropped.
const char kHaloTextureName[] = "Soft.psd";

// Orders by name, then by class ID, which keeps the three "Arial.ttf" entries side by side yet
// distinct. Sorting and searching must both use this order.
bool EntryLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
{
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    return a.classID < b.classID;
}

// The global catalog starts without entries and unavailable; creating it does not run Initialize.
RuntimeStatic<BuiltinResourceCatalog> s_BuiltinResourceCatalog(kMemResource, 16, "Serialize", "BuiltinResourceCatalog",
                                                                kRuntimeStaticCreateAtInitialization, 0);
}  // namespace

BuiltinResourceCatalog::BuiltinResourceCatalog() : m_Available(false) {}

void BuiltinResourceCatalog::Initialize()
{
    m_ResourceFilePath = kBuiltinResourceFilePath;
    // A repeated call rebuilds the list instead of adding every entry twice.
    m_Entries.clear();
    PersistentManager& manager = GetPersistentManager();
    for (const BuiltinResourceDefinition& definition : kBuiltinResources)
    {
        BuiltinResourceEntry entry;
        entry.name = definition.name;
        entry.classID = definition.classID;
        entry.localIdentifier = definition.localIdentifier;
        // Only the ID is obtained here. The object itself is asked for in GetResource.
        entry.instanceID = manager.GetInstanceIDFromPath(m_ResourceFilePath.c_str(), definition.localIdentifier);
        m_Entries.push_back(entry);
    }
    // The table is not in name order, and the binary search in GetInstanceID depends on it.
    std::sort(m_Entries.begin(), m_Entries.end(), EntryLess);
    m_Available = true;
}

InstanceID BuiltinResourceCatalog::GetInstanceID(int32_t classID, const char* name) const
{
    if (name == nullptr)
        return kInstanceIDNone;
    // EntryLess ignores the last two fields, so their values do not matter in a search key.
    BuiltinResourceEntry key{name, classID, 0, kInstanceIDNone};
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, EntryLess);
    // lower_bound gives the first entry that is not less than the key, which may be a neighbour.
    // Searching for "Arial.tt" stops at an "Arial.ttf" entry, so both parts of the key are
    // compared for equality.
    if (found == m_Entries.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return kInstanceIDNone;
    return found->instanceID;
}

// A null name, or a name other than the halo texture's before Initialize, gives null without a
// message. Every other failure is logged as an error.
Object* BuiltinResourceCatalog::GetResource(int32_t classID, const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Before Initialize the halo texture's name passes this test, finds no entry in the empty list
    // and so reaches the error below.
    if (!m_Available && std::strcmp(name, kHaloTextureName) != 0)
        return nullptr;
    const InstanceID id = GetInstanceID(classID, name);
    Object* object = id != kInstanceIDNone ? DereferenceInstanceID(id) : nullptr;
    // The class of the object actually loaded is checked, since the file may hold something else
    // under that identifier. A derived class is accepted. GetBuiltinResource casts the result
    // without a check of its own and relies on this one.
    if (object != nullptr && ClassRegistry::IsDerivedFrom(object->GetClassID(), classID))
        return object;
    // Reached when there is no such entry, when the object could not be loaded and when it has the
    // wrong class; the message is the same for all three.
    const std::string message = std::string("The resource ") + name + " could not be loaded from the resource file!";
    DebugLog(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    return nullptr;
}

void BuiltinResourceCatalog::UnloadAll()
{
    // IDToPointer gives the object only if it is alive, so nothing is loaded just to be destroyed.
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        if (Object* object = Object::IDToPointer(entry.instanceID))
            DeleteObject(object);
    }
    // m_Available stays true, so until Initialize runs again GetResource logs the error for any
    // name that is not null.
    m_Entries.clear();
}

BuiltinResourceCatalog& GetBuiltinResourceCatalog()
{
    return *s_BuiltinResourceCatalog;
}
