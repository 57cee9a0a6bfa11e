// HeroEventReactor glues hub events to the hero's tokens and the level
// flow: NextChapter leaves for the next chapter's first level,
// CharacterCueA fades the hero's tokens; it also subscribes to MimicCue and
// two unused types, which it ignores. Start() fades and stops the ambience
// player (game audio's second clip player) and posts MusicStart when
// musicRunning is false. SetTokenDisplay and StopHeroAcceleration are the
// entry points for level animations and scene callbacks.
//
// The hero is the level controller's; without one (or with a piece that is
// not the hero's gathering piece) the token operations do nothing. Main
// thread only; hub dispatch is synchronous.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

extern const char* const kReactorNoChapterText;  // "HeroEventReactor: the level table has no entry for chapter " + number

struct HeroEventReactor : QuarnEngine::MonoBehaviour
{
    Bool musicRunning;
    int32_t displayState;

    void Start();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void StopLoopPlayer();
    void RequestMusic();
    // The level state's target level = the first level of the chapter after
    // the current level's, then the level is left toward it; a missing
    // chapter entry logs kReactorNoChapterText and changes nothing.
    void GoToNextChapter();
    void FadeHeroTokens();
    // 0 lays the tokens out, 1 shows the preview, any other state fades
    // them; the state is kept.
    void SetTokenDisplay(int32_t state);
    void StopHeroAcceleration();
};

QUARN_DECLARE_MANAGED_TYPE(HeroEventReactor);

void AddHeroEventReactorClasses(mr::AssemblyBuilder& assembly);
