/*
 * Shows the level map, with its pages, level buttons and page controls, and the panel that
 * introduces a level before it starts. MapScreen sends page requests to the MapPanZoom and learns
 * of the movement through the MapMoving and MapSettled events, after which it updates the arrows
 * and the indicator. A LevelButton takes its lock from the saved group count and reports a click
 * to the hub instead of starting a level itself. Page numbers come in three forms: from 1 for
 * levels and arrows, from 0 for markers, and zero or negative for the MapPanZoom. LevelInfoPanel
 * depends on targetLevel being set before it starts.
 */
#include "Game/UI/Map/MapScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kLevelCountSeparator = "/";
const char* const kLevelNumberPrefix = "Level ";
const char* const kLevelThumbnailPrefix = "Thumbnails/Level";
const char* const kLevelThumbnailSuffix = "";
const char* const kLevelTitleKeyPrefix = "LevelTitle";
const char* const kLevelBodyKeyPrefix = "LevelText";
const char* const kLevelStartSound = "LevelStart";
const char* const kLevelMissingEntryText = "LevelButton: no group entry for level ";

namespace
{
// The entries are positional: the handler first, then the list of event types.
const EventListenerVTable kMapScreenAsListener = {&MapScreen::HandleEvent, &MapScreen::GetEventTypes};

struct MapScreenStatics
{
    List<ManagedString*>* types;
};

bool MapAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// A scene reference a step uses: a missing or destroyed one raises the
// null-reference error and the step stops there.
template<class T>
T* MapNeeded(T* object)
{
    if (!MapAlive(object))
        mr::RaiseNullReference();
    return object;
}

const qe::Color kMarkerOpen(1.0f, 1.0f, 1.0f, 1.0f);
const qe::Color kMarkerLocked(0.5f, 0.5f, 0.5f, 1.0f);

qe::UI::CanvasGraphic* MarkerAt(List<ManagedObject*>* markers, int32_t index)
{
    // An item that is not a graphic gives null, which the callers turn into an error with
    // MapNeeded. The index must be in range.
    return mr::As<qe::UI::CanvasGraphic>(markers->get_Item(index));
}

// A list that was never set counts as empty, so RefreshPages and MoveIndicator skip the markers.
int32_t MarkerCount(List<ManagedObject*>* markers) { return markers != nullptr ? markers->get_Count() : 0; }

// For optional parts: a missing component is passed over without an error.
void MapSetActive(qe::Component* component, bool active)
{
    if (MapAlive(component))
        component->get_gameObject()->SetActive(Bool::From(active));
}

// The free function that Close binds to the screen for its delayed call.
void DeactivateMapScreen(MapScreen* screen) { screen->Deactivate(); }

void PlayStartSound()
{
    if (SoundPlayer* player = SoundPlayer::Instance(); player != nullptr)
        player->PlaySfx(mr::StringFromUtf8(kLevelStartSound));
}
}  // namespace

// The plain number from the save, which may be 0 in a new game. Use MapOpenCount for what the
// player may enter.
int32_t MapUnlockedCount() { return SaveManager::Instance()->GroupCount(); }

// The first level is open even without progress: 0 unlocked gives 1, and 3 unlocked gives 3.
int32_t MapOpenCount() { return std::max(MapUnlockedCount(), 1); }

// --- LevelButton ---

void LevelButton::Refresh()
{
    // Both pictures go off first, so each branch below has to switch on just the one it needs.
    MapSetActive(unlockedObject, false);
    MapSetActive(lockedObject, false);
    GroupInfoEntry* group = LevelInfoTable::GetLevelExtra(levelNumber);
    // Remembered for RefreshLock, which runs again without a table lookup when the show-all switch
    // changes.
    missingEntry = Bool::From(group == nullptr);
    if (group == nullptr)
    {
        qe::ScriptDebug::ReportError(mr::StringFromUtf8((kLevelMissingEntryText + std::to_string(levelNumber)).c_str()));
        locked = Bool::From(true);
        MapSetActive(lockedObject, true);
    }
    else if (MapOpenCount() < levelNumber)
    {
        // With 3 open levels, level 3 passes the test above and level 4 is locked.
        locked = Bool::From(true);
        MapSetActive(lockedObject, true);
    }
    else
    {
        locked = Bool::From(false);
        MapSetActive(unlockedObject, true);
        const int32_t value = SaveManager::Instance()->GetGroupBest(levelNumber);
        // A best of 4 out of 10 reads "4/10". Only an open level gets this text, so infoText is
        // required in this branch alone.
        const std::string text = std::to_string(value) + kLevelCountSeparator + std::to_string(group->totalCount);
        MapNeeded(infoText)->SetText(mr::StringFromUtf8(text.c_str()));
    }
    // Has to follow the branches, because it applies the locked value they set.
    RefreshLock();
    if (MapAlive(numberText))
        numberText->SetText(mr::StringFromUtf8((kLevelNumberPrefix + std::to_string(levelNumber)).c_str()));
    // Number and thumbnail are optional and are filled in for locked levels too.
    if (MapAlive(thumbnail))
    {
        const std::string path = kLevelThumbnailPrefix + std::to_string(levelNumber) + kLevelThumbnailSuffix;
        thumbnail->SetSprite(qe::Resources::Load<qe::Sprite>(mr::StringFromUtf8(path.c_str())));
    }
}

