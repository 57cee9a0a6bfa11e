#pragma once

// The stored form of a float AnimationCurve as a field of particle records:
// type "AnimationCurve" with "m_Curve" (a vector of "Keyframe": time, value,
// inSlope, outSlope), "m_PreInfinity", "m_PostInfinity" and
// "m_RotationOrder". For .cpp files that instantiate transfer routines.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AnimationCurve.h"

struct SerializedKeyframe
{
    float time, value, inSlope, outSlope;

    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

struct SerializedAnimationCurve
{
    AnimationCurve* curve;

    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Filled from the curve in every case, so that a field a reader does
        // not find keeps what the curve held.
        dynamic_array<SerializedKeyframe> keys(kMemTempAlloc);
        keys.resize_uninitialized(static_cast<size_t>(curve->GetKeyCount()));
        for (int i = 0; i < curve->GetKeyCount(); ++i)
        {
            const Keyframe& key = curve->GetKey(i);
            keys[i] = SerializedKeyframe{key.time, key.value, key.inSlope, key.outSlope};
        }
        int32_t preInfinity = curve->GetPreInfinity();
        int32_t postInfinity = curve->GetPostInfinity();
        int32_t rotationOrder = curve->GetRotationOrder();
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(preInfinity, "m_PreInfinity");
        transfer.Transfer(postInfinity, "m_PostInfinity");
        transfer.Transfer(rotationOrder, "m_RotationOrder");
        if (transfer.IsReading())
        {
            dynamic_array<Keyframe> read(kMemTempAlloc);
            read.resize_uninitialized(keys.size());
            for (size_t i = 0; i < keys.size(); ++i)
            {
                read[i].time = keys[i].time;
                read[i].value = keys[i].value;
                read[i].inSlope = keys[i].inSlope;
                read[i].outSlope = keys[i].outSlope;
            }
            curve->Assign(read.begin(), read.end());
            curve->SetPreInfinity(preInfinity);
            curve->SetPostInfinity(postInfinity);
            curve->SetRotationOrder(rotationOrder);
        }
    }
};

template<class TransferFunction>
void TransferAnimationCurve(TransferFunction& transfer, AnimationCurve& curve, const char* name)
{
    SerializedAnimationCurve field{&curve};
    transfer.Transfer(field, name);
}
