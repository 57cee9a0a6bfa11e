#pragma once

// Device buffers. A GfxBuffer is made by GfxDevice::NewVertexBuffer or
// NewIndexBuffer, filled with FillBuffer or written between BeginBufferWrite
// and FinishBufferWrite, and released with FreeBuffer, always through the
// device that made it. The device keeps every live buffer in one intrusive
// list per kind (GfxDevice::LinkBuffer); the record's fields below are the
// part every implementation shares, and implementations derive and append
// their own storage.

#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxBuffer
{
public:
    explicit GfxBuffer(GfxBufferKind kind) : m_ListNode(this), m_Kind(kind) {}
    virtual ~GfxBuffer() {}

    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    // Replaces the buffer's storage by new, empty storage of the same size
    // (the Metal device needs it); nothing by default.
    virtual void Recreate() {}

    GfxBufferKind GetKind() const { return m_Kind; }
    bool IsIndexBuffer() const { return m_Kind == kGfxBufferIndex; }
    // What the last FillBuffer gave: usage, mode and byte size.
    int32_t GetUsage() const { return m_Usage; }
    int32_t GetMode() const { return m_Mode; }
    uint64_t GetSize() const { return m_Size; }

    IntrusiveListNode<GfxBuffer>& GetListNode() { return m_ListNode; }

protected:
    void SetFillParameters(int32_t usage, int32_t mode, uint64_t size)
    {
        m_Usage = usage;
        m_Mode = mode;
        m_Size = size;
    }

private:
    IntrusiveListNode<GfxBuffer> m_ListNode;
    GfxBufferKind m_Kind;
    int32_t m_Usage = 0;
    int32_t m_Mode = 0;
    uint64_t m_Size = 0;
};

class VertexBuffer : public GfxBuffer
{
public:
    VertexBuffer() : GfxBuffer(kGfxBufferVertex) {}
};

class IndexBuffer : public GfxBuffer
{
public:
    IndexBuffer() : GfxBuffer(kGfxBufferIndex) {}
};
