/*
 * Keeps file bytes in memory in three layouts: one buffer, a table of blocks, and a stream of
 * recycled blocks. The first two hold one mutex per call, and their LockData keeps it held until
 * UnlockData. In the stream, the writer fills a private block and moves it to the full list, the
 * reader copies from there, and ReleaseBefore moves used blocks to the free list, from which
 * AcquireBlock serves the writer again. Each list has its own mutex, and a semaphore per side
 * wakes a waiting thread. Allocations return null when memory runs out, which callers see as a
 * short count, a false result or an unchanged size.
 */
#include "Runtime/Files/MemoryFileData.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
    const size_t kBlockAlignment = 16;
    const uint64_t kMaxUInt64 = ~uint64_t(0);

    // A write of size bytes at offset stores at most up to the end of the
    // 64-bit offset range.
    uint64_t ClampToOffsetRange(uint64_t offset, uint64_t size)
    {
        // Comparing with the remaining range avoids computing offset + size, which could wrap.
        // With offset three below the maximum and size 10, the result is 3, so callers can add
        // offset and the clamped count freely.
        return size > kMaxUInt64 - offset ? kMaxUInt64 - offset : size;
    }

    // Sizes that do not fit the address space cannot be allocated.
    bool FitsInMemory(uint64_t size)
    {
        // The limit of half the range also means that doubling a capacity that passed this check
        // cannot wrap.
        return size <= uint64_t(SIZE_MAX) / 2;
    }
}

