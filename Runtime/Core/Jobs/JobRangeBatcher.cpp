#include "Runtime/Core/Jobs/JobRangeBatcher.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"

JobRangeBatcher::JobRangeBatcher(int blockCapacity)
    : m_CurrentBlock(0)
    , m_PlacedInBlock(0)
    , m_RequestCounter(0)
    , m_BlockCapacity(blockCapacity)
    , m_Blocks(kMemTempJobAlloc)
    , m_Ranges(kMemTempJobAlloc)
    , m_RangeRequests(kMemTempJobAlloc)
{
    if (m_BlockCapacity < 1)
    {
        LogFormat(kLogModeError, 0, "JobRangeBatcher: invalid block capacity %d; using 1", blockCapacity);
        m_BlockCapacity = 1;
    }
    Clear();
}

void JobRangeBatcher::Clear()
{
    m_CurrentBlock = 0;
    m_PlacedInBlock = 0;
    m_RequestCounter = 0;
    m_Blocks.clear();
    m_Ranges.clear();
    m_RangeRequests.clear();
    m_Blocks.push_back(Block{0, 0});
}

JobRangeBatcher::Added JobRangeBatcher::AddRequest(int itemCount)
{
    Added added{static_cast<int>(m_Ranges.size()), 0};
    if (itemCount < 0)
    {
        LogFormat(kLogModeError, 0, "JobRangeBatcher: a request cannot have %d items", itemCount);
        return added;
    }

    int offset = 0;
    int left = itemCount;
    while (left > 0)
    {
        int take = std::min(m_BlockCapacity - m_PlacedInBlock, left);
        m_Ranges.push_back(Range{offset, take});
        m_RangeRequests.push_back(m_RequestCounter);
        m_Blocks[m_CurrentBlock].rangeCount += 1;
        ++added.rangeCount;
        m_PlacedInBlock += take;
        offset += take;
        left -= take;
        if (m_PlacedInBlock == m_BlockCapacity)
        {
            // A full block opens the next one right away, so the last block
            // may be empty.
            ++m_CurrentBlock;
            m_PlacedInBlock = 0;
            m_Blocks.push_back(Block{static_cast<int>(m_Ranges.size()), 0});
        }
    }
    ++m_RequestCounter;
    return added;
}

int JobRangeBatcher::LastNonEmptyBlock() const
{
    for (int block = static_cast<int>(m_Blocks.size()) - 1; block >= 0; --block)
    {
        if (m_Blocks[block].rangeCount > 0)
            return block;
    }
    return -1;
}

int JobRangeBatcher::GetTotalRangeCount() const
{
    int block = LastNonEmptyBlock();
    return block < 0 ? 0 : m_Blocks[block].firstRange + m_Blocks[block].rangeCount;
}

int JobRangeBatcher::TakeRangeFromBlockAbove(int aboveBlock)
{
    int block = LastNonEmptyBlock();
    if (block < 0 || block <= aboveBlock)
        return -1;
    Block& b = m_Blocks[block];
    b.rangeCount -= 1;
    return b.firstRange + b.rangeCount;
}
