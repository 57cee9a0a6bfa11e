/*
 * Tests that render commands survive the trip through a ThreadedByteQueue. A RenderCommandWriter
 * puts a command into the queue, DecodeRenderCommand takes it out through a RenderCommandReader,
 * and traces on both sides record the units reserved, so a mismatch shows up as a differing
 * offset, size or kind. AllWriterCases supplies the sample commands; the golden test plays them
 * over a ring and over a growable recording read as a display list. The other tests pin the
 * command table, unknown ids, wrapping at the ring end, chunked uploads, refused payloads and a
 * two-thread run. In the threaded mode, written data has to be published before the reader can
 * take it, and released before the writer can reuse the room.
 */
#include "Runtime/GfxDevice/threaded/RenderCommandDecoder.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedByteQueue.h"

namespace
{
// A stand-in display list for command 10116: the sizes of its patch units.
struct FakePatchedList
{
    // A zero entry means that the list has no patch unit in that place, so neither side may
    // reserve one for it.
    uint32_t sizes[5];
};

// The golden test installs this through DisplayListPatchSizesOverride. The list pointer is
// dereferenced here, so each pointer written for command 10116 must be a real FakePatchedList and
// not a FakeAddress value.
void FakePatchSizes(const void* list, uint32_t outSizes[5])
{
    std::memcpy(outSizes, static_cast<const FakePatchedList*>(list)->sizes, sizeof(uint32_t) * 5);
}


// Fills a buffer that depends only on size and seed, so the same call gives the same bytes again.
// The cast keeps bits 24 to 31 of the product: for seed + i = 1 that is 0x9E, for 2 it is 0x3C.
// Neighbouring seeds give the same sequence shifted by one byte.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(((seed + i) * 2654435761u) >> 24);
    return bytes;
}

// Makes a pointer that is only good for being carried and compared by value; it points at no
// object and must not be dereferenced.
const void* FakeAddress(uintptr_t value) { return reinterpret_cast<const void*>(value); }

// One sample command. Several cases may share an id, but each write function must emit exactly one
// command, because WriteAndDecode decodes once and then expects the reader to have caught up with
// the writer.
struct WriterCase
{
    uint32_t id;
    const char* what;
    std::function<void(RenderCommandWriter&)> write;
};

// These lists live at namespace scope because the stream carries only their address, which
// FakePatchSizes follows later, while the command is being decoded.
const FakePatchedList kPatchedList = {{8, 32, 128, 24, 0}};
const FakePatchedList kUnpatchedList = {{0, 0, 0, 0, 0}};

