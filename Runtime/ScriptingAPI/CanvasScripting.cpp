/*
 * Connects the canvas module's will-render hook to a managed static method. Installing sets the
 * hook, each hook call fetches the method from a table and invokes it if found, and uninstalling
 * clears the hook.
 */
#include "Runtime/ScriptingAPI/CanvasScripting.h"

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ModuleManagedTable.h"
#include "Runtime/UI/CanvasManager.h"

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
}

void InstallCanvasScripting()
{
    UI::SetCanvasWillRenderHook(&UpdateCanvases);
    s_CanvasStepInstalled = true;
}

void UninstallCanvasScripting()
{
    if (!s_CanvasStepInstalled)
        return;
    // Someone else may have set the hook since the install; theirs is left in place.
    if (UI::GetCanvasWillRenderHook() == &UpdateCanvases)
        UI::SetCanvasWillRenderHook(nullptr);
    s_CanvasStepInstalled = false;
}
