// The button gates on real frames of the gameplay harness: each variant's
// update-button table over (open, ready, kind, hero in the area) from
// either button state, the trigger messages, the checks after enabling and
// later, the door's way in and out and the portal's width on the virtual
// clock, the enter command's data and a second press, the passage's locked
// sign and the hero's control, the high buttons, GatesOpened and the gate's
// GateStateChanged. The interface around the gates is GateDoubles'; the
// engine makes no animators, canvas groups or canvases yet, so the gates
// here have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using gameplaytest::HubEvents;
using gatetest::ButtonDouble;
using gatetest::GateDoubles;
using gatetest::GateLogTexts;
using herotest::HeroDoubles;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The alias lets an expected log be written as a braced list inside a check macro. Such a list
// also needs its own parentheses, as in (Lines{"a", "b"}), because the preprocessor would
// otherwise split it at its commas.
typedef std::vector<std::string> Lines;

enum class Variant
{
    Door,
    Portal,
    Passage,
};

// The text is also the name Make gives the gate object, and the expected walk lines end in it
// ("walk in door", "walk out portal"), so a change here has to be made in those expectations too.
const char* VariantName(Variant variant)
{
    switch (variant)
    {
    case Variant::Door: return "door";
    case Variant::Portal: return "portal";
    case Variant::Passage: return "passage";
    }
    // Reached only by a value outside the enum; it keeps the function from running off its end.
    return "";
}

// A gate object of one variant: the MapGate, its area (a trigger box), the
// variant, its enter button (with a button and graphic stand-in) under a
// "Canvas" object, the passage's mark and locked sign.
struct TestGate
{
    // The gate is set for every variant, but just one of door, portal and passage is, and Update
    // picks its target by that. The mark and sign exist only for a passage and the opening only
    // for a portal; elsewhere they stay null. None of these pointers owns its object, so they must
    // not be used once Object() has been destroyed.
    MapGate* gate = nullptr;
    MapGateDoor* door = nullptr;
    MapGatePortal* portal = nullptr;
    MapGatePassage* passage = nullptr;
    QuarnEngine::GameObject* button = nullptr;
    QuarnEngine::GameObject* mark = nullptr;
    QuarnEngine::GameObject* sign = nullptr;
    QuarnEngine::RectTransform* opening = nullptr;

    QuarnEngine::GameObject* Object() const { return gate->get_gameObject(); }
    // This reads the button's own active flag and not its state in the hierarchy, so the result
    // depends on what the gate did to the button and not on its parents.
    bool Shown() const { return button->get_activeSelf().IsTrue(); }
    // Forwards to whichever variant is set. The passage is the fallback and is not tested for
    // null, so this needs a gate that came from Make.
    void Update(int32_t kind) const
    {
        if (door != nullptr)
            door->UpdateButton(kind);
        else if (portal != nullptr)
            portal->UpdateButton(kind);
        else
            passage->UpdateButton(kind);
    }
};

