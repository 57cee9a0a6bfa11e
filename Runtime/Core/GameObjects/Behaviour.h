// Behaviour: a component that can be switched on and off. While it is
// enabled and its game object is active in the hierarchy it is "added": its
// concrete class has entered it into the update lists it needs
// (BehaviourManager.h), and the player loop calls it once per phase.
//
// The added flag follows enabled and active through UpdateEnabledState:
// enabling, waking (loading, activation, adding) and deactivation all go
// through it, so AddToManager and RemoveFromManager always come in pairs.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/GameObjects/Component.h"

class Behaviour;

// A behaviour's place in one update list; a concrete class keeps one node
// per manager it uses. A node is linked while prev is not null; a list head
// is a node linked to itself.
typedef IntrusiveListNode<Behaviour> BehaviourListNode;

class Behaviour : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Behaviour, Component, CLASS_Behaviour)
    // The component part, then "m_Enabled" (one byte, then aligned).
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // The managers walk their lists while behaviours run (IntrusiveListNode.h).
    static constexpr bool kIntrusiveListWalks = true;

    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    // The component part, then UpdateEnabledState with the game object's
    // active state.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the managers when added.
    void Deactivate(int32_t mode) override;

    // Called by the managers' walks.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the value; a change brings the added flag in line.
    virtual void SetEnabled(bool enabled);
    // Each concrete class enters itself into the managers it needs, and
    // unlinks itself again.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded; }
    // Adds or removes so that added == enabled && active.
    void UpdateEnabledState(bool active);

    static void RegisterClass();
    // Class start-up and clean-up: create and destroy the four managers.
    static void InitializeClass();
    static void CleanupClass();

private:
    uint8_t m_Enabled;
    bool m_IsAdded;
};
