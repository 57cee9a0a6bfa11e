// Brings the engine runtime up the way the player does, exercises each base
// service once, starts the engine, loads two sample scenes through the
// loading thread while the player loop runs frames, and takes everything
// down again. It is the main program
// until the player exists: its output shows that start-up, logging, threads,
// jobs, scene loading and the memory manager work together on this machine.
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Player/PlayerCameraServices.h"
#include "Runtime/Player/PlayerInputAndScreen.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerTextureServices.h"
#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BatchDelete.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataBuilder/SampleScene.h"
#include "Tools/DataBuilder/SceneBuilder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Jobs on several threads add to this at once, hence the atomic. main reads it only after
// SyncFence.
std::atomic<unsigned> s_Sum{0};

// Enough for any scene of this size; a load that needs more is stuck.
const int kMaxLoadFrames = 5000;

// Thread entry that main starts and waits for. The block is freed under the label it was allocated
// with, before the thread returns.
void* WorkerEntry(void*)
{
    // Temporary memory belongs to the thread for its whole life.
    void* scratch = MallocLabeled(4096, 16, kMemTempAlloc);
    FreeLabeled(scratch, kMemTempAlloc);
    LogFormat(kLogModeLog, 0, "Thread '%s' ran with its own temporary stack", "RuntimeCheck");
    return nullptr;
}

// Adding index + 1 makes item 0 count too: indices 0 to 999 give 1 + 2 + ... + 1000 = 1000 * 1001
// / 2 = 500500, so a skipped or repeated item changes the total. Relaxed order is enough because
// each addition is atomic and only the finished total matters.
void AddIndex(void*, unsigned index) { s_Sum.fetch_add(index + 1, std::memory_order_relaxed); }

// Returns false in every case, so a caller can report and fail in one expression, as in "return
// Fail(...)" or "condition || Fail(...)".
bool Fail(const char* step)
{
    PrintConsole("RuntimeCheck FAILED: %s\n", step);
    return false;
}

// The engine start of a player without graphics, as far as its parts exist.
void InitializeCheckedEngine()
{
    StartBatchDeleteThread();
    RegisterAllClasses();
    // Follows RegisterAllClasses, so the callbacks run over a filled registry.
    ClassRegistry::RunRegistrationCallbacks();
    CreateAsyncReadManager();
    CreateAsyncUploadManager();
    MessageHandler::Create();
    GetManagerContext().Initialize();
    GlobalCallbacks::InitializeOnce(GetGlobalCallbacks());
    CreateScreenManager();
    // Runs once the read and upload managers, the message handler, the manager context and the
    // screen manager have been set up, so a callback may rely on them.
    ClassRegistry::RunPostRegistrationCallbacks();
    InstallPlayerInputAndScreen();
    InstallPlayerCameraServices();
    InstallPlayerTextureServices();
}

// Collects the matching IDs into a temporary array and returns only their number. RunScenes uses
// it for game objects, main for what is left after the shut-down.
size_t CountLive(int32_t classID)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindInstanceIDsOfClass(classID, ids, false);
    return ids.size();
}

// Walks the tree depth first and prints a parent before its children. The path grows by one name
// per level: a child "Arm" of a root "Body" prints as "Body/Arm". An empty parentPath marks a
// root, and a transform without a game object shows as "?" with no components.
void PrintHierarchy(Transform& transform, const std::string& parentPath)
{
    GameObject* go = transform.GetGameObjectPtr();
    const std::string path = parentPath.empty() ? std::string(go != nullptr ? go->GetName() : "?")
                                                : parentPath + "/" + (go != nullptr ? go->GetName() : "?");
    std::string components;
    // The null test stands first in the condition, so a missing game object ends the loop before
    // its component count is asked for.
    for (size_t i = 0; go != nullptr && i < go->GetComponentCount(); ++i)
    {
        components += i == 0 ? "" : ", ";
        components += ClassRegistry::ClassIDToName(go->GetComponentClassIDAtIndex(i));
    }
    PrintConsole("    %s [%s]\n", path.c_str(), components.c_str());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        PrintHierarchy(transform.GetChild(i), path);
}

