/*
 * Holds the state that the hosts' loops share and turns platform events into calls on the
 * controller. Events reach it through Deliver, and once m_Ended is set, events, queued blocks and
 * the display link all stop. A terminate request travels through a process-wide flag that
 * CheckTerminateRequest reads on the loop's side. Graphics questions go to the display when one is
 * set and to a fallback otherwise. Launch uses m_Controller without a null test, so Attach has to
 * come first.
 */
#include "Classes/LifeCycleHost.h"

#include <csignal>

#include "Classes/PlayerDisplay.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// A volatile sig_atomic_t is what a signal handler may write. At file level, the static methods
// reach the flags without a host object.
volatile std::sig_atomic_t s_TerminateRequested = 0;
volatile std::sig_atomic_t s_LoopStarted = 0;
}

void LifeCycleHost::RequestTerminate() { s_TerminateRequested = 1; }
void LifeCycleHost::ClearTerminateRequest()
{
    s_TerminateRequested = 0;
    s_LoopStarted = 0;
}
bool LifeCycleHost::IsTerminateRequested() { return s_TerminateRequested != 0; }
void LifeCycleHost::MarkLoopStarted() { s_LoopStarted = 1; }
bool LifeCycleHost::HasLoopStarted() { return s_LoopStarted != 0; }

LifeCycleHost::LifeCycleHost(const char* bundlePath, int processorCount)
    : m_Controller(nullptr), m_Script(kMemDefault), m_Tick(0), m_BundlePath(bundlePath != nullptr ? bundlePath : ""),
      m_ProcessorCount(processorCount), m_Offers(nullptr), m_Display(nullptr), m_Queue(), m_QueuedCount(0),
      m_Interval(1), m_Presents(0), m_ExitStatus(0), m_FrameLimit(0), m_LinkCreated(false),
      m_LinkPaused(false), m_Ended(false), m_HasSurface(false), m_Surface()
{
}

void LifeCycleHost::SetScript(const LifeCycleStep* steps, size_t count)
{
    // A new script replaces the old one. The steps are copied, so the caller's array need not
    // outlive the call.
    m_Script.clear();
    for (size_t i = 0; i < count; ++i)
        m_Script.push_back(steps[i]);
}

void LifeCycleHost::ScheduleOnMainQueue(Block block, void* user)
{
    if (m_QueuedCount == kMaxQueued)
    {
        LogFormat(kLogModeError, 0, "The main queue holds %d blocks already; a block is dropped", kMaxQueued);
        return;
    }
    m_Queue[m_QueuedCount++] = Queued{block, user};
}

bool LifeCycleHost::OffersRenderingAPI(int32_t api)
{
    // A display that is set has the last word: when it refuses an API, m_Offers is not asked.
    if (m_Display != nullptr)
        return m_Display->Offers(api);
    return m_Offers != nullptr && m_Offers(api);
}

void LifeCycleHost::GfxInited(int32_t api)
{
    if (m_Display != nullptr)
        m_Display->GfxInited(api);
}

void LifeCycleHost::PresentDisplays()
{
    // Counted without a display too.
    ++m_Presents;
    if (m_Display != nullptr)
        m_Display->Present();
}

void LifeCycleHost::ExitProcess(int status)
{
    // Only records the end and returns to its caller; the loop has to notice m_Ended.
    m_Ended = true;
    m_ExitStatus = status;
}

void LifeCycleHost::Launch()
{
    m_Controller->WillFinishLaunching();
    m_Controller->DidFinishLaunching();
    m_Controller->DidBecomeActive();
}

void LifeCycleHost::RunQueuedBlocks()
{
    Queued running[kMaxQueued];
    const int count = m_QueuedCount;
    for (int i = 0; i < count; ++i)
        running[i] = m_Queue[i];
    // Emptied before the blocks run, so that what they queue starts again at slot 0 and waits.
    // With three blocks queued, of which the first queues another, three run now and one is left.
    // If a block ends the host, the rest of the copy is dropped.
    m_QueuedCount = 0;
    for (int i = 0; i < count && !m_Ended; ++i)
        running[i].block(running[i].user);
}

