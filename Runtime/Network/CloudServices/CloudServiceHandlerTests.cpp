// The cloud web services manager, its handlers and their job scheduler: the
// handler registry and the update list, the folders under the persistent
// data path or the temporary cache path, sequential file downloads against
// a loopback server with the entity-tag check, saved and read files, the
// scheduler's order and its draining stop, and requests that keep their
// fixed headers after a new configuration. Compiled on its own: the
// loopback server's OpenSSL headers declare names the engine's headers use
// too.
#include "Runtime/Network/CloudServices/CloudJobScheduler.h"
#include "Runtime/Network/CloudServices/CloudServiceHandler.h"
#include "Runtime/Network/CloudServices/CloudWebServicesManager.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

namespace
{
struct InstalledCallbacks
{
    InstalledCallbacks() : previous(SetShellWWWEngineCallbacks(&GetWebTransportCallbacks())) {}
    ~InstalledCallbacks() { SetShellWWWEngineCallbacks(previous); }
    const ShellWWWEngineCallbacks* previous;
};

std::string s_Documents;
std::string s_Caches;
const char* Documents() { return s_Documents.empty() ? nullptr : s_Documents.c_str(); }
const char* Caches() { return s_Caches.c_str(); }

struct RecordingListener : ICloudServiceHandlerListener
{
    struct Download
    {
        std::string file;
        std::string tag;
        bool changed;
        uint32_t code;
    };
    void OnDownloadDone(const std::string& fileName, const std::string& entityTag, bool changed,
                        uint32_t responseCode) override
    {
        downloads.push_back({fileName, entityTag, changed, responseCode});
    }
    void OnReadFileDone(CloudServiceReadRequest* request, const std::string& content, bool success) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(request->fileName + ":" + (success ? content : std::string("<failed>")));
    }
    std::vector<Download> downloads;
    std::mutex mutex;
    std::vector<std::string> reads;
};

class CloudServices_Handler : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        CloudWebServicesManager::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        s_Documents = Path("Documents");
        s_Caches = Path("Caches");
        SetPlayerFolderShellServices(PlayerFolderShellServices{&Documents, &Caches});
        m_Manager = static_cast<CloudWebServicesManager*>(ClassRegistry::CreateObject(
            CLASS_CloudWebServicesManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        ASSERT_NE(m_Manager, nullptr);
        GetManagerContext().SetManager(ManagerContext::kCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kCloudWebServicesManager, nullptr);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        ClearPlayerFolderShellServices();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        FilesTest::FileSystemFixture::TearDown();
    }

    // Frames until the handler has no download left; bounded.
    void RunFramesUntilNoDownloads(CloudServiceHandler& handler)
    {
        for (int i = 0; i < 10000 && handler.GetDownloadCount() != 0; ++i)
        {
            GetPlayerLoopHookTable().Call(kHookCloudWebServicesCleanup);
            if (handler.GetDownloadCount() != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(handler.GetDownloadCount(), 0u);
    }

    InstalledCallbacks m_Installed;
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
};
}  // namespace

TEST_F(CloudServices_Handler, OnlyTheKnownServiceTypesGetHandlers)
{
    const int32_t refused[] = {0, 3, -1, 99};
    for (int32_t type : refused)
        EXPECT_EQ(m_Manager->GetOrCreateHandler(type), nullptr) << type;
    EXPECT_EQ(m_Manager->GetHandlerCount(), 0u);

    CloudServiceHandler* analytics = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(kCloudServiceAnalytics), analytics);
    EXPECT_EQ(analytics->GetServiceName(), "Analytics");
    CloudServiceHandler* editor = m_Manager->GetOrCreateHandler(kCloudServiceEditorAnalytics);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetServiceName(), "EditorAnalytics");
    EXPECT_EQ(m_Manager->GetHandlerCount(), 2u);
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
    EXPECT_EQ(GetCloudServiceName(7), std::string());
}

TEST_F(CloudServices_Handler, InitializedHandlersAreUpdatedAndTheEditorOneLeavesTheList)
{
    CloudServiceHandler* analytics = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    CloudServiceHandler* editor = m_Manager->GetOrCreateHandler(kCloudServiceEditorAnalytics);
    ASSERT_TRUE(analytics->Initialize("proj-1"));
    EXPECT_FALSE(analytics->Initialize("proj-2"));  // nothing changes
    ASSERT_TRUE(editor->Initialize("proj-1"));
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 2u);
    EXPECT_TRUE(analytics->GetScheduler().IsStarted());

    const std::string folder = s_Documents + "/Quarn/proj-1/Analytics";
    EXPECT_EQ(analytics->GetServiceFolder(), folder);
    EXPECT_EQ(analytics->GetArchiveFolder(), folder + "/ArchivedEvents");
    EXPECT_TRUE(FilesTest::IsFolder(folder + "/ArchivedEvents"));

    GetPlayerLoopHookTable().Call(kHookCloudWebServicesCleanup);
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
    EXPECT_EQ(m_Manager->GetOrCreateHandler(kCloudServiceEditorAnalytics), editor);  // still registered

    EXPECT_TRUE(analytics->Shutdown());
    EXPECT_FALSE(analytics->Shutdown());
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
    EXPECT_FALSE(analytics->GetScheduler().IsStarted());
    // A handler shut down may be initialised again.
    EXPECT_TRUE(analytics->Initialize("proj-1"));
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
}

