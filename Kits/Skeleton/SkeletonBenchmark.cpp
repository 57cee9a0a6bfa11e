/*
 * Times two ways of producing the same number of vertices, so that their rates can be compared.
 * The first benchmark builds a skeleton from JSON and atlas text made in memory, gives many poses
 * one shared copy of that data, and runs the whole frame on each: time step, event delivery, pose,
 * world transforms, mesh. The second writes plain quads into mesh buffers and serves as the floor.
 * Setup happens before the timed loops, and both report their work as vertices, four per bone.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/Skeleton/SkeletonAnimationState.h"
#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"

namespace
{
// The benchmarks' names and their comments repeat these two numbers, so they change together. One
// pass handles 50 * 20 * 4 = 4,000 vertices.
const int kBenchSkeletons = 50;
const int kBenchBones = 20;

// A chain of 20 bones, each with a slot of one region, and a looping
// animation that turns and moves every bone.
std::string ChainSkeletonJson()
{
    // Bone b0 stands outside the loop because the first bone is the root and names no parent; each
    // later one names the bone before it, which the reader requires to be declared already.
    std::string bones = "{\"name\": \"b0\"}", slots, skin, timelines;
    for (int i = 1; i < kBenchBones; ++i)
        bones += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string(i - 1) + "\", \"x\": 10, \"rotation\": 5}";
    for (int i = 0; i < kBenchBones; ++i)
    {
        const std::string n = std::to_string(i);
        slots += std::string(i ? "," : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + n + "\", \"attachment\": \"r\"}";
        skin += std::string(i ? "," : "") + "\"s" + n + "\": {\"r\": {\"width\": 8, \"height\": 8}}";
        // The rotation uses the default linear curve and the translation a Bezier, so both kinds
        // of interpolation are in the measured work. Both timelines end at 1 s, which makes that
        // the animation's duration.
        timelines += std::string(i ? "," : "") + "\"b" + n +
                     "\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": 30}, {\"time\": 1, \"angle\": 0}],"
                     " \"translate\": [{\"time\": 0, \"x\": 0, \"y\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": 1, \"x\": 2, \"y\": 1}]}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin +
           "}}, \"animations\": {\"wave\": {\"bones\": {" + timelines + "}}}}";
}

// Holds parallel vectors: index i is one skeleton's pose, state and mesh. When the JSON or the
// atlas is refused, the constructor returns early and all three stay empty, which the benchmark
// detects by the count.
struct BenchSkeletons
{
    std::vector<std::unique_ptr<skel::SkeletonPose>> poses;
    std::vector<std::unique_ptr<skel::SkeletonAnimationState>> states;
    std::vector<skel::SkeletonMesh> meshes;

    BenchSkeletons()
    {
        const std::string json = ChainSkeletonJson();
        const std::string atlasText = "page.png\nsize: 16,16\nr\n  xy: 0, 0\n  size: 8, 8\n";
        auto data = std::make_shared<skel::SkeletonData>();
        auto atlas = std::make_shared<skel::AtlasData>();
        std::string error;
        if (!skel::ReadSkeletonJson(json.data(), json.size(), *data, error) || !skel::ReadAtlas(atlasText.data(), atlasText.size(), *atlas, error))
            return;
        for (int i = 0; i < kBenchSkeletons; ++i)
        {
            poses.push_back(skel::SkeletonPose::Create(data, atlas, error));
            states.emplace_back(new skel::SkeletonAnimationState(data));
            states.back()->SetAnimation(0, 0, true);
            // Staggers the skeletons by 0.01 s, from 0 up to 0.49 s, so they do not all sample the
            // same moment of the animation.
            states.back()->Update(0.01f * static_cast<float>(i));
            meshes.emplace_back();
        }
    }
};

// 50 skeletons of 20 bones: step, apply, pose and mesh each one (4,000 vertices).
void BM_Skeleton_UpdateAndMesh50x20Bones(benchmark::State& run)
{
    BenchSkeletons skeletons;
    if (skeletons.poses.size() != kBenchSkeletons || skeletons.poses[0] == nullptr)
    {
        run.SkipWithError("the benchmark's skeleton was refused");
        return;
    }
    for (auto _ : run)
    {
        for (int i = 0; i < kBenchSkeletons; ++i)
        {
            skeletons.states[i]->Update(1.0f / 60.0f);
            // The callback does nothing, so just the cost of the delivery itself is timed.
            skeletons.states[i]->Deliver([](const skel::StateEvent&) {});
            skeletons.states[i]->Apply(*skeletons.poses[i]);
            skeletons.poses[i]->UpdateWorldTransform();
            skeletons.poses[i]->BuildMesh(skeletons.meshes[i]);
        }
        benchmark::DoNotOptimize(skeletons.meshes.back().positions.data());
    }
    // The iteration count comes first, so the whole product is computed in its 64-bit type.
    run.SetItemsProcessed(run.iterations() * kBenchSkeletons * kBenchBones * 4);
}
BENCHMARK(BM_Skeleton_UpdateAndMesh50x20Bones);

// The baseline: the same 4,000 vertices (position, uv, colour) and
// triangles written straight into the mesh buffers.
void BM_Skeleton_FillMeshDirectly50x20Quads(benchmark::State& run)
{
    std::vector<skel::SkeletonMesh> meshes(kBenchSkeletons);
    float offset = 0.0f;
    for (auto _ : run)
    {
        offset += 0.25f;
        for (skel::SkeletonMesh& mesh : meshes)
        {
            mesh.Clear();
            for (int q = 0; q < kBenchBones; ++q)
            {
                // Read before the quad's vertices are added, so the indices below start at this
                // quad's own first vertex.
                const int32_t base = static_cast<int32_t>(mesh.VertexCount());
                const float x = static_cast<float>(q) * 10.0f + offset;
                const float corners[8] = {x, 0.0f, x, 8.0f, x + 8.0f, 8.0f, x + 8.0f, 0.0f};
                for (int c = 0; c < 4; ++c)
                {
                    mesh.positions.insert(mesh.positions.end(), {corners[2 * c], corners[2 * c + 1], 0.0f});
                    mesh.uvs.insert(mesh.uvs.end(), {corners[2 * c] / 16.0f, corners[2 * c + 1] / 16.0f});
                    mesh.colors.insert(mesh.colors.end(), {1.0f, 1.0f, 1.0f, 1.0f});
                }
                mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
            }
        }
        benchmark::DoNotOptimize(meshes.back().positions.data());
    }
    run.SetItemsProcessed(run.iterations() * kBenchSkeletons * kBenchBones * 4);
}
BENCHMARK(BM_Skeleton_FillMeshDirectly50x20Quads);
}  // namespace
