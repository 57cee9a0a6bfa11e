// The player on Linux: the application controller on the windowed or the
// headless host plays the bundle's Data folder. The base class library joins
// the core library and the assemblies of managed code (the engine's API, its UI layer "QuarnEngine.UI.dll", the kits' "SkeletonKit.dll" and
// "Gestures.dll", the game's "Game.dll" with its behaviours and its world and the sample's script) are made loadable
// before the engine starts the managed runtime and its scripting manager. A
// command line the player refuses ends it before anything starts, with its
// message, the usage text and exit status 2; "-h" or "--help" prints the usage
// text and ends it with 0.
#include <cstdio>
#include <string>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Game/Core/GameFlow.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/Audio/SoundPlayer.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

namespace
{
// The level's feedback sounds go to the game's sound player when one is up:
// once through the pool, otherwise looping.
void PlayLevelSound(ManagedString* name, bool once)
{
    SoundPlayer* player = SoundPlayer::Instance();
    if (player == nullptr)
        return;
    if (once)
        player->PlaySfx(name);
    else
        player->PlayCount(name, -1);
}

// The scene counts as ready outside the game flow's scene changes.
bool LevelSceneReady()
{
    return GameFlow::Settings()->IsFirstScene().IsTrue();
}

// The hero's own sounds: on its object's audio source, and stopped there.
void PlayLevelSoundOn(QuarnEngine::GameObject* target, ManagedString* name)
{
    if (SoundPlayer* player = SoundPlayer::Instance())
        player->PlayOn(target, name);
}

void StopLevelSoundsOn(QuarnEngine::GameObject* target)
{
    if (SoundPlayer* player = SoundPlayer::Instance())
        player->StopAllOn(target);
}

const LevelFeedbackHooks kLevelFeedback = {&PlayLevelSound, &LevelSceneReady, &PlayLevelSoundOn, &StopLevelSoundsOn};
}  // namespace

int main(int argc, char** argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        std::fprintf(stderr, "Quarn: %s\n\n%s", error.c_str(), PlayerUsageText().c_str());
        return kPlayerExitBadCommandLine;
    }
    if (options.help)
    {
        std::fputs(PlayerUsageText().c_str(), stdout);
        return 0;
    }
    RegisterPlayerAssemblies();
    SetLevelFeedbackHooks(&kLevelFeedback);
#ifdef QUARN_OPENGLES_BEHIND_CLIENT
    // The test build of this program (QuarnGLESBehindClient): the OpenGL ES
    // device runs behind the device client, on the render thread with
    // "-force-gfx-mt", so its frames can be compared with the player's.
    SetGfxRenderersBehindClientForTesting(GetGfxRenderersBehindClient() | kGfxOpenGLESRendererBits);
#endif
    return RunPlayer(argc, argv, DefaultBundlePath(argc > 0 ? argv[0] : nullptr), options);
}
