// The URL transport against plain libcurl on the same local server: one 64 MB
// download through a request and its callbacks against curl_easy_perform with
// a write callback, and 50 requests of 256 KB at once through the web queue
// against one curl multi handle doing the same transfers. Real time: the
// work is on the queue threads and the server's.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <atomic>
#include <string>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"

namespace
{
// The shifts give 64 x 1,048,576 = 67,108,864 bytes here and 256 x 1,024 = 262,144 bytes below.
const size_t kLargeBytes = 64u << 20;
const size_t kSmallBytes = 256u << 10;
const int kConcurrent = 50;

// The server and its bodies are made on the first call and shared by the four benchmarks. Each
// benchmark calls this before its timed loop, so filling the bodies and starting the server are
// not measured.
wwwtest::Server& BenchServer()
{
    static const std::string large(kLargeBytes, 'L');
    static const std::string small(kSmallBytes, 's');
    // Destroyed at exit, before the bodies it serves: its threads are joined.
    static wwwtest::Server server([](const wwwtest::Request& request, wwwtest::Connection& connection) {
        // Any target other than "/large" gets the small body.
        const std::string& body = request.target == "/large" ? large : small;
        // Closing after each response makes every transfer open its own connection, so neither
        // side gains from reuse.
        connection.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
        connection.Write(body);
    });
    return server;
}

// Runs on a queue thread. Concurrent requests share one counter, so the add must be atomic;
// relaxed order is enough because only the sum matters and it is read after the waits.
void CountBytes(void* udata, const void*, size_t length, uint64_t)
{
    static_cast<std::atomic<uint64_t>*>(udata)->fetch_add(length, std::memory_order_relaxed);
}

// libcurl takes any return value other than the size it passed as a write error and ends the
// transfer. The counter can be plain because libcurl calls this on the thread that drives the
// transfer.
size_t CurlCountBytes(char*, size_t size, size_t count, void* user)
{
    *static_cast<uint64_t*>(user) += size * count;
    return size * count;
}

// With onError left null, a failed request shows up only as a byte total that is too small.
ShellWWWEngineCallbacks CountingCallbacks()
{
    ShellWWWEngineCallbacks callbacks;
    callbacks.onReceiveData = &CountBytes;
    return callbacks;
}

void BM_TransportDownload64MB(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/large");
    for (auto _ : state)
    {
        std::atomic<uint64_t> received{0};
        QuarnWWWConnectionDelegate* delegate =
            ShellWWWCreateRequestWithCallbacks(CountingCallbacks(), &received, "GET", nullptr, url.c_str());
        ShellWWWSendRequest(delegate, nullptr, 0, false);
        // The callbacks write to this iteration's counter, and destroying a running request
        // cancels it, so the wait has to come first.
        ShellWWWWaitForCompletion(delegate);
        ShellWWWDestroyRequest(delegate);
        if (received != kLargeBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}
BENCHMARK(BM_TransportDownload64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CurlEasyDownload64MB(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/large");
    for (auto _ : state)
    {
        uint64_t received = 0;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCountBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
        // Blocks until the transfer ends. Its result is not read; the byte count below reveals a
        // failure.
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (received != kLargeBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}
BENCHMARK(BM_CurlEasyDownload64MB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TransportConcurrent50(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/small");
    for (auto _ : state)
    {
        std::atomic<uint64_t> received{0};
        std::vector<QuarnWWWConnectionDelegate*> delegates;
        // All requests are started before the first wait so that they overlap. The web queue
        // limits how many run at once: with 4 processors it has 20 threads, so 30 of the 50 wait
        // for a free one.
        for (int i = 0; i < kConcurrent; ++i)
        {
            delegates.push_back(ShellWWWCreateRequestWithCallbacks(CountingCallbacks(), &received, "GET", nullptr, url.c_str()));
            ShellWWWSendRequest(delegates.back(), nullptr, 0, false);
        }
        for (QuarnWWWConnectionDelegate* delegate : delegates)
        {
            ShellWWWWaitForCompletion(delegate);
            ShellWWWDestroyRequest(delegate);
        }
        // The full total is 262,144 x 50 = 13,107,200 bytes.
        if (received != kSmallBytes * kConcurrent)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallBytes * kConcurrent));
}
BENCHMARK(BM_TransportConcurrent50)->UseRealTime()->Unit(benchmark::kMillisecond);

// One thread drives all 50 transfers here, with no queue limit.
void BM_CurlMulti50(benchmark::State& state)
{
    const std::string url = BenchServer().URL("/small");
    for (auto _ : state)
    {
        uint64_t received = 0;
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> handles;
        for (int i = 0; i < kConcurrent; ++i)
        {
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlCountBytes);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
            curl_multi_add_handle(multi, curl);
            handles.push_back(curl);
        }
        // Starts at 1 only to enter the loop; curl_multi_perform then overwrites it with the
        // number of unfinished transfers.
        int running = 1;
        while (running > 0)
        {
            // Does the work that is ready without blocking. The poll then sleeps until a socket is
            // active or 1,000 ms pass, and is skipped after the last transfer to avoid a needless
            // wait.
            curl_multi_perform(multi, &running);
            if (running > 0)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (CURL* curl : handles)
        {
            // Each easy handle leaves the multi handle before it is freed, and the multi handle
            // goes last, as libcurl requires.
            curl_multi_remove_handle(multi, curl);
            curl_easy_cleanup(curl);
        }
        curl_multi_cleanup(multi);
        if (received != kSmallBytes * kConcurrent)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallBytes * kConcurrent));
}
BENCHMARK(BM_CurlMulti50)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
