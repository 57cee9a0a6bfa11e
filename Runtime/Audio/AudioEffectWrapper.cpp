/*
 * Turns effect definitions supplied by native plugins into FMOD units and routes the kit's
 * callbacks back to the plugins' functions. A scan keeps a list of reference-counted handles in
 * step with the effects the plugins declare. A handle's CreateDSP allocates one AudioEffectState
 * per unit and passes it as the unit's user data; each kit callback fetches that state first, then
 * calls the matching function of the shared definition. Handles and units both own the shared
 * record, so it outlives its handle while a unit still uses it. A unit's release callback frees
 * its state.
 */
#include "Runtime/Audio/AudioEffectWrapper.h"

#include <cstring>
#include <new>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Services/NativePlugins.h"

namespace
{
// One instance for the whole process: CreateDSP points each state at it, and RefreshFromHost
// copies from it with atomic loads, because the mixer thread reads it.
AudioPluginHostState s_HostState = {0, 0, 0, 0, 0};

// The caller owns the copy and frees it with QUARN_FREE under the same memory label. Null stays
// null, so a parameter without a description needs no special case.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemAudio, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}
}  // namespace

// The shared record behind the handles.
class AudioEffectWrapper
{
public:
    // Copies the definition, then replaces what points into the plugin's tables with storage of
    // its own. The kit's description is filled from those copies, so the names in both are the
    // same and are terminated even if the plugin filled the whole field.
    explicit AudioEffectWrapper(const AudioEffectDefinition& source) : definition(source)
    {
        std::memset(&description, 0, sizeof(description));
        std::memcpy(definition.name, source.name, sizeof(definition.name));
        definition.name[sizeof(definition.name) - 1] = '\0';
        static_assert(sizeof(description.name) == sizeof(definition.name), "names of one length");
        std::memcpy(description.name, definition.name, sizeof(description.name));
        // A definition without a parameter table counts as having no parameters, whatever its
        // count says.
        const uint32_t count = source.parameters != nullptr ? source.parameterCount : 0;
        definition.parameterCount = count;
        parameters.assign(source.parameters, source.parameters + count);
        // The copied definition still points at the plugin's table until this line redirects it to
        // the vector. The vectors must not grow afterwards, since this pointer and paramdesc refer
        // to their elements.
        definition.parameters = parameters.empty() ? nullptr : parameters.data();
        kitParameters.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            FMOD_DSP_PARAMETERDESC& kit = kitParameters[i];
            std::memset(&kit, 0, sizeof(kit));
            kit.min = parameters[i].min;
            kit.max = parameters[i].max;
            kit.defaultval = parameters[i].defaultValue;
            std::memcpy(kit.name, parameters[i].name, sizeof(kit.name));
            kit.name[sizeof(kit.name) - 1] = '\0';
            std::memcpy(kit.label, parameters[i].unit, sizeof(kit.label));
            kit.label[sizeof(kit.label) - 1] = '\0';
            kit.description = CopyText(parameters[i].description);
        }
        description.numparameters = static_cast<int>(count);
        description.paramdesc = kitParameters.empty() ? nullptr : kitParameters.data();
        description.create = &Create;
        // The type of the field selects the static overload taking a kit state, not the member
        // function that drops a reference.
        description.release = &Release;
        description.reset = &Reset;
        description.read = &Read;
        description.setposition = &SetPosition;
        description.setparameter = &SetParameter;
        description.getparameter = &GetParameter;
    }

    ~AudioEffectWrapper()
    {
        for (FMOD_DSP_PARAMETERDESC& kit : kitParameters)
            QUARN_FREE(kMemAudio, const_cast<char*>(kit.description));
    }

    void Retain() { ++referenceCount; }
    // The count starts at 1 for the creating handle. The call that brings it to 0 deletes the
    // object, so the caller must not touch the wrapper after giving up its own reference.
    void Release()
    {
        if (--referenceCount == 0)
            QUARN_DELETE(this, kMemAudio);
    }

    FMOD_DSP_DESCRIPTION description;
    AudioEffectDefinition definition;
    std::vector<AudioEffectParameterDefinition> parameters;
    std::vector<FMOD_DSP_PARAMETERDESC> kitParameters;
    int32_t referenceCount = 1;