// Queues the sample scene of that build index and runs player-loop frames
// (each integrates finished loads) until it and whatever it queued are done.
// Returns the frame count, 0 when it never finished.
int LoadSample(int32_t buildIndex, int32_t mode, LoadedScene*& outScene)
{
    // Cleared first so that a load that never starts leaves the caller with null. The address of
    // the caller's own pointer goes to the load below, so that variable has to stay alive while
    // the frames run.
    outScene = nullptr;
    const std::string level = SceneBuilder::SceneFileName(buildIndex);
    AsyncOperation* operation = GetSceneManager()->LoadSceneAsync(
        level, level, SceneBuilder::SharedAssetsFileName(buildIndex), GUID(), buildIndex, mode, false, &outScene);
    if (operation == nullptr)
        return 0;
    int frames = 0;
    for (int frame = 1; frame <= kMaxLoadFrames; ++frame)
    {
        PlayerLoop(false, true, nullptr);
        // A finished operation alone is not enough: work it queued may still be pending, and the
        // next load or the printing would then meet a half-settled state.
        if (operation->IsDone() && !GetPreloadManager().HasPendingOperations())
        {
            frames = frame;
            break;
        }
        // Gives the loading thread time between frames, so that the frame limit is not used up by
        // a loop that merely spins.
        Thread::Sleep(0.001);
    }
    // Reached both after success and after the frame limit, so the operation is released once
    // either way. It must not be touched afterwards.
    operation->Release();
    return frames;
}

void PrintScene(LoadedScene& scene)
{
    PrintConsole("  scene '%s': handle %d, build index %d, %d roots\n", scene.GetName().c_str(),
                 static_cast<int>(scene.GetHandle()), static_cast<int>(scene.GetBuildIndex()),
                 static_cast<int>(scene.GetRootCount()));
    TransformRootList& roots = scene.GetRootList();
    // The root list is a ring whose head is a marker and not an entry. The walk starts behind the
    // head and ends on reaching it again, so an empty list prints nothing.
    for (TransformSceneNode* node = roots.head.next; node != &roots.head; node = node->next)
    {
        if (node->owner != nullptr)
            PrintHierarchy(*node->owner, std::string());
    }
}

// Writes the samples into the data folder and loads them: level 0 as the
// first scene, then level 1 replacing it.
bool RunScenes(const std::string& dataFolder)
{
    if (!WriteSampleScenes(dataFolder))
        return Fail("writing the sample scenes");
    // LoadSample passes bare file names without a folder, so the data folder has to be the current
    // directory before the first load. main resets this before it removes the folder.
    SetCurrentDirectoryPath(dataFolder.c_str());
    PrintConsole("Sample scenes written: level0, level1 and their shared assets\n");

    RuntimeSceneManager* scenes = GetSceneManager();
    if (scenes == nullptr)
        return Fail("no scene manager after start-up");
    if (scenes->CreateAndActivateScene() == nullptr)
        return Fail("creating the first runtime scene");

    // No global managers file here: the time and input managers the frames
    // need are made with their defaults.
    const int32_t managerClasses[] = {CLASS_TimeManager, CLASS_InputManager};
    // Runs parallel to managerClasses: entry i of one belongs to entry i of the other, and the
    // loop bound of 2 must follow when a manager is added.
    const int managerIndices[] = {ManagerContext::kTimeManager, ManagerContext::kInputManager};
    for (size_t i = 0; i < 2; ++i)
    {
        Object* manager = ClassRegistry::CreateObject(managerClasses[i], kInstanceIDNone, kMemBaseObject,
                                                      ObjectCreationMode::CreateDefault);
        if (manager == nullptr)
            return Fail("creating the time and input managers");
        // Reset comes before SetManager, so the context is never handed an object without its
        // default values.
        manager->Reset();
        GetManagerContext().SetManager(managerIndices[i], manager);
    }

    LoadedScene* first = nullptr;
    const int firstFrames = LoadSample(0, kLoadSceneFirst, first);
    // Three separate failures: the frame limit was reached, no scene was delivered, or a scene
    // came back that is not fully loaded.
    if (firstFrames == 0 || first == nullptr || first->GetLoadState() != kSceneLoaded)
        return Fail("loading level0 (mode 2)");
    PrintConsole("Loaded level0 (mode 2) in %d frames\n", firstFrames);
    PrintScene(*first);

    // IDs are kept instead of pointers because the next load is meant to delete these objects. An
    // ID can still be looked up afterwards, while a pointer would dangle.
    dynamic_array<InstanceID> firstObjects(kMemTempAlloc);
    FindInstanceIDsOfClass(CLASS_GameObject, firstObjects, false);
    const size_t before = firstObjects.size();

    LoadedScene* second = nullptr;
    const int secondFrames = LoadSample(1, kLoadSceneSingle, second);
    if (secondFrames == 0 || second == nullptr || second->GetLoadState() != kSceneLoaded)
        return Fail("loading level1 (mode 0)");
    PrintConsole("Loaded level1 (mode 0) in %d frames\n", secondFrames);
    PrintScene(*second);

    size_t survivors = 0;
    // An ID that no longer leads to an object counts as gone. If level0 had three game objects and
    // one were still found, survivors would be 1 and the check below would fail.
    for (InstanceID id : firstObjects)
        survivors += Object::IDToPointer(id) != nullptr ? 1 : 0;
    // The totals before and after may well be equal when both levels are of similar size, so only
    // the survivors decide whether level0 was really replaced.
    PrintConsole("Live game objects: %d before, %d after; level0's left: %d; scenes: %d\n", static_cast<int>(before),
                 static_cast<int>(CountLive(CLASS_GameObject)), static_cast<int>(survivors),
                 static_cast<int>(scenes->GetSceneCount()));
    if (survivors != 0)
        return Fail("level0's game objects outlived the single load of level1");
    const TimeManager* clock = GetTimeManager();
    PrintConsole("Player loop: %d frames, game time %.3f s\n", static_cast<int>(clock->GetFrameCount()),
                 clock->GetFrameTime());
    return true;
}
}  // namespace

