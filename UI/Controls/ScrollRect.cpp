#include "UI/Controls/ScrollRect.h"

#include <cmath>
#include <limits>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"

namespace QuarnEngine::UI
{
namespace
{
// Drive masks of the tracker: the anchored position, the anchors and the
// size delta by component.
const int32_t kDrivesAnchoredX = 0x0002;
const int32_t kDrivesAnchoredY = 0x0004;
const int32_t kDrivesAnchorMinX = 0x0100;
const int32_t kDrivesAnchorMinY = 0x0200;
const int32_t kDrivesAnchorMaxX = 0x0400;
const int32_t kDrivesAnchorMaxY = 0x0800;
const int32_t kDrivesSizeX = 0x1000;
const int32_t kDrivesSizeY = 0x2000;
const int32_t kDrivesView = kDrivesAnchoredX | kDrivesAnchoredY | kDrivesAnchorMinX | kDrivesAnchorMinY | kDrivesAnchorMaxX |
                            kDrivesAnchorMaxY | kDrivesSizeX | kDrivesSizeY;

bool Alive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

ScrollRect* Self(ManagedObject* self)
{
    return static_cast<ScrollRect*>(self);
}

Vector3 Flat(Vector2 v)
{
    return Vector3(v.x, v.y, 0.0f);
}

Vector2 Plane(Vector3 v)
{
    return Vector2(v.x, v.y);
}

Bounds RectBounds(Rect rect)
{
    return Bounds(Flat(rect.GetCenter()), Flat(rect.GetSize()));
}

void HorizontalListener(ScrollRect* self, float value)
{
    self->SetHorizontalNormalizedPosition(value);
}
void VerticalListener(ScrollRect* self, float value)
{
    self->SetVerticalNormalizedPosition(value);
}
Events::EventActionOf<float>* ListenerFor(ScrollRect* self, int32_t axis)
{
    return mr::DelegateFromFunction<Events::EventActionOf<float>>(self, axis == 0 ? &HorizontalListener : &VerticalListener);
}

void RebuildStageEntry(ManagedObject* self, RebuildStage stage)
{
    Self(self)->Rebuild(stage);
}
void NoRebuildDone(ManagedObject*) {}
Transform* ElementTransform(ManagedObject* self)
{
    return Self(self)->get_transform();
}
::Bool ElementDestroyed(ManagedObject* self)
{
    return Self(self)->HasLostNativeObject();
}
const IRebuildableElementVTable kElementTable = {&RebuildStageEntry, &ElementTransform, &NoRebuildDone, &NoRebuildDone,
                                                 &ElementDestroyed};

void NoInput(ManagedObject*) {}
float NoSize(ManagedObject*)
{
    return -1.0f;
}
int32_t NoPriority(ManagedObject*)
{
    return -1;
}
const ILayoutInputVTable kInputTable = {&NoInput, &NoInput, &NoSize, &NoSize, &NoSize, &NoSize, &NoSize, &NoSize, &NoPriority};

void DriverHorizontal(ManagedObject* self)
{
    Self(self)->SetLayoutHorizontal();
}
void DriverVertical(ManagedObject* self)
{
    Self(self)->SetLayoutVertical();
}
const ILayoutDriverVTable kDriverTable = {&DriverHorizontal, &DriverVertical};

template<void (ScrollRect::*Handler)(PointerEventRecord*)>
void HandlerEntry(ManagedObject* self, PointerEventRecord* record)
{
    (Self(self)->*Handler)(record);
}
const DragPrepareReceiverVTable kPrepareTable = {&HandlerEntry<&ScrollRect::HandleInitializePotentialDrag>};
const DragBeginReceiverVTable kBeginTable = {&HandlerEntry<&ScrollRect::HandleBeginDrag>};
const DragReceiverVTable kDragTable = {&HandlerEntry<&ScrollRect::HandleDrag>};
const DragEndReceiverVTable kEndTable = {&HandlerEntry<&ScrollRect::HandleEndDrag>};
const ScrollReceiverVTable kScrollTable = {&HandlerEntry<&ScrollRect::HandleScroll>};

void ConstructScrollRect(ManagedObject* self)
{
    ScrollRect::Construct(self);
}
}  // namespace

const ScrollRectVTable kScrollRectTable = [] {
    ScrollRectVTable table = {};
    static_cast<UIComponentVTable&>(table) = kUIComponentTable;
    table.OnEnable = &ScrollRect::OnEnableHook;
    table.OnDisable = &ScrollRect::OnDisableHook;
    table.OnRectTransformDimensionsChange = &ScrollRect::OnRectTransformDimensionsChangeHook;
    table.MoveContentTo = &ScrollRect::MoveContentToBase;
    table.IsActive = &ScrollRect::IsActiveBase;
    return table;
}();

void ScrollRectEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<ScrollRectEvent*>(self)->Construct();
}

