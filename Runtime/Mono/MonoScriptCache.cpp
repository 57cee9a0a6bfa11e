/*
 * Builds and counts the records that hold what the engine needs to know about a script class: its
 * script type, its callable methods and a few class traits. Build sorts a class into a type,
 * indexes its methods by name, then fills one table with the fixed slots first and the built-in
 * messages after them, dropping methods whose signature does not fit. Records are shared through
 * the scripting manager's map, so callers get one with GetOrBuildScriptCache, then pair
 * RetainScriptCache with ReleaseScriptCache. The slot table and the RPC callback are global and
 * are read only while a record is being built, so they have to be set up before the classes
 * concerned are cached.
 */
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"

const char* const kMonoScriptCacheFile = "Runtime/Mono/MonoScriptCache";

namespace
{
// Script errors found while caching a class (a script compile error, which
// reads as an error).
constexpr int kCacheErrorMode = kLogModeScriptCompileError | kLogModeLog;

// Null while there is no scripting manager, so each user has to cope without the common classes.
// The pointer leads into the manager and must not outlive it.
const CommonManagedClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

ManagedClass* ParameterClass(const ManagedMethod* method, int index)
{
    const ManagedType* type = ManagedMethodGetParameterType(method, index);
    return type != nullptr ? ManagedClassFromType(type) : nullptr;
}

// The null test on the class matters: without it a null parameter class would match a systemObject
// that is itself null.
bool IsSystemObject(const ManagedClass* klass)
{
    const CommonManagedClasses* common = CommonClasses();
    return klass != nullptr && common != nullptr && klass == common->systemObject;
}

const char* ClassNameOrEmpty(const ManagedClass* klass)
{
    return klass != nullptr ? ManagedClassGetName(klass) : "";
}

// The line comes from the caller as a fixed value and not from __LINE__, so moving code in this
// file does not change what the log shows.
void LogCacheError(const std::string& message, int line, InstanceID context)
{
    DebugLog(message.c_str(), 0, kMonoScriptCacheFile, line, kCacheErrorMode, context);
}

// --- The slot checkers ---

ManagedMethod* CheckOnRenderImage(ManagedMethod* method, ManagedClass* klass, InstanceID context)
{
    ManagedClass* renderTexture = GetCoreManagedClasses().renderTexture;
    return CheckMethodParameterTypes(method, klass, renderTexture, renderTexture, context) ? method : nullptr;
}

ManagedMethod* CheckOnSerializeNetworkView(ManagedMethod* method, ManagedClass* klass, InstanceID context)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    ManagedClass* const justStream[] = {core.bitStream};
    // The one-parameter form takes the stream alone. Every other count goes to the two-parameter
    // check, so a method with none or three is refused with a message that asks for exactly 2.
    if (ManagedMethodParameterCount(method) == 1)
        return CheckMethodParameterTypes(method, klass, justStream, 1, context) ? method : nullptr;
    return CheckMethodParameterTypes(method, klass, core.bitStream, core.networkMessageInfo, context) ? method : nullptr;
}

ManagedMethod* CheckOnNetworkInstantiate(ManagedMethod* method, ManagedClass* klass, InstanceID context)
{
    ManagedClass* const info[] = {GetCoreManagedClasses().networkMessageInfo};
    return CheckMethodParameterTypes(method, klass, info, 1, context) ? method : nullptr;
}

ManagedMethod* CheckOnAudioFilterRead(ManagedMethod* method, ManagedClass* klass, InstanceID context)
{
    // Without a scripting manager both expected classes are null, and then only parameters
    // declared as the system object could match. As that too needs the manager, the method is
    // refused.
    const CommonManagedClasses* common = CommonClasses();
    ManagedClass* floatArray = common != nullptr ? common->floatArray : nullptr;
    ManagedClass* int32 = common != nullptr ? common->int32 : nullptr;
    return CheckMethodParameterTypes(method, klass, floatArray, int32, context) ? method : nullptr;
}

struct SlotEntry
{
    const char* name;
    ScriptMethodChecker checker;
};

