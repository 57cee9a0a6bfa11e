// The hero carrier on real frames of the gameplay harness with a harness
// hero whose trigger collider steps into the carrier's box: the used place
// at start (the hero came from another level), the flag switching it on and
// off, the HUD's point 0.5 s after start, the three rides (to the
// destination, to the alternative, the short one) with the 0.1 arrival rule
// and onFinished, a settled carrier's MoveTo doing nothing, and a carrier
// disabled with the hero on board.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/ColliderSwitchObject.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using herotest::HeroDoubles;
using herotest::HeroParts;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// One log shared by all tests of the process, so SetUp empties it before each.
std::vector<std::string>& RideEnds()
{
    static std::vector<std::string> ends;
    return ends;
}
void RecordRideEnd(ManagedObject*, Bool released) { RideEnds().push_back(released.IsTrue() ? "released" : "kept"); }
void RecordSecond(ManagedObject*, Bool) { RideEnds().push_back("second"); }

// Stands for the level the hero came from. A carrier made with this value waits for the hero; one
// made with another value starts as used.
constexpr int32_t kCameFrom = 12;

class World_ColliderSwitchObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        heroes = std::make_unique<HeroDoubles>(*world);
        // Without gravity the hero stays at the height it is placed at, so the scenes need no
        // floor under it.
        gravity = std::make_unique<herotest::ZeroGravity>();
        GameFlow::Settings()->ready = Bool::From(true);
        state = LevelStateManager::Instance();
        // The level state is a singleton that outlives the test, so its value is kept here and put
        // back in TearDown.
        previousLevel = state->previousLevel;
        state->previousLevel = kCameFrom;
        RideEnds().clear();
        world->RecordHubEvents({"PointOutTransform"});
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        state->previousLevel = previousLevel;
        // Released in the reverse order of creation; the hero doubles were built on the world and
        // go before it.
        gravity.reset();
        heroes.reset();
        world.reset();
    }

    // The hero at (-2, 0) with a trigger collider beside its solid box,
    // under a home object.
    HeroParts MakeHero()
    {
        herotest::HeroOptions options;
        options.at = Vector2(-2.0f, 0.0f);
        HeroParts parts = heroes->MakeHero(options);
        // Added after the solid box, which makes it the hero's second BoxCollider2D; the flag test
        // fetches it by index 1.
        world->AddBox(parts.hero->get_gameObject(), Vector2(0.4f, 0.8f))->set_isTrigger(Bool::From(true));
        home = world->MakeObject("HeroHome", Vector2(0.0f, 0.0f))->get_transform();
        // A home other than the scene's root lets the tests tell a return to the former parent
        // from a mere unparenting.
        parts.hero->get_transform()->SetParent(home);
        return parts;
    }

    // A carrier at (0, 0): its box trigger, a ride collider and a blocker
    // (triggers too, so that they push nobody), waiting for the hero that
    // came from kCameFrom.
    ColliderSwitchObject* MakeCarrier(int32_t fromLevel = kCameFrom)
    {
        QuarnEngine::GameObject* object = world->MakeObject("Platform", Vector2(0.0f, 0.0f));
        // Inactive while it is put together, so Awake and Start wait until the test has set the
        // fields and activates it. Start reads active, fromLevelId and offsetX, so they must be in
        // place by then.
        object->SetActive(Bool::From(false));
        world->AddBox(object, Vector2(1.0f, 1.0f))->set_isTrigger(Bool::From(true));
        ColliderSwitchObject* carrier = object->AddComponent<ColliderSwitchObject>();
        carrier->fromLevelId = fromLevel;
        // Made under the carrier, so it travels with it; the blocker below is a separate object
        // and stays where it is.
        QuarnEngine::BoxCollider2D* ride = world->AddBox(world->MakeObject("Floor", Vector2(0.0f, -2.0f), object), Vector2(1.0f, 0.2f));
        QuarnEngine::BoxCollider2D* blocker = world->AddBox(world->MakeObject("Blocker", Vector2(0.0f, 3.0f)), Vector2(0.2f, 1.0f));
        ride->set_isTrigger(Bool::From(true));
        blocker->set_isTrigger(Bool::From(true));
        carrier->rideCollider = ride;
        carrier->blocker = blocker;
        // Each carrier gets the recorder as its first handler, so handlers a test adds later are
        // called after it.
        carrier->add_onFinished(mr::DelegateFromFunction<RideFinishedHandler>(static_cast<ManagedObject*>(carrier), &RecordRideEnd));
        return carrier;
    }

    // Puts the hero into the carrier's box and runs a frame.
    void StepIn(HeroParts& hero, ColliderSwitchObject* carrier)
    {
        const Vector3 at = carrier->get_transform()->get_position();
        // Placed 0.2 to the left, so a ride to the destination has a walk to make, from -0.2 to 0.
        // The frame that follows lets physics report the contact.
        hero.hero->get_transform()->set_position(Vector3(at.x - 0.2f, at.y, 0.0f));
        world->Frames(1);
    }

    // Frames until onFinished is raised (at most the limit); their count.
    int FramesUntilFinished(int limit = 150)
    {
        // Counts from 1 and looks only at whether the log is empty, so an entry left from an
        // earlier ride would end the wait after one frame. A timeout gives -1, which fails the
        // callers' lower bound of 47.
        for (int i = 1; i <= limit; ++i)
        {
            world->Frames(1);
            if (!RideEnds().empty())
                return i;
        }
        return -1;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelStateManager* state = nullptr;
    int32_t previousLevel = 0;
    QuarnEngine::Transform* home = nullptr;
};

