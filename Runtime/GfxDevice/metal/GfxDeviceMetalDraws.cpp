// State objects, pipeline and depth-stencil states, vertex layouts and
// draws of the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

#include <cstdio>
#include <cstring>

namespace
{
// Turns the device's current state into cached Metal pipeline and depth-stencil objects and issues
// draws with them. State descriptions are interned, so equal descriptions share one object and the
// caches can key on pointers. A draw packs programs, bindings, blend state, strides and target
// formats into a zeroed key, finds or builds the pipeline, and lets PrepareDraw run before it
// touches the encoder. Depth-stencil, raster and texture state is sent only when its dirty flag is
// set. The tables here are indexed by the engine's codes.
const uint32_t kBlendFactors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
const uint32_t kCompareFunctions[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
const uint32_t kStencilOperations[9] = {0, 1, 2, 3, 4, 5, 6, 7, 0};
const uint32_t kCullModes[3] = {0, 1, 2};
const uint32_t kPrimitiveTypes[6] = {3, 4, 3, 1, 2, 0};

// Looks up a code with a bounds check, so a code at or past size yields the fallback. The code is
// unsigned: a negative value cast by a caller becomes huge and takes the fallback too. In
// kBlendFactors code 10 gives 5, while code 11 gives the fallback.
uint32_t Table(const uint32_t* table, size_t size, uint32_t code, uint32_t fallback)
{
    return code < size ? table[code] : fallback;
}

uint32_t BlendOperation(uint32_t code) { return code <= 4 ? code : 0; }

// Combines the channel's format code and component count into one Metal vertex format. Format 0
// with 3 components gives 27 + 3 = 30, and format 1 with 2 gives 23 + 2 = 25. A count outside the
// range of formats 0, 1 and 3 yields 0, as does an unknown code; format 2 ignores the count.
uint32_t VertexFormat(const ChannelInfo& channel)
{
    switch (channel.format)
    {
        case 0: return channel.dimension >= 1 && channel.dimension <= 4 ? 27u + channel.dimension : 0u;
        case 1: return channel.dimension >= 2 && channel.dimension <= 4 ? 23u + channel.dimension : 0u;
        case 2: return 9;
        case 3: return channel.dimension >= 2 && channel.dimension <= 4 ? channel.dimension - 1u : 0u;
        default: return 0;
    }
}

// Counts primitives for the statistics only. Integer division drops an incomplete primitive, so 7
// vertices of a triangle list count as 2. Strips need their guard because count is unsigned and 1
// - 2 would wrap to a huge number. A quad counts as two triangles: 8 vertices give 8 / 4 * 2 = 4.
uint32_t PrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
        case kPrimitiveQuads: return count / 4 * 2;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
        default: return count;
    }
}

// The pixel format of a record's main texture (Invalid for display-backed
// records and records without one).
uint64_t MainFormat(const GfxRenderSurface* surface)
{
    if (surface == nullptr || (surface->flags & kSurfaceDisplayBacked) != 0)
        return 0;
    const SurfaceRecordMetal* record = static_cast<const SurfaceRecordMetal*>(surface);
    return record->texture != nullptr ? record->texture->pixelFormat() : 0;
}

