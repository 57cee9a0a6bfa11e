// LinkedPiece: the interactive piece the hero carries among its children.
// Besides what every piece does it gathers: while the hero's action runs a
// circle (the piece's own sprite, scaled so that its half width is the
// current gather radius) grows around the hero from 0 to the piece's reach
// in one second; when the action ends every holder inside the circle that
// may give hands over all its tokens, top token included. The tokens fly
// into the piece's layout (1.0 s flights after a random delay), the holders
// are emptied and unsolved, and the circle shrinks away at 3 units a
// second. An aborted action fades the circle out instead (0.4 s, growing by
// a third of the alpha lost) and gathers nothing.
//
// The carried tokens are given on like any piece's tokens, handed to the
// hero's carrier one at a time (GetCarried, FinishTransfer), shown on a
// preview panel, laid out again or faded out by level scripts.
//
// The hero reaches the gathering through its piece table (HeroParts.h),
// whose entries LinkedPieceHeroServices answers for a LinkedPiece (and
// skips for any other piece); the player installs it with the world's
// table. A piece without a layout keeps what it gathers under its holder.
//
// Main thread only: tween messages and arrival callbacks come from the
// tween engine during the frame.
#pragma once

#include <cstdint>

#include "Game/World/Pieces/InteractivePiece.h"

namespace QuarnEngine
{
struct Coroutine;
}
struct HeroPieceServices;
struct WorldTouchController;

extern const char* const kNoticeRequiredHolder;  // "notice_required_holder"
extern const char* const kLinkedPieceNoControllerText;  // "LinkedPiece: a holder-tagged collider has no world touch controller with a piece: " + name

struct LinkedPiece : InteractivePiece
{
    QuarnEngine::Component* indicator;
    TokenPreviewPanel* preview;
    float gatherRadius;
    System::Collections::Generic::List<ManagedObject*>* foundHolders;  // WorldTouchController
    Bool levelPending;
    Bool gatheredSpecial;
    QuarnEngine::Coroutine* fadeRoutine;

    // The piece's lists, levelPending set.
    static void Construct(ManagedObject* self);
    // The sprite renderer and the layout; no filter.
    void Awake();
    // Init, then the circle hidden.
    void Start();

    // Radius 0 and local scale zero.
    void ResetScale();
    // The override: scale one when on, reset when off, then the piece's own.
    static void HighlightSlot(InteractivePiece* self, Bool on);
    void ClearPending() { levelPending = Bool::From(false); }

    void BeginAction();
    void EndAction();
    void ResetAction();
    // The value tweens' step: the radius and the circle's scale
    // (r / reach, r / reach, 0.3); zero while the piece has no reach.
    void SetGatherRadius(float radius);
    // The shrink's end: hidden (the piece's own un-highlight) once the
    // radius is back at 0.
    void OnShrinkDone();
    void SetIndicatorShown(Bool on);

    // The first token placed in the layout, or null.
    SpriteStateSwitcher* GetCarried();
    // The layout's first token taken out of it and out of the list: whether
    // it was listed; false when the layout held none.
    Bool FinishTransfer();
    void RefreshLinks();
    void ShowPreview();
    void LayOutTokens();
    void FadeOutTokens();

    // The holders in the circle that may give (foundHolders), and one
    // ShowNotice when required holders of a completed level were met.
    void FindHolders();
    void Gather();
    // The arrival of a gathered token; a token no longer listed (the list
    // was cleared meanwhile) changes nothing.
    void OnTokenGathered(SpriteStateSwitcher* token);
};

QUARN_DECLARE_MANAGED_TYPE(LinkedPiece);

void AddLinkedPieceClasses(mr::AssemblyBuilder& assembly);
// The hero's piece table over LinkedPiece (entries do nothing for a piece of
// another class).
const HeroPieceServices& LinkedPieceHeroServices();
