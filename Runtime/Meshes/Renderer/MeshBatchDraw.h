#pragma once

// The mesh renderer's batch draw callback: draws a run of mesh render nodes
// that use one material pass with as few device calls as possible. Runs of
// one static batch become one multi-range draw from the static batch's
// buffers, runs of small meshes one dynamic batch (vertices transformed on
// the CPU into a dynamic-VBO chunk), and everything else is drawn node by
// node through the node's own callback. The runs are those of
// PlanMeshBatchRuns (DynamicBatching.h).
//
// A mesh node's customData is the MeshRenderingData its fill made
// (MeshRenderingData.h); the device buffers come from its GetDrawBuffers
// (no upload). Nodes of other renderer types, nodes without a payload and
// meshes without buffers for the pass's channels are drawn through their
// own callback.
//
// Main thread (the thread that draws with the device).

struct BatchRunRecord;
struct RenderNode;
struct ShaderChannelBindings;

// Draws the run's entries in order with the pass's channel bindings on the
// global device; dynamic batching only when the run allows it. Each entry's
// subset names the submesh drawn (clamped to the mesh's last submesh).
void DrawMeshNodesBatched(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings);
