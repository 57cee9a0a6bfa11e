/*
 * Tests the life of an AudioManager on top of FMOD: start-up, fallbacks, resets, pausing, device
 * switches, spatializer lookup, stepped mixing and shutdown, and finally the writer of capture WAV
 * files. Most tests create a KitCallScript, which records the FMOD calls and makes chosen ones
 * fail, then drive the manager and compare call order, log messages and the resulting FMOD state.
 * Where the script is created matters: before start-up it sees the whole initialization,
 * afterwards just what follows. AwakeFromLoad is the usual way in, both for the first start and
 * for applying changed settings. RecordingScripting and an engine callback count the configuration
 * notifications that a reset sends.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/Testing/AudioTestSupport.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
class Audio_Manager : public audiotest::AudioManagerTest
{
};

// Turns a null group or a failing getName into "(none)", so a group that was not created gives a
// readable mismatch instead of a crash.
std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    if (group == nullptr || group->getName(name, sizeof(name)) != FMOD_OK)
        return "(none)";
    return name;
}

// Returns null when the group has no parent or the call fails. The group itself must not be null.
FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

float Volume(FMOD::ChannelGroup* group)
{
    // A value outside the 0 to 1 volume range, so a failed getVolume cannot pass for a real
    // volume.
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}

// Lives at file scope because the callback is registered as a plain function without context. It
// keeps its value between tests, so a test must zero it before counting.
int s_EngineNotifications = 0;
void CountEngineNotification()
{
    ++s_EngineNotifications;
}

// Looks for the exact text among all messages, so further messages logged by the same failure do
// not matter.
bool HasMessage(const LogCapture& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
    {
        if (message == text)
            return true;
    }
    return false;
}
}  // namespace

TEST_F(Audio_Manager, StartUpBuildsTheGroupTreeInOrderAndTheMasterUnit)
{
    // Created before the manager starts, so that even System_Create is recorded.
    audiotest::KitCallScript script;
    LogCapture log;
    AudioManager* manager = StartManager();
    // The streamed Messages()[0] is evaluated only when the expectation fails, that is when there
    // is at least one message to index.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];

    FMOD::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    EXPECT_EQ(GroupName(manager->GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(manager->GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(manager->GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    EXPECT_EQ(Parent(manager->GetChannelGroup_FX_IgnoreVolume()), master);
    // Each UseVolume group hangs below its IgnoreVolume group. Volume set on the child therefore
    // leaves sounds played directly in the parent at full level.
    EXPECT_EQ(Parent(manager->GetChannelGroup_FX_UseVolume()), manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(manager->GetChannelGroup_NoFX_UseVolume()), manager->GetChannelGroup_NoFX_IgnoreVolume());
    FMOD::DSP* head = nullptr;
    // The unit must be the head of the master group's chain, where the mix of all four groups
    // passes through it.
    ASSERT_EQ(FMOD_OK, master->getDSPHead(&head));
    EXPECT_EQ(head, manager->GetMasterDSP());
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    // The steps in order: the output, then the system's settings, the groups
    // made and linked.
    const std::vector<std::string> steps = script.Calls(
        {"System_Create", "System::getVersion", "System::getNumDrivers", "System::getDriverCaps",
         "System::setSpeakerMode", "System::setDSPBufferSize", "System::setSoftwareFormat",
         "System::setSoftwareChannels", "System::init", "System::setStreamBufferSize", "System::setCallback",
         "System::set3DRolloffCallback", "System::getMasterChannelGroup", "System::createDSP", "ChannelGroup::addDSP",
         "System::createChannelGroup", "ChannelGroup::addGroup"});
    // Calls with a list returns just the named calls, repeats included, in the order they were
    // made. All four groups are created before the first is linked, and FMOD requires the speaker
    // mode, buffer size, format and channel count to be set before init.
    const std::vector<std::string> expected = {
        "System_Create", "System::getVersion", "System::getNumDrivers", "System::getDriverCaps",
        "System::setSpeakerMode", "System::setDSPBufferSize", "System::setSoftwareFormat",
        "System::setSoftwareChannels", "System::init", "System::setStreamBufferSize", "System::setCallback",
        "System::set3DRolloffCallback", "System::getMasterChannelGroup", "System::createDSP", "ChannelGroup::addDSP",
        "System::createChannelGroup",
        "System::createChannelGroup", "System::createChannelGroup", "System::createChannelGroup",
        "ChannelGroup::addGroup", "ChannelGroup::addGroup", "ChannelGroup::addGroup", "ChannelGroup::addGroup"};
    EXPECT_EQ(steps, expected);
    // Plugins read the sample rate from the host state, so start-up has to copy over the rate the
    // kit really runs at.
    EXPECT_EQ(GetAudioPluginHostState().sampleRate, static_cast<uint32_t>(Rate(*manager)));
}

TEST_F(Audio_Manager, ADeviceWithoutDriversStartsSilentlyOnTheNoSoundOutput)
{
    // Set before the manager starts, because the output type is chosen during start-up.
    AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_NONE);
    LogCapture log;
    AudioManager* manager = StartManager();
    // Having no audio device counts as a normal situation: no warning is logged, and the groups
    // exist as usual.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_NE(manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
}

// Each start-up step that fails logs its message with the kit's text and
// leaves no running manager, no groups and no master unit behind.
TEST_F(Audio_Manager, AFailingStartUpStepLogsItsMessageAndLeavesNothingRunning)
{
    // nth picks which call of that name fails. Speaker mode and init use 0 instead of 1, because
    // failing just the first call lets the stereo or null-output fallback succeed, as
    // FallbacksOfTheOutput shows.
    struct Case
    {
        const char* call;
        int nth;
        FMOD_RESULT result;
        const char* message;
    };
    // The later cases fail in the middle of a step on purpose. With the third createChannelGroup
    // two groups already exist, and with the fourth addGroup all four exist and three are linked;
    // the checks below still expect null pointers. Several steps share one message, so the
    // appended error text and the SCOPED_TRACE tell them apart.
    const Case cases[] = {
        {"System_Create", 1, FMOD_ERR_MEMORY, "FMOD failed to initialize ... "},
        {"System::getNumDrivers", 1, FMOD_ERR_OUTPUT_DRIVERCALL, "FMOD failed to get number of drivers ... "},
        {"System::getDriverCaps", 1, FMOD_ERR_OUTPUT_DRIVERCALL, "FMOD failed to get driver capabilities ... "},
        {"System::setSpeakerMode", 0, FMOD_ERR_INVALID_SPEAKER, "FMOD failed to set speaker mode ... "},
        {"System::getDSPBufferSize", 2, FMOD_ERR_INTERNAL, "FMOD failed to get number of DSP buffers"},
        {"System::setDSPBufferSize", 1, FMOD_ERR_INVALID_PARAM, "FMOD failed to set DSP Buffer size ... "},
        {"System::getSoftwareFormat", 1, FMOD_ERR_INTERNAL, "FMOD failed to get driver capabilities ... "},
        {"System::setSoftwareFormat", 1, FMOD_ERR_OUTPUT_FORMAT, "FMOD failed to get driver capabilities ... "},
        {"System::setSoftwareChannels", 1, FMOD_ERR_INVALID_PARAM, "FMOD failed to set software channel count ... "},
        {"System::init", 0, FMOD_ERR_OUTPUT_INIT, "FMOD failed to initialize ... "},
        {"System::setStreamBufferSize", 1, FMOD_ERR_MEMORY, "FMOD failed to initialize ... "},
        {"System::setCallback", 1, FMOD_ERR_INTERNAL, "FMOD failed to setup system callbacks ... "},
        {"System::set3DRolloffCallback", 1, FMOD_ERR_INTERNAL, "FMOD failed to setup channel callbacks ... "},
        {"System::getMasterChannelGroup", 1, FMOD_ERR_INTERNAL, "FMOD failed to setup channel groups ... "},
        {"System::createChannelGroup", 3, FMOD_ERR_MEMORY, "FMOD failed to setup channel groups ... "},
        {"ChannelGroup::addGroup", 4, FMOD_ERR_INTERNAL, "FMOD failed to setup channel groups ... "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        audiotest::KitCallScript script;
        // The script lives for one case, so its failure does not carry over into the next.
        script.Fail(c.call, c.result, c.nth);
        LogCapture log;
        AudioManager* manager = MakeManager();
        manager->AwakeFromLoad(0);
        EXPECT_FALSE(manager->IsRunning());
        // The kit's error text is appended directly to the prefix, which is why most prefixes end
        // in a space; the one for the number of DSP buffers does not.
        EXPECT_TRUE(HasMessage(log, std::string(c.message) + FMOD_ErrorString(c.result)));
        EXPECT_EQ(manager->GetLastErrorCode(), c.result);
        // One group from each branch is checked: the first one made in the expected start-up order
        // and a nested one.
        EXPECT_EQ(manager->GetChannelGroup_FX_IgnoreVolume(), nullptr);
        EXPECT_EQ(manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
        EXPECT_EQ(manager->GetMasterDSP(), nullptr);
        // Every operation finds it stopped.
        script.Clear();
        manager->Update();
        manager->FixedUpdate();
        EXPECT_EQ(manager->GetOutputDeviceCount(), 0);
        EXPECT_FALSE(manager->SetOutputDevice(nullptr));
        EXPECT_EQ(manager->GetDSPClock(), 0u);
        // Clear dropped the start-up calls, so an empty list shows that none of the five
        // operations reached the kit. In particular, Update does not try start-up again by itself.
        EXPECT_TRUE(script.Calls().empty()) << script.Calls()[0];
    }
}

TEST_F(Audio_Manager, AFailedStartUpIsRetriedOnTheSameSystem)
{
    // The inner scope ends the script and with it the scripted failure, so the second
    // AwakeFromLoad meets a working kit.
    AudioManager* manager = MakeManager();
    {
        audiotest::KitCallScript script;
        script.Fail("ChannelGroup::addGroup", FMOD_ERR_INTERNAL, 2);
        LogCapture log;
        manager->AwakeFromLoad(0);
        ASSERT_FALSE(manager->IsRunning());
    }
    // A failed start keeps the created FMOD system although the manager is not running; the next
    // attempt reuses it.
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    audiotest::KitCallScript script;
    manager->AwakeFromLoad(0);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(manager->GetFMODSystem(), system);
    // This second script saw just the retry: no new system, but all four groups made again, since
    // the failed attempt left none behind.
    EXPECT_EQ(script.Count("System_Create"), 0);
    EXPECT_EQ(script.Count("System::createChannelGroup"), 4);
}

TEST_F(Audio_Manager, FallbacksOfTheOutput)
{
    {
        SCOPED_TRACE("a refused rate is retried silently at the current rate");
        audiotest::KitCallScript script;
        // Fails the first call alone, so the retry goes through. Here a rate is requested and the
        // error is FMOD_ERR_INVALID_PARAM; in the failing start-up test a single
        // FMOD_ERR_OUTPUT_FORMAT with default settings ends the start.
        script.Fail("System::setSoftwareFormat", FMOD_ERR_INVALID_PARAM, 1);
        LogCapture log;
        AudioManager* manager = MakeManager();
        manager->GetSettingsForWriting().sampleRate = 22050;
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
        EXPECT_EQ(script.Count("System::setSoftwareFormat"), 2);
        // The rate the kit had before the refused request for 22050, which the retry falls back
        // to.
        EXPECT_EQ(Rate(*manager), 48000);
    }
    {
        SCOPED_TRACE("a speaker mode the kit refuses falls back to stereo with a warning");
        audiotest::KitCallScript script;
        script.Fail("System::setSpeakerMode", FMOD_ERR_INVALID_SPEAKER, 1);
        LogCapture log;
        AudioManager* manager = MakeManager();
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
        EXPECT_EQ(log.Messages()[0], "FMOD could not set speaker mode to the one specified in the project settings. "
                                     "Falling back to stereo.");
        // Starts as a mode other than the expected one, so a getSpeakerMode that fails to write
        // its result is noticed.
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, FMOD_SPEAKERMODE_STEREO);
    }
    {
        SCOPED_TRACE("an output that fails to start gives way to the null output");
        audiotest::KitCallScript script;
        // Refuses the first init and accepts the second, which the manager makes after choosing
        // the no-sound output.
        script.Fail("System::init", FMOD_ERR_OUTPUT_INIT, 1);
        LogCapture log;
        AudioManager* manager = MakeManager();
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        ASSERT_EQ(log.Messages().size(), 1u);
        // This fallback is logged as an error, while the speaker mode fallback above is a warning;
        // in both cases the manager ends up running.
        EXPECT_EQ(log.Entries()[0].type, LogType_Error);
        EXPECT_EQ(log.Messages()[0],
                  "FMOD failed to initialize the output device, attempting to initialize the null output.");
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
        manager->GetFMODSystem()->getOutput(&output);
        EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    }
}

// The device's control-panel mode (stereo here) lowers a larger request,
// except the matrix-encoded stereo mode 7.
TEST_F(Audio_Manager, TheControlPanelSpeakerModeLowersTheRequest)
{
    // The arrays are parallel. Mode 1 is smaller than the device's 2 and stays; 5 and 6 come down
    // to 2; 7 passes through.
    const int32_t requested[] = {1, 2, 5, 6, 7};
    const int32_t given[] = {1, 2, 2, 2, 7};
    for (size_t i = 0; i < std::size(requested); ++i)
    {
        SCOPED_TRACE(requested[i]);
        AudioManager* manager = MakeManager();
        manager->GetSettingsForWriting().defaultSpeakerMode = requested[i];
        manager->AwakeFromLoad(0);
        ASSERT_TRUE(manager->IsRunning());
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, given[i]);
        // The manager goes on reporting the requested mode, not the lowered one: for a request of
        // 5 the kit runs in 2 and GetActiveSpeakerMode still returns 5.
        EXPECT_EQ(manager->GetActiveSpeakerMode(), requested[i]);
    }
}

TEST_F(Audio_Manager, ACheckedCallLogsTheCallTextAndStartUpGoesOn)
{
    audiotest::KitCallScript script;
    // Neither of these two calls is essential, so their failures are logged and start-up carries
    // on, unlike the steps in the failing start-up test.
    script.Fail("System::getVersion", FMOD_ERR_VERSION);
    script.Fail("ChannelGroup::addDSP", FMOD_ERR_DSP_CONNECTION);
    LogCapture log;
    AudioManager* manager = StartManager();
    ASSERT_EQ(log.Messages().size(), 2u);
    // Pins the file path and the source text of the call, but accepts any line number. Moving the
    // code is harmless, whereas renaming m_FMODSystem or the version variable changes the message
    // and fails the match.
    const std::regex version(
        R"(Runtime/Audio/AudioManager\.cpp\(\d+\) : Error executing m_FMODSystem->getVersion\(&version\) \(.+\))");
    EXPECT_TRUE(std::regex_match(log.Messages()[0], version)) << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find(FMOD_ErrorString(FMOD_ERR_VERSION)), std::string::npos);
    EXPECT_NE(log.Messages()[1].find("Error executing m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL) ("),
              std::string::npos)
        << log.Messages()[1];
    EXPECT_TRUE(manager->IsRunning());
}

TEST_F(Audio_Manager, VolumeGoesOnTheUseVolumeGroupsAndSettingsChangesResetOnlyWhenTheyMust)
{
    // Its heard list takes one bool per notification, the deviceWasChanged argument.
    audiotest::RecordingScripting scripting;
    s_EngineNotifications = 0;
    // The callback table is shared by the whole process, so the function is unregistered again at
    // the end of the test.
    GetEngineEventCallbackTable().audioConfigurationChanged.Register(&CountEngineNotification);
    AudioManager* manager = StartManager();
    // Created after the first start, so the counts below cover the setting changes alone.
    audiotest::KitCallScript script;

    manager->GetSettingsForWriting().volume = 0.5f;
    manager->GetSettingsForWriting().rolloffScale = 4.0f;
    manager->AwakeFromLoad(0);
    // Volume and rolloff can be changed on a running system. No close and no notification is
    // expected for them.
    EXPECT_EQ(script.Count("System::close"), 0);
    EXPECT_EQ(Volume(manager->GetChannelGroup_FX_UseVolume()), 0.5f);
    EXPECT_EQ(Volume(manager->GetChannelGroup_NoFX_UseVolume()), 0.5f);
    // The parents must stay at 1, otherwise sounds that ignore the volume would become quieter,
    // and sounds in the child groups would be scaled twice.
    EXPECT_EQ(Volume(manager->GetChannelGroup_FX_IgnoreVolume()), 1.0f);
    EXPECT_EQ(Volume(manager->GetChannelGroup_NoFX_IgnoreVolume()), 1.0f);
    EXPECT_EQ(manager->GetVolume(), 0.5f);
    float doppler = 0, distance = 0, rolloff = 0;
    manager->GetFMODSystem()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(rolloff, 4.0f);
    EXPECT_TRUE(scripting.heard.empty());

    struct Change
    {
        const char* name;
        void (*apply)(AudioManagerSettings&);
    };
    // These five settings cannot be changed while FMOD runs, so each costs a full close and init.
    // The changes add up, because the settings are not reset in between: the rate of 44100 from
    // the first entry is still in force after the last.
    const Change changes[] = {
        {"rate", [](AudioManagerSettings& s) { s.sampleRate = 44100; }},
        {"buffer", [](AudioManagerSettings& s) { s.dspBufferSize = 512; }},
        {"speaker mode", [](AudioManagerSettings& s) { s.defaultSpeakerMode = 1; }},
        {"virtual voices", [](AudioManagerSettings& s) { s.virtualVoiceCount = 64; }},
        {"real voices", [](AudioManagerSettings& s) { s.realVoiceCount = 8; }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        script.Clear();
        scripting.heard.clear();
        s_EngineNotifications = 0;
        change.apply(manager->GetSettingsForWriting());
        manager->AwakeFromLoad(0);
        EXPECT_TRUE(manager->IsRunning());
        // Exactly one close and one init: a single changed setting causes a single reset, with no
        // fallback attempt.
        EXPECT_EQ(script.Count("System::close"), 1);
        EXPECT_EQ(script.Count("System::init"), 1);
        EXPECT_EQ(s_EngineNotifications, 1);
        // False marks a reset caused by settings, not by a device change.
        EXPECT_EQ(scripting.heard, std::vector<bool>{false});
        // Applied again after the reset.
        EXPECT_EQ(Volume(manager->GetChannelGroup_FX_UseVolume()), 0.5f);
    }
    EXPECT_EQ(Rate(*manager), 44100);
    GetEngineEventCallbackTable().audioConfigurationChanged.Unregister(&CountEngineNotification);
}

TEST_F(Audio_Manager, ShutDownReleasesTheGroupsAndTheMasterUnitThenClosesTheSystem)
{
    AudioManager* manager = StartManager();
    audiotest::KitCallScript script;
    manager->CloseFMOD();
    // Groups and the master unit belong to the system, so they have to be released before it
    // closes. Four group releases mean that the master group, which FMOD owns, is not released by
    // the manager.
    EXPECT_EQ(script.Calls({"ChannelGroup::release", "DSP::release", "System::close"}),
              (std::vector<std::string>{"ChannelGroup::release", "ChannelGroup::release", "ChannelGroup::release",
                                        "ChannelGroup::release", "DSP::release", "System::close"}));
    EXPECT_FALSE(manager->IsRunning());
    // The master group pointer is cleared as well, since the group is gone once the system is
    // closed.
    EXPECT_EQ(manager->GetChannelGroup_FMODMaster(), nullptr);
}

TEST_F(Audio_Manager, AHandlerThatReconfiguresGetsTwoNestedNotificationsThenTheRecursionError)
{
    audiotest::RecordingScripting scripting;
    AudioManager* manager = StartManager();
    int rate = 22050;
    // The handler picks a new rate on each run, so its AwakeFromLoad finds a real change and
    // resets again. Setting 44100 sends the first notification, the handler's 22050 sends the
    // second, and its 23050 would send a third, which is replaced by the error.
    scripting.onChange = [&] {
        manager->GetSettingsForWriting().sampleRate = rate;
        rate += 1000;
        manager->AwakeFromLoad(0);
    };
    LogCapture log;
    manager->GetSettingsForWriting().sampleRate = 44100;
    manager->AwakeFromLoad(0);
    EXPECT_EQ(scripting.heard.size(), 2u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have "
              "been aborted after two recursions. Use the deviceWasChanged argument to only call "
              "AudioSettings.SetConfiguration in response to device changes.");
    // The recursion limit stops the notifications, not the audio: the manager is still running
    // after the innermost reset.
    EXPECT_TRUE(manager->IsRunning());
}

TEST_F(Audio_Manager, PausingAddsThePausedTicksAndScheduledTicksFollowThem)
{
    AudioManager* manager = StartManager();
    FMOD::System* system = manager->GetFMODSystem();
    const int rate = Rate(*manager);
    // These 1000 frames are mixed before the pause, so they count in the DSP clock but not in the
    // paused ticks.
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(system, 1000));
    manager->SetSystemPause(true);
    manager->SetSystemPause(true);  // no change: the pause start stays
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(system, static_cast<unsigned int>(rate)));
    // The two pauses overlap: one second of frames passes under the system pause alone and one
    // under both. Paused time is measured from the first pause to the end of the last, so the
    // overlap is not counted twice.
    manager->SetListenerPause(true);
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(system, static_cast<unsigned int>(rate)));
    manager->SetSystemPause(false);
    // Passing true leaves the listener's pause out of the answer. With just the listener still
    // paused, false gives true and true gives false.
    EXPECT_TRUE(manager->IsPaused(false));
    EXPECT_FALSE(manager->IsPaused(true));
    EXPECT_EQ(manager->GetPausedDSPTicks(), 0u) << "still paused by the listener";
    manager->SetListenerPause(false);
    // The paused ticks are added when the last pause ends. At 48000 Hz they are 96000, and the DSP
    // clock, which kept running, stands at 97000.
    EXPECT_EQ(manager->GetPausedDSPTicks(), 2u * static_cast<uint64_t>(rate));
    EXPECT_EQ(manager->GetDSPClock(), 1000u + 2u * static_cast<uint64_t>(rate));
    EXPECT_EQ(GetAudioPluginHostState().dspTick, manager->GetDSPClock()) << "the master unit counts every frame";

    // t > 0: script DSP time; t < 0: a delay from now. Truncated.
    const uint64_t paused = manager->GetPausedDSPTicks();
    // At 48000 Hz with 96000 paused ticks, 1.5 gives 72000 + 96000 = 168000. For 0.00001 the
    // product 0.48 truncates to 0, leaving 96000. A delay of 0.25 gives 12000 + 97000 = 109000,
    // because it counts from the running clock, which already contains the pause. Zero means no
    // schedule and returns 0.
    EXPECT_EQ(manager->GetScheduledStartTick(1.5), static_cast<uint64_t>(1.5 * rate) + paused);
    EXPECT_EQ(manager->GetScheduledStartTick(0.00001), static_cast<uint64_t>(0.00001 * rate) + paused);
    EXPECT_EQ(manager->GetScheduledStartTick(-0.25), static_cast<uint64_t>(0.25 * rate) + manager->GetDSPClock());
    EXPECT_EQ(manager->GetScheduledStartTick(0.0), 0u);
}

TEST_F(Audio_Manager, OutputDeviceSwitches)
{
    AudioManager* manager = StartManager();
    FMOD::System* system = manager->GetFMODSystem();
    char name[64];
    FMOD_GUID current;
    // The device's own identifier is read from the kit, so the test works with whatever driver the
    // kit offers.
    ASSERT_EQ(FMOD_OK, system->getDriverInfo(0, name, sizeof(name), &current));
    EXPECT_EQ(manager->GetOutputDeviceCount(), 1);

    // The kit's thread callback: a second argument is refused.
    int thread = 0;
    EXPECT_EQ(manager->HandleSystemCallback(FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED, &thread, &thread),
              FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(manager->HandleSystemCallback(FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED, &thread, nullptr), FMOD_OK);

    {
        SCOPED_TRACE("the current device's identifier needs no switch");
        audiotest::KitCallScript script;
        EXPECT_TRUE(manager->SetOutputDevice(&current));
        // Skipping the switch matters because setDriver would interrupt the output for no gain.
        EXPECT_EQ(script.Count("System::setDriver"), 0);
    }
    {
        SCOPED_TRACE("an unknown identifier is refused");
        FMOD_GUID unknown = current;
        // Flipping one bit guarantees an identifier different from the sole device's.
        unknown.Data1 ^= 1u;
        EXPECT_FALSE(manager->SetOutputDevice(&unknown));
    }
    {
        SCOPED_TRACE("a device that cannot be opened gives the previous one back");
        audiotest::KitCallScript script;
        // There is just one device, and asking for it normally ends early. With its info
        // unavailable the manager cannot see that it is already current, so the call goes on to
        // setDriver.
        script.Fail("System::getDriverInfo", FMOD_ERR_OUTPUT_DRIVERCALL, 1);  // the current device's info
        script.Fail("System::setDriver", FMOD_ERR_OUTPUT_INIT, 1);
        EXPECT_FALSE(manager->SetOutputDevice(&current));
        // The first call is the refused switch, the second puts the previous driver back. The
        // result is still false, because the requested device was not opened.
        EXPECT_EQ(script.Count("System::setDriver"), 2);
    }
    {
        SCOPED_TRACE("a changed device list whose switch fails warns with the failure and resets next frame");
        audiotest::RecordingScripting scripting;
        audiotest::KitCallScript script;
        // No script of getDriverInfo is needed here; the device list callback leads to a setDriver
        // call, which fails.
        script.Fail("System::setDriver", FMOD_ERR_OUTPUT_INIT, 1);
        LogCapture log;
        EXPECT_EQ(manager->HandleSystemCallback(FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
                  FMOD_OK);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, LogType_Warning);
        EXPECT_EQ(log.Messages()[0], std::string("Default audio device was changed, but the audio system failed to "
                                                 "initialize it (") +
                                         FMOD_ErrorString(FMOD_ERR_OUTPUT_INIT) +
                                         "). Attempting to reset sound system.");
        // The callback merely requests the reset, and the following Update carries it out. The
        // callback comes from inside FMOD, where closing the system would pull it away from under
        // its caller.
        EXPECT_TRUE(manager->IsResetRequested());
        script.Clear();
        manager->Update();
        EXPECT_EQ(script.Count("System::close"), 1);
        EXPECT_TRUE(manager->IsRunning());
        // A reset that follows a failed switch is reported as an ordinary reconfiguration, with
        // deviceWasChanged false.
        EXPECT_EQ(scripting.heard, std::vector<bool>{false});
    }
    {
        SCOPED_TRACE("a switch to a matching device notifies with deviceWasChanged");
        audiotest::RecordingScripting scripting;
        audiotest::KitCallScript script;
        // Again hides the current device's identity, so that the switch to the same device is
        // really made, this time with success.
        script.Fail("System::getDriverInfo", FMOD_ERR_OUTPUT_DRIVERCALL, 1);
        EXPECT_TRUE(manager->SetOutputDevice(&current));
        manager->Update();
        EXPECT_EQ(scripting.heard, std::vector<bool>{true});
    }
    {
        SCOPED_TRACE("a failing driver count goes back to the kit");
        audiotest::KitCallScript script;
        // The manager returns the kit's own error code from the callback instead of logging it or
        // replacing it.
        script.Fail("System::getNumDrivers", FMOD_ERR_OUTPUT_DRIVERCALL, 1);
        EXPECT_EQ(manager->HandleSystemCallback(FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr),
                  FMOD_ERR_OUTPUT_DRIVERCALL);
    }
}

TEST_F(Audio_Manager, DisabledAudioNeverCreatesTheSystem)
{
    audiotest::KitCallScript script;
    AudioManager* manager = MakeManager();
    // Must be set before AwakeFromLoad, which would otherwise start the system.
    manager->GetSettingsForWriting().disableAudio = true;
    manager->AwakeFromLoad(0);
    // Even a direct InitFMOD refuses, so the setting is honoured in start-up itself and not just
    // in AwakeFromLoad.
    EXPECT_FALSE(manager->InitFMOD());
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(script.Calls().empty());
}

// The spatializer named by the settings is found among the plugins'
// definitions; its units get a data record with identity matrices.
TEST_F(Audio_Manager, TheSpatializerNamedInTheSettingsComesFromThePlugins)
{
    static AudioEffectDefinition room = testeffects::MakeDefinition("Room");
    // Marks the definition as a spatializer, in contrast to an ordinary effect that a plugin may
    // also offer.
    room.flags = kAudioEffectIsSpatializer;
    std::vector<AudioEffectDefinition*> offered = {&room};
    // The plugin entry point is a plain function pointer, so its lambda can capture nothing and
    // reaches the local vector through this static pointer.
    static std::vector<AudioEffectDefinition*>* s_Offered = nullptr;
    s_Offered = &offered;
    ASSERT_TRUE(RegisterNativePlugin("Spatial", [](AudioEffectDefinition*** definitions) {
        *definitions = s_Offered->data();
        return static_cast<int32_t>(s_Offered->size());
    }));
    AudioManager* manager = StartManager();
    // Registering a plugin does not select it; the settings have to name it first.
    EXPECT_FALSE(manager->HasSpatializerPlugin());
    EXPECT_EQ(manager->GetSpatializerDefinition(), nullptr);
    manager->GetSettingsForWriting().spatializerPlugin = "Room";
    // The lookup uses the current settings, with no AwakeFromLoad in between. The same holds for
    // the name "Hall" below, which no plugin offers and which therefore gives null.
    AudioEffectWrapperRef* spatializer = manager->GetSpatializerDefinition();
    ASSERT_NE(spatializer, nullptr);
    EXPECT_STREQ(spatializer->GetName(), "Room");

    AudioSpatializerData* data = nullptr;
    FMOD::DSP* dsp = spatializer->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        // In a flat 4x4 matrix the indices 0, 5, 10 and 15 form the diagonal, and these are the
        // multiples of 5 below 16.
        EXPECT_EQ(data->listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(data->sourceMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // The unit was created by this test and is released before the plugin behind it is
    // unregistered.
    dsp->release();
    manager->GetSettingsForWriting().spatializerPlugin = "Hall";
    EXPECT_EQ(manager->GetSpatializerDefinition(), nullptr);
    EXPECT_TRUE(UnregisterNativePlugin("Spatial"));
    EXPECT_TRUE(manager->GetAudioEffectDefinitions().empty()) << "the vanished plugin's entry is removed";
}

// A reverb unit feeding the master's parent is moved at start-up to feed the
// master head's input's input instead.
TEST_F(Audio_Manager, StartUpReroutesReverbUnitsToTheMastersTarget)
{
    AudioManager* manager = StartManager();
    FMOD::System* system = manager->GetFMODSystem();
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->getDSPHead(&head));
    FMOD::DSP* parent = nullptr;
    // The head's first output is the unit that the master group feeds, which is where the reverb
    // is attached below.
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &parent, nullptr));
    FMOD_DSP_DESCRIPTION description = {};
    // The description is zeroed except for this name, so the name is all that marks the unit as a
    // reverb.
    std::strcpy(description.name, "SFX Reverb");
    FMOD::DSP* reverb = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSP(&description, &reverb));
    ASSERT_EQ(FMOD_OK, parent->addInput(reverb, nullptr));

    manager->GetSettingsForWriting().realVoiceCount = 16;  // a reset starts the kit again
    manager->AwakeFromLoad(0);
    ASSERT_TRUE(manager->IsRunning());
    // Fetched again because the reset released the old master unit and made a new one, so the
    // earlier head pointer is out of date.
    ASSERT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->getDSPHead(&head));
    FMOD::DSP* target = nullptr;
    // Walks two steps down the chain, reusing the variable: first the head's input, then the input
    // of that unit, which is the expected target.
    ASSERT_EQ(FMOD_OK, head->getInput(0, &target, nullptr));
    ASSERT_EQ(FMOD_OK, target->getInput(0, &target, nullptr));
    FMOD::DSP* output = nullptr;
    int outputs = 0;
    ASSERT_EQ(FMOD_OK, reverb->getNumOutputs(&outputs));
    // Exactly one output shows that the unit was moved: the old connection to the parent is gone,
    // not merely joined by a new one.
    ASSERT_EQ(outputs, 1);
    ASSERT_EQ(FMOD_OK, reverb->getOutput(0, &output, nullptr));
    EXPECT_EQ(output, target);
    reverb->release();
}

TEST_F(Audio_Manager, OnAFrameStepTheNoSoundOutputMixesEachFramesShareFromTheFirstSampleOn)
{
    // No drivers: the no-sound output, keeping its mix for a capture. The
    // step is set before the kit starts, as the headless host does.
    AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_NONE);
    // Restores process-wide settings in a destructor, because a failing ASSERT returns from the
    // test early and would otherwise leave the step and the capture path set for later tests.
    struct Restore
    {
        ~Restore()
        {
            SetAudioCapturePath("");
            TimeManager::SetStartupFrameStep(0);
        }
    } restore;
    SetAudioCapturePath(::testing::TempDir() + "/stepped-capture.wav");
    TimeManager::SetStartupFrameStep(7);
    AudioManager* manager = StartManager();
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    ASSERT_EQ(FMOD_OK, manager->GetFMODSystem()->getOutput(&output));
    ASSERT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    const int rate = Rate(*manager);
    ASSERT_GT(rate, 0);
    // Frames count from 1, since the clock is compared after the frame has been mixed.
    for (uint64_t frame = 1; frame <= 30; ++frame)
    {
        manager->Update();
        manager->MixSteppedFrame();
        // Nothing else mixes: the clock is the frames' shares exactly.
        const uint64_t expected = AudioFrameStep::SamplesAfter(frame, static_cast<uint32_t>(rate), 7);
        // SamplesAfter is compared with the running clock, so it is a total and not one frame's
        // share. Checking it on all 30 frames catches a share that is rounded wrongly even if the
        // final sum were right.
        ASSERT_EQ(manager->GetDSPClock(), expected) << "frame " << frame;
        ASSERT_EQ(manager->GetSteppedSamples(), expected);
    }
    const float* samples = nullptr;
    unsigned int kept = 0;
    int channels = 0;
    ASSERT_EQ(FMOD_OK, AudioKitGetKeptFrames(manager->GetFMODSystem(), &samples, &kept, &channels));
    // The kept mix is as long as the whole clock, so it starts with the first sample mixed and has
    // no gap.
    EXPECT_EQ(kept, AudioFrameStep::SamplesAfter(30, static_cast<uint32_t>(rate), 7));

    // Without a step the output keeps its own pace again.
    TimeManager::SetStartupFrameStep(0);
    // With the step back at 0 this call mixes nothing and clears the stepped total.
    manager->MixSteppedFrame();
    EXPECT_EQ(manager->GetSteppedSamples(), 0u);
    // Rendering by hand is refused once the output runs at its own pace, so the mix cannot be
    // advanced from two sides.
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, AudioKitRenderFrames(manager->GetFMODSystem(), 10));
}

namespace
{
// Reads in binary mode, so that no byte is translated. A file that cannot be opened gives an empty
// string.
std::string WholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Builds the number from the highest byte down: the bytes 12, 0, 0, 0 give 12. The cast to uint8_t
// keeps a byte above 127 from being sign-extended. There is no bounds check, so at + 3 must lie
// inside the string.
uint32_t LittleAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// What a folder holds besides "." and "..".
std::vector<std::string> FolderNames(const std::string& folder)
{
    // Stays empty when the folder cannot be opened. Names come in readdir's order, which is
    // unspecified; the callers expect a single name, so they need no sorting.
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str()))
    {
        while (dirent* entry = ::readdir(directory))
        {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        ::closedir(directory);
    }
    return names;
}
}  // namespace

// The capture's file: a missing folder is made; what cannot take the file
// (a folder or a pipe in its place, a device, a full disk) is refused with
// the reason and leaves the path as it was, never a WAV whose header claims
// more than it holds.
TEST(Audio_CaptureFile, TheWavIsWrittenWholeBesideThePathOrNotAtAllWithTheReason)
{
    // The process ID keeps test processes that run at the same time out of each other's folders.
    const std::string root = ::testing::TempDir() + "capture-" + std::to_string(::getpid());
    const float samples[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f};
    std::string error;

    // A missing folder is made; the file is whole and its header true.
    const std::string made = root + "/new/folder/audio.wav";
    // Three frames of two channels use up the six samples.
    ASSERT_TRUE(WriteAudioCaptureWav(made, samples, 3, 2, 44100, &error)) << error;
    const std::string wav = WholeFile(made);
    // A 44-byte header plus 6 samples of 2 bytes each. The length at offset 4 leaves out the first
    // 8 bytes of the file, so it is 48, and the one at offset 40 counts the sample data alone, 12.
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(LittleAt(wav, 4), wav.size() - 8);
    EXPECT_EQ(LittleAt(wav, 40), 12u);
    // The folder holds nothing but the capture, so a temporary file used while writing must have
    // been renamed or removed.
    EXPECT_EQ(FolderNames(root + "/new/folder"), std::vector<std::string>{"audio.wav"});

    ::mkdir((root + "/folder.wav").c_str(), 0700);
    ::mkfifo((root + "/pipe.wav").c_str(), 0600);
    // The first three targets exist but are not regular files. The last treats the finished
    // capture as a folder, so making the parent folder fails with the system's own message.
    const struct
    {
        std::string path;
        std::string reason;
    } refused[] = {
        {root + "/folder.wav", root + "/folder.wav is not a regular file"},
        {root + "/pipe.wav", root + "/pipe.wav is not a regular file"},
        {"/dev/full", "/dev/full is not a regular file"},
        {made + "/under-a-file.wav", "Not a directory"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(WriteAudioCaptureWav(c.path, samples, 3, 2, 44100, &error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    struct stat info;
    // Uses lstat to look at the entry without opening it, as a blocking open for writing would
    // wait for a reader. It must still be a pipe, not a file put in its place.
    ASSERT_EQ(::lstat((root + "/pipe.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A full disk (a file size limit stands for it, in a child): the earlier
    // capture stays whole and no temporary is left.
    const pid_t child = ::fork();
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privileges.
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // 20 bytes do not even hold the 44-byte header, so writing has to fail. With SIGXFSZ
        // ignored, the write returns the error "File too large" instead of killing the child.
        const rlimit limit{20, 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child reports through its exit code: 0 for a refusal with the expected reason, 1 if
        // the file was written, 2 for some other reason. It leaves by _exit, so it runs neither
        // the remaining tests nor the exit handlers copied from the parent.
        std::string childError;
        const bool written = WriteAudioCaptureWav(made, samples, 3, 2, 44100, &childError);
        ::_exit(written ? 1 : childError.find("File too large") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused with the reason";
    // Compares with the bytes read before the failed attempt: the earlier capture may be replaced
    // only by a complete new one.
    EXPECT_EQ(WholeFile(made), wav);
    EXPECT_EQ(FolderNames(root + "/new/folder"), std::vector<std::string>{"audio.wav"});

    ::unlink(made.c_str());
    ::rmdir((root + "/new/folder").c_str());
    ::rmdir((root + "/new").c_str());
    ::rmdir((root + "/folder.wav").c_str());
    ::unlink((root + "/pipe.wav").c_str());
    ::rmdir(root.c_str());
}
