// The game's data tables: XML text resources under the text prefix
// (GameUtil::LoadText), each a list of entries:
//
//   <LevelInfoEntryList>
//     <LevelInfoEntry>
//       <levelId>1</levelId>
//       ...one element per member, named as the member, in member order
//     </LevelInfoEntry>
//   </LevelInfoEntryList>
//
// The tables are class-wide, filled by Load and read by key. A table whose
// resource is missing stays as it was (GameUtil::LoadText logs it); one
// whose text is refused (over 4 MiB, not well-formed, a document type
// declaration, another root, a typed member that does not read as its type)
// keeps its previous contents and logs an error naming the table and the
// fault. Unknown elements are skipped; a member without its element keeps
// 0 or null. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedCollections.h"

struct GameXmlRecord;

// The tables' resource names (after the text prefix, "Texts/").
extern const char* const kGameLevelTableName;    // "LevelTable"
extern const char* const kGameGroupTableName;    // "GroupTable"
extern const char* const kGameStoryTableName;    // "StoryTable"
extern const char* const kGameGroupedTableName;  // "GroupedTable"
extern const char* const kGameGroupedTableLoadedText;   // "GroupedTable: loaded N sets" (N appended)
extern const char* const kGameGroupedTableMissingText;  // "GroupedTable: no set " (the id appended)

// "LevelInfoEntry": one level.
struct LevelInfoEntry : ManagedObject
{
    int32_t levelId;
    int32_t infoA;
    int32_t infoB;
    int32_t infoC;
    int32_t quietLoop;  // 0: the level loop at its normal volume
    int32_t infoD;
    int32_t infoE;
    int32_t groupId;
    // The level offers the HUD's second action button (false when the
    // entry has no such element).
    Bool secondAction;
};

// "GroupInfoEntry": one group of levels.
struct GroupInfoEntry : ManagedObject
{
    int32_t groupId;
    int32_t totalCount;
    ManagedString* ambientClip;
    int32_t firstLevelId;
    int32_t startGateId;
};

// "StoryEntry": one story; its lines are localized texts keyed by a prefix
// per mode followed by 1, 2, 3, ...
struct StoryEntry : ManagedObject
{
    int32_t storyId;
    ManagedString* linePrefix;
    ManagedString* note;
    ManagedString* linePrefixMode1;
    ManagedString* linePrefixMode2;
};

// "GroupedTableEntry": an entry of a set.
struct GroupedTableEntry : ManagedObject
{
    int32_t entryId;
    int32_t setId;
    ManagedString* name;
    ManagedString* title;
    ManagedString* text;
    ManagedString* detail;
    ManagedString* icon;
    ManagedString* image;
    ManagedString* sound;
    ManagedString* link;
    ManagedString* extra;
};

struct GroupedTableGroup : ManagedObject
{
    int32_t setId;
    System::Collections::Generic::List<ManagedObject*>* entries;  // GroupedTableEntry, in file order
};

struct LevelInfoTable : ManagedObject
{
    // The level table, then the group table; a later entry of a key
    // replaces an earlier one.
    static void Load();
    static LevelInfoEntry* GetLevelInfo(int32_t levelId);
    static GroupInfoEntry* GetLevelExtra(int32_t groupId);
    // The sum of the groups' totalCount.
    static int32_t TotalCount();
};

struct StoryTable : ManagedObject
{
    static void Load();
    // The table's entries from a text in place of what it held; text the
    // table refuses is logged and changes nothing.
    static void LoadFromText(ManagedString* text);
    // Loads the table first while it is empty.
    static StoryEntry* Get(int32_t storyId);
    // The number of localized lines prefix1, prefix2, ... up to the first
    // key without a text (HasText): a blank line counts as a line; the
    // prefix is linePrefixMode2 for mode 2, linePrefixMode1 for mode 1,
    // linePrefix otherwise; 0 for no entry.
    static int32_t CountLines(int32_t storyId, int32_t mode);
    // False for null and for text beginning with the invalid-text prefix
    // (a key without a text); blank text is a text.
    static bool HasText(ManagedString* text);
    // False for null, for text that is empty after trimming white space and
    // for text beginning with the invalid-text prefix.
    static Bool IsValidText(ManagedString* text);
};

struct GroupedTable : ManagedObject
{
    static void Load();
    // The number of sets; the sets in the order of their first entry; a set
    // by id (null, logged, when there is none).
    static int32_t Count();
    static System::Collections::Generic::List<ManagedObject*>* GetAll();
    static GroupedTableGroup* GetSet(int32_t setId);
};

QUARN_DECLARE_MANAGED_TYPE(LevelInfoEntry);
QUARN_DECLARE_MANAGED_TYPE(GroupInfoEntry);
QUARN_DECLARE_MANAGED_TYPE(StoryEntry);
QUARN_DECLARE_MANAGED_TYPE(GroupedTableEntry);
QUARN_DECLARE_MANAGED_TYPE(GroupedTableGroup);
QUARN_DECLARE_MANAGED_TYPE(LevelInfoTable);
QUARN_DECLARE_MANAGED_TYPE(StoryTable);
QUARN_DECLARE_MANAGED_TYPE(GroupedTable);

// The entries of a table's text (root "<entry>List"), as a list of new
// records; null, with the fault in error, for text the table refuses.
System::Collections::Generic::List<ManagedObject*>* ReadGameTable(const std::string& text, const GameXmlRecord& entry,
                                                                  std::string& error);
// The field tables of the entries (Localization.h adds LocEntry's).
extern const GameXmlRecord kLevelInfoEntryTable;
extern const GameXmlRecord kGroupInfoEntryTable;
extern const GameXmlRecord kStoryEntryTable;
extern const GameXmlRecord kGroupedTableEntryTable;

void AddDataTableClasses(mr::AssemblyBuilder& assembly);
