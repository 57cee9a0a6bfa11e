/*
 * Pins down the header's byte layout, the limits and order of its acceptance rules, which external
 * paths are accepted, and how paths compare. The acceptance rules run from a table of headers with
 * their expected results, and the path rules from two lists. The functions are called directly on
 * values in memory, so no file is opened.
 */
#include "Runtime/Serialize/SerializedFileFormat.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Serialize_SerializedFileFormat, HeaderIsBigEndianWhateverTheEndiannessByte)
{
    SerializedFileHeader header;
    header.metadataSize = 0x01020304;
    header.fileSize = 0x0A0B0C0D;
    header.version = 17;
    header.dataOffset = 0x00001000;
    header.endianness = 1;
    uint8_t bytes[kSerializedFileHeaderSize];
    WriteSerializedFileHeader(header, bytes);
    // Byte 16 holds the endianness 1, yet the numbers before it keep their most significant byte
    // first: 0x1000 is 0, 0, 0x10, 0.
    const uint8_t expected[kSerializedFileHeaderSize] = {1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 17,
                                                         0, 0, 0x10, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof(bytes)));

    SerializedFileHeader read;
    ReadSerializedFileHeader(bytes, read);
    EXPECT_EQ(header.metadataSize, read.metadataSize);
    EXPECT_EQ(header.fileSize, read.fileSize);
    EXPECT_EQ(header.version, read.version);
    EXPECT_EQ(header.dataOffset, read.dataOffset);
    EXPECT_EQ(header.endianness, read.endianness);
}

TEST(Serialize_SerializedFileFormat, HeaderAcceptanceRules)
{
    // what names the row in a failure message; the five header fields are followed by the number
    // of bytes really there.
    struct Case
    {
        const char* what;
        uint32_t metadataSize;
        uint32_t fileSize;
        uint32_t version;
        uint32_t dataOffset;
        uint8_t endianness;
        uint64_t available;
        int32_t expected;
    };
    // The base row is metadata 10, file 100, version 17, data offset 40. At the metadata limit, 20
    // + 81 = 101 runs past 100 bytes while 20 + 80 = 100 just fits; that second row also puts the
    // data offset at the very end, which is allowed. Version 18 with nonsense sizes must still
    // give the newer-version result, so the version has to be tested before them.
    const Case cases[] = {
        {"shorter than the header", 10, 100, 17, 40, 0, 19, kSerializedFileInvalid},
        {"metadata size marked invalid", 0xFFFFFFFFu, 100, 17, 40, 0, 100, kSerializedFileInvalid},
        {"version 1", 10, 100, 1, 40, 0, 100, kSerializedFileInvalid},
        {"version 18", 10, 100, 18, 40, 0, 100, kSerializedFileNewerVersion},
        {"version 18 even when its sizes are nonsense", 0, 0xFFFFFFFFu, 18, 0xFFFFFFFFu, 9, 20, kSerializedFileNewerVersion},
        {"version 17", 10, 100, 17, 40, 0, 100, kSerializedFileOpened},
        {"version 17 big-endian", 10, 100, 17, 40, 1, 100, kSerializedFileOpened},
        {"endianness byte 2", 10, 100, 17, 40, 2, 100, kSerializedFileInvalid},
        {"data offset past the end", 10, 100, 17, 101, 0, 100, kSerializedFileInvalid},
        {"file size beyond the bytes there", 10, 101, 17, 40, 0, 100, kSerializedFileInvalid},
        {"file size 0", 0, 0, 17, 0, 0, 100, kSerializedFileInvalid},
        {"file size marked invalid", 10, 0xFFFFFFFFu, 17, 40, 0, 0xFFFFFFFFFull, kSerializedFileInvalid},
        {"metadata running past the end", 81, 100, 17, 40, 0, 100, kSerializedFileInvalid},
        {"metadata exactly to the end", 80, 100, 17, 100, 0, 100, kSerializedFileOpened},
        {"version 8", 30, 100, 8, 0, 0, 100, kSerializedFileOpened},
        {"version 8 ignores data offset and endianness", 30, 100, 8, 5000, 7, 100, kSerializedFileOpened},
        {"version 8 without metadata", 0, 100, 8, 0, 0, 100, kSerializedFileInvalid},
        {"version 8 metadata larger than the file", 101, 100, 8, 0, 0, 100, kSerializedFileInvalid},
        {"version 8 file size beyond the bytes there", 30, 100, 8, 0, 0, 99, kSerializedFileInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileHeader header;
        header.metadataSize = c.metadataSize;
        header.fileSize = c.fileSize;
        header.version = c.version;
        header.dataOffset = c.dataOffset;
        header.endianness = c.endianness;
        const char* reason = nullptr;
        EXPECT_EQ(c.expected, CheckSerializedFileHeader(header, c.available, &reason));
        // A reason is set for invalid headers and no others: opened and newer files leave it null.
        EXPECT_EQ(c.expected == kSerializedFileInvalid, reason != nullptr);
    }
}

TEST(Serialize_SerializedFileFormat, ExternalReferencesStayInsideTheDataFolder)
{
    // Dots are refused only as a whole ".." component, so "a..b/c" and "..data" pass, as does
    // "./level0". The empty path is accepted too.
    const char* accepted[] = {"sharedassets0.assets", "library/quarn default resources", "Resources/unity/a.assets",
                              "archive:/CAB-1234/CAB-1234", "./level0", "a..b/c", "..data", ""};
    for (const char* path : accepted)
        EXPECT_TRUE(IsSafeExternalReferencePath(path)) << path;
    // Both separators count, and ".." is refused even where the path would not climb out, as in
    // "a/..".
    const char* refused[] = {"/etc/passwd", "\\\\server\\share", "../secret.assets", "data/../../x", "a/..",
                             "a\\..\\b", "C:\\x.assets", "c:/x", "~/x.assets", ".."};
    for (const char* path : refused)
        EXPECT_FALSE(IsSafeExternalReferencePath(path)) << path;
    EXPECT_FALSE(IsSafeExternalReferencePath(nullptr));
}

TEST(Serialize_SerializedFileFormat, CaseInsensitiveOrderFoldsASCIIOnly)
{
    EXPECT_EQ(0, CompareCaseInsensitiveASCII("Library/Quarn Default Resources", "library/quarn default resources"));
    EXPECT_LT(CompareCaseInsensitiveASCII("level", "LEVEL0"), 0);
    EXPECT_GT(CompareCaseInsensitiveASCII("b", "A"), 0);
    // Bytes above 127 compare unsigned and are not folded.
    EXPECT_GT(CompareCaseInsensitiveASCII("\xC3\x84", "z"), 0);
    // These are the UTF-8 forms of an upper and a lower case A with diaeresis; folding that knew
    // Unicode would call them equal.
    EXPECT_NE(0, CompareCaseInsensitiveASCII("\xC3\x84", "\xC3\xA4"));
    EXPECT_EQ("level0 and sharedassets", ToLowerCaseASCII("Level0 AND SharedAssets"));
}
