/*
 * Turns a blend tree and the current parameter values into a short list of weighted clips and one
 * blended duration. EvaluateBlendTree makes a single pass over the node array, multiplying each
 * node's weight into its children, so a parent must stand before them. At each inner node
 * ComputeChildWeights picks the 1D or 2D blend, while direct blends are handled separately. The
 * buffers come from CreateBlendTreeWorkspaces, one group per motion set and sized for the
 * machine's largest tree. They must exist before an evaluation and go back to the same allocator.
 */
#include "Runtime/Animation/StateMachine/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace motari
{
namespace animation
{
namespace
{
// Serves three purposes: a node with this clip ID is an inner node, an output leaf with it is
// unused, and a direct-blend child with it as its parameter ID has no parameter.
constexpr uint32_t kBlendNoClip = 0xFFFFFFFFu;
constexpr float kBlendPi = 3.14159265358979323846f;
// Below this determinant two simple-directional children span no plane.
constexpr float kBlendDegenerateDeterminant = 1e-6f;

// The float at the parameter's index; false when the ID is missing or its
// index lies outside the float values.
bool ReadBlendParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    if (input.values == nullptr)
        return false;
    // The lookup takes two steps. The ID gives a position among the value descriptions, and that
    // entry's m_Index gives the position within the float array, so the two indices must not be
    // mixed up.
    const int32_t index = FindValueIndex(input.valuesConstant, id);
    if (index < 0)
        return false;
    const uint32_t at = input.valuesConstant->m_ValueArray[index].m_Index;
    if (at >= input.values->m_FloatValues.size)
        return false;
    value = input.values->m_FloatValues[at];
    return true;
}

bool IsBlendOrigin(const Vector2f& p)
{
    // The comparison is exact on purpose of the blends below: a child slightly off zero still has
    // a direction and is treated as a side child, not as the centre.
    return p.x == 0.0f && p.y == 0.0f;
}

float ClipLengthOfEntry(const ClipBindingEntry* clips, uint32_t clipID)
{
    // A missing table, clip or muscle constant counts as length 0, so the leaf keeps its weight
    // and adds nothing to the duration. The table is indexed without a bound, so it must cover
    // every clip ID in the tree.
    if (clips == nullptr || clips[clipID].clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant* muscle = clips[clipID].clip->ValidMuscleClip();
    return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f;
}

void WarnInvalidBlendNode(const BlendTreeInput& input, uint32_t node, uint32_t type)
{
    // The flag belongs to the caller and limits the warning to one for as long as it stays set.
    // Without a flag, each evaluation of a bad node warns again.
    if (input.invalidNodeWarned != nullptr)
    {
        if (*input.invalidNodeWarned)
            return;
        *input.invalidNodeWarned = true;
    }
    LogFormat(kLogModeWarning, 0,
              "Blend tree node %u (blend type %u) has a missing parameter, an unknown blend type or too little "
              "blend data for its children: its children get no weight.",
              node, type);
}

// The direct blend: one parameter per child, negative values stored as 0
// but summed as they are; normalised when the sum is above 1 and asked for.
bool DirectBlendWeights(const BlendTreeNodeConstant& node, const BlendTreeInput& input, float* weights)
{
    // For example, values 0.75, 0.75 and -0.25 sum to 1.25. With normalising on, the stored
    // weights 0.75, 0.75 and 0 become 0.6, 0.6 and 0.
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    const uint32_t count = node.m_ChildIndices.size;
    if (data == nullptr || data->m_ChildBlendEventIDArray.size < count)
        return false;
    float total = 0.0f;
    for (uint32_t j = 0; j < count; ++j)
    {
        float value = 0.0f;
        const uint32_t id = data->m_ChildBlendEventIDArray[j];
        // An unreadable parameter only silences its own child here. In the other blend types it
        // makes the whole node fail.
        if (id == kBlendNoClip || !ReadBlendParameter(input, id, value))
            value = 0.0f;
        weights[j] = std::max(value, 0.0f);
        total += value;
    }
    // A sum of 1 or less is left as it is, so a direct node can pass on less than its full weight.
    // EvaluateBlendTree allows for that in the duration.
    if (total > 1.0f && data->m_NormalizedBlendValues)
        for (uint32_t j = 0; j < count; ++j)
            weights[j] /= total;
    return true;
}
}  // namespace

// Each child's weight falls linearly from 1 at its own threshold to 0 at the neighbour on the
// input's side. Thresholds must be in ascending order. With thresholds 0, 1 and 3 and an input of
// 1.5, child 0 gets 0, child 1 gets (1.5-3)/(1-3) = 0.75 and child 2 gets (1.5-1)/(3-1) = 0.25.
void Blend1DWeights(const float* t, uint32_t count, float x, float* weights)
{
    if (count == 0)
        return;
    // Clamping to the outer thresholds makes the first or last child hold full weight beyond the
    // range, where the formula would otherwise extrapolate.
    x = std::min(std::max(x, t[0]), t[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
    {
        float b;
        if (x >= t[i])
        {
            if (i == count - 1)
            {
                weights[i] = 1.0f;
                continue;
            }
            if (x > t[i + 1])
            {
                weights[i] = 0.0f;
                continue;
            }
            b = t[i + 1];
        }
        else
        {
            if (i == 0)
            {
                weights[i] = 1.0f;
                continue;
            }
            if (x < t[i - 1])
            {
                weights[i] = 0.0f;
                continue;
            }
            b = t[i - 1];
        }
        // When two neighbours share a threshold the division would be zero by zero, so the first
        // of them takes 1 instead.
        weights[i] = t[i] == b ? 1.0f : (x - b) / (t[i] - b);
    }
}

// Finds the nearest child direction on each side of the input and writes the input as a mix of
// those two positions. What the pair leaves over goes to the child at the origin, or to all
// children evenly if there is none.
void Blend2DSimpleDirectionalWeights(const Vector2f* p, uint32_t count, float x, float y, float* weights)
{
    // Clearing first matters because only the chosen children are written later, and the early
    // returns rely on the rest being 0.
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (count == 0)
        return;
    if (count == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // A zero input has no direction to compare with, so it is settled here: a child at the origin
    // takes everything, otherwise all children share evenly.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (IsBlendOrigin(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / static_cast<float>(count);
        return;
    }

    int32_t centre = -1, sideA = -1, sideB = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (IsBlendOrigin(p[i]))
        {
            if (centre >= 0)
                return;  // two centre children: no weights
            centre = static_cast<int32_t>(i);
            continue;
        }
        // Dividing by the child's length makes dot the input's projection on a unit direction. The
        // input is the same for all children, so the largest dot means the smallest angle, however
        // far out the child lies.
        const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float nx = p[i].x / length, ny = p[i].y / length;
        const float dot = nx * x + ny * y;
        const float cross = nx * y - ny * x;
        // The sign of the cross product tells on which side of the child the input lies. An input
        // exactly along a child gives 0 and falls to side B.
        if (cross > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                sideA = static_cast<int32_t>(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            sideB = static_cast<int32_t>(i);
        }
    }

    // This stays 1 if every child lies on the same side of the input. No pair is formed then, and
    // the whole weight is handed out at the end.
    float centreWeight = 1.0f;
    if (sideA >= 0 && sideB >= 0)
    {
        const Vector2f& a = p[sideA];
        const Vector2f& b = p[sideB];
        const float det = a.x * b.y - a.y * b.x;
        float wa, wb;
        if (std::fabs(det) < kBlendDegenerateDeterminant)
        {
            // The pair spans no plane (opposite or coincident directions):
            // the child nearer the input's direction takes the input's
            // projection on it.
            const bool nearA = bestA >= bestB;
            const Vector2f& n = nearA ? a : b;
            // The share is the projection measured in child lengths, held to 0..1. With children
            // at (1,0) and (-1,0) and input (0.5,0.1) the determinant is 0, the first child is
            // nearer and takes 0.5, and 0.5 is left for the centre.
            const float share = std::min(std::max((n.x * x + n.y * y) / (n.x * n.x + n.y * n.y), 0.0f), 1.0f);
            wa = nearA ? share : 0.0f;
            wb = nearA ? 0.0f : share;
            centreWeight = 1.0f - share;
        }
        else
        {
            // Solves input = wa*a + wb*b. With a = (1,0), b = (0,1) and input (0.25,0.5) the
            // determinant is 1, so wa is 0.25, wb is 0.5 and the centre keeps 0.25.
            wa = (b.y * x - b.x * y) / det;
            wb = (a.x * y - a.y * x) / det;
            centreWeight = 1.0f - wa - wb;
            if (centreWeight < 0.0f)
            {
                // The input lies beyond the line through the two children. Input (1,1) in the same
                // example gives 1 and 1, which are scaled back to 0.5 each with nothing for the
                // centre.
                centreWeight = 0.0f;
                const float sum = wa + wb;
                wa /= sum;
                wb /= sum;
            }
            else if (centreWeight > 1.0f)
            {
                // A sum below 0 means the pair points away from the input, so neither child may
                // count and the centre takes everything.
                centreWeight = 1.0f;
                wa = wb = 0.0f;
            }
        }
        weights[sideA] = wa;
        weights[sideB] = wb;
    }

    // The remainder is added to weights already set, so the total stays 1. With four children and
    // 0.25 left over, each gets a further 0.0625.
    if (centre >= 0)
        weights[centre] = centreWeight;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += centreWeight / static_cast<float>(count);
}

// Measures how far the input has moved from child i towards child j, in angle and scaled
// magnitude: 1 at child i, falling to 0 at child j. The scratch array must already hold this
// input's angle and magnitude difference for every child.
float PairWeightPolar(const Blend2dDataConstant& data, uint32_t count, uint32_t i, uint32_t j, float x, float y,
                      const float* scratch)
{
    const uint32_t k = i + j * count;
    const Vector2f& v = data.m_ChildPairVectorArray[k];
    const float m = scratch[2 * i + 1] * data.m_ChildPairAvgMagInvArray[k];
    const float angleI = scratch[2 * i];
    const float angleJ = scratch[2 * j];
    float u, s;
    // A child at the origin has no direction, so the stored pair angle cannot be used. Child j's
    // angle to the input takes its place, and child i's own angle is 0 in the scratch array, so
    // only magnitude moves the result.
    if (IsBlendOrigin(data.m_ChildPositionArray[i]))
    {
        u = angleJ;
        s = angleI;
    }
    else if (IsBlendOrigin(data.m_ChildPositionArray[j]))
    {
        u = s = angleI;
    }
    else if (v.x == 0.0f)
    {
        // Both children lie in one direction, so the angle cannot tell them apart and only the
        // magnitudes decide.
        u = s = 0.0f;
    }
    else if (x == 0.0f && y == 0.0f)
    {
        // The input has no direction, so it is taken to be at child j's angle and the magnitudes
        // settle the rest.
        u = s = v.x;
    }
    else
    {
        u = v.x;
        s = angleI;
    }
    const float denominator = v.y * v.y + u * u;
    // Two children at one point bound nothing.
    if (!(denominator > 0.0f))
        return 1.0f;
    // The input's offset from child i is projected on the pair vector. With equal magnitudes and
    // children 1 radian apart, an input 0.25 radians from child i gives 1 - 0.25 = 0.75.
    return 1.0f - (v.y * m + u * s) / denominator;
}

// Works in two passes: the first stores each child's signed angle to the input and magnitude
// difference, the second takes the lowest limit that any neighbour sets. The scratch array needs
// two floats per child.
void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, uint32_t count, float x, float y,
                                       float* weights, float* scratch)
{
    if (count == 0)
        return;
    const float r = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = x == 0.0f && y == 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector2f& p = data.m_ChildPositionArray[i];
        float angle = 0.0f;
        // Leaving the angle at 0 when either point is the origin avoids dividing by a zero length.
        if (!inputAtOrigin && !IsBlendOrigin(p))
        {
            const float length = std::sqrt(p.x * p.x + p.y * p.y);
            // Rounding can push the cosine of nearly parallel vectors just past 1, where the arc
            // cosine is undefined.
            const float cosine = std::min(std::max((p.x * x + p.y * y) / (r * length), -1.0f), 1.0f);
            angle = static_cast<float>(PortableAcos(cosine));
            // The arc cosine gives only 0 to pi. The cross product supplies the side, which
            // PairWeightPolar needs to tell moving towards a neighbour from moving away.
            if (p.x * y - p.y * x < 0.0f)
                angle = -angle;
        }
        scratch[2 * i] = angle;
        scratch[2 * i + 1] = r - data.m_ChildMagnitudeArray[i];
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The starting limit is 1 for a child in the input's direction and 0 for one directly
        // opposite. It also applies to children that have no neighbour list.
        float w = 1.0f - std::fabs(scratch[2 * i]) / kBlendPi;
        if (i < data.m_ChildNeighborListArray.size)
        {
            const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
            for (uint32_t n = 0; n < list.m_NeighborArray.size; ++n)
            {
                const float h = PairWeightPolar(data, count, i, list.m_NeighborArray[n], x, y, scratch);
                // The weight is the minimum over all neighbours, so once one of them gives 0 or
                // less the others cannot raise it.
                if (h <= 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                w = std::min(w, h);
            }
        }
        weights[i] = w;
        sum += w;
    }
    // No child reached the input, so dividing by the sum would fail. Equal shares keep the total
    // at 1.
    if (!(sum > 0.0f))
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / static_cast<float>(count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        weights[i] /= sum;
}

void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, uint32_t count, float x, float y,
                                     float* weights, float* scratch)
{
    if (count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The input's offset from each child is stored once, because the inner loop reuses it for
        // every neighbour.
        scratch[2 * i] = x - data.m_ChildPositionArray[i].x;
        scratch[2 * i + 1] = y - data.m_ChildPositionArray[i].y;
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float w = 1.0f;
        if (i < data.m_ChildNeighborListArray.size)
        {
            const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
            for (uint32_t n = 0; n < list.m_NeighborArray.size; ++n)
            {
                const uint32_t j = list.m_NeighborArray[n];
                if (j == i)
                    continue;
                const uint32_t k = i + j * count;
                const Vector2f& pair = data.m_ChildPairVectorArray[k];
                // The limit is 1 at child i and falls along the vector towards j. With a pair
                // vector of (2,0), a stored factor of 0.25 and an offset of (0.5,0) it is 1 -
                // 1*0.25 = 0.75.
                const float h = 1.0f - (scratch[2 * i] * pair.x + scratch[2 * i + 1] * pair.y) *
                                           data.m_ChildPairAvgMagInvArray[k];
                if (h < 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                w = std::min(w, h);
            }
        }
        weights[i] = w;
        sum += w;
    }
    // A point outside every band: equal weights, as the directional blend.
    if (!(sum > 0.0f))
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / static_cast<float>(count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        weights[i] /= sum;
}

// Returns false before writing any weight if the data is missing or shorter than the child count.
// The caller must then fill in the weights itself, because the buffer may still hold another
// node's values.
bool ComputeChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                         float x, float y)
{
    const uint32_t count = node.m_ChildIndices.size;
    if (node.m_BlendType == kBlendTree1D)
    {
        const Blend1dDataConstant* data = node.m_Blend1dData.Get();
        if (data == nullptr || data->m_ChildThresholdArray.size < count)
            return false;
        Blend1DWeights(data->m_ChildThresholdArray.begin(), count, x, childWeights);
        return true;
    }
    // Relies on the three 2D types having consecutive enum values. Direct blends also end here,
    // since they are computed elsewhere.
    if (node.m_BlendType < kBlendTreeSimpleDirectional2D || node.m_BlendType > kBlendTreeFreeformCartesian2D)
        return false;
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    if (data == nullptr || data->m_ChildPositionArray.size < count)
        return false;
    if (node.m_BlendType == kBlendTreeSimpleDirectional2D)
    {
        Blend2DSimpleDirectionalWeights(data->m_ChildPositionArray.begin(), count, x, y, childWeights);
        return true;
    }
    // Computed in 64 bits because 65536 children squared would wrap to 0 in 32 bits, and an empty
    // array would then pass the size check.
    const uint64_t pairs = static_cast<uint64_t>(count) * count;
    if (data->m_ChildPairVectorArray.size < pairs || data->m_ChildPairAvgMagInvArray.size < pairs)
        return false;
    if (node.m_BlendType == kBlendTreeFreeformDirectional2D)
    {
        if (data->m_ChildMagnitudeArray.size < count)
            return false;
        Blend2DFreeformDirectionalWeights(*data, count, x, y, childWeights, workspace.vectorScratch);
    }
    else
        Blend2DFreeformCartesianWeights(*data, count, x, y, childWeights, workspace.vectorScratch);
    return true;
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const ClipBindingEntry* clips)
{
    // Only the clip ID is reset, so the other fields of an unused leaf may be left from an earlier
    // evaluation. Check the ID before reading them.
    for (uint32_t l = 0; l < output.leafCapacity; ++l)
        output.leaves[l].clipID = kBlendNoClip;
    output.duration = 0.0f;
    const uint32_t nodeCount = tree.m_NodeArray.size;
    // A tree larger than the workspace is refused whole, since the weight buffers have room for
    // only nodeCapacity nodes. The result is no leaves and a duration of 1.
    if (nodeCount == 0 || nodeCount > workspace.nodeCapacity)
    {
        output.duration = 1.0f;
        return;
    }
    float* nodeWeights = workspace.nodeWeights;
    // The root gets the full weight and everything else 0, so a node that no parent reaches
    // contributes nothing.
    nodeWeights[0] = 1.0f;
    for (uint32_t i = 1; i < nodeCount; ++i)
        nodeWeights[i] = 0.0f;

    // rank counts every clip node and used only those written out. If the first of three leaves
    // has weight 0, the second is stored in leaves[0] with leafIndex 1, so a leaf keeps its index
    // as weights change.
    uint32_t rank = 0, used = 0;
    float sum = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i].Get();
        if (node.m_ClipID != kBlendNoClip)
        {
            const float weight = nodeWeights[i];
            // Once the output is full, further leaves are left out of the sum and the duration
            // too, so both always match the leaves written.
            if (weight > 0.0f && used < output.leafCapacity)
            {
                BlendTreeLeaf& leaf = output.leaves[used++];
                leaf.weight = weight;
                leaf.clipID = node.m_ClipID;
                leaf.reciprocalDuration = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
                leaf.cycleOffset = node.m_CycleOffset;
                leaf.mirror = node.m_Mirror;
                leaf.leafIndex = static_cast<int32_t>(rank);
                // The node's duration scales the clip's length. A clip of length 2 at duration 0.5
                // and weight 0.5 adds 0.5, and the absolute value keeps a negative scale from
                // shortening the total.
                output.duration += std::fabs(ClipLengthOfEntry(clips, node.m_ClipID) * node.m_Duration) * weight;
                sum += weight;
            }
            ++rank;
            continue;
        }
        const uint32_t count = node.m_ChildIndices.size;
        if (count == 0)
            continue;
        // One buffer serves all nodes, so these weights must be passed on to the children before
        // the loop reaches the next node.
        float* childWeights = workspace.childWeights;
        bool computed;
        if (node.m_BlendType == kBlendTreeDirect)
            computed = DirectBlendWeights(node, input, childWeights);
        else
        {
            float x = 0.0f, y = 0.0f;
            computed = ReadBlendParameter(input, node.m_BlendEventID, x);
            // Only 2D blends need the second parameter. If it is missing the node fails as a whole
            // and does not fall back to y = 0.
            if (computed && node.m_BlendType != kBlendTree1D)
                computed = ReadBlendParameter(input, node.m_BlendEventYID, y);
            if (computed)
                computed = ComputeChildWeights(node, workspace, childWeights, x, y);
        }
        if (!computed)
        {
            WarnInvalidBlendNode(input, i, node.m_BlendType);
            for (uint32_t j = 0; j < count; ++j)
                childWeights[j] = 0.0f;
        }
        for (uint32_t j = 0; j < count; ++j)
        {
            const uint32_t child = node.m_ChildIndices[j];
            // A child must come after its parent, because earlier nodes have already been visited.
            // This also rules out cycles, and indices past the end are ignored. The weight is
            // assigned and not added, so a child listed twice keeps the last one.
            if (child > i && child < nodeCount)
                nodeWeights[child] = childWeights[j] * nodeWeights[i];
        }
    }

    // Partial weights would make the duration too short, so it is turned into a weighted average.
    // Lengths 2 and 4 at weight 0.25 each give 1.5, and dividing by 0.5 makes 3. With no weight at
    // all the duration is 1, and a sum above 1 is not scaled back.
    if (sum == 0.0f)
        output.duration = 1.0f;
    else if (sum < 1.0f)
        output.duration /= sum;
}

// Counts all nodes, inner ones included, because the workspace stores a weight for each node.
// Empty tree slots are skipped, and a machine without trees gives 0.
uint32_t GetLargestBlendTreeNodeCount(const StateMachineConstant& stateMachine)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < stateMachine.m_StateConstantArray.size; ++s)
    {
        const StateConstant* state = stateMachine.m_StateConstantArray[s].Get();
        for (uint32_t t = 0; t < state->m_BlendTreeConstantArray.size; ++t)
            if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get())
                largest = std::max(largest, tree->m_NodeArray.size);
    }
    return largest;
}

