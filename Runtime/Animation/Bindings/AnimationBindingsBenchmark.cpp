// Binding 10,000 float curves of a light's fields through the binding
// cache's sorted property table, against finding each attribute by a linear
// walk of the light's type tree (the running "."-joined CRC of every node,
// the tree built once beforehand).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Clips/ClipBindingConstant.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Both timed loops report this as items per iteration, and the benchmark names spell the number
// out, so they have to change together.
const int kCurveCount = 10000;

// Both benchmarks build this scene ahead of their timed loop, so they look up the same attributes
// in the same order and their "bound" counters can be compared.
struct LightBindingScene
{
    lightstest::LightWorld world;
    Light* light = nullptr;
    TypeTree tree;
    std::vector<GenericBinding> bindings;

    LightBindingScene()
    {
        // The cache outlives the scene: whichever benchmark runs first creates it, and the later
        // one reuses it.
        if (GetBindingCache() == nullptr)
            CreateBindingCache();
        light = world.MakeLight(kLightSpot);
        BuildObjectTypeTree(*light, tree, kNoTransferOptions);
        // Every field of the tree in turn, animatable or not.
        std::vector<uint32_t> attributes;
        // running[level] keeps the unfinished CRC of the latest node at that level. A parent comes
        // before its children in the node list, so running[level - 1] is the parent's CRC when a
        // child is reached.
        std::vector<uint32_t> running(TypeTree::kMaxDepth + 2, 0);
        const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
        for (size_t i = 1; i < nodes.size(); ++i)
        {
            const TypeTreeIterator node(&tree, i);
            const int level = nodes[i].m_Level;
            // A level 1 name starts a fresh CRC, so the root's name stays out of the path. A node
            // "b" at level 2 below "a" continues from "a" and hashes as "a.b".
            uint32_t crc = level == 1 ? CRC32Begin() : CRC32Update(running[level - 1], ".", 1);
            crc = CRC32Update(crc, node.Name(), std::strlen(node.Name()));
            running[level] = crc;
            attributes.push_back(CRC32End(crc));
        }
        for (int i = 0; i < kCurveCount; ++i)
        {
            GenericBinding binding;
            binding.path = 1;
            binding.classID = CLASS_Light;
            // The attributes repeat once the tree is used up: with 300 of them, binding 300 takes
            // attribute 0 again. The tree must have at least one node below the root, or the
            // modulo divides by zero.
            binding.attribute = attributes[static_cast<size_t>(i) % attributes.size()];
            bindings.push_back(binding);
        }
    }
};

// The node whose "."-joined name hashes to the attribute and that holds an
// animatable value; its offset, or -1.
int32_t FindInTree(const TypeTree& tree, uint32_t attribute)
{
    // Left uninitialised, since each level is written before a deeper node reads it.
    uint32_t running[TypeTree::kMaxDepth + 2];
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const int level = nodes[i].m_Level;
        uint32_t crc = level == 1 ? CRC32Begin() : CRC32Update(running[level - 1], ".", 1);
        crc = CRC32Update(crc, node.Name(), std::strlen(node.Name()));
        running[level] = crc;
        // The CRC is stored before this test because the children of a node that does not match
        // still need it as their prefix.
        if (CRC32End(crc) != attribute)
            continue;
        const char* type = node.Type();
        const bool value = std::strcmp(type, "float") == 0 || std::strcmp(type, "bool") == 0 ||
                           (std::strcmp(type, "UInt8") == 0 && (nodes[i].m_MetaFlag & 0x100) != 0);
        // A matching node that fails these conditions does not end the walk; the remaining nodes
        // are still tried.
        if (value && (nodes[i].m_MetaFlag & 0x800000) == 0 && node.GetByteOffset() != -1)
            return node.GetByteOffset();
    }
    return -1;
}

void BM_BindingCache_Bind10000FloatCurvesThroughTables(benchmark::State& state)
{
    LightBindingScene scene;
    BindingCache& cache = *GetBindingCache();
    Transform* bound = &lightstest::LightWorld::TransformOf(*scene.light);
    int64_t boundCount = 0;
    for (auto _ : state)
    {
        for (const GenericBinding& binding : scene.bindings)
        {
            BoundCurve out;
            // The comparison adds 0 or 1, so curves that do not bind are timed but not counted.
            boundCount += cache.BindGenericBinding(binding, bound, out) != -1;
            benchmark::DoNotOptimize(out.target);
        }
    }
    state.counters["bound"] = static_cast<double>(boundCount) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}
BENCHMARK(BM_BindingCache_Bind10000FloatCurvesThroughTables)->Unit(benchmark::kMicrosecond);

void BM_BindingCache_Find10000FloatCurvesInTypeTree(benchmark::State& state)
{
    LightBindingScene scene;
    int64_t boundCount = 0;
    for (auto _ : state)
    {
        for (const GenericBinding& binding : scene.bindings)
        {
            const int32_t offset = FindInTree(scene.tree, binding.attribute);
            boundCount += offset != -1;
            benchmark::DoNotOptimize(offset);
        }
    }
    state.counters["bound"] = static_cast<double>(boundCount) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCurveCount);
}
BENCHMARK(BM_BindingCache_Find10000FloatCurvesInTypeTree)->Unit(benchmark::kMicrosecond);
}  // namespace
