// The sample script's web request: a QuarnWebRequest GET of the bundle's own
// "Info.plist" (a file URL) into a buffer, sent to the web workers; the
// coroutine yields on the returned operation and prints what came.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedWebRequest.h"

namespace
{
struct SampleInfoRequest : mr::Iterator
{
    QuarnEngine::Networking::QuarnWebRequest* request;

    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSampleInfoRequestTable = {{}, &SampleInfoRequest::Step};

Bool SampleInfoRequest::Step(mr::Iterator* base)
{
    SampleInfoRequest* self = static_cast<SampleInfoRequest*>(base);
    if (self->state == 0)
    {
        const std::string raw = mr::StringToUtf8(QuarnEngine::Application::get_streamingAssetsPath());
        self->request =
            QuarnEngine::Networking::QuarnWebRequest::Get(mr::StringFromUtf8(SampleFileURL(raw + "/../../Info.plist").c_str()));
        self->current = self->request->Send();
        self->state = 1;
        return Bool::From(true);
    }
    self->current = nullptr;
    std::printf("SampleScript: the bundle's Info.plist came through QuarnWebRequest: isError %s, responseCode %lld, "
                "downloadedBytes %llu\n",
                self->request->get_isError().IsTrue() ? "True" : "False",
                static_cast<long long>(self->request->get_responseCode()),
                static_cast<unsigned long long>(self->request->get_downloadedBytes()));
    std::fflush(stdout);
    self->request->Dispose();
    self->request = nullptr;
    self->state = -1;
    return Bool::From(false);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SampleInfoRequest);
QUARN_DEFINE_MANAGED_TYPE(SampleInfoRequest)
{
    builder.Name("", "<RequestBundleInfo>c__Iterator3").Base<mr::Iterator>().VTable(&kSampleInfoRequestTable);
    builder.Field("request", &SampleInfoRequest::request);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

System::Collections::IEnumerator* SampleScript::RequestBundleInfo()
{
    return reinterpret_cast<System::Collections::IEnumerator*>(mr::New<SampleInfoRequest>());
}

void AddSampleWebRequestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleInfoRequest>(); }