// The position in this table is the slot number, so entries must keep the order of the slot
// constants. Start and Main each appear twice: one slot accepts coroutines and the other only
// plain methods. A null checker means the general rules of CheckSlotMethod apply, and Build passes
// over an entry without a name.
SlotEntry s_Slots[kScriptMethodSlotCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckOnRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckOnSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckOnNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckOnAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
};

ScriptRPCMethodCallback s_RPCCallback = nullptr;

// The instance methods of a class and its bases up to the engine's Object,
// by name: the most derived class's method of a name wins, and within one
// class the first one listed.
class MethodsByName
{
public:
    explicit MethodsByName(ManagedClass* klass) : m_Entries(kMemTempAlloc)
    {
        // The chain runs from the class itself up to and including the engine's Object. If that
        // class is not known, the walk goes on to the root.
        dynamic_array<ManagedClass*> chain(kMemTempAlloc);
        ManagedClass* engineObject = GetCoreManagedClasses().object;
        for (ManagedClass* c = klass; c != nullptr; c = ManagedClassGetParent(c))
        {
            chain.push_back(c);
            if (c == engineObject)
                break;
        }
        dynamic_array<ManagedMethod*> methods(kMemTempAlloc);
        // Most basic class first: a later class's entry of a name replaces
        // the earlier one.
        for (size_t depth = chain.size(); depth > 0; --depth)
        {
            methods.clear();
            ManagedClassGetMethods(chain[depth - 1], methods);
            for (ManagedMethod* method : methods)
            {
                // For Player derived from Base, entries of Base get depth 2 and those of Player
                // depth 1. Static methods are left out, so they can never fill a slot or receive a
                // message.
                if (method != nullptr && ManagedMethodIsInstance(method))
                    m_Entries.push_back(Entry{ManagedMethodGetName(method), method, static_cast<uint32_t>(depth)});
            }
        }
        // Group by name; within a name the entries keep their walk order.
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // The name must not be null, because it is compared with strcmp. Build skips unnamed slots and
    // messages before it calls this.
    ManagedMethod* Find(const char* name) const
    {
        const Entry* first = std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                                              [](const Entry& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
        // The entries of one name form a single run after the sort. For an absent name the run is
        // empty and first equals last.
        const Entry* last = first;
        while (last != m_Entries.end() && std::strcmp(last->name, name) == 0)
            ++last;
        // The last entry of the run belongs to the most derived class only because the sort is
        // stable. If Base and Player both declare Update, the run holds depths 2 and 1, so depth 1
        // wins and Player's method is returned. Overloads in Player share that depth, and the
        // first one listed is taken.
        if (first == last)
            return nullptr;
        // The most derived declaring class has the smallest depth; the first
        // of its entries wins.
        const uint32_t winningDepth = (last - 1)->depth;
        for (const Entry* entry = first; entry != last; ++entry)
        {
            if (entry->depth == winningDepth)
                return entry->method;
        }
        return nullptr;
    }

private:
    struct Entry
    {
        const char* name;
        ManagedMethod* method;
        uint32_t depth;  // 1 for the class itself
    };
    // Names are kept as pointers, not copies. The index is a local of Build and is gone when the
    // record is finished.
    dynamic_array<Entry> m_Entries;
};

ManagedMethod* CheckSlotMethod(int slot, ManagedMethod* method, ManagedClass* klass, InstanceID context)
{
    const SlotEntry& entry = s_Slots[slot];
    // A slot with its own checker skips the rules below, including the one about coroutines.
    if (entry.checker != nullptr)
        return entry.checker(method, klass, context);
    if (ManagedMethodParameterCount(method) > 0)
    {
        LogCacheError(std::string("Script error (") + ClassNameOrEmpty(klass) + "): " + entry.name + "() can not take parameters.",
                      465, context);
        return nullptr;
    }
    if (ManagedMethodReturnsEnumerator(method))
    {
        // An enumerator Start is kept in the slot that can run it as a coroutine and left out of
        // the plain one. The plain slots stay silent about it because the method is in use through
        // the other slot. A Start that returns nothing passes for both.
        if (slot == kSlotStart || slot == kSlotMain)
            return method;
        if (slot != kSlotStartPlain && slot != kSlotMainPlain)
            LogCacheError(std::string("Script error (") + ClassNameOrEmpty(klass) + "): " + entry.name + "() can not be a coroutine.",
                          475, context);
        return nullptr;
    }
    return method;
}

// The type name a refused message parameter is told to have.
std::string MessageParameterTypeName(const MessageIdentifier& message)
{
    // Codes above 0 and below kMessageParameterInt are native class IDs here. For any other code,
    // or an ID the registry does not know, the message's script class name is used, which may be
    // missing.
    const int32_t code = message.parameterType;
    if (code > 0 && code < kMessageParameterInt && ClassRegistry::FindClass(code) != nullptr)
        return ClassRegistry::ClassIDToName(code);
    return message.scriptParameterClass != nullptr ? message.scriptParameterClass : "";
}

bool MessageParameterFits(const MessageIdentifier& message, ManagedClass* parameter)
{
    if (parameter == nullptr)
        return false;
    // A match by name settles the question, but a mismatch does not: the tests below can still
    // accept the parameter.
    if (message.scriptParameterClass != nullptr)
    {
        const CommonManagedClasses* common = CommonClasses();
        ManagedImage* engineImage = common != nullptr ? common->engineImage : nullptr;
        ManagedClass* named = ManagedImageFindClass(engineImage, "QuarnEngine", message.scriptParameterClass);
        if (named != nullptr && named == parameter)
            return true;
    }
    // A parameter declared as the system object fits whatever the message carries, so it is
    // accepted before the code is looked at.
    if (IsSystemObject(parameter))
        return true;
    const int32_t code = message.parameterType;
    if (code < kMessageParameterInt)
    {
        if (code > 0 && ClassRegistry::FindClass(code) != nullptr)
        {
            // A negative ID means no native class to compare, so the parameter is refused.
            // Otherwise the parameter's class has to derive from the one the message names.
            const int32_t native = ManagedClassToNativeClassID(parameter);
            return native >= 0 && ClassRegistry::IsDerivedFrom(native, code);
        }
        return false;
    }
    if (code == kMessageParameterManagedObject)
        return true;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // The remaining codes are type IDs given out by the scripting manager and must match exactly.
    // Without a manager nothing matches.
    return manager != nullptr && manager->GetTypeIDForManagedClass(parameter) == code;
}

// A built-in message's method, or null with the refusal logged.
ManagedMethod* CheckMessageMethod(const MessageIdentifier& message, ManagedMethod* method, ManagedClass* klass,
                                  InstanceID context)
{
    // This is only a warning. The method still goes through the parameter checks below and can end
    // up in the table.
    if (std::strcmp(message.messageName, "OnLevelWasLoaded") == 0)
    {
        const std::string warning = std::string(message.messageName) + " was found on " + ClassNameOrEmpty(klass) + "\n" +
                                    "This message has been deprecated and will be removed in a later version of Quarn.\n"
                                    "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene "
                                    "loading has completed";
        DebugLog(warning.c_str(), 0, "", 375, kLogModeWarning);
    }
    const std::string prefix = std::string("Script error: ") + message.messageName + "\n";
    const char* const suffix = "The message will be ignored.";
    const int parameters = ManagedMethodParameterCount(method);
    if (parameters >= 2)
    {
        LogCacheError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, 177, context);
        return nullptr;
    }
    // A method without parameters passes for every message, even one that carries a value. Only a
    // declared parameter has to be checked.
    if (parameters == 1)
    {
        if (message.parameterType == kMessageParameterNone)
        {
            LogCacheError(prefix + "The message may not have any parameters.\n" + suffix, 190, context);
            return nullptr;
        }
        if (!MessageParameterFits(message, ParameterClass(method, 0)))
        {
            LogCacheError(prefix + "This message parameter has to be of type: " + MessageParameterTypeName(message) + "\n" + suffix,
                          242, context);
            return nullptr;
        }
    }
    return method;
}

// Runs from the most derived class upwards and does not merge names: a method marked in both a
// class and its base is reported once for each of them.
void ReportRPCMethods(ManagedClass* klass)
{
    ManagedClass* rpc = GetCoreManagedClasses().rpc;
    if (s_RPCCallback == nullptr || rpc == nullptr)
        return;
    ManagedClass* engineObject = GetCoreManagedClasses().object;
    dynamic_array<ManagedMethod*> methods(kMemTempAlloc);
    for (ManagedClass* c = klass; c != nullptr; c = ManagedClassGetParent(c))
    {
        methods.clear();
        ManagedClassGetMethods(c, methods);
        for (ManagedMethod* method : methods)
        {
            if (ManagedMethodIsInstance(method) && ManagedMethodHasAttribute(method, rpc))
                s_RPCCallback(ManagedMethodGetName(method), method);
        }
        if (c == engineObject)
            break;
    }
}
}  // namespace

