/*
 * Computes a rectangle from anchors, size delta, pivot and the parent's rect, then stores the
 * pivot's place as the local position and the rect relative to that pivot in m_Rect. Setters,
 * loading and reparenting run UpdateRectAndChildren, which goes down the hierarchy while rects
 * change; ComputeRectInParent refreshes a dirty parent first. Moves made from outside come back
 * through OnTransformChanged and are folded into the anchored position. Animation curves drive
 * only local z, which the layout leaves alone.
 */
#include "Runtime/Core/Transform/RectTransform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Core/Transform/TransformFieldTransfer.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
RectTransformScriptingInterface* s_Scripting = nullptr;
SpriteFitInterface* s_SpriteFit = nullptr;

const char kLocalZAttributeName[] = "m_LocalPosition.z";
// The animation module's custom binding type for rect transforms.
constexpr int32_t kRectTransformCustomBinding = 28;

// GenerateBinding stores this value and BindValue compares against it. The length leaves out the
// terminating zero, so 17 characters are hashed.
uint32_t ComputeLocalZAttribute()
{
    return CRC32End(CRC32Update(CRC32Begin(), kLocalZAttributeName, sizeof(kLocalZAttributeName) - 1));
}

RectTransform* AsRectTransform(Object* object)
{
    if (object == nullptr || !ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_RectTransform))
        return nullptr;
    return dynamic_cast<RectTransform*>(object);
}

// Lets curves drive the local z of rect transforms; x and y stay with the
// layout.
class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const AnimationBoundCurve& bound) const override
    {
        RectTransform* rect = AsRectTransform(bound.targetObject);
        return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
    }
    void SetFloatValue(const AnimationBoundCurve& bound, float value) const override
    {
        RectTransform* rect = AsRectTransform(bound.targetObject);
        if (rect == nullptr)
            return;
        Vector3f position = rect->GetLocalPosition();
        if (position.z == value)
            return;
        position.z = value;
        rect->SetLocalPosition(position);
        // Awaking runs the layout, which recomputes x and y from the anchors; UpdateRect copies
        // the old z through, so the value just set survives.
        rect->AwakeFromLoad(kAwakeFromLoadDrivenPropertyReapplied);
    }
    void SetObjectReferenceValue(const AnimationBoundCurve&, InstanceID) const override {}
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override
    {
        if (attributeName == nullptr || std::strcmp(attributeName, kLocalZAttributeName) != 0 ||
            (inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
            return false;
        inOutBinding.attribute = ComputeLocalZAttribute();
        return true;
    }
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override
    {
        return BindAttributeValue(target, binding, outBound,
                                  binding.attribute == ComputeLocalZAttribute() ? kMessageParameterFloat : -1);
    }
    const char* GetAttributeName(const char* name) const override
    {
        return name != nullptr && std::strcmp(name, kLocalZAttributeName) == 0 ? kLocalZAttributeName : "";
    }
    void GetAnimatableAttributeNames(dynamic_array<const char*>& outNames) const override
    {
        outNames.push_back(kLocalZAttributeName);
    }
};

RectTransformPropertyBinding* s_Binding = nullptr;

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

// The layout setters' tolerance: a component counts as unchanged when
// |b - a| < max(max(|a|, |b|) x 1e-6, 8e-5).
bool LayoutValuesEqual(const Vector2f& a, const Vector2f& b)
{
    auto same = [](float x, float y) {
        // The fixed floor rules up to a magnitude of 80 and the relative part above it: at 1000
        // the limit is about 0.001, so 1000 and 1000.0005 count as equal. A NaN makes the
        // comparison false and so counts as a change.
        return std::fabs(y - x) < std::fmax(std::fmax(std::fabs(x), std::fabs(y)) * 1e-6f, 8e-5f);
    };
    return same(a.x, b.x) && same(a.y, b.y);
}

void SendToOwnGameObject(Transform& transform, const MessageIdentifier& message)
{
    MessageData none;
    transform.SendMessage(message, none);
}
}  // namespace

