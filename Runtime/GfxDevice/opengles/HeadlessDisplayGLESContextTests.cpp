// The headless display's frames in flight on Mesa (llvmpipe): frames still
// come out whole and in present order, at most the chosen number stay in
// flight, and none is lost when the run finishes them or the device goes.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/opengles/Testing/GfxDeviceGLESTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
const int kSize = 32;

// Frame n is cleared to this colour, a band of another one across its
// lower half (so a frame read while half drawn, or upside down, shows).
ColorRGBA32 FrameColor(int frame)
{
    return ColorRGBA32(static_cast<uint8_t>(40 * (frame + 1)), static_cast<uint8_t>(255 - 30 * frame),
                       static_cast<uint8_t>(17 * frame), 255);
}
const ColorRGBA32 kBand(10, 20, 250, 255);

struct HandedOver
{
    std::vector<std::vector<uint8_t>> frames;
    static void Take(const uint8_t* rgbaTopDown, int width, int height, void* user)
    {
        static_cast<HandedOver*>(user)->frames.emplace_back(rgbaTopDown,
                                                             rgbaTopDown + static_cast<size_t>(width) * height * 4);
    }
};

// Whether a handed-over frame is frame n, whole: rows from the top, the
// band in the lower half.
::testing::AssertionResult IsFrame(const std::vector<uint8_t>& pixels, int n)
{
    if (pixels.size() != static_cast<size_t>(kSize) * kSize * 4)
        return ::testing::AssertionFailure() << "size " << pixels.size();
    const ColorRGBA32 color = FrameColor(n);
    for (int y = 0; y < kSize; ++y)
    {
        const ColorRGBA32 expected = y >= kSize / 2 ? kBand : color;
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            if (!glestest::PixelNear(p, expected.r, expected.g, expected.b, expected.a, 1))
                return ::testing::AssertionFailure() << "frame " << n << " differs at (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
}  // namespace

class HeadlessDisplayGLES_FramesInFlight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        real.reset(new glestest::RealDeviceGLES(kGfxRendererOpenGLES3x, kSize, kSize));
        if (!real->Ready())
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        real->display.SetFrameHandler(&HandedOver::Take, &handed);
    }
    void TearDown() override { real.reset(); }

    GfxDeviceGLES& Device() { return *real->device; }
    void DrawAndPresent(int frame)
    {
        Device().StartFrame();
        const ColorRGBA32 color = FrameColor(frame);
        Device().ClearTarget(kGfxClearAll, ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f),
                             1.0f, 0);
        Device().SetScissorBox(RectInt(0, 0, kSize, kSize / 2));
        Device().ClearTarget(kGfxClearColor, ColorRGBAf(kBand.r / 255.0f, kBand.g / 255.0f, kBand.b / 255.0f, 1.0f),
                             1.0f, 0);
        Device().TurnOffScissor();
        Device().FinishFrame();
        Device().ShowFrame();
    }

    std::unique_ptr<glestest::RealDeviceGLES> real;
    HandedOver handed;
};

TEST_F(HeadlessDisplayGLES_FramesInFlight, WithoutFramesInFlightEachPresentHandsItsFrameOver)
{
    EXPECT_EQ(0, real->display.GetFramesInFlight());
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawAndPresent(frame);
        ASSERT_EQ(static_cast<size_t>(frame + 1), handed.frames.size());
        EXPECT_TRUE(IsFrame(handed.frames.back(), frame));
        EXPECT_EQ(0, real->display.GetPendingFrameCount());
    }
    EXPECT_EQ(3, real->display.GetPresentCount());
}

TEST_F(HeadlessDisplayGLES_FramesInFlight, FramesComeOutWholeAndInOrderWithAtMostTheChosenNumberInFlight)
{
    for (int inFlight = 1; inFlight <= HeadlessDisplayGLES::kMaxFramesInFlight; ++inFlight)
    {
        SCOPED_TRACE(inFlight);
        handed.frames.clear();
        real->display.SetFramesInFlight(inFlight);
        const int frames = 7;
        for (int frame = 0; frame < frames; ++frame)
        {
            DrawAndPresent(frame);
            const int expectedPending = std::min(frame + 1, inFlight);
            EXPECT_EQ(expectedPending, real->display.GetPendingFrameCount());
            EXPECT_EQ(static_cast<size_t>(frame + 1 - expectedPending), handed.frames.size());
        }
        real->display.FinishFrames();
        EXPECT_EQ(0, real->display.GetPendingFrameCount());
        ASSERT_EQ(static_cast<size_t>(frames), handed.frames.size());
        for (int frame = 0; frame < frames; ++frame)
            EXPECT_TRUE(IsFrame(handed.frames[static_cast<size_t>(frame)], frame));
        EXPECT_TRUE(IsFrame(std::vector<uint8_t>(real->display.GetLastFrame().begin(),
                                                 real->display.GetLastFrame().end()),
                            frames - 1));
    }
}

