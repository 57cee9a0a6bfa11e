/*
 * Turns motion, heading, location and game controller readings from the shell into engine input,
 * rotating motion vectors, attitude and heading to match the content orientation. Accelerometer
 * samples arrive through a callback, while gyroscope, device motion and controllers are read when
 * a caller asks for a sample or a poll. The motion manager pointer doubles as the running state:
 * start creates the manager, stop deletes it, and the queries answer false or zero without it. A
 * controller poll caches the controller class until a reset, and picks up pause presses that a
 * callback left in a flag table.
 */
#include "Runtime/Platform/iOS/Input/ShellSensors.h"

#include <cmath>
#include <cstdio>

#include "Kits/Shell/ShellGameController.h"
#include "Kits/Shell/ShellMotion.h"
#include "Kits/Shell/ShellTouch.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/Input/MotionInput.h"
#include "Runtime/Player/Services/PlayerSettings.h"

namespace
{
// Owned here: StartMotionSensors creates it, StopMotionSensors deletes it, and null means not
// running.
ShellMotionManager* s_MotionManager = nullptr;

enum
{
    // Sizes the any-controller table. A button number is also its index there, so numbers from 17
    // up would have no entry.
    kAnyControllerButtons = 17,
    // Only controller indices 0 to 3 have a pause flag; a fifth controller reports button 0 as up.
    kPauseFlagCount = 4,
};

// A key that counts as down while at least one controller holds that button number. The code is
// resolved once at load, the pressed state is rebuilt by each poll.
struct AnyControllerButton
{
    int32_t keyCode;
    bool pressed;
};

// Kept apart from the class pointer, so a lookup that returned null is not repeated on every poll.
bool s_ControllerSupportLoaded = false;
ShellGameControllerClass* s_ControllerClass = nullptr;
AnyControllerButton s_AnyController[kAnyControllerButtons];
// Toggled by the pause callback, then read and cleared by the next poll.
bool s_PauseFlags[kPauseFlagCount] = {};
int32_t s_LocationStatus = 0;
int32_t s_HeadingStatus = 0;

// The orientation is read for each sample, so a turn of the content takes effect with the next one
// and the updates need no restart.
void OnAccelerometerData(void*, const ShellAccelerometerSample& sample)
{
    const Vector3f corrected = CorrectVectorForOrientation(
        Vector3f(static_cast<float>(sample.acceleration.x), static_cast<float>(sample.acceleration.y),
                 static_cast<float>(sample.acceleration.z)),
        ShellGetContentOrientation());
    EngineQueueAcceleration(corrected.x, corrected.y, corrected.z, sample.timestamp);
}

Vector3f ToVector(const ShellVector3& v)
{
    return Vector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// Runs its body once until a reset. The names of the any-controller keys are resolved here, so
// polls can use the stored codes.
void LoadGameControllerSupport()
{
    if (s_ControllerSupportLoaded)
        return;
    s_ControllerSupportLoaded = true;
    s_ControllerClass = ShellGetGameControllerClass();
    for (int i = 0; i < kAnyControllerButtons; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", i);
        s_AnyController[i].keyCode = EngineKeyNameToCode(name);
        s_AnyController[i].pressed = false;
    }
}

// The row counts from 1: row 2 with button 15 sets the key "joystick 2 button 15".
void ReportAggregatedJoystickButton(int32_t row, int32_t button, bool pressed)
{
    char name[32];
    std::snprintf(name, sizeof(name), "joystick %d button %d", row, button);
    EngineSetJoystickButton(EngineKeyNameToCode(name), pressed ? 1 : 0);
    // Only ever raises the flag. Copying the state instead would let a controller with the button
    // up erase a press reported by another one in the same poll.
    if (pressed && button >= 0 && button < kAnyControllerButtons)
        s_AnyController[button].pressed = true;
}

void ReportControllerButton(int32_t row, int32_t button, const ShellControllerButton& state)
{
    ReportAggregatedJoystickButton(row, button, state.pressed);
    // The button number doubles as the axis number, and the axis is only 0 or 1: a value of 0.75
    // on button 15 sets axis 15 to 1.
    EngineSetJoystickAxis(row, button, state.value != 0.0f ? 1.0f : 0.0f);
}

void OnControllerPaused(ShellGameController* controller)
{
    const int index = ShellGetGameControllerIndex(controller);
    // A toggle, not a set: one press between polls leaves the flag true, two cancel out, three
    // leave it true again.
    if (index >= 0 && index < kPauseFlagCount)
        s_PauseFlags[index] = !s_PauseFlags[index];
}

void ReportController(int index, ShellGameController& controller)
{
    const int32_t row = index + 1;
    // Installed only when the controller has no handler, so repeated polls leave an existing one
    // in place. Presses made before the first poll do not reach the flags through it.
    if (controller.GetPauseHandler() == nullptr)
        controller.SetPauseHandler(&OnControllerPaused);
    const int32_t profile = controller.GetProfile();
    // With another profile the sticks and buttons are skipped, but motion and pause below are
    // still reported.
    if (profile == kShellGamepadExtended || profile == kShellGamepadStandard)
    {
        ShellGamepadState pad;
        controller.ReadGamepad(pad);
        if (profile == kShellGamepadExtended)
        {
            EngineSetJoystickAxis(row, 0, pad.leftStickX);
            // Vertical axes change sign: a leftStickY of 0.5 becomes -0.5 on axis 1.
            EngineSetJoystickAxis(row, 1, -pad.leftStickY);
            EngineSetJoystickAxis(row, 2, pad.rightStickX);
            EngineSetJoystickAxis(row, 3, -pad.rightStickY);
        }
        else
        {
            // The directional pad stands in for the left stick here; axes 2 and 3 are not written.
            EngineSetJoystickAxis(row, 0, pad.dpadX);
            EngineSetJoystickAxis(row, 1, -pad.dpadY);
        }
        ReportControllerButton(row, 4, pad.dpadUp);
        ReportControllerButton(row, 5, pad.dpadRight);
        ReportControllerButton(row, 6, pad.dpadDown);
        ReportControllerButton(row, 7, pad.dpadLeft);
        ReportControllerButton(row, 8, pad.leftShoulder);
        ReportControllerButton(row, 9, pad.rightShoulder);
        if (profile == kShellGamepadExtended)
        {
            ReportControllerButton(row, 10, pad.leftTrigger);
            ReportControllerButton(row, 11, pad.rightTrigger);
        }
        ReportControllerButton(row, 12, pad.buttonY);
        ReportControllerButton(row, 13, pad.buttonB);
        ReportControllerButton(row, 14, pad.buttonA);
        ReportControllerButton(row, 15, pad.buttonX);
    }
    if (controller.HasMotion())
    {
        // Axis 15 is written again: with motion it holds gravity x.
        ShellControllerMotion motion;
        controller.ReadMotion(motion);
        for (int i = 0; i < 3; ++i)
        {
            // Blocks of three: gravity on axes 15 to 17, user acceleration on 18 to 20, rotation
            // rate on 21 to 23. The attitude follows on 24 to 27. None of them is corrected for
            // the content orientation.
            EngineSetJoystickAxis(row, 15 + i, motion.gravity[i]);
            EngineSetJoystickAxis(row, 18 + i, motion.userAcceleration[i]);
            EngineSetJoystickAxis(row, 21 + i, motion.rotationRate[i]);
        }
        for (int i = 0; i < 4; ++i)
            EngineSetJoystickAxis(row, 24 + i, motion.attitude[i]);
    }
    // The range test comes first, so an index of 4 or more never reads past the table.
    const bool paused = index < kPauseFlagCount && s_PauseFlags[index];
    ReportAggregatedJoystickButton(row, 0, paused);
    // Clearing the flag makes a press last for one poll; the next one reports button 0 as up
    // unless pause was pressed again.
    if (index < kPauseFlagCount)
        s_PauseFlags[index] = false;
}
}  // namespace

Vector3f CorrectVectorForOrientation(const Vector3f& v, int32_t orientation)
{
    switch (orientation)
    {
    case 2: return Vector3f(-v.x, -v.y, v.z);
    case 3: return Vector3f(-v.y, v.x, v.z);
    case 4: return Vector3f(v.y, -v.x, v.z);
    default: return v;
    }
}

Quaternionf CorrectAttitudeForOrientation(const Quaternionf& q, int32_t orientation)
{
    Quaternionf r;
    switch (orientation)
    {
    // Unit quaternions in x, y, z, w order that turn about z; 0.70710677 is the sine and cosine of
    // 45 degrees, so codes 3 and 4 are opposite quarter turns.
    case 2: r = Quaternionf(0.0f, 0.0f, 1.0f, 0.0f); break;
    case 3: r = Quaternionf(0.0f, 0.0f, 0.70710677f, -0.70710677f); break;
    case 4: r = Quaternionf(0.0f, 0.0f, -0.70710677f, -0.70710677f); break;
    default: return q;
    }
    return q * r;
}

float CorrectHeadingForOrientation(float heading, int32_t orientation)
{
    float k = 0.0f;
    if (orientation == 2)
        k = -180.0f;
    else if (orientation == 3)
        k = -270.0f;
    else if (orientation == 4)
        k = -90.0f;
    // fmod keeps the sign of its first argument, so 360 is added beforehand: heading 10 with code
    // 4 gives 10 + 360 - 90 = 280 instead of -80.
    return std::fmod(heading + 360.0f + k, 360.0f);
}

void StartMotionSensors()
{
    if (s_MotionManager != nullptr)
        return;
    s_MotionManager = QUARN_NEW(ShellMotionManager, kMemDefault)();
    const PlayerSettings* settings = TryGetPlayerSettings();
    const int32_t frequency = settings != nullptr ? settings->accelerometerFrequency : 0;
    // The manager stays even when this test fails, so gyroscope and device motion can still be
    // read. The lower bound of 1 also keeps the division below away from zero.
    if (s_MotionManager->IsAccelerometerAvailable() && frequency >= 1)
    {
        s_MotionManager->StartAccelerometerUpdates(&OnAccelerometerData, nullptr);
        s_MotionManager->SetAccelerometerUpdateInterval(1.0 / frequency);
    }
}

void StopMotionSensors()
{
    if (s_MotionManager == nullptr)
        return;
    s_MotionManager->StopGyroUpdates();
    s_MotionManager->StopDeviceMotionUpdates();
    s_MotionManager->StopAccelerometerUpdates();
    QUARN_DELETE(s_MotionManager, kMemDefault);
    // Lets a later start build a fresh manager and turns a second stop into a no-op.
    s_MotionManager = nullptr;
}

bool IsMotionManagerRunning() { return s_MotionManager != nullptr; }

double GetAccelerometerUpdateInterval()
{
    return s_MotionManager != nullptr ? s_MotionManager->GetAccelerometerUpdateInterval() : 0.0;
}

void SampleMotionSensors()
{
    Vector3f rotationRate, unbiasedRate, userAcceleration, gravity;
    Quaternionf attitude;
    if (s_MotionManager != nullptr)
    {
        ShellVector3 rate;
        // The gyroscope and device motion are read independently; if one gives nothing, only its
        // own values keep their defaults.
        if (s_MotionManager->GetGyroRotationRate(rate))
            rotationRate = ToVector(rate);
        ShellDeviceMotion motion;
        if (s_MotionManager->GetDeviceMotion(motion))
        {
            attitude = Quaternionf(static_cast<float>(motion.attitude.x), static_cast<float>(motion.attitude.y),
                                   static_cast<float>(motion.attitude.z), static_cast<float>(motion.attitude.w));
            unbiasedRate = ToVector(motion.rotationRate);
            userAcceleration = ToVector(motion.userAcceleration);
            gravity = ToVector(motion.gravity);
        }
    }
    // Read once, so all five values of a sample use the same orientation. The correction also
    // applies to defaults: without a reading, code 3 still turns the identity attitude.
    const int32_t orientation = ShellGetContentOrientation();
    rotationRate = CorrectVectorForOrientation(rotationRate, orientation);
    unbiasedRate = CorrectVectorForOrientation(unbiasedRate, orientation);
    userAcceleration = CorrectVectorForOrientation(userAcceleration, orientation);
    gravity = CorrectVectorForOrientation(gravity, orientation);
    attitude = CorrectAttitudeForOrientation(attitude, orientation);
    EngineSetGyroRotationRate(rotationRate.x, rotationRate.y, rotationRate.z);
    EngineSetGyroUnbiasedRotationRate(unbiasedRate.x, unbiasedRate.y, unbiasedRate.z);
    EngineSetGyroUserAcceleration(userAcceleration.x, userAcceleration.y, userAcceleration.z);
    EngineSetGyroGravity(gravity.x, gravity.y, gravity.z);
    EngineSetGyroAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

void PollGameControllers()
{
    LoadGameControllerSupport();
    for (AnyControllerButton& entry : s_AnyController)
        entry.pressed = false;
    if (s_ControllerClass != nullptr)
    {
        const int count = s_ControllerClass->GetControllerCount();
        for (int i = 0; i < count; ++i)
        {
            // An empty slot is skipped but still counted, so the controllers after it keep their
            // row numbers.
            if (ShellGameController* controller = s_ControllerClass->GetController(i))
                ReportController(i, *controller);
        }
    }
    // Written after all controllers have reported, and released keys are written too, so a key
    // goes up once nobody holds it.
    for (const AnyControllerButton& entry : s_AnyController)
        EngineSetJoystickButton(entry.keyCode, entry.pressed ? 1 : 0);
}

void ResetGameControllerSupport()
{
    s_ControllerSupportLoaded = false;
    s_ControllerClass = nullptr;
    for (bool& flag : s_PauseFlags)
        flag = false;
}

bool IsGyroAvailable() { return s_MotionManager != nullptr && s_MotionManager->IsGyroAvailable(); }
bool IsHeadingAvailable() { return false; }

void LocationServiceDidUpdateLocations(const ShellLocationFix* fixes, int count)
{
    if (fixes == nullptr || count <= 0)
        return;
    // An empty update returned above, leaving both the status and the engine's last location as
    // they were.
    const ShellLocationFix& fix = fixes[count - 1];
    s_LocationStatus = 2;
    EngineSetLocation(fix.timestamp, static_cast<float>(fix.latitude), static_cast<float>(fix.longitude),
                      static_cast<float>(fix.altitude), static_cast<float>(fix.horizontalAccuracy),
                      static_cast<float>(fix.verticalAccuracy));
}

void LocationServiceDidUpdateHeading(const ShellHeadingFix& heading)
{
    s_HeadingStatus = 2;
    const int32_t orientation = ShellGetContentOrientation();
    const Vector3f raw = CorrectVectorForOrientation(
        Vector3f(static_cast<float>(heading.x), static_cast<float>(heading.y), static_cast<float>(heading.z)),
        orientation);
    EngineSetHeading(CorrectHeadingForOrientation(static_cast<float>(heading.magneticHeading), orientation),
                     CorrectHeadingForOrientation(static_cast<float>(heading.trueHeading), orientation), raw.x, raw.y,
                     raw.z, heading.timestamp);
}

bool LocationServiceShouldDisplayHeadingCalibration() { return false; }

void LocationServiceDidFail()
{
    // One failure marks both services; a later update sets only its own status back to 2.
    s_LocationStatus = 3;
    s_HeadingStatus = 3;
}

int32_t GetLocationServiceStatus() { return s_LocationStatus; }
int32_t GetHeadingServiceStatus() { return s_HeadingStatus; }
