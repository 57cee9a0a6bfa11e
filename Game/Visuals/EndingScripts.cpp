/*
 * Runs the scripted scenes that close a level, a group or the game: the walk to the end with its
 * save and scene change, the character's closing animation, and the short hero and overlay scenes.
 * Timed parts are iterator objects that keep their place in a state number and are resumed as
 * coroutines; the other parts are public methods called step by step from outside. Other systems
 * are reached through two service tables, where a missing table or entry skips that action, while
 * a required object reference that is null raises. LevelEventSequence and CharacterAnimatorDriver
 * also react to hub events.
 */
#include "Game/Visuals/EndingScripts.h"

#include <cstring>

#include "Game/Audio/GameAudio.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Mathf.h"

using QuarnEngine::Mathf;
using System::Collections::Generic::List;

// Posted when the closing scenes take over the screen; CharacterAnimatorDriver posts the matching
// show event in Finish.
const char* const kHudHideEvent = "HudHide";
const char* const kHudShowEvent = "HudShow";
const char* const kCharacterClosedEvent = "CharacterClosed";
const char* const kCharacterFinishedEvent = "CharacterFinished";
const char* const kCharacterReleaseEvent = "CharacterRelease";
const char* const kCharacterCueEvent = "CharacterCueA";
const char* const kEndingState = "Ending";
const char* const kClosingScene = "Closing";
const char* const kCharacterCloseState = "Close";
const char* const kCharacterHintKey = "hint_character";
// Animator state played by both HeroAnimatorBridge and OverlayBubbleTrigger, so changing it
// affects two scenes. HeroSoundEvents has a constant of its own with the same text.
const char* const kBridgeSceneState = "Scene";
// Sent to saveShow on enabling; the tween message below goes to the same object in the second step
// of the ending.
const char* const kSaveShowHideMessage = "HideAllGroups";
const char* const kSaveShowTweenMessage = "StartValueTween";
const char* const kMoverStartMessage = "StartMove";
const char* const kSceneAchievementA = "scene_bridge";
const char* const kSceneAchievementB = "scene_sound";
const char* const kSceneAchievementC = "scene_bubble";

namespace
{
const char* const kCharacterCloseSound = "CharacterClose";
const char* const kBridgeSceneSound = "BridgeScene";
const char* const kSoundEventsSound = "HeroSoundScene";
const char* const kSoundEventsState = "Scene";
const char* const kOverlayBubbleSound = "OverlayBubbleScene";
const float kEndingFadeOut = 0.6f;
const float kEndingFadeIn = 1.2f;
// Has to stay above 0.3, because the fade divides by the duration minus 0.3 to bring alpha up
// early.
const float kHeroFadeSeconds = 1.0f;
const float kBridgePanSeconds = 2.0f;
const int32_t kBridgePanEasing = 14;

// Indexed by group number minus one. The length of 8 is repeated in the range check of
// CharacterGroupAchievement, so the two have to change together.
const char* const kGroupAchievements[8] = {
    "group_1_closed", "group_2_closed", "group_3_closed", "group_4_closed",
    "group_5_closed", "group_6_closed", "group_7_closed", "group_8_closed",
};

// May be null, as may each entry in the table, so callers test both before a call. EndGameWorld
// follows the same rule.
const SequenceWorldServices* EndWorld() { return GetSequenceWorldServices(); }
const GameWorldServices* EndGameWorld() { return GetGameWorldServices(); }

// The cast passes the object pointer itself as the listener, so self has to be of a class whose
// registration implements EventListener, as the two classes that call this do.
void EndListen(QuarnEngine::MonoBehaviour* self, bool on)
{
    if (on)
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(self));
    else
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(self));
}

// The receiving method is found by name, so the sender needs no knowledge of the component's type.
// The target is required: null raises here.
void EndMessage(QuarnEngine::Component* target, const char* method)
{
    mr::CheckNull(target)->SendMessage(mr::StringFromUtf8(method));
}

// An unset callback means that nobody asked to be told, and is skipped.
void EndCall(GameAction* callback)
{
    if (callback != nullptr)
        callback->Invoke();
}

// The hero's two forms among its children, each told when it has it.
template<class Sprite, class Rig>
void EndForms(ManagedObject* hero, Sprite sprite, Rig rig)
{
    // The hero arrives as a plain managed object; one that is no component, or no longer alive, is
    // left alone without raising.
    auto* own = mr::As<QuarnEngine::Component>(hero);
    if (!tweensupport::IsAlive(own))
        return;
    // The two forms are tested independently, so a hero with both gets both calls and a hero with
    // neither gets none.
    if (RendererBlinkOnEvent* form = own->FindComponentInChildren<RendererBlinkOnEvent>())
        (form->*sprite)();
    if (RigAnimationDriver* form = own->FindComponentInChildren<RigAnimationDriver>())
        (form->*rig)();
}

// Without a hero the tint is dropped silently. A fade can therefore go on harmlessly while no hero
// is there.
void EndHeroTint(float r, float g, float b, float a)
{
    const SequenceWorldServices* world = EndWorld();
    ManagedObject* hero = sequences::Hero();
    if (world != nullptr && world->heroSetTint != nullptr && hero != nullptr)
        world->heroSetTint(hero, r, g, b, a);
}

