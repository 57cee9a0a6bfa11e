/*
 * Draws frames with known pixels into pbuffers on a software-rasterised context, hands them to the
 * reader thread and compares what comes back pixel by pixel. DrawFrame and IsFrame take their
 * colours from the same place, so a wrong order, a flipped image or swapped channels each show as
 * a mismatch. The order of calls matters: draw, end with a flushed fence, make another surface
 * current, then queue. One test leaves out the surface change on purpose, and another fills the
 * queue and stops the reader with frames still in it.
 */
#include "Kits/GLES/GLESFrameReader.h"
#include "Kits/GLES/Testing/GLESTestSupport.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Not square, so that rows turned the wrong way or cut short show.
const int kWidth = 6;
const int kHeight = 4;

// Each frame number gives its own colour, so a frame taken out of order is noticed. Frame 0 is
// (30, 250, 0) and frame 7 is (240, 110, 77); from frame 8 on, red would pass 255 and wrap. Red
// and blue differ in every frame used, which exposes a missed BGRA swap.
void Colour(int frame, uint8_t* rgba)
{
    rgba[0] = static_cast<uint8_t>(30 * (frame + 1));
    rgba[1] = static_cast<uint8_t>(250 - 20 * frame);
    rgba[2] = static_cast<uint8_t>(11 * frame);
    rgba[3] = 255;
}
const uint8_t kBand[4] = {255, 0, 128, 255};

