// The two-end carriers on real frames of the gameplay harness with a
// harness hero: the state sequence and the travel tween's arguments, the
// reversal table of both classes, the ride with its travel colliders on the
// travel-block layer (off during the ride, back after) and the ride
// behaviour, keepOccupant and SwitchObject's release, the hop's timings, the
// exit watch on every tenth frame and on arrival, a travel refused without
// its end, and a carrier disabled, deactivated or its component destroyed
// with the hero on board. The level controller leaves the hub while a test
// runs, so ExitToMainScene starts no scene change.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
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
// The counters are plain globals because the callbacks below are free functions with no fixture to
// write to. SetUp sets them back to zero, so a count belongs to one test but adds up over every
// carrier made in it.
int s_Arrivals = 0;
int s_Starts = 0;
void CountArrival(ManagedObject*) { ++s_Arrivals; }
void CountStart(ManagedObject*) { ++s_Starts; }

// Compares each axis on its own and counts a difference equal to the tolerance as near. The
// default of 0.001 is far below the distances checked with it, the 0.7 travel and the 0.2 raise,
// so a carrier at the wrong end or without its raise cannot pass.
bool Near(Vector3 a, Vector3 b, float tolerance = 0.001f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Null and values of any class but the managed string give an empty text. A wrongly typed key or
// value therefore shows up as a failed comparison instead of going through a bad cast.
std::string Text(ManagedObject* value)
{
    return value != nullptr && mr::ObjectGetClass(value) == mr::ClassOf<ManagedString>()
               ? mr::StringToUtf8(static_cast<ManagedString*>(value))
               : std::string();
}

// Each test gets a fresh gameplay world on the shared player, with no gravity and with the level
// controller off the event hub. Carriers are built by MakeCarrier and stepped with whole frames;
// the expected frame counts below rest on 0.02 s a frame.
class World_TwoEndCarrier : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty text means the player started. The assertion is fatal, so a failed start keeps
        // the test body from running.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        heroes = std::make_unique<HeroDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        controller = LevelController::Instance();
        // The pointer is kept in the fixture so that TearDown can put this same listener back.
        // Left on the hub, the controller would hear the ExitToMainScene events that the exit
        // watch test provokes.
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        s_Arrivals = 0;
        s_Starts = 0;
        // Errors logged by earlier tests would otherwise fail the checks that expect an empty or
        // an exact list.
        gameplaytest::LoggedErrors().clear();
    }
    void TearDown() override
    {
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        // Taken down in the reverse order of SetUp. The hero doubles were built on a reference to
        // the world, so the world has to go last.
        gravity.reset();
        heroes.reset();
        world.reset();
    }

    // The hero at (0, 0) under a home object, woken.
    HeroParts MakeHero()
    {
        HeroParts parts = heroes->MakeHero();
        // The hero gets a parent of its own so that a return to the former parent can be told from
        // merely being detached: a hero let go without its parent restored would not have this
        // transform as its parent.
        home = world->MakeObject("HeroHome", Vector2(0.0f, 0.0f))->get_transform();
        parts.hero->get_transform()->SetParent(home);
        return parts;
    }

    // A carrier at end A (0, 0) with end B at (0.7, 0) (0.2 s at 3.5, 0.35 s
    // at 2.0), a box collider as its ride behaviour and the arrival counted.
    template<class C>
    C* MakeCarrier(const char* name, bool withEndB = true)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f));
        C* carrier = object->AddComponent<C>();
        carrier->endA = world->MakeObject("EndA", Vector2(0.0f, 0.0f))->get_transform();
        // Left out, endB stays unset, which is the case in which StartMove has to refuse.
        if (withEndB)
            carrier->endB = world->MakeObject("EndB", Vector2(0.7f, 0.0f))->get_transform();
        // A trigger, so that it does not push the hero standing on the carrier.
        QuarnEngine::BoxCollider2D* ride = world->AddBox(object, Vector2(0.5f, 0.2f));
        ride->set_isTrigger(Bool::From(true));
        carrier->rideBehaviour = ride;
        // The delegate is bound to the carrier, but CountArrival ignores its argument, so two
        // carriers in one test share one count.
        carrier->arrivalCallback = mr::DelegateFromFunction<GameAction>(static_cast<ManagedObject*>(carrier), &CountArrival);
        return carrier;
    }

    // Runs frames until the carrier's state is the one asked (at most the limit).
    template<class C>
    int FramesUntilState(C* carrier, int32_t wanted, int limit = 100)
    {
        // A frame runs before each look at the state, so the result counts from 1 even when the
        // carrier was already in the wanted state. Minus one means that the limit ran out, which
        // is why callers check for a result above 0.
        for (int i = 1; i <= limit; ++i)
        {
            world->Frames(1);
            if (carrier->state == wanted)
                return i;
        }
        return -1;
    }

    // Reads the collider's own enabled flag, the one that the travel switches. The object must
    // have a Collider2D, as the result of the lookup is used unchecked.
    bool Enabled(QuarnEngine::GameObject* object)
    {
        return object->GetComponent<QuarnEngine::Collider2D>()->get_enabled().IsTrue();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelController* controller = nullptr;
    // Null until MakeHero has run, so only tests that make their hero through it may compare
    // parents with it.
    QuarnEngine::Transform* home = nullptr;
};

