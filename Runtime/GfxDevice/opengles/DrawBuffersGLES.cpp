/*
 * Keeps a vertex or index buffer's bytes in pooled GL storage and chooses how writes reach it.
 * Fill sets mode, size and contents; BeginWrite then hands out a pointer into a mapping or into
 * the CPU copy, and FinishWrite flushes or uploads what was written there. The two share m_Mapped
 * and m_WriteOffset, so a buffer has one open write at a time. EnsureStorage swaps storage that is
 * busy or too small for other storage from the pool. The declaration cache at the end allocates
 * and frees vertex layouts.
 */
#include "Runtime/GfxDevice/opengles/DrawBuffersGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstring>

namespace
{
// GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT
// | GL_MAP_UNSYNCHRONIZED_BIT, and the same without invalidation.
const GLbitfield kDynamicMapAccess = 0x3A;
// Without the invalidate bit, bytes written earlier survive, so a stream buffer can be filled
// piece by piece at rising offsets.
const GLbitfield kStreamMapAccess = 0x32;

bool CanMapBuffers()
{
    const GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    return gl != nullptr && gl->GetCaps().gles.hasMapBufferRange;
}
}  // namespace

int VertexBufferUsageGLES(int mode)
{
    return mode >= 0 && mode <= 3 ? mode : kDataBufferDynamicVertex;
}

int IndexBufferUsageGLES(int mode)
{
    // Mode 2 gives 2 + 4 = 6; mode 3 has no index counterpart and falls back to 5, the dynamic
    // usage.
    return mode >= 0 && mode <= 2 ? mode + kDataBufferStaticIndex : kDataBufferDynamicIndex;
}

DrawBufferStorageGLES::DrawBufferStorageGLES(bool indexBuffer)
    : m_Target(indexBuffer ? 1 : 0),
      m_Mode(0),
      m_Value(0),
      m_Size(0),
      m_Storage(nullptr),
      m_Usage(indexBuffer ? kDataBufferStaticIndex : kDataBufferStaticVertex),
      m_CpuCopy(kMemDynamicArray),
      m_Mapped(false),
      m_CopyHoldsContents(false),
      m_WriteOffset(0)
{
}

DrawBufferStorageGLES::~DrawBufferStorageGLES()
{
    ReleaseStorage();
}

void DrawBufferStorageGLES::ReleaseStorage()
{
    if (m_Storage != nullptr)
        GetDataBufferPoolGLES().Release(m_Storage);
    m_Storage = nullptr;
}

GLuint DrawBufferStorageGLES::GetName() const
{
    return m_Storage != nullptr ? m_Storage->GetName() : 0;
}

void DrawBufferStorageGLES::EnsureStorage(uint64_t size)
{
    // Storage in use is given up even when it is large enough, so new contents never land in bytes
    // the GPU may still read.
    if (m_Storage != nullptr && ((uint64_t)m_Storage->GetSize() < size || m_Storage->IsInUse()))
        ReleaseStorage();
    if (m_Storage == nullptr)
        m_Storage = GetDataBufferPoolGLES().Acquire((int64_t)size, m_Usage, false);
    if (m_Storage != nullptr && m_Usage == kDataBufferGPUWrittenVertex)
        m_Storage->EnsureSize((int64_t)size);
}

bool DrawBufferStorageGLES::Fill(int mode, uint32_t value, uint64_t size, const void* data)
{
    m_Value = value;
    // The copy no longer holds what the buffer holds.
    m_CopyHoldsContents = false;
    // m_Mode starts at 0 and the constructor sets the matching static usage, so a first fill with
    // mode 0 can skip this.
    if (mode != m_Mode)
    {
        m_Mode = mode;
        m_Usage = m_Target == 1 ? IndexBufferUsageGLES(mode) : VertexBufferUsageGLES(mode);
        ReleaseStorage();
    }
    // Set before storage is acquired: after a failed fill the size still stands, and a later write
    // can try for storage again.
    m_Size = size;
    EnsureStorage(size);
    if (m_Storage == nullptr)
        return false;
    if (data != nullptr && size != 0)
        m_Storage->Upload(0, (int64_t)size, data);
    return true;
}

