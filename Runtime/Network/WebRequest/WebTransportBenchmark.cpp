// Loopback downloads, each against what it is built on, in real time (the
// work is on the queue threads and the server's):
// - 64 MB through one web exchange into the buffer handler against the
//   shell's transport alone with a plain append callback that keeps the
//   body in memory the same way (the announced length reserved once, then
//   appended);
// - 64 MB through the download object against the web exchange alone;
// - 50 requests of 256 KB at once through the web request's workers
//   against the same transfers started on the shell's transport pool
//   directly, each appending into its own buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"

namespace
{
// 64 * 1,048,576 = 67,108,864 bytes.
const size_t kLargeBytes = 64u << 20;
const size_t kSmallBytes = 256u << 10;
// One round of a concurrent benchmark moves 50 * 262,144 = 13,107,200 bytes.
const int kConcurrent = 50;

// The benchmarks share one server, started by the first call. Function statics are destroyed in
// reverse order of construction, so both bodies must stay declared above the server that reads
// them.
wwwtest::Server& BenchServer()
{
    static const std::string large(kLargeBytes, 'L');
    static const std::string small(kSmallBytes, 's');
    // Destroyed at exit, before the bodies it serves: its threads are joined.
    static wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        // A target other than "/small" gets the 64 MB body.
        const std::string& body = request.target == "/small" ? small : large;
        // The exact length is announced before the body, which is what gives ReserveBody its size.
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n");
        connection.Write(body);
    });
    return server;
}

// The udata is the std::string passed when the request was created. After this reserve, appends up
// to the announced length do not reallocate, so growth is not part of the measured time.
void ReserveBody(void* udata, int64_t, uint64_t expectedLength, const char*)
{
    static_cast<std::string*>(udata)->reserve(static_cast<size_t>(expectedLength));
}

void AppendBody(void* udata, const void* bytes, size_t length, uint64_t)
{
    static_cast<std::string*>(udata)->append(static_cast<const char*>(bytes), length);
}

void BM_ShellTransportAppend64MB(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/large");
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &ReserveBody;
    callbacks.onReceiveData = &AppendBody;
    for (auto _ : state)
    {
        std::string body;
        // The body is the udata of both callbacks and is declared before the request, so it
        // outlives it.
        QuarnWWWConnectionDelegate* delegate =
            ShellWWWCreateRequestWithCallbacks(callbacks, &body, "GET", nullptr, url.c_str());
        // The last argument makes the send block until the transfer ends. That is why the request
        // can be destroyed and the size checked with no wait in between.
        ShellWWWSendRequest(delegate, nullptr, 0, true);
        ShellWWWDestroyRequest(delegate);
        if (body.size() != kLargeBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}
BENCHMARK(BM_ShellTransportAppend64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WebExchangeBuffer64MB(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/large");
    // Installed before the loop so that the setup is not timed.
    InstallWebTransportCallbacks();
    for (auto _ : state)
    {
        // This reference is held until the size has been read. The inner scope destroys the
        // transport first, so no exchange is left using the buffer when it is released.
        DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
        StatusHelper status;
        {
            TransportiPhone transport;
            transport.Send(url, TransportiPhone::kModeTransportCompletes, kWebRequestMethodGet, "", nullptr, nullptr,
                           buffer, &status, true);
        }
        if (buffer->GetSize() != kLargeBytes)
            state.SkipWithError("short download");
        buffer->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}
BENCHMARK(BM_WebExchangeBuffer64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WWWDownload64MB(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/large");
    InstallWebTransportCallbacks();
    for (auto _ : state)
    {
        // Null data with length 0 makes this a GET. The body is all 'L', with no zero byte among
        // the first 13, so no archive record is created and BlockUntilDone waits for the transport
        // alone. The per-chunk estimate and signature check are part of the measured cost.
        iPhoneWWW* www = iPhoneWWW::Create(url, nullptr, 0, HeaderMap());
        www->BlockUntilDone();
        if (www->GetSize() != kLargeBytes)
            state.SkipWithError("short download");
        www->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}
BENCHMARK(BM_WWWDownload64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WebRequestConcurrent50(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/small");
    InstallWebTransportCallbacks();
    // The module may already be running, and starting it here keeps that cost out of the timed
    // loop.
    if (!IsWebRequestModuleInitialized())
        InitializeWebRequestModule();
    for (auto _ : state)
    {
        std::vector<QuarnWebRequest*> requests;
        for (int i = 0; i < kConcurrent; ++i)
        {
            QuarnWebRequest* request = QuarnWebRequest::Create();
            request->SetUrl(url);
            DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
            request->SetDownloadHandler(buffer);
            // The request holds the handler from here on, so the creation reference can go; the
            // size is later read through the request.
            buffer->Release();
            request->Begin();
            requests.push_back(request);
        }
        uint64_t received = 0;
        for (QuarnWebRequest* request : requests)
        {
            // Waiting in start order is enough, because the round ends with the slowest request
            // whichever that is. The polling sleep adds at least 50 microseconds when a request is
            // not yet done.
            while (!request->IsDone())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            received += request->GetDownloadHandler()->GetSize();
            request->Release();
        }
        // The sum is compared once per round, so a single short body among the 50 shows up here.
        if (received != kSmallBytes * kConcurrent)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallBytes * kConcurrent));
}
BENCHMARK(BM_WebRequestConcurrent50)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ShellPoolConcurrent50(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/small");
    ShellWWWEngineCallbacks callbacks;
    callbacks.onResponse = &ReserveBody;
    callbacks.onReceiveData = &AppendBody;
    for (auto _ : state)
    {
        // All 50 strings exist before the first send. Growing this vector later would move them
        // while the pool's callbacks still hold their addresses.
        std::vector<std::string> bodies(kConcurrent);
        std::vector<QuarnWWWConnectionDelegate*> delegates;
        for (int i = 0; i < kConcurrent; ++i)
        {
            delegates.push_back(ShellWWWCreateRequestWithCallbacks(callbacks, &bodies[i], "GET", nullptr, url.c_str()));
            // With false the send returns at once, which lets the 50 transfers overlap.
            ShellWWWSendRequest(delegates.back(), nullptr, 0, false);
        }
        uint64_t received = 0;
        for (int i = 0; i < kConcurrent; ++i)
        {
            // The wait must come before the destroy and the size read, since the transfer appends
            // to the string until it completes.
            ShellWWWWaitForCompletion(delegates[i]);
            ShellWWWDestroyRequest(delegates[i]);
            received += bodies[i].size();
        }
        if (received != kSmallBytes * kConcurrent)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallBytes * kConcurrent));
}
BENCHMARK(BM_ShellPoolConcurrent50)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
