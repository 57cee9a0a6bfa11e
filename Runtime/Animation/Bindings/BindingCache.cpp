/*
 * Turns the animated properties named by clips into addresses or handlers that can be read and
 * written every time a curve is applied. Binding starts in BindGenericBinding or BindPPtrBinding,
 * which choose between a registered custom handler, a script field, a native component field and
 * the game object's active state. Field lookups go through sorted property tables, built from a
 * live type tree at the first request for a class and reused afterwards. The resulting BoundCurve
 * is then passed to the free Get and Set functions, which switch on its type. One process-wide
 * instance holds the registry and tables, and a callback on managed class cleanup empties the
 * script tables.
 */
#include "Runtime/Animation/Bindings/BindingCache.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
BindingCache* s_BindingCache = nullptr;

// Type-tree meta flag of fields that are never animated, and the flag that
// makes a UInt8 a boolean.
const uint32_t kNotAnimatableMetaFlag = 0x800000;
const uint32_t kBooleanMetaFlag = 0x100;
// Offsets of a script component's tree: bit 31 marks a field of the managed
// object; all bits set, an unknown offset.
const uint32_t kManagedOffsetFlag = 0x80000000u;
const int32_t kUnknownOffset = -1;
// The element-type code of a class reference.
const int kClassReferenceTypeKind = 0x12;
// The running CRC of the tree's root: children are top-level fields.
const uint32_t kTopLevelCrc = 0xFFFFFFFFu;

// Registered as a managed class cleanup callback, a plain function without context, so it reaches
// the cache through the static pointer and does nothing when no cache exists.
void FlushScriptTablesOfCache()
{
    if (s_BindingCache != nullptr)
        s_BindingCache->FlushScriptTables();
}

void CreateBindingCacheEntry(void*)
{
    CreateBindingCache();
}

void DestroyBindingCacheEntry(void*)
{
    DestroyBindingCache();
}

// The initializer runs during static initialization and its only purpose is the registration call;
// nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const int s_BindingCacheRegistered =
    RegisterRuntimeInitCleanupStatic(0, &CreateBindingCacheEntry, &DestroyBindingCacheEntry, 0, nullptr);

