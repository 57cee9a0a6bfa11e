// The touch-gesture kit as the game uses it, on the gameplay harness: the
// headless host's scripted touches through the engine's touch step and real
// player-loop frames, hit testing through the main camera and the 2D
// colliders, and the kit's own injection entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/World/Testing/GameplayHarnessDefinitions.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/TouchManager.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// One journal for all handlers, because they are plain functions with no fixture to write to.
// Entries keep the order of the calls, which is what the tests compare; SetUp empties it for each
// test.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> lines;
    return lines;
}

// The delegate is made with the label as its bound target, so the label arrives as the first
// argument. One function can thus serve each gesture under its own name.
void HeardGesture(ManagedString* label, ManagedObject*, ManagedObject*)
{
    Journal().push_back(mr::StringToUtf8(label));
}

void Listen(Gestures::Gesture* gesture, const char* label)
{
    gesture->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(mr::StringFromUtf8(label), &HeardGesture));
}

// "<event> <id>@<x>,<y>" for each touch of a manager event.
void HeardTouches(ManagedString* label, ManagedObject*, Gestures::TouchEventArgs* args)
{
    // A single event can carry several touches, so this writes a line for each, in the order of
    // the array.
    for (int32_t i = 0; i < args->touches->length; ++i)
    {
        Gestures::TouchPoint* touch = args->touches->Get(i);
        // snprintf cuts off what does not fit and still ends the text. With %g whole pixels print
        // without decimals, as in "0@20,30".
        char text[96];
        std::snprintf(text, sizeof(text), "%s %d@%g,%g", mr::StringToUtf8(label).c_str(), static_cast<int>(touch->id),
                      static_cast<double>(touch->position.x), static_cast<double>(touch->position.y));
        Journal().push_back(text);
    }
}

void ListenToManager(Gestures::TouchManager* manager)
{
    // Makes a new delegate for each event, since the label bound to it is all that tells the four
    // kinds apart in the journal.
    auto handler = [](const char* label) {
        return mr::DelegateFromFunction<Gestures::TouchEventHandler>(mr::StringFromUtf8(label), &HeardTouches);
    };
    manager->add_TouchesBegan(handler("began"));
    manager->add_TouchesMoved(handler("moved"));
    manager->add_TouchesEnded(handler("ended"));
    manager->add_TouchesCancelled(handler("cancelled"));
}

// The way a touchable world object's target wires the kit: a tap that waits
// for a long press to fail, a press, and both leading to one touch handler
// that reports "pressed" the first time and "repeated" after.
struct TouchTargetProbe : QuarnEngine::MonoBehaviour
{
    // Set by the first recognised gesture and not cleared again, so a later touch on the same
    // target starts with "onRepeated".
    Bool pressed;

    void Wire()
    {
        QuarnEngine::GameObject* object = get_gameObject();
        auto* tap = object->AddComponent<Gestures::TapGesture>();
        // Gets no handler of its own. It is there only to hold back the tap: the tap can be
        // recognised only once this gesture has failed.
        auto* hold = object->AddComponent<Gestures::LongPressGesture>();
        auto* press = object->AddComponent<Gestures::PressGesture>();
        tap->RequireGestureToFail(hold);
        tap->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &TouchTargetProbe::OnGesture));
        press->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &TouchTargetProbe::OnGesture));
    }
    // Static with the target as its first parameter, the form in which a function is bound to an
    // object as a delegate. The last two parameters are not used.
    static void OnGesture(TouchTargetProbe* self, ManagedObject*, ManagedObject*)
    {
        // The flag is read before it is set; the other way round, the first gesture would already
        // report "onRepeated".
        Journal().push_back(self->pressed.IsTrue() ? "onRepeated" : "onPressed");
        self->pressed = Bool::From(true);
    }
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(TouchTargetProbe);
// Stands outside the unnamed namespace, between its two halves. The description gives the probe
// its managed name, its base class and its field; AddProbeClasses then puts the type into the test
// assembly.
QUARN_DEFINE_MANAGED_TYPE(TouchTargetProbe)
{
    builder.Name("GameWorldTests", "TouchTargetProbe").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("pressed", &TouchTargetProbe::pressed);
}

