/*
 * Exercises ClientResourceRecords without a render thread. The fixture offers two targets: one
 * forwards straight to a recording device, whose call log can be compared, the other writes
 * commands into a growable stream that Commands() decodes and empties. A test picks the target on
 * each call, so one records object can be driven both ways and the outcomes set side by side. As
 * nothing plays the serialized commands, the tests themselves free records that a playing side
 * would otherwise delete.
 */
#include "Runtime/GfxDevice/threaded/ClientResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/RenderCommandDecoder.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

namespace
{
// The records' owner: buffers are linked into its lists.
typedef NullGfxDevice OwnerDevice;

// Shared setup for the tests below. Member order matters: the records keep pointers to the owner
// and to the two back-buffer surfaces, and the writer keeps one to the stream, so what is pointed
// at is declared first and destroyed last.
class GfxThreaded_Records : public ::testing::Test
{
protected:
    GfxThreaded_Records() : records(owner), writer(&stream)
    {
        // Growable mode lets a test write a whole sequence of commands before reading them. No
        // second thread drains the stream here, so the writer must not depend on one making room.
        stream.Create(ThreadedByteQueue::kModeGrowable, 0);
        // Checking makes the records report and skip objects they did not make, which the last
        // test relies on.
        records.SetChecking(true);
        backColor.colorSurface = 1;
        backColor.backBuffer = 1;
        backDepth.backBuffer = 1;
        // Registered by address, so the two surfaces have to outlive the records. The depth
        // surface keeps colorSurface at 0 from its empty initialiser.
        records.SetBackBufferRecords(&backColor, &backDepth);
    }

    ClientRecordTarget Direct() const
    {
        ClientRecordTarget target;
        // Direct() is const, which makes the address of the member a pointer to const, while the
        // target needs a device it can call non-const methods on.
        target.real = const_cast<RecordingGfxDevice*>(&real);
        return target;
    }
    ClientRecordTarget Serializing()
    {
        ClientRecordTarget target;
        target.writer = &writer;
        // No real device is set on this target, so a call that tried to reach one while
        // serializing would have nothing to call.
        target.serializing = true;
        return target;
    }

    // The commands written so far, read back; the stream is emptied.
    std::vector<DecodedRenderCommand> Commands()
    {
        std::vector<DecodedRenderCommand> commands;
        ThreadedByteQueue list;
        // The reader runs over the stream's own buffer and keeps its own position, so decoding
        // does not disturb the writer. The loop ends when that position has reached the number of
        // bytes written.
        list.CreateReader(stream.GetBuffer(), stream.GetSize());
        RenderCommandReader reader(&list);
        while (list.GetReaderPosition() < stream.GetSize())
        {
            DecodedRenderCommand command;
            if (!DecodeRenderCommand(reader, command))
            {
                // After a command that cannot be decoded, the start of the next one is unknown, so
                // reading stops instead of looping on garbage.
                ADD_FAILURE() << "undecodable command " << command.id;
                break;
            }
            commands.push_back(std::move(command));
        }
        // Rewinding makes the next call return just the commands written after this one. A test
        // that wants to look at the same commands twice must keep the returned vector.
        stream.ResetPositions();
        return commands;
    }

    // Goes through Commands(), so it empties the stream as well.
    std::vector<uint32_t> CommandIds()
    {
        std::vector<uint32_t> ids;
        for (const DecodedRenderCommand& command : Commands())
            ids.push_back(command.id);
        return ids;
    }

    // A record made through the serializing target also leaves a NewSurfaceRecord command in the
    // stream, which tests that count commands have to allow for.
    GfxRenderSurface* Surface(const ClientRecordTarget& target, bool isColor, int width, int height)
    {
        GfxRenderSurface* surface = records.NewSurfaceRecord(target, isColor);
        surface->width = width;
        surface->height = height;
        return surface;
    }

    // Fields not named here stay zero, which gives mip 0, face 0, slice 0 and flags 0 in the
    // recorded call text. The colour count follows from the list: Setup({a}, depth) has a count of
    // 1.
    static RenderTargetSetup Setup(std::initializer_list<GfxRenderSurface*> colors, GfxRenderSurface* depth)
    {
        RenderTargetSetup setup = {};
        for (GfxRenderSurface* color : colors)
            setup.color[setup.colorCount++] = color;
        setup.depth = depth;
        return setup;
    }

