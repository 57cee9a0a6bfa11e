#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/CommandLine.h"

namespace
{
// Parses a test command line and puts the process's own back afterwards,
// together with the stack-trace kinds that parsing may change.
class CommandLineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedArgc = GetCommandLineArgumentCount();
        m_SavedArgv = GetCommandLineArguments();
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            m_SavedKinds[i] = GetStackTraceLogType(i);
    }
    void TearDown() override
    {
        ParseCommandLine(m_SavedArgc, m_SavedArgv);
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            SetStackTraceLogType(i, m_SavedKinds[i]);
    }
    void Parse(const std::vector<const char*>& arguments)
    {
        m_Arguments = arguments;
        ParseCommandLine((int)m_Arguments.size(), m_Arguments.data());
    }

    std::vector<const char*> m_Arguments;
    int m_SavedArgc = 0;
    const char* const* m_SavedArgv = nullptr;
    int m_SavedKinds[kStackTraceLogTypeSlots];
};
using Core_CommandLine = CommandLineFixture;
}

TEST_F(Core_CommandLine, FlagsIgnoreCase)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool batchMode, interactive, runNativeTests;
    };
    const Case cases[] = {
        {{"player"}, false, true, false},
        {{"player", "-BatchMode"}, true, false, false},
        {{"player", "-batchmode"}, true, false, false},
        {{"player", "-AUTOMATED"}, false, false, false},
        {{"player", "-runnativetests"}, false, true, true},
        {{"player", "batchmode"}, false, true, false},  // no dash: a value, not an option
        {{"player", "--batchmode"}, false, true, false},
        {{"-batchmode"}, true, false, false},  // the program path counts too
    };
    for (const Case& c : cases)
    {
        Parse(c.arguments);
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(c.batchMode, IsBatchMode());
        EXPECT_EQ(c.interactive, IsInteractiveSession());
        EXPECT_EQ(c.runNativeTests, IsRunNativeTests());
    }
}

TEST_F(Core_CommandLine, ValuesFollowTheFirstOccurrenceUpToTheNextOption)
{
    Parse({"player", "-stackTraceLogType", "Full", "-x", "-list", "a", "b", "-list", "c", "-last"});
    EXPECT_EQ(std::vector<std::string>{"Full"}, GetCommandLineValues("stacktracelogtype"));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), GetCommandLineValues("LIST"));
    EXPECT_EQ("a", GetFirstCommandLineValue("list"));
    EXPECT_TRUE(GetCommandLineValues("x").empty());
    EXPECT_TRUE(GetCommandLineValues("last").empty());
    EXPECT_TRUE(GetCommandLineValues("missing").empty());
    EXPECT_EQ("", GetFirstCommandLineValue("missing"));
    EXPECT_TRUE(HasCommandLineArgument("X"));
    EXPECT_FALSE(HasCommandLineArgument("Full"));
}

TEST_F(Core_CommandLine, StackTraceLogTypeSetsEveryKind)
{
    struct Case
    {
        const char* value;
        int expectedKind; // -1: unchanged
    };
    const Case cases[] = {{"None", 0}, {"ScriptOnly", 1}, {"Full", 2},
                          {"full", -1}, {"Verbose", -1}, {nullptr, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "(no value)");
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            SetStackTraceLogType(i, i % 3);
        if (c.value)
            Parse({"player", "-stackTraceLogType", c.value});
        else
            Parse({"player", "-stackTraceLogType"});
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            EXPECT_EQ(c.expectedKind < 0 ? i % 3 : c.expectedKind, GetStackTraceLogType(i)) << "slot " << i;
    }
}

TEST_F(Core_CommandLine, EmptyCommandLineAnswersNothing)
{
    ParseCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("batchmode"));
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
    EXPECT_TRUE(GetCommandLineValues("anything").empty());
    EXPECT_TRUE(IsInteractiveSession());
}
