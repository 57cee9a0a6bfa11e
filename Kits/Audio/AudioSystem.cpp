// The system object: settings before init, the output and its drivers,
// init and close, the per-frame update, the master group and the output
// unit, and the hooks of AudioKitHooks.h.

#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKitHooks.h"
#include "Kits/Audio/AudioKitPrivate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/SpookyHash.h"

namespace
{
// Held as an int because the setter and getter convert to and from FMOD_OUTPUTTYPE. It starts at
// FMOD_OUTPUTTYPE_NONE, which ResolveOutput turns into the no-device output, so an autodetecting
// system has no real device unless a platform output was set first.
std::atomic<int> gPlatformOutput{FMOD_OUTPUTTYPE_NONE};
std::atomic<AudioKitCallHook> gCallHook{nullptr};
std::atomic<void*> gCallHookData{nullptr};

// A null pointer passes because the listener setter treats each vector as optional; a NaN or an
// infinity in any component fails.
bool IsFiniteVector(const FMOD_VECTOR* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
}  // namespace

// Accepts only NONE, SDL and RECORDING; anything else returns false and leaves the earlier choice
// in place. SystemImpl copies the value in its constructor, so a change reaches systems created
// afterwards, not existing ones.
bool AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE output)
{
    if (output != FMOD_OUTPUTTYPE_NONE && output != FMOD_OUTPUTTYPE_SDL && output != FMOD_OUTPUTTYPE_RECORDING)
        return false;
    gPlatformOutput.store(output);
    return true;
}

FMOD_OUTPUTTYPE AudioKitGetPlatformOutput() { return static_cast<FMOD_OUTPUTTYPE>(gPlatformOutput.load()); }

void AudioKitSetCallHook(AudioKitCallHook hook, void* userData)
{
    // The data goes in before the hook, so a thread that picks up the new hook in AskCallHook also
    // finds the data stored for it. Swapping the two stores would let a hook run with data from
    // before this call.
    gCallHookData.store(userData);
    gCallHook.store(hook);
}

namespace audiokit
{
namespace
{
// Kept per thread, so calls running on one thread do not count as nested inside calls on another.
thread_local int tCallDepth = 0;
}

// The post-increment hands back the old depth, so outer is true just for the first scope on the
// thread. A scope opened while another is alive sees 1 or more and gets false.
CallScope::CallScope() : outer(tCallDepth++ == 0) {}

CallScope::~CallScope()
{
    // Undoes the constructor's increment on each way out, early returns included; without it the
    // thread's later scopes would all look nested.
    --tCallDepth;
}

// Answers FMOD_OK when no hook is set, otherwise whatever the hook returns for that call name.
FMOD_RESULT AskCallHook(const char* call)
{
    // The hook is loaded before its data, the reverse of the order in which AudioKitSetCallHook
    // stores them.
    const AudioKitCallHook hook = gCallHook.load(std::memory_order_acquire);
    return hook != nullptr ? hook(call, gCallHookData.load()) : FMOD_OK;
}

int SpeakerModeChannels(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
    case FMOD_SPEAKERMODE_MONO: return 1;
    case FMOD_SPEAKERMODE_QUAD: return 4;
    case FMOD_SPEAKERMODE_SURROUND: return 5;
    case FMOD_SPEAKERMODE_5POINT1: return 6;
    case FMOD_SPEAKERMODE_7POINT1: return 8;
    // Stereo and the modes not listed above count as two channels.
    default: return 2;
    }
}

// Builds a repeatable GUID from the driver's name alone: the starting seeds are fixed, so equal
// names give equal GUIDs, and two drivers sharing a name share a GUID. The index in the driver
// list plays no part, so a reordered list keeps its GUIDs.
FMOD_GUID HashDriverName(const char* name)
{
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(name, std::strlen(name), &a, &b);
    FMOD_GUID guid;
    // The first hash word is split from its low end: a = 0x1122334455667788 gives Data1 =
    // 0x55667788, Data2 = 0x3344 and Data3 = 0x1122. The second word fills Data4, lowest byte
    // first, which keeps the result independent of the machine's byte order at this step.
    guid.Data1 = static_cast<unsigned int>(a);
    guid.Data2 = static_cast<unsigned short>(a >> 32);
    guid.Data3 = static_cast<unsigned short>(a >> 48);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<unsigned char>(b >> (8 * i));
    return guid;
}