RectTransformScriptingInterface* SetRectTransformScriptingInterface(RectTransformScriptingInterface* scripting)
{
    RectTransformScriptingInterface* previous = s_Scripting;
    s_Scripting = scripting;
    return previous;
}

RectTransformScriptingInterface* GetRectTransformScriptingInterface()
{
    return s_Scripting;
}

SpriteFitInterface* GetSpriteFitInterface()
{
    return s_SpriteFit;
}

SpriteFitInterface* SetSpriteFitInterface(SpriteFitInterface* sprites)
{
    SpriteFitInterface* previous = s_SpriteFit;
    s_SpriteFit = sprites;
    return previous;
}

// The binding keeps no state, so the static probe answers just like the registered one. A pointer
// to the registered one is valid only until CleanupClass.
const IAnimationBinding* GetRectTransformPropertyBinding()
{
    static RectTransformPropertyBinding s_Probe;
    return s_Binding != nullptr ? static_cast<const IAnimationBinding*>(s_Binding) : &s_Probe;
}

uint32_t GetRectTransformLocalZAttribute()
{
    return ComputeLocalZAttribute();
}

namespace UI
{
RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode),
      m_Rect{0.0f, 0.0f, 0.0f, 0.0f},
      m_AnchorMin(0.5f, 0.5f),
      m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f),
      m_RectDirty(true)
{
}

RectTransform::~RectTransform() {}

void RectTransform::RegisterClass()
{
    RegisterObjectClass<RectTransform>(true);
    RegisterAllowedNameConversion(GetClassStringStatic(), "m_Position", "m_AnchoredPosition");
}

void RectTransform::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_RectTransform, kOnTransformChanged, &HandleTransformChanged,
                                   kMessageParameterInt);
    if (IAnimationModule* animation = GetAnimationModuleInterface())
    {
        if (s_Binding == nullptr)
            s_Binding = QUARN_NEW(RectTransformPropertyBinding, kMemAnimation)();
        animation->RegisterCustomBinding(CLASS_RectTransform, kRectTransformCustomBinding, s_Binding);
    }
}

void RectTransform::CleanupClass()
{
    if (s_Binding != nullptr)
    {
        // The module has to drop its pointer before the delete. Nulling s_Binding afterwards lets
        // a later InitializeClass allocate a new binding.
        UnregisterCustomAnimationBinding(CLASS_RectTransform, kRectTransformCustomBinding, s_Binding);
        QUARN_DELETE(s_Binding, kMemAnimation);
        s_Binding = nullptr;
    }
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const AwakeFromLoadMode quiet = kAwakeFromLoadFromFile | kAwakeFromLoadClone | kAwakeFromLoadActivation;
    // Loading from file, cloning and activation pass false here; a mode with none of those bits
    // lays out with messages.
    UpdateRectAndChildren((mode & quiet) == 0);
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::ResetFromContext()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    Component* spriteRenderer = go->GetComponentExactClass(CLASS_SpriteRenderer);
    if (spriteRenderer == nullptr)
        return;
    SpriteFitInfo info;
    // pixelsToUnits is the divisor below, so zero takes the same way out as a missing hook or a
    // failed query: a size of 1 by 1, with the pivot left as it is.
    if (s_SpriteFit == nullptr || !s_SpriteFit->GetSpriteFitInfo(*spriteRenderer, info) || info.pixelsToUnits == 0.0f)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Vector2f size(info.rectWidth / info.pixelsToUnits, info.rectHeight / info.pixelsToUnits);
    SetSizeDelta(size);
    // A 200 by 100 sprite at 100 pixelsToUnits has size (2, 1); with extent (1, 0.5) and centre
    // (0, 0) its pivot is (0.5, 0.5). A zero side skips this division.
    if (size.x != 0.0f && size.y != 0.0f)
        SetPivot(Vector2f((info.boundsExtent.x - info.boundsCenter.x) / size.x,
                          (info.boundsExtent.y - info.boundsCenter.y) / size.y));
}

