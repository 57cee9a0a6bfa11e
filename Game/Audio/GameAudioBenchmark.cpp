// The sound player's choice of a pool source: SoundPlayer::Play of one
// effect on a pool of 16 real sources on the recording output, 15 of them
// busy with another effect, then the chosen source stopped, against the same
// engine work done directly: a plain loop over 16 plain records picking the
// first idle one, then the same real source given the clip and volume and
// played and stopped by the engine's own audio source. What the player adds
// is the Part's choice through the scripting API: each source's liveness and
// isPlaying, each busy one's clip and its name (a new managed string each)
// compared with the effect's, the table's record by name, the preferences'
// sound volume, and the clip, volume, loop and play through their wrappers.
#include <benchmark/benchmark.h>

#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"

#include "Game/Audio/Testing/AudioFramesTestSupport.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

namespace
{
const int kBenchPool = 16;

class AudioBenchWorld : public audiotest::AudioFramesTest
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using audiotest::AudioFramesTest::Frames;
    using audiotest::AudioFramesTest::MakeClip;
    using audiotest::AudioFramesTest::MakeObject;
    using audiotest::AudioFramesTest::MakeSource;
    using audiotest::AudioFramesTest::Native;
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
        TearDownAtBenchmarkProgramEnd([world = made.world] {
            world->Stop();
            delete world;
        });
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
    BenchPool& pool = Pool();
    ::AudioSource& engineSource = AudioBenchWorld::Native(pool.idle);
    ::AudioClip* click = static_cast<::AudioClip*>(
        Object::IDToPointer(audiotest::TestResources().resources["Audio/Click"]));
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
        engineSource.SetClip(click);
        engineSource.SetVolume(chosen->volume);
        engineSource.Play();
        engineSource.SetLoop(false);
        benchmark::ClobberMemory();
        chosen->playing = false;
        engineSource.Stop(true);
    }
}
BENCHMARK(BM_SoundPlayer_PlainLoopPickingFirstIdle);
}  // namespace
