/*
 * Forwards the player loop's input and screen requests to whichever engine manager exists at that
 * moment, through two stateless objects with static storage. Installing hands the loop the
 * addresses of those objects, and uninstalling compares against the same addresses. Without a
 * manager, queries answer zero or false and commands do nothing, so the loop needs no checks of
 * its own for a missing manager.
 */
#include "Runtime/Player/PlayerInputAndScreen.h"

#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/ScreenManager.h"

namespace
{
PlayerInputServices s_InputServices;
PlayerScreenServices s_ScreenServices;
}  // namespace

// ---------------------------------------------------------------------------
// Input

void PlayerInputServices::GetPointerPosition(float& outX, float& outY)
{
    const InputManager* input = GetInputManagerPtr();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f::zero;
    outX = position.x;
    outY = position.y;
}

void PlayerInputServices::CombineAxisSources()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CombineAxisSources();
}

bool PlayerInputServices::GetInputFocus()
{
    const InputManager* input = GetInputManagerPtr();
    // Focus here means that a text field takes the typed input. The loop compares this answer
    // early and late in a frame to decide on ResetInputAxes.
    return input != nullptr && input->GetTextFieldInput();
}

void PlayerInputServices::ResetInputAxes()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void PlayerInputServices::ClearFrameInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ClearFrameInput();
}

void PlayerInputServices::ClearGUIEvents()
{
    // The queue comes by reference rather than as a pointer to test, so it is emptied even when
    // there is no input manager.
    GetGUIEventManager().Clear();
}

// ---------------------------------------------------------------------------
// Screen

int32_t PlayerScreenServices::GetWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t PlayerScreenServices::GetHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void PlayerScreenServices::SetCursorInsideWindow(bool inside)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCursorInsideWindow(inside);
}

bool PlayerScreenServices::ApplyPendingResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // False also covers the case of no screen manager, and the loop then leaves its present flags
    // as they are.
    return screen != nullptr && screen->ApplyPendingResolution();
}

void PlayerScreenServices::SetCurrentDisplay(int32_t displayIndex)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCurrentDisplay(displayIndex);
}

bool PlayerScreenServices::IsStereoscopic()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

void PlayerScreenServices::CaptureScreenshots()
{
    CaptureScreenshot();
}

void InstallPlayerInputAndScreen()
{
    SetPlayerLoopInput(&s_InputServices);
    SetPlayerLoopScreen(&s_ScreenServices);
}

void UninstallPlayerInputAndScreen()
{
    // The two services are tested separately, so a replaced input service stays while the screen
    // service is still removed.
    if (GetPlayerLoopInput() == &s_InputServices)
        SetPlayerLoopInput(nullptr);
    if (GetPlayerLoopScreen() == &s_ScreenServices)
        SetPlayerLoopScreen(nullptr);
}
