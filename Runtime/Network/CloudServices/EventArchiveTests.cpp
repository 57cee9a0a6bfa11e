// The event archive on temporary folders with a test clock: when containers
// close, what the flags do, the line reader, names and counters, re-saves,
// stopping with events still queued, the flush timer, containers written and
// read back by a fresh container, and archives that are refused.
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"
#include "Runtime/Network/CloudServices/SessionEventManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Files/FileOperations.h"

namespace
{
// Runs jobs when the test says so, in the order they were scheduled.
class ManualScheduler : public ICloudJobScheduler
{
public:
    bool Start() override { return true; }
    // Keeps the same promise as the threaded scheduler: jobs still queued run before Stop returns.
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
    // Each job is copied out and removed before it runs, so a job may schedule another one safely.
    // Such a job runs in the same call and counts in the result.
    size_t RunAll()
    {
        size_t ran = 0;
        while (!m_Jobs.empty())
        {
            auto job = m_Jobs.front();
            m_Jobs.pop_front();
            job.first(job.second);
            ++ran;
        }
        return ran;
    }
    size_t Queued() const { return m_Jobs.size(); }

private:
    std::deque<std::pair<JobFunction, void*>> m_Jobs;
};

// One worker thread running jobs in the order they were scheduled, as the
// service handler's scheduler does.
class ThreadScheduler : public ICloudJobScheduler
{
public:
    bool Start() override
    {
        m_Worker = std::thread([this] { Run(); });
        return true;
    }
    // Jobs still queued run first.
    bool Stop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex so that the worker cannot check the condition, miss the change
            // and then sleep through the notification.
            m_Stopping = true;
        }
        m_Wake.notify_one();
        // After the first join the thread is no longer joinable, so a second Stop does nothing.
        // The threaded test relies on this, as it calls Stop and the destructor calls it again.
        if (m_Worker.joinable())
            m_Worker.join();
        return true;
    }
    bool ScheduleJob(JobFunction function, void* argument) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Jobs.emplace_back(function, argument);
        }
        m_Wake.notify_one();
        return true;
    }
    ~ThreadScheduler() override { Stop(); }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // The wait ends on a stop or on a job. An empty queue after it therefore means
            // stopping, and the worker leaves only once everything scheduled has run.
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
            if (m_Jobs.empty())
                return;
            auto job = m_Jobs.front();
            m_Jobs.pop_front();
            // The mutex is released while the job runs, so other threads can keep scheduling and a
            // job that calls ScheduleJob itself does not deadlock.
            lock.unlock();
            job.first(job.second);
            lock.lock();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::pair<JobFunction, void*>> m_Jobs;
    bool m_Stopping = false;
    std::thread m_Worker;
};

// Notes what the manager reports. With hold set, it also marks each closed container as held,
// which keeps its slot occupied until someone calls Reset on it.
struct RecordingListener : IDataProducerListener
{
    void OnContainerStarted(SessionContainer* container) override { started.push_back(container->GetName()); }
    void OnContainerClosed(SessionContainer* container) override
    {
        closed.push_back(container->GetName());
        // The count is taken during the callback, because a container that is not held is freed
        // after it and its events can no longer be counted.
        closedEvents.push_back(container->GetEvents().size());
        if (hold)
        {
            container->SetHeld(true);
            held.push_back(container);
        }
    }
    std::vector<std::string> started;
    std::vector<std::string> closed;
    std::vector<size_t> closedEvents;
    std::vector<SessionContainer*> held;
    bool hold = false;
};

// Written by the test thread, read by the archive's worker in the threaded test.
std::atomic<uint32_t> s_Now{1767052800};  // 2025-12-30 00:00:00
uint32_t TestClock() { return s_Now.load(); }

const char kHeader[] = "{\"sessionid\":\"1234\",\"platform\":\"Linux\"}";

