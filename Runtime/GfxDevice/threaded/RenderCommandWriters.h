/*
 * These inline functions turn typed arguments into the payload of one render command, placing its
 * units between BeginCommand and EndCommand with the same id. The decoder finds the units by the
 * shape in the table, so the order, width and alignment of the calls here have to match that shape
 * entry by entry. Counts, sizes and flags go out ahead of the data they govern, because the reader
 * captures them first to know what follows. Functions that call FitsInline do so before
 * BeginCommand, so a refused command leaves no partial bytes in the stream.
 */
#pragma once

// One writer per command of the table (RenderCommands.h): each writes the id
// and its payload units exactly as the table's shape says, then ends the
// command (which publishes the P commands). The client, display lists and
// the threaded dynamic VBO write through these only, and the golden test
// reads each back with the mirror decoder.
//
// Writers of variable payloads check the inline units first
// (RenderCommandWriter::FitsInline) and write nothing when refused; they
// answer false then.

#include "Runtime/GfxDevice/threaded/RenderCommandPayloads.h"
#include "Runtime/GfxDevice/threaded/RenderCommandStream.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <cstring>

namespace RenderCommandWrite
{
// A command without payload.
inline void Plain(RenderCommandWriter& w, RenderCommandId id)
{
    // The id is not checked against the table, so it must be one with an empty shape, such as
    // StartFrame.
    w.BeginCommand(id);
    w.EndCommand(id);
}

inline void Word(RenderCommandWriter& w, RenderCommandId id, uint32_t value)
{
    w.BeginCommand(id);
    w.U32(value);
    w.EndCommand(id);
}

// Each value becomes its own 4-byte unit, which fits shapes such as U4 U4 U4. A PAIR shape needs
// Pair instead, since that is a single 8-byte unit. The number of values is up to the caller and
// must equal the number of U4 entries.
inline void Words(RenderCommandWriter& w, RenderCommandId id, std::initializer_list<uint32_t> values)
{
    w.BeginCommand(id);
    for (uint32_t value : values)
        w.U32(value);
    w.EndCommand(id);
}

inline void Address(RenderCommandWriter& w, RenderCommandId id, const void* pointer)
{
    w.BeginCommand(id);
    w.Pointer(pointer);
    w.EndCommand(id);
}

// The order is fixed as W8 then U4. A command whose word comes first, such as WaitAsyncUpload,
// can't go through here.
inline void AddressAndWord(RenderCommandWriter& w, RenderCommandId id, const void* pointer, uint32_t value)
{
    w.BeginCommand(id);
    w.Pointer(pointer);
    w.U32(value);
    w.EndCommand(id);
}

inline void TwoAddresses(RenderCommandWriter& w, RenderCommandId id, const void* first, const void* second)
{
    w.BeginCommand(id);
    w.Pointer(first);
    w.Pointer(second);
    w.EndCommand(id);
}

// A command whose payload is one block unit (4- or 8-aligned as the table
// says).
template<class Payload>
inline void BlockCommand(RenderCommandWriter& w, RenderCommandId id, const Payload& payload, int32_t alignment)
{
    w.BeginCommand(id);
    // The object's bytes are sent as they lie in memory, so sizeof(Payload) must equal n in the
    // table's BLK(n) or BLK8(n). An alignment other than 8 is treated as 4.
    if (alignment == 8)
        w.Block8(&payload, (int32_t)sizeof(Payload));
    else
        w.Block(&payload, (int32_t)sizeof(Payload));
    w.EndCommand(id);
}

inline void Matrix(RenderCommandWriter& w, RenderCommandId id, const float matrix[16])
{
    w.BeginCommand(id);
    // 16 floats of 4 bytes make the 64 of BLK(64); the element order is passed on unchanged.
    w.Block(matrix, 64);
    w.EndCommand(id);
}

// 10026
inline void SetMirroredModelWinding(RenderCommandWriter& w, bool mirrored)
{
    w.BeginCommand(kRenderCmd_SetMirroredModelWinding);
    // The table lists this as U4: the byte takes a 4-byte unit whose other three bytes are
    // unwritten, so a reader may look at the first byte only.
    w.Byte(mirrored ? 1 : 0);
    w.EndCommand(kRenderCmd_SetMirroredModelWinding);
}

// 10027, 10030
inline void Rect(RenderCommandWriter& w, RenderCommandId id, const int32_t rect[4])
{
    w.BeginCommand(id);
    w.Block(rect, 16);
    w.EndCommand(id);
}

// 10015
inline void BindStencilState(RenderCommandWriter& w, const void* record, int stencilRef)
{
    AddressAndWord(w, kRenderCmd_BindStencilState, record, (uint32_t)stencilRef);
}

// 10032
inline bool BindTextureUnits(RenderCommandWriter& w, int stage, int count, const GfxTextureBinding* bindings)
{
    // A negative count becomes 0, and this clamped k is what the reader captures at offset 4 of
    // the pair to size the array. With 3 bindings the array is 3 x 12 = 36 bytes.
    const uint32_t k = count > 0 ? (uint32_t)count : 0;
    // Widening k to 64 bits before the multiplication keeps a huge count from wrapping to a small
    // size that would pass the check.
    if (!w.FitsInline(kRenderCmd_BindTextureUnits, (uint64_t)k * sizeof(GfxTextureBinding)))
        return false;
    w.BeginCommand(kRenderCmd_BindTextureUnits);
    w.Pair((uint32_t)stage, k);
    w.Array(bindings, k, sizeof(GfxTextureBinding), 4);
    w.EndCommand(kRenderCmd_BindTextureUnits);
    return true;
}

// 10034: the sheet's flat form, `flatSize` bytes written by `writeFlat`
// straight into the stream.
template<class WriteFlat>
inline bool UploadProgramConstants(RenderCommandWriter& w, uint64_t flatSize, WriteFlat&& writeFlat)
{
    w.BeginCommand(kRenderCmd_UploadProgramConstants);
    // The size goes first because the reader uses it both to measure the bytes and, on a ring, to
    // tell which of the two forms follows.
    w.Word64(flatSize);
    if (w.IsRing() && (int64_t)flatSize > w.GetInlineLimit())
    {
        // Too large to sit in the ring whole: through a copy in the large form.
        dynamic_array<uint8_t> copy(kMemTempAlloc);
        // writeFlat needs one contiguous destination, while the large form travels in chunks, so
        // the sheet is flattened into temporary memory first.
        copy.resize_uninitialized((size_t)flatSize);
        writeFlat(copy.data());
        w.Large(copy.data(), (size_t)flatSize);
    }
    else
    {
        // The size is rounded up to a multiple of 4: for flatSize 10, (10 + 3) & ~3 gives 12, and
        // the memset below clears the last 2 bytes.
        const int32_t padded = (int32_t)((flatSize + 3) & ~3ull);
        uint8_t* unit = static_cast<uint8_t*>(w.Unit(padded, 4));
        // When no unit is obtained, writeFlat is not called, but the command is still ended and
        // the function still returns true.
        if (unit != nullptr)
        {
            writeFlat(unit);
            std::memset(unit + flatSize, 0, (size_t)(padded - (int32_t)flatSize));
        }
    }
    w.EndCommand(kRenderCmd_UploadProgramConstants);
    return true;
}

// 10036: the block, then for each stage with a program its value bytes.
// outOffsets (a growable stream only) gets where each stage's bytes start.
inline void SetShadersMainThread(RenderCommandWriter& w, const ShadersPayload& block, const uint8_t* const values[6],
                                 const uint32_t sizes[6], int64_t* outOffsets = nullptr)
{
    w.BeginCommand(kRenderCmd_SetShadersMainThread);
    w.Block8(&block, (int32_t)sizeof(block));
    for (int stage = 0; stage < 6; ++stage)
    {
        // The reader decides which stages follow from the same program pointers in the block.
        // Skipping by any other test, such as a zero size, would shift everything after it. For a
        // skipped stage, values, sizes and outOffsets are left untouched.
        if (block.programs[stage] == nullptr)
            continue;
        w.U32(sizes[stage]);
        // The position is taken after the size word and before the bytes, so the offset points at
        // the values themselves. Moving this line above U32 would make it point at the size.
        if (outOffsets != nullptr && w.GetQueue() != nullptr)
            outOffsets[stage] = w.GetQueue()->GetWriterPosition();
        w.Bytes(values[stage], sizes[stage]);
    }
    w.EndCommand(kRenderCmd_SetShadersMainThread);
}

// 10038
inline void WriteConstantBlock(RenderCommandWriter& w, int blockId, uint32_t size, const void* data)
{
    ConstantBlockPayload block = {};
    block.blockId = blockId;
    block.size = size;
    // The reader tests this flag, not the size, to learn whether bytes follow. With null data the
    // size is still sent but no bytes are.
    block.hasData = data != nullptr ? 1 : 0;
    w.BeginCommand(kRenderCmd_WriteConstantBlock);
    w.Block8(&block, (int32_t)sizeof(block));
    if (data != nullptr)
        w.Bytes(data, size);
    w.EndCommand(kRenderCmd_WriteConstantBlock);
}

// 10042, 10043 (the chunk descriptor only for the batch).
inline bool RunAsyncCommand(RenderCommandWriter& w, RenderCommandId id, const void* function, int count,
                            const void* entries, uint32_t entrySize, uint32_t topology,
                            const DynamicVBOChunkHandle* chunk)
{
    const uint32_t k = count > 0 ? (uint32_t)count : 0;
    // entrySize has to be the 80 bytes the table gives for both ids, because the decoder takes the
    // entry size from there and not from the stream.
    if (!w.FitsInline(id, (uint64_t)k * entrySize))
        return false;
    w.BeginCommand(id);
    w.Pointer(function);
    w.U32(k);
    w.Array(entries, k, entrySize, 8);
    // Only the batch shape ends with a topology word and a 24-byte descriptor. For the other id,
    // topology and chunk are ignored, so chunk may be null there.
    if (id == kRenderCmd_RunAsyncCommandBatch)
    {
        w.U32(topology);
        w.Block8(chunk, (int32_t)sizeof(DynamicVBOChunkHandle));
    }
    w.EndCommand(id);
    return true;
}

// 10054
inline void WriteSkinMatrices(RenderCommandWriter& w, const void* record, const float* matrices, uint32_t count)
{
    w.BeginCommand(kRenderCmd_WriteSkinMatrices);
    w.Pointer(record);
    w.U32(count);
    // One matrix is 64 bytes, and the reader gets the same total by multiplying the captured count
    // by 64: 3 matrices give 192 bytes. The false matches the table's -1, which means never
    // no-copy.
    w.Upload(matrices, (size_t)count * 64, false);
    w.EndCommand(kRenderCmd_WriteSkinMatrices);
}

// Texture loads (10067, 10069, 10070, 10071): the block, then the pixels in
// the upload form.
template<class Payload>
inline void TextureUpload(RenderCommandWriter& w, RenderCommandId id, const Payload& block, int32_t alignment,
                          const void* pixels, size_t size, bool noCopy)
{
    w.BeginCommand(id);
    if (alignment == 8)
        w.Block8(&block, (int32_t)sizeof(block));
    else
        w.Block(&block, (int32_t)sizeof(block));
    // The decoder doesn't see size or noCopy as such; it derives both from fields of the block
    // just written. The caller must therefore pass values that agree with the block. For
    // LoadTexture2DArray the byte count is the product of two block fields, those at offsets 8 and
    // 24.
    w.Upload(pixels, size, noCopy);
    w.EndCommand(id);
}

// 10074
inline void LoadSparseTextureTile(RenderCommandWriter& w, const SparseTilePayload& block, const void* pixels)
{
    w.BeginCommand(kRenderCmd_LoadSparseTextureTile);
    w.Block(&block, (int32_t)sizeof(block));
    // The upload form is left out entirely for size 0, as the table's IF entry expects; pixels is
    // not used then.
    if (block.size != 0)
        w.Upload(pixels, block.size, false);
    w.EndCommand(kRenderCmd_LoadSparseTextureTile);
}

// 10080
inline void ShowFrame(RenderCommandWriter& w, bool firstPending, uint32_t presentCount, const GfxPresentParams* params)
{
    PresentPayload pair = {};
    pair.firstPending = firstPending ? 1 : 0;
    // The reader captures this flag as a single byte at offset 1 of an 8-byte unit, so the layout
    // of PresentPayload is part of the wire format. The params block follows only when the flag is
    // set.
    pair.hasParams = params != nullptr ? 1 : 0;
    pair.presentCount = presentCount;
    w.BeginCommand(kRenderCmd_ShowFrame);
    w.Block(&pair, (int32_t)sizeof(pair));
    if (params != nullptr)
        w.Block(params, (int32_t)sizeof(GfxPresentParams));
    w.EndCommand(kRenderCmd_ShowFrame);
}

// 10090
inline void ImmBegin(RenderCommandWriter& w, int primitive, const ShaderChannelBindings* bindings)
{
    w.BeginCommand(kRenderCmd_ImmBegin);
    // The second word is the presence flag, captured at offset 4, that tells the reader whether a
    // bindings block follows.
    w.Pair((uint32_t)primitive, bindings != nullptr ? 1u : 0u);
    if (bindings != nullptr)
        w.Block(bindings, (int32_t)sizeof(ShaderChannelBindings));
    w.EndCommand(kRenderCmd_ImmBegin);
}

// 10102
inline void SetDepthBiasOffset(RenderCommandWriter& w, float bias, float slopeBias)
{
    w.BeginCommand(kRenderCmd_SetDepthBiasOffset);
    // The two floats are separate 4-byte units, as the shape U4 U4 says, not one PAIR.
    w.F32(bias);
    w.F32(slopeBias);
    w.EndCommand(kRenderCmd_SetDepthBiasOffset);
}

// 10109
inline void FillBuffer(RenderCommandWriter& w, const FillBufferPayload& block, const void* data)
{
    w.BeginCommand(kRenderCmd_FillBuffer);
    w.Block8(&block, (int32_t)sizeof(block));
    // Whether bytes follow depends on block.hasData and not on the data pointer, so the caller
    // must keep the two in step. Bit 0 of flags selects no-copy: flags 3 sets it, flags 2 does
    // not.
    if (block.hasData != 0)
        w.Upload(data, (size_t)block.size, (block.flags & 1) != 0);
    w.EndCommand(kRenderCmd_FillBuffer);
}

// 10110
inline void FinishBufferWrite(RenderCommandWriter& w, const FinishBufferWritePayload& block, const void* data)
{
    w.BeginCommand(kRenderCmd_FinishBufferWrite);
    w.Block8(&block, (int32_t)sizeof(block));
    // Unlike FillBuffer, there is no presence flag: the upload form is written even when the size
    // is 0, because the shape lists it unconditionally.
    w.Upload(data, (size_t)block.size, false);
    w.EndCommand(kRenderCmd_FinishBufferWrite);
}

// 10112
inline bool DrawFromBuffers(RenderCommandWriter& w, const DrawFromBuffersPayload& block, const GfxVertexStream* streams,
                            const GfxDrawRange* ranges)
{
    const uint32_t s = block.streamCount > 0 ? (uint32_t)block.streamCount : 0;
    const uint32_t r = block.rangeCount > 0 ? (uint32_t)block.rangeCount : 0;
    // Both arrays are checked as one sum, so the command is refused as a whole and never written
    // with streams but no ranges.
    if (!w.FitsInline(kRenderCmd_DrawFromBuffers, (uint64_t)s * sizeof(GfxVertexStream) + (uint64_t)r * sizeof(GfxDrawRange)))
        return false;
    // The clamped counts must go into the block that is sent, since the reader sizes both arrays
    // from it. With streamCount -1 and rangeCount 2, the copy says 0 and 2, and 2 x 32 = 64 bytes
    // of ranges follow.
    DrawFromBuffersPayload copy = block;
    copy.streamCount = (int32_t)s;
    copy.rangeCount = (int32_t)r;
    w.BeginCommand(kRenderCmd_DrawFromBuffers);
    w.Block8(&copy, (int32_t)sizeof(copy));
    w.Array(streams, s, sizeof(GfxVertexStream), 8);
    w.Array(ranges, r, sizeof(GfxDrawRange), 4);
    w.EndCommand(kRenderCmd_DrawFromBuffers);
    return true;
}

// 10113
inline void DynamicVBOSubmitChunk(RenderCommandWriter& w, const DynamicChunkPayload& block, const void* vertices,
                                  const void* indices)
{
    w.BeginCommand(kRenderCmd_DynamicVBOSubmitChunk);
    w.Block8(&block, (int32_t)sizeof(block));
    // The byte count is computed in size_t: 100 vertices with a stride of 32 give 3200 bytes.
    // Vertices are written without a condition, so their large form is present even for a zero
    // count.
    w.Large(vertices, (size_t)block.vertexCount * block.vertexStride);
    // Indices are 2 bytes each, so 150 of them take 300 bytes. With indexCount 0 the reader skips
    // this part, and indices is not used.
    if (block.indexCount != 0)
        w.Large(indices, (size_t)block.indexCount * 2);
    w.EndCommand(kRenderCmd_DynamicVBOSubmitChunk);
}

// 10114
inline bool DynamicVBODrawChunk(RenderCommandWriter& w, const DynamicChunkDrawPayload& block,
                                const DynamicVBODrawRange* ranges)
{
    // The block is sent unchanged and no count is clamped here, so block.rangeCount must already
    // be the exact number of entries in ranges.
    if (!w.FitsInline(kRenderCmd_DynamicVBODrawChunk, (uint64_t)block.rangeCount * sizeof(DynamicVBODrawRange)))
        return false;
    w.BeginCommand(kRenderCmd_DynamicVBODrawChunk);
    w.Block8(&block, (int32_t)sizeof(block));
    w.Array(ranges, block.rangeCount, sizeof(DynamicVBODrawRange), 4);
    w.EndCommand(kRenderCmd_DynamicVBODrawChunk);
    return true;
}

// 10124
inline void NewSurfaceRecord(RenderCommandWriter& w, const void* record, bool isColor)
{
    w.BeginCommand(kRenderCmd_NewSurfaceRecord);
    w.Pointer(record);
    w.Byte(isColor ? 1 : 0);
    w.EndCommand(kRenderCmd_NewSurfaceRecord);
}

// 10140, 10147: a word (10140) or an address (10147), the size, the bytes
// in the large form.
inline void LargeData(RenderCommandWriter& w, RenderCommandId id, uint64_t first, const void* data, size_t size)
{
    w.BeginCommand(id);
    // WriteComputeBuffer keeps only the low 32 bits of first, in a 4-byte unit. Any other id takes
    // the 8-byte form, so a new id with a leading word would need its own case here.
    if (id == kRenderCmd_WriteComputeBuffer)
        w.U32((uint32_t)first);
    else
        w.Word64(first);
    w.Word64(size);
    w.Large(data, size);
    w.EndCommand(id);
}

// 10141
inline void ReadComputeBuffer(RenderCommandWriter& w, uint32_t buffer, uint64_t size, void* destination)
{
    w.BeginCommand(kRenderCmd_ReadComputeBuffer);
    w.U32(buffer);
    w.Word64(size);
    // Only the address travels, so the destination must stay valid until the render thread has
    // replied; the table marks this command as one the client waits for.
    w.Pointer(destination);
    w.EndCommand(kRenderCmd_ReadComputeBuffer);
}

// 10150, 10151
inline bool ConstantBlockRecords(RenderCommandWriter& w, RenderCommandId id, uint32_t count, const void* const* records)
{
    // Each record address is an 8-byte unit of its own. The count written first tells the reader
    // how often to repeat that unit.
    if (!w.FitsInline(id, (uint64_t)count * 8))
        return false;
    w.BeginCommand(id);
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.Pointer(records[i]);
    w.EndCommand(id);
    return true;
}

// 10152
inline void NewComputeBuffer(RenderCommandWriter& w, uint32_t buffer, uint64_t count, uint64_t stride, uint32_t flags)
{
    w.BeginCommand(kRenderCmd_NewComputeBuffer);
    w.U32(buffer);
    w.Word64(count);
    w.Word64(stride);
    w.U32(flags);
    w.EndCommand(kRenderCmd_NewComputeBuffer);
}

// 10154: `records[i]` is the client record of entries[i].block.
inline bool BindComputeResources(RenderCommandWriter& w, uint32_t count, uint32_t flags,
                                 const ComputeResourceEntry* entries, const void* const* records, size_t valueSize,
                                 const void* values)
{
    // An entry counts as 20 bytes: an 8-byte address and three 4-byte values, so 5 entries give
    // 100. The value bytes are not part of the sum because they go in the large form.
    if (!w.FitsInline(kRenderCmd_BindComputeResources, (uint64_t)count * 20))
        return false;
    w.BeginCommand(kRenderCmd_BindComputeResources);
    w.U32(count);
    w.U32(flags);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The record address stands in for entries[i].block, which is not sent itself; both arrays
        // must therefore hold count elements in the same order.
        w.Pointer(records[i]);
        w.U32(entries[i].value0);
        w.U32(entries[i].value1);
        w.U32(entries[i].value2);
    }
    w.Word64(valueSize);
    w.Large(values, valueSize);
    w.EndCommand(kRenderCmd_BindComputeResources);
    return true;
}

