/*
 * Serves random reads of the decoded stream of an archive kept as plain or compressed blocks. Open
 * and OpenStream go through OpenSource, where Initialize parses the signature, header and block
 * table with an ArchiveInput, and the block start tables are then built and checked. Read finds
 * the block by position and ReadFromBlock copies plain bytes directly or decodes, mostly through
 * shared cache entries. Block bytes come in through ReadStored under m_FileMutex, while
 * m_CacheMutex, refCount and busy govern the entries. A directory that lies in the decoded stream
 * is parsed from the bytes that Read delivers, so it loads only as they are read.
 */
#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Texts in archive headers are short; anything longer is not an archive.
    const uint64_t kMaxHeaderTextLength = 256;
    // Paths inside an archive.
    const uint64_t kMaxPathLength = 4096;

    // Grows only; contents are not kept across growth (every user refills).
    struct LabeledBuffer
    {
        uint8_t* data = nullptr;
        uint64_t size = 0;
        // Usable bytes behind data. Setting size to 0 elsewhere keeps the allocation, so a reused
        // cache entry decodes into memory it already has.
        uint64_t capacity = 0;

        ~LabeledBuffer() { Free(); }

        // The old allocation is released before the new one is requested, so on false the buffer
        // is empty and the earlier contents are gone. With a capacity of 100, Resize(50) only
        // changes size, while Resize(200) allocates. Resize(0) on a fresh buffer succeeds and
        // leaves data null.
        bool Resize(uint64_t newSize)
        {
            if (newSize > capacity)
            {
                Free();
                // Sizes are taken from the archive, so running out of memory has to come back as
                // null and fail this one read.
                data = static_cast<uint8_t*>(MallocLabeled(size_t(std::max<uint64_t>(newSize, 1)), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
                if (data == nullptr)
                    return false;
                capacity = newSize;
            }
            size = newSize;
            return true;
        }

        // All three fields are reset, so a second call, such as the destructor's after a failed
        // Resize, finds nothing to free.
        void Free()
        {
            if (data != nullptr)
                FreeLabeled(data, kMemFile);
            data = nullptr;
            size = capacity = 0;
        }
    };
}

// Sequential big-endian reading from the archive file or from a buffer, with
// the bytes still available so that counts can be checked before use.
class ArchiveInput
{
public:
    virtual ~ArchiveInput() {}
    // Both readers below deliver all of size or fail with the position unmoved.
    virtual bool ReadBytes(void* destination, uint64_t size) = 0;
    virtual uint64_t Remaining() = 0;
    // Positions count from the start of the source, not from where the archive begins in it. The
    // end itself is a valid target; anything past it is refused.
    virtual bool SeekTo(uint64_t position) = 0;
    virtual uint64_t Tell() = 0;

    // Comparing with Remaining() first also keeps Tell() + size from wrapping.
    bool Skip(uint64_t size)
    {
        if (size > Remaining())
            return false;
        return SeekTo(Tell() + size);
    }

    // Puts the most significant byte first whatever the host's byte order, and leaves value alone
    // on failure. The bytes 00 00 01 02 give 0, 0, 1 and then (1 << 8) | 2 = 258. T can be at most
    // 8 bytes wide, the width of the accumulator.
    template<class T>
    bool ReadInt(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        uint64_t result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = (result << 8) | bytes[i];
        value = static_cast<T>(result);
        return true;
    }

    // The NUL is consumed but not stored. Because it is tested before the length, a text of
    // exactly maxLength characters passes: with a limit of 16, the seventeenth character is the
    // one that fails. On failure text keeps what was read so far, which ReadSignature uses to tell
    // an empty source from a wrong one.
    bool ReadText(std::string& text, uint64_t maxLength)
    {
        text.clear();
        for (;;)
        {
            char c;
            if (!ReadBytes(&c, 1))
                return false;
            if (c == '\0')
                return true;
            if (text.size() >= maxLength)
                return false;
            text.push_back(c);
        }
    }
};

namespace
{
    // The header, block table and directory are fields of a few bytes each.
    // With readAhead the file is read in windows of kWindowSize bytes and a
    // field is copied out of its window: a positioned read of the file for
    // every field costs the stream beneath a seek (a system call) each time,
    // two hundred of them for the table of 64 blocks. A source that may
    // still be arriving is read field by field, so that nothing waits for
    // bytes the fields do not need.
    class FileInput : public ArchiveInput
    {
    public:
        // The window starts with no valid bytes, so the first small field fills it.
        FileInput(ArchiveStorageReader& reader, uint64_t size, bool readAhead)
            : m_Reader(reader), m_Size(size), m_Position(0), m_ReadAhead(readAhead), m_WindowStart(0), m_WindowSize(0)
        {
        }

        bool ReadBytes(void* destination, uint64_t size) override
        {
            if (size > Remaining())
                return false;
            if (size == 0)
                return true;
            // A request larger than the window could never be covered by it and goes straight to
            // the source.
            if (m_ReadAhead && size <= kWindowSize)
            {
                // A new window begins at the current position, so a field that straddles the old
                // end is fetched again whole. With a window over 0 to 4096, a 4-byte field at 4094
                // would end at 4098, and the window moves to 4094.
                if (!IsInWindow(size))
                    FillWindow();
                if (IsInWindow(size))
                {
                    std::memcpy(destination, m_Window + (m_Position - m_WindowStart), size_t(size));
                    m_Position += size;
                    return true;
                }
            }
            uint64_t read = 0;
            // A short read counts as failure here, since a field is of no use in part.
            if (!m_Reader.ReadSourceAt(m_Position, size, destination, &read) || read != size)
                return false;
            m_Position += size;
            return true;
        }
        uint64_t Remaining() override { return m_Position < m_Size ? m_Size - m_Position : 0; }
        // The window is left as it is, so a seek back into it costs no new read.
        bool SeekTo(uint64_t position) override
        {
            if (position > m_Size)
                return false;
            m_Position = position;
            return true;
        }
        uint64_t Tell() override { return m_Position; }

    private:
        static constexpr uint64_t kWindowSize = 4096;

        // The first test keeps the unsigned subtraction from wrapping after a seek to before the
        // window.
        bool IsInWindow(uint64_t size) const
        {
            return m_Position >= m_WindowStart && m_Position - m_WindowStart + size <= m_WindowSize;
        }

        // A short or failed read leaves a window that holds what came; a
        // field it does not cover is then read on its own.
        void FillWindow()
        {
            m_WindowStart = m_Position;
            // Cleared before the read, so that a failed one leaves an empty window and not old
            // bytes under a new start.
            m_WindowSize = 0;
            // Near the end of the source the window is cut short: with 100 bytes left it asks for
            // 100. ReadBytes has already checked Remaining(), so the subtraction cannot wrap.
            const uint64_t wanted = std::min<uint64_t>(kWindowSize, m_Size - m_Position);
            uint64_t read = 0;
            if (m_Reader.ReadSourceAt(m_Position, wanted, m_Window, &read))
                m_WindowSize = std::min(read, wanted);
        }

        // Only borrowed: the reader has to outlive this input and hold its file acquired.
        ArchiveStorageReader& m_Reader;
        uint64_t m_Size;
        uint64_t m_Position;
        bool m_ReadAhead;
        // Source position of m_Window[0]; m_WindowSize counts the valid bytes from there.
        uint64_t m_WindowStart;
        uint64_t m_WindowSize;
        uint8_t m_Window[kWindowSize];
    };

    // Reads from memory it does not own. The bytes have to stay in place for as long as it is
    // used, so a vector behind it must not grow meanwhile.
    class BufferInput : public ArchiveInput
    {
    public:
        BufferInput(const uint8_t* bytes, uint64_t size) : m_Bytes(bytes), m_Size(size), m_Position(0) {}

        bool ReadBytes(void* destination, uint64_t size) override
        {
            if (size > Remaining())
                return false;
            // An empty buffer may have a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (size > 0)
                std::memcpy(destination, m_Bytes + m_Position, size_t(size));
            m_Position += size;
            return true;
        }
        // Neither ReadBytes nor SeekTo lets the position pass the size, so this cannot wrap.
        uint64_t Remaining() override { return m_Size - m_Position; }
        bool SeekTo(uint64_t position) override
        {
            if (position > m_Size)
                return false;
            m_Position = position;
            return true;
        }
        uint64_t Tell() override { return m_Position; }

    private:
        const uint8_t* m_Bytes;
        uint64_t m_Size;
        uint64_t m_Position;
    };

    // Reads the hash, a count and then the entries. Returns 0 when the whole table was read and 1
    // when it does not fit in the bytes left; after a 1, hash and blocks may be partly filled.
    int ReadBlocksInfo(ArchiveInput& input, uint8_t (&hash)[kArchiveHashSize], std::vector<ArchiveBlockInfo>& blocks)
    {
        uint32_t count = 0;
        if (!input.ReadBytes(hash, kArchiveHashSize) || !input.ReadInt(count))
            return 1;
        // An entry takes 10 bytes: two sizes of 4 and flags of 2. A claimed count of 1000
        // therefore needs 10000 bytes still to come, which bounds the allocation below by the real
        // input. The product is taken in 64 bits so that a huge count cannot wrap past the test.
        if (uint64_t(count) * 10 > input.Remaining())
            return 1;
        blocks.assign(count, ArchiveBlockInfo());
        for (ArchiveBlockInfo& block : blocks)
        {
            if (!input.ReadInt(block.uncompressedSize) || !input.ReadInt(block.compressedSize) || !input.ReadInt(block.flags))
                return 1;
        }
        return 0;
    }

    // Node paths become file-system paths: one that climbs out of its
    // archive ("..") or starts at the root is refused with its archive.
    // Texts end at their NUL, so a path cannot hold one.
    bool IsAcceptableNodePath(const std::string& path)
    {
        if (!path.empty() && path.front() == '/')
            return false;
        size_t start = 0;
        // The comparison includes path.size(), so the empty component behind a trailing slash is
        // visited too and the loop then ends.
        while (start <= path.size())
        {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            // Only a whole component of two dots is refused. For "a/../b" the components are "a"
            // at 0 to 1 and ".." at 2 to 4, which fails; "a..b" and "..." pass.
            if (end - start == 2 && path.compare(start, 2, "..") == 0)
                return false;
            start = end + 1;
        }
        return true;
    }

    // 0 read, 1 the bytes end before the directory does, -1 malformed.
    int ReadCurrentDirectory(ArchiveInput& input, std::vector<ArchiveNode>& nodes)
    {
        uint32_t count = 0;
        // The smallest node takes 21 bytes: offset and size of 8 each, flags of 4 and the NUL of
        // an empty path. The test keeps a false count from sizing the vector.
        if (!input.ReadInt(count) || uint64_t(count) * 21 > input.Remaining())
            return 1;
        std::vector<ArchiveNode> read(count);
        for (ArchiveNode& node : read)
        {
            if (!input.ReadInt(node.offset) || !input.ReadInt(node.size) || !input.ReadInt(node.flags))
                return 1;
            // A text that fails with bytes still left has run past the length limit, which more
            // bytes cannot cure; one that fails at the end may only be cut off.
            if (!input.ReadText(node.path, kMaxPathLength))
                return input.Remaining() == 0 ? 1 : -1;
            if (!IsAcceptableNodePath(node.path))
                return -1;
        }
        // The caller's list changes only once all nodes were read, so a failed attempt can be
        // repeated with more bytes.
        nodes.swap(read);
        return 0;
    }

    // Old tools marked serialized files only by their extension.
    uint32_t LegacyNodeFlags(const std::string& path)
    {
        // Only the last path component counts, so a dot in a folder name is not taken for an
        // extension. "a.b/level0" has the name "level0" and no extension, which marks it as
        // serialized; "a/b.bin" gets 0. The comparison is case-sensitive.
        size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = name.find_last_of('.');
        std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        return extension.empty() || extension == "assets" || extension == "sharedAssets" ? uint32_t(kArchiveNodeSerializedFile) : 0u;
    }

    // Same results as ReadCurrentDirectory, but here the path comes first, offset and size have 4
    // bytes each, and the flags are derived from the path.
    int ReadLegacyDirectory(ArchiveInput& input, std::vector<ArchiveNode>& nodes)
    {
        uint32_t count = 0;
        // At least 9 bytes for each node: the NUL of an empty path and two fields of 4.
        if (!input.ReadInt(count) || uint64_t(count) * 9 > input.Remaining())
            return 1;
        std::vector<ArchiveNode> read(count);
        for (ArchiveNode& node : read)
        {
            uint32_t offset = 0, size = 0;
            if (!input.ReadText(node.path, kMaxPathLength))
                return input.Remaining() == 0 ? 1 : -1;
            if (!IsAcceptableNodePath(node.path))
                return -1;
            if (!input.ReadInt(offset) || !input.ReadInt(size))
                return 1;
            node.offset = offset;
            node.size = size;
            node.flags = LegacyNodeFlags(node.path);
        }
        nodes.swap(read);
        return 0;
    }

    // The whole text has to match, case included; a known signature with anything behind it is
    // refused.
    bool IsKnownSignature(const std::string& text)
    {
        return text == kArchiveSignatureFS || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw || text == kArchiveSignatureArchive;
    }
}

// Holds one whole decoded block or one window of a streamed block. While refCount is above zero,
// TakeEntry does not give the entry to another block. The busy flag belongs to the thread that
// fills the entry: for a whole block it is dropped after decoding so that readers share the
// output, for a streamed block it is kept until the reader is done, because a read may move the
// window.
struct ArchiveBlockCacheEntry
{
    // 0xFFFFFFFF marks an entry that holds no block and is free for any.
    uint32_t block = 0xFFFFFFFF;
    // Offset within the block of the first byte in output; 0 for blocks decoded whole.
    uint32_t windowStart = 0;
    LabeledBuffer output;  // size is the window length
    std::atomic<int32_t> refCount{0};
    std::atomic<int32_t> busy{0};
    // Last use, in NewUseStamp order; TakeEntry reuses the entry with the lowest stamp.
    int32_t useStamp = 0;
    // State of a streaming decoder, carried from window to window. It has to be freed by the
    // decompressor of decoderKind.
    void* decoderState = nullptr;
    uint32_t decoderKind = 0;
    LabeledBuffer input;
    // Bytes of input the decoder has already taken; used for streamed blocks.
    uint32_t inputConsumed = 0;
    // Stored bytes of the streamed block fetched so far, so also the offset of the next fetch
    // within it.
    uint32_t storedRead = 0;
    // For blocks decoded whole: the stored position of input's first byte
    // (kNoStoredBytes when it holds none). Read ahead, it holds the stored
    // bytes of the blocks after the one it was read for.
    uint64_t inputStart = kNoStoredBytes;

    static const uint64_t kNoStoredBytes = ~uint64_t(0);

    // The stored bytes [position, position + size) when input holds all of them.
    const uint8_t* FindStoredBytes(uint64_t position, uint64_t size) const
    {
        // The order of the tests keeps the subtractions from wrapping. With inputStart 1000 and
        // 500 bytes held, 300 bytes at 1200 fit exactly (500 - 200), and 301 do not.
        if (inputStart == kNoStoredBytes || position < inputStart || position - inputStart > input.size
            || size > input.size - (position - inputStart))
            return nullptr;
        return input.data + (position - inputStart);
    }

    // Never waits. One thread gets true, the others get false until ClearBusy.
    bool TryTakeBusy()
    {
        int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }
};

ArchiveStorageReader::ArchiveStorageReader()
    : m_DecodeSizeEstimate(0)
    , m_HasAccumulator(false)
    , m_DirectoryMalformed(false)
    , m_DirectoryLoaded(false)
    , m_Stream(nullptr)
    , m_FileSize(0)
    , m_DataStart(0)
    , m_OpenCount(0)
    , m_Opened(false)
    , m_LegacyLzma(false)
    , m_UseStamp(0)
    , m_LastWholeBlock(kNoBlock)
{
    std::memset(m_Hash, 0, sizeof(m_Hash));
    // Null means not created yet; a decompressor is made when a block or header first needs its
    // kind.
    for (IDecompressor*& decompressor : m_Decompressors)
        decompressor = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // The entries go first, because their decoder states are freed through the decompressors
    // deleted below.
    FreeCacheEntries();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        if (decompressor != nullptr)
            QUARN_DELETE(decompressor, kMemFile);
        decompressor = nullptr;
    }
    // Closed already when the last acquisition went: the accessor would ask
    // a handler that may be gone by now.
    if (m_OpenCount > 0 && m_Stream == nullptr)
        m_File.Close();
}