// Null covers both a missing lookup service and an id that is not registered; the caller decides
// whether that is an error. GateOpenRoutine raises, ObjectByHeroState ignores it.
ManagedObject* EndFindItem(int32_t id)
{
    const SequenceWorldServices* world = EndWorld();
    return world != nullptr && world->findRegisteredItem != nullptr ? world->findRegisteredItem(id) : nullptr;
}

// Accepts a null item, so the result of EndFindItem can be passed straight in.
void EndMarkItem(ManagedObject* item, bool shown, bool tell)
{
    const SequenceWorldServices* world = EndWorld();
    if (item != nullptr && world != nullptr && world->markItemShown != nullptr)
        world->markItemShown(item, shown, tell);
}

// Hands one value to the coroutine runner and records where to go on. Returning true means there
// is more to come; a null value waits just for the next frame, a Wait object for its time.
Bool EndYield(mr::Iterator* routine, ManagedObject* value, int32_t next)
{
    routine->current = value;
    routine->state = next;
    return Bool::From(true);
}

// State -1 matches no working step in any of the routines below, so a further call on a finished
// one lands here again.
Bool EndStop(mr::Iterator* routine)
{
    routine->current = nullptr;
    routine->state = -1;
    return Bool::From(false);
}

// Brings the hero back from invisible and dark to full colour, one tint per frame.
struct HeroFadeRoutine : mr::Iterator
{
    float duration;
    // Seconds elapsed so far, advanced by the frame time at the end of each step.
    float t;
    static Bool Step(mr::Iterator* self);
};
// Step is what the runtime reaches as MoveNext once DescribeEndRoutine has attached this table to
// the class; the other routines' tables work alike.
const mr::IteratorVTable kHeroFadeTable = {{}, &HeroFadeRoutine::Step};

Bool HeroFadeRoutine::Step(mr::Iterator* self)
{
    HeroFadeRoutine* routine = static_cast<HeroFadeRoutine*>(self);
    if (routine->state == 0)
    {
        // Clears the tint and goes on into the first fade step within the same call. With a
        // duration of 0 the check below ends the routine at once and this transparent tint is what
        // remains.
        EndHeroTint(0.0f, 0.0f, 0.0f, 0.0f);
        routine->t = 0.0f;
        routine->state = 1;
    }
    if (routine->state != 1 || routine->t >= routine->duration)
        return EndStop(routine);
    // Colour takes the whole duration, alpha is done 0.3 s sooner. For a duration of 1: t = 0
    // gives colour 0.2 and alpha 0, t = 0.35 gives 0.48 and 0.5, t = 0.7 gives 0.76 and 1.
    const float rgb = Mathf::Lerp(0.2f, 1.0f, routine->t / routine->duration);
    EndHeroTint(rgb, rgb, rgb, Mathf::Lerp(0.0f, 1.0f, routine->t / (routine->duration - 0.3f)));
    // Added after the tint is set, so the first frame shows the true start of the fade.
    routine->t += QuarnEngine::Time::get_deltaTime();
    return EndYield(routine, nullptr, 1);
}

