// Touch targets on real frames of the gameplay harness: scripted touches
// through the gesture kit's tap and press, the one pressed target recorded
// in the level controller, the order of the four events, the class-wide
// input switch, and the flag-driven visibility.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Testing/LevelDoubles.h"
#include "Kits/Gestures/Gesture.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// One list serves all handlers and outlives the single test, so each check first clears what
// earlier steps wrote to it.
std::vector<std::string>& TouchJournal()
{
    static std::vector<std::string> lines;
    return lines;
}

// The label arrives as the object the delegate was bound to, so one free function can stand for
// every event of every target and the journal still tells them apart.
void HeardTouchEvent(ManagedString* label)
{
    TouchJournal().push_back(mr::StringToUtf8(label));
}

// Every call makes a new delegate, even for an equal label. A test that wants to remove a handler
// later has to keep the pointer it added.
GameAction* TouchHandler(const std::string& label)
{
    return mr::DelegateFromFunction<GameAction>(mr::StringFromUtf8(label.c_str()), &HeardTouchEvent);
}

class World_TouchTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started. A failed assertion leaves SetUp at once,
        // before a world is built on a player that is not running.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<gameplaytest::LevelDoubles>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 2.4f);
        ASSERT_NE(world->MakeTouchManager(), nullptr);
        // The input switch belongs to the class, not to a target, so the level is begun here to
        // have it on. The record is then cleared by hand, and the first press of a test finds no
        // earlier target to release.
        LevelController::Instance()->BeginLevel();
        LevelController::Instance()->pressedTarget = nullptr;
        world->Frames(1);
        TouchJournal().clear();
    }
    void TearDown() override
    {
        // Both the switch and the record outlive the fixture. A test that ended with input off
        // would silence the next one, and the record would still point to a target of the world
        // that is reset below.
        TouchTarget::SetInputEnabled(Bool::From(true));
        LevelController::Instance()->pressedTarget = nullptr;
        doubles.reset();
        world.reset();
    }

    // A touchable box with a target whose four events are journalled as
    // "<name> pressed" and so on; with a level object double when asked.
    TouchTarget* Target(const char* name, Vector2 at, bool levelObject = false)
    {
        QuarnEngine::GameObject* box = world->MakeBox(name, at, Vector2(0.8f, 0.8f), "PieceLayer");
        // This component decides whether pressing the box supersedes the target pressed before it.
        // Without it the previous target is only released.
        if (levelObject)
            box->AddComponent<gameplaytest::LevelObjectDouble>();
        TouchTarget* target = box->AddComponent<TouchTarget>();
        const std::string prefix = std::string(name) + " ";
        target->AddPressed(TouchHandler(prefix + "pressed"));
        target->AddRepeated(TouchHandler(prefix + "repeated"));
        target->AddReleased(TouchHandler(prefix + "released"));
        target->AddSuperseded(TouchHandler(prefix + "superseded"));
        return target;
    }

    // A quick tap on the target's box, and the frames until it is decided.
    void TapOn(Vector2 at)
    {
        // Touches are scripted in screen pixels, so the world position is converted through the
        // camera made in SetUp.
        world->Tap(1, world->PixelOf(at), 3);
        // The tap is held back until the long press has failed, so its event comes later than the
        // press and needs these extra frames.
        world->Frames(6);
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<gameplaytest::LevelDoubles> doubles;
};

TEST_F(World_TouchTarget, CreationEnsuresTheGesturesAndTheTapWaitsForTheLongPress)
{
    QuarnEngine::GameObject* box = world->MakeBox("box", Vector2(0.0f, 0.0f), Vector2(0.8f, 0.8f), "PieceLayer");
    // The tap is added before the target on purpose: the target has to find it and tie it to the
    // long press, not add a second one.
    auto* existingTap = box->AddComponent<Gestures::TapGesture>();
    box->AddComponent<TouchTarget>();
    EXPECT_EQ(box->GetComponent<Gestures::TapGesture>(), existingTap) << "a gesture already there is kept";
    auto* hold = box->GetComponent<Gestures::LongPressGesture>();
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(box->GetComponent<Gestures::PressGesture>(), nullptr);
    EXPECT_EQ(existingTap->get_RequiredToFail(), hold);
    EXPECT_TRUE(box->GetComponent<TouchTarget>()->touchEnabled.IsTrue());
}

TEST_F(World_TouchTarget, PressingAnotherTargetReleasesTheFirstInOrder)
{
    // Both cases run in one world. The record is reset at the start of each round and both boxes
    // are destroyed at its end, since the next round places new boxes at the same two points.
    for (bool levelObject : {false, true})
    {
        TouchJournal().clear();
        LevelController::Instance()->pressedTarget = nullptr;
        TouchTarget* a = Target("A", Vector2(-1.0f, 0.0f));
        TouchTarget* b = Target("B", Vector2(1.0f, 0.0f), levelObject);
        TapOn(Vector2(-1.0f, 0.0f));
        // The press comes with the touch; the tap at its release finds A pressed.
        EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"A pressed", "A repeated"}));
        EXPECT_EQ(LevelController::Instance()->pressedTarget, a);

        TouchJournal().clear();
        TapOn(Vector2(1.0f, 0.0f));
        // The release of A comes first because Press lets go of the recorded target before it
        // records B. Superseding follows only for a level object, and B's own handlers come last.
        // The repeated entry is from the tap that ends the same touch.
        const std::vector<std::string> expected =
            levelObject ? std::vector<std::string>{"A released", "A superseded", "B pressed", "B repeated"}
                        : std::vector<std::string>{"A released", "B pressed", "B repeated"};
        EXPECT_EQ(TouchJournal(), expected) << (levelObject ? "B is a level object" : "B is not a level object");
        EXPECT_FALSE(a->IsPressed().IsTrue());
        EXPECT_TRUE(b->IsPressed().IsTrue());
        EXPECT_EQ(LevelController::Instance()->pressedTarget, b);
        world->DestroyNow(a->get_gameObject());
        world->DestroyNow(b->get_gameObject());
    }
}

