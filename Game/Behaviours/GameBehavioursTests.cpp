// The game's small behaviours, the pointer, the debug keys, the overlay and
// the analytics events on real frames of the player loop with a virtual
// clock; the gameplay world, the visuals and the interface are test doubles
// installed in the game core's tables.
#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Game/Behaviours/GameDiagnostics.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "ScriptingAPI/ManagedAnalytics.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"

using namespace behaviourtest;
using Obj = QuarnEngine::GameObject;

namespace
{
// The doubles of the world and the interface: what they were asked, with
// the scripting clock.
struct Doubles
{
    // An id without an entry is answered with null, which is how a test ends the level's sequence
    // of ids.
    std::map<int32_t, ManagedObject*> levelObjects;
    bool motorMoving = true;
    // A balance, not a flag: a show adds one and a hide takes one away, so a repeated show would
    // read 2 and an unmatched hide -1.
    int overlayShown = 0;
    float rectWidth = 0.0f, rectHeight = 0.0f;
    bool hasScaler = false;
    float scalerPixelsPerUnit = 100.0f;
    std::map<ManagedObject*, std::string> labels;
    int labelWrites = 0;
};
// The service tables hold plain function pointers, which can carry no state of their own, so the
// doubles reach their state through this one static object.
Doubles& Double()
{
    static Doubles doubles;
    return doubles;
}

std::string Clock()
{
    char text[32];
    // Two decimals make the times comparable as text, without float noise in the expected lines.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(QuarnEngine::Time::get_time()));
    return text;
}

ManagedObject* FindLevelObject(int32_t id)
{
    // Recorded before the lookup, so a request for a missing id leaves its line too.
    Seen().lines.push_back("find " + std::to_string(id) + " @" + Clock());
    const auto found = Double().levelObjects.find(id);
    return found != Double().levelObjects.end() ? found->second : nullptr;
}
void SetHeroControl(bool control, bool keepMoving)
{
    // The two digits are control, then keepMoving: "control 10" gives control without keeping the
    // movement.
    Seen().lines.push_back(std::string("control ") + (control ? "1" : "0") + (keepMoving ? "1" : "0") + " @" + Clock());
}
void HeroScriptedMove(ManagedObject*, bool, bool, float x, float y)
{
    char text[64];
    // %g drops trailing zeros, so a target at 4.0 and 2.0 is written as "move 4,2".
    std::snprintf(text, sizeof text, "move %g,%g", static_cast<double>(x), static_cast<double>(y));
    Seen().lines.push_back(std::string(text) + " @" + Clock());
}
bool HeroMotorMoving(ManagedObject*)
{
    // Records the frame number instead of the clock, because the walk's checks are tied to frame
    // numbers.
    Seen().lines.push_back("motor? frame " + std::to_string(QuarnEngine::Time::get_frameCount()));
    return Double().motorMoving;
}
void ShowOverlay() { ++Double().overlayShown; }
void HideOverlay() { --Double().overlayShown; }
bool PixelsPerUnit(QuarnEngine::Component*, float* value)
{
    *value = Double().scalerPixelsPerUnit;
    // The value is written in either case; the return value alone tells the caller whether a
    // scaler exists.
    return Double().hasScaler;
}
void SetRectSize(QuarnEngine::Component*, float width, float height)
{
    Double().rectWidth = width;
    Double().rectHeight = height;
}
void SetLabelText(ManagedObject* label, ManagedString* text)
{
    Double().labels[label] = Utf8(text);
    // The map keeps just the last text of a label, so the writes are counted separately to show
    // how often labels are refreshed.
    ++Double().labelWrites;
}

// At file scope because the tables are installed by address and have to outlive each fixture
// object.
GameWorldServices s_World;
GameUiServices s_Ui;

class Game_Behaviours : public BehaviourFramesTest
{
protected:
    void SetUp() override
    {
        BehaviourFramesTest::SetUp();
        // The doubles are static and outlast a test; without this reset the next test would see
        // old counts and pointers to objects of an earlier scene.
        Double() = Doubles();
        // Value-initialising first leaves every entry that is not assigned below null, whatever an
        // earlier test put there.
        s_World = GameWorldServices{};
        s_World.findLevelObject = &FindLevelObject;
        s_World.setHeroControl = &SetHeroControl;
        s_World.heroScriptedMove = &HeroScriptedMove;
        s_World.heroMotorMoving = &HeroMotorMoving;
        SetGameWorldServices(&s_World);
        s_Ui = GameUiServices{};
        s_Ui.showScreenOverlay = &ShowOverlay;
        s_Ui.hideScreenOverlay = &HideOverlay;
        s_Ui.canvasPixelsPerUnit = &PixelsPerUnit;
        s_Ui.setRectSize = &SetRectSize;
        s_Ui.setLabelText = &SetLabelText;
        SetGameUiServices(&s_Ui);
    }
};

// Static because the delegate is made from a plain function that captures nothing; the test sets
// it to zero before use.
int s_ActionRuns = 0;
void CountAction(ManagedObject*) { ++s_ActionRuns; }
}  // namespace

