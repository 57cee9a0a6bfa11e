/*
 * Collects response bodies in memory, decodes them into textures or streams them into asset bundle
 * loads. Prepare comes first and can make the transfer unnecessary, then ReceiveData takes the
 * chunks, and CompleteContent or AbortContent ends the exchange. The counters and states that
 * other threads poll are atomics, while the buffer, texture and load are plain members. The asset
 * bundle handler adds a state that decides which of these calls still have an effect.
 */
#include "Runtime/Network/WebRequest/DownloadHandler.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/BundleCache.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the writes of earlier holders visible before the handler is
    // deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

DownloadHandler::~DownloadHandler()
{
    // OnUnbindManaged is not called here: the derived part is already destroyed, so a virtual call
    // would only reach the base version. A handler that needs the hook must be unbound before its
    // last Release.
    if (m_ManagedHandle != kScriptingGCHandleNone)
        ManagedGCHandleFree(m_ManagedHandle);
}

void DownloadHandler::BindManaged(ScriptingObjectPtr wrapper)
{
    UnbindManaged();
    m_ManagedHandle = ManagedGCHandleNewPinned(wrapper);
    OnBindManaged();
}

void DownloadHandler::UnbindManaged()
{
    if (m_ManagedHandle == kScriptingGCHandleNone)
        return;
    // The hook runs while the handle is still valid; only then is the handle freed.
    OnUnbindManaged();
    ManagedGCHandleFree(m_ManagedHandle);
    m_ManagedHandle = kScriptingGCHandleNone;
}

// --- DownloadHandlerBuffer ---

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}

size_t DownloadHandlerBuffer::ReceiveData(const void* bytes, size_t length)
{
    if (length == 0)
        return 0;
    const size_t size = m_Data.size();
    const size_t needed = size + length;
    if (needed > m_Data.capacity())
    {
        // Doubling keeps small chunks from reallocating each time, but a large chunk gets what it
        // needs. With capacity 1000 and 900 bytes held, 200 more need 1100 and reserve 2000; 1500
        // more need 2400 and reserve 2400.
        const size_t doubled = m_Data.capacity() * 2;
        m_Data.reserve(doubled > needed ? doubled : needed);
    }
    m_Data.resize_uninitialized(needed);
    std::memcpy(m_Data.data() + size, bytes, length);
    m_Capacity.store(m_Data.capacity(), std::memory_order_release);
    m_ReceivedBytes.fetch_add(length, std::memory_order_acq_rel);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    // The announced length is stored uncapped for GetProgress; the cap limits the reservation
    // only. An announced 1 GiB reserves 256 MiB, and a length within the present capacity leaves
    // the buffer alone.
    m_ContentLength.store(length, std::memory_order_release);
    const uint64_t reserved = length < kMaxReservedBytes ? length : kMaxReservedBytes;
    if (reserved > m_Data.capacity())
    {
        m_Data.reserve(static_cast<size_t>(reserved));
        m_Capacity.store(m_Data.capacity(), std::memory_order_release);
    }
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const uint64_t length = GetContentLength();
    if (length == 0)
        return 0.0f;
    const uint64_t size = GetSize();
    if (size > length)
        return 1.0f;
    return static_cast<float>(static_cast<double>(size) / static_cast<double>(length));
}

// --- DownloadHandlerTexture ---

void DownloadHandlerTexture::CompleteContent()
{
    // A repeated call keeps the first texture, and a call without data leaves m_Complete unset, so
    // a later one can still succeed.
    if (m_Texture != nullptr || m_Data.empty())
        return;
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture != nullptr)
    {
        texture->Reset();
        if (LoadImageIntoTextureAndUpload(*texture, m_Data.data(), m_Data.size(), false,
                                          m_NonReadable))
            m_Texture = texture;
        else
            DeleteObject(texture);
    }
    // When loading returns false the handler completes all the same, so IsDone can be true while
    // GetTexture is null.
    m_Complete.store(true, std::memory_order_release);
}

// --- DownloadHandlerAssetBundle ---

DownloadHandlerAssetBundle* DownloadHandlerAssetBundle::Create(const std::string& url, uint32_t crc)
{
    return new DownloadHandlerAssetBundle(url, nullptr, crc);
}

