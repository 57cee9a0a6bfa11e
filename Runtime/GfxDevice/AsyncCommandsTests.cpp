// Asynchronous device commands: buffers mapped for jobs and unmapped when
// the command finishes, one dynamic-VBO chunk shared by the records of a
// batch, handles that finish once, and a stress run on real job threads.

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// A dynamic VBO over the device's buffers that remembers its chunk requests
// and releases.
class AsyncCommandsTestVBO : public GenericDynamicVBO
{
public:
    explicit AsyncCommandsTestVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                  DynamicVBOChunkHandle& handle) override
    {
        requests.push_back({vertexStride, vertexCount, indexCount, (uint32_t)primitiveType});
        return GenericDynamicVBO::GetChunk(vertexStride, vertexCount, indexCount, primitiveType, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        releases.push_back({vertexCount, indexCount});
        GenericDynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }

    std::vector<std::vector<uint32_t>> requests;
    std::vector<std::vector<uint32_t>> releases;
};

void InstallAsyncCommandsTestVBO(RecordingGfxDevice& device)
{
    device.scripts.MakeDynamicVBO = [&device]() -> DynamicVBO* {
        return QUARN_NEW(AsyncCommandsTestVBO, kMemGfxDevice)(device);
    };
}

AsyncCommandsTestVBO& AsyncCommandsVBOOf(GfxDevice& device)
{
    return *static_cast<AsyncCommandsTestVBO*>(device.GetOrCreateDynamicVBO());
}

// Fills what the job was given with the byte in its data.
void FillAsyncOutput(GfxAsyncCommandOutput* output, void* userData)
{
    const uint8_t value = (uint8_t)(uintptr_t)userData;
    if (output->vertexData != nullptr)
        std::memset(output->vertexData, value, output->vertexCount);
    if (output->indexData != nullptr)
        std::memset(output->indexData, value, output->indexCount);
}

std::atomic<int> s_AsyncJobsRun{0};
void CountAsyncJob(GfxAsyncCommandOutput*, void*)
{
    s_AsyncJobsRun.fetch_add(1);
}

std::vector<std::string> AsyncCallsNamed(const RecordingGfxDevice& device, int slot)
{
    std::vector<std::string> texts;
    for (const RecordedGfxCall& call : device.GetCalls())
    {
        if (call.slot == slot && call.depth == 1)
            texts.push_back(call.ToString());
    }
    return texts;
}
}  // namespace

TEST(GfxDevice_AsyncCommands, MappedBuffersAreFilledByTheJobAndUnmappedOnceWhenTheCommandFinishes)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    VertexBuffer* vertices = device.NewVertexBuffer();
    IndexBuffer* indices = device.NewIndexBuffer();
    device.FillBuffer(vertices, 1, 1, 256, nullptr, 0);
    device.FillBuffer(indices, 1, 1, 64, nullptr, 0);
    device.ClearCalls();

    const uint32_t handle = device.AllocateAsyncCommandHandle();
    EXPECT_EQ(HandleAllocator::GetIndex(handle), 1u) << "index 0 is reserved";
    GfxAsyncCommandOutput output;
    GfxAsyncCommandArgs args;
    args.handle = handle;
    args.output = &output;
    args.userData = (void*)(uintptr_t)0x5A;
    args.vertexBuffer = vertices;
    args.vertexOffset = 64;
    args.vertexSize = 128;
    args.indexBuffer = indices;
    args.indexSize = 32;
    device.RunAsyncCommand(&FillAsyncOutput, &args, 1);
    EXPECT_EQ(AsyncCallsNamed(device, kGfxOp_BeginBufferWrite),
              (std::vector<std::string>{"BeginBufferWrite(vb1, 64, 128) -> ptr", "BeginBufferWrite(ib1, 0, 32) -> ptr"}));
    EXPECT_EQ(output.vertexData, device.GetBufferData(vertices) + 64);
    EXPECT_EQ(output.vertexCount, 128u);
    EXPECT_EQ(output.indexCount, 32u);
    EXPECT_GE(device.GetAsyncCommandTable().GetEntryCount(), 2u);

    device.FinishAsyncCommand(handle);
    EXPECT_EQ(AsyncCallsNamed(device, kGfxOp_FinishBufferWrite),
              (std::vector<std::string>{"FinishBufferWrite(vb1, 128)", "FinishBufferWrite(ib1, 32)"}));
    EXPECT_EQ(device.GetBufferData(vertices)[64], 0x5A);
    EXPECT_EQ(device.GetBufferData(vertices)[191], 0x5A);
    EXPECT_EQ(device.GetBufferData(indices)[31], 0x5A);

    // The handle is gone: finishing again does nothing.
    device.FinishAsyncCommand(handle);
    device.FinishAllAsyncCommands();
    EXPECT_EQ(AsyncCallsNamed(device, kGfxOp_FinishBufferWrite).size(), 2u);
    device.FreeBuffer(vertices);
    device.FreeBuffer(indices);
}

