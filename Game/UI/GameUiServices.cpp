/*
 * Answers the game core's UI queries with free functions that take engine objects or untyped
 * managed pointers, cast them to the concrete UI type and, in the guarded rows, give false, null
 * or zero when the target is missing. GameUiTable collects the function addresses once into a
 * static table, together with rows that other UI sources fill in. InstallGameUiServices hands over
 * that table, the slider access and the water access, while RegisterGameUi separately queues the
 * UI classes for the game assembly. The event system query keeps state between calls, a remembered
 * pointer and its root flag, and uses no lock.
 */
#include "Game/UI/GameUiServices.h"

#include "Game/Core/GameServices.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Directors/LessonDirectors.h"
#include "Game/UI/Directors/LevelDirectors.h"
#include "Game/UI/Directors/SmallSequences.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/UI/Hud/WorldCanvasPanel.h"
#include "Game/UI/LevelScroller.h"
#include "Game/UI/Map/LevelCards.h"
#include "Game/UI/Map/LevelMenuScreen.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/Menus/LanguageStyle.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/UI/Menus/SettingsMenu.h"
#include "Game/UI/Util/UiHelpers.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/Panels/MessagePopup.h"
#include "Game/UI/Panels/ScreenCaption.h"
#include "Game/UI/Panels/StatePanels.h"
#include "Game/UI/Panels/TutorialHints.h"
#include "Game/UI/ScreenOverlay.h"
#include "Game/UI/SlotChildLayout.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/Image.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/RecyclingPool.h"

namespace qe = QuarnEngine;

namespace
{
// The last event system seen current; a weak reference in effect, as it
// is answered only while its engine object lives.
qe::UI::EventSystem* s_LastCurrent = nullptr;
// Set once the address of s_LastCurrent has been given to the runtime, so the first query
// registers the root and later ones skip it.
bool s_RootRegistered = false;

// Uses the engine's own object-to-bool conversion, so a pointer that is not null but whose engine
// object is destroyed also counts as dead.
bool Alive(qe::Object* object)
{
    return qe::Object::op_Implicit(object).IsTrue();
}
}  // namespace

qe::Behaviour* GameUiCurrentEventSystem()
{
    if (!s_RootRegistered)
    {
        // The pointer lives in a plain C++ static, so the runtime is told its address; doing this
        // before the first store means no reference is ever held there unannounced.
        mr::RegisterStaticRoot(reinterpret_cast<ManagedObject**>(&s_LastCurrent));
        s_RootRegistered = true;
    }
    qe::UI::EventSystem* current = qe::UI::EventSystem::get_current();
    // A current system wins and is remembered on the way out. If it is disabled later, get_current
    // answers null and the test on s_LastCurrent below finds it again.
    if (Alive(current))
    {
        s_LastCurrent = current;
        return current;
    }
    if (Alive(s_LastCurrent))
        return s_LastCurrent;
    // The remembered system has been destroyed: clearing the rooted slot stops it from keeping the
    // managed object reachable.
    s_LastCurrent = nullptr;
    return nullptr;
}

// Gives a number of hits, not a flag. A null, destroyed or differently typed event system gives 0
// before any record is made.
int GameUiRaycastHitCount(qe::Behaviour* eventSystem, float x, float y)
{
    auto* system = mr::As<qe::UI::EventSystem>(eventSystem);
    if (!Alive(system))
        return 0;
    qe::UI::PointerEventRecord* record = qe::UI::PointerEventRecord::New(system);
    record->position = qe::Vector2(x, y);
    // The list belongs to this scope, so the count is read while it is still held and no reference
    // to the hits may leave the function.
    qe::UI::ScopedList<qe::UI::RaycastResult> hits;
    system->CollectRaycastHits(record, hits.list);
    return hits.Count();
}

// --- The slot layout's rows ---

namespace
{
// Turns the table's untyped layout pointer into one that can be used: null, another type and a
// destroyed component all come out as null, so the rows below need a single test.
SlotChildLayout* LiveLayout(ManagedObject* layout)
{
    SlotChildLayout* slots = mr::As<SlotChildLayout>(layout);
    return tweensupport::IsAlive(slots) ? slots : nullptr;
}
}  // namespace

