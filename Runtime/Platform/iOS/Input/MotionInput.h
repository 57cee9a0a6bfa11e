// The engine's motion state, written by the shell: the acceleration queue
// (the accelerometer samples of the current frame), the gyroscope's and
// device motion's latest values, the last location and heading; and the
// shell's entry points that store them, with those that forward controller
// input to the input manager.
//
// The acceleration queue is filled from the sensor thread and read and
// cleared from the main thread: every access to it takes its mutex, and the
// frame counter it compares against is atomic. Everything else is main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct AccelerationSample
{
    float x;
    float y;
    float z;
    // Seconds since the previous sample (0 for the first one).
    float deltaTime;
};

enum
{
    kMaxAccelerationSamples = 120,
};

// Appends a sample of the current frame: a sample from a new frame (the
// touch frame counter changed) clears the queue first; beyond 120 samples
// the sample is dropped but still becomes the last acceleration. Any thread.
void AccelerationQueuePush(float x, float y, float z, double timestamp);
// Empties the queue; the last acceleration becomes (0, 0, 0). Any thread.
void AccelerationQueueClear();
// Copies up to `capacity` samples of the queue in order; returns how many.
size_t GetAccelerationSamples(AccelerationSample* out, size_t capacity);
size_t GetAccelerationSampleCount();
Vector3f GetLastAcceleration();

struct LocationRecord
{
    double timestamp = 0.0;  // seconds since 1970
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};

struct HeadingRecord
{
    float magneticHeading = 0.0f;  // degrees
    float trueHeading = 0.0f;
    float rawX = 0.0f;
    float rawY = 0.0f;
    float rawZ = 0.0f;
    double timestamp = 0.0;        // seconds since 1970
};

// The shell's entry points.
void EngineQueueAcceleration(float x, float y, float z, double timestamp);
void EngineSetGyroRotationRate(float x, float y, float z);
void EngineSetGyroUnbiasedRotationRate(float x, float y, float z);
void EngineSetGyroGravity(float x, float y, float z);
void EngineSetGyroUserAcceleration(float x, float y, float z);
void EngineSetGyroAttitude(float x, float y, float z, float w);
bool EngineIsGyroAvailable();
// Row 0 to 11, axis 0 to 27 (others ignored by the input manager); nothing
// without an input manager.
void EngineSetJoystickAxis(int32_t row, int32_t axis, float value);
void EngineSetJoystickButton(int32_t keyCode, int32_t pressed);
int32_t EngineKeyNameToCode(const char* name);
void EngineSetLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy);
void EngineSetHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp);

// What a sensor API would read.
Vector3f GetGyroRotationRate();
Vector3f GetGyroUnbiasedRotationRate();
Vector3f GetGyroGravity();
Vector3f GetGyroUserAcceleration();
Quaternionf GetGyroAttitude();
LocationRecord GetLastLocation();
HeadingRecord GetLastHeading();
// The stores back to their first values (zeros, identity attitude).
void ResetMotionState();
