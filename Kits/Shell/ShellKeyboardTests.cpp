/*
 * Drives the one keyboard that ShellGetKeyboard returns through whole requests, and reads back its
 * state, text, traits and screen areas. A request passes through Show, ResetVisibleState and
 * ShowNow in that order, and typed text is taken only after the last of them. Simple cases call
 * the keyboard directly, while the timeline tests run tables of steps through PlayTimeline, which
 * compares the reported state after every step. The host and SDL tests feed the same keyboard from
 * scripted frames and queued events. Because that keyboard is shared, the fixtures reset it before
 * and after each test.
 */
#include "Kits/Shell/ShellKeyboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/SdlInput.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
class ShellKit_Keyboard : public ::testing::Test
{
protected:
    // The keyboard outlives each test, so it is reset on both sides: a test starts clean even
    // after a failure elsewhere, and leaves nothing for later tests that use no such fixture.
    void SetUp() override { ShellGetKeyboard().Reset(); }
    void TearDown() override { ShellGetKeyboard().Reset(); }

    static ShellKeyboardRequest Request(int32_t type, const char* text, bool multiLine = false)
    {
        ShellKeyboardRequest request;
        request.type = type;
        request.text = text;
        request.placeholder = "name";
        request.multiLine = multiLine;
        return request;
    }
    // As the engine opens a keyboard: prepared, opening, shown at the next
    // repaint.
    static void Open(ShellKeyboard& keyboard, const ShellKeyboardRequest& request)
    {
        // The order matters. Show alone leaves the state at "hidden by program" when another
        // keyboard was active, ResetVisibleState turns that into "opening", and ShowNow then makes
        // the keyboard take text.
        keyboard.Show(request);
        keyboard.ResetVisibleState();
        keyboard.ShowNow();
    }
};

// Builds the event SDL sends for committed text. The event starts zeroed and the copy stops one
// byte short of the buffer, so the text stays terminated; longer text is cut there, which could
// split a UTF-8 character.
SDL_Event TextInput(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    return event;
}

// Only the key symbol is filled in. Scan code and modifiers stay zero, so the handler sees a plain
// key press without shift or control.
SDL_Event KeyDown(SDL_Keycode key)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    return event;
}
}  // namespace

// Follows one keyboard through done, cancel, replacement and a system hide. The later parts build
// on the state the earlier ones leave, so the blocks cannot be reordered freely.
TEST_F(ShellKit_Keyboard, ARequestIsActiveFromPreparationAndEndsDoneOrCancelled)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    // No keyboard yet: nothing is active, done or cancelled, and no text.
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.IsCanceled());
    EXPECT_EQ("", keyboard.GetText());
    EXPECT_FALSE(keyboard.Type("lost"));

    keyboard.Show(Request(0, "Hero"));
    keyboard.ResetVisibleState();
    // Prepared during a frame, shown at the next repaint, active in between.
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_EQ(ShellKeyboard::kOpening, keyboard.GetVisibleState());
    // Text arriving between the request and its repaint is refused, not kept for later: "early"
    // must not turn up in the text checked below.
    EXPECT_FALSE(keyboard.Type("early"));
    keyboard.ShowNow();
    // Trace of the text: "Hero" + "ine" gives "Heroine", one deletion gives "Heroin", and the
    // accented letter is then appended as two bytes.
    EXPECT_TRUE(keyboard.Type("ine"));
    EXPECT_TRUE(keyboard.DeleteBackward());
    EXPECT_TRUE(keyboard.Type("\xC3\xA9"));  // é
    EXPECT_EQ("Heroin\xC3\xA9", keyboard.GetText());
    // One deletion has to remove the whole character. Taking a single byte would leave a lone \xC3
    // at the end, which is not valid UTF-8.
    EXPECT_TRUE(keyboard.DeleteBackward());
    EXPECT_EQ("Heroin", keyboard.GetText());
    EXPECT_TRUE(keyboard.PressDone());
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_EQ("Heroin", keyboard.GetText());

    // Cancelled: the text reads as the request's initial text again; the
    // next request clears both states.
    Open(keyboard, Request(0, "Start"));
    EXPECT_FALSE(keyboard.IsDone());
    keyboard.Type(" typed");
    EXPECT_TRUE(keyboard.PressCancel());
    // A cancelled keyboard counts as done too, so a caller must ask IsCanceled to tell the two
    // endings apart.
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_TRUE(keyboard.IsCanceled());
    EXPECT_EQ("Start", keyboard.GetText());
    Open(keyboard, Request(0, "Again"));
    EXPECT_FALSE(keyboard.IsCanceled());

    // A new request hides an active keyboard first; the system hiding it
    // leaves it inactive but not done.
    keyboard.Show(Request(4, "12"));
    // Read before ResetVisibleState on purpose: this is the only moment at which the hiding of the
    // previous keyboard can be seen, since the reset puts the state back to opening.
    EXPECT_EQ(ShellKeyboard::kHiddenByProgram, keyboard.GetVisibleState());
    keyboard.ResetVisibleState();
    keyboard.ShowNow();
    EXPECT_TRUE(keyboard.SystemHide());
    EXPECT_EQ(ShellKeyboard::kHiddenBySystem, keyboard.GetVisibleState());
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
}

