// The body consumers of web exchanges. The transport pushes response bytes
// (ReceiveData, ReceiveContentLength) on the connection thread; the owner of
// the exchange prepares, completes or aborts the handler and reads its
// result once the exchange has ended. Progress and size may be read from the
// main thread at any time (they are a moment old at worst).
//
// Reference counted as the upload handlers are; a bound managed wrapper is
// kept alive by a pinned handle until it is unbound or the handler goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Network/WebRequest/WebRequestError.h"

class AssetBundleLoadFromStreamAsyncOperation;
class Texture2D;

class DownloadHandler
{
public:
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void BindManaged(ScriptingObjectPtr wrapper);
    void UnbindManaged();
    ScriptingGCHandle GetManagedHandle() const { return m_ManagedHandle; }

    virtual void OnUnbindManaged() {}
    virtual void OnBindManaged() {}
    // The bytes accepted.
    virtual size_t ReceiveData(const void* bytes, size_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void CompleteContent() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual uint64_t GetSize() const = 0;
    virtual float GetProgress() const = 0;
    // 1 when nothing needs to be downloaded.
    virtual int32_t Prepare() { return 0; }
    virtual void AbortContent() {}
    virtual bool IsDone() const { return m_Complete.load(std::memory_order_acquire); }
    virtual QuarnWebRequestError GetStatus() const { return kWebErrorOK; }
    virtual bool IsBusy() const { return false; }
    // A handler whose completion must run on the main thread (it makes and
    // uploads engine objects); the web request ends there.
    virtual bool CompletesOnMainThread() const { return false; }

    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_acquire); }

protected:
    DownloadHandler() = default;
    virtual ~DownloadHandler();

    std::atomic<bool> m_Complete{false};
    std::atomic<uint64_t> m_ReceivedBytes{0};

private:
    ScriptingGCHandle m_ManagedHandle = kScriptingGCHandleNone;
    std::atomic<int32_t> m_RefCount{1};
};

// The body in memory. A known content length reserves the whole body at
// once (up to kMaxReservedBytes: a length from outside claims no more
// memory before the bytes come); past it the buffer doubles.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMaxReservedBytes = uint64_t(256) << 20;

    static DownloadHandlerBuffer* Create() { return new DownloadHandlerBuffer(); }

    size_t ReceiveData(const void* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { m_Complete.store(true, std::memory_order_release); }
    // The body so far; read once the exchange has ended.
    const uint8_t* GetData() const override { return m_Data.data(); }
    // The length the response announced (0: none).
    uint64_t GetContentLength() const override { return m_ContentLength.load(std::memory_order_acquire); }
    uint64_t GetSize() const override { return GetReceivedBytes(); }
    // 1 when complete or once the body passes the announced length; else the
    // share of it received (0 without a length).
    float GetProgress() const override;
    // The memory held for the body.
    uint64_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }

protected:
    DownloadHandlerBuffer();

    dynamic_array<uint8_t> m_Data;
    std::atomic<uint64_t> m_ContentLength{0};
    std::atomic<uint64_t> m_Capacity{0};
};

// A PNG or JPEG body decoded into a new texture when the content completes
// (on the main thread: the texture is registered and uploaded there).
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    static DownloadHandlerTexture* Create(bool readable) { return new DownloadHandlerTexture(readable); }

    // Only when no texture exists yet and bytes were received: a texture of
    // the image (or the engine's placeholder when it does not decode),
    // uploaded, then complete. The texture belongs to the object registry.
    void CompleteContent() override;
    bool CompletesOnMainThread() const override { return true; }
    Texture2D* GetTexture() const { return m_Texture; }
    bool IsNonReadable() const { return m_NonReadable; }

private:
    explicit DownloadHandlerTexture(bool readable) : m_NonReadable(!readable) {}

    Texture2D* m_Texture = nullptr;
    bool m_NonReadable;
};

// A body kept for an audio clip of the URL and audio type.
class DownloadHandlerAudioClip : public DownloadHandlerBuffer
{
public:
    static DownloadHandlerAudioClip* Create(const std::string& url, int32_t audioType)
    {
        return new DownloadHandlerAudioClip(url, audioType);
    }
    const std::string& GetURL() const { return m_URL; }
    int32_t GetAudioType() const { return m_AudioType; }

private:
    DownloadHandlerAudioClip(const std::string& url, int32_t audioType) : m_URL(url), m_AudioType(audioType) {}

    std::string m_URL;
    int32_t m_AudioType;
};

// An asset bundle streamed into a load as it arrives. With a version, the
// load has the bundle cache's folder for the URL and version, and a bundle
// already cached is served without any transfer (Prepare answers 1).
class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    enum State : int32_t
    {
        kStateFailed = -1,
        kStateNew = 0,
        kStateDownloading = 1,
        kStateComplete = 2,
    };

    static DownloadHandlerAssetBundle* Create(const std::string& url, uint32_t crc);
    static DownloadHandlerAssetBundle* Create(const std::string& url, const Hash128& version, uint32_t crc);

    size_t ReceiveData(const void* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t) override {}
    void CompleteContent() override;
    const uint8_t* GetData() const override { return nullptr; }
    uint64_t GetContentLength() const override;
    uint64_t GetSize() const override;
    float GetProgress() const override;
    int32_t Prepare() override;
    void AbortContent() override;
    bool IsDone() const override;
    // 19 when the download failed without a byte; else 0.
    QuarnWebRequestError GetStatus() const override;

    State GetState() const { return m_State.load(std::memory_order_acquire); }
    // No CRC and no cache version: nothing checks the bytes.
    bool IsUnchecked() const { return m_Unchecked; }
    // Null once aborted.
    AssetBundleLoadFromStreamAsyncOperation* GetLoad() const { return m_Load; }

private:
    DownloadHandlerAssetBundle(const std::string& url, const Hash128* version, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;
    void ReleaseLoad();

    AssetBundleLoadFromStreamAsyncOperation* m_Load = nullptr;
    std::atomic<State> m_State{kStateNew};
    bool m_Unchecked;
};
