#pragma once

// The kit's own sample codecs, shared with the tools that write sample
// banks: IMA ADPCM in blocks of 36 bytes per channel holding 64 frames (a
// 16-bit predictor, a step index, a spare byte, then 64 four-bit codes, low
// nibble first). With one or two channels the channel blocks of a block
// period follow each other; with more they are interleaved by 16-bit words.

#include <cstddef>
#include <cstdint>

enum : unsigned int
{
    kAudioKitAdpcmBlockBytes = 36,
    kAudioKitAdpcmBlockFrames = 64,
};

// Bytes the coded form of `frames` frames of `channels` channels takes.
size_t AudioKitImaAdpcmBytes(unsigned int frames, int channels);
// Codes interleaved 16-bit frames into `out` (AudioKitImaAdpcmBytes long).
void AudioKitEncodeImaAdpcm(const int16_t* frames, unsigned int frameCount, int channels, uint8_t* out);
// Decodes into interleaved 16-bit frames; false when `bytes` is too short.
bool AudioKitDecodeImaAdpcm(const uint8_t* data, size_t bytes, unsigned int frameCount, int channels,
                            int16_t* out);
