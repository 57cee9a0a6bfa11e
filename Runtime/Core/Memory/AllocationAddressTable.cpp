/*
 * Walks from an address to its bit: the upper 32 bits pick a root table from the region list, and
 * the low 32 bits index the levels below it. Inserting creates what is missing on that path, while
 * removing and looking up only follow it. Exclusive inserts and removes use relaxed atomics, since
 * the owner serialises them, and count blocks to know when a table is empty. Concurrent ones
 * publish tables and bits with release, read them with acquire, and free only a table that lost a
 * creation race.
 */
#include "Runtime/Core/Memory/AllocationAddressTable.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstring>

// Tables are zeroed memory from calloc: an all-zero std::atomic of an integer
// or pointer is that value, so the tables are usable as allocated.
namespace
{
    // 16 words of 32 bits make 512 granules of 16 bytes, so one leaf covers 8 KB.
    struct LeafTable
    {
        std::atomic<uint32_t> bits[16]; // word = address bits 9-12, bit = address bits 4-8
        // Blocks recorded beneath this table, not child tables; the upper levels count the same
        // way. Concurrent mode leaves it at 0.
        uint64_t count;
    };

    // 32 leaves of 8 KB cover 256 KB.
    struct ThirdTable
    {
        std::atomic<LeafTable*> leaves[32]; // address bits 13-17
        uint64_t count;
    };

    // 128 third tables of 256 KB cover 32 MB.
    struct SecondTable
    {
        std::atomic<ThirdTable*> thirds[128]; // address bits 18-24
        uint64_t count;
    };

    // Example: 0x12345670 splits into root 9, second 13, third 2, word 11 and bit 7. The five
    // fields take 7, 7, 5, 4 and 5 bits, which with the 4 ignored low bits make 32.
    inline uint32_t RootIndex(uint32_t a) { return (a >> 25) & 127; }
    inline uint32_t SecondIndex(uint32_t a) { return (a >> 18) & 127; }
    inline uint32_t ThirdIndex(uint32_t a) { return (a >> 13) & 31; }
    inline uint32_t WordIndex(uint32_t a) { return (a >> 9) & 15; }
    inline uint32_t BitIndex(uint32_t a) { return (a >> 4) & 31; }

    template<class T>
    T* NewTable(std::atomic<size_t>& tableBytes)
    {
        T* t = static_cast<T*>(LowLevelAllocator::Calloc(1, sizeof(T)));
        // A failed allocation is not counted, and the caller gets the null.
        if (t)
            tableBytes.fetch_add(sizeof(T), std::memory_order_relaxed);
        return t;
    }

    template<class T>
    void DeleteTable(T* t, std::atomic<size_t>& tableBytes)
    {
        // Frees this table alone; child tables must already be gone or they would be lost. T must
        // be the type the table was created as, since its size is taken off the total.
        LowLevelAllocator::Free(t);
        tableBytes.fetch_sub(sizeof(T), std::memory_order_relaxed);
    }

    // An emptied table is all zeros again. Keeping one per level spares the
    // allocate/free churn of a heap that repeatedly frees its only block in a
    // range and allocates the next one there.
    template<class T>
    T* TakeSpare(void*& spare, std::atomic<size_t>& tableBytes)
    {
        if (T* t = static_cast<T*>(spare))
        {
            // The byte total stays as it is, because a spare was never subtracted from it.
            spare = nullptr;
            return t;
        }
        return NewTable<T>(tableBytes);
    }

    template<class T>
    void ReleaseTable(T* t, void*& spare, std::atomic<size_t>& tableBytes)
    {
        // t must be all zeros by now, as TakeSpare hands it out again without clearing it.
        if (!spare)
            spare = t;
        else
            DeleteTable(t, tableBytes);
    }

    // Concurrent mode: the child at slot, created when missing. Two threads may
    // race to create it; the loser frees its copy and takes the winner's.
    template<class T>
    T* ChildOrCreate(std::atomic<T*>& slot, std::atomic<size_t>& tableBytes)
    {
        // Acquire pairs with the exchange below, so a thread that sees the pointer also sees the
        // table's zeroed contents.
        T* child = slot.load(std::memory_order_acquire);
        if (child)
            return child;
        T* created = NewTable<T>(tableBytes);
        if (!created)
            return nullptr;
        // child is null here and serves as the expected value. On failure the exchange writes the
        // winner's pointer into it, which is what the last line returns.
        if (slot.compare_exchange_strong(child, created, std::memory_order_acq_rel, std::memory_order_acquire))
            return created;
        DeleteTable(created, tableBytes);
        return child;
    }
}

