/*
 * Builds a sample bank in memory from a description. Each sample is encoded with the description's
 * one codec into a buffer of its own; then a packed header word and its optional chunks go to a
 * shared table and the encoded bytes to a shared data block. The fixed header is put together
 * last, since it holds the sizes of table, names and data and a hash over all three. The encoders
 * append to the vectors they are handed, and one failure makes the whole result empty.
 */
#include "Tools/DataBuilder/SampleBankWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include "Kits/Audio/AudioKitCodecs.h"

namespace
{
// A rate's index here is the 4-bit frequency code of the sample header word, so the order is part
// of the format: 44100 is code 8.
const int kBankRates[11] = {4000, 8000, 11000, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The chunk's leading word keeps `more` in bit 0, the payload size in the 24 bits above it and the
// type from bit 25. A last frequency chunk (type 2, 4 bytes) gives 8 + 0x04000000 = 0x04000008.
void PutChunk(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& payload, bool more)
{
    PutWord(out, (more ? 1u : 0u) | (static_cast<uint32_t>(payload.size()) << 1) | (type << 25));
    out.insert(out.end(), payload.begin(), payload.end());
}

// XORs each byte in before multiplying, the FNV-1a order. Passing an earlier result as `hash`
// continues it, so several blocks hash as if joined, and an empty block changes nothing.
uint32_t Fnv32(const uint8_t* bytes, size_t size, uint32_t hash = 2166136261u)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

bool Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

// One MPEG stream of one or two channels.
bool EncodeMpegStream(const std::vector<int16_t>& samples, int channels, int frequency, int bitrate,
                      std::vector<uint8_t>& out, std::string* error)
{
    lame_global_flags* lame = lame_init();
    if (lame == nullptr)
        return Fail(error, "the MPEG encoder could not start");
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, frequency);
    // Without an explicit output rate LAME may pick a lower one to suit the bitrate, and the
    // stream would no longer match the frequency in the sample header.
    lame_set_out_samplerate(lame, frequency);
    lame_set_brate(lame, bitrate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    // The tag would put an extra frame without audio at the head of the stream.
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return Fail(error, "the MPEG encoder refused the sample's format");
    }
    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    // LAME's worst case is 1.25 bytes per frame plus 7200; the rest is headroom. For 44100 frames
    // that is 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> buffer(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written;
    if (channels == 2)
        written = lame_encode_buffer_interleaved(lame, const_cast<short*>(samples.data()), frames, buffer.data(),
                                                 static_cast<int>(buffer.size()));
    else
        written = lame_encode_buffer(lame, samples.data(), samples.data(), frames, buffer.data(),
                                     static_cast<int>(buffer.size()));
    if (written < 0)
    {
        lame_close(lame);
        return Fail(error, "the MPEG encoder failed");
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    // The encoder still holds back audio, which the flush pads out to whole frames. It can
    // overwrite the buffer from the start because the first batch has already been copied to
    // `out`.
    written = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    lame_close(lame);
    if (written < 0)
        return Fail(error, "the MPEG encoder failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    return true;
}

// An MPEG sample: one stream for one or two channels; for more, one stream
// per channel pair (the last mono when the count is odd), their frames
// interleaved one frame per group per frame period (AudioKitCodecs.h).
bool EncodeMpeg(const SampleBankSample& sample, int bitrate, std::vector<uint8_t>& out, std::string* error)
{
    if (sample.channels <= 2)
        return EncodeMpegStream(sample.frames, sample.channels, sample.frequency, bitrate, out, error);
    const size_t channels = static_cast<size_t>(sample.channels);
    const size_t frameCount = sample.frames.size() / channels;
    const int groupCount = AudioKitMpegGroupCount(sample.channels);
    std::vector<std::vector<uint8_t>> streams(static_cast<size_t>(groupCount));
    std::vector<std::vector<std::pair<size_t, size_t>>> frames(static_cast<size_t>(groupCount));  // offset, length
    for (int g = 0; g < groupCount; ++g)
    {
        const int groupChannels = AudioKitMpegGroupChannels(sample.channels, g);
        std::vector<int16_t> groupSamples(frameCount * static_cast<size_t>(groupChannels));
        // Group g takes its channels from 2g on. With six channels, the second value of group 1 in
        // frame 10 moves from 10 * 6 + 3 = 63 to 10 * 2 + 1 = 21.
        for (size_t f = 0; f < frameCount; ++f)
            for (int c = 0; c < groupChannels; ++c)
                groupSamples[f * groupChannels + c] = sample.frames[f * channels + static_cast<size_t>(2 * g + c)];
        std::vector<uint8_t>& stream = streams[static_cast<size_t>(g)];
        if (!EncodeMpegStream(groupSamples, groupChannels, sample.frequency, bitrate, stream, error))
            return false;
        // Split the stream into its frames by their headers.
        for (size_t at = 0; at < stream.size();)
        {
            int frameChannels = 0;
            const size_t length =
                AudioKitMpegFrameBytes(stream.data() + at, stream.size() - at, &frameChannels, nullptr, nullptr);
            // A length of 0 would leave `at` where it is, and the loop would never end.
            if (length == 0 || frameChannels != groupChannels)
                return Fail(error, "the MPEG encoder wrote something other than whole frames");
            frames[static_cast<size_t>(g)].push_back({at, length});
            at += length;
        }
        // The interleaving below indexes each group with the frame numbers of group 0, so the
        // counts have to agree.
        if (frames[static_cast<size_t>(g)].size() != frames[0].size())
            return Fail(error, "the MPEG channel groups came out with different frame counts");
    }
    for (size_t k = 0; k < frames[0].size(); ++k)
        for (size_t g = 0; g < streams.size(); ++g)
        {
            const auto& frame = frames[g][k];
            out.insert(out.end(), streams[g].begin() + static_cast<long>(frame.first),
                       streams[g].begin() + static_cast<long>(frame.first + frame.second));
        }
    return true;
}

// Finds the smallest e with 2^e >= size, which for Vorbis block sizes, being powers of two, is the
// exact logarithm: 256 gives 8 and 2048 gives 11.
int Exponent(long size)
{
    int e = 0;
    while ((1L << e) < size)
        ++e;
    return e;
}

// Vorbis packets as the kit reads them, and the sample's Vorbis chunk.
bool EncodeVorbis(const SampleBankSample& sample, float quality, std::vector<uint8_t>& data,
                  std::vector<uint8_t>& chunk, std::string* error)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sample.channels, sample.frequency, quality) != 0)
    {
        vorbis_info_clear(&info);
        return Fail(error, "the Vorbis encoder refused the sample's format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_packet identification, commentPacket, setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &commentPacket, &setup);
    const uint32_t exponents = static_cast<uint32_t>(Exponent(vorbis_info_blocksize(&info, 0))) |
                               (static_cast<uint32_t>(Exponent(vorbis_info_blocksize(&info, 1))) << 4);
    // Copied because the packet's memory belongs to the encoder state, which is cleared before the
    // chunk is written.
    const std::vector<uint8_t> setupBytes(setup.packet, setup.packet + setup.bytes);

    std::vector<uint8_t> seekTable;
    bool ok = true;
    const size_t channels = static_cast<size_t>(sample.channels);
    const size_t frames = sample.frames.size() / channels;
    int64_t lastGranule = 0;
    uint32_t nextSecond = 1;
    // Takes finished blocks through analysis and bitrate management and stores the packets that
    // come out. A record is the packet length (4 bytes), the granule position (8), eight zero
    // bytes and the packet itself.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                if (packet.bytes > 6144)
                {
                    // An overlong packet is left out and `ok` cleared; the sample loop then stops
                    // and the function fails, so the gap never reaches a bank.
                    ok = Fail(error, "a Vorbis packet is longer than 6144 bytes");
                    continue;
                }
                const uint32_t offset = static_cast<uint32_t>(data.size());
                // A seek entry for every whole second: the packet holding it.
                while (packet.granulepos >= static_cast<int64_t>(nextSecond) * sample.frequency && lastGranule > 0)
                {
                    // `lastGranule` is where the previous packet ended, hence the first frame this
                    // packet yields. At 44100 Hz, a packet ending at 44480 after one ending at
                    // 43456 makes the entry for second 1: 43456 and this record's offset in the
                    // sample's data.
                    PutWord(seekTable, static_cast<uint32_t>(lastGranule));
                    PutWord(seekTable, offset);
                    ++nextSecond;
                }
                PutWord(data, static_cast<uint32_t>(packet.bytes));
                for (int i = 0; i < 8; ++i)
                    data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(packet.granulepos) >> (8 * i)));
                data.insert(data.end(), 8, 0);
                data.insert(data.end(), packet.packet, packet.packet + packet.bytes);
                if (packet.granulepos > 0)
                    lastGranule = packet.granulepos;
            }
        }
    };
    const size_t step = 1024;
    for (size_t at = 0; at < frames && ok; at += step)
    {
        const size_t n = std::min(step, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t f = 0; f < n; ++f)
            for (size_t c = 0; c < channels; ++c)
                buffer[c][f] = sample.frames[(at + f) * channels + c] / 32768.0f;
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // A count of 0 marks the end of the input, without which the encoder would keep its last
    // frames to itself.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    // The block goes before the state, and the info last, since the state refers to it.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (!ok)
        return false;
    PutWord(chunk, exponents);
    PutWord(chunk, Fnv32(setupBytes.data(), setupBytes.size()));
    PutWord(chunk, static_cast<uint32_t>(seekTable.size()));
    PutWord(chunk, static_cast<uint32_t>(setupBytes.size()));
    chunk.insert(chunk.end(), seekTable.begin(), seekTable.end());
    chunk.insert(chunk.end(), setupBytes.begin(), setupBytes.end());
    return true;
}
}  // namespace

