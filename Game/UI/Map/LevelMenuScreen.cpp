/*
 * Runs the menu by turning hub events and panel answers into changes of the level state. Events
 * arrive in the static HandleEvent, which stores selectedLevel and gives the confirmation panel a
 * delegate; the panel's answer comes back through MenuAnswered into OnLevelAnswer, which reads
 * selectedLevel again. Awake must find the canvas groups before Start hides them, and OnDisable
 * takes back the hub registration made in Start. Play skips the question and picks between
 * resuming and starting over with the same test that chooses the label. Optional scene references
 * are tested with MenuAlive, while required ones go through MenuNeeded, which raises an error.
 */
#include "Game/UI/Map/LevelMenuScreen.h"

#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Map/LevelCards.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kLevelMenuNewGameKey = "MenuNewGame";
const char* const kLevelMenuContinueKey = "MenuContinue";
const char* const kLevelMenuQuestionKey = "MenuStartLevel";
const char* const kLevelCardQuestionText = "Start this level?";
const char* const kLevelMenuAmbienceClip = "MenuAmbience";
const char* const kLevelMenuTitleScene = "Title";
const char* const kLevelMenuAnimationState = "MenuIdle";
const char* const kLevelMenuAchievementId = "levels.finished";

namespace
{
// The entries are positional: the handler first, then the list of event types. The table is
// attached to the class by Implements in the registration at the end.
const EventListenerVTable kLevelMenuAsListener = {&LevelMenuScreen::HandleEvent, &LevelMenuScreen::GetEventTypes};

struct LevelMenuStatics
{
    // One list for the whole class, filled by the first GetEventTypes call and registered below as
    // a static field.
    List<ManagedString*>* types;
};

bool MenuAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Stops the calling step with a null-reference error when the object is missing or destroyed, so
// the code after it can use the pointer without a test.
template<class T>
T* MenuNeeded(T* object)
{
    if (!MenuAlive(object))
        mr::RaiseNullReference();
    return object;
}

ManagedString* MenuText(const char* text) { return mr::StringFromUtf8(text); }

// A free function with the screen as its first parameter, the form DelegateFromFunction binds in
// Question.
void MenuAnswered(LevelMenuScreen* screen, Bool yes) { screen->OnLevelAnswer(yes); }

// A missing component gives null instead of an error. Start then skips that group, while MenuFade
// raises on it.
qe::CanvasGroup* GroupOn(qe::Component* component)
{
    return MenuAlive(component) ? component->get_gameObject()->GetComponent<qe::CanvasGroup>() : nullptr;
}

// The group is checked while the arguments are built, so a missing one raises here at the call and
// no coroutine is started.
void MenuFade(LevelMenuScreen* screen, qe::CanvasGroup* group, bool show, float seconds)
{
    screen->StartCoroutine(FadeUtil::FadeCanvasGroup(MenuNeeded(group), Bool::From(show), Bool::From(false), seconds, 1.0f));
}

void MenuStartSound()
{
    if (SoundPlayer* player = SoundPlayer::Instance(); player != nullptr)
        player->PlaySfx(MenuText(kLevelStartSound));
}

void MenuMusicOff()
{
    if (GameAudio* audio = GameAudio::Instance(); MenuAlive(audio))
        audio->PauseMusic(Bool::From(true));
}

SlidePanelCallback* Question(LevelMenuScreen* screen, ManagedString* message)
{
    // With the value 3 the panel shows both its confirm and its cancel button. Both answers reach
    // OnLevelAnswer, told apart by the Bool.
    return SlidePanelCallback::New(message, 3, mr::DelegateFromFunction<SlidePanelAnswer>(screen, &MenuAnswered));
}
}  // namespace

void LevelMenuScreen::Awake()
{
    // Kept in fields because Start, ShowHints and HideHints all work on the groups and not on the
    // text or hint itself.
    continueGroup = GroupOn(continueText);
    hintGroup = GroupOn(hintObject);
}

void LevelMenuScreen::Start()
{
    // The cast keeps the object's own address, which HandleEvent relies on when it casts self back
    // to the screen.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // Set after the registration, so an OnDisable that comes before Start has nothing to remove.
    listening = Bool::From(true);
    ResourceCache::Instance()->ClearLevelCache();
    PlayMenuAudio();
    GameFlow::SetSleepAllowed(Bool::From(true));
    UpdateContinueText();
    if (MenuAlive(continueGroup))
        continueGroup->set_alpha(0.0f);
    if (MenuAlive(hintGroup))
        hintGroup->set_alpha(0.0f);
    if (GameFlow::GetOpenPanelOnArrival().IsTrue())
    {
        // Cleared before the map opens, so one request opens the map once and a later arrival
        // needs the flag set again.
        GameFlow::SetOpenPanelOnArrival(Bool::From(false));
        OpenMap();
    }
    // The method is found by its name, so this text must match the name given to builder.Method
    // below.
    Invoke(MenuText("PlayAnimation"), kLevelMenuStepDelay);
}

