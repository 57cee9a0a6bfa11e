/*
 * Gathers vertices one at a time into fixed-size batches and draws each batch, either from a
 * dynamic VBO chunk or from a vertex buffer filled out of a staging block. Begin picks primitive
 * and bindings, Vertex copies the current vertex into the batch, and End draws it; Vertex also
 * calls End and StartBatch itself when a batch fills up. m_Write ties them together: it is
 * non-null just while a batch is open, and Vertex and End do nothing without one.
 * DrawImmediateShapeThrough stands apart and sends its shapes through the device's own immediate
 * calls.
 */
#include "Runtime/GfxDevice/ImmediateMode.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

#include <cstring>

namespace
{
// Channel offsets of the immediate vertex.
const uint8_t kImmediateChannelOffsets[kShaderChannelCount] = {0, 12, 24, 40, 52, 64, 76, 0};
// Counted in floats, and tied to the offsets above: the colour starts at 24 and takes 4 floats, so
// the next channel starts at 40. The last channel has dimension 0, meaning the vertex holds no
// data for it.
const uint8_t kImmediateChannelDimensions[kShaderChannelCount] = {3, 3, 4, 3, 3, 3, 3, 0};

// The dodecahedron's vertices on the unit circumsphere (two faces
// perpendicular to z) and its twelve pentagons.
const float kDodecahedronVertices[20][3] = {
    {0.607f, 0.0f, 0.795f},     {0.188f, 0.577f, 0.795f},   {0.188f, -0.577f, 0.795f},  {-0.491f, 0.357f, 0.795f},
    {-0.491f, -0.357f, 0.795f}, {0.982f, 0.0f, 0.188f},     {0.304f, 0.934f, 0.188f},   {0.304f, -0.934f, 0.188f},
    {-0.795f, 0.577f, 0.188f},  {-0.795f, -0.577f, 0.188f}, {0.795f, 0.577f, -0.188f},  {0.795f, -0.577f, -0.188f},
    {-0.304f, 0.934f, -0.188f}, {-0.304f, -0.934f, -0.188f}, {-0.982f, 0.0f, -0.188f},  {0.491f, 0.357f, -0.795f},
    {0.491f, -0.357f, -0.795f}, {-0.188f, 0.577f, -0.795f}, {-0.188f, -0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f},
};
const uint8_t kDodecahedronFaces[12][5] = {
    {0, 1, 3, 4, 2},     {0, 5, 10, 6, 1},    {1, 6, 12, 8, 3},    {3, 8, 14, 9, 4},
    {4, 9, 13, 7, 2},    {2, 7, 11, 5, 0},    {15, 17, 12, 6, 10}, {17, 19, 14, 8, 12},
    {19, 18, 13, 9, 14}, {18, 16, 11, 7, 13}, {16, 15, 10, 5, 11}, {15, 16, 18, 19, 17},
};
// Circumradius over inradius of a regular dodecahedron.
const float kDodecahedronCircumToInradius = 1.258408f;

// The cube's 24 corners as signs of the offsets, four per face: -z, +z, -x,
// +x, -y, +y.
const int8_t kCubeCorners[24][3] = {
    {1, -1, -1},  {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1},  // -z
    {-1, -1, 1},  {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},  // +z
    {-1, 1, -1},  {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1},  // -x
    {1, -1, -1},  {1, 1, -1},   {1, 1, 1},   {1, -1, 1},  // +x
    {-1, -1, -1}, {1, -1, -1},  {1, -1, 1},  {-1, -1, 1}, // -y
    {1, 1, -1},   {-1, 1, -1},  {-1, 1, 1},  {1, 1, 1},   // +y
};
}  // namespace

