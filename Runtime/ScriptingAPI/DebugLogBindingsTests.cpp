// Script messages from a script's side: the logger's filter over every log
// type, filter and enabled state, the engine sink's internal calls with their
// modes, place and context instance IDs (also from a worker thread), managed
// exceptions logged with their context, and the static entry points of
// ScriptDebug over the default logger, end to end.
#include "Runtime/ScriptingAPI/DebugLogBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptLogger.h"

using apitest::RaisedBy;
typedef QuarnEngine::LogType ScriptLogType;

namespace
{
// What reached the engine log's scripting callback, from any thread.
struct ScriptLogEntry
{
    // Only the first line of what was logged; RecordEntry cuts off the trace behind it.
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
};

// Guards g_Entries, since some tests log from a worker thread and the callback runs on the thread
// that logs.
std::mutex g_EntriesMutex;
std::vector<ScriptLogEntry> g_Entries;

void RecordEntry(const char* messageWithTrace, int, const char* file, int line, int mode, int instanceID, int, int64_t)
{
    std::string message = messageWithTrace != nullptr ? messageWithTrace : "";
    // The trace follows the message after a newline, so "bad\nat X" is kept as "bad". Without a
    // newline find gives npos and substr keeps the whole text.
    message = message.substr(0, message.find('\n'));
    std::lock_guard<std::mutex> lock(g_EntriesMutex);
    g_Entries.push_back({message, file != nullptr ? file : "", line, mode, instanceID});
}

class ScriptingAPI_DebugLog : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        // Objects earlier tests dropped are finalized now, not on the
        // collector's thread while a test records what reaches the log (a
        // handle without its record reports its release there).
        mr::GCCollectAndFinalize();
        // The callback found here is put back in TearDown before the base fixture's own teardown,
        // so what that teardown logs is not recorded.
        m_Previous = GetScriptingLogCallback();
        SetScriptingLogCallback(&RecordEntry);
        // The entries are static and outlive the fixture, so what an earlier test recorded has to
        // go before this one starts.
        Clear();
    }
    void TearDown() override
    {
        SetScriptingLogCallback(m_Previous);
        apitest::ScriptingAPITest::TearDown();
    }

    static void Clear()
    {
        std::lock_guard<std::mutex> lock(g_EntriesMutex);
        g_Entries.clear();
    }
    // Returns a copy made under the lock, so a test can index it freely while other threads may
    // still log. Later messages don't appear in it.
    static std::vector<ScriptLogEntry> Entries()
    {
        std::lock_guard<std::mutex> lock(g_EntriesMutex);
        return g_Entries;
    }

    static QuarnEngine::ScriptLogger* NewLogger()
    {
        return quarnapi::NewScriptLogger(mr::New<QuarnEngine::DebugLogHandler>());
    }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    // The array has exactly one element, so "{0}" is the only index a format can use with it; the
    // tests of bad formats rely on this.
    static ManagedArrayOf<ManagedObject*>* Args(const char* text)
    {
        auto* args = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
        args->Data()[0] = Text(text);
        return args;
    }
    // The global Object is the native class and QuarnEngine::Object its managed counterpart, which
    // is what the logger takes as a context.
    static QuarnEngine::Object* ContextOf(::Object* object) { return static_cast<QuarnEngine::Object*>(WrapperOf(object)); }

    LogCapture m_Quiet;

