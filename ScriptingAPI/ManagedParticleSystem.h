// QuarnEngine.ParticleSystem: the particle system as scripts see it, thin
// wrappers of its internal calls (the engine's ParticleSystem answers them).
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct ParticleSystem : Component
{
    // Play and Stop act on this system.
    void Play();
    void Stop();

    // Internal calls.
    Bool get_isPlaying();
    void set_time(float value);
    static void Internal_Play(ParticleSystem* self);
    static void Internal_Stop(ParticleSystem* self);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParticleSystem);

namespace quarnapi
{
void AddParticleClasses(mr::AssemblyBuilder& assembly);
}
