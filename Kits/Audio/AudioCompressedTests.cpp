/*
 * Checks sample banks end to end: synthetic tones go through the bank writer, the bytes are opened
 * from memory, and the decoded frames, formats, loops and error codes are compared with what went
 * in. Helpers measure pitch, level and noise, because lossy codecs cannot be compared with their
 * source bit for bit, and others patch little-endian words so that tests can damage, cut or
 * relabel a bank. A bank opens as a container whose subsounds hold the audio, so tests read
 * through the first subsound and release only the container. Tests that count channel ends share
 * one global counter, which must be zeroed before rendering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitCodecs.h"
#include "Kits/Audio/Testing/AudioKitTestSupport.h"
#include "Tools/DataBuilder/SampleBankWriter.h"

using audiokittest::RecordingSystem;

namespace compressedtests
{
// Writes the same value to each channel of a frame, interleaved. The peak of 10000 is far below
// the int16_t limit, which leaves a lossy codec room to overshoot without clipping.
std::vector<int16_t> SineTone(int frames, int channels, double hertz, int rate)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(f) * channels + c] =
                static_cast<int16_t>(std::lround(10000.0 * std::sin(2.0 * M_PI * hertz * f / rate)));
    return out;
}

// The 1000 Hz pitch is one of the 50 Hz steps that PeakFrequency tries, so tests can expect
// exactly 1000.0. With the default rate and frame count the tone lasts one second.
SampleBankDesc ToneBank(SampleBankCodec codec, int channels, int rate = 44100, int frames = 44100)
{
    SampleBankDesc desc;
    desc.codec = codec;
    SampleBankSample sample;
    sample.name = "tone";
    sample.channels = channels;
    sample.frequency = rate;
    sample.frames = SineTone(frames, channels, 1000.0, rate);
    desc.samples.push_back(sample);
    return desc;
}

// Nulls the output before opening, so a caller can recognise a failed open by the pointer alone.
// Several tests pass a temporary as the bytes and read the sound later, so they rely on the sound
// not needing those bytes once createSound has returned.
FMOD_RESULT OpenBytes(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD::Sound** sound,
                      FMOD_MODE mode = FMOD_DEFAULT)
{
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // Memory has no file size to ask for, so the byte count has to travel in this structure.
    info.length = static_cast<unsigned int>(bytes.size());
    *sound = nullptr;
    return system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &info, sound);
}

// Takes the length in bytes, halves it for 16-bit samples and reads once from the sound's current
// position; the result is interleaved. A read moves that position on, so each opened sound is
// meant to go through here once.
std::vector<int16_t> ReadAll(FMOD::Sound* sound)
{
    unsigned int bytes = 0;
    sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
    std::vector<int16_t> out(bytes / 2);
    unsigned int got = 0;
    EXPECT_EQ(FMOD_OK, sound->readData(out.data(), bytes, &got));
    return out;
}

// The strongest frequency of one channel among 50 Hz steps up to 5 kHz.
double PeakFrequency(const std::vector<int16_t>& samples, int channels, int rate, int channel = 0)
{
    // Silence never beats a power of zero, so it returns 0 Hz and fails any comparison with a real
    // tone.
    double best = 0, bestHertz = 0;
    const size_t frames = samples.size() / channels;
    for (double hertz = 50; hertz <= 5000; hertz += 50)
    {
        // Correlating with both a cosine and a sine makes the power independent of phase, so a
        // codec's delay does not move the peak. The winner is always an exact multiple of 50,
        // which lets callers compare it with EXPECT_EQ.
        double re = 0, im = 0;
        for (size_t f = 0; f < frames; ++f)
        {
            const double phase = 2.0 * M_PI * hertz * f / rate;
            re += samples[f * channels + channel] * std::cos(phase);
            im += samples[f * channels + channel] * std::sin(phase);
        }
        const double power = re * re + im * im;
        if (power > best)
        {
            best = power;
            bestHertz = hertz;
        }
    }
    return bestHertz;
}

// Signal-to-noise ratio of `decoded` against `source` at the best lag (the
// encoders add a delay of their own).
double BestSnr(const std::vector<int16_t>& source, const std::vector<int16_t>& decoded, int channels)
{
    // The bound on f + lag below uses the source's frame count, so the decoded samples must be at
    // least as many. Callers assert equal sizes first.
    const size_t frames = source.size() / channels;
    // This floor is also the result when no frame is compared, as with a source of 4000 frames or
    // fewer.
    double best = -100;
    for (size_t lag = 0; lag < 3000; ++lag)
    {
        double signal = 0, noise = 0;
        // Starting at frame 4000 leaves out the codec's start-up, and stopping at 20000 bounds the
        // work: a 44100-frame tone compares 16000 frames at each lag.
        for (size_t f = 4000; f + lag < frames && f < 20000; ++f)
            for (int c = 0; c < channels; ++c)
            {
                const double s = source[f * channels + c];
                const double d = decoded[(f + lag) * channels + c];
                signal += s * s;
                noise += (s - d) * (s - d);
            }
        // A lag without noise is skipped because the ratio would divide by zero. The 15 dB that
        // callers ask for means noise power of about 1/32 of the signal's.
        if (noise > 0)
            best = std::max(best, 10.0 * std::log10(signal / noise));
    }
    return best;
}

FMOD::Sound* First(FMOD::Sound* bank)
{
    // The bank owns the subsound, so callers release the bank and not this pointer. Repeated calls
    // reach the same subsound, whose read position carries on between them.
    FMOD::Sound* sub = nullptr;
    EXPECT_EQ(FMOD_OK, bank->getSubSound(0, &sub));
    return sub;
}

// The offset of the first occurrence of `pattern` in `bytes`.
size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern)
{
    // Adding the pattern's size on the left, instead of subtracting it on the right, avoids
    // unsigned wrap-around when the pattern is longer than the data. A result equal to the size of
    // the data means not found.
    for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern.data(), pattern.size()) == 0)
            return i;
    return bytes.size();
}

// Waits for a stream's decoding to finish (bounded); true when it did.
bool WaitForStream(FMOD::Sound* stream)
{
    // Starting at 0 makes sure the stream is asked at least once. The 20000 waits of at least 1 ms
    // give a slow machine 20 seconds or more.
    unsigned int percent = 0;
    for (int i = 0; i < 20000 && percent < 100; ++i)
    {
        if (stream->getOpenState(nullptr, &percent, nullptr, nullptr) != FMOD_OK)
            return false;
        if (percent < 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return percent == 100;
}

// A sample whose channel c is a tone of 500 + 250 c Hz at its own level.
SampleBankDesc ChannelTonesBank(int channels, int frames)
{
    // Channel 0 is 500 Hz with a peak of 12000 and channel 5 is 1750 Hz with a peak of 4500, so a
    // swapped or mixed channel shows in both pitch and level. The pitches are multiples of 50 to
    // suit PeakFrequency.
    SampleBankDesc desc;
    desc.codec = SampleBankCodec::Mpeg;
    SampleBankSample sample;
    sample.name = "surround";
    sample.channels = channels;
    sample.frequency = 44100;
    sample.frames.resize(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            sample.frames[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(
                std::lround((12000.0 - 1500.0 * c) * std::sin(2.0 * M_PI * (500.0 + 250.0 * c) * f / 44100)));
    desc.samples.push_back(sample);
    return desc;
}

// The root-mean-square level of one channel.
double ChannelLevel(const std::vector<int16_t>& samples, int channels, int channel)
{
    // For a sine of peak A this gives A divided by the square root of 2, so a peak of 12000
    // measures about 8485.
    double sum = 0;
    const size_t frames = samples.size() / channels;
    for (size_t f = 0; f < frames; ++f)
        sum += static_cast<double>(samples[f * channels + channel]) * samples[f * channels + channel];
    return frames > 0 ? std::sqrt(sum / frames) : 0.0;
}

// Little-endian and without a bounds check: the caller must know that four bytes exist at the
// offset. The top byte is widened to unsigned first, since shifting it by 24 as an int could reach
// the sign bit.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Overwrites four existing bytes in the order ReadWord takes them and never grows the vector, so
// the offsets of everything else stay valid.
void WriteWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where a one-sample bank's coded data starts, and its size.
size_t BankDataStart(const std::vector<uint8_t>& bank)
{
    // A bank is a 60-byte header, then the sample table (size at offset 12), then the names (size
    // at offset 16), then the data (size at offset 20).
    return 60 + ReadWord(bank, 12) + ReadWord(bank, 16);
}
size_t BankDataSize(const std::vector<uint8_t>& bank)
{
    return ReadWord(bank, 20);
}

// The bank with its data cut to the first `kept` bytes, its sizes saying so.
std::vector<uint8_t> CutBankData(const std::vector<uint8_t>& bank, size_t kept)
{
    // Only the data size is rewritten. The sample table still declares the full frame count, so a
    // decoder learns of the missing frames when the data runs out. The kept count must not exceed
    // BankDataSize.
    std::vector<uint8_t> cut(bank.begin(), bank.begin() + static_cast<long>(BankDataStart(bank) + kept));
    WriteWord(cut, 20, static_cast<uint32_t>(kept));
    return cut;
}
}  // namespace compressedtests

using namespace compressedtests;

TEST(AudioSampleBankWriter, PcmAndAdpcmBanksRoundTripBitExactly)
{
    RecordingSystem kit;
    for (int channels : {1, 2, 6})
    {
        const SampleBankDesc pcm = ToneBank(SampleBankCodec::Pcm16, channels, 22050, 3000);
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, WriteSampleBank(pcm), &sound));
        EXPECT_EQ(pcm.samples[0].frames, ReadAll(First(sound))) << channels;
        char name[32] = {};
        First(sound)->getName(name, sizeof(name));
        EXPECT_STREQ("tone", name);
        sound->release();

        const SampleBankDesc adpcm = ToneBank(SampleBankCodec::ImaAdpcm, channels, 22050, 3000);
        const std::vector<int16_t>& source = adpcm.samples[0].frames;
        // ADPCM loses detail, so the bank cannot return the source exactly. The expected frames
        // come from encoding and decoding the same source directly, which leaves the bank's own
        // packing as the thing under test.
        std::vector<uint8_t> coded(AudioKitImaAdpcmBytes(3000, channels));
        AudioKitEncodeImaAdpcm(source.data(), 3000, channels, coded.data());
        std::vector<int16_t> expected(source.size());
        ASSERT_TRUE(AudioKitDecodeImaAdpcm(coded.data(), coded.size(), 3000, channels, expected.data()));
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, WriteSampleBank(adpcm), &sound));
        EXPECT_EQ(expected, ReadAll(First(sound))) << channels;
        sound->release();
    }
    // Loops, an odd rate and channel count, and the layout chunk.
    SampleBankDesc desc = ToneBank(SampleBankCodec::Pcm16, 3, 30000, 500);
    desc.samples[0].hasLoop = true;
    desc.samples[0].loopStart = 100;
    desc.samples[0].loopEnd = 400;
    desc.samples[0].channelLayout = 2;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, WriteSampleBank(desc), &sound));
    float frequency = 0;
    int channels = 0;
    unsigned int loopStart = 0, loopEnd = 0, mask = 0;
    First(sound)->getDefaults(&frequency, nullptr, nullptr, nullptr);
    First(sound)->getFormat(nullptr, nullptr, &channels, nullptr);
    First(sound)->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    First(sound)->getChannelMask(&mask);
    EXPECT_EQ(30000.0f, frequency);
    EXPECT_EQ(3, channels);
    EXPECT_EQ(100u, loopStart);
    EXPECT_EQ(400u, loopEnd);
    EXPECT_EQ(0x40000000u, mask);
    // Reads give whole frames: an 8-byte buffer takes one 6-byte frame at a time.
    std::vector<int16_t> pieces;
    int16_t piece[4];
    unsigned int got = 0;
    // Each turn continues from the previous read position and the loop stops at the first result
    // other than FMOD_OK. The 500 frames therefore take 500 successful reads of three samples
    // each.
    while (First(sound)->readData(piece, sizeof(piece), &got) == FMOD_OK)
    {
        EXPECT_EQ(6u, got);
        pieces.insert(pieces.end(), piece, piece + got / 2);
    }
    EXPECT_EQ(desc.samples[0].frames, pieces);
    sound->release();
}

TEST(AudioSampleBankWriter, MpegAndVorbisMatchTheSourceTone)
{
    RecordingSystem kit;
    for (SampleBankCodec codec : {SampleBankCodec::Mpeg, SampleBankCodec::Vorbis})
        for (int channels : {1, 2})
        {
            const SampleBankDesc desc = ToneBank(codec, channels);
            std::string error;
            const std::vector<uint8_t> bank = WriteSampleBank(desc, &error);
            ASSERT_FALSE(bank.empty()) << error;
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &sound)) << static_cast<int>(codec);
            const std::vector<int16_t> decoded = ReadAll(First(sound));
            // An encoder's delay may shift the tone, but the sample must still hold exactly the
            // number of frames it was written with. BestSnr also depends on this.
            ASSERT_EQ(desc.samples[0].frames.size(), decoded.size());
            EXPECT_EQ(1000.0, PeakFrequency(decoded, channels, 44100)) << static_cast<int>(codec);
            EXPECT_GT(BestSnr(desc.samples[0].frames, decoded, channels), 15.0) << static_cast<int>(codec);
            sound->release();
        }
}

TEST(AudioSampleBankWriter, CompressedBankRules)
{
    RecordingSystem kit;
    FMOD::Sound* sound = nullptr;

    // MPEG: more than two channels only as a stream; a compressed loop start
    // floors to 576 frames.
    SampleBankDesc mpeg = ToneBank(SampleBankCodec::Mpeg, 2);
    mpeg.samples[0].hasLoop = true;
    // 1000 / 576 rounds down to 1, so the start comes back as 576. The end is not floored: 40000
    // is no multiple of 576 and comes back unchanged.
    mpeg.samples[0].loopStart = 1000;
    mpeg.samples[0].loopEnd = 40000;
    std::vector<uint8_t> bank = WriteSampleBank(mpeg);
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &sound, FMOD_CREATECOMPRESSEDSAMPLE));
    unsigned int loopStart = 0, loopEnd = 0;
    First(sound)->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(576u, loopStart);
    EXPECT_EQ(40000u, loopEnd);
    sound->release();
    std::vector<uint8_t> sixChannels = bank;
    // Byte 60 is the lowest byte of the first sample's header word. Bits 5 and 6 hold its channel
    // field, and the value 2 there claims more channels than an open without FMOD_CREATESTREAM
    // accepts for MPEG.
    sixChannels[60] = static_cast<uint8_t>((sixChannels[60] & ~0x60) | 0x40);
    EXPECT_EQ(FMOD_ERR_TOOMANYCHANNELS, OpenBytes(kit.system, sixChannels, &sound));

    // Vorbis: the setup's signature, a setup that does not decode, a packet
    // too long, a setup kind that does not ship.
    const std::vector<uint8_t> vorbis = WriteSampleBank(ToneBank(SampleBankCodec::Vorbis, 1, 44100, 8000));
    ASSERT_FALSE(vorbis.empty());
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, vorbis, &sound));
    sound->release();
    // A Vorbis setup header begins with the packet type 5 and the word "vorbis", so these seven
    // bytes locate it inside the sample table.
    const size_t setupAt = Find(vorbis, {5, 'v', 'o', 'r', 'b', 'i', 's'});
    ASSERT_LT(setupAt, vorbis.size());
    std::vector<uint8_t> bad = vorbis;
    bad[setupAt] = 4;
    EXPECT_EQ(FMOD_ERR_FORMAT, OpenBytes(kit.system, bad, &sound));
    bad = vorbis;
    // The seven signature bytes stay intact, so the setup passes the signature check and fails in
    // decoding, which is reported with a different error.
    for (size_t i = setupAt + 7; i < setupAt + 64; ++i)
        bad[i] = 0xFF;
    EXPECT_EQ(FMOD_ERR_FILE_BAD, OpenBytes(kit.system, bad, &sound));
    bad = vorbis;
    const size_t tableSize = ReadWord(vorbis, 12), nameSize = ReadWord(vorbis, 16);
    const size_t dataStart = 60 + tableSize + nameSize;
    // The data begins with the first packet's length word, so this changes the claimed length and
    // no packet bytes.
    WriteWord(bad, dataStart, 7000);
    EXPECT_EQ(FMOD_ERR_INTERNAL, OpenBytes(kit.system, bad, &sound));
    bad = vorbis;
    WriteWord(bad, 28, 1);
    EXPECT_EQ(FMOD_ERR_INTERNAL, OpenBytes(kit.system, bad, &sound));
    // A packet running past the data is refused, not read.
    bad = vorbis;
    WriteWord(bad, dataStart, 6000);
    // The bank's data size is made to agree with the 100 bytes left, so it is the 6000-byte packet
    // length that overruns the data.
    bad.resize(dataStart + 100);
    WriteWord(bad, 20, static_cast<uint32_t>(100));
    EXPECT_NE(FMOD_OK, OpenBytes(kit.system, bad, &sound));
}

TEST(AudioSampleBankWriter, VorbisSetupsAreSharedByKeyBetweenOpenBanks)
{
    RecordingSystem kit;
    const std::vector<uint8_t> vorbis = WriteSampleBank(ToneBank(SampleBankCodec::Vorbis, 1, 44100, 8000));
    FMOD::Sound* first = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, vorbis, &first));
    // A second bank that carries no setup of its own decodes with the first
    // one's while that is open.
    std::vector<uint8_t> bare = vorbis;
    const size_t setupAt = Find(vorbis, {5, 'v', 'o', 'r', 'b', 'i', 's'});
    // The setup length field: followed by the seek table its neighbour sizes.
    size_t lengthAt = 0;
    // Walks back a word at a time from the setup. The word before p is the seek table's size and p
    // itself the setup length, so p fits when p + 4 plus that size lands on the setup: a 40-byte
    // table puts p 44 bytes before it. The limit of 64 keeps p - 4 inside the sample table, which
    // starts at 60.
    for (size_t p = setupAt - 4; p >= 64 && lengthAt == 0; p -= 4)
        if (p + 4 + ReadWord(vorbis, p - 4) == setupAt)
            lengthAt = p;
    ASSERT_NE(0u, lengthAt);
    // Only the length becomes zero. The setup's bytes stay where they are, so the table keeps its
    // size and the data its offset.
    WriteWord(bare, lengthAt, 0);
    FMOD::Sound* second = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bare, &second));
    EXPECT_EQ(ReadAll(First(first)), ReadAll(First(second)));
    second->release();
    first->release();
    // The same bytes that opened a moment ago now fail, which shows that a shared setup lives no
    // longer than the banks using it.
    EXPECT_EQ(FMOD_ERR_INTERNAL, OpenBytes(kit.system, bare, &second));
}

TEST(AudioSampleBankWriter, MpegFileOpensByDetection)
{
    RecordingSystem kit;
    // The bank's MPEG data alone is an MPEG file.
    const std::vector<uint8_t> bank = WriteSampleBank(ToneBank(SampleBankCodec::Mpeg, 2));
    const std::vector<uint8_t> file(bank.begin() + static_cast<long>(BankDataStart(bank)), bank.end());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, file, &sound));
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    int channels = 0;
    sound->getFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(FMOD_SOUND_TYPE_MPEG, type);
    EXPECT_EQ(2, channels);
    float frequency = 0;
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(44100.0f, frequency);
    // A plain MPEG file is itself the audio and not a container, so it is read directly instead of
    // through First.
    EXPECT_EQ(1000.0, PeakFrequency(ReadAll(sound), 2, 44100));
    sound->release();
}

TEST(AudioSampleBankWriter, DamagedBanksAreRefusedOrReadWithinTheirBytes)
{
    // Every codec's bank with single bytes overwritten across its tables and
    // data, opened as a bank and by detection: whatever opens reads and
    // plays within its own length.
    RecordingSystem kit;
    for (SampleBankCodec codec : {SampleBankCodec::Pcm16, SampleBankCodec::ImaAdpcm, SampleBankCodec::Mpeg,
                                  SampleBankCodec::Vorbis})
    {
        // A short tone keeps the bank small, since it is reopened three times for each damaged
        // position.
        const std::vector<uint8_t> bank = WriteSampleBank(ToneBank(codec, 2, 22050, 3000));
        ASSERT_FALSE(bank.empty());
        // The step grows with the offset: bytes 0 to 8 are all hit, then every second one up to
        // 16, then every third. The headers and tables are covered densely and the long data
        // sparsely.
        for (size_t at = 0; at < bank.size(); at += 1 + at / 8)
            for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(0x80)})
            {
                std::vector<uint8_t> damaged = bank;
                damaged[at] = value;
                FMOD::Sound* sound = nullptr;
                // The parity of the offset picks the mode, so both ways of opening meet damage all
                // along the bank without doubling the run time.
                if (OpenBytes(kit.system, damaged, &sound, at % 2 == 0 ? FMOD_DEFAULT : FMOD_CREATECOMPRESSEDSAMPLE) !=
                    FMOD_OK)
                    continue;
                int count = 0;
                sound->getNumSubSounds(&count);
                for (int i = 0; i < count; ++i)
                {
                    FMOD::Sound* sub = nullptr;
                    ASSERT_EQ(FMOD_OK, sound->getSubSound(i, &sub));
                    unsigned int length = 0, loopStart = 0, loopEnd = 0;
                    sub->getLength(&length, FMOD_TIMEUNIT_PCM);
                    sub->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
                    // A loop end is the last frame played, so it must be strictly below the
                    // length. An empty sample has no frame that could satisfy this and is left
                    // out.
                    if (length > 0)
                    {
                        EXPECT_LE(loopStart, loopEnd);
                        EXPECT_LT(loopEnd, length);
                    }
                    FMOD::Channel* channel = nullptr;
                    // A damaged sample may be refused here as well; what matters is that one which
                    // is accepted can be mixed.
                    if (kit.system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel) == FMOD_OK)
                    {
                        // The high rate consumes the sample faster, so a short render reaches
                        // further into the damaged data.
                        channel->setFrequency(192000.0f);
                        kit.Render(512);
                        kit.system->update();
                        channel->stop();
                    }
                }
                sound->release();
            }
    }
}

namespace compressedtests
{
// Global because the callback is a plain function and its arguments are not used to carry a
// counter. Each user sets it to zero after installing the callback and reads it after update().
int gEnds = 0;
FMOD_RESULT CountEnds(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++gEnds;
    return FMOD_OK;
}
}  // namespace compressedtests

TEST(AudioSampleBankWriter, UndecodablePacketEndsTheSampleAndItsLoopingChannel)
{
    RecordingSystem kit(44100, 256);
    SampleBankDesc desc = ToneBank(SampleBankCodec::Vorbis, 1, 44100, 44100);
    desc.samples[0].hasLoop = true;
    desc.samples[0].loopStart = 0;
    // The end is inclusive, so 44099 makes the loop span the whole 44100-frame sample.
    desc.samples[0].loopEnd = 44099;
    std::vector<uint8_t> bank = WriteSampleBank(desc);
    // Mark the tenth packet as a header packet: libvorbis refuses it as audio.
    size_t cursor = 60 + ReadWord(bank, 12) + ReadWord(bank, 16);
    // A packet is stored as a 20-byte record header, whose first word is the packet's length,
    // followed by its bytes. Ten such steps leave the cursor on the record header of the next
    // packet.
    for (int packet = 0; packet < 10; ++packet)
        cursor += 20 + ReadWord(bank, cursor);
    // In Vorbis the lowest bit of a packet's first byte is 0 for audio and 1 for a header. The 20
    // skips the record header to reach that byte.
    bank[cursor + 20] |= 1;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &sound, FMOD_LOOP_NORMAL));
    unsigned int length = 0;
    First(sound)->getLength(&length, FMOD_TIMEUNIT_PCM);
    // The opened sample reports the shortened length: some frames decode before the bad packet and
    // none count after it.
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 44100u);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, First(sound), false, &channel));
    ASSERT_EQ(FMOD_OK, channel->setCallback(CountEnds));
    gEnds = 0;
    // Renders past the shortened end. The channel is set to loop, so a count of exactly one end
    // shows that it stopped there instead of wrapping round.
    kit.Render(length + 512);
    ASSERT_EQ(FMOD_OK, kit.system->update());
    EXPECT_EQ(1, gEnds);
    sound->release();
}

TEST(AudioSampleBankWriter, StreamedBanksDecodeOnAStreamThreadToTheSameFrames)
{
    RecordingSystem kit(44100, 256);
    for (SampleBankCodec codec : {SampleBankCodec::Mpeg, SampleBankCodec::Vorbis})
    {
        const std::vector<uint8_t> bank = WriteSampleBank(ToneBank(codec, 2, 44100, 44100 * 3));
        FMOD::Sound* whole = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &whole));
        FMOD::Sound* stream = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &stream, FMOD_CREATESTREAM));
        unsigned int percent = 0;
        // Starts as true so that the check after the loop can pass only if getOpenState really
        // wrote false.
        bool starving = true;
        for (int i = 0; i < 10000 && percent < 100; ++i)
        {
            ASSERT_EQ(FMOD_OK, stream->getOpenState(nullptr, &percent, &starving, nullptr));
            if (percent < 100)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(100u, percent);
        EXPECT_FALSE(starving);
        // Both opens decode the same lossy data, so unlike a comparison with the source this one
        // can be exact.
        EXPECT_EQ(ReadAll(First(whole)), ReadAll(First(stream))) << static_cast<int>(codec);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, First(stream), false, &channel));
        EXPECT_GT(kit.Render(1024)[2 * 1000], -2.0f);
        whole->release();
        stream->release();
    }
    // Released while its stream thread still decodes.
    const std::vector<uint8_t> bank = WriteSampleBank(ToneBank(SampleBankCodec::Vorbis, 2, 44100, 44100 * 3));
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &stream, FMOD_CREATESTREAM));
    // Three seconds of Vorbis make it likely that decoding is still under way, so release() has to
    // deal with a running thread.
    EXPECT_EQ(FMOD_OK, stream->release());
}

TEST(AudioSampleBankWriter, BanksWithTheSameHeaderShareTheOpenBanksTables)
{
    RecordingSystem kit;
    SampleBankDesc desc = ToneBank(SampleBankCodec::Pcm16, 1, 22050, 2000);
    desc.samples[0].hasLoop = true;
    desc.samples[0].loopStart = 100;
    desc.samples[0].loopEnd = 900;
    const std::vector<uint8_t> bank = WriteSampleBank(desc);
    // The same header over a table whose loop says otherwise.
    std::vector<uint8_t> other = bank;
    // The pattern is the loop as two little-endian words: 100, then 0x384, which is 900.
    // Overwriting the first word leaves the bank's fixed header untouched.
    const size_t loopAt = Find(bank, {100, 0, 0, 0, 0x84, 3, 0, 0});
    ASSERT_LT(loopAt, bank.size());
    WriteWord(other, loopAt, 200);
    // Leaves the sound open for the caller to release, because whether an earlier bank is still
    // open decides which table the next one gets.
    auto loopStartOf = [&](const std::vector<uint8_t>& bytes, FMOD::Sound** sound) {
        EXPECT_EQ(FMOD_OK, OpenBytes(kit.system, bytes, sound));
        unsigned int start = 0, end = 0;
        First(*sound)->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
        return start;
    };
    FMOD::Sound* first = nullptr;
    FMOD::Sound* second = nullptr;
    EXPECT_EQ(100u, loopStartOf(bank, &first));
    EXPECT_EQ(100u, loopStartOf(other, &second));  // the open bank's table
    first->release();
    second->release();
    // Both banks must be closed before this open. With the header's tables no longer held by
    // anyone, the bytes' own loop start of 200 is used.
    EXPECT_EQ(200u, loopStartOf(other, &second));  // its own, once alone
    second->release();
}

TEST(AudioSampleBankWriter, ManyChannelMpegBanksPlayEachChannelsToneAsStreams)
{
    RecordingSystem kit(44100, 256);
    for (int channels : {3, 4, 6})
    {
        const SampleBankDesc desc = ChannelTonesBank(channels, 22050);
        std::string error;
        const std::vector<uint8_t> bank = WriteSampleBank(desc, &error);
        ASSERT_FALSE(bank.empty()) << error;
        FMOD::Sound* sound = nullptr;
        // Only a stream takes them.
        EXPECT_EQ(FMOD_ERR_TOOMANYCHANNELS, OpenBytes(kit.system, bank, &sound)) << channels;
        EXPECT_EQ(FMOD_ERR_TOOMANYCHANNELS, OpenBytes(kit.system, bank, &sound, FMOD_CREATECOMPRESSEDSAMPLE));
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, bank, &sound, FMOD_CREATESTREAM)) << channels;
        ASSERT_TRUE(WaitForStream(sound));
        int formatChannels = 0;
        First(sound)->getFormat(nullptr, nullptr, &formatChannels, nullptr);
        EXPECT_EQ(channels, formatChannels);
        const std::vector<int16_t> decoded = ReadAll(First(sound));
        ASSERT_EQ(desc.samples[0].frames.size(), decoded.size()) << channels;
        // Every channel carries its own tone at its own level, in its place.
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ(500.0 + 250.0 * c, PeakFrequency(decoded, channels, 44100, c)) << channels << " " << c;
            // The levels of channels 0 and 1 are about 8485 and 7425, a gap of 1060, so a
            // tolerance of 10 percent still tells neighbouring channels apart.
            const double expected = (12000.0 - 1500.0 * c) / std::sqrt(2.0);
            EXPECT_NEAR(expected, ChannelLevel(decoded, channels, c), expected * 0.1) << channels << " " << c;
        }
        EXPECT_GT(BestSnr(desc.samples[0].frames, decoded, channels), 15.0) << channels;
        // It plays.
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, First(sound), false, &channel));
        const std::vector<float> mixed = kit.Render(4096);
        float loudest = 0;
        // A low threshold on the loudest value is enough to show that the mix is not silent; pitch
        // and level were already checked on the decoded frames.
        for (float v : mixed)
            loudest = std::max(loudest, std::fabs(v));
        EXPECT_GT(loudest, 0.05f) << channels;
        sound->release();
    }
}

TEST(AudioSampleBankWriter, DamagedManyChannelMpegStreamsEndCleanly)
{
    RecordingSystem kit(44100, 256);
    const std::vector<uint8_t> bank = WriteSampleBank(ChannelTonesBank(4, 22050));
    ASSERT_FALSE(bank.empty());
    const size_t dataStart = BankDataStart(bank);
    // Plays the stream to its end: it ends once, within its decoded length.
    auto lengthAfterPlaying = [&](const std::vector<uint8_t>& bytes) -> unsigned int {
        // The lambda returns a value, and gtest's ASSERT macros need a void function, so failures
        // here are recorded with EXPECT and a failed open returns 0.
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, OpenBytes(kit.system, bytes, &sound, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL));
        if (sound == nullptr)
            return 0;
        // The length is settled only once decoding has finished, because the stream thread
        // shortens the sample when it meets the end of the usable data.
        EXPECT_TRUE(WaitForStream(sound));
        unsigned int length = 0;
        int channels = 0;
        First(sound)->getLength(&length, FMOD_TIMEUNIT_PCM);
        First(sound)->getFormat(nullptr, nullptr, &channels, nullptr);
        if (length > 0)
            EXPECT_EQ(static_cast<size_t>(length) * channels, ReadAll(First(sound)).size());
        FMOD::Channel* channel = nullptr;
        if (length > 0 && kit.system->playSound(FMOD_CHANNEL_FREE, First(sound), false, &channel) == FMOD_OK)
        {
            EXPECT_EQ(FMOD_OK, channel->setCallback(CountEnds));
            gEnds = 0;
            // The sound loops, so rendering 512 frames past its end would wrap round if the
            // shortened sample were still treated as a complete loop.
            kit.Render(length + 512);
            EXPECT_EQ(FMOD_OK, kit.system->update());
            EXPECT_EQ(1, gEnds);
        }
        sound->release();
        return length;
    };
    // Cut half-way through its data (the bank's sizes say so): the frames
    // there play, the sample ends where they stop.
    const unsigned int cutLength = lengthAfterPlaying(CutBankData(bank, BankDataSize(bank) / 2));
    // Half the data should give about half of the 22050 frames, near 11025. The wide bounds allow
    // for frames of unequal size.
    EXPECT_GT(cutLength, 5000u);
    EXPECT_LT(cutLength, 16000u);
    // A frame header wiped in the middle ends the sample there.
    std::vector<uint8_t> wiped = bank;
    size_t at = dataStart;
    for (int frame = 0; frame < 16; ++frame)  // eight frame periods of two groups
        at += AudioKitMpegFrameBytes(bank.data() + at, bank.size() - at, nullptr, nullptr, nullptr);
    // Sixteen frames in two groups are eight periods. At 1152 samples a period that is 9216, which
    // lies between the bounds checked below.
    ASSERT_LT(at, bank.size());
    // An MPEG frame header starts with a byte of all ones, so a zero here destroys the sync
    // pattern.
    wiped[at] = 0;
    const unsigned int wipedLength = lengthAfterPlaying(wiped);
    EXPECT_GT(wipedLength, 5000u);
    EXPECT_LT(wipedLength, 12000u);
    // Said to hold three channels: the second group's frames are stereo
    // where a mono group is expected, so nothing decodes past the start.
    std::vector<uint8_t> relabelled = bank;
    const size_t countAt = 60 + 8 + 4;  // the first chunk after the sample's header word
    // Pins down the layout before patching: the sample's header takes 8 bytes from offset 60, the
    // chunk's own word sits at 68 and its value at 72. If the writer's layout changes, this fails
    // instead of a wrong byte being altered.
    ASSERT_EQ(1u, ReadWord(bank, countAt - 4) >> 25);  // the channel-count chunk
    ASSERT_EQ(4, bank[countAt]);
    relabelled[countAt] = 3;
    EXPECT_EQ(0u, lengthAfterPlaying(relabelled));
    // Single bytes overwritten across the bank: whatever opens decodes and
    // reads within its own length.
    const std::vector<uint8_t> small = WriteSampleBank(ChannelTonesBank(3, 3000));
    // Steps grow faster than in the test above, by a quarter of the offset, because each opened
    // stream must be waited for.
    for (size_t i = 0; i < small.size(); i += 1 + i / 4)
    {
        std::vector<uint8_t> damaged = small;
        // XOR with a nonzero value changes the byte whatever it held, so no round runs on an
        // undamaged bank.
        damaged[i] ^= 0xA5;
        FMOD::Sound* sound = nullptr;
        if (OpenBytes(kit.system, damaged, &sound, FMOD_CREATESTREAM) != FMOD_OK)
            continue;
        EXPECT_TRUE(WaitForStream(sound));
        int count = 0;
        sound->getNumSubSounds(&count);
        for (int s = 0; s < count; ++s)
        {
            FMOD::Sound* sub = nullptr;
            ASSERT_EQ(FMOD_OK, sound->getSubSound(s, &sub));
            unsigned int bytes = 0;
            sub->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES);
            if (bytes > 0)
                EXPECT_EQ(static_cast<size_t>(bytes) / 2, ReadAll(sub).size());
            FMOD::Channel* channel = nullptr;
            if (kit.system->playSound(FMOD_CHANNEL_FREE, sub, false, &channel) == FMOD_OK)
            {
                kit.Render(512);
                kit.system->update();
                channel->stop();
            }
        }
        sound->release();
    }
}

// While the stream thread decodes a cut bank and shortens its sample where
// the data ends, the main thread asks for the buffered share, the length and
// the loop points over and over: each answer is the sample's extent before or
// after the cut, never a mix.
TEST(AudioSampleBankWriter, ADamagedStreamsExtentIsReadWhileItsThreadShortensIt)
{
    RecordingSystem kit(44100, 256);
    const std::vector<uint8_t> bank = WriteSampleBank(ChannelTonesBank(4, 22050));
    ASSERT_FALSE(bank.empty());
    const std::vector<uint8_t> cut = CutBankData(bank, BankDataSize(bank) / 3);
    // Which side wins the race differs from run to run, so several rounds give the calls more
    // chances to overlap the cut.
    for (int round = 0; round < 8; ++round)
    {
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBytes(kit.system, cut, &sound, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL));
        // Fetched before decoding has finished, so the same subsound is queried throughout while
        // its extent changes.
        FMOD::Sound* sample = First(sound);
        unsigned int percent = 0;
        // Bounded by time, not by a count of asks: on a loaded machine the
        // stream thread may get little of it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (percent < 100 && std::chrono::steady_clock::now() < giveUp)
        {
            ASSERT_EQ(FMOD_OK, sound->getOpenState(nullptr, &percent, nullptr, nullptr));
            unsigned int length = 0, loopStart = 0, loopEnd = 0;
            if (sample->getLength(&length, FMOD_TIMEUNIT_PCM) == FMOD_OK)
            {
                // A third of the data decodes to roughly 7350 frames. The only valid answers are
                // therefore the declared 22050 or something well below 11025; a value in between
                // would be a half-made update.
                EXPECT_TRUE(length == 22050u || length < 11025u) << length;
            }
            // The start and end are asked for together and must belong to the same extent, so the
            // start may not pass the end even at the moment of the cut.
            sample->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
            EXPECT_LE(loopStart, loopEnd);
        }
        EXPECT_EQ(100u, percent);
        unsigned int length = 0;
        ASSERT_EQ(FMOD_OK, sample->getLength(&length, FMOD_TIMEUNIT_PCM));
        EXPECT_GT(length, 3000u);
        EXPECT_LT(length, 11025u);
        sound->release();
    }
}

TEST(AudioSampleBankWriter, ASteppedMixPlaysAStreamAsItsWholeSampleHoweverFarItsThreadHasGot)
{
    // The stream starts playing as its thread starts decoding; the first
    // render takes two seconds at once, far ahead of the decoder.
    const std::vector<uint8_t> bank = WriteSampleBank(ToneBank(SampleBankCodec::Vorbis, 2, 44100, 44100 * 3));
    // Two separate systems are used so that each mix holds one sound only and the two can be
    // compared from the first frame.
    audiokittest::SteppedNoSoundSystem streamed(44100, 256);
    audiokittest::SteppedNoSoundSystem whole(44100, 256);
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(whole.system, bank, &sample));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, whole.system->playSound(FMOD_CHANNEL_FREE, First(sample), false, &channel));
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBytes(streamed.system, bank, &stream, FMOD_CREATESTREAM));
    ASSERT_EQ(FMOD_OK, streamed.system->playSound(FMOD_CHANNEL_FREE, First(stream), false, &channel));
    // The steps add up to 133770 frames, 1470 more than the 132300 in the tone, so the comparison
    // also covers the end of the sound and the silence after it.
    for (unsigned int frames : {44100u * 2, 735u, 735u, 44100u})
    {
        ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(streamed.system, frames));
        ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(whole.system, frames));
    }
    const std::vector<float> heard = streamed.Kept();
    const std::vector<float> expected = whole.Kept();
    ASSERT_EQ(expected.size(), heard.size());
    // A bitwise comparison leaves no room for a gap: if the mixer put in silence while the decoder
    // lagged behind, the bytes would differ.
    EXPECT_EQ(0, std::memcmp(expected.data(), heard.data(), heard.size() * sizeof(float)));
    // Guards against both mixes being equal merely because both are silent.
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.1f);
    stream->release();
    sample->release();
}
