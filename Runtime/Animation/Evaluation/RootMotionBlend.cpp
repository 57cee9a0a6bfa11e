// The operations by which mixers and layers combine RootMotionOutput
// records: reset, clear, copy, weighted accumulation with its
// normalisation, and the linear blend of a layer over the ones below.
#include <algorithm>

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/EvaluationMath.h"
#include "Runtime/Animation/Evaluation/RootMotion.h"

namespace motari
{
namespace animation
{
namespace
{
using evalmath::Add3;
using evalmath::Add4;
using evalmath::AlignQuat;
using evalmath::NormalizeQuat;
using evalmath::Scale3;
using evalmath::Scale4;
using evalmath::Sub3;
using evalmath::Sub4;
using math::float3;
using math::float4;
using math::xform;

// Which groups of the record an operation touches.
struct RootMotionGroups
{
    // Velocities and gravityWeight. A humanoid whose mask has the body bit gets them even with
    // root motion off.
    bool root;
    // motionX, motionStartX and motionStopX, chosen by the root motion flag alone.
    bool motion;
    // previousRootX and targetX.
    bool body;
    bool leftFoot;
    bool rightFoot;
    // horizontalMotionWeight and the four foot speeds, whatever the mask says.
    bool humanoid;
};

// A null mask counts as one with no bits set, so a humanoid without a mask gets neither body nor
// feet transforms.
RootMotionGroups GroupsOf(bool rootMotion, bool humanoid, const HumanPoseMask* mask)
{
    const bool bodyBit = mask != nullptr && (mask->word0 & 1u) != 0;
    // Bits 53 and 54 of the mask: bits 21 and 22 of its second word.
    const bool leftBit = mask != nullptr && (mask->word1 & (1u << 21)) != 0;
    const bool rightBit = mask != nullptr && (mask->word1 & (1u << 22)) != 0;
    return RootMotionGroups{rootMotion || (humanoid && bodyBit), rootMotion, humanoid && bodyBit,
                            humanoid && leftBit, humanoid && rightBit, humanoid};
}

// The rotation is all zero, not the identity, because an identity here would count as one more
// source of weight 1. Scale starts at 1 since AccumulateX leaves it alone.
xform AccumulationStart()
{
    xform x;
    x.t = float3{};
    x.q = float4{};
    x.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    return x;
}

void AccumulateX(xform& dst, const xform& src, float w)
{
    dst.t = Add3(dst.t, Scale3(src.t, w));
    // q and -q are one rotation but would cancel in a sum, so the source is first brought to the
    // sign of what has been gathered.
    dst.q = Add4(dst.q, Scale4(AlignQuat(src.q, dst.q), w));
}

// Fills the weight still missing with the identity rotation and normalises. Translation needs no
// such share, as the identity would add 0 to it.
void CompleteX(xform& dst, const float4& identityShare)
{
    dst.q = NormalizeQuat(Add4(dst.q, identityShare));
}

void BlendX(xform& dst, const xform& src, float w)
{
    dst.t = Add3(dst.t, Scale3(Sub3(src.t, dst.t), w));
    dst.s = Add3(dst.s, Scale3(Sub3(src.s, dst.s), w));
    // A normalised linear blend on the side of dst; without the alignment, opposite signs of
    // nearby rotations would blend through zero.
    dst.q = NormalizeQuat(Add4(dst.q, Scale4(Sub4(AlignQuat(src.q, dst.q), dst.q), w)));
}

float4 Lerp4(const float4& a, const float4& b, float w)
{
    return Add4(a, Scale4(Sub4(b, a), w));
}

// Takes the larger speed regardless of weight, so even a faint source can raise it. The fields
// must therefore start from 0, as ClearRootMotionOutput leaves them, or an old speed would
// survive.
void KeepFasterFeet(RootMotionOutput& dst, const RootMotionOutput& src)
{
    dst.leftFootLinearSpeed = std::max(dst.leftFootLinearSpeed, src.leftFootLinearSpeed);
    dst.leftFootAngularSpeed = std::max(dst.leftFootAngularSpeed, src.leftFootAngularSpeed);
    dst.rightFootLinearSpeed = std::max(dst.rightFootLinearSpeed, src.rightFootLinearSpeed);
    dst.rightFootAngularSpeed = std::max(dst.rightFootAngularSpeed, src.rightFootAngularSpeed);
}
}  // namespace

// Gives an identity record that is valid to read at once. previousMotionX and the four foot speeds
// are left as they were.
void ResetRootMotionOutput(RootMotionOutput& out)
{
    out.deltaTime = 0.0f;
    out.velocity = float4{};
    out.angularVelocity = float4{};
    out.motionX = out.motionStartX = out.motionStopX = xform{};
    out.previousRootX = out.leftFootX = out.rightFootX = out.targetX = xform{};
    out.gravityWeight = 0.0f;
    out.horizontalMotionWeight = 0.0f;
}

// Prepares a record for AccumulateRootMotionOutput. Its zero rotations are not usable until
// NormalizeRootMotionOutput has run. deltaTime and previousMotionX are kept.
void ClearRootMotionOutput(RootMotionOutput& out)
{
    out.velocity = float4{};
    out.angularVelocity = float4{};
    const xform start = AccumulationStart();
    out.motionX = out.motionStartX = out.motionStopX = start;
    out.previousRootX = out.leftFootX = out.rightFootX = out.targetX = start;
    out.gravityWeight = 0.0f;
    out.horizontalMotionWeight = 0.0f;
    out.leftFootLinearSpeed = out.leftFootAngularSpeed = 0.0f;
    out.rightFootLinearSpeed = out.rightFootAngularSpeed = 0.0f;
}

// Groups that are switched off keep the values of dst, and deltaTime and previousMotionX are not
// copied at all.
void CopyRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                          const HumanPoseMask* mask)
{
    const RootMotionGroups groups = GroupsOf(rootMotion, humanoid, mask);
    if (groups.root)
    {
        dst.velocity = src.velocity;
        dst.angularVelocity = src.angularVelocity;
        dst.gravityWeight = src.gravityWeight;
    }
    if (groups.motion)
    {
        dst.motionX = src.motionX;
        dst.motionStartX = src.motionStartX;
        dst.motionStopX = src.motionStopX;
    }
    if (groups.body)
    {
        dst.previousRootX = src.previousRootX;
        dst.targetX = src.targetX;
    }
    if (groups.leftFoot)
        dst.leftFootX = src.leftFootX;
    if (groups.rightFoot)
        dst.rightFootX = src.rightFootX;
    if (groups.humanoid)
    {
        dst.horizontalMotionWeight = src.horizontalMotionWeight;
        dst.leftFootLinearSpeed = src.leftFootLinearSpeed;
        dst.leftFootAngularSpeed = src.leftFootAngularSpeed;
        dst.rightFootLinearSpeed = src.rightFootLinearSpeed;
        dst.rightFootAngularSpeed = src.rightFootAngularSpeed;
    }
}

// Called once per source between a clear and one normalisation. Use the same flags and mask
// throughout, or a group would be left with unnormalised sums.
void AccumulateRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                                const HumanPoseMask* mask, float weight)
{
    const RootMotionGroups groups = GroupsOf(rootMotion, humanoid, mask);
    if (groups.root)
    {
        dst.velocity = Add4(dst.velocity, Scale4(src.velocity, weight));
        dst.angularVelocity = Add4(dst.angularVelocity, Scale4(src.angularVelocity, weight));
        dst.gravityWeight += weight * src.gravityWeight;
    }
    if (groups.motion)
    {
        AccumulateX(dst.motionX, src.motionX, weight);
        AccumulateX(dst.motionStartX, src.motionStartX, weight);
        AccumulateX(dst.motionStopX, src.motionStopX, weight);
    }
    if (groups.body)
    {
        AccumulateX(dst.previousRootX, src.previousRootX, weight);
        AccumulateX(dst.targetX, src.targetX, weight);
    }
    if (groups.leftFoot)
        AccumulateX(dst.leftFootX, src.leftFootX, weight);
    if (groups.rightFoot)
        AccumulateX(dst.rightFootX, src.rightFootX, weight);
    if (groups.humanoid)
    {
        dst.horizontalMotionWeight += weight * src.horizontalMotionWeight;
        KeepFasterFeet(dst, src);
    }
}

