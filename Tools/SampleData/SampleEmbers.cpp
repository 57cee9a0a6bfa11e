/*
 * Fills in a particle system's main, initial, shape, emission, velocity and force settings for a
 * steady looping stream of small particles. Each curve's scalar is written first and
 * BuildPolynomials is called on that curve right after; keep the pair together, in that order,
 * when a value changes.
 */
#include "Tools/SampleData/SampleEmbers.h"

#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/VelocityModule.h"

const Vector3f kSampleEmbersPosition(-40.0f, 0.0f, 0.0f);
// Tied by hand to the lifetime and speed set below, 1.5 * 2.0 = 3.0: a start speed of 4 would need
// 6 here.
const float kSampleEmbersTravel = 3.0f;

void SetUpSampleEmbers(ParticleSystem& system)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    // Fixed stored bytes: the reset drew a seed from the clock.
    main.randomSeed = 0;
    main.autoRandomSeed = false;
    main.lengthInSec = 2.0f;
    main.looping = true;
    main.prewarm = true;
    main.moveWithTransform = true;
    InitialModule& initial = system.GetInitialModule();
    initial.startLifetime.scalar = 1.5f;
    initial.startLifetime.BuildPolynomials();
    initial.startSpeed.scalar = 2.0f;
    initial.startSpeed.BuildPolynomials();
    initial.startSize.scalar = 0.2f;
    initial.startSize.BuildPolynomials();
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeConeBase;
    shape.angle = 15.0f;
    shape.radius = 0.25f;
    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.scalar = 30.0f;
    emission.rate.BuildPolynomials();

    // The cast is unchecked, so the index and the class must name the same module, here and for
    // the force below.
    VelocityModule& velocity = static_cast<VelocityModule&>(system.GetModule(kParticleVelocityModule));
    velocity.enabled = true;
    velocity.x.scalar = 0.5f;
    velocity.x.BuildPolynomials();
    ForceModule& force = static_cast<ForceModule&>(system.GetModule(kParticleForceModule));
    force.enabled = true;
    force.y.scalar = -0.5f;
    force.y.BuildPolynomials();
}
