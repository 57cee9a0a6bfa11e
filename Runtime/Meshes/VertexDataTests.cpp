// Vertex layouts, resizing, format conversion, byte swapping and default
// values of VertexData.
#include "Runtime/Meshes/VertexData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Testing/VertexDataTestSupport.h"

using namespace vertextest;

namespace
{
const char kUnsupported[] = "Unsupported conversion of vertex formats";

// Copies the block out so that it can still be compared after the store reallocates. extra reaches
// past dataSize into the spare bytes, so it may be at most 16.
std::vector<uint8_t> BlockBytes(const VertexData& data, size_t extra = 0)
{
    const uint8_t* p = data.GetDataPtr();
    return std::vector<uint8_t>(p, p + data.GetDataSize() + extra);
}
}  // namespace

TEST(Meshes_VertexData, FormatSizesAndDefaults)
{
    EXPECT_EQ(4u, GetVertexFormatSize(VertexChannelFormat::Float));
    EXPECT_EQ(2u, GetVertexFormatSize(VertexChannelFormat::Float16));
    EXPECT_EQ(1u, GetVertexFormatSize(VertexChannelFormat::Color));
    EXPECT_EQ(1u, GetVertexFormatSize(VertexChannelFormat::Byte));
    EXPECT_EQ(4u, GetVertexFormatSize(VertexChannelFormat::Raw32));
    // 5 is the first value past Raw32. The enum has a fixed underlying type, so the cast is well
    // defined and tests the size returned for a value outside the table.
    EXPECT_EQ(0u, GetVertexFormatSize(static_cast<VertexChannelFormat>(5)));

    // Both lists are in channel order: position, normal, colour, four texture coordinates,
    // tangent.
    const uint8_t formats[] = {kFloat, kFloat, kColor, kFloat, kFloat, kFloat, kFloat, kFloat};
    const uint8_t dimensions[] = {3, 3, 4, 2, 2, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(formats[c], DefaultVertexChannelFormats[c].format) << c;
        EXPECT_EQ(dimensions[c], DefaultVertexChannelFormats[c].dimension) << c;
    }
}

TEST(Meshes_VertexData, LayoutPacksChannelsInOrderAndStreamsOn16ByteBoundaries)
{
    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        // Each entry reads channel, stream, format, dimension.
        LayoutRequest request;
        // Per channel: offset inside its stream (-1: absent).
        int offsets[kShaderChannelCount];
        // Byte offset of each stream in the block; an empty stream is expected to report 0, not
        // the running size.
        uint32_t streamOffsets[kMaxVertexStreams];
        uint32_t strides[kMaxVertexStreams];
        // Ends with the last vertex of the last stream: the rounding to 16 comes before a stream,
        // never after the last one.
        uint32_t dataSize;
    };
    // Two cases traced: three 12-byte positions take 36 bytes, so the colours start at 48 and end
    // at 48 + 3 x 4 = 60. Five Float16 x3 positions take 30 bytes, stream 1 adds nothing, and the
    // tangents start at 32 and end at 32 + 5 x 4 = 52. With four streams and one vertex, the
    // starts 0, 16 and 32 come from the running sizes 0, 3 and 20.
    const Case cases[] = {
        {"position, normal, uv0",
         10,
         {{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelNormal, 0, kFloat, 3}, {kShaderChannelTexCoord0, 0, kFloat, 2}},
         {0, 12, -1, 24, -1, -1, -1, -1},
         {0, 0, 0, 0},
         {32, 0, 0, 0},
         320},
        {"positions and colours in two streams",
         3,
         {{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelColor, 1, kColor, 4}},
         {0, -1, 0, -1, -1, -1, -1, -1},
         {0, 48, 0, 0},
         {12, 4, 0, 0},
         60},
        {"an empty stream between two takes no room",
         5,
         {{kShaderChannelVertex, 0, kFloat16, 3}, {kShaderChannelTangent, 2, kByte, 4}},
         {0, -1, -1, -1, -1, -1, -1, 0},
         {0, 0, 32, 0},
         {6, 0, 4, 0},
         52},
        {"every channel with its default format",
         2,
         {{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelNormal, 0, kFloat, 3}, {kShaderChannelColor, 0, kColor, 4},
          {kShaderChannelTexCoord0, 0, kFloat, 2}, {kShaderChannelTexCoord1, 0, kFloat, 2},
          {kShaderChannelTexCoord2, 0, kFloat, 2}, {kShaderChannelTexCoord3, 0, kFloat, 2},
          {kShaderChannelTangent, 0, kFloat, 4}},
         {0, 12, 24, 28, 36, 44, 52, 60},
         {0, 0, 0, 0},
         {76, 0, 0, 0},
         152},
        {"four streams, stream 0 empty",
         1,
         {{kShaderChannelNormal, 1, kByte, 3}, {kShaderChannelColor, 2, kColor, 4}, {kShaderChannelTexCoord1, 3, kRaw32, 1}},
         {-1, 0, 0, -1, 0, -1, -1, -1},
         {0, 0, 16, 32},
         {0, 3, 4, 4},
         36},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        ASSERT_TRUE(ResizeTo(data, c.vertexCount, c.request));
        EXPECT_EQ(c.request.mask, data.GetChannelMask());
        EXPECT_EQ(c.vertexCount, data.GetVertexCount());
        EXPECT_EQ(c.dataSize, data.GetDataSize());
        // Padding between streams belongs to no vertex, so the bytes per vertex are the plain sum
        // of the strides.
        uint32_t bytesPerVertex = 0;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            EXPECT_EQ(c.streamOffsets[s], data.GetStream(s).offset) << "stream " << s;
            EXPECT_EQ(c.strides[s], data.GetStream(s).stride) << "stream " << s;
            EXPECT_EQ(c.request.streams[s], data.GetStream(s).channelMask) << "stream " << s;
            bytesPerVertex += c.strides[s];
        }
        EXPECT_EQ(bytesPerVertex, data.GetBytesPerVertex());
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            const ChannelInfo& info = data.GetChannels()[ch];
            if (c.offsets[ch] < 0)
            {
                // Absent entries have to be zero, not merely unused, because all eight entries
                // together form the device's layout key. Stale bytes would make equal layouts look
                // different.
                EXPECT_EQ(0, std::memcmp(&info, "\0\0\0\0", 4)) << "absent channel " << ch << " is all zero";
                continue;
            }
            EXPECT_EQ(c.offsets[ch], info.offset) << "channel " << ch;
            EXPECT_EQ(c.request.formats[ch].format, info.format) << "channel " << ch;
            EXPECT_EQ(c.request.formats[ch].dimension, info.dimension) << "channel " << ch;
            // The entry's stream number and the stream's mask describe the same assignment from
            // two sides; this checks that they agree.
            EXPECT_TRUE((c.request.streams[info.stream] >> ch) & 1u) << "channel " << ch;
        }
        // The block: 32-byte aligned, 16 spare bytes, zero-filled.
        ASSERT_NE(nullptr, data.GetDataPtr());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);
        // Reads 16 bytes past dataSize on purpose, so the spare bytes and the padding between
        // streams are checked for zero too.
        const std::vector<uint8_t> bytes = BlockBytes(data, 16);
        EXPECT_EQ(std::vector<uint8_t>(bytes.size(), 0), bytes);
    }
}

