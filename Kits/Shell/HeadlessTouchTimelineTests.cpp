// The touch timeline file of a headless run: its steps in order, and each
// kind of refusal with the line it names and nothing kept.
#include "Kits/Shell/HeadlessTouchTimeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Passes the length along with the bytes, so a NUL inside the text reaches the parser instead of
// ending the text.
bool Parse(const std::string& text, std::vector<HeadlessTimelineStep>& steps, std::string& error)
{
    return ParseHeadlessTouchTimeline(text.data(), text.size(), kHeadlessTimelineFingers, steps, error);
}

TEST(Shell_TouchTimeline, StepsAreReadInOrderWithTheirLinesFingersAndPhases)
{
    // Mixes the accepted forms in one text: a comment, a blank line, a CRLF end, commas, a tab,
    // spaces around the fields and a last line without an end.
    const std::string text =
        "# a double tap, then a held touch\n"
        "\n"
        "12 1 began 200 96\r\n"
        "13,1,ended,200,96\n"
        "  16\t1 began 200.5 96   \n"
        "16 2 began 10 10\n"
        "17 1 ended 200.5 96\n"
        "40 2 moved 0 191.75\n"
        "41 2 stationary 0 191.75\n"
        "42 2 cancelled 0 191.75";  // no line end at the end
    std::vector<HeadlessTimelineStep> steps;
    std::string error;
    ASSERT_TRUE(Parse(text, steps, error)) << error;
    ASSERT_EQ(steps.size(), 8u);
    const struct
    {
        int line, frame, finger, phase;
        float x, y;
    } expected[] = {
        {3, 12, 1, kShellTouchBegan, 200.0f, 96.0f},       {4, 13, 1, kShellTouchEnded, 200.0f, 96.0f},
        {5, 16, 1, kShellTouchBegan, 200.5f, 96.0f},       {6, 16, 2, kShellTouchBegan, 10.0f, 10.0f},
        {7, 17, 1, kShellTouchEnded, 200.5f, 96.0f},       {8, 40, 2, kShellTouchMoved, 0.0f, 191.75f},
        {9, 41, 2, kShellTouchStationary, 0.0f, 191.75f}, {10, 42, 2, kShellTouchCancelled, 0.0f, 191.75f},
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].line, expected[i].line);
        EXPECT_EQ(steps[i].step.frame, expected[i].frame);
        EXPECT_EQ(steps[i].step.change.id, expected[i].finger);
        EXPECT_EQ(steps[i].step.change.phase, expected[i].phase);
        // Exact comparison works here, as 200.5 and 191.75 have exact float values.
        EXPECT_EQ(steps[i].step.change.x, expected[i].x);
        EXPECT_EQ(steps[i].step.change.y, expected[i].y);
        // The same division in double as the parser's, so the results are equal to the last bit.
        EXPECT_EQ(steps[i].step.change.timestamp, expected[i].frame / 60.0);
    }
    EXPECT_TRUE(CheckHeadlessTouchTimelineBounds(steps, 256.0f, 192.0f, error)) << error;
    std::vector<HeadlessTimelineStep> none;
    // Text without any step is a success with an empty list, not a refusal.
    ASSERT_TRUE(Parse("# nothing\n\n", none, error));
    EXPECT_TRUE(none.empty());
}

