// Test support of the game's audio: stand-in engine classes of the names
// "AudioSource" and "AudioClip" (so the scripting API's look-ups and
// AddComponent find them), the internal calls of both answered by a
// recording source (volume clamped to 0..1, pitch, loop, playing and paused,
// its time on the test clock; a clip ends after its length unless it loops)
// and clips of a chosen length, resources loaded from a table the test
// fills, and a fixture over the game behaviours' frames (real player-loop
// frames on a virtual clock). Included by tests and benchmarks only; one
// file of the program includes BehaviourFramesTestDefinitions.h.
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
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace audiotest
{
// The recording source.
class AudioSource : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(AudioSource, Behaviour, CLASS_AudioSource)
public:
    AudioSource(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<AudioSource>(false); }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playing = false;
    bool paused = false;
    double start = 0.0;
    double pausedElapsed = 0.0;
    InstanceID clip = kInstanceIDNone;
    int plays = 0;
    int stops = 0;
    int pauses = 0;
};

class AudioClip : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(AudioClip, NamedObject, CLASS_AudioClip)
public:
    AudioClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<AudioClip>(false); }
    float length = 1.0f;
};

struct StandInState
{
    std::map<std::string, InstanceID> resources;  // path -> clip
    std::vector<std::string> unloaded;            // names of released clips
};
inline StandInState& StandIns()
{
    static StandInState state;
    return state;
}

inline double Clock()
{
    return behaviourtest::FrameClock();
}

template<class T>
T* NativeOf(ManagedObject* wrapper)
{
    return wrapper != nullptr ? static_cast<T*>(ManagedObjectGetNative(wrapper)) : nullptr;
}

inline AudioSource& SourceOf(QuarnEngine::AudioSource* self)
{
    AudioSource* source = NativeOf<AudioSource>(self);
    if (source == nullptr)
        mr::RaiseNamed("System", "NullReferenceException", "a stand-in source without its object");
    return *source;
}

inline AudioClip* ClipOf(const AudioSource& source)
{
    return static_cast<AudioClip*>(Object::IDToPointer(source.clip));
}

inline double Elapsed(const AudioSource& source)
{
    if (!source.playing)
        return 0.0;
    return source.paused ? source.pausedElapsed : (Clock() - source.start) * source.pitch;
}

inline bool IsPlaying(const AudioSource& source)
{
    const AudioClip* clip = ClipOf(source);
    if (!source.playing || source.paused || clip == nullptr)
        return false;
    return source.loop || Elapsed(source) < clip->length;
}

inline float GetVolume(QuarnEngine::AudioSource* self) { return SourceOf(self).volume; }
inline void SetVolume(QuarnEngine::AudioSource* self, float value)
{
    SourceOf(self).volume = std::clamp(value, 0.0f, 1.0f);
}
inline float GetPitch(QuarnEngine::AudioSource* self) { return SourceOf(self).pitch; }
inline void SetPitch(QuarnEngine::AudioSource* self, float value) { SourceOf(self).pitch = value; }
inline Bool GetLoop(QuarnEngine::AudioSource* self) { return Bool::From(SourceOf(self).loop); }
inline void SetLoop(QuarnEngine::AudioSource* self, Bool value) { SourceOf(self).loop = value.IsTrue(); }
inline void SetPlayOnAwake(QuarnEngine::AudioSource*, Bool) {}
inline float GetTime(QuarnEngine::AudioSource* self)
{
    AudioSource& source = SourceOf(self);
    const AudioClip* clip = ClipOf(source);
    const double elapsed = Elapsed(source);
    if (clip == nullptr || clip->length <= 0.0f)
        return 0.0f;
    return static_cast<float>(source.loop ? std::fmod(elapsed, double(clip->length)) : std::min(elapsed, double(clip->length)));
}
inline QuarnEngine::AudioClip* GetClip(QuarnEngine::AudioSource* self)
{
    AudioClip* clip = ClipOf(SourceOf(self));
    return clip != nullptr ? static_cast<QuarnEngine::AudioClip*>(ManagedWrapperForObject(clip)) : nullptr;
}
inline void SetClip(QuarnEngine::AudioSource* self, QuarnEngine::AudioClip* value)
{
    AudioSource& source = SourceOf(self);
    AudioClip* clip = NativeOf<AudioClip>(value);
    source.clip = clip != nullptr ? clip->GetInstanceID() : kInstanceIDNone;
    source.playing = false;
    source.paused = false;
}
inline void Play(QuarnEngine::AudioSource* self, uint64_t)
{
    AudioSource& source = SourceOf(self);
    source.playing = true;
    source.paused = false;
    source.start = Clock();
    ++source.plays;
}
inline void StopSource(QuarnEngine::AudioSource* self)
{
    AudioSource& source = SourceOf(self);
    source.playing = false;
    source.paused = false;
    ++source.stops;
}
inline void PauseSource(QuarnEngine::AudioSource* self)
{
    AudioSource& source = SourceOf(self);
    if (source.playing && !source.paused)
    {
        source.pausedElapsed = Elapsed(source);
        source.paused = true;
    }
    ++source.pauses;
}
inline void UnPauseSource(QuarnEngine::AudioSource* self)
{
    AudioSource& source = SourceOf(self);
    if (source.paused)
    {
        source.paused = false;
        source.start = Clock() - source.pausedElapsed / source.pitch;
    }
}
inline Bool GetIsPlaying(QuarnEngine::AudioSource* self) { return Bool::From(IsPlaying(SourceOf(self))); }
inline float GetLength(QuarnEngine::AudioClip* self)
{
    AudioClip* clip = NativeOf<AudioClip>(self);
    return clip != nullptr ? clip->length : 0.0f;
}
inline QuarnEngine::Object* LoadResource(ManagedString* path, System::Type* type)
{
    const auto found = StandIns().resources.find(mr::StringToUtf8(path));
    if (found == StandIns().resources.end())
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
        StandIns().unloaded.push_back(native->GetName());
}

