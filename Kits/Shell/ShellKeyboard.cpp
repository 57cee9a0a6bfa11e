/*
 * Drives one simulated keyboard as a small state machine whose visible state, edit-view flags and
 * covered area change together. Engine calls and simulated system notices meet in the same few
 * steps: ShowUI puts the edit view up and feeds KeyboardDidShow, which places the input and marks
 * the keyboard shown, while HideUI takes it all down. The listener hears about changes into and
 * out of the shown state, so repeated notices stay silent. User input is accepted only in the
 * shown state. A counter at the end of the code enforces a single counted instance.
 */
#include "Kits/Shell/ShellKeyboard.h"

#include <algorithm>
#include <cstring>

#include "Kits/Shell/ShellDevice.h"
#include "Kits/Shell/ShellEmoji.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
bool HasOwnReturnKey(int32_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 3 || type == 7;
}

// Room the Done and Cancel items take beside the text field.
const double kToolbarItemsWidth = 154.0;
const double kToolbarHeight = 40.0;

ShellKeyboardRect RectUnion(const ShellKeyboardRect& a, const ShellKeyboardRect& b)
{
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return ShellKeyboardRect{left, top, right - left, bottom - top};
}
}  // namespace

// Records the request without touching the visible state or the listener; ResetVisibleState and
// ShowNow do the rest. The old keyboard must be hidden before the fields are overwritten, because
// IsActive reads the old request and Hide sets m_Done, which is cleared below.
void ShellKeyboard::Show(const ShellKeyboardRequest& request)
{
    if (IsActive())
        Hide();
    m_Exists = true;
    m_Request = request;
    m_Text = request.text;
    m_InputHidden = m_RequestedInputHidden && HasOwnReturnKey(request.type);
    m_Done = false;
    m_Canceled = false;
}

// Opening already counts as active, though nothing is placed or notified yet. In this state
// KeyboardDidHide is ignored, so a late notice about an earlier keyboard cannot mark the new one
// hidden.
void ShellKeyboard::ResetVisibleState()
{
    if (m_Exists)
        m_VisibleState = kOpening;
}

void ShellKeyboard::ShowNow()
{
    if (!m_Exists)
        return;
    ShowUI();
}

void ShellKeyboard::Hide()
{
    if (!m_Exists)
        return;
    // HideUI notifies before m_Done is set, so a listener reading IsDone during that call does not
    // yet see this hide.
    HideUI();
    m_Done = true;
}

// The input takes the focus; the system answers by showing its keyboard.
void ShellKeyboard::ShowUI()
{
    m_EditViewHidden = true;
    // Must be set before the next call, since KeyboardDidShow ignores a keyboard whose edit view
    // is not added.
    m_EditViewAdded = true;
    KeyboardDidShow(GetSystemKeyboardFrame());
}

// The input gives the focus up; the system answers by hiding its keyboard.
void ShellKeyboard::HideUI()
{
    // Read before the state is overwritten; otherwise the listener would miss the hide.
    const bool wasShown = m_VisibleState == kShown;
    m_VisibleState = kHiddenByProgram;
    m_EditViewAdded = false;
    m_EditViewHidden = true;
    SystemHideKeyboard();
    if (wasShown)
        Notify(false);
}

void ShellKeyboard::SystemHideKeyboard()
{
    m_EditViewHidden = true;
    m_Area = ShellKeyboardRect();
}

void ShellKeyboard::KeyboardDidShow(const ShellKeyboardRect& frame)
{
    if (!m_Exists || !m_EditViewAdded)
        return;
    PositionInput(frame);
    const bool wasShown = m_VisibleState == kShown;
    m_VisibleState = kShown;
    if (!wasShown)
        Notify(true);
}

void ShellKeyboard::KeyboardWillHide()
{
    SystemHideKeyboard();
}

// After HideUI this still moves the state to hidden by the system, but the listener is not told
// twice.
void ShellKeyboard::KeyboardDidHide()
{
    if (!m_Exists || m_VisibleState == kOpening)
        return;
    const bool wasShown = m_VisibleState == kShown;
    m_VisibleState = kHiddenBySystem;
    if (wasShown)
        Notify(false);
}

