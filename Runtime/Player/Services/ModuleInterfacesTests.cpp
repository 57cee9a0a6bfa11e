/*
 * Checks two sets of process-wide state: the module slots and the shell keyboard functions. Both
 * outlive a single test, so the tests that install something take it out again at their end, and
 * the first test holds only while nothing has been registered. The keyboard tests count calls in
 * static counters, which they set to zero before use.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/Player/Services/Testing/AudioModuleTestSupport.h"

namespace
{
// Overrides one call and counts it, which shows that a call through the registered pointer arrives
// at this very object.
class CountingAudio : public audiomoduletest::NullAudioModule
{
public:
    void SceneLoadMediaPlayers() override { ++calls; }
    int calls = 0;
};

int s_KeyboardHides = 0;
void CountKeyboardHide()
{
    ++s_KeyboardHides;
}
}

// Engine code tests each module for null, so nothing may be registered
// until a module registers itself, and the hooks no module provides stay
// null whatever happens.
TEST(Player_ModuleInterfaces, EverySlotStartsEmptyAndTheUnregisteredHooksStayEmpty)
{
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    EXPECT_EQ(GetTerrainModuleInterface(), nullptr);
    EXPECT_EQ(GetCullingModuleInterface(), nullptr);
    EXPECT_EQ(GetVRModuleInterface(), nullptr);
    EXPECT_EQ(GetFramePacingInterface(), nullptr);
    EXPECT_EQ(GetAudioPauseInterface(), nullptr);
    EXPECT_EQ(GetAssetGCInterface(), nullptr);
}

TEST(Player_ModuleInterfaces, AModuleIsReachableFromRegistrationUntilItClearsItsSlot)
{
    CountingAudio audio;
    // The setter returns the previous occupant of the slot: null here, and &audio when the slot is
    // cleared below.
    EXPECT_EQ(SetIAudio(&audio), nullptr);
    ASSERT_EQ(GetIAudio(), &audio);
    GetIAudio()->SceneLoadMediaPlayers();
    EXPECT_EQ(audio.calls, 1);
    // Slots are independent.
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    // The slot holds a bare pointer to a local, so it is cleared before audio is destroyed.
    EXPECT_EQ(SetIAudio(nullptr), &audio);
    EXPECT_EQ(GetIAudio(), nullptr);
}

TEST(Player_ShellServices, KeyboardCallsReachTheInstalledShellOnlyWhileInstalled)
{
    s_KeyboardHides = 0;
    // Without a shell (a desktop player) there is nothing to hide or read.
    ShellKeyboardHide();
    EXPECT_EQ(s_KeyboardHides, 0);
    EXPECT_EQ(ShellKeyboardGetText(), "");
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_FALSE(AreShellKeyboardServicesInstalled());

    ShellKeyboardServices services;
    services.show = [](int32_t, int32_t, bool, bool, bool, const char*, const char*) {};
    services.hide = &CountKeyboardHide;
    services.getText = [] { return std::string("typed"); };
    SetShellKeyboardServices(services);
    EXPECT_TRUE(AreShellKeyboardServicesInstalled());
    ShellKeyboardHide();
    ShellKeyboardHide();
    // The hide made before installation left the count at 0, so only the two calls since then show
    // up.
    EXPECT_EQ(s_KeyboardHides, 2);
    EXPECT_EQ(ShellKeyboardGetText(), "typed");
    // A null member answers as no shell does rather than calling through null.
    EXPECT_FALSE(ShellKeyboardIsDone());
    ShellKeyboardShowNow();

    ClearShellKeyboardServices();
    ShellKeyboardHide();
    EXPECT_EQ(s_KeyboardHides, 2);
    EXPECT_EQ(ShellKeyboardGetText(), "");
}

TEST(Player_ShellServices, AKeyboardRequestIsShownOnceAtTheNextFlush)
{
    static int shows = 0;
    // The static keeps its value if the test is repeated in one process.
    shows = 0;
    ShellKeyboardServices services;
    services.showNow = [] { ++shows; };
    SetShellKeyboardServices(services);
    // Nothing has been requested yet, so this flush shows nothing.
    EngineFlushKeyboardRequest();
    EXPECT_EQ(shows, 0);
    RequestKeyboardShow();
    EXPECT_TRUE(IsKeyboardShowRequested());
    EXPECT_EQ(shows, 0);
    EngineFlushKeyboardRequest();
    // The first flush uses up the request, so the second adds nothing and the count stays at 1.
    EngineFlushKeyboardRequest();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(IsKeyboardShowRequested());
    ClearShellKeyboardServices();
}
