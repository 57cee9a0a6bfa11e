// The managed side of an internal call: the native function is looked up
// once, by its signature name, in the runtime's internal-call registry and
// kept in a static slot of the wrapper's own. A slot is written only with a
// resolved function and never cleared; a failed look-up raises
// System.MissingMethodException naming the call and leaves the slot empty,
// so a later call looks again.
#pragma once

#include <atomic>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/MissingMethodBody.h"

namespace quarnapi
{
// The native function of the call named Name (for instance
// "QuarnEngine.Gradient::Cleanup()"), of type Fn.
template<MethodName Name, class Fn>
Fn* InternalCall()
{
    static std::atomic<Fn*> slot{nullptr};
    Fn* function = slot.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = mr::ResolveInternalCallTyped<Fn>(Name.text);
        slot.store(function, std::memory_order_release);
    }
    return function;
}
}
