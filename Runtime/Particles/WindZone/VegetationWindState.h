#pragma once

// The wind record of one vegetation object (a plant or tree drawn with the
// vegetation wind shaders). From a wind input (unit direction and strength,
// given through SetTarget) it blends direction and strength over response
// windows, adds random gusts with a rise, a hold and a fall, advances ten
// oscillation phases at strength-dependent rates, and writes the fifteen
// shader vectors and an accumulated two-component offset once per step.
//
// The record is plain data: the settings come first, then the state the
// steps change. Its owner (the vegetation wind manager) calls SetTarget and
// Advance for a due record and SetLastTime for the others, once per frame on
// the main thread. The gust draws come from one generator shared by every
// record; nothing here locks.
//
// Float and double arithmetic follows a fixed order, so a record gives the
// same bits on every machine.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Particles/ParticleRandom.h"

// A quantity sampled at effective strength 0, 1/9, ..., 1 (sample k at k/9).
enum { kVegetationWindStrengthSamples = 10 };
enum { kVegetationWindPhaseCount = 10 };
enum { kVegetationWindOutputCount = 15 };
// Option flags are bytes indexed from 0; flags 3 and 9 are read here.
enum { kVegetationWindOptionFlagCount = 10 };

struct VegetationWindBranchSettings
{
    float amplitude[kVegetationWindStrengthSamples] = {};
    float adherence[kVegetationWindStrengthSamples] = {};
    float whip[kVegetationWindStrengthSamples] = {};
    float turbulence = 0.0f;
    float twitch = 0.0f;
    float twitchFactor = 0.0f;
};

struct VegetationWindLeafSettings
{
    float rippleAmplitude[kVegetationWindStrengthSamples] = {};
    float tumbleY[kVegetationWindStrengthSamples] = {};
    float tumbleZ[kVegetationWindStrengthSamples] = {};
    float tumbleW[kVegetationWindStrengthSamples] = {};
    float twitchAmplitude[kVegetationWindStrengthSamples] = {};
    float twitchPeriodScale = 0.0f;
    float rippleZ = 0.0f;
};

// Read only by the steps. Everything starts at zero.
struct VegetationWindSettings
{
    float strengthResponseTime = 0.0f;
    float directionResponseTime = 0.0f;
    float anchorOffset = 0.0f;
    float anchorDistanceScale = 0.0f;
    float phaseRates[kVegetationWindPhaseCount][kVegetationWindStrengthSamples] = {};
    float globalDivisor = 0.0f;
    float globalW = 0.0f;
    float globalAmplitude[kVegetationWindStrengthSamples] = {};
    float globalAdherence[kVegetationWindStrengthSamples] = {};
    VegetationWindBranchSettings branch1;
    VegetationWindBranchSettings branch2;
    VegetationWindLeafSettings leaf1;
    VegetationWindLeafSettings leaf2;
    float frondRippleAmplitude[kVegetationWindStrengthSamples] = {};
    float frondRippleZ = 0.0f;
    float frondRippleW = 0.0f;
    float offsetScale = 0.0f;
    float gustChance = 0.0f;        // percent per eligible step
    float gustStrengthA = 0.0f, gustStrengthB = 0.0f;
    float gustHoldA = 0.0f, gustHoldB = 0.0f;
    float gustRiseScale = 0.0f;
    float gustFallScale = 0.0f;
    Vector3f anchorBase;
    float displacementScale = 0.0f;
    uint8_t optionFlags[kVegetationWindOptionFlagCount] = {};
};

// Output vectors, in the order of the vegetation wind shader names.
enum VegetationWindOutput
{
    kWindOutputWindVector = 0,
    kWindOutputGlobal,
    kWindOutputBranch,
    kWindOutputBranchTwitch,
    kWindOutputBranchWhip,
    kWindOutputBranchAnchor,
    kWindOutputBranchAdherences,
    kWindOutputTurbulences,
    kWindOutputLeaf1Ripple,
    kWindOutputLeaf1Tumble,
    kWindOutputLeaf1Twitch,
    kWindOutputLeaf2Ripple,
    kWindOutputLeaf2Tumble,
    kWindOutputLeaf2Twitch,
    kWindOutputFrondRipple,
};

struct VegetationWindState : VegetationWindSettings
{
    float strength = 0.0f;
    Vector3f direction{1.0f, 0.0f, 0.0f};
    double lastTime = -1.0;   // exactly -1: never stepped or updated
    bool gustsEnabled = false;
    float gust = 0.0f;        // kept in [0, 1] by the gust step
    double gustTarget = 0.0;
    double gustPeakTime = 0.0;
    double gustEndTime = 0.0;
    double gustStartTime = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEndTime = 0.0;
    float targetStrength = 0.0f;
    double strengthStartTime = 0.0;
    double strengthEndTime = 0.0;
    float startStrength = 0.0f;
    Vector3f targetDirection{1.0f, 0.0f, 0.0f};
    Vector3f middleDirection{1.0f, 0.0f, 0.0f};
    double directionStartTime = 0.0;
    double directionEndTime = 0.0;
    Vector3f startDirection{1.0f, 0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};
    float phaseSteps[kVegetationWindPhaseCount] = {};
    float phases[kVegetationWindPhaseCount] = {};
    Vector4f outputs[kVegetationWindOutputCount];

    // The outputs start at their disabled values.
    VegetationWindState();

    // Opens a direction window when the input's direction (x, y, z) differs
    // from targetDirection, and a strength window when its strength (w)
    // differs from targetStrength, both starting at lastTime. An input with a
    // non-finite component is ignored.
    void SetTarget(const Vector4f& input);
    // lastTime = time; a non-finite time is ignored.
    void SetLastTime(double time);
    // One step at time (seconds). The time step is time - lastTime, 0 on the
    // first step; lastTime is updated also when disabled. A disabled step
    // writes the disabled outputs and nothing else. A non-finite time leaves
    // the record unchanged.
    void Advance(bool enabled, double time);

    // The gust step; Advance calls it while gustsEnabled is set.
    void UpdateGust(double time, double timeStep);
    // The branch anchor point for the current direction.
    Vector3f ComputeAnchor() const;

private:
    void WriteDisabledOutputs();
};

// The one generator of the gust draws, shared by every record. It starts at
// seed 0, (0, 1, 0x6C078966, 0x714ACB3F), on first use and is never reseeded
// by the engine; tests may set its words.
ParticleRandom& GetVegetationWindRandom();
// The next draw in [0, 1]: (w & 0x7FFFFF) times the float nearest 1/8388607.
float DrawVegetationWindRandom();
