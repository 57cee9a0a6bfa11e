/*
 * Runs the object model through its life cycle and checks what a maintainer could break unnoticed:
 * ID numbering, the packed word, virtual slot order, teardown order, look-ups and locking. The
 * tests make objects with the fixture's Create, swap in a fake scripting bridge or persistent
 * manager for one scope, and read back what those fakes, the listeners and the objects recorded.
 * Several recorders write into one shared journal, so a single vector comparison proves the order
 * of steps across them. The runtime ID counter is shared by the whole process, so exact first IDs
 * are tested in a spawned copy of this binary. The locking tests start second threads, because a
 * recursive mutex never shuts out its own holder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

// POSIX leaves it to the program to declare this variable; RunInFreshProcess copies it to build
// the child's environment.
extern char** environ;

using namespace basetest;

namespace
{
// Set only for the spawned child. Without it the disabled test skips itself, so running the whole
// binary with disabled tests enabled does not check first IDs in a process that has already used
// some.
const char* kFreshProcessVariable = "QUARN_OBJECT_FRESH_PROCESS";

// Runs one disabled test of this binary in a new process, where nothing has
// taken a runtime ID yet; true when it passed.
bool RunInFreshProcess(const char* testName)
{
    // readlink writes no terminating zero and reports the length it wrote, so one byte is held
    // back and the terminator is added by hand below. A result of 0 or -1 leaves no usable path.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';

    // The filter has to stay alive until posix_spawn returns, since argv below points into its
    // buffer.
    std::string filter = std::string("--gtest_filter=") + testName;
    char* argv[] = {path, filter.data(), const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    variables.emplace_back(std::string(kFreshProcessVariable) + "=1");
    // Pointers are collected only once the list of strings is complete. Growing the list moves its
    // strings, and a short string keeps its characters inside itself, so pointers taken earlier
    // would dangle.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    // Both argv and envp end with a null pointer; posix_spawn gets no counts.
    envp.push_back(nullptr);

    // The child's standard output is dropped so that its own test report does not mix with this
    // process's report. Standard error is still inherited.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, 0 for success, and pid is meaningful only in
    // that case.
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child killed by a signal, such as a crash, has not exited normally and counts as failed. A
    // skipped test also exits with 0, which is why the variable above has to reach the child.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The n-th slot of the virtual table a member-function pointer designates
// (the Itanium C++ ABI stores 1 + the slot's byte offset for a virtual one).
template<class F>
long VirtualSlot(F function)
{
    // Mirrors the two words of a member-function pointer, so that copying the bytes gives access
    // to the first one without calling anything.
    struct Representation
    {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    };
    static_assert(sizeof(F) == sizeof(Representation), "Itanium member-function pointer");
    Representation representation;
    std::memcpy(&representation, &function, sizeof(representation));
    // An even first word is the address of a non-virtual function. The -1 matches no slot, so a
    // method that stops being virtual fails its slot check.
    if ((representation.pointer & 1) == 0)
        return -1;
    // With 8-byte pointers, a first word of 17 means byte offset 16, and 16 / 8 gives slot 2.
    return static_cast<long>((representation.pointer - 1) / sizeof(void*));
}

// Looks the sender up in the map at the moment of the call, so the journal shows whether the event
// came before or after the erase.
void JournalListener(void* userData, Object* sender, int32_t kind)
{
    auto* journal = static_cast<std::vector<std::string>*>(userData);
    const bool inMap = Object::GetInstanceIDMap()->Find(sender->GetInstanceID()) != Object::GetInstanceIDMap()->end();
    journal->push_back("event " + std::to_string(kind) + " inMap=" + (inMap ? "yes" : "no"));
}

void CountingListener(void* userData, Object*, int32_t kind)
{
    static_cast<std::vector<int>*>(userData)->push_back(kind);
}

// Removes its own registration while it is being called, which makes the event delivery cope with
// losing the entry it is currently on.
void RemovingListener(void* userData, Object* sender, int32_t kind)
{
    static_cast<std::vector<int>*>(userData)->push_back(kind);
    sender->RemoveEventCallback(&RemovingListener, userData);
}

// The name is also part of the filter string passed to RunInFreshProcess, so renaming the fixture
// means changing that string too.
class Core_Object : public ObjectCoreTest
{
};

// Records whether the global object mutex is held when registration asks for
// its class ID.
class LockObserver : public Object
{
public:
    LockObserver() : Object(kMemBaseObject, ObjectCreationMode::CreateDefault) {}
    int32_t GetClassID() const override
    {
        // Overwritten on each call, so a test has to read it before anything else asks for the
        // class ID.
        sawLock = IsGlobalObjectMutexHeldByCurrentThread();
        return kTestOtherClassID;
    }
    // Mutable because GetClassID is const yet has to record what it saw.
    mutable bool sawLock = false;
};
}  // namespace

// ---------------------------------------------------------------------------
// Identity

TEST_F(Core_Object, DISABLED_FirstRuntimeObjectsGetMinus12ThenMinus14)
{
    if (std::getenv(kFreshProcessVariable) == nullptr)
        GTEST_SKIP() << "runs only in the fresh process that Core_Object.FirstRuntimeIDsAreMinus12ThenMinus14 starts";
    // Objects are built and registered by hand here, so the test controls exactly which calls draw
    // from the ID counter.
    TestBase* first = QUARN_NEW(TestBase, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    TestBase* second = QUARN_NEW(TestBase, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(first);
    Object::RegisterNewInstance(second);
    EXPECT_EQ(first->GetInstanceID(), -12);
    EXPECT_EQ(second->GetInstanceID(), -14);
    // Allocating a bare number takes the next step of 2 after -12 and -14, with no object
    // involved.
    EXPECT_EQ(Object::AllocateNextLowestInstanceID(), -16);
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(Core_Object, FirstRuntimeIDsAreMinus12ThenMinus14)
{
    EXPECT_TRUE(RunInFreshProcess("Core_Object.DISABLED_FirstRuntimeObjectsGetMinus12ThenMinus14"));
}

TEST_F(Core_Object, RuntimeIDsAreNegativeEvenAndNeverRepeat)
{
    TestBase* a = Create<TestBase>();
    // Takes a number between the two objects. If a is -12, scene is -14 and b is -16, hence the
    // distance of 4 checked below.
    const InstanceID scene = Object::AllocateNextLowestInstanceID();
    TestBase* b = Create<TestBase>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(a->GetInstanceID(), -10);
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    EXPECT_EQ(scene, a->GetInstanceID() - 2) << "scene numbers come from the same counter";
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 4);

    // Saved before the delete, because the object cannot be read afterwards.
    const InstanceID destroyed = b->GetInstanceID();
    DeleteObject(b);
    TestBase* c = Create<TestBase>();
    EXPECT_LT(c->GetInstanceID(), destroyed) << "a destroyed object's ID is not handed out again";
}

TEST_F(Core_Object, PackedWordHoldsLabelHideFlagsPersistenceAndClass)
{
    TestDerived* object = Create<TestDerived>();
    ASSERT_NE(object, nullptr);
    // The layout from the low end: bits 0-11 memory label, 12-13 zero, 14-19 hide flags, 20
    // persistence, 21-31 class ID. The 11 class bits are what limits kMaxClassID to 2047.
    const uint32_t bits = object->GetPackedBits();
    EXPECT_EQ(bits & 0xFFFu, static_cast<uint32_t>(kMemBaseObject));
    EXPECT_EQ(bits & 0x1FF000u, 0u) << "bits 12-20 start clear";
    EXPECT_EQ(bits >> 21, static_cast<uint32_t>(kTestDerivedClassID));
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_STREQ(object->GetClassName(), "TestDerived");

    object->SetHideFlags(61);
    EXPECT_EQ((object->GetPackedBits() >> 14) & 0x3Fu, 61u);
    EXPECT_EQ(object->GetHideFlags(), 61u);
    // 0xFFC1 & 0x3F is 1. Unmasked, its bits 6-15 would land on bits 20-29 of the word and
    // overwrite the persistence flag and the class ID.
    object->SetHideFlags(0xFFC1);  // only the low six bits are kept
    EXPECT_EQ(object->GetHideFlags(), 1u);
    EXPECT_EQ(object->GetPackedBits() & 0x3000u, 0u) << "bits 12-13 stay zero";

    object->SetIsPersistent(true);
    EXPECT_EQ(object->GetPackedBits() & (1u << 20), 1u << 20);
    EXPECT_TRUE(object->IsPersistent());
    object->SetIsPersistent(false);
    EXPECT_FALSE(object->IsPersistent());

    // After all the setters ran, the neighbouring fields must be as they were at creation.
    EXPECT_EQ(object->GetPackedBits() & 0xFFFu, static_cast<uint32_t>(kMemBaseObject));
    EXPECT_EQ(object->GetPackedBits() >> 21, static_cast<uint32_t>(kTestDerivedClassID));
}

TEST_F(Core_Object, InstanceIDFollowsTheVirtualTablePointer)
{
    TestBase* object = Create<TestBase>();
    ASSERT_NE(object, nullptr);
    // Reads the raw bytes at the offset, as code that knows only the constant would. The 8 is the
    // size of one virtual table pointer on a 64-bit build.
    InstanceID atOffset = 0;
    std::memcpy(&atOffset, reinterpret_cast<const char*>(object) + Object::kInstanceIDOffset, sizeof(atOffset));
    EXPECT_EQ(Object::kInstanceIDOffset, 8u);
    EXPECT_EQ(atOffset, object->GetInstanceID());
}

// Adding, removing or moving a virtual method in Object shifts the slots after it, and code built
// against the old order would then call the wrong method.
TEST_F(Core_Object, VirtualOperationsKeepTheirSlotOrder)
{
    // Slots 0 and 1 are the two destructor entries.
    EXPECT_EQ(VirtualSlot(&Object::WillUnregister), 2);
    EXPECT_EQ(VirtualSlot(&Object::AwakeFromLoad), 3);
    EXPECT_EQ(VirtualSlot(&Object::PostReadData), 4);
    EXPECT_EQ(VirtualSlot(&Object::CheckConsistency), 5);
    EXPECT_EQ(VirtualSlot(&Object::Reset), 6);
    EXPECT_EQ(VirtualSlot(&Object::ResetFromContext), 7);
    EXPECT_EQ(VirtualSlot(&Object::GetName), 8);
    EXPECT_EQ(VirtualSlot(&Object::SetName), 9);
    EXPECT_EQ(VirtualSlot(&Object::ClassQueryFlag), 10);
    EXPECT_EQ(VirtualSlot(&Object::SetHideFlags), 11);
    EXPECT_EQ(VirtualSlot(&Object::GetMemorySize), 12);
    EXPECT_EQ(VirtualSlot(&Object::GetClassID), 13);
    EXPECT_EQ(VirtualSlot(&Object::SetCachedScriptingObject), 14);
    EXPECT_EQ(VirtualSlot(&Object::HasVariableLayout), 15);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_BinaryWrite), 16);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_BinaryRead), 17);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_ReferenceRemap), 18);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_TypeTreeBuild), 19);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_SwappedBinaryRead), 20);
    EXPECT_EQ(VirtualSlot(&Object::Transfer_TypeTreeRead), 21);
    EXPECT_EQ(VirtualSlot(&Object::SpareHook), 22);
}

// ---------------------------------------------------------------------------
// Unregistering and destroying

TEST_F(Core_Object, UnregisterRunsItsStepsInOrder)
{
    std::vector<std::string> journal;
    FakeScriptingBridge bridge;
    bridge.journal = &journal;
    ScopedScriptingBridge installBridge(&bridge);

    TestBase* object = Create<TestBase>();
    object->journal = &journal;
    FakeWrapper wrapper{object};
    object->SetCachedScriptingObject(AsScriptingObject(wrapper));
    object->AddEventCallback(&JournalListener, &journal);
    const InstanceID id = object->GetInstanceID();
    // Counted with the listener already attached, so unregistering must bring the count down by
    // exactly one.
    const size_t nodesBefore = GetEventManager().GetLiveNodeCount();

    {
        // UnregisterInstance is called with the mutex held, whereas DeleteObject takes the mutex
        // itself.
        GlobalObjectMutexLock lock;
        Object::UnregisterInstance(object);
    }
    const std::vector<std::string> expected = {
        "event 2 inMap=yes",              // listeners first, while the object is still registered
        "WillUnregister id=set inMap=no", // after the erase, before the ID is cleared
        "clear wrapper",                  // then the wrapper is cut loose
        "free handle",
    };
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(object->GetInstanceID(), kInstanceIDNone);
    EXPECT_FALSE(IsRegistered(id));
    EXPECT_FALSE(object->HasEventListeners());
    EXPECT_EQ(GetEventManager().GetLiveNodeCount(), nodesBefore - 1);
    EXPECT_EQ(object->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(object->GetScriptingHandle(), kScriptingGCHandleNone);
    // Unregistering leaves the memory alone, which is why the object could still be inspected
    // above. Freeing is this separate step.
    DestroyUnregisteredObject(object);
}

TEST_F(Core_Object, DestroyedObjectsWrapperSurvivesButComparesEqualToNull)
{
    FakeScriptingBridge bridge;
    ScopedScriptingBridge installBridge(&bridge);
    TestBase* object = Create<TestBase>();
    // The flag lives in the test, not in the object, so it can be read after the object is gone.
    bool destroyed = false;
    object->destroyed = &destroyed;
    FakeWrapper wrapper{object};
    object->SetCachedScriptingObject(AsScriptingObject(wrapper));
    const ScriptingGCHandle handle = object->GetScriptingHandle();
    EXPECT_NE(handle, kScriptingGCHandleNone);
    EXPECT_EQ(bridge.liveHandles.count(handle), 1u);
    const InstanceID id = object->GetInstanceID();

    DeleteObject(object);
    EXPECT_TRUE(destroyed);
    // The wrapper outlives the native object, and its pointer must be cleared or scripts would
    // reach freed memory.
    EXPECT_EQ(wrapper.nativeObject, nullptr);
    EXPECT_TRUE(bridge.liveHandles.empty());
    EXPECT_FALSE(IsRegistered(id));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(Core_Object, CachedWrapperIsPinnedReplacedAndReleased)
{
    FakeScriptingBridge bridge;
    ScopedScriptingBridge installBridge(&bridge);
    TestBase* object = Create<TestBase>();
    FakeWrapper first{object};
    FakeWrapper second{object};

    // Clearing an empty cache must not free a handle that was never made.
    object->SetCachedScriptingObject(nullptr);  // nothing cached: nothing happens
    EXPECT_TRUE(bridge.freedHandles.empty());

    object->SetCachedScriptingObject(AsScriptingObject(first));
    const ScriptingGCHandle firstHandle = object->GetScriptingHandle();
    // A second handle for the same wrapper would leak, since the object remembers just one.
    object->SetCachedScriptingObject(AsScriptingObject(first));  // same wrapper: no second handle
    EXPECT_EQ(bridge.liveHandles.size(), 1u);

    // A replaced wrapper must not keep reaching the object.
    object->SetCachedScriptingObject(AsScriptingObject(second));
    EXPECT_EQ(first.nativeObject, nullptr);
    EXPECT_EQ(bridge.freedHandles, std::vector<ScriptingGCHandle>{firstHandle});
    EXPECT_EQ(object->GetCachedScriptingObject(), AsScriptingObject(second));
    EXPECT_EQ(bridge.liveHandles.size(), 1u);

    object->SetCachedScriptingObject(nullptr);
    EXPECT_EQ(second.nativeObject, nullptr);
    EXPECT_TRUE(bridge.liveHandles.empty());
}

TEST_F(Core_Object, WithoutAScriptingBridgeWrappersAreKeptWithoutHandles)
{
    ScopedScriptingBridge noBridge(nullptr);
    TestBase* object = Create<TestBase>();
    FakeWrapper wrapper{object};
    object->SetCachedScriptingObject(AsScriptingObject(wrapper));
    EXPECT_EQ(object->GetScriptingHandle(), kScriptingGCHandleNone);
    EXPECT_EQ(object->GetCachedScriptingObject(), AsScriptingObject(wrapper));
    DeleteObject(object);
    // Compares addresses only; the object is already freed and must not be dereferenced.
    EXPECT_EQ(wrapper.nativeObject, object) << "with no bridge nothing touches the wrapper";
}

TEST_F(Core_Object, ListenersHearOfDestructionExactlyOnce)
{
    TestBase* object = Create<TestBase>();
    std::vector<int> plain;
    std::vector<int> selfRemoving;
    // Counted before any listener is added, so the final check expects the same number again.
    const size_t nodesBefore = GetEventManager().GetLiveNodeCount();
    object->AddEventCallback(&CountingListener, &plain);
    object->AddEventCallback(&RemovingListener, &selfRemoving);
    EXPECT_TRUE(object->HasEventCallback(&CountingListener, &plain));

    object->InvokeEvent(kObjectEventBecameVisible);
    EXPECT_EQ(plain, std::vector<int>{0});
    EXPECT_EQ(selfRemoving, std::vector<int>{0});
    EXPECT_FALSE(object->HasEventCallback(&RemovingListener, &selfRemoving));

    // The listener removed itself during the first event, so it has to be added again to hear the
    // destruction, where it removes itself a second time.
    object->AddEventCallback(&RemovingListener, &selfRemoving);
    DeleteObject(object);
    // 0 is kObjectEventBecameVisible and 2 is kObjectEventWillDestroy; a second 2 would mean that
    // destruction was announced twice.
    EXPECT_EQ(plain, (std::vector<int>{0, 2}));
    EXPECT_EQ(selfRemoving, (std::vector<int>{0, 2}));
    EXPECT_EQ(GetEventManager().GetLiveNodeCount(), nodesBefore) << "every listener node was released";
}

TEST_F(Core_Object, DeletingAPersistentObjectDetachesItFromItsFileFirst)
{
    std::vector<std::string> journal;
    FakePersistentManager files;
    files.journal = &journal;
    ScopedPersistentManager installFiles(&files);

    TestBase* persistent = Create<TestBase>(4000);
    persistent->journal = &journal;
    persistent->SetIsPersistent(true);
    TestBase* runtime = Create<TestBase>();
    runtime->journal = &journal;

    DeleteObject(persistent);
    // The file is told first, while the object still has its ID and registration. With no listener
    // and no wrapper attached, nothing else appears in the journal.
    EXPECT_EQ(journal, (std::vector<std::string>{"detach", "WillUnregister id=set inMap=no"}));
    EXPECT_EQ(files.detached, (std::vector<std::pair<InstanceID, bool>>{{4000, true}}));

    journal.clear();
    DeleteObject(runtime);
    EXPECT_EQ(files.detached.size(), 1u) << "an object of no file is not detached";

    // Destroying by ID detaches without remembering, then destroys the live object.
    TestBase* byID = Create<TestBase>(4002);
    bool destroyed = false;
    byID->destroyed = &destroyed;
    // Takes an ID rather than a pointer because the object may not be loaded at all; the manager
    // is told in both cases.
    DestroyObjectByInstanceID(4002);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(files.detached.back(), std::make_pair(InstanceID(4002), false));
    DestroyObjectByInstanceID(4004);  // nothing live: only the detach
    EXPECT_EQ(files.detached.back(), std::make_pair(InstanceID(4004), false));
}

TEST_F(Core_Object, DestroyOperationsIgnoreNullAndUnregisteredObjectsOnlyFree)
{
    DeleteObject(nullptr);
    DeleteObjectLocked(nullptr);
    DestroyUnregisteredObject(nullptr);
    {
        GlobalObjectMutexLock lock;
        Object::DestroyAndFree(nullptr);
    }

    std::vector<std::string> journal;
    // A given ID together with the loading-thread mode leaves the object out of the map, which is
    // the state DestroyUnregisteredObject expects.
    TestBase* unregistered = Create<TestBase>(4100, ObjectCreationMode::CreateFromLoadingThread);
    ASSERT_NE(unregistered, nullptr);
    unregistered->journal = &journal;
    bool destroyed = false;
    unregistered->destroyed = &destroyed;
    DestroyUnregisteredObject(unregistered);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(journal.empty()) << "no unregistration steps for an unregistered object";
}

TEST_F(Core_Object, SecondObjectWithATakenIDStaysOutAndCannotEvictTheFirst)
{
    TestBase* first = Create<TestBase>(4200);
    // Starts after the first object was made, so the count covers the second registration alone.
    LogCapture log;
    TestBase* second = Create<TestBase>(4200);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(log.Count("Instance ID 4200 is already registered"), 1);
    EXPECT_EQ(Object::IDToPointer(4200), first);

    // The erase must not go by ID alone: both objects were created with 4200, and removing that
    // key would drop the live first object.
    DeleteObject(second);
    EXPECT_EQ(Object::IDToPointer(4200), first) << "destroying the loser leaves the registered object";
}

// ---------------------------------------------------------------------------
// Look-ups

TEST_F(Core_Object, PPtrDereference)
{
    FakePersistentManager files;
    ScopedPersistentManager installFiles(&files);
    TestBase* live = Create<TestBase>();
    TestDerived* derived = Create<TestDerived>();
    // Never registered; the fake manager hands out this pointer when ID 4300 is loaded.
    TestOther* fromFile = Create<TestOther>(4300, ObjectCreationMode::CreateFromLoadingThread);
    files.loadable[4300] = fromFile;

    // 0, and runtime IDs no longer registered, never reach the persistent manager.
    EXPECT_EQ(PPtr<Object>().Dereference(), nullptr);
    // A negative ID belongs to a runtime object and cannot be in a file, so there is nothing to
    // load once the map has no entry.
    EXPECT_EQ(PPtr<Object>::FromInstanceID(-999990).Dereference(), nullptr);
    EXPECT_EQ(files.RequestCount(), 0u);

    // A registered object is found without loading.
    EXPECT_EQ(PPtr<Object>(live).Dereference(), live);
    EXPECT_EQ(static_cast<TestBase*>(PPtr<TestBase>(live)), live);
    EXPECT_EQ(files.RequestCount(), 0u);

    // Otherwise a positive ID is loaded.
    EXPECT_EQ(PPtr<Object>::FromInstanceID(4300).Dereference(), fromFile);
    EXPECT_EQ(files.loadRequests, std::vector<InstanceID>{4300});
    // A positive ID does reach the manager, which has nothing under 4302, so a failed load comes
    // back as null.
    EXPECT_EQ(PPtr<Object>::FromInstanceID(4302).Dereference(), nullptr);

    // A typed reference gives its class and derived classes only.
    EXPECT_EQ(PPtr<TestBase>(derived).Dereference(), derived);
    // The object is live and found, but its class is neither TestOther nor derived from it. The
    // next line shows that a base object does not pass as its derived class either.
    EXPECT_EQ(PPtr<TestOther>::FromInstanceID(live->GetInstanceID()).Dereference(), nullptr);
    EXPECT_EQ(PPtr<TestDerived>::FromInstanceID(live->GetInstanceID()).Dereference(), nullptr);

    // Dereferencing did not register this object, so it is freed without the unregistration steps.
    DestroyUnregisteredObject(fromFile);
}

TEST_F(Core_Object, WithoutAPersistentManagerFileObjectsAreAbsent)
{
    ScopedPersistentManager none(nullptr);
    EXPECT_EQ(LoadObjectByInstanceID(4400), nullptr);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(4400).Dereference(), nullptr);
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(4400));
    // The outputs start with non-zero values, here and for id below, so the checks prove that the
    // calls write zeros rather than leave them untouched.
    FileAndPathID pair{7, 7};
    InstanceIDToFileAndPathID(4400, pair);
    EXPECT_EQ(pair.fileID, 0);
    EXPECT_EQ(pair.pathID, 0);
    InstanceID id = 5;
    FileAndPathIDToInstanceID(FileAndPathID{1, 44000}, id);
    EXPECT_EQ(id, kInstanceIDNone);
    id = 5;
    EXPECT_EQ(LoadObjectByFileAndPathIDThreaded(FileAndPathID{1, 44000}, id), nullptr);
    EXPECT_EQ(id, kInstanceIDNone);
    DestroyObjectByInstanceID(4400);
}

TEST_F(Core_Object, DoesObjectWithInstanceIDExist)
{
    FakePersistentManager files;
    ScopedPersistentManager installFiles(&files);
    TestBase* live = Create<TestBase>();
    // The fake answers with the class stored for an ID, without loading it. Existence then depends
    // on whether that class is registered and can be instantiated.
    files.serializedClassIDs = {
        {4500, kTestBaseClassID},      // loadable
        {4502, kTestAbstractClassID},  // abstract class
        {4504, 555},                   // class not registered
    };

    EXPECT_TRUE(DoesObjectWithInstanceIDExist(live->GetInstanceID()));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(4500));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(4502));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(4504));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(4506));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(kInstanceIDNone));
    // The count is compared before and after, so an unwanted question to the manager shows even
    // though the answer would be false anyway.
    const int queries = files.serializedClassQueries;
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(-999990));
    EXPECT_EQ(files.serializedClassQueries, queries) << "runtime IDs never belong to a file";
}

TEST_F(Core_Object, LoadingThreadLookUpsAndFilters)
{
    FakePersistentManager files;
    ScopedPersistentManager installFiles(&files);
    TestBase* live = Create<TestBase>();
    TestBase* reading = Create<TestBase>(4600, ObjectCreationMode::CreateFromLoadingThread);
    files.inFlight[4600] = reading;

    // The loader thread only fills this array; the checks run after join, which makes its writes
    // visible here.
    Object* found[3] = {};
    std::thread loader([&] {
        found[0] = FindLiveOrLoadingObject(live->GetInstanceID(), false);
        found[1] = FindLiveOrLoadingObject(4600, false);
        // 4602 is neither registered nor being read, so the result is null.
        found[2] = FindLiveOrLoadingObject(4602, false);
    });
    loader.join();
    EXPECT_EQ(found[0], live);
    EXPECT_EQ(found[1], reading);
    EXPECT_EQ(found[2], nullptr);
    EXPECT_EQ(FindLiveOrLoadingObject(4600, true), nullptr) << "on the main thread it is a plain dereference";

    InstanceID ids[] = {live->GetInstanceID(), 4600, 0, -999990};
    // An ID already live is overwritten with 0 in place, so positions in the array stay the same.
    // 4600 stays because its object is still unregistered, and -999990 stays because nothing live
    // has it.
    DropInstanceIDsAlreadyLoaded(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 4600);
    EXPECT_EQ(ids[3], -999990);

    EXPECT_EQ(LoadObjectByInstanceIDThreaded(4600), nullptr);
    EXPECT_EQ(files.threadedLoadRequests, std::vector<InstanceID>{4600});

    // A reference in file form: a manager without a combined answer is
    // asked for the ID, then for the object of an ID that is not 0 only.
    files.loadable[4610] = live;
    struct ReferenceCase
    {
        FileAndPathID pair;
        InstanceID id;
        Object* object;
    };
    // In these rows the ID is the path ID divided by 10, rounded down: 46100 gives 4610, while 5
    // gives 0, no object. The second row has a valid ID that cannot be loaded, so the ID is still
    // reported with a null object.
    const ReferenceCase references[] = {
        {FileAndPathID{1, 46100}, 4610, live},
        {FileAndPathID{1, 46120}, 4612, nullptr},
        {FileAndPathID{1, 5}, kInstanceIDNone, nullptr},
        {FileAndPathID{1, 0}, kInstanceIDNone, nullptr},
    };
    files.threadedLoadRequests.clear();
    for (const ReferenceCase& reference : references)
    {
        // Starts at 77, which no row expects, so an ID left unwritten fails the check.
        InstanceID id = 77;
        EXPECT_EQ(LoadObjectByFileAndPathIDThreaded(reference.pair, id), reference.object) << reference.pair.pathID;
        EXPECT_EQ(id, reference.id) << reference.pair.pathID;
    }
    // Four references but two loads: the rows that resolve to 0 stop before the load request.
    EXPECT_EQ(files.threadedLoadRequests, (std::vector<InstanceID>{4610, 4612}));
    DestroyUnregisteredObject(reading);
}

// ---------------------------------------------------------------------------
// The global object mutex

TEST_F(Core_Object, GlobalObjectMutexIsRecursiveAndExclusive)
{
    LockGlobalObjectMutex();
    LockGlobalObjectMutex();
    EXPECT_TRUE(IsGlobalObjectMutexHeldByCurrentThread());

    // Destroying while already holding it takes it once more.
    DeleteObject(Create<TestBase>());

    // Starts true so that only a real refusal in the other thread turns it false. The attempt
    // needs its own thread, since the holder would simply get the mutex again.
    bool otherThreadGotIt = true;
    std::thread([&] {
        otherThreadGotIt = TryLockGlobalObjectMutex();
        if (otherThreadGotIt)
            UnlockGlobalObjectMutex();
    }).join();
    EXPECT_FALSE(otherThreadGotIt);

    // Two locks need two unlocks; after the first one the thread still owns the mutex.
    UnlockGlobalObjectMutex();
    EXPECT_TRUE(IsGlobalObjectMutexHeldByCurrentThread());
    UnlockGlobalObjectMutex();
    EXPECT_FALSE(IsGlobalObjectMutexHeldByCurrentThread());

    std::thread([&] {
        otherThreadGotIt = TryLockGlobalObjectMutex();
        if (otherThreadGotIt)
            UnlockGlobalObjectMutex();
    }).join();
    EXPECT_TRUE(otherThreadGotIt);
}

TEST_F(Core_Object, RegistrationAndErasureHoldTheGlobalObjectMutex)
{
    // A plain new leaves the object unregistered, so the call below is the registration being
    // observed.
    LockObserver* observer = new LockObserver();
    Object::RegisterNewInstance(observer);
    EXPECT_TRUE(observer->sawLock) << "the class ID is stamped under the mutex";
    EXPECT_FALSE(IsGlobalObjectMutexHeldByCurrentThread());
    {
        GlobalObjectMutexLock lock;
        Object::UnregisterInstance(observer);
    }
    // Matches the plain new above and is legal here because the object has already been
    // unregistered.
    delete observer;

    TestBase* object = Create<TestBase>();
    bool willUnregisterSawLock = false;
    object->willUnregisterSawLock = &willUnregisterSawLock;
    DeleteObject(object);
    EXPECT_TRUE(willUnregisterSawLock) << "the erase and WillUnregister run under the mutex";

    TestBase* deleted = Create<TestBase>();
    bool lockHeld = false;
    // The lambda captures nothing, so it converts to the plain function pointer a listener must
    // be; its result travels through the user data.
    deleted->AddEventCallback(
        [](void* userData, Object*, int32_t) { *static_cast<bool*>(userData) = IsGlobalObjectMutexHeldByCurrentThread(); },
        &lockHeld);
    DeleteObject(deleted);
    EXPECT_TRUE(lockHeld) << "DeleteObject unregisters under the mutex";
}

TEST_F(Core_Object, InsertionAndErasureWaitForAnotherThreadsHold)
{
    // Has its ID but is not in the map, so the registrar thread below is what inserts it.
    TestBase* object = Create<TestBase>(4700, ObjectCreationMode::CreateFromLoadingThread);
    // Atomic because one thread writes the flags while the other reads them.
    std::atomic<bool> registered{false};
    std::atomic<bool> destroyed{false};

    LockGlobalObjectMutex();
    std::thread registrar([&] {
        // Called without the mutex held; the call takes it itself and so blocks until the main
        // thread lets go.
        Object::RegisterWithIDLocked(object);
        registered = true;
    });
    // Gives the thread time to reach the mutex. While the mutex is held the flag must stay false,
    // however slowly the thread starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(registered.load()) << "registration waited for the holder";
    EXPECT_FALSE(IsRegistered(4700));
    // Has to come before the join: joining while still holding the mutex would leave both threads
    // waiting for each other.
    UnlockGlobalObjectMutex();
    registrar.join();
    EXPECT_TRUE(IsRegistered(4700));

    LockGlobalObjectMutex();
    std::thread destroyer([&] {
        DeleteObject(object);
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(destroyed.load()) << "destruction waited for the holder";
    // The object must stay in the map as long as another thread holds the mutex, so a holder can
    // rely on what it has looked up.
    EXPECT_TRUE(IsRegistered(4700));
    UnlockGlobalObjectMutex();
    destroyer.join();
    EXPECT_FALSE(IsRegistered(4700));
}