// The frame counts in these tests rest on a virtual clock of 50 frames a second: 1 s is 50 frames,
// 0.6 s is 30, 1.5 s is 75 and 2.5 s is 125. A different frame step would require all of them to
// be worked out again. Small margins around the counts allow for the frame on which a wait begins
// or ends.
class World_ButtonGates : public ::testing::Test
{
protected:
    // The start returns an error text that is empty on success; a failed start ends the set-up
    // here and the test body does not run. The world comes first because the doubles are built on
    // it.
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->MakeMainCamera(Vector2(0.0f, 0.0f), 4.8f);
        heroes = std::make_unique<HeroDoubles>(*world);
        gates = std::make_unique<GateDoubles>(*world);
        gravity = std::make_unique<herotest::ZeroGravity>();
        // Level 9101 becomes the current level below, and 9102 is the target that Make gives each
        // gate, so both need a row in the table.
        GateDoubles::LoadLevelTable({{9101, 91}, {9102, 91}});
        LevelStateManager::Instance()->SetCurrentLevel(9101);
        controller = LevelController::Instance();
        // The level controller stops listening for the length of a test, so the hub events sent
        // here do not set it to work. The pointer is kept because TearDown registers it again.
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(controller));
        // Ready is the normal state for a test, since an open gate's button changes only then. A
        // test that needs a running scene change clears the flag itself and sets it back.
        GameFlow::Settings()->ready = Bool::From(true);
        // Only GateEntered is recorded, so HubEvents() counts entries alone and the KeyCommand and
        // GatesOpened events that the tests send do not appear in it.
        world->RecordHubEvents({"GateEntered"});
    }
    // The hub and the flow settings outlive a test, so the listener, the ready flag and the
    // transition durations are put back for the next one. The doubles are then released in the
    // reverse order of their making, with the world last because they were built on it.
    void TearDown() override
    {
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(controller));
        GameFlow::Settings()->ready = Bool::From(true);
        GameFlow::Settings()->ResetTransitionDurations();
        gravity.reset();
        gates.reset();
        heroes.reset();
        world.reset();
    }

    // Builds the whole gate while its object is inactive, so that Awake and OnEnable run at the
    // final SetActive, when the area, the button and the variant's other parts are in place.
    // Activating it earlier would run them with null fields. The enable check's wait also starts
    // at that moment.
    TestGate Make(Variant variant, Vector2 at, bool open = true, bool walkPanel = false)
    {
        TestGate made;
        QuarnEngine::GameObject* object = world->MakeObject(VariantName(variant), at);
        object->SetActive(Bool::From(false));
        made.gate = object->AddComponent<MapGate>();
        made.gate->isOpen = Bool::From(open);
        made.gate->targetLevelId = 9102;
        // The area reaches 1 unit to each side of the gate: at x 0 it spans -1 to 1. A hero box
        // 0.6 wide centred there is inside, while one at x -6 (from -6.3 to -5.7) is outside.
        world->AddBox(object, Vector2(2.0f, 2.0f))->set_isTrigger(Bool::From(true));
        QuarnEngine::GameObject* canvas = world->MakeObject("Canvas", at, object);
        made.button = world->MakeObject("Button", at, canvas);
        made.button->AddComponent<ButtonDouble>();
        made.button->AddComponent<gatetest::GraphicDouble>();
        // The button starts hidden, so a button seen later was shown by the gate or by the test
        // itself.
        made.button->SetActive(Bool::From(false));
        if (walkPanel)
            gates->AddWalkPanel(object);
        switch (variant)
        {
        case Variant::Door:
            made.door = object->AddComponent<MapGateDoor>();
            made.door->enterButton = made.button;
            break;
        case Variant::Portal:
            made.portal = object->AddComponent<MapGatePortal>();
            made.portal->enterButton = made.button;
            // The width of 120 is the one the portal has to remember as its open width, and the
            // height of 40 is there to show that a width tween leaves it alone.
            made.opening = gates->MakeRect("Opening", 120.0f, 40.0f);
            made.portal->openingRect = made.opening;
            break;
        case Variant::Passage:
            made.passage = object->AddComponent<MapGatePassage>();
            made.passage->enterButton = made.button;
            // The mark hangs under the button and disappears with it, whereas the sign hangs under
            // the canvas beside the button, so the passage has to hide the sign separately.
            made.mark = world->MakeObject("Mark", at, made.button);
            made.sign = world->MakeObject("Sign", at, canvas);
            made.passage->enterMark = made.mark->AddComponent<gatetest::GraphicDouble>();
            made.passage->lockedSign = made.sign->get_transform();
            break;
        }
        object->SetActive(Bool::From(true));
        return made;
    }

    // The hero's solid collider: a box on the hero layer with the hero tag.
    QuarnEngine::GameObject* MakeHeroBox(Vector2 at)
    {
        QuarnEngine::GameObject* box = world->MakeBox("HeroBox", at, Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        // Trigger messages need a body on at least one of the two colliders, and the gates have
        // none. A kinematic body is not pushed by forces, so the hero stays where a test puts it.
        box->AddComponent<QuarnEngine::Rigidbody2D>()->set_isKinematic(Bool::From(true));
        return box;
    }

    // The listeners run inside the send, so a test can check what a command does at once, before
    // any frame has passed.
    static void PostKey(ManagedObject* data) { EventHub::Instance()->SendWithData(WorldEventType("KeyCommand"), data); }
    static ManagedObject* Key(int32_t code) { return mr::ValueBox(mr::ClassOf<int32_t>(), &code); }

    // The frame of each entry of the hero doubles' log or the gate log with the text.
    static std::vector<int> FramesOf(const std::vector<std::string>& log, const std::string& text)
    {
        // Each entry is a frame number, one space and the text: "52 walk in door" matches "walk in
        // door" and gives 52. The result is empty when nothing matches, so callers check it before
        // taking its first element.
        std::vector<int> frames;
        for (const std::string& line : log)
        {
            const size_t space = line.find(' ');
            if (line.substr(space + 1) == text)
                frames.push_back(std::stoi(line.substr(0, space)));
        }
        return frames;
    }

    // Members are destroyed from the last to the first, so declaring the world first makes it
    // outlive the doubles even without TearDown.
    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<HeroDoubles> heroes;
    std::unique_ptr<GateDoubles> gates;
    std::unique_ptr<herotest::ZeroGravity> gravity;
    LevelController* controller = nullptr;
};

