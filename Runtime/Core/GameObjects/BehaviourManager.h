// The behaviour managers: ordered update lists that the player loop walks
// once per phase. BehaviourManager calls Behaviour::Update once per frame,
// FixedBehaviourManager Behaviour::FixedUpdate once per fixed step,
// LateBehaviourManager Behaviour::LateUpdate after the update, and
// UpdateManager Behaviour::Update later in the frame.
//
// Each manager keeps one queue per integer queue index (for scripts, their
// execution order), walked in ascending index; within a queue behaviours run
// in the order they were added. A queue has an active list and a pending
// list: new entries wait in the pending list until the next walk starts, so
// a behaviour enabled during a walk is first called by the next one. A walk
// survives any change: a behaviour removed during the walk simply leaves
// whichever list holds it. Main thread only.
#pragma once

#include <cstdint>

class Behaviour;
template<class T>
struct IntrusiveListNode;
typedef IntrusiveListNode<Behaviour> BehaviourListNode;
struct BehaviourQueues;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager();
    virtual ~BaseBehaviourManager();

    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // The walk.
    virtual void Update() = 0;

    // Appends the node to the pending list of the queue, unlinking it first
    // from any list it is in.
    void AddBehaviour(BehaviourListNode& node, int32_t queueIndex);
    // Moves every queue's pending entries to the end of its active list.
    void IntegrateLists();

    // Number of behaviours in the manager's lists, active and pending.
    int32_t GetBehaviourCount() const;

protected:
    template<void (Behaviour::*Operation)()>
    void UpdateBehaviours();

private:
    BehaviourQueues* m_Queues;
};

class BehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

class UpdateManager final : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The managers exist from Behaviour's class start-up until its clean-up.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// Null outside that span.
BehaviourManager* GetBehaviourManagerPtr();

// Created and destroyed in the order BehaviourManager, FixedBehaviourManager,
// LateBehaviourManager, UpdateManager.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