private:
    // Finds the state that CreateDSP stored as user data. On failure `state` is null; a unit whose
    // user data was already cleared by Release gives FMOD_ERR_INVALID_HANDLE.
    static FMOD_RESULT StateOf(FMOD_DSP_STATE* kitState, AudioEffectState*& state)
    {
        state = nullptr;
        void* user = nullptr;
        const FMOD_RESULT result = reinterpret_cast<FMOD::DSP*>(kitState->instance)->getUserData(&user);
        if (result != FMOD_OK)
            return result;
        state = static_cast<AudioEffectState*>(user);
        return state != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
    }

    // Effects report success as 0. Any other value becomes the same kit error, so the effect's own
    // code doesn't reach the caller.
    static FMOD_RESULT Answer(int32_t effectResult) { return effectResult == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED; }

    static void RefreshFromHost(AudioEffectState& state)
    {
        AudioPluginHostState& host = *state.hostState;
        const uint32_t hostBits = kAudioEffectStatePlaying | kAudioEffectStatePaused;
        const uint32_t hostFlags = __atomic_load_n(&host.flags, __ATOMIC_RELAXED);
        // Only the playing and paused bits follow the host. The others belong to the unit, such as
        // the side-chain bit set in CreateDSP, and must survive each refresh.
        state.flags = (state.flags & ~hostBits) | (hostFlags & hostBits);
        state.currentDSPTick = __atomic_load_n(&host.dspTick, __ATOMIC_RELAXED);
        state.sampleRate = __atomic_load_n(&host.sampleRate, __ATOMIC_RELAXED);
        state.dspBufferSize = __atomic_load_n(&host.dspBufferSize, __ATOMIC_RELAXED);
    }

    static FMOD_RESULT Create(FMOD_DSP_STATE* kitState)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        RefreshFromHost(*state);
        // The spatializer data has to exist before the effect's create callback runs, so that the
        // callback can already use it.
        if ((state->wrapper->definition.flags & kAudioEffectIsSpatializer) != 0 && state->spatializerData == nullptr)
        {
            AudioSpatializerData* data = QUARN_NEW(AudioSpatializerData, kMemAudio)();
            std::memset(data, 0, sizeof(*data));
            // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix; on top of the zeroed
            // memory this makes both matrices identity.
            for (int i = 0; i < 4; ++i)
            {
                data->listenerMatrix[i * 5] = 1.0f;
                data->sourceMatrix[i * 5] = 1.0f;
            }
            state->spatializerData = data;
        }
        kitState->plugindata = state;
        const AudioEffectCallback create = state->wrapper->definition.create;
        return create != nullptr ? Answer(create(state)) : FMOD_OK;
    }

    static FMOD_RESULT Release(FMOD_DSP_STATE* kitState)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        // Clearing the user data first makes any later callback on this unit fail in StateOf
        // instead of reaching freed memory.
        reinterpret_cast<FMOD::DSP*>(kitState->instance)->setUserData(nullptr);
        AudioEffectWrapper* wrapper = state->wrapper;
        const AudioEffectCallback release = wrapper->definition.release;
        // The effect's release runs while its state and spatializer data are still intact; both
        // are freed only after it returns. A failing answer doesn't stop the clean-up.
        const FMOD_RESULT answer = release != nullptr ? Answer(release(state)) : FMOD_OK;
        QUARN_DELETE(state->spatializerData, kMemAudio);
        // May delete the wrapper, and with it the definition, so the effect's callback has to be
        // finished by now.
        wrapper->Release();
        QUARN_FREE(kMemAudio, state);
        return answer;
    }

    static FMOD_RESULT Reset(FMOD_DSP_STATE* kitState)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        const AudioEffectCallback reset = state->wrapper->definition.reset;
        return reset != nullptr ? Answer(reset(state)) : FMOD_OK;
    }

    static FMOD_RESULT Read(FMOD_DSP_STATE* kitState, float* in, float* out, unsigned int length, int inChannels,
                            int outChannels)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        // Must come before the gap test, which compares the tick fetched here with the one kept
        // from the previous block.
        RefreshFromHost(*state);
        // The side-chain buffer is cleared by input channels: 1024 frames of 2 channels are 8192
        // bytes. The buffer handed to CreateDSP must hold at least that much.
        const size_t sideChainSize = sizeof(float) * length * static_cast<size_t>(inChannels > 0 ? inChannels : 0);
        const bool sideChain =
            state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateSideChainTarget) != 0;
        // A block that does not follow the previous one: what the side-chain
        // holds belongs to another time and is dropped before processing.
        const bool gap = state->currentDSPTick - state->previousDSPTick != length;
        // With blocks of 1024 frames, ticks 4096 and then 5120 differ by 1024 and are continuous;
        // 4096 and then 6144 differ by 2048 and are a gap.
        if (sideChain && gap)
            std::memset(state->sideChainBuffer, 0, sideChainSize);
        const AudioEffectProcessCallback process = state->wrapper->definition.process;
        FMOD_RESULT answer = FMOD_OK;
        // Without a process callback the block passes through unchanged when the channel counts
        // match; otherwise the output is silence, as no mixing between layouts is done here.
        if (process != nullptr)
            answer = Answer(process(state, in, out, length, inChannels, outChannels));
        else if (inChannels == outChannels)
            std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
        else
            std::memset(out, 0, sizeof(float) * length * static_cast<size_t>(outChannels));
        // In a continuous run the content is cleared after the effect has used it, so the next
        // block starts from zero. After a gap it was cleared before processing instead.
        if (sideChain && !gap)
            std::memset(state->sideChainBuffer, 0, sideChainSize);
        state->previousDSPTick = state->currentDSPTick;
        return answer;
    }

    static FMOD_RESULT SetPosition(FMOD_DSP_STATE* kitState, unsigned int position)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        const AudioEffectSetPositionCallback setPosition = state->wrapper->definition.setPosition;
        return setPosition != nullptr ? Answer(setPosition(state, position)) : FMOD_OK;
    }

    static FMOD_RESULT SetParameter(FMOD_DSP_STATE* kitState, int index, float value)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        const AudioEffectSetFloatParameterCallback set = state->wrapper->definition.setFloatParameter;
        // An effect without this callback still answers FMOD_OK, so success doesn't prove that a
        // value was stored.
        return set != nullptr ? Answer(set(state, index, value)) : FMOD_OK;
    }

    static FMOD_RESULT GetParameter(FMOD_DSP_STATE* kitState, int index, float* value, char* valueText)
    {
        AudioEffectState* state;
        const FMOD_RESULT result = StateOf(kitState, state);
        if (result != FMOD_OK)
            return result;
        const AudioEffectGetFloatParameterCallback get = state->wrapper->definition.getFloatParameter;
        return get != nullptr ? Answer(get(state, index, value, valueText)) : FMOD_OK;
    }
};