// Chooses how a type tree node can be animated. The not-animatable flag wins over the type name,
// so a flagged float is unbound. Structs, integers and strings also come out unbound, but Collect
// still descends into their children, which may be floats or booleans.
uint32_t ValueTypeOfNode(const TypeTreeIterator& node)
{
    if ((node.GetNode()->m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return kBoundCurveUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundCurveFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBoundCurveBool;
    // A UInt8 counts as a boolean only with the flag; a plain byte holding a number would
    // otherwise be flattened to 0 or 1 when written.
    if (std::strcmp(type, "UInt8") == 0 && (node.GetNode()->m_MetaFlag & kBooleanMetaFlag) != 0)
        return kBoundCurveBool;
    return kBoundCurveUnbound;
}

// Walks a type tree and gathers one entry per animatable field, in tree order. BuildPropertyTable
// sorts and copies the entries afterwards, so the list needs only temporary memory.
struct PropertyCollector
{
    // Null selects native mode, where offsets count from the native object. Non-null selects
    // script mode, where only fields of the managed object are taken.
    ManagedObject* managedObject;
    ManagedClass* managedClass;
    dynamic_array<PropertyEntry> entries{kMemTempAlloc};

    // Handles a script field that holds a reference to an engine object. The offset comes from the
    // managed class rather than the tree, and the entry remembers the referenced class ID, which
    // BindProperty later returns as the result of the binding.
    void AddObjectReferenceField(const char* name, uint32_t attribute)
    {
        ManagedField* field = ManagedClassGetField(managedClass, name);
        if (field == nullptr)
            return;
        const ManagedType* type = ManagedFieldGetType(field);
        if (type == nullptr || ManagedTypeGetKind(type) != kClassReferenceTypeKind)
            return;
        const int32_t classID = ManagedClassToNativeClassID(ManagedClassFromType(type));
        // Fields whose class maps to no usable native class ID, or to MonoBehaviour, get no entry,
        // so a curve that names them stays unbound.
        if (classID == -1 || classID == 0 || classID == CLASS_MonoBehaviour)
            return;
        const uint32_t offset = ManagedFieldGetOffset(field);
        if (offset == 0)
            return;
        entries.push_back({attribute, offset, kBoundCurveObjectReference, classID});
    }

    // Visits a node and then its children, passing down the running CRC so that each key extends
    // its parent's. For a field "x" inside "m_Offset" the hashed text is "m_Offset.x"; the
    // top-level field itself hashes as "m_Offset", without a leading dot.
    void Collect(const TypeTreeIterator& node, uint32_t parentCrc)
    {
        uint32_t crc = parentCrc;
        if (parentCrc != kTopLevelCrc)
            crc = CRC32Update(crc, ".", 1);
        const char* name = node.Name();
        crc = CRC32Update(crc, name, std::strlen(name));
        // The finished key is kept apart from the running value: children must continue from crc,
        // since a finalized CRC cannot simply be extended.
        const uint32_t attribute = CRC32End(crc);

        const int32_t offset = node.GetByteOffset();
        // An unknown offset is -1, which has bit 31 set, so it counts as managed here. In native
        // mode such a node is skipped; in script mode it gets through and is sorted out below.
        const bool managedField = (static_cast<uint32_t>(offset) & kManagedOffsetFlag) != 0;
        if (managedField == (managedObject != nullptr))
        {
            const uint32_t valueType = ValueTypeOfNode(node);
            if (managedObject != nullptr)
            {
                // The flag bit is removed to get the real offset: 0x80000018 becomes 24 bytes into
                // the managed object. Top-level nodes that don't qualify as a float or boolean are
                // tried as object references; nested ones are not, because the lookup by name
                // searches the script's own class.
                if (valueType != kBoundCurveUnbound && offset != kUnknownOffset)
                    entries.push_back({attribute, static_cast<uint32_t>(offset) & ~kManagedOffsetFlag, valueType, -1});
                else if (parentCrc == kTopLevelCrc)
                    AddObjectReferenceField(name, attribute);
            }
            else if (offset != kUnknownOffset && valueType != kBoundCurveUnbound)
            {
                entries.push_back({attribute, static_cast<uint32_t>(offset), valueType, -1});
            }
        }
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            Collect(child, crc);
    }
};

GameObject* GameObjectOf(Transform* bound)
{
    return bound != nullptr ? bound->GetGameObjectPtr() : nullptr;
}

// The script class a binding names; null when its script reference is not
// a script asset with a class.
ManagedClass* ScriptClassOf(const GenericBinding& binding)
{
    Object* script = binding.script;
    if (script == nullptr || !ClassRegistry::IsDerivedFrom(script->GetClassID(), CLASS_MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(script)->GetManagedClass();
}

// The first script component of the game object whose managed object is of
// the script's class or of a class derived from it.
MonoBehaviour* FindScriptComponent(GameObject& gameObject, const GenericBinding& binding)
{
    ManagedClass* scriptClass = ScriptClassOf(binding);
    if (scriptClass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        ManagedObject* instance = behaviour.GetInstance();
        // The test uses the class of the live instance, so a binding to a base script also matches
        // a component of a derived script. Components without a managed instance are passed over.
        if (instance != nullptr && ManagedClassDerivesFrom(ManagedObjectGetClass(instance), scriptClass))
            return &behaviour;
    }
    return nullptr;
}

// Looks up the attribute and fills the curve with base plus the entry's offset. The entry's type
// must suit the curve: a float curve accepts boolean and float fields, an object curve only
// references. With a base of 0x1000 and an offset of 24 the target is 0x1018. On a mismatch the
// fields already written are reset, so a refused curve keeps no address.
int32_t BindProperty(const PropertyTable& table, const GenericBinding& binding, Object* object, void* base,
                     BoundCurve& out)
{
    if (const PropertyEntry* entry = table.Find(binding.attribute))
    {
        out.object = object;
        out.target = static_cast<char*>(base) + entry->offset;
        out.type = entry->valueType;
        if (binding.isPPtrCurve == 0)
        {
            if (entry->valueType == kBoundCurveBool)
                return kBindingDiscreteValue;
            if (entry->valueType == kBoundCurveFloat)
                return kBindingFloatValue;
        }
        else if (entry->valueType == kBoundCurveObjectReference)
        {
            // For references the result is the class ID of the field's type, not one of the fixed
            // value kinds.
            return entry->referencedClassID;
        }
        out.object = nullptr;
        out.target = nullptr;
    }
    out.type = kBoundCurveUnbound;
    return kBindingNotBound;
}

// Treats values close to zero as off: 0.0005 gives false, while 0.5 and -1 give true. NaN fails
// both comparisons and gives false.
bool DiscreteValueOf(float value)
{
    return value > 0.001f || value < -0.001f;
}

// Copies the pointer out by bytes, since the slot is only a raw address inside a managed object.
ManagedObject* ReadReference(const void* slot)
{
    ManagedObject* object;
    std::memcpy(&object, slot, sizeof(object));
    return object;
}
}  // namespace

// Finds the first entry not below the key, then checks for equality. With keys 10, 20, 20, 30 a
// search for 20 gives the first of the two; 25 stops at 30 and gives null. A key above all others,
// or an empty table, stops at the end, which must not be dereferenced.
const PropertyEntry* PropertyTable::Find(uint32_t attribute) const
{
    const PropertyEntry* begin = entries;
    const PropertyEntry* end = begin + count;
    const PropertyEntry* found = std::lower_bound(
        begin, end, attribute, [](const PropertyEntry& entry, uint32_t key) { return entry.attribute < key; });
    return found != end && found->attribute == attribute ? found : nullptr;
}

BindingCache::BindingCache()
    : m_Registrations(kMemDynamicArray)
    , m_CustomBindings(kMemAnimation)
    , m_ClassTables(kMemDynamicArray)
    , m_ScriptTables(kMemDynamicArray)
    , m_IsActiveHash(AnimationNameHash("m_IsActive"))
{
    // Both arrays get their full size here with null slots, so later code indexes them directly
    // after a range check and reads null as "not registered" or "not built yet".
    m_CustomBindings.resize_initialized(kAnimationCustomBindingCount, nullptr);
    m_ClassTables.resize_initialized(kAnimationBindingClassCount, nullptr);
}

// Frees the tables only. The registered bindings belong to whoever registered them and are not
// deleted.
BindingCache::~BindingCache()
{
    FlushScriptTables();
    for (PropertyTable*& table : m_ClassTables)
    {
        FreePropertyTable(table);
        table = nullptr;
    }
}

bool BindingCache::RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding)
{
    if (customKind < 0 || customKind >= kAnimationCustomBindingCount)
        return false;
    const Registration pair{static_cast<uint32_t>(classID), static_cast<uint32_t>(customKind)};
    const bool listed = std::any_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& r) {
        return r.classID == pair.classID && r.customKind == pair.customKind;
    });
    if (!listed)
        m_Registrations.push_back(pair);
    // Slots are keyed by kind alone, so registering the same kind for a second class adds a pair
    // but also replaces the binding used for the first.
    m_CustomBindings[customKind] = binding;
    return true;
}