// Calls ComputeLayout several times on one store, since the formats a channel keeps come from the
// layout left by the call before.
TEST(Meshes_VertexData, ComputeLayoutKeepsFormatsOfChannelsNotSetAndDropsRemovedOnes)
{
    VertexData data;
    const LayoutRequest first{{kShaderChannelVertex, 0, kFloat16, 4}, {kShaderChannelColor, 0, kFloat, 4}};
    ASSERT_TRUE(data.ComputeLayout(4, first.mask, 0, first.streams, first.formats));
    EXPECT_EQ(nullptr, data.GetDataPtr()) << "the layout alone allocates nothing";

    // Add uv0 with the defaults, remove colour, keep the position's own
    // Float16 x4 although the default table says Float x3.
    const uint32_t streams[kMaxVertexStreams] = {kShaderChannelsAll, 0, 0, 0};
    // The stream mask may name channels that the store does not have; naming all eight for stream
    // 0 adds none of them. The null formats select the default table, which here applies to uv0
    // alone, as the one channel being set.
    ASSERT_TRUE(data.ComputeLayout(4, Bit(kShaderChannelTexCoord0), Bit(kShaderChannelColor), streams, nullptr));
    EXPECT_EQ(Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0), data.GetChannelMask());
    EXPECT_EQ(kFloat16, data.GetChannel(kShaderChannelVertex).format);
    EXPECT_EQ(4, data.GetChannel(kShaderChannelVertex).dimension);
    // Float16 x4 takes 8 bytes, so uv0 starts at 8. Had the position fallen back to its default
    // Float x3, this would be 12.
    EXPECT_EQ(8, data.GetChannel(kShaderChannelTexCoord0).offset);
    EXPECT_EQ(2, data.GetChannel(kShaderChannelTexCoord0).dimension);
    EXPECT_FALSE(data.GetChannel(kShaderChannelColor).IsValid());
    // 8 bytes of position and 8 of uv0 for 4 vertices: 64 bytes. ComputeLayout sets the size
    // although no block exists.
    EXPECT_EQ(16u * 4, data.GetDataSize());

    // A channel named in no stream mask, or given dimension 0, is absent.
    const uint32_t onlyStream1[kMaxVertexStreams] = {0, Bit(kShaderChannelVertex), 0, 0};
    // The position's entry here is dimension 0 as well, but it is not read: the position is not
    // among the set channels and keeps its Float16 x4.
    ChannelFormat formats[kShaderChannelCount] = {};
    formats[kShaderChannelNormal] = {kFloat, 0};
    ASSERT_TRUE(data.ComputeLayout(4, Bit(kShaderChannelNormal), 0, onlyStream1, formats));
    EXPECT_EQ(Bit(kShaderChannelVertex), data.GetChannelMask());
    EXPECT_EQ(1, data.GetChannel(kShaderChannelVertex).stream);
}

