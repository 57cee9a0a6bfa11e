// The core library's event-argument classes ("mscorlib.dll", namespace
// System), registered with the rest of the core library.
#pragma once

#include "Kits/ManagedRuntime/CoreLibrary.h"

namespace System
{
struct EventArgs : ManagedObject {};
// What the unhandled-exception event passes to its subscribers.
struct UnhandledExceptionEventArgs : EventArgs
{
    ManagedObject* exceptionObject;
    Bool isTerminating;
};
}

QUARN_DECLARE_MANAGED_TYPE(System::EventArgs);
QUARN_DECLARE_MANAGED_TYPE(System::UnhandledExceptionEventArgs);
