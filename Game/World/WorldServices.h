// The gameplay world's start-up: its classes join "Game.dll", and its part
// of the game core's tables (GameServices.h) is installed: so far the level
// controller's entries (the controller made on first use, progress commits,
// level objects by id and in order, the level's start, its hero, the hero's
// control, the touch targets' class-wide switch, the level's bonus count
// and completion), the token holders' entries, the hero's (Hero.h), the
// actor flags' readers and the gates' requirement lists.
#pragma once

// Once, before the runtime loads "Game.dll" (with the game's behaviours,
// whose callback type the touch targets use).
void RegisterGameWorld();
// Installs the world's table; the table stays installed for the process.
void InstallGameWorldServices();
// The world's table, for callers that extend a copy of it (tests).
const struct GameWorldServices& GameWorldServiceTable();
