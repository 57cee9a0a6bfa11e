/*
 * Serves allocations from one memory range, finding a free block through bitmaps instead of
 * scanning lists. An allocation rounds the request, maps it to a size class, unlists a large
 * enough block, splits off the excess and marks the rest used; a free marks the block, merges it
 * with free neighbours and lists the result. The physical chain of headers and the class lists in
 * Control describe the same free blocks and must agree. A listed block must therefore leave its
 * list before its size changes, because its class is recomputed from that size. The two check
 * functions test these rules, one from the lists and one from the chain.
 */
#include "Runtime/Core/Memory/TLSF.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
    constexpr int kSLIndexCountLog2 = 5;
    constexpr int kSLIndexCount = 1 << kSLIndexCountLog2;
    constexpr int kAlignSizeLog2 = 4;
    constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
    constexpr int kFLIndexMax = 36; // blocks below 64 GB
    constexpr int kFLIndexShift = kSLIndexCountLog2 + kAlignSizeLog2;
    // Works out to 36 - 9 + 1 = 28 levels: level 0 holds sizes below 512, level 1 holds 512 to
    // 1023, and level 27 ends just below 2^36.
    constexpr int kFLIndexCount = kFLIndexMax - kFLIndexShift + 1;
    // Below this size the first level is 0 and the second level is linear in 16-byte steps.
    constexpr size_t kSmallBlockSize = size_t(1) << kFLIndexShift;

    static_assert(kFLIndexCount <= 32, "first-level bitmap is 32 bits");
    static_assert(kSmallBlockSize / kSLIndexCount == kAlignSize, "small classes are one alignment step wide");

    // Payload sizes are multiples of 16, so the low bits of the size field are free to carry
    // flags. kFreeBit describes the block itself, kPrevFreeBit the block physically before it.
    constexpr size_t kFreeBit = 1;
    constexpr size_t kPrevFreeBit = 2;
    constexpr size_t kFlagBits = kFreeBit | kPrevFreeBit;

    // prevPhys and size form the 16-byte header of every block; the free-list
    // links live in the payload and exist only while the block is free.
    struct BlockHeader
    {
        BlockHeader* prevPhys;
        size_t size;
        BlockHeader* nextFree;
        BlockHeader* prevFree;
    };

    constexpr size_t kBlockOverhead = 2 * sizeof(void*);
    // 32 - 16 = 16 bytes, the room the two list links need once the block is freed.
    constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - kBlockOverhead;
    constexpr size_t kBlockSizeMax = size_t(1) << kFLIndexMax;
    // A leading gap must hold a header plus a minimal payload to become a free block.
    constexpr size_t kGapMinimum = sizeof(BlockHeader);

    static_assert(kBlockOverhead == kAlignSize, "headers keep payloads 16-byte aligned");

    struct Control
    {
        // Linking and unlinking write to this block instead of testing for null, so its own links
        // end up with arbitrary values; only its address has meaning.
        BlockHeader nullBlock; // end of every free list
        // Bit fl is set exactly while slBitmap[fl] is nonzero, and bit sl in there exactly while
        // blocks[fl][sl] is not nullBlock.
        uint32_t flBitmap;
        uint32_t slBitmap[kFLIndexCount];
        BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
    };

    constexpr size_t kControlSize = (sizeof(Control) + kAlignSize - 1) & ~(kAlignSize - 1);

    // x must not be zero, for which the builtin is undefined; the same holds for LowestBit.
    inline int FloorLog2(size_t x) { return 63 - __builtin_clzll(static_cast<unsigned long long>(x)); }
    inline int LowestBit(uint32_t x) { return __builtin_ctz(x); }

    // align must be a power of two for the mask to work: AlignUp(100, 16) is 115 & ~15 = 112.
    inline size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
    inline size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
    inline char* AlignPtr(char* p, size_t align)
    {
        return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(p), align));
    }

    inline size_t SizeOf(const BlockHeader* b) { return b->size & ~kFlagBits; }
    // Keeps both flags, so resizing a block does not disturb its own state or what it records
    // about its predecessor.
    inline void SetSize(BlockHeader* b, size_t size) { b->size = size | (b->size & kFlagBits); }
    inline bool IsLast(const BlockHeader* b) { return SizeOf(b) == 0; }
    inline bool IsFree(const BlockHeader* b) { return (b->size & kFreeBit) != 0; }
    inline void SetFreeBit(BlockHeader* b) { b->size |= kFreeBit; }
    inline void ClearFreeBit(BlockHeader* b) { b->size &= ~kFreeBit; }
    inline bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
    inline void SetPrevFreeBit(BlockHeader* b) { b->size |= kPrevFreeBit; }
    inline void ClearPrevFreeBit(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

    inline BlockHeader* FromPtr(const void* p)
    {
        return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kBlockOverhead);
    }
    inline char* ToPtr(BlockHeader* b) { return reinterpret_cast<char*>(b) + kBlockOverhead; }
    // Must not be used on the end sentinel, behind which there is no further header.
    inline BlockHeader* NextPhys(BlockHeader* b) { return reinterpret_cast<BlockHeader*>(ToPtr(b) + SizeOf(b)); }

    // Needed after each change of a block's size, since the successor's back pointer would
    // otherwise name the wrong header.
    inline BlockHeader* LinkNext(BlockHeader* b)
    {
        BlockHeader* next = NextPhys(b);
        next->prevPhys = b;
        return next;
    }

    // The free state is stored twice, in the block and in its successor, so that a later free of
    // the successor can see it without reading this header. Both copies must change together.
    inline void MarkAsFree(BlockHeader* b)
    {
        BlockHeader* next = LinkNext(b);
        SetPrevFreeBit(next);
        SetFreeBit(b);
    }

    inline void MarkAsUsed(BlockHeader* b)
    {
        ClearPrevFreeBit(NextPhys(b));
        ClearFreeBit(b);
    }

    // Gives the class a block of this size is listed in. For 5008, the highest bit is 12, so fl =
    // 12 - 8 = 4, and sl = (5008 >> 7) ^ 32 = 39 ^ 32 = 7.
    void MappingInsert(size_t size, int& fl, int& sl)
    {
        if (size < kSmallBlockSize)
        {
            fl = 0;
            sl = static_cast<int>(size / (kSmallBlockSize / kSLIndexCount));
        }
        else
        {
            int f = FloorLog2(size);
            // The shift leaves the leading one and the five bits below it; the xor drops the
            // leading one, giving 0 to 31.
            sl = static_cast<int>(size >> (f - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
            fl = f - (kFLIndexShift - 1);
        }
    }

    // Rounds up to the next class so that any block of the class found is large enough.
    void MappingSearch(size_t size, int& fl, int& sl)
    {
        // Class 7 of level 4 starts at 4992, too small for 5008. Adding 127 gives 5135, which maps
        // to class 8, starting at 5120. The addition can also carry into the next level: 2032 + 31
        // = 2063 lands in level 3, class 0. Small classes need no rounding, as each holds a single
        // multiple of 16.
        if (size >= kSmallBlockSize)
            size += (size_t(1) << (FloorLog2(size) - kSLIndexCountLog2)) - 1;
        MappingInsert(size, fl, sl);
    }

    // Looks for a list in the given class or a larger one of the same level, then in the lowest
    // populated level above. On success fl and sl are changed to the class actually used, which
    // the caller needs for unlisting.
    BlockHeader* SearchSuitableBlock(Control* c, int& fl, int& sl)
    {
        uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
        if (!slMap)
        {
            // Shifting a 32-bit value by 32 is undefined, hence the range test. The current level
            // is masked out because its larger classes were just found empty.
            uint32_t flMap = (fl + 1 < 32) ? (c->flBitmap & (~0u << (fl + 1))) : 0;
            if (!flMap)
                return nullptr;
            fl = LowestBit(flMap);
            // Cannot be zero here, because the first-level bit is set only while this word has
            // bits.
            slMap = c->slBitmap[fl];
        }
        sl = LowestBit(slMap);
        return c->blocks[fl][sl];
    }

    void RemoveFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
    {
        BlockHeader* prev = b->prevFree;
        BlockHeader* next = b->nextFree;
        next->prevFree = prev;
        prev->nextFree = next;
        // Only the head of a list is referenced from blocks, and only removing the last entry
        // clears bits. The first-level bit goes last, once no class of that level is left.
        if (c->blocks[fl][sl] == b)
        {
            c->blocks[fl][sl] = next;
            if (next == &c->nullBlock)
            {
                c->slBitmap[fl] &= ~(1u << sl);
                if (!c->slBitmap[fl])
                    c->flBitmap &= ~(1u << fl);
            }
        }
    }

    void InsertFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
    {
        BlockHeader* current = c->blocks[fl][sl];
        b->nextFree = current;
        b->prevFree = &c->nullBlock;
        current->prevFree = b;
        c->blocks[fl][sl] = b;
        c->flBitmap |= 1u << fl;
        c->slBitmap[fl] |= 1u << sl;
    }

    void BlockRemove(Control* c, BlockHeader* b)
    {
        int fl, sl;
        MappingInsert(SizeOf(b), fl, sl);
        RemoveFreeBlock(c, b, fl, sl);
    }

    void BlockInsert(Control* c, BlockHeader* b)
    {
        int fl, sl;
        MappingInsert(SizeOf(b), fl, sl);
        InsertFreeBlock(c, b, fl, sl);
    }

    // The remainder must hold a header and 16 payload bytes. A block of 144 can be cut to 112,
    // leaving exactly 16; a block of 128 stays whole and the caller gets the surplus.
    inline bool CanSplit(const BlockHeader* b, size_t size) { return SizeOf(b) >= sizeof(BlockHeader) + size; }

    // Cuts b to size payload bytes; the remainder becomes a free block (not listed).
    BlockHeader* Split(BlockHeader* b, size_t size)
    {
        BlockHeader* remaining = reinterpret_cast<BlockHeader*>(ToPtr(b) + size);
        // Must be read before SetSize shrinks b. Cutting 464 to 112 leaves 464 - 128 = 336.
        size_t remainingSize = SizeOf(b) - (size + kBlockOverhead);
        // Starts with both flags clear. MarkAsFree sets the free bit, but the caller must set or
        // clear the previous-free bit, since only it knows the state of b.
        remaining->size = remainingSize;
        remaining->prevPhys = b;
        SetSize(b, size);
        MarkAsFree(remaining);
        return remaining;
    }

    // b must directly follow prev and be unlisted. Its header turns into payload, hence the extra
    // 16 bytes, and only the flags of prev survive.
    BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b)
    {
        SetSize(prev, SizeOf(prev) + SizeOf(b) + kBlockOverhead);
        LinkNext(prev);
        return prev;
    }

    BlockHeader* MergePrev(Control* c, BlockHeader* b)
    {
        // The first block of the pool has this flag clear, so its null prevPhys is not followed.
        if (IsPrevFree(b))
        {
            BlockHeader* prev = b->prevPhys;
            BlockRemove(c, prev);
            b = Absorb(prev, b);
        }
        return b;
    }

    BlockHeader* MergeNext(Control* c, BlockHeader* b)
    {
        BlockHeader* next = NextPhys(b);
        // The sentinel is marked used, which stops merging at the end of the pool.
        if (IsFree(next))
        {
            BlockRemove(c, next);
            b = Absorb(b, next);
        }
        return b;
    }

    // b is free and unlisted; give back what exceeds size.
    void TrimFree(Control* c, BlockHeader* b, size_t size)
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            // b still counts as free here; MarkAsUsed clears this flag again when PrepareUsed
            // finishes.
            SetPrevFreeBit(remaining);
            BlockInsert(c, remaining);
        }
    }

    // b is in use; give back what exceeds size, merged with a free successor.
    void TrimUsed(Control* c, BlockHeader* b, size_t size)
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            ClearPrevFreeBit(remaining);
            // Shrinking in front of a free block would otherwise leave two adjacent free blocks,
            // which tlsf_check reports.
            remaining = MergeNext(c, remaining);
            BlockInsert(c, remaining);
        }
    }

    // b is free and unlisted; list the first gap bytes (header included) as a
    // free block and return the block that starts after them.
    BlockHeader* TrimFreeLeading(Control* c, BlockHeader* b, size_t gap)
    {
        BlockHeader* remaining = b;
        if (CanSplit(b, gap - kBlockOverhead))
        {
            // The new header takes the last 16 bytes of the gap, so the payload behind it starts
            // exactly gap bytes after the old one. A gap of 80 leaves a free block of 64 in front.
            remaining = Split(b, gap - kBlockOverhead);
            SetPrevFreeBit(remaining);
            BlockInsert(c, b);
        }
        return remaining;
    }

    // The block returned is unlisted but still flagged free, so PrepareUsed has to follow.
    BlockHeader* LocateFree(Control* c, size_t size)
    {
        if (!size)
            return nullptr;
        int fl, sl;
        MappingSearch(size, fl, sl);
        // Rounding up a size just below 2^36 yields level 28, one past the end of the tables.
        if (fl >= kFLIndexCount)
            return nullptr;
        BlockHeader* b = SearchSuitableBlock(c, fl, sl);
        if (b)
            RemoveFreeBlock(c, b, fl, sl);
        return b;
    }

    void* PrepareUsed(Control* c, BlockHeader* b, size_t size)
    {
        if (!b)
            return nullptr;
        // Trimming comes first, so that MarkAsUsed clears the flag in the block that finally
        // follows b.
        TrimFree(c, b, size);
        MarkAsUsed(b);
        return ToPtr(b);
    }

    size_t AdjustRequestSize(size_t size, size_t align)
    {
        // Tested before rounding, so AlignUp cannot wrap around. Zero stands for a request that
        // cannot be served and makes LocateFree return null.
        if (!size || size >= kBlockSizeMax)
            return 0;
        size_t aligned = AlignUp(size, align);
        if (aligned >= kBlockSizeMax)
            return 0;
        return std::max(aligned, kBlockSizeMin);
    }
}

