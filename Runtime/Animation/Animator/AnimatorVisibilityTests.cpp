// The renderers an animator tracks and what their events do to it: the first
// renderer of each object below it, depth first (none in culling mode 0);
// visibility from the events; a destroyed renderer out of the list; the
// listeners gone with the animator; the pausing of a completely culled
// controller and the forced update with the frame's delta when it is seen
// again, or none while time stands. (The same over a real camera is in the
// sample data's first-picture tests.)
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Animator/Testing/AnimatorTestSupport.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Player/Services/TimeManager.h"

using namespace animatortest;

namespace
{
double s_VisibilityClock = 0.0;
double ReadVisibilityClock()
{
    return s_VisibilityClock;
}

class Animator_Visibility : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // The time manager whose frame delta a turn to visible catches up
        // with: 10 frames a second.
        m_Time = new TimeManager(kMemBaseObject, ObjectCreationMode::CreateDefault);
        m_Time->SetClock(&ReadVisibilityClock);
        m_Time->ResetTime(true);
        m_Time->SetCaptureFramerate(10);
        GetManagerContext().SetManager(ManagerContext::kTimeManager, m_Time);
        m_Time->Update();
    }
    void TearDown() override
    {
        AnimatorTest::TearDown();
        delete m_Time;
    }

    // A frame of the time manager's delta, the graphs advanced by it.
    void TimedFrame()
    {
        m_Time->Update();
        Frame(m_Time->GetDeltaTime());
    }

    float NormalizedTime(Animator& animator)
    {
        AnimatorStateInfo info = {};
        EXPECT_TRUE(animator.GetAnimatorStateInfo(0, false, info));
        return info.m_NormalizedTime;
    }

    static int32_t PlayStateOf(Animator& animator)
    {
        return static_cast<Playable*>(animator.GetBoundPlayable())->GetPlayState();
    }

    TimeManager* m_Time = nullptr;
};
}  // namespace

TEST_F(Animator_Visibility, TheFirstRendererOfEachObjectIsTrackedDepthFirstAndCullingModeZeroTracksNone)
{
    Transform* root = MakeNode("Root");
    Transform* a = MakeNode("A", root);
    Transform* a1 = MakeNode("A1", a);
    Transform* b = MakeNode("B", root);
    SpriteRenderer* ra = AddSpriteRenderer(*a, nullptr);
    SpriteRenderer* ra1 = AddSpriteRenderer(*a1, nullptr);
    SpriteRenderer* rb = AddSpriteRenderer(*b, nullptr);
    Animator* animator = AddAnimator(*root, nullptr, [](Animator& a) { a.SetCullingMode(Animator::kCullUpdateTransforms); });

    const dynamic_array<InstanceID>& tracked = animator->GetTrackedRenderers();
    ASSERT_EQ(3u, tracked.size());
    EXPECT_EQ(ra->GetInstanceID(), tracked[0]);
    EXPECT_EQ(ra1->GetInstanceID(), tracked[1]);
    EXPECT_EQ(rb->GetInstanceID(), tracked[2]);
    EXPECT_TRUE(ra->HasEventListeners() && ra1->HasEventListeners() && rb->HasEventListeners());
    EXPECT_FALSE(animator->IsVisible()) << "no renderer is in a renderer scene";

    animator->SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_TRUE(animator->GetTrackedRenderers().empty());
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_FALSE(ra->HasEventListeners() || ra1->HasEventListeners() || rb->HasEventListeners());

    // The animator going takes its listeners with it.
    animator->SetCullingMode(Animator::kCullCompletely);
    EXPECT_TRUE(ra->HasEventListeners());
    DestroyObjectWithChecks(animator);
    EXPECT_FALSE(ra->HasEventListeners() || ra1->HasEventListeners() || rb->HasEventListeners());
    // No renderer below it: nothing tracked, never seen.
    Animator* bare = AddAnimator(*MakeNode("Bare"), nullptr, [](Animator& a) { a.SetCullingMode(Animator::kCullCompletely); });
    EXPECT_TRUE(bare->GetTrackedRenderers().empty());
    EXPECT_FALSE(bare->IsVisible());
}

