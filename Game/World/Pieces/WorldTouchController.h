// WorldTouchController: the script component of every touchable level
// object, a holder of tokens that the player selects by touch and the hero
// serves. It owns the first InteractivePiece among its children and turns
// the InteractivePiece's events into its state and into hub events: a holder whose top
// slot receives a token is solved (ObjectSolved), one that loses it again is
// unsolved (ObjectUnsolved). Touches arrive through the object's
// TouchTarget: a press selects the holder, pressing another holder while it
// is pressed gives its tokens there when the InteractivePiece's rules allow, and
// touching it again posts MarkTransform.
//
// Pointing: when the pressed holder (or the pressed hero, Hero.h) finds a
// holder under the other press that takes its tokens, DropTargetShown is
// posted with that holder before the give; that holder's release (the
// finger lifted off it) posts DropTargetCleared once after it (the
// drop-target marker's hub events, Story/DropTargetMarker.h).
//
// A press on a holder that is not solved while its tokens are still in
// flight switches every touch target off until the InteractivePiece settles; the
// input comes back on at once when nothing is in flight, and when the
// holder is disabled or destroyed while it waits.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct CircleCollider2D;
struct Renderer;
struct ParticleSystem;
struct SpriteRenderer;
}
namespace System
{
struct EventArgs;
}
struct InteractivePiece;
struct TokenPreviewPanel;
struct TouchTarget;

extern const char* const kSolvedSignPrefix;          // "Signs/"
extern const char* const kSolvedSignSpecial;         // "SolvedSpecial"
extern const char* const kSolvedSignPlain;           // "SolvedPlain"
extern const char* const kDestroyBonusEffectMethod;  // "DestroyBonusEffect"
extern const char* const kAutoContinueMethod;        // "AutoContinue"

struct WorldTouchController : QuarnEngine::MonoBehaviour
{
    int32_t id;
    int32_t groupNumber;
    int32_t initialTokenCount;
    int32_t initialKind;
    Bool isRequired;
    Bool isBonus;
    int32_t blockLevel;
    int32_t signalId;
    Bool autoContinue;
    QuarnEngine::SpriteRenderer* solvedSign;
    QuarnEngine::Component* completionObject;
    QuarnEngine::Component* bonusDecor;
    QuarnEngine::Renderer* baseRenderer;
    TokenPreviewPanel* preview;
    QuarnEngine::ParticleSystem* effect;
    QuarnEngine::GameObject* marker;
    QuarnEngine::GameObject* bonusEffectPrefab;
    QuarnEngine::GameObject* bonusEffect;
    InteractivePiece* piece;
    Bool solved;
    Bool completionSuppressed;
    Bool started;
    Bool createdAtRunTime;
    QuarnEngine::CircleCollider2D* circleCollider;
    TouchTarget* touchTarget;
    Bool selectPending;
    // Run time: this holder was shown as the drop target and its release
    // has not cleared it yet.
    Bool dropTargetShown;

    static void Construct(ManagedObject* self);
    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void OnDestroy();

    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);

    // The touch target's four notifications.
    void OnTouchPressed();
    void OnTouchRepeated();
    void OnTouchReleased();
    void OnOtherTargetPressed();

    void Select();
    void SetHintHighlight(Bool on);
    Bool CanBeTargeted();
    void SetSortingBase(int32_t level);
    void SetEffectShown(Bool on);
    void SetMarkerShown(Bool on);
    void ShowSolvedSign();
    void SetTouchEnabled(Bool on);
    void SetColliderEnabled(Bool on);
    // Touch on and lock flags 0, or touch off and lock flags 3.
    void SetTouchable(Bool on);
    int32_t GetPieceLockFlags();
    void SetPieceLockFlags(int32_t flags);
    Bool IsSolved() { return solved; }
    Bool IsCreatedAtRunTime() { return createdAtRunTime; }
    void SetCreatedAtRunTime(Bool value) { createdAtRunTime = value; }
    void SuppressCompletionObject() { completionSuppressed = Bool::From(true); }

    // The InteractivePiece's four events.
    void OnPieceTopFilled(ManagedObject* sender, System::EventArgs* args);
    void OnPieceEmptied(ManagedObject* sender, System::EventArgs* args);
    void OnPieceSettled(ManagedObject* sender, System::EventArgs* args);
    void OnPieceReceiving(ManagedObject* sender, System::EventArgs* args);

    // The holder under the world point on "PieceLayer", tagged as a
    // holder; null otherwise.
    static WorldTouchController* PickAt(float x, float y);
    // The pointing's hub event: DropTargetShown with the target, which
    // posts DropTargetCleared at its next release.
    static void ShowDropTarget(WorldTouchController* target);
    // Unsolved: the sign faded out, the preview hidden, the effect and the
    // marker off; ObjectUnsolved and ChannelOff only when it was solved.
    void Unsolve();
    Bool TryAutoContinue(Bool useDelay);
    void AutoContinue();
    void SpawnBonusEffect();
    void DestroyBonusEffect();
    void ResetState();
    void HideRequiredHint();
};

QUARN_DECLARE_MANAGED_TYPE(WorldTouchController);

void AddWorldTouchControllerClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the holders (GameServices.h).
void InstallWorldTouchControllerEntries(struct GameWorldServices& table);
