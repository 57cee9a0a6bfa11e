/*
 * Sorts SDL events by type and turns them into touch changes, keyboard edits or changes to the
 * list of open controllers. Fingers and the mouse feed one touch tracker and are told apart by
 * identifier. Sticks, triggers and buttons are not taken from events: ReadGamepad asks SDL for
 * them, and only the start button is acted on as an event. The constructor hooks the object into
 * the shell keyboard and the controller class, and the destructor undoes both, so SDL and the view
 * must last as long as the object.
 */
#include "Kits/Shell/SdlInput.h"

#include "Kits/Shell/ShellKeyboard.h"

#include <SDL.h>

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// The mouse's touch identifier: finger identifiers are combined from SDL's
// touch device and finger, which are never both negative.
const int64_t kMouseTouchId = -1;

int64_t FingerTouchId(SDL_TouchID device, SDL_FingerID finger)
{
    // The device fills the upper 32 bits and the finger is mixed in below: device 1 with finger 2
    // gives 4294967298. The mask clears the sign bit, so the result can never equal kMouseTouchId,
    // whatever SDL hands over.
    return static_cast<int64_t>((static_cast<uint64_t>(device) << 32) ^ static_cast<uint64_t>(finger)) & INT64_MAX;
}

ShellControllerButton Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    ShellControllerButton state;
    state.pressed = SDL_GameControllerGetButton(controller, button) != 0;
    state.value = state.pressed ? 1.0f : 0.0f;
    return state;
}

ShellControllerButton Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    ShellControllerButton state;
    // Full travel, 32767, becomes 1. The trigger counts as pressed past half way: 16384 gives
    // 0.50002 and is pressed, 16383 gives 0.49998 and is not.
    state.value = SDL_GameControllerGetAxis(controller, axis) / 32767.0f;
    if (state.value < 0.0f)
        state.value = 0.0f;
    state.pressed = state.value > 0.5f;
    return state;
}

float Stick(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // SDL's range is lopsided: 32767 gives exactly 1, but -32768 gives -1.00003, which is clamped
    // to -1.
    const float value = SDL_GameControllerGetAxis(controller, axis) / 32767.0f;
    return value < -1.0f ? -1.0f : value;
}
}  // namespace

// Takes ownership of an opened controller: the destructor closes it, so the caller must not.
SdlGameController::SdlGameController(_SDL_GameController* controller, int32_t instanceId)
    : m_Controller(controller), m_InstanceId(instanceId)
{
    profile = kShellGamepadExtended;
}

SdlGameController::~SdlGameController() { SDL_GameControllerClose(m_Controller); }

void SdlGameController::ReadGamepad(ShellGamepadState& out) const
{
    SDL_GameController* c = m_Controller;
    out = ShellGamepadState();
    // SDL's y axes grow downwards; the framework's grow upwards.
    out.leftStickX = Stick(c, SDL_CONTROLLER_AXIS_LEFTX);
    // Pushed fully up, the stick reads -32768, which Stick clamps to -1 and the minus sign turns
    // into 1.
    out.leftStickY = -Stick(c, SDL_CONTROLLER_AXIS_LEFTY);
    out.rightStickX = Stick(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out.rightStickY = -Stick(c, SDL_CONTROLLER_AXIS_RIGHTY);
    out.dpadUp = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    out.dpadRight = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    out.dpadDown = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    out.dpadLeft = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // Opposite directions held together cancel out to 0; right alone gives 1, left alone -1.
    out.dpadX = (out.dpadRight.pressed ? 1.0f : 0.0f) - (out.dpadLeft.pressed ? 1.0f : 0.0f);
    out.dpadY = (out.dpadUp.pressed ? 1.0f : 0.0f) - (out.dpadDown.pressed ? 1.0f : 0.0f);
    out.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    out.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    out.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    out.buttonY = Button(c, SDL_CONTROLLER_BUTTON_Y);
    out.buttonB = Button(c, SDL_CONTROLLER_BUTTON_B);
    out.buttonA = Button(c, SDL_CONTROLLER_BUTTON_A);
    out.buttonX = Button(c, SDL_CONTROLLER_BUTTON_X);
}

namespace
{
// SDL's text input runs while the on-screen keyboard is shown.
void FollowKeyboard(bool shown, void*)
{
    if (shown)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}
}  // namespace

// A scale of zero or less becomes 1, because mouse positions are divided by it. m_PreviousClass is
// declared last in the class, so the controller list is already built when this object is
// installed as the controller class.
SdlInput::SdlInput(ShellView* view, float pixelsPerPoint)
    : m_View(view), m_PixelsPerPoint(pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f), m_Controllers(kMemDefault),
      m_PreviousClass(ShellSetGameControllerClass(this))
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    // The system keyboard covers the window's lower third (its default).
    if (m_View != nullptr && m_View->GetBoundsWidth() > 0.0f && m_View->GetBoundsHeight() > 0.0f)
        keyboard.SetViewSize(m_View->GetBoundsWidth(), m_View->GetBoundsHeight());
    keyboard.SetVisibilityListener(&FollowKeyboard, this);
    // Brings SDL's text input in line with the keyboard as it stands now, since it may have been
    // shown before the listener was set.
    FollowKeyboard(keyboard.GetVisibleState() == ShellKeyboard::kShown, this);
}

SdlInput::~SdlInput()
{
    ShellGetKeyboard().SetVisibilityListener(nullptr, nullptr);
    // SDL's clock counts milliseconds; the tracker is given seconds, as in the touch handlers.
    m_Touches.CancelAll(SDL_GetTicks() / 1000.0);
    for (SdlGameController* controller : m_Controllers)
        QUARN_DELETE(controller, kMemDefault);
    // The earlier class is put back only while this object is still the installed one; a class set
    // since then is left in place.
    if (ShellGetGameControllerClass() == this)
        ShellSetGameControllerClass(m_PreviousClass);
}