void BindingCache::UnregisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding)
{
    if (customKind < 0 || customKind >= kAnimationCustomBindingCount)
        return;
    // The comparison protects a newer binding: if another one has taken the slot since, it stays,
    // though the pair is still removed below.
    if (m_CustomBindings[customKind] == binding)
        m_CustomBindings[customKind] = nullptr;
    for (size_t i = 0; i < m_Registrations.size(); ++i)
    {
        if (m_Registrations[i].classID == static_cast<uint32_t>(classID) &&
            m_Registrations[i].customKind == static_cast<uint32_t>(customKind))
        {
            m_Registrations.erase(m_Registrations.begin() + i);
            // Registration never lists a pair twice, so the first match is the only one. Returning
            // at once also avoids continuing the loop over shifted elements.
            return;
        }
    }
}

void BindingCache::ClearBindings()
{
    for (IAnimationBinding*& binding : m_CustomBindings)
        binding = nullptr;
    m_Registrations.clear();
}

IAnimationBinding* BindingCache::GetCustomBinding(int32_t customKind) const
{
    if (customKind < 0 || customKind >= kAnimationCustomBindingCount)
        return nullptr;
    return m_CustomBindings[customKind];
}

const PropertyTable* BindingCache::GetClassTable(int32_t classID) const
{
    if (classID < 0 || classID >= kAnimationBindingClassCount)
        return nullptr;
    return m_ClassTables[classID];
}

