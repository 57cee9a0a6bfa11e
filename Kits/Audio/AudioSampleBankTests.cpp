/*
 * Builds sample banks as bytes in memory, opens them through the system of a RecordingSystem and
 * checks error codes, chunk handling, decoding and playback. A case takes a valid TestBank,
 * changes a field, has Build turn it into bytes and passes them to OpenBank. What was read is then
 * checked on the sub-sounds, through their getters, readData or rendered output. Many tests pass
 * the bytes as a temporary, so they rely on an open bank no longer needing the caller's memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Kits/Audio/AudioKitCodecs.h"
#include "Kits/Audio/Testing/AudioKitTestSupport.h"

using audiokittest::RecordingSystem;

namespace samplebanktests
{
// Sample banks as byte tables: a small writer of our own so that each case
// can bend one field.
struct TestSample
{
    // Code 8 is 44100 Hz in the reader's table, and channel code 0 is mono.
    uint32_t frequencyCode = 8;
    uint32_t channelCode = 0;
    // In units of 32 bytes. 0 lets Build fill in where the data really lies, so offset 0 can't be
    // forced on a later sample.
    uint32_t offsetUnits = 0;
    uint32_t length = 0;
    std::vector<uint8_t> chunks;  // already encoded, chained
    std::vector<uint8_t> data;
};

// Appends the low byte first, the order in which the reader takes its words.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Encodes one chunk: bit 0 for another to follow, then the payload size and the type. The size is
// taken from the payload unchecked, so a case can give a type the wrong size. `more` must be true
// for each chunk but the last in a chain.
std::vector<uint8_t> Chunk(uint32_t type, const std::vector<uint8_t>& payload, bool more = false)
{
    std::vector<uint8_t> out;
    Put32(out, (more ? 1u : 0u) | (static_cast<uint32_t>(payload.size()) << 1) | (type << 25));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> Word32(uint32_t v)
{
    std::vector<uint8_t> out;
    Put32(out, v);
    return out;
}

struct TestBank
{
    char magic[5] = "FSB5";
    uint32_t version = 1;
    uint32_t codec = FMOD_SOUND_FORMAT_PCM16;
    uint32_t flags = 0;
    // Any value from 0 up replaces the real sample count in the header, so 0 itself can be tested.
    int countOverride = -1;
    bool version0Extended = false;
    std::vector<TestSample> samples;
    std::vector<std::string> names;

    // Lays out header, sample headers, names and data, and works out the sizes and offsets from
    // the contents. Nothing is checked here, so a bent field reaches the reader as it is.
    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> table, nameTable, data;
        for (const TestSample& s : samples)
        {
            // Offsets count in 32 bytes, so each sample must start on such a boundary: after 200
            // bytes of data the next one starts at 224, which is unit 7.
            while (data.size() % 32 != 0)
                data.push_back(0);
            const uint32_t offset = s.offsetUnits != 0 ? s.offsetUnits : static_cast<uint32_t>(data.size() / 32);
            // Packs the fields in the positions the reader unpacks, with bit 0 set when the sample
            // has chunks.
            const uint64_t word = (s.chunks.empty() ? 0 : 1) | (uint64_t(s.frequencyCode) << 1) |
                                  (uint64_t(s.channelCode) << 5) | (uint64_t(offset) << 7) |
                                  (uint64_t(s.length) << 34);
            Put32(table, static_cast<uint32_t>(word));
            Put32(table, static_cast<uint32_t>(word >> 32));
            table.insert(table.end(), s.chunks.begin(), s.chunks.end());
            data.insert(data.end(), s.data.begin(), s.data.end());
        }
        if (!names.empty())
        {
            std::vector<uint8_t> texts;
            for (const std::string& n : names)
            {
                // Offsets count from the start of the name table, past the offsets themselves: for
                // "first" and "second" they are 8 and 14.
                Put32(nameTable, static_cast<uint32_t>(names.size() * 4 + texts.size()));
                texts.insert(texts.end(), n.begin(), n.end());
                texts.push_back(0);
            }
            nameTable.insert(nameTable.end(), texts.begin(), texts.end());
        }
        std::vector<uint8_t> out(magic, magic + 4);
        Put32(out, version);
        Put32(out, countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(samples.size()));
        Put32(out, static_cast<uint32_t>(table.size()));
        Put32(out, static_cast<uint32_t>(nameTable.size()));
        Put32(out, static_cast<uint32_t>(data.size()));
        Put32(out, codec);
        // The word at offset 28, which the reader uses for Vorbis samples only.
        Put32(out, 0);
        Put32(out, flags);
        if (version0Extended)
        {
            // 4 extra bytes, then the not-read and hash fields; the value at
            // 60 (the hash's last word) holds the bank's whole size.
            out.resize(out.size() + 24, 0);
            Put32(out, static_cast<uint32_t>(64 + table.size() + nameTable.size() + data.size()));
        }
        else
            out.resize(out.size() + 24, 0);  // not read, hash
        // In a plain 60-byte header the hash stays zero, so the reader parses each such bank by
        // itself and no case picks up the table of another.
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), nameTable.begin(), nameTable.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples)
    {
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

// Interleaved sine at a peak of 12000. Each channel is shifted by one radian from the one before,
// so swapped or mixed-up channels show in a comparison.
std::vector<int16_t> Tone(int frames, int channels, double hertz, int rate)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(f) * channels + c] =
                static_cast<int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * hertz * f / rate + c)));
    return out;
}

// The valid starting point for most cases: one mono PCM16 sample at 44100 Hz, with two data bytes
// per frame and no chunks or names.
TestBank OneSampleBank(int frames = 100)
{
    TestBank bank;
    TestSample s;
    s.length = static_cast<uint32_t>(frames);
    s.data = Pcm16Bytes(Tone(frames, 1, 440.0, 44100));
    bank.samples.push_back(s);
    return bank;
}

// Opens the bytes as a sound in memory. The length must be given in the info structure, as a bare
// pointer doesn't tell where the bank ends.
FMOD_RESULT OpenBank(FMOD::System* system, const std::vector<uint8_t>& bytes, FMOD::Sound** sound,
                     FMOD_MODE mode = FMOD_DEFAULT, FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_FSB)
{
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(bytes.size());
    info.suggestedsoundtype = type;
    *sound = nullptr;
    return system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &info, sound);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so only work in void
// functions.
FMOD::Sound* SubSound(FMOD::Sound* bank, int index)
{
    FMOD::Sound* sub = nullptr;
    EXPECT_EQ(FMOD_OK, bank->getSubSound(index, &sub));
    return sub;
}
}  // namespace samplebanktests
using namespace samplebanktests;

// Collects cases that each bend one rule of the header or the chunks, then opens them all and
// compares the result codes.
TEST(AudioSampleBank, HeaderAndChunkRules)
{
    RecordingSystem kit;
    struct Case
    {
        const char* what;
        TestBank bank;
        FMOD_MODE mode;
        FMOD_RESULT expected;
    };
    std::vector<Case> cases;
    // The bank is taken by value, so `b` can be rebuilt for the next case.
    auto add = [&](const char* what, TestBank bank, FMOD_RESULT expected, FMOD_MODE mode = FMOD_DEFAULT) {
        cases.push_back({what, bank, mode, expected});
    };
    TestBank b = OneSampleBank();
    add("a plain bank", b, FMOD_OK);
    b = OneSampleBank();
    std::memcpy(b.magic, "FSB4", 4);
    add("bad magic", b, FMOD_ERR_FORMAT);
    b = OneSampleBank();
    b.version = 2;
    add("version 2", b, FMOD_ERR_FORMAT);
    b = OneSampleBank();
    b.countOverride = 0;
    add("no samples", b, FMOD_ERR_FILE_BAD);
    b = OneSampleBank();
    // The table holds 8 bytes, room for one sample header.
    b.countOverride = 1000;
    add("more samples than the table holds", b, FMOD_ERR_FILE_BAD);
    b = OneSampleBank();
    b.codec = 99;
    add("unknown codec", b, FMOD_ERR_FORMAT);
    b = OneSampleBank();
    b.flags = 2;
    add("software open of a hardware-only bank", b, FMOD_ERR_FORMAT, FMOD_SOFTWARE);
    add("stream open of a hardware-only bank", b, FMOD_ERR_FORMAT, FMOD_CREATESTREAM);
    b = OneSampleBank();
    // The bank's codec is PCM16, so its samples would need swapping and can't be used in place.
    b.flags = 1;
    add("big-endian PCM pointed at in memory", b, FMOD_ERR_MEMORY_CANTPOINT, FMOD_OPENMEMORY_POINT);
    for (uint32_t code = 11; code <= 15; ++code)
    {
        b = OneSampleBank();
        b.samples[0].frequencyCode = code;
        add("frequency code 11-15", b, FMOD_ERR_INTERNAL);
    }
    const uint32_t sizedTypes[] = {0, 1, 2, 3, 8};
    for (uint32_t type : sizedTypes)
    {
        b = OneSampleBank();
        // Three bytes fit none of these types, which need 4, 1, 4, 8 and 1.
        b.samples[0].chunks = Chunk(type, std::vector<uint8_t>(3, 1));
        add("a sized chunk of the wrong size", b, FMOD_ERR_INTERNAL);
    }
    const uint32_t refusedTypes[] = {6, 7, 9, 10, 12, 127};
    for (uint32_t type : refusedTypes)
    {
        b = OneSampleBank();
        // The payload lies whole inside the table, so only the type can be the reason for the
        // refusal.
        b.samples[0].chunks = Chunk(type, Word32(0));
        add("a chunk type not read", b, FMOD_ERR_FORMAT);
    }
    b = OneSampleBank();
    // The chunk itself is valid but announces another, and the table ends right after it.
    b.samples[0].chunks = Chunk(2, Word32(44100), true);
    add("a chunk chain running off the table", b, FMOD_ERR_FILE_BAD);
    b = OneSampleBank();
    // A million PCM16 frames would need 2000000 bytes; the bank has 200.
    b.samples[0].length = 1000000;
    add("more frames than data", b, FMOD_ERR_FILE_BAD);
    b = OneSampleBank();
    // The offsets become 160 and 32 bytes. Both lie within the data, so only their order is wrong.
    b.samples.push_back(b.samples[0]);
    b.samples[0].offsetUnits = 5;
    b.samples[1].offsetUnits = 1;
    add("offsets that descend", b, FMOD_ERR_FILE_BAD);
    b = OneSampleBank();
    b.names = {"tone"};
    add("a named sample", b, FMOD_OK);

    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = c.bank.Build();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(c.expected, OpenBank(kit.system, bytes, &sound, c.mode)) << c.what;
        if (sound != nullptr)
            sound->release();
    }
    // Cut short anywhere, a bank is refused and nothing is read past its end.
    const std::vector<uint8_t> whole = OneSampleBank().Build();
    // The whole bank is 60 + 8 + 200 = 268 bytes. The last cut is at 266, and with the byte added
    // below that part is still one short.
    for (size_t cut = 0; cut < whole.size(); cut += 7)
    {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        // Keeps the first part from being empty, so there is always at least one byte to pass.
        part.push_back(0);
        FMOD::Sound* sound = nullptr;
        EXPECT_NE(FMOD_OK, OpenBank(kit.system, part, &sound)) << cut;
    }
}

TEST(AudioSampleBank, ChunksGiveFrequencyLoopsChannelsAndMask)
{
    RecordingSystem kit;
    TestBank bank;
    TestSample a;
    // Code 5 is 22050 Hz; the type-2 chunk below must win with 44100.
    a.frequencyCode = 5;
    a.length = 2000;
    // Start and end are both 1000, which the reader doesn't take as a loop, so the whole sample
    // from 0 to 1999 is expected instead.
    std::vector<uint8_t> loop = Word32(1000);
    const std::vector<uint8_t> end = Word32(1000);
    loop.insert(loop.end(), end.begin(), end.end());
    std::vector<uint8_t> chunks = Chunk(2, Word32(44100), true);
    const std::vector<uint8_t> loopChunk = Chunk(3, loop, true);
    // Payload 1 stands for the mask 0x20000000. This chunk ends the chain, while the two before it
    // announce another.
    const std::vector<uint8_t> maskChunk = Chunk(8, {1});
    chunks.insert(chunks.end(), loopChunk.begin(), loopChunk.end());
    chunks.insert(chunks.end(), maskChunk.begin(), maskChunk.end());
    a.chunks = chunks;
    a.data = Pcm16Bytes(Tone(2000, 1, 440.0, 44100));
    TestSample b;
    b.frequencyCode = 1;
    b.channelCode = 2;  // six channels
    b.length = 10;
    // A usable loop: 2 is below 7, and 7 lies within the 10 frames.
    std::vector<uint8_t> loop2 = Word32(2);
    const std::vector<uint8_t> end2 = Word32(7);
    loop2.insert(loop2.end(), end2.begin(), end2.end());
    b.chunks = Chunk(3, loop2);
    b.data = Pcm16Bytes(Tone(10, 6, 100.0, 8000));
    bank.samples = {a, b};
    bank.names = {"first", "second"};
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBank(kit.system, bank.Build(), &sound));
    int count = 0;
    ASSERT_EQ(FMOD_OK, sound->getNumSubSounds(&count));
    ASSERT_EQ(2, count);

    FMOD::Sound* first = SubSound(sound, 0);
    float frequency = 0;
    first->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(44100.0f, frequency);
    // The starting values differ from the expected ones, so a getter that writes nothing is
    // noticed.
    unsigned int loopStart = 1, loopEnd = 0, mask = 0;
    first->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(0u, loopStart);
    EXPECT_EQ(1999u, loopEnd);
    first->getChannelMask(&mask);
    EXPECT_EQ(0x20000000u, mask);
    char name[64] = {};
    first->getName(name, sizeof(name));
    EXPECT_STREQ("first", name);

    FMOD::Sound* second = SubSound(sound, 1);
    int channels = 0;
    second->getFormat(nullptr, nullptr, &channels, nullptr);
    EXPECT_EQ(6, channels);
    second->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(8000.0f, frequency);
    second->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &loopEnd, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(2u, loopStart);
    EXPECT_EQ(7u, loopEnd);
    second->getChannelMask(&mask);
    // This sample has no mask chunk, so it gets the default for six channels.
    EXPECT_EQ(0x3Fu, mask);
    second->getName(name, sizeof(name));
    EXPECT_STREQ("second", name);
    sound->release();
}

TEST(AudioSampleBank, VersionZeroSixtyFourByteHeaderMovesTheDataStart)
{
    RecordingSystem kit;
    // With 64 frames the bank is 64 + 8 + 128 = 200 bytes, the number the reader must find at
    // offset 60 to take the longer header. Starting at 60 instead would shift the table and every
    // sample by 4 bytes.
    TestBank bank = OneSampleBank(64);
    bank.version = 0;
    bank.version0Extended = true;
    const std::vector<int16_t> tone = Tone(64, 1, 440.0, 44100);
    FMOD::Sound* sound = nullptr;
    // No type is suggested here, so the bank has to be recognised from its bytes.
    ASSERT_EQ(FMOD_OK, OpenBank(kit.system, bank.Build(), &sound, FMOD_DEFAULT, FMOD_SOUND_TYPE_UNKNOWN));
    std::vector<int16_t> read(64);
    unsigned int got = 0;
    ASSERT_EQ(FMOD_OK, SubSound(sound, 0)->readData(read.data(), 128, &got));
    EXPECT_EQ(tone, read);
    sound->release();
}

TEST(AudioSampleBank, PcmCodecsDecodeBitExactly)
{
    RecordingSystem kit;
    struct Case
    {
        uint32_t codec;
        uint32_t flags;
    };
    // The second value is the bank's flags, where 1 marks big-endian data.
    const Case cases[] = {{FMOD_SOUND_FORMAT_PCM8, 0},  {FMOD_SOUND_FORMAT_PCM16, 0}, {FMOD_SOUND_FORMAT_PCM16, 1},
                          {FMOD_SOUND_FORMAT_PCMFLOAT, 0}, {FMOD_SOUND_FORMAT_PCMFLOAT, 1}};
    for (const Case& c : cases)
    {
        // Values every codec carries exactly: multiples of 256.
        std::vector<int16_t> expected(48);
        for (int i = 0; i < 48; ++i)
            expected[i] = static_cast<int16_t>((i - 24) * 256 * 5);
        std::vector<uint8_t> data;
        for (int16_t v : expected)
        {
            if (c.codec == FMOD_SOUND_FORMAT_PCM8)
                data.push_back(static_cast<uint8_t>(v / 256 + 128));
            else if (c.codec == FMOD_SOUND_FORMAT_PCM16)
            {
                const uint16_t u = static_cast<uint16_t>(v);
                if (c.flags & 1)
                    data.insert(data.end(), {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)});
                else
                    data.insert(data.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
            }
            else
            {
                // The reader scales by 32767 and rounds, so dividing by the same number brings
                // back the exact value.
                const float f = v / 32767.0f;
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                for (int i = 0; i < 4; ++i)
                    data.push_back(static_cast<uint8_t>(bits >> ((c.flags & 1) ? 24 - 8 * i : 8 * i)));
            }
        }
        TestBank bank;
        bank.codec = c.codec;
        bank.flags = c.flags;
        TestSample s;
        s.channelCode = 1;
        // Two channels, so the 48 values make 24 frames and 96 bytes of decoded audio.
        s.length = 24;
        s.data = data;
        bank.samples = {s};
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBank(kit.system, bank.Build(), &sound)) << c.codec;
        std::vector<int16_t> read(48);
        unsigned int got = 0;
        ASSERT_EQ(FMOD_OK, SubSound(sound, 0)->readData(read.data(), 96, &got));
        EXPECT_EQ(96u, got);
        EXPECT_EQ(expected, read) << c.codec << " " << c.flags;
        sound->release();
    }
}

TEST(AudioSampleBank, ImaAdpcmDecodesBitExactlyAndFollowsTheSource)
{
    RecordingSystem kit;
    // One and two channels use whole blocks side by side, six the 2-byte interleaving, so both
    // layouts are covered.
    for (int channels : {1, 2, 6})
    {
        const int frames = 1000;
        const std::vector<int16_t> tone = Tone(frames, channels, 440.0, 44100);
        std::vector<uint8_t> coded(AudioKitImaAdpcmBytes(frames, channels));
        AudioKitEncodeImaAdpcm(tone.data(), frames, channels, coded.data());
        std::vector<int16_t> reference(tone.size());
        ASSERT_TRUE(AudioKitDecodeImaAdpcm(coded.data(), coded.size(), frames, channels, reference.data()));
        // One byte too few must be refused. The decoder checks this before it writes, so
        // `reference` keeps the good result for the comparisons below.
        EXPECT_FALSE(AudioKitDecodeImaAdpcm(coded.data(), coded.size() - 1, frames, channels, reference.data()));
        double error = 0, signal = 0;
        for (size_t i = 0; i < tone.size(); ++i)
        {
            signal += double(tone[i]) * tone[i];
            error += double(tone[i] - reference[i]) * (tone[i] - reference[i]);
        }
        // The signal must lie more than 25 dB above the error, which keeps the error's energy
        // below about 1/316 of the signal's.
        EXPECT_GT(10.0 * std::log10(signal / error), 25.0) << channels;

        TestBank bank;
        bank.codec = 7;
        TestSample s;
        // Codes 0, 1 and 2 stand for 1, 2 and 6 channels in the sample header.
        s.channelCode = channels == 1 ? 0 : channels == 2 ? 1 : 2;
        s.length = frames;
        s.data = coded;
        bank.samples = {s};
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, OpenBank(kit.system, bank.Build(), &sound)) << channels;
        std::vector<int16_t> read(tone.size());
        unsigned int got = 0;
        ASSERT_EQ(FMOD_OK, SubSound(sound, 0)->readData(read.data(), static_cast<unsigned int>(read.size() * 2), &got));
        // Compared with the direct decode and not with the tone, because the codec loses detail
        // but both decodes must agree bit for bit.
        EXPECT_EQ(reference, read) << channels;
        sound->release();
    }
}

TEST(AudioSampleBank, SubSoundPlaysThroughAChannel)
{
    // The sample is also at 44100 Hz; the exact comparison below leaves no room for resampling.
    RecordingSystem kit(44100, 256);
    TestBank bank = OneSampleBank(300);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, OpenBank(kit.system, bank.Build(), &sound));
    FMOD::Channel* channel = nullptr;
    // The bank itself can't be played, only its sub-sounds.
    EXPECT_EQ(FMOD_ERR_FORMAT, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    ASSERT_EQ(FMOD_OK, kit.system->playSound(FMOD_CHANNEL_FREE, SubSound(sound, 0), false, &channel));
    // Panned fully left, the mono sample must reach the left output at full level.
    ASSERT_EQ(FMOD_OK, channel->setPan(-1.0f));
    const std::vector<float> out = kit.Render(400);
    const std::vector<int16_t> tone = Tone(300, 1, 440.0, 44100);
    // The output is interleaved stereo, so 2 * f is the left value of frame f. A 16-bit number
    // divided by 32768 is exact in a float, which allows a test for equality.
    for (int f = 0; f < 300; ++f)
        ASSERT_EQ(tone[f] / 32768.0f, out[2 * f]) << f;
    // Frame 350 lies past the 300 frames of the sample, so the output must be silent again.
    EXPECT_EQ(0.0f, out[2 * 350]);
    sound->release();
}
