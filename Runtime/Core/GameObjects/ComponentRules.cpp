/*
 * Keeps sorted tables of class IDs and answers queries by binary search in them. The first query
 * reaches BuildRules through Rules, which fills the tables; required and conflicting classes are
 * spread over derived classes as they are entered. The sets handed out point straight into the
 * tables, so none may be used after ResetComponentRules.
 */
#include "Runtime/Core/GameObjects/ComponentRules.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace
{
struct ComponentRules
{
    std::map<int32_t, std::vector<int32_t>> required;
    std::map<int32_t, std::vector<int32_t>> conflicts;
    std::vector<int32_t> allowMultiple;
};

ComponentRules* s_Rules = nullptr;

void InsertSorted(std::vector<int32_t>& set, int32_t value)
{
    // Keeps the vector ascending and free of duplicates, which the binary searches rely on.
    // Inserting 4 into {50} gives {4, 50}; inserting 4 again changes nothing.
    auto it = std::lower_bound(set.begin(), set.end(), value);
    if (it == set.end() || *it != value)
        set.insert(it, value);
}

// A statement holds for the class and for everything derived from it.
void Enter(std::map<int32_t, std::vector<int32_t>>& table, int32_t classID, int32_t other)
{
    dynamic_array<int32_t> derived(kMemTempAlloc);
    ClassRegistry::CollectDerivedClassIDs(classID, derived, false);
    bool sawSelf = false;
    for (int32_t id : derived)
    {
        sawSelf |= id == classID;
        InsertSorted(table[id], other);
    }
    // The class itself gets an entry even when the collected list lacks it.
    if (!sawSelf)
        InsertSorted(table[classID], other);
}

void Require(std::initializer_list<int32_t> classes, std::initializer_list<int32_t> needed)
{
    for (int32_t c : classes)
        for (int32_t n : needed)
            Enter(s_Rules->required, c, n);
}

// Enters one direction only: two classes that exclude each other take two calls, as 33 and 102 do
// in BuildRules.
void Conflict(std::initializer_list<int32_t> classes, std::initializer_list<int32_t> others)
{
    for (int32_t c : classes)
        for (int32_t o : others)
            Enter(s_Rules->conflicts, c, o);
}

// Takes the IDs exactly as listed; unlike Enter, it adds no derived classes.
void AllowMultiple(std::initializer_list<int32_t> classes)
{
    for (int32_t c : classes)
        InsertSorted(s_Rules->allowMultiple, c);
}

void BuildRules()
{
    // Must be assigned before the calls below, since Require, Conflict and AllowMultiple write
    // through s_Rules.
    s_Rules = new ComponentRules();
    Require({25, 33, 12, 15, 76, 198, 199, 20, 108}, {4});
    Conflict({33}, {102});
    Conflict({102}, {33});
    Require({212}, {4});
    Conflict({33, 23}, {212});
    Conflict({212}, {33, 23});
    Require({54}, {4});
    Conflict({54, 56, 57, 75}, {50, 53, 230});
    Require({50, 53, 230}, {4});
    AllowMultiple({231, 232, 255, 256, 233, 254, 257, 234, 235, 247});
    // Statements add up: 230 already needs 4 from the entry it shares with 50 and 53, so its set
    // now holds both 4 and 50.
    Require({230, 247}, {50});
    Conflict({50, 53, 230}, {54, 56, 57, 75});
    Conflict({246}, {54, 56, 57});
    Conflict({248}, {54, 56, 248});
    Require({133, 82, 81, 167}, {4});
    Require({169, 168, 170, 164, 165, 166}, {180});
    Require({102}, {4, 23});
    Require({56}, {4});
    Require({57, 75}, {54});
    Require({124, 92}, {20});
    Require({122}, {4});
    Require({223}, {224});
    Require({183}, {4, 137});
    AllowMultiple({59, 138, 144, 153, 145, 82, 191, 45, 114, 148, 65, 135, 136, 64, 58, 61, 68, 60});
}

ComponentRules& Rules()
{
    if (s_Rules == nullptr)
        BuildRules();
    return *s_Rules;
}

ComponentClassSet Lookup(const std::map<int32_t, std::vector<int32_t>>& table, int32_t classID)
{
    auto it = table.find(classID);
    // A class without an entry gets an empty set, for which Contains returns false.
    if (it == table.end())
        return ComponentClassSet{nullptr, 0};
    return ComponentClassSet{it->second.data(), it->second.size()};
}

void CleanupComponentRules(void*)
{
    ResetComponentRules();
}

[[maybe_unused]] const int s_ComponentRulesRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &CleanupComponentRules, 0, nullptr);
}  // namespace

bool ComponentClassSet::Contains(int32_t classID) const
{
    return std::binary_search(ids, ids + count, classID);
}

ComponentClassSet GetRequiredComponents(int32_t classID)
{
    return Lookup(Rules().required, classID);
}

ComponentClassSet GetConflictingComponents(int32_t classID)
{
    return Lookup(Rules().conflicts, classID);
}

bool AllowsMultipleComponents(int32_t classID)
{
    const std::vector<int32_t>& set = Rules().allowMultiple;
    return std::binary_search(set.begin(), set.end(), classID);
}

void ResetComponentRules()
{
    delete s_Rules;
    // Null makes the next query build afresh, and a repeated reset then deletes nothing.
    s_Rules = nullptr;
}
