// The hero's motor on the gameplay harness: 1,000 fixed steps of a walking
// motor (its velocity rule: the state, the pace, the facing read from the
// hero's scale, the body's vertical velocity read, the velocity written,
// the position read for the arrival and progress tests), each followed by
// the 2D physics step, against 1,000 steps that set the same velocity on
// the body directly before the same physics step. Each iteration walks the
// other way (the hero flipped), so that the body stays near the origin;
// both move the one body of the scene.
#include <benchmark/benchmark.h>

#include <memory>

#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "Game/World/Hero/Testing/HeroDoublesDefinitions.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kMotorSteps = 1000;

struct MotorScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<herotest::ZeroGravity> zeroGravity;
    std::unique_ptr<herotest::HeroDoubles> doubles;
    herotest::HeroParts walker;
};

MotorScene& HeroMotorScene()
{
    static MotorScene scene = [] {
        MotorScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        made.zeroGravity = std::make_unique<herotest::ZeroGravity>();
        made.doubles = std::make_unique<herotest::HeroDoubles>(*made.world);
        herotest::HeroOptions options;
        options.spriteForm = false;
        options.rig = false;
        made.walker = made.doubles->MakeHero(options);
        made.world->Frames(1);
        made.walker.motor->WalkDirection(kDirectionRight);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

void BM_HeroMotor_Walk1000Steps(benchmark::State& state)
{
    MotorScene& scene = HeroMotorScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    HeroMotor* motor = scene.walker.motor;
    Physics2DManager* physics = GetPhysics2DManager();
    for (auto _ : state)
    {
        scene.walker.hero->FlipFacing();
        for (int i = 0; i < kMotorSteps; ++i)
        {
            motor->FixedUpdate();
            physics->Simulate();
        }
    }
    if (!motor->IsWalking().IsTrue())
        state.SkipWithError("the motor stopped walking");
    state.SetItemsProcessed(state.iterations() * kMotorSteps);
}
BENCHMARK(BM_HeroMotor_Walk1000Steps);

void BM_HeroMotor_SetVelocity1000Steps(benchmark::State& state)
{
    MotorScene& scene = HeroMotorScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    // The same body, the motor left out.
    QuarnEngine::Rigidbody2D* body = scene.walker.body;
    Physics2DManager* physics = GetPhysics2DManager();
    float vx = 2.0f;
    for (auto _ : state)
    {
        vx = -vx;
        for (int i = 0; i < kMotorSteps; ++i)
        {
            body->set_velocity(QuarnEngine::Vector2(vx, 0.0f));
            physics->Simulate();
        }
    }
    state.SetItemsProcessed(state.iterations() * kMotorSteps);
}
BENCHMARK(BM_HeroMotor_SetVelocity1000Steps);
}  // namespace
