/*
 * Turns managed texture calls into calls on the native texture layer: a wrapper is resolved to its
 * native object, arguments are converted and the work is handed on. Receivers go through
 * RequireNativeObject, which raises on null or destroyed wrappers, while arguments that may be
 * absent use OptionalNativeObject. Pixel calls on a Texture2D pass through ReadableTexture first.
 * The two create calls differ, since their wrapper has no native object yet: they make one, bind
 * it and then awaken it. No state is kept here between calls.
 */
#include "Runtime/ScriptingAPI/TextureBindings.h"

#include <cstring>

#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const char* const kTextureNotReadableFormat =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
    "readable in the Texture Import Settings.";

// The receiver of a pixel call, once it is known to be readable.
Texture2D& ReadableTexture(ManagedObject* self)
{
    // The wrapper is resolved before the readability check, so a null or destroyed receiver raises
    // its own exception rather than the "not readable" one.
    Texture2D& texture = RequireNativeObject<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseQuarnException(kTextureNotReadableFormat, texture.GetName());
    return texture;
}

RenderTexture& RenderTextureOf(ManagedObject* self)
{
    return RequireNativeObject<RenderTexture>(self);
}

ManagedArray* NewColorArray(int32_t count)
{
    // The class table is the quick path; the lookup by assembly and name below runs only when its
    // entry is null.
    ManagedClass* color = GetCoreManagedClasses().color;
    // A host without the scripting manager's assembly list (a tool, a
    // benchmark) finds the class in the engine's assembly itself.
    if (color == nullptr)
        color = ManagedImageFindClass(ManagedDomainAssemblyOpen("QuarnEngine.dll"), "QuarnEngine", "Color");
    // A count of 0 gives an empty array, not null, so scripts can read its length without a check.
    return ManagedArrayNew(color, count);
}
}  // namespace

// --- Texture ---

int32_t TextureInternalGetWidth(ManagedObject* texture)
{
    return RequireNativeObject<Texture>(texture).GetWidth();
}

int32_t TextureInternalGetHeight(ManagedObject* texture)
{
    return RequireNativeObject<Texture>(texture).GetHeight();
}

void TextureGetTexelSize(ManagedObject* self, float* value)
{
    // The caller provides room for two floats: x goes to value[0] and y to value[1].
    RequireNativeObject<Texture>(self).GetScriptTexelSize(value[0], value[1]);
}

// --- Texture2D ---

void Texture2DInternalCreate(ManagedObject* self, int32_t width, int32_t height, int32_t format, Bool mipmap,
                             Bool linear, void* nativeTexture)
{
    // Only the wrapper itself is checked here. RequireNativeObject would raise, because the
    // wrapper has no native object until BindManagedWrapper below.
    ThrowIfNullPointer(self);
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // Without an installed bridge the raise returns: nothing more is done.
    if (texture == nullptr)
        return RaiseQuarnException("Failed to create texture because of invalid parameters.");
    texture->Reset();
    const int flags = BoolArgument(mipmap) ? Texture2D::kCreateMipmaps : 0;
    // The texture is initialised before it is bound, so on failure it can be deleted without
    // leaving the wrapper pointing at a dead object.
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(format), flags, 1, -1, nativeTexture))
    {
        DeleteObject(texture);
        return RaiseQuarnException("Failed to create texture because of invalid parameters.");
    }
    // The sense is inverted on the way through: linear true stores 0, linear false stores 1.
    texture->SetStoredColorSpace(BoolArgument(linear) ? 0 : 1);
    BindManagedWrapper(self, texture);
    // Awakening comes last, when size, format, colour space and wrapper are all in place.
    texture->AwakeFromLoad(kAwakeFromLoadClone);
}

ManagedObject* Texture2DGetWhiteTexture()
{
    return ObjectResult(GetBuiltinWhiteTexture());
}

void Texture2DGetPixelBilinear(ManagedObject* self, float u, float v, ScriptColor* color)
{
    // The native colour is copied out field by field, so the native and script colour structs need
    // not share a type.
    const ColorRGBAf value = ReadableTexture(self).GetPixelBilinear(0, u, v);
    *color = ScriptColor{value.r, value.g, value.b, value.a};
}

void Texture2DSetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                        ManagedArray* colors, int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // A null array becomes a count of 0 with a null data pointer. The count travels with the data
    // so that SetPixels can compare it with the block asked for.
    const int32_t count = colors != nullptr ? ManagedArrayLength(colors) : 0;
    // The managed elements are read in place as ColorRGBAf without conversion, so the managed
    // Color must keep the layout of four floats in r, g, b, a order.
    const ColorRGBAf* data = colors != nullptr ? static_cast<const ColorRGBAf*>(colors->Data()) : nullptr;
    texture.SetPixels(x, y, width, height, count, data, mipLevel, 0);
}

ManagedArray* Texture2DGetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t mipLevel)
{
    const Texture2D& texture = ReadableTexture(self);
    // The product is taken in 64 bits: 65536 x 65536 is 4294967296, which would wrap to 0 in 32
    // bits and slip past the limit below. Signs are tested separately because -2 x -3 gives a
    // harmless looking 6.
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (width < 0 || height < 0 || count > kScriptMaxPixelBlock)
        return NewColorArray(0);
    // The cast cannot lose bits: the limit is 268435456, which fits in an int32_t.
    ManagedArray* colors = NewColorArray(static_cast<int32_t>(count));
    if (count > 0)
    {
        ColorRGBAf* data = static_cast<ColorRGBAf*>(colors->Data());
        // A refused read still answers an array of the requested length, with every component 0,
        // alpha included.
        if (!texture.GetPixels(x, y, width, height, mipLevel, data, 0))
            std::memset(data, 0, static_cast<size_t>(count) * sizeof(ColorRGBAf));
    }
    return colors;
}

