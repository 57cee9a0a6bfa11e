// The outputs without a device: none at all (no drivers), no sound (mixes
// on a thread of the kit at real-time pace, or, stepped, only what its
// caller asks for, on the caller's thread), and recording (mixes when a
// test asks and keeps every frame).

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
namespace
{
// Reports no drivers and refuses to start, so there is never anything for Stop to undo.
class NoDeviceOutput : public AudioOutput
{
public:
    using AudioOutput::AudioOutput;
    FMOD_OUTPUTTYPE Type() const override { return FMOD_OUTPUTTYPE_NONE; }
    int NumDrivers() override { return 0; }
    bool DriverName(int, char*, int) override { return false; }
    FMOD_RESULT Start(int, const OutputFormat&) override { return FMOD_ERR_OUTPUT_INIT; }
    void Stop() override {}
};

// Cuts a name that does not fit: "No sound" with a length of 3 becomes "No". The terminator is
// written by hand because strncpy adds none when the source fills the space. A null buffer or a
// length of zero or less leaves everything untouched.
void CopyName(const char* from, char* name, int nameLength)
{
    if (name == nullptr || nameLength <= 0)
        return;
    std::strncpy(name, from, static_cast<size_t>(nameLength) - 1);
    name[nameLength - 1] = '\0';
}

class NoSoundOutput : public AudioOutput
{
public:
    // Takes the stepped flag from the system, so a mode chosen before this output existed applies
    // from its first block.
    NoSoundOutput(SystemImpl* system, unsigned int keepFrames)
        : AudioOutput(system), m_KeepMax(keepFrames), m_Stepped(system->noSoundStepped.load())
    {
    }
    ~NoSoundOutput() override
    {
        // The thread writes into the kept frames, so it has to end before they are freed.
        Stop();
        Free(m_Kept, FMOD_MEMORY_NORMAL, __FILE__);
    }

    FMOD_OUTPUTTYPE Type() const override { return FMOD_OUTPUTTYPE_NOSOUND; }
    int NumDrivers() override { return 1; }
    bool DriverName(int id, char* name, int nameLength) override
    {
        CopyName("No sound", name, nameLength);
        return true;
    }

    // Sets up the format and both buffers before the thread starts, since the loop uses them at
    // once. A thread from an earlier start must have been stopped first: the buffers are replaced
    // here without taking m_MixOrder.
    FMOD_RESULT Start(int driver, const OutputFormat& format) override
    {
        m_Format = format;
        if (!m_Block.Reserve(static_cast<size_t>(format.blockFrames) * format.channels))
            return FMOD_ERR_MEMORY;
        Free(m_Kept, FMOD_MEMORY_NORMAL, __FILE__);
        m_Kept = nullptr;
        m_KeptFrames.store(0);
        m_KeptChannels = format.channels;
        if (m_KeepMax > 0)
        {
            // Room for the full limit is taken up front, so keeping frames never allocates while
            // mixing. A limit of 1000 stereo frames takes 2000 floats.
            m_Kept = static_cast<float*>(Allocate(sizeof(float) * m_KeepMax * format.channels, FMOD_MEMORY_NORMAL, __FILE__));
            if (m_Kept == nullptr)
                return FMOD_ERR_MEMORY;
        }
        // An earlier Stop leaves this flag set, and a new thread that saw it would end
        // immediately.
        m_Quit.store(false);
        m_Thread.SetName("AudioKitMixer");
        m_Thread.Run(&NoSoundOutput::Entry, this);
        if (!m_Thread.IsRunning())
            return FMOD_ERR_OUTPUT_INIT;
        m_ThreadStarted.store(true);
        return FMOD_OK;
    }

    // Waits until the loop has left its current block or its short sleep. Kept frames stay
    // readable afterwards; the next Start or the destructor frees them.
    void Stop() override
    {
        if (!m_Thread.IsRunning())
            return;
        m_Quit.store(true);
        m_Thread.WaitForExit(true);
    }

    // The exchange hands the name out once for each start.
    const char* TakeStartedThread() override { return m_ThreadStarted.exchange(false) ? "AudioKitMixer" : nullptr; }

