/*
 * Adds components to game objects, destroys them and whole hierarchies, and answers lookups and
 * descriptions. Adding works in two stages: a recursive collection decides what is needed and can
 * refuse without touching the game object, then the collected entries are created one by one,
 * requirements ahead of what needs them. Destroying a hierarchy goes through fixed steps:
 * listeners, deactivation, marking, unlinking from the parent, then queueing for batched deletion.
 * Listeners and script code may run inside these operations, so several places look an object up
 * again by its instance ID before going on.
 */
#include "Runtime/Core/GameObjects/GameObjectUtility.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/ComponentRules.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Serialize/BatchDelete.h"

namespace
{
const char* const kDestroyMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kCannotDestroyActivatingGameObject =
    "Cannot destroy GameObject while it is being activated or deactivated.";

// The first vsnprintf fills the small buffer and also reports the full length without the
// terminator. Text of up to 511 characters is taken from the buffer; from 512 on the string is
// sized to the length and the formatting repeated. That second run needs args untouched, so the
// first one uses a copy. A negative length, a formatting error, gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    std::string text;
    if (length < 0)
    {
        va_end(args);
        return text;
    }
    if (static_cast<size_t>(length) < sizeof(small))
    {
        text.assign(small, static_cast<size_t>(length));
    }
    else
    {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

void LogError(const std::string& message, InstanceID instanceID)
{
    DebugLog(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}

const char* ClassName(int32_t classID)
{
    return ClassRegistry::ClassIDToName(classID);
}

// An unknown class ID also counts as abstract, so callers refuse it instead of trying to create
// it.
bool IsAbstractClass(int32_t classID)
{
    const ClassRecord* record = ClassRegistry::FindClass(classID);
    return record == nullptr || record->isAbstract;
}

// A requirement on an abstract class names every concrete class that would do.
std::string RequiredAbstractComponentError(int32_t classID, const char* goName)
{
    dynamic_array<int32_t> derived(kMemTempAlloc);
    ClassRegistry::CollectDerivedClassIDs(classID, derived, true);
    std::string list;
    for (size_t i = 0; i < derived.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += "'";
        list += ClassName(derived[i]);
        list += "'";
    }
    return Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                  list.c_str(), goName);
}

bool PendingHasDerivedFrom(const dynamic_array<ComponentToAdd>& pending, int32_t baseClassID)
{
    for (const ComponentToAdd& entry : pending)
    {
        if (ClassRegistry::IsDerivedFrom(entry.classID, baseClassID))
            return true;
    }
    return false;
}

TransformHierarchyInterface& Hierarchy()
{
    return *GetTransformHierarchyInterface();
}

GameObject* GameObjectOfTransform(Component* transform)
{
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}

// Marks the subtree top down and adds up how many objects it holds, counting one for a game object
// and one for a component. A parent with three components and a child with two give 4 + 3 = 7,
// which later sizes the deletion batches. If the root is refused because it is activating, count
// stays 0 and the caller stops before collecting.
void MarkForDestruction(GameObject& gameObject, size_t& count)
{
    if (gameObject.IsActivating())
    {
        LogError(kCannotDestroyActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroy();
    count += gameObject.GetComponentCount() + 1;
    if (Component* transform = gameObject.GetTransform())
    {
        for (size_t i = 0; i < Hierarchy().GetChildCount(*transform); ++i)
        {
            if (GameObject* child = GameObjectOfTransform(Hierarchy().GetChild(*transform, i)))
                MarkForDestruction(*child, count);
        }
    }
}

// The batch being filled and how many objects are still to come, so that the
// last batch reserves only what it needs.
struct HierarchyDeletion
{
    DeleteBatch batch;
    size_t remaining;
};

// Queues one object, opening a new batch when the current one is full. remaining still includes
// this object at that point, so the new batch gets the smaller of it and kMaxBatchDeleteObjects,
// and at least 1 should the estimate have run out. Null entries return early and do not lower the
// estimate.
void AddToBatch(HierarchyDeletion& deletion, Object* object)
{
    DeleteBatch& batch = deletion.batch;
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (PersistentManagerInterface* manager = GetPersistentManagerInterface())
            manager->DetachObjectFromFile(object->GetInstanceID(), true);
    }
    // A false return means that the batch did not take the object, so it is added again after the
    // commit, or it would be left behind.
    if (!AddToDeleteBatch(batch, object))
    {
        CommitDeleteBatch(batch);
        const size_t next = deletion.remaining < kMaxBatchDeleteObjects ? deletion.remaining : kMaxBatchDeleteObjects;
        BeginDeleteBatch(batch, static_cast<int32_t>(next > 0 ? next : 1));
        AddToDeleteBatch(batch, object);
    }
    if (deletion.remaining > 0)
        --deletion.remaining;
}

// Children first so that nothing is destroyed before what hangs below it.
void CollectPostOrder(GameObject& gameObject, HierarchyDeletion& batch)
{
    if (Component* transform = gameObject.GetTransform())
    {
        // The children are read before anything is queued: queued objects are
        // unregistered when a full batch commits, not destroyed.
        std::vector<GameObject*> children;
        for (size_t i = 0; i < Hierarchy().GetChildCount(*transform); ++i)
        {
            if (GameObject* child = GameObjectOfTransform(Hierarchy().GetChild(*transform, i)))
                children.push_back(child);
        }
        for (GameObject* child : children)
            CollectPostOrder(*child, batch);
    }
    if (gameObject.IsActivating())
    {
        LogError(kCannotDestroyActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    // Components go in ahead of their game object. Transforms left aside, a parent P with
    // component p and a child C with component c is queued as c, C, p, P.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        AddToBatch(batch, gameObject.GetComponentContainer()[i].component);
    AddToBatch(batch, &gameObject);
}

// Own components come before those of the children, depth first. An inactive object contributes
// nothing unless includeInactive is set, but its children are still visited and judged by their
// own state. Subclasses of classID match too.
void CollectInChildren(GameObject& gameObject, bool includeInactive, int32_t classID,
                       dynamic_array<Component*>& out)
{
    if (includeInactive || gameObject.IsActive())
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentContainer()[i].component;
            if (component != nullptr && ClassRegistry::IsDerivedFrom(component->GetClassID(), classID))
                out.push_back(component);
        }
    }
    if (Component* transform = gameObject.GetTransform())
    {
        for (size_t i = 0; i < Hierarchy().GetChildCount(*transform); ++i)
        {
            if (GameObject* child = GameObjectOfTransform(Hierarchy().GetChild(*transform, i)))
                CollectInChildren(*child, includeInactive, classID, out);
        }
    }
}

// Works through the names up to a null pointer. A name that can't be added is logged against the
// game object and the next one is still tried.
void AddComponentsByName(GameObject& gameObject, const char* first, va_list args)
{
    for (const char* name = first; name != nullptr; name = va_arg(args, const char*))
    {
        std::string error;
        if (AddComponent(gameObject, name, &error) == nullptr)
            LogError(error, gameObject.GetInstanceID());
    }
}

GameObject* NewGameObject(const char* name, bool setHideFlags, uint32_t hideFlags, bool activate)
{
    Object* created = ClassRegistry::CreateObject(CLASS_GameObject, kInstanceIDNone, kMemBaseObject,
                                                  ObjectCreationMode::CreateDefault);
    GameObject* gameObject = static_cast<GameObject*>(created);
    if (gameObject == nullptr)
        return nullptr;
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromLoadClone);
    if (activate)
        gameObject->SetActive(true);
    return gameObject;
}
// Compares without regard to the locale: 'Q' becomes 'Q' - 'A' + 'a' = 'q'. The loop stops at the
// end of the shorter string, and the last comparison is true only if both have ended, so "Quarn"
// does not match "QuarnEngine". Neither pointer may be null.
bool EqualsIgnoringASCIICase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

// Scripts share the class ID of MonoBehaviour, so the ID would not tell two of them apart; for
// them the bridge is asked for the class of the instance.
ScriptingClassPtr ManagedClassOf(ScriptingBridgeInterface& bridge, Component& component)
{
    if (component.GetClassID() == CLASS_MonoBehaviour)
        return bridge.GetScriptComponentClass(&component);
    return bridge.GetManagedClassForClassID(component.GetClassID());
}
}  // namespace

bool IsComponentOfManagedType(Component& component, ScriptingClassPtr managedClass)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || managedClass == nullptr)
        return false;
    ScriptingClassPtr own = ManagedClassOf(*bridge, component);
    return own != nullptr && bridge->ManagedClassIsSubclassOf(own, managedClass);
}

