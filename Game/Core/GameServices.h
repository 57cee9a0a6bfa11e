// The game core's calls into the game areas above it: the gameplay world,
// the game's visuals and effects, and the game's interface with the UI
// layer. Each area installs its table at start-up (one entry per operation
// the core uses); the core calls through it. While a table or an entry is
// not installed the call answers "none" (null, false, 0, nothing done) and
// the caller takes its none-path, as a missing object would make it.
//
// Objects cross as managed references (components, game objects, cameras);
// each entry's comment says what it takes. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

// What the level state reads of a save node: its id, and the world position
// of its marker and of its facing object with the facing object's local X
// scale (each only when the node has one).
struct GameSaveNodeFacts
{
    int32_t nodeId;
    bool hasMarker;
    float markerX, markerY;
    bool hasFacing;
    float facingX, facingY;
    float facingScaleX;
};

// What the level state reads of a registered level object: its id, its item
// holder (an InteractivePiece, or null), whether it keeps its position, the
// two values the level builder restored onto it, its world position and the
// id of its holder-id component (0 when it has none).
struct GameLevelObjectFacts
{
    int32_t id;
    ManagedObject* holder;
    bool keepsPosition;
    int32_t restoredStateCode;
    int32_t restoredItemCount;
    float x, y;
    int32_t holderId;
};

// What the level controller reads of a registered level object: its id,
// whether it is required and whether it is a bonus object, the blocking
// level from which a blocking collider makes it untouchable, and its world
// position.
struct GameLevelObjectTraits
{
    int32_t id;
    bool isRequired;
    bool isBonus;
    int32_t blockLevel;
    float x, y;
};

// What the level builder writes onto a placed tower, a gate and a
// storyteller, and what it reads of a registered gate.
struct GameTowerValues
{
    int32_t uid;
    int32_t linkA;
    int32_t itemCount;
    int32_t stateCode;
    bool optionFlag;
    int32_t optionValue;
    int32_t linkB;
    bool markFlag;
};

struct GameGateValues
{
    int32_t gateId;
    int32_t targetLevel;
    int32_t targetGate;
    bool triggered;
    bool showEnter;
    float fadeInTime;
    float fadeOutTime;
    // The arrival point's local X scale (1 facing right, -1 facing left).
    float arrivalScaleX;
    bool optionA;
    bool optionB;
};

struct GameStoryTellerValues
{
    int32_t value;
    bool optionB;
    // Negative: the trigger list is disabled; otherwise it holds this id alone.
    int32_t triggerEvent;
    int32_t controlFlag;
    int32_t storyId;
    bool optionA;
};

struct GameGateFacts
{
    int32_t gateId;
    bool optionA;
    QuarnEngine::Transform* arrival;
};

// The kinds of a level object, as the level exporter classifies it by its
// first world component (tested in this order: hero, tower, gate, save
// node, water, destination, footboard, story piece, storyteller); any other
// object is an item.
enum GameLevelElementKind : int32_t
{
    kGameElementItem = 0,
    kGameElementHero,
    kGameElementTower,
    kGameElementGate,
    kGameElementSaveNode,
    kGameElementWater,
    kGameElementDestination,
    kGameElementFootboard,
    kGameElementStoryPiece,
    kGameElementStoryTeller,
};

