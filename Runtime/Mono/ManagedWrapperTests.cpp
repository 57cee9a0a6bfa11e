/*
 * Tests how wrappers are made, cached, cut and raced over, using a live scripting manager and a
 * few small native classes. The fixture registers those classes under names that the test
 * assembly's managed classes use, then wakes the manager so that its class table covers them.
 * Order matters here: a class registered before the awake call gets a table entry, while one
 * registered later inside a test has none. The tests compare three things that must agree: the
 * native object's cached wrapper, the wrapper's native pointer and the number of pinned handles.
 */
#include "Runtime/Mono/ManagedWrapper.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

namespace
{
// IDs of classes that exist only in these tests. The first two are registered before the manager
// awakes, the Late pair after it, which decides whether the class table has entries for them.
enum : int32_t
{
    kWrapperSpecialCameraID = 1010,
    kWrapperLonelyID = 1011,
    kWrapperLateCameraID = 1500,
    kWrapperLateLonelyID = 1501,
};

// Native classes registered under the names the class table matches.
template<int32_t ID>
class WrapperNative : public Object
{
public:
    static constexpr int32_t kClassID = ID;
    WrapperNative(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t GetClassID() const override { return ID; }

    static void Register(const char* name, int32_t baseClassID)
    {
        // Each instantiation of the template has its own static record, so no two IDs share one.
        // It outlives the fixture's registry, and the next test's SetUp registers the same record
        // again.
        static ClassRecord s_Record;
        ClassRegistry::RegisterClassType(ID, &s_Record, ClassRegistry::EnsureClassRegistered(baseClassID), name,
                                         static_cast<int32_t>(sizeof(WrapperNative)), &ProduceObject<WrapperNative>, false, false);
    }
};
typedef WrapperNative<CLASS_Camera> WrapperCamera;
typedef WrapperNative<kWrapperSpecialCameraID> WrapperSpecialCamera;
typedef WrapperNative<kWrapperLonelyID> WrapperLonely;
typedef WrapperNative<CLASS_MonoBehaviour> WrapperScriptComponent;
typedef WrapperNative<kWrapperLateCameraID> WrapperLateCamera;
typedef WrapperNative<kWrapperLateLonelyID> WrapperLateLonely;
}  // namespace

// A scripting manager in its slot, awake over the test assemblies, and a
// class registry holding native classes named like the test assembly's
// managed classes.
class Mono_ManagedWrapper : public MonoFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the managed runtime surrounds
        // everything made here.
        MonoFixture::SetUp();
        m_Registry = std::make_unique<basetest::ScopedRegistry>();
        MonoManager::RegisterClass();
        WrapperCamera::Register("Camera", CLASS_Object);
        WrapperSpecialCamera::Register("SpecialCamera", CLASS_Camera);
        WrapperLonely::Register("Lonely", CLASS_Object);
        WrapperScriptComponent::Register("MonoBehaviour", CLASS_Object);
        // Runs once the classes above are known and before any object is created from them.
        ClassRegistry::BuildDerivedRanges();

        m_Manager = static_cast<MonoManager*>(
            ClassRegistry::CreateObject(CLASS_MonoManager, kInstanceIDNone, kMemManager, ObjectCreationMode::CreateDefault));
        ASSERT_NE(nullptr, m_Manager);
        // The assembly names and the manager's slot are both filled in before AwakeFromLoad, so
        // they are in place while it runs.
        m_Manager->GetAssemblyNames() = {"MonoTestEngine.dll", "MonoTestGame.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        ScriptingLogRecorder quiet; // the test assemblies lack most core classes
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    }

    void TearDown() override
    {
        // Looks objects up by ID, not by kept pointer, because a test may already have deleted
        // one. The first test does so with its camera; its ID then gives null and is skipped.
        for (InstanceID id : m_Created)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        // The slot is emptied before the manager is deleted, so it never points at a dead manager.
        // The registry goes only after the objects and the manager made from its classes.
        GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        DeleteObject(m_Manager);
        m_Registry.reset();
        MonoFixture::TearDown();
    }

