/*
 * Forwards the device's requests to the call table the shell has installed, and holds the two
 * frame numbers. Each wrapper checks both the table and the one entry it needs, so a shell may
 * leave entries null; the wrapper then answers null, a zero size, or does nothing. The table is
 * kept by pointer, not copied, so it must live for as long as it is installed.
 */
#include "Runtime/GfxDevice/metal/ShellMetal.h"

#include <atomic>

namespace
{
std::atomic<const ShellCallsMetal*> s_Calls{nullptr};
std::atomic<int32_t> s_FrameCounter{0};
std::atomic<int32_t> s_CompletedFrame{0};
}  // namespace

const ShellCallsMetal* SetShellCallsMetal(const ShellCallsMetal* calls)
{
    // The exchange swaps and fetches in one step, so the caller gets exactly the table it replaced
    // and can put it back later.
    return s_Calls.exchange(calls, std::memory_order_acq_rel);
}

const ShellCallsMetal* GetShellCallsMetal() { return s_Calls.load(std::memory_order_acquire); }

mtl::Bundle* ShellGetMetalBundleForDevice()
{
    // The pointer is loaded once into a local: if it were read again after the check, another
    // thread could have uninstalled the table in between.
    const ShellCallsMetal* calls = GetShellCallsMetal();
    return calls != nullptr && calls->getBundle != nullptr ? calls->getBundle() : nullptr;
}

mtl::Device* ShellGetMetalDeviceForDevice()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    return calls != nullptr && calls->getDevice != nullptr ? calls->getDevice() : nullptr;
}

mtl::CommandQueue* ShellGetMetalCommandQueueForDevice()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    return calls != nullptr && calls->getCommandQueue != nullptr ? calls->getCommandQueue() : nullptr;
}

void ShellInitMainDisplayRendering()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    if (calls != nullptr && calls->initMainDisplayRendering != nullptr)
        calls->initMainDisplayRendering();
}

// Both sizes are zeroed before the table is looked at, so the caller has defined values even when
// the shell has no such call. Neither pointer may be null.
void ShellGetScreenSizeMetal(int* outWidth, int* outHeight)
{
    *outWidth = 0;
    *outHeight = 0;
    const ShellCallsMetal* calls = GetShellCallsMetal();
    if (calls != nullptr && calls->getScreenSize != nullptr)
        calls->getScreenSize(outWidth, outHeight);
}

void ShellStartFrameRenderingMetal()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    if (calls != nullptr && calls->startFrameRendering != nullptr)
        calls->startFrameRendering();
}

void ShellEndFrameRenderingMetal()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    if (calls != nullptr && calls->endFrameRendering != nullptr)
        calls->endFrameRendering();
}

GfxRenderSurface* ShellGetMainColorSurface()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    return calls != nullptr && calls->getMainColorSurface != nullptr ? calls->getMainColorSurface() : nullptr;
}

GfxRenderSurface* ShellGetMainDepthSurface()
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    return calls != nullptr && calls->getMainDepthSurface != nullptr ? calls->getMainDepthSurface() : nullptr;
}

void ShellNotifyPresent(const PresentFrameRecordMetal* record)
{
    const ShellCallsMetal* calls = GetShellCallsMetal();
    if (calls != nullptr && calls->notifyPresent != nullptr)
        calls->notifyPresent(record);
}

int32_t GetMetalFrameCounter() { return s_FrameCounter.load(std::memory_order_acquire); }
int32_t GetMetalCompletedFrame() { return s_CompletedFrame.load(std::memory_order_acquire); }
// fetch_add gives the value before the addition, hence the + 1: the first call after a reset
// returns 1.
int32_t AdvanceMetalFrameCounter() { return s_FrameCounter.fetch_add(1, std::memory_order_acq_rel) + 1; }
// Stores the number without comparing it with the old one, so frames must be passed in rising
// order or the completed frame moves back.
void SetMetalCompletedFrame(int32_t frame) { s_CompletedFrame.store(frame, std::memory_order_release); }

void ResetMetalFrameNumbers()
{
    s_FrameCounter.store(0, std::memory_order_release);
    s_CompletedFrame.store(0, std::memory_order_release);
}