// Every command with a writer (and the three the render thread accepts
// without one), with payloads of recognisable values; the large ones are
// above half of the small ring the golden test also runs on.
std::vector<WriterCase> AllWriterCases()
{
    using namespace RenderCommandWrite;
    // The payloads are static because the lambdas below use them after this function has returned.
    // At 40,000 bytes, big exceeds half of a 64 KiB ring (32,768), while the 300 bytes of small
    // stay far below it.
    static const std::vector<uint8_t> big = Pattern(40000, 7);
    static const std::vector<uint8_t> small = Pattern(300, 3);
    static const std::string longLabel(40000, 'x');
    std::vector<WriterCase> cases;
    // Appends to the local vector by reference, so it is usable only inside this function; the
    // write functions it stores must not capture locals by reference.
    auto add = [&](uint32_t id, const char* what, std::function<void(RenderCommandWriter&)> write) {
        cases.push_back({id, what, std::move(write)});
    };
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int32_t rect[4] = {1, 2, 30, 40};

    // The id is captured by value, since the loop variable is gone by the time the case runs.
    for (uint32_t id : {10001u, 10008u, 10021u, 10031u, 10040u, 10048u, 10078u, 10079u, 10082u, 10083u, 10084u,
                        10091u, 10096u, 10097u, 10098u, 10099u, 10100u, 10101u, 10105u, 10117u, 10127u, 10128u,
                        10146u, 10168u})
        add(id, "no payload", [id](RenderCommandWriter& w) { Plain(w, (RenderCommandId)id); });
    // Adding the id gives each command a different word, for example 0xA0002713 for 10003, so a
    // value from the wrong command would not pass for the right one.
    for (uint32_t id : {10003u, 10005u, 10006u, 10007u, 10017u, 10041u, 10047u, 10066u, 10072u, 10104u, 10115u,
                        10138u, 10153u, 10163u, 10164u, 10173u})
        add(id, "a word", [id](RenderCommandWriter& w) { Word(w, (RenderCommandId)id, 0xA0000000u + id); });
    for (uint32_t id : {10009u, 10010u, 10011u, 10012u, 10013u, 10014u, 10016u, 10035u, 10037u, 10049u, 10050u,
                        10051u, 10052u, 10053u, 10059u, 10060u, 10081u, 10106u, 10107u, 10108u, 10126u, 10148u,
                        10155u, 10162u, 10166u, 10167u})
        add(id, "an address", [id](RenderCommandWriter& w) { Address(w, (RenderCommandId)id, FakeAddress(0x1000 + id)); });
    for (uint32_t id : {10056u, 10057u, 10058u, 10139u})
        add(id, "an address and a word",
            [id](RenderCommandWriter& w) { AddressAndWord(w, (RenderCommandId)id, FakeAddress(0x2000), id); });
    for (uint32_t id : {10062u, 10125u, 10176u})
        add(id, "two addresses",
            [id](RenderCommandWriter& w) { TwoAddresses(w, (RenderCommandId)id, FakeAddress(0x10), FakeAddress(0x20)); });
    // Capturing the array by value copies all sixteen floats into the closure; a reference would
    // dangle once this function returns. The rectangle below is captured in the same way.
    for (uint32_t id : {10018u, 10019u, 10020u})
        add(id, "a matrix", [id, matrix](RenderCommandWriter& w) { Matrix(w, (RenderCommandId)id, matrix); });
    for (uint32_t id : {10027u, 10030u})
        add(id, "a rectangle", [id, rect](RenderCommandWriter& w) { Rect(w, (RenderCommandId)id, rect); });
    // Written unit by unit, without a helper: a 64-bit word and then two pointers. BeginCommand
    // and EndCommand must name the same id.
    add(10095, "three addresses", [](RenderCommandWriter& w) {
        w.BeginCommand(kRenderCmd_OnBackBufferChanged);
        w.Word64(5);
        w.Pointer(FakeAddress(0x30));
        w.Pointer(FakeAddress(0x40));
        w.EndCommand(kRenderCmd_OnBackBufferChanged);
    });
    for (uint32_t id : {10142u, 10144u, 10145u, 10174u})
        add(id, "two words", [id](RenderCommandWriter& w) { Words(w, (RenderCommandId)id, {id, id + 1}); });
    for (uint32_t id : {10143u, 10159u, 10160u})
        add(id, "three words", [id](RenderCommandWriter& w) { Words(w, (RenderCommandId)id, {1, 2, 3}); });

    add(10004, "clear", [](RenderCommandWriter& w) {
        // The block is 28 bytes: a word, four floats, a float and a word. The ring end test relies
        // on this size for its offsets.
        ClearTargetPayload block = {7, {0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 3};
        BlockCommand(w, kRenderCmd_ClearTarget, block, 4);
    });
    add(10015, "stencil bind", [](RenderCommandWriter& w) { BindStencilState(w, FakeAddress(0x50), 9); });
    add(10026, "winding byte", [](RenderCommandWriter& w) { SetMirroredModelWinding(w, true); });
    add(10032, "3 bindings", [](RenderCommandWriter& w) {
        GfxTextureBinding bindings[3] = {{0, 1, 11}, {1, 2, 12}, {2, 3, 13}};
        BindTextureUnits(w, 1, 3, bindings);
    });
    // A count of zero goes with a null array, so the command must still be well formed when there
    // is nothing to copy.
    add(10032, "no bindings", [](RenderCommandWriter& w) { BindTextureUnits(w, 0, 0, nullptr); });
    add(10033, "sampling", [](RenderCommandWriter& w) {
        TextureSamplingPayload block = {11, 2, 1, 0, 4, 0.5f, 1, {}, 0, 1};
        BlockCommand(w, kRenderCmd_ApplyTextureSampling, block, 4);
    });
    // The writer hands the callback a destination to fill instead of taking a source pointer.
    // Running it with 44 and 40,000 bytes covers a payload on each side of half the ring.
    for (size_t size : {size_t(44), size_t(40000)})
        add(10034, size == 44 ? "a small sheet" : "a sheet above half the ring", [size](RenderCommandWriter& w) {
            const std::vector<uint8_t> flat = Pattern(size, 11);
            UploadProgramConstants(w, size, [&](void* destination) { std::memcpy(destination, flat.data(), size); });
        });
    add(10036, "two stages", [](RenderCommandWriter& w) {
        ShadersPayload block = {};
        // Only entries 1 and 2 have a program and values; the empty entries around them check that
        // both sides skip the same stages. The 13 bytes are not a multiple of four, and the 40,000
        // bytes that follow are above half the ring, so one command mixes a small odd payload with
        // a large one.
        block.programs[1] = (GpuProgram*)FakeAddress(0x100);
        block.programs[2] = (GpuProgram*)FakeAddress(0x200);
        const uint8_t* values[6] = {nullptr, small.data(), big.data(), nullptr, nullptr, nullptr};
        const uint32_t sizes[6] = {0, 13, 40000, 0, 0, 0};
        SetShadersMainThread(w, block, values, sizes);
    });
    add(10036, "no program", [](RenderCommandWriter& w) {
        ShadersPayload block = {};
        const uint8_t* values[6] = {};
        const uint32_t sizes[6] = {};
        SetShadersMainThread(w, block, values, sizes);
    });
    // The 30 bytes are not a multiple of four, so the two sides have to agree on the size they
    // reserve for an uneven payload. The next case passes null for the data with the same size.
    add(10038, "constant block with data", [](RenderCommandWriter& w) { WriteConstantBlock(w, 4, 30, small.data()); });
    add(10038, "constant block without data", [](RenderCommandWriter& w) { WriteConstantBlock(w, 4, 30, nullptr); });
    add(10042, "two async records", [](RenderCommandWriter& w) {
        // Holds two records of 80 bytes each, matching the count and stride passed below. The
        // batch case uses three records, hence 240 bytes, and adds a chunk handle.
        const std::vector<uint8_t> entries = Pattern(160, 5);
        RunAsyncCommand(w, kRenderCmd_RunAsyncCommand, FakeAddress(0x300), 2, entries.data(), 80, 0, nullptr);
    });
    add(10043, "a batch", [](RenderCommandWriter& w) {
        const std::vector<uint8_t> entries = Pattern(240, 5);
        DynamicVBOChunkHandle chunk;
        chunk.chunkId = 3;
        chunk.frameStamp = 8;
        RunAsyncCommand(w, kRenderCmd_RunAsyncCommandBatch, FakeAddress(0x300), 3, entries.data(), 80, 2, &chunk);
    });
    add(10045, "open batch", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_OpenDynamicBatch, OpenDynamicBatchPayload{}, 8); });
    add(10046, "append batch",
        [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_AppendDynamicBatchGeometry, AppendDynamicBatchPayload{}, 8); });
    add(10054, "skin matrices", [](RenderCommandWriter& w) {
        std::vector<float> matrices(16 * 5, 2.0f);
        WriteSkinMatrices(w, FakeAddress(0x400), matrices.data(), 5);
    });
    add(10054, "skin matrices above half the ring", [](RenderCommandWriter& w) {
        // 700 matrices of 64 bytes are 44,800 bytes, above half of the 64 KiB ring, while the five
        // matrices of the previous case take 320.
        std::vector<float> matrices(16 * 700, 2.0f);
        WriteSkinMatrices(w, FakeAddress(0x400), matrices.data(), 700);
    });
    add(10055, "skinning", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_RunGpuSkinning, GpuSkinningPayload{}, 8); });
    add(10061, "targets", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_BindRenderTargets, RenderTargetSetup{}, 8); });
    add(10063, "depth copy", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_CopyDepthSurfaceToTexture, SurfacePairPayload{}, 8); });
    add(10064, "configure", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_ConfigureSurface, ConfigureSurfacePayload{}, 8); });
    add(10065, "external", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_AdoptExternalTexture, ExternalTexturePayload{}, 8); });
    for (int form = 0; form < 3; ++form)
        add(10067, form == 0 ? "2D inline" : (form == 1 ? "2D large" : "2D no-copy"), [form](RenderCommandWriter& w) {
            // The no-copy choice is stated twice, in the block and as the last argument of
            // TextureUpload. Both come from form, so that what the block announces matches what is
            // written after it.
            LoadTexture2DPayload block = {11, 2, form == 0 ? 300u : 40000u, 8, 8, 4, 1, form == 2 ? 1u : 0u, 0, 0};
            TextureUpload(w, kRenderCmd_LoadTexture2D, block, 4, form == 0 ? small.data() : big.data(), block.size, form == 2);
        });
    add(10068, "patch", [](RenderCommandWriter& w) {
        PatchTexture2DPayload block = {11, 300, 0, 1, 2, 3, 4, 4, 0};
        TextureUpload(w, kRenderCmd_PatchTexture2DRegion, block, 4, small.data(), 300, false);
    });
    add(10069, "cube", [](RenderCommandWriter& w) {
        LoadTextureCubePayload block = {12, 40000, 8, 4, 1, 0, 0, 0};
        TextureUpload(w, kRenderCmd_LoadTextureCube, block, 4, big.data(), 40000, false);
    });
    add(10070, "3D no-copy", [](RenderCommandWriter& w) {
        LoadTexture3DPayload block = {13, 300, 2, 2, 2, 4, 1, 1};
        TextureUpload(w, kRenderCmd_LoadTexture3D, block, 4, small.data(), 300, true);
    });
    add(10071, "array", [](RenderCommandWriter& w) {
        LoadTexture2DArrayPayload block = {};
        block.texture = 14;
        // Three slices of 100 bytes make up the 300 bytes passed as the upload size; the two must
        // stay equal.
        block.sliceSize = 100;
        block.slices = 3;
        TextureUpload(w, kRenderCmd_LoadTexture2DArray, block, 8, small.data(), 300, false);
    });
    add(10073, "sparse", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_NewSparseTexture, SparseTexturePayload{}, 8); });
    add(10074, "tile with pixels", [](RenderCommandWriter& w) {
        // The fifth field is the byte count of the pixels. It is 300 here and 0 in the next case,
        // where the pixel pointer is null.
        SparseTilePayload block = {15, 0, 1, 0, 300, 0};
        LoadSparseTextureTile(w, block, small.data());
    });
    add(10074, "tile without pixels", [](RenderCommandWriter& w) { LoadSparseTextureTile(w, SparseTilePayload{15, 0, 1, 0, 0, 0}, nullptr); });
    add(10075, "copy", [](RenderCommandWriter& w) { CopyWholeTexture(w, 11, 12); });
    add(10076, "copy element", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_CopyTextureElement, CopyTextureElementPayload{}, 4); });
    add(10077, "copy box", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_CopyTextureBox, CopyTextureBoxPayload{}, 4); });
    add(10080, "present", [](RenderCommandWriter& w) { ShowFrame(w, true, 4, nullptr); });
    add(10080, "present with parameters", [](RenderCommandWriter& w) {
        GfxPresentParams params = {{0, 0, 8, 8}, {0, 0, 16, 16}, 1};
        ShowFrame(w, false, 5, &params);
    });
    // These ids are written through BeginCommand and Block directly; 12 bytes are the three
    // floats.
    for (uint32_t id : {10085u, 10086u, 10088u})
        add(id, "three floats", [id](RenderCommandWriter& w) {
            const float value[3] = {1, 2, 3};
            w.BeginCommand(id);
            w.Block(value, 12);
            w.EndCommand(id);
        });
    add(10087, "colour", [](RenderCommandWriter& w) {
        const float value[4] = {1, 2, 3, 4};
        w.BeginCommand(kRenderCmd_ImmColor);
        w.Block(value, 16);
        w.EndCommand(kRenderCmd_ImmColor);
    });
    add(10089, "texcoord", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_ImmTexCoord, ImmTexCoordPayload{1, {1, 2, 3}}, 4); });
    add(10090, "begin", [](RenderCommandWriter& w) { ImmBegin(w, 0, nullptr); });
    add(10090, "begin with bindings", [](RenderCommandWriter& w) {
        ShaderChannelBindings bindings;
        bindings.Bind(0, 0);
        ImmBegin(w, 2, &bindings);
    });
    add(10092, "read to image", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_ReadPixelsToImage, ReadPixelsToImagePayload{}, 8); });
    add(10093, "read to buffer", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_ReadPixelsToBuffer, ReadPixelsToBufferPayload{}, 8); });
    add(10094, "screen copy", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_CopyScreenToRenderTexture, CopyScreenPayload{}, 8); });
    add(10102, "bias", [](RenderCommandWriter& w) { SetDepthBiasOffset(w, 0.5f, 2.0f); });
    // The four fill cases vary the size, the fifth field and the last one: the fifth is 1 only for
    // the no-copy form, and the last is 0 only where the data pointer is null. The field values
    // and the pointer have to change together.
    add(10109, "fill with data", [](RenderCommandWriter& w) {
        FillBufferPayload block = {(GfxBuffer*)FakeAddress(0x500), 1, 0, 300, 0, 1};
        FillBuffer(w, block, small.data());
    });
    add(10109, "fill large", [](RenderCommandWriter& w) {
        FillBufferPayload block = {(GfxBuffer*)FakeAddress(0x500), 1, 0, 40000, 0, 1};
        FillBuffer(w, block, big.data());
    });
    add(10109, "fill no-copy", [](RenderCommandWriter& w) {
        FillBufferPayload block = {(GfxBuffer*)FakeAddress(0x500), 1, 0, 300, 1, 1};
        FillBuffer(w, block, small.data());
    });
    add(10109, "fill without data", [](RenderCommandWriter& w) {
        FillBuffer(w, FillBufferPayload{(GfxBuffer*)FakeAddress(0x500), 1, 0, 300, 0, 0}, nullptr);
    });
    add(10110, "finish write", [](RenderCommandWriter& w) {
        FinishBufferWrite(w, FinishBufferWritePayload{(GfxBuffer*)FakeAddress(0x500), 16, 300}, small.data());
    });
    add(10112, "draw", [](RenderCommandWriter& w) {
        DrawFromBuffersPayload block = {};
        block.streamCount = 2;
        block.rangeCount = 3;
        GfxVertexStream streams[2] = {{(VertexBuffer*)FakeAddress(0x600), 12, 0}, {nullptr, 0, 0}};
        GfxDrawRange ranges[3] = {};
        DrawFromBuffers(w, block, streams, ranges);
    });
    add(10113, "chunk with indices", [](RenderCommandWriter& w) {
        // The sizes follow from the block: 20 * 2000 is the 40,000 bytes of big, and 3000 two-byte
        // indices are the 6,000 bytes generated below. The case without indices likewise needs 12
        // * 25 = 300 bytes, the size of small.
        DynamicChunkPayload block = {20, 2000, 3000, 0, {}};
        const std::vector<uint8_t> indices = Pattern(6000, 9);
        DynamicVBOSubmitChunk(w, block, big.data(), indices.data());
    });
    add(10113, "chunk without indices", [](RenderCommandWriter& w) {
        DynamicVBOSubmitChunk(w, DynamicChunkPayload{12, 25, 0, 0, {}}, small.data(), nullptr);
    });
    add(10114, "chunk draw", [](RenderCommandWriter& w) {
        DynamicChunkDrawPayload block = {};
        block.rangeCount = 2;
        DynamicVBODrawRange ranges[2] = {{12, 0, 4, 0, 6}, {12, 48, 4, 12, 6}};
        DynamicVBODrawChunk(w, block, ranges);
    });
    // Writes the list's address and then one block per nonzero size: 8, 32, 128 and 24 bytes, with
    // the fifth skipped. The decoder learns the same sizes from FakePatchSizes, so the order and
    // the skipping of zeros here must match what it expects.
    add(10116, "a list with patches", [](RenderCommandWriter& w) {
        w.BeginCommand(kRenderCmd_CallDisplayList);
        w.Pointer(&kPatchedList);
        for (uint32_t size : kPatchedList.sizes)
        {
            if (size != 0)
                w.Block(Pattern(size, size).data(), (int32_t)size);
        }
        w.EndCommand(kRenderCmd_CallDisplayList);
    });
    // All five sizes are zero in this list, so the address is the whole payload and the plain
    // Address helper is enough.
    add(10116, "a list without patches", [](RenderCommandWriter& w) { Address(w, kRenderCmd_CallDisplayList, &kUnpatchedList); });
    add(10124, "surface record", [](RenderCommandWriter& w) { NewSurfaceRecord(w, FakeAddress(0x700), true); });
    add(10140, "compute write", [](RenderCommandWriter& w) { LargeData(w, kRenderCmd_WriteComputeBuffer, 3, big.data(), 40000); });
    add(10141, "compute read", [](RenderCommandWriter& w) { ReadComputeBuffer(w, 3, 64, (void*)FakeAddress(0x800)); });
    add(10147, "compute build", [](RenderCommandWriter& w) {
        LargeData(w, kRenderCmd_BuildComputeProgram, 0x900, small.data(), 300);
    });
    add(10149, "reflect", [](RenderCommandWriter& w) { BlockCommand(w, kRenderCmd_ReflectComputeProgram, ReflectComputePayload{}, 8); });
    for (uint32_t id : {10150u, 10151u})
        add(id, "three blocks", [id](RenderCommandWriter& w) {
            const void* records[3] = {FakeAddress(1), FakeAddress(2), FakeAddress(3)};
            ConstantBlockRecords(w, (RenderCommandId)id, 3, records);
        });
    add(10152, "compute buffer", [](RenderCommandWriter& w) { NewComputeBuffer(w, 3, 100, 16, 0); });
    add(10154, "bind compute", [](RenderCommandWriter& w) {
        ComputeResourceEntry entries[2] = {{nullptr, 1, 2, 3}, {nullptr, 4, 5, 6}};
        const void* records[2] = {FakeAddress(1), nullptr};
        BindComputeResources(w, 2, 7, entries, records, 300, small.data());
    });
    add(10156, "run compute", [](RenderCommandWriter& w) {
        // Each array is passed with its own count, and the counts 2, 1, 1 and 2 must equal the
        // array lengths. Distinct values in the entries keep the arrays from looking alike.
        ComputeRunTriple triples[2] = {{1, 2, 3}, {4, 5, 6}};
        uint32_t words[1] = {9};
        ComputeRunResource resources[1] = {{1, 2, 0x1234}};
        ComputeRunBinding bindings[2] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
        RunComputeProgram(w, 2, triples, 1, words, 1, resources, 2, bindings);
    });
    // The direct dispatch carries three words and the indirect one two, so the list length is part
    // of what the decoder must get right.
    add(10157, "dispatch", [](RenderCommandWriter& w) { Dispatch(w, kRenderCmd_DispatchCompute, FakeAddress(1), {1, 2, 3}); });
    add(10158, "dispatch indirect", [](RenderCommandWriter& w) { Dispatch(w, kRenderCmd_DispatchComputeIndirect, FakeAddress(1), {4, 8}); });
    add(10165, "vr", [](RenderCommandWriter& w) { ForwardToVRDevice(w, 1, 2); });
    add(10169, "texture label", [](RenderCommandWriter& w) { Label(w, kRenderCmd_LabelTexture, 11, "albedo"); });
    add(10169, "empty label", [](RenderCommandWriter& w) { Label(w, kRenderCmd_LabelTexture, 11, ""); });
    add(10170, "surface label", [](RenderCommandWriter& w) { Label(w, kRenderCmd_LabelSurface, 0x10, "target"); });
    add(10171, "buffer label", [](RenderCommandWriter& w) { Label(w, kRenderCmd_LabelBuffer, 0x10, "vertices"); });
    // The 40,000 characters push a label above half of the ring; longLabel is static, so the
    // pointer from c_str is still valid when the case runs.
    add(10172, "long program label", [](RenderCommandWriter& w) { Label(w, kRenderCmd_LabelProgram, 0x10, longLabel.c_str()); });
    add(10175, "upload wait", [](RenderCommandWriter& w) { WaitAsyncUpload(w, 11, FakeAddress(0x40), 2, 4); });
    return cases;
}

