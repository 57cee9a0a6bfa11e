// InteractivePiece: a holder of tokens. Every touchable level object owns one
// among its children and the hero carries one. A piece keeps a top slot of
// at most one token (the holder's goal: the first token given to or created
// in a piece with `hasTopSlot` fills it) and a list of tokens, laid out in
// the slots of an optional sorted child layout beside it (reached through
// the game UI's table, GameServices.h). Tokens move by whole lists: GiveTo
// hands every listed token to another piece, after CheckGive allowed it.
//
// The piece draws its state: the full or empty image, an appear effect
// (alpha and scale grow over 0.5 s) when highlighted, a stepped fade-in when
// selected, and a slow spin while either. Four events tell its owner what
// happened (handlers run in the order they were added; an event without
// handlers is not raised).
//
// TokenPreviewPanel lays a row of tokens out on its slots; PieceFilter
// restricts the kind of token a piece accepts.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Sprite;
struct SpriteRenderer;
}
struct SpriteStateSwitcher;

extern const char* const kTokenPrefabPath;   // "Pieces/Token" (under the prefab cache's folder)
extern const char* const kFullSpritePath;    // "Pieces/HolderFull"
extern const char* const kEmptySpritePath;   // "Pieces/HolderEmpty"
extern const char* const kKeyTopCreated;     // "TopCreated"
extern const char* const kKeyTopArrived;     // "TopArrived"
extern const char* const kPreviewNoSlotMessage; // "TokenPreviewPanel: the panel has no slot for its tokens"

// CheckGive's answers.
enum PieceGiveCode : int32_t
{
    kGiveAllowed = 0,
    kGiveBusy = 1,
    kGiveTargetRefuses = 2,
    kGiveNothing = 3,
    kGiveKindMismatch = 4,
    kGiveTopFilled = 5,
    kGiveOutOfReach = 6,
    kGiveScrolling = 8,
    // The target is the giving piece itself.
    kGiveToSelf = 9,
};

// Lock flags (the owner writes 0 or both).
enum PieceLockFlag : int32_t
{
    kPieceNoGather = 1,
    kPieceRefusesTokens = 2,
};

// An event argument carrying one text.
struct TextEventArgs : System::EventArgs
{
    ManagedString* text;
};

// The piece's events: (sender piece, argument).
struct PieceEventHandler : mr::DelegateOf<void, ManagedObject*, System::EventArgs*> {};

struct PieceFilter : QuarnEngine::MonoBehaviour
{
    int32_t requiredKind;
};

struct InteractivePiece;
// The piece's own virtual slot; a derived piece overrides it.
struct InteractivePieceVTable : mr::ObjectVTable
{
    void (*SetHighlighted)(InteractivePiece* self, Bool on);
};