void ScrollRect::Construct(ManagedObject* self)
{
    ScrollRect* view = Self(self);
    view->m_Horizontal = ::Bool::From(true);
    view->m_Vertical = ::Bool::From(true);
    view->m_MovementType = MovementMode::Elastic;
    view->m_Elasticity = 0.1f;
    view->m_Inertia = ::Bool::From(true);
    view->m_DecelerationRate = 0.135f;
    view->m_ScrollSensitivity = 1.0f;
    view->m_OnValueChanged = static_cast<ScrollRectEvent*>(mr::ObjectNewConstructed(mr::ClassOf<ScrollRectEvent>()));
    view->cornerBuffer = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 4));
}

// --- Properties ---

void ScrollRect::SetViewport(RectTransform* value)
{
    m_Viewport = value;
    MarkCachingDirty();
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* value)
{
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->GetOnValueChanged()->RemoveListener(ListenerFor(this, 0));
    m_HorizontalScrollbar = value;
    if (Alive(m_HorizontalScrollbar))
        m_HorizontalScrollbar->GetOnValueChanged()->AddListener(ListenerFor(this, 0));
    MarkCachingDirty();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* value)
{
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->GetOnValueChanged()->RemoveListener(ListenerFor(this, 1));
    m_VerticalScrollbar = value;
    if (Alive(m_VerticalScrollbar))
        m_VerticalScrollbar->GetOnValueChanged()->AddListener(ListenerFor(this, 1));
    MarkCachingDirty();
}

void ScrollRect::SetHorizontalScrollbarVisibility(ScrollbarVisibilityMode value)
{
    m_HorizontalScrollbarVisibility = value;
    MarkCachingDirty();
}

void ScrollRect::SetVerticalScrollbarVisibility(ScrollbarVisibilityMode value)
{
    m_VerticalScrollbarVisibility = value;
    MarkCachingDirty();
}

void ScrollRect::SetHorizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    MarkLayoutDirty();
}

void ScrollRect::SetVerticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    MarkLayoutDirty();
}

RectTransform* ScrollRect::GetViewRect()
{
    if (!Alive(viewRectCache))
        viewRectCache = m_Viewport;
    if (!Alive(viewRectCache))
        viewRectCache = mr::Cast<RectTransform>(get_transform());
    return viewRectCache;
}

RectTransform* ScrollRect::GetRectTransform()
{
    if (!Alive(rectCache))
        rectCache = GetComponent<RectTransform>();
    return rectCache;
}

::Bool ScrollRect::IsActive()
{
    return ScrollTable()->IsActive(this);
}

::Bool ScrollRect::IsActiveBase(ScrollRect* self)
{
    return ::Bool::From(self->IsActiveAndEnabled().IsTrue() && self->m_Content != nullptr);
}

void ScrollRect::MarkLayoutDirty()
{
    if (IsActive().IsTrue())
        LayoutRebuildEntry::MarkLayoutForRebuild(GetRectTransform());
}

void ScrollRect::MarkCachingDirty()
{
    if (!IsActive().IsTrue())
        return;
    CanvasRebuildQueue::QueueLayoutRebuild(static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(this)));
    LayoutRebuildEntry::MarkLayoutForRebuild(GetRectTransform());
}

// --- Boxes and offsets ---

Bounds ScrollRect::GetContentBounds()
{
    if (m_Content == nullptr)
        return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    m_Content->FillWorldCornerPoints(cornerBuffer);
    const Matrix4x4 toView = GetViewRect()->get_worldToLocalMatrix();
    const float big = std::numeric_limits<float>::max();
    Vector3 min(big, big, big);
    Vector3 max(-big, -big, -big);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 corner = toView.TransformPoint(cornerBuffer->Get(i));
        min = Vector3::ComponentMin(corner, min);
        max = Vector3::ComponentMax(corner, max);
    }
    Bounds bounds(min, Vector3(0.0f, 0.0f, 0.0f));
    bounds.Encapsulate(max);
    return bounds;
}

void ScrollRect::UpdateBounds()
{
    viewBounds = RectBounds(GetViewRect()->get_rect());
    contentBounds = GetContentBounds();
    if (m_Content == nullptr)
        return;
    // Content smaller than the view is padded to the view's size, growing
    // away from its pivot.
    Vector3 contentSize = contentBounds.GetSize();
    Vector3 contentCentre = contentBounds.GetCenter();
    const Vector2 pivot = m_Content->get_pivot();
    const Vector3 excess = viewBounds.GetSize() - contentSize;
    if (excess.x > 0.0f)
    {
        contentCentre.x -= excess.x * (pivot.x - 0.5f);
        contentSize.x = viewBounds.GetSize().x;
    }
    if (excess.y > 0.0f)
    {
        contentCentre.y -= excess.y * (pivot.y - 0.5f);
        contentSize.y = viewBounds.GetSize().y;
    }
    contentBounds.SetSize(contentSize);
    contentBounds.SetCenter(contentCentre);
}

