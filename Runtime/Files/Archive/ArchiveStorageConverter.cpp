#include "Runtime/Files/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>

namespace
{
    const uint64_t kCopyPieceSize = 65536;
    // Pieces of a streamed (kind 0) rewrite, which has no chunk size of its own.
    const uint32_t kStreamedPieceSize = 131072;
    // The signature and format version are in once this many bytes have come.
    const uint64_t kMinimumHeaderBytes = 12;

    // The data-stream bytes read and handed to the writer at a time.
    uint32_t ConversionPieceSize(uint32_t chunkSize)
    {
        return chunkSize != 0 && chunkSize != ArchiveWriter::kStreamedChunkSize ? chunkSize : kStreamedPieceSize;
    }
}

// The incoming bytes as a file the source reader reads: reads go straight to
// the ring buffer, so in worker mode they wait for bytes still to come (until
// the output is open through the converter's handshake with the feeding
// thread, afterwards in the ring itself).
class ArchiveStreamFile : public IFile
{
public:
    ArchiveStreamFile(MemoryFileData* data, ArchiveStorageConverter* owner) : m_Data(data), m_Owner(owner), m_Position(0) { m_Data->AddRef(); }
    ~ArchiveStreamFile() override { m_Data->ReleaseData(); }

    bool IsValid() override { return true; }
    bool Close() override { return true; }
    bool ReadAt(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead) override
    {
        uint64_t count = 0;
        if (size > 0)
        {
            m_Owner->WaitUntilReadable(offset + size);
            count = m_Data->Read(offset, size, destination);
        }
        if (bytesRead != nullptr)
            *bytesRead = count;
        m_Position = offset + count;
        return true;
    }
    bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override { return ReadAt(m_Position, size, destination, bytesRead); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t, FileOrigin) override { return false; }
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Data->GetSize(); }

private:
    MemoryFileData* m_Data;
    ArchiveStorageConverter* m_Owner;
    uint64_t m_Position;
};

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool workerMode)
    : m_Listener(listener)
    , m_Store(QUARN_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile))
    , m_Received(0)
    , m_Consumed(0)
    , m_StreamFile(nullptr)
    , m_Source(nullptr)
    , m_HeaderEnd(0)
    , m_Processed(0)
    , m_Total(0)
    , m_SourceOpen(false)
    , m_DirectoryAnnounced(false)
    , m_Copy(nullptr)
    , m_Writer(nullptr)
    , m_ChunkSize(0)
    , m_WorkerMode(workerMode)
    , m_Failed(false)
    , m_WorkerSaw(0)
    , m_HeaderHandled(false)
    , m_InputEnded(false)
{
    // Without a worker everything runs in the feeding thread, which must
    // never wait for itself.
    if (!m_WorkerMode)
        m_Store->SetBlocking(false);
    m_StreamFile = QUARN_NEW(ArchiveStreamFile, kMemFile)(m_Store, this);
    m_Worker.SetName("ArchiveConvert");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Store->SetBlocking(false);
    m_InputEnded.store(true, std::memory_order_release);
    StopWorker();
    if (m_Copy != nullptr)
        QUARN_DELETE(m_Copy, kMemFile);
    if (m_Writer != nullptr)
        QUARN_DELETE(m_Writer, kMemFile);
    if (m_Source != nullptr)
    {
        if (m_SourceOpen)
            m_Source->ReleaseFile();
        m_Source->Release(kMemFile);
    }
    QUARN_DELETE(m_StreamFile, kMemFile);
    m_Store->ReleaseData();
}

void ArchiveStorageConverter::StopWorker()
{
    // Under the lock: SetWorkerPriority must not touch the thread while it
    // is joined.
    MutexLock lock(m_WorkerMutex);
    if (!m_Worker.IsRunning())
        return;
    m_Worker.SignalQuit();
    m_FeedSignal.Signal();
    m_Worker.WaitForExit(true);
}

int ArchiveStorageConverter::Feed(const void* bytes, uint64_t count)
{
    if (m_WorkerMode && m_Failed.load(std::memory_order_acquire))
        return -1;
    uint64_t receivedBefore = m_Received.load(std::memory_order_relaxed);
    if (count > 0)
    {
        // In worker mode a bounded store makes this wait for the worker.
        if (bytes == nullptr || m_Store->Write(0, count, bytes) != count)
            return -1;
        receivedBefore = m_Received.fetch_add(count, std::memory_order_acq_rel);
    }
    if (!m_WorkerMode)
        return Process();
    if (m_Failed.load(std::memory_order_acquire))
        return -1;
    if (!m_Worker.IsRunning())
    {
        MutexLock lock(m_WorkerMutex);
        // (A worker that failed meanwhile is not started again.)
        if (!m_Worker.IsRunning() && !m_InputEnded.load(std::memory_order_acquire) && !m_Failed.load(std::memory_order_acquire))
            m_Worker.Run(&ArchiveStorageConverter::WorkerMain, this);
    }
    // The worker reads only what the ring has made readable, a whole block
    // at a time: a feed that completes no block gives it nothing to do.
    const uint64_t blockSize = RingBufferMemoryFileData::kBlockSize;
    if (receivedBefore / blockSize != (receivedBefore + count) / blockSize)
        m_FeedSignal.Signal();
    WaitForWorkerBeforeOutput();
    return 0;
}

