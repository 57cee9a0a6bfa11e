// The OpenGL ES device's vertex and index buffers, vertex layouts and
// DrawFromBuffers: the program's vertex inputs mapped to GL attributes, the
// draw records issued after PrepareDraw, and the statistics.

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <climits>

namespace
{
// GL attribute and attribute kind (0 float, 1 normalised) of a program's
// vertex-input slot; attribute -1 for slot 3, which no attribute serves.
struct SlotAttributeGLES
{
    // A negative value marks a slot without an attribute, so it must be tested before the number
    // is used as a shift or passed to GL.
    int attribute;
    int kind;
};

// Maps by fixed ranges: slots 0 to 2 keep their number, slot 3 has none, and slots 4 to 11 move
// down by one to close that gap, so slot 4 gives attribute 3 and slot 11 gives 10. Slots from 12
// count from 0 again as normalised inputs, so slot 13 gives attribute 1.
SlotAttributeGLES AttributeForSlot(int slot)
{
    if (slot == 0)
        return {0, 0};
    if (slot == 1)
        return {1, 1};
    if (slot == 2)
        return {2, 0};
    if (slot == 3)
        return {-1, 0};
    if (slot <= 11)
        return {slot - 1, 0};
    return {slot - 12, 1};
}

const int kFormatNormalisedBytes = 2;
const int kFormatInteger = 4;
}  // namespace

// --- Buffers ---

IndexBuffer* GfxDeviceGLES::NewIndexBuffer()
{
    // LinkBuffer here is matched by UnlinkBuffer in FreeBuffer, so a buffer made by the device has
    // to be released through the device.
    IndexBufferGLES* buffer = QUARN_NEW(IndexBufferGLES, kMemGfxDevice)();
    LinkBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGLES::NewVertexBuffer()
{
    VertexBufferGLES* buffer = QUARN_NEW(VertexBufferGLES, kMemGfxDevice)();
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data,
                               uint32_t flags)
{
    if (buffer == nullptr)
        return;
    // `usage` is the engine's buffer mode; `mode` the value the buffer keeps.
    // The buffer reports the size it holds: 0 when no storage was had.
    const bool filled = DrawBufferStorageOf(buffer).Fill(usage, (uint32_t)mode, size, data);
    // The flag selects the cast, so it must agree with the class the buffer was created as;
    // FreeBuffer relies on the same rule.
    if (buffer->IsIndexBuffer())
        static_cast<IndexBufferGLES*>(buffer)->SetFill(usage, mode, filled ? size : 0);
    else
        static_cast<VertexBufferGLES*>(buffer)->SetFill(usage, mode, filled ? size : 0);
}

// A write opened here is closed by FinishBufferWrite on the same buffer. A null buffer gives a
// null pointer, so the caller has to test the result before writing.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    return buffer != nullptr ? DrawBufferStorageOf(buffer).BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (buffer != nullptr)
        DrawBufferStorageOf(buffer).FinishWrite(bytesWritten);
}

