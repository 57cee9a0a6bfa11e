// Immediate mode and the immediate shapes against the recording device:
// batches of 768 vertices drawn as they fill, strips continued across the
// seam, quads as indexed triangles, the vertex bytes and the shapes.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sets the capabilities the immediate-mode state reads and restores them.
class ImmediateCapsScope
{
public:
    // The member initialiser copies the whole capability record before the body changes three
    // flags, so the destructor can put back the complete record. The tests declare this scope
    // before the device: the device then reads the changed flags when it makes its immediate-mode
    // state, and is destroyed before the old values return.
    ImmediateCapsScope(bool dynamicVBO, bool nativeQuads = false, bool genericAttributes = false)
        : m_Saved(GetGraphicsCapabilities())
    {
        GetGraphicsCapabilities().useDynamicVBOForImmediateMode = dynamicVBO;
        GetGraphicsCapabilities().hasNativeQuads = nativeQuads;
        GetGraphicsCapabilities().usesGenericVertexAttributes = genericAttributes;
    }
    ~ImmediateCapsScope() { GetGraphicsCapabilities() = m_Saved; }

private:
    GfxDeviceCaps m_Saved;
};

// Every DrawFromBuffers the device received, at any depth.
std::vector<const RecordedGfxCall*> ImmediateDraws(const RecordingGfxDevice& device)
{
    // The result points into the device's own call list, so a test reads it before it issues
    // further device calls that could grow that list.
    std::vector<const RecordedGfxCall*> draws;
    for (const RecordedGfxCall& call : device.GetCalls())
    {
        if (call.slot == kGfxOp_DrawFromBuffers)
            draws.push_back(&call);
    }
    return draws;
}

// Returns texts and not pointers, so the result stays valid while the device records more calls.
std::vector<std::string> ImmediateCallsNamed(const RecordingGfxDevice& device, int slot)
{
    std::vector<std::string> texts;
    for (const RecordedGfxCall& call : device.GetCalls())
    {
        if (call.slot == slot)
            texts.push_back(call.ToString());
    }
    return texts;
}

// The vertices the state's vertex buffer ("vb1") holds.
const ImmediateVertex* ImmediateBufferVertices(const RecordingGfxDevice& device)
{
    // Takes the first vertex buffer linked to the device, which holds while the test creates no
    // vertex buffer before the first batch. The cast relies on ImmediateVertex being 88 tightly
    // packed bytes.
    const GfxBuffer* buffer = device.GetFirstLinkedBuffer(kGfxBufferVertex);
    return reinterpret_cast<const ImmediateVertex*>(device.GetBufferData(buffer));
}

// Vertex i at (i, 2i, 3i).
void EmitImmediateVertices(GfxDevice& device, int count)
{
    // The three components differ for every index but 0, so swapped components or a vertex from
    // the wrong place show up in a comparison. The largest value used, 3 * 1536 = 4608, is exact
    // in a float, which allows comparison without a tolerance.
    for (int i = 0; i < count; ++i)
        device.ImmVertex((float)i, (float)(2 * i), (float)(3 * i));
}
}  // namespace

