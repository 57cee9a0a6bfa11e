// The SDL2 output of the windowed host: SDL's playback devices are the
// drivers. The device plays 32-bit float samples at the mix's rate and
// channel count (SDL converts when the device wants another format), and
// its callback, on SDL's audio thread, pulls the mix block by block. SDL
// reports devices coming and going as events; an event watch notes them so
// that the next System::update tells the engine.

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace audiokit
{
namespace
{
const Uint32 kSdlAudioInit = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

FMOD_SPEAKERMODE SpeakerModeForChannels(int channels)
{
    switch (channels)
    {
    case 1: return FMOD_SPEAKERMODE_MONO;
    case 4: return FMOD_SPEAKERMODE_QUAD;
    case 5: return FMOD_SPEAKERMODE_SURROUND;
    case 6: return FMOD_SPEAKERMODE_5POINT1;
    case 8: return FMOD_SPEAKERMODE_7POINT1;
    default: return FMOD_SPEAKERMODE_STEREO;
    }
}

class SdlOutput : public AudioOutput
{
public:
    explicit SdlOutput(SystemImpl* system) : AudioOutput(system)
    {
        m_Started = SDL_InitSubSystem(kSdlAudioInit) == 0;
        if (!m_Started)
        {
            LogFormat(kLogModeWarning, 0, "Audio kit: SDL audio could not start (%s)", SDL_GetError());
            return;
        }
        SDL_AddEventWatch(&SdlOutput::Watch, this);
    }

    ~SdlOutput() override
    {
        Stop();
        if (!m_Started)
            return;
        SDL_DelEventWatch(&SdlOutput::Watch, this);
        SDL_QuitSubSystem(kSdlAudioInit);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

    FMOD_OUTPUTTYPE Type() const override { return FMOD_OUTPUTTYPE_SDL; }

    int NumDrivers() override
    {
        if (!m_Started)
            return 0;
        const int count = SDL_GetNumAudioDevices(0);
        // A driver that lists no devices (SDL's dummy driver, for one)
        // still opens its default device: that one is the only driver.
        return count > 0 ? count : 1;
    }

    bool DriverName(int id, char* name, int nameLength) override
    {
        if (!m_Started || name == nullptr || nameLength <= 0)
            return false;
        const char* device = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(id, 0) : nullptr;
        char fallback[64];
        if (device == nullptr)
        {
            const char* driver = SDL_GetCurrentAudioDriver();
            std::snprintf(fallback, sizeof(fallback), "Default output (%s)", driver != nullptr ? driver : "SDL");
            device = fallback;
        }
        std::strncpy(name, device, static_cast<size_t>(nameLength) - 1);
        name[nameLength - 1] = '\0';
        return true;
    }

    void DriverCaps(int id, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* speakerMode) override
    {
        SDL_AudioSpec spec = {};
        const bool known = m_Started && SDL_GetNumAudioDevices(0) > 0 && SDL_GetAudioDeviceSpec(id, 0, &spec) == 0;
        const int channels = known && spec.channels > 0 ? spec.channels : 2;
        if (caps != nullptr)
            *caps = FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT | (channels > 2 ? static_cast<FMOD_CAPS>(FMOD_CAPS_OUTPUT_MULTICHANNEL) : FMOD_CAPS(0));
        if (rate != nullptr)
            *rate = known && spec.freq > 0 ? spec.freq : 48000;
        if (speakerMode != nullptr)
            *speakerMode = SpeakerModeForChannels(channels);
    }

    FMOD_RESULT Start(int driver, const OutputFormat& format) override
    {
        if (!m_Started)
            return FMOD_ERR_OUTPUT_INIT;
        Stop();
        m_Channels = format.channels;
        SDL_AudioSpec wanted = {};
        wanted.freq = format.rate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = static_cast<Uint16>(format.blockFrames);
        wanted.callback = &SdlOutput::Pull;
        wanted.userdata = this;
        const char* device = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(driver, 0) : nullptr;
        SDL_AudioSpec obtained = {};
        // No changes allowed: SDL converts to whatever the device plays, so
        // the callback always sees the mix's own format.
        m_Device = SDL_OpenAudioDevice(device, 0, &wanted, &obtained, 0);
        if (m_Device == 0)
        {
            LogFormat(kLogModeWarning, 0, "Audio kit: SDL could not open the audio device (%s)", SDL_GetError());
            return FMOD_ERR_OUTPUT_INIT;
        }
        // Devices listed while SDL started are not changes.
        m_DeviceListChanged.store(false);
        SDL_PauseAudioDevice(m_Device, 0);
        return FMOD_OK;
    }

    void Stop() override
    {
        if (m_Device == 0)
            return;
        // Returns once the callback has finished its last block.
        SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
    }

    bool TakeDeviceListChanged() override { return m_DeviceListChanged.exchange(false); }

private:
    static void SDLCALL Pull(void* user, Uint8* stream, int length)
    {
        SdlOutput* self = static_cast<SdlOutput*>(user);
        const unsigned int frames = static_cast<unsigned int>(length) / (sizeof(float) * self->m_Channels);
        std::memset(stream, 0, static_cast<size_t>(length));
        self->m_System->MixFrames(reinterpret_cast<float*>(stream), frames);
    }

    static int SDLCALL Watch(void* user, SDL_Event* event)
    {
        if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) &&
            event->adevice.iscapture == 0)
            static_cast<SdlOutput*>(user)->m_DeviceListChanged.store(true);
        return 1;
    }

    bool m_Started = false;
    SDL_AudioDeviceID m_Device = 0;
    int m_Channels = 2;
    std::atomic<bool> m_DeviceListChanged{false};
};
}  // namespace

AudioOutput* CreateSdlOutput(SystemImpl* system) { return New<SdlOutput>(FMOD_MEMORY_NORMAL, system); }
}  // namespace audiokit