TEST_F(Game_Behaviours, ADelayedActionRunsOnceAfterItsScaledSecondsAndRefusesAReset)
{
    Obj* host = MakeObject("Host");
    auto* script = host->AddComponent<CoroutineHelpers>();
    s_ActionRuns = 0;
    GameAction* action = mr::DelegateFromFunction<GameAction>(static_cast<ManagedObject*>(static_cast<QuarnEngine::Object*>(host)), &CountAction);
    System::Collections::IEnumerator* routine = CoroutineHelpers::DelayedAction(nullptr, action, 0.5f);
    script->StartCoroutine(routine);
    Frames(14);  // 0.47 s
    // A default frame lasts 1/30 s: 14 frames make 0.47 s, just short of the 0.5 s delay, and two
    // more make 0.53 s. Stopping on either side avoids frame 15, where rounding would decide.
    EXPECT_EQ(s_ActionRuns, 0);
    Frames(2);
    EXPECT_EQ(s_ActionRuns, 1);
    // Another full second shows that the action is not repeated.
    Frames(30);
    EXPECT_EQ(s_ActionRuns, 1);
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] {
                  // The routine is known only as an IEnumerator, so Reset is reached through the
                  // interface table of its class.
                  mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(routine, mr::ClassOf<System::Collections::IEnumerator>())
                      ->Reset(routine);
              })), "NotSupportedException");
}

TEST_F(Game_Behaviours, DelayedMessagesReachLiveTargetsAndWarnOnceForAGoneOne)
{
    Obj* host = MakeObject("Trigger");
    auto* hostScript = host->AddComponent<CoroutineHelpers>();
    Obj* kept = MakeObject("Kept");
    kept->AddComponent<MessageProbe>();
    Obj* gone = MakeObject("Gone");
    gone->AddComponent<MessageProbe>();

    DelayedMessageStarter* once = mr::New<DelayedMessageStarter>();
    once->Construct();
    once->once = Bool::From(true);
    // The method name is left alone, so the lines and the warning expected below carry the default
    // name.
    for (Obj* target : {kept, gone})
    {
        DelayedMessage* message = mr::New<DelayedMessage>();
        message->Construct();
        message->target = target;
        // Six frames long at 1/30 s; the ten frames run below pass it with room to spare.
        message->delay = 0.2f;
        once->messages->Add(message);
    }
    once->Run(hostScript);
    once->Run(hostScript);  // once and fired: nothing more
    // Destroyed after its coroutine has started and before the delay ends: the target is alive at
    // the start and gone at the moment of sending, which is the case that must warn.
    QuarnEngine::Object::DestroyNow(gone);
    Frames(10);
    EXPECT_EQ(Seen().lines, std::vector<std::string>({"Kept.OnDelayedMessage(Trigger)"}));
    ASSERT_EQ(Seen().warnings.size(), 1u);
    // The warning has to name the message, the host object and the host's class, so that the
    // broken reference can be found in a scene.
    EXPECT_NE(Seen().warnings[0].find("\"OnDelayedMessage\" is gone (host Trigger, CoroutineHelpers)"), std::string::npos);
    EXPECT_NE(Seen().warnings[0].find(" @ Trigger"), std::string::npos);

    // Without once, every run starts every message again.
    Seen().lines.clear();
    // Drops the message whose target is destroyed. One message is left, and two runs must give two
    // lines. The starter's fired flag is still set from before, so this also shows that fired
    // alone does not block a run.
    once->messages->RemoveAt(1);
    once->once = Bool::From(false);
    once->Run(hostScript);
    once->Run(hostScript);
    Frames(10);
    EXPECT_EQ(Seen().lines.size(), 2u);
}

