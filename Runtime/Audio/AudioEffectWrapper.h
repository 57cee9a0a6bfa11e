// Native audio effects inside the audio kit's DSP network. An effect is
// written against the engine's own effect interface: a definition record
// (name, flags, parameters and the callbacks create, release, reset,
// process, set position and the parameter accessors) that a linked-in native
// plugin or the engine itself supplies. The adapter here copies a definition
// into a reference-counted wrapper that holds the kit's DSP description,
// creates kit units whose callbacks forward to the definition with one
// effect state per unit, keeps the host state every effect sees (DSP tick,
// play and pause flags, sample rate, buffer length) and scans the registered
// plugins for their definitions.
//
// The records below cross the plugin boundary: their layouts are fixed
// (8-byte pointers). Wrappers are built, scanned and released on the main
// thread; the process callback runs on the kit's mixer thread. The host
// state and each effect state are read and written without a lock, one
// writer per field.
#pragma once

#include <cstdint>
#include <vector>

struct AudioEffectState;

typedef int32_t (*AudioEffectCallback)(AudioEffectState* state);
typedef int32_t (*AudioEffectProcessCallback)(AudioEffectState* state, float* inBuffer, float* outBuffer,
                                              uint32_t length, int32_t inChannels, int32_t outChannels);
typedef int32_t (*AudioEffectSetPositionCallback)(AudioEffectState* state, uint32_t position);
typedef int32_t (*AudioEffectSetFloatParameterCallback)(AudioEffectState* state, int32_t index, float value);
typedef int32_t (*AudioEffectGetFloatParameterCallback)(AudioEffectState* state, int32_t index, float* value,
                                                        char* valueText);
typedef int32_t (*AudioEffectGetFloatBufferCallback)(AudioEffectState* state, const char* name, float* buffer,
                                                     int32_t sampleCount);

enum AudioEffectDefinitionFlags : uint32_t
{
    kAudioEffectTakesSideChain = 1u << 0,
    kAudioEffectIsSpatializer = 1u << 1,
};

enum AudioEffectStateFlags : uint32_t
{
    kAudioEffectStatePlaying = 1u << 0,
    kAudioEffectStatePaused = 1u << 1,
    kAudioEffectStateSideChainTarget = 1u << 3,
};

// The host interface version every effect state carries.
constexpr uint32_t kAudioEffectHostVersion = 0x10300;

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "parameter definition layout");

struct AudioEffectDefinition
{
    uint32_t structSize;           // 136
    uint32_t parameterStructSize;  // 64
    uint32_t apiVersion;
    uint32_t effectVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint32_t flags;                // AudioEffectDefinitionFlags
    uint32_t padding;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136, "effect definition layout");

// The host state one global record keeps (GetAudioPluginHostState).
struct AudioPluginHostState
{
    uint64_t dspTick;
    uint32_t flags;  // bit 0 playing, bit 1 player paused
    uint32_t sampleRate;
    uint32_t dspBufferSize;
    uint32_t padding;
};

// Per spatializer unit: the listener and source matrices (identity at
// creation) and what the source's spatializer update fills.
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    uint8_t sourceValues[24];
};
static_assert(sizeof(AudioSpatializerData) == 152, "spatializer data layout");

class AudioEffectWrapper;
namespace FMOD
{
class DSP;
class System;
}

// What every callback of an effect receives. The first 80 bytes are shared
// with the effect; the rest is the engine's.
struct AudioEffectState
{
    uint32_t structSize;  // 80
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;  // AudioEffectStateFlags
    uint32_t padding;
    AudioPluginHostState* hostState;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostVersion;
    uint64_t reserved;
    // Engine-private.
    AudioEffectWrapper* wrapper;
    FMOD::DSP* dsp;
};
static_assert(__builtin_offsetof(AudioEffectState, wrapper) == 80, "effect state layout");

AudioPluginHostState& GetAudioPluginHostState();

// The handle others keep on a wrapper: copies share it (count +1), the last
// release frees it. `seen` marks an entry found by the last plugin scan.
class AudioEffectWrapperRef
{
public:
    explicit AudioEffectWrapperRef(const AudioEffectDefinition& definition);
    AudioEffectWrapperRef(const AudioEffectWrapperRef& other);
    AudioEffectWrapperRef& operator=(const AudioEffectWrapperRef& other);
    ~AudioEffectWrapperRef();

    // A kit unit running the effect: `effectData` and `sideChainBuffer` go
    // into its state; a spatializer's data record is handed out through
    // `outSpatializerData` when given. Null when the kit refuses the unit.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         AudioSpatializerData** outSpatializerData = nullptr) const;

    const AudioEffectDefinition& GetDefinition() const;
    const char* GetName() const;
    bool IsSpatializer() const;
    // The wrapper's reference count (for tests).
    int32_t GetReferenceCount() const;

    bool seen = true;

private:
    AudioEffectWrapper* m_Wrapper;
};

// The scan of the registered native plugins over `entries` (pointers the
// caller owns): entries whose name a plugin still offers stay (one per
// name), new names get a new entry at the end, and every entry no plugin
// offers any more is deleted, the last entry moving into its place.
void ScanAudioEffectDefinitions(std::vector<AudioEffectWrapperRef*>& entries);
// Appends every entry whose definition is a spatializer.
void GetSpatializerEffectDefinitions(const std::vector<AudioEffectWrapperRef*>& entries,
                                     std::vector<AudioEffectWrapperRef*>& outSpatializers);
