/*
 * Lets a piece hold tokens, hand them to another piece and show itself as highlighted or selected.
 * A caller asks CheckGive whether a move is allowed and then calls GiveTo, which passes the
 * ordinary tokens to the target's ReceiveTokens. That starts a flight per token, and the arrival
 * callbacks lower pendingCount until onSettled is raised. The two look effects are hand-written
 * coroutines that share the flag effectRunning, which stays set until the piece is un-highlighted.
 * Layout and scrolling are reached through the GameUiServices table, and without a layout the
 * tokens are parented straight to holder. A separate panel spreads a given list of tokens over its
 * slots for preview.
 */
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/Tween/TweenSupport.h"

#include <cmath>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

const char* const kTokenPrefabPath = "Pieces/Token";
const char* const kFullSpritePath = "Pieces/HolderFull";
const char* const kEmptySpritePath = "Pieces/HolderEmpty";
const char* const kKeyTopCreated = "TopCreated";
const char* const kKeyTopArrived = "TopArrived";
const char* const kPreviewNoSlotMessage = "TokenPreviewPanel: the panel has no slot for its tokens";

namespace
{
const float kPieceSpinMin = 3.0f;
const float kPieceSpinMax = 8.0f;
const float kPieceSetupPull = 0.5f;
const float kPieceSlotTweenSeconds = 0.8f;
const float kPieceDelayMin = 0.1f;
const float kPieceDelayMax = 0.4f;
const float kAppearSeconds = 0.5f;
const float kAppearStart = 0.6f;
const float kAppearHintMin = 0.4f;
const float kAppearHintMax = 0.8f;
// The selection's level runs 20, 40 and so on to 300, fifteen steps with a wait after each, so
// about 0.45 s or a little more with frame rounding.
const int32_t kFadeInStep = 20;
const int32_t kFadeInEnd = 300;
const float kFadeInWait = 0.03f;
const float kPreviewFadeSeconds = 0.5f;
// Tokens wait at least as long as the panel's own 0.5 s fade, plus a random part of up to 0.2 s so
// that they do not appear in step.
const float kPreviewTokenDelay = 0.5f;
const float kPreviewTokenSpread = 0.2f;

ManagedString* PieceText(const char* text) { return mr::StringFromUtf8(text); }

// The lists are typed as plain objects and the cast is unchecked, so nothing but
// SpriteStateSwitcher may be put into tokens, topTokens or a list passed in from outside.
SpriteStateSwitcher* TokenAt(List<ManagedObject*>* list, int32_t index)
{
    return static_cast<SpriteStateSwitcher*>(list->get_Item(index));
}

// Both the table and its single entries can be null, so callers test the pointer and the entry
// before each use and have a fallback.
const GameUiServices* PieceUi()
{
    return GetGameUiServices();
}

// A null handler means nobody has subscribed; the event is then dropped.
void RaisePieceEvent(PieceEventHandler* handlers, ManagedObject* sender, System::EventArgs* args)
{
    if (handlers != nullptr)
        handlers->Invoke(sender, args);
}

TextEventArgs* KeyArgs(const char* key)
{
    TextEventArgs* args = mr::New<TextEventArgs>();
    args->text = PieceText(key);
    return args;
}

QuarnEngine::Sprite* LoadSprite(const char* path)
{
    return QuarnEngine::Resources::Load<QuarnEngine::Sprite>(PieceText(path));
}

// The tween engine takes its options as alternating names and boxed values, so the array length
// must be twice the number of options: three pairs here, six items. useLocal is set because the
// targets are computed from local positions.
void LocalMoveTween(QuarnEngine::GameObject* object, QuarnEngine::Vector3 target, float seconds)
{
    const Bool local = Bool::From(true);
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 6));
    pairs->Set(0, PieceText("position"));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<QuarnEngine::Vector3>(), &target));
    pairs->Set(2, PieceText("duration"));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(4, PieceText("useLocal"));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(pairs));
}

// Gives the origin when the table has no entry for slot homes. The table itself must not be null;
// PullSlots and RestoreSlots check that first.
QuarnEngine::Vector3 SlotHome(const GameUiServices* ui, ManagedObject* layout, int32_t index)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (ui->childLayoutSlotHome != nullptr)
        ui->childLayoutSlotHome(layout, index, &x, &y, &z);
    return QuarnEngine::Vector3(x, y, z);
}

// One look effect at a time: an effect that finds another running ends at
// once; otherwise it holds the piece until the un-highlight.
bool ClaimEffect(mr::Iterator* routine, InteractivePiece* piece)
{
    if (piece->effectRunning.IsTrue())
    {
        // State -1 falls into the default branch of both Step functions, so a refused routine
        // stays finished if it is stepped again.
        routine->state = -1;
        return false;
    }
    // Neither routine clears this flag when it ends. It is released in the off path of
    // HighlightSlot, so a second effect started before that ends at its first step and leaves
    // alpha and scale as they are.
    piece->effectRunning = Bool::From(true);
    return true;
}

