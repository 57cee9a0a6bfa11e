// Asset classes scripts load by type (Resources.Load): QuarnEngine.AudioClip,
// with its two script callbacks (its members are in ManagedAudioSource.h).
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// The callbacks of a clip whose samples a script makes: the reader fills the
// array it is given, the other hears the new play position.
struct PCMReaderCallback : mr::DelegateOf<void, ManagedArrayOf<float>*> {};
struct PCMSetPositionCallback : mr::DelegateOf<void, int32_t> {};

struct AudioClip : Object
{
    PCMReaderCallback* pcmReaderCallback;
    PCMSetPositionCallback* pcmSetPositionCallback;

    // Internal calls.
    float get_length();
    int32_t get_samples();
    int32_t get_frequency();

    // Called by the engine by name; each does nothing without its callback.
    void InvokePCMReaderCallback_Internal(ManagedArrayOf<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::PCMReaderCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::PCMSetPositionCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioClip);

namespace quarnapi
{
void AddAssetClasses(mr::AssemblyBuilder& assembly);
}
