// The shell's sensors and game controllers: the accelerometer started after
// graphics start-up (its samples corrected for the content orientation and
// queued for the engine from the sensor thread), the gyroscope and device
// motion sampled once per frame, the game controllers polled after the
// touches of each frame (sticks, pads and buttons as joystick axes and
// keys, the pause button as button 0), and the location service's delegate.
//
// Main thread, except the accelerometer handler, which runs on the motion
// source's thread (Kits/Shell/ShellMotion.h).
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Content orientation corrections: code 2 gives (-x, -y, z), 3 (-y, x, z),
// 4 (y, -x, z); every other code leaves the vector.
Vector3f CorrectVectorForOrientation(const Vector3f& v, int32_t orientation);
// The attitude multiplied on the right by the orientation's quaternion (2, 3
// and 4 only).
Quaternionf CorrectAttitudeForOrientation(const Quaternionf& q, int32_t orientation);
// (h + 360 + k) mod 360 with k -180, -270, -90 for codes 2, 3, 4 (else 0).
float CorrectHeadingForOrientation(float heading, int32_t orientation);

// Makes the motion manager when there is none; only when this call made it,
// the accelerometer is available and the accelerometer frequency of the
// player settings is at least 1, accelerometer updates start at an interval
// of 1 / frequency seconds.
void StartMotionSensors();
// Stops every update and releases the manager.
void StopMotionSensors();
// Stores rotation rate, unbiased rotation rate, user acceleration, gravity
// and attitude, corrected for the content orientation (zeros and the
// identity without a manager or a reading).
void SampleMotionSensors();
// Reports every controller of the framework's controller class and then the
// 17 any-controller keys "joystick button 0" to "joystick button 16" (not
// pressed without a class).
void PollGameControllers();
// Forgets the controller class, the any-controller table and the pause
// flags (the next poll looks the class up again).
void ResetGameControllerSupport();

bool IsGyroAvailable();
// No compass on this platform.
bool IsHeadingAvailable();
// Whether the motion manager exists, and its accelerometer interval.
bool IsMotionManagerRunning();
double GetAccelerometerUpdateInterval();

// The location service's delegate. Statuses: 0 stopped, 2 running, 3 failed.
struct ShellLocationFix
{
    double timestamp = 0.0;  // seconds since 1970
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};

struct ShellHeadingFix
{
    double magneticHeading = 0.0;
    double trueHeading = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;  // seconds since 1970
};

// The last fix of an update goes to the engine; none: nothing.
void LocationServiceDidUpdateLocations(const ShellLocationFix* fixes, int count);
void LocationServiceDidUpdateHeading(const ShellHeadingFix& heading);
bool LocationServiceShouldDisplayHeadingCalibration();
void LocationServiceDidFail();
int32_t GetLocationServiceStatus();
int32_t GetHeadingServiceStatus();