// The appear effect: alpha and scale grow from 0.6 over 0.5 s.
struct PieceAppearRoutine : mr::Iterator
{
    InteractivePiece* piece;
    // Chosen once when the effect starts, so a random hint alpha does not flicker from frame to
    // frame.
    float endAlpha;
    float elapsed;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kPieceAppearTable = {{}, &PieceAppearRoutine::Step};

// State 0 claims the piece and picks the end alpha, state 1 does one frame of the growth per call,
// and -1 is finished. Returning true with a null current asks to be called again for the next
// frame.
Bool PieceAppearRoutine::Step(mr::Iterator* self)
{
    PieceAppearRoutine* routine = static_cast<PieceAppearRoutine*>(self);
    InteractivePiece* piece = routine->piece;
    switch (routine->state)
    {
    case 0:
        if (!ClaimEffect(routine, piece))
            return Bool::From(false);
        // A hint ends between 0.4 and 0.8, so its alpha may sink from the starting 0.6 instead of
        // rising; without a hint the end is full opacity.
        routine->endAlpha = piece->hint.IsTrue() ? QuarnEngine::Random::Range(kAppearHintMin, kAppearHintMax) : 1.0f;
        routine->elapsed = 0.0f;
        routine->state = 1;
        // Falling through applies the starting look in the same call that claimed the piece, so no
        // frame passes with the old alpha.
        [[fallthrough]];
    case 1:
        if (routine->elapsed < kAppearSeconds)
        {
            // Halfway, at 0.25 s, u is 0.5; with an end alpha of 1 both alpha and scale are then
            // 0.8.
            const float u = routine->elapsed / kAppearSeconds;
            piece->SetAlpha(QuarnEngine::Mathf::Lerp(kAppearStart, routine->endAlpha, u));
            const float s = QuarnEngine::Mathf::Lerp(kAppearStart, 1.0f, u);
            piece->get_transform()->set_localScale(QuarnEngine::Vector3(s, s, s));
            // Time is added after the values are applied, so the first pass shows exactly 0.6 for
            // both.
            routine->elapsed += QuarnEngine::Time::get_deltaTime();
            routine->current = nullptr;
            return Bool::From(true);
        }
        piece->SetAlpha(routine->endAlpha);
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// The selection's fade-in: alpha steps of 20/255 every 0.03 s.
struct PieceFadeInRoutine : mr::Iterator
{
    InteractivePiece* piece;
    int32_t level;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kPieceFadeInTable = {{}, &PieceFadeInRoutine::Step};

// Same state scheme as the appear effect, but paced by a timed wait instead of by frames, and it
// leaves the scale alone.
Bool PieceFadeInRoutine::Step(mr::Iterator* self)
{
    PieceFadeInRoutine* routine = static_cast<PieceFadeInRoutine*>(self);
    InteractivePiece* piece = routine->piece;
    switch (routine->state)
    {
    case 0:
        if (!ClaimEffect(routine, piece))
            return Bool::From(false);
        routine->level = 0;
        routine->state = 1;
        [[fallthrough]];
    case 1:
        if (routine->level > 0 && routine->level >= kFadeInEnd)
        {
            routine->state = -1;
            routine->current = nullptr;
            return Bool::From(false);
        }
        // The level is raised before it is used, so the first alpha shown is 20/255, about 0.08.
        // The step that finds the level at 300 changes nothing and ends the routine.
        routine->level += kFadeInStep;
        piece->SetAlpha(static_cast<float>(routine->level) / 255.0f);
        routine->current = quarnapi::NewWaitForSeconds(kFadeInWait);
        return Bool::From(true);
    default:
        return Bool::From(false);
    }
}

// Plain functions with the piece as first argument, the form in which ReceiveTokens binds them to
// itself as delegates.
void OnTopTokenArrivedEntry(InteractivePiece* piece, SpriteStateSwitcher* token) { piece->OnTopTokenArrived(token); }
void OnTokenArrivedEntry(InteractivePiece* piece, SpriteStateSwitcher* token) { piece->OnTokenArrived(token); }

// SetHighlighted is dispatched through this table, and HighlightSlot is the entry used by a plain
// InteractivePiece.
const InteractivePieceVTable kInteractivePieceTable = {{}, &InteractivePiece::HighlightSlot};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(PieceAppearRoutine);
QUARN_DECLARE_MANAGED_TYPE(PieceFadeInRoutine);

void StartPieceSpriteFade(QuarnEngine::MonoBehaviour* host, QuarnEngine::SpriteRenderer* sprite, bool show, float seconds)
{
    // A destroyed host or sprite makes the call do nothing. The fade runs as a coroutine of the
    // host, so StopAllCoroutines on the host also cuts it short.
    if (!tweensupport::IsAlive(host) || !tweensupport::IsAlive(sprite))
        return;
    host->StartCoroutine(FadeUtil::FadeSprite(sprite, Bool::From(show), seconds));
}

// --- InteractivePiece: messages and set-up ---

void InteractivePiece::Construct(ManagedObject* self)
{
    InteractivePiece* piece = static_cast<InteractivePiece*>(self);
    piece->hasTopSlot = Bool::From(true);
    // Both lists exist from construction on, and the other methods use them without a null check.
    piece->tokens = mr::New<List<ManagedObject*>>();
    piece->topTokens = mr::New<List<ManagedObject*>>();
    // -1 is the value Update takes as standing still; a zero here would make a new piece spin,
    // since 0 is a direction of its own.
    piece->spinDirection = -1;
}

void InteractivePiece::Awake()
{
    QuarnEngine::GameObject* object = get_gameObject();
    spriteRenderer = object->GetComponent<QuarnEngine::SpriteRenderer>();
    const GameUiServices* ui = PieceUi();
    // A null layout is a normal case: tokens then go under holder and are hidden there once they
    // are in place.
    layout = ui != nullptr && ui->findChildLayout != nullptr ? ui->findChildLayout(object) : nullptr;
    filter = object->GetComponent<PieceFilter>();
}

void InteractivePiece::Start()
{
    Init();
}

// spinDirection has three meanings: -1 stands still, 1 turns by a positive angle, and other
// values, such as the 0 set by SetSelected, turn the opposite way. With spinSpeed 5 and a frame of
// 0.02 s the step is 0.1.
void InteractivePiece::Update()
{
    if (spinDirection == -1)
        return;
    const float angle = spinSpeed * QuarnEngine::Time::get_deltaTime();
    get_transform()->RotateBy(0.0f, 0.0f, spinDirection == 1 ? angle : -angle);
}

void InteractivePiece::Init()
{
    // Half the sprite's width, measured once here, so the later sprite swaps and the appear
    // effect's scaling do not change how far the piece reaches. Without a sprite it is 0.
    reach = tweensupport::IsAlive(spriteRenderer) ? spriteRenderer->get_bounds().m_Extents.x : 0.0f;
    if (QuarnEngine::CircleCollider2D* circle = get_gameObject()->GetComponent<QuarnEngine::CircleCollider2D>())
    {
        // The collider serves as the place where the radius is set; its value is kept and the
        // collider is then switched off. CheckGive adds this radius to the giver's reach.
        radius = circle->get_radius();
        circle->set_enabled(Bool::From(false));
    }
    fullSprite = LoadSprite(kFullSpritePath);
    emptySprite = LoadSprite(kEmptySpritePath);
    // Brings the piece to its resting look, transparent and not spinning, through the dispatch
    // table like any other highlight change.
    SetHighlighted(Bool::From(false));
    spinSpeed = QuarnEngine::Random::Range(kPieceSpinMin, kPieceSpinMax);
}

// count includes the top token: with a top slot and count 5, one token goes on top and four into
// tokens. The new tokens are in place at once, so pendingCount stays 0 and no arrival callbacks
// are involved.
void InteractivePiece::SetupTokens(int32_t count, int32_t kind)
{
    ClearTokens();
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(PieceText(kTokenPrefabPath), Bool::From(true));
    const GameUiServices* ui = PieceUi();
    int32_t listed = 0;
    // A prefab that did not load skips the loop, but the slots are still pulled in below.
    for (int32_t made = 0; prefab != nullptr && made < count; ++made)
    {
        QuarnEngine::GameObject* object = quarnapi::CastEngineObject<QuarnEngine::GameObject>(QuarnEngine::Object::Instantiate(prefab));
        SpriteStateSwitcher* token = object != nullptr ? object->GetComponent<SpriteStateSwitcher>() : nullptr;
        // Every copy comes from the same prefab, so there is no point in trying the remaining
        // ones.
        if (token == nullptr)
            break;
        if (made == 0 && hasTopSlot.IsTrue())
        {
            token->get_transform()->SetParent(holder);
            token->get_transform()->set_localPosition(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
            topTokens->Add(token);
            token->SetVisible(Bool::From(false));
            if (kind == 1)
                token->SetState(1, Bool::From(false));
            // Handlers run in the middle of the loop, while the ordinary tokens have not been made
            // yet; one that looks at tokens finds the list empty. The key tells this case from a
            // top token that arrived by flight.
            RaisePieceEvent(onTopFilled, this, KeyArgs(kKeyTopCreated));
            continue;
        }
        if (layout != nullptr && ui != nullptr && ui->childLayoutAddAtOrigin != nullptr)
            ui->childLayoutAddAtOrigin(layout, token);
        else
        {
            token->get_transform()->SetParent(holder);
            token->SetVisible(Bool::From(false));
        }
        tokens->Add(token);
        if (kind == 1)
            token->SetState(1, Bool::From(false));
        ++listed;
    }
    // A piece that got nothing but a top token does not report itself settled: with a top slot and
    // count 1, onTopFilled is the one event raised.
    if (listed > 0)
        RaisePieceEvent(onSettled, this, mr::New<System::EventArgs>());
    PullSlots(Bool::From(false), kPieceSetupPull);
}

// The first token fills an empty top slot and the rest join tokens. Three tokens sent to a piece
// with a free top slot give one top token and a pendingCount of 2. A null or empty list starts no
// flight but still raises onReceiving.
void InteractivePiece::ReceiveTokens(List<ManagedObject*>* list)
{
    const GameUiServices* ui = PieceUi();
    const int32_t count = list != nullptr ? list->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        SpriteStateSwitcher* token = TokenAt(list, i);
        // Tokens of a piece without a layout are kept hidden, so they must be shown again before
        // they fly.
        token->SetVisible(Bool::From(true));
        TokenArrivedHandler* callback;
        bool randomDelay;
        if (hasTopSlot.IsTrue() && topTokens->get_Count() == 0)
        {
            // The top token's flight is not counted in pendingCount, so it neither makes the piece
            // busy nor delays onSettled.
            topTokens->Add(token);
            token->get_transform()->SetParent(holder);
            randomDelay = false;
            callback = mr::DelegateFromFunction<TokenArrivedHandler>(this, &OnTopTokenArrivedEntry);
        }
        else
        {
            // Counted before the move is started, because OnTokenArrived ignores an arrival that
            // finds the count at 0.
            ++pendingCount;
            tokens->Add(token);
            if (layout != nullptr && ui != nullptr && ui->childLayoutAdd != nullptr)
                ui->childLayoutAdd(layout, token);
            else
                token->get_transform()->SetParent(holder);
            randomDelay = true;
            callback = mr::DelegateFromFunction<TokenArrivedHandler>(this, &OnTokenArrivedEntry);
        }
        token->MoveTo(callback, Bool::From(randomDelay), Bool::From(false), 0.0f, 0.0f);
    }
    RaisePieceEvent(onReceiving, this, mr::New<System::EventArgs>());
}

// Moves the ordinary tokens; a top token stays where it is. Nothing is checked here except giving
// to oneself, so the rules of CheckGive hold only if the caller asks it first.
void InteractivePiece::GiveTo(InteractivePiece* target)
{
    mr::CheckNull(target);
    if (target == this)
        return;
    // The target gets a separate list, because this piece's own list is cleared before the
    // hand-over.
    List<ManagedObject*>* given = mr::New<List<ManagedObject*>>();
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        given->Add(tokens->get_Item(i));
    if (layout != nullptr)
        if (const GameUiServices* ui = PieceUi(); ui != nullptr && ui->childLayoutClear != nullptr)
            ui->childLayoutClear(layout);
    tokens->Clear();
    pendingCount = 0;
    target->ReceiveTokens(given);
    // Raised last, so the target has already taken the tokens and raised onReceiving when these
    // handlers run.
    RaisePieceEvent(onEmptied, this, mr::New<System::EventArgs>());
}

// The tests run in a fixed order and the first one that fails gives the answer, so a piece that is
// both out of reach and already filled on top is reported as out of reach.
int32_t InteractivePiece::CheckGive(InteractivePiece* target)
{
    mr::CheckNull(target);
    if (target == this)
        return kGiveToSelf;
    // This looks at flights towards the giver, not towards the target.
    if (pendingCount > 0)
        return kGiveBusy;
    // Top tokens do not count, so a piece holding just a top token has nothing to give.
    if (tokens->get_Count() == 0)
        return kGiveNothing;
    if (!KindAccepted(target).IsTrue())
        return kGiveKindMismatch;
    if ((target->lockFlags & kPieceRefusesTokens) != 0)
        return kGiveTargetRefuses;
    const QuarnEngine::Vector3 at = target->get_transform()->get_position();
    // The giver's half width is the reach and the target's collider radius is added as slack.
    if (!IsWithinReach(at.x, at.y, target->radius).IsTrue())
        return kGiveOutOfReach;
    if (target->TopTokenCount() > 0)
        return kGiveTopFilled;
    const GameUiServices* ui = PieceUi();
    // A missing service entry counts as not scrolling.
    if (ui != nullptr && ui->levelScrolling != nullptr && ui->levelScrolling())
        return kGiveScrolling;
    return kGiveAllowed;
}

// The filter belongs to the target, while the kind is that of this piece. No filter accepts
// everything; a filter requiring 1 refuses a piece for which CarriesSpecial gives 0, and one
// requiring 0 refuses a piece that gives 1.
Bool InteractivePiece::KindAccepted(InteractivePiece* target)
{
    PieceFilter* required = target->filter;
    if (!tweensupport::IsAlive(required))
        return Bool::From(true);
    return Bool::From(required->requiredKind == CarriesSpecial());
}

// A top token decides by its own kind. With a top slot that is still empty the answer is 0
// whatever lies in tokens; without a top slot a single token of kind 1 is enough for 1.
int32_t InteractivePiece::CarriesSpecial()
{
    if (topTokens->get_Count() > 0)
        return TokenAt(topTokens, 0)->GetKind();
    if (hasTopSlot.IsTrue() || tokens->get_Count() == 0)
        return 0;
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        if (TokenAt(tokens, i)->GetKind() == 1)
            return 1;
    return 0;
}

Bool InteractivePiece::IsWithinReach(float x, float y, float extra)
{
    const QuarnEngine::Vector3 at = get_transform()->get_position();
    const float dx = at.x - x;
    const float dy = at.y - y;
    // The limit itself counts as within reach. With reach 4, extra 1 and the centres 3 and 4 apart
    // on the axes, the distance is 5 and 4 >= 5 - 1 holds. Depth is ignored.
    return Bool::From(reach >= std::sqrt(dx * dx + dy * dy) - extra);
}

// Forgets the tokens without destroying or hiding them and without raising an event. The zeroed
// count is what makes late arrivals harmless to the settled state.
void InteractivePiece::ClearTokens()
{
    tokens->Clear();
    pendingCount = 0;
    topTokens->Clear();
}

void InteractivePiece::ScatterTokens()
{
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = TokenAt(tokens, i);
        // Separate random delays of 0.1 to 0.4 s keep the tokens from fading all at once. The top
        // token gets no fade here and is merely dropped from its list.
        if (tweensupport::IsAlive(token))
            token->StartFade(0, QuarnEngine::Random::Range(kPieceDelayMin, kPieceDelayMax));
    }
    // Has to come after the loop, which still reads the list.
    ClearTokens();
}

// Returns a new list, ordinary tokens first and the top token last, so a caller may change it
// without touching the piece.
List<ManagedObject*>* InteractivePiece::GetAllTokens()
{
    List<ManagedObject*>* all = mr::New<List<ManagedObject*>>();
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
        all->Add(tokens->get_Item(i));
    for (int32_t i = 0; i < topTokens->get_Count(); ++i)
        all->Add(topTokens->get_Item(i));
    return all;
}

void InteractivePiece::SetTokensSortingOrder(int32_t order)
{
    List<ManagedObject*>* all = GetAllTokens();
    for (int32_t i = 0; i < all->get_Count(); ++i)
        TokenAt(all, i)->SetSortingOrder(order);
}

void InteractivePiece::RaiseTokensSortingOrder(int32_t order)
{
    List<ManagedObject*>* all = GetAllTokens();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = TokenAt(all, i);
        const int32_t current = token->GetSortingOrder();
        // Never lowers a token: with order 5, tokens at 3 and 8 end at 5 and 8.
        token->SetSortingOrder(current > order ? current : order);
    }
}

// --- Look ---

void InteractivePiece::SetHighlighted(Bool on)
{
    // Init and SetSelected come through here too, so a type with another table entry gets its own
    // behaviour for those calls as well.
    static_cast<const InteractivePieceVTable*>(mr::ObjectTableOf(this))->SetHighlighted(this, on);
}

void InteractivePiece::HighlightSlot(InteractivePiece* self, Bool on)
{
    // A request to highlight while tokens are still flying in is treated as switching the
    // highlight off.
    if (on.IsTrue() && self->pendingCount <= 0)
    {
        // The choice depends on the ordinary tokens; a top token alone still shows the empty
        // sprite.
        if (tweensupport::IsAlive(self->spriteRenderer))
            self->spriteRenderer->set_sprite(self->tokens->get_Count() > 0 ? self->fullSprite : self->emptySprite);
        self->spinDirection = 1;
        PieceAppearRoutine* routine = mr::New<PieceAppearRoutine>();
        routine->piece = self;
        self->StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
        return;
    }
    if (self->effectRunning.IsTrue())
    {
        // Stops every coroutine of this piece, not just the look effect. It must happen before the
        // alpha is set to 0 below, or a running effect would make the piece visible again.
        self->StopAllCoroutines();
        self->effectRunning = Bool::From(false);
    }
    self->SetAlpha(0.0f);
    self->spinDirection = -1;
}

// Selection always shows the full sprite and spins the other way from the highlight. If a
// highlight effect still holds the piece, the fade-in ends at its first step and the alpha stays
// as it was, while sprite and direction change. Deselecting is the same as un-highlighting.
void InteractivePiece::SetSelected(Bool on)
{
    if (!on.IsTrue())
    {
        SetHighlighted(Bool::From(false));
        return;
    }
    if (tweensupport::IsAlive(spriteRenderer))
        spriteRenderer->set_sprite(fullSprite);
    PieceFadeInRoutine* routine = mr::New<PieceFadeInRoutine>();
    routine->piece = this;
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
    spinDirection = 0;
}

void InteractivePiece::SetAlpha(float alpha)
{
    if (!tweensupport::IsAlive(spriteRenderer))
        return;
    QuarnEngine::Color color = spriteRenderer->get_color();
    color.a = alpha;
    spriteRenderer->set_color(color);
}

// Moves each slot part of the way from its home to the layout's anchor: factor 0 is home, 1 the
// anchor. With home x 4, anchor x 0 and factor 0.5 the slot goes to 2. Starting from the home and
// not the current place means repeated calls do not add up.
void InteractivePiece::PullSlots(Bool animated, float factor)
{
    const GameUiServices* ui = PieceUi();
    if (layout == nullptr || ui == nullptr || ui->childLayoutAnchor == nullptr || ui->childLayoutSlotCount == nullptr ||
        ui->childLayoutSlot == nullptr)
        return;
    QuarnEngine::Transform* anchor = ui->childLayoutAnchor(layout);
    if (!tweensupport::IsAlive(anchor))
        return;
    const QuarnEngine::Vector3 anchorAt = anchor->get_localPosition();
    const int32_t count = ui->childLayoutSlotCount(layout);
    for (int32_t i = 0; i < count; ++i)
    {
        QuarnEngine::Transform* slot = ui->childLayoutSlot(layout, i);
        if (!tweensupport::IsAlive(slot))
            continue;
        // An older tween left running would go on moving the slot away from the new target.
        TweenEngine::StopTweensOn(slot->get_gameObject());
        const QuarnEngine::Vector3 home = SlotHome(ui, layout, i);
        const QuarnEngine::Vector3 target(home.x + (anchorAt.x - home.x) * factor, home.y + (anchorAt.y - home.y) * factor,
                                          home.z + (anchorAt.z - home.z) * factor);
        if (animated.IsTrue())
            LocalMoveTween(slot->get_gameObject(), target, kPieceSlotTweenSeconds);
        else
            slot->set_localPosition(target);
    }
}

// The way back from PullSlots, like a factor of 0 but always animated. The anchor's position is
// not used; it is required so that both methods act under the same conditions.
void InteractivePiece::RestoreSlots()
{
    const GameUiServices* ui = PieceUi();
    if (layout == nullptr || ui == nullptr || ui->childLayoutAnchor == nullptr || ui->childLayoutSlotCount == nullptr ||
        ui->childLayoutSlot == nullptr || !tweensupport::IsAlive(ui->childLayoutAnchor(layout)))
        return;
    const int32_t count = ui->childLayoutSlotCount(layout);
    for (int32_t i = 0; i < count; ++i)
    {
        QuarnEngine::Transform* slot = ui->childLayoutSlot(layout, i);
        if (!tweensupport::IsAlive(slot))
            continue;
        TweenEngine::StopTweensOn(slot->get_gameObject());
        LocalMoveTween(slot->get_gameObject(), SlotHome(ui, layout, i), kPieceSlotTweenSeconds);
    }
}

// --- Arrivals ---

void InteractivePiece::OnTopTokenArrived(SpriteStateSwitcher* token)
{
    // Handlers run while the token is still visible; it is hidden right afterwards.
    RaisePieceEvent(onTopFilled, this, KeyArgs(kKeyTopArrived));
    if (tweensupport::IsAlive(token))
        token->SetVisible(Bool::From(false));
}

void InteractivePiece::OnTokenArrived(SpriteStateSwitcher* token)
{
    // A ClearTokens while the flights ran set the count to 0: their
    // arrivals change nothing.
    if (pendingCount <= 0)
        return;
    --pendingCount;
    // With a layout the token stays visible in its slot; without one it disappears into the
    // holder.
    if (layout == nullptr && tweensupport::IsAlive(token))
        token->SetVisible(Bool::From(false));
    // Raised by the last arrival: after three flights the count goes 2, 1, 0 and the event comes
    // once.
    if (pendingCount <= 0)
        RaisePieceEvent(onSettled, this, mr::New<System::EventArgs>());
}

// --- TokenPreviewPanel ---

void TokenPreviewPanel::Construct(ManagedObject* self)
{
    TokenPreviewPanel* panel = static_cast<TokenPreviewPanel*>(self);
    panel->slots = mr::New<List<ManagedObject*>>();
    panel->shownTokens = mr::New<List<ManagedObject*>>();
}

void TokenPreviewPanel::ShowTokens(List<ManagedObject*>* list, Bool fadeIn)
{
    // The panel fades in even when there is nothing to show in it.
    StartPieceSpriteFade(this, panelSprite, true, kPreviewFadeSeconds);
    if (list == nullptr || list->get_Count() == 0)
        return;
    const int32_t slotCount = slots != nullptr ? slots->get_Count() : 0;
    // Also keeps the slot index below from dividing by zero. On this return, as with an empty
    // list, shownTokens keeps its earlier content.
    if (slotCount == 0)
    {
        QuarnEngine::ScriptDebug::ReportError(PieceText(kPreviewNoSlotMessage));
        return;
    }
    shownTokens->Clear();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        SpriteStateSwitcher* token = TokenAt(list, i);
        shownTokens->Add(token);
        // More tokens than slots wrap around: five tokens on three slots use slots 0, 1, 2, 0, 1.
        QuarnEngine::Transform* slot = static_cast<QuarnEngine::Transform*>(slots->get_Item(i % slotCount));
        // The parent is set first because the local position is then relative to the slot; the
        // token lands exactly on it.
        token->get_transform()->SetParent(slot);
        token->get_transform()->set_localPosition(QuarnEngine::Vector3(0.0f, 0.0f, 0.0f));
        if (fadeIn.IsTrue())
            token->StartFade(1, kPreviewTokenDelay + QuarnEngine::Random::Range(0.0f, kPreviewTokenSpread));
    }
}

void TokenPreviewPanel::Hide()
{
    // Ends a fade-in that is still running, so that two fades do not work on the same sprite. The
    // threshold below skips the fade-out for a panel that is already transparent.
    StopAllCoroutines();
    if (tweensupport::IsAlive(panelSprite) && panelSprite->get_color().a > 0.001f)
        StartPieceSpriteFade(this, panelSprite, false, kPreviewFadeSeconds);
}

void TokenPreviewPanel::SetSortingOrder(int32_t order)
{
    if (tweensupport::IsAlive(panelSprite))
        panelSprite->set_sortingOrder(order);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TextEventArgs)
{
    builder.Name("", "TextEventArgs").Base<System::EventArgs>().Attributes(gamecore::kGameClass);
    builder.Field("text", &TextEventArgs::text, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(PieceEventHandler)
{
    mr::DescribeDelegate(builder, "", "PieceEventHandler");
}

QUARN_DEFINE_MANAGED_TYPE(PieceFilter)
{
    builder.Name("", "PieceFilter").Base<QuarnEngine::MonoBehaviour>().Attributes(gamecore::kGameClass);
    builder.Field("requiredKind", &PieceFilter::requiredKind, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(PieceAppearRoutine)
{
    // The table given here leads MoveNext to Step; the fade-in routine is tied in the same way.
    builder.Name("", "<Appear>c__PieceIterator0").Base<mr::Iterator>().VTable(&kPieceAppearTable);
    builder.Field("piece", &PieceAppearRoutine::piece).Field("endAlpha", &PieceAppearRoutine::endAlpha);
    builder.Field("elapsed", &PieceAppearRoutine::elapsed);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(PieceFadeInRoutine)
{
    builder.Name("", "<FadeIn>c__PieceIterator1").Base<mr::Iterator>().VTable(&kPieceFadeInTable);
    builder.Field("piece", &PieceFadeInRoutine::piece).Field("level", &PieceFadeInRoutine::level);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(InteractivePiece)
{
    using namespace gamecore;
    typedef InteractivePiece P;
    // Attaches the table through which SetHighlighted reaches HighlightSlot.
    builder.Name("", "InteractivePiece").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass).VTable(&kInteractivePieceTable);
    builder.Constructor(&P::Construct);
    builder.Field("holder", &P::holder, kFieldAttrPublic).Field("layout", &P::layout);
    builder.Field("hasTopSlot", &P::hasTopSlot, kFieldAttrPublic).Field("spriteRenderer", &P::spriteRenderer);
    builder.Field("fullSprite", &P::fullSprite).Field("emptySprite", &P::emptySprite);
    builder.Field("tokens", &P::tokens).Field("topTokens", &P::topTokens);
    builder.Field("reach", &P::reach).Field("radius", &P::radius).Field("pendingCount", &P::pendingCount);
    builder.Field("lockFlags", &P::lockFlags).Field("spinDirection", &P::spinDirection).Field("spinSpeed", &P::spinSpeed);
    builder.Field("hint", &P::hint).Field("filter", &P::filter).Field("effectRunning", &P::effectRunning);
    builder.Field("onTopFilled", &P::onTopFilled).Field("onEmptied", &P::onEmptied);
    builder.Field("onSettled", &P::onSettled).Field("onReceiving", &P::onReceiving);
    builder.Virtual("SetHighlighted", &InteractivePieceVTable::SetHighlighted);
    builder.Method("Awake", &P::Awake, kGamePrivate).Method("Start", &P::Start, kGamePrivate);
    builder.Method("Update", &P::Update, kGamePrivate).Method("Init", &P::Init, kGamePublic);
    builder.Method("SetupTokens", &P::SetupTokens, kGamePublic).Method("ReceiveTokens", &P::ReceiveTokens, kGamePublic);
    builder.Method("GiveTo", &P::GiveTo, kGamePublic).Method("CheckGive", &P::CheckGive, kGamePublic);
    builder.Method("KindAccepted", &P::KindAccepted, kGamePublic).Method("CarriesSpecial", &P::CarriesSpecial, kGamePublic);
    builder.Method("IsWithinReach", &P::IsWithinReach, kGamePublic).Method("ClearTokens", &P::ClearTokens, kGamePublic);
    builder.Method("ScatterTokens", &P::ScatterTokens, kGamePublic).Method("GetAllTokens", &P::GetAllTokens, kGamePublic);
    builder.Method("SetTokensSortingOrder", &P::SetTokensSortingOrder, kGamePublic);
    builder.Method("RaiseTokensSortingOrder", &P::RaiseTokensSortingOrder, kGamePublic);
    builder.Method("TokenCount", &P::TokenCount, kGamePublic).Method("TopTokenCount", &P::TopTokenCount, kGamePublic);
    builder.Method("IsBusy", &P::IsBusy, kGamePublic).Method("GetTokens", &P::GetTokens, kGamePublic);
    builder.Method("GetReach", &P::GetReach, kGamePublic).Method("GetRadius", &P::GetRadius, kGamePublic);
    builder.Method("GetFilter", &P::GetFilter, kGamePublic).Method("GetLockFlags", &P::GetLockFlags, kGamePublic);
    builder.Method("SetLockFlags", &P::SetLockFlags, kGamePublic).Method("GetHint", &P::GetHint, kGamePublic);
    builder.Method("SetHint", &P::SetHint, kGamePublic).Method("SetSelected", &P::SetSelected, kGamePublic);
    builder.Method("SetAlpha", &P::SetAlpha, kGamePublic).Method("PullSlots", &P::PullSlots, kGamePublic);
    builder.Method("RestoreSlots", &P::RestoreSlots, kGamePublic);
    builder.Method("OnTopTokenArrived", &P::OnTopTokenArrived, kGamePublic).Method("OnTokenArrived", &P::OnTokenArrived, kGamePublic);
    builder.Method("AddTopFilled", &P::AddTopFilled, kGamePublic).Method("RemoveTopFilled", &P::RemoveTopFilled, kGamePublic);
    builder.Method("AddEmptied", &P::AddEmptied, kGamePublic).Method("RemoveEmptied", &P::RemoveEmptied, kGamePublic);
    builder.Method("AddSettled", &P::AddSettled, kGamePublic).Method("RemoveSettled", &P::RemoveSettled, kGamePublic);
    builder.Method("AddReceiving", &P::AddReceiving, kGamePublic).Method("RemoveReceiving", &P::RemoveReceiving, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TokenPreviewPanel)
{
    using namespace gamecore;
    typedef TokenPreviewPanel T;
    builder.Name("", "TokenPreviewPanel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("slots", &T::slots, kFieldAttrPublic).Field("shownTokens", &T::shownTokens);
    builder.Field("panelSprite", &T::panelSprite, kFieldAttrPublic);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("ShowTokens", &T::ShowTokens, kGamePublic);
    builder.Method("Hide", &T::Hide, kGamePublic).Method("SetSortingOrder", &T::SetSortingOrder, kGamePublic);
}

// The two coroutine types are added as well, since HighlightSlot and SetSelected create them as
// managed objects.
void AddInteractivePieceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TextEventArgs>();
    assembly.Add<PieceEventHandler>();
    assembly.Add<PieceFilter>();
    assembly.Add<PieceAppearRoutine>();
    assembly.Add<PieceFadeInRoutine>();
    assembly.Add<InteractivePiece>();
    assembly.Add<TokenPreviewPanel>();
}
