/*
 * Runs the player's option parser, its usage text and its raster thread rules against tables of
 * cases. Most tests give each row a fresh PlayerOptions, parse the row through the Parse helper
 * and compare whole messages or values, so a reworded error fails here too. The two listing tests
 * walk PlayerOptionTable itself: a new option must appear in the usage text and in docs/running.md
 * before they pass. The test of the screen's size changes LP_NUM_THREADS for the whole process and
 * puts it back at its end.
 */
#include "Classes/PlayerOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Takes the arguments by value because the argv pointers lead into these very strings, which live
// only until the call returns.
bool Parse(std::vector<std::string> arguments, PlayerOptions& options, std::string& error)
{
    // The parser starts after the program's name, so slot 0 must be filled. This comes before any
    // pointer is taken, since inserting moves the strings.
    arguments.insert(arguments.begin(), "Quarn");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The vector has no closing null pointer: the count alone marks the end of the arguments.
    return ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(Shell_PlayerOptions, BadValuesAreRefusedWithTheOptionAndItsRange)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The frame limit is an int, so 2147483648 is the first number too large, and the 23-digit one
    // exceeds 64 bits as well; both must give the same message. "-1" counts as a value out of
    // range, while "-batchmode" in the same place means that the value is missing. The "5" after
    // "-batchmode" is refused because a flag takes no value.
    const Case cases[] = {
        {{"-frames", "-1"}, "-frames does not take '-1'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "0"}, "-frames does not take '0'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "abc"}, "-frames does not take 'abc'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "1e12"}, "-frames does not take '1e12'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "2147483648"},
         "-frames does not take '2147483648'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "99999999999999999999999"},
         "-frames does not take '99999999999999999999999'; it takes a whole number from 1 to 2147483647"},
        {{"-frames", ""}, "-frames does not take ''; it takes a whole number from 1 to 2147483647"},
        {{"-frames"}, "-frames lacks its value; it takes a whole number from 1 to 2147483647"},
        {{"-frames", "-batchmode"}, "-frames lacks its value; it takes a whole number from 1 to 2147483647"},
        {{"-headless-frames", "5x"},
         "-headless-frames does not take '5x'; it takes a whole number from 1 to 2147483647"},
        {{"-screen-width", "0"}, "-screen-width does not take '0'; it takes a whole number from 1 to 4096"},
        {{"-screen-width", "-1"}, "-screen-width does not take '-1'; it takes a whole number from 1 to 4096"},
        {{"-screen-height", "100000"},
         "-screen-height does not take '100000'; it takes a whole number from 1 to 4096"},
        {{"-frame-every", "0"}, "-frame-every does not take '0'; it takes a whole number from 1 to 1000"},
        {{"-frame-every", "1001"}, "-frame-every does not take '1001'; it takes a whole number from 1 to 1000"},
        {{"-frame-every"}, "-frame-every lacks its value; it takes a whole number from 1 to 1000"},
        {{"-frame-output"}, "-frame-output lacks its value; it takes a path"},
        {{"-frame-output", ""}, "-frame-output has an empty value; it takes a path"},
        {{"-frame", "5"}, "unknown option '-frame'"},
        {{"--frames", "5"}, "unknown option '--frames'"},
        {{"-batchmode", "5"}, "unexpected argument '5'"},
    };
    for (const Case& c : cases)
    {
        PlayerOptions options;
        // 77 is neither the default 0 nor a number in the table, so both a reset and a
        // half-finished write would show.
        options.frameLimit = 77;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(options.frameLimit, 77) << "a refused command line leaves the options as they were";
    }
}

// One long command line covers several rules at once, and an empty one then shows the defaults.
TEST(Shell_PlayerOptions, OptionsMatchIgnoringCaseTheLaterOneHoldsAndEngineOptionsPass)
{
    PlayerOptions options;
    std::string error;
    // "-frames" comes twice in different case, and "+7" shows that a plus sign is accepted. "Full"
    // passes because it belongs to the engine option before it, and a lone "-" is taken as a path.
    ASSERT_TRUE(Parse({"-FRAMES", "3", "-batchmode", "-stackTraceLogType", "Full", "-frames", "+7",
                       "-force-gfx-direct", "-frame-output", "-", "-Screen-Width", "1", "-Frame-Every", "10"},
                      options, error))
        << error;
    EXPECT_EQ(options.frameLimit, 7);
    EXPECT_EQ(options.frameOutput, "-");
    EXPECT_EQ(options.frameEvery, 10);
    EXPECT_EQ(options.width, 1);
    EXPECT_TRUE(options.widthGiven);
    // Only the width was named. ChooseHeadlessScreenSize decides each side by its own flag, so
    // naming one side must not mark the other.
    EXPECT_FALSE(options.heightGiven);
    EXPECT_EQ(options.height, 240);

    PlayerOptions none;
    ASSERT_TRUE(Parse({}, none, error));
    EXPECT_EQ(none.frameLimit, 0);
    EXPECT_EQ(none.headlessFrameLimit, 0);
    EXPECT_TRUE(none.frameOutput.empty());
    EXPECT_EQ(none.frameEvery, 1) << "every shown frame by default";
}

