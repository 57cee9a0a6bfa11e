/*
 * Answers script queries about the device and layers by asking the platform, the graphics
 * capabilities or the tag manager at each call. Nothing is cached here, and text results are
 * converted from UTF-8 to managed strings.
 */
#include "Runtime/ScriptingAPI/SystemInfoBindings.h"

#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// The device kind scripts see: hand-held.
const int32_t kDeviceTypeHandheld = 1;
}

ManagedString* SystemInfoGetOperatingSystem()
{
    // Even a temporary string lives until the full expression ends, so the character pointer stays
    // valid throughout the conversion.
    return ManagedStringFromUtf8(GetOperatingSystem().c_str());
}

ManagedString* SystemInfoGetGraphicsDeviceName()
{
    return ManagedStringFromUtf8(GetGraphicsCapabilities().rendererString.c_str());
}

Bool SystemInfoGetSupportsImageEffects()
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    return BoolResult(caps.hasRenderTextures && caps.npotRenderTextureSupport > 0);
}

ManagedString* SystemInfoGetDeviceUniqueIdentifier()
{
    return ManagedStringFromUtf8(GetDeviceUniqueIdentifier().c_str());
}

ManagedString* SystemInfoGetDeviceName()
{
    return ManagedStringFromUtf8(GetDeviceName().c_str());
}

ManagedString* SystemInfoGetDeviceModel()
{
    return ManagedStringFromUtf8(GetDeviceModel().c_str());
}

int32_t SystemInfoGetDeviceType()
{
    return kDeviceTypeHandheld;
}

int32_t LayerMaskNameToLayer(ManagedString* layerName)
{
    const TagManager* tags = GetTagManagerPtr();
    // Without a tag manager the name is not even read.
    if (tags == nullptr)
        return -1;
    return tags->StringToLayer(StringArgument(layerName).c_str());
}
