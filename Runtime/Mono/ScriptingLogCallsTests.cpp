/*
 * Checks the mapping from log type to mode directly, then the path from a registered internal call
 * to the recorded log entry. The fixture registers the calls before each test body, so a test can
 * look the handler up by name.
 */
#include "Runtime/Mono/ScriptingLogCalls.h"

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

class Mono_ScriptingLogCalls : public monotest::MonoFixture
{
protected:
    void SetUp() override
    {
        monotest::MonoFixture::SetUp();
        RegisterScriptingLogCalls();
    }
};

TEST_F(Mono_ScriptingLogCalls, EachLogTypeHasItsMode)
{
    const struct
    {
        int32_t type;
        int mode;
    } cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}, {-1, 0x204000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, ScriptLogTypeToMode(c.type)) << c.type;
}

TEST_F(Mono_ScriptingLogCalls, InternalLogReachesTheEngineLogWithTheBindingsPlace)
{
    typedef void LogCall(int32_t type, ManagedString* message, ManagedObject* context);
    // The name asked for carries a parameter list while the registered one has none, so the lookup
    // must match the two.
    LogCall* call = mr::ResolveInternalCallTyped<LogCall>(
        "QuarnEngine.DebugLogHandler::Internal_Log(QuarnEngine.LogType,System.String,QuarnEngine.Object)");
    ASSERT_NE(nullptr, call);
    // The recorder has to exist before the calls; it must then hold exactly two entries, in call
    // order.
    monotest::ScriptingLogRecorder log;
    call(7, mr::StringFromUtf8("an odd type"), nullptr);
    call(2, mr::StringFromUtf8("careful"), nullptr);
    ASSERT_EQ(2u, log.Entries().size());
    EXPECT_EQ("an odd type", log.Entries()[0].message);
    EXPECT_EQ(0x204000, log.Entries()[0].mode);  // logged as an assert
    EXPECT_EQ("artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen", log.Entries()[0].file);
    EXPECT_EQ(42, log.Entries()[0].line);
    EXPECT_EQ(0, log.Entries()[0].instanceID);
    EXPECT_EQ(0x4200, log.Entries()[1].mode);
}