// Writes a case into the queue and decodes it back, comparing the units both
// sides reserved. The reader releases after the command, as at a command
// boundary.
void WriteAndDecode(ThreadedByteQueue& queue, RenderCommandReader& reader, const WriterCase& c,
                    DecodedRenderCommand& decoded)
{
    // The writer is new for each case while the reader is the caller's and lives on. The whole
    // command is written before any of it is read, on one thread, so it has to fit the ring: the
    // largest case, a chunk with indices, needs 46,000 bytes of payload out of 65,536.
    RenderCommandWriter writer(&queue);
    std::vector<RenderUnitTrace> written;
    std::vector<RenderUnitTrace> read;
    writer.SetTrace(&written);
    c.write(writer);
    // Some commands do not publish by themselves, and without this call the decoder would have
    // nothing to read.
    writer.Publish();
    reader.SetTrace(&read);
    ASSERT_TRUE(DecodeRenderCommand(reader, decoded)) << c.id << " " << c.what;
    reader.Release();
    // The reader outlives this call but the vector does not, so the trace has to be detached
    // before returning.
    reader.SetTrace(nullptr);
    EXPECT_EQ(c.id, decoded.id) << c.what;
    // This one is fatal because the loop below uses the same index for both vectors.
    ASSERT_EQ(written.size(), read.size()) << c.id << " " << c.what;
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ(written[i].offset, read[i].offset) << c.id << " " << c.what << " unit " << i;
        EXPECT_EQ(written[i].size, read[i].size) << c.id << " " << c.what << " unit " << i;
        EXPECT_EQ(written[i].alignment, read[i].alignment) << c.id << " " << c.what << " unit " << i;
        EXPECT_EQ(written[i].kind, read[i].kind) << c.id << " " << c.what << " unit " << i;
    }
    // Equal positions show that the decoder consumed the whole command, so that the next case
    // starts at a command boundary.
    EXPECT_EQ(queue.GetWriterPosition(), queue.GetReaderPosition()) << c.id << " " << c.what;
}
}  // namespace

