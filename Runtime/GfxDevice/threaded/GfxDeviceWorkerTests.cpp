// The render thread's worker on hand-written streams (ids it cannot read,
// buffer ranges, presents, fences, program requests, display-list levels) and
// under a threaded client (large uploads, pacing with a live render thread,
// a churn of resources).

#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"

namespace
{
// A worker without a render thread over a recording device, reading a ring
// that the test writes on the same thread.
class TestWorker : public GfxDeviceWorker
{
public:
    // The worker keeps a pointer to the ring, so the ring has to be created before it and
    // destroyed after it.
    explicit TestWorker(ThreadedByteQueue* stream) : GfxDeviceWorker(4, stream) {}
    using GfxDeviceWorker::SetCompletedFence;
    using GfxDeviceWorker::TakeSignal;
};

// Writer and worker share one ring on the test's own thread, so nothing is executed until RunAll.
// A test can therefore change the worker's state after writing a command and still have it in
// place when that command runs.
struct HandStream
{
    HandStream()
    {
        ring.Create(ThreadedByteQueue::kModeThreaded, 1 << 16);
        writer.SetQueue(&ring);
        real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
        worker = new TestWorker(&ring);
        worker->StartWithDevice(real, false);
    }
    ~HandStream()
    {
        delete worker;  // destroys the real device
        ring.Destroy();
    }
    // Runs every command written so far; false when the worker stopped.
    bool RunAll()
    {
        writer.Publish();
        // The tests write far less than the ring holds: nothing wraps.
        while (ring.GetReaderPosition() != ring.GetWriterPosition())
        {
            // A stopped worker leaves the rest of the ring unread, so the loop has to end here:
            // the reader would never catch up with the writer.
            if (!worker->ExecuteNextCommand(ring))
                return false;
        }
        return true;
    }

    ThreadedByteQueue ring;
    RenderCommandWriter writer;
    RecordingGfxDevice* real = nullptr;
    TestWorker* worker = nullptr;
};

// A display list of hand-written commands (no patch values); it holds a
// reference to the list it calls.
class HandList final : public PlayableDisplayList
{
public:
    HandList() { bytes.Create(ThreadedByteQueue::kModeGrowable, 0); }
    // Releasing the called list here makes a chain of lists come apart from the outside in, one
    // reference at a time.
    ~HandList() override
    {
        bytes.Destroy();
        if (called != nullptr)
            called->Release(kMemGfxDevice);
    }
    const void* GetCommandData() const override { return bytes.GetBuffer(); }
    int32_t GetCommandSize() const override { return bytes.GetSize(); }
    // MakeList writes no patch values after a call, so nothing may be consumed here; reading
    // anything would eat into the caller's next command.
    bool ReadPatchValues(RenderCommandReader&) override { return true; }

    ThreadedByteQueue bytes;
    PlayableDisplayList* called = nullptr;
};

// Writes one SetDeviceValue per entry and puts the call behind the first: MakeList({1, 3}, inner)
// gives value 1, the call of inner, value 3 and the end command. An empty values list would leave
// the call out too. The returned list carries one reference, which the test has to release.
HandList* MakeList(std::vector<int> values, HandList* calls = nullptr)
{
    HandList* list = QUARN_NEW(HandList, kMemGfxDevice)();
    RenderCommandWriter w(&list->bytes);
    for (size_t i = 0; i < values.size(); ++i)
    {
        RenderCommandWrite::Word(w, kRenderCmd_SetDeviceValue, (uint32_t)values[i]);
        if (i == 0 && calls != nullptr)
        {
            calls->AddRef();  // the calling list's own reference
            list->called = calls;
            RenderCommandWrite::Address(w, kRenderCmd_CallDisplayList, calls);
        }
    }
    RenderCommandWrite::Plain(w, kRenderCmd_EndDisplayList);
    return list;
}

// Picks the SetDeviceValue calls in the order they were recorded. Tests place such commands next
// to the one they examine: if that one consumed too few or too many bytes, the value behind it
// would be missing or wrong.
std::vector<std::string> DeviceValues(const RecordingGfxDevice& device)
{
    std::vector<std::string> values;
    for (const std::string& text : device.GetCallTexts())
    {
        if (text.rfind("SetDeviceValue", 0) == 0)
            values.push_back(text);
    }
    return values;
}
}  // namespace

