/*
 * Keeps the per-module facts of a particle system in one table, and creates and deletes the
 * modules that live with the particle buffer. The three lookups answer from the table by module
 * index, and give an empty name or false for an index out of range. CreateMissing and DeleteAll
 * work on the same eight pointers, which are null before the first creation and again after a
 * deletion, so a deleted set can be created anew.
 */
#include "Runtime/Particles/ParticleSystemModule.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"

namespace
{
struct ModuleInfo
{
    const char* className;
    bool enabledByDefault;
    bool sharedWithRenderer;
};

// Indexed by ParticleSystemModuleIndex, so a row moved here without the enum would answer with
// another module's name and flags. The eight rows with sharedWithRenderer set match the eight
// pointers of ParticleSharedModules.
const ModuleInfo kModules[kParticleModuleCount] = {
    { "InitialModule", true, true },
    { "ShapeModule", true, false },
    { "EmissionModule", true, false },
    { "SizeModule", false, true },
    { "RotationModule", false, true },
    { "ColorModule", false, true },
    { "UVModule", false, true },
    { "VelocityModule", false, false },
    { "InheritVelocityModule", false, false },
    { "ForceModule", false, false },
    { "ExternalForcesModule", false, false },
    { "ClampVelocityModule", false, false },
    { "SizeBySpeedModule", false, true },
    { "RotationBySpeedModule", false, true },
    { "ColorBySpeedModule", false, true },
    { "CollisionModule", false, false },
    { "TriggerModule", false, false },
    { "SubModule", false, false },
};

template<class Module>
void CreateIfMissing(Module*& module)
{
    if (module == nullptr)
        module = QUARN_NEW(Module, kMemParticles)();
}

// Takes the pointer by reference so that the null lands in the owner's field; CreateIfMissing
// would otherwise take the dangling pointer for a module already set and keep it.
template<class Module>
void DeleteModule(Module*& module)
{
    QUARN_DELETE(module, kMemParticles);
    module = nullptr;
}
}

const char* GetParticleModuleClassName(int index)
{
    return index >= 0 && index < kParticleModuleCount ? kModules[index].className : "";
}

bool IsParticleModuleEnabledByDefault(int index)
{
    return index >= 0 && index < kParticleModuleCount && kModules[index].enabledByDefault;
}

bool IsParticleModuleSharedWithRenderer(int index)
{
    return index >= 0 && index < kParticleModuleCount && kModules[index].sharedWithRenderer;
}

void ParticleSharedModules::CreateMissing()
{
    CreateIfMissing(initial);
    CreateIfMissing(size);
    CreateIfMissing(rotation);
    CreateIfMissing(color);
    CreateIfMissing(uv);
    CreateIfMissing(sizeBySpeed);
    CreateIfMissing(rotationBySpeed);
    CreateIfMissing(colorBySpeed);
}

void ParticleSharedModules::DeleteAll()
{
    DeleteModule(initial);
    DeleteModule(size);
    DeleteModule(rotation);
    DeleteModule(color);
    DeleteModule(uv);
    DeleteModule(sizeBySpeed);
    DeleteModule(rotationBySpeed);
    DeleteModule(colorBySpeed);
}
