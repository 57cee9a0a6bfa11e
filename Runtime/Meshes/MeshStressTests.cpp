// Jobs hold a mesh's payload while the main thread rebuilds the mesh every
// frame: every job must see the frame it was given, unchanged, however the
// main thread edits meanwhile. Bounded: a fixed number of frames.
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

using namespace meshtest;

class Meshes_MeshStress : public MeshTest
{
};

namespace
{
struct HeldSnapshot
{
    SharedMeshData* payload = nullptr;
    uint32_t frame = 0;
    uint32_t vertexCount = 0;
    std::atomic<int>* mismatches = nullptr;
    // Frames the main thread has finished editing; a job reads only after
    // the main thread edited the mesh again, so every read overlaps edits.
    const std::atomic<uint32_t>* edited = nullptr;
};

float FrameValue(uint32_t frame)
{
    return static_cast<float>(frame) + 0.5f;
}

uint32_t FrameVertexCount(uint32_t frame)
{
    // Mostly the same count (edits in place); every third frame another one.
    return 64 + (frame % 3 == 0 ? (frame % 7) : 0);
}

// Reads the snapshot several times over, then gives the reference back from
// the worker thread.
void ReadSnapshotJob(void* userData)
{
    HeldSnapshot& held = *static_cast<HeldSnapshot*>(userData);
    while (held.edited->load(std::memory_order_acquire) <= held.frame + 1)
        std::this_thread::yield();
    const SharedMeshData& data = *held.payload;
    const float expected = FrameValue(held.frame);
    const uint8_t expectedColor = static_cast<uint8_t>(held.frame);
    int bad = 0;
    for (int pass = 0; pass < 8; ++pass)
    {
        const VertexData& vertices = data.m_VertexData;
        if (vertices.GetVertexCount() != held.vertexCount)
        {
            ++bad;
            break;
        }
        const ChannelInfo& position = vertices.GetChannel(kShaderChannelVertex);
        const ChannelInfo& color = vertices.GetChannel(kShaderChannelColor);
        const uint8_t* block = vertices.GetDataPtr();
        for (uint32_t v = 0; v < held.vertexCount; ++v)
        {
            const StreamInfo& positionStream = vertices.GetStream(position.stream);
            const float* p = reinterpret_cast<const float*>(block + positionStream.offset + v * positionStream.stride +
                                                            position.offset);
            const StreamInfo& colorStream = vertices.GetStream(color.stream);
            const uint8_t* c = block + colorStream.offset + v * colorStream.stride + color.offset;
            if (p[0] != expected || p[1] != expected || p[2] != static_cast<float>(v) || c[0] != expectedColor)
                ++bad;
        }
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data());
        const uint32_t indexCount = data.GetIndexCount();
        if (indexCount != 3 || indices[0] != held.frame % held.vertexCount)
            ++bad;
    }
    if (bad != 0)
        held.mismatches->fetch_add(bad);
    held.payload->Release(kMemVertexData);
    held.payload = nullptr;
}
}  // namespace

TEST_F(Meshes_MeshStress, JobsKeepTheirSnapshotWhileTheMainThreadEditsEveryFrame)
{
    constexpr uint32_t kFrames = 300;
    constexpr int kInFlight = 6;
    JobQueue queue(3, 64 * 1024, -1, 0, "Mesh Stress Jobs", "Mesh Stress Worker");
    Mesh* mesh = MakeMesh();
    std::atomic<int> mismatches{0};
    std::atomic<uint32_t> edited{0};
    int contended = 0;
    // Not WaitForJobGroup: a helping main thread could pick up a job that
    // waits for the main thread's next edit.
    auto waitFor = [](const JobFence& fence) {
        while (!JobQueue::IsFenceDone(fence))
            std::this_thread::yield();
    };
    HeldSnapshot held[kInFlight];
    JobFence fences[kInFlight];

    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    for (uint32_t frame = 0; frame < kFrames; ++frame)
    {
        const int slot = static_cast<int>(frame % kInFlight);
        waitFor(fences[slot]);
        fences[slot] = JobFence();
        if (mesh->GetSharedMeshData().GetRefCount() > 1)
            ++contended;

        const uint32_t count = FrameVertexCount(frame);
        positions.assign(count, Vector3f());
        for (uint32_t v = 0; v < count; ++v)
            positions[v] = Vector3f(FrameValue(frame), FrameValue(frame), static_cast<float>(v));
        colors.assign(count, ColorRGBA32(static_cast<uint8_t>(frame), 0, 0, 255));
        // Indices first when shrinking would strand them.
        const uint32_t triangle[] = {frame % count, 0, 1};
        mesh->SetTriangles(nullptr, 0, 0);
        ASSERT_TRUE(mesh->SetVertices(positions.data(), count));
        ASSERT_TRUE(mesh->SetColors32(colors.data(), count));
        ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0));

        held[slot].payload = mesh->AcquireSharedMeshData();
        held[slot].frame = frame;
        held[slot].vertexCount = count;
        held[slot].mismatches = &mismatches;
        held[slot].edited = &edited;
        queue.ScheduleJob(fences[slot], &ReadSnapshotJob, &held[slot]);
        edited.store(frame + 1, std::memory_order_release);
    }
    edited.store(kFrames + 2, std::memory_order_release);
    for (JobFence& fence : fences)
        waitFor(fence);
    queue.Stop(JobQueue::kStopWhenOutOfWork);

    EXPECT_EQ(0, mismatches.load());
    // Every frame after the first found the previous frame's job holding the payload.
    EXPECT_EQ(static_cast<int>(kFrames) - 1, contended);
    EXPECT_EQ(1, mesh->GetSharedMeshData().GetRefCount());
}
