/*
 * Keeps the alpha and three flags of a UI group and tells the group's subtree when they change.
 * Setters, enabling and disabling, loading and two transform messages all end in one broadcast,
 * which leaves from the group's own object and is dropped while that object is inactive. The
 * broadcast carries no values; they are read from the group itself, as ComputeGroupAlpha does when
 * it climbs from an element through its parents and multiplies what it finds.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace UI
{
namespace
{
// Stored trees mark each field as not animatable.
constexpr TransferMetaFlags kFieldMetaFlags = 0x800;

float Clamp01(float value)
{
    // NaN stays out of the stored range too: it becomes 0.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// The cast is unchecked: it holds because this handler is added under CLASS_CanvasGroup alone.
void NotifyGroupChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<CanvasGroup*>(receiver)->NotifyGroupChanged();
}
}  // namespace

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(1), m_BlocksRaycasts(1), m_IgnoreParentGroups(0)
{
}

CanvasGroup::~CanvasGroup() = default;

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", kFieldMetaFlags);
    transfer.Transfer(m_Interactable, "m_Interactable", kFieldMetaFlags);
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", kFieldMetaFlags);
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", kFieldMetaFlags);
    // Three flag bytes leave the stream one short of a multiple of four; this adds the padding
    // byte.
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    const int32_t bits = static_cast<int32_t>(mode);
    // Only a mode with both bits set stays quiet: 0x1 or 0x4 alone still tells, 0x5 and 0x7 do
    // not.
    if ((bits & 0x5) != 0x5)
        NotifyGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    NotifyGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    NotifyGroupChanged();
}

void CanvasGroup::SetAlpha(float alpha)
{
    // NaN equals nothing, so it gets past this test every time, stores 0 and tells. Setting 1.5
    // twice also tells twice, with 1 stored both times.
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    NotifyGroupChanged();
}

void CanvasGroup::SetInteractable(bool interactable)
{
    if (GetInteractable() == interactable)
        return;
    m_Interactable = interactable ? 1 : 0;
    NotifyGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocksRaycasts)
{
    if (GetBlocksRaycasts() == blocksRaycasts)
        return;
    m_BlocksRaycasts = blocksRaycasts ? 1 : 0;
    NotifyGroupChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignoreParentGroups)
{
    if (GetIgnoreParentGroups() == ignoreParentGroups)
        return;
    m_IgnoreParentGroups = ignoreParentGroups ? 1 : 0;
    NotifyGroupChanged();
}

void CanvasGroup::NotifyGroupChanged()
{
    // A group without a game object has no one to tell; setters have stored their value by then.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    Transform* transform = static_cast<Transform*>(gameObject->GetTransform());
    if (transform == nullptr)
        return;
    MessageData none;
    transform->BroadcastMessageToHierarchy(kOnCanvasGroupChanged, none);
}

void CanvasGroup::RegisterClass()
{
    RegisterObjectClass<CanvasGroup>(true);
}

void CanvasGroup::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers are added only while registrations are being collected; a call at another time
    // leaves without adding any.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_CanvasGroup, kOnTransformParentChanged, &NotifyGroupChangedMessage,
                               kMessageParameterNone);
    handler->AddMessageHandler(CLASS_CanvasGroup, kOnTransformChildrenChanged, &NotifyGroupChangedMessage,
                               kMessageParameterNone);
}

float ComputeGroupAlpha(const Transform* start, const Transform* stop, float inherited)
{
    float alpha = 1.0f;
    for (const Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        const GameObject* gameObject = t->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        const CanvasGroup* group = static_cast<const CanvasGroup*>(gameObject->QueryComponentByClass(CLASS_CanvasGroup));
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        // The group's own alpha is already in the product: 0.5 here above a 0.5 child returns
        // 0.25, whatever inherited holds.
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * inherited;
}
}  // namespace UI
