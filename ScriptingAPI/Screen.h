// QuarnEngine.Screen, Cursor and SystemInfo, and the members of Display,
// LayerMask and Resolution: the device-facing facts and requests of the
// scripting API, each an internal call of the screen manager, the displays'
// surfaces, the platform layer, the graphics capabilities or the tag manager
// (Resolution and LayerMask's mask building are managed code). Requests to
// the screen stay pending until the player applies them between frames.
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct Screen : ManagedObject
{
    // Refresh rate 0.
    static void SetResolution(int32_t width, int32_t height, Bool fullScreen);

    // Internal calls.
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, Bool fullScreen, int32_t preferredRefreshRate);
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static void set_fullScreen(Bool fullScreen);
    static int32_t get_sleepTimeout();
    static void set_sleepTimeout(int32_t timeout);
};

struct Cursor : ManagedObject
{
    // Internal calls; the lock state is 0 (none), 1 locked, 2 confined.
    static void set_visible(Bool visible);
    static int32_t get_lockState();
};

// The listeners of Display.onDisplaysUpdated, told after the engine
// recreated the display list.
struct DisplaysUpdatedAction : mr::DelegateOf<void> {};

struct SystemInfo : ManagedObject
{
    // Internal calls; the device type is 1 (hand-held).
    static ManagedString* get_operatingSystem();
    static ManagedString* get_graphicsDeviceName();
    static Bool get_supportsImageEffects();
    static ManagedString* get_deviceUniqueIdentifier();
    static ManagedString* get_deviceName();
    static ManagedString* get_deviceModel();
    static int32_t get_deviceType();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Screen);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Cursor);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SystemInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::DisplaysUpdatedAction);

namespace quarnapi
{
// Adds Screen, Cursor and SystemInfo (Display, LayerMask and Resolution are
// core classes).
void AddScreenClasses(mr::AssemblyBuilder& assembly);
}
