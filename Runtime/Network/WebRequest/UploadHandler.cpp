/*
 * Implements the shared lifetime and managed binding of upload handlers, and a handler that serves
 * a private copy of a byte block. One read position drives reading, the remaining size and
 * progress, so reading to the end uses the body up until Rewind.
 */
#include "Runtime/Network/WebRequest/UploadHandler.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"

void UploadHandler::Release()
{
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

UploadHandler::~UploadHandler()
{
    // Frees the handle without OnUnbindManaged: the derived part is already destroyed, so its
    // override could not run.
    if (m_ManagedHandle != kScriptingGCHandleNone)
        ManagedGCHandleFree(m_ManagedHandle);
}

void UploadHandler::BindManaged(ScriptingObjectPtr wrapper)
{
    UnbindManaged();
    m_ManagedHandle = ManagedGCHandleNewPinned(wrapper);
    OnBindManaged();
}

void UploadHandler::UnbindManaged()
{
    if (m_ManagedHandle == kScriptingGCHandleNone)
        return;
    // Called while the handle still exists, so an override can still reach the wrapper.
    OnUnbindManaged();
    ManagedGCHandleFree(m_ManagedHandle);
    m_ManagedHandle = kScriptingGCHandleNone;
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length)
{
    if (data != nullptr && length != 0)
    {
        m_Data = static_cast<uint8_t*>(QUARN_MALLOC(kMemWebRequest, static_cast<size_t>(length)));
        std::memcpy(m_Data, data, static_cast<size_t>(length));
        m_Length = length;
    }
}

UploadHandlerRaw* UploadHandlerRaw::Create(const void* data, uint64_t length)
{
    return new UploadHandlerRaw(data, length);
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        FreeLabeled(m_Data, kMemWebRequest);
}

uint64_t UploadHandlerRaw::ReadChunk(void* destination, size_t elementSize, size_t count)
{
    // No body is a failure, unlike a body read to its end, which answers 0.
    if (m_Data == nullptr || m_Length == 0)
        return kReadFailed;
    if (m_Position >= m_Length)
        return 0;
    const uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    const uint64_t left = m_Length - m_Position;
    // With 10 bytes, position 8 and 4 wanted, 2 are copied.
    const uint64_t copied = wanted < left ? wanted : left;
    std::memcpy(destination, m_Data + m_Position, static_cast<size_t>(copied));
    m_Position += copied;
    return copied;
}

uint64_t UploadHandlerRaw::GetRemaining() const
{
    return m_Position >= m_Length ? 0 : m_Length - m_Position;
}

float UploadHandlerRaw::GetProgress() const
{
    // Avoids dividing zero by zero.
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(m_Position) / static_cast<double>(m_Length));
}