TEST_F(Game_Behaviours, ThePollerRevealsIdsEveryHalfSecondFromOneSecondAndStopsAtTheFirstMissingId)
{
    for (int32_t id : {0, 1, 2})
        Double().levelObjects[id] = MakeObject(("Piece" + std::to_string(id)).c_str());
    Obj* host = MakeObject("Poller");
    host->AddComponent<RepeatingLevelPoller>();
    // 0.25 has an exact binary form, so the poller's times fall on frame boundaries and the
    // two-decimal texts match.
    Frames(1, 0.25);  // Start
    // The poller's delay counts from the frame that ran Start, so the expected times are taken
    // relative to it.
    const double started = Now();
    // 16 frames cover 4 s. The four requests fall at 1.0, 1.5, 2.0 and 2.5 s, and the remaining
    // 1.5 s would hold three more if the missing id did not cancel the repetition.
    Frames(16, 0.25);
    std::vector<std::string> expected;
    // Three existing ids plus the first missing one: id 3 is expected 2.5 s after the start.
    for (int32_t id = 0; id < 4; ++id)
    {
        char line[48];
        std::snprintf(line, sizeof line, "find %d @%.2f", static_cast<int>(id), started + 1.0 + 0.5 * id);
        expected.push_back(line);
    }
    // Objects without a sprite are skipped; the next id is asked all the same;
    // the missing id 3 cancels the rest.
    EXPECT_EQ(Seen().lines, expected);
}

