#include "Classes/ShellStreamedBundles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleDownload.h"

namespace
{
struct ShellStreamedBundle
{
    BundleDownload* download = nullptr;
};

std::map<int32_t, ShellStreamedBundle>& ShellStreamedBundles()
{
    static std::map<int32_t, ShellStreamedBundle>* downloads = new std::map<int32_t, ShellStreamedBundle>();
    return *downloads;
}
int32_t s_NextStreamedBundleHandle = 1;

int32_t StreamedBundleAnswer(int32_t state, const std::string& message, char* text, int32_t capacity)
{
    if (text != nullptr && capacity > 0)
    {
        const size_t length = std::min(message.size(), size_t(capacity - 1));
        std::memcpy(text, message.data(), length);
        text[length] = '\0';
    }
    return state;
}

void DropStreamedBundle(ShellStreamedBundle& entry)
{
    delete entry.download;
    entry.download = nullptr;
}
}  // namespace

void RegisterShellStreamedBundleFunctions()
{
    mr::RegisterInternalCallTyped("_shellStreamBundle", &_shellStreamBundle);
    mr::RegisterInternalCallTyped("_shellStreamedBundleState", &_shellStreamedBundleState);
    mr::RegisterInternalCallTyped("_shellStreamedBundleRelease", &_shellStreamedBundleRelease);
}

void ReleaseShellStreamedBundles()
{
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
    // The converted archive is open and ready for the bundle's integration.
    if (!record->GetOperation()->HasArchive())
        return StreamedBundleAnswer(-1, "the streamed load holds no archive", text, capacity);
    return StreamedBundleAnswer(1, record->IsCached() ? "cached" : "not cached", text, capacity);
}

extern "C" void _shellStreamedBundleRelease(int32_t handle)
{
    const auto found = ShellStreamedBundles().find(handle);
    if (found == ShellStreamedBundles().end())
        return;
    DropStreamedBundle(found->second);
    ShellStreamedBundles().erase(found);
}
