// The sample script's use of the URL transport: the bundle's own
// "Info.plist" fetched through a file URL built from the streaming assets
// folder ("<bundle>/Data/Raw"), whose ".." steps the transport resolves:
// once in one exchange of the engine's web layer into a buffer, and once
// through a QuarnEngine.WWW that a coroutine waits for.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedWWW.h"

namespace
{
typedef int32_t SampleFetchFunction(const char* url, int64_t* outLength);

std::string InfoFileURL()
{
    const std::string raw = mr::StringToUtf8(QuarnEngine::Application::get_streamingAssetsPath());
    return SampleFileURL(raw + "/../../Info.plist");
}

// The coroutine: makes the download and yields it, so that it resumes once
// the download is done, and prints what came.
struct SampleInfoDownload : mr::Iterator
{
    QuarnEngine::WWW* www;
    int32_t frames;

    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSampleInfoDownloadTable = {{}, &SampleInfoDownload::Step};

Bool SampleInfoDownload::Step(mr::Iterator* base)
{
    SampleInfoDownload* self = static_cast<SampleInfoDownload*>(base);
    self->current = nullptr;
    if (self->state == 0)
    {
        self->www = mr::New<QuarnEngine::WWW>();
        quarnapi::WWWConstruct(self->www, mr::StringFromUtf8(InfoFileURL().c_str()));
        self->state = 1;
        self->current = self->www;
        return Bool::From(true);
    }
    if (!quarnapi::WWWIsDone(self->www).IsTrue())
    {
        ++self->frames;
        self->current = self->www;
        return Bool::From(true);
    }
    ManagedString* error = quarnapi::WWWError(self->www);
    std::printf("SampleScript: the bundle's Info.plist came through QuarnEngine.WWW: isDone %s, error %s, bytes.Length %d\n",
                quarnapi::WWWIsDone(self->www).IsTrue() ? "True" : "False",
                error != nullptr ? mr::StringToUtf8(error).c_str() : "none",
                static_cast<int>(quarnapi::WWWBytes(self->www)->length));
    std::fflush(stdout);
    quarnapi::WWWDispose(self->www);
    self->www = nullptr;
    self->state = -1;
    return Bool::From(false);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SampleInfoDownload);
QUARN_DEFINE_MANAGED_TYPE(SampleInfoDownload)
{
    builder.Name("", "<DownloadBundleInfo>c__Iterator2").Base<mr::Iterator>().VTable(&kSampleInfoDownloadTable);
    builder.Field("www", &SampleInfoDownload::www);
    builder.Field("frames", &SampleInfoDownload::frames);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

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

System::Collections::IEnumerator* SampleScript::DownloadBundleInfo()
{
    return reinterpret_cast<System::Collections::IEnumerator*>(mr::New<SampleInfoDownload>());
}

void SampleScript::ShowBundleFetch()
{
    // A host without the web layer (a test of the script alone) skips it.
    const void* fetch = mr::LookupInternalCall("_webFetchURL");
    if (fetch == nullptr || mr::LookupInternalCall("QuarnEngine.Application::get_streamingAssetsPath") == nullptr)
        return;
    int64_t length = 0;
    const int32_t status = reinterpret_cast<SampleFetchFunction*>(const_cast<void*>(fetch))(InfoFileURL().c_str(), &length);
    std::printf("SampleScript: the bundle's Info.plist came through the URL transport: status %d, %lld bytes\n",
                static_cast<int>(status), static_cast<long long>(length));
    std::fflush(stdout);
    if (mr::LookupInternalCall("QuarnEngine.WWW::InitWWW") != nullptr)
        StartCoroutine(mr::StringFromUtf8("DownloadBundleInfo"));
    if (mr::LookupInternalCall("QuarnEngine.Networking.QuarnWebRequest::InternalCreate") != nullptr)
        StartCoroutine(mr::StringFromUtf8("RequestBundleInfo"));
}

void AddSampleFetchClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleInfoDownload>(); }