namespace
{
// Checks the script asset, then whether a second copy is allowed, then plans the required types.
// For missing types it calls back into CollectComponentsToAdd, and both work on the same two
// lists. With no bridge or no managed class there is nothing to check, and it returns true so that
// the entry goes through.
bool CollectScriptRequirements(GameObject& gameObject, ScriptingClassPtr managedClass,
                               dynamic_array<ComponentToAdd>& result, dynamic_array<ComponentToAdd>& pending,
                               std::string* error)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    if (bridge == nullptr || managedClass == nullptr)
        return true;
    const char* goName = gameObject.GetName();

    if (Object* script = bridge->GetScriptAssetForClass(managedClass))
    {
        const int32_t code = bridge->GetScriptClassCheckCode(script);
        if (code != 0)
        {
            // The order of the tests decides the message. The file name mismatch comes first, then
            // the editor script, then the other codes, so an editor script with code -4 is
            // reported as an editor script and not as abstract. Codes without a branch of their
            // own end in the last message.
            const char* format;
            if (code == -3)
                format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
            else if (bridge->IsEditorScript(script))
                format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
            else if (code == -5)
                format = "Can't add script behaviour %s. The script can't be an interface!";
            else if (code == -4)
                format = "Can't add script behaviour %s. The script class can't be abstract!";
            else if (code == -1)
                format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
            else if (code == -6)
                format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
            else
                format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
            if (error)
                *error = Format(format, bridge->GetScriptAssetName(script));
            return false;
        }
    }

