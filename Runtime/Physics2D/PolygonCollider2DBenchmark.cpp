// Rebuilding a polygon collider whose outline has 200 points (a wavy ring of
// 160 around two holes of 20) on a dynamic body: preparation, tessellation,
// the merge into convex pieces, their checks, the fixtures and the mass, and
// the world's pair update for the new fixtures (a step without time, as the
// next fixed step would make it; without it the library's list of moved
// proxies grows with every rebuild); against the GLU tessellation alone of
// the same outline.
#include <benchmark/benchmark.h>

#include <box2d/b2_world.h>

#include <cmath>

#include "Runtime/Physics2D/ColliderConvexPolygons.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
Polygon2D::TPaths OutlineWithTwoHoles()
{
    Polygon2D::TPaths paths(kMemTempAlloc);
    Polygon2D::TPath outer(kMemTempAlloc);
    for (int i = 0; i < 160; ++i)
    {
        const float angle = static_cast<float>(i) * 6.2831855f / 160.0f;
        const float r = 6.0f + 0.6f * std::sin(7.0f * angle);
        outer.push_back(Vector2f(r * std::cos(angle), r * std::sin(angle)));
    }
    paths.push_back(outer);
    for (float centre : {-2.5f, 2.5f})
    {
        Polygon2D::TPath hole(kMemTempAlloc);
        for (int i = 0; i < 20; ++i)
        {
            const float angle = static_cast<float>(i) * 6.2831855f / 20.0f;
            hole.push_back(Vector2f(centre + 1.2f * std::cos(angle), 1.2f * std::sin(angle)));
        }
        paths.push_back(hole);
    }
    return paths;
}

class PolygonBody : public physics2dtest::Physics2DTest
{
public:
    PolygonBody()
    {
        SetUp();
        Transform* node = MakeNode("outline");
        AddBody(*node);
        collider = Make<PolygonCollider2D>();
        collider->Reset();
        node->GetGameObject().AddComponentInternal(collider);
        collider->SetPaths(OutlineWithTwoHoles());
        collider->AwakeFromLoad(kAwakeFromLoadFromFile);
    }
    ~PolygonBody() override { TearDown(); }
    void TestBody() override {}
    void StepWithoutTime() { world->Step(0.0f, 8, 3); }

    PolygonCollider2D* collider = nullptr;
};

void BM_PolygonCollider2D_Rebuild200PointsTwoHoles(benchmark::State& state)
{
    PolygonBody scene;
    if (!scene.collider->HasFixtures())
    {
        state.SkipWithError("the outline built no fixture");
        return;
    }
    for (auto _ : state)
    {
        scene.collider->Recreate(true, nullptr);
        scene.StepWithoutTime();
    }
    state.counters["pieces"] = static_cast<double>(scene.collider->GetFixtures().size());
}
BENCHMARK(BM_PolygonCollider2D_Rebuild200PointsTwoHoles);

void BM_PolygonCollider2D_TessellationOnly200PointsTwoHoles(benchmark::State& state)
{
    const Polygon2D::TPaths contours = OutlineWithTwoHoles();
    dynamic_array<Vector2f> corners(kMemTempAlloc);
    for (auto _ : state)
    {
        TessellateColliderContours(contours, corners);
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["triangles"] = static_cast<double>(corners.size() / 3);
}
BENCHMARK(BM_PolygonCollider2D_TessellationOnly200PointsTwoHoles);
}  // namespace
