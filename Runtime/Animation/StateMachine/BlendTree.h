// Blend tree evaluation: a state's BlendTreeConstant (a flat node array,
// node 0 the root, every child after its parent) evaluated against the
// controller's parameters into weighted leaves, each with its clip, speed,
// cycle offset, mirror flag and clip slot, and the tree's weighted
// duration.
//
// Blend nodes weigh their children by one parameter (1D), two (2D simple
// directional, freeform directional, freeform cartesian) or one per child
// (direct). Parameters are read as floats by ID. A node whose parameter is
// missing, whose blend type is unknown or whose blend data is too short for
// its children gives its children no weight, with one warning per
// controller. Every weight that comes out is finite: degenerate layouts
// (opposite children in the simple directional blend, coincident children in
// the freeform ones, a zero sum of weights) fall back to a defined choice.
//
// The tree must have passed the controller's validation (child, clip and
// neighbour indexes inside the blob). Evaluation allocates nothing: its work
// records come from CreateBlendTreeWorkspaces.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"

namespace motari
{
namespace animation
{
struct ClipBindingEntry;

enum BlendTreeType : uint32_t
{
    kBlendTree1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3,
    kBlendTreeDirect = 4,
};

struct BlendTreeInput
{
    const ValueArrayConstant* valuesConstant;
    const ValueArray* values;
    // The controller's once-only flag of the invalid-node warning; null
    // warns every time.
    bool* invalidNodeWarned;
};

struct BlendTreeLeaf
{
    float weight;
    uint32_t clipID;  // 0xFFFFFFFF ends the used entries
    float reciprocalDuration;
    bool mirror;
    float cycleOffset;
    // The rank of the leaf among all leaf nodes of the tree, weightless
    // ones included: the clip slot it plays in.
    int32_t leafIndex;
};

struct BlendTreeOutput
{
    BlendTreeLeaf* leaves;
    uint32_t leafCapacity;
    float duration;  // seconds
};

struct BlendTreeWorkspace
{
    float* nodeWeights;    // per node
    float* childWeights;   // per child of the node being blended
    float* vectorScratch;  // two per child
    uint32_t nodeCapacity;
};

// Per motion set of one state machine: an input, an output and a workspace.
struct BlendTreeWorkspaceSet
{
    uint32_t count;
    BlendTreeInput* inputs;
    BlendTreeOutput* outputs;
    BlendTreeWorkspace* workspaces;
    // The controller's once-only warning flag the inputs get; null warns
    // every time.
    bool* invalidNodeWarned;
};

// Fills output: the leaves of positive weight in node order (then clip ID
// 0xFFFFFFFF), and the duration Σ weight × |clip length × m_Duration|,
// divided by the weight sum when that is below 1, 1 when no leaf has
// weight. clips are the controller's clip entries indexed by m_ClipID (null:
// every clip length 0). A tree larger than the workspace gives no leaves.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipBindingEntry* clips);

// The child weights of one 1D or 2D blend node at (x, y); false (and
// nothing written) for a node of another type or with blend data too short
// for its children.
bool ComputeChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                         float x, float y);

// The kernels; count children each, weights written to weights.
void Blend1DWeights(const float* thresholds, uint32_t count, float x, float* weights);
void Blend2DSimpleDirectionalWeights(const Vector2f* positions, uint32_t count, float x, float y, float* weights);
// scratch holds two floats per child.
void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t count, float x, float y,
                                       float* weights, float* scratch);
void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t count, float x, float y,
                                     float* weights, float* scratch);
// The polar band weight of child i against child j; angles and magnitude
// differences as the freeform directional blend computed them (scratch).
float PairWeightPolar(const Blend2dDataConstant& data, uint32_t count, uint32_t i, uint32_t j, float x, float y,
                      const float* scratch);

// Per motion set of the state machine an empty input, an output of
// leafCapacity fresh leaves (weight 0, clip 0, reciprocal duration 1) and a
// workspace sized for the largest blend tree of its states. Null when the
// allocator refused (nothing is kept).
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaces(const StateMachineConstant& stateMachine, uint32_t leafCapacity,
                                                 memory::Allocator& allocator);
// Null is ignored.
void DestroyBlendTreeWorkspaces(BlendTreeWorkspaceSet* set, memory::Allocator& allocator);

// The largest node count of the blend trees of the state machine's states.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& stateMachine);
}  // namespace animation
}  // namespace motari
