/*
 * Pins down the path functions with tables of inputs and expected results, run row by row. The
 * rows concentrate on edges: empty text, leading, trailing and repeated separators, and dots in
 * directory names. Since many rows share one assertion, the failure message carries the input to
 * show which row broke.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
    // A row for functions of two strings. The pointers are turned into string views or compared as
    // text, so none may be null.
    struct TwoArgCase
    {
        const char* a;
        const char* b;
        const char* expected;
    };

    struct OneArgCase
    {
        const char* input;
        const char* expected;
    };
}

TEST(Core_PathNameUtility, JoinPathUsesExactlyOneSeparator)
{
    // The first four rows are the combinations of a separator on either side of the joint. An
    // empty argument adds no separator, and "/" joined with "/" stays "/" because b loses its only
    // character.
    const TwoArgCase cases[] = {
        { "a/", "/b", "a/b" },
        { "a", "b", "a/b" },
        { "a/", "b", "a/b" },
        { "a", "/b", "a/b" },
        { "", "b", "b" },
        { "a", "", "a" },
        { "", "", "" },
        { "/", "/", "/" },
        { "a//", "//b", "a///b" },  // only one separator is dropped
    };
    for (const TwoArgCase& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << "JoinPath(\"" << c.a << "\", \"" << c.b << "\")";
}

TEST(Core_PathNameUtility, AppendExtension)
{
    // An empty extension must not leave a trailing dot, while an empty path still gets one: ""
    // with "x" gives ".x".
    const TwoArgCase cases[] = {
        { "file", "txt", "file.txt" },
        { "file", "", "file" },
        { "dir/file.tar", "gz", "dir/file.tar.gz" },
        { "", "x", ".x" },
    };
    for (const TwoArgCase& c : cases)
        EXPECT_EQ(AppendExtension(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(Core_PathNameUtility, ExtensionsOnlyCountInTheLastComponent)
{
    // A leading dot has no special meaning, so ".hidden" has the extension "hidden". "file." and
    // "file" both give "", so this result alone cannot tell them apart.
    const OneArgCase extensions[] = {
        { "dir.x/file", "" },
        { "file.tar.gz", "gz" },
        { "file.", "" },
        { "file", "" },
        { "a/b.c", "c" },
        { ".hidden", "hidden" },
        { "", "" },
    };
    for (const OneArgCase& c : extensions)
        EXPECT_EQ(GetPathExtension(c.input), c.expected) << "GetPathExtension(\"" << c.input << "\")";

    // Here "file." and "file" do differ in handling: the first loses its dot, the second is
    // returned unchanged. Only the last extension goes, so "file.tar.gz" keeps ".tar".
    const OneArgCase removed[] = {
        { "dir.x/file", "dir.x/file" },
        { "file.tar.gz", "file.tar" },
        { "a/b.c", "a/b" },
        { "file", "file" },
        { "file.", "file" },
        { "", "" },
    };
    for (const OneArgCase& c : removed)
        EXPECT_EQ(RemoveExtension(c.input), c.expected) << "RemoveExtension(\"" << c.input << "\")";
}

TEST(Core_PathNameUtility, DeleteLastPathComponent)
{
    // "a/b/" loses its trailing "/" before "b" is removed, so the result is "a" and not "a/b".
    // "///" holds no component and gives "", whereas "//a" holds one and gives "/".
    const OneArgCase cases[] = {
        { "a/b/c", "a/b" },
        { "a/b/", "a" },
        { "a//b", "a" },
        { "/a", "/" },
        { "//a", "/" },
        { "/a/", "/" },
        { "a", "" },
        { "///", "" },
        { "", "" },
        { "/a/b", "/a" },
    };
    for (const OneArgCase& c : cases)
    {
        EXPECT_EQ(DeleteLastPathComponent(c.input), c.expected) << "DeleteLastPathComponent(\"" << c.input << "\")";
        // Both variants are held to the same table, because "/" is the only separator either of
        // them knows.
        EXPECT_EQ(DeleteLastPathComponentAnySeparator(c.input), c.expected) << c.input;
    }
}

TEST(Core_PathNameUtility, LastAndFirstComponents)
{
    // Text that ends in "/" has an empty last component.
    const OneArgCase last[] = {
        { "a/b/c", "c" },
        { "a/b/", "" },
        { "name", "name" },
        { "/", "" },
        { "", "" },
    };
    for (const OneArgCase& c : last)
        EXPECT_EQ(GetLastPathComponent(c.input), c.expected) << "GetLastPathComponent(\"" << c.input << "\")";

    // In "/a" the first component is the empty text before the slash, so "a" remains.
    const OneArgCase skipFirst[] = {
        { "a/b/c", "b/c" },
        { "/a", "a" },
        { "a", "" },
        { "a/", "" },
        { "", "" },
    };
    for (const OneArgCase& c : skipFirst)
        EXPECT_EQ(SkipFirstPathComponent(c.input), c.expected) << "SkipFirstPathComponent(\"" << c.input << "\")";
}

TEST(Core_PathNameUtility, RemoveLeadingSlash)
{
    // "/" and "//a" are the two shapes that keep their leading slash.
    const OneArgCase cases[] = {
        { "/", "/" },
        { "//a", "//a" },
        { "/a", "a" },
        { "/a/b", "a/b" },
        { "a", "a" },
        { "", "" },
    };
    for (const OneArgCase& c : cases)
        EXPECT_EQ(RemoveLeadingSlash(c.input), c.expected) << "RemoveLeadingSlash(\"" << c.input << "\")";
}

TEST(Core_PathNameUtility, ConvertBackslashesToSlashesInPlace)
{
    // With the escapes resolved the text is a\b\\c/d. Two adjacent backslashes become two slashes,
    // since nothing is collapsed.
    std::string text = "a\\b\\\\c/d";
    ConvertBackslashesToSlashes(text);
    EXPECT_EQ(text, "a/b//c/d");

    // An array rather than a pointer to a literal, because this overload writes into its argument.
    char buffer[] = "\\x\\";
    ConvertBackslashesToSlashes(buffer);
    EXPECT_STREQ(buffer, "/x/");
    // There is no result to compare: the call passes by returning without touching the null
    // pointer.
    ConvertBackslashesToSlashes(static_cast<char*>(nullptr));
}

TEST(Core_PathNameUtility, SkipPathPrefix)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool atStart;
        const char* expected;
    };
    const Case cases[] = {
        { "data//level0", "data", true, "level0" },
        { "xdata/level0", "data", true, "xdata/level0" },   // not at the start: text unchanged
        { "xdata/level0", "data", false, "level0" },
        { "a/data/b/data/c", "data", false, "b/data/c" },   // first occurrence
        { "//level0", "data", true, "level0" },             // not found, leading "/" still skipped
        { "other", "data", false, "other" },
        { "data", "data", true, "" },
    };
    for (const Case& c : cases)
    {
        const char* result = SkipPathPrefix(c.text, c.prefix, std::strlen(c.prefix), c.atStart);
        // ASSERT_NE leaves the test on null, so the checks after it work on a real pointer.
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, c.expected) << c.text << " / " << c.prefix << " atStart=" << c.atStart;
        EXPECT_GE(result, c.text);
    }

    // Only the first prefixLength characters of the prefix count.
    EXPECT_STREQ(SkipPathPrefix("dat/x", "data", 3, true), "x");
}