TEST(GfxDevice_ImmediateMode, VertexLayoutAndDefaultBindings)
{
    // The mask has eight bits set but ImmediateVertex has seven channels. The surplus bit is the
    // tangent, whose dimension must stay 0 so that no declaration reads a channel the vertex does
    // not hold.
    const VertexChannelLayout layout = ImmediateModeState::MakeLayout(0xFF);
    // The offsets are running sums of the float counts below times 4: position ends at 12, normal
    // at 24, the four-float colour at 40, and the texture coordinates start at 40, 52, 64 and 76,
    // ending at 88.
    const int offsets[7] = {0, 12, 24, 40, 52, 64, 76};
    const int dimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    for (int channel = 0; channel < 7; ++channel)
    {
        EXPECT_EQ(layout.channels[channel].offset, offsets[channel]) << channel;
        EXPECT_EQ(layout.channels[channel].dimension, dimensions[channel]) << channel;
        EXPECT_EQ(layout.channels[channel].format, 0) << channel;
    }
    EXPECT_EQ(layout.channels[kShaderChannelTangent].dimension, 0) << "no tangent channel";
    // Mask 0x05 has bits 0 and 2, position and colour. The normal is bit 1, so it must be left out
    // although it lies between the two in memory.
    EXPECT_EQ(ImmediateModeState::MakeLayout(0x05).channels[kShaderChannelNormal].dimension, 0);

    struct Case
    {
        bool generic;
        // Indexed by channel, the value being the slot that reads it. Without generic attributes
        // the normal goes to slot 2 and the colour to slot 1, and slot 3 stays free: bits 0, 1, 2
        // and 4 to 7 give the slot mask 0xF7 seen in the draw texts below.
        int slots[7];  // position, normal, colour, uv0-3
    };
    const Case cases[] = {{false, {0, 2, 1, 4, 5, 6, 7}}, {true, {12, 13, 14, 15, 16, 17, 18}}};
    for (const Case& c : cases)
    {
        // The flag must be set before GetImmediateModeState, because the state reads it in its
        // constructor and builds the default bindings from it.
        ImmediateCapsScope caps(false, false, c.generic);
        RecordingGfxDevice device;
        const ShaderChannelBindings& bindings = device.GetImmediateModeState().GetDefaultBindings();
        EXPECT_EQ(bindings.channelMask, 0x7Fu);
        for (int channel = 0; channel < 7; ++channel)
            EXPECT_EQ(bindings.slotChannels[c.slots[channel]], channel) << "generic " << c.generic;
    }
}

