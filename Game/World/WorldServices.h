// The gameplay world's start-up: its classes join "Game.dll", and its part
// of the game core's tables (GameServices.h) is installed: so far the level
// controller's entries (the controller made on first use, progress commits,
// level objects by id and in order, the level's start, its hero, the hero's
// control, the touch targets' class-wide switch, the level's bonus count
// and completion), the token holders' entries, the hero's (Hero.h), the
// actor flags' readers, the gates' requirement lists, the map gates (the
// level builder's values, registration, look-ups and arrival), the save
// points (the save manager's node facts, the level builder's values) and
// the level exporter's kinds and records of the hero, the map gates, the save
// points and the water (the interface's level scroller, SetWorldWaterAccess);
// and the arrival relays' receivers built so far (the map gate's, the hero
// station's, the save point's and the circle sensor's); the overlap
// sensor's pick as the switch objects' placing step; beside it the hero's
// piece table (HeroParts.h) over its gathering piece (LinkedPiece.h) and its
// form table over the visuals' forms and carrier (HeroVisualParts.h), whose
// level entries (the spawned item's flag, rise, id and registration) are in
// the world's table too.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// Once, before the runtime loads "Game.dll" (with the game's behaviours,
// whose callback type the touch targets use, and the UI layer's
// "QuarnEngine.UI.dll", whose event trigger and UI component the world's
// classes build on: it must load before "Game.dll").
void RegisterGameWorld();
// Installs the world's table, the relays' receivers, the hero's piece and
// form tables, the overlap sensor's pick and the hints' reader of the timed
// enablers' flags; they stay installed for the process.
void InstallGameWorldServices();

// The level's water is the interface's level scroller (above the world): the
// interface installs how the world's table writes and reads its vertical
// offset and level id, and which objects carry one. Null removes it; while
// none is installed the world's table knows no water.
struct WorldWaterAccess
{
    bool (*setValues)(QuarnEngine::GameObject* object, float verticalOffset, int32_t levelId);
    bool (*readValues)(QuarnEngine::GameObject* object, float* verticalOffset, int32_t* levelId);
};
void SetWorldWaterAccess(const WorldWaterAccess* access);
// The world's table, for callers that extend a copy of it (tests).
const struct GameWorldServices& GameWorldServiceTable();
// The arrival relays' receivers (ArrivalRelays.h).
const struct ArrivalRelayReceivers& GameWorldRelayReceivers();
