#include "Runtime/ScriptingAPI/CanvasScripting.h"

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Mono/ModuleManagedTable.h"

namespace
{
struct CanvasScriptingMethods
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "Canvas", "SendWillRenderCanvases"},
    };
};
typedef ModuleManagedTable<CanvasScriptingMethods> CanvasScriptingTable;
bool s_CanvasStepInstalled = false;
}  // namespace

void UpdateCanvases()
{
    if (ManagedMethod* send = CanvasScriptingTable::Method(0))
    {
        ScriptingInvocation invocation(send);
        invocation.Invoke(nullptr);
    }
    // The engine's own canvases come next; none are made on this platform
    // yet.
}

void InstallCanvasScripting()
{
    s_CanvasStepInstalled = GetPlayerLoopHookTable().SetHook(kHookCanvasRebuild, &UpdateCanvases);
}

void UninstallCanvasScripting()
{
    if (!s_CanvasStepInstalled)
        return;
    GetPlayerLoopHookTable().SetHook(kHookCanvasRebuild, nullptr);
    s_CanvasStepInstalled = false;
}
