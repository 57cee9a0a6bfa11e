/*
 * Draws two built-in passes from Metal source text held here: a quad that clears chosen parts of
 * the current target, and the final blit that copies a display texture to a target. The clear is a
 * normal draw inside the device's state, so DrawClearQuad saves that state, sets its own, draws
 * and restores. The blit keeps its objects in one static record and opens an encoder of its own.
 * PrepareFinalBlitMetal must run before DrawFinalBlitMetal, which takes its target and pipeline
 * from that record.
 */
#include "Runtime/GfxDevice/metal/BuiltinProgramsMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"

#include <cstring>

const char kClearProgramSourceMetal[] =
    "#include <metal_stdlib>\nusing namespace metal;\nstruct mtlClearVertexInput {\n  float4 _vertex [[attribute(0)]];\n"
    "  float4 _color [[attribute(1)]];\n};\nstruct mtlClearVertexOutput {\n  float4 _position [[position]];\n"
    "  half4 _color;\n};\nstruct mtlClearShaderUniform {\n  float4x4 glstate_matrix_mvp;\n};\n"
    "vertex mtlClearVertexOutput mtlClearVertexShader (mtlClearVertexInput input [[stage_in]], constant "
    "mtlClearShaderUniform& uniform [[buffer(0)]]) {\n  mtlClearVertexOutput output;\n  half4 color = "
    "half4(input._color);\n  float4 pos;\n  pos.w = 1.0;\n  pos.xyz = input._vertex.xyz;\n  output._position = "
    "(uniform.glstate_matrix_mvp * pos);\n  output._color = color;\n  return output;\n}\nstruct mtlClearFragmentInput "
    "{\n  half4 _color;\n};\nstruct mtlClearFragmentOutput {\n  half4 _color [[color(0)]];\n};\nfragment "
    "mtlClearFragmentOutput mtlClearFragmentShader (mtlClearFragmentInput input [[stage_in]], constant "
    "mtlClearShaderUniform& uniform [[buffer(0)]]) {\n  mtlClearFragmentOutput output;\n  output._color = "
    "input._color;\n  return output;\n}\n";
// sizeof counts the terminating zero, so this is one more than the text: 1025 for 1024 characters.
// The assertion catches an accidental edit of the string that changes its length.
const size_t kClearProgramSourceLengthMetal = sizeof(kClearProgramSourceMetal);
static_assert(sizeof(kClearProgramSourceMetal) == 1025, "the clear programs' text is 1024 characters");

const char kFinalBlitProgramSourceMetal[] =
    "#include <metal_stdlib>\nusing namespace metal;\nstruct AppData\n{\n    float4 in_pos [[attribute(0)]];\n};\n"
    "struct VProgOutput\n{\n    float4 out_pos [[position]];\n    float2 texcoord;\n};\nstruct FShaderOutput\n{\n"
    "    half4 frag_data [[color(0)]];\n};\nvertex VProgOutput vprog(AppData input [[stage_in]])\n{\n    VProgOutput "
    "out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n    return out;\n}\nconstexpr sampler "
    "blit_tex_sampler(address::clamp_to_edge, filter::linear);\nfragment FShaderOutput fshader(VProgOutput input "
    "[[stage_in]], texture2d<half> tex [[texture(0)]])\n{\n    FShaderOutput out = { tex.sample(blit_tex_sampler, "
    "input.texcoord) };\n    return out;\n}\n";
const size_t kFinalBlitProgramSourceLengthMetal = sizeof(kFinalBlitProgramSourceMetal);
static_assert(sizeof(kFinalBlitProgramSourceMetal) == 658, "the final blit's text is 657 characters");

// ---------------------------------------------------------------------------
// The clear programs

