/*
 * Builds the sample game's text resources in memory and returns them as pairs of resource path and
 * text. A level starts as a list of elements, each a kind with attributes held as strings, which
 * the level writer turns into text; a data table starts as rows handed to that table's own writer.
 * Levels 101 and 102 and the group rows come from local helpers, while level 1 and the other
 * tables are put together in the one public function, which calls those helpers as it fills its
 * result. Shared constants for prefab names, ids and positions tie the level files to the rest of
 * the sample data.
 */
#include "Tools/SampleData/SampleGameDocuments.h"

#include "Game/UI/Panels/TutorialHints.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/LevelData.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "Tools/DataBuilder/LevelDocumentWriter.h"

// These constants have external linkage only because the header, included above, declares them
// extern; a const at namespace scope is otherwise local to its source file. The elements of levels
// 101 and 102 name their prefabs through them, so a renamed prefab needs changing in one place.
const char* const kSampleItemPrefabName = "QuadrantItem";
const char* const kSampleMoverPrefabName = "QuadrantMover";
const char* const kSampleSpinnerPrefabName = "PropSpinner";
const char* const kSampleColumnPrefabName = "PropColumn";
const char* const kSampleFlagPrefabName = "PropFlag";
const char* const kSampleHeroPrefabName = "LevelHero";
const char* const kSampleWaterLinePrefabName = "PropWaterLine";
const char* const kSampleWaterfallPrefabName = "PropWaterfall";
const char* const kSampleFlockPrefabName = "PropFlock";
const char* const kSampleSplashPrefabName = "PropSplash";
const char* const kSampleGatePrefabName = "LevelGate";
const char* const kSampleStationPrefabName = "PropStation";
const char* const kSampleSavePointPrefabName = "LevelSavePoint";
const char* const kSampleMechanismPrefabName = "PropMechanism";
const char* const kSamplePairPrefabName = "PropPair";
const char* const kSampleTellerPrefabName = "PropTeller";
const char* const kSampleStartPosePrefabName = "PropStartPose";
const char* const kSampleBlinkerPrefabName = "PropBlinker";
const char* const kSampleHintPrefabName = "PropHint";
const char* const kSampleEnterGatePrefabName = "LevelEnterGate";
const char* const kSampleArrivalGatePrefabName = "ArrivalGate";
// The name of a child inside the arrival gate's prefab, so no element below lists it.
const char* const kSampleGateWalkPanelName = "WalkPanel";
const char* const kSampleResultPrefabName = "PropResult";
const char* const kSampleFaderPanelPrefabName = "InfoPanel";
const char* const kSampleDirectorPrefabName = "PropDirector";
const char* const kSampleEnterButtonPrefabName = "LevelEnterButton";
const char* const kSampleTowerPrefabName = "LevelTower";
const char* const kSampleDestinationPrefabName = "LevelDestination";
const char* const kSampleFootboardPrefabName = "LevelFootboard";
// A text key, not a prefab name; the element concerned is listed through
// kSampleEnterButtonPrefabName.
const char* const kSampleEnterButtonKey = "notice.door";
const char* const kSampleGroundPrefabName = "LevelGround";
const char* const kSampleCameraBoundsPrefabName = "LevelCameraBounds";
const char* const kSampleScreenAnchorPrefabName = "LevelScreenAnchor";

