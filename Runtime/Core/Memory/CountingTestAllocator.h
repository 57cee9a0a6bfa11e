// A heap of a test's own, registered with the memory manager as a custom
// allocator so that a label of the test's can be watched: it counts its live
// blocks with their sizes, its allocations and the last alignment asked for,
// and can be told to refuse every request, standing in for exhausted memory.
// For tests only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Core/Memory/BaseAllocator.h"

class CountingTestAllocator : public BaseAllocator
{
public:
    explicit CountingTestAllocator(const char* name, bool refuse = false) : BaseAllocator(name), failing(refuse) {}

    void* Allocate(size_t size, size_t alignment) override
    {
        if (failing)
            return nullptr;
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (p == nullptr)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live[p] = size;
        ++allocations;
        lastAlignment = alignment;
        return p;
    }
    void* Reallocate(void* p, size_t size, size_t alignment) override
    {
        void* q = Allocate(size, alignment);
        if (q != nullptr && p != nullptr)
        {
            std::memcpy(q, p, std::min(size, BlockSize(p)));
            Deallocate(p);
        }
        return q;
    }
    void Deallocate(void* p) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Live.erase(p);
        }
        std::free(p);
    }
    bool Owns(const void* p) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.count(const_cast<void*>(p)) != 0;
    }
    size_t BlockSize(const void* p) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Live.find(const_cast<void*>(p));
        return it == m_Live.end() ? 0 : it->second;
    }

    size_t LiveBlocks() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.size();
    }
    size_t LiveBlocksOfSize(size_t size) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<size_t>(
            std::count_if(m_Live.begin(), m_Live.end(), [size](const auto& entry) { return entry.second == size; }));
    }

    std::atomic<bool> failing;
    std::atomic<int> allocations{0};
    std::atomic<size_t> lastAlignment{0};

private:
    mutable std::mutex m_Mutex;
    std::map<void*, size_t> m_Live;
};
