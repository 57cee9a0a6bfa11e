/*
 * Implements the engine's scripting bridge as a thin, stateless layer: calls either forward to the
 * managed runtime, the core class table, the scripting manager or a script object, or answer with
 * a neutral value when the object asked about is of the wrong kind. Two narrowing helpers near the
 * top decide what counts as a script component or a script asset, and the methods for those go
 * through them first. Managed allocations that can fail pass through one catching helper, so a
 * runtime exception turns into null. Calls into managed methods are built as a scripting
 * invocation, with arguments added in order before it is invoked. The longest path is the heap
 * walk, which gathers wrappers from the instance ID map, marks them through three runtime
 * callbacks and only then reports.
 */
#include "Runtime/Mono/MonoScriptingBridge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// The message goes through "%s" so that the raise cuts it like any other.
[[noreturn]] void RaiseNullReferenceWithFormat(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
// Turns the variadic call into the va_list that the raising function takes. Callers pass "%s" with
// the message as its argument, so a percent sign inside a message such as "50%d" is plain text and
// reads no argument that was never passed.
void RaiseNullReferenceWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

[[noreturn]] void RaiseQuarnWithFormat(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void RaiseQuarnWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseQuarnExceptionV(format, arguments);
}

// Accepts an object only when its class ID is exactly CLASS_MonoBehaviour, then casts. Null and
// objects of other classes give null, which lets the callers below use one test for "no object"
// and "not a script component".
MonoBehaviour* AsScriptComponent(Object* object)
{
    return object != nullptr && object->GetClassID() == CLASS_MonoBehaviour ? dynamic_cast<MonoBehaviour*>(object) : nullptr;
}

// The same narrowing for script assets: a script component passed here gives null, just as an
// asset does in AsScriptComponent.
MonoScript* AsScriptAsset(Object* object)
{
    return object != nullptr && object->GetClassID() == CLASS_MonoScript ? dynamic_cast<MonoScript*>(object) : nullptr;
}

// Backs the texts the bridge hands out by pointer.
const char* KeepText(std::string text)
{
    // One buffer for each thread, so threads don't overwrite each other's text. Within a thread
    // the next call replaces the string, and a pointer from an earlier call must not be used after
    // it; a caller that needs both the short and the full class name has to copy the first.
    thread_local std::string s_Text;
    s_Text = std::move(text);
    return s_Text.c_str();
}

// Runs the allocation inside the runtime's catch. If it raises, the assignment to made never
// happens and the initial null is returned, while the caught exception stays in a local that
// nobody reads.
template<class F>
ManagedObject* MadeOrNull(F&& make)
{
    ManagedObject* made = nullptr;
    ManagedObject* exception = nullptr;
    mr::CatchInto(&exception, [&made, &make] { made = make(); });
    return made;
}
}

ScriptingGCHandle MonoScriptingBridge::ManagedGCHandleNewPinned(ScriptingObjectPtr object)
{
    return mr::GCHandleNewPinned(object);
}

void MonoScriptingBridge::ManagedGCHandleFree(ScriptingGCHandle handle)
{
    mr::GCHandleFree(handle);
}

void MonoScriptingBridge::ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper)
{
    ManagedObjectSetNative(wrapper, nullptr);
}

bool MonoScriptingBridge::ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // The leading :: picks the free function. Without it the name would resolve to this very
    // method, which would call itself without end; the same holds for the other members here that
    // share a name with a free function.
    return ::ManagedClassIsSubclassOf(klass, base);
}

const char* MonoScriptingBridge::ManagedClassGetName(ScriptingClassPtr klass)
{
    // A null class gives an empty string, so callers can compare or print the result without a
    // null test.
    return klass != nullptr ? ::ManagedClassGetName(klass) : "";
}

const char* MonoScriptingBridge::ManagedClassGetNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? ::ManagedClassGetNamespace(klass) : "";
}

ScriptingDomainPtr MonoScriptingBridge::ManagedDomainGet()
{
    return mr::DomainGet();
}

void MonoScriptingBridge::ManagedThreadAttach(ScriptingDomainPtr domain)
{
    mr::ThreadAttach(domain);
}

void MonoScriptingBridge::ManagedThreadDetach()
{
    if (ManagedThread* thread = mr::ThreadCurrent())
        mr::ThreadDetach(thread);
}