TEST_F(HeadlessDisplayGLES_FramesInFlight, ChangingTheCountOrPresentingWithoutFramesInFlightFinishesTheEarlierOnesFirst)
{
    real->display.SetFramesInFlight(2);
    DrawAndPresent(0);
    DrawAndPresent(1);
    EXPECT_EQ(0u, handed.frames.size());
    real->display.SetFramesInFlight(0);
    ASSERT_EQ(2u, handed.frames.size());
    DrawAndPresent(2);
    ASSERT_EQ(3u, handed.frames.size());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(IsFrame(handed.frames[static_cast<size_t>(frame)], frame));
}

TEST_F(HeadlessDisplayGLES_FramesInFlight, TheDeviceGoingAwayHandsOverTheFramesInFlight)
{
    real->display.SetFramesInFlight(2);
    for (int frame = 0; frame < 4; ++frame)
        DrawAndPresent(frame);
    ASSERT_EQ(2u, handed.frames.size());
    QUARN_DELETE(real->device, kMemGfxDevice);
    real->device = nullptr;
    EXPECT_EQ(0, real->display.GetPendingFrameCount());
    ASSERT_EQ(4u, handed.frames.size());
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(IsFrame(handed.frames[static_cast<size_t>(frame)], frame));
    EXPECT_EQ(4, real->display.GetPresentCount());
}

// A single frame in flight is read on the drawing thread: the read-back
// thread and its context start only with the next present that finds a frame
// still in flight, which it then takes first. Every frame comes out whole and
// in order either way.
TEST_F(HeadlessDisplayGLES_FramesInFlight, TheReadBackThreadStartsWithASecondFrameInFlight)
{
    real->display.SetFramesInFlight(2);
    DrawAndPresent(0);
    EXPECT_FALSE(real->display.HasFrameReader());
    EXPECT_EQ(1, real->display.GetPendingFrameCount());
    real->display.FinishFrames();
    EXPECT_FALSE(real->display.HasFrameReader()) << "a lone frame makes no read-back thread";
    ASSERT_EQ(1u, handed.frames.size());
    EXPECT_TRUE(IsFrame(handed.frames[0], 0));

    DrawAndPresent(1);
    EXPECT_FALSE(real->display.HasFrameReader());
    DrawAndPresent(2);
    EXPECT_TRUE(real->display.HasFrameReader()) << "the second frame in flight starts it";
    EXPECT_EQ(2, real->display.GetPendingFrameCount());
    EXPECT_EQ(1u, handed.frames.size());
    DrawAndPresent(3);
    EXPECT_EQ(2u, handed.frames.size());
    real->display.FinishFrames();
    ASSERT_EQ(4u, handed.frames.size());
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(IsFrame(handed.frames[static_cast<size_t>(frame)], frame));
    EXPECT_EQ(4, real->display.GetPresentCount());
}

// A frame no one takes is counted as presented but not read back: the frames
// still in flight before it are handed over first, in order, it reaches no
// handler and leaves the last frame as it was, and the frames after it come
// out whole once they are taken again.
TEST_F(HeadlessDisplayGLES_FramesInFlight, AFrameNoOneTakesIsCountedButNotReadBack)
{
    struct Taker
    {
        bool takes = true;
        int asked = 0;
        static bool Query(void* user)
        {
            Taker* taker = static_cast<Taker*>(user);
            ++taker->asked;
            return taker->takes;
        }
    };
    for (int inFlight : {0, 1, 2})
    {
        SCOPED_TRACE(inFlight);
        handed.frames.clear();
        real->display.SetFramesInFlight(inFlight);
        Taker taker;
        real->display.SetFrameTakenQuery(&Taker::Query, &taker);
        const int presentsBefore = real->display.GetPresentCount();
        DrawAndPresent(0);
        DrawAndPresent(1);
        taker.takes = false;
        DrawAndPresent(2);
        EXPECT_EQ(0, real->display.GetPendingFrameCount());
        ASSERT_EQ(2u, handed.frames.size()) << "the frames before it are handed over";
        EXPECT_TRUE(IsFrame(handed.frames[0], 0));
        EXPECT_TRUE(IsFrame(handed.frames[1], 1));
        EXPECT_TRUE(IsFrame(std::vector<uint8_t>(real->display.GetLastFrame().begin(),
                                                 real->display.GetLastFrame().end()),
                            1))
            << "the last frame read stays";
        EXPECT_EQ(presentsBefore + 3, real->display.GetPresentCount());

        taker.takes = true;
        DrawAndPresent(3);
        DrawAndPresent(4);
        real->display.FinishFrames();
        ASSERT_EQ(4u, handed.frames.size());
        EXPECT_TRUE(IsFrame(handed.frames[2], 3));
        EXPECT_TRUE(IsFrame(handed.frames[3], 4));
        EXPECT_EQ(presentsBefore + 5, real->display.GetPresentCount());
        EXPECT_EQ(5, taker.asked) << "asked once a present";
        real->display.SetFrameTakenQuery(nullptr, nullptr);
    }
}
