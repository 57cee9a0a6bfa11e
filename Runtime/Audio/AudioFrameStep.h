// The audio of a run on a fixed frame step (TimeManager::SetFrameStep): each
// player frame of 1/N s mixes the samples of that span, in frame order, on
// the main thread, so the same frames mix the same samples however fast the
// machine plays. The frames' counts carry the fraction of a sample: after F
// frames the mix holds round(F x rate / N) samples (halves rounded up),
// whatever single frames got. A value type; the audio manager keeps one.
#pragma once

#include <cstdint>

class AudioFrameStep
{
public:
    // Counts from frame 0 at this output rate and frame step (both above 0;
    // anything else leaves the counter stopped).
    void Start(uint32_t sampleRate, int32_t framesPerSecond);
    void Stop() { *this = AudioFrameStep(); }
    bool IsStarted() const { return m_FramesPerSecond > 0; }
    // Whether Start with these figures would count on from here as it is.
    bool Matches(uint32_t sampleRate, int32_t framesPerSecond) const
    {
        return IsStarted() && m_SampleRate == sampleRate && m_FramesPerSecond == framesPerSecond;
    }

    // The samples of the next frame; counts the frame. 0 while stopped.
    uint32_t NextFrame();
    uint64_t GetFrames() const { return m_Frames; }
    uint64_t GetSamples() const { return SamplesAfter(m_Frames, m_SampleRate, m_FramesPerSecond); }

    // round(frames x sampleRate / framesPerSecond); 0 for a step of 0 or less.
    static uint64_t SamplesAfter(uint64_t frames, uint32_t sampleRate, int32_t framesPerSecond);

private:
    uint32_t m_SampleRate = 0;
    int32_t m_FramesPerSecond = 0;
    uint64_t m_Frames = 0;
};
