/*
 * Connects a rendering plugin to the application's notifications. MainDisplayInited is the entry
 * point: it stores the surface, then walks the event table and registers the delegate for each
 * life-cycle event it answers. A post comes back through the table's handler, which casts the
 * observer to a delegate and calls the virtual method. The array delegate registers itself in the
 * same way and passes events on to its elements, so an element that also registered itself hears a
 * life-cycle event by both routes. Destruction undoes the registration and empties the slot.
 */
#include "Classes/Quarn/RenderPluginDelegate.h"

#include "Kits/Shell/ShellNotifications.h"

namespace
{
RenderPluginDelegate* s_RenderDelegate = nullptr;

// One row ties an answer bit to the notification that carries the event and to the call that
// delivers it.
struct LifecycleEvent
{
    uint32_t event;
    const char* notification;
    // A plain function pointer, so the handlers capture nothing. The observer must be registered
    // as a RenderPluginDelegate pointer, since the handlers cast the void pointer back to exactly
    // that type.
    void (*handler)(void* observer, const ShellNotification& notification);
};

// Surface and frame events have no row, because they are called directly and not posted. A
// life-cycle event without a row here would never be registered.
const LifecycleEvent kLifecycleEvents[] = {
    {kRenderEventDidFinishLaunching, "UIApplicationDidFinishLaunchingNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->DidFinishLaunching(n); }},
    {kRenderEventDidBecomeActive, "UIApplicationDidBecomeActiveNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->DidBecomeActive(n); }},
    {kRenderEventWillResignActive, "UIApplicationWillResignActiveNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->WillResignActive(n); }},
    {kRenderEventDidEnterBackground, "UIApplicationDidEnterBackgroundNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->DidEnterBackground(n); }},
    {kRenderEventWillEnterForeground, "UIApplicationWillEnterForegroundNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->WillEnterForeground(n); }},
    {kRenderEventWillTerminate, "UIApplicationWillTerminateNotification",
     [](void* o, const ShellNotification& n) { static_cast<RenderPluginDelegate*>(o)->WillTerminate(n); }},
};
}

void RegisterAppLifecycleObservers(RenderPluginDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    for (const LifecycleEvent& entry : kLifecycleEvents)
    {
        // The mask is read at registration, so a later change to AnsweredEvents adds or removes no
        // observer. With a mask of 0x21 (bits 0 and 5) only the DidBecomeActive row matches.
        if (delegate->Answers(entry.event))
            ShellAddNotificationObserver(delegate, entry.notification, entry.handler);
    }
}

void SetRenderDelegate(RenderPluginDelegate* delegate) { s_RenderDelegate = delegate; }
RenderPluginDelegate* GetRenderDelegate() { return s_RenderDelegate; }

RenderPluginDelegate::RenderPluginDelegate() : m_MainDisplaySurface(nullptr) {}

RenderPluginDelegate::~RenderPluginDelegate()
{
    // Without this the notification centre would go on calling a destroyed object.
    ShellRemoveNotificationObserver(this);
    // A slot that meanwhile holds another delegate is left alone.
    if (s_RenderDelegate == this)
        s_RenderDelegate = nullptr;
}

void RenderPluginDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    // Stored before registering, so a handler that runs afterwards finds the surface in place.
    m_MainDisplaySurface = surface;
    RegisterAppLifecycleObservers(this);
}

// The mask does not depend on the elements: even an empty array registers for its five life-cycle
// events.
uint32_t RenderPluginArrayDelegate::AnsweredEvents() const
{
    return kRenderEventMainDisplayInited | kRenderEventBeforeMainDisplaySurfaceRecreate |
           kRenderEventAfterMainDisplaySurfaceRecreate | kRenderEventFrameResolved | kRenderEventDidBecomeActive |
           kRenderEventWillResignActive | kRenderEventDidEnterBackground | kRenderEventWillEnterForeground |
           kRenderEventWillTerminate;
}

void RenderPluginArrayDelegate::MainDisplayInited(QuarnDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    for (RenderPluginDelegate* element : m_DelegateArray)
    {
        // An element skipped here keeps a null surface and is not registered by this call.
        if (element != nullptr && element->Answers(kRenderEventMainDisplayInited))
            element->MainDisplayInited(surface);
    }
}

// The loop walks the live array, so an element must not cause SetDelegateArray to run while it
// handles an event.
#define QUARN_FORWARD_TO_ELEMENTS(event, call)                     \
    for (RenderPluginDelegate* element : m_DelegateArray)          \
    {                                                               \
        if (element != nullptr && element->Answers(event))          \
            element->call;                                          \
    }

// The elements share one params object, so a later element sees what an earlier one changed.
void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventBeforeMainDisplaySurfaceRecreate, OnBeforeMainDisplaySurfaceRecreate(params))
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventAfterMainDisplaySurfaceRecreate, OnAfterMainDisplaySurfaceRecreate())
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventFrameResolved, OnFrameResolved())
}

void RenderPluginArrayDelegate::DidBecomeActive(const ShellNotification& notification)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventDidBecomeActive, DidBecomeActive(notification))
}

void RenderPluginArrayDelegate::WillResignActive(const ShellNotification& notification)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventWillResignActive, WillResignActive(notification))
}

void RenderPluginArrayDelegate::DidEnterBackground(const ShellNotification& notification)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventDidEnterBackground, DidEnterBackground(notification))
}

void RenderPluginArrayDelegate::WillEnterForeground(const ShellNotification& notification)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventWillEnterForeground, WillEnterForeground(notification))
}

void RenderPluginArrayDelegate::WillTerminate(const ShellNotification& notification)
{
    QUARN_FORWARD_TO_ELEMENTS(kRenderEventWillTerminate, WillTerminate(notification))
}

#undef QUARN_FORWARD_TO_ELEMENTS
