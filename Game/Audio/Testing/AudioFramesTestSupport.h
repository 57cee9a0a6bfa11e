// Test support of the game's audio: a fixture over the game behaviours'
// frames (real player-loop frames on a virtual clock) with the audio
// module's real classes: a started audio manager mixing on the kit's
// recording output, AudioSource components reached through the scripting
// API's own natives, and clips of a chosen length made from banks the data
// builder's bank writer puts in memory files. Each frame runs the audio
// manager's and sound manager's updates and then mixes the frame's step of
// output, so a source's time and end follow the frame clock. Resources are
// loaded from a table the test fills (Resources.Load and UnloadAsset
// answered by the test). Included by tests and benchmarks only; one file of
// the program includes BehaviourFramesTestDefinitions.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/Testing/BehaviourFramesTestSupport.h"
#include "Game/Core/Preferences.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerGroup.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

namespace audiotest
{
// The test's resources: path -> object, and the names of released assets.
struct ResourceTable
{
    std::map<std::string, InstanceID> resources;
    std::vector<std::string> unloaded;
};
inline ResourceTable& TestResources()
{
    static ResourceTable table;
    return table;
}

template<class T>
T* NativeOf(ManagedObject* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(ManagedObjectGetNative(wrapper)) : nullptr;
}

inline QuarnEngine::Object* LoadResource(ManagedString* path, System::Type* type)
{
    const auto found = TestResources().resources.find(mr::StringToUtf8(path));
    if (found == TestResources().resources.end())
        return nullptr;
    Object* native = Object::IDToPointer(found->second);
    if (native == nullptr)
        return nullptr;
    ManagedObject* wrapper = ManagedWrapperForObject(native);
    return static_cast<QuarnEngine::Object*>(mr::IsInstance(wrapper, baselib::TypeGetClass(type)));
}
inline void UnloadResource(QuarnEngine::Object* asset)
{
    if (Object* native = NativeOf<Object>(asset))
        TestResources().unloaded.push_back(native->GetName());
}

inline void RegisterResourceCalls()
{
    mr::RegisterInternalCallTyped("QuarnEngine.Resources::Load", &LoadResource);
    mr::RegisterInternalCallTyped("QuarnEngine.Resources::UnloadAsset", &UnloadResource);
}

// Adds the game's audio classes to "Game.dll" before the shared runtime
// starts (once per program).
inline bool EnsureAudioRegistered()
{
    static const bool done = [] {
        RegisterGameAudio();
        return true;
    }();
    return done;
}

// The sample rate of the test clips (mono, 16 bits).
const int kTestClipRate = 8000;

class AudioFramesTest : public behaviourtest::BehaviourFramesTest
{
protected:
    void SetUp() override
    {
        EnsureAudioRegistered();
        TestResources() = ResourceTable();
        m_PreviousOutput = AudioKitGetPlatformOutput();
        AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        // Mounts the memory files the clips read.
        GetFileSystem().GetMemoryFileSystem();
        behaviourtest::BehaviourFramesTest::SetUp();
        // After the runtime's own registrations, before any resource call.
        RegisterResourceCalls();
        // The volumes every test starts from.
        Preferences::Instance()->musicVolume = 1.0f;
        Preferences::Instance()->soundVolume = 0.5f;
    }

    void RegisterExtraClasses() override
    {
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        AudioManager::RegisterClass();
        SampleClip::RegisterClass();
        AudioClip::RegisterClass();
        AudioBehaviour::RegisterClass();
        AudioSource::RegisterClass();
        AudioMixerGroup::RegisterClass();
        AudioListener::RegisterClass();
    }

