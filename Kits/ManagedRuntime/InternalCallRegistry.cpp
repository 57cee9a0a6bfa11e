/*
 * Keeps one process-wide table of native functions by name, guarded by one mutex, and pushes
 * changes into the slots callers have handed over. Lookups and registrations share the helpers
 * ending in Locked, which expect the caller to hold that mutex.
 */
#include "Kits/ManagedRuntime/InternalCallRegistry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace mr
{
namespace
{
// Neither pointer is owned. The name stays uncut, so that a later lookup can still prefer the
// exact form.
struct KeptSlot
{
    const char* name;
    std::atomic<const void*>* slot;
};

struct Registry
{
    Mutex mutex;
    std::unordered_map<std::string, const void*> functions;
    // Kept slots by their name cut before "(": a registration of either
    // form of a name rewrites the slots filed under its cut form.
    std::unordered_map<std::string, std::vector<KeptSlot>> slots;
};

// Filled before the runtime starts, possibly from start-up code that runs
// before any other global is made.
Registry& GetRegistry()
{
    // Made on first use and never deleted, so it also outlasts the destructors of other globals.
    static Registry* registry = new Registry();
    return *registry;
}

// "A.B::C(int)" gives "A.B::C"; a name without "(" comes back whole. The result points into the
// caller's text.
std::string_view CutName(std::string_view name)
{
    const size_t signatureStart = name.find('(');
    return signatureStart == std::string_view::npos ? name : name.substr(0, signatureStart);
}

const void* FindLocked(Registry& registry, std::string_view name)
{
    auto found = registry.functions.find(std::string(name));
    return found != registry.functions.end() ? found->second : nullptr;
}

const void* LookupLocked(Registry& registry, std::string_view name)
{
    if (const void* function = FindLocked(registry, name))
        return function;
    // Equal sizes mean nothing was cut, so a second search would only repeat the first.
    const std::string_view cut = CutName(name);
    return cut.size() != name.size() ? FindLocked(registry, cut) : nullptr;
}
}

void RegisterInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    if (function != nullptr)
        registry.functions[name] = function;
    else
        registry.functions.erase(name);
    auto kept = registry.slots.find(std::string(CutName(name)));
    if (kept == registry.slots.end())
        return;
    // Looks each name up again instead of storing the new function: registering "A.B::C" must not
    // displace an exact entry for "A.B::C(int)".
    for (const KeptSlot& entry : kept->second)
        entry.slot->store(LookupLocked(registry, entry.name), std::memory_order_release);
}

const void* LookupInternalCall(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    return LookupLocked(registry, name);
}

const void* LookupInternalCallExact(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    return FindLocked(registry, name);
}

const void* ResolveInternalCall(const char* name)
{
    // The lock is released when this returns, so the exception is raised without holding it.
    const void* function = LookupInternalCall(name);
    if (function == nullptr)
        RaiseNamed("System", "MissingMethodException", name != nullptr ? name : "");
    return function;
}

void KeepInternalCallSlot(const char* name, std::atomic<const void*>* slot)
{
    if (name == nullptr || slot == nullptr)
        return;
    Registry& registry = GetRegistry();
    // Held across both filing and first store, so no registration can slip in between and leave
    // the slot stale.
    MutexLock lock(registry.mutex);
    std::vector<KeptSlot>& kept = registry.slots[std::string(CutName(name))];
    bool known = false;
    for (const KeptSlot& entry : kept)
        known = known || entry.slot == slot;
    if (!known)
        kept.push_back(KeptSlot{name, slot});
    slot->store(LookupLocked(registry, name), std::memory_order_release);
}

size_t InternalCallCount()
{
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    return registry.functions.size();
}
}
