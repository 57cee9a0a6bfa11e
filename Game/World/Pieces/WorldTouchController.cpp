/*
 * Joins a touchable holder on the level to the InteractivePiece below it: touch notifications
 * become selection, gives and hub messages, and the piece's events become the solved state with
 * its sign, effect and marker. OnEnable binds the touch target and Start binds the piece before
 * filling it, so events raised by the filling are handled too. A press on a piece with tokens
 * still pending switches touch input off until the piece settles, and the paths that disable or
 * destroy the holder switch it on again. OnPieceTopFilled sets the solved state; Unsolve and
 * AutoContinue take it back. Other game code reaches holders and pieces through the table entries,
 * which accept an object of a wrong class or a dead one and then do nothing or give a neutral
 * answer.
 */
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/Tween/TweenSupport.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LevelElements.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"

using System::Collections::Generic::List;

const char* const kSolvedSignPrefix = "Signs/";
const char* const kSolvedSignSpecial = "SolvedSpecial";
const char* const kSolvedSignPlain = "SolvedPlain";
// These two names serve both Invoke and the method registration, which keeps the timed calls and
// the registered methods in step.
const char* const kDestroyBonusEffectMethod = "DestroyBonusEffect";
const char* const kAutoContinueMethod = "AutoContinue";

namespace
{
const float kHolderSignFadeSeconds = 0.5f;
const float kHolderAutoContinueDelay = 0.5f;
const float kHolderBonusEffectSeconds = 1.0f;
// Both locks together: the piece neither gives nor accepts tokens.
const int32_t kHolderAllLocks = kPieceNoGather | kPieceRefusesTokens;

ManagedString* HolderText(const char* text) { return mr::StringFromUtf8(text); }

void HolderSendWithData(const char* key, ManagedObject* data)
{
    EventHub::Instance()->SendWithData(WorldEventType(key), data);
}

ManagedObject* BoxedInt(int32_t value)
{
    return mr::ValueBox(mr::ClassOf<int32_t>(), &value);
}

// With no hooks installed, or no entry for this question, the scene counts as ready, so the solved
// effect does not depend on somebody supplying one.
bool HolderSceneReady()
{
    const LevelFeedbackHooks* hooks = GetLevelFeedbackHooks();
    return hooks == nullptr || hooks->isSceneReady == nullptr || hooks->isSceneReady();
}

// Gives 0 for a layer name that is not known, which callers treat as no layer at all. Layer 8
// gives 256.
int32_t WorldLayerMask(const char* key)
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(HolderText(worldnames::TextOf(worldnames::Layers(), key)));
    return layer >= 0 && layer < 32 ? static_cast<int32_t>(1u << layer) : 0;
}

bool OnConsumeLayer(float x, float y)
{
    const int32_t mask = WorldLayerMask("ConsumeLayer");
    return mask != 0 && QuarnEngine::Physics2D::OverlapPoint(QuarnEngine::Vector2(x, y), mask) != nullptr;
}

// Covers a dead or absent piece as well, so callers may go on to use the piece when this is true.
bool HoldsTokens(InteractivePiece* piece)
{
    return tweensupport::IsAlive(piece) && piece->TokenCount() > 0;
}

// Touch target notifications and InteractivePiece events, bound to the controller.
void PressedEntry(WorldTouchController* self) { self->OnTouchPressed(); }
// Plain functions with the controller as their first argument, the form DelegateFromFunction binds
// to a target. They pass straight on to the member functions.
void RepeatedEntry(WorldTouchController* self) { self->OnTouchRepeated(); }
void ReleasedEntry(WorldTouchController* self) { self->OnTouchReleased(); }
void SupersededEntry(WorldTouchController* self) { self->OnOtherTargetPressed(); }
void TopFilledEntry(WorldTouchController* self, ManagedObject* sender, System::EventArgs* args) { self->OnPieceTopFilled(sender, args); }
void EmptiedEntry(WorldTouchController* self, ManagedObject* sender, System::EventArgs* args) { self->OnPieceEmptied(sender, args); }
void SettledEntry(WorldTouchController* self, ManagedObject* sender, System::EventArgs* args) { self->OnPieceSettled(sender, args); }
void ReceivingEntry(WorldTouchController* self, ManagedObject* sender, System::EventArgs* args) { self->OnPieceReceiving(sender, args); }

// Makes a new delegate on each call. Removing a handler therefore depends on delegates matching by
// target and function, not by being the same object.
GameAction* TouchEntry(WorldTouchController* self, void (*entry)(WorldTouchController*))
{
    return mr::DelegateFromFunction<GameAction>(self, entry);
}

PieceEventHandler* PieceEntry(WorldTouchController* self, void (*entry)(WorldTouchController*, ManagedObject*, System::EventArgs*))
{
    return mr::DelegateFromFunction<PieceEventHandler>(self, entry);
}

