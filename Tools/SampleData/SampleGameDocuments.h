// The game's documents in the sample data's resources, made by the data
// builder's writers: the level file "LevelFiles/Level1" (a hero, two towers,
// a map gate to level 2 needing the first tower, water, a story piece, a
// story teller of story 1 and a free item) and the data tables under
// "Texts/" (levels 1 and 2 in group 1 of 12 collectables, whose first level
// is 101, and groups 2 to 9 of none yet; story 1 of two lines, texts in four
// languages with the title "Quarn" and the front scenes' keys, a grouped table of
// two sets and the JSON texts with "level.count" = "Level {0} of {1}"), and
// the sample level's file, level 101 (levels 101 and 102 are in group 1):
// the game's hero far to the right, a gate, a hero station, a save point, a
// level mechanism, a show-hide pair and a storyteller further right and five items of the sample's item prefabs (SampleLevelItems) in the
// on-screen camera's lower-right quarter, and an enter-trigger gate to level
// 102 right of them all; and the second level's file, level 102: the hero,
// gate 1, back to level 101, whose spawn point is known, and a result screen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Resource path (lower case, as the resource manager keys them) and text.
std::vector<std::pair<std::string, std::string>> SampleGameDocuments();

// The sample level's id, its item prefabs' names and where its items sit
// (world units, the item's centre; each item is half a unit wide, its
// sprite's quadrants a quarter unit):
//   the mover at (-0.75, -1.25), moved by (0.5, 0, 0) to (-0.25, -1.25);
//   a plain item at (0.25, -1.25); one turned 90 degrees at (0.75, -1.25);
//   one mirrored (scale_x -1) at (0.75, -1.75); one scaled 0.5 at
//   (0.75, -2.25).
inline constexpr int kSampleLevelId = 101;
extern const char* const kSampleItemPrefabName;   // "QuadrantItem"
extern const char* const kSampleMoverPrefabName;  // "QuadrantMover"
// The level's props, far to the right of every camera: a spinner (the
// game's Rotator) at (20, 0), a stretched sprite of scale y 3 tiled into
// a column (the game's SpriteColumnTiler) at (22, 0), and a flag (the
// game's ActorFlag with no ids, beside the sample's SampleFlagWatcher) at
// (24, 0).
extern const char* const kSampleSpinnerPrefabName;  // "PropSpinner"
extern const char* const kSampleColumnPrefabName;   // "PropColumn"
extern const char* const kSampleFlagPrefabName;     // "PropFlag"
// The level's hero (the game's Hero and HeroMotor on a 2D body, on the hero
// layer and tagged as the hero, with a 0.6 x 1 solid box and a trigger
// circle of radius 0.3, both stored off, its rig the game's skeleton form
// over the hero's skeleton), listed at (24, 0); the builder moves it to the
// save's resume point when the save has one. The first picture, which
// builds the same level, keeps its colliders off (its own scene hero stands
// at that point); the level run switches them on.
extern const char* const kSampleHeroPrefabName;     // "LevelHero"
inline constexpr float kSampleHeroBoxWidth = 0.6f;
inline constexpr float kSampleHeroBoxHeight = 1.0f;
inline constexpr float kSampleHeroAreaRadius = 0.3f;
// The ground the level run's hero walks on into the enter gate:
// "LevelGround", a 20 x 1 solid box, at (80, -1), under the gate, its top at
// the hero's feet.
extern const char* const kSampleGroundPrefabName;  // "LevelGround"
inline constexpr float kSampleGroundWidth = 20.0f;
inline constexpr float kSampleGroundY = -1.0f;
// The level's water, far to the left of every camera (SampleWater.h): a
// water line of 20 nodes (the game's WaterLine) at (-30, -3), a waterfall
// (the game's Waterfall) at (-34, -3) pouring into it, and a flock of birds
// (the game's SpriteFlipWander) at (-26, 4).
extern const char* const kSampleWaterLinePrefabName;  // "PropWaterLine"
extern const char* const kSampleWaterfallPrefabName;  // "PropWaterfall"
extern const char* const kSampleFlockPrefabName;      // "PropFlock"
// The level's splash prop, at the water line's surface: the game's splash
// emitter over a box on the splash layer.
extern const char* const kSampleSplashPrefabName;     // "PropSplash"
// The level's gate (the game's MapGate and MapGateTrigger over a 2 x 2
// trigger box, drawing nothing) at (30, 0), far right of every camera and
// of the hero: gate 1, leading to gate 1 of level 102, open. Its area waits
// for the level's GatesOpened, which the sample does not post.
extern const char* const kSampleGatePrefabName;     // "LevelGate"
inline constexpr float kSampleGateX = 30.0f;
inline constexpr int kSampleGateTargetLevel = 102;
// The level's hero station (the game's HeroStation with its lift, a
// TogglePropController, drawing nothing) at (36, 0), right of the gate: end A
// where it stands, end B 0.35 above, its stand point 0.25 to the right.
// The sample sends the empty lift to end B once the level is built.
extern const char* const kSampleStationPrefabName;  // "PropStation"
inline constexpr float kSampleStationX = 36.0f;
inline constexpr float kSampleStationLift = 0.35f;
// The size the hints' show animation grows a hint's sign ("Face") to: the
// sample's sprite, a unit across at scale 1.
inline constexpr float kSampleHintFaceScale = 0.6f;
// The hints' controller's default state, which plays nothing.
inline constexpr const char* kSampleHintRestState = "Hidden";
// The level's save point (the game's SavePoint over a 2 x 2 trigger box,
// drawing nothing) at (42, 0), right of the hero station: save node 7 of the level
// file, with its visuals, so that it makes the scene's save marker from
// the game's prefab "Prefabs/SaveMarker" (the game's SaveMarker, drawing
// nothing, far off at (1000, 1000) until a save point is reached).
extern const char* const kSampleSavePointPrefabName;  // "LevelSavePoint"
inline constexpr float kSampleSavePointX = 42.0f;
inline constexpr int kSampleSavePointId = 7;
// The level's mechanism (the game's MechanismMover, drawing nothing) at
// (48, 0), right of the save point: switched on at start (autoActivate), it
// moves up by its offset of 0.5 at the default speed; its group holds none
// of the level's objects and it plays no sound.
extern const char* const kSampleMechanismPrefabName;  // "PropMechanism"
inline constexpr float kSampleMechanismX = 48.0f;
inline constexpr float kSampleMechanismRise = 0.5f;
// The level's show-hide pair (the game's ShowHidePair over a 1 x 1 trigger
// box, its switched collider, and a child panel, its second part; drawing
// nothing) at (54, 0), right of the mechanism, hidden from its start.
extern const char* const kSamplePairPrefabName;  // "PropPair"
inline constexpr float kSamplePairX = 54.0f;
// The level's storyteller (the game's StoryTeller, drawing nothing) at
// (60, 0), right of the pair: story 1 of the story table, set by the level
// builder from the element's story id.
extern const char* const kSampleTellerPrefabName;  // "PropTeller"
inline constexpr float kSampleTellerX = 60.0f;
inline constexpr int kSampleTellerStoryId = 1;
// The level's three hint props right of the storyteller, each a root with the
// game's ActorFlag (its id list empty: set at the level's first save), the
// game's component it shows and the sample's SampleHintWatcher last:
//   "PropStartPose" at (66, 0): the game's AnimatorOnStart over the root's
//   animator (no controller: its plays end in the engine);
//   "PropBlinker" at (68, 0): the game's SpriteBlinker over the root's
//   sprite renderer showing the first picture's sprite;
//   "PropHint" at (70, 0): the game's HintObject over a 1 x 1 trigger box,
//   its child "Sprite" showing the first picture's sprite (hidden from its
//   start) and its child "Other", shown until the flag is set.
extern const char* const kSampleStartPosePrefabName;  // "PropStartPose"
extern const char* const kSampleBlinkerPrefabName;    // "PropBlinker"
extern const char* const kSampleHintPrefabName;       // "PropHint"
inline constexpr float kSampleStartPoseX = 66.0f;
inline constexpr float kSampleBlinkerX = 68.0f;
inline constexpr float kSampleHintX = 70.0f;
// The level's enter-trigger gate (the game's MapGate and MapGateEnterTrigger
// over a 1 x 2 trigger box, drawing nothing) at (80, 0), right of the hint
// props, far right of every camera and of the hero: gate 2, leading to gate 1
// of level 102, open. The hero's trigger area entering it enters the gate.
extern const char* const kSampleEnterGatePrefabName;  // "LevelEnterGate"
inline constexpr float kSampleEnterGateX = 80.0f;
inline constexpr int kSampleEnterGateId = 2;

