/*
 * Swaps and returns one process-wide pointer, unlocked; the caller keeps ownership of what it
 * installs.
 */
#include "Runtime/Lighting/Lights/LightServices.h"

namespace
{
LightServices* s_LightServices = nullptr;
}

LightServices* SetLightServices(LightServices* services)
{
    LightServices* previous = s_LightServices;
    s_LightServices = services;
    return previous;
}

LightServices* GetLightServices()
{
    return s_LightServices;
}
