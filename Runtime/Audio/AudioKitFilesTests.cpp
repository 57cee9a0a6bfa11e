/*
 * Checks the kit's open, seek, read and close callbacks against the engine's file system: first
 * with names that must be refused, then with a memory file that is written and read back. The
 * fixture supplies a file system when the process has none. The callbacks are called directly, so
 * no kit system has to run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Audio/AudioKitFiles.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

namespace
{
class Audio_KitFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A file system that already exists is shared and left alone; m_Created makes TearDown
        // destroy just the one made here.
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_Created = true;
        }
    }
    void TearDown() override
    {
        if (m_Created)
            DestroyFileSystem();
    }

private:
    bool m_Created = false;
};
}  // namespace

// Names that lead outside the player's data are refused with "not found"
// and one error each, before anything is opened.
TEST_F(Audio_KitFiles, NamesOutsideTheDataAreRefused)
{
    const std::string data = GetDataFolderPath();
    // The entry built from data + "Sibling" begins with the data folder's own text but names a
    // different folder, so a bare prefix comparison would let it through.
    const std::string names[] = {"/etc/passwd", data + "/../secret.bank", "../outside.bank", data + "/a/../../x",
                                 data + "Sibling/clip.bank", ""};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        LogCapture log;
        unsigned int size = 77;
        // A non-null start value shows that a refused open clears the handle itself.
        void* handle = reinterpret_cast<void*>(1);
        EXPECT_EQ(AudioKitFileOpen(name.c_str(), 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
        EXPECT_EQ(handle, nullptr);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Error);
    }
}

TEST_F(Audio_KitFiles, AMountedFileIsReadThroughTheCallbacks)
{
    ASSERT_NE(GetFileSystem().GetMemoryFileSystem(), nullptr);
    const char* path = "mem:/audiotest/clip.bank";
    {
        FileAccessor writer;
        ASSERT_TRUE(writer.Open(path, kWritePermission));
        uint64_t written = 0;
        ASSERT_TRUE(writer.Write(10, "0123456789", &written));
        ASSERT_TRUE(writer.Close());
    }
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioKitFileOpen(path, 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned int read = 0;
    EXPECT_EQ(AudioKitFileSeek(handle, 6, nullptr), FMOD_OK);
    // Ten bytes with the position at 6 leave four, so a request for eight delivers "6789", reports
    // a count of 4 and answers end of file.
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 8, &read, nullptr), FMOD_ERR_FILE_EOF) << "fewer bytes than asked";
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), FMOD_OK);

    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, 1, &read, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioKitFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);
    LogCapture log;
    EXPECT_EQ(AudioKitFileOpen("mem:/audiotest/missing.bank", 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    DeleteFileOrDirectory(path, false);
}
