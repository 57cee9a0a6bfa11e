// The script cache: one reference-counted record per script class that says
// what kind of script the class is and which of the engine's message methods
// it defines. Every lookup by name and every signature check of a class
// happens once, when its record is built; script components and coroutines
// then call a message method by indexing the record's method array with a
// slot number.
//
// The method array holds the 29 message slots (ScriptMethodSlot) followed by
// one entry per built-in message of the message handler, in message index
// order. An entry is null when the class has no such method or the method
// was refused (wrong parameters, a coroutine where none may be); refusals
// are logged once, while building, with the context object's instance ID.
//
// Life: the scripting manager's script-cache map holds the first reference
// of every record it knows (MonoManager.h). Each script asset and each
// script component that uses a record takes one more with RetainScriptCache
// and gives it back with ReleaseScriptCache; when only the map's reference
// is left, the map drops the record and it is freed. A record no map took
// (built while no scripting manager was registered, or beside the map's own
// record of its class) keeps its first reference unowned: it is freed when
// that reference is the only one left.
//
// Records are built on the main thread, or on the loading thread while a
// script component is produced for loading; the map is guarded by its own
// lock and the counts change atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
struct ManagedClass;
struct ManagedMethod;
struct ScriptFieldCommandCache;

// What a script class can be used as. Only 0, 1 and 2 give a component or
// script object a managed instance.
enum ScriptType : int32_t
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    // Accepted as valid; never produced by the builder.
    kScriptTypeEditorScriptableObject = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassMissing = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

bool IsValidScriptType(int32_t scriptType);
// The message for a script type that cannot be used ("" for 0, 1 and 2, and
// for a value outside the table); an empty class name reads "Unknown".
std::string GetScriptTypeErrorMessage(int32_t scriptType, const char* className);

// The message slots.
enum ScriptMethodSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotInternalAwake = 4,
    // Start and Main when they are no coroutines.
    kSlotStartPlain = 5,
    kSlotMainPlain = 6,
    kSlotOnRenderObject = 7,
    kSlotOnEnable = 8,
    kSlotOnDisable = 9,
    kSlotOnDisableInternal = 10,
    // Start and Main, coroutines or not.
    kSlotStart = 11,
    kSlotMain = 12,
    kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14,
    kSlotOnGUI = 15,
    kSlotOnValidate = 16,
    kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18,
    kSlotOnDestroy = 19,
    kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21,
    // Filled by the animator module at start-up (RegisterScriptMessageSlot).
    kSlotFirstAnimatorSlot = 22,
    kScriptMethodSlotCount = 29,
};

// Decides whether a method found for a slot may be used: answers the method
// or null (and logs why not). The context gives the instance ID of the
// messages.
typedef ManagedMethod* (*ScriptMethodChecker)(ManagedMethod* method, ManagedClass* klass, InstanceID context);
// Told the name and method of every instance method that carries the RPC
// attribute, most derived class first.
typedef void (*ScriptRPCMethodCallback)(const char* name, ManagedMethod* method);

struct MonoScriptCache
{
    MonoScriptCache();

    std::atomic<int32_t> refCount;
    // Null for a missing class.
    ManagedClass* klass;
    // kScriptMethodSlotCount entries, then one per built-in message; empty
    // for a class that cannot be used.
    dynamic_array<ManagedMethod*> methods;
    int32_t scriptType;
    // Where the record sits in the scripting manager's map.
    ManagedClass* classKey;
    // A scripting manager's map took the first reference (set once, under
    // the map's lock, when the record is entered).
    std::atomic<bool> inMap;
    // The class derives from the engine's StateMachineBehaviour.
    bool isStateMachineBehaviour;
    // The class carries SharedBetweenAnimatorsAttribute.
    bool sharedBetweenAnimators;
    // The class's script field command lists (ScriptFieldSerialization.h):
    // null until the first script field transfer, then installed once by
    // compare-and-swap and freed with the record.
    std::atomic<ScriptFieldCommandCache*> fieldCommands;

    // A method of a slot or of a built-in message (kScriptMethodSlotCount +
    // message index); null outside the array.
    ManagedMethod* GetMethod(int index) const
    {
        return static_cast<size_t>(index) < methods.size() ? methods[static_cast<size_t>(index)] : nullptr;
    }

    // A new record for the class, with count 1 and not in the map.
    static MonoScriptCache* Build(ManagedClass* klass, InstanceID context);
};

// The map's record for the class, else a new one (not retained, not in the
// map). The context object's instance ID goes with the build's messages; it
// may be null.
MonoScriptCache* GetOrBuildScriptCache(ManagedClass* klass, Object* context);
// Adds a reference and enters the record in the scripting manager's map
// under its class key when the map has none for it.
void RetainScriptCache(MonoScriptCache* cache);
// Gives a reference back; when only the map's is left the map drops the
// record, which frees it, and when only the unowned first reference of a
// record no map took is left, the record is freed. Null is ignored.
void ReleaseScriptCache(MonoScriptCache* cache);
// Frees a record whose count reached 0 (the scripting manager's map uses it
// when it goes away).
void FreeScriptCache(MonoScriptCache* cache);

// Start-up registration by other modules: the name and checker of one of the
// animator's slots (22-28), and the networking module's RPC callback.
void RegisterScriptMessageSlot(int slot, ScriptMethodChecker checker, const char* name);
void SetRPCMethodCallback(ScriptRPCMethodCallback callback);
ScriptRPCMethodCallback GetRPCMethodCallback();
// The name of a slot; null for a slot without one.
const char* GetScriptMethodSlotName(int slot);

// Whether the method takes exactly `count` parameters, each System.Object or
// a class that the expected class is or derives from. A mismatch logs the
// count or type message with the context's instance ID.
bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* const* expected, int count,
                               InstanceID context);
bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               InstanceID context);
bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               ManagedClass* third, InstanceID context);
bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               ManagedClass* third, ManagedClass* fourth, InstanceID context);

// Whether the method's declared return class is the core library's
// System.Collections.IEnumerator.
bool ManagedMethodReturnsEnumerator(const ManagedMethod* method);

// The source name that script errors found while building are logged with.
extern const char* const kMonoScriptCacheFile; // "Runtime/Mono/MonoScriptCache"
