// Test support of the clip-set bindings and the animator binding sets: the
// bindings fixture (real game objects, transforms, sprite renderers, script
// components) that also knows animation clips and a small component with
// two animatable floats which counts its AwakeFromLoad calls; clips made
// from binding lists over muscle clips built by the clip test builder.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Animation/Bindings/Testing/BindingsTestSupport.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Animation/Evaluation/Testing/TestClipBuilder.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace bindtest
{
enum : int32_t
{
    kDialClassID = 311,
};

// A component with two animatable floats that counts how often it is told
// that driven values changed.
class Dial : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Dial, Component, kDialClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    Dial(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Dial>(false); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        if (mode == kAwakeFromLoadDrivenPropertyReapplied)
            ++drivenAwakes;
    }

    float turn = 0.0f;
    float lift = 0.0f;
    int drivenAwakes = 0;
};

template<class TransferFunction>
void Dial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(turn, "turn");
    transfer.Transfer(lift, "lift");
}

inline uint32_t PathHash(const char* path)
{
    return AnimationNameHash(path);
}

// A transform channel (1 position, 2 quaternion, 3 scale, 4 Euler with its
// order in the custom kind as 10 + order).
inline GenericBinding TransformChannel(const char* path, uint32_t channel, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = PathHash(path);
    binding.attribute = channel;
    binding.classID = 4;
    binding.customType = customType;
    return binding;
}

inline GenericBinding FloatCurve(const char* path, uint16_t classID, const char* attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = PathHash(path);
    binding.attribute = AnimationNameHash(attribute);
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

inline uint32_t CurveCountOf(const std::vector<GenericBinding>& bindings)
{
    uint32_t count = 0;
    for (const GenericBinding& binding : bindings)
        count += binding.classID == 4 ? (binding.attribute == 2 ? 4u : 3u) : 1u;
    return count;
}

class ClipBindingTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        Dial::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }

    // A clip whose first `animated` curves are dense (one frame of zeros)
    // and whose remaining curves are the constants, in binding order. slots
    // set m_IndexArray entries.
    AnimationClip* MakeClip(const char* name, const std::vector<GenericBinding>& bindings,
                            const std::vector<float>& constants = {},
                            const std::vector<std::pair<int32_t, int32_t>>& slots = {})
    {
        AnimationClip* clip = Make<AnimationClip>();
        clip->SetName(name);
        const uint32_t curves = CurveCountOf(bindings);
        const uint32_t animated = curves - static_cast<uint32_t>(constants.size());
        evaltest::ClipDescription description;
        description.denseFrames = 1;
        description.denseCurves = animated;
        description.denseSamples.assign(animated, 0.0f);
        description.constants = constants;
        description.slots = slots;
        motari::animation::ClipMuscleConstant* blob = evaltest::BuildClip(clip->GetBlobAllocator(), description);
        clip->SetMuscleClip(blob, 4096);
        for (const GenericBinding& binding : bindings)
            clip->m_ClipBindingConstant.genericBindings.push_back(binding);
        return clip;
    }
};
}  // namespace bindtest