// Refusal has to come before anything is changed. The loop reuses one store, so a half-applied
// layout from one case would also show in the next.
TEST(Meshes_VertexData, ImpossibleLayoutsAreRefusedAndLeaveTheStoreAsItWas)
{
    VertexData data;
    const LayoutRequest base{{kShaderChannelVertex, 0, kFloat, 3}};
    ASSERT_TRUE(ResizeTo(data, 2, base));
    // Keeps the address, not a copy of the bytes: a refused resize must not even reallocate.
    const uint8_t* block = data.GetDataPtr();

    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        LayoutRequest request;
    };
    // 64 floats take 256 bytes, one more than the 8-bit stride can hold. Format 7 lies past the
    // last format, 4. 0x10000000 vertices of 16 bytes come to 2^32 bytes, a product that wraps to
    // 0 in 32 bits, so the size must be worked out in wider arithmetic before it is compared with
    // the limit.
    const Case cases[] = {
        {"a stream vertex above 255 bytes", 2, {{kShaderChannelVertex, 0, kFloat, 64}}},
        {"an unknown format", 2, {{kShaderChannelVertex, 0, 7, 3}}},
        {"a block of 2 GiB", 0x10000000u, {{kShaderChannelVertex, 0, kFloat, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(ResizeTo(data, c.vertexCount, c.request));
        EXPECT_FALSE(data.ComputeLayout(c.vertexCount, c.request.mask, kShaderChannelsAll, c.request.streams,
                                        c.request.formats));
        // One message from the resize and one from ComputeLayout.
        EXPECT_EQ(2, log.Count("Vertex layout refused"));
        EXPECT_EQ(block, data.GetDataPtr());
        EXPECT_EQ(2u, data.GetVertexCount());
        // Two vertices of three floats, as set up before the loop.
        EXPECT_EQ(24u, data.GetDataSize());
        EXPECT_EQ(3, data.GetChannel(kShaderChannelVertex).dimension);
    }
}

// Shrinks and then grows the same store, so that bytes cut off by the first step would be noticed
// if they came back in the second.
TEST(Meshes_VertexData, ResizeWithTheSameLayoutKeepsTheBytesAndZeroesWhatIsNew)
{
    VertexData data;
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelColor, 0, kColor, 4}};
    ASSERT_TRUE(ResizeTo(data, 10, request));
    // Ten vertices of 16 bytes give the values 1 to 160. None is 0, so a kept byte cannot be
    // mistaken for a cleared one.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> before = BlockBytes(data);

    ASSERT_TRUE(ResizeTo(data, 4, request));
    EXPECT_EQ(64u, data.GetDataSize());
    EXPECT_EQ(std::vector<uint8_t>(before.begin(), before.begin() + 64), BlockBytes(data));
    // Before the shrink these 16 bytes belonged to vertex 4 and held 65 to 80. They become spare
    // bytes now, so the resize has to clear them rather than just lower the size.
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(data.GetDataPtr() + 64, data.GetDataPtr() + 80))
        << "the spare bytes stay zero";

    ASSERT_TRUE(ResizeTo(data, 6, request));
    const std::vector<uint8_t> grown = BlockBytes(data, 16);
    EXPECT_EQ(std::vector<uint8_t>(before.begin(), before.begin() + 64), std::vector<uint8_t>(grown.begin(), grown.begin() + 64));
    // Growing from 64 to 96 bytes adds 32 for vertices 4 and 5, with the 16 spare ones behind
    // them. The old contents of those vertices must not reappear.
    EXPECT_EQ(std::vector<uint8_t>(32 + 16, 0), std::vector<uint8_t>(grown.begin() + 64, grown.end()));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);

    // Count 0 frees the block but keeps channels and formats, so a later resize can go on from the
    // same layout.
    ASSERT_TRUE(ResizeTo(data, 0, request));
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, data.GetVertexCount());
    EXPECT_EQ(0u, data.GetDataSize());
    EXPECT_EQ(request.mask, data.GetChannelMask()) << "the layout stays, only the block goes";
}

// Changes format, dimension, stream and vertex count in one resize, so the bytes cannot be kept in
// place and have to go through the channel conversion into a new block.
TEST(Meshes_VertexData, ResizeToAnotherLayoutConvertsTheCommonChannels)
{
    VertexData data;
    const LayoutRequest from{{kShaderChannelVertex, 0, kFloat, 3},
                             {kShaderChannelNormal, 0, kFloat, 3},
                             {kShaderChannelColor, 1, kFloat, 4}};
    ASSERT_TRUE(ResizeTo(data, 3, from));
    for (uint32_t v = 0; v < 3; ++v)
    {
        uint8_t* position = data.GetChannelPointer(kShaderChannelVertex, v);
        uint8_t* color = data.GetChannelPointer(kShaderChannelColor, v);
        // v * 10 + k gives each component its own number: 21 is y of vertex 2. A wrong stride or
        // offset would show as a wrong value.
        for (uint32_t k = 0; k < 3; ++k)
            StoreAt<float>(position, k, static_cast<float>(v * 10 + k));
        // As bytes these become 255, 128, 0 and 64: 0.5 x 255 + 0.5 = 128 and 0.25 x 255 + 0.5 =
        // 64.25, cut to 64.
        const float rgba[] = {1.0f, 0.5f, 0.0f, 0.25f};
        for (uint32_t k = 0; k < 4; ++k)
            StoreAt<float>(color, k, rgba[k]);
    }

    // Position to Float x4 in stream 1, colour to bytes in stream 0, normal
    // dropped, uv0 new; two vertices more.
    const LayoutRequest to{{kShaderChannelVertex, 1, kFloat, 4},
                           {kShaderChannelColor, 0, kColor, 4},
                           {kShaderChannelTexCoord0, 0, kFloat, 2}};
    LogCapture log;
    ASSERT_TRUE(ResizeTo(data, 5, to));
    // Dropping the normal and adding uv0 is not an unsupported conversion. Channels missing from
    // either layout are passed over without a message.
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(to.mask, data.GetChannelMask());
    for (uint32_t v = 0; v < 5; ++v)
    {
        SCOPED_TRACE(v);
        const uint8_t* position = data.GetChannelPointer(kShaderChannelVertex, v);
        const uint8_t* color = data.GetChannelPointer(kShaderChannelColor, v);
        const uint8_t* uv = data.GetChannelPointer(kShaderChannelTexCoord0, v);
        // The first three vertices were converted; the last two exist only in the new block.
        if (v < 3)
        {
            for (uint32_t k = 0; k < 3; ++k)
                EXPECT_EQ(static_cast<float>(v * 10 + k), LoadAt<float>(position, k));
            EXPECT_EQ(1.0f, LoadAt<float>(position, 3)) << "w of a position becomes 1";
            EXPECT_EQ(255, color[0]);
            EXPECT_EQ(128, color[1]);
            EXPECT_EQ(0, color[2]);
            EXPECT_EQ(64, color[3]);
        }
        else
        {
            // Even w is 0 here. The 1 is written when a position is converted, and these vertices
            // had no source.
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(0.0f, LoadAt<float>(position, k)) << "new vertices are zero";
            // New colours are zero bytes, not opaque white; a caller who wants white has to call
            // SetDefaultChannelValues.
            EXPECT_EQ(0u, LoadAt<uint32_t>(color, 0));
        }
        // The old layout had no uv0, so it is zero for the converted vertices as well.
        EXPECT_EQ(0.0f, LoadAt<float>(uv, 0));
        EXPECT_EQ(0.0f, LoadAt<float>(uv, 1));
    }
}

