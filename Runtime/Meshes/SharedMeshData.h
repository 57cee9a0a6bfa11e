// The payload of a mesh that jobs and the render thread read: vertex data,
// 16-bit index bytes, submesh ranges, bind poses and bone influences. It is
// reference counted; a reader takes its own reference and keeps a snapshot
// that never changes, because every writer first makes the mesh's payload
// private (Mesh::UnshareMeshData: a deep copy whenever another reference is
// alive).
//
// SharedMeshRenderingData is the same kind of holder for the device buffers
// made from a payload; the upload code (MeshGpuBuffers.cpp) fills it.
//
// Both are allocated 16-byte aligned under the VertexData label and released
// under it from any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/VertexData.h"

// One draw range of the index buffer. A new record is all zero.
struct SubMesh
{
    // Where the device copy of this range lies after strip and quad
    // expansion (ExpandStripAndQuadIndices); never serialized.
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB;
    // Byte offset of the first index in the index buffer, and the count.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    // A GfxPrimitiveType: 0 triangles, 1 triangle strip, 2 quads, 3 and up
    // lines and points.
    int32_t topology = 0;
    // The range of vertices the indices reference.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// BoneInfluence (four bones of a vertex) and BoneInfluence2 (its two
// strongest, for device skinning) are the skinning kernels' records
// (TransformKernels.h).

class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData();
    ~SharedMeshData() override;

    // A new payload (count 1): empty vertex data and no submeshes.
    static SharedMeshData* Create();
    // A new payload (count 1) with the same channels, streams, formats and
    // vertex bytes, index bytes, submeshes, bind poses, bone influences and
    // bone caches. Null when memory ran out.
    SharedMeshData* Clone() const;

    // Every index is 16 bits in the machine's byte order.
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_TwoBoneCache;
    dynamic_array<int32_t> m_OneBoneCache;
    // The mesh lets dynamic batching merge it with others (CanDynamicBatch).
    bool m_AllowsDynamicBatching = true;
};

class IndexBuffer;
class MeshVertexFormat;

// The device buffers of a mesh: one index buffer, one vertex buffer per
// stream that has channels, and the vertex format of the uploaded layout.
// The buffers belong to the mesh: they are freed only through the mesh
// (FreeIndexBuffer, FreeVertexBuffer, FreeBuffers), never by the last
// release of a reader's reference, which frees the record alone. Readers
// (render nodes, the render thread) take a reference and only read.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    static SharedMeshRenderingData* Create();
    // A new record (count 1) holding the same buffer handles, strides, index
    // byte count and format; the buffers are then named by both, and the old
    // holder only reads them. Null when memory ran out.
    SharedMeshRenderingData* Clone() const;

    // Each free goes through GfxDevice::FreeBuffer of the global device and
    // clears the handle (and the stride, or the byte count).
    void CreateIndexBuffer();
    void FreeIndexBuffer();
    void FreeVertexBuffer(int stream);
    // The index buffer, the four streams, and the format reference cleared.
    void FreeBuffers();

    IndexBuffer* m_IndexBuffer = nullptr;
    GfxVertexStream m_Streams[kMaxVertexStreams] = {};
    MeshVertexFormat* m_VertexFormat = nullptr;
    // Bytes of index data the last upload gave the index buffer; draws
    // whose range leaves it are skipped.
    uint32_t m_IndexByteCount = 0;
};
