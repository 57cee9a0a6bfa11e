#pragma once

// HeadlessHost: the host without a window. It connects a main screen of the
// size it is given (points and scale) and keeps each frame presented to it;
// asked for a file, it writes every presented frame there as PNG (a path
// with "%d" gets the frame's number, counted from 1, so each frame has its
// own file; otherwise each frame replaces the previous one).
//
// Construction installs the host and connects the screen; destruction
// disconnects the screen and puts the previous host back. Main thread only.

#include "Kits/Shell/ShellGameController.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <string>

class ShellScreen;

// One scripted change of a finger, delivered before the frame of that number.
struct HeadlessTouchStep
{
    int frame = 0;
    ShellTouchChange change;
};

// One scripted state of a game controller, in place from the frame of that
// number on (a pause press is one press at that frame).
struct HeadlessControllerStep
{
    int frame = 0;
    int controller = 0;  // 0 to kMaxScriptedControllers - 1
    ShellGamepadState gamepad;
    bool pressPause = false;
};

// One scripted action of the user on the on-screen keyboard, at the frame of
// that number.
enum HeadlessKeyboardAction
{
    kHeadlessKeyboardType = 0,   // types the text
    kHeadlessKeyboardDeleteBackward,
    kHeadlessKeyboardDone,
    kHeadlessKeyboardCancel,
    kHeadlessKeyboardSystemHide,
    kHeadlessKeyboardPaste,         // pastes the text
    kHeadlessKeyboardChangeFrame,   // the system moves the keyboard to the frame
};

struct HeadlessKeyboardStep
{
    int frame = 0;
    HeadlessKeyboardAction action = kHeadlessKeyboardType;
    const char* text = nullptr;  // kept by the host
    ShellKeyboardRect keyboardFrame;  // kHeadlessKeyboardChangeFrame
};

struct HeadlessHostConfig
{
    float screenWidth = 320.0f;   // points
    float screenHeight = 480.0f;
    float scale = 1.0f;
};

class HeadlessHost : public ShellHost, public ShellGameControllerClass
{
public:
    explicit HeadlessHost(const HeadlessHostConfig& config);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    ShellScreen* GetMainScreen() const { return m_Screen; }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override;

    // Writes each presented frame from now on (empty: no more files).
    void SetFrameOutputPath(const char* path) { m_OutputPath = path != nullptr ? path : ""; }
    // Writes the last presented frame. False before the first frame or when
    // the file cannot be written (logged).
    bool WriteLastFrame(const char* path) const;

    // Scripted touches: the steps are kept (appended to any kept before) and
    // delivered frame by frame on the view, through the installed touch
    // receiver, each step as one callback with every live touch in the
    // event. A step that names a finger not down (other than a began) is
    // skipped.
    void ScriptTouches(ShellView* view, const HeadlessTouchStep* steps, size_t count);
    // Delivers the steps of that frame in script order; returns how many
    // were delivered.
    int DeliverTouchesForFrame(int frame);
    int GetLiveTouchCount() const { return m_Touches.GetLiveCount(); }

    enum
    {
        kMaxScriptedControllers = 4,
    };
    // Scripted game controllers (extended gamepads): the steps are kept, and
    // the first call installs the host as the framework's controller class,
    // with as many controllers as the steps name (put back when the host
    // goes). Each frame's steps set the state the engine polls.
    void ScriptControllers(const HeadlessControllerStep* steps, size_t count);
    int DeliverControllersForFrame(int frame);
    int GetControllerCount() const override { return m_ControllerCount; }
    ShellGameController* GetController(int index) const override;

    // The user's actions on the process's on-screen keyboard
    // (ShellKeyboard.h); an action the keyboard refuses (it is not shown, or
    // the text holds an emoji) is not counted. The host's screen is the
    // keyboard's view, with the system keyboard over its lower third.
    void ScriptKeyboard(const HeadlessKeyboardStep* steps, size_t count);
    int DeliverKeyboardForFrame(int frame);

    // Touches, controllers and the keyboard of that frame, in that order;
    // how many steps were delivered.
    int DeliverInputForFrame(int frame);

    int GetPresentCount() const { return m_PresentCount; }
    int GetFrameWidth() const { return m_Width; }
    int GetFrameHeight() const { return m_Height; }
    // The last presented frame (empty before the first).
    const dynamic_array<uint8_t>& GetLastFrame() const { return m_Frame; }
    // The pixel at (x, y) of the last frame, y from the top; null outside.
    const uint8_t* PixelAt(int x, int y) const;

private:
    ShellScreen* m_Screen;
    ShellHost* m_Previous;
    ShellView* m_TouchView;
    dynamic_array<HeadlessTouchStep> m_TouchScript;
    ShellTouchTracker m_Touches;
    ShellGameController* m_Controllers[kMaxScriptedControllers];
    int m_ControllerCount;
    bool m_ControllerClassInstalled;
    ShellGameControllerClass* m_PreviousControllerClass;
    dynamic_array<HeadlessControllerStep> m_ControllerScript;
    struct KeyboardStep
    {
        int frame;
        HeadlessKeyboardAction action;
        std::string text;
        ShellKeyboardRect keyboardFrame;
    };
    dynamic_array<KeyboardStep> m_KeyboardScript;
    std::string m_OutputPath;
    dynamic_array<uint8_t> m_Frame;
    int m_Width;
    int m_Height;
    int m_PresentCount;
};

// Writes RGBA pixels (rows from the top) as an 8-bit RGBA PNG file: into a
// temporary file beside it, renamed to the path once whole. False when the
// file cannot be written: the reason goes to outError when given, else it
// is logged with the path; nothing is left behind then.
bool ShellWriteFramePNG(const char* path, const uint8_t* rgbaTopDown, int width, int height,
                        std::string* outError = nullptr);
