// VertexData: the vertex store of a mesh, with the rest of the vertex-layout
// vocabulary every module that builds vertices for the device shares (the
// shader channels and ChannelInfo records themselves are the device's, in
// ShaderChannels.h).
//
// A store holds up to eight shader channels (position, normal, colour, four
// texture coordinates, tangent), each with its own component format and
// dimension, packed into up to four streams inside one data block:
// - inside a stream, its channels are packed in channel order from offset 0;
// - a stream starts at the running size of the streams before it, rounded up
//   to 16; empty streams take no room;
// - dataSize ends at the last stream (a read may keep a larger stored size);
// - the block is 32-byte aligned, 16 bytes longer than dataSize and
//   zero-filled, under the VertexData memory label, so that vector loads at
//   the end of a stream stay inside it.
//
// The eight ChannelInfo entries (GetChannelLayout) are the key under which
// the device shares vertex declarations.
//
// A store belongs to one thread at a time; nothing here locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/ShaderChannels.h"

constexpr int kMaxVertexStreams = 4;
constexpr uint32_t kShaderChannelsAll = 0xFFu;

// Bit i of a channel mask is channel i.
constexpr uint32_t ShaderChannelMask(ShaderChannel channel)
{
    return 1u << static_cast<int32_t>(channel);
}

enum class VertexChannelFormat : uint8_t
{
    Float = 0,    // 32-bit float
    Float16 = 1,  // 16-bit float
    Color = 2,    // unsigned normalized byte (0..255 = 0..1)
    Byte = 3,     // signed normalized byte (value / 127)
    Raw32 = 4,    // 4-byte value, only ever copied, never converted or byte-swapped
};

constexpr int kVertexChannelFormatCount = 5;

// Bytes per component: Float 4, Float16 2, Color 1, Byte 1, Raw32 4; 0 for a
// value outside the table.
uint32_t GetVertexFormatSize(VertexChannelFormat format);

// A ChannelInfo's format byte as a format, and the bytes the channel takes
// in one vertex (component size times dimension; 0 for an unknown format).
inline VertexChannelFormat GetChannelFormat(const ChannelInfo& channel)
{
    return static_cast<VertexChannelFormat>(channel.format);
}
uint32_t GetChannelSize(const ChannelInfo& channel);

// One channel's format and dimension (components; 0 = absent).
struct ChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};

// Position and normal Float x3, colour Color x4, texture coordinates Float x2,
// tangent Float x4.
extern const ChannelFormat DefaultVertexChannelFormats[kShaderChannelCount];

struct StreamInfo
{
    uint32_t channelMask;  // channels stored in this stream
    uint32_t offset;       // of the stream's first vertex inside the data block
    uint8_t stride;        // bytes per vertex; at most 255

    bool operator==(const StreamInfo& other) const
    {
        return channelMask == other.channelMask && offset == other.offset && stride == other.stride;
    }
    bool operator!=(const StreamInfo& other) const { return !(*this == other); }
};

// Packs the channels of the mask in channel order with the given formats;
// writes each channel's offset to offsets[channel] when offsets is not null;
// returns the total stride.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormat* formats, uint8_t* offsets);

// For each channel of the mask, in order: stream 0, the running offset, its
// format and dimension; returns the stride. Entries of other channels are
// not written.
uint32_t BuildChannelLayoutFromMask(uint32_t channelMask, const ChannelFormat* formats, ChannelInfo* channels);
// The same for maskA | maskB; a channel takes its format from formatsA when
// it is in maskA, else from formatsB.
uint32_t BuildChannelLayoutFromMaskMixed(uint32_t maskA, const ChannelFormat* formatsA, uint32_t maskB,
                                         const ChannelFormat* formatsB, ChannelInfo* channels);

// Converts vertexCount vertices of the channels of the mask present in both
// layouts from source to destination bytes. Same formats are copied
// (min(source, destination) components); otherwise only Float16, Color and
// Byte to Float and Float to Color and Byte exist. Destination components
// past the source's are 0, except component 3 of the Vertex channel, which is
// 1 in the destination's format. Any other pair logs "Unsupported conversion
// of vertex formats" and leaves that channel unwritten. Both blocks must hold
// their layouts for vertexCount vertices.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                           const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                           const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                           uint8_t* destinationData);

class VertexData
{
public:
    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    static const char* GetTypeString() { return "VertexData"; }
    static constexpr bool kMightContainPPtr = false;
    // m_CurrentChannels, m_VertexCount, m_Channels (always eight entries
    // written), m_DataSize (typeless). Reading accepts 0, 6 or 8 stored
    // entries and checks the block against its layout; a block that fails is
    // logged and read as an empty store. Instantiated for every transfer
    // function.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // No channels, no streams, no data, counts 0, simple layout.
    void Clear();
    void FreeData();