// Top level of one 4 GB region: 128 second tables of 32 MB. Its count is kept in exclusive mode
// but never triggers a release; only Clear() frees a root.
struct AllocationAddressTable::RootTable
{
    std::atomic<SecondTable*> seconds[128]; // address bits 25-31
    uint64_t count;
};

AllocationAddressTable::AllocationAddressTable(bool concurrent)
    : m_Concurrent(concurrent)
{
}

AllocationAddressTable::~AllocationAddressTable()
{
    Clear();
}

// Maps an index to its inline entry or its slot in the chunk list. Index 25 becomes 21 after the
// four inline entries, then skips one chunk of 16 and lands on slot 5 of the second. The chunk
// that holds the index must already be linked.
AllocationAddressTable::Region* AllocationAddressTable::RegionAt(size_t index) const
{
    if (index < kInlineRegions)
        return const_cast<Region*>(&m_InlineRegions[index]);
    index -= kInlineRegions;
    RegionChunk* chunk = m_Chunks;
    while (index >= kRegionsPerChunk)
    {
        chunk = chunk->next;
        index -= kRegionsPerChunk;
    }
    return &chunk->regions[index];
}

// Regions are published by raising the count (release) after the entry is
// written, and entries never move, so readers scan without a lock.
AllocationAddressTable::RootTable* AllocationAddressTable::FindRoot(uint32_t upperBits) const
{
    size_t count = m_RegionCount.load(std::memory_order_acquire);
    // Entries past the published count may be half written by another thread, so the scan stops at
    // the count.
    size_t inlineCount = count < kInlineRegions ? count : kInlineRegions;
    for (size_t i = 0; i < inlineCount; ++i)
        if (m_InlineRegions[i].upperBits == upperBits)
            return m_InlineRegions[i].root;
    count -= inlineCount;
    // Links are read only as far as the published count reaches.
    const RegionChunk* chunk = count != 0 ? m_Chunks : nullptr;
    while (count != 0)
    {
        size_t n = count < kRegionsPerChunk ? count : kRegionsPerChunk;
        for (size_t i = 0; i < n; ++i)
            if (chunk->regions[i].upperBits == upperBits)
                return chunk->regions[i].root;
        count -= n;
        if (count != 0)
            chunk = chunk->next;
    }
    return nullptr;
}

// Looks without the lock first, since a region is added once and then found on each later insert.
// Null means a chunk or root could not be allocated, and the region count is unchanged.
AllocationAddressTable::RootTable* AllocationAddressTable::FindOrAddRoot(uint32_t upperBits)
{
    if (RootTable* root = FindRoot(upperBits))
        return root;
    MutexLock lock(m_RegionMutex);
    if (RootTable* root = FindRoot(upperBits)) // added by another thread meanwhile
        return root;
    // Relaxed is enough: the count is raised only under this mutex.
    size_t count = m_RegionCount.load(std::memory_order_relaxed);
    // True at counts 4, 20, 36 and so on, when the inline entries or the last chunk are full.
    if (count >= kInlineRegions && (count - kInlineRegions) % kRegionsPerChunk == 0)
    {
        RegionChunk* chunk = static_cast<RegionChunk*>(LowLevelAllocator::Calloc(1, sizeof(RegionChunk)));
        if (!chunk)
            return nullptr;
        AddTableBytes(sizeof(RegionChunk));
        // Appending at the tail keeps the existing indices valid; RegionAt relies on chunks being
        // in order.
        RegionChunk** link = &m_Chunks;
        while (*link)
            link = &(*link)->next;
        *link = chunk;
    }
    RootTable* root = NewTable<RootTable>(m_TableBytes);
    if (!root)
        return nullptr;
    // The new entry lies just past the published count, so no reader looks at it while it is
    // filled in.
    Region* region = RegionAt(count);
    region->upperBits = upperBits;
    region->root = root;
    m_RegionCount.store(count + 1, std::memory_order_release);
    return root;
}

