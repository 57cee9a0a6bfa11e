#pragma once

// Drawing a run of mesh render nodes that use one material pass with as few
// device calls as possible: runs of one static batch become one multi-range
// draw from the static batch's buffers, runs of small meshes one dynamic
// batch (vertices transformed on the CPU into a dynamic-VBO chunk), and
// everything else is drawn node by node through the node's own callback.
// The runs are those of PlanMeshBatchRuns (DynamicBatching.h).
//
// What a mesh node holds is the mesh renderer's record below; the device
// buffers a mesh draws from come from the layer that uploads meshes, through
// the services it installs (SetMeshDrawBufferServices). While none are
// installed no mesh has buffers, so every node is drawn through its own
// callback.
//
// Main thread (the thread that draws with the device).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class IndexBuffer;
class SharedMeshData;
class VertexDeclaration;
struct RenderNode;
struct ShaderChannelBindings;

// The mesh renderer's record of a node (RenderNode::customData of nodes of
// RendererType kRendererMesh).
struct MeshRenderNodeData
{
    // The payload the node draws; null: none.
    SharedMeshData* meshData;
    // An extra vertex stream or skin record; null when the mesh has none.
    const void* secondStream;
    uint32_t extraValue;
};

// A mesh's device buffers for a set of requested channels.
struct MeshDrawBuffers
{
    enum { kMaxStreams = 4 };
    GfxVertexStream streams[kMaxStreams];
    int streamCount;
    IndexBuffer* indexBuffer;
    VertexDeclaration* declaration;
    // The mesh's channels among the requested ones.
    uint32_t availableChannels;
};

struct MeshDrawBufferServices
{
    // False when the mesh has no buffers for these channels.
    bool (*getDrawBuffers)(const SharedMeshData& mesh, uint32_t requestedChannels, MeshDrawBuffers& out);
};

// Installs the services (null uninstalls); returns the previous ones.
const MeshDrawBufferServices* SetMeshDrawBufferServices(const MeshDrawBufferServices* services);

// One item of a run: the node and the submesh it draws (clamped to the
// mesh's last submesh).
struct MeshBatchDrawItem
{
    int32_t nodeIndex;
    int32_t subMeshIndex;
};

// Draws the items in order with the pass's channel bindings on the global
// device. Dynamic batching only when allowDynamicBatching is set.
void DrawMeshNodesBatched(const RenderNode* nodes, const MeshBatchDrawItem* items, int count,
                          bool allowDynamicBatching, const ShaderChannelBindings& bindings);