void Texture2DApply(ManagedObject* self, Bool updateMipmaps, Bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(BoolArgument(updateMipmaps), BoolArgument(makeNoLongerReadable));
}

void Texture2DReadPixels(ManagedObject* self, ScriptRect* source, int32_t destX, int32_t destY,
                         Bool recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // The device is asked for its projection only if there is one; without a device the rows are
    // not flipped.
    const bool flip = HasGfxDevice() && GetGfxDevice().IsProjectionFlipped();
    // Two independent bits are packed into one argument: 0x1 flips the rows, 0x100 rebuilds the
    // mip levels, and both together give 0x101.
    const int options = (flip ? 0x1 : 0) | (BoolArgument(recalculateMipMaps) ? 0x100 : 0);
    // The casts drop the fraction toward zero, so a source x of 10.9 reads from column 10 and -0.5
    // from column 0.
    texture.ReadPixels(0, static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->width),
                       static_cast<int>(source->height), destX, destY, options);
}

// --- RenderTexture ---

void RenderTextureInternalCreate(ManagedObject* self)
{
    ThrowIfNullPointer(self);
    RenderTexture* texture = static_cast<RenderTexture*>(ClassRegistry::CreateObject(
        CLASS_RenderTexture, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // No exception is raised here, unlike in Texture2DInternalCreate; the wrapper simply stays
    // unbound.
    if (texture == nullptr)
        return;
    texture->Reset();
    // Only the object is made and bound here. Size, depth and format arrive through the setters
    // below, which find the object through this binding.
    BindManagedWrapper(self, texture);
    texture->AwakeFromLoad(kAwakeFromLoadClone);
}

int32_t RenderTextureInternalGetWidth(ManagedObject* texture)
{
    return RenderTextureOf(texture).GetWidth();
}

int32_t RenderTextureInternalGetHeight(ManagedObject* texture)
{
    return RenderTextureOf(texture).GetHeight();
}

void RenderTextureInternalSetWidth(ManagedObject* texture, int32_t width)
{
    RenderTextureOf(texture).SetWidth(width);
}

void RenderTextureInternalSetHeight(ManagedObject* texture, int32_t height)
{
    RenderTextureOf(texture).SetHeight(height);
}

int32_t RenderTextureDepthFormatForBits(int32_t bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    // Requests are rounded up to the next format and capped at the top: 1 gives 16 bits, 17 gives
    // 24, and 32 also gives 24.
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

void RenderTextureSetDepth(ManagedObject* self, int32_t bits)
{
    RenderTextureOf(self).SetDepthFormat(RenderTextureDepthFormatForBits(bits));
}

void RenderTextureSetFormat(ManagedObject* self, int32_t format)
{
    RenderTextureOf(self).SetColorFormat(format);
}

void RenderTextureInternalSetSRGBReadWrite(ManagedObject* texture, Bool sRGB)
{
    RenderTextureOf(texture).SetSRGBReadWrite(BoolArgument(sRGB));
}

void RenderTextureSetActive(ManagedObject* texture)
{
    // The lookup is the optional one, not RenderTextureOf, because null is a valid argument here
    // and must not raise.
    RenderTexture::SetActive(OptionalNativeObject<RenderTexture>(texture), 0, -1, 0, 0);
}

// --- QualitySettings ---

int32_t QualitySettingsGetActiveColorSpace()
{
    if (!GetGraphicsCapabilities().hasSRGBReadWrite)
        return 0;
    const int32_t space = GetActiveColorSpace();
    // A negative colour space is reported to scripts as 0.
    return space > 0 ? space : 0;
}

// --- Graphics ---

void GraphicsDrawTexture(ScriptDrawTextureArguments* arguments)
{
    const ScriptRect& screen = arguments->screenRect;
    const ScriptRect& source = arguments->sourceRect;
    const ColorRGBA32 color(arguments->color[0], arguments->color[1], arguments->color[2], arguments->color[3]);
    // The texture and material are optional lookups, so a missing one reaches DrawGUITexture as a
    // null pointer instead of raising here.
    DrawGUITexture(Rectf{screen.x, screen.y, screen.width, screen.height},
                   OptionalNativeObject<Texture>(arguments->texture),
                   Rectf{source.x, source.y, source.width, source.height}, arguments->leftBorder,
                   arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, color,
                   OptionalNativeObject<Material>(arguments->material));
}

void GraphicsBlit(ManagedObject* source, ManagedObject* destination)
{
    Texture* from = OptionalNativeObject<Texture>(source);
    RenderTexture* to = OptionalNativeObject<RenderTexture>(destination);
    // The else branch is reached only with a null source and a non-null destination, which is what
    // makes dereferencing the destination valid there. With both null the call goes to BlitCopy.
    if (from != nullptr || to == nullptr)
        Graphics::BlitCopy(from, to);
    else
        Graphics::CopyScreenToTexture(*to);
}

void GraphicsInternalBlitMaterial(ManagedObject* source, ManagedObject* destination, ManagedObject* material,
                                  int32_t pass, Bool setTarget)
{
    // The material is checked before the source and destination are looked up, as the pass is
    // drawn through it.
    Material* blitMaterial = OptionalNativeObject<Material>(material);
    if (blitMaterial == nullptr)
        RaiseArgumentException("material is null");
    Graphics::BlitWithMaterial(OptionalNativeObject<Texture>(source), OptionalNativeObject<RenderTexture>(destination),
                               *blitMaterial, pass, BoolArgument(setTarget));
}
