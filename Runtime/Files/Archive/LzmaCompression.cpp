#include "Runtime/Files/Archive/Compression.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstring>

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

// A streamed decode keeps its own dictionary: it starts at the output room
// of the first call (or 64 KiB, when that is less) and doubles whenever the
// decoder reaches its end, up to the size the stream's header names; only
// then does it wrap around as a ring. Until then it holds everything decoded
// so far in one run, so every distance the decoder accepts (never beyond
// what it has produced) lies inside it. A header that claims a 4 GiB
// dictionary therefore costs no more memory than the stream really yields.
const SizeT kFirstDictionarySize = 64 * 1024;

bool AllocateDictionary(CLzmaDec& decoder, SizeT size)
{
    Byte* dictionary = static_cast<Byte*>(LzmaAlloc(nullptr, size));
    if (dictionary == nullptr)
        return false;
    decoder.dic = dictionary;
    decoder.dicBufSize = size;
    return true;
}

// Called when the decoder has filled its dictionary: doubles it while it is
// smaller than the header's size, else starts the next lap of the ring.
bool MakeDictionaryRoom(CLzmaDec& decoder)
{
    const SizeT limit = decoder.prop.dicSize;
    if (decoder.dicBufSize >= limit)
    {
        decoder.dicPos = 0;
        return true;
    }
    const SizeT grown = decoder.dicBufSize > limit / 2 ? limit : decoder.dicBufSize * 2;
    Byte* dictionary = static_cast<Byte*>(LzmaAlloc(nullptr, grown));
    if (dictionary == nullptr)
        return false;
    std::memcpy(dictionary, decoder.dic, decoder.dicPos);
    LzmaFree(nullptr, decoder.dic);
    decoder.dic = dictionary;
    decoder.dicBufSize = grown;
    return true;
}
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
        if (LzmaDec_AllocateProbs(&stream->decoder, source, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
            return false;
        // A final call's room reaches the stream's end: nothing further back
        // than that can be referred to.
        const SizeT room = std::max<SizeT>(outputSize, 1);
        const SizeT first = std::min<SizeT>(stream->decoder.prop.dicSize,
                                            isFinal ? room : std::max(room, kFirstDictionarySize));
        if (!AllocateDictionary(stream->decoder, first))
        {
            LzmaDec_FreeProbs(&stream->decoder, &g_LzmaAllocator);
            return false;
        }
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
    CLzmaDec& decoder = stream->decoder;
    while (produced < capacity)
    {
        if (decoder.dicPos == decoder.dicBufSize && !MakeDictionaryRoom(decoder))
            return false;
        // Decode into the dictionary, at most to its end, then copy out.
        const SizeT start = decoder.dicPos;
        const SizeT wanted = capacity - produced;
        const bool fits = wanted <= decoder.dicBufSize - start;
        SizeT sourceLength = sourceLeft;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToDic(&decoder, fits ? start + wanted : decoder.dicBufSize, source,
                                                &sourceLength, fits ? finishMode : LZMA_FINISH_ANY, &status);
        const SizeT destinationLength = decoder.dicPos - start;
        std::memcpy(destination + produced, decoder.dic + start, destinationLength);
        if (result != SZ_OK)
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
