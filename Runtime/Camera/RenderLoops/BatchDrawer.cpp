/*
 * Draws render nodes in the order they are added, gathering neighbours that can share one batched
 * call into a run. After Start, the caller applies a pass, sets per-draw values and adds nodes; a
 * run is drawn when a value, a callback or an unbatchable node breaks it, or on Flush. ApplyPass
 * and Start do not draw a waiting run, so the caller must Flush before either and after the last
 * node. DrawNodeWithPass bypasses the run and activates its own pass.
 */
#include "Runtime/Camera/RenderLoops/BatchDrawer.h"

#include <cstring>

#include "Runtime/Camera/Culling/RenderNodeDrawUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Built-in names are made by combining the bits for the kind of value with the parameter's number,
// so no string is looked up.
FastPropertyName BuiltinVectorName(BuiltinVectorParam param)
{
    return FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinVectorBits | static_cast<uint32_t>(param)));
}

FastPropertyName BuiltinMatrixName(BuiltinMatrixParam param)
{
    return FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinMatrixBits | static_cast<uint32_t>(param)));
}

FastPropertyName BuiltinTextureName(BuiltinTextureParam param)
{
    return FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureBits | static_cast<uint32_t>(param)));
}
}  // namespace

BatchDrawer::BatchDrawer(GfxDevice& device)
    : m_Device(device),
      m_PerDrawProperties(kMemTempAlloc),
      m_Run(kMemTempAlloc),
      m_Nodes(nullptr),
      m_DrawCallback(nullptr),
      m_BatchDrawCallback(nullptr),
      m_Channels(nullptr),
      m_Flags(0),
      m_DynamicBatching(false)
{
    m_Run.reserve(kReservedRunEntries);
}

BatchDrawer::~BatchDrawer() = default;

// Any run still waiting is dropped undrawn. The node array is kept by pointer and must stay valid
// while nodes are added and drawn.
void BatchDrawer::Start(const RenderNode* nodes, bool dynamicBatching)
{
    m_Run.resize_uninitialized(0);
    m_PerDrawProperties.Clear(true);
    m_Nodes = nodes;
    m_DynamicBatching = dynamicBatching;
    m_DrawCallback = nullptr;
    m_BatchDrawCallback = nullptr;
    m_Channels = nullptr;
    m_Flags = 0;
}

// On false the channels are null, and Add ignores nodes until a later pass succeeds.
bool BatchDrawer::ApplyPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                            Tintwork::Pass& pass, int passIndex, bool forbidDynamicBatching,
                            GrabPassTextureCache* grabCache)
{
    m_Channels = material.ActivatePass(context, shader, pass, grabCache, nullptr);
    m_Flags = 0;
    // Runs are gathered only for passes that read the vertex channel; with other passes nodes are
    // drawn one at a time.
    if (m_Channels != nullptr && (m_Channels->channelMask & (1u << kShaderChannelVertex)) != 0)
        m_Flags |= kFlagRunsAllowed;
    // Runs are still gathered with this flag; it only clears dynamicBatching in the record handed
    // to the batch callback.
    if (forbidDynamicBatching)
        m_Flags |= kFlagNoDynamicBatching;
    return m_Channels != nullptr;
}

void BatchDrawer::Add(uint32_t nodeIndex, uint32_t subsetIndex)
{
    if (m_Channels == nullptr)
        return;
    // Uploading here cannot disturb a waiting run: a setter whose value differed has already
    // flushed it.
    if (HasPendingPerDrawValues())
        CommitPerDrawValues();

    const RenderNode& node = m_Nodes[nodeIndex];
    // DrawRun uses the first node's callbacks for the entire run, so all its nodes must share
    // them.
    if (node.drawCallback != m_DrawCallback || node.batchDrawCallback != m_BatchDrawCallback)
    {
        Flush();
        m_DrawCallback = node.drawCallback;
        m_BatchDrawCallback = node.batchDrawCallback;
    }

    if ((m_Flags & kFlagRunsAllowed) != 0 && (node.nodeFlags & kRenderNodeBatchable) != 0)
    {
        m_Run.push_back(BatchRunEntry{nodeIndex, subsetIndex});
        return;
    }
    // The waiting run goes first to keep the order: with A and B batchable and C not, adding C
    // draws A and B together, then C.
    Flush();
    DrawSingle(nodeIndex, subsetIndex);
}

void BatchDrawer::Flush()
{
    if (m_Run.empty())
        return;
    DrawRun();
    m_Run.resize_uninitialized(0);
}