void ShellKeyboard::KeyboardDidChangeFrame(const ShellKeyboardRect& frame)
{
    if (!m_Exists)
        return;
    // With a view 480 high, a frame at y 480 is off screen and hides the input, while one at y 320
    // places it. The visible state and the listener are left alone either way.
    if (frame.y >= m_ViewHeight)
        SystemHideKeyboard();
    else
        PositionInput(frame);
}

// With the default 320 x 480 view the system frame is 0, 320, 320 x 160. The toolbar then lands at
// y 280 and the text field is 320 - 154 = 166 wide; a multi-line view 100 high would start at y
// 220.
void ShellKeyboard::PositionInput(const ShellKeyboardRect& frame)
{
    if (m_Request.multiLine)
    {
        const double height = ShellGetScreenDPI() > 300.0f ? 75.0 : 100.0;
        m_TextViewFrame = ShellKeyboardRect{0.0, frame.y - height, frame.width, height};
    }
    else
    {
        m_ToolbarFrame = ShellKeyboardRect{0.0, frame.y - kToolbarHeight, frame.width, kToolbarHeight};
        m_TextFieldFrame.width = frame.width - kToolbarItemsWidth;
    }
    m_Area = ShellKeyboardRect{frame.x, frame.y, frame.width, frame.height};
    UpdateInputHidden();
}

const ShellKeyboardRect& ShellKeyboard::EditViewFrame() const
{
    return m_Request.multiLine ? m_TextViewFrame : m_ToolbarFrame;
}

// Continuing the default single-line case, the keyboard at y 320 and the toolbar at y 280 join
// into 0, 280, 320 x 200.
ShellKeyboardRect ShellKeyboard::QueryArea() const
{
    if (!IsEditViewVisible())
        return m_Area;
    return RectUnion(m_Area, EditViewFrame());
}

ShellKeyboardTraits ShellKeyboard::GetTraits() const
{
    ShellKeyboardTraits traits;
    traits.keyboardType = m_Request.type;
    // The request's sense is inverted here: 0 (off) becomes the platform's 1 (none), and other
    // values become the default 0.
    traits.autocorrectionType = m_Request.autocorrection == 0 ? 1 : 0;
    traits.appearance = m_Request.alert ? 1 : 0;
    traits.capitalization = m_Request.type == 3 || m_Request.type == 7 ? 0 : 2;
    traits.returnKeyType = m_InputHidden ? 9 : 0;
    traits.secure = m_Request.secure;
    return traits;
}

// Frames already placed keep their position until the next show or frame change.
void ShellKeyboard::SetViewSize(double width, double height)
{
    m_ViewWidth = width;
    m_ViewHeight = height;
}

void ShellKeyboard::SetSystemKeyboardFrame(const ShellKeyboardRect& frame)
{
    m_SystemFrame = frame;
}

ShellKeyboardRect ShellKeyboard::GetSystemKeyboardFrame() const
{
    if (m_SystemFrame.width > 0.0 && m_SystemFrame.height > 0.0)
        return m_SystemFrame;
    const double height = m_ViewHeight / 3.0;
    return ShellKeyboardRect{0.0, m_ViewHeight - height, m_ViewWidth, height};
}

// Uses HideUI rather than Hide so that the request, the text and m_Done survive the rotation.
// Meanwhile the keyboard is inactive and refuses input, and the listener hears a hide and later a
// show.
void ShellKeyboard::StartReorientation()
{
    if (!IsActive())
        return;
    HideUI();
    m_Rotating = true;
}

void ShellKeyboard::FinishReorientation()
{
    // The flag is needed because IsActive can no longer tell that a keyboard was up before the
    // rotation.
    if (!m_Rotating)
        return;
    m_Rotating = false;
    ShowUI();
}

void ShellKeyboard::Initialize()
{
    if (m_Exists)
        DebugLog("[KeyboardDelegate Initialize] called after creating keyboard", 0, __FILE__, __LINE__, kLogModeAssert);
}

// Brings the keyboard into existence even without a request, so Initialize would assert
// afterwards. Null is stored as empty text.
void ShellKeyboard::SetText(const char* text)
{
    m_Exists = true;
    m_Text = text != nullptr ? text : "";
}

std::string ShellKeyboard::GetText() const
{
    if (!m_Exists)
        return std::string();
    return m_Canceled ? m_Request.text : m_Text;
}