void GfxDeviceGLES::FreeBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked while the object still exists; deleting first would leave the device linked to
    // freed memory.
    UnlinkBuffer(buffer);
    if (buffer->IsIndexBuffer())
        QUARN_DELETE(static_cast<IndexBufferGLES*>(buffer), kMemGfxDevice);
    else
        QUARN_DELETE(static_cast<VertexBufferGLES*>(buffer), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::LookupVertexLayout(const VertexChannelLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

// --- Draws ---

void GfxDeviceGLES::SetupVertexAttributes(const ShaderChannelBindings& bindings,
                                          const VertexDeclarationGLES& declaration, const GfxVertexStream* streams,
                                          int streamCount, int baseVertex, int vertexCount)
{
    const VertexChannelLayout& layout = declaration.GetLayout();
    // Bounded by the driver's limit and by the wrapper's own maximum, whichever is smaller.
    const int attributeCount = std::min<int>(m_GL.GetCaps().gles.maxVertexAttributes, GLInterfaceGLES::kMaxVertexAttributes);
    uint32_t setAttributes = 0;
    // Drops bits beyond the known slots, and the loop ends once no higher bit is left. With mask
    // 0b101 it handles slots 0 and 2, skips slot 1 and stops at slot 3.
    const uint32_t slotMask = bindings.inputSlotMask & ((1u << ShaderChannelBindings::kInputSlotCount) - 1);
    for (int slot = 0; slot < ShaderChannelBindings::kInputSlotCount && (slotMask >> slot) != 0; ++slot)
    {
        if ((slotMask & (1u << slot)) == 0)
            continue;
        const int channel = bindings.slotChannels[slot];
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = layout.channels[channel];
        // A stream index equal to streamCount stands for the default stream. With two streams, 0
        // and 1 pick the caller's buffers, 2 picks the default and 3 is skipped.
        if (info.dimension == 0 || info.stream > streamCount)
            continue;

        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (info.stream == streamCount)
        {
            // A channel the mesh lacks reads the device's default stream.
            if (vertexCount <= 0)
                continue;
            const bool normalOrTangent = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
            // Default stream 1 serves normals and tangents, stream 0 the other channels. The
            // vertex count is passed so that the stream can cover the draw.
            buffer = GetDefaultVertexStream(normalOrTangent ? 1 : 0, vertexCount);
            stride = kDefaultStreamStride;
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        // A skipped slot leaves its bit out of setAttributes, so the sweep at the end can turn off
        // an attribute that an earlier draw left enabled.
        if (buffer == nullptr)
            continue;

        SlotAttributeGLES target = AttributeForSlot(slot);
        if (target.attribute < 0)
        {
            PrintConsole("Warning: unspecified texcoord bound\n");
            continue;
        }
        // The integer format overrides the kind the slot suggested, whether float or normalised.
        if (info.format == kFormatInteger)
            target.kind = 2;
        // Normalised bytes are read as four components whatever dimension the layout gives.
        const int dimension = info.format == kFormatNormalisedBytes ? 4 : info.dimension;
        if (target.attribute < attributeCount)
        {
            // Moves the attribute's start to the base vertex: offset 12, base vertex 100 and
            // stride 32 give 3212. The product is signed and 64 bits wide, so a negative base
            // vertex subtracts correctly after the cast.
            const uint64_t offset = (uint64_t)info.offset + (uint64_t)((int64_t)baseVertex * (int64_t)stride);
            m_GL.SetVertexAttribute(target.attribute, DrawBufferStorageOf(buffer).GetName(), target.kind, dimension,
                                    info.format, stride, offset);
            setAttributes |= 1u << target.attribute;
        }
        else
            PrintConsole("Warning: Exceeds maximum vertex attributes.\n");
    }
    const uint32_t enabled = m_GL.GetEnabledVertexAttributes();
    // Turns off what earlier draws enabled and this one did not set, since GL would still fetch
    // from those old buffers. The sweep starts at 1, so attribute 0 keeps its state. When the
    // cache is not valid the enabled mask cannot be relied on, and each unset attribute is
    // disabled regardless.
    for (int attribute = 1; attribute < attributeCount; ++attribute)
    {
        const uint32_t bit = 1u << attribute;
        if ((setAttributes & bit) == 0 && (!m_GL.IsCacheValid() || (enabled & bit) != 0))
            m_GL.DisableVertexAttribute(attribute);
    }
}

// Draws the ranges with one PrepareDraw for all of them, so they share targets, matrices and
// uniform buffers. With base-vertex support the attributes are also set just once; otherwise they
// are set again when the base vertex changes.
void GfxDeviceGLES::DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                    const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                    const ShaderChannelBindings& bindings)
{
    // 1.
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // With no usable streams the count becomes 0, so a channel on stream 0 now equals streamCount
    // and reads the default stream.
    if (streamCount < 0 || (streamCount > 0 && streams == nullptr))
        streamCount = 0;
    const VertexDeclarationGLES& vertexDeclaration = *static_cast<VertexDeclarationGLES*>(declaration);
    const GraphicsCapsGLES& gles = m_GL.GetCaps().gles;

    // 2.
    int largestVertexCount = 0;
    // The attributes are shared between ranges, so the default stream is requested for the
    // largest: ranges of 24 and 300 vertices ask for 300.
    for (int i = 0; i < rangeCount; ++i)
        largestVertexCount = std::max(largestVertexCount, ranges[i].vertexCount);

    // 3.-4.
    const bool baseVertexDraws = gles.hasDrawBaseVertex;
    if (baseVertexDraws)
        SetupVertexAttributes(bindings, vertexDeclaration, streams, streamCount, 0, largestVertexCount);
    PrepareDraw();

    DrawBufferStorageGLES* indexStorage = indexBuffer != nullptr ? &DrawBufferStorageOf(indexBuffer) : nullptr;
    GfxDeviceStats& stats = GetStats();
    bool counted = false;
    bool attributesSet = false;
    int attributesBaseVertex = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const GfxDrawRange& range = ranges[i];
        if (indexStorage != nullptr)
        {
            // Meshes are outside data: a range beyond its index buffer is
            // never handed to GL.
            const uint64_t end = (uint64_t)range.firstIndexByte + 2u * (uint64_t)(uint32_t)std::max(range.indexCount, 0);
            // Indices take two bytes: a start of 600 and 300 indices end at 1200, which fits a
            // 1200-byte buffer but not one of 1198. The 64-bit sum keeps a huge count from
            // wrapping to a small end. Name 0 is refused because GL would then take the offset as
            // a client memory address.
            if (range.indexCount < 0 || end > indexStorage->GetSize() || indexStorage->GetName() == 0)
            {
                LogOnce("Draw skipped: its index range lies outside its index buffer", kLogModeError, 0);
                continue;
            }
        }
        // a. Without base-vertex draws the attributes carry the base vertex.
        int drawBaseVertex = range.baseVertex;
        if (!baseVertexDraws)
        {
            // The flag is needed because attributesBaseVertex starts at 0, which a first range may
            // also have. Base vertices 0, 0 and 400 set the attributes twice.
            if (!attributesSet || attributesBaseVertex != range.baseVertex)
            {
                SetupVertexAttributes(bindings, vertexDeclaration, streams, streamCount, range.baseVertex,
                                      largestVertexCount);
                attributesSet = true;
                attributesBaseVertex = range.baseVertex;
            }
            // The base vertex is already in the attribute offsets; passing it on would apply it
            // twice.
            drawBaseVertex = 0;
        }
        // b.
        const GlslGpuProgramGLES* program = m_State.program;
        // A mismatch is only logged, and the draw is still issued.
        if (program != nullptr && program->HasGeometry() && program->GetGeometryInputPrimitive() != range.topology)
            LogOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                    kLogModeError, 0);
        // c.-d.
        // Program point size is enabled only where it exists (desktop
        // levels); ES levels always take the size from the program.
        const bool points = range.topology == kPrimitivePoints && gles.usesProgramPointSize && gles.isCoreLevel;
        if (points)
            m_GL.Enable(kGLCapProgramPointSize);
        const int instances = range.instanceCount;
        if (indexStorage != nullptr)
        {
            m_GL.BindElementArrayBuffer(indexStorage->GetName());
            m_GL.DrawElements(range.topology, range.firstIndexByte, range.indexCount, drawBaseVertex, instances);
        }
        else
            m_GL.DrawArrays(range.topology, range.firstVertex, range.vertexCount, instances);
        if (points)
            m_GL.Disable(kGLCapProgramPointSize);
        // e.
        if (!counted)
        {
            // Counted after a draw has been issued, so several ranges make one call and a batch
            // whose ranges were all skipped makes none. AddDrawRange runs for each range drawn.
            stats.GetDrawCounters().calls += 1;
            counted = true;
        }
        stats.AddDrawRange(range.topology, indexStorage != nullptr ? range.indexCount : range.vertexCount,
                           range.vertexCount, range.instanceCount);
    }

    // 6. What the GPU reads in this frame.
    if (indexStorage != nullptr)
        indexStorage->MarkUsed();
    m_State.constantBuffers.MarkUsed();
    for (int i = 0; i < streamCount; ++i)
    {
        if (streams[i].buffer != nullptr)
            DrawBufferStorageOf(streams[i].buffer).MarkUsed();
    }
}

// Draws vertices that have no attribute data. An instance count below 1 is raised to 1, while a
// vertex count of 0 or less draws nothing.
void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (vertexCount <= 0)
        return;
    // Nothing may read a stream left bound by an earlier draw.
    const int attributeCount =
        std::min<int>(m_GL.GetCaps().gles.maxVertexAttributes, GLInterfaceGLES::kMaxVertexAttributes);
    const uint32_t enabled = m_GL.GetEnabledVertexAttributes();
    // Unlike the sweep in SetupVertexAttributes, this one includes attribute 0.
    for (int attribute = 0; attribute < attributeCount; ++attribute)
    {
        if (!m_GL.IsCacheValid() || (enabled & (1u << attribute)) != 0)
            m_GL.DisableVertexAttribute(attribute);
    }
    PrepareDraw();
    m_GL.DrawArrays(topology, 0, vertexCount, std::max(instanceCount, 1));
}