// The hidden-input setting is made once and carries over from request to request; what changes the
// answer is the keyboard type. Types 0 and 7 honour it, type 4 does not.
TEST_F(ShellKit_Keyboard, TheInputFieldHidesOnlyForKeyboardsWithTheirOwnReturnKey)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    keyboard.SetInputHidden(true);
    Open(keyboard, Request(0, ""));
    EXPECT_TRUE(keyboard.IsInputHidden());
    // A number pad (type 4) keeps its text field.
    Open(keyboard, Request(4, ""));
    EXPECT_FALSE(keyboard.IsInputHidden());
    // An active keyboard follows a change at once.
    Open(keyboard, Request(7, ""));
    EXPECT_TRUE(keyboard.IsInputHidden());
    keyboard.SetInputHidden(false);
    EXPECT_FALSE(keyboard.IsInputHidden());
}

// DeliverInputForFrame returns how many of the frame's steps took effect, so a refused step shows
// up as a lower count rather than as an error.
TEST_F(ShellKit_Keyboard, TheHeadlessHostPlaysTheUsersKeyboardStepsFrameByFrame)
{
    HeadlessHost host(HeadlessHostConfig{});
    const HeadlessKeyboardStep steps[] = {
        {1, kHeadlessKeyboardType, "too early"},
        {2, kHeadlessKeyboardType, "Ada"},
        {3, kHeadlessKeyboardDeleteBackward, nullptr},
        {3, kHeadlessKeyboardType, "am"},
        {4, kHeadlessKeyboardDone, nullptr},
    };
    host.ScriptKeyboard(steps, sizeof(steps) / sizeof(steps[0]));
    ShellKeyboard& keyboard = ShellGetKeyboard();
    // Nothing to type into before the keyboard is shown.
    EXPECT_EQ(0, host.DeliverInputForFrame(1));
    Open(keyboard, Request(0, ""));
    EXPECT_EQ(1, host.DeliverInputForFrame(2));
    // Both steps of frame 3 run in table order: "Ada" loses its last letter and becomes "Ad", then
    // "am" makes "Adam". The other way round the result would be "Adaa".
    EXPECT_EQ(2, host.DeliverInputForFrame(3));
    EXPECT_EQ("Adam", keyboard.GetText());
    EXPECT_EQ(1, host.DeliverInputForFrame(4));
    EXPECT_TRUE(keyboard.IsDone());
}

