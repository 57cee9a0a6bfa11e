// StoryStepController: the level script that stages a level's story: a
// character (through its story piece, StoryPiece.h) talks to the hero in
// two scenes, three show-hide pairs appear and are closed by the player,
// and the hero walks off the level at the end.
//
// Its progress is one step per level in PerLevelState, reset to 0 each time
// it is enabled: 0 -> 2 (SequenceFinished: the intro pair shown) -> 3 (the
// intro pair closed) -> 4 (the opening routine, started by its name from the
// scene: story 1011 set 0 without overlay, the character's special loop,
// 1.5 s, the talk pair's behaviour on and the hero walked to it) -> 5 (the
// talk pair closed in step 4: story 101 set 2 with the overlay) -> 6 (a
// story ended in step 5: the hero's control back, the exit pair shown, the
// piece no longer talked to) -> 7 (the exit pair closed: the hero walks to
// (100, 0)). Only the moves into 5 and 6 check the step they come from. A
// story ending releases the screen overlay, and in step 0 gives the hero
// its control back. The character's cues: B its reaction 2, A the hero's
// piece's tokens faded out, C the hero walked to the meeting point, the
// character turned to side 2 and story 101 told 2 s later. Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct ShowHidePair;
struct StoryPiece;

extern const char* const kStepOpeningRoutineName;  // "OpeningRoutine"

inline constexpr int32_t kStepOpeningStoryId = 1011;
inline constexpr int32_t kStepTalkStoryId = 101;
inline constexpr float kStepOpeningWait = 1.5f;
inline constexpr float kStepTalkWait = 2.0f;
inline constexpr float kStepExitX = 100.0f;

struct StoryStepController : QuarnEngine::MonoBehaviour
{
    ShowHidePair* introPair;
    QuarnEngine::Component* meetingPoint;
    ShowHidePair* talkPair;
    ShowHidePair* exitPair;
    StoryPiece* storyPiece;

    void OnEnable();
    void OnDisable();
    void ResetStep();
    static int32_t GetStep();
    static void SetStep(int32_t step);

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void OnPairClosed(ShowHidePair* pair);
    void StartSecondTalk();
    void OnStoryEnded();
    void OnSequenceFinished();
    System::Collections::IEnumerator* OpeningRoutine();
    System::Collections::IEnumerator* ReactRoutine();
    System::Collections::IEnumerator* WalkAndTalkRoutine();
};

QUARN_DECLARE_MANAGED_TYPE(StoryStepController);

void AddStoryStepControllerClasses(mr::AssemblyBuilder& assembly);
