#include "Kits/Shell/ShellKeyboard.h"

namespace
{
bool HasOwnReturnKey(int32_t type)
{
    return type == 0 || type == 1 || type == 2 || type == 3 || type == 7;
}
}  // namespace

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

void ShellKeyboard::ResetVisibleState()
{
    if (m_Exists)
        m_VisibleState = kOpening;
}

void ShellKeyboard::ShowNow()
{
    if (!m_Exists)
        return;
    m_VisibleState = kShown;
    UpdateInputHidden();
    Notify(true);
}

void ShellKeyboard::Hide()
{
    if (!m_Exists)
        return;
    const bool wasShown = m_VisibleState == kShown;
    m_VisibleState = kHiddenByProgram;
    m_Done = true;
    if (wasShown)
        Notify(false);
}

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

bool ShellKeyboard::IsActive() const
{
    return m_Exists && (m_VisibleState == kOpening || m_VisibleState == kShown);
}

void ShellKeyboard::SetInputHidden(bool hidden)
{
    m_RequestedInputHidden = hidden;
    m_InputHiddenPending = true;
    if (IsActive())
        UpdateInputHidden();
}

void ShellKeyboard::UpdateInputHidden()
{
    if (!m_InputHiddenPending)
        return;
    m_InputHiddenPending = false;
    m_InputHidden = m_RequestedInputHidden && HasOwnReturnKey(m_Request.type);
}

bool ShellKeyboard::Type(const char* utf8)
{
    if (m_VisibleState != kShown || !m_Exists || utf8 == nullptr)
        return false;
    m_Text.append(utf8);
    return true;
}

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
    m_Canceled = true;
    Hide();
    return true;
}

bool ShellKeyboard::SystemHide()
{
    if (m_VisibleState != kShown || !m_Exists)
        return false;
    m_VisibleState = kHiddenBySystem;
    Notify(false);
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
    const VisibilityListener listener = m_Listener;
    void* user = m_ListenerUser;
    *this = ShellKeyboard();
    m_Listener = listener;
    m_ListenerUser = user;
}

ShellKeyboard& ShellGetKeyboard()
{
    static ShellKeyboard keyboard;
    return keyboard;
}