// The scripted host stands in as the controller class for as long as it lives. The inner block
// ends its life early, so that the last check can see the class gone again.
TEST_F(ShellKit_Keyboard, TheHeadlessHostPlaysScriptedControllersAsTheFrameworksControllers)
{
    EXPECT_EQ(nullptr, ShellGetGameControllerClass());
    {
        HeadlessHost host(HeadlessHostConfig{});
        HeadlessControllerStep step;
        step.frame = 2;
        step.controller = 1;
        step.gamepad.leftStickX = 0.5f;
        step.gamepad.buttonA.pressed = true;
        host.ScriptControllers(&step, 1);
        ASSERT_EQ(&host, ShellGetGameControllerClass());
        // The count follows from the highest scripted index: controller 1 implies controllers 0
        // and 1, hence 2, and index 2 is the first without a controller.
        EXPECT_EQ(2, host.GetControllerCount());
        EXPECT_EQ(0, host.DeliverInputForFrame(1));
        EXPECT_EQ(1, host.DeliverInputForFrame(2));
        ShellGamepadState pad;
        host.GetController(1)->ReadGamepad(pad);
        EXPECT_EQ(0.5f, pad.leftStickX);
        EXPECT_TRUE(pad.buttonA.pressed);
        EXPECT_EQ(nullptr, host.GetController(2));
    }
    EXPECT_EQ(nullptr, ShellGetGameControllerClass());
}

TEST_F(ShellKit_Keyboard, SdlTextInputTypesIntoTheShownKeyboardOnly)
{
    // Has to come before SDL_Init, which picks the video driver. The dummy driver needs no
    // display, so the test can run on a machine without a screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    {
        // The inner block destroys the input object before SDL_Quit below, while SDL is still
        // running.
        SdlInput input(nullptr, 1.0f);
        ShellKeyboard& keyboard = ShellGetKeyboard();
        // Queues the events, then drains the whole SDL queue and counts what the input object
        // handled. Each event is copied in the loop because SDL_PushEvent takes a non-const
        // pointer. Events SDL itself has queued are drained as well, but add to the count only if
        // they are handled.
        const auto pump = [&input](const std::vector<SDL_Event>& events) {
            for (SDL_Event event : events)
                SDL_PushEvent(&event);
            int handled = 0;
            SDL_Event event;
            while (SDL_PollEvent(&event))
                handled += input.HandleEvent(event) ? 1 : 0;
            return handled;
        };
        // No text input while no keyboard is shown.
        EXPECT_FALSE(SDL_IsTextInputActive());
        EXPECT_EQ(0, pump({TextInput("x")}));

        Open(keyboard, Request(0, "Hi"));
        EXPECT_TRUE(SDL_IsTextInputActive());
        // "Hi" + " there" gives "Hi there", backspace leaves "Hi ther", and "e!" completes "Hi
        // there!". All three events count as handled.
        EXPECT_EQ(3, pump({TextInput(" there"), KeyDown(SDLK_BACKSPACE), TextInput("e!")}));
        EXPECT_EQ("Hi there!", keyboard.GetText());
        // On a single-line text return ends the keyboard as done, and SDL text input is switched
        // off with it.
        EXPECT_EQ(1, pump({KeyDown(SDLK_RETURN)}));
        EXPECT_TRUE(keyboard.IsDone());
        EXPECT_FALSE(SDL_IsTextInputActive());

        // A multi-line text takes return as a line feed; escape cancels.
        Open(keyboard, Request(0, "", true));
        EXPECT_EQ(3, pump({TextInput("a"), KeyDown(SDLK_RETURN), TextInput("b")}));
        EXPECT_EQ("a\nb", keyboard.GetText());
        EXPECT_EQ(1, pump({KeyDown(SDLK_ESCAPE)}));
        EXPECT_TRUE(keyboard.IsCanceled());
        EXPECT_EQ("", keyboard.GetText());
    }
    SDL_Quit();
}

