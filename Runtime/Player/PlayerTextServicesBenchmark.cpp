// A dynamic font's rebuilt notification to scripts (the managed font's
// InvokeTextureRebuilt_Internal with the font's managed object) against the
// same managed call made with the method already in hand.
#include <benchmark/benchmark.h>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/PlayerTextServices.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Calls per benchmark iteration. The items processed are iterations times this number, so the
// reported rate is per notification and the loop's own cost is spread thin.
const int kNotifications = 1000;

// The engine's API assembly listed, and a managed font kept for the run.
ManagedObject* FontWrapper()
{
    // The lambda runs once, at the first call. A null from a failed start is kept as well, so both
    // benchmarks then skip and neither tries again.
    static ManagedObject* font = []() -> ManagedObject* {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return nullptr;
        ManagedImage* engine = ManagedDomainAssemblyOpen("QuarnEngine.dll");
        if (engine == nullptr)
            return nullptr;
        SetManagedAssemblyImages(&engine, 1);
        ManagedObject* made = mr::New<QuarnEngine::Font>();
        // The pinned handle keeps the font alive and at one address, which the plain static
        // pointer relies on. The handle is not stored, so the font stays until the process ends.
        mr::GCHandleNewPinned(made);
        return made;
    }();
    return font;
}

// Times the whole service call, including fetching the method and testing it for null on each
// notification.
void BM_FontRebuilt_EngineNotification(benchmark::State& state)
{
    ManagedObject* font = FontWrapper();
    if (font == nullptr)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    InstallPlayerTextServices();
    for (auto _ : state)
    {
        for (int i = 0; i < kNotifications; ++i)
            InvokeManagedFontTextureRebuiltFor(font);
    }
    UninstallPlayerTextServices();
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_FontRebuilt_EngineNotification);

// The baseline: the same invocation without fetching the method, so the difference between the two
// results is the cost of that step.
void BM_FontRebuilt_CallWithTheMethodInHand(benchmark::State& state)
{
    ManagedObject* font = FontWrapper();
    if (font == nullptr)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ManagedMethod* method = FindManagedMethod(kEngineAssemblyName, "QuarnEngine", "Font", "InvokeTextureRebuilt_Internal");
    if (method == nullptr)
    {
        state.SkipWithError("no InvokeTextureRebuilt_Internal");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kNotifications; ++i)
        {
            // Built anew for each call, as the service does, so both benchmarks pay for the set-up
            // and the argument list holds one font.
            ScriptingInvocation invocation(method);
            invocation.arguments.AddObject(font);
            invocation.Invoke(nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_FontRebuilt_CallWithTheMethodInHand);
}  // namespace
