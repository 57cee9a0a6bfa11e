// SampleBankWriter: writes sample banks (the bytes an audio clip's resource
// range holds; the audio kit reads them): a 60-byte header, one sample header
// per sample with its chunks (frequency, channel count, loop, channel layout,
// Vorbis setup), the name table and the sample data, each sample's data
// starting on a 32-byte boundary. Codecs: 16-bit PCM, the kit's IMA ADPCM,
// MPEG audio through LAME (a sample of more than two channels as one stream
// per channel pair, their frames interleaved as AudioKitCodecs.h describes;
// the kit plays those only as streams) and Vorbis through libvorbisenc (the
// setup header carried in each sample's Vorbis chunk).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SampleBankCodec : uint32_t
{
    Pcm16 = 2,
    ImaAdpcm = 7,
    Mpeg = 11,
    Vorbis = 15,
};

struct SampleBankSample
{
    std::string name;
    int channels = 1;
    int frequency = 44100;
    std::vector<int16_t> frames;  // interleaved
    bool hasLoop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int channelLayout = -1;  // the layout chunk's code; -1 writes none
};

struct SampleBankDesc
{
    SampleBankCodec codec = SampleBankCodec::Pcm16;
    std::vector<SampleBankSample> samples;
    bool writeNames = true;
    int mpegBitrate = 128;        // kbit/s
    float vorbisQuality = 0.5f;   // -0.1 to 1
};

// The bank's bytes; empty with `error` set when a sample cannot be written
// (no frames, a channel count the codec does not take, an encoder failure).
std::vector<uint8_t> WriteSampleBank(const SampleBankDesc& desc, std::string* error = nullptr);