void RectTransform::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // Only the removal of this single component is announced to the hierarchy.
    if (mode == kWillDestroySingleComponentDeactivate)
    {
        MessageData none;
        BroadcastMessageToHierarchy(kOnRectTransformRemoved, none);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_Scripting != nullptr)
        s_Scripting->SendReapplyDrivenProperties(*this);
}

// ---------------------------------------------------------------------------
// Layout

Rectf RectTransform::ComputeRectInParent()
{
    // Without a rect transform as parent this stays zero, so both anchors fall on the origin and
    // the size is the size delta alone.
    Rectf parent{0.0f, 0.0f, 0.0f, 0.0f};
    Transform* father = GetParent();
    if (father != nullptr && IsRectTransform(*father))
    {
        RectTransform& fatherRect = static_cast<RectTransform&>(*father);
        // Refreshing the parent refreshes its own dirty parent in turn, so a stale chain is solved
        // from the top down.
        if (fatherRect.m_RectDirty)
            fatherRect.UpdateRect(true);
        parent = fatherRect.m_Rect;
    }
    // The parent's rect is relative to its pivot, the origin of its local space, so the result is
    // in the space of this local position. For a parent {-100, -50, 200, 100}, anchors (0, 0) and
    // (1, 1), size delta (-20, -20), a centred pivot and no anchored offset, r.x is -100 + 10 =
    // -90 and r.width is 200 - 20 = 180.
    const float ax = parent.x + parent.width * m_AnchorMin.x;
    const float ay = parent.y + parent.height * m_AnchorMin.y;
    Rectf r;
    r.x = ax + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = ay + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    r.width = (parent.x + parent.width * m_AnchorMax.x) - ax + m_SizeDelta.x;
    r.height = (parent.y + parent.height * m_AnchorMax.y) - ay + m_SizeDelta.y;
    return r;
}

