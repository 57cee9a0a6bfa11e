// The scripting manager: the global manager of the scripting bridge (slot 5
// of the manager context), read from the global managers file. It holds the
// script assets of the build, the managed assemblies and their loaded images,
// the common core-library classes, the table that gives every native class ID
// the managed class that wraps its objects, the map from managed classes to
// the engine type IDs that script messages are matched by, and the
// script-cache map from script classes to their shared script caches
// (MonoScriptCache.h).
//
// ScriptingManager is the part every scripting runtime shares; it is not a
// class of its own in the class registry. MonoManager (class 116) is the one
// concrete manager. Its awake after loading starts the bridge: it installs
// the scripting bridge the lower layers call, loads the assemblies, registers
// the managed unhandled-exception catcher, sets up the common classes and the
// core class table, rebuilds the class tables and installs the managed
// stack-trace callback in the logger. Its destructor undoes what the awake
// installed.
//
// Main thread: the tables are built only during the set-up and read-only
// afterwards. The script-cache map has a lock of its own: script components
// produced for loading take their caches on the loading thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ScriptManagerAllocator.h"
#include "Runtime/Serialize/SerializeMacros.h"

class MonoScript;
class ScriptingBridgeInterface;
struct MonoScriptCache;
struct ManagedClass;
struct ManagedImage;
struct ManagedObject;

// Engine type IDs of managed classes that stand for message parameters
// rather than native classes.
enum : int32_t
{
    kManagedTypeIDInt32 = 100000,
    kManagedTypeIDBoolean = 100001,
    kManagedTypeIDSingle = 100002,
    kManagedTypeIDAnyObject = 100003,
    kManagedTypeIDCollision = 100004,
    kManagedTypeIDCollision2D = 100007,
};

class ScriptingManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    // Ordered by instance ID.
    typedef std::set<PPtr<MonoScript>, std::less<PPtr<MonoScript>>, ScriptManagerAllocator<PPtr<MonoScript>>> ScriptSet;

    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Added after GlobalGameManager's operations.
    // Refills the class table and the type-ID map from the registered native
    // classes and the loaded assemblies.
    virtual void RebuildClassTables();

    // The class table entry: the managed class that wraps objects of the
    // class ID (its own, or its nearest ancestor's); null for an empty entry
    // and for an ID outside the table.
    ManagedClass* GetManagedClassForType(int32_t classID) const;
    // The engine type ID of a managed class; -1 when it has none.
    int32_t GetTypeIDForManagedClass(const ManagedClass* klass) const;
    // Appends a pair unless the class is null (the rebuild uses it).
    void AddTypeIDForManagedClass(int32_t typeID, ManagedClass* klass);
    // A new zero-filled object of the class (no constructor); null for null.
    ManagedObject* NewObject(ManagedClass* klass) const;

    const CommonManagedClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptSet& GetScripts() { return m_Scripts; }
    const ScriptSet& GetScripts() const { return m_Scripts; }

    // The script set. A duplicate registration is ignored.
    void RegisterScript(const MonoScript& script);
    // Walk the set in ascending instance ID, loading scripts as needed, and
    // answer the first script whose class name equals the name exactly (or
    // whose managed class is the class); IDs that no longer give an object
    // leave the set during the walk. Null when none matches (or for a null
    // class).
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScriptByClass(const ManagedClass* klass);

    // The script-cache map. Each entry holds the record's first reference.
    MonoScriptCache* FindScriptCache(const ManagedClass* klass);
    // Enters the record under its class key when the map has no record
    // there.
    void EnterScriptCache(MonoScriptCache* cache);
    // Takes the key's record out of the map when it has no holder left (its
    // count is 1 or less) and hands back the map's reference, which the
    // caller releases; null when the entry stays or there is none.
    MonoScriptCache* DropUnusedScriptCache(const ManagedClass* key);
    size_t GetScriptCacheCount() const;
    size_t GetClassTableSize() const { return m_ClassTable.size(); }
    size_t GetTypeIDCount() const { return m_TypeIDs.size(); }

protected:
    struct TypeIDEntry
    {
        ManagedClass* klass;
        int32_t typeID;
    };

    typedef std::map<const ManagedClass*, MonoScriptCache*, std::less<const ManagedClass*>,
                     ScriptManagerAllocator<std::pair<const ManagedClass* const, MonoScriptCache*>>>
        ScriptCacheMap;

    ScriptSet m_Scripts;
    CommonManagedClasses m_CommonClasses;
    ScriptCacheMap m_ScriptCaches;
    mutable Mutex m_ScriptCacheMutex;
    // Indexed by native class ID.
    dynamic_array<ManagedClass*> m_ClassTable;
    // Sorted by class once rebuilt.
    dynamic_array<TypeIDEntry> m_TypeIDs;
};

class MonoManager : public ScriptingManager
{
    QUARN_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, CLASS_MonoManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The class of that namespace and simple name: the core library first,
    // then each loaded assembly in list order, skipping the ones that did not
    // load; null when none has it.
    static ManagedClass* FindClass(const char* nameSpace, const char* name);
    // The image's index in the image list; -1 when it is not there.
    int GetAssemblyIndex(const ManagedImage* image) const;
    // Null outside the list and for an assembly that did not load.
    ManagedImage* GetAssemblyImage(int index) const;
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyImages.size()); }

    // The assemblies of the build in load order; index 0 is the engine's API
    // assembly.
    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }

    static void RegisterClass();

private:
    void LoadAssemblies();
    // Script assets whose class was not found (read before the assemblies
    // were open) look for it again.
    void ResolveUnboundScripts();

    std::vector<std::string> m_AssemblyNames;
    // One per name: null for an empty name or an assembly that did not load.
    dynamic_array<ManagedImage*> m_AssemblyImages;
    // What the awake replaced, put back by the destructor.
    ScriptingBridgeInterface* m_PreviousBridge;
    bool m_Started;
};

// The manager in slot 5 of the manager context under its two types; null
// while none is stored there (or what is stored is no scripting manager).
ScriptingManager* GetScriptingManagerPtr();
ScriptingManager& GetScriptingManager();
QUARN_DECLARE_MANAGER_GETTERS(MonoManager)
// The same object untyped.
Object* GetScriptingManagerObject();