TEST_F(World_ColliderSwitchObject, ItStartsAtItsUsedPlaceUnlessTheHeroCameFromItsLevel)
{
    ColliderSwitchObject* waiting = MakeCarrier(kCameFrom);
    // One above kCameFrom, so it does not match the previous level and Start places the carrier as
    // used.
    ColliderSwitchObject* used = MakeCarrier(kCameFrom + 1);
    used->offsetX = 1.5f;
    used->get_transform()->set_position(Vector3(0.0f, 4.0f, 0.0f));
    ColliderSwitchObject* off = MakeCarrier(kCameFrom);
    // Its level matches, so this flag alone is what turns its entry collider off.
    off->active = Bool::From(false);
    for (ColliderSwitchObject* carrier : {waiting, used, off})
        carrier->get_gameObject()->SetActive(Bool::From(true));
    // Awake has run on activation; this frame brings Start, which the checks below depend on.
    world->Frames(1);

    EXPECT_TRUE(waiting->entryCollider->get_enabled().IsTrue());
    EXPECT_FALSE(waiting->rideCollider->get_enabled().IsTrue()) << "off from awake";
    EXPECT_TRUE(waiting->blocker->get_enabled().IsTrue());
    EXPECT_FALSE(waiting->settled.IsTrue());

    // Its own place shifted by offsetX; the ride collider on, the blocker off.
    EXPECT_FALSE(used->entryCollider->get_enabled().IsTrue());
    // Settled without any ride: PlaceUsed sets the flag directly.
    EXPECT_TRUE(used->settled.IsTrue());
    EXPECT_TRUE(used->rideCollider->get_enabled().IsTrue());
    EXPECT_FALSE(used->blocker->get_enabled().IsTrue());
    const Vector3 at = used->get_transform()->get_position();
    // Start shifts x by offsetX, 0 + 1.5, and leaves y at 4.
    EXPECT_FLOAT_EQ(at.x, 1.5f);
    EXPECT_FLOAT_EQ(at.y, 4.0f);

    EXPECT_FALSE(off->entryCollider->get_enabled().IsTrue());
    EXPECT_FALSE(off->settled.IsTrue());

    // Each points the HUD at itself 0.5 s after its start.
    world->Frames(23);
    // The one-second rides below take about 50 frames, so 0.5 s is about 25. After 1 + 23 = 24
    // frames nothing has been posted yet; three more pass the mark.
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    world->Frames(3);
    // One event for each carrier, the used and the switched-off one included.
    EXPECT_EQ(gameplaytest::HubEvents().size(), 3u);
}

TEST_F(World_ColliderSwitchObject, ItsActorFlagSwitchesItOnAndOff)
{
    HeroParts hero = MakeHero();
    ColliderSwitchObject* carrier = MakeCarrier();
    ActorFlag* flag = carrier->get_gameObject()->AddComponent<ActorFlag>();
    carrier->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(1);
    ManagedString* message = mr::StringFromUtf8(WorldMessage("ActorFlagChanged"));

    flag->isSet = Bool::From(false);
    // Sent by message name rather than called, so the registered name is tested along with the
    // method.
    carrier->SendMessage(message, flag);
    EXPECT_FALSE(carrier->active.IsTrue());
    EXPECT_FALSE(carrier->entryCollider->get_enabled().IsTrue());
    // Switched off, a step into its box starts nothing.
    carrier->OnTriggerEnter2D(hero.hero->get_gameObject()->GetComponents<QuarnEngine::BoxCollider2D>()->Get(1));
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    // A started ride would have put a TweenEngine on the carrier; none there means MoveTo did not
    // start a move.
    EXPECT_EQ(carrier->GetComponent<TweenEngine>(), nullptr);

    flag->isSet = Bool::From(true);
    carrier->SendMessage(message, flag);
    EXPECT_TRUE(carrier->active.IsTrue());
    EXPECT_TRUE(carrier->entryCollider->get_enabled().IsTrue());
    // Another sender changes nothing.
    carrier->OnActorFlagChanged(carrier);
    // The carrier passed itself, which is no ActorFlag, so the handler returned before touching
    // active.
    EXPECT_TRUE(carrier->active.IsTrue());
}

