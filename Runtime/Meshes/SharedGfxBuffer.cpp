/*
 * Ties the life of a device buffer to a reference count, and hands a writer an instance of its own
 * while others still read the current one.
 */
#include "Runtime/Meshes/SharedGfxBuffer.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr && HasGfxDevice())
        GetGfxDevice().FreeBuffer(m_Buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Create(GfxBuffer* buffer)
{
    return QUARN_NEW_ALIGNED(SharedGfxBuffer, kMemGeometry, 16)(buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Unshare(SharedGfxBuffer* holder)
{
    if (holder == nullptr || holder->GetRefCount() == 1)
        return holder;
    // The kind is read before Release below, which may drop the last reference and destroy holder.
    // A holder without a buffer counts as vertex.
    const bool index = holder->m_Buffer != nullptr && holder->m_Buffer->IsIndexBuffer();
    GfxBuffer* fresh = nullptr;
    if (HasGfxDevice())
        fresh = index ? static_cast<GfxBuffer*>(GetGfxDevice().NewIndexBuffer())
                      : static_cast<GfxBuffer*>(GetGfxDevice().NewVertexBuffer());
    holder->Release(kMemGeometry);
    return Create(fresh);
}
