/*
 * Shows the effects of saved progress and game events in a scene, and ties two volume sliders to
 * the preferences. The event-driven behaviours join the event hub when enabled and leave it when
 * disabled; in between, the hub calls their static handlers through the listener tables near the
 * end. Saved progress is read from the level records and the save manager, while pieces of the
 * world are reached through service tables whose entries may be absent. The sliders don't use the
 * hub: their values are loaded at start and written back by the two change methods. The last part
 * describes the classes to the managed runtime and adds them to an assembly.
 */
#include "Game/Visuals/LevelStateVisuals.h"

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

using System::Collections::Generic::List;

const char* const kSwitchStoryInput = "StoryEnded";
const char* const kSwitchHudInput = "HudButtonUsed";
const char* const kSwitchStoryOutput = "HudStoryEnded";
const char* const kSwitchHudOutput = "HudActionRelayed";
const char* const kRecordsUpdatedEvent = "LevelStateSaved";
const char* const kPairHiddenEvent = "PairClosed";
const char* const kStateVisualState = "ItemShown";
// The same text as the animator state above, but looked up as a sound, so renaming one doesn't
// rename the other.
const char* const kStateVisualSound = "ItemShown";
const char* const kResultMenuEvent = "ResultMenu";
const char* const kResultExtraEvent = "ResultExtra";
const char* const kResultMenuScene = "Menu";
const char* const kResultExtraState = "Extra";
const char* const kResultAllAchievement = "result_all_items";
const char* const kResultSomeAchievement = "result_journey_done";

namespace
{
// Both numbers are 1 but belong to different sets: this one picks a value in the level record, the
// next one an object in the level.
const int32_t kStateVisualItem = 1;
const int32_t kStateVisualObject = 1;
const float kResultFadeOut = 0.6f;
const float kResultFadeIn = 1.2f;

// The cast is needed because the listener interface isn't a C++ base class. It is attached by
// Implements in the type definitions below, so only a class registered that way may be passed
// here. Each add must be paired with a remove.
void LsvListen(QuarnEngine::MonoBehaviour* self, bool on)
{
    if (on)
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(self));
    else
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(self));
}

const SequenceWorldServices* LsvWorld() { return GetSequenceWorldServices(); }

// Gives null for a null argument, for an object that is no component and for a destroyed
// component, so callers have a single case to test.
QuarnEngine::GameObject* LsvObjectOf(ManagedObject* component)
{
    QuarnEngine::Component* own = mr::As<QuarnEngine::Component>(component);
    return tweensupport::IsAlive(own) ? own->get_gameObject() : nullptr;
}

// The slider's value; false when there is no access or no live slider.
bool LsvSliderValue(QuarnEngine::Component* slider, float* value)
{
    const VolumeSliderAccess* access = GetVolumeSliderAccess();
    // The slider is checked before the access is used, so an unassigned slider is reported even
    // when no access is installed.
    mr::CheckNull(slider);
    return access != nullptr && access->getValue != nullptr && access->getValue(slider, value);
}

void LsvSetSliderValue(QuarnEngine::Component* slider, float value)
{
    const VolumeSliderAccess* access = GetVolumeSliderAccess();
    mr::CheckNull(slider);
    if (access != nullptr && access->setValue != nullptr)
        access->setValue(slider, value);
}
}  // namespace

// --- EventSwitch ---

void EventSwitch::OnEnable() { LsvListen(this, true); }
void EventSwitch::OnDisable() { LsvListen(this, false); }

// Static, because the listener table holds plain function pointers. The receiver comes as the
// first argument, unused here since the relay has no state.
void EventSwitch::HandleEvent(ManagedObject*, GameEvent* event)
{
    if (reactions::EventIs(event, kSwitchStoryInput))
        reactions::Post(kSwitchStoryOutput);
    else if (reactions::EventIs(event, kSwitchHudInput))
        reactions::Post(kSwitchHudOutput);
}

List<ManagedString*>* EventSwitch::GetEventTypes(ManagedObject*) { return EventTypeList({kSwitchStoryInput, kSwitchHudInput}); }