// The liveness test on the found component turns a destroyed one into a plain null, which a caller
// that holds it as ManagedObject can compare directly.
ManagedObject* GameUiFindChildLayout(qe::GameObject* object)
{
    if (!tweensupport::IsAlive(object))
        return nullptr;
    SlotChildLayout* layout = object->GetComponent<SlotChildLayout>();
    return tweensupport::IsAlive(layout) ? layout : nullptr;
}

// With a dead layout this does nothing and reports nothing; the same holds for the add-at-origin
// and clear rows.
void GameUiChildLayoutAdd(ManagedObject* layout, qe::Component* token)
{
    if (SlotChildLayout* slots = LiveLayout(layout))
        slots->AddPiece(mr::As<SpriteStateSwitcher>(token));
}

void GameUiChildLayoutAddAtOrigin(ManagedObject* layout, qe::Component* token)
{
    if (SlotChildLayout* slots = LiveLayout(layout))
        slots->AddPieceCentered(mr::As<SpriteStateSwitcher>(token));
}

void GameUiChildLayoutClear(ManagedObject* layout)
{
    if (SlotChildLayout* slots = LiveLayout(layout))
        slots->Clear();
}

// A missing layout and a layout without a slot list both count as 0, so a loop up to the count
// simply does not run.
int32_t GameUiChildLayoutSlotCount(ManagedObject* layout)
{
    SlotChildLayout* slots = LiveLayout(layout);
    return slots != nullptr && slots->slots != nullptr ? slots->slots->get_Count() : 0;
}

// Valid indices run from 0 to the count minus one: with three slots, -1 and 3 both give null
// instead of reaching get_Item.
qe::Transform* GameUiChildLayoutSlot(ManagedObject* layout, int32_t index)
{
    SlotChildLayout* slots = LiveLayout(layout);
    if (slots == nullptr || slots->slots == nullptr || index < 0 || index >= slots->slots->get_Count())
        return nullptr;
    return mr::As<qe::Transform>(slots->slots->get_Item(index));
}

qe::Transform* GameUiChildLayoutAnchor(ManagedObject*)
{
    // The slot layout keeps no anchor of its own.
    return nullptr;
}

// Writes all three outputs on every call, zeros for a dead layout, so x, y and z must not be null.
// The index goes to GetSlotPosition as given.
void GameUiChildLayoutSlotHome(ManagedObject* layout, int32_t index, float* x, float* y, float* z)
{
    SlotChildLayout* slots = LiveLayout(layout);
    const qe::Vector3 home = slots != nullptr ? slots->GetSlotPosition(index) : qe::Vector3(0.0f, 0.0f, 0.0f);
    *x = home.x;
    *y = home.y;
    *z = home.z;
}

// Looks at the first piece without taking it out; GameUiChildLayoutPopFirst is the row that takes
// it. Both pieceCount and the list's own count must be above zero, so entries left in the list
// while pieceCount is 0 are not returned.
qe::Component* GameUiChildLayoutFirst(ManagedObject* layout)
{
    SlotChildLayout* slots = LiveLayout(layout);
    if (slots == nullptr || slots->pieceCount <= 0 || slots->pieces == nullptr || slots->pieces->get_Count() <= 0)
        return nullptr;
    return mr::As<qe::Component>(slots->pieces->get_Item(0));
}

qe::Component* GameUiChildLayoutPopFirst(ManagedObject* layout)
{
    SlotChildLayout* slots = LiveLayout(layout);
    return slots != nullptr ? slots->TakeFirst() : nullptr;
}

// --- The screen overlay's and the fade overlay's rows ---

void GameUiShowScreenOverlay() { ScreenOverlay::Instance()->Show(); }
void GameUiHideScreenOverlay() { ScreenOverlay::Instance()->Hide(); }