namespace
{
void AddProbeClasses(mr::AssemblyBuilder& assembly) { assembly.Add<TouchTargetProbe>(); }
// Before any test starts the player.
const bool s_ProbeClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddProbeClasses), true);

// A world 320 x 480 pixels showing 3.2 x 4.8 units around the origin (100
// pixels a unit), with a touch manager.
class Gestures_Frames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Confirms that the registration ran, since it happens as a side effect of initialising
        // the constant.
        ASSERT_TRUE(s_ProbeClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        Journal().clear();
        // The size is half the visible height: 2 x 2.4 = 4.8 units over 480 pixels gives 100
        // pixels a unit. The pixel positions in the tests rest on this.
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 2.4f);
        manager = world->MakeTouchManager();
        ASSERT_NE(manager, nullptr);
        world->Frames(1);
    }
    void TearDown() override { world.reset(); }

    // A box with a tap and a press gesture, heard as "<name> tap" and
    // "<name> press".
    QuarnEngine::GameObject* Touchable(const char* name, Vector2 position, Vector2 size = Vector2(1.0f, 1.0f))
    {
        // A box of the default size at the origin covers pixels 110 to 210 across and 190 to 290
        // up, which tells whether a touch in a test hits it.
        QuarnEngine::GameObject* box = world->MakeBox(name, position, size, "PieceLayer");
        // Both gestures sit on the same object and see the same touch, the press answering when it
        // begins and the tap when it ends.
        auto* tap = box->AddComponent<Gestures::TapGesture>();
        auto* press = box->AddComponent<Gestures::PressGesture>();
        Listen(tap, (std::string(name) + " tap").c_str());
        Listen(press, (std::string(name) + " press").c_str());
        return box;
    }

    static Vector2 Pixel(float x, float y) { return Vector2(x, y); }

    std::unique_ptr<GameplayWorld> world;
    Gestures::TouchManager* manager = nullptr;
};

TEST_F(Gestures_Frames, PixelsMapToTheWorldThroughTheMainCamera)
{
    EXPECT_EQ(Gestures::TouchManager::get_Instance(), manager);
    const Vector2 centre = world->PixelOf(Vector2(0.0f, 0.0f));
    EXPECT_NEAR(centre.x, 160.0f, 0.01f);
    EXPECT_NEAR(centre.y, 240.0f, 0.01f);
    Vector2 point;
    // From the centre at (160, 240), pixel (260, 140) is 100 to the right and 100 down, which
    // gives (1, -1): screen y grows upwards.
    ASSERT_TRUE(Gestures::TouchManager::ScreenToWorld(Pixel(260.0f, 140.0f), point).IsTrue());
    EXPECT_NEAR(point.x, 1.0f, 0.001f);
    EXPECT_NEAR(point.y, -1.0f, 0.001f);
}

TEST_F(Gestures_Frames, OneTouchGivesPressAtTouchDownAndTapAtRelease)
{
    Touchable("box", Vector2(0.0f, 0.0f));
    // Touches are scheduled by absolute frame number, and FrameNumber() + 1 is the next frame to
    // run. Here the finger lands in the first frame and lifts in the fourth, so the runs of 1, 2
    // and 2 frames end after the press, while it is held, and after the release.
    world->TouchDown(world->FrameNumber() + 1, 7, Pixel(165.0f, 245.0f));
    world->TouchUp(world->FrameNumber() + 4, 7, Pixel(166.0f, 244.0f));
    world->Frames(1);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press"})) << "the press comes with the touch";
    world->Frames(2);
    EXPECT_EQ(Journal().size(), 1u) << "nothing while the finger stays down";
    world->Frames(2);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press", "box tap"}));
    EXPECT_EQ(manager->get_ActiveTouchCount(), 0);
}

