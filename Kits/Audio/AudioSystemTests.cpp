/*
 * Exercises the audio kit's system object from outside: error texts, memory and file callbacks,
 * format and buffer settings, 3D values, driver queries, the threaded no-sound output and a whole
 * start-up sequence. Tests that need a running system build a RecordingSystem, while those that
 * look at the time before init create and release one by hand. The plain-function callbacks reach
 * their logs through file-level pointers, so a test points these at a local log before the
 * callbacks can run and clears them when done. The platform output is shared by later tests too,
 * so it is saved and put back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Audio/AudioKitPrivate.h"
#include "Kits/Audio/Testing/AudioKitTestSupport.h"

using audiokittest::RecordingSystem;
using audiokittest::WriteConstant;

namespace
{
// Counting allocation callbacks: live blocks by type, alignment checked.
struct MemoryLedger
{
    // Held for each change to the maps and counters made by the callbacks, which may be entered
    // from more than one thread.
    std::mutex mutex;
    // Maps each block to the type and size asked for, not the rounded size. An entry goes away on
    // free, so what remains after the system's release is a leak.
    std::map<void*, std::pair<FMOD_MEMORY_TYPE, unsigned int>> live;
    // A running total that a free does not lower, so it still shows which types were used once
    // everything has been released.
    std::map<FMOD_MEMORY_TYPE, int> allocations;
    int misaligned = 0;
    // Counts a realloc or free whose pointer is not in the live map or whose type differs from the
    // one recorded at allocation.
    int wrongType = 0;
};
// The callbacks use this without a null check, so it must be set before they are installed and
// cleared only after they are removed.
MemoryLedger* gLedger = nullptr;

void* LedgerAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // aligned_alloc traditionally wants a size that is a multiple of the alignment, hence the
    // rounding up: 20 becomes 35 & ~15 = 32, while 32 stays 32.
    void* block = std::aligned_alloc(16, (size + 15u) & ~15u);
    std::lock_guard<std::mutex> lock(gLedger->mutex);
    gLedger->live[block] = {type, size};
    gLedger->allocations[type]++;
    if (reinterpret_cast<uintptr_t>(block) % 16 != 0)
        gLedger->misaligned++;
    return block;
}

void* LedgerRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // A new block is always taken, even when shrinking, so the old one stays readable until its
    // contents have been copied.
    void* block = std::aligned_alloc(16, (size + 15u) & ~15u);
    // Stays 0 when the pointer is unknown or the type is wrong. The copy below then moves nothing,
    // since the old length cannot be relied on.
    unsigned int old = 0;
    {
        std::lock_guard<std::mutex> lock(gLedger->mutex);
        auto found = gLedger->live.find(ptr);
        if (found == gLedger->live.end() || found->second.first != type)
            gLedger->wrongType++;
        else
            old = found->second.second;
        // The old address leaves the map before it is freed. Otherwise another thread could be
        // given the same address and have its new entry erased here.
        gLedger->live.erase(ptr);
        gLedger->live[block] = {type, size};
        gLedger->allocations[type]++;
    }
    // Copies the smaller of both sizes: growing from 20 to 100 bytes copies 20, shrinking from 100
    // to 20 also copies 20.
    std::memcpy(block, ptr, old < size ? old : size);
    std::free(ptr);
    return block;
}

void LedgerFree(void* ptr, FMOD_MEMORY_TYPE type, const char*)
{
    {
        // The lock ends before the free, but the entry is erased inside it, so an address that the
        // allocator hands out again is never still listed under its former owner.
        std::lock_guard<std::mutex> lock(gLedger->mutex);
        auto found = gLedger->live.find(ptr);
        // On a type mismatch the entry stays in the map although the block is freed, so the
        // mistake shows up both in wrongType and in the final live count.
        if (found == gLedger->live.end() || found->second.first != type)
            gLedger->wrongType++;
        else
            gLedger->live.erase(found);
    }
    std::free(ptr);
}

struct CallbackLog
{
    std::vector<int> types;
    std::vector<std::string> threadNames;
};
CallbackLog* gCallbackLog = nullptr;

FMOD_RESULT RecordSystemCallback(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2)
{
    // Every type is stored, so a test can check that nothing else was raised as well as what was.
    gCallbackLog->types.push_back(type);
    // data1 is read as a C string for this type alone. The text is copied into a std::string, so
    // the log does not depend on the caller's buffer.
    if (type == FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED)
        gCallbackLog->threadNames.push_back(static_cast<const char*>(data1));
    return FMOD_OK;
}

uint64_t ClockOf(FMOD::System* system)
{
    // The clock comes as two 32-bit halves. The high one is widened before the shift, because
    // shifting a 32-bit value by 32 is undefined; hi = 1 and lo = 5 give 4294967301.
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}
}  // namespace

TEST(AudioKit_System, ErrorTexts)
{
    EXPECT_STREQ("No errors.", FMOD_ErrorString(FMOD_OK));
    // One value just outside the named codes, one far above and one negative: all must end in the
    // fallback text rather than index past a table.
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(96)));
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(1000)));
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(-1)));
    const FMOD_RESULT named[] = {FMOD_ERR_CHANNEL_ALLOC, FMOD_ERR_FILE_BAD,     FMOD_ERR_FILE_COULDNOTSEEK,
                                 FMOD_ERR_FILE_EOF,      FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FORMAT,
                                 FMOD_ERR_INTERNAL,      FMOD_ERR_INVALID_HANDLE, FMOD_ERR_INVALID_PARAM,
                                 FMOD_ERR_NOTREADY,      FMOD_ERR_OUTPUT_INIT,   FMOD_ERR_UNSUPPORTED};
    // Paired by position with the names above, so an entry added to one array needs its partner at
    // the same index in the other.
    const int values[] = {10, 19, 20, 22, 23, 25, 33, 36, 37, 54, 60, 80};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
    {
        EXPECT_EQ(values[i], static_cast<int>(named[i]));
        // Held as a std::string so that the comparisons below look at the characters; two const
        // char* values would be compared by address.
        const std::string text = FMOD_ErrorString(named[i]);
        EXPECT_NE("Unknown error.", text) << values[i];
        EXPECT_NE("No errors.", text) << values[i];
    }
    EXPECT_EQ(2, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(2, FMOD_SPEAKERMODE_STEREO);
    EXPECT_EQ(8u, static_cast<unsigned int>(FMOD_TIMEUNIT_RAWBYTES));
}

TEST(AudioKit_System, EveryAllocationGoesThroughTheMemoryCallbacks)
{
    // Declared outside the inner block so that it outlives the system, whose release still calls
    // LedgerFree.
    MemoryLedger ledger;
    gLedger = &ledger;
    // Must come before the system is created: blocks taken earlier would be unknown to the ledger,
    // and a live system makes this call fail, as the check inside the block shows.
    ASSERT_EQ(FMOD_OK, FMOD::Memory_Initialize(nullptr, 0, &LedgerAlloc, &LedgerRealloc, &LedgerFree,
                                               FMOD_MEMORY_ALL));
    {
        RecordingSystem kit;
        EXPECT_EQ(FMOD_ERR_INITIALIZED, FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0))
            << "callbacks cannot change under a live system";
        float value = 0.5f;
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
        // The group, the unit, the wave data request and the render each give the kit a reason to
        // allocate, so more than the bare system passes through the ledger.
        ASSERT_EQ(FMOD_OK, group->addDSP(kit.MakeUnit(&WriteConstant, &value), nullptr));
        std::vector<float> wave(64);
        ASSERT_EQ(FMOD_OK, group->getWaveData(wave.data(), 64, 0));
        kit.Render(1000);
        // Guards the zero checked after the block: without it, a kit that ignored the callbacks
        // would pass too.
        EXPECT_GT(ledger.live.size(), 0u);
    }
    EXPECT_EQ(0u, ledger.live.size()) << "everything freed with its system";
    EXPECT_EQ(0, ledger.wrongType) << "freed with the type it was allocated with";
    EXPECT_EQ(0, ledger.misaligned);
    EXPECT_GT(ledger.allocations[FMOD_MEMORY_NORMAL], 0);
    EXPECT_GT(ledger.allocations[FMOD_MEMORY_DSP_OUTPUTBUFFER], 0);
    // Passing no callbacks takes the ledger out of use. This has to precede the clearing of
    // gLedger, or a later allocation would go through a null pointer.
    EXPECT_EQ(FMOD_OK, FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
    // An allocator without its realloc and free partners is refused.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, FMOD::Memory_Initialize(nullptr, 0, &LedgerAlloc, nullptr, nullptr, 0));
    gLedger = nullptr;
}

TEST(AudioKit_System, SoftwareFormatRefusesRatesOutsideTheRange)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    struct Case
    {
        int rate;
        FMOD_RESULT expected;
    };
    // Both ends of the accepted range are tested with their neighbours: 7999 fails and 8000
    // passes, 192000 passes and 192001 fails. Keep the refused rates at the end, since the
    // read-back below relies on 192000 being the last accepted one.
    const Case cases[] = {{0, FMOD_ERR_INVALID_PARAM},    {7999, FMOD_ERR_INVALID_PARAM}, {8000, FMOD_OK},
                          {44100, FMOD_OK},               {192000, FMOD_OK},              {192001, FMOD_ERR_INVALID_PARAM},
                          {-48000, FMOD_ERR_INVALID_PARAM}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, system->setSoftwareFormat(c.rate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8,
                                                        FMOD_DSP_RESAMPLER_LINEAR))
            << c.rate;
    int rate = 0, outputs = 0, inputs = 0, bits = 0;
    // Starts at values the test does not expect back, so a getter that wrote nothing would be
    // noticed.
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_MAX;
    ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler, &bits));
    EXPECT_EQ(192000, rate) << "a refused rate changes nothing";
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, format);
    EXPECT_EQ(2, outputs) << "0 output channels follows the stereo speaker mode";
    EXPECT_EQ(8, inputs);

    unsigned int length = 0;
    int buffers = 0;
    ASSERT_EQ(FMOD_OK, system->getDSPBufferSize(&length, &buffers));
    EXPECT_EQ(1024u, length);
    EXPECT_EQ(4, buffers);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDSPBufferSize(0, 4));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDSPBufferSize(16384, 4));
    // An undefined time unit is refused even with a sensible size; the next call repeats the size
    // with a valid unit to show that the unit was the cause.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setStreamBufferSize(64000, static_cast<FMOD_TIMEUNIT>(3)));
    EXPECT_EQ(FMOD_OK, system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES));
    EXPECT_EQ(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    // Nothing has set the format again since the stereo check. The stored 0 is resolved against
    // the current speaker mode, so the same setting now reads as 6 instead of 2.
    ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(nullptr, nullptr, &outputs, nullptr, nullptr, nullptr));
    EXPECT_EQ(6, outputs);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSpeakerMode(FMOD_SPEAKERMODE_MAX));
    unsigned int version = 0;
    ASSERT_EQ(FMOD_OK, system->getVersion(&version));
    EXPECT_EQ(static_cast<unsigned int>(FMOD_VERSION), version);
    system->release();
}

TEST(AudioKit_System, SettingsAreFixedOnceInitialised)
{
    RecordingSystem kit;
    // The values would be valid before init, so the refusal comes from the system's state and not
    // from its arguments.
    EXPECT_EQ(FMOD_ERR_INITIALIZED, kit.system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8,
                                                                  FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, kit.system->setDSPBufferSize(512, 4));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, kit.system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, kit.system->init(32, FMOD_INIT_NORMAL, nullptr));
    // Closed, the same system takes new settings and starts again.
    ASSERT_EQ(FMOD_OK, kit.system->close());
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, AudioKitRenderFrames(kit.system, 10));
    EXPECT_EQ(FMOD_OK, kit.system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8,
                                                     FMOD_DSP_RESAMPLER_LINEAR));
    ASSERT_EQ(FMOD_OK, kit.system->init(32, FMOD_INIT_NORMAL, nullptr));
    // The clock starts from zero with each init instead of carrying on from before the close.
    EXPECT_EQ(0u, kit.Clock());
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(kit.system, 10));
    // The clock counts frames, not blocks: 10 frames move it by 10 although the block length is
    // 256.
    EXPECT_EQ(10u, kit.Clock());
}

TEST(AudioKit_System, NonFinite3DValuesAreRefused)
{
    RecordingSystem kit;
    // Three different components, so the read-back below can also tell a swapped axis from a kept
    // value.
    const FMOD_VECTOR good = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(FMOD_OK, kit.system->set3DListenerAttributes(0, &good, &good, &good, &good));
    ASSERT_EQ(FMOD_OK, kit.system->set3DSettings(0.0f, 1.0f, 2.0f));
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float v : bad)
    {
        // Puts the bad number on one axis at a time, and the calls below put that vector in one
        // argument at a time. A check missing for a single axis or argument therefore cannot hide
        // behind another: 3 values x 3 axes x 4 arguments give 36 refused calls.
        const FMOD_VECTOR vectors[] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}};
        for (const FMOD_VECTOR& b : vectors)
        {
            EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DListenerAttributes(0, &b, nullptr, nullptr, nullptr));
            EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DListenerAttributes(0, nullptr, &b, nullptr, nullptr));
            EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DListenerAttributes(0, nullptr, nullptr, &b, nullptr));
            EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DListenerAttributes(0, nullptr, nullptr, nullptr, &b));
        }
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DSettings(v, 1.0f, 1.0f));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DSettings(0.0f, v, 1.0f));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DSettings(0.0f, 1.0f, v));
    }
    // Zeroed, so the 2 and 3 expected below can only come from the values set before the loop;
    // none of the refused calls may have altered them.
    FMOD_VECTOR pos = {}, up = {};
    ASSERT_EQ(FMOD_OK, kit.system->get3DListenerAttributes(0, &pos, nullptr, nullptr, &up));
    EXPECT_EQ(2.0f, pos.y);
    EXPECT_EQ(3.0f, up.z);
    float doppler = -1, distance = -1, rolloff = -1;
    ASSERT_EQ(FMOD_OK, kit.system->get3DSettings(&doppler, &distance, &rolloff));
    EXPECT_EQ(0.0f, doppler);
    EXPECT_EQ(1.0f, distance);
    EXPECT_EQ(2.0f, rolloff);
    // A listener index out of range is refused even though the vector is valid.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->set3DListenerAttributes(8, &good, nullptr, nullptr, nullptr));
}

TEST(AudioKit_System, NoDeviceOutputHasNoDriversAndTheNoSoundOutputMixesInRealTime)
{
    const FMOD_OUTPUTTYPE previous = AudioKitGetPlatformOutput();
    // System_Create picks up the platform output, so it is changed before the call and put back
    // right after; the new system keeps having no device.
    ASSERT_TRUE(AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_NONE));
    EXPECT_FALSE(AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_NOSOUND));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    AudioKitSetPlatformOutput(previous);
    CallbackLog log;
    gCallbackLog = &log;
    ASSERT_EQ(FMOD_OK, system->setCallback(&RecordSystemCallback));

    int drivers = -1;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(0, drivers);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->getDriverCaps(0, nullptr, nullptr, nullptr));
    // This init fails but leaves the system usable: the output can still be changed and a second
    // init succeeds.
    EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, system->init(32, FMOD_INIT_NORMAL, nullptr));

    // What the engine does then: the no-sound output.
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    // Requested before init, so that keeping starts with the first mixed frame.
    ASSERT_EQ(FMOD_OK, AudioKitKeepNoSoundFrames(system, 4096));
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(1, drivers);
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    float value = 0.5f;
    FMOD_DSP_DESCRIPTION description = {};
    description.read = &WriteConstant;
    description.userdata = &value;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSP(&description, &unit));
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    // The unit is in place before the mixer thread starts. Added later, it would leave some frames
    // at the front without the 0.5 that is expected of every kept sample.
    ASSERT_EQ(FMOD_OK, master->addDSP(unit, nullptr));
    ASSERT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));
    // Bounded wait for the kit's thread; no pace is asserted.
    for (int i = 0; i < 2000 && ClockOf(system) < 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(ClockOf(system), 4096u);
    ASSERT_EQ(FMOD_OK, system->update());
    // The callback was set before init, yet the count is read only after an update; the second
    // update must not raise it again.
    ASSERT_EQ(1u, log.types.size());
    EXPECT_EQ(FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED, log.types[0]);
    EXPECT_EQ("AudioKitMixer", log.threadNames[0]);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1u, log.types.size()) << "raised once";

    const float* kept = nullptr;
    unsigned int frames = 0;
    int channels = 0;
    ASSERT_EQ(FMOD_OK, AudioKitGetKeptFrames(system, &kept, &frames, &channels));
    // The clock may have run past 4096 by now, but the number kept stops at the limit asked for.
    ASSERT_EQ(4096u, frames);
    ASSERT_EQ(2, channels);
    for (unsigned int i = 0; i < frames * 2; ++i)
        ASSERT_EQ(0.5f, kept[i]) << i;
    ASSERT_EQ(FMOD_OK, system->close());
    // Read after close, so a thread that was still mixing would move the clock during the sleep
    // and break the equality.
    const uint64_t stopped = ClockOf(system);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stopped, ClockOf(system)) << "nothing mixes after close";
    ASSERT_EQ(FMOD_OK, system->release());
    gCallbackLog = nullptr;
}

TEST(AudioKit_System, DriverInfoGivesTheNameAndAGuidHashedFromIt)
{
    RecordingSystem kit;
    char name[64] = {};
    FMOD_GUID guid = {}, again = {};
    ASSERT_EQ(FMOD_OK, kit.system->getDriverInfo(0, name, sizeof(name), &guid));
    EXPECT_STREQ("Recording", name);
    // Null for the name with length 0 is allowed, and the GUID is still filled in. It must match
    // the first one byte for byte, so it cannot be random per call.
    ASSERT_EQ(FMOD_OK, kit.system->getDriverInfo(0, nullptr, 0, &again));
    EXPECT_EQ(0, std::memcmp(&guid, &again, sizeof(guid)));
    const FMOD_GUID other = audiokit::HashDriverName("Recording 2");
    EXPECT_NE(0, std::memcmp(&guid, &other, sizeof(guid)));
    // Room for three characters and the terminator: "Recording" is cut to "Rec" and the call still
    // succeeds.
    char shortName[4] = {};
    ASSERT_EQ(FMOD_OK, kit.system->getDriverInfo(0, shortName, sizeof(shortName), nullptr));
    EXPECT_STREQ("Rec", shortName);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->getDriverInfo(1, name, sizeof(name), nullptr));
    FMOD_CAPS caps = 0;
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(FMOD_OK, kit.system->getDriverCaps(0, &caps, &rate, &mode));
    EXPECT_EQ(FMOD_SPEAKERMODE_STEREO, mode);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->setDriver(1));
    EXPECT_EQ(FMOD_OK, kit.system->setDriver(0));
}

namespace
{
struct FileLog
{
    std::vector<std::string> opened;
    int reads = 0;
    int seeks = 0;
    int closes = 0;
};
// Used by the four callbacks below without a null check, so it must be set while a file can be
// opened or is still open.
FileLog* gFileLog = nullptr;
const char kFileBytes[] = "0123456789";

FMOD_RESULT LogOpen(const char* name, int, unsigned int* size, void** handle, void** user)
{
    // Logged before the name is judged, so refused opens count as well.
    gFileLog->opened.push_back(name);
    if (std::string(name) == "missing")
        return FMOD_ERR_FILE_NOTFOUND;
    *size = 10;
    *handle = const_cast<char*>(kFileBytes);
    *user = nullptr;
    return FMOD_OK;
}
FMOD_RESULT LogClose(void*, void*)
{
    gFileLog->closes++;
    return FMOD_OK;
}
FMOD_RESULT LogRead(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void*)
{
    gFileLog->reads++;
    // Hands out at most 4 bytes to force a short read: a request for 8 gives 4 and the end-of-file
    // result, a request for 3 gives 3 and FMOD_OK. It copies from the start of the data each time,
    // whatever was sought before.
    const unsigned int n = bytes < 4 ? bytes : 4;
    std::memcpy(buffer, handle, n);
    *read = n;
    return n < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT LogSeek(void*, unsigned int, void*)
{
    gFileLog->seeks++;
    return FMOD_OK;
}
}  // namespace

TEST(AudioKit_System, FilesOpenedByNameGoThroughTheFileCallbacks)
{
    RecordingSystem kit;
    audiokit::SystemImpl* impl = audiokit::Impl(kit.system);
    audiokit::File* file = nullptr;
    // No callbacks are installed yet, so this failed open does not appear in the log that is
    // counted later.
    unsigned int size = 0;
    // Without callbacks: the C library.
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, audiokit::OpenFile(impl, "/nonexistent/quarn-audio", &file, &size));
    EXPECT_EQ(nullptr, file);

    FileLog log;
    gFileLog = &log;
    // A set without its close callback is refused; the same call with all four is accepted next.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, kit.system->setFileSystem(&LogOpen, nullptr, &LogRead, &LogSeek, nullptr,
                                                                nullptr, -1));
    ASSERT_EQ(FMOD_OK, kit.system->setFileSystem(&LogOpen, &LogClose, &LogRead, &LogSeek, nullptr, nullptr, -1));
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, audiokit::OpenFile(impl, "missing", &file, &size));
    ASSERT_EQ(FMOD_OK, audiokit::OpenFile(impl, "sounds/a.bank", &file, &size));
    EXPECT_EQ(10u, size);
    char buffer[8] = {};
    unsigned int read = 0;
    // Asks for 8 and gets 4, so the error and the partial count arrive together; a caller must
    // look at the count even when the result is not FMOD_OK.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, audiokit::ReadFile(file, buffer, 8, &read));
    EXPECT_EQ(4u, read) << "the count read is still reported";
    EXPECT_EQ(0, std::memcmp(buffer, "0123", 4));
    EXPECT_EQ(FMOD_OK, audiokit::SeekFile(file, 2));
    EXPECT_EQ(FMOD_OK, audiokit::CloseFile(file));
    ASSERT_EQ(2u, log.opened.size());
    // Index 0 holds the refused "missing", so the bank's name comes second, passed on unchanged.
    EXPECT_EQ("sounds/a.bank", log.opened[1]);
    // One ReadFile makes one callback call, with no retry after the short read.
    EXPECT_EQ(1, log.reads);
    EXPECT_EQ(1, log.seeks);
    EXPECT_EQ(1, log.closes);
    // The system outlives both this pointer and the log, so no file may be left open past this
    // point.
    gFileLog = nullptr;
}

TEST(AudioKit_System, DebugLevelIsKept)
{
    // Matches neither level used below, so the getter has to write it.
    FMOD_DEBUGLEVEL level = 123;
    ASSERT_EQ(FMOD_OK, FMOD::Debug_SetLevel(FMOD_DEBUG_LEVEL_NONE));
    ASSERT_EQ(FMOD_OK, FMOD::Debug_GetLevel(&level));
    EXPECT_EQ(FMOD_DEBUG_LEVEL_NONE, level);
    ASSERT_EQ(FMOD_OK, FMOD::Debug_SetLevel(FMOD_DEBUG_LEVEL_ERROR));
    ASSERT_EQ(FMOD_OK, FMOD::Debug_GetLevel(&level));
    EXPECT_EQ(FMOD_DEBUG_LEVEL_ERROR, level);
    FMOD::Debug_SetLevel(FMOD_DEBUG_LEVEL_NONE);
}

namespace
{
FMOD_RESULT CopyThrough(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                        int outChannels)
{
    // The size comes from inChannels alone, so the unit needs as many output channels as input
    // channels: 256 stereo frames are 256 x 2 x 4 = 2048 bytes.
    std::memcpy(out, in, sizeof(float) * length * inChannels);
    return FMOD_OK;
}

// The engine's start-up on a fresh system, call by call with the values it
// passes; the result is the master group.
FMOD::ChannelGroup* StartLikeTheEngine(FMOD::System* system)
{
    // The checks are EXPECT_ because ASSERT_ returns without a value and does not compile in a
    // function that returns one. A failed step is recorded and the sequence goes on.
    unsigned int version = 0;
    EXPECT_EQ(FMOD_OK, system->getVersion(&version));
    int drivers = -1;
    EXPECT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    if (drivers == 0)
    {
        // Has to happen before getDriverCaps, which refuses every index while there are no
        // drivers.
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    }
    int driver = -1;
    system->getDriver(&driver);
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE panelMode = FMOD_SPEAKERMODE_RAW;
    EXPECT_EQ(FMOD_OK, system->getDriverCaps(driver, &caps, nullptr, &panelMode));
    EXPECT_EQ(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO));
    unsigned int length = 0;
    int buffers = 0;
    EXPECT_EQ(FMOD_OK, system->getDSPBufferSize(&length, &buffers));
    EXPECT_EQ(FMOD_OK, system->setDSPBufferSize(length, buffers));
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_MAX;
    EXPECT_EQ(FMOD_OK, system->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr));
    // A refused rate, then the current one, as the engine falls back.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSoftwareFormat(200000, format, 0, 8, resampler));
    EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(rate, format, 0, 8, resampler));
    EXPECT_EQ(FMOD_OK, system->setSoftwareChannels(32));
    int platformRecord[3] = {1, 0, 1};
    EXPECT_EQ(FMOD_OK, system->init(512, FMOD_INIT_NORMAL, platformRecord));
    // Accepted after init, unlike the DSP buffer size and the software format, which are fixed by
    // then.
    EXPECT_EQ(FMOD_OK, system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES));
    FMOD::ChannelGroup* master = nullptr;
    EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));

    FMOD_DSP_DESCRIPTION description = {};
    std::strcpy(description.name, "MasterDSP");
    description.read = &CopyThrough;
    FMOD::DSP* masterDSP = nullptr;
    EXPECT_EQ(FMOD_OK, system->createDSP(&description, &masterDSP));
    // The added unit becomes the head of the master group, which the walk below takes as its
    // starting point.
    EXPECT_EQ(FMOD_OK, master->addDSP(masterDSP, nullptr));
    const char* names[] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    FMOD::ChannelGroup* groups[4] = {};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FMOD_OK, system->createChannelGroup(names[i], &groups[i]));
    // Builds two chains under the master, 0 over 1 and 2 over 3. Group 0 must be attached before
    // group 2, because the walk follows input 0 and expects to find group 0 there.
    EXPECT_EQ(FMOD_OK, master->addGroup(groups[0]));
    EXPECT_EQ(FMOD_OK, groups[0]->addGroup(groups[1]));
    EXPECT_EQ(FMOD_OK, master->addGroup(groups[2]));
    EXPECT_EQ(FMOD_OK, groups[2]->addGroup(groups[3]));

    // The walk that looks for reverb units: every step answers.
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    EXPECT_EQ(FMOD_OK, master->getDSPHead(&dspMaster));
    EXPECT_EQ(masterDSP, dspMaster);
    EXPECT_EQ(FMOD_OK, dspMaster->getOutput(0, &dspMasterParent, nullptr));
    EXPECT_EQ(FMOD_OK, dspMaster->getInput(0, &dspTarget, nullptr));
    // The same pointer is the unit asked and the place for the answer, so it moves one level down:
    // from the master head's input to the first child's head.
    EXPECT_EQ(FMOD_OK, dspTarget->getInput(0, &dspTarget, nullptr));
    FMOD::DSP* fxHead = nullptr;
    groups[0]->getDSPHead(&fxHead);
    EXPECT_EQ(fxHead, dspTarget) << "the master head's input's input is the first child group";
    int inputs = 0;
    EXPECT_EQ(FMOD_OK, dspMasterParent->getNumInputs(&inputs));
    EXPECT_EQ(1, inputs);
    EXPECT_EQ(FMOD_OK, groups[1]->setVolume(1.0f));
    EXPECT_EQ(FMOD_OK, groups[3]->setVolume(1.0f));
    EXPECT_EQ(FMOD_OK, system->set3DSettings(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(FMOD_OK, system->update());
    return master;
}
}  // namespace

TEST(AudioKit_System, TheEnginesStartUpRunsOnTheHeadlessAndRecordingOutputs)
{
    const FMOD_OUTPUTTYPE previous = AudioKitGetPlatformOutput();
    const FMOD_OUTPUTTYPE platforms[] = {FMOD_OUTPUTTYPE_NONE, FMOD_OUTPUTTYPE_RECORDING};
    for (FMOD_OUTPUTTYPE platform : platforms)
    {
        SCOPED_TRACE(platform);
        AudioKitSetPlatformOutput(platform);
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
        AudioKitSetPlatformOutput(previous);
        StartLikeTheEngine(system);
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
        ASSERT_EQ(FMOD_OK, system->getOutput(&output));
        // With no device the start-up finds 0 drivers and switches to no-sound; with the recording
        // output it finds one and leaves the choice alone.
        EXPECT_EQ(platform == FMOD_OUTPUTTYPE_NONE ? FMOD_OUTPUTTYPE_NOSOUND : FMOD_OUTPUTTYPE_RECORDING, output);
        // A reset closes and starts the same system again.
        ASSERT_EQ(FMOD_OK, system->close());
        // Succeeds without another setOutput, so the no-sound choice survives the close; a system
        // without a device would be refused here.
        ASSERT_EQ(FMOD_OK, system->init(512, FMOD_INIT_NORMAL, nullptr));
        ASSERT_EQ(FMOD_OK, system->close());
        ASSERT_EQ(FMOD_OK, system->release());
    }
}