// The gameplay world.
struct GameWorldServices
{
    // The achievement reporter: reports an achievement id with a progress value.
    void (*reportAchievementProgress)(ManagedString* achievementId, double progress);
    // The hero: empties its carried list; places it at a transform's world
    // position and local scale, storing the flag; its holder's state code and
    // carried count.
    void (*heroClearCarried)(ManagedObject* hero);
    void (*heroPlaceAt)(ManagedObject* hero, QuarnEngine::Transform* place, bool flag);
    int32_t (*heroCarryStateCode)(ManagedObject* hero);
    int32_t (*heroCarriedCount)(ManagedObject* hero);
    // An item holder (InteractivePiece): its state code, its two item counts,
    // and clearing both lists.
    int32_t (*pieceStateCode)(ManagedObject* piece);
    int32_t (*pieceItemCount)(ManagedObject* piece);
    int32_t (*pieceSecondItemCount)(ManagedObject* piece);
    void (*pieceClearItems)(ManagedObject* piece);
    // The running level's controller: made on first use; commits pending
    // progress; finds a level object by id; starts a level; its hero.
    ManagedObject* (*levelController)();
    void (*commitProgress)();
    ManagedObject* (*findLevelObject)(int32_t id);
    void (*beginLevel)();
    ManagedObject* (*getHero)();
    void (*setHero)(ManagedObject* hero);
    void (*setHeroControl)(bool control, bool pointerInput);
    // A gate's arrival at itself.
    void (*gateArrive)(ManagedObject* gate);
    // The class-wide touch switch of the world's touch targets.
    void (*setTouchEnabled)(bool enabled);
    // A save node's facts; false when the object is not a save node.
    bool (*describeSaveNode)(ManagedObject* node, GameSaveNodeFacts* facts);
    // The running level's controller: its item count and done flag, its
    // registered level objects in registration order, and each one's facts
    // (false when the object cannot be read).
    int32_t (*levelItemCount)();
    bool (*levelDone)();
    int32_t (*levelObjectCount)();
    ManagedObject* (*levelObjectAt)(int32_t index);
    bool (*describeLevelObject)(ManagedObject* object, GameLevelObjectFacts* facts);
    // The hero's item holder (an InteractivePiece), or null.
    ManagedObject* (*heroItemHolder)(ManagedObject* hero);
    // The hero's scripted move: takes control from the player and sends its
    // motor to the world point; and whether its motor is still moving.
    // The first flag gives control back on arrival; the second, set, turns
    // the hero to face left afterwards (the facing numbers 0 none, 1 left).
    void (*heroScriptedMove)(ManagedObject* hero, bool first, bool second, float x, float y);
    bool (*heroMotorMoving)(ManagedObject* hero);
    // What the hero's animation forms call back: the turn animation ended
    // (the hero flips and its motor goes on); the motor's current speed
    // (world units a second; 0 without a motor).
    void (*heroTurnComplete)(ManagedObject* hero);
    float (*heroMotorSpeed)(ManagedObject* hero);