namespace
{
// Lowers the ASCII letters only, by comparing ranges instead of calling tolower, so the result
// does not depend on the locale and the bytes of a UTF-8 character pass through unchanged. For
// example 'L' (76) becomes 76 - 65 + 97 = 108, 'l'. The text is taken by value, so the caller's
// string stays as it was.
std::string SampleLower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

// Positions are attributes in text form. Those with a float constant are cast to int before
// std::to_string, which would otherwise write 30.0f as "30.000000" instead of "30". The cast drops
// a fraction, so 30.5f would also give "30": a constant used this way must stay a whole number,
// and a position such as -0.75 is written as a literal.
std::string SampleLevelText()
{
    LevelDocumentDesc level;
    level.elements.push_back({"Hero", {{"prefab", kSampleHeroPrefabName}, {"x", "24"}, {"y", "0"}}});
    // This gate leads to gate 1 of level 102, but that gate leads back to gate 2 here, so a trip
    // there and back does not end at this gate.
    level.elements.push_back({"MapGate",
                              {{"prefab", kSampleGatePrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleGateX))},
                               {"y", "0"},
                               {"mapGateID", "1"},
                               {"targetLevelID", std::to_string(kSampleGateTargetLevel)},
                               {"targetLevelGateID", "1"},
                               {"isTriggered", "true"},
                               {"facesRight", "true"}}});
    level.elements.push_back({"SaveNode",
                              {{"prefab", kSampleSavePointPrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleSavePointX))},
                               {"y", "0"},
                               {"saveNodeID", std::to_string(kSampleSavePointId)}}});
    // The five items lie on a half-unit grid, each half a unit wide at scale 1, so neighbours
    // touch without overlapping. The mover spans -1 to -0.5 at first and -0.5 to 0 once moved by
    // 0.5, which brings it up against the next item, spanning 0 to 0.5. Changing one position or
    // the mover's step breaks this fit.
    level.elements.push_back({"Item", {{"prefab", kSampleMoverPrefabName}, {"x", "-0.75"}, {"y", "-1.25"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleItemPrefabName}, {"x", "0.25"}, {"y", "-1.25"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleItemPrefabName}, {"x", "0.75"}, {"y", "-1.25"}, {"rot", "90"}}});
    // The mirroring is a negative scale on x alone; the item still covers 0.5 to 1 across,
    // directly below the turned one.
    level.elements.push_back({"Item", {{"prefab", kSampleItemPrefabName}, {"x", "0.75"}, {"y", "-1.75"}, {"scale_x", "-1"}}});
    // Half scale makes this item a quarter unit wide about the same centre, so it spans 0.625 to
    // 0.875 and leaves a gap to the cell's edges.
    level.elements.push_back(
        {"Item", {{"prefab", kSampleItemPrefabName}, {"x", "0.75"}, {"y", "-2.25"}, {"scale_x", "0.5"}, {"scale_y", "0.5"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleSpinnerPrefabName}, {"x", "20"}, {"y", "0"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleColumnPrefabName}, {"x", "22"}, {"y", "0"}, {"scale_y", "3"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleFlagPrefabName}, {"x", "24"}, {"y", "0"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleWaterLinePrefabName}, {"x", "-30"}, {"y", "-3"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleWaterfallPrefabName}, {"x", "-34"}, {"y", "-3"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleFlockPrefabName}, {"x", "-26"}, {"y", "4"}}});
    // Stands at the same point as the water line, so the two have to be moved together.
    level.elements.push_back({"Item", {{"prefab", kSampleSplashPrefabName}, {"x", "-30"}, {"y", "-3"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleStationPrefabName}, {"x", std::to_string(static_cast<int>(kSampleStationX))}, {"y", "0"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleMechanismPrefabName}, {"x", std::to_string(static_cast<int>(kSampleMechanismX))}, {"y", "0"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSamplePairPrefabName}, {"x", std::to_string(static_cast<int>(kSamplePairX))}, {"y", "0"}}});
    // A kind of its own instead of "Item", because it carries a story id. The id must have a row
    // in the story table written below, where story 1 is the one row.
    level.elements.push_back({"StoryTeller",
                              {{"prefab", kSampleTellerPrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleTellerX))},
                               {"y", "0"},
                               {"storyPieceID", std::to_string(kSampleTellerStoryId)}}});
    // The pair type is spelled out because a range-for over a braced list cannot deduce an element
    // type from nested braces. The three props differ only in prefab and x, giving "66", "68" and
    // "70".
    for (const auto& [prefab, x] : {std::pair<const char*, float>{kSampleStartPosePrefabName, kSampleStartPoseX},
                                    std::pair<const char*, float>{kSampleBlinkerPrefabName, kSampleBlinkerX},
                                    std::pair<const char*, float>{kSampleHintPrefabName, kSampleHintX}})
        level.elements.push_back({"Item", {{"prefab", prefab}, {"x", std::to_string(static_cast<int>(x))}, {"y", "0"}}});
    // Listed after the first gate: the sample script looks at the level's
    // first gate.
    level.elements.push_back({"MapGate",
                              {{"prefab", kSampleEnterGatePrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleEnterGateX))},
                               {"y", "0"},
                               {"mapGateID", std::to_string(kSampleEnterGateId)},
                               {"targetLevelID", std::to_string(kSampleSecondLevelId)},
                               {"targetLevelGateID", "1"},
                               {"isTriggered", "true"},
                               {"facesRight", "true"}}});
    // The ground takes its x from the gate's constant, so it follows the gate when that moves.
    // With a width of 20 it runs from 70 to 90, and at y -1 with a height of 1 its top is at -0.5,
    // the underside of a hero box 1 high centred on y 0.
    level.elements.push_back({"Item",
                              {{"prefab", kSampleGroundPrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleEnterGateX))},
                               {"y", std::to_string(static_cast<int>(kSampleGroundY))}}});
    level.elements.push_back({"Item", {{"prefab", kSampleCameraBoundsPrefabName}, {"x", "0"}, {"y", "0"}}});
    level.elements.push_back({"Item", {{"prefab", kSampleScreenAnchorPrefabName}, {"x", "0"}, {"y", "0"}}});
    std::string text, error;
    WriteLevelDocumentText(level, text, error);
    return text;
}