// The dynamic VBO choice is read once and stored, so Begin, StartBatch and End take the same path
// for the life of the object.
ImmediateModeState::ImmediateModeState(GfxDevice& device)
    : m_Device(device), m_Staging(kMemGfxDevice), m_UseDynamicVBO(GetGraphicsCapabilities().useDynamicVBOForImmediateMode)
{
    if (GetGraphicsCapabilities().usesGenericVertexAttributes)
    {
        m_DefaultBindings.Bind(kShaderChannelVertex, 12);
        m_DefaultBindings.Bind(kShaderChannelNormal, 13);
        m_DefaultBindings.Bind(kShaderChannelColor, 14);
        for (int unit = 0; unit < 4; ++unit)
            m_DefaultBindings.Bind(kShaderChannelTexCoord0 + unit, 15 + unit);
    }
    else
    {
        // Without generic attributes the colour goes to slot 1 and the normal to slot 2, the
        // reverse of their order above, and slot 3 stays unbound.
        m_DefaultBindings.Bind(kShaderChannelVertex, 0);
        m_DefaultBindings.Bind(kShaderChannelNormal, 2);
        m_DefaultBindings.Bind(kShaderChannelColor, 1);
        for (int unit = 0; unit < 4; ++unit)
            m_DefaultBindings.Bind(kShaderChannelTexCoord0 + unit, 4 + unit);
    }
    m_ActiveBindings = m_DefaultBindings;
    ResetCurrentVertex();
    m_Saved = m_Current;
}

// Both buffers are created on first use and may still be null. The device has to outlive this
// object.
ImmediateModeState::~ImmediateModeState()
{
    if (m_VertexBuffer != nullptr)
        m_Device.FreeBuffer(m_VertexBuffer);
    if (m_QuadIndexBuffer != nullptr)
        m_Device.FreeBuffer(m_QuadIndexBuffer);
}

// Everything is zero except the colour, which is white, so vertices drawn without setting a colour
// come out as opaque white.
void ImmediateModeState::ResetCurrentVertex()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& component : m_Current.color)
        component = 1.0f;
}

// Builds the layout for the channels that are both asked for and present in the vertex. Offsets
// stay fixed because whole vertices are stored whatever the mask: with just position and colour,
// the colour is still at 24. Skipped channels keep dimension 0.
VertexChannelLayout ImmediateModeState::MakeLayout(uint32_t channelMask)
{
    VertexChannelLayout layout = {};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & kChannelMask & (1u << channel)) == 0)
            continue;
        layout.channels[channel] = ChannelInfo{0, kImmediateChannelOffsets[channel], 0, kImmediateChannelDimensions[channel]};
    }
    return layout;
}

// Counts whole primitives only: 7 vertices give 2 triangles, 5 strip triangles, 1 quad, 3 lines or
// 6 line-strip segments. An unknown primitive gives 0, and End then draws nothing.
int ImmediateModeState::CountPrimitives(int primitive, uint32_t count)
{
    const int n = (int)count;
    switch (primitive)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
        case kPrimitiveQuads: return n / 4;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

void ImmediateModeState::StartBatch()
{
    m_Count = 0;
    // Cleared first, so that every early way out leaves the batch closed and later vertices are
    // ignored.
    m_Write = nullptr;
    if (m_UseDynamicVBO)
    {
        DynamicVBO* vbo = m_Device.GetOrCreateDynamicVBO();
        if (vbo == nullptr)
            return;
        m_Chunk = DynamicVBOChunkHandle();
        // Asks for room for a full batch, since the real count is known only when End releases the
        // chunk.
        if (vbo->GetChunk(kVertexStride, kBatchVertexCount, 0, m_Primitive, m_Chunk))
            m_Write = static_cast<uint8_t*>(m_Chunk.vertexData);
        else
            m_Chunk = DynamicVBOChunkHandle();
        return;
    }
    if (m_VertexBuffer != nullptr)
    {
        if (m_Staging.size() != kBatchBytes)
            m_Staging.resize_uninitialized(kBatchBytes);
        m_Write = m_Staging.data();
    }
}

// A call made while a batch is open is ignored, and that batch keeps its primitive and bindings.
void ImmediateModeState::Begin(int primitive, const ShaderChannelBindings* bindings)
{
    if (m_Write != nullptr)
        return;
    // If creation fails the pointer stays null and the next Begin tries again.
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = m_Device.NewVertexBuffer();
        if (m_VertexBuffer != nullptr)
            m_Device.FillBuffer(m_VertexBuffer, 1, 1, kBatchBytes, nullptr, 0);
    }
    m_ActiveBindings = bindings != nullptr ? *bindings : m_DefaultBindings;
    // Has to be set before StartBatch, which hands it to the dynamic VBO.
    m_Primitive = primitive;
    StartBatch();
    // Attributes set before Begin are lost here. Restarts inside Vertex skip this step, so colour,
    // normal and texture coordinates carry on across a seam.
    ResetCurrentVertex();
}

