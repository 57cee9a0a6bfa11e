// The manager's fixed step over 500 bodies in 50 chains 10 deep, against the
// library's step of the same world followed by a plain loop that writes the
// same poses into the same transforms.
#include <benchmark/benchmark.h>

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"

namespace
{
class ChainWorld : public physics2dtest::Physics2DTest
{
public:
    enum
    {
        kChains = 50,
        kDepth = 10,
    };

    ChainWorld()
    {
        SetUp();
        for (int c = 0; c < kChains; ++c)
        {
            std::vector<Rigidbody2D*> chain = MakeChain(kDepth, static_cast<float>(c) * 3.0f);
            for (size_t i = 0; i < chain.size(); ++i)
            {
                // Awake for good, drifting apart: every body is written each step.
                chain[i]->SetSleepingMode(Rigidbody2D::kNeverSleep);
                chain[i]->SetGravityScale(0.0f);
                chain[i]->SetVelocity(Vector2f(0.01f * static_cast<float>(i + 1), 0.02f));
                chain[i]->GetBody()->SetAngularVelocity(0.1f);
                bodies.push_back(chain[i]);
            }
        }
        // Parents before children, as the manager writes them.
        std::stable_sort(bodies.begin(), bodies.end(), [](Rigidbody2D* a, Rigidbody2D* b) {
            return a->GetDepthListIndex() < b->GetDepthListIndex();
        });
    }
    ~ChainWorld() override { TearDown(); }
    void TestBody() override {}

    using physics2dtest::Physics2DTest::Step;

    // The library's step, then each pose written as the manager writes it.
    void PlainStep()
    {
        physics2dtest::TestClock().fixedTime += 0.02;
        world->Step(0.02f, 8, 3);
        manager->SetTransformMessagesEnabled(false);
        for (Rigidbody2D* rigidbody : bodies)
        {
            b2Body* body = rigidbody->GetBody();
            Transform* transform = rigidbody->GetTransformPtr();
            Vector3f position;
            Quaternionf q;
            transform->GetPositionAndRotation(position, q);
            if (q.w < 0.0f)
                q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
            const float half = 0.5f * (body->GetAngle() - 2.0f * std::atan2(q.z, q.w));
            const Quaternionf rotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * q;
            rigidbody->SetWritingTransform(true);
            transform->SetPositionAndRotationNotify(Vector3f(body->GetPosition().x, body->GetPosition().y, position.z),
                                                    rotation);
            rigidbody->SetWritingTransform(false);
        }
        manager->SetTransformMessagesEnabled(true);
    }

    std::vector<Rigidbody2D*> bodies;
};

void BM_Physics2D_Simulate500BodiesInChains(benchmark::State& state)
{
    ChainWorld world;
    for (auto _ : state)
        world.Step();
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Physics2D_Simulate500BodiesInChains);

void BM_Physics2D_WorldStepAndPlainWriteBack(benchmark::State& state)
{
    ChainWorld world;
    for (auto _ : state)
        world.PlainStep();
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Physics2D_WorldStepAndPlainWriteBack);
}  // namespace
