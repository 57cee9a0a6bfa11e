// The sample script's look at the scene's wind: the "Drift" particle
// system's particles, born still at x 40, are pulled by the spherical wind
// zone "Wind" at x 43; its renderer's bounds show them moving that way.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace
{
bool s_SawDrift = false;
// Where the scene puts the drift's emitter.
const float kDriftEmitterX = 40.0f;
}  // namespace

void SampleScript::ReportDrift()
{
    if (s_SawDrift || mr::LookupInternalCall("QuarnEngine.Renderer::INTERNAL_get_bounds") == nullptr)
        return;
    QuarnEngine::GameObject* drift = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Drift"));
    QuarnEngine::Renderer* renderer = drift != nullptr ? drift->GetComponent<QuarnEngine::Renderer>() : nullptr;
    if (renderer == nullptr)
        return;
    // The newest particles stay at the emitter, the oldest move toward the
    // zone: the bounds' centre leaves the emitter on the zone's side.
    const QuarnEngine::Bounds bounds = renderer->get_bounds();
    if (bounds.GetCenter().x > kDriftEmitterX + 0.001f)
    {
        s_SawDrift = true;
        std::printf("SampleScript: Drift's particles drift toward the wind zone\n");
        std::fflush(stdout);
    }
}
