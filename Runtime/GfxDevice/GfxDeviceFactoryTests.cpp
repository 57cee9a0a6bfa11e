/*
 * Checks the device choice as pure functions first, then whole start-ups and shutdowns against a
 * fake shell, back end, client and texture layer. The fakes write what they were asked into
 * file-level variables, which the fixture clears before each test and the tests then compare.
 * FactoryCommandLine and FactoryConsoleCapture swap process-wide state for the length of a scope.
 * The fixture saves the engine's global state in SetUp and puts it back in TearDown, after
 * destroying any device still installed.
 */
#include "Runtime/GfxDevice/GfxDeviceFactory.h"

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Player/Services/GraphicsLayerInterfaces.h"
#include "Runtime/Player/Services/PlayerSettings.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The process arguments for a test, read again for the threading options;
// the previous ones come back (and are read again) afterwards.
class FactoryCommandLine
{
public:
    // "player" fills the first slot, where a program's name stands, so the options begin at the
    // second. The array is a member so that the pointers given to ParseCommandLine stay valid
    // until the destructor puts the earlier arguments back.
    explicit FactoryCommandLine(std::vector<const char*> options)
        : m_SavedCount(GetCommandLineArgumentCount()), m_SavedArgs(GetCommandLineArguments())
    {
        m_Args.push_back("player");
        m_Args.insert(m_Args.end(), options.begin(), options.end());
        ParseCommandLine((int)m_Args.size(), m_Args.data());
        ReadGfxThreadingOptions();
    }
    ~FactoryCommandLine()
    {
        // The arguments must be restored before they are read again; otherwise the requested mode
        // would keep the value from this object's options.
        ParseCommandLine(m_SavedCount, m_SavedArgs);
        ReadGfxThreadingOptions();
    }

private:
    int m_SavedCount;
    const char* const* m_SavedArgs;
    std::vector<const char*> m_Args;
};

// Console lines printed while it lives.
std::string s_FactoryConsole;
int RecordFactoryConsole(int, const char* format, va_list args)
{
    char line[256];
    // vsnprintf cuts a line at 255 characters plus the terminator, which is ample for the client
    // line the tests compare.
    vsnprintf(line, sizeof(line), format, args);
    s_FactoryConsole += line;
    return 0;
}

class FactoryConsoleCapture
{
public:
    FactoryConsoleCapture() : m_Previous(GetConsolePrintHook())
    {
        // Emptied on entry, so each capture holds the lines of its own scope. The text remains
        // after the capture ends, until the next one begins.
        s_FactoryConsole.clear();
        SetConsolePrintHook(&RecordFactoryConsole);
    }
    ~FactoryConsoleCapture() { SetConsolePrintHook(m_Previous); }

private:
    ConsolePrintHook m_Previous;
};

// A back end's device: a null device that reports the renderer it was made
// for and counts its destruction.
int s_FactoryDevicesAlive = 0;
class FactoryBackendDevice : public NullGfxDevice
{
public:
    explicit FactoryBackendDevice(GfxRendererType renderer)
    {
        SetRenderer(renderer);
        // Counts back-end devices and fake clients alike, since CreateFactoryClient makes this
        // same class.
        ++s_FactoryDevicesAlive;
    }
    ~FactoryBackendDevice() override { --s_FactoryDevicesAlive; }
};

struct FactoryBackendCall
{
    GfxRendererType renderer;
    uint32_t passFlags;
};
std::vector<FactoryBackendCall> s_FactoryBackendCalls;
bool s_FactoryBackendFails = false;

GfxDevice* CreateFactoryBackendDevice(GfxRendererType renderer, uint32_t passFlags)
{
    // Recorded before the failure switch is looked at, so a failed attempt leaves an entry too.
    s_FactoryBackendCalls.push_back({renderer, passFlags});
    if (s_FactoryBackendFails)
        return nullptr;
    return QUARN_NEW(FactoryBackendDevice, kMemGfxDevice)(renderer);
}

