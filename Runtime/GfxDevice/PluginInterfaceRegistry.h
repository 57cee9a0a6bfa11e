#pragma once

// The interface registry of native plug-ins. A plug-in linked into the
// program asks for an interface by a 128-bit identifier and gets a table of
// functions; the first registration of an identifier wins. The registry is
// made by the start-up table before the ordinary entries (order -1) and
// destroyed at shut-down. Besides the registry this file registers the
// graphics interface, through which a plug-in learns the renderer and
// follows the device's events, and raises those events (the notifier the
// player installs with SetPluginDeviceEventNotifier).
//
// Plug-ins are linked in, never loaded from files: each registers a load
// function (RegisterLinkedPlugin, from a static initialiser); the player
// calls every load function once with the PluginInterfaces table at
// start-up (LoadLinkedPlugins). The product links none.
//
// Everything here runs on the main thread; nothing is locked.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Services/VRDevicePluginRegistry.h"

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

inline bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The table handed to plug-ins.
struct PluginInterfaces
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* ptr);
};

// A plug-in's device-event callback: kPluginDeviceEventInitialize (0) when a
// device started, kPluginDeviceEventShutdown (1) when it goes.
typedef void (*PluginDeviceEventCallback)(int eventType);

// The graphics interface, registered under kPluginGraphicsInterfaceGUID.
struct PluginGraphicsInterface
{
    // The renderer of the device that raised the last initialise event (4
    // before any).
    int (*GetRenderer)();
    // Appends the callback; the 65th is refused with "Callback registration
    // failed. Increase kMaxCallback.".
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    // Removes the first entry of the callback; nothing when it has none.
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
};

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// The VR device registry's table, under its identifier.
constexpr PluginInterfaceGUID kVRDevicePluginInterfaceGUID = {kVRDevicePluginInterfaceIdHigh,
                                                              kVRDevicePluginInterfaceIdLow};

// The renderer value before any device started.
enum { kPluginRendererBeforeDevice = 4 };

// The table of the process-wide registry (its functions answer null and
// ignore registrations while no registry exists).
PluginInterfaces& GetPluginInterfaces();
// Whether the start-up table made the registry.
bool HasPluginInterfaceRegistry();

// Start-up and shut-down of the registry (the start-up table calls these;
// tests may too). Creating registers the graphics interface.
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();

// The device-event raiser the player installs (SetPluginDeviceEventNotifier):
// on event 0 it records the renderer, then calls the registered callbacks
// in order.
void RaisePluginDeviceEvent(void* nativeDevice, GfxRendererType renderer, int event);
// Installs RaisePluginDeviceEvent as the device's plug-in notifier.
void InstallPluginDeviceEvents();

// The VR device registry's interface table (VRDevicePluginRegistry.h),
// installed by the player's start-up before the linked plug-ins load: the
// registry publishes it under kVRDevicePluginInterfaceGUID at once when it
// exists, and again whenever it is made. Null withdraws it from registries
// made later (a table already handed out stays valid: it is static).
void SetVRDevicePluginInterface(const IVRDevicePluginInterface* table);
const IVRDevicePluginInterface* GetInstalledVRDevicePluginInterface();

// Plug-ins linked into the program.
typedef void (*PluginLoadFunction)(PluginInterfaces* interfaces);
// From a static initialiser: appends the load function (at most 64).
bool RegisterLinkedPlugin(PluginLoadFunction load);
// Calls each registered load function that was not called yet; returns how
// many were called. Needs the registry.
int LoadLinkedPlugins();
