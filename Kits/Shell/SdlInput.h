#pragma once

// SDL input for the windowed host: SDL's finger events become touches on
// the game view (each finger one touch, its normalised position scaled to
// the view's bounds), the mouse's left button one direct touch (mouse
// events SDL synthesises from fingers are skipped, so a finger is never
// counted twice), and SDL's game controllers the framework's controllers:
// each opened controller is an extended gamepad read from SDL when polled,
// its start button the pause button, and the list is installed as the
// controller class while this object lives. While the on-screen keyboard
// (ShellKeyboard.h) is shown, SDL's text input runs and types into it:
// return ends a single-line text as done (a multi-line one gets a line
// feed), escape cancels, backspace deletes the last character; the system
// keyboard is reported over the lower third of the view.
//
// SDL must be initialised with its events (and game controllers, for them)
// by the caller. Main thread only.

#include <cstdint>

#include "Kits/Shell/ShellGameController.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Containers/dynamic_array.h"

union SDL_Event;
struct _SDL_GameController;

class SdlGameController : public ShellGameController
{
public:
    SdlGameController(_SDL_GameController* controller, int32_t instanceId);
    ~SdlGameController() override;
    void ReadGamepad(ShellGamepadState& out) const override;
    int32_t GetInstanceId() const { return m_InstanceId; }

private:
    _SDL_GameController* m_Controller;
    int32_t m_InstanceId;
};

class SdlInput : public ShellGameControllerClass
{
public:
    // Touches land on the view; the window's pixels are the view's points
    // times `pixelsPerPoint`.
    SdlInput(ShellView* view, float pixelsPerPoint);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // True when the event was input this object handles.
    bool HandleEvent(const SDL_Event& event);
    // Opens every controller SDL already knows.
    void OpenConnectedControllers();

    int GetControllerCount() const override { return static_cast<int>(m_Controllers.size()); }
    ShellGameController* GetController(int index) const override;
    int GetLiveTouchCount() const { return m_Touches.GetLiveCount(); }

private:
    bool HandleFinger(const SDL_Event& event);
    bool HandleMouse(const SDL_Event& event);
    bool HandleController(const SDL_Event& event);
    bool HandleKeyboard(const SDL_Event& event);
    void OpenController(int deviceIndex);

    ShellView* m_View;
    float m_PixelsPerPoint;
    ShellTouchTracker m_Touches;
    dynamic_array<SdlGameController*> m_Controllers;
    ShellGameControllerClass* m_PreviousClass;
};
