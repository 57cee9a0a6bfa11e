// The sample-bank reader: the bank header, the sample headers with their
// chunks, the name table and the sample data, every offset and size checked
// against the bank's bytes; and our IMA ADPCM codec. Each sample becomes a
// sub-sound decoded to 16-bit frames.

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Kits/Audio/AudioKitCodecs.h"
#include "Kits/Audio/AudioKitPrivate.h"

namespace
{
// IMA ADPCM step sizes. A state's index picks the entry, so it must stay within 0 to 88; both the
// nibble decoder and the block reader clamp it.
const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Change of step index for each 4-bit code. The sign bit (8) makes no difference, so both halves
// are equal: magnitudes 0 to 3 shrink the step by one place, 4 to 7 grow it by 2 to 8.
const int kImaIndexShift[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Running state of one channel. Encoder and decoder must move it in the same way, or their outputs
// drift apart within a block.
struct ImaState
{
    int predictor = 0;
    int index = 0;
};

// Applies one 4-bit code to the state and returns the new sample. The magnitude bits add the step,
// its half and its quarter to a base of an eighth: at index 0 the step is 7, so code 7 gives 0 + 7
// + 3 + 1 = 11 and moves the index to 8. `code` must be 0 to 15, as it indexes the shift table.
int ImaDecodeNibble(ImaState& state, int code)
{
    const int step = kImaSteps[state.index];
    int difference = step >> 3;
    if (code & 4)
        difference += step;
    if (code & 2)
        difference += step >> 1;
    if (code & 1)
        difference += step >> 2;
    state.predictor += (code & 8) ? -difference : difference;
    // The predictor is clamped to the 16-bit range, so callers can cast the result to int16_t
    // without loss.
    state.predictor = std::min(std::max(state.predictor, -32768), 32767);
    state.index = std::min(std::max(state.index + kImaIndexShift[code], 0), 88);
    return state.predictor;
}

// Picks the code by taking the step, its half and its quarter off the difference in turn. With
// predictor 0, index 0 and sample 10, the step 7 leaves 3, the half 3 leaves 0, and the quarter 1
// no longer fits: code 6, which decodes back to 10.
int ImaEncodeSample(ImaState& state, int sample)
{
    const int step = kImaSteps[state.index];
    int difference = sample - state.predictor;
    int code = 0;
    if (difference < 0)
    {
        code = 8;
        difference = -difference;
    }
    if (difference >= step)
    {
        code |= 4;
        difference -= step;
    }
    if (difference >= (step >> 1))
    {
        code |= 2;
        difference -= step >> 1;
    }
    if (difference >= (step >> 2))
        code |= 1;
    ImaDecodeNibble(state, code);  // the encoder follows the decoder exactly
    return code;
}

// Byte `i` of channel `c`'s 36-byte block within one block period.
size_t AdpcmByteOffset(int channels, int c, size_t i)
{
    // One or two channels keep their blocks whole, one after the other: in stereo, channel 1
    // starts at byte 36. Above two, the channels' blocks are interleaved in 2-byte words: with six
    // channels, byte 5 of channel 2 lies at (2 * 6 + 2) * 2 + 1 = 29.
    if (channels <= 2)
        return static_cast<size_t>(c) * kAudioKitAdpcmBlockBytes + i;
    const size_t word = i / 2;
    return (word * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2 + (i & 1);
}
}  // namespace

// Size of the coded data, rounded up to whole blocks for each channel; 0 frames need 0 bytes. The
// encoder's output buffer must be at least this long, and the decoder refuses less.
size_t AudioKitImaAdpcmBytes(unsigned int frames, int channels)
{
    const size_t blocks = (static_cast<size_t>(frames) + kAudioKitAdpcmBlockFrames - 1) / kAudioKitAdpcmBlockFrames;
    return blocks * kAudioKitAdpcmBlockBytes * static_cast<size_t>(channels);
}

// Writes the blocks period by period, one block per channel in each. A block opens with the
// predictor and step index reached so far, which lets the decoder start at any block, while the
// encoder's own state runs on from one block to the next.
void AudioKitEncodeImaAdpcm(const int16_t* frames, unsigned int frameCount, int channels, uint8_t* out)
{
    const size_t period = static_cast<size_t>(kAudioKitAdpcmBlockBytes) * channels;
    const unsigned int blocks = (frameCount + kAudioKitAdpcmBlockFrames - 1) / kAudioKitAdpcmBlockFrames;
    // Clearing comes first because the codes are ORed into their bytes two at a time, and because
    // byte 3 of each block header is not written below.
    std::memset(out, 0, period * blocks);
    ImaState* states = new ImaState[channels];
    // Start each channel's predictor at its first sample: the first block
    // then needs no climb from silence.
    for (int c = 0; c < channels && frameCount > 0; ++c)
        states[c].predictor = frames[c];
    for (unsigned int b = 0; b < blocks; ++b)
    {
        uint8_t* block = out + period * b;
        for (int c = 0; c < channels; ++c)
        {
            ImaState& state = states[c];
            // The predictor is stored as two's complement, low byte first: -2 becomes 0xFFFE,
            // written as FE then FF.
            const uint16_t predictor = static_cast<uint16_t>(static_cast<int16_t>(state.predictor));
            block[AdpcmByteOffset(channels, c, 0)] = static_cast<uint8_t>(predictor);
            block[AdpcmByteOffset(channels, c, 1)] = static_cast<uint8_t>(predictor >> 8);
            block[AdpcmByteOffset(channels, c, 2)] = static_cast<uint8_t>(state.index);
            for (unsigned int f = 0; f < kAudioKitAdpcmBlockFrames; ++f)
            {
                const unsigned int frame = b * kAudioKitAdpcmBlockFrames + f;
                // Frames past the end are coded as silence, to fill up the last block.
                const int sample = frame < frameCount ? frames[static_cast<size_t>(frame) * channels + c] : 0;
                const int code = ImaEncodeSample(state, sample);
                // Codes start after the 4 header bytes, two to a byte: the even frame takes the
                // low nibble, the odd frame the high one.
                uint8_t& byte = block[AdpcmByteOffset(channels, c, 4 + f / 2)];
                byte = static_cast<uint8_t>(byte | ((f & 1) ? code << 4 : code));
            }
        }
    }
    delete[] states;
}

// Decodes `frameCount` interleaved frames into `out`, which must hold frameCount * channels
// samples. Returns false before writing anything when the data is shorter than the whole blocks
// those frames take up.
bool AudioKitDecodeImaAdpcm(const uint8_t* data, size_t bytes, unsigned int frameCount, int channels, int16_t* out)
{
    if (channels < 1 || bytes < AudioKitImaAdpcmBytes(frameCount, channels))
        return false;
    const size_t period = static_cast<size_t>(kAudioKitAdpcmBlockBytes) * channels;
    const unsigned int blocks = (frameCount + kAudioKitAdpcmBlockFrames - 1) / kAudioKitAdpcmBlockFrames;
    for (unsigned int b = 0; b < blocks; ++b)
    {
        const uint8_t* block = data + period * b;
        for (int c = 0; c < channels; ++c)
        {
            // A fresh state for each block, filled from its header, so nothing carries over from
            // the block before.
            ImaState state;
            state.predictor = static_cast<int16_t>(block[AdpcmByteOffset(channels, c, 0)] |
                                                   (block[AdpcmByteOffset(channels, c, 1)] << 8));
            // The byte can hold up to 255, but the step table ends at 88.
            state.index = std::min<int>(block[AdpcmByteOffset(channels, c, 2)], 88);
            for (unsigned int f = 0; f < kAudioKitAdpcmBlockFrames; ++f)
            {
                const unsigned int frame = b * kAudioKitAdpcmBlockFrames + f;
                const uint8_t byte = block[AdpcmByteOffset(channels, c, 4 + f / 2)];
                const int sample = ImaDecodeNibble(state, (f & 1) ? byte >> 4 : byte & 15);
                // The last block is decoded to its end, but its padding frames are not stored, as
                // `out` has no room for them.
                if (frame < frameCount)
                    out[static_cast<size_t>(frame) * channels + c] = static_cast<int16_t>(sample);
            }
        }
    }
    return true;
}

namespace audiokit
{
// Decoders for the two compressed codecs. The reader calls Prepare for each sample first, and then
// either Run at once or, for a stream, queues a job instead.
FMOD_RESULT PrepareBankMpeg(SoundImpl* sound, size_t bytes);
FMOD_RESULT RunBankMpeg(SoundImpl* sound, const uint8_t* data, size_t bytes);
FMOD_RESULT PrepareBankVorbis(SoundImpl* sound, uint32_t setupKind, const uint8_t* chunk, uint32_t chunkSize,
                              size_t bytes);
FMOD_RESULT RunBankVorbis(SoundImpl* sound, const uint8_t* data, size_t bytes);

namespace
{
// Reads a little-endian word from any address, whatever the host's byte order or alignment rules.
// The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
// sign bit.
uint32_t BankWord(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

uint64_t BankLong(const uint8_t* p) { return BankWord(p) | (static_cast<uint64_t>(BankWord(p + 4)) << 32); }

// Indexed by the 4-bit frequency code of a sample header; codes 11 to 15 have no entry and must be
// refused first. Other rates come from a type-2 chunk.
const int kBankFrequencies[11] = {4000, 8000, 11000, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

// What one sample header says once its chunks are applied. The reader fills these in a first pass
// and makes the sub-sounds in a second, since a sample's size is only known from the next sample's
// offset.
struct BankSample
{
    uint32_t frequency = 0;
    int channels = 0;
    uint64_t offset = 0;  // bytes from the data start
    uint32_t length = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    // Tells a sample with a loop chunk from one without; whether the loop's points are usable is
    // checked later, when the sub-sound is made.
    bool hasLoop = false;
    unsigned int channelMask = 0;
    // Kept apart from the mask because a mask chunk can also yield 0, which must then stand
    // instead of the default for the channel count.
    bool hasMask = false;
    const uint8_t* vorbisChunk = nullptr;  // the first type-11 chunk
    uint32_t vorbisChunkSize = 0;
};

// Guards the list of shared tables and their reference counts. The parsed contents are not changed
// once a table is listed, so they are read without it.
std::mutex gBankTableLock;
// The list holds no reference of its own: a table leaves it when the last bank using it lets go.
SharedBankTable* gBankTables = nullptr;
}  // namespace

// The parsed sample headers and names of an open bank with a hash, kept
// with a copy of its table bytes; later banks whose 60 header bytes are the
// same take them instead of their own.
struct SharedBankTable
{
    // The key for sharing. It covers the sample count and the table sizes, so a bank that matches
    // can use its own header's values to index the shared data.
    uint8_t header[60];
    uint8_t* bytes = nullptr;  // the sample-header table, then the name table
    // Their Vorbis chunk pointers point into `bytes`, so the two are kept and freed together.
    BankSample* samples = nullptr;
    // Kept because a bank that takes this table skips the parse that would work it out.
    int highestChannels = 0;
    // Starts with the reference of the bank that made the table.
    int references = 1;
    SharedBankTable* next = nullptr;
};

// Drops one reference and frees the table with the last one; null is accepted. The count and the
// list change under the same lock, so FindBankTable can't hand out a table that is about to be
// freed.
void ReleaseBankTable(SharedBankTable* table)
{
    if (table == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(gBankTableLock);
        if (--table->references > 0)
            return;
        // Walking the links themselves lets the first entry be removed like any other.
        for (SharedBankTable** link = &gBankTables; *link != nullptr; link = &(*link)->next)
            if (*link == table)
            {
                *link = table->next;
                break;
            }
    }
    Free(table->bytes, FMOD_MEMORY_NORMAL, __FILE__);
    Free(table->samples, FMOD_MEMORY_NORMAL, __FILE__);
    Delete(table, FMOD_MEMORY_NORMAL);
}

namespace
{
// Returns the listed table with the same 60 header bytes, or null. A table found comes with a
// reference already added for the caller, who must pass it to ReleaseBankTable in the end.
SharedBankTable* FindBankTable(const uint8_t* header)
{
    std::lock_guard<std::mutex> lock(gBankTableLock);
    for (SharedBankTable* table = gBankTables; table != nullptr; table = table->next)
        if (std::memcmp(table->header, header, 60) == 0)
        {
            ++table->references;
            return table;
        }
    return nullptr;
}

// Decodes one uncompressed or IMA ADPCM sample into frames of its own. The caller must have set
// the sub-sound's length and channel count, which give the number of values: 24 stereo frames are
// 48 values, or 48 bytes of PCM8, 96 of PCM16 and 192 of float.
FMOD_RESULT DecodeBankSample(SoundImpl* sound, uint32_t codec, bool bigEndian, const uint8_t* data, size_t bytes)
{
    const size_t samples = static_cast<size_t>(sound->lengthFrames) * static_cast<size_t>(sound->channels);
    size_t needed = 0;
    switch (codec)
    {
    case FMOD_SOUND_FORMAT_PCM8: needed = samples; break;
    case FMOD_SOUND_FORMAT_PCM16: needed = samples * 2; break;
    case FMOD_SOUND_FORMAT_PCMFLOAT: needed = samples * 4; break;
    case 7: needed = AudioKitImaAdpcmBytes(sound->lengthFrames, sound->channels); break;
    default: return FMOD_ERR_FORMAT;
    }
    // The data must hold every frame the header claims: this also bounds
    // the decoded allocation by the bank's size.
    if (needed > bytes)
        return FMOD_ERR_FILE_BAD;
    if (!AllocateFrames(sound))
        return FMOD_ERR_MEMORY;
    int16_t* out = sound->frames;
    switch (codec)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        // 8-bit samples are unsigned around 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
        // 32512.
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256);
        break;
    case FMOD_SOUND_FORMAT_PCM16:
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(bigEndian ? (data[2 * i] << 8) | data[2 * i + 1]
                                                    : data[2 * i] | (data[2 * i + 1] << 8));
        break;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        for (size_t i = 0; i < samples; ++i)
        {
            const uint8_t* p = data + 4 * i;
            const uint32_t bits = bigEndian ? (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                                            : BankWord(p);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            // Only NaN differs from itself. It would pass through the clamp below unchanged, and
            // its conversion to an integer is undefined, so it becomes silence.
            if (!(value == value))
                value = 0.0f;
            const float scaled = std::min(std::max(value, -1.0f), 1.0f) * 32767.0f;
            // The cast cuts towards zero, so half is added away from zero to round: 0.5 scales to
            // 16383.5 and is stored as 16384, -0.5 as -16384.
            out[i] = static_cast<int16_t>(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f);
        }
        break;
    default:
        if (!AudioKitDecodeImaAdpcm(data, bytes, sound->lengthFrames, sound->channels, out))
            return FMOD_ERR_FILE_BAD;
        break;
    }
    return FMOD_OK;
}
}  // namespace

// Checks the header, gets the sample headers by parsing them or from a shared table, then adds one
// sub-sound per sample to `bank`. The first error stops the work and is returned; sub-sounds
// already added stay with the bank.
FMOD_RESULT ReadSampleBank(SoundImpl* bank, const uint8_t* data, size_t size, FMOD_MODE mode)
{
    if (size < 8 || std::memcmp(data, "FSB5", 4) != 0)
        return FMOD_ERR_FORMAT;
    const uint32_t version = BankWord(data + 4);
    if (version > 1)
        return FMOD_ERR_FORMAT;
    // Magic and version are judged first, so a short buffer of another kind gives a format error
    // and only a cut-off bank counts as a bad file.
    if (size < 60)
        return FMOD_ERR_FILE_BAD;
    const uint32_t count = BankWord(data + 8);
    // The three sizes are widened to 64 bits so that the sums below can't wrap around.
    const uint64_t tableSize = BankWord(data + 12);
    const uint64_t nameSize = BankWord(data + 16);
    const uint64_t dataSize = BankWord(data + 20);
    const uint32_t codec = BankWord(data + 24);
    size_t headerSize = 60;
    size_t shifted = 36;  // where the fields from offset 36 on start
    // A version 0 bank has a 64-byte header when the word at offset 60 equals the bank's whole
    // size: with an 8-byte table, no names and 128 data bytes, that is 64 + 8 + 0 + 128 = 200.
    if (version == 0 && size >= 64 && BankWord(data + 60) == 64 + tableSize + nameSize + dataSize)
    {
        headerSize = 64;
        shifted = 40;
    }
    (void)shifted;
    const uint32_t flags = BankWord(data + 32);
    if ((flags & 2) != 0 && (mode & (FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_HARDWARE)) != 0)
        return FMOD_ERR_FORMAT;
    // Big-endian samples wider than a byte need their bytes swapped, so they can't be used in
    // place in the caller's memory.
    if ((flags & 1) != 0 && (mode & FMOD_OPENMEMORY_POINT) != 0 && codec >= 2 && codec <= 5)
        return FMOD_ERR_MEMORY_CANTPOINT;
    if (count < 1)
        return FMOD_ERR_FILE_BAD;
    if (codec != FMOD_SOUND_FORMAT_PCM8 && codec != FMOD_SOUND_FORMAT_PCM16 && codec != FMOD_SOUND_FORMAT_PCMFLOAT &&
        codec != 7 && codec != 11 && codec != 15)
        return FMOD_ERR_FORMAT;
    const uint64_t dataStart = headerSize + tableSize + nameSize;
    // A sample header takes at least 8 bytes, so a count of 1000 with an 8-byte table is refused
    // here. This also bounds the allocation of the sample array by the bank's size.
    if (dataStart + dataSize > size || count > tableSize / 8)
        return FMOD_ERR_FILE_BAD;
    const uint8_t* table = data + headerSize;
    const uint8_t* names = table + tableSize;
    const uint8_t* sampleData = data + dataStart;

    bool hashed = false;
    for (size_t i = headerSize - 16; i < headerSize; ++i)
        hashed = hashed || data[i] != 0;
    // A hit carries a reference that bank->sharedTable takes over further down. Any return added
    // between the two would have to release it.
    SharedBankTable* shared = hashed ? FindBankTable(data) : nullptr;
    BankSample* samples = nullptr;
    uint8_t* tableCopy = nullptr;
    FMOD_RESULT result = FMOD_OK;
    int highestChannels = 0;
    if (shared != nullptr)
    {
        samples = shared->samples;
        names = shared->bytes + tableSize;
        highestChannels = shared->highestChannels;
    }
    else
    {
        samples = static_cast<BankSample*>(Allocate(sizeof(BankSample) * count, FMOD_MEMORY_NORMAL, __FILE__));
        if (samples == nullptr)
            return FMOD_ERR_MEMORY;
        if (hashed)
        {
            // Parsed from a copy, so that what points into the table stays
            // valid for the banks that share it.
            tableCopy = static_cast<uint8_t*>(
                Allocate(static_cast<size_t>(tableSize + nameSize) + 1, FMOD_MEMORY_NORMAL, __FILE__));
            if (tableCopy == nullptr)
            {
                Free(samples, FMOD_MEMORY_NORMAL, __FILE__);
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(tableCopy, table, static_cast<size_t>(tableSize + nameSize));
            table = tableCopy;
            names = tableCopy + tableSize;
        }
    }
    size_t cursor = 0;
    for (uint32_t i = 0; i < count && result == FMOD_OK && shared == nullptr; ++i)
    {
        BankSample& s = samples[i];
        // The array is raw memory. Assigning the defaults also makes a sample without chunks start
        // with no loop, mask or Vorbis data.
        s = BankSample();
        // Chunks use up table space too, so the count check above does not prove that this header
        // fits.
        if (cursor + 8 > tableSize)
        {
            result = FMOD_ERR_FILE_BAD;
            break;
        }
        // From the lowest bit: 1 bit for chunks to follow, 4 for the frequency code, 2 for the
        // channel code, 27 for the offset in units of 32 bytes and 30 for the length in frames.
        const uint64_t word = BankLong(table + cursor);
        cursor += 8;
        const uint32_t frequencyCode = static_cast<uint32_t>((word >> 1) & 15);
        if (frequencyCode > 10)
        {
            result = FMOD_ERR_INTERNAL;
            break;
        }
        s.frequency = kBankFrequencies[frequencyCode];
        static const int kChannelCodes[4] = {1, 2, 6, 8};
        s.channels = kChannelCodes[(word >> 5) & 3];
        s.offset = ((word >> 7) & ((uint64_t(1) << 27) - 1)) * 32;
        s.length = static_cast<uint32_t>(word >> 34);
        bool more = (word & 1) != 0;
        while (more)
        {
            if (cursor + 4 > tableSize)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            // Bit 0 says another chunk follows, the next 24 bits give the payload size and the top
            // 7 the type. A last chunk of type 2 with 4 bytes is 0x04000008.
            const uint32_t chunk = BankWord(table + cursor);
            cursor += 4;
            more = (chunk & 1) != 0;
            const uint32_t payloadSize = (chunk >> 1) & 0xFFFFFF;
            const uint32_t type = chunk >> 25;
            if (cursor + payloadSize > tableSize)
            {
                result = FMOD_ERR_FILE_BAD;
                break;
            }
            const uint8_t* payload = table + cursor;
            cursor += payloadSize;
            // Payload sizes by type, looked up for types 0 to 3 and 8 only; the zeros in between
            // are fillers. Types 4, 5 and 11 may have any size.
            static const uint32_t kRequired[9] = {4, 1, 4, 8, 0, 0, 0, 0, 1};
            if (type <= 3 || type == 8)
            {
                if (payloadSize != kRequired[type])
                {
                    result = FMOD_ERR_INTERNAL;
                    break;
                }
            }
            else if (type == 6 || type == 7 || type == 9 || type == 10 || type > 11)
            {
                result = FMOD_ERR_FORMAT;
                break;
            }
            switch (type)
            {
            // Chunk values replace those from the header word, which allows channel counts such as
            // 4 that the 2-bit code can't express.
            case 1: s.channels = payload[0]; break;
            case 2: s.frequency = BankWord(payload); break;
            case 3:
                s.loopStart = BankWord(payload);
                s.loopEnd = BankWord(payload + 4);
                s.hasLoop = true;
                break;
            case 8:
                s.hasMask = true;
                s.channelMask = payload[0] == 0 ? 0x10000000u : payload[0] == 1 ? 0x20000000u
                                                           : payload[0] == 2 ? 0x40000000u : 0u;
                break;
            case 11:
                if (s.vorbisChunk == nullptr)
                {
                    s.vorbisChunk = payload;
                    s.vorbisChunkSize = payloadSize;
                }
                break;
            default: break;  // 0: the header word's length holds; 4, 5: codec data
            }
        }
        // The breaks in the chunk loop leave only that loop; this one ends the parse.
        if (result != FMOD_OK)
            break;
        // Checked after the chunks, since they may have replaced both the channel count and the
        // frequency.
        if (s.channels < 1 || s.channels > 16 || s.frequency < 1 || s.frequency > 768000)
            result = FMOD_ERR_FILE_BAD;
        else if (s.offset > dataSize || (i > 0 && s.offset < samples[i - 1].offset))
            result = FMOD_ERR_FILE_BAD;  // sample offsets must ascend within the data
        highestChannels = std::max(highestChannels, s.channels);
    }
    if (result == FMOD_OK && hashed && shared == nullptr)
    {
        // Only a fully parsed table is shared. Two threads opening the same bank at once may both
        // miss in the list and add a table each; that is harmless, as each table is counted and
        // removed on its own.
        shared = New<SharedBankTable>(FMOD_MEMORY_NORMAL);
        if (shared == nullptr)
            result = FMOD_ERR_MEMORY;
        else
        {
            std::memcpy(shared->header, data, 60);
            shared->bytes = tableCopy;
            shared->samples = samples;
            shared->highestChannels = highestChannels;
            // The table owns the copy now, so the clean-up below must not free it.
            tableCopy = nullptr;
            std::lock_guard<std::mutex> lock(gBankTableLock);
            shared->next = gBankTables;
            gBankTables = shared;
        }
    }
    if (shared != nullptr)
        bank->sharedTable = shared;  // released with the bank, also when the open fails
    else if (hashed)
    {
        Free(tableCopy, FMOD_MEMORY_NORMAL, __FILE__);
        tableCopy = nullptr;
    }
    if (result == FMOD_OK && codec == 11 && highestChannels > 2 && (mode & FMOD_CREATESTREAM) == 0)
    {
        // Many-channel MPEG samples hold one stream per channel pair, their
        // frames interleaved (AudioKitCodecs.h): they are only decoded as
        // streams, on the stream thread.
        result = FMOD_ERR_TOOMANYCHANNELS;
    }
    const uint32_t setupKind = BankWord(data + 28);
    const bool streamed = (mode & FMOD_CREATESTREAM) != 0 && (codec == 11 || codec == 15);
    if (result == FMOD_OK && streamed)
    {
        // Room for one job per sample, and the loop below adds at most one for each, so the job
        // count can't run past the array.
        bank->streamJobs = static_cast<SoundImpl::StreamJob*>(
            Allocate(sizeof(SoundImpl::StreamJob) * count, FMOD_MEMORY_STREAM_DECODE, __FILE__));
        if (bank->streamJobs == nullptr)
            result = FMOD_ERR_MEMORY;
    }

    for (uint32_t i = 0; i < count && result == FMOD_OK; ++i)
    {
        const BankSample& s = samples[i];
        // A sample's data runs up to the next sample's offset, the last one's to the end of the
        // data. Because offsets never descend, the difference can't go below zero; it may be 0,
        // and it includes any padding between samples.
        const uint64_t end = i + 1 < count ? samples[i + 1].offset : dataSize;
        SoundImpl* sub = AddSubSound(bank);
        if (sub == nullptr)
        {
            result = FMOD_ERR_MEMORY;
            break;
        }
        sub->channels = s.channels;
        sub->frequency = static_cast<float>(s.frequency);
        sub->lengthFrames = s.length;
        sub->format = codec == 7 && (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0 ? FMOD_SOUND_FORMAT_PCM16
                                                                              : FMOD_SOUND_FORMAT_PCM16;
        sub->dataBytes = static_cast<unsigned int>(end - s.offset);
        sub->type = FMOD_SOUND_TYPE_FSB;
        // The loop end is the last frame played, so it must lie below the length. A loop from 1000
        // to 1000 fails the first test, and the sound then gets its whole length as the loop.
        if (s.hasLoop && s.loopStart < s.loopEnd && s.loopEnd < std::max<uint32_t>(s.length, 1))
        {
            sub->loopStart = s.loopStart;
            sub->loopEnd = s.loopEnd;
            if (codec == 11 && (mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0 && (mode & FMOD_CREATESTREAM) == 0)
                sub->loopStart = sub->loopStart / 576 * 576;
        }
        else
        {
            sub->loopStart = 0;
            sub->loopEnd = s.length > 0 ? s.length - 1 : 0;
        }
        sub->channelMask = s.hasMask ? s.channelMask : s.channels == 6 ? 0x3Fu : s.channels == 4 ? 0x33u : 0u;
        if (nameSize > 0 && (mode & FMOD_LOWMEM) == 0)
        {
            // The name table opens with one 4-byte offset per sample, counted from the table's own
            // start; that entry must lie inside the table before it is read.
            if (static_cast<uint64_t>(i) * 4 + 4 > nameSize)
                result = FMOD_ERR_FILE_BAD;
            else
            {
                const uint32_t nameOffset = BankWord(names + static_cast<size_t>(i) * 4);
                if (nameOffset >= nameSize)
                    result = FMOD_ERR_FILE_BAD;
                else
                {
                    // A name ends at its zero byte, at the end of the table or after 256
                    // characters, whichever comes first. With the terminator, sub->name needs room
                    // for 257.
                    const size_t room = std::min<uint64_t>(nameSize - nameOffset, 256);
                    size_t n = 0;
                    while (n < room && names[nameOffset + n] != 0)
                        ++n;
                    std::memcpy(sub->name, names + nameOffset, n);
                    sub->name[n] = '\0';
                }
            }
        }
        const size_t sampleBytes = static_cast<size_t>(end - s.offset);
        if (result == FMOD_OK && (codec == 11 || codec == 15))
        {
            result = codec == 11 ? PrepareBankMpeg(sub, sampleBytes)
                                 : PrepareBankVorbis(sub, setupKind, s.vorbisChunk, s.vorbisChunkSize, sampleBytes);
            if (result == FMOD_OK && streamed)
            {
                // Decoded on the bank's stream thread once the open is done.
                sub->decodedFrames.store(0, std::memory_order_release);
                // The job holds an offset from the start of the bank, not a pointer into `data`.
                bank->streamJobs[bank->streamJobCount++] = {sub, static_cast<size_t>(dataStart + s.offset), sampleBytes,
                                                            codec};
            }
            else if (result == FMOD_OK)
                result = codec == 11 ? RunBankMpeg(sub, sampleData + s.offset, sampleBytes)
                                     : RunBankVorbis(sub, sampleData + s.offset, sampleBytes);
        }
        else if (result == FMOD_OK)
            result = DecodeBankSample(sub, codec, (flags & 1) != 0, sampleData + s.offset,
                                      static_cast<size_t>(end - s.offset));
        // A streamed sub-sound becomes ready here too, although none of its frames are decoded
        // yet.
        sub->openState.store(FMOD_OPENSTATE_READY);
    }
    // With a shared table the samples belong to it, and ReleaseBankTable frees them; otherwise
    // they were needed only for this call.
    if (shared == nullptr)
        Free(samples, FMOD_MEMORY_NORMAL, __FILE__);
    return result;
}
}  // namespace audiokit