TEST_F(CloudServices_Handler, WithoutAPersistentDataPathTheFoldersGoUnderTheCachePath)
{
    s_Documents.clear();
    CloudServiceHandler* analytics = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_TRUE(analytics->Initialize("p"));
    EXPECT_EQ(analytics->GetArchiveFolder(), s_Caches + "/Quarn/p/Analytics/ArchivedEvents");
    EXPECT_TRUE(FilesTest::IsFolder(analytics->GetArchiveFolder()));
}

TEST_F(CloudServices_Handler, DownloadsRunOneAtATimeAndReportWhetherTheFileChanged)
{
    std::mutex mutex;
    std::vector<std::string> seen;
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request.method + " " + request.target + " " + request.Header("If-None-Match"));
        }
        if (request.target == "/same")
            connection.Respond(304, "Not Modified", "ETag: \"v1\"\r\n", "");
        else if (request.target == "/untagged")
            connection.Respond(200, "OK", "", "plain");
        else
            connection.Respond(200, "OK", "ETag: \"v2\"\r\n", "{\"config\":2}");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());

    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    RecordingListener listener;
    EXPECT_FALSE(handler->DownloadFile("config", base + "/new", {}));  // not initialised
    ASSERT_TRUE(handler->Initialize("p"));
    handler->SetListener(&listener);

    struct Case
    {
        const char* file;
        const char* path;
        const char* sentTag;
        const char* tag;
        bool changed;
        uint32_t code;
    };
    const Case cases[] = {
        {"same", "/same", "\"v1\"", "\"v1\"", false, 304},
        {"new", "/new", "\"v1\"", "\"v2\"", true, 200},
        {"untagged", "/untagged", "\"v1\"", "", true, 200},
        {"fresh", "/new", nullptr, "\"v2\"", true, 200},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        if (c.sentTag != nullptr)
            headers["If-None-Match"] = c.sentTag;
        ASSERT_TRUE(handler->DownloadFile(c.file, base + c.path, headers));
    }
    // Only the first transfer started; each frame that reports one starts
    // the next.
    EXPECT_EQ(handler->GetDownloadCount(), 4u);
    RunFramesUntilNoDownloads(*handler);
    ASSERT_EQ(listener.downloads.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(listener.downloads[i].file, cases[i].file);
        EXPECT_EQ(listener.downloads[i].tag, cases[i].tag);
        EXPECT_EQ(listener.downloads[i].changed, cases[i].changed);
        EXPECT_EQ(listener.downloads[i].code, cases[i].code);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0], "GET /same \"v1\"");
        EXPECT_EQ(seen[3], "GET /new ");
    }
    std::string text;
    EXPECT_TRUE(handler->ReadFile("new", text));
    EXPECT_EQ(text, "{\"config\":2}");
    // The 304 left an empty file: nothing to read.
    EXPECT_FALSE(handler->ReadFile("same", text));
    EXPECT_EQ(text, "{\"config\":2}");
}

TEST_F(CloudServices_Handler, SavedFilesReadBackAndEmptyOrMissingFilesDoNot)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    std::string text = "kept";
    EXPECT_FALSE(handler->SaveFile("values", "x", 1));
    EXPECT_FALSE(handler->ReadFile("values", text));
    ASSERT_TRUE(handler->Initialize("p"));
    EXPECT_TRUE(handler->SaveFile("values", "{\"a\":1}", 7));
    EXPECT_TRUE(handler->SaveFile("empty", "", 0));
    EXPECT_TRUE(handler->ReadFile("values", text));
    EXPECT_EQ(text, "{\"a\":1}");
    text = "kept";
    EXPECT_FALSE(handler->ReadFile("empty", text));
    EXPECT_FALSE(handler->ReadFile("missing", text));
    EXPECT_EQ(text, "kept");

    RecordingListener listener;
    handler->SetListener(&listener);
    ASSERT_TRUE(handler->ReadFileAsync("values"));
    ASSERT_TRUE(handler->ReadFileAsync("missing"));
    for (int i = 0; i < 10000; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(listener.mutex);
            if (listener.reads.size() == 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> lock(listener.mutex);
        EXPECT_EQ(listener.reads, (std::vector<std::string>{"values:{\"a\":1}", "missing:<failed>"}));
    }

    // Shut down with jobs queued: they run to the end before the worker
    // leaves, and a read queued then finds the handler shut down.
    std::atomic<int> ran{0};
    auto job = [](void* counter) {
        volatile uint64_t sum = 0;
        for (int i = 0; i < 100000; ++i)
            sum = sum + static_cast<uint64_t>(i);
        static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    };
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(handler->GetScheduler().ScheduleJob(job, &ran));
    ASSERT_TRUE(handler->ReadFileAsync("values"));
    EXPECT_TRUE(handler->Shutdown());
    EXPECT_EQ(ran.load(), 50);
    std::lock_guard<std::mutex> lock(listener.mutex);
    EXPECT_EQ(listener.reads.size(), 2u);
    EXPECT_FALSE(handler->ReadFileAsync("values"));
}

