/*
 * Keeps the current set of class tables and answers type questions, object creation and the
 * per-class callback passes from it. Registration fills the ID, record and name tables;
 * BuildDerivedRanges then turns the base links into one numbered range per class, which the
 * derived tests and the searches built on them read. A table set therefore has to be made current
 * before anything is registered or recorded, and the ranges have to be built again after later
 * registrations. The static pointers to the current set and its ranges are shared by all the code
 * here and have no lock of their own.
 */
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"

#include <algorithm>
#include <functional>
#include <map>

#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

struct ClassCallbacks
{
    // Null when a class records only other callbacks; EnsureClassRegistered then falls back to the
    // player table.
    ClassCallback registration;
    ClassCallback startup;
    ClassCallback afterGraphics;
    ClassCallback cleanup;
};

// Holds pointers to class records without owning them: the RegisterClass helpers keep each record
// in a function static, so the same record can be listed in several table sets.
struct ClassRegistryTables
{
    // Ordered by ID, which gives CollectDerivedClassIDs its ascending output and
    // BuildDerivedRanges the highest ID from the last entry.
    std::map<int32_t, ClassRecord*> classes;
    // The same records by class ID, for the look-ups of every object made.
    ClassRecord* recordsByID[kMaxClassID + 1] = {};
    // Ordered by byte-wise comparison of the names.
    std::map<std::string_view, int32_t, std::less<>> names;
    // Indexed by class ID and empty until the first BuildDerivedRanges. Changing its size can move
    // the storage, so RefreshRangeView has to follow.
    dynamic_array<DerivedRange> ranges{kMemBaseObject};
    // Indexed by class ID and only as long as the highest ID recorded; IDs that recorded nothing
    // hold four nulls.
    dynamic_array<ClassCallbacks> callbacks{kMemBaseObject};
};

namespace
{
ClassRegistryTables* s_Tables = nullptr;

// The range table as the derived test reads it: kept beside the tables so the
// test is two reads and one comparison.
const DerivedRange* s_Ranges = nullptr;
// Zero while no ranges exist, which makes the bounds checks reject every ID before s_Ranges, then
// null, is read.
uint32_t s_RangeCount = 0;

// Must run after each change of s_Tables or of its range array; otherwise s_Ranges would still
// point into the old storage.
void RefreshRangeView()
{
    if (s_Tables == nullptr || s_Tables->ranges.size() == 0)
    {
        s_Ranges = nullptr;
        s_RangeCount = 0;
        return;
    }
    s_Ranges = s_Tables->ranges.data();
    s_RangeCount = static_cast<uint32_t>(s_Tables->ranges.size());
}

bool IsValidClassID(int32_t classID)
{
    return classID >= 0 && classID <= kMaxClassID;
}

// Looks only in the current set. The ID check keeps negative or too large IDs from indexing
// outside recordsByID.
ClassRecord* FindRecord(int32_t classID)
{
    if (s_Tables == nullptr || !IsValidClassID(classID))
        return nullptr;
    return s_Tables->recordsByID[classID];
}

const ClassCallbacks* FindCallbacks(int32_t classID)
{
    if (s_Tables == nullptr || !IsValidClassID(classID) ||
        static_cast<size_t>(classID) >= s_Tables->callbacks.size())
        return nullptr;
    return &s_Tables->callbacks[classID];
}

// A node of the class tree as first child and next sibling. The links are indices into the node
// array, not pointers, so they stay valid when the array grows; -1 ends a list.
struct ClassNode
{
    int32_t classID;
    int32_t firstChild;
    int32_t nextSibling;
};

// Builds the class tree from the base links, then numbers it depth first so that each subtree
// takes a run of consecutive numbers. The tables passed in must be the current set, because
// FindRecord reads that one.
class RangeBuilder
{
public:
    RangeBuilder(ClassRegistryTables& tables, size_t tableSize)
        : m_Tables(tables), m_Nodes(kMemTempAlloc), m_NodeOfClass(kMemTempAlloc)
    {
        m_NodeOfClass.resize_initialized(tableSize, -1);
        // Object is node 0 from the start. That is where the climb through the bases in EnsureNode
        // ends, and the node from which numbering begins.
        m_Nodes.push_back(ClassNode{CLASS_Object, -1, -1});
        m_NodeOfClass[CLASS_Object] = 0;
    }