TEST_F(World_ColliderSwitchObject, ARideToItsDestinationKeepsTheHeroOnBoardWithoutControl)
{
    HeroParts hero = MakeHero();
    ColliderSwitchObject* carrier = MakeCarrier();
    // 1.2 units away, which at 1.2 units a second makes a ride of one second.
    carrier->destination = world->MakeObject("Destination", Vector2(1.2f, 0.0f))->get_transform();
    carrier->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(1);
    // Emptied so that the sound check below sees only what this ride plays.
    herotest::PartLog().clear();

    StepIn(hero, carrier);
    // The hero is taken: no control, a walk to the carrier facing right, aboard.
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(hero.motor->scripted.IsTrue());
    EXPECT_EQ(hero.motor->faceAfter, kDirectionRight);
    EXPECT_FALSE(hero.motor->restoreControl.IsTrue());
    // The walk aims at the carrier's x when the hero stepped in, not at the destination's 1.2.
    EXPECT_FLOAT_EQ(hero.motor->targetX, 0.0f);
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), carrier->get_transform());
    // Shows that the former parent was read before the hero was moved under the carrier.
    EXPECT_EQ(carrier->heroParent, home);
    EXPECT_TRUE(carrier->rideCollider->get_enabled().IsTrue());
    // Comparing the whole list proves the sound was played once, not merely that it was played.
    EXPECT_EQ(herotest::PartLogOf("sfx"), (std::vector<std::string>{"sfx " + std::string(kHeroCarrierSfxMove)}));
    world->Frames(1);
    TweenEngine* tween = carrier->GetComponent<TweenEngine>();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->easing, static_cast<EasingKind>(kHeroCarrierEasing));
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty());

    // 1.2 units at 1.2 a second.
    const int frames = FramesUntilFinished();
    // One second is about 50 frames; the window allows for the frames run before counting began
    // and for a late completion.
    EXPECT_GE(frames, 47);
    EXPECT_LE(frames, 52);
    // The carrier stops on the destination, a distance below 0.1, so onFinished carries false.
    EXPECT_EQ(RideEnds(), (std::vector<std::string>{"kept"}));
    // The arrival branch returns before settling, so the blocker stays on too.
    EXPECT_FALSE(carrier->settled.IsTrue());
    EXPECT_TRUE(carrier->blocker->get_enabled().IsTrue());
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), carrier->get_transform());
    EXPECT_FALSE(hero.hero->HasControl().IsTrue());

    // Disabled now, the carrier hands the hero back with control.
    carrier->set_enabled(Bool::From(false));
    // Checked with no frame in between: only the component was disabled, its object is still
    // active, so the hand-back happens inside the call and needs no helper.
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), home);
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_ColliderSwitchObject, DestroyedDuringARideItLetsTheHeroGoWhereTheRideHadTakenIt)
{
    HeroParts hero = MakeHero();
    ColliderSwitchObject* carrier = MakeCarrier();
    carrier->destination = world->MakeObject("Destination", Vector2(1.2f, 0.0f))->get_transform();
    carrier->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(1);
    StepIn(hero, carrier);
    // Fewer than half of the ride's roughly 50 frames, so the tween is still moving when the
    // carrier is destroyed.
    world->Frames(20);
    ASSERT_EQ(hero.hero->get_transform()->GetParent(), carrier->get_transform());
    ASSERT_FALSE(hero.hero->HasControl().IsTrue());
    // Taken just before the destroy, as the reference for the hero keeping its world position when
    // its parent changes.
    const Vector3 riddenTo = hero.hero->get_transform()->get_position();

    // Goes through the destroy listener: the noted ride calls the carrier's OnDisable while its
    // object is still active, so the hero leaves before the hierarchy is taken apart.
    world->DestroyNow(carrier->get_gameObject());
    ASSERT_TRUE(QuarnEngine::Object::op_Implicit(hero.hero).IsTrue()) << "the hero survives its carrier";
    EXPECT_EQ(hero.hero->get_transform()->GetParent(), home);
    EXPECT_TRUE(hero.hero->get_gameObject()->get_activeInHierarchy().IsTrue());
    EXPECT_TRUE(hero.hero->HasControl().IsTrue());
    const Vector3 at = hero.hero->get_transform()->get_position();
    // Exact equality, because the hero must not shift at all when it is let go.
    EXPECT_EQ(at.x, riddenTo.x);
    EXPECT_EQ(at.y, riddenTo.y);
    world->Frames(2);
    EXPECT_TRUE(RideEnds().empty()) << "a carrier gone raises no ride end";
    // No helper object exists, which shows the hero was handed back at once rather than in a later
    // update.
    EXPECT_EQ(QuarnEngine::GameObject::Find(mr::StringFromUtf8("CarriedHeroReturn")), nullptr);
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_ColliderSwitchObject, TheAlternativeAndTheShortRidesReleaseTheHeroAndSettle)
{
    // Each round builds its own hero and carrier and destroys both at the end, so the second
    // starts afresh.
    for (const bool alternative : {true, false})
    {
        SCOPED_TRACE(alternative ? "the alternative" : "the short ride");
        HeroParts hero = MakeHero();
        ColliderSwitchObject* carrier = MakeCarrier();
        if (alternative)
            carrier->altDestination = world->MakeObject("Alternative", Vector2(0.0f, 1.2f))->get_transform();
        else
            carrier->offsetX = -1.2f;
        carrier->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
        // The first round's entries would otherwise end the second round's wait at once.
        RideEnds().clear();

        StepIn(hero, carrier);
        EXPECT_FALSE(hero.motor->scripted.IsTrue()) << "no walk";
        EXPECT_EQ(hero.hero->get_transform()->GetParent(), carrier->get_transform());
        if (alternative)
            EXPECT_FALSE(hero.hero->HasControl().IsTrue());
        const int frames = FramesUntilFinished();
        // Both rides are 1.2 units long, one up and one to the left, so they share the window of
        // the destination ride.
        EXPECT_GE(frames, 47);
        EXPECT_LE(frames, 52);
        // Neither carrier has a destination, so the arrival rule does not apply and the ride ends
        // in a release.
        EXPECT_EQ(RideEnds(), (std::vector<std::string>{"released"}));
        const Vector3 at = carrier->get_transform()->get_position();
        EXPECT_NEAR(at.x, alternative ? 0.0f : -1.2f, 1e-4f);
        EXPECT_NEAR(at.y, alternative ? 1.2f : 0.0f, 1e-4f);
        EXPECT_TRUE(carrier->settled.IsTrue());
        EXPECT_FALSE(carrier->blocker->get_enabled().IsTrue());
        EXPECT_EQ(hero.hero->get_transform()->GetParent(), home);
        EXPECT_TRUE(hero.hero->HasControl().IsTrue());

        // Settled: a second step in runs the ride's first steps, not its move.
        herotest::PartLog().clear();
        // The finished tween's component is removed, so that finding none later proves that no new
        // one was started.
        world->DestroyNow(carrier->GetComponent<TweenEngine>());
        // The hero leaves the box for two frames, so that stepping back in counts as a new entry.
        hero.hero->get_transform()->set_position(Vector3(-3.0f, 0.0f, 0.0f));
        world->Frames(2);
        StepIn(hero, carrier);
        if (alternative)
            EXPECT_FALSE(hero.hero->HasControl().IsTrue()) << "the step before MoveTo still runs";
        EXPECT_EQ(carrier->GetComponent<TweenEngine>(), nullptr);
        EXPECT_TRUE(herotest::PartLogOf("sfx").empty());
        // The settled check in MoveTo comes before the parenting, so the hero stays under its
        // home.
        EXPECT_EQ(hero.hero->get_transform()->GetParent(), home);
        hero.hero->SetControl(Bool::From(true));
        // Removed before the next round: a second carrier at the same place would react to the new
        // hero as well.
        world->DestroyNow(carrier->get_gameObject());
        world->DestroyNow(hero.hero->get_gameObject());
    }
}