TEST(Shell_PlayerOptions, TheRasterThreadsComeFromTheOptionElseTheEnvironmentElseTheDefault)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* environment;
        const char* value;
    };
    // An empty result means that the variable is to be left alone. A variable set to "" counts as
    // set, so it gives the same result as "7"; only null brings the default 2. An explicit 0 is a
    // real count and must not be mistaken for an option that was not given.
    const Case cases[] = {
        {{}, nullptr, "2"},
        {{}, "7", ""},
        {{}, "", ""},
        {{"-raster-threads", "0"}, nullptr, "0"},
        {{"-raster-threads", "32"}, "7", "32"},
        {{"-Raster-Threads", "5", "-raster-threads", "3"}, nullptr, "3"},
    };
    for (const Case& c : cases)
    {
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
        EXPECT_EQ(PlayerRasterThreadsValue(options, c.environment), c.value)
            << (c.arguments.empty() ? std::string("no option") : c.arguments.back()) << ", environment "
            << (c.environment != nullptr ? c.environment : "unset");
    }
    // -1 and 33 lie just outside the range at either end.
    for (const char* refused : {"-1", "33", "two"})
    {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse({"-raster-threads", refused}, options, error));
        EXPECT_EQ(error, std::string("-raster-threads does not take '") + refused +
                             "'; it takes a whole number from 0 to 32");
    }
}

TEST(Shell_PlayerOptions, TheDefaultRasterThreadsFollowTheScreensSizeOnceItIsKnown)
{
    struct Case
    {
        std::vector<std::string> arguments;
        // LP_NUM_THREADS before the run (null: unset).
        const char* environment;
        int width, height;
        // PlayerRasterThreadsForSize, then LP_NUM_THREADS once the size is applied.
        int forSize;
        const char* applied;
    };
    // The limit is 480 * 320 = 153600 pixels and includes that number: 481 x 320 has 153920 and
    // gets the default 2. Only the product matters, so 320 x 480 behaves like 480 x 320.
    // PlayerRasterThreadsForSize looks at neither the environment nor whether the option was
    // given: "-raster-threads 2" at 128 x 128 gives 0 there, yet the variable stays "2" because
    // the applying function checks who chose the count.
    const Case cases[] = {
        {{}, nullptr, 128, 128, 0, "0"},
        {{}, nullptr, 480, 320, 0, "0"},
        {{}, nullptr, 320, 480, 0, "0"},
        {{}, nullptr, 481, 320, 2, "2"},
        {{}, nullptr, 960, 640, 2, "2"},
        {{}, nullptr, 1024, 768, 2, "2"},
        {{}, nullptr, 0, 0, 0, "0"},
        // The user's environment and the command line keep their count.
        {{}, "7", 128, 128, 0, "7"},
        {{"-raster-threads", "2"}, nullptr, 128, 128, 0, "2"},
        {{"-raster-threads", "0"}, nullptr, 1024, 768, 0, "0"},
        {{"-raster-threads", "4"}, "1", 1024, 768, 4, "4"},
    };
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied at once, as setenv and unsetenv may invalidate the text getenv returned. Afterwards
    // `before` serves only to tell unset from empty.
    const std::string saved = before != nullptr ? before : "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.arguments.empty() ? std::string("no option") : c.arguments.back())
                                        << ", environment " << (c.environment != nullptr ? c.environment : "unset")
                                        << ", " << c.width << " x " << c.height);
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.arguments, options, error)) << error;
        EXPECT_EQ(PlayerRasterThreadsForSize(options, c.width, c.height), c.forSize);
        // The row before left its own count in the variable, so it is set or removed anew, and
        // before the apply calls, which depend on it.
        if (c.environment != nullptr)
            setenv("LP_NUM_THREADS", c.environment, 1);
        else
            unsetenv("LP_NUM_THREADS");
        ApplyPlayerRasterThreads(options);
        ApplyPlayerRasterThreadsForSize(options, c.width, c.height);
        const char* applied = std::getenv("LP_NUM_THREADS");
        ASSERT_NE(applied, nullptr);
        EXPECT_STREQ(applied, c.applied);
        // A second size (a run after this one in the process) follows the
        // count written for the first.
        ApplyPlayerRasterThreadsForSize(options, 2048, 1536);
        // 2048 x 1536 is far above the limit, so a row that had dropped to "0" by default must
        // return to "2". This shows that the count written for the first size is not mistaken for
        // the user's own setting.
        EXPECT_STREQ(std::getenv("LP_NUM_THREADS"),
                     c.environment == nullptr && !options.rasterThreadsGiven ? "2" : c.applied);
    }
    if (before != nullptr)
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}

