// The player's stored progress: a tree of plain records with SaveData at its
// root, and its JSON text. Every record is a JSON object whose members are
// its fields under the names below; dictionaries are JSON objects keyed by
// ids written in decimal, lists JSON arrays.
//
//   {"deviceId":"…","createdAt":"…","levelId":101,"arrivalGateId":0,
//    "progressFlag":false,
//    "resume":{"x":0,"y":0,"facesRight":false,"heroCarryState":{"stateCode":0,"itemCount":0},"valid":false},
//    "reserved":0,
//    "groups":{"1":{"best":3,"state":0,"levels":{"101":{"levelId":101,…}},"reachedNodes":[2],"seenStories":[]}},
//    "holders":{"4":{"id":4,"counts":{"stateCode":1,"itemCount":2}}}}
//
// The reader (SaveDataFromJson) takes nothing on trust: text nested deeper
// than kSaveJsonMaxDepth, a member of the wrong JSON type, an integer
// outside 32 bits, a float outside single precision, a record that is null,
// a key that is not a decimal 32-bit id or that disagrees with the id of
// the record under it, and a root without "resume" are all refused with a
// one-line reason. A missing member keeps its new-record value ("groups" and
// "holders" read as empty); unknown members are skipped. A group's
// "reachedNodes" is a set in the order the nodes were last reached: an id
// repeated (as saves of earlier versions have it) counts at its last place.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedCollections.h"

inline constexpr int kSaveJsonMaxDepth = 16;

// Two counts of an item holder.
struct IdList : ManagedObject
{
    int32_t stateCode;
    int32_t itemCount;

    static IdList* New(int32_t stateCode, int32_t itemCount);
    IdList* Clone();
};

struct ResumePoint : ManagedObject
{
    float x;
    float y;
    Bool facesRight;
    IdList* heroCarryState;
    Bool valid;

    // A fresh point: at the origin, facing left, empty carry state, not valid.
    static ResumePoint* New();
};

struct PlacedTower : ManagedObject
{
    int32_t id;
    float x;
    float y;

    PlacedTower* Clone();
};

// An object's saved counts (IdSet inside a level record, IdSetWrapper for
// holders): the same shape, two record types.
struct IdSet : ManagedObject
{
    int32_t id;
    IdList* counts;

    static IdSet* New(int32_t id);
    IdSet* Clone();
};

struct IdSetWrapper : ManagedObject
{
    int32_t id;
    IdList* counts;

    static IdSetWrapper* New(int32_t id);
    IdSetWrapper* Clone();
};

typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> SaveMap;
typedef System::Collections::Generic::List<int32_t> SaveIdList;

struct LevelRecord : ManagedObject
{
    int32_t levelId;
    int32_t itemCount;
    Bool doneFlag;
    Bool flagB;
    SaveMap* positions;     // decimal id -> PlacedTower
    SaveMap* objectStates;  // decimal id -> IdSet

    static LevelRecord* New(int32_t levelId);
    // A deep copy: new entry objects throughout.
    LevelRecord* Clone();
    // The IdSet under the id in decimal, or null.
    IdSet* GetValue(int32_t uid);
    // True when every id has an IdSet whose item count is above 0; an
    // empty (or null) array gives true.
    Bool AllSet(ManagedArrayOf<int32_t>* ids);
};

struct GroupRecord : ManagedObject
{
    int32_t best;
    int32_t state;
    SaveMap* levels;  // decimal level id -> LevelRecord
    SaveIdList* reachedNodes;
    SaveIdList* seenStories;

    static GroupRecord* New();
};

struct SaveData : ManagedObject
{
    ManagedString* deviceId;
    ManagedString* createdAt;
    int32_t levelId;
    int32_t arrivalGateId;
    Bool progressFlag;
    ResumePoint* resume;
    int32_t reserved;
    SaveMap* groups;   // decimal group id -> GroupRecord
    SaveMap* holders;  // decimal holder id -> IdSetWrapper

    // Level 101, gate 0, empty groups and holders, a fresh resume point.
    static SaveData* New(ManagedString* deviceId, ManagedString* createdAt);
};

inline constexpr int32_t kSaveFirstLevelId = 101;

// The decimal key of an id, and the id of a canonical decimal key ("0",
// "-5", "101"; no sign on 0, no leading zeros, no spaces, 32 bits).
ManagedString* SaveKey(int32_t id);
bool SaveKeyToId(const ManagedString* key, int32_t& id);

// The values of a map in entry order (removed entries skipped).
template<class F>
void ForEachSaveEntry(SaveMap* map, F&& visit)
{
    if (map == nullptr)
        return;
    for (int32_t i = 0; i < map->get_EntryCount(); ++i)
    {
        if (map->IsEntryUsed(i))
            visit(static_cast<ManagedString*>(map->keys->Data()[i]), map->values->Data()[i]);
    }
}
ManagedObject* SaveMapFind(SaveMap* map, int32_t id);

// The tree's JSON text (UTF-8), members in the order above, dictionary
// entries in their insertion order.
std::string SaveDataToJson(SaveData* data);
// The tree of a JSON text, or null with the reason in error.
SaveData* SaveDataFromJson(const char* text, size_t length, std::string& error);

QUARN_DECLARE_MANAGED_TYPE(IdList);
QUARN_DECLARE_MANAGED_TYPE(ResumePoint);
QUARN_DECLARE_MANAGED_TYPE(PlacedTower);
QUARN_DECLARE_MANAGED_TYPE(IdSet);
QUARN_DECLARE_MANAGED_TYPE(IdSetWrapper);
QUARN_DECLARE_MANAGED_TYPE(LevelRecord);
QUARN_DECLARE_MANAGED_TYPE(GroupRecord);
QUARN_DECLARE_MANAGED_TYPE(SaveData);

void AddSaveDataClasses(mr::AssemblyBuilder& assembly);
