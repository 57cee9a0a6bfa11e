// The runtime scene manager when the engine's scene events call back into it
// while it forgets or unloads scenes.
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"

namespace
{
// The handlers are static and receive only a scene handle, so they reach the running test through
// s_Fixture and share state with it through started, victim and removed.
class Core_RuntimeSceneManagerCallbacks : public transformtest::TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        // Kept by value, because the next line overwrites the global context with an empty one;
        // TearDown copies it back.
        m_SavedContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        GetManagerContext().Initialize();
        manager = GetSceneManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->GetSceneCount(), 0u) << "another test left scenes behind";
        s_Fixture = this;
    }

    void TearDown() override
    {
        // The handlers come off while s_Fixture is still set, since each of them dereferences it.
        // A test registers just one, but the fixture doesn't track which, so all three are
        // unregistered.
        GetEngineEventCallbackTable().sceneUnloaded.Unregister(&StartLoadWhenUnloaded);
        GetEngineEventCallbackTable().sceneUnloaded.Unregister(&RemoveOtherWhenUnloaded);
        GetEngineEventCallbackTable().sceneUnloaded.Unregister(&RemoveSelfWhenUnloaded);
        s_Fixture = nullptr;
        // TearDown also runs after a fatal assertion in SetUp, so manager can still be null here.
        if (manager != nullptr)
        {
            // Removes rather than unloads, because unloading refuses a loading scene and the last
            // loaded one. The list shrinks with each removal, so index 0 is the next scene.
            while (manager->GetSceneCount() > 0)
                manager->RemoveScene(manager->GetSceneAt(0));
            while (manager->GetIntegratingScene() != nullptr)
                manager->PopIntegratingScene();
        }
        GetManagerContext() = m_SavedContext;
        TransformTest::TearDown();
    }

    // A handler of the unloaded event that starts loading another scene (as a
    // script reacting to sceneUnloaded may).
    static void StartLoadWhenUnloaded(SceneHandle)
    {
        // Forgetting several scenes can raise the event several times; only the first one starts a
        // load.
        if (s_Fixture->started != nullptr)
            return;
        s_Fixture->started = s_Fixture->manager->CreateScene();
        // CreateScene returns a scene already in the loaded state. Marking it as loading is what
        // makes ForgetAllScenes keep it.
        s_Fixture->started->SetLoadState(kSceneLoading);
    }

    // A handler that unloads and removes another loaded scene.
    static void RemoveOtherWhenUnloaded(SceneHandle handle)
    {
        LoadedScene* other = s_Fixture->victim;
        if (other == nullptr || other->GetHandle() == handle)
            return;
        // Cleared before the call because unloading raises this event again, and because a later
        // event must not reach the freed record through victim.
        s_Fixture->victim = nullptr;
        s_Fixture->removed = s_Fixture->manager->UnloadAndRemoveScene(other);
    }

    // A handler that removes the very scene being unloaded.
    static void RemoveSelfWhenUnloaded(SceneHandle handle)
    {
        LoadedScene* scene = s_Fixture->manager->GetScene(handle);
        if (scene != nullptr)
            s_Fixture->removed = s_Fixture->manager->RemoveScene(scene);
    }

    RuntimeSceneManager* manager = nullptr;
    LoadedScene* started = nullptr;
    LoadedScene* victim = nullptr;
    bool removed = false;

private:
    static Core_RuntimeSceneManagerCallbacks* s_Fixture;
    ManagerContext m_SavedContext;
};

Core_RuntimeSceneManagerCallbacks* Core_RuntimeSceneManagerCallbacks::s_Fixture = nullptr;
}  // namespace

TEST_F(Core_RuntimeSceneManagerCallbacks, ForgettingKeepsASceneWhoseLoadAnUnloadedHandlerStarted)
{
    manager->CreateAndActivateScene();
    manager->CreateScene();
    GetEngineEventCallbackTable().sceneUnloaded.Register(&StartLoadWhenUnloaded);

    // Two loaded scenes go in and the handler adds a third that is loading, so a count of 1 means
    // that just the new one survived.
    manager->ForgetAllScenes();

    ASSERT_NE(started, nullptr);
    ASSERT_EQ(manager->GetSceneCount(), 1u);
    EXPECT_EQ(manager->GetSceneAt(0), started);
    EXPECT_EQ(manager->GetScene(started->GetHandle()), started);
    EXPECT_EQ(manager->GetActiveScene(), nullptr);
}

TEST_F(Core_RuntimeSceneManagerCallbacks, ForgettingSkipsASceneAnUnloadedHandlerAlreadyRemoved)
{
    manager->CreateAndActivateScene();
    manager->CreateScene();
    // With three scenes, an event for either of the first two removes this one while the manager
    // is still forgetting the rest.
    victim = manager->CreateScene();
    GetEngineEventCallbackTable().sceneUnloaded.Register(&RemoveOtherWhenUnloaded);

    manager->ForgetAllScenes();

    EXPECT_TRUE(removed);
    EXPECT_EQ(manager->GetSceneCount(), 0u);
    EXPECT_EQ(manager->GetActiveScene(), nullptr);
}

TEST_F(Core_RuntimeSceneManagerCallbacks, UnloadingASceneAnUnloadedHandlerRemovesTouchesNoFreedRecord)
{
    // A second loaded scene is needed because the last loaded one can't be unloaded.
    LoadedScene* kept = manager->CreateAndActivateScene();
    LoadedScene* unloaded = manager->CreateScene();
    GetEngineEventCallbackTable().sceneUnloaded.Register(&RemoveSelfWhenUnloaded);

    // The handler frees the record during this call, so the unloaded pointer is dangling
    // afterwards and the checks below use only kept.
    EXPECT_TRUE(manager->UnloadScene(unloaded));

    EXPECT_TRUE(removed);
    ASSERT_EQ(manager->GetSceneCount(), 1u);
    EXPECT_EQ(manager->GetSceneAt(0), kept);
    EXPECT_EQ(manager->GetActiveScene(), kept);
}