class CloudServices_Archive : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        m_PreviousClock = SetCloudServicesClock(&TestClock);
        // The clock value is global and tests move it forward, so each test has to put it back to
        // the same start.
        s_Now = 1767052800;
        m_Folder = Path("ArchivedEvents");
        ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
        ASSERT_TRUE(m_Manager.Initialize(m_Folder, &m_Scheduler));
        m_Manager.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        // Leftover jobs run first, while the folder and the test clock are still there. One of
        // them may close a container and add it to the held list, so the list is walked only
        // afterwards.
        m_Scheduler.RunAll();
        for (SessionContainer* container : m_Listener.held)
            container->Reset();
        SetCloudServicesClock(m_PreviousClock);
        FilesTest::FileSystemFixture::TearDown();
    }

    // Queues one event and drops the creator's reference.
    bool Queue(const std::string& text, uint32_t flags = 0, const std::string& group = std::string())
    {
        CloudEventData* event = CloudEventData::Create(text, flags, group);
        const bool queued = m_Manager.QueueEvent(event);
        // The creator's reference goes whether or not the event was accepted, so callers of this
        // helper never have an event to release.
        event->Release();
        return queued;
    }

    std::string ContainerFile(const std::string& name, const char* file) const
    {
        return FilesTest::ReadText(m_Folder + "/" + name + "/" + file);
    }

    CloudServicesClock m_PreviousClock = nullptr;
    std::string m_Folder;
    // The scheduler and the listener are declared before the manager that points to them. Members
    // are destroyed in reverse order, so both outlive it.
    ManualScheduler m_Scheduler;
    RecordingListener m_Listener;
    SessionEventManager m_Manager;
};
}  // namespace

TEST_F(CloudServices_Archive, StatesGateTheOperations)
{
    // A manager that was never initialized refuses to start, flush or stop, and the refused calls
    // leave its state unchanged.
    SessionEventManager fresh;
    EXPECT_FALSE(fresh.Start(kHeader, 300, 60));
    EXPECT_FALSE(fresh.Flush());
    EXPECT_FALSE(fresh.Stop());
    EXPECT_EQ(fresh.GetState(), SessionEventManager::kNotInitialized);

    // SetUp has already initialized this manager. A second Initialize is refused and the state
    // stays at stopped.
    EXPECT_FALSE(m_Manager.Initialize(m_Folder, &m_Scheduler));
    EXPECT_EQ(m_Manager.GetState(), SessionEventManager::kStopped);
    EXPECT_FALSE(Queue("{}"));
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_FALSE(m_Manager.Stop());
    EXPECT_TRUE(m_Manager.Start(kHeader, 300, 60));
    EXPECT_TRUE(m_Manager.Start("{\"other\":1}", 5, 5));  // running: nothing changes
    // Still 300 and not 5: Start on a running manager reports success but ignores its arguments.
    EXPECT_EQ(m_Manager.GetMaxEventsPerContainer(), 300);
    EXPECT_TRUE(m_Manager.Pause(false));
    EXPECT_EQ(m_Manager.GetState(), SessionEventManager::kPaused);
    // A pause does not turn events away; a stopped manager does, as the Queue call before Start
    // shows.
    EXPECT_TRUE(Queue("{\"paused\":true}"));
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_TRUE(m_Manager.Start(kHeader, 300, 60));
    EXPECT_TRUE(m_Manager.Stop());
    EXPECT_EQ(m_Manager.GetState(), SessionEventManager::kStopped);
    m_Manager.Shutdown();
    EXPECT_EQ(m_Manager.GetState(), SessionEventManager::kNotInitialized);
}

TEST_F(CloudServices_Archive, TheMaximumEventClosesTheContainerAndTellsTheListener)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));
    for (int i = 0; i < 299; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    // Queueing only schedules work. All 299 events stay pending until the scheduler runs their
    // jobs.
    EXPECT_EQ(m_Manager.GetPendingCount(), 299);
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Manager.GetPendingCount(), 0);
    EXPECT_TRUE(m_Listener.closed.empty());
    // The first event opened a container in slot 0, and the flush timer runs for as long as that
    // container is current.
    EXPECT_EQ(m_Manager.GetCurrentSlot(), 0);
    EXPECT_TRUE(m_Manager.IsFlushTimerRunning());

    ASSERT_TRUE(Queue("{\"n\":299}"));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closedEvents[0], 300u);
    // No new container is opened when one closes. The next event does that, so until then there is
    // no current slot and no timer.
    EXPECT_EQ(m_Manager.GetCurrentSlot(), SessionEventManager::kNoSlot);
    EXPECT_FALSE(m_Manager.IsFlushTimerRunning());
    EXPECT_FALSE(m_Manager.GetContainer(0).IsInUse());  // not held: freed

    const std::string events = ContainerFile(m_Listener.closed[0], "e");
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 300);
    EXPECT_EQ(events.substr(0, 8), "{\"n\":0}\n");
    EXPECT_EQ(ContainerFile(m_Listener.closed[0], "s"), kHeader);
    // An event without a group leaves the group empty, and then no "g" file is written.
    EXPECT_FALSE(FilesTest::PathExists(m_Folder + "/" + m_Listener.closed[0] + "/g"));
}