// The base answer is float samples, 48000 Hz and stereo, whatever the id; range checking is left
// to System::getDriverCaps. Null pointers are skipped.
void AudioOutput::DriverCaps(int id, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* speakerMode)
{
    if (caps != nullptr)
        *caps = FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    if (rate != nullptr)
        *rate = 48000;
    if (speakerMode != nullptr)
        *speakerMode = FMOD_SPEAKERMODE_STEREO;
}

// The base version refuses and leaves the caller's variables untouched, so they hold nothing
// usable unless the result is FMOD_OK.
FMOD_RESULT AudioOutput::KeptFrames(const float** samples, unsigned int* frames, int* channels)
{
    return FMOD_ERR_UNSUPPORTED;
}

// Builds the fixed end of the mix graph, with the master group feeding the output unit. A
// constructor cannot return an error, so a failed allocation leaves outputUnit or master null and
// System_Create checks both.
SystemImpl::SystemImpl()
{
    platformOutput = AudioKitGetPlatformOutput();
    FMOD_DSP_DESCRIPTION description = {};
    // The description is zeroed and the copy stops one byte short, so the name stays terminated.
    std::strncpy(description.name, "Output", sizeof(description.name) - 1);
    outputUnit = New<Unit>(FMOD_MEMORY_NORMAL, this, kUnitOutput, description);
    master = CreateGroup(this, "master", true);
    if (outputUnit != nullptr && master != nullptr)
        ConnectUnits(outputUnit, master->head, master->volume, nullptr);
}

// Tears down from the users of the graph towards its root: sounds and voices first, then units and
// groups, then the master group, the output unit and last the output. It also copes with a
// half-built system whose master or outputUnit is null. System::release calls close() beforehand,
// so the output has been stopped by then.
SystemImpl::~SystemImpl()
{
    // The count is read afresh on each pass, so the loop relies on release() taking the sound out
    // of the list. Working from the back means the remaining entries keep their indexes.
    while (sounds.Count() > 0)
        sounds[sounds.Count() - 1]->release();
    DestroyVoices(this);
    ReleaseHandleSlot(this);
    while (units.Count() > 0)
    {
        // The entry leaves the list before its object is destroyed, so the list holds no pointer
        // to a dead unit. The groups below follow the same order.
        Unit* unit = units[units.Count() - 1];
        units.RemoveAt(units.Count() - 1);
        DestroyUnit(unit);
    }
    while (groups.Count() > 0)
    {
        GroupImpl* group = groups[groups.Count() - 1];
        groups.RemoveAt(groups.Count() - 1);
        DestroyGroup(group);
    }
    // The master is held outside the groups list, so the loop above does not reach it.
    if (master != nullptr)
        DestroyGroup(master);
    if (outputUnit != nullptr)
    {
        // The links are cut before the unit is freed, so nothing stays connected to freed memory.
        DisconnectAllOf(outputUnit, true, true);
        Delete(outputUnit, FMOD_MEMORY_NORMAL);
    }
    DestroyOutput(output);
}

// Returns the output for the chosen type, creating it on first use and replacing it when its type
// no longer matches. Setters therefore only record a choice, and the next caller here acts on it.
// With AUTODETECT chosen and SDL as the platform output, wanted becomes SDL.
AudioOutput* SystemImpl::ResolveOutput()
{
    const FMOD_OUTPUTTYPE wanted = outputType == FMOD_OUTPUTTYPE_AUTODETECT ? platformOutput : outputType;
    if (output != nullptr && output->Type() == wanted)
        return output;
    DestroyOutput(output);
    switch (wanted)
    {
    // The kept-frames limit is handed over only at creation, which is why
    // AudioKitKeepNoSoundFrames discards an existing output of this type.
    case FMOD_OUTPUTTYPE_NOSOUND: output = CreateNoSoundOutput(this, keepNoSoundFrames); break;
    case FMOD_OUTPUTTYPE_SDL: output = CreateSdlOutput(this); break;
    case FMOD_OUTPUTTYPE_RECORDING: output = CreateRecordingOutput(this); break;
    // Types without an output of their own end up here, FMOD_OUTPUTTYPE_NONE among them.
    default: output = CreateNoDeviceOutput(this); break;
    }
    return output;
}
}  // namespace audiokit

