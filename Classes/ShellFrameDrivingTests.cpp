/*
 * Checks both frame driving functions against tables of inputs and expected answers, with plain
 * functions standing for what the device offers.
 */
#include "Classes/ShellFrameDriving.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Shell_FrameDriving, FrameIntervalFollowsTheTargetRate)
{
    // Rates that do not divide 60 pin the truncation: 45 gives 1.33 and so 1, 25 gives 2.4 and so
    // 2.
    const struct
    {
        int32_t rate;
        int32_t interval;
    } cases[] = {{-1, 1}, {0, 1}, {30, 2}, {45, 1}, {20, 3}, {120, 1}, {60, 1}, {25, 2}, {1, 60}};
    for (const auto& c : cases)
        EXPECT_EQ(ShellFrameIntervalForRate(c.rate), c.interval) << "rate " << c.rate;
}

namespace
{
bool OffersOpenGLESOnly(int32_t api) { return api == kShellApiOpenGLES3 || api == kShellApiOpenGLES2; }
bool OffersNothing(int32_t) { return false; }
}  // namespace

TEST(Shell_FrameDriving, ApiSelectionTakesTheFirstOfferedCodeInBuildOrder)
{
    const struct
    {
        std::vector<int> apis;
        bool (*offers)(int32_t);
        int32_t selected;
    } cases[] = {
        {{4, 3}, &OffersOpenGLESOnly, kShellApiOpenGLES3},   // no Metal on this device
        {{2, 3}, &OffersOpenGLESOnly, kShellApiOpenGLES2},   // build order wins
        {{7, 1, 3}, &OffersOpenGLESOnly, kShellApiOpenGLES3}, // unknown codes skipped
        {{4}, &OffersOpenGLESOnly, kShellApiNone},
        {{3, 2}, &OffersNothing, kShellApiNone},
        {{}, &OffersOpenGLESOnly, kShellApiNone},
    };
    // The empty list passes a count of 0, so its data pointer, which may be null, is not read.
    for (const auto& c : cases)
        EXPECT_EQ(ShellSelectRenderingAPI(c.apis.data(), static_cast<int>(c.apis.size()), c.offers), c.selected);
}
