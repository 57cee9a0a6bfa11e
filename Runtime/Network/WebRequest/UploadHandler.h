// The body providers of web exchanges. Reference counted (atomic; a new
// handler holds one reference); the release that reaches zero destroys the
// handler on whichever thread releases it. A bound managed wrapper is kept
// alive by a pinned handle until the handler unbinds it or goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Scripting/ScriptingTypes.h"

class UploadHandler
{
public:
    // ReadChunk's answer when the handler cannot deliver its body.
    static constexpr uint64_t kReadFailed = 0xFFFFFFFFu;

    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Drops an earlier wrapper's handle first (main thread).
    void BindManaged(ScriptingObjectPtr wrapper);
    void UnbindManaged();
    ScriptingGCHandle GetManagedHandle() const { return m_ManagedHandle; }

    virtual void OnUnbindManaged() {}
    virtual void OnBindManaged() {}
    virtual void Rewind() = 0;
    // Copies up to elementSize x count bytes; 0 at the end, kReadFailed
    // without a body.
    virtual uint64_t ReadChunk(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetBytesSent() const = 0;
    virtual float GetProgress() const = 0;
    // The transport's count of body bytes written so far.
    virtual void OnBytesSent(uint64_t total) {}

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& type) { m_ContentType = type; }

protected:
    UploadHandler() = default;
    virtual ~UploadHandler();

private:
    std::atomic<int32_t> m_RefCount{1};
    ScriptingGCHandle m_ManagedHandle = kScriptingGCHandleNone;
    std::string m_ContentType;
};

// A body held in memory (an owned copy).
class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies the bytes when both the pointer and the length are non-zero;
    // otherwise the handler is empty.
    UploadHandlerRaw(const void* data, uint64_t length);
    static UploadHandlerRaw* Create(const void* data, uint64_t length);

    void Rewind() override { m_Position = 0; }
    uint64_t ReadChunk(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetRemaining() const override;
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetLength() const { return m_Length; }
    uint64_t GetBytesSent() const override { return m_Position; }
    // 1 for an empty body.
    float GetProgress() const override;

protected:
    ~UploadHandlerRaw() override;

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};
