// Scenes and asynchronous operations from a script's side: the active scene
// and its name and build index, loads by name from the build settings (the
// scene record keeps the name asked for, a single load queues the unused-
// asset collection), unknown names, scene equality, and the operation
// handle's calls on a load and on an operation of the test's own.
#include "Runtime/ScriptingAPI/SceneBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/ResourcesBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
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
    explicit CountedOperation(int* alive) : m_Alive(alive) { ++*m_Alive; }
    ~CountedOperation() override { --*m_Alive; }
    bool IsDone() override { return done; }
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
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        BuildSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_Scenes = GetSceneManager();
        ASSERT_NE(nullptr, m_Scenes);
        ASSERT_EQ(0u, m_Scenes->GetSceneCount()) << "another test left scenes behind";
        BuildSettings* settings = Make<BuildSettings>();
        settings->scenes = {"Assets/Menu.scene", "Assets/Levels/Cave.scene"};
        settings->AwakeFromLoad(kAwakeFromLoadFromFile);
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, settings);
    }

    void TearDown() override
    {
        // The loads never started: the loading queue drops them, and each
        // operation removes its scene when it goes.
        for (ManagedObject* handle : m_Handles)
            handle->klass->finalizer(handle);
        if (PreloadManager* preload = GetPreloadManagerPtr())
            preload->Stop();
        while (m_Scenes->GetSceneCount() > 0)
            m_Scenes->RemoveScene(m_Scenes->GetSceneAt(0));
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
        apitest::ScriptingAPITest::TearDown();
    }

    qe::AsyncOperation* Keep(qe::AsyncOperation* handle)
    {
        if (handle != nullptr)
            m_Handles.push_back(handle);
        return handle;
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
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
    EXPECT_EQ(nullptr, sm::Scene::GetNameInternal(12345));
    EXPECT_EQ(-1, sm::Scene::GetBuildIndexInternal(12345));
}

TEST_F(ScriptingAPI_Scenes, LoadsByNameKeepTheNameAndTheLastSceneIsActive)
{
    qe::AsyncOperation* cave = Keep(sm::SceneManager::LoadSceneAsync(Text("cave")));
    ASSERT_NE(nullptr, cave);
    ASSERT_EQ(1u, m_Scenes->GetSceneCount());
    sm::Scene first = sm::SceneManager::GetActiveScene();
    EXPECT_EQ(m_Scenes->GetSceneAt(0)->GetHandle(), first.GetHandle());
    EXPECT_EQ("cave", Utf8(first.GetName()));
    EXPECT_EQ(1, first.GetBuildIndex());
    EXPECT_EQ("sharedassets1.assets", m_Scenes->GetSceneAt(0)->GetSharedAssetsPath());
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
    sm::SceneManager::LoadScene(Text("Nowhere"), sm::LoadSceneMode::Additive);
    const std::string expected =
        "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
        "loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";
    EXPECT_EQ((std::vector<std::string>{expected, expected}), log.Messages());
    EXPECT_EQ(0u, m_Scenes->GetSceneCount());
    EXPECT_EQ(0, sm::SceneManager::GetActiveScene().GetHandle());
}

TEST_F(ScriptingAPI_Scenes, ScenesAreEqualByHandleOnly)
{
    const sm::Scene a = {7};
    sm::Scene same = {7};
    sm::Scene other = {8};
    ManagedObject* boxedSame = mr::ValueBox(mr::ClassOf<sm::Scene>(), &a);
    const int32_t seven = 7;
    ManagedObject* boxedInt = mr::ValueBox(mr::ClassOf<int32_t>(), &seven);
    EXPECT_TRUE(same.Equals(boxedSame).IsTrue());
    EXPECT_FALSE(other.Equals(boxedSame).IsTrue());
    EXPECT_FALSE(same.Equals(boxedInt).IsTrue());
    EXPECT_FALSE(same.Equals(nullptr).IsTrue());
    EXPECT_EQ(7, same.GetHashCode());
}

TEST_F(ScriptingAPI_Scenes, OperationHandlesReadTheirOperationAndRefuseNegativePriorities)
{
    int alive = 0;
    CountedOperation* operation = new CountedOperation(&alive);
    qe::AsyncOperation* handle = static_cast<qe::AsyncOperation*>(WrapAsyncOperation(operation));
    ASSERT_NE(nullptr, handle);
    EXPECT_FALSE(handle->get_isDone().IsTrue());
    EXPECT_EQ(0.25f, handle->get_progress());
    EXPECT_EQ(3, handle->get_priority());
    // Not a scene load: activation is always allowed.
    handle->set_allowSceneActivation(Bool::From(false));
    EXPECT_TRUE(handle->get_allowSceneActivation().IsTrue());

    LogCapture log;
    handle->set_priority(-5);
    EXPECT_EQ(std::vector<std::string>{"Priority can't be set to negative value"}, log.Messages());
    EXPECT_EQ(0, handle->get_priority());
    handle->set_priority(9);
    EXPECT_EQ(9, handle->get_priority());
    operation->done = true;
    EXPECT_TRUE(handle->get_isDone().IsTrue());
    EXPECT_EQ(1.0f, handle->get_progress());

    // The finaliser drops the one reference the handle owns; the handle is
    // then refused.
    handle->klass->finalizer(handle);
    EXPECT_EQ(0, alive);
    ManagedObject* raised = RaisedBy([&] { handle->get_isDone(); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
    EXPECT_EQ("GetRef", MessageOf(raised));
    EXPECT_EQ("GetRef", MessageOf(RaisedBy([] { AsyncOperationSetPriority(nullptr, 1); })));
}