// Build gives the first two of these types itself but never assigns the editor one.
bool IsValidScriptType(int32_t scriptType)
{
    return scriptType == kScriptTypeMonoBehaviour || scriptType == kScriptTypeScriptableObject ||
           scriptType == kScriptTypeEditorScriptableObject;
}

// Types without an error text, the valid ones among them, give an empty string. A null or empty
// class name is shown as "Unknown".
std::string GetScriptTypeErrorMessage(int32_t scriptType, const char* className)
{
    const char* name = className != nullptr && className[0] != 0 ? className : "Unknown";
    const char* format = nullptr;
    switch (scriptType)
    {
        case kScriptTypeNotInitialized:
            format = "The class named '%s' is not yet initialized!";
            break;
        case kScriptTypeClassNotDerived:
            format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
            break;
        case kScriptTypeClassMissing:
            format = "The class named '%s' does not exist!";
            break;
        case kScriptTypeClassIsAbstract:
            format = "The class named '%s' is abstract. The script class can't be abstract!";
            break;
        case kScriptTypeClassIsInterface:
            format = "The class named '%s' is an interface. The script can't be an interface!";
            break;
        case kScriptTypeClassIsGeneric:
            format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
            break;
        case kScriptTypeScriptMissing:
            return "The referenced script on this Behaviour is missing!";
        default:
            return std::string();
    }
    std::string message(format);
    // Each text that gets here holds one "%s". A new one without it would make find return npos,
    // and replace would throw. For an abstract class "Player" the result starts with "The class
    // named 'Player' is abstract."
    const size_t at = message.find("%s");
    message.replace(at, 2, name);
    return message;
}