void NormalizeRootMotionOutput(RootMotionOutput& dst, bool rootMotion, bool humanoid, const HumanPoseMask* mask,
                               float totalWeight)
{
    const RootMotionGroups groups = GroupsOf(rootMotion, humanoid, mask);
    // The scalar weights become true averages, while velocities and translations stay plain sums:
    // half a weight of 0.5 leaves a velocity at 0.25 but brings gravityWeight back to 0.5. A total
    // of 0 skips the division.
    if (groups.root && totalWeight > 0.0f)
        dst.gravityWeight /= totalWeight;
    // A total of 0.5 leaves 0.5 for the identity, a total of 0 makes the result the identity, and
    // a total above 1 adds nothing.
    const float4 identityShare{0.0f, 0.0f, 0.0f, std::clamp(1.0f - totalWeight, 0.0f, 1.0f)};
    if (groups.motion)
    {
        CompleteX(dst.motionX, identityShare);
        CompleteX(dst.motionStartX, identityShare);
        CompleteX(dst.motionStopX, identityShare);
    }
    if (groups.body)
    {
        CompleteX(dst.previousRootX, identityShare);
        CompleteX(dst.targetX, identityShare);
    }
    if (groups.leftFoot)
        CompleteX(dst.leftFootX, identityShare);
    if (groups.rightFoot)
        CompleteX(dst.rightFootX, identityShare);
    if (groups.humanoid && totalWeight > 0.0f)
        dst.horizontalMotionWeight /= totalWeight;
}

