#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
ParticleSystem& SyncedSystem(ManagedObject* self)
{
    ParticleSystem& system = RequireNativeObject<ParticleSystem>(self);
    ParticleSystem::SyncJobs(true);
    return system;
}
}  // namespace

Bool ParticleSystemGetIsPlaying(ManagedObject* self)
{
    return BoolResult(SyncedSystem(self).IsPlaying());
}

void ParticleSystemSetTime(ManagedObject* self, float value)
{
    SyncedSystem(self).SetTime(value);
}

void ParticleSystemInternalPlay(ManagedObject* self)
{
    SyncedSystem(self).Play(true);
}

void ParticleSystemInternalStop(ManagedObject* self)
{
    SyncedSystem(self).Stop();
}
