// Test support for sounds, channels and clips: the audio fixture with the
// clip classes and the file system, sample banks written by the data builder
// into memory files, and a kit file system whose reads can be held back (an
// open that does not finish until the test lets it). Tests only.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitFiles.h"
#include "Runtime/Audio/Testing/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

namespace soundtest
{
// Reads answer "not ready" while the gate is shut; each held read counts,
// and the gate opens by itself after `openAfterHeldReads` held reads (0:
// never by itself).
struct ReadGate
{
    std::atomic<bool> shut{false};
    std::atomic<int> heldReads{0};
    std::atomic<int> openAfterHeldReads{0};
};

inline ReadGate& Gate()
{
    static ReadGate gate;
    return gate;
}

inline FMOD_RESULT GatedRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void* user)
{
    ReadGate& gate = Gate();
    if (gate.shut.load())
    {
        const int held = ++gate.heldReads;
        const int limit = gate.openAfterHeldReads.load();
        if (limit == 0 || held < limit)
        {
            if (read != nullptr)
                *read = 0;
            return FMOD_ERR_NOTREADY;
        }
        gate.shut.store(false);
    }
    return AudioKitFileRead(handle, buffer, size, read, user);
}

// A short tone of `frames` frames at `frequency` Hz (mono, 16 bits) per
// sample, `samples` samples in one bank.
inline std::vector<uint8_t> MakeBank(int samples, int frames, int frequency = 8000)
{
    SampleBankDesc desc;
    for (int s = 0; s < samples; ++s)
    {
        SampleBankSample sample;
        sample.name = "tone" + std::to_string(s);
        sample.frequency = frequency;
        sample.frames.resize(static_cast<size_t>(frames * (s + 1)));
        for (size_t i = 0; i < sample.frames.size(); ++i)
            sample.frames[i] = static_cast<int16_t>((i % 16) < 8 ? 8000 : -8000);
        desc.samples.push_back(sample);
    }
    return WriteSampleBank(desc);
}

inline bool WriteMemoryFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FileAccessor writer;
    if (!writer.Open(path.c_str(), kWritePermission))
        return false;
    uint64_t written = 0;
    const bool ok = writer.Write(bytes.size(), bytes.data(), &written) && written == bytes.size();
    return writer.Close() && ok;
}

// A channel owner that records what it hears.
class RecordingOwner : public SoundChannelOwner
{
public:
    void OnChannelEnded(SoundChannelInstance* channel) override { ++ended; }
    void UpdateEffectsActive(bool force) override { ++effectUpdates; }
    int ended = 0;
    int effectUpdates = 0;
};

class SoundTest : public audiotest::AudioManagerTest
{
protected:
    void SetUp() override
    {
        audiotest::AudioManagerTest::SetUp();
        NamedObject::RegisterClass();
        SampleClip::RegisterClass();
        AudioClip::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        // Mounts the memory files.
        GetFileSystem().GetMemoryFileSystem();
        Gate().shut = false;
        Gate().heldReads = 0;
        Gate().openAfterHeldReads = 0;
    }

    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DeleteObject(clip);
        m_Clips.clear();
        audiotest::AudioManagerTest::TearDown();
        for (const std::string& path : m_Files)
            DeleteFileOrDirectory(path.c_str(), false);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
    }

    // A started manager whose kit reads go through the gate.
    AudioManager* StartGatedManager()
    {
        AudioManager* manager = StartManager();
        if (manager != nullptr)
            manager->GetFMODSystem()->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &GatedRead,
                                                    &AudioKitFileSeek, nullptr, nullptr, -1);
        return manager;
    }

    // A bank in a memory file; the resource naming its bytes.
    StreamedResource WriteBank(const std::string& name, int samples, int frames)
    {
        const std::vector<uint8_t> bytes = MakeBank(samples, frames);
        StreamedResource resource;
        const std::string path = "mem:/soundtest/" + name;
        EXPECT_TRUE(WriteMemoryFile(path, bytes));
        m_Files.push_back(path);
        resource.m_Source = path.c_str();
        resource.m_Offset = 0;
        resource.m_Size = bytes.size();
        return resource;
    }

    AudioClip* MakeClip(const StreamedResource& resource, int32_t subSound = 0)
    {
        AudioClip* clip = static_cast<AudioClip*>(ClassRegistry::CreateObject(
            CLASS_AudioClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        EXPECT_NE(clip, nullptr);
        clip->SetName("Tone");
        clip->m_Resource = resource;
        clip->m_SubsoundIndex = subSound;
        clip->m_Channels = 1;
        clip->m_Frequency = 8000;
        m_Clips.push_back(clip);
        return clip;
    }

    // Runs frames (the manager's update, then the sound manager's) until the
    // handle's sound is ready, for at most `limit` frames of 1 ms.
    bool UpdateUntilReady(const SoundHandle& handle, int limit = 10000)
    {
        for (int i = 0; i < limit; ++i)
        {
            GetAudioManager().Update();
            GetSoundManager()->Update();
            if (handle.GetLoadState() == SoundHandleAPI::kLoadStateLoaded)
                return true;
            Thread::Sleep(0.001);
        }
        return false;
    }

    // A non-blocking, sample-decompressing mode.
    static constexpr FMOD_MODE kNonBlocking = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE |
                                              FMOD_NONBLOCKING;
    static constexpr FMOD_MODE kBlocking = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE;

    std::vector<AudioClip*> m_Clips;
    std::vector<std::string> m_Files;
    bool m_CreatedFileSystem = false;
};
}  // namespace soundtest
