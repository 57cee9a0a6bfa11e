#include "Runtime/Serialize/Loading/FileCacherRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/CachedStreamReader.h"

namespace
{
const char kOutOfBoundsTail[] = "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";

// Reads files on the caller's thread, but only when the request is waited
// for, so that queued read-ahead can be observed. Chosen offsets fail.
class FakeAsyncReadManager : public AsyncReadManagerInterface
{
public:
    void Request(AsyncReadRequest& request) override
    {
        request.status = AsyncReadRequest::kStatusInProgress;
        requested.push_back(request.position);
        pending.push_back(&request);
    }
    void WaitForCommand(AsyncReadRequest& request) override
    {
        while (request.IsInProgress() && !pending.empty())
        {
            AsyncReadRequest* next = pending.front();
            pending.pop_front();
            Perform(*next);
        }
    }
    void CloseCachedFile(const char* path) override { closed.push_back(path); }

    std::vector<uint64_t> requested;
    std::deque<AsyncReadRequest*> pending;
    std::set<uint64_t> failingOffsets;
    std::vector<std::string> closed;

private:
    void Perform(AsyncReadRequest& request)
    {
        if (failingOffsets.count(request.position) != 0)
        {
            request.status = AsyncReadRequest::kStatusFailed;
            return;
        }
        std::ifstream file(request.path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(request.position));
        file.read(static_cast<char*>(request.buffer), static_cast<std::streamsize>(request.size));
        request.status = static_cast<uint64_t>(file.gcount()) == request.size ? AsyncReadRequest::kStatusDone
                                                                               : AsyncReadRequest::kStatusFailed;
    }
};

class ScopedAsyncReadManager
{
public:
    explicit ScopedAsyncReadManager(AsyncReadManagerInterface* manager)
        : m_Previous(SetAsyncReadManagerInterface(manager))
    {
    }
    ~ScopedAsyncReadManager() { SetAsyncReadManagerInterface(m_Previous); }

private:
    AsyncReadManagerInterface* m_Previous;
};

class Serialize_FileCacherRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = (std::filesystem::temp_directory_path() /
                  ("quarn_filecacher_" + std::to_string(::getpid()) + ".assets"))
                     .string();
        m_Bytes.resize(20000);
        for (size_t i = 0; i < m_Bytes.size(); ++i)
            m_Bytes[i] = static_cast<uint8_t>((i * 13) ^ (i >> 8));
        std::ofstream file(m_Path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
    }
    void TearDown() override { std::filesystem::remove(m_Path); }

    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};
}  // namespace

TEST_F(Serialize_FileCacherRead, ReadsBlocksWithReadAheadAndAShortLastBlock)
{
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    {
        FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
        EXPECT_EQ(20000u, cacher.GetSourceLength());
        EXPECT_EQ(7168u, cacher.GetCacheSize());
        EXPECT_TRUE(std::filesystem::path(cacher.GetPathName()).is_absolute());

        CachedStreamReader reader;
        reader.Init(&cacher, 0, m_Bytes.size());
        // Block 0 was read and block 1 requested ahead of need.
        ASSERT_GE(manager.requested.size(), 2u);
        EXPECT_EQ(0u, manager.requested[0]);
        EXPECT_EQ(7168u, manager.requested[1]);

        std::vector<uint8_t> out(m_Bytes.size());
        uint32_t head = 0;
        reader.Read(head);
        std::memcpy(out.data(), &head, 4);
        reader.Read(out.data() + 4, out.size() - 4);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(m_Bytes, out);
        EXPECT_EQ(20000u, reader.End());

        // The last block ends with the file.
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.LockCacheBlock(2, &begin, &end);
        EXPECT_EQ(20000 - 2 * 7168, end - begin);
        EXPECT_EQ(0, std::memcmp(begin, m_Bytes.data() + 2 * 7168, 20000 - 2 * 7168));
        cacher.UnlockCacheBlock(2);
    }
    // Destruction closes the manager's cached handle.
    ASSERT_EQ(1u, manager.closed.size());
    EXPECT_TRUE(manager.closed[0].ends_with(std::filesystem::path(m_Path).filename().string()));
}

TEST_F(Serialize_FileCacherRead, FailedBlockReadGivesZerosAndTheMessage)
{
    FakeAsyncReadManager manager;
    manager.failingOffsets.insert(7168);
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&cacher, 0, m_Bytes.size());
    reader.Seek(7166);
    uint32_t straddling = 0xFFFFFFFF;
    reader.Read(straddling);
    EXPECT_EQ(0u, straddling);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_TRUE(log.Contains(std::string("The file '") + cacher.GetPathName() + kOutOfBoundsTail));
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    reader.End();
}

TEST_F(Serialize_FileCacherRead, WithoutReadManagerNothingPretendsToRead)
{
    ScopedAsyncReadManager scope(nullptr);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    CachedStreamReader reader;
    reader.Init(&cacher, 0, m_Bytes.size());
    uint64_t value = 0x1234;
    reader.Read(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(1, log.Count(kOutOfBoundsTail));
    reader.End();

    std::vector<uint8_t> direct(16);
    EXPECT_FALSE(cacher.DirectRead(direct.data(), 0, direct.size()));
}

TEST_F(Serialize_FileCacherRead, DirectReadPastTheFileSizeIsReported)
{
    FakeAsyncReadManager manager;
    ScopedAsyncReadManager scope(&manager);
    FileCacherRead cacher(m_Path.c_str(), FileCacherRead::kSerializedFileCacheSize);
    LogCapture log;
    std::vector<uint8_t> out(100);
    EXPECT_TRUE(cacher.DirectRead(out.data(), 1000, 100));
    EXPECT_EQ(0, std::memcmp(out.data(), m_Bytes.data() + 1000, 100));
    EXPECT_FALSE(log.Contains("m_FileSize - position < size"));
    EXPECT_FALSE(cacher.DirectRead(out.data(), 19950, 100));
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
}