private:
    ScriptingLogCallback m_Previous = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_DebugLog, TheFilterPassesTypesUpToItAndExceptionsWhileEnabled)
{
    QuarnEngine::ScriptLogger* logger = NewLogger();
    EXPECT_TRUE(logger->logEnabled.IsTrue());
    EXPECT_EQ(ScriptLogType::Log, logger->filterLogType);
    // Indexed by the type's number: error, assert, warning, log, exception.
    const int modes[5] = {0x4100, 0x204000, 0x4200, 0x4400, 0x24000};
    for (bool enabled : {true, false})
    {
        for (int filter = 0; filter <= 4; ++filter)
        {
            logger->set_logEnabled(Bool::From(enabled));
            logger->set_filterLogType(static_cast<ScriptLogType>(filter));
            for (int type = 0; type <= 4; ++type)
            {
                // Lower numbers are more severe and the filter is the highest number let through,
                // with exceptions exempt from it. Filter 2 passes types 0, 1, 2 and 4 and drops 3;
                // a disabled logger drops all five.
                const bool passes = enabled && (type <= filter || type == 4);
                const std::string what = "enabled " + std::to_string(enabled) + " filter " + std::to_string(filter) + " type " + std::to_string(type);
                EXPECT_EQ(passes, logger->IsLogTypeAllowed(static_cast<ScriptLogType>(type)).IsTrue()) << what;
                // Each combination is counted on its own, so the entries of the one before must be
                // gone.
                Clear();
                logger->Log(static_cast<ScriptLogType>(type), Text("message"));
                logger->Log(static_cast<ScriptLogType>(type), Text("with context"), nullptr);
                logger->LogFormat(static_cast<ScriptLogType>(type), Text("formatted {0}"), Args("text"));
                const std::vector<ScriptLogEntry> entries = Entries();
                // The plain, the context and the format call must agree with IsLogTypeAllowed: all
                // three get through or none does. The assertion also protects the indexing below.
                ASSERT_EQ(passes ? 3u : 0u, entries.size()) << what;
                if (!passes)
                    continue;
                EXPECT_EQ("message", entries[0].message);
                EXPECT_EQ("with context", entries[1].message);
                EXPECT_EQ("formatted text", entries[2].message);
                EXPECT_EQ(modes[type], entries[0].mode) << what;
            }
        }
    }
}

TEST_F(ScriptingAPI_DebugLog, TheTagFormsLogAtTheirOwnTypeAndTestTheFilterOnly)
{
    QuarnEngine::ScriptLogger* logger = NewLogger();
    for (bool enabled : {true, false})
    {
        for (int filter = 0; filter <= 4; ++filter)
        {
            logger->set_logEnabled(Bool::From(enabled));
            logger->set_filterLogType(static_cast<ScriptLogType>(filter));
            Clear();
            // This form takes no type and logs at type 3, so it needs a filter of at least 3, as
            // the tagged Log after it does.
            logger->Log(Text("plain"));
            logger->Log(Text("Tag"), Text("log"));
            logger->LogWarning(Text("Tag"), Text("warning"));
            // A null message is still logged, with the fixed text in its place. As an error, type
            // 0, it passes every filter value while the logger is enabled.
            logger->LogError(Text("Tag"), nullptr);
            // Filled in the order of the calls. With filter 2, for example, the warning and the
            // error remain; with filter 0 only the error does.
            std::vector<std::string> expected;
            if (enabled && filter >= 3)
                expected.insert(expected.end(), {"plain", "Tag: log"});
            if (enabled && filter >= 2)
                expected.push_back("Tag: warning");
            if (enabled)
                expected.push_back(std::string("Tag: ") + quarnapi::kNullMessageText);
            std::vector<std::string> messages;
            for (const ScriptLogEntry& entry : Entries())
                messages.push_back(entry.message);
            EXPECT_EQ(expected, messages) << "enabled " << enabled << " filter " << filter;
        }
    }
    // A message object is written as its own text.
    logger->set_logEnabled(Bool::From(true));
    Clear();
    int32_t number = 42;
    // The loops above left the filter at 4, so a warning passes once the logger is enabled again.
    // The boxed 42 arrives as the text "42".
    logger->Log(ScriptLogType::Warning, mr::ValueBox(mr::ClassOf<int32_t>(), &number));
    ASSERT_EQ(1u, Entries().size());
    EXPECT_EQ("42", Entries()[0].message);
    EXPECT_EQ(0x4200, Entries()[0].mode);
}

