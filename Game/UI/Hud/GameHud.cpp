/*
 * Drives the in-level HUD: two action buttons, the menu, the collected count and its timed banner,
 * the slot effects, a pointing marker and the fading of the whole group. Input arrives by two
 * routes, button relays bound in Start and OnEnable and hub events received between OnEnable and
 * OnDisable, and both end in the same methods. Action presses and releases leave again as hub
 * events for others to act on. Timed work runs in coroutines, and the handles of the banner and
 * the HUD fade are kept in fields so that a newer request can stop an older one. Required scene
 * references pass through Needed, which raises when one is missing.
 */
#include "Game/UI/Hud/GameHud.h"

#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Hud/WorldCanvasPanel.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Gates/SmallProps.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;
using qe::Vector3;

const char* const kHudMarkerPrefabPath = "HudPointer";
const char* const kHudMarkerAnchorName = "PointAnchor";
const char* const kHudPiecePrefabPath = "HudPiece";
const char* const kHudMenuSceneName = "LevelMenu";
const char* const kHudCountFormat = "{0}/{1}";
// The spaces belong to the texts, as ShowCollected joins them directly to the numbers: 3 gives "3
// found" and a total of 40 gives "of 40".
const char* const kHudCollectedSuffix = " found";
const char* const kHudTotalPrefix = "of ";

