/*
 * Checks that the renderer scene keeps handles, bounds, visibility and messages consistent while
 * renderers come, go and are seen. The tests drive test renderers from the fixture, report visible
 * handles in place of a culling pass, and read the messages the renderers received from a shared
 * journal. EndFrameVisibility marks the boundary between frames, so the visibility tests depend on
 * the order of sightings and those calls. Tests that name handles directly rely on starting from
 * an empty scene.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/RendererScene.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Meshes/Renderer/Testing/RendererTestSupport.h"

using namespace renderertest;

namespace
{
class Renderers_RendererScene : public RendererTest
{
protected:
    // Empties the journal as it copies it, so each check sees only the messages since the previous
    // one.
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> lines = VisibilityJournal();
        VisibilityJournal().clear();
        return lines;
    }
};

typedef std::vector<std::string> Lines;
}  // namespace

// A, B and C hold 0, 1 and 2; removing A moves C from 2 to 0 while B keeps 1. C's bounds refresh
// was queued under handle 2 and has to be carried over to 0 as well.
TEST_F(Renderers_RendererScene, RemovingAMiddleNodeMovesTheLastOneInWithItsHandleBoundsAndVisibility)
{
    TestRenderer* a = MakeRegisteredRenderer("A");
    TestRenderer* b = MakeRegisteredRenderer("B");
    TestRenderer* c = MakeRegisteredRenderer("C");
    ASSERT_EQ(Scene().GetNodeCount(), 3);
    EXPECT_EQ(a->GetSceneHandle() + b->GetSceneHandle() + c->GetSceneHandle(), 0 + 1 + 2);

    // C was seen last frame and has a bounds refresh pending.
    SeeHandles({c->GetSceneHandle()});
    // Rolls C's sighting from this frame to last frame; without it the visibility byte would not
    // yet hold the bit whose move is checked below.
    Scene().EndFrameVisibility();
    ASSERT_EQ(Scene().GetVisibility(c->GetSceneHandle()), kVisibleLastFrame);
    c->SetLocalBounds(AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4)));
    ASSERT_TRUE(Scene().GetNode(c->GetSceneHandle()).boundsDirty);
    TakeJournal();

    const SceneHandle freed = a->GetSceneHandle();
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInScene());
    ASSERT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(c->GetSceneHandle(), freed);
    EXPECT_EQ(Scene().GetNode(freed).renderer, c);
    // The moved node's visibility is kept as it was.
    EXPECT_EQ(Scene().GetVisibility(freed), kVisibleLastFrame);
    // Its pending refresh followed it.
    Scene().UpdateDirtyBounds();
    EXPECT_EQ(Scene().GetBounds(freed).m_Extent, Vector3f(4, 4, 4));
    EXPECT_FALSE(Scene().GetNode(freed).boundsDirty);

    // Removing the last node moves nothing.
    const SceneHandle last = b->GetSceneHandle();
    ASSERT_EQ(last, 1);
    b->SetEnabled(false);
    EXPECT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(c->GetSceneHandle(), freed);

    // The moved node becomes invisible once, in the next visibility step.
    Scene().EndFrameVisibility();
    EXPECT_EQ(TakeJournal(), (Lines{"C:invisible"}));
    Scene().EndFrameVisibility();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(Renderers_RendererScene, ManyDirtyBoundsRefreshInJobsOnlyWhereTheRendererAllowsIt)
{
    // Enough queued refreshes to go to jobs: the renderers that allow it may
    // refresh on any thread, the others only on the calling one, and every
    // node ends with its own new bounds and no refresh pending.
    jobstest::GlobalQueueScope queue;
    constexpr int kCount = 1200;
    std::vector<TestRenderer*> renderers;
    std::vector<int> offMainThreadRefreshes(kCount, 0);
    for (int i = 0; i < kCount; ++i)
    {
        TestRenderer* renderer = MakeRegisteredRenderer("R");
        // Renderers 0, 3, 6 and so on must stay on the calling thread: 400 of the 1200.
        renderer->refreshOffMainThread = i % 3 != 0;
        renderer->onUpdateLocalBounds = [&offMainThreadRefreshes, i]() {
            if (!Thread::CurrentThreadIsMainThread())
                ++offMainThreadRefreshes[i];
        };
        renderers.push_back(renderer);
    }
    // Clears the refreshes left over from registration, so that the count below comes from
    // SetLocalBounds alone.
    Scene().UpdateDirtyBounds();
    for (int i = 0; i < kCount; ++i)
        renderers[i]->SetLocalBounds(AABB(Vector3f(static_cast<float>(i), 0, 0), Vector3f(1, 2, 3)));
    ASSERT_EQ(Scene().GetDirtyBoundsCount(), static_cast<size_t>(kCount));

    Scene().UpdateDirtyBounds();
    EXPECT_EQ(Scene().GetDirtyBoundsCount(), 0u);
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        const SceneHandle handle = renderers[i]->GetSceneHandle();
        EXPECT_EQ(Scene().GetBounds(handle).m_Center, Vector3f(static_cast<float>(i), 0, 0));
        EXPECT_EQ(Scene().GetBounds(handle).m_Extent, Vector3f(1, 2, 3));
        EXPECT_FALSE(Scene().GetNode(handle).boundsDirty);
        EXPECT_FALSE(renderers[i]->IsBoundsDirty());
        // Only the restricted renderers are checked: the others may, but need not, have run on
        // another thread.
        if (!renderers[i]->refreshOffMainThread)
            EXPECT_EQ(offMainThreadRefreshes[i], 0);
    }
}

TEST_F(Renderers_RendererScene, RemovalsDuringRenderingAreQueuedAndAppliedHighestHandleFirst)
{
    TestRenderer* a = MakeRegisteredRenderer("A");
    TestRenderer* b = MakeRegisteredRenderer("B");
    TestRenderer* c = MakeRegisteredRenderer("C");
    TestRenderer* d = MakeRegisteredRenderer("D");

    Scene().SetRendering(true);
    a->SetEnabled(false);
    c->SetEnabled(false);
    // Both leave at once; the scene moves nothing until rendering ends.
    EXPECT_FALSE(a->IsInScene());
    EXPECT_FALSE(c->IsInScene());
    EXPECT_EQ(Scene().GetNodeCount(), 4);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 2u);
    EXPECT_TRUE(Scene().GetNode(0).pendingRemoval);
    EXPECT_EQ(b->GetSceneHandle(), 1);
    EXPECT_EQ(d->GetSceneHandle(), 3);
    Scene().SetRendering(false);

    // Highest first matters when a queued node is also the last one: with 0 and 3 queued out of
    // four, removing 0 first would move node 3 to 0 and leave the queued 3 past the end. Working
    // from the top, a node that is moved down is never itself waiting for removal.
    Scene().ApplyPendingRemovals();
    ASSERT_EQ(Scene().GetNodeCount(), 2);
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 0u);
    // 2 went first (D moved in), then 0 (D moved again).
    EXPECT_EQ(d->GetSceneHandle(), 0);
    EXPECT_EQ(b->GetSceneHandle(), 1);
    for (SceneHandle h : {0, 1})
    {
        EXPECT_EQ(Scene().GetNode(h).renderer->GetSceneHandle(), h);
        EXPECT_FALSE(Scene().GetNode(h).pendingRemoval);
    }
}

TEST_F(Renderers_RendererScene, RegistrationDuringRenderingIsRefusedAndJoinsAtTheNextRefresh)
{
    TestRenderer* renderer = MakeRenderer("Latecomer");
    Scene().SetRendering(true);
    {
        LogCapture log;
        Renderer::ProcessPendingSceneRefresh(true);
        EXPECT_EQ(log.Messages(), (Lines{"Enabling or adding a Renderer during rendering; this is not allowed. Renderer "
                                         "'Latecomer' will not be added."}));
    }
    EXPECT_FALSE(renderer->IsInScene());
    Scene().SetRendering(false);

    // Its membership is refreshed again when it is queued again.
    renderer->QueueSceneRefresh(true);
    Renderer::ProcessPendingSceneRefresh(true);
    EXPECT_TRUE(renderer->IsInScene());
}

TEST_F(Renderers_RendererScene, BadHandlesAreRefused)
{
    MakeRegisteredRenderer("A");
    // With one node, 0 is the sole valid handle: -1 lies below the range and 1 is the first past
    // the end.
    for (SceneHandle handle : {-1, 1, 1000})
    {
        SCOPED_TRACE(handle);
        LogCapture log;
        EXPECT_EQ(Scene().UnregisterRenderer(handle), nullptr);
        EXPECT_EQ(log.Messages(), (Lines{"Invalid SceneHandle"}));
        EXPECT_EQ(Scene().GetNodeCount(), 1);
    }
}

// A renderer hears that it is invisible at the second visibility step after its last sighting: the
// first rolls the sighting to last frame, the second finds it there with no newer one. B is seen
// before step 1 and told at step 2; A is seen again after step 1 and told at step 3.
TEST_F(Renderers_RendererScene, VisibilityMessagesOverFramesAndCameras)
{
    TestRenderer* a = MakeRegisteredRenderer("A");
    TestRenderer* b = MakeRegisteredRenderer("B");

    // Frame 1: two cameras see A, one sees B.
    SeeHandles({a->GetSceneHandle()});
    SeeHandles({a->GetSceneHandle(), b->GetSceneHandle()});
    // Both cameras see A but it is told once, because the sent bit is kept per node and not per
    // camera.
    EXPECT_EQ(TakeJournal(), (Lines{"A:visible", "B:visible"}));
    EXPECT_TRUE(a->IsVisible());

    // Frame 2: A seen again, B not.
    Scene().EndFrameVisibility();
    EXPECT_TRUE(TakeJournal().empty());
    SeeHandles({a->GetSceneHandle()});
    EXPECT_TRUE(TakeJournal().empty());

    // Frame 3: B is told in the visibility step; A not seen any more.
    Scene().EndFrameVisibility();
    EXPECT_EQ(TakeJournal(), (Lines{"B:invisible"}));
    EXPECT_FALSE(b->IsVisible());
    EXPECT_TRUE(a->IsVisible());
    Scene().EndFrameVisibility();
    EXPECT_EQ(TakeJournal(), (Lines{"A:invisible"}));
    Scene().EndFrameVisibility();
    EXPECT_TRUE(TakeJournal().empty());
}

// Handles are A 0, B 1, C 2 and D 3. The scripts run while the step is still walking the nodes, so
// moving nodes at that point would upset the walk. Applied afterwards as 3, 2, 1, each removal
// takes the last node, and A keeps 0.
TEST_F(Renderers_RendererScene, ScriptsDisablingRenderersInTheVisibilityStepAreTakenOutSafely)
{
    TestScript* scriptA = nullptr;
    TestScript* scriptC = nullptr;
    TestRenderer* a = MakeRegisteredRenderer("A", &scriptA);
    TestRenderer* b = MakeRegisteredRenderer("B");
    TestRenderer* c = MakeRegisteredRenderer("C", &scriptC);
    TestRenderer* d = MakeRegisteredRenderer("D");
    SeeHandles({0, 1, 2, 3});
    Scene().EndFrameVisibility();
    TakeJournal();

    // A's script disables the last renderer and B; C's disables itself.
    scriptA->onInvisible = [&] {
        d->SetEnabled(false);
        b->SetEnabled(false);
    };
    scriptC->onInvisible = [&] { c->SetEnabled(false); };
    Scene().EndFrameVisibility();

    // Everyone is told exactly once: the disabled renderers at once, none
    // of them again by the step.
    const Lines lines = TakeJournal();
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(name) + ":invisible"), 1) << name;
    EXPECT_EQ(lines.size(), 4u);
    // The removals were applied at the end of the step.
    EXPECT_EQ(Scene().GetPendingRemovalCount(), 0u);
    ASSERT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(a->GetSceneHandle(), 0);
    EXPECT_EQ(Scene().GetNode(0).renderer, a);
    // The step must close the phase it opened, or later registrations would be refused.
    EXPECT_FALSE(Scene().IsRendering());
}

// The camera reports both renderers, but A's script takes B out before B's turn, so B must get
// neither the message nor the visible state.
TEST_F(Renderers_RendererScene, AScriptDisablingARendererInOnBecameVisibleDoesNotMakeItVisible)
{
    TestScript* scriptA = nullptr;
    TestRenderer* a = MakeRegisteredRenderer("A", &scriptA);
    TestRenderer* b = MakeRegisteredRenderer("B");
    scriptA->onVisible = [&] { b->SetEnabled(false); };
    SeeHandles({0, 1});
    EXPECT_EQ(TakeJournal(), (Lines{"A:visible"}));
    EXPECT_FALSE(b->IsVisible());
    Scene().ApplyPendingRemovals();
    EXPECT_EQ(Scene().GetNodeCount(), 1);
    EXPECT_EQ(a->GetSceneHandle(), 0);
}

TEST_F(Renderers_RendererScene, WithoutOcclusionDataTheDynamicViewsCoverEveryNode)
{
    MakeRegisteredRenderer("A");
    MakeRegisteredRenderer("B");
    Scene().RebuildStaticPartIfNeeded();
    EXPECT_EQ(Scene().GetStaticRendererCount(), 0);
    EXPECT_EQ(Scene().GetDynamicRendererCount(), 2);
    // With an empty static part the dynamic view starts at node 0, not behind other nodes.
    EXPECT_EQ(Scene().GetDynamicNodes(), &Scene().GetNode(0));
    EXPECT_EQ(Scene().GetNode(1).staticIndex, -1);
}

TEST_F(Renderers_RendererScene, SavePreviousMatricesCopiesEveryRenderersWorldMatrix)
{
    TestRenderer* renderer = MakeRegisteredRenderer("A");
    Transform* transform = static_cast<Transform*>(renderer->GetGameObject().GetTransform());
    transform->SetPositionNotify(Vector3f(3, 0, 0));
    renderer->GetWorldBounds();
    // Moving the renderer and asking for its bounds leaves the previous matrix at 0; the save
    // alone brings it to 3.
    EXPECT_EQ(renderer->GetRendererData().previousWorldMatrix.GetPosition(), Vector3f(0, 0, 0));
    Scene().SavePreviousMatrices();
    EXPECT_EQ(renderer->GetRendererData().previousWorldMatrix.GetPosition(), Vector3f(3, 0, 0));
}

TEST_F(Renderers_RendererScene, TheCullingResultsCallbackReachesTheScene)
{
    TestRenderer* renderer = MakeRegisteredRenderer("A");
    const int32_t visible[] = {renderer->GetSceneHandle()};
    // Goes through the global callback list instead of the scene object, so it passes only if the
    // scene has joined that list. The empty static list is a null pointer with count 0.
    GetCullingResultsCallbacks().Invoke(nullptr, 0, visible, 1);
    EXPECT_EQ(TakeJournal(), (Lines{"A:visible"}));
}
