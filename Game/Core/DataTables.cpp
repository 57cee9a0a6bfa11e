/*
 * Reads the game's XML tables into managed records and keeps them in class-wide maps for lookup by
 * id. A load goes from the named text resource through ReadGameTable, which builds a complete list
 * of records from a field description, and only then into the maps, so refused text leaves the
 * earlier contents in place. Each table's maps live in a statics struct created on first access by
 * LevelTables, StoryTables or GroupedTables. StoryTable::Get loads on demand while its map is
 * empty; the level and grouped tables answer from what an explicit Load put there. The end of the
 * code describes the records and tables to the managed runtime.
 */
#include "Game/Core/DataTables.h"

#include <cstring>
#include <pugixml.hpp>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameDocumentXml.h"
#include "Game/Core/GameRecordXml.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/Localization.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

// Each table name serves both as the resource to load and as the start of the error logged when
// that table is refused.
const char* const kGameLevelTableName = "LevelTable";
const char* const kGameGroupTableName = "GroupTable";
const char* const kGameStoryTableName = "StoryTable";
const char* const kGameGroupedTableName = "GroupedTable";
const char* const kGameGroupedTableLoadedText = "GroupedTable: loaded ";
const char* const kGameGroupedTableMissingText = "GroupedTable: no set ";

namespace
{
// The values are plain ManagedObject pointers, so each accessor casts to the record type that its
// own table stores.
typedef Dictionary<int32_t, ManagedObject*> TablesById;

// The member's name is also the XML element name, so renaming a member changes the file format.
// The kind must match the member's declared type, because TableReadField writes through the raw
// offset without checking it.
#define TABLE_FIELD(Record, member, kind) {#member, kind, mr::detail::MemberOffset(&Record::member)}
// The order here does not matter to the reader, which looks each element up by name.
const GameXmlField kLevelInfoFields[] = {
    TABLE_FIELD(LevelInfoEntry, levelId, kGameXmlInt), TABLE_FIELD(LevelInfoEntry, infoA, kGameXmlInt),
    TABLE_FIELD(LevelInfoEntry, infoB, kGameXmlInt),   TABLE_FIELD(LevelInfoEntry, infoC, kGameXmlInt),
    TABLE_FIELD(LevelInfoEntry, quietLoop, kGameXmlInt), TABLE_FIELD(LevelInfoEntry, infoD, kGameXmlInt),
    TABLE_FIELD(LevelInfoEntry, infoE, kGameXmlInt),   TABLE_FIELD(LevelInfoEntry, groupId, kGameXmlInt),
    TABLE_FIELD(LevelInfoEntry, secondAction, kGameXmlBool),
};
const GameXmlField kGroupInfoFields[] = {
    TABLE_FIELD(GroupInfoEntry, groupId, kGameXmlInt),        TABLE_FIELD(GroupInfoEntry, totalCount, kGameXmlInt),
    TABLE_FIELD(GroupInfoEntry, ambientClip, kGameXmlString), TABLE_FIELD(GroupInfoEntry, firstLevelId, kGameXmlInt),
    TABLE_FIELD(GroupInfoEntry, startGateId, kGameXmlInt),
};
const GameXmlField kStoryFields[] = {
    TABLE_FIELD(StoryEntry, storyId, kGameXmlInt),           TABLE_FIELD(StoryEntry, linePrefix, kGameXmlString),
    TABLE_FIELD(StoryEntry, note, kGameXmlString),           TABLE_FIELD(StoryEntry, linePrefixMode1, kGameXmlString),
    TABLE_FIELD(StoryEntry, linePrefixMode2, kGameXmlString),
};
// The setId read here decides which GroupedTableGroup the entry joins in GroupedTable::Load;
// entryId is not used as a key.
const GameXmlField kGroupedFields[] = {
    TABLE_FIELD(GroupedTableEntry, entryId, kGameXmlInt),   TABLE_FIELD(GroupedTableEntry, setId, kGameXmlInt),
    TABLE_FIELD(GroupedTableEntry, name, kGameXmlString),   TABLE_FIELD(GroupedTableEntry, title, kGameXmlString),
    TABLE_FIELD(GroupedTableEntry, text, kGameXmlString),   TABLE_FIELD(GroupedTableEntry, detail, kGameXmlString),
    TABLE_FIELD(GroupedTableEntry, icon, kGameXmlString),   TABLE_FIELD(GroupedTableEntry, image, kGameXmlString),
    TABLE_FIELD(GroupedTableEntry, sound, kGameXmlString),  TABLE_FIELD(GroupedTableEntry, link, kGameXmlString),
    TABLE_FIELD(GroupedTableEntry, extra, kGameXmlString),
};
#undef TABLE_FIELD

// Both maps are created together by LevelTables, which tests only the first of them.
struct LevelInfoTableStatics
{
    // LevelInfoEntry records by levelId.
    TablesById* levels;
    // GroupInfoEntry records by groupId.
    TablesById* groups;
};
struct StoryTableStatics
{
    // StoryEntry records by storyId; an empty map makes StoryTable::Get load the resource.
    TablesById* stories;
};
struct GroupedTableStatics
{
    // GroupedTableGroup objects by setId, not single entries.
    TablesById* sets;
    // The same groups as in the map, in the order in which their ids first appeared in the file.
    List<ManagedObject*>* order;
};

// The member of a record at a byte offset from the start of the object. T must be the member's
// exact type: nothing is verified here, and a wrong type or offset would overwrite neighbouring
// members.
template<class T>
T& TableField(ManagedObject* record, uint32_t offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(record) + offset);
}

