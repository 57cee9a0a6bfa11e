// Turns an archive that arrives piece by piece (a download) into a local
// archive file while its bytes are still arriving. As soon as header and
// blocks info are in, a reader is opened over the received bytes and the
// listener is told; the listener opens the output, and the converter then
// copies the archive as it is or decodes its data stream and writes it again
// with the compression the listener chose. The work runs inside each Feed or,
// in worker mode, on a thread of its own that the feeding thread hands bytes
// to through a ring buffer. The ring is bounded once the output is open, so
// the feeding thread then waits while the worker falls behind; before that
// (the worker still reading the header) the feeding thread waits for the
// worker to look at each newly readable block, so a fast feeder does not
// fill the unbounded ring in that window. An archive whose blocks info lies
// at its end opens only once all of it has arrived, so its ring holds it all.
#pragma once

#include "Runtime/Core/Threads/Mutex.h"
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

    // The ring buffer (for tests and benchmarks: its block limit and use).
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
    // Worker mode, once the output is open: the ring's block limit for
    // pieces of pieceSize read from the received bytes.
    void BoundStore(uint32_t largestStoredBlock, uint32_t pieceSize);
    static void* WorkerMain(void* self);
    // Worker mode, until the output is open: the worker has looked at the
    // readable bytes up to end (and needs more, or has opened the output).
    void NoteWorkerSaw(uint64_t end);
    // Worker mode, until the output is open: waits until the bytes up to end
    // are readable, telling the feeding thread it waits, so that neither
    // thread waits for the other (the feeding thread waits for the worker in
    // that phase). Afterwards, or once the input has ended, returns at once
    // and the ring's own blocking read does the waiting.
    void WaitUntilReadable(uint64_t end);
    // Worker mode: the feeding thread waits while the worker has newly
    // readable bytes to look at and has not opened the output yet.
    void WaitForWorkerBeforeOutput();
    friend class ArchiveStreamFile;

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Store;
    std::atomic<uint64_t> m_Received;
    uint64_t m_Consumed;
    ArchiveStreamFile* m_StreamFile;
    ArchiveStorageReader* m_Source;
    // Read by the feeding thread too (it does not wait while the header
    // end is known and not yet readable).
    std::atomic<uint64_t> m_HeaderEnd;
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
    // Signalled on every feed that completes a ring block and at the end, so
    // an idle worker waits instead of spinning.
    Semaphore m_FeedSignal;
    // The handshake before the output is open: the readable bytes the
    // worker has looked at, whether OnHeaderRead has returned, whether the
    // input has ended, and the signal the worker gives after each look.
    std::atomic<uint64_t> m_WorkerSaw;
    std::atomic<bool> m_HeaderHandled;
    std::atomic<bool> m_InputEnded;
    Semaphore m_WorkerSignal;
    // Guards starting the worker against SetWorkerPriority from another
    // thread (the operation's priority is set on the main thread).
    Mutex m_WorkerMutex;
};
