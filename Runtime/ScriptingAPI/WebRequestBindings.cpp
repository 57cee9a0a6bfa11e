#include "Runtime/ScriptingAPI/WebRequestBindings.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
QuarnWebRequest& RequireRequest(ManagedObject* self)
{
    void* request = ManagedObjectGetNative(ThrowIfNullPointer(self));
    if (request == nullptr)
        RaiseNullReferenceException("QuarnWebRequest has already been destroyed");
    return *static_cast<QuarnWebRequest*>(request);
}

// The request in state 1, else InvalidOperationException with the text.
QuarnWebRequest& RequireModifiable(ManagedObject* self, const char* refusal)
{
    QuarnWebRequest& request = RequireRequest(self);
    if (request.GetState() != QuarnWebRequest::kStateCreated)
        RaiseInvalidOperationException("%s", refusal);
    return request;
}

void RaiseForCode(QuarnWebRequestError code)
{
    if (code != kWebErrorOK)
    {
        const char* message = GetWebErrorString(code);
        RaiseInvalidOperationException("%s", message != nullptr ? message : "Unknown Error");
    }
}

ManagedString* OptionalText(const std::string* text) { return text != nullptr ? ManagedStringFromUtf8(text->c_str()) : nullptr; }

// A new handler bound to its wrapper; an earlier native object is let go.
template<class Handler>
void BindHandler(ManagedObject* self, Handler* handler)
{
    if (void* previous = ManagedObjectGetNative(self))
    {
        static_cast<Handler*>(previous)->UnbindManaged();
        static_cast<Handler*>(previous)->Release();
    }
    handler->BindManaged(self);
    ManagedObjectSetNative(self, handler);
}

template<class Handler>
void DestroyHandler(ManagedObject* self)
{
    Handler* handler = static_cast<Handler*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
    if (handler == nullptr)
        return;
    ManagedObjectSetNative(self, nullptr);
    handler->UnbindManaged();
    handler->Release();
}

template<class Handler>
ManagedObject* WrapperOf(Handler* handler, const char* gone)
{
    if (handler == nullptr)
        return nullptr;
    ManagedObject* wrapper = ManagedGCHandleGetTarget(handler->GetManagedHandle());
    if (wrapper == nullptr)
        RaiseNullReferenceException("%s", gone);
    return wrapper;
}

// --- Redirects through the managed RedirectTo ---

std::atomic<ManagedMethod*> s_RedirectTo{nullptr};

bool ResolveAttached(const std::string& base, const std::string& location, std::string& resolved)
{
    ManagedMethod* method = s_RedirectTo.load(std::memory_order_acquire);
    if (method == nullptr)
    {
        method = FindManagedMethodLogged("QuarnEngine.dll", "QuarnEngineInternal", "WebRequestUtils", "RedirectTo");
        if (method == nullptr)
            return false;
        s_RedirectTo.store(method, std::memory_order_release);
    }
    void* arguments[2] = {ManagedStringFromUtf8(base.c_str()), ManagedStringFromUtf8(location.c_str())};
    ManagedObject* exception = nullptr;
    ManagedObject* result = ManagedRuntimeInvoke(method, nullptr, arguments, 2, &exception, 0);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0, "QuarnWebRequest redirect failed: ");
        return false;
    }
    if (result == nullptr)
        return false;
    resolved = StringArgument(reinterpret_cast<ManagedString*>(result));
    return true;
}

// Attaches the worker for the call; every attach slot may be taken for a
// moment by other threads.
bool ResolveThroughManagedCode(const std::string& base, const std::string& location, std::string& resolved)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        ScopedManagedThreadAttach attach;
        if (attach.CanRunManagedCode())
            return ResolveAttached(base, location, resolved);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    LogFormat(kLogModeError, 0, "QuarnWebRequest redirect failed: the worker could not run managed code");
    return false;
}
}  // namespace

void InstallWebRequestRedirectResolver() { SetWebRequestRedirectResolver(&ResolveThroughManagedCode); }

// --- Upload handlers ---

void UploadHandlerInternalCreateRaw(ManagedObject* self, ManagedArray* data)
{
    ThrowIfNullPointer(self);
    UploadHandlerRaw* handler = nullptr;
    if (data == nullptr)
        handler = UploadHandlerRaw::Create(nullptr, 0);
    else
    {
        const int32_t length = ManagedArrayLength(data);
        if (length == 0)
            RaiseArgumentException("Cannot create a data handler without payload data");
        handler = UploadHandlerRaw::Create(ManagedArrayElementAddress(data, 0, 1), static_cast<uint64_t>(length));
    }
    BindHandler<UploadHandler>(self, handler);
}

void UploadHandlerInternalDestroy(ManagedObject* self) { DestroyHandler<UploadHandler>(self); }

void UploadHandlerRawInternalSetContentType(ManagedObject* self, ManagedString* type)
{
    UploadHandler* handler = static_cast<UploadHandler*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
    if (handler == nullptr)
        RaiseNullReferenceException("UploadHandlerRaw has already been destroyed");
    handler->SetContentType(StringArgument(type));
}

