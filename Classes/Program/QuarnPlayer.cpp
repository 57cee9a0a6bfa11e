// The player on Linux: the headless host drives the engine on the bundle's
// Data folder. Assemblies of managed code are made loadable before the
// engine starts its scripting manager.
#include "Classes/HeadlessHost.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

int main(int argc, char** argv)
{
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    return RunHeadlessHost(argc, argv, DefaultBundlePath(argc > 0 ? argv[0] : nullptr),
                           ReadHeadlessHostOptions(argc, argv));
}
