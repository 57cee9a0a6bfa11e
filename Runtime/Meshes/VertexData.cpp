/*
 * Works out where each shader channel sits inside a set of interleaved streams, owns the one
 * memory block those streams share, and converts vertices from one layout to another. BuildLayout
 * fills a candidate Layout without touching the object, and SetLayout commits it. Resize and
 * CopyWithChannels bring old vertices along through ConvertVertexChannels, which works channel by
 * channel and picks one typed loop per format pair. m_DataSize tells what the layout needs and
 * m_BlockSize what the block holds, so code that walks vertices limits itself with
 * GetVerticesInBlock. Reading runs in a fixed order (mask and count, channel entries, byte count,
 * bytes) because each step is checked against the earlier ones.
 */
#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

// The device's ChannelInfo record as a stored struct: four UInt8 fields, each
// hidden in the editor. Only the vertex block stores it.
template<>
struct SerializeTraits<ChannelInfo>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "ChannelInfo"; }

    template<class TransferFunction>
    static void Transfer(ChannelInfo& data, TransferFunction& transfer)
    {
        // Nothing is checked while the fields are read; ApplyStoredChannels tests stream, format
        // and dimension before they are used.
        transfer.Transfer(data.stream, "stream", kHideInEditorMask);
        transfer.Transfer(data.offset, "offset", kHideInEditorMask);
        transfer.Transfer(data.format, "format", kHideInEditorMask);
        transfer.Transfer(data.dimension, "dimension", kHideInEditorMask);
    }
};

// Indexed by channel. BuildLayout falls back to this table when it gets null formats, and
// ApplyStoredChannels uses it when the stored entries name no channel. With all eight channels a
// vertex takes 12 + 12 + 4 + 4 * 8 + 16 = 76 bytes.
const ChannelFormat DefaultVertexChannelFormats[kShaderChannelCount] = {
    {static_cast<uint8_t>(VertexChannelFormat::Float), 3},  // Vertex
    {static_cast<uint8_t>(VertexChannelFormat::Float), 3},  // Normal
    {static_cast<uint8_t>(VertexChannelFormat::Color), 4},  // Color
    {static_cast<uint8_t>(VertexChannelFormat::Float), 2},  // TexCoord0
    {static_cast<uint8_t>(VertexChannelFormat::Float), 2},  // TexCoord1
    {static_cast<uint8_t>(VertexChannelFormat::Float), 2},  // TexCoord2
    {static_cast<uint8_t>(VertexChannelFormat::Float), 2},  // TexCoord3
    {static_cast<uint8_t>(VertexChannelFormat::Float), 4},  // Tangent
};

namespace
{
// Bytes per component, indexed by the numeric value of VertexChannelFormat, so the order must
// follow the enum.
constexpr uint32_t kVertexFormatSizes[kVertexChannelFormatCount] = {4, 2, 1, 1, 4};
// Alignment of the whole block. Streams inside it start at multiples of 16, so a later stream can
// count on 16 but not on 32.
constexpr size_t kVertexDataAlignment = 32;
// Allocated behind the vertices and left out of both m_DataSize and m_BlockSize.
constexpr uint32_t kVertexDataSpareBytes = 16;
// A block's size is stored as a signed 32-bit count; the spare bytes must
// still fit after it.
constexpr uint64_t kMaxVertexDataSize = 0x7FFFFFFFu - kVertexDataSpareBytes;
// Strides and channel offsets are stored in a uint8_t, so a larger vertex would wrap.
constexpr uint32_t kMaxStreamStride = 255;

// An unknown format counts as 0 bytes, which keeps a bad value from indexing past the table.
inline uint32_t FormatSize(uint8_t format)
{
    return format < kVertexChannelFormatCount ? kVertexFormatSizes[format] : 0;
}

// 200 becomes 208, while 208 stays 208. The 64-bit type keeps the rounding from wrapping near the
// 32-bit limit.
inline uint64_t AlignUp16(uint64_t value)
{
    return (value + 15u) & ~uint64_t(15u);
}

// Simple means that position, normal and tangent are Float where present and that the texture
// coordinates together take a multiple of 4 bytes. Two Float16 pairs (4 + 4 = 8 bytes) pass, a
// single Float16 triple (6 bytes) does not. Colour is not looked at.
bool IsSimpleChannelLayout(const ChannelInfo* channels)
{
    const int positional[] = {kShaderChannelVertex, kShaderChannelNormal,
                              kShaderChannelTangent};
    for (int channel : positional)
    {
        if (channels[channel].IsValid() && GetChannelFormat(channels[channel]) != VertexChannelFormat::Float)
            return false;
    }
    uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3;
         ++channel)
        texCoordBytes += GetChannelSize(channels[channel]);
    return (texCoordBytes & 3u) == 0;
}

// Takes the size without the spare bytes and adds them itself. Resize writes nothing into newly
// added channels, so they keep the contents this allocation starts with.
uint8_t* AllocateVertexBlock(uint32_t size)
{
    void* block = CallocLabeled(1, static_cast<size_t>(size) + kVertexDataSpareBytes, kVertexDataAlignment,
                                kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__);
    return static_cast<uint8_t*>(block);
}

// ---- Conversion ----

// Per format: the stored component type, its decoding to float, its
// encoding from float (for the pairs that exist) and the value 1.
template<VertexChannelFormat F>
struct FormatTraits;

template<>
struct FormatTraits<VertexChannelFormat::Float>
{
    typedef float Type;
    static float ToFloat(float v) { return v; }
    static float FromFloat(float v) { return v; }
};