void SubscribePiece(WorldTouchController* self, InteractivePiece* piece)
{
    piece->AddTopFilled(PieceEntry(self, &TopFilledEntry));
    piece->AddEmptied(PieceEntry(self, &EmptiedEntry));
    piece->AddSettled(PieceEntry(self, &SettledEntry));
    piece->AddReceiving(PieceEntry(self, &ReceivingEntry));
}

// Must name the same four handlers as SubscribePiece; one left out here would keep a destroyed
// controller bound to the piece.
void UnsubscribePiece(WorldTouchController* self, InteractivePiece* piece)
{
    piece->RemoveTopFilled(PieceEntry(self, &TopFilledEntry));
    piece->RemoveEmptied(PieceEntry(self, &EmptiedEntry));
    piece->RemoveSettled(PieceEntry(self, &SettledEntry));
    piece->RemoveReceiving(PieceEntry(self, &ReceivingEntry));
}

// The input a waiting press switched off comes back on.
void EndPendingSelect(WorldTouchController* self)
{
    // Does nothing unless this holder has a waiting press, so disabling one holder does not switch
    // on input that something else has switched off.
    if (!self->selectPending.IsTrue())
        return;
    self->selectPending = Bool::From(false);
    TouchTarget::SetInputEnabled(Bool::From(true));
}

void FadeSign(WorldTouchController* self, bool show)
{
    StartPieceSpriteFade(self, self->solvedSign, show, kHolderSignFadeSeconds);
}

// --- The world's table entries ---

WorldTouchController* AsHolder(ManagedObject* object)
{
    // The cast turns away other classes and the alive test turns away destroyed objects, so the
    // entries below need a single null check.
    WorldTouchController* holder = mr::As<WorldTouchController>(object);
    return tweensupport::IsAlive(holder) ? holder : nullptr;
}

InteractivePiece* AsPiece(ManagedObject* object)
{
    InteractivePiece* piece = mr::As<InteractivePiece>(object);
    return tweensupport::IsAlive(piece) ? piece : nullptr;
}

// The result tells whether the object is a live holder; traits is left untouched when it is not.
bool HolderReadTraits(ManagedObject* object, GameLevelObjectTraits* traits)
{
    WorldTouchController* holder = AsHolder(object);
    if (holder == nullptr)
        return false;
    const QuarnEngine::Vector3 at = holder->get_transform()->get_position();
    *traits = GameLevelObjectTraits{holder->id, holder->isRequired.IsTrue(), holder->isBonus.IsTrue(), holder->blockLevel, at.x, at.y};
    return true;
}
void HolderSetTouchEnabled(ManagedObject* object, bool on)
{
    if (WorldTouchController* holder = AsHolder(object))
        holder->SetTouchEnabled(Bool::From(on));
}
void HolderSetColliderEnabled(ManagedObject* object, bool on)
{
    if (WorldTouchController* holder = AsHolder(object))
        holder->SetColliderEnabled(Bool::From(on));
}
void HolderSetTouchable(ManagedObject* object, bool on)
{
    if (WorldTouchController* holder = AsHolder(object))
        holder->SetTouchable(Bool::From(on));
}
void HolderSetHintHighlight(ManagedObject* object, bool on)
{
    if (WorldTouchController* holder = AsHolder(object))
        holder->SetHintHighlight(Bool::From(on));
}
bool HolderCarried(QuarnEngine::GameObject* object)
{
    return tweensupport::IsAlive(object) && object->GetComponent<WorldTouchController>() != nullptr;
}
// Two answers: the result says whether the object carries a controller, and canBeTargeted, which
// may be null, gets that controller's verdict.
bool HolderAnswer(QuarnEngine::GameObject* object, bool* canBeTargeted)
{
    WorldTouchController* holder = tweensupport::IsAlive(object) ? object->GetComponent<WorldTouchController>() : nullptr;
    if (holder == nullptr)
        return false;
    if (canBeTargeted != nullptr)
        *canBeTargeted = holder->CanBeTargeted().IsTrue();
    return true;
}
// What the level state stores of a holder: its InteractivePiece's counts when it
// stores, its starting kind and count when it restores; a holder made
// during play keeps its position.
bool HolderDescribe(ManagedObject* object, GameLevelObjectFacts* facts)
{
    WorldTouchController* holder = AsHolder(object);
    if (holder == nullptr)
        return false;
    const QuarnEngine::Vector3 at = holder->get_transform()->get_position();
    *facts = GameLevelObjectFacts{holder->id,          tweensupport::IsAlive(holder->piece) ? holder->piece : nullptr,
                                  holder->createdAtRunTime.IsTrue(), holder->initialKind,
                                  holder->initialTokenCount, at.x, at.y, HolderGroupIdOf(holder)};
    return true;
}
// The level builder's restored state: the holder starts with it (set before
// the holder's start).
void HolderSetState(ManagedObject* object, int32_t itemCount, int32_t stateCode)
{
    if (WorldTouchController* holder = AsHolder(object))
    {
        holder->initialTokenCount = itemCount;
        holder->initialKind = stateCode;
    }
}
// An object that is not a live piece gives 0, the same answer as a piece that carries nothing
// special.
int32_t PieceKindCarried(ManagedObject* object)
{
    InteractivePiece* piece = AsPiece(object);
    return piece != nullptr ? piece->CarriesSpecial() : 0;
}
int32_t PieceListedCount(ManagedObject* object)
{
    InteractivePiece* piece = AsPiece(object);
    return piece != nullptr ? piece->TokenCount() : 0;
}
int32_t PieceTopCount(ManagedObject* object)
{
    InteractivePiece* piece = AsPiece(object);
    return piece != nullptr ? piece->TopTokenCount() : 0;
}
void PieceClear(ManagedObject* object)
{
    if (InteractivePiece* piece = AsPiece(object))
        piece->ClearTokens();
}
}  // namespace

