// The player on Linux: the application controller on the windowed or the
// headless host plays the bundle's Data folder. Assemblies of managed code
// are made loadable before the engine starts its scripting manager.
#include "Classes/PlayerProgram.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

int main(int argc, char** argv)
{
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    return RunPlayer(argc, argv, DefaultBundlePath(argc > 0 ? argv[0] : nullptr), ReadPlayerOptions(argc, argv));
}
