// What the shell's open-URL request takes as a URL.
#include "Kits/Shell/ShellOpenURL.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Two tables drive the check, and a failing entry is printed with the failure, so a new rule needs
// only a new row.
TEST(ShellKit_OpenURL, OnlyAbsoluteURLsOfTheStandardsCharactersAreOpenable)
{
    // The fifth entry packs the rarer rules together: "+", "." and "-" inside a scheme, and
    // escapes with digits and a lower-case hex letter. No entry is required to have "//" after the
    // colon.
    const char* const openable[] = {
        "https://example.org/",
        "http://example.org:8080/a/b?c=d&e=f#g",
        "mailto:team@example.org",
        "itms-apps://itunes.example.com/app/id1?mt=8",
        "x+y.z-w:%41%7e",
        "tel:+1-555-0100",
        "quarn:!$&'()*+,;=[]~",
    };
    // Near misses, each breaking one rule: "%4" is an escape cut short, "%g0" has a digit that is
    // not hexadecimal, and "\xC3\xA9" is a raw non-ASCII letter that would have to be written as
    // "%C3%A9".
    const char* const refused[] = {
        nullptr,
        "",
        ":nothing",
        "1abc:x",
        "no scheme here",
        "example.org/path",
        "https://example.org/a b",
        "https://example.org/tab\t",
        "https://example.org/\"q\"",
        "https://example.org/<x>",
        "https://example.org/%4",
        "https://example.org/%g0",
        "https://example.org/\xC3\xA9",
        "https://example.org/`id`",
        "https://example.org/a|b",
        "https://example.org/back\\slash",
    };
    for (const char* url : openable)
        EXPECT_TRUE(ShellIsOpenableURL(url)) << url;
    for (const char* url : refused)
        EXPECT_FALSE(ShellIsOpenableURL(url)) << (url != nullptr ? url : "(null)");
}

TEST(ShellKit_OpenURL, OpenedURLsAreRecordedInOrderAndTheRecordCanBeCleared)
{
    ShellClearOpenedURLs();
    // With no opener installed nothing is launched on the desktop, while recording goes on as
    // usual.
    const ShellURLOpener previous = ShellSetURLOpener(nullptr);
    ShellOpenURL("https://a.example/");
    ShellOpenURL("not a url");
    ShellOpenURL("https://b.example/");
    EXPECT_EQ(ShellGetOpenedURLs(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    ShellClearOpenedURLs();
    EXPECT_TRUE(ShellGetOpenedURLs().empty());
    ShellSetURLOpener(previous);
}
TEST(ShellKit_OpenURL, OnlyWebAddressesAreOpenedOtherSchemesAreRefusedWithAnError)
{
    ShellClearOpenedURLs();
    const ShellURLOpener previous = ShellSetURLOpener(nullptr);
    {
        LogCapture log;
        for (const char* url : {"mailto:team@example.org", "file:///etc/passwd", "javascript:alert(1)", "tel:+1-555-0100",
                                "httpx://example.org/", "ftp://example.org/"})
            ShellOpenURL(url);
        // Stops the test here on a wrong count, since the next checks index the second entry.
        ASSERT_EQ(log.Entries().size(), 6u);
        EXPECT_EQ(log.Entries()[1].type, LogType_Error);
        // The second entry belongs to the file URL, so its message must name that scheme in
        // quotes.
        EXPECT_NE(log.Entries()[1].message.find("'file'"), std::string::npos) << log.Entries()[1].message;
    }
    EXPECT_TRUE(ShellGetOpenedURLs().empty());
    ShellOpenURL("HTTPS://example.org/a");
    ShellOpenURL("http://example.org/b");
    // The record keeps the text as it was given: the upper-case scheme is accepted but not
    // lowered.
    EXPECT_EQ(ShellGetOpenedURLs(), (std::vector<std::string>{"HTTPS://example.org/a", "http://example.org/b"}));
    EXPECT_FALSE(ShellIsWebURL("mailto:x@example.org"));
    EXPECT_TRUE(ShellIsWebURL("https://example.org/"));
    ShellClearOpenedURLs();
    ShellSetURLOpener(previous);
}
}  // namespace