// --- Messages ---

void WorldTouchController::Construct(ManagedObject* self)
{
    // The id starts at -1, so a holder that was given none cannot be mistaken for the one with id
    // 0.
    static_cast<WorldTouchController*>(self)->id = -1;
}

void WorldTouchController::Awake()
{
    // The piece sits on a child object, so it has to exist before this component wakes. The
    // collider is looked up on the holder itself and may be absent.
    piece = get_gameObject()->FindComponentInChildren<InteractivePiece>();
    circleCollider = get_gameObject()->GetComponent<QuarnEngine::CircleCollider2D>();
}

void WorldTouchController::OnEnable()
{
    QuarnEngine::GameObject* object = get_gameObject();
    // Looked up or added before the call to SetTouchEnabled below, which goes through this field
    // when it switches on.
    touchTarget = object->GetComponent<TouchTarget>();
    if (touchTarget == nullptr)
        touchTarget = object->AddComponent<TouchTarget>();
    touchTarget->touchEnabled = Bool::From(true);
    // An enable after a disable must not add the handlers twice.
    touchTarget->RemovePressed(TouchEntry(this, &PressedEntry));
    touchTarget->RemoveReleased(TouchEntry(this, &ReleasedEntry));
    touchTarget->RemoveSuperseded(TouchEntry(this, &SupersededEntry));
    touchTarget->RemoveRepeated(TouchEntry(this, &RepeatedEntry));
    touchTarget->AddPressed(TouchEntry(this, &PressedEntry));
    touchTarget->AddReleased(TouchEntry(this, &ReleasedEntry));
    touchTarget->AddSuperseded(TouchEntry(this, &SupersededEntry));
    touchTarget->AddRepeated(TouchEntry(this, &RepeatedEntry));
    SetTouchEnabled(Bool::From(true));
}

void WorldTouchController::OnDisable()
{
    // The press has to be ended here: touch input is switched off for everything, and a disabled
    // holder might not see the settled event that would restore it.
    EndPendingSelect(this);
    SetTouchEnabled(Bool::From(false));
}

void WorldTouchController::Start()
{
    // Stays false while the tokens are set up, so a piece that is already complete at the start of
    // the level is marked solved without its bonus effect.
    started = Bool::From(false);
    if (tweensupport::IsAlive(piece))
    {
        // Subscribed before the setup, or the events raised by placing the first tokens would be
        // lost.
        SubscribePiece(this, piece);
        piece->SetupTokens(initialTokenCount, initialKind);
    }
    if (tweensupport::IsAlive(bonusDecor))
        bonusDecor->get_gameObject()->SetActive(isBonus);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // Level 0 or below leaves the sorting orders as the scene has them.
    if (blockLevel > 0)
        SetSortingBase(blockLevel);
    started = Bool::From(true);
    SetMarkerShown(Bool::From(HoldsTokens(piece)));
}

void WorldTouchController::OnDestroy()
{
    EndPendingSelect(this);
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    // Tests the bare pointer and not whether the piece is alive, so the handlers also come off a
    // piece that was destroyed before its controller.
    if (piece != nullptr)
        UnsubscribePiece(this, piece);
}

// --- Hub ---

List<ManagedString*>* WorldTouchController::GetEventTypes(ManagedObject*)
{
    // Has to list the same types as the cases in HandleEvent.
    return WorldEventTypes({"LevelCompleted"});
}

