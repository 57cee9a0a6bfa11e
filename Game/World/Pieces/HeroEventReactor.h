// HeroEventReactor: a level script between the hub, the hero's carried
// tokens and the level flow. On NextChapter the game goes on to the next
// chapter's first level; on CharacterCueA the hero's tokens fade out;
// MimicCue and two types no one posts are listened to and do nothing. When
// it starts it fades out and stops the game audio's ambience player (the
// clip player beside the music) and posts MusicStart unless `musicRunning`.
// Level animations and scene callbacks call it to lay the hero's tokens
// out, show them on the preview or fade them (SetTokenDisplay), and to stop
// the hero's acceleration.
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
