// The sample level's effects, forms and token, as the player shows them,
// reported once each from the script's updates (nothing is reported of what
// the scene lacks, as in a test of the script alone):
//   "SampleScript: the effect manager ParticleEffects(Clone) stands at z 0
//   after the level's entry, playing Motes True and Glints True" (the game's
//   ParticleEffectManager made from its prefab, shown and played by the
//   level's entry);
//   "SampleScript: the splash prop PropSplash(Clone) placed 6 emitters along
//   its box" (the game's SplashBurstEmitter; nothing in the sample starts a
//   splash);
//   "SampleScript: the holder's listed token floats toward its slot, its
//   depth kept: True" (the game's SpriteStateSwitcher drifting toward its
//   slot from where the holder put it, its local depth unchanged).
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace
{
bool s_SawEffects = false;
bool s_SawSplash = false;
bool s_SawFloat = false;
bool s_SawToken = false;
QuarnEngine::Vector3 s_TokenStart;

const char* EffectsTrueFalse(bool value) { return value ? "True" : "False"; }

void ReportEffectManager()
{
    ParticleEffectManager* manager = QuarnEngine::Object::FindFirstObjectOfType<ParticleEffectManager>();
    if (manager == nullptr)
        return;
    s_SawEffects = true;
    std::string systems;
    ManagedArrayOf<QuarnEngine::ParticleSystem*>* found = manager->FindComponentsInChildren<QuarnEngine::ParticleSystem>(Bool::From(false));
    for (int32_t i = 0; i < found->length; ++i)
    {
        QuarnEngine::ParticleSystem* system = found->Get(i);
        systems += std::string(i == 0 ? "" : " and ") + mr::StringToUtf8(system->get_gameObject()->get_name()) + " " +
                   EffectsTrueFalse(system->get_isPlaying().IsTrue());
    }
    const QuarnEngine::Vector3 at = manager->get_transform()->get_position();
    std::printf("SampleScript: the effect manager %s stands at z %g after the level's entry, playing %s\n",
                mr::StringToUtf8(manager->get_gameObject()->get_name()).c_str(), static_cast<double>(at.z), systems.c_str());
    std::fflush(stdout);
}

void ReportSplash()
{
    QuarnEngine::GameObject* prop = QuarnEngine::GameObject::Find(mr::StringFromUtf8("PropSplash(Clone)"));
    SplashBurstEmitter* splash = prop != nullptr ? prop->GetComponent<SplashBurstEmitter>() : nullptr;
    if (splash == nullptr || splash->emitters->get_Count() == 0)
        return;
    s_SawSplash = true;
    std::printf("SampleScript: the splash prop %s placed %d emitters along its box\n", mr::StringToUtf8(prop->get_name()).c_str(),
                static_cast<int>(splash->emitters->get_Count()));
    std::fflush(stdout);
}

void ReportFloatingToken()
{
    QuarnEngine::GameObject* holderObject = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Holder"));
    WorldTouchController* holder = holderObject != nullptr ? holderObject->GetComponent<WorldTouchController>() : nullptr;
    if (holder == nullptr || holder->piece == nullptr || holder->piece->TokenCount() == 0)
        return;
    SpriteStateSwitcher* token = mr::As<SpriteStateSwitcher>(holder->piece->tokens->get_Item(0));
    if (token == nullptr)
        return;
    const QuarnEngine::Vector3 local = token->get_transform()->get_localPosition();
    if (!s_SawToken)
    {
        s_SawToken = true;
        s_TokenStart = local;
        return;
    }
    if (local.x == s_TokenStart.x && local.y == s_TokenStart.y)
        return;
    s_SawFloat = true;
    // Each drift leg heads for a point within the drift radius of the
    // slot's origin, from wherever the token was put.
    const float before = std::sqrt(s_TokenStart.x * s_TokenStart.x + s_TokenStart.y * s_TokenStart.y);
    const float now = std::sqrt(local.x * local.x + local.y * local.y);
    const bool floats = token->floating.IsTrue() && (now < before || now <= token->driftRadius + 1e-5f) && local.z == s_TokenStart.z;
    std::printf("SampleScript: the holder's listed token floats toward its slot, its depth kept: %s\n", EffectsTrueFalse(floats));
    std::fflush(stdout);
}
}  // namespace

void ReportSampleEffects()
{
    if (mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    if (!s_SawEffects)
        ReportEffectManager();
    if (!s_SawSplash)
        ReportSplash();
    if (!s_SawFloat)
        ReportFloatingToken();
}