bool GfxDeviceMetal::MakeClearPrograms()
{
    if (HasClearPrograms())
        return true;
    const std::string_view source(kClearProgramSourceMetal, kClearProgramSourceLengthMetal);
    // Each program is tested on its own, so if one compiled and the other failed, the next call
    // tries only the one still null. A program is stored only after it compiled; a failed one is
    // deleted at once.
    if (m_ClearVertex == nullptr)
    {
        GpuProgramMetal* program = QUARN_NEW(GpuProgramMetal, kMemGfxDevice)();
        if (program->CreateFromSource(kMetalStageVertex, source, "mtlClearVertexShader"))
        {
            program->SetLabel("Hidden/InternalClearMetal");
            m_ClearVertex = program;
        }
        else
            QUARN_DELETE(program, kMemGfxDevice);
    }
    if (m_ClearFragment == nullptr)
    {
        GpuProgramMetal* program = QUARN_NEW(GpuProgramMetal, kMemGfxDevice)();
        if (program->CreateFromSource(kMetalStageFragment, source, "mtlClearFragmentShader"))
        {
            program->SetLabel("Hidden/InternalClearMetal");
            m_ClearFragment = program;
        }
        else
            QUARN_DELETE(program, kMemGfxDevice);
    }
    if (!HasClearPrograms())
        return false;
    if (m_ClearVertexLayout == nullptr)
    {
        m_ClearVertexLayout = QUARN_NEW(GpuProgramParameters, kMemGfxDevice)();
        // 64 bytes hold one 4x4 float matrix (16 floats of 4 bytes), which is all of
        // mtlClearShaderUniform. The parameter's name and its offset 0 must keep matching that
        // struct in the source text.
        const int buffer = AddConstantBuffer(*m_ClearVertexLayout, "$Globals", 64, 0);
        AddMatrixParameter(*m_ClearVertexLayout, "glstate_matrix_mvp", 0, 0, 0, 4, 4, buffer, nullptr);
        MakeReady(*m_ClearVertexLayout);
        m_ClearFragmentLayout = QUARN_NEW(GpuProgramParameters, kMemGfxDevice)();
        MakeReady(*m_ClearFragmentLayout);
        m_ClearBindings.Clear();
        m_ClearBindings.Bind(kShaderChannelVertex, 12);
        m_ClearBindings.Bind(kShaderChannelColor, 13);
    }
    return true;
}

// Nulling the pointers lets MakeClearPrograms build everything again and makes a second release
// harmless.
void GfxDeviceMetal::ReleaseClearPrograms()
{
    QUARN_DELETE(m_ClearVertex, kMemGfxDevice);
    QUARN_DELETE(m_ClearFragment, kMemGfxDevice);
    QUARN_DELETE(m_ClearVertexLayout, kMemGfxDevice);
    QUARN_DELETE(m_ClearFragmentLayout, kMemGfxDevice);
    m_ClearVertex = nullptr;
    m_ClearFragment = nullptr;
    m_ClearVertexLayout = nullptr;
    m_ClearFragmentLayout = nullptr;
}

// Clears by drawing, so whatever the draw changes has to be put back afterwards. When the programs
// cannot be made it returns false before touching any state, which leaves nothing to restore.
bool GfxDeviceMetal::DrawClearQuad(uint32_t flags, const float color[4])
{
    if (!MakeClearPrograms())
        return false;
    // 1.
    const DeviceBlendState* savedBlend = m_Blend;
    const DeviceRasterState* savedRaster = m_Raster;
    const DeviceDepthState* savedDepth = m_Depth;
    const DeviceStencilState* savedStencil = m_Stencil;
    const int32_t savedRef = m_StencilRef;
    GpuProgram* savedPrograms[kProgramKindCount];
    const GpuProgramParameters* savedLayouts[kProgramKindCount];
    // The arrays keep the programs and their layouts for the restore; the device's own entries are
    // emptied before the clear programs are applied.
    for (int stage = 0; stage < kProgramKindCount; ++stage)
    {
        savedPrograms[stage] = m_Programs[stage];
        savedLayouts[stage] = m_Parameters[stage];
        m_Programs[stage] = nullptr;
        m_Parameters[stage] = nullptr;
    }
    // 2. The clear layouts' values: the matrix comes with the draw.
    GpuProgram* programs[kProgramKindCount] = {};
    const GpuProgramParameters* layouts[kProgramKindCount] = {};
    programs[kMetalStageVertex] = m_ClearVertex;
    programs[kMetalStageFragment] = m_ClearFragment;
    layouts[kMetalStageVertex] = m_ClearVertexLayout;
    layouts[kMetalStageFragment] = m_ClearFragmentLayout;
    ApplyGpuProgram(programs, layouts, nullptr);
    // 3.
    GfxBlendStateDesc blend = {};
    // Without the color flag the mask is 0: the quad is still drawn, but only for depth or
    // stencil. For color and depth without stencil, the mask is 15, depthWrite 1 and stencilEnable
    // 0.
    blend.renderTargetWriteMask = (flags & kGfxClearColor) != 0 ? 15u : 0u;
    blend.srcBlend = 1;
    blend.dstBlend = 0;
    blend.srcBlendAlpha = 1;
    blend.dstBlendAlpha = 0;
    GfxDepthStateDesc depth = {};
    depth.depthWrite = (flags & kGfxClearDepth) != 0 ? 1 : 0;
    depth.depthFunc = 8;
    GfxStencilStateDesc stencil = {};
    stencil.stencilEnable = (flags & kGfxClearStencil) != 0 ? 1 : 0;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    stencil.stencilPassOpFront = (flags & kGfxClearStencil) != 0 ? 1 : 0;
    stencil.stencilPassOpBack = stencil.stencilPassOpFront;
    GfxRasterStateDesc raster = {};
    BindBlendState(MakeBlendStateObject(blend));
    BindDepthState(MakeDepthStateObject(depth));
    BindStencilState(MakeStencilStateObject(stencil), 0);
    BindRasterState(MakeRasterStateObject(raster));
    // 4.
    const uint8_t savedFill = m_FillMode;
    SetFillWireframe(false);
    // These are copies by value, since the setters below overwrite the device's matrices.
    const Matrix4x4f savedModel = GetModelMatrix();
    const Matrix4x4f savedView = GetCameraViewMatrix();
    const Matrix4x4f savedProjection = GetCameraProjection();
    Matrix4x4f ortho;
    // The projection spans 0 to 1 in x and y, so the unit quad below covers the whole viewport.
    // Its z of -100 lies at the far distance of 100, so a depth clear writes the far plane's
    // depth.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    SetCameraProjection(ortho);
    SetCameraViewMatrix(identity);
    SetModelMatrix(identity);
    // 5.
    ImmBegin(kPrimitiveQuads, &m_ClearBindings);
    // Set once, ahead of the vertices, so all four corners carry the clear color.
    ImmColor(color[0], color[1], color[2], color[3]);
    ImmVertex(0.0f, 0.0f, -100.0f);
    ImmVertex(0.0f, 1.0f, -100.0f);
    ImmVertex(1.0f, 1.0f, -100.0f);
    ImmVertex(1.0f, 0.0f, -100.0f);
    ImmEnd();
    // 6.
    SetFillWireframe(savedFill != 0);
    ApplyGpuProgram(savedPrograms, savedLayouts, nullptr);
    BindBlendState(savedBlend);
    BindDepthState(savedDepth);
    BindStencilState(savedStencil, savedRef);
    BindRasterState(savedRaster);
    ForgetCachedState();
    SetCameraProjection(savedProjection);
    SetCameraViewMatrix(savedView);
    SetModelMatrix(savedModel);
    return true;
}

