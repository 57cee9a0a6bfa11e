/*
 * Holds the pools' code that does not depend on an element type: the error logged for a repeated
 * give, and the registration of both open generic definitions.
 */
#include "UI/Graphics/RecyclingPool.h"

#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace QuarnEngine::UI
{
namespace detail
{
void ReportSecondGive(ManagedObject*)
{
    ScriptDebug::ReportError(
        mr::StringFromUtf8("RecyclingPool: an element already given back is given back again; it stays in the pool once"));
}
}  // namespace detail

void AddPoolDefinitions(mr::AssemblyBuilder& assembly)
{
    typedef mr::GenericParameter<0> P0;
    assembly.Add<RecyclingPool<P0>>();
    assembly.Add<ListRecycler<P0>>();
}
}  // namespace QuarnEngine::UI
