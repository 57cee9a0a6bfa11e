// A native plug-in linked into this test program, as a VR plug-in is: at its
// load it asks the interface registry for the VR device registry and
// announces two devices, one the project enabled and one it did not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Player/Services/VRDevicePluginRegistry.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"

namespace
{
const IVRDevicePluginInterface* s_FoundInterface = nullptr;

void AnnounceDevice(const IVRDevicePluginInterface& vr, const char* name)
{
    VRDeviceDescriptorRecord descriptor;
    std::memset(descriptor.bytes, 0x5A, sizeof(descriptor.bytes));
    std::memcpy(descriptor.bytes, name, std::strlen(name) + 1);
    vr.RegisterDevice(descriptor.bytes);
}

void TestVRPluginLoad(PluginInterfaces* interfaces)
{
    s_FoundInterface = static_cast<const IVRDevicePluginInterface*>(interfaces->GetInterface(kVRDevicePluginInterfaceGUID));
    if (s_FoundInterface == nullptr)
        return;
    AnnounceDevice(*s_FoundInterface, "cardboard");
    AnnounceDevice(*s_FoundInterface, "Oculus");
}

[[maybe_unused]] const bool s_TestPluginLinked = RegisterLinkedPlugin(&TestVRPluginLoad);

class Player_VRDevicePlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_ClassTables.Install();
        BuildSettings::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        m_ManagerContext.Install();
        m_Build = sceneloadtest::CreateDefaultObject<BuildSettings>();
        ASSERT_NE(m_Build, nullptr);
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, m_Build);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kBuildSettings, nullptr);
        if (m_Build != nullptr)
            DeleteObject(m_Build);
        m_ManagerContext.Restore();
        m_ClassTables.Restore();
    }

    BuildSettings* m_Build = nullptr;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::FreshManagerContext m_ManagerContext;
};
}  // namespace

// The player's start-up order: the VR table is installed, then the linked
// plug-ins load; the registry keeps the enabled device only.
TEST_F(Player_VRDevicePlugin, ALinkedPluginFindsTheRegistryAndOnlyItsEnabledDeviceIsKept)
{
    m_Build->enabledVRDevices = {"Cardboard"};
    // A fresh registry: every linked plug-in loads again.
    DestroyPluginInterfaceRegistry();
    CreatePluginInterfaceRegistry();
    GetVRDevicePluginRegistry().Clear();
    s_FoundInterface = nullptr;

    SetVRDevicePluginInterface(&GetVRDevicePluginInterface());
    EXPECT_GE(LoadLinkedPlugins(), 1);
    ASSERT_EQ(&GetVRDevicePluginInterface(), s_FoundInterface);
    EXPECT_EQ(0, s_FoundInterface->GetVRModuleValue());
    ASSERT_EQ(1u, GetVRDevicePluginRegistry().Count());
    EXPECT_EQ(std::string("cardboard"), GetVRDevicePluginRegistry().At(0).Name());
    EXPECT_EQ(0x5A, GetVRDevicePluginRegistry().At(0).bytes[303]) << "the descriptor is kept whole";

    // A registry made after the table was installed publishes it too.
    DestroyPluginInterfaceRegistry();
    CreatePluginInterfaceRegistry();
    EXPECT_EQ(&GetVRDevicePluginInterface(), GetPluginInterfaces().GetInterface(kVRDevicePluginInterfaceGUID));
    SetVRDevicePluginInterface(nullptr);
    GetVRDevicePluginRegistry().Clear();
}