namespace
{
// One step of a keyboard timeline: what happens, then what the keyboard
// reports.
enum TimelineEvent
{
    kRequest,          // Show + ResetVisibleState (the engine during a frame)
    kRepaint,          // ShowNow for the marked request
    kTypeText,
    kPasteText,
    kFrame,            // the system moves the keyboard
    kSystemHides,      // will hide + did hide
    kDone,
    kCancel,
    kHide,
    kRotateStart,
    kRotateEnd,
};

// One table row: the inputs first, then the expected report. Rows are filled by position, so a new
// or moved field means changing every table. Text matters only to the type and paste events, and
// frame only to kFrame. In visibleState 0 is opening, 1 shown, 2 follows done, cancel, Hide and
// the start of a rotation, and 3 follows a system hide.
struct TimelineStep
{
    TimelineEvent event;
    const char* text;
    ShellKeyboardRect frame;
    // Expected afterwards.
    int32_t visibleState;
    bool active, done, canceled;
    const char* resultText;
    ShellKeyboardRect area;       // QueryArea
    bool editViewVisible;
};

// Runs the steps on one keyboard without resetting it in between, so each row's expectations
// include the effects of all rows before it. When several steps fail, look at the first one.
void PlayTimeline(ShellKeyboard& keyboard, const ShellKeyboardRequest& request, const TimelineStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TimelineStep& s = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i);
        switch (s.event)
        {
        case kRequest:
            keyboard.Show(request);
            keyboard.ResetVisibleState();
            break;
        case kRepaint: keyboard.ShowNow(); break;
        // The results of Type and Paste are not checked here; refused text shows as a resultText
        // equal to that of the row before.
        case kTypeText: keyboard.Type(s.text); break;
        case kPasteText: keyboard.Paste(s.text); break;
        case kFrame: keyboard.KeyboardDidChangeFrame(s.frame); break;
        case kSystemHides: keyboard.SystemHide(); break;
        case kDone: keyboard.PressDone(); break;
        case kCancel: keyboard.PressCancel(); break;
        case kHide: keyboard.Hide(); break;
        case kRotateStart: keyboard.StartReorientation(); break;
        case kRotateEnd: keyboard.FinishReorientation(); break;
        }
        // These are EXPECT checks, so a mismatch is reported and the timeline goes on. The trace
        // above adds the step index, and comparing the area number by number shows which edge is
        // off.
        EXPECT_EQ(keyboard.GetVisibleState(), s.visibleState);
        EXPECT_EQ(keyboard.IsActive(), s.active);
        EXPECT_EQ(keyboard.IsDone(), s.done);
        EXPECT_EQ(keyboard.IsCanceled(), s.canceled);
        EXPECT_EQ(keyboard.GetText(), s.resultText);
        const ShellKeyboardRect area = keyboard.QueryArea();
        EXPECT_EQ(area.x, s.area.x);
        EXPECT_EQ(area.y, s.area.y);
        EXPECT_EQ(area.width, s.area.width);
        EXPECT_EQ(area.height, s.area.height);
        EXPECT_EQ(keyboard.IsEditViewVisible(), s.editViewVisible);
    }
}

class ShellKit_KeyboardTimeline : public ShellKit_Keyboard
{
protected:
    // Replaces the model alone and keeps the rest of the current profile, so that a difference in
    // layout can come only from the model.
    void UseModel(const char* model)
    {
        ShellDeviceProfile profile = ShellGetDeviceProfile();
        profile.model = model;
        ShellSetDeviceProfile(profile);
    }
    void TearDown() override
    {
        // The device profile is global like the keyboard, so it must be put back too. The base
        // TearDown is called by hand because this override replaces it.
        ShellResetDeviceProfile();
        ShellKit_Keyboard::TearDown();
    }
};
}  // namespace

