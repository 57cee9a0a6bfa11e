/*
 * Loads and saves a texture as nested chunks and manages the texel block behind it. Loading walks
 * the stream through a small reader whose failure flag stays down once a step fails, so several
 * steps can run before one test of the result. Saving works out the chunk lengths first and writes
 * straight through, with no seeking back to patch them.
 */
#include "Kits/GI/GeoRGBXTexture.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace Geo
{
namespace
{
// The kit's chunk reader: an ok flag every read and seek ANDs with its own
// success, and the stack of open chunks.
class ChunkReader
{
public:
    explicit ChunkReader(IGeoStream& stream)
        : m_Stream(stream)
    {
    }

    // Returns the success of this read alone; the flag also remembers earlier failures.
    bool Read(void* destination, size_t elementSize, size_t count)
    {
        const bool done = m_Stream.Read(destination, elementSize, count) == count;
        m_Ok = m_Ok && done;
        return done;
    }

    void Seek(u64 position) { m_Ok = m_Stream.Seek(position) && m_Ok; }

    // The next chunk's id (false at the end of the innermost open chunk or
    // when the reader failed). Unless entering, the open chunk is closed
    // first by seeking past it.
    bool Next(bool enter, char id[4])
    {
        // Closing seeks to the recorded end however much of the body was consumed, so callers may
        // leave a chunk partly read or untouched.
        if (!enter && m_Depth > 0)
        {
            --m_Depth;
            Seek(m_Open[m_Depth].start + m_Open[m_Depth].length);
        }
        // Reaching the parent's end returns false with the flag still up, which is how a caller
        // tells a normal finish from a failure.
        if (m_Depth > 0 && m_Stream.Tell() == m_Open[m_Depth - 1].start + m_Open[m_Depth - 1].length)
            return false;
        if (!m_Ok)
            return false;
        u32 length = 0;
        Read(id, 1, 4);
        Read(&length, sizeof(length), 1);
        if (!m_Ok)
            return false;
        if (m_Depth == kMaxDepth)
        {
            m_Ok = false;
            return false;
        }
        m_Open[m_Depth].start = m_Stream.Tell();
        m_Open[m_Depth].length = length;
        ++m_Depth;
        return true;
    }

    // Bytes left in the innermost open chunk (the stream's own when none).
    u64 BytesLeftInChunk()
    {
        // The smaller of the two limits wins, so a chunk length larger than the stream is not
        // believed, and a stream that cannot tell its size is still bounded by the chunk.
        const u64 inStream = m_Stream.GetBytesLeft();
        if (m_Depth == 0)
            return inStream;
        const u64 end = m_Open[m_Depth - 1].start + m_Open[m_Depth - 1].length;
        const u64 position = m_Stream.Tell();
        const u64 inChunk = end > position ? end - position : 0;
        return inChunk < inStream ? inChunk : inStream;
    }

    bool IsOk() const { return m_Ok; }
    void Fail() { m_Ok = false; }

private:
    struct Chunk
    {
        u64 start;
        u64 length;
    };
    static const int kMaxDepth = 8;

    IGeoStream& m_Stream;
    bool m_Ok = true;
    Chunk m_Open[kMaxDepth] = {};
    int m_Depth = 0;
};

// Ids carry no terminator, so exactly four bytes are compared.
bool IdIs(const char id[4], const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

bool WriteChunkHeader(IGeoStream& stream, const char* id, u32 length)
{
    return stream.Write(id, 1, 4) == 4 && stream.Write(&length, sizeof(length), 1) == 1;
}
}  // namespace

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* block = AlignedMalloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
    if (block == nullptr)
        return nullptr;
    return new (block) GeoRGBXTexture();
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    FreeTexels();
}

// The object was built by placement new in a hook block, so it is destroyed by hand and the block
// goes back through the hook; plain delete would bypass it.
void GeoRGBXTexture::Release()
{
    this->~GeoRGBXTexture();
    AlignedFree(this, "GeoRGBXTexture");
}

void GeoRGBXTexture::FreeTexels()
{
    AlignedFree(m_Texels, "GeoRGBXTexture texels");
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
}

bool GeoRGBXTexture::Allocate(s32 width, s32 height)
{
    // The old texels go first, so any failure below leaves an empty texture. The size fields are
    // set last, once there is a block to match them.
    FreeTexels();
    if (width <= 0 || height <= 0)
        return false;
    // Widening before multiplying keeps the product exact: even two sides of 2^31 - 1 times 4 stay
    // below 2^64.
    const u64 bytes = static_cast<u64>(width) * static_cast<u64>(height) * 4u;
    if (bytes > (static_cast<u64>(1) << 40))
        return false;
    m_Texels = static_cast<u32*>(AlignedMalloc(static_cast<size_t>(bytes), 16, "GeoRGBXTexture texels"));
    if (m_Texels == nullptr)
        return false;
    std::memset(m_Texels, 0, static_cast<size_t>(bytes));
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::ReadFromStream(IGeoStream& stream)
{
    ChunkReader reader(stream);
    char id[4] = {};
    // Header: "FORM", its form type, then "VERS" entered inside it.
    if (!reader.Next(true, id) || !IdIs(id, "FORM"))
        reader.Fail();
    char formType[4] = {};
    reader.Read(formType, 1, 4);
    u32 version = 0;
    if (!reader.Next(true, id) || !IdIs(id, "VERS"))
        reader.Fail();
    reader.Read(&version, sizeof(version), 1);
    // Failures so far are tested here together, so a truncated header fails silently and the type
    // message appears only for a header that was read whole.
    if (!reader.IsOk())
        return false;
    if (!IdIs(formType, "RTEX"))
    {
        PostMessage(kMessageError, "Stream is not a GeoRGBXTexture object");
        return false;
    }
    // The first pass closes the version chunk; later passes close the chunk handled before.
    while (reader.Next(false, id))
    {
        if (IdIs(id, "BODY"))
        {
            s32 header[4] = {};
            reader.Read(header, sizeof(s32), 4);
            if (!reader.IsOk())
                break;
            const s64 count = static_cast<s64>(header[0]) * static_cast<s64>(header[1]);
            // Both signs are tested because two negative sides give a positive product. A claimed
            // 1000 x 1000 needs 4,000,000 bytes left in the chunk before Allocate is reached.
            if (header[0] <= 0 || header[1] <= 0 || static_cast<u64>(count) * 4u > reader.BytesLeftInChunk() ||
                !Allocate(header[0], header[1]))
            {
                reader.Fail();
                break;
            }
            m_Extra[0] = header[2];
            m_Extra[1] = header[3];
            reader.Read(m_Texels, 4, static_cast<size_t>(count));
        }
        else
        {
            // Nothing is consumed here; the next call to Next seeks past the body.
            std::printf("Unknown block : %c%c%c%c\n", id[0], id[1], id[2], id[3]);
        }
    }
    return reader.IsOk();
}

bool GeoRGBXTexture::WriteToStream(IGeoStream& stream) const
{
    const u64 texelBytes = static_cast<u64>(m_Width > 0 ? m_Width : 0) * static_cast<u64>(m_Height > 0 ? m_Height : 0) * 4u;
    const u32 bodyLength = static_cast<u32>(16 + texelBytes);
    // Counts the form type and both inner chunks with their 8-byte headers, but not the form's own
    // header. A 2 x 2 texture has a 32-byte body, giving 4 + 12 + 40 = 56.
    const u32 formLength = 4 + (8 + 4) + (8 + bodyLength);
    const u32 version = 1;
    const s32 header[4] = {m_Width, m_Height, m_Extra[0], m_Extra[1]};
    bool ok = WriteChunkHeader(stream, "FORM", formLength) && stream.Write("RTEX", 1, 4) == 4 &&
              WriteChunkHeader(stream, "VERS", 4) && stream.Write(&version, sizeof(version), 1) == 1 &&
              WriteChunkHeader(stream, "BODY", bodyLength) && stream.Write(header, sizeof(s32), 4) == 4;
    // An empty texture has no texel block, so its body ends after the four header fields.
    if (ok && texelBytes != 0)
        ok = stream.Write(m_Texels, 4, static_cast<size_t>(texelBytes / 4)) == texelBytes / 4;
    return ok;
}
}  // namespace Geo