// ---------------------------------------------------------------------------
// The final blit

namespace
{
// Holds an owned reference to each Metal object, dropped in ReleaseFinalBlitMetal. The target is
// only borrowed: it is never released here, so it must stay valid from the prepare to the draw.
struct FinalBlitMetal
{
    mtl::Function* vertex = nullptr;
    mtl::Function* fragment = nullptr;
    mtl::Buffer* vertices = nullptr;
    mtl::Buffer* indices = nullptr;
    mtl::RenderPipelineState* pipeline = nullptr;
    mtl::VertexDescriptor* descriptor = nullptr;
    SurfaceRecordMetal* target = nullptr;
    uint32_t targetFormat = 0;
    bool prepared = false;
    int pipelineBuilds = 0;
};
FinalBlitMetal s_Blit;

// Takes the pointer by reference so that it can null it, which makes a repeated release do
// nothing.
template<class T>
void ReleaseObject(T*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
}  // namespace

bool PrepareFinalBlitMetal(SurfaceRecordMetal* target)
{
    FinalBlitMetal& blit = s_Blit;
    // 1.
    if (!blit.prepared)
    {
        // Set before the work, so a failed compile is not tried again on every call;
        // ReleaseFinalBlitMetal resets it.
        blit.prepared = true;
        if (mtl::Library* library =
                CompileMetalLibrary(std::string_view(kFinalBlitProgramSourceMetal, kFinalBlitProgramSourceLengthMetal)))
        {
            blit.vertex = library->newFunctionWithName("vprog");
            blit.fragment = library->newFunctionWithName("fshader");
            library->release();
        }
        // Four vertices of x, y, u, v. The top left corner (-1, 1) gets texture coordinate (0, 0)
        // because Metal textures start at the top, while clip space y points up.
        static const float kVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        // Two triangles that share the diagonal from vertex 0 to vertex 2.
        static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
        blit.vertices = NewMetalBuffer(kVertices, sizeof(kVertices));
        blit.indices = NewMetalBuffer(kIndices, sizeof(kIndices));
        blit.descriptor = NewMetalObject<mtl::VertexDescriptor>(kMetalClassVertexDescriptor);
        if (blit.descriptor != nullptr)
        {
            if (mtl::VertexAttributeDescriptor* attribute = blit.descriptor->attribute(0))
            {
                attribute->format = 31;
                attribute->offset = 0;
                attribute->bufferIndex = 0;
            }
            if (mtl::VertexBufferLayoutDescriptor* layout = blit.descriptor->layout(0))
            {
                // One vertex is four floats, 4 * 4 = 16 bytes, matching kVertices; the shader
                // reads xy as position and zw as texture coordinate.
                layout->stride = 16;
                layout->stepFunction = 1;
                layout->stepRate = 1;
            }
        }
    }
    const uint32_t format = target != nullptr && target->texture != nullptr ? target->texture->pixelFormat() : 0;
    // 2.
    if (blit.target != nullptr && blit.targetFormat != 0 && blit.targetFormat == format && blit.pipeline != nullptr)
    {
        // The pipeline depends on the target's pixel format, not on the texture, so a different
        // target of the same format just replaces the pointer. A format of 0 or a null pipeline
        // never takes this path, so a failed build is tried again at the next call.
        blit.target = target;
        return blit.vertex != nullptr;
    }
    // 3.
    mtl::Device* device = ShellGetMetalDeviceForDevice();
    mtl::RenderPipelineDescriptor* descriptor =
        NewMetalObject<mtl::RenderPipelineDescriptor>(kMetalClassRenderPipelineDescriptor);
    // Released before the new build, so after a failure the pointer is null instead of naming a
    // pipeline for the old format.
    ReleaseObject(blit.pipeline);
    if (descriptor != nullptr && device != nullptr)
    {
        // These must agree with the pass in DrawFinalBlitMetal, which attaches one color texture
        // and neither depth nor stencil.
        descriptor->stencilAttachmentPixelFormat = 0;
        descriptor->depthAttachmentPixelFormat = 0;
        descriptor->sampleCount = 1;
        if (mtl::RenderPipelineColorAttachmentDescriptor* attachment = descriptor->colorAttachment(0))
        {
            attachment->pixelFormat = format;
            attachment->blendingEnabled = false;
        }
        descriptor->setVertexFunction(blit.vertex);
        descriptor->setFragmentFunction(blit.fragment);
        descriptor->setVertexDescriptor(blit.descriptor);
        descriptor->setLabel("Final Blit");
        // An error comes back autoreleased: the pool in place frees it.
        mtl::Error* error = nullptr;
        blit.pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        // Counts attempts, so a build that fails is included.
        blit.pipelineBuilds += 1;
        if (error != nullptr || blit.pipeline == nullptr)
        {
            LogFormat(kLogModeError, 0, "Metal: Error creating pipeline state: %s\n%s\n",
                      error != nullptr ? error->localizedDescription().c_str() : "<unknown>", "");
        }
    }
    // The finished pipeline does not need its descriptor, so the reference from creation is
    // dropped here.
    if (descriptor != nullptr)
        descriptor->release();
    blit.target = target;
    blit.targetFormat = format;
    return blit.vertex != nullptr;
}

void DrawFinalBlitMetal(GfxDeviceMetal& device, GfxTextureId displayTexture)
{
    FinalBlitMetal& blit = s_Blit;
    // 1.
    device.EndEncoder();
    // The device's encoder was ended first because a Metal command buffer allows only one open
    // encoder at a time, and this pass opens its own.
    device.EnsureCommandBuffer();
    mtl::CommandBuffer* buffer = device.GetCommandBuffer();
    if (buffer == nullptr || blit.target == nullptr || blit.target->texture == nullptr)
        return;
    // 2.
    mtl::RenderPassDescriptor* pass = NewMetalObject<mtl::RenderPassDescriptor>(kMetalClassRenderPassDescriptor);
    if (pass == nullptr)
        return;
    if (mtl::RenderPassColorAttachmentDescriptor* attachment = pass->colorAttachment(0))
    {
        attachment->setTexture(blit.target->texture);
        // The quad covers the whole target, so its old contents need not be loaded; the result has
        // to be stored.
        attachment->loadAction = mtl::LoadActionDontCare;
        attachment->storeAction = mtl::StoreActionStore;
    }
    mtl::AutoreleasePool pool;
    mtl::RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    pass->release();
    if (encoder == nullptr)
        return;
    // The encoder comes back autoreleased. This reference keeps it alive independently of the pool
    // and is balanced by the release at the end.
    encoder->retain();
    // 3.
    encoder->setRenderPipelineState(blit.pipeline);
    encoder->setCullMode(0);
    encoder->setVertexBuffer(blit.vertices, 0, 0);
    TextureRecordMetal* record = FindTextureRecordMetal(displayTexture);
    // An id without a record binds no texture, and the draw still goes ahead.
    encoder->setFragmentTexture(record != nullptr ? record->texture : nullptr, 0);
    encoder->drawIndexedPrimitives(3, 6, 0, blit.indices, 0);
    // 4.
    encoder->endEncoding();
    encoder->release();
}

// Clearing prepared makes the next PrepareFinalBlitMetal compile and build everything again. The
// build count is left alone, so it runs on across releases.
void ReleaseFinalBlitMetal()
{
    FinalBlitMetal& blit = s_Blit;
    ReleaseObject(blit.vertex);
    ReleaseObject(blit.fragment);
    ReleaseObject(blit.vertices);
    ReleaseObject(blit.indices);
    ReleaseObject(blit.pipeline);
    ReleaseObject(blit.descriptor);
    blit.target = nullptr;
    blit.targetFormat = 0;
    blit.prepared = false;
}

int GetFinalBlitPipelineBuildCountMetal() { return s_Blit.pipelineBuilds; }
