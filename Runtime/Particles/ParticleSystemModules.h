#pragma once

// The eighteen modules of one particle system, held as the system holds
// them: the shape and emission modules by value, the eight the renderer's
// geometry job reads inside the particle buffer (they live as long as it),
// the other eight on the particle heap until the holder is destroyed.

#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/TriggerModule.h"

class ParticleBuffer;

class ParticleSystemModules
{
public:
    ShapeModule shape;
    EmissionModule emission;

    // Takes the shared modules of buffer (creating any it lacks) and creates
    // the others; the buffer must outlive this holder's use of them.
    explicit ParticleSystemModules(ParticleBuffer& buffer);
    ~ParticleSystemModules();
    ParticleSystemModules(const ParticleSystemModules&) = delete;
    ParticleSystemModules& operator=(const ParticleSystemModules&) = delete;

    // Module i of the fixed order.
    ParticleSystemModule& Get(int index);

    // One record per module in the fixed order, each under a field named
    // after its class.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ParticleBuffer& m_Buffer;
    VelocityModule* m_Velocity;
    InheritVelocityModule* m_InheritVelocity;
    ForceModule* m_Force;
    ExternalForcesModule* m_ExternalForces;
    ClampVelocityModule* m_ClampVelocity;
    CollisionModule* m_Collision;
    TriggerModule* m_Trigger;
    SubModule* m_Sub;
};
