#include "ScriptingAPI/ManagedParticleSystem.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

namespace QuarnEngine
{
namespace
{
typedef Bool GetBoolCall(ParticleSystem* self);
typedef void SetFloatCall(ParticleSystem* self, float value);
typedef void SystemCall(ParticleSystem* self);
}  // namespace

void ParticleSystem::Play()
{
    Internal_Play(this);
}

void ParticleSystem::Stop()
{
    Internal_Stop(this);
}

Bool ParticleSystem::get_isPlaying()
{
    return quarnapi::InternalCall<"QuarnEngine.ParticleSystem::get_isPlaying()", GetBoolCall>()(this);
}

void ParticleSystem::set_time(float value)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem::set_time(System.Single)", SetFloatCall>()(this, value);
}

void ParticleSystem::Internal_Play(ParticleSystem* self)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem::Internal_Play(QuarnEngine.ParticleSystem)", SystemCall>()(self);
}

void ParticleSystem::Internal_Stop(ParticleSystem* self)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem::Internal_Stop(QuarnEngine.ParticleSystem)", SystemCall>()(self);
}
}  // namespace QuarnEngine

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem)
{
    typedef QuarnEngine::ParticleSystem P;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "ParticleSystem").Base<QuarnEngine::Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("Play", &P::Play, kMethodAttrPublic).Method("Stop", &P::Stop, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_isPlaying", &P::get_isPlaying, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_time", &P::set_time, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_Play", &P::Internal_Play, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_Stop", &P::Internal_Stop, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddParticleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::ParticleSystem>();
}
}