    // The level's pieces as the level controller and the touch targets drive
    // them (installed with the classes that build them: the hero, the world
    // touch controllers and the registered faders).
    // A level object's traits; false when the object is not a level object
    // (a world touch controller) or is destroyed.
    bool (*readLevelObjectTraits)(ManagedObject* object, GameLevelObjectTraits* traits);
    // A level object's touch target and circle collider together; its
    // collider alone; its touchability; its hint highlight.
    void (*levelObjectSetTouchEnabled)(ManagedObject* object, bool enabled);
    void (*levelObjectSetColliderEnabled)(ManagedObject* object, bool enabled);
    void (*levelObjectSetTouchable)(ManagedObject* object, bool touchable);
    void (*levelObjectSetHintHighlight)(ManagedObject* object, bool on);
    // Whether a game object carries a world touch controller.
    bool (*carriesLevelObject)(QuarnEngine::GameObject* object);
    // A registered item's id (a registered fader); 0 when it cannot be read.
    int32_t (*registeredItemId)(ManagedObject* item);
    // The hero's player control, its pointer input, its motor's stop and its
    // hint highlight.
    void (*heroSetControl)(ManagedObject* hero, bool control);
    void (*heroSetPointerInput)(ManagedObject* hero, bool on);
    void (*heroStopMotor)(ManagedObject* hero);
    void (*heroSetHintHighlight)(ManagedObject* hero, bool on);
    // An actor flag's state; false when the object is not a live actor flag.
    bool (*readActorFlag)(ManagedObject* object, bool* isSet);
    // --- The level builder's calls ---
    // The level scene's level-size component: false when the scene has none.
    bool (*levelSize)(QuarnEngine::GameObject* levelScene, float* width, float* height);
    // The level scene's variant list: -1 without one, else its entry count;
    // an entry's key; an entry's root and listed objects shown or hidden.
    int32_t (*variantCount)(QuarnEngine::GameObject* levelScene);
    int32_t (*variantKey)(QuarnEngine::GameObject* levelScene, int32_t index);
    void (*setVariantActive)(QuarnEngine::GameObject* levelScene, int32_t index, bool active);
    // The first hero component on an object, or null.
    ManagedObject* (*findHero)(QuarnEngine::GameObject* object);
    // Each writes the values onto the first component of its kind on the
    // object and answers that component (or true); null (false) when the
    // object has none, nothing written.
    ManagedObject* (*setTowerValues)(QuarnEngine::GameObject* object, const GameTowerValues* values);
    ManagedObject* (*setGateValues)(QuarnEngine::GameObject* object, const GameGateValues* values);
    bool (*setSaveNodeValues)(QuarnEngine::GameObject* object, int32_t nodeId, bool optionA, bool optionB);
    bool (*setWaterValues)(QuarnEngine::GameObject* object, float verticalOffset, int32_t levelId);
    bool (*setDestinationValue)(QuarnEngine::GameObject* object, int32_t value);
    bool (*setStoryPieceKey)(QuarnEngine::GameObject* object, ManagedString* key);
    bool (*setStoryTellerValues)(QuarnEngine::GameObject* object, const GameStoryTellerValues* values);
    bool (*setFootboardValue)(QuarnEngine::GameObject* object, int32_t value);
    // A gate's requirement list: null disables it, else its entries become
    // the array (RequirementData records, each sharing its id array).
    void (*setGateRequirements)(ManagedObject* gate, ManagedObject* requirements);
    // A tower's holder component: an id below 1 destroys it, else it takes the id.
    void (*setTowerHolder)(ManagedObject* tower, int32_t holderId);
    // Registration with the running level: a tower as a level object, a gate.
    void (*registerTower)(ManagedObject* tower);
    void (*registerGate)(ManagedObject* gate);
    // The running level's gates in registration order and each one's facts.
    int32_t (*gateCount)();
    ManagedObject* (*gateAt)(int32_t index);
    bool (*describeGate)(ManagedObject* gate, GameGateFacts* facts);
    // A registered level object's restored item count and state code.
    void (*setLevelObjectState)(ManagedObject* object, int32_t itemCount, int32_t stateCode);
    // A tower the player placed: made from the tower prefab under the
    // objects group at the world point, marked as placed, given the UID.
    ManagedObject* (*createPlacedTower)(float x, float y, int32_t uid);
    // --- The level exporter's calls ---
    // A level object's kind (GameLevelElementKind).
    int32_t (*levelElementKind)(QuarnEngine::GameObject* object);
    // Writes the object's own values into the element record of its kind
    // (the level document's record: its kind's members only, as the level
    // builder would set them back; a tower's UID as it stands, -1 included,
    // and its holder's id, 0 without a holder; a storyteller's trigger the
    // first id of its enabled, non-empty list, else -1); false when the
    // object cannot be read.
    bool (*readLevelElement)(QuarnEngine::GameObject* object, ManagedObject* record);
    // A map gate's values as the level builder would set them back, its
    // arrival point's local X and Y (0 without one) and its requirement
    // entries as RequirementData records sharing their id arrays (null
    // without a requirement list); false when the object has no map gate.
    bool (*readGateValues)(QuarnEngine::GameObject* object, GameGateValues* values, float* spawnX, float* spawnY,
                           ManagedObject** requirements);
    // The world touch controller on a hit object: false when the object has none; else *canBeTargeted holds its answer.
    bool (*worldTouchControllerAnswer)(QuarnEngine::GameObject* object, bool* canBeTargeted);
    // --- The camera and screen components' calls ---
    // The item ids of the actor flag on an object (the array the flag
    // keeps); null when the object has none.
    ManagedArrayOf<int32_t>* (*actorFlagItemIds)(QuarnEngine::GameObject* object);
    // Whether the object carries a story piece or a storyteller and `data`
    // is such a story component of that same object.
    bool (*isStoryComponentOf)(ManagedObject* data, QuarnEngine::GameObject* object);
    // The level controller's zone order: every registered world piece's
    // touch handling switched by whether it lies in the zone layer.
    void (*applyZoneOrder)(int32_t order);
    // --- The hero's item carrier's calls ---
    // The world touch controller on an object, marked as made at run time
    // (SetCreatedAtRunTime); null when the object has none.
    ManagedObject* (*setCreatedAtRunTime)(QuarnEngine::GameObject* object);
    // The rising holder (TouchDragObject) on a level object's game object:
    // StartRise, StopRise and FadeOutAndExpire; nothing without one.
    void (*startRise)(ManagedObject* levelObject);
    void (*stopRise)(ManagedObject* levelObject);
    void (*fadeOutAndExpire)(ManagedObject* levelObject);
    // The running level's next free object id (NextObjectId); a world touch
    // controller given an id and registered as a level object
    // (RegisterLevelObject).
    int32_t (*nextObjectId)();
    void (*registerLevelObject)(ManagedObject* levelObject, int32_t id);
    // --- The scene reactions', hints' and relays' calls ---
    // A requirement list's entry count, met-entry count and whether all are
    // met: false when the object is no live requirement list (nothing read).
    bool (*readRequirementList)(ManagedObject* list, int32_t* count, int32_t* metCount, bool* allMet);
    // Whether entry i of a requirement list is met (an index out of range
    // logs the list's error and answers false).
    bool (*requirementEntryMet)(ManagedObject* list, int32_t index);
    // The hint-zone message's sender: its active flag (the hero inside);
    // false when the sender is no hint zone.
    bool (*readHintZoneFlag)(ManagedObject* zone, bool* active);
    // A hint zone marked solved: it moves to its solved place and its hint
    // no longer shows.
    void (*hintZoneSetSolved)(ManagedObject* zone, bool solved);
    // A level object (a world touch controller) deactivated: it stops,
    // fades its sprite out over 0.5 s, hides its parts and its touch goes
    // off (WorldTouchController::ResetState).
    void (*levelObjectDeactivate)(ManagedObject* levelObject);
    // The world touch controller on an object marked attached: false when
    // the object carries none.
    bool (*setLevelObjectAttached)(QuarnEngine::GameObject* object);
    // The timed circle sensor on an object: its completed flag set (false
    // when the object has none); a sensor's action performed once.
    bool (*markTimedSensorDone)(QuarnEngine::GameObject* object);
    void (*activateTimedSensor)(ManagedObject* sensor);
    // A story piece: its parts (the colliders of its tap and detection
    // areas; disabling also switches its character's child colliders off)
    // disabled or enabled again; its character switched to the animation of
    // a state number (its numbered reaction: 1, else 2; the idle loop after).
    void (*storyPieceSetParts)(ManagedObject* piece, bool enabled);
    void (*storyPieceSetCharacterState)(ManagedObject* piece, int32_t state);
    // The hero's action pose, entered and left.
    void (*heroEnterActionPose)(ManagedObject* hero);
    void (*heroLeaveActionPose)(ManagedObject* hero);
    // A gate's target level id (false when the object is no gate), and the
    // level change through it.
    bool (*gateTargetLevel)(ManagedObject* gate, int32_t* levelId);
    void (*enterGate)(ManagedObject* gate);
    // A page of the paged text panel: shown or hidden; its text key; the
    // panel's two handlers (parameterless GameAction delegates: the page's
    // completed and closed notifications) attached or detached.
    void (*pageSetShown)(ManagedObject* page, bool shown);
    ManagedString* (*pageTextKey)(ManagedObject* page);
    void (*pageSetHandlers)(ManagedObject* page, ManagedObject* completed, ManagedObject* closed, bool attach);
    // A touchable world object (the touchable events' data): its id and its
    // second-state flag; false when the object is no touchable object.
    bool (*readTouchable)(ManagedObject* touchable, int32_t* id, bool* secondState);
};