TEST_F(ScriptingAPI_DebugLog, ExceptionsPassWheneverTheLoggerIsEnabled)
{
    QuarnEngine::ScriptLogger* logger = NewLogger();
    System::Exception* exception =
        static_cast<System::Exception*>(mr::ExceptionNewByName("System", "InvalidOperationException", "out of turn"));
    // Error is the strictest filter, so the first exception gets through by its exemption, not by
    // the comparison with the filter.
    logger->set_filterLogType(ScriptLogType::Error);
    logger->LogException(exception, nullptr);
    logger->set_logEnabled(Bool::From(false));
    logger->LogException(exception, nullptr);
    // An ordinary message of type Exception shares the exemption from the filter, but the disabled
    // logger stops it as well.
    logger->Log(ScriptLogType::Exception, Text("not even this"));
    const std::vector<ScriptLogEntry> entries = Entries();
    // Only the call made before the logger was disabled has left an entry.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("InvalidOperationException: out of turn", entries[0].message);
    // Exceptions travel through the managed-exception log, so their mode comes from there and not
    // from ScriptLogTypeToMode. The text is the class name, a colon and the message.
    EXPECT_EQ(kLogModeManagedException, entries[0].mode);
}

TEST_F(ScriptingAPI_DebugLog, AMissingSinkAndABadFormatRaiseAndLogNothing)
{
    QuarnEngine::ScriptLogger* logger = quarnapi::NewScriptLogger(nullptr);
    // The filter lets the error pass, so the logger reaches for its missing sink and raises.
    // RaisedBy hands back the exception, or null where nothing was raised.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([&] { logger->Log(ScriptLogType::Error, Text("lost")); })));
    // Filtered out: the sink is not even looked at.
    logger->set_filterLogType(ScriptLogType::Error);
    EXPECT_EQ(nullptr, RaisedBy([&] { logger->Log(ScriptLogType::Warning, Text("lost")); }));

    QuarnEngine::ScriptLogger* formatting = NewLogger();
    // "{1}" asks for a second argument and the array holds one. The raise comes before anything
    // reaches the sink, which the empty entry list confirms.
    EXPECT_EQ("FormatException", apitest::ClassNameOf(RaisedBy([&] { formatting->LogFormat(ScriptLogType::Log, Text("{1}"), Args("only one")); })));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptingAPI_DebugLog, InternalLogGivesEachTypeItsModeAndTheBindingsPlace)
{
    const struct
    {
        int32_t type;
        int mode;
    } cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}, {-1, 0x204000}};
    // The types 7 and -1 lie outside the enum and must fall back to the assert mode. Internal_Log
    // is called directly here, so no logger or filter stands in between.
    for (const auto& c : cases)
    {
        Clear();
        QuarnEngine::DebugLogHandler::Internal_Log(static_cast<ScriptLogType>(c.type), Text("typed"), nullptr);
        const std::vector<ScriptLogEntry> entries = Entries();
        ASSERT_EQ(1u, entries.size()) << c.type;
        EXPECT_EQ(c.mode, entries[0].mode) << c.type;
        // Asks the mapping function as well, so the table holds for the function alone and for the
        // whole way into the log.
        EXPECT_EQ(c.mode, ScriptLogTypeToMode(c.type));
        // The recorded file is a std::string, so this compares the characters, not the pointers.
        EXPECT_EQ(kScriptLogBindingsFile, entries[0].file);
        EXPECT_EQ(42, entries[0].line);
        EXPECT_EQ(0, entries[0].instanceID);
    }
    EXPECT_EQ("artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen", std::string(kScriptLogBindingsFile));
}