TEST_F(Gestures_Frames, TapsOutsideTheirLimitsFail)
{
    struct Case
    {
        const char* what;
        // Frames from touch down to release. With 3, the finger lands in frame 1 and lifts in
        // frame 4, which is why the loop runs holdFrames + 1 frames.
        int holdFrames;
        Vector2 release;
        bool tapped;
    };
    // The two moves are about 22 pixels (20 across, 10 up) and 40 pixels up. Both stay on the box,
    // whose upper edge is at pixel 290, so the last case fails by distance and not by leaving the
    // object.
    const Case cases[] = {
        {"quick and still", 3, Pixel(160.0f, 240.0f), true},
        {"within the time limit", 24, Pixel(160.0f, 240.0f), true},
        {"held past the time limit", 30, Pixel(160.0f, 240.0f), false},
        {"moved within the distance limit", 3, Pixel(180.0f, 250.0f), true},
        {"moved past the distance limit", 3, Pixel(160.0f, 280.0f), false},
    };
    QuarnEngine::GameObject* box = Touchable("box", Vector2(0.0f, 0.0f));
    // The same gesture serves all cases, so the loop also shows that a failed or recognised tap
    // takes the next touch afresh.
    auto* tap = box->GetComponent<Gestures::TapGesture>();
    for (const Case& c : cases)
    {
        Journal().clear();
        const int down = world->FrameNumber() + 1;
        world->TouchDown(down, 1, Pixel(160.0f, 240.0f));
        // The move comes in the frame after the touch, so the finger is already at its final place
        // when it lifts. For the still cases it moves to where it is.
        world->TouchMove(down + 1, 1, c.release);
        world->TouchUp(down + c.holdFrames, 1, c.release);
        world->Frames(c.holdFrames + 1);
        // The size is tested first, so that the second entry is read only when there is one.
        const bool tapped = Journal().size() == 2 && Journal()[1] == "box tap";
        EXPECT_EQ(tapped, c.tapped) << c.what;
        // The state still holds the outcome after the touch has gone, which lets a failed tap be
        // told from one that is merely undecided.
        EXPECT_EQ(tap->get_State(), c.tapped ? Gestures::GestureState::Recognized : Gestures::GestureState::Failed)
            << c.what;
        EXPECT_EQ(Journal()[0], "box press") << c.what;
    }
}

TEST_F(Gestures_Frames, ATargetSeesPressedThenRepeatedAndTheTapWaitsForTheLongPress)
{
    QuarnEngine::GameObject* hero = world->MakeBox("hero", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), "HeroLayer", "HeroTag");
    hero->AddComponent<TouchTargetProbe>()->Wire();
    auto* tap = hero->GetComponent<Gestures::TapGesture>();
    auto* hold = hero->GetComponent<Gestures::LongPressGesture>();
    // Held for 5 frames, so the 6 frames run next include the release. The press reports first, at
    // touch down, and the tap second, through the same handler.
    world->Tap(3, Pixel(160.0f, 240.0f), 5);
    world->Frames(6);
    EXPECT_EQ(Journal(), std::vector<std::string>({"onPressed", "onRepeated"}));
    EXPECT_EQ(hold->get_State(), Gestures::GestureState::Failed) << "the long press fails at release";
    EXPECT_EQ(tap->get_State(), Gestures::GestureState::Recognized) << "so the tap is decided at release";

    // Held: the long press wins and the waiting tap fails.
    Journal().clear();
    // Raised so far that the tap cannot run out of time during the 60 frames; what fails it is the
    // long press being recognised.
    tap->set_TimeLimit(5.0f);
    world->Tap(3, Pixel(160.0f, 240.0f), 60);
    world->Frames(61);
    EXPECT_EQ(hold->get_State(), Gestures::GestureState::Recognized);
    EXPECT_EQ(tap->get_State(), Gestures::GestureState::Failed);
    // "onRepeated" and not "onPressed", because the probe remembers the first part's touch.
    EXPECT_EQ(Journal(), std::vector<std::string>({"onRepeated"})) << "only the press, on the pressed target";
}

