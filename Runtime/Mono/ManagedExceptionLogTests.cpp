#include "Runtime/Mono/ManagedExceptionLog.h"

#include <cstdio>
#include <string>
#include <thread>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

class Mono_ManagedExceptionLog : public MonoFixture {};

namespace
{
// Collects what is printed on the console without a log record.
class ConsoleLines
{
public:
    // The hook is a plain function without a context argument, so it finds its collector through
    // s_Current. That allows one collector at a time: a nested one would leave s_Current null when
    // it ends.
    ConsoleLines() : m_Previous(GetConsolePrintHook())
    {
        s_Current = this;
        SetConsolePrintHook(&Collect);
    }
    ~ConsoleLines()
    {
        // The old hook goes back first, so Collect is no longer installed when s_Current becomes
        // null.
        SetConsolePrintHook(m_Previous);
        s_Current = nullptr;
    }
    const std::string& Text() const { return m_Text; }

private:
    static int Collect(int, const char* format, va_list args)
    {
        // A line longer than 1023 characters is cut by vsnprintf and does not overrun the buffer.
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        s_Current->m_Text += buffer;
        return 0;
    }
    static ConsoleLines* s_Current;
    ConsolePrintHook m_Previous;
    std::string m_Text;
};
ConsoleLines* ConsoleLines::s_Current = nullptr;

// The exception is created but never thrown, so its stack trace is written into the object by
// hand.
ManagedObject* ExceptionWithTrace(const char* name, const char* message, const char* trace)
{
    ManagedObject* exception = mr::ExceptionNewByName("System", name, message);
    static_cast<System::Exception*>(exception)->stackTrace = mr::StringFromUtf8(trace);
    return exception;
}

bool s_OwnProviderAsked = false;
// Adds no trace and only records that the logger asked for one; the exception path must leave the
// flag false.
void MarkingProvider(const char*, std::string&, std::string&, int, std::string&, int&, int, int)
{
    s_OwnProviderAsked = true;
}
}  // namespace

TEST_F(Mono_ManagedExceptionLog, AnExceptionIsOneEntryWithItsTextAndBothTraces)
{
    ManagedObject* exception = ExceptionWithTrace("InvalidOperationException", "gone", "Game.Hero:Update()\n");
    const StackTraceProvider previous = GetStackTraceProvider();
    SetStackTraceProvider(&MarkingProvider);
    s_OwnProviderAsked = false;
    ScriptingLogRecorder log;
    // A null exception is dropped, which is why three calls give two entries below.
    LogManagedException(nullptr, 1);
    LogManagedException(exception, 4242);
    LogManagedException(exception, 0, "Coroutine couldn't be started: ");
    // Restored before the first ASSERT, which would leave the test early and let the marking
    // provider stay installed.
    SetStackTraceProvider(previous);

    ASSERT_EQ(2u, log.Entries().size());
    const ScriptingLogRecorder::Entry& entry = log.Entries()[0];
    EXPECT_EQ("InvalidOperationException: gone", entry.message);
    EXPECT_EQ(0x20104, entry.mode);
    EXPECT_EQ(4242, entry.instanceID);
    EXPECT_EQ("currently not available on morvik", entry.file);
    EXPECT_EQ(-1, entry.line);
    // The first trace is the post-processed one, stripped.
    EXPECT_EQ("post:Game.Hero:Update()\n", entry.trace);
    EXPECT_TRUE(TraceState().lastStripFlag);
    // The prefix is glued on without a separator.
    EXPECT_EQ("Coroutine couldn't be started: InvalidOperationException: gone", log.Entries()[1].message);
    EXPECT_EQ(0, log.Entries()[1].instanceID);
    // The entry goes to the dispatcher as it is: the logger's own trace
    // callback is not asked.
    EXPECT_FALSE(s_OwnProviderAsked);

    // The recorded entry was compared by its post-processed trace; extracting the record directly
    // shows the raw trace beside it.
    ManagedExceptionRecord record;
    ExtractManagedExceptionRecord(exception, record);
    EXPECT_EQ("InvalidOperationException: gone", record.message);
    EXPECT_EQ("Game.Hero:Update()\n", record.stackTrace);
    EXPECT_EQ("post:Game.Hero:Update()\n", record.strippedStackTrace);
    EXPECT_EQ(0, record.errorNum);
    EXPECT_EQ(kManagedExceptionFileText, record.file);
    EXPECT_EQ(-1, record.line);
}