TEST_F(ScriptingAPI_DebugLog, OnlyALiveContextOnTheMainThreadGivesItsInstanceID)
{
    GameObject* live = MakeGameObject("Live");
    GameObject* doomed = MakeGameObject("Doomed");
    QuarnEngine::Object* liveContext = ContextOf(live);
    // The wrapper is taken while the native object still lives. Destroying the object afterwards
    // leaves a managed context with nothing native behind it, the case the second and fourth
    // entries test.
    QuarnEngine::Object* doomedContext = ContextOf(doomed);
    DestroyObjectWithChecks(doomed);

    QuarnEngine::ScriptLogger* logger = NewLogger();
    logger->Log(ScriptLogType::Warning, Text("live"), liveContext);
    logger->Log(ScriptLogType::Warning, Text("destroyed"), doomedContext);
    // The same exception object is logged several times; logging doesn't raise it or use it up.
    System::Exception* exception = static_cast<System::Exception*>(mr::ExceptionNewByName("System", "FormatException", "bad"));
    logger->LogException(exception, liveContext);
    logger->LogException(exception, doomedContext);

    // A thread that runs managed code logs without reading the context.
    std::thread worker([&] {
        // A new thread has to be attached before it runs managed code, and stays so until the end
        // of the lambda, past its last log call.
        ScopedManagedThreadAttach attach;
        // A failure here leaves only the lambda. The main test goes on and then fails on the
        // number of entries.
        ASSERT_TRUE(attach.CanRunManagedCode());
        logger->Log(ScriptLogType::Warning, Text("worker"), liveContext);
        logger->LogException(exception, liveContext);
    });
    // The worker is joined before the entries are read, so its two messages are complete and come
    // after the four from the main thread.
    worker.join();

    const std::vector<ScriptLogEntry> entries = Entries();
    ASSERT_EQ(6u, entries.size());
    EXPECT_EQ(live->GetInstanceID(), entries[0].instanceID);
    EXPECT_EQ(0, entries[1].instanceID);
    EXPECT_EQ(live->GetInstanceID(), entries[2].instanceID);
    EXPECT_EQ(kLogModeManagedException, entries[2].mode);
    EXPECT_EQ(0, entries[3].instanceID);
    EXPECT_EQ("worker", entries[4].message);
    // The context is the live object that gave its ID in the first entry, so the 0 is due to the
    // thread and not to the object.
    EXPECT_EQ(0, entries[4].instanceID);
    EXPECT_EQ(0, entries[5].instanceID);
}

// --- The static entry points over the default logger ---

namespace
{
// Adds the process-wide default logger to the recording of the base fixture. Tests may change its
// filter, disable it or remove it, because TearDown puts all three back.
class ScriptingAPI_ScriptDebug : public ScriptingAPI_DebugLog
{
protected:
    void SetUp() override
    {
        ScriptingAPI_DebugLog::SetUp();
        // Keeps the logger itself and not only its settings, since one test sets the field to
        // null.
        m_Logger = quarnapi::DefaultScriptLoggerField();
        ASSERT_NE(nullptr, m_Logger);
    }
    void TearDown() override
    {
        // The default logger lives for the whole run: every test leaves it
        // as the static constructor made it.
        quarnapi::DefaultScriptLoggerField() = m_Logger;
        DefaultLogger()->set_filterLogType(ScriptLogType::Log);
        DefaultLogger()->set_logEnabled(Bool::From(true));
        ScriptingAPI_DebugLog::TearDown();
    }
    // Works on the pointer saved in SetUp, not on the field, so it still reaches the logger after
    // a test has cleared the field. The cast holds only while the default logger is a
    // ScriptLogger.
    QuarnEngine::ScriptLogger* DefaultLogger() { return reinterpret_cast<QuarnEngine::ScriptLogger*>(m_Logger); }
    static System::Exception* NewException(const char* message)
    {
        return static_cast<System::Exception*>(mr::ExceptionNewByName("System", "InvalidOperationException", message));
    }