TEST_F(World_TwoEndCarrier, TravelsZeroOneTwoThreeZeroWithTheTweenItsArgumentsName)
{
    TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
    world->Frames(1);
    ASSERT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_TRUE(lift->HasEndB().IsTrue());

    lift->StartMove(Bool::From(false));
    EXPECT_EQ(lift->GetState(), kCarrierToB);
    EXPECT_TRUE(lift->IsMoving().IsTrue());
    EXPECT_EQ(herotest::PartLogOf("sfx"), (std::vector<std::string>{"sfx " + std::string(kCarrierSfxStart)}));
    TweenEngine* tween = lift->GetComponent<TweenEngine>();
    ASSERT_NE(tween, nullptr);
    // The keys in the order given (the engine's own marks come after them).
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Each callback has a second key, its own name plus the target suffix, that names the object
    // to receive the message.
    const std::string updateTarget = std::string(kTweenKeyUpdateCallback) + kTweenTargetSuffix;
    const std::vector<std::string> given = {kTweenKeyPosition,         kTweenKeySpeed,          kTweenKeyUseLocal,
                                            kTweenKeyEasing,           kTweenKeyCompleteCallback, kTweenKeyUpdateCallback,
                                            completeTarget,            updateTarget};
    std::vector<std::string> keys;
    for (int32_t i = 0; i < tween->args->get_Count(); ++i)
        keys.push_back(Text(tween->args->KeyAt(i)));
    // At least as many, not exactly as many, since the engine appends marks of its own. The check
    // is fatal because the range copied next would run past the end of a shorter list.
    ASSERT_GE(keys.size(), given.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + given.size()), given);
    auto value = [&](const std::string& key) { return tween->args->get_Item(mr::StringFromUtf8(key.c_str())); };
    EXPECT_FLOAT_EQ(*static_cast<float*>(mr::ObjectUnbox(value(kTweenKeySpeed))), 3.5f);
    EXPECT_EQ(Text(value(kTweenKeyCompleteCallback)), WorldMessage("CarrierMoveDone"));
    EXPECT_EQ(Text(value(kTweenKeyUpdateCallback)), WorldMessage("TweenStepMessage"));
    // Both messages are addressed to the carrier's game object, not to the component.
    EXPECT_EQ(value(completeTarget), lift->get_gameObject());
    EXPECT_EQ(value(updateTarget), lift->get_gameObject());
    // The arguments can be read right after StartMove, but the tween takes over easing and
    // useLocal only once it has begun, which needs a frame.
    world->Frames(1);
    EXPECT_EQ(tween->easing, static_cast<EasingKind>(kToggleCarrierEasing));
    EXPECT_FALSE(tween->useLocal.IsTrue());

    // 0.7 units at 3.5 a second: 0.2 s, ten frames.
    const int frames = FramesUntilState(lift, kCarrierAtB);
    // 0.7 / 3.5 is 0.2 s, or ten frames of 0.02 s. One frame has already run for the easing check
    // and the tween may begin a little late, hence one frame of play on either side.
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.7f, 0.0f, 0.0f)));
    EXPECT_FALSE(lift->IsMoving().IsTrue());
    EXPECT_EQ(s_Arrivals, 1);

    // The same call as before now leads back, because the direction comes from the state, which is
    // 2 after the arrival.
    lift->StartMove(Bool::From(false));
    EXPECT_EQ(lift->GetState(), kCarrierToA);
    EXPECT_GT(FramesUntilState(lift, kCarrierAtA), 0);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(s_Arrivals, 2);

    // A raised travel ends 0.2 above its end; PlaceAt jumps without a tween.
    lift->StartMove(Bool::From(true));
    EXPECT_GT(FramesUntilState(lift, kCarrierAtB), 0);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.7f, 0.2f, 0.0f)));
    // No frame runs between the placement and its checks: state and position must both be right
    // when PlaceAt returns. The height of 0.2 left by the raised travel has to be gone as well.
    lift->PlaceAt(Bool::From(false));
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f)));
    lift->PlaceAt(Bool::From(true));
    EXPECT_EQ(lift->GetState(), kCarrierAtB);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.7f, 0.0f, 0.0f)));
    // Without end A a placement at A only sets the state.
    lift->endA = nullptr;
    lift->PlaceAt(Bool::From(false));
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    // The carrier still stands at B although its state says A, so the state alone does not prove
    // where a carrier is.
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.7f, 0.0f, 0.0f)));
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_TwoEndCarrier, StartMoveFromEachStateGoesWhereItsClassSends)
{
    // From the middle of the way, so that every travel has a length.
    const struct
    {
        int32_t from;
        int32_t toggleTo;
        int32_t switchTo;
    } cases[] = {
        {kCarrierAtA, kCarrierToB, kCarrierToB},
        {kCarrierToB, kCarrierToA, kCarrierToA},
        {kCarrierAtB, kCarrierToA, kCarrierToA},
        // A second call while travelling to A: the toggle keeps going there,
        // the switch turns round.
        {kCarrierToA, kCarrierToA, kCarrierToB},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("from state " + std::to_string(c.from));
        TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
        SwitchObject* raft = MakeCarrier<SwitchObject>("Raft");
        world->Frames(1);
        // The two classes share only the MonoBehaviour base, so the pointers are cast to it to go
        // through one loop.
        for (QuarnEngine::MonoBehaviour* carrier : {static_cast<QuarnEngine::MonoBehaviour*>(lift),
                                                    static_cast<QuarnEngine::MonoBehaviour*>(raft)})
            carrier->get_transform()->set_position(Vector3(0.35f, 0.0f, 0.0f));
        // The state is written directly, without a travel before it. That way each row tests only
        // what StartMove makes of the state it finds.
        lift->state = c.from;
        raft->state = c.from;
        lift->StartMove(Bool::From(false));
        raft->StartMove();
        EXPECT_EQ(lift->GetState(), c.toggleTo);
        EXPECT_EQ(raft->GetState(), c.switchTo);
        // Half the way is 0.35 units: 0.1 s or 5 frames for the toggle, 0.175 s or about 9 frames
        // for the switch. Thirty frames leave ample room for both.
        world->Frames(30);
        const int32_t toggleEnd = c.toggleTo == kCarrierToB ? kCarrierAtB : kCarrierAtA;
        const int32_t switchEnd = c.switchTo == kCarrierToB ? kCarrierAtB : kCarrierAtA;
        EXPECT_EQ(lift->GetState(), toggleEnd);
        EXPECT_EQ(raft->GetState(), switchEnd);
        // The position is checked besides the state, since a travel could end in the right state
        // with its tween aimed at the wrong end.
        EXPECT_NEAR(lift->get_transform()->get_position().x, toggleEnd == kCarrierAtB ? 0.7f : 0.0f, 0.001f);
        EXPECT_NEAR(raft->get_transform()->get_position().x, switchEnd == kCarrierAtB ? 0.7f : 0.0f, 0.001f);
    }
    // The switch's own differences: its speed, its easing, its start callback.
    SwitchObject* raft = MakeCarrier<SwitchObject>("Raft");
    raft->startCallback = mr::DelegateFromFunction<GameAction>(static_cast<ManagedObject*>(raft), &CountStart);
    world->Frames(1);
    EXPECT_FLOAT_EQ(raft->speed, kSwitchCarrierSpeed);
    EXPECT_TRUE(raft->IsAtEnd().IsTrue());
    raft->StartMove();
    // Counted before any frame has run, so the start callback has to fire inside StartMove itself.
    EXPECT_EQ(s_Starts, 1);
    EXPECT_FALSE(raft->IsAtEnd().IsTrue());
    world->Frames(1);
    EXPECT_EQ(raft->GetComponent<TweenEngine>()->easing, static_cast<EasingKind>(kSwitchCarrierEasing));
    // 0.7 units at 2.0 a second: 0.35 s.
    const int frames = FramesUntilState(raft, kCarrierAtB);
    // 0.35 s is 17.5 frames, and one of them went to the easing check above, so about 16 or 17
    // remain; the bounds add a frame on each side.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 18);
}