    // Adds the class after its ancestors and returns its node; a class already in the tree is
    // returned as it is. The class ID must be below the table size given to the constructor.
    int32_t EnsureNode(int32_t classID)
    {
        if (m_NodeOfClass[classID] != -1)
            return m_NodeOfClass[classID];
        int32_t baseID = CLASS_Object;
        if (ClassRecord* record = FindRecord(classID))
        {
            // A base that is not registered cannot be numbered; hang the class
            // under Object instead.
            if (record->base != nullptr && FindRecord(record->base->classID) == record->base &&
                static_cast<size_t>(record->base->classID) < m_NodeOfClass.size())
                baseID = record->base->classID;
        }
        // The parent comes first because this call may append nodes itself; the index for this
        // class is only right when taken afterwards.
        const int32_t parent = EnsureNode(baseID);
        const int32_t node = static_cast<int32_t>(m_Nodes.size());
        // The new node goes to the head of the parent's child list, so children are numbered in
        // the reverse of the order they were added.
        m_Nodes.push_back(ClassNode{classID, -1, m_Nodes[parent].firstChild});
        m_Nodes[parent].firstChild = node;
        m_NodeOfClass[classID] = node;
        return node;
    }

    // Gives the node the number first, its descendants the numbers after it, and returns the size
    // of the subtree. Example: classes 1 and 3 derive from Object, and 2 from 1. Object gets {0,
    // 4}, class 3 gets {1, 1}, class 1 gets {2, 2} and class 2 gets {3, 1}.
    int32_t Number(int32_t node, int32_t first)
    {
        int32_t count = 1;
        for (int32_t child = m_Nodes[node].firstChild; child != -1; child = m_Nodes[child].nextSibling)
            count += Number(child, first + count);
        const int32_t classID = m_Nodes[node].classID;
        // Object has a node even when it is not registered; its table entry then keeps the
        // unregistered range.
        if (FindRecord(classID) != nullptr)
            m_Tables.ranges[classID] = DerivedRange{first, count};
        return count;
    }

private:
    ClassRegistryTables& m_Tables;
    dynamic_array<ClassNode> m_Nodes;
    dynamic_array<int32_t> m_NodeOfClass;
};

void CopyRangesIntoRecords(ClassRegistryTables& tables)
{
    for (auto& entry : tables.classes)
    {
        const int32_t classID = entry.first;
        // The range table may be empty or shorter than the ID, for a set not yet numbered or a
        // class registered since; such records get the range that matches nothing.
        entry.second->derivedRange = static_cast<size_t>(classID) < tables.ranges.size()
                                         ? tables.ranges[classID]
                                         : DerivedRange{kUnregisteredRangeFirst, 0};
    }
}

// Calls visit for every occupied bucket. The visitor must not add or remove objects, since the map
// is being walked, and off the main thread it runs with the global object mutex held.
template<class Visit>
void VisitLiveObjects(Visit visit)
{
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return;
    // The main thread is the only one that changes the map; others read it
    // under the mutex.
    const bool lock = !Thread::CurrentThreadIsMainThread();
    if (lock)
        LockGlobalObjectMutex();
    for (const InstanceIDMap::Bucket& bucket : *map)
    {
        if (bucket.object != nullptr)
            visit(bucket.object);
    }
    if (lock)
        UnlockGlobalObjectMutex();
}
}  // namespace