// The door's and the portal's table: closed hides; open changes only while
// ready (0 shows, 1 hides, 2 follows the area, others nothing). The
// passage's: only while ready (0 shows, 1 hides, 2 follows the area, others
// nothing), its button interactable only when open.
TEST_F(World_ButtonGates, EveryVariantsButtonFollowsItsTableOverOpenReadyKindAndHeroInside)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    for (Variant variant : {Variant::Door, Variant::Portal, Variant::Passage})
    {
        // The hero never moves in this test; choosing one of the two gates is what sets "hero
        // inside".
        const TestGate inside = Make(variant, Vector2(0.0f, 0.0f));
        const TestGate outside = Make(variant, Vector2(20.0f, 0.0f));
        world->Frames(1);
        // The loops give 64 cases for each variant. No frame runs inside them, so neither a
        // trigger message nor the delayed check can change a button between its set-up and its
        // expectation.
        for (bool open : {false, true})
            for (bool ready : {false, true})
                for (int32_t kind : {0, 1, 2, 3})
                    for (bool heroInside : {false, true})
                        for (bool shownBefore : {false, true})
                        {
                            const TestGate& gate = heroInside ? inside : outside;
                            SCOPED_TRACE(std::string(VariantName(variant)) + " open " + std::to_string(open) + " ready " +
                                         std::to_string(ready) + " kind " + std::to_string(kind) + " inside " +
                                         std::to_string(heroInside) + " shown " + std::to_string(shownBefore));
                            gate.gate->isOpen = Bool::From(open);
                            gate.button->SetActive(Bool::From(shownBefore));
                            // The flag starts as the opposite of the value a shown passage button
                            // must get, so a missing write is noticed: with the gate open it
                            // starts false and has to become true.
                            gate.button->GetComponent<ButtonDouble>()->interactable = Bool::From(!open);
                            GameFlow::Settings()->ready = Bool::From(ready);
                            gate.Update(kind);
                            // The flag is cleared only around the call, so that every case, and
                            // the making of the next variant's gates, starts from the ready state.
                            GameFlow::Settings()->ready = Bool::From(true);

                            bool shown = shownBefore;
                            bool changed = false;
                            // This test comes before the ready test because a closed door or
                            // portal hides its button for every kind, even during a scene change.
                            // The passage skips it and goes by the ready flag alone.
                            if (variant != Variant::Passage && !open)
                                shown = false, changed = true;
                            else if (ready && kind <= 2)
                                shown = kind == 0 || (kind == 2 && heroInside), changed = true;
                            EXPECT_EQ(gate.Shown(), shown);
                            // Hiding writes true whatever the gate's state: an open passage that
                            // starts with false and is told the hero left must end with true.
                            // Cases that change nothing are left out.
                            if (variant == Variant::Passage && changed)
                                EXPECT_EQ(gate.button->GetComponent<ButtonDouble>()->interactable.IsTrue(), shown ? open : true);
                        }
        world->DestroyNow(inside.Object());
        world->DestroyNow(outside.Object());
    }
}

TEST_F(World_ButtonGates, TheHeroEnteringAndLeavingTheAreaShowsAndHidesTheButtonOfAnOpenGate)
{
    QuarnEngine::GameObject* hero = MakeHeroBox(Vector2(-6.0f, 0.0f));
    const TestGate door = Make(Variant::Door, Vector2(0.0f, 0.0f));
    const TestGate closed = Make(Variant::Door, Vector2(10.0f, 0.0f), false);
    world->Frames(2);
    hero->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    // A move through the transform reaches the gate only when physics next runs, so each move is
    // followed by frames before the button is read.
    world->Frames(2);
    EXPECT_TRUE(door.Shown());
    hero->get_transform()->set_position(Vector3(10.0f, 0.0f, 0.0f));
    world->Frames(2);
    EXPECT_FALSE(door.Shown()) << "left the open door";
    EXPECT_FALSE(closed.Shown()) << "a closed door's trigger messages do nothing";
    // A trigger collider of the hero's does not count.
    hero->GetComponent<QuarnEngine::BoxCollider2D>()->set_isTrigger(Bool::From(true));
    hero->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
    world->Frames(2);
    EXPECT_FALSE(door.Shown());
}

