/*
 * Checks interface lookup, the behaviour without a registry, and the delivery of device events,
 * going through the function tables a plug-in would use. The registry and its callback list are
 * process-wide, so tests start from a new one and leave a registry behind if there was one before.
 * The callbacks take no user data, so they write to the shared s_Heard, which the tests clear
 * before raising events.
 */
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A registry of its own for each test.
class ScopedRegistry
{
public:
    ScopedRegistry()
    {
        m_Had = HasPluginInterfaceRegistry();
        // Creating does nothing while a registry exists, so the old one must go first; this also
        // empties the callback list and resets the renderer.
        DestroyPluginInterfaceRegistry();
        CreatePluginInterfaceRegistry();
    }
    ~ScopedRegistry()
    {
        DestroyPluginInterfaceRegistry();
        // The registry made here holds the built-in interfaces; what others had added to the
        // earlier one does not come back.
        if (m_Had)
            CreatePluginInterfaceRegistry();
    }

private:
    bool m_Had;
};

std::vector<int> s_Heard;
// The hundreds tell which callback ran and the last digit gives the event: 201 is HearB on
// shutdown.
void HearA(int event) { s_Heard.push_back(100 + event); }
void HearB(int event) { s_Heard.push_back(200 + event); }

// Needs an existing registry: without one the lookup gives null, which must not be dereferenced.
PluginGraphicsInterface& Graphics()
{
    return *static_cast<PluginGraphicsInterface*>(GetPluginInterfaces().GetInterface(kPluginGraphicsInterfaceGUID));
}
}  // namespace

TEST(GfxDevice_PluginRegistry, TheFirstRegistrationWinsAndBothWordsMakeTheKey)
{
    ScopedRegistry registry;
    PluginInterfaces& interfaces = GetPluginInterfaces();
    int first = 0, second = 0, other = 0;
    const PluginInterfaceGUID id = {0x1111, 0x2222};
    // Shares the high word with id and differs in the low one, so a key made of the high word
    // alone would mix up the two.
    const PluginInterfaceGUID sameHigh = {0x1111, 0x2223};
    EXPECT_EQ(nullptr, interfaces.GetInterface(id)) << "unknown identifiers give null";
    interfaces.RegisterInterface(id, &first);
    interfaces.RegisterInterface(id, &second);
    interfaces.RegisterInterface(sameHigh, &other);
    EXPECT_EQ(&first, interfaces.GetInterface(id));
    EXPECT_EQ(&other, interfaces.GetInterface(sameHigh));
    EXPECT_EQ(nullptr, interfaces.GetInterface(PluginInterfaceGUID{0x1112, 0x2222}));
    // The graphics interface is there from creation on and cannot be replaced.
    void* graphics = interfaces.GetInterface(kPluginGraphicsInterfaceGUID);
    ASSERT_NE(nullptr, graphics);
    interfaces.RegisterInterface(kPluginGraphicsInterfaceGUID, &first);
    EXPECT_EQ(graphics, interfaces.GetInterface(kPluginGraphicsInterfaceGUID));
}

TEST(GfxDevice_PluginRegistry, WithoutARegistryNothingIsFoundOrKept)
{
    // Saved and restored by hand, because ScopedRegistry would create the registry this test has
    // to do without.
    const bool had = HasPluginInterfaceRegistry();
    DestroyPluginInterfaceRegistry();
    int value = 0;
    GetPluginInterfaces().RegisterInterface(PluginInterfaceGUID{1, 2}, &value);
    EXPECT_EQ(nullptr, GetPluginInterfaces().GetInterface(PluginInterfaceGUID{1, 2}));
    EXPECT_EQ(nullptr, GetPluginInterfaces().GetInterface(kPluginGraphicsInterfaceGUID));
    if (had)
        CreatePluginInterfaceRegistry();
}

TEST(GfxDevice_PluginRegistry, DeviceEventsSetTheRendererAndReachCallbacksInOrder)
{
    ScopedRegistry registry;
    PluginGraphicsInterface& graphics = Graphics();
    EXPECT_EQ(4, graphics.GetRenderer()) << "before any device";
    s_Heard.clear();
    graphics.RegisterDeviceEventCallback(&HearA);
    graphics.RegisterDeviceEventCallback(&HearB);
    graphics.RegisterDeviceEventCallback(&HearA);
    RaisePluginDeviceEvent(nullptr, (GfxRendererType)11, kPluginDeviceEventInitialize);
    EXPECT_EQ(11, graphics.GetRenderer());
    // A callback registered twice is kept twice and runs at both of its places.
    EXPECT_EQ((std::vector<int>{100, 200, 100}), s_Heard);

    // Unregistering a callback registered twice removes its first entry.
    s_Heard.clear();
    graphics.UnregisterDeviceEventCallback(&HearA);
    RaisePluginDeviceEvent(nullptr, (GfxRendererType)11, kPluginDeviceEventShutdown);
    // Of A, B, A the first A is gone, so B now runs before the remaining A.
    EXPECT_EQ((std::vector<int>{201, 101}), s_Heard);
    EXPECT_EQ(11, graphics.GetRenderer()) << "only the initialise event sets the renderer";
    graphics.UnregisterDeviceEventCallback(&HearB);
    graphics.UnregisterDeviceEventCallback(&HearB);  // none left: nothing happens
    s_Heard.clear();
    RaisePluginDeviceEvent(nullptr, (GfxRendererType)16, kPluginDeviceEventInitialize);
    EXPECT_EQ((std::vector<int>{100}), s_Heard);
    EXPECT_EQ(16, graphics.GetRenderer());
}

TEST(GfxDevice_PluginRegistry, TheSixtyFifthCallbackIsRefused)
{
    ScopedRegistry registry;
    PluginGraphicsInterface& graphics = Graphics();
    // Repeated registrations take a slot each, so one function is enough to fill the list.
    for (int i = 0; i < 64; ++i)
        graphics.RegisterDeviceEventCallback(&HearA);
    // Capturing starts after the 64 accepted registrations, so the message must come from the next
    // one.
    LogCapture log;
    graphics.RegisterDeviceEventCallback(&HearB);
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    s_Heard.clear();
    RaisePluginDeviceEvent(nullptr, (GfxRendererType)11, kPluginDeviceEventShutdown);
    EXPECT_EQ(64u, s_Heard.size());
    // 201 would be HearB's mark for this event; its absence shows that the refused callback did
    // not replace an earlier one.
    EXPECT_EQ(0, (int)std::count(s_Heard.begin(), s_Heard.end(), 201));
}
