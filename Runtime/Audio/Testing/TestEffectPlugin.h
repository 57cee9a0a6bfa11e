// A native effect plugin written in C++ for the audio tests and benchmarks,
// registered in code as a linked-in plugin: "Test Gain" (one parameter
// "Gain", 0 to 4, default 1, multiplying every sample), "Test Side Chain"
// (takes a side-chain; records what its side-chain buffer held when a block
// was processed) and "Test Failing" (its create callback refuses).
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioEffectWrapper.h"
#include "Runtime/Player/Services/NativePlugins.h"

namespace testeffects
{
// State of one gain instance, allocated in GainCreate, reached through effectData by the other
// gain callbacks and freed in GainRelease.
struct GainData
{
    float gain = 1.0f;
};

inline int32_t GainCreate(AudioEffectState* state)
{
    state->effectData = new GainData();
    return 0;
}

inline int32_t GainRelease(AudioEffectState* state)
{
    delete static_cast<GainData*>(state->effectData);
    return 0;
}

inline int32_t GainProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                           int32_t outChannels)
{
    const float gain = static_cast<GainData*>(state->effectData)->gain;
    // Samples are interleaved, so 256 frames of 2 channels make 512 values. The same count is read
    // from the input, which must therefore hold at least as many samples as the output.
    const uint32_t count = length * static_cast<uint32_t>(outChannels);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = in[i] * gain;
    return 0;
}

inline int32_t GainSetParameter(AudioEffectState* state, int32_t index, float value)
{
    // Index 0 is the one parameter; any other index returns non-zero and leaves the gain as it
    // was.
    if (index != 0)
        return 1;
    static_cast<GainData*>(state->effectData)->gain = value;
    return 0;
}

inline int32_t GainGetParameter(AudioEffectState* state, int32_t index, float* value, char* valueText)
{
    if (index != 0)
        return 1;
    // A caller may pass null to skip the value; valueText is never written.
    if (value != nullptr)
        *value = static_cast<GainData*>(state->effectData)->gain;
    return 0;
}

// What the side-chain buffer's first sample held as each block was processed.
inline std::vector<float>& SideChainSeen()
{
    // One list shared by all instances of the effect. It grows by one entry per processed block
    // and is not emptied here, so a test that counts entries has to clear it first.
    static std::vector<float> seen;
    return seen;
}

inline int32_t SideChainProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                                int32_t outChannels)
{
    // An entry of -1 stands for a block that came without a side-chain buffer.
    SideChainSeen().push_back(state->sideChainBuffer != nullptr ? state->sideChainBuffer[0] : -1.0f);
    // The main signal passes through unchanged; the side-chain is only observed, not mixed in.
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
    return 0;
}

// The non-zero result is the refusal. Nothing is allocated before it, so FailingDefinition needs
// no release callback.
inline int32_t RefuseCreate(AudioEffectState*)
{
    return 1;
}

inline AudioEffectParameterDefinition GainParameter()
{
    AudioEffectParameterDefinition parameter;
    // Zeroing first gives every field not set below a defined value.
    std::memset(&parameter, 0, sizeof(parameter));
    std::strcpy(parameter.name, "Gain");
    std::strcpy(parameter.unit, "x");
    parameter.description = "Multiplies every sample";
    parameter.min = 0.0f;
    parameter.max = 4.0f;
    parameter.defaultValue = 1.0f;
    return parameter;
}

inline AudioEffectDefinition MakeDefinition(const char* name)
{
    AudioEffectDefinition definition;
    // Callbacks, flags and the parameter list stay null or zero unless the caller fills them in
    // afterwards.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    // Copies at most one byte less than the array holds; the last byte keeps its zero from the
    // memset, so even a cut-off name is terminated.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

inline AudioEffectDefinition GainDefinition()
{
    // Static because the returned definition keeps a pointer to it, which would dangle if the
    // parameter were a plain local.
    static AudioEffectParameterDefinition parameter = GainParameter();
    AudioEffectDefinition definition = MakeDefinition("Test Gain");
    definition.parameterCount = 1;
    definition.parameters = &parameter;
    definition.create = &GainCreate;
    definition.release = &GainRelease;
    definition.process = &GainProcess;
    definition.setFloatParameter = &GainSetParameter;
    definition.getFloatParameter = &GainGetParameter;
    return definition;
}

// Needs no create or release, since SideChainProcess keeps its record in the shared list and never
// touches effectData.
inline AudioEffectDefinition SideChainDefinition()
{
    AudioEffectDefinition definition = MakeDefinition("Test Side Chain");
    definition.flags = kAudioEffectTakesSideChain;
    definition.process = &SideChainProcess;
    return definition;
}

inline AudioEffectDefinition FailingDefinition()
{
    AudioEffectDefinition definition = MakeDefinition("Test Failing");
    definition.create = &RefuseCreate;
    return definition;
}

// The definitions the plugin offers now; tests change the list between scans.
inline std::vector<AudioEffectDefinition*>& Offered()
{
    // Holds pointers, not copies, so each listed definition must outlive its place in the list.
    static std::vector<AudioEffectDefinition*> offered;
    return offered;
}

// Hands out the list's own storage: the array is valid only until Offered() is next changed. An
// empty list gives null and a count of 0.
inline int32_t OfferDefinitions(AudioEffectDefinition*** definitions)
{
    *definitions = Offered().empty() ? nullptr : Offered().data();
    return static_cast<int32_t>(Offered().size());
}

// Registers the plugin for its lifetime.
class ScopedTestPlugin
{
public:
    ScopedTestPlugin()
    {
        // Static definitions stay alive after this object is gone, so pointers to them taken
        // during a scan do not dangle.
        static AudioEffectDefinition gain = GainDefinition();
        static AudioEffectDefinition sideChain = SideChainDefinition();
        static AudioEffectDefinition failing = FailingDefinition();
        // Filled before registering, so the callback already reports three definitions whenever it
        // is first called.
        Offered() = {&gain, &sideChain, &failing};
        RegisterNativePlugin("TestEffects", &OfferDefinitions);
    }
    ~ScopedTestPlugin()
    {
        // Unregisters before emptying the list, the reverse of the constructor's order.
        UnregisterNativePlugin("TestEffects");
        Offered().clear();
    }
    // A copy would unregister the plugin and clear the shared list a second time, while the other
    // object still relied on them.
    ScopedTestPlugin(const ScopedTestPlugin&) = delete;
    ScopedTestPlugin& operator=(const ScopedTestPlugin&) = delete;
};
}  // namespace testeffects