TEST_F(Game_Behaviours, TheRevealDisplayShowsFourOfTheNinthRowAndNothingOfARowWithoutBest)
{
    SaveManager* save = SaveManager::Instance();
    // Fresh data, so that only the results written here decide what is shown.
    save->data = SaveManager::NewSaveData(Text("device"));
    for (int32_t group = 1; group <= 9; ++group)
        save->data->groups->set_Item(SaveKey(group), GroupRecord::New());
    // Rows count from 0 and groups from 1, so group 1 is row 0 and group 9 is row 8. A best of 2
    // shows two objects in row 0, while a best of 1 is enough for four in row 8.
    save->UpdateGroupBest(1, 2, Bool::From(false));
    save->UpdateGroupBest(9, 1, Bool::From(false));
    Obj* display = MakeObject("Display");
    auto* show = display->AddComponent<SaveStateShowObject>();
    show->rows = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    std::vector<std::vector<Obj*>> rows(9);
    for (int32_t i = 0; i < 9; ++i)
    {
        SaveStateRow* row = mr::New<SaveStateRow>();
        row->Construct();
        // Six objects at heights 0 to 5, more than any row may show, so the limit by result can be
        // told from the limit by height.
        for (int32_t j = 0; j < 6; ++j)
        {
            Obj* object = MakeObject("Star");
            object->get_transform()->set_position(QuarnEngine::Vector3{0.0f, static_cast<float>(j), 0.0f});
            object->SetActive(Bool::From(false));
            row->objects->Add(object);
            rows[i].push_back(object);
        }
        show->rows->Add(row);
    }
    auto activeCount = [&](int32_t row) {
        int count = 0;
        for (Obj* object : rows[row])
            count += object->get_activeSelf().IsTrue() ? 1 : 0;
        return count;
    };
    // 10 lies above every object, so height holds nothing back and the saved results alone set the
    // counts.
    show->RevealTo(10.0f);
    EXPECT_EQ(activeCount(0), 2);
    EXPECT_EQ(activeCount(1), 0);
    EXPECT_EQ(activeCount(8), 4);
    // Below the value only.
    show->RevealTo(1.0f);
    // The same row showed four objects a moment ago: a lower value also hides, it does not merely
    // stop adding.
    EXPECT_EQ(activeCount(8), 2);
    show->HideAll();
    EXPECT_EQ(activeCount(0) + activeCount(8), 0);

    // Through the value tween on frames: from 0 to 5 over one second.
    Obj* from = MakeObject("From");
    Obj* to = MakeObject("To");
    // The first marker stays at height 0, so the difference between the markers gives the tween
    // its range.
    to->get_transform()->set_position(QuarnEngine::Vector3{0.0f, 5.0f, 0.0f});
    show->fromMarker = from->get_transform();
    show->toMarker = to->get_transform();
    show->duration = 1.0f;
    show->StartReveal();
    // Three frames are 0.1 s, too early for the full row; the 40 frames after them add 1.33 s and
    // carry the tween past its one-second end.
    Frames(3);
    EXPECT_LT(activeCount(8), 4);
    Frames(40);
    EXPECT_EQ(activeCount(8), 4);
    EXPECT_EQ(activeCount(0), 2);
    // The save manager is a shared instance, so the data is dropped here to keep these groups out
    // of later tests.
    save->data = nullptr;
}

TEST_F(Game_Behaviours, TheScriptedWalkChecksTheMotorEveryTenthFrameAndEndsWhenItStops)
{
    Obj* target = MakeObject("Destination");
    target->get_transform()->set_position(QuarnEngine::Vector3{4.0f, 2.0f, 0.0f});
    Obj* host = MakeObject("Walk");
    auto* walk = host->AddComponent<HeroFrameFreeze>();
    walk->destination = target->get_transform();
    Frames(1);
    // The test never sets useOverlay, so the overlay appearing in the first frame shows that it is
    // on by default.
    EXPECT_EQ(Double().overlayShown, 1);
    // 40 frames are 1.33 s, which leaves about ten frames of walking after the delay, enough to
    // meet a frame number divisible by ten.
    Frames(40);  // past the 1.0 s delay
    ASSERT_GE(Seen().lines.size(), 3u);
    // The order is part of the contract: control without keepMoving first, then with it, then the
    // move to the destination. Comparing prefixes leaves out the clock at the end of each line.
    EXPECT_EQ(Seen().lines[0].substr(0, 9), "control 1");
    EXPECT_EQ(Seen().lines[0].substr(0, 10), "control 10");
    EXPECT_EQ(Seen().lines[1].substr(0, 10), "control 11");
    EXPECT_EQ(Seen().lines[2].substr(0, 8), "move 4,2");
    std::vector<int> checked;
    for (const std::string& line : Seen().lines)
    {
        if (line.rfind("motor? frame ", 0) == 0)
            checked.push_back(std::stoi(line.substr(13)));
    }
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(checked.empty());
    for (int frame : checked)
        EXPECT_EQ(frame % 10, 0) << frame;
    Double().motorMoving = false;
    // Any ten consecutive frames hold exactly one number divisible by ten, so the stopped motor is
    // noticed wherever the count stands.
    Frames(10);
    EXPECT_FALSE(walk->walking.IsTrue());
    // The walk ends by disabling its own script as well as clearing walking, and the overlay's
    // balance returns to zero.
    EXPECT_FALSE(walk->get_enabled().IsTrue());
    EXPECT_EQ(Double().overlayShown, 0);
}