TEST_F(Mono_ManagedExceptionLog, ATextThatCannotBeExtractedLogsWhyThenAnEmptyEntry)
{
    // Extracting the text of this exception raises NotSupportedException, and that is the class
    // named in the error, not PoisonException.
    ManagedObject* poison = mr::ExceptionNew(mr::ClassOf<PoisonException>(), "hidden");
    ScriptingLogRecorder log;
    LogManagedException(poison, 77);
    // The error about the extraction comes first, and then the exception entry, which still
    // carries its own mode and the context's instance ID although its text is empty.
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ("Couldn't extract exception string from exception (another exception of class 'NotSupportedException' was thrown "
              "while processing the stack trace)",
              log.Entries()[0].message);
    EXPECT_EQ(1, log.Entries()[0].mode);
    EXPECT_EQ("", log.Entries()[1].message);
    EXPECT_EQ(0x20104, log.Entries()[1].mode);
    EXPECT_EQ(77, log.Entries()[1].instanceID);
}

TEST_F(Mono_ManagedExceptionLog, TheTraceCallbackFormatsWhatTheManagedSideAnswers)
{
    // Each row gives the mode and the managed side's behaviour, then the expected raw trace,
    // stripped trace and console text. "keep" means the callback did not touch that string. The
    // empty trace clears the raw one only, and a post-processing failure still leaves the raw
    // trace with its suffix.
    const struct
    {
        const char* what;
        int mode;
        const char* trace;
        bool extractRaises;
        bool postprocessRaises;
        const char* stack;
        const char* stripped;
        const char* console;
    } cases[] = {
        {"with file and line", kLogModeLog, "A:B()\n", false, false, "A:B()\n\n[f.cpp line 12]", "post:A:B()\n\n[f.cpp line 12]", ""},
        {"script message", kLogModeLog | 0x4000, "A:B()\n", false, false, "A:B()\n", "post:A:B()\n", ""},
        {"no trace wanted", kLogModeError | 0x40000, "A:B()\n", false, false, "keep", "keep", ""},
        {"empty trace", kLogModeLog, "", false, false, "", "keep", ""},
        {"extraction raises", kLogModeLog, "A:B()\n", true, false, "keep", "keep", "Failed to extract morvik stacktrace from Log message\n"},
        {"post-processing raises", kLogModeWarning, "A:B()\n", false, true, "A:B()\n\n[f.cpp line 12]", "keep",
         "Failed to postprocess stacktrace\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceState().trace = c.trace;
        TraceState().extractRaises = c.extractRaises;
        TraceState().postprocessRaises = c.postprocessRaises;
        std::string stripped = "keep";
        std::string stack = "keep";
        std::string file = "f.cpp";
        int line = 12;
        // Built anew for each row, so the text compared below holds that row's output only.
        ConsoleLines console;
        ExtractManagedStackTrace("message", stripped, stack, 0, file, line, c.mode, 0);
        EXPECT_EQ(c.stack, stack);
        EXPECT_EQ(c.stripped, stripped);
        EXPECT_EQ(c.console, console.Text());
        // File and line are passed by non-const reference, but the callback only reads them for
        // the suffix.
        EXPECT_EQ("f.cpp", file);
        EXPECT_EQ(12, line);
    }

    // A thread the managed runtime does not know gets no trace.
    ResetTraceStandIns();
    // A trace is available, so an untouched "keep" shows that the thread check stopped the call
    // and not an empty answer.
    TraceState().trace = "A:B()\n";
    std::string stripped = "keep";
    std::string stack = "keep";
    std::thread foreign([&stripped, &stack] {
        std::string file;
        int line = 0;
        ExtractManagedStackTrace("message", stripped, stack, 0, file, line, kLogModeLog, 0);
    });
    // The thread writes through references to the two strings, so it must have ended before they
    // are read.
    foreign.join();
    EXPECT_EQ("keep", stack);
    EXPECT_EQ("keep", stripped);
}

TEST_F(Mono_ManagedExceptionLog, TheLoggerAsksForTheTraceOfScriptOnlyLogTypes)
{
    // The provider and the trace type belong to the logger and not to this test, so both are saved
    // here and put back after the recorder is gone.
    const StackTraceProvider previousProvider = GetStackTraceProvider();
    const int previousKind = GetStackTraceLogType(LogType_Log);
    SetStackTraceProvider(&ExtractManagedStackTrace);
    SetStackTraceLogType(LogType_Log, StackTraceLogType_ScriptOnly);
    TraceState().trace = "Game.Door:Open()\n";
    {
        ScriptingLogRecorder log;
        DebugLog("opened", 0, "Door.cs", 3, kLogModeLog);
        // Same log type and provider as the line before; the mode flag alone keeps the trace
        // empty.
        DebugLog("quietly", 0, "Door.cs", 4, kLogModeLog | kLogModeDontExtractStacktrace);
        ASSERT_EQ(2u, log.Entries().size());
        EXPECT_EQ("post:Game.Door:Open()\n\n[Door.cs line 3]", log.Entries()[0].trace);
        EXPECT_EQ("", log.Entries()[1].trace);
    }
    SetStackTraceLogType(LogType_Log, previousKind);
    SetStackTraceProvider(previousProvider);

    // The project folder went to the managed side once in this process,
    // before the first post-processing (this test's or an earlier one's).
    std::string output;
    PostprocessManagedStackTrace("x", output);
    PostprocessManagedStackTrace("y", output);
    EXPECT_EQ("post:y", output);
    EXPECT_EQ(1, TraceState().projectFolderCalls);
    EXPECT_EQ("MORVIKTOBEIMPLEMENTED", TraceState().projectFolder);
}

TEST_F(Mono_ManagedExceptionLog, WithoutTheManagedTraceMethodsNothingIsAddedOrRaised)
{
    ManagedImage* const gameOnly[] = {GameTestImage()};
    SetManagedAssemblyImages(gameOnly, 1);
    {
        ScriptingLogRecorder quiet; // the table logs what it misses
        // The table keeps its method handles until it is rebuilt, so changing the assembly list
        // alone would leave the trace methods callable.
        BuildCoreManagedClasses();
    }
    TraceState().trace = "A:B()\n";
    std::string stripped = "keep";
    std::string stack = "keep";
    std::string file = "f.cpp";
    int line = 1;
    ExtractManagedStackTrace("message", stripped, stack, 0, file, line, kLogModeLog, 0);
    EXPECT_EQ("keep", stack);
    std::string output = "raw";
    PostprocessManagedStackTrace("raw trace", output);
    EXPECT_EQ("raw", output);

    ScriptingLogRecorder log;
    LogManagedException(ExceptionWithTrace("InvalidOperationException", "gone", "A:B()\n"), 5);
    // A missing extraction method is passed over without an error, unlike one that raises, so
    // there is only the exception entry. Its texts are empty although the exception had a message,
    // but the file text and line -1 are still filled in.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("", log.Entries()[0].message);
    EXPECT_EQ("", log.Entries()[0].trace);
    EXPECT_EQ("currently not available on morvik", log.Entries()[0].file);
    EXPECT_EQ(-1, log.Entries()[0].line);
}
