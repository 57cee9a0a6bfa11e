// The error paths of the scripting layer: unhandled managed exceptions on the
// main thread and on workers, the engine's own exception class, and the
// format helper beside them.
#include "Runtime/ScriptingAPI/UnhandledExceptionBindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/QuarnException.h"
#include "ScriptingAPI/UnhandledExceptionHandler.h"

namespace apitest
{
// Its finalizer logs an error, whose stack trace the scripting manager's
// provider makes through the core class table, then raises, which the
// unhandled-exception catcher logs.
struct LoggingFinalizable : ManagedObject
{
    int32_t id;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::LoggingFinalizable);

namespace
{
std::atomic<int> s_LoggingFinalizersRun{0};
// Finalizers that saw the core class table change while they ran.
std::atomic<int> s_ClassTableChangesUnderAFinalizer{0};

void FinalizeLogging(ManagedObject*)
{
    const CoreManagedClasses* before = GetCoreManagedClassesIfBuilt();
    DebugLog("a finalizer's error", 0, "", 0, kLogModeError);
    if (GetCoreManagedClassesIfBuilt() != before)
        ++s_ClassTableChangesUnderAFinalizer;
    ++s_LoggingFinalizersRun;
    mr::RaiseNamed("System", "InvalidOperationException", "raised by a finalizer");
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(apitest::LoggingFinalizable)
{
    builder.Name("ApiTests", "LoggingFinalizable").Attributes(kTypeAttrPublic).Finalizer(&FinalizeLogging);
    builder.Field("id", &apitest::LoggingFinalizable::id);
}

namespace apitest
{
void AddUnhandledExceptionTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LoggingFinalizable>();
}
}  // namespace apitest

namespace
{
typedef apitest::ScriptingAPITest ScriptingAPI_UnhandledException;

__attribute__((noinline)) void MakeLoggingFinalizablesOnThread(int count)
{
    std::thread worker([count] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        for (int i = 0; i < count; ++i)
            mr::New<apitest::LoggingFinalizable>()->id = i;
        mr::ThreadDetach(self);
    });
    worker.join();
}

std::atomic<int> s_HookCalls{0};

void CountingHook()
{
    ++s_HookCalls;
}

void HookSaysSo()
{
    std::fputs("crash hook ran\n", stderr);
    std::fflush(stderr);
    _exit(9);
}

// outer -> middle -> inner.
ManagedObject* NestedException()
{
    ManagedObject* inner = mr::ExceptionNewByName("System", "FormatException", "inner text");
    ManagedObject* middle = mr::ExceptionNewByName("System", "InvalidOperationException", "middle text");
    ManagedObject* outer = mr::ExceptionNewByName("System", "ArgumentException", "outer text");
    static_cast<System::Exception*>(middle)->innerException = static_cast<System::Exception*>(inner);
    static_cast<System::Exception*>(outer)->innerException = static_cast<System::Exception*>(middle);
    return outer;
}

void RefuseToLog(int32_t, ManagedString*, ManagedObject*)
{
    mr::RaiseNamed("System", "InvalidOperationException", "the log is closed");
}

// The script log refuses the entries: the runtime's own report stands in
// before the process ends.
void ReportUnhandledWithTheLogRefusing()
{
    dup2(2, 1);
    mr::RegisterInternalCall("QuarnEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&RefuseToLog));
    SetScriptingCrashHook(&HookSaysSo);
    mr::ReportUnhandledException(NestedException(), "test");
}

void ReportUnhandledOnMainThread()
{
    // The log reaches the console; the death test reads standard error.
    dup2(2, 1);
    SetScriptingCrashHook(&HookSaysSo);
    mr::ReportUnhandledException(NestedException(), "test");
    std::fputs("the process went on\n", stderr);
}
}  // namespace

TEST_F(ScriptingAPI_UnhandledException, OnTheMainThreadTheProcessEndsThroughTheCrashHookOnceTheChainIsLogged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReportUnhandledOnMainThread(), ::testing::ExitedWithCode(9),
                "Unhandled Exception: System.ArgumentException: outer text(.|\n)*"
                "Inner Exception: System.InvalidOperationException: middle text(.|\n)*"
                "Inner Exception: System.FormatException: inner text(.|\n)*"
                "crash hook ran");
}

TEST_F(ScriptingAPI_UnhandledException, WhenTheScriptLogRefusesTheEntriesTheRuntimesReportComesBeforeTheCrashHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReportUnhandledWithTheLogRefusing(), ::testing::ExitedWithCode(9),
                "System.ArgumentException: outer text(.|\n)*crash hook ran");
}

