// QuarnEngine.AudioBehaviour and QuarnEngine.AudioSource as scripts see
// them: thin wrappers of the source's internal calls (the engine's
// AudioSource answers them). So far the playing state and the clip. Main
// thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedAssets.h"

namespace QuarnEngine
{
struct AudioBehaviour : Behaviour {};

struct AudioSource : AudioBehaviour
{
    // Internal calls.
    Bool get_isPlaying();
    AudioClip* get_clip();
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioSource);

namespace quarnapi
{
void AddAudioSourceClasses(mr::AssemblyBuilder& assembly);
}
