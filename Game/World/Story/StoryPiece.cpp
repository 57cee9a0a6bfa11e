/*
 * Tells stories line by line in speech bubbles, through a component with a character rig
 * (StoryPiece) and a plainer one without (StoryTeller). A start, whether by prompt key, cue, actor
 * flag or direct call, arms the story by setting `telling` and putting `lineIndex` at 0;
 * AdvanceLine then shows one line per tap or key until the lines run out and EndStory gives back
 * control, prompt-free bubble, router and overlay. The interface is reached through a table of
 * optional functions, so a missing interface leaves the story logic running without pictures. The
 * rest connects both components to the event hub, the level loader's entries and the managed type
 * registry.
 */
#include "Game/World/Story/StoryPiece.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SaveManager.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TutorialFades.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/EventSystem/UIComponent.h"

using QuarnEngine::BoxCollider2D;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Generic::List;

// A line that equals one of these two texts is not spoken but makes the character act.
const char* const kStoryDirectionOne = "[act1]";
const char* const kStoryDirectionTwo = "[act2]";
const char* const kStoryLineSound = "StoryLine";
// Used both to register the method and to Invoke it by name, so the two cannot drift apart. The
// same holds for the teller's begin method below.
const char* const kStoryContinueMethod = "ContinueAfterDirection";
const char* const kStoryTellerBeginMethod = "BeginTalkIfTelling";
const char* const kStoryWalkRoutineName = "WalkToStandPoint";
const char* const kStoryMissingText = "StoryPiece: no story entry for id {0}";
const char* const kStoryEmptyLineText = "StoryPiece: an empty story line";
const char* const kStoryNoHeroBoxText = "StoryPiece: the hero has no solid box collider";
const char* const kStoryNoRequirementListText = "StoryTeller: no requirement list";
const char* const kStoryShowPromptMethod = "ShowPrompt";
const char* const kStoryHidePromptMethod = "HidePrompt";

