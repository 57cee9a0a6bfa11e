#pragma once

// The modules of a particle system. A system is configured by eighteen
// modules in a fixed order, which is also their order in the system's stored
// form (each record under a field named after its class). The base holds
// only the enabled switch; each module class carries its own settings and
// operations, which the system calls directly in the fixed order (there is
// no virtual update). Only the initial, shape and emission modules are
// enabled on a new system.
//
// Ownership: the shape and emission modules live in their system; the eight
// modules the renderer's geometry job also reads (initial, size, rotation,
// colour, texture sheet, size by speed, rotation by speed, colour by speed)
// live with the particle buffer and die with its last reference; the other
// eight die with the system.

#include <cstdint>

class InitialModule;
class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class InheritVelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;

class ParticleSystemModule
{
public:
    bool enabled;

    explicit ParticleSystemModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() {}

    ParticleSystemModule(const ParticleSystemModule&) = delete;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = delete;

    // "enabled" (one byte), then alignment to 4. A record read without the
    // field keeps the module's value. The reference remapping visits nothing.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
    static constexpr bool kMightContainPPtr = false;
};

// The fixed order of the modules.
enum ParticleSystemModuleIndex
{
    kParticleInitialModule = 0,
    kParticleShapeModule,
    kParticleEmissionModule,
    kParticleSizeModule,
    kParticleRotationModule,
    kParticleColorModule,
    kParticleUVModule,
    kParticleVelocityModule,
    kParticleInheritVelocityModule,
    kParticleForceModule,
    kParticleExternalForcesModule,
    kParticleClampVelocityModule,
    kParticleSizeBySpeedModule,
    kParticleRotationBySpeedModule,
    kParticleColorBySpeedModule,
    kParticleCollisionModule,
    kParticleTriggerModule,
    kParticleSubModule,
    kParticleModuleCount
};

// The class name of module i (its field name and type name in files).
const char* GetParticleModuleClassName(int index);
// Whether module i is enabled on a new system.
bool IsParticleModuleEnabledByDefault(int index);
// Whether module i is one of the eight the renderer's geometry job reads.
bool IsParticleModuleSharedWithRenderer(int index);

#define QUARN_PARTICLE_MODULE_CLASS(NAME, ENABLED_BY_DEFAULT)            \
    class NAME : public ParticleSystemModule                             \
    {                                                                    \
    public:                                                              \
        NAME() : ParticleSystemModule(ENABLED_BY_DEFAULT) {}             \
        static const char* GetTypeString() { return #NAME; }             \
    };

// Each module's own settings join its class as it is built; the modules
// built so far have headers of their own (the size, rotation, colour,
// texture sheet and velocity modules beside the initial, shape and emission
// modules; the inherit velocity, force, external forces and clamp velocity
// modules in InheritVelocityModule.h, ForceModules.h and
// ClampVelocityModule.h; the collision, trigger and sub-emitter modules in
// CollisionModule.h, TriggerModule.h and SubModule.h).

#undef QUARN_PARTICLE_MODULE_CLASS

// The eight modules the renderer's geometry job reads. Owned by the particle
// buffer: deleted when its last reference is released.
struct ParticleSharedModules
{
    InitialModule* initial = nullptr;
    SizeModule* size = nullptr;
    RotationModule* rotation = nullptr;
    ColorModule* color = nullptr;
    UVModule* uv = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;

    // Creates all eight (a module already set is kept).
    void CreateMissing();
    // Deletes all eight and clears the pointers.
    void DeleteAll();
};
