/*
 * Connects the world's classes and functions to the rest of the game through tables of function
 * pointers. RegisterGameWorld hands over the classes, and InstallGameWorldServices puts the tables
 * in place; these are built once, on first use, and last until the program ends, so the installed
 * pointers stay valid. Most table entries are thin adapters over the level controller. The kind
 * and values of a level object are found by asking the component families in a fixed order, and
 * water is reached through an access table set from outside.
 */
#include "Game/World/ReactionEntries.h"
#include "Game/World/WorldServices.h"

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/HeroVisualParts.h"
#include "Game/World/Pieces/ChannelMover.h"
#include "Game/World/Pieces/HeroEventReactor.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/LevelElements.h"
#include "Game/World/Pieces/LinkedPiece.h"
#include "Game/World/Pieces/StoryStepController.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/World/Gates/ButtonGates.h"
#include "Game/World/Gates/CameraBounds.h"
#include "Game/World/Gates/EventRelays.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/PassageFlags.h"
#include "Game/World/Gates/ReparentOnEvent.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Gates/SavePoint.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Gates/SmallProps.h"
#include "Game/World/Gates/TeleportPoint.h"
#include "Game/World/Gates/TriggerGates.h"
#include "Game/World/Gates/TutorialFades.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Game/World/Hero/CarriedHero.h"
#include "Game/World/Hero/ColliderSwitchObject.h"
#include "Game/World/Hero/FlagMovers.h"
#include "Game/World/Hero/LevelExitTriggers.h"
#include "Game/World/Hero/RegisteredItem.h"
#include "Game/World/Hero/TransformToggle.h"
#include "Game/World/Pieces/HeroMimic.h"
#include "Game/World/Props/AfterimageTrail.h"
#include "Game/World/Props/CircleSensors.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/LevelMechanisms.h"
#include "Game/World/Props/TimedEnabler.h"
#include "Game/World/Props/TweenOnStart.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/Story/CanvasGroupSequence.h"
#include "Game/World/Story/ConditionalHint.h"
#include "Game/World/Story/DropTargetMarker.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Game/World/Story/RigCharacter.h"
#include "Game/World/Story/StoryPiece.h"
#include "Game/World/Story/FinaleButton.h"
#include "Game/World/Story/SpriteComponents.h"
#include "Game/World/Story/TimedShowHide.h"
#include "Game/World/Story/ToggledMoveOnEvent.h"
#include "Game/World/SequenceWorldEntries.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/UIAssembly.h"