// Gives the format of a depth record's separate stencil texture, or 0 when there is none. Colour
// records are turned away first because resolveOrStencil holds their multisample resolve texture,
// whose format would otherwise pass for a stencil format.
uint64_t StencilFormat(const GfxRenderSurface* surface)
{
    if (surface == nullptr || surface->colorSurface != 0 || (surface->flags & kSurfaceDisplayBacked) != 0)
        return 0;
    const SurfaceRecordMetal* record = static_cast<const SurfaceRecordMetal*>(surface);
    return record->resolveOrStencil != nullptr ? record->resolveOrStencil->pixelFormat() : 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// State objects

const DeviceBlendState* GfxDeviceMetal::MakeBlendStateObject(const GfxBlendStateDesc& desc)
{
    // operator[] creates an empty slot for a description not seen before and the next line fills
    // it, so equal descriptions return the same pointer. The pipeline key stores that pointer, not
    // the contents. The map owns the object, so an entry has to outlive its use in m_Blend and in
    // cached keys.
    std::unique_ptr<DeviceBlendState>& slot = m_BlendStates[desc];
    if (slot == nullptr)
        slot.reset(new DeviceBlendState{desc});
    return slot.get();
}

const DeviceDepthState* GfxDeviceMetal::MakeDepthStateObject(const GfxDepthStateDesc& desc)
{
    std::unique_ptr<DeviceDepthState>& slot = m_DepthStates[desc];
    if (slot == nullptr)
        slot.reset(new DeviceDepthState{desc});
    return slot.get();
}

const DeviceStencilState* GfxDeviceMetal::MakeStencilStateObject(const GfxStencilStateDesc& desc)
{
    std::unique_ptr<DeviceStencilState>& slot = m_StencilStates[desc];
    if (slot == nullptr)
        slot.reset(new DeviceStencilState{desc});
    return slot.get();
}

const DeviceRasterState* GfxDeviceMetal::MakeRasterStateObject(const GfxRasterStateDesc& desc)
{
    std::unique_ptr<DeviceRasterState>& slot = m_RasterStates[desc];
    if (slot == nullptr)
        slot.reset(new DeviceRasterState{desc});
    return slot.get();
}

// Sets no dirty flag because blending is part of the pipeline: the next draw puts the new pointer
// into its key and so reaches another pipeline.
void GfxDeviceMetal::BindBlendState(const DeviceBlendState* state) { m_Blend = state; }

void GfxDeviceMetal::BindRasterState(const DeviceRasterState* state)
{
    if (state != m_Raster)
        m_RasterDirty = true;
    m_Raster = state;
}

void GfxDeviceMetal::BindDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
        m_DepthStencilDirty = true;
    m_Depth = state;
}

void GfxDeviceMetal::BindStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference takes part in the comparison because the draw sends it along with the
    // depth-stencil state: the same state bound with 5 after 3 still has to reach the encoder.
    if (state != m_Stencil || stencilRef != m_StencilRef)
        m_DepthStencilDirty = true;
    m_Stencil = state;
    m_StencilRef = stencilRef;
}

