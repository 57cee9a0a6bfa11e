// The engine's growable array. Memory comes from the array's memory label.
// An array may also be pointed at memory it does not own (assign_external):
// the top bit of the capacity word marks such borrowed memory, which the
// array never frees or reallocates; growing copies the elements into a block
// of its own.
//
// Trivially copyable elements move with ReallocLabeled; other element types
// are moved element by element, since a byte-wise move is only sound for
// types that hold no pointers into themselves.
#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

template<class T>
class dynamic_array
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
    }

    explicit dynamic_array(size_t count, MemoryLabel label = kMemDynamicArray)
        : dynamic_array(label)
    {
        resize_initialized(count);
    }

    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray)
        : dynamic_array(label)
    {
        resize_initialized(count, value);
    }

    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray)
        : dynamic_array(label)
    {
        reserve(values.size());
        for (const T& v : values)
            push_back(v);
    }

    dynamic_array(const dynamic_array& other)
        : dynamic_array(other.m_Label)
    {
        assign(other.begin(), other.end());
    }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array()
    {
        DestroyRange(m_Data, m_Data + m_Size);
        Release();
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            DestroyRange(m_Data, m_Data + m_Size);
            Release();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    void assign(const T* first, const T* last)
    {
        clear();
        size_t count = static_cast<size_t>(last - first);
        reserve(count);
        if (capacity() < count)
            return;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
    }

    // Points the array at memory it does not own. The memory must outlive the
    // array or its next growth. Only for elements that need no destruction.
    void assign_external(T* first, T* last)
    {
        static_assert(std::is_trivially_destructible_v<T>, "borrowed elements are never destroyed");
        DestroyRange(m_Data, m_Data + m_Size);
        Release();
        m_Data = first;
        m_Size = static_cast<size_t>(last - first);
        m_Capacity = m_Size | kBorrowedBit;
    }

    // Out of memory (already reported by the manager) drops the element.
    void push_back(const T& value)
    {
        if (NeedsGrowthFor(m_Size + 1) && IsInside(&value))
        {
            T copy(value); // value lives in the block about to move
            EmplaceBackOrNull(std::move(copy));
            return;
        }
        EmplaceBackOrNull(value);
    }

    void push_back(T&& value)
    {
        if (NeedsGrowthFor(m_Size + 1) && IsInside(&value))
        {
            T copy(std::move(value));
            EmplaceBackOrNull(std::move(copy));
            return;
        }
        EmplaceBackOrNull(std::move(value));
    }

    // There is no element to refer to when growing fails; after the manager's
    // out-of-memory report that ends the process.
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        T* slot = EmplaceBackOrNull(std::forward<Args>(args)...);
        if (!slot)
            __builtin_trap();
        return *slot;
    }

    void pop_back()
    {
        --m_Size;
        m_Data[m_Size].~T();
    }

    // Grows to n elements without initialising the new ones.
    void resize_uninitialized(size_t n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "uninitialised elements must be plain data");
        if (n > capacity())
        {
            GrowForResize(n);
            if (n > capacity())
                return;
        }
        m_Size = n;
    }

    void resize_initialized(size_t n, const T& value = T())
    {
        if (n < m_Size)
        {
            DestroyRange(m_Data + n, m_Data + m_Size);
            m_Size = n;
            return;
        }
        if (n > capacity())
        {
            if (IsInside(&value))
            {
                T copy(value);
                resize_initialized(n, copy);
                return;
            }
            GrowForResize(n);
            if (n > capacity())
                return;
        }
        for (size_t i = m_Size; i < n; ++i)
            new (m_Data + i) T(value);
        m_Size = n;
    }

    void reserve(size_t n)
    {
        if (n <= capacity())
            return;
        if (n > static_cast<size_t>(-1) / 2 / sizeof(T))
        {
            // Too large to describe; let the manager refuse it with its message.
            MallocLabeled(static_cast<size_t>(-1), alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
            return;
        }
        if (owns_data() && std::is_trivially_copyable_v<T>)
        {
            void* block = ReallocLabeled(m_Data, n * sizeof(T), alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
            if (!block)
                return;
            m_Data = static_cast<T*>(block);
            m_Capacity = n;
            return;
        }
        T* block = static_cast<T*>(MallocLabeled(n * sizeof(T), alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (!block)
            return;
        if (owns_data())
        {
            for (size_t i = 0; i < m_Size; ++i)
            {
                new (block + i) T(std::move(m_Data[i]));
                m_Data[i].~T();
            }
            Release();
        }
        else
        {
            // Borrowed elements stay with their owner; the array works on copies.
            for (size_t i = 0; i < m_Size; ++i)
                new (block + i) T(m_Data[i]);
        }
        m_Data = block;
        m_Capacity = n;
    }

    void shrink_to_fit()
    {
        if (!owns_data() || capacity() == m_Size)
            return;
        if (m_Size == 0)
        {
            Release();
            m_Data = nullptr;
            m_Capacity = 0;
            return;
        }
        dynamic_array copy(m_Label);
        copy.reserve(m_Size);
        if (copy.capacity() < m_Size)
            return;
        for (size_t i = 0; i < m_Size; ++i)
            new (copy.m_Data + i) T(std::move(m_Data[i]));
        copy.m_Size = m_Size;
        *this = std::move(copy);
    }

    // Destroys the elements; the memory stays for reuse.
    void clear()
    {
        DestroyRange(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    // Destroys the elements and gives the memory back.
    void clear_dealloc()
    {
        clear();
        Release();
        m_Data = nullptr;
        m_Capacity = 0;
    }

    iterator erase(iterator position) { return erase(position, position + 1); }

    iterator erase(iterator first, iterator last)
    {
        size_t index = static_cast<size_t>(first - m_Data);
        size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return first;
        for (T* p = last; p != m_Data + m_Size; ++p)
            *(p - count) = std::move(*p);
        DestroyRange(m_Data + m_Size - count, m_Data + m_Size);
        m_Size -= count;
        return m_Data + index;
    }

    iterator insert(iterator position, const T& value)
    {
        size_t index = static_cast<size_t>(position - m_Data);
        T copy(value);
        if (!EmplaceBackOrNull(std::move(copy)))
            return end();
        for (size_t i = m_Size - 1; i > index; --i)
            std::swap(m_Data[i], m_Data[i - 1]);
        return m_Data + index;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }
    // Only while the array holds no memory of its own.
    void set_memory_label(MemoryLabel label)
    {
        if (!m_Data || !owns_data())
            m_Label = label;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

private:
    static constexpr uint64_t kBorrowedBit = uint64_t(1) << 63;

    template<class... Args>
    T* EmplaceBackOrNull(Args&&... args)
    {
        size_t newSize = m_Size + 1;
        if (NeedsGrowthFor(newSize))
        {
            size_t oldCapacity = capacity();
            reserve(oldCapacity == 0 ? 1 : oldCapacity * 2);
            if (capacity() < newSize)
                return nullptr;
        }
        T* slot = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        m_Size = newSize;
        return slot;
    }

    bool NeedsGrowthFor(size_t n) const { return capacity() < n; }
    bool IsInside(const T* p) const { return p >= m_Data && p < m_Data + m_Size; }

    void GrowForResize(size_t n)
    {
        size_t doubled = capacity() * 2;
        reserve(n > doubled ? n : doubled);
        if (capacity() < n)
            reserve(n); // doubling did not fit; try the exact size
    }

    static void DestroyRange(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (T* p = first; p != last; ++p)
                p->~T();
    }

    void Release()
    {
        if (m_Data && owns_data())
            FreeLabeled(m_Data, m_Label);
    }

    T* m_Data;
    MemoryLabel m_Label;
    uint64_t m_Size;
    uint64_t m_Capacity; // top bit: borrowed memory
};