namespace
{
// Runs when it is called back with an assembly builder; RegisterGameWorld passes on only its
// address. A new group of world classes needs its own call here to become part of the assembly.
void AddGameWorldClasses(mr::AssemblyBuilder& assembly)
{
    AddLevelControllerClasses(assembly);
    AddRegisteredItemClasses(assembly);
    AddTouchTargetClasses(assembly);
    AddHeroClasses(assembly);
    AddHeroMotorClasses(assembly);
    AddInteractivePieceClasses(assembly);
    AddWorldTouchControllerClasses(assembly);
    AddLevelElementClasses(assembly);
    AddLinkedPieceClasses(assembly);
    AddTouchDragObjectClasses(assembly);
    AddChannelMoverClasses(assembly);
    AddHeroEventReactorClasses(assembly);
    AddAfterimageTrailClasses(assembly);
    AddTransformToggleClasses(assembly);
    AddAchievementReporterClasses(assembly);
    AddSmallPropClasses(assembly);
    AddSpriteComponentClasses(assembly);
    AddActorFlagClasses(assembly);
    AddArrivalRelayClasses(assembly);
    AddTimedShowHideClasses(assembly);
    AddRequirementListClasses(assembly);
    AddEventRelayClasses(assembly);
    AddGateSupportClasses(assembly);
    AddMapGateClasses(assembly);
    AddButtonGateClasses(assembly);
    AddTriggerGateClasses(assembly);
    AddCameraBoundsClasses(assembly);
    AddPassageFlagClasses(assembly);
    AddCarriedHeroClasses(assembly);
    AddTwoEndCarrierClasses(assembly);
    AddHeroStationClasses(assembly);
    AddColliderSwitchObjectClasses(assembly);
    AddSavePointClasses(assembly);
    AddTeleportPointClasses(assembly);
    AddHeroMimicClasses(assembly);
    AddFinaleButtonClasses(assembly);
    AddConditionalHintClasses(assembly);
    AddDropTargetMarkerClasses(assembly);
    AddLevelExitTriggerClasses(assembly);
    AddFlagMoverClasses(assembly);
    AddCircleSensorClasses(assembly);
    AddLevelMechanismClasses(assembly);
    AddCanvasGroupSequenceClasses(assembly);
    AddToggledMoveOnEventClasses(assembly);
    AddShowHidePairClasses(assembly);
    AddReparentOnEventClasses(assembly);
    AddTutorialFadeClasses(assembly);
    AddTimedEnablerClasses(assembly);
    AddTweenOnStartClasses(assembly);
    AddComponentUtilClasses(assembly);
    AddStoryPieceClasses(assembly);
    AddRigCharacterClasses(assembly);
    AddHeroTriggerClasses(assembly);
    AddStoryStepControllerClasses(assembly);
}

// The adapters from here on ask for the controller at each call and keep no pointer to it. They
// also give the table plain signatures, with bool in place of the managed Bool.
ManagedObject* WorldLevelController() { return LevelController::Instance(); }
void WorldCommitProgress() { LevelController::Instance()->CommitProgress(); }
ManagedObject* WorldFindLevelObject(int32_t id) { return LevelController::Instance()->FindLevelObject(id); }
void WorldBeginLevel() { LevelController::Instance()->BeginLevel(); }
ManagedObject* WorldGetHero() { return LevelController::Instance()->GetHero(); }
void WorldSetHero(ManagedObject* hero) { LevelController::Instance()->SetHero(hero); }
void WorldSetHeroControl(bool control, bool pointerInput)
{
    LevelController::Instance()->SetHeroControl(Bool::From(control), Bool::From(pointerInput));
}
void WorldSetTouchEnabled(bool enabled) { TouchTarget::SetInputEnabled(Bool::From(enabled)); }
// The number is the controller's count of solved bonuses, not the size of the object list, which
// WorldLevelObjectCount gives.
int32_t WorldLevelItemCount() { return LevelController::Instance()->GetBonusSolved(); }
bool WorldLevelDone() { return LevelController::Instance()->IsLevelCompleted().IsTrue(); }
// Destroyed objects that are still in the list are counted, so a valid index can still give null
// from WorldLevelObjectAt. Callers that loop up to this count must check each result.
int32_t WorldLevelObjectCount() { return LevelController::Instance()->GetLevelObjects()->get_Count(); }
// A destroyed object reads as none.
ManagedObject* WorldLevelObjectAt(int32_t index)
{
    System::Collections::Generic::List<ManagedObject*>* objects = LevelController::Instance()->GetLevelObjects();
    // An index of -1 or one equal to the count gives null and never reaches get_Item.
    if (index < 0 || index >= objects->get_Count())
        return nullptr;
    ManagedObject* object = objects->get_Item(index);
    return LevelObjectAlive(object) ? object : nullptr;
}

// The exporter's classification, in its order (hero, tower, gate, save
// node, water, destination, footboard, story piece, storyteller); every
// other object is an item.
const WorldWaterAccess* s_WaterAccess = nullptr;

// False without an access table, without its setter or for a dead object; otherwise the setter's
// own answer. The checks stop at the first that fails, so the setter sees only live objects.
bool WorldSetWaterValues(QuarnEngine::GameObject* object, float verticalOffset, int32_t levelId)
{
    return s_WaterAccess != nullptr && s_WaterAccess->setValues != nullptr && LevelObjectAlive(object) &&
           s_WaterAccess->setValues(object, verticalOffset, levelId);
}

// The values go into locals first and are copied out only on success, so the caller's variables
// stay as they were when the object is not water. Either output may be null; WorldLevelElementKind
// passes neither. Liveness is not checked here, as both callers have already done it.
bool IsWaterObject(QuarnEngine::GameObject* object, float* verticalOffset = nullptr, int32_t* levelId = nullptr)
{
    float offset = 0.0f;
    int32_t level = 0;
    if (s_WaterAccess == nullptr || s_WaterAccess->readValues == nullptr || !s_WaterAccess->readValues(object, &offset, &level))
        return false;
    if (verticalOffset != nullptr)
        *verticalOffset = offset;
    if (levelId != nullptr)
        *levelId = level;
    return true;
}

// The first match wins, so the order decides for an object that fits several kinds: one with both
// a Hero and a MapGate is a hero. A dead object counts as an item. WorldReadLevelElement must
// agree with this order where both ask the same question.
int32_t WorldLevelElementKind(QuarnEngine::GameObject* object)
{
    if (!LevelObjectAlive(object))
        return kGameElementItem;
    if (object->GetComponent<Hero>() != nullptr)
        return kGameElementHero;
    // LevelElementKindOf is asked twice. A tower has to win over a gate, a save point and water,
    // while the other kinds it knows come only after them.
    if (LevelElementKindOf(object, kGameElementItem) == kGameElementTower)
        return kGameElementTower;
    if (object->GetComponent<MapGate>() != nullptr)
        return kGameElementGate;
    if (IsSavePointObject(object))
        return kGameElementSaveNode;
    if (IsWaterObject(object))
        return kGameElementWater;
    // kGameElementItem is passed as the fallback, so getting it back means that no level element
    // was found and the story pieces are asked next.
    if (const int32_t kind = LevelElementKindOf(object, kGameElementItem); kind != kGameElementItem)
        return kind;
    return StoryElementKind(object, kGameElementItem);
}

// The element records of those kinds: a hero has no values of its own.
bool WorldReadLevelElement(QuarnEngine::GameObject* object, ManagedObject* record)
{
    if (!LevelObjectAlive(object))
        return false;
    // Success with the record left untouched.
    if (object->GetComponent<Hero>() != nullptr)
        return true;
    if (LevelElementKindOf(object, kGameElementItem) == kGameElementTower)
        return ReadLevelElementValues(object, record);
    if (IsSavePointObject(object))
        return ReadSavePointElement(object, record);
    // Here the type of the record decides, not the object. With a WaterData record the answer is
    // final: an object that is not water gives false and is not tried as another kind. With
    // another record, water is not looked for at all.
    if (WaterData* water = mr::As<WaterData>(record))
        return IsWaterObject(object, &water->fallingOffset, &water->fallLevelId);
    if (LevelElementKindOf(object, kGameElementItem) != kGameElementItem)
        return ReadLevelElementValues(object, record);
    if (StoryElementKind(object, kGameElementItem) != kGameElementItem)
        return ReadStoryElement(object, record);
    // An object that none of the tests above claimed is also handed to the save point reader, and
    // its answer is returned.
    return ReadSavePointElement(object, record);
}

void WorldReportAchievementProgress(ManagedString* achievementId, double progress)
{
    AchievementReporter::Instance()->ReportProgress(achievementId, progress);
}

GameWorldServices MakeWorldTable()
{
    // Starts with every entry null, so an entry that nobody fills can be told from one that is
    // set.
    GameWorldServices table{};
    table.levelController = &WorldLevelController;
    table.commitProgress = &WorldCommitProgress;
    table.findLevelObject = &WorldFindLevelObject;
    table.beginLevel = &WorldBeginLevel;
    table.getHero = &WorldGetHero;
    table.setHero = &WorldSetHero;
    table.setHeroControl = &WorldSetHeroControl;
    table.setTouchEnabled = &WorldSetTouchEnabled;
    table.levelItemCount = &WorldLevelItemCount;
    table.levelDone = &WorldLevelDone;
    table.levelObjectCount = &WorldLevelObjectCount;
    table.levelObjectAt = &WorldLevelObjectAt;
    // Each installer gets the table by reference and writes its own entries into it. Should two of
    // them write the same entry, the later call wins, which also holds for the assignments after
    // this block.
    InstallWorldTouchControllerEntries(table);
    InstallActorFlagEntries(table);
    InstallRequirementListEntries(table);
    InstallMapGateEntries(table);
    InstallHeroEntries(table);
    InstallRegisteredItemEntries(table);
    InstallSavePointEntries(table);
    InstallLevelElementEntries(table);
    InstallCarrierEntries(table);
    InstallStoryPieceEntries(table);
    InstallReactionEntries(table);
    table.setWaterValues = &WorldSetWaterValues;
    table.levelElementKind = &WorldLevelElementKind;
    table.readLevelElement = &WorldReadLevelElement;
    table.reportAchievementProgress = &WorldReportAchievementProgress;
    return table;
}

// The arrival relays' receivers built so far: the map gate's, the hero
// station's, the save point's and the circle sensor's.
ArrivalRelayReceivers MakeRelayReceivers()
{
    // Receivers that no installer fills stay null.
    ArrivalRelayReceivers receivers{};
    InstallMapGateRelayReceiver(receivers);
    InstallHeroStationRelayReceiver(receivers);
    InstallSavePointRelayReceiver(receivers);
    InstallCircleSensorRelayReceivers(receivers);
    return receivers;
}
}  // namespace

