/*
 * Holds the complete module list of one particle system and brings its three places of storage
 * together: members of the list, modules allocated by it, and modules kept in the particle buffer.
 * The constructor fills the buffer's set before allocating its own eight, so Get and Transfer can
 * dereference the pointers without a check. Both reach the shared modules through the buffer on
 * each call, so the buffer and its modules must still exist whenever the list is used.
 */
#include "Runtime/Particles/ParticleSystemModules.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Serialize/TransferFunctions.h"

ParticleSystemModules::ParticleSystemModules(ParticleBuffer& buffer) : m_Buffer(buffer)
{
    // Modules the buffer already has are kept with their settings, so a list built on a buffer in
    // use takes them over instead of replacing them.
    m_Buffer.sharedModules.CreateMissing();
    m_Velocity = QUARN_NEW(VelocityModule, kMemParticles)();
    m_InheritVelocity = QUARN_NEW(InheritVelocityModule, kMemParticles)();
    m_Force = QUARN_NEW(ForceModule, kMemParticles)();
    m_ExternalForces = QUARN_NEW(ExternalForcesModule, kMemParticles)();
    m_ClampVelocity = QUARN_NEW(ClampVelocityModule, kMemParticles)();
    m_Collision = QUARN_NEW(CollisionModule, kMemParticles)();
    m_Trigger = QUARN_NEW(TriggerModule, kMemParticles)();
    m_Sub = QUARN_NEW(SubModule, kMemParticles)();
}

// Deletes only what the constructor allocated here. The modules in the buffer are left alone,
// because the buffer may still be referenced after the system is gone; shape and emission are
// members and go with the list.
ParticleSystemModules::~ParticleSystemModules()
{
    QUARN_DELETE(m_Velocity, kMemParticles);
    QUARN_DELETE(m_InheritVelocity, kMemParticles);
    QUARN_DELETE(m_Force, kMemParticles);
    QUARN_DELETE(m_ExternalForces, kMemParticles);
    QUARN_DELETE(m_ClampVelocity, kMemParticles);
    QUARN_DELETE(m_Collision, kMemParticles);
    QUARN_DELETE(m_Trigger, kMemParticles);
    QUARN_DELETE(m_Sub, kMemParticles);
}

// Returns the live module, so a change through the reference changes the system. The initial
// module has no case of its own but is the default, which means that an index out of range, such
// as -1 or 18, also gives the initial module and not an error.
ParticleSystemModule& ParticleSystemModules::Get(int index)
{
    ParticleSharedModules& shared = m_Buffer.sharedModules;
    switch (index)
    {
        case kParticleShapeModule: return shape;
        case kParticleEmissionModule: return emission;
        case kParticleSizeModule: return *shared.size;
        case kParticleRotationModule: return *shared.rotation;
        case kParticleColorModule: return *shared.color;
        case kParticleUVModule: return *shared.uv;
        case kParticleVelocityModule: return *m_Velocity;
        case kParticleInheritVelocityModule: return *m_InheritVelocity;
        case kParticleForceModule: return *m_Force;
        case kParticleExternalForcesModule: return *m_ExternalForces;
        case kParticleClampVelocityModule: return *m_ClampVelocity;
        case kParticleSizeBySpeedModule: return *shared.sizeBySpeed;
        case kParticleRotationBySpeedModule: return *shared.rotationBySpeed;
        case kParticleColorBySpeedModule: return *shared.colorBySpeed;
        case kParticleCollisionModule: return *m_Collision;
        case kParticleTriggerModule: return *m_Trigger;
        case kParticleSubModule: return *m_Sub;
        default: return *shared.initial;
    }
}

// The order of these calls is the stored format: binary records carry no names and simply follow
// each other, so swapping two lines would read one module's bytes into another. The names become
// the fields of the type tree and have to equal the class names in the module table. A new module
// goes in here at the place its index has in the enum.
template<class TransferFunction>
void ParticleSystemModules::Transfer(TransferFunction& transfer)
{
    ParticleSharedModules& shared = m_Buffer.sharedModules;
    transfer.Transfer(*shared.initial, "InitialModule");
    transfer.Transfer(shape, "ShapeModule");
    transfer.Transfer(emission, "EmissionModule");
    transfer.Transfer(*shared.size, "SizeModule");
    transfer.Transfer(*shared.rotation, "RotationModule");
    transfer.Transfer(*shared.color, "ColorModule");
    transfer.Transfer(*shared.uv, "UVModule");
    transfer.Transfer(*m_Velocity, "VelocityModule");
    transfer.Transfer(*m_InheritVelocity, "InheritVelocityModule");
    transfer.Transfer(*m_Force, "ForceModule");
    transfer.Transfer(*m_ExternalForces, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocity, "ClampVelocityModule");
    transfer.Transfer(*shared.sizeBySpeed, "SizeBySpeedModule");
    transfer.Transfer(*shared.rotationBySpeed, "RotationBySpeedModule");
    transfer.Transfer(*shared.colorBySpeed, "ColorBySpeedModule");
    transfer.Transfer(*m_Collision, "CollisionModule");
    transfer.Transfer(*m_Trigger, "TriggerModule");
    transfer.Transfer(*m_Sub, "SubModule");
}

// The template's body is visible only in this source file, so other files link against the
// instantiations listed here. Using the list with a further transfer type needs a line of its own,
// or the link fails with an undefined symbol.
template void ParticleSystemModules::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void ParticleSystemModules::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void ParticleSystemModules::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void ParticleSystemModules::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void ParticleSystemModules::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void ParticleSystemModules::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);
