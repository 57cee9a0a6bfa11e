/*
 * Keeps the streamed downloads in a table keyed by handle and hands each finished load on only
 * when the managed code polls its state. The first poll that finds a download done and its archive
 * ready queues the load with the preload manager; later polls wait for it and then store the
 * bundle's ID. Asset lookup reads that ID, so it depends on a poll having seen the load finish.
 * Releasing one handle or all of them goes through the same clean-up. The table and the handle
 * counter have no lock.
 */
#include "Classes/ShellStreamedBundles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleDownload.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

namespace
{
struct ShellStreamedBundle
{
    // Owned by the entry: made in _shellStreamBundle and deleted in DropStreamedBundle.
    BundleDownload* download = nullptr;
    // The finished load handed to the preload manager, which integrates it
    // into a bundle object over the next frames (a reference of its own).
    AssetBundleLoadFromStreamAsyncOperation* queued = nullptr;
    // Set by the state function after integration, and looked up again at each use so that no
    // pointer to the bundle is kept.
    InstanceID bundle = kInstanceIDNone;
};

std::map<int32_t, ShellStreamedBundle>& ShellStreamedBundles()
{
    // Allocated and not deleted, so the table stays valid for calls made late in the program's
    // exit.
    static std::map<int32_t, ShellStreamedBundle>* downloads = new std::map<int32_t, ShellStreamedBundle>();
    return *downloads;
}
// Starts at 1 because 0 answers a null url. A release does not give its number back, so an old
// handle does not reach a newer download.
int32_t s_NextStreamedBundleHandle = 1;

int32_t StreamedBundleAnswer(int32_t state, const std::string& message, char* text, int32_t capacity)
{
    if (text != nullptr && capacity > 0)
    {
        // One byte is kept for the terminator: with a capacity of 8, "not cached" is cut to the 7
        // bytes "not cac".
        const size_t length = std::min(message.size(), size_t(capacity - 1));
        std::memcpy(text, message.data(), length);
        text[length] = '\0';
    }
    return state;
}

// The loaded bundle is unloaded (its objects stay); a load still queued
// goes on without it.
void DropStreamedBundle(ShellStreamedBundle& entry)
{
    if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(entry.bundle)))
        bundle->Unload(false);
    entry.bundle = kInstanceIDNone;
    // Balances the AddRef made when the state function queued the load.
    if (entry.queued != nullptr)
        entry.queued->Release();
    entry.queued = nullptr;
    delete entry.download;
    entry.download = nullptr;
}
}  // namespace

void RegisterShellStreamedBundleFunctions()
{
    mr::RegisterInternalCallTyped("_shellStreamBundle", &_shellStreamBundle);
    mr::RegisterInternalCallTyped("_shellStreamedBundleState", &_shellStreamedBundleState);
    mr::RegisterInternalCallTyped("_shellStreamedBundleRelease", &_shellStreamedBundleRelease);
    mr::RegisterInternalCallTyped("_shellStreamedBundleLoadAsset", &_shellStreamedBundleLoadAsset);
}

void ReleaseShellStreamedBundles()
{
    // The entries hold raw pointers and have no destructor, so clearing the table without this
    // loop would leak them.
    for (auto& entry : ShellStreamedBundles())
        DropStreamedBundle(entry.second);
    ShellStreamedBundles().clear();
}

extern "C" int32_t _shellStreamBundle(const char* url)
{
    if (url == nullptr)
        return 0;
    const int32_t handle = s_NextStreamedBundleHandle++;
    ShellStreamedBundles()[handle].download = new BundleDownload(url);
    return handle;
}

extern "C" int32_t _shellStreamedBundleState(int32_t handle, int64_t* outBytesFed, char* text, int32_t capacity)
{
    const auto found = ShellStreamedBundles().find(handle);
    if (found == ShellStreamedBundles().end())
        return StreamedBundleAnswer(-1, "no such download", text, capacity);
    ShellStreamedBundle& entry = found->second;
    // Read before the done check so that progress is reported while the download runs. A missing
    // record means 0 bytes until then, and a failure only once the download is done.
    WWWStreamedBundle* record = entry.download->GetStreamedBundle();
    if (outBytesFed != nullptr)
        *outBytesFed = record != nullptr ? int64_t(record->GetBytesFed()) : 0;
    // Done once failed, or finished and detached by the player loop.
    if (!entry.download->IsDone())
        return StreamedBundleAnswer(0, "", text, capacity);
    const std::string error = entry.download->GetError();
    if (!error.empty())
        return StreamedBundleAnswer(-1, error, text, capacity);
    if (record == nullptr)
        return StreamedBundleAnswer(-1, "the download is no asset bundle", text, capacity);
    AssetBundleLoadFromStreamAsyncOperation* operation = record->GetOperation();
    if (entry.queued == nullptr)
    {
        // The converted archive is open and ready for the bundle's
        // integration, which the preload manager runs on the main thread.
        if (operation == nullptr || !operation->HasArchive())
            return StreamedBundleAnswer(-1, "the streamed load holds no archive", text, capacity);
        // The entry's own reference keeps the operation valid for later polls. A set entry.queued
        // also stops those polls from queueing it twice.
        operation->AddRef();
        entry.queued = operation;
        GetPreloadManager().QueueOperation(operation);
        return StreamedBundleAnswer(0, "", text, capacity);
    }
    if (!entry.queued->IsDone())
        return StreamedBundleAnswer(0, "", text, capacity);
    entry.bundle = entry.queued->GetAssetBundleInstanceID();
    if (entry.bundle == kInstanceIDNone)
    {
        const std::string why = entry.queued->GetErrorMessage();
        return StreamedBundleAnswer(-1, why.empty() ? "the streamed load made no bundle" : why, text, capacity);
    }
    // entry.queued stays set, so further polls come back here and give the same answer.
    return StreamedBundleAnswer(1, record->IsCached() ? "cached" : "not cached", text, capacity);
}

extern "C" ManagedObject* _shellStreamedBundleLoadAsset(int32_t handle, const char* name)
{
    const auto found = ShellStreamedBundles().find(handle);
    if (found == ShellStreamedBundles().end() || name == nullptr)
        return nullptr;
    AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(found->second.bundle));
    if (bundle == nullptr)
        return nullptr;
    const auto entry = bundle->GetNameIndex().find(name);
    if (entry == bundle->GetNameIndex().end())
        return nullptr;
    Object* asset = entry->second.asset.Dereference();
    return asset != nullptr ? GetOrCreateManagedWrapper(asset) : nullptr;
}

extern "C" void _shellStreamedBundleRelease(int32_t handle)
{
    const auto found = ShellStreamedBundles().find(handle);
    if (found == ShellStreamedBundles().end())
        return;
    // Must come before the erase, which would lose the pointers; a second release of the handle
    // finds no entry and does nothing.
    DropStreamedBundle(found->second);
    ShellStreamedBundles().erase(found);
}
