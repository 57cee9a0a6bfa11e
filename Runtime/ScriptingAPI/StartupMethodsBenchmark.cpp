// A scene load in load mode 4 whose start-up method table lists 100 static
// managed methods (each found by class and method name and called through the
// scripting bridge) against the same load with an empty table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Tools/DataBuilder/SceneBuilder.h"

namespace
{
constexpr int kStartupMethodCount = 100;
constexpr int kSceneNodes = 100;

int s_StartupCalls = 0;

struct BenchStartupMethods : ManagedObject
{
    static void Run() { ++s_StartupCalls; }
};

const std::vector<std::string>& StartupMethodNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kStartupMethodCount; ++i)
            made.push_back("Start" + std::to_string(i));
        return made;
    }();
    return names;
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(BenchStartupMethods);
QUARN_DEFINE_MANAGED_TYPE(BenchStartupMethods)
{
    builder.Name("Bench", "Startup").Attributes(kTypeAttrPublic);
    for (const std::string& name : StartupMethodNames())
        builder.Method(name.c_str(), &BenchStartupMethods::Run);
}

namespace
{
void RegisterBenchAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<BenchStartupMethods>();
}

bool EnsureRuntime()
{
    static const bool ready = [] {
        mr::RegisterAssembly("StartupBench.dll", &RegisterBenchAssembly);
        // The base class library joins the core library only before the
        // runtime starts: started here first without it, the program's other
        // benchmarks would find no stack trace, formatting or reflection
        // classes (a logged message's trace then raises where nothing catches).
        if (!mr::RuntimeIsStarted())
            baselib::RegisterBaseLibrary();
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        return mr::ImageLoad("StartupBench.dll") != nullptr;
    }();
    return ready;
}

// The scene-load pieces with class tables of their own, a scene of game
// objects with transforms in a fresh folder, the benchmark's assembly listed
// as the scripting manager lists the build's, the bridge installed and the
// start-up method table in its manager slot.
class StartupLoadEnvironment
{
public:
    explicit StartupLoadEnvironment(bool withMethods) : m_Manager(kMemBaseObject, ObjectCreationMode::CreateDefault)
    {
        m_ClassTables.Install();
        m_GameObjectClasses.Register();
        PreloadData::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_GameObjectClasses.Initialize();
        GetMessageHandler().ResolveAll();
        m_ManagerContext.Install();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-startup-bench");
        if (m_Folder.empty())
            std::abort();
        SetCurrentDirectoryPath(m_Folder.c_str());
        WriteScene();

        ManagedImage* image = mr::ImageLoad("StartupBench.dll");
        SetManagedAssemblyImages(&image, 1);
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
        if (withMethods)
        {
            m_Manager.m_AssemblyNames = {"StartupBench.dll"};
            m_Manager.m_NamespaceNames = {"Bench"};
            RuntimeInitializeOnLoadManager::ClassInfo klass;
            klass.m_ClassName = "Startup";
            klass.m_NumOfMethods = kStartupMethodCount;
            m_Manager.m_ClassInfos = {klass};
            for (int i = 0; i < kStartupMethodCount; ++i)
            {
                m_Manager.m_ClassMethodInfos.push_back({0, StartupMethodNames()[static_cast<size_t>(i)], i});
                // Half before the scene's objects wake, half after.
                (i % 2 == 0 ? m_Manager.m_BeforeMethodExecutionOrders : m_Manager.m_AfterMethodExecutionOrders)
                    .push_back(i);
            }
        }
        GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, &m_Manager);
        RuntimeInitializeOnLoadManager::InitializeClass();
    }

    ~StartupLoadEnvironment()
    {
        RuntimeInitializeOnLoadManager::CleanupClass();
        GetManagerContext().SetManager(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
        SetScriptingBridge(m_PreviousBridge);
        SetManagedAssemblyImages(nullptr, 0);
        DestroyPreloadManager();
        sceneloadtest::DestroyAllLoadedObjects();
        ResetCurrentDirectory();
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_GameObjectClasses.Cleanup();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Loads the scene in mode 4 and runs frames until it is active; then
    // removes it again. False when it did not load.
    bool LoadAndUnload()
    {
        LoadedScene* scene = nullptr;
        AsyncOperation* operation = GetSceneManager()->LoadSceneAsync(
            SceneBuilder::SceneFileName(0), SceneBuilder::SceneFileName(0), std::string(), GUID(), 0, 4, false, &scene);
        if (operation == nullptr)
            return false;
        while (!operation->IsDone())
            GetPreloadManager().Update();
        operation->Release();
        const bool loaded = scene != nullptr && scene->GetLoadState() == kSceneLoaded;
        sceneloadtest::DestroyAllLoadedObjects();
        if (scene != nullptr)
            GetSceneManager()->RemoveScene(scene);
        return loaded;
    }

private:
    void WriteScene()
    {
        SceneBuilder scene(0);
        scene.GetSceneFile().SetWriteTypeTrees(false);
        std::vector<InstanceID> authored;
        for (int i = 0; i < kSceneNodes; ++i)
        {
            GameObject* go = sceneloadtest::CreateDefaultObject<GameObject>();
            Transform* transform = sceneloadtest::CreateDefaultObject<Transform>();
            transform->Reset();
            go->AddComponentInternal(transform);
            go->SetActive(true);
            scene.AddSceneGameObject(*go);
            authored.push_back(go->GetInstanceID());
            authored.push_back(transform->GetInstanceID());
        }
        if (!scene.Write(m_Folder))
            std::abort();
        sceneloadtest::DestroyAuthoredObjects(authored);
    }

    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::GameObjectClasses m_GameObjectClasses;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    RuntimeInitializeOnLoadManager m_Manager;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    std::string m_Folder;
};

void RunSceneLoads(benchmark::State& state, bool withMethods)
{
    if (!EnsureRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    StartupLoadEnvironment environment(withMethods);
    s_StartupCalls = 0;
    for (auto _ : state)
    {
        if (!environment.LoadAndUnload())
        {
            state.SkipWithError("the scene did not load");
            break;
        }
    }
    const int64_t expected = withMethods ? static_cast<int64_t>(state.iterations()) * kStartupMethodCount : 0;
    if (s_StartupCalls != expected)
        state.SkipWithError("the start-up methods did not all run");
}

void BM_SceneLoad_With100StartupMethods(benchmark::State& state)
{
    RunSceneLoads(state, true);
}
BENCHMARK(BM_SceneLoad_With100StartupMethods)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SceneLoad_WithoutStartupMethods(benchmark::State& state)
{
    RunSceneLoads(state, false);
}
BENCHMARK(BM_SceneLoad_WithoutStartupMethods)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
