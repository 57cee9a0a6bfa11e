/*
 * Exercises the creation, lookup, copying, blending and release of value arrays, checking exact
 * results for small hand-worked inputs. The fixture builds one constant with an entry per value
 * type, and its tests create arrays, masks and weights from that constant, set a few slots, run an
 * operation and read the slots back. Blending state carries over between calls, so the order of
 * the calls and the resetting of masks are part of what is tested. The last test stands apart: it
 * builds a nested controller on an allocator that tracks its blocks and expects none left after
 * release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Controller/ValueArray.h"

using namespace motari;
using namespace motari::animation;

namespace
{
// Everything the tests make comes from m_Allocator, and they call none of the Destroy functions on
// it.
class Animation_ValueArray : public ::testing::Test
{
protected:
    // One value of each type: float, int, bool, position, quaternion,
    // scale, trigger.
    void SetUp() override
    {
        controllertest::ControllerBuilder b(m_Allocator);
        m_Constant = b.New<ValueArrayConstant>();
        // The last number is a slot in the array of the entry's own type, not a position in this
        // list. Triggers are stored with the bools, so the trigger takes slot 1 after the bool in
        // slot 0.
        b.Fill(m_Constant->m_ValueArray,
               {ValueConstant{11, 0, kFloatType, 0}, ValueConstant{12, 0, kInt32Type, 0},
                ValueConstant{13, 0, kBoolType, 0}, ValueConstant{14, 0, kPositionType, 0},
                ValueConstant{15, 0, kQuaternionType, 0}, ValueConstant{16, 0, kScaleType, 0},
                ValueConstant{17, 0, kTriggerType, 1}});
    }

    ValueArray* Make() { return CreateValueArray(*m_Constant, m_Allocator); }
    ValueArrayMask* FullMask()
    {
        // The mask has no bool part, so filling it with 1 selects ints, floats, positions,
        // quaternions and scales but no bools or triggers.
        ValueArrayMask* mask = CreateValueArrayMask(*m_Constant, m_Allocator);
        FillValueArrayMask(*mask, 1);
        return mask;
    }

    memory::ChainedAllocator m_Allocator{4096};
    ValueArrayConstant* m_Constant = nullptr;
};

math::float4 Quaternion(float x, float y, float z, float w)
{
    return math::float4{x, y, z, w};
}
}  // namespace

TEST_F(Animation_ValueArray, LookupFindsTheFirstEntryAndNothingInNoConstant)
{
    EXPECT_EQ(-1, FindValueIndex(nullptr, 11));
    ValueArrayConstant empty;
    EXPECT_EQ(-1, FindValueIndex(&empty, 0));
    EXPECT_EQ(0, FindValueIndex(m_Constant, 11));
    EXPECT_EQ(6, FindValueIndex(m_Constant, 17));
    EXPECT_EQ(-1, FindValueIndex(m_Constant, 99));
    // Entry 3 now repeats the ID of entry 0, and the lookup must still return 0.
    m_Constant->m_ValueArray[3].m_ID = 11;
    EXPECT_EQ(0, FindValueIndex(m_Constant, 11));
}

TEST_F(Animation_ValueArray, CreationCountsTriggersAsBoolsAndStartsAtIdentity)
{
    ValueArray* values = Make();
    EXPECT_EQ(2u, values->m_BoolValues.size);
    EXPECT_EQ(1u, values->m_IntValues.size);
    EXPECT_EQ(1u, values->m_FloatValues.size);
    EXPECT_EQ(0.0f, values->m_PositionValues[0].w);
    EXPECT_EQ(1.0f, values->m_QuaternionValues[0].w);
    EXPECT_EQ(0.0f, values->m_QuaternionValues[0].x);
    EXPECT_EQ(1.0f, values->m_ScaleValues[0].x);
    EXPECT_EQ(1.0f, values->m_ScaleValues[0].w);

    ValueArrayConstant* triggers = CreateValueArrayConstant(kTriggerType, 3, m_Allocator);
    // Slots are numbered from 0 in entry order, so the third trigger has slot 2.
    EXPECT_EQ(2u, triggers->m_ValueArray[2].m_Index);
    ValueArray* onlyTriggers = CreateValueArray(*triggers, m_Allocator);
    EXPECT_EQ(3u, onlyTriggers->m_BoolValues.size);
    EXPECT_EQ(0u, onlyTriggers->m_IntValues.size);
    // A type without values has a null data pointer as well as size 0.
    EXPECT_EQ(nullptr, onlyTriggers->m_FloatValues.data.Get());
    EXPECT_EQ(0u, onlyTriggers->m_QuaternionValues.size);
    // Masks have no bool part.
    ValueArrayMask* mask = CreateValueArrayMask(*triggers, m_Allocator);
    EXPECT_EQ(0u, mask->m_BoolValues.size);
}

TEST_F(Animation_ValueArray, CopyByIndexMapSkipsEntriesOfAnotherType)
{
    ValueArray* source = Make();
    ValueArray* destination = Make();
    source->m_FloatValues[0] = 3.0f;
    source->m_IntValues[0] = 7;
    source->m_BoolValues[1] = true;
    // float <- float, int <- float (skipped), trigger <- trigger.
    const int32_t map[7] = {0, 0, -1, -1, -1, -1, 6};
    // The map holds entry numbers, not slots: entry 6 is the trigger, whose value is read from and
    // written to bool slot 1. The 7 in the source int must not arrive, because destination entry 1
    // is mapped to the float entry.
    CopyValueArrayByIndexMap(*m_Constant, *source, *m_Constant, *destination, map);
    EXPECT_EQ(3.0f, destination->m_FloatValues[0]);
    EXPECT_EQ(0, destination->m_IntValues[0]);
    EXPECT_TRUE(destination->m_BoolValues[1]);
}

TEST_F(Animation_ValueArray, AccumulationAlignsSignsAndFinishingAddsTheMissingDefault)
{
    ValueArrayMask* mask = FullMask();
    // Must start all zero: the first accumulation then discards what out holds, such as the
    // identity quaternion from its creation, instead of adding to it.
    ValueArrayMask* written = CreateValueArrayMask(*m_Constant, m_Allocator);
    ValueArrayWeights* weights = CreateValueArrayWeights(*m_Constant, m_Allocator);
    ValueArray* out = Make();
    ValueArray* defaults = Make();
    defaults->m_FloatValues[0] = 8.0f;
    defaults->m_PositionValues[0] = math::float3{4.0f, 0.0f, 0.0f, 0.0f};

    // Two inputs of 0.25 holding nothing but zeros: half the default comes in.
    ValueArray* zero = Make();
    zero->m_FloatValues[0] = 0.0f;
    AccumulateValueArray(*out, *weights, *written, *zero, *mask, 0.25f);
    AccumulateValueArray(*out, *weights, *written, *zero, *mask, 0.25f);
    EXPECT_EQ(0.5f, weights->m_FloatValues[0]);
    // The weights sum to 0.5, so the float becomes 0 + 0.5 * 8 = 4 and the position x becomes 0 +
    // 0.5 * 4 = 2.
    FinishValueArrayBlend(*out, *mask, *weights, defaults);
    EXPECT_EQ(4.0f, out->m_FloatValues[0]);
    EXPECT_EQ(2.0f, out->m_PositionValues[0].x);

    // q and -q at 0.5 each sum to q, not to nothing.
    FillValueArrayMask(*written, 0);
    // Clearing the written mask restarts the sum although out and weights still hold the previous
    // results. With the bytes left set, new inputs would add to the float 4 and the weight 0.5.
    const float h = std::sqrt(0.5f);
    ValueArray* q = Make();
    ValueArray* minusQ = Make();
    q->m_QuaternionValues[0] = Quaternion(0.0f, h, 0.0f, h);
    minusQ->m_QuaternionValues[0] = Quaternion(0.0f, -h, 0.0f, -h);
    q->m_IntValues[0] = 1;
    minusQ->m_IntValues[0] = 2;
    AccumulateValueArray(*out, *weights, *written, *q, *mask, 0.5f);
    // The running sum is 0.5 * q and its dot product with -q is -0.5, so this input is negated
    // before it is added: 0.5 * q + 0.5 * q = q.
    AccumulateValueArray(*out, *weights, *written, *minusQ, *mask, 0.5f);
    FinishValueArrayBlend(*out, *mask, *weights, nullptr);
    EXPECT_NEAR(h, out->m_QuaternionValues[0].y, 1e-6f);
    EXPECT_NEAR(h, out->m_QuaternionValues[0].w, 1e-6f);
    // Ints: the heaviest input, the earlier one on a tie.
    EXPECT_EQ(1, out->m_IntValues[0]);
}

TEST_F(Animation_ValueArray, LayersKeepOrReplaceIntsAndInterpolateBelowFullWeight)
{
    ValueArray* defaults = Make();
    ValueArray* layer = Make();
    ValueArrayMask* mask = FullMask();
    defaults->m_IntValues[0] = 1;
    layer->m_IntValues[0] = 2;
    defaults->m_PositionValues[0] = math::float3{0.0f, 0.0f, 0.0f, 0.0f};
    layer->m_PositionValues[0] = math::float3{1.0f, 2.0f, 3.0f, 0.0f};
    // An int cannot be interpolated, so it switches to the layer's value only above half weight:
    // 0.5 keeps 1 and 0.51 gives 2. The position x runs from 0 to 1, so its result equals the
    // weight.
    const struct
    {
        float w;
        int32_t expectedInt;
        float expectedX;
    } cases[] = {
        {0.5f, 1, 0.5f},
        {0.51f, 2, 0.51f},
        {0.999f, 2, 0.999f},
        {1.0f, 2, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh output and a full notWritten mask, since a blend clears the
        // bytes and the next one would then start from the previous result instead of the default.
        ValueArray* out = Make();
        ValueArrayMask* notWritten = FullMask();
        BlendValueArrayLayer(*defaults, *layer, *mask, false, *out, *notWritten, c.w);
        EXPECT_EQ(c.expectedInt, out->m_IntValues[0]) << c.w;
        EXPECT_FLOAT_EQ(c.expectedX, out->m_PositionValues[0].x) << c.w;
        EXPECT_EQ(0, notWritten->m_PositionValues[0]) << c.w;
    }
    // Full weight replaces exactly.
    ValueArray* out = Make();
    ValueArrayMask* notWritten = FullMask();
    layer->m_PositionValues[0].z = 0.1f;
    BlendValueArrayLayer(*defaults, *layer, *mask, false, *out, *notWritten, 1.0f);
    EXPECT_EQ(0.1f, out->m_PositionValues[0].z);
    // Additive: the written value (2) plus the weighted layer.
    BlendValueArrayLayer(*defaults, *layer, *mask, true, *out, *notWritten, 0.5f);
    // The previous call cleared the notWritten byte, so the base is the 2 already in out: 2 + 0.5
    // * 2 = 3.
    EXPECT_FLOAT_EQ(3.0f, out->m_PositionValues[0].y);
}

TEST_F(Animation_ValueArray, ReferenceSubtractionAndDifferenceAdditionUndoEachOther)
{
    ValueArrayMask* mask = FullMask();
    ValueArray* reference = Make();
    ValueArray* values = Make();
    reference->m_FloatValues[0] = 2.0f;
    values->m_FloatValues[0] = 5.0f;
    const float h = std::sqrt(0.5f);
    reference->m_QuaternionValues[0] = Quaternion(0.0f, 0.0f, h, h);
    values->m_QuaternionValues[0] = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    // The subtraction overwrites its values in place, so a copy is kept for the second half.
    ValueArray* original = Make();
    CopyValueArray(*values, *original);

    SubtractValueArrayReference(*reference, *values, *mask);
    EXPECT_EQ(3.0f, values->m_FloatValues[0]);
    // 180 degrees about z less 90 degrees about z.
    EXPECT_NEAR(h, values->m_QuaternionValues[0].z, 1e-6f);
    // conj(0, 0, h, h) * (0, 0, 1, 0) gives z = h and w = h * h / h = h, a quarter turn.
    EXPECT_NEAR(h, values->m_QuaternionValues[0].w, 1e-6f);

    ValueArray* out = Make();
    CopyValueArray(*reference, *out);
    // The difference is taken afresh from the two originals, not from the subtracted values: 2 + 1
    // * (5 - 2) = 5.
    AddValueArrayDifference(*original, *reference, *out, *mask, 1.0f);
    EXPECT_EQ(5.0f, out->m_FloatValues[0]);
    // The sign is dropped because q and -q are the same rotation.
    EXPECT_NEAR(1.0f, std::fabs(out->m_QuaternionValues[0].z), 1e-6f);
}

namespace
{
// Every request its own block; what is still out is known.
class CountingAllocator : public memory::Allocator
{
public:
    CountingAllocator() : memory::Allocator(kMemTempAlloc) {}
    ~CountingAllocator() override
    {
        // Frees whatever a failed test left behind.
        for (void* p : live)
            std::free(p);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        // Alignment is raised to at least 16 and the size rounded up to a multiple of 16, so 20
        // bytes become 32.
        void* p = std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) / 16 * 16);
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        // Only a pointer still in the set is freed; null or an already released block is ignored.
        if (live.erase(p) == 1)
            std::free(p);
    }
    std::set<void*> live;
};
}  // namespace

// Each record and array is its own block, so one the release fails to reach stays in the live set.
TEST(Animation_ValueArrayRelease, ASingleStateConstantBuiltRecordByRecordIsReleasedWhole)
{
    CountingAllocator allocator;
    controllertest::ControllerBuilder b(allocator);
    ControllerConstant* controller = b.New<ControllerConstant>();
    b.Records(controller->m_LayerArray, 1);
    StateMachineConstant* machine = b.Records(controller->m_StateMachineArray, 1);
    StateConstant* state = b.Records(machine->m_StateConstantArray, 1);
    b.Fill(state->m_BlendTreeConstantIndexArray, {0});
    BlendTreeConstant* tree = b.Records(state->m_BlendTreeConstantArray, 1);
    BlendTreeNodeConstant* node = b.Records(tree->m_NodeArray, 1);
    node->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
    b.Fill(node->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 2, allocator);
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(CreateValueArray(*values, allocator));
    // Fixes the number of blocks before release, so the empty set afterwards shows that all 18
    // came back. It changes if a record gains another separately allocated part.
    EXPECT_EQ(18u, allocator.live.size());
    ReleaseSingleStateControllerConstant(controller, allocator);
    EXPECT_TRUE(allocator.live.empty()) << allocator.live.size();
    // Null must be accepted and do nothing.
    ReleaseSingleStateControllerConstant(nullptr, allocator);
}
