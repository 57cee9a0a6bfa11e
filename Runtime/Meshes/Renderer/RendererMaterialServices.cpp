/*
 * Holds the one installed services pointer, null until set; the setter returns the old one so that
 * callers can restore it.
 */
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"

namespace
{
RendererMaterialServices* s_MaterialServices = nullptr;
}

RendererMaterialServices* SetRendererMaterialServices(RendererMaterialServices* services)
{
    RendererMaterialServices* previous = s_MaterialServices;
    s_MaterialServices = services;
    return previous;
}

RendererMaterialServices* GetRendererMaterialServices()
{
    return s_MaterialServices;
}