int32_t BindingCache::BindGenericBinding(const GenericBinding& binding, Transform* bound, BoundCurve& out)
{
    // A custom kind is tested first, so it takes precedence over the class: a custom binding on a
    // script or a game object never reaches the branches below.
    if (binding.customType != 0)
        return BindCustom(binding, bound, out);
    if (binding.classID == CLASS_MonoBehaviour)
        return BindScriptField(binding, bound, out);
    if (binding.classID == CLASS_Animator)
        return kBindingFloatValue;
    if (binding.classID != CLASS_GameObject)
        return BindComponentProperty(binding, bound, out);
    GameObject* gameObject = GameObjectOf(bound);
    // Path 0 is the animated root itself, whose active state is refused. Any other attribute of a
    // game object is refused too; there is no table lookup for this class.
    if (gameObject != nullptr && binding.attribute == m_IsActiveHash && binding.path != 0)
    {
        out.target = nullptr;
        out.type = kBoundCurveGameObjectActive;
        out.binding = nullptr;
        out.object = gameObject;
        return kBindingDiscreteValue;
    }
    return kBindingNotBound;
}

int32_t BindingCache::BindPPtrBinding(const GenericBinding& binding, Transform* bound, BoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustom(binding, bound, out);
    if (binding.classID == CLASS_MonoBehaviour)
        return BindScriptField(binding, bound, out);
    return kBindingNotBound;
}

int32_t BindingCache::BindCustom(const GenericBinding& binding, Transform* bound, BoundCurve& out)
{
    GameObject* gameObject = GameObjectOf(bound);
    if (gameObject == nullptr)
        return kBindingNotBound;
    // The kind comes from clip data: only the registry's slots exist.
    IAnimationBinding* implementer = GetCustomBinding(binding.customType);
    // Several scripts can share the MonoBehaviour class ID, so the component must be found through
    // the script class; for other classes the ID is enough.
    Object* component = binding.classID == CLASS_MonoBehaviour
                            ? static_cast<Object*>(FindScriptComponent(*gameObject, binding))
                            : static_cast<Object*>(gameObject->QueryComponentByClass(binding.classID));
    if (implementer == nullptr || component == nullptr)
        return kBindingNotBound;

    // The curve is assembled in a local and copied out only on success, so a refusal by the
    // implementer leaves the caller's curve untouched.
    BoundCurve temporary;
    temporary.type = binding.customType;
    temporary.binding = implementer;
    temporary.object = component;
    AnimationGenericBinding request;
    request.flags = binding.isPPtrCurve != 0 ? AnimationGenericBinding::kObjectReferenceCurve : 0u;
    request.attribute = binding.attribute;
    const int32_t result = implementer->BindValue(component, request, temporary.custom);
    if (result == kBindingNotBound)
        return kBindingNotBound;
    out = temporary;
    return result;
}