// Registers the parts the world depends on before its own classes. It installs no service tables;
// InstallGameWorldServices does that separately.
void RegisterGameWorld()
{
    RegisterGameBehaviours();
    // The hero event reactor stops the game audio's ambience.
    RegisterGameAudio();
    // The tokens the pieces hold are the visuals' classes.
    RegisterGameVisuals();
    // The world's event triggers and UI components are the UI layer's
    // classes, in "QuarnEngine.UI.dll", which loads before "Game.dll".
    QuarnEngine::UI::RegisterUIAssembly();
    AddGameAssemblyExtension(&AddGameWorldClasses);
    // A carrier destroyed with the hero on board lets the hero go first.
    InstallCarriedHeroHandOut();
}

const GameWorldServices& GameWorldServiceTable()
{
    // Built by the first call and never again, so later callers get the same table at the same
    // address.
    static const GameWorldServices table = MakeWorldTable();
    return table;
}

const ArrivalRelayReceivers& GameWorldRelayReceivers()
{
    static const ArrivalRelayReceivers receivers = MakeRelayReceivers();
    return receivers;
}

// Keeps the pointer without copying the table, so the table must live as long as it is set. With
// null, no object counts as water and WorldSetWaterValues returns false.
void SetWorldWaterAccess(const WorldWaterAccess* access) { s_WaterAccess = access; }

void InstallGameWorldServices()
{
    // The address of the table is handed over, which works because it is a static that is never
    // destroyed before the program ends.
    SetGameWorldServices(&GameWorldServiceTable());
    SetArrivalRelayReceivers(&GameWorldRelayReceivers());
    // The hero gathers through its LinkedPiece and shows its poses through
    // the visuals' forms and carrier.
    SetHeroPieceServices(&LinkedPieceHeroServices());
    InstallCircleOverlapSensorPick();
    // The hints read the timed enablers' flags.
    InstallTimedEnablerFlagReader();
    // These services come from the visuals, unlike the piece services above, which come from the
    // LinkedPiece code.
    SetHeroFormServices(&VisualHeroFormServices());
    // The story fade reads the line set a story piece told.
    InstallStoryPieceLineSetReader();
    // The visuals' level scripts reach the world's pieces through their table.
    InstallSequenceWorldServices();
}
