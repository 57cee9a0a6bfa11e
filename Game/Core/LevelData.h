// The level document: the records one level file maps to, and its reader
// and writer. A level file is an XML text resource:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Level>
//     <Hero prefab="Hero" x="-4" y="1.5" lightCount="0" />
//     <Tower prefab="Tower" x="2" lightCount="3" towerUID="1">
//       <optionFlag>false</optionFlag>
//       <optionValue>0</optionValue>
//       <linkA>2</linkA>
//       <holderId>0</holderId>
//     </Tower>
//     <MapGate prefab="Gate" mapGateID="1" targetLevelID="2" targetLevelGateID="1" isTriggered="false" isShowXEnter="true">
//       <spawnPoint x="0.5" y="0" />
//       <facesRight>true</facesRight>
//       <optionA>false</optionA>
//       <optionB>false</optionB>
//       <requirements>
//         <RequirementData levelID="1">
//           <ids>
//             <int>1</int>
//           </ids>
//         </RequirementData>
//       </requirements>
//     </MapGate>
//     ...
//   </Level>
//
// Entries sit directly under "Level" in the order Hero, Tower, MapGate,
// SaveNode, Water, Destination, Footboard, StoryPiect (spelled so),
// StoryTeller, Item. Every element carries ItemData's text attributes
// ("prefab", "x", "y", "rot", "scale_x", "scale_y") when they are not null;
// the member list of each record below says which members are attributes
// (@) and which are child elements named as the member, in writing order.
// Integers and booleans are always written, text members only when not
// null; booleans read "true", "false", "1" and "0"; numbers never depend on
// the process locale. Attributes and elements not listed (the schema
// namespace declarations among them) are skipped; a member without its
// attribute or element keeps the constructor's value; an empty "Level"
// gives a LevelData whose members are all null. An element of no known
// kind is skipped; the first one's name is kept (firstUnknownKind) so that
// a level of nothing else can say so.
//
// Refused, with InvalidOperationException "There is an error in XML
// document: ...": text over 1 MiB, text that is not well-formed XML, a
// document type declaration, a root other than "Level", and a typed member
// that does not read as its type (the message names the element and the
// member). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

// The resource folder of the level files: the prefix followed by
// GameFlow::LevelName.
extern const char* const kGameLevelFilePrefix;  // "LevelFiles/"
// The built level's root object and the group under it that holds every
// placed element (the level builder makes both).
extern const char* const kLevelRootName;          // "LevelRoot"
extern const char* const kLevelObjectsGroupName;  // "LevelObjects"
// The text an exported tower's set mark flag is written as.
extern const char* const kLevelMarkFlagText;  // "1"

// A free item (element "Item") and the base of every element record.
struct ItemData : ManagedObject
{
    ManagedString* prefab;
    ManagedString* x;        // null: 0
    ManagedString* y;        // null: 0
    ManagedString* rot;      // null: 0
    ManagedString* scale_x;  // null: 1
    ManagedString* scale_y;  // null: 1
    void Construct() {}
};

// "Hero": @lightCount.
struct HeroData : ItemData
{
    int32_t lightCount;
};

// "Tower": @lightCount, @towerUID (-1), optionFlag, optionValue, linkA,
// linkB, stateCode, markFlag, holderId.
struct TowerData : ItemData
{
    int32_t lightCount;
    int32_t towerUID;
    Bool optionFlag;
    int32_t optionValue;
    ManagedString* linkA;
    ManagedString* linkB;
    ManagedString* stateCode;
    ManagedString* markFlag;
    int32_t holderId;
    void Construct();
};

// "spawnPoint": @x, @y.
struct PositionData : ManagedObject
{
    float x;
    float y;
    void Construct() {}
};

// "RequirementData": @levelID, ids (one "int" element per id).
struct RequirementData : ManagedObject
{
    int32_t levelID;
    ManagedArrayOf<int32_t>* ids;
    void Construct() {}
};

