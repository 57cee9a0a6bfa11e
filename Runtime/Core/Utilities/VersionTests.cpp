/*
 * Checks version parsing, ordering and the built-in engine version. A table drives the parser: a
 * row gives a text, the five expected numbers and the one log message a fault should produce, with
 * a LogCapture standing by to collect it. The remaining tests cover overflow, null text, the order
 * of parsed versions and the engine's own version string.
 */
#include "Runtime/Core/Utilities/Version.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
struct ParseCase
{
    const char* text;
    int major, minor, revision, releaseType, patch;
    const char* error; // expected log message, or null for none
};

// Text that ends early defaults to release type 2 (f), as in "3.1", while a fault leaves 0 there,
// as in "3-1". Digits after x are not read, so "6.2.7x4" has patch 0 and "3.1.2xjunk" logs
// nothing.
const ParseCase kParseCases[] = {
    {"5.0.0a1", 5, 0, 0, 0, 1, nullptr},
    {"6.2.7x4", 6, 2, 7, 4, 0, nullptr},
    {"3.1", 3, 1, 0, 2, 0, nullptr},
    {"3.1.2F2", 3, 1, 2, 2, 2, nullptr},
    {"3.1.2x9", 3, 1, 2, 4, 0, nullptr},
    {"3.1.2xjunk", 3, 1, 2, 4, 0, nullptr},
    {"3.1.2b7", 3, 1, 2, 1, 7, nullptr},
    {"3.1.2p3", 3, 1, 2, 3, 3, nullptr},
    {"3.1.2P3 trailing", 3, 1, 2, 3, 3, nullptr},
    {"12.34.56f78", 12, 34, 56, 2, 78, nullptr},
    {"3.", 3, 0, 0, 2, 0, nullptr},
    {"3.1.2f", 3, 1, 2, 2, 0, nullptr},
    {"", 0, 0, 0, 2, 0, nullptr},
    {"3-1", 3, 0, 0, 0, 0, "Invalid version provided - separator (.) or end of string expected, got -"},
    {"3.1.2q1", 3, 1, 2, 0, 0, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
    {"v3", 0, 0, 0, 0, 0, "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
    {"3.x", 3, 0, 0, 0, 0, "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
    {"3.1.2a?", 3, 1, 2, 0, 0, "Invalid version provided - number digit(0 - 9) or end of string expected, got ?"},
};
}

TEST(Core_Version, ParseTable)
{
    for (const ParseCase& c : kParseCases)
    {
        SCOPED_TRACE(c.text);
        // Must exist before Parse runs, or the message would be missed.
        LogCapture capture;
        EngineVersion v = EngineVersion::Parse(c.text);
        EXPECT_EQ(c.major, v.major);
        EXPECT_EQ(c.minor, v.minor);
        EXPECT_EQ(c.revision, v.revision);
        EXPECT_EQ(c.releaseType, v.releaseType);
        EXPECT_EQ(c.patch, v.patch);

        std::vector<std::string> messages = capture.Messages();
        if (c.error == nullptr)
        {
            EXPECT_TRUE(messages.empty());
        }
        else
        {
            // ASSERT rather than EXPECT, because messages[0] below needs an element to read.
            ASSERT_EQ(1u, messages.size());
            EXPECT_EQ(std::string(c.error), messages[0]);
            EXPECT_EQ(LogType_Error, capture.Types()[0]);
        }
    }
}

TEST(Core_Version, OverlongNumberSaturatesInsteadOfOverflowing)
{
    EngineVersion v = EngineVersion::Parse("99999999999999999999.1");
    // The surplus digits are still consumed, so parsing goes on to the separator and reads minor
    // 1.
    EXPECT_EQ(2147483647, v.major);
    EXPECT_EQ(1, v.minor);
}

TEST(Core_Version, NullTextParsesAsEmpty)
{
    EngineVersion v = EngineVersion::Parse(nullptr);
    EXPECT_EQ(EngineVersion::Parse(""), v);
}

TEST(Core_Version, OrderingComparesFieldsInOrder)
{
    // Each version is strictly less than the next.
    const char* ascending[] = {"3.1.2f1", "3.1.2p1", "3.1.2x1", "3.1.9f9", "3.2.0a1", "5.0.0a1", "5.0.0b1", "5.0.0b2", "6.2.7x4"};
    const int count = sizeof(ascending) / sizeof(ascending[0]);
    // Comparing all 81 pairs also covers the reverse order and equal versions, which must both
    // give false. The pair "3.1.9f9" and "3.2.0a1" shows a higher minor outweighing every later
    // field.
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < count; ++j)
        {
            SCOPED_TRACE(std::string(ascending[i]) + " vs " + ascending[j]);
            EXPECT_EQ(i < j, EngineVersion::Parse(ascending[i]) < EngineVersion::Parse(ascending[j]));
        }
    }
}

TEST(Core_Version, CurrentEngineVersion)
{
    EngineVersion v = GetCurrentEngineVersion();
    EXPECT_EQ(6, v.major);
    EXPECT_EQ(2, v.minor);
    EXPECT_EQ(7, v.revision);
    EXPECT_EQ(EngineVersion::kReleaseExperimental, v.releaseType);
    // The 4 of "x4" is dropped by the parser and survives only in the string.
    EXPECT_EQ(0, v.patch);
    EXPECT_STREQ("6.2.7x4", GetCurrentEngineVersionString());
}
