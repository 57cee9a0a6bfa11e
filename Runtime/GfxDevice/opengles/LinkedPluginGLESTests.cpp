// A native plug-in linked into this test program: it finds the graphics
// interface through the registry it is loaded with, follows the OpenGL ES
// device's events and asks for the renderer in each.

#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
PluginGraphicsInterface* s_Graphics = nullptr;
std::vector<std::pair<int, int>> s_Events;  // (event, renderer)

void OnDeviceEvent(int event)
{
    s_Events.push_back({event, s_Graphics->GetRenderer()});
}

void LoadTestPlugin(PluginInterfaces* interfaces)
{
    s_Graphics = static_cast<PluginGraphicsInterface*>(interfaces->GetInterface(kPluginGraphicsInterfaceGUID));
    if (s_Graphics != nullptr)
        s_Graphics->RegisterDeviceEventCallback(&OnDeviceEvent);
}

[[maybe_unused]] const bool s_Linked = RegisterLinkedPlugin(&LoadTestPlugin);
}  // namespace

TEST(GfxDeviceGLES_LinkedPlugin, SeesTheDeviceStartAsOpenGLESAndShutDown)
{
    const bool hadRegistry = HasPluginInterfaceRegistry();
    CreatePluginInterfaceRegistry();
    PluginDeviceEventNotifier previous = SetPluginDeviceEventNotifier(&RaisePluginDeviceEvent);
    EXPECT_EQ(1, LoadLinkedPlugins());
    ASSERT_NE(nullptr, s_Graphics);
    EXPECT_EQ(4, s_Graphics->GetRenderer());
    s_Events.clear();
    {
        glestest::FakeDeviceGLES device(2);
        ASSERT_TRUE(device.initialised);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 11}}), s_Events);
    }
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 11}, {1, 11}}), s_Events);
    EXPECT_EQ(0, LoadLinkedPlugins()) << "each plug-in is loaded once";
    SetPluginDeviceEventNotifier(previous);
    s_Graphics->UnregisterDeviceEventCallback(&OnDeviceEvent);
    if (!hadRegistry)
        DestroyPluginInterfaceRegistry();
    s_Graphics = nullptr;
}
