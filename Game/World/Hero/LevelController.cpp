/*
 * Keeps the running state of one level: the registered objects, items and gates, the hero, and the
 * counts of solved required and bonus objects. The single instance is created on demand and
 * registers itself with the event hub, whose events then reach the progress methods through
 * HandleEvent. Solving or unsolving changes the counters and marks progress dirty; CommitProgress
 * later turns a dirty state into a stored snapshot and outgoing events. Access to the world goes
 * through optional service callbacks, so a missing callback turns the matching step into a no-op
 * or a failed look-up. BeginLevel must run before a level's objects are registered, because it
 * empties the lists.
 */
#include "Game/World/Hero/LevelController.h"

#include <iterator>
#include <string>

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Behaviours/PlaySessionReport.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

const char* const kLevelSfxObjectSolved = "ObjectSolved";
const char* const kLevelSfxBonusSolved = "BonusSolved";
const char* const kLevelMsgSolvedNotObject = "LevelController: the solved object is not a level object";
const char* const kLevelMsgUnsolvedNotObject = "LevelController: the unsolved object is not a level object";
// Starts with a space because OnLevelExit appends it to the level number: for level 7 the text
// reads "LevelController: level 7 is not in the level table; ...".
const char* const kLevelMsgUnknownLevel = " is not in the level table; the game goes back to the main scene";
const char* const kLevelNoticeLinkBlocked = "notice_link_blocked";
const char* const kLevelNoticeKindOne = "notice_kind_one";
const char* const kLevelNoticeKindOther = "notice_kind_other";

namespace
{
// The case numbers of the handled event types, in the order of the table.
enum LevelEventCase : int32_t
{
    // These values index kLevelCaseKeys, so a new event needs an entry at the same position in
    // both, a branch in HandleEvent, and its key in GetEventTypes so that the type is listed for
    // the listener.
    kCaseObjectSolved = 0,
    kCaseObjectUnsolved = 1,
    kCaseGateEntered = 2,
    kCaseExitToMainScene = 3,
    kCaseSequenceFinished = 4,
};
// The world event keys of the table, index = case number.
const char* const kLevelCaseKeys[] = {"ObjectSolved", "ObjectUnsolved", "GateEntered", "ExitToMainScene", "SequenceFinished"};

// Special values for the id argument of SetObjectsTouchEnabled; other values are matched against
// the ids of the objects.
enum : int32_t
{
    kTouchAllObjects = 100,
    kTouchNoObject = -1,
};

// Per-type storage reached through StaticsOf. The type definition at the end exposes the same two
// members as static fields.
struct LevelControllerStatics
{
    LevelController* instance;
    // The handled types' texts, index = case number; built on first use.
    List<ManagedString*>* eventCases;
};

// Holds the caller's pointer, not a copy, so the hooks struct must outlive its use here. While it
// is null, sounds are skipped and the scene counts as ready.
const LevelFeedbackHooks* s_LevelFeedbackHooks = nullptr;

const GameWorldServices* LevelWorld()
{
    return GetGameWorldServices();
}

// A live level object's traits; false for a destroyed object, an object
// that is not a level object, or without the world's reader.
bool LevelTraits(ManagedObject* object, GameLevelObjectTraits& traits)
{
    // Cleared before the checks, so an object that is dead or has no reader leaves default traits
    // instead of values from an earlier object.
    traits = GameLevelObjectTraits{};
    const GameWorldServices* world = LevelWorld();
    // The order matters: the object must be alive before the reader is handed it, and the reader
    // must exist before it is called.
    return LevelObjectAlive(object) && world != nullptr && world->readLevelObjectTraits != nullptr &&
           world->readLevelObjectTraits(object, &traits);
}

void LevelPlaySound(const char* name)
{
    if (s_LevelFeedbackHooks != nullptr && s_LevelFeedbackHooks->playSound != nullptr)
        s_LevelFeedbackHooks->playSound(mr::StringFromUtf8(name), true);
}

bool LevelSceneReady()
{
    // Without a hook to ask, the scene is taken as ready, so progress is still snapshotted and
    // solving goes on to the sound step.
    if (s_LevelFeedbackHooks == nullptr || s_LevelFeedbackHooks->isSceneReady == nullptr)
        return true;
    return s_LevelFeedbackHooks->isSceneReady();
}

void LevelSend(const char* key)
{
    EventHub::Instance()->Send(WorldEventType(key));
}

// True when the current level has a stored record marked completed.
bool LevelStoredAsCompleted()
{
    LevelStateManager* state = LevelStateManager::Instance();
    const LevelRecord* record = state->GetLevelRecord(state->GetCurrentLevelId());
    // A level without a record counts as not completed.
    return record != nullptr && record->doneFlag.IsTrue();
}

int32_t LayerMaskOf(const char* layerKey)
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(mr::StringFromUtf8(worldnames::TextOf(worldnames::Layers(), layerKey)));
    // Turns a layer index into a one-bit mask: layer 5 gives 32. An index outside 0 to 31 gives 0,
    // which OverlapsAt treats as no overlap. The shift is done unsigned because bit 31 would not
    // fit a signed int.
    return layer >= 0 && layer < 32 ? static_cast<int32_t>(1u << layer) : 0;
}

