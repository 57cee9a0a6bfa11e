#pragma once

// The job chain of one canvas update: the records gathered into entries in
// ranges of at least 1,024 records (one job per range, then one that
// combines them), depth-sorted, built into batches, and the geometry written
// by an asynchronous command of the device into the canvas's shared buffers,
// which grow only.
//
// Scheduling, waiting and the buffers are the main thread's; the jobs touch
// only their own records, the canvas's batch state (the build job alone,
// while the main thread waits for its fence before it reads the state) and
// the mapped memory. Every geometry reference an entry holds and every sheet
// reference a batch holds is counted atomically.

#include <cstdint>

namespace UI
{
struct CanvasBatchState;
struct CanvasRenderRecord;

struct CanvasBatchParameters
{
    // Empty rectangles are dropped (every mode but world space).
    bool notWorldSpace;
    float bucketSize;
    int32_t smallestCell;
};

// The range split's minimum.
constexpr int32_t kCanvasGatherMinimumRecords = 1024;

// Makes the vertex and index holders when missing, swaps one still held by a
// draw for a new one, and grows a buffer smaller than count x 60 (count x 2)
// bytes to that size. Nothing without a device.
void EnsureCanvasGpuBuffers(CanvasBatchState& state, uint32_t vertexCount, uint32_t indexCount);

// The chain for this update: the previous geometry command finished, the
// used batches given back, the buffers made big enough; then, unless the
// record count or a total is 0 (or there is no device or job queue), the
// jobs and the geometry command. The records must stay untouched until the
// build job's fence (state.buildFence) has completed.
void ScheduleCanvasBatchJobs(CanvasBatchState& state, uint32_t recordCount, const CanvasRenderRecord* records,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchParameters& parameters,
                             float canvasAlpha);

// Waits for the build job and the geometry command of the state.
void WaitForCanvasBatches(CanvasBatchState& state);
}  // namespace UI
