// The typed text label on the gameplay harness: a 1,000-character line
// typed step by step (language 3, one character a step: the text's current
// string read, a new string of one more character made and set on the UI
// text, which marks it for a rebuild) against appending the same 1,000
// characters one by one to a managed string, a new string each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Game/Core/Preferences.h"
#include "Game/UI/Bubbles/Testing/BubbleScenes.h"
#include "Game/UI/Testing/GameUiHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int kLineLength = 1000;

struct TypingScene
{
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<bubbletest::BubbleScenes> scenes;
    TypedTextLabel* label = nullptr;
    ManagedString* line = nullptr;
};

// Null when the player did not start.
TypingScene* TypingWorld()
{
    // Not a static object: torn down by the static destructors, the world
    // would reach the engine after its clean-up and raise. The program tears
    // its world down before that clean-up.
    static TypingScene& scene = *new TypingScene();
    static const bool made = [] {
        if (!gameuitest::StartGameUiPlayer().empty())
            return false;
        InstallGameUiServices();
        scene.world = std::make_unique<gameplaytest::GameplayWorld>();
        scene.scenes = std::make_unique<bubbletest::BubbleScenes>(*scene.world);
        TearDownAtBenchmarkProgramEnd([] {
            scene.label = nullptr;
            scene.scenes.reset();
            scene.world.reset();
        });
        scene.label = scene.scenes->MakeTypedLabel();
        scene.world->Frames(1);
        std::string text;
        for (int i = 0; i < kLineLength; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        scene.line = mr::StringFromUtf8(text.c_str());
        mr::RegisterStaticRoot(reinterpret_cast<ManagedObject**>(&scene.line));
        return true;
    }();
    return made ? &scene : nullptr;
}

void BM_TypedLabel_Type1000Characters(benchmark::State& state)
{
    TypingScene* scene = TypingWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    Preferences::Instance()->language = 3;
    scene->label->SetText(scene->line);
    for (auto _ : state)
    {
        scene->label->StartTyping();
        for (int i = 0; i < kLineLength; ++i)
            scene->label->TypeStep();
        benchmark::DoNotOptimize(scene->label->label->GetText());
    }
    scene->label->CancelAllInvokes();
    if (!scene->label->IsDone().IsTrue())
        state.SkipWithError("the line was not typed whole");
    Preferences::Instance()->language = 0;
    state.SetItemsProcessed(state.iterations() * kLineLength);
}
BENCHMARK(BM_TypedLabel_Type1000Characters);

void BM_TypedLabel_Append1000Characters(benchmark::State& state)
{
    TypingScene* scene = TypingWorld();
    if (scene == nullptr)
    {
        state.SkipWithError("the player did not start");
        return;
    }
    ManagedString* line = scene->line;
    for (auto _ : state)
    {
        ManagedString* shown = mr::StringFromUtf8("");
        for (int i = 0; i < kLineLength; ++i)
        {
            ManagedString* next = mr::StringNew(shown->length + 1);
            for (int32_t u = 0; u < shown->length; ++u)
                next->Chars()[u] = shown->Chars()[u];
            next->Chars()[shown->length] = line->Chars()[i];
            shown = next;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * kLineLength);
}
BENCHMARK(BM_TypedLabel_Append1000Characters);
}  // namespace