// Runs all 25 pairs through one table. Beside the tested channel a float position is copied along,
// to show that a refused pair stops its own channel and not the rest of the call.
TEST(Meshes_VertexData, EveryFormatPairConvertsOrIsRefusedAlone)
{
    // Source component values per format (bytes of 4 components).
    const float floats[4] = {1.0f, -0.25f, 0.5f, 2.0f};
    const uint16_t halves[4] = {0x3C00, 0xB400, 0x3800, 0x4000};
    const uint8_t colors[4] = {255, 64, 128, 0};
    const int8_t bytes[4] = {127, -32, 64, -128};
    const uint32_t raws[4] = {0xDEADBEEF, 1, 0x7FC00001, 0};
    // Indexed by the format's enum value, as are both dimensions of the expected table, so the
    // order here has to follow VertexChannelFormat.
    const void* sources[kVertexChannelFormatCount] = {floats, halves, colors, bytes, raws};

    // What the destination holds afterwards, by (source, destination); null
    // for a pair without a conversion (the destination stays zero).
    const float halfAsFloat[4] = {1.0f, -0.25f, 0.5f, 2.0f};
    // Results are compared bit for bit, so these are written as the quotient the conversion has to
    // match exactly, not as rounded decimals.
    const float colorAsFloat[4] = {1.0f, 64 / 255.0f, 128 / 255.0f, 0.0f};
    // Multiplied by the reciprocal instead of divided by 127, because the two can differ in the
    // last bit and the comparison is exact.
    const float byteAsFloat[4] = {127 * (1.0f / 127.0f), -32 * (1.0f / 127.0f), 64 * (1.0f / 127.0f),
                                  -128 * (1.0f / 127.0f)};  // the last slightly below -1
    // -0.25 is clamped to 0 and 2.0 to 255, as an unsigned byte can hold neither.
    const uint8_t floatAsColor[4] = {255, 0, 128, 255};
    // -0.25 x 127 = -31.75 becomes -32, and 2.0 is clamped to 127.
    const int8_t floatAsByte[4] = {127, -32, 64, 127};
    // The diagonal holds the same-format pairs, which are byte copies and exist even for Raw32.
    // Off it, only five pairs have a conversion.
    const void* expected[kVertexChannelFormatCount][kVertexChannelFormatCount] = {
        // to Float, Float16, Color, Byte, Raw32
        {floats, nullptr, floatAsColor, floatAsByte, nullptr},  // from Float
        {halfAsFloat, halves, nullptr, nullptr, nullptr},       // from Float16
        {colorAsFloat, nullptr, colors, nullptr, nullptr},      // from Color
        {byteAsFloat, nullptr, nullptr, bytes, nullptr},        // from Byte
        {nullptr, nullptr, nullptr, nullptr, raws},             // from Raw32
    };

    for (int from = 0; from < kVertexChannelFormatCount; ++from)
    {
        for (int to = 0; to < kVertexChannelFormatCount; ++to)
        {
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
            // The position is listed second but still packed first, since packing goes by channel
            // number. It takes bytes 0 to 3, and the tested channel starts at 4.
            const LayoutRequest sourceLayout{{kShaderChannelTexCoord1, 0, static_cast<uint8_t>(from), 4},
                                             {kShaderChannelVertex, 0, kFloat, 1}};
            const LayoutRequest destinationLayout{{kShaderChannelTexCoord1, 0, static_cast<uint8_t>(to), 4},
                                                  {kShaderChannelVertex, 0, kFloat, 1}};
            VertexData source;
            VertexData destination;
            ASSERT_TRUE(ResizeTo(source, 1, sourceLayout));
            ASSERT_TRUE(ResizeTo(destination, 1, destinationLayout));
            // 16 bytes for Float and Raw32, 8 for Float16, 4 for Color and Byte.
            const uint32_t sourceSize = GetChannelSize(source.GetChannel(kShaderChannelTexCoord1));
            std::memcpy(source.GetChannelPointer(kShaderChannelTexCoord1), sources[from], sourceSize);
            StoreAt<float>(source.GetChannelPointer(kShaderChannelVertex), 0, 7.0f);

            // Created after the stores are set up, so the counts below cover the copy alone.
            LogCapture log;
            VertexData::CopyChannels(1, Bit(kShaderChannelTexCoord1) | Bit(kShaderChannelVertex), source, destination);
            const uint8_t* result = destination.GetChannelPointer(kShaderChannelTexCoord1);
            const uint32_t size = GetChannelSize(destination.GetChannel(kShaderChannelTexCoord1));
            EXPECT_EQ(7.0f, LoadAt<float>(destination.GetChannelPointer(kShaderChannelVertex), 0))
                << "the other channel is converted either way";
            if (expected[from][to] == nullptr)
            {
                EXPECT_EQ(1, log.Count(kUnsupported));
                // The destination still has the zeros its allocation gave it: a refused pair
                // writes nothing, not even default components.
                EXPECT_EQ(std::vector<uint8_t>(size, 0), std::vector<uint8_t>(result, result + size));
            }
            else
            {
                EXPECT_EQ(0, log.Count(kUnsupported));
                EXPECT_EQ(0, std::memcmp(expected[from][to], result, size));
            }
        }
    }
}

