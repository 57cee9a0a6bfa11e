#include "Kits/ManagedRuntime/ManagedRuntime.h"

#include <clocale>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Threads/Thread.h"

namespace mr
{
const char* const kCoreLibraryName = "mscorlib.dll";
const char* const kRuntimeVersion = "v2.0.50727";

namespace
{
struct RuntimeState
{
    bool started = false;
    std::string dataFolder;
    std::string configFolder;
    std::vector<std::string> arguments;
    std::vector<const char*> argumentPointers;
    ManagedThread* mainThread = nullptr;
};

RuntimeState& State()
{
    static RuntimeState* state = new RuntimeState();
    return *state;
}

bool IsFolder(const char* path)
{
    struct stat info;
    return path != nullptr && path[0] != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool CheckFolder(const char* role, const char* path)
{
    if (IsFolder(path))
        return true;
    LogFormat(kLogModeError, 0, "The managed runtime cannot start: its %s folder '%s' is not an existing folder.", role,
              path != nullptr ? path : "");
    return false;
}

// At process end the runtime stops before the layers it runs on: after the
// loading thread (whose clean-up has a higher order), before the base
// clean-ups. Its finalizer thread must not outlive the statics it uses.
constexpr int kManagedRuntimeCleanupOrder = 90000;

void ShutdownRuntimeAtProcessEnd(void*)
{
    RuntimeShutdown();
    HeapRegisterWithLeakChecker();
}

[[maybe_unused]] const int s_RuntimeCleanupRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &ShutdownRuntimeAtProcessEnd, kManagedRuntimeCleanupOrder, nullptr);
}

bool RuntimeStart(const char* dataFolder, const char* configFolder, int argc, const char* const* argv)
{
    RuntimeState& state = State();
    if (state.started)
        return true;
    if (!CheckFolder("data", dataFolder) || !CheckFolder("configuration", configFolder))
        return false;

    state.dataFolder = dataFolder;
    state.configFolder = configFolder;
    state.arguments.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i)
        state.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    state.argumentPointers.clear();
    for (const std::string& argument : state.arguments)
        state.argumentPointers.push_back(argument.c_str());

    // Character classification follows the environment; number formatting
    // stays in the C locale the engine's text output relies on.
    setlocale(LC_CTYPE, "");

    if (!HeapInitialize())
    {
        LogFormat(kLogModeError, 0, "The managed runtime cannot start: the collector could not be set up.");
        return false;
    }
    if (ImageLoad(kCoreLibraryName) == nullptr || ClassOf<System::OutOfMemoryException>() == nullptr)
    {
        LogFormat(kLogModeError, 0, "The managed runtime cannot start: the core library '%s' could not be loaded.", kCoreLibraryName);
        return false;
    }
    ManagedDomain* domain = DomainGet();
    state.mainThread = domain != nullptr ? ThreadAttach(domain) : nullptr;
    if (state.mainThread == nullptr)
    {
        LogFormat(kLogModeError, 0, "The managed runtime cannot start: the domain '%s' could not be set up.", kRootDomainName);
        return false;
    }

    ManagedObject* exception = nullptr;
    const bool made = CatchInto(&exception, [] {
        SetPreallocatedOutOfMemory(ExceptionNew(ClassOf<System::OutOfMemoryException>(),
                                                "Insufficient memory to continue the execution of the program."));
    });
    if (!made || !StartFinalizerThread())
    {
        LogFormat(kLogModeError, 0, "The managed runtime cannot start: its finalizer could not be set up.");
        ThreadDetach(state.mainThread);
        state.mainThread = nullptr;
        return false;
    }
    state.started = true;
    return true;
}

bool RuntimeIsStarted()
{
    return State().started;
}

void RuntimeShutdown()
{
    RuntimeState& state = State();
    if (!state.started)
        return;
    StopFinalizerThread();
    // Finalizers hand the native records of the objects they finalize to
    // the main thread (PostNativeRelease), which releases them in its next
    // frame. No frame follows a shutdown: the records the stopped finalizer
    // thread handed over are released now, or they would be lost.
    if (Thread::CurrentThreadIsMainThread())
        GetMainThreadCallQueue().RunPending();
    ThreadDetach(state.mainThread);
    state.mainThread = nullptr;
    state.started = false;
}

const char* RuntimeDataFolder()
{
    return State().dataFolder.c_str();
}

const char* RuntimeConfigFolder()
{
    return State().configFolder.c_str();
}

int RuntimeArgumentCount()
{
    return static_cast<int>(State().argumentPointers.size());
}

const char* const* RuntimeArguments()
{
    return State().argumentPointers.data();
}
}