TEST(GfxThreaded_CommandTable, ListsEveryIdWithTheReservedOnesUnhandled)
{
    int noWriter = 0;
    for (uint32_t id = kRenderCommandFirst; id <= kRenderCommandLast; ++id)
    {
        ASSERT_NE(nullptr, GetRenderCommandName(id)) << id;
        // Commands flagged as having no writer must also be refused by the decoder. Their total is
        // pinned below, so giving one of them a writer means changing the expected 27 and adding a
        // case to AllWriterCases.
        if ((GetRenderCommandFlags(id) & kRenderCmdNoWriter) != 0)
        {
            ++noWriter;
            EXPECT_FALSE(IsHandledRenderCommand(id)) << id;
        }
    }
    EXPECT_EQ(27, noWriter);
    // The first two ids are the direct neighbours of the table's range, and the other two are the
    // extremes of the type, where a lookup without a proper bounds check would go wrong.
    for (uint32_t id : {10000u, 10177u, 0u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(IsHandledRenderCommand(id)) << id;
        EXPECT_EQ(nullptr, GetRenderCommandName(id));
    }
    EXPECT_TRUE(IsHandledRenderCommand(10081));
    EXPECT_STREQ("SetViewportRect", GetRenderCommandName(10027));
    // The comparison is for equality, so this command must carry both flags and no others.
    EXPECT_EQ(kRenderCmdPublish | kRenderCmdWait, GetRenderCommandFlags(10083));
}

// The golden table: every writer's units, read back unit for unit by the
// mirror decoder, on a recording stream read as a display list and on a
// ring where the large payloads take the large form.
TEST(GfxThreaded_CommandStream, EveryWriterReadsBackUnitForUnit)
{
    // Has to stay in scope for both passes below, because the decoder needs the patch sizes each
    // time it meets command 10116.
    DisplayListPatchSizesOverride patches(&FakePatchSizes);
    const std::vector<WriterCase> cases = AllWriterCases();

    std::set<uint32_t> covered;
    for (const WriterCase& c : cases)
        covered.insert(c.id);
    // Works in both directions: a handled id without a case fails, and so does a case whose id the
    // decoder does not handle. A new command therefore cannot be added without a sample.
    for (uint32_t id = kRenderCommandFirst; id <= kRenderCommandLast; ++id)
        EXPECT_EQ(IsHandledRenderCommand(id), covered.count(id) == 1) << "command " << id << " has no case";

    // A ring of 64 KiB: payloads of 40,000 bytes take the large form.
    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, 64 * 1024));
    // One reader serves all cases, so positions carry on from one case to the next. The large
    // payloads together exceed the ring, which makes later cases start at varying offsets and wrap
    // around the end.
    RenderCommandReader ringReader(&ring);
    for (const WriterCase& c : cases)
    {
        DecodedRenderCommand decoded;
        WriteAndDecode(ring, ringReader, c, decoded);
        // An ASSERT inside WriteAndDecode leaves only that function. The loop has to stop here
        // itself, since after such a failure the stream is no longer at a command boundary and the
        // reader's trace may still point at a vector that is gone.
        if (HasFatalFailure())
            return;
    }

    // A recording stream: everything inline; then the recorded bytes read
    // through a fixed buffer, as a display list is played.
    ThreadedByteQueue recording;
    ASSERT_TRUE(recording.Create(ThreadedByteQueue::kModeGrowable, 0));
    for (const WriterCase& c : cases)
    {
        ThreadedByteQueue list;
        RenderCommandWriter writer(&recording);
        std::vector<RenderUnitTrace> written;
        writer.SetTrace(&written);
        // Going back to the start makes GetSize below cover this case alone; otherwise the list
        // would begin with the commands of earlier cases.
        recording.ResetPositions();
        c.write(writer);
        EXPECT_FALSE(writer.HasFailed());
        // The buffer address is taken only after the write, because a growable stream may move its
        // storage when it grows.
        list.CreateReader(recording.GetBuffer(), recording.GetSize());
        RenderCommandReader reader(&list);
        std::vector<RenderUnitTrace> read;
        reader.SetTrace(&read);
        DecodedRenderCommand decoded;
        ASSERT_TRUE(DecodeRenderCommand(reader, decoded)) << c.id << " " << c.what;
        ASSERT_EQ(written.size(), read.size()) << c.id << " " << c.what;
        // Only the payloads the table gives in the large form keep it while
        // recording; uploads and raw bytes are inline.
        bool hasLargeForm = false;
        // The shape is an array closed by a kRenderUnitEnd entry, which is what ends this walk.
        for (const RenderUnitShape* shape = GetRenderCommandShape(c.id); shape->op != kRenderUnitEnd; ++shape)
            hasLargeForm |= shape->op == kRenderUnitLarge;
        for (size_t i = 0; i < written.size(); ++i)
        {
            EXPECT_EQ(written[i].offset, read[i].offset) << c.id << " unit " << i;
            EXPECT_EQ(written[i].size, read[i].size) << c.id << " unit " << i;
            EXPECT_EQ(written[i].kind, read[i].kind) << c.id << " unit " << i;
            if (!hasLargeForm)
                EXPECT_EQ(RenderUnitTrace::kUnit, read[i].kind) << c.id << " " << c.what << ": inline while recording";
        }
        // The list reader must stop exactly at the end of the recording; a smaller position would
        // mean recorded bytes that playback never consumed.
        EXPECT_EQ(recording.GetSize(), list.GetReaderPosition()) << c.id << " " << c.what;
    }
}