TEST(GfxDevice_ImmediateMode, FullBatchesDrawAsTheyFillAndStripsContinueAcrossTheSeam)
{
    struct Case
    {
        const char* name;
        int primitive;
        int vertices;
        std::vector<int> drawnVertexCounts;
        // The first vertex indices of the batch left in the buffer.
        std::vector<int> lastBatchStart;
    };
    // A strip repeats the vertices its next primitive shares with the last batch: two for
    // triangles, so 1000 - 768 + 2 = 234, and one for lines, so 1000 - 768 + 1 = 233. Lists repeat
    // nothing, since 768 divides by 2 and by 3 and no primitive straddles the seam. 1537 points
    // are two full batches and one point.
    const Case cases[] = {
        {"triangle list of 768", kPrimitiveTriangles, 768, {768}, {}},
        {"triangle list of 1000", kPrimitiveTriangles, 1000, {768, 232}, {768, 769}},
        {"triangle strip of 1000", kPrimitiveTriangleStrip, 1000, {768, 234}, {766, 767, 768}},
        {"line strip of 1000", kPrimitiveLineStrip, 1000, {768, 233}, {767, 768}},
        {"lines of 1000", kPrimitiveLines, 1000, {768, 232}, {768, 769}},
        {"points of 1537", kPrimitivePoints, 1537, {768, 768, 1}, {1536}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImmediateCapsScope caps(false);
        RecordingGfxDevice device;
        device.ImmBegin(c.primitive, nullptr);
        EmitImmediateVertices(device, c.vertices);
        // Taken before ImmEnd to tell the draws made by full batches from the one made at the end.
        const size_t drawsBeforeEnd = ImmediateDraws(device).size();
        device.ImmEnd();

        const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
        ASSERT_EQ(draws.size(), c.drawnVertexCounts.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            // In the range tuple the first number is the topology, the third the index count and
            // the sixth the vertex count. The index count is 0 because nothing here is indexed.
            // Later batches must reuse vb1 and decl1, so a second buffer or declaration would fail
            // the comparison.
            EXPECT_EQ(draws[i]->ToString(), "DrawFromBuffers(null, [(vb1, 88)], 1, [(" + std::to_string(c.primitive) +
                                                ", 0, 0, 0, 0, " + std::to_string(c.drawnVertexCounts[i]) +
                                                ", 0)], 1, decl1, {slots 0xF7, channels 0x7F})");
        }
        // A batch that ended full draws at its last vertex; ImmEnd then
        // finds an empty batch.
        if (c.vertices % 768 == 0)
        {
            EXPECT_EQ(drawsBeforeEnd, draws.size());
        }
        // Each drawn batch writes its own bytes into the buffer, no more;
        // the empty batch after a full one writes nothing.
        const std::vector<std::string> begins = ImmediateCallsNamed(device, kGfxOp_BeginBufferWrite);
        const std::vector<std::string> finishes = ImmediateCallsNamed(device, kGfxOp_FinishBufferWrite);
        ASSERT_EQ(begins.size(), c.drawnVertexCounts.size());
        ASSERT_EQ(finishes.size(), c.drawnVertexCounts.size());
        for (size_t i = 0; i < finishes.size(); ++i)
        {
            // For the triangle strip this gives 768 * 88 = 67,584 bytes and then 234 * 88 =
            // 20,592.
            const std::string bytes = std::to_string(c.drawnVertexCounts[i] * 88);
            // The text is cut after the first closing parenthesis, so the arguments are compared
            // and whatever follows them is not.
            EXPECT_EQ(begins[i].substr(0, begins[i].find(')') + 1), "BeginBufferWrite(vb1, 0, " + bytes + ")") << i;
            EXPECT_EQ(finishes[i], "FinishBufferWrite(vb1, " + bytes + ")") << i;
        }

        const ImmediateVertex* vertices = ImmediateBufferVertices(device);
        ASSERT_NE(vertices, nullptr);
        for (size_t i = 0; i < c.lastBatchStart.size(); ++i)
        {
            // Each batch is written from offset 0, so the start of the buffer shows the last
            // batch. For the triangle strip vertex 0 of the buffer is emitted vertex 766, at (766,
            // 1532, 2298). The 768 case has an empty list and checks nothing here.
            const float index = (float)c.lastBatchStart[i];
            EXPECT_EQ(vertices[i].position[0], index) << i;
            EXPECT_EQ(vertices[i].position[1], 2.0f * index) << i;
            EXPECT_EQ(vertices[i].position[2], 3.0f * index) << i;
        }
    }
}

TEST(GfxDevice_ImmediateMode, QuadsDrawAsIndexedTrianglesWithoutNativeQuads)
{
    {
        ImmediateCapsScope caps(false, false);
        RecordingGfxDevice device;
        device.ImmBegin(kPrimitiveQuads, nullptr);
        // Eight vertices are two quads, and at six indices a quad the draw below must have 12
        // indices and still name 8 vertices.
        EmitImmediateVertices(device, 8);
        device.ImmEnd();
        const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->ToString(),
                  "DrawFromBuffers(ib1, [(vb1, 88)], 1, [(0, 0, 12, 0, 0, 8, 0)], 1, decl1, {slots 0xF7, channels 0x7F})");
        const GfxBuffer* indexBuffer = device.GetFirstLinkedBuffer(kGfxBufferIndex);
        ASSERT_NE(indexBuffer, nullptr);
        // The buffer is sized for a full batch from the start: 768 / 4 = 192 quads, 1,152 indices
        // of two bytes, 2,304 bytes. That is why one buffer can serve a batch of whatever length.
        EXPECT_EQ(indexBuffer->GetSize(), 1152u * 2u);
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(device.GetBufferData(indexBuffer));
        // A quad with first vertex b becomes (b+1, b+2, b) and (b+2, b+3, b). Both triangles end
        // with b, so the last vertex of each is the quad's first one; another rotation would cover
        // the same area but fail here.
        const uint16_t expected[12] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
        EXPECT_EQ(std::memcmp(indices, expected, sizeof(expected)), 0);
        // The last of the 192 quads has number 191: its indices start at 191 * 6 = 1146 and its
        // first vertex is 191 * 4 = 764, so the pattern begins with 765 and ends with 764.
        EXPECT_EQ(indices[1146], 765) << "the last quad's first index";
        EXPECT_EQ(indices[1151], 764) << "the last quad's last index";

        // The index buffer is made once.
        device.ImmBegin(kPrimitiveQuads, nullptr);
        EmitImmediateVertices(device, 4);
        device.ImmEnd();
        EXPECT_EQ(ImmediateCallsNamed(device, kGfxOp_NewIndexBuffer).size(), 1u);
    }
    {
        // With native quads the vertices go out under the quad topology itself, without an index
        // buffer and with an index count of 0.
        ImmediateCapsScope caps(false, true);
        RecordingGfxDevice device;
        device.ImmBegin(kPrimitiveQuads, nullptr);
        EmitImmediateVertices(device, 8);
        device.ImmEnd();
        const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0]->ToString(),
                  "DrawFromBuffers(null, [(vb1, 88)], 1, [(2, 0, 0, 0, 0, 8, 0)], 1, decl1, {slots 0xF7, channels 0x7F})");
    }
}