TEST_F(Animator_Visibility, EventsSetTheFlagAndADestroyedRendererLeavesTheList)
{
    HopScene scene = MakeHopScene([](Animator& a) { a.SetCullingMode(Animator::kCullCompletely); });
    Transform* shadow = MakeNode("Shadow", scene.hopper);
    SpriteRenderer* second = AddSpriteRenderer(*shadow, scene.first);
    Animator& animator = *scene.animator;
    animator.RefreshVisibilityTracking();
    ASSERT_EQ(2u, animator.GetTrackedRenderers().size());
    EXPECT_EQ(kPlayStatePlaying, PlayStateOf(animator)) << "no event yet";

    scene.renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePlaying, PlayStateOf(animator));
    // Invisible: the others decide (none is in a renderer scene here).
    scene.renderer->BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePaused, PlayStateOf(animator)) << "culled completely and unseen";
    second->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());

    DestroyObjectWithChecks(&shadow->GetGameObject());
    ASSERT_EQ(1u, animator.GetTrackedRenderers().size());
    EXPECT_EQ(scene.renderer->GetInstanceID(), animator.GetTrackedRenderers()[0]);
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_EQ(kPlayStatePaused, PlayStateOf(animator));
    // Always animating again, it plays.
    animator.SetCullingMode(Animator::kCullAlwaysAnimate);
    EXPECT_EQ(kPlayStatePlaying, PlayStateOf(animator));
}

TEST_F(Animator_Visibility, ACompletelyCulledControllerPausesAndIsCaughtUpByOneForcedUpdateWhenSeen)
{
    HopScene scene = MakeHopScene([](Animator& a) { a.SetCullingMode(Animator::kCullCompletely); });
    Animator& animator = *scene.animator;
    // Seen for the first time: caught up with the frame's 0.1 s at once (a
    // fifth of the 0.5 s hop), then one frame.
    scene.renderer->BecameVisible();
    EXPECT_NEAR(0.2f, NormalizedTime(animator), 1e-4f);
    TimedFrame();
    const float seen = NormalizedTime(animator);
    EXPECT_NEAR(0.4f, seen, 1e-4f);
    EXPECT_NEAR(0.4f, scene.sprite->GetLocalPosition().x, 1e-4f);

    scene.renderer->BecameInvisible();
    EXPECT_EQ(kPlayStatePaused, PlayStateOf(animator));
    TimedFrame();
    TimedFrame();
    EXPECT_EQ(seen, NormalizedTime(animator)) << "its state machines stand";
    EXPECT_NEAR(0.4f, scene.sprite->GetLocalPosition().x, 1e-4f) << "and its pose is not written";

    // Seen again: one forced update of the frame's delta, written at once.
    const double graphTime = animator.GetPlayback()->GetTime();
    scene.renderer->BecameVisible();
    EXPECT_EQ(kPlayStatePlaying, PlayStateOf(animator));
    EXPECT_NEAR(0.6f, NormalizedTime(animator), 1e-4f);
    EXPECT_NEAR(0.6f, scene.sprite->GetLocalPosition().x, 1e-4f);
    EXPECT_NEAR(graphTime + 0.1, animator.GetPlayback()->GetTime(), 1e-6);
    TimedFrame();
    EXPECT_NEAR(0.8f, NormalizedTime(animator), 1e-4f) << "then frame by frame";
}

TEST_F(Animator_Visibility, SeenWhileTimeStandsItPlaysAgainWithoutAForcedUpdate)
{
    HopScene scene = MakeHopScene([](Animator& a) { a.SetCullingMode(Animator::kCullCompletely); });
    Animator& animator = *scene.animator;
    scene.renderer->BecameVisible();
    TimedFrame();
    TimedFrame();
    scene.renderer->BecameInvisible();
    ASSERT_EQ(kPlayStatePaused, PlayStateOf(animator));

    // A paused game: time scale 0.
    m_Time->SetTimeScale(0.0f);
    m_Time->Update();
    ASSERT_EQ(0.0f, m_Time->GetDeltaTime());
    const float before = NormalizedTime(animator);
    scene.renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(before, NormalizedTime(animator)) << "no forced update";
    EXPECT_EQ(kPlayStatePlaying, PlayStateOf(animator)) << "but it does not stay paused";
    m_Time->SetTimeScale(1.0f);
    TimedFrame();
    EXPECT_NEAR(before + 0.2f, NormalizedTime(animator), 1e-4f) << "time runs: it animates";
}
