#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The namespaces a native class's managed counterpart is looked for in, in
// this order.
const char* const kWrapperNamespaces[] = {
    "QuarnEngine",
    "QuarnEngine.Audio",
    "QuarnEngine.Experimental.Director",
    "QuarnEngine.VR",
};

// The first class of that name in the wrapper namespaces; with a required
// base, only a class derived from it counts.
ManagedClass* FindInWrapperNamespaces(const char* name, const ManagedClass* requiredBase)
{
    for (const char* nameSpace : kWrapperNamespaces)
    {
        ManagedClass* klass = MonoManager::FindClass(nameSpace, name);
        if (klass == nullptr)
            continue;
        if (requiredBase == nullptr || ManagedClassDerivesFrom(klass, requiredBase))
            return klass;
    }
    return nullptr;
}

// One stored script reference: the PPtr<MonoScript> of the stored set.
struct StoredScriptReference
{
    InstanceID instanceID;

    static const char* GetTypeString() { return CommonString::gTable + CommonString::kOffset_PPtr_MonoScript; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(instanceID);
    }
};

// m_Scripts as it is stored: a "set" node holding the array of references.
struct StoredScriptSet
{
    dynamic_array<StoredScriptReference> references{kMemScriptManager};
};
}  // namespace

template<>
struct SerializeTraits<StoredScriptSet>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = true;
    static const char* GetTypeString() { return CommonString::gLiteral_set; }

    template<class TransferFunction>
    static void Transfer(StoredScriptSet& data, TransferFunction& transfer)
    {
        // No alignment follows: the references are whole 4-byte multiples.
        transfer.TransferSTLStyleArray(data.references);
    }
};

// --- ScriptingManager ---

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ClassTable(kMemScriptManager), m_TypeIDs(kMemScriptManager)
{
    std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
}