size_t tlsf_size() { return kControlSize; }
size_t tlsf_pool_overhead() { return 2 * kBlockOverhead; }
size_t tlsf_alloc_overhead() { return kBlockOverhead; }
size_t tlsf_block_size_max() { return kBlockSizeMax; }

tlsf_t tlsf_create_with_pool(void* mem, size_t bytes)
{
    if (!mem || (reinterpret_cast<uintptr_t>(mem) & (kAlignSize - 1)))
        return nullptr;
    // Guarantees that the subtractions below do not wrap.
    if (bytes < kControlSize + tlsf_pool_overhead() + kBlockSizeMin)
        return nullptr;
    size_t poolBytes = AlignDown(bytes - kControlSize, kAlignSize);
    size_t blockSize = poolBytes - tlsf_pool_overhead();
    // The upper bound keeps the first block's level inside the tables.
    if (blockSize < kBlockSizeMin || blockSize >= kBlockSizeMax)
        return nullptr;

    Control* c = new (mem) Control;
    c->nullBlock.prevPhys = nullptr;
    c->nullBlock.size = 0;
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->flBitmap = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    }

    // One free block spanning the pool, then a zero-sized used sentinel.
    BlockHeader* block = reinterpret_cast<BlockHeader*>(static_cast<char*>(mem) + kControlSize);
    block->prevPhys = nullptr;
    block->size = blockSize;
    SetFreeBit(block);
    ClearPrevFreeBit(block);
    BlockInsert(c, block);

    BlockHeader* sentinel = LinkNext(block);
    // Writes the whole word before the flags are touched, as the memory is uninitialised. The
    // sentinel consists of a header only, so it must not enter a list, where its links would lie
    // beyond the pool.
    sentinel->size = 0;
    ClearFreeBit(sentinel);
    SetPrevFreeBit(sentinel);
    return c;
}