namespace
{
template<class T>
T* NewBlendArray(uint32_t count, memory::Allocator& allocator, bool& failed)
{
    // After one failure every later call returns null without allocating, so the caller can test
    // the flag once at the end. A count of 0 also returns null but is no failure.
    if (count == 0 || failed)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
    {
        failed = true;
        return nullptr;
    }
    std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

void FreeBlendArray(memory::Allocator& allocator, void* p)
{
    if (p != nullptr)
        allocator.Deallocate(p);
}
}  // namespace

BlendTreeWorkspaceSet* CreateBlendTreeWorkspaces(const StateMachineConstant& stateMachine, uint32_t leafCapacity,
                                                 memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(BlendTreeWorkspaceSet), alignof(BlendTreeWorkspaceSet));
    if (memory == nullptr)
        return nullptr;
    BlendTreeWorkspaceSet* set = static_cast<BlendTreeWorkspaceSet*>(memory);
    // Zeroing the set first lets DestroyBlendTreeWorkspaces clean up one that was only partly
    // built, since pointers not yet filled are null.
    std::memset(set, 0, sizeof(*set));
    const uint32_t count = stateMachine.m_MotionSetCount;
    const uint32_t nodeCapacity = GetLargestBlendTreeNodeCount(stateMachine);
    bool failed = false;
    set->count = count;
    set->inputs = NewBlendArray<BlendTreeInput>(count, allocator, failed);
    set->outputs = NewBlendArray<BlendTreeOutput>(count, allocator, failed);
    set->workspaces = NewBlendArray<BlendTreeWorkspace>(count, allocator, failed);
    for (uint32_t i = 0; i < count && !failed; ++i)
    {
        BlendTreeOutput& output = set->outputs[i];
        output.leaves = NewBlendArray<BlendTreeLeaf>(leafCapacity, allocator, failed);
        if (output.leaves != nullptr)
        {
            output.leafCapacity = leafCapacity;
            // A reciprocal of 1 matches what EvaluateBlendTree writes for a duration of 0, so
            // leaves not yet filled start with a usable value.
            for (uint32_t l = 0; l < leafCapacity; ++l)
                output.leaves[l].reciprocalDuration = 1.0f;
        }
        BlendTreeWorkspace& workspace = set->workspaces[i];
        workspace.nodeWeights = NewBlendArray<float>(nodeCapacity, allocator, failed);
        workspace.childWeights = NewBlendArray<float>(nodeCapacity, allocator, failed);
        // Two floats per child for the freeform blends. A node's distinct children are nodes of
        // the same tree, so twice the node count covers them.
        workspace.vectorScratch = NewBlendArray<float>(2 * nodeCapacity, allocator, failed);
        // The capacity is set only when all buffers exist. Until then it is 0, and
        // EvaluateBlendTree turns away every tree.
        if (!failed)
            workspace.nodeCapacity = nodeCapacity;
    }
    if (failed)
    {
        DestroyBlendTreeWorkspaces(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBlendTreeWorkspaces(BlendTreeWorkspaceSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->count; ++i)
    {
        // The arrays are checked because this also runs on a set whose creation failed part of the
        // way through.
        if (set->outputs != nullptr)
            FreeBlendArray(allocator, set->outputs[i].leaves);
        if (set->workspaces != nullptr)
        {
            FreeBlendArray(allocator, set->workspaces[i].nodeWeights);
            FreeBlendArray(allocator, set->workspaces[i].childWeights);
            FreeBlendArray(allocator, set->workspaces[i].vectorScratch);
        }
    }
    // The buffers inside the entries are freed above, before the arrays that hold their pointers,
    // and the set goes last. Nothing inside the inputs is freed, as the set does not own what they
    // point to.
    FreeBlendArray(allocator, set->workspaces);
    FreeBlendArray(allocator, set->outputs);
    FreeBlendArray(allocator, set->inputs);
    FreeBlendArray(allocator, set);
}
}  // namespace animation
}  // namespace motari