// "MapGate": @mapGateID, @targetLevelID, @targetLevelGateID, @isTriggered,
// @isShowXEnter, @fadeInTime, @fadeOutTime, spawnPoint (made by the
// constructor), facesRight, optionA, optionB, requirements.
struct MapGateData : ItemData
{
    int32_t mapGateID;
    int32_t targetLevelID;
    int32_t targetLevelGateID;
    Bool isTriggered;
    Bool isShowXEnter;
    ManagedString* fadeInTime;
    ManagedString* fadeOutTime;
    PositionData* spawnPoint;
    Bool facesRight;
    Bool optionA;
    Bool optionB;
    ManagedArrayOf<RequirementData*>* requirements;
    void Construct();
};

// "SaveNode": @saveNodeID, optionA, optionB.
struct SaveNodeData : ItemData
{
    int32_t saveNodeID;
    Bool optionA;
    Bool optionB;
};

// "Water": @fallingOffset, fallLevelId.
struct WaterData : ItemData
{
    float fallingOffset;
    int32_t fallLevelId;
};

// "Destination": value.
struct DestinationData : ItemData
{
    int32_t value;
};

// "Footboard": value.
struct FootboardData : ItemData
{
    int32_t value;
};

// "StoryPiect": key.
struct StoryPieceData : ItemData
{
    ManagedString* key;
};

// "StoryTeller": value, @triggerEvent (-1), @controlFlag (1),
// @storyPieceID, optionA (true), optionB.
struct StoryTellerData : ItemData
{
    int32_t value;
    int32_t triggerEvent;
    int32_t controlFlag;
    int32_t storyPieceID;
    Bool optionA;
    Bool optionB;
    void Construct();
};

// "Level".
struct LevelData : ManagedObject
{
    HeroData* hero;
    ManagedArrayOf<TowerData*>* towers;
    ManagedArrayOf<MapGateData*>* mapGates;
    ManagedArrayOf<SaveNodeData*>* saveNodes;
    WaterData* water;
    DestinationData* destination;
    ManagedArrayOf<FootboardData*>* footboards;
    ManagedArrayOf<StoryPieceData*>* storyPieces;
    ManagedArrayOf<StoryTellerData*>* storyTellers;
    ManagedArrayOf<ItemData*>* items;
    // The name of the document's first element of no known kind (skipped);
    // null when there is none. Never written.
    ManagedString* firstUnknownKind;
    void Construct() {}

    // Whether the level holds an element of any known kind.
    bool HasElements() const;
};

QUARN_DECLARE_MANAGED_TYPE(ItemData);
QUARN_DECLARE_MANAGED_TYPE(HeroData);
QUARN_DECLARE_MANAGED_TYPE(TowerData);
QUARN_DECLARE_MANAGED_TYPE(PositionData);
QUARN_DECLARE_MANAGED_TYPE(RequirementData);
QUARN_DECLARE_MANAGED_TYPE(MapGateData);
QUARN_DECLARE_MANAGED_TYPE(SaveNodeData);
QUARN_DECLARE_MANAGED_TYPE(WaterData);
QUARN_DECLARE_MANAGED_TYPE(DestinationData);
QUARN_DECLARE_MANAGED_TYPE(FootboardData);
QUARN_DECLARE_MANAGED_TYPE(StoryPieceData);
QUARN_DECLARE_MANAGED_TYPE(StoryTellerData);
QUARN_DECLARE_MANAGED_TYPE(LevelData);

// A new record of the element's class with its constructor's values; null
// for a name that is not an element of the document.
ManagedObject* NewLevelElement(const char* elementName);

// The reader and the writer (UTF-8 text). ReadLevelDocument raises as above.
LevelData* ReadLevelDocument(const char* text, size_t length);
// The level file of that name ("LevelFiles/<name>") from the resources, read
// as GameUtil::LoadXmlResource reads it: the level; null when there is no
// such resource (outRefusal empty) or when the file is refused (outRefusal
// "the level file <name> is refused: <the reader's message>").
LevelData* LoadLevelFile(const std::string& name, std::string& outRefusal);
std::string WriteLevelDocument(LevelData* level);

void AddLevelDataClasses(mr::AssemblyBuilder& assembly);
