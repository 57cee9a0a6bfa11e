#pragma once

// The audio kit's objects behind the classes of AudioKit.h, and the pieces
// its files share: the kit's allocator, growable arrays in kit memory, the
// mix network's units and connections, the channel groups, the system, the
// outputs and file access by name.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

// A call of the engine-facing API returns at once what the tests' call hook
// answers, when that is not FMOD_OK. Only calls from outside the kit ask:
// the kit's own use of its API (and whatever its callbacks call) does not.
#define AUDIOKIT_CALL(name)                                               \
    ::audiokit::CallScope audiokitCallScope;                              \
    do                                                                    \
    {                                                                     \
        if (audiokitCallScope.outer)                                      \
        {                                                                 \
            const FMOD_RESULT injected = ::audiokit::AskCallHook(name);   \
            if (injected != FMOD_OK)                                      \
                return injected;                                          \
        }                                                                 \
    } while (0)

namespace audiokit
{
// --- The tests' call hook (AudioKitHooks.h): asked first by every call of
// the engine-facing API with the call's name. ---
FMOD_RESULT AskCallHook(const char* call);
// Marks the calling thread inside a call of the API while it lives.
struct CallScope
{
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    bool outer;
};

// --- Memory: every kit allocation goes through here (16-byte aligned). ---
void* Allocate(size_t size, FMOD_MEMORY_TYPE type, const char* source);
void* Reallocate(void* ptr, size_t size, FMOD_MEMORY_TYPE type, const char* source);
void Free(void* ptr, FMOD_MEMORY_TYPE type, const char* source);
void NoteSystemCreated();
void NoteSystemReleased();
FMOD_DEBUGLEVEL DebugLevel();

template <class T, class... Args>
T* New(FMOD_MEMORY_TYPE type, Args&&... args)
{
    void* memory = Allocate(sizeof(T), type, __FILE__);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void Delete(T* object, FMOD_MEMORY_TYPE type)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object, type, __FILE__);
}

// A growable array of pointers in kit memory.
template <class T>
class PointerArray
{
public:
    PointerArray() = default;
    ~PointerArray() { Free(m_Items, FMOD_MEMORY_NORMAL, __FILE__); }
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    int Count() const { return m_Count; }
    T* operator[](int index) const { return m_Items[index]; }
    bool Push(T* item)
    {
        if (m_Count == m_Capacity)
        {
            const int capacity = m_Capacity == 0 ? 4 : m_Capacity * 2;
            void* grown = Reallocate(m_Items, sizeof(T*) * capacity, FMOD_MEMORY_NORMAL, __FILE__);
            if (grown == nullptr)
                return false;
            m_Items = static_cast<T**>(grown);
            m_Capacity = capacity;
        }
        m_Items[m_Count++] = item;
        return true;
    }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < m_Count; ++i)
            if (m_Items[i] == item)
                return i;
        return -1;
    }
    // Keeps the order of the others.
    void RemoveAt(int index)
    {
        for (int i = index; i + 1 < m_Count; ++i)
            m_Items[i] = m_Items[i + 1];
        --m_Count;
    }
    bool Remove(const T* item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }

private:
    T** m_Items = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
};

// A float buffer in kit memory that only grows.
struct SampleBuffer
{
    float* data = nullptr;
    size_t capacity = 0;
    ~SampleBuffer() { Free(data, FMOD_MEMORY_DSP_OUTPUTBUFFER, __FILE__); }
    bool Reserve(size_t floats);
};

class SystemImpl;
class GroupImpl;
class Unit;

class Connection : public FMOD::DSPConnection
{
public:
    Unit* input = nullptr;
    Unit* output = nullptr;
    float mix = 1.0f;
};

enum UnitKind
{
    kUnitUser,   // made by createDSP
    kUnitGroup,  // a channel group's own summing unit
    kUnitOutput  // the system's output unit
};

class Unit : public FMOD::DSP
{
public:
    Unit(SystemImpl* system, UnitKind kind, const FMOD_DSP_DESCRIPTION& description);

    SystemImpl* system;
    UnitKind kind;
    FMOD_DSP_DESCRIPTION description;
    FMOD_DSP_STATE state;
    PointerArray<Connection> inputs;   // connections this unit pulls from
    PointerArray<Connection> outputs;  // connections that pull from it
    // The group whose chain this unit is in (its own unit, or a unit added
    // to it), else null.
    GroupImpl* chainGroup = nullptr;

    std::atomic<void*> userData{nullptr};
    std::atomic<bool> bypass{false};
    std::atomic<bool> active{true};

    // Mix state, touched under the mix lock only.
    SampleBuffer inBuffer;
    SampleBuffer outBuffer;
    float* result = nullptr;
    int resultChannels = 0;
    uint64_t mixedBlock = ~uint64_t(0);
    bool releasePending = false;
};

class GroupImpl : public FMOD::ChannelGroup
{
public:
    enum { kHistoryFrames = 8192 };

    SystemImpl* system = nullptr;
    char name[64] = {};
    Unit* own = nullptr;
    Unit* head = nullptr;
    GroupImpl* parent = nullptr;
    PointerArray<GroupImpl> children;
    float volume = 1.0f;
    void* userData = nullptr;
    bool isMaster = false;
    int voiceCount = 0;  // channels playing in this group (mix lock)

