/*
 * Turns a change in one rect transform into a rebuild of the layout root above it, and resolves
 * the sizes that a rect's layout inputs ask for. A mark climbs to the root, takes an entry from a
 * shared pool and offers it to the canvas rebuild queue; the entry returns to the pool when it is
 * refused or its layout is done. At the layout stage the entry computes inputs from the leaves up
 * and applies drivers from the root down, first for widths, then for heights. The queries keep no
 * state and choose between inputs by priority.
 */
#include "UI/Layout/LayoutRebuild.h"

#include <climits>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/LayoutRebuildRequest.h"

namespace QuarnEngine::UI
{
namespace
{
typedef ScopedList<Component*> LayoutComponents;

// Uses the engine object's own conversion to bool and not a pointer test, so a destroyed object
// whose managed part still exists counts as not live.
bool LayoutLive(ManagedObject* object)
{
    return Object::op_Implicit(static_cast<Object*>(object)).IsTrue();
}

LayoutRebuildEntry::Statics& EntryStatics()
{
    return mr::StaticsOf<LayoutRebuildEntry, LayoutRebuildEntry::Statics>();
}

LayoutRebuildEntry* EntrySelf(ManagedObject* self)
{
    return static_cast<LayoutRebuildEntry*>(self);
}

void ClearEntry(ManagedObject* entry)
{
    EntrySelf(mr::CheckNull(entry))->Clear();
}

// The rect's components of the interface, inactive behaviours stripped.
void ActiveComponentsOf(RectTransform* rect, System::Type* type, LayoutComponents& components)
{
    rect->GetComponents(type, components.list);
    LayoutRebuildEntry::StripInactiveBehaviours(components.list);
}

// --- The entry's element and object entries ---

void EntryRunStage(ManagedObject* self, RebuildStage stage)
{
    EntrySelf(self)->RunRebuildStage(stage);
}
Transform* EntryTransform(ManagedObject* self)
{
    return EntrySelf(self)->target;
}
// The entry must not be used after this: the pool may hand it out again for another root.
void EntryLayoutDone(ManagedObject* self)
{
    LayoutRebuildEntry::GetPool()->Give(EntrySelf(self));
}
void EntryGraphicDone(ManagedObject*) {}
::Bool EntryDestroyed(ManagedObject* self)
{
    return ::Bool::From(!LayoutLive(EntrySelf(self)->target));
}
const IRebuildableElementVTable kEntryElementTable = {&EntryRunStage, &EntryTransform, &EntryLayoutDone,
                                                       &EntryGraphicDone, &EntryDestroyed};

::Bool EntryEquals(ManagedObject* self, ManagedObject* other)
{
    // Two separate entries for the same rect transform are equal, so a container that compares
    // with Equals sees a second mark of one root as a duplicate.
    if (other == nullptr || other->klass != self->klass)
        return ::Bool::From(false);
    return ::Bool::From(EntrySelf(other)->target == EntrySelf(self)->target);
}
int32_t EntryHash(ManagedObject* self)
{
    // Returns the hash stored by Initialize and doesn't ask the target, so it stays the same until
    // Clear or another Initialize, even if the target is destroyed meanwhile.
    return EntrySelf(self)->cachedHash;
}
ManagedString* EntryText(ManagedObject* self)
{
    RectTransform* target = EntrySelf(self)->target;
    ManagedString* inner = target != nullptr ? mr::ObjectToString(target) : nullptr;
    const std::string text = "(Layout rebuild of) " + (inner != nullptr ? mr::StringToUtf8(inner) : std::string("null"));
    return mr::StringFromUtf8(text.c_str());
}
const mr::ObjectVTable kEntryTable = {&EntryEquals, &EntryHash, &EntryText};

void InputHorizontal(Component* component)
{
    const ILayoutInputVTable* table = LayoutInputOf(component);
    if (table == nullptr)
        mr::RaiseNullReference();
    table->ComputeHorizontalInput(component);
}
void InputVertical(Component* component)
{
    const ILayoutInputVTable* table = LayoutInputOf(component);
    if (table == nullptr)
        mr::RaiseNullReference();
    table->ComputeVerticalInput(component);
}
void ApplyDriver(Component* component, int32_t axis)
{
    const ILayoutDriverVTable* table = LayoutDriverOf(component);
    if (table == nullptr)
        mr::RaiseNullReference();
    if (axis == 0)
        table->ApplyHorizontalLayout(component);
    else
        table->ApplyVerticalLayout(component);
}
}  // namespace

RectTransform* AsRectTransform(ManagedObject* object)
{
    // A plain Transform, null and a destroyed rect transform all come back as null, which ends the
    // callers' climb or branch.
    if (object == nullptr || !mr::ClassIsAssignableFrom(mr::ClassOf<RectTransform>(), object->klass))
        return nullptr;
    return LayoutLive(object) ? static_cast<RectTransform*>(object) : nullptr;
}

// --- LayoutRebuildEntry ---

void LayoutRebuildEntry::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<LayoutRebuildEntry>()->staticData);
    statics.pool = EntryPool::New(nullptr, mr::DelegateFromStatic<PoolCallback>(&ClearEntry));
    statics.reapplyHandler =
        mr::DelegateFromStatic<RectTransform::DrivenPropertiesHandler>(&LayoutRebuildEntry::OnDrivenPropertiesReapply);
    // From here on, a request to reapply driven properties marks the layout of the rect concerned.
    // The static constructor makes the subscription so that it exists only once.
    RectTransform::add_drivenPropertyListeners(statics.reapplyHandler);
}