void WorldTouchController::HandleEvent(ManagedObject* self, GameEvent* event)
{
    WorldTouchController* holder = static_cast<WorldTouchController*>(self);
    ManagedString* type = event != nullptr ? event->GetEventType() : nullptr;
    if (type == nullptr)
        return;
    // The list of cases is shared by the holders and built at the first event. A type's position
    // in it is its case number, and IndexOf gives -1 for the others.
    WorldEventStatics& statics = mr::StaticsOf<WorldTouchController, WorldEventStatics>();
    if (statics.eventCases == nullptr)
    {
        statics.eventCases = mr::New<List<ManagedString*>>();
        statics.eventCases->Add(WorldEventType("LevelCompleted"));
    }
    // The completion object appears at the end of the level unless it was suppressed for this
    // holder.
    if (statics.eventCases->IndexOf(type) == 0 && tweensupport::IsAlive(holder->completionObject) && !holder->completionSuppressed.IsTrue())
        holder->completionObject->get_gameObject()->SetActive(Bool::From(true));
}

// --- Touch ---

void WorldTouchController::OnTouchPressed()
{
    if (HoldsTokens(piece))
    {
        // A solved piece is selected at once, even with tokens still pending.
        if (solved.IsTrue())
            Select();
        else if (piece->pendingCount > 0)
        {
            // Tokens are still on their way, so the selection waits for OnPieceSettled. Input goes
            // off meanwhile to keep another press from coming in between.
            selectPending = Bool::From(true);
            TouchTarget::SetInputEnabled(Bool::From(false));
        }
        else
            Select();
    }
    // Sent for an empty holder too, and for a press that has to wait; in that case OnPieceSettled
    // sends it again once the selection is made.
    HolderSendWithData("TargetSelected", get_gameObject());
}

// An empty holder has nothing to mark, so a repeated press on it is ignored.
void WorldTouchController::OnTouchRepeated()
{
    if (HoldsTokens(piece))
        HolderSendWithData("MarkTransform", get_transform());
}

void WorldTouchController::OnTouchReleased()
{
    if (tweensupport::IsAlive(piece))
        piece->SetHighlighted(Bool::From(false));
    selectPending = Bool::From(false);
    HolderSendWithData("TargetDeselected", get_gameObject());
    LevelController::Instance()->selectedHeroPiece = nullptr;
    // The flag is lowered before the message goes out, so one shown drop target is cleared once.
    if (dropTargetShown.IsTrue())
    {
        dropTargetShown = Bool::From(false);
        EventHub::Instance()->Send(WorldEventType("DropTargetCleared"));
    }
}

void WorldTouchController::ShowDropTarget(WorldTouchController* target)
{
    target->dropTargetShown = Bool::From(true);
    HolderSendWithData("DropTargetShown", target);
}

// Runs on the holder that was pressed before, when the press moves on to another target. It reads
// the new target from the level controller, so that has to be set before this notification.
void WorldTouchController::OnOtherTargetPressed()
{
    TouchTarget* pressed = LevelController::Instance()->pressedTarget;
    if (!tweensupport::IsAlive(pressed) || !tweensupport::IsAlive(piece))
        return;
    const QuarnEngine::Vector3 at = pressed->get_transform()->get_position();
    // The press is resolved by position through PickAt, so a target that is not on the piece layer
    // or lacks the holder tag receives nothing. Landing on this holder itself is ignored too.
    WorldTouchController* target = PickAt(at.x, at.y);
    if (target == nullptr || target == this || !tweensupport::IsAlive(target->piece))
        return;
    // CheckGive decides and has the reason for a refusal. Two refusals are shown to the player, a
    // wrong kind and a target already filled; the others pass without a notice.
    switch (piece->CheckGive(target->piece))
    {
    case kGiveAllowed:
        // Announced before the give, so the drop target is known when the piece events caused by
        // the tokens arrive.
        ShowDropTarget(target);
        piece->GiveTo(target->piece);
        break;
    case kGiveKindMismatch:
        LevelController::Instance()->ShowKindNotice(piece->CarriesSpecial());
        break;
    case kGiveTopFilled:
        LevelController::Instance()->ShowBlockedNotice();
        break;
    default:
        break;
    }
}

// --- Selection and look ---

void WorldTouchController::Select()
{
    // Uses the piece unchecked, so callers make sure of it first; OnTouchPressed does so through
    // HoldsTokens.
    piece->SetHighlighted(Bool::From(true));
    LevelController::Instance()->selectedHeroPiece = piece;
}

void WorldTouchController::SetHintHighlight(Bool on)
{
    if (!tweensupport::IsAlive(piece))
        return;
    // A pressed holder with tokens already shows its highlight for the selection. The hint leaves
    // it alone in both directions, as switching the hint off would also remove the selection's
    // highlight.
    if (tweensupport::IsAlive(touchTarget) && touchTarget->IsPressed().IsTrue() && HoldsTokens(piece))
        return;
    piece->SetHint(on);
    piece->SetHighlighted(on);
}