TEST_F(World_TwoEndCarrier, ARideParentsTheHeroAndSwitchesTheTravelCollidersOffUntilItArrives)
{
    HeroParts parts = MakeHero();
    TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
    // On the travel-block layer: two in range (|AB| = 0.7 round end A), one
    // beyond it; one in range on another layer. None of them overlaps the
    // hero at either end (a collider switched on over the hero pushes it).
    QuarnEngine::GameObject* near = world->MakeBox("Near", Vector2(0.3f, 0.65f), Vector2(0.2f, 0.2f), "TravelBlockLayer");
    // Its centre lies 0.55 from end A on the side away from B. It is in range only because the
    // query is a circle round A and not the strip between the ends.
    QuarnEngine::GameObject* behind = world->MakeBox("Behind", Vector2(-0.55f, 0.0f), Vector2(0.2f, 0.2f), "TravelBlockLayer");
    // The box begins at x = 1.9, well beyond the radius of 0.7.
    QuarnEngine::GameObject* far = world->MakeBox("Far", Vector2(2.0f, 0.0f), Vector2(0.2f, 0.2f), "TravelBlockLayer");
    QuarnEngine::GameObject* other = world->MakeBox("Other", Vector2(0.5f, 1.0f), Vector2(0.2f, 0.2f), "PieceLayer");
    world->Frames(1);

    // An empty travel turns the ride behaviour off and leaves the colliders.
    lift->StartMove(Bool::From(false));
    EXPECT_FALSE(lift->rideBehaviour->get_enabled().IsTrue());
    EXPECT_TRUE(Enabled(near));
    ASSERT_GT(FramesUntilState(lift, kCarrierAtB), 0);
    EXPECT_TRUE(lift->rideBehaviour->get_enabled().IsTrue()) << "on again on arrival";
    // Back to state 0 at A, so that the ride below goes the same way as the empty travel and the
    // two can be compared.
    lift->PlaceAt(Bool::From(false));
    world->Frames(1);

    lift->SetOccupant(parts.hero);
    // The former parent is noted when the hero boards, before StartMove makes the carrier its
    // parent. Noted any later, it would be the carrier itself and the release could not bring the
    // hero home.
    EXPECT_EQ(lift->occupantParent, home);
    lift->StartMove(Bool::From(false));
    EXPECT_TRUE(lift->rideBehaviour->get_enabled().IsTrue());
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), lift->get_transform());
    // The centre of this box is about 0.72 from A, just outside the radius, but its nearest corner
    // at (0.2, 0.55) is only about 0.59 away. Overlapping the circle is what counts, not the
    // centre.
    EXPECT_FALSE(Enabled(near));
    EXPECT_FALSE(Enabled(behind));
    EXPECT_TRUE(Enabled(far));
    EXPECT_TRUE(Enabled(other));
    EXPECT_EQ(lift->disabledColliders->get_Count(), 2);
    // Five frames are about half of the ten-frame ride, so this looks at the colliders in
    // mid-travel and not just after the start.
    world->Frames(5);
    EXPECT_FALSE(Enabled(near)) << "off through the ride";
    ASSERT_GT(FramesUntilState(lift, kCarrierAtB), 0);
    EXPECT_TRUE(Enabled(near));
    EXPECT_TRUE(Enabled(behind));
    // The hero rode along and, the occupant kept, stays on board.
    const float heroOffset = parts.hero->get_transform()->get_localPosition().x;
    EXPECT_NEAR(parts.hero->get_transform()->get_position().x, 0.7f + heroOffset, 0.001f);
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), lift->get_transform());
    EXPECT_EQ(lift->occupant, parts.hero);
    // The further frames give the physics step the chance to write the body's position back to the
    // transform. A body that had not followed the ride would pull the hero away from the carrier
    // here.
    world->Frames(3);
    EXPECT_NEAR(parts.hero->get_transform()->get_position().x, 0.7f + heroOffset, 0.001f) << "the 2D body keeps the ride's end";

    lift->ReleaseOccupant();
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
    EXPECT_EQ(lift->occupant, nullptr);
    // Going back to the former parent must keep the world position: the hero stays where the ride
    // ended and does not jump by the difference between the two parents.
    EXPECT_NEAR(parts.hero->get_transform()->get_position().x, 0.7f + heroOffset, 0.001f);

    // Without keepOccupant the arrival lets the hero go.
    lift->keepOccupant = Bool::From(false);
    lift->SetOccupant(parts.hero);
    lift->StartMove(Bool::From(false));
    ASSERT_GT(FramesUntilState(lift, kCarrierAtA), 0);
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
    EXPECT_EQ(lift->occupant, nullptr);
    EXPECT_TRUE(Enabled(near));
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_TwoEndCarrier, TheSwitchAlwaysReleasesAndSwitchesCollidersOnlyWhenAsked)
{
    HeroParts parts = MakeHero();
    SwitchObject* raft = MakeCarrier<SwitchObject>("Raft");
    QuarnEngine::GameObject* near = world->MakeBox("Near", Vector2(0.3f, 0.65f), Vector2(0.2f, 0.2f), "TravelBlockLayer");
    world->Frames(1);

    raft->SetOccupant(parts.hero);
    EXPECT_TRUE(raft->HasOccupant().IsTrue());
    raft->StartMove();
    EXPECT_FALSE(Enabled(near));
    // A fatal check, because the release and the colliders tested next mean something only after
    // an arrival.
    ASSERT_GT(FramesUntilState(raft, kCarrierAtB), 0);
    EXPECT_TRUE(Enabled(near));
    EXPECT_FALSE(raft->HasOccupant().IsTrue()) << "released although keepOccupant is set";
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
    EXPECT_TRUE(raft->rideBehaviour->get_enabled().IsTrue());

    // This turns off the collider switching alone. The hero must still be parented for the ride
    // and released at its end, as the checks below show.
    raft->SetToggleColliders(Bool::From(false));
    EXPECT_FALSE(raft->GetToggleColliders().IsTrue());
    raft->SetOccupant(parts.hero);
    raft->StartMove();
    // This travel runs from B to A, yet the circle is still the one round A, so the box is in
    // range and stays on only because of the flag.
    EXPECT_TRUE(Enabled(near));
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), raft->get_transform());
    ASSERT_GT(FramesUntilState(raft, kCarrierAtA), 0);
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
}

