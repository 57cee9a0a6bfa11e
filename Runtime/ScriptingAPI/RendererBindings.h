// Native bodies of the internal calls of QuarnEngine.Renderer and
// QuarnEngine.SortingLayer, over the engine's Renderer
// (Runtime/Meshes/Renderer/Renderer.h) and the tag manager's sorting layers:
//
//   "get_enabled", "set_enabled"      the flag; setting re-evaluates scene
//                                     membership
//   "get_receiveShadows", "set_receiveShadows", "get_lightProbeUsage",
//   "set_lightProbeUsage"             bits of the packed flag word (usage:
//                                     the low two bits of the argument)
//   "get_material", "get_materials"   slot i's own copy (" (Instance)",
//                                     owned by the renderer, stored back in
//                                     the slot; past the list a copy of the
//                                     default material and the list grows)
//   "set_material", "set_sharedMaterial"
//                                     slot 0 (an empty list grows to one)
//   "get_sharedMaterials"             each slot's wrapper, null when a slot
//                                     does not resolve
//   "set_sharedMaterials"             the list becomes the array; null raises
//                                     NullReferenceException "material array
//                                     is null"
//   "INTERNAL_get_bounds"             the world bounds of the game object's
//                                     first renderer; all zeros without
//                                     extents
//   "SetPropertyBlock"                copies the block's sheet unless the
//                                     renderer's has the same hash; null or
//                                     an empty block removes the sheet
//   "GetPropertyBlock"                a copy into the block, or an emptied
//                                     block; a null block (or one without a
//                                     sheet) raises NullReferenceException
//                                     "dest property block is null"
//   "set_sortingLayerName", "get_sortingLayerID", "set_sortingLayerID",
//   "get_sortingOrder", "set_sortingOrder"
//                                     the renderer's sorting (order: 16 bits;
//                                     an unknown layer ID is logged and
//                                     changes nothing)
//   SortingLayer "GetLayerValueFromID" the layer's position minus the default
//                                     layer's; 0 for ID 0 and unknown IDs
//
// A null or destroyed receiver raises NullReferenceException with an empty
// message.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

// Bounds as they cross the boundary: centre and extents.
struct ScriptBounds
{
    float center[3];
    float extents[3];
};

Bool RendererGetEnabled(ManagedObject* self);
void RendererSetEnabled(ManagedObject* self, Bool value);
Bool RendererGetReceiveShadows(ManagedObject* self);
void RendererSetReceiveShadows(ManagedObject* self, Bool value);
int32_t RendererGetLightProbeUsage(ManagedObject* self);
void RendererSetLightProbeUsage(ManagedObject* self, int32_t value);
ManagedObject* RendererGetMaterial(ManagedObject* self);
ManagedArray* RendererGetMaterials(ManagedObject* self);
void RendererSetMaterial(ManagedObject* self, ManagedObject* material);
ManagedArray* RendererGetSharedMaterials(ManagedObject* self);
void RendererSetSharedMaterials(ManagedObject* self, ManagedArray* materials);
void RendererGetBounds(ManagedObject* self, ScriptBounds* bounds);
void RendererSetPropertyBlock(ManagedObject* self, ManagedObject* block);
void RendererGetPropertyBlock(ManagedObject* self, ManagedObject* block);
void RendererSetSortingLayerName(ManagedObject* self, ManagedString* name);
int32_t RendererGetSortingLayerID(ManagedObject* self);
void RendererSetSortingLayerID(ManagedObject* self, int32_t id);
int32_t RendererGetSortingOrder(ManagedObject* self);
void RendererSetSortingOrder(ManagedObject* self, int32_t order);
int32_t SortingLayerGetLayerValueFromID(int32_t id);
