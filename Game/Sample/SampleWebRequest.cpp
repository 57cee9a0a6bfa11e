// The sample script's web request: a QuarnWebRequest GET of the bundle's own
// "Info.plist" (a file URL) into a buffer, sent to the web workers; the
// coroutine yields on the returned operation. What came is printed at the
// script's first update, which waits (at most kBundleInfoWait) for the
// request's end: a run that leaves the scene in that update (the sample
// flow) prints the line as every other run does, at the same place, whenever
// the workers finish. The coroutine, resumed by the operation's completion
// while its scene lasts, disposes of a request already told and tells one
// the wait gave up on.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedWebRequest.h"

namespace
{
constexpr std::chrono::seconds kBundleInfoWait{10};

struct SampleInfoRequest : mr::Iterator
{
    QuarnEngine::Networking::QuarnWebRequest* request;
    Bool told;

    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSampleInfoRequestTable = {{}, &SampleInfoRequest::Step};

// The running coroutine while it has not ended (the engine's coroutine keeps
// it alive until then).
SampleInfoRequest* s_PendingInfoRequest = nullptr;

void TellBundleInfo(SampleInfoRequest* self)
{
    std::printf("SampleScript: the bundle's Info.plist came through QuarnWebRequest: isError %s, responseCode %lld, "
                "downloadedBytes %llu\n",
                self->request->get_isError().IsTrue() ? "True" : "False",
                static_cast<long long>(self->request->get_responseCode()),
                static_cast<unsigned long long>(self->request->get_downloadedBytes()));
    std::fflush(stdout);
    self->told = Bool::From(true);
}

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
        s_PendingInfoRequest = self;
        return Bool::From(true);
    }
    self->current = nullptr;
    if (!self->told.IsTrue())
        TellBundleInfo(self);
    self->request->Dispose();
    self->request = nullptr;
    self->state = -1;
    if (s_PendingInfoRequest == self)
        s_PendingInfoRequest = nullptr;
    return Bool::From(false);
}
}  // namespace

void SampleScript::TellBundleInfoRequest()
{
    SampleInfoRequest* pending = s_PendingInfoRequest;
    if (pending == nullptr || pending->request == nullptr || pending->told.IsTrue())
        return;
    const auto giveUp = std::chrono::steady_clock::now() + kBundleInfoWait;
    while (!pending->request->get_isDone().IsTrue())
    {
        if (std::chrono::steady_clock::now() >= giveUp)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TellBundleInfo(pending);
    // Told once: a coroutine cut off with its scene is not looked at again.
    s_PendingInfoRequest = nullptr;
}

QUARN_DECLARE_MANAGED_TYPE(SampleInfoRequest);
QUARN_DEFINE_MANAGED_TYPE(SampleInfoRequest)
{
    builder.Name("", "<RequestBundleInfo>c__Iterator3").Base<mr::Iterator>().VTable(&kSampleInfoRequestTable);
    builder.Field("request", &SampleInfoRequest::request);
    builder.Field("told", &SampleInfoRequest::told);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

System::Collections::IEnumerator* SampleScript::RequestBundleInfo()
{
    return reinterpret_cast<System::Collections::IEnumerator*>(mr::New<SampleInfoRequest>());
}

void AddSampleWebRequestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleInfoRequest>(); }
