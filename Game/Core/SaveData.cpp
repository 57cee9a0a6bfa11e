/*
 * Builds, copies and looks up the records of a save, and turns a whole save into JSON text and
 * back. Writing goes down the record tree from SaveDataToJson through the SaveWrite functions.
 * Reading checks the nesting depth, parses the text, and lets SaveReader fill newly made records,
 * so that an absent member keeps its default; the first fault becomes the error text. Dictionary
 * keys are decimal ids with one accepted spelling each, made by SaveKey and checked by
 * SaveKeyToId. Writer and reader spell the member names out separately, so a change to one needs
 * the same change to the other.
 */
#include "Game/Core/SaveData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Game/Core/GameCorePrivate.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

// --- Records ---

IdList* IdList::New(int32_t stateCode, int32_t itemCount)
{
    IdList* list = mr::New<IdList>();
    list->stateCode = stateCode;
    list->itemCount = itemCount;
    return list;
}

IdList* IdList::Clone()
{
    return New(stateCode, itemCount);
}

// heroCarryState gets a record here rather than staying null, so a save without that member still
// loads with one.
ResumePoint* ResumePoint::New()
{
    ResumePoint* point = mr::New<ResumePoint>();
    point->heroCarryState = mr::New<IdList>();
    return point;
}

PlacedTower* PlacedTower::Clone()
{
    PlacedTower* copy = mr::New<PlacedTower>();
    copy->id = id;
    copy->x = x;
    copy->y = y;
    return copy;
}

IdSet* IdSet::New(int32_t id)
{
    IdSet* set = mr::New<IdSet>();
    set->id = id;
    set->counts = mr::New<IdList>();
    return set;
}

// A deep copy: counts is cloned as well, so a later change to the copy's counts does not show in
// the original. A null counts stays null.
IdSet* IdSet::Clone()
{
    IdSet* copy = mr::New<IdSet>();
    copy->id = id;
    copy->counts = counts != nullptr ? counts->Clone() : nullptr;
    return copy;
}

// The same shape as IdSet but a type of its own. SaveWriteSet and SetFrom handle both as
// templates, so both types must keep id, counts and a New that takes an id.
IdSetWrapper* IdSetWrapper::New(int32_t id)
{
    IdSetWrapper* set = mr::New<IdSetWrapper>();
    set->id = id;
    set->counts = mr::New<IdList>();
    return set;
}

IdSetWrapper* IdSetWrapper::Clone()
{
    IdSetWrapper* copy = mr::New<IdSetWrapper>();
    copy->id = id;
    copy->counts = counts != nullptr ? counts->Clone() : nullptr;
    return copy;
}

// Both maps are made here because Clone and the reader put entries into them without a null check.
LevelRecord* LevelRecord::New(int32_t id)
{
    LevelRecord* record = mr::New<LevelRecord>();
    record->levelId = id;
    record->positions = mr::New<SaveMap>();
    record->objectStates = mr::New<SaveMap>();
    return record;
}

// Copies the record with its towers and sets, so the copy can be changed by itself. The key
// strings are shared with the original, and an entry with a null value stays in the copy as a null
// entry.
LevelRecord* LevelRecord::Clone()
{
    LevelRecord* copy = New(levelId);
    copy->itemCount = itemCount;
    copy->doneFlag = doneFlag;
    copy->flagB = flagB;
    // The casts rely on positions holding only PlacedTower values and objectStates only IdSet
    // values, which is what the reader stores in them.
    ForEachSaveEntry(positions, [&](ManagedString* key, ManagedObject* value) {
        copy->positions->set_Item(key, value != nullptr ? static_cast<PlacedTower*>(value)->Clone() : nullptr);
    });
    ForEachSaveEntry(objectStates, [&](ManagedString* key, ManagedObject* value) {
        copy->objectStates->set_Item(key, value != nullptr ? static_cast<IdSet*>(value)->Clone() : nullptr);
    });
    return copy;
}

// Null when the id has no entry, and also when its entry holds null; AllSet treats both alike.
IdSet* LevelRecord::GetValue(int32_t uid)
{
    return static_cast<IdSet*>(SaveMapFind(objectStates, uid));
}

