// The 2D queries against the library calls under them: RaycastAll through a
// polygon collider of 50 pieces (the filter, the per-collider merge, the
// start-inside point test and the sort) against the world's ray cast with a
// callback that only collects; and a circle cast among 1,000 colliders (the
// filter, the keep rules, the sort and the contact manifold of the hit)
// against the broad-phase query of the same sweep and a time-of-impact loop
// over its proxies.
#include <benchmark/benchmark.h>

#include <box2d/b2_body.h>
#include <box2d/b2_broad_phase.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <string>
#include <vector>

#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
// Runs the test fixture outside the test runner: the constructor calls SetUp and the destructor
// TearDown, so a benchmark gets a world by declaring a local. TestBody is empty because googletest
// declares it pure virtual, and without an override the class could not be instantiated.
class QueryWorld : public physics2dtest::Physics2DTest
{
public:
    QueryWorld() { SetUp(); }
    ~QueryWorld() override { TearDown(); }
    void TestBody() override {}
    b2World* World() const { return world; }

    // One polygon collider of 50 unit squares in a row along x.
    PolygonCollider2D* AddSquareRow()
    {
        Polygon2D::TPaths paths(kMemTempAlloc);
        for (int i = 0; i < 50; ++i)
        {
            // Left edges go 0, 2, 4 up to 98, so the last square ends at x 99. The gap of 1 unit
            // after each square keeps neighbouring pieces from sharing an edge.
            const float left = static_cast<float>(i) * 2.0f;
            Polygon2D::TPath square(kMemTempAlloc);
            square.push_back(Vector2f(left, -0.5f));
            square.push_back(Vector2f(left + 1.0f, -0.5f));
            square.push_back(Vector2f(left + 1.0f, 0.5f));
            square.push_back(Vector2f(left, 0.5f));
            paths.push_back(square);
        }
        Transform* node = MakeNode("row");
        PolygonCollider2D* collider = Make<PolygonCollider2D>();
        collider->Reset();
        collider->SetPaths(paths);
        node->GetGameObject().AddComponentInternal(collider);
        collider->AwakeFromLoad(kAwakeFromLoadFromFile);
        return collider;
    }

    // 1,000 circles of radius 0.4 on a 40 x 25 grid, 2 units apart.
    void AddCircleGrid()
    {
        for (int row = 0; row < 25; ++row)
        {
            for (int column = 0; column < 40; ++column)
            {
                Transform* node = MakeNode("circle");
                // Centres run from x 0 to 78 and from y 0 to 48.
                node->SetPosition(Vector3f(static_cast<float>(column) * 2.0f, static_cast<float>(row) * 2.0f, 0.0f));
                CircleCollider2D* collider = Make<CircleCollider2D>();
                collider->Reset();
                collider->SetRadius(0.4f);
                node->GetGameObject().AddComponentInternal(collider);
                collider->AwakeFromLoad(kAwakeFromLoadFromFile);
            }
        }
    }
};

class CollectingRayCallback : public b2RayCastCallback
{
public:
    // Returning 1 tells the library to go on with the ray unclipped, so each fixture crossed is
    // reported, in no set order. Returning the fraction would shorten the ray and could drop
    // farther pieces.
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        fixtures.push_back(fixture);
        fractions.push_back(fraction);
        return 1.0f;
    }
    std::vector<b2Fixture*> fixtures;
    std::vector<float> fractions;
};

