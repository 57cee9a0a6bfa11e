// Five seconds of a stereo 44.1 kHz tone written as a Vorbis and as an MPEG
// sample bank, opened through the audio kit (the bank read, its checks and
// the decode to 16-bit frames) against the bare library decoding the same
// packets to the same frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <mpg123.h>
#include <vorbis/codec.h>

#include "Kits/Audio/AudioKit.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

namespace
{
const int kDecodeRate = 44100;
// 220500 frames, which is 441000 samples for the two channels.
const int kDecodeFrames = kDecodeRate * 5;

// Encodes the tone on the first call for a codec and returns the cached bank afterwards. The
// callers fetch it before their timed loop, so encoding is not measured, and the reference stays
// valid because the vectors are static.
const std::vector<uint8_t>& Bank(SampleBankCodec codec)
{
    static std::vector<uint8_t> banks[2];
    std::vector<uint8_t>& bank = banks[codec == SampleBankCodec::Vorbis ? 0 : 1];
    if (bank.empty())
    {
        SampleBankDesc desc;
        desc.codec = codec;
        SampleBankSample sample;
        sample.channels = 2;
        sample.frequency = kDecodeRate;
        sample.frames.resize(static_cast<size_t>(kDecodeFrames) * 2);
        for (int f = 0; f < kDecodeFrames; ++f)
        {
            // 440 Hz on the left and 660 Hz on the right, so the channels differ; the peak of 9000
            // stays well inside 16 bits.
            sample.frames[2 * f] = static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 440.0 * f / kDecodeRate));
            sample.frames[2 * f + 1] = static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * 660.0 * f / kDecodeRate));
        }
        desc.samples.push_back(sample);
        bank = WriteSampleBank(desc);
    }
    return bank;
}

// Reads a little-endian 32-bit word at any alignment: bytes 10 02 00 00 (hex) give 0x210, or 528.
// The top byte is widened first because shifting a value of 128 or more by 24 would not fit an
// int.
uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The sample data follows the 60 fixed bytes and two blocks whose lengths are stored at offsets 12
// and 16. Lengths of 80 and 16 would put it at 156.
size_t DataStart(const std::vector<uint8_t>& bank) { return 60 + Word(&bank[12]) + Word(&bank[16]); }

// Times createSound, the sub-sound lookup and the release. The system is created and released
// outside the loop, so its cost stays out of the figure.
void OpenThroughKit(benchmark::State& state, SampleBankCodec codec)
{
    const std::vector<uint8_t>& bank = Bank(codec);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // The data is passed as a bare pointer, so its size has to travel in the extended info.
    info.length = static_cast<unsigned int>(bank.size());
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    for (auto _ : state)
    {
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(bank.data()), FMOD_OPENMEMORY, &info, &sound) != FMOD_OK)
        {
            state.SkipWithError("the bank did not open");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        FMOD::Sound* sample = nullptr;
        sound->getSubSound(0, &sample);
        benchmark::DoNotOptimize(sample);
        sound->release();
    }
    system->release();
    // Counted in frames, as in the bare decoders, so the items-per-second figures compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kDecodeFrames);
}

void BM_AudioKit_OpenVorbisBank5s(benchmark::State& state) { OpenThroughKit(state, SampleBankCodec::Vorbis); }
void BM_AudioKit_OpenMpegBank5s(benchmark::State& state) { OpenThroughKit(state, SampleBankCodec::Mpeg); }

