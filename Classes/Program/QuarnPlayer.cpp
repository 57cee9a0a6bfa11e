// The player on Linux: the application controller on the windowed or the
// headless host plays the bundle's Data folder. The base class library joins
// the core library and the assemblies of managed code are made loadable
// before the engine starts the managed runtime and its scripting manager.
#include "Classes/PlayerProgram.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/BaseLib/BaseLib.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

int main(int argc, char** argv)
{
    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    return RunPlayer(argc, argv, DefaultBundlePath(argc > 0 ? argv[0] : nullptr), ReadPlayerOptions(argc, argv));
}
