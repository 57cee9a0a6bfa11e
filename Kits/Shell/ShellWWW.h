// The shell's URL connection transport: every HTTP(S) or file request the
// engine's web layer makes runs here, over libcurl for HTTP(S) and over the
// file system for file URLs.
//
// The engine creates a request (ShellWWWCreateRequest) with its transport
// object as user data, starts it (ShellWWWSendRequest), may wait for it,
// poll it, abort it from any thread, and destroys it. Results come back
// through the engine's five callbacks, each with the user data first:
// response (status, expected length, header text or null), data, error
// (code, text), finished and upload progress.
//
// Requests run on two operation queues created on first use: the web queue
// ("com.quarn.WebOperationQueue", 5 x the processor count threads) and the
// file queue ("com.quarn.FileOperationQueue", the processor count). A running
// request holds its queue thread until it ends, and every callback of it runs
// on that thread, never on the caller's.
//
// Responses: a file URL reports status 200, the file's size and no header
// text. An HTTP response reports its status, the expected length (0 when
// unknown or for a 3xx status) and the header text
// "Status: HTTP/1.1 <code> <status text>\n" followed by "<name>: <value>\n"
// per field in arrival order (repeated fields joined with ", "; CR, LF and
// NUL removed). A status of 400 or more is reported as an error (status,
// status text) and then as the response; its body still arrives. Failures
// report an error then finished; a success reports finished. A response head
// of more than 1,000 lines or 256 KiB, or one whose first field line is a
// folded continuation, is refused with -1011.
//
// Redirects: an asynchronous request follows up to 20 redirects itself
// (more: -1007), to http and https URLs only (else -1010); when the origin
// (scheme, host, port) changes, the request's Authorization and Cookie
// headers are dropped and the URL's credentials are no longer used. A
// synchronous request reports a redirect to the engine instead: the
// response with "Location" set to the absolute new URL and expected length
// 0, and the request ends there without a finished callback.
//
// Credentials in the URL are taken out of it; the first authentication
// challenge of the URL's own origin is answered with them (Basic over https
// only), a second one is refused, and the 401 response is delivered.
// Certificates and host names are always verified; ShellWWWSetCAFile names
// the authorities to trust instead of the system's (tests).
//
// File URLs serve files inside the bundle and the application's Documents
// and Library folders only, after the path is normalised (symbolic links and
// ".." resolved); others fail with -1102, a missing file with -1100, a
// folder with -1101.
//
// Error codes: -999 cancelled, -1000 bad URL or request header, -1001 timed
// out (also a request that receives nothing for the idle timeout, 60 s), -1002
// unsupported URL, -1003 host not found, -1004 cannot connect, -1005
// connection lost, -1007 too many redirects, -1009 offline, -1010 invalid
// redirect, -1011 a response that cannot be read, -1100, -1101, -1102 (file URLs), -1200 secure connection failed,
// -1202 certificate not trusted, -1 anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShellWWWHeaderField
{
    std::string name;
    std::string value;
};
typedef std::vector<ShellWWWHeaderField> ShellWWWHeaders;

// The engine's entry points for a request's results. Members left null are
// not called.
struct ShellWWWEngineCallbacks
{
    void (*onResponse)(void* udata, int64_t status, uint64_t expectedLength, const char* headerText) = nullptr;
    void (*onReceiveData)(void* udata, const void* bytes, size_t length, uint64_t expectedLength) = nullptr;
    void (*onError)(void* udata, int64_t code, const char* text) = nullptr;
    void (*onFinished)(void* udata) = nullptr;
    void (*onUploadProgress)(void* udata, uint64_t totalWritten, uint64_t totalExpected) = nullptr;
};

// The callbacks ShellWWWCreateRequest gives its requests (the engine's web
// layer installs them); returns the previous ones. Not owned; null: none.
const ShellWWWEngineCallbacks* SetShellWWWEngineCallbacks(const ShellWWWEngineCallbacks* callbacks);
const ShellWWWEngineCallbacks* GetShellWWWEngineCallbacks();

// An authentication challenge a delegate may answer itself.
struct ShellWWWChallenge
{
    std::string authenticationMethod;  // "Basic", "Digest", ...
    std::string host;
    int32_t port = 0;
    int32_t previousFailureCount = 0;
    // A delegate that handles the challenge sets these to answer it with
    // credentials; handled without them, the challenge is refused.
    bool useCredential = false;
    std::string user;
    std::string password;
};

struct ShellWWWRequestState;

// One request. Made by ShellWWWCreateRequest from the class the setting
// WWWDelegateClassName names; reference-counted, as the queue thread keeps
// it alive while its request runs.
class QuarnWWWConnectionDelegate
{
public:
    QuarnWWWConnectionDelegate();
    virtual ~QuarnWWWConnectionDelegate();
    QuarnWWWConnectionDelegate(const QuarnWWWConnectionDelegate&) = delete;
    QuarnWWWConnectionDelegate& operator=(const QuarnWWWConnectionDelegate&) = delete;

    // Asked for every authentication challenge; true when the delegate
    // answered it (through the challenge's fields). The base answers false.
    virtual bool HandleAuthenticationChallenge(ShellWWWChallenge& challenge);

