#pragma once

// What the device does in a frame: draw calls, ranges, primitives and
// vertices, dynamic batches, set-pass calls, render-target changes and
// buffer uploads, the frame's time on the main thread and on the render
// thread, and the screen's memory cost. The device holds a current record
// and a saved copy (GfxDevice::StashStats, UnstashStats). Two parts of the
// record are copied as units: the state part (target, buffer and draw
// counters, the spare counters and the render-thread frame time) and the
// memory part (the memory counters and the main-thread frame time). Counters
// that nothing adds to are kept, cleared and copied like the others.
//
// A record is used by the thread that owns its device.

#include <cstdint>

class GfxDeviceStats
{
public:
    struct TargetCounters
    {
        uint32_t renderTargetChanges;
        uint32_t vertexBufferUploads;
        uint32_t vertexBufferUploadBytes;
        uint32_t indexBufferUploads;
        uint32_t indexBufferUploadBytes;
    };

    struct DrawCounters
    {
        uint32_t calls;      // DrawFromBuffers calls with at least one range
        uint32_t ranges;
        uint32_t primitives;
        uint32_t primitivesTotal;  // a second primitive total
        uint32_t vertices;
        uint32_t dynamicBatches;
        uint32_t dynamicBatchedMeshes;
        uint32_t dynamicBatchedPrimitives;
        uint32_t dynamicBatchedVertices;
        uint32_t spare[8];
        uint32_t setPassCalls;
        uint64_t spareTotal;
        uint64_t dynamicBatchingTicks;  // ticks of the engine's tick clock
        uint32_t spareWords[2];
    };

    // Kept by the thread that renders the frame's scene (with threaded
    // rendering the client's own): copies of the screen, the shadow casters'
    // draws (one per caster pass drawn into a map or cascade), memory totals.
    struct MemoryCounters
    {
        uint32_t counter;
        uint32_t shadowCasters;
        uint64_t total0;
        uint64_t total1;
    };

    struct ScreenParams
    {
        int32_t width;
        int32_t height;
        int32_t frontBytesPerPixel;
        int32_t backBytesPerPixel;
        int32_t depthBytesPerPixel;
        int32_t antialiasing;
        uint32_t screenBytes;
        uint64_t reserved;
    };

    // Counters zero; screen 64 x 64 with 4 bytes per pixel front, back and
    // depth, no antialiasing (49,152 bytes); frame times zero.
    GfxDeviceStats();

    // Stores width and height; each of the other four only when it is not
    // negative; then screen bytes = width x height x (front + max(aa, 1) x
    // (back + depth)) in 32-bit arithmetic.
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int antialiasing);
    virtual void ScreenParamsHook() {}

    // Zeroes the target, draw, memory and spare counters; screen parameters
    // and frame timing are kept.
    void ClearAll();
    // Zeroes the memory counters and the main-thread frame time only.
    void ClearMemoryPart();
    // Sets the recording flag and stores now as the frame start.
    void BeginFrame();
    // Clears the recording flag and adds (now - frame start) to the
    // main-thread frame time, accumulated in single precision.
    void EndFrame();
    // The same for the render-thread frame time.
    void EndRenderThreadFrame();

    static void CopyStatePart(GfxDeviceStats& destination, const GfxDeviceStats& source);
    static void CopyMemoryPart(GfxDeviceStats& destination, const GfxDeviceStats& source);

    // Adds one DrawFromBuffers range: primitives from the index count (or the
    // vertex count without indices), times max(instances, 1).
    void AddDrawRange(int topology, int indexOrVertexCount, int vertexCount, int instanceCount);
    void AddBufferUpload(bool indexBuffer, uint64_t bytes);

    TargetCounters& GetTargetCounters() { return m_Targets; }
    const TargetCounters& GetTargetCounters() const { return m_Targets; }
    DrawCounters& GetDrawCounters() { return m_Draws; }
    const DrawCounters& GetDrawCounters() const { return m_Draws; }
    MemoryCounters& GetMemoryCounters() { return m_Memory; }
    const MemoryCounters& GetMemoryCounters() const { return m_Memory; }
    const ScreenParams& GetScreenParams() const { return m_Screen; }
    uint32_t* GetSpareCounters() { return m_Spare; }
    const uint32_t* GetSpareCounters() const { return m_Spare; }

    double GetFrameStartTime() const { return m_FrameStartTime; }
    float GetMainThreadFrameTime() const { return m_MainThreadFrameTime; }
    float GetRenderThreadFrameTime() const { return m_RenderThreadFrameTime; }
    void SetMainThreadFrameTime(float seconds) { m_MainThreadFrameTime = seconds; }
    void SetRenderThreadFrameTime(float seconds) { m_RenderThreadFrameTime = seconds; }
    bool IsRecording() const { return m_Recording; }

private:
    TargetCounters m_Targets;
    DrawCounters m_Draws;
    MemoryCounters m_Memory;
    ScreenParams m_Screen;
    uint32_t m_Spare[16];
    double m_FrameStartTime;
    float m_MainThreadFrameTime;
    float m_RenderThreadFrameTime;
    bool m_Recording;
};

// Primitives drawn from a count of indices (or vertices): triangles count / 3,
// strip count - 2, quads count / 4 x 2, lines count / 2, line strip
// count - 1, points count, any other topology 0; never negative.
uint32_t GetPrimitiveCount(int topology, int count);
