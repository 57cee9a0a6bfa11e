#pragma once

// Motion: the stand-in for the platform's motion manager and the sensors
// behind it. A ShellMotionSource is the device's sensors: it pushes
// accelerometer samples from its own thread and answers the latest gyro and
// device-motion readings. A desktop has none: with no source installed
// nothing is available and nothing is pushed. ShellScriptedMotionSource
// pushes samples it is given (tests, scripted runs).
//
// ShellMotionManager is what the shell talks to, like the platform's
// manager: availability, accelerometer updates with an update interval, the
// latest readings. Main thread, except the handler, which runs on the
// source's thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Thread.h"

#include <condition_variable>
#include <mutex>

struct ShellVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct ShellQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

struct ShellDeviceMotion
{
    ShellQuaternion attitude;
    // Without the gyroscope's bias.
    ShellVector3 rotationRate;
    ShellVector3 gravity;
    ShellVector3 userAcceleration;
};

struct ShellAccelerometerSample
{
    ShellVector3 acceleration;  // g
    double timestamp = 0.0;     // seconds of the platform's clock
};

typedef void (*ShellAccelerometerHandler)(void* user, const ShellAccelerometerSample& sample);

class ShellMotionSource
{
public:
    virtual ~ShellMotionSource() {}
    virtual bool IsAccelerometerAvailable() const = 0;
    virtual bool IsGyroAvailable() const = 0;
    // From now on every sample goes to the handler, on the source's thread.
    virtual void StartAccelerometer(ShellAccelerometerHandler handler, void* user) = 0;
    virtual void SetAccelerometerInterval(double seconds) = 0;
    // Returns once the handler runs no more.
    virtual void StopAccelerometer() = 0;
    // The latest readings; false when there is none.
    virtual bool GetGyroRotationRate(ShellVector3& rate) const = 0;
    virtual bool GetDeviceMotion(ShellDeviceMotion& motion) const = 0;
};

// Installs the device's sensors (null: none); returns the previous source.
ShellMotionSource* ShellSetMotionSource(ShellMotionSource* source);
ShellMotionSource* ShellGetMotionSource();

class ShellMotionManager
{
public:
    // Over the source installed now.
    ShellMotionManager();
    // Stops the updates.
    ~ShellMotionManager();
    ShellMotionManager(const ShellMotionManager&) = delete;
    ShellMotionManager& operator=(const ShellMotionManager&) = delete;

    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const;
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }
    // Nothing when no accelerometer is available.
    void StartAccelerometerUpdates(ShellAccelerometerHandler handler, void* user);
    void SetAccelerometerUpdateInterval(double seconds);
    double GetAccelerometerUpdateInterval() const { return m_Interval; }
    void StopAccelerometerUpdates();
    // Gyro and device-motion updates are never started here; stopping them
    // only forgets the readings.
    void StopGyroUpdates() { m_GyroStopped = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionStopped = true; }

    // The latest readings; false without a source or a reading.
    bool GetGyroRotationRate(ShellVector3& rate) const;
    bool GetDeviceMotion(ShellDeviceMotion& motion) const;

private:
    ShellMotionSource* m_Source;
    double m_Interval;
    bool m_AccelerometerActive;
    bool m_GyroStopped;
    bool m_DeviceMotionStopped;
};

// Sensors whose samples and readings are given to it. Samples pushed with
// Push are handed to the handler on the source's own thread, in order;
// Flush waits until every sample pushed so far has been handed on.
class ShellScriptedMotionSource : public ShellMotionSource
{
public:
    explicit ShellScriptedMotionSource(bool accelerometer = true, bool gyro = false);
    ~ShellScriptedMotionSource() override;

    bool IsAccelerometerAvailable() const override { return m_HasAccelerometer; }
    bool IsGyroAvailable() const override { return m_HasGyro; }
    void StartAccelerometer(ShellAccelerometerHandler handler, void* user) override;
    void SetAccelerometerInterval(double seconds) override;
    void StopAccelerometer() override;
    bool GetGyroRotationRate(ShellVector3& rate) const override;
    bool GetDeviceMotion(ShellDeviceMotion& motion) const override;

    // Samples pushed while the accelerometer is stopped are dropped.
    void Push(const ShellAccelerometerSample* samples, size_t count);
    void Flush();
    double GetAccelerometerInterval() const;
    bool IsAccelerometerRunning() const;
    // Main thread.
    void SetGyroRotationRate(const ShellVector3& rate) { m_Rate = rate; m_HasRate = true; }
    void SetDeviceMotion(const ShellDeviceMotion& motion) { m_Motion = motion; m_HasMotion = true; }

private:
    static void* ThreadEntry(void* user);
    void Run();

    bool m_HasAccelerometer;
    bool m_HasGyro;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Drained;
    Thread m_Thread;
    dynamic_array<ShellAccelerometerSample> m_Pending;
    ShellAccelerometerHandler m_Handler;
    void* m_User;
    double m_Interval;
    bool m_Quit;
    bool m_Busy;
    ShellVector3 m_Rate;
    ShellDeviceMotion m_Motion;
    bool m_HasRate;
    bool m_HasMotion;
};
