/*
 * Checks how managed exceptions are raised, carried and caught in native code. Most tests raise
 * inside CatchInto and then inspect the class, message or parameter name of the object left in the
 * out slot. Others catch the C++ exception directly, as a translated catch clause would, or route
 * an exception through a replaced reporter. Locals with destructors make the unwinding itself
 * visible.
 */
#include "Kits/ManagedRuntime/ManagedException.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_Exception : public ManagedRuntimeFixture {};

// Counts its own destruction, whether the scope is left normally or by an exception, so the
// counter shows how many frames were cleaned up.
struct Guard
{
    int* counter;
    ~Guard() { ++*counter; }
};

// Kept out of line so that the exception has real, separate native frames to cross.
__attribute__((noinline)) void InnerFrame(int* destroyed)
{
    Guard guard{destroyed};
    std::string temporary(200, 'x'); // a native temporary that must be freed on the way out
    mr::RaiseNamedFormat("System", "InvalidOperationException", "failed at depth %d", 2);
}

__attribute__((noinline)) void OuterFrame(int* destroyed)
{
    Guard guard{destroyed};
    InnerFrame(destroyed);
    // If the raise ever returned, this would push the count to 3 and fail the check for 2.
    ++*destroyed; // never reached
}
}

TEST_F(ManagedRuntime_Exception, ARaiseUnwindsNativeFramesAndLandsInTheOutSlot)
{
    int destroyed = 0;
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { OuterFrame(&destroyed); }));
    // One for the guard in InnerFrame and one for the guard in OuterFrame.
    EXPECT_EQ(2, destroyed);
    // A fatal check, because the lines after it read through the pointer.
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(mr::ClassOf<System::InvalidOperationException>(), exception->klass);
    EXPECT_EQ("failed at depth 2", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));

    // The out-slot is cleared by a call that does not raise.
    EXPECT_TRUE(mr::CatchInto(&exception, [] {}));
    EXPECT_EQ(nullptr, exception);
}

TEST_F(ManagedRuntime_Exception, TheCarriedExceptionSurvivesCollectionsDuringUnwinding)
{
    struct CollectOnUnwind
    {
        // Runs after the throw and before the catch, so the collection happens while the exception
        // is in flight and depends on the handle held by RaisedException.
        ~CollectOnUnwind() { mr::GCCollect(); }
    };
    ManagedObject* exception = nullptr;
    mr::CatchInto(&exception, [] {
        CollectOnUnwind collect;
        mr::RaiseNamed("System", "NotSupportedException", "kept alive");
    });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("kept alive", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_Exception, MessagesAreCutAt5119Characters)
{
    // Longer than the 5120-byte buffer, so 5119 characters and the terminator fit and the
    // remaining 881 are dropped.
    const std::string longText(6000, 'm');
    ManagedObject* exception = nullptr;
    mr::CatchInto(&exception, [&] { mr::RaiseNamedFormat("System", "ArgumentException", "%s", longText.c_str()); });
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(mr::ClassOf<System::ArgumentException>(), exception->klass);
    EXPECT_EQ(std::string(5119, 'm'), mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_Exception, NamedRaisesFindTheirClassesAndFields)
{
    ManagedObject* exception = nullptr;
    // The nested namespace is passed as one dotted string, apart from the class name.
    mr::CatchInto(&exception, [] { mr::RaiseNamed("System.Security", "SecurityException", "denied"); });
    EXPECT_EQ(mr::ClassOf<System::Security::SecurityException>(), exception->klass);

    mr::CatchInto(&exception, [] { mr::RaiseArgumentNull("value"); });
    EXPECT_EQ(mr::ClassOf<System::ArgumentNullException>(), exception->klass);
    EXPECT_EQ("value", mr::StringToUtf8(mr::ExceptionGetParamName(exception)));
    // Only the parameter name is filled in; the message stays null rather than becoming an empty
    // string.
    EXPECT_EQ(nullptr, mr::ExceptionGetMessage(exception));

    // A class the core library lacks still raises, naming it.
    mr::CatchInto(&exception, [] { mr::RaiseNamed("System", "NoSuchException", "text"); });
    EXPECT_EQ(mr::ClassOf<System::Exception>(), exception->klass);
    EXPECT_EQ("System.NoSuchException: text", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));

    // Raising null raises NullReferenceException, as throwing null does.
    mr::CatchInto(&exception, [] { mr::Raise(nullptr); });
    EXPECT_EQ(mr::ClassOf<System::NullReferenceException>(), exception->klass);
}

TEST_F(ManagedRuntime_Exception, NullAndCastChecksRaiseTheManagedExceptions)
{
    ManagedObject* exception = nullptr;
    TestNode* node = mr::New<TestNode>();
    EXPECT_TRUE(mr::CatchInto(&exception, [&] { EXPECT_EQ(node, mr::CheckNull(node)); }));
    // The cast gives the template a pointer type to deduce; a bare nullptr would not compile here.
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::CheckNull(static_cast<TestNode*>(nullptr)); }));
    EXPECT_EQ(mr::ClassOf<System::NullReferenceException>(), exception->klass);

    // TestNode is not a TestEngineObject, so the checked cast raises. The null cast two lines down
    // succeeds and returns null.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::Cast<TestEngineObject>(node); }));
    EXPECT_EQ(mr::ClassOf<System::InvalidCastException>(), exception->klass);
    EXPECT_TRUE(mr::CatchInto(&exception, [] { EXPECT_EQ(nullptr, mr::Cast<TestEngineObject>(nullptr)); }));
    TestEngineDerived* derived = mr::New<TestEngineDerived>();
    // Casting to a base class gives back the same object; only its class is checked.
    EXPECT_EQ(derived, mr::Cast<TestEngineObject>(derived));
    EXPECT_EQ(derived, mr::As<ManagedObject>(derived));

    // Managed catch clauses test the class of what they caught.
    bool caughtAsArgument = false;
    try
    {
        mr::RaiseArgumentNull("p");
    }
    catch (const mr::RaisedException& raised)
    {
        // Every managed exception arrives as the same C++ type, so the handler has to test the
        // managed class. ArgumentNullException derives from ArgumentException, so the test for the
        // base class matches.
        caughtAsArgument = mr::As<System::ArgumentException>(raised.Exception()) != nullptr;
    }
    EXPECT_TRUE(caughtAsArgument);
}

TEST_F(ManagedRuntime_Exception, TheUnhandledReporterCanBeReplaced)
{
    // Static because the reporter is a plain function pointer: the lambda cannot capture a local.
    static std::string s_Seen;
    mr::SetUnhandledExceptionReporter([](ManagedObject* exception, const char* context) {
        s_Seen = std::string(context) + ":" + mr::StringToUtf8(mr::ExceptionGetMessage(exception));
    });
    mr::ReportUnhandledException(mr::ExceptionNewByName("System", "FormatException", "bad"), "test");
    // Null puts the default back, and this happens before the check so that a failure there does
    // not leave the test's reporter installed.
    mr::SetUnhandledExceptionReporter(nullptr);
    EXPECT_EQ("test:bad", s_Seen);
}