// The count starts at 1 for the record's first reference, before any holder retains it. A record
// with one holder therefore stands at 2, which ReleaseScriptCache relies on.
MonoScriptCache::MonoScriptCache()
    : refCount(1), klass(nullptr), methods(kMemScriptManager), scriptType(kScriptTypeNotInitialized), classKey(nullptr),
      inMap(false), isStateMachineBehaviour(false), sharedBetweenAnimators(false), fieldCommands(nullptr)
{
}

// Returns a record even for a null or unfit class, with the reason in scriptType, so a null result
// means only that the allocation failed. Such a record leaves early with an empty method table, so
// callers must check the script type before they index methods.
MonoScriptCache* MonoScriptCache::Build(ManagedClass* klass, InstanceID context)
{
    MonoScriptCache* cache = QUARN_NEW(MonoScriptCache, kMemScriptManager)();
    if (cache == nullptr)
        return nullptr;
    cache->klass = klass;
    cache->classKey = klass;

    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeScriptMissing;
        return cache;
    }
    if (ManagedClassIsAbstract(klass) || ManagedClassIsInterface(klass))
    {
        cache->scriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    // Both an open generic definition and a closed instance of one are refused.
    if (ManagedClassIsGenericDefinition(klass) || ManagedClassIsGenericInstance(klass))
    {
        cache->scriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    const CoreManagedClasses& core = GetCoreManagedClasses();
    if (core.monoBehaviour != nullptr && ManagedClassDerivesFrom(klass, core.monoBehaviour))
        cache->scriptType = kScriptTypeMonoBehaviour;
    else if (core.scriptableObject != nullptr && ManagedClassDerivesFrom(klass, core.scriptableObject))
        cache->scriptType = kScriptTypeScriptableObject;
    else
    {
        cache->scriptType = kScriptTypeClassNotDerived;
        return cache;
    }

    // Without a message handler the count is 0, so the table holds the slots alone and the message
    // loop, which uses the handler, does not run.
    MessageHandler* handler = GetMessageHandlerPtr();
    const int messageCount = handler != nullptr ? handler->GetMessageCount() : 0;
    // Message number i sits at kScriptMethodSlotCount + i, so message 3 is three places after the
    // first one. Entries start as null, which also stands for a method that is absent or was
    // refused.
    cache->methods.resize_initialized(kScriptMethodSlotCount + static_cast<size_t>(messageCount), nullptr);

    const MethodsByName byName(klass);
    for (int slot = 0; slot < kScriptMethodSlotCount; ++slot)
    {
        if (s_Slots[slot].name == nullptr)
            continue;
        if (ManagedMethod* method = byName.Find(s_Slots[slot].name))
            cache->methods[static_cast<size_t>(slot)] = CheckSlotMethod(slot, method, klass, context);
    }
    for (int index = 0; index < messageCount; ++index)
    {
        const MessageIdentifier message = handler->GetMessageIdentifier(index);
        // A message not meant for scripts keeps its null entry and is not packed away, so later
        // message numbers still lead to their own places.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.messageName == nullptr)
            continue;
        if (ManagedMethod* method = byName.Find(message.messageName))
            cache->methods[kScriptMethodSlotCount + static_cast<size_t>(index)] = CheckMessageMethod(message, method, klass, context);
    }

    // Reached only for classes that passed the type checks above, so RPC methods of other classes
    // are not reported.
    ReportRPCMethods(klass);

    cache->isStateMachineBehaviour =
        core.stateMachineBehaviour != nullptr && ManagedClassDerivesFrom(klass, core.stateMachineBehaviour);
    cache->sharedBetweenAnimators =
        core.sharedBetweenAnimatorsAttribute != nullptr && ManagedClassHasAttribute(klass, core.sharedBetweenAnimatorsAttribute);
    return cache;
}

// The result is not counted for the caller, who has to retain it. A newly built record enters the
// map only through RetainScriptCache. The context object is used just for a new build, so
// signature errors name the script that first caused it.
MonoScriptCache* GetOrBuildScriptCache(ManagedClass* klass, Object* context)
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        if (MonoScriptCache* found = manager->FindScriptCache(klass))
            return found;
    }
    return MonoScriptCache::Build(klass, context != nullptr ? context->GetInstanceID() : kInstanceIDNone);
}

void RetainScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // Relaxed order is enough for an increment, since it publishes no data and the caller can
    // already reach the record.
    cache->refCount.fetch_add(1, std::memory_order_relaxed);
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->EnterScriptCache(cache);
}

void ReleaseScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    // The key is copied before the count drops, because afterwards another holder may free the
    // record.
    const ManagedClass* key = cache->classKey;
    // Release and acquire order together make writes by earlier holders visible to the thread that
    // frees the record.
    const int32_t left = cache->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
    {
        FreeScriptCache(cache);
        return;
    }
    // A record built without a manager goes to 2 when its only holder retains it. The release
    // leaves 1, and as no map owns that reference, it is dropped here as well.
    if (left == 1 && !cache->inMap.load(std::memory_order_acquire))
    {
        // The last holder of a record no map took: nothing can reach it
        // any more, so its first reference goes too.
        if (cache->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeScriptCache(cache);
        return;
    }
    if (!cache->inMap.load(std::memory_order_acquire))
        return;
    // Only the map's reference left: the map lets go, which frees it.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        ReleaseScriptCache(manager->DropUnusedScriptCache(key));
}

// Does not look at the reference count, so it may be called only when nothing can reach the record
// any more. The field commands hang on the record and have to go before it.
void FreeScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    FreeScriptFieldCommandCache(cache->fieldCommands.exchange(nullptr));
    QUARN_DELETE(cache, kMemScriptManager);
}

