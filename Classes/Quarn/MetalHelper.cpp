/*
 * Fills and empties the Metal fields of a display's surface record. InitSurfaceMTL must run before
 * the create steps, because they read the layer and device back from the record. The layer,
 * device, textures and drawable are held there as owned references and dropped through
 * ReleaseField, while the command queue is only borrowed from the process-wide one. The target and
 * depth steps drop their former textures before making new ones, so they can be repeated when the
 * size, format or sample count changes.
 */
#include "Classes/Quarn/MetalHelper.h"

#include <cstdlib>
#include <cstring>

#include "Classes/Quarn/DisplayManager.h"
#include "Classes/Quarn/GlesHelper.h"
#include "Kits/Metal/MetalDevice.h"

namespace
{
template<class T>
T* As(void* object)
{
    return static_cast<T*>(object);
}

// Takes the field by reference so that it is null afterwards; a second call on the same field then
// does nothing, which lets the destroy steps run on a partly filled or already emptied record.
void ReleaseField(void*& field)
{
    if (field != nullptr)
        static_cast<mtl::Object*>(field)->release();
    field = nullptr;
}

const mtl::Class* TextureDescriptorClass()
{
    // Looked up once in the bundle.
    static const mtl::Class* klass = ShellGetMetalBundle()->classNamed("MTLTextureDescriptor");
    return klass;
}

uint32_t ColorFormatOf(const QuarnDisplaySurfaceMTL* surface)
{
    return DisplayColorFormatMTL(surface);
}

// A texture of the target size from a descriptor of the bundle's class; null
// when the record has no device or the device refuses it.
mtl::Texture* NewTargetTexture(QuarnDisplaySurfaceMTL* surface, uint32_t format, int32_t samples, const char* label)
{
    mtl::Device* device = As<mtl::Device>(surface->device);
    const mtl::Class* klass = TextureDescriptorClass();
    if (device == nullptr || klass == nullptr)
        return nullptr;
    mtl::TextureDescriptor* descriptor = static_cast<mtl::TextureDescriptor*>(klass->newObject());
    // A sample count of 0 or 1 gives a plain 2D texture with one sample, while 4 gives a
    // multisample texture with four. The type and the count set below use the same test and must
    // stay in agreement.
    descriptor->textureType = samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
    descriptor->pixelFormat = format;
    descriptor->width = surface->targetWidth;
    descriptor->height = surface->targetHeight;
    descriptor->depth = 1;
    descriptor->arrayLength = 1;
    descriptor->mipmapLevelCount = 1;
    descriptor->sampleCount = samples > 1 ? (uint32_t)samples : 1;
    mtl::Texture* texture = device->newTextureWithDescriptor(descriptor);
    // The reference from newObject belongs to this function, so it is dropped here whether or not
    // the device made a texture.
    descriptor->release();
    if (texture != nullptr && label != nullptr)
        texture->setLabel(label);
    return texture;
}
}  // namespace

uint32_t DisplayColorFormatMTL(const QuarnDisplaySurfaceMTL* surface)
{
    return surface->srgb != 0 ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
}

