// The sample scene's mesh particles: "Shards", a particle system below the
// on-screen camera's view centre, left of the broken quad, whose particles
// start on the faces of the lit cube's mesh (the mesh shape, surface
// placement) and are drawn as small copies of that cube (the Mesh render
// mode). A speed limit they never reach keeps the system stepped, so their
// renderer's bounds are those of the particles, which the sample script reads.
#pragma once

#include "Runtime/Core/Math/Vector3.h"

class Mesh;
class ParticleSystem;
namespace Quarn
{
class ParticleSystemRenderer;
}

extern const Vector3f kSampleShardsPosition;  // (-0.75, -2.7, 0)
extern const Vector3f kSampleShardsScale;     // (0.4, 0.4, 0.4)

// The shards' settings on a reset particle system (seed 0, twenty at the
// start of every 2 s loop, still, cyan, the speed limited) emitting from the
// mesh.
void SetUpSampleShards(ParticleSystem& system, Mesh& mesh);
// The renderer's: the Mesh mode drawing that mesh.
void SetUpSampleShardsRenderer(Quarn::ParticleSystemRenderer& renderer, Mesh& mesh);
