// Audio clips: SampleClip (class 271) holds a clip's description and the
// sound handle that plays it; AudioClip (class 83) adds its stored form, the
// rules that turn the description into the kit's open mode, loading and
// unloading through the sound manager, and clips fed by a download (the only
// clips not read from a resource file).
//
// A resource clip's samples lie in a sample bank inside a resource file
// ("m_Resource": path, offset, size). A clip that preloads its data and does
// not stream gets its kit sound on the thread that reads it (the loading
// thread, or the main thread for a synchronous load), integrated into the
// sound manager when the clip wakes on the main thread; others get it on
// their first LoadAudioData.
//
// Main thread only, except PostReadData (the read's thread), which only
// makes the pending sound.
#pragma once

#include <cstdint>
#include <string>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/StreamedResource.h"

class IWWWStream;
class SoundChannel;

class SampleClip : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(SampleClip, NamedObject, CLASS_SampleClip)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // Load types.
    enum : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;

    // The load state of the clip's sound (0 when audio is disabled).
    int32_t GetLoadState() const;
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int32_t GetSubsoundIndex() const { return m_SubsoundIndex; }

    // The finished stream's end notification: the clip drops its handle when
    // it is that one, so the next play opens the stream again.
    void DropSoundIfSame(const SoundHandle& sound);
    // The sound manager's restore of a clip changed at run time.
    virtual void RestoreModifiedClip() {}

    static void RegisterClass();

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = 0;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    IntrusiveListNode<SampleClip> m_ModifiedClipNode;
};

class AudioClip : public SampleClip
{
    QUARN_DECLARE_OBJECT_CLASS(AudioClip, SampleClip, CLASS_AudioClip)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // The record of a clip fed by a download.
    struct LegacyData
    {
        int32_t audioType = 0;
        int32_t format = 0;
        IWWWStream* stream = nullptr;  // owned
        bool legacyStream = false;
        int32_t loadState = 3;
        bool streamed = false;
        bool compressed = false;
    };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void PostReadData() override { AwakeFromLoadThreaded(); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillUnregister() override { MainThreadCleanup(); }

    void AwakeFromLoadThreaded();
    void MainThreadCleanup();

    FMOD_MODE CalculateFMODMode() const;
    // The load type after the channel-count rules.
    int32_t GetEffectiveLoadType() const;
    uint32_t GetHandleFlags() const;
    void CreateSoundFromResource();
    bool LoadAudioData();
    bool UnloadAudioData();
    SoundChannel CreateChannel(bool paused, uint64_t startTick);
    float GetLengthSeconds() const;
    unsigned int GetSampleCount() const;
    unsigned int GetFrequency() const;
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }

    // Makes this a clip fed by a download; false (with its error logged) when
    // the type cannot be played from it. The clip then owns the stream.
    bool InitStream(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType);
    bool ReloadSound();
    void ReleaseSound();
    void ReloadFromDisk();
    void RestoreModifiedClip() override;

    LegacyData* GetLegacyData() const { return m_LegacyData; }
    // The URL of the download that feeds the clip ("" for resource clips).
    const std::string& GetDownloadUrl() const { return m_DownloadUrl; }
    LegacyData& GetOrCreateLegacyData();
    // Set to 0 for a clip made from a download of another kind than a plain
    // one; nothing reads it.
    uint8_t m_PlainDownload = 1;

    // A clip whose samples a script makes carries the feed that asks the
    // script (a script-fed clip); other clips have none.
    struct ScriptFeed
    {
        // Fills bytes of 32-bit float samples; false when the script did not.
        bool (*read)(AudioClip& clip, void* samples, uint32_t bytes);
        // Tells the script its new read position.
        bool (*setPosition)(AudioClip& clip, int32_t position);
    };
    void SetScriptFeed(const ScriptFeed* feed) { m_ScriptFeed = feed; }
    const ScriptFeed* GetScriptFeed() const { return m_ScriptFeed; }
    // The kit's calls for a script-fed clip's sound (the clip found through
    // the sound's instance). A sound of a clip without a feed logs "Trying to
    // call ScriptPCMReadCallback on non-legacy AudioClip!" (or
    // ScriptPCMSetPositionCallback) and answers the kit a failure; so does a
    // feed that did not fill the samples.
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subSound, unsigned int position,
                                                    FMOD_TIMEUNIT type);

    static void RegisterClass();

private:
    SoundHandle CreateSound();
    FMOD_MODE CalculateMode(bool logErrors) const;

    LegacyData* m_LegacyData = nullptr;
    const ScriptFeed* m_ScriptFeed = nullptr;
    SoundHandle::Instance* m_PendingInstance = nullptr;
    std::string m_DownloadUrl;
};

// Whether audio is switched off (the manager's "m_DisableAudio"); a missing
// manager counts as not disabled.
bool IsAudioDisabled();

// The kit's sound over a download stream (null when the kit is not running
// or the open failed; the failure becomes the manager's last kit error).
SoundHandle::Instance* CreateFMODSoundFromDownload(AudioClip& clip, const char* url);

// The name under which the kit opens a download stream's sound.
std::string DownloadStreamName(IWWWStream* stream);
// The download file callbacks of the kit (exposed for tests).
FMOD_RESULT DownloadFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
FMOD_RESULT DownloadFileClose(void* handle, void* userData);
FMOD_RESULT DownloadFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                             void* userData);
FMOD_RESULT DownloadFileSeek(void* handle, unsigned int position, void* userData);