TEST_F(Gestures_Frames, ATapRequiredToWaitIsHeldUntilTheOtherDecides)
{
    QuarnEngine::GameObject* box = Touchable("box", Vector2(0.0f, 0.0f));
    auto* tap = box->GetComponent<Gestures::TapGesture>();
    // The other gesture sits on another object that a second finger holds.
    QuarnEngine::GameObject* other = world->MakeBox("other", Vector2(1.0f, 1.0f), Vector2(0.5f, 0.5f));
    // This box spans 0.75 to 1.25 units on both axes and the first one ends at 0.5, so neither
    // finger can land on the other's object.
    auto* hold = other->AddComponent<Gestures::LongPressGesture>();
    // Journalled so that a long press recognised by mistake would show up in the exact comparisons
    // below.
    Listen(hold, "other hold");
    tap->RequireGestureToFail(hold);
    const Vector2 onOther = world->PixelOf(Vector2(1.0f, 1.0f));
    // Counted from start as frame 1: the second finger lands on the other box in frame 1, the
    // first touches the box in frame 2 and lifts in frame 4, and the second lifts in frame 7. The
    // first check falls after frame 4, with the tap complete but the long press undecided.
    const int start = world->FrameNumber() + 1;
    world->TouchDown(start, 2, onOther);
    world->TouchDown(start + 1, 1, Pixel(160.0f, 240.0f));
    world->TouchUp(start + 3, 1, Pixel(160.0f, 240.0f));
    world->TouchUp(start + 6, 2, onOther);
    world->Frames(4);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press"})) << "the tap waits while the long press decides";
    // Possible means undecided: the finger has gone, but the tap has neither failed nor been
    // recognised.
    EXPECT_EQ(tap->get_State(), Gestures::GestureState::Possible);
    // Runs up to frame 7, where the second finger lifts too early for a long press. That failure
    // releases the waiting tap, although its own touch ended three frames before.
    world->Frames(3);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press", "box tap"})) << "recognised when the other fails";
    EXPECT_EQ(hold->get_State(), Gestures::GestureState::Failed);

    // Without a touch on the other gesture nothing holds the tap.
    Journal().clear();
    // The requirement is still in place, but the long press has no touch of its own now, so the
    // tap is recognised at release.
    world->Tap(1, Pixel(160.0f, 240.0f), 2);
    world->Frames(3);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press", "box tap"}));
}

TEST_F(Gestures_Frames, TouchesOnEmptyWorldReachOnlyTheManager)
{
    Touchable("box", Vector2(0.0f, 0.0f));
    ListenToManager(manager);
    // The box begins at pixel 110 across and 190 up, so (20, 30) misses it.
    world->Tap(4, Pixel(20.0f, 30.0f), 2);
    world->Frames(1);
    // Looked up while the finger is still down. The host's finger 4 is known to the manager as 0,
    // and that is also the id in its events.
    Gestures::TouchPoint* touch = manager->FindTouch(0);
    ASSERT_NE(touch, nullptr) << "the engine's first finger id";
    EXPECT_EQ(touch->get_Target(), nullptr);
    world->Frames(2);
    // The box has both gestures listening, so the absence of its name shows that the touch did not
    // reach them.
    EXPECT_EQ(Journal(), std::vector<std::string>({"began 0@20,30", "ended 0@20,30"}));
}

