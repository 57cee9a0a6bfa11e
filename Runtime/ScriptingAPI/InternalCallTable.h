// The table of every internal call of the scripting API: its registration
// name ("Namespace.Class::Method", a nested class joined with "/", no
// parameter list) and its native body, or kNotBuiltYet while the binding of
// its area is still to come. A binding lands by giving its entries their
// natives; names are neither added nor removed. No name appears twice.
//
// RegisterAllInternalCalls registers every built entry with the runtime's
// internal-call registry; the scripting bridge runs it while the managed
// runtime starts, before the root domain exists, so every wrapper can resolve
// its signature from the first managed call on. An entry not built yet is not
// registered: its wrapper raises MissingMethodException with its signature
// name. Registering a name again later (tests do) replaces its function.
#pragma once

#include <cstddef>

struct InternalCallEntry
{
    const char* name;
    // Null: not built yet.
    const void* native;
};

constexpr const void* kNotBuiltYet = nullptr;

// The 891 entries, in their fixed order.
const InternalCallEntry* GetInternalCallTable(size_t& count);

void RegisterAllInternalCalls();
// Makes RegisterAllInternalCalls the registration the runtime's start runs.
void InstallInternalCallRegistration();