TEST(GfxDevice_ImmediateMode, TooFewVerticesDrawAndWriteNothing)
{
    // Two vertices make no triangle in either mode: 2 / 3 rounds down to 0, and a strip of n
    // vertices has n - 2 triangles. The write must be skipped as well as the draw.
    for (int primitive : {kPrimitiveTriangles, kPrimitiveTriangleStrip})
    {
        ImmediateCapsScope caps(false);
        RecordingGfxDevice device;
        device.ImmBegin(primitive, nullptr);
        EmitImmediateVertices(device, 2);
        device.ImmEnd();
        EXPECT_TRUE(ImmediateDraws(device).empty()) << primitive;
        EXPECT_TRUE(ImmediateCallsNamed(device, kGfxOp_BeginBufferWrite).empty()) << primitive;
        EXPECT_TRUE(ImmediateCallsNamed(device, kGfxOp_FinishBufferWrite).empty()) << primitive;
    }
}

TEST(GfxDevice_ImmediateMode, AttributesGoIntoTheVertexAndBatchesStartFromTheDefaults)
{
    ImmediateCapsScope caps(false);
    RecordingGfxDevice device;
    // Set outside a batch: ImmBegin resets them.
    device.ImmColor(0.5f, 0.5f, 0.5f, 0.5f);
    device.ImmBegin(kPrimitivePoints, nullptr);
    // Emitted before any attribute is set, so this vertex must carry the defaults, and not the
    // grey colour set ahead of ImmBegin.
    device.ImmVertex(1.0f, 2.0f, 3.0f);
    // The setters change the current vertex; ImmVertex copies it into the batch. These values must
    // therefore reach the second vertex and leave the first one as it was.
    device.ImmNormal(0.0f, 1.0f, 0.0f);
    device.ImmColor(0.25f, 0.5f, 0.75f, 1.0f);
    device.ImmTexCoordAllUnits(7.0f, 8.0f, 9.0f);
    // Comes after ImmTexCoordAllUnits to show that one unit can be changed while units 0, 1 and 3
    // keep 7, 8, 9.
    device.ImmTexCoord(2, -1.0f, -2.0f, -3.0f);
    // Units run from 0 to 3. texCoords is the last field of the vertex, so a unit of 4 would land
    // behind it and has to be ignored.
    device.ImmTexCoord(4, 100.0f, 100.0f, 100.0f);
    device.ImmVertex(4.0f, 5.0f, 6.0f);
    // If this call took effect it would restart the batch, and the two points already gathered
    // would be lost.
    device.ImmBegin(kPrimitiveTriangles, nullptr);  // ignored inside a batch
    device.ImmEnd();
    device.ImmVertex(9.0f, 9.0f, 9.0f);  // ignored outside a batch
    device.ImmEnd();                     // ignored without a batch

    const ImmediateVertex* vertices = ImmediateBufferVertices(device);
    ASSERT_NE(vertices, nullptr);
    // Zero-filling covers normal and texture coordinates; position and colour are then set.
    // Comparing bytes works because the vertex is 22 floats without padding.
    ImmediateVertex first = {};
    first.position[0] = 1.0f;
    first.position[1] = 2.0f;
    first.position[2] = 3.0f;
    for (float& c : first.color)
        c = 1.0f;
    EXPECT_EQ(std::memcmp(&vertices[0], &first, sizeof(first)), 0);
    const ImmediateVertex second = {{4.0f, 5.0f, 6.0f},
                                    {0.0f, 1.0f, 0.0f},
                                    {0.25f, 0.5f, 0.75f, 1.0f},
                                    {{7.0f, 8.0f, 9.0f}, {7.0f, 8.0f, 9.0f}, {-1.0f, -2.0f, -3.0f}, {7.0f, 8.0f, 9.0f}}};
    EXPECT_EQ(std::memcmp(&vertices[1], &second, sizeof(second)), 0);
    // One draw and one finished write show that the nested ImmBegin, the stray ImmVertex and the
    // second ImmEnd had no effect on the device.
    EXPECT_EQ(ImmediateDraws(device).size(), 1u);
    EXPECT_EQ(ImmediateCallsNamed(device, kGfxOp_FinishBufferWrite).size(), 1u);

    // ForgetCachedState resets the current vertex too.
    device.ImmColor(0.0f, 0.0f, 0.0f, 0.0f);
    device.ForgetCachedState();
    EXPECT_EQ(device.GetImmediateModeState().GetCurrentVertex().color[0], 1.0f);
}