    // Makes an object of the class and notes its ID so that TearDown deletes it. A failed creation
    // returns null and is not noted. The list has no lock, so call this from the test's own thread
    // only.
    Object* Create(int32_t classID)
    {
        Object* object = ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    MonoManager* m_Manager = nullptr;

private:
    std::unique_ptr<basetest::ScopedRegistry> m_Registry;
    std::vector<InstanceID> m_Created;
};

// Follows one camera from its first wrapping to its deletion, with the other kinds of class in
// between. The steps depend on order: late classes need the table already built, and the manager's
// slot is emptied last because look-ups give nothing afterwards.
TEST_F(Mono_ManagedWrapper, WrappersAreMadeOnDemandFromTheClassTable)
{
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(nullptr));

    Object* camera = Create(CLASS_Camera);
    ASSERT_NE(nullptr, camera);
    ManagedObject* wrapper = GetOrCreateManagedWrapper(camera);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), ManagedObjectGetClass(wrapper));
    EXPECT_EQ(camera, ManagedObjectGetNative(wrapper));
    EXPECT_EQ(wrapper, camera->GetCachedScriptingObject());
    // A second request must return the cached wrapper, not a new one.
    EXPECT_EQ(wrapper, GetOrCreateManagedWrapper(camera));
    EXPECT_EQ(camera->GetInstanceID(), GetInstanceIDFromManagedObject(wrapper));
    EXPECT_EQ(wrapper, GetManagedWrapperForInstanceID(camera->GetInstanceID()));
    EXPECT_EQ(nullptr, GetManagedWrapperForInstanceID(kInstanceIDNone));
    EXPECT_EQ(nullptr, GetManagedWrapperForInstanceID(-999998));
    EXPECT_EQ(kInstanceIDNone, GetInstanceIDFromManagedObject(nullptr));

    // A class without a managed class of its own gets its ancestor's.
    Object* special = Create(kWrapperSpecialCameraID);
    ManagedObject* specialWrapper = GetOrCreateManagedWrapper(special);
    ASSERT_NE(nullptr, specialWrapper);
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), ManagedObjectGetClass(specialWrapper));
    // This look-up does not walk to base classes, so a hit means that the table itself holds the
    // ancestor's class for ID 1010.
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), GetManagedClassForClassID(kWrapperSpecialCameraID));

    // The table gives a class whose chain has nothing below Object the
    // class of Object itself.
    EXPECT_EQ(mr::ClassOf<EngineObject>(), GetManagedClassForClassID(kWrapperLonelyID));
    EXPECT_EQ(mr::ClassOf<EngineObject>(), ManagedObjectGetClass(GetOrCreateManagedWrapper(Create(kWrapperLonelyID))));
    // Classes registered after the table was built have no entry: the walk
    // goes up their chain, and stops before Object's entry.
    WrapperLateCamera::Register("LateCamera", CLASS_Camera);
    WrapperLateLonely::Register("LateLonely", CLASS_Object);
    EXPECT_EQ(nullptr, GetManagedClassForClassID(kWrapperLateCameraID));
    // ID 1500 has no entry, so the walk moves up to Camera and uses that entry.
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), ManagedObjectGetClass(GetOrCreateManagedWrapper(Create(kWrapperLateCameraID))));
    Object* lateLonely = Create(kWrapperLateLonelyID);
    // Same chain as ID 1011 above but another result: 1011 was given Object's class when the table
    // was built, while 1501 must walk, and the walk does not use Object's entry.
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(lateLonely));
    EXPECT_EQ(nullptr, lateLonely->GetCachedScriptingObject());

    // A script component's managed instance is never made here.
    Object* script = Create(CLASS_MonoBehaviour);
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(script));
    EXPECT_EQ(nullptr, script->GetCachedScriptingObject());
    // Making the instance bound to the script fills the script's cached wrapper, so the entry
    // point now has something to return.
    ManagedObject* instance = ManagedObjectNewBound(mr::ClassOf<Recorder>(), script);
    EXPECT_EQ(instance, GetOrCreateManagedWrapper(script));

    // The wrapper outlives its native object and then stands for null.
    const InstanceID cameraID = camera->GetInstanceID();
    // The ID is read beforehand because the native object cannot be asked once it is deleted.
    DeleteObject(camera);
    EXPECT_EQ(nullptr, ManagedObjectGetNative(wrapper));
    EXPECT_EQ(kInstanceIDNone, GetInstanceIDFromManagedObject(wrapper));
    EXPECT_EQ(nullptr, GetManagedWrapperForInstanceID(cameraID));

    // No scripting manager, no class.
    GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
    // Uses a new camera, which has no cached wrapper, so the call really has to look for a class.
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(Create(CLASS_Camera)));
    EXPECT_EQ(nullptr, GetManagedClassForClassID(CLASS_Camera));
}

