/*
 * Runs the identifier code against real files in a temporary home folder. The tests play a new
 * launch by dropping the kept answer, which forces the next call back to the file. They then
 * compare the returned text, the file's content and the logged messages.
 */
#include "Kits/Shell/ShellVendorIdentifier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "Kits/Shell/Testing/ShellTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
    class Shell_VendorIdentifier : public shelltest::TemporaryHomeTest
    {
    protected:
        std::string FilePath() const { return m_Home + "/.config/quarn3d/vendor-identifier"; }

        // Returns the file byte for byte, line end included, so the tests can check the stored
        // newline as well.
        std::string FileText() const
        {
            std::ifstream in(FilePath());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    };
}

TEST_F(Shell_VendorIdentifier, MadeOnceKeptPrivateAndStableAcrossLaunches)
{
    const char* identifier = ShellGetVendorIdentifier();
    ASSERT_NE(identifier, nullptr);
    const std::string first = identifier;
    EXPECT_TRUE(IsVendorIdentifierText(first)) << first;
    EXPECT_EQ(first[14], '4') << "a version-4 identifier";
    EXPECT_NE(std::string("89AB").find(first[19]), std::string::npos) << "of the standard variant";
    EXPECT_EQ(FileText(), first + "\n");
    struct stat info;
    ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Compares the two pointers, not their text, so it holds only if the kept answer is returned.
    EXPECT_EQ(ShellGetVendorIdentifier(), identifier) << "kept for the process";
    ShellForgetVendorIdentifier();
    // After the forget the text comes from the file; a newly made identifier would differ from
    // first.
    EXPECT_EQ(std::string(ShellGetVendorIdentifier()), first) << "read back on the next launch";
}

TEST_F(Shell_VendorIdentifier, EachInstallationGetsItsOwn)
{
    // Copied into a string so that the later comparison is by text and not by address.
    const std::string first = ShellGetVendorIdentifier();
    DeletePath(m_Home + "/.config", true);
    // Without dropping the kept state the second call would return the first identifier again,
    // though its file is gone.
    shelltest::ForgetShellHomeState();
    const char* second = ShellGetVendorIdentifier();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "random, not derived from the machine";
}

TEST_F(Shell_VendorIdentifier, InvalidFileIsReplaced)
{
    // Each entry fails a different way: no text, wrong length, 40 characters with misplaced
    // dashes, and the right shape whose first lower-case letter, at position 11, is refused.
    const char* const bad[] = {"", "not an identifier\n", "0123456789ab-cdef-0123-4567-89abcdef0123",
                               "01234567-89ab-cdef-0123-456789abcdef\n" /* lower case */};
    for (const char* text : bad)
    {
        ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/.config/quarn3d"));
        std::ofstream(FilePath(), std::ios::trunc) << text;
        // Needed in each round, or the answer kept from the round before would hide the bad file
        // just written.
        ShellForgetVendorIdentifier();
        LogCapture capture;
        const char* identifier = ShellGetVendorIdentifier();
        ASSERT_NE(identifier, nullptr) << text;
        EXPECT_TRUE(IsVendorIdentifierText(identifier));
        EXPECT_EQ(FileText(), std::string(identifier) + "\n");
        EXPECT_TRUE(capture.Contains("was not valid; a new one replaces it")) << text;
    }

    // A hand-edited file with a Windows line end is still the identifier.
    std::ofstream(FilePath(), std::ios::trunc) << "01234567-89AB-4DEF-8123-456789ABCDEF\r\n";
    // Both the line feed and the carriage return are stripped before the check, leaving 36
    // characters.
    ShellForgetVendorIdentifier();
    EXPECT_STREQ(ShellGetVendorIdentifier(), "01234567-89AB-4DEF-8123-456789ABCDEF");
}

// With HOME unset there is no folder to store in, so the answer is null and the reason is logged.
TEST_F(Shell_VendorIdentifier, NoHomeGivesNone)
{
    shelltest::ScopedEnvironment home("HOME", nullptr);
    shelltest::ForgetShellHomeState();
    LogCapture capture;
    EXPECT_EQ(ShellGetVendorIdentifier(), nullptr);
    EXPECT_TRUE(capture.Contains("the device has no identifier"));
}

TEST_F(Shell_VendorIdentifier, ANamedPipeInItsPlaceIsRefusedWithoutWaitingAndSaidSo)
{
    ASSERT_TRUE(CreateDirectoryRecursive(m_Home + "/.config/quarn3d"));
    // A pipe with no writer: a plain blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo(FilePath().c_str(), 0600), 0);
    ShellForgetVendorIdentifier();
    LogCapture capture;
    // Would block for a writer if the file were opened as usual.
    EXPECT_EQ(ShellGetVendorIdentifier(), nullptr);
    EXPECT_TRUE(capture.Contains("Cannot read the vendor identifier '" + FilePath() +
                                 "': it is not a regular file; the device has no identifier"));
    struct stat info;
    // Looks at the path itself without following links; a replacement file would show up as a
    // regular file.
    ASSERT_EQ(lstat(FilePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it is";
}
