/*
 * Translates engine format numbers into Metal pixel formats and hands out the small records that
 * stand for textures. The format functions are pure table look-ups in which pixel format 0 means
 * there is no match. Records come from a chain of fixed-size blocks, each with its own free list
 * threaded through its unused records, so taking and returning one needs no heap call unless every
 * block is full. One pool serves the process and is reached through an accessor that makes it on
 * demand. Records are found again by texture ID through the separate ID map, not through the pool.
 */
#include "Runtime/GfxDevice/metal/TextureMetal.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

#include <cstring>

// The second value is the format the pixel data must be in for upload, which can differ from the
// one asked for: formats 3, 4, 5 and 8 share one pixel format and all upload as 4, and format 2
// uploads as 13. The sRGB flag changes the result only in the cases that choose between two
// numbers; elsewhere it is ignored.
MetalTextureFormat TextureFormatToMetal(int format, bool sRGB)
{
    switch (format)
    {
        case 1: return {1, 1};
        case 2:
        case 13: return {42, 13};
        case 3:
        case 4:
        case 5:
        case 8: return {sRGB ? 71u : 70u, 4};
        case 6:
        case 20: return {125, format};
        case 7: return {40, 7};
        case 9: return {20, 9};
        case 14: return {sRGB ? 81u : 80u, 14};
        case 15: return {25, 15};
        case 16: return {65, 16};
        case 17: return {115, 17};
        case 18: return {55, 18};
        case 19: return {105, 19};
        case 30: return {sRGB ? 161u : 160u, 30};
        case 31: return {sRGB ? 165u : 164u, 31};
        case 32: return {sRGB ? 163u : 162u, 32};
        case 33: return {sRGB ? 167u : 166u, 33};
        case 41: return {170, 41};
        case 42: return {172, 42};
        case 43: return {174, 43};
        case 44: return {176, 44};
        case 45: return {sRGB ? 181u : 180u, 45};
        case 46: return {sRGB ? 183u : 182u, 46};
        case 47: return {sRGB ? 179u : 178u, 47};
        default: break;
    }
    if (format >= 48 && format <= 59)
    {
        static const uint32_t kLinear[6] = {204, 206, 208, 212, 216, 218};
        static const uint32_t kSRGB[6] = {186, 188, 190, 194, 198, 200};
        // The twelve formats are two runs of six with the same block sizes, so 48 and 54 give the
        // same pixel format. Format 55 gives (55 - 48) % 6 = 1, which is 206 linear or 188 sRGB;
        // the upload format stays 55.
        const int block = (format - 48) % 6;
        return {sRGB ? kSRGB[block] : kLinear[block], format};
    }
    // Formats without a Metal counterpart, such as 10 to 12, keep their own number as upload
    // format beside pixel format 0.
    return {0, format};
}

bool IsCompressedFormatMetal(int format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsPVRTCFormatMetal(int format) { return format >= 30 && format <= 33; }

uint32_t RenderTextureFormatToMetal(int format, bool sRGB)
{
    // Indexed by the render texture format, 0 to 22; the zero entries at 1, 3, 10 and 21 are
    // formats with no match.
    static const uint32_t kLinear[23] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125,
                                         105, 65, 55, 25, 10, 123, 103, 53, 80, 0, 92};
    if (format < 0 || format > 22)
        return 0;
    // Only four formats have an sRGB twin. The others fall through to the linear table even when
    // sRGB is asked for, so format 2 gives 115 either way.
    if (sRGB)
    {
        switch (format)
        {
            case 0: return 81;
            case 7: return 71;
            case 16: return 11;
            case 20: return 81;
            default: break;
        }
    }
    return kLinear[format];
}

// ---------------------------------------------------------------------------
// The record pool

struct TextureRecordPoolMetal::Block
{
    // While a record is free, its first byte holds the index of the next free record in the block;
    // once allocated, all 16 bytes belong to the caller.
    TextureRecordMetal records[kRecordsPerBlock];
    Block* next;
    uint8_t head;
    uint8_t freeCount;
};
// 255 records of 16 bytes take 4080, which leaves 16 for the link and the two counters. With 255
// records, indices and the free count also fit in a uint8_t.
static_assert(sizeof(TextureRecordMetal) * TextureRecordPoolMetal::kRecordsPerBlock + 16 <=
                  TextureRecordPoolMetal::kBlockBytes,
              "a pool block fits 4096 bytes");