// The program creation is null because the factory calls createDevice alone.
const GfxBackend kFactoryBackend = {&CreateFactoryBackendDevice, nullptr};

// The threaded client's creation: records its flags and makes a stand-in
// client (or fails, as a client whose real device failed does).
std::vector<uint32_t> s_FactoryClientFlags;
bool s_FactoryClientFails = false;
GfxDevice* CreateFactoryClient(GfxRendererType renderer, uint32_t flags)
{
    // Stores the flags exactly as CreateGfxDevice passed them on, which lets a test check the
    // choice from end to end.
    s_FactoryClientFlags.push_back(flags);
    if (s_FactoryClientFails)
        return nullptr;
    return QUARN_NEW(FactoryBackendDevice, kMemGfxDevice)(renderer);
}

int s_FactoryApi = 0;
// Reads a variable, so a test can change the selected API between start-ups without installing
// another query.
int FactorySelectedApi()
{
    return s_FactoryApi;
}

int s_FactoryBeforeCreated = 0;
int s_FactoryCapsReady = 0;
void CountFactoryBeforeCreated()
{
    ++s_FactoryBeforeCreated;
}
void CountFactoryCapsReady()
{
    ++s_FactoryCapsReady;
}

// Keeps the hook calls in order, so a test can check their sequence as well as their presence.
std::vector<std::string> s_FactoryTextureSteps;
// The entries follow the field order of GfxDeviceTextureHooks: create, destroy, back buffer.
const GfxDeviceTextureHooks kFactoryTextureHooks = {
    [] { s_FactoryTextureSteps.push_back("create map"); },
    [] { s_FactoryTextureSteps.push_back("destroy map"); },
    [] { s_FactoryTextureSteps.push_back("back buffer"); },
};

}  // namespace

// Installs the stand-in shell, back ends, client and texture layer, and
// takes down whatever device a test leaves.
class GfxDevice_GfxDeviceFactory : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        ObjectCoreTest::SetUp();
        PlayerSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_SavedContext = GetManagerContext();
        // An empty context means that no player settings are loaded until a test registers some.
        GetManagerContext() = ManagerContext();

        // Takes the current global device out without destroying it; TearDown installs it again.
        m_PreviousGlobal = SetGfxDevice(nullptr);
        m_PreviousQueries = SetGraphicsDeviceQueryInterface(nullptr);
        // Only the map's presence is remembered, because the teardown of a test's device destroys
        // the map itself. TearDown then creates a new one if there was one before.
        m_PreviousMap = GetTextureIdMap() != nullptr;
        // A full copy, since start-up finalises the capabilities and DestroyGfxDevice resets them.
        m_SavedCaps = GetGraphicsCapabilities();
        m_PreviousApi = SetSelectedRenderingAPIQuery(&FactorySelectedApi);
        m_PreviousGLES = SetGfxBackend(kGfxBackendOpenGLES, &kFactoryBackend);
        m_PreviousMetal = SetGfxBackend(kGfxBackendMetal, &kFactoryBackend);
        m_PreviousClient = SetGfxDeviceClientCreateFunction(&CreateFactoryClient);
        m_PreviousTextureHooks = SetGfxDeviceTextureHooks(&kFactoryTextureHooks);
        EngineEventCallbackTable& events = GetEngineEventCallbackTable();
        events.subsystemEvents[kSubsystemEventBeforeGfxDeviceCreated].Register(&CountFactoryBeforeCreated);
        events.subsystemEvents[kSubsystemEventGraphicsCapsReady].Register(&CountFactoryCapsReady);

        // These variables are shared by all the tests in the program, so whatever an earlier test
        // left must be cleared.
        s_FactoryApi = 0;
        s_FactoryBackendCalls.clear();
        s_FactoryBackendFails = false;
        s_FactoryClientFlags.clear();
        s_FactoryClientFails = false;
        s_FactoryBeforeCreated = 0;
        s_FactoryCapsReady = 0;
        s_FactoryTextureSteps.clear();
        s_FactoryDevicesAlive = 0;
    }

    void TearDown() override
    {
        // Has to come first, while the test's hooks and device are still installed. It does
        // nothing when the test has already destroyed its device.
        DestroyGfxDevice();
        EXPECT_EQ(s_FactoryDevicesAlive, 0) << "every device made is destroyed";
        EngineEventCallbackTable& events = GetEngineEventCallbackTable();
        events.subsystemEvents[kSubsystemEventBeforeGfxDeviceCreated].Unregister(&CountFactoryBeforeCreated);
        events.subsystemEvents[kSubsystemEventGraphicsCapsReady].Unregister(&CountFactoryCapsReady);
        SetGfxDeviceTextureHooks(m_PreviousTextureHooks);
        SetGfxDeviceClientCreateFunction(m_PreviousClient);
        SetGfxBackend(kGfxBackendMetal, m_PreviousMetal);
        SetGfxBackend(kGfxBackendOpenGLES, m_PreviousGLES);
        SetSelectedRenderingAPIQuery(m_PreviousApi);
        GetGraphicsCapabilities() = m_SavedCaps;
        if (m_PreviousMap)
            CreateTextureIdMap();
        SetGraphicsDeviceQueryInterface(m_PreviousQueries);
        // Must follow DestroyGfxDevice above, which would otherwise destroy the device that was
        // there before the test.
        SetGfxDevice(m_PreviousGlobal);
        GetManagerContext() = m_SavedContext;
        ObjectCoreTest::TearDown();
    }

    ManagerContext m_SavedContext;
    GfxDevice* m_PreviousGlobal = nullptr;
    GraphicsDeviceQueryInterface* m_PreviousQueries = nullptr;
    bool m_PreviousMap = false;
    GfxDeviceCaps m_SavedCaps;
    SelectedRenderingAPIQuery m_PreviousApi = nullptr;
    const GfxBackend* m_PreviousGLES = nullptr;
    const GfxBackend* m_PreviousMetal = nullptr;
    GfxDeviceClientCreateFunction m_PreviousClient = nullptr;
    const GfxDeviceTextureHooks* m_PreviousTextureHooks = nullptr;
};