void tlsf_destroy(tlsf_t)
{
}

pool_t tlsf_get_pool(tlsf_t tlsf)
{
    // This is the address of the first block's header, not of a payload; tlsf_check_pool and
    // tlsf_walk_pool start from it.
    return static_cast<char*>(tlsf) + kControlSize;
}

void* tlsf_malloc(tlsf_t tlsf, size_t bytes)
{
    Control* c = static_cast<Control*>(tlsf);
    // 100 bytes become 112. Zero or oversized requests become 0 and pass through both helpers as
    // null.
    size_t adjust = AdjustRequestSize(bytes, kAlignSize);
    return PrepareUsed(c, LocateFree(c, adjust), adjust);
}

void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t bytes)
{
    Control* c = static_cast<Control*>(tlsf);
    if (alignment <= kAlignSize)
        return tlsf_malloc(tlsf, bytes);
    if (alignment >= kBlockSizeMax)
        return nullptr;
    size_t adjust = AdjustRequestSize(bytes, kAlignSize);
    if (!adjust)
        return nullptr;
    // Room for the worst gap: the alignment plus a minimal free block in front.
    size_t sizeWithGap = AdjustRequestSize(adjust + alignment + kGapMinimum, alignment);
    BlockHeader* block = LocateFree(c, sizeWithGap);
    if (!block)
        return nullptr;

    char* ptr = ToPtr(block);
    char* aligned = AlignPtr(ptr, alignment);
    size_t gap = static_cast<size_t>(aligned - ptr);
    // A gap of 16 has no room for a free block, so the payload moves on by one more alignment.
    // With alignment 64 and 100 bytes, 256 are searched for; a gap of 16 grows to 80, and 80 + 112
    // = 192 still fits.
    if (gap && gap < kGapMinimum)
    {
        size_t offset = std::max(kGapMinimum - gap, alignment);
        aligned = AlignPtr(aligned + offset, alignment);
        gap = static_cast<size_t>(aligned - ptr);
    }
    if (gap)
        block = TrimFreeLeading(c, block, gap);
    return PrepareUsed(c, block, adjust);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Control* c = static_cast<Control*>(tlsf);
    BlockHeader* block = FromPtr(ptr);
    // Comes before the merges, because absorbing this block into its predecessor keeps only the
    // predecessor's flags, while the successor must already know that a free block precedes it.
    MarkAsFree(block);
    block = MergePrev(c, block);
    block = MergeNext(c, block);
    // Listed only now, as the class depends on the merged size.
    BlockInsert(c, block);
}

