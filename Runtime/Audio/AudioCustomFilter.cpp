/*
 * Runs a script's audio filter method as a DSP unit of the kit. Each filter belongs to one
 * MonoBehaviour and owns at most one unit, made on demand and released and remade around kit
 * restarts. When the kit mixes, the unit's read callback copies the input into a managed array,
 * invokes the script and copies the array to the output, falling back to the unchanged input when
 * the script cannot run. The array is shared under a mutex. Installing puts a script host and a
 * set of filter services in place, through which other code reaches the filters by handle or by
 * unit.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Runtime/Audio/AudioCheck.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace
{
const char* const kCustomFilterFile = "Runtime/Audio/AudioCustomFilter.cpp";
// Yields true when the call succeeded. The logged text is passed separately, so it need not match
// the call as written here.
#define FILTER_CHECK_TEXT(call, text) CheckFMODResult((call), kCustomFilterFile, __LINE__, text)

// Built on first use, so a filter can register whatever the order of static initialization.
// FromDSP depends on the list holding exactly the filters that exist.
std::vector<AudioCustomFilter*>& LiveFilters()
{
    static std::vector<AudioCustomFilter*> filters;
    return filters;
}

// One pinned managed float array.
struct PinnedFloats
{
    // This raw pointer stays good only while the handle pins the array.
    ManagedArray* array = nullptr;
    ScriptingGCHandle handle = 0;
    int32_t length = 0;

    void Make(int32_t n)
    {
        // Freeing first means that a failed allocation leaves the record empty (null, 0, 0) rather
        // than pointing at the old array.
        Free();
        array = ManagedArrayNew(mr::ClassOf<float>(), n);
        if (array == nullptr)
            return;
        // Pinning keeps the collector from moving or freeing the array, which only native memory
        // refers to.
        handle = ManagedGCHandleNewPinned(reinterpret_cast<ScriptingObjectPtr>(array));
        length = n;
    }
    void Free()
    {
        // 0 means no handle, so freeing twice or before any Make is harmless.
        if (handle != 0)
            ManagedGCHandleFree(handle);
        array = nullptr;
        handle = 0;
        length = 0;
    }
};

// The mutexes guard the two arrays. Code that takes both takes filterMutex first; the opposite
// order elsewhere could deadlock.
struct ScriptBuffersState
{
    Mutex filterMutex;
    Mutex readerMutex;
    PinnedFloats reader;
    PinnedFloats filter;
    // Says that Allocate ran to its end, not that both arrays exist: either can still be null when
    // the runtime had no memory.
    bool made = false;
};
ScriptBuffersState& Buffers()
{
    static ScriptBuffersState state;
    return state;
}

// Length in floats, independent of the kit's buffer size.
constexpr int32_t kReaderArrayLength = 4096;

// Copies min(in, out) channels of each frame; the rest of the output stays.
void CopyFrames(const float* from, int fromChannels, float* to, int toChannels, unsigned int frames)
{
    // Equal layouts are one block: 1024 frames of 2 channels are 2048 floats, or 8192 bytes.
    if (fromChannels == toChannels)
    {
        std::memcpy(to, from, static_cast<size_t>(frames) * static_cast<size_t>(fromChannels) * sizeof(float));
        return;
    }
    // With 2 channels in and 6 out, channels 0 and 1 of each frame are written and 2 to 5 keep
    // what the output held.
    const int channels = std::min(fromChannels, toChannels);
    for (unsigned int f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
            to[static_cast<size_t>(f) * toChannels + c] = from[static_cast<size_t>(f) * fromChannels + c];
    }
}

// The script host over the audio module's filter operations.
class AudioModuleScriptHost : public ScriptAudioHost
{
public:
    void* CreateScriptFilter(MonoBehaviour& behaviour) override
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->CreateCustomFilter(behaviour) : nullptr;
    }
    void SetFilterBypass(void* handle, bool bypass) override
    {
        IAudio* audio = GetIAudio();
        if (audio == nullptr || handle == nullptr)
            return;
        AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(handle);
        // Entering its managers makes the unit; leaving them only marks one
        // that exists.
        FMOD::DSP* dsp = bypass ? audio->GetFilterDSP(filter) : audio->GetOrCreateFilterDSP(filter);
        // Null when the filter has no unit to bypass or none could be made, for instance with
        // audio disabled.
        if (dsp != nullptr)
            audio->SetDSPBypass(dsp, bypass);
    }
    void DropScriptFilter(void* handle) override
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyCustomFilter(static_cast<AudioCustomFilter*>(handle));
    }
};
AudioModuleScriptHost g_ScriptHost;
// Kept so that uninstalling can put the earlier host back.
ScriptAudioHost* g_PreviousScriptHost = nullptr;
bool g_Installed = false;

// Appends to the list without clearing it. Without create it gathers the units that exist and
// makes nothing; filters without a unit are left out either way.
void CollectFilterUnits(GameObject& gameObject, bool create, std::vector<FMOD::DSP*>& outDSPs)
{
    std::vector<AudioCustomFilter*> filters;
    GetScriptAudioFilters(gameObject, create, filters);
    for (AudioCustomFilter* filter : filters)
    {
        FMOD::DSP* dsp = create ? filter->GetOrCreateDSP() : filter->GetDSP();
        if (dsp != nullptr)
            outDSPs.push_back(dsp);
    }
}

// False for null and for units that belong to no live filter.
bool UnitOnListener(FMOD::DSP* dsp)
{
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
    return filter != nullptr && filter->GetListener() != nullptr;
}

void SetUnitPlayer(FMOD::DSP* dsp, AudioSource* source)
{
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        filter->SetPlayingSource(source);
}

// A filter's unit is released through the filter, which then forgets it; releasing it directly
// would leave m_DSP dangling. Other units are released here, and null does nothing.
void ReleaseUnit(FMOD::DSP* dsp)
{
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        filter->ReleaseDSP();
    else if (dsp != nullptr)
        FILTER_CHECK_TEXT(dsp->release(), "dsp->release()");
}
}  // namespace

// --- AudioCustomFilter ---

AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour) : m_Behaviour(&behaviour)
{
    // Listed before Init, so that FromDSP can find the filter once its unit exists.
    LiveFilters().push_back(this);
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // The unit goes before the filter leaves the list, as its user data points at this object.
    Cleanup();
    std::vector<AudioCustomFilter*>& live = LiveFilters();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Leaves m_DSP null when the manager is missing, audio is disabled, the kit is not running or the
// unit cannot be made. That is not final: GetOrCreateDSP tries again on its next call.
void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSettings().disableAudio)
        return;
    if (m_DSP != nullptr || !manager->IsRunning())
        return;
    // The first filter makes the shared arrays, before its unit can be asked for sound.
    if (!Buffers().made)
        ScriptAudioBuffers::Allocate();
    FMOD_DSP_DESCRIPTION description;
    // Zeroed because the kit reads every field, and callbacks that are not set must be null.
    std::memset(&description, 0, sizeof(description));
    description.read = &AudioCustomFilter::ReadCallback;
    // The way back from a unit to its filter, for both ReadCallback and FromDSP.
    description.userdata = this;
    FMOD::DSP* dsp = nullptr;
    if (!FILTER_CHECK_TEXT(manager->GetFMODSystem()->createDSP(&description, &dsp),
                           "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)"))
    {
        m_DSP = nullptr;
        return;
    }
    m_DSP = dsp;
    // Bypassed until its component is in its managers; after a kit restart
    // the unit takes the state the old one had.
    const bool bypass = m_HasSavedBypassState ? m_SavedBypassState : true;
    // The saved state serves one unit; a later one starts bypassed unless the state is saved
    // again.
    m_HasSavedBypassState = false;
    FILTER_CHECK_TEXT(m_DSP->setBypass(bypass), "m_DSP->setBypass(true)");
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // The source playing through the unit is stopped while the unit still exists.
    if (m_PlayingSource != nullptr)
    {
        AudioSource* source = m_PlayingSource;
        source->Stop(true);
        m_PlayingSource = nullptr;
    }
    ReleaseDSP();
}

// Drops the unit but keeps the filter, which can make a new one later. The pointer is cleared even
// when the kit reports an error, so a second call does nothing.
void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    FILTER_CHECK_TEXT(m_DSP->release(), "m_DSP->release()");
    m_DSP = nullptr;
    m_Listener = nullptr;
}

// Has to run before the unit is released, since the state is read from the unit itself. Without a
// unit, or when the kit cannot answer, an earlier saved state stays.
void AudioCustomFilter::SaveBypassState()
{
    if (m_DSP == nullptr)
        return;
    bool bypass = true;
    if (m_DSP->getBypass(&bypass) == FMOD_OK)
    {
        m_SavedBypassState = bypass;
        m_HasSavedBypassState = true;
    }
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

AudioCustomFilter* AudioCustomFilter::FromDSP(FMOD::DSP* dsp)
{
    if (dsp == nullptr)
        return nullptr;
    void* userData = nullptr;
    if (dsp->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return nullptr;
    // Only units this file made carry a filter; check against the live list
    // so that another unit's user data is never taken for one.
    const std::vector<AudioCustomFilter*>& live = LiveFilters();
    for (AudioCustomFilter* filter : live)
    {
        // The user data is compared as a bare address and not followed; only filters from the live
        // list are dereferenced. The second test also requires the filter to hold this very unit.
        if (filter == userData && filter->m_DSP == dsp)
            return filter;
    }
    return nullptr;
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                            int inChannels, int outChannels)
{
    void* userData = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    if (dsp->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return FMOD_OK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    MonoBehaviour* behaviour = filter->m_Behaviour;
    // A disabled behaviour lets the sound through unchanged instead of silencing it.
    if (behaviour == nullptr || !behaviour->GetEnabled())
    {
        CopyFrames(in, inChannels, out, outChannels, length);
        return FMOD_OK;
    }
    // The kit calls from its mixing thread, which must be attached to the managed runtime before
    // it touches managed objects. The attachment lasts until the function returns.
    ScopedManagedThreadAttach attach;
    ManagedObject* instance = behaviour->GetInstance();
    ManagedMethod* method = behaviour->GetMethod(kSlotOnAudioFilterRead);
    if (!attach.CanRunManagedCode() || instance == nullptr || method == nullptr)
    {
        CopyFrames(in, inChannels, out, outChannels, length);
        return FMOD_OK;
    }
    ScriptBuffersState& buffers = Buffers();
    // Held across the script call, so filters take turns with the shared array and Allocate or
    // Release cannot free it in between.
    MutexLock lock(buffers.filterMutex);
    // length counts frames: 1024 frames of 2 channels make 2048 samples.
    const int32_t n = static_cast<int32_t>(length) * inChannels;
    ManagedArray* data = ScriptAudioBuffers::GetFilterArray(n);
    if (data == nullptr)
    {
        CopyFrames(in, inChannels, out, outChannels, length);
        return FMOD_OK;
    }
    // On failure nothing has been written to the output yet, so the input is copied there and the
    // sound goes on without the filter.
    if (!RunScriptAudioFilter(instance, method, behaviour->GetInstanceID(), data, in, out, length, inChannels,
                              outChannels))
        CopyFrames(in, inChannels, out, outChannels, length);
    return FMOD_OK;
}

bool RunScriptAudioFilter(ManagedObject* instance, ManagedMethod* method, InstanceID context, ManagedArray* data,
                          const float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    const int32_t n = static_cast<int32_t>(length) * inChannels;
    // Too short an array is refused before anything is copied. As with an exception, the output is
    // then untouched and the caller has to fill it.
    if (ManagedArrayLength(data) < n)
        return false;
    // An empty block has no first element to take the address of; the script is still called.
    float* elements = n > 0 ? static_cast<float*>(ManagedArrayElementAddress(data, 0, sizeof(float))) : nullptr;
    if (n > 0)
        std::memcpy(elements, in, static_cast<size_t>(n) * sizeof(float));
    ScriptingInvocation invocation(instance, method);
    invocation.arguments.AddArray(data);
    invocation.arguments.AddInt(inChannels);
    // Ties a logged exception to the behaviour whose script threw it.
    invocation.contextInstanceID = context;
    invocation.logException = true;
    ManagedObject* exception = nullptr;
    invocation.Invoke(&exception);
    // Whatever the script had changed in the array before it threw is dropped.
    if (exception != nullptr)
        return false;
    // The script works on the input's channel count; matching it to the output happens here, after
    // the call.
    if (n > 0)
        CopyFrames(elements, inChannels, out, outChannels, length);
    return true;
}

// --- collection ---

void GetScriptAudioFilters(GameObject& gameObject, bool create, std::vector<AudioCustomFilter*>& outFilters)
{
    // Filters are appended in component order.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The cast below is unchecked, so the class test has to come first.
        if (!ClassRegistry::IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), CLASS_MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        void* handle = create ? behaviour.GetAudioFilter() : behaviour.GetExistingAudioFilter();
        if (handle != nullptr)
            outFilters.push_back(static_cast<AudioCustomFilter*>(handle));
    }
}

// This is the live list itself, not a copy: creating or destroying a filter during a loop over it
// invalidates the loop's iterators.
const std::vector<AudioCustomFilter*>& GetLiveAudioFilters()
{
    return LiveFilters();
}

// --- ScriptAudioBuffers ---

void ScriptAudioBuffers::Allocate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Returns with made unchanged, so a later filter can try again once the kit runs.
    if (manager == nullptr || manager->GetSettings().disableAudio || !manager->IsRunning())
        return;
    ScriptBuffersState& buffers = Buffers();
    // Waits for a script filter that is using the array, since Make frees the old one.
    MutexLock filterLock(buffers.filterMutex);
    MutexLock readerLock(buffers.readerMutex);
    unsigned int bufferLength = 0;
    int numBuffers = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, &numBuffers);
    int outputChannels = 0;
    int maxInputChannels = 0;
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr,
                                                nullptr);
    buffers.reader.Make(kReaderArrayLength);
    // Sized for the widest block: 1024 frames with 2 output and at most 6 input channels give 6144
    // floats.
    buffers.filter.Make(static_cast<int32_t>(bufferLength) * std::max(outputChannels, maxInputChannels));
    buffers.made = true;
}

// Fits the arrays to the kit's current buffer size and channel counts. When nothing was made yet,
// it leaves that to the first filter.
void ScriptAudioBuffers::ReallocateIfMade()
{
    if (Buffers().made)
        Allocate();
}

// Takes both locks for the same reason as Allocate. Clearing made lets the next Init allocate
// again.
void ScriptAudioBuffers::Release()
{
    ScriptBuffersState& buffers = Buffers();
    MutexLock filterLock(buffers.filterMutex);
    MutexLock readerLock(buffers.readerMutex);
    buffers.reader.Free();
    buffers.filter.Free();
    buffers.made = false;
}

// The caller must hold filterMutex while it uses the array. Null means that a new array could not
// be allocated.
ManagedArray* ScriptAudioBuffers::GetFilterArray(int32_t n)
{
    ScriptBuffersState& buffers = Buffers();
    // The match must be exact because the script sees the array's whole length. A shared array of
    // 2048 serves 1024 frames of 2 channels; the same frames in mono need 1024 and get a fresh
    // array, which is not pinned.
    if (buffers.filter.array != nullptr && buffers.filter.length == n)
        return buffers.filter.array;
    return ManagedArrayNew(mr::ClassOf<float>(), n);
}

// Same rule as for the filter array: only a request for exactly 4096 floats gets the shared one.
ManagedArray* ScriptAudioBuffers::GetReaderArray(int32_t n)
{
    ScriptBuffersState& buffers = Buffers();
    if (buffers.reader.array != nullptr && buffers.reader.length == n)
        return buffers.reader.array;
    return ManagedArrayNew(mr::ClassOf<float>(), n);
}

// 0 when no array is held.
int32_t ScriptAudioBuffers::GetFilterArrayLength()
{
    return Buffers().filter.length;
}

int32_t ScriptAudioBuffers::GetReaderArrayLength()
{
    return Buffers().reader.length;
}

// --- installation ---

void InstallScriptAudioFilters()
{
    // A second install would record this file's own host as the previous one, and uninstalling
    // would then put it back.
    if (g_Installed)
        return;
    g_Installed = true;
    g_PreviousScriptHost = SetScriptAudioHost(&g_ScriptHost);
    AudioFilterServices services;
    services.collectFilterDSPs = &CollectFilterUnits;
    services.isAttachedToListener = &UnitOnListener;
    services.setPlayingSource = &SetUnitPlayer;
    services.releaseFilterDSP = &ReleaseUnit;
    // Replaces the whole set of services at once.
    SetAudioFilterServices(services);
}

void UninstallScriptAudioFilters()
{
    if (!g_Installed)
        return;
    g_Installed = false;
    // A host set by someone else in the meantime is left in place.
    if (GetScriptAudioHost() == &g_ScriptHost)
        SetScriptAudioHost(g_PreviousScriptHost);
    g_PreviousScriptHost = nullptr;
    // The collect function serves as the mark that the services are still these. They are reset to
    // defaults, not to an earlier set.
    if (GetAudioFilterServices().collectFilterDSPs == &CollectFilterUnits)
        SetAudioFilterServices(AudioFilterServices());
}
