/*
 * Runs an HTTP exchange through a replaceable table of shell functions. Send stores the handlers
 * and the status record, makes a connection with the transport as user data, reads the upload body
 * into memory and hands it over. The static callbacks then find the transport through that pointer
 * and pass the response, the data and errors on to the stored objects. The connection mutex and
 * the aborted flag settle the race between Send and Abort. WebTransportFetchURL shows the whole
 * sequence for a plain GET.
 */
#include "Runtime/Network/WebRequest/TransportiPhone.h"

#include <cstring>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/UploadHandler.h"

namespace
{
const WebTransportShell kShellTransport = {&ShellWWWCreateRequest, &ShellWWWSendRequest, &ShellWWWIsDone,
                                           &ShellWWWWaitForCompletion, &ShellWWWAbortRequest, &ShellWWWDestroyRequest};
std::atomic<const WebTransportShell*> s_Shell{nullptr};

// Looked up again by each method that calls the shell, so a connection has to meet the same table
// from its creation to its destruction: exchange tables only while no transport holds one.
const WebTransportShell& Shell()
{
    const WebTransportShell* shell = s_Shell.load(std::memory_order_acquire);
    return shell != nullptr ? *shell : kShellTransport;
}

const ShellWWWEngineCallbacks kWebTransportCallbacks = [] {
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &TransportiPhone::EngineWWWReceiveResponse;
    callbacks.onReceiveData = &TransportiPhone::EngineWWWReceiveData;
    callbacks.onError = &TransportiPhone::EngineWWWReportError;
    callbacks.onFinished = &TransportiPhone::EngineWWWFinished;
    callbacks.onUploadProgress = &TransportiPhone::EngineWWWBodySent;
    return callbacks;
}();

// For the custom method the pointer borrows the caller's string, which has to outlive its use;
// Send uses it only while its own parameter is alive.
const char* MethodText(int32_t method, const std::string& customMethod)
{
    switch (method)
    {
    case kWebRequestMethodGet: return "GET";
    case kWebRequestMethodPost: return "POST";
    case kWebRequestMethodPut: return "PUT";
    case kWebRequestMethodHead: return "HEAD";
    case kWebRequestMethodCustom: return customMethod.c_str();
    default: return "unknown";
    }
}
}  // namespace

const WebTransportShell* SetWebTransportShell(const WebTransportShell* shell)
{
    return s_Shell.exchange(shell, std::memory_order_acq_rel);
}

const ShellWWWEngineCallbacks& GetWebTransportCallbacks() { return kWebTransportCallbacks; }

void InstallWebTransportCallbacks() { SetShellWWWEngineCallbacks(&kWebTransportCallbacks); }

TransportiPhone::~TransportiPhone() { DestroyConnection(); }