    // The class returned may be a base of the one being added. If it is Base and the object
    // already holds a script Left derived from it, adding Right, also derived from it, is refused
    // with the longer message that names Base. An existing script of class Base itself gives the
    // short one.
    if (ScriptingClassPtr single = bridge->GetDisallowMultipleClass(managedClass))
    {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* other = gameObject.GetComponentContainer()[i].component;
            if (other == nullptr || other->GetClassID() != CLASS_MonoBehaviour)
                continue;
            ScriptingClassPtr otherClass = bridge->GetScriptComponentClass(other);
            if (otherClass == nullptr || !bridge->ManagedClassIsSubclassOf(otherClass, single))
                continue;
            if (error)
            {
                const std::string name = bridge->ManagedClassGetName(managedClass);
                const std::string existing = bridge->ManagedClassGetName(otherClass);
                if (otherClass == single)
                    *error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                    name.c_str(), goName, existing.c_str());
                else
                    *error = Format("Can't add '%s' to %s because a '%s' is already added to the game object!\n"
                                    "A GameObject can only contain one '%s' component.",
                                    name.c_str(), goName, existing.c_str(), bridge->ManagedClassGetName(single));
            }
            return false;
        }
    }

    ScriptingClassPtr required[32];
    // The reported count may exceed the array, so it is cut to 32 to keep the loop from reading
    // past the end. With 40 reported types the last 8 are not looked at.
    size_t requiredCount = bridge->GetRequiredComponentTypes(managedClass, required, 32);
    if (requiredCount > 32)
        requiredCount = 32;
    for (size_t r = 0; r < requiredCount; ++r)
    {
        ScriptingClassPtr type = required[r];
        bool satisfied = false;
        // A type counts as present if a planned entry or an attached component satisfies it.
        // Looking at pending as well ends the recursion when two scripts require each other.
        // Engine entries carry no managed class, so theirs is looked up by class ID.
        for (const ComponentToAdd& entry : pending)
        {
            ScriptingClassPtr entryClass =
                entry.managedClass != nullptr ? entry.managedClass : bridge->GetManagedClassForClassID(entry.classID);
            satisfied |= entryClass != nullptr && bridge->ManagedClassIsSubclassOf(entryClass, type);
        }
        for (size_t i = 0; !satisfied && i < gameObject.GetComponentCount(); ++i)
        {
            Component* other = gameObject.GetComponentContainer()[i].component;
            satisfied = other != nullptr && IsComponentOfManagedType(*other, type);
        }
        if (satisfied)
            continue;

        int32_t addID = -1;
        ScriptingClassPtr addClass = nullptr;
        // The lookup uses the class name without its namespace, so the namespace test has to
        // follow: a script type that merely shares its name with an engine class must not be taken
        // for it.
        const int32_t engineID = ClassRegistry::NameToClassID(bridge->ManagedClassGetName(type));
        if (EqualsIgnoringASCIICase(bridge->ManagedClassGetNamespace(type), "QuarnEngine") && engineID >= 0 &&
            ClassRegistry::IsDerivedFrom(engineID, CLASS_Component))
        {
            addID = engineID;
        }
        else if (bridge->GetScriptAssetForClass(type) != nullptr)
        {
            addID = CLASS_MonoBehaviour;
            addClass = type;
        }
        else
        {
            // A required type that is neither an engine component nor backed by a script asset is
            // passed over and not treated as an error.
            continue;
        }
        if (IsAbstractClass(addID))
        {
            if (error)
                *error = RequiredAbstractComponentError(addID, goName);
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, addID, addClass, result, pending, error))
            return false;
    }
    return true;
}
}  // namespace

