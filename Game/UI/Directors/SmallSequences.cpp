/*
 * Runs two scripted hint sequences that advance when the player closes a ShowHidePair. Each
 * component adds itself to the event hub in OnEnable and removes itself in OnDisable; in between,
 * the hub calls the static HandleEvent, which turns the event type into a case number and forwards
 * to the instance. OnPairClosed then compares the closed pair with firstPair and secondPair to
 * pick the next stage. PerLevelFadeElement also gates its events on the shared step (Step and
 * SetStep), while NoticePanel depends only on which pair closed. The registration at the end gives
 * the runtime the field names, method names and listener tables that this dispatch needs.
 */
#include "Game/UI/Directors/SmallSequences.h"

#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/UI/Directors/DirectorSupport.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/EndingScripts.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;
using namespace directors;

namespace
{
// One layout serves both classes. Each asks StaticsOf for it under its own type, so the two event
// lists stay apart.
struct SequenceStatics
{
    List<ManagedString*>* eventCases;
};

// The delegate is built from a plain function whose first parameter is the target, so this
// forwards the end of the animation to the member function.
void NoticeIntroEnded(NoticePanel* panel) { panel->EndIntro(); }

// A macro, so that the subscription in GetEventTypes and the lookup in HandleEvent expand to the
// same list in the same order.
#define NOTICE_TYPES uievent::PairClosed
#define FADE_ELEMENT_TYPES uievent::TokensGathered, uievent::PairClosed, uievent::ActionAPressed
// Positions in FADE_ELEMENT_TYPES, which EventCase returns: PairClosed stands second there and so
// arrives as 1. Reordering or inserting a type in the macro means changing this enum in step.
enum FadeElementCase
{
    kFadeCaseGathered,
    kFadeCasePairClosed,
    kFadeCaseActionA,
};
}  // namespace

// --- NoticePanel ---

void NoticePanel::OnEnable()
{
    SetAlpha(closingGroup, 0.0f);
    SetAlpha(noticeGroup, 0.0f);
    if (!ArrivedThrough(kNoticeSkipGate))
    {
        // Invoke finds the method by its text name, so the string must match the name registered
        // for StartIntro at the end of the file.
        if (delayedStart.IsTrue())
            Invoke(mr::StringFromUtf8("StartIntro"), 0.2f);
        else if (Alive(introAnimation))
            StartIntro();
    }
    EventHub::Instance()->AddListener(AsListener(this));
}

void NoticePanel::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void NoticePanel::StartIntro()
{
    Hero* hero = HeroOrLog(this, noHeroLogged);
    // Leaving before the overlay is shown means there is nothing to undo when no hero exists.
    if (hero == nullptr)
        return;
    ScreenOverlay::Instance()->Show();
    hero->SetControl(Bool::From(false));
    HeroSoundEvents* intro = mr::CheckNull(introAnimation);
    // The callback is set before Play, so the end of the animation cannot come before EndIntro is
    // attached. EndIntro is what gives control back and hides the overlay.
    intro->SetCallback3(mr::DelegateFromFunction<GameAction>(this, &NoticeIntroEnded));
    intro->Play();
}

void NoticePanel::EndIntro()
{
    // The hero is looked up afresh, since it may have gone during the animation. The overlay is
    // hidden and the notice shown in either case.
    if (Hero* hero = HeroOrLog(this, noHeroLogged))
        hero->SetControl(Bool::From(true));
    ScreenOverlay::Instance()->Hide();
    ShowNotice();
}

void NoticePanel::ShowNotice()
{
    FadeIn(this, closingGroup);
    ShowPair(firstPair, true);
    // proximityFade must be set whenever a hero is found; without a hero it is not touched.
    if (Hero* hero = HeroOrLog(this, noHeroLogged))
        mr::CheckNull(proximityFade)->Follow(hero->get_transform());
    Freeze();
    PostInt(uievent::SetActionAVisible, 0);
}

void NoticePanel::OnPairClosed(ShowHidePair* pair)
{
    // PairClosed arrives for whichever pair closed, so a pair that is neither of these two falls
    // through both tests and changes nothing.
    if (Same(pair, firstPair))
    {
        // The hero is optional here: the second pair is shown with or without one.
        if (Hero* hero = LevelHero())
            hero->StopMotor();
        FadeIn(this, noticeGroup);
        ShowPair(secondPair, true);
    }
    else if (Same(pair, secondPair))
    {
        // A group at or below 0.1 is already nearly invisible, so no fade is started for it. The
        // camera moves either way.
        if (Alpha(noticeGroup) > 0.1f)
            FadeOut(this, noticeGroup);
        MoveCamera();
    }
}

