// Load and unload operations over files written by the data builder: the
// per-object callback, the integration queue's drain through the persistent
// manager, loading on the loading thread with integration over several
// frames, and the unused-asset collection in taking order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Main thread only: objects wake there.
std::vector<std::string> s_Journal;
// Called by each test asset's wake-up with its name, when set.
std::function<void(const std::string&)> s_AwakeHook;

// An asset with one reference that journals its wake-up.
class TestAssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    TestAssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode) override
    {
        // Counted and journalled before the hook runs, so a hook that blocks or opens a file finds
        // this wake-up already recorded. A count above 1 shows that an object was integrated
        // twice.
        ++awakeCount;
        s_Journal.push_back(std::string("awake ") + GetName());
        if (s_AwakeHook)
            s_AwakeHook(GetName());
    }
    // Lets a test make a load pull in an object that was not listed: the loader follows this
    // reference.
    PPtr<Object> m_Ref;
    int awakeCount = 0;
};

template<class TransferFunction>
void TestAssetBase::Transfer(TransferFunction& transfer)
{
    // The base part carries the name, which the journal entries and the "upload" prefix test
    // depend on after an object is read back.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Ref, "m_Ref");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(TestAssetBase)

#define QUARN_TEST_ASSET(NAME, BASE, ID)                                                \
    class NAME : public BASE                                                            \
    {                                                                                   \
        QUARN_DECLARE_OBJECT_CLASS(NAME, BASE, ID)                                      \
    public:                                                                             \
        NAME(MemoryLabel label, ObjectCreationMode mode) : BASE(label, mode) {}         \
        static void RegisterClass() { RegisterObjectClass<NAME>(false); }               \
    };

QUARN_TEST_ASSET(TestAsset, TestAssetBase, 1300)
QUARN_TEST_ASSET(Material, TestAssetBase, CLASS_Material)
QUARN_TEST_ASSET(Texture, TestAssetBase, CLASS_Texture)
QUARN_TEST_ASSET(Texture2D, Texture, CLASS_Texture2D)
QUARN_TEST_ASSET(Mesh, TestAssetBase, CLASS_Mesh)
QUARN_TEST_ASSET(AnimationClip, TestAssetBase, CLASS_AnimationClip)

// Uploads for objects named "upload..." get handle = instance ID, fence =
// instance ID + 1; a fence completes when the test says so.
class FakeUploader : public AsyncResourceUploader
{
public:
    void GetPendingUpload(Object& object, uint64_t& outHandle, uint64_t& outFence) override
    {
        // Matches the prefix at position 0 only. For other names the outputs are left untouched,
        // so the zero fence that OnObjectLoaded starts with keeps meaning "no upload". An object
        // "uploadA" with instance ID 40 gets handle 40 and fence 41.
        if (std::string(object.GetName()).rfind("upload", 0) != 0)
            return;
        outHandle = static_cast<uint64_t>(object.GetInstanceID());
        outFence = outHandle + 1;
    }
    bool IsUploadComplete(uint64_t handle, uint64_t fence) override
    {
        ++completionTests;
        // The fence has to belong to the handle and the test has to have inserted the ID.
        // Inserting 40 completes handle 40 with fence 41 and leaves the other uploads pending.
        return fence == handle + 1 && completed.count(static_cast<InstanceID>(handle)) != 0;
    }
    std::set<InstanceID> completed;
    int completionTests = 0;
};

class BusySubstances : public SubstanceSystem
{
public:
    void IncrementLoadCounter() override { ++loads; }
    bool IsWorkInProgress() override { return busy; }
    void MainThreadStep(bool) override {}
    // Atomic because LoadOperation::Perform raises it on the loading thread while the test reads
    // it on the main thread.
    std::atomic<int> loads{0};
    // Starts true, which keeps a drained load from completing until the test clears it. A plain
    // bool is enough, as it is read in IntegrateTimeSliced and written by the test, both on the
    // main thread.
    bool busy = true;
};

// Installs a service double for the life of the double.
template<class Service, Service* (*Set)(Service*)>
class ScopedService
{
public:
    // Set returns the service it replaces, which the destructor puts back. Declare the scope after
    // the double: locals are destroyed in reverse order, so the double is uninstalled before it
    // goes away.
    explicit ScopedService(Service* service) : m_Previous(Set(service)) {}
    ~ScopedService() { Set(m_Previous); }

private:
    Service* m_Previous;
};
typedef ScopedService<AsyncResourceUploader, &SetAsyncResourceUploader> ScopedUploader;
typedef ScopedService<SubstanceSystem, &SetSubstanceSystem> ScopedSubstances;

// Integrates in the main thread's journal.
class JournalOperation : public PreloadManagerOperation
{
public:
    explicit JournalOperation(const std::string& name) : m_Name(name) {}
    void Perform() override {}
    void IntegrateMainThread() override { s_Journal.push_back("integrate " + m_Name); }

private:
    std::string m_Name;
};

// The test classes, then the rest of the player's class tree; a persistent
// manager of the test's own; files in a fresh folder.
class Serialize_PreloadManagerOperation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // The test's own class tables have to be in place before the first RegisterClass below, so
        // the registrations go into them and Restore can undo them in TearDown.
        m_ClassTables.Install();
        NamedObject::RegisterClass();
        TestAsset::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        AnimationClip::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        // Built after the last registration, since the ranges have to cover the test classes and
        // the player's tree together.
        ClassRegistry::BuildDerivedRanges();

        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-preload");
        ASSERT_FALSE(m_Folder.empty());
        s_Journal.clear();
    }

    void TearDown() override
    {
        // The loading thread is stopped first; otherwise it could still be reading through the
        // persistent manager while the steps below empty and destroy it.
        m_Manager.Stop();
        DestroyAuthored();
        // Objects a test read but did not integrate are still in the loaded-objects table.
        // Integrating them makes them reachable through IDToPointer, so the loop below can delete
        // them.
        GetPersistentManager().IntegrateAllLoadedObjects();
        for (InstanceID id : m_Loaded)
        {
            // m_Loaded holds an ID for each object written, whether or not the test read it, so a
            // null lookup is normal here.
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        // After the objects are deleted and before the class tables are restored: both steps above
        // still use this manager or the test's classes.
        m_PersistentManager.Destroy();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
        s_Journal.clear();
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    template<class T>
    T* Author(const std::string& name)
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        // The ID is kept, not the pointer, so DestroyAuthored can look the object up and skip it
        // if it is already gone.
        m_Authored.push_back(object->GetInstanceID());
        object->SetName(name.c_str());
        return object;
    }

    void DestroyAuthored()
    {
        for (InstanceID id : m_Authored)
        {
            if (Object* object = Object::IDToPointer(id))
                DeleteObject(object);
        }
        m_Authored.clear();
        // Also drops journal entries made while authoring, so a test that calls WriteFile starts
        // its checks from an empty journal.
        s_Journal.clear();
    }

    // Writes the objects at path IDs 1.. and destroys what was authored;
    // returns the instance IDs the file's objects load under.
    std::vector<InstanceID> WriteFile(const std::string& name, const std::vector<Object*>& objects)
    {
        SerializedFileBuilder builder;
        // Path IDs start at 1 while the vector starts at 0: with three objects, objects[0] is
        // written as path ID 1 and objects[2] as path ID 3. The loop below uses the same offset,
        // so ids[i] belongs to objects[i].
        for (size_t i = 0; i < objects.size(); ++i)
            builder.AddObject(static_cast<int64_t>(i + 1), *objects[i]);
        EXPECT_TRUE(builder.WriteToFile(PathOf(name)));
        // From here on the pointers in objects are dangling, in the caller too; just the size is
        // used below. The authored originals have to go so that a later lookup by ID finds a
        // loaded copy and not the object it was written from.
        DestroyAuthored();
        std::vector<InstanceID> ids;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            ids.push_back(GetPersistentManager().GetInstanceIDFromPath(PathOf(name).c_str(), static_cast<int64_t>(i + 1)));
            // Recorded for TearDown, which deletes whichever of these objects are live by then.
            m_Loaded.push_back(ids.back());
        }
        return ids;
    }

    // Reads the objects on this thread; they wait in the loaded-objects table.
    void LoadIntoTable(const std::vector<InstanceID>& ids)
    {
        // No callback is added, so OnObjectLoaded does not run and nothing is queued. The tests
        // using this push records themselves or call QueueLoadedObjectsForIntegration.
        LoadProgress progress;
        GetPersistentManager().LoadObjects(ids.data(), ids.size(), progress);
    }

    static std::vector<InstanceID> DrainPlainRecords(ChunkedRecordQueue& queue)
    {
        std::vector<InstanceID> ids;
        InstanceID id;
        // PeekFront copies the front record without removing it, so each turn needs the PopFront.
        // The queue ends up empty, and a caller that still wants to integrate has to push the
        // records back.
        while (queue.PeekFront(&id))
        {
            ids.push_back(id);
            queue.PopFront();
        }
        return ids;
    }

    bool UpdateUntil(const std::function<bool()>& condition, int maxFrames = 5000)
    {
        for (int frame = 0; frame < maxFrames; ++frame)
        {
            // Tested before the frame is run, so a condition that already holds costs no Update.
            // The test after the loop covers what the last frame achieved; with the default limit
            // a condition that never holds ends the wait after 5000 frames.
            if (condition())
                return true;
            m_Manager.Update();
            Thread::Sleep(0.001);
        }
        return condition();
    }

    // Declared before the class tables and the persistent manager, so C++ destroys it after them.
    // TearDown therefore stops it explicitly instead of leaving that to its destructor.
    PreloadManager m_Manager;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
    std::vector<InstanceID> m_Authored;
    std::vector<InstanceID> m_Loaded;
};
}  // namespace

