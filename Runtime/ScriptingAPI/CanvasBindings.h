// Native bodies of the 22 internal calls of QuarnEngine.Canvas over the
// native canvas (Runtime/UI/Canvas.h). The target is required (a null or
// destroyed one raises NullReferenceException with an empty message,
// BindingSupport.h); a camera argument is optional. Settings of the whole
// tree act on the root, sorting on the sorting owner (the nearest canvas
// upward that overrides sorting, or the root):
//
//   get_/set_renderMode           the root's; a camera canvas whose camera is
//                                 gone reads as an overlay; an equal mode does
//                                 nothing, the overlay mode also takes the
//                                 sorting layer "Default", then the root is
//                                 refitted
//   get_isRootCanvas, get_rootCanvas
//   get_/set_worldCamera          the root's camera (null when gone); a
//                                 change refits a camera canvas
//   get_/set_scaleFactor          the root's; at least 0.0001, NaN and equal
//                                 values ignored
//   get_/set_referencePixelsPerUnit
//                                 the root's; at least 0.0001
//   get_pixelPerfect              of the nearest canvas that overrides it
//   get_renderOrder               the place among the root canvases
//   get_/set_overrideSorting      the canvas's own; only a nested canvas
//                                 changes it
//   get_/set_sortingOrder         the owner's; ignored on a nested canvas
//                                 that does not override sorting; 16 bits
//   get_targetDisplay             the root's
//   get_/set_sortingLayerID, set_sortingLayerName
//                                 the owner's; ignored in the overlay mode
//                                 and where the order is; an unknown layer
//                                 is 0
//   GetDefaultCanvasMaterial, GetETC1SupportedCanvasMaterial
//                                 the shared materials "Default UI Material"
//                                 and "ETC1 Supported UI Material": the same
//                                 wrapper on every call
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ManagedString;

int32_t CanvasGetRenderMode(ManagedObject* self);
void CanvasSetRenderMode(ManagedObject* self, int32_t mode);
Bool CanvasGetIsRootCanvas(ManagedObject* self);
ManagedObject* CanvasGetWorldCamera(ManagedObject* self);
void CanvasSetWorldCamera(ManagedObject* self, ManagedObject* camera);
float CanvasGetScaleFactor(ManagedObject* self);
void CanvasSetScaleFactor(ManagedObject* self, float scale);
float CanvasGetReferencePixelsPerUnit(ManagedObject* self);
void CanvasSetReferencePixelsPerUnit(ManagedObject* self, float pixelsPerUnit);
Bool CanvasGetPixelPerfect(ManagedObject* self);
int32_t CanvasGetRenderOrder(ManagedObject* self);
Bool CanvasGetOverrideSorting(ManagedObject* self);
void CanvasSetOverrideSorting(ManagedObject* self, Bool overrideSorting);
int32_t CanvasGetSortingOrder(ManagedObject* self);
void CanvasSetSortingOrder(ManagedObject* self, int32_t order);
int32_t CanvasGetTargetDisplay(ManagedObject* self);
int32_t CanvasGetSortingLayerID(ManagedObject* self);
void CanvasSetSortingLayerID(ManagedObject* self, int32_t id);
void CanvasSetSortingLayerName(ManagedObject* self, ManagedString* name);
ManagedObject* CanvasGetRootCanvas(ManagedObject* self);
ManagedObject* CanvasGetDefaultCanvasMaterial();
ManagedObject* CanvasGetETC1SupportedCanvasMaterial();