    // The group's last frames (its head's output times its volume, at the
    // output's channel count), kept from the first wave or spectrum read on.
    float* history = nullptr;
    int historyChannels = 0;
    unsigned int historyWrite = 0;
};

// An output: where the mix goes, and its list of drivers.
struct OutputFormat
{
    int rate;
    int channels;
    unsigned int blockFrames;
    int numBuffers;
};

class AudioOutput
{
public:
    explicit AudioOutput(SystemImpl* system) : m_System(system) {}
    virtual ~AudioOutput() = default;

    virtual FMOD_OUTPUTTYPE Type() const = 0;
    virtual int NumDrivers() = 0;
    // name gets at most nameLength bytes with the terminating zero.
    virtual bool DriverName(int id, char* name, int nameLength) = 0;
    virtual void DriverCaps(int id, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* speakerMode);
    // Begins taking mixed blocks from the system; stopped when it returns
    // an error.
    virtual FMOD_RESULT Start(int driver, const OutputFormat& format) = 0;
    // Returns after the last block it asked for is mixed; no block is asked
    // for afterwards. Called without the mix lock.
    virtual void Stop() = 0;
    virtual bool TakeDeviceListChanged() { return false; }
    // The name of a thread the output started since the last call, or null.
    virtual const char* TakeStartedThread() { return nullptr; }
    virtual FMOD_RESULT Render(unsigned int frames) { return FMOD_ERR_UNSUPPORTED; }
    // The no-sound output's stepped mode (AudioKitHooks.h); others ignore it.
    virtual void SetStepped(bool stepped) {}
    virtual FMOD_RESULT KeptFrames(const float** samples, unsigned int* frames, int* channels);
    virtual FMOD_RESULT ClearKeptFrames() { return FMOD_ERR_UNSUPPORTED; }

protected:
    SystemImpl* m_System;
};

AudioOutput* CreateNoDeviceOutput(SystemImpl* system);
AudioOutput* CreateNoSoundOutput(SystemImpl* system, unsigned int keepFrames);
AudioOutput* CreateRecordingOutput(SystemImpl* system);
AudioOutput* CreateSdlOutput(SystemImpl* system);
void DestroyOutput(AudioOutput* output);

// A GUID from a driver's name.
FMOD_GUID HashDriverName(const char* name);

class SystemImpl : public FMOD::System
{
public:
    SystemImpl();
    ~SystemImpl();

    // Mixes `frames` frames into `out` (interleaved, at the output channel
    // count): whole blocks, then one shorter block. Any thread; takes the
    // mix lock.
    void MixFrames(float* out, unsigned int frames);
    int OutputChannels() const { return m_OutputChannels; }
    int Rate() const { return m_Rate; }
    AudioOutput* ResolveOutput();

    Mutex mixLock;
    bool inMix = false;
    Thread::ThreadID mixThread{};
    uint64_t blockIndex = 0;
    PointerArray<Unit> pendingRelease;

    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    FMOD_OUTPUTTYPE platformOutput = FMOD_OUTPUTTYPE_NONE;
    AudioOutput* output = nullptr;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int requestedOutputChannels = 0;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    unsigned int blockLength = 1024;
    int numBuffers = 4;
    int softwareChannels = 64;
    int maxChannels = 0;
    std::atomic<bool> initialized{false};
    unsigned int keepNoSoundFrames = 0;
    std::atomic<bool> noSoundStepped{false};
    unsigned int streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    enum { kMaxListeners = 8 };
    FMOD_VECTOR listener[kMaxListeners][4] = {};
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    void* userData = nullptr;

    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    int fileBlockAlign = 0;

    std::atomic<uint64_t> clock{0};
    GroupImpl* master = nullptr;
    Unit* outputUnit = nullptr;
    PointerArray<GroupImpl> groups;  // every group but the master
    PointerArray<Unit> units;        // every unit made by createDSP

    int m_OutputChannels = 2;
    int m_Rate = 48000;

    // Channels: a slot per channel init allowed (mix lock), and the sounds
    // not yet released.
    struct VoicePool* voices = nullptr;
    int handleSlot = -1;  // this system's place in the channel handles
    PointerArray<class SoundImpl> sounds;

    void MixBlock(float* out, unsigned int frames);
    void ProcessUnit(Unit* unit, unsigned int frames);
    void RecordHistory(GroupImpl* group, unsigned int frames);
};

// Mix-network edits, under the mix lock.
FMOD_RESULT ConnectUnits(Unit* output, Unit* input, float mix, Connection** connection);
void DisconnectUnits(Connection* connection);
void DisconnectAllOf(Unit* unit, bool inputs, bool outputs);
void RemoveUnit(Unit* unit);
// Frees a unit: release callback, connections, buffers.
void DestroyUnit(Unit* unit);
// Adds `frames` frames of `source` (sourceChannels) times `mix` into
// `target` (targetChannels): equal counts add channel by channel, a mono
// source feeds every channel, otherwise the shared channels.
void AddMapped(float* target, int targetChannels, const float* source, int sourceChannels, float mix,
               unsigned int frames);

