// The sample script's look at the scene's mesh particles: the "Shards"
// particle system starts its still particles on the faces of the cube mesh
// around its emitter, so its renderer's bounds (those of its particles: the
// system is stepped) reach past what particles left at the emitter would
// cover.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"

namespace
{
bool s_SawShards = false;
// Particles left at the emitter reach no further than their own copies of
// the cube (size 0.25, scaled by 0.4: about 0.09 from the centre); on the
// faces of the scaled cube they start up to 0.2 away.
const float kShardsSpread = 0.15f;
}  // namespace

void SampleScript::ReportShards()
{
    if (s_SawShards || mr::LookupInternalCall("QuarnEngine.Renderer::INTERNAL_get_bounds") == nullptr)
        return;
    QuarnEngine::GameObject* shards = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Shards"));
    QuarnEngine::Renderer* renderer = shards != nullptr ? shards->GetComponent<QuarnEngine::Renderer>() : nullptr;
    if (renderer == nullptr)
        return;
    const QuarnEngine::Bounds bounds = renderer->get_bounds();
    const auto extents = bounds.GetExtents();
    if (extents.x > kShardsSpread && extents.y > kShardsSpread)
    {
        s_SawShards = true;
        std::printf("SampleScript: Shards start on the cube's faces\n");
        std::fflush(stdout);
    }
}