// --- LevelStateVisual ---

void LevelStateVisual::Awake() { animator = GetComponent<QuarnEngine::Animator>(); }
void LevelStateVisual::OnEnable() { LsvListen(this, true); }
void LevelStateVisual::OnDisable() { LsvListen(this, false); }

// Decides whether the item's effect is due. It returns quietly when the level has no record, the
// item has no entries, or the object is missing or inactive. Apply switches that object off, so a
// later save event ends at the last of these checks and the effect isn't repeated.
void LevelStateVisual::OnRecordsUpdated()
{
    LevelStateManager* state = LevelStateManager::Instance();
    LevelRecord* record = state->GetLevelRecord(state->GetCurrentLevelId());
    if (record == nullptr)
        return;
    IdSet* item = record->GetValue(kStateVisualItem);
    // The value may exist without a set of counts, so both pointers are tested before the count is
    // read.
    if (item == nullptr || item->counts == nullptr || item->counts->itemCount <= 0)
        return;
    const GameWorldServices* world = GetGameWorldServices();
    ManagedObject* levelObject = world != nullptr && world->findLevelObject != nullptr ? world->findLevelObject(kStateVisualObject) : nullptr;
    QuarnEngine::GameObject* object = LsvObjectOf(levelObject);
    if (object == nullptr || !object->get_activeSelf().IsTrue())
        return;
    // In a settled scene the player is watching, so the piece is deactivated and the change
    // animated. Otherwise, as while a scene is still coming up, the final look is set at once.
    if (reactions::SceneSettled())
    {
        const SequenceWorldServices* sequence = LsvWorld();
        if (sequence != nullptr && sequence->deactivateWorldPiece != nullptr)
            sequence->deactivateWorldPiece(levelObject);
        Apply(Bool::From(true));
    }
    else
    {
        Apply(Bool::From(false));
    }
}

// Looks the object up again because this method is public and can be called without
// OnRecordsUpdated. Here a missing object is an error, whereas the caller above just returns.
void LevelStateVisual::Apply(Bool animate)
{
    const GameWorldServices* world = GetGameWorldServices();
    ManagedObject* levelObject = world != nullptr && world->findLevelObject != nullptr ? world->findLevelObject(kStateVisualObject) : nullptr;
    mr::CheckNull(LsvObjectOf(levelObject))->SetActive(Bool::From(false));
    if (animate.IsTrue())
    {
        const SequenceWorldServices* sequence = LsvWorld();
        // A touch still held on a target is let go before the animation starts. The release entry
        // is tested last, so a table with only half of the pair does nothing.
        if (sequence != nullptr && sequence->hasActiveTouchTarget != nullptr && sequence->hasActiveTouchTarget() &&
            sequence->releaseActiveTouchTarget != nullptr)
            sequence->releaseActiveTouchTarget();
        reactions::PlaySfx(kStateVisualSound);
        mr::CheckNull(animator)->Play(mr::StringFromUtf8(kStateVisualState));
    }
    else
    {
        // A start time of 1.0 is the end of the state, so the animator shows the finished pose
        // without the motion. No sound is played, and the gate event is posted right here, which
        // the animated branch doesn't do.
        mr::CheckNull(animator)->Play(mr::StringFromUtf8(kStateVisualState), -1, 1.0f);
        reactions::Post(kGateUnlockEvent);
    }
}

void LevelStateVisual::ShowPair()
{
    const SequenceWorldServices* sequence = LsvWorld();
    // An unassigned pair is reported even if the service entry is missing.
    mr::CheckNull(pair);
    if (sequence != nullptr && sequence->setPairShown != nullptr)
        sequence->setPairShown(pair, true);
}

void LevelStateVisual::HandleEvent(ManagedObject* self, GameEvent* event)
{
    LevelStateVisual* visual = static_cast<LevelStateVisual*>(self);
    if (reactions::EventIs(event, kRecordsUpdatedEvent))
        visual->OnRecordsUpdated();
    else if (reactions::EventIs(event, kPairHiddenEvent) && event->data != nullptr &&
             event->data == static_cast<ManagedObject*>(visual->pair))
        visual->ShowPair();
}

