#pragma once

// What the audio kit offers besides the calls the engine makes: the shell's
// choice of output for the process, and the hooks tests drive the mix with.

#include "Kits/Audio/AudioKit.h"

// The output FMOD_OUTPUTTYPE_AUTODETECT stands for, chosen by the shell
// before the engine starts; a system takes the choice current when it is
// created. The default is FMOD_OUTPUTTYPE_NONE (no drivers: the engine
// then falls back to the no-sound output). Only FMOD_OUTPUTTYPE_NONE,
// FMOD_OUTPUTTYPE_SDL and FMOD_OUTPUTTYPE_RECORDING are accepted; the
// result says whether it was.
bool AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE output);
FMOD_OUTPUTTYPE AudioKitGetPlatformOutput();

// Recording output: mixes exactly `frames` frames now on the calling thread
// (whole blocks, then one shorter block for the rest) and keeps them.
// FMOD_ERR_UNSUPPORTED when the system's running output is not the
// recording output, FMOD_ERR_UNINITIALIZED before init.
FMOD_RESULT AudioKitRenderFrames(FMOD::System* system, unsigned int frames);

// Every frame the running output kept, interleaved, with its channel count.
// The pointer stays valid until the next render, clear or close.
FMOD_RESULT AudioKitGetKeptFrames(FMOD::System* system, const float** samples, unsigned int* frames,
                                  int* channels);
FMOD_RESULT AudioKitClearKeptFrames(FMOD::System* system);

// No-sound output: keep up to `maxFrames` of what it mixes (the first ones;
// 0, the default, keeps nothing). Takes effect at the next init.
FMOD_RESULT AudioKitKeepNoSoundFrames(FMOD::System* system, unsigned int maxFrames);

// Tests: every call of the engine-facing API (System_Create,
// Memory_Initialize, Debug_SetLevel and the methods of System, ChannelGroup,
// DSP and DSPConnection) first asks the hook, with the call's name as
// "System::init"; a result other than FMOD_OK is returned at once and the
// call does nothing else. Calls made while another call of the API runs on
// the same thread (the kit's own, and those of callbacks it runs) do not
// ask. The hook may be asked from the kit's mixer thread (units' calls
// inside read callbacks of a mix that no API call started). Null, the
// default, asks nothing.
typedef FMOD_RESULT (*AudioKitCallHook)(const char* call, void* userData);
void AudioKitSetCallHook(AudioKitCallHook hook, void* userData);
