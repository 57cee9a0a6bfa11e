// Streamed bundles: a download whose bytes are an archive is turned into an
// asset bundle while it arrives. Each such download has one WWWStreamedBundle
// record: it owns the streamed load operation (fed, finished, and with
// caching written into the bundle cache) and is kept in one process-wide
// registry, so that the player loop can detach every record whose data has
// all been fed (DetachFinishedStreamedBundles, once per frame).
//
// Reference counts: a new record holds one reference, the feeding side's;
// the last Feed (finished) or a Cancel drops it. Whoever else keeps the
// record (the download object) retains it. The release that brings the count
// to 0 unlinks the record and frees it with its operation and the attached
// download.
//
// Threads: Feed and Cancel run on the thread that receives the download (a
// Cancel may come from any thread; the two never overlap); everything else
// on the main thread. The flags and the byte count are atomics; the error
// text is published before the finished and failed flags, so a reader that
// sees either flag sees the text. The registry's links and the counts change
// only under the registry mutex.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash128.h"

class AssetBundleLoadFromStreamAsyncOperation;
class WWW;

class WWWStreamedBundle
{
public:
    // A streamed load of the URL (worker mode, with the expected CRC; 0: no
    // check). With caching, its cache folder is the bundle cache's folder
    // for the URL and the cache key. Linked into the registry with count 1.
    WWWStreamedBundle(const std::string& url, const Hash128& cacheKey, uint32_t crc, bool caching);

    void Retain();
    // At 0 (from 1 or below): unlinked, then (outside the registry mutex) the
    // operation and the attached download are released and the record freed.
    void Release();

    // Hands the bytes to the operation; a refusal sets failed with the
    // operation's error. When finished (and not failed) the operation
    // finishes: cached when it has a cache folder, else failed. finished
    // also sets the finished flag and drops the feeding side's reference
    // (once): the record may be gone when Feed returns.
    void Feed(const void* bytes, size_t count, bool finished);
    // The download was cancelled (or failed) and will feed nothing more: a
    // record not yet finished is marked failed (error: the message, or the
    // operation's cancel message naming the URL without credentials or
    // query) and finished, and drops the feeding side's reference.
    void Cancel(const char* message = nullptr);

    // Failed, or finished and detached.
    bool IsDone() const;
    bool IsCached() const { return m_Cached.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsDetached() const { return m_Detached.load(std::memory_order_acquire); }
    // The error text ("" without an error).
    std::string GetError() const;
    uint64_t GetBytesFed() const { return m_BytesFed.load(std::memory_order_acquire); }
    // The archive size the operation expects (0 without one, or before its
    // header is read).
    uint64_t GetExpectedSize() const;
    void SetPriority(int priority);
    // Sleeps in steps of 1 ms until the record is finished (or failed), then
    // detaches it.
    void WaitUntilDone();
    // For a finished, not failed record with an operation: sets detached and
    // unlinks it from the registry.
    void Detach();

    // The streamed load (null once released; the record keeps its
    // reference).
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }
    // The download object that feeds the record; the record takes a
    // reference and drops it when it is freed. Once.
    void AttachDownload(WWW* download);

    int32_t GetRefCount() const;

private:
    friend void DetachFinishedStreamedBundles();
    friend void CleanupStreamedBundles();
    friend int32_t GetStreamedBundleCount();
    friend struct StreamedBundleRegistry;

    ~WWWStreamedBundle();
    WWWStreamedBundle(const WWWStreamedBundle&) = delete;
    WWWStreamedBundle& operator=(const WWWStreamedBundle&) = delete;

    void SetFailed(const std::string& error);
    void FinishFeeding();

    // The registry's links (both to itself while unlinked).
    WWWStreamedBundle* m_Previous;
    WWWStreamedBundle* m_Next;
    int32_t m_RefCount;
    std::atomic<bool> m_Detached;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_Cached;
    std::atomic<bool> m_FeedHoldReleased;
    std::string m_Error;
    mutable Mutex m_ErrorMutex;
    // Feed and Cancel never overlap.
    Mutex m_FeedMutex;
    WWW* m_Download;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
    std::atomic<uint64_t> m_BytesFed;

    // The registry's head record.
    WWWStreamedBundle();
};

// Detaches every finished record of the registry (the player loop, once per
// frame).
void DetachFinishedStreamedBundles();
// Program end: every record leaves the registry (as detached); records still
// held live on until their holders release them.
void CleanupStreamedBundles();
// The records in the registry (tests).
int32_t GetStreamedBundleCount();
// Records alive, linked or not (tests).
int32_t GetLiveStreamedBundleCount();

// What a download object does with its arriving bytes: the first bytes seen
// are checked once for an archive signature (a first piece shorter than the
// signature never streams); when they are one, a record is made for the
// download (with the stored priority) and the feeder holds a reference to it.
// Every later call hands the record the bytes not yet fed.
class StreamedBundleFeeder
{
public:
    StreamedBundleFeeder(const std::string& url, const Hash128& cacheKey, uint32_t crc, bool caching);
    // Cancels a record still fed and drops the feeder's reference.
    ~StreamedBundleFeeder();
    StreamedBundleFeeder(const StreamedBundleFeeder&) = delete;
    StreamedBundleFeeder& operator=(const StreamedBundleFeeder&) = delete;

    // received: every byte received so far, from the first (it only grows);
    // finished once the download is complete.
    void Feed(const void* received, size_t receivedCount, bool finished);
    // The download was cancelled or failed: see WWWStreamedBundle::Cancel.
    void Cancel(const char* message = nullptr);
    // Stored, and passed on to the record.
    void SetPriority(int priority);

    // Null unless the bytes were an archive.
    WWWStreamedBundle* GetStreamedBundle() const { return m_Record.load(std::memory_order_acquire); }
    bool HasProbed() const { return m_Probed; }

private:
    std::string m_Url;
    Hash128 m_CacheKey;
    uint32_t m_Crc;
    bool m_Caching;
    bool m_Probed;
    bool m_FedLast;
    size_t m_Fed;
    std::atomic<int> m_Priority;
    std::atomic<WWWStreamedBundle*> m_Record;
    Mutex m_Mutex;
};