    QuarnEngine::IScriptLogger* m_Logger = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_ScriptDebug, TheStaticConstructorMakesOneEnabledLoggerOverTheEngineSink)
{
    QuarnEngine::IScriptLogger* logger = QuarnEngine::ScriptDebug::GetLogger();
    // A second call must give the same object; a new logger for each call would lose filter
    // settings made through an earlier one.
    EXPECT_EQ(logger, QuarnEngine::ScriptDebug::GetLogger());
    // Compares the exact class, and stops the test on a mismatch because the calls through
    // DefaultLogger below depend on it.
    ASSERT_EQ(mr::ClassOf<QuarnEngine::ScriptLogger>(), logger->klass);
    EXPECT_TRUE(DefaultLogger()->get_logEnabled().IsTrue());
    EXPECT_EQ(ScriptLogType::Log, DefaultLogger()->get_filterLogType());
    ASSERT_NE(nullptr, DefaultLogger()->get_logHandler());
    EXPECT_EQ(mr::ClassOf<QuarnEngine::DebugLogHandler>(), DefaultLogger()->get_logHandler()->klass);
    // The class names its field and its nine operations.
    ManagedClass* klass = mr::ClassOf<QuarnEngine::ScriptDebug>();
    EXPECT_NE(nullptr, mr::ClassGetFieldByName(klass, "s_Logger"));
    for (const char* name : {"LogToDefaultLogger", "ReportError", "ReportErrorWithContext", "ReportWarning", "ReportWarningWithContext",
                             "ReportWarningFormat", "ReportException", "ReportExceptionWithContext", "GetLogger"})
        EXPECT_NE(nullptr, mr::ClassFindMethod(klass, name, -1)) << name;
}

TEST_F(ScriptingAPI_ScriptDebug, EachOperationLogsAtItsTypeWithItsContext)
{
    GameObject* holder = MakeGameObject("Holder");
    QuarnEngine::Object* context = ContextOf(holder);
    const int id = holder->GetInstanceID();
    // Two arguments, so that "{1} then {0}" can show that the index selects the argument and not
    // its position in the text: it gives "b then a".
    auto* args = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 2));
    args->Data()[0] = Text("a");
    args->Data()[1] = Text("b");

    QuarnEngine::ScriptDebug::LogToDefaultLogger(Text("log"));
    QuarnEngine::ScriptDebug::ReportError(Text("error"));
    QuarnEngine::ScriptDebug::ReportErrorWithContext(Text("error here"), context);
    QuarnEngine::ScriptDebug::ReportWarning(Text("warning"));
    QuarnEngine::ScriptDebug::ReportWarningWithContext(Text("warning here"), context);
    QuarnEngine::ScriptDebug::ReportWarningFormat(context, Text("{1} then {0}"), args);
    QuarnEngine::ScriptDebug::ReportException(NewException("thrown"));
    QuarnEngine::ScriptDebug::ReportExceptionWithContext(NewException("thrown here"), context);

    // One row for each call above, in the same order. The rows with id are the calls that were
    // given a context; the others must carry 0.
    const struct
    {
        const char* message;
        int mode;
        int instanceID;
    } expected[] = {
        {"log", 0x4400, 0},
        {"error", 0x4100, 0},
        {"error here", 0x4100, id},
        {"warning", 0x4200, 0},
        {"warning here", 0x4200, id},
        {"b then a", 0x4200, id},
        {"InvalidOperationException: thrown", kLogModeManagedException, 0},
        {"InvalidOperationException: thrown here", kLogModeManagedException, id},
    };
    const std::vector<ScriptLogEntry> entries = Entries();
    // Stops on a different count, since the loop below uses the index of an entry to read the
    // table.
    ASSERT_EQ(std::size(expected), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(expected[i].message, entries[i].message) << i;
        EXPECT_EQ(expected[i].mode, entries[i].mode) << expected[i].message;
        EXPECT_EQ(expected[i].instanceID, entries[i].instanceID) << expected[i].message;
    }
}

TEST_F(ScriptingAPI_ScriptDebug, ANullMessageLogsTheFixedTextAtLogLevel)
{
    // A null message is not an error for the caller: it neither raises nor vanishes, but is logged
    // as ordinary text.
    QuarnEngine::ScriptDebug::LogToDefaultLogger(nullptr);
    // MonoBehaviour.print is the same road.
    QuarnEngine::MonoBehaviour::Print(nullptr);
    const std::vector<ScriptLogEntry> entries = Entries();
    ASSERT_EQ(2u, entries.size());
    for (const ScriptLogEntry& entry : entries)
    {
        EXPECT_EQ(quarnapi::kNullMessageText, entry.message);
        EXPECT_EQ(0x4400, entry.mode);
        EXPECT_EQ(0, entry.instanceID);
    }
}