// Plans a class with what it requires, without changing the game object. pending gets the entry
// before the requirements are walked and is the record of what is already planned; result gets it
// afterwards. If A requires B, pending becomes A, B and result B, A, so creating in result order
// puts B in place before A. A requirement that leads back to A finds it in pending and stops. On
// false the lists may be half filled and must not be used; error, if given, says why.
bool CollectComponentsToAdd(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass,
                            dynamic_array<ComponentToAdd>& result, dynamic_array<ComponentToAdd>& pending,
                            std::string* error)
{
    const char* goName = gameObject.GetName();
    if (gameObject.IsDestroying())
    {
        if (error)
            *error = "Can't add component to object that is being destroyed.";
        return false;
    }
    if (!ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
    {
        if (error)
            *error = Format("Can't add component because '%s' is not derived from Component.", ClassName(classID));
        return false;
    }

    // Conflicts are tested against the attached components and then against the plan, because
    // classes planned in the same call are not on the object yet and the first test would miss
    // them.
    const ComponentClassSet conflicts = GetConflictingComponents(classID);
    if (Component* existing = gameObject.GetComponentOfAnyClass(conflicts.ids, conflicts.count))
    {
        if (error)
            *error = Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                            ClassName(classID), goName, existing->GetClassName());
        return false;
    }
    for (const ComponentToAdd& entry : pending)
    {
        for (size_t k = 0; k < conflicts.count; ++k)
        {
            if (ClassRegistry::IsDerivedFrom(entry.classID, conflicts.ids[k]))
            {
                if (error)
                    *error = Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                    ClassName(classID), goName, ClassName(conflicts.ids[k]));
                return false;
            }
        }
    }
    // The query also finds subclasses, so an attached component derived from classID blocks a new
    // one unless the class allows several.
    if (gameObject.QueryComponentByClass(classID) != nullptr && !AllowsMultipleComponents(classID))
    {
        if (error)
            *error = Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                            ClassName(classID), goName);
        return false;
    }
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0)
    {
        if (error)
            *error = Format("Can't add component '%s' to %s because the game object is a generated prefab and can only "
                            "be modified through an AssetPostprocessor.",
                            ClassName(classID), goName);
        return false;
    }
    if (IsAbstractClass(classID))
    {
        if (error)
            *error = Format("Cannot add component of type '%s' because it is abstract. Add component of type that is "
                            "derived from '%s' instead.",
                            ClassName(classID), ClassName(classID));
        return false;
    }

    pending.push_back(ComponentToAdd{classID, managedClass});
    const ComponentClassSet required = GetRequiredComponents(classID);
    for (size_t r = 0; r < required.count; ++r)
    {
        const int32_t requiredID = required.ids[r];
        if (gameObject.QueryComponentByClass(requiredID) != nullptr || PendingHasDerivedFrom(pending, requiredID))
            continue;
        if (IsAbstractClass(requiredID))
        {
            if (error)
                *error = RequiredAbstractComponentError(requiredID, goName);
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, requiredID, nullptr, result, pending, error))
            return false;
    }

    if (classID == CLASS_MonoBehaviour && !CollectScriptRequirements(gameObject, managedClass, result, pending, error))
        return false;

    result.push_back(ComponentToAdd{classID, managedClass});
    return true;
}

// Creates and attaches one component without asking most of the rules again; AddComponent has them
// checked beforehand by CollectComponentsToAdd. Messages are appended to error, so those of
// several failing entries add up.
Component* AddComponentUnchecked(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass,
                                 Object* scriptAsset, std::string* error)
{
    if (classID == CLASS_Transform && gameObject.GetComponentExactClass(CLASS_Transform) != nullptr)
    {
        if (error)
            *error += Format("Can't add a %s component because one is already added.", ClassName(CLASS_Transform));
        return nullptr;
    }
    Object* created =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (created == nullptr)
    {
        if (error)
            *error += Format("Can't add component because the component '%s' can't be produced.", ClassName(classID));
        return nullptr;
    }
    Component* component = static_cast<Component*>(created);
    // Kept for the check after the script is bound: once the component is deleted its pointer may
    // not be used, while a lookup by ID gives null.
    const InstanceID id = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(component);

    if (ClassRegistry::IsDerivedFrom(classID, CLASS_MonoBehaviour))
    {
        // The script's awake code may destroy the component it runs on.
        BindScriptComponent(component, scriptAsset, scriptAsset != nullptr ? nullptr : managedClass);
        if (Object::IDToPointer(id) == nullptr)
            return nullptr;
    }

    component->Reset();
    component->ResetFromContext();
    // The object can now hold two Transforms, and the first argument tells which to keep. A plain
    // Transform added beside a RectTransform replaces it, because the later one is preferred; a
    // RectTransform added beside a plain Transform survives with false as well. The second
    // argument allows the merge on persistent objects.
    if (IsTransformClassID(classID))
        gameObject.EnsureSingleTransform(classID == CLASS_Transform, true);

    MessageData data;
    data.SetObject(component, CLASS_Component);
    gameObject.SendMessageToComponents(kOnDidAddComponent, data);
    component->AwakeFromLoad(kAwakeFromLoadClone);
    return component;
}

Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass, std::string* error)
{
    dynamic_array<ComponentToAdd> result(kMemTempAlloc);
    dynamic_array<ComponentToAdd> pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, managedClass, result, pending, error))
        return nullptr;
    // The requested class is the last entry of the plan, so last ends up as the component that was
    // asked for and not one of its requirements. It is null if creating that entry failed.
    Component* last = nullptr;
    for (const ComponentToAdd& entry : result)
    {
        Object* scriptAsset = entry.managedClass != nullptr ? GetScriptAssetForClass(entry.managedClass) : nullptr;
        last = AddComponentUnchecked(gameObject, entry.classID, entry.managedClass, scriptAsset, error);
    }
    return last;
}

