// The sample script's playable graph: a generic mixer made through the
// director's handles, two inputs mixed by weight, and the handles after the
// mixer is destroyed (the mixer's at once, its inputs' when the director's
// next phase frees them).
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace director = QuarnEngine::Experimental::Director;

void SampleScript::ShowPlayables()
{
    if (mr::LookupInternalCall("QuarnEngine.Experimental.Director.GenericMixerPlayable::InternalCreate") == nullptr)
        return;
    const director::Playable mixer = director::GenericMixerPlayable::Create().handle;
    const director::Playable first = director::GenericMixerPlayable::Create().handle;
    const director::Playable second = director::GenericMixerPlayable::Create().handle;
    director::Playable::Connect(first, mixer, -1, -1);
    director::Playable::Connect(second, mixer, -1, -1);
    mixer.SetInputWeight(0, 0.25f);
    mixer.SetInputWeight(1, 0.75f);
    const int inputs = static_cast<int>(mixer.get_inputCount());
    const double weight0 = mixer.GetInputWeight(0);
    const double weight1 = mixer.GetInputWeight(1);
    mixer.Destroy();
    std::printf("SampleScript: a generic mixer of %d inputs at weights %g and %g; destroyed, the mixer is valid %s, "
                "its input valid %s until the director's next phase\n",
                inputs, weight0, weight1, mixer.IsValid().IsTrue() ? "True" : "False",
                first.IsValid().IsTrue() ? "True" : "False");
    std::fflush(stdout);
}