// Eight threads each ask for a wrapper for the same 64 cameras, giving 512 results that must come
// down to 64 distinct wrappers.
TEST_F(Mono_ManagedWrapper, RacingBindersAllReceiveTheFirstWrapper)
{
    const int kThreads = 8;
    const int kObjects = 64;
    std::vector<Object*> natives;
    for (int i = 0; i < kObjects; ++i)
        natives.push_back(Create(CLASS_Camera));
    // Counted after the cameras exist but before any is wrapped, so the later difference is due to
    // binding alone.
    const uint32_t pinnedBefore = mr::GCHandleCount(mr::kGCHandlePinned);

    // Each thread writes only its own row, so the results need no lock.
    std::vector<std::vector<ManagedObject*>> results(kThreads, std::vector<ManagedObject*>(kObjects, nullptr));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes it. The rest is captured
        // by reference and stays alive, since the threads are joined before the function can
        // return.
        threads.emplace_back([&, t] {
            // A thread has to be attached to the managed runtime before it makes managed objects,
            // and is detached before it ends.
            ManagedThread* attached = mr::ThreadAttach(mr::DomainGet());
            // A starting gate: each thread counts itself in and waits until all eight have
            // arrived, so that their binding loops overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kObjects; ++i)
            {
                // Half of them through the engine's entry point, half binding
                // a wrapper of their own.
                results[t][i] = (t % 2 == 0) ? GetOrCreateManagedWrapper(natives[i])
                                             : ManagedObjectNewBound(mr::ClassOf<EngineCamera>(), natives[i]);
            }
            mr::ThreadDetach(attached);
        });
    }
    // Joining makes the threads' writes visible here, so the results may be read without further
    // synchronisation.
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kObjects; ++i)
    {
        ManagedObject* bound = natives[i]->GetCachedScriptingObject();
        ASSERT_NE(nullptr, bound);
        EXPECT_EQ(natives[i], ManagedObjectGetNative(bound));
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(bound, results[t][i]) << "object " << i << " thread " << t;
    }
    // One pinned handle per object, however many wrappers were made.
    EXPECT_EQ(pinnedBefore + kObjects, mr::GCHandleCount(mr::kGCHandlePinned));
}

TEST_F(Mono_ManagedWrapper, HandleObjectsLiveInTheirSlot)
{
    EXPECT_EQ(nullptr, GetOrCreateHandleObject(nullptr, mr::ClassOf<EngineObject>()));
    // Zero stands for an empty slot.
    uint32_t slot = 0;
    EXPECT_EQ(nullptr, GetOrCreateHandleObject(&slot, nullptr));
    ManagedObject* first = GetOrCreateHandleObject(&slot, mr::ClassOf<EngineObject>());
    ASSERT_NE(nullptr, first);
    EXPECT_NE(0u, slot);
    EXPECT_EQ(mr::kGCHandlePinned, mr::GCHandleKindOf(slot));
    // The first field, which holds the native pointer in a wrapper, holds the slot's address here.
    EXPECT_EQ(&slot, ManagedObjectGetNative(first));
    EXPECT_EQ(first, GetOrCreateHandleObject(&slot, mr::ClassOf<EngineObject>()));

    // A slot whose handle is gone gets a new object and handle.
    const uint32_t stale = slot;
    // Frees the handle but leaves its number in the slot, so the slot is not zero and yet has no
    // live target.
    mr::GCHandleFree(stale);
    ManagedObject* second = GetOrCreateHandleObject(&slot, mr::ClassOf<EngineObject>());
    ASSERT_NE(nullptr, second);
    EXPECT_NE(stale, slot);
    EXPECT_EQ(second, mr::GCHandleGetTarget(slot));
    // The slot is a local variable, so the test frees the last handle itself.
    mr::GCHandleFree(slot);
}