namespace
{
// The types handed to the hub through GetEventTypes. Each has its branch in HandleEvent, so a new
// event needs an entry in both places.
const char* const kHudEvents[] = {
    uievent::CollectedCountChanged, uievent::PointAtActionA,    uievent::PointAtActionB,
    uievent::PointAtFeatureToggle,  uievent::PointAtExtraTarget, uievent::HidePointer,
    uievent::SetActionBEnabled,     uievent::SetActionAEnabled, uievent::SetActionAVisible,
    uievent::HideHud,               uievent::ShowHud,           uievent::SetHudInteractive,
    uievent::SecondaryPointerDown,  uievent::SecondaryPointerUp, uievent::KeyDown,
    uievent::KeyUp,
};

// Filled by position, handler first and type list second; the type definition at the end attaches
// it to GameHud as its EventListener implementation.
const EventListenerVTable kHudAsListener = {&GameHud::HandleEvent, &GameHud::GetEventTypes};

// Compared with the number carried by the key events. The values agree with ASCII, the two letters
// in lower case: 102 is f and 119 is w.
enum : int32_t
{
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyF = 102,
    kKeyW = 119,
};

// Shared by all HUD instances, so developer mode does not depend on a particular HUD being alive,
// and the type list is built once for all of them.
struct GameHudStatics
{
    Bool developerMode;
    List<ManagedString*>* eventTypes;
};

GameHudStatics& HudStatics() { return mr::StaticsOf<GameHud, GameHudStatics>(); }

bool HudAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// A scene reference a step uses: a missing or destroyed one raises the
// null-reference error and the step stops there.
template<class T>
T* Needed(T* object)
{
    // The raise does not come back here, so the return is reached with a live object, and a call
    // can be chained directly onto Needed.
    if (!HudAlive(object))
        mr::RaiseNullReference();
    return object;
}

// Sends the type alone, with no data or argument.
void HudPost(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }


System::Collections::IEnumerator* AsRoutine(System::Collections::IEnumerator* routine) { return routine; }

// With 3 and 12 this gives "3/12". Each placeholder is replaced once, and the digits put in first
// contain no brace, so the second search cannot match them.
std::string FormatCount(int32_t collected, int32_t total)
{
    std::string text = kHudCountFormat;
    const std::string first = "{0}", second = "{1}";
    if (size_t at = text.find(first); at != std::string::npos)
        text.replace(at, first.size(), std::to_string(collected));
    if (size_t at = text.find(second); at != std::string::npos)
        text.replace(at, second.size(), std::to_string(total));
    return text;
}

// A missing component raises through Needed instead of being skipped, so this is for references
// the HUD cannot do without.
void SetActiveOf(qe::Component* component, bool active)
{
    Needed(component)->get_gameObject()->SetActive(Bool::From(active));
}

// The relay callbacks.
void RelayPressA(GameHud* hud, qe::GameObject*) { hud->PressActionA(); }
void RelayReleaseA(GameHud* hud, qe::UI::EventRecordBase* record) { hud->ReleaseActionA(record); }
void RelayPressB(GameHud* hud, qe::GameObject*) { hud->PressActionB(); }
void RelayReleaseB(GameHud* hud, qe::UI::EventRecordBase* record) { hud->ReleaseActionB(record); }
void RelayOpenMenu(GameHud* hud, qe::GameObject*) { hud->OpenMenu(); }
void DelayedBlockMenu(GameHud* hud) { hud->BlockMenuAgain(); }

// The callbacks are assigned, not added to, so OnEnable can bind again after the HUD was disabled
// without one press being reported twice.
void BindButtonRelay(GameHud* hud, qe::UI::Selectable* button, void (*press)(GameHud*, qe::GameObject*),
                     void (*release)(GameHud*, qe::UI::EventRecordBase*))
{
    ComponentUtil* relay = ComponentUtil::Get(Needed(button)->get_gameObject());
    relay->handler2Callback = mr::DelegateFromFunction<GameObjectCallback>(hud, press);
    relay->handler5DataCallback = mr::DelegateFromFunction<EventDataCallback>(hud, release);
}

// The collected sequence: fade in (waited for), the panel's show and the
// label's growth, 0.3 s, its shrink, 2 s, then the fade out.
struct CollectedRoutine : mr::Iterator
{
    GameHud* hud;
    // Fixed when ShowCollected starts the sequence and read one step later, when the panel is
    // shown.
    Bool grew;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kCollectedRoutineTable = {{}, &CollectedRoutine::Step};

// The state names the step to run next, and returning true makes the coroutine wait for what was
// put in current. Each step moves the state on before doing its work, so a step that raises is not
// the one a further call would run.
Bool CollectedRoutine::Step(mr::Iterator* self)
{
    CollectedRoutine* routine = static_cast<CollectedRoutine*>(self);
    GameHud* hud = routine->hud;
    switch (routine->state)
    {
    case 0:
        routine->state = 1;
        // Tweens still running on the group's object are stopped first, so they do not change it
        // while the fade is under way.
        TweenEngine::StopTweensOn(Needed(hud->collectGroup)->get_gameObject());
        // The inner fade is kept in its own field because ShowCollected has to stop it as well as
        // the sequence that waits for it.
        hud->collectFade = hud->StartCoroutine(
            FadeUtil::FadeCanvasGroup(hud->collectGroup, Bool::From(true), Bool::From(false), 1.0f, 1.0f));
        routine->current = hud->collectFade;
        return Bool::From(true);
    case 1:
        routine->state = 2;
        // The fade that was waited for is over here, so its handle is dropped and a later
        // ShowCollected does not try to stop it.
        hud->collectFade = nullptr;
        hud->CollectShowPanel(routine->grew);
        routine->current = quarnapi::NewWaitForSeconds(0.3f);
        return Bool::From(true);
    case 2:
        routine->state = 3;
        hud->CollectScaleBack();
        routine->current = quarnapi::NewWaitForSeconds(2.0f);
        return Bool::From(true);
    case 3:
        // With -1 any further call falls into the default branch and reports the end again.
        routine->state = -1;
        routine->current = nullptr;
        // The fade out runs as a coroutine of its own and outlives the sequence. Its handle stays
        // in collectFade, so a new ShowCollected can still cut it short.
        hud->CollectFadeOut();
        hud->collectRoutine = nullptr;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(CollectedRoutine);

// --- Construction and flags ---

void GameHud::Construct(ManagedObject* self)
{
    GameHud* hud = static_cast<GameHud*>(self);
    // The effect list exists from construction on. Both actions start enabled; OnEnable later
    // replaces the value for B with what the level's table entry says.
    hud->slotEffects = mr::New<List<ManagedObject*>>();
    hud->actionAEnabled = Bool::From(true);
    hud->actionBEnabled = Bool::From(true);
}

Bool GameHud::GetDeveloperMode() { return HudStatics().developerMode; }
void GameHud::SetDeveloperMode(Bool value) { HudStatics().developerMode = value; }

// --- Life cycle ---

void GameHud::Start()
{
    // The menu is left opaque but inactive. The escape key branch in HandleEvent looks at the
    // active flag, so it takes this state as closed.
    qe::CanvasGroup* menu = Needed(menuGroup);
    menu->set_alpha(1.0f);
    menu->get_gameObject()->SetActive(Bool::From(false));
    menu->set_blocksRaycasts(Bool::From(true));
    // The opener is optional, unlike the menu group: without one the menu can still be opened by
    // key.
    if (HudAlive(menuOpener))
    {
        ComponentUtil* relay = ComponentUtil::Get(menuOpener->get_gameObject());
        relay->handler1Callback = mr::DelegateFromFunction<GameObjectCallback>(this, &RelayOpenMenu);
    }
    // The count row at 100 pixels per world unit: left, middle, then the text.
    auto width = [](qe::Component* element) {
        auto* rect = mr::As<qe::RectTransform>(Needed(element)->get_transform());
        // A rect 50 wide gives 0.5 world units; a transform that is not a RectTransform raises
        // here.
        return Needed(rect)->get_rect().GetWidth() / 100.0f;
    };
    qe::Transform* left = Needed(countRowLeft)->get_transform();
    qe::Transform* middle = Needed(countRowMiddle)->get_transform();
    qe::Transform* text = Needed(collectCountText)->get_transform();
    const float leftWidth = width(countRowLeft), middleWidth = width(countRowMiddle), textWidth = width(collectCountText);
    Vector3 at = left->get_position();
    // The row is centred on the place where the left element stood, for elements pivoted at their
    // centres. With widths 0.4, 0.6 and 1.0 and left at x = 0, left goes to -0.8, middle to -0.3
    // and text to 0.5, so the row spans -1 to 1 without gaps. The move starts from the current
    // position, so running it again would shift the row further left.
    at.x -= (middleWidth + textWidth) * 0.5f;
    left->set_position(at);
    Vector3 middleAt = middle->get_position();
    middleAt.x = at.x + leftWidth * 0.5f + middleWidth * 0.5f;
    middle->set_position(middleAt);
    Vector3 textAt = text->get_position();
    textAt.x = middleAt.x + middleWidth * 0.5f + textWidth * 0.5f;
    text->set_position(textAt);
}

void GameHud::OnEnable()
{
    // The hub is given the object under its interface type; OnDisable passes the same pointer so
    // that this entry is the one removed.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // The menu lets touches through for kHudMenuBlockDelay, after which BlockMenuAgain turns the
    // blocking back on.
    Needed(menuGroup)->set_blocksRaycasts(Bool::From(false));
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &DelayedBlockMenu),
                                                   kHudMenuBlockDelay));
    SetActiveOf(startHiddenA, false);
    SetActiveOf(startHiddenB, false);
    const int32_t level = LevelStateManager::Instance()->GetCurrentLevelId();
    Needed(levelNumberText)->SetText(mr::StringFromUtf8(std::to_string(level).c_str()));
    BindButtonRelay(this, actionButtonA, &RelayPressA, &RelayReleaseA);
    BindButtonRelay(this, actionButtonB, &RelayPressB, &RelayReleaseB);
    // A level without a table entry is treated like one without a second action.
    LevelInfoEntry* entry = LevelInfoTable::GetLevelInfo(level);
    const bool second = entry != nullptr && entry->secondAction.IsTrue();
    // BindButtonRelay has already tested this button, so it is used directly here. The object's
    // visibility and the flag are set together, because the W key reaches PressActionB without
    // going through the button.
    actionButtonB->get_gameObject()->SetActive(Bool::From(second));
    actionBEnabled = Bool::From(second);
    Needed(collectGroup)->set_alpha(0.0f);
    SetActiveOf(collectPanel, false);
    RefreshFeature();
    // Developer mode only switches the panel on; with the mode off its state is left as it is.
    if (GetDeveloperMode().IsTrue())
        SetActiveOf(developerPanel, true);
}

void GameHud::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void GameHud::BlockMenuAgain()
{
    // This runs after a delay, when the group may have been destroyed, so a dead one is passed
    // over quietly instead of raising through Needed.
    if (HudAlive(menuGroup))
        menuGroup->set_blocksRaycasts(Bool::From(true));
}

// --- The actions ---

void GameHud::PressActionA()
{
    // The HUD's own flag is tested because the secondary pointer event calls this directly, where
    // the button's interactable switch has no say.
    if (actionAEnabled.IsTrue())
        HudPost(uievent::ActionAPressed);
}

void GameHud::ReleaseActionA(qe::UI::EventRecordBase* record)
{
    if (!actionAEnabled.IsTrue())
        return;
    // The secondary pointer event passes a null record, which IsReleasedAway answers with false,
    // so that release counts as one on the button.
    const bool away = IsReleasedAway(record, Needed(actionButtonA)->get_transform()).IsTrue();
    HudPost(away ? uievent::ActionAReleasedAway : uievent::ActionAReleased);
}

void GameHud::PressActionB()
{
    if (actionBEnabled.IsTrue())
        HudPost(uievent::ActionBPressed);
}

void GameHud::ReleaseActionB(qe::UI::EventRecordBase* record)
{
    if (!actionBEnabled.IsTrue())
        return;
    // The null test comes first, so a release from the keyboard counts as an ordinary one and does
    // not even need the button's transform.
    const bool away = record != nullptr && IsReleasedAway(record, Needed(actionButtonB)->get_transform()).IsTrue();
    HudPost(away ? uievent::ActionBReleasedAway : uievent::ActionBReleased);
}

// Tells whether the pointer was let go too far from the target, which turns a release into a
// cancelled one. Anything but a pointer record counts as not away.
Bool GameHud::IsReleasedAway(qe::UI::EventRecordBase* record, qe::Transform* target)
{
    auto* pointer = mr::As<qe::UI::PointerEventRecord>(record);
    if (pointer == nullptr)
        return Bool::From(false);
    const qe::Vector2 world = GameUtil::ScreenToWorld2D(pointer->position.x, pointer->position.y, 0.0f);
    const Vector3 at = Needed(target)->get_position();
    const float dx = world.x - at.x, dy = world.y - at.y;
    // Squares are compared, which saves the root: offsets of 3 and 4 give 25 against the squared
    // limit. A release exactly at the limit counts as away.
    return Bool::From(dx * dx + dy * dy >= kHudAwayDistance * kHudAwayDistance);
}

// --- The menu ---

void GameHud::OpenMenu()
{
    // The count is brought up to date before the menu is shown, and also when the capture branch
    // below returns early.
    RefreshCollectCount();
    // In this mode the button takes a screenshot in place of opening the menu, which stays as it
    // was.
    if (captureOnMenu.IsTrue())
    {
        GameFlow::PlayUiSound();
        StartCoroutine(GameFlow::CaptureScreenshot(nullptr, nullptr));
        return;
    }
    GameFlow::PlayUiSound();
    qe::CanvasGroup* menu = Needed(menuGroup);
    // The object is made active before the fade starts; it also marks the menu as open for the
    // escape key.
    menu->get_gameObject()->SetActive(Bool::From(true));
    StartCoroutine(FadeUtil::FadeCanvasGroup(menu, Bool::From(true), Bool::From(false), kHudMenuFadeSeconds, 1.0f));
    HidePointer();
}

void GameHud::CloseMenu()
{
    // Returns as soon as the fade has been started, so CloseMenuAndShowPanel brings up its panel
    // while the menu is still fading.
    StartCoroutine(FadeUtil::FadeCanvasGroup(Needed(menuGroup), Bool::From(false), Bool::From(true), kHudMenuFadeSeconds, 1.0f));
}

void GameHud::CloseMenuAndShowPanel()
{
    CloseMenu();
    WorldCanvasPanel::ShowPanel();
}

void GameHud::QuitToMenu()
{
    GameFlow::PlayUiSound();
    // Audio is optional here: without a live instance the scene change still goes ahead.
    if (GameAudio* audio = GameAudio::Instance(); HudAlive(audio))
    {
        audio->StopLoop(Bool::From(true));
        audio->PauseAmbient(Bool::From(true));
    }
    GameFlow::LoadScene(mr::StringFromUtf8(kHudMenuSceneName), kHudQuitFadeOut, kHudQuitFadeIn);
}

void GameHud::QuitToMap()
{
    // The flag has to be set before QuitToMenu, which starts the scene load itself.
    GameFlow::SetOpenPanelOnArrival(Bool::From(true));
    QuitToMenu();
}

void GameHud::RestartLevel()
{
    AnalyticsReporter::ReportLevel(LevelStateManager::Instance()->GetCurrentLevelId());
    GameFlow::PlayUiSound();
    // Listeners hear of the restart before the saved state is loaded, so they can still act on the
    // level as it was.
    HudPost(uievent::LevelRestarting);
    LevelStateManager::Instance()->RestartFromSave();
}

void GameHud::ToggleFeature()
{
    // The stored preference is the one source of this switch: it is flipped first, and
    // RefreshFeature then reads it back to update the display.
    Preferences* preferences = Preferences::Instance();
    preferences->SetHudToggle(Bool::From(!preferences->GetHudToggle().IsTrue()));
    RefreshFeature();
}

void GameHud::RefreshFeature()
{
    const bool on = Preferences::Instance()->GetHudToggle().IsTrue();
    // Switched off, the icon stays visible at half opacity, the off mark appears and the feature's
    // object is deactivated.
    Needed(featureIcon)->SetColour(qe::Color(1.0f, 1.0f, 1.0f, on ? 1.0f : 0.5f));
    SetActiveOf(featureOffMark, !on);
    Needed(featureObject)->SetActive(Bool::From(on));
}

void GameHud::OpenGameUrl()
{
    const std::string address = kLinkAddress;
    // Searching backwards from position 0 can match at the very start alone, so this is a
    // starts-with test. It is case-sensitive: a scheme in capitals is reported and not opened.
    if (address.rfind("https://", 0) != 0)
    {
        qe::ScriptDebug::ReportError(mr::StringFromUtf8(("GameHud: only an https address is opened: " + address).c_str()));
        return;
    }
    qe::Application::OpenURL(mr::StringFromUtf8(address.c_str()));
}

void GameHud::HidePointer()
{
    // The marker is created by the first PointAtObject, so before that there is nothing to hide
    // and the call does nothing.
    if (HudAlive(pointerMarker))
        pointerMarker->SetActive(Bool::From(false));
}

void GameHud::HideDeveloperPanel() { SetActiveOf(developerPanel, false); }

// --- Fading the HUD ---

void GameHud::HideHudNow()
{
    qe::CanvasGroup* group = Needed(hudGroup);
    // The handle is not cleared when a fade runs out, so a set handle alone does not mean a
    // running fade; the end time stored at its start decides.
    const bool fading = hudFade != nullptr && qe::Time::get_time() < hudFadeEnds;
    if (fading)
        StopCoroutine(hudFade);
    hudFade = nullptr;
    // Outside the first scene the group disappears at once, without a coroutine.
    if (!GameFlow::Settings()->IsFirstScene().IsTrue())
        group->set_alpha(0.0f);
    else if (group->get_alpha() > 0.9f || (fading && hudFadeShows.IsTrue()))
    {
        // Starts from a HUD that is almost fully visible, or turns round a show that was just
        // stopped. One interrupted at alpha 0.5 fails the 0.9 test, but hudFadeShows tells that it
        // was still rising.
        hudFade = StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(false), Bool::From(false), kHudFadeSeconds, 1.0f));
        hudFadeShows = Bool::From(false);
        hudFadeEnds = qe::Time::get_time() + kHudFadeSeconds;
    }
}