    void InitializeExtraClasses() override
    {
        AudioSource::InitializeClass();
        AudioListener::InitializeClass();
        // The manager the sources join when they wake.
        ManagerContext& context = GetManagerContext();
        m_PreviousAudioManager = context.GetManager(ManagerContext::kAudioManager);
        AudioManager* manager = static_cast<AudioManager*>(ClassRegistry::CreateObject(
            CLASS_AudioManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        ASSERT_NE(manager, nullptr);
        m_AudioManager = manager->GetInstanceID();
        manager->Reset();
        context.SetManager(ManagerContext::kAudioManager, manager);
        manager->AwakeFromLoad(0);
        ASSERT_TRUE(manager->IsRunning());
        manager->GetFMODSystem()->getSoftwareFormat(&m_OutputRate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m_PendingFrames = 0.0;
    }

    void CleanupExtraObjects() override
    {
        for (InstanceID id : m_Clips)
        {
            if (Object* clip = Object::IDToPointer(id))
                DeleteObject(clip);
        }
        m_Clips.clear();
        if (Object* manager = Object::IDToPointer(m_AudioManager))
            DeleteObject(manager);
        m_AudioManager = kInstanceIDNone;
        GetManagerContext().SetManager(ManagerContext::kAudioManager, m_PreviousAudioManager);
        m_PreviousAudioManager = nullptr;
        AudioKitSetPlatformOutput(m_PreviousOutput);
        for (const std::string& path : m_Files)
            DeleteFileOrDirectory(path.c_str(), false);
        m_Files.clear();
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        m_CreatedFileSystem = false;
        m_Watched.clear();
    }

    // Frames of the player loop, each followed by the audio work of a frame
    // and the step's worth of mixed output on the recording output.
    void Frames(int count, double step = 1.0 / 30.0)
    {
        for (int i = 0; i < count; ++i)
        {
            behaviourtest::BehaviourFramesTest::Frames(1, step);
            AudioManager* manager = GetAudioManagerPtr();
            if (manager == nullptr)
                continue;
            manager->Update();
            if (SoundManager* sounds = manager->GetSoundManager())
                sounds->Update();
            m_PendingFrames += step * m_OutputRate;
            const unsigned int frames = static_cast<unsigned int>(m_PendingFrames);
            m_PendingFrames -= frames;
            if (frames > 0)
            {
                FMOD::System* system = manager->GetFMODSystem();
                AudioKitClearKeptFrames(system);
                EXPECT_EQ(FMOD_OK, AudioKitRenderFrames(system, frames));
            }
            for (auto& [wrapper, watch] : m_Watched)
                Observe(wrapper, watch);
        }
    }

    // A clip of the name and length (a written bank, loaded); when loadable,
    // the game's loaders find it at "Audio/<name>".
    QuarnEngine::AudioClip* MakeClip(const char* name, float length, bool loadable = true)
    {
        SampleBankDesc desc;
        SampleBankSample sample;
        sample.name = name;
        sample.frequency = kTestClipRate;
        sample.frames.resize(static_cast<size_t>(std::lround(double(length) * kTestClipRate)));
        for (size_t i = 0; i < sample.frames.size(); ++i)
            sample.frames[i] = static_cast<int16_t>((i % 16) < 8 ? 4000 : -4000);
        desc.samples.push_back(sample);
        const std::vector<uint8_t> bytes = WriteSampleBank(desc);
        const std::string path = "mem:/gameaudiotest/" + std::to_string(m_Files.size()) + "-" + name;
        {
            FileAccessor writer;
            EXPECT_TRUE(writer.Open(path.c_str(), kWritePermission));
            uint64_t written = 0;
            EXPECT_TRUE(writer.Write(bytes.size(), bytes.data(), &written));
            EXPECT_EQ(written, bytes.size());
            EXPECT_TRUE(writer.Close());
        }
        m_Files.push_back(path);

        AudioClip* clip = static_cast<AudioClip*>(
            ClassRegistry::CreateObject(CLASS_AudioClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        clip->SetName(name);
        clip->m_Resource.m_Source = path.c_str();
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = bytes.size();
        clip->m_SubsoundIndex = 0;
        clip->m_Channels = 1;
        clip->m_Frequency = kTestClipRate;
        clip->m_BitsPerSample = 16;
        clip->m_Length = length;
        m_Clips.push_back(clip->GetInstanceID());
        clip->LoadAudioData();
        EXPECT_TRUE(UpdateUntilReady(*clip)) << name;
        if (loadable)
            TestResources().resources[std::string("Audio/") + name] = clip->GetInstanceID();
        return static_cast<QuarnEngine::AudioClip*>(ManagedWrapperForObject(clip));
    }

    // A game object with a source (and a fader unless told otherwise); the
    // source is watched for its starts.
    QuarnEngine::AudioSource* MakeSource(const char* name, bool withFader = true)
    {
        QuarnEngine::GameObject* object = MakeObject(name);
        QuarnEngine::AudioSource* source = object->AddComponent<QuarnEngine::AudioSource>();
        if (withFader)
            object->AddComponent<AudioVolumeFader>();
        Watch(source);
        return source;
    }

    static ::AudioSource& Native(QuarnEngine::AudioSource* source) { return *NativeOf<::AudioSource>(source); }
    static AudioVolumeFader* FaderOn(QuarnEngine::AudioSource* source)
    {
        return source->get_gameObject()->GetComponent<AudioVolumeFader>();
    }
    static std::string ClipName(QuarnEngine::AudioSource* source)
    {
        QuarnEngine::AudioClip* clip = source->get_clip();
        return clip != nullptr ? behaviourtest::Utf8(clip->get_name()) : std::string();
    }
    // Paused: not playing, yet keeping a position in its clip (a stopped
    // or ended source is back at 0).
    static bool IsPaused(QuarnEngine::AudioSource* source)
    {
        return !source->get_isPlaying().IsTrue() && source->get_clip() != nullptr && source->get_time() > 0.0f;
    }

    // Watches the source: every start from the beginning of its clip (a play
    // after a stop or an end, or a restart that moved its time back) counts.
    void Watch(QuarnEngine::AudioSource* source) { m_Watched[source] = Watched{}; }
    int Plays(QuarnEngine::AudioSource* source)
    {
        const auto found = m_Watched.find(source);
        if (found == m_Watched.end())
            return 0;
        Observe(source, found->second);
        return found->second.starts;
    }

    // Runs frames until the condition holds (at most the seconds); the
    // scripting clock when it first held, or -1.
    template<class F>
    float RunUntil(F condition, float seconds, double step = 0.05)
    {
        const int frames = static_cast<int>(std::ceil(seconds / step));
        for (int i = 0; i < frames; ++i)
        {
            Frames(1, step);
            if (condition())
                return Now();
        }
        return -1.0f;
    }

    std::vector<InstanceID> m_Clips;

private:
    struct Watched
    {
        bool playing = false;
        bool paused = false;
        float time = 0.0f;
        int starts = 0;
    };

    static void Observe(QuarnEngine::AudioSource* source, Watched& watch)
    {
        if (NativeOf<::AudioSource>(source) == nullptr)
            return;
        const bool playing = source->get_isPlaying().IsTrue();
        const float time = source->get_time();
        // A looping clip's wrap near its end is no new start.
        QuarnEngine::AudioClip* clip = source->get_clip();
        const bool wrapped = watch.playing && playing && source->get_loop().IsTrue() && clip != nullptr &&
                             watch.time > clip->get_length() - 0.5f;
        if (playing && ((!watch.playing && !watch.paused) || (time + 1e-4f < watch.time && !wrapped)))
            ++watch.starts;
        watch.playing = playing;
        watch.paused = IsPaused(source);
        watch.time = time;
    }

    bool UpdateUntilReady(AudioClip& clip)
    {
        for (int i = 0; i < 10000; ++i)
        {
            GetAudioManager().Update();
            GetAudioManager().GetSoundManager()->Update();
            if (clip.GetSoundHandle().GetLoadState() == SoundHandleAPI::kLoadStateLoaded)
                return true;
            Thread::Sleep(0.001);
        }
        return false;
    }

    std::map<QuarnEngine::AudioSource*, Watched> m_Watched;
    std::vector<std::string> m_Files;
    InstanceID m_AudioManager = kInstanceIDNone;
    Object* m_PreviousAudioManager = nullptr;
    FMOD_OUTPUTTYPE m_PreviousOutput = FMOD_OUTPUTTYPE_NONE;
    bool m_CreatedFileSystem = false;
    int m_OutputRate = 44100;
    double m_PendingFrames = 0.0;
};
}  // namespace audiotest
