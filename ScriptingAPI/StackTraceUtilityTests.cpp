// The stack-trace texts: frames formatted from synthetic traces and from the
// running thread, postprocessing line by line, and the exception text with
// inner exceptions.
#include "ScriptingAPI/StackTraceUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/BaseLib/Diagnostics.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ScriptLogger.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace tracetest
{
// A class in the global namespace whose methods take a trace of the stack
// they run on.
struct Loose : ManagedObject
{
    [[gnu::noinline]] static ManagedString* Trace(int32_t depth, ManagedString* label)
    {
        (void)label;
        ManagedString* trace = depth > 0 ? Trace(depth - 1, label) : quarnapi::StackTraceUtilityExtractStackTrace();
        asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
        return trace;
    }
};
}  // namespace tracetest

QUARN_DECLARE_MANAGED_TYPE(tracetest::Loose);
QUARN_DEFINE_MANAGED_TYPE(tracetest::Loose)
{
    builder.Name("", "Loose").Attributes(kTypeAttrPublic);
    builder.Method("Trace", &tracetest::Loose::Trace);
}

namespace
{
using System::Diagnostics::StackFrame;
using System::Diagnostics::StackTrace;

class ManagedAPI_StackTraceUtility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        static const bool loaded = [] {
            mr::RegisterAssembly("TraceTests.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<tracetest::Loose>(); });
            return mr::ImageLoad("TraceTests") != nullptr;
        }();
        ASSERT_TRUE(loaded);
    }
    void TearDown() override { quarnapi::StackTraceUtilitySetProjectFolder(mr::StringFromUtf8("")); }

    static ManagedMethod* Method(ManagedClass* klass, const char* name, int parameters)
    {
        ManagedMethod* method = mr::ClassFindMethod(klass, name, parameters);
        EXPECT_NE(nullptr, method) << name;
        return method;
    }
    static StackFrame* Frame(ManagedMethod* method, const char* file = nullptr, int32_t line = 0)
    {
        return baselib::StackFrameNew(method, file != nullptr ? mr::StringFromUtf8(file) : nullptr, line);
    }
    static std::string Format(const std::vector<StackFrame*>& frames)
    {
        auto* array = static_cast<ManagedArrayOf<StackFrame*>*>(mr::ArrayNew(mr::ClassOf<StackFrame>(), static_cast<int32_t>(frames.size())));
        for (size_t i = 0; i < frames.size(); ++i)
            array->Data()[i] = frames[i];
        return mr::StringToUtf8(quarnapi::StackTraceUtilityFormatFrames(baselib::StackTraceOfFrames(array)));
    }
    static std::string Postprocess(const char* trace, bool strip)
    {
        return mr::StringToUtf8(
            quarnapi::StackTraceUtilityPostprocessStacktrace(trace != nullptr ? mr::StringFromUtf8(trace) : nullptr, Bool::From(strip)));
    }
};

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

TEST_F(ManagedAPI_StackTraceUtility, FramesNameNamespaceClassMethodAndParameterTypes)
{
    ManagedClass* logger = mr::ClassOf<QuarnEngine::ScriptLogger>();
    ManagedClass* loose = mr::ClassOf<tracetest::Loose>();
    ManagedClass* utility = mr::ClassOf<QuarnEngine::StackTraceUtility>();
    quarnapi::StackTraceUtilitySetProjectFolder(mr::StringFromUtf8("/home/game/"));

    // A location only with a file, the project folder cut from its start
    // only when it starts there; frames without a method are skipped; the
    // logger's class shows no location; no namespace, no separator.
    const std::string text = Format({
        Frame(Method(loose, "Trace", 2), "/home/game/Scripts/Loose.cs", 12),
        Frame(nullptr, "/home/game/Nowhere.cs", 3),
        Frame(Method(logger, "LogWarning", 2), "/home/game/Logger.cs", 40),
        Frame(Method(utility, "PostprocessStacktrace", 2)),
        Frame(Method(utility, "SetProjectFolder", 1), "/elsewhere/home/game/Trace.cs", 7),
    });
    const std::string m = quarnapi::kTraceMemberSeparator;
    EXPECT_EQ("Loose" + m + "Trace(Int32, String) (at Scripts/Loose.cs:12)\n"
              "QuarnEngine.ScriptLogger" + m + "LogWarning(String, Object)\n"
              "QuarnEngine.StackTraceUtility" + m + "PostprocessStacktrace(String, Boolean)\n"
              "QuarnEngine.StackTraceUtility" + m + "SetProjectFolder(String) (at /elsewhere/home/game/Trace.cs:7)\n",
              text);
    EXPECT_EQ("", Format({}));
}

TEST_F(ManagedAPI_StackTraceUtility, TheRunningThreadsTraceListsRegisteredMethodsOnly)
{
    // Called as script code calls it: the registered method's own frames,
    // innermost first, without the extraction's frame and without the test's
    // native frames, which map to no registered method.
    ManagedMethod* trace = Method(mr::ClassOf<tracetest::Loose>(), "Trace", 2);
    int32_t depth = 2;
    void* arguments[2] = {&depth, mr::StringFromUtf8("x")};
    ManagedObject* raised = nullptr;
    ManagedObject* text = mr::RuntimeInvoke(trace, nullptr, arguments, 2, &raised);
    ASSERT_EQ(nullptr, raised);
    const std::string line = "Loose:Trace(Int32, String)\n";
    EXPECT_EQ(line + line + line, mr::StringToUtf8(static_cast<ManagedString*>(text)));
}

