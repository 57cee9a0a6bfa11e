// The operations that turn bundle data into a registered AssetBundle.
//
// AssetBundleLoadFromAsyncOperation takes an archive that is a local file
// (or a cached copy): OpenArchive opens and (with an expected CRC) checks it
// on the download side; the preload manager's main-thread integration mounts
// it under its "archive:/" name, opens its serialized files, finds or makes
// the bundle object, runs the compatibility checks and registers the bundle.
//
// AssetBundleLoadFromStreamAsyncOperation also receives the bundle's bytes as
// they download (FeedData, FinishData), converts them into a local archive
// through an ArchiveStorageConverter, and, when a cache folder name was given,
// writes that archive into the bundle cache or serves a later request from
// the cache without any data (TryLoadFromCache). Without room in the cache
// the archive goes to a "mem:/" folder instead.
//
// Errors: the first code set stays (with its message); every code but 0
// (none) and 1 (cancelled) is logged once the main thread has integrated the
// operation. Messages name the bundle by its URL without credentials, query
// or fragment.
//
// Threads: FeedData, FinishData and TryLoadFromCache run on the thread that
// receives the download; the converter's listener calls on the converter's
// worker; the integration on the main thread. SetPriority may come on the
// main thread while the download thread makes or destroys the converter.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"

class ArchiveStorageReader;
class AssetBundle;
class FileHandle;

enum AssetBundleLoadError : int32_t
{
    kAssetBundleLoadNoError = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCrc = 2,
    kAssetBundleLoadCacheFailed = 3,
    kAssetBundleLoadNotABundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
};

// compatibilityChecks bits.
enum : int32_t
{
    kAssetBundleCheckScripts = 1,
    kAssetBundleCheckRuntime = 2,
    kAssetBundleCheckClassVersions = 4,
};

// The default message of an error code with "%s" for the bundle's name;
// "" for 0.
const char* GetAssetBundleLoadErrorFormat(int32_t code);
// The URL as messages show it: without "user:password@", "?query" and
// "#fragment".
std::string GetAssetBundleDisplayName(const std::string& url);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    // The name is the URL the creator gives. The new operation holds two
    // references: the creator's (the download) and the one of the script
    // request that reads the result; queuing adds the preload manager's.
    explicit AssetBundleLoadFromAsyncOperation(const std::string& name);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override;
    void Perform() override {}
    // LoadSerializedFiles, then LogErrorIfFailed.
    void IntegrateMainThread() override;

    // 0 on success; on failure the archive is gone (an error is set only by
    // a CRC mismatch).
    int OpenArchive(const std::string& path, uint64_t offset);
    // Keeps the first code; message null: the code's default message.
    void SetError(int32_t code, const char* message = nullptr);
    int32_t GetError() const { return m_ErrorCode.load(std::memory_order_acquire); }
    std::string GetErrorMessage();
    // The bundle's instance ID once it is registered; 0 before.
    InstanceID GetAssetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }

    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    int32_t GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    void SetCompatibilityChecks(int32_t checks) { m_CompatibilityChecks = checks; }
    const std::string& GetName() const { return m_Name; }
    // The folder holding the archive while the operation owns it.
    const std::string& GetFolder() const { return m_Folder; }
    bool IsFolderCached() const { return m_FolderIsCached; }
    bool HasArchive() const { return m_Archive != nullptr; }

    // The main-thread integration's two steps.
    void LoadSerializedFiles();
    void LogErrorIfFailed();

protected:
    // True when the CRC of the archive's whole data stream matches (or none
    // is expected); a mismatch sets error 2.
    bool CheckCrc();
    void DestroyArchive();
    // Finds the bundle object of the first file or makes one; registers it
    // unless a compatibility check refuses it.
    void CreateAssetBundle(const std::vector<std::string>& paths);
    void ReleaseFolder();

    std::string m_Folder;
    bool m_FolderIsCached;
    ArchiveStorageReader* m_Archive;
    std::atomic<InstanceID> m_BundleInstanceID;
    uint32_t m_ExpectedCrc;
    std::atomic<int32_t> m_ErrorCode;
    std::string m_ErrorMessage;
    Mutex m_ErrorMutex;
    std::string m_Name;
    int32_t m_CompatibilityChecks;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& name);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    // 1 once the bundle exists; else the base progress x 0.1 + conversion x 0.9.
    float GetProgress() override;
    void SetPriority(int priority) override;

    // BundleCache::GetBundleFolderName (URL, hash) to cache the bundle; empty
    // (the default) for no caching.
    void SetCacheFolderName(const std::string& name) { m_CacheFolderName = name; }
    const std::string& GetCacheFolderName() const { return m_CacheFolderName; }
    void SetWorkerMode(bool workerMode) { m_WorkerMode = workerMode; }

    // Before any download: true when the archive is open from the cache and
    // no data is needed. A damaged cached copy is deleted (unless another
    // load uses it).
    bool TryLoadFromCache();
    // Every downloaded piece; false once the operation has failed.
    bool FeedData(const void* bytes, size_t count);
    // Once, when the download is complete: conversion finished, CRC checked,
    // moved into the cache, archive opened.
    bool FinishData();
    uint64_t GetDownloadedArchiveSize() const;
    // Null before the first data and after FinishData (tests, benchmarks).
    const ArchiveStorageConverter* GetConverter() const { return m_Converter; }

    // IArchiveStorageConverterListener (the converter's worker thread).
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& source) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& source) override;

private:
    bool PrepareCacheTarget(ArchiveStorageConverter& converter);
    bool PrepareMemoryTarget(ArchiveStorageConverter& converter);
    bool FinishConversion();
    bool MoveIntoCache();
    void DestroyConverter();

    // Written only by the thread that feeds the data, under the mutex; read
    // there without it and under it by SetPriority (main thread).
    ArchiveStorageConverter* m_Converter;
    mutable Mutex m_ConverterMutex;
    std::atomic<float> m_ConversionProgress;
    FileHandle* m_LockFile;
    std::string m_CacheFolderName;
    bool m_WorkerMode;
};
