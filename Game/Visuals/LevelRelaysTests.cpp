// The relays on real frames of the gameplay harness, in both states of the
// scene-settled test (none of them depends on it): event C to the animator
// and A ignored, the sensor armed twice firing once, the story piece's
// pose and its parts back after 2 s, the hero carried by the anchor's
// position and scale but not its rotation, and the gates entered in list
// order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Visuals/LevelRelays.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/Testing/ReactionDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using reactiontest::ReactionDoubles;
using Strings = std::vector<std::string>;

namespace
{
// The comma expression runs the three registrations from left to right during static
// initialisation, before any test body, and yields true so that SetUp can assert on it.
const bool s_RelayClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);

// Every test runs twice, once in each scene state, with a fresh world and fresh doubles. The
// doubles stand in for the service tables and log the calls they receive as text.
class Visuals_LevelRelays : public ::testing::TestWithParam<ReactionDoubles::Branch>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_RelayClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<ReactionDoubles>(*world);
        // The state names are made known before a test can play them.
        visualstest::KnowAnimatorStates({kRelayCueState, kRelayCarryState});
        doubles->Enter(GetParam());
    }
    void TearDown() override
    {
        // The scene change is finished while the doubles and the world still exist. The doubles go
        // next, because they were built on the world.
        EXPECT_TRUE(doubles->FinishSceneChange());
        doubles.reset();
        world.reset();
    }
    // Hands out the transform because the relays' target fields take any Component; the logs then
    // show the name of the object it sits on.
    QuarnEngine::Component* MakeThing(const char* name, Vector2 at = Vector2(0.0f, 0.0f))
    {
        return world->MakeObject(name, at)->get_transform();
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<ReactionDoubles> doubles;
};

INSTANTIATE_TEST_SUITE_P(Branches, Visuals_LevelRelays,
                         ::testing::Values(ReactionDoubles::kSettled, ReactionDoubles::kSceneChange),
                         [](const ::testing::TestParamInfo<ReactionDoubles::Branch>& info) {
                             // The text becomes part of the test's name, which googletest limits
                             // to letters, digits and underscores.
                             return std::string(info.param == ReactionDoubles::kSettled ? "Settled" : "SceneChange");
                         });
}  // namespace

TEST_P(Visuals_LevelRelays, EventCPlaysTheCueEventAIsIgnoredAndNoAnimatorIgnoresBoth)
{
    QuarnEngine::GameObject* object = world->MakeObject("Bell", Vector2(0.0f, 0.0f));
    AnimatorOnEvent* relay = object->AddComponent<AnimatorOnEvent>();
    relay->animator = object->AddComponent<QuarnEngine::Animator>();
    struct Case
    {
        const char* type;
        bool plays;
    };
    for (const Case& c : {Case{kSequenceEventC, true}, Case{kSequenceEventA, false}, Case{"SomethingElse", false}})
    {
        EventHub::Instance()->Send(mr::StringFromUtf8(c.type));
        // The relay passes Play just the state name, so -1 and -inf are the values filled in for
        // the arguments it leaves out. Taking the log also empties it, which is why the cases
        // after event C can expect nothing.
        EXPECT_EQ(ReactionDoubles::TakePlayed(), c.plays ? Strings({"Bell Cue -1 -inf"}) : Strings()) << c.type;
    }
    // The relay is still registered with the hub here, so event C does reach HandleEvent and the
    // Alive test is what stops it.
    relay->animator = nullptr;
    EXPECT_EQ(mrtest::RaisedBy([] { EventHub::Instance()->Send(mr::StringFromUtf8(kSequenceEventC)); }), nullptr);
    EXPECT_TRUE(ReactionDoubles::TakePlayed().empty());
}

TEST_P(Visuals_LevelRelays, TheSensorFiresOnceOnTheNextFrameHoweverOftenItWasArmed)
{
    SensorForwarder* forwarder = world->MakeObject("Forwarder", Vector2(0.0f, 0.0f))->AddComponent<SensorForwarder>();
    forwarder->sensor = MakeThing("Sensor");
    world->Frames(1);
    forwarder->Arm();
    forwarder->Arm();
    // Covers both the unarmed frame before and the two Arm calls: arming by itself must not fire.
    EXPECT_TRUE(ReactionDoubles::TakeCalls().empty());
    world->Frames(1);
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"sensor fired Sensor"}));
    // Further frames show that the flag was cleared and the sensor does not fire again.
    world->Frames(3);
    EXPECT_TRUE(ReactionDoubles::TakeCalls().empty());
    EXPECT_FALSE(forwarder->pending.IsTrue());
}

