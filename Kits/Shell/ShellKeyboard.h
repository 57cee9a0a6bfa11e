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
// Like the platform's keyboard it has a single-line text field in a toolbar
// above the keyboard and a multi-line text view, placed above the keyboard's
// frame when the system reports it (ShowNow shows the keyboard over the
// system frame the host set, the lower third of the view by default; hosts
// report later frames with KeyboardDidChangeFrame). The area the keyboard
// covers is zero while the system hides it. Typed or pasted text holding an
// emoji, or not valid UTF-8, is refused (ShellEmoji.h). The fields are not
// drawn.
//
// Main thread only.

#include <cstdint>
#include <string>

struct ShellKeyboardRect
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    bool operator==(const ShellKeyboardRect&) const = default;
};

// The traits of the current request in the platform's values.
struct ShellKeyboardTraits
{
    int64_t keyboardType = 0;        // the request's type, 0 to 7
    int64_t autocorrectionType = 0;  // 0 the default, 1 none
    int64_t appearance = 0;          // 0 the default, 1 alert
    int64_t capitalization = 2;      // 0 none (types 3 and 7), 2 sentences
    int64_t returnKeyType = 0;       // 0 the default, 9 done (input hidden)
    bool secure = false;
};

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
    // There is one keyboard per process (ShellGetKeyboard); making another
    // asserts.
    ShellKeyboard() = default;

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
    // Typing and pasting put the text at the end; refused when it holds an
    // emoji or is not valid UTF-8.
    bool Type(const char* utf8);
    bool Paste(const char* utf8) { return Type(utf8); }
    // Removes the last character.
    bool DeleteBackward();
    bool PressDone();
    bool PressCancel();
    // The system hides the keyboard (its state becomes 3 unless a request
    // is still opening).
    bool SystemHide();

    // --- The system's keyboard notifications (frames in view points) ---
    void KeyboardDidShow(const ShellKeyboardRect& frame);
    void KeyboardWillHide();
    void KeyboardDidHide();
    // A frame at or below the bottom of the view hides the input and zeroes
    // the area; any other places the input above it.
    void KeyboardDidChangeFrame(const ShellKeyboardRect& frame);

    // The game view's size in points (320 x 480 until a host sets it) and
    // the frame the system keyboard takes when shown (the view's lower third
    // unless set; a zero frame goes back to that).
    void SetViewSize(double width, double height);
    void SetSystemKeyboardFrame(const ShellKeyboardRect& frame);
    ShellKeyboardRect GetSystemKeyboardFrame() const;

    // Around an interface rotation: an active keyboard's input is taken down
    // and put back up.
    void StartReorientation();
    void FinishReorientation();
    // At the end of start-up; asserts when a keyboard already exists.
    void Initialize();

    // The area covered: the keyboard's, joined with the input's frame while
    // that is visible.
    ShellKeyboardRect QueryArea() const;
    ShellKeyboardRect GetKeyboardArea() const { return m_Area; }
    ShellKeyboardTraits GetTraits() const;
    // The text view (multi-line), the text field's toolbar and the field.
    ShellKeyboardRect GetTextViewFrame() const { return m_TextViewFrame; }
    ShellKeyboardRect GetToolbarFrame() const { return m_ToolbarFrame; }
    ShellKeyboardRect GetTextFieldFrame() const { return m_TextFieldFrame; }
    // Whether the edit view (the text view, or the field's toolbar) is on
    // the game view and visible.
    bool IsEditViewVisible() const { return m_EditViewAdded && !m_EditViewHidden; }
    bool IsRotating() const { return m_Rotating; }

    bool Exists() const { return m_Exists; }
    int32_t GetVisibleState() const { return m_VisibleState; }
    bool IsInputHidden() const { return m_InputHidden; }
    const ShellKeyboardRequest& GetRequest() const { return m_Request; }
    void SetVisibilityListener(VisibilityListener listener, void* user);

    // Back to no keyboard, the default view and system frame (tests); the
    // visibility listener stays.
    void Reset();

private:
    // Counts the keyboards made; copying one keeps the count.
    class InstanceMark
    {
    public:
        explicit InstanceMark(bool counted = true);
        ~InstanceMark();
        InstanceMark(const InstanceMark&) = delete;
        InstanceMark& operator=(const InstanceMark&) { return *this; }

    private:
        bool m_Counted;
    };
    enum UncountedTag { kUncounted };
    explicit ShellKeyboard(UncountedTag) : m_Mark(false) {}

    void UpdateInputHidden();
    void Notify(bool shown);
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void PositionInput(const ShellKeyboardRect& frame);
    const ShellKeyboardRect& EditViewFrame() const;

    ShellKeyboardRequest m_Request;
    std::string m_Text;
    bool m_Exists = false;
    int32_t m_VisibleState = kHiddenByProgram;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_InputHidden = false;
    bool m_RequestedInputHidden = false;
    bool m_InputHiddenPending = false;
    bool m_Rotating = false;
    bool m_EditViewAdded = false;
    bool m_EditViewHidden = true;
    double m_ViewWidth = 320.0;
    double m_ViewHeight = 480.0;
    ShellKeyboardRect m_SystemFrame;
    ShellKeyboardRect m_Area;
    ShellKeyboardRect m_TextViewFrame{0.0, 480.0, 480.0, 30.0};
    ShellKeyboardRect m_ToolbarFrame{0.0, 160.0, 320.0, 40.0};
    ShellKeyboardRect m_TextFieldFrame{0.0, 0.0, 120.0, 30.0};
    InstanceMark m_Mark;
    VisibilityListener m_Listener = nullptr;
    void* m_ListenerUser = nullptr;
};

// The process's keyboard.
ShellKeyboard& ShellGetKeyboard();