TEST(GfxDevice_GfxDeviceChoice, ThreadingOptionsAreCheckedInTheOrderDirectThenSingleThenMulti)
{
    struct Case
    {
        std::vector<const char*> options;
        int32_t requested;
    };
    // An option counts with one leading dash and in any letter case, so "-FORCE-GFX-MT" is found
    // while "force-gfx-mt" and "--force-gfx-st" are not. The position on the command line does not
    // matter: "-force-gfx-mt" followed by "-force-gfx-direct" gives direct because that option is
    // looked up first.
    const Case cases[] = {
        {{}, kGfxThreadingNotRequested},
        {{"-force-gfx-direct"}, kGfxThreadingDirect},
        {{"-force-gfx-st"}, kGfxThreadingClientOnly},
        {{"-force-gfx-mt"}, kGfxThreadingThreaded},
        {{"-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingDirect},
        {{"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingClientOnly},
        {{"-FORCE-GFX-MT"}, kGfxThreadingThreaded},
        {{"force-gfx-mt", "--force-gfx-st"}, kGfxThreadingNotRequested},
        {{"-force-gfx-jobs", "-batchmode"}, kGfxThreadingNotRequested},
    };
    for (const Case& c : cases)
    {
        // Lives for one pass of the loop, so each case starts from the restored arguments.
        FactoryCommandLine commandLine(c.options);
        EXPECT_EQ(GetGfxRequestedThreadingMode(), c.requested) << c.options.size() << " options";
    }
    // Relies on the test program itself being started without a threading option.
    EXPECT_EQ(GetGfxRequestedThreadingMode(), kGfxThreadingNotRequested) << "restored";
}

TEST(GfxDevice_GfxDeviceChoice, RenderingAPICodesMapToRenderers)
{
    EXPECT_EQ(GetRendererForRenderingAPI(2), kGfxRendererOpenGLES20);
    EXPECT_EQ(GetRendererForRenderingAPI(3), kGfxRendererOpenGLES3x);
    EXPECT_EQ(GetRendererForRenderingAPI(4), kGfxRendererMetal);
    // 16 is the renderer number of Metal but not an API code, which shows that the code is mapped
    // and not passed through.
    for (int api : {0, 1, 5, 16, -1})
        EXPECT_EQ(GetRendererForRenderingAPI(api), kGfxRendererNull) << api;
}

TEST(GfxDevice_GfxDeviceChoice, OnlyMetalGoesBehindTheClientAndTheClientIsThreadedWhenTheRunAllowsIt)
{
    struct Case
    {
        GfxRendererType renderer;
        int32_t requested;
        int processors;
        bool interactive;
        // The expected result when the caller's own flags are 0.
        uint32_t flags;
    };
    const uint32_t T = kGfxFactoryThreaded, D = kGfxFactoryDirect;
    // The threaded bit is worked out apart from the direct bit, so both can be set. Metal with a
    // direct request gives 1 | 4 = 5 on four processors and 4 on one; CreateGfxDevice makes a
    // direct device for either.
    const Case cases[] = {
        // Metal: the client, threaded on a multi-core interactive run.
        {kGfxRendererMetal, kGfxThreadingNotRequested, 4, true, T},
        {kGfxRendererMetal, kGfxThreadingNotRequested, 1, true, 0},   // single core: no render thread
        {kGfxRendererMetal, kGfxThreadingThreaded, 1, true, T},       // forced even there
        {kGfxRendererMetal, kGfxThreadingNotRequested, 4, false, 0},  // batch mode: no render thread
        {kGfxRendererMetal, kGfxThreadingThreaded, 4, false, T},      // unless forced
        {kGfxRendererMetal, kGfxThreadingClientOnly, 4, true, 0},
        {kGfxRendererMetal, kGfxThreadingDirect, 4, true, T | D},
        {kGfxRendererMetal, kGfxThreadingDirect, 1, true, D},
        // OpenGL ES and the rest: always direct.
        {kGfxRendererOpenGLES3x, kGfxThreadingThreaded, 4, true, T | D},
        {kGfxRendererOpenGLES20, kGfxThreadingClientOnly, 4, true, D},
        {kGfxRendererOpenGLCore, kGfxThreadingNotRequested, 4, true, T | D},
        {kGfxRendererOpenGLES3x, kGfxThreadingNotRequested, 1, false, D},
        {kGfxRendererNull, kGfxThreadingThreaded, 4, true, T | D},
        {kGfxRendererNull, kGfxThreadingNotRequested, 4, false, D},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChooseGfxDeviceFactoryFlags(0, c.renderer, c.requested, c.processors, c.interactive), c.flags)
            << "renderer " << c.renderer << " requested " << c.requested << " processors " << c.processors
            << " interactive " << c.interactive;
    }
    // 0x20 from the caller joined with the threaded bit 0x1 gives 0x21.
    EXPECT_EQ(ChooseGfxDeviceFactoryFlags(kGfxFactoryNotGlobal, kGfxRendererMetal, kGfxThreadingNotRequested, 4, true),
              kGfxFactoryNotGlobal | T)
        << "the caller's flags are kept";
    // 40 lies beyond the 32 bits of the mask, so the range check answers before any shift and the
    // result is 1 | 4 = 5.
    EXPECT_EQ(ChooseGfxDeviceFactoryFlags(0, (GfxRendererType)40, kGfxThreadingNotRequested, 4, true), T | D)
        << "a renderer outside the mask is direct";
}

TEST(GfxDevice_GfxDeviceChoice, ATestProgramCanLetOpenGLESRunBehindTheClient)
{
    // Restores the shipped mask whatever the test's outcome.
    struct ScopedMask
    {
        // Widens the mask on construction and keeps the old one, which the destructor installs
        // again when the block ends.
        explicit ScopedMask(uint32_t mask) : previous(SetGfxRenderersBehindClientForTesting(mask)) {}
        ~ScopedMask() { SetGfxRenderersBehindClientForTesting(previous); }
        uint32_t previous;
    };
    EXPECT_EQ(GetGfxRenderersBehindClient(), (uint32_t)kGfxThreadableRendererMask) << "the shipped mask by default";
    const uint32_t T = kGfxFactoryThreaded, D = kGfxFactoryDirect;
    {
        // The OpenGL ES bits add up to 0x20900, so the widened mask is 0x117047 | 0x20900 =
        // 0x137947. Bit 4, the null renderer's, is clear in both.
        ScopedMask widened(kGfxThreadableRendererMask | kGfxOpenGLESRendererBits);
        EXPECT_EQ(widened.previous, (uint32_t)kGfxThreadableRendererMask);
        struct Case
        {
            GfxRendererType renderer;
            int32_t requested;
            int processors;
            bool interactive;
            uint32_t flags;
        };
        const Case cases[] = {
            // The OpenGL ES renderers now choose as Metal does.
            {kGfxRendererOpenGLES3x, kGfxThreadingThreaded, 4, false, T},
            {kGfxRendererOpenGLES20, kGfxThreadingThreaded, 1, true, T},
            {kGfxRendererOpenGLCore, kGfxThreadingNotRequested, 4, true, T},
            {kGfxRendererOpenGLES3x, kGfxThreadingClientOnly, 4, true, 0},
            {kGfxRendererOpenGLES3x, kGfxThreadingDirect, 4, true, T | D},
            // Metal as before; the null renderer stays direct.
            {kGfxRendererMetal, kGfxThreadingThreaded, 4, false, T},
            {kGfxRendererNull, kGfxThreadingThreaded, 4, true, T | D},
        };
        for (const Case& c : cases)
            EXPECT_EQ(ChooseGfxDeviceFactoryFlags(0, c.renderer, c.requested, c.processors, c.interactive), c.flags)
                << "renderer " << c.renderer << " requested " << c.requested;
    }
    EXPECT_EQ(GetGfxRenderersBehindClient(), (uint32_t)kGfxThreadableRendererMask);
    EXPECT_EQ(ChooseGfxDeviceFactoryFlags(0, kGfxRendererOpenGLES3x, kGfxThreadingThreaded, 4, true), T | D)
        << "direct again once the mask is restored";
}

TEST_F(GfxDevice_GfxDeviceFactory, AnOpenGLESRendererGetsItsBackEndDirectlyWhateverTheOptions)
{
    // API code 3 maps to renderer 11, whose bit is not in the mask. The forced threading therefore
    // gives flags 1 | 4 = 5, and the direct bit decides.
    s_FactoryApi = 3;
    FactoryCommandLine commandLine({"-force-gfx-mt"});
    FactoryConsoleCapture console;

    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    // An ASSERT, because the lines below index element 0 and must not run on an empty list.
    ASSERT_EQ(s_FactoryBackendCalls.size(), 1u);
    EXPECT_EQ(s_FactoryBackendCalls[0].renderer, kGfxRendererOpenGLES3x);
    EXPECT_EQ(s_FactoryBackendCalls[0].passFlags, (uint32_t)kGfxFactoryPassOn);
    EXPECT_TRUE(s_FactoryClientFlags.empty()) << "no client";
    EXPECT_EQ(s_FactoryConsole, "") << "no client line";
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);

    // Published: the global device, the queries the settings read, the
    // capabilities, the texture-ID maps and the back buffer.
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(&GetGfxDevice(), device);
    // No render thread registered a device here, so the back-end getter falls back to the global
    // one.
    EXPECT_EQ(&GetBackendGfxDevice(), device);
    ASSERT_NE(GetGraphicsDeviceQueryInterface(), nullptr);
    EXPECT_TRUE(GetGraphicsDeviceQueryInterface()->HasGfxDevice());
    EXPECT_FALSE(GetGraphicsDeviceQueryInterface()->HasSRGBSupport());
    // Changing the capability after start-up shows that the query object reads the live value and
    // keeps no copy.
    GetGraphicsCapabilities().hasSRGBReadWrite = true;
    EXPECT_TRUE(GetGraphicsDeviceQueryInterface()->HasSRGBSupport());
    EXPECT_EQ(s_FactoryBeforeCreated, 1);
    EXPECT_EQ(s_FactoryCapsReady, 1);
    EXPECT_NE(GetTextureIdMap(), nullptr);
    // The map has to be created before the back buffer is made active, and the comparison checks
    // that order too.
    EXPECT_EQ(s_FactoryTextureSteps, (std::vector<std::string>{"create map", "back buffer"}));

    // A non-zero value is put in first, so the reset checked below can be seen to have happened.
    GetGraphicsCapabilities().maxRenderTextureSize = 4096;
    DestroyGfxDevice();
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(s_FactoryDevicesAlive, 0);
    EXPECT_EQ(GetGraphicsDeviceQueryInterface(), nullptr);
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    EXPECT_EQ(GetGraphicsCapabilities().maxRenderTextureSize, 0) << "capabilities reset";
    EXPECT_FALSE(GetGraphicsCapabilities().hasSRGBReadWrite);
    EXPECT_EQ(s_FactoryTextureSteps.back(), "destroy map");
    DestroyGfxDevice();  // nothing left: nothing happens
}

TEST_F(GfxDevice_GfxDeviceFactory, AMetalRendererGetsTheClientThreadedAsTheOptionsSay)
{
    struct Case
    {
        std::vector<const char*> options;
        const char* line;
        int32_t mode;
        uint32_t flags;
    };
    // Without options the choice depends on the machine that runs the test, so the first row's
    // expectation is computed from the processor count.
    const bool multiCore = GetProcessorCount() > 1;
    // "-batchmode" makes the run non-interactive, which removes the render thread on any machine.
    // "-automated" would do the same, but "-force-gfx-mt" overrides it.
    const Case cases[] = {
        {{}, multiCore ? "GfxDevice: creating device client; threaded=1\n" : "GfxDevice: creating device client; threaded=0\n",
         multiCore ? kGfxThreadingThreaded : kGfxThreadingClientOnly, multiCore ? (uint32_t)kGfxFactoryThreaded : 0u},
        {{"-force-gfx-mt"}, "GfxDevice: creating device client; threaded=1\n", kGfxThreadingThreaded,
         kGfxFactoryThreaded},
        {{"-force-gfx-st"}, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingClientOnly, 0},
        {{"-batchmode"}, "GfxDevice: creating device client; threaded=0\n", kGfxThreadingClientOnly, 0},
        {{"-automated", "-force-gfx-mt"}, "GfxDevice: creating device client; threaded=1\n", kGfxThreadingThreaded,
         kGfxFactoryThreaded},
    };
    s_FactoryApi = 4;
    for (const Case& c : cases)
    {
        FactoryCommandLine commandLine(c.options);
        FactoryConsoleCapture console;
        // Cleared on each pass, so that the size check below sees one creation.
        s_FactoryClientFlags.clear();
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(s_FactoryConsole, c.line);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        ASSERT_EQ(s_FactoryClientFlags.size(), 1u);
        EXPECT_EQ(s_FactoryClientFlags[0], c.flags);
        // The fake client makes no real device, so an empty list shows that the factory itself did
        // not ask a back end for one.
        EXPECT_TRUE(s_FactoryBackendCalls.empty()) << "the client makes the real device";
        EXPECT_EQ(&GetGfxDevice(), device);
        // Each device must go before the next start-up, which installs its own over the global
        // pointer without destroying the old one.
        DestroyGfxDevice();
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect) << "no device, no client";
    }

    // "force-gfx-direct": the Metal device itself.
    FactoryCommandLine commandLine({"-force-gfx-direct", "-force-gfx-mt"});
    FactoryConsoleCapture console;
    s_FactoryClientFlags.clear();
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_TRUE(s_FactoryClientFlags.empty());
    // The direct path returns before the client line is printed.
    EXPECT_EQ(s_FactoryConsole, "");
    ASSERT_EQ(s_FactoryBackendCalls.size(), 1u);
    EXPECT_EQ(s_FactoryBackendCalls[0].renderer, kGfxRendererMetal);
}

TEST_F(GfxDevice_GfxDeviceFactory, StartUpFailsWithoutABackEndForTheRendererAndPublishesNothing)
{
    FactoryCommandLine commandLine({});
    FactoryConsoleCapture console;

    // The OpenGL ES back end is not built, or its device fails.
    SetGfxBackend(kGfxBackendOpenGLES, nullptr);
    // API code 2 maps to renderer 8, which looks in the OpenGL ES slot emptied above.
    s_FactoryApi = 2;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    SetGfxBackend(kGfxBackendOpenGLES, &kFactoryBackend);
    // The back end is installed again here, but its creation returns null; start-up must treat
    // both cases alike.
    s_FactoryBackendFails = true;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    s_FactoryBackendFails = false;

    // No API selected (or one of no back end): renderer 4, which has no
    // device outside batch mode.
    for (int api : {0, 1, 7})
    {
        s_FactoryApi = api;
        EXPECT_EQ(InitializeGfxDevice(0), nullptr) << api;
    }
    // Renderers 0 and 12 have their bits set in the threading mask, yet neither belongs to a back
    // end. Being allowed behind the client does not give a renderer a device.
    EXPECT_EQ(CreateRealGfxDevice((GfxRendererType)0, 0), nullptr);
    EXPECT_EQ(CreateRealGfxDevice((GfxRendererType)12, 0), nullptr);

    // The client whose real device fails: back to direct, nothing returned.
    s_FactoryApi = 4;
    // CreateGfxDevice has already set a client mode when the creation fails, so the check below
    // covers the return to direct.
    s_FactoryClientFails = true;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    // With no creation function the call is skipped, and the same null path is taken.
    SetGfxDeviceClientCreateFunction(nullptr);
    EXPECT_EQ(InitializeGfxDevice(0), nullptr) << "no threaded device built";
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);

    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(GetGraphicsDeviceQueryInterface(), nullptr);
    // The early return comes before the capabilities are finalised, so this count stays at zero
    // after every failure above.
    EXPECT_EQ(s_FactoryCapsReady, 0);
    EXPECT_TRUE(s_FactoryTextureSteps.empty());
    EXPECT_EQ(s_FactoryDevicesAlive, 0);
}

