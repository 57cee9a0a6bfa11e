#pragma once

// The kit's own sample codecs, shared with the tools that write sample
// banks: IMA ADPCM in blocks of 36 bytes per channel holding 64 frames (a
// 16-bit predictor, a step index, a spare byte, then 64 four-bit codes, low
// nibble first). With one or two channels the channel blocks of a block
// period follow each other; with more they are interleaved by 16-bit words.
//
// MPEG samples of more than two channels: the channels are grouped into
// stereo pairs in order (0-1, 2-3, ...), the last group mono when the count
// is odd; each group is an MPEG stream of its own (every frame with the
// same sample rate, stereo or mono as its group), and the streams' frames
// are interleaved one frame per group per frame period: group 0's first
// frame, group 1's first frame, ..., then every group's second frame, and
// so on. Each frame is delimited by its own header, so a reader splits the
// streams again by walking the headers. A header that is not a frame, or
// one that disagrees with its group, ends the sample there.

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

// One MPEG audio frame's header at `bytes`: the frame's length in bytes
// (header included), or 0 when the four bytes are not a frame header this
// kit reads (no sync, a reserved field, free-format bit rate) or `available`
// does not hold the whole frame. Fills channels (1 or 2), sample rate and
// frames per frame when not null.
size_t AudioKitMpegFrameBytes(const uint8_t* bytes, size_t available, int* channels, int* rate, int* frames);
// The groups the channels of a many-channel MPEG sample form: their count,
// and the channel count of group `g`, whose first channel is 2 * g.
inline int AudioKitMpegGroupCount(int channels) { return (channels + 1) / 2; }
inline int AudioKitMpegGroupChannels(int channels, int g) { return 2 * g + 1 < channels ? 2 : 1; }
