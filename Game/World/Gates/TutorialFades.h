// The tutorial sprite fades: small script components that drive the hint
// graphics of tutorial moments. They fade hint sprites in and out, step
// guide sequences (CanvasGroupSequence::ShowStep) and switch the HUD's
// action button with the hub event HudActionEnabled (a boxed int32: 1 on,
// 0 off). Most react to TokensGathered, posted when the hero's piece has
// gathered tokens, and read the hero's token count
// (Hero::GetPieceTokenCount of the level controller's hero; 0 without one).
//
// Every fade lasts 0.5 s and runs as a coroutine of the component
// (FadeUtil::FadeSprite); hiding at once is FadeUtil::SetSpriteShown. A
// sprite counts as visible when its alpha is above 0.9, and a fade-out is
// only started for a visible sprite. The hub listeners join on enable and
// leave on disable; start-time steps run once, reactions on every event.
// A sprite or sequence the scene left empty is skipped.
//
//   HeroEventListener   start: steps secondSequence, then firstSequence;
//                       TokensGathered with 2 or more tokens: steps
//                       thirdSequence, HUD action off.
//   SpriteFadeOnEvent   start: steps sequence; every TokensGathered: the
//                       hint fades out (when visible), HUD action off.
//   SpriteFadeOnEventB  start: steps sequence; TokensGathered with 2 or
//                       more tokens: the hint fades out (when visible),
//                       steps nextSequence, HUD action off.
//   SpriteFadeByHero    start: both sprites hidden at once, then faded in;
//                       TokensGathered by the count: 1 the second fades
//                       out, 2 the first, 3 both (first, then second), its
//                       pair shown, the hero's control off with its move
//                       kept, HUD action off; any other count nothing.
//                       PairClosed of its own pair: control back (the move
//                       stopped) and sequence stepped.
//   FadeOnEvent         on enable both sprites hidden at once; StoryEnded
//                       of a story piece told with line set 0 while not
//                       flagged: both fade in; ActorFlagChanged: flagged
//                       follows the flag, and a flag set while the scene is
//                       ready fades both out.
//   SequentialFader     start: every sprite hidden at once; ShowFor(key)
//                       (called by name) fades in the sprite at the key's
//                       index in keys, when there is one.
//
// Story pieces are read through the reader below. Main thread only; hub
// dispatch is synchronous.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct SpriteRenderer;
}
struct CanvasGroupSequence;
struct ShowHidePair;

inline constexpr float kTutorialFadeSeconds = 0.5f;
// A sprite above this alpha is visible.
inline constexpr float kTutorialVisibleAlpha = 0.9f;
inline constexpr int32_t kTutorialTokensForNext = 2;
inline constexpr int32_t kTutorialTokensForPair = 3;

struct HeroEventListener : QuarnEngine::MonoBehaviour
{
    CanvasGroupSequence* firstSequence;
    CanvasGroupSequence* secondSequence;
    CanvasGroupSequence* thirdSequence;

    void OnEnable();
    void OnDisable();
    void Start();
    void OnTokensGathered();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SpriteFadeOnEvent : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* hintSprite;
    CanvasGroupSequence* sequence;

    void OnEnable();
    void OnDisable();
    void Start();
    void OnTokensGathered();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SpriteFadeOnEventB : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* hintSprite;
    CanvasGroupSequence* sequence;
    CanvasGroupSequence* nextSequence;

    void OnEnable();
    void OnDisable();
    void Start();
    void OnTokensGathered();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SpriteFadeByHero : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* firstSprite;
    QuarnEngine::SpriteRenderer* secondSprite;
    CanvasGroupSequence* sequence;
    ShowHidePair* pair;

    void OnEnable();
    void OnDisable();
    void Start();
    void OnTokensGathered();
    void OnPairClosed(ManagedObject* closed);

    // TokensGathered, PairClosed.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct FadeOnEvent : QuarnEngine::MonoBehaviour
{
    QuarnEngine::SpriteRenderer* firstSprite;
    QuarnEngine::SpriteRenderer* secondSprite;
    Bool flagged;

    void OnEnable();
    void OnDisable();
    void OnStoryEnded(ManagedObject* teller);
    // The receiver of ActorFlagChanged.
    void OnActorFlagChanged(ManagedObject* sender);

    // StoryEnded.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct SequentialFader : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<QuarnEngine::SpriteRenderer*>* sprites;
    System::Collections::Generic::List<ManagedObject*>* keys;

    // The two lists, empty.
    static void Construct(ManagedObject* self);
    void Start();
    void ShowFor(ManagedObject* key);
};

// The line set a story piece told, for FadeOnEvent: the story pieces'
// class installs the reader (false when the object is no story piece).
// With none installed no object counts as a story piece.
typedef bool (*StoryPieceLineSetReader)(ManagedObject* storyTeller, int32_t* lineSet);
void SetStoryPieceLineSetReader(StoryPieceLineSetReader reader);
StoryPieceLineSetReader GetStoryPieceLineSetReader();

QUARN_DECLARE_MANAGED_TYPE(HeroEventListener);
QUARN_DECLARE_MANAGED_TYPE(SpriteFadeOnEvent);
QUARN_DECLARE_MANAGED_TYPE(SpriteFadeOnEventB);
QUARN_DECLARE_MANAGED_TYPE(SpriteFadeByHero);
QUARN_DECLARE_MANAGED_TYPE(FadeOnEvent);
QUARN_DECLARE_MANAGED_TYPE(SequentialFader);

void AddTutorialFadeClasses(mr::AssemblyBuilder& assembly);
