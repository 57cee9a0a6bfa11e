#pragma once

// The reflection-probe values of the objects a draw pass draws in a row: a
// tracker of the sample last handed to the device, which hands a new one
// only when the next object's sample differs in any of its 31 values
// (compared bit for bit), flushing the batch drawer first so that queued
// draws keep the values they were queued with. Objects with equal samples
// batch together.
//
// Values derived from a sample:
//   quarn_SpecCube0_HDR            slot 0's decode vector
//   quarn_SpecCube0_BoxMin         slot 0's centre - extent, w the blend weight
//   quarn_SpecCube0_BoxMax         slot 0's centre + extent, w 1
//   quarn_SpecCube0_ProbePosition  slot 0's position, w its box projection
//   quarn_SpecCube1_*              the same for slot 1 (BoxMin's w 1)
//   quarn_SpecCube0 / 1            the slots' cube textures
//
// A tracker belongs to the thread of its pass.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/ReflectionProbes.h"
#include "Runtime/Core/Math/Vector4.h"

class BatchDrawer;

// The eight vectors in the order HDR0, BoxMin0, BoxMax0, ProbePosition0,
// HDR1, BoxMin1, BoxMax1, ProbePosition1.
void ComputeReflectionProbeVectors(const ReflectionSample& sample, Vector4f outVectors[8]);

class ReflectionProbeDrawState
{
public:
    // The tracked sample becomes all zero; its vectors go into the device's
    // built-in values and both cube textures are unbound (texture 0).
    void Begin(BatchDrawer& drawer);
    // Applies the sample when it differs from the tracked one; returns
    // whether it did.
    bool Set(BatchDrawer& drawer, const ReflectionSample& sample);
    // Hands the tracked sample out: queued draws flushed, the vectors and
    // the two cube textures through the drawer (device and per-draw sheet).
    void Apply(BatchDrawer& drawer);

    const ReflectionSample& GetTracked() const { return m_Tracked; }
    uint32_t GetApplyCount() const { return m_ApplyCount; }

private:
    ReflectionSample m_Tracked;
    uint32_t m_ApplyCount = 0;
};
