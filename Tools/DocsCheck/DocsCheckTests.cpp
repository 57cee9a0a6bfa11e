/*
 * Tests the front page limits on text built in memory, the link check on a small tree written to a
 * temporary folder, and the anchor rule on single headings. Expected problems are mostly compared
 * by their beginning, so the tests fix the page, line and count but leave the rest of the wording
 * free. The number of problems is asserted before one is indexed, which also catches extra
 * reports.
 */
#include "Tools/DocsCheck/DocsCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;
using docscheck::CheckFrontPage;
using docscheck::CheckLinks;

// Only the first line carries the prefix; the others are indented by its width, as a list item's
// continuation would be. A prefix of four spaces therefore indents every line alike and gives a
// code block.
std::string Lines(int count, const std::string& prefix = "")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? prefix : std::string(prefix.size(), ' ')) + "words of line " + std::to_string(i + 1) + "\n";
    return text;
}

// Gives rows + 2 lines, counting the header and the separator.
std::string Table(int rows)
{
    std::string text = "| a | b |\n|---|---|\n";
    for (int i = 0; i < rows; ++i)
        text += "| row | " + std::to_string(i) + " |\n";
    return text;
}

TEST(DocsCheck_FrontPage, ASizeOverTwelveKilobytesIsNamed)
{
    // Each round adds 101 bytes, so the loop stops at 122 rounds and 12322 bytes. The blank line
    // after each row keeps every paragraph at one line, leaving the size as the sole problem. The
    // cut to exactly 12288 bytes shows that the limit itself is allowed.
    const std::string line(99, 'x');
    std::string text;
    while (text.size() <= docscheck::kFrontPageMaxBytes)
        text += line + "\n\n";
    const std::vector<std::string> problems = CheckFrontPage("README.md", text);
    ASSERT_EQ(problems.size(), 1u);
    const std::string expected = "README.md:1: " + std::to_string(text.size()) + " bytes, over the front page's 12288";
    EXPECT_EQ(problems[0].rfind(expected, 0), 0u) << problems[0];
    EXPECT_TRUE(CheckFrontPage("README.md", text.substr(0, docscheck::kFrontPageMaxBytes)).empty());
}

// A paragraph or list item of 9 lines (of 120 characters) is named by its
// first line; tables, code blocks and headings break paragraphs and do not
// count.
TEST(DocsCheck_FrontPage, AParagraphOverEightLinesIsNamedByItsFirstLine)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string problem;  // empty: none
    } cases[] = {
        {"eight lines", "# Title\n\n" + Lines(8), ""},
        {"nine lines", "# Title\n\n" + Lines(9),
         "README.md:3: a paragraph of 9 lines (at most 8): \"words of line 1\""},
        {"nine after a heading", "# Title\n" + Lines(9), "README.md:2: a paragraph of 9 lines"},
        {"two list items of five", "- " + Lines(5) + "- " + Lines(5), ""},
        {"a list item of nine", "- " + Lines(2) + "- " + Lines(9), "README.md:3: a paragraph of 9 lines"},
        {"a table of twelve rows", Table(10), ""},
        {"an indented code block", "Text:\n\n" + Lines(12, "    "), ""},
        {"a fenced code block", "```\n" + Lines(12) + "```\n", ""},
        {"split by a table", Lines(5) + "| a |\n" + Lines(5), ""},
        {"one line as long as nine", "# Title\n\n" + std::string(1000, 'x') + "\n" + std::string(80, 'y') + "\n",
         "README.md:3: a paragraph of 10 lines"},
    };
    for (const auto& c : cases)
    {
        const std::vector<std::string> problems = CheckFrontPage("README.md", c.text);
        if (c.problem.empty())
            EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems[0]);
        else
        {
            ASSERT_EQ(problems.size(), 1u) << c.name;
            EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << c.name << ": " << problems[0];
        }
    }
}

class DocsCheckLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/quarn-docs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "docs");
        // The comma in the second heading shows that punctuation is dropped from an anchor. The
        // link back needs a README.md, which the test writes before it checks this page.
        Write("docs/guide.md", "# Guide\n\n## The run command, in detail\n\nBack to the [README](../README.md).\n");
        // Only its existence is looked at, so the content need not be an image.
        Write("docs/frame.png", "png");
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code error;
        fs::remove_all(root, error);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // check reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

    fs::path root;
};

TEST_F(DocsCheckLinks, EveryRelativeLinkAndHeadingResolvesAndABrokenOneIsNamed)
{
    // Neither link to missing.md is reported: one sits in a code span, the other in an indented
    // block after a blank line. The site is skipped for its scheme, and docs/ resolves as a
    // folder.
    Write("README.md",
          "# Quarn\n\n![a frame](docs/frame.png)\n<img src=\"docs/frame.png\" width=\"384\">\n"
          "See [the guide](docs/guide.md), [its detail](docs/guide.md#the-run-command-in-detail), "
          "[this page](#quarn), [the site](https://example.org/none) and [docs](docs/).\n"
          "Code is not followed: `[x](missing.md)`.\n\n    [y](missing.md)\n");
    EXPECT_TRUE(CheckLinks(root, root / "README.md").empty());
    EXPECT_TRUE(CheckLinks(root, root / "docs" / "guide.md").empty());

    // Replaces the first page. "the-run-command" is only the start of a real anchor and must not
    // match, and frame.png exists under docs/ but not beside the README.
    Write("README.md",
          "# Quarn\n\n![a frame](docs/missing.png) and [old](docs/guide.md#the-run-command)\n"
          "<img src=\"frame.png\">\n");
    const std::vector<std::string> problems = CheckLinks(root, root / "README.md");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "README.md:3: the link to docs/missing.png does not resolve");
    EXPECT_EQ(problems[1], "README.md:3: the link to docs/guide.md#the-run-command names no heading of docs/guide.md");
    EXPECT_EQ(problems[2], "README.md:4: the link to frame.png does not resolve");
}

TEST(DocsCheck_Anchors, HeadingsBecomeGitHubAnchors)
{
    EXPECT_EQ(docscheck::HeadingAnchor("What is not built, or works only in part"),
              "what-is-not-built-or-works-only-in-part");
    // Backticks, parentheses and the slash vanish without a hyphen, so the two words around the
    // slash join.
    EXPECT_EQ(docscheck::HeadingAnchor("The `Animator` (Runtime/Animation)"), "the-animator-runtimeanimation");
    EXPECT_EQ(docscheck::HeadingAnchor("Two commands"), "two-commands");
}
}  // namespace
