/*
 * Decides which consecutive draws can be merged, and writes a mesh's transformed vertices into a
 * merged batch. PlanMeshBatchRuns walks the items greedily, asking CanDynamicBatch about a mesh's
 * size and SameBatchedChannelFormats about its layout, and reports runs without drawing anything.
 * TransformVerticesForBatch, registered through InstallDynamicBatchVertexWriter, turns a mesh's
 * channels into arguments for TransformBatchVertices. It and ComputeBatchVertexLayout both start
 * from GetBatchSourceLayout, so a change to the written channels has to keep the two in step.
 */
#include "Runtime/Meshes/DynamicBatching.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/DynamicBatch.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/TransformBatchVertices.h"

#include <bit>
#include <cstring>

uint32_t GetBatchChannelMask(uint32_t channelMask)
{
    const uint32_t block = channelMask & 0x7Cu;
    // An empty block must leave here: countr_zero would give 32, and shifting a 32-bit value by 32
    // is undefined.
    if (block == 0)
        return channelMask;
    const int lowest = std::countr_zero(block);
    const int highest = 31 - std::countl_zero(block);
    // For 0x45 the block is 0x44, so lowest is 2 and highest is 6: 0x7F without 0x03 gives 0x7C,
    // and the result is 0x7D.
    const uint32_t filled = ((1u << (highest + 1)) - 1u) & ~((1u << lowest) - 1u);
    return channelMask | filled;
}

bool CanDynamicBatch(const SharedMeshData& meshData, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxMeshVertices || meshData.m_VertexData.GetDataPtr() == nullptr)
        return false;
    // The product counts the bits of the mask, even for channels the mesh lacks: 180 vertices with
    // five bits give 900 and pass, 200 give 1,000 and fail.
    if ((uint64_t)vertexCount * (uint64_t)std::popcount(channelMask) > kDynamicBatchMaxVertexChannels)
        return false;
    return meshData.m_AllowsDynamicBatching;
}

namespace
{
// Where the writer finds a mesh's channels: normal and tangent offsets in
// the position's vertex (-1: not written from the mesh), the colour and
// texture-coordinate block.
struct BatchSourceLayout
{
    int normalOffset = -1;
    int tangentOffset = -1;
    int firstCopyChannel = -1;
    uint32_t copyBytes = 0;
};

BatchSourceLayout GetBatchSourceLayout(const VertexData& vertexData, uint32_t channelMask)
{
    BatchSourceLayout source;
    const ChannelInfo& position = vertexData.GetChannel(kShaderChannelVertex);
    // Offsets are relative to the position because the writer hands over one pointer and one
    // stride for position, normal and tangent together. A channel in another stream can't be
    // reached that way, so it yields -1 like one absent from the mask or the mesh.
    auto offsetInVertex = [&](ShaderChannel channel) {
        const ChannelInfo& info = vertexData.GetChannel(channel);
        if ((channelMask & ShaderChannelMask(channel)) == 0 || !info.IsValid() || info.stream != position.stream)
            return -1;
        return (int)info.offset - (int)position.offset;
    };
    source.normalOffset = offsetInVertex(kShaderChannelNormal);
    source.tangentOffset = offsetInVertex(kShaderChannelTangent);
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = vertexData.GetChannels()[channel];
        if ((channelMask & (1u << channel)) == 0 || !info.IsValid())
            continue;
        if (source.firstCopyChannel < 0)
            source.firstCopyChannel = channel;
        // The block is described by its first channel and this byte total alone, so the channels
        // found have to lie back to back in the source vertex. A four-byte colour followed by a
        // two-float uv gives 12.
        source.copyBytes += GetChannelSize(info);
    }
    return source;
}
}  // namespace

