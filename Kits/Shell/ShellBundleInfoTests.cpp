// The bundle's information record read from its property list: what the
// reader takes, skips and refuses.
#include "Kits/Shell/ShellBundleInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Pairs in a vector, not a map, so the comparison also checks file order.
typedef std::vector<std::pair<std::string, std::string>> Values;

TEST(ShellKit_BundleInfo, TheTopLevelDictionarysTextValuesAreRead)
{
    // Mixes the kept strings with what must be passed over: a comment, an array with a nested
    // dict, and booleans, one of them with a space before its slash.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "  <!-- the version scripts read -->\n"
        "  <key>CFBundleShortVersionString</key>\n  <string>1.2 &lt;beta&gt;</string>\n"
        "  <key>UIRequiredDeviceCapabilities</key>\n  <array><string>armv7</string><dict><key>x</key><true/></dict></array>\n"
        "  <key>UIStatusBarHidden</key><true/>\n"
        "  <key>LSRequiresIPhoneOS</key><false />\n"
        "  <key>CFBundleVersion</key><string>17</string>\n"
        "  <key>Empty</key><string></string>\n"
        "</dict>\n</plist>\n";
    Values values;
    ASSERT_TRUE(ShellParseBundleInfo(text, values));
    // The array and the booleans are parsed but filtered out, being of other kinds, and the nested
    // key "x" does not surface. An empty <string></string> still counts as a value.
    EXPECT_EQ(values, (Values{{"CFBundleShortVersionString", "1.2 <beta>"}, {"CFBundleVersion", "17"}, {"Empty", ""}}));
}

TEST(ShellKit_BundleInfo, TextsThatAreNoPropertyListAreRefused)
{
    // Covers a wrong root, a missing key or value, texts that end too early, and nameless tags at
    // each place where the reader takes a tag: the root, the dictionary, an array and a skipped
    // element.
    const char* const refused[] = {
        "",
        "not xml at all",
        "<plist><array/></plist>",
        "<dict><key>a</key><string>b</string></dict>",
        "<plist><dict><key>a</key><string>unterminated",
        "<plist><dict><string>value without key</string></dict></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><key>a</key><array><string>x</string>",
        // Tags without a name, which once read past the tag's text.
        "</>",
        "<plist></>",
        "<plist><dict></></dict></plist>",
        "<plist><dict><key>a</key><array></></array></dict></plist>",
        "<plist><dict><key>a</key><data></></data></dict></plist>",
        "<plist><dict><key>a</key><string>b</string><//></dict></plist>",
        "<plist><dict><key>a</key><string>b</string><></dict></plist>",
    };
    for (const char* text : refused)
    {
        // Starts with an entry, so the reader is handed a list that is already in use.
        Values values{{"left", "over"}};
        EXPECT_FALSE(ShellParseBundleInfo(text, values)) << text;
    }
    Values empty;
    // An empty dictionary is accepted, unlike the texts above, and simply yields no values.
    EXPECT_TRUE(ShellParseBundleInfo("<plist version=\"1.0\"><dict/></plist>", empty));
    EXPECT_TRUE(empty.empty());
}
}  // namespace
