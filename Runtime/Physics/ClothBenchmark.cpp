// Cloth: 100 frames of the cloth step over a 32 x 32 sheet held by two
// corners (the renderer's cloth skinning, the hand-over with its motion
// constraints, the kit's simulate and fetch, the write-back with normals
// and the upload into the vertex buffer) against the same 100 steps of the
// same kit cloth with the engine's skinning and write-back left out. Each
// run starts from the flat sheet.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/Testing/ClothTestSupport.h"

namespace
{
using namespace physx;

const int kSide = 32;
const int kSteps = 100;

class ClothBench : public clothtest::ClothTest
{
public:
    ClothBench()
    {
        SetUp();
        SkinnedMeshRenderer* renderer = MakeRenderer(MakeGrid(kSide, 2.0f));
        cloth = Attach(*renderer);
        cloth->SetDamping(0.1f);
        cloth->Setup();
        cloth->SetCoefficients(Fixing(kSide * kSide, {0, kSide - 1}));
        cloth->Setup();
        PxClothParticleData* data = cloth->GetKitCloth()->lockParticleData();
        start.assign(data->particles, data->particles + cloth->GetKitCloth()->getNbParticles());
        data->unlock();
    }
    ~ClothBench() override { TearDown(); }
    void TestBody() override {}

    void Restart() { cloth->GetKitCloth()->setParticles(start.data(), start.data()); }

    Cloth* cloth = nullptr;
    std::vector<PxClothParticle> start;
};

void BM_Cloth_100FramesOf32x32Sheet(benchmark::State& state)
{
    ClothBench bench;
    for (auto _ : state)
    {
        bench.Restart();
        for (int i = 0; i < kSteps; ++i)
        {
            PhysicsClothStep(1.0f / 60.0f);
            PhysicsManager::FinishClothSkinning();
        }
    }
    state.counters["particles"] = kSide * kSide;
}
BENCHMARK(BM_Cloth_100FramesOf32x32Sheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KitCloth_100StepsOf32x32Sheet(benchmark::State& state)
{
    ClothBench bench;
    PxScene* scene = PhysicsManager::GetClothScene();
    // The motion constraints the engine's hand-over gives, set each step as
    // it sets them (which also keeps the cloth awake alike).
    std::vector<PxClothParticleMotionConstraint> motion(bench.start.size());
    for (size_t i = 0; i < motion.size(); ++i)
    {
        motion[i].pos = bench.start[i].pos;
        motion[i].radius = bench.start[i].invWeight == 0.0f ? 0.0f : 3.4028235e38f;
    }
    for (auto _ : state)
    {
        bench.Restart();
        for (int i = 0; i < kSteps; ++i)
        {
            bench.cloth->GetKitCloth()->setMotionConstraints(motion.data());
            CompletionTask& completion = GetClothCompletionTask();
            completion.Prepare(*scene);
            scene->simulate(1.0f / 60.0f, &completion);
            completion.removeReference();
            completion.WaitHelping();
            scene->fetchResults(true);
        }
    }
    state.counters["particles"] = kSide * kSide;
}
BENCHMARK(BM_KitCloth_100StepsOf32x32Sheet)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