TEST(Meshes_VertexData, FloatToNormalizedBytesFollowTheRoundingRules)
{
    struct Case
    {
        float value;
        uint8_t color;
        int8_t byte;
    };
    // The colour is clamped to [0, 1], scaled by 255, raised by 0.5 and truncated; the signed byte
    // is clamped to [-1, 1], scaled by 127, raised by 0.5 and floored. The floor matters below
    // zero: -0.25 gives -31.75 + 0.5 = -31.25, which floors to -32 where truncation would give
    // -31. NaN must be turned into 0 before the cast, because converting it to an integer is
    // undefined in C++.
    const Case cases[] = {
        {1.0f, 255, 127},
        {0.5f, 128, 64},
        {-0.25f, 0, -32},
        {0.2f, 51, 25},       // 51.5 truncates; 25.9 floors
        {0.998f, 254, 127},   // 254.99 truncates
        {-1.0f, 0, -127},
        {-3.0f, 0, -127},     // below -1 counts as -1
        {1.5f, 255, 127},
        {-0.0f, 0, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {std::numeric_limits<float>::infinity(), 255, 127},
        {-std::numeric_limits<float>::infinity(), 0, -127},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        float source = c.value;
        // No case expects 1 in either format, so a result that was never written fails the
        // comparison.
        uint8_t color = 1;
        int8_t byte = 1;
        VertexData from;
        VertexData toColor;
        VertexData toByte;
        // The views point straight at the locals, which are declared first and so outlive them.
        // The two destinations are one byte long and have no spare bytes behind them, so the
        // conversion may not write wider than the component itself.
        ASSERT_TRUE(from.InitSingleChannelView(&source, 1, kShaderChannelTexCoord0, VertexChannelFormat::Float, 1));
        ASSERT_TRUE(toColor.InitSingleChannelView(&color, 1, kShaderChannelTexCoord0, VertexChannelFormat::Color, 1));
        ASSERT_TRUE(toByte.InitSingleChannelView(&byte, 1, kShaderChannelTexCoord0, VertexChannelFormat::Byte, 1));
        // The full mask is harmless here: just the channel present in both layouts is converted.
        VertexData::CopyChannels(1, kShaderChannelsAll, from, toColor);
        VertexData::CopyChannels(1, kShaderChannelsAll, from, toByte);
        EXPECT_EQ(c.color, color);
        EXPECT_EQ(c.byte, byte);
    }
}

// Compares bit patterns, because float comparison would fail for a correct NaN and would accept +0
// in place of -0.
TEST(Meshes_VertexData, HalfToFloatIsExactForEverySpecialValue)
{
    struct Case
    {
        uint16_t half;
        uint32_t floatBits;
    };
    // For normal values the exponent is rebased from 15 to 127 and the 10 mantissa bits move up by
    // 13: 0x3C00 has exponent 15, which becomes 127 and gives 0x3F800000. Subnormals have to be
    // renormalized, as 0x03FF is 1023 x 2^-24, a normal float. Infinity and NaN keep an all-ones
    // exponent, and a payload of 1 becomes 0x2000.
    const Case cases[] = {
        {0x0000, 0x00000000},  // +0
        {0x8000, 0x80000000},  // -0
        {0x0001, 0x33800000},  // smallest subnormal, 2^-24
        {0x8001, 0xB3800000},
        {0x03FF, 0x387FC000},  // largest subnormal
        {0x0400, 0x38800000},  // smallest normal, 2^-14
        {0x3C00, 0x3F800000},  // 1
        {0x7BFF, 0x477FE000},  // 65504
        {0x7C00, 0x7F800000},  // +infinity
        {0xFC00, 0xFF800000},  // -infinity
        {0x7E00, 0x7FC00000},  // quiet NaN
        {0x7C01, 0x7F802000},  // signalling NaN keeps its payload
        {0xFE01, 0xFFC02000},
    };
    std::vector<uint16_t> halves;
    for (const Case& c : cases)
        halves.push_back(c.half);
    // 123 is not among the expected results, so an element the conversion skipped would be
    // noticed. Neither vector may grow once the views below hold its address.
    std::vector<float> floats(halves.size(), 123.0f);
    VertexData from;
    VertexData to;
    const uint32_t count = static_cast<uint32_t>(halves.size());
    ASSERT_TRUE(from.InitSingleChannelView(halves.data(), count, kShaderChannelNormal, VertexChannelFormat::Float16, 1));
    ASSERT_TRUE(to.InitSingleChannelView(floats.data(), count, kShaderChannelNormal, VertexChannelFormat::Float, 1));
    VertexData::CopyChannels(count, Bit(kShaderChannelNormal), from, to);
    for (size_t i = 0; i < halves.size(); ++i)
        EXPECT_EQ(cases[i].floatBits, FloatAsBits(floats[i])) << std::hex << cases[i].half;
}

// The fill value depends on the channel, not on the format: the position's w gets 1 in whatever
// format the destination has, while other channels get 0.
TEST(Meshes_VertexData, MissingComponentsAreZeroExceptThePositionsW)
{
    struct Case
    {
        const char* name;
        ShaderChannel channel;
        uint8_t fromFormat;
        uint8_t fromDimension;
        uint8_t toFormat;
        uint8_t toDimension;
        // Bytes of one destination vertex; their number also sets how much is compared.
        std::vector<uint8_t> expected;
    };
    // Takes the floats' bytes in the machine's own order. The Float16 row below spells its halves
    // out low byte first, 0x3800 as 0, 0x38, so that row expects a little-endian machine.
    auto floatBytes = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out;
        for (float v : values)
        {
            uint8_t b[4];
            std::memcpy(b, &v, 4);
            out.insert(out.end(), b, b + 4);
        }
        return out;
    };
    // One in w is 1.0f as Float, 0x3C00 as Float16, 255 as Color and 127 as Byte. With a
    // two-component position z still becomes 0 and w alone 1. The Float16 row shows that
    // same-format copies fill in w too. A colour without alpha gets 0, not opaque. When the
    // destination is smaller, the extra source components are dropped.
    const Case cases[] = {
        {"position Float3 to Float4", kShaderChannelVertex, kFloat, 3, kFloat, 4, floatBytes({0.5f, 0.5f, 0.5f, 1.0f})},
        {"position Float2 to Float4", kShaderChannelVertex, kFloat, 2, kFloat, 4, floatBytes({0.5f, 0.5f, 0.0f, 1.0f})},
        {"position Float3 to Color4", kShaderChannelVertex, kFloat, 3, kColor, 4, {128, 128, 128, 255}},
        {"position Float3 to Byte4", kShaderChannelVertex, kFloat, 3, kByte, 4, {64, 64, 64, 127}},
        {"position Float16x2 to Float4", kShaderChannelVertex, kFloat16, 2, kFloat, 4, floatBytes({0.5f, 0.5f, 0.0f, 1.0f})},
        {"position Float16x2 to Float16x4", kShaderChannelVertex, kFloat16, 2, kFloat16, 4, {0, 0x38, 0, 0x38, 0, 0, 0, 0x3C}},
        {"colour Float3 to Color4", kShaderChannelColor, kFloat, 3, kColor, 4, {128, 128, 128, 0}},
        {"normal Float3 to Float4", kShaderChannelNormal, kFloat, 3, kFloat, 4, floatBytes({0.5f, 0.5f, 0.5f, 0.0f})},
        {"tangent Float4 to Float2", kShaderChannelTangent, kFloat, 4, kFloat, 2, floatBytes({0.5f, 0.5f})},
        {"uv Color2 to Float3", kShaderChannelTexCoord2, kColor, 2, kFloat, 3, floatBytes({128 / 255.0f, 128 / 255.0f, 0.0f})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData source;
        VertexData destination;
        ASSERT_TRUE(ResizeTo(source, 2, LayoutRequest{{c.channel, 0, c.fromFormat, c.fromDimension}}));
        ASSERT_TRUE(ResizeTo(destination, 2, LayoutRequest{{c.channel, 0, c.toFormat, c.toDimension}}));
        // Two vertices, so that a filled-in component which ran over into the next vertex, or a
        // wrong stride, is caught.
        for (uint32_t v = 0; v < 2; ++v)
        {
            uint8_t* p = source.GetChannelPointer(c.channel, v);
            for (uint32_t k = 0; k < c.fromDimension; ++k)
            {
                // Stores 0.5 in the source's own format; for Color the nearest byte is 128, which
                // reads back as 128 / 255.
                if (c.fromFormat == kFloat)
                    StoreAt<float>(p, k, 0.5f);
                else if (c.fromFormat == kFloat16)
                    StoreAt<uint16_t>(p, k, 0x3800);
                else
                    p[k] = 128;
            }
        }
        VertexData::CopyChannels(2, kShaderChannelsAll, source, destination);
        for (uint32_t v = 0; v < 2; ++v)
        {
            const uint8_t* p = destination.GetChannelPointer(c.channel, v);
            EXPECT_EQ(c.expected, std::vector<uint8_t>(p, p + c.expected.size())) << "vertex " << v;
        }
    }
}

// Mixes swapped and unswapped formats inside streams 0 and 1, so the swap has to go channel by
// channel and cannot treat a stream as a run of words.
TEST(Meshes_VertexData, SwapEndiannessReversesOnlyFloatAndHalfComponents)
{
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3},   {kShaderChannelNormal, 0, kByte, 4},
                                {kShaderChannelColor, 1, kColor, 4},    {kShaderChannelTexCoord0, 1, kFloat16, 2},
                                {kShaderChannelTexCoord1, 1, kRaw32, 1}, {kShaderChannelTangent, 2, kFloat16, 3}};
    VertexData data;
    ASSERT_TRUE(ResizeTo(data, 3, request));
    // The step 7 is odd, so the values repeat only after 256 bytes. The bytes within a component
    // therefore differ, and a reversal that did not happen is visible.
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<uint8_t> before = BlockBytes(data);

    data.SwapEndianness();
    const std::vector<uint8_t> after = BlockBytes(data);
    for (uint32_t v = 0; v < 3; ++v)
    {
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            const ChannelInfo& info = data.GetChannels()[ch];
            // GetChannelPointer returns null for an absent channel, so the subtraction below must
            // not be reached for one.
            if (!info.IsValid())
                continue;
            const size_t at = static_cast<size_t>(data.GetChannelPointer(static_cast<ShaderChannel>(ch), v) - data.GetDataPtr());
            // Size of the unit that is reversed. With 1 the mirrored position is the byte itself,
            // so the same check demands that Color, Byte and Raw32 are unchanged.
            const uint32_t word = info.format == kFloat ? 4 : info.format == kFloat16 ? 2 : 1;
            for (uint32_t b = 0; b < GetChannelSize(info); ++b)
            {
                const uint32_t inWord = b % word;
                // Reflects the byte inside its own component. Byte 5 of a Float channel is byte 1
                // of the second word, so its value must come from 4 + (3 - 1) = 6.
                const size_t mirrored = at + (b - inWord) + (word - 1 - inWord);
                EXPECT_EQ(before[mirrored], after[at + b]) << "vertex " << v << " channel " << ch << " byte " << b;
            }
        }
    }
    data.SwapEndianness();
    // Swapping twice restores the data. Comparing the whole block also covers the padding between
    // streams, which the loop above does not visit.
    EXPECT_EQ(before, BlockBytes(data));

    // With no block there is nothing to swap, and the call must return without reading through the
    // null pointer.
    VertexData empty;
    empty.SwapEndianness();
    EXPECT_EQ(nullptr, empty.GetDataPtr());
}

