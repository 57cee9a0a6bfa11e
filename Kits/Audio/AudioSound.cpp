// Sounds: opening by name (through the extended info's file callbacks, the
// system's, or the C library) or from memory, detecting sample banks,
// RIFF-WAVE files and raw data, decoding to 16-bit frames; non-blocking
// opens run on a loader thread of their own. Sub-sounds are the samples of
// a bank.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
// Turns a name or a memory block into a SoundImpl holding 16-bit frames, or a bank whose samples
// are sub-sounds. createSound packs the caller's settings into an OpenRequest and runs RunOpen,
// either on the calling thread or on a loader thread; RunOpen reads the bytes, picks a decoder by
// their content and publishes the outcome through openState. A streamed bank is then decoded job
// by job on a thread while the sound already answers as ready, so lengths and loop points can
// still shrink and are changed under the system's mix lock. Sound::release cancels and joins that
// thread before it frees anything the thread uses.
FMOD_RESULT ReadSampleBank(SoundImpl* bank, const uint8_t* data, size_t size, FMOD_MODE mode);
FMOD_RESULT DecodeMpegFile(SoundImpl* sound, const uint8_t* data, size_t bytes);
FMOD_RESULT RunBankMpeg(SoundImpl* sound, const uint8_t* data, size_t bytes);
FMOD_RESULT RunBankVorbis(SoundImpl* sound, const uint8_t* data, size_t bytes);

// Owned by SoundImpl::loader. Sound::release joins the thread before deleting this, because
// destroying a std::thread that is still joinable ends the program.
struct SoundLoader
{
    std::thread thread;
};

