/*
 * Exercises the reading thread end to end through the global entry points, using real files in a
 * temporary directory made for each test. The fixture creates a file system if the process has
 * none, then the manager, and takes them down in the opposite order. Its helpers fill one request,
 * queue it, wait and return the final status. Several tests delete a file and read it again: on a
 * POSIX system an open handle outlives the directory entry, so success or failure shows whether
 * the manager still held that file open.
 */
#include "Runtime/Serialize/Loading/AsyncReadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/FileCacherRead.h"

namespace
{
// A new manager for each test means that no cached handle carries over from the test before.
class Serialize_AsyncReadManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root
        // directory.
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-asyncread-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp replaces the X characters in place, so it needs a writable, terminated array.
        // The range copied from the string does not include the terminator.
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();

        // The flag records who created the file system, so that TearDown destroys it only when
        // this fixture made it.
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_OwnsFileSystem = true;
        }
        CreateAsyncReadManager();
        ASSERT_NE(GetAsyncReadManager(), nullptr);
    }

    void TearDown() override
    {
        // Goes first because stopping the manager closes its cached files, which needs the file
        // system to be there still. After the test that destroys the manager itself, this is a
        // second call with no instance left.
        DestroyAsyncReadManager();
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        // With an error code remove_all reports failure instead of throwing, so a leftover
        // directory does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string MakeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = m_Root + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test can read it.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Runs one read through the global entry points and waits for it.
    static int32_t Read(AsyncReadRequest& request, const std::string& path, uint64_t position, uint64_t size, void* buffer)
    {
        // The fields are filled before the request is queued, because from then on the reading
        // thread may look at them.
        request.path = path;
        request.position = position;
        request.size = size;
        request.buffer = buffer;
        request.kind = AsyncReadRequest::kKindRead;
        RequestAsyncRead(request);
        WaitForAsyncRead(request);
        return request.status.load();
    }

    // Each call uses a new request. The buffer starts as question marks and is copied to out even
    // when the read fails; a size of 0 passes a null buffer.
    static int32_t ReadText(const std::string& path, uint64_t position, uint64_t size, std::string* out = nullptr)
    {
        AsyncReadRequest request;
        std::string buffer(size_t(size), '?');
        const int32_t status = Read(request, path, position, size, buffer.empty() ? nullptr : &buffer[0]);
        if (out != nullptr)
            *out = buffer;
        return status;
    }

    std::string m_Root;
    bool m_OwnsFileSystem = false;
};
}  // namespace

TEST_F(Serialize_AsyncReadManager, ReadGoesFromIdleThroughQueuedToDone)
{
    const std::string path = MakeFile("a.bin", "0123456789");
    AsyncReadRequest request;
    EXPECT_EQ(request.status.load(), AsyncReadRequest::kStatusIdle);
    WaitForAsyncRead(request);  // not queued: returns at once

    char buffer[4] = {};
    EXPECT_EQ(Read(request, path, 3, 4, buffer), AsyncReadRequest::kStatusDone);
    EXPECT_EQ(std::string(buffer, 4), "3456");

    // A finished request is reused as it is; waiting on it again returns.
    WaitForAsyncRead(request);
    // Position 10 is exactly the length of the file. Asking for nothing there is no short read, so
    // the request is done, not failed.
    EXPECT_EQ(Read(request, path, 10, 0, buffer), AsyncReadRequest::kStatusDone) << "0 bytes at the end";
    EXPECT_EQ(Read(request, path, 0, 2, buffer), AsyncReadRequest::kStatusDone);
    EXPECT_EQ(std::string(buffer, 2), "01");
}

TEST_F(Serialize_AsyncReadManager, FailedReadsAreReportedAsFailed)
{
    const std::string shortFile = MakeFile("short.bin", "abc");
    const std::string missing = m_Root + "/missing.bin";

    LogCapture log;
    std::string bytes;
    EXPECT_EQ(ReadText(missing, 0, 4, &bytes), AsyncReadRequest::kStatusFailed);
    // Comparing the whole list also proves that the failed open logs one message and no more.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Could not open file " + missing + " for read"}));
    log.Clear();

    struct Case
    {
        uint64_t position;
        uint64_t size;
    };
    // The file holds 3 bytes. 0+4 asks for one too many, 2+2 finds only the "c", 3+1 starts at the
    // end and 100+1 starts far beyond it.
    const Case shortReads[] = {{0, 4}, {2, 2}, {3, 1}, {100, 1}};
    for (const Case& c : shortReads)
        EXPECT_EQ(ReadText(shortFile, c.position, c.size), AsyncReadRequest::kStatusFailed) << c.position << "+" << c.size;
    EXPECT_TRUE(log.Messages().empty()) << "a short read fails without a message";

    // Bytes 0 and 1 exist, so the null buffer alone makes this read fail.
    AsyncReadRequest noBuffer;
    EXPECT_EQ(Read(noBuffer, shortFile, 0, 2, nullptr), AsyncReadRequest::kStatusFailed);

    AsyncReadRequest unknownKind;
    unknownKind.path = shortFile;
    // The kinds run from 0 to 2. An unknown one must still be completed, or the wait below would
    // never return.
    unknownKind.kind = 7;
    RequestAsyncRead(unknownKind);
    WaitForAsyncRead(unknownKind);
    EXPECT_EQ(unknownKind.status.load(), AsyncReadRequest::kStatusFailed);
}

