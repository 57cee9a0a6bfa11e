#pragma once

// DataBufferGLES wraps every GL buffer object of the OpenGL ES device:
// vertex and index buffers, uniform buffers, compute buffers and small
// internal buffers. A buffer is never deleted when its owner lets go of it:
// it goes back to the one process-wide DataBufferPoolGLES, which keeps it
// from reuse until the GPU has finished the frames that used it, hands it out
// again to a request of the same usage and a close size (at least the
// request, below one and a half times it), and deletes the buffers nobody
// used for long. Frame completion comes from GL fence syncs where the context
// has them; without them the GPU is assumed to run four frames behind.
//
// Both reach GL through the current interface object
// (GetCurrentGLInterfaceGLES) and read its capabilities.
//
// Threads: the thread that owns the GL context (the main thread) only. The
// pool is created on first use.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

#include <cstdint>

struct GraphicsCapsGLES;

// What a buffer is for: it gives the GL usage hint and the class of binding
// target of the buffer's GL calls.
enum DataBufferUsageGLES : int32_t
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferStreamVertex = 2,
    kDataBufferGPUWrittenVertex = 3,  // written by the GPU (transform feedback)
    kDataBufferStaticIndex = 4,
    kDataBufferDynamicIndex = 5,
    kDataBufferStreamIndex = 6,
    kDataBufferStaticOther = 7,
    kDataBufferUniform = 8,
    kDataBufferCompute = 9,
    kDataBufferInternal = 10,  // the device's own small buffer
    kDataBufferUsageCount = 11,
};

// GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW or GL_STATIC_COPY by the
// usage; 0 for a usage outside 0-10.
GLenum DataBufferUsageHintGLES(int usage);
// The buffer-target index of the usage's class: vertex usages bind as array
// buffers, index usages as element-array buffers on a GPU whose buffers keep
// their own targets (Mali); everywhere else every buffer binds at the copy
// target where buffer copies exist, else at the array (vertex and other
// usages) or element-array target (index usages). A usage outside 0-10 gets
// the class of the other usages.
int DataBufferTargetIndexGLES(int usage, const GraphicsCapsGLES& gles);

class DataBufferPoolGLES;

class DataBufferGLES
{
public:
    // No GL object yet; with zero-fill, storage of the size is created and
    // cleared. A usage outside 0-10 prints "ERROR: Invalid DataBufferGLES
    // usage: %d" and takes GL_DYNAMIC_DRAW.
    DataBufferGLES(DataBufferPoolGLES& pool, int64_t size, int usage, bool zeroFill);
    // Deletes the GL buffer when there is one.
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // New storage of the size (contents undefined) when there is none or it
    // is smaller.
    void EnsureSize(int64_t size);
    // Writes the bytes at the offset. Without storage, an upload of the
    // whole buffer (offset 0, the buffer's size) creates the storage with
    // the data in one glBufferData, and the write frame stays; otherwise
    // storage is created first. Null data writes nothing.
    void Upload(int64_t offset, int64_t size, const void* data);
    void MarkWritten();
    // The GPU uses the buffer in the current frame.
    void MarkUsed();
    // Creates storage first when there is none; null when GL fails.
    void* Map(int64_t offset, int64_t length, GLbitfield access);
    void FlushMappedRange(int64_t offset, int64_t length);
    // Counts as a write unless the mapping was read-only.
    void Unmap();
    // glCopyBufferSubData from the source (bound for copy reads).
    void CopyFrom(const DataBufferGLES& source, int64_t sourceOffset, int64_t destinationOffset, int64_t size);
    bool IsInUse() const;

    GLuint GetName() const { return m_Name; }
    int64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetUsageHint() const { return m_UsageHint; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetAllocationFrame() const { return m_AllocationFrame; }
    uint32_t GetWriteFrame() const { return m_WriteFrame; }
    uint32_t GetUseFrame() const { return m_UseFrame; }
    int GetTargetIndex() const;

private:
    friend class DataBufferPoolGLES;
    // A new GL buffer, or new storage for the existing one (the old
    // contents go).
    void CreateOrRespecify(int64_t size, const void* data);

    DataBufferPoolGLES* m_Pool;
    GLuint m_Name;
    int64_t m_Size;
    int32_t m_Usage;
    GLenum m_UsageHint;
    bool m_HasStorage;
    bool m_ReadOnlyMapping;
    uint32_t m_AllocationFrame;
    uint32_t m_WriteFrame;
    uint32_t m_UseFrame;
};

class DataBufferPoolGLES
{
public:
    enum
    {
        kFirstFrame = 4,
        // Without fences the GPU is taken to have finished a frame this many
        // frames later.
        kAssumedFrameLag = 4,
        kPruneInterval = 10,
    };

    DataBufferPoolGLES();
    // Destroys every pooled buffer (their GL buffers deleted) and the
    // fences.
    ~DataBufferPoolGLES();
    DataBufferPoolGLES(const DataBufferPoolGLES&) = delete;
    DataBufferPoolGLES& operator=(const DataBufferPoolGLES&) = delete;

    // The smallest free buffer of the usage that holds the request and is
    // smaller than one and a half times it (cleared when asked; its size
    // stays its own), else a new buffer.
    DataBufferGLES* Acquire(int64_t size, int usage, bool zeroFill);
    // Back to the pool: pending while the GPU may still use it, else free.
    // A buffer of a usage outside 0-10 is destroyed once it is not in use.
    void Release(DataBufferGLES* buffer);
    // Called once at the end of each frame: notes which frames the GPU has
    // finished, moves pending buffers that are done to the free pools and,
    // every tenth frame, deletes free buffers unused for long (about 59
    // frames for small buffers, down to 9 for 300,000 bytes and more).
    void AdvanceFrame();
    // After the context was lost: forgets every pooled buffer and fence
    // without a GL call (their GL objects died with the context).
    void ForgetAll();

    // Current frame at least the use frame, completed frame below it.
    bool IsInUse(const DataBufferGLES& buffer) const;
    uint32_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount() const;
    size_t GetFenceCount() const { return m_Fences.size(); }

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    struct FreePools;

    void AddToFree(DataBufferGLES* buffer);
    void Prune();
    static void Destroy(DataBufferGLES* buffer);

    uint32_t m_CurrentFrame;
    uint32_t m_CompletedFrame;
    dynamic_array<DataBufferGLES*> m_Pending;
    FreePools* m_Free;
    dynamic_array<Fence> m_Fences;  // oldest first
};

// The process-wide pool, created on first use.
DataBufferPoolGLES& GetDataBufferPoolGLES();
// Destroys the pool (with its buffers); the next use creates a new one.
void DestroyDataBufferPoolGLES();