void BlendRootMotionOutput(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool humanoid,
                           const HumanPoseMask* mask, float weight)
{
    // Copying gives the source's exact bits, which a blend with rounding might not. It also
    // replaces the foot speeds instead of keeping the faster ones.
    if (weight >= 1.0f)
    {
        CopyRootMotionOutput(dst, src, rootMotion, humanoid, mask);
        return;
    }
    const RootMotionGroups groups = GroupsOf(rootMotion, humanoid, mask);
    // A weight of 0 moves nothing (renormalising would still touch the
    // rotations' last bits); only the feet keep the faster speeds.
    if (weight > 0.0f)
    {
        if (groups.root)
        {
            dst.velocity = Lerp4(dst.velocity, src.velocity, weight);
            dst.angularVelocity = Lerp4(dst.angularVelocity, src.angularVelocity, weight);
            // With 0.2 below, 0.8 in the layer and weight 0.5 this gives 0.2 + 0.5 * 0.6 = 0.5.
            dst.gravityWeight += weight * (src.gravityWeight - dst.gravityWeight);
        }
        if (groups.motion)
        {
            BlendX(dst.motionX, src.motionX, weight);
            BlendX(dst.motionStartX, src.motionStartX, weight);
            BlendX(dst.motionStopX, src.motionStopX, weight);
        }
        if (groups.body)
        {
            BlendX(dst.previousRootX, src.previousRootX, weight);
            BlendX(dst.targetX, src.targetX, weight);
        }
        if (groups.leftFoot)
            BlendX(dst.leftFootX, src.leftFootX, weight);
        if (groups.rightFoot)
            BlendX(dst.rightFootX, src.rightFootX, weight);
        if (groups.humanoid)
            dst.horizontalMotionWeight += weight * (src.horizontalMotionWeight - dst.horizontalMotionWeight);
    }
    // Outside the weight test on purpose of the rule above: a layer at weight 0 still passes on
    // its foot speeds.
    if (groups.humanoid)
        KeepFasterFeet(dst, src);
}
}  // namespace animation
}  // namespace motari
