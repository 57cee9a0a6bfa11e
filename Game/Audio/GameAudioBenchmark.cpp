// The sound player's choice of a pool source: SoundPlayer::Play of one
// effect on a pool of 16 real sources on the recording output, 15 of them busy with
// another effect (each busy source's clip name is compared through the
// scripting API), against a plain loop over 16 plain records picking the
// first idle one and setting its clip, volume and state.
#include <benchmark/benchmark.h>

#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"

#include "Game/Audio/Testing/AudioFramesTestSupport.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Tools/DataBuilder/GameTableWriter.h"

namespace
{
const int kBenchPool = 16;

class AudioBenchWorld : public audiotest::AudioFramesTest
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    using audiotest::AudioFramesTest::Frames;
    using audiotest::AudioFramesTest::MakeClip;
    using audiotest::AudioFramesTest::MakeObject;
    using audiotest::AudioFramesTest::MakeSource;
};

struct BenchPool
{
    AudioBenchWorld* world;
    SoundPlayer* player;
    QuarnEngine::AudioSource* idle;
};

BenchPool& Pool()
{
    static BenchPool pool = [] {
        BenchPool made{};
        made.world = new AudioBenchWorld();
        made.world->Start();
        made.world->MakeClip("Click", 1.0f);
        made.world->MakeClip("Rain", 1.0f);
        QuarnEngine::GameObject* object = made.world->MakeObject("Sounds");
        mr::GCHandleNewStrong(object);
        made.player = object->AddComponent<SoundPlayer>();
        const std::string table = WriteSfxTable({SfxRow{"Click"}, SfxRow{"Rain"}});
        made.player->AddRecords(ReadSoundTableDocument(table.data(), table.size()));
        made.world->Frames(1);
        for (int i = 0; i < kBenchPool; ++i)
            made.player->pool->Add(made.world->MakeSource("Pool", false));
        for (int i = 0; i < kBenchPool - 1; ++i)
            made.player->PlayCount(mr::StringFromUtf8("Rain"), -1);
        made.idle = made.player->pool->get_Item(kBenchPool - 1);
        return made;
    }();
    return pool;
}

void BM_SoundPlayer_PlayOnPoolOf16(benchmark::State& state)
{
    BenchPool& pool = Pool();
    ManagedString* name = mr::StringFromUtf8("Click");
    for (auto _ : state)
    {
        pool.player->PlaySfx(name);
        pool.idle->Stop();
    }
}
BENCHMARK(BM_SoundPlayer_PlayOnPoolOf16);

struct PlainSource
{
    bool playing;
    int clip;
    float volume;
};

void BM_SoundPlayer_PlainLoopPickingFirstIdle(benchmark::State& state)
{
    PlainSource sources[kBenchPool] = {};
    for (int i = 0; i < kBenchPool - 1; ++i)
        sources[i] = PlainSource{true, 2, 0.5f};
    for (auto _ : state)
    {
        PlainSource* chosen = nullptr;
        for (PlainSource& source : sources)
        {
            if (!source.playing)
            {
                chosen = &source;
                break;
            }
        }
        benchmark::DoNotOptimize(chosen);
        chosen->clip = 1;
        chosen->volume = 0.5f;
        chosen->playing = true;
        benchmark::ClobberMemory();
        chosen->playing = false;
    }
}
BENCHMARK(BM_SoundPlayer_PlainLoopPickingFirstIdle);
}  // namespace
