/*
 * Runs the hero's gathering circle and the tokens it carries. BeginAction grows the circle with a
 * tween, EndAction gathers from the holders inside it and shrinks it, and ResetAction fades it out
 * without gathering. The tweens call back by method name into SetGatherRadius, which keeps
 * gatherRadius and the visible scale in step. Gather moves tokens over and counts their flights in
 * pendingCount; OnTokenGathered counts them down and announces the change after the last one. The
 * hero gets in through a table of plain functions, and the layout is reached through UI services
 * that may be absent.
 */
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/Tween/TweenSupport.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector3;

const char* const kNoticeRequiredHolder = "notice_required_holder";
const char* const kLinkedPieceNoControllerText = "LinkedPiece: a holder-tagged collider has no world touch controller with a piece: ";

namespace
{
const float kGrowSeconds = 1.0f;
// Passed to the tween as a speed, whereas growing uses a fixed duration, so how long the shrink
// lasts depends on the radius it starts from.
const float kShrinkSpeed = 3.0f;
const float kCircleDepthScale = 0.3f;
const float kAbortFadeSeconds = 0.4f;
const float kShrinkDoneRadius = 0.001f;
const float kFadeOutDelayMax = 2.0f;

ManagedString* LinkedText(const char* text) { return mr::StringFromUtf8(text); }

SpriteStateSwitcher* LinkedTokenAt(List<ManagedObject*>* list, int32_t index)
{
    return static_cast<SpriteStateSwitcher*>(list->get_Item(index));
}

// Tween arguments are one list of managed objects that mixes names and numbers, so a plain number
// has to be boxed before it can go in.
template<class T>
ManagedObject* LinkedBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

ManagedString* MessageName(const char* key) { return LinkedText(WorldMessage(key)); }

// A token goes to the layout's next slot; a piece without a layout keeps
// it under its holder (or its own transform).
void PlaceToken(LinkedPiece* piece, SpriteStateSwitcher* token)
{
    const GameUiServices* ui = GetGameUiServices();
    // The layout, the services and the entry itself must all be there; if one is missing, the
    // token is simply parented below.
    if (piece->layout != nullptr && ui != nullptr && ui->childLayoutAdd != nullptr)
    {
        ui->childLayoutAdd(piece->layout, token);
        return;
    }
    // The holder is optional and may have been destroyed; the piece's own transform is the last
    // resort.
    QuarnEngine::Transform* parent = tweensupport::IsAlive(piece->holder) ? piece->holder : piece->get_transform();
    token->get_transform()->SetParent(parent);
}

// Empties the layout's slots but leaves the piece's `tokens` list alone, so callers that rebuild
// the slots must deal with that list themselves.
void ClearLayout(LinkedPiece* piece)
{
    const GameUiServices* ui = GetGameUiServices();
    if (piece->layout != nullptr && ui != nullptr && ui->childLayoutClear != nullptr)
        ui->childLayoutClear(piece->layout);
}

// The abort's fade: alpha 1 -> 0 over 0.4 s while the circle grows by a
// third of the alpha lost; then hidden.
struct LinkedFadeOutRoutine : mr::Iterator
{
    // Set by ResetAction before the coroutine starts, because Step uses it unchecked. The other
    // two fields are filled in by the first step.
    LinkedPiece* piece;
    float startScale;
    float elapsed;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kLinkedFadeOutTable = {{}, &LinkedFadeOutRoutine::Step};

// Runs one frame of the fade per call. State 0 records the starting scale and falls into state 1,
// which repeats until the time is used up; -1 marks the end, and any later call just returns
// false.
Bool LinkedFadeOutRoutine::Step(mr::Iterator* self)
{
    LinkedFadeOutRoutine* routine = static_cast<LinkedFadeOutRoutine*>(self);
    LinkedPiece* piece = routine->piece;
    switch (routine->state)
    {
    case 0:
        routine->startScale = piece->get_transform()->get_localScale().x;
        routine->elapsed = 0.0f;
        routine->state = 1;
        [[fallthrough]];
    case 1:
        if (routine->elapsed < kAbortFadeSeconds)
        {
            // At 0.2 s of 0.4 s the alpha is 0.5 and the scale is the starting scale plus 0.5 / 3,
            // about 0.17. Time is added after drawing, so the first step shows alpha 1 and the
            // unchanged scale.
            const float a = QuarnEngine::Mathf::Lerp(1.0f, 0.0f, routine->elapsed / kAbortFadeSeconds);
            piece->SetAlpha(a);
            const float s = routine->startScale + (1.0f - a) / 3.0f;
            piece->get_transform()->set_localScale(Vector3(s, s, s));
            routine->elapsed += QuarnEngine::Time::get_deltaTime();
            routine->current = nullptr;
            return Bool::From(true);
        }
        routine->state = -1;
        routine->current = nullptr;
        // Cleared so that a later BeginAction does not try to stop a coroutine that has already
        // ended.
        piece->fadeRoutine = nullptr;
        piece->ResetScale();
        // Calls the base version directly, since the scale has just been reset and the override
        // would only do that again.
        InteractivePiece::HighlightSlot(piece, Bool::From(false));
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// Lets the arrival delegate call a member function: the delegate binds a plain function that takes
// the piece as its first argument.
void OnTokenGatheredEntry(LinkedPiece* piece, SpriteStateSwitcher* token) { piece->OnTokenGathered(token); }

// Puts this class's HighlightSlot in the highlight slot of the virtual table, so a call through
// the base type reaches it.
const InteractivePieceVTable kLinkedPieceTable = {{}, &LinkedPiece::HighlightSlot};

// --- The hero's piece table ---

LinkedPiece* AsLinked(InteractivePiece* piece)
{
    // Gives null for a piece of another class and for a destroyed one. The table's functions below
    // all pass through here, so for such a piece they do nothing or answer null or false.
    LinkedPiece* linked = mr::As<LinkedPiece>(piece);
    return tweensupport::IsAlive(linked) ? linked : nullptr;
}
void HeroPieceBegin(InteractivePiece* piece)
{
    if (LinkedPiece* linked = AsLinked(piece))
        linked->BeginAction();
}
void HeroPieceEnd(InteractivePiece* piece)
{
    if (LinkedPiece* linked = AsLinked(piece))
        linked->EndAction();
}
void HeroPieceReset(InteractivePiece* piece)
{
    if (LinkedPiece* linked = AsLinked(piece))
        linked->ResetAction();
}
QuarnEngine::Component* HeroPieceCarried(InteractivePiece* piece)
{
    LinkedPiece* linked = AsLinked(piece);
    return linked != nullptr ? linked->GetCarried() : nullptr;
}
bool HeroPieceFinish(InteractivePiece* piece)
{
    LinkedPiece* linked = AsLinked(piece);
    return linked != nullptr && linked->FinishTransfer().IsTrue();
}
void HeroPieceRefresh(InteractivePiece* piece)
{
    if (LinkedPiece* linked = AsLinked(piece))
        linked->RefreshLinks();
}
void HeroPieceClearPending(InteractivePiece* piece)
{
    if (LinkedPiece* linked = AsLinked(piece))
        linked->ClearPending();
}

// Filled by position, so the order must match the fields of HeroPieceServices. Five of these
// functions share one signature, and the compiler would not notice two of them swapped.
const HeroPieceServices kLinkedHeroServices = {&HeroPieceBegin,   &HeroPieceEnd,     &HeroPieceReset,       &HeroPieceCarried,
                                               &HeroPieceFinish, &HeroPieceRefresh, &HeroPieceClearPending};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(LinkedFadeOutRoutine);

// --- Messages ---

void LinkedPiece::Construct(ManagedObject* self)
{
    // The base part is constructed first, then this class's own fields. levelPending starts true,
    // and while it is true FindHolders treats required holders like the others.
    InteractivePiece::Construct(self);
    LinkedPiece* piece = static_cast<LinkedPiece*>(self);
    piece->foundHolders = mr::New<List<ManagedObject*>>();
    piece->levelPending = Bool::From(true);
}

void LinkedPiece::Awake()
{
    QuarnEngine::GameObject* object = get_gameObject();
    spriteRenderer = object->GetComponent<QuarnEngine::SpriteRenderer>();
    const GameUiServices* ui = GetGameUiServices();
    // Stays null when the UI services or the layout are missing. The code that uses the layout
    // tests for that.
    layout = ui != nullptr && ui->findChildLayout != nullptr ? ui->findChildLayout(object) : nullptr;
}

void LinkedPiece::Start()
{
    // The piece is initialised first and the circle then closed, so it starts out invisible until
    // an action begins.
    Init();
    ResetScale();
}

// --- The circle ---

void LinkedPiece::ResetScale()
{
    // Radius and scale are cleared together: a radius left over would still gather, and a scale
    // left over would still show a circle.
    gatherRadius = 0.0f;
    get_transform()->set_localScale(Vector3(0.0f, 0.0f, 0.0f));
}

void LinkedPiece::HighlightSlot(InteractivePiece* self, Bool on)
{
    // Switching on shows the circle at scale 1, the size SetGatherRadius gives it at full reach,
    // but leaves gatherRadius as it is. Switching off clears both.
    LinkedPiece* piece = static_cast<LinkedPiece*>(self);
    if (on.IsTrue())
        piece->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    else
        piece->ResetScale();
    InteractivePiece::HighlightSlot(self, on);
}

void LinkedPiece::BeginAction()
{
    SetSelected(Bool::From(true));
    ResetScale();
    // A shrink from the previous action may still be running; left alone, it would go on writing
    // the radius against the new growth.
    TweenEngine::StopTweensOn(get_gameObject());
    // An aborted action may still be fading. Its routine would keep lowering the alpha and
    // changing the scale, so it is stopped, and the alpha it left partway is put back to 1.
    if (fadeRoutine != nullptr)
    {
        StopCoroutine(fadeRoutine);
        fadeRoutine = nullptr;
        SetAlpha(1.0f);
    }
    // Grows from 0 to `reach` in one second whatever the reach is, so a larger circle grows
    // faster. The callback is given by name and must match the name registered for SetGatherRadius
    // at the end of the file.
    TweenEngine::StartValueTween(get_gameObject(), WorldTweenArgs({LinkedText(kTweenKeyFrom), LinkedBoxed(0.0f), LinkedText(kTweenKeyTo),
                                                             LinkedBoxed(reach), LinkedText(kTweenKeyDuration), LinkedBoxed(kGrowSeconds),
                                                             LinkedText(kTweenKeyUpdateCallback), MessageName("GatherRadiusMethod")}));
    SetIndicatorShown(Bool::From(true));
}

void LinkedPiece::EndAction()
{
    // Must come first: the search uses gatherRadius as it stands when the action ends, and the
    // shrink below starts from that same value.
    Gather();
    // Stops the growth before the shrink starts, otherwise both tweens would write the radius.
    TweenEngine::StopTweensOn(get_gameObject());
    TweenEngine::StartValueTween(get_gameObject(),
                                 WorldTweenArgs({LinkedText(kTweenKeyFrom), LinkedBoxed(gatherRadius), LinkedText(kTweenKeyTo), LinkedBoxed(0.0f),
                                           LinkedText(kTweenKeySpeed), LinkedBoxed(kShrinkSpeed), LinkedText(kTweenKeyUpdateCallback),
                                           MessageName("GatherRadiusMethod"), LinkedText(kTweenKeyCompleteCallback),
                                           MessageName("ShrinkDoneMethod")}));
    SetIndicatorShown(Bool::From(false));
}

void LinkedPiece::ResetAction()
{
    LinkedFadeOutRoutine* routine = mr::New<LinkedFadeOutRoutine>();
    // Has to be set before the coroutine starts, because the routine reads the piece in its first
    // step.
    routine->piece = this;
    fadeRoutine = StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
    // Stops the growth so that the fade alone drives the scale. Nothing is gathered on this path.
    TweenEngine::StopTweensOn(get_gameObject());
    SetIndicatorShown(Bool::From(false));
}

void LinkedPiece::SetGatherRadius(float radius)
{
    gatherRadius = radius;
    // The scale is the share of the full reach: radius 0.5 with a reach of 2 gives 0.25. A reach
    // of 0 or less gives 0 and avoids the division. The depth scale stays fixed at 0.3.
    const float s = reach > 0.0f ? radius / reach : 0.0f;
    get_transform()->set_localScale(Vector3(s, s, kCircleDepthScale));
}

void LinkedPiece::OnShrinkDone()
{
    // If the radius is still above the threshold when the tween reports its end, the circle is
    // open and must stay visible, so nothing is reset.
    if (gatherRadius > kShrinkDoneRadius)
        return;
    InteractivePiece::HighlightSlot(this, Bool::From(false));
    ResetScale();
}

void LinkedPiece::SetIndicatorShown(Bool on)
{
    if (tweensupport::IsAlive(indicator))
        indicator->get_gameObject()->SetActive(on);
}

// --- Carried tokens ---

SpriteStateSwitcher* LinkedPiece::GetCarried()
{
    const GameUiServices* ui = GetGameUiServices();
    // Looks at the layout's first token without removing it; FinishTransfer is the call that takes
    // it out. Without a layout there is no carried token to report, even if `tokens` is not empty.
    if (layout == nullptr || ui == nullptr || ui->childLayoutFirst == nullptr)
        return nullptr;
    return mr::As<SpriteStateSwitcher>(ui->childLayoutFirst(layout));
}

// Takes the first token out of the layout and then the same one out of `tokens`, which keeps the
// two in step. The result is false when there is no layout, when it is empty, or when the list did
// not hold that token.
Bool LinkedPiece::FinishTransfer()
{
    const GameUiServices* ui = GetGameUiServices();
    if (layout == nullptr || ui == nullptr || ui->childLayoutPopFirst == nullptr)
        return Bool::From(false);
    QuarnEngine::Component* first = ui->childLayoutPopFirst(layout);
    if (first == nullptr)
        return Bool::From(false);
    return tokens->Remove(first);
}

void LinkedPiece::RefreshLinks()
{
    // `tokens` is cleared and refilled below, so the loop needs a copy of its own to read from.
    List<ManagedObject*>* copy = mr::New<List<ManagedObject*>>();
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        copy->Add(tokens->get_Item(i));
    tokens->Clear();
    ClearLayout(this);
    for (int32_t i = 0; i < copy->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = LinkedTokenAt(copy, i);
        // Destroyed tokens are dropped here and the others close up in their old order: of three
        // tokens with the middle one gone, two remain and take the first two slots.
        if (!tweensupport::IsAlive(token))
            continue;
        PlaceToken(this, token);
        // Passes no arrival handler, so this move does not count towards pendingCount.
        token->MoveTo(nullptr, Bool::From(false), Bool::From(false), 0.0f, 0.0f);
        tokens->Add(token);
    }
}

void LinkedPiece::ShowPreview()
{
    // The tokens are made visible even when there is no preview to show them in.
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        if (SpriteStateSwitcher* token = LinkedTokenAt(tokens, i); tweensupport::IsAlive(token))
            token->SetVisible(Bool::From(true));
    if (tweensupport::IsAlive(preview))
        preview->ShowTokens(tokens, Bool::From(false));
}

void LinkedPiece::LayOutTokens()
{
    // With nothing to lay out it returns before touching anything, so in that case the layout is
    // not cleared and the preview is not hidden.
    if (tokens->get_Count() == 0)
        return;
    ClearLayout(this);
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = LinkedTokenAt(tokens, i);
        // A destroyed token gets no slot but stays in `tokens`; RefreshLinks is the method that
        // removes it from the list.
        if (!tweensupport::IsAlive(token))
            continue;
        PlaceToken(this, token);
        token->SetVisible(Bool::From(true));
        token->MoveTo(nullptr, Bool::From(true), Bool::From(true), 0.0f, 0.0f);
    }
    if (tweensupport::IsAlive(preview))
        preview->Hide();
}

void LinkedPiece::FadeOutTokens()
{
    if (tweensupport::IsAlive(preview))
        preview->Hide();
    // Each live token draws its own random number between 0 and 2, so they do not all fade alike.
    // The list itself is not emptied.
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        if (SpriteStateSwitcher* token = LinkedTokenAt(tokens, i); tweensupport::IsAlive(token))
            token->Fade(Bool::From(false), QuarnEngine::Random::Range(0.0f, kFadeOutDelayMax));
}

// --- Gathering ---

void LinkedPiece::FindHolders()
{
    // Adds its finds to foundHolders without clearing it first; Gather empties the list when it is
    // done with it.
    const Vector3 at = get_transform()->get_position();
    ManagedArrayOf<QuarnEngine::Collider2D*>* colliders =
        QuarnEngine::Physics2D::OverlapCircleAll(QuarnEngine::Vector2(at.x, at.y), gatherRadius);
    if (colliders == nullptr || colliders->length == 0)
        return;
    ManagedString* holderTag = LinkedText(worldnames::TextOf(worldnames::Tags(), "HolderTag"));
    bool requiredMet = false;
    for (int32_t i = 0; i < colliders->length; ++i)
    {
        QuarnEngine::Collider2D* collider = colliders->Get(i);
        if (!tweensupport::IsAlive(collider) || !collider->CompareTag(holderTag).IsTrue())
            continue;
        WorldTouchController* holder = collider->get_gameObject()->GetComponent<WorldTouchController>();
        if (holder == nullptr || !tweensupport::IsAlive(holder->piece))
        {
            // Level data pair the tag with a controller; one broken object
            // does not end the search.
            const std::string name = mr::StringToUtf8(collider->get_gameObject()->get_name());
            QuarnEngine::ScriptDebug::ReportError(LinkedText((std::string(kLinkedPieceNoControllerText) + name).c_str()));
            continue;
        }
        InteractivePiece* other = holder->piece;
        const Vector3 otherAt = other->get_transform()->get_position();
        const float dx = otherAt.x - at.x;
        const float dy = otherAt.y - at.y;
        // The collider overlap is a first selection; this test measures to the edge of the other
        // piece. With a gatherRadius of 2 and a piece radius of 0.5, a centre 2.4 away counts
        // (1.9) and one 2.6 away does not (2.1).
        if (std::sqrt(dx * dx + dy * dy) - other->radius > gatherRadius)
            continue;
        // Once levelPending is cleared, a required holder keeps its tokens and the player is told
        // instead. The check follows the distance test, so a holder out of range does not cause
        // the notice.
        if (!levelPending.IsTrue() && holder->isRequired.IsTrue())
        {
            requiredMet = true;
            continue;
        }
        // Passed over without a notice: a piece whose own tokens are still in flight, or one
        // locked against gathering.
        if (other->pendingCount > 0 || (other->lockFlags & kPieceNoGather) != 0)
            continue;
        foundHolders->Add(holder);
    }
    // Sent after the loop, so several required holders in the circle give one notice.
    if (requiredMet)
        EventHub::Instance()->SendFrom(WorldEventType("ShowNotice"), nullptr, LinkedText(kNoticeRequiredHolder));
}

void LinkedPiece::Gather()
{
    FindHolders();
    gatheredSpecial = Bool::From(false);
    bool moved = false;
    // May be missing; it is needed only to sort the sprites once a holder's tokens have moved.
    Hero* hero = FindComponentInParent<Hero>();
    for (int32_t h = 0; h < foundHolders->get_Count(); ++h)
    {
        WorldTouchController* holder = static_cast<WorldTouchController*>(foundHolders->get_Item(h));
        if (!tweensupport::IsAlive(holder) || !tweensupport::IsAlive(holder->piece))
            continue;
        List<ManagedObject*>* all = holder->piece->GetAllTokens();
        // An empty holder is left before the ClearTokens and Unsolve calls below, so passing the
        // circle over it does not change whether it is solved.
        if (all->get_Count() == 0)
            continue;
        for (int32_t i = 0; i < all->get_Count(); ++i)
        {
            SpriteStateSwitcher* token = LinkedTokenAt(all, i);
            if (!tweensupport::IsAlive(token))
                continue;
            PlaceToken(this, token);
            token->SetVisible(Bool::From(true));
            // Each token reports its arrival to OnTokenGathered, and the increment of pendingCount
            // below stands for that one flight. The two must stay paired, or the batch would end
            // too early or not at all.
            token->MoveTo(mr::DelegateFromFunction<TokenArrivedHandler>(this, &OnTokenGatheredEntry), Bool::From(true),
                          Bool::From(true), 0.0f, 0.0f);
            tokens->Add(token);
            // State 1 is the special one. A single such token marks the whole batch, and the last
            // arrival then passes the state on to the rest.
            if (token->GetState() == 1)
                gatheredSpecial = Bool::From(true);
            ++pendingCount;
            moved = true;
        }
        if (tweensupport::IsAlive(hero))
            hero->ApplyPieceSorting();
        // The holder lets go of its tokens only after the loop has put them in this piece's list;
        // it is then marked unsolved, as it has lost what it held.
        holder->piece->ClearTokens();
        holder->Unsolve();
    }
    if (moved)
    {
        EventHub::Instance()->Send(WorldEventType("TokensGathered"));
        TouchTarget* pressed = LevelController::Instance()->pressedTarget;
        if (tweensupport::IsAlive(pressed))
        {
            // The player may still be pressing a holder. If that holder is not solved now, the
            // press is let go; a pressed target that is not a holder is left alone.
            WorldTouchController* pressedHolder = pressed->get_gameObject()->GetComponent<WorldTouchController>();
            if (pressedHolder != nullptr && !pressedHolder->IsSolved().IsTrue())
                pressed->Release();
        }
    }
    // The next search appends to this list, so holders left in it would be gathered from again.
    foundHolders->Clear();
}

// Works by count, so which token arrived does not matter. With three tokens in flight the first
// two arrivals only lower the count to 2 and 1, and the third one finishes the batch.
void LinkedPiece::OnTokenGathered(SpriteStateSwitcher*)
{
    // A ClearTokens while the flights ran set the count to 0: their
    // arrivals change nothing.
    if (pendingCount <= 0)
        return;
    --pendingCount;
    if (pendingCount > 0)
        return;
    // Looks again at everything carried, so a token that was here before the batch, or took state
    // 1 on the way, counts too. With states 0, 1, 0 the block below makes all three 1.
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        if (SpriteStateSwitcher* token = LinkedTokenAt(tokens, i); tweensupport::IsAlive(token) && token->GetState() == 1)
            gatheredSpecial = Bool::From(true);
    if (gatheredSpecial.IsTrue())
    {
        for (int32_t i = 0; i < tokens->get_Count(); ++i)
            if (SpriteStateSwitcher* token = LinkedTokenAt(tokens, i); tweensupport::IsAlive(token))
                token->SetState(1, Bool::From(true));
        gatheredSpecial = Bool::From(false);
    }
    // Sent once per batch, after the states are settled, so a listener sees the tokens as they
    // will stay.
    EventHub::Instance()->Send(WorldEventType("HeroPieceChanged"));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LinkedFadeOutRoutine)
{
    builder.Name("", "<FadeOut>c__LinkedIterator0").Base<mr::Iterator>().VTable(&kLinkedFadeOutTable);
    builder.Field("piece", &LinkedFadeOutRoutine::piece).Field("startScale", &LinkedFadeOutRoutine::startScale);
    builder.Field("elapsed", &LinkedFadeOutRoutine::elapsed);
    // Ties the runtime's MoveNext to the table entry that holds Step, which is how the coroutine
    // is advanced.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(LinkedPiece)
{
    using namespace gamecore;
    typedef LinkedPiece L;
    builder.Name("", "LinkedPiece").Base<InteractivePiece>().Attributes(kGameClass).VTable(&kLinkedPieceTable);
    builder.Constructor(&L::Construct);
    builder.Field("indicator", &L::indicator, kFieldAttrPublic).Field("preview", &L::preview, kFieldAttrPublic);
    builder.Field("gatherRadius", &L::gatherRadius).Field("foundHolders", &L::foundHolders);
    builder.Field("levelPending", &L::levelPending).Field("gatheredSpecial", &L::gatheredSpecial);
    builder.Field("fadeRoutine", &L::fadeRoutine);
    builder.Virtual("SetHighlighted", &InteractivePieceVTable::SetHighlighted);
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("Start", &L::Start, kGamePrivate);
    builder.Method("ResetScale", &L::ResetScale, kGamePublic).Method("ClearPending", &L::ClearPending, kGamePublic);
    builder.Method("BeginAction", &L::BeginAction, kGamePublic).Method("EndAction", &L::EndAction, kGamePublic);
    builder.Method("ResetAction", &L::ResetAction, kGamePublic);
    // These two are registered under the very names the tweens in BeginAction and EndAction pass
    // as callbacks. If the names differed, the circle would neither grow nor be reset after
    // shrinking.
    builder.Method(WorldMessage("GatherRadiusMethod"), &L::SetGatherRadius, kGamePublic);
    builder.Method(WorldMessage("ShrinkDoneMethod"), &L::OnShrinkDone, kGamePublic);
    builder.Method("SetIndicatorShown", &L::SetIndicatorShown, kGamePublic).Method("GetCarried", &L::GetCarried, kGamePublic);
    builder.Method("FinishTransfer", &L::FinishTransfer, kGamePublic).Method("RefreshLinks", &L::RefreshLinks, kGamePublic);
    builder.Method("ShowPreview", &L::ShowPreview, kGamePublic).Method("LayOutTokens", &L::LayOutTokens, kGamePublic);
    builder.Method("FadeOutTokens", &L::FadeOutTokens, kGamePublic).Method("FindHolders", &L::FindHolders, kGamePublic);
    builder.Method("Gather", &L::Gather, kGamePublic).Method("OnTokenGathered", &L::OnTokenGathered, kGamePublic);
}

// The iterator type is registered along with the piece because ResetAction creates one through the
// managed runtime.
void AddLinkedPieceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LinkedFadeOutRoutine>();
    assembly.Add<LinkedPiece>();
}

// The table is a constant with static lifetime, so the caller may keep the reference.
const HeroPieceServices& LinkedPieceHeroServices()
{
    return kLinkedHeroServices;
}