bool ShellPlatformOffersMetal()
{
    const char* value = std::getenv("QUARN_METAL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

mtl::Device* ShellGetMetalDevice()
{
    return ShellPlatformOffersMetal() ? mtl::CreateSystemDefaultDevice() : nullptr;
}

mtl::CommandQueue* ShellGetMetalCommandQueue()
{
    mtl::Device* device = ShellGetMetalDevice();
    // Returning before the static below matters: a call made while Metal is not offered leaves the
    // queue uninitialized, so a later call can still create it.
    if (device == nullptr)
        return nullptr;
    // One queue for the process, as the shell keeps it.
    static mtl::CommandQueue* queue = device->newCommandQueue();
    return queue;
}

mtl::Bundle* ShellGetMetalBundle()
{
    return mtl::Bundle::metalFramework();
}

void InitRenderingMTL()
{
    // The GLES answers for the first two capabilities are passed back unchanged; only the third is
    // forced to true.
    SetRenderingCapsGLES(IsDiscardSupportedGLES(), IsPackedDepthStencilSupportedGLES(), true);
}

void InitSurfaceMTL(QuarnDisplaySurfaceMTL* surface)
{
    if (surface->layer == nullptr)
        surface->layer = new mtl::Layer();
    if (surface->device == nullptr)
    {
        mtl::Device* device = ShellGetMetalDevice();
        // Retained because DestroySurfaceMTL releases the field; a second InitSurfaceMTL finds it
        // set and takes no further reference.
        surface->device = device != nullptr ? device->retain() : nullptr;
    }
    surface->commandQueue = ShellGetMetalCommandQueue();
}

void CreateDisplayBuffersMTL(QuarnDisplaySurfaceMTL* surface)
{
    ReleaseField(surface->drawableTexture);
    mtl::Layer* layer = As<mtl::Layer>(surface->layer);
    if (layer == nullptr)
        return;
    layer->presentsWithTransaction = false;
    layer->opaque = true;
    layer->setDevice(As<mtl::Device>(surface->device));
    layer->setPixelFormat(ColorFormatOf(surface));
    layer->framebufferOnly = false;
    layer->setDrawableSize(surface->systemWidth, surface->systemHeight);
    // Kept equal to the format just given to the layer, so readers of the record need not ask the
    // layer.
    surface->colorFormat = ColorFormatOf(surface);
}

void DestroyTargetBuffersMTL(QuarnDisplaySurfaceMTL* surface)
{
    ReleaseField(surface->targetColorRT);
    ReleaseField(surface->targetAAColorRT);
    surface->cvTextureCache = nullptr;
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
}

void CreateTargetBuffersMTL(QuarnDisplaySurfaceMTL* surface)
{
    DestroyTargetBuffersMTL(surface);
    // With a 64 x 48 system size, a 32 x 24 target needs its own color texture; a 64 x 48 target
    // does not, unless the texture cache is requested.
    const bool otherSize = surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight;
    // The texture cache has no Metal side here: the plain texture is made.
    if (otherSize || surface->useCVTextureCache != 0)
        surface->targetColorRT = NewTargetTexture(surface, ColorFormatOf(surface), 1, "targetColorRT");
    // Independent of the size test: 4 samples at the system size make only this texture and leave
    // targetColorRT null.
    if (surface->sampleCount > 1)
        surface->targetAAColorRT = NewTargetTexture(surface, ColorFormatOf(surface), surface->sampleCount, "targetAAColorRT");
}

void DestroyDepthBufferMTL(QuarnDisplaySurfaceMTL* surface)
{
    ReleaseField(surface->depthTexture);
    ReleaseField(surface->stencilTexture);
}

void CreateDepthBufferMTL(QuarnDisplaySurfaceMTL* surface)
{
    DestroyDepthBufferMTL(surface);
    surface->depthTexture = NewTargetTexture(surface, mtl::PixelFormatDepth32Float, surface->sampleCount, nullptr);
    surface->stencilTexture = NewTargetTexture(surface, mtl::PixelFormatStencil8, surface->sampleCount, nullptr);
}

void StartFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface)
{
    // Drops whatever an unfinished frame still holds, since the assignments below would otherwise
    // overwrite owned references. It also leaves both fields null if no drawable is available.
    EndFrameRenderingMTL(surface);
    mtl::Layer* layer = As<mtl::Layer>(surface->layer);
    if (layer == nullptr)
        return;
    mtl::AutoreleasePool pool;
    mtl::Drawable* drawable = layer->nextDrawable();
    if (drawable == nullptr)
        return;
    // The pool drains when this function returns, so the drawable and its texture are retained to
    // last until EndFrameRenderingMTL.
    surface->drawable = drawable->retain();
    surface->drawableTexture = drawable->texture() != nullptr ? drawable->texture()->retain() : nullptr;
}

void EndFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface)
{
    ReleaseField(surface->drawableTexture);
    ReleaseField(surface->drawable);
}

void PresentSurfaceMTL(QuarnDisplaySurfaceMTL* surface, mtl::CommandBuffer* buffer)
{
    // Must come before EndFrameRenderingMTL, which nulls the drawable and would turn this into a
    // no-op.
    if (surface->drawable != nullptr && buffer != nullptr)
        buffer->presentDrawable(As<mtl::Drawable>(surface->drawable));
}

void DestroySurfaceMTL(QuarnDisplaySurfaceMTL* surface)
{
    // The frame's objects and the textures go first, then the layer and device they came from. The
    // record needs InitSurfaceMTL again before further use.
    EndFrameRenderingMTL(surface);
    DestroyTargetBuffersMTL(surface);
    DestroyDepthBufferMTL(surface);
    ReleaseField(surface->layer);
    ReleaseField(surface->device);
    surface->commandQueue = nullptr;
}