    // Recomputes channels and streams for vertexCount vertices: the channels
    // are setChannels plus the current ones not in removeChannels; stream s
    // holds those in streamMasks[s]; channels of setChannels take formats[c]
    // (the defaults when formats is null), the others keep theirs. Does not
    // touch the data. False (after logging, the store unchanged) when the
    // layout cannot be stored: a format outside the table, a stride above
    // 255 or a block of 2 GiB or more.
    bool ComputeLayout(uint32_t vertexCount, uint32_t setChannels, uint32_t removeChannels,
                       const uint32_t* streamMasks, const ChannelFormat* formats);

    // The new layout plus its data: the same layout reallocates in place
    // (keeping the bytes that stay, zeroing what is new), vertexCount 0 frees
    // the block, anything else converts the channels both layouts have. False
    // (after logging, the store unchanged) when the layout cannot be stored
    // or the block cannot be allocated.
    bool Resize(uint32_t vertexCount, uint32_t setChannels, uint32_t removeChannels, const uint32_t* streamMasks,
                const ChannelFormat* formats);

    // Makes this store a copy of the source's channels of the mask: the
    // source's vertex count, stream assignment and formats. False when the
    // block cannot be allocated.
    bool CopyWithChannels(const VertexData& source, uint32_t channelMask);

    // Describes caller-owned data as a store with one channel in stream 0
    // (stride = component size times dimension). The store never frees or
    // reallocates that data.
    // False (the store left empty) for a stride above 255.
    bool InitSingleChannelView(void* data, uint32_t vertexCount, ShaderChannel channel, VertexChannelFormat format,
                               uint8_t dimension);

    // Converts vertexCount vertices of the channels of the mask from source
    // to destination.
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                             VertexData& destination);

    // Every component byte of the channels of the mask, for count vertices
    // from firstVertex, becomes 0, except the Color channel's, which become
    // 0xFF. A range past the vertex count is cut to it.
    void SetDefaultChannelValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask);

    // Byte-reverses the Float (4-byte) and Float16 (2-byte) components of
    // every vertex; Color, Byte and Raw32 stay as they are.
    void SwapEndianness();

    void Swap(VertexData& other);

    // The eight format and dimension pairs and the four stream masks: inputs
    // for ComputeLayout when the current layout stays.
    void GetChannelFormats(ChannelFormat* formats) const;
    void GetStreamMasks(uint32_t* streamMasks) const;

    const ChannelInfo* GetChannels() const { return m_Channels; }
    // The eight entries as the device's layout key.
    VertexChannelLayout GetChannelLayout() const;
    const ChannelInfo& GetChannel(ShaderChannel channel) const { return m_Channels[channel]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(ShaderChannel channel) const { return (m_CurrentChannels & ShaderChannelMask(channel)) != 0; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetBytesPerVertex() const { return m_BytesPerVertex; }
    bool IsSimpleLayout() const { return m_SimpleLayout; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    bool OwnsData() const { return m_OwnsData; }
    // Where the channel's component of vertex 0 lies and the stream's
    // stride; null when the channel is absent or there is no block.
    uint8_t* GetChannelPointer(ShaderChannel channel, uint32_t vertex = 0);
    uint32_t GetChannelStride(ShaderChannel channel) const;

private:
    struct Layout;
    void SetLayout(const Layout& layout, uint32_t vertexCount);
    // What a read found, applied after the channel entries were read.
    bool ApplyStoredChannels(const ChannelInfo* entries, size_t count);
    // The stored byte count: allocates the block when it fits the layout;
    // otherwise logs and clears the store. Returns the buffer to read into
    // (null: skip the bytes).
    uint8_t* AcceptStoredData(int32_t byteCount, bool readFailed, bool layoutValid);
    bool AllocateData(uint32_t size);
    // Vertices of the current layout that lie inside the block.
    uint32_t GetVerticesInBlock() const;

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_BytesPerVertex;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    // Bytes of the block (without the 16 spare ones); what conversions and
    // byte swaps may touch.
    uint32_t m_BlockSize;
    bool m_SimpleLayout;
    bool m_OwnsData;
};

// Vertex, Normal and Tangent, where present, are Float, and the texture
// coordinates' bytes add up to a multiple of 4.
bool IsSimpleVertexLayout(const VertexData& vertexData);