void BM_PhysicsQuery2D_RaycastAllThroughFiftyPieces(benchmark::State& state)
{
    QueryWorld scene;
    PolygonCollider2D* row = scene.AddSquareRow();
    RaycastHit2DArray hits(kMemTempAlloc);
    for (auto _ : state)
    {
        // The ray starts 1 unit before the first square and ends at x 119, 20 units past the last,
        // so it crosses the whole row without starting inside a piece.
        PhysicsQuery2D::RaycastAll(Vector2f(-1.0f, 0.1f), Vector2f(1.0f, 0.0f), 120.0f, -1, Physics2DDepthRange(),
                                   false, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["pieces"] = static_cast<double>(row->GetFixtures().size());
    // The pieces belong to one collider, so this stays at 1 however many of them the ray crosses.
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_PhysicsQuery2D_RaycastAllThroughFiftyPieces);

void BM_PhysicsQuery2D_WorldRayCastCollecting(benchmark::State& state)
{
    QueryWorld scene;
    scene.AddSquareRow();
    CollectingRayCallback callback;
    for (auto _ : state)
    {
        // Clearing keeps the vectors' capacity, so later passes don't pay again for growing them.
        callback.fixtures.clear();
        callback.fractions.clear();
        // The end x of 119 is the origin -1 plus the length 120, the same segment as in the
        // RaycastAll benchmark.
        scene.World()->RayCast(&callback, b2Vec2(-1.0f, 0.1f), b2Vec2(119.0f, 0.1f));
        benchmark::DoNotOptimize(callback.fixtures.data());
    }
    state.counters["fixtures"] = static_cast<double>(callback.fixtures.size());
}
BENCHMARK(BM_PhysicsQuery2D_WorldRayCastCollecting);

void BM_PhysicsQuery2D_CircleCastAmongThousand(benchmark::State& state)
{
    QueryWorld scene;
    scene.AddCircleGrid();
    // The path touches more circles than the four that fit here, so the count shows the limit. The
    // nearest centres lie 1 / sqrt(2) = 0.707 from the line y = x - 1, just under the summed radii
    // 0.35 + 0.4 = 0.75.
    RaycastHit2D hits[4];
    int32_t count = 0;
    for (auto _ : state)
    {
        // Diagonally across the grid, grazing the circles beside its path.
        count = PhysicsQuery2D::CircleCast(Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), 0.35f, 60.0f, -1,
                                           Physics2DDepthRange(), false, hits, 4);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(count);
}
BENCHMARK(BM_PhysicsQuery2D_CircleCastAmongThousand);

struct ProxyCollector
{
    // The broad phase calls this by name for each overlapping proxy; returning true lets the query
    // go on to the next.
    bool QueryCallback(int32 proxyId)
    {
        proxies.push_back(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
        return true;
    }
    const b2BroadPhase* broadPhase;
    std::vector<b2FixtureProxy*> proxies;
};

void BM_PhysicsQuery2D_BroadPhaseAndTimeOfImpact(benchmark::State& state)
{
    QueryWorld scene;
    scene.AddCircleGrid();
    b2CircleShape cast;
    cast.m_radius = 0.35f;
    const b2Vec2 start(1.0f, 0.0f);
    // The normalised direction (1, 1) has 0.7071 on each axis, so 60 units end at about (43.43,
    // 42.43).
    const float step = 60.0f * 0.70710677f;
    const b2Vec2 end(1.0f + step, step);
    b2AABB aabb;
    // The box bounds the whole diagonal sweep, so the query also returns circles far off the path,
    // which the time-of-impact loop has to rule out one by one.
    aabb.lowerBound = b2Vec2(start.x - 0.35f, start.y - 0.35f);
    aabb.upperBound = b2Vec2(end.x + 0.35f, end.y + 0.35f);
    ProxyCollector collector{&scene.World()->GetContactManager().m_broadPhase, {}};
    b2TOIInput input;
    input.proxyA.Set(&cast, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0 = start;
    input.sweepA.c = end;
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    input.tMax = 1.0f;
    int touching = 0;
    for (auto _ : state)
    {
        collector.proxies.clear();
        collector.broadPhase->Query(&collector, aabb);
        touching = 0;
        for (b2FixtureProxy* proxy : collector.proxies)
        {
            const b2Body* body = proxy->fixture->GetBody();
            input.proxyB.Set(proxy->fixture->GetShape(), proxy->childIndex);
            input.sweepB.localCenter.SetZero();
            // Equal start and end values make the body stand still during the sweep. With the
            // local centre at zero, c means the body's origin, so GetPosition is the matching
            // value and not the centre of mass.
            input.sweepB.c0 = input.sweepB.c = body->GetPosition();
            input.sweepB.a0 = input.sweepB.a = body->GetAngle();
            input.sweepB.alpha0 = 0.0f;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // Proxies the circle passes by end in another state and add nothing. Unlike the circle
            // cast, this count has no limit of four.
            touching += output.state == b2TOIOutput::e_touching ? 1 : 0;
        }
        benchmark::DoNotOptimize(touching);
    }
    state.counters["proxies"] = static_cast<double>(collector.proxies.size());
    state.counters["touching"] = static_cast<double>(touching);
}
BENCHMARK(BM_PhysicsQuery2D_BroadPhaseAndTimeOfImpact);
}  // namespace