// Takes the name with or without the engine prefix: "QuarnEngine.Transform" and "Transform" lead
// to the same class. Engine components win over scripts; a name that is unknown, or known but no
// component, is tried as a script class. A null name is treated as empty. If both ways fail, the
// message depends on whether a class ID was found.
Component* AddComponent(GameObject& gameObject, const char* className, std::string* error)
{
    std::string_view name = className != nullptr ? className : "";
    constexpr std::string_view kPrefix = "QuarnEngine.";
    if (name.substr(0, kPrefix.size()) == kPrefix)
        name.remove_prefix(kPrefix.size());
    const int32_t classID = ClassRegistry::NameToClassID(name);
    if (classID >= 0 && ClassRegistry::IsDerivedFrom(classID, CLASS_Component))
        return AddComponent(gameObject, classID, nullptr, error);
    const std::string nameText(name);
    if (Object* script = FindScriptAssetByClassName(nameText.c_str()))
    {
        if (ScriptingClassPtr scriptClass = GetScriptAssetClass(script))
            return AddComponent(gameObject, CLASS_MonoBehaviour, scriptClass, error);
    }
    if (error)
    {
        if (classID < 0)
            *error = Format("Can't add component because class '%s' doesn't exist!", nameText.c_str());
        else
            *error = Format("Can't add component because '%s' is not derived from Component.", nameText.c_str());
    }
    return nullptr;
}

ScriptingObjectPtr AddComponentForScript(GameObject& gameObject, ScriptingObjectPtr typeObject)
{
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    ScriptingClassPtr klass = ManagedTypeObjectGetClass(typeObject);
    if (klass == nullptr)
    {
        LogFormat(kLogModeWarning, gameObjectID, "AddComponent asking for invalid type");
        return nullptr;
    }
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    ScriptingClassPtr monoBehaviour = GetCoreMonoBehaviourClass();
    if (klass == monoBehaviour)
    {
        LogFormat(kLogModeError, gameObjectID,
                  "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour "
                  "and add it instead.");
        return nullptr;
    }

    std::string error;
    Component* component = nullptr;
    if (monoBehaviour != nullptr && bridge->ManagedClassIsSubclassOf(klass, monoBehaviour))
    {
        // A class written in script code without a script file gets its
        // script asset here, so that the component can be saved and found.
        if (GetScriptAssetForClass(klass) == nullptr)
            CreateScriptAssetForClass(klass);
        component = AddComponent(gameObject, CLASS_MonoBehaviour, klass, &error);
    }
    else
    {
        const char* className = bridge->ManagedClassGetName(klass);
        const int32_t classID = ClassRegistry::NameToClassID(className != nullptr ? className : "");
        if (classID < 0)
        {
            LogFormat(kLogModeWarning, gameObjectID, "AddComponent asking for \"%s\" which is not a Quarn engine type.",
                      className != nullptr ? className : "");
            return nullptr;
        }
        component = AddComponent(gameObject, classID, nullptr, &error);
    }

    if (component != nullptr)
        return GetOrCreateManagedWrapper(component);
    // Adding may run script code that destroys the game object itself.
    if (!error.empty())
    {
        const InstanceID logID = Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : kInstanceIDNone;
        DebugLog(error.c_str(), 0, "", 0, kLogModeLog, logID);
    }
    return nullptr;
}