void ArchiveStorageConverter::WaitForWorkerBeforeOutput()
{
    for (;;)
    {
        if (m_HeaderHandled.load(std::memory_order_acquire) || m_Failed.load(std::memory_order_acquire) || !m_Worker.IsRunning())
            return;
        const uint64_t readable = m_Store->GetSize();
        // Header and blocks info known to end past the readable bytes (an
        // archive with its blocks info at the end): the worker cannot open
        // the source before more comes.
        const uint64_t headerEnd = m_HeaderEnd.load(std::memory_order_acquire);
        if (headerEnd != 0 && readable < headerEnd)
            return;
        if (m_WorkerSaw.load(std::memory_order_acquire) >= readable)
            return;
        m_WorkerSignal.WaitForSignal();
    }
}

void ArchiveStorageConverter::NoteWorkerSaw(uint64_t end)
{
    uint64_t saw = m_WorkerSaw.load(std::memory_order_relaxed);
    while (saw < end && !m_WorkerSaw.compare_exchange_weak(saw, end, std::memory_order_acq_rel))
    {
    }
    m_WorkerSignal.Signal();
}

void ArchiveStorageConverter::WaitUntilReadable(uint64_t end)
{
    if (!m_WorkerMode || m_HeaderHandled.load(std::memory_order_acquire))
        return;
    // Only the worker reads before the input ends.
    while (!m_InputEnded.load(std::memory_order_acquire) && !m_Worker.IsQuitSignaled())
    {
        const uint64_t readable = m_Store->GetSize();
        if (readable >= end)
            return;
        NoteWorkerSaw(readable);
        m_FeedSignal.WaitForSignal();
    }
}

void* ArchiveStorageConverter::WorkerMain(void* self)
{
    ArchiveStorageConverter& converter = *static_cast<ArchiveStorageConverter*>(self);
    while (!converter.m_Worker.IsQuitSignaled())
    {
        if (converter.Process() < 0)
        {
            converter.m_Failed.store(true, std::memory_order_release);
            // A feeding thread waiting for room would wait forever.
            converter.m_Store->SetBlocking(false);
            converter.m_WorkerSignal.Signal();
            break;
        }
        // Bytes that became readable meanwhile came with a feed signal, so
        // the next round looks at them.
        if (!converter.m_HeaderHandled.load(std::memory_order_acquire))
            converter.NoteWorkerSaw(converter.m_Store->GetSize());
        // Finished or short of bytes: wait for the next feed (or the end).
        converter.m_FeedSignal.WaitForSignal();
    }
    return nullptr;
}

int ArchiveStorageConverter::Process()
{
    if (!m_SourceOpen.load(std::memory_order_acquire))
    {
        const int result = OpenSourceReader();
        if (result != 0)
            return result;
        const bool accepted = m_Listener != nullptr && m_Listener->OnHeaderRead(*this, *m_Source);
        // The output (and with it the ring's bound) is in place: the feeding
        // thread no longer waits for each look of the worker.
        m_HeaderHandled.store(true, std::memory_order_release);
        if (m_WorkerMode)
            m_WorkerSignal.Signal();
        if (!accepted)
            return -1;
    }
    if (!AnnounceDirectory())
        return -1;
    if (m_Copy != nullptr)
        return CopyReceived();
    if (m_Writer != nullptr)
        return ConvertStream();
    return -1;
}

bool ArchiveStorageConverter::AnnounceDirectory()
{
    if (m_DirectoryAnnounced || !m_Source->IsDirectoryLoaded())
        return true;
    m_DirectoryAnnounced = true;
    return m_Listener != nullptr && m_Listener->OnDirectoryRead(*this, *m_Source);
}