// The installed pick of an overlap sensor runs before the placement.
std::vector<std::string>& Picks()
{
    // The pick is a plain function pointer and cannot carry a test object with it, so its calls
    // are recorded in a list that outlives the test and must be cleared before use.
    static std::vector<std::string> picks;
    return picks;
}
bool PickDouble(QuarnEngine::GameObject* object)
{
    // Tenths are rounded, not cut off: a carrier at 0.7 is written as 7 even if the float product
    // falls slightly short of it.
    Picks().push_back(mr::StringToUtf8(object->get_name()) + " at " +
                      std::to_string(static_cast<int>(std::lround(object->get_transform()->get_position().x * 10.0f))));
    return true;
}

TEST_F(World_TwoEndCarrier, TheSwitchsPlacementRunsTheSensorsPickFirst)
{
    SwitchObject* raft = MakeCarrier<SwitchObject>("Raft");
    world->Frames(1);
    // Runs with no pick installed, so it also shows that the placement does not depend on one. It
    // leaves the raft at B, where the recorded pick has to find it.
    raft->PlaceAt(Bool::From(true));
    EXPECT_EQ(raft->GetState(), kCarrierAtB);
    Picks().clear();
    SetSwitchObjectSensorPick(&PickDouble);
    raft->PlaceAt(Bool::From(false));
    // The installed pick is shared by all SwitchObjects, so it is removed at once; otherwise later
    // placements would keep calling the double.
    SetSwitchObjectSensorPick(nullptr);
    EXPECT_EQ(Picks(), (std::vector<std::string>{"Raft at 7"})) << "picked where it stood, then placed";
    EXPECT_EQ(raft->GetState(), kCarrierAtA);
}