TEST_F(World_ButtonGates, AHeroStandingInTheAreaAtTheStartSeesTheButtonOnlyAtTheCheckAfterTheFadeIn)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    const struct
    {
        Variant variant;
        Vector2 at;
        // The delay after enabling in frames: 2 s times 50 is 100 for door and portal, 2.5 s times
        // 50 is 125 for the passage.
        int checkFrame;
    } rows[] = {{Variant::Door, {0.0f, 0.0f}, 100}, {Variant::Portal, {0.0f, 0.0f}, 100}, {Variant::Passage, {0.0f, 0.0f}, 125}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(VariantName(row.variant));
        GameFlow::Settings()->ready = Bool::From(false);
        // Taken before Make, because the delay runs from the activation at the end of Make.
        const int start = world->FrameNumber();
        const TestGate gate = Make(row.variant, row.at);
        // The hero's trigger message falls within these 60 frames, and the cleared flag makes the
        // gate ignore it. No second message follows, as the hero does not move, so only the
        // delayed check can show the button.
        world->Frames(60);
        EXPECT_FALSE(gate.Shown()) << "the trigger message came during the fade-in";
        GameFlow::Settings()->ready = Bool::From(true);
        // The check, within a frame of its time.
        world->Frames(row.checkFrame - 3 - (world->FrameNumber() - start));
        // For the door, 60 frames have passed and 100 - 3 - 60 = 37 more were run, so this is
        // frame 97. The five frames below lead to 102, so the check must fall between the two. For
        // the passage they are 122 and 127.
        EXPECT_FALSE(gate.Shown());
        world->Frames(5);
        EXPECT_TRUE(gate.Shown()) << "the delayed check";
        world->DestroyNow(gate.Object());
    }
}

TEST_F(World_ButtonGates, TheCheckLaterWaitsItsSecondsWhileReadyAndRunsAtOnceOtherwise)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    for (Variant variant : {Variant::Door, Variant::Portal, Variant::Passage})
        for (bool ready : {true, false})
        {
            SCOPED_TRACE(std::string(VariantName(variant)) + (ready ? " ready" : " not ready"));
            const TestGate gate = Make(variant, Vector2(0.0f, 0.0f));
            // This goes past the latest check after enabling, at frame 125. Otherwise that check
            // could show the button during the wait measured below.
            world->Frames(130);
            gate.button->SetActive(Bool::From(false));
            GameFlow::Settings()->ready = Bool::From(ready);
            if (gate.door != nullptr)
                gate.door->StartCheckLater();
            else if (gate.portal != nullptr)
                gate.portal->StartCheckLater();
            else
                gate.passage->StartCheckLater();
            if (!ready)
            {
                // At once, but a scene change keeps the button as it is.
                EXPECT_FALSE(gate.Shown());
                // Set back before the continue, or the next variant's gate would be made and run
                // in the middle of a scene change.
                GameFlow::Settings()->ready = Bool::From(true);
                world->DestroyNow(gate.Object());
                continue;
            }
            // 1.5 s is 75 frames for the passage, 1 s is 50 for the others. The button must still
            // be hidden 2 frames before that and shown 1 frame after it: 48 and 51 for the door.
            const int wait = variant == Variant::Passage ? 75 : 50;
            world->Frames(wait - 2);
            EXPECT_FALSE(gate.Shown());
            world->Frames(3);
            EXPECT_TRUE(gate.Shown());
            world->DestroyNow(gate.Object());
        }
}