// True when each id has a set whose itemCount is above 0. A null or empty array gives true, as
// there is nothing to fail. With ids 4 and 7 and counts of 2 and 0, the answer is false at 7.
Bool LevelRecord::AllSet(ManagedArrayOf<int32_t>* ids)
{
    if (ids == nullptr)
        return Bool::From(true);
    for (int32_t i = 0; i < ids->length; ++i)
    {
        const IdSet* set = GetValue(ids->Data()[i]);
        if (set == nullptr || set->counts == nullptr || set->counts->itemCount <= 0)
            return Bool::From(false);
    }
    return Bool::From(true);
}

// The lists start empty rather than null, because the reader's Ints adds to them directly.
GroupRecord* GroupRecord::New()
{
    GroupRecord* group = mr::New<GroupRecord>();
    group->levels = mr::New<SaveMap>();
    group->reachedNodes = mr::New<SaveIdList>();
    group->seenStories = mr::New<SaveIdList>();
    return group;
}

// Either text may be null: the reader passes null for both and fills in what it finds. The values
// set here are also the defaults of a loaded save, so one without "levelId" starts at
// kSaveFirstLevelId.
SaveData* SaveData::New(ManagedString* device, ManagedString* created)
{
    SaveData* data = mr::New<SaveData>();
    data->deviceId = device;
    data->createdAt = created;
    data->levelId = kSaveFirstLevelId;
    data->resume = ResumePoint::New();
    data->groups = mr::New<SaveMap>();
    data->holders = mr::New<SaveMap>();
    return data;
}

ManagedString* SaveKey(int32_t id)
{
    // The longest 32-bit id, -2147483648, takes 11 characters, so to_chars cannot run out of room
    // and its error code needs no check.
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), id);
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return mr::StringFromUtf8(digits, static_cast<size_t>(result.ptr - digits));
}

// The inverse of SaveKey, accepting only the spelling SaveKey gives. Otherwise "07" could stand in
// a map beside "7", where SaveMapFind would not find it. On failure id is left as it was.
bool SaveKeyToId(const ManagedString* key, int32_t& id)
{
    // 11 is the length of "-2147483648", the longest key possible; it also keeps the copy below
    // within digits.
    if (key == nullptr || key->Length() == 0 || key->Length() > 11)
        return false;
    char digits[12];
    const int32_t length = key->Length();
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = key->Chars()[i];
        // Tested at full 16-bit width before the cast to char. Cut down first, U+0130 would turn
        // into 0x30 and pass as the digit 0.
        if (!((c >= '0' && c <= '9') || (c == '-' && i == 0)))
            return false;
        digits[i] = static_cast<char>(c);
    }
    // Index of the first digit. For "-" the length equals it, so no digits follow. "-0" is refused
    // because first is 1, "07" because more than one digit follows, and "0" passes.
    const int first = digits[0] == '-' ? 1 : 0;
    // Canonical: digits after the sign, no leading zero but "0" itself, no "-0".
    if (length == first || (digits[first] == '0' && (length - first > 1 || first == 1)))
        return false;
    int32_t value = 0;
    // Catches what the length test lets through: "2147483648" has only 10 characters but is one
    // too large for int32_t, so ec is set.
    const std::from_chars_result result = std::from_chars(digits, digits + length, value);
    if (result.ec != std::errc() || result.ptr != digits + length)
        return false;
    id = value;
    return true;
}

// A null map counts as an empty one, and neither costs a key string. The key is a new string on
// each call, so the lookup depends on the map comparing keys by content, not by address.
ManagedObject* SaveMapFind(SaveMap* map, int32_t id)
{
    if (map == nullptr || map->get_Count() == 0)
        return nullptr;
    ManagedObject* found = nullptr;
    map->TryGetValue(SaveKey(id), found);
    return found;
}

// --- Writing ---