TEST_F(Serialize_PreloadManagerOperation, LoadedObjectsWithAnUploadOrOfAMainThreadClassAreQueued)
{
    FakeUploader uploader;
    // Installs nothing yet; it is here to restore the previous uploader at the end of the test,
    // whatever the loop below sets last.
    ScopedUploader installed(nullptr);
    // The expectations below go by index: 1, 2, 3, 5, 7, 8 and 11 are textures, meshes or clips,
    // 0, 4, 6, 9 and 10 are not, and 5 and 6 carry the upload prefix.
    Object* objects[] = {Author<TestAsset>("asset"),           Author<Texture2D>("texture"),
                         Author<Mesh>("mesh"),                 Author<AnimationClip>("clip"),
                         Author<Material>("material"),         Author<Texture2D>("uploadTexture"),
                         Author<TestAsset>("uploadAsset"),
                         // Runs of one class, each after a class of the other kind.
                         Author<Mesh>("mesh2"), Author<Mesh>("mesh3"), Author<TestAsset>("asset2"),
                         Author<TestAsset>("asset3"), Author<Texture2D>("texture2")};
    auto id = [&](int index) { return objects[index]->GetInstanceID(); };

    for (bool withUploader : {false, true})
    {
        SCOPED_TRACE(withUploader ? "with uploader" : "without uploader");
        SetAsyncResourceUploader(withUploader ? &uploader : nullptr);
        // A fresh queue in each pass, so records of the pass without an uploader cannot show up in
        // the other.
        LoadedObjectIntegrationQueue queue;
        for (Object* object : objects)
            OnObjectLoaded(*object, &queue);

        const std::vector<InstanceID> plain = DrainPlainRecords(queue.GetPlainQueue());
        // Records keep the order of the calls. The test asset at 0 and the material at 4 are
        // missing because the queue does not integrate their classes as they are read.
        std::vector<InstanceID> expectedPlain = {id(1), id(2), id(3)};
        if (!withUploader)
            expectedPlain.push_back(id(5));  // a texture after all
        // Indices 9 and 10 are test assets between the mesh at 8 and the texture at 11. Index 6
        // appears in neither pass: with an uploader it goes to the upload queue, without one its
        // class is not taken.
        expectedPlain.insert(expectedPlain.end(), {id(7), id(8), id(11)});
        EXPECT_EQ(plain, expectedPlain);

        uint64_t record[3] = {};
        if (withUploader)
        {
            // Index 6 is a plain test asset and still gets an upload record, because
            // OnObjectLoaded looks at the fence before the class.
            for (int index : {5, 6})
            {
                ASSERT_TRUE(queue.GetUploadQueue().PeekFront(record));
                EXPECT_EQ(record[0], static_cast<uint64_t>(id(index)));
                EXPECT_EQ(record[1], static_cast<uint64_t>(id(index)) + 1);
                // The third word carries the instance ID in its low 32 bits, so the upper half is
                // masked off before comparing.
                EXPECT_EQ(static_cast<InstanceID>(record[2] & 0xffffffffu), id(index));
                queue.GetUploadQueue().PopFront();
            }
        }
        // With an uploader the two records were popped above; without one nothing was ever pushed
        // here.
        EXPECT_FALSE(queue.GetUploadQueue().PeekFront(record));
    }
}

