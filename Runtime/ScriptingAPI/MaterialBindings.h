// Native bodies of the internal calls of QuarnEngine.Shader,
// QuarnEngine.Material and QuarnEngine.MaterialPropertyBlock, over the
// material layer (Runtime/Materials/Material.h) and the shader property
// sheet (Runtime/Shaders/ShaderPropertySheet.h):
//
//   Shader "Find"                 the script mapper's shader of that name (the
//                                 exact name, then the legacy-name table);
//                                 never makes one; null when unknown
//   Shader "get_isSupported"      whether the shader runs on this device
//   Shader "PropertyToID"         the property-name handle; -1 for null
//   Material "set_shader"         queue -1, own "RenderType" tag dropped,
//                                 keywords re-applied, data rebuilt (null:
//                                 the error shader draws it)
//   Material "INTERNAL_CALL_SetColor", "INTERNAL_CALL_GetColor", "SetFloat",
//            "SetTexture", "GetTexture", "HasProperty"
//                                 by property ID; every write makes the
//                                 material's shared data unique first,
//                                 every read rebuilds stale data; an
//                                 undeclared colour reads (0, 0, 0, 0)
//   Material "Internal_CreateWithShader", "Internal_CreateWithMaterial"
//                                 a new material bound to the new wrapper; a
//                                 null argument raises NullReferenceException
//                                 (empty message) and leaves it unbound
//   Material "EnableKeyword", "DisableKeyword"
//                                 the keyword's bit; the material refreshes
//                                 only when the bit changed
//   MaterialPropertyBlock "InitBlock"   a new empty sheet, count 1
//   MaterialPropertyBlock "DestroyBlock" releases the block's one reference
//                                 and clears its field (a second call does
//                                 nothing); off the main thread (the
//                                 finalizer) the release is posted to it
//
// A null or destroyed receiver raises NullReferenceException with an empty
// message.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

class ShaderPropertySheet;

// A colour as it crosses the boundary: four floats by reference.
struct ScriptColor
{
    float r, g, b, a;
};

ManagedObject* ShaderFind(ManagedString* name);
Bool ShaderGetIsSupported(ManagedObject* self);
int32_t ShaderPropertyToID(ManagedString* name);

void MaterialSetShader(ManagedObject* self, ManagedObject* shader);
void MaterialSetColor(ManagedObject* self, int32_t nameID, ScriptColor* color);
void MaterialGetColor(ManagedObject* self, int32_t nameID, ScriptColor* color);
void MaterialSetTexture(ManagedObject* self, int32_t nameID, ManagedObject* texture);
ManagedObject* MaterialGetTexture(ManagedObject* self, int32_t nameID);
void MaterialSetFloat(ManagedObject* self, int32_t nameID, float value);
Bool MaterialHasProperty(ManagedObject* self, int32_t nameID);
void MaterialInternalCreateWithShader(ManagedObject* self, ManagedObject* shader);
void MaterialInternalCreateWithMaterial(ManagedObject* self, ManagedObject* source);
void MaterialEnableKeyword(ManagedObject* self, ManagedString* keyword);
void MaterialDisableKeyword(ManagedObject* self, ManagedString* keyword);

void MaterialPropertyBlockInitBlock(ManagedObject* self);
void MaterialPropertyBlockDestroyBlock(ManagedObject* self);
// The sheet a block holds (null for a null block or one without a sheet).
ShaderPropertySheet* PropertyBlockSheet(ManagedObject* block);
