/*
 * Connects a motion manager to a replaceable source of sensor readings, and implements a source
 * that is fed by hand. The manager forwards its calls to the source that was installed when it was
 * built. The scripted source queues pushed samples, and its own thread hands them to the handler
 * in batches. One mutex guards the queue, the handler and the thread's flags; m_Wake tells the
 * thread of work or of quitting, and m_Drained tells waiters that a batch is done.
 */
#include "Kits/Shell/ShellMotion.h"

namespace
{
ShellMotionSource* s_Source = nullptr;
}

// The source is not owned. It has to stay alive until it is replaced and the managers built over
// it are gone, as each of them keeps its own pointer.
ShellMotionSource* ShellSetMotionSource(ShellMotionSource* source)
{
    ShellMotionSource* previous = s_Source;
    s_Source = source;
    return previous;
}

ShellMotionSource* ShellGetMotionSource() { return s_Source; }

ShellMotionManager::ShellMotionManager()
    : m_Source(s_Source), m_Interval(0.0), m_AccelerometerActive(false), m_GyroStopped(false),
      m_DeviceMotionStopped(false)
{
}

ShellMotionManager::~ShellMotionManager() { StopAccelerometerUpdates(); }

bool ShellMotionManager::IsAccelerometerAvailable() const
{
    return m_Source != nullptr && m_Source->IsAccelerometerAvailable();
}

bool ShellMotionManager::IsGyroAvailable() const { return m_Source != nullptr && m_Source->IsGyroAvailable(); }

void ShellMotionManager::StartAccelerometerUpdates(ShellAccelerometerHandler handler, void* user)
{
    if (!IsAccelerometerAvailable() || handler == nullptr)
        return;
    m_Source->StartAccelerometer(handler, user);
    m_AccelerometerActive = true;
}

void ShellMotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    m_Interval = seconds;
    if (m_Source != nullptr)
        m_Source->SetAccelerometerInterval(seconds);
}

void ShellMotionManager::StopAccelerometerUpdates()
{
    // The flag is set only after a start on a non-null source, so m_Source needs no check of its
    // own here.
    if (m_AccelerometerActive)
        m_Source->StopAccelerometer();
    m_AccelerometerActive = false;
}

bool ShellMotionManager::GetGyroRotationRate(ShellVector3& rate) const
{
    // No method clears m_GyroStopped, so after StopGyroUpdates this manager gives no rate again.
    return m_Source != nullptr && !m_GyroStopped && m_Source->GetGyroRotationRate(rate);
}

bool ShellMotionManager::GetDeviceMotion(ShellDeviceMotion& motion) const
{
    return m_Source != nullptr && !m_DeviceMotionStopped && m_Source->GetDeviceMotion(motion);
}

ShellScriptedMotionSource::ShellScriptedMotionSource(bool accelerometer, bool gyro)
    : m_HasAccelerometer(accelerometer), m_HasGyro(gyro), m_Pending(kMemDefault), m_Handler(nullptr),
      m_User(nullptr), m_Interval(0.0), m_Quit(false), m_Busy(false), m_HasRate(false), m_HasMotion(false)
{
    m_Thread.SetName("Motion sensors");
    // Started last, because Run reads the queue and the flags at once and they must be initialised
    // by then.
    m_Thread.Run(&ThreadEntry, this);
}

ShellScriptedMotionSource::~ShellScriptedMotionSource()
{
    {
        // Set under the mutex, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.WaitForExit(false);
}

void* ShellScriptedMotionSource::ThreadEntry(void* user)
{
    static_cast<ShellScriptedMotionSource*>(user)->Run();
    return nullptr;
}

void ShellScriptedMotionSource::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    dynamic_array<ShellAccelerometerSample> batch(kMemDefault);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || !m_Pending.empty(); });
        if (m_Quit)
            break;
        batch.swap(m_Pending);
        ShellAccelerometerHandler handler = m_Handler;
        void* user = m_User;
        // Set before the lock is released: the queue is already empty, and Flush would otherwise
        // return while the batch is still being handed on. The handler runs unlocked, so it may
        // call Push, but it must not call Flush or StopAccelerometer, which would wait for this
        // very thread.
        m_Busy = true;
        lock.unlock();
        for (const ShellAccelerometerSample& sample : batch)
        {
            if (handler != nullptr)
                handler(user, sample);
        }
        batch.clear();
        lock.lock();
        m_Busy = false;
        m_Drained.notify_all();
    }
    m_Busy = false;
    m_Drained.notify_all();
}

void ShellScriptedMotionSource::StartAccelerometer(ShellAccelerometerHandler handler, void* user)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = handler;
    m_User = user;
}

void ShellScriptedMotionSource::SetAccelerometerInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Interval = seconds;
}

double ShellScriptedMotionSource::GetAccelerometerInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Interval;
}

bool ShellScriptedMotionSource::IsAccelerometerRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Handler != nullptr;
}

void ShellScriptedMotionSource::StopAccelerometer()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // With the handler null, Push drops new samples, and with the queue empty the thread has
    // nothing further to take. Only a batch in progress is left to wait for.
    m_Handler = nullptr;
    m_User = nullptr;
    m_Pending.clear();
    // A batch being handed on finishes first.
    m_Drained.wait(lock, [this] { return !m_Busy; });
}

void ShellScriptedMotionSource::Push(const ShellAccelerometerSample* samples, size_t count)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Handler == nullptr)
            return;
        for (size_t i = 0; i < count; ++i)
            m_Pending.push_back(samples[i]);
    }
    m_Wake.notify_all();
}

void ShellScriptedMotionSource::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Drained.wait(lock, [this] { return m_Quit || (m_Pending.empty() && !m_Busy); });
}

bool ShellScriptedMotionSource::GetGyroRotationRate(ShellVector3& rate) const
{
    if (!m_HasGyro || !m_HasRate)
        return false;
    rate = m_Rate;
    return true;
}

bool ShellScriptedMotionSource::GetDeviceMotion(ShellDeviceMotion& motion) const
{
    if (!m_HasGyro || !m_HasMotion)
        return false;
    motion = m_Motion;
    return true;
}
