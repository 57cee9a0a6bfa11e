/*
 * One window serves both directions: reads load a page into it and small writes collect in it,
 * with m_WindowStart and m_WindowLength telling which file bytes it holds. Read and Write both
 * flush it before giving it other contents.
 */
#include "Runtime/GI/Enlighten/QuarnGeoStream.h"

#include <cstring>

#include "Runtime/Files/FileAccessor.h"

QuarnGeoStream::QuarnGeoStream(FileAccessor& accessor)
    : m_Accessor(accessor)
{
}

QuarnGeoStream::~QuarnGeoStream()
{
    Flush();
}

bool QuarnGeoStream::Flush()
{
    if (!m_Dirty || m_WindowLength == 0)
        return true;
    Geo::u64 written = 0;
    // Cleared before the attempt, so a flush that fails is not tried again by the destructor.
    m_Dirty = false;
    if (!m_Accessor.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) || written != m_WindowLength)
    {
        m_Ok = false;
        return false;
    }
    return true;
}

size_t QuarnGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const Geo::u64 total = static_cast<Geo::u64>(elementSize) * count;
    if (total == 0)
        return 0;
    if (!InWindow(m_Position, total))
    {
        // The mask needs a power-of-two window size: position 4,098 gives page 4,096.
        const Geo::u64 pageStart = m_Position & ~(kWindowSize - 1);
        if (m_Position + total <= pageStart + kWindowSize)
        {
            Geo::u64 got = 0;
            if (!Flush())
                return 0;
            ++m_FileReads;
            if (!m_Accessor.ReadAt(pageStart, kWindowSize, m_Window, &got))
            {
                m_WindowLength = 0;
                m_Ok = false;
                return 0;
            }
            m_WindowStart = pageStart;
            // Near the end of the file this is less than a page; the check below then fails and
            // the direct read counts what is there.
            m_WindowLength = got;
        }
    }
    if (InWindow(m_Position, total))
    {
        std::memcpy(destination, m_Window + (m_Position - m_WindowStart), total);
        m_Position += total;
        return count;
    }
    Geo::u64 got = 0;
    ++m_FileReads;
    if (m_Accessor.ReadAt(m_Position, total, destination, &got) && got == total)
    {
        m_Position += total;
        return count;
    }
    m_Ok = false;
    m_AtEnd = true;
    return static_cast<size_t>(got / elementSize);
}

size_t QuarnGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const Geo::u64 total = static_cast<Geo::u64>(elementSize) * count;
    if (total == 0)
        return 0;
    // A write may only overlap or extend the window's bytes. With 7 bytes held from offset 0, a
    // write at 7 appends, while one at 9 would leave a gap and starts a new window.
    if (m_Position < m_WindowStart || m_Position + total > m_WindowStart + kWindowSize ||
        m_Position > m_WindowStart + m_WindowLength)
    {
        if (!Flush())
            return 0;
        m_WindowLength = 0;
        m_WindowStart = m_Position;
    }
    if (m_Position + total <= m_WindowStart + kWindowSize)
    {
        std::memcpy(m_Window + (m_Position - m_WindowStart), source, total);
        const Geo::u64 end = m_Position + total - m_WindowStart;
        if (end > m_WindowLength)
            m_WindowLength = end;
        m_Dirty = true;
        m_Position += total;
        return count;
    }
    // Reached only for more than 4,096 bytes, when the window has just been flushed and emptied,
    // so it cannot hold stale bytes.
    Geo::u64 written = 0;
    if (m_Accessor.WriteAt(m_Position, total, source, &written) && written == total)
    {
        m_Position += total;
        return count;
    }
    m_Ok = false;
    return 0;
}

Geo::u64 QuarnGeoStream::GetBytesLeft()
{
    const Geo::u64 size = m_Accessor.Size();
    return m_Position < size ? size - m_Position : 0;
}