void* tlsf_realloc_aligned(tlsf_t tlsf, void* ptr, size_t alignment, size_t bytes)
{
    Control* c = static_cast<Control*>(tlsf);
    if (ptr && bytes == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (!ptr)
        return tlsf_memalign(tlsf, alignment, bytes);

    BlockHeader* block = FromPtr(ptr);
    BlockHeader* next = NextPhys(block);
    size_t current = SizeOf(block);
    // What the block would hold after absorbing its successor, whose header is gained too.
    size_t combined = current + SizeOf(next) + kBlockOverhead;
    size_t adjust = AdjustRequestSize(bytes, kAlignSize);
    if (!adjust)
        return nullptr;

    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    // A misaligned pointer forces a move even when shrinking.
    if (!aligned || (adjust > current && (!IsFree(next) || adjust > combined)))
    {
        void* p = tlsf_memalign(tlsf, alignment, bytes);
        if (p)
        {
            // The old block is released only after the copy, so a move needs room for both at
            // once. current is the block's capacity and may exceed what was requested.
            std::memcpy(p, ptr, std::min(current, bytes));
            tlsf_free(tlsf, ptr);
        }
        return p;
    }

    if (adjust > current)
    {
        MergeNext(c, block);
        // The block behind the absorbed one still records a free predecessor; this clears it.
        // TrimUsed then returns the part of the absorbed space that is not needed.
        MarkAsUsed(block);
    }
    TrimUsed(c, block, adjust);
    return ptr;
}

size_t tlsf_block_size(const void* ptr)
{
    return ptr ? SizeOf(FromPtr(ptr)) : 0;
}

int tlsf_check(tlsf_t tlsf)
{
    Control* c = static_cast<Control*>(tlsf);
    int faults = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        for (int j = 0; j < kSLIndexCount; ++j)
        {
            bool flBit = (c->flBitmap >> i) & 1u;
            uint32_t slList = c->slBitmap[i];
            bool slBit = (slList >> j) & 1u;
            BlockHeader* block = c->blocks[i][j];

            // Does not depend on j, so one such mismatch adds 32 to the count.
            if (!flBit && slList)
                ++faults; // second level populated under an empty first-level entry
            if (!slBit)
            {
                if (block != &c->nullBlock)
                    ++faults; // list present without its bit
                continue;
            }
            if (!flBit)
                ++faults;
            if (block == &c->nullBlock)
                ++faults; // bit set for an empty list

            while (block != &c->nullBlock)
            {
                if (!IsFree(block))
                    ++faults;
                if (IsPrevFree(block))
                    ++faults; // two adjacent free blocks were not merged
                BlockHeader* next = NextPhys(block);
                if (IsFree(next))
                    ++faults;
                if (!IsPrevFree(next))
                    ++faults;
                if (next->prevPhys != block)
                    ++faults;
                if (SizeOf(block) < kBlockSizeMin)
                    ++faults;
                int fl, sl;
                MappingInsert(SizeOf(block), fl, sl);
                if (fl != i || sl != j)
                    ++faults; // listed in the wrong class
                if (block->nextFree->prevFree != block && block->nextFree != &c->nullBlock)
                    ++faults;
                block = block->nextFree;
            }
        }
    }
    return faults;
}

int tlsf_check_pool(pool_t pool)
{
    int faults = 0;
    BlockHeader* block = static_cast<BlockHeader*>(pool);
    BlockHeader* prev = nullptr;
    bool prevFree = false;
    if (block->prevPhys != nullptr)
        ++faults;
    while (true)
    {
        // Runs before the end test, so the sentinel's flag and back pointer are checked as well.
        // The initial false demands a clear flag in the first block.
        if (IsPrevFree(block) != prevFree)
            ++faults;
        if (prev && block->prevPhys != prev)
            ++faults;
        if (IsLast(block))
        {
            if (IsFree(block))
                ++faults;
            break;
        }
        if (prevFree && IsFree(block))
            ++faults; // unmerged neighbours
        if (SizeOf(block) % kAlignSize)
            ++faults;
        prevFree = IsFree(block);
        prev = block;
        block = NextPhys(block);
    }
    return faults;
}

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user)
{
    BlockHeader* block = static_cast<BlockHeader*>(pool);
    while (block && !IsLast(block))
    {
        walker(ToPtr(block), SizeOf(block), !IsFree(block), user);
        // The size is read again after the callback, so walker must leave the headers intact.
        block = NextPhys(block);
    }
}
