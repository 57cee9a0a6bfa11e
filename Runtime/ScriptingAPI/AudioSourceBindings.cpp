#include "Runtime/ScriptingAPI/AudioSourceBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

Bool AudioSourceGetIsPlaying(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<AudioSource>(self).IsPlaying());
}

ManagedObject* AudioSourceGetClip(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<AudioSource>(self).GetClip());
}

float AudioSourceGetVolume(ManagedObject* self)
{
    return RequireNativeObject<AudioSource>(self).GetVolume();
}

void AudioSourceSetVolume(ManagedObject* self, float volume)
{
    RequireNativeObject<AudioSource>(self).SetVolume(volume);
}

float AudioSourceGetPitch(ManagedObject* self)
{
    return RequireNativeObject<AudioSource>(self).GetPitch();
}

void AudioSourceSetPitch(ManagedObject* self, float pitch)
{
    RequireNativeObject<AudioSource>(self).SetPitch(pitch);
}

float AudioSourceGetTime(ManagedObject* self)
{
    return RequireNativeObject<AudioSource>(self).GetTime();
}

void AudioSourceSetClip(ManagedObject* self, ManagedObject* clip)
{
    AudioSource& source = RequireNativeObject<AudioSource>(self);
    source.SetClip(OptionalNativeObject<AudioClip>(clip));
}

Bool AudioSourceGetLoop(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<AudioSource>(self).GetLoop());
}

void AudioSourceSetLoop(ManagedObject* self, Bool loop)
{
    RequireNativeObject<AudioSource>(self).SetLoop(BoolArgument(loop));
}

Bool AudioSourceGetPlayOnAwake(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<AudioSource>(self).GetPlayOnAwake());
}

void AudioSourceSetPlayOnAwake(ManagedObject* self, Bool play)
{
    RequireNativeObject<AudioSource>(self).SetPlayOnAwake(BoolArgument(play));
}

void AudioSourcePlay(ManagedObject* self, uint64_t delay)
{
    const double kSamplesPerSecond = 44100.0;
    // A negative pending time is a delay in seconds.
    RequireNativeObject<AudioSource>(self).Play(delay == 0 ? 0.0 : -static_cast<double>(delay) / kSamplesPerSecond);
}

void AudioSourceStop(ManagedObject* self)
{
    RequireNativeObject<AudioSource>(self).Stop(true);
}

void AudioSourcePause(ManagedObject* self)
{
    RequireNativeObject<AudioSource>(self).Pause();
}

void AudioSourceUnPause(ManagedObject* self)
{
    RequireNativeObject<AudioSource>(self).UnPause();
}

float AudioClipGetLength(ManagedObject* self)
{
    return RequireNativeObject<AudioClip>(self).GetLengthSeconds();
}