int32_t BindingCache::BindScriptField(const GenericBinding& binding, Transform* bound, BoundCurve& out)
{
    GameObject* gameObject = GameObjectOf(bound);
    MonoBehaviour* component = gameObject != nullptr ? FindScriptComponent(*gameObject, binding) : nullptr;
    ManagedObject* instance = component != nullptr ? component->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        out.type = kBoundCurveUnbound;
        return kBindingNotBound;
    }
    // The table is chosen by the instance's actual class, not the class named by the binding. A
    // derived script therefore gets its own table, which includes the fields it adds.
    ManagedClass* klass = ManagedObjectGetClass(instance);
    PropertyTable* table = nullptr;
    for (PropertyTable* candidate : m_ScriptTables)
    {
        if (candidate->managedClass == klass)
        {
            table = candidate;
            break;
        }
    }
    if (table == nullptr)
    {
        table = BuildPropertyTable(binding.classID, instance, klass, *component);
        m_ScriptTables.push_back(table);
    }
    // The owner recorded in the curve is the native component, while the address is computed from
    // the managed instance.
    return BindProperty(*table, binding, component, instance, out);
}

int32_t BindingCache::BindComponentProperty(const GenericBinding& binding, Transform* bound, BoundCurve& out)
{
    GameObject* gameObject = GameObjectOf(bound);
    // The class comes from clip data: only the table's classes exist.
    if (gameObject == nullptr || binding.classID >= kAnimationBindingClassCount)
        return kBindingNotBound;
    Component* component = gameObject->QueryComponentByClass(binding.classID);
    if (component == nullptr)
        return kBindingNotBound;
    // A reference to the slot, so the assignment below stores the new table in the cache. The
    // table is built from the first component seen and its offsets are then applied to every
    // component of that class. A class without animatable fields still gets a table, with count 0,
    // and is not examined again.
    PropertyTable*& table = m_ClassTables[binding.classID];
    if (table == nullptr)
        table = BuildPropertyTable(binding.classID, nullptr, nullptr, *component);
    return BindProperty(*table, binding, component, component, out);
}

PropertyTable* BindingCache::BuildPropertyTable(int32_t classKey, ManagedObject* managedObject, ManagedClass* managedClass,
                                                Object& object)
{
    TypeTree tree(kMemTempAlloc);
    BuildObjectTypeTree(object, tree, kNoTransferOptions);
    PropertyCollector collector{managedObject, managedClass};
    // Starts below the root, so the root's own name never becomes part of a key.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        collector.Collect(child, kTopLevelCrc);
    // Find needs ascending keys. The stable sort keeps equal keys in tree order, so the field met
    // first is the one found.
    std::stable_sort(collector.entries.begin(), collector.entries.end(),
                     [](const PropertyEntry& a, const PropertyEntry& b) { return a.attribute < b.attribute; });

    const size_t count = collector.entries.size();
    // Header and entries share one block, so a single free releases both. With 8-byte pointers the
    // header takes 24 bytes and each entry 16, so three entries need 72.
    void* block = QUARN_MALLOC(kMemAnimation, sizeof(PropertyTable) + count * sizeof(PropertyEntry));
    PropertyTable* table = static_cast<PropertyTable*>(block);
    table->managedClass = managedClass;
    table->classKey = classKey;
    table->count = static_cast<uint32_t>(count);
    table->entries = reinterpret_cast<PropertyEntry*>(table + 1);
    if (count != 0)
        std::memcpy(table->entries, collector.entries.data(), count * sizeof(PropertyEntry));
    return table;
}

void BindingCache::FreePropertyTable(PropertyTable* table)
{
    if (table != nullptr)
        QUARN_FREE(kMemAnimation, table);
}

// The tables are found by comparing ManagedClass pointers, which mean nothing once the classes are
// gone. Clearing the list right after freeing makes a second call, such as the one from the
// destructor, harmless.
void BindingCache::FlushScriptTables()
{
    for (PropertyTable* table : m_ScriptTables)
        FreePropertyTable(table);
    m_ScriptTables.clear();
}