TEST_F(Gestures_Frames, TwoFingersOnTwoObjectsTapBoth)
{
    // The boxes cover pixels 10 to 110 and 210 to 310 across, so each finger hits exactly one.
    Touchable("left", Vector2(-1.0f, 0.0f));
    Touchable("right", Vector2(1.0f, 0.0f));
    ListenToManager(manager);
    const int down = world->FrameNumber() + 1;
    world->TouchDown(down, 1, Pixel(60.0f, 240.0f));
    world->TouchDown(down, 2, Pixel(260.0f, 240.0f));
    // The fingers lift in the opposite order to the one in which they are listed going down, so a
    // tap credited to the wrong finger would change the journal.
    world->TouchUp(down + 2, 2, Pixel(260.0f, 240.0f));
    world->TouchUp(down + 3, 1, Pixel(60.0f, 240.0f));
    world->Frames(4);
    // The order is part of the check: in a frame the manager's events come before the gestures
    // they lead to, and both touches begin before either press is reported.
    EXPECT_EQ(Journal(), std::vector<std::string>({"began 0@60,240", "began 1@260,240", "left press", "right press",
                                                   "ended 1@260,240", "right tap", "ended 0@60,240", "left tap"}));
}

TEST_F(Gestures_Frames, ATouchMovedOffTheObjectIsNoTap)
{
    QuarnEngine::GameObject* box = Touchable("box", Vector2(0.0f, 0.0f), Vector2(0.2f, 0.2f));
    auto* tap = box->GetComponent<Gestures::TapGesture>();
    // The box is 20 pixels wide, from 150 to 170, and the finger slides to 190. The limit is
    // raised so that the distance of 30 pixels does not fail the tap; leaving the object has to.
    tap->set_DistanceLimit(100.0f);
    const int down = world->FrameNumber() + 1;
    world->TouchDown(down, 1, Pixel(160.0f, 240.0f));
    world->TouchMove(down + 1, 1, Pixel(190.0f, 240.0f));
    world->TouchUp(down + 2, 1, Pixel(190.0f, 240.0f));
    world->Frames(3);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press"}));
    EXPECT_EQ(tap->get_State(), Gestures::GestureState::Failed);
}

TEST_F(Gestures_Frames, ACollidersGesturesAreOnItsNearestAncestorThatHasSome)
{
    QuarnEngine::GameObject* top = world->MakeObject("top", Vector2(0.0f, 0.0f));
    Listen(top->AddComponent<Gestures::TapGesture>(), "top tap");
    QuarnEngine::GameObject* middle = world->MakeObject("middle", Vector2(0.0f, 0.0f), top);
    Listen(middle->AddComponent<Gestures::TapGesture>(), "middle tap");
    // Only the leaf has a collider, and it has no gestures. The search goes up from it and stops
    // at the middle object, so the top one does not hear the tap.
    world->MakeBox("leaf", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), nullptr, nullptr, middle);
    world->Tap(1, Pixel(160.0f, 240.0f), 2);
    world->Frames(3);
    EXPECT_EQ(Journal(), std::vector<std::string>({"middle tap"}));
    // The hit test returns the object that owns the gestures, not the one with the collider. A
    // mask of -1 has all bits set and so admits every layer.
    EXPECT_EQ(Gestures::TouchManager::HitTest(Pixel(160.0f, 240.0f), -1), middle);
    // Pixel 300 is 1.4 units to the right, well past the leaf's edge at 0.5.
    EXPECT_EQ(Gestures::TouchManager::HitTest(Pixel(300.0f, 240.0f), -1), nullptr);
    EXPECT_EQ(Gestures::TouchManager::HitTest(Pixel(160.0f, 240.0f), 1 << gameplaytest::GameplayWorld::LayerOf("HeroLayer")),
              nullptr)
        << "the layer mask filters";
}