// Opens or closes the portal of the ending item, waits, then shows the requirement and marks the
// item.
struct GateOpenRoutine : mr::Iterator
{
    LevelEventSequence* owner;
    Bool open;
    // Found in the first step and kept here, because local variables do not survive the wait
    // between two steps.
    ManagedObject* item;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kGateOpenTable = {{}, &GateOpenRoutine::Step};

Bool GateOpenRoutine::Step(mr::Iterator* self)
{
    GateOpenRoutine* routine = static_cast<GateOpenRoutine*>(self);
    const SequenceWorldServices* world = EndWorld();
    switch (routine->state)
    {
    case 0:
        // Marked as finished before any work is done: if something below raises, the routine stays
        // ended instead of repeating the step. EndYield sets the real next state when all went
        // well. The other multi-step routines do the same.
        routine->state = -1;
        // Item 904 belongs in the closing level: without it this raises.
        routine->item = mr::CheckNull(EndFindItem(kEndingItem));
        if (world != nullptr && world->setItemPortalOpen != nullptr)
            world->setItemPortalOpen(routine->item, routine->open.IsTrue());
        // An opening portal gets 2 s before the requirement appears; a closed one has little to
        // wait for and goes on after 0.1 s.
        return EndYield(routine, sequences::Wait(routine->open.IsTrue() ? 2.0f : 0.1f), 1);
    case 1:
        routine->state = -1;
        // Checked apart from the service, so a missing reference raises even when no service would
        // have used it.
        mr::CheckNull(routine->owner->requirementShow);
        if (world != nullptr && world->setRequirementShown != nullptr)
            world->setRequirementShown(routine->owner->requirementShow, true);
        // Done for an open and a closed portal alike; the flag decides the portal state and the
        // length of the wait, not whether the item is marked.
        EndMarkItem(routine->item, true, true);
        return EndStop(routine);
    default:
        return EndStop(routine);
    }
}

struct HintDelayRoutine : mr::Iterator
{
    LevelEventSequence* owner;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kHintDelayTable = {{}, &HintDelayRoutine::Step};

Bool HintDelayRoutine::Step(mr::Iterator* self)
{
    HintDelayRoutine* routine = static_cast<HintDelayRoutine*>(self);
    if (routine->state == 0)
        return EndYield(routine, sequences::Wait(0.1f), 1);
    // The hint object is tested after the wait and not before it, since it may be destroyed in
    // between; it is also allowed to be unset.
    if (routine->state == 1 && tweensupport::IsAlive(routine->owner->hintObject))
    {
        routine->state = -1;
        routine->owner->hintObject->Show();
    }
    return EndStop(routine);
}

// Sends the hero to the end point and brings up the story entry whose event later starts the
// ending. All of the work happens in the first step; the second call just ends the routine.
struct WalkEndRoutine : mr::Iterator
{
    LevelEventSequence* owner;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kWalkEndTable = {{}, &WalkEndRoutine::Step};

Bool WalkEndRoutine::Step(mr::Iterator* self)
{
    WalkEndRoutine* routine = static_cast<WalkEndRoutine*>(self);
    LevelEventSequence* owner = routine->owner;
    if (routine->state != 0)
        return EndStop(routine);
    routine->state = -1;
    // The camera move is optional, unlike the hero, the walk target and the story piece, which
    // raise when missing.
    if (tweensupport::IsAlive(owner->cameraSwitch))
        owner->cameraSwitch->Focus(Bool::From(true));
    ManagedObject* hero = mr::CheckNull(sequences::Hero());
    const GameWorldServices* level = EndGameWorld();
    // Control is taken away before the walk is ordered, so player input does not compete with it.
    if (level != nullptr && level->heroSetControl != nullptr)
        level->heroSetControl(hero, false);
    const QuarnEngine::Vector3 target = mr::CheckNull(owner->walkTarget)->get_position();
    const SequenceWorldServices* world = EndWorld();
    if (world != nullptr && world->heroWalkTo != nullptr)
        world->heroWalkTo(hero, target.x, target.y);
    // Both ids are among those HandleEvent looks for, so either entry leads on to EndingRoutine;
    // which one is shown depends on whether everything was collected.
    const int32_t entry = SaveManager::Instance()->IsAllCollected().IsTrue() ? kEndingEntryAll : kEndingEntryMissing;
    mr::CheckNull(owner->storyPiece);
    if (world != nullptr && world->storyShowEntry != nullptr)
        world->storyShowEntry(owner->storyPiece, entry);
    return EndYield(routine, nullptr, 1);
}

// The ending itself, as a chain of timed steps: 1.5 s, then saveShowSeconds, moverSeconds and 2 s,
// then the save and the closing scene. With 3 s and 4 s in the two fields the save happens 10.5 s
// after the start.
struct EndingRunRoutine : mr::Iterator
{
    LevelEventSequence* owner;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kEndingRunTable = {{}, &EndingRunRoutine::Step};

Bool EndingRunRoutine::Step(mr::Iterator* self)
{
    EndingRunRoutine* routine = static_cast<EndingRunRoutine*>(self);
    LevelEventSequence* owner = routine->owner;
    switch (routine->state)
    {
    case 0:
    {
        routine->state = -1;
        const GameWorldServices* level = EndGameWorld();
        if (level != nullptr && level->setHeroControl != nullptr)
            level->setHeroControl(false, false);
        return EndYield(routine, sequences::Wait(1.5f), 1);
    }
    case 1:
        routine->state = -1;
        // The HUD goes away in the same step in which the save display starts its tween.
        reactions::Post(kHudHideEvent);
        EndMessage(owner->saveShow, kSaveShowTweenMessage);
        return EndYield(routine, sequences::Wait(owner->saveShowSeconds), 2);
    case 2:
        routine->state = -1;
        EndMessage(owner->mover, kMoverStartMessage);
        // The step length comes from the component's field and is not read from the mover, so the
        // field has to match how long the movement takes.
        return EndYield(routine, sequences::Wait(owner->moverSeconds), 3);
    case 3:
        routine->state = -1;
        mr::CheckNull(owner->animator)->Play(mr::StringFromUtf8(kEndingState));
        return EndYield(routine, sequences::Wait(2.0f), 4);
    case 4:
    {
        routine->state = -1;
        // The group's completion and the progress flag are set ahead of SaveAtNode, so both
        // changes are in place when the save is made.
        LevelStateManager::Instance()->SetGroupCompleted(Bool::From(true));
        SaveManager* save = SaveManager::Instance();
        save->SetProgressFlag();
        save->SaveAtNode(owner->savePoint);
        // With something still missing, the music fades out and the scene changes 4 s later. With
        // everything collected, this call runs on into the next case, which loads the scene at
        // once and leaves the music to others.
        if (!save->IsAllCollected().IsTrue())
        {
            owner->StopMusic();
            return EndYield(routine, sequences::Wait(4.0f), 5);
        }
        [[fallthrough]];
    }
    case 5:
        routine->state = -1;
        GameFlow::LoadScene(mr::StringFromUtf8(kClosingScene), kEndingFadeOut, kEndingFadeIn);
        return EndStop(routine);
    default:
        return EndStop(routine);
    }
}

// For routines whose sole input is the sequence that owns them. GateRoutine builds its iterator by
// hand because it carries a flag as well.
template<class R>
System::Collections::IEnumerator* EndRoutineFor(LevelEventSequence* owner)
{
    // The state is not set here; the routines rely on a new iterator starting at 0, the value
    // their first step tests for.
    R* routine = mr::New<R>();
    routine->owner = owner;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(HeroFadeRoutine);
QUARN_DECLARE_MANAGED_TYPE(GateOpenRoutine);
QUARN_DECLARE_MANAGED_TYPE(HintDelayRoutine);
QUARN_DECLARE_MANAGED_TYPE(WalkEndRoutine);
QUARN_DECLARE_MANAGED_TYPE(EndingRunRoutine);

// Group 1 gives the first name and group 8 the last; 0, 9 or any other number gives null, which
// Finish takes as nothing to report.
const char* CharacterGroupAchievement(int32_t group) { return group >= 1 && group <= 8 ? kGroupAchievements[group - 1] : nullptr; }

// Adds the handler to those already there and writes the combined delegate back through the
// reference. HeroSoundEvents::SetCallback3, by contrast, replaces what was set.
void AddSceneCallback(GameAction*& callback, GameAction* handler) { callback = mr::Combine(callback, handler); }

// Seconds has to be greater than 0.3 because of the shorter alpha ramp. The routine does nothing
// until it is handed to StartCoroutine.
System::Collections::IEnumerator* HeroFadeIn(float seconds)
{
    HeroFadeRoutine* routine = mr::New<HeroFadeRoutine>();
    routine->duration = seconds;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- LevelEventSequence ---

void LevelEventSequence::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }

// Registers for events before starting any routine, so a story event is not missed while they run.
void LevelEventSequence::OnEnable()
{
    EndListen(this, true);
    // The intro is left out either by the component's own flag or because the player arrives
    // through the skip gate; the portal then stays closed.
    const bool open = !skipIntro.IsTrue() && LevelStateManager::Instance()->targetGate != kEndingSkipGate;
    // The hint needs an open portal and a progress flag that is already set, the one the ending
    // sets just before it saves.
    if (open && SaveManager::Instance()->GetProgressFlag().IsTrue())
        StartCoroutine(HintRoutine());
    // Started in both cases: a closed portal still has to be set, and the item marked afterwards.
    StartCoroutine(GateRoutine(Bool::From(open)));
    EndMessage(saveShow, kSaveShowHideMessage);
}

void LevelEventSequence::OnDisable() { EndListen(this, false); }

// Entry point for callers outside this class; it returns at once and the walk goes on as a
// coroutine.
void LevelEventSequence::WalkToEnd() { StartCoroutine(WalkRoutine()); }

void LevelEventSequence::SetShown(Bool on)
{
    mr::CheckNull(shownObject)->SetActive(Bool::From(on.IsTrue()));
    StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(shownSprite), on, 0.5f));
}

void LevelEventSequence::Show() { SetShown(Bool::From(true)); }
void LevelEventSequence::Hide() { SetShown(Bool::From(false)); }
// Asks for a fade-out through an event instead of stopping playback directly. The ending uses it
// when not everything was collected.
void LevelEventSequence::StopMusic() { reactions::Post(kGameLoopFadeOutEvent); }

// The flag is copied into the iterator, so the routine keeps the decision made on enabling even if
// the target gate changes during its wait.
System::Collections::IEnumerator* LevelEventSequence::GateRoutine(Bool open)
{
    GateOpenRoutine* routine = mr::New<GateOpenRoutine>();
    routine->owner = this;
    routine->open = open;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

System::Collections::IEnumerator* LevelEventSequence::HintRoutine() { return EndRoutineFor<HintDelayRoutine>(this); }
System::Collections::IEnumerator* LevelEventSequence::WalkRoutine() { return EndRoutineFor<WalkEndRoutine>(this); }
System::Collections::IEnumerator* LevelEventSequence::EndingRoutine() { return EndRoutineFor<EndingRunRoutine>(this); }

void LevelEventSequence::HandleEvent(ManagedObject* self, GameEvent* event)
{
    LevelEventSequence* sequence = static_cast<LevelEventSequence*>(self);
    // An event without data names no story piece, so there is no entry to ask for.
    if (!reactions::EventIs(event, kSwitchStoryInput) || event->data == nullptr)
        return;
    const SequenceWorldServices* world = EndWorld();
    // Without the service the entry is taken as 0 and compared like any other.
    const int32_t entry = world != nullptr && world->storyShownEntry != nullptr ? world->storyShownEntry(event->data) : 0;
    // Other story pieces send the same event; comparing the entry picks out the two that
    // WalkEndRoutine can show.
    if (entry == kEndingEntryMissing || entry == kEndingEntryAll)
        sequence->StartCoroutine(sequence->EndingRoutine());
}

List<ManagedString*>* LevelEventSequence::GetEventTypes(ManagedObject*) { return EventTypeList({kSwitchStoryInput, kPairHiddenEvent}); }

// --- ObjectByHeroState ---

void ObjectByHeroState::Start() { mr::CheckNull(target)->SetActive(Bool::From(false)); }

// One main action, chosen by priority, then the optional second item, then the target. With gateId
// 4 and itemId 7 gate 4 is entered and item 7 is not touched; itemId counts when there is neither
// a live heroFreeze nor a positive gateId.
void ObjectByHeroState::Apply()
{
    const SequenceWorldServices* world = EndWorld();
    if (tweensupport::IsAlive(heroFreeze))
        heroFreeze->Begin();
    else if (gateId > 0)
    {
        // Tested inside the branch on purpose of order: a missing service skips the gate but does
        // not fall back to the item.
        if (world != nullptr && world->enterGate != nullptr)
            world->enterGate(gateId);
    }
    else if (itemId != 0)
        EndMarkItem(EndFindItem(itemId), true, true);
    // Independent of the choice above. This item is marked as not shown and without telling, the
    // reverse of the main item.
    if (secondItemId > 0)
        EndMarkItem(EndFindItem(secondItemId), false, false);
    // Undoes the hiding done in Start, so the target becomes visible once the action has been
    // carried out.
    mr::CheckNull(target)->SetActive(Bool::From(true));
}

// --- CharacterAnimatorDriver ---

void CharacterAnimatorDriver::Start()
{
    // A reference set beforehand wins; otherwise the scene is searched. The search may find
    // nothing, which ApplyHeroState allows for.
    if (!tweensupport::IsAlive(heroState))
        heroState = QuarnEngine::Object::FindFirstObjectOfType<ObjectByHeroState>();
    // Coming back to a completed group: the character is put straight into its closed pose, and
    // done keeps Trigger from playing the scene again.
    if (LevelStateManager::Instance()->IsGroupCompleted().IsTrue())
    {
        done = Bool::From(true);
        PlayClose(Bool::From(false));
    }
    EndListen(this, true);
    listening = Bool::From(true);
}

void CharacterAnimatorDriver::OnDisable()
{
    // Disabling can come before Start has registered the listener, so the flag tells whether there
    // is anything to remove.
    if (listening.IsTrue())
        EndListen(this, false);
    listening = Bool::From(false);
}

void CharacterAnimatorDriver::PlayClose(Bool animate)
{
    QuarnEngine::Animator* own = mr::CheckNull(animator);
    // Without animation the state is entered at its end, time 1.0, with neither sound nor event,
    // which suits a scene being restored. The animated form starts at 0.0 and announces itself.
    if (!animate.IsTrue())
    {
        own->Play(mr::StringFromUtf8(kCharacterCloseState), -1, 1.0f);
        return;
    }
    own->Play(mr::StringFromUtf8(kCharacterCloseState), -1, 0.0f);
    reactions::PlaySfx(kCharacterCloseSound);
    reactions::Post(kCharacterClosedEvent);
}

void CharacterAnimatorDriver::Trigger()
{
    if (done.IsTrue())
        return;
    // Set before the scene starts, so a second trigger during the animation returns at the top.
    done = Bool::From(true);
    ManagedObject* hero = mr::CheckNull(sequences::Hero());
    const GameWorldServices* level = EndGameWorld();
    // The motor is stopped as well as control being taken away, so the hero does not carry on with
    // the movement it had.
    if (level != nullptr && level->heroStopMotor != nullptr)
        level->heroStopMotor(hero);
    if (level != nullptr && level->heroSetControl != nullptr)
        level->heroSetControl(hero, false);
    // The pose begun here is ended by Finish or by the release event, whichever code path comes.
    EndForms(hero, &RendererBlinkOnEvent::PlayPoseC, &RigAnimationDriver::BeginPoseC);
    PlayClose(Bool::From(true));
    LevelStateManager::Instance()->SetGroupCompleted(Bool::From(true));
    // Stays in force until Finish posts the show event; the release event alone does not bring the
    // HUD back.
    reactions::Post(kHudHideEvent);
}

void CharacterAnimatorDriver::ApplyHeroState()
{
    // A disabled component is passed over, so switching it off in the scene turns the follow-up
    // action off.
    if (tweensupport::IsAlive(heroState) && heroState->get_enabled().IsTrue())
        heroState->Apply();
}

void CharacterAnimatorDriver::Finish()
{
    // Until the scene has settled nothing below happens: no pose end, no HUD, no achievement.
    if (!reactions::SceneSettled())
        return;
    EndForms(sequences::Hero(), &RendererBlinkOnEvent::PlayPoseCEnd, &RigAnimationDriver::EndPoseC);
    // The hero state is applied before the two events go out, so their listeners already find its
    // result.
    ApplyHeroState();
    reactions::Post(kHudShowEvent);
    reactions::Post(kCharacterFinishedEvent);
    // A music group outside 1 to 8 has no achievement and is skipped.
    if (const char* achievement = CharacterGroupAchievement(LevelStateManager::Instance()->GetCurrentMusicGroup()))
        sequences::ReportAchievement(achievement);
}

void CharacterAnimatorDriver::OnHintZone(ManagedObject* zone)
{
    bool active = false;
    if (!reactions::ReadHintZone(zone, &active))
        return;
    // Handled ahead of the done check, so a bubble that was open when the character closed is
    // still hidden when the hero leaves the zone.
    if (!active)
    {
        reactions::HideHintBubble();
        return;
    }
    // Once the character has closed there is nothing left to hint at, so entering the zone shows
    // no bubble.
    if (done.IsTrue())
        return;
    // The bubble is placed at the zone, which therefore has to be a component; another kind of
    // object raises here.
    const QuarnEngine::Vector3 at = mr::CheckNull(mr::As<QuarnEngine::Component>(zone))->get_transform()->get_position();
    reactions::ShowHintBubble(mr::StringFromUtf8(kCharacterHintKey), true, at.x, at.y);
}

void CharacterAnimatorDriver::SendCharacterEvent() { reactions::Post(kCharacterCueEvent); }

void CharacterAnimatorDriver::HandleEvent(ManagedObject* self, GameEvent* event)
{
    CharacterAnimatorDriver* driver = static_cast<CharacterAnimatorDriver*>(self);
    if (!reactions::EventIs(event, kCharacterReleaseEvent))
        return;
    // A shorter way out than Finish: it ends the pose and applies the hero state, but posts no
    // events, reports no achievement and does not wait for the scene to settle.
    EndForms(sequences::Hero(), &RendererBlinkOnEvent::PlayPoseCEnd, &RigAnimationDriver::EndPoseC);
    driver->ApplyHeroState();
}

List<ManagedString*>* CharacterAnimatorDriver::GetEventTypes(ManagedObject*) { return EventTypeList({kCharacterReleaseEvent}); }

// --- HeroAnimatorBridge ---

void HeroAnimatorBridge::Start()
{
    const SequenceWorldServices* world = EndWorld();
    // Hands this object to the linked collider switch as the one to call. Without a live link the
    // bridge is left to direct calls of its public methods.
    if (tweensupport::IsAlive(linked) && world != nullptr && world->colliderSwitchSetSlot != nullptr)
        world->colliderSwitchSetSlot(linked, this);
}

// Static form that takes the receiver as an ordinary argument; a null one raises before Begin is
// entered.
void HeroAnimatorBridge::BeginSlot(HeroAnimatorBridge* self, Bool skip) { mr::CheckNull(self)->Begin(skip); }

void HeroAnimatorBridge::Begin(Bool skip)
{
    // Skipping leaves everything as it is: no camera pan, no animation and no hero pose.
    if (skip.IsTrue())
        return;
    // The scene comes first: if its animator is missing it raises here and the hero is not left in
    // a pose that nothing would end.
    PlayScene();
    EndForms(sequences::Hero(), &RendererBlinkOnEvent::PlayPoseB, &RigAnimationDriver::BeginPoseB);
}

void HeroAnimatorBridge::PlayScene()
{
    const SequenceWorldServices* world = EndWorld();
    // Null when the service is missing or no trigger was found; the scene then plays without a
    // pan.
    ManagedObject* trigger = world != nullptr && world->cameraTriggerOn != nullptr ? world->cameraTriggerOn(nullptr) : nullptr;
    // A trigger can exist only if the table does, so the table is not tested again. The marker is
    // needed just for the pan, and of its position x alone is used.
    if (trigger != nullptr && world->cameraTriggerPanTo != nullptr)
        world->cameraTriggerPanTo(trigger, mr::CheckNull(marker)->get_position().x, 0.0f, kBridgePanSeconds, kBridgePanEasing);
    mr::CheckNull(animator)->Play(mr::StringFromUtf8(kBridgeSceneState));
    reactions::PlaySfx(kBridgeSceneSound);
}

void HeroAnimatorBridge::Step1() { EndCall(callback1); }

void HeroAnimatorBridge::Step2()
{
    // The fade runs on by itself over the following frames, so callback2 is called while the hero
    // is still transparent.
    StartCoroutine(HeroFadeIn(kHeroFadeSeconds));
    EndCall(callback2);
}

void HeroAnimatorBridge::End()
{
    // The callback goes first, before the linked switch is told that the scene is over.
    EndCall(callback3);
    const SequenceWorldServices* world = EndWorld();
    // The achievement depends on the link as well: a bridge without a live linked switch finishes
    // its scene but reports nothing.
    if (tweensupport::IsAlive(linked))
    {
        if (world != nullptr && world->colliderSwitchEndScene != nullptr)
            world->colliderSwitchEndScene(linked);
        sequences::ReportAchievement(kSceneAchievementA);
    }
    EndForms(sequences::Hero(), &RendererBlinkOnEvent::PlayPoseEnd, &RigAnimationDriver::EndPoseB);
}

// --- HeroSoundEvents ---

void HeroSoundEvents::Play()
{
    mr::CheckNull(animator)->Play(mr::StringFromUtf8(kSoundEventsState));
    // Alpha 0 hides the hero while the animation plays in its place; Step2 fades it back in.
    EndHeroTint(1.0f, 1.0f, 1.0f, 0.0f);
    reactions::PlaySfx(kSoundEventsSound);
}

void HeroSoundEvents::Step1() { EndCall(callback1); }

void HeroSoundEvents::Step2()
{
    StartCoroutine(HeroFadeIn(kHeroFadeSeconds));
    EndCall(callback2);
}

void HeroSoundEvents::End()
{
    EndCall(callback3);
    // Reported at each end of the scene, with no condition on a linked object as in
    // HeroAnimatorBridge.
    sequences::ReportAchievement(kSceneAchievementB);
}

// Replaces the handler, so an earlier one is no longer called; null removes it.
void HeroSoundEvents::SetCallback3(GameAction* handler) { callback3 = handler; }

// --- OverlayBubbleTrigger ---

void OverlayBubbleTrigger::Play()
{
    // The animator is optional here: without one the overlay and the sound still play.
    if (QuarnEngine::Animator* animator = get_gameObject()->GetComponent<QuarnEngine::Animator>(); tweensupport::IsAlive(animator))
        animator->Play(mr::StringFromUtf8(kBridgeSceneState));
    // Stays up until End takes it down, so each Play needs its End.
    SetScreenOverlayShown(true);
    reactions::PlaySfx(kOverlayBubbleSound);
}

void OverlayBubbleTrigger::Step1() { EndCall(callback1); }
void OverlayBubbleTrigger::Step2() { EndCall(callback2); }

void OverlayBubbleTrigger::End()
{
    // Called while the overlay is still shown, so whatever the callback changes on screen happens
    // beneath it.
    EndCall(callback3);
    SetScreenOverlayShown(false);
    sequences::ReportAchievement(kSceneAchievementC);
}

// --- Registration ---

namespace
{
// The table holds plain functions that receive the object as their first argument, the handler
// first and the event list second.
const EventListenerVTable kEndingListener = {&LevelEventSequence::HandleEvent, &LevelEventSequence::GetEventTypes};
const EventListenerVTable kCharacterListener = {&CharacterAnimatorDriver::HandleEvent, &CharacterAnimatorDriver::GetEventTypes};

// Common part of the iterator registrations: base class, function table and the virtual MoveNext.
// Each routine adds its own fields afterwards.
template<class R>
void DescribeEndRoutine(mr::ClassBuilderOf<R>& builder, const char* name, const mr::IteratorVTable* table)
{
    builder.Name("", name).template Base<mr::Iterator>().VTable(table);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(HeroFadeRoutine)
{
    DescribeEndRoutine(builder, "<HeroFadeIn>c__EndingIterator0", &kHeroFadeTable);
    builder.Field("duration", &HeroFadeRoutine::duration).Field("t", &HeroFadeRoutine::t);
}

QUARN_DEFINE_MANAGED_TYPE(GateOpenRoutine)
{
    DescribeEndRoutine(builder, "<GateRoutine>c__EndingIterator1", &kGateOpenTable);
    builder.Field("owner", &GateOpenRoutine::owner).Field("open", &GateOpenRoutine::open).Field("item", &GateOpenRoutine::item);
}

QUARN_DEFINE_MANAGED_TYPE(HintDelayRoutine)
{
    DescribeEndRoutine(builder, "<HintRoutine>c__EndingIterator2", &kHintDelayTable);
    builder.Field("owner", &HintDelayRoutine::owner);
}

QUARN_DEFINE_MANAGED_TYPE(WalkEndRoutine)
{
    DescribeEndRoutine(builder, "<WalkRoutine>c__EndingIterator3", &kWalkEndTable);
    builder.Field("owner", &WalkEndRoutine::owner);
}

QUARN_DEFINE_MANAGED_TYPE(EndingRunRoutine)
{
    DescribeEndRoutine(builder, "<EndingRoutine>c__EndingIterator4", &kEndingRunTable);
    builder.Field("owner", &EndingRunRoutine::owner);
}

QUARN_DEFINE_MANAGED_TYPE(LevelEventSequence)
{
    using namespace gamecore;
    typedef LevelEventSequence L;
    // Marks the fields that are filled in from outside. The animator further down is registered
    // without it, because Awake looks it up.
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "LevelEventSequence").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kEndingListener);
    builder.Field("skipIntro", &L::skipIntro, kSerialized).Field("savePoint", &L::savePoint, kSerialized);
    builder.Field("saveShow", &L::saveShow, kSerialized).Field("saveShowSeconds", &L::saveShowSeconds, kSerialized);
    builder.Field("mover", &L::mover, kSerialized).Field("moverSeconds", &L::moverSeconds, kSerialized);
    builder.Field("storyPiece", &L::storyPiece, kSerialized).Field("cameraSwitch", &L::cameraSwitch, kSerialized);
    builder.Field("hintObject", &L::hintObject, kSerialized).Field("shownObject", &L::shownObject, kSerialized);
    builder.Field("shownSprite", &L::shownSprite, kSerialized).Field("walkTarget", &L::walkTarget, kSerialized);
    builder.Field("requirementShow", &L::requirementShow, kSerialized).Field("animator", &L::animator);
    // The quoted names are what a call by name goes by, so renaming a C++ method alone changes
    // nothing for such callers, while changing the text does.
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("OnEnable", &L::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &L::OnDisable, kGamePrivate).Method("WalkToEnd", &L::WalkToEnd, kGamePublic);
    builder.Method("SetShown", &L::SetShown, kGamePublic).Method("Show", &L::Show, kGamePublic);
    builder.Method("Hide", &L::Hide, kGamePublic).Method("StopMusic", &L::StopMusic, kGamePublic);
    builder.Method("GateRoutine", &L::GateRoutine, kGamePrivate).Method("HintRoutine", &L::HintRoutine, kGamePrivate);
    builder.Method("WalkRoutine", &L::WalkRoutine, kGamePrivate).Method("EndingRoutine", &L::EndingRoutine, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ObjectByHeroState)
{
    using namespace gamecore;
    typedef ObjectByHeroState O;
    builder.Name("", "ObjectByHeroState").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("heroFreeze", &O::heroFreeze, kFieldAttrPublic).Field("gateId", &O::gateId, kFieldAttrPublic);
    builder.Field("itemId", &O::itemId, kFieldAttrPublic).Field("secondItemId", &O::secondItemId, kFieldAttrPublic);
    builder.Field("target", &O::target, kFieldAttrPublic);
    builder.Method("Start", &O::Start, kGamePrivate).Method("Apply", &O::Apply, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CharacterAnimatorDriver)
{
    using namespace gamecore;
    typedef CharacterAnimatorDriver C;
    builder.Name("", "CharacterAnimatorDriver").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kCharacterListener);
    // The done and listening fields are running state kept by the component itself and so do not
    // get the public attribute.
    builder.Field("animator", &C::animator, kFieldAttrPublic).Field("done", &C::done);
    builder.Field("heroState", &C::heroState, kFieldAttrPublic).Field("listening", &C::listening);
    builder.Method("Start", &C::Start, kGamePrivate).Method("OnDisable", &C::OnDisable, kGamePrivate);
    builder.Method("PlayClose", &C::PlayClose, kGamePublic).Method("Trigger", &C::Trigger, kGamePublic);
    builder.Method("Finish", &C::Finish, kGamePublic).Method("SendCharacterEvent", &C::SendCharacterEvent, kGamePublic);
    // Registered under the hint zone message instead of its C++ name, so that the message sent by
    // a zone arrives at OnHintZone.
    builder.Method(reactions::kHintZoneMessage, &C::OnHintZone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HeroAnimatorBridge)
{
    using namespace gamecore;
    typedef HeroAnimatorBridge B;
    builder.Name("", "HeroAnimatorBridge").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &B::animator, kFieldAttrPublic).Field("linked", &B::linked, kFieldAttrPublic);
    builder.Field("marker", &B::marker, kFieldAttrPublic);
    // The three callbacks are set by code at run time and are not public fields.
    builder.Field("callback1", &B::callback1).Field("callback2", &B::callback2).Field("callback3", &B::callback3);
    builder.Method("Start", &B::Start, kGamePrivate).Method("Begin", &B::Begin, kGamePublic);
    builder.Method("PlayScene", &B::PlayScene, kGamePublic).Method("Step1", &B::Step1, kGamePublic);
    builder.Method("Step2", &B::Step2, kGamePublic).Method("End", &B::End, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HeroSoundEvents)
{
    using namespace gamecore;
    typedef HeroSoundEvents H;
    builder.Name("", "HeroSoundEvents").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &H::animator, kFieldAttrPublic);
    builder.Field("callback1", &H::callback1).Field("callback2", &H::callback2).Field("callback3", &H::callback3);
    builder.Method("Play", &H::Play, kGamePublic).Method("Step1", &H::Step1, kGamePublic);
    builder.Method("Step2", &H::Step2, kGamePublic).Method("End", &H::End, kGamePublic);
    builder.Method("SetCallback3", &H::SetCallback3, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(OverlayBubbleTrigger)
{
    using namespace gamecore;
    typedef OverlayBubbleTrigger O;
    builder.Name("", "OverlayBubbleTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("callback1", &O::callback1).Field("callback2", &O::callback2).Field("callback3", &O::callback3);
    builder.Method("Step1", &O::Step1, kGamePublic).Method("Step2", &O::Step2, kGamePublic).Method("End", &O::End, kGamePublic);
    builder.Method("Play", &O::Play, kGamePublic);
}

// The iterators are added along with the components, since starting a routine creates an object of
// its class. A type defined above has to be listed here too, or it does not become part of the
// assembly.
void AddEndingScriptClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HeroFadeRoutine>();
    assembly.Add<GateOpenRoutine>();
    assembly.Add<HintDelayRoutine>();
    assembly.Add<WalkEndRoutine>();
    assembly.Add<EndingRunRoutine>();
    assembly.Add<LevelEventSequence>();
    assembly.Add<ObjectByHeroState>();
    assembly.Add<CharacterAnimatorDriver>();
    assembly.Add<HeroAnimatorBridge>();
    assembly.Add<HeroSoundEvents>();
    assembly.Add<OverlayBubbleTrigger>();
}