LayoutRebuildEntry::EntryPool* LayoutRebuildEntry::GetPool()
{
    return EntryStatics().pool;
}

void LayoutRebuildEntry::Initialize(RectTransform* root)
{
    target = root;
    cachedHash = mr::ObjectGetHashCode(mr::CheckNull(root));
}

// Drops the target so that a pooled entry doesn't keep the rect transform reachable. This changes
// both equality and hash, so it must not run while the entry sits in a hashed container.
void LayoutRebuildEntry::Clear()
{
    target = nullptr;
    cachedHash = 0;
}

void LayoutRebuildEntry::StripInactiveBehaviours(System::Collections::Generic::List<Component*>* components)
{
    // Runs backwards because RemoveAt shifts later elements down: in [a, b, c] with b and c
    // inactive, c goes at index 2, then b at index 1, and nothing is skipped. Components that
    // aren't behaviours have no enabled state and stay.
    for (int32_t i = components->size - 1; i >= 0; --i)
    {
        Component* component = components->items->Data()[i];
        auto* behaviour = static_cast<Behaviour*>(mr::IsInstance(component, mr::ClassOf<Behaviour>()));
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled().IsTrue())
            components->RemoveAt(i);
    }
}

void LayoutRebuildEntry::MarkLayoutForRebuild(RectTransform* rect)
{
    if (!LayoutLive(rect))
        return;
    LayoutComponents components;
    RectTransform* root = rect;
    // Climbs while the direct parent has an active group driver. With groups on A and B in A > B >
    // C, marking C ends at A; if B's group is disabled, the climb stops at C, even though A is a
    // group.
    for (;;)
    {
        RectTransform* parent = AsRectTransform(root->GetParent());
        if (parent == nullptr)
            break;
        components->Clear();
        ActiveComponentsOf(parent, quarnapi::TypeOf<ILayoutGroupDriver>(), components);
        if (components.Count() == 0)
            break;
        root = parent;
    }
    // With no group above, the rect needs a rebuild only if it has an active driver itself. A root
    // reached by climbing has already passed the group check.
    if (root == rect)
    {
        components->Clear();
        ActiveComponentsOf(rect, quarnapi::TypeOf<ILayoutDriver>(), components);
        if (components.Count() == 0)
            return;
    }
    MarkRootForRebuild(root);
}

void LayoutRebuildEntry::MarkRootForRebuild(RectTransform* root)
{
    if (!LayoutLive(root))
        return;
    EntryPool* pool = GetPool();
    LayoutRebuildEntry* entry = pool->Take();
    entry->Initialize(root);
    // An accepted entry must stay out of the pool while the queue holds it; EntryLayoutDone gives
    // it back later.
    if (!CanvasRebuildQueue::TryQueueLayoutRebuild(reinterpret_cast<IRebuildableElement*>(entry)).IsTrue())
        pool->Give(entry);
}

// Solves the layout at once, without the queue and without climbing: only root and the layout
// below it are updated, so groups above it don't react to a changed size.
void LayoutRebuildEntry::ForceRebuildImmediate(RectTransform* root)
{
    EntryPool* pool = GetPool();
    LayoutRebuildEntry* entry = pool->Take();
    entry->Initialize(root);
    entry->RunRebuildStage(RebuildStage::LayoutSolve);
    pool->Give(entry);
}

