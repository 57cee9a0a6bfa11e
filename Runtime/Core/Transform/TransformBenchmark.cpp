// World position against hierarchy depth (every query walks to the root),
// and re-parenting inside a 10,000-node tree (moves runs of nodes along the
// chain, grows nothing once the record has room). The re-parenting has a
// baseline: the same moves in a plain tree of the same shape held as
// pre-order chains (parent, subtree size, next and previous arrays), the
// subtree unlinked, its ancestors' sizes lowered, and linked again after the
// new parent's last descendant.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
// A class registry and message handler of the benchmark's own, with plain
// transforms on game objects.
class TransformBenchEnvironment
{
public:
    TransformBenchEnvironment()
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        MessageHandler::Create();
        GetMessageHandler().ResolveAll();
    }
    ~TransformBenchEnvironment()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObject(*it);
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    Transform* MakeNode(Transform* parent)
    {
        GameObject* go = static_cast<GameObject*>(ClassRegistry::CreateObject(
            CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        Transform* t = static_cast<Transform*>(ClassRegistry::CreateObject(
            CLASS_Transform, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Objects.push_back(go);
        m_Objects.push_back(t);
        go->AddComponentInternal(t);
        t->SetLocalPosition(Vector3f(1.0f, 0.5f, 0.25f));
        t->SetLocalRotation(Quaternionf(0.0f, 0.1f, 0.0f, 0.995f));
        if (parent != nullptr)
            t->SetParent(parent, Transform::kLocalPositionStays);
        return t;
    }

private:
    ClassRegistryTables* m_Tables;
    ClassRegistryTables* m_PreviousTables;
    TransformHierarchyInterface* m_PreviousHierarchy;
    std::vector<Object*> m_Objects;
};

void BM_WorldPositionByDepth(benchmark::State& state)
{
    TransformBenchEnvironment environment;
    Transform* leaf = environment.MakeNode(nullptr);
    for (int64_t i = 1; i < state.range(0); ++i)
        leaf = environment.MakeNode(leaf);
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldPositionByDepth)->RangeMultiplier(2)->Range(1, 64);

void BM_LocalToWorldMatrixByDepth(benchmark::State& state)
{
    TransformBenchEnvironment environment;
    Transform* leaf = environment.MakeNode(nullptr);
    for (int64_t i = 1; i < state.range(0); ++i)
        leaf = environment.MakeNode(leaf);
    Matrix4x4f m;
    for (auto _ : state)
    {
        leaf->GetLocalToWorldMatrixInto(m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_LocalToWorldMatrixByDepth)->RangeMultiplier(4)->Range(1, 64);

// 100 branches of 99 nodes under one root: about 10,000 nodes in one record. Each
// iteration moves a small subtree (a node and its two children) to the
// other branch and back.
void SetParentIn10000NodeTree(benchmark::State& state, uint32_t options)
{
    TransformBenchEnvironment environment;
    Transform* root = environment.MakeNode(nullptr);
    std::vector<Transform*> branches;
    for (int b = 0; b < 100; ++b)
    {
        Transform* branch = environment.MakeNode(root);
        branches.push_back(branch);
        for (int n = 0; n < 99; ++n)
            environment.MakeNode(branch);
    }
    Transform* moving = environment.MakeNode(branches[10]);
    environment.MakeNode(moving);
    environment.MakeNode(moving);
    Transform* from = branches[10];
    Transform* to = branches[90];
    for (auto _ : state)
    {
        moving->SetParent(to, options);
        moving->SetParent(from, options);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["nodes"] = static_cast<double>(root->GetHierarchyInternal()->GetUsedNodeCount());
}

void BM_SetParentIn10000NodeTree_KeepLocal(benchmark::State& state)
{
    SetParentIn10000NodeTree(state, Transform::kLocalPositionStays);
}
BENCHMARK(BM_SetParentIn10000NodeTree_KeepLocal);

void BM_SetParentIn10000NodeTree_KeepWorld(benchmark::State& state)
{
    SetParentIn10000NodeTree(state, Transform::kWorldPositionStays);
}
BENCHMARK(BM_SetParentIn10000NodeTree_KeepWorld);

// A root of 3 nodes joins the 10,000-node tree and leaves it again: the
// move between records and the record made for the leaving subtree.
void BM_SetParentAcrossTreesInto10000NodeTree(benchmark::State& state)
{
    TransformBenchEnvironment environment;
    Transform* root = environment.MakeNode(nullptr);
    Transform* target = nullptr;
    for (int b = 0; b < 100; ++b)
    {
        Transform* branch = environment.MakeNode(root);
        target = branch;
        for (int n = 0; n < 99; ++n)
            environment.MakeNode(branch);
    }
    Transform* moving = environment.MakeNode(nullptr);
    environment.MakeNode(moving);
    environment.MakeNode(moving);
    for (auto _ : state)
    {
        moving->SetParent(target, Transform::kLocalPositionStays);
        moving->SetParent(nullptr, Transform::kLocalPositionStays);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SetParentAcrossTreesInto10000NodeTree);
// The plain tree of the baseline, nodes in pre-order.
struct PlainTree
{
    std::vector<int32_t> parent, size, next, prev;

    int32_t Add(int32_t parentIndex)
    {
        const int32_t index = static_cast<int32_t>(parent.size());
        parent.push_back(parentIndex);
        size.push_back(1);
        next.push_back(-1);
        prev.push_back(index - 1);
        if (index > 0)
            next[index - 1] = index;
        for (int32_t a = parentIndex; a != -1; a = parent[a])
            ++size[a];
        return index;
    }

    int32_t LastOf(int32_t node) const
    {
        int32_t last = node;
        for (int32_t k = 1; k < size[node]; ++k)
            last = next[last];
        return last;
    }

    void Move(int32_t node, int32_t to)
    {
        const int32_t last = LastOf(node);
        const int32_t before = prev[node], after = next[last];
        next[before] = after;
        if (after != -1)
            prev[after] = before;
        for (int32_t a = parent[node]; a != -1; a = parent[a])
            size[a] -= size[node];
        const int32_t tail = LastOf(to);
        const int32_t following = next[tail];
        next[tail] = node;
        prev[node] = tail;
        next[last] = following;
        if (following != -1)
            prev[following] = last;
        parent[node] = to;
        for (int32_t a = to; a != -1; a = parent[a])
            size[a] += size[node];
    }
};

void BM_PlainTreeMoveIn10000NodeTree(benchmark::State& state)
{
    PlainTree tree;
    const int32_t root = tree.Add(-1);
    std::vector<int32_t> branches;
    int32_t moving = -1;
    for (int b = 0; b < 100; ++b)
    {
        const int32_t branch = tree.Add(root);
        branches.push_back(branch);
        for (int n = 0; n < 99; ++n)
            tree.Add(branch);
        if (b == 10)
        {
            moving = tree.Add(branch);
            tree.Add(moving);
            tree.Add(moving);
        }
    }
    const int32_t from = branches[10], to = branches[90];
    for (auto _ : state)
    {
        tree.Move(moving, to);
        tree.Move(moving, from);
        benchmark::ClobberMemory();
    }
    if (tree.parent[moving] != from || tree.size[root] != static_cast<int32_t>(tree.parent.size()))
        state.SkipWithError("the plain tree lost its shape");
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PlainTreeMoveIn10000NodeTree);
}  // namespace