TEST_F(CloudServices_Handler, UpdateConfigKeepsTheFixedHeadersAcrossAResume)
{
    CloudServiceHandler* handler = m_Manager->GetOrCreateHandler(kCloudServiceAnalytics);
    ASSERT_TRUE(handler->Initialize("p"));
    CloudServiceConfig config;
    config.eventsUrl = "http://127.0.0.1:9/v1/events";
    ASSERT_TRUE(handler->UpdateConfig(config, {{"debug_device", "true"}}));
    // A resume while the dispatcher kept running replaces the headers again.
    ASSERT_TRUE(handler->UpdateConfig(config, {}));
    WWWRestClient& client = handler->GetRestClient();
    ASSERT_NE(client.GetRequestHeader("Accept"), nullptr);
    EXPECT_EQ(*client.GetRequestHeader("Accept"), "*/*");
    EXPECT_EQ(*client.GetRequestHeader("Content-Type"), "application/json");
    EXPECT_EQ(client.GetRequestHeader("debug_device"), nullptr);
    EXPECT_EQ(handler->GetConfig().eventsUrl, config.eventsUrl);
}

namespace
{
struct OrderRecord
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::string> threads;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
};
struct OrderJob
{
    OrderRecord* record;
    int index;
};
void RunOrderJob(void* argument)
{
    OrderJob* job = static_cast<OrderJob*>(argument);
    if (job->record->running.fetch_add(1) != 0)
        job->record->overlapped = true;
    // Some work, so that a second worker would overlap.
    volatile uint64_t sum = 0;
    for (int i = 0; i < 20000; ++i)
        sum = sum + static_cast<uint64_t>(i);
    {
        std::lock_guard<std::mutex> lock(job->record->mutex);
        job->record->order.push_back(job->index);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        job->record->threads.push_back(name);
    }
    job->record->running.fetch_sub(1);
}
}  // namespace

TEST(CloudServices_Scheduler, JobsRunInOrderOnOneWorkerAndStopRunsTheQueuedOnes)
{
    CloudJobScheduler scheduler;
    OrderRecord record;
    std::vector<OrderJob> jobs(200);
    EXPECT_FALSE(scheduler.ScheduleJob(&RunOrderJob, &jobs[0]));  // not started
    EXPECT_FALSE(scheduler.Stop());
    ASSERT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start());
    for (int i = 0; i < 200; ++i)
    {
        jobs[i] = OrderJob{&record, i};
        ASSERT_TRUE(scheduler.ScheduleJob(&RunOrderJob, &jobs[i]));
    }
    EXPECT_TRUE(scheduler.Stop());
    ASSERT_EQ(record.order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(record.order[i], i);
    EXPECT_FALSE(record.overlapped.load());
    for (const std::string& name : record.threads)
        ASSERT_EQ(name, "Worker Thread");
    // Started again, it works again.
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.ScheduleJob(&RunOrderJob, &jobs[0]));
    EXPECT_TRUE(scheduler.Stop());
    EXPECT_EQ(record.order.size(), 201u);
}

TEST(CloudServices_Module, TheModuleTakesOneEntryInEachOfTheThreeModuleListsOnce)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    const uint32_t before[] = {callbacks.initializedModule.GetCount(), callbacks.registeredModule.GetCount(),
                               callbacks.cleanupModule.GetCount()};
    RegisterCloudWebServicesModule();
    const uint32_t once[] = {callbacks.initializedModule.GetCount(), callbacks.registeredModule.GetCount(),
                             callbacks.cleanupModule.GetCount()};
    RegisterCloudWebServicesModule();
    const uint32_t twice[] = {callbacks.initializedModule.GetCount(), callbacks.registeredModule.GetCount(),
                              callbacks.cleanupModule.GetCount()};
    for (int i = 0; i < 3; ++i)
    {
        // Another test of this program may have registered the module first.
        EXPECT_LE(once[i] - before[i], 1u) << i;
        EXPECT_EQ(twice[i], once[i]) << i;
    }
}
