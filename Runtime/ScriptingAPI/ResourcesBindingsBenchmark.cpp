// The cost of loading an asset that is already loaded from a script:
// Resources.Load (path, type) through its wrapper (the path converted and
// folded, the catalogue's entries of the path, the dependency table asked,
// the wrapper and its class checked) against the catalogue lookup alone
// (the folded path's entries and the first one's object).
#include <benchmark/benchmark.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// Both benchmarks ask for note 17, so this has to stay above 17. It also sizes the array of assets
// that the destructor walks.
const int kAssets = 32;
// Loads per benchmark iteration. The item counts multiply by it, so the reported rate is per load
// and not per batch.
const int kLoads = 1000;

// Starts the managed runtime once per process: the static's initializer runs on the first call and
// its result is kept, so a failed start stays failed for later callers. The assembly is registered
// before the start and opened after the internal calls are in the table. A runtime that is already
// running is used as it is.
bool EnsureResourcesRuntime()
{
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// Stands in as the console hook while the scripting manager awakes, dropping what it would print
// into the benchmark's output.
int QuietResourcesConsole(int, const char*, va_list)
{
    return 0;
}

// The classes, the scripting manager and a resource catalogue of loaded text
// assets "Texts/Note<N>".
class ResourcesWorld
{
public:
    ResourcesWorld()
    {
        m_Tables = ClassRegistry::CreateTables();
        // The previous tables are kept so that the destructor can put them back; from here on,
        // registrations and creations go to this world's own tables.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        TextAsset::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        ResourceManager::RegisterClass();
        size_t count = 0;
        const PlayerClassInfo* classes = GetPlayerClassTable(count);
        for (size_t i = 0; i < count; ++i)
            RegisterClassFromPlayerTable(classes[i].classID);
        // Has to follow the last registration and precede the first object: IsDerivedFrom relies
        // on the ranges built here.
        ClassRegistry::BuildDerivedRanges();

        m_Manager = static_cast<MonoManager*>(Create(CLASS_MonoManager));
        // The manager needs its assembly list before it awakes, since waking is when it sets
        // itself up from that state.
        m_Manager->GetAssemblyNames() = {"QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietResourcesConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        // The earlier hook returns at once, so the silence covers the awakening alone.
        SetConsolePrintHook(previous);

        m_Catalogue = static_cast<ResourceManager*>(Create(CLASS_ResourceManager));
        for (int i = 0; i < kAssets; ++i)
        {
            TextAsset* asset = static_cast<TextAsset*>(Create(CLASS_TextAsset));
            // The 7 is the byte length of "<note/>", without the terminating zero.
            asset->SetScriptText("<note/>", 7);
            m_Catalogue->AddResource(("Texts/Note" + std::to_string(i)).c_str(), PPtr<Object>(asset));
            m_Assets[i] = asset;
        }
        // Set once the catalogue is filled; ResourcesLoad reaches it through this manager slot.
        GetManagerContext().SetManager(ManagerContext::kResourceManager, m_Catalogue);
    }

    // Takes the world down in reverse: the manager slots are cleared before the objects they point
    // to are deleted, and the class tables are swapped back and destroyed last, so the objects die
    // while the tables they were created from are still installed.
    ~ResourcesWorld()
    {
        GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
        GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        for (TextAsset* asset : m_Assets)
            DeleteObject(asset);
        DeleteObject(m_Catalogue);
        DeleteObject(m_Manager);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // The instance ID is left as none because these objects come from no file. Callers cast the
    // result to the class they asked for, so the class ID and the cast must agree.
    static Object* Create(int32_t classID)
    {
        return ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    }

    ResourceManager& Catalogue() { return *m_Catalogue; }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    MonoManager* m_Manager = nullptr;
    ResourceManager* m_Catalogue = nullptr;
    TextAsset* m_Assets[kAssets] = {};
};

// The baseline: a catalogue range and an ID lookup, with no string conversion, dependency check or
// wrapper. Its difference from the benchmark below is what the script call adds.
void BM_Resources_CatalogueLookup(benchmark::State& state)
{
    if (!EnsureResourcesRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Built after the runtime check, as the scripting manager inside it needs a started runtime,
    // and outside the timed loop.
    ResourcesWorld world;
    const std::string path = "Texts/Note17";
    for (auto _ : state)
    {
        for (int i = 0; i < kLoads; ++i)
        {
            const ResourceManager::Range range = world.Catalogue().GetPathRange(path.c_str());
            Object* found = range.first != range.second ? Object::IDToPointer(range.first->second.GetInstanceID()) : nullptr;
            // Keeps the compiler from dropping a lookup whose result is otherwise unused.
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}
BENCHMARK(BM_Resources_CatalogueLookup);

void BM_Resources_LoadOfALoadedAsset(benchmark::State& state)
{
    if (!EnsureResourcesRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ResourcesWorld world;
    ManagedString* path = mr::StringFromUtf8("Texts/Note17");
    System::Type* type = quarnapi::TypeOf<QuarnEngine::TextAsset>();
    // One load outside the timing proves that the asset is found, so the loop does not measure
    // misses, and leaves the first-call work behind it. The path and type are made once too, so
    // their creation is not counted.
    if (QuarnEngine::Resources::Load(path, type) == nullptr)
    {
        state.SkipWithError("the asset is not found");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLoads; ++i)
        {
            QuarnEngine::Object* found = QuarnEngine::Resources::Load(path, type);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLoads);
}
BENCHMARK(BM_Resources_LoadOfALoadedAsset);
}  // namespace
