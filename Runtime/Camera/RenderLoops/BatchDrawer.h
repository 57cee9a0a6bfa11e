#pragma once

// BatchDrawer: how every render loop that draws render nodes with material
// passes (forward, deferred, depth, replacement, shadow-caster and
// motion-vector passes) hands its draws to the device. The loop makes a pass
// current through the drawer, then adds (node, subset) entries in draw order.
// Consecutive entries whose nodes are batchable and share the same pair of
// draw callbacks are queued as a run and drawn by one call of the nodes'
// batch callback (which may merge their geometry); everything else is drawn
// at once through the node's own draw callback. A queued entry is drawn by
// Flush, by the next entry that cannot join the run, or by a change of a
// per-draw value.
//
// Per-draw values: the per-object trackers (PerObjectRenderState.h) write
// every change both to the device's built-in value and to the drawer's
// per-draw sheet (SetPerDrawVector and friends); a change first flushes the
// queued run, so the queued draws keep the values they were queued with.
// The sheet is uploaded over the current programs once before the next draw
// (CommitPerDrawValues) and then emptied.
//
// Callers flush before they make another pass current, so a run never
// crosses a pass change. A pass that fails to become current (no channel
// bindings) makes the drawer skip every entry until the next pass set-up.
//
// A drawer is a stack object of one render loop and belongs to the thread
// that runs it; run entries and the sheet use temporary memory.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class GrabPassTextureCache;
class Shader;
class SharedMaterialData;
struct ShaderChannelBindings;
struct ShaderPassContext;
namespace Tintwork
{
class Pass;
}

class BatchDrawer
{
public:
    enum Flags : uint32_t
    {
        // Runs may form under the current pass: its channel bindings read
        // the Vertex channel.
        kFlagRunsAllowed = 1u << 0,
        // The caller forbade dynamic batching for the current pass.
        kFlagNoDynamicBatching = 1u << 1,
    };
    enum { kReservedRunEntries = 128 };

    // Draws through `device` (normally the global device, which the nodes'
    // callbacks draw with).
    explicit BatchDrawer(GfxDevice& device);
    // Releases the sheet and run arrays; queued entries are not drawn (the
    // caller flushes first).
    ~BatchDrawer();

    BatchDrawer(const BatchDrawer&) = delete;
    BatchDrawer& operator=(const BatchDrawer&) = delete;

    // Empty run, empty sheet, no pass. Entries index `nodes` (a node queue's
    // node array). dynamicBatching: whether runs may merge geometry.
    void Start(const RenderNode* nodes, bool dynamicBatching);

    // Makes a material pass current (the material's keywords OR-ed into the
    // context for the call, its sheet, the grab texture cache or none) and
    // keeps the channel bindings it returns. False when the pass did not
    // become current: entries are skipped until the next set-up. Callers
    // flush before they change the pass.
    bool ApplyPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                   Tintwork::Pass& pass, int passIndex, bool forbidDynamicBatching,
                   GrabPassTextureCache* grabCache);

    // Queues or draws one entry (see the file comment).
    void Add(uint32_t nodeIndex, uint32_t subsetIndex);
    // Draws the queued run, if any, and empties it.
    void Flush();

    // Draws one node with a pass made current for it alone, without touching
    // the current pass's bindings or the run: pending per-draw values go to
    // the device first; when the pass yields channel bindings the node's
    // world matrix is set and its alternate draw callback is called when
    // useAlternate is set and the node has one, else its draw callback.
    // Returns whether the pass yielded bindings.
    bool DrawNodeWithPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                          Tintwork::Pass& pass, int passIndex, GrabPassTextureCache* grabCache, uint32_t nodeIndex,
                          uint32_t subsetIndex, bool useAlternate);

    // Uploads the per-draw sheet over the current programs and empties it
    // (keeping its memory). Nothing happens while it is empty.
    void CommitPerDrawValues();

    // --- Per-draw values (the trackers) ---
    // Each writes the device's built-in value and the per-draw sheet; when
    // entries are queued and the value differs from the device's current
    // one, the run is flushed first.
    void SetPerDrawVector(BuiltinVectorParam param, const Vector4f& value);
    void SetPerDrawMatrix(BuiltinMatrixParam param, const Matrix4x4f& value);
    // A built-in texture slot (checked against the slot's declared
    // dimension, as the device's built-in texture writes are).
    void SetPerDrawTexture(BuiltinTextureParam param, GfxTextureId texture, int dimension);

    GfxDevice& GetDevice() const { return m_Device; }
    const ShaderPropertySheet& GetPerDrawProperties() const { return m_PerDrawProperties; }
    bool HasPendingPerDrawValues() const { return m_PerDrawProperties.GetPropertyCount() != 0; }
    bool HasQueuedEntries() const { return !m_Run.empty(); }
    size_t GetQueuedEntryCount() const { return m_Run.size(); }
    // Null while no pass is current or the last set-up failed.
    const ShaderChannelBindings* GetChannelBindings() const { return m_Channels; }
    uint32_t GetFlags() const { return m_Flags; }

private:
    void DrawRun();
    // Step 5 of Add: the node's world matrix, then its draw callback.
    void DrawSingle(uint32_t nodeIndex, uint32_t subsetIndex);

    GfxDevice& m_Device;
    ShaderPropertySheet m_PerDrawProperties;
    dynamic_array<BatchRunEntry> m_Run;
    const RenderNode* m_Nodes;
    RenderNodeDrawCallback m_DrawCallback;
    RenderNodeBatchDrawCallback m_BatchDrawCallback;
    const ShaderChannelBindings* m_Channels;
    uint32_t m_Flags;
    bool m_DynamicBatching;
};
