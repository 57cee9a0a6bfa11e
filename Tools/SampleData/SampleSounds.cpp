/*
 * Synthesises five short stereo tones, encodes each as a sample bank, packs the banks into one
 * resource file and makes audio clips that point at their ranges in it. MakeSampleSounds runs the
 * steps in order: all banks are encoded and checked before the file is opened, and clips are made
 * only once the file has been written in full. The clips carry no samples themselves, so their
 * offsets and sizes have to match the packed bytes exactly.
 */
#include "Tools/SampleData/SampleSounds.h"

#include <cstdio>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Files/FileAccessor.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

namespace
{
constexpr double kSoundPi = 3.14159265358979323846;

// A stereo tone of `frames` frames, faded in and out over 5 ms.
std::vector<int16_t> ToneFrames(double hz, int frames, double amplitude)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    // 44100 / 200 is 220 frames in whole numbers. The shortest tone, the button click, has 2205
    // frames, so the two fades do not meet.
    const int fade = kSampleSoundFrequency / 200;
    for (int i = 0; i < frames; ++i)
    {
        // From its first frame to its last every frame sounds.
        double gain = 1.0;
        // Counting from i + 1 keeps the first gain at 1/220 instead of 0. As a cosine starts at
        // its peak, the chime's first sample is 12000 / 220, rounded to 55. The last frame has the
        // same gain.
        if (i < fade)
            gain = static_cast<double>(i + 1) / fade;
        else if (frames - i < fade)
            gain = static_cast<double>(frames - i) / fade;
        const double value = amplitude * gain * PortableCos(2.0 * kSoundPi * hz * i / kSampleSoundFrequency);
        // The cast cuts towards zero, so half a unit is added away from zero first to round to the
        // nearest value: -2.7 becomes -3.2 and then -3.
        const int16_t sample = static_cast<int16_t>(value < 0.0 ? value - 0.5 : value + 0.5);
        out[static_cast<size_t>(i) * 2] = sample;
        out[static_cast<size_t>(i) * 2 + 1] = sample;
    }
    return out;
}

// An empty result means failure, already reported on standard error. The frames must be
// interleaved stereo, as the channel count is fixed at 2.
std::vector<uint8_t> WriteBank(const char* name, SampleBankCodec codec, const std::vector<int16_t>& frames)
{
    SampleBankDesc desc;
    desc.codec = codec;
    SampleBankSample sample;
    sample.name = name;
    sample.channels = 2;
    sample.frequency = kSampleSoundFrequency;
    sample.frames = frames;
    desc.samples.push_back(sample);
    std::string error;
    std::vector<uint8_t> bank = WriteSampleBank(desc, &error);
    if (bank.empty())
        std::fprintf(stderr, "SampleData: the sample bank of %s cannot be written: %s\n", name, error.c_str());
    return bank;
}

// frames counts stereo frames, not single samples: 22050 give a length of 0.5 s. offset and size
// cover the bank alone, without the padding before it.
AudioClip* MakeClip(const char* name, const std::string& resourceName, uint64_t offset, uint64_t size,
                    int frames, int32_t compression)
{
    AudioClip* clip = static_cast<AudioClip*>(
        ClassRegistry::CreateObject(CLASS_AudioClip, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (clip == nullptr)
        return nullptr;
    clip->SetName(name);
    clip->m_LoadType = 0;
    clip->m_Channels = 2;
    clip->m_Frequency = kSampleSoundFrequency;
    clip->m_BitsPerSample = 16;
    clip->m_Length = static_cast<float>(frames) / static_cast<float>(kSampleSoundFrequency);
    clip->m_PreloadAudioData = true;
    clip->m_Resource.m_Source = resourceName.c_str();
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = size;
    clip->m_CompressionFormat = compression;
    return clip;
}
}  // namespace

const std::vector<int16_t>& SampleChimeFrames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<int16_t> frames = ToneFrames(kSampleChimeHz, kSampleChimeFrames, 12000.0);
    return frames;
}