template<>
struct FormatTraits<VertexChannelFormat::Float16>
{
    typedef uint16_t Type;
    // There is no FromFloat here, so ConvertFormat cannot be instantiated with Float16 as its
    // destination.
    static float ToFloat(uint16_t v) { return HalfToFloat(v); }
};

template<>
struct FormatTraits<VertexChannelFormat::Color>
{
    typedef uint8_t Type;
    static float ToFloat(uint8_t v) { return static_cast<float>(v) / 255.0f; }
    static uint8_t FromFloat(float v)
    {
        // Negative values and NaN give 0, values above 1 give 255; written
        // as selects (min and max instructions) rather than branches, which
        // mispredict on real colours.
        v = 0.0f < v ? v : 0.0f;
        // The select above has already turned NaN into 0, because 0 < NaN is false; swapping its
        // operands would let NaN reach the integer cast.
        v = 1.0f < v ? 1.0f : v;
        // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
        return static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
    }
};

template<>
struct FormatTraits<VertexChannelFormat::Byte>
{
    typedef int8_t Type;
    // 127 stands for 1, so a stored -128 decodes to about -1.008; FromFloat clamps such a value
    // back to -1.
    static float ToFloat(int8_t v) { return static_cast<float>(v) * (1.0f / 127.0f); }
    static int8_t FromFloat(float v)
    {
        // NaN gives 0; below -1 counts as -1, above 1 as 1 (127).
        v = v == v ? v : 0.0f;
        // Both clamps would pass NaN through, since comparisons with it are false, which is why it
        // is replaced first.
        v = v < -1.0f ? -1.0f : v;
        v = 1.0f < v ? 1.0f : v;
        // The cast alone truncates toward zero and would round negative values wrongly. For -1 the
        // sum is -126.5: floor gives -127, truncation would give -126.
        return static_cast<int8_t>(static_cast<int32_t>(std::floor(v * 127.0f + 0.5f)));
    }
};

// The bytes of 1 in each format (little-endian), for component 3 of the
// Vertex channel.
void WriteOne(VertexChannelFormat format, uint8_t* destination)
{
    switch (format)
    {
        case VertexChannelFormat::Float:
        {
            const float one = 1.0f;
            std::memcpy(destination, &one, 4);
            break;
        }
        case VertexChannelFormat::Float16:
        {
            const uint16_t one = 0x3C00;
            std::memcpy(destination, &one, 2);
            break;
        }
        case VertexChannelFormat::Color:
            destination[0] = 255;
            break;
        case VertexChannelFormat::Byte:
            destination[0] = 127;
            break;
        case VertexChannelFormat::Raw32:
        {
            // The integer 1, not the bit pattern of 1.0f.
            const uint32_t one = 1;
            std::memcpy(destination, &one, 4);
            break;
        }
    }
}

// One channel's path through both blocks. The pointers address component 0 of the first vertex,
// and the strides are in bytes and span the stream's whole interleaved vertex, not just this
// channel.
struct ChannelSpan
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint32_t sourceDimension;
    uint8_t* destination;
    uint32_t destinationStride;
    uint32_t destinationDimension;
    // Component 3 of the destination is 1 (Vertex channel).
    bool oneAtThree;
};

// Components from `from` up to the destination's dimension: 0, or 1 at
// component 3 of the Vertex channel.
inline void FillMissingComponents(const ChannelSpan& span, VertexChannelFormat format, uint32_t componentSize,
                                  uint32_t from, uint8_t* vertex)
{
    // Returning here also keeps the unsigned subtraction below from wrapping when the source has
    // more components than the destination.
    if (from >= span.destinationDimension)
        return;
    // Widening a position from three to four floats arrives with from = 3: bytes 12 to 15 are
    // zeroed, then overwritten with 1.0f. Other channels keep the 0.
    std::memset(vertex + from * componentSize, 0, (span.destinationDimension - from) * componentSize);
    // The test on from protects a component 3 that was copied from the source.
    if (span.oneAtThree && from <= 3 && span.destinationDimension > 3)
        WriteOne(format, vertex + 3 * componentSize);
}

// Copies raw bytes, so values of equal format pass without rounding and formats with no float
// decoding work too. Source and destination must not overlap, as memcpy requires.
void CopySameFormat(const ChannelSpan& span, VertexChannelFormat format, uint32_t vertexCount)
{
    const uint32_t componentSize = GetVertexFormatSize(format);
    // Surplus source components are dropped; surplus destination components are filled in after
    // each vertex is copied.
    const uint32_t common = std::min(span.sourceDimension, span.destinationDimension);
    const size_t bytes = static_cast<size_t>(common) * componentSize;
    const uint8_t* source = span.source;
    uint8_t* destination = span.destination;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        // Whole floats for 4, 8 and 12 bytes: the compiler turns these
        // fixed-size copies into plain loads and stores.
        switch (bytes)
        {
            case 4:
                std::memcpy(destination, source, 4);
                break;
            case 8:
                std::memcpy(destination, source, 8);
                break;
            case 12:
                std::memcpy(destination, source, 12);
                break;
            case 16:
                std::memcpy(destination, source, 16);
                break;
            default:
                std::memcpy(destination, source, bytes);
                break;
        }
        FillMissingComponents(span, format, componentSize, common, destination);
        source += span.sourceStride;
        destination += span.destinationStride;
    }
}