GroupImpl* CreateGroup(SystemImpl* system, const char* name, bool isMaster);
void DestroyGroup(GroupImpl* group);

int SpeakerModeChannels(FMOD_SPEAKERMODE mode);
bool IsPowerOfTwoCount(int count);
// Magnitudes of `count` samples (a power of two) through a window into
// `spectrum`; see ChannelGroup::getSpectrum.
void ComputeSpectrum(const float* samples, int count, FMOD_DSP_FFT_WINDOW window, float* spectrum);

// --- Files opened by name, through the system's file callbacks when
// installed, else the C library. ---
struct File;
FMOD_RESULT OpenFile(SystemImpl* system, const char* name, File** file, unsigned int* size);
FMOD_RESULT ReadFile(File* file, void* buffer, unsigned int bytes, unsigned int* read);
FMOD_RESULT SeekFile(File* file, unsigned int position);
FMOD_RESULT CloseFile(File* file);

// --- Sounds (AudioSound.cpp) ---
// A sound's decoded frames are signed 16-bit, interleaved.
class SoundImpl : public FMOD::Sound
{
public:
    SystemImpl* system = nullptr;
    SoundImpl* parent = nullptr;  // the bank of a sub-sound
    std::atomic<int> openState{FMOD_OPENSTATE_LOADING};
    FMOD_RESULT openResult = FMOD_OK;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int channels = 0;
    float frequency = 44100.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    int priority = 128;
    unsigned int lengthFrames = 0;
    unsigned int loopStart = 0;
    unsigned int loopEnd = 0;
    int loopCount = -1;
    unsigned int channelMask = 0;
    unsigned int dataBytes = 0;  // the coded data's length
    // Its data stopped decoding part-way: it plays to where it stopped and
    // ends there, never looping.
    bool truncated = false;
    char name[257] = {};
    int16_t* frames = nullptr;
    PointerArray<SoundImpl> subSounds;
    void* userData = nullptr;
    unsigned int readPosition = 0;
    struct SoundLoader* loader = nullptr;
    struct SharedSetup* vorbisSetup = nullptr;  // held while the sample is open
    // Frames decoded so far: a stream's samples are decoded on a stream
    // thread after the open, and channels play only what is there.
    std::atomic<unsigned int> decodedFrames{0xFFFFFFFFu};
    // A streamed bank: its bytes and the samples left to decode.
    struct StreamJob
    {
        SoundImpl* sample;
        size_t offset;
        size_t size;
        uint32_t codec;
    };
    StreamJob* streamJobs = nullptr;
    int streamJobCount = 0;
    uint8_t* streamBytes = nullptr;
    // A bank with a hash shares its parsed tables with banks of the same header.
    struct SharedBankTable* sharedTable = nullptr;
    std::atomic<bool> cancel{false};

    bool Ready() const { return openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_READY; }
};

// Frees a sound's frames and sub-sounds (not the object's list entry).
void DestroySoundData(SoundImpl* sound);
// A new sub-sound of `bank` (pushed on its list); null when out of memory.
SoundImpl* AddSubSound(SoundImpl* bank);
// Drops a bank's hold on its shared tables.
void ReleaseBankTable(SharedBankTable* table);
// Drops a sample's hold on a shared Vorbis setup.
void ReleaseVorbisSetup(SharedSetup* setup);
// Frames for a sound: lengthFrames * channels samples, zeroed.
bool AllocateFrames(SoundImpl* sound);

// --- Channels (AudioChannel.cpp) ---
FMOD_RESULT CreateVoices(SystemImpl* system, int count);
// Ends every channel without callbacks and frees the slots.
void DestroyVoices(SystemImpl* system);
void ReleaseHandleSlot(SystemImpl* system);
// Mixes the playing channels of `group` into `out` (mix lock held).
void MixGroupVoices(SystemImpl* system, GroupImpl* group, float* out, int channels, unsigned int frames);
// update(): natural ends, virtual changes, the rolloff callback.
void UpdateVoices(SystemImpl* system);
// Returns once every playing stream has decoded what the next `frames`
// frames of the mix play of it (or has finished decoding), so that a mix
// of them does not depend on how far the stream threads got. Takes the mix
// lock; called without it.
void AwaitStreamFrames(SystemImpl* system, unsigned int frames);
// Stops every channel of the sound or its sub-sounds (END callbacks).
void StopSoundChannels(SystemImpl* system, SoundImpl* sound);
// Moves the channels of a group being released to `heir`.
void MoveGroupVoices(SystemImpl* system, GroupImpl* group, GroupImpl* heir);

inline SystemImpl* Impl(FMOD::System* system) { return static_cast<SystemImpl*>(system); }
inline GroupImpl* Impl(FMOD::ChannelGroup* group) { return static_cast<GroupImpl*>(group); }
inline Unit* Impl(FMOD::DSP* dsp) { return static_cast<Unit*>(dsp); }
inline SoundImpl* Impl(FMOD::Sound* sound) { return static_cast<SoundImpl*>(sound); }
}  // namespace audiokit
