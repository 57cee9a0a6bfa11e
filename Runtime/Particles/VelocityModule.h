#pragma once

// VelocityModule (velocity over lifetime): every simulation step adds a
// velocity read from three curves at the particle's normalized age to its
// animated velocity, in the system's space or in world space. It also moves
// particles in closed form for procedural systems and bounds that travel.
// Updates run in the system's update job over disjoint particle ranges;
// settings change on the main thread only after the jobs are complete.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleBuffer;

// Subtracted from the particle's seed: draws 1, 2, 3 serve x, y, z.
enum : uint32_t
{
    kVelocityModuleSeedOffset = 520366028u,
};

// The space of one module pass: whether the system simulates in world space
// and its two matrices.
struct ParticleModuleSpace
{
    bool simulateInWorld = false;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;

    ParticleModuleSpace()
    {
        localToWorld.SetIdentity();
        worldToLocal.SetIdentity();
    }
};

class VelocityModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;

    // Disabled, three constant 0 curves, local space.
    VelocityModule();
    static const char* GetTypeString() { return "VelocityModule"; }
    // Back to the constructor's settings (the switch is left alone).
    void ResetSettings();

    // One step for particles [first, end): animatedVelocity += v(age).
    void Update(ParticleBuffer& buffer, size_t first, size_t end, const ParticleModuleSpace& space);
    // The reference loop: each curve evaluated on its own (the loops Update
    // picks give the same values).
    void UpdateGeneral(ParticleBuffer& buffer, size_t first, size_t end, const ParticleModuleSpace& space);
    // Procedural: position += integral of v from birth (times the lifetime),
    // animatedVelocity += v(age), for every particle.
    void UpdateProcedural(ParticleBuffer& buffer, const ParticleModuleSpace& space);
    // Whether the three curves can be integrated in closed form.
    bool AllowsProcedural() const;
    // The box of the travel over a life of maxLifetime.
    MinMaxAABB GetProceduralBounds(const Matrix4x4f& worldToLocal, float maxLifetime) const;

    // "x", "y", "z", "inWorldSpace", alignment, after the base fields.
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
