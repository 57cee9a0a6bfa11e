#pragma once

// The OpenGL ES device's vertex and index buffers and vertex layouts.
//
// DrawBufferGLES<Base> is the device's VertexBuffer and IndexBuffer: the
// engine's usage mode (0 static, 1 dynamic, 2 stream, 3 written by the GPU),
// the pooled GL storage (DataBufferGLES, null until first filled) and, where
// the context cannot map buffers, a CPU copy that writes go through. Storage
// still used by the GPU is never waited for: it goes back to the pool and
// the buffer takes fresh storage.
//
// VertexDeclarationGLES is a channel layout as the device reads it (eight
// channels of stream, offset, format and dimension); the cache hands out one
// per distinct layout (VertexDeclarationCache).
//
// Threads: the thread that owns the GL context, except declaration look-ups
// (VertexDeclarationCache's rules). Memory: buffers and declarations under
// the label GfxDevice, CPU copies under DynamicArray.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <cstdint>
#include <type_traits>

// The pooled usage of an engine usage mode: vertex buffers take modes 0-3 as
// they are (others 1), index buffers mode + 4 for modes 0-2 (others 5).
int VertexBufferUsageGLES(int mode);
int IndexBufferUsageGLES(int mode);

class DrawBufferStorageGLES
{
public:
    explicit DrawBufferStorageGLES(bool indexBuffer);
    // Releases the storage to the pool.
    ~DrawBufferStorageGLES();
    DrawBufferStorageGLES(const DrawBufferStorageGLES&) = delete;
    DrawBufferStorageGLES& operator=(const DrawBufferStorageGLES&) = delete;

    // Keeps the value; a new mode changes the usage and drops the storage;
    // storage for the size; the data uploaded from offset 0 (none: storage
    // only). False when GL storage could not be had.
    bool Fill(int mode, uint32_t value, uint64_t size, const void* data);
    // A writable range: mapped (dynamic and stream modes) where the context
    // maps buffers, else the CPU copy. Length 0 writes to the end. Null when
    // the mode cannot be written through a mapping or the range lies outside
    // the buffer.
    void* BeginWrite(uint64_t offset, uint64_t length);
    // Flushes and unmaps, or uploads the written bytes of the CPU copy (a
    // static buffer then frees its copy). When storage still in use had to
    // be replaced, a copy that holds the whole buffer is uploaded whole, so
    // a partial write keeps the rest of the buffer.
    void FinishWrite(uint64_t bytesWritten);
    // Storage for the size: too small or busy storage goes back to the pool.
    void EnsureStorage(uint64_t size);
    void MarkUsed();

    int GetTarget() const { return m_Target; }
    int GetMode() const { return m_Mode; }
    uint32_t GetValue() const { return m_Value; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    DataBufferGLES* GetStorage() const { return m_Storage; }
    GLuint GetName() const;
    const dynamic_array<uint8_t>& GetCpuCopy() const { return m_CpuCopy; }
    bool IsMapped() const { return m_Mapped; }

private:
    void ReleaseStorage();

    int32_t m_Target;  // 0 vertex buffer, 1 index buffer
    int32_t m_Mode;
    uint32_t m_Value;
    uint64_t m_Size;
    DataBufferGLES* m_Storage;
    int32_t m_Usage;
    dynamic_array<uint8_t> m_CpuCopy;
    bool m_Mapped;
    // The copy holds the whole buffer's contents (a whole write finished
    // since the last fill or resize).
    bool m_CopyHoldsContents;
    uint64_t m_WriteOffset;
};

template <class Base>
class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES() : m_Storage(std::is_same_v<Base, IndexBuffer>) {}
    DrawBufferStorageGLES& Storage() { return m_Storage; }
    const DrawBufferStorageGLES& Storage() const { return m_Storage; }
    // The third buffer operation: nothing on this back end.
    void Recreate() override {}
    // What the last fill gave, as GfxBuffer reports it.
    void SetFill(int usage, int mode, uint64_t size) { this->SetFillParameters(usage, mode, size); }

private:
    DrawBufferStorageGLES m_Storage;
};

typedef DrawBufferGLES<VertexBuffer> VertexBufferGLES;
typedef DrawBufferGLES<IndexBuffer> IndexBufferGLES;

// The storage of a buffer the OpenGL ES device made.
inline DrawBufferStorageGLES& DrawBufferStorageOf(GfxBuffer* buffer)
{
    return buffer->IsIndexBuffer() ? static_cast<IndexBufferGLES*>(buffer)->Storage()
                                   : static_cast<VertexBufferGLES*>(buffer)->Storage();
}

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : m_Layout(layout) {}
    const VertexChannelLayout& GetLayout() const { return m_Layout; }

private:
    VertexChannelLayout m_Layout;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