// Only slots from kSlotFirstAnimatorSlot on can be set, and other numbers are ignored without a
// report. The name is stored as a pointer and must stay valid as long as the table uses it.
// Records already built keep the methods they found.
void RegisterScriptMessageSlot(int slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < kSlotFirstAnimatorSlot || slot >= kScriptMethodSlotCount)
        return;
    s_Slots[slot].name = name;
    s_Slots[slot].checker = checker;
}

// There is one callback, and a new one replaces it. Classes cached earlier are not reported again,
// and null turns the reports off.
void SetRPCMethodCallback(ScriptRPCMethodCallback callback)
{
    s_RPCCallback = callback;
}

ScriptRPCMethodCallback GetRPCMethodCallback()
{
    return s_RPCCallback;
}

// Null stands both for a number outside the table and for a slot that has no name yet.
const char* GetScriptMethodSlotName(int slot)
{
    return slot >= 0 && slot < kScriptMethodSlotCount ? s_Slots[slot].name : nullptr;
}

bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* const* expected, int count,
                               InstanceID context)
{
    // The head continues an opening bracket in the messages below. A wrong count on class "Player"
    // gives "Script error (Player): OnRenderImage." on the first line.
    const std::string head = std::string(ClassNameOrEmpty(klass)) + "): " + ManagedMethodGetName(method) + ".\n";
    if (ManagedMethodParameterCount(method) != count)
    {
        const std::string message = "Script error (" + head + "The function must have exactly " + std::to_string(count) +
                                    " parameters.\nThe function will be ignored.";
        LogCacheError(message, 87, context);
        return false;
    }
    // The loop stops at the first parameter that does not fit, so a method is reported once at
    // most.
    bool fits = true;
    for (int i = 0; i < count && fits; ++i)
    {
        ManagedClass* parameter = ParameterClass(method, i);
        // The expected class must derive from the declared one, so a parameter may be declared as
        // a base class but not as a more derived one. An expected class that is null accepts only
        // the system object.
        fits = IsSystemObject(parameter) ||
               (parameter != nullptr && expected[i] != nullptr && ManagedClassDerivesFrom(expected[i], parameter));
    }
    if (fits)
        return true;
    std::string message = "Script error(" + head + "The function parameters have to be of type: ";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            message += " and ";
        message += ClassNameOrEmpty(expected[i]);
    }
    message += ".\nThe function will be ignored.";
    LogCacheError(message, 116, context);
    return false;
}

bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               InstanceID context)
{
    // The array order is the parameter order, both for the check and for the types listed in the
    // error text.
    ManagedClass* const expected[] = {first, second};
    return CheckMethodParameterTypes(method, klass, expected, 2, context);
}

bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               ManagedClass* third, InstanceID context)
{
    ManagedClass* const expected[] = {first, second, third};
    return CheckMethodParameterTypes(method, klass, expected, 3, context);
}

bool CheckMethodParameterTypes(ManagedMethod* method, ManagedClass* klass, ManagedClass* first, ManagedClass* second,
                               ManagedClass* third, ManagedClass* fourth, InstanceID context)
{
    ManagedClass* const expected[] = {first, second, third, fourth};
    return CheckMethodParameterTypes(method, klass, expected, 4, context);
}

// Only a return type that is exactly the enumerator interface counts, not a class that implements
// it. Without the common classes the answer is false, and CheckSlotMethod then treats the method
// as a plain one.
bool ManagedMethodReturnsEnumerator(const ManagedMethod* method)
{
    const CommonManagedClasses* common = CommonClasses();
    if (method == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return false;
    const ManagedType* type = ManagedMethodGetReturnType(method);
    return type != nullptr && ManagedClassFromType(type) == common->iEnumerator;
}
