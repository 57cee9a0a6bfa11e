// Services of the application shell that the engine calls but cannot provide
// itself (the on-screen keyboard and the view controllers belong to the
// shell). The shell installs its functions at start-up; until it does, or
// for a member it leaves null, the call does nothing and a query answers
// empty or false: a desktop player without them has no on-screen keyboard
// and no view to rotate.
#pragma once

#include <cstdint>
#include <string>

struct PlayerShellServices
{
    // Asks the view controllers to rotate to the device's orientation when
    // the orientations allowed for autorotation changed.
    void (*attemptRotationToDeviceOrientation)() = nullptr;
};

void SetPlayerShellServices(const PlayerShellServices& services);
void ClearPlayerShellServices();
bool ArePlayerShellServicesInstalled();

// Lets the shell rotate to the device's orientation; nothing without one.
// The screen manager calls this whenever the set of orientations allowed
// for autorotation changes.
void ShellAttemptRotationToDeviceOrientation();

// The shell's one on-screen keyboard. A request is prepared (show) and shown
// on the shell's next repaint (showNow); the keyboard's text and its active,
// done and cancelled states belong to the one keyboard, whoever asked for it.
struct ShellKeyboardServices
{
    // Prepares a request: keyboard type 0 to 7, autocorrection 0 or 1, the
    // flags, the initial text and the placeholder (UTF-8). An active
    // keyboard is hidden first; nothing is shown yet.
    void (*show)(int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text,
                 const char* placeholder) = nullptr;
    // The request's visible state becomes "opening", so it counts as active.
    void (*resetVisibleState)() = nullptr;
    // Shows the prepared keyboard.
    void (*showNow)() = nullptr;
    // Hides the keyboard (done).
    void (*hide)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    // The initial text after a cancel, else the current text.
    std::string (*getText)() = nullptr;
    bool (*isActive)() = nullptr;
    bool (*isDone)() = nullptr;
    bool (*isCanceled)() = nullptr;
    // Whether the text field above the keyboard is hidden; an active
    // keyboard is updated at once.
    void (*setInputHidden)(bool hidden) = nullptr;
};

// Main thread.
void SetShellKeyboardServices(const ShellKeyboardServices& services);
void ClearShellKeyboardServices();
bool AreShellKeyboardServicesInstalled();

// The engine-to-shell keyboard functions: each calls the installed member;
// without one it does nothing, the text is "" and the states are false.
// Main thread.
void ShellKeyboardShow(int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text,
                       const char* placeholder);
void ShellKeyboardResetVisibleState();
void ShellKeyboardShowNow();
// A single scene activation calls this first so that no keyboard of the
// previous scene stays on screen.
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardIsCanceled();
void ShellKeyboardSetInputHidden(bool hidden);

// The engine's keyboard request: a script's keyboard is prepared during a
// frame and marked; the shell's next repaint shows it once
// (EngineFlushKeyboardRequest). Main thread.
void RequestKeyboardShow();
bool IsKeyboardShowRequested();
// When a show is marked: ShellKeyboardShowNow, and the mark is cleared.
void EngineFlushKeyboardRequest();