void LevelButton::RefreshLock()
{
    // A level the tables do not know stays disabled whatever the switch says.
    if (missingEntry.IsTrue())
        locked = Bool::From(true);
    // Only the button's enabled state follows the lock here; the locked and unlocked pictures are
    // set by Refresh.
    MapNeeded(buttonBehaviour)->set_enabled(Bool::From(!locked.IsTrue()));
}

void LevelButton::OnClick()
{
    // Tested here as well, so a direct call on a locked button sends nothing.
    if (locked.IsTrue())
        return;
    GameFlow::PlayUiSound();
    // The button itself is the data; the listener reads the level number from it.
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::LevelButtonPressed), this);
}

// --- MapScreen ---

void MapScreen::Construct(ManagedObject* self)
{
    MapScreen* screen = static_cast<MapScreen*>(self);
    // Created with the object, because Open and OnShowAllToggle count the list without a null
    // test.
    screen->levelButtons = mr::New<List<ManagedObject*>>();
}

void MapScreen::Start()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(true);
    // A screen opened before its first Start stays visible; otherwise it hides itself here until
    // Open is called.
    if (!opened.IsTrue())
        get_gameObject()->SetActive(Bool::From(false));
    // Done for a hidden screen too, so the page limit is ready when the map first opens.
    RefreshPages(Bool::From(false));
    if (MapAlive(showAllToggle))
        showAllToggle->get_gameObject()->SetActive(GameHud::GetDeveloperMode());
}

