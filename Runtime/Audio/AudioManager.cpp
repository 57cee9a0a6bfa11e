/*
 * Runs the kit system for the player: starts and restarts it from the project settings, drives it
 * each frame and keeps the lists of playing sources, waiting sources and listeners. AwakeFromLoad
 * starts it or compares the loaded settings with the active ones; Update serves listeners, then
 * sources, then the kit. InitFMOD and CloseFMOD are a pair, and m_Running guards calls that need a
 * live system. The kit's device callback raises flags that Update acts on later. At shutdown the
 * mix kept by the no-sound output can be written as a WAV file.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Audio/AudioKitFiles.h"
#include "Runtime/Audio/AudioScriptingInterface.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/Core/Process/ProcessTemporaries.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const char* const kAudioManagerSource = "Runtime/Audio/AudioManager.cpp";
constexpr TransferMetaFlags kVolumeMetaFlags = 0x800;
constexpr int32_t kSpeakerModeMatrixStereo = 7;

// A checked kit call: a failure is logged with the call's text and the
// caller goes on.
bool CheckAudioCall(FMOD_RESULT result, int line, const char* text)
{
    if (result == FMOD_OK)
        return true;
    const std::string message = FormatString("%s(%d) : Error executing %s (%s)", kAudioManagerSource, line, text,
                                             FMOD_ErrorString(result));
    DebugLog(message.c_str(), 0, kAudioManagerSource, line, kLogModeError);
    return false;
}
#define AUDIO_CHECK(call) CheckAudioCall((call), __LINE__, #call)

// The kit's memory goes through the engine allocator, labelled by the kit's
// memory type.
MemoryLabel LabelForKitMemory(FMOD_MEMORY_TYPE type)
{
    // The upper 16 bits are masked off before the comparison, so extra bits there don't hide the
    // kind of memory. The match is on the whole lower half: a type that combines two kinds falls
    // to kMemFMOD.
    switch (type & 0xFFFFu)
    {
    case FMOD_MEMORY_STREAM_FILE:
    case FMOD_MEMORY_STREAM_DECODE: return kMemFMODStream;
    case FMOD_MEMORY_SAMPLEDATA: return kMemFMODSample;
    case FMOD_MEMORY_DSP_OUTPUTBUFFER: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}

void* KitAllocate(unsigned int size, FMOD_MEMORY_TYPE type, const char* source)
{
    return MallocLabeled(size, 16, LabelForKitMemory(type), kAllocateOptionNone, source, 0);
}

void* KitReallocate(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type, const char* source)
{
    return ReallocLabeled(ptr, size, 16, LabelForKitMemory(type), kAllocateOptionNone, source, 0);
}

void KitFree(void* ptr, FMOD_MEMORY_TYPE type, const char* source)
{
    FreeLabeled(ptr, LabelForKitMemory(type));
}

FMOD_RESULT KitSystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2)
{
    // The user data is the manager that InitFMOD stored with setUserData; a system without one is
    // answered with FMOD_OK and otherwise ignored.
    void* user = nullptr;
    reinterpret_cast<FMOD::System*>(system)->getUserData(&user);
    AudioManager* manager = static_cast<AudioManager*>(user);
    if (manager == nullptr)
        return FMOD_OK;
    return static_cast<FMOD_RESULT>(manager->HandleSystemCallback(type, data1, data2));
}

// 3D channels take their attenuation from the source that owns their sound
// channel (1 for any other channel and for sources with a spatializer).
float RolloffCallback(FMOD_CHANNEL* channel, float distance)
{
    return AudioSource::RolloffCallback(channel, distance);
}

// The master unit counts the frames the kit mixes into the host's DSP tick
// and passes its input on unchanged.
int32_t MasterDSPProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                         int32_t outChannels)
{
    AudioPluginHostState* host = static_cast<AudioPluginHostState*>(state->effectData);
    // One writer per field; the accesses are atomic so that readers on other
    // threads see whole values.
    __atomic_fetch_add(&host->dspTick, static_cast<uint64_t>(length), __ATOMIC_RELAXED);
    // length counts frames, so 1024 stereo frames copy 4 * 1024 * 2 = 8192 bytes and advance the
    // tick by 1024. With unequal channel counts the buffers don't line up, and silence is written.
    if (inChannels == outChannels)
        std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
    else
        std::memset(out, 0, sizeof(float) * length * static_cast<size_t>(outChannels));
    return 0;
}

AudioEffectDefinition MakeMasterDefinition()
{
    AudioEffectDefinition definition;
    // Zeroed first, so the fields not set below are null or zero, and the name stays terminated
    // because strncpy is kept off the last byte.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}

float ClampFloat(float value, float low, float high)
{
    // NaN passes unchanged.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// What the kit's output receives as its driver data: the audio-session
// category (1 ambient, 2 solo ambient, 4 play and record) and two switches.
struct AudioPlatformRecord
{
    uint32_t sessionCategory;
    bool forceSpeakerOutput;
    bool forceMixWithOthers;
};
}  // namespace

QUARN_IMPLEMENT_MANAGER_GETTERS(AudioManager, ManagerContext::kAudioManager)

namespace
{
// Every live audio clip, gathered under the global object mutex.
std::vector<InstanceID> LiveAudioClips()
{
    // Returns IDs instead of pointers: the mutex is released on return, so an object may be
    // destroyed before the caller reaches it. The callers look each ID up again and skip one that
    // gives null.
    std::vector<InstanceID> clips;
    GlobalObjectMutexLock lock;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return clips;
    for (auto it = map->begin(); it != map->end(); ++it)
    {
        Object* object = (*it).object;
        if (object != nullptr && object->GetClassID() == CLASS_AudioClip)
            clips.push_back(object->GetInstanceID());
    }
    return clips;
}

// Every live audio source, gathered under the global object mutex.
std::vector<InstanceID> LiveAudioSources()
{
    std::vector<InstanceID> sources;
    GlobalObjectMutexLock lock;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    if (map == nullptr)
        return sources;
    for (auto it = map->begin(); it != map->end(); ++it)
    {
        Object* object = (*it).object;
        if (object != nullptr && object->GetClassID() == CLASS_AudioSource)
            sources.push_back(object->GetInstanceID());
    }
    return sources;
}
}  // namespace

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The list walks stop when they come back to the head, so the heads have to be set up before a
    // first walk, even of an empty list.
    SoundListInit(m_PlayingSources);
    SoundListInit(m_PendingSources);
    SoundListInit(m_Listeners);
}

AudioManager::~AudioManager()
{
    // The lists' elements stay alive; they only leave the lists.
    SoundListClear(m_PlayingSources);
    SoundListClear(m_PendingSources);
    SoundListClear(m_Listeners);
    // Written while the system is still open, since the kept frames and the sample rate are read
    // from it. CloseFMOD then takes the running parts down.
    if (m_Running && !GetAudioCapturePath().empty())
        WriteCapture();
    if (m_Running)
        CloseFMOD();
    // After CloseFMOD this finds null pointers and does nothing. The system object itself is
    // released below and not in CloseFMOD, which keeps it for a restart.
    ReleaseGroupsAndMasterDSP();
    if (m_FMODSystem != nullptr)
    {
        if (m_OutputInitialized)
            m_FMODSystem->close();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    QUARN_DELETE(m_MasterDefinition, kMemAudio);
    for (AudioEffectWrapperRef* entry : m_EffectDefinitions)
        QUARN_DELETE(entry, kMemAudio);
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    // Order and names here make up the stored form, so a change to either can make saved settings
    // unreadable. The closing Align pads the stream after the switches at the end.
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.volume, "m_Volume", kVolumeMetaFlags);
    transfer.Transfer(m_Settings.rolloffScale, "Rolloff Scale");
    transfer.Transfer(m_Settings.dopplerFactor, "Doppler Factor");
    transfer.Transfer(m_Settings.defaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_Settings.sampleRate, "m_SampleRate");
    transfer.Transfer(m_Settings.dspBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_Settings.virtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_Settings.realVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_Settings.spatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_Settings.disableAudio, "m_DisableAudio");
    transfer.Transfer(m_Settings.virtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

void AudioManager::RegisterClass()
{
    RegisterObjectClass<AudioManager>(false);
}

void AudioManager::Reset()
{
    Super::Reset();
    m_Settings = AudioManagerSettings();
    std::memset(m_OutputDevice, 0, sizeof(m_OutputDevice));
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Settings.volume = ClampFloat(m_Settings.volume, 0.0f, 1.0f);
    m_Settings.rolloffScale = ClampFloat(m_Settings.rolloffScale, 0.0f, 10.0f);
    m_Settings.dopplerFactor = ClampFloat(m_Settings.dopplerFactor, 0.0f, 10.0f);
    m_Settings.defaultSpeakerMode = std::clamp(m_Settings.defaultSpeakerMode, 1, 7);
    // A sample rate or buffer size of 0 is kept, as InitOutput takes it to mean the kit's own
    // value. Voice counts start at 1, so a stored 0 becomes 1, and 5000 virtual voices become
    // 4095.
    m_Settings.sampleRate = std::clamp(m_Settings.sampleRate, 0, 96000);
    m_Settings.dspBufferSize = std::clamp(m_Settings.dspBufferSize, 0, 8192);
    m_Settings.virtualVoiceCount = std::clamp(m_Settings.virtualVoiceCount, 1, 4095);
    m_Settings.realVoiceCount = std::clamp(m_Settings.realVoiceCount, 1, 255);
}

bool AudioManager::InitCheck(int32_t result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    const FMOD_RESULT code = static_cast<FMOD_RESULT>(result);
    m_LastErrorText = FMOD_ErrorString(code);
    m_LastErrorCode = result;
    const std::string text = std::string(message) + m_LastErrorText;
    DebugLog(text.c_str(), 0, kAudioManagerSource, 0, kLogModeError);
    return false;
}

bool AudioManager::InitFMOD()
{
    if (m_Settings.disableAudio)
        return false;
    if (m_Running)
        return true;

    const std::string debugLevel = GetFirstCommandLineValue("fmoddebuglevel");
    FMOD::Debug_SetLevel(static_cast<FMOD_DEBUGLEVEL>(std::atoi(debugLevel.c_str())));

    if (m_FMODSystem == nullptr)
    {
        // The allocator has to be in place before the kit allocates for a system, so this runs
        // before System_Create. A restart skips the whole block, because CloseFMOD keeps the
        // system object.
        FMOD::Memory_Initialize(nullptr, 0, &KitAllocate, &KitReallocate, &KitFree, FMOD_MEMORY_ALL);
        FMOD::System* system = nullptr;
        if (!InitCheck(FMOD::System_Create(&system), "FMOD failed to initialize ... ") || system == nullptr)
            return false;
        m_FMODSystem = system;
        m_FMODSystem->setUserData(this);
        m_FMODSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead, &AudioKitFileSeek,
                                    nullptr, nullptr, -1);
    }
    // The path has to be set before this start-up for the output to keep its frames; WriteCapture
    // collects them at shutdown.
    if (!GetAudioCapturePath().empty())
        AudioKitKeepNoSoundFrames(m_FMODSystem, kAudioCaptureMaxSeconds * 48000u);
    // On a frame step the no-sound output mixes only the frames' samples,
    // from its first one on (MixSteppedFrame).
    m_MixStepped = CurrentFrameStep() > 0;
    AudioKitSetNoSoundStepped(m_FMODSystem, m_MixStepped);
    m_FrameStep.Stop();

    // Whatever a start-up that stops half-way has built is taken down again.
    struct FailedStart
    {
        AudioManager& manager;
        bool done = false;
        // Runs on each early return below while done is false, so the returns need no clean-up of
        // their own. The system object survives, and a later InitFMOD can try again with it.
        ~FailedStart()
        {
            if (done)
                return;
            manager.ReleaseGroupsAndMasterDSP();
            if (manager.m_OutputInitialized)
            {
                manager.m_FMODSystem->close();
                manager.m_OutputInitialized = false;
            }
        }
    } failed{*this};

    unsigned int version = 0;
    AUDIO_CHECK(m_FMODSystem->getVersion(&version));
    if (!InitOutput())
        return false;
    if (!InitCheck(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!InitCheck(m_FMODSystem->setCallback(&KitSystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!InitCheck(m_FMODSystem->set3DRolloffCallback(&RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!InitCheck(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                   "FMOD failed to setup channel groups ... "))
        return false;

    AudioPluginHostState& host = GetAudioPluginHostState();
    int rate = 0;
    // The plugin host is told the values the kit really uses, which can differ from the settings,
    // so they are read back after the output has started.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    __atomic_store_n(&host.sampleRate, static_cast<uint32_t>(rate), __ATOMIC_RELAXED);
    unsigned int bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    __atomic_store_n(&host.dspBufferSize, static_cast<uint32_t>(bufferLength), __ATOMIC_RELAXED);
    // m_Running is still false here, so GetDSPClock returns 0 and the tick starts from zero, on a
    // restart as well. It's stored before the master unit is added, because MasterDSPProcess
    // counts up from it and a later store would wipe its first counts.
    __atomic_store_n(&host.dspTick, GetDSPClock(), __ATOMIC_RELAXED);

    if (m_MasterDefinition == nullptr)
        m_MasterDefinition = QUARN_NEW(AudioEffectWrapperRef, kMemAudio)(MakeMasterDefinition());
    m_MasterDSP = m_MasterDefinition->CreateDSP(m_FMODSystem, &host, nullptr);
    if (m_MasterDSP != nullptr)
        AUDIO_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    const char* const groupsFailed = "FMOD failed to setup channel groups ... ";
    // The groups form two chains under the kit's master: FX_IgnoreVol holds FX_UseVol, and
    // NoFX_IgnoreVol holds NoFX_UseVol. AwakeFromLoad sets the volume on the two inner groups, so
    // sound sent to an outer group isn't scaled by it. The || chain stops at the first failure,
    // and FailedStart then releases what was made.
    if (!InitCheck(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), groupsFailed) ||
        !InitCheck(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), groupsFailed) ||
        !InitCheck(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
                   groupsFailed) ||
        !InitCheck(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), groupsFailed) ||
        !InitCheck(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupsFailed) ||
        !InitCheck(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupsFailed) ||
        !InitCheck(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupsFailed) ||
        !InitCheck(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupsFailed))
        return false;

    // Needs the master unit and the groups to be connected already, since it finds its way by the
    // first inputs below the master.
    RerouteReverb();

    // Records what was asked for, not what InitOutput may have lowered it to. AwakeFromLoad
    // compares the settings with these values, so with 6 requested and a 2 stored here as the mode
    // in use, each later load would restart the system.
    m_ActiveSpeakerMode = m_Settings.defaultSpeakerMode;
    m_ActiveSampleRate = m_Settings.sampleRate;
    m_ActiveDSPBufferSize = m_Settings.dspBufferSize;
    m_ActiveVirtualVoiceCount = m_Settings.virtualVoiceCount;
    m_ActiveRealVoiceCount = m_Settings.realVoiceCount;
    m_ActiveVirtualizeEffects = m_Settings.virtualizeEffects;
    failed.done = true;
    m_Running = true;
    // Made once the system runs and destroyed in CloseFMOD, so a restart gets a new sound manager.
    if (m_SoundManager == nullptr)
        m_SoundManager = QUARN_NEW(SoundManager, kMemAudio)();
    return true;
}

void AudioManager::SetLastKitError(int32_t result)
{
    m_LastErrorText = FMOD_ErrorString(static_cast<FMOD_RESULT>(result));
    m_LastErrorCode = result;
}

bool AudioManager::InitOutput()
{
    CheckConsistency();
    int numDrivers = 0;
    if (!InitCheck(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        return false;
    // With no device the silent output is chosen, so the rest of start-up can go on without sound.
    if (numDrivers == 0 &&
        !InitCheck(m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE panelMode = FMOD_SPEAKERMODE_STEREO;
    if (!InitCheck(m_FMODSystem->getDriverCaps(driver, &caps, nullptr, &panelMode),
                   "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverCaps = caps;
    m_ControlPanelSpeakerMode = panelMode;

    m_ActiveSpeakerMode = m_Settings.defaultSpeakerMode;
    m_ActiveSampleRate = m_Settings.sampleRate;
    m_ActiveDSPBufferSize = m_Settings.dspBufferSize;
    m_ActiveVirtualVoiceCount = m_Settings.virtualVoiceCount;
    m_ActiveRealVoiceCount = m_Settings.realVoiceCount;
    // The device's own mode is an upper limit: 6 requested on a device that reports 2 becomes 2.
    // Mode 7 is exempt from the limit and stays as requested.
    if (m_ControlPanelSpeakerMode < m_ActiveSpeakerMode && m_ActiveSpeakerMode != kSpeakerModeMatrixStereo)
        m_ActiveSpeakerMode = m_ControlPanelSpeakerMode;

    // Handed to init by address as driver data, so it has to live until init returns. These values
    // stand when there are no player settings; with them, recording takes precedence over
    // overriding the music when the category is chosen.
    AudioPlatformRecord platform = {1, false, true};
    if (const PlayerSettings* player = TryGetPlayerSettings())
    {
        platform.sessionCategory = player->prepareIOSForRecording ? 4 : player->overrideIPodMusic ? 2 : 1;
        platform.forceMixWithOthers = !player->overrideIPodMusic;
    }

    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveSpeakerMode)) != FMOD_OK)
    {
        DebugLog("FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                 "stereo.",
                 0, kAudioManagerSource, 0, kLogModeWarning);
        if (!InitCheck(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }
    // Read once, before the first change of the length, so that a setting of 0 after a run with
    // 256 goes back to the kit's own length and not to the leftover 256.
    if (m_DefaultDSPBufferSize == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferSize, nullptr);
    unsigned int bufferLength = 0;
    int numBuffers = 0;
    if (!InitCheck(m_FMODSystem->getDSPBufferSize(&bufferLength, &numBuffers),
                   "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned int wantedLength =
        m_Settings.dspBufferSize != 0 ? static_cast<unsigned int>(m_Settings.dspBufferSize) : m_DefaultDSPBufferSize;
    if (!InitCheck(m_FMODSystem->setDSPBufferSize(wantedLength, numBuffers), "FMOD failed to set DSP Buffer size ... "))
        return false;
    int currentRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!InitCheck(m_FMODSystem->getSoftwareFormat(&currentRate, &format, nullptr, nullptr, &resampler, nullptr),
                   "FMOD failed to get driver capabilities ... "))
        return false;
    const int wantedRate = m_ActiveSampleRate != 0 ? m_ActiveSampleRate : currentRate;
    FMOD_RESULT result = m_FMODSystem->setSoftwareFormat(wantedRate, format, 0, 8, resampler);
    // A rate the kit refuses as a parameter falls back to the one it already had; other errors go
    // straight to InitCheck and end the start-up.
    if (result == FMOD_ERR_INVALID_PARAM)
        result = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, 8, resampler);
    if (!InitCheck(result, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!InitCheck(m_FMODSystem->setSoftwareChannels(m_Settings.realVoiceCount),
                   "FMOD failed to set software channel count ... "))
        return false;
    // The speaker mode, buffer size, format and software channel count are set above because the
    // kit takes them before init. A device that can't be opened is replaced by the silent output,
    // so play goes on without sound; a second failure ends the start-up.
    result = m_FMODSystem->init(m_Settings.virtualVoiceCount, FMOD_INIT_NORMAL, &platform);
    if (result != FMOD_OK)
    {
        DebugLog("FMOD failed to initialize the output device, attempting to initialize the null output.", 0,
                 kAudioManagerSource, 0, kLogModeError);
        m_FMODSystem->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        result = m_FMODSystem->init(m_Settings.virtualVoiceCount, FMOD_INIT_NORMAL, &platform);
    }
    if (!InitCheck(result, "FMOD failed to initialize ... "))
        return false;
    m_OutputInitialized = true;
    return true;
}

void AudioManager::RerouteReverb()
{
    // Steps from the head unit of the master group one output up and two first inputs down. The
    // upper unit's inputs are searched for the kit's reverb, and the lower unit becomes its new
    // destination. A missing link or a failed call on the way ends the method with nothing moved.
    FMOD::DSP* dspMaster = NULL;
    if (!AUDIO_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)) || dspMaster == NULL)
        return;
    FMOD::DSP* dspMasterParent = NULL;
    if (!AUDIO_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL)) || dspMasterParent == NULL)
        return;
    FMOD::DSP* dspTarget = NULL;
    if (!AUDIO_CHECK(dspMaster->getInput(0, &dspTarget, NULL)) || dspTarget == NULL)
        return;
    if (!AUDIO_CHECK(dspTarget->getInput(0, &dspTarget, NULL)) || dspTarget == NULL)
        return;
    int numInputs = 0;
    if (!AUDIO_CHECK(dspMasterParent->getNumInputs(&numInputs)))
        return;
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = NULL;
        if (!AUDIO_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) || dspToBeRerouted == NULL)
            return;
        char namebuf[32] = {};
        if (!AUDIO_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)))
            return;
        if (std::strcmp(namebuf, "SFX Reverb") == 0)
        {
            // The arguments keep the reverb's inputs and cut its outputs, so whatever feeds it
            // stays attached while its output moves.
            AUDIO_CHECK(dspToBeRerouted->disconnectAll(false, true));
            AUDIO_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
        }
    }
}

void AudioManager::ReleaseGroupsAndMasterDSP()
{
    // Works on a partly built state, since FailedStart calls it too: null entries are skipped and
    // each pointer is cleared, which makes a second call do nothing. The master group belongs to
    // the kit, so its pointer is dropped without a release.
    FMOD::ChannelGroup** const groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                           &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    m_ChannelGroup_FMODMaster = nullptr;
}

void AudioManager::CloseFMOD()
{
    if (!m_Running)
        return;
    // The script filters' units keep their bypass state for the units made
    // after a restart.
    const std::vector<AudioCustomFilter*> filters = GetLiveAudioFilters();
    for (AudioCustomFilter* filter : filters)
        filter->SaveBypassState();
    // Every source lets go of its channels, groups and units first.
    for (InstanceID id : LiveAudioSources())
    {
        if (AudioSource* source = static_cast<AudioSource*>(Object::IDToPointer(id)))
            source->Cleanup();
    }
    for (AudioListenerBase* listener : ListListeners())
        listener->ReleaseFilters();
    // Also reaches filters on objects without a listed listener. In the destructor the listener
    // list is already empty, so there this loop does the releasing for the listeners' objects as
    // well.
    for (AudioCustomFilter* filter : GetLiveAudioFilters())
        filter->ReleaseDSP();
    ReleaseGroupsAndMasterDSP();
    // Every clip lets go of its sound; the sound manager then destroys what
    // is left before the system closes.
    for (InstanceID id : LiveAudioClips())
    {
        if (AudioClip* clip = static_cast<AudioClip*>(Object::IDToPointer(id)))
            clip->ReleaseSound();
    }
    if (m_SoundManager != nullptr)
    {
        SoundManager* soundManager = m_SoundManager;
        QUARN_DELETE(soundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    // Cleared after the clean-up above, so that calls made from it still find the system running.
    // m_FMODSystem stays allocated for the next InitFMOD.
    m_Running = false;
    if (m_OutputInitialized)
        m_FMODSystem->close();
    m_OutputInitialized = false;
}

void AudioManager::ResetSoundSystem()
{
    if (!m_Running)
        return;
    CloseFMOD();
    InitFMOD();
    // Clips come back before sources, because a source plays the sound of its clip, and the
    // listeners' filters follow once the new groups exist. The notification comes last, when
    // handlers can find the rebuilt state.
    for (InstanceID id : LiveAudioClips())
    {
        if (AudioClip* clip = static_cast<AudioClip*>(Object::IDToPointer(id)))
            clip->ReloadFromDisk();
    }
    for (InstanceID id : LiveAudioSources())
    {
        if (AudioSource* source = static_cast<AudioSource*>(Object::IDToPointer(id)))
            source->AwakeFromLoad(0);
    }
    ScriptAudioBuffers::ReallocateIfMade();
    for (AudioListenerBase* listener : ListListeners())
        listener->ApplyFilters();
    NotifyConfigurationChanged(false);
}

void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_Settings.disableAudio)
        return;
    if (!m_Running)
    {
        InitFMOD();
        // A first start clears the listener pause; a restart through ResetSoundSystem leaves it as
        // it is.
        m_ListenerPause = false;
        if (!m_Running)
            return;
    }
    else if (m_Settings.sampleRate != m_ActiveSampleRate || m_Settings.dspBufferSize != m_ActiveDSPBufferSize ||
             m_Settings.defaultSpeakerMode != m_ActiveSpeakerMode ||
             m_Settings.virtualVoiceCount != m_ActiveVirtualVoiceCount ||
             m_Settings.realVoiceCount != m_ActiveRealVoiceCount)
    {
        // The five settings compared above are given to the kit before or at init, so a change to
        // one needs a full restart.
        ResetSoundSystem();
        if (!m_Running)
            return;
    }
    else if (m_Settings.virtualizeEffects != m_ActiveVirtualizeEffects)
    {
        for (AudioSource* source : ListOwners(m_PlayingSources))
            source->UpdateEffectsActive(true);
        m_ActiveVirtualizeEffects = m_Settings.virtualizeEffects;
    }
    // Reached after a start, a restart or a plain reload, so newly made groups get the stored
    // volume too. The kit's doppler scale is fixed at 0 and its distance factor at 1; of the three
    // values passed to set3DSettings, the rolloff scale alone comes from the data.
    m_EffectiveVolume = m_Settings.volume;
    m_ChannelGroup_FX_UseVolume->setVolume(m_EffectiveVolume);
    m_ChannelGroup_NoFX_UseVolume->setVolume(m_EffectiveVolume);
    m_FMODSystem->set3DSettings(0.0f, 1.0f, m_Settings.rolloffScale);
}

void AudioManager::RefreshHostState()
{
    AudioPluginHostState& host = GetAudioPluginHostState();
    int rate = 0;
    if (m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
        __atomic_store_n(&host.sampleRate, static_cast<uint32_t>(rate), __ATOMIC_RELAXED);
    // Replaces the two lowest flag bits and keeps the others: bit 0 is set on each call, bit 1
    // follows the system pause. Flags of 7 become 5 when not paused and stay 7 when paused. The
    // listener pause isn't reported here.
    const uint32_t flags = __atomic_load_n(&host.flags, __ATOMIC_RELAXED);
    __atomic_store_n(&host.flags, (flags & ~3u) | 1u | (m_SystemPause ? 2u : 0u), __ATOMIC_RELAXED);
}

void AudioManager::Update()
{
    if (!m_Running)
        return;
    // Listeners go first, so that sources work with this frame's listener position. Scheduled
    // sources join the playing list before that list is walked and so can be updated in the same
    // frame.
    for (AudioListenerBase* listener : ListListeners())
        listener->ListenerUpdate(false);
    ProcessScheduledSources();
    for (AudioSource* source : ListOwners(m_PlayingSources))
    {
        // An earlier source's update may have taken this one out of the list, in which case it's
        // left alone.
        if (source->m_PlayingLink.IsInList())
            source->Update();
    }
    RefreshHostState();
    m_FMODSystem->update();
    // HandleSystemCallback asks for the restart through this flag, because closing the system from
    // inside its own callback would pull it away from the running call. The flag is cleared first,
    // so a request raised during the restart is kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    RunConfigurationChangeNotification();
}

int32_t AudioManager::CurrentFrameStep()
{
    if (const TimeManager* time = GetTimeManagerPtr())
        return time->GetFrameStep();
    return TimeManager::GetStartupFrameStep();
}

void AudioManager::MixSteppedFrame()
{
    if (!m_Running)
        return;
    const int32_t step = CurrentFrameStep();
    // The step may change while the player runs: a value of 0 or less gives the output back its
    // own pace, and m_MixStepped keeps that switch from being repeated each frame.
    if (step <= 0)
    {
        if (m_MixStepped)
        {
            // Back to the output's own pace from here on.
            AudioKitSetNoSoundStepped(m_FMODSystem, false);
            m_MixStepped = false;
            m_FrameStep.Stop();
        }
        return;
    }
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    // Frames are rendered by hand for the silent output alone; a real device keeps its own pace.
    if (m_FMODSystem->getOutput(&output) != FMOD_OK || output != FMOD_OUTPUTTYPE_NOSOUND)
        return;
    if (!m_MixStepped)
    {
        AudioKitSetNoSoundStepped(m_FMODSystem, true);
        m_MixStepped = true;
    }
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rate <= 0)
        return;
    // A new rate or step starts the count over; otherwise the running count goes on. A frame that
    // comes out at 0 samples renders nothing.
    if (!m_FrameStep.Matches(static_cast<uint32_t>(rate), step))
        m_FrameStep.Start(static_cast<uint32_t>(rate), step);
    const uint32_t samples = m_FrameStep.NextFrame();
    if (samples > 0)
        AUDIO_CHECK(AudioKitRenderFrames(m_FMODSystem, samples));
}

void AudioManager::FixedUpdate()
{
    if (!m_Running)
        return;
    for (AudioListenerBase* listener : ListListeners())
        listener->ListenerUpdate(true);
    for (AudioSource* source : ListOwners(m_PlayingSources))
    {
        if (source->m_PlayingLink.IsInList())
            source->FixedUpdate();
    }
}

std::vector<AudioSource*> AudioManager::ListOwners(const IntrusiveListNode<AudioSource>& head)
{
    // Gives the owners in list order as a copy, so callers can relink or remove sources while they
    // walk it.
    std::vector<AudioSource*> owners;
    for (const IntrusiveListNode<AudioSource>* node = head.next; node != &head; node = node->next)
        owners.push_back(node->owner);
    return owners;
}

std::vector<AudioSource*> AudioManager::GetPlayingSources() const
{
    return ListOwners(m_PlayingSources);
}

void AudioManager::AddListener(AudioListenerBase* listener)
{
    SoundListPushBack(m_Listeners, listener->m_ListenerLink);
}

void AudioManager::RemoveListener(AudioListenerBase* listener)
{
    listener->m_ListenerLink.RemoveFromList();
}

AudioListenerBase* AudioManager::GetActiveListener() const
{
    // The list is a ring, so the head's prev is its last element, the listener added most
    // recently.
    return SoundListEmpty(m_Listeners) ? nullptr : m_Listeners.prev->owner;
}

std::vector<AudioListenerBase*> AudioManager::ListListeners() const
{
    std::vector<AudioListenerBase*> listeners;
    for (const IntrusiveListNode<AudioListenerBase>* node = m_Listeners.next; node != &m_Listeners; node = node->next)
        listeners.push_back(node->owner);
    return listeners;
}

namespace
{
bool& CaptureFailed();
}

void AudioManager::WriteCapture()
{
    const std::string& path = GetAudioCapturePath();
    const float* samples = nullptr;
    unsigned int frames = 0;
    int channels = 0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (AudioKitGetKeptFrames(m_FMODSystem, &samples, &frames, &channels) != FMOD_OK || channels <= 0)
    {
        PrintConsole("Audio capture: the output kept no mix; nothing written to %s\n", path.c_str());
        return;
    }
    std::string error;
    if (!WriteAudioCaptureWav(path, samples, frames, channels, rate, &error))
    {
        // Kept outside the manager, since this method runs from the destructor and
        // AudioCaptureFailed may be asked afterwards.
        CaptureFailed() = true;
        PrintConsole("Audio capture: %s cannot be written (%s)\n", path.c_str(), error.c_str());
        return;
    }
    PrintConsole("Audio capture: %u frames of %d channels at %d Hz written to %s\n", frames, channels, rate,
                   path.c_str());
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward)
{
    if (!m_Running)
        return;
    const FMOD_VECTOR pos = {position.x, position.y, position.z};
    const FMOD_VECTOR vel = {velocity.x, velocity.y, velocity.z};
    const FMOD_VECTOR fwd = {forward.x, forward.y, forward.z};
    const FMOD_VECTOR upward = {up.x, up.y, up.z};
    // The kit takes forward before up, the reverse of this method's parameters; swapping the two
    // would give the listener a wrong orientation.
    AUDIO_CHECK(m_FMODSystem->set3DListenerAttributes(0, &pos, &vel, &fwd, &upward));
}

void AudioManager::AddPlayingSource(AudioSource* source)
{
    SoundListPushBack(m_PlayingSources, source->m_PlayingLink);
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    // A source that is scheduled again leaves its old place and goes to the back with the new
    // time.
    source->m_PendingLink.RemoveFromList();
    source->SetPendingTime(time);
    SoundListPushBack(m_PendingSources, source->m_PendingLink);
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    source->m_PendingLink.RemoveFromList();
}

void AudioManager::RemoveSource(AudioSource* source)
{
    source->m_PendingLink.RemoveFromList();
    source->m_PlayingLink.RemoveFromList();
}

void AudioManager::RefreshSourcesOfMixer(const void* mixer)
{
    for (AudioSource* source : ListOwners(m_PlayingSources))
        source->UpdateRouting();
}

void AudioManager::ProcessScheduledSources()
{
    // Oldest first; a source's start may end channels, so walk a copy.
    for (AudioSource* source : ListOwners(m_PendingSources))
    {
        // The start of an earlier source may have cancelled this one since the copy was made.
        if (!source->m_PendingLink.IsInList())
            continue;
        const double time = source->GetPendingTime();
        // A time of 0 means no set start tick. Otherwise the tick goes to the channel as two
        // 32-bit halves, 4294967301 becoming 1 and 5. This comes before UpdatePauseState, so the
        // delay is in place by the time the pause state is applied.
        if (time != 0.0)
        {
            const uint64_t tick = GetScheduledStartTick(time);
            if (SoundChannelInstance* channel = source->GetMainChannel().GetInstance())
                channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned int>(tick >> 32),
                                  static_cast<unsigned int>(tick & 0xFFFFFFFFu));
            source->MarkScheduledStart();
        }
        source->m_PendingLink.RemoveFromList();
        SoundListPushBack(m_PlayingSources, source->m_PlayingLink);
        source->UpdateAllChannels3D();
        source->UpdatePauseState();
    }
    SoundListClear(m_PendingSources);
}

void AudioManager::SetSystemPause(bool paused)
{
    if (m_SystemPause == paused)
        return;
    m_SystemPause = paused;
    UpdatePauseState();
}

void AudioManager::SetListenerPause(bool paused)
{
    if (m_ListenerPause == paused)
        return;
    m_ListenerPause = paused;
    UpdatePauseState();
}

bool AudioManager::IsPaused(bool ignoreListenerPause) const
{
    return m_SystemPause || (!ignoreListenerPause && m_ListenerPause);
}

void AudioManager::UpdatePauseState()
{
    const bool paused = m_SystemPause || m_ListenerPause;
    // m_PauseStartTicks doubles as the paused mark, so when both pauses overlap the first one sets
    // it and the last to end closes the span. Paused at tick 1000 and resumed at 5000 adds 4000 to
    // m_PausedDSPTicks, which GetScheduledStartTick adds to absolute times.
    if (paused && m_PauseStartTicks == 0)
    {
        m_PauseStartTicks = GetDSPClock();
    }
    else if (!paused && m_PauseStartTicks != 0)
    {
        m_PausedDSPTicks += GetDSPClock() - m_PauseStartTicks;
        m_PauseStartTicks = 0;
    }
    for (AudioSource* source : ListOwners(m_PlayingSources))
        source->UpdatePauseState();
}

uint64_t AudioManager::GetDSPClock() const
{
    if (!m_Running)
        return 0;
    unsigned int hi = 0, lo = 0;
    // The kit returns the 64-bit clock in two halves: hi 1 and lo 5 give 4294967301.
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

uint64_t AudioManager::GetScheduledStartTick(double time) const
{
    if (!m_Running || time == 0.0)
        return 0;
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A positive time is absolute, shifted by the ticks spent in pause: 2.0 at 48000 Hz with 24000
    // paused ticks gives 120000. A negative time is a delay from now: -0.5 gives the current clock
    // plus 24000.
    if (time > 0.0)
        return static_cast<uint64_t>(time * rate) + m_PausedDSPTicks;
    return static_cast<uint64_t>(-time * rate) + GetDSPClock();
}

void AudioManager::NotifyConfigurationChanged(bool deviceWasChanged)
{
    m_ChangePending = true;
    // Several changes may be reported as one, so a device change noted earlier isn't lost when a
    // later call passes false.
    m_DeviceWasChanged = m_DeviceWasChanged || deviceWasChanged;
    RunConfigurationChangeNotification();
}

void AudioManager::RunConfigurationChangeNotification()
{
    if (!m_ChangePending)
        return;
    // Both flags are cleared before the handlers run, so a change a handler makes counts as a new
    // one.
    m_ChangePending = false;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    // Depth 0 is the outer call and depth 1 a change made by its handlers; a call at depth 2 logs
    // the error and invokes nobody, which ends the chain. The counter goes down again on both
    // paths.
    const int32_t depth = m_NotificationDepth++;
    if (depth < 2)
    {
        GetEngineEventCallbackTable().audioConfigurationChanged.Invoke();
        if (AudioScriptingInterface* scripting = GetAudioScriptingInterface())
            scripting->InvokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
    {
        DebugLog("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                 "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                 "AudioSettings.SetConfiguration in response to device changes.",
                 0, kAudioManagerSource, 0, kLogModeError);
    }
    --m_NotificationDepth;
}

const std::vector<AudioEffectWrapperRef*>& AudioManager::GetAudioEffectDefinitions()
{
    if (m_EffectDefinitions.capacity() < 1024)
        m_EffectDefinitions.reserve(1024);
    if (!m_Settings.disableAudio)
        ScanAudioEffectDefinitions(m_EffectDefinitions);
    return m_EffectDefinitions;
}

AudioEffectWrapperRef* AudioManager::GetSpatializerDefinition()
{
    // The result is null both when the settings name no plugin and when the named one isn't among
    // the definitions found; names must match exactly.
    if (m_Settings.spatializerPlugin.empty())
        return nullptr;
    std::vector<AudioEffectWrapperRef*> spatializers;
    GetSpatializerEffectDefinitions(GetAudioEffectDefinitions(), spatializers);
    for (AudioEffectWrapperRef* entry : spatializers)
    {
        if (m_Settings.spatializerPlugin == entry->GetName())
            return entry;
    }
    return nullptr;
}

int32_t AudioManager::GetOutputDeviceCount()
{
    if (!m_Running)
        return 0;
    int numDrivers = 0;
    if (!AUDIO_CHECK(m_FMODSystem->getNumDrivers (&numDrivers)))
        return 0;
    return numDrivers;
}

bool AudioManager::SetOutputDevice(const void* deviceGuid)
{
    m_LastDeviceResult = FMOD_OK;
    if (!m_Running)
    {
        m_LastDeviceResult = FMOD_ERR_UNINITIALIZED;
        return false;
    }
    static const uint8_t kZero[16] = {};
    // A null GUID, or one equal to kZero, selects driver 0 and forgets the remembered device. This
    // path raises no change flags; HandleSystemCallback does that itself.
    if (deviceGuid == nullptr || std::memcmp(deviceGuid, kZero, 16) == 0)
    {
        std::memset(m_OutputDevice, 0, sizeof(m_OutputDevice));
        m_LastDeviceResult = m_FMODSystem->setDriver(0);
        return m_LastDeviceResult == FMOD_OK;
    }
    uint8_t wanted[16];
    std::memcpy(wanted, deviceGuid, 16);
    int numDrivers = 0;
    int current = 0;
    FMOD_RESULT result = m_FMODSystem->getNumDrivers(&numDrivers);
    if (result == FMOD_OK)
        result = m_FMODSystem->getDriver(&current);
    if (result != FMOD_OK)
    {
        m_LastDeviceResult = result;
        return false;
    }
    char name[64];
    FMOD_GUID guid;
    // The device is already in use, so success is reported without a driver switch or a change
    // notification.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &guid) == FMOD_OK &&
        std::memcmp(&guid, wanted, 16) == 0)
        return true;
    for (int i = 0; i < numDrivers; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &guid) != FMOD_OK || std::memcmp(&guid, wanted, 16) != 0)
            continue;
        result = m_FMODSystem->setDriver(i);
        if (result == FMOD_OK)
        {
            m_ChangePending = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_OutputDevice, wanted, 16);
            return true;
        }
        m_LastDeviceResult = result;
        // Other failures let the search go on, but after a failed output init the earlier driver
        // is put back and the search ends.
        if (result == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    // Still FMOD_OK here means that no driver had the GUID. If one matched but couldn't be set,
    // its own error code is left for the caller's message.
    if (m_LastDeviceResult == FMOD_OK)
        m_LastDeviceResult = FMOD_ERR_INVALID_PARAM;
    return false;
}

void AudioManager::SetPreferredOutputDevice(const void* deviceGuid)
{
    if (deviceGuid == nullptr)
        std::memset(m_PreferredOutputDevice, 0, sizeof(m_PreferredOutputDevice));
    else
        std::memcpy(m_PreferredOutputDevice, deviceGuid, sizeof(m_PreferredOutputDevice));
}

int32_t AudioManager::HandleSystemCallback(int32_t type, void* commandData1, void* commandData2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED)
        return commandData2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED || m_FMODSystem == nullptr)
        return FMOD_OK;
    int numDrivers = 0;
    const FMOD_RESULT result = m_FMODSystem->getNumDrivers(&numDrivers);
    if (result != FMOD_OK)
        return result;
    if (numDrivers < 1)
        return FMOD_OK;
    uint8_t current[16];
    // Passed on as a copy, because SetOutputDevice rewrites m_OutputDevice while it works.
    std::memcpy(current, m_OutputDevice, sizeof(current));
    if (SetOutputDevice(current))
    {
        // Set here as well, because two successful paths of SetOutputDevice, driver 0 and the
        // device already in use, don't raise them.
        m_ChangePending = true;
        m_DeviceWasChanged = true;
    }
    else
    {
        // The switch's own failure is what the message names.
        const std::string message = FormatString(
            "Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to "
            "reset sound system.",
            FMOD_ErrorString(static_cast<FMOD_RESULT>(m_LastDeviceResult)));
        DebugLog(message.c_str(), 0, kAudioManagerSource, 0, kLogModeWarning);
        m_ResetRequested = true;
    }
    return FMOD_OK;
}

namespace
{
std::string& CapturePath()
{
    static std::string path;
    return path;
}

bool& CaptureFailed()
{
    static bool failed = false;
    return failed;
}

std::string CaptureReason(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Lowest byte first, as WAV wants: 0x1234 in two bytes gives 0x34, 0x12.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

void SetAudioCapturePath(const std::string& path)
{
    CapturePath() = path;
    CaptureFailed() = false;
}

bool AudioCaptureFailed()
{
    return CaptureFailed();
}

const std::string& GetAudioCapturePath()
{
    return CapturePath();
}

bool WriteAudioCaptureWav(const std::string& path, const float* samples, unsigned int frames, int channels,
                          int sampleRate, std::string* outError)
{
    std::string ignored;
    std::string& error = outError != nullptr ? *outError : ignored;
    error.clear();
    // Two bytes per sample: 100 stereo frames make 400 data bytes, a RIFF size of 436 and a file
    // of 444 bytes.
    const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2u;
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    const char riff[] = "RIFF", wave[] = "WAVE", fmt[] = "fmt ", data[] = "data";
    bytes.insert(bytes.end(), riff, riff + 4);
    PutLittle(bytes, 36 + dataBytes, 4);
    bytes.insert(bytes.end(), wave, wave + 4);
    bytes.insert(bytes.end(), fmt, fmt + 4);
    // A format block of 16 bytes: type 1 for PCM, channels, rate, bytes per second, bytes per
    // frame and bits per sample. Stereo at 48000 Hz gives 192000 bytes per second and 4 per frame.
    PutLittle(bytes, 16, 4);
    PutLittle(bytes, 1, 2);
    PutLittle(bytes, static_cast<uint32_t>(channels), 2);
    PutLittle(bytes, static_cast<uint32_t>(sampleRate), 4);
    PutLittle(bytes, static_cast<uint32_t>(sampleRate * channels * 2), 4);
    PutLittle(bytes, static_cast<uint32_t>(channels * 2), 2);
    PutLittle(bytes, 16, 2);
    bytes.insert(bytes.end(), data, data + 4);
    PutLittle(bytes, dataBytes, 4);
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i)
    {
        // Clamping first keeps loud samples from wrapping in 16 bits. Adding half away from zero
        // rounds, as the cast cuts off: 0.5 becomes 16383.5, then 16384, and -1 ends at -32767.
        const float value = std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f;
        const int32_t sample = static_cast<int32_t>(value < 0.0f ? value - 0.5f : value + 0.5f);
        PutLittle(bytes, static_cast<uint32_t>(static_cast<int16_t>(sample)), 2);
    }
    // Whatever holds the name must be a file the capture may replace (a
    // folder, a device or a pipe stays as it is).
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        error = path + " is not a regular file";
        return false;
    }
    // A name that doesn't exist yet is fine; another error, such as a folder that may not be
    // entered, stops here before a temporary is made.
    if (::stat(path.c_str(), &info) != 0 && errno != ENOENT)
    {
        error = CaptureReason("cannot reach", path, errno);
        return false;
    }
    // A missing folder is made.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code folderError;
    if (!folder.empty() && !std::filesystem::is_directory(folder, folderError))
    {
        std::filesystem::create_directories(folder, folderError);
        if (folderError)
        {
            error = "cannot make the folder " + folder.string() + ": " + folderError.message();
            return false;
        }
    }
    // Written beside the name and put in place once whole: the file at the
    // path is a whole WAV or none, whatever the disk holds.
    std::string temporary;
    // Beside the target means on the same file system, which rename needs; it can't move a file
    // from one to another.
    const int descriptor = CreateProcessTemporary(path, ".tmp-", temporary);
    if (descriptor < 0)
    {
        error = CaptureReason("cannot make a file beside", path, errno);
        return false;
    }
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t written = ::write(descriptor, at, left);
        // A signal may interrupt the write before it has stored a byte, and then the same bytes
        // are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write that stores nothing and sets no error is reported as a full disk, since errno
        // says nothing then and the loop might not end.
        if (written <= 0)
        {
            error = CaptureReason("cannot write", temporary, written < 0 ? errno : ENOSPC);
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return false;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    // Readable as a file the player writes, not private as a temporary.
    ::fchmod(descriptor, 0644);
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0)
    {
        error = CaptureReason("cannot write", temporary, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Comes after the flush, so the name can't come to stand for contents that haven't reached the
    // disk. An older file is replaced in one step, and if that fails it stays and the temporary is
    // removed.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = CaptureReason("cannot replace", path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