TEST_F(World_TwoEndCarrier, AHopRisesOrSinksInPointEightSecondsWithItsPosesAtPointFour)
{
    HeroParts parts = MakeHero();
    TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
    world->Frames(1);
    // Drops whatever making the hero may have logged, so that the sprite entries compared below
    // come from the hop alone.
    herotest::PartLog().clear();

    lift->Hop(Bool::From(true));
    EXPECT_TRUE(lift->IsMoving().IsTrue());
    EXPECT_EQ(lift->GetState(), kCarrierAtA) << "a hop leaves the state";
    // The hero has not been set as occupant yet. The hop poses the level's hero whether or not it
    // is on board.
    EXPECT_EQ(herotest::PartLogOf("sprite"), (std::vector<std::string>{"sprite walk"}));
    System::Collections::IEnumerator* wait = lift->WaitWhileMoving();
    EXPECT_TRUE(mr::IteratorMoveNext(wait).IsTrue());
    int idleAt = -1, doneAt = -1;
    // Sixty frames are 1.2 s, so a hop that never finishes ends the loop with doneAt still at -1
    // and fails the checks instead of hanging. The idle pose is recognised as the second sprite
    // entry, after the walk.
    for (int frame = 1; frame <= 60 && doneAt < 0; ++frame)
    {
        world->Frames(1);
        if (idleAt < 0 && herotest::PartLogOf("sprite").size() > 1)
            idleAt = frame;
        if (!lift->IsMoving().IsTrue())
            doneAt = frame;
    }
    // 0.4 s and 0.8 s at 0.02 s a frame; the tween begins at its
    // component's start, a frame or two after the call.
    EXPECT_NEAR(idleAt, 20, 1);
    EXPECT_GE(doneAt, 40);
    EXPECT_LE(doneAt, 42);
    EXPECT_EQ(herotest::PartLogOf("sprite"), (std::vector<std::string>{"sprite walk", "sprite idle"}));
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.0f, 0.2f, 0.0f)));
    EXPECT_FALSE(mr::IteratorMoveNext(wait).IsTrue()) << "the wait ends once the hop has";
    EXPECT_FALSE(mr::IteratorMoveNext(lift->WaitWhileMoving()).IsTrue()) << "and ends at once while still";

    // The hop down lets the carried hero go at 0.4 s.
    lift->SetOccupant(parts.hero);
    // A travel would do this in StartMove. A hop is not a travel, so the test parents the hero by
    // hand to have something for the hop down to release.
    parts.hero->get_transform()->SetParent(lift->get_transform());
    lift->Hop(Bool::From(false));
    // Nineteen frames are 0.38 s, just short of the pose moment; the two after them make 0.42 s,
    // just past it. The release is thus pinned to 0.4 s from both sides.
    world->Frames(19);
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), lift->get_transform());
    world->Frames(2);
    EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
    EXPECT_EQ(lift->occupant, nullptr);
    // Brings the hop to 46 frames, past the 42 that the hop up was allowed, so the carrier must be
    // down again.
    world->Frames(25);
    EXPECT_TRUE(Near(lift->get_transform()->get_position(), Vector3(0.0f, 0.0f, 0.0f)));
}