// Goes through float for each component: decode with the source's traits, encode with the
// destination's. The formats are template parameters, so the inner loop holds no switch on them.
template<VertexChannelFormat S, VertexChannelFormat D>
void ConvertFormat(const ChannelSpan& span, uint32_t vertexCount)
{
    typedef typename FormatTraits<S>::Type SourceType;
    typedef typename FormatTraits<D>::Type DestinationType;
    const uint32_t common = std::min(span.sourceDimension, span.destinationDimension);
    const uint8_t* source = span.source;
    uint8_t* destination = span.destination;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        for (uint32_t k = 0; k < common; ++k)
        {
            SourceType in;
            // Copied through a local because a channel may start at an offset that is not aligned
            // for its type, for instance behind a channel of one-byte components.
            std::memcpy(&in, source + k * sizeof(SourceType), sizeof(SourceType));
            const DestinationType out = FormatTraits<D>::FromFloat(FormatTraits<S>::ToFloat(in));
            std::memcpy(destination + k * sizeof(DestinationType), &out, sizeof(DestinationType));
        }
        // The fill uses the destination's format and component size, so the 1 at component 3 is
        // written already encoded.
        FillMissingComponents(span, D, sizeof(DestinationType), common, destination);
        source += span.sourceStride;
        destination += span.destinationStride;
    }
}

// False for a pair without a conversion.
bool ConvertChannel(const ChannelSpan& span, VertexChannelFormat sourceFormat, VertexChannelFormat destinationFormat,
                    uint32_t vertexCount)
{
    typedef VertexChannelFormat F;
    // Tested first, so that equal formats take the byte copy even where no float conversion exists
    // for them.
    if (sourceFormat == destinationFormat)
    {
        CopySameFormat(span, sourceFormat, vertexCount);
        return true;
    }
    // Each real conversion has Float on one side. A pair such as Color to Byte is not chained
    // through a temporary but refused.
    if (destinationFormat == F::Float)
    {
        switch (sourceFormat)
        {
            case F::Float16:
                ConvertFormat<F::Float16, F::Float>(span, vertexCount);
                return true;
            case F::Color:
                ConvertFormat<F::Color, F::Float>(span, vertexCount);
                return true;
            case F::Byte:
                ConvertFormat<F::Byte, F::Float>(span, vertexCount);
                return true;
            default:
                return false;
        }
    }
    if (sourceFormat == F::Float && destinationFormat == F::Color)
    {
        ConvertFormat<F::Float, F::Color>(span, vertexCount);
        return true;
    }
    if (sourceFormat == F::Float && destinationFormat == F::Byte)
    {
        ConvertFormat<F::Float, F::Byte>(span, vertexCount);
        return true;
    }
    // Float to Float16 also ends here, since its traits have no encoder.
    return false;
}
}  // namespace

uint32_t GetVertexFormatSize(VertexChannelFormat format)
{
    return FormatSize(static_cast<uint8_t>(format));
}

// Gives 0 for an absent channel (dimension 0) as well as for an unknown format. Three Float16
// components give 6.
uint32_t GetChannelSize(const ChannelInfo& channel)
{
    return FormatSize(channel.format) * channel.dimension;
}

// Packs the masked channels into a single stream in channel order and returns the stride. With the
// default formats and mask 0x9 (Vertex and TexCoord0) it writes offsets[0] = 0 and offsets[3] = 12
// and returns 20. Entries outside the mask are left as they were, and offsets may be null when
// only the stride is wanted.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const ChannelFormat* formats, uint8_t* offsets)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[channel] = static_cast<uint8_t>(stride);
        stride += FormatSize(formats[channel].format) * formats[channel].dimension;
    }
    return stride;
}

// Like ComputeChannelOffsets, but fills whole ChannelInfo records in stream 0 from two format
// tables. A channel in both masks takes its format from A. Channels in neither mask are not
// written, so the caller must have cleared them.
uint32_t BuildChannelLayoutFromMaskMixed(uint32_t maskA, const ChannelFormat* formatsA, uint32_t maskB,
                                         const ChannelFormat* formatsB, ChannelInfo* channels)
{
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const uint32_t bit = 1u << channel;
        if (((maskA | maskB) & bit) == 0)
            continue;
        const ChannelFormat& format = (maskA & bit) != 0 ? formatsA[channel] : formatsB[channel];
        ChannelInfo& info = channels[channel];
        info.stream = 0;
        info.offset = static_cast<uint8_t>(stride);
        info.format = format.format;
        info.dimension = format.dimension;
        stride += FormatSize(format.format) * format.dimension;
    }
    return stride;
}

uint32_t BuildChannelLayoutFromMask(uint32_t channelMask, const ChannelFormat* formats, ChannelInfo* channels)
{
    // With an empty second mask the second table is never read; it only has to be a valid
    // argument.
    return BuildChannelLayoutFromMaskMixed(channelMask, formats, 0, formats, channels);
}