bool OverlapsAt(QuarnEngine::Vector2 point, int32_t mask)
{
    // An empty mask is answered without a physics query.
    return mask != 0 && QuarnEngine::Physics2D::OverlapPoint(point, mask) != nullptr;
}
}  // namespace

void SetLevelFeedbackHooks(const LevelFeedbackHooks* hooks) { s_LevelFeedbackHooks = hooks; }
const LevelFeedbackHooks* GetLevelFeedbackHooks() { return s_LevelFeedbackHooks; }

// A destroyed engine object can still have a non-null reference, so the engine's own conversion to
// bool decides for those. A managed object that is not an engine object has no such state and
// counts as alive whenever it is not null.
bool LevelObjectAlive(ManagedObject* object)
{
    if (object == nullptr)
        return false;
    QuarnEngine::Object* engineObject = mr::As<QuarnEngine::Object>(object);
    return engineObject == nullptr || QuarnEngine::Object::op_Implicit(engineObject).IsTrue();
}

ManagedString* WorldEventType(const char* key)
{
    return mr::StringFromUtf8(worldnames::TextOf(worldnames::EventTypes(), key));
}

// --- Creation and registration ---

LevelController* LevelController::Instance()
{
    LevelControllerStatics& statics = mr::StaticsOf<LevelController, LevelControllerStatics>();
    if (statics.instance == nullptr)
    {
        LevelController* controller = mr::New<LevelController>();
        // The lists must exist before anything else uses the controller, since Reset and the
        // register methods use them without a null check.
        controller->levelObjects = mr::New<List<ManagedObject*>>();
        controller->registeredItems = mr::New<List<ManagedObject*>>();
        controller->gates = mr::New<List<ManagedObject*>>();
        // Stored before registering, so a call to Instance made during registration finds this
        // controller instead of creating a second one.
        statics.instance = controller;
        controller->RegisterWithHub();
    }
    return statics.instance;
}

