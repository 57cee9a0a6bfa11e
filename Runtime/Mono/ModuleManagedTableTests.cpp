#include "Runtime/Mono/ModuleManagedTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

namespace
{
// Every required entry is in the engine's API assembly, so that the bridge's
// later look-ups (which build the table again) log nothing.
struct ProbeModuleMethods
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "UnhandledExceptionHandler", "RegisterUECatcher"},
        {"QuarnEngine", "Camera", nullptr},
        {"QuarnEngine", "WebCamDevice", nullptr, true},
    };
};
typedef ModuleManagedTable<ProbeModuleMethods> ProbeTable;

typedef monotest::MonoFixture Mono_ModuleManagedTable;
}  // namespace

TEST_F(Mono_ModuleManagedTable, IsBuiltOnFirstUseAndAgainAfterTheBridgeDroppedTheClasses)
{
    ProbeTable::Clear();
    ASSERT_FALSE(ProbeTable::IsBuilt());
    {
        LogCapture log;
        EXPECT_NE(nullptr, ProbeTable::Method(0));
        EXPECT_NE(nullptr, ProbeTable::Class(1));
        EXPECT_EQ(FindManagedClass("QuarnEngine.dll", "QuarnEngine", "Camera"), ProbeTable::Class(1));
        EXPECT_EQ(nullptr, ProbeTable::Class(2)) << "an optional class the assembly lacks";
        EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Messages()[0] : "");
    }
    // Built once: later uses look nothing up.
    void* const* record = ProbeTable::Get();
    {
        LogCapture log;
        EXPECT_EQ(record, ProbeTable::Get());
        EXPECT_EQ(0u, log.Size());
    }

    // Assemblies that lack the entries (the game's alone): the required ones
    // are logged, the optional one is not.
    {
        ManagedImage* const game[] = {GetManagedAssemblyImage(1)};
        ASSERT_NE(nullptr, game[0]);
        SetManagedAssemblyImages(game, 1);
        ProbeTable::Clear();
        LogCapture log;
        EXPECT_EQ(nullptr, ProbeTable::Method(0));
        EXPECT_EQ(nullptr, ProbeTable::Class(1));
        EXPECT_EQ((std::vector<std::string>{
                      "Unable to find method RegisterUECatcher in [QuarnEngine.dll]QuarnEngine.UnhandledExceptionHandler",
                      "Unable to find type [QuarnEngine.dll]QuarnEngine.Camera"}),
                  log.Messages());
        ASSERT_EQ(2u, log.Size());
        EXPECT_EQ(LogType_Error, log.Entries()[0].type);
        EXPECT_EQ(LogType_Error, log.Entries()[1].type);
        monotest::ListTestAssemblies();
    }

    // The bridge drops its managed classes: the record goes, the next use
    // builds it again, from the engine's assembly.
    DropManagedClasses();
    EXPECT_FALSE(ProbeTable::IsBuilt());
    EXPECT_NE(nullptr, ProbeTable::Method(0));
    // The bridge looks its classes up again: a fresh record.
    {
        LogCapture log;
        GetManagedClassesSetupCallbacks().Invoke();
        EXPECT_TRUE(ProbeTable::IsBuilt());
        EXPECT_NE(nullptr, ProbeTable::Method(0));
        EXPECT_NE(nullptr, ProbeTable::Class(1));
    }
    ProbeTable::Clear();
}