Bool WorldTouchController::CanBeTargeted()
{
    // A holder with tokens can be chosen at any time. An empty one is of use only as the place to
    // give to, so it needs a selected piece within its reach.
    if (HoldsTokens(piece))
        return Bool::From(true);
    InteractivePiece* selected = AsPiece(LevelController::Instance()->selectedHeroPiece);
    if (selected == nullptr || !tweensupport::IsAlive(piece))
        return Bool::From(false);
    const QuarnEngine::Vector3 at = selected->get_transform()->get_position();
    // The distance is judged from this piece with its own radius, not with that of the selected
    // one.
    return piece->IsWithinReach(at.x, at.y, piece->radius);
}

// Spreads the parts over neighbouring orders so they overlap correctly. Level 5 gives the preview
// 4, the base 5, the tokens and the solved sign 6, and the effect 7. The level is stored because
// the settled and receiving events work out token orders from it later.
void WorldTouchController::SetSortingBase(int32_t level)
{
    blockLevel = level;
    if (tweensupport::IsAlive(piece))
        piece->SetTokensSortingOrder(level + 1);
    if (tweensupport::IsAlive(baseRenderer))
        baseRenderer->set_sortingOrder(level);
    if (tweensupport::IsAlive(preview))
        preview->SetSortingOrder(level - 1);
    if (tweensupport::IsAlive(solvedSign))
        solvedSign->set_sortingOrder(level + 1);
    if (tweensupport::IsAlive(effect))
        if (QuarnEngine::Renderer* renderer = effect->GetComponent<QuarnEngine::Renderer>())
            renderer->set_sortingOrder(level + 2);
}

void WorldTouchController::SetEffectShown(Bool on)
{
    if (!tweensupport::IsAlive(effect))
        return;
    // Activated before Play, because a particle system on an inactive object does not start.
    effect->get_gameObject()->SetActive(on);
    if (on.IsTrue())
        effect->Play();
}

void WorldTouchController::SetMarkerShown(Bool on)
{
    if (tweensupport::IsAlive(marker))
        marker->SetActive(on);
}

void WorldTouchController::ShowSolvedSign()
{
    if (!tweensupport::IsAlive(solvedSign))
        return;
    // The sign's object is switched on first, so that the fade has something visible to work on.
    solvedSign->get_gameObject()->SetActive(Bool::From(true));
    FadeSign(this, true);
}

// --- Touch switching ---

void WorldTouchController::SetTouchEnabled(Bool on)
{
    // Switching on uses the cached target, while switching off looks the component up on the
    // object and so also works before OnEnable has filled the field. The collider follows in both
    // cases.
    if (on.IsTrue())
    {
        if (tweensupport::IsAlive(touchTarget))
            touchTarget->touchEnabled = Bool::From(true);
    }
    else if (TouchTarget* target = get_gameObject()->GetComponent<TouchTarget>())
        target->touchEnabled = Bool::From(false);
    if (tweensupport::IsAlive(circleCollider))
        circleCollider->set_enabled(on);
}

// Leaves the touch target's own flag as it is, so physics can be switched apart from touch.
void WorldTouchController::SetColliderEnabled(Bool on)
{
    if (tweensupport::IsAlive(circleCollider))
        circleCollider->set_enabled(on);
}

// Switches touch and the piece's locks together. Switching on clears the flags completely,
// including those set through SetPieceLockFlags.
void WorldTouchController::SetTouchable(Bool on)
{
    SetTouchEnabled(on);
    if (tweensupport::IsAlive(piece))
        piece->lockFlags = on.IsTrue() ? 0 : kHolderAllLocks;
}

int32_t WorldTouchController::GetPieceLockFlags() { return tweensupport::IsAlive(piece) ? piece->lockFlags : 0; }

// Replaces the flags as a whole; a caller that wants to change one has to combine it with
// GetPieceLockFlags.
void WorldTouchController::SetPieceLockFlags(int32_t flags)
{
    if (tweensupport::IsAlive(piece))
        piece->lockFlags = flags;
}

// --- Piece events ---