// For engine classes the class ID is enough. For MonoBehaviour it says too little, so managed
// classes are compared and the first match in list order is returned. No bridge, or an asset
// without a class, gives null.
Component* GetComponentForScript(GameObject& gameObject, int32_t classID, Object* scriptAsset)
{
    if (classID != CLASS_MonoBehaviour)
        return gameObject.QueryComponentByClass(classID);
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    ScriptingClassPtr scriptClass = GetScriptAssetClass(scriptAsset);
    if (bridge == nullptr || scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentContainer()[i].component;
        if (component == nullptr || component->GetClassID() != CLASS_MonoBehaviour)
            continue;
        ScriptingClassPtr instanceClass = bridge->GetScriptComponentClass(component);
        if (instanceClass != nullptr && bridge->ManagedClassIsSubclassOf(instanceClass, scriptClass))
            return component;
    }
    return nullptr;
}

int32_t TagValueForScript(ScriptingStringPtr tagName)
{
    if (tagName == nullptr)
    {
        RaiseNullReferenceException("Tag: tag name is null.");
        return 0;
    }
    const std::string name = ManagedStringToUTF8(tagName);
    TagManager* tags = GetTagManagerPtr();
    const int32_t tag = tags != nullptr ? tags->StringToTag(name.c_str()) : -1;
    if (tag == -1)
    {
        RaiseQuarnException("Tag: %s is not defined.", name.c_str());
        return 0;
    }
    return tag;
}

// The argument list must end with a null pointer, since the loop that reads it has no other way to
// find the end.
void AddComponents(GameObject& gameObject, const char* firstClassName, ...)
{
    va_list args;
    va_start(args, firstClassName);
    AddComponentsByName(gameObject, firstClassName, args);
    va_end(args);
}

GameObject* CreateGameObject(const char* name, const char* firstClassName, ...)
{
    GameObject* gameObject = NewGameObject(name, false, 0, true);
    if (gameObject == nullptr)
        return nullptr;
    va_list args;
    va_start(args, firstClassName);
    AddComponentsByName(*gameObject, firstClassName, args);
    va_end(args);
    return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* firstClassName, ...)
{
    GameObject* gameObject = NewGameObject(name, true, hideFlags, activate);
    if (gameObject == nullptr || !activate)
        return gameObject;
    va_list args;
    va_start(args, firstClassName);
    AddComponentsByName(*gameObject, firstClassName, args);
    va_end(args);
    return gameObject;
}

GameObject* CreateGameObjectForScript(const char* name)
{
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

// Decides whether a component can go without breaking what another one requires. For a component
// that no game object lists it returns false and leaves error untouched, so callers must not count
// on a text. On success error is emptied.
bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int32_t classID = component.GetClassID();
    if (classID == CLASS_Transform)
    {
        if (error)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please "
                            "call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            gameObject->GetName());
        return false;
    }

    const bool isScript = classID == CLASS_MonoBehaviour;
    const ScriptingClassPtr scriptClass = isScript ? GetScriptComponentClass(&component) : nullptr;
    std::string dependents;
    // Counts the component itself too, so 2 means that another one stays behind to meet the
    // requirement. With two of a class and one dependent, the first removal is allowed and the
    // second refused. Scripts must also match in managed class, because they share one class ID.
    int sameKind = 0;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentContainer()[i].component;
        if (other == nullptr)
            continue;
        if (GetRequiredComponents(other->GetClassID()).Contains(classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += other->GetClassName();
        }
        if (isScript ? (other->GetClassID() == CLASS_MonoBehaviour && GetScriptComponentClass(other) == scriptClass)
                     : other->GetClassID() == classID)
            ++sameKind;
    }
    if (!dependents.empty() && sameKind < 2)
    {
        if (error)
        {
            std::string display;
            const char* scriptName = isScript ? GetScriptClassName(&component) : nullptr;
            if (scriptName != nullptr)
                display = std::string(scriptName) + " (Script)";
            else
                display = component.GetClassName();
            *error = Format("Can't remove %s because %s depends on it", display.c_str(), dependents.c_str());
        }
        return false;
    }
    if (error)
        error->clear();
    return true;
}

