// The hero's motor on the gameplay harness: 1,000 fixed steps of a walking
// motor (its velocity rule: the state, the pace, the facing read from the
// hero's scale, the body's vertical velocity read, the velocity written,
// the position read for the arrival and progress tests), each followed by
// the 2D physics step, against 1,000 steps that set the same velocity on
// the body directly before the same physics step. Each iteration walks the
// other way (the hero flipped), so that the body stays near its start;
// both move the one body of the scene. An iteration walks 40 units out and
// back, and the program's other scenes share the 2D world near the origin
// (a body in the way stops the motor, its step making no progress), so the
// hero walks a lane of its own, and each side puts it back at the lane's
// start, facing right and walking, before it times.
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
// Far below the other scenes of the program.
const QuarnEngine::Vector2 kLaneStart{0.0f, -500.0f};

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
        options.at = kLaneStart;
        made.walker = made.doubles->MakeHero(options);
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// The hero still at the lane's start, facing right, its motor walking right
// (a walk that stopped on an earlier run is started again); false if the
// body or the motor did not take it.
bool PlaceWalker(MotorScene& scene)
{
    herotest::HeroParts& walker = scene.walker;
    walker.hero->get_transform()->set_position(QuarnEngine::Vector3(kLaneStart.x, kLaneStart.y, 0.0f));
    walker.body->set_velocity(QuarnEngine::Vector2(0.0f, 0.0f));
    if (!walker.hero->IsFacingRight().IsTrue())
        walker.hero->FlipFacing();
    walker.motor->WalkDirection(kDirectionRight);
    const QuarnEngine::Vector2 at = walker.body->get_position();
    return walker.motor->IsWalking().IsTrue() && at.x == kLaneStart.x && at.y == kLaneStart.y;
}

void BM_HeroMotor_Walk1000Steps(benchmark::State& state)
{
    MotorScene& scene = HeroMotorScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    if (!PlaceWalker(scene))
    {
        state.SkipWithError("the hero did not go back to its lane walking");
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
    if (!PlaceWalker(scene))
    {
        state.SkipWithError("the hero did not go back to its lane walking");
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