// Neither block's size is known here: the caller must pass a vertexCount that both blocks can
// hold. The methods of VertexData get it from GetVerticesInBlock, or from the new count the block
// was allocated for.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                           const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                           const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                           uint8_t* destinationData)
{
    if (vertexCount == 0 || sourceData == nullptr || destinationData == nullptr)
        return;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[channel];
        const ChannelInfo& to = destinationChannels[channel];
        // A channel missing on either side is skipped, and the destination bytes keep their
        // contents.
        if (!from.IsValid() || !to.IsValid())
            continue;
        // The stored stream number indexes the array directly, so it must be below
        // kMaxVertexStreams; ApplyStoredChannels refuses larger ones on reading.
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destinationStreams[to.stream];
        ChannelSpan span;
        span.source = sourceData + fromStream.offset + from.offset;
        span.sourceStride = fromStream.stride;
        span.sourceDimension = from.dimension;
        span.destination = destinationData + toStream.offset + to.offset;
        span.destinationStride = toStream.stride;
        span.destinationDimension = to.dimension;
        // A position that gains a fourth component gets 1 there; a tangent or colour gets 0.
        span.oneAtThree = channel == kShaderChannelVertex;
        // An unsupported pair costs only that channel: the loop goes on with the others, and the
        // caller learns of it through the log alone.
        if (!ConvertChannel(span, GetChannelFormat(from), GetChannelFormat(to), vertexCount))
            LogFormat(kLogModeError, 0, "Unsupported conversion of vertex formats");
    }
}

// ---- VertexData ----

struct VertexData::Layout
{
    // These fields form a candidate kept apart from the object until SetLayout copies it, so a
    // refused layout or a failed allocation leaves the members as they were.
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    uint32_t currentChannels;
    // Sum of the strides of all streams, without the gaps between streams.
    uint32_t bytesPerVertex;
    // End of the last stream. It includes the gaps that align the streams, but neither rounding
    // after the last one nor the spare bytes.
    uint32_t dataSize;
};

namespace
{
// Anything but Ok means BuildLayout stopped midway: its output is then only partly filled and must
// not be committed.
enum class LayoutResult
{
    Ok,
    BadFormat,
    StrideTooLarge,
    TooLarge,
};

// The layout rules: channels packed in channel order inside each stream,
// each non-empty stream starting at the running size rounded up to 16. A
// channel in two stream masks goes to the first; a channel of dimension 0 is
// absent.
template<class LayoutType>
LayoutResult BuildLayout(const ChannelInfo* currentChannels, uint32_t currentMask, uint32_t vertexCount,
                         uint32_t setChannels, uint32_t removeChannels, const uint32_t* streamMasks,
                         const ChannelFormat* formats, LayoutType& out)
{
    if (formats == nullptr)
        formats = DefaultVertexChannelFormats;
    // Absent channels and unused streams must be all zero, because Resize and CopyWithChannels
    // compare the channel arrays byte by byte.
    std::memset(&out, 0, sizeof(out));
    // Setting wins over removing. With current 0x9, set 0x2 and remove 0xA, channel 3 goes,
    // channel 0 stays and channel 1 is added although it is also in the remove mask: the result is
    // 0x3.
    const uint32_t wanted = (setChannels | (currentMask & ~removeChannels)) & kShaderChannelsAll;
    // 64 bits wide, so that a 32-bit vertex count times a stride of up to 255 cannot wrap before
    // it is compared with the limit.
    uint64_t running = 0;
    uint32_t assigned = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Removing the channels already assigned gives a channel to the first stream that names
        // it. A wanted channel in no stream mask is dropped from the layout.
        const uint32_t mask = wanted & streamMasks[s] & ~assigned;
        uint32_t streamMask = 0;
        uint32_t stride = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const uint32_t bit = 1u << channel;
            if ((mask & bit) == 0)
                continue;
            // A channel being set takes its format from the caller's table, while one that is
            // merely kept retains its current format and dimension.
            const bool set = (setChannels & bit) != 0;
            const uint8_t format = set ? formats[channel].format : currentChannels[channel].format;
            const uint8_t dimension = set ? formats[channel].dimension : currentChannels[channel].dimension;
            if (dimension == 0)
                continue;
            if (format >= kVertexChannelFormatCount)
                return LayoutResult::BadFormat;
            // Checked before the offset is narrowed to 8 bits. The check after the loop covers the
            // last channel, whose own size can push the stride over the limit.
            if (stride > kMaxStreamStride)
                return LayoutResult::StrideTooLarge;
            ChannelInfo& info = out.channels[channel];
            info.stream = static_cast<uint8_t>(s);
            info.offset = static_cast<uint8_t>(stride);
            info.format = format;
            info.dimension = dimension;
            stride += FormatSize(format) * dimension;
            streamMask |= bit;
        }
        if (stride > kMaxStreamStride)
            return LayoutResult::StrideTooLarge;
        assigned |= streamMask;
        // An empty stream keeps its zeroed record and does not move the running size, so it adds
        // no gap.
        if (streamMask == 0)
            continue;
        StreamInfo& stream = out.streams[s];
        // For 10 vertices, a first stream of stride 20 ends at 200. The second starts at 208 and,
        // with stride 12, ends at 328.
        const uint64_t offset = AlignUp16(running);
        running = offset + static_cast<uint64_t>(vertexCount) * stride;
        // Past this check both the offset and the size fit 32 bits, so the casts below lose
        // nothing.
        if (running > kMaxVertexDataSize)
            return LayoutResult::TooLarge;
        stream.channelMask = streamMask;
        stream.offset = static_cast<uint32_t>(offset);
        stream.stride = static_cast<uint8_t>(stride);
        out.bytesPerVertex += stride;
    }
    // Holds the channels that were really placed, which can be fewer than those asked for.
    out.currentChannels = assigned;
    out.dataSize = static_cast<uint32_t>(running);
    return LayoutResult::Ok;
}