TEST(Meshes_VertexData, DefaultChannelValuesAreZeroAndOpaqueWhite)
{
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3},
                                {kShaderChannelColor, 0, kColor, 4},
                                {kShaderChannelTexCoord0, 1, kFloat, 2}};
    VertexData data;
    ASSERT_TRUE(ResizeTo(data, 4, request));
    // 0xAB is neither of the two default bytes, so what the call left alone can be told from what
    // it wrote.
    std::memset(data.GetDataPtr(), 0xAB, data.GetDataSize());

    // The second argument is a count, not an end: vertices 1 and 2 change, 0 and 3 do not.
    data.SetDefaultChannelValues(1, 2, Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0));
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        const bool inRange = v == 1 || v == 2;
        const uint8_t* color = data.GetChannelPointer(kShaderChannelColor, v);
        const uint8_t* uv = data.GetChannelPointer(kShaderChannelTexCoord0, v);
        const uint8_t* position = data.GetChannelPointer(kShaderChannelVertex, v);
        EXPECT_EQ(inRange ? 0xFFFFFFFFu : 0xABABABABu, LoadAt<uint32_t>(color, 0));
        EXPECT_EQ(inRange ? 0u : 0xABABABABu, LoadAt<uint32_t>(uv, 0));
        EXPECT_EQ(inRange ? 0u : 0xABABABABu, LoadAt<uint32_t>(uv, 1));
        EXPECT_EQ(0xABABABABu, LoadAt<uint32_t>(position, 0)) << "channels outside the mask stay";
    }

    // A range past the vertex count is cut to it.
    data.SetDefaultChannelValues(3, 100, Bit(kShaderChannelVertex));
    // Component 2 is the last one of the last vertex, so the cut range has to reach the very end
    // of the channel.
    EXPECT_EQ(0u, LoadAt<uint32_t>(data.GetChannelPointer(kShaderChannelVertex, 3), 2));
    // Starts past the 4 vertices, so nothing is left to write. The cut must not compute 4 - 9 in
    // unsigned arithmetic, which would wrap to a huge count.
    data.SetDefaultChannelValues(9, 1, kShaderChannelsAll);
}

