// The sound manager's per-frame update with 1,000 live channels (every one
// playing paused on the recording output, nothing to retry) against a plain
// walk doing the same per-channel work: the update visits every channel's
// record and looks whether it has a kit channel and a position waiting to be
// set again, then walks the loading and disposed lists (empty here); the
// baseline walks 1,000 records of the same two fields, linked one by one as
// the manager's list is, and two empty lists.
#include <benchmark/benchmark.h>

#include <list>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

namespace
{
constexpr int kChannels = 1000;

// A started audio manager on the recording output with 1,000 channels of one
// sound from memory.
class LiveChannels
{
public:
    LiveChannels()
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousContext = GetManagerContext();
        GetManagerContext() = ManagerContext();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        AudioManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_PreviousOutput = AudioKitGetPlatformOutput();
        AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
        m_Manager = static_cast<AudioManager*>(ClassRegistry::CreateObject(
            CLASS_AudioManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        m_Manager->Reset();
        m_Manager->GetSettingsForWriting().virtualVoiceCount = kChannels + 24;
        GetManagerContext().SetManager(ManagerContext::kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(0);

        SampleBankDesc desc;
        SampleBankSample sample;
        sample.frequency = 8000;
        sample.frames.assign(8000, 1000);
        desc.samples.push_back(sample);
        m_Bank = WriteSampleBank(desc);
        FMOD_CREATESOUNDEXINFO exinfo = {};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = static_cast<unsigned int>(m_Bank.size());
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        SoundManager* sounds = GetSoundManager();
        SoundHandle::Instance* instance = nullptr;
        SoundManager::CreateSoundInstance(&instance, reinterpret_cast<const char*>(m_Bank.data()),
                                          FMOD_OPENMEMORY | FMOD_SOFTWARE | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE,
                                          nullptr, m_Bank.size(), 0, &exinfo);
        // The bank's one sample is the playable sound.
        m_Sound = sounds->IntegrateFMODSound(instance, StreamedResource(), 0, 0,
                                             SoundHandleAPI::kLoadStateLoadingBank);
        for (int i = 0; i < kChannels; ++i)
        {
            SoundChannel channel = m_Sound.CreateChannel(true);
            if (channel.IsValid() && channel->GetFMODChannel() != nullptr)
            {
                m_KitChannels.push_back(channel->GetFMODChannel());
                m_Channels.push_back(channel);
            }
        }
    }

    ~LiveChannels()
    {
        m_Channels.clear();
        m_Sound.Release();
        DeleteObject(m_Manager);
        AudioKitSetPlatformOutput(m_PreviousOutput);
        GetManagerContext() = m_PreviousContext;
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    std::vector<FMOD::Channel*> m_KitChannels;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    ManagerContext m_PreviousContext;
    FMOD_OUTPUTTYPE m_PreviousOutput = FMOD_OUTPUTTYPE_NONE;
    AudioManager* m_Manager = nullptr;
    std::vector<uint8_t> m_Bank;
    SoundHandle m_Sound;
    std::vector<SoundChannel> m_Channels;
};

void BM_SoundManager_Update1000Channels(benchmark::State& state)
{
    LiveChannels live;
    if (live.m_KitChannels.size() != kChannels)
    {
        state.SkipWithError("the channels did not start");
        return;
    }
    SoundManager* sounds = GetSoundManager();
    for (auto _ : state)
        sounds->Update();
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_SoundManager_Update1000Channels);

// What the update reads of each channel: its kit channel and the buffered
// setters' dirty bits.
struct PlainChannelRecord
{
    FMOD::Channel* channel;
    uint32_t dirty;
    unsigned int positionPCM;
};

void BM_SoundManager_PlainWalkOverChannelRecords1000(benchmark::State& state)
{
    LiveChannels live;
    if (live.m_KitChannels.size() != kChannels)
    {
        state.SkipWithError("the channels did not start");
        return;
    }
    const uint32_t kPositionBit = 1u << 2;
    std::list<PlainChannelRecord> channels;
    for (FMOD::Channel* channel : live.m_KitChannels)
        channels.push_back(PlainChannelRecord{channel, 0u, 0u});
    std::list<PlainChannelRecord> loading, disposed;
    for (auto _ : state)
    {
        for (PlainChannelRecord& record : channels)
        {
            if (record.channel == nullptr || (record.dirty & kPositionBit) == 0)
                continue;
            if (record.channel->setPosition(record.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
                record.dirty &= ~kPositionBit;
        }
        for (PlainChannelRecord& record : loading)
            benchmark::DoNotOptimize(record.dirty);
        for (PlainChannelRecord& record : disposed)
            benchmark::DoNotOptimize(record.dirty);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_SoundManager_PlainWalkOverChannelRecords1000);
}  // namespace