int ArchiveStorageConverter::OpenSourceReader()
{
    if (m_HeaderEnd.load(std::memory_order_relaxed) == 0)
    {
        if (m_Received.load(std::memory_order_acquire) <= kMinimumHeaderBytes)
            return 1;
        uint64_t end = 0;
        const int result = ArchiveStorageReader::ReadInfoEnd(m_StreamFile, end);
        if (result != 0)
            return result;
        if (end == 0)
            return 1;
        m_HeaderEnd.store(end, std::memory_order_release);
    }
    // The reader needs header and blocks info readable, not only received.
    const uint64_t headerEnd = m_HeaderEnd.load(std::memory_order_relaxed);
    if (m_Received.load(std::memory_order_acquire) < headerEnd || m_Store->GetSize() < headerEnd)
        return 1;

    ArchiveStorageReader* source = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    const int result = source->OpenStream(m_StreamFile, "download");
    if (result != 0)
    {
        source->Release(kMemFile);
        return result;
    }
    m_Source = source;
    m_Consumed = m_StreamFile->Position();
    m_Processed.store(0, std::memory_order_relaxed);
    m_Total.store(source->GetStreamSize(), std::memory_order_relaxed);
    m_SourceOpen.store(true, std::memory_order_release);
    return 0;
}

int ArchiveStorageConverter::CopyReceived()
{
    m_WorkBuffer.resize(kCopyPieceSize);
    const uint64_t total = m_Total.load(std::memory_order_relaxed);
    uint64_t processed = m_Processed.load(std::memory_order_relaxed);
    while (processed < total)
    {
        const uint64_t want = std::min(total - processed, kCopyPieceSize);
        uint64_t read = 0;
        if (!m_StreamFile->ReadAt(processed, want, m_WorkBuffer.data(), &read))
            return -1;
        if (read == 0)
            return 1;
        uint64_t written = 0;
        if (!m_Copy->Write(read, m_WorkBuffer.data(), &written) || written != read)
            return -1;
        processed += read;
        m_Processed.store(processed, std::memory_order_relaxed);
        m_Consumed = processed;
        m_Store->ReleaseBefore(m_Consumed);
    }
    return 0;
}

int ArchiveStorageConverter::ConvertStream()
{
    const uint32_t piece = ConversionPieceSize(m_ChunkSize);
    m_WorkBuffer.resize(piece);
    const uint64_t total = m_Total.load(std::memory_order_relaxed);
    uint64_t processed = m_Processed.load(std::memory_order_relaxed);
    for (;;)
    {
        if (!AnnounceDirectory())
            return -1;
        if (processed >= total)
            return 0;
        // Only blocks that have arrived are decoded: a compressed block read
        // short would fail, where waiting for its bytes is all it needs.
        const uint64_t readable = m_Source->GetReadableStreamEnd(m_Store->GetSize());
        if (readable <= processed)
            return 1;
        const uint64_t want = std::min<uint64_t>(std::min(total, readable) - processed, piece);
        uint64_t read = 0;
        if (!m_Source->Read(processed, want, m_WorkBuffer.data(), &read))
            return -1;
        if (read == 0)
            return 1;
        if (!m_Writer->AddData(m_WorkBuffer.data(), read))
            return -1;
        processed += read;
        m_Processed.store(processed, std::memory_order_relaxed);
        m_Consumed = m_StreamFile->Position();
        m_Store->ReleaseBefore(m_Consumed);
    }
}

bool ArchiveStorageConverter::NeedsConversion(const std::vector<ArchiveBlockInfo>& blocks, CompressionKind kind)
{
    for (const ArchiveBlockInfo& block : blocks)
    {
        const uint32_t blockKind = block.flags & kArchiveBlockCompressionTypeMask;
        if (blockKind != kCompressionNone && (block.flags & kArchiveBlockStreamed) != 0)
            return true;
        if (kind == kCompressionLz4)
        {
            if (blockKind == kCompressionLzma || blockKind > kCompressionLz4HC)
                return true;
        }
        else if (blockKind != kind)
        {
            return true;
        }
    }
    return false;
}

uint64_t ArchiveStorageConverter::GetStoreBlockLimit(uint32_t decodeSizeEstimate, uint32_t largestStoredBlock, uint32_t chunkSize)
{
    // Wide arithmetic: three times a large estimate does not fit 32 bits.
    const uint64_t blockSize = RingBufferMemoryFileData::kBlockSize;
    const uint64_t wanted = std::max<uint64_t>(3 * uint64_t(decodeSizeEstimate), chunkSize);
    uint64_t limit = 2 * wanted / blockSize + 2;
    // A compressed block is decoded only once it is held whole, so the store
    // must take the largest one (plus the blocks it straddles and the one
    // being filled), or feeder and worker would wait for each other.
    limit = std::max<uint64_t>(limit, (uint64_t(largestStoredBlock) + blockSize - 1) / blockSize + 3);
    return limit;
}

