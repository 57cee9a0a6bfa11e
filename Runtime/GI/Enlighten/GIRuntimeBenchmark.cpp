// The GI runtime's LoadSystems over a scene mapping of 200 small systems in
// one atlas: with the mapping unchanged (the set comparisons stop at their
// equal content hashes, nothing is loaded, added or removed) against a
// mapping whose last system comes and goes every iteration (its six files
// read and added, or removed and unloaded). Both sides run the same steps
// otherwise: flush, light probes, probe output, publishing.
//
// And the per-frame update of the sample room under a flat sky and a
// directional light: a frame with nothing changed (the kit update alone)
// against the first frame after a load (the load itself is not timed; the
// frame renders the materials, sends them and the environment again). Both
// time one frame with its kit solve.
#include <benchmark/benchmark.h>

#include "Runtime/GI/Enlighten/Testing/GIRuntimeSupport.h"

namespace
{
const int kSystemCount = 200;

class LoadSystemsRig : public GITest::GIRuntimeTest
{
public:
    void TestBody() override {}
    void Start()
    {
        SetUp();
        AddAtlas(16, 1, 0);
        for (int i = 0; i < kSystemCount; ++i)
        {
            GIBakeScene scene;
            GIBakeQuad quad;
            quad.origin = Vector3f(static_cast<float>(i), 0.0f, 1.0f);
            quad.edgeU = Vector3f(1.0f, 0.0f, 0.0f);
            quad.edgeV = Vector3f(0.0f, 0.0f, -1.0f);
            quad.pointsU = 1;
            quad.pointsV = 1;
            scene.quads = {quad};
            scene.raysPerPoint = 4;
            scene.seed += static_cast<uint64_t>(i);
            GIBakeResult baked;
            std::string error;
            if (!BakeGIScene(scene, baked, error) || !WriteGIBakeFiles(baked, m_Folder))
                std::abort();
            AddSystem(baked, 0, i % 16, i / 16);
        }
        m_Manager->LoadSystems(m_Folder);
        m_Last = Mapping().m_Systems.back();
    }
    void Stop() { TearDown(); }
    void Toggle()
    {
        if (Mapping().m_Systems.size() == static_cast<size_t>(kSystemCount))
            Mapping().m_Systems.pop_back();
        else
            Mapping().m_Systems.push_back(m_Last);
    }
    EnlightenRuntimeManager& Manager() { return *m_Manager; }
    const std::string& Folder() const { return m_Folder; }

private:
    EnlightenSystemInformation m_Last;
};

void BM_GIRuntime_LoadSystemsUnchanged200(benchmark::State& state)
{
    LoadSystemsRig rig;
    rig.Start();
    for (auto _ : state)
        rig.Manager().LoadSystems(rig.Folder());
    state.counters["systems"] = static_cast<double>(rig.Manager().GetSystemMap().size());
    rig.Stop();
}

void BM_GIRuntime_LoadSystemsChanged200(benchmark::State& state)
{
    LoadSystemsRig rig;
    rig.Start();
    for (auto _ : state)
    {
        rig.Toggle();
        rig.Manager().LoadSystems(rig.Folder());
    }
    state.counters["systems"] = static_cast<double>(rig.Manager().GetSystemMap().size());
    rig.Stop();
}
class FrameRig : public GITest::GIRuntimeTest
{
public:
    void TestBody() override {}
    void Start()
    {
        SetUp();
        // A device without a temporary target: the material render stops
        // quietly before it draws.
        m_Device.SetRendererType(kGfxRendererOpenGLES3x);
        RenderSettings* sky = MakeCurrentSettings();
        sky->SetAmbientMode(RenderSettings::kAmbientFlat);
        sky->SetAmbientSkyColor(ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f));
        MakeLight(kLightDirectional);
        MapRoom();
        MakeProbes(5, 0);
        m_Manager->LoadSystems(m_Folder);
        Frames(3);
    }
    void Stop() { TearDown(); }
    void Frame() { Frames(1); }
    void Reload() { m_Manager->LoadSystems(m_Folder); }
    EnlightenRuntimeManager& Manager() { return *m_Manager; }
};

void BM_GIRuntime_UnchangedFrame(benchmark::State& state)
{
    FrameRig rig;
    rig.Start();
    for (auto _ : state)
        rig.Frame();
    rig.Stop();
}

void BM_GIRuntime_FirstFrame(benchmark::State& state)
{
    FrameRig rig;
    rig.Start();
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.Reload();
        state.ResumeTiming();
        rig.Frame();
    }
    rig.Stop();
}
}  // namespace

BENCHMARK(BM_GIRuntime_UnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIRuntime_FirstFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIRuntime_LoadSystemsUnchanged200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIRuntime_LoadSystemsChanged200)->Unit(benchmark::kMicrosecond);
