// Native bodies of the internal calls of QuarnEngine.Texture, Texture2D,
// RenderTexture, QualitySettings.activeColorSpace and the Graphics calls
// that copy textures, over the texture layer (Runtime/Textures) and the
// blits (Runtime/Camera/GUITexture/GraphicsBlit.h):
//
//   Texture "Internal_GetWidth", "Internal_GetHeight"
//                                 the data size (a render texture's own)
//   Texture "INTERNAL_get_texelSize"
//                                 1 / the data size while the texture has a
//                                 separately resized upload, else the stored
//                                 texel size
//   Texture2D "Internal_Create"   a new texture bound to the wrapper; a size
//                                 above 16384 or an invalid format (logged
//                                 by the texture) deletes it again and
//                                 raises QuarnException "Failed to create
//                                 texture because of invalid parameters."
//   Texture2D "get_whiteTexture"  the built-in 4 x 4 white texture
//   Texture2D pixel calls ("INTERNAL_CALL_GetPixelBilinear", "SetPixels",
//   "GetPixels", "Apply", "INTERNAL_CALL_ReadPixels")
//                                 first the readability check: an unreadable
//                                 texture raises QuarnException "Texture '%s'
//                                 is not readable, ..." and nothing happens.
//                                 GetPixels always answers a new array of
//                                 w x h colours (zeros where the texture
//                                 refused); a negative size or one above
//                                 16384 x 16384 answers an empty array.
//                                 ReadPixels truncates the rectangle and
//                                 flips rows when the device's projection is
//                                 flipped.
//   RenderTexture "Internal_CreateRenderTexture", size, depth, format and
//   sRGB setters (refused and logged once the texture is created),
//   "set_active" (null: the back buffer; mip 0, no face)
//   QualitySettings "get_activeColorSpace"
//                                 the player's colour space when the device
//                                 has sRGB textures, else 0 (gamma)
//   Graphics "DrawTexture"        the record drawn by DrawGUITexture
//   Graphics "Blit"               with a source or without destination:
//                                 BlitCopy; else the screen copied into the
//                                 destination
//   Graphics "Internal_BlitMaterial"
//                                 a null or destroyed material raises
//                                 ArgumentException "material is null" before
//                                 anything is drawn
//
// A null or destroyed receiver raises NullReferenceException with an empty
// message.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/ScriptingAPI/MaterialBindings.h"

// A rectangle as it crosses the boundary.
struct ScriptRect
{
    float x, y, width, height;
};

// QuarnEngine.InternalDrawTextureArguments, field for field.
struct ScriptDrawTextureArguments
{
    ScriptRect screenRect;
    ManagedObject* texture;
    ScriptRect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    uint8_t color[4];
    ManagedObject* material;
};

// The largest pixel block GetPixels hands out (16384 x 16384).
constexpr int64_t kScriptMaxPixelBlock = int64_t(16384) * 16384;

int32_t TextureInternalGetWidth(ManagedObject* texture);
int32_t TextureInternalGetHeight(ManagedObject* texture);
void TextureGetTexelSize(ManagedObject* self, float* value);

void Texture2DInternalCreate(ManagedObject* self, int32_t width, int32_t height, int32_t format, Bool mipmap,
                             Bool linear, void* nativeTexture);
ManagedObject* Texture2DGetWhiteTexture();
void Texture2DGetPixelBilinear(ManagedObject* self, float u, float v, ScriptColor* color);
void Texture2DSetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                        ManagedArray* colors, int32_t mipLevel);
ManagedArray* Texture2DGetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t mipLevel);
void Texture2DApply(ManagedObject* self, Bool updateMipmaps, Bool makeNoLongerReadable);
void Texture2DReadPixels(ManagedObject* self, ScriptRect* source, int32_t destX, int32_t destY,
                         Bool recalculateMipMaps);

void RenderTextureInternalCreate(ManagedObject* self);
int32_t RenderTextureInternalGetWidth(ManagedObject* texture);
int32_t RenderTextureInternalGetHeight(ManagedObject* texture);
void RenderTextureInternalSetWidth(ManagedObject* texture, int32_t width);
void RenderTextureInternalSetHeight(ManagedObject* texture, int32_t height);
void RenderTextureSetDepth(ManagedObject* self, int32_t bits);
void RenderTextureSetFormat(ManagedObject* self, int32_t format);
void RenderTextureInternalSetSRGBReadWrite(ManagedObject* texture, Bool sRGB);
void RenderTextureSetActive(ManagedObject* texture);
// The depth format a bit count asks for: 0 or less none, up to 16 the
// 16-bit format, above 16 the 24-bit one.
int32_t RenderTextureDepthFormatForBits(int32_t bits);

int32_t QualitySettingsGetActiveColorSpace();

void GraphicsDrawTexture(ScriptDrawTextureArguments* arguments);
void GraphicsBlit(ManagedObject* source, ManagedObject* destination);
void GraphicsInternalBlitMaterial(ManagedObject* source, ManagedObject* destination, ManagedObject* material,
                                  int32_t pass, Bool setTarget);