QuarnWebRequestError TransportiPhone::Send(const std::string& url, int64_t mode, int32_t method,
                                           const std::string& customMethod, const HeaderMap* headers,
                                           UploadHandler* upload, DownloadHandler* download, StatusHelper* status,
                                           bool blocking)
{
    if (IsAborted())
        return kWebErrorAborted;
    const char* methodText = MethodText(method, customMethod);
    ShellWWWHeaders fields;
    if (headers != nullptr)
        fields = HeaderHelper::ToPlatformDictionary(*headers);

    // One lookup serves the whole call, so the old connection's destruction, the new one's
    // creation and the send go through the same table.
    const WebTransportShell& shell = Shell();
    {
        MutexLock lock(m_ConnectionMutex);
        // Checked again under the lock because Abort sets the flag under it too: an abort that
        // came first is seen here, and a later one finds the new connection and stops it.
        if (IsAborted())
            return kWebErrorAborted;
        m_Upload = upload;
        m_Download = download;
        m_Status = status;
        // Without a handler, or with mode 0, the end callback completes nothing and completion is
        // left to the owner.
        m_TransportCompletes = download != nullptr && mode == kModeTransportCompletes;
        m_ErrorCode.store(kWebErrorOK, std::memory_order_release);
        m_ErrorText.clear();
        // Only the URL changes here. The code and headers of an earlier hop stay in the record
        // unless the owner resets it.
        if (status != nullptr)
            status->SetURL(url);
        // A hop of a chain makes a new connection on the same transport.
        if (m_Connection != nullptr)
            shell.destroyRequest(m_Connection);
        // The handler pointers are set before this because the callbacks reach them through the
        // user data.
        m_Connection = shell.createRequest(this, methodText, headers != nullptr ? &fields : nullptr, url.c_str());
        if (m_Connection == nullptr)
        {
            // The connection stays null here, so IsDone answers true and waiting returns at once.
            m_ErrorCode.store(kWebErrorSDKError, std::memory_order_release);
            return kWebErrorSDKError;
        }
    }

    std::vector<uint8_t> body;
    if (upload != nullptr)
    {
        const uint64_t remaining = upload->GetRemaining();
        body.resize(static_cast<size_t>(remaining));
        uint64_t read = 0;
        // Pieces are appended until the announced size is reached or the handler answers 0. With
        // 10 bytes announced and pieces of 4 and 4 followed by 0, read ends at 8 and the body is
        // cut to 8. The first read happens even when nothing remains: an empty UploadHandlerRaw
        // answers kReadFailed and ends the send, one already read to its end answers 0 and gives
        // an empty body.
        do
        {
            const uint64_t got = upload->ReadChunk(body.data() + read, 1, static_cast<size_t>(remaining - read));
            if (got == UploadHandler::kReadFailed)
            {
                // Only the error code is set, not the aborted flag, so a later Send may still run.
                // The unsent connection stays until that Send or DestroyConnection removes it.
                m_ErrorCode.store(kWebErrorAborted, std::memory_order_release);
                return kWebErrorAborted;
            }
            if (got == 0)
                break;
            read += got;
        } while (read < remaining);
        body.resize(static_cast<size_t>(read));
    }
    // An abort that came meanwhile has ended the connection: sending it
    // returns at once.
    shell.sendRequest(m_Connection, upload != nullptr ? body.data() : nullptr, body.size(), blocking);
    return GetErrorCode();
}

QuarnWebRequestError TransportiPhone::SendBlocking(const std::string& url, int64_t mode, int32_t method,
                                                   const std::string& customMethod, const HeaderMap* headers,
                                                   UploadHandler* upload, DownloadHandler* download,
                                                   StatusHelper* status, bool chunked, bool useContinue)
{
    return Send(url, mode, method, customMethod, headers, upload, download, status, true);
}

// The order matters: the flag makes the data callback drop further pieces, stopping the connection
// ends the callbacks, and only then is the content aborted. The error code is stored last so that
// it replaces one reported while the connection stopped. After the end callback the handler
// pointer is null, and so is the answer.
DownloadHandler* TransportiPhone::Abort()
{
    MutexLock lock(m_ConnectionMutex);
    m_Aborted.store(true, std::memory_order_release);
    // No callback runs once the shell's abort returns.
    if (m_Connection != nullptr)
        Shell().abortRequest(m_Connection);
    DownloadHandler* download = m_Download;
    if (download != nullptr)
        download->AbortContent();
    m_ErrorCode.store(kWebErrorAborted, std::memory_order_release);
    return download;
}

// Neither the aborted flag nor the error code changes, and the connection object stays until it is
// destroyed.
void TransportiPhone::Close()
{
    MutexLock lock(m_ConnectionMutex);
    if (m_Connection != nullptr)
        Shell().abortRequest(m_Connection);
}

// Clearing the pointer makes a second call harmless, such as the destructor's after an explicit
// one.
void TransportiPhone::DestroyConnection()
{
    MutexLock lock(m_ConnectionMutex);
    if (m_Connection != nullptr)
    {
        Shell().destroyRequest(m_Connection);
        m_Connection = nullptr;
    }
}

QuarnWebRequestError TransportiPhone::WaitForCompletion()
{
    // Only the thread that sends destroys the connection: no lock while it
    // waits.
    if (m_Connection != nullptr)
        Shell().waitForCompletion(m_Connection);
    return GetErrorCode();
}

