// The binding cache: the registry of custom animation bindings (one
// IAnimationBinding per custom kind 0-28, registered by the subsystems that
// own animatable properties) and the resolution of a clip's GenericBinding
// into a BoundCurve that reads and writes the animated value.
//
// A float or boolean field of a native component, or of a script
// component's managed object, is bound as a direct address found in a
// property table: the animatable fields of the class's live type tree, each
// keyed by the CRC-32 of its "."-joined field names, sorted by that key as
// unsigned numbers and searched by bisection. Class tables live until the
// cache goes; script tables (one per managed class) until the managed
// classes are dropped, after which they are rebuilt on demand. Custom kinds
// are handed to their registered binding; the active state of a game object
// below the animated root is bound as such.
//
// Identifiers are CRC-32 values (the standard reflected polynomial, as
// zlib's crc32): a path of "/"-joined names below the root (the root is 0),
// an attribute of "."-joined field names.
//
// Main thread only. Nothing is logged: a binding that cannot be resolved
// answers -1 and leaves the curve unbound (type 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"

class Object;
class Transform;
struct GenericBinding;
struct ManagedClass;
struct ManagedObject;

// Value kinds of a resolution, and the refusal.
enum : int32_t
{
    kBindingNotBound = -1,
    kBindingDiscreteValue = 100001,
    kBindingFloatValue = 100002,
};

// The kind of value a BoundCurve designates.
enum BoundCurveType : uint32_t
{
    kBoundCurveUnbound = 0,
    kBoundCurveFloat = 5,
    kBoundCurveBool = 6,
    kBoundCurveGameObjectActive = 7,
    kBoundCurveObjectReference = 9,
    // 21-28: the custom kind of the binding that owns the value.
};

enum
{
    kAnimationCustomBindingCount = 29,
    kAnimationBindingClassCount = 327,
};

// A resolved curve binding. For a custom kind, `custom` is the registered
// binding's own record of what it bound (its property and target).
struct BoundCurve
{
    void* target = nullptr;
    uint32_t type = kBoundCurveUnbound;
    IAnimationBinding* binding = nullptr;
    Object* object = nullptr;
    AnimationBoundCurve custom;
};

struct PropertyEntry
{
    uint32_t attribute;
    // Byte offset in the native object, or in the managed object for script
    // fields.
    uint32_t offset;
    // kBoundCurveFloat, kBoundCurveBool or kBoundCurveObjectReference.
    uint32_t valueType;
    // The engine class of an object-reference field's objects; -1 otherwise.
    int32_t referencedClassID;
};

// One allocation (label Animation): this header, then the entries.
struct PropertyTable
{
    ManagedClass* managedClass;
    int32_t classKey;
    uint32_t count;
    PropertyEntry* entries;

    // The entry of the attribute; null when none.
    const PropertyEntry* Find(uint32_t attribute) const;
};

class BindingCache
{
public:
    struct Registration
    {
        uint32_t classID;
        uint32_t customKind;
    };

    BindingCache();
    ~BindingCache();
    BindingCache(const BindingCache&) = delete;
    BindingCache& operator=(const BindingCache&) = delete;

    // Puts the binding in the kind's slot, replacing an earlier one, and
    // appends the pair unless it is listed already (a class registers again
    // at every start of the engine in the process). A kind outside 0-28 has
    // no slot: refused, nothing stored, false.
    bool RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding);
    // The binding is about to be freed: the slot is emptied when it still
    // holds this binding, and the pair leaves the list.
    void UnregisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding);
    // Every slot emptied and the list cleared (the module that took the
    // registrations goes).
    void ClearBindings();
    IAnimationBinding* GetCustomBinding(int32_t customKind) const;
    const dynamic_array<Registration>& GetRegistrations() const { return m_Registrations; }

    // Resolution of a float curve (out zeroed by the caller): a custom kind
    // through its binding, class 114 a script field, class 95 (the
    // animator's own parameters) 100002 with out left unbound, class 1 the
    // game object's active state below the root, any other class a field of
    // the first component of that class. Returns 100001, 100002 or -1.
    int32_t BindGenericBinding(const GenericBinding& binding, Transform* bound, BoundCurve& out);
    // Resolution of an object-reference curve: a custom kind or a script
    // field; the referenced class ID or -1.
    int32_t BindPPtrBinding(const GenericBinding& binding, Transform* bound, BoundCurve& out);

    int32_t BindCustom(const GenericBinding& binding, Transform* bound, BoundCurve& out);
    int32_t BindScriptField(const GenericBinding& binding, Transform* bound, BoundCurve& out);
    int32_t BindComponentProperty(const GenericBinding& binding, Transform* bound, BoundCurve& out);

    // The table of the native object's class (managedObject null) or of a
    // script component's managed class: every animatable field of the live
    // type tree. The caller owns it (FreePropertyTable).
    static PropertyTable* BuildPropertyTable(int32_t classKey, ManagedObject* managedObject, ManagedClass* managedClass,
                                             Object& object);
    static void FreePropertyTable(PropertyTable* table);

    // Frees the script tables (the managed classes went); class tables stay.
    void FlushScriptTables();
    size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
    const PropertyTable* GetClassTable(int32_t classID) const;

    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

private:
    dynamic_array<Registration> m_Registrations;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<PropertyTable*> m_ClassTables;
    dynamic_array<PropertyTable*> m_ScriptTables;
    uint32_t m_IsActiveHash;
};

// The process's cache: made by the start-up table (order 0) and freed at
// shut-down; null before and after.
BindingCache* GetBindingCache();
// The start-up and shut-down steps themselves (the tests run them around a
// cache of their own).
void CreateBindingCache();
void DestroyBindingCache();

// The CRC-32 of a text, as paths and attributes are keyed.
uint32_t AnimationNameHash(const char* text);

// Value access. Get: a float field reads as is; a boolean 1 or 0; a game
// object's own active flag 1 or 0; a custom kind through its binding.
float GetBoundFloat(const BoundCurve& bound);
// Set: the discrete value is v > 0.001 or v < -0.001. A float field stores v
// and a boolean the discrete value, each reporting whether the stored value
// changed (floats compared exactly); the active state is set from the
// discrete value and a custom kind is handed to its binding, both reporting
// no change.
bool SetBoundFloat(const BoundCurve& bound, float value);
// An object-reference script field: the instance ID of the object behind the
// managed reference (0 for none); a custom kind through its binding.
InstanceID GetBoundPPtr(const BoundCurve& bound);
// Stores the object's managed wrapper (made when missing) and reports
// whether the reference changed; a custom kind is handed to its binding and
// reports no change.
bool SetBoundPPtr(const BoundCurve& bound, InstanceID value);
