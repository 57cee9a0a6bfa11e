// libFuzzer target for what the shell reads from the bundle at launch: the
// information record's property list (every value kind the shell reads)
// and the launch pictures and nibs (PNG). The first byte picks the reader:
// bit 0 clear, the property list; set, the PNG decoder.
//
// A property list is either refused or gives values whose string-only view
// is the string values in order; a picture is either refused (left empty)
// or has a positive size within the decoder's bounds and four bytes a pixel.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellBundleInfo.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
int WriteSeeds(const char* folder)
{
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>UIStatusBarHidden</key><true/>\n"
        "<key>UIStatusBarStyle</key><string>UIStatusBarStyleBlackOpaque</string>\n"
        "<key>UISupportedInterfaceOrientations</key><array><string>UIInterfaceOrientationPortrait</string>"
        "<dict><key>x</key><false/></dict></array>\n"
        "<key>Quarn_LoadingActivityIndicatorStyle</key><integer>2</integer>\n"
        "<key>UILaunchStoryboardName</key><string>LaunchScreen-iPhone</string>\n"
        "</dict>\n</plist>\n";
    std::vector<uint8_t> first(1, 0);
    first.insert(first.end(), plist.begin(), plist.end());
    int written = WriteSeedFile(std::string(folder) + "/seed-plist", first) ? 1 : 0;

    // A 3 x 2 picture written through libpng.
    const std::string path = std::string(folder) + "/picture.png";
    const uint8_t pixels[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                       9, 9, 9, 255,   200, 100, 50, 128, 1, 2, 3, 0};
    std::string error;
    ShellImage image;
    if (ShellWriteFramePNG(path.c_str(), pixels, 3, 2, &error))
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> seed(1, 1);
        uint8_t buffer[4096];
        size_t got = 0;
        while (file != nullptr && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            seed.insert(seed.end(), buffer, buffer + got);
        if (file != nullptr)
            std::fclose(file);
        std::remove(path.c_str());
        written += WriteSeedFile(std::string(folder) + "/seed-png", seed) ? 1 : 0;
    }
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    if ((data[0] & 1) == 0)
    {
        const std::string text(reinterpret_cast<const char*>(body), length);
        std::vector<std::pair<std::string, ShellBundleInfoValue>> values;
        std::vector<std::pair<std::string, std::string>> strings;
        const bool read = ShellParseBundleInfoValues(text, values);
        if (read != ShellParseBundleInfo(text, strings))
            Fail("the two readers disagree on the record");
        if (!read)
            return 0;
        size_t next = 0;
        for (const auto& entry : values)
        {
            if (entry.second.kind != ShellBundleInfoValue::kString)
                continue;
            if (next >= strings.size() || strings[next].first != entry.first ||
                strings[next].second != entry.second.text)
                Fail("the string values differ");
            ++next;
        }
        if (next != strings.size())
            Fail("a string value is missing");
        return 0;
    }
    ShellImage image;
    if (!ShellDecodePNG(body, length, image))
    {
        if (!image.IsEmpty() || !image.rgba.empty())
            Fail("a refused picture is not empty");
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        Fail("the picture's size and pixels disagree");
    return 0;
}
