// Turns an archive that arrives piece by piece (a download) into a local
// archive file while its bytes are still arriving. As soon as header and
// blocks info are in, a reader is opened over the received bytes and the
// listener is told; the listener opens the output, and the converter then
// copies the archive as it is or decodes its data stream and writes it again
// with the compression the listener chose. The work runs inside each Feed or,
// in worker mode, on a thread of its own that the feeding thread hands bytes
// to through a ring buffer (bounded once a conversion has begun, so the
// feeding thread waits while the worker falls behind).
#pragma once

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/Compression.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveWriter;
class ArchiveStreamFile;
class FileAccessor;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() {}
    // The source's header and blocks info are known; the listener opens the
    // output here (ArchiveStorageConverter::OpenOutput). False stops.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& source) = 0;
    // The source's directory is known (told once). False stops.
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& source) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool workerMode);
    ~ArchiveStorageConverter();

    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0 or 1 fine (1: more data needed), -1 failure (final).
    int Feed(const void* bytes, uint64_t count);
    // Called by the listener from OnHeaderRead: copies the source as it is
    // when it already has the wanted form, else rewrites it with chunks of
    // kind (kind 0: one streamed raw block).
    bool OpenOutput(const char* path, CompressionKind kind, uint32_t chunkSize);
    // Ends the input and completes the output; outCrc is the writer's CRC
    // (0 for a copy).
    bool Finish(uint32_t& outCrc);

    float GetProgress() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetUncompressedArchiveSize() const;
    // Null until the source's directory is loaded.
    const std::vector<ArchiveNode>* GetNodes() const;
    void SetWorkerPriority(int priority);

    // Whether a source with these blocks must be rewritten to be stored with
    // chunks of kind.
    static bool NeedsConversion(const std::vector<ArchiveBlockInfo>& blocks, CompressionKind kind);
    // Block limit of the bounded store for a source with this decode-size
    // estimate and largest stored block, written in chunks of chunkSize.
    static uint64_t GetStoreBlockLimit(uint32_t decodeSizeEstimate, uint32_t largestStoredBlock, uint32_t chunkSize);

    // The ring buffer (for tests: its block limit and use).
    RingBufferMemoryFileData* GetStore() const { return m_Store; }
    bool IsConverting() const { return m_Writer != nullptr; }
    bool IsCopying() const { return m_Copy != nullptr; }

private:
    // 0 finished, 1 more data needed, -1 failure.
    int Process();
    int OpenSourceReader();
    int CopyReceived();
    int ConvertStream();
    // False when the listener refuses.
    bool AnnounceDirectory();
    void StopWorker();
    static void* WorkerMain(void* self);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Store;
    std::atomic<uint64_t> m_Received;
    uint64_t m_Consumed;
    ArchiveStreamFile* m_StreamFile;
    ArchiveStorageReader* m_Source;
    uint64_t m_HeaderEnd;
    std::atomic<uint64_t> m_Processed;
    std::atomic<uint64_t> m_Total;
    std::atomic<bool> m_SourceOpen;
    bool m_DirectoryAnnounced;
    FileAccessor* m_Copy;
    ArchiveWriter* m_Writer;
    std::vector<uint8_t> m_WorkBuffer;
    uint32_t m_ChunkSize;
    Thread m_Worker;
    bool m_WorkerMode;
    std::atomic<bool> m_Failed;
    // Signalled on every feed and at the end, so an idle worker waits
    // instead of spinning.
    Semaphore m_FeedSignal;
};