// Counts users of the source. The first acquisition opens the file or takes the stream's current
// size; later ones only add to the count, so m_FileSize stays as the first one saw it. Each
// success needs one ReleaseFile.
bool ArchiveStorageReader::AcquireFile()
{
    MutexLock lock(m_FileMutex);
    if (m_OpenCount == 0 && m_Stream != nullptr)
    {
        m_FileSize = m_Stream->Size();
    }
    else if (m_OpenCount == 0)
    {
        if (!m_File.Open(m_Path.c_str(), kReadPermission))
        {
            LogFormat(kLogModeError, 0, "Unable to open archive file: %s", m_Path.c_str());
            return false;
        }
        m_FileSize = m_File.Size();
    }
    ++m_OpenCount;
    return true;
}

// The last release closes the file and drops the cache. A call without a matching acquisition is
// ignored, so the count cannot go below zero.
void ArchiveStorageReader::ReleaseFile()
{
    MutexLock lock(m_FileMutex);
    if (m_OpenCount <= 0)
        return;
    if (--m_OpenCount == 0)
    {
        if (m_Stream == nullptr)
            m_File.Close();
        // Takes m_CacheMutex while m_FileMutex is held. Code that holds m_CacheMutex must
        // therefore not ask for m_FileMutex, or two threads could wait for each other.
        FreeCacheEntries();
    }
}