TEST(GfxThreaded_Worker, AnIdWithoutAHandlerIsReportedWithTheLastIdAndStopsTheWorker)
{
    for (uint32_t id : {10000u, 10177u, 10002u, 10022u, 10111u, 10123u, 10137u, 10161u})
    {
        HandStream hand;
        RenderCommandWrite::Word(hand.writer, kRenderCmd_SetDeviceValue, 5);
        // The bare id without a payload: the worker has no way to know how long the command is,
        // which is why it cannot go on to the next one.
        hand.writer.U32(id);
        RenderCommandWrite::Word(hand.writer, kRenderCmd_SetDeviceValue, 6);
        LogCapture log;
        EXPECT_FALSE(hand.RunAll()) << id;
        EXPECT_EQ(1, log.Count("Gfx command not handled: " + std::to_string(id) + " (Last command: 10003)")) << id;
        EXPECT_TRUE(hand.worker->HasStopped()) << id;
        EXPECT_EQ((std::vector<std::string>{"SetDeviceValue(5)"}), DeviceValues(*hand.real))
            << id << ": nothing after the id is read";
        EXPECT_FALSE(hand.worker->WaitForReply()) << id << ": waits return at once";
    }
}

TEST(GfxThreaded_Worker, BufferWritesOutsideTheRealBufferAreConsumedAndDropped)
{
    HandStream hand;
    GfxBuffer* realBuffer = hand.real->NewVertexBuffer();
    hand.real->FillBuffer(realBuffer, 1, 0, 64, nullptr, 0);
    // The stream names buffers by the client's record, and the worker follows record.real to the
    // device's buffer. No creation command runs here, so the test fills that link in itself.
    ThreadedVertexBuffer* record = QUARN_NEW(ThreadedVertexBuffer, kMemGfxThread)();
    record->record.real = realBuffer;
    // Static because the script below is a lambda without captures; cleared by hand since a static
    // keeps its contents if the test is repeated in one process.
    static uint8_t s_Mapped[128];
    std::memset(s_Mapped, 0, sizeof(s_Mapped));
    hand.real->scripts.BeginBufferWrite = [](GfxBuffer*, uint64_t offset, uint64_t) -> void* {
        return s_Mapped + offset;
    };
    uint8_t data[72];
    for (size_t i = 0; i < sizeof(data); ++i)
        data[i] = (uint8_t)(i + 1);
    struct Case
    {
        uint64_t offset, size;
        bool fits;
    };
    // A range fits while offset + size is at most 64: 0 + 64, 64 + 0 and 16 + 48 do; 0 + 65, 60 +
    // 8 = 68 and 65 + 0 do not. An empty range at the very end is still accepted, one past it is
    // not.
    const Case cases[] = {{0, 64, true}, {0, 65, false}, {60, 8, false}, {64, 0, true}, {65, 0, false}, {16, 48, true}};
    LogCapture log;
    for (const Case& c : cases)
        RenderCommandWrite::FinishBufferWrite(hand.writer, FinishBufferWritePayload{record, c.offset, c.size}, data);
    RenderCommandWrite::Word(hand.writer, kRenderCmd_SetDeviceValue, 9);
    ASSERT_TRUE(hand.RunAll());
    EXPECT_EQ(3, log.Count("Illegal offset/size in BeginBufferWrite()"));
    EXPECT_EQ(3, hand.real->CountCalls(kGfxOp_BeginBufferWrite));
    EXPECT_EQ(3, hand.real->CountCalls(kGfxOp_FinishBufferWrite));
    // The first write put data[0..63] at 0; the last then covered bytes 16 to 63 with data[0..47],
    // so s_Mapped[16] is 1 and no longer 17.
    EXPECT_EQ(0, std::memcmp(s_Mapped, data, 16));
    EXPECT_EQ(0, std::memcmp(s_Mapped + 16, data, 48)) << "the last write landed at its offset";
    EXPECT_EQ((std::vector<std::string>{"SetDeviceValue(9)"}), DeviceValues(*hand.real))
        << "the dropped data was consumed";
    hand.real->scripts.BeginBufferWrite = nullptr;
    hand.real->FreeBuffer(realBuffer);
    record->record.real = nullptr;
    DestroyThreadedBuffer(record);
}