TEST_F(CloudServices_Archive, FlagsCloseAtOnceOrSaveAtOnce)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));

    // Bit 1 on the first event: "e" and "s" are written at once and the
    // listener hears the name.
    ASSERT_TRUE(Queue("{\"first\":1}", kCloudEventSaveContainer));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.started.size(), 1u);
    const std::string name = m_Listener.started[0];
    // Flags that are not zero go before the text as a decimal number in parentheses, here 2 for
    // the save flag. Events with flags 0 are written without a prefix.
    EXPECT_EQ(ContainerFile(name, "e"), "(2){\"first\":1}\n");
    EXPECT_EQ(ContainerFile(name, "s"), kHeader);
    EXPECT_TRUE(m_Listener.closed.empty());

    // Bit 1 again is no first event: saved, not announced.
    ASSERT_TRUE(Queue("{\"second\":2}", kCloudEventSaveContainer | 0x100));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.started.size(), 1u);
    EXPECT_EQ(ContainerFile(name, "e"), "(2){\"first\":1}\n(258){\"second\":2}\n");

    // Bit 0 closes the container with the event in it.
    ASSERT_TRUE(Queue("{\"last\":3}", kCloudEventCloseContainer));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closed[0], name);
    EXPECT_EQ(m_Listener.closedEvents[0], 3u);
    EXPECT_EQ(ContainerFile(name, "e"), "(2){\"first\":1}\n(258){\"second\":2}\n(1){\"last\":3}\n");
}

TEST_F(CloudServices_Archive, WithAllFourSlotsBusyAnEventIsDropped)
{
    m_Listener.hold = true;
    // With a limit of 1 each event closes its own container, and the listener holds it, so four
    // events use up all four slots.
    ASSERT_TRUE(m_Manager.Start(kHeader, 1, 60));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Queue("{\"n\":" + std::to_string(i) + "}"));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 4u);
    for (int i = 0; i < SessionEventManager::kSlotCount; ++i)
        EXPECT_TRUE(m_Manager.GetContainer(i).IsHeld());

    CloudEventData* dropped = CloudEventData::Create("{\"n\":4}");
    ASSERT_TRUE(m_Manager.QueueEvent(dropped));
    // One reference is the creator's and one the queue's. QueueEvent still succeeds here, because
    // the lack of a free slot shows only when the job runs, and the job then drops the queue's
    // reference.
    EXPECT_EQ(dropped->GetRefCount(), 2);
    m_Scheduler.RunAll();
    EXPECT_EQ(dropped->GetRefCount(), 1);  // only the creator's is left
    EXPECT_EQ(m_Listener.closed.size(), 4u);
    EXPECT_EQ(m_Manager.GetCurrentSlot(), SessionEventManager::kNoSlot);
    dropped->Release();

    // A slot freed by the dispatcher takes events again.
    m_Listener.held[1]->Reset();
    ASSERT_TRUE(Queue("{\"n\":5}"));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.closed.size(), 5u);
    EXPECT_EQ(m_Listener.held.back(), &m_Manager.GetContainer(1));
}

TEST_F(CloudServices_Archive, GroupsNeverShareAContainer)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));
    ASSERT_TRUE(Queue("{\"a\":1}", 0, "alpha"));
    ASSERT_TRUE(Queue("{\"a\":2}", 0, "alpha"));
    // A different group closes the current container before the event is added. The container for
    // alpha closes with its two events, and the beta event starts a new one.
    ASSERT_TRUE(Queue("{\"b\":1}", 0, "beta"));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    EXPECT_EQ(m_Listener.closedEvents[0], 2u);
    EXPECT_EQ(ContainerFile(m_Listener.closed[0], "g"), "alpha");
    EXPECT_EQ(m_Manager.GetContainer(m_Manager.GetCurrentSlot()).GetGroup(), "beta");
}

