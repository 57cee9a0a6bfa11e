/*
 * Carries calls from audio threads into managed clip callbacks. Each invoker looks up its method,
 * checks its inputs, attaches the thread and then goes through InvokeOnClip, which turns a managed
 * exception into a false result. The PCM reader also borrows a float array from a mutex-guarded
 * cache shared by all threads, and copies it out before handing it back. PrepareAudioScriptMethods
 * has to run first: until the table is built, both invokers answer false.
 */
#include "Runtime/ScriptingAPI/AudioClipScriptCallbacks.h"

#include <cstring>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Mono/ModuleManagedTable.h"

namespace
{
// Rows are in the order of the AudioScriptMethod values, which are used to look them up:
// kAudioScriptPCMSetPosition is 1 and names the second row. Reorder both together. The last row
// has no method name, as it stands for a class alone.
struct AudioScriptMethods
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "AudioClip", "InvokePCMReaderCallback_Internal"},
        {"QuarnEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal"},
        {"QuarnEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
        {"QuarnEngine", "WebCamDevice", nullptr, true},
    };
};
typedef ModuleManagedTable<AudioScriptMethods> AudioScriptTable;

// Float arrays handed to readers, kept between calls. Each is held by a
// strong handle while it waits in the cache, so the collector keeps it.
struct PCMArrayCache
{
    Mutex mutex;
    // GC handles rather than array pointers; an array in use by a call has no entry here.
    std::vector<uint32_t> arrays;
};
PCMArrayCache& ArrayCache()
{
    // A function-local static is constructed on first use, and C++ makes that safe when several
    // threads arrive at once.
    static PCMArrayCache cache;
    return cache;
}

// An array of exactly `length` elements: one of the cache's, else a new one.
ManagedArray* TakeArray(int32_t length)
{
    PCMArrayCache& cache = ArrayCache();
    {
        MutexLock lock(cache.mutex);
        for (size_t i = 0; i < cache.arrays.size(); ++i)
        {
            ManagedArray* array = static_cast<ManagedArray*>(mr::GCHandleGetTarget(cache.arrays[i]));
            if (array != nullptr && ManagedArrayLength(array) == length)
            {
                // Freeing the handle and erasing the entry under the same lock as the search keeps
                // two threads from taking one array.
                mr::GCHandleFree(cache.arrays[i]);
                cache.arrays.erase(cache.arrays.begin() + static_cast<std::ptrdiff_t>(i));
                return array;
            }
        }
    }
    // Reached with the lock released, so an allocation doesn't hold up other threads.
    return ManagedArrayNew(mr::ClassOf<float>(), length);
}

void GiveBackArray(ManagedArray* array)
{
    PCMArrayCache& cache = ArrayCache();
    const uint32_t handle = mr::GCHandleNewStrong(reinterpret_cast<ManagedObject*>(array));
    MutexLock lock(cache.mutex);
    cache.arrays.push_back(handle);
}

// Table entry, built only on the main thread.
ManagedMethod* EntryForCall(AudioScriptMethod entry)
{
    // Asking IsBuilt first keeps this path from building the table on an audio thread.
    if (!AudioScriptTable::IsBuilt())
        return nullptr;
    return AudioScriptTable::Method(entry);
}

// addArguments is a plain function pointer, so the lambdas passed here can't capture; whatever
// they need travels through context.
bool InvokeOnClip(ManagedObject* clip, ManagedMethod* method, void* context, void (*addArguments)(ScriptingInvocation&, void*))
{
    ScriptingInvocation invocation(clip, method);
    addArguments(invocation, context);
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}
}  // namespace

void PrepareAudioScriptMethods()
{
    AudioScriptTable::Get();
}

ManagedMethod* GetAudioScriptMethod(AudioScriptMethod entry)
{
    return EntryForCall(entry);
}

bool InvokeScriptPCMReader(ManagedObject* clip, void* buffer, uint32_t bytes)
{
    ManagedMethod* method = EntryForCall(kAudioScriptPCMReader);
    if (clip == nullptr || method == nullptr || buffer == nullptr)
        return false;
    // Must precede TakeArray, which may allocate a managed array, and stays in scope until the
    // function returns.
    ScopedManagedThreadAttach attach;
    if (!attach.CanRunManagedCode())
        return false;
    // Division rounds down: 4098 bytes give 1024 elements, and the last 2 bytes of the buffer are
    // not written.
    const int32_t length = static_cast<int32_t>(bytes / sizeof(float));
    ManagedArray* array = TakeArray(length);
    if (array == nullptr)
        return false;
    struct ReaderArguments
    {
        ManagedArray* array;
    } arguments{array};
    const bool completed = InvokeOnClip(clip, method, &arguments, [](ScriptingInvocation& invocation, void* context) {
        invocation.arguments.AddArray(static_cast<ReaderArguments*>(context)->array);
    });
    // Copy before GiveBackArray: once cached, the array can be taken and refilled by another
    // thread. With length 0 the reader is still invoked, but there is nothing to copy.
    if (completed && length > 0)
        std::memcpy(buffer, ManagedArrayElementAddress(array, 0, sizeof(float)), static_cast<size_t>(length) * sizeof(float));
    // Runs after a raising reader too, so the array returns to the cache either way.
    GiveBackArray(array);
    return completed;
}

bool InvokeScriptPCMSetPosition(ManagedObject* clip, int32_t position)
{
    ManagedMethod* method = EntryForCall(kAudioScriptPCMSetPosition);
    if (clip == nullptr || method == nullptr)
        return false;
    ScopedManagedThreadAttach attach;
    if (!attach.CanRunManagedCode())
        return false;
    return InvokeOnClip(clip, method, &position, [](ScriptingInvocation& invocation, void* context) {
        invocation.arguments.AddInt(*static_cast<int32_t*>(context));
    });
}

int32_t ScriptPCMArrayCacheSize()
{
    PCMArrayCache& cache = ArrayCache();
    MutexLock lock(cache.mutex);
    return static_cast<int32_t>(cache.arrays.size());
}