List<ManagedString*>* LevelStateVisual::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kRecordsUpdatedEvent, kPairHiddenEvent});
}

// --- ShowBySaveFlag ---

void ShowBySaveFlag::OnEnable()
{
    LsvListen(this, true);
    // All three start hidden, so enabling the screen a second time clears what the last showing
    // left. The checks here also cover the unchecked use of the two objects below.
    mr::CheckNull(objectA)->SetActive(Bool::From(false));
    mr::CheckNull(animatorB)->get_gameObject()->SetActive(Bool::From(false));
    mr::CheckNull(objectC)->SetActive(Bool::From(false));
    // One flag chooses both the picture and the achievement: all collected gives objectA and the
    // first achievement, anything else objectC and the second. The report is made on every enable.
    const bool all = SaveManager::Instance()->IsAllCollected().IsTrue();
    (all ? objectA : objectC)->SetActive(Bool::From(true));
    sequences::ReportAchievement(all ? kResultAllAchievement : kResultSomeAchievement);
}

void ShowBySaveFlag::OnDisable() { LsvListen(this, false); }

void ShowBySaveFlag::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ShowBySaveFlag* screen = static_cast<ShowBySaveFlag*>(self);
    if (reactions::EventIs(event, kResultMenuEvent))
    {
        GameFlow::LoadScene(mr::StringFromUtf8(kResultMenuScene), kResultFadeOut, kResultFadeIn);
    }
    else if (reactions::EventIs(event, kResultExtraEvent))
    {
        // The object is activated before Play, since an animator on an inactive object doesn't
        // play. The start time of 0 restarts the state from its beginning if the event comes
        // again.
        mr::CheckNull(screen->animatorB)->get_gameObject()->SetActive(Bool::From(true));
        screen->animatorB->Play(mr::StringFromUtf8(kResultExtraState), -1, 0.0f);
    }
}

List<ManagedString*>* ShowBySaveFlag::GetEventTypes(ManagedObject*) { return EventTypeList({kResultMenuEvent, kResultExtraEvent}); }

// --- EmptyBehaviourA, QuitHelper ---

void EmptyBehaviourA::Start() {}
void EmptyBehaviourA::Update() {}

void QuitHelper::Quit() { QuarnEngine::Application::Quit(); }

// --- AmbientSoundStarter ---

void AmbientSoundStarter::Start()
{
    // The sliders show the stored volume multiplied by one scale, and the change methods divide by
    // the same scale. If setting a slider raises its change callback, the value equals the stored
    // one and the callback returns early.
    Preferences* preferences = Preferences::Instance();
    LsvSetSliderValue(musicSlider, preferences->GetMusicVolume() * kVolumeSliderScale);
    LsvSetSliderValue(soundSlider, preferences->GetSoundVolume() * kVolumeSliderScale);
}

void AmbientSoundStarter::OnMusicChanged()
{
    float value = 0.0f;
    if (!LsvSliderValue(musicSlider, &value))
        return;
    Preferences* preferences = Preferences::Instance();
    // Compares on the slider's scale and tolerates rounding, so a value that was only loaded isn't
    // saved again.
    if (GameUtil::Approximately(value, preferences->GetMusicVolume() * kVolumeSliderScale).IsTrue())
        return;
    const float volume = value / kVolumeSliderScale;
    // The preference is saved first and doesn't depend on the audio object, which may be absent or
    // destroyed. In that case only the stored value changes.
    preferences->SetMusicVolume(volume);
    GameAudio* audio = GameAudio::Instance();
    if (tweensupport::IsAlive(audio))
        audio->SetVolume(volume);
}