// A few decoded values, against the writers' arguments.
TEST(GfxThreaded_CommandStream, DecodedValuesAreTheWritersArguments)
{
    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, 64 * 1024));
    RenderCommandWriter writer(&ring);
    RenderCommandReader reader(&ring);
    DecodedRenderCommand decoded;

    // The negative value checks that signed coordinates keep their bits.
    const int32_t rect[4] = {1, -2, 300, 400};
    RenderCommandWrite::Rect(writer, kRenderCmd_SetScissorBox, rect);
    RenderCommandWrite::Label(writer, kRenderCmd_LabelBuffer, 0x44, "");
    RenderCommandWrite::ShowFrame(writer, false, 77, nullptr);
    // One call publishes all three commands, which are then decoded in the order they were
    // written.
    writer.Publish();

    ASSERT_TRUE(DecodeRenderCommand(reader, decoded));
    // The decoded units leave out the id, so a rectangle counts as one unit. The traces do include
    // it and would show two entries for the same command.
    ASSERT_EQ(1u, decoded.units.size());
    EXPECT_EQ(0, std::memcmp(rect, decoded.units[0].bytes.data(), 16));

    // An empty label carries 1 and one 4-byte unit holding the terminator.
    ASSERT_TRUE(DecodeRenderCommand(reader, decoded));
    ASSERT_EQ(2u, decoded.units.size());
    // The first unit holds the 64-bit object value at byte 0 and the length at byte 8.
    EXPECT_EQ(0x44u, decoded.units[0].Word64(0));
    EXPECT_EQ(1u, decoded.units[0].Word(8));
    EXPECT_EQ(4u, decoded.units[1].size);
    EXPECT_EQ(0u, decoded.units[1].Word());

    ASSERT_TRUE(DecodeRenderCommand(reader, decoded));
    ASSERT_EQ(1u, decoded.units.size());
    // The false flag and the null parameters leave bytes 0 and 1 at zero, and the word 77 starts
    // at byte 4.
    EXPECT_EQ(8u, decoded.units[0].size);
    EXPECT_EQ(0u, decoded.units[0].bytes[0]);
    EXPECT_EQ(0u, decoded.units[0].bytes[1]);
    EXPECT_EQ(77u, decoded.units[0].Word(4));
}