// 10156
inline bool RunComputeProgram(RenderCommandWriter& w, uint32_t tripleCount, const ComputeRunTriple* triples,
                              uint32_t wordCount, const uint32_t* words, uint32_t resourceCount,
                              const ComputeRunResource* resources, uint32_t bindingCount,
                              const ComputeRunBinding* bindings)
{
    // The 16 covers the four count words. A triple takes 12 bytes, a word 4, a resource 4 + 4 + 8
    // = 16 and a binding 4 x 4 + 8 = 24. With 2 triples, 3 words, 1 resource and 1 binding the sum
    // is 16 + 24 + 12 + 16 + 24 = 92. A field added below must be added here and in the table too.
    const uint64_t bytes = 16 + (uint64_t)tripleCount * 12 + (uint64_t)wordCount * 4 + (uint64_t)resourceCount * 16 +
                           (uint64_t)bindingCount * 24;
    if (!w.FitsInline(kRenderCmd_RunComputeProgram, bytes))
        return false;
    w.BeginCommand(kRenderCmd_RunComputeProgram);
    w.U32(tripleCount);
    for (uint32_t i = 0; i < tripleCount; ++i)
    {
        w.U32(triples[i].value0);
        w.U32(triples[i].value1);
        w.U32(triples[i].value2);
    }
    w.U32(wordCount);
    for (uint32_t i = 0; i < wordCount; ++i)
        w.U32(words[i]);
    w.U32(resourceCount);
    for (uint32_t i = 0; i < resourceCount; ++i)
    {
        w.U32(resources[i].value0);
        w.U32(resources[i].value1);
        // The object goes out as an 8-byte unit with 4-byte alignment, matching PAIR in the shape.
        // Pointer would make it an 8-aligned W8 instead.
        w.Block(&resources[i].object, 8);
    }
    w.U32(bindingCount);
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        w.U32(bindings[i].value0);
        w.U32(bindings[i].value1);
        w.U32(bindings[i].value2);
        w.U32(bindings[i].value3);
        w.Block(&bindings[i].object, 8);
    }
    w.EndCommand(kRenderCmd_RunComputeProgram);
    return true;
}