void MonoScriptingBridge::RaiseNullReferenceException(const char* message)
{
    // A null message becomes an empty text, because "%s" must not be given a null pointer.
    RaiseNullReferenceWithFormat("%s", message != nullptr ? message : "");
}

void MonoScriptingBridge::RaiseQuarnException(const char* message)
{
    RaiseQuarnWithFormat("%s", message != nullptr ? message : "");
}

ScriptingClassPtr MonoScriptingBridge::ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject)
{
    return mr::TypeObjectGetClass(typeObject);
}

ScriptingClassPtr MonoScriptingBridge::ManagedObjectGetClass(ScriptingObjectPtr object)
{
    return object != nullptr ? mr::ObjectGetClass(object) : nullptr;
}

std::string MonoScriptingBridge::ManagedStringToUTF8(ScriptingStringPtr string)
{
    return ManagedStringToUtf8(string);
}

ScriptingObjectPtr MonoScriptingBridge::ManagedBoxInt32(int32_t value)
{
    return MadeOrNull([value] { return ManagedValueBox(mr::ClassOf<int32_t>(), &value); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedBoxFloat(float value)
{
    return MadeOrNull([value] { return ManagedValueBox(mr::ClassOf<float>(), &value); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedStringFromUtf8Length(const char* text, size_t length)
{
    // The length decides where the text ends: "abcdef" with length 3 makes the managed string
    // "abc".
    return MadeOrNull([text, length] { return mr::StringFromUtf8(text, length); });
}

ScriptingObjectPtr MonoScriptingBridge::ManagedObjectArrayNew(int32_t length)
{
    // A length the runtime refuses, such as -1, comes back as null through MadeOrNull and raises
    // nothing in the caller.
    return MadeOrNull([length] { return ManagedArrayNew(mr::ClassOf<ManagedObject>(), length); });
}

void MonoScriptingBridge::ManagedArraySetReference(ScriptingObjectPtr array, int32_t index, ScriptingObjectPtr value)
{
    ManagedArray* managed = static_cast<ManagedArray*>(array);
    // The null test has to come first, since the length is read from the array. For an array of
    // length 2 the indices 0 and 1 pass, while -1 and 2 are dropped silently.
    if (managed == nullptr || index < 0 || index >= ManagedArrayLength(managed))
        return;
    ::ManagedArraySetReference(managed, index, value);
}

ScriptingObjectPtr MonoScriptingBridge::GetOrCreateManagedWrapper(Object* object)
{
    return ManagedWrapperForObject(object);
}

ScriptingClassPtr MonoScriptingBridge::GetManagedClassForClassID(int32_t classID)
{
    return ::GetManagedClassForClassID(classID);
}

ScriptingClassPtr MonoScriptingBridge::GetCoreMonoBehaviourClass()
{
    return GetCoreManagedClasses().monoBehaviour;
}

// Works in two steps: the switch picks the method from the core class table, then the arguments
// are added in the form that method takes. Camera callbacks get one object, the others get the
// integers as they are; for example, scene loaded with {3, 0} is invoked with the two integers 3
// and 0.
void MonoScriptingBridge::InvokeCoreStaticMethod(CoreManagedMethod method, const int32_t* args, size_t argCount)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    ManagedMethod* target = nullptr;
    switch (method)
    {
        case kCoreMethodSceneLoaded:
            target = core.sceneManagerSceneLoaded;
            break;
        case kCoreMethodSceneUnloaded:
            target = core.sceneManagerSceneUnloaded;
            break;
        case kCoreMethodActiveSceneChanged:
            target = core.sceneManagerActiveSceneChanged;
            break;
        case kCoreMethodDoSendMouseEvents:
            target = core.doSendMouseEvents;
            break;
        case kCoreMethodCameraFireOnPreCull:
            target = core.cameraFireOnPreCull;
            break;
        case kCoreMethodCameraFireOnPreRender:
            target = core.cameraFireOnPreRender;
            break;
        case kCoreMethodCameraFireOnPostRender:
            target = core.cameraFireOnPostRender;
            break;
        // The count is no method. It leaves the target null, so the call ends at the test below;
        // listing it keeps the switch complete for the enum.
        case kCoreManagedMethodCount:
            break;
    }
    if (target == nullptr)
        return;
    ScriptingInvocation invocation(target);
    if (method == kCoreMethodCameraFireOnPreCull || method == kCoreMethodCameraFireOnPreRender ||
        method == kCoreMethodCameraFireOnPostRender)
    {
        // The camera goes by its managed wrapper.
        Object* camera = argCount > 0 && args != nullptr ? Object::IDToPointer(args[0]) : nullptr;
        // For the camera callbacks args[0] is an instance ID, and integers after it are not used.
        // The argument is added even when no camera is found, so the method still gets its one
        // parameter: ID 0 calls it with null.
        invocation.arguments.AddObject(static_cast<ManagedObject*>(ManagedWrapperForObject(camera)));
        invocation.Invoke(nullptr);
        return;
    }
    for (size_t i = 0; i < argCount && args != nullptr; ++i)
        invocation.arguments.AddInt(args[i]);
    invocation.Invoke(nullptr);
}

bool MonoScriptingBridge::InvokeStartupMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                              const char* methodName)
{
    ManagedClass* klass = ManagedClassFromName(assemblyName, nameSpace, className);
    if (klass == nullptr)
        return false;
    // Only this one method is considered. If the lookup gives an overload that takes parameters,
    // the result is false even when the class also has a parameterless one.
    ManagedMethod* method = ManagedClassFindMethodAnyCount(klass, methodName);
    // The first method of the name could be an instance method or one that
    // needs arguments: calling it without a target or arguments would hand
    // it garbage.
    if (method == nullptr || ManagedMethodIsInstance(method) || ManagedMethodParameterCount(method) != 0)
        return false;
    ScriptingInvocation invocation(method);
    invocation.Invoke(nullptr);
    // True means that the method was called, not that it succeeded: an exception inside it is
    // logged by the invocation and does not change the result.
    return true;
}

int32_t MonoScriptingBridge::GetScriptExecutionOrder(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    // Zero serves both as the order of anything without a script and as an order a script may
    // really have, so callers can't tell the two apart.
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

ScriptingClassPtr MonoScriptingBridge::GetScriptComponentClass(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    return behaviour != nullptr ? behaviour->GetManagedClass() : nullptr;
}

const char* MonoScriptingBridge::GetScriptClassName(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    // Without a managed class there is no name to give, and the answer is null, not the empty
    // string that the class name methods above return. Callers must test for it.
    if (behaviour == nullptr || behaviour->GetManagedClass() == nullptr)
        return nullptr;
    return KeepText(behaviour->GetScriptClassName());
}

const char* MonoScriptingBridge::GetScriptFullClassName(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    if (behaviour == nullptr || behaviour->GetManagedClass() == nullptr)
        return nullptr;
    return KeepText(behaviour->GetScriptFullClassName());
}

bool MonoScriptingBridge::IsScriptComponentDestroying(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    return behaviour != nullptr && behaviour->IsDestroying();
}

void MonoScriptingBridge::BindScriptComponent(Object* scriptComponent, Object* scriptAsset, ScriptingClassPtr klass)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    if (behaviour == nullptr)
        return;
    // The asset takes precedence: when one is given, klass is ignored. The component receives the
    // asset's instance ID, not the pointer.
    if (scriptAsset != nullptr)
        behaviour->SetScript(scriptAsset->GetInstanceID());
    else
        behaviour->SetScriptClass(klass);
}

void MonoScriptingBridge::BindScriptComponentAtLoad(Object* scriptComponent, InstanceIDValue scriptID, ScriptingClassPtr klass,
                                                    Object* scriptAsset, ScriptingObjectPtr managedInstance)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    if (behaviour == nullptr)
        return;
    MonoScript* script = AsScriptAsset(scriptAsset);
    MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
    // The cache of the script asset is preferred. Only when the asset is absent, is no script or
    // has no cache is one obtained from the class, so klass acts as the fallback. With neither,
    // the component is bound with a null cache.
    if (cache == nullptr && klass != nullptr)
        cache = GetOrBuildScriptCache(klass, scriptComponent);
    behaviour->BindScriptAtLoad(scriptID, cache, managedInstance);
}

namespace
{
// The managed engine objects the heap reaches. Every native object holds its
// wrapper through a pinned handle, so a wrapper counts as reached when a
// block of the heap other than the handle tables refers to it (a field, an
// array or collection element, class statics), or when a further strong or
// pinned handle holds it. The blocks are looked at whole: a block the
// collector still holds only because a finalizer is pending keeps what it
// refers to for one more collection.
struct HeapWrapper
{
    InstanceIDValue instanceID;
    // Counts strong and pinned handles, including the one the native object itself holds. A count
    // of 1 is therefore the normal state and says nothing about managed code.
    uint32_t handles;
    bool reached;
};

// State shared by the three callbacks, which get it as an untyped pointer. Wrappers and the
// address range must be filled before the walks begin, and handleBlocks before the heap blocks are
// visited.
struct HeapEngineObjectWalk
{
    std::unordered_map<const void*, HeapWrapper> wrappers;
    std::unordered_set<const void*> handleBlocks;
    // The range starts inverted, so the first wrapper sets both ends. It lets the scan reject most
    // words with two comparisons before any hash lookup.
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
};

void NoteHandleBlock(const void* block, void* walkData)
{
    static_cast<HeapEngineObjectWalk*>(walkData)->handleBlocks.insert(block);
}

// Handle targets that are not a known wrapper are ignored; find is used so that they add no entry.
void CountWrapperHandle(ManagedObject* target, void* walkData)
{
    HeapEngineObjectWalk& walk = *static_cast<HeapEngineObjectWalk*>(walkData);
    auto found = walk.wrappers.find(target);
    if (found != walk.wrappers.end())
        ++found->second.handles;
}

// Under the collector's lock: looks up, allocates nothing.
void FindWrapperReferences(const void* block, size_t bytes, void* walkData)
{
    HeapEngineObjectWalk& walk = *static_cast<HeapEngineObjectWalk*>(walkData);
    // The handle tables hold a pointer to every wrapper through its native object's own handle.
    // Scanning them would mark all wrappers as reached.
    if (walk.handleBlocks.count(block) != 0)
        return;
    const uintptr_t* words = static_cast<const uintptr_t*>(block);
    // Reads the block word by word without knowing its layout, and a remainder smaller than a word
    // is left out. A match needs the exact start address of a wrapper, and a plain number that
    // happens to equal one counts as a reference too.
    for (size_t i = 0; i < bytes / sizeof(uintptr_t); ++i)
    {
        const uintptr_t word = words[i];
        // Both ends of the range are wrapper addresses, so they must pass the test. A word equal
        // to the block's own address is skipped, since a wrapper that refers only to itself is not
        // reached by anything else.
        if (word < walk.lowest || word > walk.highest || word == reinterpret_cast<uintptr_t>(block))
            continue;
        auto found = walk.wrappers.find(reinterpret_cast<const void*>(word));
        if (found != walk.wrappers.end())
            found->second.reached = true;
    }
}
}  // namespace

void MonoScriptingBridge::CollectManagedHeapEngineObjects(void (*report)(InstanceIDValue id, void* userData), void* userData)
{
    if (report == nullptr || !mr::HeapIsInitialized())
        return;
    HeapEngineObjectWalk walk;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    // Room for one wrapper per object is the upper limit, as objects without a wrapper are
    // skipped.
    walk.wrappers.reserve(map->Size());
    for (InstanceIDMap::iterator it = map->begin(); it != map->end(); ++it)
    {
        const Object* object = it->object;
        ManagedObject* wrapper = object != nullptr ? object->GetCachedScriptingObject() : nullptr;
        if (wrapper == nullptr)
            continue;
        walk.wrappers.emplace(wrapper, HeapWrapper{object->GetInstanceID(), 0, false});
        walk.lowest = std::min(walk.lowest, reinterpret_cast<uintptr_t>(wrapper));
        walk.highest = std::max(walk.highest, reinterpret_cast<uintptr_t>(wrapper));
    }
    if (walk.wrappers.empty())
        return;
    // The order matters: the table blocks have to be known before the heap is walked, because
    // FindWrapperReferences skips them by looking them up.
    mr::GCHandleForEachTableBlock(&NoteHandleBlock, &walk);
    mr::GCHandleForEachStrongTarget(&CountWrapperHandle, &walk);
    mr::HeapForEachReachableBlock(&FindWrapperReferences, &walk);
    for (const auto& entry : walk.wrappers)
    {
        // Reporting waits until the walks are over, so the callback does not run inside them. A
        // wrapper with one handle and no reference is left out; one with two handles is reported
        // even if no block refers to it.
        if (entry.second.reached || entry.second.handles > 1)
            report(entry.second.instanceID, userData);
    }
}

bool MonoScriptingBridge::NotifyScriptUnload(Object* scriptComponent)
{
    MonoBehaviour* behaviour = AsScriptComponent(scriptComponent);
    return behaviour != nullptr && behaviour->WillUnloadScriptableObject();
}

Object* MonoScriptingBridge::GetScriptAssetForClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
}

// Maps the script type to a check code. The usable type becomes 0, four types pass through as they
// are so that the caller can tell the reasons apart, and whatever else there is, including an
// object that is no script asset, collapses into "not derived".
int32_t MonoScriptingBridge::GetScriptClassCheckCode(Object* scriptAsset)
{
    MonoScript* script = AsScriptAsset(scriptAsset);
    if (script == nullptr)
        return kScriptTypeClassNotDerived;
    const int32_t type = script->GetScriptType();
    switch (type)
    {
        case kScriptTypeMonoBehaviour:
            return 0;
        case kScriptTypeNotInitialized:
        case kScriptTypeClassIsAbstract:
        case kScriptTypeClassIsInterface:
        case kScriptTypeClassIsGeneric:
            return type;
        default:
            return kScriptTypeClassNotDerived;
    }
}

bool MonoScriptingBridge::IsEditorScript(Object* scriptAsset)
{
    MonoScript* script = AsScriptAsset(scriptAsset);
    return script != nullptr && script->IsEditorScript();
}

const char* MonoScriptingBridge::GetScriptAssetName(Object* scriptAsset)
{
    MonoScript* script = AsScriptAsset(scriptAsset);
    return script != nullptr ? script->GetScriptClassName() : "";
}

Object* MonoScriptingBridge::FindScriptAssetByClassName(const char* className)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
}

ScriptingClassPtr MonoScriptingBridge::GetScriptAssetClass(Object* scriptAsset)
{
    MonoScript* script = AsScriptAsset(scriptAsset);
    return script != nullptr ? script->GetManagedClass() : nullptr;
}

void MonoScriptingBridge::ResolveReferencesAfterLoad()
{
    ResolveDeferredScriptReferences();
}

Object* MonoScriptingBridge::CreateScriptAssetForClass(ScriptingClassPtr klass)
{
    return CreateMonoScriptForClass(klass);
}

ScriptingClassPtr MonoScriptingBridge::GetDisallowMultipleClass(ScriptingClassPtr klass)
{
    return GetDisallowMultipleClassOf(klass);
}

// Returns how many classes were found, which can exceed max: with three valid types and max 2, two
// are written and 3 is returned. A caller can pass a null out to learn the size first, and must
// not read more than max entries afterwards.
size_t MonoScriptingBridge::GetRequiredComponentTypes(ScriptingClassPtr klass, ScriptingClassPtr* out, size_t max)
{
    ManagedArray* types = reinterpret_cast<ManagedArray*>(GetRequiredComponentsOfClass(klass));
    if (types == nullptr)
        return 0;
    size_t count = 0;
    const int32_t length = ManagedArrayLength(types);
    for (int32_t i = 0; i < length; ++i)
    {
        ManagedObject* type = ManagedArrayGetReference(types, i);
        ManagedClass* required = type != nullptr ? mr::TypeObjectGetClass(type) : nullptr;
        // Null entries and types without a class are neither written nor counted, so the output
        // has no gaps: {A, null, B} gives A, B and the count 2.
        if (required == nullptr)
            continue;
        if (count < max && out != nullptr)
            out[count] = required;
        ++count;
    }
    return count;
}

MonoScriptingBridge& GetMonoScriptingBridge()
{
    // Built on the first call and shared from then on, so every caller gets the same address.
    static MonoScriptingBridge s_Bridge;
    return s_Bridge;
}
