// Test support of the animation playables: a value layout made in code, a
// clip binding table whose curve maps the test writes, the evaluation
// constant and a root output over them (TreeWorld), clips from the clip test
// builder adopted by AnimationClip objects, and a fixed node that writes the
// values and mask it was given (to drive the mixers without clips).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/AvatarRecords.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"

namespace playabletest
{
using namespace motari::animation;

// How many values of each type, in the layout order positions,
// quaternions, scales, floats, integers.
struct Layout
{
    uint32_t positions = 0;
    uint32_t quaternions = 0;
    uint32_t scales = 0;
    uint32_t floats = 0;
    uint32_t integers = 0;
};

inline ValueArrayConstant* MakeLayout(const Layout& layout, motari::memory::Allocator& allocator)
{
    const uint32_t total = layout.positions + layout.quaternions + layout.scales + layout.floats + layout.integers;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, total, allocator);
    uint32_t v = 0;
    auto add = [&](uint32_t count, uint32_t type) {
        for (uint32_t i = 0; i < count; ++i, ++v)
            constant->m_ValueArray[v] = ValueConstant{1000 + v, 0, type, i};
    };
    add(layout.positions, kPositionType);
    add(layout.quaternions, kQuaternionType);
    add(layout.scales, kScaleType);
    add(layout.floats, kFloatType);
    add(layout.integers, kInt32Type);
    return constant;
}

// A clip's curve index per value of each type (-1: no curve); each list
// as long as the layout's count of that type (an empty list: no map).
struct CurveMaps
{
    std::vector<int16_t> positions, quaternions, eulers, orders, scales, floats, integers;
};

inline int16_t* CopyMap(const std::vector<int16_t>& values, motari::memory::Allocator& allocator)
{
    if (values.empty())
        return nullptr;
    int16_t* map = static_cast<int16_t*>(allocator.Allocate(sizeof(int16_t) * values.size(), 2));
    std::memcpy(map, values.data(), sizeof(int16_t) * values.size());
    return map;
}

// A default value layout, its defaults, a binding table of clipCount
// entries and a root output.
struct TreeWorld
{
    motari::memory::MotariAllocator allocator{kMemAnimation};
    ValueArrayConstant* layout = nullptr;
    ValueArray* defaults = nullptr;
    ClipBindingSet* set = nullptr;
    PlayableOutputState* output = nullptr;
    GraphEvaluationConstant constant;
    std::vector<AnimationPlayable*> nodes;

    TreeWorld(const Layout& values, uint32_t clipCount, bool rootMotion = false, bool humanoid = false)
    {
        layout = MakeLayout(values, allocator);
        defaults = CreateValueArray(*layout, allocator);
        set = CreateBindingSet(clipCount, 1, 0, allocator);
        set->values = CopyValueArrayConstant(*layout, layout->m_ValueArray.size, allocator);
        set->integerStride = kClipIntegerTableStride;
        constant.valueConstant = layout;
        constant.defaultValues = defaults;
        constant.clipBindings = set->clips;
        constant.clipBindingCount = clipCount;
        constant.integerStride = kClipIntegerTableStride;
        constant.genericRootMotion = rootMotion;
        constant.humanoid = humanoid;
        constant.noSecondHumanPose = true;
        output = CreateOutputState(*layout, rootMotion, humanoid, true, allocator);
    }