AudioPluginHostState& GetAudioPluginHostState()
{
    return s_HostState;
}

AudioEffectWrapperRef::AudioEffectWrapperRef(const AudioEffectDefinition& definition)
    : m_Wrapper(QUARN_NEW(AudioEffectWrapper, kMemAudio)(definition))
{
}

AudioEffectWrapperRef::AudioEffectWrapperRef(const AudioEffectWrapperRef& other)
    : seen(other.seen), m_Wrapper(other.m_Wrapper)
{
    // Copies share one wrapper; the definition and its parameter tables aren't duplicated.
    m_Wrapper->Retain();
}

AudioEffectWrapperRef& AudioEffectWrapperRef::operator=(const AudioEffectWrapperRef& other)
{
    if (this != &other)
    {
        // Two different handles may share one wrapper. Retaining before releasing keeps the count
        // above zero throughout, and it ends where it began.
        other.m_Wrapper->Retain();
        m_Wrapper->Release();
        m_Wrapper = other.m_Wrapper;
        seen = other.seen;
    }
    return *this;
}

AudioEffectWrapperRef::~AudioEffectWrapperRef()
{
    m_Wrapper->Release();
}

const AudioEffectDefinition& AudioEffectWrapperRef::GetDefinition() const
{
    return m_Wrapper->definition;
}

// The text lives in the wrapper, so the pointer is good only while some handle or unit still holds
// it.
const char* AudioEffectWrapperRef::GetName() const
{
    return m_Wrapper->definition.name;
}

bool AudioEffectWrapperRef::IsSpatializer() const
{
    return (m_Wrapper->definition.flags & kAudioEffectIsSpatializer) != 0;
}

// Counts handles and live units together: one handle that has made two units reports 3.
int32_t AudioEffectWrapperRef::GetReferenceCount() const
{
    return m_Wrapper->referenceCount;
}