TEST(GfxDevice_AsyncCommands, AFailedMappingGivesANullPointerAndLeavesTheEntry)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    VertexBuffer* vertices = device.NewVertexBuffer();
    IndexBuffer* indices = device.NewIndexBuffer();
    device.scripts.BeginBufferWrite = [&](GfxBuffer* buffer, uint64_t offset, uint64_t size) -> void* {
        return buffer == indices ? nullptr : device.NullGfxDevice::BeginBufferWrite(buffer, offset, size);
    };
    device.ClearCalls();

    // A handle whose index lies beyond the table grows it to that index.
    uint32_t handle = 0;
    for (int i = 0; i < 200; ++i)
        handle = device.AllocateAsyncCommandHandle();
    GfxAsyncCommandOutput output;
    GfxAsyncCommandArgs args;
    args.handle = handle;
    args.output = &output;
    args.vertexBuffer = vertices;
    args.vertexSize = 16;
    args.indexBuffer = indices;
    args.indexSize = 8;
    device.RunAsyncCommand(&FillAsyncOutput, &args, 1);
    EXPECT_EQ(device.GetAsyncCommandTable().GetEntryCount(), HandleAllocator::GetIndex(handle) + 1);
    EXPECT_NE(output.vertexData, nullptr);
    EXPECT_EQ(output.indexData, nullptr);
    const AsyncCommandTable::Entry& entry = device.GetAsyncCommandTable().GetEntry(HandleAllocator::GetIndex(handle));
    EXPECT_EQ(entry.indexBuffer, nullptr);
    EXPECT_EQ(entry.vertexBuffer, vertices);

    device.FinishAsyncCommand(handle);
    EXPECT_EQ(AsyncCallsNamed(device, kGfxOp_FinishBufferWrite), std::vector<std::string>{"FinishBufferWrite(vb1, 16)"});
    device.FreeBuffer(vertices);
    device.FreeBuffer(indices);
}

TEST(GfxDevice_AsyncCommands, BatchRecordsShareOneChunkAtMultiplesOfTheirStrides)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    InstallAsyncCommandsTestVBO(device);
    const uint32_t handle = device.AllocateAsyncCommandHandle();
    GfxAsyncCommandOutput outputs[4];
    GfxAsyncCommandArgs args[4];
    // Strides 12 and 16 (and an indices-only record of stride 0, which
    // takes no part in the common stride), then a record without vertices.
    const uint32_t strides[4] = {12, 0, 16, 12};
    const uint32_t vertexCounts[4] = {3, 0, 2, 0};
    const uint32_t indexCounts[4] = {6, 3, 0, 3};
    for (int i = 0; i < 4; ++i)
    {
        args[i].handle = i == 0 ? handle : 0;
        args[i].output = &outputs[i];
        args[i].userData = (void*)(uintptr_t)(i + 1);
        args[i].vertexStride = strides[i];
        args[i].vertexCount = vertexCounts[i];
        args[i].indexCount = indexCounts[i];
    }
    DynamicVBOChunkHandle chunk;
    device.RunAsyncCommandBatch(&CountAsyncJob, args, 4, kPrimitiveTriangles, &chunk);
    AsyncCommandsTestVBO& vbo = AsyncCommandsVBOOf(device);
    // 36 bytes, the 16-byte record from 48 to 80: two vertices of 48.
    ASSERT_EQ(vbo.requests.size(), 1u);
    EXPECT_EQ(vbo.requests[0], (std::vector<uint32_t>{48, 2, 12, 0}));
    ASSERT_NE(chunk.vertexData, nullptr);
    uint8_t* base = static_cast<uint8_t*>(chunk.vertexData);
    uint16_t* indexBase = static_cast<uint16_t*>(chunk.indexData);
    EXPECT_EQ(outputs[0].vertexData, base);
    EXPECT_EQ(outputs[0].indexData, indexBase);
    EXPECT_EQ(outputs[1].vertexData, nullptr);
    EXPECT_EQ(outputs[1].indexData, indexBase + 6);
    EXPECT_EQ(outputs[2].vertexData, base + 48);
    EXPECT_EQ(outputs[2].indexData, nullptr);
    EXPECT_EQ(outputs[3].vertexData, nullptr) << "no vertices, no pointer";
    EXPECT_EQ(outputs[3].indexData, indexBase + 9);
    EXPECT_EQ(outputs[2].vertexCount, 2u);
    EXPECT_EQ(outputs[3].indexCount, 3u);

    device.FinishAsyncCommand(handle);
    EXPECT_EQ(s_AsyncJobsRun.exchange(0), 4);
    EXPECT_EQ(vbo.releases, (std::vector<std::vector<uint32_t>>{{2, 12}}));
    EXPECT_EQ(device.GetAsyncCommandTable().GetChunk().vertexData, nullptr) << "the chunk record is reset";
    device.FinishAsyncCommand(handle);
    EXPECT_EQ(vbo.releases.size(), 1u);
}