// Bits 0-3 are dropped without a check, so p must be a block start on a 16-byte boundary.
// Inserting an address twice succeeds and changes nothing.
bool AllocationAddressTable::Insert(const void* p)
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    RootTable* root = FindOrAddRoot(static_cast<uint32_t>(address >> 32));
    if (!root)
        return false;
    uint32_t a = static_cast<uint32_t>(address);
    return m_Concurrent ? InsertConcurrent(root, a) : InsertExclusive(root, a);
}

// Each step keeps or creates one level. When a lower level fails, the tables made above it stay
// linked, empty, for a later insert to use.
std::atomic<uint32_t>* AllocationAddressTable::ConcurrentLeafBits(RootTable* root, uint32_t a)
{
    SecondTable* second = ChildOrCreate(root->seconds[RootIndex(a)], m_TableBytes);
    if (!second)
        return nullptr;
    ThirdTable* third = ChildOrCreate(second->thirds[SecondIndex(a)], m_TableBytes);
    if (!third)
        return nullptr;
    LeafTable* leaf = ChildOrCreate(third->leaves[ThirdIndex(a)], m_TableBytes);
    if (!leaf)
        return nullptr;
    return leaf->bits;
}

bool AllocationAddressTable::InsertConcurrent(RootTable* root, uint32_t a)
{
    std::atomic<uint32_t>* bits = ConcurrentLeafBits(root, a);
    if (!bits)
        return false;
    // Atomic because other threads may change neighbouring bits in the same word. Release pairs
    // with the acquire in the lookups: whoever sees the bit sees what was written before the
    // insert.
    bits[WordIndex(a)].fetch_or(1u << BitIndex(a), std::memory_order_release);
    return true;
}

bool AllocationAddressTable::InsertAndHint(const void* p, LeafHint& hint)
{
    // Here a leaf can be released when its last block goes, so a hint could outlive it; none is
    // ever filled in.
    if (!m_Concurrent)
        return Insert(p);
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    RootTable* root = FindOrAddRoot(static_cast<uint32_t>(address >> 32));
    if (!root)
        return false;
    uint32_t a = static_cast<uint32_t>(address);
    std::atomic<uint32_t>* bits = ConcurrentLeafBits(root, a);
    if (!bits)
        return false;
    bits[WordIndex(a)].fetch_or(1u << BitIndex(a), std::memory_order_release);
    // Leaves stay where they are in this mode: the hint stays good.
    hint.key = address >> 13;
    // The key comes from the full 64-bit address, so the same low bits in another region do not
    // match.
    hint.leaf = bits;
    return true;
}

// Finds or creates the three levels under the root, then sets the bit and raises the counts.
// Tables made by a call that fails are taken out again.
bool AllocationAddressTable::InsertExclusive(RootTable* root, uint32_t a)
{
    // Create missing levels first so that a failure leaves the counts untouched.
    std::atomic<SecondTable*>& secondSlot = root->seconds[RootIndex(a)];
    SecondTable* second = secondSlot.load(std::memory_order_relaxed);
    bool newSecond = false, newThird = false;
    if (!second)
    {
        if (!(second = TakeSpare<SecondTable>(m_Spares[0], m_TableBytes)))
            return false;
        secondSlot.store(second, std::memory_order_relaxed);
        newSecond = true;
    }
    std::atomic<ThirdTable*>& thirdSlot = second->thirds[SecondIndex(a)];
    ThirdTable* third = thirdSlot.load(std::memory_order_relaxed);
    if (!third)
    {
        if (!(third = TakeSpare<ThirdTable>(m_Spares[1], m_TableBytes)))
        {
            // Only a table made by this call is undone; an older one holds other blocks. The new
            // one is still all zeros, so it may become the spare.
            if (newSecond)
            {
                ReleaseTable(second, m_Spares[0], m_TableBytes);
                secondSlot.store(nullptr, std::memory_order_relaxed);
            }
            return false;
        }
        thirdSlot.store(third, std::memory_order_relaxed);
        newThird = true;
    }
    std::atomic<LeafTable*>& leafSlot = third->leaves[ThirdIndex(a)];
    LeafTable* leaf = leafSlot.load(std::memory_order_relaxed);
    if (!leaf)
    {
        if (!(leaf = TakeSpare<LeafTable>(m_Spares[2], m_TableBytes)))
        {
            if (newThird)
            {
                ReleaseTable(third, m_Spares[1], m_TableBytes);
                thirdSlot.store(nullptr, std::memory_order_relaxed);
            }
            // The third table's slot lies inside second, so it is cleared above before second is
            // given up.
            if (newSecond)
            {
                ReleaseTable(second, m_Spares[0], m_TableBytes);
                secondSlot.store(nullptr, std::memory_order_relaxed);
            }
            return false;
        }
        leafSlot.store(leaf, std::memory_order_relaxed);
    }

    uint32_t mask = 1u << BitIndex(a);
    std::atomic<uint32_t>& word = leaf->bits[WordIndex(a)];
    uint32_t value = word.load(std::memory_order_relaxed);
    if (value & mask)
        return true; // already recorded; counts stay exact
    word.store(value | mask, std::memory_order_relaxed);
    // Each new block adds one at all four levels, so a count of zero means that the whole subtree
    // is empty.
    ++leaf->count;
    ++third->count;
    ++second->count;
    ++root->count;
    return true;
}