TEST_F(Gestures_Frames, TheManagersFourEventsCarryIdsAndPixelPositions)
{
    ListenToManager(manager);
    // Frame 1 brings finger 5; frame 2 moves it and brings finger 6; frame 3 lifts 5 and frame 4
    // cancels 6. After the first three frames one touch is left.
    const int down = world->FrameNumber() + 1;
    world->TouchDown(down, 5, Pixel(100.0f, 200.0f));
    world->TouchMove(down + 1, 5, Pixel(110.0f, 190.0f));
    world->TouchDown(down + 1, 6, Pixel(10.0f, 20.0f));
    world->TouchUp(down + 2, 5, Pixel(110.0f, 190.0f));
    world->TouchCancel(down + 3, 6, Pixel(12.0f, 22.0f));
    world->Frames(3);
    EXPECT_EQ(manager->get_ActiveTouchCount(), 1);
    world->Frames(2);
    // In frame 2 the new touch is reported before the move, although the move was scheduled first:
    // the events go by kind, not by the order of the touches. Fingers 5 and 6 appear as 0 and 1.
    EXPECT_EQ(Journal(), std::vector<std::string>({"began 0@100,200", "began 1@10,20", "moved 0@110,190",
                                                   "ended 0@110,190", "cancelled 1@12,22"}));
    EXPECT_EQ(manager->get_ActiveTouchCount(), 0);

    // Handlers come off the instance again.
    auto* extra = mr::DelegateFromFunction<Gestures::TouchEventHandler>(mr::StringFromUtf8("extra"), &HeardTouches);
    manager->add_TouchesBegan(extra);
    // Added to two events and removed from one, so hearing only "extra 0" at the end shows that
    // the removal affects just the event it names.
    manager->add_TouchesEnded(extra);
    manager->remove_TouchesBegan(extra);
    Journal().clear();
    world->Tap(1, Pixel(50.0f, 50.0f), 1);
    world->Frames(2);
    // The id is 0 again because the earlier touches are over. The extra line comes after the
    // fixture's own handler, which was added before it.
    EXPECT_EQ(Journal(), std::vector<std::string>({"began 0@50,50", "ended 0@50,50", "extra 0@50,50"}));
}

TEST_F(Gestures_Frames, AnAbsentManagerIsNullAndTouchesGoNowhere)
{
    Touchable("box", Vector2(0.0f, 0.0f));
    // Also ends the use of the fixture's pointer: the rest of the test works with managers it
    // makes itself.
    world->DestroyNow(manager);
    EXPECT_EQ(Gestures::TouchManager::get_Instance(), nullptr);
    world->Tap(1, Pixel(160.0f, 240.0f), 2);
    world->Frames(3);
    EXPECT_TRUE(Journal().empty());

    // A second manager stays idle while the first lives.
    Gestures::TouchManager* first = world->MakeTouchManager();
    Gestures::TouchManager* second = world->MakeTouchManager();
    EXPECT_EQ(Gestures::TouchManager::get_Instance(), first);
    // Making the second manager logs one warning, and the instance stays the first.
    ASSERT_EQ(gameplaytest::LoggedWarnings().size(), 1u);
    world->Tap(1, Pixel(160.0f, 240.0f), 2);
    world->Frames(3);
    // Had both managers passed the touch on, each entry would appear twice.
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press", "box tap"})) << "heard once";
    EXPECT_EQ(second->get_ActiveTouchCount(), 0);
}