// Level 101's camera set-up, drawing nothing, listed after its gates and
// its ground:
// "LevelCameraBounds" at (0, 0), the level's background camera (its camera
// off: the sample has no background to show) with the game's ComponentRefs
// and CameraBoundsTrigger, the level 10548 x 1536 pixels, so the main
// camera follows the hero from x 0 to x 85 (past the enter gate) at y 0;
// "LevelScreenAnchor" at (0, 0), the game's ScreenEdgeAnchor at the screen's
// top-right corner (index 2). Both scripts are stored off: the first
// picture, which builds the same level, has no main camera and no tagged
// hero; the level run switches them on once it has both, the anchor under
// its camera.
extern const char* const kSampleCameraBoundsPrefabName;  // "LevelCameraBounds"
extern const char* const kSampleScreenAnchorPrefabName;  // "LevelScreenAnchor"
inline constexpr float kSampleLevelWidth = 10548.0f;
inline constexpr float kSampleLevelHeight = 1536.0f;
inline constexpr int kSampleScreenAnchorIndex = 2;

// The second level, 102 (group 1, as 101): its scene prefab
// "Levels/Level102" holds a background, a child "Background" showing the
// first picture's red sprite 40 times its size at z 5, behind the level,
// which level 101's empty root lacks. Its file lists the game's hero at
// (0, 0) and gate 1 (the game's MapGate and MapGateTrigger over a 1 x 2
// trigger box, drawing nothing, with a child "SpawnPoint" 1.5 left of it and
// a child "WalkPanel" there holding the game's LevelIntroPanel, whose far
// point is the gate) at (3, 0), leading to gate 2 of level 101, open: a hero
// arriving through gate 1 walks in from the gate over 1.5 s and stands at
// (1.5, 0). It also lists the result screen, the information panel and
// the lesson below.
inline constexpr int kSampleSecondLevelId = 102;
extern const char* const kSampleArrivalGatePrefabName;  // "ArrivalGate"
extern const char* const kSampleGateWalkPanelName;     // "WalkPanel"
inline constexpr float kSampleArrivalGateX = 3.0f;
inline constexpr float kSampleSpawnOffsetX = -1.5f;
inline constexpr float kSampleBackgroundScale = 40.0f;
inline constexpr float kSampleBackgroundZ = 5.0f;
// Level 102's result screen (the game's ShowBySaveFlag with its children
// "A", "B", holding an animator, and "C", all hidden from their start, then
// the sample's SampleResultWatcher; drawing nothing) at (-20, 0), far left
// of every camera. The sample's save has not every item, so it shows C.
extern const char* const kSampleResultPrefabName;  // "PropResult"
inline constexpr float kSampleResultX = -20.0f;
// Level 102's information panel (a canvas group under the game's
// RegisteredFader, starting hidden, with the sample's SampleFaderWatcher,
// which shows it when the hero arrives through gate 1; drawing nothing) at
// (-25, 0), far left of every camera.
extern const char* const kSampleFaderPanelPrefabName;  // "InfoPanel"
inline constexpr float kSampleFaderPanelX = -25.0f;
// Level 102's lesson (the game's LevelDirectorC with its two hint pairs,
// four canvas groups, carrier and target sprite, then the sample's
// SampleDirectorWatcher; drawing nothing) at (-30, 0), far left of every
// camera: its first hint shows 0.2 s after the hero arrives.
extern const char* const kSampleDirectorPrefabName;  // "PropDirector"
inline constexpr float kSampleDirectorX = -30.0f;
// Level 102's enter-button trigger (a root with the sample's
// SampleEnterButtonWatcher over the child "EnterArea": a 1 x 2 trigger box
// and the game's EnterButtonTrigger with the text key kSampleEnterButtonKey
// and its button, the child "EnterButton"; drawing nothing) at (6, 0), right
// of the arrival gate. The save marks no level in this game, so the trigger
// deactivates itself at start.
extern const char* const kSampleEnterButtonPrefabName;  // "LevelEnterButton"
extern const char* const kSampleEnterButtonKey;         // "notice.door"
inline constexpr float kSampleEnterButtonX = 6.0f;
// Level 102's tower, destination and footboard, drawing nothing, at
// (60, 0), far right of every camera. The tower's prefab is a root with the
// game's WorldTouchController (no piece: it makes no tokens), its
// HolderGroup (group 1 stored) and the sample's SampleLevelElementsWatcher;
// the others are roots with the game's LevelDestination and Footboard
// (value 0 stored). The level file gives the tower UID 5, link A 3, 2 lights
// of state 1, option value 4, link B 6 and holder 4, the destination the
// value 7 and the footboard -2.
extern const char* const kSampleTowerPrefabName;        // "LevelTower"
extern const char* const kSampleDestinationPrefabName;  // "LevelDestination"
extern const char* const kSampleFootboardPrefabName;    // "LevelFootboard"
inline constexpr float kSampleLevelElementsX = 60.0f;
// The unique ID of the bundle's sorting layer "Top" (after Default), where
// a hiding tutorial hint's canvas goes.
inline constexpr uint32_t kSampleTopSortingLayerId = 1;
// The menu run's two taps on the menu panel's close button (frames of its
// 1/60 s step): 0.5 s after the panel shows, and about 2 s after it.
inline constexpr int32_t kSampleMenuFirstTapFrame = 46;
inline constexpr int32_t kSampleMenuSecondTapFrame = 136;
// The handover run's press of the HUD's button B (once the tokens the hero
// gathered have reached its piece) and its release 0.8 s later (once the
// carrier's take animation has dropped the holder), frames of its 1/60 s
// step.
inline constexpr int32_t kSampleHandoverPressFrame = 120;
inline constexpr int32_t kSampleHandoverReleaseFrame = 168;