    RecordingGfxDevice real;
    OwnerDevice owner;
    ClientSurface backColor = {};
    ClientSurface backDepth = {};
    // Takes the owner by reference on construction and, in the fixture's constructor, the
    // back-buffer surfaces, so it is declared after them.
    ClientResourceRecords records;
    ThreadedByteQueue stream;
    RenderCommandWriter writer;
};
}  // namespace

// Equal descriptions share one record, whichever target asks. The test makes records directly
// first and then looks them up while serializing.
TEST_F(GfxThreaded_Records, StateObjectsAreMadeOncePerDescription)
{
    GfxBlendStateDesc blend = {};
    blend.renderTargetWriteMask = 15;
    GfxDepthStateDesc depth = {1, 4};
    GfxStencilStateDesc stencil = {};
    GfxRasterStateDesc raster = {2, 0, 0.0f};

    // Direct: one real state per description, carried by the record.
    const DeviceBlendState* first = records.MakeBlendState(Direct(), blend);
    // The second request has to return the same pointer, so callers can compare states by address.
    EXPECT_EQ(first, records.MakeBlendState(Direct(), blend));
    records.MakeDepthState(Direct(), depth);
    records.MakeDepthState(Direct(), depth);
    records.MakeStencilState(Direct(), stencil);
    records.MakeRasterState(Direct(), raster);
    records.MakeRasterState(Direct(), raster);
    // Seven requests were made, but the repeats for blend, depth and raster found their record,
    // which leaves one real call per kind.
    EXPECT_EQ((std::vector<std::string>{"MakeBlendStateObject", "MakeDepthStateObject", "MakeStencilStateObject",
                                        "MakeRasterStateObject"}),
              real.GetCallNames());
    EXPECT_EQ("blend1", real.GetObjectName(ClientResourceRecords::RealState(first)));
    // The record keeps the description byte for byte. Descriptions are told apart by their bytes,
    // so they have to be fully initialised, as with the empty braces above.
    EXPECT_EQ(0, std::memcmp(&blend, &first->sourceState, sizeof(blend)));

    // Serializing: a hit writes nothing; a description differing in one byte
    // is a new record with its create command.
    EXPECT_EQ(first, records.MakeBlendState(Serializing(), blend));
    blend.alphaToMask = 1;
    const DeviceBlendState* second = records.MakeBlendState(Serializing(), blend);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, records.MakeBlendState(Serializing(), blend));
    const std::vector<DecodedRenderCommand> commands = Commands();
    // Three serialized requests, one command: the first hit the record made directly, the second
    // made a new one and the third hit that.
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ((uint32_t)kRenderCmd_MakeBlendStateObject, commands[0].id);
    // The command carries the record's address, which is how the playing side knows where to put
    // the real state.
    EXPECT_EQ((uint64_t)(uintptr_t)second, commands[0].units[0].Word64());
    EXPECT_EQ(nullptr, ClientResourceRecords::RealState(second)) << "the render thread fills it";
    // Four records from the direct part, one of each kind, plus the second blend state make five.
    EXPECT_EQ(5u, records.GetStateRecordCount());
}

