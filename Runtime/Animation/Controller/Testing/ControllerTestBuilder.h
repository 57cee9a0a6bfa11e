// Test support: controller blobs laid out record by record in an allocator,
// the way a reader leaves them, and the small controller the tests share
// (one layer; two states, the first with a transition on a trigger and a 1D
// blend tree of two clips; a bool, a trigger and the tree's float).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"

namespace controllertest
{
using namespace motari::animation;
using motari::BlobArray;
using motari::OffsetPtr;

class ControllerBuilder
{
public:
    explicit ControllerBuilder(motari::memory::Allocator& allocator) : m_Allocator(allocator) {}

    // A record with the defaults a reader gives it.
    template<class T>
    T* New()
    {
        void* memory = m_Allocator.Allocate(sizeof(T), 16);
        std::memset(memory, 0, sizeof(T));
        return new (memory) T();
    }

    template<class E>
    void Fill(BlobArray<E>& array, std::initializer_list<E> values)
    {
        E* elements = Storage(array, static_cast<uint32_t>(values.size()));
        uint32_t i = 0;
        for (const E& value : values)
            elements[i++] = value;
    }

    // count pointers to new default records; returns the first record.
    template<class T>
    T* Records(BlobArray<OffsetPtr<T>>& array, uint32_t count)
    {
        OffsetPtr<T>* slots = Storage(array, count);
        for (uint32_t i = 0; i < count; ++i)
            slots[i].Set(New<T>());
        return count > 0 ? slots[0].Get() : nullptr;
    }

    template<class E>
    E* Storage(BlobArray<E>& array, uint32_t count)
    {
        array.size = count;
        if (count == 0)
        {
            array.data.Set(nullptr);
            return nullptr;
        }
        void* memory = m_Allocator.Allocate(sizeof(E) * count, 16);
        std::memset(memory, 0, sizeof(E) * count);
        E* elements = static_cast<E*>(memory);
        for (uint32_t i = 0; i < count; ++i)
            new (elements + i) E();
        array.data.Set(elements);
        return elements;
    }

private:
    motari::memory::Allocator& m_Allocator;
};

// The IDs of the small controller.
enum : uint32_t
{
    kGroundedID = 0x1001,
    kHopID = 0x1002,
    kSpeedID = 0x1003,
    kIdleNameID = 0x4001,
    kAirNameID = 0x4011,
    kSmallControllerClipCount = 2,
};

// Sets up a node of a blend tree: leaves name a clip, the 1D root blends
// its children by kSpeedID.
inline void SetLeaf(BlendTreeNodeConstant& node, ControllerBuilder& builder, uint32_t clip, float duration)
{
    node.m_ClipID = clip;
    node.m_Duration = duration;
    node.m_Blend1dData.Set(builder.New<Blend1dDataConstant>());
    node.m_Blend2dData.Set(builder.New<Blend2dDataConstant>());
    node.m_BlendDirectData.Set(builder.New<BlendDirectDataConstant>());
}

inline ControllerConstant* BuildSmallController(motari::memory::Allocator& allocator)
{
    ControllerBuilder b(allocator);
    ControllerConstant* controller = b.New<ControllerConstant>();

    LayerConstant* layer = b.Records(controller->m_LayerArray, 1);
    layer->m_SkeletonMask.Set(b.New<SkeletonMask>());
    layer->m_DefaultWeight = 1.0f;

    StateMachineConstant* machine = b.Records(controller->m_StateMachineArray, 1);
    machine->m_MotionSetCount = 1;
    b.Records(machine->m_StateConstantArray, 2);
    StateConstant* idle = machine->m_StateConstantArray[0].Get();
    StateConstant* air = machine->m_StateConstantArray[1].Get();

    TransitionConstant* hop = b.Records(idle->m_TransitionConstantArray, 1);
    ConditionConstant* onHop = b.Records(hop->m_ConditionConstantArray, 1);
    onHop->m_EventID = kHopID;
    hop->m_DestinationState = 1;
    hop->m_FullPathID = 0x2001;
    hop->m_ID = 0x3001;
    hop->m_TransitionDuration = 0.25f;
    hop->m_HasFixedDuration = true;

    b.Fill(idle->m_BlendTreeConstantIndexArray, {0});
    BlendTreeConstant* tree = b.Records(idle->m_BlendTreeConstantArray, 1);
    b.Records(tree->m_NodeArray, 3);
    BlendTreeNodeConstant* root = tree->m_NodeArray[0].Get();
    root->m_BlendEventID = kSpeedID;
    b.Fill(root->m_ChildIndices, {1u, 2u});
    root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
    b.Fill(root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    root->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
    root->m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
    SetLeaf(*tree->m_NodeArray[1].Get(), b, 0, 1.0f);
    SetLeaf(*tree->m_NodeArray[2].Get(), b, 1, 0.5f);
    idle->m_NameID = kIdleNameID;
    idle->m_PathID = 0x4002;
    idle->m_FullPathID = 0x4003;
    idle->m_Loop = true;

    b.Fill(air->m_BlendTreeConstantIndexArray, {-1});
    air->m_NameID = kAirNameID;
    air->m_PathID = 0x4012;
    air->m_FullPathID = 0x4013;

    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    b.Fill(values->m_ValueArray, {ValueConstant{kGroundedID, 0, kBoolType, 0}, ValueConstant{kHopID, 0, kTriggerType, 1},
                                  ValueConstant{kSpeedID, 0, kFloatType, 0}});
    controller->m_Values.Set(values);
    ValueArray* defaults = b.New<ValueArray>();
    b.Fill(defaults->m_BoolValues, {true, false});
    b.Fill(defaults->m_FloatValues, {0.5f});
    controller->m_DefaultValues.Set(defaults);
    return controller;
}
}  // namespace controllertest
