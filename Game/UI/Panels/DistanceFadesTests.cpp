// The distance-driven fades on real frames of the gameplay harness (0.02 s
// a frame): the proximity fade's four profiles by the followed position,
// its latch at either end, following the level's hero from the start or a
// transform given later, markers that coincide; the tagged fader's search
// 0.5 s after start, engaging only within its range on its left, its slide
// and fade, a passed target, a missing one and a range of 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/UI/Panels/DistanceFades.h"
#include "Game/World/Hero/LevelController.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// Keeps the level's hero as it was around each test, because one of them puts its own object into
// the shared LevelController.
class GameUI_DistanceFades : public gameuitest::GameUiWorldTest
{
protected:
    void TearDown() override
    {
        // The hero is put back before the base class tears down, so the controller does not keep
        // pointing at an object of this test's world.
        LevelController::Instance()->hero = m_HeroBefore;
        gameuitest::GameUiWorldTest::TearDown();
    }
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_HeroBefore = LevelController::Instance()->hero;
    }
    // A fade between markers at (0, 0) and (10, 0) (span 10) over a group at
    // alpha 0.5, started, then following the mover unless told otherwise.
    ProximityCanvasFade* MakeFade(int32_t profile, bool latch, qe::Transform* mover, Vector2 b = Vector2(10.0f, 0.0f))
    {
        qe::GameObject* object = world->MakeObject("Sign", Vector2(0.0f, 0.0f));
        qe::CanvasGroup* group = object->AddComponent<qe::CanvasGroup>();
        // No profile case expects exactly this value by accident in the tests that check for an
        // untouched group, so 0.5 there means that nothing was written.
        group->set_alpha(0.5f);
        ProximityCanvasFade* fade = object->AddComponent<ProximityCanvasFade>();
        fade->group = group;
        fade->pointA = world->MakeObject("A", Vector2(0.0f, 0.0f))->get_transform();
        fade->pointB = world->MakeObject("B", b)->get_transform();
        fade->profile = profile;
        fade->latchAtEnd = Bool::From(latch);
        // With a mover, one frame runs Start before Follow, since Start would otherwise choose the
        // hero. Without one, Start has not run yet on return, so the caller can still set
        // following or change fields first.
        if (mover != nullptr)
        {
            world->Frames(1);
            fade->Follow(mover);
        }
        return fade;
    }
    // Keeping y and z at 0 on the markers' line makes each distance a plain difference in x.
    static void MoveTo(qe::Transform* mover, float x) { mover->set_position(Vector3(x, 0.0f, 0.0f)); }

    ManagedObject* m_HeroBefore = nullptr;
};
}  // namespace

// The cases beyond the markers cover values that the group has to clamp. Profile 0 at 15 computes
// 1.5 and reads 1; profile 2 at 12 computes 1 - 14 / 10 = -0.4 and reads 0; profile 3 at -3
// computes 1.6 and reads 1.
TEST_F(GameUI_DistanceFades, EachProfileSetsTheAlphaFromTheDistancesToTheMarkers)
{
    struct Case
    {
        int32_t profile;
        float x;
        float alpha;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f}, {0, 2.5f, 0.25f}, {0, 10.0f, 1.0f}, {0, 15.0f, 1.0f},
        {1, 0.0f, 1.0f}, {1, 7.5f, 0.25f}, {1, 10.0f, 0.0f}, {1, -10.0f, 1.0f},
        {2, 5.0f, 1.0f}, {2, 2.5f, 0.5f}, {2, 0.0f, 0.0f}, {2, 12.0f, 0.0f},
        {3, 5.0f, 0.0f}, {3, 7.5f, 0.5f}, {3, 10.0f, 1.0f}, {3, -3.0f, 1.0f},
    };
    qe::Transform* mover = world->MakeObject("Mover", Vector2(0.0f, 0.0f))->get_transform();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.profile << " at " << c.x);
        ProximityCanvasFade* fade = MakeFade(c.profile, false, mover);
        MoveTo(mover, c.x);
        world->Frames(2);
        EXPECT_EQ(fade->span, 10.0f);
        EXPECT_EQ(fade->midpoint, Vector3(5.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(fade->group->get_alpha(), c.alpha);
        // Profile 0 passes 0.9 and profile 1 falls below 0.1 in some of these cases, so this shows
        // that latchAtEnd is what stops the following.
        EXPECT_TRUE(fade->following.IsTrue()) << "no latch";
        // All cases share one mover; destroying the sign keeps earlier fades from running on
        // through the later cases.
        world->DestroyNow(fade->get_gameObject());
    }
}