// Converts an element's text to the field's kind and stores it in the record. False means the text
// does not read as that kind, which makes ReadGameTable refuse the whole table; a string is never
// refused.
bool TableReadField(ManagedObject* record, const GameXmlField& field, const std::string& text)
{
    switch (field.kind)
    {
    case kGameXmlInt:
        return GameReadInt(text, TableField<int32_t>(record, field.offset));
    case kGameXmlFloat:
        return GameReadFloat(text, TableField<float>(record, field.offset));
    case kGameXmlBool:
    {
        // The reader fills a native bool, while the record holds the runtime's Bool, so the value
        // passes through a local and is stored only when it was read.
        bool value = false;
        if (!GameReadBool(text, value))
            return false;
        TableField<Bool>(record, field.offset) = Bool::From(value);
        return true;
    }
    case kGameXmlString:
        TableField<ManagedString*>(record, field.offset) = mr::StringFromUtf8(text.data(), text.size());
        return true;
    // No field list above uses this kind; it would leave the record unchanged and count as read.
    case kGameXmlIntList:
        break;
    }
    return true;
}

// Logs a line such as "LevelTable: the table was not read (<Foo> was not expected); it keeps what
// it held". The closing words hold because callers touch their maps only after a successful read.
void TableReportError(const char* table, const std::string& what)
{
    const std::string message = std::string(table) + ": the table was not read (" + what + "); it keeps what it held";
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str()));
}

// The table's entries from its resource; null when it is missing (logged
// by LoadText) or refused (logged here).
List<ManagedObject*>* TableLoadEntries(const char* name, const GameXmlRecord& entry)
{
    ManagedString* text = GameUtil::LoadText(mr::StringFromUtf8(name));
    if (text == nullptr)
        return nullptr;
    std::string error;
    List<ManagedObject*>* entries = ReadGameTable(mr::StringToUtf8(text), entry, error);
    if (entries == nullptr)
        TableReportError(name, error);
    return entries;
}

// Empties the map and inserts the entries under the int at the key's offset.
void TableFill(TablesById* map, List<ManagedObject*>* entries, uint32_t keyOffset)
{
    // Entries of the previous load do not survive, even when the new list is empty. Callers
    // therefore come here only with a list that was read completely.
    map->Clear();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        ManagedObject* entry = entries->get_Item(i);
        // Assigning by key lets a later duplicate win: two entries with id 4 leave one, the
        // second. The offset must be that of an int32_t member.
        map->set_Item(TableField<int32_t>(entry, keyOffset), entry);
    }
}

// Null when the key is absent, without logging; a caller that wants a message, like
// GroupedTable::GetSet, writes its own.
ManagedObject* TableFind(TablesById* map, int32_t key)
{
    ManagedObject* found = nullptr;
    map->TryGetValue(key, found);
    return found;
}

// Creates the maps on first use, so lookups made before any Load find empty maps rather than null
// pointers.
LevelInfoTableStatics& LevelTables()
{
    LevelInfoTableStatics& statics = mr::StaticsOf<LevelInfoTable, LevelInfoTableStatics>();
    if (statics.levels == nullptr)
    {
        statics.levels = mr::New<TablesById>();
        statics.groups = mr::New<TablesById>();
    }
    return statics;
}