TEST_F(ScriptingAPI_ScriptDebug, FilterErrorDropsWarningsAndLogsButNotExceptions)
{
    // With filter 0 only errors, type 0, and the exempt exceptions pass. The three calls that
    // follow are of types 3, 2 and 2 and leave nothing behind.
    DefaultLogger()->set_filterLogType(ScriptLogType::Error);
    QuarnEngine::ScriptDebug::LogToDefaultLogger(Text("dropped log"));
    QuarnEngine::ScriptDebug::ReportWarning(Text("dropped warning"));
    QuarnEngine::ScriptDebug::ReportWarningFormat(nullptr, Text("dropped {0}"), Args("format"));
    QuarnEngine::ScriptDebug::ReportError(Text("kept error"));
    QuarnEngine::ScriptDebug::ReportException(NewException("kept exception"));
    std::vector<std::string> messages;
    for (const ScriptLogEntry& entry : Entries())
        messages.push_back(entry.message);
    // Compares the whole list, so it checks the absence of the dropped messages together with the
    // order of the two kept ones.
    EXPECT_EQ((std::vector<std::string>{"kept error", "InvalidOperationException: kept exception"}), messages);

    // Disabled, not even exceptions pass.
    Clear();
    DefaultLogger()->set_logEnabled(Bool::From(false));
    QuarnEngine::ScriptDebug::ReportError(Text("dropped error"));
    // The exemption of exceptions covers the filter alone; the enabled state is a separate
    // condition that they must meet too.
    QuarnEngine::ScriptDebug::ReportException(NewException("dropped exception"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptingAPI_ScriptDebug, AFormatWithAMissingArgumentRaisesAndLogsNothing)
{
    // The first placeholder could be filled, yet the missing second argument makes the whole call
    // fail, so no half-formatted warning is logged.
    EXPECT_EQ("FormatException", apitest::ClassNameOf(RaisedBy([&] {
                  QuarnEngine::ScriptDebug::ReportWarningFormat(nullptr, Text("{0} and {1}"), Args("only one"));
              })));
    // Here the argument is present and the format itself is broken by the unclosed brace. It
    // raises the same exception class.
    EXPECT_EQ("FormatException", apitest::ClassNameOf(RaisedBy([&] {
                  QuarnEngine::ScriptDebug::ReportWarningFormat(nullptr, Text("{0"), Args("broken"));
              })));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptingAPI_ScriptDebug, AWorkerThreadLogsWithoutTheContextsID)
{
    GameObject* holder = MakeGameObject("Holder");
    QuarnEngine::Object* context = ContextOf(holder);
    std::thread worker([&] {
        ScopedManagedThreadAttach attach;
        ASSERT_TRUE(attach.CanRunManagedCode());
        QuarnEngine::ScriptDebug::ReportWarningWithContext(Text("from a worker"), context);
        QuarnEngine::ScriptDebug::ReportExceptionWithContext(NewException("on a worker"), context);
    });
    // Waiting here fixes the order: the worker's two entries come first and the main thread's is
    // the third.
    worker.join();
    // The same context from the main thread must give its ID, which shows that the object stayed
    // alive all along and only the thread made the difference.
    QuarnEngine::ScriptDebug::ReportWarningWithContext(Text("from the main thread"), context);
    const std::vector<ScriptLogEntry> entries = Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("from a worker", entries[0].message);
    EXPECT_EQ(0x4200, entries[0].mode);
    EXPECT_EQ(0, entries[0].instanceID);
    EXPECT_EQ(0, entries[1].instanceID);
    EXPECT_EQ(holder->GetInstanceID(), entries[2].instanceID);
}

TEST_F(ScriptingAPI_ScriptDebug, AMissingLoggerRaisesNullReference)
{
    // TearDown puts the saved logger back, so later tests don't see the empty field.
    quarnapi::DefaultScriptLoggerField() = nullptr;
    // Reading the missing logger is allowed and gives null; only the operations that use it raise.
    EXPECT_EQ(nullptr, QuarnEngine::ScriptDebug::GetLogger());
    // A selection of a plain message, one with a context, a formatted one and an exception,
    // wrapped as functions so that one loop can check them alike.
    const std::function<void()> operations[] = {
        [&] { QuarnEngine::ScriptDebug::LogToDefaultLogger(Text("lost")); },
        [&] { QuarnEngine::ScriptDebug::ReportErrorWithContext(Text("lost"), nullptr); },
        [&] { QuarnEngine::ScriptDebug::ReportWarningFormat(nullptr, Text("lost"), Args("x")); },
        [&] { QuarnEngine::ScriptDebug::ReportException(NewException("lost")); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy(operation)));
    // The raise must come before anything is written, so a missing logger leaves no entry from any
    // of the four.
    EXPECT_TRUE(Entries().empty());
}
