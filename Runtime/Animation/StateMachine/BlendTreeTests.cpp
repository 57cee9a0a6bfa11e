// Blend tree evaluation: the weight kernels of every blend type against
// hand-computed tables (with their degenerate layouts giving finite weights
// that sum to 1), and whole trees into leaves and durations over real clips,
// with the invalid-node warning given once per controller.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Playables/Testing/PlayableTestSupport.h"
#include "Runtime/Animation/StateMachine/BlendTree.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace motari;
using namespace motari::animation;
using controllertest::ControllerBuilder;

namespace
{
// Checks the weight kernels directly against expected tables, then whole trees through
// EvaluateBlendTree. The kernel tests pass raw thresholds or positions, or pair data made by
// Make2dData, and compare the results here within 1e-4. The tree tests share a fixture with a
// fixed order: Tree or hand-written nodes give the constants, Workspaces sizes the records for
// them, and Evaluate sets the parameters and returns the fixture's one output, which the next call
// overwrites.
void ExpectWeights(const std::vector<float>& expected, const float* weights, const char* what)
{
    float sum = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i], weights[i], 1e-4f) << what << ", child " << i;
        sum += weights[i];
    }
}

// 2D blend data over the positions: magnitudes, every child a neighbour of
// every other, and the pair vectors of the cartesian (difference and its
// inverse squared length) or polar (signed angle and magnitude difference
// over the average magnitude) gradient bands.
Blend2dDataConstant* Make2dData(ControllerBuilder& b, const std::vector<Vector2f>& p, bool polar)
{
    Blend2dDataConstant* data = b.New<Blend2dDataConstant>();
    const uint32_t c = static_cast<uint32_t>(p.size());
    Vector2f* positions = b.Storage(data->m_ChildPositionArray, c);
    float* magnitudes = b.Storage(data->m_ChildMagnitudeArray, c);
    // Both pair arrays are c * c with pair (i, j) at i + j * c; the diagonal stays unwritten. With
    // two children, (1, 0) is entry 1 and (0, 1) is entry 2.
    Vector2f* pairs = b.Storage(data->m_ChildPairVectorArray, c * c);
    float* inverses = b.Storage(data->m_ChildPairAvgMagInvArray, c * c);
    MotionNeighborList* lists = b.Storage(data->m_ChildNeighborListArray, c);
    for (uint32_t i = 0; i < c; ++i)
    {
        positions[i] = p[i];
        magnitudes[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
    }
    for (uint32_t i = 0; i < c; ++i)
    {
        uint32_t* neighbours = b.Storage(lists[i].m_NeighborArray, c - 1);
        uint32_t n = 0;
        for (uint32_t j = 0; j < c; ++j)
        {
            if (j == i)
                continue;
            neighbours[n++] = j;
            const uint32_t k = i + j * c;
            if (polar)
            {
                // Cross and dot product both carry the factor |pi| * |pj|, which cancels in atan2,
                // so the positions need no normalising. From (1, 0) to (0, 1) this gives atan2(1,
                // 0), a quarter turn; swapping the two flips the sign.
                const float cross = p[i].x * p[j].y - p[i].y * p[j].x;
                const float dot = p[i].x * p[j].x + p[i].y * p[j].y;
                // A child at the origin has no direction, so its pairs get angle 0 and differ by
                // magnitude alone.
                const bool origin = magnitudes[i] == 0.0f || magnitudes[j] == 0.0f;
                // Must not be 0, so a polar layout may hold at most one child at the origin. For
                // the origin and (1, 0) the average is 0.5, the inverse 2 and the magnitude
                // difference (1 - 0) * 2 = 2.
                const float average = 0.5f * (magnitudes[i] + magnitudes[j]);
                inverses[k] = 1.0f / average;
                pairs[k].x = origin ? 0.0f : std::atan2(cross, dot);
                pairs[k].y = (magnitudes[j] - magnitudes[i]) * inverses[k];
            }
            else
            {
                pairs[k].x = p[j].x - p[i].x;
                pairs[k].y = p[j].y - p[i].y;
                // Needs distinct positions, as equal ones have squared length 0. Multiplying the
                // dot product of an offset from child i and the pair vector by this gives the
                // fraction of the way to child j.
                inverses[k] = 1.0f / (pairs[k].x * pairs[k].x + pairs[k].y * pairs[k].y);
            }
        }
    }
    return data;
}
}  // namespace

