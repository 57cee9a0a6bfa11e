#include "Tools/SampleData/SampleShards.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

const Vector3f kSampleShardsPosition(-0.75f, -2.7f, 0.0f);
const Vector3f kSampleShardsScale(0.4f, 0.4f, 0.4f);

void SetUpSampleShards(ParticleSystem& system, Mesh& mesh)
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    // Fixed stored bytes: the reset drew a seed from the clock.
    main.randomSeed = 0;
    main.lengthInSec = 2.0f;
    InitialModule& initial = system.GetInitialModule();
    initial.startSpeed.scalar = 0.0f;
    initial.startSize.scalar = 0.25f;
    initial.startColor.minColor = initial.startColor.maxColor = ColorRGBA32(0, 255, 255, 255);
    ShapeModule& shape = system.GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.placementMode = 2;
    shape.m_Mesh = PPtr<Mesh>(&mesh);
    EmissionModule& emission = system.GetEmissionModule();
    emission.m_BurstCount = 1;
    emission.time[0] = 0.0f;
    emission.cnt[0] = emission.cntmax[0] = 20;
    // A speed limit the still shards never reach: with it the system is
    // stepped, not rebuilt in closed form from its settings, so its
    // renderer's bounds are those of the particles where they are.
    ClampVelocityModule& limit = static_cast<ClampVelocityModule&>(system.GetModule(kParticleClampVelocityModule));
    limit.enabled = true;
}

void SetUpSampleShardsRenderer(Quarn::ParticleSystemRenderer& renderer, Mesh& mesh)
{
    ParticleRendererSettings settings = renderer.GetSettings();
    settings.renderMode = kParticleRenderMesh;
    renderer.SetSettings(settings);
    renderer.SetMesh(0, mesh.GetInstanceID());
}