// Null for an index outside 0 to the count minus 1. The controller stays owned by the list and is
// deleted when its device is removed.
ShellGameController* SdlInput::GetController(int index) const
{
    return index >= 0 && index < GetControllerCount() ? m_Controllers[index] : nullptr;
}

bool SdlInput::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: return HandleFinger(event);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: return HandleMouse(event);
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN: return HandleController(event);
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN: return HandleKeyboard(event);
    default: return false;
    }
}

// Except for unlisted keys, the result is the keyboard's own answer, so a key it does not take can
// be used elsewhere by the caller. Return needs its own case because SDL reports it as a key and
// not as text.
bool SdlInput::HandleKeyboard(const SDL_Event& event)
{
    ShellKeyboard& keyboard = ShellGetKeyboard();
    if (event.type == SDL_TEXTINPUT)
        return keyboard.Type(event.text.text);
    switch (event.key.keysym.sym)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keyboard.GetRequest().multiLine ? keyboard.Type("\n") : keyboard.PressDone();
    case SDLK_ESCAPE: return keyboard.PressCancel();
    case SDLK_BACKSPACE: return keyboard.DeleteBackward();
    default: return false;
    }
}

bool SdlInput::HandleFinger(const SDL_Event& event)
{
    const SDL_TouchFingerEvent& finger = event.tfinger;
    ShellTouchChange change;
    change.id = FingerTouchId(finger.touchId, finger.fingerId);
    change.phase = event.type == SDL_FINGERDOWN ? kShellTouchBegan
                   : event.type == SDL_FINGERUP ? kShellTouchEnded
                                                : kShellTouchMoved;
    const float width = m_View != nullptr ? m_View->GetBoundsWidth() : 0.0f;
    const float height = m_View != nullptr ? m_View->GetBoundsHeight() : 0.0f;
    // A finger at 0.25 on a view 400 points wide lands at 100. Without a view both sizes are 0,
    // and so is the position.
    change.x = finger.x * width;
    change.y = finger.y * height;
    change.timestamp = finger.timestamp / 1000.0;
    change.force = finger.pressure;
    change.maximumPossibleForce = 1.0f;
    m_Touches.Apply(m_View, change);
    // Finger events count as handled whatever the tracker answers, unlike mouse events, which pass
    // its answer on.
    return true;
}

bool SdlInput::HandleMouse(const SDL_Event& event)
{
    ShellTouchChange change;
    change.id = kMouseTouchId;
    if (event.type == SDL_MOUSEMOTION)
    {
        const SDL_MouseMotionEvent& motion = event.motion;
        // Motion matters only as a drag: the left button must be down and its press must already
        // be a live touch. A press that never reached the tracker therefore yields no moves.
        if (motion.which == SDL_TOUCH_MOUSEID || (motion.state & SDL_BUTTON_LMASK) == 0 ||
            m_Touches.Find(kMouseTouchId) == nullptr)
            return false;
        change.phase = kShellTouchMoved;
        // Pixels to points: with 2 pixels per point, x = 300 becomes 150.
        change.x = motion.x / m_PixelsPerPoint;
        change.y = motion.y / m_PixelsPerPoint;
        change.timestamp = motion.timestamp / 1000.0;
    }
    else
    {
        const SDL_MouseButtonEvent& button = event.button;
        if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT)
            return false;
        change.phase = event.type == SDL_MOUSEBUTTONDOWN ? kShellTouchBegan : kShellTouchEnded;
        change.x = button.x / m_PixelsPerPoint;
        change.y = button.y / m_PixelsPerPoint;
        change.timestamp = button.timestamp / 1000.0;
        // A double click arrives with clicks = 2 and is passed on as a tap count of 2; a count of
        // 0 is raised to 1.
        change.tapCount = button.clicks > 0 ? button.clicks : 1;
    }
    return m_Touches.Apply(m_View, change);
}

void SdlInput::OpenController(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex))
        return;
    // A device index can shift as devices come and go, so controllers are remembered by instance
    // identifier, which stays the same while the device is connected.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The same device can be named by both OpenConnectedControllers and an added event; the second
    // call must not add it again.
    for (SdlGameController* controller : m_Controllers)
    {
        if (controller->GetInstanceId() == id)
            return;
    }
    SDL_GameController* opened = SDL_GameControllerOpen(deviceIndex);
    if (opened == nullptr)
        return;
    m_Controllers.push_back(QUARN_NEW(SdlGameController, kMemDefault)(opened, id));
}

void SdlInput::OpenConnectedControllers()
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        OpenController(i);
}

bool SdlInput::HandleController(const SDL_Event& event)
{
    if (event.type == SDL_CONTROLLERDEVICEADDED)
    {
        // For an added device `which` is a device index, while for removals and buttons it is an
        // instance identifier. That is why this case is dealt with before the search below.
        OpenController(event.cdevice.which);
        return true;
    }
    for (size_t i = 0; i < m_Controllers.size(); ++i)
    {
        SdlGameController* controller = m_Controllers[i];
        if (controller->GetInstanceId() != (event.type == SDL_CONTROLLERDEVICEREMOVED ? event.cdevice.which
                                                                                        : event.cbutton.which))
            continue;
        if (event.type == SDL_CONTROLLERDEVICEREMOVED)
        {
            // Erasing shifts the later entries down, which does no harm here because the loop is
            // left right after. The pointer leaves the list before its object is deleted.
            m_Controllers.erase(m_Controllers.begin() + i);
            QUARN_DELETE(controller, kMemDefault);
        }
        else if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        {
            controller->PressPause();
        }
        return true;
    }
    return false;
}
