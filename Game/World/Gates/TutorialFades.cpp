/*
 * Shows, fades and hides tutorial sprites and steps canvas sequences as the hero gathers tokens, a
 * story ends or an actor flag changes. Five of the components join the event hub while enabled;
 * the hub reaches them through a static HandleEvent, which turns the event into a case number and
 * calls the matching handler. The handlers share the small Tutorial helpers, which check that a
 * sprite or sequence is alive before using it. SequentialFader is no listener and is called
 * directly with a key. The token count is read from the hero at the time of the event, not from
 * the event. FadeOnEvent also needs the line set reader to be installed before a story ends, or it
 * shows nothing.
 */
#include "Game/World/Gates/TutorialFades.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

using System::Collections::Generic::List;
using QuarnEngine::SpriteRenderer;

namespace
{
// Shared by all FadeOnEvent objects and null until it is set; while it is null, no ended story
// brings their sprites in.
StoryPieceLineSetReader s_StoryPieceLineSetReader = nullptr;

// The cast does not adjust the pointer. It holds only for classes whose managed type implements
// EventListener, as DescribeTutorialListener sets up; calling this with another object would give
// the hub something it cannot dispatch to.
void TutorialJoin(ManagedObject* self) { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(self)); }
// Paired with TutorialJoin through OnEnable and OnDisable, so a disabled component misses the
// events sent meanwhile and does not catch up on them.
void TutorialLeave(ManagedObject* self) { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(self)); }

bool TutorialVisible(SpriteRenderer* sprite)
{
    // The comparison is strict: an alpha exactly at the limit counts as hidden.
    return LevelObjectAlive(sprite) && sprite->get_color().a > kTutorialVisibleAlpha;
}

// Unlike the fade out, this does not look at the present alpha, so callers that want a clean fade
// from nothing hide the sprite first. The routine runs on the calling component.
void TutorialFadeIn(QuarnEngine::MonoBehaviour* self, SpriteRenderer* sprite)
{
    if (LevelObjectAlive(sprite))
        self->StartCoroutine(FadeUtil::FadeSprite(sprite, Bool::From(true), kTutorialFadeSeconds));
}

// Only a visible sprite starts fading out.
void TutorialFadeOut(QuarnEngine::MonoBehaviour* self, SpriteRenderer* sprite)
{
    // This makes repeated events harmless once the sprite has faded to the limit: no new routine
    // is started for it.
    if (TutorialVisible(sprite))
        self->StartCoroutine(FadeUtil::FadeSprite(sprite, Bool::From(false), kTutorialFadeSeconds));
}

// Works at once, without a routine, so the sprite is already hidden when the call returns.
void TutorialHideNow(SpriteRenderer* sprite)
{
    if (LevelObjectAlive(sprite))
        FadeUtil::SetSpriteShown(sprite, Bool::From(false));
}

void TutorialStep(CanvasGroupSequence* sequence)
{
    if (LevelObjectAlive(sequence))
        sequence->ShowStep();
}

// The value travels boxed as an int32, not as a Bool, so a listener has to unbox that type. The
// handlers here all send 0.
void TutorialHudAction(int32_t enabled)
{
    EventHub::Instance()->SendWithData(WorldEventType("HudActionEnabled"), mr::ValueBox(mr::ClassOf<int32_t>(), &enabled));
}

int32_t TutorialHeroTokens()
{
    // A missing hero, or one of another class, counts as 0 tokens, so the handlers then act as if
    // nothing had been gathered.
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return LevelObjectAlive(hero) ? hero->GetPieceTokenCount() : 0;
}

// The case of a TokensGathered listener's event: 0 for TokensGathered.
template<class C>
int32_t TutorialCase(GameEvent* event, std::initializer_list<const char*> keys)
{
    // The result is the position of the event's type in keys. The cases are kept in statics of
    // class C, so a class has to pass the same list in the same order on each call, and two
    // classes with different lists do not disturb each other.
    return WorldEventCase(event, mr::StaticsOf<C, WorldEventStatics>().eventCases, keys);
}

// In these tables the handler comes first and the type list second. A table has to name the
// functions of the class it is registered with, because HandleEvent casts self to that class
// without a check.
const EventListenerVTable kHeroEventListenerAsListener = {&HeroEventListener::HandleEvent, &HeroEventListener::GetEventTypes};
const EventListenerVTable kSpriteFadeOnEventAsListener = {&SpriteFadeOnEvent::HandleEvent, &SpriteFadeOnEvent::GetEventTypes};
const EventListenerVTable kSpriteFadeOnEventBAsListener = {&SpriteFadeOnEventB::HandleEvent, &SpriteFadeOnEventB::GetEventTypes};
const EventListenerVTable kSpriteFadeByHeroAsListener = {&SpriteFadeByHero::HandleEvent, &SpriteFadeByHero::GetEventTypes};
const EventListenerVTable kFadeOnEventAsListener = {&FadeOnEvent::HandleEvent, &FadeOnEvent::GetEventTypes};
}  // namespace