bool ArchiveStorageConverter::OpenOutput(const char* path, CompressionKind kind, uint32_t chunkSize)
{
    if (m_Copy != nullptr || m_Writer != nullptr || !m_SourceOpen.load(std::memory_order_acquire) || path == nullptr)
        return false;

    if (!NeedsConversion(m_Source->GetBlocks(), kind))
    {
        FileAccessor* copy = QUARN_NEW(FileAccessor, kMemFile)();
        if (!copy->Open(path, kWritePermission))
        {
            LogFormat(kLogModeError, 0, "Unable to open archive file for writing: '%s'", path);
            QUARN_DELETE(copy, kMemFile);
            return false;
        }
        m_Copy = copy;
        m_Total.store(m_Source->GetHeader().size, std::memory_order_relaxed);
        // The copy reads the received bytes in pieces of its own and keeps
        // only what it has yet to write: the same bound holds.
        if (m_WorkerMode)
            BoundStore(0, std::max<uint32_t>(chunkSize, uint32_t(kCopyPieceSize)));
        return true;
    }

    m_ChunkSize = chunkSize;
    ArchiveWriter* writer = QUARN_NEW(ArchiveWriter, kMemFile)();
    const bool begun = writer->Open(path, false)
        && (kind == kCompressionNone ? writer->BeginStreamedBlock(kCompressionNone, 1) : writer->BeginChunkedBlock(kind, 1, chunkSize));
    if (!begun)
    {
        QUARN_DELETE(writer, kMemFile);
        return false;
    }
    m_Writer = writer;
    if (m_WorkerMode)
    {
        uint32_t largest = 0;
        for (const ArchiveBlockInfo& block : m_Source->GetBlocks())
        {
            if ((block.flags & kArchiveBlockStreamed) == 0)
                largest = std::max(largest, block.compressedSize);
        }
        // Header and blocks info are read: the conversion reads only stored
        // blocks from here on. Without this, a header region larger than
        // the bound would keep the feeding thread waiting for room the
        // worker never frees.
        m_Store->ReleaseBefore(m_Source->GetDataStart());
        // The pieces read are what the store must hold, whatever chunk size
        // was asked for (a streamed rewrite has none).
        BoundStore(largest, ConversionPieceSize(chunkSize));
    }
    return true;
}

void ArchiveStorageConverter::BoundStore(uint32_t largestStoredBlock, uint32_t pieceSize)
{
    m_Store->SetMaxBlocks(GetStoreBlockLimit(m_Source->GetDecodeSizeEstimate(), largestStoredBlock, pieceSize));
    m_Store->SetUnbounded(false);
}

bool ArchiveStorageConverter::Finish(uint32_t& outCrc)
{
    outCrc = 0;
    m_Store->EndOfStream();
    m_Store->SetBlocking(false);
    m_InputEnded.store(true, std::memory_order_release);
    StopWorker();

    if (Process() != 0)
        return false;

    if (m_Copy != nullptr)
    {
        const bool closed = m_Copy->Close();
        QUARN_DELETE(m_Copy, kMemFile);
        m_Copy = nullptr;
        if (!closed)
        {
            LogFormat(kLogModeError, 0, "Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (m_Writer == nullptr)
        return true;
    if (!m_Source->IsDirectoryLoaded())
        return false;
    for (const ArchiveNode& node : m_Source->GetNodes())
    {
        if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
            return false;
    }
    return m_Writer->Finish(outCrc);
}

float ArchiveStorageConverter::GetProgress() const
{
    if (!m_SourceOpen.load(std::memory_order_acquire))
        return 0.0f;
    const uint64_t total = m_Total.load(std::memory_order_relaxed);
    if (total == 0)
        return 0.0f;
    return float(m_Processed.load(std::memory_order_relaxed)) / float(total);
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_SourceOpen.load(std::memory_order_acquire) ? m_Source->GetHeader().size : 0;
}

uint64_t ArchiveStorageConverter::GetUncompressedArchiveSize() const
{
    if (!m_SourceOpen.load(std::memory_order_acquire))
        return 0;
    static const std::vector<ArchiveNode> kNoNodes;
    const std::vector<ArchiveNode>* nodes = GetNodes();
    return m_Source->GetStreamSize() + m_Source->GetHeader().GetHeaderSize() + GetBlocksInfoSize(m_Source->GetBlocks().size())
        + GetDirectorySize(nodes != nullptr ? *nodes : kNoNodes);
}

const std::vector<ArchiveNode>* ArchiveStorageConverter::GetNodes() const
{
    if (!m_SourceOpen.load(std::memory_order_acquire) || !m_Source->IsDirectoryLoaded())
        return nullptr;
    return &m_Source->GetNodes();
}

void ArchiveStorageConverter::SetWorkerPriority(int priority)
{
    MutexLock lock(m_WorkerMutex);
    m_Worker.SetPriority(priority);
}