TEST(Animation_BlendWeights, OneDimensionalWeightsInterpolateNeighboursAndClampOutside)
{
    const float thresholds[] = {0.0f, 1.0f, 2.0f};
    struct Row
    {
        float x;
        std::vector<float> weights;
    };
    // The rows cover a point between the first two thresholds, one beyond each end and one in the
    // upper interval. At 0.25 the input is a quarter of the way from 0 to 1, hence 0.75 and 0.25.
    for (const Row& row : {Row{0.25f, {0.75f, 0.25f, 0.0f}}, Row{-3.0f, {1.0f, 0.0f, 0.0f}},
                           Row{5.0f, {0.0f, 0.0f, 1.0f}}, Row{1.5f, {0.0f, 0.5f, 0.5f}}})
    {
        // Starting from -1 shows that the kernel writes every child, the weightless ones too.
        float weights[3] = {-1.0f, -1.0f, -1.0f};
        Blend1DWeights(thresholds, 3, row.x, weights);
        ExpectWeights(row.weights, weights, "1D");
    }
    // Equal neighbouring thresholds give both children the full weight.
    const float equal[] = {0.0f, 1.0f, 1.0f};
    float weights[3];
    // The kernel does not normalise this case: the weights sum to 2, not 1.
    Blend1DWeights(equal, 3, 1.0f, weights);
    ExpectWeights({0.0f, 1.0f, 1.0f}, weights, "equal thresholds");
}

