// The sample script's streamed asset bundle: "Raw/sample-stream.bundle" of
// the streaming assets folder, downloaded through the shell's URL transport
// (a file URL) and streamed into its bundle load as the bytes arrive. Start
// begins it; every update asks how it goes, and once the player loop has
// detached the finished download and the preload manager has made the
// bundle, prints the bytes fed to the load, whether it was cached and the
// text of the bundle's asset "greeting", once.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedResources.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
typedef int32_t SampleStreamStartFunction(const char* url);
typedef int32_t SampleStreamStateFunction(int32_t handle, int64_t* outBytesFed, char* text, int32_t capacity);
typedef void SampleStreamReleaseFunction(int32_t handle);
typedef ManagedObject* SampleStreamAssetFunction(int32_t handle, const char* name);

int32_t s_SampleStream = 0;

template<class Function>
Function* SampleStreamFunction(const char* name)
{
    return reinterpret_cast<Function*>(const_cast<void*>(mr::LookupInternalCall(name)));
}
}  // namespace

void SampleScript::StartBundleStream()
{
    // A host without the shell's functions (a test of the script alone) skips it.
    SampleStreamStartFunction* start = SampleStreamFunction<SampleStreamStartFunction>("_shellStreamBundle");
    if (start == nullptr || s_SampleStream != 0 ||
        mr::LookupInternalCall("QuarnEngine.Application::get_streamingAssetsPath") == nullptr)
        return;
    const std::string raw = mr::StringToUtf8(QuarnEngine::Application::get_streamingAssetsPath());
    s_SampleStream = start(SampleFileURL(raw + "/sample-stream.bundle").c_str());
}

void SampleScript::ReportBundleStream()
{
    if (s_SampleStream <= 0)
        return;
    SampleStreamStateFunction* state = SampleStreamFunction<SampleStreamStateFunction>("_shellStreamedBundleState");
    SampleStreamReleaseFunction* release = SampleStreamFunction<SampleStreamReleaseFunction>("_shellStreamedBundleRelease");
    if (state == nullptr || release == nullptr)
        return;
    int64_t fed = 0;
    char text[256];
    const int32_t answer = state(s_SampleStream, &fed, text, sizeof(text));
    if (answer == 0)
        return;
    if (answer > 0)
    {
        std::printf("SampleScript: the streamed bundle came through the URL transport: %lld bytes fed, detached by the "
                    "player loop, %s\n",
                    static_cast<long long>(fed), text);
        // The bundle the load made: its text asset, by name.
        SampleStreamAssetFunction* load = SampleStreamFunction<SampleStreamAssetFunction>("_shellStreamedBundleLoadAsset");
        auto* greeting = load != nullptr ? static_cast<QuarnEngine::TextAsset*>(load(s_SampleStream, "greeting")) : nullptr;
        if (greeting != nullptr)
            std::printf("SampleScript: the streamed bundle's asset greeting says \"%s\"\n",
                        mr::StringToUtf8(greeting->get_text()).c_str());
        else
            std::printf("SampleScript: the streamed bundle has no asset greeting\n");
    }
    else
        std::printf("SampleScript: the streamed bundle failed: %s\n", text);
    std::fflush(stdout);
    release(s_SampleStream);
    s_SampleStream = -1;
}
