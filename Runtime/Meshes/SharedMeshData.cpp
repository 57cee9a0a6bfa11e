/*
 * Creates, deep-copies and tears down the two counted records of a mesh: its payload in memory and
 * its device buffers. Cloning a payload duplicates every array, so the copy can be written while
 * readers keep the old one. Cloning the rendering record copies handles alone, and the Free
 * methods act on the buffers themselves.
 */
#include "Runtime/Meshes/SharedMeshData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

SharedMeshData::SharedMeshData()
    : m_IndexBuffer(kMemVertexData), m_SubMeshes(kMemGeometry), m_BindPose(kMemGeometry), m_Skin(kMemGeometry),
      m_TwoBoneCache(kMemGeometry), m_OneBoneCache(kMemGeometry)
{
}

SharedMeshData::~SharedMeshData() {}

SharedMeshData* SharedMeshData::Create()
{
    return QUARN_NEW_ALIGNED(SharedMeshData, kMemVertexData, 16)();
}

namespace
{
template<class T>
bool CopyArray(const dynamic_array<T>& source, dynamic_array<T>& destination)
{
    // The size comparison is how a failed assign is noticed; Clone turns a mismatch into a null
    // result.
    destination.assign(source.begin(), source.end());
    return destination.size() == source.size();
}
}  // namespace

SharedMeshData* SharedMeshData::Clone() const
{
    SharedMeshData* copy = Create();
    if (copy == nullptr)
        return nullptr;
    // The chain stops at the first copy that fails, and the half-filled payload is then released
    // under the label Create allocated it with.
    const bool copied = copy->m_VertexData.CopyWithChannels(m_VertexData, kShaderChannelsAll) &&
                        CopyArray(m_IndexBuffer, copy->m_IndexBuffer) && CopyArray(m_SubMeshes, copy->m_SubMeshes) &&
                        CopyArray(m_BindPose, copy->m_BindPose) && CopyArray(m_Skin, copy->m_Skin) &&
                        CopyArray(m_TwoBoneCache, copy->m_TwoBoneCache) &&
                        CopyArray(m_OneBoneCache, copy->m_OneBoneCache);
    if (!copied)
    {
        copy->Release(kMemVertexData);
        return nullptr;
    }
    copy->m_AllowsDynamicBatching = m_AllowsDynamicBatching;
    return copy;
}

SharedMeshRenderingData* SharedMeshRenderingData::Create()
{
    return QUARN_NEW_ALIGNED(SharedMeshRenderingData, kMemVertexData, 16)();
}

SharedMeshRenderingData* SharedMeshRenderingData::Clone() const
{
    SharedMeshRenderingData* copy = Create();
    if (copy == nullptr)
        return nullptr;
    // Plain pointer copies: freeing a buffer through one record does not clear the handle in the
    // other.
    copy->m_IndexBuffer = m_IndexBuffer;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        copy->m_Streams[s] = m_Streams[s];
    copy->m_VertexFormat = m_VertexFormat;
    copy->m_IndexByteCount = m_IndexByteCount;
    return copy;
}

void SharedMeshRenderingData::CreateIndexBuffer()
{
    // An existing buffer is kept, so repeated calls create one at most. Without a device the
    // handle stays null.
    if (m_IndexBuffer == nullptr && HasGfxDevice())
        m_IndexBuffer = GetGfxDevice().NewIndexBuffer();
}

void SharedMeshRenderingData::FreeIndexBuffer()
{
    if (m_IndexBuffer != nullptr && HasGfxDevice())
        GetGfxDevice().FreeBuffer(m_IndexBuffer);
    // The handle is cleared even without a device, so a second call frees nothing and
    // CreateIndexBuffer can make a new buffer.
    m_IndexBuffer = nullptr;
    m_IndexByteCount = 0;
}

void SharedMeshRenderingData::FreeVertexBuffer(int stream)
{
    GfxVertexStream& entry = m_Streams[stream];
    if (entry.buffer != nullptr && HasGfxDevice())
        GetGfxDevice().FreeBuffer(entry.buffer);
    entry.buffer = nullptr;
    entry.stride = 0;
}

void SharedMeshRenderingData::FreeBuffers()
{
    FreeIndexBuffer();
    for (int s = 0; s < kMaxVertexStreams; ++s)
        FreeVertexBuffer(s);
    // The format is not freed here; the record merely drops its pointer.
    m_VertexFormat = nullptr;
}