// The game's visuals, effects and touch navigation.
struct GameVisualServices
{
    // A coroutine fading a sprite renderer in or out over the seconds.
    ManagedObject* (*fadeSprite)(ManagedObject* spriteRenderer, bool fadeIn, float seconds);
    // Refits a camera's orthographic size to its fitter's width.
    void (*fitOrthoSize)(QuarnEngine::Camera* camera);
    // The particle effect manager: found or made; visible (z 0) or hidden
    // (z -20); every particle system under it played.
    ManagedObject* (*effectManager)();
    void (*setEffectsVisible)(bool visible);
    void (*playAllEffects)();
    // The level builder's scene-wide calls: the main camera's two
    // components that work from the level size disabled; the effect
    // manager told the wide flag and the level view offset.
    void (*disableLevelSizeCameras)();
    void (*setEffectsWide)(bool wide);
    void (*setEffectsOffset)(float x, float y, float z);
    // The sprite fade starter and the sprite fade trigger (components):
    // their sprites shown or hidden at once, or as their fades; nothing for
    // an object of another class.
    void (*fadeStarterShowNow)(ManagedObject* starter, bool show);
    void (*fadeStarterFade)(ManagedObject* starter, bool show);
    void (*fadeTriggerShowNow)(ManagedObject* trigger, bool show);
    void (*fadeTriggerFade)(ManagedObject* trigger, bool show);
    // The sprite flicker (a component): its sprites dimmed to white at
    // alpha 0.1 with a flicker step scheduled after 2 to 5 s; the scheduled
    // step cancelled and its sprites faded back. Nothing for an object of
    // another class.
    void (*spriteFlickerDimAll)(ManagedObject* flicker);
    void (*spriteFlickerLightUp)(ManagedObject* flicker);
};

