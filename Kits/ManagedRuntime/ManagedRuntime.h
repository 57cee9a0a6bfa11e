// Start and shutdown of the managed runtime: the collector, the core library
// "mscorlib.dll", the root domain, the main thread's attachment and the
// finalizer thread.
#pragma once

namespace mr
{
extern const char* const kCoreLibraryName;   // "mscorlib.dll"
extern const char* const kRuntimeVersion;    // "v2.0.50727"

// Starts the runtime. dataFolder names the folder of the managed assemblies
// (the player passes Data/Managed); it and configFolder must name existing
// folders. False, with the reason logged, when the core library, the domain
// or the folders cannot be set up. A started runtime answers true at once.
bool RuntimeStart(const char* dataFolder, const char* configFolder, int argc, const char* const* argv);
bool RuntimeIsStarted();
// Stops the finalizer thread and detaches the main thread. The collector and
// the loaded images stay: a later start finds them ready.
void RuntimeShutdown();

const char* RuntimeDataFolder();
const char* RuntimeConfigFolder();
int RuntimeArgumentCount();
const char* const* RuntimeArguments();
}
