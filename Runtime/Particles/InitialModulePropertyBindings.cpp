/*
 * Gives each animatable value of a particle system a fixed index and moves it in and out as a
 * float. A path is resolved to an index first, and reads and writes then work by index alone. Both
 * directions find their storage through the same two helpers, one for curve scalars and one for
 * colour bytes, so a get and a set of one index reach the same field. A set also waits for the
 * particle jobs and refreshes whatever is derived from the value.
 */
#include "Runtime/Particles/InitialModulePropertyBindings.h"

#include <cmath>
#include <cstring>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The position in this table is the index, so the order must match the enum below and the pointer
// arrays in the helpers. An entry short of kCount would be null and break the string compare in
// FindIndex.
const char* const kInitialBindingPaths[InitialModulePropertyBindings::kCount] = {
    "looping",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier",
};

// Marks where each group starts: 2 to 9 are curve scalars, 10 to 17 colour channels. The range
// checks rely on the groups being contiguous.
enum
{
    kBindingLooping = 0,
    kBindingStartDelay = 1,
    kBindingFirstScalar = 2,
    kBindingFirstColor = 10,
    kBindingRotationShare = 18,
    kBindingGravity = 19,
};

// Returns a pointer into the system's own storage, or null when the index is no curve. The start
// delay is tested first because it lives in the main settings.
MinMaxCurve* BoundCurve(ParticleSystem& system, int index)
{
    if (index == kBindingStartDelay)
        return &system.GetMainSettings().startDelay;
    InitialModule& initial = system.GetInitialModule();
    MinMaxCurve* const curves[] = {&initial.startLifetime,  &initial.startSpeed,     &initial.startSize,
                                   &initial.startSizeY,     &initial.startSizeZ,     &initial.startRotationX,
                                   &initial.startRotationY, &initial.startRotation};
    // The range test comes before the subtraction is used; index 9 picks curves[7], startRotation.
    return index >= kBindingFirstScalar && index < kBindingFirstColor ? curves[index - kBindingFirstScalar] : nullptr;
}

uint8_t* BoundChannel(ParticleSystem& system, int index)
{
    if (index < kBindingFirstColor || index >= kBindingRotationShare)
        return nullptr;
    MinMaxGradient& colour = system.GetInitialModule().startColor;
    // Index 15 gives k = 5, so maxColor and channel 5 % 4 = 1, its green.
    const int k = index - kBindingFirstColor;
    ColorRGBA32& target = k < 4 ? colour.minColor : colour.maxColor;
    uint8_t* const channels[] = {&target.r, &target.g, &target.b, &target.a};
    return channels[k % 4];
}
}  // namespace

const char* InitialModulePropertyBindings::GetPath(int index)
{
    return index >= 0 && index < kCount ? kInitialBindingPaths[index] : "";
}

int InitialModulePropertyBindings::FindIndex(const char* path)
{
    // A null path ends the loop before the first compare and yields -1.
    for (int i = 0; i < kCount && path != nullptr; ++i)
    {
        if (std::strcmp(path, kInitialBindingPaths[i]) == 0)
            return i;
    }
    return -1;
}

int InitialModulePropertyBindings::GetValueKind(int index)
{
    if (index < 0 || index >= kCount)
        return 0;
    return index == kBindingLooping ? kValueKindBool : kValueKindFloat;
}

float InitialModulePropertyBindings::GetValue(ParticleSystem& system, int index)
{
    if (index < 0 || index >= kCount)
        return 0.0f;
    if (index == kBindingLooping)
        return system.GetMainSettings().looping ? 1.0f : 0.0f;
    if (MinMaxCurve* curve = BoundCurve(system, index))
        return curve->scalar;
    if (uint8_t* channel = BoundChannel(system, index))
        return static_cast<float>(*channel);
    // Only the rotation share and the gravity modifier get this far.
    InitialModule& initial = system.GetInitialModule();
    return index == kBindingRotationShare ? initial.randomizeRotationDirection : initial.gravityModifier;
}

void InitialModulePropertyBindings::SetValue(ParticleSystem& system, int index, float value)
{
    if (index < 0 || index >= kCount)
        return;
    // The looping switch and the start delay are read by the update job as
    // much as the module's values: every set waits for it.
    ParticleSystem::SyncJobs(false);
    if (index == kBindingLooping)
    {
        system.GetMainSettings().looping = value != 0.0f;
        return;
    }
    if (MinMaxCurve* curve = BoundCurve(system, index))
    {
        curve->scalar = value;
        // The polynomials have the scalar multiplied in, so without a rebuild evaluation would go
        // on using the old scale.
        curve->BuildPolynomials();
        return;
    }
    if (uint8_t* channel = BoundChannel(system, index))
    {
        // Truncated toward zero, the low 8 bits kept; values no integer
        // holds store 0.
        const float truncated = std::trunc(value);
        // NaN fails both comparisons and stores 0. In range, 300.7 becomes 300 and stores 44, and
        // -1 stores 255.
        const bool representable = truncated > -2147483648.0f && truncated < 2147483648.0f;
        *channel = representable ? static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(truncated))) : 0;
        return;
    }
    InitialModule& initial = system.GetInitialModule();
    if (index == kBindingRotationShare)
        initial.randomizeRotationDirection = value;
    else
        initial.gravityModifier = value;
}
