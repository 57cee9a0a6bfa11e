#include "Runtime/Files/Archive/Compression.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <lzma/LzmaDec.h>

namespace
{
// The decoder's probability tables and dictionary come from the engine's
// allocator. A corrupt header can ask for a dictionary of up to 4 GB, so an
// allocation that cannot be met fails the decode instead of ending the
// process.
void* LzmaAlloc(void*, size_t size)
{
    if (size == 0)
        return nullptr;
    return MallocLabeled(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address)
        FreeLabeled(address, kMemFile);
}

ISzAlloc g_LzmaAllocator = { LzmaAlloc, LzmaFree };

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialised;
};
}

CompressionKind LzmaDecompressor::GetCompressionType() const
{
    return kCompressionLzma;
}

bool LzmaDecompressor::Decompress(const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize) const
{
    if (inputSize < LZMA_PROPS_SIZE)
        return false;
    const Byte* properties = static_cast<const Byte*>(input);
    SizeT sourceLength = inputSize - LZMA_PROPS_SIZE;
    SizeT destinationLength = outputSize;
    ELzmaStatus status;
    // Archive blocks carry no end mark and the caller's capacity is the
    // block's stored length, so any end is accepted.
    const SRes result = LzmaDecode(static_cast<Byte*>(output), &destinationLength,
                                   properties + LZMA_PROPS_SIZE, &sourceLength,
                                   properties, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    inputSize = static_cast<uint32_t>(sourceLength + LZMA_PROPS_SIZE);
    outputSize = static_cast<uint32_t>(destinationLength);
    return true;
}

bool LzmaDecompressor::CreateStreamState(void*& state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
    {
        stream = QUARN_NEW(LzmaStreamState, kMemFile)();
        state = stream;
    }
    else if (stream->initialised)
    {
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
    }
    LzmaDec_Construct(&stream->decoder);
    stream->initialised = false;
    return true;
}

void LzmaDecompressor::FreeStreamState(void* state) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->initialised)
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
    QUARN_DELETE(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* input, uint32_t& inputSize, void* output, uint32_t& outputSize, bool isFinal) const
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;

    // The decoder advances its input pointer even by nothing: it must never
    // be null, also when the caller has no input left to give.
    static const Byte kNoInput[1] = {0};
    const Byte* source = input != nullptr ? static_cast<const Byte*>(input) : kNoInput;
    SizeT sourceLeft = input != nullptr ? inputSize : 0;
    uint32_t consumed = 0;
    if (!stream->initialised)
    {
        if (sourceLeft < LZMA_PROPS_SIZE)
            return false;
        if (LzmaDec_Allocate(&stream->decoder, source, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->initialised = true;
        source += LZMA_PROPS_SIZE;
        sourceLeft -= LZMA_PROPS_SIZE;
        consumed = LZMA_PROPS_SIZE;
    }

    Byte* destination = static_cast<Byte*>(output);
    const SizeT capacity = outputSize;
    SizeT produced = 0;
    const ELzmaFinishMode finishMode = isFinal ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    while (produced < capacity)
    {
        SizeT destinationLength = capacity - produced;
        SizeT sourceLength = sourceLeft;
        ELzmaStatus status;
        if (LzmaDec_DecodeToBuf(&stream->decoder, destination + produced, &destinationLength,
                                source, &sourceLength, finishMode, &status) != SZ_OK)
            return false;
        source += sourceLength;
        sourceLeft -= sourceLength;
        consumed += static_cast<uint32_t>(sourceLength);
        produced += destinationLength;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A call that moved nothing would repeat forever.
        if (sourceLength == 0 && destinationLength == 0)
            break;
    }
    inputSize = consumed;
    outputSize = static_cast<uint32_t>(produced);
    return true;
}
