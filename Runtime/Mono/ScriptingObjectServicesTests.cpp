/*
 * Exercises the scripting object services end to end on real game objects, test scripts and a
 * running managed runtime. Scripts write lines such as "G:Nothing" (game object name, then method)
 * to a shared journal, and hooks stored under the same key run code in the middle of a call, which
 * is how the tests destroy or add objects during a message walk. Delayed calls and delayed
 * destruction come due when a test runs a frame, so the number of frames run is part of each
 * expectation. Refusals are checked through recorded log entries, whose text must match exactly.
 * The last tests use real threads to fill, empty and bypass the attach slots.
 */
#include "Runtime/Mono/ScriptingObjectServices.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"

using namespace scripttest;
using monotest::ScriptingLogRecorder;

namespace
{
// Adds to the script fixture what these tests share: type objects for managed classes, parented
// game objects and a count over the journal. The journal is shared state, so tests that compare
// its whole content clear it first or start from an empty one.
class Mono_ObjectServices : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        InstallCoroutineScheduler();
    }
    template<class T>
    static ManagedObject* TypeOfClass()
    {
        return ManagedClassGetTypeObject(mr::ClassOf<T>());
    }
    // Creates the child inactive, sets its parent and activates it last, so the object is already
    // in its place in the hierarchy when it becomes active. With active false it stays inactive.
    GameObject* Child(GameObject& parent, const std::string& name, bool active = true)
    {
        GameObject* child = MakeGameObject(name, false);
        static_cast<gotest::TestTransform*>(child->GetTransform())
            ->SetParent(static_cast<gotest::TestTransform*>(parent.GetTransform()));
        if (active)
            child->SetActive(true);
        return child;
    }
    // Counts exact matches of the whole line. Two scripts of one class on the same game object
    // write the same line, so the result is a sum over components.
    int Count(const std::string& line)
    {
        return static_cast<int>(std::count(ScriptJournal().begin(), ScriptJournal().end(), line));
    }
};

TEST_F(Mono_ObjectServices, InvokeSchedulesOnceOrRepeatedlyAndRefusesATinyRate)
{
    GameObject* g = MakeGameObject("G");
    MonoBehaviour* script = AddScript(*g, mr::ClassOf<ByNameScript>());
    MonoBehaviour* other = AddScript(*g, mr::ClassOf<ByNameScript>());
    RunFrame();
    ScriptJournal().clear();

    // The rate is exactly the limit: the comparison is strict, so 0.00001 is refused just as a
    // smaller non-zero rate would be. The check that nothing is pending afterwards shows that the
    // refusal comes before any scheduling.
    ManagedObject* raised = monotest::RaisedBy([&] { InvokeDelayed(*script, ManagedStringFromUtf8("Nothing"), 0.0f, 0.00001f); });
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("QuarnException", ManagedClassGetName(ManagedObjectGetClass(raised)));
    EXPECT_EQ("Invoke repeat rate has to be larger than 0.00001F)", mr::StringToUtf8(mr::ExceptionGetMessage(raised)));
    EXPECT_FALSE(IsInvokingAny(*script));

    // Three cases side by side: rate 0 means a single call, 0.02 keeps repeating, and the 0.05
    // second delay on the other component outlasts the two frames run below.
    InvokeDelayed(*script, ManagedStringFromUtf8("Nothing"), 0.0f, 0.0f);   // once
    InvokeDelayed(*script, ManagedStringFromUtf8("Answer"), 0.0f, 0.02f);   // every frame
    InvokeDelayed(*other, ManagedStringFromUtf8("Nothing"), 0.05f, 0.0f);   // later, the other component
    EXPECT_TRUE(IsInvokingByName(*script, "Nothing"));
    EXPECT_FALSE(IsInvokingByName(*script, "Missing"));
    RunFrame();
    RunFrame();
    // Two frames have passed but the rate 0 call ran once, and it is no longer pending. The
    // repeating call still is, because it stays scheduled after it has fired.
    EXPECT_EQ(1, Count("G:Nothing"));
    EXPECT_FALSE(IsInvokingByName(*script, "Nothing"));
    EXPECT_TRUE(IsInvokingByName(*script, "Answer"));

    CancelInvokeByName(*script, "Answer");
    EXPECT_FALSE(IsInvokingAny(*script));
    EXPECT_TRUE(IsInvokingByName(*other, "Nothing"));  // other components keep theirs
    // The one second delay keeps this call from coming due in the few frames run here, so its
    // absence later is the work of the cancel and not of timing.
    InvokeDelayed(*script, ManagedStringFromUtf8("Nothing"), 1.0f, 0.0f);
    CancelInvokeAll(*script);
    EXPECT_FALSE(IsInvokingAny(*script));
    RunFrame();
    RunFrame();
    // Both components write "G:Nothing": one line came from the first component's single call and
    // one from the other's delayed call. A count of 3 would mean that the cancelled call still
    // ran.
    EXPECT_EQ(2, Count("G:Nothing"));  // the other component's call only
}

