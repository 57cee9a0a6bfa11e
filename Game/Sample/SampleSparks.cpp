// The sample script starts the scene's sparks: "Sparks" does not play on
// awake; its first update plays it (with its children) and sets its
// emission rate to a random pick between two constants through the
// emission module, then reads both back.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"

namespace
{
// Sparks a second, between these two.
const float kSparksRateMin = 24.0f;
const float kSparksRateMax = 40.0f;
}  // namespace

void SampleScript::StartSparks()
{
    if (mr::LookupInternalCall("QuarnEngine.ParticleSystem/EmissionModule::SetRate") == nullptr)
        return;
    QuarnEngine::GameObject* sparks = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Sparks"));
    QuarnEngine::ParticleSystem* particles =
        sparks != nullptr ? sparks->GetComponent<QuarnEngine::ParticleSystem>() : nullptr;
    if (particles == nullptr)
        return;
    particles->Play();
    QuarnEngine::ParticleSystem::EmissionModule emission = particles->get_emission();
    QuarnEngine::ParticleSystem::MinMaxCurve rate = emission.get_rate();
    rate.m_Mode = 3;
    rate.set_constantMin(kSparksRateMin);
    rate.set_constantMax(kSparksRateMax);
    emission.set_rate(rate);
    const QuarnEngine::ParticleSystem::MinMaxCurve stored = particles->get_emission().get_rate();
    std::printf("SampleScript: Sparks playing %s\n", particles->get_isPlaying().IsTrue() ? "True" : "False");
    std::printf("SampleScript: Sparks' rate %g to %g a second\n", static_cast<double>(stored.m_ConstantMin),
                static_cast<double>(stored.get_constantMax()));
    std::fflush(stdout);
}