TEST(Animation_BlendWeights, SimpleDirectionalPicksTheTwoNeighbouringDirectionsAndSpreadsTheCentre)
{
    const std::vector<Vector2f> withCentre = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<Vector2f> withoutCentre = {{1, 0}, {0, 1}};
    struct Row
    {
        // A pointer, so that several rows can share one layout.
        const std::vector<Vector2f>* positions;
        float x, y;
        std::vector<float> weights;
    };
    // With a centre child, what the two directions leave over goes to the centre: at (0.25, 0) the
    // child (1, 0) gets 0.25 and the centre 0.75. At (2, 2) the raw weights 2 and 2 exceed 1 in
    // sum and are scaled to 0.5 each.
    for (const Row& row : {Row{&withCentre, 0.5f, 0.5f, {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}},
                           Row{&withCentre, 0.25f, 0.0f, {0.75f, 0.25f, 0.0f, 0.0f, 0.0f}},
                           Row{&withCentre, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                           Row{&withoutCentre, 0.5f, 0.5f, {0.5f, 0.5f}},
                           // 0.2 each plus 0.3 of the centre's 0.6 spread
                           Row{&withoutCentre, 0.2f, 0.2f, {0.5f, 0.5f}},
                           Row{&withoutCentre, 0.0f, 0.0f, {0.5f, 0.5f}},
                           Row{&withoutCentre, 2.0f, 2.0f, {0.5f, 0.5f}}})
    {
        std::vector<float> weights(row.positions->size(), -1.0f);
        Blend2DSimpleDirectionalWeights(row.positions->data(), static_cast<uint32_t>(weights.size()), row.x, row.y,
                                        weights.data());
        ExpectWeights(row.weights, weights.data(), "simple directional");
    }

    // Two centre children: nothing is weighted.
    const std::vector<Vector2f> twoCentres = {{0, 0}, {1, 0}, {0, 0}};
    float none[3];
    // The array starts uninitialised, so the zeros expected below have to be written by the
    // kernel.
    Blend2DSimpleDirectionalWeights(twoCentres.data(), 3, 0.5f, 0.5f, none);
    ExpectWeights({0.0f, 0.0f, 0.0f}, none, "two centres");
}

TEST(Animation_BlendWeights, SimpleDirectionalOppositeChildrenGiveFiniteWeightsThatSumToOne)
{
    // The two chosen children lie on one line: no plane to solve in.
    struct Row
    {
        std::vector<Vector2f> positions;
        float x, y;
        std::vector<float> weights;
    };
    // The expected weights come from the position along the line through the pair. At x = 0.5
    // between 1 and -1 the first child gets (0.5 + 1) / 2 = 0.75, and x = -2 is clamped to the
    // second child. With a centre child, the input lies halfway between it and (1, 0), so each
    // gets 0.5.
    for (const Row& row : {Row{{{1, 0}, {-1, 0}}, 0.5f, 0.0001f, {0.75f, 0.25f}},
                           Row{{{1, 0}, {-1, 0}}, -2.0f, -0.0001f, {0.0f, 1.0f}},
                           Row{{{0, 0}, {1, 0}, {-1, 0}}, 0.5f, 0.0001f, {0.5f, 0.5f, 0.0f}},
                           Row{{{0, 1}, {0, -1}}, 0.001f, 0.0f, {0.5f, 0.5f}}})
    {
        std::vector<float> weights(row.positions.size(), -1.0f);
        Blend2DSimpleDirectionalWeights(row.positions.data(), static_cast<uint32_t>(weights.size()), row.x, row.y,
                                        weights.data());
        float sum = 0.0f;
        for (float w : weights)
        {
            EXPECT_TRUE(std::isfinite(w));
            sum += w;
        }
        // Tighter than the per-child tolerance, under which several small errors could add up
        // unnoticed.
        EXPECT_NEAR(1.0f, sum, 1e-5f);
        ExpectWeights(row.weights, weights.data(), "degenerate pair");
    }
}

TEST(Animation_BlendWeights, FreeformDirectionalBandsFollowAnglesAndMagnitudes)
{
    motari::memory::ChainedAllocator allocator(4096);
    ControllerBuilder b(allocator);
    const std::vector<Vector2f> ring = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<Vector2f> centred = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Blend2dDataConstant* ringData = Make2dData(b, ring, true);
    Blend2dDataConstant* centredData = Make2dData(b, centred, true);
    // The point (d, d) has magnitude 1 like the ring, so only the angle counts, and it lies midway
    // between the first two children.
    const float d = std::sqrt(0.5f);
    struct Row
    {
        const Blend2dDataConstant* data;
        float x, y;
        std::vector<float> weights;
    };
    // At (0, -3) the input is three times as far out as any child, yet the child in its direction
    // still takes the full weight. At (0.5, 0) in the centred layout the magnitude difference to
    // the centre is 0.5 * 2 = 1, half of the pair's 2, so centre and (1, 0) share equally.
    for (const Row& row : {Row{ringData, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
                           Row{ringData, d, d, {0.5f, 0.5f, 0.0f, 0.0f}},
                           Row{ringData, 0.0f, -3.0f, {0.0f, 0.0f, 0.0f, 1.0f}},
                           Row{centredData, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                           Row{centredData, 0.5f, 0.0f, {0.5f, 0.5f, 0.0f, 0.0f, 0.0f}}})
    {
        const uint32_t count = row.data->m_ChildPositionArray.size;
        // The scratch buffer needs two floats per child.
        std::vector<float> weights(count, -1.0f), scratch(2 * count);
        Blend2DFreeformDirectionalWeights(*row.data, count, row.x, row.y, weights.data(), scratch.data());
        ExpectWeights(row.weights, weights.data(), "freeform directional");
    }

    // Two children at one point: the pair bounds nothing, no NaN.
    Blend2dDataConstant* twins = Make2dData(b, {{1, 0}, {1, 0}}, true);
    float weights[2], scratch[4];
    // Both the angle and the magnitude difference of this pair are 0, so its band has no length to
    // divide by. Neither child limits the other, and the two equal weights become 0.5 each.
    Blend2DFreeformDirectionalWeights(*twins, 2, 0.0f, 1.0f, weights, scratch);
    ExpectWeights({0.5f, 0.5f}, weights, "coincident children");
}

TEST(Animation_BlendWeights, FreeformCartesianBandsAndAZeroSumGiveEqualWeights)
{
    motari::memory::ChainedAllocator allocator(4096);
    ControllerBuilder b(allocator);
    Blend2dDataConstant* data = Make2dData(b, {{0, 0}, {1, 0}, {0, 1}}, false);
    struct Row
    {
        float x, y;
        std::vector<float> weights;
    };
    // A child's weight is set by its most limiting neighbour. At (0.5, 0) child 0 is halfway to
    // child 1 and keeps 0.5, while child 2 is level with child 0 along their pair and drops to 0.
    for (const Row& row : {Row{0.0f, 0.0f, {1.0f, 0.0f, 0.0f}}, Row{0.5f, 0.0f, {0.5f, 0.5f, 0.0f}},
                           Row{0.0f, 1.0f, {0.0f, 0.0f, 1.0f}}})
    {
        float weights[3], scratch[6];
        Blend2DFreeformCartesianWeights(*data, 3, row.x, row.y, weights, scratch);
        ExpectWeights(row.weights, weights, "cartesian");
    }

    // Bands too narrow to meet: the midpoint lies in neither.
    Blend2dDataConstant* narrow = Make2dData(b, {{0, 0}, {1, 0}}, false);
    // Entries 1 and 2 are the pairs (1, 0) and (0, 1), whose true inverse is 1. With 2, each band
    // falls to 0 at half the distance, so the midpoint gives 1 - 0.5 * 2 = 0 for both children and
    // nothing to normalise by.
    narrow->m_ChildPairAvgMagInvArray[1] = 2.0f;
    narrow->m_ChildPairAvgMagInvArray[2] = 2.0f;
    float weights[2], scratch[4];
    Blend2DFreeformCartesianWeights(*narrow, 2, 0.5f, 0.0f, weights, scratch);
    ExpectWeights({0.5f, 0.5f}, weights, "zero sum");
}

// Trees over real clips of lengths 2, 4 and 1 seconds.
class Animation_BlendTree : public cliptest::ClipTest
{
protected:
    void SetUp() override
    {
        ClipTest::SetUp();
        const float lengths[] = {2.0f, 4.0f, 1.0f};
        for (int c = 0; c < 3; ++c)
        {
            AnimationClip* clip = MakeClip();
            // The curve's value does not matter to these tests; the clip is there for its length.
            playabletest::SetConstantCurves(clip, {0.0f}, lengths[c]);
            clips[c].clip = clip;
        }
        values = b.New<ValueArrayConstant>();
        // The last number is the parameter's index in m_FloatValues, matching the order in which
        // Evaluate stores x, y and z.
        b.Fill(values->m_ValueArray, {ValueConstant{kX, 0, kFloatType, 0}, ValueConstant{kY, 0, kFloatType, 1},
                                      ValueConstant{kZ, 0, kFloatType, 2}});
        parameters = b.New<ValueArray>();
        b.Fill(parameters->m_FloatValues, {0.0f, 0.0f, 0.0f});
    }

    void TearDown() override
    {
        // Released before the base fixture is torn down. A test that made no workspaces leaves set
        // null, which is accepted.
        DestroyBlendTreeWorkspaces(set, allocator);
        ClipTest::TearDown();
    }

    BlendTreeNodeConstant* Node(BlendTreeConstant& tree, uint32_t i) { return tree.m_NodeArray[i].Get(); }

    // A root blend of the given type over one leaf per clip.
    BlendTreeConstant* Tree(uint32_t type, std::initializer_list<uint32_t> leafClips,
                            std::initializer_list<float> durations)
    {
        // The durations are read in step with leafClips without a check, so there must be at least
        // one for each clip. Leaf i becomes node i + 1 with threshold i, which makes x = 1.5 fall
        // midway between leaves 1 and 2.
        BlendTreeConstant* tree = b.New<BlendTreeConstant>();
        const uint32_t leaves = static_cast<uint32_t>(leafClips.size());
        b.Records(tree->m_NodeArray, leaves + 1);
        BlendTreeNodeConstant* root = Node(*tree, 0);
        root->m_BlendType = type;
        root->m_BlendEventID = kX;
        root->m_BlendEventYID = kY;
        uint32_t* children = b.Storage(root->m_ChildIndices, leaves);
        root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
        float* thresholds = b.Storage(root->m_Blend1dData->m_ChildThresholdArray, leaves);
        // All three kinds of blend data are attached whatever the type, so a test can change
        // m_BlendType afterwards. The 2D data stays empty: a tree built here has no child
        // positions unless the test adds them.
        root->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
        root->m_BlendDirectData.Set(b.New<BlendDirectDataConstant>());
        uint32_t* direct = b.Storage(root->m_BlendDirectData->m_ChildBlendEventIDArray, leaves);
        uint32_t i = 0;
        auto duration = durations.begin();
        for (uint32_t clip : leafClips)
        {
            children[i] = i + 1;
            thresholds[i] = static_cast<float>(i);
            // The first child is driven by x, the second by y and any later one by z.
            direct[i] = i == 0 ? kX : i == 1 ? kY : kZ;
            controllertest::SetLeaf(*Node(*tree, i + 1), b, clip, *duration++);
            ++i;
        }
        return tree;
    }

    // Work records for one motion set sized for the tree.
    void Workspaces(const BlendTreeConstant& tree, uint32_t leafCapacity)
    {
        // Workspaces are sized from the trees of a state machine's states, so the tree is wrapped
        // in a machine of one state. This must run before Evaluate. A second call replaces set
        // without releasing it, so the test has to destroy the old one first.
        StateMachineConstant* machine = b.New<StateMachineConstant>();
        machine->m_MotionSetCount = 1;
        StateConstant* state = b.Records(machine->m_StateConstantArray, 1);
        b.Fill(state->m_BlendTreeConstantIndexArray, {0});
        OffsetPtr<BlendTreeConstant>* slot = b.Storage(state->m_BlendTreeConstantArray, 1);
        slot->Set(const_cast<BlendTreeConstant*>(&tree));
        set = CreateBlendTreeWorkspaces(*machine, leafCapacity, allocator);
        ASSERT_NE(nullptr, set);
    }

    // The returned reference is to the fixture's single output: the next call overwrites it, and
    // destroying the workspaces ends its life. Results have to be checked before either happens.
    BlendTreeOutput& Evaluate(const BlendTreeConstant& tree, float x, float y = 0.0f, float z = 0.0f)
    {
        parameters->m_FloatValues[0] = x;
        parameters->m_FloatValues[1] = y;
        parameters->m_FloatValues[2] = z;
        // The warning flag is a fixture member, so it persists over all evaluations of one test,
        // as it would for one controller, and starts false in the next.
        BlendTreeInput input{values, parameters, &warned};
        EvaluateBlendTree(tree, input, set->outputs[0], set->workspaces[0], clips);
        return set->outputs[0];
    }

    static constexpr uint32_t kX = 0x51, kY = 0x52, kZ = 0x53;
    motari::memory::MotariAllocator allocator{kMemAnimation};
    // Declared before b, which is initialised from it.
    motari::memory::ChainedAllocator constants{4096};
    ControllerBuilder b{constants};
    ClipBindingEntry clips[3] = {};
    ValueArrayConstant* values = nullptr;
    ValueArray* parameters = nullptr;
    BlendTreeWorkspaceSet* set = nullptr;
    bool warned = false;
};

TEST_F(Animation_BlendTree, LeavesKeepTheirRankAndTheDurationWeighsClipLengthsByTheLeafFactors)
{
    // Leaves: clip 0 (2 s) at factor 1, clip 1 (4 s) at 0.5, clip 2 (1 s) at 0.
    BlendTreeConstant* tree = Tree(kBlendTree1D, {0, 1, 2}, {1.0f, 0.5f, 0.0f});
    // Three leaves and the end mark.
    Workspaces(*tree, 4);
    struct Row
    {
        float x;
        std::vector<float> weights;  // of the used leaves, in order
        std::vector<int32_t> ranks;
        float duration;
    };
    // Scaled by their factors the clips last 2, 2 and 0 seconds. At 0.25 the duration is 0.75 * 2
    // + 0.25 * 2 = 2, and at 1.5 it is 0.5 * 2 + 0.5 * 0 = 1.
    for (const Row& row : {Row{0.25f, {0.75f, 0.25f}, {0, 1}, 0.75f * 2.0f + 0.25f * 2.0f},
                           Row{1.5f, {0.5f, 0.5f}, {1, 2}, 0.5f * 2.0f + 0.0f},
                           Row{2.0f, {1.0f}, {2}, 0.0f},
                           Row{-1.0f, {1.0f}, {0}, 2.0f}})
    {
        const BlendTreeOutput& out = Evaluate(*tree, row.x);
        for (size_t l = 0; l < row.weights.size(); ++l)
        {
            EXPECT_NEAR(row.weights[l], out.leaves[l].weight, 1e-6f) << row.x;
            // Weightless leaves are skipped in the output but still counted in the rank: at x =
            // 1.5 entry 0 is the leaf of rank 1. The clip ID equals the rank because the tree was
            // given clips 0, 1 and 2 in order.
            EXPECT_EQ(row.ranks[l], out.leaves[l].leafIndex) << row.x;
            EXPECT_EQ(static_cast<uint32_t>(row.ranks[l]), out.leaves[l].clipID) << row.x;
        }
        EXPECT_EQ(0xFFFFFFFFu, out.leaves[row.weights.size()].clipID) << row.x;
        EXPECT_NEAR(row.duration, out.duration, 1e-6f) << row.x;
    }
    // Speeds: 1 / m_Duration, 1 for a factor of 0.
    const BlendTreeOutput& out = Evaluate(*tree, 1.5f);
    // At x = 1.5 the two entries are the leaves with factors 0.5 and 0, so the first gives 1 / 0.5
    // = 2.
    EXPECT_FLOAT_EQ(2.0f, out.leaves[0].reciprocalDuration);
    EXPECT_FLOAT_EQ(1.0f, out.leaves[1].reciprocalDuration);
}

TEST_F(Animation_BlendTree, ASingleLeafTreeHasWeightOneAndTheScaledClipLength)
{
    BlendTreeConstant* tree = b.New<BlendTreeConstant>();
    b.Records(tree->m_NodeArray, 1);
    // The root itself is the leaf here, so no blend node is involved and no parameter affects the
    // weight.
    controllertest::SetLeaf(*Node(*tree, 0), b, 1, 0.5f);
    Node(*tree, 0)->m_CycleOffset = 0.25f;
    Node(*tree, 0)->m_Mirror = true;
    // Capacity 1 leaves no room for an end mark after the leaf, so only entry 0 may be read.
    Workspaces(*tree, 1);
    const BlendTreeOutput& out = Evaluate(*tree, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, out.leaves[0].weight);
    EXPECT_EQ(1u, out.leaves[0].clipID);
    EXPECT_FLOAT_EQ(2.0f, out.leaves[0].reciprocalDuration);
    EXPECT_FLOAT_EQ(0.25f, out.leaves[0].cycleOffset);
    EXPECT_TRUE(out.leaves[0].mirror);
    EXPECT_FLOAT_EQ(4.0f * 0.5f, out.duration);
}

TEST_F(Animation_BlendTree, DirectWeightsNormaliseOnlyAboveOneAndPartialSumsStretchTheDuration)
{
    // Both leaves play the 2 second clip 0; their weights come straight from x and y.
    BlendTreeConstant* tree = Tree(kBlendTreeDirect, {0, 0}, {1.0f, 1.0f});
    Workspaces(*tree, 2);
    Node(*tree, 0)->m_BlendDirectData->m_NormalizedBlendValues = true;
    const BlendTreeOutput& normalised = Evaluate(*tree, 0.8f, 0.6f);
    // The sum 0.8 + 0.6 = 1.4 is above 1, so each weight is divided by it.
    EXPECT_NEAR(0.8f / 1.4f, normalised.leaves[0].weight, 1e-6f);
    EXPECT_NEAR(0.6f / 1.4f, normalised.leaves[1].weight, 1e-6f);
    EXPECT_NEAR(0.571f, normalised.leaves[0].weight, 5e-4f);
    EXPECT_NEAR(0.429f, normalised.leaves[1].weight, 5e-4f);

    // -0.5 and 0.7 sum to 0.2: nothing is normalised; the negative child is
    // left out, and the duration (0.7 x 2 s) is divided by the sum 0.7.
    const BlendTreeOutput& partial = Evaluate(*tree, -0.5f, 0.7f);
    // This is the same output object as the one checked above, so those checks had to come before
    // this evaluation.
    EXPECT_NEAR(0.7f, partial.leaves[0].weight, 1e-6f);
    EXPECT_EQ(1, partial.leaves[0].leafIndex);
    EXPECT_EQ(0xFFFFFFFFu, partial.leaves[1].clipID);
    EXPECT_NEAR(2.0f, partial.duration, 1e-6f);

    Node(*tree, 0)->m_BlendDirectData->m_NormalizedBlendValues = false;
    // The same inputs as in the first case, but without the flag the sum of 1.4 is left as it is.
    const BlendTreeOutput& raw = Evaluate(*tree, 0.8f, 0.6f);
    EXPECT_NEAR(0.8f, raw.leaves[0].weight, 1e-6f);
    EXPECT_NEAR(0.6f, raw.leaves[1].weight, 1e-6f);
}

TEST_F(Animation_BlendTree, MissingParametersAndUnknownBlendTypesWeighNothingAndWarnOncePerController)
{
    BlendTreeConstant* tree = Tree(kBlendTree1D, {0, 1}, {1.0f, 1.0f});
    Workspaces(*tree, 2);
    // Created before the first evaluation, since the warning is given only then.
    LogCapture log;
    struct Row
    {
        uint32_t type;
        uint32_t xID, yID;
    };
    // In order: an x parameter that does not exist, a missing y parameter of a 2D node, a type
    // outside the enum, and blend data without positions.
    for (const Row& row : {Row{kBlendTree1D, 0x99, kY}, Row{kBlendTreeFreeformCartesian2D, kX, 0x99},
                           Row{7, kX, kY}, Row{kBlendTreeSimpleDirectional2D, kX, kY}})
    {
        // The last row's 2D data has no positions for its children.
        Node(*tree, 0)->m_BlendType = row.type;
        Node(*tree, 0)->m_BlendEventID = row.xID;
        Node(*tree, 0)->m_BlendEventYID = row.yID;
        // Two frames for each row make eight invalid evaluations in all, yet a single warning is
        // expected below.
        for (int frame = 0; frame < 2; ++frame)
        {
            const BlendTreeOutput& out = Evaluate(*tree, 0.5f, 0.5f);
            EXPECT_EQ(0xFFFFFFFFu, out.leaves[0].clipID) << row.type;
            // The duration is 1, not 0, when no leaf has weight.
            EXPECT_FLOAT_EQ(1.0f, out.duration) << row.type;
        }
    }
    EXPECT_EQ(1, log.Count("its children get no weight"));

    // A valid node after an invalid one does not reuse its weights.
    Node(*tree, 0)->m_BlendType = kBlendTree1D;
    Node(*tree, 0)->m_BlendEventID = kX;
    const BlendTreeOutput& out = Evaluate(*tree, 0.5f);
    EXPECT_NEAR(0.5f, out.leaves[0].weight, 1e-6f);
    EXPECT_NEAR(0.5f, out.leaves[1].weight, 1e-6f);
}

TEST_F(Animation_BlendTree, NestedBlendsMultiplyWeightsAndATreeLargerThanTheWorkspaceGivesNothing)
{
    // Root 1D over a leaf (clip 2) and a 2D simple directional node over two
    // leaves (clips 0 and 1 at (1, 0) and (0, 1)).
    BlendTreeConstant* tree = b.New<BlendTreeConstant>();
    b.Records(tree->m_NodeArray, 5);
    BlendTreeNodeConstant* root = Node(*tree, 0);
    // The root's blend type is not set, so the test counts on a new node having type 0, which is
    // 1D. Driving the root by z keeps it independent of the x and y of the nested node.
    root->m_BlendEventID = kZ;
    b.Fill(root->m_ChildIndices, {1u, 2u});
    root->m_Blend1dData.Set(b.New<Blend1dDataConstant>());
    b.Fill(root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    controllertest::SetLeaf(*Node(*tree, 1), b, 2, 1.0f);
    BlendTreeNodeConstant* planar = Node(*tree, 2);
    planar->m_BlendType = kBlendTreeSimpleDirectional2D;
    planar->m_BlendEventID = kX;
    planar->m_BlendEventYID = kY;
    b.Fill(planar->m_ChildIndices, {3u, 4u});
    planar->m_Blend2dData.Set(b.New<Blend2dDataConstant>());
    // The simple directional kernel takes positions only, so magnitudes and pair data can stay
    // empty.
    b.Fill(planar->m_Blend2dData->m_ChildPositionArray, {Vector2f{1, 0}, Vector2f{0, 1}});
    controllertest::SetLeaf(*Node(*tree, 3), b, 0, 1.0f);
    controllertest::SetLeaf(*Node(*tree, 4), b, 1, 1.0f);
    Workspaces(*tree, 5);

    const BlendTreeOutput& out = Evaluate(*tree, 0.5f, 0.5f, 0.5f);
    // The root gives 0.5 to each child, and the nested node splits its half again into 0.5 * 0.5 =
    // 0.25 per leaf. Ranks follow node order over the leaves alone: nodes 1, 3 and 4 have ranks 0,
    // 1 and 2.
    EXPECT_NEAR(0.5f, out.leaves[0].weight, 1e-6f);
    EXPECT_EQ(0, out.leaves[0].leafIndex);
    EXPECT_NEAR(0.25f, out.leaves[1].weight, 1e-6f);
    EXPECT_EQ(1, out.leaves[1].leafIndex);
    EXPECT_NEAR(0.25f, out.leaves[2].weight, 1e-6f);
    EXPECT_EQ(2, out.leaves[2].leafIndex);
    EXPECT_NEAR(0.5f * 1.0f + 0.25f * 2.0f + 0.25f * 4.0f, out.duration, 1e-6f);

    // Workspaces sized for a smaller tree leave this one unevaluated.
    DestroyBlendTreeWorkspaces(set, allocator);
    BlendTreeConstant* small = Tree(kBlendTree1D, {0}, {1.0f});
    // This workspace is sized for two nodes, while the tree evaluated next has five.
    Workspaces(*small, 2);
    const BlendTreeOutput& none = Evaluate(*tree, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(0xFFFFFFFFu, none.leaves[0].clipID);
    EXPECT_FLOAT_EQ(1.0f, none.duration);
}

TEST_F(Animation_BlendTree, EvaluationAllocatesNothing)
{
    BlendTreeConstant* tree = Tree(kBlendTree1D, {0, 1, 2}, {1.0f, 1.0f, 1.0f});
    Workspaces(*tree, 3);
    // Taken after the tree and workspaces are built, so only the evaluations can change the count.
    const uint64_t before = GetThreadAllocationCount();
    // The input runs from 0 to 1.98 and so passes through both threshold intervals.
    for (int i = 0; i < 100; ++i)
        Evaluate(*tree, 0.02f * static_cast<float>(i));
    EXPECT_EQ(before, GetThreadAllocationCount());
}
