// Test support: the small controller of ControllerTestBuilder.h as stored
// bytes written by hand from the record tables (either byte order), and the
// check that a blob holds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Clips/Testing/StoredBytes.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"

namespace controllertest
{
using animtest::StoredBytes;

// The three parts of a blend-tree node that follow its children: empty 1D,
// 2D and direct data.
inline void EmptyNodeData(StoredBytes& s)
{
    s.U32(0);                                // m_Blend1dData.m_ChildThresholdArray
    s.U32(0).U32(0).U32(0).U32(0).U32(0);    // m_Blend2dData's five arrays
    s.U32(0).U8(0).Align();                  // m_BlendDirectData
}

// The small controller of ControllerTestBuilder.h, written by hand field by
// field in the stored order.
inline std::vector<uint8_t> SmallControllerBytes(bool bigEndian, uint32_t controllerSize = 0)
{
    StoredBytes s(bigEndian);
    s.U32(controllerSize);
    // m_LayerArray: one layer.
    s.U32(1);
    s.U32(0).U32(0);                  // state machine, motion set
    s.U32(0).U32(0).U32(0);           // m_BodyMask
    s.U32(0);                         // m_SkeletonMask.m_Data
    s.U32(0).I32(0).F32(1.0f);        // m_Binding, (int&)m_LayerBlendingMode, m_DefaultWeight
    s.U8(1).U8(0).Align();            // m_IKPass, m_SyncedLayerAffectsTiming
    // m_StateMachineArray: one machine of two states.
    s.U32(1);
    s.U32(2);
    // State 0: one transition on the trigger, one 1D tree.
    s.U32(1);
    s.U32(1).U32(1).U32(kHopID).F32(0.0f).F32(0.0f);  // one condition
    s.U32(1).U32(0x2001).U32(0x3001).U32(0);          // destination, full path, ID, user ID
    s.F32(0.25f).F32(0.0f).F32(0.9f);                 // duration, offset, exit time
    s.U8(0).U8(1).Align();                            // m_HasExitTime, m_HasFixedDuration
    s.I32(0).U8(1).U8(0).Align();                     // interruption, ordered, to self
    s.U32(1).I32(0);                                  // m_BlendTreeConstantIndexArray
    s.U32(1).U32(3);                                  // one tree of three nodes
    s.U32(0).U32(kSpeedID).U32(0xFFFFFFFFu).U32(2).U32(1).U32(2);
    s.U32(2).F32(0.0f).F32(1.0f);                     // thresholds
    s.U32(0).U32(0).U32(0).U32(0).U32(0);
    s.U32(0).U8(0).Align();
    s.U32(0xFFFFFFFFu).F32(0.0f).F32(0.0f).U8(0).Align();
    for (uint32_t clip : {0u, 1u})
    {
        s.U32(0).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu).U32(0);
        EmptyNodeData(s);
        s.U32(clip).F32(clip == 0 ? 1.0f : 0.5f).F32(0.0f).U8(0).Align();
    }
    s.U32(kIdleNameID).U32(0x4002).U32(0x4003).U32(0).U32(0).U32(0).U32(0);
    s.F32(1.0f).F32(0.0f).U8(1).U8(1).U8(1).U8(0).Align();
    // State 1: no transition, no tree.
    s.U32(0).U32(1).I32(-1).U32(0);
    s.U32(kAirNameID).U32(0x4012).U32(0x4013).U32(0).U32(0).U32(0).U32(0);
    s.F32(1.0f).F32(0.0f).U8(1).U8(1).U8(0).U8(0).Align();
    s.U32(0).U32(0).U32(0).U32(1);  // any-state, selectors, default state, motion sets
    // m_Values.
    s.U32(3);
    s.U32(kGroundedID).U32(0).U32(kBoolType).U32(0);
    s.U32(kHopID).U32(0).U32(kTriggerType).U32(1);
    s.U32(kSpeedID).U32(0).U32(kFloatType).U32(0);
    // m_DefaultValues.
    s.U32(2).U8(1).U8(0).Align();
    s.U32(0).U32(1).F32(0.5f).U32(0).U32(0).U32(0);
    return s.bytes;
}