TEST_F(CloudServices_Archive, StopAddsThePendingEventsThenSavesWithoutTellingTheListener)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));
    ASSERT_TRUE(Queue("{\"n\":0}"));
    m_Scheduler.RunAll();
    ASSERT_TRUE(Queue("{\"n\":1}"));
    ASSERT_TRUE(Queue("{\"n\":2}"));
    ASSERT_TRUE(m_Manager.Stop());
    EXPECT_FALSE(m_Manager.IsFlushTimerRunning());
    EXPECT_FALSE(Queue("{\"late\":1}"));
    // Stop refuses new events at once but leaves the two queued ones to the scheduled jobs. They
    // reach the disk only when the scheduler runs.
    EXPECT_EQ(m_Manager.GetPendingCount(), 2);
    m_Scheduler.RunAll();

    EXPECT_TRUE(m_Listener.closed.empty());
    EXPECT_EQ(m_Manager.GetCurrentSlot(), SessionEventManager::kNoSlot);
    std::set<std::string> folders;
    // The listener is not told about this save, so the test finds the container by listing the
    // folder. The entries are full paths, which is why "/e" can be appended to them directly.
    GetFolderContentsAtPath(m_Folder.c_str(), 0, folders);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(FilesTest::ReadText(*folders.begin() + "/e"), "{\"n\":0}\n{\"n\":1}\n{\"n\":2}\n");

    // Stopped with nothing queued: the current container is closed and saved.
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));
    ASSERT_TRUE(Queue("{\"n\":3}"));
    m_Scheduler.RunAll();
    ASSERT_TRUE(m_Manager.Stop());
    m_Scheduler.RunAll();
    EXPECT_TRUE(m_Listener.closed.empty());
    folders.clear();
    GetFolderContentsAtPath(m_Folder.c_str(), 0, folders);
    // The folder from the first stop is still there, so a second one proves that this container
    // was saved too.
    EXPECT_EQ(folders.size(), 2u);
}

TEST_F(CloudServices_Archive, TheFlushTimerClosesTheContainerAfterItsTimeout)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 30));
    ASSERT_TRUE(Queue("{\"n\":0}"));
    m_Scheduler.RunAll();
    ASSERT_TRUE(m_Manager.IsFlushTimerRunning());

    // The timeout counts from this check and not from the moment the event was queued. With 30
    // seconds, the check at +29 does nothing and the one at +30 fires.
    m_Manager.CheckFlushTimer();  // first sight of the key
    s_Now += 29;
    m_Manager.CheckFlushTimer();
    EXPECT_EQ(m_Scheduler.Queued(), 0u);
    s_Now += 1;
    m_Manager.CheckFlushTimer();
    // When the timer fires it stops and schedules a job. The container itself closes only when
    // that job runs.
    EXPECT_FALSE(m_Manager.IsFlushTimerRunning());
    EXPECT_EQ(m_Scheduler.Queued(), 1u);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 1u);

    // A timer job for a container closed meanwhile leaves it alone (and
    // the container that took its slot).
    ASSERT_TRUE(Queue("{\"n\":1}"));
    m_Scheduler.RunAll();
    // Starts the count for the new container, so that 30 seconds later the timer is due.
    m_Manager.CheckFlushTimer();
    s_Now += 30;
    ASSERT_TRUE(Queue("{\"n\":2}", kCloudEventCloseContainer));  // runs before the timer job
    m_Manager.CheckFlushTimer();
    // The closing event is first in the queue and the timer job second. The event closes the
    // container with n = 1 and n = 2 in it, and the timer job then finds its container gone.
    ASSERT_EQ(m_Scheduler.Queued(), 2u);
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.closed.size(), 2u);
    EXPECT_EQ(m_Listener.closedEvents[1], 2u);
    // Opens a further container, which has to stay open: the closed count remains 2. The pause
    // below closes it with this one event.
    ASSERT_TRUE(Queue("{\"n\":3}"));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.closed.size(), 2u);

    // Paused: the timer does not run; a pause that flushes closes at once.
    ASSERT_TRUE(m_Manager.Pause(false));
    // Far beyond the 30 second timeout, so only the pause can be what keeps the timer from
    // scheduling a job.
    s_Now += 100;
    m_Manager.CheckFlushTimer();
    EXPECT_EQ(m_Scheduler.Queued(), 0u);
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 30));
    ASSERT_TRUE(m_Manager.Pause(true));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 3u);
    EXPECT_EQ(m_Listener.closedEvents[2], 1u);
    EXPECT_TRUE(m_Manager.Flush());  // nothing current: nothing closes
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.closed.size(), 3u);
}

