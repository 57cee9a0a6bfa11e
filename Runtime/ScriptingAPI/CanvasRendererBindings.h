// The native bodies of QuarnEngine.CanvasRenderer's internal calls.
//
// The renderer's state (Runtime/UI/CanvasRenderer.h; the target is required,
// a null or destroyed one raises NullReferenceException with an empty
// message, BindingSupport.h; material, texture and mesh arguments are
// optional). Every change ORs the renderer's dirty bits and enters it into
// its canvas's pending set for the next sync:
//
//   INTERNAL_CALL_SetColor, INTERNAL_CALL_GetColor     colour, marked even when
//                                                      equal
//   INTERNAL_CALL_EnableRectClipping, DisableRectClipping
//   set_hasPopInstruction                              the canvas re-collects
//   get_/set_materialCount, SetMaterial, set_popMaterialCount, SetPopMaterial
//                                                      an index compared
//                                                      unsigned against the
//                                                      slots: outside logs
//                                                      "Failed setting
//                                                      material. Index is out
//                                                      of bounds."
//   SetTexture, SetAlphaTexture, SetMesh, Clear
//   get_/set_cull, get_absoluteDepth (-1 before any batch build),
//   get_hasMoved
//
// The vertex-stream conversions. Each takes
// managed generic lists as plain objects and fills its target lists in
// place: a list whose backing array is shorter than the element count n gets
// a new array of exactly n elements of its element class, elements 0..n-1
// are written, the count becomes n and the list's version goes up by 1.
//
// A null list raises ArgumentNullException naming it; a list whose elements are not
// of the expected size, or whose count is negative or beyond its array,
// raises ArgumentException, as does an index of the index list outside a
// source list (nothing is written then).
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/RectTransform.h"

void CanvasRendererSetColor(ManagedObject* self, const ColorRGBAf* colour);
void CanvasRendererGetColor(ManagedObject* self, ColorRGBAf* out);
void CanvasRendererEnableRectClipping(ManagedObject* self, const Rectf* rect);
void CanvasRendererDisableRectClipping(ManagedObject* self);
void CanvasRendererSetHasPopInstruction(ManagedObject* self, Bool hasPopInstruction);
int32_t CanvasRendererGetMaterialCount(ManagedObject* self);
void CanvasRendererSetMaterialCount(ManagedObject* self, int32_t count);
void CanvasRendererSetMaterial(ManagedObject* self, ManagedObject* material, int32_t index);
void CanvasRendererSetPopMaterialCount(ManagedObject* self, int32_t count);
void CanvasRendererSetPopMaterial(ManagedObject* self, ManagedObject* material, int32_t index);
void CanvasRendererSetTexture(ManagedObject* self, ManagedObject* texture);
void CanvasRendererSetAlphaTexture(ManagedObject* self, ManagedObject* texture);
void CanvasRendererSetMesh(ManagedObject* self, ManagedObject* mesh);
void CanvasRendererClear(ManagedObject* self);
Bool CanvasRendererGetCull(ManagedObject* self);
void CanvasRendererSetCull(ManagedObject* self, Bool cull);
int32_t CanvasRendererGetAbsoluteDepth(ManagedObject* self);
Bool CanvasRendererGetHasMoved(ManagedObject* self);

// n = the vertex list's count; positions, normals, colours, first and second
// texture coordinates and tangents are filled from the UI vertices.
void CanvasRendererSplitUIVertexStreamsInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents);
// The index list becomes 0, 1, ..., n-1 for the vertex list's count n.
void CanvasRendererSplitIndiciesStreamsInternal(ManagedObject* vertices, ManagedObject* indices);
// n = the index list's count; vertex j takes every channel from element
// indices[j] of the source lists.
void CanvasRendererCreateUIVertexStreamInternal(ManagedObject* vertices, ManagedObject* positions, ManagedObject* colors,
                                                ManagedObject* uv0, ManagedObject* uv1, ManagedObject* normals,
                                                ManagedObject* tangents, ManagedObject* indices);
