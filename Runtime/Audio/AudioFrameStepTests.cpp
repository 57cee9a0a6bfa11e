#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Audio/AudioFrameStep.h"

TEST(Audio_FrameStep, EachFrameGetsItsShareAndTheFractionIsCarried)
{
    struct Case
    {
        uint32_t rate;
        int32_t framesPerSecond;
        uint32_t fewest;  // the samples of a single frame lie in [fewest, fewest + 1]
    };
    const Case cases[] = {{44100, 60, 735}, {44100, 30, 1470}, {44100, 1000, 44}, {48000, 7, 6857},
                          {44100, 1, 44100}, {22050, 144, 153}, {8000, 3, 2666}};
    for (const Case& c : cases)
    {
        AudioFrameStep step;
        step.Start(c.rate, c.framesPerSecond);
        uint64_t total = 0;
        // Three seconds and a few frames more.
        const uint64_t frames = 3 * static_cast<uint64_t>(c.framesPerSecond) + 5;
        for (uint64_t f = 1; f <= frames; ++f)
        {
            const uint32_t samples = step.NextFrame();
            ASSERT_GE(samples, c.fewest) << c.rate << " / " << c.framesPerSecond << " frame " << f;
            ASSERT_LE(samples, c.fewest + 1) << c.rate << " / " << c.framesPerSecond << " frame " << f;
            total += samples;
            // The running sum is the rounded time of the frame's end.
            const double exact = static_cast<double>(f) * c.rate / c.framesPerSecond;
            ASSERT_EQ(total, static_cast<uint64_t>(std::floor(exact + 0.5))) << c.rate << " / " << c.framesPerSecond;
            ASSERT_EQ(total, step.GetSamples());
        }
        EXPECT_EQ(step.GetFrames(), frames);
        // Whole seconds come out whole.
        EXPECT_EQ(AudioFrameStep::SamplesAfter(3 * static_cast<uint64_t>(c.framesPerSecond), c.rate, c.framesPerSecond),
                  3u * c.rate);
    }
    // Halves round up: 3 frames at 2 a second of a 3 Hz rate hold 4.5 -> 5.
    EXPECT_EQ(AudioFrameStep::SamplesAfter(3, 3, 2), 5u);
    // No overflow over a long run.
    EXPECT_EQ(AudioFrameStep::SamplesAfter(1000000000000ull, 96000, 1000), 96000000000000ull);
}

TEST(Audio_FrameStep, AStoppedCounterMixesNothingAndAStartCountsAfresh)
{
    AudioFrameStep step;
    EXPECT_FALSE(step.IsStarted());
    EXPECT_EQ(step.NextFrame(), 0u);
    step.Start(44100, 0);
    EXPECT_FALSE(step.IsStarted());
    step.Start(0, 60);
    EXPECT_FALSE(step.IsStarted());
    EXPECT_EQ(AudioFrameStep::SamplesAfter(10, 44100, 0), 0u);

    step.Start(44100, 1000);
    EXPECT_TRUE(step.Matches(44100, 1000));
    EXPECT_FALSE(step.Matches(48000, 1000));
    EXPECT_FALSE(step.Matches(44100, 60));
    EXPECT_EQ(step.NextFrame() + step.NextFrame() + step.NextFrame(), 132u);  // 44, 44, 44 (132.3)
    step.Start(44100, 1000);
    EXPECT_EQ(step.GetFrames(), 0u);
    EXPECT_EQ(step.GetSamples(), 0u);
    step.Stop();
    EXPECT_FALSE(step.IsStarted());
}
