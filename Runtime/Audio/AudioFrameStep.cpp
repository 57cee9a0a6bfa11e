/*
 * Gives each frame the difference between two rounded running totals, so a fraction dropped in one
 * frame is made up in a later one and errors never add up.
 */
#include "Runtime/Audio/AudioFrameStep.h"

void AudioFrameStep::Start(uint32_t sampleRate, int32_t framesPerSecond)
{
    *this = AudioFrameStep();
    if (sampleRate == 0 || framesPerSecond <= 0)
        return;
    m_SampleRate = sampleRate;
    m_FramesPerSecond = framesPerSecond;
}

uint32_t AudioFrameStep::NextFrame()
{
    if (!IsStarted())
        return 0;
    const uint64_t before = GetSamples();
    ++m_Frames;
    return static_cast<uint32_t>(GetSamples() - before);
}

uint64_t AudioFrameStep::SamplesAfter(uint64_t frames, uint32_t sampleRate, int32_t framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 0;
    // Whole samples and the remainder apart, so no product overflows.
    const uint64_t step = static_cast<uint64_t>(framesPerSecond);
    const uint64_t whole = frames / step * sampleRate;
    const uint64_t rest = frames % step * sampleRate;
    // Five frames at 44100 Hz and 1000 a second: rest is 220500, and (441000 + 1000) / 2000 gives
    // 221 for 220.5.
    return whole + (2 * rest + step) / (2 * step);
}
