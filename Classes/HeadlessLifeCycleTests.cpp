// The headless host's touch script as the player reads it from text.
#include "Classes/HeadlessLifeCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(Shell_HeadlessTouchScript, StepsAreReadInOrderAndBadTextAddsNothing)
{
    std::vector<HeadlessTouchStep> steps;
    std::string error;
    ASSERT_TRUE(HeadlessLifeCycle::ParseTouchScript("  3:began:32:96.5  4:stationary:32:96.5 5:ended:40:90 ", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].frame, 3);
    EXPECT_EQ(steps[0].change.phase, kShellTouchBegan);
    EXPECT_EQ(steps[0].change.x, 32.0f);
    EXPECT_EQ(steps[0].change.y, 96.5f);
    EXPECT_EQ(steps[0].change.id, 1);
    EXPECT_EQ(steps[1].change.phase, kShellTouchStationary);
    EXPECT_EQ(steps[2].frame, 5);
    EXPECT_EQ(steps[2].change.phase, kShellTouchEnded);
    EXPECT_EQ(steps[2].change.x, 40.0f);
    ASSERT_TRUE(HeadlessLifeCycle::ParseTouchScript("", steps, error));
    EXPECT_EQ(steps.size(), 3u);

    struct Case
    {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"1:began:1:1 2:lifted:1:1", "unknown touch phase \"lifted\" in \"2:lifted:1:1\""},
                          Case{"0:began:1:1", "a touch step is not frame:phase:x:y with a frame from 1: \"0:began:1:1\""},
                          Case{"1:began:1", "a touch step is not frame:phase:x:y with a frame from 1: \"1:began:1\""},
                          Case{"1:began:1:1x", "a touch step is not frame:phase:x:y with a frame from 1: \"1:began:1:1x\""},
                          Case{"1:ended:nan:1", "a touch step is not frame:phase:x:y with a frame from 1: \"1:ended:nan:1\""}})
    {
        SCOPED_TRACE(c.text);
        std::vector<HeadlessTouchStep> none;
        std::string reason;
        EXPECT_FALSE(HeadlessLifeCycle::ParseTouchScript(c.text, none, reason));
        EXPECT_EQ(reason, c.error);
        EXPECT_TRUE(none.empty());
    }
}
}  // namespace