inline void RegisterStandIns()
{
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_volume", &GetVolume);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_volume", &SetVolume);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_pitch", &GetPitch);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_pitch", &SetPitch);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_loop", &GetLoop);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_loop", &SetLoop);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_playOnAwake", &SetPlayOnAwake);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_time", &GetTime);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_clip", &GetClip);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::set_clip", &SetClip);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::Play", &Play);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::Stop", &StopSource);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::INTERNAL_CALL_Pause", &PauseSource);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::INTERNAL_CALL_UnPause", &UnPauseSource);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioSource::get_isPlaying", &GetIsPlaying);
    mr::RegisterInternalCallTyped("QuarnEngine.AudioClip::get_length", &GetLength);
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

class AudioFramesTest : public behaviourtest::BehaviourFramesTest
{
protected:
    void SetUp() override
    {
        EnsureAudioRegistered();
        StandIns() = StandInState();
        behaviourtest::BehaviourFramesTest::SetUp();
        // After the runtime's own registrations, before any audio call.
        RegisterStandIns();
        // The volumes every test starts from.
        Preferences::Instance()->musicVolume = 1.0f;
        Preferences::Instance()->soundVolume = 0.5f;
    }

    void TearDown() override
    {
        for (InstanceID id : m_Clips)
        {
            if (Object* clip = Object::IDToPointer(id))
                DeleteObject(clip);
        }
        m_Clips.clear();
        behaviourtest::BehaviourFramesTest::TearDown();
    }

    void RegisterExtraClasses() override
    {
        AudioSource::RegisterClass();
        AudioClip::RegisterClass();
    }

    // A clip of the name and length; when loadable, the game's loaders find
    // it at "Audio/<name>".
    QuarnEngine::AudioClip* MakeClip(const char* name, float length, bool loadable = true)
    {
        AudioClip* clip = static_cast<AudioClip*>(
            ClassRegistry::CreateObject(AudioClip::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        clip->SetName(name);
        clip->length = length;
        m_Clips.push_back(clip->GetInstanceID());
        if (loadable)
            StandIns().resources[std::string("Audio/") + name] = clip->GetInstanceID();
        return static_cast<QuarnEngine::AudioClip*>(ManagedWrapperForObject(clip));
    }

    // A game object with a source (and a fader unless told otherwise).
    QuarnEngine::AudioSource* MakeSource(const char* name, bool withFader = true)
    {
        QuarnEngine::GameObject* object = MakeObject(name);
        QuarnEngine::AudioSource* source = object->AddComponent<QuarnEngine::AudioSource>();
        if (withFader)
            object->AddComponent<AudioVolumeFader>();
        return source;
    }

    static AudioSource& Native(QuarnEngine::AudioSource* source) { return *NativeOf<AudioSource>(source); }
    static AudioVolumeFader* FaderOn(QuarnEngine::AudioSource* source)
    {
        return source->get_gameObject()->GetComponent<AudioVolumeFader>();
    }
    static std::string ClipName(QuarnEngine::AudioSource* source)
    {
        QuarnEngine::AudioClip* clip = source->get_clip();
        return clip != nullptr ? behaviourtest::Utf8(clip->get_name()) : std::string();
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
};
}  // namespace audiotest