inline void ExpectSmallController(const ControllerConstant& c, const char* context)
{
    SCOPED_TRACE(context);
    ASSERT_EQ(1u, c.m_LayerArray.size);
    const LayerConstant& layer = *c.m_LayerArray[0].Get();
    EXPECT_EQ(1.0f, layer.m_DefaultWeight);
    EXPECT_TRUE(layer.m_IKPass);
    ASSERT_NE(nullptr, layer.m_SkeletonMask.Get());
    ASSERT_EQ(1u, c.m_StateMachineArray.size);
    const StateMachineConstant& machine = *c.m_StateMachineArray[0].Get();
    ASSERT_EQ(2u, machine.m_StateConstantArray.size);
    EXPECT_EQ(1u, machine.m_MotionSetCount);
    const StateConstant& idle = *machine.m_StateConstantArray[0].Get();
    ASSERT_EQ(1u, idle.m_TransitionConstantArray.size);
    const TransitionConstant& hop = *idle.m_TransitionConstantArray[0].Get();
    EXPECT_EQ(1u, hop.m_DestinationState);
    EXPECT_EQ(0.25f, hop.m_TransitionDuration);
    EXPECT_EQ(0.9f, hop.m_ExitTime);
    EXPECT_TRUE(hop.m_HasFixedDuration);
    EXPECT_TRUE(hop.m_OrderedInterruption);
    ASSERT_EQ(1u, hop.m_ConditionConstantArray.size);
    EXPECT_EQ(static_cast<uint32_t>(kHopID), hop.m_ConditionConstantArray[0]->m_EventID);
    ASSERT_EQ(1u, idle.m_BlendTreeConstantArray.size);
    const BlendTreeConstant& tree = *idle.m_BlendTreeConstantArray[0].Get();
    ASSERT_EQ(3u, tree.m_NodeArray.size);
    const BlendTreeNodeConstant& root = *tree.m_NodeArray[0].Get();
    EXPECT_EQ(static_cast<uint32_t>(kSpeedID), root.m_BlendEventID);
    EXPECT_EQ(0xFFFFFFFFu, root.m_BlendEventYID);
    ASSERT_EQ(2u, root.m_ChildIndices.size);
    EXPECT_EQ(2u, root.m_ChildIndices[1]);
    ASSERT_EQ(2u, root.m_Blend1dData->m_ChildThresholdArray.size);
    EXPECT_EQ(1.0f, root.m_Blend1dData->m_ChildThresholdArray[1]);
    EXPECT_EQ(1u, tree.m_NodeArray[2]->m_ClipID);
    EXPECT_EQ(0.5f, tree.m_NodeArray[2]->m_Duration);
    EXPECT_EQ(static_cast<uint32_t>(kIdleNameID), idle.m_NameID);
    EXPECT_TRUE(idle.m_Loop);
    const StateConstant& air = *machine.m_StateConstantArray[1].Get();
    EXPECT_EQ(0u, air.m_TransitionConstantArray.size);
    EXPECT_EQ(nullptr, air.m_TransitionConstantArray.data.Get());
    ASSERT_EQ(1u, air.m_BlendTreeConstantIndexArray.size);
    EXPECT_EQ(-1, air.m_BlendTreeConstantIndexArray[0]);
    ASSERT_NE(nullptr, c.m_Values.Get());
    ASSERT_EQ(3u, c.m_Values->m_ValueArray.size);
    EXPECT_EQ(static_cast<uint32_t>(kTriggerType), c.m_Values->m_ValueArray[1].m_Type);
    ASSERT_NE(nullptr, c.m_DefaultValues.Get());
    ASSERT_EQ(2u, c.m_DefaultValues->m_BoolValues.size);
    EXPECT_TRUE(c.m_DefaultValues->m_BoolValues[0]);
    EXPECT_FALSE(c.m_DefaultValues->m_BoolValues[1]);
    ASSERT_EQ(1u, c.m_DefaultValues->m_FloatValues.size);
    EXPECT_EQ(0.5f, c.m_DefaultValues->m_FloatValues[0]);
    EXPECT_EQ(0u, c.m_DefaultValues->m_PositionValues.size);
    EXPECT_EQ(nullptr, ValidateControllerConstant(c, kSmallControllerClipCount));
}
}  // namespace controllertest