// Frame n: its colour, and the band over the top row.
void DrawFrame(int frame)
{
    uint8_t c[4];
    Colour(frame, c);
    // glClear obeys the scissor, so it must be off for the clear that fills the whole surface.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so row 3 of 4 is the top one; in the taken frame, whose rows
    // run from the top, it is y == 0.
    glScissor(0, kHeight - 1, kWidth, 1);
    glClearColor(kBand[0] / 255.0f, kBand[1] / 255.0f, kBand[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

::testing::AssertionResult IsFrame(const dynamic_array<uint8_t>& pixels, int frame)
{
    if (pixels.size() != static_cast<size_t>(kWidth) * kHeight * 4)
        return ::testing::AssertionFailure() << "size " << pixels.size();
    uint8_t c[4];
    Colour(frame, c);
    for (int y = 0; y < kHeight; ++y)
    {
        const uint8_t* expected = y == 0 ? kBand : c;
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            // One step either way is allowed for the rounding of colours through float. The bounds
            // are computed as int, so an expected 0 gives -1 and does not wrap.
            for (int i = 0; i < 4; ++i)
                if (p[i] < expected[i] - 1 || p[i] > expected[i] + 1)
                    return ::testing::AssertionFailure() << "frame " << frame << " differs at (" << x << ", " << y
                                                         << ") channel " << i << ": " << int(p[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

// Ends the frame drawn into the current pbuffer: a fence, flushed.
void* EndFrame()
{
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The reader waits on the fence from another context and without a flush flag, so the fence
    // has to be sent off here or it might never signal.
    glFlush();
    return fence;
}
}  // namespace

TEST(GLES_FrameReader, FramesComeBackWholeAndInQueueOrderWhileTheDrawingThreadGoesOn)
{
    glestest::ScopedGLESContext scope(kWidth, kHeight);
    ASSERT_TRUE(scope.IsCurrent());
    GLESSurfaceHandle surfaces[3] = {};
    for (GLESSurfaceHandle& surface : surfaces)
    {
        surface = GLESCreatePbufferSurface(kWidth, kHeight);
        ASSERT_NE(nullptr, surface);
    }
    GLESFrameReader reader;
    ASSERT_TRUE(reader.Start(scope.GetContext(), kWidth, kHeight));
    EXPECT_TRUE(reader.IsRunning());

    // Three pbuffers: two frames queued while the third is drawn; a pbuffer
    // is drawn into again only once its frame is taken.
    const int frames = 8;
    // Doubles as the number of the frame expected next, which is what checks the queue order.
    int taken = 0;
    dynamic_array<uint8_t> pixels(kMemGfxDevice);
    ASSERT_TRUE(GLESMakeCurrent(scope.GetContext(), surfaces[0]));
    for (int frame = 0; frame < frames; ++frame)
    {
        DrawFrame(frame);
        void* fence = EndFrame();
        // Frames 0 and 1 are queued without a take. Frame 2 finds two waiting and takes frame 0,
        // which frees surface 0 just before it is made current for frame 3.
        if (reader.GetQueuedCount() == 2)
        {
            ASSERT_TRUE(reader.TakeOldest(pixels));
            EXPECT_TRUE(IsFrame(pixels, taken++));
        }
        ASSERT_TRUE(GLESMakeCurrent(scope.GetContext(), surfaces[(frame + 1) % 3]));
        ASSERT_TRUE(reader.Queue(surfaces[frame % 3], fence));
    }
    while (reader.GetQueuedCount() > 0)
    {
        ASSERT_TRUE(reader.TakeOldest(pixels));
        EXPECT_TRUE(IsFrame(pixels, taken++));
    }
    EXPECT_EQ(frames, taken);
    // An empty queue answers false at once and leaves the array alone, so it still holds the last
    // frame.
    EXPECT_FALSE(reader.TakeOldest(pixels));
    EXPECT_TRUE(IsFrame(pixels, frames - 1));

    reader.Stop();
    EXPECT_FALSE(reader.IsRunning());
    // The loop left one of the three pbuffers current, so the context moves back to its own
    // surface before they are destroyed.
    GLESMakeCurrent(scope.GetContext(), scope.GetSurface());
    for (GLESSurfaceHandle surface : surfaces)
        GLESDestroySurface(surface);
}

TEST(GLES_FrameReader, APbufferStillCurrentHereIsNotReadAndTheReaderGoesOn)
{
    glestest::ScopedGLESContext scope(kWidth, kHeight);
    ASSERT_TRUE(scope.IsCurrent());
    GLESSurfaceHandle other = GLESCreatePbufferSurface(kWidth, kHeight);
    ASSERT_NE(nullptr, other);
    GLESFrameReader reader;
    ASSERT_TRUE(reader.Start(scope.GetContext(), kWidth, kHeight));

    // Queued while still current on this thread: EGL keeps the reader out,
    // and the frame is reported unread rather than read half drawn.
    DrawFrame(0);
    ASSERT_TRUE(reader.Queue(scope.GetSurface(), EndFrame()));
    dynamic_array<uint8_t> pixels(kMemGfxDevice);
    // A single marker byte shows whether a failed take touched the array.
    pixels.push_back(7);
    EXPECT_FALSE(reader.TakeOldest(pixels));
    ASSERT_EQ(1u, pixels.size());
    EXPECT_EQ(7, pixels[0]);

    // The failed frame used up its slot and its signal, so the same reader must now deliver the
    // same surface correctly.
    DrawFrame(1);
    void* fence = EndFrame();
    ASSERT_TRUE(GLESMakeCurrent(scope.GetContext(), other));
    ASSERT_TRUE(reader.Queue(scope.GetSurface(), fence));
    ASSERT_TRUE(reader.TakeOldest(pixels));
    EXPECT_TRUE(IsFrame(pixels, 1));

    reader.Stop();
    GLESMakeCurrent(scope.GetContext(), scope.GetSurface());
    GLESDestroySurface(other);
}

TEST(GLES_FrameReader, QueueRefusesBeyondItsRoomOrWhenStoppedAndStopLeavesNoFrameBehind)
{
    glestest::ScopedGLESContext scope(kWidth, kHeight);
    ASSERT_TRUE(scope.IsCurrent());
    GLESFrameReader reader;
    GLESSurfaceHandle surfaces[GLESFrameReader::kMaxQueued + 1] = {};
    for (GLESSurfaceHandle& surface : surfaces)
    {
        surface = GLESCreatePbufferSurface(kWidth, kHeight);
        ASSERT_NE(nullptr, surface);
    }
    EXPECT_FALSE(reader.Queue(surfaces[0], nullptr));
    // A null context to share with is refused before anything is created, so the real Start below
    // begins from a clean state.
    EXPECT_FALSE(reader.Start(nullptr, kWidth, kHeight));
    ASSERT_TRUE(reader.Start(scope.GetContext(), kWidth, kHeight));
    EXPECT_TRUE(reader.Start(scope.GetContext(), kWidth, kHeight));

    for (int i = 0; i < GLESFrameReader::kMaxQueued; ++i)
    {
        ASSERT_TRUE(GLESMakeCurrent(scope.GetContext(), surfaces[i]));
        DrawFrame(i);
        void* fence = EndFrame();
        ASSERT_TRUE(GLESMakeCurrent(scope.GetContext(), scope.GetSurface()));
        ASSERT_TRUE(reader.Queue(surfaces[i], fence));
    }
    // The queue is full with four frames; the fence is null because a refused Queue does not take
    // ownership of one.
    EXPECT_FALSE(reader.Queue(surfaces[GLESFrameReader::kMaxQueued], nullptr));
    EXPECT_EQ(GLESFrameReader::kMaxQueued, reader.GetQueuedCount());

    // Stop waits for the queued frames: every pbuffer can be made current
    // here again at once.
    reader.Stop();
    EXPECT_EQ(0, reader.GetQueuedCount());
    EXPECT_FALSE(reader.Queue(surfaces[0], nullptr));
    for (GLESSurfaceHandle surface : surfaces)
        EXPECT_TRUE(GLESMakeCurrent(scope.GetContext(), surface));
    GLESMakeCurrent(scope.GetContext(), scope.GetSurface());
    for (GLESSurfaceHandle surface : surfaces)
        GLESDestroySurface(surface);
}
