#pragma once

// The Metal interface of native plug-ins: nine functions, registered at
// start-up under the identifier 0x992c8eaea95811e5 / 0x9a62c4b5b9876117.
// Plug-ins call them on the thread that runs the device. Objects are handed
// over without a reference of their own: the device keeps them alive for
// the frame.

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

struct GfxRenderSurface;

namespace mtl
{
class Bundle;
class CommandBuffer;
class Device;
class RenderCommandEncoder;
class Texture;
}  // namespace mtl

struct MetalPluginInterface
{
    mtl::Bundle* (*MetalBundle)();
    mtl::Device* (*MetalDevice)();
    mtl::CommandBuffer* (*CurrentCommandBuffer)();
    mtl::RenderCommandEncoder* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    GfxRenderSurface* (*AsSurfaceRecord)(GfxRenderSurface* handle);
    mtl::Texture* (*TextureFromSurface)(GfxRenderSurface* record);
    mtl::Texture* (*AAResolvedTextureFromSurface)(GfxRenderSurface* record);
    mtl::Texture* (*StencilTextureFromSurface)(GfxRenderSurface* record);
};

constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992c8eaea95811e5ull, 0x9a62c4b5b9876117ull};

// The table the start-up registers.
const MetalPluginInterface& GetMetalPluginInterface();
// Registers the table with the plug-in registry (the start-up function).
void RegisterMetalPluginInterface();

// Runs member(object, argument) inside an autorelease pool of its own: the
// platform objects made autoreleased meanwhile are released when it ends.
template<class T, class A>
void RunInAutoreleasePool(T* object, void (T::*member)(A), A argument);
void RunInAutoreleasePool(void (*function)(void*), void* context);

template<class T, class A>
void RunInAutoreleasePool(T* object, void (T::*member)(A), A argument)
{
    struct Call
    {
        T* object;
        void (T::*member)(A);
        A argument;
        static void Run(void* context)
        {
            Call* call = static_cast<Call*>(context);
            (call->object->*call->member)(call->argument);
        }
    } call{object, member, argument};
    RunInAutoreleasePool(&Call::Run, &call);
}
