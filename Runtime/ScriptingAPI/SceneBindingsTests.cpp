// Scenes and asynchronous operations from a script's side: the active scene
// and its name and build index, loads by name from the build settings (the
// scene record keeps the name asked for, a single load queues the unused-
// asset collection), unknown names, scene equality, and the operation
// handle's calls on a load and on an operation of the test's own.
#include "Runtime/ScriptingAPI/SceneBindings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Tools/DataBuilder/SceneBuilder.h"
#include "ScriptingAPI/ManagedScenes.h"

namespace qe = QuarnEngine;
namespace sm = QuarnEngine::SceneManagement;
using apitest::MessageOf;
using apitest::RaisedBy;

namespace
{
// An operation of the test's own: done when told, with a priority.
class CountedOperation : public AsyncOperation
{
public:
    // The counter belongs to the test and outlives the operation, so the destruction can be
    // observed from outside: alive goes from 0 to 1 here and back to 0 in the destructor.
    explicit CountedOperation(int* alive) : m_Alive(alive) { ++*m_Alive; }
    ~CountedOperation() override { --*m_Alive; }
    bool IsDone() override { return done; }
    // Two different values, 0.25 and 1.0, show whether a handle reads the operation anew after
    // done has changed.
    float GetProgress() override { return done ? 1.0f : 0.25f; }
    int GetPriority() override { return priority; }
    void SetPriority(int value) override { priority = value; }

    bool done = false;
    int priority = 3;

private:
    int* m_Alive;
};

class ScriptingAPI_Scenes : public apitest::ScriptingAPITest
{
protected:
    // Runs on top of the base fixture. BuildSettings is registered and the class ranges are
    // rebuilt before Make creates one, and the settings object goes into the manager context last,
    // once its scene list is filled.
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        BuildSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_Scenes = GetSceneManager();
        ASSERT_NE(nullptr, m_Scenes);
        // The scene manager is shared by the tests of the process. A scene left over would shift
        // the counts and the positions the tests read with GetSceneAt.
        ASSERT_EQ(0u, m_Scenes->GetSceneCount()) << "another test left scenes behind";
        BuildSettings* settings = Make<BuildSettings>();
        // The position in this list is the build index: Menu is 0 and Cave is 1. The expected
        // indices and the name sharedassets1.assets follow from this order.
        settings->scenes = {"Assets/Menu.scene", "Assets/Levels/Cave.scene"};
        settings->AwakeFromLoad(kAwakeFromLoadFromFile);
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, settings);
    }

    // Undoes SetUp from the loads inwards: handles give up their operations, the queue stops,
    // remaining scenes are removed, and the settings slot is emptied before the base fixture is
    // torn down.
    void TearDown() override
    {
        // The loads never started: the loading queue drops them, and each
        // operation removes its scene when it goes.
        for (ManagedObject* handle : m_Handles)
            handle->klass->finalizer(handle);
        // Asked for by pointer because there may be no manager: the derived fixture below destroys
        // it before it calls this function.
        if (PreloadManager* preload = GetPreloadManagerPtr())
            preload->Stop();
        while (m_Scenes->GetSceneCount() > 0)
            m_Scenes->RemoveScene(m_Scenes->GetSceneAt(0));
        // The manager context outlives the fixture, so the slot must not carry this test's
        // settings object into the next test.
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
        apitest::ScriptingAPITest::TearDown();
    }

    // Records a handle so that TearDown can run its finaliser by hand, and passes it through
    // unchanged. Null is passed through too but not recorded, so a call that is expected to fail
    // can be wrapped as well.
    qe::AsyncOperation* Keep(qe::AsyncOperation* handle)
    {
        if (handle != nullptr)
            m_Handles.push_back(handle);
        return handle;
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    // A null string becomes a visible marker, so a missing name shows up as a failed comparison
    // instead of reaching the conversion.
    static std::string Utf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }

    RuntimeSceneManager* m_Scenes = nullptr;
    std::vector<ManagedObject*> m_Handles;
};
}  // namespace

TEST_F(ScriptingAPI_Scenes, WithoutScenesTheActiveSceneIsHandleZero)
{
    sm::Scene scene = sm::SceneManager::GetActiveScene();
    EXPECT_EQ(0, scene.GetHandle());
    EXPECT_EQ(nullptr, scene.GetName());
    EXPECT_EQ(-1, scene.GetBuildIndex());
    // No scene exists, so 12345 matches nothing. A stale or invented handle gets the same answers
    // as handle 0: null and -1.
    EXPECT_EQ(nullptr, sm::Scene::GetNameInternal(12345));
    EXPECT_EQ(-1, sm::Scene::GetBuildIndexInternal(12345));
}