// The registration ends here and not on disable, since closing the map only deactivates the
// object. Events can therefore arrive while it is hidden, which HandleEvent allows for.
void MapScreen::OnDestroy()
{
    if (!listening.IsTrue())
        return;
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

void MapScreen::RefreshPages(Bool showAll)
{
    const int32_t open = MapOpenCount();
    const int32_t count = MarkerCount(pageMarkers);
    for (int32_t i = 0; i < count; ++i)
    {
        qe::UI::CanvasGraphic* marker = MapNeeded(MarkerAt(pageMarkers, i));
        // Marker i belongs to page i + 1: with 3 open pages, markers 0 to 2 are enabled and marker
        // 3 is locked, unless everything is shown.
        const bool enabled = i + 1 <= open || showAll.IsTrue();
        marker->SetColour(enabled ? kMarkerOpen : kMarkerLocked);
        // The control is optional; a marker without one only changes its colour.
        if (qe::UI::Selectable* control = marker->get_gameObject()->GetComponent<qe::UI::Selectable>(); MapAlive(control))
            control->set_enabled(Bool::From(enabled));
    }
    // Holds the index of the last page, not the number of pages: 3 open give 2, and a new game
    // gives 0, so NextPage has nowhere to go.
    MapNeeded(panZoom)->pageCount = qe::Vector2(showAll.IsTrue() ? 8.0f : static_cast<float>(open - 1), 0.0f);
}

// Counts pages from 1, unlike MoveIndicator, so callers have to convert.
void MapScreen::UpdateArrows(int32_t page)
{
    const qe::Color white(1.0f, 1.0f, 1.0f, 1.0f), dim(1.0f, 1.0f, 1.0f, 0.5f);
    MapNeeded(previousArrow)->SetColour(page <= 1 ? dim : white);
    // With 3 unlocked the next arrow dims from page 3 on. With none unlocked, page 1 dims both
    // arrows.
    MapNeeded(nextArrow)->SetColour(page >= MapUnlockedCount() ? dim : white);
}

// Counts pages from 0. A page without a marker is ignored, and the indicator stays where it was.
void MapScreen::MoveIndicator(int32_t page)
{
    if (page < 0 || page >= MarkerCount(pageMarkers))
        return;
    qe::UI::CanvasGraphic* marker = MapNeeded(MarkerAt(pageMarkers, page));
    qe::Transform* indicator = MapNeeded(pageIndicator)->get_transform();
    const qe::Vector3 to = marker->get_transform()->get_position(), from = indicator->get_position();
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // An indicator within 1 unit of its target is left alone, so settling again on the same page
    // does not replay the fade. Written as a negation, the test also returns when the distance is
    // not a number.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) > 1.0f))
        return;
    indicator->set_position(to);
    // The position is set even on a hidden screen; only the fade needs an active object to run its
    // coroutine.
    if (get_gameObject()->get_activeInHierarchy().IsTrue())
        StartCoroutine(FadeUtil::FadeGraphic(pageIndicator, Bool::From(true), kMapIndicatorFadeSeconds));
}

void MapScreen::Open()
{
    const int32_t group = LevelStateManager::Instance()->GetCurrentMusicGroup();
    // Without a current group the map opens at page 1. Group 3 gives page 3, start page -2 for the
    // pan and marker 2 for the indicator.
    const int32_t page = group > 0 ? group : 1;
    // Set before the object is activated, so a Start that runs later does not hide the map again.
    opened = Bool::From(true);
    UpdateArrows(page);
    // The buttons are made at the first opening and reused afterwards; without this test each
    // opening would add another set.
    if (levelButtons->get_Count() == 0)
        CreateLevelButtons();
    // Must come before the fades, as a coroutine cannot start on an inactive object.
    get_gameObject()->SetActive(Bool::From(true));
    StartCoroutine(FadeUtil::FadeCanvasGroup(MapNeeded(mapGroup), Bool::From(true), Bool::From(false), kMapFadeSeconds, 1.0f));
    MapPanZoom* map = MapNeeded(panZoom);
    // The start page has to be stored before JumpToStartPage is called at the end.
    map->startPage = qe::Vector2(static_cast<float>(1 - page), 0.0f);
    MoveIndicator(page - 1);
    map->JumpToStartPage();
}

void MapScreen::CreateLevelButtons()
{
    qe::Transform* parent = MapNeeded(buttonContainer)->get_transform();
    // Runs from 1, so the button of level i ends up at index i - 1 of levelButtons.
    for (int32_t i = 1; i <= kMapLevelCount; ++i)
    {
        auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(MapNeeded(levelButtonPrefab)));
        MapNeeded(made)->get_transform()->SetParent(parent, Bool::From(false));
        LevelButton* button = MapNeeded(made->GetComponent<LevelButton>());
        levelButtons->Add(button);
        // Refresh reads the level number for its lock, texts and thumbnail, so the number must be
        // set first.
        button->SetLevel(i);
        button->Refresh();
    }
}

void MapScreen::Close()
{
    StartCoroutine(FadeUtil::FadeCanvasGroup(MapNeeded(mapGroup), Bool::From(false), Bool::From(false), kMapFadeSeconds, 1.0f));
    // The delay equals the length of the fade, so the object goes off when the fade is due to end.
    // A shorter delay would cut the fade off.
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &DeactivateMapScreen),
                                                   kMapFadeSeconds));
    // Sent at once and not after the fade, so listeners can begin their own change while the map
    // is still fading out.
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::MapClosed));
}

void MapScreen::Deactivate() { get_gameObject()->SetActive(Bool::From(false)); }

// Changes only the panEnabled flag; the page methods below do not test it.
void MapScreen::SetMapInput(Bool on) { MapNeeded(panZoom)->panEnabled = on; }

void MapScreen::GoToPage(int32_t page)
{
    // Takes a page counted from 0 and negates it for the pan: page 2 becomes -2. The range is not
    // checked here; MoveIndicator checks only for its own marker.
    MapNeeded(panZoom)->GoToPage(Bool::From(false), static_cast<float>(-page), 0.0f);
    MoveIndicator(page);
}

void MapScreen::NextPage()
{
    MapPanZoom* map = MapNeeded(panZoom);
    // One page onward is one lower. With a pageCount.x of 2, going from -1 to -2 is allowed, while
    // -3 fails the test below and the map stays put.
    const int32_t x = map->GetTargetPage(Bool::From(false)) - 1;
    if (static_cast<float>(x) >= -map->pageCount.x)
        map->GoToPage(Bool::From(false), static_cast<float>(x), 0.0f);
}

