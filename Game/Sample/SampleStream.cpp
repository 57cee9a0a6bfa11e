// The sample script's streamed asset bundle: "Raw/sample-stream.bundle" of
// the streaming assets folder, downloaded through the shell's URL transport
// (a file URL) and streamed into its bundle load as the bytes arrive. Start
// begins it; every update asks how it goes, and once the player loop has
// detached the finished download, prints the bytes fed to the load and
// whether it was cached, once.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "ScriptingAPI/Application.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
typedef int32_t SampleStreamStartFunction(const char* url);
typedef int32_t SampleStreamStateFunction(int32_t handle, int64_t* outBytesFed, char* text, int32_t capacity);
typedef void SampleStreamReleaseFunction(int32_t handle);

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
        std::printf("SampleScript: the streamed bundle came through the URL transport: %lld bytes fed, detached by the "
                    "player loop, %s\n",
                    static_cast<long long>(fed), text);
    else
        std::printf("SampleScript: the streamed bundle failed: %s\n", text);
    std::fflush(stdout);
    release(s_SampleStream);
    s_SampleStream = -1;
}