namespace
{
typedef rapidjson::Writer<rapidjson::StringBuffer> SaveJsonWriter;

// A null text is written as JSON null. The reader's Text treats that like an absent member, so it
// comes back as null.
void SaveWriteText(SaveJsonWriter& writer, const ManagedString* text)
{
    if (text == nullptr)
    {
        writer.Null();
        return;
    }
    const std::string utf8 = mr::StringToUtf8(text);
    // The length is passed along, so the writer does not have to look for a terminating zero.
    writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
}

void SaveWriteKey(SaveJsonWriter& writer, const ManagedString* key)
{
    const std::string utf8 = mr::StringToUtf8(key);
    writer.Key(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
}

void SaveWriteIdList(SaveJsonWriter& writer, const IdList* list)
{
    if (list == nullptr)
    {
        writer.Null();
        return;
    }
    writer.StartObject();
    writer.Key("stateCode");
    writer.Int(list->stateCode);
    writer.Key("itemCount");
    writer.Int(list->itemCount);
    writer.EndObject();
}

// A null list is written as an empty one: the loop condition tests for null before it asks for the
// count. It therefore loads as an empty list.
void SaveWriteInts(SaveJsonWriter& writer, SaveIdList* list)
{
    writer.StartArray();
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        writer.Int(list->get_Item(i));
    writer.EndArray();
}

// An IdSet or IdSetWrapper.
template<class Set>
void SaveWriteSet(SaveJsonWriter& writer, const Set* set)
{
    if (set == nullptr)
    {
        writer.Null();
        return;
    }
    writer.StartObject();
    writer.Key("id");
    writer.Int(set->id);
    writer.Key("counts");
    SaveWriteIdList(writer, set->counts);
    writer.EndObject();
}

// writeValue must write exactly one JSON value per call, also for a null entry, since each key in
// a JSON object needs one value after it.
template<class F>
void SaveWriteMap(SaveJsonWriter& writer, SaveMap* map, F&& writeValue)
{
    writer.StartObject();
    ForEachSaveEntry(map, [&](ManagedString* key, ManagedObject* value) {
        SaveWriteKey(writer, key);
        writeValue(value);
    });
    writer.EndObject();
}

void SaveWriteLevel(SaveJsonWriter& writer, LevelRecord* level)
{
    if (level == nullptr)
    {
        writer.Null();
        return;
    }
    writer.StartObject();
    writer.Key("levelId");
    writer.Int(level->levelId);
    writer.Key("itemCount");
    writer.Int(level->itemCount);
    writer.Key("doneFlag");
    writer.Bool(level->doneFlag.IsTrue());
    writer.Key("flagB");
    writer.Bool(level->flagB.IsTrue());
    writer.Key("positions");
    SaveWriteMap(writer, level->positions, [&](ManagedObject* value) {
        const PlacedTower* tower = static_cast<const PlacedTower*>(value);
        if (tower == nullptr)
        {
            writer.Null();
            return;
        }
        writer.StartObject();
        writer.Key("id");
        writer.Int(tower->id);
        writer.Key("x");
        // Widening a float to double is exact, so nothing is lost here; the reader's Float narrows
        // it again.
        writer.Double(tower->x);
        writer.Key("y");
        writer.Double(tower->y);
        writer.EndObject();
    });
    writer.Key("objectStates");
    SaveWriteMap(writer, level->objectStates, [&](ManagedObject* value) { SaveWriteSet(writer, static_cast<IdSet*>(value)); });
    writer.EndObject();
}

// A group carries no id among its members. Its id is only the key it is stored under, which is why
// the reader does not compare the two for groups.
void SaveWriteGroup(SaveJsonWriter& writer, GroupRecord* group)
{
    if (group == nullptr)
    {
        writer.Null();
        return;
    }
    writer.StartObject();
    writer.Key("best");
    writer.Int(group->best);
    writer.Key("state");
    writer.Int(group->state);
    writer.Key("levels");
    SaveWriteMap(writer, group->levels, [&](ManagedObject* value) { SaveWriteLevel(writer, static_cast<LevelRecord*>(value)); });
    writer.Key("reachedNodes");
    SaveWriteInts(writer, group->reachedNodes);
    writer.Key("seenStories");
    SaveWriteInts(writer, group->seenStories);
    writer.EndObject();
}
}  // namespace

// A null save gives the text null, which SaveDataFromJson refuses because its root is not an
// object.
std::string SaveDataToJson(SaveData* data)
{
    rapidjson::StringBuffer buffer;
    SaveJsonWriter writer(buffer);
    if (data == nullptr)
    {
        writer.Null();
        return std::string(buffer.GetString(), buffer.GetSize());
    }
    writer.StartObject();
    writer.Key("deviceId");
    SaveWriteText(writer, data->deviceId);
    writer.Key("createdAt");
    SaveWriteText(writer, data->createdAt);
    writer.Key("levelId");
    writer.Int(data->levelId);
    writer.Key("arrivalGateId");
    writer.Int(data->arrivalGateId);
    writer.Key("progressFlag");
    writer.Bool(data->progressFlag.IsTrue());
    writer.Key("resume");
    const ResumePoint* resume = data->resume;
    if (resume == nullptr)
        writer.Null();
    else
    {
        writer.StartObject();
        writer.Key("x");
        writer.Double(resume->x);
        writer.Key("y");
        writer.Double(resume->y);
        writer.Key("facesRight");
        writer.Bool(resume->facesRight.IsTrue());
        writer.Key("heroCarryState");
        SaveWriteIdList(writer, resume->heroCarryState);
        writer.Key("valid");
        writer.Bool(resume->valid.IsTrue());
        writer.EndObject();
    }
    writer.Key("reserved");
    writer.Int(data->reserved);
    writer.Key("groups");
    SaveWriteMap(writer, data->groups, [&](ManagedObject* value) { SaveWriteGroup(writer, static_cast<GroupRecord*>(value)); });
    writer.Key("holders");
    // Holders are IdSetWrapper records, where a level's objectStates are IdSet. The cast picks the
    // matching form of SaveWriteSet, which writes the same members for both.
    SaveWriteMap(writer, data->holders, [&](ManagedObject* value) { SaveWriteSet(writer, static_cast<IdSetWrapper*>(value)); });
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// --- Reading ---

namespace
{
typedef rapidjson::Value SaveJson;

// The reader's walk: the first fault wins; later steps see failed() and stop.
struct SaveReader
{
    // Also serves as the failure flag: empty means no fault so far, so a message passed to Fail
    // must not be empty.
    std::string error;

    // The field readers carry on after a fault, so later faults may arrive here and are dropped.
    // Map stops at the entry that failed, and RootFrom withholds the data at the end, so a
    // half-read save does not get out.
    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return false;
    }
    bool Failed() const { return !error.empty(); }

    // The member, or null when it is absent.
    static const SaveJson* Member(const SaveJson& object, const char* name)
    {
        // FindMember requires a JSON object, so the callers test IsObject before they read
        // members.
        const SaveJson::ConstMemberIterator found = object.FindMember(name);
        return found != object.MemberEnd() ? &found->value : nullptr;
    }

    // An absent member leaves out at the value its record was made with. A present one must fit:
    // 3000000000, 1.0 and null are all faults.
    void Int(const SaveJson& object, const char* name, int32_t& out)
    {
        const SaveJson* value = Member(object, name);
        if (value == nullptr)
            return;
        if (!value->IsInt())
        {
            Fail(std::string("\"") + name + "\" is not a 32-bit integer");
            return;
        }
        out = value->GetInt();
    }

    void Float(const SaveJson& object, const char* name, float& out)
    {
        const SaveJson* value = Member(object, name);
        if (value == nullptr)
            return;
        // Written as a negated "<=" so that NaN, for which each comparison is false, is refused
        // too. 1e39 is a valid double but above FLT_MAX, about 3.4e38, and is stopped before the
        // cast. Whole numbers such as 5 are accepted.
        if (!value->IsNumber() || !(std::fabs(value->GetDouble()) <= FLT_MAX))
        {
            Fail(std::string("\"") + name + "\" is not a single-precision number");
            return;
        }
        out = static_cast<float>(value->GetDouble());
    }

    void Boolean(const SaveJson& object, const char* name, Bool& out)
    {
        const SaveJson* value = Member(object, name);
        if (value == nullptr)
            return;
        // Only the JSON words true and false count; 0 and 1 are faults.
        if (!value->IsBool())
        {
            Fail(std::string("\"") + name + "\" is not true or false");
            return;
        }
        out = Bool::From(value->GetBool());
    }

    void Text(const SaveJson& object, const char* name, ManagedString*& out)
    {
        const SaveJson* value = Member(object, name);
        // Null is taken as absent here, unlike in the number and Boolean readers, where it is a
        // fault.
        if (value == nullptr || value->IsNull())
            return;
        if (!value->IsString())
        {
            Fail(std::string("\"") + name + "\" is not a text");
            return;
        }
        out = mr::StringFromUtf8(value->GetString(), value->GetStringLength());
    }

    // A record member: absent keeps the default; present must be an object.
    const SaveJson* Record(const SaveJson& object, const char* name)
    {
        const SaveJson* value = Member(object, name);
        if (value != nullptr && !value->IsObject())
        {
            // Null goes back both for this fault and for an absent member. Callers simply return
            // in either case, and the error text tells the two apart.
            Fail(std::string("\"") + name + "\" is not a record");
            return nullptr;
        }
        return value;
    }

    void IdListFrom(const SaveJson& object, const char* name, IdList*& out)
    {
        const SaveJson* value = Record(object, name);
        if (value == nullptr)
            return;
        // Reads into a new record that then replaces the default one, so a member missing from the
        // JSON does not pick up a value out held before.
        IdList* list = mr::New<IdList>();
        Int(*value, "stateCode", list->stateCode);
        Int(*value, "itemCount", list->itemCount);
        out = list;
    }

    // A list of ids; as a set, an id that comes again counts where it came
    // last (saves of earlier versions repeat ids).
    void Ints(const SaveJson& object, const char* name, SaveIdList* out, bool asSet = false)
    {
        const SaveJson* value = Member(object, name);
        if (value == nullptr || value->IsNull())
            return;
        if (!value->IsArray())
        {
            Fail(std::string("\"") + name + "\" is not a list");
            return;
        }
        // Gathered here first, so a bad entry late in the list leaves out untouched instead of
        // partly filled.
        std::vector<int32_t> ids;
        for (const SaveJson& item : value->GetArray())
        {
            if (!item.IsInt())
            {
                Fail(std::string("\"") + name + "\" holds an entry that is not a 32-bit integer");
                return;
            }
            ids.push_back(item.GetInt());
        }
        if (asSet)
        {
            // Walking backwards meets the last occurrence of each id first, and reversing the
            // result restores the order. [3, 5, 3, 8] is kept as 8, 3, 5 and stored as 5, 3, 8.
            std::unordered_set<int32_t> seen;
            std::vector<int32_t> kept;
            for (auto id = ids.rbegin(); id != ids.rend(); ++id)
            {
                if (seen.insert(*id).second)
                    kept.push_back(*id);
            }
            ids.assign(kept.rbegin(), kept.rend());
        }
        for (int32_t id : ids)
            out->Add(id);
    }

    // A dictionary: each key decimal, each value an object handed to read
    // (which answers the record and the id it carries, or null).
    template<class F>
    void Map(const SaveJson& object, const char* name, SaveMap* out, bool keyIsRecordId, F&& read)
    {
        const SaveJson* value = Member(object, name);
        if (value == nullptr || value->IsNull())
            return;
        if (!value->IsObject())
        {
            Fail(std::string("\"") + name + "\" is not a dictionary");
            return;
        }
        for (const auto& entry : value->GetObject())
        {
            ManagedString* key = mr::StringFromUtf8(entry.name.GetString(), entry.name.GetStringLength());
            int32_t id = 0;
            if (!SaveKeyToId(key, id))
            {
                Fail(std::string("\"") + name + "\" has a key that is not a decimal id");
                return;
            }
            if (!entry.value.IsObject())
            {
                Fail(std::string("\"") + name + "\" has an entry that is not a record");
                return;
            }
            // Starts as the key's id, and read replaces it with the id in the record. The groups'
            // read leaves it alone.
            int32_t recordId = id;
            ManagedObject* record = read(entry.value, recordId);
            // read may have failed somewhere deep in the entry, so its record must not be stored.
            if (Failed())
                return;
            // A level stored under "12" whose "levelId" is 13 is refused here; otherwise a lookup
            // by key would give a record that claims another id.
            if (keyIsRecordId && recordId != id)
            {
                Fail(std::string("\"") + name + "\" has a key that disagrees with its record's id");
                return;
            }
            // rapidjson keeps both members when a name is repeated, so a duplicate can get this
            // far. As SaveKeyToId allows one spelling per id, comparing the key strings is enough
            // to find it.
            if (out->ContainsKey(key).IsTrue())
            {
                Fail(std::string("\"") + name + "\" has a key twice");
                return;
            }
            out->Add(key, record);
        }
    }

    template<class Set>
    Set* SetFrom(const SaveJson& object, int32_t& id)
    {
        // New also supplies the counts record that stays in place when "counts" is absent.
        Set* set = Set::New(0);
        Int(object, "id", set->id);
        IdListFrom(object, "counts", set->counts);
        id = set->id;
        return set;
    }

    LevelRecord* LevelFrom(const SaveJson& object, int32_t& id)
    {
        // The id starts at 0, so a level without "levelId" passes Map's comparison only under the
        // key "0".
        LevelRecord* level = LevelRecord::New(0);
        Int(object, "levelId", level->levelId);
        Int(object, "itemCount", level->itemCount);
        Boolean(object, "doneFlag", level->doneFlag);
        Boolean(object, "flagB", level->flagB);
        Map(object, "positions", level->positions, true, [&](const SaveJson& entry, int32_t& towerId) -> ManagedObject* {
            PlacedTower* tower = mr::New<PlacedTower>();
            Int(entry, "id", tower->id);
            Float(entry, "x", tower->x);
            Float(entry, "y", tower->y);
            // Hands the tower's own id back to Map, which compares it with the key.
            towerId = tower->id;
            return tower;
        });
        Map(object, "objectStates", level->objectStates, true,
            [&](const SaveJson& entry, int32_t& setId) -> ManagedObject* { return SetFrom<IdSet>(entry, setId); });
        id = level->levelId;
        return level;
    }

    GroupRecord* GroupFrom(const SaveJson& object)
    {
        GroupRecord* group = GroupRecord::New();
        Int(object, "best", group->best);
        Int(object, "state", group->state);
        Map(object, "levels", group->levels, true,
            [&](const SaveJson& entry, int32_t& levelId) -> ManagedObject* { return LevelFrom(entry, levelId); });
        // Repeated ids are dropped from reachedNodes but kept in seenStories, which is read
        // exactly as it stands.
        Ints(object, "reachedNodes", group->reachedNodes, true);
        Ints(object, "seenStories", group->seenStories);
        return group;
    }

    SaveData* RootFrom(const SaveJson& root)
    {
        if (!root.IsObject())
        {
            Fail("the text is not a JSON object");
            return nullptr;
        }
        // Made with its defaults before anything is read, so the steps below only overwrite what
        // the text supplies.
        SaveData* data = SaveData::New(nullptr, nullptr);
        Text(root, "deviceId", data->deviceId);
        Text(root, "createdAt", data->createdAt);
        Int(root, "levelId", data->levelId);
        Int(root, "arrivalGateId", data->arrivalGateId);
        Boolean(root, "progressFlag", data->progressFlag);
        // The one member of the root that must be present; the others fall back to their defaults.
        // An empty object {} is therefore refused here.
        const SaveJson* resume = Member(root, "resume");
        if (resume == nullptr || !resume->IsObject())
        {
            Fail("\"resume\" is missing or not a record");
            return nullptr;
        }
        // Fills the resume point that SaveData::New already made, rather than replacing it.
        Float(*resume, "x", data->resume->x);
        Float(*resume, "y", data->resume->y);
        Boolean(*resume, "facesRight", data->resume->facesRight);
        IdListFrom(*resume, "heroCarryState", data->resume->heroCarryState);
        Boolean(*resume, "valid", data->resume->valid);
        Int(root, "reserved", data->reserved);
        // False, because a group has no id to compare: its key is taken as it is once it is a
        // proper decimal id.
        Map(root, "groups", data->groups, false, [&](const SaveJson& entry, int32_t&) -> ManagedObject* { return GroupFrom(entry); });
        Map(root, "holders", data->holders, true,
            [&](const SaveJson& entry, int32_t& setId) -> ManagedObject* { return SetFrom<IdSetWrapper>(entry, setId); });
        // The single place where faults from the steps above turn into a null result.
        return Failed() ? nullptr : data;
    }
};
}  // namespace

// On success error is empty and the data is returned; on failure the result is null and error says
// why. The text needs no terminating zero, since its length is passed.
SaveData* SaveDataFromJson(const char* text, size_t length, std::string& error)
{
    error.clear();
    // Measured on the raw text, so input nested too deep is refused before a document is built
    // from it.
    if (gamecore::JsonNestingDepth(text, length, kSaveJsonMaxDepth) > kSaveJsonMaxDepth)
    {
        error = "the JSON is nested deeper than " + std::to_string(kSaveJsonMaxDepth) + " levels";
        return nullptr;
    }
    rapidjson::Document document;
    // The iterative parser keeps nesting off the call stack, where the default one recurses.
    // Encoding validation makes malformed UTF-8 a parse error, so it does not reach the managed
    // strings.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text, length);
    if (document.HasParseError())
    {
        error = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at byte " +
                std::to_string(document.GetErrorOffset());
        return nullptr;
    }
    SaveReader reader;
    // The reader looks straight into document's values, so document has to outlive this call.
    SaveData* data = reader.RootFrom(document);
    if (data == nullptr)
        error = reader.error;
    return data;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(IdList)
{
    using namespace gamecore;
    // These names are separate from the JSON member names in the writer and reader, so renaming a
    // field here does not change the save format.
    builder.Name("", "IdList").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("stateCode", &IdList::stateCode, kFieldAttrPublic).Field("itemCount", &IdList::itemCount, kFieldAttrPublic);
    builder.Method("Clone", &IdList::Clone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ResumePoint)
{
    using namespace gamecore;
    typedef ResumePoint R;
    builder.Name("", "ResumePoint").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("x", &R::x, kFieldAttrPublic).Field("y", &R::y, kFieldAttrPublic).Field("facesRight", &R::facesRight, kFieldAttrPublic);
    builder.Field("heroCarryState", &R::heroCarryState, kFieldAttrPublic).Field("valid", &R::valid, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(PlacedTower)
{
    using namespace gamecore;
    builder.Name("", "PlacedTower").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("id", &PlacedTower::id, kFieldAttrPublic).Field("x", &PlacedTower::x, kFieldAttrPublic);
    builder.Field("y", &PlacedTower::y, kFieldAttrPublic);
    builder.Method("Clone", &PlacedTower::Clone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(IdSet)
{
    using namespace gamecore;
    builder.Name("", "IdSet").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("id", &IdSet::id, kFieldAttrPublic).Field("counts", &IdSet::counts, kFieldAttrPublic);
    builder.Method("Clone", &IdSet::Clone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(IdSetWrapper)
{
    using namespace gamecore;
    builder.Name("", "IdSetWrapper").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("id", &IdSetWrapper::id, kFieldAttrPublic).Field("counts", &IdSetWrapper::counts, kFieldAttrPublic);
    builder.Method("Clone", &IdSetWrapper::Clone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelRecord)
{
    using namespace gamecore;
    typedef LevelRecord L;
    builder.Name("", "LevelRecord").Attributes(kGameClass | kTypeAttrSerializable);
    // The fields are listed by hand in several places. A new one also needs a line in Clone,
    // SaveWriteLevel and LevelFrom, or it is lost when a level is copied or saved.
    builder.Field("levelId", &L::levelId, kFieldAttrPublic).Field("itemCount", &L::itemCount, kFieldAttrPublic);
    builder.Field("doneFlag", &L::doneFlag, kFieldAttrPublic).Field("flagB", &L::flagB, kFieldAttrPublic);
    builder.Field("positions", &L::positions, kFieldAttrPublic).Field("objectStates", &L::objectStates, kFieldAttrPublic);
    builder.Method("Clone", &L::Clone, kGamePublic).Method("GetValue", &L::GetValue, kGamePublic).Method("AllSet", &L::AllSet, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(GroupRecord)
{
    using namespace gamecore;
    typedef GroupRecord G;
    builder.Name("", "GroupRecord").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("best", &G::best, kFieldAttrPublic).Field("state", &G::state, kFieldAttrPublic).Field("levels", &G::levels, kFieldAttrPublic);
    builder.Field("reachedNodes", &G::reachedNodes, kFieldAttrPublic).Field("seenStories", &G::seenStories, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(SaveData)
{
    using namespace gamecore;
    typedef SaveData S;
    builder.Name("", "SaveData").Attributes(kGameClass | kTypeAttrSerializable);
    // A new root field likewise has to be added to SaveDataToJson and RootFrom by hand.
    builder.Field("deviceId", &S::deviceId, kFieldAttrPublic).Field("createdAt", &S::createdAt, kFieldAttrPublic);
    builder.Field("levelId", &S::levelId, kFieldAttrPublic).Field("arrivalGateId", &S::arrivalGateId, kFieldAttrPublic);
    builder.Field("progressFlag", &S::progressFlag, kFieldAttrPublic).Field("resume", &S::resume, kFieldAttrPublic);
    builder.Field("reserved", &S::reserved, kFieldAttrPublic).Field("groups", &S::groups, kFieldAttrPublic);
    builder.Field("holders", &S::holders, kFieldAttrPublic);
}

// Defining a type above does not add it to the assembly; a new record type needs its own line
// here.
void AddSaveDataClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IdList>();
    assembly.Add<ResumePoint>();
    assembly.Add<PlacedTower>();
    assembly.Add<IdSet>();
    assembly.Add<IdSetWrapper>();
    assembly.Add<LevelRecord>();
    assembly.Add<GroupRecord>();
    assembly.Add<SaveData>();
}
