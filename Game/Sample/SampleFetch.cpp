// The sample script's use of the URL transport: the bundle's own
// "Info.plist" fetched through a file URL built from the streaming assets
// folder ("<bundle>/Data/Raw"), whose ".." steps the transport resolves, in
// one exchange of the engine's web layer into a buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/Application.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
typedef int32_t SampleFetchFunction(const char* url, int64_t* outLength);
}  // namespace

// A file URL of an absolute path: every byte but the unreserved ones and
// "/" percent-encoded.
std::string SampleFileURL(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/')
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

void SampleScript::ShowBundleFetch()
{
    // A host without the web layer (a test of the script alone) skips it.
    const void* fetch = mr::LookupInternalCall("_webFetchURL");
    if (fetch == nullptr || mr::LookupInternalCall("QuarnEngine.Application::get_streamingAssetsPath") == nullptr)
        return;
    const std::string raw = mr::StringToUtf8(QuarnEngine::Application::get_streamingAssetsPath());
    int64_t length = 0;
    const int32_t status =
        reinterpret_cast<SampleFetchFunction*>(const_cast<void*>(fetch))(SampleFileURL(raw + "/../../Info.plist").c_str(), &length);
    std::printf("SampleScript: the bundle's Info.plist came through the URL transport: status %d, %lld bytes\n",
                static_cast<int>(status), static_cast<long long>(length));
    std::fflush(stdout);
}