void WorldTouchController::OnPieceTopFilled(ManagedObject*, System::EventArgs* args)
{
    // The event may come with other arguments or without text; the key is then an empty string, so
    // the messages below get a string and not null.
    TextEventArgs* textArgs = mr::As<TextEventArgs>(args);
    ManagedString* key = textArgs != nullptr && textArgs->text != nullptr ? textArgs->text : HolderText("");
    // Set before TryAutoContinue, which refuses a holder that is not solved.
    solved = Bool::From(true);
    if (tweensupport::IsAlive(solvedSign))
    {
        solvedSign->get_gameObject()->SetActive(Bool::From(true));
        // A special piece loads Signs/SolvedSpecial and other pieces Signs/SolvedPlain. If the
        // image cannot be loaded, the sign keeps the one it has.
        const std::string path =
            std::string(kSolvedSignPrefix) + (tweensupport::IsAlive(piece) && piece->CarriesSpecial() != 0 ? kSolvedSignSpecial : kSolvedSignPlain);
        if (QuarnEngine::Sprite* image = QuarnEngine::Resources::Load<QuarnEngine::Sprite>(HolderText(path.c_str())))
            solvedSign->set_sprite(image);
        FadeSign(this, true);
    }
    // A holder about to be consumed returns here: the solved message, the channel, the bonus and
    // the effect below do not apply to it. This path is taken for the key of an arriving top and
    // not for other ways of being filled.
    if (autoContinue.IsTrue() && mr::StringToUtf8(key) == kKeyTopArrived && TryAutoContinue(Bool::From(true)).IsTrue())
        return;
    EventHub::Instance()->SendFrom(WorldEventType("ObjectSolved"), this, key);
    // Channels are numbered from 1; 0 or less means the holder drives none.
    if (signalId > 0)
        EventHub::Instance()->SendFrom(WorldEventType("ChannelOn"), BoxedInt(signalId), key);
    // Held back until Start has finished, so restored or preset pieces do not set off the bonus
    // effect.
    if (isBonus.IsTrue() && started.IsTrue())
        SpawnBonusEffect();
    if (HolderSceneReady())
        SetEffectShown(Bool::From(true));
    SetMarkerShown(Bool::From(HoldsTokens(piece)));
}

void WorldTouchController::OnPieceEmptied(ManagedObject*, System::EventArgs*)
{
    if (tweensupport::IsAlive(preview))
        preview->Hide();
    SetMarkerShown(Bool::From(false));
}

// The tokens have come to rest, so the preview and sorting orders are brought up to date before a
// waiting press is completed.
void WorldTouchController::OnPieceSettled(ManagedObject*, System::EventArgs*)
{
    if (tweensupport::IsAlive(preview))
        preview->ShowTokens(piece->GetTokens(), Bool::From(true));
    piece->SetTokensSortingOrder(blockLevel + 2);
    // Completes the press that OnTouchPressed left waiting: selection first, then input back on,
    // then the message again, now with the piece selected.
    if (selectPending.IsTrue())
    {
        Select();
        EndPendingSelect(this);
        HolderSendWithData("TargetSelected", get_gameObject());
    }
}

void WorldTouchController::OnPieceReceiving(ManagedObject*, System::EventArgs*)
{
    // Raised to blockLevel + 2 while tokens come in, the same order that OnPieceSettled sets at
    // the end, so the order does not change on arrival.
    piece->RaiseTokensSortingOrder(blockLevel + 2);
    HolderSendWithData("LevelObjectAnnounced", this);
}

// --- Other operations ---

WorldTouchController* WorldTouchController::PickAt(float x, float y)
{
    // Finds the holder at a world point, or null when the layer is not known, nothing is hit, or
    // the hit lacks the holder tag. The tag is needed because other objects may share the layer.
    const int32_t mask = WorldLayerMask("PieceLayer");
    if (mask == 0)
        return nullptr;
    QuarnEngine::Collider2D* hit = QuarnEngine::Physics2D::OverlapPoint(QuarnEngine::Vector2(x, y), mask);
    if (hit == nullptr || !hit->CompareTag(HolderText(worldnames::TextOf(worldnames::Tags(), "HolderTag"))).IsTrue())
        return nullptr;
    return hit->get_gameObject()->GetComponent<WorldTouchController>();
}

void WorldTouchController::Unsolve()
{
    // Remembered before the flag is cleared. The messages go out only for a holder that was
    // solved, while the look below is reset in either case, so a repeated call sends nothing
    // twice.
    const bool wasSolved = solved.IsTrue();
    solved = Bool::From(false);
    if (tweensupport::IsAlive(solvedSign))
        FadeSign(this, false);
    if (wasSolved)
    {
        HolderSendWithData("ObjectUnsolved", this);
        if (signalId > 0)
            HolderSendWithData("ChannelOff", BoxedInt(signalId));
    }
    if (tweensupport::IsAlive(preview))
        preview->Hide();
    SetEffectShown(Bool::From(false));
    SetMarkerShown(Bool::From(false));
}

// True means that the holder is consumed, now or after 0.5 s. It has to be solved, stand on the
// consume layer and carry nothing special; otherwise nothing is changed.
Bool WorldTouchController::TryAutoContinue(Bool useDelay)
{
    if (!solved.IsTrue())
        return Bool::From(false);
    // The holder's own position is tested as a point, so what counts is whether its centre lies on
    // the consume layer.
    const QuarnEngine::Vector3 at = get_transform()->get_position();
    if (!OnConsumeLayer(at.x, at.y))
        return Bool::From(false);
    if (tweensupport::IsAlive(piece) && piece->CarriesSpecial() != 0)
        return Bool::From(false);
    if (useDelay.IsTrue())
        Invoke(HolderText(kAutoContinueMethod), kHolderAutoContinueDelay);
    else
        AutoContinue();
    return Bool::From(true);
}