void LevelController::RegisterWithHub()
{
    // The cast changes only the pointer's type. The listener methods themselves come from
    // kLevelControllerAsListener, which the type definition ties to EventListener.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void LevelController::BeginLevel()
{
    Reset();
    TouchTarget::SetInputEnabled(Bool::From(true));
}

// Clears counters, completion flags and the three lists. The hero, progressDirty and
// objectsHighlighted keep their values.
void LevelController::Reset()
{
    levelCompleted = Bool::From(false);
    bonusAboveTwo = Bool::From(false);
    requiredCount = 0;
    requiredSolved = 0;
    bonusSolved = 0;
    bonusCount = 0;
    ClearLevelObjects();
    ClearRegisteredItems();
    ClearGates();
}

void LevelController::ClearLevelObjects() { levelObjects->Clear(); }
void LevelController::ClearRegisteredItems() { registeredItems->Clear(); }
void LevelController::ClearGates() { gates->Clear(); }

// The object joins the list even when its traits cannot be read, but then it adds to neither
// total. An object that is both required and bonus adds to both, and registering it twice counts
// it twice.
void LevelController::RegisterLevelObject(ManagedObject* levelObject)
{
    levelObjects->Add(levelObject);
    GameLevelObjectTraits traits;
    if (!LevelTraits(levelObject, traits))
        return;
    if (traits.isRequired)
        ++requiredCount;
    if (traits.isBonus)
        ++bonusCount;
}

// Returns one more than the largest readable id, so ids 3, 7 and 5 give 8. Gaps are not refilled.
// The search starts at 0, so an empty list gives 1 and negative ids have no effect.
int32_t LevelController::NextObjectId()
{
    int32_t largest = 0;
    for (int32_t i = 0; i < levelObjects->size; ++i)
    {
        GameLevelObjectTraits traits;
        if (LevelTraits(levelObjects->items->Data()[i], traits) && traits.id > largest)
            largest = traits.id;
    }
    return largest + 1;
}

void LevelController::RegisterItem(ManagedObject* item) { registeredItems->Add(item); }
void LevelController::RegisterGate(ManagedObject* gate) { gates->Add(gate); }

// --- Look-ups ---

ManagedObject* LevelController::FindLevelObject(int32_t id)
{
    // The first match in registration order wins when ids repeat; objects with unreadable traits
    // are passed over.
    for (int32_t i = 0; i < levelObjects->size; ++i)
    {
        ManagedObject* object = levelObjects->items->Data()[i];
        GameLevelObjectTraits traits;
        if (LevelTraits(object, traits) && traits.id == id)
            return object;
    }
    return nullptr;
}

ManagedObject* LevelController::FindRegisteredItem(int32_t id)
{
    const GameWorldServices* world = LevelWorld();
    if (world == nullptr || world->registeredItemId == nullptr)
        return nullptr;
    for (int32_t i = 0; i < registeredItems->size; ++i)
    {
        ManagedObject* item = registeredItems->items->Data()[i];
        // The alive check comes first so that the id is not requested from a destroyed item.
        if (LevelObjectAlive(item) && world->registeredItemId(item) == id)
            return item;
    }
    return nullptr;
}

// --- Level-wide switches ---

void LevelController::SetHeroControl(Bool control, Bool pointerInput)
{
    const GameWorldServices* world = LevelWorld();
    if (world == nullptr || !LevelObjectAlive(hero))
        return;
    if (world->heroSetControl != nullptr)
        world->heroSetControl(hero, control.IsTrue());
    if (world->heroSetPointerInput != nullptr)
        world->heroSetPointerInput(hero, pointerInput.IsTrue());
    // Turning pointer input off also stops the motor, so a movement already under way does not
    // carry on without input.
    if (!pointerInput.IsTrue() && world->heroStopMotor != nullptr)
        world->heroStopMotor(hero);
}

// Takes an object id or one of the two special values. With 100 every readable object becomes
// touchable, and with -1 touch is switched off. A plain id such as 4 enables just the matching
// objects and leaves the others as they were, so isolating one object takes a call with -1
// followed by a call with 4.
void LevelController::SetObjectsTouchEnabled(int32_t id)
{
    const GameWorldServices* world = LevelWorld();
    if (world == nullptr)
        return;
    for (int32_t i = 0; i < levelObjects->size; ++i)
    {
        ManagedObject* object = levelObjects->items->Data()[i];
        GameLevelObjectTraits traits;
        if (!LevelTraits(object, traits))
            continue;
        if (id == kTouchAllObjects || id == traits.id)
        {
            if (world->levelObjectSetTouchEnabled != nullptr)
                world->levelObjectSetTouchEnabled(object, true);
        }
        else if (id == kTouchNoObject)
        {
            if (world->levelObjectSetTouchEnabled != nullptr)
                world->levelObjectSetTouchEnabled(object, false);
            // The collider is switched on even though touch goes off, so the object can still take
            // part in collider queries.
            if (world->levelObjectSetColliderEnabled != nullptr)
                world->levelObjectSetColliderEnabled(object, true);
        }
    }
}

// Decides touchability from what overlaps each object's position. A hit on layerMask blocks the
// object only when level reaches its blockLevel: with blockLevel 2, level 1 leaves it touchable
// and level 2 does not. A hit on BlockingLayerB makes it untouchable at any level.
void LevelController::RefreshTouchable(int32_t layerMask, int32_t level)
{
    const GameWorldServices* world = LevelWorld();
    if (world == nullptr || world->levelObjectSetTouchable == nullptr)
        return;
    const int32_t coverMask = LayerMaskOf("BlockingLayerB");
    for (int32_t i = 0; i < levelObjects->size; ++i)
    {
        ManagedObject* object = levelObjects->items->Data()[i];
        GameLevelObjectTraits traits;
        if (!LevelTraits(object, traits))
            continue;
        const QuarnEngine::Vector2 point(traits.x, traits.y);
        const bool blocked = OverlapsAt(point, layerMask);
        const bool covered = OverlapsAt(point, coverMask);
        const bool untouchable = (blocked && level >= traits.blockLevel) || covered;
        world->levelObjectSetTouchable(object, !untouchable);
    }
}

void LevelController::RefreshTouchableA(int32_t level) { RefreshTouchable(LayerMaskOf("BlockingLayerA"), level); }
void LevelController::RefreshTouchableB(int32_t level) { RefreshTouchable(LayerMaskOf("BlockingLayerB"), level); }

void LevelController::SetObjectsHighlighted(Bool on)
{
    // Repeated calls with the same value stop here. Objects registered while highlighting is on
    // therefore stay unhighlighted until it is switched off and on again.
    if (on.IsTrue() == objectsHighlighted.IsTrue())
        return;
    // Recorded before the world is looked up, so the flag changes even when no world is there to
    // show it.
    objectsHighlighted = Bool::From(on.IsTrue());
    const GameWorldServices* world = LevelWorld();
    if (world == nullptr)
        return;
    for (int32_t i = 0; i < levelObjects->size; ++i)
    {
        ManagedObject* object = levelObjects->items->Data()[i];
        if (LevelObjectAlive(object) && world->levelObjectSetHintHighlight != nullptr)
            world->levelObjectSetHintHighlight(object, on.IsTrue());
    }
    if (LevelObjectAlive(hero) && world->heroSetHintHighlight != nullptr)
        world->heroSetHintHighlight(hero, on.IsTrue());
}

void LevelController::ShowBlockedNotice()
{
    EventHub::Instance()->SendFrom(WorldEventType("ShowNotice"), nullptr, mr::StringFromUtf8(kLevelNoticeLinkBlocked));
}

void LevelController::ShowKindNotice(int32_t kind)
{
    EventHub::Instance()->SendFrom(WorldEventType("ShowNotice"), nullptr,
                                   mr::StringFromUtf8(kind == 1 ? kLevelNoticeKindOne : kLevelNoticeKindOther));
}

// --- Progress ---

List<ManagedString*>* LevelController::GetEventTypes(ManagedObject*)
{
    // The order here is free, because HandleEvent takes its case numbers from kLevelCaseKeys.
    return WorldEventTypes({"GateEntered", "ObjectSolved", "ObjectUnsolved", "SequenceFinished", "ExitToMainScene"});
}

void LevelController::HandleEvent(ManagedObject* self, GameEvent* event)
{
    // The handler is a static function called through the listener table, so the controller
    // arrives as a plain managed object and has to be cast back.
    LevelController* controller = static_cast<LevelController*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<LevelController, LevelControllerStatics>().eventCases, kLevelCaseKeys,
                           static_cast<int32_t>(std::size(kLevelCaseKeys))))
    {
    case kCaseObjectSolved:
        controller->OnObjectSolved(event->GetData());
        break;
    case kCaseObjectUnsolved:
        controller->OnObjectUnsolved(event->GetData());
        break;
    case kCaseGateEntered:
        // The round must be reported first, because OnLevelExit calls Reset, which sets
        // bonusSolved to 0.
        PlaySessionReport::Instance()->FinishRound(controller->bonusSolved);
        controller->OnLevelExit();
        break;
    case kCaseExitToMainScene:
        LevelStateManager::Instance()->ExitToMainScene();
        PlaySessionReport::Instance()->CountFailure();
        break;
    case kCaseSequenceFinished:
        // The end of a sequence matters only once this session has completed the level; otherwise
        // the event is ignored.
        if (controller->levelCompleted.IsTrue())
            LevelSend("LevelCompletionReady");
        break;
    default:
        break;
    }
}

