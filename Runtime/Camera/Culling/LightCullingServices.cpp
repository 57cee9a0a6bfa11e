/*
 * Holds the two registered culling service pointers, both null until set. Each setter returns the
 * pointer it replaced, so a caller can put it back later; nothing here deletes a service.
 */
#include "Runtime/Camera/Culling/LightCullingServices.h"

namespace
{
LightCullingServices* s_LightCulling = nullptr;
ShadowCasterCullingServices* s_ShadowCasterCulling = nullptr;

// Takes the slot by reference so both setters share one swap.
template<class T>
T* Exchange(T*& slot, T* value)
{
    T* previous = slot;
    slot = value;
    return previous;
}
}  // namespace

LightCullingServices* SetLightCullingServices(LightCullingServices* services)
{
    return Exchange(s_LightCulling, services);
}

LightCullingServices* GetLightCullingServices()
{
    return s_LightCulling;
}

ShadowCasterCullingServices* SetShadowCasterCullingServices(ShadowCasterCullingServices* services)
{
    return Exchange(s_ShadowCasterCulling, services);
}

ShadowCasterCullingServices* GetShadowCasterCullingServices()
{
    return s_ShadowCasterCulling;
}
