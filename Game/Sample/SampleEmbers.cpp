// The sample script's look at the scene's embers: the "Embers" particle
// system at x -40 rises along its emitter's z axis; a system that can be
// reconstructed in closed form has bounds computed from its settings, so
// from the first update they hold the embers' whole flight.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace
{
bool s_SawEmbers = false;
// How far the embers rise (lifetime 1.5 s times start speed 2).
const float kEmbersTravel = 3.0f;
}  // namespace

void SampleScript::ReportEmbers()
{
    if (s_SawEmbers || mr::LookupInternalCall("QuarnEngine.Renderer::INTERNAL_get_bounds") == nullptr)
        return;
    QuarnEngine::GameObject* embers = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Embers"));
    QuarnEngine::Renderer* renderer = embers != nullptr ? embers->GetComponent<QuarnEngine::Renderer>() : nullptr;
    if (renderer == nullptr)
        return;
    const QuarnEngine::Bounds bounds = renderer->get_bounds();
    if (bounds.GetSize().z >= kEmbersTravel)
    {
        s_SawEmbers = true;
        std::printf("SampleScript: Embers' bounds hold their whole flight\n");
        std::fflush(stdout);
    }
}
