// The level file's towers, destination and footboards as the world keeps
// them, and the level builder's and exporter's calls for them.
//
// A tower is a touchable level object (WorldTouchController): the builder
// writes its values onto the holder's own fields, in the order both keep
// them: the UID is its `id`, link A its `groupNumber`, the light count its
// `initialTokenCount`, the state code its `initialKind`, the option value
// its `blockLevel`, link B its `signalId`, the option flag `isRequired` and
// the mark flag `isBonus`; it is registered as a level object. Its optional
// HolderGroup names the holder record of the save that the tower shares
// with other levels: the builder destroys it for a holder id below 1, else
// gives it the id. A tower the player placed is made again from the
// carrier's holder prefab ("RisingHolder", the one a handover drops) under
// the level's objects group, marked as made at run time.
//
// LevelDestination and Footboard keep the one value the level file gives
// them. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

struct HolderGroup : QuarnEngine::MonoBehaviour
{
    int32_t groupId;
};

struct LevelDestination : QuarnEngine::MonoBehaviour
{
    int32_t value;
};

struct Footboard : QuarnEngine::MonoBehaviour
{
    int32_t value;
};

QUARN_DECLARE_MANAGED_TYPE(HolderGroup);
QUARN_DECLARE_MANAGED_TYPE(LevelDestination);
QUARN_DECLARE_MANAGED_TYPE(Footboard);

void AddLevelElementClasses(mr::AssemblyBuilder& assembly);

// The holder group's id on a level object's game object; 0 without one.
int32_t HolderGroupIdOf(QuarnEngine::Component* levelObject);

// The exporter's kinds these classes answer (a tower, the destination, a
// footboard), else `otherwise`; and their element records (false when the
// object is none of them or the record is not of its kind).
int32_t LevelElementKindOf(QuarnEngine::GameObject* object, int32_t otherwise);
bool ReadLevelElementValues(QuarnEngine::GameObject* object, ManagedObject* record);

// Installs setTowerValues, setTowerHolder, registerTower, createPlacedTower,
// setDestinationValue and setFootboardValue.
void InstallLevelElementEntries(struct GameWorldServices& table);
