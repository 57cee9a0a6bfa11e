#pragma once

// The GI kit's stream over an open engine file. Reads go through a window of
// 4,096 bytes aligned to 4,096-byte file offsets, so the kit readers' many
// small field reads become one file read per page; a read that does not fit
// in one page goes straight to the destination. A failed transfer clears the
// ok state for good and leaves the position where it was. The stream never
// closes the file; written bytes still in the window are written out by
// Flush, which the destructor calls.

#include "Kits/GI/GeoCore.h"

class FileAccessor;

class QuarnGeoStream : public Geo::IGeoStream
{
public:
    static const Geo::u64 kWindowSize = 4096;

    // The accessor's file is open for reading (or writing); not owned.
    explicit QuarnGeoStream(FileAccessor& accessor);
    ~QuarnGeoStream() override;
    QuarnGeoStream(const QuarnGeoStream&) = delete;
    QuarnGeoStream& operator=(const QuarnGeoStream&) = delete;

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    Geo::u64 Tell() override { return m_Position; }
    // Always succeeds; a read past the end then fails.
    bool Seek(Geo::u64 position) override
    {
        m_Position = position;
        return true;
    }
    // True after a read came back short: the end was reached (the inherited
    // read-to-end stops there).
    bool IsEof() override { return m_AtEnd; }
    bool IsOk() override { return m_Ok; }
    Geo::u64 GetBytesLeft() override;

    // Writes the window's written bytes; false (ok cleared) when the file
    // did not take them all.
    bool Flush();

    // File reads made so far (window refills and direct reads).
    Geo::u64 GetFileReadCount() const { return m_FileReads; }

private:
    bool InWindow(Geo::u64 position, Geo::u64 total) const
    {
        return position >= m_WindowStart && position + total <= m_WindowStart + m_WindowLength;
    }

    FileAccessor& m_Accessor;
    bool m_Ok = true;
    bool m_AtEnd = false;
    bool m_Dirty = false;  // the window holds written bytes the file lacks
    Geo::u64 m_Position = 0;
    Geo::u64 m_WindowStart = 0;
    Geo::u64 m_WindowLength = 0;
    Geo::u64 m_FileReads = 0;
    Geo::u8 m_Window[kWindowSize];
};
