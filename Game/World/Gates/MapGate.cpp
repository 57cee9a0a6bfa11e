/*
 * The gate component that takes the hero from one level to another, plus the table entries through
 * which other code sets up, lists and describes gates. Enter does the crossing: it checks the
 * gate, records the target in LevelStateManager, then posts GateEntered, on which the level
 * controller starts the change. The remaining methods change isOpen or state, and most of them
 * then send GateStateChanged to the gate's own object so that its other scripts can follow.
 * PlayArrival hands the arriving side to whichever gate variant sits on the same object. Two
 * install functions put the file's private functions into the shared tables.
 */
#include "Game/World/Gates/MapGate.h"

#include <string>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

// Ends in a space because StopMusicBetween appends the level numbers directly.
const char* const kGateNoLevelInfoText = "MapGate: no level-info entry for level ";

namespace
{
struct MapGateStatics
{
    // Null until GateStateChangedText first needs it, then reused for every later message.
    ManagedString* stateChanged;
};

ManagedString* GateStateChangedText()
{
    MapGateStatics& statics = mr::StaticsOf<MapGate, MapGateStatics>();
    if (statics.stateChanged == nullptr)
        statics.stateChanged = mr::StringFromUtf8(WorldMessage("GateStateChanged"));
    return statics.stateChanged;
}

// The gate itself is the argument, so a receiver can read its fields; callers must therefore
// change them before calling this.
void SendGateStateChanged(MapGate* gate)
{
    gate->SendMessage(GateStateChangedText(), gate);
}

// Music: stopped (faded) only when the two levels' music groups differ; a
// level the table lacks keeps it playing and is reported.
void StopMusicBetween(MapGate* gate, int32_t fromLevel, int32_t toLevel)
{
    const LevelInfoEntry* here = LevelInfoTable::GetLevelInfo(fromLevel);
    const LevelInfoEntry* there = LevelInfoTable::GetLevelInfo(toLevel);
    if (here == nullptr || there == nullptr)
    {
        std::string missing;
        if (here == nullptr)
            missing = std::to_string(fromLevel);
        // Both levels can be missing: with 3 and 9 the report reads "level 3 and 9", and with only
        // 9 missing no " and " is added.
        if (there == nullptr)
            missing += (missing.empty() ? "" : " and ") + std::to_string(toLevel);
        const std::string text = std::string(kGateNoLevelInfoText) + missing + "; the music keeps playing";
        QuarnEngine::ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(text.c_str()), gate);
        return;
    }
    if (here->groupId == there->groupId)
        return;
    GameAudio* audio = GameAudio::Instance();
    if (gates::Live(audio))
        audio->PauseMusic(Bool::From(true));
}

// --- The world's table entries ---

MapGate* LiveGate(ManagedObject* object)
{
    MapGate* gate = mr::As<MapGate>(object);
    return gates::Live(gate) ? gate : nullptr;
}

// Returns the gate, or null when nothing was set. Several names differ between the two sides:
// triggered is isOpen, showEnter is showLockedSign, optionA is heroWalks and optionB is
// clearHeroTokens. WorldReadGateValues makes the same pairs in reverse, so the two must change
// together.
ManagedObject* WorldSetGateValues(QuarnEngine::GameObject* object, const GameGateValues* values)
{
    if (!gates::Live(object) || values == nullptr)
        return nullptr;
    MapGate* gate = object->GetComponent<MapGate>();
    if (gate == nullptr)
        return nullptr;
    gate->gateId = values->gateId;
    gate->targetLevelId = values->targetLevel;
    gate->targetGateId = values->targetGate;
    // Written directly, without SendGateStateChanged, so the gate's other scripts are not told of
    // this change.
    gate->isOpen = Bool::From(values->triggered);
    gate->showLockedSign = Bool::From(values->showEnter);
    gate->fadeInSeconds = values->fadeInTime;
    gate->fadeOutSeconds = values->fadeOutTime;
    // The spawn point's x scale holds the arrival direction, and Enter reads its sign. Without a
    // live spawn point the value is not kept.
    if (gates::Live(gate->spawnPoint))
        gate->spawnPoint->set_localScale(QuarnEngine::Vector3(values->arrivalScaleX, 1.0f, 1.0f));
    gate->heroWalks = Bool::From(values->optionA);
    gate->clearHeroTokens = Bool::From(values->optionB);
    return gate;
}

