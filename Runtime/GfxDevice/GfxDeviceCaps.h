#pragma once

// The capabilities record: one process-wide GfxDeviceCaps that the active
// back end fills when it initialises and that is reset when the device is
// destroyed. This holds the fields the device interface itself reads; back
// ends add theirs as they come.

#include <cstdint>

struct GfxDeviceCaps
{
    // The API's clip space runs from -1 to 1 in depth: projections are then
    // used as given (GfxDevice::ToApiProjection).
    bool clipDepthMinusOneToOne = false;
    // Largest render-target width or height (GfxDevice::CanCreateRenderTargetOfSize).
    int32_t maxRenderTextureSize = 0;
    // The one integer GfxDevice::SetCapsFlag stores.
    int32_t deviceFlagValue = 0;

    // Back to the values of a new record.
    void Reset() { *this = GfxDeviceCaps(); }
};

GfxDeviceCaps& GetGraphicsCapabilities();
