#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

#include <atomic>

#include "Runtime/Core/Process/RuntimeStatic.h"

namespace
{
std::atomic<RegisterStaticModulesFunction> s_RegisterStaticModules{nullptr};
}

GlobalCallbacks& GetGlobalCallbacks()
{
    // Created by the first call (the first module registration, on the main
    // thread); the start-up table's clean-up pass frees it. Kept local so
    // that a call from another file's static initialiser cannot come before
    // the static is constructed.
    static RuntimeStatic<GlobalCallbacks> s_GlobalCallbacks(kMemManager, 16, nullptr, nullptr,
                                                            kRuntimeStaticCreateOnFirstUse, 0);
    return *s_GlobalCallbacks.Get();
}

void SetRegisterStaticModulesFunction(RegisterStaticModulesFunction function)
{
    s_RegisterStaticModules.store(function, std::memory_order_release);
}

void GlobalCallbacks::InitializeOnce(GlobalCallbacks& callbacks)
{
    if (callbacks.started)
        return;
    if (RegisterStaticModulesFunction registerModules = s_RegisterStaticModules.load(std::memory_order_acquire))
        registerModules();
    ExecuteRuntimeInitializations();
    callbacks.startup.Invoke(callbacks);
    callbacks.started = true;
}
