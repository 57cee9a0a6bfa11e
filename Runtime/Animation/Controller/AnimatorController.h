// RuntimeAnimatorController (class 93, abstract): the controller asset an
// animator plays. It keeps the two-way links with the objects that play it
// and with the clips it uses, and declares the queries animators and the
// controller playable read a controller through.
//
// AnimatorController (class 91): the compiled controller blob
// (ControllerConstant.h) in its own chained allocator, the table of strings
// behind the blob's name IDs, the clip list the blob's blend-tree leaves
// index, and the state machine behaviours with the description of which
// belong to which state.
//
// Stored layout, "Base" of type "AnimatorController", version 5: m_Name,
// align, m_ControllerSize, m_Controller, m_TOS (a "map" of "pair"
// (unsigned int, string): read first-wins, written in ascending ID order),
// m_AnimationClips, m_StateMachineBehaviourVectorDescription
// (m_StateMachineBehaviourRanges, a "map" of "pair" (StateKey, StateRange)
// kept in stored order, and m_StateMachineBehaviourIndices),
// m_StateMachineBehaviours, m_MultiThreadedStateMachine (then align).
//
// A stored blob is untrusted: its counts are checked against the bytes left
// before anything is allocated, and after a read every index the evaluators
// follow is checked; a blob that fails either is dropped with a warning
// naming the controller (the controller then has no constant).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/ChainedAllocator.h"
#include "Runtime/Animation/Clips/MutualLinkArray.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace motari
{
namespace animation
{
struct ControllerConstant;
// The clips bound to a controller's values, built in the controller's
// allocator by the clip-binding builder the layers above install.
struct ClipSetBindings;
}  // namespace animation
}  // namespace motari

// A state machine behaviour script (a MonoBehaviour of the scripting layer
// above), by reference.
struct StateMachineBehaviourReference
{
    PPtr<Object> object;
};

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
};

struct StateMachineBehaviourVectorDescription
{
    // In stored order; the controller keeps a sorted copy when the stored
    // order is not (state ID unsigned, then layer index).
    std::vector<std::pair<StateKey, StateRange>> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices;
};

typedef dynamic_array<PPtr<AnimationClip>> AnimationClipList;
typedef dynamic_array<StateMachineBehaviourReference> StateMachineBehaviourList;

class RuntimeAnimatorController : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, CLASS_RuntimeAnimatorController)

public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // Tells every user "OnDidModifyAnimatorController", then unlinks the
    // clips and the users.
    void WillUnregister() override;

    // The argument has no effect.
    virtual const motari::animation::ControllerConstant* GetControllerConstant(bool forUse = true) const = 0;
    virtual const motari::animation::ClipSetBindings* GetClipBindings() const = 0;
    virtual const AnimationClipList& GetClipList() const = 0;
    // The string behind a name ID; empty when there is none.
    virtual std::string NameFromID(uint32_t id) const = 0;
    virtual const StateMachineBehaviourList& GetBehaviourList() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const = 0;
    virtual bool IsMultiThreadedStateMachine() const = 0;
    virtual const void* GetAuxiliaryEvaluationData() const { return nullptr; }
    // Links the user-link array of every clip of the clip list that resolves
    // (loading it when needed) with the clip links.
    virtual void RelinkClips();
    // A copy of the clip list under the list's memory label.
    virtual AnimationClipList CopyClipList() const = 0;

    // An animator binding the controller links its own array here.
    MutualLinkArray& GetUserLinks() { return m_UserLinks; }
    MutualLinkArray& GetClipLinks() { return m_ClipLinks; }

    static void RegisterClass();

protected:
    MutualLinkArray m_UserLinks;
    MutualLinkArray m_ClipLinks;
};

class AnimatorController : public RuntimeAnimatorController
{
    QUARN_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, CLASS_AnimatorController)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum : uint32_t
    {
        kBlobBlockSize = 4096,
    };

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    // Once per blob: relinks the clips and builds the clip bindings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    // Back to a new controller's state (bindings, blob, tables and lists
    // gone), then the users are told and the links undone.
    void WillUnregister() override;

    const motari::animation::ControllerConstant* GetControllerConstant(bool forUse = true) const override
    {
        return m_Controller;
    }
    // Built on awake; after one of the clips was deleted, built again (without
    // it) on the first request. The bindings before stay in the blob's
    // allocator until the blob goes: their users may hold them still.
    const motari::animation::ClipSetBindings* GetClipBindings() const override;
    const AnimationClipList& GetClipList() const override { return m_AnimationClips; }
    std::string NameFromID(uint32_t id) const override;
    const StateMachineBehaviourList& GetBehaviourList() const override { return m_StateMachineBehaviours; }
    // Its ranges sorted by state ID (unsigned), then layer index, so that
    // a lookup may bisect them: the stored description when it is sorted,
    // else the sorted copy CheckBehaviourRanges made.
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_HasSortedBehaviourCopy ? m_SortedBehaviourDescription : m_StateMachineBehaviourVectorDescription;
    }
    // Checks the order of the stored behaviour ranges and, when they are not
    // sorted, keeps a sorted copy of the description (the stored one is left
    // as it was, to be written back unchanged). Runs after every read and on
    // wake; code that fills the description by hand calls it.
    void CheckBehaviourRanges();
    bool IsMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipList CopyClipList() const override;

    // Adopts a blob built in GetBlobAllocator (tests and tools); size as the
    // stored size.
    void SetControllerConstant(motari::animation::ControllerConstant* controller, uint32_t size);
    motari::memory::ChainedAllocator& GetBlobAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const std::map<uint32_t, std::string>& GetStringTable() const { return m_TOS; }

    AnimationClipList m_AnimationClips{kMemDynamicArray};
    std::map<uint32_t, std::string> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourList m_StateMachineBehaviours{kMemDynamicArray};

    static void RegisterClass();
    // Message handlers and the blob's older field names.
    static void InitializeClass();

private:
    // Reading kinds: drops the blob (with a warning) when the read failed or
    // an index does not fit.
    void CheckReadController(bool readFailed);
    void ReleaseController();
    static void ForgetDeletedClip(Object* receiver, int, MessageData&);

    motari::memory::ChainedAllocator m_Allocator;
    motari::animation::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    motari::animation::ClipSetBindings* m_ClipBindings = nullptr;
    // A clip of the list was deleted since the bindings were built: they
    // point at it.
    bool m_ClipBindingsStale = false;
    StateMachineBehaviourVectorDescription m_SortedBehaviourDescription;
    bool m_HasSortedBehaviourCopy = false;
};

// The builder of a controller's clip bindings (the clips bound to the
// controller's values), installed by the animation layers above; it builds
// inside the allocator it is given. With none installed a controller binds
// no clips (its bindings stay null).
typedef motari::animation::ClipSetBindings* (*ControllerClipBindingsBuilder)(
    const motari::animation::ControllerConstant& controller, const AnimationClipList& clips,
    motari::memory::Allocator& allocator);
ControllerClipBindingsBuilder SetControllerClipBindingsBuilder(ControllerClipBindingsBuilder builder);
ControllerClipBindingsBuilder GetControllerClipBindingsBuilder();