// Looks at neither refCount nor busy, so no read may be using an entry when this runs.
void ArchiveStorageReader::FreeCacheEntries()
{
    MutexLock lock(m_CacheMutex);
    for (ArchiveBlockCacheEntry* entry : m_Cache)
    {
        if (entry->decoderState != nullptr)
        {
            if (IDecompressor* decompressor = GetDecompressor(entry->decoderKind))
                decompressor->FreeStreamState(entry->decoderState);
        }
        QUARN_DELETE(entry, kMemFile);
    }
    m_Cache.clear();
}

size_t ArchiveStorageReader::GetCacheEntryCount()
{
    MutexLock lock(m_CacheMutex);
    return m_Cache.size();
}

// Answers null for the plain kind and for kinds of 5 and above, which also keeps the index into
// m_Decompressors in range. Creation happens under the lock, so two threads asking at once share
// one instance.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t kind)
{
    if (kind == kCompressionNone || kind >= 5)
        return nullptr;
    MutexLock lock(m_CacheMutex);
    if (m_Decompressors[kind] == nullptr)
        m_Decompressors[kind] = CreateDecompressor(static_cast<CompressionKind>(kind), kMemFile);
    return m_Decompressors[kind];
}

// The first stamp is 1, so the 0 of a fresh or handed-back entry ranks as older than one in use.
int ArchiveStorageReader::NewUseStamp()
{
    return ++m_UseStamp;
}

// Tells how far the decoded stream may be read once fileBytes of the source have arrived. With
// compressed starts 0, 100, 250, data at 50 and 200 bytes arrived, 150 belong to blocks: block 0
// is complete and block 1 is not. The answer is then the decoded start of block 1, or its end if
// that block can be served in part.
uint64_t ArchiveStorageReader::GetReadableStreamEnd(uint64_t fileBytes) const
{
    const size_t count = m_Blocks.size();
    // Before OpenSource has built the tables there is nothing to answer from.
    if (count == 0 || m_CompressedStarts.size() != count + 1)
        return 0;
    // A legacy LZMA block has 8 more bytes in the file than its table entry says.
    const uint64_t storedStart = m_DataStart + (m_LegacyLzma ? 8 : 0);
    const uint64_t arrived = fileBytes > storedStart ? fileBytes - storedStart : 0;
    // The first block whose stored end lies past what has arrived.
    const size_t block = size_t(std::upper_bound(m_CompressedStarts.begin() + 1, m_CompressedStarts.end(), arrived) - (m_CompressedStarts.begin() + 1));
    if (block >= count)
        return m_UncompressedStarts[count];
    const uint16_t flags = m_Blocks[block].flags;
    // Streamed and plain blocks deliver bytes before they are complete, so their whole range is
    // offered and a read inside it may come back short. Other blocks need their last stored byte
    // first.
    const bool partial = (flags & kArchiveBlockStreamed) != 0 || (flags & kArchiveBlockCompressionTypeMask) == kCompressionNone;
    return partial ? m_UncompressedStarts[block + 1] : m_UncompressedStarts[block];
}

// A plain block does not count even when it carries the streamed flag, since it needs no decoder.
bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlockInfo& block : m_Blocks)
    {
        if ((block.flags & kArchiveBlockCompressionTypeMask) != 0 && (block.flags & kArchiveBlockStreamed) != 0)
            return true;
    }
    return false;
}

// Takes a raw source position and does no locking of its own. ReadStored calls it under
// m_FileMutex; the header inputs call it while the archive is being opened or probed. Success can
// still mean fewer bytes than asked for, so callers compare bytesRead.
bool ArchiveStorageReader::ReadSourceAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    if (m_Stream != nullptr)
        return m_Stream->ReadAt(position, size, destination, bytesRead);
    return m_File.ReadAt(position, size, destination, bytesRead);
}

int ArchiveStorageReader::Open(const char* path, uint64_t startOffset)
{
    m_Path = path != nullptr ? path : "";
    // A null stream is what selects m_File in acquiring, reading and closing.
    m_Stream = nullptr;
    return OpenSource(startOffset);
}

// The file is borrowed: it is never closed or deleted here and has to outlive its use by this
// reader. The name only serves messages.
int ArchiveStorageReader::OpenStream(IFile* file, const char* name)
{
    if (file == nullptr)
        return 1;
    m_Path = name != nullptr ? name : "";
    m_Stream = file;
    return OpenSource(0);
}

// Parses the header, and in the current layout the block table too, with a temporary reader.
// outInfoEnd stays 0 unless the result is 0. An old archive signature reaches ReadHeader and comes
// back as -1.
int ArchiveStorageReader::ReadInfoEnd(IFile* file, uint64_t& outInfoEnd)
{
    outInfoEnd = 0;
    if (file == nullptr)
        return 1;
    ArchiveStorageReader probe;
    probe.m_Stream = file;
    if (!probe.AcquireFile())
        return 1;
    // No read-ahead: the stream may still be arriving, and a window would ask for bytes beyond the
    // fields.
    FileInput input(probe, probe.m_FileSize, false);
    int result = probe.ReadSignature(input);
    if (result == 0)
    {
        const std::string& signature = probe.m_Header.signature;
        if (signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw)
            result = probe.ReadLegacyHeader(input);
        else
            result = probe.ReadHeader(input, 0);
    }
    if (result == 0)
        outInfoEnd = probe.m_Header.GetInfoEnd();
    probe.ReleaseFile();
    return result;
}