// ---------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership)
    : MemoryFileData(label)
    , m_Buffer(static_cast<uint8_t*>(bytes))
    , m_Length(0)
    , m_Capacity(0)
    , m_Owned(true)
{
    if (bytes != nullptr)
    {
        // Bytes handed in count as content at once, so length and capacity both start at size.
        m_Length = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
        return;
    }
    // If this allocation is refused or fails, the store is still usable: it is empty with capacity
    // 0, and a later write tries to grow it.
    if (size > 0 && FitsInMemory(size))
    {
        m_Buffer = static_cast<uint8_t*>(MallocLabeled(size_t(size), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Buffer != nullptr)
            m_Capacity = size;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Buffer != nullptr)
        FreeLabeled(m_Buffer, m_Label);
}

// Makes room without touching m_Length; the new bytes are not cleared, so callers must zero any
// gap they expose. On failure the fields keep their old values.
bool SingleBlockMemoryFileData::GrowTo(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (!FitsInMemory(capacity))
        return false;
    uint8_t* grown;
    if (m_Owned)
    {
        grown = static_cast<uint8_t*>(ReallocLabeled(m_Buffer, size_t(capacity), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (grown == nullptr)
            return false;
    }
    else
    {
        // The caller's buffer stays the caller's: continue in a copy.
        grown = static_cast<uint8_t*>(MallocLabeled(size_t(capacity), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (grown == nullptr)
            return false;
        if (m_Length > 0)
            std::memcpy(grown, m_Buffer, size_t(m_Length));
        // From here on the store works on its own copy, and writes no longer reach the caller's
        // buffer. Only SetSize leads here, since Write clips to a borrowed buffer instead of
        // growing it.
        m_Owned = true;
    }
    m_Buffer = grown;
    m_Capacity = capacity;
    return true;
}

bool SingleBlockMemoryFileData::LockData(void** outData)
{
    // The mutex stays held on return, even when the pointer is null for an empty store, so
    // UnlockData must follow in that case too.
    m_Mutex.Lock();
    *outData = m_Length > 0 ? m_Buffer : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (offset >= m_Length || size == 0)
        return 0;
    const uint64_t count = std::min(size, m_Length - offset);
    std::memcpy(destination, m_Buffer + offset, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    uint64_t count = ClampToOffsetRange(offset, size);
    if (count == 0)
        return 0;
    if (!m_Owned)
    {
        if (offset >= m_Capacity)
            return 0;
        // With a borrowed capacity of 100, writing 20 bytes at 90 stores 10.
        count = std::min(count, m_Capacity - offset);
    }
    else if (offset + count > m_Capacity)
    {
        const uint64_t end = offset + count;
        // Doubling keeps a run of small appends from reallocating each time. With capacity 100, 10
        // bytes at 95 end at 105, so 200 is tried first; if that cannot be had, exactly 105 is
        // tried before giving up.
        const uint64_t doubled = m_Capacity * 2;
        if (!GrowTo(std::max(end, doubled)) && !GrowTo(end))
            return 0;
    }
    // A write past the end leaves no stale bytes in the gap.
    if (offset > m_Length)
        std::memset(m_Buffer + m_Length, 0, size_t(offset - m_Length));
    std::memcpy(m_Buffer + offset, source, size_t(count));
    // Overwriting in the middle must not shorten the file, hence the maximum.
    m_Length = std::max(m_Length, offset + count);
    return count;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Mutex);
    // A failed growth is not reported: the length simply stays as it was, and GetSize shows it.
    if (size > m_Capacity && !GrowTo(size))
        return;
    // Shrinking leaves old bytes in the buffer, so growing has to clear the range it exposes
    // again.
    if (size > m_Length)
        std::memset(m_Buffer + m_Length, 0, size_t(size - m_Length));
    m_Length = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    MutexLock lock(m_Mutex);
    return m_Length;
}

// ---------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label)
    , m_BlockSize(blockSize > 0 ? blockSize : uint64_t(kMemoryFileBlockSize))
    , m_Blocks(label)
    , m_Length(0)
{
    // Growing this table moves only the pointers; the blocks stay where they are.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            FreeLabeled(block, m_Label);
    }
}

// Pass false only when the whole block is overwritten right away; otherwise leftover memory would
// show up as file content.
uint8_t* MultiBlocksMemoryFileData::AllocateBlock(bool zeroed)
{
    uint8_t* block = static_cast<uint8_t*>(MallocLabeled(size_t(m_BlockSize), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (block != nullptr && zeroed)
        std::memset(block, 0, size_t(m_BlockSize));
    return block;
}

size_t MultiBlocksMemoryFileData::GetAllocatedBlockCount()
{
    MutexLock lock(m_Mutex);
    return size_t(std::count_if(m_Blocks.begin(), m_Blocks.end(), [](uint8_t* block) { return block != nullptr; }));
}

// Gives direct access to the first block when it holds the whole file, and a temporary copy
// otherwise. Changes made through the pointer therefore reach the store only in the one-block
// case.
bool MultiBlocksMemoryFileData::LockData(void** outData)
{
    m_Mutex.Lock();
    *outData = nullptr;
    if (m_Length == 0)
        return true;
    if (m_Length <= m_BlockSize)
    {
        // SetSize can give the file a length without creating a block, so one may have to be made
        // here; zeroed, it matches what Read would return.
        if (m_Blocks.empty())
            m_Blocks.push_back(nullptr);
        if (m_Blocks[0] == nullptr)
            m_Blocks[0] = AllocateBlock(true);
        if (m_Blocks[0] == nullptr)
        {
            // A false result must leave nothing locked, because the caller will not call
            // UnlockData.
            m_Mutex.Unlock();
            return false;
        }
        *outData = m_Blocks[0];
        return true;
    }
    void* copy = FitsInMemory(m_Length) ? MallocLabeled(size_t(m_Length), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__) : nullptr;
    if (copy == nullptr)
    {
        m_Mutex.Unlock();
        return false;
    }
    // Read locks m_Mutex again on this same thread, so this call depends on the mutex allowing
    // nested locking.
    Read(0, m_Length, copy);
    *outData = copy;
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    // Any pointer other than the first block is the copy made by LockData. The test has to come
    // before unlocking, while the table cannot change.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        FreeLabeled(data, m_Label);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination)
{
    MutexLock lock(m_Mutex);
    if (offset >= m_Length || size == 0)
        return 0;
    const uint64_t count = std::min(size, m_Length - offset);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        // With 8192-byte blocks, reading 5 bytes at 8190 takes 2 bytes from the end of block 0,
        // then 3 from the start of block 1.
        const uint64_t position = offset + done;
        const uint64_t index = position / m_BlockSize;
        const uint64_t inBlock = position % m_BlockSize;
        const uint64_t chunk = std::min(m_BlockSize - inBlock, count - done);
        // The table may be shorter than the length implies, since SetSize does not extend it when
        // growing. A missing entry and a null one both read as zeros.
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[size_t(index)] : nullptr;
        if (block != nullptr)
            std::memcpy(out + done, block + inBlock, size_t(chunk));
        else
            std::memset(out + done, 0, size_t(chunk));
        done += chunk;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    MutexLock lock(m_Mutex);
    const uint64_t count = ClampToOffsetRange(offset, size);
    if (count == 0)
        return 0;
    // Derived from the last byte written, not the end: 5 bytes at 8190 end with byte 8194, which
    // gives 8194 / 8192 + 1 = 2 blocks, and a write ending exactly on a boundary needs no extra
    // one.
    const uint64_t neededBlocks = (offset + count - 1) / m_BlockSize + 1;
    if (neededBlocks > m_Blocks.size())
    {
        if (!FitsInMemory(neededBlocks * sizeof(uint8_t*)))
            return 0;
        // New entries start as null, so blocks skipped by a write far past the end take no memory
        // beyond their table entry.
        m_Blocks.resize_initialized(size_t(neededBlocks), nullptr);
        if (m_Blocks.size() < neededBlocks)
            return 0;
    }

    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t position = offset + done;
        const uint64_t index = position / m_BlockSize;
        const uint64_t inBlock = position % m_BlockSize;
        const uint64_t chunk = std::min(m_BlockSize - inBlock, count - done);
        // A reference to the table entry, so that a newly allocated block is stored in the table.
        uint8_t*& block = m_Blocks[size_t(index)];
        if (block == nullptr)
        {
            // Only a block the write fills completely needs no zeroing.
            block = AllocateBlock(chunk != m_BlockSize);
            // Chunks already copied stay in the file, and the caller gets the short count.
            if (block == nullptr)
                break;
        }
        std::memcpy(block + inBlock, in + done, size_t(chunk));
        done += chunk;
    }
    // The length covers only what was stored. If the first allocation failed, it does not move,
    // even though the table may have grown.
    if (done > 0)
        m_Length = std::max(m_Length, offset + done);
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexLock lock(m_Mutex);
    // Rounds up without adding to size first, which could wrap. With 8192-byte blocks, size 8193
    // keeps 2 blocks, 16384 keeps 2 and 0 keeps none.
    const uint64_t keep = size / m_BlockSize + (size % m_BlockSize != 0 ? 1 : 0);
    if (keep < m_Blocks.size())
    {
        // The table does not own its blocks, so they must be freed before the entries are dropped.
        for (size_t i = size_t(keep); i < m_Blocks.size(); ++i)
        {
            if (m_Blocks[i] != nullptr)
                FreeLabeled(m_Blocks[i], m_Label);
        }
        m_Blocks.resize_initialized(size_t(keep));
    }
    // The bytes cut off in the last kept block must read as zeros should
    // the file grow again.
    if (size < m_Length && keep > 0 && keep <= m_Blocks.size() && m_Blocks[size_t(keep - 1)] != nullptr)
    {
        // Shrinking from 10000 to 5000 keeps block 0 and clears its bytes 5000 to 8191. A
        // remainder of 0 means the last kept block is wholly inside the file and has nothing to
        // clear.
        const uint64_t inBlock = size % m_BlockSize;
        if (inBlock != 0)
            std::memset(m_Blocks[size_t(keep - 1)] + inBlock, 0, size_t(m_BlockSize - inBlock));
    }
    // Growing only moves the length; blocks are allocated when they are written or locked.
    m_Length = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    MutexLock lock(m_Mutex);
    return m_Length;
}

// ---------------------------------------------------------------------------
// RingBufferMemoryFileData

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : MemoryFileData(label)
    , m_AllocatedBlocks(0)
    , m_BlockSize(kBlockSize)
    , m_MaxBlocks(kDefaultMaxBlocks)
    , m_CurrentFill(0)
    , m_CurrentBlock(nullptr)
    , m_BaseOffset(0)
    , m_BufferedBytes(0)
    , m_FullBlocks(label)
    , m_FreeBlocks(label)
    , m_Unbounded(true)
    , m_WriterFinished(false)
    , m_WriterClosing(false)
    , m_WriterNeverWaits(false)
    , m_ReaderClosing(false)
    , m_ReaderNeverWaits(false)
{
    // Reserving table space sets no limit: the store starts unbounded, and the block limit applies
    // only after SetUnbounded(false).
    m_FullBlocks.reserve(kDefaultMaxBlocks);
    m_FreeBlocks.reserve(kDefaultMaxBlocks);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterClosing = true;
    m_WriterNeverWaits = true;
    m_FreeBlockSemaphore.Signal();
    m_ReaderNeverWaits = true;
    m_ReaderClosing = true;
    m_DataSemaphore.Signal();

    // A block is either the current one, in the full list or in the free list, so each is freed
    // once.
    if (m_CurrentBlock != nullptr)
        FreeLabeled(m_CurrentBlock, m_Label);
    for (uint8_t* block : m_FullBlocks)
        FreeLabeled(block, m_Label);
    for (uint8_t* block : m_FreeBlocks)
        FreeLabeled(block, m_Label);
}

// Tries a recycled block first, then a new one if the limit allows, and otherwise waits or returns
// null. Null means either that memory ran out or that the writer may not wait.
uint8_t* RingBufferMemoryFileData::AcquireBlock()
{
    for (;;)
    {
        bool allocate = false;
        {
            MutexLock lock(m_FreeBlocksMutex);
            if (!m_FreeBlocks.empty())
            {
                uint8_t* block = m_FreeBlocks.back();
                m_FreeBlocks.pop_back();
                return block;
            }
            if (m_Unbounded || m_AllocatedBlocks < m_MaxBlocks)
            {
                // The block is counted under the lock before it is allocated, so the allocation
                // can run unlocked without passing the limit; a failure takes the count back.
                ++m_AllocatedBlocks;
                allocate = true;
            }
        }
        if (allocate)
        {
            uint8_t* block = static_cast<uint8_t*>(MallocLabeled(size_t(m_BlockSize), kBlockAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (block == nullptr)
            {
                MutexLock lock(m_FreeBlocksMutex);
                --m_AllocatedBlocks;
            }
            return block;
        }
        if (m_WriterNeverWaits)
            return nullptr;
        // Waking up does not promise a block: the signal may come from a changed limit or mode, so
        // the loop checks everything again.
        m_FreeBlockSemaphore.WaitForSignal();
    }
}

uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    // After EndOfStream the last block may be short, and appending behind it would break the
    // offset arithmetic in Read.
    if (m_WriterFinished || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t stored = 0;
    while (stored < size)
    {
        // A block is fetched only when there are bytes to put in it. Writing 40000 bytes to a new
        // stream publishes one block of 32768 and leaves 7232 in the current block, unseen by the
        // reader until it fills or the stream ends.
        if (m_CurrentBlock == nullptr)
        {
            m_CurrentFill = 0;
            m_CurrentBlock = AcquireBlock();
            if (m_CurrentBlock == nullptr)
                break;
        }
        const uint64_t chunk = std::min(m_BlockSize - m_CurrentFill, size - stored);
        std::memcpy(m_CurrentBlock + m_CurrentFill, in + stored, size_t(chunk));
        m_CurrentFill += chunk;
        stored += chunk;
        if (m_CurrentFill == m_BlockSize)
        {
            {
                MutexLock lock(m_FullBlocksMutex);
                m_FullBlocks.push_back(m_CurrentBlock);
                m_BufferedBytes += m_BlockSize;
            }
            // Once published, the block belongs to the reader's side and may be recycled, so the
            // writer must let go of it.
            m_CurrentBlock = nullptr;
            m_CurrentFill = 0;
            // Signalled after the block is in the list, so a woken reader finds it.
            if (!m_ReaderNeverWaits)
                m_DataSemaphore.Signal();
        }
    }
    return stored;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination)
{
    if (size == 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t copied = 0;
    for (;;)
    {
        const uint8_t* source = nullptr;
        uint64_t available = 0;
        bool finished;
        {
            MutexLock lock(m_FullBlocksMutex);
            const uint64_t position = offset + copied;
            // Released bytes are gone.
            if (position < m_BaseOffset)
                return copied;
            // All blocks before the last are full, so plain division finds the right one. With
            // m_BaseOffset 32768 and position 70000, relative is 37232: block 1, byte 4464, with
            // at most 28304 bytes left in it.
            const uint64_t relative = position - m_BaseOffset;
            if (relative < m_BufferedBytes)
            {
                const uint64_t inBlock = relative % m_BlockSize;
                // This points into the block itself, not the table, so the writer may extend
                // m_FullBlocks during the copy.
                source = m_FullBlocks[size_t(relative / m_BlockSize)] + inBlock;
                available = std::min(m_BlockSize - inBlock, m_BufferedBytes - relative);
            }
            // Taken under the same lock as the byte count. As EndOfStream publishes its last block
            // before setting the flag, a true value with no source means the data is exhausted.
            finished = m_WriterFinished;
        }
        if (source != nullptr)
        {
            // Only this (reading) thread releases blocks, so the block stays
            // put while it is copied outside the lock.
            const uint64_t chunk = std::min(available, size - copied);
            std::memcpy(out + copied, source, size_t(chunk));
            copied += chunk;
            if (copied == size)
                return copied;
            continue;
        }
        // Nothing more will come after the end of the stream.
        if (m_ReaderNeverWaits || finished)
            return copied;
        // A signal is only a hint to look again; the loop waits once more if the position is still
        // not published.
        m_DataSemaphore.WaitForSignal();
    }
}

void RingBufferMemoryFileData::ReleaseBefore(uint64_t offset)
{
    bool released = false;
    {
        MutexLock fullLock(m_FullBlocksMutex);
        size_t count = 0;
        while (count < m_FullBlocks.size())
        {
            // Only the last block of an ended stream can be short.
            const uint64_t length = std::min(m_BlockSize, m_BufferedBytes);
            // A block goes only when all of it lies before offset. With three full blocks from 0
            // and offset 70000, two are released and m_BaseOffset becomes 65536; the third ends at
            // 98304 and stays.
            if (m_BaseOffset + length > offset)
                break;
            // What leaves the buffered count is added to the base, so GetSize does not change on
            // release.
            m_BaseOffset += length;
            m_BufferedBytes -= length;
            ++count;
        }
        if (count > 0)
        {
            // Lock order: full blocks, then free blocks; the writer never
            // holds both.
            MutexLock freeLock(m_FreeBlocksMutex);
            // Blocks are kept for reuse, not freed, and still count towards m_AllocatedBlocks.
            for (size_t i = 0; i < count; ++i)
                m_FreeBlocks.push_back(m_FullBlocks[i]);
            m_FullBlocks.erase(m_FullBlocks.begin(), m_FullBlocks.begin() + count);
            released = true;
        }
    }
    // One signal is enough for several blocks, because AcquireBlock looks in the free list before
    // it waits.
    if (released && !m_WriterNeverWaits)
        m_FreeBlockSemaphore.Signal();
}

void RingBufferMemoryFileData::EndOfStream()
{
    if (m_WriterFinished)
        return;
    if (m_CurrentBlock != nullptr)
    {
        if (m_CurrentFill > 0)
        {
            MutexLock lock(m_FullBlocksMutex);
            m_FullBlocks.push_back(m_CurrentBlock);
            // Only the filled part is counted, which keeps Read from going past the valid bytes of
            // the short block.
            m_BufferedBytes += m_CurrentFill;
        }
        else
        {
            MutexLock lock(m_FreeBlocksMutex);
            m_FreeBlocks.push_back(m_CurrentBlock);
        }
        m_CurrentBlock = nullptr;
        m_CurrentFill = 0;
    }
    {
        MutexLock lock(m_FullBlocksMutex);
        // Set after the last block is published; the other way round, a reader could see the end
        // and miss those bytes.
        m_WriterFinished = true;
    }
    // Wakes a waiting reader even when nothing was added, so it can return its short count.
    if (!m_ReaderNeverWaits)
        m_DataSemaphore.Signal();
}

uint64_t RingBufferMemoryFileData::GetSize()
{
    MutexLock lock(m_FullBlocksMutex);
    // Bytes still in the writer's current block are not included.
    return m_BaseOffset + m_BufferedBytes;
}

void RingBufferMemoryFileData::SetMaxBlocks(uint64_t count)
{
    {
        MutexLock lock(m_FreeBlocksMutex);
        if (count <= m_MaxBlocks)
            return;
        m_MaxBlocks = count;
    }
    // A writer waiting at the old limit may go on now.
    if (!m_WriterNeverWaits)
        m_FreeBlockSemaphore.Signal();
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    // Turning this off frees nothing. With 6 blocks allocated and a limit of 4, the writer
    // continues on recycled blocks alone.
    m_Unbounded = unbounded;
    if (unbounded && !m_WriterNeverWaits)
        m_FreeBlockSemaphore.Signal();
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    if (!blocking)
    {
        // The flags are set before the signals, so a thread that wakes sees that it must not wait
        // again.
        m_WriterNeverWaits = true;
        m_ReaderNeverWaits = true;
        m_FreeBlockSemaphore.Signal();
        m_DataSemaphore.Signal();
        return;
    }
    m_FreeBlockSemaphore.Reset();
    m_DataSemaphore.Reset();
    m_WriterNeverWaits = m_WriterClosing.load();
    m_ReaderNeverWaits = m_ReaderClosing.load();
}

uint64_t RingBufferMemoryFileData::GetAllocatedBlockCount()
{
    MutexLock lock(m_FreeBlocksMutex);
    // Includes blocks idle in the free list, so releasing data does not lower it.
    return m_AllocatedBlocks;
}

uint64_t RingBufferMemoryFileData::GetMaxBlocks()
{
    MutexLock lock(m_FreeBlocksMutex);
    return m_MaxBlocks;
}