TEST(GfxThreaded_Worker, PresentsSignalOncePerPendingPresentAndFencesSkipZero)
{
    HandStream hand;
    // The flag says that no present was pending before: the first present raises the signal, the
    // second, sent with false, does not.
    RenderCommandWrite::ShowFrame(hand.writer, true, 1, nullptr);
    RenderCommandWrite::ShowFrame(hand.writer, false, 2, nullptr);
    // Acts at once, while the commands wait in the ring until RunAll. The fence then counts on
    // from 0xFFFFFFFF, which would wrap to 0; 0 is skipped and 1 comes next.
    hand.worker->SetCompletedFence(0xFFFFFFFFu);
    RenderCommandWrite::Plain(hand.writer, kRenderCmd_InsertCpuFence);
    ASSERT_TRUE(hand.RunAll());
    EXPECT_EQ(2, hand.real->CountCalls(kGfxOp_ShowFrame));
    EXPECT_EQ(2u, hand.worker->GetPresentedFrame());
    EXPECT_TRUE(hand.worker->TakeSignal(GfxDeviceWorker::kPresentDone));
    EXPECT_FALSE(hand.worker->TakeSignal(GfxDeviceWorker::kPresentDone)) << "the second present was not waited for";
    EXPECT_EQ(1u, hand.worker->GetCompletedFence()) << "the largest fence is followed by 1";
    EXPECT_TRUE(hand.worker->TakeSignal(GfxDeviceWorker::kFenceReached));
    EXPECT_TRUE(hand.worker->WaitUntilFenceReached(1));
    EXPECT_EQ(0, hand.real->CountCalls(kGfxOp_InsertCpuFence)) << "fences are the worker's own";
}

TEST(GfxThreaded_Worker, OneProgramBuildServesEveryQueuedRequest)
{
    HandStream hand;
    hand.real->scripts.BuildGpuProgram = [](int type, std::string_view, GpuProgramOutput&) -> GpuProgram* {
        return reinterpret_cast<GpuProgram*>((uintptr_t)(0x1000 + type));
    };
    GpuProgramOutput outputs[3];
    GpuProgram* results[3] = {};
    ProgramBuildRequest* requests[3];
    // The loop index doubles as the program type, so a result in the wrong slot would show.
    // outputs and results must outlive the requests, since the build writes through them later.
    for (int i = 0; i < 3; ++i)
        requests[i] = hand.worker->QueueProgramBuildRequest(i, "program", outputs[i], &results[i]);
    // Two commands for three requests: the first command empties the queue, building types 0, 1
    // and 2, and the second has to cope with nothing left.
    RenderCommandWrite::Plain(hand.writer, kRenderCmd_BuildGpuProgram);
    RenderCommandWrite::Plain(hand.writer, kRenderCmd_BuildGpuProgram);
    ASSERT_TRUE(hand.RunAll());
    EXPECT_EQ(3, hand.real->CountCalls(kGfxOp_BuildGpuProgram)) << "the second build found the queue empty";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(reinterpret_cast<GpuProgram*>((uintptr_t)(0x1000 + i)), results[i]);
        EXPECT_TRUE(hand.worker->WaitForProgramRequest(requests[i]));
        GfxDeviceWorker::FreeProgramBuildRequest(requests[i]);
    }
    hand.real->scripts.BuildGpuProgram = nullptr;
}

TEST(GfxThreaded_Worker, NestedListsResumeTheirCallerAndADeeperFifthLevelIsRefused)
{
    HandStream hand;
    // The outer list calls the inner one after its first value.
    HandList* inner = MakeList({2});
    HandList* outer = MakeList({1, 3}, inner);
    hand.worker->ReplayDisplayListNow(*outer);
    EXPECT_EQ((std::vector<std::string>{"SetDeviceValue(1)", "SetDeviceValue(2)", "SetDeviceValue(3)"}),
              DeviceValues(*hand.real));
    EXPECT_EQ(0, hand.worker->GetPlaybackDepth());
    EXPECT_EQ(&hand.ring, hand.worker->GetCurrentStream());
    EXPECT_EQ(2, inner->GetRefCount()) << "the playback reference was given back at the inner list's end; "
                                          "the outer list keeps its own";
    EXPECT_EQ(1, outer->GetRefCount());

    // Five lists, each calling the next: the fifth level is refused.
    hand.real->ClearCalls();
    HandList* chain[5] = {};
    chain[4] = MakeList({40});
    // Built from the last list backwards, because a list needs the address of the one it calls.
    // Level n sets n * 10 and then calls level n + 1.
    for (int level = 3; level >= 0; --level)
        chain[level] = MakeList({level * 10}, chain[level + 1]);
    LogCapture log;
    hand.worker->ReplayDisplayListNow(*chain[0]);
    EXPECT_TRUE(log.Contains("Display list nested deeper than 4 levels"));
    EXPECT_EQ((std::vector<std::string>{"SetDeviceValue(0)", "SetDeviceValue(10)", "SetDeviceValue(20)",
                                        "SetDeviceValue(30)"}),
              DeviceValues(*hand.real));
    EXPECT_EQ(0, hand.worker->GetPlaybackDepth());
    EXPECT_FALSE(hand.worker->HasStopped());
    // Level 0 has the test's reference alone, the others also that of their caller. A reference
    // left behind by playback, the refused level included, would show as one more.
    for (int level = 0; level < 5; ++level)
        EXPECT_EQ(level == 0 ? 1 : 2, chain[level]->GetRefCount()) << level;
    // Front to back: releasing chain[0] destroys it and takes chain[1] from 2 to 1, so the next
    // release destroys that one, and so on to the end.
    for (HandList* list : chain)
        list->Release(kMemGfxDevice);
    outer->Release(kMemGfxDevice);
    EXPECT_EQ(1, inner->GetRefCount()) << "the outer list gave its reference back when it went";
    inner->Release(kMemGfxDevice);
}