void AmbientSoundStarter::OnSoundChanged()
{
    float value = 0.0f;
    if (!LsvSliderValue(soundSlider, &value))
        return;
    Preferences* preferences = Preferences::Instance();
    if (GameUtil::Approximately(value, preferences->GetSoundVolume() * kVolumeSliderScale).IsTrue())
        return;
    const float volume = value / kVolumeSliderScale;
    preferences->SetSoundVolume(volume);
    SoundPlayer* sounds = SoundPlayer::Instance();
    if (tweensupport::IsAlive(sounds))
        sounds->SetVolume(volume);
    // The sound gives the player a sample of the new level, so it comes after the volume is set.
    // It is held back until the scene has settled, so setting up a screen stays silent.
    if (reactions::SceneSettled())
        GameFlow::PlayUiSound();
}

// --- Registration ---

namespace
{
// Each table pairs the handler with the list of event types it wants, in that order. They are
// constants at namespace scope because the type definitions below take their addresses.
const EventListenerVTable kSwitchListener = {&EventSwitch::HandleEvent, &EventSwitch::GetEventTypes};
const EventListenerVTable kStateVisualListener = {&LevelStateVisual::HandleEvent, &LevelStateVisual::GetEventTypes};
const EventListenerVTable kResultListener = {&ShowBySaveFlag::HandleEvent, &ShowBySaveFlag::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(EventSwitch)
{
    using namespace gamecore;
    typedef EventSwitch S;
    builder.Name("", "EventSwitch").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kSwitchListener);
    builder.Method("OnEnable", &S::OnEnable, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(LevelStateVisual)
{
    using namespace gamecore;
    typedef LevelStateVisual V;
    builder.Name("", "LevelStateVisual").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kStateVisualListener);
    // The animator is registered without the public attribute, as Awake fetches it from the same
    // object. The pair is public and comes from outside.
    builder.Field("animator", &V::animator).Field("pair", &V::pair, kFieldAttrPublic);
    builder.Method("Awake", &V::Awake, kGamePrivate).Method("OnEnable", &V::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &V::OnDisable, kGamePrivate).Method("Apply", &V::Apply, kGamePublic);
    builder.Method("ShowPair", &V::ShowPair, kGamePublic).Method("OnRecordsUpdated", &V::OnRecordsUpdated, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ShowBySaveFlag)
{
    using namespace gamecore;
    typedef ShowBySaveFlag F;
    builder.Name("", "ShowBySaveFlag").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kResultListener);
    builder.Field("objectA", &F::objectA, kFieldAttrPublic).Field("animatorB", &F::animatorB, kFieldAttrPublic);
    builder.Field("objectC", &F::objectC, kFieldAttrPublic);
    builder.Method("OnEnable", &F::OnEnable, kGamePrivate).Method("OnDisable", &F::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyBehaviourA)
{
    using namespace gamecore;
    typedef EmptyBehaviourA E;
    builder.Name("", "EmptyBehaviourA").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("Start", &E::Start, kGamePrivate).Method("Update", &E::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuitHelper)
{
    using namespace gamecore;
    // No base is given, unlike the other classes here: this is a plain object and can't be
    // attached to a game object as a behaviour.
    builder.Name("", "QuitHelper").Attributes(kGameClass);
    builder.Method("Quit", &QuitHelper::Quit, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(AmbientSoundStarter)
{
    using namespace gamecore;
    typedef AmbientSoundStarter A;
    builder.Name("", "AmbientSoundStarter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("musicSlider", &A::musicSlider, kFieldAttrPublic).Field("soundSlider", &A::soundSlider, kFieldAttrPublic);
    builder.Method("Start", &A::Start, kGamePrivate);
    builder.Method("OnMusicChanged", &A::OnMusicChanged, kGamePublic).Method("OnSoundChanged", &A::OnSoundChanged, kGamePublic);
}

// A class defined above becomes part of the assembly only by its line here, so a new one needs
// both.
void AddLevelStateVisualClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EventSwitch>();
    assembly.Add<LevelStateVisual>();
    assembly.Add<ShowBySaveFlag>();
    assembly.Add<EmptyBehaviourA>();
    assembly.Add<QuitHelper>();
    assembly.Add<AmbientSoundStarter>();
}