TEST_F(Serialize_PreloadManagerOperation, DrainTakesPlainRecordsFirstAndStopsAtAnUnfinishedUpload)
{
    const std::vector<InstanceID> ids = WriteFile(
        "drain.assets", {Author<TestAsset>("uploadA"), Author<TestAsset>("b"), Author<TestAsset>("uploadC"),
                         Author<TestAsset>("d")});
    LoadIntoTable(ids);
    FakeUploader uploader;
    ScopedUploader installed(&uploader);

    LoadedObjectIntegrationQueue queue;
    // Pushed directly instead of through OnObjectLoaded. The fence has to be the handle plus 1, as
    // FakeUploader does not report any other pair as complete.
    ASSERT_TRUE(queue.PushUpload(ids[0], ids[0] + 1, ids[0]));
    ASSERT_TRUE(queue.PushPlain(ids[1]));
    ASSERT_TRUE(queue.PushUpload(ids[2], ids[2] + 1, ids[2]));

    // Traced: the plain record "b" is integrated first, then uploadA at the front of the upload
    // queue is not complete, so Drain stops and returns false with uploadA and uploadC still
    // queued.
    EXPECT_FALSE(queue.Drain(PreloadManager::kUnlimitedBudget)) << "the first upload is still running";
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake b"}));
    // An object waiting for its upload has been read but is not registered as live, so a lookup by
    // ID does not find it yet.
    EXPECT_EQ(Object::IDToPointer(ids[0]), nullptr);

    // Queued after the waiting uploads, still integrated before them.
    ASSERT_TRUE(queue.PushPlain(ids[3]));
    EXPECT_FALSE(queue.Drain(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake b", "awake d"}));

    // Finishing uploadA lets one more record through; Drain then meets uploadC, still running, and
    // returns false again.
    uploader.completed.insert(ids[0]);
    EXPECT_FALSE(queue.Drain(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake b", "awake d", "awake uploadA"}));

    uploader.completed.insert(ids[2]);
    EXPECT_TRUE(queue.Drain(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake b", "awake d", "awake uploadA", "awake uploadC"}));
    for (InstanceID id : ids)
        EXPECT_NE(Object::IDToPointer(id), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    // Integration takes an object out of the loaded-objects table, so after the four wake-ups the
    // table is empty.
    EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 0u);
}

namespace
{
struct MutexHolder
{
    Mutex* mutex;
    // Signalled by the thread once it holds the mutex.
    Semaphore locked;
    // Signalled by the test when the thread may let the mutex go.
    Semaphore release;
};

void* HoldMutex(void* userData)
{
    MutexHolder& holder = *static_cast<MutexHolder*>(userData);
    holder.mutex->Lock();
    // Signalled after Lock, so a test that has waited for it knows the mutex is held and does not
    // race the thread for it.
    holder.locked.Signal();
    holder.release.WaitForSignal();
    holder.mutex->Unlock();
    return nullptr;
}
}  // namespace

TEST_F(Serialize_PreloadManagerOperation, DrainNeverWaitsForTheLoadingThread)
{
    const std::vector<InstanceID> ids = WriteFile("busy.assets", {Author<TestAsset>("one"), Author<TestAsset>("two")});
    LoadIntoTable(ids);
    LoadedObjectIntegrationQueue queue;
    ASSERT_TRUE(queue.PushPlain(ids[0]));
    ASSERT_TRUE(queue.PushPlain(ids[1]));

    // A budget of 0 leaves both records queued, and false tells the caller that work remains.
    EXPECT_FALSE(queue.Drain(0)) << "no budget, nothing integrated";
    EXPECT_TRUE(s_Journal.empty());

    MutexHolder holder;
    holder.mutex = &GetPersistentManager().GetLoadedObjectsMutex();
    Thread thread;
    thread.Run(&HoldMutex, &holder);
    holder.locked.WaitForSignal();
    // The mutex is released only after this call returns, so a Drain that waited for it would hang
    // the test here. It returns false instead and keeps both records for a later frame.
    EXPECT_FALSE(queue.Drain(PreloadManager::kUnlimitedBudget)) << "gives up for the frame";
    EXPECT_TRUE(s_Journal.empty());
    holder.release.Signal();
    // The thread has to be finished before the next Drain, which needs the mutex free, and before
    // holder, which the thread uses, leaves the stack.
    thread.WaitForExit(false);

    // The same two records go through now, in the order they were pushed, which shows the failed
    // attempt lost nothing.
    EXPECT_TRUE(queue.Drain(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake one", "awake two"}));
}

TEST_F(Serialize_PreloadManagerOperation, EveryLoadedObjectIsQueuedInAwakeOrderAndStaysInTheTable)
{
    const std::vector<InstanceID> ids = WriteFile(
        "kinds.assets", {Author<TestAsset>("asset"), Author<Material>("material"), Author<Texture>("texture")});
    LoadIntoTable(ids);

    LoadedObjectIntegrationQueue queue;
    GetPersistentManager().QueueLoadedObjectsForIntegration(queue);
    // Queuing writes records but integrates nothing, so the three objects are still in the table.
    EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 3u);
    // Textures, then materials, then other assets.
    EXPECT_EQ(DrainPlainRecords(queue.GetPlainQueue()), (std::vector<InstanceID>{ids[2], ids[1], ids[0]}));

    // The check above popped the records without integrating their objects. As the table still
    // holds the three, a second hand-over queues them again and the drain can finish.
    GetPersistentManager().QueueLoadedObjectsForIntegration(queue);
    EXPECT_TRUE(queue.Drain(PreloadManager::kUnlimitedBudget));
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake texture", "awake material", "awake asset"}));
    EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 0u);
}

TEST_F(Serialize_PreloadManagerOperation, LoadOperationQueuesEachObjectForIntegrationOnce)
{
    // Objects queued as they are read are left out of the hand-over at the
    // load's end; an object read through a reference, an asset and an object
    // with a pending upload are handed over there.
    for (bool withUploader : {false, true})
    {
        SCOPED_TRACE(withUploader ? "with uploader" : "without uploader");
        TestAssetBase* asset = Author<TestAsset>("asset");
        Object* objects[] = {Author<Texture2D>("texture"), asset, Author<Texture2D>("referenced"),
                             Author<Mesh>("mesh"), Author<Texture2D>("uploadTexture")};
        // The link makes "referenced" load along with "asset", although the test does not list it.
        asset->m_Ref = objects[2];
        // Each pass needs a file name of its own, since the objects of the first pass stay live
        // under their IDs until TearDown. After this call the pointers in objects and asset are no
        // longer valid.
        const std::vector<InstanceID> ids =
            WriteFile(withUploader ? "once-upload.assets" : "once.assets", std::vector<Object*>(objects, objects + 5));
        FakeUploader uploader;
        // Marked complete in advance, so that a single IntegrateTimeSliced call below can drain
        // the upload queue too.
        uploader.completed.insert(ids[4]);
        ScopedUploader installed(withUploader ? &uploader : nullptr);

        LoadOperation* operation = new LoadOperation();
        // ids[2] is left out on purpose: it must arrive through the reference held by ids[1].
        const InstanceID listed[] = {ids[0], ids[1], ids[3], ids[4]};
        operation->GetObjectsToLoad().assign(listed, listed + 4);
        // Run directly on this thread without a manager, so the queue can be inspected between
        // reading and integration. Four listed objects and one referenced give the five in the
        // table.
        operation->Perform();
        EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 5u);

        // A copy of the plain records, put back in the same order.
        ChunkedRecordQueue& plain = operation->GetIntegrationQueue().GetPlainQueue();
        std::vector<InstanceID> records = DrainPlainRecords(plain);
        for (InstanceID id : records)
            ASSERT_TRUE(plain.Push(&id));
        // As read: the texture, the mesh, the last texture when nothing
        // uploads it; then the hand-over's textures (in table order) and the
        // asset.
        std::vector<InstanceID> asRead = {ids[0], ids[3]};
        // Without an uploader, ids[0], ids[3] and ids[4] are queued as read and ids[2] is handed
        // over. With one, ids[4] gets an upload record as read and moves to the handed-over
        // textures. Adding the asset gives 3 + 1 + 1 or 2 + 2 + 1, five plain records either way.
        std::vector<InstanceID> handedOverTextures = {ids[2]};
        (withUploader ? handedOverTextures : asRead).push_back(ids[4]);
        ASSERT_EQ(records.size(), asRead.size() + handedOverTextures.size() + 1);
        EXPECT_EQ(std::vector<InstanceID>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(asRead.size())),
                  asRead);
        std::vector<InstanceID> textures(records.begin() + static_cast<std::ptrdiff_t>(asRead.size()), records.end() - 1);
        // The hand-over follows table order, which the test does not fix, so the textures are
        // sorted before comparing. The expected list is written in ascending order, which relies
        // on ids[2] being smaller than ids[4].
        std::sort(textures.begin(), textures.end());
        EXPECT_EQ(textures, handedOverTextures);
        EXPECT_EQ(records.back(), ids[1]);

        EXPECT_TRUE(operation->IntegrateTimeSliced(PreloadManager::kUnlimitedBudget));
        operation->IntegrateMainThread();
        operation->Release();
        EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 0u);
        for (InstanceID id : ids)
        {
            TestAssetBase* object = dynamic_cast<TestAssetBase*>(Object::IDToPointer(id));
            ASSERT_NE(object, nullptr);
            // With the uploader, ids[4] sits in both the plain and the upload queue. A count of 1
            // shows that its second record did not wake it again.
            EXPECT_EQ(object->awakeCount, 1) << object->GetName();
        }
        s_Journal.clear();
    }
}

TEST_F(Serialize_PreloadManagerOperation, EmptyLoadOperationReachesFullProgressAndIntegratesInOneCall)
{
    LoadOperation* operation = new LoadOperation();
    // With no objects to read, the step to full progress comes from the SetProgress(1.0f) at the
    // end of Perform.
    operation->Perform();
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(operation->IntegrateTimeSliced(4));
    operation->IntegrateMainThread();
    operation->Release();

    // Through the manager: one frame after it was performed completes it.
    LoadOperation* queued = new LoadOperation();
    m_Manager.QueueOperation(queued);
    m_Manager.StartThreadIfNeeded(false);
    // Waits without calling Update, since the loading thread reaches the performed status on its
    // own. The bound turns a stuck thread into a failed assertion instead of a hang.
    for (int i = 0; i < 5000 && queued->GetStatus() != PreloadManagerOperation::kStatusPerformed; ++i)
        Thread::Sleep(0.001);
    ASSERT_EQ(queued->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    // One frame is enough here: the queue is empty, so the time-sliced step returns true at once
    // and the final step follows in the same Update.
    m_Manager.Update();
    EXPECT_TRUE(queued->IsDone());
    EXPECT_EQ(queued->GetProgress(), 1.0f);
    queued->Release();
}

// Objects read on the loading thread (those listed and those they
// reference) are integrated by later frames; the operation completes only
// when the procedural-material system has finished too.
TEST_F(Serialize_PreloadManagerOperation, LoadOperationReadsOnTheLoadingThreadAndIntegratesOverFrames)
{
    const int kCount = 240;
    std::vector<Object*> authored;
    for (int i = 0; i < kCount; ++i)
    {
        const std::string name = "asset" + std::to_string(i);
        // Every third object is a texture, 80 of the 240, so the load mixes objects queued as they
        // are read with objects left to the hand-over.
        TestAssetBase* object = (i % 3 == 0) ? static_cast<TestAssetBase*>(Author<Texture2D>(name))
                                             : static_cast<TestAssetBase*>(Author<TestAsset>(name));
        // Links each object to the next, giving one chain from asset0 to asset239.
        if (!authored.empty())
            static_cast<TestAssetBase*>(authored.back())->m_Ref = object;
        authored.push_back(object);
    }
    const std::vector<InstanceID> ids = WriteFile("many.assets", authored);

    BusySubstances substances;
    ScopedSubstances installed(&substances);

    // Only the first half is listed; the rest is read through references.
    LoadOperation* operation = new LoadOperation();
    // Lists ids[0] to ids[119]. Object 119 refers to object 120, and the chain leads from there to
    // the last one.
    operation->GetObjectsToLoad().assign(ids.data(), ids.data() + kCount / 2);
    m_Manager.QueueOperation(operation);

    int frames = 0;
    auto everyObjectLive = [&] {
        for (InstanceID id : ids)
        {
            if (Object::IDToPointer(id) == nullptr)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(UpdateUntil([&] {
        // Counts evaluations of the condition, the one before the first Update included, so it
        // runs one ahead of the frames.
        ++frames;
        // Both parts are needed: the loading thread can finish while records are still waiting,
        // and what has been queued so far can be integrated before the loading thread sets the
        // status.
        return operation->GetStatus() == PreloadManagerOperation::kStatusPerformed && everyObjectLive();
    }));
    // Perform raises the counter once per operation, not once per object: 1 for the 240 read here.
    EXPECT_EQ(substances.loads.load(), 1);
    EXPECT_FALSE(operation->IsDone()) << "procedural materials still at work";
    // Another frame with an empty queue changes nothing while IsWorkInProgress answers true.
    m_Manager.Update();
    EXPECT_FALSE(operation->IsDone());

    substances.busy = false;
    // IntegrateTimeSliced now returns true, so this frame also runs IntegrateMainThread and marks
    // the operation done.
    m_Manager.Update();
    EXPECT_TRUE(operation->IsDone());
    // More than one evaluation means the condition did not hold at the start and at least one
    // Update was needed.
    EXPECT_GT(frames, 1);
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(operation->GetObjectsToLoad().empty()) << "the list is freed once read";
    EXPECT_TRUE(operation->GetIntegrationQueue().IsEmpty());
    EXPECT_EQ(operation->GetIntegrationQueue().GetPlainQueue().GetChunkCount(), 0) << "chunks freed on completion";
    EXPECT_EQ(GetPersistentManager().GetLoadedObjectCount(), 0u);
    for (InstanceID id : ids)
    {
        TestAssetBase* object = dynamic_cast<TestAssetBase*>(Object::IDToPointer(id));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->awakeCount, 1) << object->GetName();
    }
    // The reference read from the file resolves to the ID of the loaded neighbour, not to that of
    // the authored object it was set from.
    EXPECT_EQ(static_cast<TestAssetBase*>(Object::IDToPointer(ids[0]))->m_Ref.GetInstanceID(), ids[1]);
    operation->Release();
}

namespace
{

// Journals the collection and keeps every object that existed, so the
// collection does not unload what other tests or this one still use.
void KeepExisting(const void* userData, GenericSlowGarbageCollector& collector)
{
    // Runs while the collection gathers its roots, so the position of this entry in the journal
    // shows when the collection took place relative to the wake-ups.
    s_Journal.push_back("collect");
    InstanceIDMap* map = Object::GetInstanceIDMap();
    for (InstanceIDMap::iterator it = map->begin(); it != map->end(); ++it)
        GenericSlowGarbageCollector::MarkInstanceID(collector, it->key);
    (void)userData;
}
}  // namespace

TEST_F(Serialize_PreloadManagerOperation, UnusedAssetCollectionRunsAfterTheLoadQueuedBeforeIt)
{
    const std::vector<InstanceID> ids = WriteFile("scene.assets", {Author<TestAsset>("first"), Author<TestAsset>("second")});
    const std::string path = PathOf("scene.assets");
    // The table is shared by the whole process, so the callback is registered just for the
    // blocking call and removed straight after it, before the checks.
    GetEngineEventCallbackTable().garbageCollectionRoots.Register(nullptr, &KeepExisting, nullptr);

    LoadOperation* load = new LoadOperation();
    load->GetObjectsToLoad().assign(ids.data(), ids.data() + ids.size());
    UnloadUnusedAssetsOperation* unload = new UnloadUnusedAssetsOperation(true);
    m_Manager.QueueOperation(load);
    m_Manager.QueueOperation(unload);
    // Nothing has run yet, so this is the initial value from the constructor. The unload's Perform
    // does not change it either; it becomes 1.0 in IntegrateMainThread.
    EXPECT_EQ(unload->GetProgress(), 0.0f);

    testing::internal::CaptureStdout();
    // Runs both operations to completion on this call. The unload makes the loading thread wait,
    // so its collection follows the load's wake-ups, as the journal check below confirms.
    m_Manager.CompleteAllBlocking();
    const std::string output = testing::internal::GetCapturedStdout();
    GetEngineEventCallbackTable().garbageCollectionRoots.Unregister(&KeepExisting);

    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake first", "awake second", "collect"}));
    EXPECT_TRUE(unload->IsDone());
    EXPECT_EQ(unload->GetProgress(), 1.0f);
    EXPECT_NE(output.find("Unloading "), std::string::npos) << output;
    EXPECT_FALSE(GetPersistentManager().IsFileOpen(path.c_str())) << "the idle file was closed";
    // The test kept its own references, which is why both operations could still be asked for
    // their state after the manager had finished with them.
    load->Release();
    unload->Release();
}

TEST_F(Serialize_PreloadManagerOperation, UnusedFilesCloseOnlyOnceTheLoadQueuedBeforeIsIntegrated)
{
    // The load's wake-up, on the main thread, opens a second file, after the
    // loading thread has got past the unload queued behind the load: that
    // file is idle too by the time the unload's turn comes, and is closed
    // with the first, in one line after the wake-up.
    const std::vector<InstanceID> ids = WriteFile("scene.assets", {Author<TestAsset>("first")});
    // The returned IDs are not needed: no object of this file is loaded, the hook just makes the
    // manager open it.
    WriteFile("other.assets", {Author<TestAsset>("other")});
    const std::string path = PathOf("scene.assets");
    const std::string other = PathOf("other.assets");
    GetEngineEventCallbackTable().garbageCollectionRoots.Register(nullptr, &KeepExisting, nullptr);

    LoadOperation* load = new LoadOperation();
    load->GetObjectsToLoad().assign(ids.data(), ids.data() + ids.size());
    UnloadUnusedAssetsOperation* unload = new UnloadUnusedAssetsOperation(true);
    bool otherOpened = false;
    bool unloadPerformed = false;
    s_AwakeHook = [&](const std::string& name) {
        // The hook is called for any test asset that wakes, so other names are ignored.
        if (name != "first")
            return;
        // Bounded: the loading thread needs nothing of this thread to get
        // past the unload.
        for (int i = 0; i < 20000 && unload->GetStatus() == PreloadManagerOperation::kStatusQueued; ++i)
            Thread::Sleep(0.001);
        // The outcome is kept in flags that are checked after the blocking call. If the wait above
        // ran out, this one stays false and the test fails instead of hanging.
        unloadPerformed = unload->GetStatus() != PreloadManagerOperation::kStatusQueued;
        // Asking for the class at path ID 1 makes the manager open the file; 1300 is the class ID
        // of TestAsset. IsFileOpen then confirms that the file stays open after the query.
        otherOpened = GetPersistentManager().GetClassIDFromPath(other.c_str(), 1) == 1300 &&
                      GetPersistentManager().IsFileOpen(other.c_str());
    };
    m_Manager.QueueOperation(load);
    m_Manager.QueueOperation(unload);

    testing::internal::CaptureStdout();
    m_Manager.CompleteAllBlocking();
    const std::string output = testing::internal::GetCapturedStdout();
    // The hook captures locals of this test by reference, so it must be cleared before they go out
    // of scope.
    s_AwakeHook = nullptr;
    GetEngineEventCallbackTable().garbageCollectionRoots.Unregister(&KeepExisting);

    EXPECT_TRUE(unloadPerformed);
    EXPECT_TRUE(otherOpened);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"awake first", "collect"}));
    // The count of 2 is scene.assets, opened by the load, plus other.assets, opened by the
    // wake-up. Closing files any earlier than the unload's turn on the main thread would have
    // missed the second.
    EXPECT_NE(output.find("Unloading 2 Unused Serialized files (Serialized files now loaded: 0)"), std::string::npos)
        << output;
    EXPECT_FALSE(GetPersistentManager().IsFileOpen(path.c_str()));
    EXPECT_FALSE(GetPersistentManager().IsFileOpen(other.c_str()));
    load->Release();
    unload->Release();
}

TEST_F(Serialize_PreloadManagerOperation, CreatedUnloadOperationIsQueuedWithThePreloadManager)
{
    GetEngineEventCallbackTable().garbageCollectionRoots.Register(nullptr, &KeepExisting, nullptr);
    // This goes to the global preload manager, not to the fixture's m_Manager, so the rest of the
    // test drives that one.
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    ASSERT_NE(GetPreloadManagerPtr(), nullptr);
    EXPECT_TRUE(operation->GetIncludeManagedReferences());
    EXPECT_EQ(operation->GetRefCount(), 2) << "the creator's and the manager's";
    EXPECT_TRUE(GetPreloadManager().HasPendingOperations());

    testing::internal::CaptureStdout();
    GetPreloadManager().CompleteAllBlocking();
    testing::internal::GetCapturedStdout();
    GetEngineEventCallbackTable().garbageCollectionRoots.Unregister(&KeepExisting);
    EXPECT_TRUE(operation->IsDone());
    // The manager has dropped its reference on completion, which leaves the creator's for the
    // Release below.
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(s_Journal, (std::vector<std::string>{"collect"}));
    operation->Release();
    // TearDown stops just the fixture's own manager, so the global one is stopped and then
    // destroyed here, and later tests do not inherit its thread.
    StopPreloadManager();
    DestroyPreloadManager();
}

// A load reporting through its operation's published counts gives a reader
// the value, bit for bit, that each step would have stored itself, the
// counts growing mid-load included; the operation's own value takes over
// once set.
TEST(Serialize_PublishedLoadProgress, ReadsGiveTheValuesEachStepWouldHaveStored)
{
    struct Case
    {
        float total;
        float span;
        float addedAtHalf;  // objects a whole-file read adds mid-load
        int steps;
    };
    // The first case reaches its total on the last step. The second makes 9 steps for 7 objects.
    // The third starts at 3 and grows to 1003 before step index 501, long after the original total
    // was passed. The last grows from 0 to 5 before step index 3.
    const Case cases[] = {
        {10000.0f, 0.9f, 0.0f, 10000}, {7.0f, 0.9f, 0.0f, 9},  // steps beyond the total stay at it
        {3.0f, 1.0f, 1000.0f, 1003},   {0.0f, 0.9f, 0.0f, 2},  // nothing to load reads as done
        {0.0f, 0.9f, 5.0f, 6},
    };
    for (const Case& c : cases)
    {
        LoadOperation* operation = new LoadOperation();
        LoadProgress published;
        // This load leaves its counts in the operation, and GetProgress works the value out from
        // them when asked. The other one stores a finished float at each step.
        published.published = operation->GetPublishedProgress();
        // Lies outside the range of progress, so a Step that stored nothing would show up as a
        // mismatch.
        float stored = -1.0f;
        LoadProgress direct;
        direct.progress = &stored;
        for (LoadProgress* p : {&published, &direct})
        {
            p->span = c.span;
            p->totalCount = c.total;
        }
        // Before the first step the operation reads 0.0, even where the total is 0 and the first
        // step will read as done.
        EXPECT_EQ(operation->GetProgress(), 0.0f);
        for (int i = 0; i < c.steps; ++i)
        {
            if (i == c.steps / 2)
            {
                // Both totals grow by the same amount before the same step, so the two sides still
                // compute from identical counts.
                published.totalCount += c.addedAtHalf;
                direct.totalCount += c.addedAtHalf;
            }
            published.Step();
            direct.Step();
            const float read = operation->GetProgress();
            // Compares the bytes, which is stricter than ==: 0.0 and -0.0 would count as different
            // here. The assertion ends the test at the first mismatch.
            ASSERT_EQ(std::memcmp(&read, &stored, sizeof(float)), 0)
                << "total " << c.total << ", step " << i << ": " << read << " instead of " << stored;
        }
        // Clears the published counts, so the read below has to come from the stored field. In the
        // third case, with a span of 1.0, the steps end on another value, which shows that the
        // stored one took over.
        operation->SetProgress(0.9f);
        EXPECT_EQ(operation->GetProgress(), 0.9f);
        // The operation was never queued, so this is its single reference and the release ends it.
        operation->Release();
    }
}