TEST(Meshes_VertexData, CopyWithChannelsTakesTheSourceLayoutOfTheMask)
{
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3},
                                {kShaderChannelNormal, 0, kByte, 4},
                                {kShaderChannelColor, 1, kColor, 4}};
    VertexData source;
    ASSERT_TRUE(ResizeTo(source, 5, request));
    for (uint32_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = static_cast<uint8_t>(i);

    VertexData whole;
    ASSERT_TRUE(whole.CopyWithChannels(source, kShaderChannelsAll));
    // With all channels kept, the layout and with it the block size match, 5 x 16 + 5 x 4 = 100
    // bytes, so the blocks can be compared whole.
    EXPECT_EQ(BlockBytes(source), BlockBytes(whole));
    EXPECT_TRUE(SameChannelLayout(source, whole));
    EXPECT_NE(source.GetDataPtr(), whole.GetDataPtr());

    VertexData part;
    ASSERT_TRUE(part.CopyWithChannels(source, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor)));
    EXPECT_EQ(Bit(kShaderChannelVertex) | Bit(kShaderChannelColor), part.GetChannelMask());
    // The copy keeps the source's stream numbers instead of packing what is left into stream 0.
    EXPECT_EQ(1, part.GetChannel(kShaderChannelColor).stream);
    EXPECT_EQ(5u, part.GetVertexCount());
    EXPECT_EQ(64u + 20u, part.GetDataSize());  // 5 x 12, aligned to 64, then 5 x 4
    // Without the normal, the stride of stream 0 falls from 16 to 12, so vertices lie elsewhere in
    // the copy and must be compared through the channel pointers.
    for (uint32_t v = 0; v < 5; ++v)
    {
        EXPECT_EQ(0, std::memcmp(source.GetChannelPointer(kShaderChannelVertex, v),
                                 part.GetChannelPointer(kShaderChannelVertex, v), 12));
        EXPECT_EQ(0, std::memcmp(source.GetChannelPointer(kShaderChannelColor, v),
                                 part.GetChannelPointer(kShaderChannelColor, v), 4));
    }

    // A copy of itself.
    ASSERT_TRUE(part.CopyWithChannels(part, Bit(kShaderChannelColor)));
    // Source and destination are the same object here, so the old block has to be read before it
    // is released or replaced.
    EXPECT_EQ(Bit(kShaderChannelColor), part.GetChannelMask());
    EXPECT_EQ(0, std::memcmp(source.GetChannelPointer(kShaderChannelColor, 4),
                             part.GetChannelPointer(kShaderChannelColor, 4), 4));
}

// The inner scope ends the store's life before the array is checked a last time, so its destructor
// is covered as well.
TEST(Meshes_VertexData, SingleChannelViewsDescribeCallerData)
{
    float positions[6] = {1, 2, 3, 4, 5, 6};
    {
        VertexData view;
        ASSERT_TRUE(view.InitSingleChannelView(positions, 2, kShaderChannelVertex, VertexChannelFormat::Float, 3));
        EXPECT_FALSE(view.OwnsData());
        EXPECT_EQ(Bit(kShaderChannelVertex), view.GetChannelMask());
        EXPECT_EQ(12, view.GetStream(0).stride);
        EXPECT_EQ(24u, view.GetDataSize());
        // Three floats make a stride of 12, so vertex 1 starts at the fourth float of the caller's
        // array; nothing was copied.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(&positions[3]), view.GetChannelPointer(kShaderChannelVertex, 1));

        // Resizing a view converts into a block of its own and leaves the
        // caller's array alone.
        ASSERT_TRUE(ResizeTo(view, 2, LayoutRequest{{kShaderChannelVertex, 0, kFloat, 4}}));
        // From here on the store has a block to free; before the resize the memory was the
        // caller's.
        EXPECT_TRUE(view.OwnsData());
        EXPECT_EQ(4.0f, LoadAt<float>(view.GetChannelPointer(kShaderChannelVertex, 1), 0));
        // The added w is 1 because the view's channel is the position.
        EXPECT_EQ(1.0f, LoadAt<float>(view.GetChannelPointer(kShaderChannelVertex, 1), 3));
    }
    EXPECT_EQ(6.0f, positions[5]);

    VertexData refused;
    LogCapture log;
    // 100 floats take 400 bytes per vertex, more than the stride can hold. The checks below expect
    // an empty store, not one that still points at the array.
    EXPECT_FALSE(refused.InitSingleChannelView(positions, 2, kShaderChannelVertex, VertexChannelFormat::Float, 100));
    EXPECT_EQ(0u, refused.GetChannelMask());
    EXPECT_EQ(nullptr, refused.GetDataPtr());
}

