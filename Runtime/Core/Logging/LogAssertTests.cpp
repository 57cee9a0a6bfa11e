/*
 * Checks the logging entry points end to end: how mode bits pick a log type and console type, what
 * text reaches the console, and how entries travel to callbacks, handlers and scripting.
 * LoggingFixture swaps the process-wide hooks for test ones before each of its tests and puts the
 * old ones back afterwards. ConsoleRecorder stands in for the console, so a test logs a message
 * and then compares the recorded lines. Tests that also need the entries themselves use a
 * LogCapture and then set the console hook again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Captures console text (with its console type) instead of printing it, and
// restores the stack-trace kinds and hooks the test changed.
struct ConsoleRecorder
{
    struct Line
    {
        int consoleType;
        std::string text;
    };
    // The hook is a plain function pointer with no user data, so the recorded lines live in a
    // function-local static that outlasts each test. Nothing locks the vector; a test that logs
    // from a second thread has to join it before reading.
    static std::vector<Line>& Lines()
    {
        static std::vector<Line> lines;
        return lines;
    }
    static int Hook(int consoleType, const char* format, va_list args)
    {
        // vsnprintf cuts the text at 8191 characters and still terminates it.
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Lines().push_back({consoleType, buffer});
        // Returning 0 leaves bit zero clear, so the text isn't also printed to stdout.
        return 0;
    }
};

class LoggingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything is saved before anything is replaced; otherwise TearDown would put back the
        // test's own settings.
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            m_SavedKinds[i] = GetStackTraceLogType(i);
        m_SavedHook = GetConsolePrintHook();
        m_SavedProvider = GetStackTraceProvider();
        m_SavedScriptingCallback = GetScriptingLogCallback();
        // With no provider, kind 1 yields an empty trace, which the expected texts of several
        // tests rely on.
        SetStackTraceProvider(nullptr);
        SetScriptingLogCallback(nullptr);
        // The lines are static and still hold what the previous test recorded, so they are emptied
        // before the hook goes in.
        ConsoleRecorder::Lines().clear();
        SetConsolePrintHook(&ConsoleRecorder::Hook);
    }
    void TearDown() override
    {
        SetConsolePrintHook(m_SavedHook);
        SetStackTraceProvider(m_SavedProvider);
        SetScriptingLogCallback(m_SavedScriptingCallback);
        for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
            SetStackTraceLogType(i, m_SavedKinds[i]);
    }
    // Joins the recorded lines without a separator, since each text already carries its own line
    // breaks.
    static std::string ConsoleText()
    {
        std::string text;
        for (const ConsoleRecorder::Line& line : ConsoleRecorder::Lines())
            text += line.text;
        return text;
    }

    int m_SavedKinds[kStackTraceLogTypeSlots];
    ConsolePrintHook m_SavedHook;
    StackTraceProvider m_SavedProvider;
    ScriptingLogCallback m_SavedScriptingCallback;
};

using Core_LogAssert = LoggingFixture;
}

TEST(Core_LogAssertModes, ModeBitsGiveLogTypeAndConsoleType)
{
    // The two results are decided separately. For example, 0x4 alone gives LogType_Log on console
    // type 3, while 0x804 gives LogType_Error but stays on console type 3.
    struct Case { int mode; LogType type; int consoleType; };
    const Case cases[] = {
        {0x1, LogType_Error, 0},          {0x2, LogType_Assert, 1},
        {0x4, LogType_Log, 3},            {0x11, LogType_Error, 0},
        {0x200, LogType_Warning, 2},      {0x804, LogType_Error, 3},
        {0x40001, LogType_Error, 0},      {0x8011, LogType_Error, 0},
        {0x20104, LogType_Exception, 3},  {0x200000, LogType_Assert, 1},
        {0x80, LogType_Warning, 2},       {0x1000, LogType_Warning, 0},
        {0x100000, LogType_Error, 0},     {0x0, LogType_Log, 0},
        {0x400, LogType_Log, 3},          {0x2001, LogType_Error, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << "mode 0x" << std::hex << c.mode;
        EXPECT_EQ(c.consoleType, ConsoleTypeFromMode(c.mode)) << "mode 0x" << std::hex << c.mode;
    }
}

// Runs without the fixture and reads the process-wide kinds directly, so it holds only while other
// tests restore every kind they change. Slot 3 is the one that starts at 0.
TEST(Core_LogAssertModes, DefaultStackTraceKinds)
{
    const int expected[kStackTraceLogTypeSlots] = {1, 1, 1, 0, 1, 1};
    for (int i = 0; i < kStackTraceLogTypeSlots; ++i)
        EXPECT_EQ(expected[i], GetStackTraceLogType(i)) << "slot " << i;
}

TEST_F(Core_LogAssert, ConsoleTextDependsOnStackTraceKind)
{
    // One message and the console text it must produce; kind is applied to every log type before
    // the call.
    struct Case
    {
        const char* name;
        int mode;
        int errorNum;
        int kind;
        int consoleType;
        const char* expected;
    };
    // The short form is the message and a line break. The long form adds the trace, a space and a
    // "(Filename: ... Line: ...)" line, with "Error: 5 " in front when the error number is 5. Kind
    // 0 gives the short form for modes 1 and 4, but 0x200 gets the long form even then.
    const Case cases[] = {
        {"error, ScriptOnly, no provider", 1, 0, 1, 0, "Boom\n \n(Filename:  Line: 0)\n\n"},
        {"error, None", 1, 0, 0, 0, "Boom\n"},
        {"log, default kind None", 4, 0, 0, 3, "Boom\n"},
        {"warning, Full, error 5", 0x200, 5, 2, 2,
         "Boom\nStacktrace is not supported on this platform. \n(Error: 5 Filename:  Line: 0)\n\n"},
        {"warning forces the long form under kind None", 0x200, 0, 0, 2,
         "Boom\n \n(Filename:  Line: 0)\n\n"},
        {"0x40000 suppresses the trace but not the long form", 0x40001, 0, 2, 0,
         "Boom\n \n(Filename:  Line: 0)\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStackTraceLogTypeAll(c.kind);
        // All cases share one test body, so the lines of the previous case must go before the
        // count of one is checked.
        ConsoleRecorder::Lines().clear();
        DebugLog("Boom", c.errorNum, "", 0, c.mode);
        ASSERT_EQ(1u, ConsoleRecorder::Lines().size());
        EXPECT_EQ(c.consoleType, ConsoleRecorder::Lines()[0].consoleType);
        EXPECT_EQ(c.expected, ConsoleRecorder::Lines()[0].text);
    }
}

TEST_F(Core_LogAssert, LogWithDefaultKindsUsesShortFormOnConsoleType3)
{
    // Sets the kinds explicitly instead of relying on the defaults. LogType_Log gets 0 after the
    // call for all types, which would otherwise overwrite it.
    SetStackTraceLogTypeAll(1);
    SetStackTraceLogType(LogType_Log, 0);
    LogFormat(kLogModeLog, 0, "value %d", 42);
    ASSERT_EQ(1u, ConsoleRecorder::Lines().size());
    EXPECT_EQ(3, ConsoleRecorder::Lines()[0].consoleType);
    EXPECT_EQ("value 42\n", ConsoleRecorder::Lines()[0].text);
}

TEST_F(Core_LogAssert, FileLineAndProviderReplacement)
{
    SetStackTraceLogTypeAll(1);
    // The provider fills two traces and replaces the file and line passed to DebugLog, so
    // "native.cpp" and 7 must not appear in any output.
    SetStackTraceProvider([](const char* message, std::string& first, std::string& second, int errorNum,
                             std::string& file, int& line, int mode, int instanceID) {
        first = "first trace";
        second = "second trace";
        file = "Assets/Script.cs";
        line = 12;
    });
    std::string scripting;
    // A lambda that converts to a function pointer can't capture, so it reaches the local string
    // through a static pointer.
    static std::string* s_Scripting = nullptr;
    s_Scripting = &scripting;
    SetScriptingLogCallback([](const char* text, int errorNum, const char* file, int line, int mode,
                               int instanceID, int identifier, int64_t extra) {
        *s_Scripting = std::string(text) + "|" + file + "|" + std::to_string(line) + "|" +
                       std::to_string(mode) + "|" + std::to_string(instanceID) + "|" +
                       std::to_string(identifier) + "|" + std::to_string(extra);
    });
    LogCapture capture;
    // Set after the capture is constructed, so that ConsoleRecorder is the hook in force for the
    // call below.
    SetConsolePrintHook(&ConsoleRecorder::Hook);
    DebugLog("Boom", 0, "native.cpp", 7, 0x11, 33, 9, 1234567890123LL);

    // The console shows the second trace, while scripting and the captured entry get the first.
    // Scripting receives the trace joined to the message, the captured entry keeps them apart, and
    // mode 0x11 is printed in decimal as 17.
    EXPECT_EQ("Boom\nsecond trace \n(Filename: Assets/Script.cs Line: 12)\n\n", ConsoleText());
    EXPECT_EQ("Boom\nfirst trace|Assets/Script.cs|12|17|33|9|1234567890123", scripting);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Boom", entries[0].message);
    EXPECT_EQ("first trace", entries[0].stackTrace);
    EXPECT_EQ(LogType_Error, entries[0].type);
}

TEST_F(Core_LogAssert, OutputsRunInFixedOrder)
{
    // The static functions of a local class can't use the test's automatic variables, hence the
    // static pointer to the local vector.
    static std::vector<std::string>* s_Order = nullptr;
    std::vector<std::string> order;
    s_Order = &order;
    struct Hooks
    {
        static void Callback(const char*, const char*, LogType, bool) { s_Order->push_back("callback"); }
        static void Handler(LogType, const char* format, va_list args)
        {
            char buffer[256];
            vsnprintf(buffer, sizeof(buffer), format, args);
            s_Order->push_back(std::string("handler:") + buffer);
        }
        static int Console(int, const char*, va_list) { s_Order->push_back("console"); return 0; }
        static void Scripting(const char*, int, const char*, int, int, int, int, int64_t)
        {
            s_Order->push_back("scripting");
        }
    };
    GetEngineEventCallbackTable().logEntry.Register(&Hooks::Callback);
    ASSERT_TRUE(AddLogHandler(&Hooks::Handler));
    SetConsolePrintHook(&Hooks::Console);
    SetScriptingLogCallback(&Hooks::Scripting);

    // Error number 0 leaves the handler text as "one\n\n"; error number 3 turns the second into
    // "two (Error: 3)\n\n".
    DebugLog("one", 0, "", 0, kLogModeLog);
    DebugLog("two", 3, "", 0, kLogModeError);

    // The callback table and handler ring outlive the test, so both hooks come out here; a later
    // message would otherwise write through s_Order to a destroyed vector.
    GetEngineEventCallbackTable().logEntry.Unregister(&Hooks::Callback);
    EXPECT_TRUE(RemoveLogHandler(&Hooks::Handler));
    const std::vector<std::string> expected = {
        "callback", "handler:one\n\n", "console", "scripting",
        "callback", "handler:two (Error: 3)\n\n", "console", "scripting"};
    EXPECT_EQ(expected, order);
}

TEST_F(Core_LogAssert, LoggingFromInsideDispatchIsDroppedOnThatThreadOnly)
{
    static int s_Inner = 0;
    s_Inner = 0;
    struct Hooks
    {
        // Reacts to "outer" alone, so the message from the other thread, which also reaches this
        // callback, doesn't start another thread.
        static void Reenter(const char* message, const char*, LogType, bool)
        {
            if (std::string(message) == "outer")
            {
                ++s_Inner;
                DebugLog("inner", 0, "", 0, kLogModeLog);
                // Another thread is not inside the dispatcher, so its message goes through.
                std::thread([] { DebugLog("from other thread", 0, "", 0, kLogModeLog); }).join();
            }
        }
    };
    LogCapture capture;
    SetConsolePrintHook(&ConsoleRecorder::Hook);
    GetEngineEventCallbackTable().logEntry.Register(&Hooks::Reenter);
    DebugLog("outer", 0, "", 0, kLogModeLog);
    DebugLog("after", 0, "", 0, kLogModeLog);
    GetEngineEventCallbackTable().logEntry.Unregister(&Hooks::Reenter);

    EXPECT_EQ(1, s_Inner);
    EXPECT_EQ(0, capture.Count("inner"));
    EXPECT_EQ(1, capture.Count("from other thread"));
    EXPECT_EQ(1, capture.Count("after"));
    // The callback joins the other thread before it returns, and callbacks run ahead of the
    // console output, so that thread's line is recorded before "outer". "after" shows that the
    // thread can log again once the dispatch has ended.
    EXPECT_EQ("from other thread\nouter\nafter\n", ConsoleText());
}

TEST_F(Core_LogAssert, LogFormatFormatsLongMessages)
{
    LogCapture capture;
    // The number follows 5000 characters, so a message cut anywhere would lose "|17" and fail the
    // comparison.
    const std::string longText(5000, 'x');
    LogFormat(kLogModeWarning, 5, "%s|%d", longText.c_str(), 17);
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(longText + "|17", messages[0]);
    EXPECT_EQ(std::vector<LogType>{LogType_Warning}, capture.Types());
}

TEST_F(Core_LogAssert, PrintLongTextCutsAtWidthAndLineBreaks)
{
    // The expected lengths leave out the line break that ends each printed piece.
    struct Case
    {
        std::string text;
        int width;
        std::vector<size_t> lengths;
    };
    // A width of -1 gives pieces of at most 1023 characters, so 2500 becomes 1023 + 1023 + 454.
    // With width 4, "abcdef\nxy" is cut into "abcd", "ef" and "xy". Runs of line breaks produce no
    // empty pieces, so a text made only of breaks prints nothing.
    const Case cases[] = {
        {std::string(2500, 'a'), -1, {1023, 1023, 454}},
        {std::string(1023, 'a'), -1, {1023}},
        {"\r\n\nab\r\n\r\ncd\n", 10, {2, 2}},
        {"abcdef\nxy", 4, {4, 2, 2}},
        {"", -1, {}},
        {"\n\r\n", -1, {}},
    };
    for (const Case& c : cases)
    {
        ConsoleRecorder::Lines().clear();
        PrintLongText(c.text.c_str(), c.width);
        std::vector<size_t> lengths;
        for (const ConsoleRecorder::Line& line : ConsoleRecorder::Lines())
        {
            ASSERT_FALSE(line.text.empty());
            EXPECT_EQ('\n', line.text.back());
            EXPECT_EQ(5, line.consoleType);
            lengths.push_back(line.text.size() - 1);
        }
        EXPECT_EQ(c.lengths, lengths) << "text of " << c.text.size() << " chars, width " << c.width;
    }
}

TEST_F(Core_LogAssert, ConsoleHookBitZeroAlsoPrintsToStdout)
{
    static int s_Calls = 0;
    s_Calls = 0;
    // The hook returns 1, so bit zero is set and the text goes to stdout as well as to the hook.
    SetConsolePrintHook([](int, const char*, va_list) { ++s_Calls; return 1; });
    testing::internal::CaptureStdout();
    PrintConsole("to %s\n", "stdout");
    ConsolePrintType2("%d\n", 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, s_Calls);
    EXPECT_EQ("to stdout\n2\n", out);
}

TEST_F(Core_LogAssert, LogOnceSuppressesRepeatsOfTheSameKey)
{
    // This also creates the set if it doesn't exist yet; without a set, LogOnce would log the
    // repeats too.
    ClearLogOnceMessages();
    LogCapture capture;
    SetConsolePrintHook(&ConsoleRecorder::Hook);
    struct Call
    {
        const char* message;
        int mode;
        int instanceID;
    };
    const Call calls[] = {
        {"Once", kLogModeWarning, 1},
        {"Once", kLogModeWarning, 1}, // repeat: suppressed
        {"Once", kLogModeWarning, 2}, // other instance ID: logged
        {"Once", kLogModeError, 1},   // other mode: logged
        {"Onc", kLogModeWarning, 1},  // prefix of an earlier message: a different key
        {"Once!", kLogModeWarning, 1},
        {"Once", kLogModeWarning, 2}, // repeat: suppressed
    };
    for (const Call& call : calls)
        LogOnce(call.message, call.mode, call.instanceID);
    // Of the seven calls, the second and the last repeat an earlier message, mode and instance ID,
    // which leaves five entries.
    EXPECT_EQ((std::vector<std::string>{"Once", "Once", "Once", "Onc", "Once!"}), capture.Messages());
    EXPECT_EQ(5u, ConsoleRecorder::Lines().size());

    // Emptying the set lets the message through again.
    ClearLogOnceMessages();
    capture.Clear();
    LogOnce("Once", kLogModeWarning, 1);
    LogOnce("Once", kLogModeWarning, 1);
    EXPECT_EQ(1, capture.Count("Once"));
}

TEST_F(Core_LogAssert, ShutdownReleasesTheHandlerRing)
{
    static int s_Calls = 0;
    s_Calls = 0;
    struct Hooks
    {
        static void Handler(LogType, const char*, va_list) { ++s_Calls; }
    };
    // Adding the same function twice makes two ring entries, so a single message raises the count
    // to 2.
    ASSERT_TRUE(AddLogHandler(&Hooks::Handler));
    ASSERT_TRUE(AddLogHandler(&Hooks::Handler));
    DebugLog("twice", 0, "", 0, kLogModeLog);
    EXPECT_EQ(2, s_Calls);
    ShutdownLogging();
    DebugLog("none", 0, "", 0, kLogModeLog);
    EXPECT_EQ(2, s_Calls);
    // The ring is gone after shutdown, so there is no entry left to remove.
    EXPECT_FALSE(RemoveLogHandler(&Hooks::Handler));
    ShutdownLogging(); // a second shut-down finds nothing to release
}