TEST_F(GfxDevice_GfxDeviceFactory, BatchModeWithoutAnAPIRunsOnTheNullDevice)
{
    FactoryCommandLine commandLine({"-batchmode"});
    s_FactoryApi = 0;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    // FactoryBackendDevice also derives from NullGfxDevice and would pass this cast, so the
    // renderer is checked as well.
    EXPECT_NE(dynamic_cast<NullGfxDevice*>(device), nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_EQ(&GetGfxDevice(), device);

    // A back end asked for in batch mode is still needed.
    DestroyGfxDevice();
    // Renderer 11 is sent to the empty OpenGL ES slot. The null device is given to renderer 4
    // alone, so batch mode does not help here.
    s_FactoryApi = 3;
    SetGfxBackend(kGfxBackendOpenGLES, nullptr);
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
}

TEST_F(GfxDevice_GfxDeviceFactory, ACallerKeepingTheDeviceGetsOnlyTheColourSpaceAndCapabilitiesRefreshed)
{
    FactoryCommandLine commandLine({});
    s_FactoryApi = 3;
    GfxDevice* device = InitializeGfxDevice(kGfxFactoryNotGlobal);
    ASSERT_NE(device, nullptr);
    // The flag survives the choice, so InitializeGfxDevice takes its short exit and skips the
    // installing, the texture steps and the callbacks checked below.
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_EQ(s_FactoryBeforeCreated, 0);
    EXPECT_EQ(s_FactoryCapsReady, 1);
    EXPECT_TRUE(s_FactoryTextureSteps.empty());
    EXPECT_EQ(GetGraphicsDeviceQueryInterface(), nullptr);
    // The caller owns this device. TearDown would not free it, since DestroyGfxDevice returns at
    // once without a global device.
    QUARN_DELETE(device, kMemGfxDevice);
}

TEST_F(GfxDevice_GfxDeviceFactory, ForceGfxJobsSetsTheLoadedPlayerSettingsFlag)
{
    s_FactoryApi = 3;
    {
        FactoryCommandLine commandLine({"-force-gfx-jobs"});
        // With the empty context there are no settings to write to, and start-up must still
        // succeed.
        ASSERT_NE(InitializeGfxDevice(0), nullptr) << "settings not loaded: no effect";
        DestroyGfxDevice();
    }

    PlayerSettings* settings = Create<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    settings->graphicsJobs = false;
    // Registering the object in the manager context is what lets start-up find it as the loaded
    // settings.
    GetManagerContext().SetManager(ManagerContext::kPlayerSettings, settings);
    {
        FactoryCommandLine commandLine({});
        ASSERT_NE(InitializeGfxDevice(0), nullptr);
        EXPECT_FALSE(settings->graphicsJobs);
        DestroyGfxDevice();
    }
    {
        FactoryCommandLine commandLine({"-force-gfx-jobs"});
        ASSERT_NE(InitializeGfxDevice(0), nullptr);
        // The flag was false in the block before, so this start-up is what set it. The device is
        // left for TearDown to destroy.
        EXPECT_TRUE(settings->graphicsJobs);
    }
}

namespace
{
// Carries the device into the second thread and brings the thread's answer back out.
struct FactoryRenderThread
{
    GfxDevice* device;
    bool sawItself = false;
};

void* RegisterFactoryBackend(void* data)
{
    FactoryRenderThread* thread = static_cast<FactoryRenderThread*>(data);
    RegisterBackendGfxDevice(thread->device);
    // Asked on this thread, because the answer depends on the caller: registration has just stored
    // this thread's ID.
    thread->sawItself = IsBackendDeviceThread();
    return nullptr;
}
}  // namespace

TEST_F(GfxDevice_GfxDeviceFactory, TheRenderThreadsDeviceIsTheBackEndDeviceOnItsThread)
{
    // Lives on the stack, so it must never reach QUARN_DELETE; the test uninstalls it itself at
    // the end.
    FactoryBackendDevice client(kGfxRendererMetal);
    SetGfxDevice(&client);
    EXPECT_EQ(&GetBackendGfxDevice(), &client) << "no render thread: the global device";
    EXPECT_TRUE(IsBackendDeviceThread());

    // Allocated with QUARN_NEW because DestroyBackendGfxDevice frees it later.
    FactoryRenderThread renderThread{QUARN_NEW(FactoryBackendDevice, kMemGfxDevice)(kGfxRendererMetal)};
    Thread thread;
    thread.SetName("GfxFactoryTest");
    thread.Run(&RegisterFactoryBackend, &renderThread);
    // The thread must have ended before its result and the registered device are read here.
    thread.WaitForExit(false);
    EXPECT_TRUE(renderThread.sawItself);
    EXPECT_EQ(&GetBackendGfxDevice(), renderThread.device);
    EXPECT_EQ(&GetGfxDevice(), &client);
    EXPECT_FALSE(IsBackendDeviceThread()) << "the main thread is not the device's thread";

    // Moves the stored thread ID alone; the registered device stays the same.
    SetBackendGfxDeviceThread();
    EXPECT_TRUE(IsBackendDeviceThread()) << "taken back";

    DestroyBackendGfxDevice();
    // Two devices were alive, the client and the registered one, so 2 - 1 leaves 1.
    EXPECT_EQ(s_FactoryDevicesAlive, 1) << "only the client is left";
    EXPECT_EQ(&GetBackendGfxDevice(), &client);
    EXPECT_TRUE(IsBackendDeviceThread());
    // Without this, TearDown would try to destroy a stack object that has already gone out of
    // scope.
    SetGfxDevice(nullptr);
}