void LevelMenuScreen::OnDisable()
{
    if (!listening.IsTrue())
        return;
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

void LevelMenuScreen::PlayMenuAudio()
{
    GameAudio* audio = GameAudio::Instance();
    if (!MenuAlive(audio))
        return;
    // The ambient player is optional on its own: without it the preload is skipped and the title
    // track still plays.
    if (MenuAlive(audio->ambient))
        audio->ambient->Preload(MenuText(kLevelMenuAmbienceClip));
    audio->PauseAmbient(Bool::From(false));
    audio->PlayMusic(MenuText(kGameTitleTrackName), Bool::From(false), Bool::From(true));
}

void LevelMenuScreen::UpdateContinueText()
{
    SaveManager* save = SaveManager::Instance();
    // With no groups or with the last group done the label says new game; with 3 groups and the
    // last one open it says continue. Play repeats this test negated, so both must change together
    // or the label will promise the wrong action.
    const bool fresh = save->HasNoGroups().IsTrue() || save->IsFinalGroupDone().IsTrue();
    MenuNeeded(continueText)->SetText(Localization::GetText(MenuText(fresh ? kLevelMenuNewGameKey : kLevelMenuContinueKey)));
}

void LevelMenuScreen::OnLevelAnswer(Bool yes)
{
    if (yes.IsTrue())
    {
        // selectedLevel is a group number, not a level id. Choosing 6 finds the entry of group 6,
        // whose firstLevelId is 106.
        GroupInfoEntry* group = LevelInfoTable::GetLevelExtra(selectedLevel);
        if (group == nullptr)
        {
            // Without an entry the error is reported and no level starts; the map input is still
            // turned on below.
            qe::ScriptDebug::ReportError(MenuText((kLevelCardMissingEntryText + std::to_string(selectedLevel)).c_str()));
        }
        else
        {
            LevelStateManager* state = LevelStateManager::Instance();
            state->targetLevel = group->firstLevelId;
            // Takes the group number, while targetLevel and ChangeLevel take the level id.
            // Swapping the two would reset from a group such as 106.
            SaveManager::Instance()->ResetLevelsFrom(selectedLevel);
            state->ChangeLevel(group->firstLevelId);
            MenuMusicOff();
            MenuStartSound();
            if (SaveManager::Instance()->GetProgressFlag().IsTrue())
                ReportCompletion();
        }
    }
    else
        MenuNeeded(confirmPanel)->Hide();
    // Reached after either answer and for both kinds of question, so the input ends up on even if
    // a card was pressed while it was off.
    if (MenuAlive(mapScreen))
        mapScreen->SetMapInput(Bool::From(true));
}

void LevelMenuScreen::Play()
{
    MenuStartSound();
    SaveManager* save = SaveManager::Instance();
    LevelStateManager* state = LevelStateManager::Instance();
    if (!save->HasNoGroups().IsTrue() && !save->IsFinalGroupDone().IsTrue())
    {
        state->startFromSave = Bool::From(true);
        // The state is cleared before the save is read into it; the other order would risk losing
        // what was just restored.
        state->Reset();
        state->RestoreFromSave();
    }
    else
    {
        state->targetLevel = kLevelMenuFirstLevelId;
        // A table without the first level raises here, before any progress is reset.
        LevelInfoEntry* entry = mr::CheckNull(LevelInfoTable::GetLevelInfo(kLevelMenuFirstLevelId));
        save->ResetLevelsFrom(entry->groupId);
    }
    GameFlow::LoadMainScene();
    MenuMusicOff();
    if (save->GetProgressFlag().IsTrue())
        ReportCompletion();
}

void LevelMenuScreen::OpenMap()
{
    MenuNeeded(mapScreen)->Open();
    // The menu only loses its alpha and stays active. Deactivating it would run OnDisable, and
    // MapClosed could no longer fade it back in.
    MenuFade(this, menuGroup, false, 0.5f);
    GameFlow::PlayUiSound();
}

void LevelMenuScreen::BackToTitle()
{
    GameFlow::PlayUiSound();
    GameFlow::LoadScene(MenuText(kLevelMenuTitleScene), kGameDefaultFadeOut, kGameDefaultFadeIn);
}

void LevelMenuScreen::PlayAnimation()
{
    if (MenuAlive(animator))
        animator->Play(MenuText(kLevelMenuAnimationState));
}

void LevelMenuScreen::ShowHints()
{
    if (hintsShown.IsTrue())
        return;
    // Set before the fades, so a second call returns above and leaves the running fades alone.
    hintsShown = Bool::From(true);
    MenuFade(this, hintGroup, true, 0.5f);
    MenuFade(this, continueGroup, true, 0.5f);
    // Drops a call still waiting from ScheduleHints, which could otherwise bring the hints back
    // after a HideHints.
    CancelInvoke(MenuText("ShowHints"));
}

void LevelMenuScreen::HideHints()
{
    if (!hintsShown.IsTrue())
        return;
    MenuFade(this, hintGroup, false, 0.5f);
    MenuFade(this, continueGroup, false, 0.5f);
    hintsShown = Bool::From(false);
}

void LevelMenuScreen::ScheduleHints() { Invoke(MenuText("ShowHints"), kLevelMenuStepDelay); }

// Reports without a test of its own; both callers check the save's progress flag first.
void LevelMenuScreen::ReportCompletion() { AchievementReporter::Instance()->ReportProgress(MenuText(kLevelMenuAchievementId), 100.0); }

List<ManagedString*>* LevelMenuScreen::GetEventTypes(ManagedObject*)
{
    // A reference to the static slot, so the assignment below stores the list for later calls.
    List<ManagedString*>*& types = mr::StaticsOf<LevelMenuScreen, LevelMenuStatics>().types;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        // An event type needs both an entry here and a branch in HandleEvent.
        types->Add(MenuText(uievent::LevelButtonPressed));
        types->Add(MenuText(uievent::LevelCardPressed));
        types->Add(MenuText(uievent::MapClosed));
    }
    return types;
}