TEST_F(Mono_ObjectServices, MessagesReachTheReceiversCollectedBeforeTheFirstCall)
{
    // A receiver that destroys its game object: true at once, no further call.
    GameObject* g = MakeGameObject("G");
    AddScript(*g, mr::ClassOf<ByNameScript>());
    AddScript(*g, mr::ClassOf<ByNameScript>());
    ScriptHooks()["G:Nothing"] = [g] {
        ScriptHooks().erase("G:Nothing");
        DestroyObjectWithChecks(g);
    };
    EXPECT_TRUE(SendMessageToGameObject(*g, "Nothing", nullptr));
    // Two scripts could receive the message, but the first call destroys the game object and the
    // second script with it. The result is still true, since one receiver was reached. The pointer
    // g is dangling from here on.
    EXPECT_EQ(1, Count("G:Nothing"));

    // A receiver that adds a receiver: the new one is not called this time.
    GameObject* h = MakeGameObject("H");
    AddScript(*h, mr::ClassOf<ByNameScript>());
    ScriptHooks()["H:Nothing"] = [this, h] {
        ScriptHooks().erase("H:Nothing");
        AddScript(*h, mr::ClassOf<ByNameScript>());
    };
    EXPECT_TRUE(SendMessageToGameObject(*h, "Nothing", nullptr));
    // H now carries two scripts that have the method, yet one line was written: the second script
    // joined after the receivers had been collected.
    EXPECT_EQ(1, Count("H:Nothing"));
    EXPECT_FALSE(SendMessageToGameObject(*h, "Missing", nullptr));
    // Both scripts on H still have the method. The answer turns false because an inactive game
    // object yields no receivers.
    h->SetActive(false);
    EXPECT_FALSE(SendMessageToGameObject(*h, "Nothing", nullptr));
}

TEST_F(Mono_ObjectServices, BroadcastGoesDownAndUpwardsGoesUp)
{
    GameObject* root = MakeGameObject("R");
    GameObject* a = Child(*root, "A");
    GameObject* b = Child(*root, "B");
    GameObject* a1 = Child(*a, "A1");
    for (GameObject* g : {root, a, b, a1})
        AddScript(*g, mr::ClassOf<ByNameScript>());
    // The hook keeps the instance ID and looks the object up when it runs, so it holds no pointer
    // to an object that it is about to destroy.
    const InstanceID bID = b->GetInstanceID();
    ScriptHooks()["A:Nothing"] = [bID] { DestroyObjectWithChecks(Object::IDToPointer(bID)); };

    EXPECT_TRUE(BroadcastMessageToGameObject(*root, "Nothing", nullptr));
    // B had already been collected when A's call destroyed it, so the walk has to notice that a
    // listed receiver is gone and pass over it. A parent is called before its children.
    EXPECT_EQ((std::vector<std::string>{"R:Nothing", "A:Nothing", "A1:Nothing"}), ScriptJournal());  // B was destroyed by A

    ScriptJournal().clear();
    // The upward walk passes through A again. With the hook left in place it would try to destroy
    // B a second time, through an ID that no longer resolves.
    ScriptHooks().clear();
    EXPECT_TRUE(SendMessageUpwardsFromGameObject(*a1, "Nothing", nullptr));
    EXPECT_EQ((std::vector<std::string>{"A1:Nothing", "A:Nothing", "R:Nothing"}), ScriptJournal());
    EXPECT_FALSE(SendMessageUpwardsFromGameObject(*a1, "Missing", nullptr));
}

