// ScrollRect ("QuarnEngine.UI.ScrollRect", menu "UI/Scroll Rect"): moves a
// content rect transform inside a view rect (the viewport, else its own
// rect) by primary-button drags and scroll-wheel events, with elastic,
// clamped or unrestricted movement, inertia after a drag and two optional
// linked scrollbars.
//
// Each LateUpdate it runs any pending layout once, shows or hides the
// auto-hiding scrollbars, springs an elastic overscroll back by smooth-damp
// (speeds below 1 snap to 0), lets the content coast with the velocity
// decaying by the deceleration rate per second, tracks the velocity while
// dragging, and, when the content or either box moved since the last
// report, sizes the scrollbars and raises onValueChanged with the
// normalised position (0 at the left or bottom end, 1 at the right or top).
// A frame whose unscaled time is not above 0 estimates no velocity and
// coasts nowhere.
//
// In the layout passes it is a group driver of the view and the scrollbars:
// in AutoHideAndExpandView mode (when the view and both scrollbars are its
// children) the view fills the scroll view and gives a needed scrollbar its
// room, and the other scrollbar stretches along the view. As a layout input
// it answers -1 for every size and the priority.
//
// The scrollbars' value events set the normalised position through
// listeners the scroll view adds on enable and by the scrollbar setters;
// the position moves only for a change above 0.0001, which settles the
// loop. Main thread only.
#pragma once

#include "ScriptingAPI/SerializedEvents.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/UIComponent.h"

namespace QuarnEngine::UI
{
enum class MovementMode : int32_t
{
    Unrestricted = 0,
    Elastic = 1,
    Clamped = 2,
};

enum class ScrollbarVisibilityMode : int32_t
{
    Permanent = 0,
    AutoHide = 1,
    AutoHideAndExpandView = 2,
};

struct ScrollRectEvent : Events::SerializedEventOf<Vector2>
{
    static void ConstructEvent(ManagedObject* self);
};

struct ScrollRect;
struct ScrollRectVTable : UIComponentVTable
{
    void (*MoveContentTo)(ScrollRect* self, Vector2 position);
    ::Bool (*IsActive)(ScrollRect* self);
};
extern const ScrollRectVTable kScrollRectTable;

struct ScrollRect : UIComponent
{
    RectTransform* m_Content;
    ::Bool m_Horizontal;
    ::Bool m_Vertical;
    MovementMode m_MovementType;
    float m_Elasticity;
    ::Bool m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    RectTransform* m_Viewport;
    Scrollbar* m_HorizontalScrollbar;
    Scrollbar* m_VerticalScrollbar;
    ScrollbarVisibilityMode m_HorizontalScrollbarVisibility;
    ScrollbarVisibilityMode m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    ScrollRectEvent* m_OnValueChanged;
    Vector2 pointerStartCursor;
    Vector2 contentStartPosition;
    RectTransform* viewRectCache;
    Bounds contentBounds;
    Bounds viewBounds;
    Vector2 velocity;
    ::Bool dragging;
    Vector2 prevPosition;
    Bounds prevContentBounds;
    Bounds prevViewBounds;
    ::Bool hasRebuiltLayout;
    ::Bool hScrollbarExpand;
    ::Bool vScrollbarExpand;
    float hScrollbarHeight;
    float vScrollbarWidth;
    RectTransform* rectCache;
    RectTransform* hScrollbarRect;
    RectTransform* vScrollbarRect;
    RectDriveTracker driveTracker;
    ManagedArrayOf<Vector3>* cornerBuffer;

    static void Construct(ManagedObject* self);
    const ScrollRectVTable* ScrollTable() const { return static_cast<const ScrollRectVTable*>(klass->vtable); }

    // --- Properties ---
    RectTransform* GetContent() const { return m_Content; }
    void SetContent(RectTransform* value) { m_Content = value; }
    ::Bool GetHorizontal() const { return m_Horizontal; }
    void SetHorizontal(::Bool value) { m_Horizontal = value; }
    ::Bool GetVertical() const { return m_Vertical; }
    void SetVertical(::Bool value) { m_Vertical = value; }
    MovementMode GetMovementType() const { return m_MovementType; }
    void SetMovementType(MovementMode value) { m_MovementType = value; }
    float GetElasticity() const { return m_Elasticity; }
    void SetElasticity(float value) { m_Elasticity = value; }
    ::Bool GetInertia() const { return m_Inertia; }
    void SetInertia(::Bool value) { m_Inertia = value; }
    float GetDecelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float value) { m_DecelerationRate = value; }
    float GetScrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float value) { m_ScrollSensitivity = value; }
    RectTransform* GetViewport() const { return m_Viewport; }
    void SetViewport(RectTransform* value);
    Scrollbar* GetHorizontalScrollbar() const { return m_HorizontalScrollbar; }
    void SetHorizontalScrollbar(Scrollbar* value);
    Scrollbar* GetVerticalScrollbar() const { return m_VerticalScrollbar; }
    void SetVerticalScrollbar(Scrollbar* value);
    ScrollbarVisibilityMode GetHorizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibilityMode value);
    ScrollbarVisibilityMode GetVerticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void SetVerticalScrollbarVisibility(ScrollbarVisibilityMode value);
    float GetHorizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float value);
    float GetVerticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float value);
    ScrollRectEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(ScrollRectEvent* value) { m_OnValueChanged = value; }
    Vector2 GetVelocity() const { return velocity; }
    void SetVelocity(Vector2 value) { velocity = value; }
    void StopMovement() { velocity = Vector2(0.0f, 0.0f); }

    RectTransform* GetViewRect();
    RectTransform* GetRectTransform();
    // Through the class's table: the base's active test and a content.
    ::Bool IsActive();
    void MarkLayoutDirty();
    void MarkCachingDirty();

    // --- Normalised position ---
    float GetHorizontalNormalizedPosition();
    float GetVerticalNormalizedPosition();
    Vector2 GetNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
    void SetNormalizedPosition(Vector2 value);
    void SetNormalizedPositionOnAxis(float value, int32_t axis);

    // --- Steps ---
    Bounds GetContentBounds();
    void UpdateBounds();
    Vector2 ComputeOffset(Vector2 delta);
    static float RubberBandDelta(float overStretching, float viewSize);
    // Through the class's table.
    void MoveContentTo(Vector2 position);
    void EnsureLayoutBuilt();
    void UpdatePrevData();
    void UpdateCachedData();
    void UpdateScrollbarVisibility();
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarLayout();
    ::Bool HorizontalScrollingNeeded();
    ::Bool VerticalScrollingNeeded();
    void Rebuild(RebuildStage stage);
    void SetLayoutHorizontal();
    void SetLayoutVertical();
    void LateUpdate();

    // --- Handlers ---
    void HandleInitializePotentialDrag(PointerEventRecord* record);
    void HandleBeginDrag(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleEndDrag(PointerEventRecord* record);
    void HandleScroll(PointerEventRecord* record);

    static void MoveContentToBase(ScrollRect* self, Vector2 position);
    static ::Bool IsActiveBase(ScrollRect* self);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);
    static void OnRectTransformDimensionsChangeHook(UIComponent* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::MovementMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ScrollbarVisibilityMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ScrollRectEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ScrollRect);

namespace QuarnEngine::UI
{
void AddScrollRectClasses(mr::AssemblyBuilder& assembly);
}