TEST(GfxThreaded_CommandStream, UnknownIdsStopTheDecoderAfterTheId)
{
    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, 4096));
    RenderCommandWriter writer(&ring);
    RenderCommandReader reader(&ring);
    // 10000 and 10177 lie just outside the table, while 10002 lies inside it but has no handler.
    // All three must be refused in the same way.
    for (uint32_t id : {10000u, 10002u, 10177u})
    {
        // The id is written as a bare word, because this is not a command the writer helpers
        // offer.
        writer.U32(id);
        writer.U32(0xDEAD);
        writer.Publish();
        DecodedRenderCommand decoded;
        EXPECT_FALSE(DecodeRenderCommand(reader, decoded)) << id;
        EXPECT_EQ(id, decoded.id);
        // Nothing of the payload was read.
        EXPECT_EQ(0xDEADu, reader.U32());
    }
}

// Ring ends: a unit that does not fit before the end goes to offset 0, and
// the reader, taking the same unit, finds it there.
TEST(GfxThreaded_CommandStream, UnitsThatDoNotFitBeforeTheRingEndGoToTheStart)
{
    struct Case
    {
        const char* what;
        int32_t idOffset;  // where the command's id goes
        uint32_t id;
        int32_t expectedUnitOffset;
    };
    const int32_t capacity = 4096;
    // Worked through with 4096 bytes: an id at 4080 ends at 4084, and 28 more bytes would reach
    // 4112, so the block goes to 0. An id at 4092 ends at 4096, leaving nothing for the pointer.
    // An id at 4064 leaves 4068 to 4096, which is exactly 28 bytes.
    const Case cases[] = {
        // The 28-byte clear block would start 12 bytes before the end.
        {"clear block 12 bytes before the end", capacity - 16, kRenderCmd_ClearTarget, 0},
        // An 8-aligned unit whose rounded start is the capacity.
        {"8-aligned unit at the capacity", capacity - 4, kRenderCmd_BindBlendState, 0},
        // A block that still fits ends exactly at the end.
        {"a block that fits exactly", capacity - 32, kRenderCmd_ClearTarget, capacity - 28},
    };
    for (const Case& c : cases)
    {
        ThreadedByteQueue ring;
        ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, capacity));
        RenderCommandWriter writer(&ring);
        RenderCommandReader reader(&ring);
        // Fill up to the id's place with commands of the id alone, read back
        // so that the ring has room again.
        for (int32_t i = 0; i < c.idOffset / 4; ++i)
            RenderCommandWrite::Plain(writer, kRenderCmd_ForgetCachedState);
        // Each filler command is 4 bytes, so idOffset must be a multiple of four; 4092 takes 1,023
        // of them.
        writer.Publish();
        DecodedRenderCommand decoded;
        for (int32_t i = 0; i < c.idOffset / 4; ++i)
            ASSERT_TRUE(DecodeRenderCommand(reader, decoded));
        reader.Release();
        // Fatal, because the offsets expected below only hold if the id starts exactly here.
        ASSERT_EQ(c.idOffset, ring.GetWriterPosition());

        std::vector<RenderUnitTrace> written;
        std::vector<RenderUnitTrace> read;
        // The traces are attached after the filler, so entry 0 is the id under test and entry 1
        // its payload.
        writer.SetTrace(&written);
        reader.SetTrace(&read);
        // Only two commands are told apart here. A case with another id would be written as
        // BindBlendState, so it needs its own branch both here and in the value check at the end.
        if (c.id == kRenderCmd_ClearTarget)
            RenderCommandWrite::BlockCommand(writer, kRenderCmd_ClearTarget, ClearTargetPayload{1, {1, 0, 0, 1}, 1, 0}, 4);
        else
            RenderCommandWrite::Address(writer, kRenderCmd_BindBlendState, FakeAddress(0x88));
        writer.Publish();
        ASSERT_TRUE(DecodeRenderCommand(reader, decoded)) << c.what;
        ASSERT_EQ(2u, written.size()) << c.what;
        EXPECT_EQ(c.idOffset, written[0].offset) << c.what;
        EXPECT_EQ(c.expectedUnitOffset, written[1].offset) << c.what;
        ASSERT_EQ(2u, read.size()) << c.what;
        EXPECT_EQ(written[1].offset, read[1].offset) << c.what;
        EXPECT_EQ(written[1].size, read[1].size) << c.what;
        if (c.id == kRenderCmd_ClearTarget)
            EXPECT_EQ(1u, decoded.units[0].Word()) << c.what;
        else
            EXPECT_EQ(0x88u, decoded.units[0].Word64()) << c.what;
    }
}