TEST_F(Mono_ObjectServices, DestroyDisablesOneLevelDownAndDestroysAtTheDelayedPass)
{
    GameObject* root = MakeGameObject("R");
    GameObject* child = Child(*root, "C");
    GameObject* grandchild = Child(*child, "GC");
    MonoBehaviour* own = AddScript(*root, mr::ClassOf<ByNameScript>());
    MonoBehaviour* childScript = AddScript(*child, mr::ClassOf<ByNameScript>());
    MonoBehaviour* grandchildScript = AddScript(*grandchild, mr::ClassOf<ByNameScript>());
    const InstanceID rootID = root->GetInstanceID();

    // With a delay of 0 the behaviours on the object itself and on its direct children are
    // disabled at once. The grandchild's script stays enabled, and the objects themselves live
    // until the next frame.
    DestroyObjectFromScripting(rootID, 0.0f);
    EXPECT_FALSE(own->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_NE(nullptr, Object::IDToPointer(rootID));
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));

    // A delay keeps a behaviour enabled until it is destroyed.
    GameObject* later = MakeGameObject("L");
    MonoBehaviour* behaviour = AddScript(*later, mr::ClassOf<ByNameScript>());
    const InstanceID behaviourID = behaviour->GetInstanceID();
    // The 0.03 second delay is longer than one frame and is over by the second, which is why the
    // object is still found after the first frame and gone after the next.
    DestroyObjectFromScripting(behaviourID, 0.03f);
    EXPECT_TRUE(behaviour->GetEnabled());
    RunFrame();
    EXPECT_NE(nullptr, Object::IDToPointer(behaviourID));
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(behaviourID));
    // The service takes an ID and not a pointer, so a call for an object that has since been
    // destroyed finds nothing and does nothing.
    DestroyObjectFromScripting(behaviourID, 0.0f);  // gone: nothing
}

TEST_F(Mono_ObjectServices, ManagedClassesMapToNativeClassIDs)
{
    struct Case
    {
        const char* name;
        ManagedClass* klass;
        int32_t classID;
    };
    // Script classes have no native class of their own and map to the MonoBehaviour ID, whether
    // they are components or script objects. Engine classes map to their own ID, and a class
    // outside the engine's object hierarchy gives -1.
    const std::vector<Case> cases = {
        {"a script", mr::ClassOf<OrderScript>(), CLASS_MonoBehaviour},
        {"a script object", mr::ClassOf<SettingsObject>(), CLASS_MonoBehaviour},
        {"the engine's Transform", mr::ClassOf<QuarnEngine::Transform>(), CLASS_Transform},
        {"the engine's Behaviour", mr::ClassOf<QuarnEngine::Behaviour>(), CLASS_Behaviour},
        {"outside the engine's objects", mr::ClassOf<HitRecord>(), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.classID, ManagedClassToNativeClassID(c.klass));
    }
}

TEST_F(Mono_ObjectServices, FindAllObjectsOfTypeLeavesOutInactiveSceneObjectsInModeOne)
{
    GameObject* on = MakeGameObject("On");
    GameObject* off = MakeGameObject("Off", false);
    MonoBehaviour* onScript = AddScript(*on, mr::ClassOf<OrderScript>());
    AddScript(*off, mr::ClassOf<OrderScript>());
    ScriptJournal().clear();

    ManagedArray* scene = FindAllObjectsOfType(TypeOfClass<OrderScript>(), 1);
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1, ManagedArrayLength(scene));
    // The array holds the script's own managed instance, not a second wrapper for the same native
    // object.
    EXPECT_EQ(onScript->GetInstance(), ManagedArrayGetReference(scene, 0));
    EXPECT_EQ(mr::ClassOf<OrderScript>(), ManagedClassGetElementClass(ManagedObjectGetClass(scene)));
    // Mode 0 does not look at the active state, so the script on the inactive object counts too: 2
    // against 1 in mode 1.
    EXPECT_EQ(2, ManagedArrayLength(FindAllObjectsOfType(TypeOfClass<OrderScript>(), 0)));
    // A valid type without live objects gives an empty array. Null is kept for a type that is
    // refused, so callers have to tell the two apart.
    EXPECT_EQ(0, ManagedArrayLength(FindAllObjectsOfType(TypeOfClass<MarkedScript>(), 1)));

    ScriptingLogRecorder log;
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, 1));
    EXPECT_EQ(nullptr, FindAllObjectsOfType(TypeOfClass<HitRecord>(), 1));
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ("FindAllObjectsOfType: Invalid Type", log.Entries()[0].message);
    EXPECT_EQ("FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is HitRecord.",
              log.Entries()[1].message);
}

