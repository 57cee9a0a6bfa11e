/*
 * Runs CreateTemporaryCacheFolder inside a fresh directory per test and checks the returned path,
 * the folders on disk and the captured warnings. SequentialGUID makes the names predictable, so a
 * test can create a folder beforehand and force a collision.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Core/Process/TemporaryFolder.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    // Returns -1 when the directory cannot be opened, which keeps that apart from an empty one.
    int CountEntries(const std::string& path)
    {
        DIR* directory = opendir(path.c_str());
        if (directory == nullptr)
            return -1;
        int count = 0;
        while (struct dirent* entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ++count;
        }
        closedir(directory);
        return count;
    }

    bool IsDirectory(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // GUIDs handed out in a fixed order: 1, 2, 3, ...
    int gNextGUID = 0;
    // Increments before use, so the first GUID after SetUp matches SequentialName(1).
    GUID SequentialGUID()
    {
        GUID guid;
        guid.data[3] = static_cast<uint32_t>(++gNextGUID);
        return guid;
    }

    // Builds the name of the n-th GUID without advancing the counter.
    std::string SequentialName(int n)
    {
        GUID guid;
        guid.data[3] = static_cast<uint32_t>(n);
        return GUIDToString(guid);
    }

    class Core_TemporaryFolder : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // mkdtemp overwrites the X characters in place, so this must be a writable array.
            char pattern[] = "/tmp/QuarnTemporaryFolderXXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            // The GUID text is appended directly, so the separator has to be part of the base.
            base = std::string(pattern) + "/";
            gNextGUID = 0;
        }

        void TearDown() override
        {
            // base stays empty when mkdtemp failed, and then there is nothing to remove.
            if (!base.empty())
                std::system(("rm -rf '" + base + "'").c_str());
        }

        std::string base;
    };
}

TEST_F(Core_TemporaryFolder, ZeroAttemptsCreateNothing)
{
    LogCapture capture;
    EXPECT_EQ(CreateTemporaryCacheFolder(base, 0), "");
    // A negative count never enters the loop, just like zero.
    EXPECT_EQ(CreateTemporaryCacheFolder(base, -3), "");
    EXPECT_EQ(CountEntries(base), 0);
    EXPECT_EQ(capture.Size(), 0u);
}

TEST_F(Core_TemporaryFolder, CreatesBaseFollowedByAGUID)
{
    LogCapture capture;
    const std::string path = CreateTemporaryCacheFolder(base, 1);
    // The GUID text is 32 lower-case hexadecimal digits without separators.
    ASSERT_EQ(path.size(), base.size() + 32);
    EXPECT_EQ(path.compare(0, base.size(), base), 0);
    EXPECT_EQ(path.find_first_not_of("0123456789abcdef", base.size()), std::string::npos);
    EXPECT_TRUE(IsDirectory(path));
    EXPECT_EQ(capture.Size(), 0u);
}

TEST_F(Core_TemporaryFolder, ExistingPathIsReportedAndTheNextGUIDTried)
{
    ASSERT_EQ(mkdir((base + SequentialName(1)).c_str(), 0755), 0);

    LogCapture capture;
    // The first GUID collides and the second succeeds, so the third attempt is not used.
    const std::string path = CreateTemporaryCacheFolder(base, 3, &SequentialGUID);
    EXPECT_EQ(path, base + SequentialName(2));
    EXPECT_TRUE(IsDirectory(path));

    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "Temporary cache directory '" + base + SequentialName(1) + "' exists");
    EXPECT_EQ(capture.Types()[0], LogType_Warning);
}

TEST_F(Core_TemporaryFolder, EveryAttemptFailingGivesEmptyPath)
{
    // A collision on the only attempt.
    ASSERT_EQ(mkdir((base + SequentialName(1)).c_str(), 0755), 0);
    {
        // The inner scope ends this capture before the next one starts.
        LogCapture capture;
        EXPECT_EQ(CreateTemporaryCacheFolder(base, 1, &SequentialGUID), "");
        EXPECT_EQ(capture.Count("exists"), 1);
    }

    // A base whose folder does not exist: creation fails each time.
    const std::string missingBase = base + "missing/";
    LogCapture capture;
    // These GUIDs are not predictable, so the messages are checked only up to the base and for the
    // closing quote.
    EXPECT_EQ(CreateTemporaryCacheFolder(missingBase, 2), "");
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages)
    {
        EXPECT_EQ(message.rfind("Failed to create temporary cache directory '" + missingBase, 0), 0u) << message;
        EXPECT_EQ(message.back(), '\'');
    }
    EXPECT_EQ(capture.Types(), (std::vector<LogType>{ LogType_Warning, LogType_Warning }));
    // The missing parent was not created along the way either.
    EXPECT_EQ(CountEntries(base), 1);   // only the folder made above
}
