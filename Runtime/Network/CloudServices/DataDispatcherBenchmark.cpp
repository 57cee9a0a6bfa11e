// Sending 10,000 archived events: the data dispatcher takes 34 archived
// containers (300 events each, the last 100) in turn, reads each back,
// posts it to a loopback server in requests of 30 events with its
// statistics headers, and deletes each folder after its last request,
// against posting the same 334 bodies with the download object in a plain
// loop, one after the other. Both wait for each answer before the next
// post; what the dispatcher adds is the archive scan and read, the body
// assembly, the block hash and the jobs. The archive is written outside
// the timed part. Compiled on its own: the loopback server's OpenSSL
// headers declare names the engine's headers use too.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/DataDispatcher.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"
#include "Runtime/Network/CloudServices/WWWRestClient.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"

namespace
{
const int kEventCount = 10000;
const int kEventsPerContainer = 300;
const uint32_t kEventsPerRequest = 30;
const char kHeader[] = "{\"appid\":\"sample\",\"userid\":\"42\",\"sessionid\":8827361827361,\"platform\":\"Linux\"}";

class InlineJobs : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override
    {
        RunAll();
        return true;
    }
    bool ScheduleJob(JobFunction function, void* argument) override
    {
        m_Jobs.emplace_back(function, argument);
        return true;
    }
    void RunAll()
    {
        while (!m_Jobs.empty())
        {
            auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
        }
    }

private:
    std::deque<std::pair<JobFunction, void*>> m_Jobs;
};

std::string EventText(int i)
{
    return "{\"type\":\"custom\",\"msg\":{\"ts\":" + std::to_string(1767052800000LL + i) +
           ",\"name\":\"level_step\",\"custom_params\":{\"step\":" + std::to_string(i) + "}}}";
}

struct Fixture
{
    Fixture()
        : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())),
          server([](const wwwtest::Request&, wwwtest::Connection& connection) {
              connection.Respond(200, "OK", "", "ok");
          })
    {
        if (GetFileSystemPointer() == nullptr)
            CreateFileSystem();
        char pattern[] = "/tmp/quarn-dispatch-bench-XXXXXX";
        root = mkdtemp(pattern);
        folder = root + "/ArchivedEvents";
        mkdir(folder.c_str(), 0755);
        url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/v1/events";
        // The bodies the dispatcher sends, built the same way.
        for (int first = 0; first < kEventCount; first += kEventsPerContainer)
        {
            const int end = std::min(first + kEventsPerContainer, kEventCount);
            for (int from = first; from < end; from += static_cast<int>(kEventsPerRequest))
            {
                std::string body = std::string("{\"header\":") + kHeader + ",\"events\":[";
                for (int i = from; i < std::min(from + static_cast<int>(kEventsPerRequest), end); ++i)
                    body += (i != from ? "," : "") + EventText(i);
                bodies.push_back(body + "]}");
            }
        }
    }
    ~Fixture()
    {
        SetShellWWWEngineCallbacks(previous);
        DeleteFileOrDirectory(root.c_str(), true);
    }

    void WriteArchive()
    {
        for (int first = 0; first < kEventCount; first += kEventsPerContainer)
        {
            SessionContainer container;
            container.SetFolder(folder);
            container.SetSessionHeader(kHeader);
            for (int i = first; i < std::min(first + kEventsPerContainer, kEventCount); ++i)
            {
                CloudEventData* event = CloudEventData::Create(EventText(i));
                container.AddEvent(event);
                event->Release();
            }
            container.Save();
        }
    }

    const ShellWWWEngineCallbacks* previous;
    wwwtest::Server server;
    std::string root;
    std::string folder;
    std::string url;
    std::vector<std::string> bodies;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_DispatchTenThousandArchivedEvents(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    CloudServiceConfig config;
    config.eventsUrl = fixture.url;
    config.maxEventsPerRequest = kEventsPerRequest;
    config.maxContinuousRequests = 0;
    config.containerExpiry = 0;
    char buffer[2048];
    int64_t posts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.WriteArchive();
        state.ResumeTiming();
        InlineJobs jobs;
        WWWRestClient client;
        DataDispatcher dispatcher(&client);
        dispatcher.Initialize(fixture.folder, buffer, sizeof(buffer), &jobs);
        dispatcher.Configure(&config);
        for (;;)
        {
            jobs.RunAll();
            dispatcher.Update();
            jobs.RunAll();
            if (!client.HasTransfer() && dispatcher.IsIdle())
                break;
            std::this_thread::yield();
        }
        dispatcher.Stop();
        jobs.RunAll();
        posts += static_cast<int64_t>(fixture.bodies.size());
    }
    std::set<std::string> left;
    GetFolderContentsAtPath(fixture.folder.c_str(), 0, left);
    if (!left.empty())
        state.SkipWithError("containers were left unsent");
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DispatchTenThousandArchivedEvents)->Unit(benchmark::kMillisecond);

void BM_PlainPostsOfTheSameBodies(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    HeaderMap headers;
    headers["Content-Type"] = "application/json";
    int64_t posts = 0;
    for (auto _ : state)
    {
        for (const std::string& body : fixture.bodies)
        {
            iPhoneWWW* www = iPhoneWWW::Create(fixture.url, body.data(), static_cast<int64_t>(body.size()), headers);
            while (!www->IsDone())
                std::this_thread::yield();
            www->Release();
            ++posts;
        }
    }
    state.counters["posts"] = benchmark::Counter(static_cast<double>(posts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainPostsOfTheSameBodies)->Unit(benchmark::kMillisecond);
}  // namespace
