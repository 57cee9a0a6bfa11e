// One TokensGathered delivered to 100 fade-by-hero components on the
// gameplay harness (the hub's dispatch with its event and listener
// snapshot, each component's case table, the level controller's hero and
// its piece's token count read, the second sprite's alpha read and found
// not visible, so that no fade starts) against the same 100 alpha reads and
// visibility tests done directly.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Gates/TutorialFades.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/Testing/HeroDoubles.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/Testing/PieceDoubles.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
// Used by the scene's loop and by the item count of both benchmarks, so that one item is one
// component in the first and one alpha read in the second, and the two rates compare directly.
constexpr int kFadeBenchComponents = 100;

// The world is built on the first call and shared by both benchmarks. It stays null when starting
// the player returned an error text, so each benchmark tests for null before it dereferences the
// pointer.
std::unique_ptr<gameplaytest::GameplayWorld>& FadeBenchWorld()
{
    static std::unique_ptr<gameplaytest::GameplayWorld> world = [] {
        std::unique_ptr<gameplaytest::GameplayWorld> made;
        if (gameplaytest::StartGameplayPlayer().empty())
            made = std::make_unique<gameplaytest::GameplayWorld>();
        return made;
    }();
    // A static initialiser runs once, so the world is handed over for its teardown a single time,
    // on the first call. The flag itself is not read, hence maybe_unused.
    [[maybe_unused]] static const bool worldTornDown = DestroyAtBenchmarkProgramEnd(world);
    return world;
}

// The 100 components (or, with components false, only their sprites), the
// hero holding one token; the doubles live as long as the scene.
struct FadeBenchScene
{
    explicit FadeBenchScene(gameplaytest::GameplayWorld& world, bool components)
        : m_World(world), pieces(world), heroes(world, &pieces)
    {
        herotest::HeroOptions options;
        options.body = false;
        options.rig = false;
        options.pieceSlots = 2;
        herotest::HeroParts parts = heroes.MakeHero(options);
        made.push_back(parts.hero->get_gameObject());
        world.Frames(1);
        // One token selects the case that concerns only the second sprite, so a delivery ends at
        // one alpha test.
        parts.piece->SetupTokens(1, 0);
        for (int i = 0; i < kFadeBenchComponents; ++i)
        {
            QuarnEngine::GameObject* object = world.MakeObject("Fade", QuarnEngine::Vector2(0.0f, 0.0f));
            made.push_back(object);
            QuarnEngine::SpriteRenderer* sprite =
                world.MakeObject("Sprite", QuarnEngine::Vector2(0.0f, 0.0f), object)->AddComponent<QuarnEngine::SpriteRenderer>();
            sprites.push_back(sprite);
            if (components)
            {
                SpriteFadeByHero* fade = object->AddComponent<SpriteFadeByHero>();
                // Set before the next frame, so the component's start already finds the sprite.
                // The first sprite, the sequence and the pair stay empty and are skipped.
                fade->secondSprite = sprite;
                fades.push_back(fade);
            }
        }
        // Past the start's fade-in, then every sprite hidden.
        world.Frames(30);
        // The start leaves the sprites at alpha 1, above 0.9, and the first delivery would then
        // start 100 fades. The alphas are written after the frames because a fade still running
        // would overwrite them.
        for (QuarnEngine::SpriteRenderer* sprite : sprites)
            sprite->set_color(QuarnEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
        tokens = parts.hero->GetPieceTokenCount();
    }
    // The world outlives the scene, so components left behind would still be listening in the next
    // run. The sprite objects are not listed in made: they were created as children of the listed
    // ones. This body runs before the doubles are destroyed.
    ~FadeBenchScene()
    {
        for (QuarnEngine::GameObject* object : made)
            m_World.DestroyNow(object);
    }

    // An exact comparison is enough: the constructor wrote 0 itself, so any other value means that
    // something has changed the alpha since.
    bool AllHidden() const
    {
        for (QuarnEngine::SpriteRenderer* sprite : sprites)
            if (sprite->get_color().a != 0.0f)
                return false;
        return true;
    }

    gameplaytest::GameplayWorld& m_World;
    // Must stay declared before heroes, whose constructor takes its address; members are
    // initialised in this order.
    piecetest::PieceDoubles pieces;
    herotest::HeroDoubles heroes;
    std::vector<QuarnEngine::GameObject*> made;
    std::vector<QuarnEngine::SpriteRenderer*> sprites;
    std::vector<SpriteFadeByHero*> fades;
    int32_t tokens = 0;
};

void BM_TutorialFades_Deliver100(benchmark::State& state)
{
    if (FadeBenchWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    FadeBenchScene scene(*FadeBenchWorld(), true);
    if (scene.tokens != 1 || !scene.AllHidden())
    {
        state.SkipWithError("the hero does not hold one token");
        return;
    }
    EventHub* hub = EventHub::Instance();
    // Looked up once, outside the timed loop, so that the loop measures Send alone.
    ManagedString* gathered = WorldEventType("TokensGathered");
    for (auto _ : state)
        hub->Send(gathered);
    state.SetItemsProcessed(state.iterations() * kFadeBenchComponents);
    // A fade runs as a coroutine, so one frame has to pass before a fade started in the loop could
    // show in an alpha.
    FadeBenchWorld()->Frames(1);
    if (!scene.AllHidden())
        state.SkipWithError("a fade started");
}
BENCHMARK(BM_TutorialFades_Deliver100);

void BM_TutorialFades_Direct100AlphaReads(benchmark::State& state)
{
    if (FadeBenchWorld() == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    FadeBenchScene scene(*FadeBenchWorld(), false);
    int32_t visible = 0;
    for (auto _ : state)
    {
        // With alpha 0 the test 0 > 0.9 fails for each sprite, so visible stays 0 however many
        // iterations run; DoNotOptimize keeps the compiler from dropping the reads.
        for (QuarnEngine::SpriteRenderer* sprite : scene.sprites)
            visible += sprite->get_color().a > kTutorialVisibleAlpha ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kFadeBenchComponents);
}
BENCHMARK(BM_TutorialFades_Direct100AlphaReads);
}  // namespace