Vector3f RectTransform::PivotPositionFromRect()
{
    const Rectf r = ComputeRectInParent();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

uint32_t RectTransform::UpdateRect(bool sendMessages)
{
    const Rectf r = ComputeRectInParent();
    const Vector3f old = GetLocalPosition();
    const Vector3f position(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, old.z);
    uint32_t result = 0;
    if (position != old)
    {
        SetLocalPosition(position);
        // kSetByEngine marks the move as the layout's own; without a reparenting bit,
        // OnTransformChanged returns at once on it.
        if (sendMessages)
            NotifyTransformChanged(kSetByEngine | kPositionChanged);
        result |= kLocalPositionUpdated;
    }
    // Relative to the pivot, so it tells size and pivot but not place: a centred 100 by 100 rect
    // is {-50, -50, 100, 100} at (0, 0) and at (30, 0) alike.
    const Rectf cached{r.x - position.x, r.y - position.y, r.width, r.height};
    if (cached != m_Rect)
        result |= kRectUpdated;
    m_Rect = cached;
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateChildRects(bool sendMessages)
{
    for (size_t i = 0; i < GetChildrenCount(); ++i)
    {
        Transform& child = GetChild(i);
        if (!IsRectTransform(child))
            continue;
        RectTransform& rect = static_cast<RectTransform&>(child);
        // A child whose cached rect is unchanged ends this branch, since its own children take
        // nothing else from it. A child with both anchors at one point keeps its size when the
        // parent grows, so it is at most moved.
        if ((rect.UpdateRect(true) & kRectUpdated) == 0)
            continue;
        // Descendants come first, so a child's handler runs when the rects below it are up to
        // date.
        rect.UpdateChildRects(sendMessages);
        if (sendMessages)
            SendToOwnGameObject(rect, kOnRectTransformDimensionsChange);
    }
}

void RectTransform::UpdateRectAndChildren(bool sendMessages)
{
    if ((UpdateRect(sendMessages) & kRectUpdated) == 0)
        return;
    UpdateChildRects(sendMessages);
    if (sendMessages)
        SendToOwnGameObject(*this, kOnRectTransformDimensionsChange);
}

// On a dirty rect this getter can move the transform and send the position notice. The reference
// shows later layouts too.
const Rectf& RectTransform::GetRect()
{
    if (m_RectDirty)
        UpdateRect(true);
    return m_Rect;
}

void RectTransform::OnTransformChanged(uint32_t mask)
{
    if ((mask & kReparented) != 0)
    {
        UpdateRectAndChildren(true);
        return;
    }
    if ((mask & kPositionChanged) == 0 || (mask & (kSetByEngine | kSiblingOrderChanged)) != 0)
        return;
    const Rectf r = ComputeRectInParent();
    const Vector3f p = GetLocalPosition();
    // How far the transform stands from where the anchors put it. The anchored position adds to
    // that place one to one: computed at (0, 0) but moved to (30, 0), it grows by (30, 0), and the
    // next UpdateRect finds the position already right.
    const Vector2f offset(p.x - (r.x + r.width * m_Pivot.x), p.y - (r.y + r.height * m_Pivot.y));
    SetAnchoredPosition(m_AnchoredPosition + offset);
}

void RectTransform::SaveForReparent(RectTransformReparentState& outState)
{
    if (m_RectDirty)
        UpdateRect(true);
    outState.rect = m_Rect;
    outState.worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const RectTransformReparentState& state, bool sendMessages)
{
    // The size under the new parent has to be known before it can be corrected. Width is the
    // anchor span plus the size delta, so a saved 200 against a new 150 adds 50.
    UpdateRect(sendMessages);
    m_SizeDelta += Vector2f(state.rect.width - m_Rect.width, state.rect.height - m_Rect.height);
    UpdateRect(sendMessages);
    const Vector3f d = state.worldPosition - GetPosition();
    Transform* father = GetParent();
    // Only the 3 by 3 part is applied below, because a difference between two positions takes no
    // translation.
    const Matrix4x4f m = father != nullptr ? father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectAndChildren(sendMessages);
}

// The five layout setters work alike: a value within the tolerance is dropped, any other is stored
// and laid out with messages.
void RectTransform::SetAnchorMin(const Vector2f& value)
{
    if (LayoutValuesEqual(value, m_AnchorMin))
        return;
    m_AnchorMin = value;
    UpdateRectAndChildren(true);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    if (LayoutValuesEqual(value, m_AnchorMax))
        return;
    m_AnchorMax = value;
    UpdateRectAndChildren(true);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    if (LayoutValuesEqual(value, m_AnchoredPosition))
        return;
    m_AnchoredPosition = value;
    UpdateRectAndChildren(true);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    if (LayoutValuesEqual(value, m_SizeDelta))
        return;
    m_SizeDelta = value;
    UpdateRectAndChildren(true);
}

// With both anchors at one point the position stays and the rect shifts around it: at width 100,
// going from 0.5 to 0 changes m_Rect.x from -50 to 0.
void RectTransform::SetPivot(const Vector2f& value)
{
    if (LayoutValuesEqual(value, m_Pivot))
        return;
    m_Pivot = value;
    UpdateRectAndChildren(true);
}

// ---------------------------------------------------------------------------
// Persistence

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransformTransfer::TransferVector2(transfer, m_AnchorMin, "m_AnchorMin");
    TransformTransfer::TransferVector2(transfer, m_AnchorMax, "m_AnchorMax");
    TransformTransfer::TransferVector2(transfer, m_AnchoredPosition, "m_AnchoredPosition");
    TransformTransfer::TransferVector2(transfer, m_SizeDelta, "m_SizeDelta");
    TransformTransfer::TransferVector2(transfer, m_Pivot, "m_Pivot");
    // Values read here bypass the setters, so the cached rect is marked stale and gets recomputed
    // on its next use. It is not stored itself, as it follows from these fields and the parent.
    if (transfer.IsReading())
        m_RectDirty = true;
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)
}  // namespace UI