TEST_F(World_TouchTarget, WithInputOffTapsAndPressesAreIgnoredAndThePressedTargetStays)
{
    TouchTarget* a = Target("A", Vector2(-1.0f, 0.0f));
    TouchTarget* b = Target("B", Vector2(1.0f, 0.0f));
    TapOn(Vector2(-1.0f, 0.0f));
    TouchJournal().clear();

    TouchTarget::SetInputEnabled(Bool::From(false));
    TapOn(Vector2(1.0f, 0.0f));
    // A direct call is held back by the switch as well, not just the gestures, so A stays both
    // pressed and recorded.
    a->Release();
    EXPECT_TRUE(TouchJournal().empty());
    EXPECT_TRUE(a->IsPressed().IsTrue());
    EXPECT_FALSE(b->IsPressed().IsTrue());
    EXPECT_EQ(LevelController::Instance()->pressedTarget, a);

    // The level's start turns the input on again.
    LevelController::Instance()->BeginLevel();
    TapOn(Vector2(1.0f, 0.0f));
    // A's release in this list shows that the record survived the time with input off: the press
    // of B still found A there.
    EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"A released", "B pressed", "B repeated"}));
}

TEST_F(World_TouchTarget, DisabledDestroyedAndForeignReleases)
{
    TouchTarget* a = Target("A", Vector2(-1.0f, 0.0f));
    TouchTarget* b = Target("B", Vector2(1.0f, 0.0f));
    TapOn(Vector2(1.0f, 0.0f));

    // A disabled target ignores gestures but is still released by others.
    b->touchEnabled = Bool::From(false);
    TouchJournal().clear();
    TapOn(Vector2(1.0f, 0.0f));
    EXPECT_TRUE(TouchJournal().empty());
    // The press of A releases B through the record, and that path does not look at touchEnabled.
    // Otherwise a target disabled while pressed would stay pressed beside A.
    TapOn(Vector2(-1.0f, 0.0f));
    EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"B released", "A pressed", "A repeated"}));

    // A release clears the record even when another target is recorded.
    TouchJournal().clear();
    // B is no longer pressed here, yet its handlers run again and the record that held A is
    // emptied. A keeps its pressed flag, so flag and record can disagree after such a call.
    b->Release();
    EXPECT_EQ(TouchJournal(), std::vector<std::string>{"B released"});
    EXPECT_EQ(LevelController::Instance()->pressedTarget, nullptr);
    EXPECT_TRUE(a->IsPressed().IsTrue());

    // A destroyed recorded target is not released; the new one replaces it.
    LevelController::Instance()->pressedTarget = a;
    world->DestroyNow(a->get_gameObject());
    b->touchEnabled = Bool::From(true);
    TouchJournal().clear();
    TapOn(Vector2(1.0f, 0.0f));
    EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"B pressed", "B repeated"}));
    EXPECT_EQ(LevelController::Instance()->pressedTarget, b);
}

TEST_F(World_TouchTarget, HandlersRunInTheOrderAddedAndCanBeRemoved)
{
    TouchTarget* a = Target("A", Vector2(-1.0f, 0.0f));
    GameAction* second = TouchHandler("second");
    a->AddPressed(second);
    a->AddPressed(TouchHandler("third"));
    // Press is called directly, so no tap follows and no repeated entry appears in the journal.
    a->Press();
    EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"A pressed", "second", "third"}));
    TouchJournal().clear();
    a->RemovePressed(second);
    // Releasing empties the record, so the second press starts from the same state as the first.
    // The released entry it writes is cleared before the comparison.
    a->Release();
    TouchJournal().clear();
    a->Press();
    EXPECT_EQ(TouchJournal(), (std::vector<std::string>{"A pressed", "third"}));
}

TEST_F(World_TouchTarget, ShowIfTriggerFollowsTheActorFlagOnly)
{
    QuarnEngine::GameObject* holder = world->MakeObject("holder", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* shown = world->MakeObject("shown", Vector2(0.0f, 0.0f), holder);
    auto* trigger = holder->AddComponent<ShowIfTrigger>();
    // The trigger takes any component of the object to show. The transform serves here because
    // every object has one.
    trigger->target = shown->get_transform();
    auto* flag = holder->AddComponent<gameplaytest::ActorFlagDouble>();
    ManagedString* message = mr::StringFromUtf8("ActorFlagChanged");

    flag->isSet = Bool::From(false);
    holder->SendMessage(message, flag);
    EXPECT_FALSE(shown->get_activeSelf().IsTrue());
    // Neither a game object nor a string is an actor flag. The object is hidden at this point, so
    // a wrongly accepted argument that showed it would be noticed.
    holder->SendMessage(message, holder);
    holder->SendMessage(message, mr::StringFromUtf8("on"));
    EXPECT_FALSE(shown->get_activeSelf().IsTrue()) << "other arguments are ignored";
    flag->isSet = Bool::From(true);
    holder->SendMessage(message, flag);
    EXPECT_TRUE(shown->get_activeSelf().IsTrue());
    // An argument of the wrong type has to be passed over quietly, without an exception reaching
    // the log.
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
}  // namespace
