#pragma once

// Reading one vertex channel of a mesh's shared data from particle code: a
// pointer to vertex 0's components and the stream's stride, or null (stride
// 0) when the channel is absent, not stored in the format, has fewer
// components than asked or the vertex block is gone.

#include <cstdint>

#include "Runtime/Meshes/VertexData.h"

struct ParticleMeshChannel
{
    const uint8_t* pointer = nullptr;
    uint32_t stride = 0;
    uint32_t dimension = 0;
};

inline ParticleMeshChannel GetParticleMeshChannel(const VertexData& data, ShaderChannel channel,
                                                  VertexChannelFormat format, uint32_t minDimension)
{
    ParticleMeshChannel result;
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || !info.IsValid() || data.GetDataPtr() == nullptr ||
        GetChannelFormat(info) != format || info.dimension < minDimension || info.stream >= kMaxVertexStreams)
        return result;
    const StreamInfo& stream = data.GetStream(info.stream);
    result.pointer = data.GetDataPtr() + stream.offset + info.offset;
    result.stride = stream.stride;
    result.dimension = info.dimension;
    return result;
}