// Counts one solved object and detects completion. Each event counts, with no check whether the
// same object was already solved, so a solve must be paired with an unsolve before it is repeated.
void LevelController::OnObjectSolved(ManagedObject* data)
{
    GameLevelObjectTraits traits;
    if (!LevelTraits(data, traits))
    {
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(kLevelMsgSolvedNotObject));
        return;
    }
    if (traits.isRequired)
    {
        ++requiredSolved;
        // With three required objects, the third solve sets the flag. The test for a positive
        // count keeps a level without required objects from completing on 0 >= 0. A level already
        // stored as completed does not set the flag again, so replaying it raises no new
        // completion events.
        if (requiredCount > 0 && requiredSolved >= requiredCount && !levelCompleted.IsTrue() && !LevelStoredAsCompleted())
            levelCompleted = Bool::From(true);
    }
    if (traits.isBonus)
        ++bonusSolved;
    // Marked before the scene check, so a solve that arrives while the scene is not ready is still
    // committed, just without a sound.
    progressDirty = Bool::From(true);
    if (!LevelSceneReady())
        return;
    // An object that is both required and bonus plays only the required sound.
    if (traits.isRequired)
        LevelPlaySound(kLevelSfxObjectSolved);
    else if (traits.isBonus)
        LevelPlaySound(kLevelSfxBonusSolved);
}