TEST_F(World_ColliderSwitchObject, OnFinishedHandlersComeAndGo)
{
    ColliderSwitchObject* carrier = MakeCarrier();
    carrier->get_gameObject()->SetActive(Bool::From(true));
    RideFinishedHandler* second =
        mr::DelegateFromFunction<RideFinishedHandler>(static_cast<ManagedObject*>(carrier), &RecordSecond);
    // Combined after the recorder from MakeCarrier, which gives the order "released", "second"
    // below.
    carrier->add_onFinished(second);
    // Without a hero the ride still moves (and sounds), and nothing is parented.
    carrier->altDestination = world->MakeObject("Alternative", Vector2(0.3f, 0.0f))->get_transform();
    carrier->RideToAlternative();
    EXPECT_EQ(herotest::PartLogOf("sfx").size(), 1u);
    // 0.3 units at 1.2 a second take 0.25 s, well inside the limit of 150 frames; the count itself
    // does not matter here.
    FramesUntilFinished();
    EXPECT_EQ(RideEnds(), (std::vector<std::string>{"released", "second"}));
    carrier->remove_onFinished(second);
    RideEnds().clear();
    // Called directly on a carrier that is already settled: OnMoveDone does not test settled, so
    // it raises onFinished again and shows which handlers remain.
    carrier->OnMoveDone();
    EXPECT_EQ(RideEnds(), (std::vector<std::string>{"released"}));
}
}  // namespace