using namespace audiokit;

namespace FMOD
{
FMOD_RESULT System_Create(System** system)
{
    AUDIOKIT_CALL("System_Create");
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    // Counted before the allocation, so the failure path below has to call NoteSystemReleased to
    // keep the two in balance.
    NoteSystemCreated();
    SystemImpl* made = New<SystemImpl>(FMOD_MEMORY_NORMAL);
    // A system lacking its master group or output unit is treated as a failed allocation, so later
    // methods can use both without checking.
    if (made == nullptr || made->master == nullptr || made->outputUnit == nullptr)
    {
        Delete(made, FMOD_MEMORY_NORMAL);
        NoteSystemReleased();
        return FMOD_ERR_MEMORY;
    }
    *system = made;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    AUDIOKIT_CALL("System::release");
    // The implementation pointer is taken first and used for the delete; close() must come before
    // it because it stops the output while the voices and graph still exist.
    SystemImpl* system = Impl(this);
    close();
    Delete(system, FMOD_MEMORY_NORMAL);
    NoteSystemReleased();
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    AUDIOKIT_CALL("System::setOutput");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    // The cast to int catches negative values even if the enum's underlying type is unsigned.
    if (static_cast<int>(output) < 0 || output >= FMOD_OUTPUTTYPE_MAX || output == FMOD_OUTPUTTYPE_UNKNOWN)
        return FMOD_ERR_INVALID_PARAM;
    system->outputType = output;
    // A driver index only has meaning within one output's list, so a new output type starts again
    // at driver 0.
    system->driver = 0;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    AUDIOKIT_CALL("System::getOutput");
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = Impl(this)->ResolveOutput()->Type();
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    AUDIOKIT_CALL("System::getNumDrivers");
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Asking for the drivers may create the output, so this works before init. If none can be
    // made, the caller gets a count of 0 along with the error.
    AudioOutput* output = Impl(this)->ResolveOutput();
    *numdrivers = output != nullptr ? output->NumDrivers() : 0;
    return output != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    AUDIOKIT_CALL("System::getDriverInfo");
    AudioOutput* output = Impl(this)->ResolveOutput();
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    char full[64] = {};
    if (id < 0 || id >= output->NumDrivers() || !output->DriverName(id, full, sizeof(full)))
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        // A short buffer gets a cut but terminated name: namelen = 8 leaves seven characters and
        // the terminator, and namelen = 1 gives an empty string.
        std::strncpy(name, full, static_cast<size_t>(namelen) - 1);
        name[namelen - 1] = '\0';
    }
    // Hashed from the full local copy, not from the caller's buffer, so a short buffer does not
    // change the GUID.
    if (guid != nullptr)
        *guid = HashDriverName(full);
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate,
                                  FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    AUDIOKIT_CALL("System::getDriverCaps");
    AudioOutput* output = Impl(this)->ResolveOutput();
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    if (id < 0 || id >= output->NumDrivers())
        return FMOD_ERR_INVALID_PARAM;
    output->DriverCaps(id, caps, controlpaneloutputrate, controlpanelspeakermode);
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    AUDIOKIT_CALL("System::setDriver");
    SystemImpl* system = Impl(this);
    AudioOutput* output = system->ResolveOutput();
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    if (driver < 0 || driver >= output->NumDrivers())
        return FMOD_ERR_INVALID_PARAM;
    // Before init the index is only recorded, and init passes it to Start.
    if (!system->initialized.load())
    {
        system->driver = driver;
        return FMOD_OK;
    }
    // A running output moves to the new device.
    output->Stop();
    // Uses the same format as init did. The setters for rate and block size refuse once the system
    // is initialised, so these values still match the running mix.
    OutputFormat format = {system->m_Rate, system->m_OutputChannels, system->blockLength, system->numBuffers};
    if (output->Start(driver, format) != FMOD_OK)
        return FMOD_ERR_OUTPUT_INIT;
    system->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    AUDIOKIT_CALL("System::getDriver");
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *driver = Impl(this)->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    AUDIOKIT_CALL("System::setSoftwareChannels");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    system->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    AUDIOKIT_CALL("System::getSoftwareChannels");
    if (numsoftwarechannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = Impl(this)->softwareChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels,
                                      int maxinputchannels, FMOD_DSP_RESAMPLER resamplemethod)
{
    AUDIOKIT_CALL("System::setSoftwareFormat");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000)
        return FMOD_ERR_INVALID_PARAM;
    if (static_cast<int>(format) <= FMOD_SOUND_FORMAT_NONE || format >= FMOD_SOUND_FORMAT_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Zero output channels is valid and means that the speaker mode decides the count; zero input
    // channels is not.
    if (numoutputchannels < 0 || numoutputchannels > 8 || maxinputchannels < 1 || maxinputchannels > 16)
        return FMOD_ERR_INVALID_PARAM;
    if (static_cast<int>(resamplemethod) < 0 || resamplemethod >= FMOD_DSP_RESAMPLER_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Nothing is stored until each argument has passed, so a refused call leaves the earlier
    // format whole.
    system->m_Rate = samplerate;
    system->format = format;
    system->requestedOutputChannels = numoutputchannels;
    system->maxInputChannels = maxinputchannels;
    system->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    AUDIOKIT_CALL("System::getSoftwareFormat");
    const SystemImpl* system = Impl(this);
    if (samplerate != nullptr)
        *samplerate = system->m_Rate;
    if (format != nullptr)
        *format = system->format;
    // Works out the count in the same way as init, so the answer is right before init too. A
    // request of 0 with the 5.1 speaker mode reports 6, while a request of 2 reports 2 in any
    // mode.
    if (numoutputchannels != nullptr)
        *numoutputchannels = system->requestedOutputChannels != 0 ? system->requestedOutputChannels
                                                                  : SpeakerModeChannels(system->speakerMode);
    if (maxinputchannels != nullptr)
        *maxinputchannels = system->maxInputChannels;
    if (resamplemethod != nullptr)
        *resamplemethod = system->resampler;
    // The bit depth is given as 32 whatever format was set.
    if (bits != nullptr)
        *bits = 32;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    AUDIOKIT_CALL("System::setDSPBufferSize");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    // A block of 1024 frames at 48000 Hz lasts about 21 ms, so four such buffers hold about 85 ms.
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    system->blockLength = bufferlength;
    system->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    AUDIOKIT_CALL("System::getDSPBufferSize");
    const SystemImpl* system = Impl(this);
    if (bufferlength != nullptr)
        *bufferlength = system->blockLength;
    if (numbuffers != nullptr)
        *numbuffers = system->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                                  FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign)
{
    AUDIOKIT_CALL("System::setFileSystem");
    SystemImpl* system = Impl(this);
    // The four callbacks come as a set: all given installs them, all null removes them, and a
    // mixture is refused so that a file opened by one set of functions is not read or closed by
    // another.
    const bool none = useropen == nullptr && userclose == nullptr && userread == nullptr && userseek == nullptr;
    const bool all = useropen != nullptr && userclose != nullptr && userread != nullptr && userseek != nullptr;
    if (!none && !all)
        return FMOD_ERR_INVALID_PARAM;
    // Asynchronous reads are refused outright, before anything is stored, so the earlier callbacks
    // stay in place.
    if (userasyncread != nullptr || userasynccancel != nullptr)
        return FMOD_ERR_UNSUPPORTED;
    system->fileOpen = useropen;
    system->fileClose = userclose;
    system->fileRead = userread;
    system->fileSeek = userseek;
    system->fileBlockAlign = blockalign;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    AUDIOKIT_CALL("System::setSpeakerMode");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    if (static_cast<int>(speakermode) < 0 || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    system->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    AUDIOKIT_CALL("System::getSpeakerMode");
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = Impl(this)->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    AUDIOKIT_CALL("System::setCallback");
    // Null is allowed and turns notifications off, since update() tests the pointer before each
    // use.
    Impl(this)->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    AUDIOKIT_CALL("System::set3DRolloffCallback");
    Impl(this)->rolloffCallback = callback;
    return FMOD_OK;
}

// Prepares everything the mix needs before starting the output, and undoes the voices and the flag
// if Start fails, so the caller may change settings and try again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata)
{
    AUDIOKIT_CALL("System::init");
    SystemImpl* system = Impl(this);
    if (system->initialized.load())
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    AudioOutput* output = system->ResolveOutput();
    if (output == nullptr)
        return FMOD_ERR_MEMORY;
    const int drivers = output->NumDrivers();
    if (drivers == 0)
        return FMOD_ERR_OUTPUT_INIT;
    // The device list can have shrunk since setDriver, so an index past its end falls back to
    // driver 0 instead of failing.
    if (system->driver >= drivers)
        system->driver = 0;
    system->maxChannels = maxchannels;
    // Voices must exist before Start, because the output may begin to ask for audio as soon as it
    // runs.
    if (CreateVoices(system, maxchannels) != FMOD_OK)
        return FMOD_ERR_MEMORY;
    {
        // The lock covers only the channel count and the clock and is released before Start, so an
        // output thread that needs it is not held up.
        MutexLock lock(system->mixLock);
        system->m_OutputChannels = system->requestedOutputChannels != 0 ? system->requestedOutputChannels
                                                                        : SpeakerModeChannels(system->speakerMode);
        system->clock.store(0);
    }
    OutputFormat format = {system->m_Rate, system->m_OutputChannels, system->blockLength, system->numBuffers};
    // Raised before Start, so whatever Start sets going already finds the system initialised; the
    // failure branch lowers it again.
    system->initialized.store(true);
    const FMOD_RESULT started = output->Start(system->driver, format);
    if (started != FMOD_OK)
    {
        system->initialized.store(false);
        DestroyVoices(system);
        return FMOD_ERR_OUTPUT_INIT;
    }
    if (DebugLevel() != FMOD_DEBUG_LEVEL_NONE)
        LogFormat(kLogModeLog, 0, "Audio kit: output %d started on driver %d at %d Hz, %d channels, blocks of %u",
                  static_cast<int>(output->Type()), system->driver, system->m_Rate, system->m_OutputChannels,
                  system->blockLength);
    return FMOD_OK;
}

FMOD_RESULT System::close()
{
    AUDIOKIT_CALL("System::close");
    SystemImpl* system = Impl(this);
    // Closing a system that is not running counts as success, which lets release() call this
    // without checking.
    if (!system->initialized.load())
        return FMOD_OK;
    // Stopped without the mix lock: the output's thread may be waiting for it.
    if (system->output != nullptr)
        system->output->Stop();
    // The flag and the voices go only after Stop, when the output no longer asks for audio from
    // those voices. The output object itself is kept, so a later init can start it again.
    system->initialized.store(false);
    DestroyVoices(system);
    if (DebugLevel() != FMOD_DEBUG_LEVEL_NONE)
        LogFormat(kLogModeLog, 0, "Audio kit: output stopped");
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    AUDIOKIT_CALL("System::update");
    SystemImpl* system = Impl(this);
    if (!system->initialized.load())
        return FMOD_ERR_UNINITIALIZED;
    // Voices are brought up to date before the callbacks run.
    UpdateVoices(system);
    AudioOutput* output = system->output;
    if (output == nullptr)
        return FMOD_OK;
    // The cast goes through System* first, so the callback receives the same address that
    // System_Create gave out, even if the base class does not sit at the start of SystemImpl.
    FMOD_SYSTEM* handle = reinterpret_cast<FMOD_SYSTEM*>(static_cast<System*>(system));
    // The output leaves its news to be collected here, so the callbacks run on the thread that
    // calls update() and not on the output's own. The news is taken even when no callback is set.
    if (const char* thread = output->TakeStartedThread())
        if (system->callback != nullptr)
            system->callback(handle, FMOD_SYSTEM_CALLBACKTYPE_THREADCREATED, const_cast<char*>(thread), nullptr);
    if (output->TakeDeviceListChanged())
    {
        if (DebugLevel() != FMOD_DEBUG_LEVEL_NONE)
            LogFormat(kLogModeLog, 0, "Audio kit: the list of output devices changed");
        if (system->callback != nullptr)
            system->callback(handle, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    }
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    AUDIOKIT_CALL("System::set3DSettings");
    // The distance factor must be above zero; the other two scales need only be finite, so zero
    // and negative values pass.
    if (!std::isfinite(dopplerscale) || !std::isfinite(distancefactor) || !std::isfinite(rolloffscale) ||
        distancefactor <= 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* system = Impl(this);
    // The three values change under the mix lock, so code holding that lock sees either the old
    // set or the new one, not a blend.
    MutexLock lock(system->mixLock);
    system->dopplerScale = dopplerscale;
    system->distanceFactor = distancefactor;
    system->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    AUDIOKIT_CALL("System::get3DSettings");
    SystemImpl* system = Impl(this);
    MutexLock lock(system->mixLock);
    if (dopplerscale != nullptr)
        *dopplerscale = system->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = system->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = system->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    AUDIOKIT_CALL("System::set3DListenerAttributes");
    if (listener < 0 || listener >= SystemImpl::kMaxListeners)
        return FMOD_ERR_INVALID_PARAM;
    if (!IsFiniteVector(pos) || !IsFiniteVector(vel) || !IsFiniteVector(forward) || !IsFiniteVector(up))
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* system = Impl(this);
    MutexLock lock(system->mixLock);
    // This order fixes the layout of each listener's row: 0 position, 1 velocity, 2 forward, 3 up.
    // get3DListenerAttributes uses the same order, and the two must change together. A null entry
    // keeps its stored value, so passing only pos moves the listener without turning it.
    const FMOD_VECTOR* given[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (given[i] != nullptr)
            system->listener[listener][i] = *given[i];
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    AUDIOKIT_CALL("System::get3DListenerAttributes");
    if (listener < 0 || listener >= SystemImpl::kMaxListeners)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* system = Impl(this);
    MutexLock lock(system->mixLock);
    FMOD_VECTOR* wanted[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (wanted[i] != nullptr)
            *wanted[i] = system->listener[listener][i];
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    AUDIOKIT_CALL("System::setStreamBufferSize");
    if (filebuffersize == 0)
        return FMOD_ERR_INVALID_PARAM;
    // Only these four units are accepted, and a size of zero is refused in any of them.
    if (filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM &&
        filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* system = Impl(this);
    system->streamBufferSize = filebuffersize;
    system->streamBufferUnit = filebuffersizetype;
    return FMOD_OK;
}

FMOD_RESULT System::getStreamBufferSize(unsigned int* filebuffersize, FMOD_TIMEUNIT* filebuffersizetype)
{
    AUDIOKIT_CALL("System::getStreamBufferSize");
    const SystemImpl* system = Impl(this);
    if (filebuffersize != nullptr)
        *filebuffersize = system->streamBufferSize;
    if (filebuffersizetype != nullptr)
        *filebuffersizetype = system->streamBufferUnit;
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    AUDIOKIT_CALL("System::getVersion");
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

// The caller borrows this pointer: the master group belongs to the system and is destroyed along
// with it.
FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    AUDIOKIT_CALL("System::getMasterChannelGroup");
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = Impl(this)->master;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    AUDIOKIT_CALL("System::createChannelGroup");
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    SystemImpl* system = Impl(this);
    GroupImpl* group = CreateGroup(system, name, false);
    if (group == nullptr)
        return FMOD_ERR_MEMORY;
    MutexLock lock(system->mixLock);
    // The destructor finds groups through this list, so one that cannot be added would be left
    // behind and is destroyed here instead.
    if (!system->groups.Push(group))
    {
        DestroyGroup(group);
        return FMOD_ERR_MEMORY;
    }
    // A new group plays into the master group until it is moved.
    system->master->addGroup(group);
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    AUDIOKIT_CALL("System::createDSP");
    // A null paramdesc is accepted only together with a parameter count of zero.
    if (description == nullptr || dsp == nullptr || description->channels < 0 || description->channels > 16 ||
        description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemImpl* system = Impl(this);
    Unit* unit = New<Unit>(FMOD_MEMORY_NORMAL, system, kUnitUser, *description);
    if (unit == nullptr)
        return FMOD_ERR_MEMORY;
    // The create callback runs before the mix lock is taken and before the unit is listed, so a
    // slow callback does not hold up the mix and a failed unit is not seen by others. Its own
    // error code goes back to the caller unchanged.
    if (description->create != nullptr)
    {
        const FMOD_RESULT created = description->create(&unit->state);
        if (created != FMOD_OK)
        {
            Delete(unit, FMOD_MEMORY_NORMAL);
            return created;
        }
    }
    MutexLock lock(system->mixLock);
    // As with groups, the list is how the destructor reaches the unit. From here the create
    // callback has already succeeded, so the failure path uses DestroyUnit and not a plain Delete.
    if (!system->units.Push(unit))
    {
        DestroyUnit(unit);
        return FMOD_ERR_MEMORY;
    }
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    AUDIOKIT_CALL("System::getDSPClock");
    // Read once, so both halves come from the same moment even while the clock runs. A clock of
    // 0x100000005 gives hi = 1 and lo = 5.
    const uint64_t clock = Impl(this)->clock.load();
    if (hi != nullptr)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo != nullptr)
        *lo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    AUDIOKIT_CALL("System::setUserData");
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    AUDIOKIT_CALL("System::getUserData");
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}
}  // namespace FMOD

// Passes the request to the current output, whose Render decides whether and how frames are made.
// The system must be initialised, unlike for the two kept-frames functions below.
FMOD_RESULT AudioKitRenderFrames(FMOD::System* system, unsigned int frames)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* impl = Impl(system);
    if (!impl->initialized.load())
        return FMOD_ERR_UNINITIALIZED;
    return impl->output != nullptr ? impl->output->Render(frames) : FMOD_ERR_UNSUPPORTED;
}

FMOD_RESULT AudioKitGetKeptFrames(FMOD::System* system, const float** samples, unsigned int* frames, int* channels)
{
    if (system == nullptr || samples == nullptr || frames == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* impl = Impl(system);
    // Tests for an output and not for the initialised flag, so the call still reaches the output
    // after close(), which leaves that object in place. Channels may be null here, as it is passed
    // on unchecked.
    if (impl->output == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    return impl->output->KeptFrames(samples, frames, channels);
}

FMOD_RESULT AudioKitClearKeptFrames(FMOD::System* system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* impl = Impl(system);
    // Without an output there is nothing to clear, and the result is FMOD_ERR_UNINITIALIZED.
    return impl->output != nullptr ? impl->output->ClearKeptFrames() : FMOD_ERR_UNINITIALIZED;
}

FMOD_RESULT AudioKitKeepNoSoundFrames(FMOD::System* system, unsigned int maxFrames)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* impl = Impl(system);
    // Refused while running, because the step below destroys the output that would be in use.
    if (impl->initialized.load())
        return FMOD_ERR_INITIALIZED;
    impl->keepNoSoundFrames = maxFrames;
    // The output is made again with the new figure at the next use.
    if (impl->output != nullptr && impl->output->Type() == FMOD_OUTPUTTYPE_NOSOUND)
    {
        DestroyOutput(impl->output);
        // Cleared so that ResolveOutput builds a new output instead of reading the destroyed one.
        // Other output types are left alone, since the limit does not concern them.
        impl->output = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT AudioKitSetNoSoundStepped(FMOD::System* system, bool stepped)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* impl = Impl(system);
    // Stored on the system as well as passed to an existing no-sound output, so the choice is on
    // record whether or not the output has been made. Unlike the frame limit, it can be changed
    // while the system runs.
    impl->noSoundStepped = stepped;
    if (impl->output != nullptr && impl->output->Type() == FMOD_OUTPUTTYPE_NOSOUND)
        impl->output->SetStepped(stepped);
    return FMOD_OK;
}
