#include "Runtime/Player/Services/TimeManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The delta of the first frame after a reset while playing, and of the
// first frame after a pause or level load (times the time scale).
constexpr float kFrameAfterResetDelta = 0.02f;
// A frame shorter than this advances by this much (times the time scale).
constexpr float kMinimumFrameDelta = 1e-5f;

void ClearHolder(TimeHolder& holder)
{
    holder.curFrameTime = 0.0;
    holder.lastFrameTime = 0.0;
    holder.deltaTime = 0.0f;
    holder.smoothDeltaTime = 0.0f;
    holder.smoothingWeight = 0.0f;
    holder.invDeltaTime = 0.0f;
}
}  // namespace

namespace
{
int32_t s_StartupFrameStep = 0;
}  // namespace

void TimeManager::SetStartupFrameStep(int32_t framesPerSecond)
{
    s_StartupFrameStep = framesPerSecond > 0 ? framesPerSecond : 0;
}

int32_t TimeManager::GetStartupFrameStep()
{
    return s_StartupFrameStep;
}

namespace
{
// The time manager last found at the manager context's index, so that the
// frequent look-up is a pointer comparison; cleared when that manager goes,
// so that another object at its address is never taken for it.
std::atomic<TimeManager*> s_KnownTimeManager{nullptr};
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_FirstFrameAfterReset(false),
      m_FirstFrameAfterPause(false),
      m_FirstFixedFrameAfterReset(false),
      m_FrameCount(0),
      m_RenderedFrameCount(0),
      m_CaptureFramerate(0),
      m_ZeroTime(0.0),
      m_RealtimeStartup(0.0),
      m_LevelLoadOffset(0.0),
      m_RealtimeSinceStartup(0.0),
      m_UnscaledDeltaTime(0.0),
      m_Frozen(false),
      m_InFixedStep(false),
      m_TimeScale(1.0f),
      m_MaximumDeltaTime(kDefaultMaximumDeltaTime),
      m_FixedStepsThisFrame(0),
      m_Clock(&GetMonotonicSeconds),
      m_FrameStep(0),
      m_SteppedClock(0.0)
{
    ClearHolder(m_FixedTime);
    ClearHolder(m_DynamicTime);
    ClearHolder(m_ActiveTime);
    m_FixedTime.deltaTime = kDefaultFixedDeltaTime;
    ResetTime(IsWorldPlaying());
    if (s_StartupFrameStep > 0)
        SetFrameStep(s_StartupFrameStep);
    // The engine core's clock is the main thread's: a manager read on the
    // loading thread installs itself when it wakes.
    if (mode != ObjectCreationMode::CreateFromLoadingThread)
        SetTimeManagerInterface(this);
}

TimeManager::~TimeManager()
{
    if (GetTimeManagerInterface() == this)
        SetTimeManagerInterface(nullptr);
    TimeManager* self = this;
    s_KnownTimeManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void TimeManager::RegisterClass()
{
    RegisterObjectClass<TimeManager>(false);
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.deltaTime = kDefaultFixedDeltaTime;
    m_TimeScale = 1.0f;
    m_MaximumDeltaTime = kDefaultMaximumDeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.deltaTime = std::clamp(m_FixedTime.deltaTime, kMinimumFixedDeltaTime, kMaximumFixedDeltaTime);
    m_MaximumDeltaTime = std::max(m_MaximumDeltaTime, m_FixedTime.deltaTime);
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    SetTimeManagerInterface(this);
}

void TimeManager::SetFixedDeltaTime(float step)
{
    m_FixedTime.deltaTime = step;
    CheckConsistency();
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::SetMaximumDeltaTime(float maximum)
{
    m_MaximumDeltaTime = maximum;
    CheckConsistency();
}

void TimeManager::SetClock(ClockFunction clock)
{
    m_Clock = clock != nullptr ? clock : &GetMonotonicSeconds;
}

void TimeManager::SetFrameStep(int32_t framesPerSecond)
{
    if (framesPerSecond > 0)
    {
        if (m_FrameStep <= 0)
        {
            // The stepped clock counts from the real time the last frame
            // read (0 before the first), so its readings and their
            // differences are sums of whole steps, the same in every run
            // instead of rounded against wherever the machine clock stood.
            const double shift = m_RealtimeStartup;
            m_SteppedClock = m_RealtimeSinceStartup;
            m_RealtimeStartup = 0.0;
            m_ZeroTime -= shift;
        }
        m_FrameStep = framesPerSecond;
        m_CaptureFramerate = framesPerSecond;
        return;
    }
    if (m_FrameStep <= 0)
        return;
    // The clock has run on meanwhile: the marks taken on the stepped clock
    // move by the difference, so no time line jumps.
    const double shift = m_Clock() - m_SteppedClock;
    m_ZeroTime += shift;
    m_RealtimeStartup += shift;
    m_FrameStep = 0;
    m_CaptureFramerate = 0;
    // The frames after a load or reset moved already.
    m_FirstFrameAfterReset = false;
}

double TimeManager::Now() const
{
    return m_FrameStep > 0 ? m_SteppedClock : m_Clock();
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return Now() - m_RealtimeStartup;
}

void TimeManager::ResetTime(bool playing)
{
    m_FixedTime.curFrameTime = m_FixedTime.lastFrameTime = 0.0;
    m_DynamicTime.curFrameTime = m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.deltaTime = playing ? kFrameAfterResetDelta : 0.0f;
    m_DynamicTime.invDeltaTime = playing ? 1.0f / kFrameAfterResetDelta : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;
    m_ZeroTime = m_RealtimeStartup = Now();
    m_CaptureFramerate = m_FrameStep;
    m_RealtimeSinceStartup = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
    m_FixedStepsThisFrame = 0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;
    m_FixedStepsThisFrame = 0;
    if (m_FrameStep > 0)
        m_SteppedClock += 1.0 / static_cast<double>(m_FrameStep);
    if (m_Frozen)
        return;

    const double now = Now();
    const double realtime = now - m_RealtimeStartup;
    m_UnscaledDeltaTime = realtime - m_RealtimeSinceStartup;
    m_RealtimeSinceStartup = realtime;

    // The products are single precision, added to the double frame time.
    const double current = m_DynamicTime.curFrameTime;
    const float scale = m_TimeScale;
    double next;
    if (m_CaptureFramerate >= 1)
    {
        next = current + (1.0f / static_cast<float>(m_CaptureFramerate)) * scale;
    }
    else if (m_FirstFrameAfterReset)
    {
        // Time does not move in the first frame after a reset or level load.
        m_FirstFrameAfterReset = false;
        return;
    }
    else if (m_FirstFrameAfterPause)
    {
        next = current + scale * kFrameAfterResetDelta;
    }
    else
    {
        const double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > m_MaximumDeltaTime)
            next = current + m_MaximumDeltaTime * scale;
        else if (elapsed < kMinimumFrameDelta)
            next = current + scale * kMinimumFrameDelta;
        else if (std::fabs(scale - 1.0f) <= 1e-6f)
            next = now - m_ZeroTime;
        else
            next = current + scale * static_cast<float>(elapsed);
    }

    m_DynamicTime.lastFrameTime = current;
    m_DynamicTime.curFrameTime = next;
    m_DynamicTime.deltaTime = static_cast<float>(next - current);
    m_DynamicTime.invDeltaTime = m_DynamicTime.deltaTime > kMinimumFrameDelta ? 1.0f / m_DynamicTime.deltaTime : 1.0f;

    m_DynamicTime.smoothingWeight = m_DynamicTime.smoothingWeight * 0.8f + 0.2f;
    const float k = 0.2f / m_DynamicTime.smoothingWeight;
    m_DynamicTime.smoothDeltaTime = (1.0f - k) * m_DynamicTime.smoothDeltaTime + k * m_DynamicTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    // A capped, scaled or paused frame shifts the game clock rather than
    // catching up later.
    m_ZeroTime = now - next;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double step = m_FixedTime.deltaTime;
    const bool due = m_FixedTime.curFrameTime + step <= m_DynamicTime.curFrameTime;
    if (!due && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    if (m_FixedStepsThisFrame >= kMaximumFixedStepsPerFrame)
    {
        // Skip the backlog in whole steps: fixed time stays on its grid and
        // ends within one step of frame time.
        const double behind = std::floor((m_DynamicTime.curFrameTime - m_FixedTime.curFrameTime) / step);
        if (behind > 0.0)
            m_FixedTime.curFrameTime += behind * step;
        LogOnce("Fixed time fell too far behind: a frame runs at most 1000 fixed steps and skips the rest.",
                kLogModeWarning, 0);
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }

    m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.curFrameTime += step;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    ++m_FixedStepsThisFrame;
    return true;
}

void TimeManager::SetPause(bool)
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidFinishLoadingLevel()
{
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

TimeManager* GetTimeManagerPtr()
{
    Object* manager = GetManagerContext().GetManager(ManagerContext::kTimeManager);
    if (manager == nullptr)
        return nullptr;
    TimeManager* known = s_KnownTimeManager.load(std::memory_order_acquire);
    if (known != nullptr && manager == static_cast<Object*>(known))
        return known;
    // Tools and tests may keep another class of the same ID at the index.
    TimeManager* found = dynamic_cast<TimeManager*>(manager);
    if (found != nullptr)
        s_KnownTimeManager.store(found, std::memory_order_release);
    return found;
}

TimeManager* GetTimeManager()
{
    return GetTimeManagerPtr();
}