namespace
{
// A threaded client over a recording device with the render thread's worker.
struct LiveClient
{
    // The worker gets the real device before the client is attached to it. From StartWithDevice
    // on, the render thread may be using the device, so a test should read its records after
    // FinishGpu.
    LiveClient()
    {
        client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, kGfxFactoryThreaded);
        real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
        client->GetWorker()->StartWithDevice(real, true);
        client->AttachRealDevice(real);
    }
    ~LiveClient() { QUARN_DELETE(client, kMemGfxDevice); }
    LiveClient(const LiveClient&) = delete;
    LiveClient& operator=(const LiveClient&) = delete;

    GfxDeviceClient* client = nullptr;
    RecordingGfxDevice* real = nullptr;
};

// Results of the LoadTexture2D script, which has no captures and so reports through globals. The
// start values are the failing ones: if the script never runs, both checks fail.
const uint8_t* s_RingStart = nullptr;
bool s_PixelsMatch = false;
bool s_FromTheRing = true;
}  // namespace

TEST(GfxThreaded_Worker, ASixMegabyteUploadArrivesThroughTheScratchArrayWhichIsFreedAfter)
{
    LiveClient live;
    const size_t size = 6u << 20;
    std::vector<uint8_t> pixels(size);
    // Takes bits 24 to 31 of a multiplied index, giving 0, 158, 60 and so on. Neighbouring bytes
    // differ strongly, so the compare is very likely to find a chunk that is lost or lands in the
    // wrong place.
    for (size_t i = 0; i < size; ++i)
        pixels[i] = (uint8_t)((i * 2654435761u) >> 24);
    static const std::vector<uint8_t>* s_Expected;
    s_Expected = &pixels;
    s_RingStart = static_cast<const uint8_t*>(live.client->GetMainStream()->GetBuffer());
    // Runs on the render thread. The compare has to happen inside the call, since the scratch
    // array behind data is freed once the upload is done.
    live.real->scripts.LoadTexture2D = [](GfxTextureId, int, const void* data, size_t bytes, int, int, int, int,
                                          uint32_t, int, int) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        s_FromTheRing = p >= s_RingStart && p < s_RingStart + kMainStreamCapacity;
        s_PixelsMatch = bytes == s_Expected->size() && std::memcmp(p, s_Expected->data(), bytes) == 0;
    };
    live.client->LoadTexture2D(50, 2, pixels.data(), size, 1024, 1536, 4, 1, 0, 0, 0);
    live.client->FinishGpu();
    EXPECT_TRUE(s_PixelsMatch);
    EXPECT_FALSE(s_FromTheRing) << "more than half the ring comes through the scratch array";
    EXPECT_EQ(0u, live.client->GetWorker()->GetScratchCapacity()) << "texture uploads free the scratch array";
    EXPECT_FALSE(live.client->GetWorker()->HasStopped());
    live.real->scripts.LoadTexture2D = nullptr;
}