// Follows a buffer through the serializing target: memory handed out by BeginBufferWrite belongs
// to the client side, and its bytes enter the stream at FinishBufferWrite.
TEST_F(GfxThreaded_Records, BufferWritesAreStagedAndSentWhenFinished)
{
    VertexBuffer* buffer = records.NewVertexBuffer(Serializing());
    // Linking into the owner's list happens at once on the client side, before any command has
    // been played, and so does the unlinking in FreeBuffer.
    EXPECT_EQ(1, owner.GetLinkedBufferCount(kGfxBufferVertex));
    records.FillBuffer(Serializing(), buffer, 1, 0, 256, nullptr, 0);
    // The size is known from the record straight after FillBuffer, without an answer from the
    // playing side.
    EXPECT_EQ(256u, buffer->GetSize());

    // Offset and size 0 stage the whole buffer.
    uint8_t* staging = static_cast<uint8_t*>(records.BeginBufferWrite(Serializing(), buffer, 0, 0));
    ASSERT_NE(nullptr, staging);
    EXPECT_EQ(256u, GetThreadedBuffer(buffer)->stagingSize);
    for (int i = 0; i < 256; ++i)
        staging[i] = (uint8_t)i;
    // Finishing with 100 of the 256 staged bytes sends just those 100, and the staging memory is
    // given up either way.
    records.FinishBufferWrite(Serializing(), buffer, 100);
    EXPECT_EQ(nullptr, GetThreadedBuffer(buffer)->staging);

    // A finish with nothing written frees the staging and writes nothing.
    ASSERT_NE(nullptr, records.BeginBufferWrite(Serializing(), buffer, 16, 32));
    records.FinishBufferWrite(Serializing(), buffer, 0);
    EXPECT_EQ(nullptr, GetThreadedBuffer(buffer)->staging);

    records.FreeBuffer(Serializing(), buffer);
    EXPECT_EQ(0, owner.GetLinkedBufferCount(kGfxBufferVertex));

    const std::vector<DecodedRenderCommand> commands = Commands();
    // Six calls give four commands: neither BeginBufferWrite writes one, and the finish with 0
    // bytes writes none.
    ASSERT_EQ(4u, commands.size());
    EXPECT_EQ((uint32_t)kRenderCmd_NewVertexBuffer, commands[0].id);
    EXPECT_EQ((uint32_t)kRenderCmd_FillBuffer, commands[1].id);
    EXPECT_EQ(0u, commands[1].units[0].Word(28)) << "no data follows";
    ASSERT_EQ((uint32_t)kRenderCmd_FinishBufferWrite, commands[2].id);
    EXPECT_EQ(0u, commands[2].units[0].Word64(8)) << "offset";
    EXPECT_EQ(100u, commands[2].units[0].Word64(16)) << "size";
    ASSERT_EQ(2u, commands[2].units.size());
    // Each byte was set to its own index, so a shifted or truncated copy would show up here.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ((uint8_t)i, commands[2].units[1].bytes[(size_t)i]);
    EXPECT_EQ((uint32_t)kRenderCmd_FreeBuffer, commands[3].id);
    // The render thread deletes the record after 10108.
    DestroyThreadedBuffer(buffer);
}

// With the direct target each call on the record turns into the same call on the real buffer
// behind it, and nothing is added to the stream.
TEST_F(GfxThreaded_Records, DirectBuffersAreTheRealDevicesBehindTheRecord)
{
    IndexBuffer* buffer = records.NewIndexBuffer(Direct());
    const uint16_t indices[3] = {0, 1, 2};
    records.FillBuffer(Direct(), buffer, 0, 0, sizeof(indices), indices, 0);
    EXPECT_NE(nullptr, records.BeginBufferWrite(Direct(), buffer, 0, 6));
    records.FinishBufferWrite(Direct(), buffer, 6);
    records.FreeBuffer(Direct(), buffer);
    // Three 16-bit indices make the 6 bytes seen in the texts. The name ib1 is the real buffer's,
    // which shows that the record was unwrapped before the call.
    EXPECT_EQ((std::vector<std::string>{"NewIndexBuffer() -> ib1", "FillBuffer(ib1, 0, 0, 6, ptr, 0)",
                                        "BeginBufferWrite(ib1, 0, 6) -> ptr", "FinishBufferWrite(ib1, 6)",
                                        "FreeBuffer(ib1)"}),
              real.GetCallTexts());
    EXPECT_TRUE(CommandIds().empty());
}

