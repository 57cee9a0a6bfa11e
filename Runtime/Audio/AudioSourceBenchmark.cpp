// The audio manager's per-frame update with 200 playing 3D sources (each
// refreshing its channel's 3D state every frame, a listener 5 units away)
// against a plain loop making the same kit calls on the same channels.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Audio/Testing/AudioSourceTestSupport.h"

namespace
{
// Both benchmarks also multiply their iterations by this count, so the reported rate is in sources
// per second and not in frames.
constexpr int kSources = 200;

// Borrows the test fixture outside the test runner: the constructor and destructor call SetUp and
// TearDown themselves, and the empty TestBody is there only so that the class can be instantiated.
class PlayingSources : public sourcetest::AudioSourceTest
{
public:
    PlayingSources()
    {
        SetUp();
        AudioManager* manager = MakeManager();
        // Leaves 24 voices more than there are sources, and is written before AwakeFromLoad runs
        // on the manager.
        manager->GetSettingsForWriting().virtualVoiceCount = kSources + 24;
        manager->AwakeFromLoad(0);
        listener.position = Vector3f(0.0f, 0.0f, -5.0f);
        manager->AddListener(&listener);
        AudioClip* clip = MakeClip(WriteBank("bench.bank", 1, 8000));
        clip->LoadAudioData();
        // The clip's sound has to be ready before the sources play it.
        UpdateUntilReady(clip->GetSoundHandle());
        for (int i = 0; i < kSources; ++i)
        {
            // Lays the sources out in rows of 20 along x, with z rising by 1 per row: source 45
            // stands at (5, 0, 2).
            Transform* node = MakeNode("Source", Vector3f(static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)));
            AudioSource* source = AddSource(*node, clip);
            source->SetSpatialBlend(1.0f);
            source->SetLoop(true);
            source->Play();
            sources.push_back(source);
        }
        // One untimed frame runs before the kit channels are gathered. A source without a live
        // channel adds nothing to the list, which is how the benchmarks notice a failed start.
        manager->Update();
        for (AudioSource* source : sources)
        {
            if (SoundChannelInstance* channel = source->GetMainChannel().GetInstance())
            {
                if (channel->GetFMODChannel() != nullptr)
                    channels.push_back(channel->GetFMODChannel());
            }
        }
    }
    ~PlayingSources() override { TearDown(); }
    void TestBody() override {}

    std::vector<AudioSource*> sources;
    std::vector<FMOD::Channel*> channels;
};

void BM_AudioManager_Update200Sources3D(benchmark::State& state)
{
    PlayingSources live;
    // A shorter list would mean less work per frame and a misleading time, so the run is reported
    // as an error before the timed loop starts.
    if (live.channels.size() != kSources)
    {
        state.SkipWithError("the sources did not start");
        return;
    }
    AudioManager& manager = GetAudioManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioManager_Update200Sources3D);

// The kit calls of one 3D refresh per channel (attributes, pan level,
// spread, pan, reverb read and write, frequency, volume), then the kit's
// update, as the manager's frame makes them.
void BM_AudioManager_PlainLoopSameKitCalls200(benchmark::State& state)
{
    PlayingSources live;
    if (live.channels.size() != kSources)
    {
        state.SkipWithError("the sources did not start");
        return;
    }
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    std::vector<FMOD_VECTOR> positions;
    for (AudioSource* source : live.sources)
    {
        // Positions are read once, outside the timed loop, so the baseline pays for no transform
        // lookups.
        const Vector3f p = source->GetGameObject().QueryComponent<Transform>()->GetPosition();
        positions.push_back(FMOD_VECTOR{p.x, p.y, p.z});
    }
    const FMOD_VECTOR zero = {0.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        for (size_t i = 0; i < live.channels.size(); ++i)
        {
            FMOD::Channel* channel = live.channels[i];
            bool playing = false;
            channel->isPlaying(&playing);
            channel->set3DAttributes(&positions[i], &zero);
            channel->set3DPanLevel(1.0f);
            channel->set3DSpread(0.0f);
            channel->setPan(0.0f);
            // The properties are read and written back, as UpdateChannel3D does, so the baseline
            // bears the cost of both calls.
            FMOD_REVERB_CHANNELPROPERTIES props = {};
            channel->getReverbProperties(&props);
            props.Room = 0;
            channel->setReverbProperties(&props);
            channel->setFrequency(8000.0f);
            channel->setVolume(1.0f);
        }
        system->update();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioManager_PlainLoopSameKitCalls200);
}  // namespace
