// The event archive's cost for one full container: 300 events queued
// through the session event manager (its add jobs run at once), the
// container closed at the 300th and saved ("e" and "s" in a new folder),
// against writing the same lines and header with plain fwrite into a new
// folder. Both remove their folder afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/SessionEventManager.h"

namespace
{
const char kHeader[] = "{\"sessionid\":\"8827361827361\",\"platform\":\"Linux\",\"appid\":\"sample\",\"userid\":\"42\"}";

// Runs each job inside ScheduleJob, so what a QueueEvent call schedules, closing and saving
// included, is finished when that call returns and its cost falls inside the timed loop.
class InlineScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool ScheduleJob(JobFunction function, void* argument) override
    {
        function(argument);
        return true;
    }
};

struct NameListener : IDataProducerListener
{
    void OnContainerStarted(SessionContainer*) override {}
    // The name is kept as a string because the loop needs it after the callback, both as the sign
    // that a container closed and to find the folder to delete.
    void OnContainerClosed(SessionContainer* container) override { closed = container->GetName(); }
    std::string closed;
};

std::vector<std::string> MakeEvents()
{
    std::vector<std::string> events;
    for (int i = 0; i < 300; ++i)
        events.push_back("{\"type\":\"custom\",\"msg\":{\"ts\":" + std::to_string(1767052800000LL + i) +
                         ",\"name\":\"level_step\",\"custom_params\":{\"step\":" + std::to_string(i) + "}}}");
    return events;
}

std::string MakeFolder()
{
    // Static, so repeated calls and both benchmarks share one temporary folder. mkdtemp fills in
    // the X characters in place, which is why the pattern is a writable array.
    static std::string root;
    if (root.empty())
    {
        char pattern[] = "/tmp/quarn-archive-bench-XXXXXX";
        root = mkdtemp(pattern);
    }
    return root;
}

void BM_ArchiveQueueAndSave300(benchmark::State& state)
{
    // The benchmark function can be entered several times in one process, so the file system is
    // created only when there is none yet.
    if (GetFileSystemPointer() == nullptr)
        CreateFileSystem();
    const std::string folder = MakeFolder();
    const std::vector<std::string> texts = MakeEvents();
    InlineScheduler scheduler;
    NameListener listener;
    SessionEventManager manager;
    manager.Initialize(folder, &scheduler);
    manager.SetListener(&listener);
    // The limit of 300 has to equal the number of events from MakeEvents. With a higher limit no
    // container would close within one iteration and the check below would end the run.
    manager.Start(kHeader, 300, 600);
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            CloudEventData* event = CloudEventData::Create(text);
            manager.QueueEvent(event);
            // Drops only the creator's reference. The manager holds its own while the event is
            // queued.
            event->Release();
        }
        if (listener.closed.empty())
        {
            state.SkipWithError("the container did not close");
            break;
        }
        // Deletion is timed here and in the plain benchmark alike, so the two figures stay
        // comparable.
        DeleteFileOrDirectory((folder + "/" + listener.closed).c_str(), true);
        listener.closed.clear();
    }
}
BENCHMARK(BM_ArchiveQueueAndSave300)->Unit(benchmark::kMicrosecond);

void BM_PlainFwriteOf300Lines(benchmark::State& state)
{
    if (GetFileSystemPointer() == nullptr)
        CreateFileSystem();
    const std::string folder = MakeFolder();
    const std::vector<std::string> texts = MakeEvents();
    unsigned counter = 0;
    for (auto _ : state)
    {
        // The counter restarts at 0 on each call, which works because every iteration removes its
        // folder before the next one starts.
        const std::string container = folder + "/plain." + std::to_string(counter++);
        mkdir(container.c_str(), 0755);
        FILE* events = std::fopen((container + "/e").c_str(), "wb");
        for (const std::string& text : texts)
        {
            std::fwrite(text.data(), 1, text.size(), events);
            std::fputc('\n', events);
        }
        std::fclose(events);
        FILE* header = std::fopen((container + "/s").c_str(), "wb");
        // The length is one less than the array size, to leave out the terminating null byte.
        std::fwrite(kHeader, 1, sizeof(kHeader) - 1, header);
        std::fclose(header);
        DeleteFileOrDirectory(container.c_str(), true);
    }
}
BENCHMARK(BM_PlainFwriteOf300Lines)->Unit(benchmark::kMicrosecond);
}  // namespace
