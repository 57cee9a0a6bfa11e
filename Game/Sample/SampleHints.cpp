// The watchers of the sample levels' hint props, result screen and
// information panel: what the game's start pose, blinker and hint object did
// with their flag, which object the game's result screen shows, and how the
// game's panel fader shows its canvas group when the hero arrives.
#include <cstdio>
#include <string>

#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/LevelSequences.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

// Prints to standard output what the components beside each watcher have done, without changing
// any of them. The hint watcher acts when its object is told of a flag change, the result watcher
// when it is enabled, and the fader watcher follows a sequence over time. In that sequence Start
// queues CueArrival, CueArrival arms the phase, and Update then moves the phase on by comparing
// the canvas group's alpha with the value kept from the update before. A component missing from
// the object ends or skips the report quietly.
const char* const kSampleHintWatcherClassName = "SampleHintWatcher";
const char* const kSampleResultWatcherClassName = "SampleResultWatcher";
const char* const kSampleFaderWatcherClassName = "SampleFaderWatcher";

namespace
{
const char* SampleTruth(bool value) { return value ? "True" : "False"; }

// CueArrival expects to find the panel still at alpha 0 in its Arrive state, so this delay has to
// stay shorter than the clip's way to its event; a later look prints False.
const float kSampleFaderCueDelay = 0.1f;
// The fader's steps as the watcher sees them: cued, the panel shown for its
// hide fade, hidden again, fading in, shown.
enum SampleFaderPhase : int32_t
{
    // Update does nothing in this phase or in kFaderShown, so the watcher rests before it is cued
    // and after the last step.
    kFaderIdle = 0,
    kFaderCued,
    kFaderHiding,
    kFaderHidden,
    kFaderFadingIn,
    kFaderShown,
};
}  // namespace

// Reports only a flag that has become set; a cleared flag, or an argument that is no ActorFlag,
// prints nothing.
void SampleHintWatcher::ActorFlagChanged(ManagedObject* flag)
{
    ActorFlag* actorFlag = mr::As<ActorFlag>(flag);
    if (actorFlag == nullptr || !actorFlag->IsSet().IsTrue())
        return;
    QuarnEngine::GameObject* holder = get_gameObject();
    const std::string name = mr::StringToUtf8(holder->get_name());
    // The three component tests are independent, so an object carrying several of these components
    // gets a line for each.
    if (AnimatorOnStart* pose = holder->GetComponent<AnimatorOnStart>())
        std::printf("SampleHintWatcher: the start pose of %s was told its flag with its stored animator: %s\n", name.c_str(),
                    SampleTruth(pose->animator != nullptr));
    // The alpha is compared with exactly 1, so a blinker stopped at 0.9 prints False, as does one
    // without a renderer.
    if (SpriteBlinker* blinker = holder->GetComponent<SpriteBlinker>())
        std::printf("SampleHintWatcher: the blinker of %s is opaque once its flag is set: %s\n", name.c_str(),
                    SampleTruth(blinker->spriteRenderer != nullptr && blinker->spriteRenderer->get_color().a == 1.0f));
    if (HintObject* hint = holder->GetComponent<HintObject>())
    {
        const bool spriteShown = hint->spriteRenderer != nullptr && hint->spriteRenderer->get_gameObject()->get_activeSelf().IsTrue();
        // A hint with no other part also gives False here, so that answer does not prove the part
        // is still showing.
        const bool otherHidden = hint->other != nullptr && !hint->other->get_activeSelf().IsTrue();
        std::printf("SampleHintWatcher: the hint of %s shows its sprite: %s and hides its other part: %s\n", name.c_str(),
                    SampleTruth(spriteShown), SampleTruth(otherHidden));
    }
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleHintWatcher)
{
    builder.Name("", kSampleHintWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &SampleHintWatcher::ActorFlagChanged);
}