// The order of the steps below is the byte order of the batch vertex, so it has to follow the
// order in which TransformBatchVertices writes.
uint32_t ComputeBatchVertexLayout(const VertexData& vertexData, uint32_t channelMask, uint32_t transformFlags,
                                  VertexChannelLayout& layout)
{
    layout = VertexChannelLayout();
    const BatchSourceLayout source = GetBatchSourceLayout(vertexData, channelMask);
    const uint8_t kFloatFormat = static_cast<uint8_t>(VertexChannelFormat::Float);
    uint32_t offset = 0;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kFloatFormat, 3};
    offset += 12;
    if (source.normalOffset >= 0 || (transformFlags & kTransformBatchDefaultNormal) != 0)
    {
        layout.channels[kShaderChannelNormal] = ChannelInfo{0, (uint8_t)offset, kFloatFormat, 3};
        offset += 12;
    }
    // Generated colour and uv0 go in front of the copied block. With all four default flags and
    // only uv1 copied, colour lands at 24, uv0 at 28, uv1 at 36 and the tangent at 44, for a
    // stride of 60.
    if ((transformFlags & kTransformBatchDefaultColor) != 0)
    {
        layout.channels[kShaderChannelColor] =
            ChannelInfo{0, (uint8_t)offset, static_cast<uint8_t>(VertexChannelFormat::Color), 4};
        offset += 4;
    }
    if ((transformFlags & kTransformBatchDefaultUV) != 0)
    {
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, (uint8_t)offset, kFloatFormat, 2};
        offset += 8;
    }
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3 && source.firstCopyChannel >= 0; ++channel)
    {
        const ChannelInfo& info = vertexData.GetChannels()[channel];
        if ((channelMask & (1u << channel)) == 0 || !info.IsValid())
            continue;
        // Format and dimension are taken over from the mesh because the block is copied as it is;
        // only the stream and the offset change.
        layout.channels[channel] = ChannelInfo{0, (uint8_t)offset, info.format, info.dimension};
        offset += GetChannelSize(info);
    }
    if (source.tangentOffset >= 0 || (transformFlags & kTransformBatchDefaultTangent) != 0)
    {
        layout.channels[kShaderChannelTangent] = ChannelInfo{0, (uint8_t)offset, kFloatFormat, 4};
        offset += 16;
    }
    return offset;
}

uint8_t* TransformVerticesForBatch(uint8_t* out, const Matrix4x4f& transform, const VertexData& vertexData,
                                   uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                   uint32_t transformFlags)
{
    VertexData& data = const_cast<VertexData&>(vertexData);
    // The sum is taken in 64 bits so that a large firstVertex can't wrap past the check. Returning
    // `out` unmoved tells the caller that no bytes were written.
    if (vertexCount == 0 || (uint64_t)firstVertex + vertexCount > vertexData.GetVertexCount())
        return out;
    const uint8_t* position = data.GetChannelPointer(kShaderChannelVertex, firstVertex);
    if (position == nullptr)
        return out;
    const uint32_t stride = vertexData.GetChannelStride(kShaderChannelVertex);
    const BatchSourceLayout source = GetBatchSourceLayout(vertexData, channelMask);
    const uint8_t* copySource = nullptr;
    uint32_t copyStride = 0;
    if (source.firstCopyChannel >= 0)
    {
        // The copied block has its own pointer and stride, so unlike normal and tangent it may
        // live in another stream than the position.
        copySource = data.GetChannelPointer((ShaderChannel)source.firstCopyChannel, firstVertex);
        copyStride = vertexData.GetChannelStride((ShaderChannel)source.firstCopyChannel);
    }
    return TransformBatchVertices(out, transform, vertexCount, position, source.normalOffset, source.tangentOffset,
                                  stride, copySource, MakeTransformBatchCopyDesc(source.copyBytes, copyStride),
                                  transformFlags);
}

namespace
{
// Reserves room for joining strips: strips of 4 and 5 indices count 5 + 8 = 13. It is an upper
// bound, as the extra index that keeps the winding is not needed after an even count.
uint32_t RunningIndexCount(const MeshBatchItem& item, bool first)
{
    if (item.topology != kPrimitiveTriangleStrip)
        return item.indexCount;
    return item.indexCount + (first ? 1u : 3u);
}

// The colour and texture-coordinate channels of the batch mask have the
// same format and dimension in both meshes.
bool SameBatchedChannelFormats(const SharedMeshData& a, const SharedMeshData& b, uint32_t batchMask)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((batchMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& ca = a.m_VertexData.GetChannels()[channel];
        const ChannelInfo& cb = b.m_VertexData.GetChannels()[channel];
        if (ca.format != cb.format || ca.dimension != cb.dimension)
            return false;
    }
    return true;
}
}  // namespace

