#include "Classes/HeadlessLifeCycle.h"

HeadlessLifeCycle::HeadlessLifeCycle(const char* bundlePath, int processorCount)
    : m_Controller(nullptr), m_BundlePath(bundlePath != nullptr ? bundlePath : ""), m_ProcessorCount(processorCount),
      m_Offers(nullptr), m_Queue(kMemDefault), m_Script(kMemDefault), m_Tick(0), m_Interval(1), m_Presents(0),
      m_ExitStatus(0), m_LinkCreated(false), m_LinkPaused(false), m_Ended(false)
{
}

void HeadlessLifeCycle::SetScript(const HeadlessLifeCycleStep* steps, size_t count)
{
    m_Script.clear();
    for (size_t i = 0; i < count; ++i)
        m_Script.push_back(steps[i]);
}

void HeadlessLifeCycle::ScheduleOnMainQueue(Block block, void* user) { m_Queue.push_back(Queued{block, user}); }

bool HeadlessLifeCycle::OffersRenderingAPI(int32_t api) { return m_Offers != nullptr && m_Offers(api); }

void HeadlessLifeCycle::ExitProcess(int status)
{
    m_Ended = true;
    m_ExitStatus = status;
}

void HeadlessLifeCycle::Tick()
{
    if (m_Controller == nullptr || m_Ended)
        return;
    // Blocks queued so far run now; blocks they queue wait for the next tick.
    dynamic_array<Queued> queued(kMemDefault);
    queued.swap(m_Queue);
    for (const Queued& entry : queued)
        entry.block(entry.user);
    for (const HeadlessLifeCycleStep& step : m_Script)
    {
        if (step.tick != m_Tick || m_Ended)
            continue;
        switch (step.event)
        {
        case kLifeCycleBecomeActive: m_Controller->DidBecomeActive(); break;
        case kLifeCycleResignActive: m_Controller->WillResignActive(); break;
        case kLifeCycleEnterBackground: m_Controller->DidEnterBackground(); break;
        case kLifeCycleEnterForeground: m_Controller->WillEnterForeground(); break;
        case kLifeCycleMemoryWarning: m_Controller->DidReceiveMemoryWarning(); break;
        case kLifeCycleTerminate:
            m_Controller->WillTerminate();
            m_Ended = true;
            break;
        default: break;
        }
    }
    if (!m_Ended && m_LinkCreated && !m_LinkPaused && m_Interval > 0 && m_Tick % m_Interval == 0)
        m_Controller->RepaintDisplayLink();
    ++m_Tick;
}

int HeadlessLifeCycle::Run(int tickLimit)
{
    if (m_Controller == nullptr)
        return 1;
    m_Controller->WillFinishLaunching();
    m_Controller->DidFinishLaunching();
    m_Controller->DidBecomeActive();
    while (!m_Ended && m_Tick < tickLimit)
        Tick();
    return m_ExitStatus;
}