TEST_F(Serialize_AsyncReadManager, SixthFileEvictsTheLeastRecentlyUsed)
{
    // An open handle keeps reading a file that was deleted meanwhile, so a
    // deleted file still reads exactly while its handle is cached.
    std::vector<std::string> paths;
    // Six files are one more than kCachedFileCount, so the last one read has to push another out.
    for (int i = 0; i < 6; ++i)
        paths.push_back(MakeFile("f" + std::to_string(i), "file" + std::to_string(i)));
    // Opens f0 to f4, which fills all five places.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ReadText(paths[i], 0, 5), AsyncReadRequest::kStatusDone);
    ASSERT_EQ(ReadText(paths[0], 0, 5), AsyncReadRequest::kStatusDone);  // f1 is now the oldest

    // From here on f0 and f1 can be read only through handles that are already open.
    std::filesystem::remove(paths[0]);
    std::filesystem::remove(paths[1]);
    std::string text;
    EXPECT_EQ(ReadText(paths[0], 0, 5, &text), AsyncReadRequest::kStatusDone) << "still cached";
    EXPECT_EQ(text, "file0");

    // The order from oldest to newest use is now f1, f2, f3, f4, f0. Eviction by order of opening
    // would drop f0 instead, and the checks below would come out the other way round.
    ASSERT_EQ(ReadText(paths[5], 0, 5), AsyncReadRequest::kStatusDone);  // evicts f1
    LogCapture log;
    EXPECT_EQ(ReadText(paths[1], 0, 5), AsyncReadRequest::kStatusFailed) << "evicted, reopened, gone";
    EXPECT_TRUE(log.Contains("Could not open file " + paths[1] + " for read"));
    EXPECT_EQ(ReadText(paths[0], 0, 5), AsyncReadRequest::kStatusDone) << "f0 was used more recently";
}

TEST_F(Serialize_AsyncReadManager, ClosingCachedFiles)
{
    const std::string a = MakeFile("a", "aaaa");
    const std::string b = MakeFile("b", "bbbb");
    ASSERT_EQ(ReadText(a, 0, 4), AsyncReadRequest::kStatusDone);
    ASSERT_EQ(ReadText(b, 0, 4), AsyncReadRequest::kStatusDone);

    CloseAsyncReadFile((m_Root + "/never-opened").c_str());  // completes all the same
    // Deleted before the close, so the cached handle is the last way to the data and a read that
    // still succeeds would mean it was not closed.
    std::filesystem::remove(a);
    CloseAsyncReadFile(a.c_str());
    LogCapture log;
    EXPECT_EQ(ReadText(a, 0, 4), AsyncReadRequest::kStatusFailed) << "the handle was closed";
    // Closing one path must leave the handles of other files alone.
    EXPECT_EQ(ReadText(b, 0, 4), AsyncReadRequest::kStatusDone);

    std::filesystem::remove(b);
    // There is no global function for closing everything, so the request is queued by hand. It
    // needs neither path nor buffer.
    AsyncReadRequest closeAll;
    closeAll.kind = AsyncReadRequest::kKindCloseAllFiles;
    RequestAsyncRead(closeAll);
    WaitForAsyncRead(closeAll);
    EXPECT_EQ(closeAll.status.load(), AsyncReadRequest::kStatusDone);
    EXPECT_EQ(ReadText(b, 0, 4), AsyncReadRequest::kStatusFailed);
}