void* DrawBufferStorageGLES::BeginWrite(uint64_t offset, uint64_t length)
{
    if (offset > m_Size)
        return nullptr;
    if (length == 0)
        length = m_Size - offset;
    // Compared by subtraction because offset + length could wrap. In a 16-byte buffer, offset 8
    // leaves 8 bytes, so length 16 is refused.
    if (length > m_Size - offset)
        return nullptr;
    m_Mapped = CanMapBuffers();
    if (m_Mapped)
    {
        GLbitfield access = 0;
        if (m_Mode == 1)
        {
            EnsureStorage(offset + length);
            access = kDynamicMapAccess;
        }
        else if (m_Mode == 2)
        {
            // Only a write at offset 0 may change storage; later pieces must stay in the storage
            // that holds the earlier ones.
            if (offset == 0)
                EnsureStorage(m_Size);
            access = kStreamMapAccess;
        }
        else
        {
            m_Mapped = false;
            return nullptr;
        }
        if (m_Storage == nullptr)
            m_Storage = GetDataBufferPoolGLES().Acquire((int64_t)m_Size, m_Usage, false);
        void* mapped = m_Storage != nullptr ? m_Storage->Map((int64_t)offset, (int64_t)length, access) : nullptr;
        if (mapped == nullptr)
        {
            m_Mapped = false;
            return nullptr;
        }
        m_WriteOffset = offset;
        return mapped;
    }
    if (m_CpuCopy.size() != m_Size)
    {
        // Resizing leaves the bytes undefined, so the copy cannot count as whole until a full
        // write finishes.
        m_CpuCopy.resize_uninitialized((size_t)m_Size);
        m_CopyHoldsContents = false;
    }
    m_WriteOffset = offset;
    return m_CpuCopy.data() + offset;
}

void DrawBufferStorageGLES::FinishWrite(uint64_t bytesWritten)
{
    if (m_Mapped)
    {
        if (m_Storage != nullptr)
        {
            m_Storage->FlushMappedRange(0, (int64_t)bytesWritten);
            m_Storage->Unmap();
        }
        m_Mapped = false;
        return;
    }
    // Never beyond the copy (a caller's count is not trusted).
    if (m_WriteOffset > m_CpuCopy.size())
        return;
    if (bytesWritten > m_CpuCopy.size() - m_WriteOffset)
        bytesWritten = m_CpuCopy.size() - m_WriteOffset;
    if (m_WriteOffset == 0 && bytesWritten == m_CpuCopy.size())
        m_CopyHoldsContents = true;
    // Kept only to compare addresses; EnsureStorage may hand this storage back to the pool, so it
    // must not be dereferenced afterwards.
    const DataBufferGLES* previous = m_Storage;
    EnsureStorage(m_WriteOffset + bytesWritten);
    if (m_Storage == nullptr)
        return;
    if (m_Storage != previous && previous != nullptr && m_CopyHoldsContents)
    {
        // The old storage was still in use and fresh storage holds nothing:
        // a copy that holds the whole buffer goes up whole, so the bytes
        // outside this write are kept.
        m_Storage->Upload(0, (int64_t)m_CpuCopy.size(), m_CpuCopy.data());
    }
    else if (bytesWritten != 0)
        m_Storage->Upload((int64_t)m_WriteOffset, (int64_t)bytesWritten, m_CpuCopy.data() + m_WriteOffset);
    if (m_Mode == 0)
    {
        m_CpuCopy.clear_dealloc();
        m_CopyHoldsContents = false;
    }
}

void DrawBufferStorageGLES::MarkUsed()
{
    // Marking makes IsInUse true, which is what leads the next EnsureStorage to take other
    // storage.
    if (m_Storage != nullptr)
        m_Storage->MarkUsed();
}

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    // Has to run here: in the base destructor, virtual calls no longer reach this class's
    // DestroyVertexDeclaration.
    Clear();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return QUARN_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QUARN_DELETE(declaration, kMemGfxDevice);
}