TEST_F(ShellKit_KeyboardTimeline, SingleLineRequestShownAtTheRepaintAndPlacedAboveTheKeyboard)
{
    // 320 x 480 points: the system keyboard over the lower third (y 320).
    ShellKeyboard& keyboard = ShellGetKeyboard();
    const ShellKeyboardRect none{};
    // The toolbar is 40 points high and sits directly on the keyboard: 320 - 40 = 280 for the top
    // and 160 + 40 = 200 for the height. With the keyboard raised to 260 the same sum gives 220
    // and 260.
    const ShellKeyboardRect lowerThird{0, 320, 320, 160};
    // The toolbar (0, 280, 320, 40) joined with the keyboard.
    const ShellKeyboardRect withToolbar{0, 280, 320, 200};
    const ShellKeyboardRect raised{0, 260, 320, 220};  // keyboard at y 260
    const ShellKeyboardRect raisedWithToolbar{0, 220, 320, 260};
    const TimelineStep steps[] = {
        {kRequest, nullptr, {}, 0, true, false, false, "Hero", none, false},
        {kTypeText, "x", {}, 0, true, false, false, "Hero", none, false},  // not shown yet
        {kRepaint, nullptr, {}, 1, true, false, false, "Hero", withToolbar, true},
        {kTypeText, "ine", {}, 1, true, false, false, "Heroine", withToolbar, true},
        {kPasteText, "\xF0\x9F\x98\x80", {}, 1, true, false, false, "Heroine", withToolbar, true},  // emoji
        {kPasteText, "\xC3\x28", {}, 1, true, false, false, "Heroine", withToolbar, true},          // not UTF-8
        {kPasteText, " caf\xC3\xA9", {}, 1, true, false, false, "Heroine caf\xC3\xA9", withToolbar, true},
        {kFrame, nullptr, raised, 1, true, false, false, "Heroine caf\xC3\xA9", raisedWithToolbar, true},
        // Moved to the bottom: the area is zero and the toolbar hidden.
        {kFrame, nullptr, {0, 480, 320, 160}, 1, true, false, false, "Heroine caf\xC3\xA9", none, false},
        {kFrame, nullptr, lowerThird, 1, true, false, false, "Heroine caf\xC3\xA9", withToolbar, true},
        {kRotateStart, nullptr, {}, 2, false, false, false, "Heroine caf\xC3\xA9", none, false},
        {kRotateEnd, nullptr, {}, 1, true, false, false, "Heroine caf\xC3\xA9", withToolbar, true},
        {kDone, nullptr, {}, 2, false, true, false, "Heroine caf\xC3\xA9", none, false},
        // The next request clears done; Cancel gives the initial text back.
        {kRequest, nullptr, {}, 0, true, false, false, "Hero", none, false},
        {kRepaint, nullptr, {}, 1, true, false, false, "Hero", withToolbar, true},
        {kTypeText, "ic", {}, 1, true, false, false, "Heroic", withToolbar, true},
        {kCancel, nullptr, {}, 2, false, true, true, "Hero", none, false},
        {kRequest, nullptr, {}, 0, true, false, false, "Hero", none, false},
        {kRepaint, nullptr, {}, 1, true, false, false, "Hero", withToolbar, true},
        {kSystemHides, nullptr, {}, 3, false, false, false, "Hero", none, false},
        {kHide, nullptr, {}, 2, false, true, false, "Hero", none, false},
    };
    for (const char* model : {"iPhone7,2", "iPad4,3"})  // 326 and 264 DPI: no difference on one line
    {
        SCOPED_TRACE(model);
        // The table starts from a keyboard that was never requested, and the previous model's run
        // ends with a finished one, so each run needs its own reset.
        keyboard.Reset();
        UseModel(model);
        PlayTimeline(keyboard, Request(0, "Hero"), steps, sizeof(steps) / sizeof(steps[0]));
        // The timeline ends with the keyboard hidden and its area zero, yet the toolbar still
        // reports the frame it had when last shown.
        EXPECT_EQ(keyboard.GetToolbarFrame(), (ShellKeyboardRect{0, 280, 320, 40}));
        EXPECT_EQ(keyboard.GetTextFieldFrame(), (ShellKeyboardRect{0, 0, 166, 30}));
    }
}