// On the 8 MiB main stream a 6 MiB texture upload travels as 1,536 chunks of
// 4,096 bytes, each followed by the marker 1234; while recording, the same
// upload is one inline unit and grows the recording stream.
TEST(GfxThreaded_CommandStream, SixMegabyteUploadIsChunkedOnTheRingAndInlineWhileRecording)
{
    const size_t size = 6 * 1024 * 1024;
    const std::vector<uint8_t> pixels = Pattern(size, 21);
    // The dimensions agree with the size: 1024 * 1536 pixels of 4 bytes are 6,291,456 bytes.
    LoadTexture2DPayload block = {11, 2, (uint32_t)size, 1024, 1536, 4, 1, 0, 0, 0};

    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, kMainStreamCapacity));
    RenderCommandWriter writer(&ring);
    std::vector<RenderUnitTrace> written;
    writer.SetTrace(&written);
    // No reader runs during this call, so the upload has to fit the ring whole: the pixels plus
    // 1,536 markers of 4 bytes come to 6,297,600 bytes, below the 8,388,608 of the ring. It is
    // still above half of it, which selects the large form.
    RenderCommandWrite::TextureUpload(writer, kRenderCmd_LoadTexture2D, block, 4, pixels.data(), size, false);
    int chunks = 0;
    int markers = 0;
    for (const RenderUnitTrace& unit : written)
    {
        if (unit.kind == RenderUnitTrace::kLargeChunk)
        {
            ++chunks;
            EXPECT_EQ(4096, unit.size);
        }
        if (unit.kind == RenderUnitTrace::kLargeMarker)
        {
            ++markers;
            int32_t marker;
            // Reads the marker straight from the ring at the traced offset; nothing has
            // overwritten it, as the upload did not wrap. Copying avoids reading an int through a
            // char pointer.
            std::memcpy(&marker, static_cast<const char*>(ring.GetBuffer()) + unit.offset, 4);
            EXPECT_EQ(1234, marker);
        }
    }
    EXPECT_EQ(1536, chunks);
    EXPECT_EQ(1536, markers);
    RenderCommandReader reader(&ring);
    DecodedRenderCommand decoded;
    ASSERT_TRUE(DecodeRenderCommand(reader, decoded));
    ASSERT_EQ(2u, decoded.units.size());
    EXPECT_EQ(DecodedRenderUnit::kLarge, decoded.units[1].form);
    EXPECT_EQ(1536u, decoded.units[1].chunks);
    // The decoder joins the chunks and drops the markers, so the result must equal the source both
    // in length and in content.
    EXPECT_TRUE(decoded.units[1].bytes == pixels);

    ThreadedByteQueue recording;
    ASSERT_TRUE(recording.Create(ThreadedByteQueue::kModeGrowable, 0));
    RenderCommandWriter recorder(&recording);
    written.clear();
    recorder.SetTrace(&written);
    RenderCommandWrite::TextureUpload(recorder, kRenderCmd_LoadTexture2D, block, 4, pixels.data(), size, false);
    // The three entries are the id, the parameter block and the pixels.
    ASSERT_EQ(3u, written.size());
    EXPECT_EQ(RenderUnitTrace::kUnit, written[2].kind);
    EXPECT_EQ((int32_t)size, written[2].size);
    // The 44 bytes are the 4-byte id and the 40-byte block in front of the pixels. The buffer may
    // be larger than needed, so only a lower bound is checked.
    EXPECT_GE(recording.GetBufferSize(), (int32_t)(size + 44));
    EXPECT_EQ(0, std::memcmp(static_cast<const char*>(recording.GetBuffer()) + written[2].offset, pixels.data(), size));
}

