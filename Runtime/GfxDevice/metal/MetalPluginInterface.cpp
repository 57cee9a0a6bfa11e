/*
 * Gives native plug-ins a constant table of functions that reach into the running Metal back end.
 * The device and encoder entries go through BackendMetal and do nothing or answer null without a
 * Metal device, while the texture entries read the surface record they are handed.
 * RegisterMetalStartupEntries queues the table's registration and the texture record pool's
 * creation and clean-up.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

namespace
{
GfxDeviceMetal* BackendMetal()
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& backend = GetBackendGfxDevice();
    // The renderer check has to guard the cast, since the global back end may be a device of
    // another type.
    return backend.GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(&backend) : nullptr;
}

mtl::Bundle* PluginBundle() { return ShellGetMetalBundleForDevice(); }
mtl::Device* PluginDevice()
{
    GfxDeviceMetal* device = BackendMetal();
    return device != nullptr ? device->GetMetalDevice() : nullptr;
}
mtl::CommandBuffer* PluginCommandBuffer() { return GetCurrentCommandBufferMetal(); }
mtl::RenderCommandEncoder* PluginEncoder()
{
    GfxDeviceMetal* device = BackendMetal();
    return device != nullptr ? device->GetRenderEncoder() : nullptr;
}
void PluginEndEncoder()
{
    if (GfxDeviceMetal* device = BackendMetal())
        device->EndRenderPass();
}
GfxRenderSurface* PluginSurfaceRecord(GfxRenderSurface* handle)
{
    // A null handle, or one passed while no device exists, comes back unchanged.
    return handle != nullptr && HasGfxDevice() ? GetGfxDevice().ResolveSurfaceRecord(handle) : handle;
}
mtl::Texture* PluginTexture(GfxRenderSurface* record)
{
    return record != nullptr ? AsSurfaceMetal(record)->texture : nullptr;
}
mtl::Texture* PluginResolvedTexture(GfxRenderSurface* record)
{
    // Colour and depth records share the resolveOrStencil field, so colorSurface decides which of
    // this function and PluginStencilTexture may hand it out; the other answers null.
    return record != nullptr && record->colorSurface != 0 ? AsSurfaceMetal(record)->resolveOrStencil : nullptr;
}
mtl::Texture* PluginStencilTexture(GfxRenderSurface* record)
{
    return record != nullptr && record->colorSurface == 0 ? AsSurfaceMetal(record)->resolveOrStencil : nullptr;
}

// Filled by position, so the order must follow MetalPluginInterface. The last three entries have
// the same signature, and swapping them would still compile.
const MetalPluginInterface kInterface = {&PluginBundle,        &PluginDevice,        &PluginCommandBuffer,
                                         &PluginEncoder,       &PluginEndEncoder,    &PluginSurfaceRecord,
                                         &PluginTexture,       &PluginResolvedTexture, &PluginStencilTexture};

void RegisterAtStartup(void*) { RegisterMetalPluginInterface(); }
}  // namespace

const MetalPluginInterface& GetMetalPluginInterface() { return kInterface; }

void RegisterMetalPluginInterface()
{
    if (HasPluginInterfaceRegistry())
        GetPluginInterfaces().RegisterInterface(kMetalPluginInterfaceGUID,
                                                const_cast<MetalPluginInterface*>(&kInterface));
}

void RunInAutoreleasePool(void (*function)(void*), void* context)
{
    mtl::AutoreleasePool pool;
    function(context);
}

void RegisterMetalStartupEntries()
{
    static bool registered = false;
    // A repeated call must not queue the two entries again.
    if (registered)
        return;
    registered = true;
    // After the registry (order -1); the texture records' pool with it.
    RegisterRuntimeInitCleanup(&RegisterAtStartup, nullptr, 0, nullptr);
    RegisterRuntimeInitCleanup([](void*) { CreateTextureRecordPoolMetal(); },
                               [](void*) { DestroyTextureRecordPoolMetal(); }, 0, nullptr);
}