// Does no checking: the caller makes sure that a batch is open and has room for one more vertex.
void ImmediateModeState::AppendVertex(const ImmediateVertex& vertex)
{
    std::memcpy(m_Write + (size_t)m_Count * kVertexStride, &vertex, kVertexStride);
    ++m_Count;
}

void ImmediateModeState::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    AppendVertex(m_Current);
    // Keeps the last vertex but one of a full strip batch, because m_Current will hold only the
    // last one when the next batch is started.
    if (m_Count == kBatchVertexCount - 1 && m_Primitive == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    if (m_Count < kBatchVertexCount)
        return;

    // The batch is full: draw it and go on in a new one. A triangle strip
    // starts again with its last two vertices, a line strip with its last
    // one, so neither loses a primitive at the seam.
    End();
    // Primitive and bindings survive End, so the new batch continues with the same ones. Separate
    // triangles, quads and lines carry nothing over, so the batch size has to be a multiple of 3,
    // 4 and 2 for none of them to be split.
    StartBatch();
    if (m_Write == nullptr)
        return;
    if (m_Primitive == kPrimitiveTriangleStrip)
    {
        // The older vertex goes first to keep the strip's order, and an even batch size keeps its
        // winding. If no more vertices follow, the batch holds 2, which makes 0 triangles, so
        // nothing is drawn twice.
        AppendVertex(m_Saved);
        AppendVertex(m_Current);
    }
    else if (m_Primitive == kPrimitiveLineStrip)
    {
        AppendVertex(m_Current);
    }
}

// Remembers the declaration for the last mask only, so alternating between two masks means a
// lookup each time. A null result is looked up again on the next call.
VertexDeclaration* ImmediateModeState::GetDeclaration(uint32_t channelMask)
{
    if (m_Declaration == nullptr || channelMask != m_DeclarationMask)
    {
        m_Declaration = m_Device.LookupVertexLayout(MakeLayout(channelMask));
        m_DeclarationMask = channelMask;
    }
    return m_Declaration;
}

// Built once for the largest batch and shared by all smaller ones, which use just the front part.
IndexBuffer* ImmediateModeState::GetQuadIndexBuffer()
{
    if (m_QuadIndexBuffer != nullptr)
        return m_QuadIndexBuffer;
    m_QuadIndexBuffer = m_Device.NewIndexBuffer();
    if (m_QuadIndexBuffer == nullptr)
        return nullptr;
    uint16_t indices[kQuadIndexCount];
    for (int quad = 0; quad < kBatchVertexCount / 4; ++quad)
    {
        // Quad 1 has c = 4 and gives 5, 6, 4 and 6, 7, 4, two triangles sharing the edge 4-6.
        // Indices are 16-bit, so a batch may not exceed 65536 vertices.
        const uint16_t c = (uint16_t)(quad * 4);
        uint16_t* out = indices + quad * 6;
        out[0] = c + 1;
        out[1] = c + 2;
        out[2] = c;
        out[3] = c + 2;
        out[4] = c + 3;
        out[5] = c;
    }
    m_Device.FillBuffer(m_QuadIndexBuffer, 0, 0, sizeof(indices), indices, 0);
    return m_QuadIndexBuffer;
}