TEST_F(World_ButtonGates, TheDoorOpensWalksTheHeroInClosesAndEntersOnItsOneSecondSteps)
{
    herotest::HeroParts hero = heroes->MakeHero();
    const TestGate door = Make(Variant::Door, Vector2(0.0f, 0.0f), true, true);
    world->Frames(1);
    // The command is taken only while the button is active, so it is shown by hand instead of
    // waiting for a check.
    door.button->SetActive(Bool::From(true));
    herotest::PartLog().clear();
    const int start = world->FrameNumber();
    PostKey(Key(kGateEnterKeyCode));
    // Both sounds are there before a frame has run: the press plays its own sound and the door's
    // routine runs up to its first wait inside the send.
    EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx GateEnter", "sfx DoorOpen"}));
    // A second press during the routine: a second routine, but one entry.
    world->Frames(10);
    PostKey(Key(kGateEnterKeyCode));
    // The second routine ends about 10 frames after the first, near frame 110, so 130 frames are
    // enough for either; the loop stops at the first entry.
    for (int i = 0; i < 130; ++i)
    {
        world->Frames(1);
        if (!HubEvents().empty())
            break;
    }
    ASSERT_EQ(HubEvents(), (Lines{"GateEntered"}));
    // The walk adds no time of its own: it starts at frame 50 and the routine's second wait of 50
    // frames runs alongside it, which makes 100.
    EXPECT_NEAR(world->FrameNumber() - start, 100, 2) << "1 s open, the walk, 1 s, close and enter";
    const std::vector<int> walks = FramesOf(gatetest::GateLog(), "walk in door");
    ASSERT_FALSE(walks.empty());
    EXPECT_NEAR(walks[0] - start, 50, 2);
    // These frames carry the second routine past its own end, so that a second entry would show up
    // in the count.
    world->Frames(20);
    EXPECT_EQ(HubEvents().size(), 1u) << "the second routine's Enter is ignored";
    // The order shows the routines overlapping: the second press at frame 10 opens the door again
    // long before the first routine closes it near frame 100, and the second close follows about
    // 10 frames later.
    EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx GateEnter", "sfx DoorOpen", "sfx GateEnter", "sfx DoorOpen",
                                                 "sfx DoorClose", "sfx DoorClose"}));
    EXPECT_TRUE(herotest::PartLogOf("sprite tint").empty()) << "the hero is hidden on arrival only";
    (void)hero;
}

TEST_F(World_ButtonGates, TheDoorsArrivalHidesTheHeroWhileItOpensThenWalksItOutAndClosesWithoutEntering)
{
    herotest::HeroParts hero = heroes->MakeHero();
    const TestGate door = Make(Variant::Door, Vector2(0.0f, 0.0f), true, true);
    world->Frames(1);
    herotest::PartLog().clear();
    const int start = world->FrameNumber();
    MapGate::PlayArrival(door.gate);
    // The arrival takes two waits of 50 frames, so 110 frames include the closing and leave a few
    // in which a wrong entry would appear.
    world->Frames(110);
    // The last number is the alpha, so this line is the hero made transparent. It is set again on
    // each frame of the wait, hence about 50 entries.
    const std::vector<std::string> hides = herotest::PartLogOf("sprite tint 1 1 1 0");
    EXPECT_NEAR(static_cast<int>(hides.size()), 50, 1) << "every frame of the first second";
    const std::vector<int> walks = FramesOf(gatetest::GateLog(), "walk out door");
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_NEAR(walks[0] - start, 50, 2);
    // There is no GateEnter sound here, because that one belongs to the enter command and not to
    // the door's routine.
    EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx DoorOpen", "sfx DoorClose"}));
    EXPECT_TRUE(HubEvents().empty());
    (void)hero;
}

