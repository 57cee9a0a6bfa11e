#pragma once

// Device creation: decides once, at graphics start-up, which device the
// engine runs on and whether rendering goes through a render thread, creates
// the back end's device (or the threaded client around it), publishes it as
// the global device and tears it down at shutdown. It also keeps the device
// that the render thread registers as the back-end device.
//
// The choice:
//   - The shell's selected API maps to a renderer: 2 -> 8 (OpenGL ES 2),
//     3 -> 11 (OpenGL ES 3), 4 -> 16 (Metal), anything else -> 4 (none).
//   - Only a renderer whose bit is set in kGfxThreadableRendererMask may run
//     behind the client (of the renderers here only Metal): the OpenGL ES
//     renderers always get a direct device (only a test program changes the
//     mask, SetGfxRenderersBehindClientForTesting).
//   - The client is threaded (it has a render thread) when "force-gfx-mt" was
//     given, or else when the machine has more than one processor, the run is
//     interactive (neither "batchmode" nor "automated") and "force-gfx-st" was
//     not given; "force-gfx-direct" asks for a direct device instead of the
//     client.
//
// Back ends join through SetGfxBackend, filled explicitly by the start-up of
// the program that links them; a renderer whose back end is not installed
// gets no device, and start-up fails ("gfx device intialization failed").
// Renderer 4 has no back end: only a batch-mode run ("batchmode") gets the
// null device for it, so a headless run without any graphics API works while
// an interactive player without a usable API stops.
//
// Everything here runs on the main thread, except the back-end registration
// (RegisterBackendGfxDevice, SetBackendGfxDeviceThread,
// DestroyBackendGfxDevice), which the render-thread object calls.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string_view>

class GfxDevice;
class GpuProgram;
struct GpuProgramOutput;

// Device-factory flags, as InitializeGfxDevice builds them for
// CreateGfxDevice.
enum GfxDeviceFactoryFlags : uint32_t
{
    kGfxFactoryThreaded = 0x1,        // the client writes a command stream for a render thread
    kGfxFactoryPassOn = 0x2,          // handed unchanged to the back end's device creation
    kGfxFactoryDirect = 0x4,          // the back end's device only, no client
    kGfxFactoryClientOnly = 0x8,      // the client without any real device or render thread
    kGfxFactoryNoRenderThread = 0x10,  // a threaded client, but no render thread is started
    kGfxFactoryNotGlobal = 0x20,      // the caller keeps the device: it is not installed as the global one
};

// Bit n set: renderer n may run behind the client.
enum : uint32_t { kGfxThreadableRendererMask = 0x117047 };

// The renderers the choice lets run behind the client: the mask above
// unless a test program widened it. Widening it with the OpenGL ES renderers'
// bits runs the OpenGL ES device behind the client, on the render thread when
// rendering is threaded (its context is handed over with the device): the
// check that threaded and direct rendering draw the same pixels. The player
// never widens it. Set before graphics start-up; returns the previous mask.
uint32_t SetGfxRenderersBehindClientForTesting(uint32_t mask);
uint32_t GetGfxRenderersBehindClient();
// The bits of the OpenGL ES renderers (8, 11 and 17).
enum : uint32_t { kGfxOpenGLESRendererBits = (1u << 8) | (1u << 11) | (1u << 17) };

// Threading modes. Requested on the command line: 0 direct
// ("force-gfx-direct"), 1 threaded ("force-gfx-mt"), 2 single-threaded client
// ("force-gfx-st"), 3 not given. In effect: 0 direct device (also after a
// failed client creation), 1 client with a render thread, 2 client without
// one.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingDirect = 0,
    kGfxThreadingThreaded = 1,
    kGfxThreadingClientOnly = 2,
    kGfxThreadingNotRequested = 3,
};

// --- Start-up and shutdown ---

// Reads "force-gfx-direct", "force-gfx-st" and "force-gfx-mt" in that order;
// the first one present sets the requested mode (0, 2 or 1) and the others
// are not looked at. With none of them the requested mode is 3. Called while
// the shell hands the command line to the engine.
void ReadGfxThreadingOptions();
int32_t GetGfxRequestedThreadingMode();

// The start-up routine; the shell's graphics start-up calls it with flags 0
// and ends the process when it returns null. Sets the player settings'
// graphicsJobs when "force-gfx-jobs" is given and they are loaded; unless
// kGfxFactoryNotGlobal is given, runs the before-device-created callbacks,
// and after creation installs the device as the global device (and the
// graphics-device queries the settings read), refreshes the active colour
// space, finalises the capabilities, creates the texture-ID maps and makes
// the back buffer the active render target. With kGfxFactoryNotGlobal only
// the colour space and the capabilities are refreshed.
GfxDevice* InitializeGfxDevice(uint32_t flags);

// The device factory. kGfxFactoryDirect: the back end's device. Otherwise
// prints "GfxDevice: creating device client; threaded=%i\n", sets the mode in
// effect to 1 (threaded) or 2 and creates the client through the installed
// client creation; when that gives nothing the mode in effect is 0 and the
// result null.
GfxDevice* CreateGfxDevice(GfxRendererType renderer, uint32_t flags);

