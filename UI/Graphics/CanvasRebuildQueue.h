// The canvas rebuild queue: UI elements never rebuild when they change; they
// queue themselves, and once a frame, right before the canvases build their
// batches, the queue runs every queued layout element through the three
// layout stages, lets the rectangular clippers clip (RectClipperRegistry.h)
// and runs every queued graphic through the two graphic stages.
//
//   RebuildStage          0 LayoutPrepare, 1 LayoutSolve, 2 LayoutFinalize
//                         (layout elements), 3 RenderPrepare, 4 RenderLate
//                         (graphics)
//   IRebuildableElement   what the queue rebuilds: RunRebuildStage (stage),
//                         GetElementTransform, OnLayoutRebuildDone,
//                         OnGraphicRebuildDone, IsElementDestroyed
//   CanvasRebuildQueue    the one queue, made on first use and subscribed to
//                         Canvas.willRenderCanvases (raised in the player
//                         loop's canvas step, before the canvases batch)
//
// A frame's RunRebuilds: elements whose engine object is gone leave both
// queues from the end down, each told it is done; the layout queue is sorted
// by ancestor count (nearest the root first); stages 0, 1 and 2 walk it by
// index, reading Count again before every step, so an element queued for
// layout during the walk is met from the current stage on; every layout
// element is told it is done and the queue cleared; the clippers clip; then
// stages 3 and 4 walk the graphic queue the same way, done calls, cleared.
// An element is queued at most once per queue; queuing it three times in a
// frame rebuilds it once per stage.
//
// One element's failure stays its own: an error of a stage is logged with
// the element's transform as the log context and the walk goes on; an error
// of a done call, of the ancestor count (that element counts 0) or of a
// clipper is logged and the rest goes on. Whatever happens, both pass flags
// and both queues are clear when RunRebuilds returns.
//
// During the passes: queuing for layout is always allowed; queuing for a
// graphic rebuild while the graphic passes run is refused with an error
// naming the element (false); removing an element from a queue whose passes
// run is refused with an error and changes nothing (the element still gets
// its done call when the passes end; once destroyed, the walk skips it).
// An element queued for graphics during the layout passes is rebuilt in this
// frame's graphic passes.
//
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "UI/Graphics/IndexedUniqueList.h"

namespace QuarnEngine::UI
{
enum class RebuildStage : int32_t
{
    LayoutPrepare = 0,
    LayoutSolve = 1,
    LayoutFinalize = 2,
    RenderPrepare = 3,
    RenderLate = 4,
};

struct IRebuildableElement : ManagedObject {};
// The interface's function table, slots in this order.
struct IRebuildableElementVTable
{
    void (*RunRebuildStage)(ManagedObject* self, RebuildStage stage);
    Transform* (*GetElementTransform)(ManagedObject* self);
    void (*OnLayoutRebuildDone)(ManagedObject* self);
    void (*OnGraphicRebuildDone)(ManagedObject* self);
    Bool (*IsElementDestroyed)(ManagedObject* self);
};
// The element's table (a null element raises NullReferenceException, a
// class that does not implement the interface InvalidCastException).
const IRebuildableElementVTable* RebuildableTableOf(IRebuildableElement* element);

typedef IndexedUniqueList<IRebuildableElement*> RebuildList;

struct CanvasRebuildQueue : ManagedObject
{
    Bool isRunningLayoutPass;
    Bool isRunningGraphicPass;
    RebuildList* layoutQueue;
    RebuildList* graphicQueue;
    // The layout queue's ancestor counts while it is sorted; kept, so that
    // the sort allocates nothing once it has grown.
    ManagedArrayOf<int32_t>* sortKeys;

    struct Statics
    {
        CanvasRebuildQueue* instance;
    };

    // The queue, made (and subscribed to the will-render event) on first use.
    static CanvasRebuildQueue* get_Instance();

    // --- Class-wide operations, through the instance ---

    static Bool QueueLayoutRebuild(IRebuildableElement* element);
    static Bool TryQueueLayoutRebuild(IRebuildableElement* element);
    static Bool QueueGraphicRebuild(IRebuildableElement* element);
    static Bool TryQueueGraphicRebuild(IRebuildableElement* element);
    static void DequeueElement(IRebuildableElement* element);
    static Bool IsRunningLayoutPass();
    static Bool IsRunningGraphicPass();

    // --- Instance operations ---

    void Construct();
    // The per-frame update (the will-render event's handler).
    void RunRebuilds();
    Bool AddToLayoutQueue(IRebuildableElement* element);
    Bool AddToGraphicQueue(IRebuildableElement* element);
    void RemoveFromLayoutQueue(IRebuildableElement* element);
    void RemoveFromGraphicQueue(IRebuildableElement* element);
    // Null: false. An engine object: while it is not destroyed. Anything
    // else: true.
    static Bool IsElementAlive(IRebuildableElement* element);
    void DropDeadElements();

    // 0 for a null or destroyed transform, else the number of parents above it.
    static int32_t CountAncestors(Transform* transform);
    // The ancestor count of a's transform minus that of b's.
    static int32_t CompareByAncestorCount(IRebuildableElement* a, IRebuildableElement* b);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RebuildStage);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::IRebuildableElement);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CanvasRebuildQueue);

namespace QuarnEngine::UI
{
void AddCanvasRebuildQueueClasses(mr::AssemblyBuilder& assembly);
}