// The build's name in the streaming assets' version file.
inline constexpr const char* kSampleVersionBuildName = "Sample build 1";

// The level run's design size: the run command's headless frames and the
// reference size of the level runs' UI canvases, which a window of twice
// the size (960 x 640) scales up.
inline constexpr float kSampleDesignWidth = 480.0f;
inline constexpr float kSampleDesignHeight = 320.0f;

// The level run's touch timeline ("level-touches.txt"): the frame the HUD's
// button A is pressed in, once the double tap has run the hero to the
// holder, how many frames it is held, the frame the touch that walks the
// hero into the station's zone begins in, the frame the touch that walks it
// off the risen lift into the enter gate begins in, once the station has
// let it off, and the frame the hero arrives in level 102 in (on the run's
// 1/60 s frame step), from which that level's taps are timed; the run
// plays kSampleLevelRunFrames frames, time enough for level 102's passage.
inline constexpr int kSampleLevelTouchButtonA = 200;
inline constexpr int kSampleLevelTouchButtonAHeld = 60;
inline constexpr int kSampleLevelTouchWalk = 319;
inline constexpr int kSampleLevelTouchStepOff = 623;
inline constexpr int kSampleLevelArrivalFrame = 696;
inline constexpr int kSampleLevelRunFrames = 1146;
