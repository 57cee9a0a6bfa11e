#include "Runtime/Core/Memory/AllocationAddressTable.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <cstring>

namespace
{
    struct LeafTable
    {
        uint32_t bits[16]; // word = address bits 9-12, bit = address bits 4-8
        uint64_t count;
    };

    struct ThirdTable
    {
        LeafTable* leaves[32]; // address bits 13-17
        uint64_t count;
    };

    struct SecondTable
    {
        ThirdTable* thirds[128]; // address bits 18-24
        uint64_t count;
    };

    inline uint32_t RootIndex(uint32_t a) { return (a >> 25) & 127; }
    inline uint32_t SecondIndex(uint32_t a) { return (a >> 18) & 127; }
    inline uint32_t ThirdIndex(uint32_t a) { return (a >> 13) & 31; }
    inline uint32_t WordIndex(uint32_t a) { return (a >> 9) & 15; }
    inline uint32_t BitIndex(uint32_t a) { return (a >> 4) & 31; }

    template<class T>
    T* NewTable(size_t& tableBytes)
    {
        T* t = static_cast<T*>(LowLevelAllocator::Calloc(1, sizeof(T)));
        if (t)
            tableBytes += sizeof(T);
        return t;
    }

    template<class T>
    void DeleteTable(T* t, size_t& tableBytes)
    {
        LowLevelAllocator::Free(t);
        tableBytes -= sizeof(T);
    }

    // An emptied table is all zeros again. Keeping one per level spares the
    // allocate/free churn of a heap that repeatedly frees its only block in a
    // range and allocates the next one there.
    template<class T>
    T* TakeSpare(void*& spare, size_t& tableBytes)
    {
        if (T* t = static_cast<T*>(spare))
        {
            spare = nullptr;
            return t;
        }
        return NewTable<T>(tableBytes);
    }

    template<class T>
    void ReleaseTable(T* t, void*& spare, size_t& tableBytes)
    {
        if (!spare)
            spare = t;
        else
            DeleteTable(t, tableBytes);
    }
}

struct AllocationAddressTable::RootTable
{
    SecondTable* seconds[128]; // address bits 25-31
    uint64_t count;
};

AllocationAddressTable::~AllocationAddressTable()
{
    Clear();
}

AllocationAddressTable::Region* AllocationAddressTable::FindRegion(uint32_t upperBits) const
{
    for (size_t i = 0; i < m_RegionCount; ++i)
        if (m_Regions[i].upperBits == upperBits)
            return &m_Regions[i];
    return nullptr;
}

AllocationAddressTable::Region* AllocationAddressTable::AddRegion(uint32_t upperBits)
{
    if (m_RegionCount == m_RegionCapacity)
    {
        size_t newCapacity = m_RegionCapacity ? m_RegionCapacity * 2 : 8;
        Region* regions = static_cast<Region*>(LowLevelAllocator::Realloc(m_Regions, newCapacity * sizeof(Region)));
        if (!regions)
            return nullptr;
        m_TableBytes += (newCapacity - m_RegionCapacity) * sizeof(Region);
        m_Regions = regions;
        m_RegionCapacity = newCapacity;
    }
    RootTable* root = NewTable<RootTable>(m_TableBytes);
    if (!root)
        return nullptr;
    Region& r = m_Regions[m_RegionCount++];
    r.upperBits = upperBits;
    r.root = root;
    return &r;
}

bool AllocationAddressTable::Insert(const void* p)
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    uint32_t upper = static_cast<uint32_t>(address >> 32);
    uint32_t a = static_cast<uint32_t>(address);

    Region* region = FindRegion(upper);
    if (!region && !(region = AddRegion(upper)))
        return false;
    RootTable* root = region->root;

    // Create missing levels first so that a failure leaves the counts untouched.
    SecondTable*& second = root->seconds[RootIndex(a)];
    bool newSecond = false, newThird = false;
    if (!second)
    {
        if (!(second = TakeSpare<SecondTable>(m_Spares[0], m_TableBytes)))
            return false;
        newSecond = true;
    }
    ThirdTable*& third = second->thirds[SecondIndex(a)];
    if (!third)
    {
        if (!(third = TakeSpare<ThirdTable>(m_Spares[1], m_TableBytes)))
        {
            if (newSecond)
            {
                ReleaseTable(second, m_Spares[0], m_TableBytes);
                second = nullptr;
            }
            return false;
        }
        newThird = true;
    }
    LeafTable*& leaf = third->leaves[ThirdIndex(a)];
    if (!leaf)
    {
        if (!(leaf = TakeSpare<LeafTable>(m_Spares[2], m_TableBytes)))
        {
            if (newThird)
            {
                ReleaseTable(third, m_Spares[1], m_TableBytes);
                third = nullptr;
            }
            if (newSecond)
            {
                ReleaseTable(second, m_Spares[0], m_TableBytes);
                second = nullptr;
            }
            return false;
        }
    }

    uint32_t mask = 1u << BitIndex(a);
    uint32_t& word = leaf->bits[WordIndex(a)];
    if (word & mask)
        return true; // already recorded; counts stay exact
    word |= mask;
    ++leaf->count;
    ++third->count;
    ++second->count;
    ++root->count;
    return true;
}