// Group 1 (levels 101 and 102) of 12 pieces, its first level 101; groups
// 2 to 9, the world map's other pages, of no level or piece yet.
std::vector<GroupInfoRow> SampleGroups()
{
    std::vector<GroupInfoRow> groups = {{1, 12, std::string("Wind"), kSampleLevelId, 1}};
    // The bound is inclusive, so eight rows follow group 1 and the table has nine. A group without
    // a title holds nullopt, which is distinct from an empty string, and its first level is 0.
    for (int32_t group = 2; group <= 9; ++group)
        groups.push_back({group, 0, std::nullopt, 0, group});
    return groups;
}

// Level 102's file, built the same way as level 101's, with the same whole-number rule for its
// position constants.
std::string SampleSecondLevelText()
{
    LevelDocumentDesc level;
    level.elements.push_back({"Hero", {{"prefab", kSampleHeroPrefabName}, {"x", "0"}, {"y", "0"}}});
    // The other end of level 101's enter gate: that one leads to gate 1 of this level, and this
    // one to kSampleEnterGateId, 2, of level 101. The ids on both sides have to change together or
    // the way back leads elsewhere.
    level.elements.push_back({"MapGate",
                              {{"prefab", kSampleArrivalGatePrefabName},
                               {"x", std::to_string(static_cast<int>(kSampleArrivalGateX))},
                               {"y", "0"},
                               {"mapGateID", "1"},
                               {"targetLevelID", std::to_string(kSampleLevelId)},
                               {"targetLevelGateID", std::to_string(kSampleEnterGateId)},
                               {"isTriggered", "true"},
                               {"facesRight", "true"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleResultPrefabName}, {"x", std::to_string(static_cast<int>(kSampleResultX))}, {"y", "0"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleFaderPanelPrefabName}, {"x", std::to_string(static_cast<int>(kSampleFaderPanelX))}, {"y", "0"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleDirectorPrefabName}, {"x", std::to_string(static_cast<int>(kSampleDirectorX))}, {"y", "0"}}});
    level.elements.push_back(
        {"Item", {{"prefab", kSampleEnterButtonPrefabName}, {"x", std::to_string(static_cast<int>(kSampleEnterButtonX))}, {"y", "0"}}});
    // One string for three elements, so the tower, the destination and the footboard keep standing
    // at the same point.
    const std::string elementsX = std::to_string(static_cast<int>(kSampleLevelElementsX));
    // The holder is 4 here while the prefab stores group 1, so a reader of the built tower can
    // tell the file's value from the stored one.
    level.elements.push_back({"Tower",
                              {{"prefab", kSampleTowerPrefabName},
                               {"x", elementsX},
                               {"y", "0"},
                               {"towerUID", "5"},
                               {"lightCount", "2"},
                               {"stateCode", "1"},
                               {"linkA", "3"},
                               {"optionValue", "4"},
                               {"linkB", "6"},
                               {"holderId", "4"}}});
    // The 7 here and the -2 below differ from the 0 both prefabs store, for the same reason; the
    // -2 also takes a negative value through the file.
    level.elements.push_back({"Destination", {{"prefab", kSampleDestinationPrefabName}, {"x", elementsX}, {"y", "0"}, {"value", "7"}}});
    level.elements.push_back({"Footboard", {{"prefab", kSampleFootboardPrefabName}, {"x", elementsX}, {"y", "0"}, {"value", "-2"}}});
    std::string text, error;
    WriteLevelDocumentText(level, text, error);
    return text;
}
}  // namespace

