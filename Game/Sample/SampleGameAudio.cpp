// The sample script's use of the game's audio: a sound player over a pool of
// two sources of its own, whose table ("Texts/SoundEffects") names the
// chime as an effect of level 1, loaded as the level builder would and
// played on the pool; and GameAudio with its three players, which plays the
// chime as music and starts the level loop ("Audio/LevelLoop", the same
// clip in the sample) at level 2's quiet volume.
//
// GameAudio seeds the engine's generator from the wall clock as it wakes
// (the game's runs are meant to differ); the sample seeds it again with a
// number of its own at once, so that what draws from it later (the splash
// prop's emitter places, the pieces' token drift, spins and fades, the idle
// movers) is the same in every run of the same input.
#include <cstdio>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/Preferences.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"

namespace
{
const int32_t kSampleRandomSeed = 11;

QuarnEngine::GameObject* SampleAudioObject(const char* name, QuarnEngine::GameObject* parent)
{
    QuarnEngine::GameObject* object = mr::New<QuarnEngine::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform());
    return object;
}

// A child with a source that does not play on awake (made while the child
// is inactive), and a fader when asked.
QuarnEngine::AudioSource* SampleSource(const char* name, QuarnEngine::GameObject* parent, bool withFader)
{
    QuarnEngine::GameObject* object = SampleAudioObject(name, parent);
    object->SetActive(Bool::From(false));
    QuarnEngine::AudioSource* source = object->AddComponent<QuarnEngine::AudioSource>();
    source->set_playOnAwake(Bool::From(false));
    if (withFader)
        object->AddComponent<AudioVolumeFader>();
    object->SetActive(Bool::From(true));
    return source;
}

QuarnEngine::AudioSource* SampleFadedSource(const char* name, QuarnEngine::GameObject* parent)
{
    return SampleSource(name, parent, true);
}
}  // namespace

void SampleScript::ShowGameAudio()
{
    // A host without the audio source's calls (a test of the script alone) skips it.
    if (mr::LookupInternalCall("QuarnEngine.AudioSource::set_volume") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    QuarnEngine::GameObject* sounds = SampleAudioObject("SoundPlayer", nullptr);
    QuarnEngine::AudioSource* first = SampleSource("SoundPool0", sounds, false);
    QuarnEngine::AudioSource* second = SampleSource("SoundPool1", sounds, false);
    SoundPlayer* player = sounds->AddComponent<SoundPlayer>();
    player->pool->Add(first);
    player->pool->Add(second);
    player->LoadLevelSounds(1);
    SfxRecord* chime = player->FindRecord(mr::StringFromUtf8("Chime"));
    player->PlaySfx(mr::StringFromUtf8("Chime"));
    std::printf("SampleScript: the sound table has %d effect(s); level 1 loaded Chime %s; it plays on the pool %s at volume %.2f\n",
                static_cast<int>(player->order->size), chime != nullptr && chime->clip != nullptr ? "True" : "False",
                first->get_isPlaying().IsTrue() ? "True" : "False", static_cast<double>(first->get_volume()));

    QuarnEngine::GameObject* root = SampleAudioObject("GameAudio", nullptr);
    MusicClipPlayer* music = SampleAudioObject("Music", root)->AddComponent<MusicClipPlayer>();
    music->source = SampleFadedSource("MusicSource", root);
    AmbientClipPlayer* ambient = SampleAudioObject("Ambience", root)->AddComponent<AmbientClipPlayer>();
    ambient->source = SampleFadedSource("AmbientSource", root);
    SfxClipPlayer* loop = SampleAudioObject("LevelLoop", root)->AddComponent<SfxClipPlayer>();
    loop->firstSource = SampleFadedSource("LoopFirst", root);
    loop->secondSource = SampleFadedSource("LoopSecond", root);
    GameAudio* audio = root->AddComponent<GameAudio>();
    QuarnEngine::Random::SetSeed(kSampleRandomSeed);
    audio->music = music;
    audio->ambient = ambient;
    audio->loop = loop;
    audio->SetVolume(Preferences::Instance()->GetMusicVolume());
    const bool started = audio->PlayMusic(mr::StringFromUtf8("Chime"), Bool::From(false), Bool::From(false)).IsTrue();
    AudioVolumeFader* musicFader = music->source->get_gameObject()->GetComponent<AudioVolumeFader>();
    audio->PlayLevelLoop(2);
    QuarnEngine::AudioSource* current = loop->GetCurrentSource();
    AudioVolumeFader* loopFader = current != nullptr ? current->get_gameObject()->GetComponent<AudioVolumeFader>() : nullptr;
    std::printf("SampleScript: GameAudio started the music Chime %s, fading in %s; the level loop of level 2 plays on %s at level %.1f\n",
                started ? "True" : "False", musicFader != nullptr && musicFader->IsFading().IsTrue() ? "True" : "False",
                current != nullptr ? mr::StringToUtf8(current->get_name()).c_str() : "nothing",
                static_cast<double>(loopFader != nullptr ? loopFader->level : 0.0f));
    std::fflush(stdout);
}
