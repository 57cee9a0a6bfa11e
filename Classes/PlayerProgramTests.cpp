#include "Classes/PlayerProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(Shell_PlayerProgram, TheWindowedHostNeedsADisplayGraphicsAndNoHeadlessRequest)
{
    struct Case
    {
        const char* quarnHost;
        const char* x11;
        const char* wayland;
        bool batchMode;
        PlayerHostKind host;
    };
    const Case cases[] = {
        {nullptr, ":1", nullptr, false, kPlayerHostWindowed},
        {nullptr, nullptr, "wayland-0", false, kPlayerHostWindowed},
        {"sdl", ":1", nullptr, false, kPlayerHostWindowed},
        {nullptr, nullptr, nullptr, false, kPlayerHostHeadless},
        {nullptr, "", "", false, kPlayerHostHeadless},
        {"headless", ":1", "wayland-0", false, kPlayerHostHeadless},
        {nullptr, ":1", nullptr, true, kPlayerHostHeadless},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChoosePlayerHost(c.quarnHost, c.x11, c.wayland, c.batchMode), c.host)
            << (c.quarnHost ? c.quarnHost : "-") << " " << (c.x11 ? c.x11 : "-") << " "
            << (c.wayland ? c.wayland : "-") << " " << c.batchMode;
    }
}

TEST(Shell_PlayerProgram, OptionsKeepSizesBothFrameLimitsAndTheFrameOutput)
{
    char program[] = "Quarn", frames[] = "-frames", five[] = "5", headless[] = "-headless-frames", ten[] = "10",
         width[] = "-screen-width", wide[] = "4096", height[] = "-screen-height", small[] = "64",
         output[] = "-frame-output", path[] = "out/frame%d.png";
    char* argv[] = {program, frames, five, headless, ten, width, wide, height, small, output, path};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerOptions(11, argv, options, error)) << error;
    EXPECT_EQ(options.frameLimit, 5);
    EXPECT_EQ(options.headlessFrameLimit, 10);
    EXPECT_EQ(options.width, 4096);
    EXPECT_EQ(options.height, 64);
    EXPECT_EQ(options.frameOutput, "out/frame%d.png");
    EXPECT_TRUE(options.widthGiven);
    EXPECT_TRUE(options.heightGiven);
}

TEST(Shell_PlayerProgram, HeadlessSizeTakesTheSettingsSidesTheCommandLineLeavesOpen)
{
    struct Case
    {
        const char* width;
        const char* height;
        int settingsWidth;
        int settingsHeight;
        int expectedWidth;
        int expectedHeight;
    };
    const Case cases[] = {
        {nullptr, nullptr, 128, 128, 128, 128},
        {"200", nullptr, 128, 96, 200, 96},
        {nullptr, "50", 128, 96, 128, 50},
        {"200", "50", 128, 96, 200, 50},
        // Settings sides out of range keep the defaults.
        {nullptr, nullptr, 0, -5, 320, 240},
        {nullptr, nullptr, 5000, 4096, 320, 4096},
        // The command line's sides at the ends of their range.
        {"1", "4096", 128, 96, 1, 4096},
    };
    for (const Case& c : cases)
    {
        char program[] = "Quarn", widthName[] = "-screen-width", heightName[] = "-screen-height";
        std::vector<char*> argv = {program};
        std::string width = c.width != nullptr ? c.width : "", height = c.height != nullptr ? c.height : "";
        if (c.width != nullptr)
        {
            argv.push_back(widthName);
            argv.push_back(width.data());
        }
        if (c.height != nullptr)
        {
            argv.push_back(heightName);
            argv.push_back(height.data());
        }
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
        int outWidth = 0, outHeight = 0;
        ChooseHeadlessScreenSize(options, c.settingsWidth, c.settingsHeight, outWidth, outHeight);
        EXPECT_EQ(outWidth, c.expectedWidth) << (c.width ? c.width : "-") << " " << c.settingsWidth;
        EXPECT_EQ(outHeight, c.expectedHeight) << (c.height ? c.height : "-") << " " << c.settingsHeight;
    }
}
}  // namespace