Vector2 ScrollRect::ComputeOffset(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (m_MovementType == MovementMode::Unrestricted)
        return offset;
    Vector2 min = Plane(contentBounds.GetMin());
    Vector2 max = Plane(contentBounds.GetMax());
    const Vector2 viewMin = Plane(viewBounds.GetMin());
    const Vector2 viewMax = Plane(viewBounds.GetMax());
    if (m_Horizontal.IsTrue())
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical.IsTrue())
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

float ScrollRect::RubberBandDelta(float overStretching, float viewSize)
{
    // A view without a finite positive size has no rubber band (the
    // division would make the content's position NaN).
    if (!(viewSize > 0.0f) || !std::isfinite(viewSize))
        return 0.0f;
    const float sign = overStretching < 0.0f ? -1.0f : 1.0f;
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::MoveContentTo(Vector2 position)
{
    ScrollTable()->MoveContentTo(this, position);
}

void ScrollRect::MoveContentToBase(ScrollRect* self, Vector2 position)
{
    RectTransform* content = mr::CheckNull(self->m_Content);
    const Vector2 current = content->get_anchoredPosition();
    if (!self->m_Horizontal.IsTrue())
        position.x = current.x;
    if (!self->m_Vertical.IsTrue())
        position.y = current.y;
    if (position != current)
    {
        content->set_anchoredPosition(position);
        self->UpdateBounds();
    }
}

void ScrollRect::EnsureLayoutBuilt()
{
    if (!hasRebuiltLayout.IsTrue() && !CanvasRebuildQueue::IsRunningLayoutPass().IsTrue())
        Canvas::ForceUpdateCanvases();
}

void ScrollRect::UpdatePrevData()
{
    prevPosition = m_Content == nullptr ? Vector2(0.0f, 0.0f) : m_Content->get_anchoredPosition();
    prevViewBounds = viewBounds;
    prevContentBounds = contentBounds;
}

// --- Normalised position ---

float ScrollRect::GetHorizontalNormalizedPosition()
{
    UpdateBounds();
    const float contentSize = contentBounds.GetSize().x;
    const float viewSize = viewBounds.GetSize().x;
    if (contentSize <= viewSize)
        return viewBounds.GetMin().x > contentBounds.GetMin().x ? 1.0f : 0.0f;
    return (viewBounds.GetMin().x - contentBounds.GetMin().x) / (contentSize - viewSize);
}

float ScrollRect::GetVerticalNormalizedPosition()
{
    UpdateBounds();
    const float contentSize = contentBounds.GetSize().y;
    const float viewSize = viewBounds.GetSize().y;
    if (contentSize <= viewSize)
        return viewBounds.GetMin().y > contentBounds.GetMin().y ? 1.0f : 0.0f;
    return (viewBounds.GetMin().y - contentBounds.GetMin().y) / (contentSize - viewSize);
}

Vector2 ScrollRect::GetNormalizedPosition()
{
    const float x = GetHorizontalNormalizedPosition();
    return Vector2(x, GetVerticalNormalizedPosition());
}

void ScrollRect::SetNormalizedPosition(Vector2 value)
{
    SetNormalizedPositionOnAxis(value.x, 0);
    SetNormalizedPositionOnAxis(value.y, 1);
}

void ScrollRect::SetNormalizedPositionOnAxis(float value, int32_t axis)
{
    // Without content there is nothing to place (a linked scrollbar's event
    // from the layout pass of a view whose content comes later).
    RectTransform* content = m_Content;
    if (content == nullptr)
        return;
    EnsureLayoutBuilt();
    UpdateBounds();
    const float hidden = contentBounds.GetSize().GetComponent(axis) - viewBounds.GetSize().GetComponent(axis);
    const float wantedMin = viewBounds.GetMin().GetComponent(axis) - value * hidden;
    Vector3 local = content->get_localPosition();
    const float current = local.GetComponent(axis);
    const float wanted = current + wantedMin - contentBounds.GetMin().GetComponent(axis);
    if (std::fabs(current - wanted) > 0.0001f)
    {
        local.SetComponent(axis, wanted);
        content->set_localPosition(local);
        velocity.SetComponent(axis, 0.0f);
        UpdateBounds();
    }
}

// --- Scrollbars and layout ---

void ScrollRect::UpdateCachedData()
{
    Transform* own = get_transform();
    hScrollbarRect = m_HorizontalScrollbar == nullptr ? nullptr : mr::As<RectTransform>(m_HorizontalScrollbar->get_transform());
    vScrollbarRect = m_VerticalScrollbar == nullptr ? nullptr : mr::As<RectTransform>(m_VerticalScrollbar->get_transform());
    const bool viewIsChild = GetViewRect()->GetParent() == own;
    const bool hIsChild = hScrollbarRect == nullptr || hScrollbarRect->GetParent() == own;
    const bool vIsChild = vScrollbarRect == nullptr || vScrollbarRect->GetParent() == own;
    const bool allChildren = viewIsChild && hIsChild && vIsChild;
    hScrollbarExpand = ::Bool::From(allChildren && hScrollbarRect != nullptr &&
                                    m_HorizontalScrollbarVisibility == ScrollbarVisibilityMode::AutoHideAndExpandView);
    vScrollbarExpand = ::Bool::From(allChildren && vScrollbarRect != nullptr &&
                                    m_VerticalScrollbarVisibility == ScrollbarVisibilityMode::AutoHideAndExpandView);
    hScrollbarHeight = hScrollbarRect == nullptr ? 0.0f : hScrollbarRect->get_rect().GetHeight();
    vScrollbarWidth = vScrollbarRect == nullptr ? 0.0f : vScrollbarRect->get_rect().GetWidth();
}

::Bool ScrollRect::HorizontalScrollingNeeded()
{
    if (!Application::get_isPlaying().IsTrue())
        return ::Bool::From(true);
    return ::Bool::From(contentBounds.GetSize().x > viewBounds.GetSize().x + 0.01f);
}

::Bool ScrollRect::VerticalScrollingNeeded()
{
    if (!Application::get_isPlaying().IsTrue())
        return ::Bool::From(true);
    return ::Bool::From(contentBounds.GetSize().y > viewBounds.GetSize().y + 0.01f);
}

void ScrollRect::UpdateScrollbarVisibility()
{
    if (Alive(m_VerticalScrollbar) && m_VerticalScrollbarVisibility != ScrollbarVisibilityMode::Permanent)
    {
        GameObject* object = m_VerticalScrollbar->get_gameObject();
        const bool needed = VerticalScrollingNeeded().IsTrue();
        if (object->get_activeSelf().IsTrue() != needed)
            object->SetActive(::Bool::From(needed));
    }
    if (Alive(m_HorizontalScrollbar) && m_HorizontalScrollbarVisibility != ScrollbarVisibilityMode::Permanent)
    {
        GameObject* object = m_HorizontalScrollbar->get_gameObject();
        const bool needed = HorizontalScrollingNeeded().IsTrue();
        if (object->get_activeSelf().IsTrue() != needed)
            object->SetActive(::Bool::From(needed));
    }
}

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    if (Alive(m_HorizontalScrollbar))
    {
        const float contentWidth = contentBounds.GetSize().x;
        m_HorizontalScrollbar->SetSize(
            contentWidth > 0.0f ? Mathf::ClampUnit((viewBounds.GetSize().x - std::fabs(offset.x)) / contentWidth) : 1.0f);
        m_HorizontalScrollbar->SetValue(GetHorizontalNormalizedPosition());
    }
    if (Alive(m_VerticalScrollbar))
    {
        const float contentHeight = contentBounds.GetSize().y;
        m_VerticalScrollbar->SetSize(
            contentHeight > 0.0f ? Mathf::ClampUnit((viewBounds.GetSize().y - std::fabs(offset.y)) / contentHeight) : 1.0f);
        m_VerticalScrollbar->SetValue(GetVerticalNormalizedPosition());
    }
}

