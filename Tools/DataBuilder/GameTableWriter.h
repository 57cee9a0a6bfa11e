// GameTableWriter: the texts of the game's data tables, for the sample data,
// the game's test fixtures and the fuzz target's seeds.
//
// XML tables (the level, group, story, localized-text and grouped tables):
// a root "<Entry>List", one "<Entry>" element per row and one child element
// per member, named as the member, holding its text, in member order:
//
//   <LevelInfoEntryList>
//     <LevelInfoEntry>
//       <levelId>1</levelId>
//       ...
//
// The sound-effect table: root "HalvSfxData", one empty "HalvSfx" element
// per effect with its six attributes ("name", "baseVolume", "isPreload",
// "loadLevelID", "unloadLevelID", "isShowDetail"; booleans "true" and
// "false", numbers with a point).
//
// The JSON text table: {"texts": {"<language index>": {"<key>": "<text>"}}}.
//
// XML tables share the level document's layout (LevelDocumentWriter.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One row: member names and texts, in member order. A member left out is
// not written.
typedef std::vector<std::pair<std::string, std::string>> GameTableRow;

std::string WriteGameXmlTable(const std::string& entryElement, const std::vector<GameTableRow>& rows);

// Rows of the game's tables, members in their order.
struct LevelInfoRow
{
    int32_t levelId = 0, infoA = 0, infoB = 0, infoC = 0, quietLoop = 0, infoD = 0, infoE = 0, groupId = 0;
    // Written only when set ("true" or "false").
    std::optional<bool> secondAction;
};
struct GroupInfoRow
{
    int32_t groupId = 0, totalCount = 0;
    std::optional<std::string> ambientClip;
    int32_t firstLevelId = 0, startGateId = 0;
};
struct StoryRow
{
    int32_t storyId = 0;
    std::optional<std::string> linePrefix, note, linePrefixMode1, linePrefixMode2;
};
struct LocRow
{
    std::string key;
    std::optional<std::string> textZhHans, textEn, textZhHant, textJa;
};
struct GroupedRow
{
    int32_t entryId = 0, setId = 0;
    std::optional<std::string> name, title, text, detail, icon, image, sound, link, extra;
};
struct SfxRow
{
    std::string name;
    float baseVolume = 1.0f;
    bool isPreload = true;
    int32_t loadLevelID = 0, unloadLevelID = 0;
    bool isShowDetail = false;
};

std::string WriteLevelInfoTable(const std::vector<LevelInfoRow>& rows);
std::string WriteGroupInfoTable(const std::vector<GroupInfoRow>& rows);
std::string WriteStoryTable(const std::vector<StoryRow>& rows);
std::string WriteLocTable(const std::vector<LocRow>& rows);
std::string WriteGroupedTable(const std::vector<GroupedRow>& rows);
std::string WriteSfxTable(const std::vector<SfxRow>& rows);

// Language index ("0" to "3") to key and text, in map order.
typedef std::map<std::string, std::map<std::string, std::string>> JsonTextRows;
std::string WriteJsonTextTable(const JsonTextRows& languages);