TEST_F(ScriptingAPI_Scenes, LoadsByNameKeepTheNameAndTheLastSceneIsActive)
{
    // The name matches the file name of "Assets/Levels/Cave.scene" without folder and extension,
    // and without regard to case. The record keeps "cave" as it was asked for, while the index
    // comes from the list entry, 1.
    qe::AsyncOperation* cave = Keep(sm::SceneManager::LoadSceneAsync(Text("cave")));
    ASSERT_NE(nullptr, cave);
    ASSERT_EQ(1u, m_Scenes->GetSceneCount());
    // No load has finished, so there is no active scene and the call falls back to the last scene
    // in the list. That is why the second load below changes the answer although it has not run
    // either.
    sm::Scene first = sm::SceneManager::GetActiveScene();
    EXPECT_EQ(m_Scenes->GetSceneAt(0)->GetHandle(), first.GetHandle());
    EXPECT_EQ("cave", Utf8(first.GetName()));
    EXPECT_EQ(1, first.GetBuildIndex());
    EXPECT_EQ("sharedassets1.assets", m_Scenes->GetSceneAt(0)->GetSharedAssetsPath());
    // Nothing in this test updates the loading queue, so the record stays in the state it was
    // created with.
    EXPECT_EQ(kSceneLoading, m_Scenes->GetSceneAt(0)->GetLoadState());

    qe::AsyncOperation* menu = Keep(sm::SceneManager::LoadSceneAsync(Text("Menu"), sm::LoadSceneMode::Additive));
    ASSERT_NE(nullptr, menu);
    sm::Scene second = sm::SceneManager::GetActiveScene();
    EXPECT_NE(first.GetHandle(), second.GetHandle());
    EXPECT_EQ("Menu", Utf8(second.GetName()));
    EXPECT_EQ(0, second.GetBuildIndex());

    // The handles of the loads: not done, scene activation allowed until told.
    EXPECT_FALSE(cave->get_isDone().IsTrue());
    EXPECT_TRUE(cave->get_allowSceneActivation().IsTrue());
    cave->set_allowSceneActivation(Bool::From(false));
    EXPECT_FALSE(cave->get_allowSceneActivation().IsTrue());
}

TEST_F(ScriptingAPI_Scenes, AnUnknownNameIsLoggedWholeAndStartsNothing)
{
    LogCapture log;
    EXPECT_EQ(nullptr, Keep(sm::SceneManager::LoadSceneAsync(Text("Nowhere"))));
    // The variant without a returned operation reports the failure in the same way, which is why
    // the message is expected twice.
    sm::SceneManager::LoadScene(Text("Nowhere"), sm::LoadSceneMode::Additive);
    // The -1 in brackets is the build index that goes with a load by name alone.
    const std::string expected =
        "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
        "loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";
    // The whole list is compared, so an additional message fails the test just as a missing one
    // does.
    EXPECT_EQ((std::vector<std::string>{expected, expected}), log.Messages());
    EXPECT_EQ(0u, m_Scenes->GetSceneCount());
    EXPECT_EQ(0, sm::SceneManager::GetActiveScene().GetHandle());
}

TEST_F(ScriptingAPI_Scenes, ScenesAreEqualByHandleOnly)
{
    // The handles 7 and 8 belong to no scene. Equality looks only at the number, so none has to be
    // loaded.
    const sm::Scene a = {7};
    sm::Scene same = {7};
    sm::Scene other = {8};
    ManagedObject* boxedSame = mr::ValueBox(mr::ClassOf<sm::Scene>(), &a);
    const int32_t seven = 7;
    // A boxed integer holds the same 32 bits as the boxed scene. The comparison must look at the
    // type before the handle, or this 7 would pass for scene 7.
    ManagedObject* boxedInt = mr::ValueBox(mr::ClassOf<int32_t>(), &seven);
    EXPECT_TRUE(same.Equals(boxedSame).IsTrue());
    EXPECT_FALSE(other.Equals(boxedSame).IsTrue());
    EXPECT_FALSE(same.Equals(boxedInt).IsTrue());
    EXPECT_FALSE(same.Equals(nullptr).IsTrue());
    // The hash is the handle itself, which keeps equal scenes on equal hashes.
    EXPECT_EQ(7, same.GetHashCode());
}

