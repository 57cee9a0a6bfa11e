/*
 * Drives UploadRing directly, then AsyncUploadManager through real files, the real read manager
 * and a recording texture layer and device. The ring test replays small scripts of allocations and
 * releases against a 100-byte buffer. The manager tests fill a request, queue it, and call
 * ProcessUploads or WaitForUpload on the test's own thread until the request's generation moves
 * on, then compare what the layer and device recorded. Since reads finish on another thread, the
 * tests poll for a state and do not count on a read being done after a given number of calls. The
 * fixture has to install the read manager and the layer before a manager is used, and removes them
 * after the test's local manager is gone.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"

namespace
{
// --- The staging ring ---

struct RingStep
{
    char op;  // 'a' allocate (expects an offset or -1), 'r' release
    uint32_t bytes;
    // Offset from the start of the buffer; -1 expects a null answer. Ignored for 'r', where the
    // table writes 0 as filler.
    int expectedOffset;
};

// While not wrapped, a block may end exactly at the capacity. A block that goes in front of the
// read position must end at least one byte before it, because equal read and write positions could
// not be told apart from an empty ring.
TEST(GfxDevice_UploadRing, AllocatesInOrderWrapsToTheStartAndReleasesPastTheWrapPoint)
{
    struct Case
    {
        const char* name;
        std::vector<RingStep> steps;
    };
    // Every case starts with a fresh 100-byte ring. In the wrapping cases blocks of 30 and 50 put
    // the write position at 80, and releasing 30 moves the read position to 30. The next 25 bytes
    // do not fit in the 20 left at the end, so they go to 0. From there 4 more end at 29 and fit,
    // while 5 would end at 30, on the read position, and are refused.
    const std::vector<Case> cases = {
        {"fills up, then refuses", {{'a', 40, 0}, {'a', 60, 40}, {'a', 1, -1}}},
        {"a request larger than the ring", {{'a', 101, -1}}},
        {"an empty ring starts over at 0", {{'a', 70, 0}, {'r', 70, 0}, {'a', 90, 0}}},
        {"wraps when the end is short and the start is free",
         {{'a', 30, 0}, {'a', 50, 30}, {'r', 30, 0}, {'a', 25, 0}, {'a', 4, 25}}},
        {"wrapped: one byte before the read position stays free",
         {{'a', 30, 0}, {'a', 50, 30}, {'r', 30, 0}, {'a', 25, 0}, {'a', 5, -1}, {'a', 4, 25}}},
        {"not wrapped: the start must be shorter than the read position",
         {{'a', 30, 0}, {'a', 50, 30}, {'r', 30, 0}, {'a', 30, -1}}},
        {"release past the wrap point restarts at 0",
         {{'a', 60, 0}, {'a', 30, 60}, {'r', 60, 0}, {'a', 20, 0}, {'r', 30, 0}, {'a', 70, 20}}},
    };
    for (const Case& c : cases)
    {
        // Names the failing case in the output; the inner trace adds the index of the step.
        SCOPED_TRACE(c.name);
        uint8_t buffer[100];
        UploadRing ring;
        // The ring works over this stack array without owning it, so returned pointers can be
        // compared with buffer plus an offset. The array is declared first and therefore outlives
        // the ring.
        ring.Adopt(buffer, sizeof(buffer));
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const RingStep& step = c.steps[i];
            if (step.op == 'r')
            {
                // Release takes only a byte count and frees from the oldest end, so a script has
                // to give back the sizes in the order they were allocated. In the last case,
                // releasing 60 and then 30 brings the read position to the wrap point at 90. It
                // must restart at 0 there, or the following 70 bytes at offset 20 would end at 90
                // and be refused.
                ring.Release(step.bytes);
                continue;
            }
            uint8_t* block = ring.Allocate(step.bytes);
            if (step.expectedOffset < 0)
                EXPECT_EQ(block, nullptr);
            else
                EXPECT_EQ(block, buffer + step.expectedOffset);
        }
    }
}

// --- The manager ---

// The texture layer as the manager sees it: records what it was handed.
class RecordingUploadLayer final : public AsyncUploadTextureLayer
{
public:
    // Copied out at upload time, because the staging bytes go back to the ring and the record to
    // its free list once the request completes.
    struct Upload
    {
        GfxTextureId texture;
        uint32_t dimension;
        std::string bytes;
        bool converted;
    };

    // Null and 0 is the answer for an object without an upload; these tests queue their requests
    // directly.
    void QueueUploadForObject(Object&, AsyncUploadRequest*& outRequest, uint32_t& outGeneration) override
    {
        outRequest = nullptr;
        outGeneration = 0;
    }
    // May run on a job thread, so it touches only the request and the atomic counter, not the
    // uploads vector. It fills the whole converted area with a value derived from the first source
    // byte, which Record can recompute.
    void ConvertRequest(AsyncUploadRequest& request) override
    {
        // Marks the converted images: every byte the first byte read + 1.
        for (uint64_t i = 0; i < request.converted.GetTotalSize(); ++i)
            request.converted.pixels[i] = static_cast<uint8_t>(request.data[0] + 1);
        conversions.fetch_add(1);
    }
    bool UploadTexture2DRequest(GfxDevice&, AsyncUploadRequest& request) override { return Record(request); }
    bool UploadCubemapRequest(GfxDevice&, AsyncUploadRequest& request) override { return Record(request); }

    // Shared by the 2D and cubemap entry points; the stored dimension tells them apart. Runs on
    // the thread that processes uploads, so the vector needs no lock.
    bool Record(AsyncUploadRequest& request)
    {
        Upload upload;
        upload.texture = request.textureID;
        upload.dimension = request.GetDimension();
        const uint64_t size = static_cast<uint64_t>(request.imageDataSize) * request.imageCount;
        // At most 64 bytes are kept, so a 6 MB upload does not get copied whole; tests with larger
        // data compare only that prefix.
        upload.bytes.assign(reinterpret_cast<const char*>(request.data), size_t(std::min<uint64_t>(size, 64)));
        // True only if conversion was asked for, the converted pixels start directly behind the
        // source images, and the first of them holds the value ConvertRequest writes. With 4
        // source bytes starting with 0x10, that means 0x11 at data + 4.
        upload.converted = (request.flags & AsyncUploadRequest::kFlagNeedsConversion) != 0 &&
                           request.converted.pixels == request.data + size &&
                           request.converted.pixels[0] == static_cast<uint8_t>(request.data[0] + 1);
        uploads.push_back(upload);
        return true;
    }

    std::vector<Upload> uploads;
    std::atomic<int> conversions{0};
};

// Everything printed to the console meanwhile.
class ConsoleText
{
public:
    // The previous hook is saved before the new one is set. The text is shared by all instances,
    // so it is emptied first to drop what an earlier test left.
    ConsoleText() : m_Previous(GetConsolePrintHook())
    {
        Text().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleText() { SetConsolePrintHook(m_Previous); }
    std::string Get() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }

private:
    // The hook is a plain function pointer without a user argument, so the mutex and the text it
    // needs are static.
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    // Formats into a local buffer outside the lock and appends under it, since printing may come
    // from another thread. Longer output is cut at 1023 characters, and nothing is passed on to
    // the previous hook.
    static int Hook(int, const char* format, va_list args)
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += buffer;
        return 0;
    }
    ConsolePrintHook m_Previous;
};

class GfxDevice_AsyncUploadManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-upload-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so it needs a writable,
        // null-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        // A file system that already exists is used as it is; the flag makes TearDown destroy only
        // one created here.
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_OwnsFileSystem = true;
        }
        CreateAsyncReadManager();
        m_PreviousLayer = SetAsyncUploadTextureLayer(&m_Layer);
    }

    void TearDown() override
    {
        SetAsyncUploadTextureLayer(m_PreviousLayer);
        // A manager local to the test body has been destroyed by now. That order matters, because
        // its destructor waits for reads that are still in flight in the read manager.
        DestroyAsyncReadManager();
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        // The error code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string MakeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = m_Root + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Queues one image without conversion. The returned reference stays valid as long as the
    // manager, which frees its records only at the end, but after completion the record may serve
    // another request. Only the pair of record and generation identifies this upload.
    static AsyncUploadRequest& Queue(AsyncUploadManager& manager, const std::string& path, uint64_t offset,
                                     uint32_t size, GfxTextureId texture, uint32_t& outGeneration,
                                     uint32_t dimension = AsyncUploadRequest::kDimensionTexture2D)
    {
        AsyncUploadRequest& request = *manager.AcquireUploadCommand();
        request.path = path;
        // Shows up again in the texture label and in the message for a failed read, for example
        // "tex21" for texture 21.
        request.name = "tex" + std::to_string(texture);
        request.fileOffset = offset;
        request.imageDataSize = size;
        request.imageCount = 1;
        request.textureID = texture;
        // Starts from 0, so the other bit fields of the packed word stay clear.
        request.packed = AsyncUploadWord::Set(0, AsyncUploadWord::kDimensionShift, AsyncUploadWord::kDimensionMask,
                                              dimension);
        outGeneration = manager.QueueUploadCommand(request);
        return request;
    }

    // Repeats step until done() holds. Reads finish on the read manager's
    // thread and the upload budget is wall-clock time, so how many steps
    // that takes depends on the machine's load: the wait is bounded by a
    // deadline rather than by a count of steps.
    template <typename Step, typename Done>
    static bool StepUntil(Step step, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            // Asks once more instead of answering false, so a condition that came true since the
            // last check still counts.
            if (std::chrono::steady_clock::now() > deadline)
                return done();
            step();
            std::this_thread::yield();
        }
        return true;
    }

    // Processes until the request is done.
    static bool ProcessUntilDone(AsyncUploadManager& manager, GfxDevice& device, const AsyncUploadRequest& request,
                                 uint32_t generation, int timeSliceMs = 10)
    {
        // The condition is tested before the first step, so a request that is already done causes
        // no further processing.
        return StepUntil([&] { manager.ProcessUploads(device, timeSliceMs, 1); },
                         [&] { return !AsyncUploadManager::IsUploadPending(&request, generation); });
    }

    std::string m_Root;
    bool m_OwnsFileSystem = false;
    RecordingUploadLayer m_Layer;
    AsyncUploadTextureLayer* m_PreviousLayer = nullptr;
    RecordingGfxDevice m_Device;
};

TEST_F(GfxDevice_AsyncUploadManager, ReadsTheBytesAtTheOffsetUploadsLabelsAndFreesTheRingWhenDone)
{
    const std::string path = MakeFile("res", "....ABCDEFGH....");
    AsyncUploadManager manager;
    uint32_t generation = 0;
    // Offset 4 and size 8 select exactly the letters between the dots, so a wrong offset or length
    // would show in the recorded bytes.
    AsyncUploadRequest& request = Queue(manager, path, 4, 8, 21, generation);
    // 0 is skipped when generations advance, which leaves it free to mean that there is no upload.
    EXPECT_NE(generation, 0u);
    EXPECT_EQ(manager.GetQueuedCount(), 1u);
    // To the loading code the handle is the request's address as an integer, and the fence is the
    // generation.
    EXPECT_FALSE(manager.IsUploadComplete(reinterpret_cast<uintptr_t>(&request), generation));

    ASSERT_TRUE(manager.WaitForUpload(m_Device, &request, generation, 1));
    ASSERT_EQ(m_Layer.uploads.size(), 1u);
    EXPECT_EQ(m_Layer.uploads[0].texture, 21u);
    EXPECT_EQ(m_Layer.uploads[0].bytes, "ABCDEFGH");
    EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{"LabelTexture(21, \"tex21\")"}));
    EXPECT_TRUE(manager.IsUploadComplete(reinterpret_cast<uintptr_t>(&request), generation));

    // Nothing left: the call that finished the upload freed the ring and
    // reset the counts; so does a call with nothing queued.
    EXPECT_EQ(manager.GetRingCapacity(), 0u);
    manager.ProcessUploads(m_Device, 2, 1);
    EXPECT_EQ(manager.GetRingCapacity(), 0u);
    EXPECT_EQ(manager.GetIssuedCount(), 0u);
    EXPECT_EQ(manager.GetFinishedCount(), 0u);
    EXPECT_EQ(manager.GetQueuedCount(), 0u);

    // Waiting on a generation that has moved on returns at once; a request
    // that was never queued is not waited for forever.
    EXPECT_TRUE(manager.WaitForUpload(m_Device, &request, generation, 1));
    AsyncUploadRequest* idle = manager.AcquireUploadCommand();
    // The idle record still carries the generation passed in, so it looks pending, yet nothing
    // would ever move it on. False reports this instead of looping.
    EXPECT_FALSE(manager.WaitForUpload(m_Device, idle, idle->generation.load(), 1));
}

TEST_F(GfxDevice_AsyncUploadManager, AFailedReadIsPrintedOnceAndCompletesTheRequest)
{
    LogCapture log;
    ConsoleText console;
    AsyncUploadManager manager;
    uint32_t generation = 0;
    AsyncUploadRequest& request = Queue(manager, m_Root + "/missing", 0, 16, 5, generation);
    // True means the request is finished, not that a texture was uploaded: a failed read also
    // moves the generation on, so waiting code is not stuck.
    EXPECT_TRUE(manager.WaitForUpload(m_Device, &request, generation, 1));
    EXPECT_TRUE(m_Layer.uploads.empty());
    const std::string text = console.Get();
    const std::string expected = "async texture load: failed to load tex5 from " + m_Root + "/missing\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // The first and last occurrence are the same, so it was printed once. The check above rules
    // out that both are merely npos.
    EXPECT_EQ(text.find(expected), text.rfind(expected));
    EXPECT_EQ(manager.GetRingCapacity(), 0u);
}

TEST_F(GfxDevice_AsyncUploadManager, AFailedReadBehindAWaitingUploadCompletesAfterIt)
{
    // The ring gives bytes back in the order they were taken: a failed read
    // queued behind a request still waiting for its upload must not free
    // that request's bytes.
    LogCapture log;
    ConsoleText console;
    const std::string path = MakeFile("res", "ABCDEFGH");
    AsyncUploadManager manager;
    uint32_t first = 0;
    uint32_t second = 0;
    AsyncUploadRequest& good = Queue(manager, path, 0, 8, 1, first);
    AsyncUploadRequest& bad = Queue(manager, m_Root + "/missing", 0, 8, 2, second);
    // With a slice of 0 ms reads are collected but nothing is uploaded. The printed message proves
    // that the failed read was collected while the good request still holds its staging bytes.
    ASSERT_TRUE(StepUntil([&] { manager.ProcessUploads(m_Device, 0, 1); }, [&] { return !console.Get().empty(); }))
        << "the failed read was collected";
    EXPECT_TRUE(AsyncUploadManager::IsUploadPending(&good, first));
    // Completing it now would release 8 bytes from the oldest end of the ring, and those belong to
    // the good request.
    EXPECT_TRUE(AsyncUploadManager::IsUploadPending(&bad, second)) << "waits behind the ready request";

    // With a budget, both complete: the upload first, then the failed read.
    // A slow machine can use up one call's budget before the second, so
    // the calls go on until the failed read is done.
    bool badBeforeGood = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            manager.ProcessUploads(m_Device, 10, 1);
            // Sampled after each call, and kept once set. If both requests complete within one
            // call it stays false; a wrong order is seen only when it spans two calls.
            badBeforeGood = badBeforeGood || (!AsyncUploadManager::IsUploadPending(&bad, second) &&
                                              AsyncUploadManager::IsUploadPending(&good, first));
        },
        [&] { return !AsyncUploadManager::IsUploadPending(&bad, second); }));
    EXPECT_FALSE(badBeforeGood);
    EXPECT_FALSE(AsyncUploadManager::IsUploadPending(&good, first));
    EXPECT_FALSE(AsyncUploadManager::IsUploadPending(&bad, second));
    ASSERT_EQ(m_Layer.uploads.size(), 1u);
    EXPECT_EQ(m_Layer.uploads[0].bytes, "ABCDEFGH");
    EXPECT_EQ(manager.GetRingCapacity(), 0u) << "everything given back";
}

TEST_F(GfxDevice_AsyncUploadManager, ARequestLargerThanTheRingIsHeldBackUntilTheRingGrows)
{
    // 6 MB against a 4 MB ring, so the request cannot fit even when the ring is empty.
    const uint32_t size = 6u << 20;
    const std::string path = MakeFile("big", std::string(size, 'x'));
    AsyncUploadManager manager;
    uint32_t generation = 0;
    AsyncUploadRequest& request = Queue(manager, path, 0, size, 9, generation);

    // This call creates the ring at the requested 4 MB, takes the request off the queue, finds no
    // room and holds it back without starting a read.
    manager.ProcessUploads(m_Device, 10, 4);
    EXPECT_EQ(manager.GetRingCapacity(), 4u << 20);
    EXPECT_TRUE(manager.HasHeldBackRequest());
    EXPECT_EQ(manager.GetIssuedCount(), 0u);

    manager.ProcessUploads(m_Device, 10, 4);
    // The second call asks for the same 4 MB, so the growth comes from the size the held-back
    // request needs. Only a lower bound is checked.
    EXPECT_GE(manager.GetRingCapacity(), size);
    EXPECT_EQ(manager.GetLargestCapacity(), manager.GetRingCapacity());
    EXPECT_FALSE(manager.HasHeldBackRequest());
    // Starting reads is the last stage of ProcessUploads, so the read issued here cannot be
    // collected, nor the count reset, before the next call.
    EXPECT_EQ(manager.GetIssuedCount(), 1u);

    ASSERT_TRUE(manager.WaitForUpload(m_Device, &request, generation, 4));
    ASSERT_EQ(m_Layer.uploads.size(), 1u);
    EXPECT_EQ(m_Layer.uploads[0].bytes, std::string(64, 'x'));
}

TEST_F(GfxDevice_AsyncUploadManager, ATimeSliceOfZeroUploadsNothingButKeepsReading)
{
    const std::string path = MakeFile("res", "0123456789abcdef");
    AsyncUploadManager manager;
    uint32_t first = 0;
    uint32_t second = 0;
    AsyncUploadRequest& a = Queue(manager, path, 0, 8, 1, first);
    manager.ProcessUploads(m_Device, 0, 1);
    EXPECT_EQ(manager.GetIssuedCount(), 1u);
    AsyncUploadRequest& b = Queue(manager, path, 8, 8, 2, second);
    for (int i = 0; i < 50; ++i)
        manager.ProcessUploads(m_Device, 0, 1);
    // The count covers reads started since the last reset, and a reset needs everything to be
    // finished. With both uploads pending it stays at 2 however many calls are made.
    EXPECT_EQ(manager.GetIssuedCount(), 2u);
    EXPECT_TRUE(m_Layer.uploads.empty());
    EXPECT_TRUE(AsyncUploadManager::IsUploadPending(&a, first));

    // Waiting for the second request is enough: uploads follow queue order, so the first must have
    // been recorded before it.
    ASSERT_TRUE(ProcessUntilDone(manager, m_Device, b, second));
    ASSERT_EQ(m_Layer.uploads.size(), 2u);
    EXPECT_EQ(m_Layer.uploads[0].bytes, "01234567");
    EXPECT_EQ(m_Layer.uploads[1].bytes, "89abcdef");
}

TEST_F(GfxDevice_AsyncUploadManager, ConversionRunsBeforeTheUploadInsideTheSameStagingBlock)
{
    const std::string path = MakeFile("res", "\x10\x11\x12\x13");
    // Inline without worker threads, as a job with them.
    for (bool workers : {false, true})
    {
        SCOPED_TRACE(workers ? "job" : "inline");
        // An existing job queue is reused, and only one created here is destroyed below.
        const bool ownQueue = workers && !IsJobQueueCreated();
        if (ownQueue)
            CreateJobQueue();
        m_Layer.uploads.clear();
        m_Layer.conversions.store(0);
        {
            AsyncUploadManager manager;
            AsyncUploadRequest& request = *manager.AcquireUploadCommand();
            request.path = path;
            request.imageDataSize = 4;
            request.imageCount = 1;
            request.textureID = 3;
            request.packed =
                AsyncUploadWord::Set(0, AsyncUploadWord::kDimensionShift, AsyncUploadWord::kDimensionMask, 2);
            request.flags = AsyncUploadRequest::kFlagNeedsConversion;
            request.converted.imageSize = 16;
            request.converted.imageCount = 1;
            request.stored.imageSize = 16;
            request.stored.imageCount = 1;
            // The staging block holds the 4 bytes read, 16 converted and 16 stored: 4 + 16 + 16 =
            // 36.
            EXPECT_EQ(request.GetStagingSize(), 36u);
            const uint32_t generation = manager.QueueUploadCommand(request);
            ASSERT_TRUE(manager.WaitForUpload(m_Device, &request, generation, 1));
            EXPECT_EQ(m_Layer.conversions.load(), 1);
            ASSERT_EQ(m_Layer.uploads.size(), 1u);
            // Set by Record at upload time, so it also shows that the conversion had finished
            // before the upload began.
            EXPECT_TRUE(m_Layer.uploads[0].converted);
        }
        // The inner scope has already destroyed the manager, whose destructor waits for
        // conversions, so no job still refers to it when the queue goes away.
        if (ownQueue)
            DestroyJobQueue();
    }
}

TEST_F(GfxDevice_AsyncUploadManager, UnknownDimensionsAndAMissingTextureLayerFailTheUploadWithAnError)
{
    const std::string path = MakeFile("res", "abcd");
    AsyncUploadManager manager;
    LogCapture log;
    uint32_t generation = 0;
    // Dimension 3 is neither the 2D nor the cubemap value, so the read succeeds but no upload
    // function is chosen.
    AsyncUploadRequest& flat = Queue(manager, path, 0, 4, 1, generation, 3);
    ASSERT_TRUE(manager.WaitForUpload(m_Device, &flat, generation, 1));
    // With no layer installed even a valid cubemap request has nobody to upload it. It still
    // completes, so the wait returns true.
    SetAsyncUploadTextureLayer(nullptr);
    AsyncUploadRequest& cube = Queue(manager, path, 0, 4, 2, generation, AsyncUploadRequest::kDimensionCube);
    ASSERT_TRUE(manager.WaitForUpload(m_Device, &cube, generation, 1));
    SetAsyncUploadTextureLayer(&m_Layer);
    EXPECT_TRUE(m_Layer.uploads.empty());
    // One error for each failed request, and nothing else logged.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"AsyncResourceUpload failed.", "AsyncResourceUpload failed."}));
}

TEST_F(GfxDevice_AsyncUploadManager, RecordsAreReusedWithANewGeneration)
{
    const std::string path = MakeFile("res", "abcd");
    AsyncUploadManager manager;
    uint32_t first = 0;
    AsyncUploadRequest& request = Queue(manager, path, 0, 4, 1, first);
    ASSERT_TRUE(manager.WaitForUpload(m_Device, &request, first, 1));
    // The record is back on its free list; whoever takes it next sees a new
    // generation, and the old handle stays complete.
    AsyncUploadRequest* again = manager.AcquireUploadCommand();
    // The free list is a stack, so the record given back last is handed out first.
    EXPECT_EQ(again, &request);
    EXPECT_EQ(again->generation.load(), first + 1);
    // Acquiring resets the contents: the earlier use had set texture 1 and a path. The generation
    // is the one value that must survive, or old handles would seem pending again.
    EXPECT_EQ(again->textureID, 0u);
    EXPECT_TRUE(again->path.empty());
    EXPECT_FALSE(AsyncUploadManager::IsUploadPending(again, first));
}

// 160 requests against 32 read slots, so slots have to be reused while other threads are still
// queueing.
TEST_F(GfxDevice_AsyncUploadManager, RequestsQueuedFromSeveralThreadsAllComplete)
{
    std::string contents;
    for (int i = 0; i < 256; ++i)
        contents.push_back(static_cast<char>(i));
    const std::string path = MakeFile("res", contents);
    AsyncUploadManager manager;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 40;
    // Sized in advance, so each thread writes its own elements without a lock and the vector never
    // reallocates under them.
    std::vector<std::pair<AsyncUploadRequest*, uint32_t>> handles(kThreads * kPerThread);
    std::atomic<int> queued{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                const int index = t * kPerThread + i;
                uint32_t generation = 0;
                // Each request reads 4 bytes at a multiple of 4. Byte i of the file has the value
                // i, so the first byte read equals the offset: index 70 gives (70 % 64) * 4 = 24.
                // The largest offset, 252, ends exactly at the file's 256 bytes.
                AsyncUploadRequest& request =
                    Queue(manager, path, static_cast<uint64_t>(index % 64) * 4, 4, 100 + index, generation);
                handles[index] = {&request, generation};
                queued.fetch_add(1);
            }
        });
    }
    // The device's thread services while the loaders queue.
    for (int i = 0; i < 200000 && (queued.load() < kThreads * kPerThread || manager.GetQueuedCount() != 0); ++i)
        manager.ProcessUploads(m_Device, 5, 1);
    // Joining comes before the handles are read, which makes the threads' writes to them visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 1000 && manager.GetQueuedCount() != 0; ++i)
        manager.ProcessUploads(m_Device, 5, 1);
    // An empty queue does not yet mean finished uploads, so every handle is waited for. One whose
    // record was already reused returns at once, as its generation has moved on.
    for (const auto& handle : handles)
        EXPECT_TRUE(manager.WaitForUpload(m_Device, handle.first, handle.second, 1));
    // Equality rules out both lost and repeated uploads.
    ASSERT_EQ(m_Layer.uploads.size(), size_t(kThreads * kPerThread));
    for (const RecordingUploadLayer::Upload& upload : m_Layer.uploads)
    {
        // The order of uploads depends on how the threads interleaved, so the texture id, 100 +
        // index, leads back to the expected offset.
        const int index = static_cast<int>(upload.texture) - 100;
        ASSERT_EQ(upload.bytes.size(), 4u);
        EXPECT_EQ(static_cast<uint8_t>(upload.bytes[0]), static_cast<uint8_t>((index % 64) * 4));
    }
}

TEST_F(GfxDevice_AsyncUploadManager, TheFrameStepServicesTheGlobalDeviceWithTheQualityLevelsSettings)
{
    ScopedGlobalGfxDevice global(m_Device);
    ServiceAsyncUploadsForFrame();
    // No manager exists yet, but the device is still asked, with the defaults of 2 ms and 4 MB
    // used while no quality settings are loaded.
    EXPECT_EQ(m_Device.GetCallTexts(), (std::vector<std::string>{"ServiceAsyncUploads(2, 4)"}));

    // Installed, the manager is what the device's servicing drives.
    const std::string path = MakeFile("res", "abcd");
    CreateAsyncUploadManager();
    ASSERT_NE(GetAsyncUploadManager(), nullptr);
    EXPECT_EQ(GetAsyncResourceUploader(), GetAsyncUploadManager());
    uint32_t generation = 0;
    AsyncUploadRequest& request = Queue(*GetAsyncUploadManager(), path, 0, 4, 12, generation);
    // The test never calls the manager's processing itself; progress has to come from the frame
    // step through the global device.
    EXPECT_TRUE(StepUntil([] { ServiceAsyncUploadsForFrame(); },
                          [&] { return !AsyncUploadManager::IsUploadPending(&request, generation); }));
    ASSERT_EQ(m_Layer.uploads.size(), 1u);
    EXPECT_EQ(m_Layer.uploads[0].bytes, "abcd");
    // Destroyed inside the test, while the read manager and the layer are still installed; this
    // also withdraws it as the loading code's uploader.
    DestroyAsyncUploadManager();
    EXPECT_EQ(GetAsyncResourceUploader(), nullptr);
    EXPECT_EQ(GetAsyncUploadManager(), nullptr);
}
}  // namespace