TEST_F(World_ButtonGates, TheEnterCommandIsKey101InAnyNumberFormAndAnythingElseIsIgnoredQuietly)
{
    // A number counts in whatever form it is boxed or written, while text that is no number, null
    // and other types must be ignored without an exception. The vector's first component is 101 on
    // purpose: code that read the boxed bytes as a float without looking at the type would take it
    // for the enter key.
    const struct
    {
        const char* what;
        ManagedObject* data;
        bool enters;
    } rows[] = {
        {"int 101", Key(kGateEnterKeyCode), true},
        {"float 101", [] { const float f = 101.0f; return mr::ValueBox(mr::ClassOf<float>(), &f); }(), true},
        {"text 101", mr::StringFromUtf8("101"), true},
        {"int 32", Key(32), false},
        {"text E", mr::StringFromUtf8("E"), false},
        {"null", nullptr, false},
        {"a vector", [] { const Vector3 v(101.0f, 0.0f, 0.0f); return mr::ValueBox(mr::ClassOf<Vector3>(), &v); }(), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The passage enters within the command itself, so the entry can be counted right after
        // the post. Each row gets a new gate because one that has entered ignores a further Enter.
        const TestGate passage = Make(Variant::Passage, Vector2(0.0f, 0.0f));
        world->Frames(1);
        passage.button->SetActive(Bool::From(true));
        // The passage takes the command only with its mark active as well, so the button alone
        // would not be enough.
        passage.mark->SetActive(Bool::From(true));
        HubEvents().clear();
        gameplaytest::LoggedExceptions().clear();
        PostKey(row.data);
        EXPECT_EQ(HubEvents().size(), row.enters ? 1u : 0u);
        EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
        // A hidden mark takes no command.
        passage.mark->SetActive(Bool::From(false));
        // The rows that did not enter above are the telling ones here, since a gate that has
        // already entered would ignore the key anyway.
        HubEvents().clear();
        PostKey(Key(kGateEnterKeyCode));
        EXPECT_TRUE(HubEvents().empty());
        world->DestroyNow(passage.Object());
    }
}

TEST_F(World_ButtonGates, AClosedPassageShowsItsDisabledButtonWithTheLockedSignOnlyWhenItsGateAsks)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    // An open gate switches the mark on and the sign off. A closed gate that asks for the sign
    // switches it on and leaves the mark as it was. A closed gate that does not ask touches
    // neither, so in the fourth row a sign that was already on stays on.
    const struct
    {
        bool open;
        bool lockedSign;
        bool markBefore, signBefore;
        bool mark, sign;
        bool interactable;
    } rows[] = {
        {false, true, true, false, true, true, false},
        {false, true, false, false, false, true, false},
        {false, false, true, false, true, false, false},
        {false, false, false, true, false, true, false},
        {true, true, false, true, true, false, true},
    };
    const TestGate passage = Make(Variant::Passage, Vector2(0.0f, 0.0f));
    world->Frames(1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string("open ") + std::to_string(row.open) + " sign " + std::to_string(row.lockedSign) +
                     " before " + std::to_string(row.markBefore) + std::to_string(row.signBefore));
        passage.gate->isOpen = Bool::From(row.open);
        passage.gate->showLockedSign = Bool::From(row.lockedSign);
        passage.mark->SetActive(Bool::From(row.markBefore));
        passage.sign->SetActive(Bool::From(row.signBefore));
        // This kind shows the button without querying the area, so the outcome depends only on the
        // gate's two flags and the states set above.
        passage.passage->UpdateButton(kGateButtonHeroEntered);
        EXPECT_TRUE(passage.Shown());
        EXPECT_EQ(passage.button->GetComponent<ButtonDouble>()->interactable.IsTrue(), row.interactable);
        EXPECT_EQ(passage.mark->get_activeSelf().IsTrue(), row.mark);
        EXPECT_EQ(passage.sign->get_activeSelf().IsTrue(), row.sign);
    }
    // Leaving hides button and sign; the passage says so in the log.
    gameplaytest::LoggedInfos().clear();
    passage.passage->UpdateButton(kGateButtonHeroLeft);
    EXPECT_FALSE(passage.Shown());
    EXPECT_FALSE(passage.sign->get_activeSelf().IsTrue());
    EXPECT_EQ(gameplaytest::LoggedInfos(), (Lines{kPassageLeaveLog}));
    // Its button's own graphic was made transparent when it was enabled.
    EXPECT_EQ(GateLogTexts().front(), "graphic Button 1 1 1 0");
}

TEST_F(World_ButtonGates, ThePassageFollowsTheHerosControl)
{
    herotest::HeroParts hero = heroes->MakeHero();
    const TestGate passage = Make(Variant::Passage, Vector2(0.0f, 0.0f));
    world->Frames(2);
    // Hidden by hand after the first frames, so that only the change of control below can bring it
    // back; the enable check is still far off.
    passage.button->SetActive(Bool::From(false));
    hero.hero->SetControl(Bool::From(true));
    EXPECT_TRUE(passage.Shown()) << "control: a check finds the hero in the area";
    hero.hero->SetControl(Bool::From(false));
    EXPECT_FALSE(passage.Shown()) << "no control: the shown button goes";
}

