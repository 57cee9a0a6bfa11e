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
//   findChildLayout …   the slot layout (SlotChildLayout) on an object and
//   childLayout…        its operations: Add → AddPiece, AddAtOrigin →
//                       AddPieceCentered, PopFirst → TakeFirst, SlotHome →
//                       GetSlotPosition; the layout has no anchor (null)
//
//   findTextLabel …     the UI layer's components: the label (Text) and its
//                       text, a graphic's colour (CanvasGraphic), the first
//                       graphic of an object, an image's sprite (its refresh
//                       after a set), a rect's size and anchored position,
//                       the content size fitter's vertical mode and an
//                       immediate layout rebuild, the canvas scaler's
//                       reference pixels per unit, a button's interactable
//                       switch (GameUiRows.cpp); each is false or null for
//                       an object without the component
//
//   findTutorialHint …  the tutorial hints (TutorialHint, TutorialHintVariant):
//                       found on an object, shown, hidden (resetLayer is
//                       Hide's raiseToTop), busy, the variant's board button
//                       (SetExtraShown) and WaitUntilIdle's coroutine
//
//   findGateWalkPanel … the walk-through panel (LevelIntroPanel) among a
//   playGateWalk …      gate's children, its gate walk and its completion
//                       callback (Panels/LevelIntroPanel.h)
//
// InstallGameUiServices also installs the visuals' volume slider access
// over the UI layer's Slider value, and the world's water access over the
// level scroller (its rise distance the water's vertical offset, its level
// id), which the level builder configures and the exporter reads.
//
// RegisterGameUi adds the game UI's classes to "Game.dll" (with the world's
// and the visuals'); InstallGameUiServices puts the table in place (the
// player's assembly registration does both); the other rows of the table
// stay empty. Main thread only.
#pragma once

#include <cstdint>

struct GameUiServices;

namespace QuarnEngine
{
struct Behaviour;
struct Component;
struct GameObject;
struct Transform;
}
struct ManagedObject;
namespace mr
{
class AssemblyBuilder;
}

// The table installed (the same table each call).
const GameUiServices& GameUiTable();
void InstallGameUiServices();
void RegisterGameUi();

// The rows, for tests.
QuarnEngine::Behaviour* GameUiCurrentEventSystem();
int GameUiRaycastHitCount(QuarnEngine::Behaviour* eventSystem, float x, float y);
ManagedObject* GameUiFindChildLayout(QuarnEngine::GameObject* object);
// The component rows (GameUiRows.cpp) written into a table, and the
// slider access.
void FillGameUiComponentRows(GameUiServices& table);
// The rows of the text and hint bubbles, the popup panel and the typed
// text label (Bubbles/BubbleRows.cpp), and their classes; the text bubble
// a story finds (the first of the scene whose owner id is 0 or the story's).
void FillGameUiBubbleRows(GameUiServices& table);
void AddGameUiBubbleClasses(mr::AssemblyBuilder& assembly);
ManagedObject* GameUiFindTextBubble(int32_t storyId);
struct VolumeSliderAccess;
const VolumeSliderAccess& GameUiSliderAccess();