TEST_F(Mono_ObjectServices, ComponentsByTypeNameAndObjectsByInstanceID)
{
    GameObject* g = MakeGameObject("G");
    MonoBehaviour* order = AddScript(*g, mr::ClassOf<OrderScript>());
    // An engine component is found by its class name and answered as its wrapper; a script is
    // found by the name of its managed class and answered as its instance.
    EXPECT_EQ(ManagedWrapperForObject(g->GetTransform()), GetComponentByName(*g, "Transform"));
    EXPECT_EQ(order->GetInstance(), GetComponentByName(*g, "OrderScript"));
    EXPECT_EQ(nullptr, GetComponentByName(*g, "ByNameScript"));
    EXPECT_EQ(nullptr, GetComponentByName(*g, ""));

    EXPECT_EQ(order, ResolveBehaviour(order->GetInstanceID()));
    // The ID belongs to a live object of the wrong kind. Each resolver checks the kind as well as
    // the existence, so neither hands out a pointer of the wrong type.
    EXPECT_EQ(nullptr, ResolveBehaviour(g->GetInstanceID()));
    EXPECT_EQ(g, ResolveGameObject(g->GetInstanceID()));
    EXPECT_EQ(nullptr, ResolveGameObject(order->GetInstanceID()));
    EXPECT_EQ(nullptr, FindLiveObjectByInstanceID(kInstanceIDNone));
}

