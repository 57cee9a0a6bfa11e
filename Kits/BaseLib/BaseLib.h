// The managed base class library: what the core library "mscorlib.dll"
// offers beyond the runtime's object model (Kits/ManagedRuntime):
// composite formatting and number text (StringFormat.h, ValueText.h,
// NumberText.h), string operations (StringMethods.h), reflection by name
// (Reflection.h), stack traces (Diagnostics.h), and the classes of BaseLibClasses.h.
//
// Its classes and methods join the core library when it loads, so the
// library is installed once, before the managed runtime starts (the player's
// main does it); installed later it refuses and logs. Its functions are
// called by compiled managed code on any thread attached to the runtime.
#pragma once

namespace baselib
{
// Installs the library into the core library; true when installed (also
// when it already was).
bool RegisterBaseLibrary();
}
