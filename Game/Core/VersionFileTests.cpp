// The version file's reader: documents that give the build's value, that
// lack it, that are malformed, declare a document type or exceed the bound,
// and the file forms (missing, a folder, present).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Game/Core/VersionFile.h"

namespace
{
// One document and the answer expected for it; value is compared in the failing cases too, where
// it must be empty.
struct VersionCase
{
    const char* name;
    std::string text;
    VersionFileResult result;
    const char* value;
    const char* errorPart;  // null: no error expected
};

TEST(Game_VersionFile, DocumentsGiveTheBuildsValueOrSayWhy)
{
    // The document over the bound is 40 characters plus 65536 blanks: well formed, so only its
    // size can refuse it.
    const VersionCase cases[] = {
        {"found", "<Version><Build duration=\"2026.12 (341)\"/></Version>", kVersionFileFound, "2026.12 (341)", nullptr},
        {"found with a declaration and siblings",
         "<?xml version=\"1.0\"?>\n<Version><Notes/><Build duration=\"a &amp; b\" other=\"x\"/></Version>", kVersionFileFound,
         "a & b", nullptr},
        {"empty attribute", "<Version><Build duration=\"\"/></Version>", kVersionFileFound, "", nullptr},
        {"first element of two", "<Version><Build duration=\"1\"/><Build duration=\"2\"/></Version>", kVersionFileFound, "1",
         nullptr},
        {"no attribute", "<Version><Build time=\"1\"/></Version>", kVersionFileNoValue, "", nullptr},
        {"no element", "<Version><Built duration=\"1\"/></Version>", kVersionFileNoValue, "", nullptr},
        {"another root", "<Versions><Build duration=\"1\"/></Versions>", kVersionFileNoValue, "", nullptr},
        {"nested deeper", "<Root><Version><Build duration=\"1\"/></Version></Root>", kVersionFileNoValue, "", nullptr},
        {"empty text", "", kVersionFileMalformed, "", "not a well-formed document"},
        {"unclosed", "<Version><Build duration=\"1\">", kVersionFileMalformed, "", "not a well-formed document"},
        {"undeclared entity kept as written", "<Version><Build duration=\"&boom;\"/></Version>", kVersionFileFound, "&boom;",
         nullptr},
        {"document type with an entity",
         "<!DOCTYPE Version [<!ENTITY boom \"big\">]><Version><Build duration=\"&boom;\"/></Version>", kVersionFileMalformed,
         "", "document type"},
        {"document type alone", "<!DOCTYPE Version><Version><Build duration=\"1\"/></Version>", kVersionFileMalformed, "",
         "document type"},
        {"over the bound", "<Version><Build duration=\"1\"/></Version>" + std::string(kVersionFileMaxBytes, ' '),
         kVersionFileTooLarge, "", "larger than 65536 bytes"},
        {"at the bound",
         [] {
             // The element text is 43 characters, so 65493 blanks bring it to exactly 65536. The
             // bound itself is still accepted, since only a larger size is refused.
             std::string text = "<Version><Build duration=\"edge\"/></Version>";
             return text + std::string(kVersionFileMaxBytes - text.size(), ' ');
         }(),
         kVersionFileFound, "edge", nullptr},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A leftover text in value shows that the reader clears it even when it finds nothing.
        std::string value = "stale", error;
        EXPECT_EQ(ReadVersionText(c.text.data(), c.text.size(), value, error), c.result);
        EXPECT_EQ(value, c.value);
        if (c.errorPart == nullptr)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

TEST(Game_VersionFile, FilesAreReadThroughTheBoundedReader)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quarn-version-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // A folder with a file's name: it exists but cannot be read as a file. This call makes the
    // parent folder as well.
    std::filesystem::create_directories(folder / "folder.xml");
    const std::string good = (folder / kVersionFileName).string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(good) << "<Version><Build duration=\"7\"/></Version>";
    const std::string big = (folder / "big.xml").string();
    // At 65537 bytes the file passes the save file's reader and is refused by ReadVersionText, so
    // this covers the second bound and the path added to its message.
    std::ofstream(big) << std::string(kVersionFileMaxBytes + 1, ' ');

    std::string value, error;
    EXPECT_EQ(ReadVersionFile(good, value, error), kVersionFileFound);
    EXPECT_EQ(value, "7");
    EXPECT_EQ(ReadVersionFile((folder / "missing.xml").string(), value, error), kVersionFileMissing);
    EXPECT_NE(error.find("no version file at"), std::string::npos) << error;
    // This error comes straight from the file reader, which has to name the path itself.
    EXPECT_EQ(ReadVersionFile((folder / "folder.xml").string(), value, error), kVersionFileUnreadable);
    EXPECT_NE(error.find("folder.xml"), std::string::npos) << error;
    // Emptied so that the text checked next can only come from the next call.
    error.clear();
    EXPECT_EQ(ReadVersionFile(big, value, error), kVersionFileTooLarge);
    EXPECT_NE(error.find("big.xml"), std::string::npos) << error;
    // The 7 of the first read must not survive the refused ones.
    EXPECT_EQ(value, "");
    // The EXPECT checks do not end the test, so the folder is removed even after one of them
    // fails.
    std::filesystem::remove_all(folder);
}
}  // namespace