// Returns 0 when opened, a negative value when the header is malformed, and 1 for other failures,
// including bytes that end too early. On failure the acquisition is given back; on success it is
// kept, so that blocks can be read.
int ArchiveStorageReader::OpenSource(uint64_t startOffset)
{
    if (!AcquireFile())
        return 1;
    int result = Initialize(startOffset);
    if (result != 0)
    {
        // A result of 1 stays silent, since a source still arriving gives it in the normal course.
        if (result < 0)
            LogFormat(kLogModeError, 0, "Unable to read header from archive file: %s", m_Path.c_str());
        ReleaseFile();
        return result;
    }

    size_t count = m_Blocks.size();
    // One entry more than there are blocks: sizes of 100 and 50 give starts 0, 100, 150. The last
    // entry is the total, and the difference of neighbours is the size of a block.
    m_UncompressedStarts.assign(count + 1, 0);
    m_CompressedStarts.assign(count + 1, 0);
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + m_Blocks[i].uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + m_Blocks[i].compressedSize;
    }

    // The stored blocks must lie inside the file; a block table that points
    // past its end is not an archive we can serve.
    // A stream still arriving is held to the size its header claims.
    uint64_t storedEnd = m_DataStart + m_CompressedStarts[count] + (m_LegacyLzma ? 8 : 0);
    uint64_t sourceSize = m_FileSize;
    // A header without a size leaves nothing to hold the stream to, so any end is accepted.
    // Otherwise the larger of claim and arrived bytes is the limit.
    if (m_Stream != nullptr)
        sourceSize = m_Header.size != 0 ? std::max(m_Header.size, m_FileSize) : ~uint64_t(0);
    // The second test catches a sum that wrapped around.
    if (storedEnd > sourceSize || storedEnd < m_DataStart)
    {
        ReleaseFile();
        return 1;
    }
    // No codec expands its input beyond a fixed ratio; a block that claims
    // more is damaged, and trusting it would size a huge buffer (a whole
    // block's output, or a streamed LZMA block's dictionary).
    for (const ArchiveBlockInfo& block : m_Blocks)
    {
        uint32_t kind = block.flags & kArchiveBlockCompressionTypeMask;
        // A compressed block without stored bytes decodes to nothing; one
        // that claims otherwise is damaged (and would make the decode-size
        // ratio below zero).
        if (kind != kCompressionNone && block.compressedSize == 0 && block.uncompressedSize != 0)
        {
            ReleaseFile();
            return 1;
        }
        if (kind != kCompressionNone && block.uncompressedSize > GetMaxDecompressedSize(CompressionKind(kind), block.compressedSize))
        {
            ReleaseFile();
            return 1;
        }
    }
    // Covers a directory that came with the header. One that lies in the stream is checked by
    // ReadDirectoryFrom when its bytes arrive.
    if (IsDirectoryLoaded())
    {
        for (const ArchiveNode& node : m_Nodes)
        {
            // Subtracting on the right avoids an overflowing sum: in a stream of 100, a node at 90
            // with 20 bytes is refused because 20 > 10.
            if (node.offset > GetStreamSize() || node.size > GetStreamSize() - node.offset)
            {
                ReleaseFile();
                return 1;
            }
        }
    }

    // Divides the largest stored piece by the smallest stored-to-decoded ratio, which pairs the
    // worst of both even when they come from different blocks. A largest piece of 200000 and a
    // ratio of 0.25 give 800000.
    m_DecodeSizeEstimate = 0;
    if (count > 0)
    {
        uint32_t largest = kArchiveStreamWindowSize;
        float smallestRatio = 0.0f;
        bool haveRatio = false;
        for (const ArchiveBlockInfo& block : m_Blocks)
        {
            // A streamed block is fetched in windows, so its full stored size does not matter
            // here.
            if ((block.flags & kArchiveBlockStreamed) == 0)
                largest = std::max(largest, block.compressedSize);
            // An empty block has no ratio and would divide by zero.
            if (block.uncompressedSize == 0)
                continue;
            float ratio = float(block.compressedSize) / float(block.uncompressedSize);
            if (!haveRatio || ratio < smallestRatio)
                smallestRatio = ratio;
            haveRatio = true;
        }
        if (!haveRatio)
            smallestRatio = 1.0f;
        float estimate = smallestRatio > 0.0f ? float(largest) / smallestRatio : 4294967295.0f;
        // As a float the limit is 2^32, and converting a value that large to uint32_t is
        // undefined, so the estimate is held at the maximum.
        m_DecodeSizeEstimate = estimate >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(estimate);
    }
    // Set only after all checks have passed; until then Read refuses.
    m_Opened = true;
    return 0;
}

// Chooses the layout by signature and fills header, block table and, where it can be read at once,
// the directory. For the web layout the directory sits inside the compressed data and stays
// unloaded until Read has delivered it.
int ArchiveStorageReader::Initialize(uint64_t startOffset)
{
    // Read-ahead is on for a file and off for a stream, which may still be arriving.
    FileInput input(*this, m_FileSize, m_Stream == nullptr);
    if (!input.SeekTo(startOffset))
        return 1;
    int result = ReadSignature(input);
    if (result != 0)
        return result;

    if (m_Header.signature == kArchiveSignatureArchive || m_Header.signature == kArchiveSignatureRaw)
    {
        result = ReadOldLayout(input, startOffset);
        if (result != 0)
            return result;
        m_DirectoryLoaded.store(true, std::memory_order_release);
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
    {
        result = ReadLegacyHeader(input);
        if (result != 0)
            return result;
    }
    else
    {
        result = ReadHeader(input, startOffset);
        if (result != 0)
            return result;
    }

    m_DataStart = startOffset + m_Header.GetDataOffset();
    // The first test catches a wrapped sum; the seek fails when the source ends before the block
    // data begins.
    if (m_DataStart < startOffset || !input.SeekTo(m_DataStart))
        return 1;

    // Old web archives store the decoded length after the LZMA properties;
    // ReadStored hides it, so the block is 8 bytes shorter than stored.
    if (m_Header.signature == kArchiveSignatureWeb && !m_Blocks.empty() && m_Blocks[0].compressedSize > 8)
    {
        // From here on stored positions are the decoder's view. A stored size of 1008 becomes
        // 1000; positions 0 to 4 stay, and position 5 is read from 13. OpenSource and
        // GetReadableStreamEnd add the 8 bytes back when they compare with the file.
        m_LegacyLzma = true;
        m_Blocks[0].compressedSize -= 8;
    }
    return 0;
}

int ArchiveStorageReader::ReadSignature(ArchiveInput& input)
{
    // Gives 1 only if nothing at all was there to read. A signature that is unknown or breaks off
    // after some characters is -1.
    if (!input.ReadText(m_Header.signature, 16) || !IsKnownSignature(m_Header.signature))
        return input.Remaining() == 0 && m_Header.signature.empty() ? 1 : -1;

    if (m_Header.signature == kArchiveSignatureWeb)
    {
        // The version is only looked at here; the position is put back below because the header
        // reader reads it again.
        uint64_t position = input.Tell();
        uint32_t version = 0;
        if (!input.ReadInt(version))
            return 1;
        if (version == 6)
        {
            // A web signature with version 6 has the current layout, so it is renamed and from
            // here on follows the path of ReadHeader. The mark remembers that the text in the file
            // was a different one.
            m_Header.signature = kArchiveSignatureFS;
            m_Header.flags |= kArchiveOldWebPluginCompatibility;
        }
        input.SeekTo(position);
        m_Header.flags &= ~0x7Fu;
    }
    else if (m_Header.signature == kArchiveSignatureRaw || m_Header.signature == kArchiveSignatureArchive)
    {
        m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveBlocksAndDirectoryInfoCombined;
    }
    return 0;
}

int ArchiveStorageReader::ReadHeader(ArchiveInput& input, uint64_t startOffset)
{
    ArchiveHeader& header = m_Header;
    if (header.signature != kArchiveSignatureFS)
        return -1;
    // Saved now, because reading the header replaces the whole flags word.
    uint32_t mark = header.flags & kArchiveOldWebPluginCompatibility;
    if (!input.ReadInt(header.version))
        return 1;
    if (header.version > kArchiveMaxFormatVersion)
        return -1;
    if (!input.ReadText(header.bundleVersion, kMaxHeaderTextLength) || !input.ReadText(header.engineVersion, kMaxHeaderTextLength)
        || !input.ReadInt(header.size) || !input.ReadInt(header.compressedBlocksInfoSize) || !input.ReadInt(header.uncompressedBlocksInfoSize)
        || !input.ReadInt(header.flags))
        return 1;
    // The file's flags word cannot know that its signature was the longer
    // web one; without the mark every position after the header is off by one.
    header.flags |= mark;
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return -1;

    uint64_t infoOffset = 0;
    // Fails when the offset cannot be worked out, when the sum wraps, or when the source ends
    // before the block table.
    if (!header.GetBlocksInfoOffset(infoOffset) || startOffset + infoOffset < startOffset || !input.SeekTo(startOffset + infoOffset))
        return 1;

    // When set, the directory follows the block table in the same bytes; otherwise it is found
    // later in the decoded stream.
    bool combined = (header.flags & kArchiveBlocksAndDirectoryInfoCombined) != 0;
    uint32_t kind = header.flags & kArchiveCompressionTypeMask;
    int result = 0;
    if (kind == kCompressionNone)
    {
        result = ReadBlocksInfo(input, m_Hash, m_Blocks);
        // A malformed directory also becomes 1 here, so the caller sees only read or not read.
        if (result == 0 && combined)
            result = ReadCurrentDirectory(input, m_Nodes) == 0 ? 0 : 1;
    }
    else
    {
        IDecompressor* decompressor = GetDecompressor(kind);
        if (decompressor == nullptr)
            return -1;
        // Checked before anything is allocated, so the packed buffer is no larger than the bytes
        // the source really has.
        if (header.compressedBlocksInfoSize > input.Remaining())
            return 1;
        // The unpacked size is only a claim: it sizes a buffer only when the
        // packed bytes can decode to that much.
        if (header.uncompressedBlocksInfoSize > GetMaxDecompressedSize(CompressionKind(kind), header.compressedBlocksInfoSize))
            return 1;
        LabeledBuffer packed, unpacked;
        if (!packed.Resize(header.compressedBlocksInfoSize) || !unpacked.Resize(header.uncompressedBlocksInfoSize))
            return 1;
        if (!input.ReadBytes(packed.data, packed.size))
            return 1;
        uint32_t inputSize = header.compressedBlocksInfoSize;
        uint32_t outputSize = header.uncompressedBlocksInfoSize;
        // Decoding to any other length than claimed is a failure, even if the decoder itself
        // reports success.
        if (!decompressor->Decompress(packed.data, inputSize, unpacked.data, outputSize) || outputSize != header.uncompressedBlocksInfoSize)
            return 1;
        // Points into unpacked, so both have to stay in this scope until the directory is read.
        BufferInput buffer(unpacked.data, unpacked.size);
        result = ReadBlocksInfo(buffer, m_Hash, m_Blocks);
        if (result == 0 && combined)
            result = ReadCurrentDirectory(buffer, m_Nodes) == 0 ? 0 : 1;
    }
    if (result != 0)
        return result;

    // A stored block is its own bytes: sizes that differ cannot be served.
    for (const ArchiveBlockInfo& block : m_Blocks)
    {
        if ((block.flags & kArchiveBlockCompressionTypeMask) == kCompressionNone && block.compressedSize != block.uncompressedSize)
            return 1;
    }
    // Stored with release order after m_Nodes is filled, so that a thread that loads the flag with
    // acquire order also sees the nodes.
    if (combined)
        m_DirectoryLoaded.store(true, std::memory_order_release);
    return 0;
}

// Reads the header shared by the web and raw layouts and turns its level table into a single
// block.
int ArchiveStorageReader::ReadLegacyHeader(ArchiveInput& input)
{
    ArchiveHeader& header = m_Header;
    uint32_t minimumStreamed = 0, headerSize = 0, levelsBeforeStreaming = 0, levelCount = 0;
    if (!input.ReadInt(header.version) || !input.ReadText(header.bundleVersion, kMaxHeaderTextLength)
        || !input.ReadText(header.engineVersion, kMaxHeaderTextLength))
        return 1;
    // From version 4 on, a hash and 4 more bytes stand before the sizes; without the skip the
    // fields after them would be read from the wrong place.
    if (header.version >= 4 && !input.Skip(kArchiveHashSize + 4))
        return 1;
    if (!input.ReadInt(minimumStreamed) || !input.ReadInt(headerSize) || !input.ReadInt(levelsBeforeStreaming) || !input.ReadInt(levelCount))
        return 1;
    // Each level takes two fields of 4 bytes. At least one is needed, since the block is made from
    // the last.
    if (levelsBeforeStreaming > levelCount || levelCount == 0 || uint64_t(levelCount) * 8 > input.Remaining())
        return 1;
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    // Only the last pair outlives the loop. Levels of (100, 300) and (180, 500) give one block of
    // 180 stored and 500 decoded bytes.
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!input.ReadInt(compressedEnd) || !input.ReadInt(uncompressedEnd))
            return 1;
    }
    uint32_t completeSize = 0, dataHeaderSize = 0;
    // Versions below 2 lack this field. The size then stays 0, which OpenSource takes as no claim.
    if (header.version >= 2 && !input.ReadInt(completeSize))
        return 1;
    if (header.version > 2 && !input.ReadInt(dataHeaderSize))
        return 1;

    bool web = header.signature == kArchiveSignatureWeb;
    ArchiveBlockInfo block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    // Web data is one LZMA stream, raw data is plain. Both are marked streamed, so reads need not
    // wait for the whole block.
    block.flags = uint16_t(uint32_t(kArchiveBlockStreamed) | (web ? uint32_t(kCompressionLzma) : uint32_t(kCompressionNone)));
    if (!web && block.compressedSize != block.uncompressedSize)
        return 1;
    m_Blocks.assign(1, block);
    header.size = completeSize;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    return 0;
}

