/*
 * Sets up a small particle system and a wind zone so that several force modules act on the same
 * few particles. Each function changes only the settings it names and leaves the others as the
 * caller's reset made them, so the reset must come first.
 */
#include "Tools/SampleData/SampleWind.h"

#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/WindZone/WindZone.h"

// The two are 3 units apart along x, well within the zone's radius of 10, so the wind reaches the
// drift.
const Vector3f kSampleDriftPosition(40.0f, 0.0f, 0.0f);
const Vector3f kSampleWindPosition(43.0f, 0.0f, 0.0f);

void SetUpSampleDrift(ParticleSystem& system)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    // Fixed stored bytes: the reset drew a seed from the clock.
    main.randomSeed = 0;
    main.lengthInSec = 2.0f;
    main.moveWithTransform = false;
    InitialModule& initial = system.GetInitialModule();
    // Born without speed, the particles owe their motion to the modules switched on below.
    initial.startSpeed.scalar = 0.0f;
    initial.startSize.scalar = 0.25f;
    system.GetShapeModule().enabled = false;
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_BurstCount = 1;
    emission.time[0] = 0.0f;
    // Equal lower and upper counts leave nothing to chance: each burst has exactly five particles.
    emission.cnt[0] = emission.cntmax[0] = 5;

    ForceModule& force = static_cast<ForceModule&>(system.GetModule(kParticleForceModule));
    force.enabled = true;
    force.inWorldSpace = true;
    force.y.scalar = 0.5f;
    // The polynomials are rebuilt after the scalar changes, here and for the two curves below, so
    // that they match the new value.
    force.y.BuildPolynomials();
    ExternalForcesModule& external =
        static_cast<ExternalForcesModule&>(system.GetModule(kParticleExternalForcesModule));
    external.enabled = true;
    ClampVelocityModule& clamp = static_cast<ClampVelocityModule&>(system.GetModule(kParticleClampVelocityModule));
    clamp.enabled = true;
    // The limit is on the speed's magnitude, not on separate axes.
    clamp.magnitude.scalar = 5.0f;
    clamp.magnitude.BuildPolynomials();
    clamp.SetDampen(0.5f);
    InheritVelocityModule& inherit =
        static_cast<InheritVelocityModule&>(system.GetModule(kParticleInheritVelocityModule));
    inherit.enabled = true;
    inherit.m_Mode = InheritVelocityModule::kInheritContinuously;
    inherit.m_Curve.scalar = 0.5f;
    inherit.m_Curve.BuildPolynomials();
}

void SetUpSampleWind(WindZone& zone)
{
    zone.SetMode(WindZone::kModeSpherical);
    zone.SetRadius(10.0f);
    zone.SetWindMain(20.0f);
    // With no pulse the wind's strength does not vary over time.
    zone.SetWindPulseMagnitude(0.0f);
}
