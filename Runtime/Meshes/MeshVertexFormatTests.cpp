/*
 * Checks how layouts become numbered formats, how missing channels are filled, when a declaration
 * is reused and how static slots resolve. The device under the tests records each channel table it
 * is given, so a case can read the tables and count the lookups, one per cache miss. The fixture
 * has its own manager, which keeps the numbering independent between cases; the static slot case
 * goes through the global manager and has to destroy it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
// A null device that keeps every channel table it is asked to declare.
class LayoutRecordingDevice : public NullGfxDevice
{
public:
    VertexDeclaration* LookupVertexLayout(const VertexChannelLayout& layout) override
    {
        layouts.push_back(layout);
        return NullGfxDevice::LookupVertexLayout(layout);
    }
    std::vector<VertexChannelLayout> layouts;
};

class Meshes_MeshVertexFormat : public ::testing::Test
{
protected:
    // 134 is 2 + 4 + 128: normals, colours and tangents. It is set before each case because the
    // capabilities are global and one case zeroes them.
    void SetUp() override { GetGraphicsCapabilities().vertexChannelMask = 134; }

    LayoutRecordingDevice device;
    // Member order matters: the device is constructed before the scope that makes it global, and
    // destroyed after it.
    ScopedGlobalGfxDevice scope{device};
    MeshVertexFormatManager manager;
};

ChannelInfo VfChannel(uint8_t stream, uint8_t offset, VertexChannelFormat format, uint8_t dimension)
{
    return ChannelInfo{stream, offset, static_cast<uint8_t>(format), dimension};
}

VertexChannelLayout VfLayout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    VertexChannelLayout layout;
    // Formats are told apart by raw bytes, so the records that are not listed have to be zero.
    std::memset(&layout, 0, sizeof(layout));
    for (const auto& entry : channels)
        layout.channels[entry.first] = entry.second;
    return layout;
}

bool VfSame(const ChannelInfo& a, const ChannelInfo& b)
{
    return std::memcmp(&a, &b, sizeof(ChannelInfo)) == 0;
}

const ChannelInfo kVfAbsent = {0, 0, 0, 0};
const uint32_t kVfNormal = 1u << kShaderChannelNormal;
const uint32_t kVfColor = 1u << kShaderChannelColor;
const uint32_t kVfUV0 = 1u << kShaderChannelTexCoord0;
const uint32_t kVfUV1 = 1u << (kShaderChannelTexCoord0 + 1);
const uint32_t kVfTangent = 1u << kShaderChannelTangent;
}  // namespace

TEST_F(Meshes_MeshVertexFormat, OneFormatPerByteExactLayoutNumberedByFirstUse)
{
    const VertexChannelLayout a = VfLayout({{0, VfChannel(0, 0, VertexChannelFormat::Float, 3)},
                                          {3, VfChannel(0, 12, VertexChannelFormat::Float, 2)}});
    // Each variant differs from the first layout in a single byte, the UV offset or the UV format,
    // and that is enough for a new format.
    VertexChannelLayout offset = a;
    offset.channels[3].offset = 16;
    VertexChannelLayout format = a;
    format.channels[3].format = static_cast<uint8_t>(VertexChannelFormat::Float16);

    MeshVertexFormat* first = manager.GetVertexFormat(a);
    EXPECT_EQ(first->GetNumber(), 1u);
    EXPECT_EQ(first->GetChannelMask(), 1u | kVfUV0);
    EXPECT_EQ(manager.GetVertexFormat(a), first);
    EXPECT_EQ(manager.GetVertexFormat(offset)->GetNumber(), 2u);
    EXPECT_EQ(manager.GetVertexFormat(format)->GetNumber(), 3u);
    EXPECT_EQ(manager.GetVertexFormat(a)->GetNumber(), 1u);
    EXPECT_EQ(manager.GetFormatCount(), 3u);
}

TEST_F(Meshes_MeshVertexFormat, MissingChannelsReadALowerUVSetOrTheDeviceDefaultStreams)
{
    const ChannelInfo position = VfChannel(0, 0, VertexChannelFormat::Float, 3);
    const ChannelInfo uv = VfChannel(0, 12, VertexChannelFormat::Float, 2);
    MeshVertexFormat* format = manager.GetVertexFormat(VfLayout({{0, position}, {3, uv}}));

    // uv2 reads uv; normals (group 1) then colours (group 0) take the next
    // streams in the order met; the tangent shares the normals' stream.
    const VertexChannelLayout table = format->BuildChannelTable(1u | kVfNormal | kVfColor | kVfUV1 | kVfTangent, nullptr);
    EXPECT_TRUE(VfSame(table.channels[0], position));
    EXPECT_TRUE(VfSame(table.channels[1], VfChannel(1, 0, VertexChannelFormat::Color, 4)));
    EXPECT_TRUE(VfSame(table.channels[2], VfChannel(2, 0, VertexChannelFormat::Color, 4)));
    EXPECT_TRUE(VfSame(table.channels[3], uv));
    EXPECT_TRUE(VfSame(table.channels[4], uv));
    // Channel 5 was not requested, so it stays zero even though a lower UV set could have served
    // it.
    EXPECT_TRUE(VfSame(table.channels[5], kVfAbsent));
    EXPECT_TRUE(VfSame(table.channels[7], VfChannel(1, 4, VertexChannelFormat::Color, 4)));

    // The draw gets the two default streams in the same order.
    GfxVertexStream streams[4] = {};
    // Starts at 1 because stream 0 belongs to the mesh. The two appended entries land on 1 and 2,
    // the numbers used in the table.
    int count = 1;
    format->AddDefaultStreams(streams, count, 10, 1u | kVfNormal | kVfColor | kVfUV1 | kVfTangent, format->GetChannelMask());
    ASSERT_EQ(count, 3);
    EXPECT_EQ(streams[1].buffer, device.GetDefaultVertexStream(1, 10));
    EXPECT_EQ(streams[2].buffer, device.GetDefaultVertexStream(0, 10));
    EXPECT_EQ(streams[1].stride, 8u);

    // A device that supplies nothing leaves them absent.
    GetGraphicsCapabilities().vertexChannelMask = 0;
    // The request 7 is cut against the present channels 9 (1 + 8) and the UV mask 120, which
    // leaves 1, so normals and colours do not reach the table.
    const VertexChannelLayout bare = format->BuildChannelTable(CutRequestedChannels(1u | kVfNormal | kVfColor, format->GetChannelMask()), nullptr);
    EXPECT_TRUE(VfSame(bare.channels[1], kVfAbsent));
    EXPECT_TRUE(VfSame(bare.channels[2], kVfAbsent));
}

TEST_F(Meshes_MeshVertexFormat, DeclarationsAreCachedPerCutRequestAndExtraLayout)
{
    MeshVertexFormat* format = manager.GetVertexFormat(VfLayout({{0, VfChannel(0, 0, VertexChannelFormat::Float, 3)}}));
    MeshVertexFormat* extra = manager.GetVertexFormat(VfLayout({{2, VfChannel(0, 0, VertexChannelFormat::Color, 4)},
                                                             {6, VfChannel(1, 0, VertexChannelFormat::Float, 4)}}));

    VertexDeclaration* plain = format->GetVertexDeclaration(1u | kVfColor);
    VertexDeclaration* withExtra = format->GetVertexDeclaration(1u | kVfColor, extra);
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(format->GetCachedDeclarationCount(), 2u);
    ASSERT_EQ(device.layouts.size(), 2u);
    // The extra layout's streams follow the format's; its colour wins over
    // the default stream.
    EXPECT_TRUE(VfSame(device.layouts[0].channels[2], VfChannel(1, 0, VertexChannelFormat::Color, 4)));
    // The same record as in the first table, for another reason: there stream 1 is the default
    // colour stream, here it is the extra layout's stream 0 moved up by one. Channel 6 tells the
    // tables apart.
    EXPECT_TRUE(VfSame(device.layouts[1].channels[2], VfChannel(1, 0, VertexChannelFormat::Color, 4)));
    EXPECT_TRUE(VfSame(device.layouts[1].channels[6], VfChannel(2, 0, VertexChannelFormat::Float, 4)));

    // Repeats and requests cut to the same set are cache hits; channels the
    // layout lacks and the device cannot supply (mask 256 and beyond) are cut.
    EXPECT_EQ(format->GetVertexDeclaration(1u | kVfColor), plain);
    // 0xF00 sets bits 8 to 11, which are neither present, supplied (134) nor UV channels (120).
    EXPECT_EQ(format->GetVertexDeclaration(1u | kVfColor | 0xF00u), plain);
    EXPECT_EQ(format->GetVertexDeclaration(1u | kVfColor, extra), withExtra);
    EXPECT_EQ(device.layouts.size(), 2u);
    format->GetVertexDeclaration(1u);
    format->GetVertexDeclaration(1u | kVfNormal);
    // Two entries from before, plus the cut sets 1 and 3.
    EXPECT_EQ(format->GetCachedDeclarationCount(), 4u);
    EXPECT_EQ(format->GetVertexDeclaration(1u), format->GetVertexDeclaration(1u));
}

TEST_F(Meshes_MeshVertexFormat, StaticSlotsResolveAtGraphicsStartAndTheListIsBounded)
{
    // Slots may have been registered before the test runs, so it works from this count and returns
    // to it.
    const int before = GetStaticVertexFormatSlotCount();
    // Static because the list keeps the slot's address.
    static StaticVertexFormatSlot flares;
    ASSERT_TRUE(StaticVertexFormatSlot::Register(flares, 1u | kVfColor | kVfUV0));
    EXPECT_EQ(flares.format, nullptr);
    ResolveStaticVertexFormats();
    ASSERT_NE(flares.format, nullptr);
    const VertexChannelLayout& layout = flares.format->GetLayout();
    EXPECT_TRUE(VfSame(layout.channels[0], VfChannel(0, 0, VertexChannelFormat::Float, 3)));
    // Channels are packed in channel order: three floats take 12 bytes, the 4-byte colour follows
    // at 12 and the UV at 16.
    EXPECT_TRUE(VfSame(layout.channels[2], VfChannel(0, 12, VertexChannelFormat::Color, 4)));
    EXPECT_TRUE(VfSame(layout.channels[3], VfChannel(0, 16, VertexChannelFormat::Float, 2)));

    static StaticVertexFormatSlot more[StaticVertexFormatSlot::kMaxSlots];
    int accepted = 0;
    LogCapture log;
    for (StaticVertexFormatSlot& slot : more)
        accepted += StaticVertexFormatSlot::Register(slot, 1u) ? 1 : 0;
    // One place went to flares, so 32 - before - 1 of the 32 slots tried here fit and at least one
    // is refused.
    EXPECT_EQ(accepted, StaticVertexFormatSlot::kMaxSlots - before - 1);
    EXPECT_FALSE(log.Messages().empty());
    EXPECT_EQ(GetStaticVertexFormatSlotCount(), static_cast<int>(StaticVertexFormatSlot::kMaxSlots));
    // Takes the test's slots off the list; the global manager that resolving used is then
    // destroyed, so its formats do not carry over into other tests.
    TruncateStaticVertexFormatSlots(before);
    DestroyMeshVertexFormatManager();
}