TEST(Shell_TouchTimeline, BadLinesPhasesOrderFingersAndPointsAreRefusedWithTheirLine)
{
    // The text is a std::string because the last case holds a NUL, which a plain C string would
    // end at. Its explicit length of 27 is 14 bytes for the first line and 13 for the second,
    // without the final line end.
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"1 1 began 5 5\n2 1 ended 5\n", "line 2: a step is \"frame finger phase x y\", not \"2 1 ended 5\""},
        {"1 1 began 5 5 9\n", "line 1: a step is \"frame finger phase x y\", not \"1 1 began 5 5 9\""},
        {"0 1 began 5 5\n", "line 1: the frame \"0\" is not a whole number from 1"},
        {"x 1 began 5 5\n", "line 1: the frame \"x\" is not a whole number from 1"},
        {"3000000000 1 began 5 5\n", "line 1: the frame \"3000000000\" is not a whole number from 1"},
        {"1 1 began 5 5\n1 1 lifted 5 5\n",
         "line 2: unknown touch phase \"lifted\" (began, moved, stationary, ended or cancelled)"},
        {"1 1 began 5 5\n1 1 Began 5 5\n",
         "line 2: unknown touch phase \"Began\" (began, moved, stationary, ended or cancelled)"},
        {"7 1 began 5 5\n\n# later\n3 1 ended 5 5\n", "line 4: frame 3 comes after frame 7 of line 1"},
        {"1 11 began 5 5\n", "line 1: the finger \"11\" is not from 1 to the 10 fingers tracked"},
        {"1 0 began 5 5\n", "line 1: the finger \"0\" is not from 1 to the 10 fingers tracked"},
        {"1 -1 began 5 5\n", "line 1: the finger \"-1\" is not from 1 to the 10 fingers tracked"},
        {"1 1 began nan 5\n", "line 1: the point \"nan 5\" is not two finite numbers of pixels"},
        {"1 1 began 5 1e40\n", "line 1: the point \"5 1e40\" is not two finite numbers of pixels"},
        {"1 1 began 5 5x\n", "line 1: the point \"5 5x\" is not two finite numbers of pixels"},
        {std::string("1 1 began 5 5\n2 1 ended \0 5\n", 27), "line 2: the line holds a NUL byte"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts with one element, so the size afterwards shows both that the caller's list is not
        // cleared and that good lines before the bad one, as in "1 1 began 5 5", are not added.
        std::vector<HeadlessTimelineStep> steps(1);
        std::string error;
        EXPECT_FALSE(Parse(c.text, steps, error));
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(steps.size(), 1u) << "nothing appended";
    }

    // Off the screen: x and y from 0 to below the screen's sides.
    const struct
    {
        const char* text;
        const char* error;  // null: on the screen
    } points[] = {
        {"1 1 began 0 0\n2 1 ended 255.9 191.9\n", nullptr},
        {"1 1 began 0 0\n2 1 ended 256 10\n", "line 2: the point (256, 10) is off the 256 x 192 screen"},
        {"1 1 began 10 192\n", "line 1: the point (10, 192) is off the 256 x 192 screen"},
        {"1 1 began -0.5 3\n", "line 1: the point (-0.5, 3) is off the 256 x 192 screen"},
        {"1 1 began 3 -1\n", "line 1: the point (3, -1) is off the 256 x 192 screen"},
    };
    for (const auto& p : points)
    {
        SCOPED_TRACE(p.text);
        std::vector<HeadlessTimelineStep> steps;
        std::string error;
        // Parsing has to succeed for these points, negative ones included: the parser knows no
        // screen size, and only the bounds check refuses them.
        ASSERT_TRUE(Parse(p.text, steps, error)) << error;
        // The check must return true exactly for the case without a message.
        EXPECT_EQ(CheckHeadlessTouchTimelineBounds(steps, 256.0f, 192.0f, error), p.error == nullptr);
        // On success the string is not compared, since the case has no text to hold against it.
        if (p.error != nullptr)
        {
            EXPECT_EQ(error, p.error);
        }
    }
}

TEST(Shell_TouchTimeline, AFileIsReadWholeAndAMissingOrOversizedOneIsRefused)
{
    char pattern[] = "/tmp/quarn-timeline-XXXXXX";
    // mkstemp creates the file and opens it. The descriptor is closed at once because the test
    // writes through stdio, while the file stays and keeps the name taken.
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const std::string path = pattern;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("5 1 began 1 2\n6 1 ended 1 2\n", file);
    std::fclose(file);
    std::vector<HeadlessTimelineStep> steps;
    std::string error;
    ASSERT_TRUE(ReadHeadlessTouchTimeline(path.c_str(), kHeadlessTimelineFingers, steps, error)) << error;
    EXPECT_EQ(steps.size(), 2u);

    // Opening with "wb" empties the file, so the two steps from before are gone.
    file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string comment(1000, '#');
    // Each pass writes 1001 bytes, and the loop ends after 1048 passes with 1049048 bytes, just
    // over the limit of 1048576. As the content is only comments, it would parse without error if
    // it were read, so the refusal can come only from the size.
    for (size_t written = 0; written <= kHeadlessTimelineMaxBytes; written += comment.size() + 1)
        std::fprintf(file, "%s\n", comment.c_str());
    std::fclose(file);
    std::vector<HeadlessTimelineStep> none;
    EXPECT_FALSE(ReadHeadlessTouchTimeline(path.c_str(), kHeadlessTimelineFingers, none, error));
    EXPECT_EQ(error, "the file is larger than 1048576 bytes");
    // The list was empty before the call, so this shows that a refused file adds no steps.
    EXPECT_TRUE(none.empty());
    std::remove(path.c_str());
    // With the file removed, the same path now fails at opening, and the message carries the
    // system's text for a missing file in place of the size message left in the string.
    EXPECT_FALSE(ReadHeadlessTouchTimeline(path.c_str(), kHeadlessTimelineFingers, none, error));
    EXPECT_EQ(error, "the file cannot be read (No such file or directory)");
}
}  // namespace
