// Compressed samples: MPEG audio through libmpg123 and Vorbis packets
// through libvorbis, both decoded to 16-bit frames.
//
// Vorbis in our banks: the bank carries each setup header itself (setup
// kind 0) in the sample's Vorbis chunk {block-size exponents (bits 0-3 the
// short block, 4-7 the long one), setup key, seek-table size, setup length,
// seek table, setup}; the identification header is rebuilt from the
// sample's channels and frequency and those exponents, the comment header
// is empty. Decoded setups are shared by key among every open bank.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <mpg123.h>
#include <vorbis/codec.h>

#include "Kits/Audio/AudioKitCodecs.h"
#include "Kits/Audio/AudioKitPrivate.h"

size_t AudioKitMpegFrameBytes(const uint8_t* bytes, size_t available, int* channels, int* rate, int* frames)
{
    // Bit rates in kbit/s by bit-rate index: MPEG-1 layers I, II, III, then
    // MPEG-2 and 2.5 layer I, then their layers II and III.
    static const uint16_t kBitRates[5][16] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int kRates[3] = {44100, 48000, 32000};
    if (available < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (bytes[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layer = 4 - ((bytes[1] >> 1) & 3);  // 4: reserved
    const int bitRateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer == 4 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return 0;
    const int table = version == 3 ? layer - 1 : layer == 1 ? 3 : 4;
    const int64_t bitRate = static_cast<int64_t>(kBitRates[table][bitRateIndex]) * 1000;
    const int64_t sampleRate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int64_t padding = (bytes[2] >> 1) & 1;
    int64_t length;
    int perFrame;
    if (layer == 1)
    {
        length = (12 * bitRate / sampleRate + padding) * 4;
        perFrame = 384;
    }
    else if (layer == 2 || version == 3)
    {
        length = 144 * bitRate / sampleRate + padding;
        perFrame = 1152;
    }
    else
    {
        length = 72 * bitRate / sampleRate + padding;
        perFrame = 576;
    }
    if (length < 4 || static_cast<uint64_t>(length) > available)
        return 0;
    if (channels != nullptr)
        *channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    if (rate != nullptr)
        *rate = static_cast<int>(sampleRate);
    if (frames != nullptr)
        *frames = perFrame;
    return static_cast<size_t>(length);
}

namespace audiokit
{
namespace
{
uint32_t CodecWord(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

std::once_flag gMpegInit;

// Appends 16-bit frames, growing in kit memory up to `limit` samples.
struct FrameSink
{
    int16_t* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    size_t limit = 0;
    ~FrameSink() { Free(data, FMOD_MEMORY_SAMPLEDATA, __FILE__); }
    bool Append(const int16_t* samples, size_t n)
    {
        n = std::min(n, limit - count);
        if (n == 0)
            return true;
        if (count + n > capacity)
        {
            size_t grown = capacity == 0 ? 16384 : capacity * 2;
            while (grown < count + n)
                grown *= 2;
            grown = std::min(grown, limit);
            void* memory = Reallocate(data, grown * sizeof(int16_t), FMOD_MEMORY_SAMPLEDATA, __FILE__);
            if (memory == nullptr)
                return false;
            data = static_cast<int16_t*>(memory);
            capacity = grown;
        }
        std::memcpy(data + count, samples, n * sizeof(int16_t));
        count += n;
        return true;
    }
};

// A libmpg123 decoder reading fed bytes, giving 16-bit frames at the
// stream's own rate and channels; null when out of memory.
mpg123_handle* NewMpegDecoder()
{
    std::call_once(gMpegInit, []() { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, 4096, 0.0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(handle) != MPG123_OK)
    {
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

// Decodes MPEG frames; channels and rate come out of the stream. With
// `direct` the frames go straight there (up to `limitSamples`), else into
// the sink.
FMOD_RESULT DecodeMpegFrames(const uint8_t* bytes, size_t size, size_t limitSamples, int16_t* direct,
                             FrameSink& sink, size_t* produced, int* channels, long* rate,
                             SoundImpl* progress = nullptr)
{
    mpg123_handle* handle = NewMpegDecoder();
    if (handle == nullptr)
        return FMOD_ERR_MEMORY;
    FMOD_RESULT result = FMOD_OK;
    sink.limit = limitSamples;
    *channels = 0;
    *rate = 0;
    *produced = 0;
    if (mpg123_feed(handle, bytes, size) != MPG123_OK)
        result = FMOD_ERR_FILE_BAD;
    int16_t buffer[8192];
    while (result == FMOD_OK && *produced < limitSamples)
    {
        size_t done = 0;
        int16_t* target = direct != nullptr ? direct + *produced : buffer;
        const size_t room = direct != nullptr ? limitSamples - *produced : sizeof(buffer) / sizeof(int16_t);
        const int status =
            mpg123_read(handle, reinterpret_cast<unsigned char*>(target), room * sizeof(int16_t), &done);
        if (status == MPG123_NEW_FORMAT)
        {
            int encoding = 0;
            int streamChannels = 0;
            long streamRate = 0;
            mpg123_getformat(handle, &streamRate, &streamChannels, &encoding);
            if (*channels != 0 && (streamChannels != *channels || streamRate != *rate))
                break;  // a stream that changes format mid-way ends there
            *channels = streamChannels;
            *rate = streamRate;
            continue;
        }
        const size_t samples = done / sizeof(int16_t);
        if (direct != nullptr)
        {
            *produced += samples;
            if (progress != nullptr && *channels > 0)
            {
                progress->decodedFrames.store(static_cast<unsigned int>(*produced / static_cast<size_t>(*channels)),
                                              std::memory_order_release);
                const SoundImpl* root = progress->parent != nullptr ? progress->parent : progress;
                if (root->cancel.load(std::memory_order_relaxed))
                    break;
            }
        }
        else if (samples > 0)
        {
            if (!sink.Append(buffer, samples))
                result = FMOD_ERR_MEMORY;
            *produced = sink.count;
        }
        if (status != MPG123_OK)
            break;  // the data ran out, or undecodable data ends the sample where it stands
    }
    mpg123_delete(handle);
    if (result == FMOD_OK && *channels == 0)
        result = FMOD_ERR_FILE_BAD;
    return result;
}

// --- Vorbis setups shared by key ---
}  // namespace

struct SharedSetup
{
    uint32_t key = 0;
    int channels = 0;
    long rate = 0;
    uint32_t exponents = 0;
    int references = 0;
    vorbis_info info;
    vorbis_comment comment;
};

namespace
{
std::mutex gSetupLock;
SharedSetup* gSetups[64];
int gSetupCount = 0;

void PacketOf(ogg_packet& packet, unsigned char* bytes, long size, bool first, int64_t number)
{
    std::memset(&packet, 0, sizeof(packet));
    packet.packet = bytes;
    packet.bytes = size;
    packet.b_o_s = first ? 1 : 0;
    packet.packetno = number;
    packet.granulepos = -1;
}

// The shared setup for `key` (a reference taken), parsed from `setup` when
// no open bank knows it yet.
FMOD_RESULT AcquireSetup(uint32_t key, const uint8_t* setup, uint32_t setupLength, int channels, long rate,
                         uint32_t exponents, SharedSetup** out)
{
    std::lock_guard<std::mutex> lock(gSetupLock);
    for (int i = 0; i < gSetupCount; ++i)
        if (gSetups[i]->key == key && gSetups[i]->channels == channels && gSetups[i]->rate == rate &&
            gSetups[i]->exponents == exponents)
        {
            ++gSetups[i]->references;
            *out = gSetups[i];
            return FMOD_OK;
        }
    if (setup == nullptr)
        return FMOD_ERR_INTERNAL;  // not carried and not known
    if (setupLength < 7 || setup[0] != 5 || std::memcmp(setup + 1, "vorbis", 6) != 0)
        return FMOD_ERR_FORMAT;
    if (gSetupCount == 64)
        return FMOD_ERR_MEMORY;
    const uint32_t shortExponent = exponents & 15;
    const uint32_t longExponent = (exponents >> 4) & 15;
    unsigned char identification[30] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    identification[11] = static_cast<unsigned char>(channels);
    for (int i = 0; i < 4; ++i)
        identification[12 + i] = static_cast<unsigned char>(static_cast<uint32_t>(rate) >> (8 * i));
    identification[28] = static_cast<unsigned char>(shortExponent | (longExponent << 4));
    identification[29] = 1;
    unsigned char comment[16] = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    SharedSetup* made = New<SharedSetup>(FMOD_MEMORY_NORMAL);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    vorbis_info_init(&made->info);
    vorbis_comment_init(&made->comment);
    ogg_packet packet;
    // The setup's bytes are copied: libvorbis reads them while parsing only.
    unsigned char* setupCopy = static_cast<unsigned char*>(Allocate(setupLength, FMOD_MEMORY_NORMAL, __FILE__));
    bool ok = setupCopy != nullptr;
    if (ok)
    {
        std::memcpy(setupCopy, setup, setupLength);
        PacketOf(packet, identification, sizeof(identification), true, 0);
        ok = vorbis_synthesis_headerin(&made->info, &made->comment, &packet) == 0;
        PacketOf(packet, comment, sizeof(comment), false, 1);
        ok = ok && vorbis_synthesis_headerin(&made->info, &made->comment, &packet) == 0;
        PacketOf(packet, setupCopy, static_cast<long>(setupLength), false, 2);
        ok = ok && vorbis_synthesis_headerin(&made->info, &made->comment, &packet) == 0;
    }
    Free(setupCopy, FMOD_MEMORY_NORMAL, __FILE__);
    if (!ok)
    {
        vorbis_comment_clear(&made->comment);
        vorbis_info_clear(&made->info);
        Delete(made, FMOD_MEMORY_NORMAL);
        return FMOD_ERR_FILE_BAD;
    }
    made->key = key;
    made->channels = channels;
    made->rate = rate;
    made->exponents = exponents;
    made->references = 1;
    gSetups[gSetupCount++] = made;
    *out = made;
    return FMOD_OK;
}

void ReleaseSetup(SharedSetup* setup)
{
    if (setup == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gSetupLock);
    if (--setup->references > 0)
        return;
    for (int i = 0; i < gSetupCount; ++i)
        if (gSetups[i] == setup)
        {
            gSetups[i] = gSetups[--gSetupCount];
            break;
        }
    vorbis_comment_clear(&setup->comment);
    vorbis_info_clear(&setup->info);
    Delete(setup, FMOD_MEMORY_NORMAL);
}
}  // namespace

void ReleaseVorbisSetup(SharedSetup* setup) { ReleaseSetup(setup); }

FMOD_RESULT PrepareBankMpeg(SoundImpl* sound, size_t bytes)
{
    // MPEG frames hold at most 1152 frames in at least 24 bytes: a header
    // claiming more than that cannot be the data's, and is not allocated.
    if (static_cast<uint64_t>(sound->lengthFrames) > (static_cast<uint64_t>(bytes) / 24 + 1) * 1152)
        return FMOD_ERR_FILE_BAD;
    return AllocateFrames(sound) ? FMOD_OK : FMOD_ERR_MEMORY;
}

namespace
{
// One channel group of a many-channel MPEG sample: its decoder and the
// frames it decoded that the other groups have not caught up with.
struct MpegGroup
{
    mpg123_handle* handle = nullptr;
    int channels = 0;
    int16_t* pending = nullptr;
    size_t pendingFrames = 0;
    bool formatKnown = false;
};

// Frames a group may run ahead of the slowest one: a few MPEG frames' worth.
const size_t kMpegGroupPendingFrames = 4 * 1152;

// Reads what `group`'s decoder has ready into its pending frames; false when
// its stream broke (undecodable, a format other than its group's, or
// running further ahead of the other groups than a consistent layout can).
bool DrainMpegGroup(MpegGroup& group, long rate)
{
    for (int idle = 0;;)
    {
        const size_t room = (kMpegGroupPendingFrames - group.pendingFrames) * static_cast<size_t>(group.channels);
        size_t done = 0;
        const int status =
            mpg123_read(group.handle,
                        reinterpret_cast<unsigned char*>(group.pending + group.pendingFrames * group.channels),
                        room * sizeof(int16_t), &done);
        group.pendingFrames += done / sizeof(int16_t) / static_cast<size_t>(group.channels);
        if (status == MPG123_NEW_FORMAT)
        {
            int encoding = 0;
            int streamChannels = 0;
            long streamRate = 0;
            mpg123_getformat(group.handle, &streamRate, &streamChannels, &encoding);
            if (group.formatKnown || streamChannels != group.channels || streamRate != rate)
                return false;
            group.formatKnown = true;
            continue;
        }
        if (status == MPG123_NEED_MORE)
            return true;
        if (status != MPG123_OK || group.pendingFrames == kMpegGroupPendingFrames)
            return false;
        if (done == 0 && ++idle > 16)
            return false;  // a decoder that neither takes nor gives is not trusted further
    }
}

// A sample of more than two channels: its groups' frames are split by
// their headers, each group decoded by a decoder of its own, and the
// groups' channels interleaved into the sample's frames, one frame period
// at a time. Damaged or inconsistent data ends the sample where the groups'
// decoded frames stop agreeing.
void RunBankMpegGroups(SoundImpl* sound, const uint8_t* data, size_t bytes)
{
    const int channels = sound->channels;
    const int groupCount = AudioKitMpegGroupCount(channels);
    const std::atomic<bool>& cancel = sound->parent != nullptr ? sound->parent->cancel : sound->cancel;
    MpegGroup groups[8];
    int16_t* pending = static_cast<int16_t*>(
        Allocate(kMpegGroupPendingFrames * 2 * sizeof(int16_t) * static_cast<size_t>(groupCount),
                 FMOD_MEMORY_STREAM_DECODE, __FILE__));
    bool ok = pending != nullptr && groupCount <= 8;
    for (int g = 0; g < groupCount && ok; ++g)
    {
        groups[g].channels = AudioKitMpegGroupChannels(channels, g);
        groups[g].pending = pending + kMpegGroupPendingFrames * 2 * static_cast<size_t>(g);
        groups[g].handle = NewMpegDecoder();
        ok = groups[g].handle != nullptr;
    }
    size_t produced = 0;
    size_t cursor = 0;
    int rate = 0;
    while (ok && produced < sound->lengthFrames && !cancel.load(std::memory_order_relaxed))
    {
        // One frame period: the next frame of every group in turn.
        for (int g = 0; g < groupCount && ok; ++g)
        {
            int frameChannels = 0;
            int frameRate = 0;
            const size_t length =
                AudioKitMpegFrameBytes(data + cursor, bytes - cursor, &frameChannels, &frameRate, nullptr);
            ok = length > 0 && frameChannels == groups[g].channels && (rate == 0 || frameRate == rate);
            if (!ok)
                break;
            rate = frameRate;
            ok = mpg123_feed(groups[g].handle, data + cursor, length) == MPG123_OK &&
                 DrainMpegGroup(groups[g], rate);
            cursor += length;
        }
        // The frames every group has decoded go to the sample.
        size_t common = sound->lengthFrames - produced;
        for (int g = 0; g < groupCount; ++g)
            common = std::min(common, groups[g].pendingFrames);
        int16_t* out = sound->frames + produced * static_cast<size_t>(channels);
        for (size_t f = 0; f < common; ++f)
            for (int g = 0; g < groupCount; ++g)
                for (int c = 0; c < groups[g].channels; ++c)
                    out[f * static_cast<size_t>(channels) + static_cast<size_t>(2 * g + c)] =
                        groups[g].pending[f * static_cast<size_t>(groups[g].channels) + static_cast<size_t>(c)];
        for (int g = 0; g < groupCount; ++g)
        {
            MpegGroup& group = groups[g];
            group.pendingFrames -= common;
            std::memmove(group.pending, group.pending + common * static_cast<size_t>(group.channels),
                         group.pendingFrames * static_cast<size_t>(group.channels) * sizeof(int16_t));
        }
        produced += common;
        sound->decodedFrames.store(static_cast<unsigned int>(produced), std::memory_order_release);
        if (cursor >= bytes)
            break;
    }
    for (int g = 0; g < groupCount; ++g)
        if (groups[g].handle != nullptr)
            mpg123_delete(groups[g].handle);
    Free(pending, FMOD_MEMORY_STREAM_DECODE, __FILE__);
    if (produced < sound->lengthFrames)
    {
        // The data ended early or stopped decoding: the sample ends there.
        MutexLock lock(sound->system->mixLock);
        sound->lengthFrames = static_cast<unsigned int>(produced);
        sound->loopEnd = std::min(sound->loopEnd, produced > 0 ? static_cast<unsigned int>(produced - 1) : 0u);
        sound->loopStart = std::min(sound->loopStart, sound->loopEnd);
        sound->truncated = true;
    }
    sound->decodedFrames.store(sound->lengthFrames, std::memory_order_release);
}
}  // namespace

FMOD_RESULT RunBankMpeg(SoundImpl* sound, const uint8_t* data, size_t bytes)
{
    const size_t limit = static_cast<size_t>(sound->lengthFrames) * static_cast<size_t>(sound->channels);
    if (limit == 0)
    {
        sound->decodedFrames.store(0, std::memory_order_release);
        return FMOD_OK;
    }
    if (sound->channels > 2)
    {
        RunBankMpegGroups(sound, data, bytes);
        return FMOD_OK;
    }
    FrameSink sink;
    int channels = 0;
    long rate = 0;
    size_t produced = 0;
    FMOD_RESULT result =
        DecodeMpegFrames(data, bytes, limit, sound->frames, sink, &produced, &channels, &rate, sound);
    if (result == FMOD_OK && channels != sound->channels)
        result = FMOD_ERR_FILE_BAD;
    if (result == FMOD_OK && produced < limit)
    {
        // The frames stopped decoding early: the sample ends there.
        MutexLock lock(sound->system->mixLock);
        sound->lengthFrames = static_cast<unsigned int>(produced / static_cast<size_t>(channels));
        sound->loopEnd = std::min(sound->loopEnd, sound->lengthFrames > 0 ? sound->lengthFrames - 1 : 0u);
        sound->loopStart = std::min(sound->loopStart, sound->loopEnd);
        sound->truncated = true;
    }
    if (result != FMOD_OK)
    {
        MutexLock lock(sound->system->mixLock);
        sound->lengthFrames = 0;
        sound->loopStart = sound->loopEnd = 0;
        sound->truncated = true;
    }
    sound->decodedFrames.store(sound->lengthFrames, std::memory_order_release);
    return result;
}

FMOD_RESULT DecodeMpegFile(SoundImpl* sound, const uint8_t* data, size_t bytes)
{
    FrameSink sink;
    int channels = 0;
    long rate = 0;
    // An MPEG frame of at least 24 bytes holds at most 1152 frames of two
    // channels: that bounds what a file of this size can decode to.
    const size_t limit = std::min<size_t>((bytes / 24 + 1) * 2304, size_t(1) << 30);
    size_t produced = 0;
    const FMOD_RESULT result = DecodeMpegFrames(data, bytes, limit, nullptr, sink, &produced, &channels, &rate);
    if (result != FMOD_OK)
        return result;
    sound->channels = channels;
    sound->frequency = static_cast<float>(rate);
    sound->type = FMOD_SOUND_TYPE_MPEG;
    sound->lengthFrames = static_cast<unsigned int>(sink.count / static_cast<size_t>(channels));
    sound->loopStart = 0;
    sound->loopEnd = sound->lengthFrames > 0 ? sound->lengthFrames - 1 : 0;
    sound->dataBytes = static_cast<unsigned int>(bytes);
    if (!AllocateFrames(sound))
        return FMOD_ERR_MEMORY;
    if (sound->lengthFrames > 0)
        std::memcpy(sound->frames, sink.data, static_cast<size_t>(sound->lengthFrames) * channels * sizeof(int16_t));
    return FMOD_OK;
}

FMOD_RESULT PrepareBankVorbis(SoundImpl* sound, uint32_t setupKind, const uint8_t* chunk, uint32_t chunkSize,
                              size_t bytes)
{
    if (setupKind != 0)
        return FMOD_ERR_INTERNAL;  // no table of setups ships with the kit
    if (chunk == nullptr || chunkSize < 16)
        return FMOD_ERR_FILE_BAD;
    const uint32_t exponents = CodecWord(chunk);
    const uint32_t key = CodecWord(chunk + 4);
    const uint64_t seekSize = CodecWord(chunk + 8);
    const uint64_t setupLength = CodecWord(chunk + 12);
    if (16 + seekSize + setupLength > chunkSize || seekSize % 8 != 0)
        return FMOD_ERR_FILE_BAD;
    for (uint64_t entry = 0; entry < seekSize; entry += 8)
        if (CodecWord(chunk + 16 + entry + 4) > bytes)
            return FMOD_ERR_FILE_BAD;
    // Each packet takes at least 21 bytes of the data and gives at most
    // half a long block: a header claiming more frames than that cannot be
    // the data's, and is not allocated.
    const uint32_t longExponent = std::min(std::max((exponents >> 4) & 15, 6u), 13u);
    if (static_cast<uint64_t>(sound->lengthFrames) >
        (static_cast<uint64_t>(bytes) / 21 + 1) * ((uint64_t(1) << longExponent) / 2))
        return FMOD_ERR_FILE_BAD;
    const uint8_t* setup = setupLength >= 1 ? chunk + 16 + seekSize : nullptr;
    SharedSetup* shared = nullptr;
    const FMOD_RESULT result = AcquireSetup(key, setup, static_cast<uint32_t>(setupLength), sound->channels,
                                      static_cast<long>(sound->frequency), exponents, &shared);
    if (result != FMOD_OK)
        return result;
    sound->vorbisSetup = shared;
    return AllocateFrames(sound) ? FMOD_OK : FMOD_ERR_MEMORY;
}

FMOD_RESULT RunBankVorbis(SoundImpl* sound, const uint8_t* data, size_t bytes)
{
    SharedSetup* shared = sound->vorbisSetup;
    FMOD_RESULT result = FMOD_OK;
    const std::atomic<bool>& cancel = sound->parent != nullptr ? sound->parent->cancel : sound->cancel;
    vorbis_dsp_state dsp;
    vorbis_block block;
    // The first decoder of a setup completes its codebooks inside the
    // shared record: one at a time.
    int initialised;
    {
        std::lock_guard<std::mutex> lock(gSetupLock);
        initialised = vorbis_synthesis_init(&dsp, &shared->info);
    }
    if (initialised != 0)
        return FMOD_ERR_FILE_BAD;
    vorbis_block_init(&dsp, &block);
    const size_t channels = static_cast<size_t>(sound->channels);
    size_t produced = 0;
    size_t cursor = 0;
    int64_t number = 3;
    while (produced < sound->lengthFrames && result == FMOD_OK && !cancel.load(std::memory_order_relaxed))
    {
        if (cursor + 20 > bytes)
            break;
        const uint32_t length = CodecWord(data + cursor);
        cursor += 20;
        if (length > 6144)
        {
            result = FMOD_ERR_INTERNAL;
            break;
        }
        if (length > bytes - cursor)
        {
            result = FMOD_ERR_FILE_BAD;
            break;
        }
        // libvorbis only reads a packet's bytes.
        unsigned char* packetBytes = const_cast<unsigned char*>(data + cursor);
        cursor += length;
        ogg_packet packet;
        PacketOf(packet, packetBytes, static_cast<long>(length), false, number++);
        if (length == 0 || vorbis_synthesis(&block, &packet) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0)
            break;  // undecodable: the sample ends here instead of playing noise
        float** pcm = nullptr;
        int ready = 0;
        while ((ready = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0)
        {
            const size_t take = std::min<size_t>(static_cast<size_t>(ready), sound->lengthFrames - produced);
            for (size_t f = 0; f < take; ++f)
                for (size_t c = 0; c < channels; ++c)
                {
                    float v = pcm[c][f];
                    if (!(v == v))
                        v = 0.0f;
                    v = std::min(std::max(v, -1.0f), 1.0f) * 32767.0f;
                    sound->frames[(produced + f) * channels + c] = static_cast<int16_t>(std::lrintf(v));
                }
            produced += take;
            sound->decodedFrames.store(static_cast<unsigned int>(produced), std::memory_order_release);
            vorbis_synthesis_read(&dsp, ready);
            if (produced >= sound->lengthFrames)
                break;
        }
    }
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    if (produced < sound->lengthFrames)
    {
        MutexLock lock(sound->system->mixLock);
        // The data ended early or stopped decoding: the sample is as long as
        // what was decoded.
        sound->lengthFrames = static_cast<unsigned int>(produced);
        sound->loopEnd = std::min(sound->loopEnd, produced > 0 ? static_cast<unsigned int>(produced - 1) : 0u);
        sound->loopStart = std::min(sound->loopStart, sound->loopEnd);
        sound->truncated = true;
    }
    sound->decodedFrames.store(sound->lengthFrames, std::memory_order_release);
    return result;
}
}  // namespace audiokit