    ~TreeWorld()
    {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            (*it)->Destroy(allocator);
        DestroyOutputState(output, allocator);
        DestroyBindingSet(set, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(layout, allocator);
    }

    template<class T>
    T* Node()
    {
        T* node = NewAnimationPlayable<T>(allocator);
        nodes.push_back(node);
        return node;
    }

    // Connects source to a new input of target with the weight.
    static void Input(Playable* target, Playable* source, float weight)
    {
        Playable::Connect(source, target, 0, -1);
        target->SetInputWeight(target->GetInputCount() - 1, weight);
    }

    void BindClip(uint32_t entry, AnimationClip* clip, const CurveMaps& maps)
    {
        ClipBindingEntry& e = set->clips[entry];
        e.clip = clip;
        e.curveCount = static_cast<uint32_t>(clip->ValidMuscleClip()->m_Clip->CurveCount());
        e.maps.positions = CopyMap(maps.positions, allocator);
        e.maps.quaternions = CopyMap(maps.quaternions, allocator);
        e.maps.eulers = CopyMap(maps.eulers, allocator);
        e.maps.rotationOrders = CopyMap(maps.orders, allocator);
        e.maps.scales = CopyMap(maps.scales, allocator);
        e.maps.floats = CopyMap(maps.floats, allocator);
        e.maps.integers = CopyMap(maps.integers, allocator);
        const dynamic_array<PPtr<Object>>& table = clip->m_ClipBindingConstant.pptrCurveMapping;
        e.maps.integerTable = table.empty() ? nullptr : reinterpret_cast<const uint8_t*>(table.data());
    }

    // Evaluates root into the world's output with the input record.
    bool Evaluate(AnimationPlayable* root, const EvaluationInput& input = EvaluationInput())
    {
        EvaluationOutput out;
        out.state = output;
        root->Evaluate(constant, input, out);
        return out.footIK;
    }

    void AllocateTree(AnimationPlayable* node)
    {
        if (node == nullptr)
            return;
        node->AllocateMemory(constant);
        for (int32_t i = 0; i < node->GetInputCount(); ++i)
            AllocateTree(node->FindAnimationInput(i));
    }
};

// Gives the clip a muscle clip of constant curves.
inline void SetConstantCurves(AnimationClip* clip, const std::vector<float>& constants, float stopTime = 1.0f,
                              bool loop = false)
{
    evaltest::ClipDescription description;
    description.constants = constants;
    description.stopTime = stopTime;
    description.loopTime = loop;
    clip->SetMuscleClip(evaltest::BuildClip(clip->GetBlobAllocator(), description), 4096);
}

// Gives the clip one streamed curve per entry of slopes: curve k is
// slopes[k] * t + offsets[k].
inline void SetLinearCurves(AnimationClip* clip, const std::vector<float>& slopes, const std::vector<float>& offsets,
                            float stopTime, bool loop = false)
{
    evaltest::ClipDescription description;
    evaltest::StreamFrame frame{0.0f, {}};
    for (uint32_t k = 0; k < slopes.size(); ++k)
        frame.keys.push_back(evaltest::StreamKey{k, 0.0f, 0.0f, slopes[k], offsets[k]});
    description.streamWords = evaltest::StreamWords({frame});
    description.streamedCurves = static_cast<uint32_t>(slopes.size());
    description.stopTime = stopTime;
    description.loopTime = loop;
    clip->SetMuscleClip(evaltest::BuildClip(clip->GetBlobAllocator(), description), 4096);
}

// Writes the values and mask it holds; notes the input it was given.
class FixedPlayable : public AnimationPlayable
{
public:
    void Hold(TreeWorld& world)
    {
        state = CreateOutputState(*world.layout, world.constant.genericRootMotion, world.constant.humanoid, true,
                                  world.allocator);
        owner = &world.allocator;
        CopyValueArray(*world.defaults, *state->values);
        FillValueArrayMask(*state->mask, 0);
    }
    ~FixedPlayable() override { DestroyOutputState(state, *owner); }

    void Evaluate(const GraphEvaluationConstant&, const EvaluationInput& input, EvaluationOutput& output) override
    {
        ++evaluations;
        seenAdditive = input.additive;
        seenLayerValues = input.layerValues;
        CopyValueArray(*state->values, *output.state->values);
        CopyValueArrayMask(*output.state->mask, *state->mask);
        if (state->humanPose != nullptr && output.state->humanPose != nullptr)
            *output.state->humanPose = *state->humanPose;
        if (state->rootMotion != nullptr && output.state->rootMotion != nullptr)
            *output.state->rootMotion = *state->rootMotion;
        output.footIK = output.footIK || footIK;
    }

    void SetFloat(uint32_t i, float value)
    {
        state->values->m_FloatValues[i] = value;
        state->mask->m_FloatValues[i] = 1;
    }
    void SetInt(uint32_t i, int32_t value)
    {
        state->values->m_IntValues[i] = value;
        state->mask->m_IntValues[i] = 1;
    }
    void SetPosition(uint32_t i, float x, float y, float z)
    {
        state->values->m_PositionValues[i] = motari::math::float3{x, y, z, 0.0f};
        state->mask->m_PositionValues[i] = 1;
    }

    PlayableOutputState* state = nullptr;
    motari::memory::Allocator* owner = nullptr;
    bool footIK = false;
    int evaluations = 0;
    bool seenAdditive = false;
    const ValueArray* seenLayerValues = nullptr;
};
}  // namespace playabletest