void MapScreen::PreviousPage()
{
    MapPanZoom* map = MapNeeded(panZoom);
    const int32_t x = map->GetTargetPage(Bool::From(false));
    // Page 0 is the first, so there is nothing before it. From -2 the call goes to -1.
    if (x < 0)
        map->GoToPage(Bool::From(false), static_cast<float>(x + 1), 0.0f);
}

void MapScreen::OnShowAllToggle()
{
    const bool on = MapNeeded(showAllToggle)->GetIsOn().IsTrue();
    const int32_t stored = MapUnlockedCount();
    // Before the first opening the list is empty, so only the pages change.
    const int32_t count = levelButtons->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        LevelButton* button = MapNeeded(mr::As<LevelButton>(levelButtons->get_Item(i)));
        button->SetLocked(Bool::From(on ? false : stored < button->GetLevelNumber()));
        // Applies the new lock, and locks a level without a table entry again even when everything
        // is shown.
        button->RefreshLock();
    }
    // Keeps the markers and the page limit in step with the buttons.
    RefreshPages(Bool::From(on));
}

// Turns the pan's zero or negative target into a page counted from 0: -2 becomes 2.
int32_t MapScreen::CurrentPage() { return -MapNeeded(panZoom)->GetTargetPage(Bool::From(false)); }

List<ManagedString*>* MapScreen::GetEventTypes(ManagedObject*)
{
    // A reference to the static slot, so the list made by the first call is kept for later ones.
    List<ManagedString*>*& types = mr::StaticsOf<MapScreen, MapScreenStatics>().types;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        types->Add(mr::StringFromUtf8(uievent::MapMoving));
        types->Add(mr::StringFromUtf8(uievent::MapSettled));
    }
    return types;
}

void MapScreen::HandleEvent(ManagedObject* self, GameEvent* event)
{
    MapScreen* screen = static_cast<MapScreen*>(self);
    if (event == nullptr || event->type == nullptr || !MapAlive(screen))
        return;
    const std::string type = mr::StringToUtf8(event->type);
    // Also gives the direction of the fade below: the page controls fade out while the map moves
    // and back in once it has settled.
    const bool settled = type == uievent::MapSettled;
    if (!settled && type != uievent::MapMoving)
        return;
    if (settled)
    {
        const int32_t page = screen->CurrentPage();
        // The arrows count from 1 and the indicator from 0, hence the + 1 on this call only.
        screen->UpdateArrows(page + 1);
        screen->MoveIndicator(page);
    }
    // Hidden, the screen has nothing to fade (a coroutine cannot start).
    if (screen->get_gameObject()->get_activeInHierarchy().IsTrue())
        screen->StartCoroutine(FadeUtil::FadeCanvasGroup(MapNeeded(screen->pageControls), Bool::From(settled), Bool::From(false),
                                                         kMapControlsFadeSeconds, 1.0f));
}

// --- LevelInfoPanel ---

void LevelInfoPanel::Start()
{
    // Whoever shows the panel must have set targetLevel by now; a level the table does not know
    // raises an error here.
    LevelInfoEntry* entry = mr::CheckNull(LevelInfoTable::GetLevelInfo(LevelStateManager::Instance()->targetLevel));
    const std::string group = std::to_string(entry->groupId);
    // The keys use the group and not the level id, so group 6 looks up "LevelTitle6" and
    // "LevelText6", and all levels of a group share the texts.
    MapNeeded(titleText)->SetText(Localization::GetText(mr::StringFromUtf8((kLevelTitleKeyPrefix + group).c_str())));
    MapNeeded(bodyText)->SetText(Localization::GetText(mr::StringFromUtf8((kLevelBodyKeyPrefix + group).c_str())));
    StartCoroutine(FadeUtil::FadeCanvasGroup(MapNeeded(panelGroup), Bool::From(true), Bool::From(false), kLevelInfoFadeSeconds, 1.0f));
    if (GameAudio* audio = GameAudio::Instance(); MapAlive(audio))
        audio->PauseAmbient(Bool::From(false));
}