void LogLayoutFailure(LayoutResult result, uint32_t vertexCount)
{
    switch (result)
    {
        case LayoutResult::BadFormat:
            LogFormat(kLogModeError, 0, "Vertex layout refused: a channel has an unknown vertex format");
            break;
        case LayoutResult::StrideTooLarge:
            LogFormat(kLogModeError, 0, "Vertex layout refused: a stream's vertex is larger than 255 bytes");
            break;
        case LayoutResult::TooLarge:
            LogFormat(kLogModeError, 0, "Vertex layout refused: %u vertices do not fit one vertex block", vertexCount);
            break;
        case LayoutResult::Ok:
            break;
    }
}
}  // namespace

VertexData::VertexData() : m_Data(nullptr), m_OwnsData(true)
{
    // Clear calls FreeData, which reads m_Data and m_OwnsData; the initializers must have set both
    // before this point.
    Clear();
}

VertexData::~VertexData()
{
    FreeData();
}

// Forgets the channels as well as the vertices, whereas Resize to 0 vertices keeps the channel
// layout. m_BlockSize and m_OwnsData are reset by FreeData.
void VertexData::Clear()
{
    FreeData();
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_BytesPerVertex = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_SimpleLayout = true;
}

// Releases an owned block, but merely forgets the memory behind a view. The layout members stay,
// so a caller that wants an empty object has to use Clear.
void VertexData::FreeData()
{
    if (m_Data != nullptr && m_OwnsData)
        QUARN_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_BlockSize = 0;
    // Ends view mode, so the next block assigned counts as owned.
    m_OwnsData = true;
}

// Allocates before freeing, so on failure the old block survives. On success the old vertices are
// gone: nothing is carried over here.
bool VertexData::AllocateData(uint32_t size)
{
    uint8_t* block = AllocateVertexBlock(size);
    if (block == nullptr)
        return false;
    FreeData();
    m_Data = block;
    m_BlockSize = size;
    m_OwnsData = true;
    return true;
}

// Commits the description only. m_Data and m_BlockSize are the caller's business, and until they
// match, GetVerticesInBlock may report fewer vertices than m_VertexCount.
void VertexData::SetLayout(const Layout& layout, uint32_t vertexCount)
{
    std::memcpy(m_Channels, layout.channels, sizeof(m_Channels));
    std::memcpy(m_Streams, layout.streams, sizeof(m_Streams));
    m_CurrentChannels = layout.currentChannels;
    m_BytesPerVertex = layout.bytesPerVertex;
    m_DataSize = layout.dataSize;
    m_VertexCount = vertexCount;
    m_SimpleLayout = IsSimpleChannelLayout(m_Channels);
}

// Counts the vertices that every stream in use can really supply, at most m_VertexCount. With 10
// vertices of stride 20 in a block of 150 bytes the result is 7.
uint32_t VertexData::GetVerticesInBlock() const
{
    if (m_Data == nullptr)
        return 0;
    uint32_t count = m_VertexCount;
    for (const StreamInfo& stream : m_Streams)
    {
        // Unused streams have stride 0 and would otherwise divide by zero.
        if (stream.stride == 0)
            continue;
        // Also keeps the subtraction below from wrapping.
        if (stream.offset >= m_BlockSize)
            return 0;
        count = std::min<uint32_t>(count, (m_BlockSize - stream.offset) / stream.stride);
    }
    return count;
}

// Changes only the description; the block stays as it is, and its bytes are from then on read
// through the new layout. Use Resize to have the vertices converted.
bool VertexData::ComputeLayout(uint32_t vertexCount, uint32_t setChannels, uint32_t removeChannels,
                               const uint32_t* streamMasks, const ChannelFormat* formats)
{
    Layout layout;
    const LayoutResult result = BuildLayout(m_Channels, m_CurrentChannels, vertexCount, setChannels, removeChannels,
                                            streamMasks, formats, layout);
    if (result != LayoutResult::Ok)
    {
        LogLayoutFailure(result, vertexCount);
        return false;
    }
    SetLayout(layout, vertexCount);
    return true;
}

// Brings block and layout to the new count and channels, keeping the vertices that fit. Each
// return of false comes before any member is written, so a failed call leaves the old state in
// place.
bool VertexData::Resize(uint32_t vertexCount, uint32_t setChannels, uint32_t removeChannels,
                        const uint32_t* streamMasks, const ChannelFormat* formats)
{
    Layout layout;
    const LayoutResult result = BuildLayout(m_Channels, m_CurrentChannels, vertexCount, setChannels, removeChannels,
                                            streamMasks, formats, layout);
    if (result != LayoutResult::Ok)
    {
        LogLayoutFailure(result, vertexCount);
        return false;
    }

    // No vertices means no block, but the channel formats are kept, so a later Resize can build on
    // them.
    if (vertexCount == 0)
    {
        FreeData();
        SetLayout(layout, vertexCount);
        return true;
    }

    // The in-place path needs an owned block, as a view's memory must not be handed to the
    // reallocation, and equal channels and streams, as only then do the kept bytes stay where the
    // layout expects them.
    const bool sameLayout = m_Data != nullptr && m_OwnsData &&
                            std::memcmp(layout.channels, m_Channels, sizeof(m_Channels)) == 0 &&
                            std::equal(layout.streams, layout.streams + kMaxVertexStreams, m_Streams);
    if (sameLayout)
    {
        // In place: the bytes that stay are kept; what is new (and the spare
        // bytes) is zeroed. A block read with a larger stored size than its
        // layout shrinks here.
        void* block = ReallocLabeled(m_Data, static_cast<size_t>(layout.dataSize) + kVertexDataSpareBytes,
                                     kVertexDataAlignment, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__);
        if (block == nullptr)
            return false;
        m_Data = static_cast<uint8_t*>(block);
        // m_BlockSize is still the old size here and must not be updated earlier. Growing from 200
        // to 240 keeps 200 bytes and zeroes 40 + 16; shrinking to 120 keeps 120 and zeroes just
        // the 16 spare bytes.
        const uint32_t keep = std::min(m_BlockSize, layout.dataSize);
        std::memset(m_Data + keep, 0, layout.dataSize + kVertexDataSpareBytes - keep);
        m_BlockSize = layout.dataSize;
        SetLayout(layout, vertexCount);
        return true;
    }

    // The new block is filled while the old one and the old layout members are still there,
    // because the conversion reads both. Freeing and SetLayout therefore come last.
    uint8_t* block = AllocateVertexBlock(layout.dataSize);
    if (block == nullptr)
        return false;
    if (m_Data != nullptr)
    {
        // Limits the walk on both sides: the old block may hold fewer vertices than its layout
        // says, and the new one has room for vertexCount.
        const uint32_t count = std::min(GetVerticesInBlock(), vertexCount);
        ConvertVertexChannels(count, m_CurrentChannels & layout.currentChannels, m_Streams, m_Channels, m_Data,
                              layout.streams, layout.channels, block);
    }
    // If the old data was a view, its memory is left alone and this object now owns a block of its
    // own.
    FreeData();
    m_Data = block;
    m_BlockSize = layout.dataSize;
    m_OwnsData = true;
    SetLayout(layout, vertexCount);
    return true;
}