StoryTableStatics& StoryTables()
{
    StoryTableStatics& statics = mr::StaticsOf<StoryTable, StoryTableStatics>();
    if (statics.stories == nullptr)
        statics.stories = mr::New<TablesById>();
    return statics;
}

// The list is created with the map here, but GroupedTable::Load later replaces it, so callers
// should fetch it through this accessor each time.
GroupedTableStatics& GroupedTables()
{
    GroupedTableStatics& statics = mr::StaticsOf<GroupedTable, GroupedTableStatics>();
    if (statics.sets == nullptr)
    {
        statics.sets = mr::New<TablesById>();
        statics.order = mr::New<List<ManagedObject*>>();
    }
    return statics;
}

// The characters with Unicode's White_Space property, each a single UTF-16 unit. The zero width
// space 0x200b lies just past the 0x2000 to 0x200a range and does not count.
bool TableIsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0xa0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}
}  // namespace

// Holds the address of the type's klass, not its value; ReadGameTable reads through it when it
// creates each entry. The field count comes from the array, so a field added there needs no change
// here.
const GameXmlRecord kLevelInfoEntryTable = {"LevelInfoEntry", &mr::ManagedTypeInfo<LevelInfoEntry>::klass, kLevelInfoFields,
                                            sizeof(kLevelInfoFields) / sizeof(kLevelInfoFields[0])};
const GameXmlRecord kGroupInfoEntryTable = {"GroupInfoEntry", &mr::ManagedTypeInfo<GroupInfoEntry>::klass, kGroupInfoFields,
                                            sizeof(kGroupInfoFields) / sizeof(kGroupInfoFields[0])};
const GameXmlRecord kStoryEntryTable = {"StoryEntry", &mr::ManagedTypeInfo<StoryEntry>::klass, kStoryFields,
                                        sizeof(kStoryFields) / sizeof(kStoryFields[0])};
const GameXmlRecord kGroupedTableEntryTable = {"GroupedTableEntry", &mr::ManagedTypeInfo<GroupedTableEntry>::klass, kGroupedFields,
                                               sizeof(kGroupedFields) / sizeof(kGroupedFields[0])};

// All or nothing: the first bad value discards every record read so far. A correct root without
// entries is accepted and gives an empty list, which is different from null and empties the table
// when filled in.
List<ManagedObject*>* ReadGameTable(const std::string& text, const GameXmlRecord& entry, std::string& error)
{
    pugi::xml_document document;
    // On failure the loader has already put the reason in error.
    if (!GameXmlLoad(text.data(), text.size(), kGameTableDocumentLimit, document, error))
        return nullptr;
    const pugi::xml_node root = document.document_element();
    // For LevelInfoEntry the root must be exactly "LevelInfoEntryList"; the comparison is
    // case-sensitive.
    const std::string rootName = std::string(entry.element) + "List";
    if (rootName != root.name())
    {
        error = std::string("<") + root.name() + "> was not expected";
        return nullptr;
    }
    List<ManagedObject*>* entries = mr::New<List<ManagedObject*>>();
    for (pugi::xml_node node = root.child(entry.element); node; node = node.next_sibling(entry.element))
    {
        ManagedObject* record = mr::ObjectNew(*entry.klass);
        // Added before its fields are read, so the list's count is the entry's number, from 1, in
        // the error below: a bad levelId in the second entry gives "the value of levelId in
        // <LevelInfoEntry> 2 is not a 32-bit integer".
        entries->Add(record);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            // Comments and the white space between elements are nodes too, and carry no field.
            if (child.type() != pugi::node_element)
                continue;
            // Elements may come in any order, and one that matches no field runs off the end of
            // this loop and is ignored. If an element is repeated within an entry, the last one
            // stays.
            for (size_t i = 0; i < entry.fieldCount; ++i)
            {
                const GameXmlField& field = entry.fields[i];
                if (std::strcmp(field.name, child.name()) != 0)
                    continue;
                if (!TableReadField(record, field, GameXmlElementText(child)))
                {
                    error = std::string("the value of ") + field.name + " in <" + entry.element + "> " +
                            std::to_string(entries->get_Count()) + " is not " + (field.kind == kGameXmlInt ? "a 32-bit integer" : "valid");
                    return nullptr;
                }
                break;
            }
        }
    }
    return entries;
}