TEST_F(World_TwoEndCarrier, TheExitWatchLooksOnEveryTenthFrameAndOnArrival)
{
    HeroParts parts = MakeHero();
    TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
    // A zone collider under the hero's spot.
    world->MakeBox("Zone", Vector2(0.0f, 0.0f), Vector2(0.5f, 0.5f), "CeilingLayer")
        ->GetComponent<QuarnEngine::Collider2D>()
        ->set_isTrigger(Bool::From(true));
    world->RecordHubEvents({"ExitToMainScene"});
    world->Frames(1);
    gameplaytest::HubEvents().clear();
    lift->SetOccupant(parts.hero);
    lift->exitWatch = Bool::From(true);
    // Without the hero over a zone the watch would stay silent for the wrong reason, so this is a
    // fatal precondition.
    ASSERT_TRUE(parts.hero->IsOnZoneLayer().IsTrue());

    std::vector<int32_t> heardIn;
    // Any 25 frames in a row hold at least two multiples of ten. Hearing exactly one event
    // therefore shows that the watch cleared itself after the first look and did not merely lack a
    // second chance.
    for (int i = 0; i < 25; ++i)
    {
        const size_t before = gameplaytest::HubEvents().size();
        world->Frames(1);
        if (gameplaytest::HubEvents().size() > before)
            heardIn.push_back(QuarnEngine::Time::get_frameCount());
    }
    ASSERT_EQ(heardIn.size(), 1u) << "once: the watch clears itself";
    EXPECT_EQ(heardIn[0] % kCarrierExitWatchFrames, 0);
    EXPECT_FALSE(lift->exitWatch.IsTrue());

    // On arrival over the zone: the level ends and the carrier stays in its travel.
    gameplaytest::HubEvents().clear();
    // End B moves to 0.05, well within the zone's half width of 0.25, so the hero would still be
    // over the zone at the end of this travel.
    lift->endB->set_position(Vector3(0.05f, 0.0f, 0.0f));
    lift->exitWatch = Bool::From(true);
    lift->StartMove(Bool::From(false));
    // The completion is called directly and no frame runs in between. The event can then come only
    // from the look on arrival, not from the one on every tenth frame.
    lift->OnMoveDone();
    EXPECT_EQ(gameplaytest::HubEvents(), (std::vector<std::string>{"ExitToMainScene"}));
    EXPECT_EQ(lift->GetState(), kCarrierToB);
    EXPECT_TRUE(lift->IsMoving().IsTrue());

    // Off the zone the watch stays quiet.
    gameplaytest::HubEvents().clear();
    // The arrival that ended the level left the state at 1, so the carrier is put back at A before
    // the next case.
    lift->PlaceAt(Bool::From(false));
    lift->exitWatch = Bool::From(true);
    parts.hero->get_transform()->SetParent(home);
    parts.hero->get_transform()->set_position(Vector3(3.0f, 0.0f, 0.0f));
    world->Frames(25);
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    // The flag survives looks that find no zone; it clears only when the watch ends the level.
    EXPECT_TRUE(lift->exitWatch.IsTrue());
}