    // The URL without its credentials, and the credentials.
    const std::string& GetURL() const;
    const std::string& GetUser() const;
    const std::string& GetPassword() const;
    void* GetUData() const;
    bool ShouldAbort() const;
    bool ManuallyHandleRedirect() const;
    int32_t GetRetryCount() const;

    void Retain();
    void Release();

    ShellWWWRequestState& State() { return *m_State; }

private:
    ShellWWWRequestState* m_State;
};

// The variant for servers with their own certificates; it answers every
// challenge as the base does (server trust is always the default check).
class QuarnWWWConnectionSelfSignedCertDelegate : public QuarnWWWConnectionDelegate
{
public:
    bool HandleAuthenticationChallenge(ShellWWWChallenge& challenge) override;
};

// A prepared request as a provider makes it.
struct ShellWWWURLRequest
{
    std::string method;
    std::string url;
    ShellWWWHeaders headers;
};

// Makes the request for a method, URL and header fields (null: none).
class QuarnWWWRequestProvider
{
public:
    virtual ~QuarnWWWRequestProvider() = default;
    virtual ShellWWWURLRequest AllocRequest(const char* method, const std::string& url,
                                            const ShellWWWHeaders* headers) const = 0;
};

// The classes the two name settings may name: "QuarnWWWConnectionDelegate",
// "QuarnWWWConnectionSelfSignedCertDelegate" and
// "QuarnWWWRequestDefaultProvider" are registered. A class may be a
// delegate (a factory), a provider (not owned), both or neither.
typedef QuarnWWWConnectionDelegate* (*ShellWWWDelegateFactory)();
void ShellWWWRegisterClass(const char* name, ShellWWWDelegateFactory delegateFactory,
                           const QuarnWWWRequestProvider* provider);
// The settings WWWDelegateClassName and WWWRequestProviderClassName, read
// by every ShellWWWCreateRequest. A name that is not a delegate class (or not
// a provider) is reported through the assertion log ("You MUST subclass
// QuarnWWWConnectionDelegate", "You MUST implement QuarnWWWRequestProvider
// protocol") and no request is made.
void ShellWWWSetDelegateClassName(const char* name);
void ShellWWWSetRequestProviderClassName(const char* name);
std::string ShellWWWGetDelegateClassName();
std::string ShellWWWGetRequestProviderClassName();

// The authorities' certificate file (PEM) that HTTPS requests trust; null
// or empty: the system's.
void ShellWWWSetCAFile(const char* path);
// Seconds a request may receive nothing before it fails with -1001 (60).
void ShellWWWSetIdleTimeout(int32_t seconds);

// Creates the delegate for the URL (credentials taken out) with a request
// for the method and headers, using the installed engine callbacks (or the
// given ones). The caller owns the result (ShellWWWDestroyRequest); null when
// the class settings are wrong.
QuarnWWWConnectionDelegate* ShellWWWCreateRequest(void* udata, const char* method, const ShellWWWHeaders* headers,
                                                  const char* url);
QuarnWWWConnectionDelegate* ShellWWWCreateRequestWithCallbacks(const ShellWWWEngineCallbacks& callbacks, void* udata,
                                                               const char* method, const ShellWWWHeaders* headers,
                                                               const char* url);
// Attaches a copy of the body (a "Content-Length" of its length is sent) and
// starts the request on its queue; synchronous: reports redirects instead of
// following them and returns when the request has ended. Once only.
void ShellWWWSendRequest(QuarnWWWConnectionDelegate* delegate, const void* body, uint64_t length, bool synchronous);
// True once the delegate holds no request (ended, or never had one).
bool ShellWWWIsDone(QuarnWWWConnectionDelegate* delegate);
// Returns when the request has ended (at once when it has).
void ShellWWWWaitForCompletion(QuarnWWWConnectionDelegate* delegate);
// Ends the request at once from any thread; nothing is reported after it.
void ShellWWWAbortRequest(QuarnWWWConnectionDelegate* delegate);
// Cancels what still runs and drops the caller's reference.
void ShellWWWDestroyRequest(QuarnWWWConnectionDelegate* delegate);

// The queues, made once (also by the first request).
void ShellWWWCreateOperationQueues();
struct ShellWWWQueueInfo
{
    const char* name;
    int32_t maxConcurrent;
};
ShellWWWQueueInfo ShellWWWGetWebQueueInfo();
ShellWWWQueueInfo ShellWWWGetFileQueueInfo();

// The status text of an HTTP status code ("not found" for 404; "unknown"
// for codes the table lacks).
const char* ShellWWWStatusText(int64_t status);

// A whole request, for the shell's own callers: runs it on the queues and
// returns when it has ended.
struct ShellWWWFetchResult
{
    int64_t status = 0;
    std::string headerText;
    std::string body;
    int64_t errorCode = 0;
    std::string errorText;
};
ShellWWWFetchResult ShellWWWFetch(const char* url);

extern "C"
{
// The shell's plain native fetch the sample's script calls by name: fetches
// the URL and answers its status (or the negative error code), with the
// body's length in outLength (may be null).
int32_t _shellFetchURL(const char* url, int64_t* outLength);
}