// Undoes the counts of one solve. levelCompleted stays as it is, which is why CommitProgress
// compares the counts again before announcing completion.
void LevelController::OnObjectUnsolved(ManagedObject* data)
{
    GameLevelObjectTraits traits;
    if (!LevelTraits(data, traits))
    {
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(kLevelMsgUnsolvedNotObject));
        return;
    }
    if (traits.isRequired)
        --requiredSolved;
    // Held at 0 or above: 3 becomes 2, and 0 stays 0.
    if (traits.isBonus)
        bonusSolved = bonusSolved - 1 > 0 ? bonusSolved - 1 : 0;
    progressDirty = Bool::From(true);
}

// Reports progress, clears the level's state, then moves on to the target level, or to the main
// scene if either level is unknown.
void LevelController::OnLevelExit()
{
    LevelStateManager* state = LevelStateManager::Instance();
    AnalyticsReporter::ReportProgress(state->GetCurrentLevelId(), SaveManager::Instance()->TotalCollected());
    Reset();
    // A level the level table does not know cannot be left for: the level
    // state would raise half-way through; the player gets the main scene.
    for (const int32_t levelId : {state->GetCurrentLevelId(), state->targetLevel})
    {
        // Both the current and the target level must be in the table. The first one missing logs
        // an error and ends the method, so LeaveToTargetLevel runs only when both are known.
        if (LevelInfoTable::GetLevelInfo(levelId) == nullptr)
        {
            const std::string message = "LevelController: level " + std::to_string(levelId) + kLevelMsgUnknownLevel;
            QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str()));
            state->ExitToMainScene();
            return;
        }
    }
    state->LeaveToTargetLevel();
}

// Writes pending progress out; without a change since the last commit it does nothing, so it can
// be called repeatedly.
void LevelController::CommitProgress()
{
    if (!progressDirty.IsTrue())
        return;
    // Completion is sent before the snapshot below. The stored-record check stops it from being
    // sent again once the level's record is marked completed.
    if (requiredCount > 0 && requiredSolved >= requiredCount && levelCompleted.IsTrue() && !LevelStoredAsCompleted())
        LevelSend("LevelCompleted");
    LevelStateManager* state = LevelStateManager::Instance();
    // The full snapshot is taken only with the scene ready; otherwise just the level count is
    // synchronised.
    if (LevelSceneReady())
        state->SnapshotLevel(Bool::From(false));
    else
        state->SyncLevelCount();
    LevelSend("LevelStateSaved");
    // Cleared between the two events, so the controller no longer counts as dirty when
    // ProgressCommitted is sent.
    progressDirty = Bool::From(false);
    LevelSend("ProgressCommitted");
    // Strictly more than two: 3 solved bonus objects give true, 2 give false. It is updated only
    // here, so between commits it can lag behind bonusSolved.
    bonusAboveTwo = Bool::From(bonusSolved > 2);
}

// --- Registration ---

namespace
{
// The entries are positional: the event handler first, then the function that lists the event
// types.
const EventListenerVTable kLevelControllerAsListener = {&LevelController::HandleEvent, &LevelController::GetEventTypes};
}