// Content states: 1 cleared, 2 drawn, 3 written and then bound no more; the
// states 1 to 3 only while statistics record, 0 always.
TEST_F(GfxThreaded_Records, ContentStatesFollowBindingsWhileStatisticsRecord)
{
    // The surfaces start in state 0. Binding alone does not change that; a state is set when
    // something clears or draws, here through SetBoundContentState.
    GfxRenderSurface* a = Surface(Direct(), true, 16, 16);
    GfxRenderSurface* b = Surface(Direct(), true, 16, 16);
    GfxRenderSurface* depth = Surface(Direct(), false, 16, 16);
    ClientRecordTarget recording = Direct();
    recording.statsRecording = true;

    records.BindRenderTargets(recording, Setup({a}, depth));
    // The two flags select the colour and the depth surfaces, so both a and depth are marked as
    // drawn.
    records.SetBoundContentState(kSurfaceContentDrawn, true, true);
    EXPECT_EQ(kSurfaceContentDrawn, ClientResourceRecords::GetContentState(a));
    // Rebinding the same surface at the same index keeps its state.
    records.BindRenderTargets(recording, Setup({a}, depth));
    EXPECT_EQ(kSurfaceContentDrawn, ClientResourceRecords::GetContentState(a));
    // Another target: what was written and is no longer bound becomes 3.
    records.BindRenderTargets(recording, Setup({b}, nullptr));
    EXPECT_EQ(kSurfaceContentUnbound, ClientResourceRecords::GetContentState(a));
    EXPECT_EQ(kSurfaceContentUnbound, ClientResourceRecords::GetContentState(depth));
    // Surface b was just bound and nothing has been written to it, so it has no content state to
    // move on from.
    EXPECT_EQ(kSurfaceContentUnknown, ClientResourceRecords::GetContentState(b)) << "state 0 stays 0";

    // Without statistics recording nothing but the settings to 0 happen.
    ClientResourceRecords::SetContentState(b, kSurfaceContentCleared);
    // This binding takes b off the targets. With statistics recording it would have gone from 1 to
    // 3; without, it stays at 1.
    records.BindRenderTargets(Direct(), Setup({a}, nullptr));
    EXPECT_EQ(kSurfaceContentCleared, ClientResourceRecords::GetContentState(b));
    // Dropping the contents sets the state to 0 even though this target does not record
    // statistics.
    records.DropSurfaceContents(Direct(), b);
    EXPECT_EQ(kSurfaceContentUnknown, ClientResourceRecords::GetContentState(b));

    for (GfxRenderSurface* surface : {a, b, depth})
        records.FreeSurfaceRecord(Direct(), surface);
}

// Runs the size check over a table of cases. Width and height are each varied alone, so a check
// that compared just one of them would fail a row.
TEST_F(GfxThreaded_Records, MismatchedDepthSurfacesAreReportedUnlessTheColourIsTheBackBuffer)
{
    struct Case
    {
        const char* what;
        int colorWidth, colorHeight, depthWidth, depthHeight;
        bool backBufferColor;
        bool reported;
    };
    const Case cases[] = {
        {"same size", 32, 16, 32, 16, false, false},
        {"other width", 32, 16, 16, 16, false, true},
        {"other height", 32, 16, 32, 8, false, true},
        {"back-buffer colour with a smaller depth", 32, 16, 8, 8, true, false},
    };
    for (const Case& c : cases)
    {
        GfxRenderSurface* color = Surface(Serializing(), true, c.colorWidth, c.colorHeight);
        // Set by hand on an ordinary record, to reach the exemption without using the fixture's
        // own back-buffer surfaces.
        color->backBuffer = c.backBufferColor ? 1 : 0;
        GfxRenderSurface* depth = Surface(Serializing(), false, c.depthWidth, c.depthHeight);
        // Made anew in each round, so the count belongs to one case.
        LogCapture log;
        records.BindRenderTargets(Serializing(), Setup({color}, depth));
        EXPECT_EQ(c.reported ? 1 : 0, log.Count("Dimensions of color surface does not match dimensions of depth surface"))
            << c.what;
        // The binding goes on either way.
        const std::vector<uint32_t> ids = CommandIds();
        ASSERT_FALSE(ids.empty()) << c.what;
        EXPECT_EQ((uint32_t)kRenderCmd_BindRenderTargets, ids.back()) << c.what;
        // The mirror still points at this round's surfaces, so it is cleared before they are
        // freed; the next binding would otherwise look at freed memory.
        records.ClearBoundMirror();
        QUARN_FREE(kMemGfxThread, color);
        QUARN_FREE(kMemGfxThread, depth);
    }
}

