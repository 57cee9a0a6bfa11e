/*
 * Sizes rect transforms in two ways that share one pattern: claim the driven properties in a
 * tracker, then write the size. The content fitter defers its work: a setter, enabling or a
 * dimension change only asks for a layout rebuild, and its driver table has one entry per axis, of
 * which the horizontal one must run first because it clears the tracker for both. The aspect
 * fitter works at once, so its driver entries are empty and the same triggers lead straight to
 * ApplyAspect. Disabling either one clears its tracker and marks the layout. The end of the code
 * registers both types with their tables.
 */
#include "UI/Layout/SizeFitters.h"

#include <cmath>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"

namespace QuarnEngine::UI
{
namespace
{
// Drive masks of the tracker.
const int32_t kDrivesNothing = 0;
const int32_t kDrivesWidth = 4096;
const int32_t kDrivesHeight = 8192;
const int32_t kDrivesPlacement = 16134;

bool FitterLive(ManagedObject* object)
{
    return Object::op_Implicit(static_cast<Object*>(object)).IsTrue();
}

// The cache is passed by reference, so a fresh lookup is written back into the calling fitter's
// own field. A reference that fails the liveness test is looked up again instead of being handed
// out.
RectTransform* CachedRect(Component* self, RectTransform*& cache)
{
    if (!FitterLive(cache))
        cache = self->GetComponent<RectTransform>();
    return cache;
}

ContentSizeFitter* ContentSelf(ManagedObject* self) { return static_cast<ContentSizeFitter*>(self); }
AspectRatioFitter* AspectSelf(ManagedObject* self) { return static_cast<AspectRatioFitter*>(self); }

void ContentHorizontal(ManagedObject* self)
{
    ContentSizeFitter* fitter = ContentSelf(self);
    fitter->driveTracker.Clear();
    fitter->FitAlongAxis(0);
}
// Leaves the tracker alone, because clearing it here would drop the width claim that the
// horizontal pass has just added.
void ContentVertical(ManagedObject* self)
{
    ContentSelf(self)->FitAlongAxis(1);
}
void AspectNothing(ManagedObject*) {}

const ILayoutDriverVTable kContentDriverTable = {&ContentHorizontal, &ContentVertical};
const ILayoutDriverVTable kAspectDriverTable = {&AspectNothing, &AspectNothing};

// Starts from a copy of the base component's table, so entries not replaced here keep the base
// behaviour.
const UIComponentVTable kContentTable = [] {
    UIComponentVTable table = kUIComponentTable;
    table.OnEnable = &ContentSizeFitter::OnEnableHook;
    table.OnDisable = &ContentSizeFitter::OnDisableHook;
    table.OnRectTransformDimensionsChange = &ContentSizeFitter::OnDimensionsHook;
    return table;
}();
const UIComponentVTable kAspectTable = [] {
    UIComponentVTable table = kUIComponentTable;
    table.OnEnable = &AspectRatioFitter::OnEnableHook;
    table.OnDisable = &AspectRatioFitter::OnDisableHook;
    table.OnRectTransformDimensionsChange = &AspectRatioFitter::OnDimensionsHook;
    return table;
}();
}  // namespace

// --- ContentSizeFitter ---

void ContentSizeFitter::SetHorizontalFit(int32_t value)
{
    if (PropertyAssign::AssignValue(horizontalFit, value).IsTrue())
        SetDirty();
}

void ContentSizeFitter::SetVerticalFit(int32_t value)
{
    if (PropertyAssign::AssignValue(verticalFit, value).IsTrue())
        SetDirty();
}

RectTransform* ContentSizeFitter::GetRectTransform()
{
    return CachedRect(this, cachedRectTransform);
}

// Changes no size itself; that happens in FitAlongAxis when the driver table is called. A fitter
// that is inactive or disabled asks for nothing, and settings changed meanwhile are picked up when
// the enable hook calls this again.
void ContentSizeFitter::SetDirty()
{
    if (IsActiveAndEnabled().IsTrue())
        LayoutRebuildEntry::MarkLayoutForRebuild(GetRectTransform());
}

// Axis 0 is the width and any other value the height. A mode that is neither Keep nor Minimum is
// fitted to the preferred size.
void ContentSizeFitter::FitAlongAxis(int32_t axis)
{
    const int32_t mode = axis == 0 ? horizontalFit : verticalFit;
    RectTransform* rect = GetRectTransform();
    if (mode == kFitKeep)
    {
        // Keep still enters the rect in the tracker, but with an empty mask, and returns before
        // any size is queried or written.
        driveTracker.Add(this, rect, kDrivesNothing);
        return;
    }
    driveTracker.Add(this, rect, axis == 0 ? kDrivesWidth : kDrivesHeight);
    const float size = mode == kFitMinimum ? LayoutQuery::GetMinSize(rect, axis) : LayoutQuery::GetPreferredSize(rect, axis);
    mr::CheckNull(rect)->SetSizeKeepingAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

void ContentSizeFitter::OnEnableHook(UIComponent* self)
{
    ContentSelf(self)->SetDirty();
}

void ContentSizeFitter::OnDisableHook(UIComponent* self)
{
    ContentSizeFitter* fitter = ContentSelf(self);
    fitter->driveTracker.Clear();
    // Calls the rebuild directly, since SetDirty would drop the request for a fitter that no
    // longer counts as active and enabled.
    LayoutRebuildEntry::MarkLayoutForRebuild(fitter->GetRectTransform());
}

void ContentSizeFitter::OnDimensionsHook(UIComponent* self)
{
    ContentSelf(self)->SetDirty();
}

// --- AspectRatioFitter ---

void AspectRatioFitter::Construct(ManagedObject* self)
{
    // ApplyAspect ignores a ratio of 0, so a new fitter starts from a usable one: a square.
    AspectSelf(self)->aspectRatio = 1.0f;
}

void AspectRatioFitter::SetFitMode(int32_t value)
{
    if (PropertyAssign::AssignValue(fitMode, value).IsTrue())
        SetDirty();
}

void AspectRatioFitter::SetAspectRatio(float value)
{
    if (PropertyAssign::AssignValue(aspectRatio, value).IsTrue())
        SetDirty();
}

RectTransform* AspectRatioFitter::GetRectTransform()
{
    return CachedRect(this, cachedRectTransform);
}

// Nothing is deferred here, unlike in the content fitter: the rect has its new size when this
// returns.
void AspectRatioFitter::SetDirty()
{
    if (IsActiveAndEnabled().IsTrue())
        ApplyAspect();
}

// Without a parent rect transform the size is zero, and both parent modes then end with a size
// delta of zero.
Vector2 AspectRatioFitter::GetParentRectSize()
{
    RectTransform* parent = AsRectTransform(get_transform()->GetParent());
    return parent != nullptr ? parent->get_rect().GetSize() : Vector2(0.0f, 0.0f);
}

// A rect's size is the parent's size times the anchor span, plus the size delta; this solves for
// the delta. For a width of 100 in a parent 200 wide, anchors 0 and 1 give 100 - 200 * 1 = -100,
// while coinciding anchors give 100. It reads the current anchors, so they must be final before
// the call.
float AspectRatioFitter::SizeDeltaForSize(float size, int32_t axis)
{
    RectTransform* rect = GetRectTransform();
    const Vector2 parent = GetParentRectSize();
    const Vector2 anchorMin = rect->get_anchorMin();
    const Vector2 anchorMax = rect->get_anchorMax();
    return axis == 0 ? size - parent.x * (anchorMax.x - anchorMin.x) : size - parent.y * (anchorMax.y - anchorMin.y);
}

void AspectRatioFitter::ApplyAspect()
{
    // Repeats the test in SetDirty because the dimensions hook comes here directly.
    if (!IsActiveAndEnabled().IsTrue())
        return;
    // Written as a negated comparison so that NaN, which compares false with everything, is turned
    // away along with 0 and negative ratios. The second test stops infinity.
    if (!(aspectRatio > 0.0f) || !std::isfinite(aspectRatio))
        return;
    RectTransform* rect = mr::CheckNull(GetRectTransform());
    // Drops the claims of the previous mode, so that switching from height-driven to width-driven
    // does not leave the height claimed as well.
    driveTracker.Clear();
    switch (fitMode)
    {
        case kAspectHeightFromWidth:
            driveTracker.Add(this, rect, kDrivesHeight);
            // A width of 200 at ratio 2 gives a height of 100.
            rect->SetSizeKeepingAnchors(RectAxis::Vertical, rect->get_rect().GetWidth() / aspectRatio);
            break;
        case kAspectWidthFromHeight:
            driveTracker.Add(this, rect, kDrivesWidth);
            rect->SetSizeKeepingAnchors(RectAxis::Horizontal, rect->get_rect().GetHeight() * aspectRatio);
            break;
        case kAspectInsideParent:
        case kAspectCoverParent:
        {
            driveTracker.Add(this, rect, kDrivesPlacement);
            // The anchors are stretched over the parent before the delta is worked out, because
            // SizeDeltaForSize reads them back from the rect.
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
            Vector2 delta(0.0f, 0.0f);
            const Vector2 parent = GetParentRectSize();
            // The left side is true when the parent is wider than the ratio. Take a 200 by 100
            // parent and ratio 1: 100 < 200 is true. InsideParent then takes the else branch,
            // delta.x = 100 - 200 = -100, a 100 by 100 rect. CoverParent takes the first branch,
            // delta.y = 200 - 100 = 100, a 200 by 200 rect. The other axis keeps a delta of 0 and
            // so matches the parent.
            if ((parent.y * aspectRatio < parent.x) != (fitMode == kAspectInsideParent))
                delta.y = SizeDeltaForSize(parent.x / aspectRatio, 1);
            else
                delta.x = SizeDeltaForSize(parent.y * aspectRatio, 0);
            rect->set_sizeDelta(delta);
            break;
        }
        // kAspectNone ends here with the tracker already cleared: nothing is claimed and the rect
        // keeps its last size.
        default:
            break;
    }
}

void AspectRatioFitter::OnEnableHook(UIComponent* self)
{
    AspectSelf(self)->SetDirty();
}

void AspectRatioFitter::OnDisableHook(UIComponent* self)
{
    AspectRatioFitter* fitter = AspectSelf(self);
    fitter->driveTracker.Clear();
    LayoutRebuildEntry::MarkLayoutForRebuild(fitter->GetRectTransform());
}

void AspectRatioFitter::OnDimensionsHook(UIComponent* self)
{
    AspectSelf(self)->ApplyAspect();
}

void AddSizeFitterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ContentSizeFitter>();
    assembly.Add<AspectRatioFitter>();
}

// The tables have static storage, so these pointers stay valid for as long as the program runs.
const UIComponentVTable* ContentFitterTable() { return &kContentTable; }
const UIComponentVTable* AspectFitterTable() { return &kAspectTable; }
const ILayoutDriverVTable* ContentFitterDriverTable() { return &kContentDriverTable; }
const ILayoutDriverVTable* AspectFitterDriverTable() { return &kAspectDriverTable; }
}  // namespace QuarnEngine::UI

