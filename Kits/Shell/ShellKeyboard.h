#pragma once

// The on-screen keyboard's stand-in: the one keyboard of the process, as the
// engine's keyboard functions see it, with a user's side that a host drives
// (the headless host from a script of steps, the windowed host from SDL's
// text input). It keeps what the platform's keyboard would: the request
// (type, traits, initial text, placeholder), the current text, the visible
// state (0 opening, 1 shown, 2 hidden by the program, 3 hidden by the
// system), done and cancelled, and whether the text field above the
// keyboard is hidden. It draws nothing.
//
// Before the first request there is no keyboard: it is not active, done or
// cancelled, and its text is "". A request (Show) hides an active keyboard
// first, clears done and cancelled and starts from the initial text; it is
// shown by ShowNow. Hide ends it as done; the user's cancel ends it as done
// and cancelled, and the text then reads as the initial text again.
//
// Main thread only.

#include <cstdint>
#include <string>

struct ShellKeyboardRequest
{
    int32_t type = 0;            // 0 to 7
    int32_t autocorrection = 0;  // 0 off, 1 the default
    bool multiLine = false;
    bool secure = false;
    bool alert = false;
    std::string text;
    std::string placeholder;
};

class ShellKeyboard
{
public:
    enum VisibleState : int32_t
    {
        kOpening = 0,
        kShown = 1,
        kHiddenByProgram = 2,
        kHiddenBySystem = 3,
    };

    // Told when the keyboard is shown and when it is hidden.
    typedef void (*VisibilityListener)(bool shown, void* user);

    // --- The engine's side ---
    void Show(const ShellKeyboardRequest& request);
    void ResetVisibleState();
    void ShowNow();
    void Hide();
    void SetText(const char* text);
    std::string GetText() const;
    // Opening or shown.
    bool IsActive() const;
    bool IsDone() const { return m_Exists && m_Done; }
    bool IsCanceled() const { return m_Exists && m_Canceled; }
    // The text field is hidden only for keyboard types 0, 1, 2, 3 and 7
    // (those with a return key of their own); while a keyboard is active the
    // request applies at once, else when it is next shown.
    void SetInputHidden(bool hidden);

    // --- The user's side: refused (false) unless the keyboard is shown ---
    bool Type(const char* utf8);
    // Removes the last character.
    bool DeleteBackward();
    bool PressDone();
    bool PressCancel();
    // The system hides the keyboard (its state becomes 3 unless a request
    // is still opening).
    bool SystemHide();

    bool Exists() const { return m_Exists; }
    int32_t GetVisibleState() const { return m_VisibleState; }
    bool IsInputHidden() const { return m_InputHidden; }
    const ShellKeyboardRequest& GetRequest() const { return m_Request; }
    void SetVisibilityListener(VisibilityListener listener, void* user);

    // Back to no keyboard (tests).
    void Reset();

private:
    void UpdateInputHidden();
    void Notify(bool shown);

    ShellKeyboardRequest m_Request;
    std::string m_Text;
    bool m_Exists = false;
    int32_t m_VisibleState = kHiddenByProgram;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_InputHidden = false;
    bool m_RequestedInputHidden = false;
    bool m_InputHiddenPending = false;
    VisibilityListener m_Listener = nullptr;
    void* m_ListenerUser = nullptr;
};

// The process's keyboard.
ShellKeyboard& ShellGetKeyboard();
