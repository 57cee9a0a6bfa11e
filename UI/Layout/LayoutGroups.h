// The layout groups: components that place the child rect transforms of
// their object inside the layout passes.
//
// LayoutGroup (abstract): collects the children that take part (rect
// transforms active in the hierarchy whose ignorable components, enabled
// or not, do not all ask to be left out), reports the group's totals as a
// layout input of priority 0, and places a child along an axis by anchoring
// it to the group's left or top edge. Padding and child alignment (a text
// anchor: column = value mod 3, row = value div 3, factor 0, 0.5, 1) turn a
// required size into a start offset; the surplus may be negative.
//
// HorizontalLayoutGroup / VerticalLayoutGroup: children along the main axis
// with spacing, shrinking together from preferred towards minimum when space
// is short (never below it: they overflow), space beyond the preferred total
// shared by flexible size; with no flexible child the block is aligned.
// Across the axis a child with flexible size fills the inner size, others
// take their preferred size within [minimum, inner size]. Force-expand
// flags give every child a flexible size of at least 1 on that axis.
//
// GridLayoutGroup: equal cells from a start corner, rows or columns first,
// a flexible count or a fixed column or row count (at least 1, also for
// loaded data); the used block is aligned as a whole.
//
// A group marks its layout when a property changes, when it is enabled or
// animated, when its children change and (as a root) when its rectangle
// changes; disabling marks the layout around it. Main thread only.
#pragma once

#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
struct LayoutGroup;
struct LayoutGroupVTable : UIComponentVTable
{
    void (*ComputeHorizontalInput)(LayoutGroup* self);
    void (*ComputeVerticalInput)(LayoutGroup* self);
    float (*GetMinWidth)(LayoutGroup* self);
    float (*GetPreferredWidth)(LayoutGroup* self);
    float (*GetFlexibleWidth)(LayoutGroup* self);
    float (*GetMinHeight)(LayoutGroup* self);
    float (*GetPreferredHeight)(LayoutGroup* self);
    float (*GetFlexibleHeight)(LayoutGroup* self);
    int32_t (*GetLayoutPriority)(LayoutGroup* self);
    void (*ApplyHorizontalLayout)(LayoutGroup* self);
    void (*ApplyVerticalLayout)(LayoutGroup* self);
    void (*OnTransformChildrenChanged)(LayoutGroup* self);
};

struct LayoutGroup : UIComponent
{
    typedef System::Collections::Generic::List<RectTransform*> ChildList;

    RectOffset* padding;
    int32_t childAlignment;
    RectTransform* cachedRectTransform;
    RectDriveTracker driveTracker;
    Vector2 totalMinSize;
    Vector2 totalPreferredSize;
    Vector2 totalFlexibleSize;
    ChildList* activeChildren;

    // Drive masks of the tracker.
    static constexpr int32_t kDrivesPlacement = 16134;

    static void Construct(ManagedObject* self);
    const LayoutGroupVTable* GroupTable() const { return static_cast<const LayoutGroupVTable*>(klass->vtable); }

    RectOffset* GetPadding() const { return padding; }
    void SetPadding(RectOffset* value);
    int32_t GetChildAlignment() const { return childAlignment; }
    void SetChildAlignment(int32_t value);
    ChildList* GetActiveChildren() const { return activeChildren; }
    RectTransform* GetRectTransform();

    void ComputeHorizontalInput() { GroupTable()->ComputeHorizontalInput(this); }
    void ComputeVerticalInput() { GroupTable()->ComputeVerticalInput(this); }
    void ApplyHorizontalLayout() { GroupTable()->ApplyHorizontalLayout(this); }
    void ApplyVerticalLayout() { GroupTable()->ApplyVerticalLayout(this); }

    void SetDirty();
    ::Bool IsRootLayoutGroup();
    float GetTotalMinSize(int32_t axis) const { return axis == 0 ? totalMinSize.x : totalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) const { return axis == 0 ? totalPreferredSize.x : totalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) const { return axis == 0 ? totalFlexibleSize.x : totalFlexibleSize.y; }
    void StoreAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetChildAlongAxis(RectTransform* child, int32_t axis, float pos, float size);
    // The padding's sums and edges (0 without padding).
    float PaddingSum(int32_t axis);
    float PaddingStart(int32_t axis);

    static void CollectChildren(LayoutGroup* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void MarkDirtyHook(UIComponent* self);
    static void OnRectTransformDimensionsChangeHook(UIComponent* self);
    static void OnTransformChildrenChangedHook(LayoutGroup* self);
    static LayoutGroupVTable MakeTable();
};

struct LinearLayoutGroup : LayoutGroup
{
    float spacing;
    ::Bool childForceExpandWidth;
    ::Bool childForceExpandHeight;

    static void Construct(ManagedObject* self);

    float GetSpacing() const { return spacing; }
    void SetSpacing(float value);
    ::Bool GetChildForceExpandWidth() const { return childForceExpandWidth; }
    void SetChildForceExpandWidth(::Bool value);
    ::Bool GetChildForceExpandHeight() const { return childForceExpandHeight; }
    void SetChildForceExpandHeight(::Bool value);

    void ComputeAlongAxis(int32_t axis, bool isVertical);
    void PlaceChildrenAlongAxis(int32_t axis, bool isVertical);
};

struct HorizontalLayoutGroup : LinearLayoutGroup {};
struct VerticalLayoutGroup : LinearLayoutGroup {};

enum GridConstraint : int32_t
{
    kGridFlexible = 0,
    kGridFixedColumnCount = 1,
    kGridFixedRowCount = 2,
};

struct GridLayoutGroup : LayoutGroup
{
    int32_t startCorner;
    int32_t startAxis;
    Vector2 cellSize;
    Vector2 cellSpacing;
    int32_t constraint;
    int32_t constraintCount;

    static void Construct(ManagedObject* self);

    int32_t GetStartCorner() const { return startCorner; }
    void SetStartCorner(int32_t value);
    int32_t GetStartAxis() const { return startAxis; }
    void SetStartAxis(int32_t value);
    Vector2 GetCellSize() const { return cellSize; }
    void SetCellSize(Vector2 value);
    Vector2 GetSpacing() const { return cellSpacing; }
    void SetSpacing(Vector2 value);
    int32_t GetConstraint() const { return constraint; }
    void SetConstraint(int32_t value);
    int32_t GetConstraintCount() const { return constraintCount; }
    // At least 1.
    void SetConstraintCount(int32_t value);

    void PlaceCells(int32_t axis);
    // Cells that fit along an axis in the flexible constraint (the largest
    // int when a cell and its spacing take no room).
    int32_t FlexibleCellCount(int32_t axis, float size);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::LayoutGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::LinearLayoutGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::HorizontalLayoutGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::VerticalLayoutGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::GridLayoutGroup);

namespace QuarnEngine::UI
{
void AddLayoutGroupClasses(mr::AssemblyBuilder& assembly);
}
