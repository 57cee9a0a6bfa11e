#include "Classes/PlayerProgram.h"

#include <gtest/gtest.h>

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

TEST(Shell_PlayerProgram, OptionsKeepSizesInRangeBothFrameLimitsAndTheFrameOutput)
{
    char program[] = "Quarn", frames[] = "-frames", five[] = "5", headless[] = "-headless-frames", ten[] = "10",
         width[] = "-screen-width", huge[] = "100000", height[] = "-screen-height", small[] = "64",
         output[] = "-frame-output", path[] = "out/frame%d.png";
    char* argv[] = {program, frames, five, headless, ten, width, huge, height, small, output, path};
    const PlayerOptions options = ReadPlayerOptions(11, argv);
    EXPECT_EQ(options.frameLimit, 5);
    EXPECT_EQ(options.headlessFrameLimit, 10);
    EXPECT_EQ(options.width, 320) << "a width beyond 4096 keeps the default";
    EXPECT_EQ(options.height, 64);
    EXPECT_EQ(options.frameOutput, "out/frame%d.png");
}
}  // namespace