TEST(GfxThreaded_CommandStream, InlinePayloadsAboveAQuarterOfTheRingAreRefusedWithTheCommandsName)
{
    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, 4096));
    RenderCommandWriter writer(&ring);
    std::vector<GfxTextureBinding> bindings(200);  // 2,400 bytes: above 1,024
    // Has to exist before the refused call, or the message would not be captured.
    LogCapture log;
    EXPECT_FALSE(RenderCommandWrite::BindTextureUnits(writer, 0, (int)bindings.size(), bindings.data()));
    EXPECT_TRUE(log.Contains("BindTextureUnits"));
    // The size check must come before the id is written; an id left without its payload would put
    // the reader out of step.
    EXPECT_EQ(0, ring.GetWriterPosition()) << "nothing of the command is written";
    // The same command fits a recording stream.
    ThreadedByteQueue recording;
    ASSERT_TRUE(recording.Create(ThreadedByteQueue::kModeGrowable, 0));
    RenderCommandWriter recorder(&recording);
    EXPECT_TRUE(RenderCommandWrite::BindTextureUnits(recorder, 0, (int)bindings.size(), bindings.data()));
}

// A writer and a reader thread over a 64 KiB ring: random commands (many
// that do not publish, blocks up to half the ring, uploads above it), each
// checked by the reader, end in bounded time.
TEST(GfxThreaded_CommandStream, WriterAndReaderThreadsStressTheRing)
{
    const int kCommands = 20000;
    ThreadedByteQueue ring;
    ASSERT_TRUE(ring.Create(ThreadedByteQueue::kModeThreaded, 64 * 1024));

    // The reader thread only counts, and the test thread turns the counts into expectations after
    // the join.
    std::atomic<int> errors{0};
    std::atomic<int> readCount{0};
    auto readLoop = [&]() {
        RenderCommandReader reader(&ring);
        DecodedRenderCommand decoded;
        // Has no upper bound of its own: the loop ends at the Quit command or at the first command
        // that cannot be decoded. The counter doubles as the sequence number expected next, so a
        // lost, repeated or reordered command shows up as an error.
        for (int i = 0;; ++i)
        {
            if (!DecodeRenderCommand(reader, decoded))
            {
                errors.fetch_add(1);
                return;
            }
            // The checks below may run after the release because the decoded units hold their own
            // copy of the bytes.
            reader.ReleaseAtBoundary();
            if (decoded.id == kRenderCmd_Quit)
                return;
            // Every command's first unit starts with its sequence number.
            const uint32_t sequence = decoded.units.empty() ? 0 : decoded.units[0].Word();
            if (sequence != (uint32_t)i)
                errors.fetch_add(1);
            if (decoded.id == kRenderCmd_LoadTexture2D)
            {
                const std::vector<uint8_t>& pixels = decoded.units[1].bytes;
                // The size is the third 32-bit field of the block, hence byte 8; the sequence
                // number is the first.
                const uint32_t size = decoded.units[0].Word(8);
                if (pixels.size() < size)
                    errors.fetch_add(1);
                // Samples every 997th byte to keep the run short. The largest upload, 262,143
                // bytes, gets 263 checks, at positions that shift from one 4,096-byte chunk to the
                // next.
                for (uint32_t b = 0; b < size && b < pixels.size(); b += 997)
                {
                    if (pixels[b] != (uint8_t)(sequence + b))
                        errors.fetch_add(1);
                }
            }
            // Quit returns before reaching this, so the total must equal kCommands exactly.
            readCount.fetch_add(1);
        }
    };
    // Thread::Run is given a plain function and a data pointer, so Entry casts the pointer back to
    // the closure and calls it. The closure lives on the test's stack and must outlast the thread.
    struct Reader
    {
        static void* Entry(void* data)
        {
            (*static_cast<decltype(readLoop)*>(data))();
            return nullptr;
        }
    };
    Thread thread;
    thread.SetName("StreamStress");
    thread.Run(&Reader::Entry, &readLoop);

    // A fixed seed makes the sequence of commands repeatable; how the two threads interleave still
    // varies from run to run.
    std::mt19937 random(1234);
    RenderCommandWriter writer(&ring);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < kCommands; ++i)
    {
        const uint32_t sequence = (uint32_t)i;
        switch (random() % 4)
        {
        case 0:
        {
            // A state command that does not publish.
            const int32_t rect[4] = {(int32_t)sequence, 0, 1, 1};
            RenderCommandWrite::Rect(writer, kRenderCmd_SetViewportRect, rect);
            break;
        }
        case 1:
        {
            // At most 1,299 bindings of 12 bytes make 15,588 bytes, under the 16,384 that are a
            // quarter of the ring. Raising the limit past that would have commands refused, and
            // each later sequence number would then be off.
            std::vector<GfxTextureBinding> bindings(random() % 1300);  // up to a quarter of the ring
            // An empty draw gets one binding instead, so the command always has at least one
            // entry.
            if (!bindings.empty())
                bindings[0].unit = (int32_t)sequence;
            else
                bindings.push_back({(int32_t)sequence, 0, 0});
            RenderCommandWrite::BindTextureUnits(writer, (int)sequence, (int)bindings.size(), bindings.data());
            break;
        }
        case 2:
        {
            // Uploads from a few bytes to four times the ring.
            const uint32_t size = random() % 3 == 0 ? random() % (256 * 1024) : random() % 2048;
            // About a third of the uploads draw a size of up to 262,143 bytes and the rest stay
            // under 2,048. Zero is possible in both and leaves the pixel check with nothing to
            // compare.
            pixels.resize(size);
            // The bytes depend on the sequence number, so data left over from an earlier upload
            // would be noticed.
            for (uint32_t b = 0; b < size; ++b)
                pixels[b] = (uint8_t)(sequence + b);
            LoadTexture2DPayload block = {sequence, 2, size, 1, 1, 4, 1, 0, 0, 0};
            // An upload larger than the ring can only finish if the reader frees room while it is
            // still being written. The last argument asks for a copy, which matters because pixels
            // is refilled on a later round.
            RenderCommandWrite::TextureUpload(writer, kRenderCmd_LoadTexture2D, block, 4, pixels.data(), size, false);
            break;
        }
        default:
            RenderCommandWrite::Word(writer, kRenderCmd_SetDeviceValue, sequence);
            break;
        }
    }
    // The test never calls Publish itself, so this command also has to make visible the
    // unpublished ones before it; otherwise the reader would not end.
    RenderCommandWrite::Plain(writer, kRenderCmd_Quit);
    // The join must come before the counters are checked, and before the ring and the closure used
    // by the thread go out of scope.
    thread.WaitForExit(false);
    EXPECT_EQ(0, errors.load());
    EXPECT_EQ(kCommands, readCount.load());
}