namespace
{
// Filled in by createSound and read by RunOpen. A non-blocking open captures it by value, so the
// pointers in it must stay good until that thread is through with RunOpen.
struct OpenRequest
{
    const char* name = nullptr;  // a copy for non-blocking opens
    const uint8_t* memory = nullptr;
    // For a memory open this is the size of the block and may not be 0. For a file it is an upper
    // limit on the bytes read, and 0 means up to the end.
    unsigned int length = 0;
    unsigned int offset = 0;
    // The four callbacks come as a set from one source. With open null the C library reads the
    // file.
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    FMOD_SOUND_TYPE suggested = FMOD_SOUND_TYPE_UNKNOWN;
    int rawChannels = 0;
    int rawFrequency = 0;
    FMOD_SOUND_FORMAT rawFormat = FMOD_SOUND_FORMAT_NONE;
    FMOD_SOUND_NONBLOCKCALLBACK done = nullptr;
    // Also decides whether a file that stays NOTREADY is given up on, and which thread decodes a
    // stream.
    bool blocking = true;
};

// Reads four bytes as little-endian whatever the host's order, and without needing alignment: 10
// 00 00 00 in hex gives 16. The top byte is made unsigned before the shift, since a set high bit
// would otherwise land in the sign of an int.
uint32_t Word(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A byte buffer in kit memory.
struct Bytes
{
    // Owned here and freed by the destructor, so a Bytes is handed on by reference: a copy would
    // free the same block a second time. Reserve can move the block, so pointers into it do not
    // outlast a call.
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ~Bytes() { Free(data, FMOD_MEMORY_STREAM_FILE, __FILE__); }
    // Makes room only; size is left to the caller to advance. Capacity starts at 65536 and doubles
    // until it fits, so asking for 70000 bytes on an empty buffer gives 131072, and reading in
    // chunks does not reallocate for each one.
    bool Reserve(size_t wanted)
    {
        if (wanted <= capacity)
            return true;
        size_t grown = capacity == 0 ? 65536 : capacity * 2;
        while (grown < wanted)
            grown *= 2;
        void* memory = Reallocate(data, grown, FMOD_MEMORY_STREAM_FILE, __FILE__);
        // data and capacity change only after success, so on failure the destructor still has the
        // old pointer to free.
        if (memory == nullptr)
            return false;
        data = static_cast<uint8_t*>(memory);
        capacity = grown;
        return true;
    }
};

// Reads the requested byte range of a file; a read answering NOTREADY is
// tried again until data comes, the sound is released, or (for blocking
// opens) a few seconds pass.
FMOD_RESULT ReadWholeFile(SoundImpl* sound, const OpenRequest& request, Bytes& bytes)
{
    void* handle = nullptr;
    void* user = nullptr;
    unsigned int fileSize = 0;
    std::FILE* stream = nullptr;
    if (request.open != nullptr)
    {
        const FMOD_RESULT opened = request.open(request.name, 0, &fileSize, &handle, &user);
        // A failed open gives no handle, so this returns without calling close. Past this point
        // each way out goes through the closing step at the end.
        if (opened != FMOD_OK)
            return opened;
    }
    else
    {
        stream = std::fopen(request.name, "rb");
        if (stream == nullptr)
            return FMOD_ERR_FILE_NOTFOUND;
        long end = -1;
        if (std::fseek(stream, 0, SEEK_END) == 0)
            end = std::ftell(stream);
        // The size has to fit the unsigned int used for file sizes, and ftell answers -1 on
        // failure.
        if (end < 0 || end > 0xFFFFFFFFL)
        {
            std::fclose(stream);
            return FMOD_ERR_FILE_BAD;
        }
        fileSize = static_cast<unsigned int>(end);
    }
    FMOD_RESULT result = FMOD_OK;
    // Starting exactly at the end is allowed and gives an empty result; only an offset beyond the
    // end is refused. With callbacks, seek is called only for an offset above 0.
    if (request.offset > fileSize)
        result = FMOD_ERR_FILE_COULDNOTSEEK;
    else if (stream != nullptr)
        result = std::fseek(stream, static_cast<long>(request.offset), SEEK_SET) == 0 ? FMOD_OK
                                                                                       : FMOD_ERR_FILE_COULDNOTSEEK;
    else if (request.offset > 0)
        result = request.seek(handle, request.offset, user);
    // The smaller of the two is subtracted so that an offset past the end gives 0 instead of
    // wrapping round. A file of 1000 bytes with offset 200 leaves 800, and a request length of 300
    // then cuts that to 300.
    size_t wanted = fileSize - std::min(fileSize, request.offset);
    if (request.length != 0 && request.length < wanted)
        wanted = request.length;
    int waits = 0;
    while (result == FMOD_OK && bytes.size < wanted)
    {
        // Looked at before each chunk, which keeps Sound::release from waiting for the rest of a
        // long file when it joins the loader thread.
        if (sound->cancel.load())
        {
            result = FMOD_ERR_FILE_BAD;
            break;
        }
        const size_t chunk = std::min<size_t>(wanted - bytes.size, 65536);
        if (!bytes.Reserve(bytes.size + chunk))
        {
            result = FMOD_ERR_MEMORY;
            break;
        }
        unsigned int got = 0;
        FMOD_RESULT read = FMOD_OK;
        if (stream != nullptr)
        {
            got = static_cast<unsigned int>(std::fread(bytes.data + bytes.size, 1, chunk, stream));
            if (got < chunk)
                read = std::ferror(stream) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
        }
        else
        {
            read = request.read(handle, bytes.data + bytes.size, static_cast<unsigned int>(chunk), &got, user);
            // The callback's count is held to the chunk, because size must not pass the room that
            // was reserved.
            got = std::min<unsigned int>(got, static_cast<unsigned int>(chunk));
        }
        // Counted before the result is looked at: a read can deliver its last bytes together with
        // EOF or NOTREADY, and those bytes are kept.
        bytes.size += got;
        if (read == FMOD_ERR_NOTREADY)
        {
            if (got == 0)
            {
                // Only empty waits count, and they add up over the whole file. At one millisecond
                // or more each, 5000 of them make at least five seconds. A non-blocking open has
                // no such limit and waits until data comes or the sound is cancelled.
                if (request.blocking && ++waits > 5000)
                {
                    result = FMOD_ERR_FILE_BAD;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            continue;
        }
        // Running out early is not an error: the result stays OK and the decoder gets the bytes
        // that did arrive.
        if (read == FMOD_ERR_FILE_EOF || (read == FMOD_OK && got == 0))
            break;
        if (read != FMOD_OK)
            result = read;
    }
    if (stream != nullptr)
        std::fclose(stream);
    else
        request.close(handle, user);
    return result;
}

// Needs sound->channels set to at least 1, as it divides by the frame size; both callers check for
// 1 to 16 first. Converts everything to interleaved 16-bit samples and returns false when there
// are too many frames or no memory.
bool DecodePcm(SoundImpl* sound, const uint8_t* data, size_t bytes, FMOD_SOUND_FORMAT format)
{
    const size_t width = format == FMOD_SOUND_FORMAT_PCM8 ? 1 : format == FMOD_SOUND_FORMAT_PCM16 ? 2 : 4;
    const size_t frameBytes = width * static_cast<size_t>(sound->channels);
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
    // frames.
    const size_t frames = bytes / frameBytes;
    if (frames > 0x3FFFFFFF)
        return false;
    // Has to be set before AllocateFrames, which works out the buffer's size from it and the
    // channel count.
    sound->lengthFrames = static_cast<unsigned int>(frames);
    if (!AllocateFrames(sound))
        return false;
    const size_t samples = frames * static_cast<size_t>(sound->channels);
    for (size_t i = 0; i < samples; ++i)
    {
        const uint8_t* p = data + i * width;
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        if (format == FMOD_SOUND_FORMAT_PCM8)
            sound->frames[i] = static_cast<int16_t>((p[0] - 128) * 256);
        else if (format == FMOD_SOUND_FORMAT_PCM16)
            sound->frames[i] = static_cast<int16_t>(p[0] | (p[1] << 8));
        else
        {
            const uint32_t bits = Word(p);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            // NaN is the one value not equal to itself. It would pass through the min and max
            // below unchanged, and converting it to an integer is undefined.
            if (!(value == value))
                value = 0.0f;
            const float scaled = std::min(std::max(value, -1.0f), 1.0f) * 32767.0f;
            // Half a step is added away from zero because the cast cuts off the fraction: 0.5
            // scales to 16383.5 and is stored as 16384, and -0.5 as -16384.
            sound->frames[i] = static_cast<int16_t>(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f);
        }
    }
    sound->loopStart = 0;
    // loopEnd is the last frame played, not one past it, so 100 frames loop from 0 to 99. An empty
    // sound gets 0 for both points.
    sound->loopEnd = sound->lengthFrames > 0 ? sound->lengthFrames - 1 : 0;
    // Counts bytes in the source format, whereas the frames are kept as 16-bit. getLength answers
    // this for RAWBYTES.
    sound->dataBytes = static_cast<unsigned int>(frames * frameBytes);
    return true;
}

// Walks the chunks and remembers the format and where the samples lie, decoding only after the
// walk, so the two chunks may come in either order. Sound fields are set only once the format has
// been accepted.
FMOD_RESULT ReadWave(SoundImpl* sound, const uint8_t* data, size_t size)
{
    if (size < 12)
        return FMOD_ERR_FORMAT;
    // Skips the RIFF tag, its size and the WAVE tag. The size stated there is not used; the
    // buffer's real size sets the bounds.
    size_t cursor = 12;
    int formatTag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    while (cursor + 8 <= size)
    {
        const uint32_t chunkSize = Word(data + cursor + 4);
        const uint8_t* body = data + cursor + 8;
        const size_t available = size - cursor - 8;
        if (std::memcmp(data + cursor, "fmt ", 4) == 0)
        {
            // The fields read below reach up to byte 15 of the body, so a shorter chunk, or one
            // running past the buffer, is refused.
            if (chunkSize < 16 || chunkSize > available)
                return FMOD_ERR_FILE_BAD;
            formatTag = body[0] | (body[1] << 8);
            channels = body[2] | (body[3] << 8);
            rate = Word(body + 4);
            bits = body[14] | (body[15] << 8);
        }
        else if (std::memcmp(data + cursor, "data", 4) == 0)
        {
            samples = body;
            // A data chunk that claims more than the buffer holds is cut to what is there, so a
            // file that ends early still opens with the samples it has.
            sampleBytes = std::min<size_t>(chunkSize, available);
        }
        // Chunks are padded to an even length and the pad byte is not part of the stated size: a
        // chunk of 5 bytes moves the cursor by 8 + 5 + 1 = 14.
        cursor += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
    }
    // channels and rate stay 0 when no format chunk was found, so that case is refused here too.
    if (samples == nullptr || channels < 1 || channels > 16 || rate < 1 || rate > 768000)
        return FMOD_ERR_FILE_BAD;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    // Tag 1 is integer PCM and tag 3 is IEEE float in WAVE files. Other pairs of tag and width,
    // such as 24-bit PCM, are refused as a format error.
    if (formatTag == 1 && bits == 8)
        format = FMOD_SOUND_FORMAT_PCM8;
    else if (formatTag == 1 && bits == 16)
        format = FMOD_SOUND_FORMAT_PCM16;
    else if (formatTag == 3 && bits == 32)
        format = FMOD_SOUND_FORMAT_PCMFLOAT;
    else
        return FMOD_ERR_FORMAT;
    sound->channels = channels;
    sound->frequency = static_cast<float>(rate);
    sound->type = FMOD_SOUND_TYPE_WAV;
    sound->format = format;
    return DecodePcm(sound, samples, sampleBytes, format) ? FMOD_OK : FMOD_ERR_MEMORY;
}

// Accepts an ID3 tag or a frame header, which starts with eleven set bits: FF FB passes because FB
// & E0 is E0. Two bytes are weak evidence, so DecodeBytes asks this only after the bank and WAVE
// signatures have failed.
bool LooksLikeMpeg(const uint8_t* data, size_t size)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
}

// Chooses the decoder in a fixed order: the suggested type, then the signatures, then raw data.
// The caller keeps ownership of data, which is needed only during the call.
FMOD_RESULT DecodeBytes(SoundImpl* sound, const OpenRequest& request, const uint8_t* data, size_t size)
{
    switch (request.suggested)
    {
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_MOD:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_XM: return FMOD_ERR_FORMAT;  // tracker modules are not supported
    case FMOD_SOUND_TYPE_FSB:
        sound->type = FMOD_SOUND_TYPE_FSB;
        // A suggested bank goes straight to the bank reader without the signature check, even with
        // FMOD_OPENRAW set.
        return ReadSampleBank(sound, data, size, sound->mode);
    default: break;
    }
    // Raw opens skip detection, since plain samples may by chance begin with bytes that look like
    // a signature.
    if ((sound->mode & FMOD_OPENRAW) == 0 && request.suggested != FMOD_SOUND_TYPE_RAW)
    {
        if (size >= 4 && std::memcmp(data, "FSB5", 4) == 0)
        {
            sound->type = FMOD_SOUND_TYPE_FSB;
            return ReadSampleBank(sound, data, size, sound->mode);
        }
        if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
            return ReadWave(sound, data, size);
        if (LooksLikeMpeg(data, size) || request.suggested == FMOD_SOUND_TYPE_MPEG)
            return DecodeMpegFile(sound, data, size);
    }
    // Raw data as the extended info describes it.
    if (request.rawChannels < 1 || request.rawChannels > 16 || request.rawFrequency < 1 ||
        request.rawFrequency > 768000 ||
        (request.rawFormat != FMOD_SOUND_FORMAT_PCM8 && request.rawFormat != FMOD_SOUND_FORMAT_PCM16 &&
         request.rawFormat != FMOD_SOUND_FORMAT_PCMFLOAT))
        return FMOD_ERR_FORMAT;
    sound->channels = request.rawChannels;
    sound->frequency = static_cast<float>(request.rawFrequency);
    sound->type = FMOD_SOUND_TYPE_RAW;
    sound->format = request.rawFormat;
    return DecodePcm(sound, data, size, request.rawFormat) ? FMOD_OK : FMOD_ERR_MEMORY;
}

// Decodes a streamed bank's samples one after the other (the stream thread).
void RunStreamJobs(SoundImpl* sound)
{
    // Jobs run in bank order, and cancel is looked at between samples. The decoders' results are
    // not used here; the loop below tells from decodedFrames how far each one got.
    for (int i = 0; i < sound->streamJobCount && !sound->cancel.load(); ++i)
    {
        const SoundImpl::StreamJob& job = sound->streamJobs[i];
        if (job.codec == 11)
            RunBankMpeg(job.sample, sound->streamBytes + job.offset, job.size);
        else
            RunBankVorbis(job.sample, sound->streamBytes + job.offset, job.size);
    }
    // Whatever a cancelled decode left is played as far as it got.
    for (int i = 0; i < sound->streamJobCount; ++i)
    {
        SoundImpl* sample = sound->streamJobs[i].sample;
        if (sample->decodedFrames.load() < sample->lengthFrames)
        {
            // The sound is already open to callers while this runs, so the length and both loop
            // points have to change together under the lock.
            MutexLock lock(sound->system->mixLock);
            // With 30000 of 48000 frames decoded, the length becomes 30000 and a loopEnd of 47999
            // becomes 29999. loopStart is limited last because it is measured against the new
            // loopEnd.
            sample->lengthFrames = sample->decodedFrames.load();
            sample->loopEnd = std::min(sample->loopEnd, sample->lengthFrames > 0 ? sample->lengthFrames - 1 : 0u);
            sample->loopStart = std::min(sample->loopStart, sample->loopEnd);
            sample->truncated = true;
        }
    }
}

// Reads, decodes, publishes the state, reports to the callback and then starts the stream
// decoding, in that order. Runs on the caller's thread for a blocking open and on the loader
// thread otherwise.
FMOD_RESULT RunOpen(SoundImpl* sound, const OpenRequest& request)
{
    FMOD_RESULT result;
    const uint8_t* data = nullptr;
    Bytes bytes;
    if (request.memory != nullptr)
    {
        data = request.memory;
        result = DecodeBytes(sound, request, request.memory, request.length);
    }
    else
    {
        result = ReadWholeFile(sound, request, bytes);
        data = bytes.data;
        if (result == FMOD_OK)
            result = DecodeBytes(sound, request, bytes.data, bytes.size);
    }
    if (result == FMOD_OK && sound->streamJobCount > 0)
    {
        // A stream keeps its bank's bytes for the stream thread.
        const size_t size = request.memory != nullptr ? request.length : bytes.size;
        // The copy is needed because the file buffer is freed when this function returns and a
        // memory block belongs to the caller. Job offsets count from the start of these bytes.
        sound->streamBytes = static_cast<uint8_t*>(Allocate(size, FMOD_MEMORY_STREAM_FILE, __FILE__));
        if (sound->streamBytes == nullptr)
            result = FMOD_ERR_MEMORY;
        else
            std::memcpy(sound->streamBytes, data, size);
    }
    if (result != FMOD_OK)
    {
        // A refused open keeps nothing of what it decoded.
        for (int i = 0; i < sound->subSounds.Count(); ++i)
            DestroySoundData(sound->subSounds[i]);
        while (sound->subSounds.Count() > 0)
        {
            SoundImpl* sub = sound->subSounds[sound->subSounds.Count() - 1];
            sound->subSounds.RemoveAt(sound->subSounds.Count() - 1);
            Delete(sub, FMOD_MEMORY_NORMAL);
        }
    }
    // Stored before openState: the release store below pairs with the acquire load in
    // getOpenState, so a thread that sees the error state also sees the matching result.
    sound->openResult = result;
    sound->openState.store(result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR, std::memory_order_release);
    // A non-blocking open reports its end before a stream starts decoding.
    if (!request.blocking && request.done != nullptr)
        request.done(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(sound)), result);
    if (result == FMOD_OK && sound->streamJobCount > 0)
    {
        if (!request.blocking)
            RunStreamJobs(sound);  // the loader thread goes on as the stream thread
        else
        {
            sound->loader = New<SoundLoader>(FMOD_MEMORY_NORMAL);
            // Captures only the sound, since the request and the byte buffer are gone once RunOpen
            // returns. The thread reads streamBytes instead.
            if (sound->loader != nullptr)
                sound->loader->thread = std::thread([sound]() { RunStreamJobs(sound); });
            else
                RunStreamJobs(sound);
        }
    }
    return result;
}
}  // namespace

// Needs lengthFrames and channels set. Replaces any earlier buffer, so old pointers into frames
// are no longer good.
bool AllocateFrames(SoundImpl* sound)
{
    const size_t samples = static_cast<size_t>(sound->lengthFrames) * static_cast<size_t>(sound->channels);
    Free(sound->frames, FMOD_MEMORY_SAMPLEDATA, __FILE__);
    // At least one sample is allocated, so an empty sound still gets a real buffer and a null
    // result can only mean no memory.
    sound->frames = static_cast<int16_t*>(Allocate(std::max<size_t>(samples, 1) * sizeof(int16_t),
                                                   FMOD_MEMORY_SAMPLEDATA, __FILE__));
    if (sound->frames == nullptr)
        return false;
    // Zero is silence in 16-bit samples, so the part of a stream not yet decoded holds silence and
    // not leftover memory.
    std::memset(sound->frames, 0, std::max<size_t>(samples, 1) * sizeof(int16_t));
    return true;
}

// The bank owns what is returned here, and DestroySoundData deletes it. Returns null, with nothing
// added, when memory runs out.
SoundImpl* AddSubSound(SoundImpl* bank)
{
    SoundImpl* sub = New<SoundImpl>(FMOD_MEMORY_NORMAL);
    if (sub == nullptr)
        return nullptr;
    sub->system = bank->system;
    // A set parent is what makes Sound::release leave a sample alone.
    sub->parent = bank;
    sub->mode = bank->mode;
    if (!bank->subSounds.Push(sub))
    {
        Delete(sub, FMOD_MEMORY_NORMAL);
        return nullptr;
    }
    return sub;
}

// Frees what a sound holds, sub-sounds included, but not the SoundImpl itself. The stream thread
// must have ended, as it reads streamJobs and streamBytes. Pointers are cleared after freeing
// because this can run twice on one sound, for instance on a sample list emptied by a failed open
// and again at release.
void DestroySoundData(SoundImpl* sound)
{
    while (sound->subSounds.Count() > 0)
    {
        SoundImpl* sub = sound->subSounds[sound->subSounds.Count() - 1];
        sound->subSounds.RemoveAt(sound->subSounds.Count() - 1);
        DestroySoundData(sub);
        Delete(sub, FMOD_MEMORY_NORMAL);
    }
    Free(sound->frames, FMOD_MEMORY_SAMPLEDATA, __FILE__);
    sound->frames = nullptr;
    ReleaseVorbisSetup(sound->vorbisSetup);
    sound->vorbisSetup = nullptr;
    Free(sound->streamJobs, FMOD_MEMORY_STREAM_DECODE, __FILE__);
    sound->streamJobs = nullptr;
    sound->streamJobCount = 0;
    Free(sound->streamBytes, FMOD_MEMORY_STREAM_FILE, __FILE__);
    sound->streamBytes = nullptr;
    ReleaseBankTable(sound->sharedTable);
    sound->sharedTable = nullptr;
}
}  // namespace audiokit