// Runs the phases in a fixed order and gathers the verdict in ok. A failed check does not return
// early: the engine is still shut down and the memory overview still printed, and the failure
// shows in the exit code.
int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    ParseCommandLine(argc, argv);
    // Sets up the main thread's memory before anything here allocates from it;
    // ShutdownMainThreadMemory at the end is the counterpart.
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    ClearLogOnceMessages();
    CreateJobQueue();

    PrintConsole("Quarn runtime check: %d processor workers, batch mode %s\n",
                 (int)GetJobQueueThreadCount(), IsBatchMode() ? "on" : "off");

    Thread thread;
    thread.SetName("RuntimeCheck");
    thread.Run(WorkerEntry, nullptr);
    // The worker has logged and freed its block before the job check starts.
    thread.WaitForExit();

    JobFence fence;
    ScheduleJobForEach(fence, AddIndex, nullptr, 1000, nullptr);
    // Without this wait the sum could be read while items are still being added, and a partial
    // total would look like a failure.
    SyncFence(fence);
    PrintConsole("Job for-each over 1000 items summed to %u (expected 500500)\n", s_Sum.load());
    // Fail is called only when the comparison is false, and its result then becomes ok.
    bool ok = s_Sum.load() == 500500 || Fail("the job for-each sum is wrong");

    // The player's engine start without graphics.
    CreateFileSystem();
    InitializeCheckedEngine();
    CreatePersistentManager();
    GetMessageHandler().ResolveAll();
    PrintConsole("Engine started: %d classes registered\n", static_cast<int>(ClassRegistry::GetRegisteredClassCount()));

    std::error_code error;
    const std::filesystem::path tempRoot = std::filesystem::temp_directory_path(error);
    // mkdtemp needs the six X at the very end and overwrites them in place, so afterwards
    // dataFolder holds the real name. An empty string means that no temporary directory was found.
    std::string dataFolder = error ? std::string() : (tempRoot / "quarn-runtimecheck-XXXXXX").string();
    // The empty test comes first so that mkdtemp is not tried without a template. In the other
    // branch RunScenes stands left of the &&, so the scenes are exercised even after a wrong job
    // sum.
    if (dataFolder.empty() || mkdtemp(dataFolder.data()) == nullptr)
    {
        // Emptied so that the removal near the end skips a folder that was never made.
        dataFolder.clear();
        ok = Fail("making a temporary data folder (check TMPDIR)");
    }
    else
        ok = RunScenes(dataFolder) && ok;

    // The player's shut-down order: the loading thread first, then the
    // objects, then the services they were loaded and deleted through.
    StopPreloadManager();
    DestroyPreloadManager();
    UninstallPlayerTextureServices();
    UninstallPlayerCameraServices();
    UninstallPlayerInputAndScreen();
    CleanupAllObjects();
    ClassRegistry::RunCleanupCallbacks();
    StopBatchDeleteThread();
    DestroyAsyncUploadManager();
    ReleaseScreenManager();
    // The current directory still points into the data folder; it is left here before that folder
    // is removed.
    ResetCurrentDirectory();
    DestroyPersistentManager();
    MessageHandler::Destroy();
    DestroyFileSystem();
    const size_t leftObjects = CountLive(CLASS_Object);
    PrintConsole("Engine shut down: %d objects left\n", static_cast<int>(leftObjects));
    if (leftObjects != 0)
        ok = Fail("objects outlived the engine shut-down");
    // With the error code argument a file system error is not thrown, so a folder that cannot be
    // removed does not cut the remaining shut-down short.
    if (!dataFolder.empty())
        std::filesystem::remove_all(dataFolder, error);

    SmallString overview(kMemTempAlloc);
    GetMemoryManager().AppendOverview(overview);
    PrintConsole("%s", overview.c_str());
    PrintConsole(ok ? "Runtime check passed\n" : "Runtime check FAILED\n");

    // From here the start of main is undone in reverse: the job queue, then the runtime
    // initializations, and the main thread's memory last.
    DestroyJobQueue();
    ExecuteRuntimeCleanups();
    ShutdownLogging();
    GetMemoryManager().FrameHousekeeping(true);
    ShutdownMainThreadMemory();
    return ok ? 0 : 1;
}
