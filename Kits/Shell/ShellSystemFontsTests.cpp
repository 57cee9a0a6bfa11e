// The installed-font lookup over fontconfig, on a folder of fonts of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Kits/Shell/ShellSystemFonts.h"
#include "Kits/Shell/Testing/FontFolderFixture.h"

namespace
{
// Runs a table of requests against the fixture's folder and compares each answer with the file and
// names expected. The traits asked and the traits found are separate columns, because a family
// with few faces answers with what it has.
TEST(Shell_SystemFonts, MatchesFamilyAndTraitsAndReportsTheFacesOwnNames)
{
    // Has to stay in scope for the whole test, since the expected paths come from its folder.
    shelltest::FontFolderFixture fonts;
    struct Case
    {
        const char* family;
        bool bold, italic;
        const char* file;  // null: no match
        const char* familyName;
        bool matchedBold;
    };
    const Case cases[] = {
        {"DejaVu Sans", false, false, "DejaVuSans.ttf", "DejaVu Sans", false},
        {"DejaVu Sans", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans", true},
        {"dejavu sans", true, false, "DejaVuSans-Bold.ttf", "DejaVu Sans", true},
        // The only face of the family, whatever the traits asked.
        {"DejaVu Serif", true, true, "DejaVuSerif.ttf", "DejaVu Serif", false},
        {"Quarn Bitmap", false, false, "quarn-bitmap.bdf", "Quarn Bitmap", false},
        // The alias table: Arial's metrics are Liberation Sans's.
        {"Arial", false, false, "LiberationSans-Regular.ttf", "Liberation Sans", false},
        // A family name with a style in it is not a family.
        {"DejaVu Sans Bold", false, false, nullptr, "", false},
        {"No Such Family", false, false, nullptr, "", false},
        {"", false, false, nullptr, "", false},
    };
    // A null file marks a request that must come back empty; the remaining checks are then
    // skipped.
    for (const Case& c : cases)
    {
        // Names the family in a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.family);
        const ShellSystemFont found = ShellFindSystemFont(c.family, c.bold, c.italic);
        if (c.file == nullptr)
        {
            EXPECT_TRUE(found.path.empty());
            EXPECT_TRUE(found.familyName.empty());
            continue;
        }
        EXPECT_EQ(found.path, fonts.PathOf(c.file));
        EXPECT_EQ(found.familyName, c.familyName);
        EXPECT_EQ(found.bold, c.matchedBold);
        // Holds for every matched row, also for DejaVu Serif, which is asked for in italic but has
        // only an upright face here.
        EXPECT_FALSE(found.italic);
        EXPECT_FALSE(found.styleName.empty());
    }
    // Looks at the PostScript name and the style, which the table leaves out.
    const ShellSystemFont bold = ShellFindSystemFont("DejaVu Sans", true, false);
    EXPECT_EQ(bold.fontName, "DejaVuSans-Bold");
    EXPECT_EQ(bold.styleName, "Bold");
}

// Looks up the same family under two fixtures in turn. A configuration kept from the first would
// answer with the first folder's path, and both the equality and the inequality at the end would
// fail.
TEST(Shell_SystemFonts, ForgettingTheConfigurationReadsTheFontsNamedNow)
{
    // Declared outside the block so that the first path is still there to compare once its fixture
    // is gone.
    std::string first;
    {
        shelltest::FontFolderFixture fonts;
        first = ShellFindSystemFont("DejaVu Sans", false, false).path;
        EXPECT_EQ(first, fonts.PathOf("DejaVuSans.ttf"));
    }
    shelltest::FontFolderFixture other;
    EXPECT_EQ(ShellFindSystemFont("DejaVu Sans", false, false).path, other.PathOf("DejaVuSans.ttf"));
    EXPECT_NE(other.PathOf("DejaVuSans.ttf"), first);
}
}  // namespace

namespace
{
TEST(Shell_SystemFonts, AFaceWhosePathIsOver255BytesIsNotAnswered)
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in place, so the template must be a writable array and
    // not a literal.
    char pattern[] = "/tmp/quarn-deep-fonts-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    const std::string root = made;
    // A folder 255 bytes deep or more, holding the only DejaVu Sans Mono.
    std::string deep = root;
    // Each round adds 41 characters, a slash and 40 letters. The root has 28, so six rounds give
    // 274, and the file name takes the path further past 255. Splitting it into short components
    // keeps each within the file system's limit for a single name.
    while (deep.size() < 260)
        deep += "/" + std::string(40, 'd');
    // The overloads taking an error code report failure through it instead of throwing, so the
    // assertions can check each step.
    std::error_code error;
    fs::create_directories(deep, error);
    ASSERT_FALSE(error);
    fs::copy_file(std::string(shelltest::kDejaVuFolder) + "DejaVuSansMono.ttf", deep + "/DejaVuSansMono.ttf", error);
    ASSERT_FALSE(error);
    fs::copy_file(std::string(shelltest::kDejaVuFolder) + "DejaVuSans.ttf", root + "/DejaVuSans.ttf", error);
    ASSERT_FALSE(error);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before fontconfig reads it.
    std::ofstream(root + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                        << "<fontconfig>\n<dir>" << root << "</dir>\n<cachedir>" << root
                                        << "/cache</cachedir>\n</fontconfig>\n";
    const char* old = std::getenv("FONTCONFIG_FILE");
    // Copied because setenv may invalidate the text that getenv returned; afterwards the old
    // pointer is only compared with null.
    const std::string oldValue = old != nullptr ? old : "";
    setenv("FONTCONFIG_FILE", (root + "/fonts.conf").c_str(), 1);
    // Needed because a configuration loaded by an earlier lookup would otherwise still be in use.
    ShellForgetSystemFonts();

    const ShellSystemFont mono = ShellFindSystemFont("DejaVu Sans Mono", false, false);
    const ShellSystemFont sans = ShellFindSystemFont("DejaVu Sans", false, false);

    // The environment is put back before the results are checked; an unset variable is unset again
    // rather than left as an empty string.
    if (old != nullptr)
        setenv("FONTCONFIG_FILE", oldValue.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    // Drops the configuration that refers to the folder about to be removed, so later lookups load
    // the restored one.
    ShellForgetSystemFonts();
    fs::remove_all(root, error);

    // The empty answer: four empty strings and both flags false.
    EXPECT_EQ(mono.path, "");
    EXPECT_EQ(mono.fontName, "");
    EXPECT_EQ(mono.familyName, "");
    EXPECT_EQ(mono.styleName, "");
    EXPECT_FALSE(mono.bold);
    EXPECT_FALSE(mono.italic);
    // The shallow face of the same folder tree is answered.
    EXPECT_EQ(sans.path, root + "/DejaVuSans.ttf");
    // Shows that the empty answer above comes from the long path and not from a configuration that
    // failed to load.
    EXPECT_EQ(sans.fontName, "DejaVuSans");
}
}  // namespace