TEST(GfxDevice_ImmediateMode, AFailedBufferWriteDropsTheBatch)
{
    ImmediateCapsScope caps(false);
    RecordingGfxDevice device;
    // Makes the request for buffer memory fail at the end of the batch. The vertices themselves
    // are gathered in the state's own memory, so emitting them still works.
    device.scripts.BeginBufferWrite = [](GfxBuffer*, uint64_t, uint64_t) -> void* { return nullptr; };
    device.ImmBegin(kPrimitiveTriangles, nullptr);
    EmitImmediateVertices(device, 6);
    device.ImmEnd();
    // The batch must close even though its write failed; left open, it would make the next
    // ImmBegin be ignored.
    EXPECT_FALSE(device.GetImmediateModeState().IsBatchOpen());
    EXPECT_TRUE(ImmediateDraws(device).empty());
    // One attempt and no retry. FinishBufferWrite must not follow a write that never began.
    EXPECT_EQ(ImmediateCallsNamed(device, kGfxOp_BeginBufferWrite).size(), 1u);
    EXPECT_TRUE(ImmediateCallsNamed(device, kGfxOp_FinishBufferWrite).empty());

    // The next batch, with the buffer writable again, draws.
    device.scripts.BeginBufferWrite = nullptr;
    device.ImmBegin(kPrimitiveTriangles, nullptr);
    EmitImmediateVertices(device, 3);
    device.ImmEnd();
    EXPECT_EQ(ImmediateDraws(device).size(), 1u);
}