TEST(Meshes_VertexData, ChannelLayoutHelpers)
{
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    const uint32_t mask = Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0);

    // 99 marks the entries: those outside the mask must still hold it afterwards.
    uint8_t offsets[kShaderChannelCount] = {99, 99, 99, 99, 99, 99, 99, 99};
    // 12 for the position, 4 for the colour and 8 for uv0, which puts them at 0, 12 and 16.
    EXPECT_EQ(24u, ComputeChannelOffsets(mask, formats, offsets));
    EXPECT_EQ(0, offsets[0]);
    EXPECT_EQ(99, offsets[1]);
    EXPECT_EQ(12, offsets[2]);
    EXPECT_EQ(16, offsets[3]);
    // A null offsets pointer asks for the stride alone.
    EXPECT_EQ(24u, ComputeChannelOffsets(mask, formats, nullptr));

    ChannelInfo channels[kShaderChannelCount];
    std::memset(channels, 0xEE, sizeof(channels));
    EXPECT_EQ(24u, BuildChannelLayoutFromMask(mask, formats, channels));
    // The four values are stream, offset, format and dimension.
    EXPECT_EQ(ChannelBytes({0, 12, kColor, 4}), ChannelBytes(channels[2]));
    EXPECT_EQ(ChannelBytes({0, 16, kFloat, 2}), ChannelBytes(channels[3]));
    EXPECT_EQ(0xEE, channels[1].stream) << "entries of other channels are not written";

    // The colour is in both masks with different formats, which shows whose wins; the normal is in
    // the second mask only.
    ChannelFormat other[kShaderChannelCount] = {};
    other[kShaderChannelColor] = {kFloat, 4};
    other[kShaderChannelNormal] = {kFloat16, 4};
    std::memset(channels, 0, sizeof(channels));
    // Packing follows channel order across both masks: position at 0, normal at 12, colour at 20,
    // uv0 at 24, 32 bytes in all. Taking the colour from the second table would add 16 bytes
    // instead of 4.
    EXPECT_EQ(12u + 8u + 4u + 8u,
              BuildChannelLayoutFromMaskMixed(mask, formats, Bit(kShaderChannelNormal) | Bit(kShaderChannelColor),
                                              other, channels));
    EXPECT_EQ(ChannelBytes({0, 12, kFloat16, 4}), ChannelBytes(channels[1])) << "only in mask B: B's format";
    EXPECT_EQ(ChannelBytes({0, 20, kColor, 4}), ChannelBytes(channels[2])) << "in both: A's format";

    // The entries as the device's layout key.
    VertexData data;
    const LayoutRequest request{{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelColor, 1, kColor, 4}};
    // The key depends on the layout alone, so no block is allocated for it.
    ASSERT_TRUE(data.ComputeLayout(2, request.mask, 0, request.streams, request.formats));
    const VertexChannelLayout key = data.GetChannelLayout();
    EXPECT_EQ(0, std::memcmp(key.channels, data.GetChannels(), sizeof(key.channels)));
    // The colour's offset counts from the start of its stream, so it is 0 in stream 1; where that
    // stream lies in the block is not part of the key.
    EXPECT_EQ(ChannelBytes({1, 0, kColor, 4}), ChannelBytes(key.channels[kShaderChannelColor]));
}

TEST(Meshes_VertexData, SimpleLayoutRule)
{
    struct Case
    {
        const char* name;
        LayoutRequest request;
        bool simple;
    };
    // Byte colours do not matter to the rule; the normal beside them makes that case fail. A
    // Float16 x3 uv takes 6 bytes, which is not a multiple of 4, but with a Float16 x1 uv the sum
    // is 8. The rule looks at the sum, not at each uv.
    const Case cases[] = {
        {"float positions and normals, uv Float2", {{kShaderChannelVertex, 0, kFloat, 3}, {kShaderChannelNormal, 0, kFloat, 3}, {kShaderChannelTexCoord0, 0, kFloat, 2}}, true},
        {"half positions", {{kShaderChannelVertex, 0, kFloat16, 4}}, false},
        {"byte tangents", {{kShaderChannelTangent, 0, kByte, 4}}, false},
        {"byte normals (colour bytes alone are fine)", {{kShaderChannelColor, 0, kColor, 4}, {kShaderChannelNormal, 0, kByte, 4}}, false},
        {"uv of 6 bytes", {{kShaderChannelTexCoord0, 0, kFloat16, 3}}, false},
        {"two uvs of 6 bytes", {{kShaderChannelTexCoord0, 0, kFloat16, 3}, {kShaderChannelTexCoord3, 0, kFloat16, 1}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        ASSERT_TRUE(data.ComputeLayout(1, c.request.mask, kShaderChannelsAll, c.request.streams, c.request.formats));
        // Checks the flag stored with the layout and the free function against the same answer, as
        // the two have to stay in step.
        EXPECT_EQ(c.simple, data.IsSimpleLayout());
        EXPECT_EQ(c.simple, IsSimpleVertexLayout(data));
    }
    VertexData cleared;
    // An empty store has no channel that could break the rule, and its uv bytes add up to 0.
    EXPECT_TRUE(cleared.IsSimpleLayout());
}

TEST(Meshes_VertexData, SwapExchangesEverything)
{
    VertexData a;
    VertexData b;
    ASSERT_TRUE(ResizeTo(a, 3, LayoutRequest{{kShaderChannelVertex, 0, kFloat, 3}}));
    const uint8_t* block = a.GetDataPtr();
    // The block changes hands without being copied, so the address moves to b, and a is left with
    // the empty state b had.
    a.Swap(b);
    EXPECT_EQ(nullptr, a.GetDataPtr());
    EXPECT_EQ(0u, a.GetChannelMask());
    EXPECT_EQ(block, b.GetDataPtr());
    EXPECT_EQ(3u, b.GetVertexCount());
    EXPECT_EQ(36u, b.GetDataSize());

    // Unlike a resize to 0 vertices, this drops the layout too, which is why the bytes per vertex
    // are 0 as well.
    b.Clear();
    EXPECT_EQ(nullptr, b.GetDataPtr());
    EXPECT_EQ(0u, b.GetVertexCount());
    EXPECT_EQ(0u, b.GetBytesPerVertex());
}