// --- HeroEventListener ---

void HeroEventListener::OnEnable() { TutorialJoin(this); }
void HeroEventListener::OnDisable() { TutorialLeave(this); }

// Steps the two opening sequences, the second one first; the third waits for the tokens.
void HeroEventListener::Start()
{
    TutorialStep(secondSequence);
    TutorialStep(firstSequence);
}

void HeroEventListener::OnTokensGathered()
{
    // Reaching the limit is enough, it need not be hit exactly. No flag records that the step was
    // made, so a further gathering at or over the limit steps the sequence again.
    if (TutorialHeroTokens() < kTutorialTokensForNext)
        return;
    TutorialStep(thirdSequence);
    TutorialHudAction(0);
}

// The names have to agree with the list in HandleEvent: a type left out here is not asked of the
// hub, and one left out there matches no case.
List<ManagedString*>* HeroEventListener::GetEventTypes(ManagedObject*) { return WorldEventTypes({"TokensGathered"}); }

void HeroEventListener::HandleEvent(ManagedObject* self, GameEvent* event)
{
    if (TutorialCase<HeroEventListener>(event, {"TokensGathered"}) == 0)
        static_cast<HeroEventListener*>(self)->OnTokensGathered();
}

// --- SpriteFadeOnEvent ---

void SpriteFadeOnEvent::OnEnable() { TutorialJoin(this); }
void SpriteFadeOnEvent::OnDisable() { TutorialLeave(this); }
void SpriteFadeOnEvent::Start() { TutorialStep(sequence); }

void SpriteFadeOnEvent::OnTokensGathered()
{
    // No token count is asked: every gathering hides the hint.
    TutorialFadeOut(this, hintSprite);
    TutorialHudAction(0);
}

List<ManagedString*>* SpriteFadeOnEvent::GetEventTypes(ManagedObject*) { return WorldEventTypes({"TokensGathered"}); }

void SpriteFadeOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    if (TutorialCase<SpriteFadeOnEvent>(event, {"TokensGathered"}) == 0)
        static_cast<SpriteFadeOnEvent*>(self)->OnTokensGathered();
}

// --- SpriteFadeOnEventB ---

void SpriteFadeOnEventB::OnEnable() { TutorialJoin(this); }
void SpriteFadeOnEventB::OnDisable() { TutorialLeave(this); }
void SpriteFadeOnEventB::Start() { TutorialStep(sequence); }

// Differs from SpriteFadeOnEvent in two ways: it waits until the hero holds enough tokens, and it
// then steps a further sequence as the hint goes.
void SpriteFadeOnEventB::OnTokensGathered()
{
    if (TutorialHeroTokens() < kTutorialTokensForNext)
        return;
    TutorialFadeOut(this, hintSprite);
    TutorialStep(nextSequence);
    TutorialHudAction(0);
}

List<ManagedString*>* SpriteFadeOnEventB::GetEventTypes(ManagedObject*) { return WorldEventTypes({"TokensGathered"}); }

void SpriteFadeOnEventB::HandleEvent(ManagedObject* self, GameEvent* event)
{
    if (TutorialCase<SpriteFadeOnEventB>(event, {"TokensGathered"}) == 0)
        static_cast<SpriteFadeOnEventB*>(self)->OnTokensGathered();
}

// --- SpriteFadeByHero ---

void SpriteFadeByHero::OnEnable() { TutorialJoin(this); }
void SpriteFadeByHero::OnDisable() { TutorialLeave(this); }

void SpriteFadeByHero::Start()
{
    // Both sprites are hidden before their fades start, so one saved as visible in the scene does
    // not stand there at full strength first.
    TutorialHideNow(firstSprite);
    TutorialHideNow(secondSprite);
    TutorialFadeIn(this, firstSprite);
    TutorialFadeIn(this, secondSprite);
}

void SpriteFadeByHero::OnTokensGathered()
{
    // The sprites go in reverse order: one token fades the second, two fade the first. The cases
    // match exact counts, so a count beyond the last one does nothing.
    switch (TutorialHeroTokens())
    {
    case 1:
        TutorialFadeOut(this, secondSprite);
        break;
    case 2:
        TutorialFadeOut(this, firstSprite);
        break;
    case kTutorialTokensForPair:
        // Both are asked to fade because the count may have jumped past 1 or 2. A sprite that has
        // already gone is skipped by the visibility check.
        TutorialFadeOut(this, firstSprite);
        TutorialFadeOut(this, secondSprite);
        if (LevelObjectAlive(pair))
            pair->SetShown(Bool::From(true));
        // The hero stops taking orders; a walk in progress goes on.
        LevelController::Instance()->SetHeroControl(Bool::From(false), Bool::From(true));
        TutorialHudAction(0);
        break;
    default:
        break;
    }
}