TEST_F(CloudServices_Archive, ContainersOfOneSecondGetConsecutiveCountersAndDifferentNames)
{
    // A limit of 1 gives each event its own container, both made at the same clock value.
    ASSERT_TRUE(m_Manager.Start(kHeader, 1, 60));
    ASSERT_TRUE(Queue("{\"n\":0}"));
    ASSERT_TRUE(Queue("{\"n\":1}"));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 2u);
    const std::string& first = m_Listener.closed[0];
    const std::string& second = m_Listener.closed[1];
    EXPECT_NE(first, second);
    // The digits before the dot are the time in seconds times 100000 plus a counter. For example,
    // 176705280000001 splits into second 1767052800 and counter 1.
    const uint64_t a = std::stoull(first.substr(0, first.find('.')));
    const uint64_t b = std::stoull(second.substr(0, second.find('.')));
    EXPECT_EQ(a / 100000u, s_Now.load());
    EXPECT_EQ(b / 100000u, s_Now.load());
    // The counter wraps at 65536, so 65535 is followed by 0. It always fits below 100000 and
    // cannot spill into the seconds. The test compares the two counters with each other and
    // assumes no starting value.
    EXPECT_EQ((b % 100000u), (a % 100000u + 1) % 65536u);
    EXPECT_EQ(first.substr(first.find('.')), second.substr(second.find('.')));  // one session

    // The name: the id and the header's hash in eight lower-case digits.
    char hash[16];
    std::snprintf(hash, sizeof(hash), ".%08x", SpookyHash::Hash32(kHeader, sizeof(kHeader) - 1, 0x12345678));
    EXPECT_EQ(first.substr(first.find('.')), hash);
    EXPECT_EQ(SessionContainer::MakeName(1, ""), "1." + [] {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", SpookyHash::Hash32("", 0, 0x12345678));
        return std::string(text);
    }());
}