// --- LevelInfoTable ---

void LevelInfoTable::Load()
{
    LevelInfoTableStatics& tables = LevelTables();
    // The two resources are independent: a refused level table does not stop the group table from
    // being loaded, so one may be new while the other keeps its old contents.
    if (List<ManagedObject*>* levels = TableLoadEntries(kGameLevelTableName, kLevelInfoEntryTable))
        TableFill(tables.levels, levels, mr::detail::MemberOffset(&LevelInfoEntry::levelId));
    if (List<ManagedObject*>* groups = TableLoadEntries(kGameGroupTableName, kGroupInfoEntryTable))
        TableFill(tables.groups, groups, mr::detail::MemberOffset(&GroupInfoEntry::groupId));
}

// Does not load on demand: before Load, or for an unknown id, it returns null and logs nothing.
LevelInfoEntry* LevelInfoTable::GetLevelInfo(int32_t levelId)
{
    return static_cast<LevelInfoEntry*>(TableFind(LevelTables().levels, levelId));
}

// Takes a group id, not a level id; for a level, pass the groupId of its LevelInfoEntry.
GroupInfoEntry* LevelInfoTable::GetLevelExtra(int32_t groupId)
{
    return static_cast<GroupInfoEntry*>(TableFind(LevelTables().groups, groupId));
}

// Computed from the map at each call, so it follows the latest Load; groups with counts 10 and 5
// give 15, and an empty map gives 0.
int32_t LevelInfoTable::TotalCount()
{
    TablesById* groups = LevelTables().groups;
    int32_t total = 0;
    // Walks the dictionary's slots directly. The range up to used can include slots freed by a
    // removal, which a negative hash marks and which must be skipped.
    for (int32_t i = 0; i < groups->used; ++i)
    {
        if (groups->hashes->Data()[i] >= 0)
            total += static_cast<GroupInfoEntry*>(groups->values->Data()[i])->totalCount;
    }
    return total;
}

// --- StoryTable ---

void StoryTable::Load()
{
    if (List<ManagedObject*>* stories = TableLoadEntries(kGameStoryTableName, kStoryEntryTable))
        TableFill(StoryTables().stories, stories, mr::detail::MemberOffset(&StoryEntry::storyId));
}

// Goes through the same reader and fill as Load, so the text needs the same StoryEntryList root,
// and errors are logged under the story table's name.
void StoryTable::LoadFromText(ManagedString* text)
{
    std::string error;
    List<ManagedObject*>* stories = ReadGameTable(mr::StringToUtf8(mr::CheckNull(text)), kStoryEntryTable, error);
    if (stories == nullptr)
    {
        TableReportError(kGameStoryTableName, error);
        return;
    }
    TableFill(StoryTables().stories, stories, mr::detail::MemberOffset(&StoryEntry::storyId));
}

StoryEntry* StoryTable::Get(int32_t storyId)
{
    // The test is for an empty table, not for a missing id. An unknown id in a filled table
    // returns null without reloading, while a table that stays empty is loaded again at every
    // call.
    if (StoryTables().stories->get_Count() == 0)
        Load();
    return static_cast<StoryEntry*>(TableFind(StoryTables().stories, storyId));
}

int32_t StoryTable::CountLines(int32_t storyId, int32_t mode)
{
    StoryEntry* story = Get(storyId);
    if (story == nullptr)
        return 0;
    // There is no fallback between modes: a mode whose prefix is null uses an empty one, so its
    // keys are just "1", "2" and so on.
    ManagedString* prefix = mode == 2 ? story->linePrefixMode2 : mode == 1 ? story->linePrefixMode1 : story->linePrefix;
    const std::string head = prefix != nullptr ? mr::StringToUtf8(prefix) : std::string();
    // Keys are numbered from 1, so the key tried is always count + 1. With texts for prefix1 and
    // prefix2 but none for prefix3, the loop ends at 2; a text for prefix4 would not be reached.
    int32_t count = 0;
    // A blank line is a line (the story piece reports it when it comes); the
    // count ends at the first key without a text. The table is finite, so
    // some line key has none.
    while (HasText(Localization::GetText(mr::StringFromUtf8((head + std::to_string(count + 1)).c_str()))))
        ++count;
    return count;
}