void GameHud::HideHud()
{
    HideHudNow();
    // Touches pass through from this moment, not from the end of the fade, and key presses stop
    // too, since HandleEvent reads the same switch. HideHudNow has already tested the group.
    hudGroup->set_blocksRaycasts(Bool::From(false));
}

void GameHud::ShowHud()
{
    qe::CanvasGroup* group = Needed(hudGroup);
    const bool fading = hudFade != nullptr && qe::Time::get_time() < hudFadeEnds;
    if (fading)
        StopCoroutine(hudFade);
    hudFade = nullptr;
    // The counterpart of the test in HideHudNow: a fade in starts from a nearly invisible group,
    // or from a hiding fade that was cut off on its way down.
    if (group->get_alpha() < 0.1f || (fading && !hudFadeShows.IsTrue()))
    {
        hudFade = StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(true), Bool::From(false), kHudFadeSeconds, 1.0f));
        hudFadeShows = Bool::From(true);
        hudFadeEnds = qe::Time::get_time() + kHudFadeSeconds;
    }
    // Set whether or not a fade was started, so the HUD takes touches again while it is still
    // appearing.
    group->set_blocksRaycasts(Bool::From(true));
}

// --- The counts ---

void GameHud::RefreshCollectCount()
{
    LevelStateManager* state = LevelStateManager::Instance();
    // A level without an entry, or a group without its extra data, raises here before any text is
    // changed.
    LevelInfoEntry* entry = mr::CheckNull(LevelInfoTable::GetLevelInfo(state->GetCurrentLevelId()));
    GroupInfoEntry* group = mr::CheckNull(LevelInfoTable::GetLevelExtra(entry->groupId));
    const int32_t collected = state->SumGroupCounts();
    const int32_t total = group->totalCount;
    qe::UI::Text* text = Needed(collectCountText);
    text->SetText(mr::StringFromUtf8(FormatCount(collected, total).c_str()));
    // The colour is written on each refresh: 12 of 12 gets the completion colour, 11 of 12 puts
    // white back.
    text->SetColour(collected == total ? qe::Color(kHudCompleteColour[0], kHudCompleteColour[1], kHudCompleteColour[2],
                                                   kHudCompleteColour[3])
                                       : qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void GameHud::ShowCollected(int32_t count, int32_t total, Bool grew)
{
    SetActiveOf(collectPanel, true);
    const std::string countText = std::to_string(count) + kHudCollectedSuffix;
    Needed(collectCountLabel)->SetText(mr::StringFromUtf8(countText.c_str()));
    const std::string totalText = kHudTotalPrefix + std::to_string(total);
    Needed(collectTotalLabel)->SetText(mr::StringFromUtf8(totalText.c_str()));
    // The effect is reset now and activated again in the sequence's second step, after the group
    // has faded in.
    collectPanel->Deactivate();
    // Only the collected sequence's own coroutines stop: a menu or HUD fade
    // goes on.
    if (collectRoutine != nullptr)
        StopCoroutine(collectRoutine);
    if (collectFade != nullptr)
        StopCoroutine(collectFade);
    // Everything left of an earlier banner is stopped by now, so two pickups in quick succession
    // give one sequence with the newer numbers.
    collectRoutine = nullptr;
    collectFade = nullptr;
    // Both fields are filled in before StartCoroutine, because the first step already reads hud.
    CollectedRoutine* routine = mr::New<CollectedRoutine>();
    routine->hud = this;
    routine->grew = grew;
    collectRoutine = StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void GameHud::CollectShowPanel(Bool grew)
{
    // Particles are switched on before the activation below; without growth the setting is left
    // alone.
    if (grew.IsTrue())
        Needed(collectPanel)->SetParticles(Bool::From(true));
    Needed(collectPanel)->Activate();
    TweenEngine::StartScaleToTween(Needed(collectCountLabel)->get_gameObject(), Vector3(1.1f, 1.1f, 1.0f), 0.6f);
}

void GameHud::CollectScaleBack()
{
    TweenEngine::StartScaleToTween(Needed(collectCountLabel)->get_gameObject(), Vector3(1.0f, 1.0f, 1.0f), 2.0f);
}

void GameHud::CollectFadeOut()
{
    collectFade = StartCoroutine(
        FadeUtil::FadeCanvasGroup(Needed(collectGroup), Bool::From(false), Bool::From(false), 1.0f, 1.0f));
}

// With five effects, filled 2 and visible 4, the first two are shown and activated, the next two
// are shown but deactivated, and the last is hidden. The filled test comes first, so a filled slot
// is shown even beyond visible.
void GameHud::ShowSlots(int32_t filled, int32_t visible)
{
    const int32_t count = slotEffects != nullptr ? slotEffects->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* effect = Needed(mr::As<EffectActivator>(slotEffects->get_Item(i)));
        if (i < filled)
        {
            effect->get_gameObject()->SetActive(Bool::From(true));
            effect->Activate();
        }
        else if (i >= visible)
            effect->get_gameObject()->SetActive(Bool::From(false));
        else
        {
            effect->get_gameObject()->SetActive(Bool::From(true));
            effect->Deactivate();
        }
    }
    if (GameFlow::Settings()->IsFirstScene().IsTrue())
    {
        // Particles go to the slots filled since the last call: from 1 to 3 these are indices 1
        // and 2. When the number falls or stays the same the loop does not run.
        for (int32_t i = slotCount; i < filled && i < count; ++i)
            Needed(mr::As<EffectActivator>(slotEffects->get_Item(i)))->SetParticles(Bool::From(true));
    }
    // Stored in every scene, not just the first, as the starting point for the next comparison.
    slotCount = filled;
}

void GameHud::CompleteAllPieces()
{
    // The method can be called by name through the type's method table, so the mode is tested here
    // and not left to the caller.
    if (!GetDeveloperMode().IsTrue())
        return;
    LevelController* controller = LevelController::Instance();
    List<ManagedObject*>* objects = controller->GetLevelObjects();
    auto* hero = mr::As<qe::Component>(controller->GetHero());
    const int32_t count = objects != nullptr ? objects->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* object = mr::As<WorldTouchController>(objects->get_Item(i));
        // Solved objects and those without a live piece are passed over, so a second call does not
        // feed what is already done.
        if (!HudAlive(object) || object->solved.IsTrue() || !HudAlive(object->piece))
            continue;
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kHudPiecePrefabPath), Bool::From(true));
        if (prefab == nullptr)
            mr::RaiseNamed("System", "ArgumentException", "The Object you want to instantiate is null.");
        auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
        auto* piece = Needed(made)->GetComponent<SpriteStateSwitcher>();
        Needed(piece);
        List<ManagedObject*>* top = object->piece->topTokens;
        auto* current = top != nullptr && top->get_Count() > 0 ? mr::As<SpriteStateSwitcher>(top->get_Item(0)) : nullptr;
        // A new piece takes over state 1 when the first of the target's top tokens has it; for
        // other states, or no token at all, it keeps the prefab's own.
        if (HudAlive(current) && current->state == 1)
            piece->SetState(1, Bool::From(false));
        // The piece starts at the hero's position when there is one, otherwise where the prefab
        // puts it.
        if (HudAlive(hero))
            made->get_transform()->set_position(hero->get_transform()->get_position());
        // Each target gets a list of its own holding a single piece, as ReceiveTokens takes a
        // list.
        List<ManagedObject*>* pieces = mr::New<List<ManagedObject*>>();
        pieces->Add(piece);
        object->piece->ReceiveTokens(pieces);
    }
}