qe::GameObject* GameUiMakeOverlayCanvas(ManagedString* name, qe::Transform* parent, int32_t sortingOrder)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(name);
    qe::Canvas* canvas = object->AddComponent<qe::Canvas>();
    // The parent is optional: with a null or destroyed one the canvas object simply stays
    // unparented.
    if (tweensupport::IsAlive(parent))
        object->get_transform()->SetParent(parent, Bool::From(true));
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(sortingOrder);
    return object;
}

// The result is the Image itself, typed as a Component, which is what GameUiSetImageColor expects
// back. A dead canvas gives null and creates no object.
qe::Component* GameUiMakeOverlayImage(ManagedString* name, qe::GameObject* canvas, float width, float height)
{
    if (!tweensupport::IsAlive(canvas))
        return nullptr;
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(name);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    // The parent is set before position and size, so the zero anchored position is taken relative
    // to the canvas and not to whatever the rect had before.
    rect->SetParent(canvas->get_transform(), Bool::From(true));
    rect->set_anchoredPosition(qe::Vector2(0.0f, 0.0f));
    rect->set_sizeDelta(qe::Vector2(width, height));
    return image;
}

// A null, destroyed or non-Image component is ignored, so the result of a failed
// GameUiMakeOverlayImage can be passed straight in.
void GameUiSetImageColor(qe::Component* image, qe::Color color)
{
    qe::UI::Image* graphic = mr::As<qe::UI::Image>(image);
    if (tweensupport::IsAlive(graphic))
        graphic->SetColour(color);
}

// --- The level scroller's rows ---

bool GameUiLevelScrolling() { return LevelScroller::IsMoving().IsTrue(); }

// True means that a live scroller was found and given the state; false means that nothing was
// changed.
bool GameUiScrollerApplyRelay(qe::GameObject* object, bool arrived)
{
    if (!tweensupport::IsAlive(object))
        return false;
    LevelScroller* scroller = object->GetComponent<LevelScroller>();
    if (!tweensupport::IsAlive(scroller))
        return false;
    scroller->ApplyEntryState(Bool::From(arrived));
    return true;
}

// On false, step and duration are left unwritten, so a caller has to test the result before it
// reads them.
bool GameUiReadScroller(ManagedObject* scroller, float* step, float* duration)
{
    LevelScroller* level = mr::As<LevelScroller>(scroller);
    if (level == nullptr)
        return false;
    *step = level->riseDistance;
    *duration = level->moveTime;
    return true;
}

// The lambda runs on the first call and its result is kept in a function-local static, so the
// returned reference stays valid and its address can be installed.
const GameUiServices& GameUiTable()
{
    static const GameUiServices table = [] {
        // The empty braces zero the whole table, so a row that nothing below fills stays null and
        // can be tested for.
        GameUiServices made{};
        made.currentEventSystem = &GameUiCurrentEventSystem;
        made.raycastHitCount = &GameUiRaycastHitCount;
        made.showScreenOverlay = &GameUiShowScreenOverlay;
        made.hideScreenOverlay = &GameUiHideScreenOverlay;
        made.makeOverlayCanvas = &GameUiMakeOverlayCanvas;
        made.makeOverlayImage = &GameUiMakeOverlayImage;
        made.setImageColor = &GameUiSetImageColor;
        made.levelScrolling = &GameUiLevelScrolling;
        made.scrollerApplyRelay = &GameUiScrollerApplyRelay;
        made.readScroller = &GameUiReadScroller;
        // These calls write into the same table as the direct assignments. If one row were set in
        // both places, the later write would win, so their position matters when rows are moved.
        FillGameUiComponentRows(made);
        FillGameUiBubbleRows(made);
        FillMessagePopupRows(made);
        FillLevelIntroPanelRows(made);
        made.findChildLayout = &GameUiFindChildLayout;
        made.childLayoutAdd = &GameUiChildLayoutAdd;
        made.childLayoutAddAtOrigin = &GameUiChildLayoutAddAtOrigin;
        made.childLayoutClear = &GameUiChildLayoutClear;
        made.childLayoutSlotCount = &GameUiChildLayoutSlotCount;
        made.childLayoutSlot = &GameUiChildLayoutSlot;
        made.childLayoutAnchor = &GameUiChildLayoutAnchor;
        made.childLayoutSlotHome = &GameUiChildLayoutSlotHome;
        made.childLayoutFirst = &GameUiChildLayoutFirst;
        made.childLayoutPopFirst = &GameUiChildLayoutPopFirst;
        // The tutorial hints (Game/UI/Panels/TutorialHints.h).
        made.findTutorialHint = &HintFind;
        made.showTutorialHint = &HintShow;
        made.hideTutorialHint = &HintHide;
        made.tutorialHintBusy = &HintBusy;
        made.setHintButtonActive = &HintSetButtonActive;
        made.tutorialHintWaitIdle = &HintWaitIdle;
        return made;
    }();
    return table;
}