// The two active states are read at the moment of enabling, so a choice the screen makes
// afterwards is not in the line.
void SampleResultWatcher::OnEnable()
{
    QuarnEngine::GameObject* holder = get_gameObject();
    ShowBySaveFlag* screen = holder->GetComponent<ShowBySaveFlag>();
    if (screen == nullptr)
        return;
    // An unassigned object counts as not shown, which keeps the null test ahead of the active
    // test.
    const auto shown = [](QuarnEngine::GameObject* object) { return object != nullptr && object->get_activeSelf().IsTrue(); };
    std::printf("SampleResultWatcher: the result screen %s shows object C: %s, object A: %s\n",
                mr::StringToUtf8(holder->get_name()).c_str(), SampleTruth(shown(screen->objectC)), SampleTruth(shown(screen->objectA)));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleResultWatcher)
{
    builder.Name("", kSampleResultWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnEnable", &SampleResultWatcher::OnEnable);
}

void SampleFaderWatcher::Start()
{
    // The phase is reset before the call is queued, so Update stays idle until CueArrival has
    // accepted the arrival.
    phase = kFaderIdle;
    lastAlpha = 0.0f;
    // The method is found by this string, so it must match the name registered in the type
    // definition below.
    Invoke(mr::StringFromUtf8("CueArrival"), kSampleFaderCueDelay);
}

// Arms the watcher only for an arrival through the expected gate on an object with all the needed
// components. Each early return leaves the phase idle, and since Start queues this once, nothing
// is followed after that.
void SampleFaderWatcher::CueArrival()
{
    if (LevelStateManager::Instance()->targetGate != kSampleFaderArrivalGateId)
        return;
    QuarnEngine::GameObject* holder = get_gameObject();
    QuarnEngine::CanvasGroup* group = holder->GetComponent<QuarnEngine::CanvasGroup>();
    QuarnEngine::Animator* animator = holder->GetComponent<QuarnEngine::Animator>();
    if (holder->GetComponent<SortingOrderOnEvent>() == nullptr || group == nullptr || animator == nullptr)
        return;
    // The panel's arrival clip has not reached its event yet: nothing has
    // posted event B, and the panel is hidden.
    std::printf("SampleFaderWatcher: the hero arrived through gate %d; %s waits for its arrival clip to post %s: %s\n",
                kSampleFaderArrivalGateId, mr::StringToUtf8(holder->get_name()).c_str(), kSequenceEventB,
                SampleTruth(animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8("Arrive")).IsTrue() &&
                            group->get_alpha() == 0.0f));
    std::fflush(stdout);
    lastAlpha = group->get_alpha();
    phase = kFaderCued;
}

// Takes at most one step per call, because the branches are exclusive and share one alpha reading.
// Alphas of 0, 1, 0.5, 0, 0.3 and 1 on successive updates leave the phase at cued, hiding, hiding,
// hidden, fading in and shown.
void SampleFaderWatcher::Update()
{
    if (phase == kFaderIdle || phase == kFaderShown)
        return;
    QuarnEngine::GameObject* holder = get_gameObject();
    QuarnEngine::CanvasGroup* group = holder->GetComponent<QuarnEngine::CanvasGroup>();
    // Without a group the phase and last alpha are kept, so the sequence can go on if one is found
    // later.
    if (group == nullptr)
        return;
    const float alpha = group->get_alpha();
    const std::string name = mr::StringToUtf8(holder->get_name());
    if (phase == kFaderCued && alpha > 0.0f)
    {
        // Event B reached the fader: it played its cue state on the panel's
        // animator as it started showing the panel.
        QuarnEngine::Animator* animator = holder->GetComponent<QuarnEngine::Animator>();
        // The state is read in the same update that first sees the alpha above 0; a False answer
        // does not hold the phase back.
        std::printf("SampleFaderWatcher: event B reached %s's fader, which plays %s: %s\n", name.c_str(), kFaderCueState,
                    SampleTruth(animator != nullptr &&
                                animator->GetCurrentAnimatorStateInfo(0).IsName(mr::StringFromUtf8(kFaderCueState)).IsTrue()));
        phase = kFaderHiding;
    }
    else if (phase == kFaderHiding && alpha == 0.0f)
        phase = kFaderHidden;
    else if (phase == kFaderHidden && alpha > lastAlpha && alpha < 1.0f)
    {
        // Needs one update that sees a value strictly between 0 and 1. A jump from 0 straight to 1
        // leaves the phase at hidden, and the shown line is not printed either.
        std::printf("SampleFaderWatcher: the panel %s fades in, alpha between 0 and 1\n", name.c_str());
        phase = kFaderFadingIn;
    }
    else if (phase == kFaderFadingIn && alpha == 1.0f)
    {
        std::printf("SampleFaderWatcher: the panel %s is shown, alpha %.2f\n", name.c_str(), alpha);
        phase = kFaderShown;
    }
    std::fflush(stdout);
    // Stored even when no step was taken, so that the hidden phase compares with the previous
    // update and recognises a rising alpha.
    lastAlpha = alpha;
}

QUARN_DEFINE_MANAGED_TYPE(SampleFaderWatcher)
{
    builder.Name("", kSampleFaderWatcherClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("lastAlpha", &SampleFaderWatcher::lastAlpha).Field("phase", &SampleFaderWatcher::phase);
    builder.Method("Start", &SampleFaderWatcher::Start);
    // Registered although no engine message calls it, because Invoke looks it up by name.
    builder.Method("CueArrival", &SampleFaderWatcher::CueArrival);
    builder.Method("Update", &SampleFaderWatcher::Update);
}
