#include "Game/World/ReactionEntries.h"

#include "Game/Core/GameServices.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Props/CircleSensors.h"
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
}