// --- The pointing marker ---

void GameHud::PointAt(qe::Component* target) { PointAtObject(Needed(target)->get_gameObject()); }

void GameHud::PointAtObject(qe::GameObject* target)
{
    // A child with the anchor's name lets an object choose where the marker points; without one
    // the object's own position is used.
    qe::Transform* anchor = Needed(target)->get_transform()->FindChild(mr::StringFromUtf8(kHudMarkerAnchorName));
    if (!HudAlive(anchor))
        anchor = target->get_transform();
    const Vector3 at = anchor->get_position();
    // One marker is made on first use and moved for later targets. If it has been destroyed in the
    // meantime, a new one is created.
    if (!HudAlive(pointerMarker))
    {
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kHudMarkerPrefabPath), Bool::From(false));
        if (prefab == nullptr)
            mr::RaiseNamed("System", "ArgumentException", "The Object you want to instantiate is null.");
        pointerMarker = mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
    }
    pointerMarker->SetActive(Bool::From(true));
    // Depth is set to 0 whatever the target's is; x and y alone follow it.
    pointerMarker->get_transform()->set_position(Vector3(at.x, at.y, 0.0f));
}

// --- The hub ---

List<ManagedString*>* GameHud::GetEventTypes(ManagedObject*)
{
    // A reference to the static slot, so the assignment below stores the list for later calls and
    // not just in a local.
    List<ManagedString*>*& types = HudStatics().eventTypes;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        for (const char* type : kHudEvents)
            types->Add(mr::StringFromUtf8(type));
    }
    return types;
}

