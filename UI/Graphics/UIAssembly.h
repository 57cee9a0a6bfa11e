// "QuarnEngine.UI.dll": the managed UI layer, C++ over the managed runtime and
// the engine's API ("QuarnEngine.dll"), its classes in the namespace
// "QuarnEngine.UI". So far its foundations (UI/Graphics):
//
//   IndexedUniqueList.h    the unique list with an item-to-index map
//   CanvasRebuildQueue.h   the once-a-frame layout and graphic rebuilds
//   RectClipperRegistry.h  the rectangular clippers and the clip rectangle math
//   RecyclingPool.h        pools and the list recyclers
//   PropertyAssign.h       change-detecting assignment
//   TweenDriver.h          colour and float tweens on a host's coroutines
//   VertexHelper.h         the mesh builder of the graphics
//   CanvasGraphic.h        the drawable graphic base and the graphic directory
//   MeshEffects.h          the shadow, outline and position-as-UV1 effects
//   StencilMaterialCache.h the shared stencil variants of materials
//   Mask.h                 stencil masks and the masking hierarchy walks
//   RectMask2D.h           rectangular clipping and the canvas rect mapper
//   MaskableCanvasGraphic.h the graphic base that masks and rect masks act on
//   RawImage.h             a texture drawn through a UV rectangle
//   LayoutRebuildRequest.h what the graphics ask of the layout rebuild
//
// its text (UI/Text):
//
//   TextFontData.h         a text's font settings
//   Text.h                 the text graphic and the font rebuild watcher
//
// and its event system (UI/EventSystem):
//
//   UIComponent.h          the base of the layer's components
//   EventRecords.h         event records and raycast results
//   EventReceivers.h       the 17 kinds of event and their receivers
//   EventExecution.h       delivery to an object and up its hierarchy
//   EventSystem.h          the current event system, modules, selection, raycasts
//   InputModuleBase.h      what the event system drives of an input module
//   RaycasterBase.h        what it asks of a raycaster; the raycaster registry
//   Raycasters.h           the graphic, physics and 2D physics raycasters
//   PointerInputModules.h  the standalone and touch input modules
//   EventTrigger.h         the component that forwards every kind to callbacks
//
// Registering makes it loadable by name, once per process, before the
// runtime loads it; the player does it at start-up. Main thread.
#pragma once

namespace QuarnEngine::UI
{
extern const char* const kUIAssemblyFileName; // "QuarnEngine.UI.dll"

void RegisterUIAssembly();
}