ClassRecord* ClassRegistry::RegisterClassType(int32_t classID, ClassRecord* record, const ClassRecord* base,
                                              const char* name, int32_t instanceSize, ObjectFactory factory,
                                              bool isAbstract, bool registrationFlag)
{
    if (s_Tables == nullptr)
    {
        LogFormat(kLogModeError, 0, "Class \"%s\" (ID %d) registered before the class registry exists.",
                  name != nullptr ? name : "", classID);
        return nullptr;
    }
    if (!IsValidClassID(classID) || record == nullptr)
    {
        LogFormat(kLogModeError, 0, "Class \"%s\" has an invalid class ID %d; class IDs are 0 to %d.",
                  name != nullptr ? name : "", classID, static_cast<int>(kMaxClassID));
        return nullptr;
    }
    // Comes before the base check and before any write, so registering a class twice leaves the
    // first record, with its flags and ranges, untouched.
    if (ClassRecord* existing = FindRecord(classID))
        return existing;
    // Comparing pointers demands the very record entered in this set, not merely one with the same
    // ID. Having bases entered first is also what lets EnsureNode climb from class to base and
    // come to an end.
    if (classID != CLASS_Object && (base == nullptr || FindRecord(base->classID) != base))
    {
        LogFormat(kLogModeError, 0, "Class \"%s\" (ID %d) has no registered base class; the class is not registered.",
                  name != nullptr ? name : "", classID);
        return nullptr;
    }

    // Every field is written again because a static record may carry values from an earlier
    // registration in another table set.
    record->base = base;
    record->factory = factory;
    record->name = name != nullptr ? name : "";
    record->classID = classID;
    record->instanceSize = instanceSize;
    record->derivedRange = DerivedRange{kUnregisteredRangeFirst, 0};
    record->isAbstract = isAbstract;
    record->registrationFlag = registrationFlag;
    record->runtimeFlag = false;
    // RegisterObjectClass sets this after the call returns, and only when its own record was the
    // one entered.
    record->placementFactory = nullptr;

    s_Tables->classes.emplace(classID, record);
    s_Tables->recordsByID[classID] = record;
    // The key is a view of the record's name, not a copy, so the text must outlive the table set.
    // emplace keeps an existing entry: of two classes with the same name, the first registered is
    // found.
    s_Tables->names.emplace(std::string_view(record->name), classID);
    return record;
}

const ClassRecord* ClassRegistry::FindClass(int32_t classID)
{
    return FindRecord(classID);
}

const char* ClassRegistry::ClassIDToName(int32_t classID)
{
    const ClassRecord* record = FindRecord(classID);
    return record != nullptr ? record->name : "";
}

int32_t ClassRegistry::NameToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    return NameToClassID(std::string_view(name));
}

int32_t ClassRegistry::NameToClassID(std::string_view name)
{
    if (s_Tables == nullptr)
        return -1;
    auto it = s_Tables->names.find(name);
    return it == s_Tables->names.end() ? -1 : it->second;
}