void SpriteFadeByHero::OnPairClosed(ManagedObject* closed)
{
    // The null test is needed besides the comparison: with no pair assigned, an event without data
    // would otherwise match, null against null, and hand control back. Another pair's closing is
    // ignored too.
    if (closed == nullptr || closed != pair)
        return;
    // Undoes the hold put on the hero when the pair was shown; the next sequence step follows only
    // then.
    LevelController::Instance()->SetHeroControl(Bool::From(true), Bool::From(false));
    TutorialStep(sequence);
}

List<ManagedString*>* SpriteFadeByHero::GetEventTypes(ManagedObject*) { return WorldEventTypes({"TokensGathered", "PairClosed"}); }

void SpriteFadeByHero::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SpriteFadeByHero* fade = static_cast<SpriteFadeByHero*>(self);
    // The case numbers follow the order of the names in this list, so swapping the names means
    // swapping the cases.
    switch (TutorialCase<SpriteFadeByHero>(event, {"TokensGathered", "PairClosed"}))
    {
    case 0:
        fade->OnTokensGathered();
        break;
    case 1:
        fade->OnPairClosed(event->GetData());
        break;
    default:
        break;
    }
}

// --- FadeOnEvent ---

void FadeOnEvent::OnEnable()
{
    TutorialJoin(this);
    // Done on each enabling rather than once in a Start, so a component switched off and on begins
    // hidden again and waits for the next StoryEnded.
    TutorialHideNow(firstSprite);
    TutorialHideNow(secondSprite);
}

void FadeOnEvent::OnDisable() { TutorialLeave(this); }

void FadeOnEvent::OnStoryEnded(ManagedObject* teller)
{
    // Starts at -1 so that only a reader that really wrote 0 lets the sprites in.
    int32_t lineSet = -1;
    // The order matters: the reader is tested for null before it is called, and lineSet is looked
    // at only after the reader has reported success. A teller on line set 2 therefore ends here,
    // one on 0 goes on.
    if (flagged.IsTrue() || teller == nullptr || s_StoryPieceLineSetReader == nullptr || !s_StoryPieceLineSetReader(teller, &lineSet) ||
        lineSet != 0)
        return;
    TutorialFadeIn(this, firstSprite);
    TutorialFadeIn(this, secondSprite);
}

// Comes as a message and not through the hub, which is why GetEventTypes does not list it.
void FadeOnEvent::OnActorFlagChanged(ManagedObject* sender)
{
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (!LevelObjectAlive(flag))
        return;
    // Stored before the ready check on purpose of order: a flag set while the scene is not ready
    // starts no fade, but it still keeps a later StoryEnded from showing the sprites. Clearing the
    // flag lets them in again at the next story end, not at once.
    flagged = flag->IsSet();
    if (!flagged.IsTrue() || !WorldSceneReady())
        return;
    TutorialFadeOut(this, firstSprite);
    TutorialFadeOut(this, secondSprite);
}

List<ManagedString*>* FadeOnEvent::GetEventTypes(ManagedObject*) { return WorldEventTypes({"StoryEnded"}); }

void FadeOnEvent::HandleEvent(ManagedObject* self, GameEvent* event)
{
    if (TutorialCase<FadeOnEvent>(event, {"StoryEnded"}) == 0)
        static_cast<FadeOnEvent*>(self)->OnStoryEnded(event->GetData());
}

// --- SequentialFader ---

void SequentialFader::Construct(ManagedObject* self)
{
    SequentialFader* fader = static_cast<SequentialFader*>(self);
    // Both lists exist from construction, empty, so they can be filled without a null check. Start
    // and ShowFor still test for null, since the fields are public and can be replaced.
    fader->sprites = mr::New<List<SpriteRenderer*>>();
    fader->keys = mr::New<List<ManagedObject*>>();
}

void SequentialFader::Start()
{
    for (int32_t i = 0; sprites != nullptr && i < sprites->get_Count(); ++i)
        TutorialHideNow(sprites->get_Item(i));
}

// The two lists run in parallel: the key at index i belongs to the sprite at index i. With two
// keys and one sprite, the second key gives index 1, which is not below 1, so nothing happens; an
// unknown key gives -1 and ends the same way. A key listed twice finds its first place. Sprites
// shown earlier are left as they are.
void SequentialFader::ShowFor(ManagedObject* key)
{
    const int32_t index = keys != nullptr ? keys->IndexOf(key) : -1;
    if (index >= 0 && sprites != nullptr && index < sprites->get_Count())
        TutorialFadeIn(this, sprites->get_Item(index));
}