// Names are matched whole: "-help" with one dash and "-hh" are unknown options, not spellings of
// "-h".
TEST(Shell_PlayerOptions, HelpIsAskedForWithHOrDoubleDashHelpAndNothingElse)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool parses;
        bool help;
    };
    const Case cases[] = {
        {{"-h"}, true, true},
        {{"--help"}, true, true},
        {{"--HELP"}, true, true},
        {{"-frames", "3", "-h"}, true, true},
        {{"-help"}, false, false},
        {{"-hh"}, false, false},
        {{"-batchmode"}, true, false},
    };
    for (const Case& c : cases)
    {
        PlayerOptions options;
        std::string error;
        EXPECT_EQ(Parse(c.arguments, options, error), c.parses) << c.arguments[0] << ": " << error;
        // For the refused rows this also holds that a failed parse leaves `help` false.
        EXPECT_EQ(options.help, c.help) << c.arguments[0];
    }
}

TEST(Shell_PlayerOptions, TheUsageTextNamesEveryOptionWithItsRange)
{
    const std::string usage = PlayerUsageText();
    for (const PlayerOptionInfo& option : PlayerOptionTable())
    {
        // With the value name "N", the option "frames" is looked up as "  -frames N ". The closing
        // space keeps a longer name with the same beginning from matching.
        std::string head = std::string("  -") + option.name;
        if (option.valueName[0] != '\0')
            head += std::string(" ") + option.valueName;
        EXPECT_NE(usage.find(head + " "), std::string::npos) << head;
        if (option.value == PlayerOptionValue::kWholeNumber)
            EXPECT_NE(usage.find(DescribePlayerOptionValue(option)), std::string::npos) << option.name;
    }
    EXPECT_NE(usage.find("Exit status:"), std::string::npos);
}

// The options table of docs/running.md: rows starting "| `-" whose first
// cell is the option with its value and whose second cell states what it
// accepts.
TEST(Shell_PlayerOptions, TheRunningPageListsEveryOptionWithItsValues)
{
    std::ifstream file(std::filesystem::path(QUARN_SOURCE_DIR) / "docs" / "running.md");
    ASSERT_TRUE(file.good());
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(file, line))
    {
        // rfind with position 0 can match only at the start of the line, so it tests for a prefix.
        if (line.rfind("| `-", 0) == 0)
            rows.push_back(line);
    }
    ASSERT_FALSE(rows.empty()) << "docs/running.md has no options table";
    for (const PlayerOptionInfo& option : PlayerOptionTable())
    {
        std::string head = std::string("| `-") + option.name;
        if (option.valueName[0] != '\0')
            head += std::string(" ") + option.valueName;
        // The closing backtick and bar end the first cell, so the row must state exactly this name
        // and value, as in "| `-frames N` |".
        head += "` |";
        // Points into `rows`, which no longer changes. If several rows match, the last one is
        // checked.
        const std::string* found = nullptr;
        for (const std::string& row : rows)
        {
            if (row.rfind(head, 0) == 0)
                found = &row;
        }
        ASSERT_NE(found, nullptr) << "docs/running.md does not list " << head;
        if (option.value == PlayerOptionValue::kWholeNumber)
        {
            // Only the numbers are compared, such as "1 to 4096", which leaves the page free in
            // its other wording.
            std::ostringstream range;
            range << option.minimum << " to " << option.maximum;
            EXPECT_NE(found->find(range.str()), std::string::npos) << *found << " lacks " << range.str();
        }
    }
    // Each option has found its row by now, so a larger count means a row without an option, or
    // one listed twice.
    EXPECT_EQ(rows.size(), PlayerOptionTable().size()) << "docs/running.md lists an option the player does not have";
}
}  // namespace
