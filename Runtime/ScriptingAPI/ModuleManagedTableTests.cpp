/*
 * Tests a lazily built table of managed methods and classes: entries are looked up on first use,
 * failures are logged once for each build, and the record is dropped and rebuilt along with the
 * bridge's classes. The one test takes the same static table through clear, first use, cached use,
 * drop and setup callbacks, so its blocks depend on their order.
 */
#include "Runtime/ScriptingAPI/ModuleManagedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"

namespace
{
struct ProbeModuleMethods
{
    // An entry's position is the index given to Method or Class. A null method name asks for the
    // class alone; the trailing true lets that class be missing without a log line.
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "UnhandledExceptionHandler", "RegisterUECatcher"},
        {"QuarnEngine", "Camera", "NoSuchMethod"},
        {"QuarnEngine", "Camera", nullptr},
        {"QuarnEngine", "NoSuchClass", nullptr},
        {"QuarnEngine", "WebCamDevice", nullptr, true},
    };
};
typedef ModuleManagedTable<ProbeModuleMethods> ProbeTable;

typedef apitest::ScriptingAPITest ScriptingAPI_ModuleManagedTable;

// What the probe table logged (the bridge's own look-ups log beside it).
std::vector<std::string> ProbeMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const std::string& message : log.Messages())
    {
        if (message.find("NoSuch") != std::string::npos)
            messages.push_back(message);
    }
    return messages;
}
}  // namespace

TEST_F(ScriptingAPI_ModuleManagedTable, IsBuiltOnFirstUseAndAgainAfterTheBridgeDroppedTheClasses)
{
    // The table is static, so it is emptied first to make the next use a real first build.
    ProbeTable::Clear();
    ASSERT_FALSE(ProbeTable::IsBuilt());
    {
        LogCapture log;
        EXPECT_NE(nullptr, ProbeTable::Method(0));
        EXPECT_EQ(nullptr, ProbeTable::Method(1));
        EXPECT_EQ(mr::ClassOf<QuarnEngine::Camera>(), ProbeTable::Class(2));
        EXPECT_EQ(nullptr, ProbeTable::Class(3));
        EXPECT_EQ(nullptr, ProbeTable::Class(4));
        // Entries 1 and 3 log in table order; entry 4 is also null but adds no message, hence two
        // and not three.
        ASSERT_EQ(2u, log.Size());
        EXPECT_EQ("Unable to find method NoSuchMethod in [QuarnEngine.dll]QuarnEngine.Camera", log.Messages()[0]);
        EXPECT_EQ("Unable to find type [QuarnEngine.dll]QuarnEngine.NoSuchClass", log.Messages()[1]);
        EXPECT_EQ(LogType_Error, log.Entries()[0].type);
        EXPECT_EQ(LogType_Error, log.Entries()[1].type);
    }
    // Built once: later uses look nothing up.
    void* const* record = ProbeTable::Get();
    {
        LogCapture log;
        EXPECT_EQ(record, ProbeTable::Get());
        EXPECT_EQ(0u, log.Size());
    }

    // The bridge drops its managed classes: the record goes, the next use
    // builds it again.
    DropManagedClasses();
    EXPECT_FALSE(ProbeTable::IsBuilt());
    {
        LogCapture log;
        EXPECT_NE(nullptr, ProbeTable::Method(0));
        EXPECT_EQ(2u, ProbeMessages(log).size());
    }
    // The bridge looks its classes up again: a fresh record.
    {
        LogCapture log;
        GetManagedClassesSetupCallbacks().Invoke();
        EXPECT_TRUE(ProbeTable::IsBuilt());
        // The block above had already built the record, so these two new messages are what prove a
        // second look-up.
        EXPECT_EQ(2u, ProbeMessages(log).size());
        EXPECT_NE(nullptr, ProbeTable::Method(0));
    }
    ProbeTable::Clear();
}
