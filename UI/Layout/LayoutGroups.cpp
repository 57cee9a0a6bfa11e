/*
 * Arranges child rects in rows, columns or grids. Layout runs in passes: the horizontal input pass
 * collects the participating children and stores width totals, the horizontal layout pass uses the
 * widths, and the vertical pair then does the same for heights. That order matters, because the
 * later passes reuse the collected child list and a flexible grid derives its row count from a
 * width that is already final. Interface calls arrive through static tables, and each concrete
 * class differs mainly in the four pass entries of its table. Setters and hooks do not lay
 * anything out themselves but mark the group's rect for a later rebuild.
 */
#include "UI/Layout/LayoutGroups.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"

namespace QuarnEngine::UI
{
namespace
{
// Uses the engine object's own bool conversion instead of comparing the pointer with null, so the
// test follows the engine's idea of a live object.
bool GroupLive(ManagedObject* object)
{
    return Object::op_Implicit(static_cast<Object*>(object)).IsTrue();
}

LayoutGroup* GroupSelf(ManagedObject* self)
{
    return static_cast<LayoutGroup*>(self);
}

float Axis(Vector2 v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// min when the value is below it, else the upper bound when above it.
float ClampBetween(float value, float min, float max)
{
    // The lower bound is tested first, which matters if the bounds are reversed: with min 50 and
    // max 30, a value of 40 gives 50, while 60 gives 30.
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}
int32_t ClampCount(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// Limits t to 0..1. The negated comparison also sends NaN to 0, which a plain t <= 0 test would
// let through.
float Unit(float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// A float count as an int, the int range kept (NaN gives 0).
int32_t ToCount(float value)
{
    // The negated test catches NaN as well as values at or below the int minimum, and the inner
    // test tells them apart.
    if (!(value > static_cast<float>(INT32_MIN)))
        return value != value ? 0 : INT32_MIN;
    // INT32_MAX becomes 2147483648 as a float, one more than an int holds, so equality has to be
    // caught here too; casting that value would be undefined.
    if (value >= static_cast<float>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// ceil(n / k - 0.001) in float.
int32_t LinesFor(int32_t n, int32_t k)
{
    // The small subtraction keeps rounding noise in an exact quotient from adding a line: 6 items
    // by 3 give 2 lines, 7 by 3 give 3, and 0 items give 0. Callers pass a k of at least 1.
    return ToCount(std::ceil(static_cast<float>(n) / static_cast<float>(k) - 0.001f));
}

// Shared by the value setters: an unchanged value is not reported as a change and so queues no
// rebuild.
template<class T>
void StoreDirty(LayoutGroup* group, T& field, T value)
{
    if (PropertyAssign::AssignValue(field, value).IsTrue())
        group->SetDirty();
}

// --- Interface entries, through the class's table ---

void InputHorizontal(ManagedObject* self) { GroupSelf(self)->GroupTable()->ComputeHorizontalInput(GroupSelf(self)); }
// These entries go through the group's table rather than straight to a function, so one interface
// table serves the linear and grid classes alike.
void InputVertical(ManagedObject* self) { GroupSelf(self)->GroupTable()->ComputeVerticalInput(GroupSelf(self)); }
float InputMinWidth(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetMinWidth(GroupSelf(self)); }
float InputPreferredWidth(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetPreferredWidth(GroupSelf(self)); }
float InputFlexibleWidth(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetFlexibleWidth(GroupSelf(self)); }
float InputMinHeight(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetMinHeight(GroupSelf(self)); }
float InputPreferredHeight(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetPreferredHeight(GroupSelf(self)); }
float InputFlexibleHeight(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetFlexibleHeight(GroupSelf(self)); }
int32_t InputPriority(ManagedObject* self) { return GroupSelf(self)->GroupTable()->GetLayoutPriority(GroupSelf(self)); }
void DriverHorizontal(ManagedObject* self) { GroupSelf(self)->ApplyHorizontalLayout(); }
void DriverVertical(ManagedObject* self) { GroupSelf(self)->ApplyVerticalLayout(); }

// Filled by position, widths before heights. The size entries have the same signature, so the
// compiler would not notice a wrong order.
const ILayoutInputVTable kGroupInputTable = {
    &InputHorizontal, &InputVertical,        &InputMinWidth,       &InputPreferredWidth, &InputFlexibleWidth,
    &InputMinHeight,  &InputPreferredHeight, &InputFlexibleHeight, &InputPriority,
};
const ILayoutDriverVTable kGroupDriverTable = {&DriverHorizontal, &DriverVertical};

// --- Base entries ---

float TotalMinWidth(LayoutGroup* self) { return self->totalMinSize.x; }
float TotalPreferredWidth(LayoutGroup* self) { return self->totalPreferredSize.x; }
float TotalFlexibleWidth(LayoutGroup* self) { return self->totalFlexibleSize.x; }
float TotalMinHeight(LayoutGroup* self) { return self->totalMinSize.y; }
float TotalPreferredHeight(LayoutGroup* self) { return self->totalPreferredSize.y; }
float TotalFlexibleHeight(LayoutGroup* self) { return self->totalFlexibleSize.y; }
// Lower than the priority 1 of a LayoutElement, which may sit on the same object and give sizes of
// its own.
int32_t GroupPriority(LayoutGroup*) { return 0; }
void GroupNothing(LayoutGroup*) {}

// --- Linear groups ---

template<bool Vertical>
void LinearHorizontalInput(LayoutGroup* self)
{
    // Children are collected in this pass and not in the other three, so all four work on one
    // list. It has to run first.
    LayoutGroup::CollectChildren(self);
    static_cast<LinearLayoutGroup*>(self)->ComputeAlongAxis(0, Vertical);
}
template<bool Vertical>
void LinearVerticalInput(LayoutGroup* self)
{
    // Relies on the child list left by the horizontal input pass and does not refresh it.
    static_cast<LinearLayoutGroup*>(self)->ComputeAlongAxis(1, Vertical);
}
template<bool Vertical>
void LinearHorizontalLayout(LayoutGroup* self)
{
    static_cast<LinearLayoutGroup*>(self)->PlaceChildrenAlongAxis(0, Vertical);
}
template<bool Vertical>
void LinearVerticalLayout(LayoutGroup* self)
{
    static_cast<LinearLayoutGroup*>(self)->PlaceChildrenAlongAxis(1, Vertical);
}

// Builds the table for one direction. The template argument fixes the direction inside the four
// functions, so horizontal and vertical groups need no direction field and share the rest of the
// base table.
template<bool Vertical>
LayoutGroupVTable MakeLinearTable()
{
    LayoutGroupVTable table = LayoutGroup::MakeTable();
    table.ComputeHorizontalInput = &LinearHorizontalInput<Vertical>;
    table.ComputeVerticalInput = &LinearVerticalInput<Vertical>;
    table.ApplyHorizontalLayout = &LinearHorizontalLayout<Vertical>;
    table.ApplyVerticalLayout = &LinearVerticalLayout<Vertical>;
    return table;
}
// The plain base table serves the abstract classes: it collects children and returns totals, but
// its layout entries do nothing.
const LayoutGroupVTable kLayoutGroupTable = LayoutGroup::MakeTable();
const LayoutGroupVTable kHorizontalTable = MakeLinearTable<false>();
const LayoutGroupVTable kVerticalTable = MakeLinearTable<true>();

// --- Grid ---

GridLayoutGroup* GridSelf(LayoutGroup* self)
{
    return static_cast<GridLayoutGroup*>(self);
}

// Computes the grid's width from its column count. A fixed column count is used directly, a fixed
// row count gives the columns needed for all children, and a flexible grid reports a range.
void GridHorizontalInput(LayoutGroup* self)
{
    LayoutGroup::CollectChildren(self);
    GridLayoutGroup* grid = GridSelf(self);
    const int32_t n = grid->activeChildren->size;
    // Clamped again although the setter does so, because the field is serialized and can be filled
    // without the setter. It is a divisor in LinesFor.
    const int32_t k = std::max(1, grid->constraintCount);
    int32_t minColumns, preferredColumns;
    if (grid->constraint == kGridFixedColumnCount)
        minColumns = preferredColumns = k;
    else if (grid->constraint == kGridFixedRowCount)
        minColumns = preferredColumns = LinesFor(n, k);
    else
    {
        // A flexible grid can shrink to one column and prefers a roughly square shape: 10 children
        // give a root of about 3.16, hence 4 columns.
        minColumns = 1;
        preferredColumns = ToCount(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float padding = grid->PaddingSum(0);
    const float step = grid->cellSize.x + grid->cellSpacing.x;
    // Each step includes one gap, so the gap after the last column is taken off again. With
    // padding 20, cells of 100, spacing 10 and 3 columns: 20 + 330 - 10 = 340. The -1 means that
    // the grid offers no flexible size.
    grid->StoreAxisTotals(padding + step * static_cast<float>(minColumns) - grid->cellSpacing.x,
                          padding + step * static_cast<float>(preferredColumns) - grid->cellSpacing.x, -1.0f, 0);
}

// Computes one height for both minimum and preferred, because by now the number of rows is
// settled.
void GridVerticalInput(LayoutGroup* self)
{
    GridLayoutGroup* grid = GridSelf(self);
    const int32_t n = grid->activeChildren->size;
    const int32_t k = std::max(1, grid->constraintCount);
    int32_t rows;
    if (grid->constraint == kGridFixedColumnCount)
        rows = LinesFor(n, k);
    else if (grid->constraint == kGridFixedRowCount)
        rows = k;
    else
    {
        // Reads the group's actual width, so the horizontal layout pass must already have set it.
        // An older width would give a wrong row count. The result is at least 1, which keeps the
        // division below valid.
        const int32_t columns = grid->FlexibleCellCount(0, grid->GetRectTransform()->get_rect().GetWidth());
        rows = ToCount(std::ceil(static_cast<float>(n) / static_cast<float>(columns)));
    }
    const float space = grid->PaddingSum(1) + (grid->cellSize.y + grid->cellSpacing.y) * static_cast<float>(rows) -
                        grid->cellSpacing.y;
    grid->StoreAxisTotals(space, space, -1.0f, 1);
}

void GridHorizontalLayout(LayoutGroup* self)
{
    GridSelf(self)->PlaceCells(0);
}
void GridVerticalLayout(LayoutGroup* self)
{
    GridSelf(self)->PlaceCells(1);
}

const LayoutGroupVTable kGridTable = [] {
    LayoutGroupVTable table = LayoutGroup::MakeTable();
    table.ComputeHorizontalInput = &GridHorizontalInput;
    table.ComputeVerticalInput = &GridVerticalInput;
    table.ApplyHorizontalLayout = &GridHorizontalLayout;
    table.ApplyVerticalLayout = &GridVerticalLayout;
    return table;
}();
}  // namespace

// --- LayoutGroup ---

LayoutGroupVTable LayoutGroup::MakeTable()
{
    LayoutGroupVTable table = {};
    // Assigns just the base component part of the table. The entries replaced afterwards must come
    // later, or this copy would overwrite the hooks.
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &LayoutGroup::OnEnableHook;
    table.OnDisable = &LayoutGroup::OnDisableHook;
    table.OnDidApplyAnimationProperties = &LayoutGroup::MarkDirtyHook;
    table.OnRectTransformDimensionsChange = &LayoutGroup::OnRectTransformDimensionsChangeHook;
    // The base class still collects children, so a group that adds no sizing of its own has a
    // current list.
    table.ComputeHorizontalInput = &LayoutGroup::CollectChildren;
    table.ComputeVerticalInput = &GroupNothing;
    table.GetMinWidth = &TotalMinWidth;
    table.GetPreferredWidth = &TotalPreferredWidth;
    table.GetFlexibleWidth = &TotalFlexibleWidth;
    table.GetMinHeight = &TotalMinHeight;
    table.GetPreferredHeight = &TotalPreferredHeight;
    table.GetFlexibleHeight = &TotalFlexibleHeight;
    table.GetLayoutPriority = &GroupPriority;
    table.ApplyHorizontalLayout = &GroupNothing;
    table.ApplyVerticalLayout = &GroupNothing;
    table.OnTransformChildrenChanged = &LayoutGroup::OnTransformChildrenChangedHook;
    return table;
}

void LayoutGroup::Construct(ManagedObject* self)
{
    LayoutGroup* group = GroupSelf(self);
    // Padding is created only if none is there yet, so an existing object is kept.
    if (group->padding == nullptr)
    {
        group->padding = mr::New<RectOffset>();
        group->padding->Construct();
    }
    // The passes read the list's size without a null test, so it has to exist before the first
    // layout.
    group->activeChildren = mr::New<ChildList>();
}

void LayoutGroup::SetPadding(RectOffset* value)
{
    // Compares and stores the reference. Changing the numbers inside the same RectOffset does not
    // pass through here and so does not mark the layout by itself.
    if (PropertyAssign::AssignReference(padding, value).IsTrue())
        SetDirty();
}

void LayoutGroup::SetChildAlignment(int32_t value)
{
    StoreDirty(this, childAlignment, value);
}

RectTransform* LayoutGroup::GetRectTransform()
{
    // Looked up on first use and again if the cached component is no longer live.
    if (!GroupLive(cachedRectTransform))
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

void LayoutGroup::SetDirty()
{
    // Changes made while inactive are not lost, since OnEnableHook marks the group when it comes
    // back.
    if (!IsActiveAndEnabled().IsTrue())
        return;
    LayoutRebuildEntry::MarkLayoutForRebuild(GetRectTransform());
}

::Bool LayoutGroup::IsRootLayoutGroup()
{
    // Looks at the direct parent alone: a group is a root if it has no parent or if the parent
    // carries no component with the group driver interface. A group further up the tree does not
    // count.
    Transform* parent = get_transform()->GetParent();
    if (parent == nullptr)
        return ::Bool::From(true);
    ScopedList<Component*> components;
    parent->GetComponents(quarnapi::TypeOf<ILayoutGroupDriver>(), components.list);
    return ::Bool::From(components.Count() == 0);
}

// Writes one component of each total vector, so the horizontal pass leaves the height totals alone
// and the other way round.
void LayoutGroup::StoreAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    if (axis == 0)
    {
        totalMinSize.x = totalMin;
        totalPreferredSize.x = totalPreferred;
        totalFlexibleSize.x = totalFlexible;
    }
    else
    {
        totalMinSize.y = totalMin;
        totalPreferredSize.y = totalPreferred;
        totalFlexibleSize.y = totalFlexible;
    }
}

// Both paddings of an axis together, left and right or top and bottom, with 0 if there is no
// padding object.
float LayoutGroup::PaddingSum(int32_t axis)
{
    if (padding == nullptr)
        return 0.0f;
    return static_cast<float>(axis == 0 ? padding->get_horizontal() : padding->get_vertical());
}

float LayoutGroup::PaddingStart(int32_t axis)
{
    if (padding == nullptr)
        return 0.0f;
    return static_cast<float>(axis == 0 ? padding->get_left() : padding->get_top());
}

// Finds where the content starts on an axis once the alignment has shared out the spare room. The
// required space is passed without padding, because padding is added here.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + PaddingSum(axis);
    const float surplus = Axis(GetRectTransform()->get_rect().GetSize(), axis) - requiredSpace;
    // The alignment numbers 0 to 8 form a 3 by 3 table: the remainder is the column and the
    // quotient the row. For 5 the horizontal step is 2, the far edge, and the vertical step is 1,
    // the middle.
    const int32_t step = axis == 0 ? childAlignment % 3 : childAlignment / 3;
    // With size 200, padding 10 on both sides, 100 required and step 1, the surplus is 80 and the
    // start 10 + 40 = 50. If the content is too large the surplus is negative, so centred content
    // overflows on both sides.
    return PaddingStart(axis) + surplus * (static_cast<float>(step) * 0.5f);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int32_t axis, float pos, float size)
{
    // The list was filled in an earlier pass, so a child may have gone since then.
    if (!GroupLive(child))
        return;
    // Records that this group drives the child's placement before changing it.
    driveTracker.Add(this, child, kDrivesPlacement);
    // Positions count from the left or top edge, so a larger vertical position lies further down.
    child->PlaceAgainstParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
}

// Rebuilds the list of children that take part, in sibling order. Children without a rect
// transform or inactive in the hierarchy are left out, as are those that ask to be ignored.
void LayoutGroup::CollectChildren(LayoutGroup* self)
{
    self->activeChildren->Clear();
    ScopedList<Component*> ignorables;
    Transform* own = self->get_transform();
    const int32_t count = own->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = AsRectTransform(own->GetChild(i));
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy().IsTrue())
            continue;
        // The list is reused for all children, so the previous child's components must go first.
        ignorables->Clear();
        child->GetComponents(quarnapi::TypeOf<ILayoutIgnorable>(), ignorables.list);
        // A child without ignorable components takes part. Otherwise one component that does not
        // ask to be ignored is enough, and the loop stops there; if one says ignore and another
        // does not, the child stays in.
        bool takesPart = ignorables.Count() == 0;
        for (int32_t j = 0; j < ignorables.Count() && !takesPart; ++j)
        {
            const ILayoutIgnorableVTable* table = LayoutIgnorableOf(ignorables.At(j));
            takesPart = table != nullptr && !table->GetIgnoreLayout(ignorables.At(j)).IsTrue();
        }
        if (takesPart)
            self->activeChildren->Add(child);
    }
    // Drops the old records, so a child that has left the layout is no longer listed as driven.
    // The layout passes add the current ones again.
    self->driveTracker.Clear();
}

void LayoutGroup::OnEnableHook(UIComponent* self)
{
    GroupSelf(self)->SetDirty();
}

void LayoutGroup::OnDisableHook(UIComponent* self)
{
    LayoutGroup* group = GroupSelf(self);
    group->driveTracker.Clear();
    // Marks directly instead of calling SetDirty, which returns early for a group that is not
    // active and enabled. The layout around it has to adjust to the group's absence.
    LayoutRebuildEntry::MarkLayoutForRebuild(group->GetRectTransform());
}

void LayoutGroup::MarkDirtyHook(UIComponent* self)
{
    GroupSelf(self)->SetDirty();
}

void LayoutGroup::OnRectTransformDimensionsChangeHook(UIComponent* self)
{
    LayoutGroup* group = GroupSelf(self);
    // A nested group is resized by its parent's layout, which already covers it. Marking it here
    // as well would queue more work for each such resize.
    if (group->IsRootLayoutGroup().IsTrue())
        group->SetDirty();
}

void LayoutGroup::OnTransformChildrenChangedHook(LayoutGroup* self)
{
    self->SetDirty();
}

// --- LinearLayoutGroup ---

void LinearLayoutGroup::Construct(ManagedObject* self)
{
    // The base constructor comes first, as it creates the padding and the child list.
    LayoutGroup::Construct(self);
    LinearLayoutGroup* group = static_cast<LinearLayoutGroup*>(self);
    // Children share spare room by default, even if they ask for no flexible size.
    group->childForceExpandWidth = ::Bool::From(true);
    group->childForceExpandHeight = ::Bool::From(true);
}

void LinearLayoutGroup::SetSpacing(float value) { StoreDirty(this, spacing, value); }
void LinearLayoutGroup::SetChildForceExpandWidth(::Bool value) { StoreDirty(this, childForceExpandWidth, value); }
void LinearLayoutGroup::SetChildForceExpandHeight(::Bool value) { StoreDirty(this, childForceExpandHeight, value); }

namespace
{
struct ChildSizes
{
    float min, preferred, flexible;
};

// Both the input and the layout pass read child sizes through this function, so the forced
// expansion is the same when totals are summed and when space is handed out.
ChildSizes SizesOf(LinearLayoutGroup* group, RectTransform* child, int32_t axis)
{
    ChildSizes sizes{LayoutQuery::GetMinSize(child, axis), LayoutQuery::GetPreferredSize(child, axis),
                     LayoutQuery::GetFlexibleSize(child, axis)};
    const bool expand = (axis == 0 ? group->childForceExpandWidth : group->childForceExpandHeight).IsTrue();
    // Raises the weight to at least 1: a child with 0 gets 1, while one with 3 keeps 3 and so
    // takes three times the share.
    if (expand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}
}  // namespace

// Adds up the sizes for one axis and stores them as the group's own request. Along the stacking
// direction children are summed; across it the largest one decides.
void LinearLayoutGroup::ComputeAlongAxis(int32_t axis, bool isVertical)
{
    const float paddingSum = PaddingSum(axis);
    float totalMin = paddingSum;
    float totalPreferred = paddingSum;
    float totalFlexible = 0.0f;
    // True if this axis is not the stacking direction: the y axis of a horizontal group or the x
    // axis of a vertical one.
    const bool across = (axis == 1) != isVertical;
    const int32_t count = activeChildren->size;
    for (int32_t i = 0; i < count; ++i)
    {
        const ChildSizes sizes = SizesOf(this, activeChildren->items->Data()[i], axis);
        if (across)
        {
            // Padding is added to each candidate before comparing, because the running total
            // already contains it.
            totalMin = std::max(paddingSum + sizes.min, totalMin);
            totalPreferred = std::max(paddingSum + sizes.preferred, totalPreferred);
            totalFlexible = std::max(sizes.flexible, totalFlexible);
        }
        else
        {
            totalMin += sizes.min + spacing;
            totalPreferred += sizes.preferred + spacing;
            totalFlexible += sizes.flexible;
        }
    }
    // The loop adds a gap after every child, so the last one is removed. With no children no gap
    // was added, and subtracting one would take the total below the padding.
    if (!across && count > 0)
    {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Keeps preferred at or above minimum, which placement relies on. For padding 10, spacing 4,
    // minimums 20 and 30 and preferred sizes 50 and 60, the totals are 64 and 124.
    totalPreferred = std::max(totalMin, totalPreferred);
    StoreAxisTotals(totalMin, totalPreferred, totalFlexible, axis);
}

// Gives the children their position and size on one axis. It uses the totals of the matching input
// pass, which therefore has to run first.
void LinearLayoutGroup::PlaceChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = Axis(GetRectTransform()->get_rect().GetSize(), axis);
    const bool across = (axis == 1) != isVertical;
    const int32_t count = activeChildren->size;
    if (across)
    {
        const float innerSize = size - PaddingSum(axis);
        for (int32_t i = 0; i < count; ++i)
        {
            RectTransform* child = activeChildren->items->Data()[i];
            const ChildSizes sizes = SizesOf(this, child, axis);
            // A child fills the inner size if it is flexible and otherwise stops at its preferred
            // size. With size 200 and padding 20, a preferred 60 gives 60, or 180 if flexible. A
            // minimum of 190 gives 190 and overflows the padding.
            const float required = ClampBetween(innerSize, sizes.min, sizes.flexible > 0.0f ? size : sizes.preferred);
            SetChildAlongAxis(child, axis, GetStartOffset(axis, required), required);
        }
        return;
    }
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    float pos = PaddingStart(axis);
    // Alignment matters just when room is left that no child will take. The padding is subtracted
    // because GetStartOffset adds it again.
    if (totalFlexible == 0.0f && totalPreferred < size)
        pos = GetStartOffset(axis, totalPreferred - PaddingSum(axis));
    float t = 0.0f;
    // The test avoids a division by zero when both totals are equal. With totals of 64 and 124 and
    // a size of 94, t is 0.5, so the children from minimum 20 and 30 become 35 and 45. Below the
    // minimum total t stays 0 and the content overflows.
    if (totalMin != totalPreferred)
        t = Unit((size - totalMin) / (totalPreferred - totalMin));
    float extraPerFlexible = 0.0f;
    // Room beyond the preferred total is split by weight. At size 144 with two children of weight
    // 1, each gets (144 - 124) / 2 = 10 more, giving 60 and 70.
    if (size > totalPreferred && totalFlexible > 0.0f)
        extraPerFlexible = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = activeChildren->items->Data()[i];
        const ChildSizes sizes = SizesOf(this, child, axis);
        const float childSize = sizes.min + (sizes.preferred - sizes.min) * t + sizes.flexible * extraPerFlexible;
        SetChildAlongAxis(child, axis, pos, childSize);
        pos += childSize + spacing;
    }
}

// --- GridLayoutGroup ---

void GridLayoutGroup::Construct(ManagedObject* self)
{
    LayoutGroup::Construct(self);
    GridLayoutGroup* grid = static_cast<GridLayoutGroup*>(self);
    // Starting values for a new grid. A cell size of zero would leave the children without any
    // area.
    grid->cellSize = Vector2(100.0f, 100.0f);
    grid->constraintCount = 2;
}

void GridLayoutGroup::SetStartCorner(int32_t value) { StoreDirty(this, startCorner, value); }
void GridLayoutGroup::SetStartAxis(int32_t value) { StoreDirty(this, startAxis, value); }
void GridLayoutGroup::SetCellSize(Vector2 value) { StoreDirty(this, cellSize, value); }
void GridLayoutGroup::SetSpacing(Vector2 value) { StoreDirty(this, cellSpacing, value); }
void GridLayoutGroup::SetConstraint(int32_t value) { StoreDirty(this, constraint, value); }
// The count is clamped before it is compared, so setting 0 on a grid that already has 1 is no
// change and marks nothing.
void GridLayoutGroup::SetConstraintCount(int32_t value) { StoreDirty(this, constraintCount, std::max(1, value)); }

// Tells how many cells fit into a size, at least one even if the space is too small.
int32_t GridLayoutGroup::FlexibleCellCount(int32_t axis, float size)
{
    const float step = Axis(cellSize, axis) + Axis(cellSpacing, axis);
    // A step of zero or less, or NaN, cannot be divided by meaningfully, so the count is treated
    // as unlimited and the callers limit it by the number of children.
    if (!(step > 0.0f))
        return INT32_MAX;
    // One spacing is added because the last cell needs no gap after it. Size 340, padding 20, cell
    // 100 and spacing 10 give 330 / 110 = 3 cells; the small extra keeps rounding from turning
    // that into 2.
    const float cells = std::floor((size - PaddingSum(axis) + Axis(cellSpacing, axis) + 0.001f) / step);
    return std::max(1, ToCount(cells));
}

// The horizontal pass just sizes the cells, and the vertical pass places them on both axes. A
// cell's column can depend on how many rows fit, which needs the final height.
void GridLayoutGroup::PlaceCells(int32_t axis)
{
    const int32_t n = activeChildren->size;
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* child = activeChildren->items->Data()[i];
            driveTracker.Add(this, child, kDrivesPlacement);
            // Both anchors go to the top left corner, so the size delta equals the cell size
            // whatever the parent measures.
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(cellSize);
        }
        return;
    }
    const Vector2 size = GetRectTransform()->get_rect().GetSize();
    const int32_t k = std::max(1, constraintCount);
    int32_t cellsX, cellsY;
    if (constraint == kGridFixedColumnCount)
    {
        cellsX = k;
        cellsY = LinesFor(n, k);
    }
    else if (constraint == kGridFixedRowCount)
    {
        cellsY = k;
        cellsX = LinesFor(n, k);
    }
    else
    {
        cellsX = FlexibleCellCount(0, size.x);
        cellsY = FlexibleCellCount(1, size.y);
    }
    // The corner number holds two choices: the remainder picks left or right, the quotient top or
    // bottom. Corner 3 is right and bottom.
    const int32_t cornerX = startCorner % 2;
    const int32_t cornerY = startCorner / 2;
    int32_t perLine, usedX, usedY;
    if (startAxis == 0)
    {
        // Cells fill one line along the start axis before the next begins. For 10 children with
        // room for 4 columns and 5 rows, perLine is 4, usedX is 4 and usedY is 3.
        perLine = std::max(1, cellsX);
        // With no children the upper bound is 0, so the count is 0 as well and the loop below
        // places nothing.
        usedX = ClampCount(cellsX, 1, n);
        usedY = ClampCount(cellsY, 1, ToCount(std::ceil(static_cast<float>(n) / static_cast<float>(perLine))));
    }
    else
    {
        perLine = std::max(1, cellsY);
        usedY = ClampCount(cellsY, 1, n);
        usedX = ClampCount(cellsX, 1, ToCount(std::ceil(static_cast<float>(n) / static_cast<float>(perLine))));
    }
    // Measures the cells in use, not all that would fit, so the alignment moves the visible block.
    // Four columns of 100 with spacing 10 need 430.
    const Vector2 required(static_cast<float>(usedX) * cellSize.x + static_cast<float>(usedX - 1) * cellSpacing.x,
                           static_cast<float>(usedY) * cellSize.y + static_cast<float>(usedY - 1) * cellSpacing.y);
    const Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
    for (int32_t i = 0; i < n; ++i)
    {
        // Child 6 with 4 per line lands in column 2 of row 1. With the other start axis the two
        // results swap roles.
        int32_t px = startAxis == 0 ? i % perLine : i / perLine;
        int32_t py = startAxis == 0 ? i / perLine : i % perLine;
        // Mirrors the index within the used columns, so that with 4 of them column 2 becomes 1.
        // The start offset needs no change, since the block covers the same area.
        if (cornerX == 1)
            px = usedX - 1 - px;
        if (cornerY == 1)
            py = usedY - 1 - py;
        RectTransform* child = activeChildren->items->Data()[i];
        SetChildAlongAxis(child, 0, start.x + (cellSize.x + cellSpacing.x) * static_cast<float>(px), cellSize.x);
        SetChildAlongAxis(child, 1, start.y + (cellSize.y + cellSpacing.y) * static_cast<float>(py), cellSize.y);
    }
}

// Also adds the list type that holds the active children. Base classes come before the classes
// derived from them.
void AddLayoutGroupClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LayoutGroup::ChildList>();
    assembly.Add<LayoutGroup>();
    assembly.Add<LinearLayoutGroup>();
    assembly.Add<HorizontalLayoutGroup>();
    assembly.Add<VerticalLayoutGroup>();
    assembly.Add<GridLayoutGroup>();
}

// These accessors give the type definitions below pointers to the static tables, which stay valid
// for the whole run.
const LayoutGroupVTable* GroupBaseTable() { return &kLayoutGroupTable; }
const LayoutGroupVTable* HorizontalGroupTable() { return &kHorizontalTable; }
const LayoutGroupVTable* VerticalGroupTable() { return &kVerticalTable; }
const LayoutGroupVTable* GridGroupTable() { return &kGridTable; }
const ILayoutInputVTable* GroupInputTable() { return &kGroupInputTable; }
const ILayoutDriverVTable* GroupDriverTable() { return &kGroupDriverTable; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::LayoutGroup)
{
    typedef QuarnEngine::UI::LayoutGroup G;
    typedef QuarnEngine::UI::LayoutGroupVTable V;
    builder.Name("QuarnEngine.UI", "LayoutGroup").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.VTable(QuarnEngine::UI::GroupBaseTable());
    builder.Constructor(&G::Construct);
    builder.Implements<QuarnEngine::UI::ILayoutInput>(QuarnEngine::UI::GroupInputTable());
    builder.Implements<QuarnEngine::UI::ILayoutDriver>(QuarnEngine::UI::GroupDriverTable());
    // Has no table of its own: it is the mark that IsRootLayoutGroup looks for on the parent.
    builder.Implements<QuarnEngine::UI::ILayoutGroupDriver>();
    builder.Field("m_Padding", &G::padding).Attribute<QuarnEngine::SerializeField>();
    // The second name lets data saved with the earlier field name still load.
    builder.Field("m_ChildAlignment", &G::childAlignment)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_Alignment");
    // From here on the fields carry no serialize attribute: they are working state that the passes
    // and lookups fill again.
    builder.Field("cachedRectTransform", &G::cachedRectTransform).Field("m_Tracker", &G::driveTracker);
    builder.Field("totalMinSize", &G::totalMinSize).Field("totalPreferredSize", &G::totalPreferredSize);
    builder.Field("totalFlexibleSize", &G::totalFlexibleSize).Field("activeChildren", &G::activeChildren);
    builder.Method("GetPadding", &G::GetPadding).Method("SetPadding", &G::SetPadding);
    builder.Method("GetChildAlignment", &G::GetChildAlignment).Method("SetChildAlignment", &G::SetChildAlignment);
    builder.Method("GetActiveChildren", &G::GetActiveChildren).Method("GetRectTransform", &G::GetRectTransform);
    builder.Method("SetDirty", &G::SetDirty).Method("IsRootLayoutGroup", &G::IsRootLayoutGroup);
    builder.Method("GetTotalMinSize", &G::GetTotalMinSize).Method("GetTotalPreferredSize", &G::GetTotalPreferredSize);
    builder.Method("GetTotalFlexibleSize", &G::GetTotalFlexibleSize).Method("StoreAxisTotals", &G::StoreAxisTotals);
    builder.Method("GetStartOffset", &G::GetStartOffset).Method("SetChildAlongAxis", &G::SetChildAlongAxis);
    builder.Virtual("ComputeHorizontalInput", &V::ComputeHorizontalInput);
    builder.Virtual("ComputeVerticalInput", &V::ComputeVerticalInput);
    builder.Virtual("GetMinWidth", &V::GetMinWidth).Virtual("GetPreferredWidth", &V::GetPreferredWidth);
    builder.Virtual("GetFlexibleWidth", &V::GetFlexibleWidth).Virtual("GetMinHeight", &V::GetMinHeight);
    builder.Virtual("GetPreferredHeight", &V::GetPreferredHeight).Virtual("GetFlexibleHeight", &V::GetFlexibleHeight);
    builder.Virtual("GetLayoutPriority", &V::GetLayoutPriority);
    builder.Virtual("ApplyHorizontalLayout", &V::ApplyHorizontalLayout);
    builder.Virtual("ApplyVerticalLayout", &V::ApplyVerticalLayout);
    builder.Virtual("OnTransformChildrenChanged", &V::OnTransformChildrenChanged, kMethodAttrFamily);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::LinearLayoutGroup)
{
    typedef QuarnEngine::UI::LinearLayoutGroup G;
    builder.Name("QuarnEngine.UI", "LinearLayoutGroup").Base<QuarnEngine::UI::LayoutGroup>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    // Uses the base table, since the direction is not known at this level. The two concrete
    // classes bring their own.
    builder.VTable(QuarnEngine::UI::GroupBaseTable());
    builder.Constructor(&G::Construct);
    builder.Field("m_Spacing", &G::spacing).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ChildForceExpandWidth", &G::childForceExpandWidth).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ChildForceExpandHeight", &G::childForceExpandHeight).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetSpacing", &G::GetSpacing).Method("SetSpacing", &G::SetSpacing);
    builder.Method("GetChildForceExpandWidth", &G::GetChildForceExpandWidth);
    builder.Method("SetChildForceExpandWidth", &G::SetChildForceExpandWidth);
    builder.Method("GetChildForceExpandHeight", &G::GetChildForceExpandHeight);
    builder.Method("SetChildForceExpandHeight", &G::SetChildForceExpandHeight);
}

// Adds no fields and shares the linear constructor. The table alone makes it horizontal.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::HorizontalLayoutGroup)
{
    builder.Name("QuarnEngine.UI", "HorizontalLayoutGroup").Base<QuarnEngine::UI::LinearLayoutGroup>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Horizontal Layout Group", 150);
    builder.VTable(QuarnEngine::UI::HorizontalGroupTable());
    builder.Constructor(&QuarnEngine::UI::LinearLayoutGroup::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::VerticalLayoutGroup)
{
    builder.Name("QuarnEngine.UI", "VerticalLayoutGroup").Base<QuarnEngine::UI::LinearLayoutGroup>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Vertical Layout Group", 151);
    builder.VTable(QuarnEngine::UI::VerticalGroupTable());
    builder.Constructor(&QuarnEngine::UI::LinearLayoutGroup::Construct);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::GridLayoutGroup)
{
    typedef QuarnEngine::UI::GridLayoutGroup G;
    builder.Name("QuarnEngine.UI", "GridLayoutGroup").Base<QuarnEngine::UI::LayoutGroup>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Grid Layout Group", 152);
    builder.VTable(QuarnEngine::UI::GridGroupTable());
    builder.Constructor(&G::Construct);
    builder.Field("m_StartCorner", &G::startCorner).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_StartAxis", &G::startAxis).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_CellSize", &G::cellSize).Attribute<QuarnEngine::SerializeField>();
    // Stored under the same name as the linear groups' spacing, but this one is a vector with a
    // separate gap for each axis.
    builder.Field("m_Spacing", &G::cellSpacing).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Constraint", &G::constraint).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ConstraintCount", &G::constraintCount).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetStartCorner", &G::GetStartCorner).Method("SetStartCorner", &G::SetStartCorner);
    builder.Method("GetStartAxis", &G::GetStartAxis).Method("SetStartAxis", &G::SetStartAxis);
    builder.Method("GetCellSize", &G::GetCellSize).Method("SetCellSize", &G::SetCellSize);
    builder.Method("GetSpacing", &G::GetSpacing).Method("SetSpacing", &G::SetSpacing);
    builder.Method("GetConstraint", &G::GetConstraint).Method("SetConstraint", &G::SetConstraint);
    builder.Method("GetConstraintCount", &G::GetConstraintCount).Method("SetConstraintCount", &G::SetConstraintCount);
}