using namespace audiokit;

namespace
{
// A stream thread shortens a sample whose data ends early (its length and
// loop points) under the mix lock: callers read them under it too.
class ExtentLock
{
public:
    // Takes the lock for the lifetime of the object; a sound without a system is read unlocked.
    explicit ExtentLock(const SoundImpl* sound) : m_Lock(sound->system != nullptr ? &sound->system->mixLock : nullptr)
    {
        if (m_Lock != nullptr)
            m_Lock->Lock();
    }
    ~ExtentLock()
    {
        if (m_Lock != nullptr)
            m_Lock->Unlock();
    }
    // Copying is ruled out because each copy would unlock the mutex once more.
    ExtentLock(const ExtentLock&) = delete;
    ExtentLock& operator=(const ExtentLock&) = delete;

private:
    Mutex* m_Lock;
};
}  // namespace

namespace FMOD
{
// Checks the arguments, gathers the request, puts the sound on the system's list and then opens it
// here or on a thread. The caller's pointer is null on failures past the first check and otherwise
// receives a sound to give back through release.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    AUDIOKIT_CALL("System::createSound");
    SystemImpl* system = Impl(this);
    if (sound == nullptr || name_or_data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    // Both memory flags take the same path: the block is read through the caller's pointer, or
    // through a copy when the open does not block.
    const bool memory = (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) != 0;
    if (memory && (exinfo == nullptr || exinfo->length == 0))
        return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_OPENUSER) != 0)
        return FMOD_ERR_UNSUPPORTED;
    OpenRequest request;
    if (exinfo != nullptr)
    {
        request.length = exinfo->length;
        request.offset = exinfo->fileoffset;
        request.suggested = exinfo->suggestedsoundtype;
        request.rawChannels = exinfo->numchannels;
        request.rawFrequency = exinfo->defaultfrequency;
        request.rawFormat = exinfo->format;
        request.done = exinfo->nonblockcallback;
        // The extended info's callbacks count only when all four are there; a partial set is
        // passed over for the system's callbacks or the C library.
        if (exinfo->useropen != nullptr && exinfo->userclose != nullptr && exinfo->userread != nullptr &&
            exinfo->userseek != nullptr)
        {
            request.open = exinfo->useropen;
            request.close = exinfo->userclose;
            request.read = exinfo->userread;
            request.seek = exinfo->userseek;
        }
    }
    if (request.open == nullptr && system->fileOpen != nullptr)
    {
        request.open = system->fileOpen;
        request.close = system->fileClose;
        request.read = system->fileRead;
        request.seek = system->fileSeek;
    }
    SoundImpl* made = New<SoundImpl>(FMOD_MEMORY_NORMAL);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->system = system;
    // Every voice is mixed by the kit: a hardware sound is a software one.
    made->mode = (mode & FMOD_HARDWARE) != 0 ? ((mode & ~FMOD_HARDWARE) | FMOD_SOFTWARE) : mode;
    // Fills in one loop mode and one space mode when the caller named none, so getMode reports the
    // defaults that apply.
    if ((made->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) == 0)
        made->mode |= FMOD_LOOP_OFF;
    if ((made->mode & FMOD_3D) == 0)
        made->mode |= FMOD_2D;
    char* nameCopy = nullptr;
    if (memory)
    {
        request.memory = reinterpret_cast<const uint8_t*>(name_or_data);
        std::snprintf(made->name, sizeof(made->name), "memory");
    }
    else
    {
        // This name is for getName and is cut to fit its fixed array. The file is opened with
        // nameCopy, which keeps the full length.
        std::snprintf(made->name, sizeof(made->name), "%s", name_or_data);
        const size_t length = std::strlen(name_or_data) + 1;
        nameCopy = static_cast<char*>(Allocate(length, FMOD_MEMORY_NORMAL, __FILE__));
        if (nameCopy == nullptr)
        {
            Delete(made, FMOD_MEMORY_NORMAL);
            return FMOD_ERR_MEMORY;
        }
        std::memcpy(nameCopy, name_or_data, length);
        request.name = nameCopy;
    }
    {
        // The list is shared, so it changes under the mix lock. Until the push succeeds a failure
        // just deletes the sound; after it, failures go through release, which also takes the
        // sound off the list.
        MutexLock lock(system->mixLock);
        if (!system->sounds.Push(made))
        {
            Free(nameCopy, FMOD_MEMORY_NORMAL, __FILE__);
            Delete(made, FMOD_MEMORY_NORMAL);
            return FMOD_ERR_MEMORY;
        }
    }
    if ((mode & FMOD_NONBLOCKING) != 0)
    {
        request.blocking = false;
        // A memory open reads the caller's bytes later: keep a copy.
        uint8_t* copy = nullptr;
        if (memory)
        {
            copy = static_cast<uint8_t*>(Allocate(request.length, FMOD_MEMORY_NORMAL, __FILE__));
            if (copy == nullptr)
            {
                Free(nameCopy, FMOD_MEMORY_NORMAL, __FILE__);
                made->release();
                return FMOD_ERR_MEMORY;
            }
            std::memcpy(copy, name_or_data, request.length);
            request.memory = copy;
        }
        // Set before the thread starts, so that release always finds the thread to join.
        made->loader = New<SoundLoader>(FMOD_MEMORY_NORMAL);
        if (made->loader == nullptr)
        {
            Free(copy, FMOD_MEMORY_NORMAL, __FILE__);
            Free(nameCopy, FMOD_MEMORY_NORMAL, __FILE__);
            made->release();
            return FMOD_ERR_MEMORY;
        }
        // The thread takes over nameCopy and copy and frees them when RunOpen is done, which for a
        // stream includes decoding all its jobs. The caller must not touch either after this line.
        made->loader->thread = std::thread([made, request, nameCopy, copy]() {
            RunOpen(made, request);
            Free(nameCopy, FMOD_MEMORY_NORMAL, __FILE__);
            Free(copy, FMOD_MEMORY_NORMAL, __FILE__);
        });
        *sound = made;
        // OK here means only that the loader has started. Whether the open worked is told by
        // getOpenState or the callback.
        return FMOD_OK;
    }
    const FMOD_RESULT result = RunOpen(made, request);
    Free(nameCopy, FMOD_MEMORY_NORMAL, __FILE__);
    if (result != FMOD_OK)
    {
        made->release();
        return result;
    }
    *sound = made;
    return FMOD_OK;
}