void NoticePanel::MoveCamera()
{
    // Without a live trigger on this object the camera stays where it is, and cameraPoint is not
    // read.
    CameraBoundsTrigger* bounds = get_gameObject()->GetComponent<CameraBoundsTrigger>();
    if (!Alive(bounds))
        return;
    const qe::Vector3 at = mr::CheckNull(cameraPoint)->get_position();
    bounds->MoveMainCameraTo(at.x, at.y);
}

List<ManagedString*>* NoticePanel::GetEventTypes(ManagedObject*) { return EventTypes({NOTICE_TYPES}); }

void NoticePanel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* panel = static_cast<NoticePanel*>(self);
    // The list holds one type, so 0 is the only match; any other result is not for this panel.
    if (EventCase(event, mr::StaticsOf<NoticePanel, SequenceStatics>().eventCases, {NOTICE_TYPES}) != 0)
        return;
    if (auto* pair = DataAs<ShowHidePair>(event))
        panel->OnPairClosed(pair);
}

// --- PerLevelFadeElement ---

void PerLevelFadeElement::OnEnable() { EventHub::Instance()->AddListener(AsListener(this)); }
void PerLevelFadeElement::OnDisable() { EventHub::Instance()->RemoveListener(AsListener(this)); }

void PerLevelFadeElement::Start()
{
    // Both groups start invisible because later stages fade them in: actionGroup in
    // StartActionLesson, pressGroup on the first press of action A.
    SetAlpha(actionGroup, 0.0f);
    SetAlpha(pressGroup, 0.0f);
    ShowFirstHint();
}

void PerLevelFadeElement::ShowFirstHint()
{
    ShowPair(firstPair, true);
    if (GameFlow::Settings()->IsFirstScene().IsTrue())
    {
        if (SoundPlayer* sounds = SoundPlayer::Instance(); Alive(sounds))
            sounds->PlaySfx(mr::StringFromUtf8(kDirectorHintSound));
    }
    // While the step is 1, HandleEvent ignores action A presses and gathered tokens, as both cases
    // ask for step 2.
    SetStep(1);
    PostInt(uievent::SetActionAEnabled, 0);
    Freeze();
}

void PerLevelFadeElement::OnPairClosed(ShowHidePair* pair)
{
    if (Same(pair, firstPair))
    {
        // Undoes the Freeze from ShowFirstHint, so that the player can move during the lesson.
        ReleaseAndStop();
        StartActionLesson();
    }
    else if (Same(pair, secondPair))
        Finish();
}

void PerLevelFadeElement::StartActionLesson()
{
    // The step is set before action A is enabled, so the first press already passes the step test
    // in HandleEvent.
    SetStep(2);
    FadeIn(this, actionGroup);
    PostInt(uievent::SetActionAVisible, 1);
    PostInt(uievent::SetActionAEnabled, 1);
    PostInt(uievent::PointAtActionA, 0);
}

void PerLevelFadeElement::Finish()
{
    // Moving from 2 to 4 shuts the step-2 cases, so later presses and gathered tokens do nothing.
    SetStep(4);
    ReleaseAndStop();
    if (Alive(sequence))
        sequence->ShowStep();
}

List<ManagedString*>* PerLevelFadeElement::GetEventTypes(ManagedObject*) { return EventTypes({FADE_ELEMENT_TYPES}); }

