// UI::RectTransform (class 224): the Transform of user-interface objects.
//
// Instead of being placed by its local position alone it is laid out inside
// its parent's rectangle: two anchors (fractions of the parent rectangle), a
// pivot (fraction of its own rectangle), a size delta and an anchored
// position. From these it derives its own rectangle and writes its local x
// and y into the transform hierarchy; position changes made by others (a
// script, physics, animation) are turned back into a new anchored position
// through its "OnTransformChanged" handler. A father that is not a rect
// transform counts as an empty rectangle at its origin.
//
// The local z is never laid out: a curve may drive it through the
// "m_LocalPosition.z" animation binding. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/Transform.h"


struct Rectf
{
    float x;
    float y;
    float width;
    float height;

    // Stored as type "Rectf", class version 2: "x", "y", "width", "height",
    // each a "float".
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    bool operator==(const Rectf& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Rectf& other) const { return !(*this == other); }
};

// What a keep-world re-parenting remembers of a rect transform.
struct RectTransformReparentState
{
    Rectf rect;
    Vector3f worldPosition;
};

namespace UI
{
class RectTransform : public Transform
{
    QUARN_DECLARE_OBJECT_CLASS(RectTransform, Transform, CLASS_RectTransform)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // Result bits of UpdateRect.
    enum : uint32_t
    {
        kLocalPositionUpdated = 1,
        kRectUpdated = 2,
    };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);
    ~RectTransform() override;

    // The transform's awake, then the rectangle (with messages unless the
    // object came from a file, a clone or an activation).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Fits the size (and pivot) to the game object's sprite.
    void ResetFromContext() override;
    void Deactivate(int32_t mode) override;

    // The cached rectangle in the transform's own space (relative to its
    // pivot), recomputed first when dirty.
    const Rectf& GetRect();
    uint32_t UpdateRect(bool sendMessages);
    // This rectangle and, when it changed, those of the child rect
    // transforms; "OnRectTransformDimensionsChange" goes to the deepest
    // changed ones first.
    void UpdateRectAndChildren(bool sendMessages);
    // The rectangle in the parent's local space.
    Rectf ComputeRectInParent();
    // The pivot point of ComputeRectInParent, with the current local z.
    Vector3f PivotPositionFromRect();
    void OnTransformChanged(uint32_t mask);
    void SaveForReparent(RectTransformReparentState& outState);
    void RestoreAfterReparent(const RectTransformReparentState& state, bool sendMessages);
    void SendReapplyDrivenProperties();

    // Layout values. The setters store a value that differs beyond their
    // tolerance (per component |b - a| < max(max(|a|, |b|) x 1e-6, 8e-5)
    // counts as equal) and re-lay out with messages.
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    bool IsRectDirty() const { return m_RectDirty; }
    void SetRectDirty() { m_RectDirty = true; }

    // Driven properties are not tracked in the player: nothing drives a rect
    // transform and the setters keep nothing.
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(uint32_t) {}

    static void RegisterClass();
    // Start-up: the "OnTransformChanged" handler and the animation binding.
    static void InitializeClass();
    static void CleanupClass();

private:
    void UpdateChildRects(bool sendMessages);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty;
};
}  // namespace UI

using UI::RectTransform;

// The managed side a rect transform calls into; installed by the scripting
// layer once its manager exists. Without it nothing is called.
class RectTransformScriptingInterface
{
public:
    virtual ~RectTransformScriptingInterface() {}
    // Calls the managed static "SendReapplyDrivenProperties" of class
    // "RectTransform" with the object's wrapper.
    virtual void SendReapplyDrivenProperties(RectTransform& rectTransform) = 0;
};
RectTransformScriptingInterface* SetRectTransformScriptingInterface(RectTransformScriptingInterface* scripting);
RectTransformScriptingInterface* GetRectTransformScriptingInterface();

// What fitting to a sprite needs of the sprite renderer on the same game
// object; installed by the renderer module.
struct SpriteFitInfo
{
    float rectWidth;
    float rectHeight;
    float pixelsToUnits;
    Vector3f boundsCenter;
    Vector3f boundsExtent;
};
class SpriteFitInterface
{
public:
    virtual ~SpriteFitInterface() {}
    // False when the sprite renderer's sprite reference does not resolve.
    virtual bool GetSpriteFitInfo(Component& spriteRenderer, SpriteFitInfo& outInfo) = 0;
};
SpriteFitInterface* SetSpriteFitInterface(SpriteFitInterface* sprites);
SpriteFitInterface* GetSpriteFitInterface();

// The animation binding of "m_LocalPosition.z"; exposed for tests and for
// the animation module's own checks.
class IAnimationBinding;
const IAnimationBinding* GetRectTransformPropertyBinding();
// The attribute hash the binding stores: CRC-32 of "m_LocalPosition.z".
uint32_t GetRectTransformLocalZAttribute();
