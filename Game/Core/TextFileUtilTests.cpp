// The game's text-file helper over a temporary HOME: the round trip of a
// text (also an empty one and one with multi-byte characters) over an
// existing file, deleting a missing file, the errors of a missing file, of
// a file over the size bound, of a folder in the file's place and of a
// missing folder, and a write that failed leaving the file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Game/Core/Testing/SaveTestSupport.h"
#include "Game/Core/TextFileUtil.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
using gametest::ClassNameOf;
using gametest::MessageOf;
using gametest::RaisedBy;

// The exception's class name; a class the core library lacks is raised as
// System.Exception whose message starts with the full name meant.
std::string ExceptionNameOf(ManagedObject* raised)
{
    const std::string name = ClassNameOf(raised);
    const std::string message = MessageOf(raised);
    if (name != "Exception" || message.rfind("System.IO.", 0) != 0)
        return name;
    return message.substr(10, message.find(':') - 10);
}

class Game_TextFileUtil : public savetest::SaveStateTest
{
protected:
    ManagedString* PathIn(const std::string& name) { return mr::StringFromUtf8((home + "/" + name).c_str()); }
};
}  // namespace

TEST_F(Game_TextFileUtil, AWrittenTextReadsBackWholeAndReplacesTheOldOne)
{
    const std::string texts[] = {"{\"level\":101}", "", "line one\nline two\n", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"};
    ManagedString* path = PathIn("notes.txt");
    EXPECT_FALSE(TextFileUtil::Exists(path).IsTrue());
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        TextFileUtil::Write(path, mr::StringFromUtf8(text.data(), text.size()));
        EXPECT_TRUE(TextFileUtil::Exists(path).IsTrue());
        EXPECT_EQ(mr::StringToUtf8(TextFileUtil::Read(path)), text);
    }
    TextFileUtil::DeleteIfExists(path);
    EXPECT_FALSE(TextFileUtil::Exists(path).IsTrue());
    TextFileUtil::DeleteIfExists(path);  // a missing file: nothing happens
    EXPECT_FALSE(TextFileUtil::Exists(path).IsTrue());
    EXPECT_FALSE(TextFileUtil::Exists(PathIn("")).IsTrue()) << "a folder is not a file";
}

TEST_F(Game_TextFileUtil, FailuresRaiseTheClassLibrarysFileErrorsAndLoseNothing)
{
    ASSERT_EQ(::mkdir((home + "/folder").c_str(), 0700), 0);
    {
        std::ofstream big(home + "/big.txt", std::ios::binary);
        big << std::string(kSaveFileMaxBytes + 1, 'x');
    }
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
        const char* inMessage;
    } cases[] = {
        {"read a missing file", [&] { TextFileUtil::Read(PathIn("missing.txt")); }, "FileNotFoundException", "missing.txt"},
        {"read a folder", [&] { TextFileUtil::Read(PathIn("folder")); }, "IOException", "folder"},
        {"read a file over 1 MiB", [&] { TextFileUtil::Read(PathIn("big.txt")); }, "IOException", "big.txt"},
        {"write into a missing folder", [&] { TextFileUtil::Write(PathIn("nowhere/a.txt"), mr::StringFromUtf8("a")); },
         "IOException", "nowhere"},
        {"write over a folder", [&] { TextFileUtil::Write(PathIn("folder"), mr::StringFromUtf8("a")); }, "IOException", ""},
        {"delete a folder", [&] { TextFileUtil::DeleteIfExists(PathIn("folder")); }, "IOException", "folder"},
        {"read without a path", [&] { TextFileUtil::Read(nullptr); }, "ArgumentNullException", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagedObject* raised = RaisedBy(c.call);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(ExceptionNameOf(raised), c.exception);
        EXPECT_NE(MessageOf(raised).find(c.inMessage), std::string::npos) << MessageOf(raised);
    }
    struct stat info;
    EXPECT_EQ(::stat((home + "/folder").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the folder is still there";
    EXPECT_EQ(::stat((home + "/big.txt").c_str(), &info), 0);
    EXPECT_EQ(size_t(info.st_size), kSaveFileMaxBytes + 1) << "the refused file is untouched";
}
