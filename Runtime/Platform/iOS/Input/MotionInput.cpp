/*
 * Holds the latest motion, location and heading values in plain stores, and the accelerometer
 * samples of one frame in a fixed queue behind a mutex. The setters overwrite a store and the
 * getters return copies, while joystick input is not kept here but passed on to the input manager.
 * Samples belong to the touch frame counter's value at their push: the first push under a new
 * value discards the older ones. Readers do not compare the counter, so the samples of an earlier
 * frame stay visible until such a push or a clear.
 */
#include "Runtime/Platform/iOS/Input/MotionInput.h"

#include <mutex>

#include "Runtime/Platform/iOS/Input/ShellSensors.h"
#include "Runtime/Platform/iOS/Input/TouchInput.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/KeyCodes.h"

namespace
{
// Only the first count samples are valid. A lastTimestamp of 0 means that no sample has come yet,
// and frame is the counter's value at the latest push.
struct AccelerationQueue
{
    std::mutex mutex;
    AccelerationSample samples[kMaxAccelerationSamples];
    size_t count = 0;
    Vector3f last;
    double lastTimestamp = 0.0;
    uint32_t frame = 0;
};

AccelerationQueue& Queue()
{
    static AccelerationQueue queue;
    return queue;
}

Vector3f s_RotationRate;
Vector3f s_UnbiasedRotationRate;
Vector3f s_Gravity;
Vector3f s_UserAcceleration;
Quaternionf s_Attitude;
LocationRecord s_Location;
HeadingRecord s_Heading;

// The caller must hold the queue's mutex, which cannot be locked twice by one thread.
// lastTimestamp is kept on purpose, so the first sample of the next frame still gets its interval
// from the last one before it.
void ClearLocked(AccelerationQueue& queue)
{
    queue.count = 0;
    queue.last = Vector3f(0.0f, 0.0f, 0.0f);
}
}  // namespace

void AccelerationQueuePush(float x, float y, float z, double timestamp)
{
    AccelerationQueue& queue = Queue();
    const uint32_t frame = GetTouchFrameCounter();
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.frame != frame)
        ClearLocked(queue);
    if (queue.count < kMaxAccelerationSamples)
    {
        // Samples at 10.00 and 10.02 seconds give the second an interval of 0.02, even when a new
        // frame began between them.
        const double interval = queue.lastTimestamp > 0.0 ? timestamp - queue.lastTimestamp : 0.0;
        queue.samples[queue.count++] = AccelerationSample{x, y, z, static_cast<float>(interval)};
    }
    // These are updated for a dropped sample too, so after sample 121 the next frame's first
    // interval is counted from that sample, not from the last stored one.
    queue.last = Vector3f(x, y, z);
    queue.lastTimestamp = timestamp;
    queue.frame = frame;
}

void AccelerationQueueClear()
{
    AccelerationQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    ClearLocked(queue);
}

// When capacity is smaller than the queue, the oldest samples are copied and the newest left out.
// A count fetched beforehand may be outdated, as the lock is released between the calls, so use
// the returned number.
size_t GetAccelerationSamples(AccelerationSample* out, size_t capacity)
{
    AccelerationQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    const size_t count = queue.count < capacity ? queue.count : capacity;
    for (size_t i = 0; i < count; ++i)
        out[i] = queue.samples[i];
    return count;
}

size_t GetAccelerationSampleCount()
{
    AccelerationQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.count;
}

Vector3f GetLastAcceleration()
{
    AccelerationQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.last;
}

void EngineQueueAcceleration(float x, float y, float z, double timestamp) { AccelerationQueuePush(x, y, z, timestamp); }
void EngineSetGyroRotationRate(float x, float y, float z) { s_RotationRate = Vector3f(x, y, z); }
void EngineSetGyroUnbiasedRotationRate(float x, float y, float z) { s_UnbiasedRotationRate = Vector3f(x, y, z); }
void EngineSetGyroGravity(float x, float y, float z) { s_Gravity = Vector3f(x, y, z); }
void EngineSetGyroUserAcceleration(float x, float y, float z) { s_UserAcceleration = Vector3f(x, y, z); }
void EngineSetGyroAttitude(float x, float y, float z, float w) { s_Attitude = Quaternionf(x, y, z, w); }
bool EngineIsGyroAvailable() { return IsGyroAvailable(); }

void EngineSetJoystickAxis(int32_t row, int32_t axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxis(row, axis, value);
}

// Any pressed value other than 0 counts as down.
void EngineSetJoystickButton(int32_t keyCode, int32_t pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, pressed != 0);
}

int32_t EngineKeyNameToCode(const char* name) { return KeyNameToCode(name); }

void EngineSetLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                       float verticalAccuracy)
{
    s_Location.timestamp = timestamp;
    s_Location.latitude = latitude;
    s_Location.longitude = longitude;
    s_Location.altitude = altitude;
    s_Location.horizontalAccuracy = horizontalAccuracy;
    s_Location.verticalAccuracy = verticalAccuracy;
}

void EngineSetHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp)
{
    s_Heading.magneticHeading = magneticHeading;
    s_Heading.trueHeading = trueHeading;
    s_Heading.rawX = rawX;
    s_Heading.rawY = rawY;
    s_Heading.rawZ = rawZ;
    s_Heading.timestamp = timestamp;
}

Vector3f GetGyroRotationRate() { return s_RotationRate; }
Vector3f GetGyroUnbiasedRotationRate() { return s_UnbiasedRotationRate; }
Vector3f GetGyroGravity() { return s_Gravity; }
Vector3f GetGyroUserAcceleration() { return s_UserAcceleration; }
Quaternionf GetGyroAttitude() { return s_Attitude; }
LocationRecord GetLastLocation() { return s_Location; }
HeadingRecord GetLastHeading() { return s_Heading; }

// Unlike AccelerationQueueClear this also forgets the last timestamp, so the next sample gets an
// interval of 0.
void ResetMotionState()
{
    s_RotationRate = s_UnbiasedRotationRate = s_Gravity = s_UserAcceleration = Vector3f();
    s_Attitude = Quaternionf();
    s_Location = LocationRecord();
    s_Heading = HeadingRecord();
    AccelerationQueue& queue = Queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    ClearLocked(queue);
    queue.lastTimestamp = 0.0;
    queue.frame = 0;
}