// Adds the stream flag and leaves the rest to createSound; the bank reader is handed the flag
// through the sound's mode.
FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    AUDIOKIT_CALL("System::createStream");
    return createSound(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT Sound::release()
{
    AUDIOKIT_CALL("Sound::release");
    SoundImpl* sound = Impl(this);
    // Does nothing for a sample, and still answers OK, so callers may release sub-sounds without
    // harm to the bank.
    if (sound->parent != nullptr)
        return FMOD_OK;  // a sample goes with its bank
    SystemImpl* system = sound->system;
    // Set before the join, or the join would wait for the whole read and every remaining stream
    // job.
    sound->cancel.store(true);
    if (sound->loader != nullptr)
    {
        // Joined without holding the mix lock, because the stream thread takes that lock to
        // shorten samples and the two would wait for each other for ever.
        if (sound->loader->thread.joinable())
            sound->loader->thread.join();
        Delete(sound->loader, FMOD_MEMORY_NORMAL);
        sound->loader = nullptr;
    }
    // Channels are stopped before the frames they play from are freed below.
    StopSoundChannels(system, sound);
    {
        MutexLock lock(system->mixLock);
        system->sounds.Remove(sound);
        DestroySoundData(sound);
    }
    Delete(sound, FMOD_MEMORY_NORMAL);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    AUDIOKIT_CALL("Sound::getSystemObject");
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Reports the load state and, for a streamed bank, how much of all its samples is decoded. Any of
// the four pointers may be null. The return value carries the open's own error once it has failed.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving,
                                bool* diskbusy)
{
    AUDIOKIT_CALL("Sound::getOpenState");
    const SoundImpl* sound = Impl(this);
    int state = sound->openState.load(std::memory_order_acquire);
    // A stepped mix waits for a non-blocking open at its first look, so
    // the frame that finds the sound ready does not hang on the loader's
    // pace (an open that waits for more than ten seconds, for data from a
    // download, say, is answered as loading).
    for (int waited = 0; state == FMOD_OPENSTATE_LOADING && sound->system != nullptr &&
                         sound->system->noSoundStepped.load() && waited < 20000;
         ++waited)
    {
        // Half a millisecond up to 20000 times gives the ten seconds.
        Thread::Sleep(0.0005);
        state = sound->openState.load(std::memory_order_acquire);
    }
    if (openstate != nullptr)
        *openstate = static_cast<FMOD_OPENSTATE>(state);
    unsigned int decoded = 0, total = 0;
    // The jobs are looked at only in the ready state, since a failed open has deleted the samples
    // they point to.
    if (state == FMOD_OPENSTATE_READY && sound->streamJobCount > 0)
    {
        ExtentLock lock(sound);
        for (int i = 0; i < sound->streamJobCount; ++i)
        {
            const SoundImpl* sample = sound->streamJobs[i].sample;
            decoded += std::min(sample->decodedFrames.load(std::memory_order_acquire), sample->lengthFrames);
            total += sample->lengthFrames;
        }
    }
    // A ready sound without stream jobs has a total of 0 and counts as fully buffered. 30000 of
    // 48000 frames give 62. The product is taken in 64 bits because it passes 32 bits once decoded
    // exceeds about 42.9 million frames.
    if (percentbuffered != nullptr)
        *percentbuffered = state != FMOD_OPENSTATE_READY ? 0 : total == 0 ? 100
                                                             : static_cast<unsigned int>(uint64_t(decoded) * 100 / total);
    // False while loading and after an error too, as both sums are then 0.
    if (starving != nullptr)
        *starving = decoded < total;
    if (diskbusy != nullptr)
        *diskbusy = state == FMOD_OPENSTATE_LOADING;
    return state == FMOD_OPENSTATE_ERROR ? sound->openResult : FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    AUDIOKIT_CALL("Sound::getNumSubSounds");
    SoundImpl* sound = Impl(this);
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The loader adds to the sub-sound list while it works, so the list is not read before the
    // sound is ready.
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    *numsubsounds = sound->subSounds.Count();
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    AUDIOKIT_CALL("Sound::getSubSound");
    SoundImpl* sound = Impl(this);
    if (subsound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (index < 0 || index >= sound->subSounds.Count())
        return FMOD_ERR_INVALID_PARAM;
    *subsound = sound->subSounds[index];
    return FMOD_OK;
}

FMOD_RESULT Sound::getName(char* name, int namelen)
{
    AUDIOKIT_CALL("Sound::getName");
    if (name == nullptr || namelen < 1)
        return FMOD_ERR_INVALID_PARAM;
    std::snprintf(name, static_cast<size_t>(namelen), "%s", Impl(this)->name);
    return FMOD_OK;
}

// A streamed sample can report a shorter length later, when its data turns out to end early.
FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    AUDIOKIT_CALL("Sound::getLength");
    const SoundImpl* sound = Impl(this);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    uint64_t frames = 0;
    {
        ExtentLock lock(sound);
        frames = sound->lengthFrames;
    }
    // Milliseconds follow the current default frequency: 48000 frames last 1000 ms at 48000 Hz,
    // and 2000 ms after setDefaults sets 24000. Frames are held in 64 bits because multiplying by
    // 1000 would pass 32 bits from 4294968 frames on, about 97 seconds at 44100 Hz.
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM: *length = static_cast<unsigned int>(frames); break;
    case FMOD_TIMEUNIT_MS:
        *length = sound->frequency > 0.0f ? static_cast<unsigned int>(frames * 1000 / static_cast<uint64_t>(sound->frequency)) : 0;
        break;
    // The two byte units differ for sources that are not 16-bit: 1000 mono 8-bit frames are 2000
    // bytes here and 1000 as RAWBYTES.
    case FMOD_TIMEUNIT_PCMBYTES: *length = static_cast<unsigned int>(frames * 2 * sound->channels); break;
    case FMOD_TIMEUNIT_RAWBYTES: *length = sound->dataBytes; break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    AUDIOKIT_CALL("Sound::getFormat");
    const SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (type != nullptr)
        *type = sound->type;
    // Describes the decoded frames, which are 16-bit whatever the source was, not the source
    // format kept in sound->format.
    if (format != nullptr)
        *format = FMOD_SOUND_FORMAT_PCM16;
    if (channels != nullptr)
        *channels = sound->channels;
    if (bits != nullptr)
        *bits = 16;
    return FMOD_OK;
}

FMOD_RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    AUDIOKIT_CALL("Sound::setDefaults");
    // Infinities and NaN are refused up front; NaN would pass through the clamps below unchanged.
    // Volume and pan out of range are clamped, while a bad frequency or priority is an error that
    // changes nothing.
    if (!std::isfinite(frequency) || !std::isfinite(volume) || !std::isfinite(pan) || frequency <= 0.0f ||
        priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* sound = Impl(this);
    sound->frequency = frequency;
    sound->volume = std::min(std::max(volume, 0.0f), 1.0f);
    sound->pan = std::min(std::max(pan, -1.0f), 1.0f);
    sound->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    AUDIOKIT_CALL("Sound::getDefaults");
    const SoundImpl* sound = Impl(this);
    if (frequency != nullptr)
        *frequency = sound->frequency;
    if (volume != nullptr)
        *volume = sound->volume;
    if (pan != nullptr)
        *pan = sound->pan;
    if (priority != nullptr)
        *priority = sound->priority;
    return FMOD_OK;
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    AUDIOKIT_CALL("Sound::setMode");
    SoundImpl* sound = Impl(this);
    const FMOD_MODE loopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    // Loop flags and 2D or 3D flags are two separate groups. A group is replaced only when mode
    // names something in it, and other flags are ignored: passing only FMOD_LOOP_NORMAL keeps a 3D
    // sound 3D.
    if ((mode & loopBits) != 0)
        sound->mode = (sound->mode & ~loopBits) | (mode & loopBits);
    if ((mode & (FMOD_2D | FMOD_3D)) != 0)
        sound->mode = (sound->mode & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    AUDIOKIT_CALL("Sound::getMode");
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopCount(int loopcount)
{
    AUDIOKIT_CALL("Sound::setLoopCount");
    if (loopcount < -1)
        return FMOD_ERR_INVALID_PARAM;
    Impl(this)->loopCount = loopcount;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopCount(int* loopcount)
{
    AUDIOKIT_CALL("Sound::getLoopCount");
    if (loopcount == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *loopcount = Impl(this)->loopCount;
    return FMOD_OK;
}

namespace
{
// Converts a position to frames, rounding down: 500 ms at 44100 Hz is frame 22050, and 10 bytes of
// 16-bit stereo are frame 2. Returns false for other units, raw bytes among them, and leaves
// *frames untouched.
bool ToFrames(const SoundImpl* sound, unsigned int value, FMOD_TIMEUNIT unit, uint64_t* frames)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_PCM: *frames = value; return true;
    case FMOD_TIMEUNIT_MS: *frames = static_cast<uint64_t>(value) * static_cast<uint64_t>(sound->frequency) / 1000; return true;
    case FMOD_TIMEUNIT_PCMBYTES: *frames = value / (2u * static_cast<unsigned>(std::max(sound->channels, 1))); return true;
    default: return false;
    }
}

// The way back from ToFrames, also rounding down, so a value need not survive the round trip: 1 ms
// at 44100 Hz is stored as frame 44 and reads back as 0 ms.
unsigned int FromFrames(const SoundImpl* sound, uint64_t frames, FMOD_TIMEUNIT unit)
{
    switch (unit)
    {
    case FMOD_TIMEUNIT_MS:
        return sound->frequency > 0.0f ? static_cast<unsigned int>(frames * 1000 / static_cast<uint64_t>(sound->frequency)) : 0;
    case FMOD_TIMEUNIT_PCMBYTES: return static_cast<unsigned int>(frames * 2 * sound->channels);
    default: return static_cast<unsigned int>(frames);
    }
}
}  // namespace

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    AUDIOKIT_CALL("Sound::setLoopPoints");
    SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    uint64_t start = 0, end = 0;
    // Held from the check to the store, so the stream thread cannot shorten the sound in between
    // and leave a loop end past its length.
    ExtentLock lock(sound);
    if (!ToFrames(sound, loopstart, loopstarttype, &start) || !ToFrames(sound, loopend, loopendtype, &end) ||
        start >= end || end >= sound->lengthFrames)
        return FMOD_ERR_INVALID_PARAM;
    sound->loopStart = static_cast<unsigned int>(start);
    sound->loopEnd = static_cast<unsigned int>(end);
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    AUDIOKIT_CALL("Sound::getLoopPoints");
    const SoundImpl* sound = Impl(this);
    ExtentLock lock(sound);
    if (loopstart != nullptr)
        *loopstart = FromFrames(sound, sound->loopStart, loopstarttype);
    if (loopend != nullptr)
        *loopend = FromFrames(sound, sound->loopEnd, loopendtype);
    return FMOD_OK;
}

FMOD_RESULT Sound::getChannelMask(unsigned int* mask)
{
    AUDIOKIT_CALL("Sound::getChannelMask");
    if (mask == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mask = Impl(this)->channelMask;
    return FMOD_OK;
}

// Copies decoded 16-bit frames from readPosition on and moves it forward. A read cut short by the
// end answers OK with the smaller count; the next one answers EOF.
FMOD_RESULT Sound::readData(void* buffer, unsigned int lenbytes, unsigned int* read)
{
    AUDIOKIT_CALL("Sound::readData");
    SoundImpl* sound = Impl(this);
    if (buffer == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    // Whole frames only, so that the next read starts where this one ended.
    const size_t frameBytes = static_cast<size_t>(std::max(sound->channels, 1)) * 2;
    const size_t total = static_cast<size_t>(sound->lengthFrames) * frameBytes;
    const size_t at = static_cast<size_t>(sound->readPosition) * frameBytes;
    // The position can lie beyond the end when a stream was shortened after an earlier read or
    // seek, hence the test before subtracting.
    const size_t left = total > at ? total - at : 0;
    // Rounds down to whole frames: a 10-byte request on a stereo sound copies 8.
    const size_t bytes = std::min<size_t>(lenbytes, left) / frameBytes * frameBytes;
    if (bytes > 0)
        std::memcpy(buffer, reinterpret_cast<const uint8_t*>(sound->frames) + at, bytes);
    sound->readPosition += static_cast<unsigned int>(bytes / frameBytes);
    if (read != nullptr)
        *read = static_cast<unsigned int>(bytes);
    if (left == 0 && lenbytes > 0)
        return FMOD_ERR_FILE_EOF;
    // Data is left but the buffer is smaller than one frame, so no progress is possible and the
    // caller gets an error instead of an endless run of empty reads.
    return bytes == 0 && lenbytes > 0 ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
}

FMOD_RESULT Sound::seekData(unsigned int pcm)
{
    AUDIOKIT_CALL("Sound::seekData");
    SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    // The position just past the last frame is allowed; a read from there answers EOF.
    if (pcm > sound->lengthFrames)
        return FMOD_ERR_INVALID_POSITION;
    sound->readPosition = pcm;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    AUDIOKIT_CALL("Sound::setUserData");
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    AUDIOKIT_CALL("Sound::getUserData");
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}
}  // namespace FMOD
