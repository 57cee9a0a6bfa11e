// Native bodies of the internal calls of QuarnEngine.Sprite,
// QuarnEngine.SpriteRenderer and QuarnEngine.Sprites.DataUtility, over the
// sprite asset and the sprite renderer (Runtime/Meshes/SpriteRenderer):
//
//   Sprite "INTERNAL_CALL_Create" null for a null or destroyed texture;
//                                 ArgumentException for a rectangle reaching
//                                 past the texture's data size ("Could not
//                                 create sprite (%f, %f, %f, %f) from a %dx%d
//                                 texture."), and for a rectangle or pivot
//                                 that is not finite or pixels per unit not
//                                 above 0; a sprite that fails its own checks
//                                 is deleted again and gives null
//   Sprite getters                bounds (no flip), rectangle, pixels per
//                                 unit, texture, alpha-split texture, border;
//                                 "INTERNAL_get_textureRect" of a tightly
//                                 packed sprite and the packing mode and
//                                 rotation of an unpacked one raise
//                                 QuarnException
//   SpriteRenderer sprite, colour (the stored floats; the material is not
//                                 touched) and flip-x
//   DataUtility inner and outer UV ((0, 0, 1, 1) without a texture),
//                                 padding and minimum size
//
// A null or destroyed receiver or sprite argument raises
// NullReferenceException with an empty message.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/ScriptingAPI/MaterialBindings.h"
#include "Runtime/ScriptingAPI/RendererBindings.h"
#include "Runtime/ScriptingAPI/TextureBindings.h"

struct ScriptVector2
{
    float x, y;
};

struct ScriptVector4
{
    float x, y, z, w;
};

ManagedObject* SpriteInternalCreate(ManagedObject* texture, ScriptRect* rect, ScriptVector2* pivot,
                                    float pixelsPerUnit, uint32_t extrude, int32_t meshType, ScriptVector4* border);
void SpriteGetBounds(ManagedObject* self, ScriptBounds* value);
void SpriteGetRect(ManagedObject* self, ScriptRect* value);
float SpriteGetPixelsPerUnit(ManagedObject* self);
ManagedObject* SpriteGetTexture(ManagedObject* self);
ManagedObject* SpriteGetAssociatedAlphaSplitTexture(ManagedObject* self);
void SpriteGetTextureRect(ManagedObject* self, ScriptRect* value);
Bool SpriteGetPacked(ManagedObject* self);
int32_t SpriteGetPackingMode(ManagedObject* self);
int32_t SpriteGetPackingRotation(ManagedObject* self);
void SpriteGetBorder(ManagedObject* self, ScriptVector4* value);

ManagedObject* SpriteRendererGetSprite(ManagedObject* self);
void SpriteRendererSetSprite(ManagedObject* self, ManagedObject* sprite);
void SpriteRendererGetColor(ManagedObject* self, ScriptColor* value);
void SpriteRendererSetColor(ManagedObject* self, ScriptColor* value);
Bool SpriteRendererGetFlipX(ManagedObject* self);
void SpriteRendererSetFlipX(ManagedObject* self, Bool value);

void DataUtilityGetInnerUV(ManagedObject* sprite, ScriptVector4* value);
void DataUtilityGetOuterUV(ManagedObject* sprite, ScriptVector4* value);
void DataUtilityGetPadding(ManagedObject* sprite, ScriptVector4* value);
void DataUtilityGetMinSize(ManagedObject* sprite, ScriptVector2* value);
