#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
GfxDeviceCaps s_GraphicsCaps;
}

GfxDeviceCaps& GetGraphicsCapabilities()
{
    return s_GraphicsCaps;
}

void GfxDeviceCaps::Finalize()
{
    GetEngineEventCallbackTable().subsystemEvents[kSubsystemEventGraphicsCapsReady].Invoke();
}
