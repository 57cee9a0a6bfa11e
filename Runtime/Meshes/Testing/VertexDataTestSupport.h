// Test support for vertex data: layouts by channel, typed reads and writes
// of one vertex's components, and stored vertex blocks built by hand in
// either byte order. Included by tests only.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Meshes/VertexData.h"

namespace vertextest
{
constexpr uint8_t kFloat = static_cast<uint8_t>(VertexChannelFormat::Float);
constexpr uint8_t kFloat16 = static_cast<uint8_t>(VertexChannelFormat::Float16);
constexpr uint8_t kColor = static_cast<uint8_t>(VertexChannelFormat::Color);
constexpr uint8_t kByte = static_cast<uint8_t>(VertexChannelFormat::Byte);
constexpr uint8_t kRaw32 = static_cast<uint8_t>(VertexChannelFormat::Raw32);

constexpr uint32_t Bit(ShaderChannel channel)
{
    return ShaderChannelMask(channel);
}

// One channel of a layout request: which channel, its stream, format and
// dimension.
struct ChannelRequest
{
    ShaderChannel channel;
    int stream;
    uint8_t format;
    uint8_t dimension;
};

// Formats, stream masks and the channel mask of a set of requests.
struct LayoutRequest
{
    ChannelFormat formats[kShaderChannelCount] = {};
    uint32_t streams[kMaxVertexStreams] = {0, 0, 0, 0};
    uint32_t mask = 0;

    LayoutRequest(std::initializer_list<ChannelRequest> channels)
    {
        for (const ChannelRequest& request : channels)
        {
            const int index = static_cast<int>(request.channel);
            formats[index].format = request.format;
            formats[index].dimension = request.dimension;
            streams[request.stream] |= 1u << index;
            mask |= 1u << index;
        }
    }
};

// A store resized to the request (every other channel removed).
inline bool ResizeTo(VertexData& data, uint32_t vertexCount, const LayoutRequest& request)
{
    return data.Resize(vertexCount, request.mask, kShaderChannelsAll, request.streams, request.formats);
}

// A channel record as four numbers, for comparisons that print well.
inline std::array<int, 4> ChannelBytes(const ChannelInfo& channel)
{
    return {channel.stream, channel.offset, channel.format, channel.dimension};
}

// The same eight channel records.
inline bool SameChannelLayout(const VertexData& a, const VertexData& b)
{
    return std::memcmp(a.GetChannels(), b.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount) == 0;
}

template<class T>
T LoadAt(const uint8_t* p, uint32_t component)
{
    T value;
    std::memcpy(&value, p + component * sizeof(T), sizeof(T));
    return value;
}

template<class T>
void StoreAt(uint8_t* p, uint32_t component, T value)
{
    std::memcpy(p + component * sizeof(T), &value, sizeof(T));
}

// A stored vertex block: the fields as a file holds them, with any number of
// channel entries.
struct StoredVertexBlock
{
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> entries;
    std::vector<uint8_t> data;
    // The stored byte count; -1 means data.size().
    int64_t storedSize = -1;
    // A value stored after the block, to see that the stream stays in step.
    int32_t trailer = 0x5A5A1234;

    std::vector<uint8_t> Bytes(bool bigEndian) const
    {
        std::vector<uint8_t> out;
        auto word = [&](uint32_t value) {
            for (int i = 0; i < 4; ++i)
            {
                const int shift = bigEndian ? (3 - i) * 8 : i * 8;
                out.push_back(static_cast<uint8_t>(value >> shift));
            }
        };
        word(currentChannels);
        word(vertexCount);
        word(static_cast<uint32_t>(entries.size()));
        for (const ChannelInfo& entry : entries)
        {
            out.push_back(entry.stream);
            out.push_back(entry.offset);
            out.push_back(entry.format);
            out.push_back(entry.dimension);
        }
        word(static_cast<uint32_t>(storedSize < 0 ? static_cast<int64_t>(data.size()) : storedSize));
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
        word(static_cast<uint32_t>(trailer));
        return out;
    }
};

// A vertex block followed by one more field, as a mesh stores it among its
// other fields.
struct VertexBlockHolder
{
    static const char* GetTypeString() { return "VertexBlockHolder"; }
    VertexData vertices;
    int32_t trailer = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "m_VertexData");
        transfer.Transfer(trailer, "m_Trailer");
    }
};
}  // namespace vertextest
