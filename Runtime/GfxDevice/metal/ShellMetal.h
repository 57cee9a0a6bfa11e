#pragma once

// What the Metal device asks of the app shell that owns the Metal layer, its
// device and its command queue: the framework bundle (for the descriptor
// classes), the device and queue, the main display's rendering set-up and
// size, the frame's start (take the next drawable, wrap it into the display
// surfaces) and end (resolve, final blit, present on the device's command
// buffer), the main display's colour and depth surfaces and the present
// notice. The shell (or a headless host standing in for it) installs its
// calls before the device is created.
//
// While none is installed there is no Metal device (creation answers null),
// the bundle is none (every descriptor class stays null), the screen is 0 x 0
// and the frame steps do nothing.
//
// Also here: the two frame numbers every reuse of GPU-visible memory checks.
// MetalFrameCounter is the frame the device records (changed only on the
// device thread); MetalCompletedFrame the last frame whose command buffer the
// GPU finished (written by the completion handler with release order, read
// with acquire order). A resource stamped with frame f is free again once f
// is at most the completed frame.

#include <cstdint>

struct GfxRenderSurface;

namespace mtl
{
class Bundle;
class CommandQueue;
class Device;
}  // namespace mtl

// The frame's statistics handed to the shell at each present, in this order.
struct PresentFrameRecordMetal
{
    uint64_t playerFrame[7];
    uint64_t deviceTotals[2];
    uint32_t playerFrameEighth;
    uint32_t batches;
    uint64_t deviceValue0;
    uint32_t draws;
    uint32_t primitives;
    uint32_t vertices;
    uint64_t deviceValue1;
    uint32_t deviceCounters[8];
};

struct ShellCallsMetal
{
    mtl::Bundle* (*getBundle)();
    mtl::Device* (*getDevice)();
    mtl::CommandQueue* (*getCommandQueue)();
    void (*initMainDisplayRendering)();
    void (*getScreenSize)(int* outWidth, int* outHeight);
    // Takes the next drawable and wraps it into the display surfaces.
    void (*startFrameRendering)();
    // Resolves, blits the display texture into the drawable and presents it
    // on the device's current command buffer (GetCurrentCommandBufferMetal).
    void (*endFrameRendering)();
    GfxRenderSurface* (*getMainColorSurface)();
    GfxRenderSurface* (*getMainDepthSurface)();
    void (*notifyPresent)(const PresentFrameRecordMetal* record);
};

// Installs the calls (null uninstalls); returns the previous ones.
const ShellCallsMetal* SetShellCallsMetal(const ShellCallsMetal* calls);
const ShellCallsMetal* GetShellCallsMetal();

mtl::Bundle* ShellGetMetalBundleForDevice();
mtl::Device* ShellGetMetalDeviceForDevice();
mtl::CommandQueue* ShellGetMetalCommandQueueForDevice();
void ShellInitMainDisplayRendering();
void ShellGetScreenSizeMetal(int* outWidth, int* outHeight);
void ShellStartFrameRenderingMetal();
void ShellEndFrameRenderingMetal();
GfxRenderSurface* ShellGetMainColorSurface();
GfxRenderSurface* ShellGetMainDepthSurface();
void ShellNotifyPresent(const PresentFrameRecordMetal* record);

// The frame numbers (both 0 at start).
int32_t GetMetalFrameCounter();
int32_t GetMetalCompletedFrame();
// Adds 1 to the frame counter (device thread); returns the new value.
int32_t AdvanceMetalFrameCounter();
// The completion handler's store.
void SetMetalCompletedFrame(int32_t frame);
// Both back to 0 (tests, between devices).
void ResetMetalFrameNumbers();