bool AllocationAddressTable::Remove(const void* p)
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    uint32_t a = static_cast<uint32_t>(address);
    Region* region = FindRegion(static_cast<uint32_t>(address >> 32));
    if (!region)
        return false;
    RootTable* root = region->root;
    SecondTable*& second = root->seconds[RootIndex(a)];
    if (!second)
        return false;
    ThirdTable*& third = second->thirds[SecondIndex(a)];
    if (!third)
        return false;
    LeafTable*& leaf = third->leaves[ThirdIndex(a)];
    if (!leaf)
        return false;
    uint32_t mask = 1u << BitIndex(a);
    uint32_t& word = leaf->bits[WordIndex(a)];
    if (!(word & mask))
        return false;
    word &= ~mask;

    if (--leaf->count == 0)
    {
        ReleaseTable(leaf, m_Spares[2], m_TableBytes);
        leaf = nullptr;
    }
    if (--third->count == 0)
    {
        ReleaseTable(third, m_Spares[1], m_TableBytes);
        third = nullptr;
    }
    if (--second->count == 0)
    {
        ReleaseTable(second, m_Spares[0], m_TableBytes);
        second = nullptr;
    }
    // Root tables and the region list stay: the regions a heap uses are few and long-lived.
    --root->count;
    return true;
}

bool AllocationAddressTable::Contains(const void* p) const
{
    uint64_t address = reinterpret_cast<uintptr_t>(p);
    if (address & 15)
        return false; // blocks start on 16-byte boundaries
    uint32_t a = static_cast<uint32_t>(address);
    const Region* region = FindRegion(static_cast<uint32_t>(address >> 32));
    if (!region)
        return false;
    const SecondTable* second = region->root->seconds[RootIndex(a)];
    if (!second)
        return false;
    const ThirdTable* third = second->thirds[SecondIndex(a)];
    if (!third)
        return false;
    const LeafTable* leaf = third->leaves[ThirdIndex(a)];
    if (!leaf)
        return false;
    return (leaf->bits[WordIndex(a)] >> BitIndex(a)) & 1u;
}

void AllocationAddressTable::Clear()
{
    for (size_t r = 0; r < m_RegionCount; ++r)
    {
        RootTable* root = m_Regions[r].root;
        for (SecondTable* second : root->seconds)
        {
            if (!second)
                continue;
            for (ThirdTable* third : second->thirds)
            {
                if (!third)
                    continue;
                for (LeafTable* leaf : third->leaves)
                    if (leaf)
                        DeleteTable(leaf, m_TableBytes);
                DeleteTable(third, m_TableBytes);
            }
            DeleteTable(second, m_TableBytes);
        }
        DeleteTable(root, m_TableBytes);
    }
    if (m_Spares[0])
        DeleteTable(static_cast<SecondTable*>(m_Spares[0]), m_TableBytes);
    if (m_Spares[1])
        DeleteTable(static_cast<ThirdTable*>(m_Spares[1]), m_TableBytes);
    if (m_Spares[2])
        DeleteTable(static_cast<LeafTable*>(m_Spares[2]), m_TableBytes);
    m_Spares[0] = m_Spares[1] = m_Spares[2] = nullptr;
    LowLevelAllocator::Free(m_Regions);
    m_TableBytes -= m_RegionCapacity * sizeof(Region);
    m_Regions = nullptr;
    m_RegionCount = 0;
    m_RegionCapacity = 0;
}
