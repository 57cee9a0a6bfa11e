// The fixed rules of what a game object may consist of: which component
// classes need other components on the same game object, which exclude each
// other, and which may appear more than once. Built on the first query from
// the classes registered at that time (a rule stated for a class also holds
// for every class derived from it) and freed at clean-up. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct ComponentClassSet
{
    const int32_t* ids;  // ascending
    size_t count;
    bool Contains(int32_t classID) const;
};

ComponentClassSet GetRequiredComponents(int32_t classID);
ComponentClassSet GetConflictingComponents(int32_t classID);
bool AllowsMultipleComponents(int32_t classID);

// Drops the rules so the next query rebuilds them (the class tree changed,
// or clean-up).
void ResetComponentRules();