TEST(CloudServices_ArchiveLines, EachLineLoadsAsTheReaderSays)
{
    struct Case
    {
        const char* line;
        bool event;
        const char* text;
        uint32_t flags;
    };
    // Only a decimal number in closed parentheses at the very start is read as flags. Anything
    // else stays in the text with flags 0. The first closing parenthesis ends the number, so
    // "(12)a)b" gives 12 and "a)b". An empty line gives no event.
    const Case cases[] = {
        {"(3)abc", true, "abc", 3},
        {"(3)", true, "", 3},
        {"(x)abc", true, "(x)abc", 0},
        {"(3abc", true, "(3abc", 0},
        {"abc(3)", true, "abc(3)", 0},
        {"(0)zero", true, "zero", 0},
        {"(4294967295){}", true, "{}", 4294967295u},
        {"(12)a)b", true, "a)b", 12},
        {"{\"plain\":1}", true, "{\"plain\":1}", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        CloudEventData* event = SessionContainer::ParseEventLine(c.line, std::strlen(c.line));
        ASSERT_EQ(event != nullptr, c.event);
        if (event == nullptr)
            continue;
        EXPECT_EQ(event->GetText(), c.text);
        EXPECT_EQ(event->GetFlags(), c.flags);
        // The parsed event comes with one reference, which belongs to the caller and has to be
        // released.
        EXPECT_EQ(event->GetRefCount(), 1);
        event->Release();
    }
}

TEST_F(CloudServices_Archive, AContainerWrittenIsReadBackByAFreshOne)
{
    ASSERT_TRUE(m_Manager.Start(kHeader, 300, 60));
    ASSERT_TRUE(Queue("{\"a\":1}"));
    // The value 12 contains neither the close bit 1 nor the save bit 2, so this event tests only
    // that flags survive the round trip.
    ASSERT_TRUE(Queue("{\"b\":\"two\"}", 12));
    // The first two events have no group, yet all three end up in one container named "grouped".
    // Going from no group to a group does not close the container, unlike going from one group to
    // another.
    ASSERT_TRUE(Queue("{\"c\":3}", kCloudEventCloseContainer, "grouped"));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.closed.size(), 1u);
    const std::string name = m_Listener.closed[0];

    // The process state is gone: a new container reads the folder, through
    // a buffer smaller than one line.
    SessionContainer loaded;
    loaded.SetFolder(m_Folder);
    // Even the shortest line here has 7 characters, so the reader has to join a line from several
    // reads.
    char buffer[5];
    ASSERT_TRUE(loaded.Load(name, buffer, sizeof(buffer)));
    EXPECT_EQ(loaded.GetName(), name);
    EXPECT_EQ(loaded.GetSessionHeader(), kHeader);
    EXPECT_EQ(loaded.GetGroup(), "grouped");
    EXPECT_EQ(loaded.GetCreationTime(), s_Now.load());
    // Loading leaves the container matching its files, so it is not dirty. Removing events below
    // makes it so.
    EXPECT_FALSE(loaded.IsDirty());
    ASSERT_EQ(loaded.GetEvents().size(), 3u);
    EXPECT_EQ(loaded.GetEvents()[0]->GetText(), "{\"a\":1}");
    EXPECT_EQ(loaded.GetEvents()[0]->GetFlags(), 0u);
    EXPECT_EQ(loaded.GetEvents()[1]->GetText(), "{\"b\":\"two\"}");
    EXPECT_EQ(loaded.GetEvents()[1]->GetFlags(), 12u);
    EXPECT_EQ(loaded.GetEvents()[2]->GetFlags(), 1u);

    // A re-save with fewer events leaves exactly those in "e".
    loaded.RemoveFirstEvents(2);
    EXPECT_TRUE(loaded.IsDirty());
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(loaded.GetName(), name);
    EXPECT_EQ(ContainerFile(name, "e"), "(1){\"c\":3}\n");
    // Only one event is left. Asking for more than there are empties the list and is no error.
    loaded.RemoveFirstEvents(5);
    EXPECT_TRUE(loaded.GetEvents().empty());
    EXPECT_TRUE(loaded.Save());  // "s" still written
    EXPECT_EQ(ContainerFile(name, "e"), "");

    EXPECT_FALSE(loaded.IsMarkedDeleted(name));
    // Marking a name only records it in the container. The folder stays until Delete is called.
    loaded.MarkDeleted(name);
    EXPECT_TRUE(loaded.IsMarkedDeleted(name));
    EXPECT_TRUE(loaded.Delete(name));
    EXPECT_FALSE(FilesTest::PathExists(m_Folder + "/" + name));
    EXPECT_TRUE(loaded.Delete(name));  // nothing left to delete
}

TEST_F(CloudServices_Archive, LoadingFollowsTheLinesAndRefusesUnreadableContainers)
{
    auto make = [this](const std::string& name, const std::string& events, const std::string& header) {
        const std::string folder = m_Folder + "/" + name;
        mkdir(folder.c_str(), 0755);
        FilesTest::WriteText(folder + "/e", events);
        FilesTest::WriteText(folder + "/s", header);
    };
    char buffer[2048];

    // Four lines give two events. The blank line is skipped, "(x)y" is kept whole as text, and the
    // last line is dropped because it has no line feed, as after a write that was cut short.
    make("176705280000001.00000000", "(3)abc\n\n(x)y\nlost without its line feed", "{}");
    SessionContainer container;
    container.SetFolder(m_Folder);
    ASSERT_TRUE(container.Load("176705280000001.00000000", buffer, sizeof(buffer)));
    ASSERT_EQ(container.GetEvents().size(), 2u);
    EXPECT_EQ(container.GetEvents()[0]->GetText(), "abc");
    EXPECT_EQ(container.GetEvents()[0]->GetFlags(), 3u);
    EXPECT_EQ(container.GetEvents()[1]->GetText(), "(x)y");
    // Counter and creation time match the digits in the folder name, 1767052800 followed by 00001.
    EXPECT_EQ(container.GetCounter(), 1u);
    EXPECT_EQ(container.GetCreationTime(), 1767052800u);

    // Without a buffer only the header loads; with neither, nothing.
    EXPECT_TRUE(container.Load("176705280000001.00000000", nullptr, 0));
    // The two events from the load before are gone, so loading again replaces the contents and
    // does not add to them.
    EXPECT_TRUE(container.GetEvents().empty());
    EXPECT_FALSE(container.Load("missing", buffer, sizeof(buffer)));

    struct Refused
    {
        const char* what;
        std::string events;
        std::string header;
    };
    // The two oversized files are exactly one byte past the limit, so they also pin where it lies.
    const Refused refused[] = {
        {"a header that is no JSON", "{}\n", "{\"cut"},
        {"an event file past 4 MiB", std::string(kMaxArchivedContainerFileBytes + 1, 'x'), "{}"},
        {"a header past 4 MiB", "{}\n", std::string(kMaxArchivedContainerFileBytes + 1, ' ')},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.what);
        make("2.00000000", r.events, r.header);
        SessionContainer bad;
        bad.SetFolder(m_Folder);
        EXPECT_FALSE(bad.Load("2.00000000", buffer, sizeof(buffer)));
        EXPECT_TRUE(bad.GetEvents().empty());
        // A refused container is removed from the disk as well. The next case creates the folder
        // again under the same name.
        EXPECT_FALSE(FilesTest::PathExists(m_Folder + "/2.00000000"));
    }
}