int ArchiveStorageReader::ReadOldLayout(ArchiveInput& input, uint64_t startOffset)
{
    if (m_Header.signature == kArchiveSignatureArchive)
        return ReadOldArchiveLayout(input, startOffset);

    int result = ReadLegacyHeader(input);
    if (result != 0)
        return result;
    // GetDataOffset works from the header, so ReadLegacyHeader has to come first.
    uint64_t dataStart = startOffset + m_Header.GetDataOffset();
    if (dataStart < startOffset || !input.SeekTo(dataStart))
        return 1;
    // Raw archives hold their directory undecoded at the start of the data, so it can be read
    // during opening.
    return ReadLegacyDirectory(input, m_Nodes) == 0 ? 0 : 1;
}

int ArchiveStorageReader::ReadOldArchiveLayout(ArchiveInput& input, uint64_t startOffset)
{
    ArchiveHeader& header = m_Header;
    uint64_t headerPosition = 0;
    // The signature is followed by the 8-byte position of the actual header, which may lie
    // elsewhere in the source.
    if (!input.ReadInt(headerPosition) || !input.SeekTo(headerPosition))
        return 1;
    if (!input.ReadInt(header.version))
        return 1;
    if (header.version != kArchiveOldArchiveFormatVersion)
        return -1;
    uint32_t ignored = 0, directoryOffset = 0, dataOffset = 0;
    if (!input.ReadText(header.bundleVersion, kMaxHeaderTextLength) || !input.ReadText(header.engineVersion, kMaxHeaderTextLength)
        || !input.ReadBytes(m_Hash, kArchiveHashSize) || !input.ReadInt(ignored) || !input.ReadInt(ignored) || !input.ReadInt(directoryOffset))
        return 1;
    // The directory offset counts from the header, not from the start of the source. The data
    // offset stands just ahead of the directory.
    if (!input.SeekTo(headerPosition + directoryOffset) || !input.ReadInt(dataOffset))
        return 1;
    if (ReadCurrentDirectory(input, m_Nodes) != 0)
        return 1;

    uint32_t blockCount = 0;
    if (!input.ReadInt(blockCount))
        return 1;
    m_Blocks.clear();
    if (blockCount > 0)
    {
        // (B + 1) boundaries of 8 bytes, then (B + 1) of 16.
        if ((uint64_t(blockCount) + 1) * 24 > input.Remaining())
            return 1;
        // One boundary more than there are blocks. The size checked above is (B + 1) * 24 bytes,
        // so 3 blocks need 4 * 24 = 96.
        std::vector<uint64_t> uncompressed(size_t(blockCount) + 1), compressed(size_t(blockCount) + 1);
        std::vector<uint32_t> kinds(size_t(blockCount) + 1), streamed(size_t(blockCount) + 1);
        for (uint64_t& boundary : uncompressed)
        {
            if (!input.ReadInt(boundary))
                return 1;
        }
        // Each record is a boundary of 8 bytes, a kind and a streamed word of 4 each. The last
        // record only closes the final block; its kind and streamed words go unused.
        for (size_t i = 0; i <= blockCount; ++i)
        {
            if (!input.ReadInt(compressed[i]) || !input.ReadInt(kinds[i]) || !input.ReadInt(streamed[i]))
                return 1;
        }
        m_Blocks.resize(blockCount);
        // Block j lies between boundaries j and j + 1: boundaries 0, 100, 250 give sizes of 100
        // and 150. Kind and streaming come from the record at its start.
        for (size_t j = 0; j < blockCount; ++j)
        {
            // Boundaries that run backwards or blocks beyond 4 GiB do not add up.
            if (uncompressed[j + 1] < uncompressed[j] || compressed[j + 1] < compressed[j]
                || uncompressed[j + 1] - uncompressed[j] > 0xFFFFFFFFu || compressed[j + 1] - compressed[j] > 0xFFFFFFFFu)
                return 1;
            ArchiveBlockInfo& block = m_Blocks[j];
            block.uncompressedSize = uint32_t(uncompressed[j + 1] - uncompressed[j]);
            block.compressedSize = uint32_t(compressed[j + 1] - compressed[j]);
            block.flags = uint16_t((kinds[j] & kArchiveBlockCompressionTypeMask) | ((streamed[j] & 1) ? kArchiveBlockStreamed : 0));
            if ((block.flags & kArchiveBlockCompressionTypeMask) == kCompressionNone && block.compressedSize != block.uncompressedSize)
                return 1;
        }
    }
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.flags = kArchiveBlocksAndDirectoryInfoCombined;
    return 0;
}

// Returns 0, 1 or -1 as the directory readers do. Nodes go into a local list first, so m_Nodes is
// replaced only by a directory that is complete and inside the stream. It needs the start tables
// for the stream size and therefore runs only after opening.
int ArchiveStorageReader::ReadDirectoryFrom(ArchiveInput& input)
{
    std::vector<ArchiveNode> nodes;
    bool legacy = m_Header.signature == kArchiveSignatureWeb || m_Header.signature == kArchiveSignatureRaw;
    int result = legacy ? ReadLegacyDirectory(input, nodes) : ReadCurrentDirectory(input, nodes);
    if (result != 0)
        return result;
    uint64_t total = GetStreamSize();
    for (const ArchiveNode& node : nodes)
    {
        if (node.offset > total || node.size > total - node.offset)
            return -1;
    }
    m_Nodes.swap(nodes);
    return 0;
}