TEST_P(Visuals_LevelRelays, TheStoryPiecePosesForTwoSecondsAndGetsItsPartsBack)
{
    StoryPieceTimer* timer = world->MakeObject("Timer", Vector2(0.0f, 0.0f))->AddComponent<StoryPieceTimer>();
    timer->storyPiece = MakeThing("Piece");
    timer->PausePiece();
    timer->StartPose();
    // Taking the calls here also empties the log, without which the loop below would end before
    // its first frame.
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"parts off Piece", "character Piece 2"}));
    int frames = 0;
    // Looks at the log without taking it, and stops at 200 frames so that a callback that never
    // comes fails the bounds below instead of hanging.
    while (reactiontest::Calls().empty() && frames < 200)
    {
        world->Frames(1);
        ++frames;
    }
    // The bounds fit a frame step of 0.02 s: 2 s / 0.02 s = 100 frames, with up to two more for
    // the coroutine to start and resume.
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 102);
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"parts on Piece"}));
    timer->storyPiece = nullptr;
    EXPECT_NE(mrtest::RaisedBy([&] { timer->PausePiece(); }), nullptr) << "a missing piece raises";
}

TEST_P(Visuals_LevelRelays, TheHeroFollowsTheAnchorsPositionAndScaleButNotItsRotation)
{
    QuarnEngine::GameObject* heroObject = world->MakeObject("Hero", Vector2(1.0f, 1.0f));
    // Must be set before the first frame, because Start asks for the hero once and keeps the
    // answer.
    reactiontest::Doubles().hero = heroObject->get_transform();
    QuarnEngine::GameObject* object = world->MakeObject("Ride", Vector2(0.0f, 0.0f));
    HeroDistanceEvent* ride = object->AddComponent<HeroDistanceEvent>();
    ride->animator = object->AddComponent<QuarnEngine::Animator>();
    ride->anchor = world->MakeObject("Anchor", Vector2(5.0f, 2.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
    // Lets Start find the hero and gives Update a chance to move it; the hero must stay at (1, 1),
    // not jump to the anchor at (5, 2).
    world->Frames(2);
    EXPECT_EQ(heroObject->get_transform()->get_position(), Vector3(1.0f, 1.0f, 0.0f)) << "idle until Begin";

    ride->Begin();
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"overlay show", "control Hero off"}));
    EXPECT_EQ(ReactionDoubles::TakePlayed(), Strings({"Ride Carry -1 -inf"}));
    EXPECT_EQ(ride->anchor->get_color(), QuarnEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    QuarnEngine::Transform* anchor = ride->anchor->get_transform();
    // The anchor is changed after Begin, so the hero can match it only through the per-frame copy.
    anchor->set_position(Vector3(-3.0f, 4.0f, 0.0f));
    anchor->set_localScale(Vector3(-1.0f, 1.5f, 1.0f));
    anchor->SetEulerAngles(Vector3(0.0f, 0.0f, 45.0f));
    world->Frames(1);
    QuarnEngine::Transform* hero = heroObject->get_transform();
    EXPECT_EQ(hero->get_position(), Vector3(-3.0f, 4.0f, 0.0f));
    EXPECT_EQ(hero->get_localScale(), Vector3(-1.0f, 1.5f, 1.0f)) << "a mirrored anchor mirrors the hero";
    // The anchor is turned by 45 degrees while the hero stays at 0.
    EXPECT_NEAR(hero->GetEulerAngles().z, 0.0f, 1e-4f);

    ride->StartPose();
    ride->EndPose();
    // The poses reach the hero while it is still following; neither call depends on that flag.
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"pose enter Hero", "pose leave Hero"}));

    // Gates: none matching does nothing; two matching are entered in list order.
    ride->targetLevel = 204;
    auto& gates = reactiontest::Doubles().gates;
    // The two matches are neither adjacent nor first, so the expected log shows that the others
    // are skipped, the order is kept and the search does not stop at GateB.
    gates = {{MakeThing("GateA"), 203}, {MakeThing("GateB"), 204}, {MakeThing("GateC"), 205}, {MakeThing("GateD"), 204}};
    ride->EnterGates();
    EXPECT_EQ(ReactionDoubles::TakeCalls(), Strings({"enter GateB", "enter GateD"}));
    ride->targetLevel = 999;
    ride->EnterGates();
    EXPECT_TRUE(ReactionDoubles::TakeCalls().empty());
}