namespace
{
typedef WorldEventStatics StoryStatics;
// The position in this list is the case number in StoryPiece::HandleEvent. A new or moved name
// needs the switch changed with it, and the count of 3 in GetEventTypes and HandleEvent too.
const char* const kStoryPieceEvents[] = {"KeyCommand", "StoryCue", "SequenceFinished"};

// The hub calls listeners through these tables. The registration at the end of the file ties them
// to the types, which is what the casts to EventListener rely on.
const EventListenerVTable kStoryPieceAsListener = {&StoryPiece::HandleEvent, &StoryPiece::GetEventTypes};
const EventListenerVTable kStoryTellerAsListener = {&StoryTeller::HandleEvent, &StoryTeller::GetEventTypes};

ManagedString* StoryText(const char* text) { return mr::StringFromUtf8(text); }

bool StoryLive(ManagedObject* object) { return LevelObjectAlive(object); }

const GameUiServices* StoryUi() { return GetGameUiServices(); }

// --- The interface's bubble and overlay ---

ManagedObject* StoryFindBubble(int32_t storyId)
{
    // Both the table and each entry in it may be null. This and the following helpers test them on
    // every call, so the callers need no checks of their own.
    const GameUiServices* ui = StoryUi();
    return ui != nullptr && ui->findTextBubble != nullptr ? ui->findTextBubble(storyId) : nullptr;
}

bool BubbleBusy(ManagedObject* bubble)
{
    const GameUiServices* ui = StoryUi();
    // Without a live bubble or the interface's entry the answer is "not busy", so a story without
    // a bubble still advances instead of waiting for ever.
    return StoryLive(bubble) && ui != nullptr && ui->textBubbleBusy != nullptr && ui->textBubbleBusy(bubble);
}

void BubbleSetText(ManagedObject* bubble, ManagedString* text)
{
    const GameUiServices* ui = StoryUi();
    if (StoryLive(bubble) && ui != nullptr && ui->textBubbleSetText != nullptr)
        ui->textBubbleSetText(bubble, text);
}

void BubbleHide(ManagedObject* bubble)
{
    const GameUiServices* ui = StoryUi();
    if (StoryLive(bubble) && ui != nullptr && ui->textBubbleHide != nullptr)
        ui->textBubbleHide(bubble);
}

void BubbleSetOffsetX(ManagedObject* bubble, float x)
{
    const GameUiServices* ui = StoryUi();
    if (StoryLive(bubble) && ui != nullptr && ui->textBubbleSetOffsetX != nullptr)
        ui->textBubbleSetOffsetX(bubble, x);
}

// The bubbles' alternation flag (0 while the interface has none), then flipped.
int32_t StoryTakeAlternateFlag()
{
    const GameUiServices* ui = StoryUi();
    // The flag is read before it is flipped, so successive prompt starts alternate between line
    // sets. Without the interface each one gets set 0.
    const int32_t flag = ui != nullptr && ui->textBubbleAlternateFlag != nullptr ? ui->textBubbleAlternateFlag() : 0;
    if (ui != nullptr && ui->textBubbleToggleAlternateFlag != nullptr)
        ui->textBubbleToggleAlternateFlag();
    return flag;
}

void StoryOverlayShow() { SetScreenOverlayShown(true); }
void StoryOverlayHide() { SetScreenOverlayShown(false); }

// --- Hero, rig and lines ---

Hero* StoryHero()
{
    // Null when the level's hero is not of type Hero or is no longer alive; callers skip their
    // hero step in that case.
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return StoryLive(hero) ? hero : nullptr;
}

void StoryHeroSetControl(bool on)
{
    if (Hero* hero = StoryHero())
        hero->SetControl(Bool::From(on));
}

void StoryHeroWalkTo(int32_t face, Vector3 point)
{
    if (Hero* hero = StoryHero())
        hero->WalkTo(Bool::From(false), face, point.x, point.y);
}

RigCharacterController* StoryRigOf(StoryPiece* piece)
{
    // Both the character and its rig must be alive. A piece without a rig can still tell a story
    // through PlayStory, but taps and the advance key do nothing for it.
    if (!StoryLive(piece->character))
        return nullptr;
    RigCharacterController* rig = piece->character->rig;
    return StoryLive(rig) ? rig : nullptr;
}

void StoryPost(const char* key, ManagedObject* piece)
{
    EventHub::Instance()->SendWithData(WorldEventType(key), piece);
}

ManagedString* StoryLinePrefix(StoryEntry* entry, int32_t lineSet)
{
    // Any set other than 1 or 2 uses the plain prefix, so an unexpected number falls back to the
    // normal lines.
    if (lineSet == 2)
        return entry->linePrefixMode2;
    if (lineSet == 1)
        return entry->linePrefixMode1;
    return entry->linePrefix;
}

ManagedString* StoryLineText(StoryEntry* entry, int32_t lineSet, int32_t line)
{
    ManagedString* prefix = StoryLinePrefix(entry, lineSet);
    const std::string key = (prefix != nullptr ? mr::StringToUtf8(prefix) : std::string()) + std::to_string(line);
    return Localization::GetText(mr::StringFromUtf8(key.c_str()));
}

std::string StoryUtf8(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : std::string(); }

std::string StoryTrimmed(const std::string& text)
{
    // For " [act1]" plus a line break, the first kept index is 1 and the last is 6, so 6 - 1 + 1 =
    // 6 characters remain. Text made only of blanks gives an empty string.
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A spoken line: not empty and neither stage direction exactly.
bool StoryIsSpokenLine(ManagedString* text)
{
    const std::string line = StoryUtf8(text);
    return !line.empty() && line != kStoryDirectionOne && line != kStoryDirectionTwo;
}

void StoryReportMissing(int32_t storyId)
{
    std::string text = kStoryMissingText;
    // Only the first "{0}" is filled in, so id 12 is reported as "no story entry for id 12". A
    // text without the mark is reported as it stands.
    const size_t at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, std::to_string(storyId));
    QuarnEngine::ScriptDebug::ReportError(StoryText(text.c_str()));
}

void StorySetBoxEnabled(QuarnEngine::Component* holder, bool enabled)
{
    if (!StoryLive(holder))
        return;
    if (BoxCollider2D* box = holder->GetComponent<BoxCollider2D>(); StoryLive(box))
        box->set_enabled(Bool::From(enabled));
}

// Whether the hero is in the detection area's world box (its transform's
// position plus the collider's offset, neither scaled nor turned).
bool StoryHeroInDetectArea(QuarnEngine::Component* detectArea)
{
    if (!StoryLive(detectArea))
        return false;
    BoxCollider2D* box = detectArea->GetComponent<BoxCollider2D>();
    if (!StoryLive(box))
        return false;
    const Vector3 at = detectArea->get_transform()->get_position();
    const Vector2 offset = box->get_offset();
    const Vector2 size = box->get_size();
    // With the area at (3, 1), an offset of (0, 0.5) and a size of (2, 1), the centre is (3, 1.5)
    // and the box runs from (2, 1) to (4, 2).
    const Vector2 centre(at.x + offset.x, at.y + offset.y);
    const Vector2 low(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f);
    const Vector2 high(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f);
    // The mask limits the query to the hero's layer, so other colliders in the area do not count.
    const int32_t mask = GameFlow::LayerMaskOf(worldnames::TextOf(worldnames::Layers(), "HeroLayer"));
    return StoryLive(QuarnEngine::Physics2D::OverlapArea(low, high, mask));
}

void StoryShowPromptObject(QuarnEngine::UI::UIComponent* prompt, bool shown)
{
    if (StoryLive(prompt))
        prompt->get_gameObject()->SetActive(Bool::From(shown));
}

bool StoryPromptActive(QuarnEngine::UI::UIComponent* prompt)
{
    return StoryLive(prompt) && prompt->IsActiveAndEnabled().IsTrue();
}

void StoryRouterListen(TouchPickRouter* router, bool listen, bool skipUi, bool skipWorldPiece)
{
    if (router != nullptr)
        router->SetListening(Bool::From(listen), Bool::From(skipUi), Bool::From(skipWorldPiece));
}

void StoryRouterTapFeedback(TouchPickRouter* router, bool on)
{
    if (router != nullptr)
        router->SetShowTapMarker(Bool::From(on));
}

// The linked level objects of an enabled actor flag on the object.
void StorySetLinkedObjects(QuarnEngine::Component* owner, Bool active)
{
    ActorFlag* flag = owner->GetComponent<ActorFlag>();
    // A disabled flag means that its ids are not in use, so the linked objects are left as they
    // are.
    if (!StoryLive(flag) || !flag->get_enabled().IsTrue() || flag->ids == nullptr)
        return;
    LevelController* level = LevelController::Instance();
    // The loop runs to the list's size and not to the length of its backing array, which can be
    // longer and hold stale ids. Ids that lead to no live touch controller are skipped.
    for (int32_t i = 0; i < flag->ids->size; ++i)
    {
        WorldTouchController* object = mr::As<WorldTouchController>(level->FindLevelObject(flag->ids->items->Data()[i]));
        if (StoryLive(object))
            object->SetTouchable(active);
    }
}

// The hero's first solid box level with the point's y (both ends included);
// a hero without one is reported.
bool StoryHeroLevelWith(float y)
{
    Hero* hero = StoryHero();
    if (hero == nullptr)
        return false;
    ManagedArrayOf<BoxCollider2D*>* boxes = hero->GetComponents<BoxCollider2D>();
    BoxCollider2D* solid = nullptr;
    for (int32_t i = 0; boxes != nullptr && i < boxes->length; ++i)
    {
        // Trigger boxes are passed over, because they are not the hero's body. The first solid one
        // decides, so the order of the hero's colliders matters if there are several.
        BoxCollider2D* box = boxes->Data()[i];
        if (StoryLive(box) && !box->get_isTrigger().IsTrue())
        {
            solid = box;
            break;
        }
    }
    if (solid == nullptr)
    {
        QuarnEngine::ScriptDebug::ReportError(StoryText(kStoryNoHeroBoxText));
        return false;
    }
    // With the hero at y = 1, a box offset of 0.5 and a height of 2, the centre is 1.5 and every y
    // from 0.5 to 2.5 counts as level. The scale is not taken into account.
    const float centre = hero->get_transform()->get_position().y + solid->get_offset().y;
    const float half = solid->get_size().y / 2.0f;
    return y >= centre - half && y <= centre + half;
}

// The touch delegate needs plain functions that take the component first; these two pass the point
// on to the methods.
void PieceReleased(StoryPiece* piece, Vector2 point) { piece->OnTouchReleased(point); }
void TellerReleased(StoryTeller* teller, Vector2 point) { teller->OnTouchReleased(point); }

// The walk to the stand point: control off, the delay, the walk, one frame.
struct StoryWalkRoutine : mr::Iterator
{
    StoryPiece* piece;
    float delay;
    Bool walkAlways;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kStoryWalkRoutineTable = {{}, &StoryWalkRoutine::Step};

Bool StoryWalkRoutine::Step(mr::Iterator* self)
{
    StoryWalkRoutine* routine = static_cast<StoryWalkRoutine*>(self);
    StoryPiece* piece = routine->piece;
    switch (routine->state)
    {
    case 0:
        // Control is taken before the delay, so the player cannot walk the hero away while the
        // routine waits. The routine does not give it back: EndStory or a cleared actor flag does.
        StoryHeroSetControl(false);
        routine->current = quarnapi::NewWaitForSeconds(routine->delay);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        // The tap area is put at the stand point just before the walk, so it matches the side on
        // which the character stands by then.
        piece->PlaceTapArea(Bool::From(false));
        // A story may have begun during the delay. Unless walkAlways is set the walk is then
        // dropped, because the hero would be led about in the middle of the talk.
        if (!piece->storyShown.IsTrue() || routine->walkAlways.IsTrue())
            StoryHeroWalkTo(0, piece->GetStandPoint());
        routine->current = nullptr;
        routine->state = 2;
        return Bool::From(true);
    default:
        // StartWalk may have stored a newer routine in the meantime, so the field is cleared only
        // while it still holds this one.
        if (piece->walkRoutine == reinterpret_cast<System::Collections::IEnumerator*>(routine))
            piece->walkRoutine = nullptr;
        routine->current = nullptr;
        routine->state = -1;
        return Bool::From(false);
    }
}

// The world's entries.
bool WorldSetStoryPieceKey(QuarnEngine::GameObject* object, ManagedString* key)
{
    StoryPiece* piece = StoryLive(object) ? object->GetComponent<StoryPiece>() : nullptr;
    if (!StoryLive(piece))
        return false;
    // The key is the story id in decimal; anything else is refused.
    const std::string text = StoryUtf8(key);
    size_t used = 0;
    int32_t id = 0;
    try
    {
        // std::stoi throws when there is no number or it does not fit in an int, and both are
        // refused. It also stops at the first character after the digits, so "12a" gives 12 with
        // `used` at 2; the length test below refuses that.
        id = std::stoi(text, &used);
    }
    catch (...)
    {
        return false;
    }
    if (used != text.size())
        return false;
    piece->storyId = id;
    return true;
}

bool WorldSetStoryTellerValues(QuarnEngine::GameObject* object, const GameStoryTellerValues* values)
{
    StoryTeller* teller = StoryLive(object) ? object->GetComponent<StoryTeller>() : nullptr;
    if (!StoryLive(teller) || values == nullptr)
        return false;
    // Only the values are stored. The entry is looked up from storyId in Start, so these must be
    // set before the teller starts.
    teller->storyId = values->storyId;
    teller->promptDisabled = Bool::From(values->optionB);
    // The trigger: a negative id disables the teller's actor flag, else the
    // flag waits for that id alone.
    if (ActorFlag* flag = object->GetComponent<ActorFlag>(); StoryLive(flag))
    {
        if (values->triggerEvent < 0)
            flag->set_enabled(Bool::From(false));
        else
        {
            flag->ids->Clear();
            flag->ids->Add(values->triggerEvent);
        }
    }
    return true;
}

bool WorldIsStoryComponentOf(ManagedObject* data, QuarnEngine::GameObject* object)
{
    if (!StoryLive(data) || !StoryLive(object))
        return false;
    // The record may be either component, so both types are tried before the owning object is
    // compared.
    QuarnEngine::Component* component = mr::As<StoryPiece>(data);
    if (component == nullptr)
        component = mr::As<StoryTeller>(data);
    return component != nullptr && component->get_gameObject() == object;
}

bool ReadPieceLineSet(ManagedObject* object, int32_t* lineSet)
{
    // `lineSet` is written only when the result is true; otherwise the caller's value stays.
    if (StoryPiece* piece = mr::As<StoryPiece>(object); StoryLive(piece))
    {
        *lineSet = piece->lineSet;
        return true;
    }
    if (StoryTeller* teller = mr::As<StoryTeller>(object); StoryLive(teller))
    {
        *lineSet = teller->lineSet;
        return true;
    }
    return false;
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(StoryWalkRoutine);

// --- StoryPiece ---

void StoryPiece::Construct(ManagedObject* self)
{
    StoryPiece* piece = static_cast<StoryPiece*>(self);
    // Telling is on until Start turns it off.
    piece->telling = Bool::From(true);
    piece->advanceEnabled = Bool::From(true);
    piece->useOverlay = Bool::From(true);
    // Made here and not in Start, so the router exists for calls that come before the first frame.
    piece->router = TouchPickRouter::NewRouter();
}

void StoryPiece::Start()
{
    // Registration is done here for the first enable, because OnEnable runs before Start and does
    // nothing until `started` is set.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    started = Bool::From(true);
    entry = StoryTable::Get(storyId);
    // A bubble set in the scene wins; only a missing one is looked up by story id.
    if (!StoryLive(bubble))
        bubble = mr::As<QuarnEngine::Component>(StoryFindBubble(storyId));
    HideBubble();
    telling = Bool::From(false);
    router->onTouchUp = mr::DelegateFromFunction<TouchPointHandler>(this, &PieceReleased);
    // Mode 3 matches neither case in UpdatePrompt, so it hides the prompt and just moves it to the
    // character.
    UpdatePrompt(3);
    const Vector3 at = get_transform()->get_position();
    // If a collider covers the piece's position, the character stays hidden until the
    // "SequenceFinished" event shows it again.
    if (GameFlow::HasColliderAt(at.x, at.y).IsTrue())
    {
        startHidden = Bool::From(true);
        if (StoryLive(character))
            character->SetActive(Bool::From(false));
    }
}

void StoryPiece::OnEnable()
{
    // Only a later enable adds the listener here, to undo the removal in OnDisable.
    if (started.IsTrue())
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void StoryPiece::OnDisable()
{
    // The router is stopped together with the event listener, so a disabled piece reacts to
    // neither taps nor keys.
    StoryRouterListen(router, false, false, false);
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

List<ManagedString*>* StoryPiece::GetEventTypes(ManagedObject*) { return WorldEventTypes(kStoryPieceEvents, 3); }

void StoryPiece::HandleEvent(ManagedObject* self, GameEvent* event)
{
    StoryPiece* piece = static_cast<StoryPiece*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<StoryPiece, StoryStatics>().eventCases, kStoryPieceEvents, 3))
    {
    case 0:
    {
        const int32_t key = WorldEventInt(event->GetData());
        if (key == kStoryKeyStart)
        {
            // The key counts only while the prompt is on screen, which is how UpdatePrompt decides
            // whether a story can be started.
            if (StoryPromptActive(piece->prompt))
                piece->StartFromPrompt();
        }
        else if (key == kStoryKeyAdvance)
        {
            RigCharacterController* rig = StoryRigOf(piece);
            const bool talking = rig != nullptr && rig->IsTalking().IsTrue();
            // The same key either skips the whole story or moves on by one line, depending on
            // keyEndsStory. Both need a rig that is talking, so it does nothing while the
            // character acts out a direction. The point passed on is ignored by the handler.
            if (piece->keyEndsStory.IsTrue() && talking)
                piece->EndStory();
            else if (!piece->keyEndsStory.IsTrue() && talking)
                piece->OnTouchReleased(Vector2(0.0f, 0.0f));
        }
        break;
    }
    case 1:
        piece->BeginFromCue();
        break;
    case 2:
        // The flag is cleared on the first such event, so later ones do not show a character that
        // has since been hidden for another reason.
        if (piece->startHidden.IsTrue())
        {
            piece->startHidden = Bool::From(false);
            if (StoryLive(piece->character))
                piece->character->SetActive(Bool::From(true));
        }
        break;
    default:
        break;
    }
}

void StoryPiece::HideBubble()
{
    BubbleHide(bubble);
    StoryRouterListen(router, false, false, false);
}

float StoryPiece::SideOffset()
{
    RigCharacterController* rig = StoryRigOf(this);
    if (rig == nullptr)
        return 0.0f;
    // The bubble moves by one step for each side away from the one the character began on. Side 2
    // with an initial side of 1 gives one kStorySideOffset; an unchanged side gives 0.
    return static_cast<float>(rig->GetSide() - character->initialSide) * kStorySideOffset;
}

void StoryPiece::PlayStory(StoryEntry* story, int32_t set, Bool placeBubble, Bool overlay)
{
    // The given entry takes the place of the one from Start and may be null, in which case
    // AdvanceLine reports it and ends the story. The hero's control is not taken here, unlike in
    // BeginTalk.
    entry = story;
    lineSet = set;
    telling = Bool::From(true);
    lineIndex = 0;
    StoryRouterTapFeedback(router, false);
    if (placeBubble.IsTrue())
        BubbleSetOffsetX(bubble, SideOffset());
    StoryRouterListen(router, true, false, true);
    // False, because the bubble has been placed above if the caller wanted it; true would move it
    // against the caller's wish.
    StartTalkPose(Bool::From(false));
    // The overlay before the first line: a story that ends at once hides it again.
    useOverlay = overlay;
    if (overlay.IsTrue())
        StoryOverlayShow();
    AdvanceLine();
}

void StoryPiece::SetTapAreaEnabled(Bool enabled) { StorySetBoxEnabled(tapArea, enabled.IsTrue()); }

void StoryPiece::DisableInteraction()
{
    StorySetBoxEnabled(tapArea, false);
    StorySetBoxEnabled(detectArea, false);
    if (StoryLive(character))
        character->DisableChildColliders();
}

void StoryPiece::EnableInteraction()
{
    StorySetBoxEnabled(detectArea, true);
    StorySetBoxEnabled(tapArea, true);
}

void StoryPiece::UpdatePrompt(int32_t mode)
{
    // Mode 0 shows the prompt while the rig is idle, mode 2 while the hero is in the detection
    // area, and any other mode hides it. promptDisabled overrides them all.
    const bool heroNear = StoryHeroInDetectArea(detectArea);
    RigCharacterController* rig = StoryRigOf(this);
    const bool shown = !promptDisabled.IsTrue() &&
                       ((mode == 0 && rig != nullptr && rig->IsIdle().IsTrue()) || (mode == 2 && heroNear));
    StoryShowPromptObject(prompt, shown);
    if (StoryLive(prompt) && StoryLive(character))
    {
        QuarnEngine::Transform* marker = prompt->get_transform();
        const Vector3 own = marker->get_position();
        // Only x follows the character; the prompt keeps its own height and depth.
        marker->set_position(Vector3(character->get_transform()->get_position().x, own.y, own.z));
    }
}

void StoryPiece::PlaceTapArea(Bool flip)
{
    RigCharacterController* rig = StoryRigOf(this);
    // The flip is relative and not remembered: each call moves the anchors by another
    // kStorySideOffset and mirrors the area again, so a local x of 1.5 becomes -1.5 and then 1.5
    // once more. Call it with true once per change of side; the walk routine passes false.
    if (rig != nullptr && rig->GetSide() == 2 && flip.IsTrue())
    {
        for (QuarnEngine::Transform* anchor : {rig->firstSideAnchor, rig->secondSideAnchor})
        {
            if (!StoryLive(anchor))
                continue;
            Vector3 local = anchor->get_localPosition();
            local.x -= kStorySideOffset;
            anchor->set_localPosition(local);
        }
        if (StoryLive(detectArea))
        {
            const Vector3 local = detectArea->get_transform()->get_localPosition();
            detectArea->get_transform()->set_localPosition(Vector3(-local.x, local.y, 0.0f));
        }
    }
    // Placed last, because GetStandPoint reads the anchors that the flip has just moved.
    if (StoryLive(tapArea))
        tapArea->get_transform()->set_position(GetStandPoint());
}

Vector3 StoryPiece::GetStandPoint()
{
    RigCharacterController* rig = StoryRigOf(this);
    if (rig == nullptr)
        return get_transform()->get_position();
    // The hero stands outside the character: left of the first anchor, or right of the second one
    // on side 2. Without a rig or the needed anchor the piece's own position is used, so callers
    // always get a point.
    if (rig->GetSide() != 2)
    {
        if (!StoryLive(rig->firstSideAnchor))
            return get_transform()->get_position();
        const Vector3 at = rig->firstSideAnchor->get_position();
        return Vector3(at.x - kStoryStandOffset, at.y, at.z);
    }
    if (!StoryLive(rig->secondSideAnchor))
        return get_transform()->get_position();
    const Vector3 at = rig->secondSideAnchor->get_position();
    return Vector3(at.x + kStoryStandOffset, at.y, at.z);
}

void StoryPiece::MoveBy(Vector3 delta)
{
    // This can be called before Start, so the bubble is looked up here as well. It is moved by the
    // same delta on its own, which keeps it in the same place relative to the piece.
    if (!StoryLive(bubble))
        bubble = mr::As<QuarnEngine::Component>(StoryFindBubble(storyId));
    QuarnEngine::Transform* own = get_transform();
    const Vector3 at = own->get_position();
    own->set_position(Vector3(at.x + delta.x, at.y + delta.y, at.z + delta.z));
    if (StoryLive(bubble))
    {
        QuarnEngine::Transform* moved = bubble->get_transform();
        const Vector3 was = moved->get_position();
        moved->set_position(Vector3(was.x + delta.x, was.y + delta.y, was.z + delta.z));
    }
}

void StoryPiece::StartFromPrompt()
{
    // Only the walk begins here. The talk follows through ResumeIfActive, which does nothing
    // unless telling is set.
    telling = Bool::From(true);
    lineIndex = 0;
    // Successive starts from the prompt alternate between the lines of set 0 and those of the
    // interface's flag.
    lineSet = StoryTakeAlternateFlag();
    UpdatePrompt(3);
    StartWalk(0.0f, Bool::From(true));
}

void StoryPiece::ArmStory()
{
    telling = Bool::From(true);
    lineIndex = 0;
}

void StoryPiece::ResumeIfActive()
{
    RigCharacterController* rig = StoryRigOf(this);
    // Needs both an armed story and an active rig, so arriving at a piece that has already told
    // its story starts nothing.
    if (telling.IsTrue() && rig != nullptr && rig->IsActive().IsTrue())
        BeginTalk(Bool::From(true));
}

void StoryPiece::BeginTalk(Bool walk)
{
    StoryRouterTapFeedback(router, false);
    if (walk.IsTrue())
    {
        RigCharacterController* rig = StoryRigOf(this);
        // The second argument is the face for the hero, chosen from the character's side so that
        // it differs between the two stand points.
        StoryHeroWalkTo(rig != nullptr && rig->GetSide() == 2 ? 1 : 2, GetStandPoint());
    }
    // Control is taken after the walk order has been given, and stays off until EndStory.
    StoryHeroSetControl(false);
    StartTalkPose(Bool::From(true));
    // This start always shows the overlay, so its end hides it.
    useOverlay = Bool::From(true);
    StoryOverlayShow();
    AdvanceLine();
}

void StoryPiece::StartTalkPose(Bool placeBubble)
{
    if (placeBubble.IsTrue())
        BubbleSetOffsetX(bubble, SideOffset());
    // A piece without a rig still gets its bubble placed and its router listening.
    if (RigCharacterController* rig = StoryRigOf(this))
        rig->PlayTalk();
    StoryRouterListen(router, true, false, true);
}

void StoryPiece::AdvanceLine()
{
    // EndStory is called even though nothing was shown, because the start has already taken
    // control and shown the overlay, and only the end gives them back.
    if (entry == nullptr)
    {
        StoryReportMissing(storyId);
        EndStory();
        return;
    }
    // Nothing has been changed yet at this point, so a tap while the bubble is busy is simply lost
    // and the line number stays right.
    if (BubbleBusy(bubble))
        return;
    if (lineIndex == 0)
    {
        storyShown = Bool::From(true);
        StoryPost("StoryStarted", this);
    }
    else
        StoryPost("StoryLineNext", this);
    // Lines count from 1 after this step. A story of three lines shows 1, 2 and 3 on the first
    // three calls; the fourth makes it 4, which is greater than 3, and ends the story. A story
    // without lines ends on its first call.
    lineIndex += 1;
    // The count is kept between lines and made again at the first line or when the entry or set
    // has changed, so that not every tap has to count the table's lines.
    if (lineIndex == 1 || countedEntry != entry || countedSet != lineSet)
    {
        lineCount = StoryTable::CountLines(entry->storyId, lineSet);
        countedEntry = entry;
        countedSet = lineSet;
    }
    if (lineIndex > lineCount)
    {
        EndStory();
        return;
    }
    ManagedString* text = StoryLineText(entry, lineSet, lineIndex);
    if (StoryIsSpokenLine(text))
    {
        BubbleSetText(bubble, text);
        WorldPlaySfx(StoryText(kStoryLineSound));
    }
    else
    {
        // A direction hides the bubble and makes no sound; the story then goes on by the timer set
        // in RunStageDirection. An empty line is reported and sets no timer, so the next tap moves
        // on.
        BubbleHide(bubble);
        RunStageDirection(text);
    }
    StoryPost("StoryLineShown", this);
}

void StoryPiece::EndStory()
{
    // Control comes back first, and the flags below are cleared before "StoryEnded" is posted, so
    // a listener finds the story finished.
    StoryHeroSetControl(true);
    if (RigCharacterController* rig = StoryRigOf(this))
        rig->PlayIdle();
    SaveManager::Instance()->MarkStorySeen(storyId);
    telling = Bool::From(false);
    HideBubble();
    storyShown = Bool::From(false);
    StoryPost("StoryEnded", this);
    // Hidden only if this story's start showed it, so that an overlay put up by someone else
    // stays. Each start sets useOverlay before its first line for this reason.
    if (useOverlay.IsTrue())
        StoryOverlayHide();
    StoryRouterTapFeedback(router, true);
    // Undoes the switching off in OnActorFlagChanged. It runs at every end, including stories that
    // were started in another way.
    SetLinkedObjectsActive(Bool::From(true));
}

void StoryPiece::BeginFromCue()
{
    // The hero is stopped where he is and not walked to the stand point, as a cue can come at any
    // place.
    if (Hero* hero = StoryHero())
        hero->StopMotor();
    LevelController::Instance()->SetHeroControl(Bool::From(false), Bool::From(false));
    // A cue has its own lines, those of linePrefixMode2.
    lineSet = 2;
    telling = Bool::From(true);
    lineIndex = 0;
    StoryRouterTapFeedback(router, false);
    BubbleSetOffsetX(bubble, SideOffset());
    // The rig reacts instead of taking the talk pose, which is why StartTalkPose is not used and
    // the router is started by hand.
    if (RigCharacterController* rig = StoryRigOf(this))
        rig->React(2);
    StoryRouterListen(router, true, false, true);
    useOverlay = Bool::From(true);
    StoryOverlayShow();
    AdvanceLine();
}

void StoryPiece::RunStageDirection(ManagedString* text)
{
    const std::string line = StoryUtf8(text);
    if (line.empty())
    {
        QuarnEngine::ScriptDebug::ReportError(StoryText(kStoryEmptyLineText));
        return;
    }
    const std::string trimmed = StoryTrimmed(line);
    RigCharacterController* rig = StoryRigOf(this);
    if (trimmed == kStoryDirectionOne)
    {
        if (rig != nullptr)
            rig->Act(1);
    }
    else if (trimmed == kStoryDirectionTwo)
    {
        if (rig != nullptr)
            rig->Act(2);
    }
    else
        return;
    ManagedString* method = StoryText(kStoryContinueMethod);
    // A pending continuation is dropped first. Otherwise two directions close together would leave
    // two timers, and the second would skip a line.
    if (IsInvoking(method).IsTrue())
        CancelInvoke(method);
    Invoke(method, kStoryDirectionSeconds);
}

void StoryPiece::ContinueAfterDirection()
{
    // The act has replaced the talk pose and may have changed the character's side, so pose and
    // bubble place are set again before the next line.
    StartTalkPose(Bool::From(true));
    AdvanceLine();
}

void StoryPiece::SetLinkedObjectsActive(Bool active) { StorySetLinkedObjects(this, active); }

System::Collections::IEnumerator* StoryPiece::WalkToStandPoint(float delay, Bool walkAlways)
{
    // Creating the routine runs none of it; the first step comes with StartCoroutine.
    StoryWalkRoutine* routine = mr::New<StoryWalkRoutine>();
    routine->piece = this;
    routine->delay = delay;
    routine->walkAlways = walkAlways;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void StoryPiece::StartWalk(float delay, Bool walkAlways)
{
    // Two walks at once would give the hero competing orders, so the old one is stopped before the
    // new one is stored.
    if (walkRoutine != nullptr)
        StopCoroutine(walkRoutine);
    // Stored before it is started, since the routine compares itself with this field when it ends.
    walkRoutine = WalkToStandPoint(delay, walkAlways);
    StartCoroutine(walkRoutine);
}

void StoryPiece::OnTouchReleased(Vector2)
{
    RigCharacterController* rig = StoryRigOf(this);
    // Taps are dropped while the character acts or reacts, so a direction cannot be skipped.
    // Without a rig taps do nothing.
    if (advanceEnabled.IsTrue() && rig != nullptr && rig->IsIdleOrTalking().IsTrue())
        AdvanceLine();
}

void StoryPiece::OnActorFlagChanged(ManagedObject* sender)
{
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (!StoryLive(flag))
        return;
    const bool set = flag->IsSet().IsTrue();
    // The character follows the flag even while the scene is not ready; everything after the next
    // test waits for a ready scene.
    if (StoryLive(character))
        character->SetActive(Bool::From(set));
    if (!WorldSceneReady())
        return;
    if (set)
    {
        // The walk starts only for an armed story and a hero on the same level as the tap area, as
        // he could not reach it from another height.
        if (telling.IsTrue() && StoryLive(tapArea) && StoryHeroLevelWith(tapArea->get_transform()->get_position().y))
        {
            StartWalk(kStoryFlagWalkDelay, Bool::From(false));
            // The linked objects cannot be touched during the approach and the story; EndStory
            // makes them touchable again.
            SetLinkedObjectsActive(Bool::From(false));
            // A hero still busy with a linked piece has to finish that action, or it would go on
            // while he is led away.
            if (Hero* hero = StoryHero())
                if (LinkedPiece* piece = mr::As<LinkedPiece>(hero->GetPiece()); StoryLive(piece))
                    piece->EndAction();
        }
        return;
    }
    if (walkRoutine != nullptr)
    {
        StopCoroutine(walkRoutine);
        // A stopped routine never reaches its last step, which would have cleared the field, so it
        // is cleared here.
        walkRoutine = nullptr;
    }
    // The routine's first step took control, and with the walk cancelled no EndStory would follow
    // to give it back.
    StoryHeroSetControl(true);
}

// --- StoryTeller ---

void StoryTeller::Construct(ManagedObject* self)
{
    StoryTeller* teller = static_cast<StoryTeller*>(self);
    teller->telling = Bool::From(true);
    teller->router = TouchPickRouter::NewRouter();
}

void StoryTeller::Start()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    started = Bool::From(true);
    entry = StoryTable::Get(storyId);
    if (!StoryLive(bubble))
        bubble = mr::As<QuarnEngine::Component>(StoryFindBubble(storyId));
    // The teller has no HideBubble, so hiding the bubble and stopping the router are written out
    // here and in EndStory.
    BubbleHide(bubble);
    StoryRouterListen(router, false, false, false);
    telling = Bool::From(false);
    router->onTouchUp = mr::DelegateFromFunction<TouchPointHandler>(this, &TellerReleased);
    UpdatePrompt(3);
}

void StoryTeller::OnEnable()
{
    if (started.IsTrue())
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void StoryTeller::OnDisable()
{
    StoryRouterListen(router, false, false, false);
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

List<ManagedString*>* StoryTeller::GetEventTypes(ManagedObject*) { return WorldEventTypes({"KeyCommand"}); }

void StoryTeller::HandleEvent(ManagedObject* self, GameEvent* event)
{
    StoryTeller* teller = static_cast<StoryTeller*>(self);
    if (WorldEventCase(event, mr::StaticsOf<StoryTeller, StoryStatics>().eventCases, {"KeyCommand"}) != 0)
        return;
    const int32_t key = WorldEventInt(event->GetData());
    if (key == kStoryKeyStart)
    {
        // onTouchUp is set in Start, so the second test refuses the key until the teller has
        // started.
        if (!StoryPromptActive(teller->prompt) || teller->router->onTouchUp == nullptr)
            return;
        teller->telling = Bool::From(true);
        teller->lineIndex = 0;
        teller->lineSet = 0;
        teller->UpdatePrompt(3);
        if (teller->telling.IsTrue())
            teller->BeginTalk();
    }
    else if (key == kStoryKeyAdvance && teller->tapAdvance.IsTrue())
        teller->AdvanceLine();
}

void StoryTeller::ShowStory(StoryEntry* story, int32_t set)
{
    entry = story;
    lineIndex = 0;
    lineSet = set;
    telling = Bool::From(true);
    // Unlike BeginTalk this also passes true for skipUi, and it leaves the hero's control alone.
    StoryRouterListen(router, true, true, true);
    // Armed before the first line, so that a story ending at once disarms it.
    tapAdvance = Bool::From(true);
    StoryOverlayShow();
    AdvanceLine();
}

void StoryTeller::BeginTalk()
{
    StoryRouterTapFeedback(router, false);
    if (Hero* hero = StoryHero())
    {
        // The motor is stopped before control is taken, so the hero does not keep running through
        // the talk.
        hero->StopMotor();
        hero->SetControl(Bool::From(false));
    }
    StoryRouterListen(router, true, false, true);
    tapAdvance = Bool::From(true);
    StoryOverlayShow();
    AdvanceLine();
}

void StoryTeller::BeginTalkIfTelling()
{
    // Called by name after a delay, so the story may have ended since; the test keeps it from
    // starting again.
    if (telling.IsTrue())
        BeginTalk();
}

void StoryTeller::TellByRequirements()
{
    RequirementList* list = GetComponent<RequirementList>();
    if (!StoryLive(list))
    {
        QuarnEngine::ScriptDebug::ReportError(StoryText(kStoryNoRequirementListText));
        return;
    }
    const int32_t satisfied = list->CountSatisfied();
    // The number of satisfied requirements picks the story: two of them give the entry
    // kStoryRequirementBase + 2. With none satisfied nothing is shown.
    if (satisfied >= 1)
        ShowStory(StoryTable::Get(kStoryRequirementBase + satisfied), 0);
}

void StoryTeller::UpdatePrompt(int32_t mode)
{
    const bool heroNear = StoryHeroInDetectArea(detectArea);
    // The same modes as for StoryPiece, but with no rig to ask: mode 0 shows the prompt at once,
    // mode 2 needs the hero near, and others hide it.
    StoryShowPromptObject(prompt, !promptDisabled.IsTrue() && (mode == 0 || (mode == 2 && heroNear)));
}

void StoryTeller::ArmStory()
{
    telling = Bool::From(true);
    lineIndex = 0;
}

void StoryTeller::AdvanceLine()
{
    if (entry == nullptr)
    {
        StoryReportMissing(storyId);
        EndStory();
        return;
    }
    if (BubbleBusy(bubble))
        return;
    // The same steps as StoryPiece::AdvanceLine, without the line sound and the stage directions.
    StoryPost(lineIndex == 0 ? "StoryStarted" : "StoryLineNext", this);
    lineIndex += 1;
    if (lineIndex == 1 || countedEntry != entry || countedSet != lineSet)
    {
        lineCount = StoryTable::CountLines(entry->storyId, lineSet);
        countedEntry = entry;
        countedSet = lineSet;
    }
    if (lineIndex > lineCount)
    {
        EndStory();
        return;
    }
    ManagedString* text = StoryLineText(entry, lineSet, lineIndex);
    if (StoryIsSpokenLine(text))
        BubbleSetText(bubble, text);
    else
        BubbleHide(bubble);
    StoryPost("StoryLineShown", this);
}

void StoryTeller::EndStory()
{
    StoryHeroSetControl(true);
    SaveManager::Instance()->MarkStorySeen(storyId);
    telling = Bool::From(false);
    BubbleHide(bubble);
    StoryRouterListen(router, false, false, false);
    // Disarmed before "StoryEnded" is posted, so a key press that follows cannot advance a
    // finished story.
    tapAdvance = Bool::From(false);
    StoryPost("StoryEnded", this);
    StoryOverlayHide();
    StoryRouterTapFeedback(router, true);
    SetLinkedObjectsActive(Bool::From(true));
}

void StoryTeller::OnTouchReleased(Vector2) { AdvanceLine(); }

void StoryTeller::OnActorFlagChanged(ManagedObject* sender)
{
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (!StoryLive(flag) || !WorldSceneReady())
        return;
    if (flag->IsSet().IsTrue())
    {
        if (Hero* hero = StoryHero())
        {
            hero->StopMotor();
            hero->SetControl(Bool::From(false));
        }
        // The story is armed now and begun after kStoryTellerBeginDelay; control is already off,
        // so the hero waits in place.
        telling = Bool::From(true);
        lineIndex = 0;
        Invoke(StoryText(kStoryTellerBeginMethod), kStoryTellerBeginDelay);
        return;
    }
    StoryHeroSetControl(true);
}

void StoryTeller::SetLinkedObjectsActive(Bool active) { StorySetLinkedObjects(this, active); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(StoryWalkRoutine)
{
    builder.Name("", "<WalkToStandPoint>c__StoryIterator0").Base<mr::Iterator>().VTable(&kStoryWalkRoutineTable);
    builder.Field("piece", &StoryWalkRoutine::piece).Field("delay", &StoryWalkRoutine::delay);
    builder.Field("walkAlways", &StoryWalkRoutine::walkAlways);
    // Lets the engine step the routine through the managed MoveNext, which ends up in
    // StoryWalkRoutine::Step.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(StoryPiece)
{
    using namespace gamecore;
    typedef StoryPiece P;
    builder.Name("", "StoryPiece").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("keyEndsStory", &P::keyEndsStory, kFieldAttrPublic).Field("character", &P::character, kFieldAttrPublic);
    builder.Field("tapArea", &P::tapArea, kFieldAttrPublic).Field("detectArea", &P::detectArea, kFieldAttrPublic);
    builder.Field("prompt", &P::prompt, kFieldAttrPublic).Field("promptDisabled", &P::promptDisabled, kFieldAttrPublic);
    builder.Field("storyId", &P::storyId, kFieldAttrPublic).Field("storyShown", &P::storyShown);
    builder.Field("bubble", &P::bubble, kFieldAttrPublic).Field("telling", &P::telling);
    builder.Field("advanceEnabled", &P::advanceEnabled).Field("lineIndex", &P::lineIndex);
    builder.Field("useOverlay", &P::useOverlay).Field("lineSet", &P::lineSet).Field("entry", &P::entry);
    builder.Field("router", &P::router).Field("startHidden", &P::startHidden);
    // These last five fields are run-time state and are marked as not serialized, so they are not
    // stored with the scene.
    builder.Field("walkRoutine", &P::walkRoutine, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("started", &P::started, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("lineCount", &P::lineCount, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("countedSet", &P::countedSet, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("countedEntry", &P::countedEntry, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<StoryStatics>();
    builder.StaticField("eventCases", &StoryStatics::eventCases);
    builder.Implements<EventListener>(&kStoryPieceAsListener);
    builder.Method("Start", &P::Start, kGamePrivate).Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("OnEnable", &P::OnEnable, kGamePrivate);
    builder.Method("PlayStory", &P::PlayStory, kGamePublic).Method("SetTelling", &P::SetTelling, kGamePublic);
    builder.Method("SetAdvanceEnabled", &P::SetAdvanceEnabled, kGamePublic);
    builder.Method("SetTapAreaEnabled", &P::SetTapAreaEnabled, kGamePublic);
    builder.Method("DisableInteraction", &P::DisableInteraction, kGamePublic);
    builder.Method("EnableInteraction", &P::EnableInteraction, kGamePublic);
    builder.Method("UpdatePrompt", &P::UpdatePrompt, kGamePublic).Method("PlaceTapArea", &P::PlaceTapArea, kGamePublic);
    builder.Method("GetStandPoint", &P::GetStandPoint, kGamePublic).Method("MoveBy", &P::MoveBy, kGamePublic);
    builder.Method("StartFromPrompt", &P::StartFromPrompt, kGamePublic).Method("ArmStory", &P::ArmStory, kGamePublic);
    builder.Method("ResumeIfActive", &P::ResumeIfActive, kGamePublic);
    builder.Method("GetLineSet", &P::GetLineSet, kGamePublic).Method("GetEntry", &P::GetEntry, kGamePublic);
    builder.Method("GetLineIndex", &P::GetLineIndex, kGamePublic).Method("IsBlocking", &P::IsBlocking, kGamePublic);
    builder.Method("OnRefresh", &P::OnRefresh, kGamePublic);
    builder.Method("BeginTalk", &P::BeginTalk, kGamePrivate).Method("StartTalkPose", &P::StartTalkPose, kGamePrivate);
    builder.Method("AdvanceLine", &P::AdvanceLine, kGamePublic).Method("EndStory", &P::EndStory, kGamePublic);
    builder.Method("RunStageDirection", &P::RunStageDirection, kGamePrivate);
    // Registered under the same constant that RunStageDirection passes to Invoke; without this
    // entry the story would stop after a direction.
    builder.Method(kStoryContinueMethod, &P::ContinueAfterDirection, kGamePrivate);
    builder.Method(kStoryWalkRoutineName, &P::WalkToStandPoint, kGamePrivate);
    builder.Method("OnTouchReleased", &P::OnTouchReleased, kGamePublic);
    // The name comes from WorldMessage, so it must match the message by which the actor flag
    // reaches its object. The teller registers its handler in the same way.
    builder.Method(WorldMessage("ActorFlagChanged"), &P::OnActorFlagChanged, kGamePublic);
    builder.Method(kStoryShowPromptMethod, &P::ShowPrompt, kGamePublic).Method(kStoryHidePromptMethod, &P::HidePrompt, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(StoryTeller)
{
    using namespace gamecore;
    typedef StoryTeller T;
    builder.Name("", "StoryTeller").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("detectArea", &T::detectArea, kFieldAttrPublic).Field("prompt", &T::prompt, kFieldAttrPublic);
    builder.Field("promptDisabled", &T::promptDisabled, kFieldAttrPublic).Field("storyId", &T::storyId, kFieldAttrPublic);
    builder.Field("bubble", &T::bubble, kFieldAttrPublic).Field("telling", &T::telling);
    builder.Field("lineIndex", &T::lineIndex).Field("lineSet", &T::lineSet).Field("entry", &T::entry);
    builder.Field("router", &T::router).Field("tapAdvance", &T::tapAdvance);
    builder.Field("started", &T::started, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("lineCount", &T::lineCount, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("countedSet", &T::countedSet, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Field("countedEntry", &T::countedEntry, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<StoryStatics>();
    builder.StaticField("eventCases", &StoryStatics::eventCases);
    builder.Implements<EventListener>(&kStoryTellerAsListener);
    builder.Method("Start", &T::Start, kGamePrivate).Method("OnDisable", &T::OnDisable, kGamePrivate);
    builder.Method("OnEnable", &T::OnEnable, kGamePrivate);
    builder.Method("ShowStory", &T::ShowStory, kGamePublic).Method("TellByRequirements", &T::TellByRequirements, kGamePublic);
    builder.Method("UpdatePrompt", &T::UpdatePrompt, kGamePublic).Method("ArmStory", &T::ArmStory, kGamePublic);
    builder.Method("IsBlocking", &T::IsBlocking, kGamePublic).Method("OnRefresh", &T::OnRefresh, kGamePublic);
    builder.Method("BeginTalk", &T::BeginTalk, kGamePrivate);
    builder.Method(kStoryTellerBeginMethod, &T::BeginTalkIfTelling, kGamePrivate);
    builder.Method("AdvanceLine", &T::AdvanceLine, kGamePublic).Method("EndStory", &T::EndStory, kGamePublic);
    builder.Method("OnTouchReleased", &T::OnTouchReleased, kGamePublic);
    builder.Method(WorldMessage("ActorFlagChanged"), &T::OnActorFlagChanged, kGamePublic);
    builder.Method(kStoryShowPromptMethod, &T::ShowPrompt, kGamePublic).Method(kStoryHidePromptMethod, &T::HidePrompt, kGamePublic);
}

void AddStoryPieceClasses(mr::AssemblyBuilder& assembly)
{
    // The routine is a managed type of its own, created by WalkToStandPoint, so it is added along
    // with the two components.
    assembly.Add<StoryWalkRoutine>();
    assembly.Add<StoryPiece>();
    assembly.Add<StoryTeller>();
}

void InstallStoryPieceEntries(GameWorldServices& table)
{
    // The level loader reaches the components through these entries and needs no knowledge of
    // their types.
    table.setStoryPieceKey = &WorldSetStoryPieceKey;
    table.setStoryTellerValues = &WorldSetStoryTellerValues;
    table.isStoryComponentOf = &WorldIsStoryComponentOf;
}

void InstallStoryPieceLineSetReader() { SetStoryPieceLineSetReader(&ReadPieceLineSet); }

int32_t StoryElementKind(QuarnEngine::GameObject* object, int32_t otherwise)
{
    if (!StoryLive(object))
        return otherwise;
    // An object with both components counts as a piece. ReadStoryElement asks in the same order,
    // so kind and record agree.
    if (StoryLive(object->GetComponent<StoryPiece>()))
        return kGameElementStoryPiece;
    if (StoryLive(object->GetComponent<StoryTeller>()))
        return kGameElementStoryTeller;
    return otherwise;
}

bool ReadStoryElement(QuarnEngine::GameObject* object, ManagedObject* record)
{
    if (!StoryLive(object))
        return false;
    if (StoryPiece* piece = object->GetComponent<StoryPiece>(); StoryLive(piece))
    {
        StoryPieceData* data = mr::As<StoryPieceData>(record);
        if (data == nullptr)
            return false;
        // The id is written in decimal, the form that WorldSetStoryPieceKey reads back.
        data->key = mr::StringFromUtf8(std::to_string(piece->storyId).c_str());
        return true;
    }
    StoryTeller* teller = object->GetComponent<StoryTeller>();
    StoryTellerData* data = mr::As<StoryTellerData>(record);
    if (!StoryLive(teller) || data == nullptr)
        return false;
    data->storyPieceID = teller->storyId;
    data->optionB = teller->promptDisabled;
    ActorFlag* flag = object->GetComponent<ActorFlag>();
    // Only an enabled flag with at least one id has a trigger. Otherwise -1 is written, which
    // WorldSetStoryTellerValues turns back into a disabled flag. Of several ids only the first is
    // kept.
    const bool listed = StoryLive(flag) && flag->get_enabled().IsTrue() && flag->ids != nullptr && flag->ids->size > 0;
    data->triggerEvent = listed ? flag->ids->items->Data()[0] : -1;
    return true;
}
