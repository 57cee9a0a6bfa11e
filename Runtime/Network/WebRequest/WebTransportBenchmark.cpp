// A 64 MB loopback download through one web exchange into the buffer
// handler against the shell's transport alone with a plain append callback
// that keeps the body in memory the same way (the announced length reserved
// once, then appended). Real time: the work is on the queue thread and the
// server's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Network/WebRequest/DownloadHandler.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

namespace
{
const size_t kLargeBytes = 64u << 20;

wwwtest::Server& BenchServer()
{
    static const std::string large(kLargeBytes, 'L');
    static wwwtest::Server* server = new wwwtest::Server([](const wwwtest::Request&, wwwtest::Connection& connection) {
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(large.size()) +
                         "\r\nConnection: close\r\n\r\n");
        connection.Write(large);
    });
    return *server;
}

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
        QuarnWWWConnectionDelegate* delegate =
            ShellWWWCreateRequestWithCallbacks(callbacks, &body, "GET", nullptr, url.c_str());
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
    InstallWebTransportCallbacks();
    for (auto _ : state)
    {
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
}  // namespace
