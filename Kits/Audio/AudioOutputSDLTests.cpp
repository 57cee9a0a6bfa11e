/*
 * Runs the SDL output from creation to release on SDL's dummy driver, so no sound hardware is
 * needed. The test picks the driver and the output type, creates a system, starts it and waits for
 * the audio callback to move the clock. It then pushes device events into SDL and counts the
 * callbacks that update delivers. The driver name lives in the process environment and the
 * callback record behind a global pointer, so both are put back at the end.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Kits/Audio/Testing/AudioKitTestSupport.h"

namespace
{
// Points at a vector local to the test. It must be set before the callback can run, since
// RecordType uses it unchecked.
std::vector<int>* gSdlCallbackTypes = nullptr;

FMOD_RESULT RecordType(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    gSdlCallbackTypes->push_back(type);
    return FMOD_OK;
}

// Joins the two halves of the clock: hi 1 and lo 0 make 4294967296.
uint64_t SdlClock(FMOD::System* system)
{
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// SDL's dummy audio driver plays nowhere at real-time pace.
class DummyAudioDriver
{
public:
    DummyAudioDriver()
    {
        const char* previous = std::getenv("SDL_AUDIODRIVER");
        m_Had = previous != nullptr;
        // Copied into a string because the setenv call below may invalidate the pointer getenv
        // returned.
        if (m_Had)
            m_Previous = previous;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyAudioDriver()
    {
        // A variable that was not set before is removed again, not left behind empty.
        if (m_Had)
            setenv("SDL_AUDIODRIVER", m_Previous.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    bool m_Had = false;
    std::string m_Previous;
};
}  // namespace

TEST(AudioKit_OutputSDL, DummyDeviceAdvancesTheClockAndDeviceChangesReachUpdate)
{
    // Must precede the system, because SDL reads the variable when its audio starts.
    DummyAudioDriver dummy;
    const FMOD_OUTPUTTYPE previous = AudioKitGetPlatformOutput();
    ASSERT_TRUE(AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_SDL));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    AudioKitSetPlatformOutput(previous);

    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    ASSERT_EQ(FMOD_OK, system->getOutput(&output));
    EXPECT_EQ(FMOD_OUTPUTTYPE_SDL, output);
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    ASSERT_GE(drivers, 1);
    char name[64] = {};
    FMOD_GUID guid = {};
    ASSERT_EQ(FMOD_OK, system->getDriverInfo(0, name, sizeof(name), &guid));
    EXPECT_NE('\0', name[0]);
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(FMOD_OK, system->getDriverCaps(0, nullptr, nullptr, &mode));
    EXPECT_NE(FMOD_SPEAKERMODE_RAW, mode);

    std::vector<int> types;
    gSdlCallbackTypes = &types;
    ASSERT_EQ(FMOD_OK, system->setCallback(&RecordType));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(512, 4));
    ASSERT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));
    // Bounded wait; no pace is asserted.
    for (int i = 0; i < 1000 && SdlClock(system) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(SdlClock(system), 0u);

    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_TRUE(types.empty());
    // A playback device coming: the next update tells the engine.
    SDL_Event added = {};
    added.type = SDL_AUDIODEVICEADDED;
    added.adevice.which = 7;
    added.adevice.iscapture = 0;
    // SDL runs event watches inside this call, so the change is noted before update without
    // polling the queue.
    SDL_PushEvent(&added);
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(1u, types.size());
    EXPECT_EQ(FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, types[0]);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1u, types.size()) << "once per change";
    // Capture devices are not outputs.
    added.adevice.iscapture = 1;
    SDL_PushEvent(&added);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1u, types.size());

    ASSERT_EQ(FMOD_OK, system->setDriver(0)) << "the running output reopens the device";
    ASSERT_EQ(FMOD_OK, system->close());
    ASSERT_EQ(FMOD_OK, system->release());
    // Cleared only after the release, when the system can no longer call back into the vector.
    gSdlCallbackTypes = nullptr;
}