void ScrollRect::Rebuild(RebuildStage stage)
{
    if (stage == RebuildStage::LayoutPrepare)
        UpdateCachedData();
    if (stage == RebuildStage::LayoutFinalize)
    {
        UpdateBounds();
        UpdateScrollbars(Vector2(0.0f, 0.0f));
        UpdatePrevData();
        hasRebuiltLayout = ::Bool::From(true);
    }
}

void ScrollRect::SetLayoutHorizontal()
{
    driveTracker.Clear();
    RectTransform* view = GetViewRect();
    auto takeBoxes = [&] {
        viewBounds = RectBounds(view->get_rect());
        contentBounds = GetContentBounds();
    };
    if (hScrollbarExpand.IsTrue() || vScrollbarExpand.IsTrue())
    {
        driveTracker.Add(this, view, kDrivesView);
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        if (m_Content != nullptr)
            LayoutRebuildEntry::ForceRebuildImmediate(m_Content);
        takeBoxes();
    }
    if (vScrollbarExpand.IsTrue() && VerticalScrollingNeeded().IsTrue())
    {
        view->set_sizeDelta(Vector2(-(vScrollbarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
        // The narrower view may make the content taller.
        if (m_Content != nullptr)
            LayoutRebuildEntry::ForceRebuildImmediate(m_Content);
        takeBoxes();
    }
    if (hScrollbarExpand.IsTrue() && HorizontalScrollingNeeded().IsTrue())
    {
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(hScrollbarHeight + m_HorizontalScrollbarSpacing)));
        takeBoxes();
    }
    // The horizontal bar took its room after the vertical test found no
    // need: the content may be too tall now.
    if (vScrollbarExpand.IsTrue() && VerticalScrollingNeeded().IsTrue() && view->get_sizeDelta().x == 0.0f &&
        view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(-(vScrollbarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
}

void ScrollRect::SetLayoutVertical()
{
    UpdateScrollbarLayout();
    viewBounds = RectBounds(GetViewRect()->get_rect());
    contentBounds = GetContentBounds();
}

void ScrollRect::UpdateScrollbarLayout()
{
    if (vScrollbarExpand.IsTrue() && Alive(m_HorizontalScrollbar) && hScrollbarRect != nullptr)
    {
        driveTracker.Add(this, hScrollbarRect, kDrivesAnchorMinX | kDrivesAnchorMaxX | kDrivesSizeX | kDrivesAnchoredX);
        hScrollbarRect->set_anchorMin(Vector2(0.0f, hScrollbarRect->get_anchorMin().y));
        hScrollbarRect->set_anchorMax(Vector2(1.0f, hScrollbarRect->get_anchorMax().y));
        hScrollbarRect->set_anchoredPosition(Vector2(0.0f, hScrollbarRect->get_anchoredPosition().y));
        const float width = VerticalScrollingNeeded().IsTrue() ? -(vScrollbarWidth + m_VerticalScrollbarSpacing) : 0.0f;
        hScrollbarRect->set_sizeDelta(Vector2(width, hScrollbarRect->get_sizeDelta().y));
    }
    if (hScrollbarExpand.IsTrue() && Alive(m_VerticalScrollbar) && vScrollbarRect != nullptr)
    {
        driveTracker.Add(this, vScrollbarRect, kDrivesAnchorMinY | kDrivesAnchorMaxY | kDrivesSizeY | kDrivesAnchoredY);
        vScrollbarRect->set_anchorMin(Vector2(vScrollbarRect->get_anchorMin().x, 0.0f));
        vScrollbarRect->set_anchorMax(Vector2(vScrollbarRect->get_anchorMax().x, 1.0f));
        vScrollbarRect->set_anchoredPosition(Vector2(vScrollbarRect->get_anchoredPosition().x, 0.0f));
        const float height = HorizontalScrollingNeeded().IsTrue() ? -(hScrollbarHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        vScrollbarRect->set_sizeDelta(Vector2(vScrollbarRect->get_sizeDelta().x, height));
    }
}

// --- The frame ---

void ScrollRect::LateUpdate()
{
    if (m_Content == nullptr)
        return;
    EnsureLayoutBuilt();
    UpdateScrollbarVisibility();
    UpdateBounds();
    const float dt = Time::get_unscaledDeltaTime();
    const Vector2 offset = ComputeOffset(Vector2(0.0f, 0.0f));
    const Vector2 zero(0.0f, 0.0f);
    // A frame of no length moves nothing by inertia and estimates no
    // velocity (the estimate divides by the frame time).
    const bool timeMoved = dt > 0.0f;
    if (timeMoved && !dragging.IsTrue() && (offset != zero || velocity != zero))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == MovementMode::Elastic && offset.GetComponent(axis) != 0.0f)
            {
                float speed = velocity.GetComponent(axis);
                const float current = m_Content->get_anchoredPosition().GetComponent(axis);
                position.SetComponent(axis, Mathf::DampTowards(current, current + offset.GetComponent(axis), speed, m_Elasticity,
                                                               std::numeric_limits<float>::infinity(), dt));
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocity.SetComponent(axis, speed);
            }
            else if (m_Inertia.IsTrue())
            {
                float speed = velocity.GetComponent(axis) * Mathf::Pow(m_DecelerationRate, dt);
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                velocity.SetComponent(axis, speed);
                position.SetComponent(axis, position.GetComponent(axis) + speed * dt);
            }
            else
            {
                velocity.SetComponent(axis, 0.0f);
            }
        }
        if (velocity != zero)
        {
            if (m_MovementType == MovementMode::Clamped)
            {
                const Vector2 clampOffset = ComputeOffset(position - m_Content->get_anchoredPosition());
                position = position + clampOffset;
            }
            MoveContentTo(position);
        }
    }
    if (dragging.IsTrue() && m_Inertia.IsTrue() && timeMoved)
    {
        const Vector2 newVelocity = (m_Content->get_anchoredPosition() - prevPosition) / dt;
        velocity = Vector2::Lerp(velocity, newVelocity, dt * 10.0f);
    }
    if (viewBounds != prevViewBounds || contentBounds != prevContentBounds || m_Content->get_anchoredPosition() != prevPosition)
    {
        UpdateScrollbars(offset);
        m_OnValueChanged->Invoke(GetNormalizedPosition());
        UpdatePrevData();
    }
}

// --- Handlers ---

void ScrollRect::HandleInitializePotentialDrag(PointerEventRecord* record)
{
    if (IsPrimaryButton(record))
        velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::HandleBeginDrag(PointerEventRecord* record)
{
    if (!IsPrimaryButton(record) || !IsActive().IsTrue())
        return;
    UpdateBounds();
    pointerStartCursor = Vector2(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(GetViewRect(), record->position, record->GetPressCamera(),
                                                             pointerStartCursor);
    contentStartPosition = m_Content->get_anchoredPosition();
    dragging = ::Bool::From(true);
}

void ScrollRect::HandleDrag(PointerEventRecord* record)
{
    if (!IsPrimaryButton(record) || !IsActive().IsTrue())
        return;
    Vector2 cursor(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(GetViewRect(), record->position, record->GetPressCamera(), cursor)
             .IsTrue())
        return;
    UpdateBounds();
    Vector2 position = contentStartPosition + (cursor - pointerStartCursor);
    const Vector2 offset = ComputeOffset(position - m_Content->get_anchoredPosition());
    position = position + offset;
    if (m_MovementType == MovementMode::Elastic)
    {
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (offset.GetComponent(axis) != 0.0f)
                position.SetComponent(axis, position.GetComponent(axis) -
                                                RubberBandDelta(offset.GetComponent(axis), viewBounds.GetSize().GetComponent(axis)));
        }
    }
    MoveContentTo(position);
}

void ScrollRect::HandleEndDrag(PointerEventRecord* record)
{
    if (IsPrimaryButton(record))
        dragging = ::Bool::From(false);
}

void ScrollRect::HandleScroll(PointerEventRecord* record)
{
    mr::CheckNull(record);
    if (!IsActive().IsTrue())
        return;
    EnsureLayoutBuilt();
    UpdateBounds();
    Vector2 delta = record->scrollAmount;
    delta.y = -delta.y;
    if (m_Vertical.IsTrue() && !m_Horizontal.IsTrue())
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal.IsTrue() && !m_Vertical.IsTrue())
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const Vector2 anchored = m_Content->get_anchoredPosition();
    Vector2 position = anchored + delta * m_ScrollSensitivity;
    if (m_MovementType == MovementMode::Clamped)
        position = position + ComputeOffset(position - anchored);
    MoveContentTo(position);
    UpdateBounds();
}

// --- Hooks ---

void ScrollRect::OnEnableHook(UIComponent* self)
{
    ScrollRect* view = Self(self);
    if (Alive(view->m_HorizontalScrollbar))
        view->m_HorizontalScrollbar->GetOnValueChanged()->AddListener(ListenerFor(view, 0));
    if (Alive(view->m_VerticalScrollbar))
        view->m_VerticalScrollbar->GetOnValueChanged()->AddListener(ListenerFor(view, 1));
    CanvasRebuildQueue::QueueLayoutRebuild(static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(view)));
}

void ScrollRect::OnDisableHook(UIComponent* self)
{
    ScrollRect* view = Self(self);
    CanvasRebuildQueue::DequeueElement(static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(view)));
    if (Alive(view->m_HorizontalScrollbar))
        view->m_HorizontalScrollbar->GetOnValueChanged()->RemoveListener(ListenerFor(view, 0));
    if (Alive(view->m_VerticalScrollbar))
        view->m_VerticalScrollbar->GetOnValueChanged()->RemoveListener(ListenerFor(view, 1));
    view->hasRebuiltLayout = ::Bool::From(false);
    view->driveTracker.Clear();
    view->velocity = Vector2(0.0f, 0.0f);
    LayoutRebuildEntry::MarkLayoutForRebuild(view->GetRectTransform());
}