TEST_F(Gestures_Frames, BadTouchChangesAreDroppedWithALogLine)
{
    ListenToManager(manager);
    const Vector2 at = Pixel(40.0f, 40.0f);
    // InjectTouch acts during the call, so this test needs no frames. It returns whether the
    // change was accepted.
    EXPECT_TRUE(manager->InjectTouch(3, QuarnEngine::TouchPhase::Began, at).IsTrue());
    EXPECT_FALSE(manager->InjectTouch(3, QuarnEngine::TouchPhase::Began, at).IsTrue()) << "an id reused while down";
    EXPECT_FALSE(manager->InjectTouch(4, QuarnEngine::TouchPhase::Ended, at).IsTrue()) << "an end without a beginning";
    EXPECT_FALSE(manager->InjectTouch(4, QuarnEngine::TouchPhase::Moved, at).IsTrue());
    // Touch 3 already holds one place, so one fewer than the maximum fills the rest, and touch 99
    // is then the first to find no room.
    for (int32_t id = 10; id < 10 + Gestures::TouchManager::kMaxTouches - 1; ++id)
        EXPECT_TRUE(manager->InjectTouch(id, QuarnEngine::TouchPhase::Began, at).IsTrue());
    EXPECT_FALSE(manager->InjectTouch(99, QuarnEngine::TouchPhase::Began, at).IsTrue()) << "one more than tracked";
    EXPECT_EQ(manager->get_ActiveTouchCount(), Gestures::TouchManager::kMaxTouches);
    // Four calls were refused and four lines are expected, in the order of the calls, each naming
    // the touch and the reason.
    EXPECT_EQ(gameplaytest::LoggedWarnings(),
              std::vector<std::string>({"TouchManager: touch 3 began while already down; dropped",
                                        "TouchManager: touch 4 ended without beginning; dropped",
                                        "TouchManager: touch 4 moved without beginning; dropped",
                                        "TouchManager: touch 99 began with the most touches down; dropped"}));
    // Touch 3 was begun twice but heard once, so a refused change does not reach the handlers.
    // Injected touches keep the id they were given.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), std::string("began 3@40,40")), 1);
    EXPECT_TRUE(manager->InjectTouch(3, QuarnEngine::TouchPhase::Ended, at).IsTrue());
    EXPECT_TRUE(manager->InjectTouch(99, QuarnEngine::TouchPhase::Began, at).IsTrue()) << "a slot is free again";
}

TEST_F(Gestures_Frames, AGestureWhoseObjectGoesMidTouchFailsSilently)
{
    QuarnEngine::GameObject* box = Touchable("box", Vector2(0.0f, 0.0f));
    auto* tap = box->GetComponent<Gestures::TapGesture>();
    const int down = world->FrameNumber() + 1;
    world->TouchDown(down, 1, Pixel(160.0f, 240.0f));
    world->TouchUp(down + 3, 1, Pixel(160.0f, 240.0f));
    // Stops with the finger still down; the release is scheduled for the fourth frame and arrives
    // after the box has gone.
    world->Frames(2);
    world->DestroyNow(box);
    // The fields are read directly, because the component has been destroyed with its object. It
    // has to be decided already, without waiting for the release.
    EXPECT_EQ(tap->state, Gestures::GestureState::Failed);
    EXPECT_EQ(tap->recognized, nullptr) << "its handlers are let go";
    // Now the release comes in for a touch whose target no longer exists; it must bring neither a
    // tap nor an error.
    world->Frames(3);
    EXPECT_EQ(Journal(), std::vector<std::string>({"box press"}));
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

void RaisingHandler(ManagedString*, ManagedObject*, ManagedObject*)
{
    // Written before the exception, so the journal shows that the handler ran even though it does
    // not return normally.
    Journal().push_back("raised");
    mr::RaiseNamed("System", "DivideByZeroException", "Attempted to divide by zero.");
}

TEST_F(Gestures_Frames, AHandlerThatRaisesIsLoggedAndTheNextOneIsCalled)
{
    QuarnEngine::GameObject* box = world->MakeBox("box", Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    auto* press = box->AddComponent<Gestures::PressGesture>();
    // Added before the journalling handler and so called first; with the order reversed the test
    // would not show that the calls go on after an exception.
    press->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(mr::StringFromUtf8("x"), &RaisingHandler));
    Listen(press, "after");
    world->Tap(1, Pixel(160.0f, 240.0f), 1);
    world->Frames(2);
    // Both entries come from one press, so the exception was caught around the single handler and
    // did not end the whole call.
    EXPECT_EQ(Journal(), std::vector<std::string>({"raised", "after"}));
    EXPECT_EQ(gameplaytest::LoggedExceptions(),
              std::vector<std::string>({"DivideByZeroException: Attempted to divide by zero."}));
}
}  // namespace