void BatchDrawer::DrawRun()
{
    const BatchRunEntry& first = m_Run[0];
    const RenderNode& firstNode = m_Nodes[first.nodeIndex];
    if (m_Run.size() == 1 || firstNode.batchDrawCallback == nullptr)
    {
        // A run of one, or nodes that draw only one by one.
        for (const BatchRunEntry& entry : m_Run)
            DrawSingle(entry.nodeIndex, entry.subsetIndex);
        return;
    }
    // The record points into m_Run, which Flush empties afterwards, so the entries are valid only
    // during the callback. No world matrix is set on this path.
    BatchRunRecord record;
    record.entries = m_Run.data();
    record.count = static_cast<int>(m_Run.size());
    record.dynamicBatching = m_DynamicBatching && (m_Flags & kFlagNoDynamicBatching) == 0;
    firstNode.batchDrawCallback(m_Nodes, record, *m_Channels);
}

void BatchDrawer::DrawSingle(uint32_t nodeIndex, uint32_t subsetIndex)
{
    const RenderNode& node = m_Nodes[nodeIndex];
    // A node without a draw callback has nothing to draw.
    if (node.drawCallback == nullptr)
        return;
    SetDeviceWorldMatrix(m_Device, node, node.rendererData.transformType);
    node.drawCallback(m_Nodes, static_cast<int>(nodeIndex), *m_Channels, static_cast<int>(subsetIndex));
}

bool BatchDrawer::DrawNodeWithPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader,
                                   Tintwork::Pass& pass, int passIndex, GrabPassTextureCache* grabCache,
                                   uint32_t nodeIndex, uint32_t subsetIndex, bool useAlternate)
{
    const ShaderChannelBindings* bindings = material.ActivatePass(context, shader, pass, grabCache, nullptr);
    // Done before the null check, so values set for this node do not leak into a later draw when
    // the pass fails.
    if (HasPendingPerDrawValues())
        CommitPerDrawValues();
    if (bindings == nullptr)
        return false;
    const RenderNode& node = m_Nodes[nodeIndex];
    RenderNodeDrawCallback draw =
        useAlternate && node.alternateDrawCallback != nullptr ? node.alternateDrawCallback : node.drawCallback;
    // True means the pass was applied, even though this node has nothing to draw.
    if (draw == nullptr)
        return true;
    SetDeviceWorldMatrix(m_Device, node, node.rendererData.transformType);
    draw(m_Nodes, static_cast<int>(nodeIndex), *bindings, static_cast<int>(subsetIndex));
    return true;
}

void BatchDrawer::CommitPerDrawValues()
{
    if (!HasPendingPerDrawValues())
        return;
    m_PerDrawProperties.ComputeHash();
    m_Device.UploadProgramConstants(m_PerDrawProperties);
    m_PerDrawProperties.Clear(true);
}

void BatchDrawer::SetPerDrawVector(BuiltinVectorParam param, const Vector4f& value)
{
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    // The comparison and the flush must come before the new value is stored, because the gathered
    // nodes belong to the old one. Equal bytes keep the run together; 0.0 and -0.0 differ in bytes
    // and split it.
    if (!m_Run.empty() && std::memcmp(&builtins.GetVectorParam(param), &value, sizeof(Vector4f)) != 0)
        Flush();
    builtins.SetVectorParam(param, value);
    m_PerDrawProperties.SetVector(BuiltinVectorName(param), value);
}

void BatchDrawer::SetPerDrawMatrix(BuiltinMatrixParam param, const Matrix4x4f& value)
{
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    if (!m_Run.empty() && std::memcmp(&builtins.GetMatrixParam(param), &value, sizeof(Matrix4x4f)) != 0)
        Flush();
    builtins.SetMatrixParam(param, value);
    m_PerDrawProperties.SetMatrix(BuiltinMatrixName(param), value);
}

void BatchDrawer::SetPerDrawTexture(BuiltinTextureParam param, GfxTextureId texture, int dimension)
{
    BuiltinShaderParamValues& builtins = m_Device.GetBuiltinParamValues();
    // This refers to the live slot, so it still holds the old texture for the test below; a change
    // of either texture or dimension ends the run.
    BuiltinTextureSlot& slot = builtins.GetWritableTextureParam(param);
    if (!m_Run.empty() && (slot.textureId != texture || slot.dimension != dimension))
        Flush();
    const FastPropertyName name = BuiltinTextureName(param);
    SetTexturePropertyChecked(slot, texture, dimension, name);
    m_PerDrawProperties.SetTextureId(name, texture, dimension);
}