// Uses FindRoot, so removing an unknown address creates nothing.
bool AllocationAddressTable::Remove(const void* p)
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    RootTable* root = FindRoot(static_cast<uint32_t>(address >> 32));
    if (!root)
        return false;
    uint32_t a = static_cast<uint32_t>(address);
    if (!m_Concurrent)
        return RemoveExclusive(root, a);
    SecondTable* second = root->seconds[RootIndex(a)].load(std::memory_order_acquire);
    if (!second)
        return false;
    ThirdTable* third = second->thirds[SecondIndex(a)].load(std::memory_order_acquire);
    if (!third)
        return false;
    LeafTable* leaf = third->leaves[ThirdIndex(a)].load(std::memory_order_acquire);
    if (!leaf)
        return false;
    uint32_t mask = 1u << BitIndex(a);
    // fetch_and returns the old word, so when two threads remove the same address only one of them
    // gets true.
    return (leaf->bits[WordIndex(a)].fetch_and(~mask, std::memory_order_acq_rel) & mask) != 0;
}

// Clears the bit, then takes the block off the count at each level and unlinks the tables that
// reach zero.
bool AllocationAddressTable::RemoveExclusive(RootTable* root, uint32_t a)
{
    std::atomic<SecondTable*>& secondSlot = root->seconds[RootIndex(a)];
    SecondTable* second = secondSlot.load(std::memory_order_relaxed);
    if (!second)
        return false;
    std::atomic<ThirdTable*>& thirdSlot = second->thirds[SecondIndex(a)];
    ThirdTable* third = thirdSlot.load(std::memory_order_relaxed);
    if (!third)
        return false;
    std::atomic<LeafTable*>& leafSlot = third->leaves[ThirdIndex(a)];
    LeafTable* leaf = leafSlot.load(std::memory_order_relaxed);
    if (!leaf)
        return false;
    uint32_t mask = 1u << BitIndex(a);
    std::atomic<uint32_t>& word = leaf->bits[WordIndex(a)];
    uint32_t value = word.load(std::memory_order_relaxed);
    // Leaving before the counts change keeps a repeated remove from lowering them twice.
    if (!(value & mask))
        return false;
    word.store(value & ~mask, std::memory_order_relaxed);

    // Works from the bottom up: the slot in the parent is cleared before the parent itself may be
    // released, so a table kept as a spare is all zeros.
    if (--leaf->count == 0)
    {
        ReleaseTable(leaf, m_Spares[2], m_TableBytes);
        leafSlot.store(nullptr, std::memory_order_relaxed);
    }
    if (--third->count == 0)
    {
        ReleaseTable(third, m_Spares[1], m_TableBytes);
        thirdSlot.store(nullptr, std::memory_order_relaxed);
    }
    if (--second->count == 0)
    {
        ReleaseTable(second, m_Spares[0], m_TableBytes);
        secondSlot.store(nullptr, std::memory_order_relaxed);
    }
    // Root tables and the region list stay: the regions a heap uses are few and long-lived.
    --root->count;
    return true;
}