// The bound mirror has to go by the colour count and not by which pointers are set.
TEST_F(GfxThreaded_Records, BindingFewerTargetsClearsTheMirrorsOtherSlots)
{
    std::vector<GfxRenderSurface*> surfaces;
    for (int i = 0; i < 8; ++i)
        surfaces.push_back(Surface(Direct(), true, 8, 8));
    RenderTargetSetup eight = {};
    for (int i = 0; i < 8; ++i)
        eight.color[i] = surfaces[(size_t)i];
    eight.colorCount = 8;
    records.BindRenderTargets(Direct(), eight);
    EXPECT_EQ(8, records.GetBoundColorSurfaceCount());

    // A copy of the eight-target setup: slots 3 to 7 still hold surfaces, and just the count says
    // that they are not part of the binding.
    RenderTargetSetup three = eight;
    three.colorCount = 3;
    three.mipLevel = 2;
    three.cubemapFace = 5;
    records.BindRenderTargets(Direct(), three);
    EXPECT_EQ(3, records.GetBoundColorSurfaceCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(surfaces[(size_t)i], records.GetBoundColorSurface(i));
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(nullptr, records.GetBoundColorSurface(i)) << i;
    // The binding also leaves its mip level and cube face in the owner device's render-target
    // state, as words 0 and 1.
    EXPECT_EQ(2, owner.GetRenderTargetState()[0]);
    EXPECT_EQ(5, owner.GetRenderTargetState()[1]);
    for (GfxRenderSurface* surface : surfaces)
        records.FreeSurfaceRecord(Direct(), surface);
}

// Directly, a null record or one that carries no real surface binds the
// real device's screen surfaces.
TEST_F(GfxThreaded_Records, DirectBindingsUseTheScreenSurfacesForEmptyRecords)
{
    GfxRenderSurface* unfilled = Surface(Serializing(), true, 8, 8);  // made while serializing: no real surface
    // Called to throw away the creation command; the result is not needed.
    Commands();
    records.BindRenderTargets(Direct(), Setup({unfilled}, nullptr));
    ASSERT_EQ(1, real.CountCalls(kGfxOp_BindRenderTargets));
    // The null depth becomes the real depth screen surface in the same way as the unfilled colour
    // record becomes the colour one.
    EXPECT_EQ("BindRenderTargets({color [backColor], depth backDepth, mip 0, face 0, slice 0, flags 0})",
              real.GetCallsTo(kGfxOp_BindRenderTargets)[0]->ToString());
    QUARN_FREE(kMemGfxThread, unfilled);
}

// While serializing, true means that the creation command was written. Whether the real surface
// can be made is not known at that point.
TEST_F(GfxThreaded_Records, SurfaceCreationWhileSerializingReportsSuccess)
{
    GfxRenderSurface* color = Surface(Serializing(), true, 8, 8);
    EXPECT_TRUE(records.BackendCreateSurface(Serializing(), color, 2, true));
    GfxRenderSurface* depth = Surface(Serializing(), false, 8, 8);
    EXPECT_TRUE(records.BackendCreateSurface(Serializing(), depth, 2, false));
    const std::vector<DecodedRenderCommand> commands = Commands();
    ASSERT_EQ(4u, commands.size());
    EXPECT_EQ((uint32_t)kRenderCmd_NewSurfaceRecord, commands[0].id);
    // The second unit of the creation command tells the kind: 1 for colour, 0 for depth.
    EXPECT_EQ(1u, commands[0].units[1].Word()) << "colour";
    EXPECT_EQ((uint32_t)kRenderCmd_BackendCreateColorSurface, commands[1].id);
    EXPECT_EQ(0u, commands[2].units[1].Word()) << "depth";
    EXPECT_EQ((uint32_t)kRenderCmd_BackendCreateDepthSurface, commands[3].id);
    // A new record: samples 1, format 2, the kind byte.
    EXPECT_EQ(1, color->samples);
    EXPECT_EQ(2, color->format);
    EXPECT_EQ(0, depth->colorSurface);
    // Freeing through the serializing target writes a command and leaves the memory in place for
    // the playing side. With nobody playing, the next loop frees it.
    for (GfxRenderSurface* surface : {color, depth})
        records.FreeSurfaceRecord(Serializing(), surface);
    for (GfxRenderSurface* surface : {color, depth})
        QUARN_FREE(kMemGfxThread, surface);
}

// The registered back-buffer records are filled in place, so pointers to them stay good when the
// screen surfaces change.
TEST_F(GfxThreaded_Records, ScreenSurfacesAreCopiedIntoTheBackBufferRecords)
{
    GfxRenderSurface* color = Surface(Direct(), true, 64, 32);
    GfxRenderSurface* depth = Surface(Direct(), false, 64, 32);
    records.SetScreenSurfaces(Direct(), color, depth);
    GfxRenderSurface* back = &backColor;
    EXPECT_EQ(64, back->width);
    // The flag set by the fixture survives the copy: the record goes on counting as the back
    // buffer.
    EXPECT_EQ(1, back->backBuffer);
    EXPECT_EQ(GetRealSurface(color), GetRealSurface(back));
    EXPECT_EQ(1, real.CountCalls(kGfxOp_SetScreenSurfaces));
    for (GfxRenderSurface* surface : {color, depth})
        records.FreeSurfaceRecord(Direct(), surface);
}

// Sixteen entries is the largest count the direct path takes. The test tries 17, then 16, and then
// 20 through the stream, where the limit does not hold.
TEST_F(GfxThreaded_Records, DirectComputeFormsRefuseMoreThanSixteenEntries)
{
    std::vector<ComputeConstantBlock> blocks(17);
    LogCapture log;
    records.NewComputeConstantBlocks(Direct(), 17, blocks.data());
    EXPECT_TRUE(log.Contains("NewComputeConstantBlocks: 17 blocks refused"));
    for (const ComputeConstantBlock& block : blocks)
        EXPECT_EQ(nullptr, block.object) << "nothing is created";
    EXPECT_EQ(0, real.CountCalls(kGfxOp_NewComputeConstantBlocks));

    // Sixteen are made, and bound with their real blocks.
    blocks.resize(16);
    for (ComputeConstantBlock& block : blocks)
        block.size = 64;
    records.NewComputeConstantBlocks(Direct(), 16, blocks.data());
    EXPECT_EQ(1, real.CountCalls(kGfxOp_NewComputeConstantBlocks));
    // All 17 entries name the same block, as only their number matters here.
    std::vector<ComputeResourceEntry> entries(17, ComputeResourceEntry{&blocks[0], 0, 0, 0});
    records.BindComputeResources(Direct(), 17, entries.data(), 0, 0, nullptr);
    EXPECT_TRUE(log.Contains("BindComputeResources: 17 entries refused"));
    EXPECT_EQ(0, real.CountCalls(kGfxOp_BindComputeResources));
    records.FreeComputeConstantBlocks(Direct(), 16, blocks.data());
    EXPECT_EQ(1, real.CountCalls(kGfxOp_FreeComputeConstantBlocks));
    EXPECT_EQ(nullptr, blocks[0].object) << "the caller's array is cleared";

    // Serializing, any count is written.
    blocks.resize(20);
    records.NewComputeConstantBlocks(Serializing(), 20, blocks.data());
    const std::vector<DecodedRenderCommand> commands = Commands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(20u, commands[0].units[0].Word());
    // One unit holds the count and one follows for each block, so 20 blocks make 21.
    EXPECT_EQ(21u, commands[0].units.size());
    // While serializing, the client side made the block objects and put them in the array, so the
    // test has to delete them.
    for (ComputeConstantBlock& block : blocks)
        QUARN_DELETE(static_cast<ThreadedConstantBlock*>(block.object), kMemGfxThread);
}

// A record that this object did not make is named in the log and skipped before the real device is
// touched.
TEST_F(GfxThreaded_Records, StaleOrForeignRecordsAreReportedAndSkipped)
{
    VertexBuffer* buffer = records.NewVertexBuffer(Direct());
    records.FreeBuffer(Direct(), buffer);
    ThreadedVertexBuffer foreign;
    LogCapture log;
    records.FreeBuffer(Direct(), &foreign);
    records.FillBuffer(Direct(), &foreign, 0, 0, 4, nullptr, 0);
    // One message for the refused FreeBuffer and one for the refused FillBuffer.
    EXPECT_EQ(2, log.Count("was given a record this device did not make or has freed"));
    EXPECT_TRUE(log.Contains("FreeBuffer"));
    // The one real call belongs to the buffer that was made here and freed before the log capture
    // began.
    EXPECT_EQ(1, real.CountCalls(kGfxOp_FreeBuffer));
    EXPECT_EQ(0, real.CountCalls(kGfxOp_FillBuffer));
}
