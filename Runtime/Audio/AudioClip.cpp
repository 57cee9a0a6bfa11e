/*
 * Loads, plays and unloads audio clips over the audio kit, from a stored resource or from a
 * download. For a resource, an effective load type is worked out, turned into kit mode flags and
 * passed to the SoundManager, whose handle lands in m_Sound; channels are made from that handle. A
 * preloaded clip may start as a pending instance in AwakeFromLoadThreaded, which AwakeFromLoad
 * then integrates or destroys. A download is handed to the kit by writing its stream's address
 * into the sound's name; the file callbacks at the end decode it and serve the bytes received so
 * far. With audio disabled, loading and channel creation return early.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioTypes.h"
#include "Runtime/Audio/WWWAudio.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const char* const kAudioClipSource = "Runtime/Audio/AudioClip.cpp";

bool IsTrackerType(int32_t type)
{
    return type == kAudioTypeIT || type == kAudioTypeMOD || type == kAudioTypeS3M || type == kAudioTypeXM;
}

// The clip layer's audio types in the kit's numbering.
FMOD_SOUND_TYPE KitSoundType(int32_t type)
{
    switch (type)
    {
    case kAudioTypeIT: return FMOD_SOUND_TYPE_IT;
    case kAudioTypeMOD: return FMOD_SOUND_TYPE_MOD;
    case kAudioTypeMPEG: return FMOD_SOUND_TYPE_MPEG;
    case kAudioTypeOggVorbis: return FMOD_SOUND_TYPE_OGGVORBIS;
    case kAudioTypeRaw: return FMOD_SOUND_TYPE_RAW;
    case kAudioTypeS3M: return FMOD_SOUND_TYPE_S3M;
    case kAudioTypeWAV: return FMOD_SOUND_TYPE_WAV;
    case kAudioTypeXM: return FMOD_SOUND_TYPE_XM;
    // A type without a case becomes unknown, which leaves the kit to find the format by itself.
    default: return FMOD_SOUND_TYPE_UNKNOWN;
    }
}

// The kit copies a sound's name, so a download stream is named by a text
// that carries its address; only the download file callbacks read it.
const char kDownloadStreamPrefix[] = "download-stream:";

IWWWStream* DownloadStreamFromName(const char* name)
{
    // sizeof counts the terminating zero, so one is taken off: the prefix is 16 characters and the
    // address digits start at name + 16.
    const size_t prefix = sizeof(kDownloadStreamPrefix) - 1;
    if (std::strncmp(name, kDownloadStreamPrefix, prefix) != 0)
        return nullptr;
    char* end = nullptr;
    const unsigned long long address = std::strtoull(name + prefix, &end, 16);
    // Rejects a name with no digits after the prefix, or with anything left behind them, so
    // "download-stream:" and "download-stream:1f x" both give null.
    if (end == name + prefix || *end != '\0')
        return nullptr;
    return reinterpret_cast<IWWWStream*>(static_cast<uintptr_t>(address));
}

// What the kit's file callbacks keep for one open download.
struct DownloadFileRecord
{
    // Not owned by the record: DownloadFileClose deletes the record only, while the stream belongs
    // to the clip's legacy data.
    IWWWStream* stream;
    uint32_t position;
    uint32_t size;
};
}  // namespace

std::string DownloadStreamName(IWWWStream* stream)
{
    char name[64];
    // The address is written in hex to match the base 16 that DownloadStreamFromName reads. The
    // prefix, at most 16 digits and the zero take 33 bytes, so the buffer has room.
    std::snprintf(name, sizeof(name), "%s%llx", kDownloadStreamPrefix,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stream)));
    return name;
}

bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager audio counts as enabled, so callers still check each manager they fetch
    // for null.
    return manager != nullptr && manager->GetSettings().disableAudio;
}

// --- SampleClip ---

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Resource(), m_ModifiedClipNode(this)
{
}

SampleClip::~SampleClip()
{
    // The node is a member of the clip, so a list that still linked it would point into freed
    // memory.
    m_ModifiedClipNode.RemoveFromList();
}

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(SampleClip)

void SampleClip::RegisterClass()
{
    RegisterObjectClass<SampleClip>(false);
}

int32_t SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return 0;
    return m_Sound.GetLoadState();
}

void SampleClip::DropSoundIfSame(const SoundHandle& sound)
{
    // A clip that has moved on to another sound keeps it; only a handle equal to the given one is
    // dropped.
    if (m_Sound == sound)
        m_Sound.Release();
}

// --- AudioClip ---

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // A pending instance has not been handed to a manager yet, so the clip must destroy it.
    // AwakeFromLoad clears the field at the hand-over, which rules out a second destroy here.
    if (m_PendingInstance != nullptr)
    {
        SoundManager::DestroyUnintegratedInstance(m_PendingInstance);
        m_PendingInstance = nullptr;
    }
    if (m_LegacyData != nullptr)
    {
        // The legacy data owns the stream, so the stream goes first, while the pointer to it can
        // still be read.
        QUARN_DELETE(m_LegacyData->stream, kMemAudio);
        QUARN_DELETE(m_LegacyData, kMemAudio);
        m_LegacyData = nullptr;
    }
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout of a clip. Moving, adding or removing a field
    // changes how existing binary data is read.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

void AudioClip::RegisterClass()
{
    RegisterObjectClass<AudioClip>(false);
}

// Creating this data changes how the clip behaves: length, sample count and frequency are then
// asked of the sound instead of the stored fields, and CreateSound no longer loads from the
// resource.
AudioClip::LegacyData& AudioClip::GetOrCreateLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = QUARN_NEW(LegacyData, kMemAudio)();
    return *m_LegacyData;
}

namespace
{
// The clip of a kit sound, when it is an audio clip.
AudioClip* AudioClipOfSound(FMOD_SOUND* sound)
{
    SampleClip* clip = SampleClipOfFMODSound(reinterpret_cast<FMOD::Sound*>(sound));
    // The class id is compared before the cast, so a sound that belongs to another kind of sample
    // clip gives null instead of a wrong pointer.
    return clip != nullptr && clip->GetClassID() == CLASS_AudioClip ? static_cast<AudioClip*>(clip) : nullptr;
}

// The feed of the sound's clip; logs for a clip (or sound) without one.
const AudioClip::ScriptFeed* ScriptFeedOf(AudioClip* clip, const char* callbackName)
{
    const AudioClip::ScriptFeed* feed = clip != nullptr ? clip->GetScriptFeed() : nullptr;
    if (feed == nullptr)
        LogFormat(kLogModeError, clip != nullptr ? clip->GetInstanceID() : 0, "Trying to call %s on non-legacy AudioClip!",
                  callbackName);
    return feed;
}
}  // namespace

// The kit calls these functions through its own pointer types, so a signature that drifts from
// them stops the build.
static_assert(std::is_same_v<decltype(&AudioClip::ScriptPCMReadCallback), FMOD_SOUND_PCMREADCALLBACK>);
static_assert(std::is_same_v<decltype(&AudioClip::ScriptPCMSetPositionCallback), FMOD_SOUND_PCMSETPOSCALLBACK>);

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = AudioClipOfSound(sound);
    const ScriptFeed* feed = ScriptFeedOf(clip, "ScriptPCMReadCallback");
    if (feed == nullptr || feed->read == nullptr || data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return feed->read(*clip, data, datalen) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = AudioClipOfSound(sound);
    const ScriptFeed* feed = ScriptFeedOf(clip, "ScriptPCMSetPositionCallback");
    if (feed == nullptr || feed->setPosition == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The script side takes a signed position. Anything above 2147483647 is held at that value, so
    // 3000000000 does not turn negative.
    const int32_t scriptPosition = position > static_cast<unsigned int>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(position);
    return feed->setPosition(*clip, scriptPosition) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

int32_t AudioClip::GetEffectiveLoadType() const
{
    // Mono and stereo clips shorter than half a second are not streamed: 0.4 s becomes compressed
    // in memory, 0.5 s stays a stream. From three channels on, a compressed-in-memory clip with a
    // nonzero compression format is streamed instead. Every other clip keeps m_LoadType.
    if (m_Channels < 3)
    {
        if (m_LoadType == kStreaming && m_Length < 0.5f)
            return kCompressedInMemory;
    }
    else if (m_LoadType == kCompressedInMemory && m_CompressionFormat != 0)
    {
        return kStreaming;
    }
    return m_LoadType;
}

FMOD_MODE AudioClip::CalculateFMODMode() const
{
    return CalculateMode(true);
}

// GetHandleFlags needs the same mode bits but passes false, so that one load does not log the
// tracker error twice.
FMOD_MODE AudioClip::CalculateMode(bool logErrors) const
{
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
                         ? (FMOD_HARDWARE | FMOD_3D | FMOD_LOOP_NORMAL)
                         : (FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL);
    if (m_IsTrackerFormat)
    {
        // A tracker clip never gets FMOD_NONBLOCKING, even when background loading is set.
        // Accurate time makes the kit work through the song on opening, so that its length and
        // seeking are exact.
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground && logErrors)
            LogFormat(kLogModeError, GetInstanceID(),
                      "At present background loading of tracked music files is not supported and will therefore "
                      "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                      "when the scene is initialized.");
    }
    else if (m_LoadInBackground)
    {
        mode |= FMOD_NONBLOCKING;
    }
    // Uses the effective type, so a 0.3 s stereo clip set to streaming gets
    // FMOD_CREATECOMPRESSEDSAMPLE here.
    switch (GetEffectiveLoadType())
    {
    case kStreaming: mode |= FMOD_CREATESTREAM; break;
    case kCompressedInMemory: mode |= FMOD_CREATECOMPRESSEDSAMPLE; break;
    case kDecompressOnLoad: mode |= FMOD_CREATESAMPLE; break;
    default: break;
    }
    return mode;
}

uint32_t AudioClip::GetHandleFlags() const
{
    // A kit stream has a single decode position and cannot play on two channels at once, hence one
    // channel per instance. Testing the mode bit instead of m_LoadType also covers clips that
    // GetEffectiveLoadType switched to or from streaming.
    if ((CalculateMode(false) & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory))
        return SoundHandle::kOneChannelPerInstance;
    return 0;
}

void AudioClip::AwakeFromLoadThreaded()
{
    // Streaming clips are left out even when preload is set; their sound is created later, on
    // request.
    if (IsAudioDisabled() || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    // Loading again before AwakeFromLoad has run would overwrite the pointer and leak the first
    // instance.
    if (m_PendingInstance != nullptr)
    {
        SoundManager::DestroyUnintegratedInstance(m_PendingInstance);
        m_PendingInstance = nullptr;
    }
    SoundManager::CreateSoundInstance(&m_PendingInstance, m_Resource.m_Source.c_str(), CalculateFMODMode(), this,
                                      m_Resource.m_Size, m_Resource.m_Offset, nullptr);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // In this mode the sound comes only from the instance made by AwakeFromLoadThreaded. With none
    // pending, no load is started here.
    if ((mode & 2) != 0)
    {
        if (m_PendingInstance == nullptr)
            return;
        // The field is cleared before the hand-over, so the destructor cannot destroy an instance
        // that the manager has taken. Without a manager the instance is destroyed at once.
        SoundHandle::Instance* pending = m_PendingInstance;
        m_PendingInstance = nullptr;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateFMODSound(pending, m_Resource, GetHandleFlags(), m_SubsoundIndex,
                                                  SoundHandleAPI::kLoadStateLoadingBank);
        else
            SoundManager::DestroyUnintegratedInstance(pending);
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

void AudioClip::CreateSoundFromResource()
{
    // On these early returns m_Sound keeps what it held. ReloadSound therefore looks at the handle
    // to learn whether there is a sound.
    if (IsAudioDisabled() || m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), GetHandleFlags(), this);
}

bool AudioClip::LoadAudioData()
{
    if (IsAudioDisabled())
        return true;
    CreateSoundFromResource();
    // A clip without preload now differs from its stored settings, so it is registered as
    // modified; RestoreModifiedClip can later unload it.
    if (!m_PreloadAudioData)
    {
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    }
    // True is also returned with audio disabled or without a manager, so only the load state tells
    // how the load went.
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (IsAudioDisabled())
        return true;
    const int32_t state = m_Sound.GetLoadState();
    // Warns only for a valid handle that is neither loaded nor failed, which means a load is still
    // under way. The unload goes ahead regardless.
    if (m_Sound.IsValid() && state != SoundHandleAPI::kLoadStateLoaded && state != SoundHandleAPI::kLoadStateFailed)
        LogFormat(kLogModeWarning, GetInstanceID(),
                  "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                  "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                  "performance.");
    SoundManager* manager = GetSoundManager();
    if (manager != nullptr)
    {
        manager->UnloadClip(this);
        // The mirror of LoadAudioData: here it is the preloaded clip that departs from its stored
        // settings.
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

void AudioClip::RestoreModifiedClip()
{
    // Brings the clip back to what its preload flag asks for. A preloaded clip was unloaded, so it
    // is read again; any other was loaded, so it is unloaded, and with the flag off
    // UnloadAudioData does not register it again.
    if (m_PreloadAudioData)
        ReloadFromDisk();
    else
        UnloadAudioData();
}

bool AudioClip::ReloadSound()
{
    if (IsAudioDisabled())
        return false;
    // Must come before CreateSound, which can fall back to returning m_Sound: an old handle left
    // there would pass for a successful reload.
    ReleaseSound();
    m_Sound = CreateSound();
    if (!m_Sound.IsValid())
        return false;
    if (m_LegacyData != nullptr)
        m_LegacyData->loadState = 0;
    return true;
}

SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabled())
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        // CreateSoundFromResource stores the handle in m_Sound itself, so the caller's assignment
        // only repeats it.
        CreateSoundFromResource();
        return m_Sound;
    }
    if (m_LegacyData->legacyStream && m_LegacyData->stream != nullptr)
    {
        // A download that is not streamed has to be complete before the kit opens it. Until then
        // the empty handle makes ReloadSound return false, and it can be called again later.
        if (!m_LegacyData->streamed && !m_LegacyData->stream->IsDone())
            return SoundHandle();
        SoundManager* manager = GetSoundManager();
        if (manager == nullptr)
            return SoundHandle();
        SoundHandle::Instance* instance = CreateFMODSoundFromDownload(*this, nullptr);
        return manager->GetHandleFromFMODSound(instance, GetHandleFlags(), this);
    }
    return m_Sound;
}

void AudioClip::ReleaseSound()
{
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
    {
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(this);
    }
}

void AudioClip::ReloadFromDisk()
{
    // Reading the object again restores its stored state, so it no longer belongs among the
    // modified clips. Only persistent objects have a file to read from.
    m_ModifiedClipNode.RemoveFromList();
    if (IsPersistent())
    {
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadObjectFromFile(*this);
    }
}

void AudioClip::MainThreadCleanup()
{
    // The sound goes before the stream, because the kit's file callbacks read through the stream
    // pointer for as long as the sound is open.
    ReleaseSound();
    if (m_LegacyData != nullptr && m_LegacyData->stream != nullptr)
    {
        QUARN_DELETE(m_LegacyData->stream, kMemAudio);
        // Cleared so that the destructor does not delete the stream a second time.
        m_LegacyData->stream = nullptr;
    }
    m_ModifiedClipNode.RemoveFromList();
    if (SoundManager* manager = GetSoundManager())
        manager->ForgetClip(this);
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTick)
{
    if (IsAudioDisabled())
        return SoundChannel();
    // Loads on demand, so a clip without preload can be played with no LoadAudioData call before
    // it.
    if (!m_Sound.IsValid())
        CreateSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (startTick != 0 && channel.IsValid())
    {
        // The kit takes the 64-bit clock value as two halves: 0x100000005 gives hi 1 and lo 5. A
        // startTick of 0 means no scheduled start.
        const unsigned int hi = static_cast<unsigned int>(startTick >> 32);
        const unsigned int lo = static_cast<unsigned int>(startTick & 0xFFFFFFFFu);
        CheckFMODResult(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hi, lo), kAudioClipSource, __LINE__,
                        "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Quarn_HiWord(startTime), "
                        "Quarn_LoWord(startTime))");
    }
    return channel;
}

float AudioClip::GetLengthSeconds() const
{
    if (m_LegacyData == nullptr || IsAudioDisabled())
        return m_Length;
    // The sound reports milliseconds, so 2500 becomes 2.5 seconds.
    return m_Sound.GetLengthMS() * 0.001f;
}

unsigned int AudioClip::GetSampleCount() const
{
    if (m_LegacyData == nullptr || IsAudioDisabled())
    {
        // Length and frequency come from a file: a product that is not a
        // number, negative or beyond the type's range gives 0 or the largest
        // count rather than an undefined conversion.
        const float samples = m_Length * static_cast<float>(m_Frequency);
        // Written as a negated test because comparisons with a NaN are false, so a NaN lands here
        // as well as zero and negative values.
        if (!(samples > 0.0f))
            return 0;
        // The bound is 2 to the power 32, which a float holds exactly, whereas UINT_MAX would be
        // rounded. An ordinary clip of 2.5 s at 44100 Hz gives 110250.
        if (samples >= 4294967296.0f)
            return UINT_MAX;
        return static_cast<unsigned int>(samples);
    }
    return m_Sound.GetLengthPCM();
}

unsigned int AudioClip::GetFrequency() const
{
    // Unlike the length, the frequency also falls back to the stored value while there is no valid
    // sound.
    if (m_LegacyData == nullptr || IsAudioDisabled() || !m_Sound.IsValid())
        return static_cast<unsigned int>(m_Frequency);
    return static_cast<unsigned int>(m_Sound.GetFrequency());
}

bool AudioClip::InitStream(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType)
{
    LegacyData& legacy = GetOrCreateLegacyData();
    const std::string extension = GetAudioFileExtension(url != nullptr ? url : "");
    // A type given by the caller wins; the URL's extension counts only when audioType is 0.
    const int32_t type = audioType != 0 ? audioType : GetAudioTypeFromExtension(extension);
    if (type == kAudioTypeUnknown)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                  url != nullptr ? url : "");
        return false;
    }
    if (streamed && IsTrackerType(type))
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
                  "they can play.");
        return false;
    }
    // Ogg Vorbis is refused here even when streamed is false.
    if (type == kAudioTypeOggVorbis)
    {
        LogFormat(kLogModeError, GetInstanceID(), "Streaming of '%s' on this platform is not supported", extension.c_str());
        return false;
    }
    legacy.audioType = type;
    // From here on the clip owns the stream, and MainThreadCleanup or the destructor deletes it.
    // On the false returns above it has not been stored.
    legacy.stream = stream;
    legacy.legacyStream = true;
    legacy.streamed = streamed;
    legacy.compressed = compressed;
    m_DownloadUrl = url != nullptr ? url : "";
    // The result is not passed on: a download that is still running gives no sound yet, although
    // the setup succeeded. A later ReloadSound creates it.
    ReloadSound();
    return true;
}

// --- Sounds over downloads ---

SoundHandle::Instance* CreateFMODSoundFromDownload(AudioClip& clip, const char* url)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioClip::LegacyData* legacy = clip.GetLegacyData();
    if (manager == nullptr || !manager->IsRunning() || legacy == nullptr || legacy->stream == nullptr)
        return nullptr;
    FMOD_MODE mode = FMOD_IGNORETAGS | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    // Exactly one of the three create flags is set, and streamed wins over compressed.
    if (legacy->streamed)
        mode |= FMOD_CREATESTREAM;
    else if (legacy->compressed)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else
        mode |= FMOD_CREATESAMPLE;
    // For MPEG data tags are examined again, and the kit searches ahead for the first valid frame
    // header.
    if (legacy->audioType == kAudioTypeMPEG)
        mode = (mode & ~FMOD_IGNORETAGS) | FMOD_MPEGSEARCH;
    // Raw data has no header, so the kit relies on the frequency, format and channel count filled
    // in below.
    if (legacy->audioType == kAudioTypeRaw)
        mode |= FMOD_OPENRAW;

    FMOD_CREATESOUNDEXINFO exinfo;
    // The kit treats a nonzero field as a request, so everything not set below must be zero.
    // cbsize tells it which layout of the struct it is given.
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
    // Counted in PCM samples per channel: at 44100 Hz, 16384 samples are about 0.37 s of decoded
    // audio.
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = KitSoundType(legacy->audioType);
    exinfo.defaultfrequency = clip.m_Frequency;
    exinfo.format = static_cast<FMOD_SOUND_FORMAT>(legacy->format);
    exinfo.numchannels = clip.m_Channels;
    // The sound's name is no file path, so opening, reading and seeking must all go through these
    // callbacks.
    exinfo.useropen = &DownloadFileOpen;
    exinfo.userclose = &DownloadFileClose;
    exinfo.userread = &DownloadFileRead;
    exinfo.userseek = &DownloadFileSeek;

    SoundHandle::Instance* instance = nullptr;
    const char* shownUrl = url != nullptr ? url : clip.GetDownloadUrl().c_str();
    const std::string name = DownloadStreamName(legacy->stream);
    const FMOD_RESULT result =
        SoundManager::CreateSoundInstance(&instance, name.c_str(), mode, &clip, 0, 0, &exinfo, shownUrl);
    if (result != FMOD_OK)
    {
        manager->SetLastKitError(result);
        return nullptr;
    }
    return instance;
}

FMOD_RESULT DownloadFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData)
{
    if (name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    IWWWStream* stream = DownloadStreamFromName(name);
    if (stream == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Nothing received yet is reported as not ready instead of as an empty file.
    stream->LockPartialData();
    const uint64_t received = stream->GetPartialSize();
    stream->UnlockPartialData();
    if (received == 0)
        return FMOD_ERR_NOTREADY;
    const uint64_t expected = stream->GetExpectedLength();
    // The kit's file sizes are 32-bit, so a larger expected length is held at 4294967295. The size
    // is fixed at opening and later bounds seeking.
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(expected, 0xFFFFFFFFull));
    DownloadFileRecord* record = QUARN_NEW(DownloadFileRecord, kMemAudio)();
    record->stream = stream;
    record->position = 0;
    record->size = size;
    if (fileSize != nullptr)
        *fileSize = size;
    // The handle only has to be non-null for DownloadFileClose. Reading and seeking work from the
    // record passed as userData.
    if (handle != nullptr)
        *handle = stream;
    if (userData != nullptr)
        *userData = record;
    return FMOD_OK;
}

FMOD_RESULT DownloadFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DownloadFileRecord* record = static_cast<DownloadFileRecord*>(userData);
    if (record != nullptr)
        QUARN_DELETE(record, kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT DownloadFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                             void* userData)
{
    DownloadFileRecord* record = static_cast<DownloadFileRecord*>(userData);
    if (record == nullptr || buffer == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Set early so that the not-ready return below reports zero bytes.
    if (bytesRead != nullptr)
        *bytesRead = 0;
    IWWWStream* stream = record->stream;
    // Asked before the bytes are counted: a download that was done then has
    // all its bytes in the count.
    const bool done = stream->IsDone();
    // One lock covers the size, the data pointer and the copy, so all of them describe the same
    // moment of the download.
    stream->LockPartialData();
    const uint64_t received = stream->GetPartialSize();
    // Guards the unsigned subtraction below, which would wrap to a huge count.
    if (received < record->position)
    {
        stream->UnlockPartialData();
        return FMOD_ERR_NOTREADY;
    }
    const uint64_t available = received - record->position;
    // With 5000 bytes received, position 4096 and 4096 requested, 904 bytes are copied and the
    // position becomes 5000. The short read then ends as end of file if the download was done,
    // otherwise as not ready.
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(available, sizeBytes));
    if (count > 0)
        std::memcpy(buffer, stream->GetPartialData() + record->position, count);
    record->position += count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    stream->UnlockPartialData();
    if (count < sizeBytes)
    {
        // The end of what has arrived is the end of the file only once the
        // download is done.
        return done ? FMOD_ERR_FILE_EOF : FMOD_ERR_NOTREADY;
    }
    return FMOD_OK;
}

FMOD_RESULT DownloadFileSeek(void* handle, unsigned int position, void* userData)
{
    DownloadFileRecord* record = static_cast<DownloadFileRecord*>(userData);
    if (record == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    IWWWStream* stream = record->stream;
    stream->LockPartialData();
    const uint64_t received = stream->GetPartialSize();
    // Seeking beyond the received bytes fails at once instead of waiting, and the old position
    // stays. A position equal to the received count is accepted; the next read then starts where
    // new bytes will arrive.
    if (position > received || position > record->size)
    {
        stream->UnlockPartialData();
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    record->position = position;
    stream->UnlockPartialData();
    return FMOD_OK;
}
