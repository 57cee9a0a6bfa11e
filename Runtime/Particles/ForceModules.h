#pragma once

// The two modules that accelerate particles.
//
// ForceModule (force over lifetime) adds a force read from three curves at
// the particle's normalized age to its velocity every step, in the system's
// space or in world space; its random values are fixed per particle or drawn
// anew every step from the module's own generator. It also moves particles
// in closed form for procedural systems and bounds that travel.
//
// ExternalForcesModule lets the scene's wind zones push particles: the
// system's preparation captures one sample per active wind zone on the main
// thread (ParticleSystemState::windZoneSamples), the update job applies
// them, the finish frees them.
//
// Updates run in the system's update job over disjoint particle ranges;
// settings change on the main thread only after the jobs are complete.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;
struct ParticleModuleSpace;
struct ParticleSystemState;

// Added to the particle's seed: draws 1, 2, 3 serve x, y, z.
enum : uint32_t
{
    kForceModuleSeedConstant = 0x12460F3Bu,
};

class ForceModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // The per-step draws of randomizePerFrame: seeded 0 at construction and
    // never again (it runs on across steps and plays).
    ParticleRandom random;

    // Disabled, three constant 0 curves, local space, fixed random values.
    ForceModule();
    static const char* GetTypeString() { return "ForceModule"; }
    // Back to the constructor's settings (the switch and the generator are
    // left alone).
    void ResetSettings();

    // One step of length dt for particles [first, end): velocity += F * dt.
    void Update(ParticleBuffer& buffer, size_t first, size_t end, const ParticleModuleSpace& space, float dt);
    // The reference loop: each axis evaluated on its own (the loops Update
    // picks give the same values).
    void UpdateGeneral(ParticleBuffer& buffer, size_t first, size_t end, const ParticleModuleSpace& space, float dt);
    // Procedural: the force's integrated effect since birth, position += the
    // double integral and velocity += the integral (times the lifetime and
    // its square), for every particle.
    void ApplyProcedural(ParticleBuffer& buffer, const ParticleModuleSpace& space);
    // The three curves fit the eight-segment form and the values are fixed
    // per particle.
    bool AllowsProcedural() const;
    // The box of the displacement over a life of maxLifetime (turned by
    // worldToLocal without its translation when the force is in world
    // space).
    MinMaxAABB CalculateBounds(float maxLifetime, const Matrix4x4f& worldToLocal) const;

    // "x", "y", "z", "inWorldSpace", "randomizePerFrame", alignment, after
    // the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One active wind zone as the external forces module sees it for one
// update (captured on the main thread by BeginUpdate).
struct WindZoneSample
{
    Vector3f position;   // the zone's world position
    Vector3f direction;  // the third column of its local-to-world matrix (scale included)
    int32_t mode;        // 0 directional, any other value spherical
    float radius;
    float strength;      // the pulsing strength at the update's wind time
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    float multiplier;

    // Disabled, multiplier 1.
    ExternalForcesModule();
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    void ResetSettings() { multiplier = 1.0f; }

    // Main thread, before the job: counts the active wind zones, allocates
    // that many samples (job-temporary memory) and fills them in list order
    // with the wind at windTime. The job reads only these samples, never the
    // zones themselves.
    static void BeginUpdate(ParticleSystemState& state, double windTime);
    // Main thread, after the job: frees the samples and sets the count to 0.
    static void EndUpdate(ParticleSystemState& state);

    // One step of length dt for particles [first, end). Directional zones
    // add direction * strength * multiplier * dt; spherical zones, when
    // their sphere meets the system's bounds, pull toward their centre,
    // fading to nothing at the radius (none at the centre itself). A zone
    // whose radius is not a positive finite number reaches nothing.
    void Update(const ParticleSystemState& state, ParticleBuffer& buffer, size_t first, size_t end,
                const ParticleModuleSpace& space, float dt) const;

    // "multiplier" after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The pulsing strength of a wind zone at time t:
// main * (1 + magnitude * (cos a + cos 0.375a + cos 0.05a) * 0.333), with
// a = t * pi * frequency (portable cosines).
float ComputeWindZoneStrength(float windMain, float pulseMagnitude, float pulseFrequency, double t);