bool StoryTable::HasText(ManagedString* text)
{
    if (text == nullptr)
        return false;
    const size_t prefixLength = std::strlen(kGameInvalidTextPrefix);
    // Text shorter than the prefix cannot begin with it, so it is a text, the empty string
    // included. The test also keeps the loop below within the string.
    if (static_cast<size_t>(text->Length()) < prefixLength)
        return true;
    const char16_t* units = text->Chars();
    for (size_t i = 0; i < prefixLength; ++i)
        if (units[i] != static_cast<char16_t>(kGameInvalidTextPrefix[i]))
            return true;
    return false;
}

// Stricter than HasText, which accepts blank text; CountLines relies on that difference to count
// blank lines.
Bool StoryTable::IsValidText(ManagedString* text)
{
    if (text == nullptr)
        return Bool::From(false);
    const char16_t* units = text->Chars();
    // Stays true for an empty string, since the loop then never runs, so empty and all-space text
    // are refused alike.
    bool blank = true;
    for (int32_t i = 0; i < text->Length() && blank; ++i)
        blank = TableIsSpace(units[i]);
    if (blank)
        return Bool::From(false);
    const size_t prefixLength = std::strlen(kGameInvalidTextPrefix);
    // The prefix is compared from the first character without trimming, so text with a space
    // before the prefix still passes.
    if (static_cast<size_t>(text->Length()) >= prefixLength)
    {
        bool prefixed = true;
        for (size_t i = 0; i < prefixLength && prefixed; ++i)
            prefixed = units[i] == static_cast<char16_t>(kGameInvalidTextPrefix[i]);
        if (prefixed)
            return Bool::From(false);
    }
    return Bool::From(true);
}

// --- GroupedTable ---

void GroupedTable::Load()
{
    List<ManagedObject*>* entries = TableLoadEntries(kGameGroupedTableName, kGroupedTableEntryTable);
    // Returns before the statics are touched, so the earlier sets and their order remain.
    if (entries == nullptr)
        return;
    GroupedTableStatics& tables = GroupedTables();
    tables.sets->Clear();
    // A new list instead of a cleared one: a list obtained earlier from GetAll keeps the old
    // groups and does not change during the reload.
    tables.order = mr::New<List<ManagedObject*>>();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        auto* entry = static_cast<GroupedTableEntry*>(entries->get_Item(i));
        auto* group = static_cast<GroupedTableGroup*>(TableFind(tables.sets, entry->setId));
        // The first entry of a set creates its group, and later ones join it even when they are
        // not adjacent. Set ids 3, 1, 3 give the order 3, 1, with two entries in group 3 and one
        // in group 1.
        if (group == nullptr)
        {
            group = mr::New<GroupedTableGroup>();
            group->setId = entry->setId;
            group->entries = mr::New<List<ManagedObject*>>();
            tables.sets->set_Item(entry->setId, group);
            tables.order->Add(group);
        }
        group->entries->Add(entry);
    }
    const std::string message = kGameGroupedTableLoadedText + std::to_string(tables.sets->get_Count()) + " sets";
    QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(message.c_str()));
}

int32_t GroupedTable::Count()
{
    return GroupedTables().sets->get_Count();
}

// Returns the table's own list, not a copy, so a caller that changes it changes the order that
// later callers see.
List<ManagedObject*>* GroupedTable::GetAll()
{
    return GroupedTables().order;
}

// For a missing id such as 7 it logs the error "GroupedTable: no set 7" and still returns null, so
// callers must test the result.
GroupedTableGroup* GroupedTable::GetSet(int32_t setId)
{
    auto* group = static_cast<GroupedTableGroup*>(TableFind(GroupedTables().sets, setId));
    if (group == nullptr)
    {
        const std::string message = kGameGroupedTableMissingText + std::to_string(setId);
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(message.c_str()));
    }
    return group;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelInfoEntry)
{
    using namespace gamecore;
    typedef LevelInfoEntry R;
    builder.Name("", "LevelInfoEntry").Attributes(kGameClass);
    builder.Field("levelId", &R::levelId).Field("infoA", &R::infoA).Field("infoB", &R::infoB).Field("infoC", &R::infoC);
    builder.Field("quietLoop", &R::quietLoop).Field("infoD", &R::infoD).Field("infoE", &R::infoE).Field("groupId", &R::groupId);
    builder.Field("secondAction", &R::secondAction);
}

