/*
 * Sends mesh submeshes and mesh-less procedural vertices to the global graphics device. Mesh draws
 * share one path: DrawMeshWithMatrix swaps the model matrix around DrawMesh, which has the mesh
 * fill its buffers and hands them to DrawMeshBuffers, where the submesh's range is chosen, checked
 * against the index data and issued. A step that finds nothing to draw returns early, so the
 * device gets no draw call. The procedural functions go straight to the device and add to its draw
 * counters themselves.
 */
#include "Runtime/Meshes/MeshDraw.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawRange.h"
#include "Runtime/Meshes/MeshRenderingData.h"

namespace
{
// Either stage alone is enough. The answer reflects what is bound at the moment of the call, so
// the pass must be current before a range is chosen.
bool IsTessellating(GfxDevice& device)
{
    return device.HasBoundStage(kShaderStageHull) || device.HasBoundStage(kShaderStageDomain);
}

GfxDrawRange SubMeshRange(const SharedMeshData& payload, int subMesh, bool tessellating)
{
    const int count = static_cast<int>(payload.m_SubMeshes.size());
    // ClampSubMeshIndex returns 0 for an empty list, and element 0 would not exist, so the empty
    // case has to leave first.
    if (count == 0)
        return GfxDrawRange{};
    return GetSubMeshDrawRange(payload.m_SubMeshes[ClampSubMeshIndex(subMesh, count)], tessellating);
}

int DrawRange(GfxDevice& device, const MeshDrawBuffers& buffers, const GfxDrawRange& range,
              const ShaderChannelBindings& bindings)
{
    // Without an index buffer the size counts as 0, so a range with indices fails the check
    // whatever indexByteCount holds.
    if (!IsDrawRangeInsideIndexData(range, buffers.indexBuffer != nullptr ? buffers.indexByteCount : 0))
        return 0;
    device.DrawFromBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                           bindings);
    return 1;
}
}  // namespace

int DrawMeshBuffers(const MeshDrawBuffers& buffers, const Mesh& mesh, const ShaderChannelBindings& bindings,
                    int subMesh)
{
    if (!HasGfxDevice() || !mesh.HasSharedMeshData())
        return 0;
    GfxDevice& device = GetGfxDevice();
    const GfxDrawRange range = SubMeshRange(mesh.GetSharedMeshData(), subMesh, IsTessellating(device));
    return DrawRange(device, buffers, range, bindings);
}

int DrawMesh(const ShaderChannelBindings& bindings, Mesh& mesh, int subMesh, Mesh* additionalMesh)
{
    if (!mesh.HasSharedMeshData())
        return 0;
    MeshDrawBuffers buffers;
    if (!mesh.GetDrawBuffers(buffers, bindings.channelMask, additionalMesh))
        return 0;
    return DrawMeshBuffers(buffers, mesh, bindings, subMesh);
}

int DrawMeshImmediate(const ShaderChannelBindings& bindings, Mesh& mesh)
{
    return DrawMesh(bindings, mesh, 0, nullptr);
}

void DrawMeshWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMesh,
                        uint32_t transformType)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Held by value: a reference into the device would change with the next call and leave nothing
    // to restore.
    const Matrix4x4f saved = device.GetModelMatrix();
    device.SetModelMatrixAndFlags(matrix, transformType);
    // Only -1 means every submesh. Another negative index goes on to ClampSubMeshIndex, so -2 on
    // three submeshes draws submesh 2.
    if (subMesh == -1)
    {
        const int count = mesh.HasSharedMeshData() ? static_cast<int>(mesh.GetSubMeshCount()) : 0;
        for (int i = 0; i < count; ++i)
            DrawMesh(bindings, mesh, i, nullptr);
    }
    else
        DrawMesh(bindings, mesh, subMesh, nullptr);
    device.SetModelMatrix(saved);
}

void DrawMeshWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshWithMatrix(bindings, mesh, matrix, subMesh, 1);
}

bool MeshRenderingData::GetDrawBuffersAndRange(uint32_t requestedChannels, int subMesh, MeshDrawBuffers& out,
                                               GfxDrawRange& outRange) const
{
    // Reset before anything can fail, so a false return never leaves the caller with the range of
    // an earlier call.
    outRange = GfxDrawRange{};
    if (!GetDrawBuffers(requestedChannels, out))
        return false;
    // Without a device the answer is "not tessellating", which gives a quad submesh its converted
    // triangle range.
    const bool tessellating = HasGfxDevice() && IsTessellating(GetGfxDevice());
    outRange = SubMeshRange(*payload, subMesh, tessellating);
    return true;
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Checked before the device, so the error is logged even when there is none. A single instance
    // passes without instancing support.
    if (instanceCount > 1 && !GetGraphicsCapabilities().hasInstancing)
    {
        LogFormat(kLogModeError, 0, "Can't do instanced Graphics.DrawProcedural");
        return;
    }
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::DrawCounters& draws = device.GetStats().GetDrawCounters();
    // Both factors are cast first so the product is unsigned. 3 vertices in 4 instances add 12 to
    // the primitive and vertex counters, whatever the topology.
    const uint32_t vertices = static_cast<uint32_t>(vertexCount) * static_cast<uint32_t>(instanceCount);
    draws.calls += 1;
    draws.ranges += 1;
    draws.primitives += vertices;
    draws.primitivesTotal += vertices;
    draws.vertices += vertices;
}

void DrawProceduralIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t argumentOffset)
{
    const GfxDeviceCaps& caps = GetGraphicsCapabilities();
    if (!caps.hasInstancing || !caps.hasIndirectDraw)
    {
        LogFormat(kLogModeError, 0, "Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentBuffer == 0)
    {
        LogFormat(kLogModeError, 0, "Graphics.DrawProcedural with invalid buffer");
        return;
    }
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argumentBuffer, argumentOffset);
    GfxDeviceStats::DrawCounters& draws = device.GetStats().GetDrawCounters();
    draws.calls += 1;
    draws.ranges += 1;
    // The real counts sit in the argument buffer and are not read back here, so the counters take
    // a nominal 1.
    draws.primitives += 1;
    draws.primitivesTotal += 1;
    draws.vertices += 1;
}
