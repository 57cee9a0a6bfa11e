/*
 * Checks which managed class and message the native raises produce. RaisedBy runs a lambda and
 * hands back the exception it raised, or null when it ended normally, and the tests compare that
 * object's class and text. The class fallback test swaps the assembly list and rebuilds the core
 * class table between raises, so its steps depend on their order. The last test goes through the
 * engine-wide functions, first with the bridge installed and then without it.
 */
#include "Runtime/Mono/ManagedExceptionRaise.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedString.h"

#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

// Outside the anonymous namespace: the tests derive from it.
class Mono_ManagedExceptionRaise : public MonoFixture {};

namespace
{

// Reads the class through the object, so a null exception must be ruled out before the call.
std::string ClassFullNameOf(ManagedObject* exception)
{
    std::string name = exception->klass->nameSpace;
    return name + "." + exception->klass->name;
}

// The V forms take a va_list, which only a variadic function can start, so this wrapper turns
// plain arguments into one; the two below do the same.
[[noreturn]] void RaiseNullReferenceForTest(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

[[noreturn]] void RaiseQuarnForTest(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseQuarnExceptionV(format, arguments);
}

[[noreturn]] void RaiseNamedForTest(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException(nameSpace, name, format, arguments);
}
}

TEST_F(Mono_ManagedExceptionRaise, EachRaiseMakesItsClassWithTheFormattedMessage)
{
    struct Case
    {
        ManagedObject* raised;
        const char* className;
        const char* message;
    };
    // The raises run while the array is being initialized, one after another, so each exception is
    // made before the first check.
    const Case cases[] = {
        {RaisedBy([] { RaiseNullReferenceForTest("object %d is gone", 7); }), "System.NullReferenceException", "object 7 is gone"},
        {RaisedBy([] { RaiseArgumentException("bad %s", "value"); }), "System.ArgumentException", "bad value"},
        {RaisedBy([] { RaiseInvalidOperationException("%s", "not now"); }), "System.InvalidOperationException", "not now"},
        {RaisedBy([] { RaiseInvalidCastException("%d to %d", 1, 2); }), "System.InvalidCastException", "1 to 2"},
        {RaisedBy([] { RaiseSecurityException("denied"); }), "System.Security.SecurityException", "denied"},
        {RaisedBy([] { RaiseNamedForTest("System", "NotSupportedException", "%x", 255); }), "System.NotSupportedException", "ff"},
        // A name the core library lacks raises System.Exception naming it.
        {RaisedBy([] { RaiseNamedForTest("System", "NoSuchException", "why"); }), "System.Exception", "System.NoSuchException: why"},
        {RaisedBy([] { RaiseNullReferenceForMissingObject(nullptr); }), "System.NullReferenceException", ""},
        {RaisedBy([] { ThrowIfNullPointer(static_cast<int*>(nullptr)); }), "System.NullReferenceException", "(null)"},
        {RaisedBy([] { ThrowIfNullHandle(0u); }), "System.NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.raised) << c.className;
        EXPECT_EQ(c.className, ClassFullNameOf(c.raised));
        EXPECT_EQ(c.message, ExceptionMessage(c.raised)) << c.className;
    }

    ManagedObject* argumentNull = RaisedBy([] { RaiseArgumentNullException("target"); });
    ASSERT_NE(nullptr, argumentNull);
    EXPECT_EQ("System.ArgumentNullException", ClassFullNameOf(argumentNull));
    // The parameter name is read from the exception's own parameter name and not from its message.
    EXPECT_EQ("target", mr::StringToUtf8(mr::ExceptionGetParamName(argumentNull)));

    // The checks hand back what they were given.
    int value = 3;
    EXPECT_EQ(&value, ThrowIfNullPointer(&value));
    EXPECT_EQ(12, ThrowIfNullHandle(12));
    // A valid pointer must raise nothing, which RaisedBy reports as null.
    EXPECT_EQ(nullptr, RaisedBy([&value] { ThrowIfNullPointer(&value); }));
}

TEST_F(Mono_ManagedExceptionRaise, MessagesAreCutAt5119Characters)
{
    // Passes through the core library raise, where mr::RaiseNamedFormatV does the formatting: 6000
    // characters go in and the first 5119 come out.
    const std::string longText(6000, 'x');
    ManagedObject* raised = RaisedBy([&longText] { RaiseArgumentException("%s", longText.c_str()); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(std::string(5119, 'x'), ExceptionMessage(raised));

    // The longest text that fits whole: 5119 characters and the closing zero fill the 5120-byte
    // buffer, here the one in RaiseQuarnExceptionV.
    const std::string exact(5119, 'y');
    raised = RaisedBy([&exact] { RaiseQuarnForTest("%s", exact.c_str()); });
    EXPECT_EQ(exact, ExceptionMessage(raised));
}

TEST_F(Mono_ManagedExceptionRaise, QuarnExceptionComesFromTheEngineAssemblyWithFallbacks)
{
    // Index 0 of the assembly list is the engine's API assembly.
    ManagedObject* raised = RaisedBy([] { RaiseQuarnForTest("Tag: %s is not defined.", "Boss"); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<EngineException>(), raised->klass);
    EXPECT_EQ("Tag: Boss is not defined.", ExceptionMessage(raised));

    // The first assembly failed to load: the core class table's class, found
    // in a later assembly, stands in.
    ManagedImage* const firstMissing[] = {nullptr, GameTestImage(), EngineTestImage()};
    SetManagedAssemblyImages(firstMissing, 3);
    {
        ScriptingLogRecorder quiet; // the table logs what it misses
        // Built after the new list is set, because the table searches the listed assemblies; index
        // 0 is null, so only this table can supply the class.
        BuildCoreManagedClasses();
    }
    raised = RaisedBy([] { RaiseQuarnForTest("again"); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<EngineException>(), raised->klass);

    // The first assembly has no such class and no listed assembly defines
    // it: a System.Exception still carries the message.
    ManagedImage* const noEngine[] = {GameTestImage()};
    // Index 0 now holds an image, but the search for the class there fails, and the rebuilt table
    // has no entry either, which leads to the last fallback.
    SetManagedAssemblyImages(noEngine, 1);
    {
        ScriptingLogRecorder quiet; // the table logs what it misses
        BuildCoreManagedClasses();
    }
    raised = RaisedBy([] { RaiseQuarnForTest("still %s", "raised"); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<System::Exception>(), raised->klass);
    EXPECT_EQ("still raised", ExceptionMessage(raised));

    // Nor is the table built for a raise.
    ReleaseCoreManagedClasses();
    raised = RaisedBy([] { RaiseQuarnForTest("none"); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<System::Exception>(), raised->klass);
    // Still null after the raise, so the lookup only asked for the table and did not create it.
    EXPECT_EQ(nullptr, GetCoreManagedClassesIfBuilt());
}

TEST_F(Mono_ManagedExceptionRaise, TheEngineWideEntryPointsRaiseThroughTheBridge)
{
    // Every layer raises through the functions of ScriptingBridge.h; the
    // bridge turns them into managed exceptions that unwind the caller.
    ManagedObject* raised = RaisedBy([] {
        ::RaiseNullReferenceException("Tag: tag name is %s.", "null");
        ADD_FAILURE() << "the raise returned";
    });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<System::NullReferenceException>(), raised->klass);
    EXPECT_EQ("Tag: tag name is null.", ExceptionMessage(raised));
    // The doubled percent sign becomes one, which also shows that the finished text is not used as
    // a format again.
    raised = RaisedBy([] { ::RaiseQuarnException("%d%%", 50); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(mr::ClassOf<EngineException>(), raised->klass);
    EXPECT_EQ("50%", ExceptionMessage(raised));
    const std::string longText(6000, 'z');
    raised = RaisedBy([&longText] { ::RaiseQuarnException("%s", longText.c_str()); });
    EXPECT_EQ(5119u, ExceptionMessage(raised).size());

    // Without a bridge the callers go on.
    ScriptingBridgeInterface* bridge = SetScriptingBridge(nullptr);
    EXPECT_EQ(nullptr, RaisedBy([] { ::RaiseNullReferenceException("nothing"); }));
    EXPECT_EQ(nullptr, RaisedBy([] { ::RaiseQuarnException("nothing"); }));
    // Puts back the bridge that the first setter call returned, so that what runs next finds it
    // installed.
    SetScriptingBridge(bridge);
}
