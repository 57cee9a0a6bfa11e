// The level mechanisms on the gameplay harness: 50 stretchers, each with
// its two anchors and its box collider, move out by one unit (0.1 s at 10
// units a second) and back in 8 real frames of the player loop: their
// Activate or Deactivate (the tweens stopped, the two move tweens started),
// the tweens' steps and every frame's box update from anchor B's place
// (the offset and size written through the scripting API), with the
// touchability refresh of every tenth frame over an empty level. Against
// the same 100 anchor tweens started directly with the same keys and run
// for the same frames, without stretchers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Props/LevelMechanisms.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
constexpr int kStretchers = 50;
constexpr int kMoveFrames = 8;

struct StretcherScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::vector<MechanismStretcher*> stretchers;
    // The bare side's anchors, A and B in turn, with their two ends.
    std::vector<QuarnEngine::GameObject*> anchors;
    std::vector<QuarnEngine::Vector2> homes;
    bool out = false;
    bool bareOut = false;
};

QuarnEngine::GameObject* MakeStretcherAnchor(StretcherScene& scene, const char* name, float x, float y)
{
    return scene.world->MakeObject(name, QuarnEngine::Vector2(x, y));
}

// The stretchers one above the other, 2 units apart; the bare anchors to
// the right of them.
StretcherScene& StretchersScene()
{
    static StretcherScene scene = [] {
        StretcherScene made;
        if (!gameplaytest::StartGameplayPlayer().empty())
            return made;
        made.world = std::make_unique<gameplaytest::GameplayWorld>();
        for (int i = 0; i < kStretchers; ++i)
        {
            const float y = 2.0f * static_cast<float>(i);
            QuarnEngine::GameObject* object = made.world->MakeObject("Stretcher", QuarnEngine::Vector2(0.0f, y));
            object->SetActive(Bool::From(false));
            QuarnEngine::BoxCollider2D* box = made.world->AddBox(object, QuarnEngine::Vector2(4.0f, 1.0f));
            box->set_offset(QuarnEngine::Vector2(2.0f, 0.0f));
            box->set_isTrigger(Bool::From(true));
            MechanismStretcher* stretcher = object->AddComponent<MechanismStretcher>();
            stretcher->anchorA = MakeStretcherAnchor(made, "AnchorA", 0.0f, y);
            stretcher->anchorB = MakeStretcherAnchor(made, "AnchorB", 4.0f, y);
            stretcher->offset = QuarnEngine::Vector2(1.0f, 0.0f);
            stretcher->moveSound = mr::StringFromUtf8("");
            stretcher->channel = 900;
            object->SetActive(Bool::From(true));
            made.stretchers.push_back(stretcher);
            for (const float x : {20.0f, 24.0f})
            {
                made.anchors.push_back(MakeStretcherAnchor(made, "BareAnchor", x, y));
                made.homes.push_back(QuarnEngine::Vector2(x, y));
            }
        }
        made.world->Frames(1);
        return made;
    }();
    [[maybe_unused]] static const bool sceneTornDown = DestroyAtBenchmarkProgramEnd(scene);
    return scene;
}

// The stretcher's move keys on an anchor: the target, the integer speed,
// world space, easing kind 1.
void StartBareTween(QuarnEngine::GameObject* anchor, QuarnEngine::Vector2 to)
{
    const QuarnEngine::Vector3 target(to.x, to.y, 0.0f);
    const int32_t speed = kMechanismDefaultSpeed;
    const Bool local = Bool::From(false);
    const EasingKind easing = static_cast<EasingKind>(kMechanismMoveEasing);
    TweenEngine::StopTweensOn(anchor);
    auto* pairs = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 8));
    pairs->Set(0, mr::StringFromUtf8(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<QuarnEngine::Vector3>(), &target));
    pairs->Set(2, mr::StringFromUtf8(kTweenKeySpeed));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<int32_t>(), &speed));
    pairs->Set(4, mr::StringFromUtf8(kTweenKeyUseLocal));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    pairs->Set(6, mr::StringFromUtf8(kTweenKeyEasing));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    TweenEngine::StartMoveTween(anchor, TweenEngine::MakeArgTable(pairs));
}

// The level's registered objects set aside while the benchmark runs (other
// benchmarks of the program register theirs), so that the refresh walks an
// empty level.
class MechanismEmptyLevel
{
public:
    MechanismEmptyLevel()
    {
        LevelController* controller = LevelController::Instance();
        m_Kept = controller->levelObjects;
        controller->levelObjects = mr::New<System::Collections::Generic::List<ManagedObject*>>();
    }
    ~MechanismEmptyLevel() { LevelController::Instance()->levelObjects = m_Kept; }

private:
    System::Collections::Generic::List<ManagedObject*>* m_Kept;
};

void BM_Mechanisms_50StretchersMoving(benchmark::State& state)
{
    StretcherScene& scene = StretchersScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    MechanismEmptyLevel empty;
    for (auto _ : state)
    {
        scene.out = !scene.out;
        for (MechanismStretcher* stretcher : scene.stretchers)
        {
            if (scene.out)
                stretcher->Activate();
            else
                stretcher->Deactivate();
        }
        scene.world->Frames(kMoveFrames);
        const MechanismStretcher* last = scene.stretchers.back();
        const float expected = scene.out ? 3.0f : 4.0f;
        if (last->box->get_size().x != expected)
        {
            state.SkipWithError("a stretcher's box did not reach its end in the frames");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStretchers);
}
BENCHMARK(BM_Mechanisms_50StretchersMoving);

void BM_Mechanisms_BareAnchorTweens(benchmark::State& state)
{
    StretcherScene& scene = StretchersScene();
    if (scene.world == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    MechanismEmptyLevel empty;
    // The stretchers rest meanwhile: no box update on this side.
    for (MechanismStretcher* stretcher : scene.stretchers)
        stretcher->set_enabled(Bool::From(false));
    for (auto _ : state)
    {
        scene.bareOut = !scene.bareOut;
        const float dx = scene.bareOut ? 1.0f : 0.0f;
        for (size_t i = 0; i < scene.anchors.size(); ++i)
            StartBareTween(scene.anchors[i], QuarnEngine::Vector2(scene.homes[i].x + dx, scene.homes[i].y));
        scene.world->Frames(kMoveFrames);
        const QuarnEngine::Vector3 at = scene.anchors.back()->get_transform()->get_position();
        if (at.x != scene.homes.back().x + dx)
        {
            state.SkipWithError("an anchor did not reach its end in the frames");
            break;
        }
    }
    for (MechanismStretcher* stretcher : scene.stretchers)
        stretcher->set_enabled(Bool::From(true));
    state.SetItemsProcessed(state.iterations() * kStretchers);
}
BENCHMARK(BM_Mechanisms_BareAnchorTweens);
}  // namespace