// The two spawn coordinates and the requirements are optional outputs, each skipped when its
// pointer is null. On a false return nothing has been written to any output.
bool WorldReadGateValues(QuarnEngine::GameObject* object, GameGateValues* values, float* spawnX, float* spawnY,
                         ManagedObject** requirements)
{
    if (!gates::Live(object) || values == nullptr)
        return false;
    MapGate* gate = object->GetComponent<MapGate>();
    if (gate == nullptr)
        return false;
    *values = GameGateValues{};
    values->gateId = gate->gateId;
    values->targetLevel = gate->targetLevelId;
    values->targetGate = gate->targetGateId;
    values->triggered = gate->isOpen.IsTrue();
    values->showEnter = gate->showLockedSign.IsTrue();
    values->fadeInTime = gate->fadeInSeconds;
    values->fadeOutTime = gate->fadeOutSeconds;
    // The values that stand for no live spawn point: scale 1 here and position (0, 0) below.
    values->arrivalScaleX = 1.0f;
    float x = 0.0f, y = 0.0f;
    if (gates::Live(gate->spawnPoint))
    {
        // The position is relative to the spawn point's parent, not a world position.
        const QuarnEngine::Vector3 at = gate->spawnPoint->get_localPosition();
        x = at.x;
        y = at.y;
        values->arrivalScaleX = gate->spawnPoint->get_localScale().x;
    }
    values->optionA = gate->heroWalks.IsTrue();
    values->optionB = gate->clearHeroTokens.IsTrue();
    if (spawnX != nullptr)
        *spawnX = x;
    if (spawnY != nullptr)
        *spawnY = y;
    if (requirements != nullptr)
    {
        *requirements = nullptr;
        RequirementList* list = object->GetComponent<RequirementList>();
        // Without a live list the output stays null, while a list with no entries gives an array
        // of length 0, so a caller can tell the two apart.
        if (gates::Live(list) && list->entries != nullptr)
        {
            const int32_t count = list->entries->get_Count();
            auto* records = static_cast<ManagedArrayOf<RequirementData*>*>(mr::ArrayNew(mr::ClassOf<RequirementData>(), count));
            for (int32_t i = 0; i < count; ++i)
            {
                // A null entry still gets a record, with level 0 and no ids, so the array indexes
                // match those of the list.
                RequirementEntry* entry = list->entries->get_Item(i);
                RequirementData* record = mr::New<RequirementData>();
                record->levelID = entry != nullptr ? entry->levelId : 0;
                // The record points at the entry's own itemIds and not at a copy, so a change made
                // through one is seen through the other.
                record->ids = entry != nullptr ? entry->itemIds : nullptr;
                records->Set(i, record);
            }
            *requirements = records;
        }
    }
    return true;
}

void WorldRegisterGate(ManagedObject* gate)
{
    LevelController::Instance()->RegisterGate(gate);
}

// Counts the registered entries whether or not their gates are still alive, so WorldGateAt can
// return null for an index below this count.
int32_t WorldGateCount()
{
    return LevelController::Instance()->GetGates()->get_Count();
}

// A destroyed gate reads as none.
ManagedObject* WorldGateAt(int32_t index)
{
    List<ManagedObject*>* list = LevelController::Instance()->GetGates();
    if (index < 0 || index >= list->get_Count())
        return nullptr;
    return LiveGate(list->get_Item(index));
}

// On false, facts is left as it was. The arrival may be null even on true, when the gate has no
// live spawn point.
bool WorldDescribeGate(ManagedObject* object, GameGateFacts* facts)
{
    MapGate* gate = LiveGate(object);
    if (gate == nullptr || facts == nullptr)
        return false;
    facts->gateId = gate->gateId;
    facts->optionA = gate->heroWalks.IsTrue();
    facts->arrival = gates::Live(gate->spawnPoint) ? gate->spawnPoint : nullptr;
    return true;
}

void WorldGateArrive(ManagedObject* object)
{
    if (MapGate* gate = LiveGate(object))
        MapGate::PlayArrival(gate);
}