TEST_F(ScriptingAPI_UnhandledException, TheNativeHandlerEndsTheProcessOnlyOnTheMainThread)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    s_HookCalls = 0;
    ScriptingCrashHook previous = SetScriptingCrashHook(&CountingHook);
    std::thread worker([] { UnhandledExceptionHandlerNativeHandler(); });  // returns without effect
    worker.join();
    EXPECT_EQ(0, s_HookCalls.load());
    SetScriptingCrashHook(previous);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a hook the process still ends.
    EXPECT_DEATH(UnhandledExceptionHandlerNativeHandler(), "");
}

TEST_F(ScriptingAPI_UnhandledException, AWorkerThreadsUnhandledExceptionIsLoggedAndTheProcessGoesOn)
{
    s_HookCalls = 0;
    ScriptingCrashHook previous = SetScriptingCrashHook(&CountingHook);
    // What earlier tests left for the finalizer thread logs before the
    // capture starts, not into it.
    mr::GCCollectAndFinalize();
    LogCapture log;
    std::thread worker([] {
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        mr::ReportUnhandledException(NestedException(), "thread");
        mr::ThreadDetach(self);
    });
    worker.join();
    SetScriptingCrashHook(previous);
    EXPECT_EQ(0, s_HookCalls.load());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(3u, entries.size());
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(LogType_Error, entry.type);
    EXPECT_EQ(std::string(quarnapi::kUnhandledExceptionTitle) + "System.ArgumentException: outer text", entries[0].message);
    EXPECT_EQ(std::string(quarnapi::kInnerExceptionTitle) + "System.InvalidOperationException: middle text", entries[1].message);
    EXPECT_EQ(std::string(quarnapi::kInnerExceptionTitle) + "System.FormatException: inner text", entries[2].message);
}

