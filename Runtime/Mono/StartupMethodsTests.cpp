// Start-up methods through the scripting bridge: which methods the bridge
// calls (static ones without parameters, found in the class or its bases),
// which it skips without a word, and a run of the manager's lists over real
// managed methods, one of which raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"

using namespace monotest;

class Mono_StartupMethods : public MonoFixture
{
protected:
    void SetUp() override
    {
        MonoFixture::SetUp();
        basetest::EnsureObjectCore();
        StartupHooks::Calls().clear();
    }

    bool Invoke(const char* nameSpace, const char* className, const char* method)
    {
        return m_Bridge.InvokeStartupMethod("MonoTestGame.dll", nameSpace, className, method);
    }
};

TEST_F(Mono_StartupMethods, OnlyStaticMethodsWithoutParametersAreCalled)
{
    ScriptingLogRecorder log;
    const struct
    {
        const char* nameSpace;
        const char* className;
        const char* method;
        bool called;
    } cases[] = {
        {"Game", "Boot", "First", true},
        {"Game", "LaterBoot", "Second", true},  // found in the base class
        {"Game", "Boot", "Takes", false},       // would be called without its argument
        {"Game", "Boot", "Instance", false},    // would be called without an object
        {"Game", "Boot", "Gone", false},
        {"Game", "Nowhere", "First", false},
        {"", "Boot", "First", false},  // the namespace is part of the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(Invoke(c.nameSpace, c.className, c.method), c.called) << c.className << "::" << c.method;
    EXPECT_EQ(StartupHooks::Calls(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(log.Entries().empty()) << "skipped methods say nothing";
}

TEST_F(Mono_StartupMethods, TheManagersListsRunOverManagedMethodsAndARaiseIsLoggedAndPassedOver)
{
    RuntimeInitializeOnLoadManager manager(kMemBaseObject, ObjectCreationMode::CreateDefault);
    manager.m_AssemblyNames = {"MonoTestGame.dll"};
    manager.m_NamespaceNames = {"Game"};
    RuntimeInitializeOnLoadManager::ClassInfo boot;
    boot.m_ClassName = "Boot";
    RuntimeInitializeOnLoadManager::ClassInfo missing;
    missing.m_ClassName = "NoSuchClass";
    manager.m_ClassInfos = {boot, missing};
    manager.m_ClassMethodInfos = {
        {0, "First", 0}, {0, "Raises", 0}, {0, "Second", 0}, {0, "Instance", 0}, {1, "First", 0}, {0, "NoSuchMethod", 0},
    };
    manager.m_BeforeQuarnMethodExecutionOrders = {1, 0};
    manager.m_BeforeMethodExecutionOrders = {4, 3, 5, 2, 2};

    ScriptingLogRecorder log;
    EXPECT_EQ(manager.RunStartupMethods(RuntimeInitializeOnLoadManager::kBeforeSceneAwake), 4u);
    EXPECT_EQ(StartupHooks::Calls(), (std::vector<std::string>{"Raises", "First", "Second", "Second"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("start-up failed"), std::string::npos) << log.Entries()[0].message;

    // The after phase has nothing listed.
    StartupHooks::Calls().clear();
    EXPECT_EQ(manager.RunStartupMethods(RuntimeInitializeOnLoadManager::kAfterSceneAwake), 0u);
    EXPECT_TRUE(StartupHooks::Calls().empty());
}