TEST_F(GameUI_DistanceFades, AOneWayFadeLatchesAtItsEndAndStaysWhateverFollows)
{
    struct Case
    {
        int32_t profile;
        float nearEnd, latched, back;
    };
    for (const Case& c : {Case{0, 9.5f, 1.0f, 2.0f}, Case{1, 9.5f, 0.0f, 2.0f}})
    {
        SCOPED_TRACE(c.profile);
        qe::Transform* mover = world->MakeObject("Mover", Vector2(0.0f, 0.0f))->get_transform();
        ProximityCanvasFade* fade = MakeFade(c.profile, true, mover);
        MoveTo(mover, 8.5f);
        world->Frames(2);
        EXPECT_TRUE(fade->following.IsTrue()) << "not yet";
        MoveTo(mover, c.nearEnd);
        // One frame is enough: the latching frame also writes the end value.
        world->Frames(1);
        EXPECT_EQ(fade->group->get_alpha(), c.latched);
        EXPECT_FALSE(fade->following.IsTrue()) << "latched";
        MoveTo(mover, c.back);
        world->Frames(3);
        EXPECT_EQ(fade->group->get_alpha(), c.latched) << "it stays";
    }
}

TEST_F(GameUI_DistanceFades, TheHeroIsFollowedFromTheStartOrAGivenTransformLaterAndCoincidingMarkersChangeNothing)
{
    qe::GameObject* heroObject = world->MakeObject("LevelHero", Vector2(2.5f, 0.0f));
    // Start needs no more than a component with a transform, so a canvas group can stand as the
    // hero here.
    LevelController::Instance()->hero = heroObject->AddComponent<qe::CanvasGroup>();
    ProximityCanvasFade* fromStart = MakeFade(0, false, nullptr);
    // Set before the first frame, as a scene would have it, so that Start takes the hero.
    fromStart->following = Bool::From(true);
    ProximityCanvasFade* idle = MakeFade(0, false, nullptr);
    world->Frames(2);
    EXPECT_EQ(fromStart->followed, heroObject->get_transform());
    // The hero is 2.5 from A with a span of 10.
    EXPECT_FLOAT_EQ(fromStart->group->get_alpha(), 0.25f);
    EXPECT_EQ(idle->followed, nullptr);
    EXPECT_EQ(idle->group->get_alpha(), 0.5f) << "nothing while not following";
    qe::Transform* given = world->MakeObject("Given", Vector2(7.5f, 0.0f))->get_transform();
    // Start has already run by now, so the given transform is kept; at 7.5 it gives 0.75.
    idle->Follow(given);
    world->Frames(1);
    EXPECT_FLOAT_EQ(idle->group->get_alpha(), 0.75f);

    // Markers on one point: no alpha from a division by 0, one warning.
    gameplaytest::LoggedWarnings().clear();
    // The mover stands away from the markers, so an unguarded profile 2 would divide 15 by 0. Five
    // frames then check that the warning is not repeated.
    ProximityCanvasFade* flat = MakeFade(2, false, given, Vector2(0.0f, 0.0f));
    world->Frames(5);
    EXPECT_EQ(flat->span, 0.0f);
    EXPECT_EQ(flat->group->get_alpha(), 0.5f);
    ASSERT_EQ(gameplaytest::LoggedWarnings().size(), 1u);
    EXPECT_NE(gameplaytest::LoggedWarnings()[0].find(kProximityFadeNoSpanText), std::string::npos);
}

