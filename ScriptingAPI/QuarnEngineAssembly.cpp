#include "ScriptingAPI/QuarnEngineAssembly.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
const char* const kQuarnEngineAssemblyFileName = "QuarnEngine.dll";

namespace
{
// Every class of the assembly, group by group.
void RegisterQuarnEngineClasses(mr::AssemblyBuilder& assembly)
{
    AddCoreClasses(assembly);
    AddMathClasses(assembly);
}
}  // namespace

void RegisterQuarnEngineAssembly()
{
    mr::RegisterAssembly(kQuarnEngineAssemblyFileName, &RegisterQuarnEngineClasses);
}
}