// Destroys an object at once, after checks that depend on its kind. Null is ignored, and objects
// that are neither components nor game objects are deleted straight away. For a component, force
// skips the dependency check and nothing else; for a game object it has no effect.
void DestroyObjectWithChecks(Object* object, bool force)
{
    if (object == nullptr)
        return;

    if (ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Component))
    {
        Component* component = static_cast<Component*>(object);
        if (component->GetClassID() == CLASS_MonoBehaviour && IsScriptComponentDestroying(component))
        {
            LogError(kDestroyMultipleTimes, 0);
            return;
        }
        GameObject* gameObject = component->GetGameObjectPtr();
        if (gameObject == nullptr)
        {
            component->WillDestroyGameObject();
            DeleteObject(component);
            return;
        }
        if (IsImmediateDestroyBlocked())
        {
            LogError("Destroying components immediately is not permitted during physics trigger/contact, animation "
                     "event callbacks or OnValidate. You must use Destroy instead.",
                     component->GetInstanceID());
            return;
        }
        if (gameObject->IsDestroying())
        {
            LogError(kDestroyMultipleTimes, 0);
            return;
        }
        if (gameObject->IsActivating())
        {
            LogError("Cannot destroy Component while GameObject is being activated or deactivated.",
                     gameObject->GetInstanceID());
            return;
        }
        if (!force)
        {
            std::string error;
            if (!CanRemoveComponent(*component, &error))
            {
                if (!error.empty())
                    LogError(error, component->GetInstanceID());
                return;
            }
        }
        const int32_t classID = component->GetClassID();
        // This stands outside the force test, so a forced call can't remove a Transform either. It
        // also covers Transform classes other than the plain one, which CanRemoveComponent tests
        // for by exact class.
        if (IsTransformClassID(classID))
        {
            const char* name = ClassName(classID);
            LogError(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                            name, gameObject->GetName(), name),
                     component->GetInstanceID());
            return;
        }
        const InstanceID id = component->GetInstanceID();
        if (gameObject->IsActive())
        {
            // The component may be gone after Deactivate and again after WillDestroyGameObject, so
            // its ID is looked up after both. Without the lookups the list removal and the
            // deletion below would work on freed memory.
            component->Deactivate(kWillDestroySingleComponentDeactivate);
            if (Object::IDToPointer(id) == nullptr)
                return;
        }
        component->WillDestroyGameObject();
        if (Object::IDToPointer(id) != nullptr)
        {
            const int index = gameObject->GetComponentIndex(component);
            if (index < 0)
                LogError("Component Removing internal failure", id);
            else
                gameObject->RemoveComponentAtIndex(static_cast<size_t>(index));
            DeleteObject(component);
        }
        return;
    }

    if (object->GetClassID() != CLASS_GameObject && !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_GameObject))
    {
        DeleteObject(object);
        return;
    }

    GameObject* gameObject = static_cast<GameObject*>(object);
    if (IsImmediateDestroyBlocked())
    {
        LogError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                 "callbacks or OnValidate. You must use Destroy instead.",
                 gameObject->GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogError(kDestroyMultipleTimes, 0);
        return;
    }
    // The parent counts too, since its activation step also reaches its children and could meet
    // one that is gone.
    bool activating = gameObject->IsActivating();
    if (Component* transform = gameObject->GetTransform())
    {
        GameObject* father = GameObjectOfTransform(Hierarchy().GetParent(*transform));
        activating |= father != nullptr && father->IsActivating();
    }
    if (activating)
    {
        LogError(kCannotDestroyActivatingGameObject, gameObject->GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(*gameObject);
}

namespace
{
GlobalCallbackList<GameObject&> s_HierarchyDestroyListeners;
}  // namespace

// Registering the same listener again succeeds without a second entry, so it is not called twice
// per destruction. Null is refused.
bool AddHierarchyDestroyListener(HierarchyDestroyListener listener)
{
    if (listener == nullptr)
        return false;
    return s_HierarchyDestroyListeners.Contains(listener) || s_HierarchyDestroyListeners.Register(listener);
}

void RemoveHierarchyDestroyListener(HierarchyDestroyListener listener)
{
    s_HierarchyDestroyListeners.Unregister(listener);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // The listeners may still take children out while nothing is being
    // deactivated.
    if (s_HierarchyDestroyListeners.GetCount() != 0)
    {
        const InstanceID id = gameObject.GetInstanceID();
        s_HierarchyDestroyListeners.Invoke(gameObject);
        // A listener may have destroyed the object or started its destruction, and going on would
        // do the work twice. The address is first compared without being used; IsDestroying is
        // asked only if the ID still leads to this object.
        if (Object::IDToPointer(id) != &gameObject || gameObject.IsDestroying())
            return;
    }

    // Deactivating first lets every component leave its managers before
    // anything is taken apart.
    gameObject.DeactivateWithMode(kWillDestroyGameObjectDeactivate);

    size_t count = 0;
    // From here on the marked objects refuse activation, and AddComponent turns them down, which
    // keeps the count in step with the collection below.
    MarkForDestruction(gameObject, count);

    if (Component* transform = gameObject.GetTransform())
    {
        // Only the top leaves its parent, so the parent is not left with a link to a deleted
        // child; the links inside the subtree stay, because CollectPostOrder still walks them. The
        // cast is needed as the game object hands out its transform as a Component.
        if (Transform* realTransform = dynamic_cast<Transform*>(transform))
            realTransform->RemoveFromParent(true);
    }

    if (count == 0)
        return;
    // AddToBatch commits a batch just when it needs room, so the last one, full or not, has to be
    // committed here.
    HierarchyDeletion deletion;
    deletion.remaining = count;
    BeginDeleteBatch(deletion.batch,
                     count < kMaxBatchDeleteObjects ? static_cast<int32_t>(count) : kMaxBatchDeleteObjects);
    CollectPostOrder(gameObject, deletion);
    CommitDeleteBatch(deletion.batch);
}

Component* GetTransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Component))
    {
        GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    }
    if (ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_GameObject))
        return static_cast<GameObject*>(object)->GetTransform();
    return nullptr;
}