BindingCache* GetBindingCache()
{
    return s_BindingCache;
}

void CreateBindingCache()
{
    // A repeated call keeps the existing cache together with its registrations.
    if (s_BindingCache != nullptr)
        return;
    s_BindingCache = QUARN_NEW_ALIGNED(BindingCache, kMemAnimation, 16)();
    ManagedClassesCallbackList& flush = GetManagedClassesCleanupCallbacks();
    if (!flush.Contains(&FlushScriptTablesOfCache))
        flush.Register(&FlushScriptTablesOfCache);
}

void DestroyBindingCache()
{
    if (s_BindingCache == nullptr)
        return;
    // The callback is removed before the cache is deleted, so no cleanup can run against a cache
    // being destroyed.
    GetManagedClassesCleanupCallbacks().Unregister(&FlushScriptTablesOfCache);
    QUARN_DELETE(s_BindingCache, kMemAnimation);
    s_BindingCache = nullptr;
}

uint32_t AnimationNameHash(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

// Reads the current value according to the curve's type. The target address is used without a
// check, so the object it points into must still be alive.
float GetBoundFloat(const BoundCurve& bound)
{
    switch (bound.type)
    {
        case kBoundCurveFloat:
        {
            float value;
            std::memcpy(&value, bound.target, sizeof(value));
            return value;
        }
        case kBoundCurveBool:
            return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0f : 0.0f;
        case kBoundCurveGameObjectActive:
            return static_cast<GameObject*>(bound.object)->IsSelfActive() ? 1.0f : 0.0f;
        // Reached by custom kinds, and by unbound curves, which have no binding and read as 0.
        default:
            return bound.binding != nullptr ? bound.binding->GetFloatValue(bound.custom) : 0.0f;
    }
}

// Writes the value in the form the curve's type needs. The result tells the caller about a change
// only for fields written directly; the other branches return false even if something changed.
bool SetBoundFloat(const BoundCurve& bound, float value)
{
    const bool discrete = DiscreteValueOf(value);
    switch (bound.type)
    {
        case kBoundCurveGameObjectActive:
            static_cast<GameObject*>(bound.object)->SetActive(discrete);
            return false;
        case kBoundCurveBool:
        {
            uint8_t& stored = *static_cast<uint8_t*>(bound.target);
            const uint8_t byte = discrete ? 1 : 0;
            const bool changed = stored != byte;
            stored = byte;
            return changed;
        }
        case kBoundCurveFloat:
        {
            float stored;
            std::memcpy(&stored, bound.target, sizeof(stored));
            // The exact comparison has two special cases: writing 0.0 over -0.0 counts as
            // unchanged although the bits are still stored, and writing NaN counts as a change
            // each time.
            const bool changed = stored != value;
            std::memcpy(bound.target, &value, sizeof(value));
            return changed;
        }
        default:
            if (bound.binding != nullptr)
                bound.binding->SetFloatValue(bound.custom, value);
            return false;
    }
}

InstanceID GetBoundPPtr(const BoundCurve& bound)
{
    if (bound.type == kBoundCurveObjectReference)
        return GetInstanceIDFromManagedObject(ReadReference(bound.target));
    return bound.binding != nullptr ? bound.binding->GetObjectReferenceValue(bound.custom) : kInstanceIDNone;
}

bool SetBoundPPtr(const BoundCurve& bound, InstanceID value)
{
    if (bound.type == kBoundCurveObjectReference)
    {
        ManagedObject* wrapper = GetManagedWrapperForInstanceID(value);
        ManagedObject** slot = static_cast<ManagedObject**>(bound.target);
        // The old reference must be read before the store; afterwards both sides would be equal
        // and no change would ever be reported.
        const bool changed = ReadReference(slot) != wrapper;
        ManagedStoreReference(slot, wrapper);
        return changed;
    }
    if (bound.binding != nullptr)
        bound.binding->SetObjectReferenceValue(bound.custom, value);
    return false;
}