// Each pass of the outer loop writes one run and advances by its count, which is at least 1, so
// outRuns needs room for `count` entries.
int PlanMeshBatchRuns(const MeshBatchItem* items, int count, uint32_t batchMask, bool allowDynamicBatching,
                      MeshBatchRun* outRuns)
{
    int runCount = 0;
    int i = 0;
    while (i < count)
    {
        const MeshBatchItem& first = items[i];
        MeshBatchRun run = {kMeshBatchRunSingle, i, 1, first.vertexCount, RunningIndexCount(first, true)};
        if (first.meshData != nullptr && first.vertexBuffer != nullptr && first.staticBatchID != 0)
        {
            // A run of the same static batch.
            int end = i + 1;
            while (end < count)
            {
                const MeshBatchItem& next = items[end];
                const uint64_t indices = (uint64_t)run.indexTotal + RunningIndexCount(next, false);
                // The index limit only stops further items from joining; the first item is taken
                // whatever its size, and a static run of one keeps its static kind.
                if (next.staticBatchID != first.staticBatchID || next.meshData != first.meshData ||
                    next.topology != first.topology || next.vertexBuffer != first.vertexBuffer ||
                    next.availableChannels != first.availableChannels || indices > kStaticBatchMaxIndices)
                    break;
                run.indexTotal = (uint32_t)indices;
                run.vertexTotal += next.vertexCount;
                ++end;
            }
            run.kind = kMeshBatchRunStatic;
            run.count = end - i;
        }
        else if (first.meshData != nullptr && first.vertexBuffer != nullptr && !first.hasSecondStream &&
                 first.topology != kPrimitiveLineStrip && run.indexTotal < kDynamicBatchMaxIndices &&
                 allowDynamicBatching && !first.mirrored &&
                 CanDynamicBatch(*first.meshData, batchMask, first.vertexCount))
        {
            const uint32_t channels = first.availableChannels & batchMask;
            int end = i + 1;
            while (end < count)
            {
                const MeshBatchItem& next = items[end];
                const uint64_t vertices = (uint64_t)run.vertexTotal + next.vertexCount;
                const uint64_t indices = (uint64_t)run.indexTotal + RunningIndexCount(next, false);
                // The null test on meshData has to come before the calls that dereference it. The
                // limits differ at the edge: 65,536 vertices already end the run, while exactly
                // 32,000 indices still fit.
                if (next.mirrored || next.meshData == nullptr || next.staticBatchID != 0 || next.hasSecondStream ||
                    next.topology != first.topology || !CanDynamicBatch(*next.meshData, batchMask, next.vertexCount) ||
                    vertices >= kDynamicBatchMaxVertices || indices > kDynamicBatchMaxIndices ||
                    next.vertexBuffer == nullptr ||
                    !SameBatchedChannelFormats(*first.meshData, *next.meshData, batchMask) ||
                    (next.availableChannels & batchMask) != channels)
                    break;
                run.vertexTotal = (uint32_t)vertices;
                run.indexTotal = (uint32_t)indices;
                ++end;
            }
            run.count = end - i;
            // A lone candidate gains nothing from merging, so it goes back to the single kind; its
            // totals stay filled in.
            run.kind = run.count > 1 ? kMeshBatchRunDynamic : kMeshBatchRunSingle;
        }
        outRuns[runCount++] = run;
        i += run.count;
    }
    return runCount;
}

void InstallDynamicBatchVertexWriter()
{
    // The previous writer that the call returns is dropped, so this suits a lasting installation;
    // scoped users keep it and put it back.
    SetDynamicBatchVertexWriter(&TransformVerticesForBatch);
}