TEST_F(ManagedAPI_StackTraceUtility, PostprocessingCleansEachLine)
{
    EXPECT_EQ("", Postprocess(nullptr, true));
    EXPECT_EQ("", Postprocess("  \n\t\n \xC2\xA0\n", false));

    quarnapi::StackTraceUtilitySetProjectFolder(mr::StringFromUtf8("/home/game/"));
    // Trimmed; the frame prefix and the span go; unknown files and the
    // project folder are removed; backslashes become slashes; the last
    // position marker becomes a location. Wrapper and compiler lines drop.
    const char* raw =
        "  at Game.Player:Jump () [0x0001c] in: /home/game/Scripts\\Player.cs:12  \n"
        "(wrapper managed-to-native) Game.Native:Call ()\n"
        "Game.Level:Load (<filename unknown>)\n"
        "Game.Remote:Call (wrapper remoting-invoke) ()\n"
        "System.Runtime.CompilerServices.Helper:Run ()\n"
        "Game.A:Odd [0x ()\n"
        "[Frames]\n";
    EXPECT_EQ("Game.Player:Jump () (at Scripts/Player.cs:12)\nGame.Level:Load ()\nGame.A:Odd [0x ()\n[Frames]\n", Postprocess(raw, false));

    // Stripping drops bracketed lines, stops at the coroutine driver, hides
    // a logging frame followed by another and cuts the location of the last
    // one before a script frame.
    const char* stripped =
        "QuarnEngine.ScriptDebug:ReportWarning (Object) (at Debug.cs:3)\n"
        "QuarnEngine.ScriptLogger:Log (LogType, Object) (at Logger.cs:9)\n"
        "Game.A:Run ()\n"
        "[Frames]\n"
        "QuarnEngine.SetupCoroutine:InvokeMoveNext ()\n"
        "Game.B:Never ()\n";
    EXPECT_EQ("QuarnEngine.ScriptLogger:Log (LogType, Object)\nGame.A:Run ()\n", Postprocess(stripped, true));
    // The last line keeps its location even when it is a logging frame.
    EXPECT_EQ("QuarnEngine.ScriptDebug:Report () (at Debug.cs:3)\n", Postprocess("QuarnEngine.ScriptDebug:Report () (at Debug.cs:3)", true));
}

TEST_F(ManagedAPI_StackTraceUtility, HiddenPrefixesAreTestedOnStringsOnly)
{
    ManagedMethod* method = Method(mr::ClassOf<QuarnEngine::StackTraceUtility>(), "StartsWithHiddenPrefix", 1);
    for (const char* prefix : quarnapi::kTraceHiddenPrefixes)
    {
        const std::string line = std::string(prefix) + "Call ()";
        EXPECT_TRUE(quarnapi::StackTraceUtilityStartsWithHiddenPrefix(mr::StringFromUtf8(line.c_str())).IsTrue()) << prefix;
    }
    EXPECT_FALSE(quarnapi::StackTraceUtilityStartsWithHiddenPrefix(mr::StringFromUtf8("Game.A:Run ()")).IsTrue());
    ManagedObject* notText = mr::ExceptionNewByName("System", "Exception", "x");
    void* arguments[1] = {notText};
    ManagedObject* raised = nullptr;
    mr::RuntimeInvoke(method, nullptr, arguments, 1, &raised);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("InvalidCastException", raised->klass->name);
}

TEST_F(ManagedAPI_StackTraceUtility, TheExceptionTextListsInnerExceptionsInnermostFirst)
{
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
    // The extraction's own frame and the test's native frames are not listed,
    // so nothing follows the exception's text.
    EXPECT_EQ("Game.Parser:Digit()\n\n" + prefix + "InvalidOperationException\nGame.Parser:Number()\n\n" + prefix +
                  "ArgumentException: bad input\nGame.Form:Submit()\n\n",
              trace);
}

TEST_F(ManagedAPI_StackTraceUtility, AnExceptionWithoutTraceOrInnerExceptionGivesItsText)
{
    std::string message;
    std::string trace;
    EXPECT_EQ(nullptr, ExtractByName(TraceTestException("FormatException", nullptr, nullptr), message, trace));
    EXPECT_EQ("FormatException", message);
    EXPECT_EQ("\n", trace);
}

TEST_F(ManagedAPI_StackTraceUtility, ArgumentsThatAreNoExceptionRaiseArgumentException)
{
    std::string message;
    std::string trace;
    ManagedObject* raised = ExtractByName(nullptr, message, trace);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("ArgumentException", raised->klass->name);
    EXPECT_EQ(quarnapi::kExtractNullExceptionMessage, mr::StringToUtf8(mr::ExceptionGetMessage(raised)));
    raised = ExtractByName(mr::StringFromUtf8("text"), message, trace);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("ArgumentException", raised->klass->name);
    EXPECT_EQ(quarnapi::kExtractNotAnExceptionMessage, mr::StringToUtf8(mr::ExceptionGetMessage(raised)));
}