// Decodes the bank's packets with libvorbis alone. The library wants three header packets first,
// so the identification and comment headers are rebuilt here and the setup header is copied from
// the bank.
void BM_BareVorbis_DecodeSamePackets5s(benchmark::State& state)
{
    const std::vector<uint8_t>& bank = Bank(SampleBankCodec::Vorbis);
    // The sample's Vorbis chunk follows its 8-byte header word (the only
    // chunk: 44.1 kHz stereo needs no other).
    const uint8_t* chunk = &bank[60 + 8 + 4];
    // The chunk holds the block size exponents in its first word, the length of a table to skip at
    // offset 8 and the setup header's length at 12; the setup header itself comes after the 16
    // bytes and that table.
    const uint32_t exponents = Word(chunk);
    const uint32_t seekSize = Word(chunk + 8);
    const uint32_t setupLength = Word(chunk + 12);
    std::vector<unsigned char> setup(chunk + 16 + seekSize, chunk + 16 + seekSize + setupLength);
    // Vorbis identification header: type and magic, version 0, channels at byte 11, the rate in
    // little-endian order at 12 and bitrates left at 0. A rate of 44100 (0xAC44) is stored as 44
    // AC 00 00.
    unsigned char identification[30] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    identification[11] = 2;
    for (int i = 0; i < 4; ++i)
        identification[12 + i] = static_cast<unsigned char>(static_cast<uint32_t>(kDecodeRate) >> (8 * i));
    // Short block exponent in the low four bits, long one in the high four: 0xB8 means blocks of
    // 256 and 2048 samples.
    identification[28] = static_cast<unsigned char>((exponents & 15) | (((exponents >> 4) & 15) << 4));
    // The framing bit, without which libvorbis rejects the header.
    identification[29] = 1;
    // An empty comment header: no vendor text, no comments, then the framing bit.
    unsigned char comment[16] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const size_t start = DataStart(bank);
    std::vector<int16_t> out(static_cast<size_t>(kDecodeFrames) * 2);
    for (auto _ : state)
    {
        vorbis_info vi;
        vorbis_comment vc;
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
        ogg_packet packet = {};
        packet.packet = identification;
        packet.bytes = sizeof(identification);
        // libvorbis takes the identification header only from a packet marked as the beginning of
        // the stream; the mark is cleared for the two after it.
        packet.b_o_s = 1;
        vorbis_synthesis_headerin(&vi, &vc, &packet);
        packet.b_o_s = 0;
        packet.packet = comment;
        packet.bytes = sizeof(comment);
        vorbis_synthesis_headerin(&vi, &vc, &packet);
        packet.packet = setup.data();
        packet.bytes = static_cast<long>(setup.size());
        vorbis_synthesis_headerin(&vi, &vc, &packet);
        vorbis_dsp_state vd;
        vorbis_block vb;
        vorbis_synthesis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        size_t cursor = start;
        size_t produced = 0;
        // Each packet has a 20-byte prefix that starts with its length. The loop ends when no
        // whole prefix is left or all the frames are out.
        while (cursor + 20 <= bank.size() && produced < static_cast<size_t>(kDecodeFrames))
        {
            const uint32_t length = Word(&bank[cursor]);
            cursor += 20;
            packet.packet = const_cast<unsigned char*>(&bank[cursor]);
            packet.bytes = length;
            cursor += length;
            // A packet that fails to decode is skipped and the loop goes on with the next one.
            if (vorbis_synthesis(&vb, &packet) == 0)
                vorbis_synthesis_blockin(&vd, &vb);
            float** pcm = nullptr;
            int ready = 0;
            // The first audio packet yields nothing, because Vorbis overlaps each block with the
            // one before it.
            while ((ready = vorbis_synthesis_pcmout(&vd, &pcm)) > 0)
            {
                // Cuts the last block to the room left in the buffer, while all of the ready
                // frames are still consumed below so the inner loop can end.
                const size_t take = std::min<size_t>(ready, kDecodeFrames - produced);
                // Clamping before scaling keeps the result within -32767 to 32767, so the
                // narrowing cannot wrap.
                for (size_t f = 0; f < take; ++f)
                    for (int c = 0; c < 2; ++c)
                        out[(produced + f) * 2 + c] = static_cast<int16_t>(
                            std::lrintf(std::min(std::max(pcm[c][f], -1.0f), 1.0f) * 32767.0f));
                produced += take;
                vorbis_synthesis_read(&vd, ready);
            }
        }
        benchmark::DoNotOptimize(out.data());
        // The block and the decoder state go before the info, which the decoder state points to.
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    state.SetItemsProcessed(state.iterations() * kDecodeFrames);
}

void BM_BareMpg123_DecodeSameFrames5s(benchmark::State& state)
{
    const std::vector<uint8_t>& bank = Bank(SampleBankCodec::Mpeg);
    const size_t start = DataStart(bank);
    mpg123_init();
    std::vector<int16_t> out(static_cast<size_t>(kDecodeFrames) * 2);
    for (auto _ : state)
    {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted formats so the next call leaves just one, and the output matches the
        // 16-bit stereo buffer.
        mpg123_format_none(handle);
        mpg123_format(handle, kDecodeRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        // The whole stream is fed at once, so running out of input ends the read loop below
        // through a status other than MPG123_OK.
        mpg123_feed(handle, &bank[start], bank.size() - start);
        size_t produced = 0;
        while (produced < out.size())
        {
            size_t done = 0;
            const int status = mpg123_read(handle, reinterpret_cast<unsigned char*>(out.data() + produced),
                                           (out.size() - produced) * sizeof(int16_t), &done);
            // done is in bytes and produced in samples, so 4096 bytes advance it by 2048.
            produced += done / sizeof(int16_t);
            // mpg123 announces the stream's format this way before the first samples; it is not an
            // error.
            if (status == MPG123_NEW_FORMAT)
                continue;
            if (status != MPG123_OK)
                break;
        }
        benchmark::DoNotOptimize(out.data());
        mpg123_delete(handle);
    }
    state.SetItemsProcessed(state.iterations() * kDecodeFrames);
}
}  // namespace

BENCHMARK(BM_AudioKit_OpenVorbisBank5s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareVorbis_DecodeSamePackets5s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioKit_OpenMpegBank5s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMpg123_DecodeSameFrames5s)->Unit(benchmark::kMillisecond);