TEST(GfxDevice_ImmediateMode, DynamicVBOChunksCarryTheBatches)
{
    ImmediateCapsScope caps(true);
    RecordingGfxDevice device;
    // The script supplies the dynamic VBO when the device asks for one. Capturing the device by
    // reference works because the script is stored in that same device.
    device.scripts.MakeDynamicVBO = [&device]() -> DynamicVBO* {
        return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 1, 0, 0);
    };
    ShaderChannelBindings positionsOnly;
    // One channel bound to slot 0 makes both masks in the draw texts 0x1, in place of the default
    // 0xF7 and 0x7F.
    positionsOnly.Bind(kShaderChannelVertex, 0);
    device.ImmBegin(kPrimitiveTriangleStrip, &positionsOnly);
    EmitImmediateVertices(device, 1000);
    device.ImmEnd();

    const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->ToString(),
              "DrawFromBuffers(null, [(vb1, 88)], 1, [(1, 0, 0, 0, 0, 768, 0)], 1, decl1, {slots 0x1, channels 0x1})");
    EXPECT_EQ(draws[1]->ToString(),
              "DrawFromBuffers(null, [(vb2, 88)], 1, [(1, 0, 0, 0, 0, 234, 0)], 1, decl1, {slots 0x1, channels 0x1})");
    // The second chunk starts with the first one's last two vertices.
    GenericDynamicVBO* vbo = static_cast<GenericDynamicVBO*>(device.GetOrCreateDynamicVBO());
    ASSERT_EQ(vbo->GetVertexBufferCount(), 2u);
    // The chunk keeps the full 88-byte stride although just the position is bound, so its memory
    // can be read as whole ImmediateVertex records.
    const ImmediateVertex* second = reinterpret_cast<const ImmediateVertex*>(device.GetBufferData(vbo->GetVertexBuffer(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0].position[0], 766.0f);
    EXPECT_EQ(second[1].position[0], 767.0f);
    EXPECT_EQ(second[2].position[0], 768.0f);
    // The declaration holds the bound channels only.
    EXPECT_EQ(ImmediateCallsNamed(device, kGfxOp_LookupVertexLayout),
              std::vector<std::string>{"LookupVertexLayout({0:0/0/0/3}) -> decl1"});
}

TEST(GfxDevice_ImmediateMode, TheCubeIsTwentyFourQuadVerticesInFaceOrder)
{
    ImmediateCapsScope caps(false);
    RecordingGfxDevice device;
    device.DrawImmediateShape(kImmediateShapeCube, 10.0f, 20.0f, 30.0f, 2.0f);
    // Entry 0 is passed over; the two entries checked are the quad batch being opened and the zero
    // normal set before the vertices.
    EXPECT_EQ(device.GetCallTexts(1)[1], "ImmBegin(2, null)");
    EXPECT_EQ(device.GetCallTexts(1)[2], "ImmNormal(0, 0, 0)");
    const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->ToString(),
              "DrawFromBuffers(ib1, [(vb1, 88)], 1, [(0, 0, 36, 0, 0, 24, 0)], 1, decl1, {slots 0xF7, channels 0x7F})");
    // Four rows make a face, and within a face one sign is constant: the faces follow as -z, +z,
    // -x, +x, -y, +y. The order inside a face fixes its winding, so rows must not be rearranged.
    const int signs[24][3] = {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  {-1, -1, 1}, {1, -1, 1},
                              {1, 1, 1},   {-1, 1, 1},   {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},
                              {1, -1, -1}, {1, 1, -1},   {1, 1, 1},   {1, -1, 1},  {-1, -1, -1}, {1, -1, -1},
                              {1, -1, 1},  {-1, -1, 1},  {1, 1, -1},  {-1, 1, -1}, {-1, 1, 1},  {1, 1, 1}};
    const ImmediateVertex* vertices = ImmediateBufferVertices(device);
    ASSERT_NE(vertices, nullptr);
    for (int i = 0; i < 24; ++i)
    {
        // The first vertex, for example, is (10 + 2, 20 - 2, 30 - 2) = (12, 18, 28). These small
        // whole numbers are exact in a float.
        EXPECT_EQ(vertices[i].position[0], 10.0f + 2.0f * signs[i][0]) << i;
        EXPECT_EQ(vertices[i].position[1], 20.0f + 2.0f * signs[i][1]) << i;
        EXPECT_EQ(vertices[i].position[2], 30.0f + 2.0f * signs[i][2]) << i;
        EXPECT_EQ(vertices[i].normal[2], 0.0f);
    }
}

