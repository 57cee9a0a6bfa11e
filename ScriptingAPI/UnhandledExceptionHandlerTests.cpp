#include "ScriptingAPI/UnhandledExceptionHandler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/CoreEventArgs.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace
{
// What the engine's doubles saw: logged entries and native-handler calls.
struct CatcherJournal
{
    // Guards both fields below, because the worker thread of the last test reaches the doubles
    // too.
    std::mutex mutex;
    // Log type and UTF-8 text of each entry, in the order logged.
    std::vector<std::pair<int, std::string>> entries;
    int nativeCalls = 0;
};
CatcherJournal s_CatcherJournal;

// Takes the log type as a plain int32_t and ignores the context object, which the handler passes
// as null.
void DoubleInternalLog(int32_t type, ManagedString* message, ManagedObject*)
{
    std::lock_guard<std::mutex> lock(s_CatcherJournal.mutex);
    s_CatcherJournal.entries.emplace_back(type, mr::StringToUtf8(message));
}
// Only counts and returns, so a test can go on after the handler has run.
void DoubleNativeHandler()
{
    std::lock_guard<std::mutex> lock(s_CatcherJournal.mutex);
    ++s_CatcherJournal.nativeCalls;
}
}  // namespace

class ManagedAPI_UnhandledExceptionHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        // Both names are registered without the parameter list that the handler's own call strings
        // carry.
        mr::RegisterInternalCall("QuarnEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&DoubleInternalLog));
        mr::RegisterInternalCall("QuarnEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                                 reinterpret_cast<const void*>(&DoubleNativeHandler));
        std::lock_guard<std::mutex> lock(s_CatcherJournal.mutex);
        s_CatcherJournal.entries.clear();
        s_CatcherJournal.nativeCalls = 0;
    }
    // The last test installs a process-wide reporter; setting null here keeps it from outliving
    // its test.
    void TearDown() override { mr::SetUnhandledExceptionReporter(nullptr); }

    // outer -> middle -> inner.
    static ManagedObject* NestedException()
    {
        // Built from the innermost outwards, since each link needs the exception it points to.
        ManagedObject* inner = mr::ExceptionNewByName("System", "FormatException", "inner text");
        ManagedObject* middle = mr::ExceptionNewByName("System", "InvalidOperationException", "middle text");
        ManagedObject* outer = mr::ExceptionNewByName("System", "ArgumentException", "outer text");
        static_cast<System::Exception*>(middle)->innerException = static_cast<System::Exception*>(inner);
        static_cast<System::Exception*>(outer)->innerException = static_cast<System::Exception*>(middle);
        return outer;
    }
};

TEST_F(ManagedAPI_UnhandledExceptionHandler, AnExceptionAndItsInnerExceptionsAreLoggedAsErrors)
{
    System::UnhandledExceptionEventArgs* args = mr::New<System::UnhandledExceptionEventArgs>();
    args->exceptionObject = NestedException();
    quarnapi::OnUnhandledException(nullptr, args);

    // An assertion that stops the test, because the lines below index entries 0 to 2.
    ASSERT_EQ(3u, s_CatcherJournal.entries.size());
    for (const auto& entry : s_CatcherJournal.entries)
        EXPECT_EQ(0, entry.first);  // LogType error
    // These exceptions were created but not raised, and the expected text ends at the message,
    // with no stack trace line after it.
    EXPECT_EQ(std::string(quarnapi::kUnhandledExceptionTitle) + "System.ArgumentException: outer text", s_CatcherJournal.entries[0].second);
    EXPECT_EQ(std::string(quarnapi::kInnerExceptionTitle) + "System.InvalidOperationException: middle text",
              s_CatcherJournal.entries[1].second);
    EXPECT_EQ(std::string(quarnapi::kInnerExceptionTitle) + "System.FormatException: inner text", s_CatcherJournal.entries[2].second);
    // One call for the whole chain, not one for each logged entry.
    EXPECT_EQ(1, s_CatcherJournal.nativeCalls);

    // An object that is no exception is not logged; the native handler still runs.
    args->exceptionObject = mr::StringFromUtf8("not an exception");
    quarnapi::OnUnhandledException(nullptr, args);
    EXPECT_EQ(3u, s_CatcherJournal.entries.size());
    EXPECT_EQ(2, s_CatcherJournal.nativeCalls);
}

TEST_F(ManagedAPI_UnhandledExceptionHandler, NullArgumentsRaiseNullReferenceException)
{
    try
    {
        quarnapi::OnUnhandledException(nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const mr::RaisedException& raised)
    {
        // The class name is compared without its namespace.
        EXPECT_STREQ("NullReferenceException", raised.Exception()->klass->name);
    }
}

TEST_F(ManagedAPI_UnhandledExceptionHandler, TheCatcherHearsExceptionsNobodyHandledOnAnyThread)
{
    // Objects earlier tests left may raise in their finalizers, which the
    // catcher would hear too: they are finalized first.
    mr::GCCollectAndFinalize();
    mr::GCWaitForPendingFinalizers();
    // Looked up by name with zero parameters and invoked as a script would, so the managed binding
    // is tested along with the native function.
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::UnhandledExceptionHandler>(), "RegisterUECatcher", 0);
    ASSERT_NE(nullptr, method);
    ManagedObject* exception = nullptr;
    mr::RuntimeInvokeNoArgs(method, nullptr, &exception);
    ASSERT_EQ(nullptr, exception);

    // A worker thread's unhandled exception is logged and the process goes on.
    std::thread worker([] {
        // The thread attaches to the runtime before it creates a managed exception, and detaches
        // before it ends.
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        mr::ReportUnhandledException(mr::ExceptionNewByName("System", "FormatException", "worker failed"), "thread");
        mr::ThreadDetach(self);
    });
    // The join makes the worker's journal writes visible here, so the reads below need no lock.
    worker.join();
    ASSERT_EQ(1u, s_CatcherJournal.entries.size());
    EXPECT_EQ(std::string(quarnapi::kUnhandledExceptionTitle) + "System.FormatException: worker failed", s_CatcherJournal.entries[0].second);
    EXPECT_EQ(1, s_CatcherJournal.nativeCalls);
}