int32_t ClassRegistry::GetBaseClassID(int32_t classID)
{
    const ClassRecord* record = FindRecord(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

bool ClassRegistry::IsDerivedFrom(int32_t classID, int32_t baseClassID)
{
    // IDs come from files and messages: an ID outside the numbered range
    // derives from nothing rather than indexing past the table.
    if (static_cast<uint32_t>(classID) >= s_RangeCount || static_cast<uint32_t>(baseClassID) >= s_RangeCount)
        return false;
    // With class 2 at {3, 1} and class 1 at {2, 2}, 3 - 2 = 1 is below 2, so 2 derives from 1. The
    // other way round, 2 - 3 wraps to 4294967295, which is not below 1. That wrap lets one
    // comparison check both ends of the range. An unregistered base has count 0, and nothing is
    // below that.
    const DerivedRange derived = s_Ranges[classID];
    const DerivedRange base = s_Ranges[baseClassID];
    return static_cast<uint32_t>(derived.first) - static_cast<uint32_t>(base.first) <
           static_cast<uint32_t>(base.count);
}

void ClassRegistry::CollectDerivedClassIDs(int32_t baseClassID, dynamic_array<int32_t>& outClassIDs,
                                           bool onlyNonAbstract)
{
    if (s_Tables == nullptr)
        return;
    // Before the tree is numbered IsDerivedFrom is false for every pair, so nothing is appended,
    // not even the base.
    for (const auto& entry : s_Tables->classes)
    {
        if (onlyNonAbstract && entry.second->isAbstract)
            continue;
        if (IsDerivedFrom(entry.first, baseClassID))
            outClassIDs.push_back(entry.first);
    }
}

void ClassRegistry::SetClassFlag(int32_t classID)
{
    if (ClassRecord* record = FindRecord(classID))
        record->runtimeFlag = true;
}

Object* ClassRegistry::CreateObject(int32_t classID, InstanceID instanceID, MemoryLabel label,
                                    ObjectCreationMode mode)
{
    return CreateObject(classID, instanceID, label, mode, nullptr);
}

Object* ClassRegistry::CreateObject(int32_t classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode,
                                    ObjectBatchAllocator* batch)
{
    const ClassRecord* record = FindRecord(classID);
    if (record == nullptr || record->factory == nullptr || record->isAbstract)
        return nullptr;
    // Null from the batch means it did not make this object, and the factory makes it alone.
    Object* object = batch != nullptr ? batch->Produce(*record, label, mode) : nullptr;
    if (object == nullptr)
        object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != kInstanceIDNone)
    {
        // The ID must be set before the object goes into the map, where it is looked up by that
        // ID.
        object->SetInstanceID(instanceID);
        object->StampClassID();
        if (mode == ObjectCreationMode::CreateCallerLocked)
        {
            Object::InsertIntoIDMap(object);
        }
        else if (mode != ObjectCreationMode::CreateFromLoadingThread)
        {
            GlobalObjectMutexLock lock;
            Object::InsertIntoIDMap(object);
        }
    }
    else if (mode == ObjectCreationMode::CreateCallerLocked)
    {
        // The caller already holds the global object mutex, so the ID is allocated and the object
        // inserted here within that one hold.
        object->SetInstanceID(Object::AllocateNextLowestInstanceID());
        object->StampClassID();
        Object::InsertIntoIDMap(object);
    }
    else
    {
        Object::RegisterNewInstance(object);
    }
    return object;
}

const ClassRecord* ClassRegistry::EnsureClassRegistered(int32_t classID)
{
    if (const ClassRecord* record = FindRecord(classID))
        return record;
    // Object has no base to ask for, so it is registered directly; this ends the chain of calls in
    // which each class ensures its base.
    if (classID == CLASS_Object)
    {
        Object::RegisterClass();
        return FindRecord(classID);
    }
    if (const ClassCallbacks* callbacks = FindCallbacks(classID))
    {
        if (callbacks->registration != nullptr)
        {
            callbacks->registration();
            // The callback returns nothing, so the look-up tells whether it really registered this
            // class; if not, the player table is tried.
            if (const ClassRecord* record = FindRecord(classID))
                return record;
        }
    }
    return RegisterClassFromPlayerTable(classID);
}

void ClassRegistry::RunRegistrationCallbacks()
{
    // Indexed afresh each time: a registration may record more classes and
    // grow the table.
    for (size_t i = 0; s_Tables != nullptr && i < s_Tables->callbacks.size(); ++i)
    {
        // Copied out before the call, since the entry may move when the registration grows the
        // table. Classes already entered as the base of an earlier one are simply found again.
        ClassCallback registration = s_Tables->callbacks[i].registration;
        if (registration != nullptr)
            registration();
    }
    BuildDerivedRanges();
}

void ClassRegistry::BuildDerivedRanges()
{
    if (s_Tables == nullptr)
        return;
    ClassRegistryTables& tables = *s_Tables;
    const int32_t highestID = tables.classes.empty() ? 0 : tables.classes.rbegin()->first;
    // One entry more than the highest ID, so that ID is a valid index: 1003 needs at least 1004
    // entries.
    const size_t tableSize = std::max<size_t>(kClassIDSpace, static_cast<size_t>(highestID) + 1);

    // Clearing first makes the resize fill every entry; without it, entries of an earlier
    // numbering would survive.
    tables.ranges.clear();
    tables.ranges.resize_initialized(tableSize, DerivedRange{kUnregisteredRangeFirst, 0});

    RangeBuilder builder(tables, tableSize);
    for (const auto& entry : tables.classes)
        builder.EnsureNode(entry.first);
    builder.Number(0, 0);

    // Both steps are needed: the records carry their own copy of the range, and the view must
    // follow the array just resized.
    CopyRangesIntoRecords(tables);
    RefreshRangeView();
}

void ClassRegistry::RunPostRegistrationCallbacks()
{
    for (size_t i = 0; s_Tables != nullptr && i < s_Tables->callbacks.size(); ++i)
    {
        if (ClassCallback startup = s_Tables->callbacks[i].startup)
            startup();
    }
}

void ClassRegistry::RunAfterGraphicsCallbacks()
{
    for (size_t i = 0; s_Tables != nullptr && i < s_Tables->callbacks.size(); ++i)
    {
        if (ClassCallback afterGraphics = s_Tables->callbacks[i].afterGraphics)
            afterGraphics();
    }
}

void ClassRegistry::RunCleanupCallbacks()
{
    for (size_t i = 0; s_Tables != nullptr && i < s_Tables->callbacks.size(); ++i)
    {
        if (ClassCallback cleanup = s_Tables->callbacks[i].cleanup)
            cleanup();
    }
    if (s_Tables != nullptr)
    {
        // Only the callbacks go; the classes, names and ranges stay usable until the tables are
        // destroyed.
        s_Tables->callbacks.clear_dealloc();
    }
}

size_t ClassRegistry::GetRegisteredClassCount()
{
    return s_Tables != nullptr ? s_Tables->classes.size() : 0;
}

size_t ClassRegistry::GetDerivedRangeTableSize()
{
    return s_RangeCount;
}

DerivedRange ClassRegistry::GetDerivedRange(int32_t classID)
{
    if (static_cast<uint32_t>(classID) >= s_RangeCount)
        return DerivedRange{kUnregisteredRangeFirst, 0};
    return s_Ranges[classID];
}

ClassRegistryTables* ClassRegistry::CreateTables()
{
    return QUARN_NEW(ClassRegistryTables, kMemBaseObject)();
}

void ClassRegistry::DestroyTables(ClassRegistryTables* tables)
{
    if (tables == nullptr)
        return;
    // Destroying the current set first leaves none current, so s_Tables and s_Ranges do not point
    // at freed memory.
    if (tables == s_Tables)
        ExchangeTables(nullptr);
    QUARN_DELETE(tables, kMemBaseObject);
}

ClassRegistryTables* ClassRegistry::ExchangeTables(ClassRegistryTables* tables)
{
    ClassRegistryTables* previous = s_Tables;
    s_Tables = tables;
    // A record shared with another set still holds that set's range, so the new set's values are
    // written over it. Swapping back restores the old ones in the same way.
    if (s_Tables != nullptr)
        CopyRangesIntoRecords(*s_Tables);
    RefreshRangeView();
    return previous;
}

void RegisterClassCallbacks(int32_t classID, ClassCallback registration, ClassCallback startup,
                            ClassCallback afterGraphics, ClassCallback cleanup)
{
    if (s_Tables == nullptr)
    {
        LogFormat(kLogModeError, 0, "ClassID: %d recorded before the class registry exists.", classID);
        return;
    }
    if (!IsValidClassID(classID))
    {
        LogFormat(kLogModeError, 0, "ClassID: %d is invalid; class IDs are 0 to %d.", classID,
                  static_cast<int>(kMaxClassID));
        return;
    }
    dynamic_array<ClassCallbacks>& callbacks = s_Tables->callbacks;
    // Recording class 5 first gives 6 entries, with 0 to 4 all null, which the callback passes
    // skip.
    if (callbacks.size() <= static_cast<size_t>(classID))
        callbacks.resize_initialized(static_cast<size_t>(classID) + 1, ClassCallbacks{});

    ClassCallbacks& entry = callbacks[classID];
    // A class counts as recorded only when at least one callback is set, so an earlier call with
    // four nulls goes unnoticed here.
    if (entry.registration != nullptr || entry.startup != nullptr || entry.afterGraphics != nullptr ||
        entry.cleanup != nullptr)
        LogFormat(kLogModeError, 0, "ClassID: %d is already registered. ClassID's have to be unique", classID);
    entry = ClassCallbacks{registration, startup, afterGraphics, cleanup};
}

void FindObjectsOfClass(int32_t classID, dynamic_array<Object*>& outObjects, bool sortByInstanceID)
{
    // Only what this call appends is sorted. With 2 objects already in the array and 3 found,
    // positions 2 to 4 are ordered and the first two stay put.
    const size_t start = outObjects.size();
    VisitLiveObjects([&](Object* object) {
        if (ClassRegistry::IsDerivedFrom(object->GetCachedClassID(), classID))
            outObjects.push_back(object);
    });
    if (sortByInstanceID)
        std::sort(outObjects.begin() + start, outObjects.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindInstanceIDsOfClass(int32_t classID, dynamic_array<InstanceID>& outIDs, bool sortByInstanceID)
{
    const size_t start = outIDs.size();
    // The IDs are read during the walk, so the caller gets plain values and need not touch the
    // objects again.
    VisitLiveObjects([&](Object* object) {
        if (ClassRegistry::IsDerivedFrom(object->GetCachedClassID(), classID))
            outIDs.push_back(object->GetInstanceID());
    });
    if (sortByInstanceID)
        std::sort(outIDs.begin() + start, outIDs.end());
}
