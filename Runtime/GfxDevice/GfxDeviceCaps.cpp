#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
GfxDeviceCaps s_GraphicsCaps;
}

GfxDeviceCaps& GetGraphicsCapabilities()
{
    return s_GraphicsCaps;
}
