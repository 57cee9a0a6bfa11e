#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(GfxDevice_Stats, StartsWithA64By64ScreenAndNoCounts)
{
    GfxDeviceStats stats;
    const GfxDeviceStats::ScreenParams& screen = stats.GetScreenParams();
    EXPECT_EQ(64, screen.width);
    EXPECT_EQ(64, screen.height);
    EXPECT_EQ(4, screen.frontBytesPerPixel);
    EXPECT_EQ(4, screen.backBytesPerPixel);
    EXPECT_EQ(4, screen.depthBytesPerPixel);
    EXPECT_EQ(0, screen.antialiasing);
    EXPECT_EQ(0xC000u, screen.screenBytes);
    EXPECT_EQ(0u, stats.GetDrawCounters().calls);
    EXPECT_FALSE(stats.IsRecording());
}

TEST(GfxDevice_Stats, ScreenBytesCountBackAndDepthOncePerSample)
{
    struct Case
    {
        int width, height, back, front, depth, antialiasing;
        uint32_t expectedBytes;
    };
    const Case cases[] = {
        // Negative values keep the stored ones (4, 4, 4, antialiasing 0).
        {1024, 768, -1, -1, -1, -1, 9437184u},
        {1024, 768, -1, -1, -1, 1, 9437184u},
        {1024, 768, -1, -1, -1, 4, 1024u * 768u * (4u + 4u * (4u + 4u))},
        // Antialiasing 4 is now stored and used by a later call that keeps it.
        {100, 100, 2, 3, 1, -1, 100u * 100u * (3u + 4u * (2u + 1u))},
        {100, 100, -1, -1, -1, 0, 100u * 100u * (3u + 1u * (2u + 1u))},
        // 32-bit arithmetic wraps.
        {65536, 65536, 4, 4, 4, 0, 0u},
    };
    GfxDeviceStats stats;
    for (const Case& c : cases)
    {
        stats.SetScreenParams(c.width, c.height, c.back, c.front, c.depth, c.antialiasing);
        EXPECT_EQ(c.expectedBytes, stats.GetScreenParams().screenBytes) << c.width << "x" << c.height << " aa " << c.antialiasing;
        EXPECT_EQ(c.width, stats.GetScreenParams().width);
    }
}

TEST(GfxDevice_Stats, ClearKeepsTheScreenAndFrameTimes)
{
    GfxDeviceStats stats;
    stats.SetScreenParams(320, 200, 2, 2, 2, 2);
    stats.AddDrawRange(kPrimitiveTriangles, 6, 4, 0);
    stats.AddBufferUpload(true, 96);
    stats.GetMemoryCounters().total0 = 7;
    stats.GetSpareCounters()[3] = 5;
    stats.SetMainThreadFrameTime(0.25f);
    stats.SetRenderThreadFrameTime(0.5f);
    const GfxDeviceStats::ScreenParams screen = stats.GetScreenParams();

    stats.ClearAll();
    EXPECT_EQ(0u, stats.GetDrawCounters().ranges);
    EXPECT_EQ(0u, stats.GetTargetCounters().indexBufferUploads);
    EXPECT_EQ(0u, stats.GetMemoryCounters().total0);
    EXPECT_EQ(0u, stats.GetSpareCounters()[3]);
    EXPECT_EQ(screen.screenBytes, stats.GetScreenParams().screenBytes);
    EXPECT_EQ(320, stats.GetScreenParams().width);
    EXPECT_EQ(0.25f, stats.GetMainThreadFrameTime());
    EXPECT_EQ(0.5f, stats.GetRenderThreadFrameTime());

    stats.GetMemoryCounters().counter = 3;
    stats.GetMemoryCounters().shadowCasters = 4;
    stats.AddDrawRange(kPrimitiveTriangles, 3, 3, 0);
    stats.ClearMemoryPart();
    EXPECT_EQ(0u, stats.GetMemoryCounters().counter);
    EXPECT_EQ(0u, stats.GetMemoryCounters().shadowCasters);
    EXPECT_EQ(0.0f, stats.GetMainThreadFrameTime());
    EXPECT_EQ(0.5f, stats.GetRenderThreadFrameTime());
    EXPECT_EQ(1u, stats.GetDrawCounters().ranges) << "the render thread's counters stay";
}

TEST(GfxDevice_Stats, PartsCopyExactlyTheirFields)
{
    GfxDeviceStats source;
    source.AddDrawRange(kPrimitiveTriangleStrip, 5, 5, 2);
    source.AddBufferUpload(false, 1024);
    source.GetDrawCounters().setPassCalls = 11;
    source.GetSpareCounters()[15] = 8;
    source.GetMemoryCounters().total1 = 99;
    source.GetMemoryCounters().shadowCasters = 12;
    source.SetMainThreadFrameTime(0.125f);
    source.SetRenderThreadFrameTime(0.0625f);

    GfxDeviceStats state;
    GfxDeviceStats::CopyStatePart(state, source);
    EXPECT_EQ(6u, state.GetDrawCounters().primitives);
    EXPECT_EQ(10u, state.GetDrawCounters().vertices);
    EXPECT_EQ(1024u, state.GetTargetCounters().vertexBufferUploadBytes);
    EXPECT_EQ(11u, state.GetDrawCounters().setPassCalls);
    EXPECT_EQ(8u, state.GetSpareCounters()[15]);
    EXPECT_EQ(0.0625f, state.GetRenderThreadFrameTime());
    EXPECT_EQ(0u, state.GetMemoryCounters().total1);
    EXPECT_EQ(0u, state.GetMemoryCounters().shadowCasters) << "the thread that renders the scene counts casters";
    EXPECT_EQ(0.0f, state.GetMainThreadFrameTime());

    GfxDeviceStats memory;
    GfxDeviceStats::CopyMemoryPart(memory, source);
    EXPECT_EQ(99u, memory.GetMemoryCounters().total1);
    EXPECT_EQ(12u, memory.GetMemoryCounters().shadowCasters);
    EXPECT_EQ(0.125f, memory.GetMainThreadFrameTime());
    EXPECT_EQ(0u, memory.GetDrawCounters().primitives);
    EXPECT_EQ(0.0f, memory.GetRenderThreadFrameTime());
}

TEST(GfxDevice_Stats, FrameTimeAccumulatesFromTheLastRecordedStart)
{
    GfxDeviceStats stats;
    stats.BeginFrame();
    EXPECT_TRUE(stats.IsRecording());
    const double start = stats.GetFrameStartTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stats.EndFrame();
    EXPECT_FALSE(stats.IsRecording());
    const float first = stats.GetMainThreadFrameTime();
    EXPECT_GE(first, 0.004f);

    // Without a new start the time since the last recorded start is added again.
    stats.EndFrame();
    EXPECT_GE(stats.GetMainThreadFrameTime(), 2.0f * first);
    EXPECT_EQ(start, stats.GetFrameStartTime());

    stats.EndRenderThreadFrame();
    EXPECT_GE(stats.GetRenderThreadFrameTime(), first);
}

TEST(GfxDevice_Stats, PrimitiveCountsFollowTheTopology)
{
    struct Case
    {
        int topology;
        int count;
        uint32_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveQuads, 8, 4},     {kPrimitiveQuads, 7, 2},         {kPrimitiveLines, 5, 2},
        {kPrimitiveLineStrip, 5, 4}, {kPrimitivePoints, 5, 5},        {9, 30, 0},
        {kPrimitiveTriangles, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.primitives, GetPrimitiveCount(c.topology, c.count)) << c.topology << " " << c.count;
}