TEST_F(Mono_ObjectServices, ScriptObjectsAreMadeFromTypesAndNames)
{
    ManagedObject* made = CreateScriptableObjectFromType(TypeOfClass<SettingsObject>(), true);
    ASSERT_NE(nullptr, made);
    Object* native = static_cast<Object*>(ManagedObjectGetNative(made));
    ASSERT_NE(nullptr, native);
    Track(native);
    EXPECT_EQ(CLASS_MonoBehaviour, native->GetClassID());
    EXPECT_EQ(nullptr, CreateScriptableObjectFromType(nullptr, true));

    // Lookup by name goes through script assets, so one must exist for OrderScript. Without it the
    // second case would end in the "no script with that name" message and never reach the base
    // class check.
    MakeScript(mr::ClassOf<OrderScript>());
    struct Case
    {
        const char* name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Nowhere", "Instance of Nowhere couldn't be created because there is no script with that name."},
        {"OrderScript", "Instance of OrderScript couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingLogRecorder log;
        EXPECT_EQ(nullptr, CreateScriptableObjectByName(c.name));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ(c.message, log.Entries()[0].message);
    }

    MakeScript(mr::ClassOf<SettingsObject>());
    ManagedObject* byName = CreateScriptableObjectByName("SettingsObject");
    ASSERT_NE(nullptr, byName);
    Track(static_cast<Object*>(ManagedObjectGetNative(byName)));

    // Stands for a script that uses the new operator on the class: the managed object exists
    // before it has a native side.
    ManagedObject* plain = ManagedObjectNew(mr::ClassOf<SettingsObject>());
    {
        ScriptingLogRecorder log;
        CreateScriptableObjectForManagedNew(plain);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("SettingsObject must be instantiated using the ScriptableObject.CreateInstance method instead of new "
                  "SettingsObject.",
                  log.Entries()[0].message);
    }
    // The message is a complaint, not a refusal: the managed object is still given its native
    // counterpart.
    ASSERT_NE(nullptr, ManagedObjectGetNative(plain));
    Track(static_cast<Object*>(ManagedObjectGetNative(plain)));

    ScriptingLogRecorder log;
    // This object was made in memory and is not persistent, so it does not count as an asset and
    // the unload is refused.
    UnloadAssetFromScripting(static_cast<Object*>(ManagedObjectGetNative(plain)));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("UnloadAsset can only be used on assets;", log.Entries()[0].message);
}

TEST_F(Mono_ObjectServices, AFifthForeignThreadGetsNoSlotAndRunsNoManagedCode)
{
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    // Atomic because the holders raise it before they take the mutex. The attached count and the
    // release flag are guarded by the mutex.
    std::atomic<int> tokens{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < kManagedThreadAttachSlots; ++i)
    {
        holders.emplace_back([&] {
            void* first = AttachManagedThreadCounted(ManagedDomainGet());
            // A second attach on the same thread returns the same token and raises the count to 2,
            // so the thread needs two detaches before its slot is free.
            void* second = AttachManagedThreadCounted(ManagedDomainGet());  // counted, same slot
            if (first != nullptr && first == second)
                ++tokens;
            std::unique_lock<std::mutex> lock(mutex);
            ++attached;
            changed.notify_all();
            // Each holder keeps its slot while it waits here. The main thread starts the fifth
            // thread after all four have reported in, so the table is certain to be full by then.
            changed.wait(lock, [&] { return release; });
            lock.unlock();
            DetachManagedThreadCounted();
            DetachManagedThreadCounted();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == kManagedThreadAttachSlots; });
    }
    EXPECT_EQ(kManagedThreadAttachSlots, tokens.load());
    // The three results start at the opposite of what is expected, so a thread body that failed to
    // set them could not pass the checks.
    void* fifth = reinterpret_cast<void*>(1);
    bool canRun = true;
    bool hadSlot = true;
    std::thread([&] {
        fifth = AttachManagedThreadCounted(ManagedDomainGet());
        // A thread that was refused a slot has nothing to give back, so the detach answers false
        // and leaves the other threads' counts alone.
        hadSlot = DetachManagedThreadCounted();
        ScopedManagedThreadAttach scope;
        canRun = scope.CanRunManagedCode();
    }).join();
    EXPECT_EQ(nullptr, fifth);
    EXPECT_FALSE(hadSlot);
    EXPECT_FALSE(canRun);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that a holder cannot test the flag, miss the notification and
        // then wait for ever.
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();

    // Slots free again; the main thread never takes one.
    std::thread([&] {
        // Succeeds only if the holders' paired detaches really emptied a slot. The scope gives its
        // own slot back when the thread ends.
        ScopedManagedThreadAttach scope;
        canRun = scope.CanRunManagedCode();
    }).join();
    EXPECT_TRUE(canRun);
    ScopedManagedThreadAttach mainScope;
    EXPECT_TRUE(mainScope.CanRunManagedCode());
    // The scope above is still alive, yet there is no slot to release: the main thread may run
    // managed code without taking one.
    EXPECT_FALSE(DetachManagedThreadCounted());
}

// Without a bridge to attach through (or without a domain) a foreign thread
// is not the runtime's: it takes no slot and may run no managed code.
TEST_F(Mono_ObjectServices, AThreadThatCouldNotAttachTakesNoSlot)
{
    ScriptingBridgeInterface* bridge = SetScriptingBridge(nullptr);
    void* token = reinterpret_cast<void*>(1);
    bool canRun = true;
    bool hadSlot = true;
    std::thread([&] {
        token = AttachManagedThreadCounted(nullptr);
        hadSlot = DetachManagedThreadCounted();
        ScopedManagedThreadAttach scope;
        canRun = scope.CanRunManagedCode();
    }).join();
    // The fixture's bridge is put back as soon as the thread has been joined, before the checks
    // and the tear-down.
    SetScriptingBridge(bridge);
    EXPECT_EQ(nullptr, token);
    EXPECT_FALSE(hadSlot);
    EXPECT_FALSE(canRun);
}

// A persistent object of the bundle class (which has no registry entry).
class UnloadTestBundle : public NamedObject
{
    // Reports the bundle class ID, which lets the test reach the bundle refusal without loading a
    // real bundle.
    QUARN_DECLARE_OBJECT_CLASS(UnloadTestBundle, NamedObject, CLASS_AssetBundle)
public:
    UnloadTestBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

TEST_F(Mono_ObjectServices, UnloadAssetRefusesABundleObject)
{
    UnloadTestBundle* bundle = QUARN_NEW(UnloadTestBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(bundle);
    // Marks the object as an asset. Otherwise the unload would stop at the earlier "can only be
    // used on assets" refusal and the bundle check would go untested.
    bundle->SetIsPersistent(true);
    const InstanceID id = bundle->GetInstanceID();
    {
        ScriptingLogRecorder log;
        UnloadAssetFromScripting(bundle);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components "
                  "or AssetBundles",
                  log.Entries()[0].message);
    }
    // The refusal must leave the object alive. This is an assert because the lines below use the
    // pointer.
    ASSERT_EQ(Object::IDToPointer(id), bundle);
    bundle->SetIsPersistent(false);
    DeleteObject(bundle);
}
}  // namespace