VertexDeclaration* GfxDeviceMetal::LookupVertexLayout(const VertexChannelLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

// ---------------------------------------------------------------------------
// Pipelines

void GfxDeviceMetal::BuildPipelineKey(PipelineKeyMetal& key, const GfxVertexStream* streams, int streamCount,
                                      const VertexDeclarationMetal* declaration,
                                      const ShaderChannelBindings& bindings) const
{
    // Clears the padding as well as the fields. Keys are compared as raw bytes, so leftover bytes
    // would make equal states miss the cache and build a duplicate pipeline.
    std::memset(&key, 0, sizeof(key));
    const GfxRenderSurface* depthSurface = m_Targets.depth;
    const bool depthPresent = MainFormat(depthSurface) != 0;
    const bool stencilPresent = StencilFormat(depthSurface) != 0;
    key.vertexProgram = m_Programs[kMetalStageVertex];
    key.fragmentProgram = m_Programs[kMetalStageFragment];
    key.declaration = declaration;
    key.blend = m_Blend;
    std::memcpy(&key.bindings, &bindings, sizeof(bindings));
    for (int i = 0; i < streamCount && i < 4; ++i)
        key.strides[i] = (uint8_t)(streams[i].stride & 0xFF);
    for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        key.colorFormats[i] = MainFormat(m_Targets.color[i]);
    key.depthFormat = depthPresent ? MainFormat(depthSurface) : 0;
    key.stencilFormat = stencilPresent ? StencilFormat(depthSurface) : 0;
    const SurfaceRecordMetal* color0 = m_Targets.colorCount > 0 && m_Targets.color[0] != nullptr
                                           ? static_cast<const SurfaceRecordMetal*>(m_Targets.color[0])
                                           : nullptr;
    // Taken from the first colour target only. No such target, or one flagged
    // kSurfaceRenderResolved, counts as single-sampled; otherwise samples is held within 1 to 4,
    // so 8 becomes 4 and 0 becomes 1. Metal requires the pipeline's count to match the attachments
    // of the pass.
    key.sampleCount = color0 == nullptr || (color0->runtimeFlags & kSurfaceRenderResolved) != 0
                          ? 1u
                          : (uint32_t)std::max(std::min(color0->samples, 4), 1);
    key.depthWrite = depthPresent && m_Depth != nullptr && m_Depth->sourceState.depthWrite != 0 ? 1 : 0;
    key.stencilPresent = stencilPresent ? 1 : 0;
    // Vertex inputs occupy slots 12 to 27, one for each of the 16 attributes GetPipelineState sets
    // up. A bound slot with no valid channel, no declaration or a channel of dimension 0 raises
    // missingInput, which makes DrawFromBuffers bind the default attribute buffer.
    for (int slot = 12; slot < 28; ++slot)
    {
        if ((bindings.inputSlotMask & (1u << slot)) == 0)
            continue;
        const int channel = bindings.slotChannels[slot];
        if (channel < 0 || channel >= kShaderChannelCount || declaration == nullptr ||
            declaration->layout.channels[channel].dimension == 0)
            key.missingInput = 1;
    }
}

// Returns the pipeline for a key, building it on the first request; the result may be null. The
// attachments are walked by m_Targets.colorCount while their formats come from the key, so the key
// has to be built from the targets bound now.
mtl::RenderPipelineState* GfxDeviceMetal::GetPipelineState(const PipelineKeyMetal& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    mtl::RenderPipelineState* state = nullptr;
    mtl::RenderPipelineDescriptor* descriptor =
        NewMetalObject<mtl::RenderPipelineDescriptor>(kMetalClassRenderPipelineDescriptor);
    if (descriptor != nullptr && m_Device != nullptr)
    {
        // 1.
        descriptor->depthAttachmentPixelFormat = (uint32_t)key.depthFormat;
        descriptor->stencilAttachmentPixelFormat = (uint32_t)key.stencilFormat;
        descriptor->sampleCount = key.sampleCount;
        // 2.
        for (int i = 0; i < m_Targets.colorCount && i < kMaxColorRenderTargets; ++i)
        {
            mtl::RenderPipelineColorAttachmentDescriptor* attachment = descriptor->colorAttachment(i);
            if (attachment == nullptr)
                continue;
            attachment->pixelFormat = (uint32_t)key.colorFormats[i];
            if (key.blend != nullptr && key.colorFormats[i] != 0)
            {
                const GfxBlendStateDesc& blend = key.blend->sourceState;
                // Plain means that the source replaces the destination: factors 1 and 0, operation
                // 0 and a full write mask. Blending then stays off. Changing just the mask, say
                // from 15 to 7, makes the state non-plain, so the branch below runs and the mask
                // reaches the attachment.
                const bool plain = blend.srcBlend == 1 && blend.dstBlend == 0 && blend.srcBlendAlpha == 1 &&
                                   blend.dstBlendAlpha == 0 && blend.blendOp == 0 && blend.blendOpAlpha == 0 &&
                                   blend.renderTargetWriteMask == 15;
                attachment->blendingEnabled = !plain;
                if (!plain)
                {
                    attachment->rgbBlendOperation = BlendOperation(blend.blendOp);
                    attachment->alphaBlendOperation = BlendOperation(blend.blendOpAlpha);
                    attachment->sourceRGBBlendFactor = Table(kBlendFactors, 11, blend.srcBlend, 1);
                    attachment->destinationRGBBlendFactor = Table(kBlendFactors, 11, blend.dstBlend, 0);
                    attachment->sourceAlphaBlendFactor = Table(kBlendFactors, 11, blend.srcBlendAlpha, 1);
                    attachment->destinationAlphaBlendFactor = Table(kBlendFactors, 11, blend.dstBlendAlpha, 0);
                    attachment->writeMask = blend.renderTargetWriteMask;
                }
            }
        }
        // 3.
        if (key.vertexProgram != nullptr)
            descriptor->setVertexFunction(key.vertexProgram->GetFunction());
        if (key.fragmentProgram != nullptr)
        {
            descriptor->setFragmentFunction(key.fragmentProgram->GetFunction());
            if (key.fragmentProgram->HasLabel())
                descriptor->setLabel(key.fragmentProgram->GetLabel());
        }
        // 4.
        mtl::VertexDescriptor* vertex = NewMetalObject<mtl::VertexDescriptor>(kMetalClassVertexDescriptor);
        if (vertex != nullptr)
        {
            // Entries 0 to 3 stand for the real vertex streams and entry 4 for the default
            // attribute buffer. A stream gets a buffer layout below only if some attribute reads
            // it.
            bool usedStreams[5] = {};
            for (int i = 0; i < 16; ++i)
            {
                const int slot = 12 + i;
                if ((key.bindings.inputSlotMask & (1u << slot)) == 0)
                    continue;
                const int channel = key.bindings.slotChannels[slot];
                // Describes an input the mesh does not supply: stream 4 and four components of
                // format 0, which VertexFormat turns into 31. The condition below mirrors the
                // missingInput test in BuildPipelineKey; the two must change together, or the
                // shader would read a buffer that was not bound.
                ChannelInfo info = {4, 0, 0, 4};
                if (channel >= 0 && channel < kShaderChannelCount && key.declaration != nullptr &&
                    key.declaration->layout.channels[channel].dimension != 0)
                    info = key.declaration->layout.channels[channel];
                if (mtl::VertexAttributeDescriptor* attribute = vertex->attribute(i))
                {
                    attribute->format = VertexFormat(info);
                    attribute->offset = info.offset;
                    // Stream s lives at buffer index s + 1 because index 0 belongs to the
                    // constant-buffer ring. The defaults, stream 4, therefore land at index 5.
                    // DrawFromBuffers uses the same shift when it binds.
                    attribute->bufferIndex = info.stream + 1u;
                }
                if (info.stream < 5)
                    usedStreams[info.stream] = true;
            }
            for (int s = 0; s < 4; ++s)
            {
                if (key.strides[s] == 0 || !usedStreams[s])
                    continue;
                if (mtl::VertexBufferLayoutDescriptor* layout = vertex->layout(s + 1))
                {
                    layout->stride = key.strides[s];
                    layout->stepFunction = 1;
                    layout->stepRate = 1;
                }
            }
            if (usedStreams[4])
                if (mtl::VertexBufferLayoutDescriptor* layout = vertex->layout(5))
                {
                    // One 16-byte element holds the four floats of the default attribute. The step
                    // values of 0, unlike the 1 and 1 of real streams, make Metal fetch that same
                    // element for every vertex.
                    layout->stride = 16;
                    layout->stepFunction = 0;
                    layout->stepRate = 0;
                }
            descriptor->setVertexDescriptor(vertex);
            vertex->release();
        }
        // 5.
        // An error comes back autoreleased: the pool in place frees it.
        mtl::Error* error = nullptr;
        state = m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        if (error != nullptr || state == nullptr)
        {
            LogFormat(kLogModeError, 0, "Metal: Error creating pipeline state: %s\n%s\n",
                      error != nullptr ? error->localizedDescription().c_str() : "<unknown>", "");
        }
    }
    if (descriptor != nullptr)
        descriptor->release();
    // 6. A failure is kept as null and never retried.
    m_Pipelines.emplace(key, state);
    return state;
}

mtl::DepthStencilState* GfxDeviceMetal::GetDepthStencilState(const DepthStencilKeyMetal& key)
{
    auto found = m_DepthStencils.find(key);
    if (found != m_DepthStencils.end())
        return found->second;
    mtl::DepthStencilState* state = nullptr;
    mtl::DepthStencilDescriptor* descriptor =
        NewMetalObject<mtl::DepthStencilDescriptor>(kMetalClassDepthStencilDescriptor);
    if (descriptor != nullptr && m_Device != nullptr)
    {
        // 1.
        mtl::StencilDescriptor* front = nullptr;
        mtl::StencilDescriptor* back = nullptr;
        // Stencil descriptors are made only if a state is bound and enabled and the target has
        // stencil. Otherwise the descriptor below is handed null for both faces.
        if (key.stencil != nullptr && key.stencilPresent != 0 && key.stencil->sourceState.stencilEnable != 0)
        {
            const GfxStencilStateDesc& s = key.stencil->sourceState;
            // Builds one face; the masks are common to both, while function and operations differ.
            // The caller owns the result. The four arguments share one type, so a swapped order
            // would still compile.
            auto make = [&s](uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail) {
                mtl::StencilDescriptor* d = NewMetalObject<mtl::StencilDescriptor>(kMetalClassStencilDescriptor);
                if (d != nullptr)
                {
                    d->stencilCompareFunction = Table(kCompareFunctions, 9, func, 7);
                    d->stencilFailureOperation = Table(kStencilOperations, 9, fail, 0);
                    d->depthFailureOperation = Table(kStencilOperations, 9, zfail, 0);
                    d->depthStencilPassOperation = Table(kStencilOperations, 9, pass, 0);
                    d->readMask = s.readMask;
                    d->writeMask = s.writeMask;
                }
                return d;
            };
            if (s.stencilFuncFront != 0)
                front = make(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
            if (s.stencilFuncBack != 0)
                back = make(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
        }
        // 2.
        descriptor->depthCompareFunction =
            key.depth != nullptr ? Table(kCompareFunctions, 9, key.depth->sourceState.depthFunc, 7) : 7u;
        descriptor->depthWriteEnabled =
            key.depth != nullptr && key.depth->sourceState.depthWrite != 0 && key.depthPresent != 0;
        // 3. (systems of this platform are past 8.1: faces as given)
        descriptor->setFrontFaceStencil(front);
        descriptor->setBackFaceStencil(back);
        if (front != nullptr)
            front->release();
        if (back != nullptr)
            back->release();
        // 4.
        char label[32];
        std::snprintf(label, sizeof(label), "DepthState_#%i", (int)m_DepthStencils.size());
        descriptor->setLabel(label);
        state = m_Device->newDepthStencilStateWithDescriptor(descriptor);
        if (state != nullptr)
            state->setLabel(label);
    }
    if (descriptor != nullptr)
        descriptor->release();
    m_DepthStencils.emplace(key, state);
    return state;
}

// ---------------------------------------------------------------------------
// Draws

void GfxDeviceMetal::DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                     const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                     const ShaderChannelBindings& bindings)
{
    if (declaration == nullptr)
        return;
    const VertexDeclarationMetal* layout = static_cast<const VertexDeclarationMetal*>(declaration);
    // The key, the pipeline's layouts and the bindings at indices 1 to 4 have room for four
    // streams; a fifth would collide with the default attributes at index 5.
    streamCount = std::min(streamCount, 4);
    // 1., 2.
    PipelineKeyMetal key;
    BuildPipelineKey(key, streams, streamCount, layout, bindings);
    const bool depthPresent = key.depthFormat != 0;
    const bool stencilPresent = key.stencilPresent != 0;
    // 3.
    mtl::RenderPipelineState* pipeline = GetPipelineState(key);
    // 4.
    PrepareDraw();
    // The pipeline is looked up without an encoder, but everything from here on writes to one.
    // PrepareDraw can open the pass, so m_Encoder has to be read after it.
    if (m_Encoder == nullptr)
        return;
    // 5.
    if (!m_HasLastPipeline || pipeline != m_LastPipeline)
    {
        // m_HasLastPipeline is needed because null is a real value: a failed pipeline is sent once
        // as null, and the flag tells that apart from having no pipeline on record.
        m_Encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
        m_HasLastPipeline = true;
    }
    // 6.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKeyMetal dsKey;
        std::memset(&dsKey, 0, sizeof(dsKey));
        dsKey.depth = m_Depth;
        dsKey.stencil = m_Stencil;
        dsKey.projectionFlipped = IsProjectionFlipped() ? 1 : 0;
        dsKey.depthPresent = depthPresent ? 1 : 0;
        dsKey.stencilPresent = stencilPresent ? 1 : 0;
        mtl::DepthStencilState* state = GetDepthStencilState(dsKey);
        // The state object is skipped when the pass has no depth, yet the reference value is still
        // sent below.
        if (depthPresent)
            m_Encoder->setDepthStencilState(state);
        m_Encoder->setStencilReferenceValue((uint32_t)m_StencilRef);
    }
    // 7.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        const int cull = GetForcedCullMode() != -1 ? GetForcedCullMode() : m_Raster->sourceState.cullMode;
        // Equal winding flips cancel each other, and a flipped projection turns the result over.
        // With neither flip set, a flipped projection gives counter-clockwise and an unflipped one
        // clockwise; with just one set it is the reverse. Without culling the winding stays
        // clockwise.
        const bool counterClockwise = cull != 0 && ((m_MirroredWinding == m_UserWindingFlip) == IsProjectionFlipped());
        m_Encoder->setCullMode(Table(kCullModes, 3, (uint32_t)cull, 0));
        m_Encoder->setFrontFacingWinding(counterClockwise ? 1u : 0u);
        m_Encoder->setDepthBias((float)m_Raster->sourceState.depthBias + GetGlobalDepthBias(),
                                m_Raster->sourceState.slopeScaledDepthBias + GetGlobalSlopeDepthBias(), 0.0f);
        m_Encoder->setTriangleFillMode(m_FillMode);
    }
    // 8.
    if (m_TexturesDirty)
    {
        for (int stage = 0; stage < kProgramKindCount; ++stage)
            for (int slot = 0; slot < 32; ++slot)
                if (m_BoundTextures[stage][slot] != (GfxTextureId)-1)
                    BindTexture(stage, slot, slot, m_BoundTextures[stage][slot]);
        m_TexturesDirty = false;
    }
    // 9., 10.
    BufferMetalState* indices = indexBuffer != nullptr ? GetBufferMetalState(indexBuffer) : nullptr;
    GfxDeviceStats& stats = GetStats();
    bool counted = false;
    for (int j = 0; j < rangeCount; ++j)
    {
        const GfxDrawRange& range = ranges[j];
        // The base vertex is applied as a byte offset into the streams, not as a draw argument, so
        // a range with the same base vertex as the one before it skips this block.
        if (j == 0 || range.baseVertex != ranges[j - 1].baseVertex)
        {
            for (int k = 0; k < streamCount; ++k)
            {
                BufferMetalState* stream = streams[k].buffer != nullptr ? GetBufferMetalState(streams[k].buffer) : nullptr;
                mtl::Buffer* buffer = stream != nullptr ? stream->GetCurrentBuffer() : nullptr;
                // Widened to 64 bits before the multiplication so that a large product does not
                // overflow an int. A stride of 12 and base vertex 100 give 1200.
                const int64_t offset = (int64_t)streams[k].stride * range.baseVertex;
                if (buffer != m_VertexBuffers[k] || offset != m_VertexOffsets[k])
                {
                    m_Encoder->setVertexBuffer(buffer, (size_t)offset, (uint32_t)k + 1);
                    m_VertexBuffers[k] = buffer;
                    m_VertexOffsets[k] = offset;
                }
            }
            if (key.missingInput != 0)
                m_Encoder->setVertexBuffer(m_DefaultAttributes, 0, 5);
        }
        const uint32_t primitive = Table(kPrimitiveTypes, 6, (uint32_t)range.topology, 3);
        if (indices != nullptr)
            m_Encoder->drawIndexedPrimitives(primitive, (uint32_t)range.indexCount, 0, indices->GetCurrentBuffer(),
                                             range.firstIndexByte);
        else
            m_Encoder->drawPrimitives(primitive, (uint32_t)range.firstVertex, (uint32_t)range.vertexCount);
        const uint32_t count = (uint32_t)(indices != nullptr ? range.indexCount : range.vertexCount);
        const uint32_t primitives = PrimitiveCount(range.topology, count);
        GfxDeviceStats::DrawCounters& draws = stats.GetDrawCounters();
        if (!counted)
        {
            // One call of this method counts as one draw call however many ranges it issues. With
            // no ranges nothing is counted.
            draws.calls += 1;
            counted = true;
        }
        draws.ranges += 1;
        draws.primitives += primitives;
        draws.primitivesTotal += primitives;
        draws.vertices += (uint32_t)range.vertexCount;
    }
}