void LayoutRebuildEntry::OnDrivenPropertiesReapply(RectTransform* driven)
{
    MarkLayoutForRebuild(driven);
}

void LayoutRebuildEntry::RunRebuildStage(RebuildStage stage)
{
    if (stage != RebuildStage::LayoutSolve)
        return;
    // The four passes must keep this order. Drivers read the inputs computed just before, and
    // widths are applied before vertical inputs are computed, so an input whose height depends on
    // its width, such as wrapped text, sees the new width.
    ComputeLayoutBottomUp(target, 0);
    ApplyLayoutTopDown(target, 0);
    ComputeLayoutBottomUp(target, 1);
    ApplyLayoutTopDown(target, 1);
}

void LayoutRebuildEntry::ComputeLayoutBottomUp(RectTransform* rect, int32_t axis)
{
    if (!LayoutLive(rect))
        return;
    LayoutComponents components;
    ActiveComponentsOf(rect, quarnapi::TypeOf<ILayoutInput>(), components);
    // A rect without an active layout input ends the branch: inputs deeper down are not refreshed,
    // even if there are some.
    if (components.Count() == 0)
        return;
    const int32_t children = rect->get_childCount();
    // Children go first because a group builds its totals from its children's sizes.
    for (int32_t i = 0; i < children; ++i)
        ComputeLayoutBottomUp(AsRectTransform(rect->GetChild(i)), axis);
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        if (axis == 0)
            InputHorizontal(components.At(i));
        else
            InputVertical(components.At(i));
    }
}

void LayoutRebuildEntry::ApplyLayoutTopDown(RectTransform* rect, int32_t axis)
{
    if (!LayoutLive(rect))
        return;
    LayoutComponents components;
    ActiveComponentsOf(rect, quarnapi::TypeOf<ILayoutDriver>(), components);
    if (components.Count() == 0)
        return;
    // Drivers that size their own rect run first, so that a group on the same object divides the
    // new size among its children and not the old one. A driver that is both runs in this pass
    // only.
    for (int32_t i = 0; i < components.Count(); ++i)
        if (IsLayoutSelfDriver(components.At(i)))
            ApplyDriver(components.At(i), axis);
    for (int32_t i = 0; i < components.Count(); ++i)
        if (!IsLayoutSelfDriver(components.At(i)))
            ApplyDriver(components.At(i), axis);
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        ApplyLayoutTopDown(AsRectTransform(rect->GetChild(i)), axis);
}

// --- LayoutQuery ---

float LayoutQuery::ResolveLayoutValue(RectTransform* rect, LayoutValueSelector selector, float defaultValue,
                                      Component** source)
{
    if (source != nullptr)
        *source = nullptr;
    // A missing or destroyed rect gives 0, not defaultValue.
    if (!LayoutLive(rect))
        return 0.0f;
    float result = defaultValue;
    int32_t bestPriority = INT32_MIN;
    LayoutComponents components;
    rect->GetComponents(quarnapi::TypeOf<ILayoutInput>(), components.list);
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        Component* component = components.At(i);
        auto* behaviour = static_cast<Behaviour*>(mr::IsInstance(component, mr::ClassOf<Behaviour>()));
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled().IsTrue())
            continue;
        const ILayoutInputVTable* table = LayoutInputOf(component);
        if (table == nullptr)
            continue;
        const int32_t priority = table->GetLayoutPriority(component);
        // The highest priority that gives a value wins, whatever its size; among equal priorities
        // the largest value wins. Priority and value pairs (0, 80), (1, 30), (1, 50), (2, -1)
        // resolve to 50: 30 replaces 80, 50 beats 30, and -1 is refused.
        if (priority < bestPriority)
            continue;
        const float value = (table->*selector)(component);
        // The negated comparison refuses NaN along with negative values. It comes before
        // bestPriority is raised, so an input without a value doesn't hide those of lower
        // priority.
        if (!(value >= 0.0f))
            continue;
        if (priority > bestPriority)
        {
            result = value;
            bestPriority = priority;
            if (source != nullptr)
                *source = component;
        }
        else if (value > result)
        {
            result = value;
            if (source != nullptr)
                *source = component;
        }
    }
    return result;
}

