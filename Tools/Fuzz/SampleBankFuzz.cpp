// libFuzzer target for the audio kit's sample-bank reader and its decoders:
// the input's first byte picks how it is opened (bit 0: as a bank, else
// detected; bit 1: compressed samples; bit 2: low memory, no names; bit 3:
// a stream, decoded on its stream thread, waited for), the rest is the
// sound's bytes, opened from memory on a recording system. Each
// sub-sound of an opened bank is read a few blocks, played for a few mixed
// blocks, and checked: its loop lies inside its length, reads stop at its
// end.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes banks from the data builder's sample-bank writer (PCM, IMA ADPCM,
// MPEG, Vorbis, with loops and names, and a four-channel MPEG bank opened as
// a stream), then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitHooks.h"
#include "Tools/DataBuilder/SampleBankWriter.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
FMOD::System* s_System = nullptr;

void Prepare()
{
    FMOD::System_Create(&s_System);
    s_System->setOutput(FMOD_OUTPUTTYPE_RECORDING);
    s_System->setDSPBufferSize(256, 4);
    if (s_System->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
        Fail("the recording system did not start");
}

int WriteSeeds(const char* folder)
{
    const SampleBankCodec codecs[] = {SampleBankCodec::Pcm16, SampleBankCodec::ImaAdpcm, SampleBankCodec::Mpeg,
                                      SampleBankCodec::Vorbis};
    int written = 0;
    for (SampleBankCodec codec : codecs)
    {
        SampleBankDesc desc;
        desc.codec = codec;
        for (int i = 0; i < 2; ++i)
        {
            SampleBankSample sample;
            sample.name = "sample" + std::to_string(i);
            sample.channels = i + 1;
            sample.frequency = i == 0 ? 22050 : 44100;
            sample.frames.resize(static_cast<size_t>(2000) * sample.channels);
            for (size_t f = 0; f < sample.frames.size(); ++f)
                sample.frames[f] = static_cast<int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(f)));
            sample.hasLoop = i == 1;
            sample.loopStart = 100;
            sample.loopEnd = 1500;
            desc.samples.push_back(sample);
        }
        std::vector<uint8_t> bank = WriteSampleBank(desc);
        if (bank.empty())
            continue;
        bank.insert(bank.begin(), 1);
        written += WriteSeedFile(std::string(folder) + "/seed-codec" + std::to_string(static_cast<int>(codec)) + ".bin",
                                 bank) ? 1 : 0;
    }
    // MPEG of four channels: two stereo streams, their frames interleaved;
    // only a stream open takes it.
    SampleBankDesc surround;
    surround.codec = SampleBankCodec::Mpeg;
    SampleBankSample sample;
    sample.name = "surround";
    sample.channels = 4;
    sample.frequency = 22050;
    sample.frames.resize(static_cast<size_t>(2000) * 4);
    for (size_t f = 0; f < sample.frames.size(); ++f)
        sample.frames[f] = static_cast<int16_t>(8000.0 * std::sin(0.01 * static_cast<double>((f % 4) + 1) *
                                                                  static_cast<double>(f / 4)));
    surround.samples.push_back(sample);
    std::vector<uint8_t> bank = WriteSampleBank(surround);
    if (!bank.empty())
    {
        bank.insert(bank.begin(), 1 | 8);
        written += WriteSeedFile(std::string(folder) + "/seed-mpeg-stream.bin", bank) ? 1 : 0;
    }
    return written;
}

void Exercise(FMOD::Sound* sound)
{
    unsigned int length = 0, loopStart = 0, loopEnd = 0;
    if (sound->getLength(&length, FMOD_TIMEUNIT_PCM) != FMOD_OK)
        return;
    sound->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    if (length > 0 && (loopStart > loopEnd || loopEnd >= length))
        Fail("a loop outside its sample");
    int16_t buffer[4096];
    unsigned int total = 0;
    for (int block = 0; block < 4; ++block)
    {
        unsigned int read = 0;
        if (sound->readData(buffer, sizeof(buffer), &read) != FMOD_OK)
            break;
        total += read;
    }
    unsigned int bytes = 0;
    sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
    if (total > bytes)
        Fail("read past the sample's end");
    FMOD::Channel* channel = nullptr;
    if (s_System->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
    {
        channel->setFrequency(96000.0f);
        AudioKitRenderFrames(s_System, 1024);
        AudioKitClearKeptFrames(s_System);  // the recording output keeps every frame otherwise
        s_System->update();
        channel->stop();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(size - 1);
    info.suggestedsoundtype = (options & 1) != 0 ? FMOD_SOUND_TYPE_FSB : FMOD_SOUND_TYPE_UNKNOWN;
    info.numchannels = 1;
    info.defaultfrequency = 8000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_MODE mode = FMOD_OPENMEMORY;
    if ((options & 2) != 0)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    if ((options & 4) != 0)
        mode |= FMOD_LOWMEM;
    if ((options & 8) != 0)
        mode |= FMOD_CREATESTREAM;
    FMOD::Sound* sound = nullptr;
    if (s_System->createSound(reinterpret_cast<const char*>(data + 1), mode, &info, &sound) != FMOD_OK)
        return 0;
    // A stream's samples are decoded on its stream thread: wait for them,
    // so that a run depends on the input alone.
    unsigned int percent = 0;
    while ((mode & FMOD_CREATESTREAM) != 0 && sound->getOpenState(nullptr, &percent, nullptr, nullptr) == FMOD_OK &&
           percent < 100)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    int count = 0;
    sound->getNumSubSounds(&count);
    for (int i = 0; i < count && i < 16; ++i)
    {
        FMOD::Sound* sub = nullptr;
        if (sound->getSubSound(i, &sub) == FMOD_OK)
            Exercise(sub);
    }
    if (count == 0)
        Exercise(sound);
    sound->release();
    return 0;
}