// --- Download handlers ---

void DownloadHandlerInternalCreateBuffer(ManagedObject* self)
{
    BindHandler<DownloadHandler>(ThrowIfNullPointer(self), DownloadHandlerBuffer::Create());
}

void DownloadHandlerInternalCreateTexture(ManagedObject* self, Bool readable)
{
    BindHandler<DownloadHandler>(ThrowIfNullPointer(self), DownloadHandlerTexture::Create(BoolArgument(readable)));
}

void DownloadHandlerInternalCreateAssetBundle(ManagedObject* self, ManagedString* url, uint32_t crc)
{
    BindHandler<DownloadHandler>(ThrowIfNullPointer(self), DownloadHandlerAssetBundle::Create(StringArgument(url), crc));
}

void DownloadHandlerInternalCreateAssetBundleWithVersion(ManagedObject* self, ManagedString* url, const Hash128& version,
                                                         uint32_t crc)
{
    BindHandler<DownloadHandler>(ThrowIfNullPointer(self),
                                 DownloadHandlerAssetBundle::Create(StringArgument(url), version, crc));
}

void DownloadHandlerInternalCreateAudioClip(ManagedObject* self, ManagedString* url, int32_t audioType)
{
    BindHandler<DownloadHandler>(ThrowIfNullPointer(self), DownloadHandlerAudioClip::Create(StringArgument(url), audioType));
}

void DownloadHandlerInternalDestroy(ManagedObject* self) { DestroyHandler<DownloadHandler>(self); }

// --- The request ---

void WebRequestInternalCreate(ManagedObject* self)
{
    ThrowIfNullPointer(self);
    QuarnWebRequest* request = QuarnWebRequest::Create();
    if (request == nullptr)
    {
        LogFormat(kLogModeError, 0, "Unable to initialize QuarnWebRequest");
        return;
    }
    if (void* previous = ManagedObjectGetNative(self))
        static_cast<QuarnWebRequest*>(previous)->Release();
    ManagedObjectSetNative(self, request);
}

void WebRequestInternalDestroy(ManagedObject* self)
{
    QuarnWebRequest* request = static_cast<QuarnWebRequest*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
    if (request == nullptr)
        return;
    ManagedObjectSetNative(self, nullptr);
    request->Abort();
    request->Release();
}

ManagedObject* WebRequestInternalBegin(ManagedObject* self)
{
    QuarnWebRequest& request =
        RequireModifiable(self, "QuarnWebRequest has already been sent; cannot begin sending the request again");
    // One reference for the request, one for the script's wrapper.
    QuarnWebRequestAsyncOperation* operation = new QuarnWebRequestAsyncOperation(&request);
    const QuarnWebRequestError code = request.Begin(operation);
    if (code != kWebErrorOK)
    {
        operation->Release();
        RaiseForCode(code);
    }
    return WrapAsyncOperation(operation);
}

void WebRequestInternalAbort(ManagedObject* self) { RequireRequest(self).Abort(); }

void WebRequestInternalSetMethod(ManagedObject* self, int32_t method)
{
    RequireModifiable(self, "QuarnWebRequest has already been sent and its request method can no longer be altered")
        .SetMethod(method);
}

void WebRequestInternalSetCustomMethod(ManagedObject* self, ManagedString* method)
{
    RequireModifiable(self, "QuarnWebRequest has already been sent and its request method can no longer be altered")
        .SetCustomMethod(StringArgument(method));
}

int32_t WebRequestInternalGetMethod(ManagedObject* self) { return RequireRequest(self).GetMethod(); }

ManagedString* WebRequestInternalGetCustomMethod(ManagedObject* self)
{
    return ManagedStringFromUtf8(RequireRequest(self).GetCustomMethod().c_str());
}

int32_t WebRequestInternalGetError(ManagedObject* self)
{
    const QuarnWebRequest& request = RequireRequest(self);
    return request.GetState() == QuarnWebRequest::kStateError ? request.GetResult() : 0;
}

ManagedString* WebRequestGetError(ManagedObject* self)
{
    const QuarnWebRequest& request = RequireRequest(self);
    if (request.GetState() != QuarnWebRequest::kStateError)
        return nullptr;
    const char* message = GetWebErrorString(request.GetResult());
    return message != nullptr ? ManagedStringFromUtf8(message) : nullptr;
}

Bool WebRequestGetUseHttpContinue(ManagedObject* self) { return BoolResult(RequireRequest(self).GetUseHttpContinue()); }

void WebRequestSetUseHttpContinue(ManagedObject* self, Bool value)
{
    RequireModifiable(self, "QuarnWebRequest has already been sent and its 100-Continue setting cannot be altered")
        .SetUseHttpContinue(BoolArgument(value));
}

ManagedString* WebRequestInternalGetUrl(ManagedObject* self)
{
    return ManagedStringFromUtf8(RequireRequest(self).GetUrl().c_str());
}

void WebRequestInternalSetUrl(ManagedObject* self, ManagedString* url)
{
    RequireModifiable(self, "QuarnWebRequest has already been sent and its URL cannot be altered").SetUrl(StringArgument(url));
}

