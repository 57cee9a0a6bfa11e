// Loading a generated scene of 10,000 objects through the preload manager
// (read on the loading thread, integrated and activated on the main thread
// in frames that sleep until the loading thread has performed its step
// between them), against reading the same files'
// bytes raw: what object creation, transfer, integration and wake-up cost
// over the bytes themselves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SceneBuilder.h"

namespace
{
enum : int32_t
{
    kBenchRecordClassID = 1480,
    kBenchAssetClassID = 1481,
    kBenchTextureClassID = CLASS_Texture,
};

// A scene component with a handful of fields and a reference to a shared
// asset, about the size of a small script component's data.
class BenchRecord : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(BenchRecord, Component, kBenchRecordClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    BenchRecord(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BenchRecord>(false); }

    int32_t m_Health = 0;
    float m_Speed = 0.0f;
    float m_Weights[4] = {};
    PPtr<Object> m_Asset;
};

template<class TransferFunction>
void BenchRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Health, "m_Health");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Weights[0], "x");
    transfer.Transfer(m_Weights[1], "y");
    transfer.Transfer(m_Weights[2], "z");
    transfer.Transfer(m_Weights[3], "w");
    transfer.Transfer(m_Asset, "m_Asset");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(BenchRecord)

class BenchAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(BenchAsset, NamedObject, kBenchAssetClassID)
public:
    BenchAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BenchAsset>(false); }
};

// Integrated through the load's integration queue rather than woken at
// activation.
class BenchTexture : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(BenchTexture, NamedObject, kBenchTextureClassID)
public:
    BenchTexture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BenchTexture>(false); }
};

const int kRoots = 50;
const int kTransformsPerRoot = 100;
const int kRecords = 4000;
const int kTextures = 1000;
const int kSharedAssets = 16;
const int kSceneObjects = kRoots * kTransformsPerRoot + kRecords + kTextures;
static_assert(kSceneObjects == 10000, "the benchmark's scene has 10,000 objects");

long FileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long>(size);
}

// The engine pieces a scene load needs, with class tables of its own, and
// the scene written into a fresh folder that is the current directory.
class SceneLoadEnvironment
{
public:
    SceneLoadEnvironment()
    {
        m_ClassTables.Install();
        m_GameObjectClasses.Register();
        BenchRecord::RegisterClass();
        BenchAsset::RegisterClass();
        BenchTexture::RegisterClass();
        PreloadData::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_GameObjectClasses.Initialize();
        GetMessageHandler().ResolveAll();
        m_ManagerContext.Install();
        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-scene-bench");
        if (m_Folder.empty())
            std::abort();
        SetCurrentDirectoryPath(m_Folder.c_str());
        WriteScene();
    }

