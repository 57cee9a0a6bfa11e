// One radiosity solve of about 1,000 points into a 64 x 64 output (four
// quads of 16 x 16 points, each point covering 2 x 2 texels, facing each
// other around a room's corner, under a sky and a directional light), on
// four engine worker threads against one. Both sides run the same kit
// update and solve the same bits (results do not depend on the thread
// count); each iteration marks every input changed so the system is solved
// again.
#include <benchmark/benchmark.h>

#include "Runtime/GI/Enlighten/Testing/GISolveSupport.h"

namespace
{
GIBakeScene BenchmarkRoom()
{
    GIBakeScene scene;
    const Vector3f origins[4] = {Vector3f(-2, 0, 2), Vector3f(-2, 0, -2), Vector3f(-2, 0, 2), Vector3f(2, 0, -2)};
    const Vector3f edgesU[4] = {Vector3f(4, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 4)};
    const Vector3f edgesV[4] = {Vector3f(0, 0, -4), Vector3f(0, 0, 4), Vector3f(4, 0, 0), Vector3f(0, 3, 0)};
    for (int q = 0; q < 4; ++q)
    {
        GIBakeQuad quad;
        quad.origin = origins[q];
        quad.edgeU = edgesU[q];
        quad.edgeV = edgesV[q];
        quad.albedo = ColorRGBAf(0.2f * static_cast<float>(q + 1), 0.7f, 0.5f, 1.0f);
        quad.pointsU = 16;
        quad.pointsV = 16;
        scene.quads.push_back(quad);
    }
    scene.outputWidth = 64;
    scene.texelsPerPoint = 2;
    scene.raysPerPoint = 128;
    return scene;
}

GITest::BakedObjects& SolveRoom()
{
    static GITest::BakedObjects* room = new GITest::BakedObjects(BenchmarkRoom());
    return *room;
}

void RunSolves(benchmark::State& state, int threads)
{
    GITest::BakedObjects& room = SolveRoom();
    GITest::SolveRig rig(room, threads, false);
    rig.SetUniformSky(0.2f, 0.3f, 0.4f);
    rig.AddDirectionalLight(1, -0.5f, -0.7f, 0.5f, 1.0f, 0.9f, 0.8f);
    rig.RunUpdates(1);
    for (auto _ : state)
    {
        rig.Manager().EnqueueMarkAllInputsChanged();
        rig.Manager().Update();
        rig.Manager().Flush();
    }
    state.counters["points"] = static_cast<double>(rig.System().GetInput().pointCount);
    state.counters["texels"] = static_cast<double>(room.core->m_Header.m_OutputWidth * room.core->m_Header.m_OutputHeight);
}

void BM_GISolve_1024PointsInto64x64_4Threads(benchmark::State& state)
{
    RunSolves(state, 4);
}
BENCHMARK(BM_GISolve_1024PointsInto64x64_4Threads)->UseRealTime();

void BM_GISolve_1024PointsInto64x64_1Thread(benchmark::State& state)
{
    RunSolves(state, 1);
}
BENCHMARK(BM_GISolve_1024PointsInto64x64_1Thread)->UseRealTime();
}  // namespace