bool TransportiPhone::IsDone() const
{
    // Keeps the connection from being destroyed between the null test and the query.
    MutexLock lock(m_ConnectionMutex);
    return m_Connection == nullptr || Shell().isDone(m_Connection);
}

int64_t TransportiPhone::GetResponseCode() const { return m_Status != nullptr ? m_Status->GetResponseCode() : -1; }

void TransportiPhone::EngineWWWReceiveResponse(void* udata, int64_t status, uint64_t expectedLength,
                                               const char* headerText)
{
    TransportiPhone& transport = *static_cast<TransportiPhone*>(udata);
    if (transport.m_Status != nullptr)
    {
        transport.m_Status->SetResponseCode(status);
        if (headerText != nullptr)
            HeaderHelper::ParseHeaders(transport.m_Status->GetResponseHeaders(), headerText, std::strlen(headerText));
    }
    // A length of 0 is not passed on.
    if (expectedLength != 0 && transport.m_Download != nullptr)
        transport.m_Download->ReceiveContentLength(expectedLength);
}

void TransportiPhone::EngineWWWReceiveData(void* udata, const void* bytes, size_t length, uint64_t expectedLength)
{
    TransportiPhone& transport = *static_cast<TransportiPhone*>(udata);
    if (transport.IsAborted())
        return;
    // The body of a redirect, say a 302, is not the content asked for and must not reach the
    // handler. This relies on the response callback having stored the code; a 304 does not count
    // as a redirect.
    if (transport.m_Status != nullptr && transport.m_Status->IsRedirect())
        return;
    if (transport.m_Download != nullptr)
    {
        transport.m_Download->ReceiveContentLength(expectedLength);
        transport.m_Download->ReceiveData(bytes, length);
    }
}

// The status record gets the platform's own code, the error field its translation. The text is
// written before the releasing store, so a thread that reads this code through GetErrorCode also
// sees the text.
void TransportiPhone::EngineWWWReportError(void* udata, int64_t code, const char* text)
{
    TransportiPhone& transport = *static_cast<TransportiPhone*>(udata);
    if (transport.m_Status != nullptr)
        transport.m_Status->SetResponseCode(code);
    transport.m_ErrorText = text != nullptr ? text : "";
    transport.m_ErrorCode.store(TranslateWebError(code), std::memory_order_release);
}

void TransportiPhone::EngineWWWFinished(void* udata)
{
    TransportiPhone& transport = *static_cast<TransportiPhone*>(udata);
    if (transport.m_TransportCompletes)
    {
        // Cleared first, so one Send completes the content at most once.
        transport.m_TransportCompletes = false;
        if (transport.m_Download != nullptr)
            transport.m_Download->CompleteContent();
    }
    // From here on an Abort no longer touches the handler.
    transport.m_Download = nullptr;
}

void TransportiPhone::EngineWWWBodySent(void* udata, uint64_t totalWritten, uint64_t totalExpected)
{
    TransportiPhone& transport = *static_cast<TransportiPhone*>(udata);
    // The count is a running total, not the size of the last write.
    if (transport.m_Upload != nullptr)
        transport.m_Upload->OnBytesSent(totalWritten);
}

// The inner scope destroys the transport, and with it the connection, while the buffer and the
// record it points to still exist. The size is read before the buffer's only reference here is
// given up. As the send is blocking, a redirect answers its own code, not that of its target.
int32_t WebTransportFetchURL(const char* url, int64_t* outLength)
{
    StatusHelper status;
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    {
        TransportiPhone transport;
        transport.Send(url != nullptr ? url : "", TransportiPhone::kModeTransportCompletes, kWebRequestMethodGet, "",
                       nullptr, nullptr, buffer, &status, true);
        transport.WaitForCompletion();
    }
    if (outLength != nullptr)
        *outLength = static_cast<int64_t>(buffer->GetSize());
    buffer->Release();
    return static_cast<int32_t>(status.GetResponseCode());
}