float LayoutQuery::GetMinWidth(RectTransform* rect)
{
    return ResolveLayoutValue(rect, &ILayoutInputVTable::GetMinWidth, 0.0f);
}
float LayoutQuery::GetPreferredWidth(RectTransform* rect)
{
    const float minimum = ResolveLayoutValue(rect, &ILayoutInputVTable::GetMinWidth, 0.0f);
    const float preferred = ResolveLayoutValue(rect, &ILayoutInputVTable::GetPreferredWidth, 0.0f);
    // Keeps the preferred size from falling below the minimum: minimum 50 with preferred 30 gives
    // 50. The two are resolved separately and may come from different components.
    return minimum > preferred ? minimum : preferred;
}
float LayoutQuery::GetFlexibleWidth(RectTransform* rect)
{
    return ResolveLayoutValue(rect, &ILayoutInputVTable::GetFlexibleWidth, 0.0f);
}
float LayoutQuery::GetMinHeight(RectTransform* rect)
{
    return ResolveLayoutValue(rect, &ILayoutInputVTable::GetMinHeight, 0.0f);
}
float LayoutQuery::GetPreferredHeight(RectTransform* rect)
{
    const float minimum = ResolveLayoutValue(rect, &ILayoutInputVTable::GetMinHeight, 0.0f);
    const float preferred = ResolveLayoutValue(rect, &ILayoutInputVTable::GetPreferredHeight, 0.0f);
    return minimum > preferred ? minimum : preferred;
}
float LayoutQuery::GetFlexibleHeight(RectTransform* rect)
{
    return ResolveLayoutValue(rect, &ILayoutInputVTable::GetFlexibleHeight, 0.0f);
}
float LayoutQuery::GetMinSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}
float LayoutQuery::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}
float LayoutQuery::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

void AddLayoutRebuildClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LayoutRebuildEntry>();
    AddRecyclingPoolClasses<LayoutRebuildEntry*>(assembly);
    assembly.Add<LayoutQuery>();
    // The graphics' layout marks reach the layout rebuild.
    SetLayoutRebuildFunction(&LayoutRebuildEntry::MarkLayoutForRebuild);
}

const IRebuildableElementVTable* LayoutEntryElementTable()
{
    return &kEntryElementTable;
}
const mr::ObjectVTable* LayoutEntryTable()
{
    return &kEntryTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::LayoutRebuildEntry)
{
    typedef QuarnEngine::UI::LayoutRebuildEntry E;
    builder.Name("QuarnEngine.UI", "LayoutRebuildEntry").Attributes(kTypeAttrPublic);
    builder.VTable(QuarnEngine::UI::LayoutEntryTable());
    builder.Implements<QuarnEngine::UI::IRebuildableElement>(QuarnEngine::UI::LayoutEntryElementTable());
    builder.Statics<E::Statics>();
    builder.StaticConstructor(&E::InitStatics);
    builder.StaticField("pool", &E::Statics::pool).StaticField("reapplyHandler", &E::Statics::reapplyHandler);
    builder.Field("target", &E::target).Field("cachedHash", &E::cachedHash);
    builder.Method("Initialize", &E::Initialize).Method("Clear", &E::Clear);
    builder.Method("MarkLayoutForRebuild", &E::MarkLayoutForRebuild);
    builder.Method("MarkRootForRebuild", &E::MarkRootForRebuild);
    builder.Method("ForceRebuildImmediate", &E::ForceRebuildImmediate);
    builder.Method("OnDrivenPropertiesReapply", &E::OnDrivenPropertiesReapply);
    builder.Method("RunRebuildStage", &E::RunRebuildStage);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::LayoutQuery)
{
    typedef QuarnEngine::UI::LayoutQuery Q;
    // Abstract and sealed together mark a static class in .NET: it can be neither created nor
    // derived from.
    builder.Name("QuarnEngine.UI", "LayoutQuery").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("GetMinSize", &Q::GetMinSize).Method("GetPreferredSize", &Q::GetPreferredSize);
    builder.Method("GetFlexibleSize", &Q::GetFlexibleSize).Method("GetMinWidth", &Q::GetMinWidth);
    builder.Method("GetPreferredWidth", &Q::GetPreferredWidth).Method("GetFlexibleWidth", &Q::GetFlexibleWidth);
    builder.Method("GetMinHeight", &Q::GetMinHeight).Method("GetPreferredHeight", &Q::GetPreferredHeight);
    builder.Method("GetFlexibleHeight", &Q::GetFlexibleHeight);
}
