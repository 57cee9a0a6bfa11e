// ClassRegistry: the run-time type system of Object classes.
//
// Every class has a fixed class ID (also the type ID of serialized files), a
// static class record and a registration function that registers its base
// first, so registration order never matters. The registry maps IDs to
// records and names to IDs, numbers the class tree so that "is A derived
// from B" is two table reads and one unsigned comparison, creates objects by
// class ID, and runs the per-class start-up, after-graphics and clean-up
// callbacks in ascending class ID.
//
// Registration and range building happen on the main thread at start-up and
// shutdown; afterwards the tables are read-only and read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The position of a class in the numbered class tree: its subtree holds the
// classes numbered first .. first + count - 1.
struct DerivedRange
{
    int32_t first;
    int32_t count;
};

enum : int32_t
{
    kUnregisteredRangeFirst = INT32_MIN,
};

typedef Object* (*ObjectFactory)(MemoryLabel label, ObjectCreationMode mode);
// Constructs the object in storage of the class's instance size (aligned to
// 16 bytes) that the caller owns, and returns it.
typedef Object* (*ObjectPlacementFactory)(void* storage, MemoryLabel label, ObjectCreationMode mode);
class ObjectBatchAllocator;
typedef void (*ClassCallback)();

struct ClassRecord
{
    const ClassRecord* base;  // null only for Object
    ObjectFactory factory;    // null for abstract classes (and placeholders)
    const char* name;
    int32_t classID;
    int32_t instanceSize;
    DerivedRange derivedRange;
    bool isAbstract;
    // Given at registration.
    bool registrationFlag;
    // Set at run time through ClassRegistry::SetClassFlag.
    bool runtimeFlag;
    // Null unless the factory is the plain allocation of the class's
    // instance size (RegisterObjectClass), which this does in given storage.
    ObjectPlacementFactory placementFactory;
};

struct ClassRegistryTables;

class ClassRegistry
{
public:
    // Enters the class. A class ID that is already registered returns the
    // record found and changes nothing. IDs outside 0..kMaxClassID, a missing
    // record and (for every class but Object) a base that is not registered
    // are refused (null, with an error).
    static ClassRecord* RegisterClassType(int32_t classID, ClassRecord* record, const ClassRecord* base,
                                          const char* name, int32_t instanceSize, ObjectFactory factory,
                                          bool isAbstract, bool registrationFlag);

    static const ClassRecord* FindClass(int32_t classID);
    // "" for an unknown ID.
    static const char* ClassIDToName(int32_t classID);
    // -1 for an unknown name.
    static int32_t NameToClassID(const char* name);
    static int32_t NameToClassID(std::string_view name);
    // 0 for Object and for an unknown ID.
    static int32_t GetBaseClassID(int32_t classID);
    // A class is derived from itself. IDs outside the numbered range, or not
    // registered when the tree was numbered, derive from nothing and nothing
    // derives from them.
    static bool IsDerivedFrom(int32_t classID, int32_t baseClassID);
    // Appends, ascending, every registered class derived from the base (the
    // base included).
    static void CollectDerivedClassIDs(int32_t baseClassID, dynamic_array<int32_t>& outClassIDs,
                                       bool onlyNonAbstract);
    // Sets the run-time flag of a registered class.
    static void SetClassFlag(int32_t classID);

    // Creates an object through the class's factory. With an instance ID the
    // object gets it and the class ID; it is then inserted under the global
    // object mutex (CreateDefault), inserted without locking
    // (CreateCallerLocked) or left unregistered (CreateFromLoadingThread).
    // Without an ID it gets the next runtime ID. An unknown or abstract class
    // gives null and changes nothing.
    static Object* CreateObject(int32_t classID, InstanceID instanceID, MemoryLabel label,
                                ObjectCreationMode mode);
    // The same, the object made in a slot of the batch when the batch can
    // make it (ObjectBatchAllocator::Produce), else alone.
    static Object* CreateObject(int32_t classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode,
                                ObjectBatchAllocator* batch);

    // Makes sure the class is registered: calls the registration function
    // recorded for it, else the engine's own description of it. Registration
    // functions call this for their base.
    static const ClassRecord* EnsureClassRegistered(int32_t classID);

