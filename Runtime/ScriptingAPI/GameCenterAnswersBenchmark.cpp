// Game-centre answers: 1,000 queued answers drained one a frame (each found
// by name on the answer class and invoked with its argument) against 1,000
// calls of the same managed method, found once, with the same argument; and
// 1,000 progress reports through the scripts' platform and the stand-in
// against calling their callback directly.
#include <benchmark/benchmark.h>

#include <unordered_set>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellGameKit.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedGameCenter.h"

namespace
{
const int kAnswers = 1000;
int64_t s_Answered = 0;
}  // namespace

struct GameCenterAnswerCounter : ManagedObject
{
    static void Progress(int32_t result) { s_Answered += result; }
};
QUARN_DECLARE_MANAGED_TYPE(GameCenterAnswerCounter);
QUARN_DEFINE_MANAGED_TYPE(GameCenterAnswerCounter)
{
    builder.Name("ApiBenchmarks", "GameCenterAnswerCounter");
    builder.Method("ProgressCallbackWrapper", &GameCenterAnswerCounter::Progress, kMethodAttrPublic);
}

void apitest::AddGameCenterBenchmarkClasses(mr::AssemblyBuilder& assembly) { assembly.Add<GameCenterAnswerCounter>(); }

namespace
{
bool Ready(benchmark::State& state)
{
    if (!apitest::EnsureScriptingAPITestRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return false;
    }
    SetGameCenterAnswerClass(mr::ClassOf<GameCenterAnswerCounter>());
    return true;
}

void BM_GameCenter_QueuedAnswersDrainedOneAFrame(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kAnswers; ++i)
            GameCenterQueueAnswer("ProgressCallbackWrapper", 1);
        for (int frame = 0; frame < kAnswers; ++frame)
            DrainGameCenterCallbackQueue();
    }
    benchmark::DoNotOptimize(s_Answered);
    state.SetItemsProcessed(state.iterations() * kAnswers);
    SetGameCenterAnswerClass(nullptr);
}
BENCHMARK(BM_GameCenter_QueuedAnswersDrainedOneAFrame);

void BM_GameCenter_DirectManagedCalls(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ManagedMethod* method = ManagedClassFindMethodAnyCount(mr::ClassOf<GameCenterAnswerCounter>(), "ProgressCallbackWrapper");
    if (method == nullptr)
    {
        state.SkipWithError("the answer method is missing");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kAnswers; ++i)
        {
            ScriptingInvocation invocation(method);
            invocation.arguments.AddInt(1);
            invocation.Invoke(nullptr);
        }
    }
    benchmark::DoNotOptimize(s_Answered);
    state.SetItemsProcessed(state.iterations() * kAnswers);
    SetGameCenterAnswerClass(nullptr);
}
BENCHMARK(BM_GameCenter_DirectManagedCalls);
}  // namespace

// 1,000 progress reports of the scripts' platform, each sent to the
// game-centre stand-in, answered inside the request and delivered by the
// queue to its own callback, against calling the same callback 1,000 times.

namespace
{
int64_t s_Reported = 0;
void CountReport(ManagedObject*, Bool success) { s_Reported += success.IsTrue() ? 1 : 0; }

// The first report of each round makes the local user's placeholder picture
// (a texture, as the player makes it) that no record of the round keeps; the
// textures a round made are deleted once it is over, so that rounds do not
// pile them up and none is left at exit.
std::unordered_set<InstanceID> ExistingTextures()
{
    std::unordered_set<InstanceID> ids;
    if (InstanceIDMap* objects = Object::GetInstanceIDMap())
    {
        for (InstanceIDMap::iterator it = objects->begin(); it != objects->end(); ++it)
        {
            if (it->object != nullptr && it->object->GetClassID() == CLASS_Texture2D)
                ids.insert(it->key);
        }
    }
    return ids;
}

void DeleteTexturesMadeSince(const std::unordered_set<InstanceID>& before)
{
    for (InstanceID id : ExistingTextures())
    {
        if (before.count(id) == 0)
        {
            if (Object* texture = Object::IDToPointer(id))
                DeleteObject(texture);
        }
    }
}

void BM_GameCenter_ProgressReportsAnsweredByTheStandIn(benchmark::State& state)
{
    if (!apitest::EnsureScriptingAPITestRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    RegisterAllInternalCalls();
    // The local user's placeholder picture is a texture: its classes are
    // registered, so the first report of each round makes it as the player
    // does, whichever benchmarks ran before.
    if (ClassRegistry::FindClass(CLASS_Texture2D) == nullptr)
    {
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }
    ShellGameKitWorld world;
    world.authenticated = true;
    world.localPlayer.playerID = "G:1";
    world.localPlayer.hasPhoto = false;
    ShellGameKitSetWorld(&world);
    SetGameCenterAnswerClass(mr::ClassOf<QuarnEngine::SocialPlatforms::GameCenter::GameCenterPlatform>());
    quarnapi::ResetGameCenterPlatformStatics();
    auto* platform = quarnapi::ActiveSocialPlatformGetInstance();
    auto* callback = mr::DelegateFromFunction<QuarnEngine::SocialPlatforms::SocialBoolCallback>(
        static_cast<ManagedObject*>(mr::StringFromUtf8("counter")), &CountReport);
    mr::GCHandleNewStrong(callback);
    ManagedString* id = mr::StringFromUtf8("benchmark.progress");
    mr::GCHandleNewStrong(id);
    const std::unordered_set<InstanceID> texturesBefore = ExistingTextures();
    for (auto _ : state)
    {
        state.PauseTiming();
        DeleteTexturesMadeSince(texturesBefore);
        ResetGameCenterStateForTests();
        world.reportedAchievements.clear();
        world.achievements.clear();
        state.ResumeTiming();
        for (int i = 0; i < kAnswers; ++i)
        {
            quarnapi::GameCenterReportProgress(platform, id, 0.05 * (i + 1), callback);
            DrainGameCenterCallbackQueue();
        }
    }
    benchmark::DoNotOptimize(s_Reported);
    state.SetItemsProcessed(state.iterations() * kAnswers);
    DeleteTexturesMadeSince(texturesBefore);
    ShellGameKitSetWorld(nullptr);
    ResetGameCenterStateForTests();
    SetGameCenterAnswerClass(nullptr);
}
BENCHMARK(BM_GameCenter_ProgressReportsAnsweredByTheStandIn);

void BM_GameCenter_ProgressCallbackCalledDirectly(benchmark::State& state)
{
    if (!apitest::EnsureScriptingAPITestRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    auto* callback = mr::DelegateFromFunction<QuarnEngine::SocialPlatforms::SocialBoolCallback>(
        static_cast<ManagedObject*>(mr::StringFromUtf8("counter")), &CountReport);
    mr::GCHandleNewStrong(callback);
    for (auto _ : state)
    {
        for (int i = 0; i < kAnswers; ++i)
            callback->Invoke(Bool::From(true));
    }
    benchmark::DoNotOptimize(s_Reported);
    state.SetItemsProcessed(state.iterations() * kAnswers);
}
BENCHMARK(BM_GameCenter_ProgressCallbackCalledDirectly);
}  // namespace