TEST(GfxThreaded_Worker, PresentsAndFencesPaceTheClientWithALiveRenderThread)
{
    LiveClient live;
    GfxDeviceClient& client = *live.client;
    client.StartFrame();
    client.ShowFrame();
    client.ShowFrame();
    client.StartFrame();  // waits for the first present once
    client.StartFrame();  // nothing pending: does not wait
    const uint32_t fence = client.InsertCpuFence();
    client.WaitCpuFence(fence);
    EXPECT_EQ(fence, client.GetWorker()->GetCompletedFence());
    // The second present was not waited for by any StartFrame, so without this the counts below
    // could be read too early.
    client.FinishGpu();
    EXPECT_EQ(2u, client.GetWorker()->GetPresentedFrame());
    EXPECT_EQ(2, live.real->CountCalls(kGfxOp_ShowFrame));
    EXPECT_EQ(3, live.real->CountCalls(kGfxOp_StartFrame));
}

// Random creation, use and freeing of buffers, surfaces, state objects and
// textures over 200 frames: every command is performed, in bounded time, and
// nothing is left over (the sanitizer builds check races and leaks).
TEST(GfxThreaded_Worker, TwoHundredFramesOfResourceChurn)
{
    LiveClient live;
    GfxDeviceClient& client = *live.client;
    std::mt19937 random(1234);
    std::vector<VertexBuffer*> buffers;
    std::vector<GfxRenderSurface*> surfaces;
    std::vector<uint8_t> bytes(4096, 7);
    int made = 0, freed = 0, textures = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        client.StartFrame();
        const int operations = 10 + (int)(random() % 30);
        for (int i = 0; i < operations; ++i)
        {
            switch (random() % 6)
            {
            case 0:
            {
                VertexBuffer* buffer = client.NewVertexBuffer();
                const uint64_t size = 16 + random() % 4000;
                client.FillBuffer(buffer, 1, 0, size, bytes.data(), 0);
                buffers.push_back(buffer);
                ++made;
                break;
            }
            case 1:
                if (!buffers.empty())
                {
                    const size_t at = random() % buffers.size();
                    // Commands that name this buffer may still be waiting in the ring, so the free
                    // has to keep its place behind them.
                    client.FreeBuffer(buffers[at]);
                    buffers.erase(buffers.begin() + (long)at);
                    ++freed;
                }
                break;
            case 2:
                if (!buffers.empty())
                {
                    VertexBuffer* buffer = buffers[random() % buffers.size()];
                    // A size of 0 asks for the whole buffer: the memset and the finish below both
                    // cover GetSize() bytes. A null result means there is no memory to fill, and
                    // then no finish is sent.
                    if (void* staged = client.BeginBufferWrite(buffer, 0, 0))
                    {
                        std::memset(staged, frame & 0xFF, (size_t)buffer->GetSize());
                        client.FinishBufferWrite(buffer, buffer->GetSize());
                    }
                }
                break;
            case 3:
                surfaces.push_back(client.NewColorTargetSurface(0, 8, 8, 1, 1, 0, 2, 0));
                if (surfaces.size() > 4)
                {
                    client.FreeTargetSurface(surfaces.front());
                    surfaces.erase(surfaces.begin());
                }
                break;
            case 4:
            {
                GfxBlendStateDesc desc = {};
                desc.renderTargetWriteMask = random() % 16;
                client.BindBlendState(client.MakeBlendStateObject(desc));
                break;
            }
            default:
            {
                const GfxTextureId texture = (GfxTextureId)(1000 + textures++);
                client.LoadTexture2D(texture, 2, bytes.data(), 64, 4, 4, 4, 1, 0, 0, 0);
                client.FreeTexture(texture);
                break;
            }
            }
        }
        client.FinishFrame();
        client.ShowFrame();
    }
    // Frees what the frames left over, so that the frees in the loop and these together equal
    // made.
    for (VertexBuffer* buffer : buffers)
        client.FreeBuffer(buffer);
    for (GfxRenderSurface*& surface : surfaces)
        client.FreeTargetSurface(surface);
    client.FinishGpu();
    EXPECT_FALSE(client.GetWorker()->HasStopped());
    EXPECT_EQ(made, live.real->CountCalls(kGfxOp_NewVertexBuffer));
    EXPECT_EQ(made, live.real->CountCalls(kGfxOp_FreeBuffer));
    EXPECT_EQ(200, live.real->CountCalls(kGfxOp_ShowFrame));
    EXPECT_EQ(textures, live.real->CountCalls(kGfxOp_LoadTexture2D));
    // Makes sure that some buffers were freed between other commands and not all in the final
    // sweep.
    EXPECT_GT(freed, 0);
}
