// Packs the items of successive requests into blocks of a fixed item
// capacity, so that many small requests share jobs and a large one is spread
// over several. Each request becomes one or more ranges {offset within the
// request, item count}; a block is the set of consecutive ranges one job
// processes. Ranges can be taken back from the tail blocks so that a job that
// finishes early can steal work.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class JobRangeBatcher
{
public:
    struct Range
    {
        int offset;  // first item within its request
        int count;
    };

    struct Block
    {
        int firstRange;
        int rangeCount;
    };

    struct Added
    {
        int firstRange;
        int rangeCount;
    };

    explicit JobRangeBatcher(int blockCapacity);

    // Appends the ranges of a request of `itemCount` items; returns the index
    // of the first range added and how many were added.
    Added AddRequest(int itemCount);

    // Ranges up to the end of the last non-empty block.
    int GetTotalRangeCount() const;
    // Takes one range back from the last non-empty block whose index is above
    // `aboveBlock`; returns its index or -1 when there is none.
    int TakeRangeFromBlockAbove(int aboveBlock);

    void Clear();

    const dynamic_array<Range>& GetRanges() const { return m_Ranges; }
    // The request number of every range.
    const dynamic_array<int>& GetRangeRequests() const { return m_RangeRequests; }
    const dynamic_array<Block>& GetBlocks() const { return m_Blocks; }
    int GetBlockCapacity() const { return m_BlockCapacity; }
    int GetRequestCount() const { return m_RequestCounter; }

private:
    int LastNonEmptyBlock() const;

    int m_CurrentBlock;
    int m_PlacedInBlock;
    int m_RequestCounter;
    int m_BlockCapacity;
    dynamic_array<Block> m_Blocks;
    dynamic_array<Range> m_Ranges;
    dynamic_array<int> m_RangeRequests;
};