ScriptingManager::~ScriptingManager()
{
    // The map's references go; records that scripts or components still hold
    // live on until their last holder releases them.
    ScriptCacheMap caches;
    {
        MutexLock lock(m_ScriptCacheMutex);
        caches.swap(m_ScriptCaches);
    }
    for (const auto& entry : caches)
    {
        if (entry.second != nullptr && entry.second->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreeScriptCache(entry.second);
    }
}

void ScriptingManager::RegisterScript(const MonoScript& script)
{
    m_Scripts.insert(PPtr<MonoScript>::FromInstanceID(script.GetInstanceID()));
}

template<class Matches>
static MonoScript* FindScriptWhere(ScriptingManager::ScriptSet& scripts, Matches matches)
{
    for (auto it = scripts.begin(); it != scripts.end();)
    {
        MonoScript* script = it->Dereference();
        if (script == nullptr)
        {
            it = scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    return FindScriptWhere(m_Scripts, [className](MonoScript& script) { return std::strcmp(script.GetScriptClassName(), className) == 0; });
}

MonoScript* ScriptingManager::FindScriptByClass(const ManagedClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return FindScriptWhere(m_Scripts, [klass](MonoScript& script) { return script.GetManagedClass() == klass; });
}

MonoScriptCache* ScriptingManager::FindScriptCache(const ManagedClass* klass)
{
    MutexLock lock(m_ScriptCacheMutex);
    ScriptCacheMap::iterator found = m_ScriptCaches.find(klass);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

void ScriptingManager::EnterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    MutexLock lock(m_ScriptCacheMutex);
    // A record whose first reference a map took already (this one, or one
    // that went away) is not entered again.
    if (cache->inMap.load(std::memory_order_acquire))
        return;
    MonoScriptCache*& slot = m_ScriptCaches[cache->classKey];
    if (slot == nullptr)
    {
        slot = cache;
        cache->inMap.store(true, std::memory_order_release);
    }
}

MonoScriptCache* ScriptingManager::DropUnusedScriptCache(const ManagedClass* key)
{
    MutexLock lock(m_ScriptCacheMutex);
    ScriptCacheMap::iterator found = m_ScriptCaches.find(key);
    if (found == m_ScriptCaches.end() || (found->second != nullptr && found->second->refCount.load(std::memory_order_acquire) > 1))
        return nullptr;
    MonoScriptCache* dropped = found->second;
    m_ScriptCaches.erase(found);
    return dropped;
}

size_t ScriptingManager::GetScriptCacheCount() const
{
    MutexLock lock(m_ScriptCacheMutex);
    return m_ScriptCaches.size();
}

void ScriptingManager::RebuildClassTables()
{
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    ClassRegistry::CollectDerivedClassIDs(CLASS_Object, classIDs, false);
    const int32_t highest = classIDs.empty() ? 0 : *std::max_element(classIDs.begin(), classIDs.end());
    const size_t size = static_cast<size_t>(highest) + 1;

    m_ClassTable.clear();
    m_ClassTable.resize_initialized(size, nullptr);
    m_TypeIDs.clear();

    ManagedClass* engineObject = GetCoreManagedClasses().object;

    // Each class's own counterpart first: a class falls back to its
    // ancestors', which may have higher IDs.
    dynamic_array<ManagedClass*> own(kMemTempAlloc);
    own.resize_initialized(size, nullptr);
    if (engineObject != nullptr)
    {
        for (int32_t classID : classIDs)
            own[static_cast<size_t>(classID)] = FindInWrapperNamespaces(ClassRegistry::ClassIDToName(classID), engineObject);
    }

    for (int32_t classID : classIDs)
    {
        ManagedClass* klass = own[static_cast<size_t>(classID)];
        for (int32_t ancestor = classID; klass == nullptr && ancestor != CLASS_Object;)
        {
            ancestor = ClassRegistry::GetBaseClassID(ancestor);
            if (ancestor >= 0 && static_cast<size_t>(ancestor) < size)
                klass = own[static_cast<size_t>(ancestor)];
        }
        m_ClassTable[static_cast<size_t>(classID)] = klass;
        if (own[static_cast<size_t>(classID)] != nullptr)
            AddTypeIDForManagedClass(classID, own[static_cast<size_t>(classID)]);
    }

    AddTypeIDForManagedClass(kManagedTypeIDCollision, FindInWrapperNamespaces("Collision", nullptr));
    AddTypeIDForManagedClass(kManagedTypeIDCollision2D, FindInWrapperNamespaces("Collision2D", nullptr));
    AddTypeIDForManagedClass(kManagedTypeIDBoolean, m_CommonClasses.boolean);
    AddTypeIDForManagedClass(kManagedTypeIDInt32, m_CommonClasses.int32);
    AddTypeIDForManagedClass(kManagedTypeIDSingle, m_CommonClasses.single);

    // The first pair appended for a class wins.
    std::stable_sort(m_TypeIDs.begin(), m_TypeIDs.end(),
                     [](const TypeIDEntry& a, const TypeIDEntry& b) { return a.klass < b.klass; });
    TypeIDEntry* last = std::unique(m_TypeIDs.begin(), m_TypeIDs.end(),
                                    [](const TypeIDEntry& a, const TypeIDEntry& b) { return a.klass == b.klass; });
    m_TypeIDs.resize_uninitialized(static_cast<size_t>(last - m_TypeIDs.begin()));
}

ManagedClass* ScriptingManager::GetManagedClassForType(int32_t classID) const
{
    // The ID comes from an object's packed word or a caller: one outside the
    // table has no class rather than a read past its end.
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassTable.size())
        return nullptr;
    return m_ClassTable[static_cast<size_t>(classID)];
}

int32_t ScriptingManager::GetTypeIDForManagedClass(const ManagedClass* klass) const
{
    const TypeIDEntry* found = std::lower_bound(m_TypeIDs.begin(), m_TypeIDs.end(), klass,
                                                [](const TypeIDEntry& entry, const ManagedClass* key) { return entry.klass < key; });
    if (found == m_TypeIDs.end() || found->klass != klass || klass == nullptr)
        return -1;
    return found->typeID;
}

void ScriptingManager::AddTypeIDForManagedClass(int32_t typeID, ManagedClass* klass)
{
    if (klass == nullptr)
        return;
    m_TypeIDs.push_back(TypeIDEntry{klass, typeID});
}

ManagedObject* ScriptingManager::NewObject(ManagedClass* klass) const
{
    return klass != nullptr ? ManagedObjectNew(klass) : nullptr;
}

// --- MonoManager ---

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyImages(kMemScriptManager), m_PreviousBridge(nullptr), m_Started(false)
{
}

// The finalizer thread's logs read what goes here (the provider, the class
// tables): whoever destroys the manager holds the finalizer passes off
// first (ManagedFinalizerPassesHeld), before the object lock this runs in.
MonoManager::~MonoManager()
{
    if (!m_Started)
        return;
    if (GetStackTraceProvider() == &ExtractManagedStackTrace)
        SetStackTraceProvider(nullptr);
    m_AssemblyImages.clear_dealloc();
    SetManagedAssemblyImages(nullptr, 0);
    DropManagedClasses();
    if (GetScriptingBridge() == &GetMonoScriptingBridge())
        SetScriptingBridge(m_PreviousBridge);
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    // Filled for every transfer function, so that a type-tree read that
    // finds no stored set leaves the scripts as they are.
    StoredScriptSet stored;
    for (const PPtr<MonoScript>& script : m_Scripts)
        stored.references.push_back(StoredScriptReference{script.GetInstanceID()});
    transfer.Transfer(stored, "m_Scripts");
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        // Duplicates collapse: one entry per instance ID.
        m_Scripts.clear();
        for (const StoredScriptReference& reference : stored.references)
            m_Scripts.insert(PPtr<MonoScript>::FromInstanceID(reference.instanceID));
    }

    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);

    // The lower layers reach the managed runtime through the bridge from now on.
    if (!m_Started)
    {
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
        m_Started = true;
    }

    // The finalizer thread's logs read the class tables and the stack-trace
    // provider set up here: no finalizer pass runs while they change.
    ManagedFinalizerPassesHeld finalizersHeld;
    LoadAssemblies();

    ScriptingInvocation catcher(kEngineAssemblyName, "QuarnEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.method != nullptr)
        catcher.Invoke(nullptr);

    SetupCommonManagedClasses(m_CommonClasses);
    RebuildClassTables();
    SetStackTraceProvider(&ExtractManagedStackTrace);
    ResolveUnboundScripts();
}

void MonoManager::ResolveUnboundScripts()
{
    // A script asset read before the assemblies were open (one the manager
    // lists is read with it, before it wakes) found no class then; script
    // components read after this point bind through it.
    dynamic_array<Object*> scripts(kMemTempAlloc);
    FindObjectsOfClass(CLASS_MonoScript, scripts, true);
    for (Object* object : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(object);
        if (script->GetManagedClass() == nullptr)
            script->RebuildScriptCache();
    }
}

void MonoManager::LoadAssemblies()
{
    m_AssemblyImages.clear();
    m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (!m_AssemblyNames[i].empty())
            m_AssemblyImages[i] = ManagedDomainAssemblyOpen(m_AssemblyNames[i].c_str());
    }
    SetManagedAssemblyImages(m_AssemblyImages.data(), static_cast<int>(m_AssemblyImages.size()));
}

ManagedClass* MonoManager::FindClass(const char* nameSpace, const char* name)
{
    return FindClassInManagedAssemblies(nameSpace, name);
}

int MonoManager::GetAssemblyIndex(const ManagedImage* image) const
{
    if (image == nullptr)
        return -1;
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

ManagedImage* MonoManager::GetAssemblyImage(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyImages.size())
        return nullptr;
    return m_AssemblyImages[static_cast<size_t>(index)];
}

void MonoManager::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<MonoManager>(false);
}

// --- Accessors ---

Object* GetScriptingManagerObject()
{
    return GetManagerContext().GetManager(ManagerContext::kMonoManager);
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetScriptingManagerObject();
    if (manager == nullptr || manager->GetClassID() != CLASS_MonoManager)
        return nullptr;
    return static_cast<MonoManager*>(manager);
}

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

ScriptingManager* GetScriptingManagerPtr()
{
    return GetMonoManagerPtr();
}

ScriptingManager& GetScriptingManager()
{
    return *GetScriptingManagerPtr();
}