// Builds the result in a temporary and swaps it in at the end. A failure thus leaves this object
// untouched, and source may even be this object.
bool VertexData::CopyWithChannels(const VertexData& source, uint32_t channelMask)
{
    ChannelFormat formats[kShaderChannelCount];
    uint32_t streamMasks[kMaxVertexStreams];
    source.GetChannelFormats(formats);
    source.GetStreamMasks(streamMasks);
    const uint32_t channels = channelMask & source.m_CurrentChannels;
    // Each kept channel stays in the stream it had, even if its neighbours go; offsets are then
    // packed anew, closing the holes.
    for (uint32_t& mask : streamMasks)
        mask &= channels;

    Layout layout;
    // With 0 as the current mask and each kept channel passed as set, BuildLayout takes the
    // formats from the source's table.
    const LayoutResult result =
        BuildLayout(source.m_Channels, 0, source.m_VertexCount, channels, kShaderChannelsAll, streamMasks, formats, layout);
    if (result != LayoutResult::Ok)
    {
        LogLayoutFailure(result, source.m_VertexCount);
        return false;
    }

    VertexData copy;
    copy.SetLayout(layout, source.m_VertexCount);
    if (source.m_VertexCount > 0)
    {
        if (!copy.AllocateData(layout.dataSize))
            return false;
        if (source.m_Data != nullptr)
        {
            // Whole when nothing moves (equal sizes alone can hide a moved
            // channel inside a stream padded to 16).
            const bool sameLayout = std::memcmp(layout.channels, source.m_Channels, sizeof(layout.channels)) == 0 &&
                                    std::equal(layout.streams, layout.streams + kMaxVertexStreams, source.m_Streams);
            // A block shorter than its layout must not be copied whole; it goes through the
            // conversion, which stops at the last vertex the block holds.
            if (sameLayout && source.m_BlockSize >= layout.dataSize)
                std::memcpy(copy.m_Data, source.m_Data, layout.dataSize);
            else
                ConvertVertexChannels(source.GetVerticesInBlock(), channels, source.m_Streams, source.m_Channels,
                                      source.m_Data, copy.m_Streams, copy.m_Channels, copy.m_Data);
        }
    }
    // The previous block moves into the temporary and is freed when that goes out of scope. The
    // new block is owned even if source was a view.
    Swap(copy);
    return true;
}

// Describes the caller's memory as one tightly packed channel in stream 0, such as 12 bytes per
// vertex for three floats. The memory is neither copied nor freed here, so it must outlive the
// view.
bool VertexData::InitSingleChannelView(void* data, uint32_t vertexCount, ShaderChannel channel,
                                       VertexChannelFormat format, uint8_t dimension)
{
    // Runs before the checks, so a refused view leaves the object empty rather than with its old
    // contents.
    Clear();
    const int index = static_cast<int>(channel);
    const uint32_t stride = GetVertexFormatSize(format) * dimension;
    // A stride of 0 catches both an unknown format and dimension 0. The product is taken in 64
    // bits so that it cannot wrap before the comparison.
    if (index < 0 || index >= kShaderChannelCount || stride == 0 || stride > kMaxStreamStride ||
        static_cast<uint64_t>(vertexCount) * stride > kMaxVertexDataSize)
    {
        LogFormat(kLogModeError, 0, "Vertex layout refused: a single-channel view of %u vertices of %u bytes",
                  vertexCount, stride);
        return false;
    }
    ChannelInfo& info = m_Channels[index];
    info.stream = 0;
    info.offset = 0;
    info.format = static_cast<uint8_t>(format);
    info.dimension = dimension;
    m_Streams[0].channelMask = 1u << index;
    m_Streams[0].offset = 0;
    m_Streams[0].stride = static_cast<uint8_t>(stride);
    m_CurrentChannels = 1u << index;
    m_BytesPerVertex = stride;
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * stride;
    m_SimpleLayout = IsSimpleChannelLayout(m_Channels);
    m_Data = static_cast<uint8_t*>(data);
    // Null data gives a layout without a block, for which GetVerticesInBlock returns 0.
    m_BlockSize = data != nullptr ? m_DataSize : 0;
    // Has to follow Clear, which sets the flag back to true; left true, the caller's memory would
    // be freed later.
    m_OwnsData = false;
    return true;
}

