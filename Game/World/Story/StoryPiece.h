// The level objects that tell the game's lines: StoryPiece (beside a
// skeleton-rig character, RigCharacter.h) and StoryTeller (no character).
//
// Both show a prompt while the hero is near; the command key E (hub
// KeyCommand, code 101) while the prompt is active starts the story: the
// hero stops and loses control, and the lines of one story entry of the
// story table (set 0, 1 or 2 of the entry's line-key prefixes, line n keyed
// prefix + n) are shown one by one in a text bubble, each touch release (or
// Space, code 32) advancing one line (AdvanceLine). After the last line the
// hero gets control back, the story is recorded as seen in the save and
// StoryEnded is posted with the StoryPiece as data. Each advance posts
// StoryStarted (first) or StoryLineNext, then StoryLineShown.
//
// A StoryPiece walks the hero to its stand point (1.4 units outside the
// character's anchor of its side), plays the character's talk and reaction
// animations, and reads two line texts, kStoryDirectionOne and
// kStoryDirectionTwo (exactly), as stage directions: the character acts and
// the next line follows kStoryDirectionSeconds later without a tap. An
// empty line logs kStoryEmptyLineText and waits. Stories started from a
// prompt alternate between line sets 0 and 1 through the text bubbles'
// class-wide flag.
//
// The text bubbles and the screen overlay are the interface's, reached
// through its table (GameServices.h); without those entries no bubble is
// found (the lines advance unseen) and no overlay shows. The screen overlay
// is shown before the first line is advanced, so that a story that ends
// within its own start (a missing entry, an empty set) hides what it showed.
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

struct RigStateByLevel;
struct StoryEntry;
struct TouchPickRouter;
namespace QuarnEngine::UI
{
struct UIComponent;
}

extern const char* const kStoryDirectionOne;        // "[act1]"
extern const char* const kStoryDirectionTwo;        // "[act2]"
extern const char* const kStoryLineSound;           // "StoryLine"
extern const char* const kStoryContinueMethod;      // "ContinueAfterDirection"
extern const char* const kStoryTellerBeginMethod;   // "BeginTalk"
extern const char* const kStoryWalkRoutineName;     // "WalkToStandPoint"
extern const char* const kStoryMissingText;         // "StoryPiece: no story entry for id {0}"
extern const char* const kStoryEmptyLineText;       // "StoryPiece: an empty story line"
extern const char* const kStoryNoHeroBoxText;       // "StoryPiece: the hero has no solid box collider"
extern const char* const kStoryNoRequirementListText; // "StoryTeller: no requirement list"
extern const char* const kStoryShowPromptMethod;    // "ShowPrompt"
extern const char* const kStoryHidePromptMethod;    // "HidePrompt"

inline constexpr int32_t kStoryKeyStart = 101;  // E
inline constexpr int32_t kStoryKeyAdvance = 32;  // Space
inline constexpr float kStoryStandOffset = 1.4f;
inline constexpr float kStorySideOffset = 1.08f;
inline constexpr float kStoryDirectionSeconds = 2.0f;
inline constexpr float kStoryFlagWalkDelay = 2.0f;
inline constexpr float kStoryTellerBeginDelay = 0.1f;
inline constexpr int32_t kStoryRequirementBase = 7000;

struct StoryPiece : QuarnEngine::MonoBehaviour
{
    Bool keyEndsStory;
    RigStateByLevel* character;
    QuarnEngine::Component* tapArea;
    QuarnEngine::Component* detectArea;
    QuarnEngine::UI::UIComponent* prompt;
    Bool promptDisabled;
    int32_t storyId;
    Bool storyShown;
    QuarnEngine::Component* bubble;  // the interface's TextBubble
    Bool telling;
    Bool advanceEnabled;
    int32_t lineIndex;
    Bool useOverlay;
    int32_t lineSet;
    StoryEntry* entry;
    TouchPickRouter* router;
    Bool startHidden;
    // Run time: the walk coroutine while it runs.
    System::Collections::IEnumerator* walkRoutine;
    // Run time: set once Start has run; an enable after it rejoins the hub
    // (Start joins the first time, OnDisable leaves).
    Bool started;
    // Run time: the line count of the set being told, counted when its
    // first line is shown (or when the entry or set changed since), not at
    // every advance.
    int32_t lineCount;
    int32_t countedSet;
    StoryEntry* countedEntry;