// True means only that a gate was found; a relay that is gone still gives true and leaves isOpen
// unchanged.
bool RelayGateSetOpenFrom(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    if (!gates::Live(object))
        return false;
    MapGate* gate = object->GetComponent<MapGate>();
    if (gate == nullptr)
        return false;
    gate->SetOpenFrom(relay);
    return true;
}
}  // namespace

// --- MapGate ---

void MapGate::Construct(ManagedObject* self)
{
    // A new gate starts open, so one that is never given values or requirements can be entered.
    static_cast<MapGate*>(self)->isOpen = Bool::From(true);
}

// The order matters: everything the level change reads is stored before GateEntered is sent. The
// hero's walk is started last.
void MapGate::Enter()
{
    // 1. A closed gate: nothing. Once entered, or while a scene change
    // runs, a second request (a second key press during a door's walk)
    // would post a second GateEntered and a second level change.
    if (!isOpen.IsTrue() || entered.IsTrue() || !gates::Ready())
        return;
    // Set before any other work, so a call to Enter made in response to one of the steps below
    // returns at once. No method in this file sets it back.
    entered = Bool::From(true);

    // 2. The hero's tokens.
    if (clearHeroTokens.IsTrue())
    {
        Hero* hero = gates::LevelHero();
        if (hero != nullptr && gates::Live(hero->GetPiece()))
            hero->GetPiece()->ClearTokens();
    }
    // 3.-4. The level's state.
    LevelStateManager* state = LevelStateManager::Instance();
    // Taken after the tokens are cleared, so whatever it reads of the hero is already without
    // them.
    state->SnapshotLevel(Bool::From(false));
    // Kept in a local because it is needed again for previousLevel after GateEntered has been
    // sent, when the manager's own value may no longer be the level being left.
    const int32_t currentLevel = state->GetCurrentLevelId();
    // 5.-6. Music and the level's sounds.
    StopMusicBetween(this, currentLevel, targetLevelId);
    SoundPlayer* sounds = SoundPlayer::Instance();
    if (gates::Live(sounds))
        sounds->UnloadLevelSounds(currentLevel);
    // 7.-8. Where the hero goes, and the fades of the change there.
    state->targetLevel = targetLevelId;
    // Target level and target gate belong together: the id names a gate in the level being
    // entered, not in this one.
    state->targetGate = targetGateId;
    // Fade-out comes first, then fade-in. Both are plain floats, so swapping them would compile
    // without complaint.
    GameFlow::Settings()->SetTransitionDurations(fadeOutSeconds, fadeInSeconds);
    // 9. The level controller ends the level and starts the change.
    EventHub::Instance()->Send(WorldEventType("GateEntered"));
    // 10.-11.
    state->previousLevel = currentLevel;
    if (heroWalks.IsTrue())
    {
        Hero* hero = gates::LevelHero();
        // A negative x scale passes true: -1 gives true and 1 gives false. The hero is looked up
        // again here, after the event, and checked again for being gone.
        if (hero != nullptr && gates::Live(spawnPoint))
            hero->WalkOffset(Bool::From(spawnPoint->get_localScale().x < 0.0f));
    }
}

// Sends the message even when the value does not change, unlike OnRequirementsChanged.
void MapGate::SetOpen(Bool open)
{
    isOpen = Bool::From(open.IsTrue());
    SendGateStateChanged(this);
}

// Independent of isOpen: the number is stored and announced, and does not decide whether Enter
// works.
void MapGate::SetState(int32_t value)
{
    state = value;
    SendGateStateChanged(this);
}

// A sender that is not a live ActorFlag leaves isOpen as it was, but the message still goes out.
void MapGate::OnActorFlagChanged(ManagedObject* sender)
{
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (gates::Live(flag))
        isOpen = Bool::From(flag->IsSet().IsTrue());
    SendGateStateChanged(this);
}

void MapGate::OnRequirementsChanged(RequirementList* list)
{
    if (!gates::Live(list))
        return;
    const bool satisfied = list->AllSatisfied().IsTrue();
    // Sends only on a real change: a list that is satisfied twice in a row opens the gate and
    // notifies its scripts once.
    if (satisfied == isOpen.IsTrue())
        return;
    isOpen = Bool::From(satisfied);
    SendGateStateChanged(this);
}

