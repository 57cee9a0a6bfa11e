// The layout rebuild and the layout size queries.
//
// LayoutRebuildEntry: marking a rect transform for layout
// (MarkLayoutForRebuild) climbs to the topmost ancestor whose parent has no
// active group driver and queues one pooled entry for that root with the
// canvas rebuild queue (a root that is the rect itself is queued only when
// it has an active driver of its own); an entry the queue refuses (one for
// the same root is there) goes straight back to the pool. Two entries are
// equal when their target is the same object. In the queue's LayoutSolve
// stage an entry runs four passes over its root's subtree: horizontal
// inputs bottom-up (children before parents), horizontal drivers top-down
// (self drivers before group drivers, parents before children), then the
// vertical pair; an object without active inputs (drivers) ends that pass's
// walk of its branch. ForceRebuildImmediate runs the passes at once. The
// rect transform's reapply-driven event marks the driven rect. The layout
// system installs MarkLayoutForRebuild as the graphics' layout request.
//
// LayoutQuery: the minimum, preferred and flexible size of a rect transform
// along an axis from all its active layout inputs: the highest priority
// wins, equal priorities take the larger value, negative values are no
// value (and never raise the priority); nothing gives 0; preferred is never
// below minimum.
//
// No allocation in steady state (pooled entries and recycled component
// lists). Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Layout/LayoutInterfaces.h"

namespace QuarnEngine::UI
{
struct LayoutRebuildEntry : ManagedObject
{
    typedef RecyclingPool<LayoutRebuildEntry*> EntryPool;

    RectTransform* target;
    int32_t cachedHash;

    struct Statics
    {
        EntryPool* pool;
        RectTransform::DrivenPropertiesHandler* reapplyHandler;
    };
    static void InitStatics();
    static EntryPool* GetPool();

    // target = root (a null root raises NullReferenceException), its hash.
    void Initialize(RectTransform* root);
    void Clear();

    static void MarkLayoutForRebuild(RectTransform* rect);
    static void MarkRootForRebuild(RectTransform* root);
    static void ForceRebuildImmediate(RectTransform* root);
    static void OnDrivenPropertiesReapply(RectTransform* driven);

    void RunRebuildStage(RebuildStage stage);
    // The passes of one axis (0 horizontal, 1 vertical).
    static void ComputeLayoutBottomUp(RectTransform* rect, int32_t axis);
    static void ApplyLayoutTopDown(RectTransform* rect, int32_t axis);
    // Removes every behaviour that is not active and enabled.
    static void StripInactiveBehaviours(System::Collections::Generic::List<Component*>* components);
};

// A layout value of an input: one of the table's getters.
typedef float (*ILayoutInputVTable::*LayoutValueSelector)(ManagedObject* self);

struct LayoutQuery : ManagedObject
{
    static float GetMinSize(RectTransform* rect, int32_t axis);
    static float GetPreferredSize(RectTransform* rect, int32_t axis);
    static float GetFlexibleSize(RectTransform* rect, int32_t axis);
    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);
    // *source (when given) receives the input whose value was taken, or null.
    static float ResolveLayoutValue(RectTransform* rect, LayoutValueSelector selector, float defaultValue,
                                    Component** source = nullptr);
};

// The rect transform when the object is one (alive), else null.
RectTransform* AsRectTransform(ManagedObject* object);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::LayoutRebuildEntry);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::LayoutQuery);

namespace QuarnEngine::UI
{
void AddLayoutRebuildClasses(mr::AssemblyBuilder& assembly);
}