// Copies from vertex 0 onward, converting formats where needed, without changing either layout.
// The count is cut to what both blocks hold, so it is 0 when one of them has no block.
void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                              VertexData& destination)
{
    const uint32_t count =
        std::min(vertexCount, std::min(source.GetVerticesInBlock(), destination.GetVerticesInBlock()));
    ConvertVertexChannels(count, channelMask, source.m_Streams, source.m_Channels, source.m_Data,
                          destination.m_Streams, destination.m_Channels, destination.m_Data);
}

void VertexData::SetDefaultChannelValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    const uint32_t available = GetVerticesInBlock();
    // Covers an object without a block and keeps the subtraction below from wrapping. With 10
    // vertices available, a start of 8 and a count of 5, two vertices are written.
    if (firstVertex >= available)
        return;
    count = std::min(count, available - firstVertex);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & m_CurrentChannels & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = m_Channels[channel];
        const StreamInfo& stream = m_Streams[info.stream];
        const int value = channel == kShaderChannelColor ? 0xFF : 0;
        const uint32_t size = GetChannelSize(info);
        uint8_t* p = m_Data + stream.offset + static_cast<size_t>(firstVertex) * stream.stride + info.offset;
        for (uint32_t v = 0; v < count; ++v, p += stream.stride)
            std::memset(p, value, size);
    }
}

// Reverses the bytes of Float and Float16 components in place, so a second call restores the
// original. One-byte components have no byte order and are left alone.
void VertexData::SwapEndianness()
{
    const uint32_t count = GetVerticesInBlock();
    if (count == 0)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < count; ++v, vertex += stream.stride)
        {
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
            {
                if ((stream.channelMask & (1u << channel)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[channel];
                uint8_t* p = vertex + info.offset;
                if (GetChannelFormat(info) == VertexChannelFormat::Float)
                {
                    for (uint32_t k = 0; k < info.dimension; ++k, p += 4)
                    {
                        std::swap(p[0], p[3]);
                        std::swap(p[1], p[2]);
                    }
                }
                else if (GetChannelFormat(info) == VertexChannelFormat::Float16)
                {
                    for (uint32_t k = 0; k < info.dimension; ++k, p += 2)
                        std::swap(p[0], p[1]);
                }
            }
        }
    }
}

// Exchanges pointers, not vertices. m_OwnsData and m_BlockSize must travel with m_Data, or a
// view's memory could be freed and an owned block leaked; a new member has to be added here too.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_BytesPerVertex, other.m_BytesPerVertex);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BlockSize, other.m_BlockSize);
    std::swap(m_SimpleLayout, other.m_SimpleLayout);
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Writes kShaderChannelCount entries. Absent channels come out with dimension 0, which BuildLayout
// again treats as absent.
void VertexData::GetChannelFormats(ChannelFormat* formats) const
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        formats[channel].format = m_Channels[channel].format;
        formats[channel].dimension = m_Channels[channel].dimension;
    }
}

void VertexData::GetStreamMasks(uint32_t* streamMasks) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streamMasks[s] = m_Streams[s].channelMask;
}

// Returns null for an absent channel or an object without a block. The vertex number is not
// compared with the count, so the caller must stay in range; GetChannelStride gives the step to
// the next vertex.
uint8_t* VertexData::GetChannelPointer(ShaderChannel channel, uint32_t vertex)
{
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= kShaderChannelCount || m_Data == nullptr || !m_Channels[index].IsValid())
        return nullptr;
    const ChannelInfo& info = m_Channels[index];
    const StreamInfo& stream = m_Streams[info.stream];
    return m_Data + stream.offset + static_cast<size_t>(vertex) * stream.stride + info.offset;
}

VertexChannelLayout VertexData::GetChannelLayout() const
{
    VertexChannelLayout layout;
    std::memcpy(layout.channels, m_Channels, sizeof(layout.channels));
    return layout;
}

uint32_t VertexData::GetChannelStride(ShaderChannel channel) const
{
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= kShaderChannelCount || !m_Channels[index].IsValid())
        return 0;
    return m_Streams[m_Channels[index].stream].stride;
}

bool IsSimpleVertexLayout(const VertexData& vertexData)
{
    return IsSimpleChannelLayout(vertexData.GetChannels());
}

// ---- Serialized form ----