DownloadHandlerAssetBundle* DownloadHandlerAssetBundle::Create(const std::string& url, const Hash128& version, uint32_t crc)
{
    return new DownloadHandlerAssetBundle(url, &version, crc);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const std::string& url, const Hash128* version, uint32_t crc)
    : m_Unchecked(crc == 0 && version == nullptr)
{
    m_Load = new AssetBundleLoadFromStreamAsyncOperation(url);
    // A new load holds a reference for a script request too; the handler
    // keeps one.
    m_Load->Release();
    if (version != nullptr)
        m_Load->SetCacheFolderName(BundleCache::GetBundleFolderName(url, *version));
    m_Load->SetExpectedCrc(crc);
    m_Load->SetWorkerMode(true);
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle() { ReleaseLoad(); }

void DownloadHandlerAssetBundle::ReleaseLoad()
{
    if (m_Load != nullptr)
    {
        m_Load->Release();
        m_Load = nullptr;
    }
}

int32_t DownloadHandlerAssetBundle::Prepare()
{
    // A cache hit moves the state from new straight to complete, and CompleteContent then does
    // nothing. If Prepare is not called, the state stays new and ReceiveData drops the bytes.
    if (m_Load != nullptr && !m_Load->GetCacheFolderName().empty() && m_Load->TryLoadFromCache())
    {
        m_State.store(kStateComplete, std::memory_order_release);
        return 1;
    }
    m_State.store(kStateDownloading, std::memory_order_release);
    return 0;
}

size_t DownloadHandlerAssetBundle::ReceiveData(const void* bytes, size_t length)
{
    if (m_Load == nullptr)
        return 0;
    const State state = GetState();
    if (state == kStateFailed)
        return 0;
    // Bytes outside a download are dropped but reported as accepted, so the sender does not see a
    // short count.
    if (state != kStateDownloading)
        return length;
    if (!m_Load->FeedData(bytes, length))
    {
        LogFormat(kLogModeError, 0, "Error while downloading Asset Bundle: %s", m_Load->GetErrorMessage().c_str());
        m_State.store(kStateFailed, std::memory_order_release);
        return 0;
    }
    // Only chunks the load took are counted; CompleteContent and GetStatus test this count for
    // zero.
    m_ReceivedBytes.fetch_add(length, std::memory_order_acq_rel);
    return length;
}

void DownloadHandlerAssetBundle::CompleteContent()
{
    if (m_Load == nullptr || GetState() != kStateDownloading)
        return;
    if (GetReceivedBytes() == 0)
    {
        m_State.store(kStateFailed, std::memory_order_release);
        LogFormat(kLogModeError, 0, "Asset Bundle download is complete, but no data have been received");
        return;
    }
    if (m_Load->FinishData())
        m_State.store(kStateComplete, std::memory_order_release);
    else
    {
        LogFormat(kLogModeError, 0, "Error while downloading Asset Bundle: %s", m_Load->GetErrorMessage().c_str());
        m_State.store(kStateFailed, std::memory_order_release);
    }
}

uint64_t DownloadHandlerAssetBundle::GetContentLength() const
{
    return m_Load != nullptr ? m_Load->GetDownloadedArchiveSize() : 0;
}

uint64_t DownloadHandlerAssetBundle::GetSize() const { return GetContentLength(); }

float DownloadHandlerAssetBundle::GetProgress() const { return m_Load != nullptr ? m_Load->GetProgress() : 0.0f; }

// The state stays as it was; the null load makes later ReceiveData and CompleteContent calls
// return at once.
void DownloadHandlerAssetBundle::AbortContent() { ReleaseLoad(); }

bool DownloadHandlerAssetBundle::IsDone() const
{
    if (GetState() == kStateComplete)
        return true;
    return m_Load != nullptr && m_Load->IsDone();
}

QuarnWebRequestError DownloadHandlerAssetBundle::GetStatus() const
{
    return GetState() == kStateFailed && GetReceivedBytes() == 0 ? kWebErrorReceivedNoData : kWebErrorOK;
}