// Walks the ring from the back. Objects are linked at the front, so the one that has been in the
// ring longest is found first: if first and then second were linked, both with tag 3, the answer
// is first. Inactive objects are not in the ring and can't be found.
GameObject* FindGameObjectWithTag(uint16_t tag)
{
    GameObjectListNode* head = GameObject::GetActiveTaggedList();
    if (head == nullptr)
        return nullptr;
    for (GameObjectListNode* node = head->prev; node != head; node = node->prev)
    {
        if (node->owner != nullptr && node->owner->GetTag() == tag)
            return node->owner;
    }
    return nullptr;
}

Component* FindMainCamera()
{
    constexpr uint16_t kMainCameraTag = 5;
    GameObjectListNode* head = GameObject::GetActiveTaggedList();
    if (head == nullptr)
        return nullptr;
    // Candidates come in the same order as in FindGameObjectWithTag. A tagged object without a
    // camera, or with a disabled one, does not end the search. dynamic_cast of a null camera gives
    // null, so one test covers both a missing camera and a failed cast.
    std::vector<GameObject*> candidates;
    for (GameObjectListNode* node = head->prev; node != head; node = node->prev)
    {
        if (node->owner != nullptr && node->owner->GetTag() == kMainCameraTag)
            candidates.push_back(node->owner);
    }
    for (GameObject* candidate : candidates)
    {
        Component* camera = candidate->GetComponentExactClass(CLASS_Camera);
        Behaviour* behaviour = dynamic_cast<Behaviour*>(camera);
        if (behaviour != nullptr && behaviour->GetEnabled())
            return camera;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Component*>& outComponents)
{
    CollectInChildren(gameObject, includeInactive, classID, outComponents);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    // The receivers are gathered before the first message goes out, so game objects created by a
    // receiver are not part of this send. The active state is asked at the moment of sending, so
    // one deactivated by an earlier receiver is left out.
    FindObjectsOfClass(CLASS_GameObject, gameObjects, false);
    for (Object* object : gameObjects)
    {
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActive())
            gameObject->SendMessageToComponents(message, data);
    }
}

// Gives the name and a type in brackets, such as "Hero (QuarnEngine.GameObject)". A script shows
// its own full class name instead of the engine class, or empty brackets if it has none.
std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    if (object->GetClassID() == CLASS_MonoBehaviour)
    {
        const char* scriptName = GetScriptFullClassName(object);
        return Format("%s (%s)", object->GetName(), scriptName != nullptr ? scriptName : "");
    }
    return Format("%s (QuarnEngine.%s)", object->GetName(), object->GetClassName());
}

// Names are gathered from the object up to the root and joined in reverse: the vector Hand, Arm,
// Body becomes "Body/Arm/Hand". A node without an owner adds an empty name and so keeps its place
// between the slashes. Without a Transform the result is empty.
std::string GetHierarchyPath(Object* object)
{
    Component* transform = GetTransformOf(object);
    if (transform == nullptr)
        return std::string();
    std::vector<const char*> names;
    for (Component* node = transform; node != nullptr; node = Hierarchy().GetParent(*node))
    {
        GameObject* owner = node->GetGameObjectPtr();
        names.push_back(owner != nullptr ? owner->GetName() : "");
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (it != names.rbegin())
            path += "/";
        path += *it;
    }
    return path;
}

// An empty path is handed back as it is, so a caller can tell that there is nothing to print. For
// a child C of P the text is: Scene hierarchy path "P/C".
std::string FormatHierarchyPath(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}