TEST_F(Serialize_AsyncReadManager, ReadsMemoryFilesThroughTheFileSystem)
{
    ASSERT_NE(GetFileSystem().GetMemoryFileSystem(), nullptr);
    {
        // The writer is closed before the first read, so the reading thread opens a finished file.
        FileAccessor file;
        uint64_t written = 0;
        ASSERT_TRUE(file.Open("mem:/bundle.bin", kWritePermission));
        ASSERT_TRUE(file.Write(9, "in memory", &written));
        ASSERT_TRUE(file.Close());
    }
    std::string text;
    // "in memory" has 9 characters; skipping 3 and taking 6 leaves "memory".
    EXPECT_EQ(ReadText("mem:/bundle.bin", 3, 6, &text), AsyncReadRequest::kStatusDone);
    EXPECT_EQ(text, "memory");
    // The manager still caches a handle from the read above; it is released before the entry is
    // deleted.
    CloseAsyncReadFile("mem:/bundle.bin");
    FileEntry entry("mem:/bundle.bin");
    EXPECT_TRUE(entry.Delete(false));
}

TEST_F(Serialize_AsyncReadManager, ManyThreadsWaitOnTheirOwnRequests)
{
    std::string contents(64 * 1024, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 251 shifts the pattern, so a block read from
    // a position 256 bytes off would not compare equal.
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 7 + i / 251);
    const std::string path = MakeFile("shared.bin", contents);
    const std::string missing = m_Root + "/nothing-here";

    LogCapture log;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back([&, t]() {
            std::vector<char> buffer(1000);
            for (int i = 0; i < 200; ++i)
            {
                // Lives for one iteration and is destroyed soon after the wait returns, so the
                // manager must be finished with it by then.
                AsyncReadRequest request;
                // One request in five asks for the missing file, 40 of the 200 in each thread.
                // With t added, the threads fail at different iterations, which mixes failures and
                // successes in the queue.
                const bool shouldFail = (i + t) % 5 == 0;
                // The remainder is below 65536 - 1000 = 64536, so the 1000 bytes always lie inside
                // the file.
                const uint64_t position = uint64_t((i * 977 + t * 131) % (contents.size() - buffer.size()));
                const int32_t status = Read(request, shouldFail ? missing : path, position, buffer.size(), buffer.data());
                if (shouldFail ? status != AsyncReadRequest::kStatusFailed
                               : (status != AsyncReadRequest::kStatusDone || std::memcmp(buffer.data(), contents.data() + position, buffer.size()) != 0))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read only after every thread has been joined, so the count is final.
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Serialize_AsyncReadManager, CachedFileReaderGetsNoBlockWhenTheReadFails)
{
    // The file shrinks after the reader learnt its size: the block read
    // comes up short and must not be handed out as data.
    const std::string path = MakeFile("shrinking.bin", std::string(3000, 'x'));
    FileCacherRead reader(path.c_str(), 1024);
    ASSERT_EQ(reader.GetSourceLength(), 3000u);
    // The reader still believes in 3000 bytes, so its first block asks for more than the 100 that
    // are left.
    std::filesystem::resize_file(path, 100);

    // Both pointers start out non-null, so finding null afterwards proves that LockCacheBlock set
    // them.
    uint8_t* begin = reinterpret_cast<uint8_t*>(1);
    uint8_t* end = reinterpret_cast<uint8_t*>(1);
    reader.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(end, nullptr);
    uint8_t bytes[200];
    EXPECT_FALSE(reader.DirectRead(bytes, 0, 200));
}

TEST_F(Serialize_AsyncReadManager, ManagerIsInstalledAndNamedThread)
{
    EXPECT_EQ(GetAsyncReadManagerInterface(), GetAsyncReadManager());
    CreateAsyncReadManager();  // a second create keeps the instance
    EXPECT_EQ(GetAsyncReadManagerInterface(), GetAsyncReadManager());

    // Once a request has come back the thread is running under its name.
    CloseAsyncReadFile("none");
    bool named = false;
    // Linux lists each thread of the process as a directory here, with the thread's name in its
    // "comm" file.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::ifstream(task.path() / "comm") >> name;
        // "AsyncReadManager" has 16 characters, so the final "r" is cut off.
        named = named || name == "AsyncReadManage";  // Linux keeps 15 characters
    }
    EXPECT_TRUE(named);

    DestroyAsyncReadManager();
    EXPECT_EQ(GetAsyncReadManagerInterface(), nullptr);
    AsyncReadRequest request;
    char c;
    // RequestAsyncRead stores the failure itself, and the wait returns because the request was
    // never in progress. The path is not looked at.
    EXPECT_EQ(Read(request, "whatever", 0, 1, &c), AsyncReadRequest::kStatusFailed) << "no manager: fails at once";
}