int64_t WebRequestGetResponseCode(ManagedObject* self)
{
    const QuarnWebRequest& request = RequireRequest(self);
    return request.IsDone() ? request.GetResponseCode() : -1;
}

float WebRequestGetUploadProgress(ManagedObject* self) { return RequireRequest(self).GetUploadProgress(); }

float WebRequestGetDownloadProgress(ManagedObject* self) { return RequireRequest(self).GetDownloadProgress(); }

Bool WebRequestGetIsModifiable(ManagedObject* self)
{
    return BoolResult(RequireRequest(self).GetState() == QuarnWebRequest::kStateCreated);
}

Bool WebRequestGetIsDone(ManagedObject* self) { return BoolResult(RequireRequest(self).IsDone()); }

Bool WebRequestGetIsError(ManagedObject* self)
{
    return BoolResult(RequireRequest(self).GetState() == QuarnWebRequest::kStateError);
}

uint64_t WebRequestGetUploadedBytes(ManagedObject* self)
{
    const UploadHandler* handler = RequireRequest(self).GetUploadHandler();
    return handler != nullptr ? handler->GetBytesSent() : 0;
}

uint64_t WebRequestGetDownloadedBytes(ManagedObject* self)
{
    const DownloadHandler* handler = RequireRequest(self).GetDownloadHandler();
    return handler != nullptr ? handler->GetReceivedBytes() : 0;
}

int32_t WebRequestGetRedirectLimit(ManagedObject* self) { return RequireRequest(self).GetRedirectLimit(); }

void WebRequestSetRedirectLimit(ManagedObject* self, int32_t limit)
{
    QuarnWebRequest& request =
        RequireModifiable(self, "QuarnWebRequest has already been sent and its redirect limit cannot be altered");
    if (limit > QuarnWebRequest::kMaxRedirectLimit)
        RaiseArgumentException("Cannot set a redirect limit higher than 128 redirects");
    RaiseForCode(request.SetRedirectLimit(limit));
}

Bool WebRequestGetChunkedTransfer(ManagedObject* self) { return BoolResult(RequireRequest(self).GetChunkedTransfer()); }

void WebRequestSetChunkedTransfer(ManagedObject* self, Bool value)
{
    RequireModifiable(self, "QuarnWebRequest has already been sent and its chunked transfer encoding setting cannot be altered")
        .SetChunkedTransfer(BoolArgument(value));
}

ManagedString* WebRequestGetRequestHeader(ManagedObject* self, ManagedString* name)
{
    return OptionalText(RequireRequest(self).GetRequestHeader(StringArgument(name)));
}

void WebRequestInternalSetRequestHeader(ManagedObject* self, ManagedString* name, ManagedString* value)
{
    QuarnWebRequest& request =
        RequireModifiable(self, "QuarnWebRequest has already been sent and its request headers cannot be altered");
    RaiseForCode(request.SetRequestHeader(StringArgument(name), StringArgument(value)));
}

ManagedString* WebRequestGetResponseHeader(ManagedObject* self, ManagedString* name)
{
    const QuarnWebRequest& request = RequireRequest(self);
    if (!request.IsDone())
        return nullptr;
    return OptionalText(request.GetResponseHeader(StringArgument(name)));
}

ManagedArray* WebRequestInternalGetResponseHeaderKeys(ManagedObject* self)
{
    const QuarnWebRequest& request = RequireRequest(self);
    if (!request.IsDone() || request.GetResponses().empty())
        return nullptr;
    const HeaderMap& headers = request.GetResponses().back().GetResponseHeaders();
    if (headers.empty())
        return nullptr;
    ManagedArray* keys = ManagedArrayNew(mr::ClassOf<ManagedString>(), static_cast<int32_t>(headers.size()));
    int32_t index = 0;
    for (const auto& entry : headers)
        ManagedArraySetReference(keys, index++, ManagedStringFromUtf8(entry.first.c_str()));
    return keys;
}

ManagedObject* WebRequestGetUploadHandler(ManagedObject* self)
{
    return WrapperOf(RequireRequest(self).GetUploadHandler(), "UploadHandler has already been destroyed");
}

void WebRequestSetUploadHandler(ManagedObject* self, ManagedObject* handler)
{
    QuarnWebRequest& request = RequireModifiable(self, "QuarnWebRequest has already been sent; cannot modify the upload handler");
    request.SetUploadHandler(handler != nullptr ? static_cast<UploadHandler*>(ManagedObjectGetNative(handler)) : nullptr);
}

ManagedObject* WebRequestGetDownloadHandler(ManagedObject* self)
{
    return WrapperOf(RequireRequest(self).GetDownloadHandler(), "DownloadHandler has already been destroyed");
}

void WebRequestSetDownloadHandler(ManagedObject* self, ManagedObject* handler)
{
    QuarnWebRequest& request =
        RequireModifiable(self, "QuarnWebRequest has already been sent; cannot modify the download handler");
    request.SetDownloadHandler(handler != nullptr ? static_cast<DownloadHandler*>(ManagedObjectGetNative(handler)) : nullptr);
}
