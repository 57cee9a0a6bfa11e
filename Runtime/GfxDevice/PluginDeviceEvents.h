#pragma once

// Device events for native plug-ins: the back ends tell the plug-ins when
// their device starts (event 0, at the end of its initialisation) and shuts
// down (event 1, at destruction). The native plug-in layer installs its
// notifier at start-up (it records the renderer type for event 0, then calls
// every registered plug-in's device-event callback with (renderer type,
// event) in registration order). While none is installed nothing happens.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum PluginDeviceEvent : int32_t
{
    kPluginDeviceEventInitialize = 0,
    kPluginDeviceEventShutdown = 1,
};

typedef void (*PluginDeviceEventNotifier)(void* nativeDevice, GfxRendererType renderer, int event);
// Installs the notifier (null uninstalls); returns the previous one.
PluginDeviceEventNotifier SetPluginDeviceEventNotifier(PluginDeviceEventNotifier notifier);
PluginDeviceEventNotifier GetPluginDeviceEventNotifier();

// Passes the event to the installed notifier.
void NotifyPluginsDeviceEvent(void* nativeDevice, GfxRendererType renderer, int event);