void LevelMenuScreen::HandleEvent(ManagedObject* self, GameEvent* event)
{
    LevelMenuScreen* screen = static_cast<LevelMenuScreen*>(self);
    // Also covers a screen that was destroyed while an event was on its way.
    if (event == nullptr || event->type == nullptr || !MenuAlive(screen))
        return;
    const std::string type = mr::StringToUtf8(event->type);
    if (type == uievent::LevelButtonPressed)
    {
        auto* button = mr::As<LevelButton>(event->data);
        // Null data and data of another type both end here, before selectedLevel or the panel
        // changes.
        if (button == nullptr)
            return;
        screen->selectedLevel = button->GetLevelNumber();
        SlidePanel* panel = MenuNeeded(screen->confirmPanel);
        // The request is set up before the panel is shown, so it appears with the message and
        // delegate for this choice.
        panel->Setup(Question(screen, Localization::GetText(MenuText(kLevelMenuQuestionKey))));
        panel->Show();
        if (MenuAlive(screen->mapScreen))
            screen->mapScreen->SetMapInput(Bool::From(false));
    }
    else if (type == uievent::LevelCardPressed)
    {
        auto* card = mr::As<LevelCard>(event->data);
        if (card == nullptr)
            return;
        screen->selectedLevel = card->GetLevelNumber();
        SlidePanel* panel = MenuNeeded(screen->confirmPanel);
        panel->Setup(Question(screen, MenuText(kLevelCardQuestionText)));
        // Activates the object in place of calling Show, and leaves the map input as it was.
        panel->get_gameObject()->SetActive(Bool::From(true));
    }
    else if (type == uievent::MapClosed)
        MenuFade(screen, screen->menuGroup, true, 1.0f);
}

QUARN_DEFINE_MANAGED_TYPE(LevelMenuScreen)
{
    using namespace gamecore;
    typedef LevelMenuScreen S;
    builder.Name("", "LevelMenuScreen").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("continueText", &S::continueText, kFieldAttrPublic).Field("hintObject", &S::hintObject, kFieldAttrPublic);
    builder.Field("confirmPanel", &S::confirmPanel, kFieldAttrPublic).Field("mapScreen", &S::mapScreen, kFieldAttrPublic);
    builder.Field("animator", &S::animator, kFieldAttrPublic).Field("selectedLevel", &S::selectedLevel, kFieldAttrPublic);
    builder.Field("menuGroup", &S::menuGroup, kFieldAttrPublic).Field("continueGroup", &S::continueGroup, kFieldAttrPublic);
    builder.Field("hintGroup", &S::hintGroup, kFieldAttrPublic).Field("hintsShown", &S::hintsShown, kFieldAttrPublic);
    // Registered without the public attribute, unlike the fields above, as it is bookkeeping of
    // Start and OnDisable.
    builder.Field("listening", &S::listening);
    builder.Statics<LevelMenuStatics>();
    builder.StaticField("types", &LevelMenuStatics::types);
    builder.Implements<EventListener>(&kLevelMenuAsListener);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("Start", &S::Start, kGamePrivate);
    builder.Method("OnDisable", &S::OnDisable, kGamePrivate).Method("OnLevelAnswer", &S::OnLevelAnswer, kGamePublic);
    builder.Method("Play", &S::Play, kGamePublic).Method("OpenMap", &S::OpenMap, kGamePublic);
    builder.Method("BackToTitle", &S::BackToTitle, kGamePublic).Method("PlayAnimation", &S::PlayAnimation, kGamePublic);
    builder.Method("ShowHints", &S::ShowHints, kGamePublic).Method("HideHints", &S::HideHints, kGamePublic);
    // PlayMenuAudio, UpdateContinueText and ReportCompletion are not registered; they are reached
    // by direct C++ calls.
    builder.Method("ScheduleHints", &S::ScheduleHints, kGamePublic);
}

void AddLevelMenuClasses(mr::AssemblyBuilder& assembly) { assembly.Add<LevelMenuScreen>(); }