TEST_F(World_ButtonGates, HighGatesPlaceTheirButtonsFromThreeUnitsUp)
{
    // The limit itself counts as high: 2.9 leaves both buttons where they are and 3.0 moves them.
    for (float y : {2.9f, 3.0f})
    {
        SCOPED_TRACE(y);
        // The door's button takes its parent's high anchor.
        QuarnEngine::GameObject* object = world->MakeObject("door", Vector2(0.0f, y));
        // This door is built by hand because Make adds no anchor, and the anchor has to be under
        // the button's parent before the activation, which is when the door places its button.
        object->SetActive(Bool::From(false));
        object->AddComponent<MapGate>();
        QuarnEngine::GameObject* canvas = world->MakeObject("Canvas", Vector2(0.0f, y), object);
        QuarnEngine::GameObject* button = world->MakeObject("Button", Vector2(0.0f, y), canvas);
        QuarnEngine::GameObject* anchor = world->MakeObject(kGateButtonHighAnchor, Vector2(0.0f, y), canvas);
        anchor->get_transform()->set_localPosition(Vector3(5.0f, -40.0f, 0.0f));
        object->AddComponent<MapGateDoor>()->enterButton = button;
        object->SetActive(Bool::From(true));
        const Vector3 door = button->get_transform()->get_localPosition();
        EXPECT_EQ(door.x, y >= 3.0f ? 5.0f : 0.0f);
        EXPECT_EQ(door.y, y >= 3.0f ? -40.0f : 0.0f);
        // The passage's moves 80 down at its start.
        const TestGate passage = Make(Variant::Passage, Vector2(0.0f, y));
        // The passage places its button at its start, on the first frame, so a position set after
        // the activation is still the one it moves. With y 10 a high gate gives 10 - 80 = -70, and
        // x and z are kept.
        passage.button->get_transform()->set_localPosition(Vector3(7.0f, 10.0f, 1.0f));
        world->Frames(1);
        const Vector3 moved = passage.button->get_transform()->get_localPosition();
        EXPECT_EQ(moved.x, 7.0f);
        EXPECT_EQ(moved.y, y >= 3.0f ? -70.0f : 10.0f);
        EXPECT_EQ(moved.z, 1.0f);
        world->DestroyNow(object);
        world->DestroyNow(passage.Object());
    }
}

TEST_F(World_ButtonGates, GatesOpenedOpensSilentlyAndThePassageChecksTheHeroOneAndAHalfSecondsLater)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    const TestGate door = Make(Variant::Door, Vector2(0.0f, 0.0f), false);
    const TestGate passage = Make(Variant::Passage, Vector2(0.0f, 0.0f), false);
    door.Object()->AddComponent<gatetest::StateChangeRecorder>();
    passage.Object()->AddComponent<gatetest::StateChangeRecorder>();
    // Past the passage's check at frame 125, which shows the closed gate's disabled button because
    // the hero is there; the next line hides it again.
    world->Frames(130);
    passage.button->SetActive(Bool::From(false));
    gatetest::GateLog().clear();
    EventHub::Instance()->Send(WorldEventType("GatesOpened"));
    EXPECT_TRUE(door.gate->isOpen.IsTrue());
    EXPECT_TRUE(passage.gate->isOpen.IsTrue());
    // The recorders on both objects would have logged the message. The passage's later check
    // therefore comes from its own hub listener and not from GateStateChanged.
    EXPECT_TRUE(GateLogTexts().empty()) << "no GateStateChanged";
    // The wait is 1.5 s or 75 frames, so the button is still hidden at frame 73 and shown by frame
    // 76.
    world->Frames(73);
    EXPECT_FALSE(passage.Shown());
    world->Frames(3);
    EXPECT_TRUE(passage.Shown());
    EXPECT_TRUE(passage.button->GetComponent<ButtonDouble>()->interactable.IsTrue());
}

TEST_F(World_ButtonGates, GateStateChangedReachesThePortalsAndThePassagesCheckLater)
{
    MakeHeroBox(Vector2(0.0f, 0.0f));
    const TestGate passage = Make(Variant::Passage, Vector2(0.0f, 0.0f), false);
    world->Frames(130);
    passage.button->SetActive(Bool::From(false));
    // Unlike the GatesOpened event, SetOpen sends GateStateChanged, and that message is what
    // starts the wait of 75 frames.
    passage.gate->SetOpen(Bool::From(true));
    world->Frames(73);
    EXPECT_FALSE(passage.Shown());
    world->Frames(3);
    EXPECT_TRUE(passage.Shown()) << "1.5 s after the message";
}

