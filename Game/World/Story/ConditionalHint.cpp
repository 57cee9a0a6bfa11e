/*
 * Switches a set of objects by an on/off state and delays the changes that come from a flag. Both
 * Start and the flag path end in SetState; the flag path packs flag and hint into a link whose
 * Apply runs later from a coroutine. The toggle handler leaves the state alone and only reads
 * whether the hint object is active.
 */
#include "Game/World/Story/ConditionalHint.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kHintOnState = "HintOn";
const char* const kHintOnSound = "HintOn";
const char* const kHintTextKey = "hint_conditional";

namespace
{
void HintSetShown(QuarnEngine::Component* object, bool shown)
{
    // Objects left unset are skipped, so a hint may use just some of the three.
    if (LevelObjectAlive(object))
        object->get_gameObject()->SetActive(Bool::From(shown));
}

void ApplyLink(ConditionalHintLink* link) { link->Apply(); }
}  // namespace

void ConditionalHintLink::Apply()
{
    // Either object may be destroyed during the delay, so both are checked when the call runs. The
    // flag is read only now: set at 0 s and cleared at 1 s, it reads as clear in both runs, at 1.5
    // s and 2.5 s.
    if (LevelObjectAlive(flag) && LevelObjectAlive(hint))
        hint->SetState(flag->IsSet());
}

void ConditionalHint::Awake()
{
    animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
}

// Takes the same path as later changes, so a hint that starts on also plays its animation.
void ConditionalHint::Start() { SetState(startOn); }

void ConditionalHint::SetState(Bool on)
{
    const bool shown = on.IsTrue();
    HintSetShown(onObject, shown);
    HintSetShown(offObject, !shown);
    HintSetShown(hintObject, !shown);
    // Switching off is silent. The old state is not compared, so switching on twice plays the
    // animation twice.
    if (!shown)
        return;
    if (LevelObjectAlive(animator))
        animator->Play(mr::StringFromUtf8(kHintOnState));
    if (WorldSceneReady())
        WorldPlaySfx(mr::StringFromUtf8(kHintOnSound));
}

void ConditionalHint::OnTimedEnablerToggled(ManagedObject* sender)
{
    // The bubble shows only while the hint object is up.
    const bool hintUp = LevelObjectAlive(hintObject) && hintObject->get_gameObject()->get_activeSelf().IsTrue();
    HintBubbleFollowToggle(sender, hintUp, kHintTextKey);
}

void ConditionalHint::OnActorFlagChanged(ManagedObject* sender)
{
    // Senders of another type are ignored.
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (flag == nullptr)
        return;
    // Each change gets its own link, so overlapping delayed calls do not share data.
    ConditionalHintLink* link = mr::New<ConditionalHintLink>();
    link->flag = flag;
    link->hint = this;
    GameAction* apply = mr::DelegateFromFunction<GameAction>(link, &ApplyLink);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, apply, WorldSceneReady() ? kHintFlagDelay : 0.0f));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ConditionalHintLink)
{
    using namespace gamecore;
    builder.Name("", "ConditionalHintLink").Attributes(kGameSealedClass);
    builder.Field("flag", &ConditionalHintLink::flag, kFieldAttrPublic).Field("hint", &ConditionalHintLink::hint, kFieldAttrPublic);
    builder.Method("Apply", &ConditionalHintLink::Apply, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ConditionalHint)
{
    using namespace gamecore;
    typedef ConditionalHint H;
    builder.Name("", "ConditionalHint").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("onObject", &H::onObject, kFieldAttrPublic).Field("offObject", &H::offObject, kFieldAttrPublic);
    builder.Field("hintObject", &H::hintObject, kFieldAttrPublic).Field("startOn", &H::startOn, kFieldAttrPublic);
    builder.Field("animator", &H::animator);
    builder.Method("Awake", &H::Awake, kGamePrivate).Method("Start", &H::Start, kGamePrivate);
    builder.Method("SetState", &H::SetState, kGamePublic);
    builder.Method("OnTimedEnablerToggled", &H::OnTimedEnablerToggled, kGamePublic);
    // The message name, not the C++ method name, is what connects this receiver to the flag's
    // changes.
    builder.Method(WorldMessage("ActorFlagChanged"), &H::OnActorFlagChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyBehaviourD)
{
    builder.Name("", "EmptyBehaviourD").Base<QuarnEngine::MonoBehaviour>().Attributes(gamecore::kGameClass);
}

void AddConditionalHintClasses(mr::AssemblyBuilder& assembly)
{
    // The link is registered too, since OnActorFlagChanged creates it as a managed object.
    assembly.Add<ConditionalHintLink>();
    assembly.Add<ConditionalHint>();
    assembly.Add<EmptyBehaviourD>();
}