namespace
{
// The level's water: the level scroller on the object, its rise distance
// the water's vertical offset.
LevelScroller* WaterScrollerOn(QuarnEngine::GameObject* object)
{
    if (!tweensupport::IsAlive(object))
        return nullptr;
    LevelScroller* scroller = object->GetComponent<LevelScroller>();
    return tweensupport::IsAlive(scroller) ? scroller : nullptr;
}

// Writes both values or, without a live scroller on the object, neither.
bool UiSetWaterValues(QuarnEngine::GameObject* object, float verticalOffset, int32_t levelId)
{
    LevelScroller* scroller = WaterScrollerOn(object);
    if (scroller == nullptr)
        return false;
    scroller->riseDistance = verticalOffset;
    scroller->levelId = levelId;
    return true;
}

// On false both outputs keep what the caller had in them.
bool UiReadWaterValues(QuarnEngine::GameObject* object, float* verticalOffset, int32_t* levelId)
{
    LevelScroller* scroller = WaterScrollerOn(object);
    if (scroller == nullptr)
        return false;
    *verticalOffset = scroller->riseDistance;
    *levelId = scroller->levelId;
    return true;
}

// Filled by position: the setter comes first and the reader second, matching the member order of
// WorldWaterAccess.
const WorldWaterAccess kUiWaterAccess = {&UiSetWaterValues, &UiReadWaterValues};
}  // namespace

// The installed table and water access have static storage, so the pointers handed over stay
// valid, and calling this again installs the same ones.
void InstallGameUiServices()
{
    SetGameUiServices(&GameUiTable());
    SetVolumeSliderAccess(&GameUiSliderAccess());
    // The level builder's and exporter's water is the level scroller.
    SetWorldWaterAccess(&kUiWaterAccess);
}

namespace
{
// Runs as a callback with the assembly's builder. A new group of UI classes has to be added to
// this list to become part of the assembly through it.
void AddGameUiClasses(mr::AssemblyBuilder& assembly)
{
    AddSlotChildLayoutClasses(assembly);
    AddScreenOverlayClasses(assembly);
    AddLevelScrollerClasses(assembly);
    AddGameHudClasses(assembly);
    AddWorldCanvasPanelClasses(assembly);
    AddInfoPanelClasses(assembly);
    AddTutorialHintClasses(assembly);
    AddLevelIntroPanelClasses(assembly);
    AddScreenCaptionClasses(assembly);
    AddMapScreenClasses(assembly);
    AddLevelCardClasses(assembly);
    AddLevelMenuClasses(assembly);
    AddGameUiBubbleClasses(assembly);
    AddDistanceFadeClasses(assembly);
    AddMessagePopupClasses(assembly);
    AddTitleMenuClasses(assembly);
    AddLanguageStyleClasses(assembly);
    AddSettingsMenuClasses(assembly);
    AddUiHelperClasses(assembly);
    AddLevelDirectorClasses(assembly);
    AddLessonDirectorClasses(assembly);
    AddSmallSequenceClasses(assembly);
    AddStatePanelClasses(assembly);
}
}  // namespace

void RegisterGameUi()
{
    // The game UI's classes hold and reach the world's and the visuals'.
    RegisterGameWorld();
    // Passes a function pointer on; the classes themselves are added when AddGameUiClasses is
    // called with a builder.
    AddGameAssemblyExtension(&AddGameUiClasses);
}