TEST_F(World_ButtonGates, ThePortalsOpeningTweensItsWidthOverSixTenthsOfASecondWithoutAnAnimator)
{
    const TestGate portal = Make(Variant::Portal, Vector2(0.0f, 0.0f));
    world->Frames(1);
    EXPECT_EQ(portal.portal->openWidth, 120.0f);
    EXPECT_TRUE(portal.portal->shown.IsTrue()) << "the first enable shows an open gate at once";
    EXPECT_EQ(GateDoubles::RectWidth(portal.opening), 120.0f);
    herotest::PartLog().clear();

    // Closed: 1 s later the width tweens from 120 to 0 over 0.6 s, its
    // height kept.
    portal.gate->SetOpen(Bool::From(false));
    std::vector<float> widths;
    // The wait of 50 frames and the tween of 30 end near frame 80, so 100 frames hold the whole
    // change and some frames at rest after it.
    for (int i = 0; i < 100; ++i)
    {
        world->Frames(1);
        widths.push_back(GateDoubles::RectWidth(portal.opening));
    }
    EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx PortalClose"}));
    EXPECT_FALSE(portal.portal->shown.IsTrue());
    EXPECT_EQ(widths.back(), 0.0f);
    EXPECT_EQ(GateDoubles::RectHeight(portal.opening), 40.0f);
    // The first width below 120 is the tween's first step and the first exact 0 is its end. The
    // check of the last width above makes sure that there is such a 0.
    const auto first = std::find_if(widths.begin(), widths.end(), [](float w) { return w < 120.0f; });
    const auto last = std::find(widths.begin(), widths.end(), 0.0f);
    ASSERT_NE(first, widths.end());
    EXPECT_NEAR(first - widths.begin(), 50, 3) << "the check 1 s after the message";
    EXPECT_NEAR(last - first, 30, 1) << "0.6 s";
    // Each step lies on the value tween's curve (easing 21) between 120 and 0.
    const TweenCurve curve = TweenCurveFor(static_cast<int32_t>(kEasingValueDefault));
    for (auto it = first; it != last; ++it)
    {
        // The first changed width is step 1 of 30, not step 0, so its progress is 1/30; the step
        // at index 14 has 15/30, half the time.
        const float progress = static_cast<float>(it - first + 1) / 30.0f;
        EXPECT_NEAR(*it, curve(120.0f, 0.0f, progress), 0.5f) << "step " << (it - first);
    }

    // Open again: from 0 to 120.
    portal.gate->SetOpen(Bool::From(true));
    world->Frames(100);
    EXPECT_EQ(GateDoubles::RectWidth(portal.opening), 120.0f);
    EXPECT_EQ(herotest::PartLogOf("sfx"), (Lines{"sfx PortalClose", "sfx PortalOpen"}));
}

TEST_F(World_ButtonGates, ThePortalWalksInAndEntersASecondAfterTheCommandAndNarrowsAShutGateAfterItsArrival)
{
    const TestGate portal = Make(Variant::Portal, Vector2(0.0f, 0.0f), true, true);
    world->Frames(1);
    portal.button->SetActive(Bool::From(true));
    const int start = world->FrameNumber();
    PostKey(Key(kGateEnterKeyCode));
    EXPECT_EQ(GateLogTexts(), (Lines{"walk in portal"}));
    EXPECT_TRUE(herotest::PartLogOf("sfx").empty()) << "the portal plays no sound of its own";
    // The entry is due after 50 frames; the limit of 80 only keeps a portal that never enters from
    // looping for ever.
    for (int i = 0; i < 80 && HubEvents().empty(); ++i)
        world->Frames(1);
    EXPECT_EQ(HubEvents(), (Lines{"GateEntered"}));
    EXPECT_NEAR(world->FrameNumber() - start, 50, 2);

    // The arrival: shown open at once, the walk out, and at its end a
    // closed gate narrows the portal.
    const TestGate shut = Make(Variant::Portal, Vector2(10.0f, 0.0f), false, true);
    world->Frames(1);
    // A closed gate's first enable sets the width to 0 at once: a tween from 120 would still be
    // running after one frame.
    EXPECT_EQ(GateDoubles::RectWidth(shut.opening), 0.0f);
    gatetest::GateLog().clear();
    MapGate::PlayArrival(shut.gate);
    EXPECT_EQ(GateDoubles::RectWidth(shut.opening), 120.0f);
    EXPECT_EQ(GateLogTexts(), (Lines{"walk out portal"}));
    auto* panel = shut.Object()->get_transform()->FindComponentInChildren<gatetest::WalkPanelDouble>();
    // The walk is ended by hand, and that end is what lets the portal look at its gate and narrow.
    panel->FinishWalk();
    // Enough for the 30 frames of the tween but not for a further wait of 1 s, so the narrowing
    // has to begin as soon as the walk ends.
    world->Frames(40);
    EXPECT_EQ(GateDoubles::RectWidth(shut.opening), 0.0f);
}
}  // namespace