TEST_F(ShellKit_KeyboardTimeline, MultiLineTextViewHeightFollowsTheScreenDensity)
{
    struct Case
    {
        const char* model;
        float dpi;
        double height;
    };
    const Case cases[] = {{"iPhone7,2", 326.0f, 75.0}, {"iPad4,3", 264.0f, 100.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        ShellKeyboard& keyboard = ShellGetKeyboard();
        keyboard.Reset();
        UseModel(c.model);
        // The expected heights hold only for these densities, so a wrong density stops the test
        // here instead of showing up as a puzzling height.
        ASSERT_EQ(ShellGetScreenDPI(), c.dpi);
        // The text view sits on the keyboard, whose top is at 320. For a height of 75 the joined
        // area starts at 245 and is 235 high; for 100 it starts at 220 and is 260 high.
        const ShellKeyboardRect shown{0, 320.0 - c.height, 320, 160.0 + c.height};
        const ShellKeyboardRect none{};
        const TimelineStep steps[] = {
            {kRequest, nullptr, {}, 0, true, false, false, "Dear", none, false},
            {kRepaint, nullptr, {}, 1, true, false, false, "Dear", shown, true},
            {kTypeText, " diary\n", {}, 1, true, false, false, "Dear diary\n", shown, true},
            // The text view keeps the focus when the system hides the
            // keyboard: still active.
            {kSystemHides, nullptr, {}, 3, true, false, false, "Dear diary\n", none, false},
            {kHide, nullptr, {}, 2, false, true, false, "Dear diary\n", none, false},
        };
        PlayTimeline(keyboard, Request(0, "Dear", true), steps, sizeof(steps) / sizeof(steps[0]));
        EXPECT_EQ(keyboard.GetTextViewFrame(), (ShellKeyboardRect{0, 320.0 - c.height, 320, c.height}));
    }
}

// Each row pairs a request with the traits it must give. A request with autocorrection 0 yields
// trait 1 and the other way round, and alert turns the appearance to 1. Capitalization is 0 for
// types 3 and 7 and 2 for the others listed. Return key 9 appears only where the input is hidden
// and the type allows it.
TEST_F(ShellKit_Keyboard, TraitsInThePlatformsValues)
{
    struct Case
    {
        int32_t type, autocorrection;
        bool alert, inputHidden;
        ShellKeyboardTraits traits;
    };
    const Case cases[] = {
        {0, 0, false, false, {0, 1, 0, 2, 0, false}},
        {1, 1, true, false, {1, 0, 1, 2, 0, false}},
        {3, 1, false, false, {3, 0, 0, 0, 0, false}},
        {7, 0, false, true, {7, 1, 0, 0, 9, false}},
        {0, 1, false, true, {0, 0, 0, 2, 9, false}},
        // A number pad keeps its toolbar and the default return key.
        {4, 1, false, true, {4, 0, 0, 2, 0, false}},
    };
    ShellKeyboard& keyboard = ShellGetKeyboard();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        keyboard.Reset();
        keyboard.SetInputHidden(c.inputHidden);
        ShellKeyboardRequest request = Request(c.type, "");
        request.autocorrection = c.autocorrection;
        request.alert = c.alert;
        Open(keyboard, request);
        const ShellKeyboardTraits traits = keyboard.GetTraits();
        EXPECT_EQ(traits.keyboardType, c.traits.keyboardType);
        EXPECT_EQ(traits.autocorrectionType, c.traits.autocorrectionType);
        EXPECT_EQ(traits.appearance, c.traits.appearance);
        EXPECT_EQ(traits.capitalization, c.traits.capitalization);
        EXPECT_EQ(traits.returnKeyType, c.traits.returnKeyType);
        // Return key 9 marks the rows in which hiding really took effect. Type 7 with hidden input
        // has no edit view, while type 4 with the same setting has return key 0 and keeps it.
        EXPECT_EQ(keyboard.IsEditViewVisible(), !(c.inputHidden && c.traits.returnKeyType == 9));
        // While hidden the area is the keyboard's alone.
        if (!keyboard.IsEditViewVisible())
            EXPECT_EQ(keyboard.QueryArea(), keyboard.GetKeyboardArea());
    }
}