TEST(GfxDevice_ImmediateMode, TheDodecahedronIsTwelvePentagonsAsThirtySixTriangles)
{
    ImmediateCapsScope caps(false);
    RecordingGfxDevice device;
    const float size = 2.0f;
    device.DrawImmediateShape(kImmediateShapeDodecahedron, 1.0f, -1.0f, 0.5f, size);
    const std::vector<const RecordedGfxCall*> draws = ImmediateDraws(device);
    ASSERT_EQ(draws.size(), 1u);
    // Twelve pentagons of three triangles give 12 * 3 * 3 = 108 vertices, which fit into one batch
    // and therefore one draw.
    EXPECT_EQ(draws[0]->ToString(),
              "DrawFromBuffers(null, [(vb1, 88)], 1, [(0, 0, 0, 0, 0, 108, 0)], 1, decl1, {slots 0xF7, channels 0x7F})");
    const ImmediateVertex* vertices = ImmediateBufferVertices(device);
    ASSERT_NE(vertices, nullptr);
    // A regular dodecahedron's corners lie 1.258408 times as far from its centre as its faces do,
    // so faces that touch the sphere of radius 2 put the corners at about 2.517.
    const float radius = size * 1.258408f;
    // The first pentagon (0, 1, 3, 4, 2) as the fan (0, 1, 3), (0, 3, 4),
    // (0, 4, 2); vertex 0 is (0.607, 0, 0.795).
    EXPECT_EQ(vertices[0].position[0], 1.0f + radius * 0.607f);
    // The expected value is computed as centre plus radius times table entry, so that it rounds as
    // the drawn one does; the comparison is exact.
    EXPECT_EQ(vertices[0].position[1], -1.0f + radius * 0.0f);
    EXPECT_EQ(vertices[0].position[2], 0.5f + radius * 0.795f);
    for (int triangle = 0; triangle < 3; ++triangle)
        EXPECT_EQ(std::memcmp(vertices[triangle * 3].position, vertices[0].position, 12), 0) << "fan centre";
    EXPECT_EQ(std::memcmp(vertices[2].position, vertices[4].position, 12), 0) << "vertex 3 shared";
    EXPECT_EQ(std::memcmp(vertices[5].position, vertices[7].position, 12), 0) << "vertex 4 shared";
    // Every corner lies on the circumsphere (the table's three decimals).
    for (int i = 0; i < 108; ++i)
    {
        const float dx = vertices[i].position[0] - 1.0f;
        const float dy = vertices[i].position[1] + 1.0f;
        const float dz = vertices[i].position[2] - 0.5f;
        // The table's rounding moves corners slightly off the sphere: vertex 0 has length
        // sqrt(0.607² + 0.795²), about 1.0002. The allowance of 0.2 percent covers that but not a
        // wrong table entry of noticeable size.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), radius, radius * 2e-3f) << i;
    }
    // The last pentagon (15, 16, 18, 19, 17) ends with vertex 17 =
    // (-0.188, 0.577, -0.795).
    EXPECT_EQ(vertices[107].position[0], 1.0f + radius * -0.188f);
    // Vertex 107 is the last corner of the twelfth fan's third triangle, (15, 19, 17), so it also
    // shows that the table was walked to its end.
    EXPECT_EQ(vertices[107].position[2], 0.5f + radius * -0.795f);
}

TEST(GfxDevice_ImmediateMode, AnUnknownShapeLogsAndDrawsNothing)
{
    RecordingGfxDevice device;
    // The capture has to exist before the call whose message it is to collect.
    LogCapture log;
    device.DrawImmediateShape(2, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown ImmediateShape"});
    // The outer call stands alone in the list, so the unknown shape is turned away before a batch
    // is opened.
    EXPECT_EQ(device.GetCallTexts(5), std::vector<std::string>{"DrawImmediateShape(2, 0, 0, 0, 1)"});
}