// Follows one fader through its stages: waiting for the search, target found but too far, engaged,
// sliding, and passed by the target.
TEST_F(GameUI_DistanceFades, TheTaggedFaderEngagesWithinItsRangeOnItsLeftSlidesAndFadesOut)
{
    qe::GameObject* signObject = world->MakeObject("Sign", Vector2(20.0f, 1.0f));
    qe::CanvasGroup* group = signObject->AddComponent<qe::CanvasGroup>();
    group->set_alpha(1.0f);
    TaggedTargetFader* fader = signObject->AddComponent<TaggedTargetFader>();
    EXPECT_EQ(fader->range, 7.0f);
    EXPECT_EQ(mr::StringToUtf8(fader->targetTag), "Hero");
    qe::GameObject* hero = world->MakeObject("Walker", Vector2(10.0f, 0.0f));
    hero->set_tag(fader->targetTag);
    // 20 frames are 0.4 s, short of the 0.5 s delay; the 10 frames that follow bring it to 0.6 s,
    // past the search.
    world->Frames(20);
    EXPECT_EQ(fader->fadedGroup, group);
    EXPECT_EQ(fader->startPosition, Vector2(20.0f, 1.0f));
    EXPECT_FALSE(fader->hasTarget.IsTrue()) << "searched 0.5 s after the start";
    world->Frames(10);
    ASSERT_TRUE(fader->hasTarget.IsTrue());
    EXPECT_EQ(fader->target, hero->get_transform());
    EXPECT_FALSE(fader->engaged.IsTrue()) << "10 away: beyond the range";

    // 5 left of the start: engaged with its offset, then each frame x eases
    // by the frame time towards start - (offset - c) and the alpha is c / 7.
    hero->get_transform()->set_position(Vector3(15.0f, 0.0f, 0.0f));
    world->Frames(1);
    ASSERT_TRUE(fader->engaged.IsTrue());
    // The offset is the sign's (20, 1) less the hero's (15, 0).
    EXPECT_EQ(fader->engageOffset, Vector2(5.0f, 1.0f));
    EXPECT_EQ(group->get_alpha(), 1.0f) << "the engaging frame moves nothing";
    hero->get_transform()->set_position(Vector3(17.0f, 0.0f, 0.0f));
    world->Frames(1);
    // The hero at 17 leaves a gap of 3 out of a range of 7.
    EXPECT_FLOAT_EQ(group->get_alpha(), 3.0f / 7.0f);
    const float goal = 20.0f - (5.0f - 3.0f);
    // The goal is 18, so one frame moves x by (18 - 20) * 0.02, to 19.96.
    EXPECT_FLOAT_EQ(signObject->get_transform()->get_position().x, 20.0f + (goal - 20.0f) * 0.02f);
    EXPECT_EQ(signObject->get_transform()->get_position().y, 1.0f);
    // Past the start: c is 0, so alpha 0.
    hero->get_transform()->set_position(Vector3(25.0f, 0.0f, 0.0f));
    // The gap is -5 here and the clamp brings it to 0.
    world->Frames(3);
    EXPECT_EQ(group->get_alpha(), 0.0f);
}

// Targets at 22 and 20 give gaps of -2 and 0, and engaging needs a gap above 0. The other two
// stand at 18, a gap of 2 that the default range would accept, so only the missed search or the
// range of 0 holds them back.
TEST_F(GameUI_DistanceFades, TheTaggedFaderNeverEngagesARightOrMissingTargetAndARangeOfZeroChangesNothing)
{
    struct Case
    {
        const char* what;
        bool tagged;
        float targetX;
        float range;
    };
    for (const Case& c : {Case{"right of it", true, 22.0f, 7.0f}, Case{"on it", true, 20.0f, 7.0f},
                          Case{"missing at the search", false, 18.0f, 7.0f}, Case{"range 0", true, 18.0f, 0.0f}})
    {
        SCOPED_TRACE(c.what);
        gameplaytest::LoggedWarnings().clear();
        qe::GameObject* signObject = world->MakeObject("Sign", Vector2(20.0f, 0.0f));
        qe::CanvasGroup* group = signObject->AddComponent<qe::CanvasGroup>();
        group->set_alpha(0.6f);
        TaggedTargetFader* fader = signObject->AddComponent<TaggedTargetFader>();
        // Replaces the constructor's default before any frame has run.
        fader->range = c.range;
        qe::GameObject* walker = world->MakeObject("Walker", Vector2(c.targetX, 0.0f));
        if (c.tagged)
            walker->set_tag(fader->targetTag);
        world->Frames(30);
        // The search is over after 30 frames (0.6 s), so tagging the walker now must not give the
        // fader a target.
        if (!c.tagged)
            walker->set_tag(fader->targetTag) ;
        world->Frames(20);
        EXPECT_FALSE(fader->engaged.IsTrue());
        EXPECT_EQ(group->get_alpha(), 0.6f);
        EXPECT_EQ(signObject->get_transform()->get_position().x, 20.0f);
        // The target is found even with a range of 0, because the search does not look at the
        // range.
        EXPECT_EQ(fader->hasTarget.IsTrue(), c.tagged) << "one search only";
        // Update tests for a target before it tests the range, so the single warning needs the
        // tagged walker.
        EXPECT_EQ(gameplaytest::LoggedWarnings().size(), c.range > 0.0f ? 0u : 1u);
        world->DestroyNow(signObject);
        // A walker left behind would still carry the tag and could be found by the next case's
        // search.
        world->DestroyNow(walker);
    }
}
