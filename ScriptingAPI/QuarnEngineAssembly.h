// The engine's API assembly, "QuarnEngine.dll": its classes are C++ managed
// code registered with the managed runtime (Kits/ManagedRuntime). Making the
// assembly loadable is one explicit call at start-up, before the scripting
// manager loads its assemblies; its classes are built when the image is
// first loaded. Main thread.
#pragma once

namespace quarnapi
{
extern const char* const kQuarnEngineAssemblyFileName; // "QuarnEngine.dll"

// Makes "QuarnEngine.dll" loadable by name, and, called before the managed
// runtime starts, installs the base class library it uses. Calling it again
// changes nothing once the image is loaded.
void RegisterQuarnEngineAssembly();
}