// Pointers already in out are dropped without deleting their clips. If making a clip fails after
// the file is written, the clips that were made stay in out for the caller.
bool MakeSampleSounds(const std::string& path, const std::string& resourceName, SampleSoundClips& out)
{
    out = SampleSoundClips();
    // Two seconds are 88200 frames, which hold exactly 880 periods at 440 Hz. The frame after the
    // last would be the sine's 0 again, the value of the first; another pitch or length must keep
    // the periods whole.
    const int loopFrames = kSampleSoundFrequency * 2;
    // A whole number of periods, so that the loop joins without a click:
    // no fade on the loop.
    std::vector<int16_t> loopSamples(static_cast<size_t>(loopFrames) * 2);
    for (int i = 0; i < loopFrames; ++i)
    {
        const double value = 8000.0 * PortableSin(2.0 * kSoundPi * kSampleLoopHz * i / kSampleSoundFrequency);
        const int16_t sample = static_cast<int16_t>(value < 0.0 ? value - 0.5 : value + 0.5);
        loopSamples[static_cast<size_t>(i) * 2] = sample;
        loopSamples[static_cast<size_t>(i) * 2 + 1] = sample;
    }
    const std::vector<uint8_t> chimeBank = WriteBank("Chime", SampleBankCodec::Pcm16, SampleChimeFrames());
    const std::vector<uint8_t> loopBank = WriteBank("LevelLoop", SampleBankCodec::Vorbis, loopSamples);
    struct Effect
    {
        const char* name;
        double hz;
        int frames;
        AudioClip** clip;
    };
    // effects, effectBanks and effectOffsets run in parallel, so one index picks an effect's name,
    // bytes and offset. The last member points into out, where the finished clip is stored.
    const Effect effects[] = {{"GameStart", kSampleGameStartHz, kSampleGameStartFrames, &out.gameStart},
                              {"ButtonClick", kSampleButtonClickHz, kSampleButtonClickFrames, &out.buttonClick},
                              {"LevelStart", kSampleLevelStartHz, kSampleLevelStartFrames, &out.levelStart}};
    std::vector<std::vector<uint8_t>> effectBanks;
    for (const Effect& effect : effects)
        effectBanks.push_back(WriteBank(effect.name, SampleBankCodec::Pcm16, ToneFrames(effect.hz, effect.frames, 10000.0)));
    if (chimeBank.empty() || loopBank.empty())
        return false;
    for (const std::vector<uint8_t>& bank : effectBanks)
        if (bank.empty())
            return false;
    // Each bank starts on a 32-byte boundary after the one before.
    std::vector<uint8_t> bytes;
    const auto append = [&bytes](const std::vector<uint8_t>& bank) {
        // Rounds up to the next multiple of 32: after 100 bytes the offset is 128 and 28 zero
        // bytes fill the gap. An empty buffer gives 0, which is why the chime's offset can be
        // written as 0 below.
        const uint64_t offset = (bytes.size() + 31) & ~uint64_t(31);
        bytes.resize(static_cast<size_t>(offset), 0);
        bytes.insert(bytes.end(), bank.begin(), bank.end());
        return offset;
    };
    append(chimeBank);
    const uint64_t loopOffset = append(loopBank);
    std::vector<uint64_t> effectOffsets;
    for (const std::vector<uint8_t>& bank : effectBanks)
        effectOffsets.push_back(append(bank));
    bool ok = false;
    // True when the path starts with "mem:". Such paths go through the engine's file accessor, the
    // others through the C library.
    if (path.rfind("mem:", 0) == 0)
    {
        FileAccessor writer;
        uint64_t written = 0;
        ok = writer.Open(path.c_str(), kWritePermission) && writer.Write(bytes.size(), bytes.data(), &written) &&
             written == bytes.size();
        // Close stands before ok, so that it is called even after a failed write.
        ok = writer.Close() && ok;
    }
    else if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose writes out what is still buffered, so its failure counts as a failed write.
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok)
    {
        std::fprintf(stderr, "SampleData: the sample sounds cannot be written to %s\n", path.c_str());
        return false;
    }
    out.chime = MakeClip("Chime", resourceName, 0, chimeBank.size(), kSampleChimeFrames, 0);
    // Vorbis (compression format 1), decompressed when loaded.
    out.loop = MakeClip("LevelLoop", resourceName, loopOffset, loopBank.size(), loopFrames, 1);
    bool made = out.chime != nullptr && out.loop != nullptr;
    for (size_t i = 0; i < effectBanks.size(); ++i)
    {
        *effects[i].clip = MakeClip(effects[i].name, resourceName, effectOffsets[i], effectBanks[i].size(), effects[i].frames, 0);
        made = made && *effects[i].clip != nullptr;
    }
    return made;
}
