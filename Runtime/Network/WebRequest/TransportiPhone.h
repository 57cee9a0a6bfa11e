// One HTTP exchange over the shell's URL transport, shared by the download
// object and the web request: a method, a URL, a header map and an upload
// handler's bytes become a shell request; the shell's callbacks (response,
// data, body progress, error, end) fill a status record and feed a download
// handler on the connection thread, and platform failures become web error
// codes (TranslateWebError).
//
// The callbacks are the web layer's entry points into the shell
// (InstallWebTransportCallbacks, at player start-up); requests made before
// that report nothing. The shell functions the transport calls can be
// replaced as a whole (SetWebTransportShell) by a test double.
//
// Threads: Send runs on the caller's thread (blocking on a web worker, or
// not blocking); the callbacks on the connection thread, without a lock: the
// owner reads the status record and the error fields once the exchange has
// ended, and the handlers synchronise their own counters. Abort may come
// from any thread, also while another thread sends a hop or destroys the
// connection (the connection is made, aborted and destroyed under the
// transport's own lock); once it returns no callback runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/WebRequest/HeaderHelper.h"
#include "Runtime/Network/WebRequest/StatusHelper.h"
#include "Runtime/Network/WebRequest/WebRequestError.h"

class DownloadHandler;
class QuarnWWWConnectionDelegate;
class UploadHandler;

enum WebRequestMethod : int32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4,
};

// The shell functions an exchange uses (Kits/Shell/ShellWWW.h by default).
struct WebTransportShell
{
    QuarnWWWConnectionDelegate* (*createRequest)(void* udata, const char* method, const ShellWWWHeaders* headers,
                                                 const char* url);
    void (*sendRequest)(QuarnWWWConnectionDelegate* request, const void* body, uint64_t length, bool blocking);
    bool (*isDone)(QuarnWWWConnectionDelegate* request);
    void (*waitForCompletion)(QuarnWWWConnectionDelegate* request);
    void (*abortRequest)(QuarnWWWConnectionDelegate* request);
    void (*destroyRequest)(QuarnWWWConnectionDelegate* request);
};
// Null: the shell's own. Returns the previous table (null for the shell's).
const WebTransportShell* SetWebTransportShell(const WebTransportShell* shell);

class TransportiPhone
{
public:
    // Send's mode: the transport completes the download handler itself when
    // the connection ends (the download object); the web request passes 0.
    static constexpr int64_t kModeTransportCompletes = -1;

    TransportiPhone() = default;
    ~TransportiPhone();
    TransportiPhone(const TransportiPhone&) = delete;
    TransportiPhone& operator=(const TransportiPhone&) = delete;

    // 17 at once after Abort. Method 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 the
    // custom text, anything else "unknown". The upload handler's whole body
    // is read first (a failed read ends with 17 before anything is sent).
    // Blocking: returns when the exchange has ended and redirects come back
    // as responses; otherwise the shell follows them. Answers the error
    // code (0 while a non-blocking exchange runs).
    QuarnWebRequestError Send(const std::string& url, int64_t mode, int32_t method, const std::string& customMethod,
                              const HeaderMap* headers, UploadHandler* upload, DownloadHandler* download,
                              StatusHelper* status, bool blocking);
    // The web request's form, with its chunked-transfer and 100-continue
    // settings, which the shell's transport does not offer (ignored).
    QuarnWebRequestError SendBlocking(const std::string& url, int64_t mode, int32_t method,
                                      const std::string& customMethod, const HeaderMap* headers, UploadHandler* upload,
                                      DownloadHandler* download, StatusHelper* status, bool chunked, bool useContinue);

    // Stops the connection, marks the transport aborted (a later Send
    // answers 17), aborts the download handler's content and sets 17.
    // Returns the download handler.
    DownloadHandler* Abort();
    // Stops the platform connection of a finished exchange for good.
    void Close();
    void DestroyConnection();
    QuarnWebRequestError WaitForCompletion();
    // True without a connection.
    bool IsDone() const;
    // -1 without a status record.
    int64_t GetResponseCode() const;
    QuarnWebRequestError GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    const std::string& GetErrorText() const { return m_ErrorText; }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }

    // The shell's callbacks (user data: the transport).
    static void EngineWWWReceiveResponse(void* udata, int64_t status, uint64_t expectedLength, const char* headerText);
    static void EngineWWWReceiveData(void* udata, const void* bytes, size_t length, uint64_t expectedLength);
    static void EngineWWWReportError(void* udata, int64_t code, const char* text);
    static void EngineWWWFinished(void* udata);
    static void EngineWWWBodySent(void* udata, uint64_t totalWritten, uint64_t totalExpected);

private:
    UploadHandler* m_Upload = nullptr;
    DownloadHandler* m_Download = nullptr;
    StatusHelper* m_Status = nullptr;
    std::string m_ErrorText;
    QuarnWWWConnectionDelegate* m_Connection = nullptr;
    // Guards m_Connection and the handler pointers against Abort.
    mutable Mutex m_ConnectionMutex;
    std::atomic<bool> m_Aborted{false};
    bool m_TransportCompletes = false;
    std::atomic<QuarnWebRequestError> m_ErrorCode{kWebErrorOK};
};

// The web layer's callbacks, as the shell takes them.
const ShellWWWEngineCallbacks& GetWebTransportCallbacks();
// Installs them into the shell's transport (player start-up).
void InstallWebTransportCallbacks();

// One blocking GET through a transport into a buffer handler: answers the
// status record's code (an HTTP status, or the platform's negative failure
// code) and the bytes received in outLength (may be null). The sample's
// fetch of its bundle's information file calls it by name.
int32_t WebTransportFetchURL(const char* url, int64_t* outLength);
