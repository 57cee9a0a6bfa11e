#include "Kits/ManagedRuntime/InternalCallRegistry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace mr
{
namespace
{
struct Registry
{
    Mutex mutex;
    std::unordered_map<std::string, const void*> functions;
};

// Filled before the runtime starts, possibly from start-up code that runs
// before any other global is made.
Registry& GetRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

const void* FindLocked(Registry& registry, std::string_view name)
{
    auto found = registry.functions.find(std::string(name));
    return found != registry.functions.end() ? found->second : nullptr;
}
}

void RegisterInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    registry.functions[name] = function;
}

const void* LookupInternalCall(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    const std::string_view fullName(name);
    if (const void* function = FindLocked(registry, fullName))
        return function;
    const size_t signatureStart = fullName.find('(');
    if (signatureStart == std::string_view::npos)
        return nullptr;
    return FindLocked(registry, fullName.substr(0, signatureStart));
}

const void* ResolveInternalCall(const char* name)
{
    const void* function = LookupInternalCall(name);
    if (function == nullptr)
        RaiseNamed("System", "MissingMethodException", name != nullptr ? name : "");
    return function;
}

size_t InternalCallCount()
{
    Registry& registry = GetRegistry();
    MutexLock lock(registry.mutex);
    return registry.functions.size();
}
}