TEST_F(ShellKit_Keyboard, InitializingAfterAKeyboardExistsAsserts)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    {
        // This capture ends with its block, so the message expected from the second Initialize is
        // counted from an empty log.
        LogCapture log;
        keyboard.Initialize();
        EXPECT_TRUE(log.Messages().empty());
    }
    // Setting a text, even a null one, is enough to bring the keyboard into being; the null reads
    // back as an empty string.
    keyboard.SetText(nullptr);
    EXPECT_EQ(keyboard.GetText(), "");
    LogCapture log;
    keyboard.Initialize();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "[KeyboardDelegate Initialize] called after creating keyboard");
}

TEST_F(ShellKit_Keyboard, TheHeadlessHostPastesAndMovesTheKeyboard)
{
    HeadlessHostConfig config;
    // The screen size is set before the host is built, as the keyboard's place is derived from it:
    // a third of 667 is about 222.3, so the keyboard starts at about 444.7.
    config.screenWidth = 375.0f;
    config.screenHeight = 667.0f;
    HeadlessHost host(config);
    HeadlessKeyboardStep steps[] = {
        {1, kHeadlessKeyboardPaste, "Ada\xE2\x80\x8B"},                   // U+200B is no emoji
        {2, kHeadlessKeyboardPaste, "\xC2\xA9"},                         // refused
        {3, kHeadlessKeyboardChangeFrame, nullptr, {0, 367, 375, 300}},
        {4, kHeadlessKeyboardChangeFrame, nullptr, {0, 667, 375, 300}},
    };
    host.ScriptKeyboard(steps, sizeof(steps) / sizeof(steps[0]));
    ShellKeyboard& keyboard = ShellGetKeyboard();
    Open(keyboard, Request(0, ""));
    // The host's screen is the view: the keyboard over its lower third.
    EXPECT_EQ(keyboard.GetKeyboardArea(), (ShellKeyboardRect{0, 667.0 - 667.0 / 3.0, 375, 667.0 / 3.0}));
    EXPECT_EQ(1, host.DeliverInputForFrame(1));
    // The refused paste counts as 0 and leaves the text of frame 1 untouched, including its
    // three-byte U+200B.
    EXPECT_EQ(0, host.DeliverInputForFrame(2));
    EXPECT_EQ("Ada\xE2\x80\x8B", keyboard.GetText());
    EXPECT_EQ(1, host.DeliverInputForFrame(3));
    // The 40-point toolbar on top of the moved keyboard: 367 - 40 = 327 and 300 + 40 = 340. In
    // frame 4 the keyboard's top is at 667, the bottom edge of the screen, so nothing of it covers
    // the view and the area is zero.
    EXPECT_EQ(keyboard.QueryArea(), (ShellKeyboardRect{0, 327, 375, 340}));
    EXPECT_EQ(1, host.DeliverInputForFrame(4));
    EXPECT_EQ(keyboard.QueryArea(), ShellKeyboardRect{});
}

TEST_F(ShellKit_Keyboard, ASecondKeyboardAsserts)
{
    // Makes sure the first keyboard exists before the capture starts, so that the object built
    // below is the second one.
    ShellGetKeyboard().Reset();
    LogCapture log;
    {
        ShellKeyboard second;
        (void)second;
    }
    // Checked after the second object is gone, so the single message also shows that its
    // destruction logs nothing.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "You can have only one instance of KeyboardDelegate");
}
