#pragma once

// CanvasGroup (class 225): a behaviour that controls a whole subtree of UI
// elements at once: an alpha that multiplies the opacity of everything below
// it and three flags (interactable, blocks raycasts, ignore parent groups)
// that the UI layer reads while walking up from an element.
//
// Every change that can affect the subtree is told at once: when the group's
// game object is active in the hierarchy, "OnCanvasGroupChanged" goes to that
// object and every descendant (Transform::BroadcastMessageToHierarchy). That
// happens on a changed alpha or flag, when the group is added to or removed
// from the managers (it became enabled and active, or stopped being so), when
// its object's parent or children change, and when it wakes from loading
// (except an awake of both the file and clone bits).
//
// Main thread only.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour, CLASS_CanvasGroup)
    // The behaviour part, then "m_Alpha", "m_Interactable",
    // "m_BlocksRaycasts", "m_IgnoreParentGroups" (one byte each), aligned.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the alpha into 0..1 without telling anyone.
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable != 0; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts != 0; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups != 0; }

    // A value equal to the stored one (compared before clamping) does
    // nothing; another is stored clamped into 0..1 and told.
    void SetAlpha(float alpha);
    // A changed value is stored and told; an equal one does nothing.
    void SetInteractable(bool interactable);
    void SetBlocksRaycasts(bool blocksRaycasts);
    // Not reachable from scripts; for loading code and tests.
    void SetIgnoreParentGroups(bool ignoreParentGroups);

    // Sends "OnCanvasGroupChanged" down the group's hierarchy when its game
    // object is active.
    void NotifyGroupChanged();

    static void RegisterClass();
    // Adds the handlers of the transform parent and children messages.
    static void InitializeClass();

private:
    float m_Alpha;
    uint8_t m_Interactable;
    uint8_t m_BlocksRaycasts;
    uint8_t m_IgnoreParentGroups;
};

// The alpha the enabled groups from start up to (not including) stop give:
// the product of their alphas, times inherited; a null stop walks up to and
// including the root. An enabled group that ignores parent groups ends the
// walk at once and the inherited value is not applied. Disabled groups are
// passed over.
float ComputeGroupAlpha(const Transform* start, const Transform* stop, float inherited);
}  // namespace UI