// A description without samples still gives the 60-byte header, so an empty result always means
// failure.
std::vector<uint8_t> WriteSampleBank(const SampleBankDesc& desc, std::string* error)
{
    std::vector<uint8_t> table, names, data;
    std::vector<uint8_t> nameTexts;
    for (size_t i = 0; i < desc.samples.size(); ++i)
    {
        const SampleBankSample& sample = desc.samples[i];
        if (sample.channels < 1 || sample.channels > 16 || sample.frequency < 1 || sample.frames.empty() ||
            sample.frames.size() % static_cast<size_t>(sample.channels) != 0)
        {
            Fail(error, "sample " + std::to_string(i) + " has no frames or a bad format");
            return {};
        }
        // Offsets are stored in units of 32 bytes, so the padding goes in before the offset is
        // taken: 100 bytes of data grow to 128 and the sample starts at unit 4.
        while (data.size() % 32 != 0)
            data.push_back(0);
        const uint32_t frames = static_cast<uint32_t>(sample.frames.size() / static_cast<size_t>(sample.channels));
        const uint64_t offsetUnits = data.size() / 32;
        std::vector<uint8_t> sampleData, vorbisChunk;
        bool ok = true;
        switch (desc.codec)
        {
        case SampleBankCodec::Pcm16:
            for (int16_t v : sample.frames)
            {
                sampleData.push_back(static_cast<uint8_t>(v));
                sampleData.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            }
            break;
        case SampleBankCodec::ImaAdpcm:
            sampleData.resize(AudioKitImaAdpcmBytes(frames, sample.channels));
            AudioKitEncodeImaAdpcm(sample.frames.data(), frames, sample.channels, sampleData.data());
            break;
        case SampleBankCodec::Mpeg: ok = EncodeMpeg(sample, desc.mpegBitrate, sampleData, error); break;
        case SampleBankCodec::Vorbis: ok = EncodeVorbis(sample, desc.vorbisQuality, sampleData, vorbisChunk, error); break;
        }
        if (!ok)
            return {};

        // The header word, then the chunks the word cannot say.
        const int* rate = std::find(kBankRates, kBankRates + 11, sample.frequency);
        // A rate outside the list is given code 8 as a filler; the frequency chunk below carries
        // the true value.
        const uint32_t frequencyCode = rate != kBankRates + 11 ? static_cast<uint32_t>(rate - kBankRates) : 8;
        uint32_t channelCode = 0;
        switch (sample.channels)
        {
        case 2: channelCode = 1; break;
        case 6: channelCode = 2; break;
        case 8: channelCode = 3; break;
        default: break;
        }
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> chunks;
        if (rate == kBankRates + 11)
        {
            std::vector<uint8_t> payload;
            PutWord(payload, static_cast<uint32_t>(sample.frequency));
            chunks.push_back({2, payload});
        }
        if (sample.channels != 1 && channelCode == 0)
            chunks.push_back({1, {static_cast<uint8_t>(sample.channels)}});
        if (sample.hasLoop)
        {
            std::vector<uint8_t> payload;
            PutWord(payload, sample.loopStart);
            PutWord(payload, sample.loopEnd);
            chunks.push_back({3, payload});
        }
        if (sample.channelLayout >= 0)
            chunks.push_back({8, {static_cast<uint8_t>(sample.channelLayout)}});
        if (!vorbisChunk.empty())
            chunks.push_back({11, vorbisChunk});
        // From bit 0 up: chunks follow (1 bit), frequency (4), channels (2), offset (27), frames
        // (30). A stereo sample at 44100 Hz without chunks, at unit 2 and 1000 frames long, gives
        // 16 + 32 + 256 = 304 in the low half and 1000 << 2 = 4000 in the high half.
        const uint64_t word = (chunks.empty() ? 0u : 1u) | (static_cast<uint64_t>(frequencyCode) << 1) |
                              (static_cast<uint64_t>(channelCode) << 5) | (offsetUnits << 7) |
                              (static_cast<uint64_t>(frames) << 34);
        PutWord(table, static_cast<uint32_t>(word));
        PutWord(table, static_cast<uint32_t>(word >> 32));
        for (size_t c = 0; c < chunks.size(); ++c)
            PutChunk(table, chunks[c].first, chunks[c].second, c + 1 < chunks.size());
        data.insert(data.end(), sampleData.begin(), sampleData.end());
    }
    if (desc.writeNames)
    {
        for (const SampleBankSample& sample : desc.samples)
        {
            // Offsets count from the start of the name table, so they include the offsets
            // themselves. For samples named "hit" and "loop" they are 8 and 12.
            PutWord(names, static_cast<uint32_t>(desc.samples.size() * 4 + nameTexts.size()));
            nameTexts.insert(nameTexts.end(), sample.name.begin(), sample.name.end());
            nameTexts.push_back(0);
        }
        names.insert(names.end(), nameTexts.begin(), nameTexts.end());
    }
    std::vector<uint8_t> out = {'F', 'S', 'B', '5'};
    PutWord(out, 1);
    PutWord(out, static_cast<uint32_t>(desc.samples.size()));
    PutWord(out, static_cast<uint32_t>(table.size()));
    PutWord(out, static_cast<uint32_t>(names.size()));
    PutWord(out, static_cast<uint32_t>(data.size()));
    PutWord(out, static_cast<uint32_t>(desc.codec));
    PutWord(out, 0);  // Vorbis setups are carried
    PutWord(out, 0);  // flags
    out.insert(out.end(), 8, 0);
    // The bank's hash: of its tables and data, never all zero.
    uint32_t hash = Fnv32(table.data(), table.size());
    hash = Fnv32(names.data(), names.size(), hash);
    hash = Fnv32(data.data(), data.size(), hash);
    // All four words derive from the one 32-bit hash; setting bit 0 keeps each of them from being
    // zero.
    for (uint32_t i = 0; i < 4; ++i)
        PutWord(out, (hash ^ (0x9E3779B9u * (i + 1))) | 1u);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), names.begin(), names.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
