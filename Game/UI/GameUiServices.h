// The game UI's part of the game core's UI table (GameUiServices,
// Game/Core/GameServices.h): what the core reads of the UI layer's event
// system.
//
//   currentEventSystem  the UI layer's current event system; while there
//                       is none, the last one that was current as long as
//                       it still exists (disabled, as turning UI input off
//                       leaves it), so that input can be turned on again
//   raycastHitCount     the number of UI elements every active raycaster
//                       hits at a screen point: the event system collects
//                       the hits of a pointer record at the point into a
//                       pooled list
//
// InstallGameUiServices puts the table in place (the player's assembly
// registration does it); the other rows of the table stay empty. Main
// thread only.
#pragma once

struct GameUiServices;

namespace QuarnEngine
{
struct Behaviour;
}

// The table installed (the same table each call).
const GameUiServices& GameUiTable();
void InstallGameUiServices();

// The rows, for tests.
QuarnEngine::Behaviour* GameUiCurrentEventSystem();
int GameUiRaycastHitCount(QuarnEngine::Behaviour* eventSystem, float x, float y);
