/*
 * Creates, frees and streams a block of 32-bit texels, with the header and the texels held in two
 * separate allocations. Read and Write use the same layout, so what one writes the other reads
 * back; a size that is not positive is stored as its two integers alone. Failures come back as
 * null or false.
 */
#include "Runtime/GI/Enlighten/GITexelBlock.h"

#include <cstring>
#include <new>

#include "Kits/GI/GeoCore.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
uint32_t* AllocateTexels(uint64_t count)
{
    return static_cast<uint32_t*>(MallocLabeled(static_cast<size_t>(count * 4u), 16, kMemGI,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}
}  // namespace

GITexelBlock* GITexelBlock::Create(int32_t width, int32_t height)
{
    void* memory = MallocLabeled(sizeof(GITexelBlock), 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                 __LINE__);
    if (memory == nullptr)
        return nullptr;
    GITexelBlock* block = new (memory) GITexelBlock();
    block->width = width;
    block->height = height;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32.
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (count > 0)
    {
        block->data = AllocateTexels(static_cast<uint64_t>(count));
        if (block->data == nullptr)
        {
            // Works on the half-built block because data is still null.
            Release(block);
            return nullptr;
        }
        std::memset(block->data, 0, static_cast<size_t>(count) * 4u);
    }
    return block;
}

void GITexelBlock::Release(GITexelBlock* block)
{
    if (block == nullptr)
        return;
    FreeLabeled(block->data, kMemGI);
    block->~GITexelBlock();
    FreeLabeled(block, kMemGI);
}

bool GITexelBlock::Read(Geo::IGeoStream& stream)
{
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    if (stream.Read(&newWidth, sizeof(int32_t), 1) != 1 || stream.Read(&newHeight, sizeof(int32_t), 1) != 1)
        return false;
    width = newWidth;
    height = newHeight;
    const int64_t count = static_cast<int64_t>(newWidth) * static_cast<int64_t>(newHeight);
    // The width is tested as well because two negative sides give a positive product: -4 x -4 =
    // 16.
    if (count <= 0 || newWidth <= 0)
        return true;
    // Dividing the bytes left avoids overflow in count * 4; with 103 bytes left, at most 25 texels
    // pass.
    if (static_cast<uint64_t>(count) > stream.GetBytesLeft() / 4u)
        return false;
    FreeLabeled(data, kMemGI);
    data = AllocateTexels(static_cast<uint64_t>(count));
    if (data == nullptr)
        return false;
    return stream.Read(data, 4, static_cast<size_t>(count)) == static_cast<size_t>(count);
}

bool GITexelBlock::Write(Geo::IGeoStream& stream) const
{
    bool ok = stream.Write(&width, sizeof(int32_t), 1) == 1 && stream.Write(&height, sizeof(int32_t), 1) == 1;
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    if (ok && count > 0 && width > 0)
        ok = data != nullptr && stream.Write(data, 4, static_cast<size_t>(count)) == static_cast<size_t>(count);
    return ok;
}