void LevelInfoPanel::Play()
{
    LevelStateManager* state = LevelStateManager::Instance();
    // Read once, so the table lookup and ChangeLevel use the same level whatever the reset does to
    // the state.
    const int32_t target = state->targetLevel;
    LevelInfoEntry* entry = mr::CheckNull(LevelInfoTable::GetLevelInfo(target));
    // Progress is reset by group, while the start below uses the exact target level, not the first
    // level of the group.
    SaveManager::Instance()->ResetLevelsFrom(entry->groupId);
    state->ChangeLevel(target);
    PlayStartSound();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelButton)
{
    using namespace gamecore;
    typedef LevelButton B;
    builder.Name("", "LevelButton").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("numberText", &B::numberText, kFieldAttrPublic).Field("infoText", &B::infoText, kFieldAttrPublic);
    builder.Field("buttonBehaviour", &B::buttonBehaviour, kFieldAttrPublic).Field("thumbnail", &B::thumbnail, kFieldAttrPublic);
    builder.Field("unlockedObject", &B::unlockedObject, kFieldAttrPublic).Field("lockedObject", &B::lockedObject, kFieldAttrPublic);
    builder.Field("levelNumber", &B::levelNumber, kFieldAttrPublic).Field("locked", &B::locked, kFieldAttrPublic);
    // Not public like the fields above: Refresh works it out from the table each time.
    builder.Field("missingEntry", &B::missingEntry);
    builder.Method("SetLevel", &B::SetLevel, kGamePublic).Method("SetLocked", &B::SetLocked, kGamePublic);
    builder.Method("GetLevelNumber", &B::GetLevelNumber, kGamePublic).Method("Refresh", &B::Refresh, kGamePublic);
    builder.Method("RefreshLock", &B::RefreshLock, kGamePublic).Method("OnClick", &B::OnClick, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MapScreen)
{
    using namespace gamecore;
    typedef MapScreen S;
    builder.Name("", "MapScreen").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // Registers Construct, which gives each screen its own empty button list.
    builder.Constructor(&S::Construct);
    builder.Field("buttonContainer", &S::buttonContainer, kFieldAttrPublic).Field("levelButtonPrefab", &S::levelButtonPrefab, kFieldAttrPublic);
    builder.Field("pageControls", &S::pageControls, kFieldAttrPublic).Field("mapGroup", &S::mapGroup, kFieldAttrPublic);
    builder.Field("previousArrow", &S::previousArrow, kFieldAttrPublic).Field("nextArrow", &S::nextArrow, kFieldAttrPublic);
    builder.Field("panZoom", &S::panZoom, kFieldAttrPublic).Field("pageMarkers", &S::pageMarkers, kFieldAttrPublic);
    builder.Field("levelButtons", &S::levelButtons, kFieldAttrPublic).Field("showAllToggle", &S::showAllToggle, kFieldAttrPublic);
    builder.Field("pageIndicator", &S::pageIndicator, kFieldAttrPublic).Field("listening", &S::listening);
    // opened and listening carry no public attribute, as the screen's own methods maintain them.
    builder.Field("opened", &S::opened);
    builder.Statics<MapScreenStatics>();
    builder.StaticField("types", &MapScreenStatics::types);
    // Connects the class to its listener table, which the cast in Start counts on.
    builder.Implements<EventListener>(&kMapScreenAsListener);
    builder.Method("Start", &S::Start, kGamePrivate).Method("OnDestroy", &S::OnDestroy, kGamePrivate);
    builder.Method("Open", &S::Open, kGamePublic).Method("Close", &S::Close, kGamePublic);
    builder.Method("SetMapInput", &S::SetMapInput, kGamePublic).Method("GoToPage", &S::GoToPage, kGamePublic);
    builder.Method("NextPage", &S::NextPage, kGamePublic).Method("PreviousPage", &S::PreviousPage, kGamePublic);
    builder.Method("OnShowAllToggle", &S::OnShowAllToggle, kGamePublic).Method("Deactivate", &S::Deactivate, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelInfoPanel)
{
    using namespace gamecore;
    typedef LevelInfoPanel P;
    builder.Name("", "LevelInfoPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("panelGroup", &P::panelGroup, kFieldAttrPublic).Field("titleText", &P::titleText, kFieldAttrPublic);
    builder.Field("bodyText", &P::bodyText, kFieldAttrPublic);
    builder.Method("Start", &P::Start, kGamePrivate).Method("Play", &P::Play, kGamePublic);
}

void AddMapScreenClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelButton>();
    assembly.Add<MapScreen>();
    assembly.Add<LevelInfoPanel>();
}
