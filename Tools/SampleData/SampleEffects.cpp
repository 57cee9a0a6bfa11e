/*
 * Writes the settings of three particle systems into systems the caller passes in, and holds where
 * the two ambient ones hang and where they show in the picture. Motes and glints share one routine
 * and differ in seed, colour, box width and rate, while the splash sets its own values because it
 * is a single burst. Settings not written here keep whatever the system arrived with.
 */
#include "Tools/SampleData/SampleEffects.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"

const Vector3f kSampleMotesPosition(-34.0f, 5.0f, 0.0f);
const Vector3f kSampleGlintsPosition(-31.0f, 5.0f, 0.0f);
// Ordered first column, first row, last column, last row. The systems' y of 5 lies one unit below
// the view's top edge at 6, about 11 pixels down at 10.67 a unit, so inside rows 2 to 18.
const int kSampleMotesRegion[4] = {4, 2, 40, 18};
const int kSampleGlintsRegion[4] = {40, 2, 66, 18};

namespace
{
// A looping, prewarmed box of still dots.
void SetUpAmbient(ParticleSystem& system, uint32_t seed, const ColorRGBA32& colour, float width, float rate)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    main.randomSeed = seed;
    main.autoRandomSeed = false;
    main.looping = true;
    main.prewarm = true;
    main.playOnAwake = false;
    main.lengthInSec = 2.0f;
    InitialModule& initial = system.GetInitialModule();
    initial.startLifetime.scalar = 2.0f;
    initial.startLifetime.BuildPolynomials();
    initial.startSpeed.scalar = 0.0f;
    initial.startSpeed.BuildPolynomials();
    initial.startSize.scalar = 0.35f;
    initial.startSize.BuildPolynomials();
    initial.startColor.minColor = initial.startColor.maxColor = colour;
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeBox;
    shape.boxX = width;
    shape.boxY = 0.6f;
    shape.boxZ = 0.0f;
    EmissionModule& emission = system.GetEmissionModule();
    // Rate times lifetime gives the dots alive at once: 12 a second for 2 s is about 24 motes, 8 a
    // second about 16 glints.
    emission.rate.scalar = rate;
    emission.rate.BuildPolynomials();
}
}  // namespace

void SetUpSampleMotes(ParticleSystem& system) { SetUpAmbient(system, 11, ColorRGBA32(150, 220, 255, 255), 2.5f, 12.0f); }

void SetUpSampleGlints(ParticleSystem& system) { SetUpAmbient(system, 13, ColorRGBA32(170, 255, 170, 255), 1.5f, 8.0f); }

void SetUpSampleSplash(ParticleSystem& system)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    main.randomSeed = 17;
    main.autoRandomSeed = false;
    main.looping = false;
    main.playOnAwake = false;
    main.lengthInSec = 0.5f;
    InitialModule& initial = system.GetInitialModule();
    initial.startLifetime.scalar = 0.5f;
    initial.startLifetime.BuildPolynomials();
    initial.startSpeed.scalar = 1.5f;
    initial.startSpeed.BuildPolynomials();
    initial.startSize.scalar = 0.15f;
    initial.startSize.BuildPolynomials();
    initial.startColor.minColor = initial.startColor.maxColor = ColorRGBA32(220, 235, 255, 255);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeConeBase;
    shape.angle = 20.0f;
    shape.radius = 0.05f;
    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.scalar = 0.0f;
    emission.rate.BuildPolynomials();
    emission.m_BurstCount = 1;
    emission.time[0] = 0.0f;
    // Count and maximum are equal, so the burst's size does not vary; with the rate at zero these
    // 6 are all the dots a play gives.
    emission.cnt[0] = emission.cntmax[0] = 6;
}