// The back end's device for the renderer: 8, 11 and 17 the OpenGL ES back
// end, 16 the Metal back end, 4 the null device in batch mode; null for any
// other renderer or a back end that is not installed.
GfxDevice* CreateRealGfxDevice(GfxRendererType renderer, uint32_t passFlags);

// Shutdown: destroys the global device (freed under the memory label
// GfxDevice), uninstalls it, resets the capabilities and the threading mode
// and destroys the texture-ID maps. Nothing happens without a global device.
void DestroyGfxDevice();

// The mode in effect (0, 1 or 2; the hardware statistics report it): 0
// without a device and for a device made directly.
int32_t GetGfxThreadingMode();

// --- The choice, for start-up and its tests ---

// The renderer the shell's API code maps to (anything unknown gives 4).
GfxRendererType GetRendererForRenderingAPI(int api);
// The factory flags InitializeGfxDevice passes for this renderer, given the
// caller's flags, the requested threading mode, the processor count and
// whether the run is interactive.
uint32_t ChooseGfxDeviceFactoryFlags(uint32_t flags, GfxRendererType renderer, int32_t requestedMode,
                                     int processorCount, bool interactiveSession);

// --- What device creation is given by the layers around it ---

// The graphics API the shell selected at launch (its QuarnSelectedRenderingAPI):
// 0 none, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal. The shell installs its query
// before graphics start-up (null uninstalls; the previous one is returned);
// with none installed the answer is 0.
typedef int (*SelectedRenderingAPIQuery)();
SelectedRenderingAPIQuery SetSelectedRenderingAPIQuery(SelectedRenderingAPIQuery query);
SelectedRenderingAPIQuery GetSelectedRenderingAPIQuery();
int GetSelectedRenderingAPI();

// A back end: the creation of its device and of its GPU programs.
struct GfxBackend
{
    // Creates and initialises the back end's device for the renderer
    // (allocated under the memory label GfxDevice); null when it cannot.
    GfxDevice* (*createDevice)(GfxRendererType renderer, uint32_t passFlags);
    // Constructs the back end's program of this type from the source into
    // the output (allocated under the memory label GfxDevice); null when it
    // cannot. Program creation (CreateGpuProgram) has already checked that
    // the device accepts the type.
    GpuProgram* (*createProgram)(int programType, std::string_view source, GpuProgramOutput& output);
};

enum GfxBackendKind : int32_t
{
    kGfxBackendOpenGLES = 0,  // renderers 8, 11 and 17
    kGfxBackendMetal = 1,     // renderer 16
    kGfxBackendKindCount = 2,
};

// Installs a back end (null uninstalls); returns the previous one.
const GfxBackend* SetGfxBackend(GfxBackendKind kind, const GfxBackend* backend);
const GfxBackend* GetGfxBackend(GfxBackendKind kind);

// The threaded client's creation, installed by the threaded device. Given
// the renderer and the factory flags it constructs the client (in a block of
// its own size aligned to 32 bytes, under the memory label GfxDevice); with
// kGfxFactoryClientOnly it returns the client without a real device.
// Otherwise the client's render-thread object creates the real device with
// CreateRealGfxDevice (renderer, kGfxFactoryPassOn), registers it
// (RegisterBackendGfxDevice) and, for kGfxFactoryThreaded without
// kGfxFactoryNoRenderThread, starts the render thread; the client is linked
// to the real device, which is handed to the render thread. When no real
// device results it destroys the client and returns null.
typedef GfxDevice* (*GfxDeviceClientCreateFunction)(GfxRendererType renderer, uint32_t flags);
GfxDeviceClientCreateFunction SetGfxDeviceClientCreateFunction(GfxDeviceClientCreateFunction create);
GfxDeviceClientCreateFunction GetGfxDeviceClientCreateFunction();

// The texture layer's part of creation and teardown: its own texture-ID map
// and making the back buffer the active render target. Installed at its
// start-up (null uninstalls; the previous hooks are returned); while none is
// installed there are no textures and those steps do nothing.
struct GfxDeviceTextureHooks
{
    void (*createTextureIdMap)();
    void (*destroyTextureIdMap)();
    void (*setBackBufferActive)();
};
const GfxDeviceTextureHooks* SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks* hooks);
const GfxDeviceTextureHooks* GetGfxDeviceTextureHooks();

// --- The back-end device of the render thread ---

// Called by the render-thread object on the creating thread right after it
// created the real device: stores the device and the calling thread.
void RegisterBackendGfxDevice(GfxDevice* device);
// Stores the calling thread as the back-end device's thread (the render
// thread when it starts running and whenever it takes the device back).
void SetBackendGfxDeviceThread();
// Destroys the registered back-end device (freed under the memory label
// GfxDevice) and clears it.
void DestroyBackendGfxDevice();
// True when no render thread has registered a device, else whether the
// calling thread is the registered one.
bool IsBackendDeviceThread();