bool VertexData::ApplyStoredChannels(const ChannelInfo* entries, size_t count)
{
    // m_CurrentChannels and m_VertexCount were just read in place.
    const uint32_t vertexCount = m_VertexCount;
    uint32_t storedMask = m_CurrentChannels;
    // The old block belongs to the layout being replaced, and its bytes would be meaningless under
    // the new one.
    FreeData();

    ChannelInfo channels[kShaderChannelCount];
    // Channels the stored entries do not cover must read as absent.
    std::memset(channels, 0, sizeof(channels));
    switch (count)
    {
        // A stored mask of 0x2B, for instance, becomes 0x0B | 0x80 = 0x8B.
        case 0:
            // Oldest form: bits 0 to 4 stay, bit 5 (the tangent) moves to
            // bit 7; the layout comes from the defaults.
            storedMask = (storedMask & 0x1Fu) | ((storedMask & 0x20u) << 2);
            break;
        case 6:
            // Position, normal, colour, two texture coordinates, tangent.
            for (int i = 0; i < 5; ++i)
                channels[i] = entries[i];
            // The sixth entry goes to channel 7; channels 5 and 6 did not exist in this form and
            // stay absent.
            channels[kShaderChannelTangent] = entries[5];
            {
                // A Color component is one byte, so the channel needs dimension 4 to cover all
                // four bytes, whatever the entry says.
                ChannelInfo& color = channels[kShaderChannelColor];
                if (color.IsValid() && GetChannelFormat(color) == VertexChannelFormat::Color)
                    color.dimension = 4;
            }
            break;
        case kShaderChannelCount:
            std::memcpy(channels, entries, sizeof(channels));
            break;
        // With no channels and an empty mask the layout below comes out empty and needs 0 bytes,
        // and reading goes on.
        default:
            LogFormat(kLogModeError, 0, "Unknown shader channel count");
            storedMask = 0;
            break;
    }

    // The entries come from a file: a channel's stream, format and
    // dimension must describe a layout this store can hold.
    uint32_t streamMasks[kMaxVertexStreams] = {0, 0, 0, 0};
    ChannelFormat formats[kShaderChannelCount];
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& info = channels[channel];
        formats[channel].format = info.format;
        formats[channel].dimension = info.dimension;
        if (!info.IsValid())
            continue;
        // Must come before the stream number is used as an index below.
        if (info.stream >= kMaxVertexStreams || info.format >= kVertexChannelFormatCount || info.dimension > 4)
        {
            LogFormat(kLogModeError, 0,
                      "Vertex data has an invalid channel %d (stream %u, format %u, dimension %u); its vertices are "
                      "dropped",
                      channel, info.stream, info.format, info.dimension);
            Clear();
            return false;
        }
        streamMasks[info.stream] |= 1u << channel;
        present |= 1u << channel;
    }

    // The stored offsets are not taken over: BuildLayout packs the channels again from stream,
    // format and dimension.
    Layout layout;
    LayoutResult result;
    if (present != 0)
    {
        // When entries name channels, they decide which ones exist, and the stored mask is
        // ignored.
        result = BuildLayout(channels, 0, vertexCount, present, kShaderChannelsAll, streamMasks, formats, layout);
    }
    else
    {
        // Without entries, all channels named by the mask share stream 0 in their default formats.
        const uint32_t defaultStreams[kMaxVertexStreams] = {kShaderChannelsAll, 0, 0, 0};
        result = BuildLayout(channels, 0, vertexCount, storedMask, kShaderChannelsAll, defaultStreams,
                             DefaultVertexChannelFormats, layout);
    }
    if (result != LayoutResult::Ok)
    {
        LogLayoutFailure(result, vertexCount);
        Clear();
        return false;
    }
    SetLayout(layout, vertexCount);
    return true;
}

// Checks the stored byte count against the layout that ApplyStoredChannels has just set, and
// returns the buffer to read into. Null means there is nothing to fill: either the data was
// refused and the object cleared, or the count is 0 and the layout stays without a block.
uint8_t* VertexData::AcceptStoredData(int32_t byteCount, bool readFailed, bool layoutValid)
{
    // A failed read has reported itself; a refused layout was reported when
    // its entries were read.
    if (readFailed || !layoutValid || byteCount < 0)
    {
        Clear();
        return nullptr;
    }
    // The cast is sound because negative counts were refused above. Ten vertices of stride 20 need
    // 200 bytes, so 180 are refused, while 208 are accepted and kept as the size.
    if (static_cast<uint32_t>(byteCount) < m_DataSize)
    {
        LogFormat(kLogModeError, 0,
                  "Vertex data holds %d bytes but its layout of %u vertices needs %u; its vertices are dropped",
                  byteCount, m_VertexCount, m_DataSize);
        Clear();
        return nullptr;
    }
    // The stored size wins over the computed one.
    m_DataSize = static_cast<uint32_t>(byteCount);
    if (byteCount == 0)
        return nullptr;
    if (!AllocateData(m_DataSize))
    {
        Clear();
        return nullptr;
    }
    return m_Data;
}


template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;  // no references
    }
    else
    {
        // Both values are read straight into the members, and ApplyStoredChannels picks them up
        // from there, so they have to come before the entries.
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHideInEditorMask);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHideInEditorMask);

        // A separate array is needed because the number of stored entries varies;
        // ApplyStoredChannels handles 0, 6 and kShaderChannelCount. Writing stores all channels,
        // absent ones included.
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
            channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels", kHideInEditorMask);
        bool layoutValid = true;
        if constexpr (TransferFunction::IsReading())
            layoutValid = ApplyStoredChannels(channels.data(), channels.size());

        // What the block holds of its layout (nothing without a block).
        int32_t byteCount = m_Data != nullptr ? static_cast<int32_t>(std::min(m_DataSize, m_BlockSize)) : 0;
        // When reading, ApplyStoredChannels has freed the block, so the count starts at 0 and is
        // replaced by the stored one here.
        transfer.TransferTypeless(&byteCount, "m_DataSize", kHideInEditorMask);
        if constexpr (TransferFunction::IsReading())
        {
            uint8_t* buffer = AcceptStoredData(byteCount, transfer.HasFailed(), layoutValid);
            // Called with the stored count even if the data was refused and the buffer is null.
            transfer.TransferTypelessData(byteCount, buffer);
        }
        else
        {
            transfer.TransferTypelessData(byteCount, m_Data);
        }
    }
}

QUARN_INSTANTIATE_TEMPLATE_TRANSFER(VertexData)