// Replaces the one reader for all objects; passing null turns the story fades off.
void SetStoryPieceLineSetReader(StoryPieceLineSetReader reader) { s_StoryPieceLineSetReader = reader; }
StoryPieceLineSetReader GetStoryPieceLineSetReader() { return s_StoryPieceLineSetReader; }

// --- Registration ---

namespace
{
// The part of the registration the five listeners share. Start is left to each class because
// FadeOnEvent has none.
template<class C>
void DescribeTutorialListener(mr::ClassBuilderOf<C>& builder, const char* name, const EventListenerVTable* table)
{
    using namespace gamecore;
    builder.Name("", name).template Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // Gives each class its own eventCases, the store TutorialCase passes on when it looks up an
    // event.
    builder.template Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.template Implements<EventListener>(table);
    builder.Method("OnEnable", &C::OnEnable, kGamePrivate).Method("OnDisable", &C::OnDisable, kGamePrivate);
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(HeroEventListener)
{
    using namespace gamecore;
    typedef HeroEventListener L;
    DescribeTutorialListener(builder, "HeroEventListener", &kHeroEventListenerAsListener);
    builder.Field("firstSequence", &L::firstSequence, kFieldAttrPublic).Field("secondSequence", &L::secondSequence, kFieldAttrPublic);
    builder.Field("thirdSequence", &L::thirdSequence, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate).Method("OnTokensGathered", &L::OnTokensGathered, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFadeOnEvent)
{
    using namespace gamecore;
    typedef SpriteFadeOnEvent L;
    DescribeTutorialListener(builder, "SpriteFadeOnEvent", &kSpriteFadeOnEventAsListener);
    builder.Field("hintSprite", &L::hintSprite, kFieldAttrPublic).Field("sequence", &L::sequence, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate).Method("OnTokensGathered", &L::OnTokensGathered, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFadeOnEventB)
{
    using namespace gamecore;
    typedef SpriteFadeOnEventB L;
    DescribeTutorialListener(builder, "SpriteFadeOnEventB", &kSpriteFadeOnEventBAsListener);
    builder.Field("hintSprite", &L::hintSprite, kFieldAttrPublic).Field("sequence", &L::sequence, kFieldAttrPublic);
    builder.Field("nextSequence", &L::nextSequence, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate).Method("OnTokensGathered", &L::OnTokensGathered, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFadeByHero)
{
    using namespace gamecore;
    typedef SpriteFadeByHero L;
    DescribeTutorialListener(builder, "SpriteFadeByHero", &kSpriteFadeByHeroAsListener);
    builder.Field("firstSprite", &L::firstSprite, kFieldAttrPublic).Field("secondSprite", &L::secondSprite, kFieldAttrPublic);
    builder.Field("sequence", &L::sequence, kFieldAttrPublic).Field("pair", &L::pair, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate).Method("OnTokensGathered", &L::OnTokensGathered, kGamePrivate);
    builder.Method("OnPairClosed", &L::OnPairClosed, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(FadeOnEvent)
{
    using namespace gamecore;
    typedef FadeOnEvent L;
    DescribeTutorialListener(builder, "FadeOnEvent", &kFadeOnEventAsListener);
    builder.Field("firstSprite", &L::firstSprite, kFieldAttrPublic).Field("secondSprite", &L::secondSprite, kFieldAttrPublic);
    builder.Field("flagged", &L::flagged, kFieldAttrPublic);
    builder.Method("OnStoryEnded", &L::OnStoryEnded, kGamePrivate);
    // Registered under the message's name instead of the C++ one, since a message finds its method
    // by the registered name.
    builder.Method(WorldMessage("ActorFlagChanged"), &L::OnActorFlagChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SequentialFader)
{
    using namespace gamecore;
    typedef SequentialFader F;
    // Described by hand, because the shared helper would also make it an event listener.
    builder.Name("", "SequentialFader").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("sprites", &F::sprites, kFieldAttrPublic).Field("keys", &F::keys, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate).Method("ShowFor", &F::ShowFor, kGamePublic);
}

void AddTutorialFadeClasses(mr::AssemblyBuilder& assembly)
{
    // A class described above also has to be added here to become part of the assembly.
    assembly.Add<HeroEventListener>();
    assembly.Add<SpriteFadeOnEvent>();
    assembly.Add<SpriteFadeOnEventB>();
    assembly.Add<SpriteFadeByHero>();
    assembly.Add<FadeOnEvent>();
    assembly.Add<SequentialFader>();
}