void ArchiveStorageReader::ParseDirectoryFromData(uint64_t position, const uint8_t* bytes, uint64_t count)
{
    MutexLock lock(m_DirectoryMutex);
    // Looked at again under the lock, because another reader may have finished the directory since
    // Read checked.
    if (IsDirectoryLoaded() || m_DirectoryMalformed)
        return;
    int result = 1;
    // If the first read starts at 0 and covers the directory, it is parsed in place with no copy.
    // Only when it is too short does gathering begin.
    if (position == 0 && !m_HasAccumulator)
    {
        BufferInput input(bytes, count);
        result = ReadDirectoryFrom(input);
    }
    if (result == 1)
    {
        m_HasAccumulator = true;
        // Only chunks that continue the accumulated bytes are taken: a chunk
        // past a gap would leave bytes the directory read cannot trust.
        uint64_t size = m_DirectoryAccumulator.size();
        if (position <= size && position + count > size)
        {
            // Drops the part already gathered. With 100 bytes held, a chunk of 80 at position 60
            // skips 40 and adds 40, for 140; the parse then starts over from the first byte.
            uint64_t skip = size - position;
            m_DirectoryAccumulator.insert(m_DirectoryAccumulator.end(), bytes + skip, bytes + count);
            BufferInput input(m_DirectoryAccumulator.data(), m_DirectoryAccumulator.size());
            result = ReadDirectoryFrom(input);
        }
    }
    if (result != 1)
    {
        // Loaded, or malformed: either way no more bytes are gathered (a
        // malformed directory would otherwise collect the whole stream).
        std::vector<uint8_t>().swap(m_DirectoryAccumulator);
        m_HasAccumulator = false;
        if (result == 0)
            m_DirectoryLoaded.store(true, std::memory_order_release);
        else
            m_DirectoryMalformed = true;
    }
}

// Fewer bytes than asked for still count as success, with the number in bytesRead. False means not
// opened, a start at or past the end, no buffer, or a block that could not be read. A size of zero
// succeeds at any position once opened.
bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (!m_Opened)
        return false;
    uint64_t total = GetStreamSize();
    if (size == 0)
        return true;
    if (position >= total || buffer == nullptr)
        return false;

    // The last block whose start is at most the position.
    size_t block = size_t(std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.end(), position) - m_UncompressedStarts.begin()) - 1;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    // With starts 0, 100, 100, 150 and position 100, the search gives block 2, passing over the
    // empty block 1, and the offset is 0.
    uint64_t offset = position - m_UncompressedStarts[block];
    while (done < size && block < m_Blocks.size())
    {
        uint64_t rest = m_Blocks[block].uncompressedSize - offset;
        // A block's size has 32 bits, so the smaller of the two values fits.
        uint32_t want = uint32_t(std::min(size - done, rest));
        uint32_t copied = 0;
        // Empty blocks are stepped over; asking for zero bytes would look like the end of the data
        // below.
        if (want > 0)
        {
            // A failure discards the count: bytesRead stays 0 even if earlier blocks were already
            // written to the buffer.
            if (!ReadFromBlock(uint32_t(block), uint32_t(offset), want, destination + done, copied))
                return false;
            if (copied == 0)
                break;
            done += copied;
            // Going on after a short block would put later bytes in the wrong place, so the read
            // ends here.
            if (copied < want)
                break;
        }
        ++block;
        offset = 0;
    }

    // Uses the bytes just placed in the caller's buffer, so finding the directory costs no read of
    // its own.
    if (done > 0 && !IsDirectoryLoaded())
        ParseDirectoryFromData(position, destination, done);
    if (bytesRead != nullptr)
        *bytesRead = done;
    return true;
}

// Expects offset and count to lie inside the block, which Read ensures. outCopied can fall short
// when the stored bytes end early.
bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t offset, uint32_t count, uint8_t* buffer, uint32_t& outCopied)
{
    outCopied = 0;
    const ArchiveBlockInfo& info = m_Blocks[block];
    if ((info.flags & kArchiveBlockCompressionTypeMask) == kCompressionNone)
    {
        // Plain blocks bypass the cache, since a cached copy would only repeat the file's bytes.
        uint64_t read = 0;
        if (!ReadStored(m_CompressedStarts[block] + offset, count, buffer, read))
            return false;
        outCopied = uint32_t(read);
        return true;
    }

    bool streamed = (info.flags & kArchiveBlockStreamed) != 0;
    ArchiveBlockCacheEntry* entry = FindCachedBlock(block, offset);
    if (entry == nullptr && !streamed && offset == 0 && count == info.uncompressedSize)
    {
        // A read of a whole block that is not cached takes the decoder's
        // output as it comes: nothing is copied after the decode.
        if (!DecodeBlockInto(block, buffer))
            return false;
        outCopied = count;
        return true;
    }
    if (entry == nullptr)
        entry = LoadBlock(block);
    if (entry == nullptr)
        return false;

    int result = 0;
    uint32_t copied = 0;
    // Copies what the current window holds and then moves it on. With a window over 0 to 100, a
    // read of 50 at offset 80 copies 20, decodes the window from 100 and copies 30. For a later
    // offset in a fresh streamed block, the windows before it are decoded and passed over.
    while (copied < count)
    {
        uint64_t wanted = uint64_t(offset) + copied;
        uint64_t windowEnd = uint64_t(entry->windowStart) + entry->output.size;
        if (wanted >= windowEnd)
        {
            if (!streamed)
                break;
            result = DecodeStreamedWindow(*entry);
            if (result != 0 || entry->output.size == 0)
                break;
            continue;
        }
        if (wanted < entry->windowStart)
            break;  // cannot happen: windows only move forward from the found one
        uint32_t n = uint32_t(std::min<uint64_t>(count - copied, windowEnd - wanted));
        std::memcpy(buffer + copied, entry->output.data + (wanted - entry->windowStart), n);
        copied += n;
    }
    // From the point where an entry is held, each way out of the loop leads here; without it the
    // entry could never be reused, and a streamed one would stay busy.
    ReleaseCachedBlock(*entry);
    outCopied = copied;
    // A result of 1 means the stored bytes ran out for now, which is a short read and not a
    // failure.
    return result >= 0;
}

void ArchiveStorageReader::ClearBusy(ArchiveBlockCacheEntry& entry)
{
    {
        std::lock_guard<std::mutex> lock(m_BusyMutex);
        entry.busy.store(0, std::memory_order_release);
    }
    // All entries share one condition variable, so every waiter is woken and looks at its own
    // entry again.
    m_BusyCleared.notify_all();
}

// The decoding thread clears the flag under the same lock, so the wake-up
// cannot fall between the look at the flag and the wait.
void ArchiveStorageReader::WaitWhileBusy(ArchiveBlockCacheEntry& entry)
{
    std::unique_lock<std::mutex> lock(m_BusyMutex);
    m_BusyCleared.wait(lock, [&entry] { return entry.busy.load(std::memory_order_acquire) == 0; });
}

