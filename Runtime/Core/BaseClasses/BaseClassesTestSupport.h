// Test support for the object core: test doubles of the scripting bridge and
// the persistent manager, a few small Object classes, and a fixture that runs
// each test against a class registry of its own. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"

namespace basetest
{
// The object core lives in the start-up table; bring it up when the test
// entry point has not.
inline void EnsureObjectCore()
{
    if (Object::GetInstanceIDMap() == nullptr)
        ExecuteRuntimeInitializations();
}

// A managed wrapper as the bridge double sees it: the native-object field
// scripts compare with null.
struct FakeWrapper
{
    void* nativeObject;
};

inline ScriptingObjectPtr AsScriptingObject(FakeWrapper& wrapper)
{
    return reinterpret_cast<ScriptingObjectPtr>(&wrapper);
}

// Records every call; the journal, when set, gets one line per call so tests
// can check the order of steps across the object and its helpers.
class FakeScriptingBridge : public ScriptingBridgeInterface
{
public:
    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr object) override
    {
        const ScriptingGCHandle handle = m_NextHandle++;
        liveHandles[handle] = object;
        return handle;
    }
    void ManagedGCHandleFree(ScriptingGCHandle handle) override
    {
        freedHandles.push_back(handle);
        liveHandles.erase(handle);
        if (journal != nullptr)
            journal->push_back("free handle");
    }
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr wrapper) override
    {
        reinterpret_cast<FakeWrapper*>(wrapper)->nativeObject = nullptr;
        if (journal != nullptr)
            journal->push_back("clear wrapper");
    }

    std::map<ScriptingGCHandle, ScriptingObjectPtr> liveHandles;
    std::vector<ScriptingGCHandle> freedHandles;
    std::vector<std::string>* journal = nullptr;

private:
    ScriptingGCHandle m_NextHandle = 100;
};

// Installs the double for its lifetime.
class ScopedScriptingBridge
{
public:
    explicit ScopedScriptingBridge(ScriptingBridgeInterface* bridge) : m_Previous(SetScriptingBridge(bridge)) {}
    ~ScopedScriptingBridge() { SetScriptingBridge(m_Previous); }

private:
    ScriptingBridgeInterface* m_Previous;
};

// A persistent manager that knows a few file objects by ID and counts what it
// is asked.
class FakePersistentManager : public PersistentManagerInterface
{
public:
    Object* LoadObjectAndIntegrate(InstanceID id) override
    {
        loadRequests.push_back(id);
        auto it = loadable.find(id);
        return it == loadable.end() ? nullptr : it->second;
    }
    Object* LoadObject(InstanceID id) override
    {
        threadedLoadRequests.push_back(id);
        auto it = loadable.find(id);
        return it == loadable.end() ? nullptr : it->second;
    }
    Object* FindLoadedObject(InstanceID id) override
    {
        auto it = inFlight.find(id);
        return it == inFlight.end() ? nullptr : it->second;
    }
    void DetachObjectFromFile(InstanceID id, bool keepDestroyed) override
    {
        detached.emplace_back(id, keepDestroyed);
        if (journal != nullptr)
            journal->push_back("detach");
    }
    int32_t GetSerializedClassID(InstanceID id) override
    {
        ++serializedClassQueries;
        auto it = serializedClassIDs.find(id);
        return it == serializedClassIDs.end() ? -1 : it->second;
    }
    void InstanceIDToFileID(InstanceID id, FileAndPathID& outPair) override
    {
        outPair.fileID = 1;
        outPair.pathID = id * 10;
    }
    void FileIDToInstanceID(const FileAndPathID& pair, InstanceID& outID) override
    {
        outID = static_cast<InstanceID>(pair.pathID / 10);
    }

    size_t RequestCount() const
    {
        return loadRequests.size() + threadedLoadRequests.size() + serializedClassQueries;
    }

    std::map<InstanceID, Object*> loadable;
    std::map<InstanceID, Object*> inFlight;
    std::map<InstanceID, int32_t> serializedClassIDs;
    std::vector<InstanceID> loadRequests;
    std::vector<InstanceID> threadedLoadRequests;
    std::vector<std::pair<InstanceID, bool>> detached;
    int serializedClassQueries = 0;
    std::vector<std::string>* journal = nullptr;
};

class ScopedPersistentManager
{
public:
    explicit ScopedPersistentManager(PersistentManagerInterface* manager)
        : m_Previous(SetPersistentManagerInterface(manager)) {}
    ~ScopedPersistentManager() { SetPersistentManagerInterface(m_Previous); }

private:
    PersistentManagerInterface* m_Previous;
};

// Test classes, numbered above every class the player registers.
enum : int32_t
{
    kTestBaseClassID = 1000,
    kTestDerivedClassID = 1001,
    kTestOtherClassID = 1002,
    kTestAbstractClassID = 1003,
};

// Writes its life events to a journal and flags its destruction.
class TestBase : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestBase, Object, kTestBaseClassID)
public:
    TestBase(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~TestBase() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }

    void WillUnregister() override
    {
        const bool inMap = Object::GetInstanceIDMap()->FindObject(GetInstanceID()) != nullptr;
        if (journal != nullptr)
            journal->push_back(std::string("WillUnregister id=") + (GetInstanceID() != 0 ? "set" : "0") +
                               " inMap=" + (inMap ? "yes" : "no"));
        if (willUnregisterSawLock != nullptr)
            *willUnregisterSawLock = IsGlobalObjectMutexHeldByCurrentThread();
    }

    static void RegisterClass() { RegisterObjectClass<TestBase>(false); }

    std::vector<std::string>* journal = nullptr;
    bool* destroyed = nullptr;
    bool* willUnregisterSawLock = nullptr;
};

class TestDerived : public TestBase
{
    QUARN_DECLARE_OBJECT_CLASS(TestDerived, TestBase, kTestDerivedClassID)
public:
    TestDerived(MemoryLabel label, ObjectCreationMode mode) : TestBase(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestDerived>(true); }
};

class TestOther : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestOther, Object, kTestOtherClassID)
public:
    TestOther(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestOther>(false); }
};

class TestAbstract : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestAbstract, Object, kTestAbstractClassID)
public:
    TestAbstract(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterAbstractObjectClass<TestAbstract>(); }
};

// Runs the test against a class registry of its own holding Object and the
// test classes, numbered; objects made through Create are destroyed at the
// end if the test left them alive.
// A class registry of its own for the scope (a test's), in place of the
// process's.
class ScopedRegistry
{
public:
    ScopedRegistry()
    {
        EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_Previous = ClassRegistry::ExchangeTables(m_Tables);
    }
    ~ScopedRegistry()
    {
        ClassRegistry::ExchangeTables(m_Previous);
        ClassRegistry::DestroyTables(m_Tables);
    }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_Previous;
};

class ObjectCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        TestBase::RegisterClass();
        TestDerived::RegisterClass();
        TestOther::RegisterClass();
        TestAbstract::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }

    void TearDown() override
    {
        for (InstanceID id : m_Created)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    T* Create(InstanceID id = kInstanceIDNone, ObjectCreationMode mode = ObjectCreationMode::CreateDefault)
    {
        T* object = static_cast<T*>(ClassRegistry::CreateObject(T::kClassID, id, kMemBaseObject, mode));
        if (object != nullptr && object->GetInstanceID() != kInstanceIDNone)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    static bool IsRegistered(InstanceID id)
    {
        return Object::GetInstanceIDMap()->FindObject(id) != nullptr;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::vector<InstanceID> m_Created;
};
}  // namespace basetest
