#pragma once

// What a draw needs of a mesh's device buffers: MeshDrawBuffers, filled per
// draw by Mesh::GetDrawBuffers (which uploads a dirty mesh first) or, from
// the references a render node holds, by MeshRenderingData::GetDrawBuffers
// (no upload: any thread that holds the node). Both append the mesh's own
// streams, the streams of an additional mesh (a renderer's additional vertex
// streams) and the device's default streams for requested channels the
// meshes lack, and take the vertex declaration of that request from the
// mesh's vertex format.
//
// MeshRenderingData is the per-node record of a mesh renderer: counted
// references to the payloads and rendering data of the mesh and its
// additional mesh, the renderer's instance ID and two optional shared
// buffers (a replacement for stream 0 with deformed vertices, and a second
// buffer). Init takes one reference on each; Release drops them (payloads
// and rendering data under VertexData, the buffers under Geometry).

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class IndexBuffer;
class Mesh;
class SharedGfxBuffer;
class SharedMeshData;
class SharedMeshRenderingData;
class VertexDeclaration;

struct MeshDrawBuffers
{
    // The mesh's own streams, an additional mesh's and the default streams
    // together never exceed this; streams past it are not appended (the
    // declaration's channels in them are then not read).
    enum { kMaxStreams = 4 };

    IndexBuffer* indexBuffer = nullptr;
    // Bytes of index data the index buffer holds.
    uint32_t indexByteCount = 0;
    int streamCount = 0;
    GfxVertexStream streams[kMaxStreams] = {};
    VertexDeclaration* declaration = nullptr;

    void Clear() { *this = MeshDrawBuffers(); }
};

// Fills the record from one payload and its rendering data, with an
// optional additional pair and an optional replacement for stream 0. True
// when an index buffer or at least one stream was found; false (record
// cleared) when the rendering data has no vertex format or the payload no
// vertices.
bool FillMeshDrawBuffers(const SharedMeshData* payload, const SharedMeshRenderingData* renderingData,
                         const SharedMeshData* additionalPayload,
                         const SharedMeshRenderingData* additionalRenderingData, uint32_t requestedChannels,
                         VertexBuffer* stream0Replacement, MeshDrawBuffers& out);

struct MeshRenderingData
{
    SharedMeshData* payload = nullptr;
    SharedMeshData* additionalPayload = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    InstanceID rendererInstanceID = kInstanceIDNone;
    SharedGfxBuffer* stream0Replacement = nullptr;
    SharedGfxBuffer* secondBuffer = nullptr;

    // Takes one reference on the mesh's payload and rendering data, on the
    // additional mesh's (when given) and on each buffer given. Safe on job
    // threads: it only reads the meshes' references and counts them.
    void Init(Mesh& mesh, Mesh* additionalMesh, InstanceID renderer, SharedGfxBuffer* replacement,
              SharedGfxBuffer* second);
    // Drops every reference and clears the fields. Any thread.
    void Release();

    // The draw buffers from the references held (no upload).
    bool GetDrawBuffers(uint32_t requestedChannels, MeshDrawBuffers& out) const;
    // The same and the draw range of the submesh, its index clamped to the
    // last submesh (0 when there are none), converted as the bound hull or
    // domain stage asks (GfxDevice::HasBoundStage of the global device).
    bool GetDrawBuffersAndRange(uint32_t requestedChannels, int subMesh, MeshDrawBuffers& out,
                                GfxDrawRange& outRange) const;
};
