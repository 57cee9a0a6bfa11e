#include "Game/World/ReactionEntries.h"

#include "Game/Core/GameServices.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/FlagMovers.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/Props/CircleSensors.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace
{
bool ReadRequirementList(ManagedObject* object, int32_t* count, int32_t* metCount, bool* allMet)
{
    RequirementList* list = mr::As<RequirementList>(object);
    if (list == nullptr)
        return false;
    *count = list->Count();
    *metCount = list->CountSatisfied();
    *allMet = list->AllSatisfied().IsTrue();
    return true;
}

bool RequirementEntryMet(ManagedObject* object, int32_t index)
{
    RequirementList* list = mr::As<RequirementList>(object);
    return list != nullptr && list->IsSatisfied(index).IsTrue();
}

bool ReadHintZoneFlag(ManagedObject* zone, bool* active)
{
    TimedEnablerFlagReader reader = GetTimedEnablerFlagReader();
    return reader != nullptr && reader(zone, active);
}

void HeroEnterActionPose(ManagedObject* object)
{
    if (Hero* hero = mr::As<Hero>(object))
        hero->EnterActionPose();
}

void HeroLeaveActionPose(ManagedObject* object)
{
    if (Hero* hero = mr::As<Hero>(object))
        hero->LeaveActionPose();
}

bool GateTargetLevel(ManagedObject* object, int32_t* levelId)
{
    MapGate* gate = mr::As<MapGate>(object);
    if (gate == nullptr)
        return false;
    *levelId = gate->targetLevelId;
    return true;
}

void EnterGate(ManagedObject* object)
{
    if (MapGate* gate = mr::As<MapGate>(object))
        gate->Enter();
}

void ActivateTimedSensor(ManagedObject* object)
{
    if (CircleSensorObjectTimed* sensor = mr::As<CircleSensorObjectTimed>(object))
        sensor->Activate();
}

// The level-id tag's sensor: the timed circle sensor on its object.
bool MarkTimedSensorDone(QuarnEngine::GameObject* object)
{
    if (!LevelObjectAlive(object))
        return false;
    CircleSensorObjectTimed* sensor = object->GetComponent<CircleSensorObjectTimed>();
    if (!LevelObjectAlive(sensor))
        return false;
    sensor->MarkCompleted();
    return true;
}

// The hint zone a panel names: the zone itself, or the zone on the named
// component's object.
HintZone* HintZoneOf(ManagedObject* object)
{
    if (!LevelObjectAlive(object))
        return nullptr;
    if (HintZone* zone = mr::As<HintZone>(object))
        return zone;
    QuarnEngine::Component* component = mr::As<QuarnEngine::Component>(object);
    HintZone* zone = component != nullptr ? component->GetComponent<HintZone>() : nullptr;
    return LevelObjectAlive(zone) ? zone : nullptr;
}

// Solved is the zone's on state: it moves to its on spot, and while it is on
// the timed enabler's signal shows no hint.
void HintZoneSetSolved(ManagedObject* object, bool solved)
{
    if (HintZone* zone = HintZoneOf(object))
        zone->SetState(Bool::From(solved));
}

// A world piece taken out of play: its coroutines stopped, its highlight,
// preview, effect and marker off, its solved sign faded out over 0.5 s and
// its touch switched off.
void LevelObjectDeactivate(ManagedObject* object)
{
    WorldTouchController* controller = mr::As<WorldTouchController>(object);
    if (LevelObjectAlive(controller))
        controller->ResetState();
}

// A story piece's parts are its tap and detection areas' colliders and its
// character's child colliders: off while the piece pauses, the two areas on
// again after it.
void StoryPieceSetParts(ManagedObject* object, bool enabled)
{
    StoryPiece* piece = mr::As<StoryPiece>(object);
    if (!LevelObjectAlive(piece))
        return;
    if (enabled)
        piece->EnableInteraction();
    else
        piece->DisableInteraction();
}

// A numbered state of the character is its numbered reaction (1, else 2),
// played once with the idle loop queued after it.
void StoryPieceSetCharacterState(ManagedObject* object, int32_t state)
{
    StoryPiece* piece = mr::As<StoryPiece>(object);
    if (!LevelObjectAlive(piece) || !LevelObjectAlive(piece->character))
        return;
    RigCharacterController* rig = piece->character->rig;
    if (LevelObjectAlive(rig))
        rig->React(state);
}
}  // namespace

void InstallReactionEntries(GameWorldServices& table)
{
    table.readRequirementList = &ReadRequirementList;
    table.requirementEntryMet = &RequirementEntryMet;
    table.readHintZoneFlag = &ReadHintZoneFlag;
    table.heroEnterActionPose = &HeroEnterActionPose;
    table.heroLeaveActionPose = &HeroLeaveActionPose;
    table.gateTargetLevel = &GateTargetLevel;
    table.enterGate = &EnterGate;
    table.activateTimedSensor = &ActivateTimedSensor;
    table.markTimedSensorDone = &MarkTimedSensorDone;
    table.hintZoneSetSolved = &HintZoneSetSolved;
    table.levelObjectDeactivate = &LevelObjectDeactivate;
    table.storyPieceSetParts = &StoryPieceSetParts;
    table.storyPieceSetCharacterState = &StoryPieceSetCharacterState;
}