TEST_F(CloudServices_Archive, EventsQueuedWhileTheWorkerSavesAreAllArchivedOnce)
{
    // The main thread queues, checks the timer and pauses while one worker
    // adds, closes and saves; every event lands in exactly one container.
    SessionEventManager manager;
    // Declared after the manager, so it is destroyed first. If an assertion ends the test early,
    // its destructor still joins the worker while the manager its jobs use exists.
    ThreadScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(manager.Initialize(m_Folder, &scheduler));
    ASSERT_TRUE(manager.Start(kHeader, 37, 2));
    const int kEvents = 2000;
    for (int i = 0; i < kEvents; ++i)
    {
        // Every 97th event, starting with 0, carries the close flag, so containers also close
        // before they reach 37 events.
        CloudEventData* event = CloudEventData::Create("{\"n\":" + std::to_string(i) + "}", i % 97 == 0 ? 1u : 0u);
        ASSERT_TRUE(manager.QueueEvent(event));
        event->Release();
        if (i % 50 == 0)
        {
            // The clock moves one second per 50 events against a timeout of 2, so timer jobs are
            // mixed in with the closes by count and by flag.
            s_Now += 1;
            manager.CheckFlushTimer();
        }
        // True at 399, 799 and so on up to 1999. The pause schedules a flush while adds may still
        // be queued, and Start resumes before the next event.
        if (i % 400 == 399)
        {
            ASSERT_TRUE(manager.Pause(true));
            ASSERT_TRUE(manager.Start(kHeader, 37, 2));
        }
    }
    ASSERT_TRUE(manager.Stop());
    // The order matters. The manager's Stop schedules its last work, then the scheduler runs what
    // is queued and joins the worker, so the checks below read finished files.
    scheduler.Stop();
    EXPECT_EQ(manager.GetPendingCount(), 0);

    std::set<std::string> folders;
    GetFolderContentsAtPath(m_Folder.c_str(), 0, folders);
    std::vector<int> seen(kEvents, 0);
    for (const std::string& folder : folders)
    {
        const std::string events = FilesTest::ReadText(folder + "/e");
        size_t start = 0;
        size_t lines = 0;
        for (size_t end = events.find('\n'); end != std::string::npos; end = events.find('\n', start))
        {
            std::string line = events.substr(start, end - start);
            // Takes off the prefix of events with the close flag so that all lines have the same
            // shape. Then five characters come before the number: "(1){\"n\":97}" becomes
            // "{\"n\":97}", and stoi reads 97 and stops at the brace.
            if (line.rfind("(1)", 0) == 0)
                line = line.substr(3);
            const int n = std::stoi(line.substr(5));
            ASSERT_GE(n, 0);
            ASSERT_LT(n, kEvents);
            ++seen[n];
            ++lines;
            start = end + 1;
        }
        // Flags, timer and pauses may close a container early, but none may hold more than the
        // limit of 37.
        EXPECT_LE(lines, 37u) << folder;
    }
    // A 0 here would be a lost event and a 2 one that was archived twice.
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(seen[i], 1) << i;
}
