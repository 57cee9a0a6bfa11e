// The scripted sequences of particular scenes: the closing level that
// brings the story to its end, the character that closes a level group
// with an achievement, and the callback components that the cut-scenes'
// animation clips call by name.
//
// LevelEventSequence (the closing level): on enable, unless the intro is
// skipped or the hero came through gate 903, the gate routine opens item
// 904's portal (2 s), with the hint shown first when the ending was seen;
// otherwise the routine runs closed (0.1 s) and no hint shows. WalkToEnd
// walks the hero to the end and lets the story piece show entry 9002 when
// every item was collected, else 9001. A story end whose piece shows 9001
// or 9002 runs the ending to the closing scene (the music stopped and 4 s
// more only when an item is missing); any other story end does nothing.
//
// CharacterAnimatorDriver closes a level group once per scene: Trigger
// plays the close state once and marks the group finished; Finish (only
// while the scene is settled) ends the hero's gesture, applies the
// ObjectByHeroState, shows the HUD and reports the group's achievement
// (groups 1 to 8). When the group was finished before, the close state
// shows at its end at once and nothing triggers.
//
// HeroAnimatorBridge, HeroSoundEvents and OverlayBubbleTrigger hold three
// callbacks each (handlers chained in the order added, an empty one
// skipped; the notice panel replaces the sound events' third) and fade the
// hero in (colour 0.2 to 1 over 1 s, alpha over 0.7 s) where their clips
// say so.
//
// The world's pieces are reached through the sequences' table
// (SequenceHelpers.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct CameraTargetSwitch;
struct HintObject;
struct HeroFrameFreeze;
namespace QuarnEngine
{
struct SpriteRenderer;
}

extern const char* const kHudHideEvent;             // "HudHide"
extern const char* const kHudShowEvent;             // "HudShow"
extern const char* const kCharacterClosedEvent;     // "CharacterClosed"
extern const char* const kCharacterFinishedEvent;   // "CharacterFinished"
extern const char* const kCharacterReleaseEvent;    // "CharacterRelease"
extern const char* const kCharacterCueEvent;        // "CharacterCueA"
extern const char* const kEndingState;              // "Ending"
extern const char* const kClosingScene;             // "Closing"
extern const char* const kCharacterCloseState;      // "Close"
extern const char* const kCharacterHintKey;         // "hint_character"
extern const char* const kBridgeSceneState;         // "Scene"
extern const char* const kSaveShowHideMessage;      // "HideAllGroups"
extern const char* const kSaveShowTweenMessage;     // "StartValueTween"
extern const char* const kMoverStartMessage;        // "StartMove"
extern const char* const kSceneAchievementA;        // "scene_bridge"
extern const char* const kSceneAchievementB;        // "scene_sound"
extern const char* const kSceneAchievementC;        // "scene_bubble"

inline constexpr int32_t kEndingEntryMissing = 9001;
inline constexpr int32_t kEndingEntryAll = 9002;
inline constexpr int32_t kEndingItem = 904;
inline constexpr int32_t kEndingSkipGate = 903;

// The achievement of a level group (1 to 8); null for any other group.
const char* CharacterGroupAchievement(int32_t group);

struct LevelEventSequence : QuarnEngine::MonoBehaviour
{
    Bool skipIntro;
    ManagedObject* savePoint;
    QuarnEngine::Component* saveShow;
    float saveShowSeconds;
    QuarnEngine::Component* mover;
    float moverSeconds;
    QuarnEngine::Component* storyPiece;
    CameraTargetSwitch* cameraSwitch;
    HintObject* hintObject;
    QuarnEngine::GameObject* shownObject;
    QuarnEngine::SpriteRenderer* shownSprite;
    QuarnEngine::Transform* walkTarget;
    QuarnEngine::Component* requirementShow;
    QuarnEngine::Animator* animator;

    void Awake();
    void OnEnable();
    void OnDisable();
    void WalkToEnd();
    void SetShown(Bool on);
    void Show();
    void Hide();
    void StopMusic();
    System::Collections::IEnumerator* GateRoutine(Bool open);
    System::Collections::IEnumerator* HintRoutine();
    System::Collections::IEnumerator* WalkRoutine();
    System::Collections::IEnumerator* EndingRoutine();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct ObjectByHeroState : QuarnEngine::MonoBehaviour
{
    HeroFrameFreeze* heroFreeze;
    int32_t gateId;
    int32_t itemId;
    int32_t secondItemId;
    QuarnEngine::GameObject* target;

    void Start();
    void Apply();
};

struct CharacterAnimatorDriver : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    Bool done;
    ObjectByHeroState* heroState;
    Bool listening;

    void Start();
    void OnDisable();
    void PlayClose(Bool animate);
    void Trigger();
    void Finish();
    void SendCharacterEvent();
    void ApplyHeroState();
    // The hint zone's message: the zone left hides the hint bubble; entered,
    // the character's hint shows at the zone unless it has closed.
    void OnHintZone(ManagedObject* zone);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct HeroAnimatorBridge : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    QuarnEngine::Component* linked;  // ColliderSwitchObject
    QuarnEngine::Transform* marker;
    GameAction* callback1;
    GameAction* callback2;
    GameAction* callback3;

    void Start();
    void Begin(Bool skip);
    // Begin as a slot handler (the linked object's callback type).
    static void BeginSlot(HeroAnimatorBridge* self, Bool skip);
    void PlayScene();
    void Step1();
    void Step2();
    void End();
};

struct HeroSoundEvents : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;
    GameAction* callback1;
    GameAction* callback2;
    GameAction* callback3;

    void Play();
    void Step1();
    void Step2();
    void End();
    // The notice panel's handler replaces what callback 3 held.
    void SetCallback3(GameAction* handler);
};

struct OverlayBubbleTrigger : QuarnEngine::MonoBehaviour
{
    GameAction* callback1;
    GameAction* callback2;
    GameAction* callback3;

    // The scene starts: the animator on its object (when there is one)
    // plays kBridgeSceneState, the screen overlay is shown once and its
    // sound plays; its clip calls Step1 mid-scene and End at its end, which
    // hides the overlay again.
    void Play();
    void Step1();
    void Step2();
    void End();
};

// Adds a handler after those a callback holds (null adds nothing).
void AddSceneCallback(GameAction*& callback, GameAction* handler);
// The level-intro panel's hero fade-in over the seconds on both forms: the
// colour (0, 0, 0, 0) at once, then each frame red, green and blue
// Lerp(0.2, 1, t / seconds) and alpha Lerp(0, 1, t / (seconds - 0.3)).
System::Collections::IEnumerator* HeroFadeIn(float seconds);

QUARN_DECLARE_MANAGED_TYPE(LevelEventSequence);
QUARN_DECLARE_MANAGED_TYPE(ObjectByHeroState);
QUARN_DECLARE_MANAGED_TYPE(CharacterAnimatorDriver);
QUARN_DECLARE_MANAGED_TYPE(HeroAnimatorBridge);
QUARN_DECLARE_MANAGED_TYPE(HeroSoundEvents);
QUARN_DECLARE_MANAGED_TYPE(OverlayBubbleTrigger);

void AddEndingScriptClasses(mr::AssemblyBuilder& assembly);