    // The count is loaded before the samples are used, and its acquire pairs with the release in
    // Keep: all frames it covers are fully written, even while the thread adds more.
    FMOD_RESULT KeptFrames(const float** samples, unsigned int* frames, int* channels) override
    {
        *frames = m_KeptFrames.load(std::memory_order_acquire);
        *samples = m_Kept;
        if (channels != nullptr)
            *channels = m_KeptChannels;
        return FMOD_OK;
    }

    void SetStepped(bool stepped) override { m_Stepped.store(stepped); }

    // Stepped: the caller's frames, block by block, each once the streams
    // it plays have decoded that far.
    FMOD_RESULT Render(unsigned int frames) override
    {
        // In real time the thread alone sets the pace, so explicit renders are refused. A running
        // thread is required even though it idles in stepped mode, as it marks the output as
        // started.
        if (!m_Stepped.load() || !m_Thread.IsRunning())
            return FMOD_ERR_UNSUPPORTED;
        MutexLock lock(m_MixOrder);
        unsigned int done = 0;
        while (done < frames)
        {
            // With blocks of 256, a request for 1000 frames is mixed as 256, 256, 256 and 232.
            const unsigned int block = std::min(frames - done, m_Format.blockFrames);
            AwaitStreamFrames(m_System, block);
            m_System->MixFrames(m_Block.data, block);
            Keep(m_Block.data, block);
            done += block;
        }
        return FMOD_OK;
    }

private:
    static void* Entry(void* self)
    {
        static_cast<NoSoundOutput*>(self)->Loop();
        return nullptr;
    }

    void Loop()
    {
        typedef std::chrono::steady_clock Clock;
        Clock::time_point start = Clock::now();
        uint64_t mixed = 0;
        bool wasStepped = false;
        const double blockSeconds = static_cast<double>(m_Format.blockFrames) / m_Format.rate;
        while (!m_Quit.load())
        {
            if (m_Stepped.load())
            {
                wasStepped = true;
                // The idle thread looks again four times per block, so it notices a quit or a
                // return to real time quickly.
                Thread::Sleep(blockSeconds / 4.0);
                continue;
            }
            if (wasStepped)
            {
                // Real time again: the pace counts from now, nothing of the
                // stepped time is made up.
                wasStepped = false;
                start = Clock::now();
                mixed = 0;
            }
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            // Counted from the start time and not from the last wake-up, so late sleeps do not add
            // up to drift.
            const uint64_t due = static_cast<uint64_t>(elapsed * m_Format.rate);
            // Catches up in whole blocks. At 48000 Hz with blocks of 256, 576 frames are due after
            // 12 ms: two blocks are mixed and the other 64 frames wait.
            while (mixed + m_Format.blockFrames <= due && !m_Quit.load() && !m_Stepped.load())
            {
                MutexLock lock(m_MixOrder);
                // The mode may have changed while the thread waited for the lock. Without this
                // second look it would slip one block in between those of a stepped render.
                if (m_Stepped.load())
                    break;
                m_System->MixFrames(m_Block.data, m_Format.blockFrames);
                Keep(m_Block.data, m_Format.blockFrames);
                mixed += m_Format.blockFrames;
            }
            Thread::Sleep(blockSeconds / 4.0);
        }
    }

    // Keeps the first m_KeepMax frames and drops everything later. Callers hold m_MixOrder, so
    // there is one writer at a time and its own read of the count can be relaxed.
    void Keep(const float* block, unsigned int frames)
    {
        const unsigned int kept = m_KeptFrames.load(std::memory_order_relaxed);
        if (m_Kept == nullptr || kept >= m_KeepMax)
            return;
        // With a limit of 1000 and 768 kept, a block of 256 contributes 232. Comparing with the
        // space left avoids a sum that could overflow.
        const unsigned int take = frames < m_KeepMax - kept ? frames : m_KeepMax - kept;
        std::memcpy(m_Kept + static_cast<size_t>(kept) * m_KeptChannels, block,
                    sizeof(float) * take * m_KeptChannels);
        // Published after the copy, so a reader never counts frames that are still being written.
        m_KeptFrames.store(kept + take, std::memory_order_release);
    }

    Thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_ThreadStarted{false};
    OutputFormat m_Format = {};
    SampleBuffer m_Block;
    unsigned int m_KeepMax;
    float* m_Kept = nullptr;
    int m_KeptChannels = 0;
    std::atomic<unsigned int> m_KeptFrames{0};
    std::atomic<bool> m_Stepped;
    // Held while a block is mixed and kept, by the thread or a stepped
    // render, so the kept frames stay in mix order when the mode changes.
    Mutex m_MixOrder;
};

// Has no thread: each Render mixes on the caller's thread, straight behind the frames already
// kept. The buffer grows as needed, and Stop discards it.
class RecordingOutput : public AudioOutput
{
public:
    using AudioOutput::AudioOutput;
    ~RecordingOutput() override { Free(m_Kept, FMOD_MEMORY_NORMAL, __FILE__); }

    FMOD_OUTPUTTYPE Type() const override { return FMOD_OUTPUTTYPE_RECORDING; }
    int NumDrivers() override { return 1; }
    bool DriverName(int id, char* name, int nameLength) override
    {
        CopyName("Recording", name, nameLength);
        return true;
    }
    FMOD_RESULT Start(int driver, const OutputFormat& format) override
    {
        m_Channels = format.channels;
        m_Frames = 0;
        m_Started = true;
        return FMOD_OK;
    }
    void Stop() override
    {
        m_Started = false;
        Free(m_Kept, FMOD_MEMORY_NORMAL, __FILE__);
        m_Kept = nullptr;
        m_Frames = 0;
        m_Capacity = 0;
    }

    FMOD_RESULT Render(unsigned int frames) override
    {
        if (!m_Started)
            return FMOD_ERR_UNINITIALIZED;
        // Added as size_t, then checked against the 32-bit range because m_Frames is an unsigned
        // int.
        const size_t needed = static_cast<size_t>(m_Frames) + frames;
        if (needed > 0xFFFFFFFFu)
            return FMOD_ERR_MEMORY;
        if (needed > m_Capacity)
        {
            // Capacity counts frames, not samples. It doubles until the request fits, so 5000
            // frames on an empty buffer reserve 8192 and many small renders seldom reallocate.
            size_t capacity = m_Capacity == 0 ? 4096 : m_Capacity;
            while (capacity < needed)
                capacity *= 2;
            // The result goes to a separate pointer first, so on failure m_Kept still owns the old
            // block and the recorded frames survive.
            void* grown = Reallocate(m_Kept, capacity * m_Channels * sizeof(float), FMOD_MEMORY_NORMAL, __FILE__);
            if (grown == nullptr)
                return FMOD_ERR_MEMORY;
            m_Kept = static_cast<float*>(grown);
            m_Capacity = capacity;
        }
        m_System->MixFrames(m_Kept + static_cast<size_t>(m_Frames) * m_Channels, frames);
        m_Frames += frames;
        return FMOD_OK;
    }

    // The pointer handed out stays valid only until a Render has to grow the buffer, or until
    // Stop.
    FMOD_RESULT KeptFrames(const float** samples, unsigned int* frames, int* channels) override
    {
        *samples = m_Kept;
        *frames = m_Frames;
        if (channels != nullptr)
            *channels = m_Channels;
        return FMOD_OK;
    }

    FMOD_RESULT ClearKeptFrames() override
    {
        // Only the count goes back to zero. The storage stays for reuse, and the next Render
        // overwrites it from the start.
        m_Frames = 0;
        return FMOD_OK;
    }

private:
    float* m_Kept = nullptr;
    unsigned int m_Frames = 0;
    size_t m_Capacity = 0;
    int m_Channels = 2;
    bool m_Started = false;
};
}  // namespace

AudioOutput* CreateNoDeviceOutput(SystemImpl* system) { return New<NoDeviceOutput>(FMOD_MEMORY_NORMAL, system); }
AudioOutput* CreateNoSoundOutput(SystemImpl* system, unsigned int keepFrames)
{
    return New<NoSoundOutput>(FMOD_MEMORY_NORMAL, system, keepFrames);
}
AudioOutput* CreateRecordingOutput(SystemImpl* system) { return New<RecordingOutput>(FMOD_MEMORY_NORMAL, system); }
// Counterpart of the Create functions, naming the same memory type they allocate with.
void DestroyOutput(AudioOutput* output) { Delete(output, FMOD_MEMORY_NORMAL); }
}  // namespace audiokit