    // telling, advanceEnabled and useOverlay set; the router made.
    static void Construct(ManagedObject* self);
    void Start();
    void OnEnable();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void PlayStory(StoryEntry* story, int32_t set, Bool placeBubble, Bool overlay);
    void SetTelling(Bool value) { telling = value; }
    void SetAdvanceEnabled(Bool value) { advanceEnabled = value; }
    void SetTapAreaEnabled(Bool enabled);
    void DisableInteraction();
    void EnableInteraction();
    void UpdatePrompt(int32_t mode);
    void PlaceTapArea(Bool flip);
    QuarnEngine::Vector3 GetStandPoint();
    void MoveBy(QuarnEngine::Vector3 delta);
    void StartFromPrompt();
    void ArmStory();
    void ResumeIfActive();
    int32_t GetLineSet() { return lineSet; }
    StoryEntry* GetEntry() { return entry; }
    int32_t GetLineIndex() { return lineIndex; }
    Bool IsBlocking() { return Bool::From(false); }
    void OnRefresh() {}

    void BeginTalk(Bool walk);
    void StartTalkPose(Bool placeBubble);
    void AdvanceLine();
    void EndStory();
    void BeginFromCue();
    void RunStageDirection(ManagedString* text);
    void ContinueAfterDirection();
    void SetLinkedObjectsActive(Bool active);
    System::Collections::IEnumerator* WalkToStandPoint(float delay, Bool walkAlways);
    void StartWalk(float delay, Bool walkAlways);
    void OnTouchReleased(QuarnEngine::Vector2 point);
    void OnActorFlagChanged(ManagedObject* sender);
    void ShowPrompt(ManagedObject* unused) { UpdatePrompt(0); }
    void HidePrompt(ManagedObject* unused) { UpdatePrompt(1); }
    void HideBubble();
    // The bubble's x offset of the character's side.
    float SideOffset();
};

struct StoryTeller : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* detectArea;
    QuarnEngine::UI::UIComponent* prompt;
    Bool promptDisabled;
    int32_t storyId;
    QuarnEngine::Component* bubble;
    Bool telling;
    int32_t lineIndex;
    int32_t lineSet;
    StoryEntry* entry;
    TouchPickRouter* router;
    Bool tapAdvance;
    // Run time: as StoryPiece's.
    Bool started;
    int32_t lineCount;
    int32_t countedSet;
    StoryEntry* countedEntry;

    // telling set; the router made.
    static void Construct(ManagedObject* self);
    void Start();
    void OnEnable();
    void OnDisable();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    void ShowStory(StoryEntry* story, int32_t set);
    void TellByRequirements();
    void UpdatePrompt(int32_t mode);
    void ArmStory();
    Bool IsBlocking() { return Bool::From(false); }
    void OnRefresh() {}

    void BeginTalk();
    // The actor flag's delayed start: the talk, while a story is still armed.
    void BeginTalkIfTelling();
    void AdvanceLine();
    void EndStory();
    void OnTouchReleased(QuarnEngine::Vector2 point);
    void OnActorFlagChanged(ManagedObject* sender);
    void ShowPrompt(ManagedObject* unused) { UpdatePrompt(0); }
    void HidePrompt(ManagedObject* unused) { UpdatePrompt(1); }
    void SetLinkedObjectsActive(Bool active);
};

QUARN_DECLARE_MANAGED_TYPE(StoryPiece);
QUARN_DECLARE_MANAGED_TYPE(StoryTeller);

void AddStoryPieceClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the story components (GameServices.h): the
// level builder's values, the story test of the camera's focus switch; and
// the tutorial fades' reader of a StoryPiece's line set.
void InstallStoryPieceEntries(struct GameWorldServices& table);
void InstallStoryPieceLineSetReader();
// The level exporter's kind of an object that carries a StoryPiece or a
// storyteller (otherwise `otherwise`), and its element record's values
// (the story id as the StoryPiece's key; the teller's story id, prompt switch
// and trigger id, -1 without an enabled, non-empty actor flag).
int32_t StoryElementKind(QuarnEngine::GameObject* object, int32_t otherwise);
bool ReadStoryElement(QuarnEngine::GameObject* object, ManagedObject* record);
