/*
 * Buffers create their GL storage lazily, on the first sizing, upload, map or copy, and stamp
 * themselves with the pool's frame number when written or used. Acquire takes a fitting buffer
 * from the free pool of its usage or makes a new one; Release parks it as pending while its use
 * frame is not yet completed, or files it as free. AdvanceFrame ends the frame: it updates the
 * completed frame, frees pending buffers that are done and prunes old ones at intervals. Callers
 * must mark a buffer used before releasing it, since that stamp alone delays its reuse.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <algorithm>
#include <functional>
#include <map>

namespace
{
// Map nodes of the free pools come from the graphics-device label.
template <class T>
struct GfxDeviceNodeAllocator
{
    typedef T value_type;

    // The allocator holds no state. The converting constructor next to it is needed because the
    // map rebinds the allocator from its pair type to its own node type.
    GfxDeviceNodeAllocator() = default;
    template <class U>
    GfxDeviceNodeAllocator(const GfxDeviceNodeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(
            MallocLabeled(count * sizeof(T), alignof(T), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) { FreeLabeled(p, kMemGfxDevice); }

    // Any two instances are equal because all of them allocate and free under the same label, so
    // memory from one may be freed through another.
    template <class U>
    bool operator==(const GfxDeviceNodeAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const GfxDeviceNodeAllocator<U>&) const
    {
        return false;
    }
};

// Free buffers ordered by size in bytes. It is a multimap because several free buffers often share
// one size, and the ascending order is what makes lower_bound return the smallest one that fits.
typedef std::multimap<int64_t, DataBufferGLES*, std::less<int64_t>,
                      GfxDeviceNodeAllocator<std::pair<const int64_t, DataBufferGLES*>>>
    FreePoolGLES;

DataBufferPoolGLES* s_Pool = nullptr;

bool IsValidUsage(int usage)
{
    return usage >= 0 && usage < kDataBufferUsageCount;
}

// Needs a current interface object; there is no null check here, unlike in CurrentCaps and the
// destructors.
GLInterfaceGLES& CurrentGL()
{
    return *GetCurrentGLInterfaceGLES();
}

const GfxDeviceCaps& CurrentCaps()
{
    const GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    return gl != nullptr ? gl->GetCaps() : GetGraphicsCapabilities();
}
}

GLenum DataBufferUsageHintGLES(int usage)
{
    // Indexed by DataBufferUsageGLES, so the entries must follow the enum's order; index 3, the
    // GPU-written vertex usage, is the one with GL_STATIC_COPY.
    static const GLenum kHints[kDataBufferUsageCount] = {
        GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,  GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
        GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
    };
    return IsValidUsage(usage) ? kHints[usage] : 0;
}

int DataBufferTargetIndexGLES(int usage, const GraphicsCapsGLES& gles)
{
    // Usage 3 (GPU-written vertex) lies outside both ranges, so it is treated like the other
    // usages: copy target if there is one, else the array target.
    const bool vertexClass = usage >= kDataBufferStaticVertex && usage <= kDataBufferStreamVertex;
    const bool indexClass = usage >= kDataBufferStaticIndex && usage <= kDataBufferStreamIndex;
    if (gles.maliBufferWorkaround && vertexClass)
        return kGLBufferArray;
    if (gles.maliBufferWorkaround && indexClass)
        return kGLBufferElementArray;
    // Binding at the copy target leaves the array binding and the vertex array's element-array
    // binding untouched.
    if (gles.hasCopyBuffer)
        return kGLBufferCopyWrite;
    return indexClass ? kGLBufferElementArray : kGLBufferArray;
}

// --- DataBufferGLES ---

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, int64_t size, int usage, bool zeroFill)
    : m_Pool(&pool)
    , m_Name(0)
    , m_Size(size)
    , m_Usage(usage)
    , m_UsageHint(DataBufferUsageHintGLES(usage))
    , m_HasStorage(false)
    , m_ReadOnlyMapping(false)
    , m_AllocationFrame(0)
    , m_WriteFrame(0)
    , m_UseFrame(0)
{
    if (!IsValidUsage(usage))
    {
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
        // The hint lookup gave 0, which glBufferData does not accept, so it has to be replaced
        // before the zero-fill below creates storage with it.
        m_UsageHint = GL_DYNAMIC_DRAW;
    }
    if (zeroFill)
    {
        // The clear calls work on existing storage, so it is created first, with undefined
        // contents.
        CreateOrRespecify(size, nullptr);
        GLInterfaceGLES& gl = CurrentGL();
        if (gl.GetCaps().gles.hasClearBufferObject)
            gl.ClearBuffer(m_Name, GetTargetIndex());
        else
            gl.ClearBufferRange(m_Name, GetTargetIndex(), 0, m_Size);
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0)
    {
        // Without a current interface the GL name is simply dropped. ForgetAll sets the name to 0
        // beforehand to skip this call altogether.
        if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
            gl->DeleteBuffer(m_Name);
    }
}

int DataBufferGLES::GetTargetIndex() const
{
    return DataBufferTargetIndexGLES(m_Usage, CurrentCaps().gles);
}

// The single place where storage comes into being. The GL name survives a respecify, so whoever
// holds it stays valid, but the old contents are lost.
void DataBufferGLES::CreateOrRespecify(int64_t size, const void* data)
{
    GLInterfaceGLES& gl = CurrentGL();
    if (m_Name == 0)
        m_Name = gl.CreateBuffer(GetTargetIndex(), size, data, m_UsageHint);
    else
        gl.RespecifyBuffer(m_Name, GetTargetIndex(), size, data, m_UsageHint);
    // The pool files a released buffer under this size, so it must match the real storage after
    // each growth.
    m_Size = size;
    m_AllocationFrame = m_Pool->GetCurrentFrame();
    m_HasStorage = true;
}

void DataBufferGLES::EnsureSize(int64_t size)
{
    // Storage only grows: with 4096 bytes present, a request for 1000 changes nothing, while one
    // for 5000 replaces the storage and its contents.
    if (!m_HasStorage || size > m_Size)
        CreateOrRespecify(size, nullptr);
}

void DataBufferGLES::Upload(int64_t offset, int64_t size, const void* data)
{
    if (!m_HasStorage)
    {
        if (offset == 0 && size == m_Size)
        {
            CreateOrRespecify(m_Size, data);
            return;
        }
        // A partial upload needs the full storage first, because glBufferSubData cannot write
        // outside existing storage. Bytes outside the written range stay undefined.
        CreateOrRespecify(m_Size, nullptr);
    }
    if (data != nullptr)
        CurrentGL().BufferSubData(m_Name, GetTargetIndex(), offset, size, data);
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::MarkUsed()
{
    m_UseFrame = m_Pool->GetCurrentFrame();
}

void* DataBufferGLES::Map(int64_t offset, int64_t length, GLbitfield access)
{
    if (!m_HasStorage)
        CreateOrRespecify(m_Size, nullptr);
    void* pointer = CurrentGL().MapBufferRange(m_Name, GetTargetIndex(), offset, length, access);
    // Remembered for Unmap, which is not told the access bits. A mapping for both reading and
    // writing counts as a write.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return pointer;
}

void DataBufferGLES::FlushMappedRange(int64_t offset, int64_t length)
{
    GLInterfaceGLES& gl = CurrentGL();
    // Explicit flushing belongs to glMapBufferRange, so without that function there is nothing to
    // call.
    if (gl.GetCaps().gles.hasMapBufferRange)
        gl.FlushMappedBufferRange(m_Name, GetTargetIndex(), offset, length);
}

void DataBufferGLES::Unmap()
{
    CurrentGL().UnmapBuffer(m_Name, GetTargetIndex());
    if (!m_ReadOnlyMapping)
        m_WriteFrame = m_Pool->GetCurrentFrame();
}

void DataBufferGLES::CopyFrom(const DataBufferGLES& source, int64_t sourceOffset, int64_t destinationOffset,
                              int64_t size)
{
    if (!m_HasStorage)
        CreateOrRespecify(m_Size, nullptr);
    GLInterfaceGLES& gl = CurrentGL();
    // BindBuffer returns the GL target it bound to, and the copy must name that same target. The
    // source goes to the separate copy-read target, so the two bindings do not displace each
    // other.
    const GLenum writeTarget = gl.BindBuffer(kGLBufferCopyWrite, m_Name);
    gl.BindCopyReadBuffer(source.m_Name);
    gl.gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, writeTarget, static_cast<GLintptr>(sourceOffset),
                              static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
    m_WriteFrame = m_Pool->GetCurrentFrame();
}

bool DataBufferGLES::IsInUse() const
{
    return m_Pool->IsInUse(*this);
}

// --- DataBufferPoolGLES ---

struct DataBufferPoolGLES::FreePools
{
    // One pool per usage, because a reused buffer keeps the usage hint it was created with.
    FreePoolGLES byUsage[kDataBufferUsageCount];
};

// The completed frame starts four behind the current one. Without fences both advance by one per
// frame, so that distance stays: a buffer used in frame 4 is done when the completed frame reaches
// 4, after four advances.
DataBufferPoolGLES::DataBufferPoolGLES()
    : m_CurrentFrame(kFirstFrame)
    , m_CompletedFrame(0)
    , m_Pending(kMemGfxDevice)
    , m_Free(QUARN_NEW(FreePools, kMemGfxDevice)())
    , m_Fences(kMemGfxDevice)
{
}

// Reaches only buffers that were given back. One still held by an owner is in neither list and
// keeps a pointer to this pool, so owners should release their buffers before the pool goes.
DataBufferPoolGLES::~DataBufferPoolGLES()
{
    for (DataBufferGLES* buffer : m_Pending)
        Destroy(buffer);
    m_Pending.clear();
    for (FreePoolGLES& pool : m_Free->byUsage)
    {
        for (auto& entry : pool)
            Destroy(entry.second);
        pool.clear();
    }
    QUARN_DELETE(m_Free, kMemGfxDevice);
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl != nullptr && gl->gl.glDeleteSync != nullptr)
    {
        for (const Fence& fence : m_Fences)
            gl->gl.glDeleteSync(fence.sync);
    }
    m_Fences.clear();
}

void DataBufferPoolGLES::Destroy(DataBufferGLES* buffer)
{
    QUARN_DELETE(buffer, kMemGfxDevice);
}

bool DataBufferPoolGLES::IsInUse(const DataBufferGLES& buffer) const
{
    // A buffer used in frame 10 is in use while the completed frame is 9 or less and done once it
    // is 10. A buffer never marked used has use frame 0 and so never counts as in use.
    return m_CurrentFrame >= buffer.m_UseFrame && m_CompletedFrame < buffer.m_UseFrame;
}

size_t DataBufferPoolGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const FreePoolGLES& pool : m_Free->byUsage)
        count += pool.size();
    return count;
}

DataBufferGLES* DataBufferPoolGLES::Acquire(int64_t size, int usage, bool zeroFill)
{
    if (IsValidUsage(usage))
    {
        FreePoolGLES& pool = m_Free->byUsage[usage];
        const auto found = pool.lower_bound(size);
        // Sizes come from mesh data: the bound is worked out in 64 bits.
        if (found != pool.end() && found->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = found->second;
            // Taken out of the pool before it is handed over, so that no second request can get
            // the same buffer.
            pool.erase(found);
            if (zeroFill)
                CurrentGL().ClearBufferRange(buffer->m_Name, buffer->GetTargetIndex(), 0, buffer->m_Size);
            return buffer;
        }
    }
    return QUARN_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage, zeroFill);
}

void DataBufferPoolGLES::AddToFree(DataBufferGLES* buffer)
{
    if (!IsValidUsage(buffer->m_Usage))
    {
        // No pool serves such a buffer again.
        Destroy(buffer);
        return;
    }
    // Filed under its present size, which may have grown since it was acquired.
    m_Free->byUsage[buffer->m_Usage].emplace(buffer->m_Size, buffer);
}

void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // A pending buffer is not offered to Acquire; AdvanceFrame looks at it again each frame.
    if (IsInUse(*buffer))
        m_Pending.push_back(buffer);
    else
        AddToFree(buffer);
}

void DataBufferPoolGLES::AdvanceFrame()
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl != nullptr && gl->GetCaps().gles.hasFenceSync)
    {
        size_t signalled = 0;
        // Polls with a zero timeout, so it never waits for the GPU. Fences are oldest first and
        // signal in order, so the loop stops at the first unfinished one: with fences for frames
        // 4, 5 and 6 and the first two signalled, the completed frame becomes 5 and only the fence
        // of 6 stays.
        while (signalled < m_Fences.size() &&
               gl->gl.glClientWaitSync(m_Fences[signalled].sync, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_CompletedFrame = m_Fences[signalled].frame;
            gl->gl.glDeleteSync(m_Fences[signalled].sync);
            ++signalled;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + signalled);
        // The new fence carries the number of the frame now ending, so it must be added before the
        // current frame is incremented.
        m_Fences.push_back(Fence{gl->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_CompletedFrame;
    ++m_CurrentFrame;

    // Compacts the list in place: buffers still in use move to the front in their old order, the
    // others go to the free pools, and the tail is cut off. It runs after the completed frame is
    // updated so that buffers finished by now are freed in this call.
    size_t kept = 0;
    for (DataBufferGLES* buffer : m_Pending)
    {
        if (IsInUse(*buffer))
            m_Pending[kept++] = buffer;
        else
            AddToFree(buffer);
    }
    m_Pending.resize_uninitialized(kept);

    // Counting starts at 4, so the first prune comes when the current frame reaches 10, at the
    // sixth call.
    if (m_CurrentFrame % kPruneInterval == 0)
        Prune();
}

void DataBufferPoolGLES::Prune()
{
    for (FreePoolGLES& pool : m_Free->byUsage)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Large buffers go sooner: 300,000 bytes and more count 50 frames
            // of age on top of their real age. Single precision, as the
            // threshold of 300,000 bytes depends on it.
            const float age = static_cast<float>(m_CurrentFrame - buffer->m_UseFrame);
            // About one frame of weight per 6,000 bytes, capped at 50. A 60,000-byte buffer weighs
            // about 10 and goes at an age of about 49 frames, or at the first prune after that.
            const float weight = std::min(static_cast<float>(buffer->m_Size) * 0.00016666666f, 50.0f);
            if (age + weight >= 59.0f && !IsInUse(*buffer))
            {
                // Erasing returns the next position, which keeps the loop valid; the buffer
                // pointer was read beforehand because the node is gone after this.
                it = pool.erase(it);
                Destroy(buffer);
            }
            else
                ++it;
        }
    }
}

void DataBufferPoolGLES::ForgetAll()
{
    auto forget = [](DataBufferGLES* buffer) {
        // With the name at 0 the destructor makes no GL call. That matters because a new context
        // may hand out the same number for a live buffer.
        buffer->m_Name = 0;
        Destroy(buffer);
    };
    for (DataBufferGLES* buffer : m_Pending)
        forget(buffer);
    m_Pending.clear();
    for (FreePoolGLES& pool : m_Free->byUsage)
    {
        for (auto& entry : pool)
            forget(entry.second);
        pool.clear();
    }
    // The fences died with the context too; waiting on them would never
    // answer again and keep every later buffer pending.
    m_Fences.clear();
}

DataBufferPoolGLES& GetDataBufferPoolGLES()
{
    if (s_Pool == nullptr)
        s_Pool = QUARN_NEW(DataBufferPoolGLES, kMemGfxDevice)();
    return *s_Pool;
}

void DestroyDataBufferPoolGLES()
{
    QUARN_DELETE(s_Pool, kMemGfxDevice);
    // Cleared so that the next GetDataBufferPoolGLES makes a new pool, which starts again at the
    // first frame number.
    s_Pool = nullptr;
}