// The game's interface and the UI layer under it.
struct GameUiServices
{
    // The current UI event system (a Behaviour), or null.
    QuarnEngine::Behaviour* (*currentEventSystem)();
    // The number of interface elements every active raycaster hits at the
    // screen point, through the event system's raycast of a pointer there.
    int32_t (*raycastHitCount)(QuarnEngine::Behaviour* eventSystem, float x, float y);
    // The shared screen overlay: shown (its count up) and hidden (down, not below 0).
    void (*showScreenOverlay)();
    void (*hideScreenOverlay)();
    // The notice's camera binder shows the localised text of a key.
    void (*showNoticeText)(ManagedObject* binder, ManagedString* key);
    // The shared popup panel, made from its prefab when it does not exist.
    void (*ensurePopupPanel)();
    // Clears the class-wide flag of the text bubbles.
    void (*clearTextBubbles)();
    // The text label (the UI layer's text component) on a component's
    // object, or null; and setting a label's text.
    ManagedObject* (*findTextLabel)(QuarnEngine::Component* owner);
    void (*setLabelText)(ManagedObject* label, ManagedString* text);
    // The reference pixels per unit of the canvas scaler on a component's
    // object (false when it has none); and setting the size of the
    // component's rectangle.
    bool (*canvasPixelsPerUnit)(QuarnEngine::Component* owner, float* pixelsPerUnit);
    void (*setRectSize)(QuarnEngine::Component* owner, float width, float height);
    // A UI graphic's colour through its colour property: false when the
    // object is not a live graphic (nothing read or written). Setting a
    // changed colour marks the graphic for a rebuild.
    bool (*graphicColor)(QuarnEngine::Component* graphic, QuarnEngine::Color* color);
    bool (*setGraphicColor)(QuarnEngine::Component* graphic, QuarnEngine::Color color);
    // The sorted child layout of an interactive piece: the layout component
    // on the piece's object, or null (then the piece has no layout). Add
    // parents a token to the next slot in turn (the slot count modulo),
    // AddAtOrigin also puts it at the slot's origin; Clear forgets the
    // placed tokens without moving them; the slot count, slot i's transform,
    // the anchor (null without one) and slot i's home, the local position
    // recorded when the layout woke (zero when i is not below the count).
    ManagedObject* (*findChildLayout)(QuarnEngine::GameObject* object);
    void (*childLayoutAdd)(ManagedObject* layout, QuarnEngine::Component* token);
    void (*childLayoutAddAtOrigin)(ManagedObject* layout, QuarnEngine::Component* token);
    void (*childLayoutClear)(ManagedObject* layout);
    int32_t (*childLayoutSlotCount)(ManagedObject* layout);
    QuarnEngine::Transform* (*childLayoutSlot)(ManagedObject* layout, int32_t index);
    QuarnEngine::Transform* (*childLayoutAnchor)(ManagedObject* layout);
    void (*childLayoutSlotHome)(ManagedObject* layout, int32_t index, float* x, float* y, float* z);
    // Whether the level scroller is moving (false when there is none).
    bool (*levelScrolling)();
    // Hides the world hint bubble (a 0.2 s fade when it is shown).
    void (*hideHintBubble)();
    // The vertical fit mode of the content size fitter on a UI element's
    // object (false when it has none); the element's layout brought up to
    // date at once.
    bool (*setVerticalFit)(QuarnEngine::Component* element, int32_t mode);
    void (*refreshLayout)(QuarnEngine::Component* element);
    // A UI element's rect: its size delta and its anchored position (false
    // when the element has no rect transform); setting the anchored position.
    bool (*rectSizeDelta)(QuarnEngine::Component* element, float* width, float* height);
    bool (*anchoredPosition)(QuarnEngine::Component* element, float* x, float* y);
    void (*setAnchoredPosition)(QuarnEngine::Component* element, float x, float y);
    // The scene loader's fade overlay: a game object of the name with a
    // canvas in screen-space overlay mode (0) of the sorting order, parented
    // to the transform keeping its world position (the object, or null);
    // a game object of the name with a UI image, parented to the canvas's
    // object, anchored at (0, 0) with the size in pixels (the image, or
    // null); and the image's colour.
    QuarnEngine::GameObject* (*makeOverlayCanvas)(ManagedString* name, QuarnEngine::Transform* parent, int32_t sortingOrder);
    QuarnEngine::Component* (*makeOverlayImage)(ManagedString* name, QuarnEngine::GameObject* canvas, float width, float height);
    void (*setImageColor)(QuarnEngine::Component* image, QuarnEngine::Color color);
    // A UI image's current sprite (null without one, or when the component
    // is no live image); setting its sprite, followed by the image's
    // refresh.
    ManagedObject* (*imageSprite)(QuarnEngine::Component* image);
    void (*setImageSprite)(QuarnEngine::Component* image, ManagedObject* sprite);
    // The level scroller on the object takes an arrival relay's flag
    // (stored; with the flag set the scroller moves): false when the object
    // carries no level scroller.
    bool (*scrollerApplyRelay)(QuarnEngine::GameObject* object, bool arrived);
    // Shows the world hint bubble with the text (a key of the text table
    // when localize is set) at the world point; the bubble takes the side
    // of the screen half the point lies in.
    void (*showHintBubble)(ManagedString* text, bool localize, float x, float y);
    // A gate's walk-through panel (the interface's level intro panel among
    // the gate object's children), or null when the gate has none. Playing
    // it takes the hero's control, stops its move, puts it at the walk's
    // start and moves it over 1.5 s: entering, from where it stands to the
    // panel's inner point; otherwise from the inner point out to the
    // panel's own position; at the end the hero gets control back in its
    // idle pose and the panel's completion callback, when one is set, is
    // called. The callback is a parameterless delegate (the behaviours'
    // GameAction); null clears it.
    ManagedObject* (*findGateWalkPanel)(QuarnEngine::GameObject* gate);
    void (*playGateWalk)(ManagedObject* panel, bool entering);
    void (*setGateWalkCallback)(ManagedObject* panel, ManagedObject* callback);
    // The first UI graphic on an object, or null.
    QuarnEngine::Component* (*findGraphic)(QuarnEngine::GameObject* object);
    // The button on an object made interactable or not (a selected button
    // that becomes not interactable is deselected): false when the object
    // carries no button.
    bool (*setButtonInteractable)(QuarnEngine::GameObject* object, bool interactable);
    // The tutorial hints a hint object carries (the hero stations' panels):
    // its tutorial hint (variant false) or its hint variant (true), or null
    // when it carries none of that kind. Show plays the hint's show
    // animation and sound and keeps it busy for its 1.0 s transition,
    // nothing when it is shown already; Hide (resetLayer: the canvas back on
    // its front sorting layer first) plays the hide animation and sound and
    // keeps it busy as long, when it is shown; busy is true while either
    // transition runs (callers wait frame by frame while it is). A variant's
    // board button is activated or deactivated; its press boards the hero
    // station the variant belongs to (HeroStation::Board).
    ManagedObject* (*findTutorialHint)(QuarnEngine::GameObject* object, bool variant);
    void (*showTutorialHint)(ManagedObject* hint);
    void (*hideTutorialHint)(ManagedObject* hint, bool resetLayer);
    bool (*tutorialHintBusy)(ManagedObject* hint);
    void (*setHintButtonActive)(ManagedObject* variant, bool active);
    // A coroutine that waits frame by frame while the hint is busy, to be
    // yielded by the caller's coroutine (null: nothing to wait for).
    ManagedObject* (*tutorialHintWaitIdle)(ManagedObject* hint);
    // The sorted child layout's first placed token (null when it holds
    // none), and that token taken out of the placed list (the count one
    // down; null when none).
    QuarnEngine::Component* (*childLayoutFirst)(ManagedObject* layout);
    QuarnEngine::Component* (*childLayoutPopFirst)(ManagedObject* layout);
    // The world's text bubbles, which the story pieces and storytellers
    // tell their lines in: the first bubble of the scene (in the scene
    // search's order) whose owner id is 0 or the story id, or null; its text
    // shown and the bubble hidden (both ignored while it is busy); whether a
    // show or hide runs; its position set to its base position plus (x, 0,
    // 0). The bubbles' class-wide alternation flag, read as 0 or 1, and
    // flipped.
    ManagedObject* (*findTextBubble)(int32_t storyId);
    void (*textBubbleSetText)(ManagedObject* bubble, ManagedString* text);
    void (*textBubbleHide)(ManagedObject* bubble);
    bool (*textBubbleBusy)(ManagedObject* bubble);
    void (*textBubbleSetOffsetX)(ManagedObject* bubble, float x);
    int32_t (*textBubbleAlternateFlag)();
    void (*textBubbleToggleAlternateFlag)();
    // The typed-text label: its text set, its typing started, whether its
    // typing has finished, and the label cleared (hidden). Callers treat a
    // missing entry as a label that has nothing left to type.
    void (*typedLabelSetText)(ManagedObject* label, ManagedString* text);
    void (*typedLabelStartTyping)(ManagedObject* label);
    bool (*typedLabelIsDone)(ManagedObject* label);
    void (*typedLabelClear)(ManagedObject* label);
    // The level scroller (the scroll events' data): its step value and the
    // duration of its move; false when the object is no level scroller.
    bool (*readScroller)(ManagedObject* scroller, float* step, float* duration);
};

// Null removes a table. The tables are not copied: they stay the installer's.
void SetGameWorldServices(const GameWorldServices* services);
void SetGameVisualServices(const GameVisualServices* services);
void SetGameUiServices(const GameUiServices* services);
const GameWorldServices* GetGameWorldServices();
const GameVisualServices* GetGameVisualServices();
const GameUiServices* GetGameUiServices();