// Only the two fit modes carry the serialize attribute; the cached rect and the tracker are
// working state that the fitter rebuilds. The driver interface gets a table, while the self-driver
// interface is added without one.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ContentSizeFitter)
{
    typedef QuarnEngine::UI::ContentSizeFitter F;
    builder.Name("QuarnEngine.UI", "ContentSizeFitter").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Content Size Fitter", 141);
    builder.VTable(QuarnEngine::UI::ContentFitterTable());
    builder.Implements<QuarnEngine::UI::ILayoutDriver>(QuarnEngine::UI::ContentFitterDriverTable());
    builder.Implements<QuarnEngine::UI::ILayoutSelfDriver>();
    builder.Field("m_HorizontalFit", &F::horizontalFit).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalFit", &F::verticalFit).Attribute<QuarnEngine::SerializeField>();
    builder.Field("cachedRectTransform", &F::cachedRectTransform).Field("m_Tracker", &F::driveTracker);
    builder.Method("GetHorizontalFit", &F::GetHorizontalFit).Method("SetHorizontalFit", &F::SetHorizontalFit);
    builder.Method("GetVerticalFit", &F::GetVerticalFit).Method("SetVerticalFit", &F::SetVerticalFit);
    builder.Method("SetDirty", &F::SetDirty).Method("FitAlongAxis", &F::FitAlongAxis);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::AspectRatioFitter)
{
    typedef QuarnEngine::UI::AspectRatioFitter F;
    builder.Name("QuarnEngine.UI", "AspectRatioFitter").Base<QuarnEngine::UI::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("Layout/Aspect Ratio Fitter", 142);
    builder.VTable(QuarnEngine::UI::AspectFitterTable());
    // Needed for the starting ratio of 1; the content fitter registers no constructor of its own.
    builder.Constructor(&F::Construct);
    builder.Implements<QuarnEngine::UI::ILayoutDriver>(QuarnEngine::UI::AspectFitterDriverTable());
    builder.Implements<QuarnEngine::UI::ILayoutSelfDriver>();
    builder.Field("m_FitMode", &F::fitMode).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_AspectRatio", &F::aspectRatio).Attribute<QuarnEngine::SerializeField>();
    builder.Field("cachedRectTransform", &F::cachedRectTransform).Field("m_Tracker", &F::driveTracker);
    builder.Method("GetFitMode", &F::GetFitMode).Method("SetFitMode", &F::SetFitMode);
    builder.Method("GetAspectRatio", &F::GetAspectRatio).Method("SetAspectRatio", &F::SetAspectRatio);
    builder.Method("SetDirty", &F::SetDirty).Method("ApplyAspect", &F::ApplyAspect);
    builder.Method("GetParentRectSize", &F::GetParentRectSize).Method("SizeDeltaForSize", &F::SizeDeltaForSize);
}