TEST_F(ScriptingAPI_UnhandledException, AQuarnExceptionCarriesItsResultCodeWhicheverConstructorMadeIt)
{
    ManagedClass* klass = mr::ClassOf<QuarnEngine::QuarnException>();
    ASSERT_NE(nullptr, klass);
    EXPECT_STREQ("QuarnEngine", klass->nameSpace);
    EXPECT_EQ(-2147467261, quarnapi::kQuarnExceptionResultCode);

    QuarnEngine::QuarnException* plain = static_cast<QuarnEngine::QuarnException*>(mr::ObjectNewConstructed(klass));
    EXPECT_EQ(quarnapi::kQuarnExceptionResultCode, plain->hresult);
    EXPECT_EQ(quarnapi::kQuarnExceptionDefaultMessage, mr::StringToUtf8(plain->message));

    ManagedMethod* withMessage = mr::ClassFindMethodFiltered(klass, ".ctor", 1, kMethodFilterThisClassOnly);
    ManagedMethod* withInner = mr::ClassFindMethodFiltered(klass, ".ctor", 2, kMethodFilterThisClassOnly);
    ASSERT_NE(nullptr, withMessage);
    ASSERT_NE(nullptr, withInner);
    ManagedObject* exception = nullptr;
    QuarnEngine::QuarnException* messaged = static_cast<QuarnEngine::QuarnException*>(mr::ObjectNew(klass));
    void* messageArguments[] = {mr::StringFromUtf8("bad state")};
    mr::RuntimeInvoke(withMessage, messaged, messageArguments, 1, &exception, 0);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("bad state", mr::StringToUtf8(messaged->message));
    EXPECT_EQ(quarnapi::kQuarnExceptionResultCode, messaged->hresult);

    QuarnEngine::QuarnException* wrapping = static_cast<QuarnEngine::QuarnException*>(mr::ObjectNew(klass));
    void* innerArguments[] = {mr::StringFromUtf8("outer"), messaged};
    mr::RuntimeInvoke(withInner, wrapping, innerArguments, 2, &exception, 0);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ(messaged, wrapping->innerException);
    EXPECT_EQ(quarnapi::kQuarnExceptionResultCode, wrapping->hresult);

    // The native bodies' raise makes one too.
    ManagedObject* raised = apitest::RaisedBy([] { RaiseQuarnException("Tag: %s is not defined.", "Boss"); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(klass, raised->klass);
    EXPECT_EQ("Tag: Boss is not defined.", apitest::MessageOf(raised));
    EXPECT_EQ(quarnapi::kQuarnExceptionResultCode, static_cast<System::Exception*>(raised)->hresult);
}

TEST_F(ScriptingAPI_UnhandledException, ScriptTextFormatsItsArguments)
{
    int32_t number = 7;
    float real = 0.5f;
    Bool yes = Bool::From(true);
    ManagedArrayOf<ManagedObject*>* arguments =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 5));
    arguments->Data()[0] = mr::StringFromUtf8("a");
    arguments->Data()[1] = mr::ValueBox(mr::ClassOf<int32_t>(), &number);
    arguments->Data()[2] = mr::ValueBox(mr::ClassOf<float>(), &real);
    arguments->Data()[3] = mr::ValueBox(mr::ClassOf<Bool>(), &yes);
    arguments->Data()[4] = nullptr;
    const auto format = [&](const char* text) {
        return mr::StringToUtf8(QuarnEngine::ScriptText::Format(mr::StringFromUtf8(text), arguments));
    };
    EXPECT_EQ("a and 7", format("{0} and {1}"));
    EXPECT_EQ("[   7|7   ]", format("[{1,4}|{1,-4}]"));
    EXPECT_EQ("{0.5} True <>", format("{{{2}}} {3} <{4}>"));
    EXPECT_EQ("007", format("{1:D3}"));

    EXPECT_EQ("FormatException", apitest::ClassNameOf(apitest::RaisedBy([&] { format("{5}"); })));
    EXPECT_EQ("FormatException", apitest::ClassNameOf(apitest::RaisedBy([&] { format("{0"); })));
    EXPECT_EQ("FormatException", apitest::ClassNameOf(apitest::RaisedBy([&] { format("}"); })));
    EXPECT_EQ("ArgumentNullException",
              apitest::ClassNameOf(apitest::RaisedBy([&] { QuarnEngine::ScriptText::Format(nullptr, arguments); })));
}

TEST_F(ScriptingAPI_UnhandledException, TheScriptWorldIsBuiltAndTornDownBetweenFinalizerPassesThatLog)
{
    // Finalizers that log and raise run on the finalizer thread while the
    // scripting world goes and a new one comes, round after round: their
    // logs read the core class table, the stack-trace provider and the log
    // handlers the world installs. A stress test for the thread-sanitizer
    // suite; in every build no finalizer may see the class table change
    // under it.
    s_LoggingFinalizersRun = 0;
    s_ClassTableChangesUnderAFinalizer = 0;
    LogCapture log;
    constexpr int kRounds = 12;
    constexpr int kPerRound = 48;
    constexpr int kAll = 2 * kRounds * kPerRound;
    for (int round = 0; round < kRounds; ++round)
    {
        // The collection wakes the finalizer thread; the world goes at once,
        // and the next one comes while the next pass runs.
        MakeLoggingFinalizablesOnThread(kPerRound);
        mr::GCCollect();
        TearDown();
        MakeLoggingFinalizablesOnThread(kPerRound);
        mr::GCCollect();
        SetUp();
    }
    for (int attempt = 0; attempt < 5 && s_LoggingFinalizersRun < kAll; ++attempt)
    {
        MakeLoggingFinalizablesOnThread(0);
        mr::GCCollectAndFinalize();
    }
    EXPECT_EQ(0, s_ClassTableChangesUnderAFinalizer.load());
    // The collector is conservative: a stale word may keep a few for longer.
    EXPECT_GE(s_LoggingFinalizersRun.load(), kAll - kAll / 50);
    EXPECT_LE(s_LoggingFinalizersRun.load(), kAll);
    EXPECT_GE(log.Count("a finalizer's error"), s_LoggingFinalizersRun.load());
    EXPECT_GT(log.Count("raised by a finalizer"), 0);
}
