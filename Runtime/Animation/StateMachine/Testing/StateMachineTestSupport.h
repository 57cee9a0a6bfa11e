// Test support of the state machine records: the graph a controller gives
// one state machine (per motion set a state-machine mixer over two state
// mixers of clip slots and a pose playable each, and a pose playable of its
// own), built from real playables and destroyed at the end; a counting
// memory label; parameter layouts made in code.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Animation/StateMachine/StateMachineRecords.h"
#include "Runtime/Core/Memory/CountingTestAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace statemachinetest
{
using namespace motari::animation;

// The playables of one motion set.
struct MotionSetGraph
{
    AnimationMixerPlayable* mixer = nullptr;
    AnimationMixerPlayable* stateA = nullptr;  // input 0 at the start
    AnimationMixerPlayable* stateB = nullptr;  // input 1
    AnimationPosePlayable* pose = nullptr;     // input 2
    std::vector<AnimationClipPlayable*> slotsA, slotsB;
    AnimationPosePlayable* poseA = nullptr;
    AnimationPosePlayable* poseB = nullptr;
};

// motionSets state-machine mixers with leafCapacity clip slots per state
// playable, wired as the controller wires them (weights 1, 0, 0; slots 0).
class StateMachineGraph
{
public:
    StateMachineGraph(uint32_t motionSets, uint32_t leafCapacity)
    {
        for (uint32_t m = 0; m < motionSets; ++m)
        {
            MotionSetGraph set;
            set.mixer = Node<AnimationMixerPlayable>();
            set.stateA = Node<AnimationMixerPlayable>();
            set.stateB = Node<AnimationMixerPlayable>();
            set.pose = Node<AnimationPosePlayable>();
            Input(set.mixer, set.stateA, 1.0f);
            Input(set.mixer, set.stateB, 0.0f);
            Input(set.mixer, set.pose, 0.0f);
            for (uint32_t k = 0; k < leafCapacity; ++k)
            {
                set.slotsA.push_back(Node<AnimationClipPlayable>());
                set.slotsB.push_back(Node<AnimationClipPlayable>());
                set.slotsA.back()->SetPlayState(0);
                set.slotsB.back()->SetPlayState(0);
                Input(set.stateA, set.slotsA.back(), 0.0f);
                Input(set.stateB, set.slotsB.back(), 0.0f);
            }
            set.poseA = Node<AnimationPosePlayable>();
            set.poseB = Node<AnimationPosePlayable>();
            Input(set.stateA, set.poseA, 0.0f);
            Input(set.stateB, set.poseB, 0.0f);
            sets.push_back(set);
            mixers.push_back(set.mixer);
        }
        playables.mixers = mixers.data();
        playables.count = motionSets;
    }

    ~StateMachineGraph()
    {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            (*it)->Destroy(allocator);
    }

    template<class T>
    T* Node()
    {
        T* node = NewAnimationPlayable<T>(allocator);
        nodes.push_back(node);
        return node;
    }

    static void Input(Playable* target, Playable* source, float weight)
    {
        Playable::Connect(source, target, 0, -1);
        target->SetInputWeight(target->GetInputCount() - 1, weight);
    }

    motari::memory::MotariAllocator allocator{kMemAnimation};
    std::vector<AnimationPlayable*> nodes;
    std::vector<MotionSetGraph> sets;
    std::vector<Playable*> mixers;
    MotionSetPlayables playables{};
};

// A label of the test's own whose blocks are counted.
class StateMachineCountingLabel
{
public:
    StateMachineCountingLabel() : m_Label(GetMemoryManager().RegisterCustomAllocator(&counting)) {}
    ~StateMachineCountingLabel() { GetMemoryManager().UnregisterCustomAllocator(m_Label); }
    MemoryLabel Get() const { return static_cast<MemoryLabel>(m_Label); }

    CountingTestAllocator counting{"TEST_STATE_MACHINE_RECORDS"};

private:
    int m_Label;
};
}  // namespace statemachinetest