// The leaf's bit words for an address (bits 4-12 index them), or null when no
// leaf covers it.
const std::atomic<uint32_t>* AllocationAddressTable::FindLeafBits(uint64_t address) const
{
    // The cast keeps the low 32 bits for the table indices; the upper half goes to FindRoot.
    uint32_t a = static_cast<uint32_t>(address);
    const RootTable* root = FindRoot(static_cast<uint32_t>(address >> 32));
    if (!root)
        return nullptr;
    const SecondTable* second = root->seconds[RootIndex(a)].load(std::memory_order_acquire);
    if (!second)
        return nullptr;
    const ThirdTable* third = second->thirds[SecondIndex(a)].load(std::memory_order_acquire);
    if (!third)
        return nullptr;
    const LeafTable* leaf = third->leaves[ThirdIndex(a)].load(std::memory_order_acquire);
    return leaf ? leaf->bits : nullptr;
}

bool AllocationAddressTable::Contains(const void* p) const
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    // Without this test an address inside a granule would report the block that starts there, as
    // the bit index ignores the low four bits.
    if (address & 15)
        return false; // blocks start on 16-byte boundaries
    const std::atomic<uint32_t>* bits = FindLeafBits(address);
    if (!bits)
        return false;
    uint32_t a = static_cast<uint32_t>(address);
    return (bits[WordIndex(a)].load(std::memory_order_acquire) >> BitIndex(a)) & 1u;
}

bool AllocationAddressTable::ContainsAndHint(const void* p, LeafHint& hint) const
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    if (address & 15)
        return false;
    const std::atomic<uint32_t>* bits = FindLeafBits(address);
    if (!bits)
        return false;
    // The hint is set even if the bit turns out clear: it names the leaf, not the block. With no
    // leaf it keeps its old value.
    if (m_Concurrent)
    {
        hint.key = address >> 13;
        hint.leaf = bits;
    }
    uint32_t a = static_cast<uint32_t>(address);
    return (bits[WordIndex(a)].load(std::memory_order_acquire) >> BitIndex(a)) & 1u;
}

// Frees children before parents, since the only pointers to them lie in the parents. LeafHints
// filled earlier point into freed leaves afterwards and must be discarded.
void AllocationAddressTable::Clear()
{
    size_t count = m_RegionCount.load(std::memory_order_relaxed);
    for (size_t r = 0; r < count; ++r)
    {
        RootTable* root = RegionAt(r)->root;
        for (std::atomic<SecondTable*>& secondSlot : root->seconds)
        {
            SecondTable* second = secondSlot.load(std::memory_order_relaxed);
            if (!second)
                continue;
            for (std::atomic<ThirdTable*>& thirdSlot : second->thirds)
            {
                ThirdTable* third = thirdSlot.load(std::memory_order_relaxed);
                if (!third)
                    continue;
                for (std::atomic<LeafTable*>& leafSlot : third->leaves)
                    if (LeafTable* leaf = leafSlot.load(std::memory_order_relaxed))
                        DeleteTable(leaf, m_TableBytes);
                DeleteTable(third, m_TableBytes);
            }
            DeleteTable(second, m_TableBytes);
        }
        DeleteTable(root, m_TableBytes);
    }
    // Spares are linked from no table, so the walk above misses them. Each is cast back to its
    // level's type so the right size is subtracted.
    if (m_Spares[0])
        DeleteTable(static_cast<SecondTable*>(m_Spares[0]), m_TableBytes);
    if (m_Spares[1])
        DeleteTable(static_cast<ThirdTable*>(m_Spares[1]), m_TableBytes);
    if (m_Spares[2])
        DeleteTable(static_cast<LeafTable*>(m_Spares[2]), m_TableBytes);
    m_Spares[0] = m_Spares[1] = m_Spares[2] = nullptr;
    // Chunks go after the roots, because RegionAt walks them in the loop above.
    while (RegionChunk* chunk = m_Chunks)
    {
        // Read next before the chunk is freed.
        m_Chunks = chunk->next;
        LowLevelAllocator::Free(chunk);
        // The negative value wraps when cast to size_t, and the unsigned addition then subtracts
        // the chunk's size.
        AddTableBytes(-static_cast<ptrdiff_t>(sizeof(RegionChunk)));
    }
    for (Region& region : m_InlineRegions)
        region = Region{};
    // With no regions left, the table can be filled again from the first inline entry.
    m_RegionCount.store(0, std::memory_order_relaxed);
}
