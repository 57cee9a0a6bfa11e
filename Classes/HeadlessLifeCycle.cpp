#include "Classes/HeadlessLifeCycle.h"

#include <chrono>
#include <thread>

HeadlessLifeCycle::HeadlessLifeCycle(const char* bundlePath, int processorCount)
    : LifeCycleHost(bundlePath, processorCount), m_RealTime(false)
{
}

void HeadlessLifeCycle::Tick()
{
    if (m_Controller == nullptr || HasEnded())
        return;
    RunQueuedBlocks();
    for (const LifeCycleStep& step : m_Script)
    {
        if (step.tick == m_Tick)
            Deliver(step.event);
    }
    CheckTerminateRequest();
    if (LinkFires())
        FireDisplayLink();
    ++m_Tick;
}

int64_t HeadlessLifeCycle::NextTickTime(int64_t planned, int64_t now, int64_t period)
{
    const int64_t next = planned + period;
    if (period <= 0 || next > now)
        return next;
    return next + ((now - next) / period + 1) * period;
}

int HeadlessLifeCycle::Run(int tickLimit)
{
    if (m_Controller == nullptr)
        return 1;
    Launch();
    using Clock = std::chrono::steady_clock;
    const int64_t period = 1000000 / 60;
    const auto start = Clock::now();
    const auto sinceStart = [start]() {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    };
    int64_t next = 0;
    while (!HasEnded() && (tickLimit <= 0 || m_Tick < tickLimit))
    {
        Tick();
        if (m_RealTime && !HasEnded())
        {
            next = NextTickTime(next, sinceStart(), period);
            std::this_thread::sleep_until(start + std::chrono::microseconds(next));
        }
    }
    return GetExitStatus();
}
