#include "Runtime/Particles/WindZone/VegetationWindState.h"

#include <cmath>
#include <initializer_list>

#include "Runtime/Core/Math/PortableMath.h"

// Every expression below keeps the evaluation order and the float or double
// width the wind shaders' data was tuned with: products are not regrouped and
// float values are widened only where a double takes part.

namespace
{
inline bool IsFiniteValue(double value) { return std::isfinite(value); }

// Length of a vector in float, summed x, y, z.
inline float Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// v / |v|, or the zero vector when |v| is 0.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Length(v);
    if (length == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

// Blend weight of a window, in double, clamped to [0, 1], then as float.
inline float WindowFraction(double time, double start, double end)
{
    double t = (time - start) / (end - start);
    if (t < 0.0)
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    return static_cast<float>(t);
}

// The logistic curve of the gust's rise and fall, unscaled to its window.
inline float GustLogistic(float g)
{
    const float argument = -(6.0f * g - 6.0f * (1.0f - g));
    const float e = static_cast<float>(PortableExp(static_cast<double>(argument)));
    return 1.0f / (1.0f + e);
}

// A value between a and b for the draw r.
inline float Between(float a, float b, float r) { return a * r + b * (1.0f - r); }

// Position in the strength tables: samples c and d with fraction f.
struct TablePosition
{
    int c, d;
    float f;

    explicit TablePosition(float s)
    {
        const float p = s * 9.0f;
        c = static_cast<int>(p);
        if (c > 8)
        {
            c = d = 9;
            f = 0.0f;
        }
        else if (c < 0)
        {
            c = d = 0;
            f = 0.0f;
        }
        else
        {
            d = c + 1;
            f = p - static_cast<float>(c);
        }
    }

    float operator()(const float* table) const { return (1.0f - f) * table[c] + f * table[d]; }
};

const float kTwitchRateFloor = 1.0f / 8388608.0f;   // 2^-23

inline float TwitchPeriod(float rate, float scale)
{
    if (rate < kTwitchRateFloor)
        return 0.0f;
    return (1.0f / rate) * scale * 10.0f;
}
}

ParticleRandom& GetVegetationWindRandom()
{
    // Set up once, thread-safely, at the first draw.
    static ParticleRandom state;
    return state;
}

float DrawVegetationWindRandom()
{
    return GetVegetationWindRandom().NextFloat();
}

VegetationWindState::VegetationWindState()
{
    WriteDisabledOutputs();
}

void VegetationWindState::SetTarget(const Vector4f& input)
{
    if (!IsFinite(input))
        return;
    const Vector3f inputDirection(input.x, input.y, input.z);
    if (inputDirection != targetDirection)
    {
        targetDirection = inputDirection;
        startDirection = direction;
        directionStartTime = lastTime;
        middleDirection = NormalizeOrZero((direction + inputDirection) * 0.5f);
        const float c = direction.x * inputDirection.x + direction.y * inputDirection.y + direction.z * inputDirection.z;
        const float l = 1.0f - (c + 1.0f) * 0.5f;
        directionEndTime = lastTime + directionResponseTime * l + 0.5f * directionResponseTime * (1.0f - l);
    }
    if (input.w != targetStrength)
    {
        const float delta = std::fabs(input.w - strength);
        strengthStartTime = lastTime;
        strengthEndTime = lastTime + strengthResponseTime * delta + 0.5f * strengthResponseTime * (1.0f - delta);
        startStrength = strength;
        targetStrength = input.w;
    }
}

void VegetationWindState::SetLastTime(double time)
{
    if (IsFiniteValue(time))
        lastTime = time;
}

void VegetationWindState::Advance(bool enabled, double time)
{
    // A non-finite time would enter the windows, the offset and the phases
    // for good.
    if (!IsFiniteValue(time))
        return;

    const double timeStep = lastTime == -1.0 ? 0.0 : time - lastTime;
    lastTime = time;

    if (!enabled)
    {
        WriteDisabledOutputs();
        return;
    }

    if (gustsEnabled)
        UpdateGust(time, timeStep);

    // Direction: the mean of the linear and smoothstep eases, through the
    // middle direction so that a half turn never passes through a scaled
    // vector of the wrong length.
    const float h = directionEndTime == directionStartTime
        ? 1.0f : WindowFraction(time, directionStartTime, directionEndTime);
    const float e = 0.5f * h + 0.5f * (h * h) * (3.0f - 2.0f * h);
    Vector3f d;
    if (e < 0.5f)
    {
        const float u = 2.0f * e;
        d = startDirection * (1.0f - u) + middleDirection * u;
    }
    else
    {
        const float u = 2.0f * (e - 0.5f);
        d = middleDirection * (1.0f - u) + targetDirection * u;
    }
    direction = NormalizeOrZero(d);

    // Strength: smoothstep over the window. An empty window (response time
    // 0) takes the target at once, as the direction does.
    if (strengthEndTime != strengthStartTime)
    {
        const float v = WindowFraction(time, strengthStartTime, strengthEndTime);
        const float b = (v * v) * (3.0f - 2.0f * v);
        strength = targetStrength * b + startStrength * (1.0f - b);
    }
    else
    {
        strength = targetStrength;
    }

    float s = gust + strength;
    if (s > 1.0f)
        s = 1.0f;
    if (s < 0.0f)
        s = 0.0f;
    // Only settings that hold a NaN get here with one; the tables need an index.
    if (std::isnan(s))
        s = 0.0f;

    offset[0] = static_cast<float>(offset[0] + timeStep * (offsetScale * (direction.x * s)));
    offset[1] = static_cast<float>(offset[1] + timeStep * (offsetScale * (direction.y * s)));

    const TablePosition I(s);
    for (int i = 0; i < kVegetationWindPhaseCount; ++i)
    {
        phaseSteps[i] = static_cast<float>(timeStep * I(phaseRates[i]));
        phases[i] = phases[i] + phaseSteps[i];
    }

    outputs[kWindOutputWindVector] = Vector4f(direction.x, direction.y, direction.z, s);

    Vector4f& global = outputs[kWindOutputGlobal];
    global.x = phases[0];
    global.y = I(globalAmplitude);
    global.z = globalDivisor == 0.0f ? 1.0f : 1.0f / globalDivisor;
    global.w = globalW;

    outputs[kWindOutputBranch] = Vector4f(phases[1], I(branch1.amplitude), phases[2], I(branch2.amplitude));
    outputs[kWindOutputBranchTwitch] = Vector4f(branch1.twitch, branch1.twitchFactor, branch2.twitch, branch2.twitchFactor);

    Vector4f& whip = outputs[kWindOutputBranchWhip];
    whip.x = I(branch1.whip);
    whip.y = I(branch2.whip);

    const Vector3f anchor = ComputeAnchor();
    const float anchorLength = Length(anchor);
    if (anchorLength == 0.0f)
        outputs[kWindOutputBranchAnchor] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    else
        outputs[kWindOutputBranchAnchor] = Vector4f(anchor.x / anchorLength, anchor.y / anchorLength,
                                                    anchor.z / anchorLength, anchorLength);

    Vector4f& adherences = outputs[kWindOutputBranchAdherences];
    adherences.x = I(globalAdherence);
    adherences.y = I(branch1.adherence);
    if (optionFlags[3] != 0)
        adherences.y = adherences.y * displacementScale;
    adherences.z = I(branch2.adherence);
    if (optionFlags[9] != 0)
        adherences.z = adherences.z * displacementScale;

    Vector4f& turbulences = outputs[kWindOutputTurbulences];
    turbulences.x = branch1.turbulence;
    turbulences.y = branch2.turbulence;

    const VegetationWindLeafSettings* leaves[2] = { &leaf1, &leaf2 };
    const int leafOutputs[2] = { kWindOutputLeaf1Ripple, kWindOutputLeaf2Ripple };
    const int leafPhases[2] = { 3, 6 };
    const int twitchRateRows[2] = { 5, 8 };
    for (int group = 0; group < 2; ++group)
    {
        const VegetationWindLeafSettings& leaf = *leaves[group];
        const int first = leafOutputs[group];
        const int phase = leafPhases[group];

        Vector4f& ripple = outputs[first];
        ripple.x = phases[phase];
        ripple.y = I(leaf.rippleAmplitude);
        ripple.z = leaf.rippleZ;

        outputs[first + 1] = Vector4f(phases[phase + 1], I(leaf.tumbleY), I(leaf.tumbleZ), I(leaf.tumbleW));

        Vector4f& twitch = outputs[first + 2];
        twitch.x = I(leaf.twitchAmplitude);
        twitch.y = TwitchPeriod(I(phaseRates[twitchRateRows[group]]), leaf.twitchPeriodScale);
        twitch.z = phases[phase + 2];
    }

    outputs[kWindOutputFrondRipple] = Vector4f(phases[9], I(frondRippleAmplitude), frondRippleZ, frondRippleW);
}

void VegetationWindState::UpdateGust(double time, double timeStep)
{
    // A new gust may start once the last one has ended, or while it holds;
    // never during a rise or a fall.
    const bool eligible = gustEndTime < time || (gustPeakTime < time && time < gustHoldEndTime);
    if (eligible)
    {
        const float r = DrawVegetationWindRandom();
        const float x = static_cast<float>(timeStep) * (1.0f - r);
        // About gustChance percent of eligible steps start a gust, whatever
        // the step's length; a zero step never does.
        const double threshold = static_cast<double>(gustChance) * timeStep * static_cast<double>(0.01f);
        if (static_cast<double>(x) < threshold)
        {
            gustStartTime = time;
            gustStartValue = gust;

            float target = Between(gustStrengthA, gustStrengthB, DrawVegetationWindRandom());
            if (target > 1.0f - strength)
                target = 1.0f - strength;
            gustTarget = target;

            const float delta = std::fabs(target - strength);
            const float base = strengthResponseTime * delta + 0.5f * strengthResponseTime * (1.0f - delta);
            const float factor = target > gust ? gustRiseScale : gustFallScale;

            gustPeakTime = time + factor * Between(base, 2.0f * base, DrawVegetationWindRandom());
            gustHoldEndTime = gustPeakTime + Between(gustHoldA, gustHoldB, DrawVegetationWindRandom());
            gustEndTime = gustHoldEndTime + gustFallScale * Between(2.0f * base, 3.0f * base, DrawVegetationWindRandom());
        }
    }

    if (time < gustPeakTime)
    {
        const float g = static_cast<float>((time - gustStartTime) / (gustPeakTime - gustStartTime));
        const float l = GustLogistic(g);
        gust = static_cast<float>(gustTarget * l + gustStartValue * (1.0f - l));
    }
    else if (gustHoldEndTime < time && gustEndTime > 0.0 && gustEndTime > gustHoldEndTime)
    {
        // Not limited to the window: past its end k exceeds 1 and the clamp
        // below holds the gust at 0.
        const float g = static_cast<float>((time - gustHoldEndTime) / (gustEndTime - gustHoldEndTime));
        const float k = 0.5f * g + 0.5f * GustLogistic(g);
        gust = static_cast<float>(gustTarget * (1.0f - k));
    }

    if (gust >= 1.0f)
        gust = 1.0f;
    if (gust <= 0.0f)
        gust = 0.0f;
}

Vector3f VegetationWindState::ComputeAnchor() const
{
    const Vector3f u = NormalizeOrZero(Vector3f(direction.x, direction.y + anchorOffset, direction.z));
    return Vector3f(anchorBase.x + u.x * displacementScale * anchorDistanceScale,
                    anchorBase.y + u.y * displacementScale * anchorDistanceScale,
                    anchorBase.z + u.z * displacementScale * anchorDistanceScale);
}

void VegetationWindState::WriteDisabledOutputs()
{
    // Components a disabled step leaves alone are not touched.
    outputs[kWindOutputWindVector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    outputs[kWindOutputGlobal] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    for (int i : { kWindOutputBranch, kWindOutputBranchTwitch, kWindOutputLeaf1Tumble, kWindOutputLeaf2Tumble })
        outputs[i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i : { kWindOutputBranchWhip, kWindOutputTurbulences })
    {
        outputs[i].x = 0.0f;
        outputs[i].y = 0.0f;
    }
    for (int i : { kWindOutputBranchAnchor, kWindOutputBranchAdherences, kWindOutputLeaf1Twitch, kWindOutputLeaf2Twitch })
    {
        outputs[i].x = 0.0f;
        outputs[i].y = 0.0f;
        outputs[i].z = 0.0f;
    }
    for (int i : { kWindOutputLeaf1Ripple, kWindOutputLeaf2Ripple })
    {
        outputs[i].x = 0.0f;
        outputs[i].y = 0.0f;
        outputs[i].z = 1.0f;
    }
    outputs[kWindOutputFrondRipple] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
}