void PerLevelFadeElement::HandleEvent(ManagedObject* self, GameEvent* event)
{
    auto* element = static_cast<PerLevelFadeElement*>(self);
    const int32_t which =
        EventCase(event, mr::StaticsOf<PerLevelFadeElement, SequenceStatics>().eventCases, {FADE_ELEMENT_TYPES});
    // With no hero even PairClosed is dropped, so the sequence does not advance.
    if (which < 0 || HeroOrLog(element, element->noHeroLogged) == nullptr)
        return;
    switch (which)
    {
    case kFadeCaseActionA:
        if (Step() == 2)
        {
            // The alpha tests keep repeated presses from restarting finished fades: with
            // actionGroup at 0 and pressGroup at 1, neither branch runs.
            if (Alpha(element->actionGroup) > 0.1f)
                FadeOut(element, element->actionGroup);
            if (Alpha(element->pressGroup) < 0.1f)
                DelayedFadeIn(element, element->pressGroup);
        }
        break;
    case kFadeCasePairClosed:
        if (auto* pair = DataAs<ShowHidePair>(event))
            element->OnPairClosed(pair);
        break;
    case kFadeCaseGathered:
        // Gathering ends the lesson but leaves the step at 2. Closing secondPair then leads to
        // Finish, which sets 4 and lifts this Freeze.
        if (Step() == 2)
        {
            FadeOut(element, element->pressGroup);
            PostInt(uievent::PointAtActionA, 1);
            Freeze();
            PostInt(uievent::SetActionAEnabled, 0);
            ShowPair(element->secondPair, true);
        }
        break;
    default:
        break;
    }
}

// --- Registration ---

namespace
{
// The table holds static functions because the hub has only the object; HandleEvent casts self
// back to its class.
const EventListenerVTable kNoticeListener = {&NoticePanel::HandleEvent, &NoticePanel::GetEventTypes};
const EventListenerVTable kFadeElementListener = {&PerLevelFadeElement::HandleEvent, &PerLevelFadeElement::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(NoticePanel)
{
    using namespace gamecore;
    typedef NoticePanel P;
    builder.Name("", "NoticePanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("delayedStart", &P::delayedStart, kFieldAttrPublic).Field("closingGroup", &P::closingGroup, kFieldAttrPublic);
    builder.Field("noticeGroup", &P::noticeGroup, kFieldAttrPublic).Field("proximityFade", &P::proximityFade, kFieldAttrPublic);
    builder.Field("firstPair", &P::firstPair, kFieldAttrPublic).Field("secondPair", &P::secondPair, kFieldAttrPublic);
    builder.Field("cameraPoint", &P::cameraPoint, kFieldAttrPublic).Field("introAnimation", &P::introAnimation, kFieldAttrPublic);
    // Registered without the public attribute, unlike the fields above: it is run-time state that
    // HeroOrLog is given, not a setting.
    builder.Field("noHeroLogged", &P::noHeroLogged);
    builder.Statics<SequenceStatics>();
    builder.StaticField("eventCases", &SequenceStatics::eventCases);
    builder.Implements<EventListener>(&kNoticeListener);
    builder.Method("OnEnable", &P::OnEnable, kGamePrivate).Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("StartIntro", &P::StartIntro, kGamePublic).Method("EndIntro", &P::EndIntro, kGamePublic);
    builder.Method("ShowNotice", &P::ShowNotice, kGamePublic).Method("OnPairClosed", &P::OnPairClosed, kGamePublic);
    builder.Method("MoveCamera", &P::MoveCamera, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(PerLevelFadeElement)
{
    using namespace gamecore;
    typedef PerLevelFadeElement E;
    builder.Name("", "PerLevelFadeElement").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("actionGroup", &E::actionGroup, kFieldAttrPublic).Field("pressGroup", &E::pressGroup, kFieldAttrPublic);
    builder.Field("firstPair", &E::firstPair, kFieldAttrPublic).Field("secondPair", &E::secondPair, kFieldAttrPublic);
    builder.Field("sequence", &E::sequence, kFieldAttrPublic).Field("noHeroLogged", &E::noHeroLogged);
    builder.Statics<SequenceStatics>();
    builder.StaticField("eventCases", &SequenceStatics::eventCases);
    builder.Implements<EventListener>(&kFadeElementListener);
    builder.Method("OnEnable", &E::OnEnable, kGamePrivate).Method("OnDisable", &E::OnDisable, kGamePrivate);
    builder.Method("Start", &E::Start, kGamePrivate).Method("ShowFirstHint", &E::ShowFirstHint, kGamePublic);
    builder.Method("OnPairClosed", &E::OnPairClosed, kGamePublic).Method("StartActionLesson", &E::StartActionLesson, kGamePublic);
    builder.Method("Finish", &E::Finish, kGamePublic);
}

void AddSmallSequenceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<NoticePanel>();
    assembly.Add<PerLevelFadeElement>();
}