void ImmediateModeState::End()
{
    if (m_Write == nullptr)
        return;
    const uint32_t count = m_Count;
    const int primitives = CountPrimitives(m_Primitive, count);
    VertexDeclaration* declaration = GetDeclaration(m_ActiveBindings.channelMask);

    if (m_UseDynamicVBO)
    {
        DynamicVBO* vbo = m_Device.GetOrCreateDynamicVBO();
        if (vbo != nullptr)
        {
            // The chunk is released even when there is nothing to draw, and before the draw, with
            // the number of vertices really written.
            vbo->ReleaseChunk(m_Chunk, count, 0);
            if (primitives > 0)
                vbo->DrawChunk(m_Chunk, m_ActiveBindings, kChannelMask, declaration, nullptr, 0);
        }
        m_Chunk = DynamicVBOChunkHandle();
    }
    else if (primitives > 0)
    {
        // Only the batch's bytes go into the buffer (a failed write drops
        // the batch).
        const uint64_t bytes = (uint64_t)count * kVertexStride;
        if (void* destination = m_Device.BeginBufferWrite(m_VertexBuffer, 0, bytes))
        {
            std::memcpy(destination, m_Write, (size_t)bytes);
            m_Device.FinishBufferWrite(m_VertexBuffer, bytes);
            GfxVertexStream stream = {m_VertexBuffer, kVertexStride, 0};
            GfxDrawRange range = {};
            IndexBuffer* indices = nullptr;
            if (m_Primitive == kPrimitiveQuads && !GetGraphicsCapabilities().hasNativeQuads)
            {
                indices = GetQuadIndexBuffer();
                range.topology = kPrimitiveTriangles;
                // Divides before multiplying, so an incomplete quad is left out: 10 vertices give
                // 2 quads and 12 indices.
                range.indexCount = (int32_t)(count / 4 * 6);
            }
            else
            {
                range.topology = m_Primitive;
            }
            range.vertexCount = (int32_t)count;
            m_Device.DrawFromBuffers(indices, &stream, 1, &range, 1, declaration, m_ActiveBindings);
        }
    }
    // Reached on both paths, also after a failed write; until m_Write is null, Begin would ignore
    // the next call.
    m_Write = nullptr;
    m_Count = 0;
}

// For both shapes, size is the distance from the centre to a face. A cube at x = 10 with size 2
// reaches from 8 to 12.
void DrawImmediateShapeThrough(GfxDevice& device, int shape, float x, float y, float z, float size)
{
    if (shape == kImmediateShapeCube)
    {
        device.ImmBegin(kPrimitiveQuads, nullptr);
        device.ImmNormal(0.0f, 0.0f, 0.0f);
        for (const int8_t* corner : kCubeCorners)
            device.ImmVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
        device.ImmEnd();
        return;
    }
    if (shape == kImmediateShapeDodecahedron)
    {
        // The table lies on the unit circumsphere, so it is scaled up to put the faces at the
        // wanted distance: for size 1 the radius is about 1.258, and the top face lands at 0.795 *
        // 1.258, about 1.
        const float radius = size * kDodecahedronCircumToInradius;
        device.ImmBegin(kPrimitiveTriangles, nullptr);
        device.ImmNormal(0.0f, 0.0f, 0.0f);
        for (const uint8_t* face : kDodecahedronFaces)
        {
            // Splits each pentagon into a fan around its first corner: face 0, 1, 3, 4, 2 becomes
            // 0-1-3, 0-3-4 and 0-4-2. This relies on the table listing corners in order around the
            // face. The twelve faces make 108 vertices.
            for (int triangle = 0; triangle < 3; ++triangle)
            {
                for (int corner : {0, triangle + 1, triangle + 2})
                {
                    const float* unit = kDodecahedronVertices[face[corner]];
                    device.ImmVertex(x + radius * unit[0], y + radius * unit[1], z + radius * unit[2]);
                }
            }
        }
        device.ImmEnd();
        return;
    }
    // An unknown shape only logs an error; no immediate call has been made by then.
    LogFormat(kLogModeError, 0, "Unknown ImmediateShape");
}
