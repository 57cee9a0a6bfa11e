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

// Recording output, and the no-sound output while stepped: mixes exactly
// `frames` frames now on the calling thread (whole blocks, then one shorter
// block for the rest) and keeps them (the no-sound output as far as it
// keeps). FMOD_ERR_UNSUPPORTED when the system's running output is neither,
// FMOD_ERR_UNINITIALIZED before init.
FMOD_RESULT AudioKitRenderFrames(FMOD::System* system, unsigned int frames);

// Every frame the running output kept, interleaved, with its channel count.
// The pointer stays valid until the next render, clear or close.
FMOD_RESULT AudioKitGetKeptFrames(FMOD::System* system, const float** samples, unsigned int* frames,
                                  int* channels);
FMOD_RESULT AudioKitClearKeptFrames(FMOD::System* system);

// No-sound output: keep up to `maxFrames` of what it mixes (the first ones;
// 0, the default, keeps nothing). Takes effect at the next init.
FMOD_RESULT AudioKitKeepNoSoundFrames(FMOD::System* system, unsigned int maxFrames);

// No-sound output, stepped (off by default; set before init or at any time
// after): its thread mixes nothing, and the caller mixes the frames it wants
// with AudioKitRenderFrames, in the order it asks, each block once the
// streams it plays have decoded that far, so the same calls mix the same
// samples however fast the machine runs. Off again, the thread mixes at
// real-time pace from then on. A system on another output keeps the setting
// for a no-sound output it falls back to.
FMOD_RESULT AudioKitSetNoSoundStepped(FMOD::System* system, bool stepped);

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