TEST_F(Game_Behaviours, TheAspectFitterSizesItsRectangleFromTheCameraAfterATenthOfASecond)
{
    Seen().hasCamera = true;
    // The orthographic size is half the view's height: 2 * 7.68 = 15.36 units, which at 100 pixels
    // per unit is 1536, and 1536 * 4 / 3 gives the width of 2048.
    Seen().orthographicSize = 7.68f;
    Seen().aspect = 4.0f / 3.0f;
    Obj* host = MakeObject("Panel");
    auto* fitter = host->AddComponent<AspectFitter>();
    fitter->fitRatio = Bool::From(true);
    // Two frames are 0.07 s, before the tenth of a second is over, so the rectangle is still
    // untouched; three more reach 0.17 s.
    Frames(2);
    EXPECT_EQ(Double().rectWidth, 0.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(Double().rectHeight, 1536.0f);
    EXPECT_FLOAT_EQ(Double().rectWidth, 2048.0f);
    EXPECT_FLOAT_EQ(fitter->ratio, 1.0f);
    Double().hasScaler = true;
    Double().scalerPixelsPerUnit = 50.0f;
    // Called directly, without the delay. The scaler's 50 pixels per unit now count: 15.36 * 50 =
    // 768.
    fitter->Fit();
    EXPECT_FLOAT_EQ(Double().rectHeight, 768.0f);
}

TEST_F(Game_Behaviours, DebugKeysTurnKeysAndTheSecondaryButtonIntoHubEvents)
{
    HubProbe* probe = AddHubProbe({kKeyDownEvent, kKeyUpEvent, kMouseButtonDownEvent, kMouseButtonUpEvent});
    DebugKeys* keys = DebugKeys::Create();
    Obj* counterObject = MakeObject("Counter");
    // Held keys are sent from fixed steps, and a frame may contain none or several of them, so a
    // script in the same scene counts them for the expectations.
    auto* counter = counterObject->AddComponent<StepCounter>();
    Frames(1);
    // Drops whatever the first frame recorded, so the cases start from an empty list.
    Seen().lines.clear();
    struct Case
    {
        // An empty text marks the second half of the case above it.
        const char* what;
        std::vector<std::pair<int32_t, bool>> keys;
        std::vector<std::string> expected;  // excluding the held-key steps
    };
    // The rows run in order on one keyboard state: keys stay down until a later row releases them,
    // so a row cannot be moved or removed alone.
    const Case cases[] = {
        {"A and D together: only A", {{kDebugKeyA, true}, {kDebugKeyD, true}}, {"KeyDown(97)"}},
        {"A and D released: A's up", {{kDebugKeyA, false}, {kDebugKeyD, false}}, {"KeyUp(97)"}},
        {"W down", {{kDebugKeyW, true}}, {"KeyDown(119)"}},
        {"W up, F down", {{kDebugKeyW, false}, {kDebugKeyF, true}}, {"KeyDown(102)", "KeyUp(119)"}},
        {"Space and Escape up: Space only", {{kDebugKeySpace, true}, {kDebugKeyEscape, true}}, {}},
        {"", {{kDebugKeySpace, false}, {kDebugKeyEscape, false}}, {"KeyUp(32)"}},
        {"E up", {{kDebugKeyE, true}}, {}},
        {"", {{kDebugKeyE, false}}, {"KeyUp(101)"}},
        {"button 1 down", {{323 + 1, true}}, {"MouseButtonDown(-)"}},
        {"button 1 up", {{323 + 1, false}}, {"MouseButtonUp(-)"}},
    };
    for (const Case& c : cases)
    {
        Seen().lines.clear();
        for (const auto& [code, down] : c.keys)
            Key(code, down);
        const int32_t stepsBefore = counter->fixedSteps;
        Frames(1);
        const int32_t steps = counter->fixedSteps - stepsBefore;
        std::vector<std::string> held;
        // Read after the frame, but the keys change only between frames, so this is also the state
        // the fixed steps saw.
        const bool aHeld = m_Input->GetKey(kDebugKeyA), dHeld = m_Input->GetKey(kDebugKeyD);
        // One line for each fixed step, with A taking precedence over D when both are held.
        for (int32_t i = 0; i < steps && (aHeld || dHeld); ++i)
            held.push_back(aHeld ? "KeyDown(97)" : "KeyDown(100)");
        // Fixed steps run before Update within a frame, so the held-key lines come first. With two
        // steps and A just pressed, the list is KeyDown(97) twice, then once more for the press
        // itself.
        std::vector<std::string> expected = held;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(Seen().lines, expected) << c.what;
    }
    // Holding D alone sends one key-down per step.
    Seen().lines.clear();
    Key(kDebugKeyD, true);
    Frames(1);
    // The frame that pressed D also sent the press itself; clearing here leaves only the repeats
    // of a held key to be compared.
    Seen().lines.clear();
    const int32_t before = counter->fixedSteps;
    Frames(5);
    EXPECT_EQ(Seen().lines, std::vector<std::string>(static_cast<size_t>(counter->fixedSteps - before), "KeyDown(100)"));
    // Guards the comparison above: with no fixed step in five frames, two empty lists would be
    // equal.
    EXPECT_GT(counter->fixedSteps - before, 0);
    Key(kDebugKeyD, false);
    RemoveHubProbe(probe);
    // The object came from DebugKeys::Create, not from the test's own MakeObject, so it is
    // destroyed here and stops sending to the hub.
    QuarnEngine::Object::DestroyNow(keys->get_gameObject());
}

TEST_F(Game_Behaviours, ThePointerFollowsItsHubEventsAndTheImageFollowsThePrimaryButton)
{
    Obj* object = MakeObject("Cursor");
    Obj* a = MakeObject("PointerA", object);
    Obj* b = MakeObject("PointerB", object);
    Obj* released = MakeObject("Released", object);
    Obj* pressed = MakeObject("Pressed", object);
    auto* cursor = object->AddComponent<CursorController>();
    cursor->pointerA = a;
    cursor->pointerB = b;
    cursor->releasedImage = released->get_transform();
    cursor->pressedImage = pressed->get_transform();
    Frames(1);
    EXPECT_EQ(CursorController::Instance(), cursor);
    // The list keeps each request made for the system cursor; the last one must have hidden it,
    // since the game draws its own pointer.
    ASSERT_FALSE(Seen().cursorVisible.empty());
    EXPECT_FALSE(Seen().cursorVisible.back());
    struct Case
    {
        const char* event;
        bool button;
        // The first two are the pointers, of which at most one is shown; the pressed image is
        // judged separately, and the released one must be its opposite.
        bool a, b, pressedShown;
    };
    // The rows build on each other. The pointer is hidden in mode B, then switched to mode A while
    // hidden, which shows nothing; the show event then brings up A, so a mode change made while
    // hidden is remembered. The images follow the button even while both pointers are hidden.
    const Case cases[] = {
        {nullptr, false, true, false, false},
        {kCursorModeBEvent, false, false, true, false},
        {kCursorHideEvent, true, false, false, true},
        {kCursorModeAEvent, true, false, false, true},
        {kCursorShowEvent, false, true, false, false},
        {kCursorModeBEvent, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        // The row without an event checks the starting state: pointer A shown, button up.
        if (c.event != nullptr)
            EventHub::Instance()->Send(Text(c.event));
        MouseButton(0, c.button);
        Frames(1);
        const std::string what = c.event != nullptr ? c.event : "start";
        EXPECT_EQ(a->get_activeSelf().IsTrue(), c.a) << what;
        EXPECT_EQ(b->get_activeSelf().IsTrue(), c.b) << what;
        EXPECT_EQ(pressed->get_activeSelf().IsTrue(), c.pressedShown) << what;
        EXPECT_EQ(released->get_activeSelf().IsTrue(), !c.pressedShown) << what;
    }
    QuarnEngine::Object::DestroyNow(object);
    // Destroying the cursor must take its listener off the hub, or a later event would be
    // delivered to a destroyed object.
    EXPECT_EQ(EventHub::Instance()->CountListeners(Text(kCursorShowEvent)), 0);
}

TEST_F(Game_Behaviours, TheOverlayShowsAboutSixtyAfterASecondAtSixtyFramesAndKeepsTwentyOneLines)
{
    Obj* object = MakeObject("Overlay");
    Obj* rate = MakeObject("Rate", object);
    Obj* log = MakeObject("Log", object);
    auto* tracker = object->AddComponent<PlayTimeTracker>();
    tracker->rateLabel = rate->get_transform();
    tracker->logLabel = log->get_transform();
    Frames(1, 1.0 / 60.0);
    tracker->SetShowFrameRate(Bool::From(true));
    tracker->SetShowLog(Bool::From(true));
    // Reset after both switches, so that labels written while switching on are not counted as
    // refreshes.
    Double().labelWrites = 0;
    Frames(30, 1.0 / 60.0);
    EXPECT_EQ(Double().labelWrites, 3 * 2);  // both labels every 10 frames
    // 65 frames since the switch are 1.08 s, enough for the first full second of counting to end.
    Frames(35, 1.0 / 60.0);
    // Whether the frame at the edge of the second still counts depends on rounding, so 59 and 60
    // are both accepted.
    EXPECT_GE(tracker->GetFrameRate(), 59);
    EXPECT_LE(tracker->GetFrameRate(), 60);
    // Ten frames include one refresh, which brings the label up to the current rate.
    Frames(10, 1.0 / 60.0);
    EXPECT_EQ(Double().labels[rate->get_transform()], "FPS " + std::to_string(tracker->GetFrameRate()));

    // One line more than the log keeps, so exactly the oldest must go.
    for (int i = 1; i <= 22; ++i)
        tracker->AddLine(Text(("line " + std::to_string(i)).c_str()));
    const std::string text = Utf8(tracker->logText);
    EXPECT_EQ(text.find("| line 1\n"), std::string::npos);
    EXPECT_NE(text.find("| line 2\n"), std::string::npos);
    EXPECT_NE(text.find("| line 22\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    tracker->SetShowFrameRate(Bool::From(false));
    EXPECT_FALSE(rate->get_activeSelf().IsTrue());
}

namespace
{
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}
// The handler's send as a test double: the event as it would be sent.
int32_t RecordEvent(ManagedObject*, ManagedObject* eventData)
{
    // The managed event is a wrapper around a native one. It is turned into text at once, so the
    // record does not depend on how long the event lives.
    UserCustomEvent* event = static_cast<UserCustomEvent*>(ManagedObjectGetNative(eventData));
    std::string text;
    event->ToJsonString(text, 0, nullptr);
    Events().push_back(text);
    return 0;
}
}  // namespace

TEST_F(Game_Behaviours, AnalyticsEventsGoThroughTheEnginesAnalyticsGateway)
{
    Events().clear();
    {
        // Replaces the engine's send entry until the closing brace, so the block's end matters:
        // the report after it goes to the engine's own handler again.
        mr::ScopedInternalCall send("QuarnEngine.Analytics.QuarnAnalyticsHandler::SendCustomEvent", &RecordEvent);
        AnalyticsReporter::ReportLevel(102);
        AnalyticsReporter::ReportProgress(3, 40);
        AnalyticsReporter::ReportInitialLanguage(2);
        AnalyticsReporter::ReportLanguageChange(1);
    }
    EXPECT_EQ(Events(),
              std::vector<std::string>(
                  {"{\"type\":\"custom\",\"name\":\"LevelStart\",\"custom_params\":{\"levelID\":102}}",
                   "{\"type\":\"custom\",\"name\":\"Progress\",\"custom_params\":{\"level\":3,\"total\":40}}",
                   "{\"type\":\"custom\",\"name\":\"InitialLanguage\",\"custom_params\":{\"language\":2}}",
                   "{\"type\":\"custom\",\"name\":\"LanguageChange\",\"custom_params\":{\"language\":1}}"}));
    // Four reports leave one information line: only the progress report writes to the console.
    EXPECT_EQ(Seen().infos, std::vector<std::string>({"AnalyticsReporter: progress 3 of 40"}));
    // Without an analytics manager the engine's handler has no client; the
    // event is refused there and the game goes on.
    Events().clear();
    AnalyticsReporter::ReportLevel(101);
    EXPECT_TRUE(Events().empty());
}

// The player's sink: one line an event in the persistent data folder's
// "Logs/analytics.log", the folder made on the first event; a log that
// cannot be written is reported once and loses the events, not the game.
TEST_F(Game_Behaviours, ThePlayersAnalyticsSinkAppendsEachEventToTheEventLog)
{
    // The process id keeps test runs that share the temporary folder apart; the removal below
    // clears what an earlier process with the same id may have left.
    const std::string folder = ::testing::TempDir() + "analytics-log-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Seen().dataFolder = folder;
    EXPECT_EQ(AnalyticsLogPath(), folder + "/Logs/analytics.log");
    // The previous sink is kept, because the setting is shared by the whole program and must be
    // put back.
    GameAnalyticsSink previous = SetGameAnalyticsSink(&AppendAnalyticsEventToLog);
    AnalyticsReporter::ReportLevel(101);
    AnalyticsReporter::ReportProgress(3, 40);
    AnalyticsReporter::ReportLanguageChange(2);
    // Read while the sink is still installed: each event must be in the file as soon as its report
    // returns, with no closing step.
    std::ifstream log(AnalyticsLogPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>({"LevelStart levelID=101", "Progress level=3 total=40", "LanguageChange language=2"}));
    EXPECT_TRUE(Seen().errors.empty());

    // "Logs" is a file here: the first event is reported, the next one not.
    const std::string blocked = folder + "/blocked";
    std::filesystem::create_directories(blocked);
    // A plain file under the folder's name makes creating the folder fail, on any account and
    // without changing permissions.
    std::ofstream(blocked + "/Logs") << "not a folder";
    Seen().dataFolder = blocked;
    AnalyticsReporter::ReportLevel(102);
    AnalyticsReporter::ReportLevel(103);
    // Restored before the assertion below, which leaves the test at once when it fails and would
    // otherwise keep this sink installed for later tests.
    SetGameAnalyticsSink(previous);
    ASSERT_EQ(Seen().errors.size(), 1u);
    EXPECT_EQ(Seen().errors[0], "AnalyticsReporter: the event log \"" + blocked + "/Logs/analytics.log\" cannot be written; events are dropped");
    // An event without parameters is its bare name, with no space after it.
    EXPECT_EQ(AnalyticsLogLine("Empty", {}), "Empty");
    std::filesystem::remove_all(folder);
}

TEST_F(Game_Behaviours, ARelaySendsItsTypeWithTheFixedArgumentWhileEnabled)
{
    HubProbe* probe = AddHubProbe({"Out"});
    Obj* object = MakeObject("Relay");
    auto* relay = object->AddComponent<EventRelayBehaviour>();
    // AddComponent has already enabled the relay, before it had any types. It is switched off,
    // given its types and switched on again, so that OnEnable registers with the listen type in
    // place.
    relay->set_enabled(Bool::From(false));
    relay->listenType = Text("In");
    relay->sendType = Text("Out");
    relay->set_enabled(Bool::From(true));
    EventHub::Instance()->Send(Text("In"));
    relay->set_enabled(Bool::From(false));
    EventHub::Instance()->Send(Text("In"));
    // "In" was sent twice but "Out" arrives once: the second send came after the relay was
    // disabled.
    EXPECT_EQ(Seen().lines, std::vector<std::string>({"Out(-, relay)"}));
    RemoveHubProbe(probe);
}
