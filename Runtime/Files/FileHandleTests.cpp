/*
 * Checks the handle's retry count, position, close logging and locking. A volume mounted at
 * "vol:/" refuses a set number of opens so that attempts can be counted; the other tests work on
 * paths under the fixture's root or on /dev/full. Locks are observed through IsFileInUse and
 * against a second process.
 */
#include "Runtime/Files/FileHandle.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Testing/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTest;

namespace
{
    class Files_FileHandle : public FileSystemFixture
    {
    protected:
        void SetUp() override
        {
            FileSystemFixture::SetUp();
            m_Volume.AddFile("vol:/late.txt", "arrived");
            ASSERT_TRUE(GetFileSystem().Mount(&m_Volume));
        }

        void TearDown() override
        {
            // The FileSystem was given a pointer to m_Volume, so the mount has to end before this
            // member does.
            GetFileSystem().Unmount(&m_Volume);
            FileSystemFixture::TearDown();
        }

        TestFileHandler m_Volume{"vol:/", "Volume"};
    };
}

TEST_F(Files_FileHandle, RetryFlagTriesUpToFiveTimes)
{
    struct Case
    {
        uint32_t flags;
        int failures;
        bool opens;
        int attempts;
    };
    const Case cases[] = {
        {kFileHandleRetryOpen, 3, true, 4},   // the file shows up for the fourth attempt
        {kFileHandleRetryOpen, 4, true, 5},
        {kFileHandleRetryOpen, 9, false, 5},  // five attempts, then give up
        {0, 1, false, 1},                     // no retries without the flag
        {1, 1, false, 1},                     // bit 0 does not ask for retries
    };
    // The eleven pauses of 0.2 s (3, 4 and 4 in the retry cases) make this test take about 2.2 s.
    for (const Case& c : cases)
    {
        m_Volume.failOpens = c.failures;
        m_Volume.openAttempts = 0;
        FileHandle handle;
        EXPECT_EQ(handle.Open("vol:/late.txt", kReadPermission, c.flags), c.opens) << c.flags << "/" << c.failures;
        EXPECT_EQ(m_Volume.openAttempts, c.attempts) << c.flags << "/" << c.failures;
        EXPECT_EQ(handle.IsOpen(), c.opens);
    }
}

TEST_F(Files_FileHandle, PositionFollowsReadsAndWrites)
{
    const std::string path = Path("f");
    FileHandle writer;
    ASSERT_TRUE(writer.Open(path.c_str(), kWritePermission));
    EXPECT_TRUE(writer.Write("0123456789", 10));
    EXPECT_EQ(writer.GetPosition(), 10u);
    EXPECT_EQ(writer.Size(), 10u) << "bytes still buffered count";
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());

    FileHandle reader;
    ASSERT_TRUE(reader.Open(path.c_str(), kReadPermission));
    char buffer[16] = {};
    // Only the 4 bytes from 6 on exist; the zeroed buffer supplies the terminator for the string
    // comparison.
    EXPECT_EQ(reader.ReadAt(6, buffer, 16), 4u);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(reader.GetPosition(), 10u);
    EXPECT_EQ(reader.ReadAt(0, buffer, 3), 3u);
    // Goes on from offset 3, where ReadAt left off. The buffer then holds "3429", so the check
    // below looks at two characters only.
    EXPECT_EQ(reader.Read(buffer, 2), 2u);
    EXPECT_EQ(reader.GetPosition(), 5u);
    EXPECT_EQ(std::string(buffer, 2), "34");
    EXPECT_EQ(reader.Size(), 10u);
    EXPECT_FALSE(reader.Write("x", 1)) << "opened for reading";

    // Reopening the same handle drops the previous file.
    ASSERT_TRUE(reader.Open(path.c_str(), kReadPermission));
    EXPECT_EQ(reader.GetPosition(), 0u);

    FileHandle missing;
    EXPECT_FALSE(missing.Open(Path("missing").c_str(), kReadPermission));
    EXPECT_EQ(missing.Read(buffer, 1), 0u);
    EXPECT_EQ(missing.Size(), 0u);
    // A failed open leaves no accessor, so there is nothing whose close could fail.
    EXPECT_TRUE(missing.Close());
}

TEST_F(Files_FileHandle, FailedCloseIsLoggedWithThePath)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    FileHandle handle;
    ASSERT_TRUE(handle.Open("/dev/full", kWritePermission));
    EXPECT_TRUE(handle.Write("data", 4)) << "the bytes only reach the buffer";
    LogCapture log;
    EXPECT_FALSE(handle.Close());
    // One message, although the accessor's destructor closes again: the text comes from
    // FileHandle::Close, not from the accessor.
    EXPECT_EQ(log.Count("Closing file /dev/full"), 1);
    EXPECT_FALSE(handle.IsOpen()) << "released either way";
}

TEST_F(Files_FileHandle, LockIsVisibleToOthersUntilReleased)
{
    const std::string lockFile = Path("__lock");
    FileHandle handle;
    // Flag 1 does not ask for retries and has no effect on the open.
    ASSERT_TRUE(handle.Open(lockFile.c_str(), kWritePermission, 1));
    ASSERT_TRUE(handle.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsFileInUse(lockFile.c_str()));
    // A locked file makes the folder that holds it count as in use too.
    EXPECT_TRUE(IsFileInUse(m_Root.c_str()));
    EXPECT_TRUE(handle.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileInUse(lockFile.c_str()));

    // A lock still held when the handle closes is released with it.
    ASSERT_TRUE(handle.Lock(kFileLockExclusive));
    EXPECT_TRUE(handle.Close());
    EXPECT_FALSE(IsFileInUse(lockFile.c_str()));
}

TEST_F(Files_FileHandle, LockRefusedWhileAnotherProcessHoldsIt)
{
    const std::string lockFile = Path("__lock");
    WriteText(lockFile, "");
    LockHoldingProcess holder(lockFile);
    ASSERT_TRUE(holder.IsLocked());
    FileHandle handle;
    ASSERT_TRUE(handle.Open(lockFile.c_str(), kWritePermission));
    EXPECT_FALSE(handle.Lock(kFileLockExclusive));
    holder.Release();
    // The refusal left the handle open, so the same handle can try again once the other process
    // lets go.
    EXPECT_TRUE(handle.Lock(kFileLockExclusive));
}