struct InteractivePiece : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* holder;
    ManagedObject* layout;  // the sorted child layout, or null
    Bool hasTopSlot;
    QuarnEngine::SpriteRenderer* spriteRenderer;
    QuarnEngine::Sprite* fullSprite;
    QuarnEngine::Sprite* emptySprite;
    System::Collections::Generic::List<ManagedObject*>* tokens;     // SpriteStateSwitcher
    System::Collections::Generic::List<ManagedObject*>* topTokens;  // SpriteStateSwitcher, 0 or 1
    float reach;
    float radius;
    int32_t pendingCount;
    int32_t lockFlags;
    int32_t spinDirection;  // -1 none, 1 counter-clockwise (highlighted), 0 clockwise (selected)
    float spinSpeed;        // degrees per second
    Bool hint;
    PieceFilter* filter;
    Bool effectRunning;
    PieceEventHandler* onTopFilled;
    PieceEventHandler* onEmptied;
    PieceEventHandler* onSettled;
    PieceEventHandler* onReceiving;

    static void Construct(ManagedObject* self);
    void Awake();
    void Start();
    void Update();

    // Reach, radius (the circle collider then disabled), the two images,
    // un-highlighted, the spin speed.
    void Init();
    // Discards the lists and makes count new tokens of the kind: the first
    // fills the top slot when the piece has one (onTopFilled with
    // KeyTopCreated), the rest are listed (onSettled once); the layout's
    // slots are then pulled halfway toward its anchor.
    void SetupTokens(int32_t count, int32_t kind);
    // Takes tokens another piece gives: the first fills an empty top slot at
    // once, the others fly in after a random delay and are pending until
    // they arrive; onReceiving after the list.
    void ReceiveTokens(System::Collections::Generic::List<ManagedObject*>* list);
    // The listed tokens to the target (a copy of the list); this piece's
    // list emptied, nothing pending, onEmptied. A target equal to this piece
    // changes nothing.
    void GiveTo(InteractivePiece* target);
    // PieceGiveCode: the first condition that holds, in the order 9, 1, 3,
    // 4, 2, 6, 5, 8; else 0.
    int32_t CheckGive(InteractivePiece* target);
    Bool KindAccepted(InteractivePiece* target);
    int32_t CarriesSpecial();
    Bool IsWithinReach(float x, float y, float extra);
    void ClearTokens();
    void ScatterTokens();
    System::Collections::Generic::List<ManagedObject*>* GetAllTokens();
    void SetTokensSortingOrder(int32_t order);
    void RaiseTokensSortingOrder(int32_t order);

    int32_t TokenCount() { return tokens->get_Count(); }
    int32_t TopTokenCount() { return topTokens->get_Count(); }
    Bool IsBusy() { return Bool::From(pendingCount > 0); }
    System::Collections::Generic::List<ManagedObject*>* GetTokens() { return tokens; }
    float GetReach() { return reach; }
    float GetRadius() { return radius; }
    PieceFilter* GetFilter() { return filter; }
    int32_t GetLockFlags() { return lockFlags; }
    void SetLockFlags(int32_t flags) { lockFlags = flags; }
    Bool GetHint() { return hint; }
    void SetHint(Bool on) { hint = on; }

    // Through the virtual slot.
    void SetHighlighted(Bool on);
    // The piece's own highlight (the slot's entry).
    static void HighlightSlot(InteractivePiece* self, Bool on);
    void SetSelected(Bool on);
    void SetAlpha(float alpha);
    void PullSlots(Bool animated, float factor);
    void RestoreSlots();

    // Arrival callbacks of the tokens' flights. A listed token arriving
    // after ClearTokens (nothing pending) changes nothing.
    void OnTopTokenArrived(SpriteStateSwitcher* token);
    void OnTokenArrived(SpriteStateSwitcher* token);

    void AddTopFilled(PieceEventHandler* handler) { onTopFilled = mr::Combine(onTopFilled, handler); }
    void RemoveTopFilled(PieceEventHandler* handler) { onTopFilled = mr::Remove(onTopFilled, handler); }
    void AddEmptied(PieceEventHandler* handler) { onEmptied = mr::Combine(onEmptied, handler); }
    void RemoveEmptied(PieceEventHandler* handler) { onEmptied = mr::Remove(onEmptied, handler); }
    void AddSettled(PieceEventHandler* handler) { onSettled = mr::Combine(onSettled, handler); }
    void RemoveSettled(PieceEventHandler* handler) { onSettled = mr::Remove(onSettled, handler); }
    void AddReceiving(PieceEventHandler* handler) { onReceiving = mr::Combine(onReceiving, handler); }
    void RemoveReceiving(PieceEventHandler* handler) { onReceiving = mr::Remove(onReceiving, handler); }
};

struct TokenPreviewPanel : QuarnEngine::MonoBehaviour
{
    System::Collections::Generic::List<ManagedObject*>* slots;        // Transform
    System::Collections::Generic::List<ManagedObject*>* shownTokens;  // SpriteStateSwitcher
    QuarnEngine::SpriteRenderer* panelSprite;

    static void Construct(ManagedObject* self);
    void Awake() {}
    // The panel fades in; then each token i goes to slot i modulo the slot
    // count at its origin (faded in after 0.5 s plus up to 0.2 s when
    // fadeIn). A panel without a slot logs an error and places nothing.
    void ShowTokens(System::Collections::Generic::List<ManagedObject*>* list, Bool fadeIn);
    void Hide();
    void SetSortingOrder(int32_t order);
};

QUARN_DECLARE_MANAGED_TYPE(TextEventArgs);
QUARN_DECLARE_MANAGED_TYPE(PieceEventHandler);
QUARN_DECLARE_MANAGED_TYPE(PieceFilter);
QUARN_DECLARE_MANAGED_TYPE(InteractivePiece);
QUARN_DECLARE_MANAGED_TYPE(TokenPreviewPanel);

// A coroutine of the host fading the sprite renderer in or out over the
// seconds (FadeUtil's sprite fade).
void StartPieceSpriteFade(QuarnEngine::MonoBehaviour* host, QuarnEngine::SpriteRenderer* sprite, bool show, float seconds);

void AddInteractivePieceClasses(mr::AssemblyBuilder& assembly);