void WorldTouchController::AutoContinue()
{
    EventHub::Instance()->Send(WorldEventType("HolderConsumed"));
    if (tweensupport::IsAlive(piece))
        piece->ScatterTokens();
    // Runs after the tokens have been scattered and returns the emptied holder to its unsolved
    // look.
    Unsolve();
    // If the player still holds the press, the highlight of the selection would stay on a piece
    // whose tokens are gone.
    if (tweensupport::IsAlive(touchTarget) && touchTarget->IsPressed().IsTrue() && tweensupport::IsAlive(piece))
        piece->SetHighlighted(Bool::From(false));
}

void WorldTouchController::SpawnBonusEffect()
{
    // One effect at a time: a second call while the first is alive does nothing, and neither does
    // a holder without a prefab.
    if (!tweensupport::IsAlive(bonusEffectPrefab) || tweensupport::IsAlive(bonusEffect))
        return;
    bonusEffect = quarnapi::CastEngineObject<QuarnEngine::GameObject>(QuarnEngine::Object::Instantiate(bonusEffectPrefab));
    if (bonusEffect == nullptr)
        return;
    // Parented first, so that the zero position places the effect on the holder and it moves along
    // with it.
    bonusEffect->get_transform()->SetParent(get_transform());
    bonusEffect->get_transform()->set_localPosition(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
    Invoke(HolderText(kDestroyBonusEffectMethod), kHolderBonusEffectSeconds);
}

void WorldTouchController::DestroyBonusEffect()
{
    if (tweensupport::IsAlive(bonusEffect))
        QuarnEngine::Object::Destroy(bonusEffect);
    // Cleared at once, so that SpawnBonusEffect can make a new effect later.
    bonusEffect = nullptr;
}

// Takes the holder out of play: highlight, preview, sign, effect and marker go off and touch is
// disabled. The solved flag is left alone and no message is sent, unlike in Unsolve.
void WorldTouchController::ResetState()
{
    StopAllCoroutines();
    if (tweensupport::IsAlive(piece))
        piece->SetHighlighted(Bool::From(false));
    if (tweensupport::IsAlive(preview))
    {
        preview->Hide();
        // The reference is dropped as well, so later piece events no longer bring the preview
        // back.
        preview = nullptr;
    }
    if (tweensupport::IsAlive(solvedSign))
        FadeSign(this, false);
    if (tweensupport::IsAlive(effect))
        effect->get_gameObject()->SetActive(Bool::From(false));
    SetMarkerShown(Bool::From(false));
    SetTouchEnabled(Bool::From(false));
}

void WorldTouchController::HideRequiredHint()
{
    // Acts for a required holder that is still unsolved; for the others the bubble is left as it
    // is.
    if (!isRequired.IsTrue() || solved.IsTrue())
        return;
    const GameUiServices* ui = GetGameUiServices();
    if (ui != nullptr && ui->hideHintBubble != nullptr)
        ui->hideHintBubble();
}

// --- Registration ---

namespace
{
// The entries are given by position: the handler first, then the list of event types.
const EventListenerVTable kWorldTouchAsListener = {&WorldTouchController::HandleEvent, &WorldTouchController::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(WorldTouchController)
{
    using namespace gamecore;
    typedef WorldTouchController W;
    const uint32_t kScene = kFieldAttrPublic;
    builder.Name("", "WorldTouchController").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&W::Construct);
    builder.Field("id", &W::id, kScene).Field("groupNumber", &W::groupNumber, kScene);
    builder.Field("initialTokenCount", &W::initialTokenCount, kScene).Field("initialKind", &W::initialKind, kScene);
    builder.Field("isRequired", &W::isRequired, kScene).Field("isBonus", &W::isBonus, kScene);
    builder.Field("blockLevel", &W::blockLevel, kScene).Field("signalId", &W::signalId, kScene);
    builder.Field("autoContinue", &W::autoContinue, kScene).Field("solvedSign", &W::solvedSign, kScene);
    builder.Field("completionObject", &W::completionObject, kScene).Field("bonusDecor", &W::bonusDecor, kScene);
    builder.Field("baseRenderer", &W::baseRenderer, kScene).Field("preview", &W::preview, kScene);
    builder.Field("effect", &W::effect, kScene).Field("marker", &W::marker, kScene);
    builder.Field("bonusEffectPrefab", &W::bonusEffectPrefab, kScene).Field("bonusEffect", &W::bonusEffect);
    builder.Field("piece", &W::piece).Field("solved", &W::solved).Field("completionSuppressed", &W::completionSuppressed);
    builder.Field("started", &W::started).Field("createdAtRunTime", &W::createdAtRunTime);
    builder.Field("circleCollider", &W::circleCollider).Field("touchTarget", &W::touchTarget);
    builder.Field("selectPending", &W::selectPending);
    // Marked as not serialized, since a shown drop target belongs to the current touch and not to
    // the saved scene.
    builder.Field("dropTargetShown", &W::dropTargetShown, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kWorldTouchAsListener);
    builder.Method("Awake", &W::Awake, kGamePrivate).Method("OnEnable", &W::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &W::OnDisable, kGamePrivate).Method("Start", &W::Start, kGamePrivate);
    builder.Method("OnDestroy", &W::OnDestroy, kGamePrivate);
    builder.Method("OnTouchPressed", &W::OnTouchPressed, kGamePrivate).Method("OnTouchRepeated", &W::OnTouchRepeated, kGamePrivate);
    builder.Method("OnTouchReleased", &W::OnTouchReleased, kGamePrivate);
    builder.Method("OnOtherTargetPressed", &W::OnOtherTargetPressed, kGamePrivate);
    builder.Method("Select", &W::Select, kGamePublic).Method("SetHintHighlight", &W::SetHintHighlight, kGamePublic);
    builder.Method("CanBeTargeted", &W::CanBeTargeted, kGamePublic).Method("SetSortingBase", &W::SetSortingBase, kGamePublic);
    builder.Method("SetEffectShown", &W::SetEffectShown, kGamePublic).Method("SetMarkerShown", &W::SetMarkerShown, kGamePublic);
    builder.Method("ShowSolvedSign", &W::ShowSolvedSign, kGamePublic).Method("SetTouchEnabled", &W::SetTouchEnabled, kGamePublic);
    builder.Method("SetColliderEnabled", &W::SetColliderEnabled, kGamePublic).Method("SetTouchable", &W::SetTouchable, kGamePublic);
    builder.Method("GetPieceLockFlags", &W::GetPieceLockFlags, kGamePublic).Method("SetPieceLockFlags", &W::SetPieceLockFlags, kGamePublic);
    builder.Method("IsSolved", &W::IsSolved, kGamePublic).Method("IsCreatedAtRunTime", &W::IsCreatedAtRunTime, kGamePublic);
    builder.Method("SetCreatedAtRunTime", &W::SetCreatedAtRunTime, kGamePublic);
    builder.Method("SuppressCompletionObject", &W::SuppressCompletionObject, kGamePublic);
    builder.Method("OnPieceTopFilled", &W::OnPieceTopFilled, kGamePrivate).Method("OnPieceEmptied", &W::OnPieceEmptied, kGamePrivate);
    builder.Method("OnPieceSettled", &W::OnPieceSettled, kGamePrivate).Method("OnPieceReceiving", &W::OnPieceReceiving, kGamePrivate);
    builder.Method("PickAt", &W::PickAt, kGamePublic).Method("Unsolve", &W::Unsolve, kGamePublic);
    // The timed methods are registered with the same constants that Invoke uses.
    builder.Method("TryAutoContinue", &W::TryAutoContinue, kGamePublic).Method(kAutoContinueMethod, &W::AutoContinue, kGamePublic);
    builder.Method("SpawnBonusEffect", &W::SpawnBonusEffect, kGamePublic);
    builder.Method(kDestroyBonusEffectMethod, &W::DestroyBonusEffect, kGamePublic);
    builder.Method("ResetState", &W::ResetState, kGamePublic).Method("HideRequiredHint", &W::HideRequiredHint, kGamePublic);
}

void AddWorldTouchControllerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WorldTouchController>();
}

// Fills in the holder and piece entries and leaves the rest of the table as it was, so other parts
// can add theirs before or after.
void InstallWorldTouchControllerEntries(GameWorldServices& table)
{
    table.pieceStateCode = &PieceKindCarried;
    table.pieceItemCount = &PieceListedCount;
    table.pieceSecondItemCount = &PieceTopCount;
    table.pieceClearItems = &PieceClear;
    table.readLevelObjectTraits = &HolderReadTraits;
    table.levelObjectSetTouchEnabled = &HolderSetTouchEnabled;
    table.levelObjectSetColliderEnabled = &HolderSetColliderEnabled;
    table.levelObjectSetTouchable = &HolderSetTouchable;
    table.levelObjectSetHintHighlight = &HolderSetHintHighlight;
    table.carriesLevelObject = &HolderCarried;
    table.worldTouchControllerAnswer = &HolderAnswer;
    table.describeLevelObject = &HolderDescribe;
    table.setLevelObjectState = &HolderSetState;
}