    ~SceneLoadEnvironment()
    {
        DestroyPreloadManager();
        UnloadScene(nullptr);
        DestroyLoaded(true);
        ResetCurrentDirectory();
        m_PersistentManager.Destroy();
        m_ManagerContext.Restore();
        m_GameObjectClasses.Cleanup();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Loads the scene additively and runs frames until it is active, waiting
    // for the loading thread between frames instead of spinning.
    LoadedScene* LoadScene()
    {
        LoadedScene* scene = nullptr;
        AsyncOperation* operation =
            GetSceneManager()->LoadSceneAsync(SceneBuilder::SceneFileName(0), SceneBuilder::SceneFileName(0),
                                              SceneBuilder::SharedAssetsFileName(0), GUID(), 0, kLoadSceneAdditive,
                                              false, &scene);
        while (!operation->IsDone())
        {
            GetPreloadManager().Update();
            GetPreloadManager().WaitUntilFrontPerformed();
        }
        operation->Release();
        return scene;
    }

    // Destroys the scene's objects (children before their parents) and its
    // record; the shared assets stay, as they would for the next scene.
    void UnloadScene(LoadedScene* scene)
    {
        DestroyLoaded(false);
        if (scene != nullptr)
            GetSceneManager()->RemoveScene(scene);
    }

    std::vector<std::string> FilePaths() const
    {
        return {m_Folder + "/" + SceneBuilder::SceneFileName(0), m_Folder + "/" + SceneBuilder::SharedAssetsFileName(0)};
    }

    long GetFileBytes() const { return m_FileBytes; }

private:
    void WriteScene()
    {
        SceneBuilder scene(0);
        scene.GetSceneFile().SetWriteTypeTrees(false);
        scene.GetSharedAssetsFile().SetWriteTypeTrees(false);
        std::vector<Object*> authored;
        std::vector<BenchAsset*> assets;
        for (int a = 0; a < kSharedAssets; ++a)
        {
            BenchAsset* asset = sceneloadtest::CreateDefaultObject<BenchAsset>();
            asset->SetName(("shared" + std::to_string(a)).c_str());
            scene.AddSharedAsset(*asset, a % 2 == 0);
            assets.push_back(asset);
            authored.push_back(asset);
        }
        for (int r = 0; r < kRoots; ++r)
        {
            Transform* root = sceneloadtest::CreateDefaultObject<Transform>();
            root->Reset();
            scene.AddSceneObject(*root);
            authored.push_back(root);
            for (int c = 1; c < kTransformsPerRoot; ++c)
            {
                Transform* child = sceneloadtest::CreateDefaultObject<Transform>();
                child->Reset();
                child->SetParent(root, Transform::kLocalPositionStays);
                scene.AddSceneObject(*child);
                authored.push_back(child);
            }
        }
        for (int i = 0; i < kRecords; ++i)
        {
            BenchRecord* record = sceneloadtest::CreateDefaultObject<BenchRecord>();
            record->m_Health = i;
            record->m_Speed = static_cast<float>(i) * 0.5f;
            record->m_Asset = PPtr<Object>(assets[static_cast<size_t>(i) % assets.size()]);
            scene.AddSceneObject(*record);
            authored.push_back(record);
        }
        for (int i = 0; i < kTextures; ++i)
        {
            BenchTexture* texture = sceneloadtest::CreateDefaultObject<BenchTexture>();
            texture->SetName(("texture" + std::to_string(i)).c_str());
            scene.AddSceneObject(*texture);
            authored.push_back(texture);
        }
        if (!scene.Write(m_Folder))
            std::abort();
        // Children first: a root's hierarchy goes with the root.
        for (auto it = authored.rbegin(); it != authored.rend(); ++it)
            DeleteObject(*it);
        for (const std::string& path : FilePaths())
            m_FileBytes += FileSize(path);
    }

    void DestroyLoaded(bool includeSharedAssets)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        FindInstanceIDsOfClass(CLASS_Object, ids, true);
        // Descending: scene children were numbered after their parents.
        for (size_t i = ids.size(); i > 0; --i)
        {
            Object* object = Object::IDToPointer(ids[i - 1]);
            if (object == nullptr || object->GetInstanceID() <= 0)
                continue;
            if (!includeSharedAssets && (object->GetClassID() == kBenchAssetClassID || object->GetClassID() == CLASS_PreloadData))
                continue;
            DeleteObject(object);
        }
    }

    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::GameObjectClasses m_GameObjectClasses;
    sceneloadtest::FreshManagerContext m_ManagerContext;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
    long m_FileBytes = 0;
};

void ReportThroughput(benchmark::State& state, long bytesPerIteration)
{
    const double iterations = static_cast<double>(state.iterations());
    state.counters["objects/s"] = benchmark::Counter(iterations * kSceneObjects, benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(iterations * static_cast<double>(bytesPerIteration) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerIteration);
}

// Processor time of every thread of the process, in milliseconds.
double ProcessProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_SceneLoad_LoadingThreadAndIntegration(benchmark::State& state)
{
    SceneLoadEnvironment environment;
    // The loading thread's work shows in real time only (the benchmark's
    // processor time is the main thread's): the process's processor time per
    // load counts both threads and the read thread, and moves less with the
    // machine's load than real time does.
    double processMilliseconds = 0.0;
    for (auto _ : state)
    {
        const double processBefore = ProcessProcessorMilliseconds();
        LoadedScene* scene = environment.LoadScene();
        processMilliseconds += ProcessProcessorMilliseconds() - processBefore;
        state.PauseTiming();
        dynamic_array<InstanceID> records(kMemTempAlloc);
        FindInstanceIDsOfClass(kBenchRecordClassID, records, false);
        if (scene == nullptr || scene->GetLoadState() != kSceneLoaded || records.size() != kRecords ||
            scene->GetRootCount() != kRoots)
        {
            state.SkipWithError("the scene did not load whole");
            break;
        }
        environment.UnloadScene(scene);
        state.ResumeTiming();
    }
    ReportThroughput(state, environment.GetFileBytes());
    state.counters["process_cpu_ms"] = benchmark::Counter(processMilliseconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneLoad_LoadingThreadAndIntegration)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneLoad_RawFileBytes(benchmark::State& state)
{
    SceneLoadEnvironment environment;
    const std::vector<std::string> paths = environment.FilePaths();
    std::vector<char> buffer(static_cast<size_t>(environment.GetFileBytes()));
    for (auto _ : state)
    {
        size_t offset = 0;
        for (const std::string& path : paths)
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr)
            {
                state.SkipWithError("cannot open the scene files");
                break;
            }
            offset += std::fread(buffer.data() + offset, 1, buffer.size() - offset, file);
            std::fclose(file);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    ReportThroughput(state, environment.GetFileBytes());
}
BENCHMARK(BM_SceneLoad_RawFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
