#include "ScriptingAPI/StackTraceUtility.h"

#include <gtest/gtest.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace
{
System::Exception* TraceTestException(const char* name, const char* message, const char* trace)
{
    System::Exception* exception = static_cast<System::Exception*>(mr::ExceptionNewByName("System", name, message));
    exception->stackTrace = trace != nullptr ? mr::StringFromUtf8(trace) : nullptr;
    return exception;
}

// Calls the method by name as the engine does; the escaping exception.
ManagedObject* ExtractByName(ManagedObject* exception, std::string& message, std::string& trace)
{
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::StackTraceUtility>(), "ExtractStringFromExceptionInternal", 3);
    EXPECT_NE(nullptr, method);
    if (method == nullptr)
        return nullptr;
    ManagedString* messageOut = nullptr;
    ManagedString* traceOut = nullptr;
    void* arguments[3] = {exception, &messageOut, &traceOut};
    ManagedObject* raised = nullptr;
    mr::RuntimeInvoke(method, nullptr, arguments, 3, &raised);
    message = mr::StringToUtf8(messageOut);
    trace = mr::StringToUtf8(traceOut);
    return raised;
}
}  // namespace

TEST(ManagedAPI_StackTraceUtility, TheExceptionTextListsInnerExceptionsInnermostFirst)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    System::Exception* inner = TraceTestException("FormatException", "bad digit", "Game.Parser:Digit()\n");
    System::Exception* middle = TraceTestException("InvalidOperationException", "   ", "Game.Parser:Number()\n");
    System::Exception* outer = TraceTestException("ArgumentException", "bad input", "Game.Form:Submit()\n");
    middle->innerException = inner;
    outer->innerException = middle;

    std::string message;
    std::string trace;
    EXPECT_EQ(nullptr, ExtractByName(outer, message, trace));
    // The innermost exception's text; a blank message leaves the class name alone.
    EXPECT_EQ(std::string("FormatException") + quarnapi::kExceptionMessageSeparator + "bad digit", message);
    const std::string prefix = quarnapi::kOuterExceptionPrefix;
    const std::string expectedStart = "Game.Parser:Digit()\n\n" + prefix + "InvalidOperationException\nGame.Parser:Number()\n\n" + prefix +
                                      "ArgumentException: bad input\nGame.Form:Submit()\n\n";
    EXPECT_EQ(expectedStart, trace.substr(0, expectedStart.size()));
}

TEST(ManagedAPI_StackTraceUtility, AnExceptionWithoutTraceOrInnerExceptionGivesItsText)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    std::string message;
    std::string trace;
    EXPECT_EQ(nullptr, ExtractByName(TraceTestException("FormatException", nullptr, nullptr), message, trace));
    EXPECT_EQ("FormatException", message);
    EXPECT_EQ('\n', trace.empty() ? '?' : trace[0]);
}

TEST(ManagedAPI_StackTraceUtility, ArgumentsThatAreNoExceptionRaiseArgumentException)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    std::string message;
    std::string trace;
    ManagedObject* raised = ExtractByName(nullptr, message, trace);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("ArgumentException", raised->klass->name);
    raised = ExtractByName(mr::StringFromUtf8("text"), message, trace);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("ArgumentException", raised->klass->name);
}

TEST(ManagedAPI_StackTraceUtility, PostprocessingCleansEachLine)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    EXPECT_EQ("", mr::StringToUtf8(quarnapi::StackTraceUtilityPostprocessStacktrace(nullptr, Bool::From(true))));
    EXPECT_EQ("", mr::StringToUtf8(quarnapi::StackTraceUtilityPostprocessStacktrace(mr::StringFromUtf8("  \n\t\n"), Bool::From(false))));

    quarnapi::StackTraceUtilitySetProjectFolder(mr::StringFromUtf8("/home/game/"));
    const char* raw =
        "  at Game.Player:Jump () [0x0001c] in: /home/game/Scripts\\Player.cs:12  \n"
        "(wrapper managed-to-native) Game.Native:Call ()\n"
        "Game.Level:Load (<filename unknown>)\n"
        "[Frames]\n";
    EXPECT_EQ("Game.Player:Jump () (at Scripts/Player.cs:12)\nGame.Level:Load ()\n[Frames]\n",
              mr::StringToUtf8(quarnapi::StackTraceUtilityPostprocessStacktrace(mr::StringFromUtf8(raw), Bool::From(false))));
    // Stripping drops bracketed lines and stops at the coroutine driver.
    const char* stripped = "Game.A:Run ()\n[Frames]\nQuarnEngine.SetupCoroutine:InvokeMoveNext ()\nGame.B:Never ()\n";
    EXPECT_EQ("Game.A:Run ()\n",
              mr::StringToUtf8(quarnapi::StackTraceUtilityPostprocessStacktrace(mr::StringFromUtf8(stripped), Bool::From(true))));
    quarnapi::StackTraceUtilitySetProjectFolder(mr::StringFromUtf8(""));
}