    // Calls every recorded registration function in ascending class ID, then
    // numbers the class tree.
    static void RunRegistrationCallbacks();
    static void RunPostRegistrationCallbacks();
    static void RunAfterGraphicsCallbacks();
    // Calls the clean-up callbacks, then frees the callback table.
    static void RunCleanupCallbacks();
    // Numbers the class tree over the registered classes.
    static void BuildDerivedRanges();

    static size_t GetRegisteredClassCount();
    // Entries of the range table (at least kClassIDSpace once numbered).
    static size_t GetDerivedRangeTableSize();
    static DerivedRange GetDerivedRange(int32_t classID);

    // The registry's tables. The engine's set is created at start-up; tools
    // and tests can swap in a set of their own for a while and swap back.
    static ClassRegistryTables* CreateTables();
    static void DestroyTables(ClassRegistryTables* tables);
    // Makes tables current and returns the previous set. The records of the
    // classes registered in the new set get that set's derived ranges.
    static ClassRegistryTables* ExchangeTables(ClassRegistryTables* tables);
};

// Records a class's registration function and its start-up, after-graphics
// and clean-up callbacks (each may be null). Recording a class twice logs an
// error and the later set wins.
void RegisterClassCallbacks(int32_t classID, ClassCallback registration, ClassCallback startup,
                            ClassCallback afterGraphics, ClassCallback cleanup);

// The classes the player registers, as the engine describes them. Classes
// whose subsystem provides no registration function yet are registered from
// this description, with no factory and no callbacks.
struct PlayerClassInfo
{
    int32_t classID;
    const char* name;
    int32_t baseClassID;  // -1 for Object
    bool isAbstract;
    bool registrationFlag;
    // Which callbacks the class records: S start-up, G after graphics, C clean-up.
    const char* callbacks;
};
const PlayerClassInfo* GetPlayerClassTable(size_t& outCount);
const PlayerClassInfo* FindPlayerClassInfo(int32_t classID);
// Registers a class of the table from its description (its base first);
// null for an ID the table does not list.
const ClassRecord* RegisterClassFromPlayerTable(int32_t classID);

// Every live object derived from the class, in bucket order or ascending by
// instance ID. Reads the map without the mutex on the main thread.
void FindObjectsOfClass(int32_t classID, dynamic_array<Object*>& outObjects, bool sortByInstanceID);
void FindInstanceIDsOfClass(int32_t classID, dynamic_array<InstanceID>& outIDs, bool sortByInstanceID);

// Helpers for a class's registration function:
//
//   void Mesh::RegisterClass() { RegisterObjectClass<Mesh>(false); }
//   void Behaviour::RegisterClass() { RegisterAbstractObjectClass<Behaviour>(); }
template<class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    return QUARN_NEW(T, label)(label, mode);
}

template<class T>
Object* PlaceObject(void* storage, MemoryLabel label, ObjectCreationMode mode)
{
    return new (storage) T(label, mode);
}

template<class T>
ClassRecord* RegisterObjectClass(bool registrationFlag)
{
    static ClassRecord s_Record;
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(T::Super::kClassID);
    ClassRecord* record = ClassRegistry::RegisterClassType(T::kClassID, &s_Record, base, T::GetClassStringStatic(),
                                                           static_cast<int32_t>(sizeof(T)), &ProduceObject<T>, false,
                                                           registrationFlag);
    // Batch slots are aligned as the heap aligns its blocks.
    if constexpr (alignof(T) <= 16)
    {
        if (record == &s_Record && record->factory == &ProduceObject<T>)
            record->placementFactory = &PlaceObject<T>;
    }
    return record;
}

template<class T>
ClassRecord* RegisterAbstractObjectClass(bool registrationFlag = false)
{
    static ClassRecord s_Record;
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(T::Super::kClassID);
    return ClassRegistry::RegisterClassType(T::kClassID, &s_Record, base, T::GetClassStringStatic(),
                                            static_cast<int32_t>(sizeof(T)), nullptr, true, registrationFlag);
}
