#pragma once

// The introspective quicksort the render loops sort their items with, over
// any item type that is cheap to copy and a strict weak order `less`.
// Ranges of 31 items or fewer are finished by insertion sort; the pivot is a
// median of three (of three medians above 65 items); when the partition
// budget runs out the range is heap-sorted. With a comparator that is a
// total order the result does not depend on the input order; with equal
// keys it does, but always the same way for the same input.

#include <cstddef>
#include <utility>

namespace introsort
{
inline constexpr size_t kInsertionSortLimit = 31;
inline constexpr size_t kNinetherLimit = 65;

template <typename T, typename Less>
void InsertionSort(T* first, T* last, const Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = *i;
        T* j = i;
        while (j > first && less(value, j[-1]))
        {
            *j = j[-1];
            --j;
        }
        *j = value;
    }
}

template <typename T, typename Less>
T* MedianOfThree(T* a, T* b, T* c, const Less& less)
{
    if (less(*a, *b))
    {
        if (less(*b, *c))
            return b;
        return less(*a, *c) ? c : a;
    }
    if (less(*a, *c))
        return a;
    return less(*b, *c) ? c : b;
}

template <typename T, typename Less>
void SiftDown(T* items, size_t root, size_t count, const Less& less)
{
    T value = items[root];
    while (true)
    {
        size_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && less(items[child], items[child + 1]))
            ++child;
        if (!less(value, items[child]))
            break;
        items[root] = items[child];
        root = child;
    }
    items[root] = value;
}

template <typename T, typename Less>
void HeapSort(T* items, size_t count, const Less& less)
{
    if (count < 2)
        return;
    for (size_t i = count / 2; i-- > 0;)
        SiftDown(items, i, count, less);
    for (size_t end = count - 1; end > 0; --end)
    {
        std::swap(items[0], items[end]);
        SiftDown(items, 0, end, less);
    }
}

// Lists of objects that share their sorting keys (sprites of one layer,
// order and depth, say) arrive in their final order, which the comparators'
// total order makes the only sorted one: one pass finds it.
template <typename T, typename Less>
bool IsSorted(const T* items, size_t count, const Less& less)
{
    for (size_t i = 1; i < count; ++i)
    {
        if (less(items[i], items[i - 1]))
            return false;
    }
    return true;
}

template <typename T, typename Less>
void IntroSort(T* first, size_t count, const Less& less)
{
    size_t budget = count;
    while (count > kInsertionSortLimit)
    {
        if (budget == 0)
        {
            HeapSort(first, count, less);
            return;
        }
        budget = budget / 2 + budget / 4;

        T* last = first + count - 1;
        T* middle = first + count / 2;
        T* pivot;
        if (count > kNinetherLimit)
        {
            const size_t step = (count - 1) / 8;
            T* low = MedianOfThree(first, first + step, first + 2 * step, less);
            T* mid = MedianOfThree(middle - step, middle, middle + step, less);
            T* high = MedianOfThree(last - 2 * step, last - step, last, less);
            pivot = MedianOfThree(low, mid, high, less);
        }
        else
        {
            pivot = MedianOfThree(first, middle, last, less);
        }

        // Pivot to the end, partition, pivot to its place.
        std::swap(*pivot, *last);
        T* store = first;
        for (T* i = first; i < last; ++i)
        {
            if (less(*i, *last))
            {
                std::swap(*i, *store);
                ++store;
            }
        }
        std::swap(*store, *last);

        // Recurse into the smaller side, loop over the larger one.
        const size_t leftCount = static_cast<size_t>(store - first);
        const size_t rightCount = count - leftCount - 1;
        if (leftCount < rightCount)
        {
            IntroSort(first, leftCount, less);
            first = store + 1;
            count = rightCount;
        }
        else
        {
            IntroSort(store + 1, rightCount, less);
            count = leftCount;
        }
    }
    if (count > 1)
        InsertionSort(first, first + count, less);
}


// Sorts items[0 .. count) unless they already are in order.
template <typename T, typename Less>
void Sort(T* items, size_t count, const Less& less)
{
    if (!IsSorted(items, count, less))
        IntroSort(items, count, less);
}
}  // namespace introsort