// Returns null without a system or when the kit refuses the unit. `effectData` and
// `sideChainBuffer` are stored as given and not freed with the unit, so they remain the caller's
// and must outlast it.
FMOD::DSP* AudioEffectWrapperRef::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                            AudioSpatializerData** outSpatializerData) const
{
    if (system == nullptr)
        return nullptr;
    AudioEffectState* state = static_cast<AudioEffectState*>(QUARN_MALLOC(kMemAudio, sizeof(AudioEffectState)));
    std::memset(state, 0, sizeof(*state));
    state->structSize = 80;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostState = &GetAudioPluginHostState();
    state->hostVersion = kAudioEffectHostVersion;
    if ((m_Wrapper->definition.flags & kAudioEffectTakesSideChain) != 0)
        state->flags |= kAudioEffectStateSideChainTarget;
    // This reference belongs to the unit and is given back in its release callback. It also keeps
    // the parameter table alive, which the description copied below still points to.
    m_Wrapper->Retain();
    state->wrapper = m_Wrapper;

    FMOD_DSP_DESCRIPTION description = m_Wrapper->description;
    description.userdata = state;
    FMOD::DSP* dsp = nullptr;
    // The kit runs the Create callback inside this call, so the state must be complete beforehand.
    // The exception is `dsp`, which is filled in only afterwards and is still null in the effect's
    // create callback.
    const FMOD_RESULT result = system->createDSP(&description, &dsp);
    if (result == FMOD_OK && dsp != nullptr)
    {
        state->dsp = dsp;
        // The data stays owned by the unit, and the pointer ends with it. For an effect that isn't
        // a spatializer the caller's variable is left untouched, so it should be initialised.
        if (outSpatializerData != nullptr && state->spatializerData != nullptr)
            *outSpatializerData = state->spatializerData;
        return dsp;
    }
    QUARN_DELETE(state->spatializerData, kMemAudio);
    m_Wrapper->Release();
    QUARN_FREE(kMemAudio, state);
    return nullptr;
}

// Marks and sweeps: all marks are cleared, entries whose name a plugin still declares are marked
// again, unknown names are added, and unmarked entries are deleted. A kept entry retains the
// definition it was made with, even if the plugin now supplies a different one under that name.
void ScanAudioEffectDefinitions(std::vector<AudioEffectWrapperRef*>& entries)
{
    for (AudioEffectWrapperRef* entry : entries)
        entry->seen = false;
    const int32_t pluginCount = GetNativePluginCount();
    for (int32_t plugin = 0; plugin < pluginCount; ++plugin)
    {
        AudioEffectDefinition** definitions = nullptr;
        const int32_t count = GetNativePluginAudioEffectDefinitions(plugin, &definitions);
        for (int32_t i = 0; i < count; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            // Cut and terminated the way the wrapper does it, so that a name filling all 32 bytes
            // still matches its entry.
            char name[32];
            std::memcpy(name, definition->name, sizeof(name));
            name[sizeof(name) - 1] = '\0';
            bool found = false;
            for (AudioEffectWrapperRef* entry : entries)
            {
                // Names identify effects across all plugins. When two plugins declare the same
                // name, the second finds the entry added for the first and makes none of its own.
                if (std::strcmp(entry->GetName(), name) == 0)
                {
                    entry->seen = true;
                    found = true;
                    break;
                }
            }
            if (!found)
                entries.push_back(QUARN_NEW(AudioEffectWrapperRef, kMemAudio)(*definition));
        }
    }
    for (size_t i = 0; i < entries.size();)
    {
        if (entries[i]->seen)
        {
            ++i;
            continue;
        }
        // Drops only the list's reference; units already made from this entry keep the wrapper
        // alive.
        QUARN_DELETE(entries[i], kMemAudio);
        // The last entry fills the hole, so `i` stays put to examine it next. Removing B from A,
        // B, C, D leaves A, D, C: the order of the list isn't kept.
        entries[i] = entries.back();
        entries.pop_back();
    }
}

// Appends to the output without clearing it. The pointers still belong to `entries`, and a later
// scan may delete them.
void GetSpatializerEffectDefinitions(const std::vector<AudioEffectWrapperRef*>& entries,
                                     std::vector<AudioEffectWrapperRef*>& outSpatializers)
{
    for (AudioEffectWrapperRef* entry : entries)
    {
        if (entry->IsSpatializer())
            outSpatializers.push_back(entry);
    }
}
