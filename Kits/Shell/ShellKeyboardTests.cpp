#include "Kits/Shell/ShellKeyboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/SdlInput.h"

namespace
{
class ShellKit_Keyboard : public ::testing::Test
{
protected:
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
        keyboard.Show(request);
        keyboard.ResetVisibleState();
        keyboard.ShowNow();
    }
};

SDL_Event TextInput(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    return event;
}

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
    EXPECT_FALSE(keyboard.Type("early"));
    keyboard.ShowNow();
    EXPECT_TRUE(keyboard.Type("ine"));
    EXPECT_TRUE(keyboard.DeleteBackward());
    EXPECT_TRUE(keyboard.Type("\xC3\xA9"));  // é
    EXPECT_EQ("Heroin\xC3\xA9", keyboard.GetText());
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
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_TRUE(keyboard.IsCanceled());
    EXPECT_EQ("Start", keyboard.GetText());
    Open(keyboard, Request(0, "Again"));
    EXPECT_FALSE(keyboard.IsCanceled());

    // A new request hides an active keyboard first; the system hiding it
    // leaves it inactive but not done.
    keyboard.Show(Request(4, "12"));
    EXPECT_EQ(ShellKeyboard::kHiddenByProgram, keyboard.GetVisibleState());
    keyboard.ResetVisibleState();
    keyboard.ShowNow();
    EXPECT_TRUE(keyboard.SystemHide());
    EXPECT_EQ(ShellKeyboard::kHiddenBySystem, keyboard.GetVisibleState());
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
}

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
    EXPECT_EQ(2, host.DeliverInputForFrame(3));
    EXPECT_EQ("Adam", keyboard.GetText());
    EXPECT_EQ(1, host.DeliverInputForFrame(4));
    EXPECT_TRUE(keyboard.IsDone());
}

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
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    {
        SdlInput input(nullptr, 1.0f);
        ShellKeyboard& keyboard = ShellGetKeyboard();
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
        EXPECT_EQ(3, pump({TextInput(" there"), KeyDown(SDLK_BACKSPACE), TextInput("e!")}));
        EXPECT_EQ("Hi there!", keyboard.GetText());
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