QUARN_DEFINE_MANAGED_TYPE(GroupInfoEntry)
{
    using namespace gamecore;
    typedef GroupInfoEntry R;
    builder.Name("", "GroupInfoEntry").Attributes(kGameClass);
    builder.Field("groupId", &R::groupId).Field("totalCount", &R::totalCount).Field("ambientClip", &R::ambientClip);
    builder.Field("firstLevelId", &R::firstLevelId).Field("startGateId", &R::startGateId);
}

QUARN_DEFINE_MANAGED_TYPE(StoryEntry)
{
    using namespace gamecore;
    typedef StoryEntry R;
    builder.Name("", "StoryEntry").Attributes(kGameClass);
    builder.Field("storyId", &R::storyId).Field("linePrefix", &R::linePrefix).Field("note", &R::note);
    builder.Field("linePrefixMode1", &R::linePrefixMode1).Field("linePrefixMode2", &R::linePrefixMode2);
}

QUARN_DEFINE_MANAGED_TYPE(GroupedTableEntry)
{
    using namespace gamecore;
    typedef GroupedTableEntry R;
    builder.Name("", "GroupedTableEntry").Attributes(kGameClass);
    builder.Field("entryId", &R::entryId).Field("setId", &R::setId).Field("name", &R::name).Field("title", &R::title);
    builder.Field("text", &R::text).Field("detail", &R::detail).Field("icon", &R::icon).Field("image", &R::image);
    builder.Field("sound", &R::sound).Field("link", &R::link).Field("extra", &R::extra);
}

QUARN_DEFINE_MANAGED_TYPE(GroupedTableGroup)
{
    using namespace gamecore;
    builder.Name("", "GroupedTableGroup").Attributes(kGameClass);
    builder.Field("setId", &GroupedTableGroup::setId).Field("entries", &GroupedTableGroup::entries);
}

// The static field names refer to members of the statics struct, the same storage that LevelTables
// reaches through StaticsOf.
QUARN_DEFINE_MANAGED_TYPE(LevelInfoTable)
{
    using namespace gamecore;
    typedef LevelInfoTable T;
    builder.Name("", "LevelInfoTable").Attributes(kGameStaticClass);
    builder.Statics<LevelInfoTableStatics>();
    builder.StaticField("levels", &LevelInfoTableStatics::levels).StaticField("groups", &LevelInfoTableStatics::groups);
    builder.Method("Load", &T::Load, kGamePublic).Method("GetLevelInfo", &T::GetLevelInfo, kGamePublic);
    builder.Method("GetLevelExtra", &T::GetLevelExtra, kGamePublic).Method("TotalCount", &T::TotalCount, kGamePublic);
}

// HasText is not among the registered methods; here it serves CountLines as a native helper.
QUARN_DEFINE_MANAGED_TYPE(StoryTable)
{
    using namespace gamecore;
    typedef StoryTable T;
    builder.Name("", "StoryTable").Attributes(kGameStaticClass);
    builder.Statics<StoryTableStatics>();
    builder.StaticField("stories", &StoryTableStatics::stories);
    builder.Method("Load", &T::Load, kGamePublic).Method("Get", &T::Get, kGamePublic);
    builder.Method("CountLines", &T::CountLines, kGamePublic).Method("IsValidText", &T::IsValidText, kGamePublic);
    builder.Method("LoadFromText", &T::LoadFromText, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(GroupedTable)
{
    using namespace gamecore;
    typedef GroupedTable T;
    builder.Name("", "GroupedTable").Attributes(kGameStaticClass);
    builder.Statics<GroupedTableStatics>();
    builder.StaticField("sets", &GroupedTableStatics::sets).StaticField("order", &GroupedTableStatics::order);
    builder.Method("Load", &T::Load, kGamePublic).Method("Count", &T::Count, kGamePublic);
    builder.Method("GetAll", &T::GetAll, kGamePublic).Method("GetSet", &T::GetSet, kGamePublic);
}

// The map type shared by the three tables is added along with the records and the table classes. A
// new record or table class defined above needs its own line here.
void AddDataTableClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TablesById>();
    assembly.Add<LevelInfoEntry>();
    assembly.Add<GroupInfoEntry>();
    assembly.Add<StoryEntry>();
    assembly.Add<GroupedTableEntry>();
    assembly.Add<GroupedTableGroup>();
    assembly.Add<LevelInfoTable>();
    assembly.Add<StoryTable>();
    assembly.Add<GroupedTable>();
}