void ScrollRect::OnRectTransformDimensionsChangeHook(UIComponent* self)
{
    Self(self)->MarkLayoutDirty();
}

void AddScrollRectClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<MovementMode>();
    assembly.Add<ScrollbarVisibilityMode>();
    assembly.Add<ScrollRectEvent>();
    assembly.Add<ScrollRect>();
}

const IRebuildableElementVTable* ScrollRectElementTable() { return &kElementTable; }
const ILayoutInputVTable* ScrollRectInputTable() { return &kInputTable; }
const ILayoutDriverVTable* ScrollRectDriverTable() { return &kDriverTable; }
const DragPrepareReceiverVTable* ScrollRectPrepareTable() { return &kPrepareTable; }
const DragBeginReceiverVTable* ScrollRectBeginTable() { return &kBeginTable; }
const DragReceiverVTable* ScrollRectDragTable() { return &kDragTable; }
const DragEndReceiverVTable* ScrollRectEndTable() { return &kEndTable; }
const ScrollReceiverVTable* ScrollRectScrollTable() { return &kScrollTable; }
void (*ScrollRectConstructor())(ManagedObject*) { return &ConstructScrollRect; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::MovementMode)
{
    typedef QuarnEngine::UI::MovementMode M;
    builder.Name("QuarnEngine.UI", "MovementMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("Unrestricted", M::Unrestricted).Value("Elastic", M::Elastic).Value("Clamped", M::Clamped);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarVisibilityMode)
{
    typedef QuarnEngine::UI::ScrollbarVisibilityMode M;
    builder.Name("QuarnEngine.UI", "ScrollbarVisibilityMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("Permanent", M::Permanent).Value("AutoHide", M::AutoHide);
    builder.Value("AutoHideAndExpandView", M::AutoHideAndExpandView);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ScrollRectEvent)
{
    builder.Name("QuarnEngine.UI", "ScrollRectEvent").Base<QuarnEngine::Events::SerializedEventOf<QuarnEngine::Vector2>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::ScrollRectEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ScrollRect)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::ScrollRect S;
    typedef ui::ScrollRectVTable V;
    builder.Name("QuarnEngine.UI", "ScrollRect").Base<ui::UIComponent>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Scroll Rect", 37);
    builder.VTable(&ui::kScrollRectTable);
    builder.Constructor(ui::ScrollRectConstructor());
    builder.Field("m_Content", &S::m_Content).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Horizontal", &S::m_Horizontal).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Vertical", &S::m_Vertical).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_MovementType", &S::m_MovementType).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Elasticity", &S::m_Elasticity).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Inertia", &S::m_Inertia).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_DecelerationRate", &S::m_DecelerationRate).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ScrollSensitivity", &S::m_ScrollSensitivity).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Viewport", &S::m_Viewport).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_HorizontalScrollbar", &S::m_HorizontalScrollbar).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalScrollbar", &S::m_VerticalScrollbar).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_HorizontalScrollbarVisibility", &S::m_HorizontalScrollbarVisibility).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalScrollbarVisibility", &S::m_VerticalScrollbarVisibility).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_HorizontalScrollbarSpacing", &S::m_HorizontalScrollbarSpacing).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_VerticalScrollbarSpacing", &S::m_VerticalScrollbarSpacing).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OnValueChanged", &S::m_OnValueChanged).Attribute<QuarnEngine::SerializeField>();
    builder.Field("pointerStartCursor", &S::pointerStartCursor).Field("contentStartPosition", &S::contentStartPosition);
    builder.Field("viewRectCache", &S::viewRectCache).Field("contentBounds", &S::contentBounds).Field("viewBounds", &S::viewBounds);
    builder.Field("velocity", &S::velocity).Field("dragging", &S::dragging).Field("prevPosition", &S::prevPosition);
    builder.Field("prevContentBounds", &S::prevContentBounds).Field("prevViewBounds", &S::prevViewBounds);
    builder.Field("hasRebuiltLayout", &S::hasRebuiltLayout);
    builder.Field("hScrollbarExpand", &S::hScrollbarExpand).Field("vScrollbarExpand", &S::vScrollbarExpand);
    builder.Field("hScrollbarHeight", &S::hScrollbarHeight).Field("vScrollbarWidth", &S::vScrollbarWidth);
    builder.Field("rectCache", &S::rectCache).Field("hScrollbarRect", &S::hScrollbarRect).Field("vScrollbarRect", &S::vScrollbarRect);
    builder.Field("driveTracker", &S::driveTracker).Field("cornerBuffer", &S::cornerBuffer);
    builder.Method("GetContent", &S::GetContent).Method("SetContent", &S::SetContent);
    builder.Method("GetHorizontal", &S::GetHorizontal).Method("SetHorizontal", &S::SetHorizontal);
    builder.Method("GetVertical", &S::GetVertical).Method("SetVertical", &S::SetVertical);
    builder.Method("GetMovementType", &S::GetMovementType).Method("SetMovementType", &S::SetMovementType);
    builder.Method("GetElasticity", &S::GetElasticity).Method("SetElasticity", &S::SetElasticity);
    builder.Method("GetInertia", &S::GetInertia).Method("SetInertia", &S::SetInertia);
    builder.Method("GetDecelerationRate", &S::GetDecelerationRate).Method("SetDecelerationRate", &S::SetDecelerationRate);
    builder.Method("GetScrollSensitivity", &S::GetScrollSensitivity).Method("SetScrollSensitivity", &S::SetScrollSensitivity);
    builder.Method("GetViewport", &S::GetViewport).Method("SetViewport", &S::SetViewport);
    builder.Method("GetHorizontalScrollbar", &S::GetHorizontalScrollbar).Method("SetHorizontalScrollbar", &S::SetHorizontalScrollbar);
    builder.Method("GetVerticalScrollbar", &S::GetVerticalScrollbar).Method("SetVerticalScrollbar", &S::SetVerticalScrollbar);
    builder.Method("GetHorizontalScrollbarVisibility", &S::GetHorizontalScrollbarVisibility);
    builder.Method("SetHorizontalScrollbarVisibility", &S::SetHorizontalScrollbarVisibility);
    builder.Method("GetVerticalScrollbarVisibility", &S::GetVerticalScrollbarVisibility);
    builder.Method("SetVerticalScrollbarVisibility", &S::SetVerticalScrollbarVisibility);
    builder.Method("GetHorizontalScrollbarSpacing", &S::GetHorizontalScrollbarSpacing);
    builder.Method("SetHorizontalScrollbarSpacing", &S::SetHorizontalScrollbarSpacing);
    builder.Method("GetVerticalScrollbarSpacing", &S::GetVerticalScrollbarSpacing);
    builder.Method("SetVerticalScrollbarSpacing", &S::SetVerticalScrollbarSpacing);
    builder.Method("GetOnValueChanged", &S::GetOnValueChanged).Method("SetOnValueChanged", &S::SetOnValueChanged);
    builder.Method("GetVelocity", &S::GetVelocity).Method("SetVelocity", &S::SetVelocity).Method("StopMovement", &S::StopMovement);
    builder.Method("GetViewRect", &S::GetViewRect, kMethodAttrFamily).Method("GetRectTransform", &S::GetRectTransform, kMethodAttrPrivate);
    builder.Method("MarkLayoutDirty", &S::MarkLayoutDirty, kMethodAttrFamily);
    builder.Method("MarkCachingDirty", &S::MarkCachingDirty, kMethodAttrPrivate);
    builder.Method("GetHorizontalNormalizedPosition", &S::GetHorizontalNormalizedPosition);
    builder.Method("GetVerticalNormalizedPosition", &S::GetVerticalNormalizedPosition);
    builder.Method("GetNormalizedPosition", &S::GetNormalizedPosition);
    builder.Method("SetHorizontalNormalizedPosition", &S::SetHorizontalNormalizedPosition);
    builder.Method("SetVerticalNormalizedPosition", &S::SetVerticalNormalizedPosition);
    builder.Method("SetNormalizedPosition", &S::SetNormalizedPosition);
    builder.Method("SetNormalizedPositionOnAxis", &S::SetNormalizedPositionOnAxis, kMethodAttrFamily);
    builder.Method("GetContentBounds", &S::GetContentBounds, kMethodAttrPrivate);
    builder.Method("UpdateBounds", &S::UpdateBounds, kMethodAttrFamily).Method("ComputeOffset", &S::ComputeOffset, kMethodAttrPrivate);
    builder.Method("RubberBandDelta", &S::RubberBandDelta, kMethodAttrPrivate);
    builder.Method("EnsureLayoutBuilt", &S::EnsureLayoutBuilt, kMethodAttrPrivate);
    builder.Method("UpdatePrevData", &S::UpdatePrevData, kMethodAttrFamily);
    builder.Method("UpdateCachedData", &S::UpdateCachedData, kMethodAttrPrivate);
    builder.Method("UpdateScrollbarVisibility", &S::UpdateScrollbarVisibility, kMethodAttrPrivate);
    builder.Method("UpdateScrollbars", &S::UpdateScrollbars, kMethodAttrPrivate);
    builder.Method("UpdateScrollbarLayout", &S::UpdateScrollbarLayout, kMethodAttrPrivate);
    builder.Method("HorizontalScrollingNeeded", &S::HorizontalScrollingNeeded, kMethodAttrPrivate);
    builder.Method("VerticalScrollingNeeded", &S::VerticalScrollingNeeded, kMethodAttrPrivate);
    builder.Method("Rebuild", &S::Rebuild).Method("SetLayoutHorizontal", &S::SetLayoutHorizontal);
    builder.Method("SetLayoutVertical", &S::SetLayoutVertical);
    builder.Method("LateUpdate", &S::LateUpdate, kMethodAttrFamily);
    builder.Virtual("MoveContentTo", &V::MoveContentTo).Virtual("IsActive", &V::IsActive);
    builder.Method("HandleInitializePotentialDrag", &S::HandleInitializePotentialDrag);
    builder.Method("HandleBeginDrag", &S::HandleBeginDrag).Method("HandleDrag", &S::HandleDrag);
    builder.Method("HandleEndDrag", &S::HandleEndDrag).Method("HandleScroll", &S::HandleScroll);
    ui::ImplementReceiverMarker(builder);
    ui::ImplementReceiver<ui::UIEventKind::DragPrepare>(builder, ui::ScrollRectPrepareTable());
    ui::ImplementReceiver<ui::UIEventKind::DragBegin>(builder, ui::ScrollRectBeginTable());
    ui::ImplementReceiver<ui::UIEventKind::Drag>(builder, ui::ScrollRectDragTable());
    ui::ImplementReceiver<ui::UIEventKind::DragEnd>(builder, ui::ScrollRectEndTable());
    ui::ImplementReceiver<ui::UIEventKind::Scroll>(builder, ui::ScrollRectScrollTable());
    builder.Implements<ui::IRebuildableElement>(ui::ScrollRectElementTable());
    builder.Implements<ui::ILayoutInput>(ui::ScrollRectInputTable());
    builder.Implements<ui::ILayoutDriver>(ui::ScrollRectDriverTable());
    builder.Implements<ui::ILayoutGroupDriver>();
}