TEST_F(ScriptingAPI_Scenes, OperationHandlesReadTheirOperationAndRefuseNegativePriorities)
{
    int alive = 0;
    CountedOperation* operation = new CountedOperation(&alive);
    // The handle takes over the reference that came with new: the test never releases the
    // operation, yet alive drops to 0 in the finaliser. The raw pointer may be used only until
    // then.
    qe::AsyncOperation* handle = static_cast<qe::AsyncOperation*>(WrapAsyncOperation(operation));
    ASSERT_NE(nullptr, handle);
    EXPECT_FALSE(handle->get_isDone().IsTrue());
    EXPECT_EQ(0.25f, handle->get_progress());
    EXPECT_EQ(3, handle->get_priority());
    // Not a scene load: activation is always allowed.
    handle->set_allowSceneActivation(Bool::From(false));
    // The false written just before is dropped without an error, and the getter still answers
    // true.
    EXPECT_TRUE(handle->get_allowSceneActivation().IsTrue());

    LogCapture log;
    // A negative value is logged and replaced by 0; the former 3 is not kept.
    handle->set_priority(-5);
    EXPECT_EQ(std::vector<std::string>{"Priority can't be set to negative value"}, log.Messages());
    EXPECT_EQ(0, handle->get_priority());
    handle->set_priority(9);
    EXPECT_EQ(9, handle->get_priority());
    // Changed on the operation, not through the handle, so the next two reads prove that the
    // handle stores no copy of the state.
    operation->done = true;
    EXPECT_TRUE(handle->get_isDone().IsTrue());
    EXPECT_EQ(1.0f, handle->get_progress());

    // The finaliser drops the one reference the handle owns; the handle is
    // then refused.
    handle->klass->finalizer(handle);
    EXPECT_EQ(0, alive);
    // After the finaliser the managed object still exists but has no operation behind it. Calls
    // then raise a managed exception, whose message is "GetRef".
    ManagedObject* raised = RaisedBy([&] { handle->get_isDone(); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
    EXPECT_EQ("GetRef", MessageOf(raised));
    // Goes to the binding directly, because calling a member function through a null pointer would
    // be undefined behaviour in C++.
    EXPECT_EQ("GetRef", MessageOf(RaisedBy([] { AsyncOperationSetPriority(nullptr, 1); })));
}

namespace
{
// Two scenes the data builder writes ("level0" and "level1" with their
// shared-assets files), loaded through the scripting API by name.
class ScriptingAPI_SceneLoads : public ScriptingAPI_Scenes
{
protected:
    // Extends the base SetUp with what a real load needs: the PreloadData class, a persistent
    // manager, a fresh folder as current directory, and the two scenes written into it.
    void SetUp() override
    {
        ScriptingAPI_Scenes::SetUp();
        PreloadData::RegisterClass();
        // The base fixture has already built the ranges, but PreloadData was registered after
        // that, so they are built again.
        ClassRegistry::BuildDerivedRanges();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-script-scenes");
        ASSERT_FALSE(m_Folder.empty());
        // Shared-assets paths of build scenes, such as "sharedassets1.assets", carry no folder, so
        // the files are found relative to the current directory.
        SetCurrentDirectoryPath(m_Folder.c_str());
        BuildSettings* settings = GetBuildSettingsPtr();
        ASSERT_NE(nullptr, settings);
        // Replaces the base fixture's list. Its order must agree with the indices given to
        // WriteScene below: Menu is 0, Cave is 1.
        settings->scenes = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Cave.scene"};
        settings->AwakeFromLoad(kAwakeFromLoadFromFile);
        // Different numbers of roots, one and three, let a test tell by GetRootCount which file
        // was really loaded.
        WriteScene(0, {"Title"});
        WriteScene(1, {"Rock", "Bat", "Pool"});
    }

    void TearDown() override
    {
        // The handles first: a load still held keeps its scene.
        for (ManagedObject* handle : m_Handles)
            handle->klass->finalizer(handle);
        // The base TearDown walks the same list. Without clearing it, each finaliser would run a
        // second time.
        m_Handles.clear();
        // The queue goes before the scenes are removed, so no operation is left to work on a scene
        // that is gone.
        DestroyPreloadManager();
        m_Scenes->ForgetAllScenes();
        while (m_Scenes->GetSceneCount() > 0)
            m_Scenes->RemoveScene(m_Scenes->GetSceneAt(m_Scenes->GetSceneCount() - 1));
        m_Scenes->ClearDontDestroyOnLoad();
        sceneloadtest::DestroyAllLoadedObjects();
        ResetCurrentDirectory();
        // Finds no handles and no scenes any more, so what remains for it is the settings slot and
        // its own base.
        ScriptingAPI_Scenes::TearDown();
        m_PersistentManager.Destroy();
        // Last, when the current directory no longer points into the folder and the persistent
        // manager that read from it is gone.
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Builds one scene from named root objects and writes its scene and shared-assets files into
    // the test's folder. The objects exist only for the writing.
    void WriteScene(int32_t buildIndex, const std::vector<const char*>& roots)
    {
        SceneBuilder scene(buildIndex);
        scene.GetSceneFile().SetWriteTypeTrees(false);
        scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
        std::vector<GameObject*> made;
        for (const char* name : roots)
        {
            GameObject* root = MakeGameObject(name);
            scene.AddSceneGameObject(*root);
            made.push_back(root);
        }
        ASSERT_TRUE(scene.Write(m_Folder));
        // Destroyed only after Write, which still needs them. Once they are gone, the roots a test
        // counts must have come from the file.
        for (GameObject* root : made)
            DestroyObjectWithChecks(root);
    }

    // The player's frames: one loading-queue update each until the load is
    // done and nothing else waits.
    static bool RunFrames(qe::AsyncOperation* operation)
    {
        // The bound turns a load that never finishes into a false result after 20000 updates
        // instead of a hanging test.
        for (int frame = 0; frame < 20000; ++frame)
        {
            GetPreloadManager().Update();
            // Being done is not enough: a single load is followed by the collection of unused
            // assets, which would still be waiting when the test goes on.
            if (operation->get_isDone().IsTrue() && !GetPreloadManager().HasPendingOperations())
                return true;
            Thread::Sleep(0.001);
        }
        return false;
    }

    std::string m_Folder;

private:
    sceneloadtest::OwnPersistentManager m_PersistentManager;
};
}  // namespace

TEST_F(ScriptingAPI_SceneLoads, ABuildSceneLoadsByNameAndBecomesTheActiveScene)
{
    // Captures from before the first load, so that the loop at the end can report any message from
    // either load.
    LogCapture log;
    qe::AsyncOperation* cave = Keep(sm::SceneManager::LoadSceneAsync(Text("Cave")));
    ASSERT_NE(nullptr, cave);
    ASSERT_TRUE(RunFrames(cave));
    EXPECT_EQ(1.0f, cave->get_progress());
    sm::Scene active = sm::SceneManager::GetActiveScene();
    ASSERT_NE(0, active.GetHandle());
    EXPECT_EQ("Cave", Utf8(active.GetName()));
    EXPECT_EQ(1, active.GetBuildIndex());
    LoadedScene* loaded = m_Scenes->GetScene(active.GetHandle());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(kSceneLoaded, loaded->GetLoadState());
    // The three roots written for build index 1: Rock, Bat and Pool.
    EXPECT_EQ(3u, loaded->GetRootCount());

    // Added beside it: two scenes, the first stays active.
    qe::AsyncOperation* menu = Keep(sm::SceneManager::LoadSceneAsync(Text("Menu"), sm::LoadSceneMode::Additive));
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(RunFrames(menu));
    EXPECT_EQ(2u, m_Scenes->GetSceneCount());
    // Cave has finished loading and is the active scene, so the fallback to the last scene does
    // not apply and adding Menu changes nothing.
    EXPECT_EQ(active.GetHandle(), sm::SceneManager::GetActiveScene().GetHandle());
    EXPECT_EQ("Menu", Utf8(sm::Scene::GetNameInternal(m_Scenes->GetSceneAt(1)->GetHandle())));
    EXPECT_EQ(1u, m_Scenes->GetSceneAt(1)->GetRootCount());
    for (const std::string& message : log.Messages())
        ADD_FAILURE() << "logged: " << message;
}

namespace
{
// Reads a file as raw bytes. A file that cannot be opened gives an empty string, the same as an
// empty file. Appending with an explicit length keeps zero bytes inside the data.
std::string ReadWhole(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, read);
        std::fclose(file);
    }
    return text;
}

// A scene bundle: its first file ("BuildPlayer-Level1.sharedAssets") holds
// the PreloadData and the bundle object, its second the scene.
bool WriteSceneBundle(const std::string& archive, const std::string& shared, const std::string& level)
{
    ArchiveWriter writer;
    if (!writer.Open(archive.c_str(), true) || !writer.BeginChunkedBlock(kCompressionLz4, 1, 4096))
        return false;
    // Holds pointers to the caller's strings, so the file contents are not copied here. The order
    // decides both the data layout and the node list.
    const std::pair<const char*, const std::string*> files[] = {{"BuildPlayer-Level1.sharedAssets", &shared},
                                                                 {"BuildPlayer-Level1", &level}};
    // A node starts where the data before it ends. With 1000 bytes of shared assets and 500 of
    // scene, the offsets are 0 and 1000.
    uint64_t offset = 0;
    for (const auto& file : files)
    {
        if (!writer.AddData(file.second->data(), file.second->size()) ||
            !writer.AddNode(file.first, kArchiveNodeSerializedFile, offset, file.second->size()))
            return false;
        offset += file.second->size();
    }
    uint32_t crc = 0;
    return writer.Finish(crc);
}
}  // namespace

TEST_F(ScriptingAPI_SceneLoads, ASceneOfALoadedBundleLoadsByNameWithTheBundlesSharedAssets)
{
    AssetBundle::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    {
        // The 5 only names the files on disk. The build settings have no such entry, which is why
        // the loaded scene reports -1 as its build index.
        SceneBuilder scene(5);
        scene.GetSceneFile().SetWriteTypeTrees(false);
        scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
        AssetBundle* bundle = Make<AssetBundle>();
        bundle->m_AssetBundleName.Assign("scenes", kMemString);
        bundle->m_IsStreamedSceneAssetBundle = true;
        // The container key supplies the scene's name: a load of "Level1" is matched against this
        // path. The asset record itself stays empty.
        bundle->m_Container.emplace("Assets/Scenes/Level1.unity", AssetInfo());
        scene.AddSharedAsset(*bundle, false);
        GameObject* root = MakeGameObject("Lake");
        scene.AddSceneGameObject(*root);
        ASSERT_TRUE(scene.Write(m_Folder));
        // The objects used for writing go before the archive is opened, so the bundle found later
        // is the one read from the file.
        DestroyObjectWithChecks(root);
        DeleteObject(bundle);
    }
    const std::string archive = m_Folder + "/scenes.bundle";
    // The files get their names inside the archive from WriteSceneBundle, so the names on disk do
    // not have to match the bundle's.
    ASSERT_TRUE(WriteSceneBundle(archive, ReadWhole(m_Folder + "/" + SceneBuilder::SharedAssetsFileName(5)),
                                 ReadWhole(m_Folder + "/" + SceneBuilder::SceneFileName(5))));
    // Driven by hand on this thread instead of through the loading queue: the archive is opened
    // first, then integrated, and only then is the instance ID looked up.
    auto* load = new AssetBundleLoadFromAsyncOperation(archive);
    load->SetCompatibilityChecks(kAssetBundleCheckRuntime);
    ASSERT_EQ(0, load->OpenArchive(archive, 0));
    load->IntegrateMainThread();
    ASSERT_EQ(0, load->GetError()) << load->GetErrorMessage();
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(load->GetAssetBundleInstanceID()));
    ASSERT_NE(nullptr, bundle);

    LogCapture log;
    qe::AsyncOperation* level = Keep(sm::SceneManager::LoadSceneAsync(Text("Level1"), sm::LoadSceneMode::Additive));
    ASSERT_NE(nullptr, level);
    ASSERT_EQ(1u, m_Scenes->GetSceneCount());
    LoadedScene* scene = m_Scenes->GetSceneAt(0);
    EXPECT_EQ("archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets", scene->GetSharedAssetsPath());
    ASSERT_TRUE(RunFrames(level));
    sm::Scene active = sm::SceneManager::GetActiveScene();
    // The load is additive, but this is the only scene, so it is the active one.
    EXPECT_EQ(scene->GetHandle(), active.GetHandle());
    EXPECT_EQ("Level1", Utf8(active.GetName()));
    EXPECT_EQ(-1, active.GetBuildIndex());
    EXPECT_EQ(1u, scene->GetRootCount());
    for (const std::string& message : log.Messages())
        ADD_FAILURE() << "logged: " << message;

    load->Release();
    load->Release();
    bundle->Unload(false);
}