TEST(GfxDevice_AsyncCommands, ABatchWithNothingToWriteTakesNoChunkButRunsItsJobs)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    InstallAsyncCommandsTestVBO(device);
    // More records than the stack list holds.
    std::vector<GfxAsyncCommandOutput> outputs(130);
    std::vector<GfxAsyncCommandArgs> args(130);
    const uint32_t handle = device.AllocateAsyncCommandHandle();
    for (size_t i = 0; i < args.size(); ++i)
    {
        args[i].handle = handle;
        args[i].output = &outputs[i];
        args[i].vertexStride = 0;
    }
    DynamicVBOChunkHandle chunk;
    chunk.chunkId = 7;
    device.RunAsyncCommandBatch(&CountAsyncJob, args.data(), (int)args.size(), kPrimitiveTriangles, &chunk);
    EXPECT_EQ(chunk.chunkId, -1);
    EXPECT_FALSE(device.HasDynamicVBO()) << "no chunk was asked for";
    device.FinishAllAsyncCommands();
    EXPECT_EQ(s_AsyncJobsRun.exchange(0), 130);
    EXPECT_EQ(device.GetAsyncCommandTable().GetEntry(1).hasChunk, false);
}

// Rounds of buffer commands and one batch each, on the job threads, finished
// one by one or all together in a random order; every job's bytes must be
// in place when its command has finished.
TEST(GfxDevice_AsyncCommandsStress, JobsOnWorkerThreadsFinishBeforeTheirMemoryIsUnmapped)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    device.SetRecording(false);
    InstallAsyncCommandsTestVBO(device);
    std::mt19937 random(64);
    const int kCommands = 12;
    const uint32_t kBytes = 512;
    std::vector<VertexBuffer*> buffers;
    for (int i = 0; i < kCommands; ++i)
    {
        buffers.push_back(device.NewVertexBuffer());
        device.FillBuffer(buffers.back(), 1, 1, kBytes, nullptr, 0);
    }
    for (int round = 0; round < 600; ++round)
    {
        uint32_t handles[kCommands];
        GfxAsyncCommandOutput outputs[kCommands];
        GfxAsyncCommandArgs args[kCommands];
        for (int i = 0; i < kCommands; ++i)
        {
            handles[i] = device.AllocateAsyncCommandHandle();
            args[i].handle = handles[i];
            args[i].output = &outputs[i];
            args[i].userData = (void*)(uintptr_t)((round + i) & 0xFF);
            args[i].vertexBuffer = buffers[i];
            args[i].vertexSize = kBytes;
        }
        device.RunAsyncCommand(&FillAsyncOutput, args, kCommands);

        const uint32_t batchHandle = device.AllocateAsyncCommandHandle();
        GfxAsyncCommandOutput batchOutputs[3];
        GfxAsyncCommandArgs batchArgs[3];
        for (int i = 0; i < 3; ++i)
        {
            batchArgs[i].handle = batchHandle;
            batchArgs[i].output = &batchOutputs[i];
            batchArgs[i].userData = (void*)(uintptr_t)(0x80 + i);
            batchArgs[i].vertexStride = 12 + 4 * i;
            batchArgs[i].vertexCount = 1 + (uint32_t)(random() % 40);
            batchArgs[i].indexCount = (uint32_t)(random() % 30);
        }
        device.RunAsyncCommandBatch(&FillAsyncOutput, batchArgs, 3, kPrimitiveTriangles, nullptr);

        std::vector<int> order(kCommands);
        for (int i = 0; i < kCommands; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        const int finishedOneByOne = (int)(random() % (kCommands + 1));
        for (int k = 0; k < finishedOneByOne; ++k)
            device.FinishAsyncCommand(handles[order[k]]);
        device.FinishAsyncCommand(batchHandle);
        for (int i = 0; i < 3; ++i)
        {
            // Batch outputs count vertices and indices: the job filled
            // vertexCount bytes and indexCount bytes.
            const uint8_t* bytes = static_cast<const uint8_t*>(batchOutputs[i].vertexData);
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(bytes[0], 0x80 + i);
            ASSERT_EQ(bytes[batchOutputs[i].vertexCount - 1], 0x80 + i);
        }
        device.FinishAllAsyncCommands();
        for (int i = 0; i < kCommands; ++i)
        {
            const uint8_t* bytes = device.GetBufferData(buffers[i]);
            ASSERT_EQ(bytes[0], (round + i) & 0xFF) << round << " " << i;
            ASSERT_EQ(bytes[kBytes - 1], (round + i) & 0xFF) << round << " " << i;
        }
        device.BeginDynamicVBOFrame(DynamicVBO::AdvanceFrame());
    }
    for (VertexBuffer* buffer : buffers)
        device.FreeBuffer(buffer);
}