// Takes no input and keeps no state, so each call builds the whole set again.
std::vector<std::pair<std::string, std::string>> SampleGameDocuments()
{
    LevelDocumentDesc level;
    level.elements.push_back({"Hero", {{"prefab", "Hero"}, {"x", "-4"}, {"y", "1.5"}, {"lightCount", "1"}}});
    // The linkA of 2 equals the towerUID of the next tower, and that tower's holderId of 1 equals
    // this one's towerUID; renumbering either means changing both lines.
    level.elements.push_back({"Tower", {{"prefab", "Tower"}, {"x", "2"}, {"lightCount", "3"}, {"towerUID", "1"}, {"linkA", "2"}}});
    level.elements.push_back({"Tower", {{"prefab", "Tower"}, {"x", "6"}, {"towerUID", "2"}, {"holderId", "1"}}});
    // Built as a named element because its requirements are members beside the attribute list.
    LevelElementDesc gate{"MapGate",
                          {{"prefab", "Gate"}, {"x", "9"}, {"mapGateID", "1"}, {"targetLevelID", "2"}, {"targetLevelGateID", "1"},
                           {"fadeInTime", "0.5"}, {"facesRight", "true"}}};
    // The flag and the list are separate members, so both are set, and before push_back, which
    // copies the element: a later change to gate would not reach the level.
    gate.hasRequirements = true;
    gate.requirements = {{1, {1}}};
    level.elements.push_back(gate);
    level.elements.push_back({"Water", {{"prefab", "Water"}, {"y", "-3"}, {"fallingOffset", "-1.5"}, {"fallLevelId", "1"}}});
    level.elements.push_back({"StoryPiect", {{"prefab", "Page"}, {"key", "story.1"}}});
    level.elements.push_back({"StoryTeller", {{"prefab", "Teller"}, {"x", "4"}, {"storyPieceID", "1"}}});
    level.elements.push_back({"Item", {{"prefab", "Rock"}, {"x", "-1"}, {"scale_x", "-1"}}});
    std::string levelText, error;
    WriteLevelDocumentText(level, levelText, error);

    // Each row is a key and its text in four languages. Texts outside ASCII are written as escaped
    // UTF-8 bytes, so they do not depend on the source file's encoding. A hex escape takes in
    // every hex digit after it, so a text going on with 0 to 9 or a to f straight after one would
    // need a new string literal there.
    std::vector<LocRow> texts = {{"title", "Quarn", "Quarn", "Quarn", "Quarn"},
                                 {"story.1.1", "\xe5\xbc\x80\xe5\xa7\x8b", "It begins.", "\xe9\x96\x8b\xe5\xa7\x8b", "\xe5\xa7\x8b\xe3\x81\xbe\xe3\x82\x8a"},
                                 {"notice.arrived", "Here", "Here", "Here", "Here"},
                                 {"notice.welcome", "Welcome to the dusk", "Welcome to the dusk", "Welcome to the dusk",
                                  "Welcome to the dusk"},
                                 {"InfoPanelTitle", "Dusk", "Dusk", "Dusk", "Dusk"},
                                 {"panel_title", "Dusk", "Dusk", "Dusk", "Dusk"},
                                 {"InfoPanelLine", "Gate 1 leads back", "Gate 1 leads back", "Gate 1 leads back",
                                  "Gate 1 leads back"},
                                 {"MenuNewGame", "New game", "New game", "New game", "New game"},
                                 {"MenuContinue", "Continue", "Continue", "Continue", "Continue"},
                                 {"MenuStartLevel", "Start this level?", "Start this level?", "Start this level?", "Start this level?"},
                                 {"LevelTitle1", "The Wind", "The Wind", "The Wind", "The Wind"},
                                 {"LevelText1", "The first level", "The first level", "The first level", "The first level"},
                                 {"Level101Info", "Tap to walk", "Tap to walk", "Tap to walk", "Tap to walk"},
                                 {"RatingTitle", "Rate Quarn", "Rate Quarn", "Rate Quarn", "Rate Quarn"},
                                 {"RatingMessage", "Enjoying it?", "Enjoying it?", "Enjoying it?", "Enjoying it?"},
                                 {"RatingRate", "Rate", "Rate", "Rate", "Rate"},
                                 {"RatingLater", "Later", "Later", "Later", "Later"},
                                 {"RatingCancel", "No", "No", "No", "No"},
                                 {"SettingsResetQuestion", "Start again from level 1?", "Start again from level 1?",
                                  "Start again from level 1?", "Start again from level 1?"},
                                 {"story.1.2", "\xe7\xbb\x93\xe6\x9d\x9f", "It ends.", "\xe7\xb5\x90\xe6\x9d\x9f", "\xe7\xb5\x82\xe3\x82\x8f\xe3\x82\x8a"}};
    GroupedRow first, second, third;
    // Entry ids run on across the sets instead of starting again: set 1 holds entries 1 and 2, set
    // 2 holds entry 3.
    first.entryId = 1, first.setId = 1, second.entryId = 2, second.setId = 1, third.entryId = 3, third.setId = 2;
    first.name = "Lamp";
    second.name = "Key";
    third.name = "Map";
    JsonTextRows json;
    // The keys are language numbers as text, four of them as in the text table. The "{0}" and
    // "{1}" stay in the text as placeholders; nothing here fills them.
    for (const char* language : {"0", "1", "2", "3"})
        json[language] = {{"level.count", "Level {0} of {1}"}};
    // The literal paths are already in lower case; the two built from the game's own prefixes go
    // through SampleLower, so they follow those prefixes if they change. The level table repeats
    // the ids 101 and 102 as plain numbers, as does the text key "Level101Info", so a change to
    // kSampleLevelId or kSampleSecondLevelId has to be made there by hand.
    return {
        {"levelfiles/level1", levelText},
        {"texts/leveltable", WriteLevelInfoTable({{1, 0, 0, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 1, 0, 0, 1}, {101, 0, 0, 0, 0, 0, 0, 1, false},
                                                  {102, 0, 0, 0, 0, 0, 0, 1, false}})},
        {SampleLower(std::string(kGameLevelFilePrefix) + kGameLevelNamePrefix + std::to_string(kSampleLevelId)), SampleLevelText()},
        {SampleLower(std::string(kGameLevelFilePrefix) + kGameLevelNamePrefix + std::to_string(kSampleSecondLevelId)),
         SampleSecondLevelText()},
        {"texts/grouptable", WriteGroupInfoTable(SampleGroups())},
        {"texts/storytable", WriteStoryTable({{1, std::string("story.1."), std::string("the first story"), std::string("story.1."),
                                               std::string("story.1.")}})},
        {"texts/texttable", WriteLocTable(texts)},
        {"texts/groupedtable", WriteGroupedTable({first, second, third})},
        {"texts/jsontexts", WriteJsonTextTable(json)},
        {"texts/soundeffects", WriteSfxTable({SfxRow{"Chime", 0.5f, false, 1, 2, false}, SfxRow{kHintShowSound, 0.5f, true, 0, 0, false},
                                              SfxRow{kHintHideSound, 0.5f, true, 0, 0, false},
                                              SfxRow{"GameStart", 0.5f, false, 1, 0, false}, SfxRow{"ButtonClick", 0.5f, false, 1, 0, false},
                                              SfxRow{"LevelStart", 0.5f, false, 1, 0, false}})},
    };
}