// 10157, 10158
inline void Dispatch(RenderCommandWriter& w, RenderCommandId id, const void* record, std::initializer_list<uint32_t> values)
{
    w.BeginCommand(id);
    // The table expects three words after the address for DispatchCompute and two for
    // DispatchComputeIndirect; the list is written as given, without a check.
    w.Pointer(record);
    for (uint32_t value : values)
        w.U32(value);
    w.EndCommand(id);
}

// 10165
inline void ForwardToVRDevice(RenderCommandWriter& w, int value0, int value1)
{
    w.BeginCommand(kRenderCmd_ForwardToVRDevice);
    w.Pair((uint32_t)value0, (uint32_t)value1);
    w.EndCommand(kRenderCmd_ForwardToVRDevice);
}

// 10075
inline void CopyWholeTexture(RenderCommandWriter& w, uint32_t source, uint32_t destination)
{
    w.BeginCommand(kRenderCmd_CopyWholeTexture);
    w.Pair(source, destination);
    w.EndCommand(kRenderCmd_CopyWholeTexture);
}

// Labels (10169 to 10172): the length with its terminator, then the text
// (on the ring, a text longer than half of it in the large form).
inline bool Label(RenderCommandWriter& w, RenderCommandId id, uint64_t object, const char* name)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // The terminator is counted in, so "abc" gives 4, and a null or empty name gives 1, never 0.
    const uint32_t withTerminator = (uint32_t)length + 1;
    w.BeginCommand(id);
    // A texture label carries its object as 32 bits in a pair, with the length at offset 4. The
    // other labels need 64 bits for the object and use a 16-byte block with the length at offset
    // 8.
    if (id == kRenderCmd_LabelTexture)
    {
        w.Pair((uint32_t)object, withTerminator);
    }
    else
    {
        LabelPayload block = {};
        block.object = object;
        block.lengthWithTerminator = withTerminator;
        w.Block8(&block, (int32_t)sizeof(block));
    }
    w.Text(name, withTerminator);
    w.EndCommand(id);
    return true;
}

// 10175
inline void WaitAsyncUpload(RenderCommandWriter& w, uint32_t texture, const void* request, uint32_t generation,
                            int bufferSizeMB)
{
    AsyncUploadPayload block = {};
    block.request = (uint64_t)(uintptr_t)request;
    block.generation = generation;
    w.BeginCommand(kRenderCmd_WaitAsyncUpload);
    // The texture word comes before the 8-aligned block and the buffer size after it, as the shape
    // U4 BLK8(16) U4 demands.
    w.U32(texture);
    w.Block8(&block, (int32_t)sizeof(block));
    w.U32((uint32_t)bufferSizeMB);
    w.EndCommand(kRenderCmd_WaitAsyncUpload);
}
}  // namespace RenderCommandWrite