namespace
{
// A shared record whose job writes a value the ranges read, and ranges that
// log what they saw and hold a reference on the shared record.
struct ScratchShared : GfxDeviceAsyncCommand::Arg
{
    int prepared = 0;
    std::vector<std::string> log;
};

struct ScratchRange : GfxDeviceAsyncCommand::ArgScratch
{
    explicit ScratchRange(ScratchShared* s, int i) : shared(s), index(i) { shared->AddRef(); }
    void ReleaseReferences() override
    {
        shared->log.push_back("release " + std::to_string(index));
        shared->Release(kMemTempJobAlloc);
    }
    ScratchShared* shared;
    int index;
};

void PrepareScratchShared(void* data)
{
    static_cast<ScratchShared*>(data)->prepared = 7;
}

void RunScratchRange(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* shared)
{
    ScratchRange& range = *static_cast<ScratchRange*>(scratch);
    const ScratchShared& record = *static_cast<const ScratchShared*>(shared);
    range.shared->log.push_back("range " + std::to_string(range.index) + " saw " + std::to_string(record.prepared) +
                                (range.device != nullptr ? " with its device" : " without a device"));
}
}  // namespace

TEST(GfxDevice_AsyncScratches, RangesRunInOrderAfterTheFenceEachReleasingItsReferences)
{
    jobstest::GlobalQueueScope queue;
    RecordingGfxDevice device;
    ScratchShared* shared = QUARN_NEW(ScratchShared, kMemTempJobAlloc)();
    JobFence fence;
    ScheduleJob(fence, &PrepareScratchShared, shared);
    GfxDeviceAsyncCommand::ArgScratch* ranges[3];
    for (int i = 0; i < 3; ++i)
        ranges[i] = QUARN_NEW(ScratchRange, kMemTempJobAlloc)(shared, i);
    EXPECT_EQ(shared->GetRefCount(), 4);
    device.RunAsyncScratches(3, &RunScratchRange, ranges, shared, fence);
    EXPECT_FALSE(fence.IsScheduled()) << "the fence is cleared";
    EXPECT_EQ(shared->log, (std::vector<std::string>{"range 0 saw 7 with its device", "release 0",
                                                     "range 1 saw 7 with its device", "release 1",
                                                     "range 2 saw 7 with its device", "release 2"}));
    EXPECT_EQ(shared->GetRefCount(), 1);
    for (GfxDeviceAsyncCommand::ArgScratch* range : ranges)
    {
        EXPECT_EQ(range->device, &device);
        device.DropSharedObject(range);
    }
    // No ranges: only the wait.
    JobFence none;
    device.RunAsyncScratches(0, &RunScratchRange, nullptr, shared, none);
    EXPECT_EQ(shared->log.size(), 6u);
    device.DropSharedObject(shared);
}