// Returns an entry with a reference taken, or null when the block has to be decoded. A streamed
// entry also comes back with busy held by the caller. ReleaseCachedBlock undoes both.
ArchiveBlockCacheEntry* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offset)
{
    bool streamed = (m_Blocks[block].flags & kArchiveBlockStreamed) != 0;
    m_CacheMutex.Lock();
    for (size_t i = 0; i < m_Cache.size(); ++i)
    {
        ArchiveBlockCacheEntry* entry = m_Cache[i];
        if (entry->block != block)
            continue;
        if (!streamed)
        {
            // Taken before the mutex is let go, so that TakeEntry cannot hand the entry to another
            // block during the wait.
            entry->refCount.fetch_add(1, std::memory_order_acq_rel);
            // The thread decoding this entry needs m_CacheMutex in GetDecompressor; waiting with
            // it held would block both.
            m_CacheMutex.Unlock();
            WaitWhileBusy(*entry);
            m_CacheMutex.Lock();
            // The decode waited for may have failed or gone straight to a caller's buffer; the
            // entry then no longer holds the block.
            if (entry->block != block)
            {
                entry->refCount.fetch_sub(1, std::memory_order_acq_rel);
                m_CacheMutex.Unlock();
                return nullptr;
            }
            entry->useStamp = NewUseStamp();
            m_CacheMutex.Unlock();
            return entry;
        }
        // Several entries may hold windows of one streamed block. One in use by another reader is
        // passed over rather than waited for.
        if (!entry->TryTakeBusy())
            continue;
        // An offset equal to the window's end is accepted, because the next window begins there.
        // With a window over 100 to 200, offset 200 continues it, while 50 and 250 do not match;
        // for those the block is decoded from its start in another entry.
        if (offset >= entry->windowStart && offset <= uint64_t(entry->windowStart) + entry->output.size)
        {
            entry->refCount.fetch_add(1, std::memory_order_acq_rel);
            entry->useStamp = NewUseStamp();
            m_CacheMutex.Unlock();
            return entry;
        }
        ClearBusy(*entry);
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Returns an entry assigned to block, busy and with one reference. It reuses the least recently
// used idle entry, or adds one if none is idle. With heldFree only entries that hold no block are
// considered, so a passing decode does not push out cached output.
ArchiveBlockCacheEntry* ArchiveStorageReader::TakeEntry(uint32_t block, bool heldFree)
{
    ArchiveBlockCacheEntry* chosen = nullptr;
    {
        MutexLock lock(m_CacheMutex);
        for (ArchiveBlockCacheEntry* entry : m_Cache)
        {
            if (entry->refCount.load(std::memory_order_acquire) != 0)
                continue;
            if (heldFree && entry->block != 0xFFFFFFFF)
                continue;
            if (chosen != nullptr && entry->useStamp >= chosen->useStamp)
                continue;
            if (!entry->TryTakeBusy())
                continue;
            if (entry->refCount.load(std::memory_order_acquire) != 0)
            {
                ClearBusy(*entry);
                continue;
            }
            // A better candidate was found, so the earlier one is made available again; otherwise
            // it would stay busy with no owner.
            if (chosen != nullptr)
                ClearBusy(*chosen);
            chosen = entry;
        }
        // The cache has no upper limit here: it grows to the number of entries in use at once and
        // shrinks only in FreeCacheEntries.
        if (chosen == nullptr)
        {
            chosen = QUARN_NEW(ArchiveBlockCacheEntry, kMemFile)();
            chosen->busy.store(1, std::memory_order_release);
            m_Cache.push_back(chosen);
        }
        AssignCacheEntry(*chosen, block);
        chosen->refCount.store(1, std::memory_order_release);
    }
    return chosen;
}

// Borrows an entry for its input buffer, with any stored bytes read ahead, while the output goes
// to the caller's memory. Stored bytes that end early (result 1) count as failure too.
bool ArchiveStorageReader::DecodeBlockInto(uint32_t block, uint8_t* destination)
{
    ArchiveBlockCacheEntry* entry = TakeEntry(block, true);
    const int result = DecodeWholeBlock(*entry, destination);
    // A reader of the same block waiting for this entry finds it holding
    // another block and decodes its own.
    MutexLock lock(m_CacheMutex);
    entry->block = 0xFFFFFFFF;
    // The output was never filled for this block, so the entry must not pass for a cached copy.
    // Its input is kept, as it may hold the stored bytes of the next blocks.
    entry->output.size = 0;
    entry->useStamp = 0;  // the first to go to a block that is decoded to stay
    entry->refCount.fetch_sub(1, std::memory_order_acq_rel);
    ClearBusy(*entry);
    return result == 0;
}

ArchiveBlockCacheEntry* ArchiveStorageReader::LoadBlock(uint32_t block)
{
    ArchiveBlockCacheEntry* chosen = TakeEntry(block, false);
    bool streamed = (m_Blocks[block].flags & kArchiveBlockStreamed) != 0;
    int result = streamed ? DecodeStreamedWindow(*chosen) : DecodeWholeBlock(*chosen);
    // A streamed block that ran out of stored bytes is still usable up to there. A whole block is
    // all or nothing.
    if (result == 0 || (streamed && result == 1))
    {
        // The output does not change any more, so waiting readers may share it. A streamed entry
        // stays busy until ReleaseCachedBlock.
        if (!streamed)
            ClearBusy(*chosen);
        return chosen;
    }

    // Leave the entry free so that a later read retries the block.
    MutexLock lock(m_CacheMutex);
    chosen->block = 0xFFFFFFFF;
    chosen->output.size = 0;
    chosen->refCount.fetch_sub(1, std::memory_order_acq_rel);
    ClearBusy(*chosen);
    return nullptr;
}

// Prepares an entry for a new block. The caller holds m_CacheMutex and the busy flag, so nobody
// else sees the change half done.
void ArchiveStorageReader::AssignCacheEntry(ArchiveBlockCacheEntry& entry, uint32_t block)
{
    const ArchiveBlockInfo& info = m_Blocks[block];
    uint32_t kind = info.flags & kArchiveBlockCompressionTypeMask;
    bool streamedCompressed = (info.flags & kArchiveBlockStreamed) != 0 && kind != kCompressionNone;
    // The state is dropped when the new block needs none or one of another kind; one of the same
    // kind is passed on to CreateStreamState below.
    if (entry.decoderState != nullptr && (!streamedCompressed || kind != entry.decoderKind))
    {
        // The decompressors are created before any state of theirs exists,
        // so this never needs the cache mutex we already hold.
        if (entry.decoderKind < 5 && m_Decompressors[entry.decoderKind] != nullptr)
            m_Decompressors[entry.decoderKind]->FreeStreamState(entry.decoderState);
        entry.decoderState = nullptr;
    }
    entry.block = block;
    entry.windowStart = 0;
    entry.output.size = 0;
    if (streamedCompressed && kind < 5)
    {
        if (m_Decompressors[kind] == nullptr)
            m_Decompressors[kind] = CreateDecompressor(static_cast<CompressionKind>(kind), kMemFile);
        if (m_Decompressors[kind] != nullptr && m_Decompressors[kind]->CreateStreamState(entry.decoderState))
            entry.decoderKind = kind;
    }
    // A block decoded whole keeps the stored bytes read ahead for it; a
    // streamed block fills the input with windows of its own.
    if ((info.flags & kArchiveBlockStreamed) != 0)
    {
        entry.input.size = 0;
        entry.inputStart = ArchiveBlockCacheEntry::kNoStoredBytes;
    }
    entry.inputConsumed = 0;
    entry.storedRead = 0;
    entry.useStamp = NewUseStamp();
}

// Decodes into the given memory, or into the entry's own output when into is null. Returns 0 when
// complete, 1 when the stored bytes end too early, -1 when the block cannot be decoded and -2 when
// the source cannot be read.
int ArchiveStorageReader::DecodeWholeBlock(ArchiveBlockCacheEntry& entry, uint8_t* into)
{
    const ArchiveBlockInfo& info = m_Blocks[entry.block];
    uint32_t kind = info.flags & kArchiveBlockCompressionTypeMask;
    IDecompressor* decompressor = GetDecompressor(kind);
    if (kind != kCompressionNone && decompressor == nullptr)
        return -1;
    entry.windowStart = 0;
    uint8_t* output = into;
    if (output == nullptr)
    {
        if (!entry.output.Resize(info.uncompressedSize))
            return -1;
        output = entry.output.data;
    }
    uint64_t read = 0;
    // Equal sizes mean the bytes are stored as they are, whatever kind the flags name, so they are
    // read straight into the output.
    if (kind == kCompressionNone || info.compressedSize == info.uncompressedSize)
    {
        if (!ReadStored(m_CompressedStarts[entry.block], info.compressedSize, output, read))
            return -2;
        return read < info.compressedSize ? 1 : 0;
    }
    // A hit means an earlier read ahead already brought these bytes in, and the file is not
    // touched.
    const uint8_t* packed = entry.FindStoredBytes(m_CompressedStarts[entry.block], info.compressedSize);
    if (packed == nullptr)
    {
        const int result = ReadStoredBytesAhead(entry);
        if (result != 0)
            return result;
        packed = entry.input.data;
    }
    // Only a hint for read-ahead. Relaxed order is enough, since an outdated value changes how
    // much is read and not what is decoded.
    m_LastWholeBlock.store(entry.block, std::memory_order_relaxed);
    uint32_t inputSize = info.compressedSize;
    uint32_t outputSize = info.uncompressedSize;
    if (!decompressor->Decompress(packed, inputSize, output, outputSize) || outputSize != info.uncompressedSize)
    {
        entry.output.size = 0;
        return -1;
    }
    return 0;
}

// Fills the entry's input with the block's stored bytes at its front, plus those of following
// blocks on a front-to-back read. Returns 0, 1, -1 or -2 with the meanings of DecodeWholeBlock.
int ArchiveStorageReader::ReadStoredBytesAhead(ArchiveBlockCacheEntry& entry)
{
    const uint32_t block = entry.block;
    const uint64_t start = m_CompressedStarts[block];
    uint64_t span = m_Blocks[block].compressedSize;
    // A read of the first block, or of the block after the last one decoded
    // whole, goes on through the stored bytes of the compressed blocks that
    // follow, up to kArchiveReadAheadSize bytes: one read of the file for
    // several blocks of a front-to-back read. A source that may still be
    // arriving is read block by block, so that no read waits for bytes that
    // have not arrived and are not asked for.
    const uint32_t last = m_LastWholeBlock.load(std::memory_order_relaxed);
    if (m_Stream == nullptr && (last == kNoBlock ? block == 0 : block == last + 1))
    {
        for (size_t next = size_t(block) + 1; next < m_Blocks.size(); ++next)
        {
            const ArchiveBlockInfo& info = m_Blocks[next];
            const bool decodedWhole = (info.flags & kArchiveBlockStreamed) == 0 && (info.flags & kArchiveBlockCompressionTypeMask) != kCompressionNone
                                      && info.compressedSize != info.uncompressedSize;
            // The requested block is read in full whatever its size; the limit only stops the
            // extension. If the limit were 100, three blocks of 40 would give a span of 80. A
            // block that is not decoded from packed bytes ends the run too, as the span has to
            // stay contiguous.
            if (!decodedWhole || span + info.compressedSize > kArchiveReadAheadSize)
                break;
            span += info.compressedSize;
        }
    }
    // Invalidated before the buffer is touched, so that a failure cannot leave old positions
    // pointing at new or freed bytes.
    entry.inputStart = ArchiveBlockCacheEntry::kNoStoredBytes;
    if (!entry.input.Resize(span))
        return -1;
    uint64_t read = 0;
    if (!ReadStored(start, span, entry.input.data, read))
    {
        entry.input.size = 0;
        return -2;
    }
    entry.input.size = std::min(read, span);
    entry.inputStart = start;
    // Only the requested block has to be complete. A read cut short among the later blocks still
    // succeeds, and FindStoredBytes then misses for those.
    return entry.input.size < m_Blocks[block].compressedSize ? 1 : 0;
}

// Replaces the entry's window with the one that follows it. The decoder state only moves forward,
// so windows must be taken in order by the thread that holds busy. Returns 0 for a full window, 1
// when no more can be produced for now, -1 for a decode or memory failure and -2 for a failed
// read; the output may hold bytes in each case.
int ArchiveStorageReader::DecodeStreamedWindow(ArchiveBlockCacheEntry& entry)
{
    const ArchiveBlockInfo& info = m_Blocks[entry.block];
    uint32_t kind = info.flags & kArchiveBlockCompressionTypeMask;
    IDecompressor* decompressor = GetDecompressor(kind);
    bool copying = kind == kCompressionNone;
    if (!copying && (decompressor == nullptr || entry.decoderState == nullptr))
        return -1;

    uint32_t start = uint32_t(entry.windowStart + entry.output.size);
    // The last window is cut to the end of the block. At the very end the target is 0, the loop
    // does not run, and the caller stops on the empty output.
    uint32_t target = std::min<uint32_t>(info.uncompressedSize - start, kArchiveStreamWindowSize);
    entry.windowStart = start;
    if (!entry.output.Resize(target))
        return -1;
    uint32_t produced = 0;
    int result = 0;
    while (produced < target)
    {
        uint32_t available = uint32_t(entry.input.size) - entry.inputConsumed;
        if (available == 0 && entry.storedRead < info.compressedSize)
        {
            // The next piece is fetched only when the last is used up. If the window size were
            // 100, a stored size of 250 would come in as 100, 100 and 50.
            uint32_t chunk = std::min<uint32_t>(info.compressedSize - entry.storedRead, kArchiveStreamWindowSize);
            uint64_t read = 0;
            if (!entry.input.Resize(chunk) || !ReadStored(m_CompressedStarts[entry.block] + entry.storedRead, chunk, entry.input.data, read))
            {
                result = -2;
                break;
            }
            // The dictionary a streamed LZMA block asks for need not exceed
            // what the block decodes to.
            if (kind == kCompressionLzma && entry.storedRead == 0 && read >= 5)
                LimitLzmaDictionarySize(entry.input.data, info.uncompressedSize);
            // After a short read only the bytes that came are counted, and the next fetch
            // continues behind them.
            entry.input.size = read;
            entry.storedRead += uint32_t(read);
            entry.inputConsumed = 0;
            available = uint32_t(read);
        }
        // True only when all stored bytes are fetched and this window reaches the block's end, so
        // the decoder is not told to finish while output is still to come.
        bool isFinal = entry.storedRead == info.compressedSize && uint64_t(start) + target == info.uncompressedSize;
        // Without input there is nothing left to do, except in the final window, where the decoder
        // may still hold output to hand over.
        if (available == 0 && (copying || !isFinal))
        {
            result = 1;
            break;
        }
        uint32_t room = target - produced;
        if (copying)
        {
            uint32_t n = std::min(available, room);
            std::memcpy(entry.output.data + produced, entry.input.data + entry.inputConsumed, n);
            entry.inputConsumed += n;
            produced += n;
            continue;
        }
        // Both sizes go in as what is offered and come back as what was used and produced.
        uint32_t inputSize = available;
        uint32_t outputSize = room;
        const void* input = available > 0 ? entry.input.data + entry.inputConsumed : nullptr;
        if (!decompressor->DecompressStream(entry.decoderState, input, inputSize, entry.output.data + produced, outputSize, isFinal))
        {
            result = -1;
            break;
        }
        // No progress in either direction would repeat forever, so the window ends here.
        if (inputSize == 0 && outputSize == 0)
        {
            result = 1;
            break;
        }
        entry.inputConsumed += std::min(inputSize, available);
        produced += std::min(outputSize, room);
    }
    // Set to what was really produced on every way out, because the next window starts at
    // windowStart plus this size.
    entry.output.size = produced;
    return result;
}

void ArchiveStorageReader::ReleaseCachedBlock(ArchiveBlockCacheEntry& entry)
{
    // Looked up before the reference is dropped, because afterwards a whole block's entry may
    // already be given to another block. A streamed entry is still protected by busy until
    // ClearBusy.
    bool streamed = entry.block < m_Blocks.size() && (m_Blocks[entry.block].flags & kArchiveBlockStreamed) != 0;
    entry.refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        ClearBusy(entry);
}

// Takes positions counted from the start of the block data, as the decoder sees them. Returns true
// with a smaller outRead when the source ends early, and false when it cannot be read or is not
// acquired. The lock keeps the source from being closed during the read.
bool ArchiveStorageReader::ReadStored(uint64_t position, uint64_t count, void* buffer, uint64_t& outRead)
{
    MutexLock lock(m_FileMutex);
    outRead = 0;
    if (m_OpenCount <= 0)
        return false;
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    if (m_LegacyLzma)
    {
        // The LZMA properties are passed as they are; the 8-byte length
        // behind them is skipped so the decoder sees a plain stream.
        if (position < 5)
        {
            // A request may cross the gap. At position 3 with a count of 10, the head is 2 bytes
            // from 3 and 4; position becomes 5, then 13 after the skip, and the remaining 8 bytes
            // come from there.
            uint64_t head = std::min<uint64_t>(count, 5 - position);
            uint64_t read = 0;
            if (!ReadSourceAt(m_DataStart + position, head, destination, &read))
                return false;
            outRead += read;
            // The head fell short, so reading on would leave a hole in the caller's bytes.
            if (read < head)
                return true;
            position += head;
            count -= head;
            destination += head;
        }
        position += 8;
    }
    // The request ended within the first 5 bytes.
    if (count == 0)
        return true;
    uint64_t read = 0;
    if (!ReadSourceAt(m_DataStart + position, count, destination, &read))
        return false;
    outRead += read;
    return true;
}

// Reads from the accessor's current position and does not put it back, so a caller that goes on to
// parse has to seek first. The limit of 16 characters is the same as in ReadSignature.
bool IsArchiveSignature(FileAccessor& file)
{
    std::string text;
    for (;;)
    {
        char c = 0;
        uint64_t read = 0;
        if (!file.Read(1, &c, &read) || read != 1)
            return false;
        if (c == '\0')
            break;
        if (text.size() >= 16)
            return false;
        text.push_back(c);
    }
    return IsKnownSignature(text);
}