// Describes the class to the managed runtime by name. The strings are separate from the C++
// identifiers, so renaming a member does not change its registered name.
QUARN_DEFINE_MANAGED_TYPE(LevelController)
{
    using namespace gamecore;
    typedef LevelController C;
    builder.Name("", "LevelController").Attributes(kGameSealedClass);
    builder.Field("requiredCount", &C::requiredCount).Field("requiredSolved", &C::requiredSolved);
    builder.Field("bonusSolved", &C::bonusSolved).Field("bonusCount", &C::bonusCount);
    builder.Field("levelCompleted", &C::levelCompleted).Field("bonusAboveTwo", &C::bonusAboveTwo);
    builder.Field("progressDirty", &C::progressDirty).Field("levelObjects", &C::levelObjects);
    builder.Field("registeredItems", &C::registeredItems).Field("hero", &C::hero, kFieldAttrPublic);
    builder.Field("objectsHighlighted", &C::objectsHighlighted);
    builder.Field("pressedTarget", &C::pressedTarget, kFieldAttrPublic);
    builder.Field("selectedHeroPiece", &C::selectedHeroPiece, kFieldAttrPublic).Field("gates", &C::gates);
    builder.Statics<LevelControllerStatics>();
    builder.StaticField("instance", &LevelControllerStatics::instance);
    builder.StaticField("eventCases", &LevelControllerStatics::eventCases);
    // Supplies the listener table that makes the cast in RegisterWithHub usable by the hub.
    builder.Implements<EventListener>(&kLevelControllerAsListener);
    builder.Method("Instance", &C::Instance, kGamePublic).Method("RegisterWithHub", &C::RegisterWithHub, kGamePrivate);
    builder.Method("BeginLevel", &C::BeginLevel, kGamePublic).Method("Reset", &C::Reset, kGamePublic);
    builder.Method("ClearLevelObjects", &C::ClearLevelObjects, kGamePublic);
    builder.Method("ClearRegisteredItems", &C::ClearRegisteredItems, kGamePublic).Method("ClearGates", &C::ClearGates, kGamePublic);
    builder.Method("RegisterLevelObject", &C::RegisterLevelObject, kGamePublic).Method("NextObjectId", &C::NextObjectId, kGamePublic);
    builder.Method("RegisterItem", &C::RegisterItem, kGamePublic).Method("RegisterGate", &C::RegisterGate, kGamePublic);
    builder.Method("SetHero", &C::SetHero, kGamePublic).Method("GetHero", &C::GetHero, kGamePublic);
    builder.Method("GetLevelObjects", &C::GetLevelObjects, kGamePublic).Method("GetRegisteredItems", &C::GetRegisteredItems, kGamePublic);
    builder.Method("GetGates", &C::GetGates, kGamePublic).Method("FindLevelObject", &C::FindLevelObject, kGamePublic);
    builder.Method("FindRegisteredItem", &C::FindRegisteredItem, kGamePublic).Method("IsLevelCompleted", &C::IsLevelCompleted, kGamePublic);
    builder.Method("GetBonusSolved", &C::GetBonusSolved, kGamePublic).Method("GetBonusCount", &C::GetBonusCount, kGamePublic);
    builder.Method("SetHeroControl", &C::SetHeroControl, kGamePublic);
    builder.Method("SetObjectsTouchEnabled", &C::SetObjectsTouchEnabled, kGamePublic);
    builder.Method("RefreshTouchable", &C::RefreshTouchable, kGamePublic).Method("RefreshTouchableA", &C::RefreshTouchableA, kGamePublic);
    builder.Method("RefreshTouchableB", &C::RefreshTouchableB, kGamePublic);
    builder.Method("SetObjectsHighlighted", &C::SetObjectsHighlighted, kGamePublic);
    builder.Method("ShowBlockedNotice", &C::ShowBlockedNotice, kGamePublic).Method("ShowKindNotice", &C::ShowKindNotice, kGamePublic);
    builder.Method("CommitProgress", &C::CommitProgress, kGamePublic);
    // Registered as private, since within this code the handlers are entered through HandleEvent.
    builder.Method("OnObjectSolved", &C::OnObjectSolved, kGamePrivate).Method("OnObjectUnsolved", &C::OnObjectUnsolved, kGamePrivate);
    builder.Method("OnLevelExit", &C::OnLevelExit, kGamePrivate);
}

void AddLevelControllerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelController>();
}
