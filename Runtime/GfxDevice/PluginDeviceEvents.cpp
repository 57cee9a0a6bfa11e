/*
 * Keeps one process-wide notifier, so installing another replaces it, and forwards device events
 * to it; events raised while none is installed are dropped, not kept for later.
 */
#include "Runtime/GfxDevice/PluginDeviceEvents.h"

namespace
{
PluginDeviceEventNotifier s_Notifier = nullptr;
}

PluginDeviceEventNotifier SetPluginDeviceEventNotifier(PluginDeviceEventNotifier notifier)
{
    PluginDeviceEventNotifier previous = s_Notifier;
    s_Notifier = notifier;
    return previous;
}

PluginDeviceEventNotifier GetPluginDeviceEventNotifier()
{
    return s_Notifier;
}

void NotifyPluginsDeviceEvent(void* nativeDevice, GfxRendererType renderer, int event)
{
    if (s_Notifier != nullptr)
        s_Notifier(nativeDevice, renderer, event);
}