// Takes the relay's flag silently; unlike SetOpen it sends no GateStateChanged, so the other
// scripts learn of it only by reading isOpen. A relay that is gone changes nothing.
void MapGate::SetOpenFrom(InvokeRelay* relay)
{
    if (gates::Live(relay))
        isOpen = Bool::From(relay->GetArrivalFlag().IsTrue());
}

// Static with the gate as a parameter, so a gate that is gone can be passed and is ignored. The
// variants are tried in a fixed order and the first one found plays alone: on an object with both
// a passage and a door, only the passage does. A gate with none of them does nothing.
void MapGate::PlayArrival(MapGate* gate)
{
    if (!gates::Live(gate))
        return;
    QuarnEngine::GameObject* object = gate->get_gameObject();
    if (MapGatePassage* passage = object->GetComponent<MapGatePassage>())
        passage->PlayArrival();
    else if (MapGateDoor* door = object->GetComponent<MapGateDoor>())
        door->PlayArrival();
    else if (MapGatePortal* portal = object->GetComponent<MapGatePortal>())
        portal->PlayArrival();
    else if (MapGateTrigger* trigger = object->GetComponent<MapGateTrigger>())
        trigger->PlayArrival();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(MapGate)
{
    using namespace gamecore;
    typedef MapGate G;
    builder.Name("", "MapGate").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&G::Construct);
    builder.Field("gateId", &G::gateId, kFieldAttrPublic).Field("targetLevelId", &G::targetLevelId, kFieldAttrPublic);
    builder.Field("targetGateId", &G::targetGateId, kFieldAttrPublic).Field("isOpen", &G::isOpen, kFieldAttrPublic);
    builder.Field("showLockedSign", &G::showLockedSign, kFieldAttrPublic).Field("spawnPoint", &G::spawnPoint, kFieldAttrPublic);
    builder.Field("heroWalks", &G::heroWalks, kFieldAttrPublic).Field("clearHeroTokens", &G::clearHeroTokens, kFieldAttrPublic);
    builder.Field("fadeOutSeconds", &G::fadeOutSeconds, kFieldAttrPublic).Field("fadeInSeconds", &G::fadeInSeconds, kFieldAttrPublic);
    // Registered without the public attribute that the fields above carry: these two are run-time
    // state, not settings of the gate.
    builder.Field("entered", &G::entered).Field("state", &G::state);
    // GateStateChangedText keeps its text in these statics, so the type must declare them.
    builder.Statics<MapGateStatics>();
    builder.StaticField("stateChanged", &MapGateStatics::stateChanged);
    builder.Method("Enter", &G::Enter, kGamePublic).Method("SetOpen", &G::SetOpen, kGamePublic);
    builder.Method("SetState", &G::SetState, kGamePublic);
    // This handler and the next are registered under the message's name, not the C++ method's,
    // since a message finds its receiver by name.
    builder.Method(WorldMessage("ActorFlagChanged"), &G::OnActorFlagChanged, kGamePublic);
    builder.Method(WorldMessage("RequirementsChanged"), &G::OnRequirementsChanged, kGamePublic);
    builder.Method("SetOpenFrom", &G::SetOpenFrom, kGamePublic).Method("IsOpen", &G::IsOpen, kGamePublic);
    builder.Method("PlayArrival", &G::PlayArrival, kGamePublic);
}

void AddMapGateClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<MapGate>();
}

// Fills only the gate entries and leaves the rest of the table alone. The functions are private to
// this file, so other files reach them through these pointers.
void InstallMapGateEntries(GameWorldServices& table)
{
    table.setGateValues = &WorldSetGateValues;
    table.readGateValues = &WorldReadGateValues;
    table.registerGate = &WorldRegisterGate;
    table.gateCount = &WorldGateCount;
    table.gateAt = &WorldGateAt;
    table.describeGate = &WorldDescribeGate;
    table.gateArrive = &WorldGateArrive;
}

// A separate table from the one above: through it an arrival relay can set a gate's open flag
// without knowing the MapGate type.
void InstallMapGateRelayReceiver(ArrivalRelayReceivers& receivers)
{
    receivers.gateSetOpenFrom = &RelayGateSetOpenFrom;
}