TEST_F(World_TwoEndCarrier, ATravelWithoutItsEndIsRefusedWithAnError)
{
    TogglePropController* lift = MakeCarrier<TogglePropController>("Lift", false);
    SwitchObject* raft = MakeCarrier<SwitchObject>("Raft", false);
    world->Frames(1);
    EXPECT_FALSE(lift->HasEndB().IsTrue());
    lift->StartMove(Bool::From(false));
    raft->StartMove();
    EXPECT_EQ(lift->GetState(), kCarrierAtA);
    EXPECT_FALSE(lift->IsMoving().IsTrue());
    EXPECT_EQ(raft->GetState(), kCarrierAtA);
    // The refusal has to come before anything is begun: no tween component is added, and neither
    // the state nor the moving flag changes.
    EXPECT_EQ(lift->GetComponent<TweenEngine>(), nullptr);
    EXPECT_EQ(raft->GetComponent<TweenEngine>(), nullptr);
    // One error from each carrier, with the same text for both classes.
    EXPECT_EQ(gameplaytest::LoggedErrors(), (std::vector<std::string>{kCarrierNoEndText, kCarrierNoEndText}));
    EXPECT_TRUE(herotest::PartLogOf("sfx").empty());
}

TEST_F(World_TwoEndCarrier, ACarrierGoneWithTheHeroOnBoardHandsItBackWithControl)
{
    HeroParts parts = MakeHero();
    QuarnEngine::GameObject* near = world->MakeBox("Near", Vector2(0.3f, 0.65f), Vector2(0.2f, 0.2f), "TravelBlockLayer");
    // The order matters: the checks below use comparisons with kObjectDestroyed to pick the ways
    // that destroy the carrier's whole object, so a new way has to go on the proper side of it.
    enum Way
    {
        kComponentDisabled,
        kObjectDeactivated,
        kComponentDestroyed,
        // The carrier's object, or the object it is part of, destroyed at
        // once, or by the delayed Destroy a frame later.
        kObjectDestroyed,
        kHolderDestroyed,
        kHolderDestroyedLater,
    };
    for (Way way : {kComponentDisabled, kObjectDeactivated, kComponentDestroyed, kObjectDestroyed, kHolderDestroyed,
                    kHolderDestroyedLater})
    {
        SCOPED_TRACE("way " + std::to_string(way));
        TogglePropController* lift = MakeCarrier<TogglePropController>("Lift");
        QuarnEngine::GameObject* holder = world->MakeObject("LiftHolder", Vector2(0.0f, 0.0f));
        // Under a holder the carrier can also go as part of a larger object, where the destruction
        // begins above it and reaches the riding hero through two levels.
        lift->get_transform()->SetParent(holder->get_transform());
        world->Frames(1);
        // Control is taken away first, so that finding it afterwards shows the hand-back gave it
        // and not that it was never lost.
        parts.hero->SetControl(Bool::From(false));
        lift->SetOccupant(parts.hero);
        lift->StartMove(Bool::From(false));
        // Four of about ten frames: the carrier is under way, the hero is parented to it and the
        // travel colliders are still off, so all three have to be undone.
        world->Frames(4);
        ASSERT_EQ(parts.hero->get_transform()->GetParent(), lift->get_transform());
        const Vector3 riddenTo = parts.hero->get_transform()->get_position();
        ASSERT_GT(riddenTo.x, 0.0f) << "the ride has moved the hero";
        switch (way)
        {
        case kComponentDisabled: lift->set_enabled(Bool::From(false)); break;
        case kObjectDeactivated: lift->get_gameObject()->SetActive(Bool::From(false)); break;
        case kComponentDestroyed: world->DestroyNow(lift); break;
        case kObjectDestroyed: world->DestroyNow(lift->get_gameObject()); break;
        case kHolderDestroyed: world->DestroyNow(holder); break;
        case kHolderDestroyedLater: QuarnEngine::Object::Destroy(holder, 0.01f); break;
        }
        // An object going inactive cannot change its hierarchy: the next
        // frame does it. The delayed destruction comes a frame later.
        if (way == kObjectDeactivated)
        {
            // As a child of the deactivated carrier the hero is inactive too, until it gets its
            // old parent back.
            EXPECT_FALSE(parts.hero->get_gameObject()->get_activeInHierarchy().IsTrue());
            world->Frames(1);
        }
        if (way == kHolderDestroyedLater)
        {
            EXPECT_EQ(parts.hero->get_transform()->GetParent(), lift->get_transform()) << "still riding until then";
            world->Frames(2);
        }
        if (way >= kObjectDestroyed)
        {
            // The pointer itself is not null after the destruction; the engine's conversion to
            // Bool is what tells that the object behind it is gone.
            EXPECT_FALSE(QuarnEngine::Object::op_Implicit(lift).IsTrue()) << "the carrier is gone";
            const Vector3 at = parts.hero->get_transform()->get_position();
            EXPECT_EQ(at.x, riddenTo.x);
            EXPECT_EQ(at.y, riddenTo.y);
        }
        EXPECT_EQ(parts.hero->get_transform()->GetParent(), home);
        EXPECT_TRUE(parts.hero->get_gameObject()->get_activeInHierarchy().IsTrue());
        EXPECT_TRUE(parts.hero->HasControl().IsTrue());
        // The blocker is shared by all the rounds. A way that left it off would spoil the next
        // round as well as fail here.
        EXPECT_TRUE(Enabled(near));
        // The field is read only in the two ways that leave the component alive.
        if (way != kComponentDestroyed && way < kObjectDestroyed)
            EXPECT_EQ(lift->occupant, nullptr);
        world->Frames(1);
        EXPECT_EQ(QuarnEngine::GameObject::Find(mr::StringFromUtf8("CarriedHeroReturn")), nullptr) << "the helper is gone";
        // The ride left the hero part of the way to B. Each round starts with a new carrier at the
        // origin, so the hero has to be put back there.
        parts.hero->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    }
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}
}  // namespace
