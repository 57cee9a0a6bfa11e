/*
 * Keeps the single capabilities record that callers fill in place by reference and Finalize
 * announces.
 */
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
GfxDeviceCaps s_GraphicsCaps;
}

GfxDeviceCaps::GfxDeviceCaps()
{
    // Formats 0, 10 to 12 and 28 to 61 stay false from the member initialiser.
    for (int format = 1; format <= 9; ++format)
        supportsTextureFormat[format] = true;
    for (int format = 13; format <= 27; ++format)
        supportsTextureFormat[format] = true;
}

GfxDeviceCaps& GetGraphicsCapabilities()
{
    return s_GraphicsCaps;
}

void GfxDeviceCaps::Finalize()
{
    GetEngineEventCallbackTable().subsystemEvents[kSubsystemEventGraphicsCapsReady].Invoke();
}
