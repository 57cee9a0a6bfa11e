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

int HeadlessLifeCycle::Run(int tickLimit)
{
    if (m_Controller == nullptr)
        return 1;
    Launch();
    const auto period = std::chrono::microseconds(1000000 / 60);
    auto next = std::chrono::steady_clock::now();
    while (!HasEnded() && (tickLimit <= 0 || m_Tick < tickLimit))
    {
        Tick();
        if (m_RealTime && !HasEnded())
        {
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
    return GetExitStatus();
}