TextureRecordPoolMetal::TextureRecordPoolMetal() { m_First = m_Allocation = m_Release = NewBlock(); }

TextureRecordPoolMetal::~TextureRecordPoolMetal()
{
    Block* block = m_First;
    while (block != nullptr)
    {
        Block* next = block->next;
        QUARN_FREE(kMemGfxDevice, block);
        block = next;
    }
}

TextureRecordPoolMetal::Block* TextureRecordPoolMetal::NewBlock()
{
    Block* block = static_cast<Block*>(QUARN_MALLOC_ALIGNED(kMemGfxDevice, kBlockBytes, 16));
    std::memset(block, 0, kBlockBytes);
    // Chains each record to its successor. The last one stores 255, which is no valid index, but
    // it is not followed because freeCount reaches 0 first.
    for (int i = 0; i < kRecordsPerBlock; ++i)
        reinterpret_cast<uint8_t*>(&block->records[i])[0] = (uint8_t)(i + 1);
    block->head = 0;
    block->freeCount = kRecordsPerBlock;
    block->next = nullptr;
    return block;
}

TextureRecordMetal* TextureRecordPoolMetal::Allocate()
{
    Block* block = m_Allocation;
    if (block == nullptr || block->freeCount == 0)
    {
        // The cached block is full, so the search restarts at the first block and reuses space
        // released earlier before the chain grows. The last full block is remembered so that a new
        // one can be appended to it.
        block = m_First;
        Block* last = nullptr;
        while (block != nullptr && block->freeCount == 0)
        {
            last = block;
            block = block->next;
        }
        if (block == nullptr)
        {
            block = NewBlock();
            if (last != nullptr)
                last->next = block;
            else
                m_First = block;
        }
        m_Allocation = block;
    }
    const uint8_t index = block->head;
    TextureRecordMetal* record = &block->records[index];
    // The link must be read before the memset below wipes it.
    block->head = reinterpret_cast<uint8_t*>(record)[0];
    block->freeCount -= 1;
    std::memset(record, 0, sizeof(*record));
    return record;
}

void TextureRecordPoolMetal::Release(TextureRecordMetal* record)
{
    if (record == nullptr)
        return;
    auto holds = [record](const Block* block) {
        return record >= &block->records[0] && record < &block->records[kRecordsPerBlock];
    };
    // Tries the block of the previous release first, then walks the chain. A pointer that lies in
    // no block is ignored.
    Block* block = m_Release != nullptr && holds(m_Release) ? m_Release : nullptr;
    for (Block* search = m_First; block == nullptr && search != nullptr; search = search->next)
        if (holds(search))
            block = search;
    if (block == nullptr)
        return;
    m_Release = block;
    const uint8_t index = (uint8_t)(record - &block->records[0]);
    // The record is cleared before the link is written into its first byte. It becomes the new
    // head, so the next allocation from this block returns it first.
    std::memset(record, 0, sizeof(*record));
    reinterpret_cast<uint8_t*>(record)[0] = block->head;
    block->head = index;
    block->freeCount += 1;
}

int TextureRecordPoolMetal::GetBlockCount() const
{
    int count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

int TextureRecordPoolMetal::GetFreeCount() const
{
    int count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        count += block->freeCount;
    return count;
}

namespace
{
TextureRecordPoolMetal* s_Pool = nullptr;
}

void CreateTextureRecordPoolMetal()
{
    if (s_Pool == nullptr)
        s_Pool = QUARN_NEW(TextureRecordPoolMetal, kMemGfxDevice)();
}

void DestroyTextureRecordPoolMetal()
{
    QUARN_DELETE(s_Pool, kMemGfxDevice);
    // Clearing the pointer lets a later accessor call make a new pool; records from the old one
    // are gone with its blocks.
    s_Pool = nullptr;
}

TextureRecordPoolMetal& GetTextureRecordPoolMetal()
{
    CreateTextureRecordPoolMetal();
    return *s_Pool;
}

TextureRecordMetal* FindTextureRecordMetal(uint32_t textureId)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || textureId == 0)
        return nullptr;
    // The map's entry is cast without a check, so an ID looked up here must have been stored with
    // a texture record.
    return static_cast<TextureRecordMetal*>(map->Lookup(textureId));
}