void GameHud::HandleEvent(ManagedObject* self, GameEvent* event)
{
    GameHud* hud = static_cast<GameHud*>(self);
    // An event without a type matches no branch, and the conversion below needs the string.
    if (event == nullptr || event->type == nullptr)
        return;
    const std::string type = mr::StringToUtf8(event->type);
    auto EventIs = [&type](GameEvent*, const char* name) { return type == name; };
    // Converted on demand, so the data is touched in the branches that use a number and ignored in
    // the others.
    auto value = [event]() { return uievent::ConvertToInt(event->data); };
    if (EventIs(event, uievent::CollectedCountChanged))
    {
        // The number alone does not tell a rise from a fall; the argument text does, and a missing
        // one counts as no growth.
        const bool grew = event->argument != nullptr && mr::StringToUtf8(event->argument) == kLevelCountIncreasedText;
        hud->ShowCollected(value(), LevelInfoTable::TotalCount(), Bool::From(grew));
    }
    else if (EventIs(event, uievent::PointAtActionA))
    {
        // Zero asks for the marker and makes the button usable; any other value takes the marker
        // away.
        if (value() == 0)
        {
            Needed(hud->actionButtonA)->SetInteractable(Bool::From(true));
            hud->PointAt(hud->actionButtonA);
        }
        else
            hud->HidePointer();
    }
    else if (EventIs(event, uievent::PointAtActionB))
    {
        Needed(hud->actionButtonB)->SetInteractable(Bool::From(true));
        hud->actionBEnabled = Bool::From(true);
        hud->PointAt(hud->actionButtonB);
    }
    else if (EventIs(event, uievent::PointAtFeatureToggle))
    {
        hud->PointAtObject(hud->featureObject);
        // The preference is switched on so that RefreshFeature leaves the object pointed at
        // active, even if the player had it off.
        Preferences::Instance()->SetHudToggle(Bool::From(true));
        hud->RefreshFeature();
    }
    else if (EventIs(event, uievent::PointAtExtraTarget))
        hud->PointAt(hud->pointTargetExtra);
    else if (EventIs(event, uievent::HidePointer))
        hud->HidePointer();
    else if (EventIs(event, uievent::SetActionBEnabled))
    {
        // The button's switch and the HUD's flag change together: the first covers touches, the
        // second the W key, which bypasses the button.
        const bool on = value() != 0;
        Needed(hud->actionButtonB)->SetInteractable(Bool::From(on));
        hud->actionBEnabled = Bool::From(on);
    }
    else if (EventIs(event, uievent::SetActionAEnabled))
    {
        const bool on = value() != 0;
        Needed(hud->actionButtonA)->SetInteractable(Bool::From(on));
        hud->actionAEnabled = Bool::From(on);
    }
    else if (EventIs(event, uievent::SetActionAVisible))
        SetActiveOf(hud->actionButtonA, value() != 0);
    else if (EventIs(event, uievent::HideHud))
        hud->HideHud();
    else if (EventIs(event, uievent::ShowHud))
        hud->ShowHud();
    else if (EventIs(event, uievent::SetHudInteractive))
    {
        const bool on = value() != 0;
        Needed(hud->hudGroup)->set_interactable(Bool::From(on));
        // Blocking is set along with interactable because the key press branch uses it to decide
        // whether the HUD takes input.
        hud->hudGroup->set_blocksRaycasts(Bool::From(on));
    }
    else if (EventIs(event, uievent::SecondaryPointerDown))
        hud->PressActionA();
    else if (EventIs(event, uievent::SecondaryPointerUp))
        hud->ReleaseActionA(nullptr);
    else if (EventIs(event, uievent::KeyDown))
    {
        // A hidden or non-interactive HUD ignores key presses, in step with touches.
        if (!Needed(hud->hudGroup)->get_blocksRaycasts().IsTrue())
            return;
        const int32_t key = value();
        if (key == kKeyF)
            LevelController::Instance()->SetObjectsHighlighted(Bool::From(true));
        else if (key == kKeyW)
            hud->PressActionB();
    }
    else if (EventIs(event, uievent::KeyUp))
    {
        // Releases are not held back by that test, so a highlight begun with F still ends if the
        // HUD was hidden in between.
        const int32_t key = value();
        if (key == kKeyEscape)
        {
            if (Needed(hud->menuGroup)->get_gameObject()->get_activeSelf().IsTrue())
                hud->CloseMenu();
            else
                hud->OpenMenu();
        }
        else if (key == kKeySpace)
        {
            // Posted directly and without asking the enabled flags, so space calls off both
            // actions whatever their state.
            HudPost(uievent::ActionAReleasedAway);
            HudPost(uievent::ActionBReleasedAway);
        }
        else if (key == kKeyF)
        {
            LevelController::Instance()->SetObjectsHighlighted(Bool::From(false));
            HudPost(uievent::HighlightEnded);
        }
        else if (key == kKeyW)
            hud->ReleaseActionB(nullptr);
    }
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CollectedRoutine)
{
    builder.Name("", "<CollectedSequence>c__HudIterator0").Base<mr::Iterator>().VTable(&kCollectedRoutineTable);
    builder.Field("hud", &CollectedRoutine::hud).Field("grew", &CollectedRoutine::grew);
    // Ties the runtime's MoveNext to the table slot that holds CollectedRoutine::Step.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(GameHud)
{
    using namespace gamecore;
    typedef GameHud H;
    builder.Name("", "GameHud").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    // Fields are bound by these names. Scene references carry the public attribute, while the
    // marker, the coroutine handles and the fade bookkeeping are registered without it.
    builder.Field("menuGroup", &H::menuGroup, kFieldAttrPublic).Field("menuOpener", &H::menuOpener, kFieldAttrPublic);
    builder.Field("actionButtonA", &H::actionButtonA, kFieldAttrPublic);
    builder.Field("startHiddenA", &H::startHiddenA, kFieldAttrPublic).Field("startHiddenB", &H::startHiddenB, kFieldAttrPublic);
    builder.Field("pointTargetExtra", &H::pointTargetExtra, kFieldAttrPublic);
    builder.Field("featureObject", &H::featureObject, kFieldAttrPublic).Field("featureOffMark", &H::featureOffMark, kFieldAttrPublic);
    builder.Field("featureIcon", &H::featureIcon, kFieldAttrPublic).Field("levelNumberText", &H::levelNumberText, kFieldAttrPublic);
    builder.Field("collectCountText", &H::collectCountText, kFieldAttrPublic);
    builder.Field("countRowMiddle", &H::countRowMiddle, kFieldAttrPublic).Field("countRowLeft", &H::countRowLeft, kFieldAttrPublic);
    builder.Field("actionButtonB", &H::actionButtonB, kFieldAttrPublic).Field("developerPanel", &H::developerPanel, kFieldAttrPublic);
    builder.Field("slotCount", &H::slotCount, kFieldAttrPublic).Field("slotEffects", &H::slotEffects, kFieldAttrPublic);
    builder.Field("collectGroup", &H::collectGroup, kFieldAttrPublic).Field("collectPanel", &H::collectPanel, kFieldAttrPublic);
    builder.Field("collectCountLabel", &H::collectCountLabel, kFieldAttrPublic);
    builder.Field("collectTotalLabel", &H::collectTotalLabel, kFieldAttrPublic);
    builder.Field("actionAEnabled", &H::actionAEnabled, kFieldAttrPublic).Field("actionBEnabled", &H::actionBEnabled, kFieldAttrPublic);
    builder.Field("hudGroup", &H::hudGroup, kFieldAttrPublic).Field("pointerMarker", &H::pointerMarker);
    builder.Field("captureOnMenu", &H::captureOnMenu, kFieldAttrPublic);
    builder.Field("collectRoutine", &H::collectRoutine).Field("collectFade", &H::collectFade).Field("hudFade", &H::hudFade);
    builder.Field("hudFadeShows", &H::hudFadeShows).Field("hudFadeEnds", &H::hudFadeEnds);
    builder.Statics<GameHudStatics>();
    builder.StaticField("developerMode", &GameHudStatics::developerMode);
    builder.StaticField("eventTypes", &GameHudStatics::eventTypes);
    // HandleEvent and GetEventTypes are not in the method list below; the hub reaches them through
    // this interface table.
    builder.Implements<EventListener>(&kHudAsListener);
    builder.Method("GetDeveloperMode", &H::GetDeveloperMode, kGamePublic).Method("SetDeveloperMode", &H::SetDeveloperMode, kGamePublic);
    builder.Method("Start", &H::Start, kGamePrivate).Method("OnEnable", &H::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &H::OnDisable, kGamePrivate).Method("BlockMenuAgain", &H::BlockMenuAgain, kGamePrivate);
    builder.Method("PressActionA", &H::PressActionA, kGamePublic).Method("ReleaseActionA", &H::ReleaseActionA, kGamePublic);
    builder.Method("PressActionB", &H::PressActionB, kGamePublic).Method("ReleaseActionB", &H::ReleaseActionB, kGamePublic);
    builder.Method("IsReleasedAway", &H::IsReleasedAway, kGamePublic);
    builder.Method("OpenMenu", &H::OpenMenu, kGamePublic).Method("CloseMenu", &H::CloseMenu, kGamePublic);
    builder.Method("CloseMenuAndShowPanel", &H::CloseMenuAndShowPanel, kGamePublic);
    builder.Method("QuitToMenu", &H::QuitToMenu, kGamePublic).Method("QuitToMap", &H::QuitToMap, kGamePublic);
    builder.Method("RestartLevel", &H::RestartLevel, kGamePublic).Method("ToggleFeature", &H::ToggleFeature, kGamePublic);
    builder.Method("RefreshFeature", &H::RefreshFeature, kGamePublic).Method("OpenGameUrl", &H::OpenGameUrl, kGamePublic);
    builder.Method("HidePointer", &H::HidePointer, kGamePublic).Method("HideDeveloperPanel", &H::HideDeveloperPanel, kGamePublic);
    builder.Method("HideHudNow", &H::HideHudNow, kGamePublic).Method("HideHud", &H::HideHud, kGamePublic);
    builder.Method("ShowHud", &H::ShowHud, kGamePublic).Method("RefreshCollectCount", &H::RefreshCollectCount, kGamePublic);
    builder.Method("ShowCollected", &H::ShowCollected, kGamePublic).Method("ShowSlots", &H::ShowSlots, kGamePublic);
    builder.Method("CompleteAllPieces", &H::CompleteAllPieces, kGamePublic).Method("PointAt", &H::PointAt, kGamePublic);
}

void AddGameHudClasses(mr::AssemblyBuilder& assembly)
{
    // The sequence is a managed type of its own that ShowCollected allocates, so it is added along
    // with the HUD.
    assembly.Add<CollectedRoutine>();
    assembly.Add<GameHud>();
}