// After SystemHide a multi-line keyboard is still active, because its edit view stays added; a
// single-line one is not.
bool ShellKeyboard::IsActive() const
{
    if (!m_Exists)
        return false;
    if (m_VisibleState == kOpening || m_VisibleState == kShown)
        return true;
    // The text view is its own edit view: active while it has the focus.
    return m_Request.multiLine && m_EditViewAdded;
}

void ShellKeyboard::SetInputHidden(bool hidden)
{
    m_RequestedInputHidden = hidden;
    // While inactive the flag waits until PositionInput calls UpdateInputHidden on the next show.
    m_InputHiddenPending = true;
    if (IsActive())
        UpdateInputHidden();
}

void ShellKeyboard::UpdateInputHidden()
{
    if (m_InputHiddenPending)
    {
        m_InputHiddenPending = false;
        m_InputHidden = m_RequestedInputHidden && HasOwnReturnKey(m_Request.type);
    }
    if (m_EditViewAdded)
        m_EditViewHidden = m_InputHidden;
}

bool ShellKeyboard::Type(const char* utf8)
{
    if (m_VisibleState != kShown || !m_Exists || utf8 == nullptr)
        return false;
    if (ShellContainsEmojiUTF8(utf8, std::strlen(utf8)))
        return false;
    m_Text.append(utf8);
    return true;
}

// Removes one code point, not one byte: for the bytes 61 C3 A9 the loop drops A9, the step after
// it drops the lead C3, and 61 remains. Empty text still returns true.
bool ShellKeyboard::DeleteBackward()
{
    if (m_VisibleState != kShown || !m_Exists)
        return false;
    // The last UTF-8 sequence: continuation bytes and their lead.
    while (!m_Text.empty() && (static_cast<unsigned char>(m_Text.back()) & 0xC0) == 0x80)
        m_Text.pop_back();
    if (!m_Text.empty())
        m_Text.pop_back();
    return true;
}

bool ShellKeyboard::PressDone()
{
    if (m_VisibleState != kShown || !m_Exists)
        return false;
    Hide();
    return true;
}

bool ShellKeyboard::PressCancel()
{
    if (m_VisibleState != kShown || !m_Exists)
        return false;
    // Set before Hide so that a listener calling GetText during the notification already gets the
    // initial text.
    m_Canceled = true;
    Hide();
    return true;
}

// The area is zeroed before the listener is told. Unlike Hide, this leaves m_Done alone, so the
// request is not ended.
bool ShellKeyboard::SystemHide()
{
    if (m_VisibleState != kShown || !m_Exists)
        return false;
    KeyboardWillHide();
    KeyboardDidHide();
    return true;
}

void ShellKeyboard::SetVisibilityListener(VisibilityListener listener, void* user)
{
    m_Listener = listener;
    m_ListenerUser = user;
}

void ShellKeyboard::Notify(bool shown)
{
    if (m_Listener != nullptr)
        m_Listener(shown, m_ListenerUser);
}

void ShellKeyboard::Reset()
{
    // Saved because the assignment below clears every field except the instance mark, whose
    // assignment does nothing. The temporary is uncounted, so it neither trips the single-instance
    // assert nor lowers the count when destroyed. No hide is notified, even if the keyboard was
    // shown.
    const VisibilityListener listener = m_Listener;
    void* user = m_ListenerUser;
    *this = ShellKeyboard(kUncounted);
    m_Listener = listener;
    m_ListenerUser = user;
}

namespace
{
int s_KeyboardCount = 0;
}

ShellKeyboard::InstanceMark::InstanceMark(bool counted) : m_Counted(counted)
{
    if (!m_Counted)
        return;
    if (++s_KeyboardCount > 1)
        DebugLog("You can have only one instance of KeyboardDelegate", 0, __FILE__, __LINE__, kLogModeAssert);
}

ShellKeyboard::InstanceMark::~InstanceMark()
{
    // Uncounted marks never raised the count, so they must not lower it.
    if (m_Counted)
        --s_KeyboardCount;
}

ShellKeyboard& ShellGetKeyboard()
{
    // Built on the first call, which is when it is counted.
    static ShellKeyboard keyboard;
    return keyboard;
}