void LifeCycleHost::Deliver(int32_t event)
{
    if (m_Controller == nullptr || m_Ended)
        return;
    switch (event)
    {
    case kLifeCycleBecomeActive: m_Controller->DidBecomeActive(); break;
    case kLifeCycleResignActive: m_Controller->WillResignActive(); break;
    case kLifeCycleEnterBackground: m_Controller->DidEnterBackground(); break;
    case kLifeCycleEnterForeground: m_Controller->WillEnterForeground(); break;
    case kLifeCycleMemoryWarning: m_Controller->DidReceiveMemoryWarning(); break;
    case kLifeCycleTerminate:
        m_Controller->WillTerminate();
        // Set after the callback, so a status given to ExitProcess during WillTerminate is
        // replaced by 0.
        m_Ended = true;
        m_ExitStatus = 0;
        break;
    case kLifeCycleRotateToPortrait:
    case kLifeCycleRotateToPortraitUpsideDown:
    case kLifeCycleRotateToLandscapeRight:
    case kLifeCycleRotateToLandscapeLeft:
        // Relies on the four rotate events being consecutive and in this order: they map to 1 to
        // 4, so landscape right, 8, gives 8 - 6 + 1 = 3.
        ShellSetDeviceOrientation(event - kLifeCycleRotateToPortrait + 1);
        break;
    default: break;
    }
}

bool LifeCycleHost::LinkFires() const
{
    // The interval is kept at 1 or more, so the remainder is defined. An interval of 2 fires on
    // ticks 0, 2 and 4.
    return !m_Ended && m_LinkCreated && !m_LinkPaused && m_Tick % m_Interval == 0;
}

bool LifeCycleHost::FrameLimitReached() const
{
    return m_FrameLimit > 0 && m_Controller->GetFrameCount() >= m_FrameLimit;
}

void LifeCycleHost::FireDisplayLink()
{
    // Tested before the repaint so that no frame is made past the limit, and again after it so
    // that the frame reaching the limit ends the run in the same tick.
    if (!FrameLimitReached())
        m_Controller->RepaintDisplayLink();
    if (FrameLimitReached())
        Deliver(kLifeCycleTerminate);
}

void LifeCycleHost::CheckTerminateRequest()
{
    // The request flag stays set after delivery.
    if (s_TerminateRequested != 0 && !m_Ended)
        Deliver(kLifeCycleTerminate);
}

void LifeCycleHost::GetMainScreenBounds(float& outWidth, float& outHeight, float& outScale)
{
    if (m_Display == nullptr)
    {
        // The qualified name calls the base class's version; an unqualified call would come back
        // here.
        AppControllerPlatform::GetMainScreenBounds(outWidth, outHeight, outScale);
        return;
    }
    outWidth = static_cast<float>(m_Display->GetWidth());
    outHeight = static_cast<float>(m_Display->GetHeight());
    outScale = 1.0f;
}

bool LifeCycleHost::GetMainSurfaceState(GameSurfaceState& outState)
{
    if (!m_HasSurface)
        return false;
    outState = m_Surface;
    return true;
}

void LifeCycleHost::RecreateMainSurface(const GameSurfaceParams& params)
{
    if (m_Display == nullptr)
        return;
    const int width = params.width > 0 ? params.width : m_Display->GetWidth();
    const int height = params.height > 0 ? params.height : m_Display->GetHeight();
    // Compared with the last recorded size too: on a 128x128 display, asking for 64x64 twice in a
    // row prints one message.
    if ((width != m_Display->GetWidth() || height != m_Display->GetHeight()) &&
        (!m_HasSurface || m_Surface.targetWidth != static_cast<uint32_t>(width) ||
         m_Surface.targetHeight != static_cast<uint32_t>(height)))
        PrintConsole("The display keeps its size %dx%d: a rendering size of %dx%d is not applied\n",
                     m_Display->GetWidth(), m_Display->GetHeight(), width, height);
    // Records the size asked for, not the display's, and GetMainSurfaceState then reports it.
    m_Surface.targetWidth = static_cast<uint32_t>(width);
    m_Surface.targetHeight = static_cast<uint32_t>(height);
    m_Surface.sampleCount = params.sampleCount;
    m_Surface.srgb = params.srgb;
    m_Surface.disableDepthAndStencil = params.disableDepthAndStencil;
    m_HasSurface = true;
}
