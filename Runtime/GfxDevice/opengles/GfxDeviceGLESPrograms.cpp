// The OpenGL ES device's programs, texture units and draw preparation: the
// program a pass applies with its prepared values, texture binds through
// the device's unit records, texture sampling, and PrepareDraw with the
// built-in matrices.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// The built-in sampler kinds: {filter, wrap} (filter 0 point, 1 bilinear;
// wrap 0 repeat, 1 clamp).
const int kBuiltinSamplers[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
const int kNoSampler = 4;

}  // namespace

// --- Texture units ---

void GfxDeviceGLES::BindTextureNameAtUnit(int unit, uint32_t texture, int dimension, int samplerKind)
{
    if (unit < 0 || unit >= 32)
        return;
    DeviceStateGLES::TextureUnit& record = m_State.units[unit];
    // 1. The active unit.
    if (m_State.activeUnit != unit)
    {
        m_GL.ActiveTexture(unit);
        m_State.activeUnit = unit;
    }
    // 2. The sampler object, where the device has compute support.
    if (record.samplerKind != samplerKind && m_GL.GetCaps().hasComputeShaders && m_GL.GetCaps().gles.hasSamplerObjects)
    {
        GLuint sampler = 0;
        if (samplerKind >= 0 && samplerKind < 4)
        {
            uint32_t& builtin = m_State.samplers[samplerKind];
            if (builtin == 0)
                builtin = m_GL.CreateSampler(kBuiltinSamplers[samplerKind][0], kBuiltinSamplers[samplerKind][1], 1);
            sampler = builtin;
        }
        m_GL.BindSampler(unit, sampler);
        record.samplerKind = samplerKind;
    }
    // 3. Units at or above the count in use always bind.
    if (unit >= m_State.unitsInUse)
        m_State.unitsInUse = unit + 1;
    else if (record.texture == texture)
        return;
    // 4.
    m_GL.BindTexture(texture, dimension);
    record.texture = texture;
    record.dimension = dimension;
}

void GfxDeviceGLES::BindTextureAtUnit(int unit, GfxTextureId texture, int dimension)
{
    BindTextureNameAtUnit(unit, GetTextureNameGLES(texture), dimension, kNoSampler);
}

void GfxDeviceGLES::BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    for (int i = 0; bindings != nullptr && i < count; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(bindings[i].textureId);
        if (record == nullptr)
        {
            BindTextureNameAtUnit(bindings[i].unit, 0, 2, kNoSampler);
            continue;
        }
        BindTextureNameAtUnit(bindings[i].unit, record->texture, record->dimension, kNoSampler);
    }
}

void GfxDeviceGLES::ApplyTextureSampling(GfxTextureId texture, int dimension, int filterMode, int wrapMode,
                                         int anisotropy, float mipBias, bool hasMipMaps, int compareMode,
                                         int colorSpace)
{
    if (dimension < 2 || dimension > 5)
        return;
    TextureRecordGLES* record = PrepareTextureRecord(texture, dimension);
    if (record == nullptr)
        return;
    BindTextureNameAtUnit(0, record->texture, dimension, kNoSampler);
    if (filterMode == 2 && !hasMipMaps)
        filterMode = 1;
    m_GL.ApplyTextureSampling(dimension, filterMode, wrapMode, anisotropy, hasMipMaps, compareMode, mipBias, 0);
}

// --- Programs ---

void GfxDeviceGLES::MakeProgramCurrent(GLuint program) { m_GL.MakeProgramCurrent(program, false, 0); }

void GfxDeviceGLES::ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                    const uint8_t* const* values)
{
    // One GL program holds every stage: the vertex-stage entry stands for
    // it.
    const int kVertexEntry = 1;
    GpuProgram* program = programs != nullptr ? programs[kVertexEntry] : nullptr;
    const GpuProgramParameters* layout = parameters != nullptr ? parameters[kVertexEntry] : nullptr;
    if (program == nullptr || program->GetImplementationKind() != kGpuProgramKindOpenGLES || layout == nullptr)
    {
        m_State.program = nullptr;
        m_State.programParameters = nullptr;
        return;
    }
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    m_State.program = glsl;
    m_State.programParameters = layout;
    glsl->ApplyGpuProgram(*this, *layout, values != nullptr ? values[kVertexEntry] : nullptr);
}

void GfxDeviceGLES::UploadProgramConstants(const ShaderPropertySheet& sheet)
{
    if (m_State.program == nullptr || m_State.programParameters == nullptr)
        return;
    dynamic_array<uint8_t>& stream = GetConstantScratch();
    stream.resize_uninitialized(0);
    if (!WriteSheetValuesForDevice(*m_State.programParameters, sheet, stream) || stream.empty())
        return;
    m_State.program->ApplyGpuProgram(*this, *m_State.programParameters, stream.data());
}

// The threaded client's path; this device takes prepared values instead.
void GfxDeviceGLES::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) {}

bool GfxDeviceGLES::HasBoundStage(ShaderStage stage)
{
    const GlslGpuProgramGLES* program = m_State.program;
    if (program == nullptr)
        return false;
    switch (stage)
    {
        case kShaderStageVertex: return program->GetShader(GlslGpuProgramGLES::kVertexShader) != 0;
        case kShaderStageFragment: return program->GetShader(GlslGpuProgramGLES::kFragmentShader) != 0;
        case kShaderStageHull: return program->HasHull();
        case kShaderStageDomain: return program->HasDomain();
        default: return program->HasGeometry();
    }
}

void GfxDeviceGLES::FreeShaderSubProgram(Tintwork::SubProgram* subProgram)
{
    DestroyShaderSubProgram(subProgram);
}

void GfxDeviceGLES::FreeGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (program == m_State.program)
    {
        m_State.program = nullptr;
        m_State.programParameters = nullptr;
    }
    QUARN_DELETE(program, kMemGfxDevice);
}

// --- Draw preparation ---

void GfxDeviceGLES::UploadBuiltinMatrix(int entry, const Matrix4x4f& matrix)
{
    const BuiltinMatrixBinding& binding = m_State.programParameters->builtinMatrices[entry];
    if (binding.location < 0)
        return;
    if (binding.constantBufferWord != 0)
    {
        for (const ConstantBufferParameters& buffer : m_State.programParameters->constantBuffers)
        {
            if (((uint32_t)buffer.nameID | ((uint32_t)buffer.sizeBytes << 16)) != binding.constantBufferWord)
                continue;
            const uint32_t index = m_State.constantBuffers.Find(buffer.nameID, buffer.bindIndex, (uint32_t)buffer.sizeBytes);
            if (index != ConstantBufferSetGLES::kNotFound)
                m_State.constantBuffers.Write(index, (uint32_t)binding.location, matrix.m_Data, 64);
            return;
        }
        return;
    }
    if (binding.flag == 0)
        m_GL.gl.glUniformMatrix4fv(binding.location, 1, GL_FALSE, matrix.m_Data);
    else
        m_GL.gl.glUniform4fv(binding.location, 4, matrix.m_Data);
}

void GfxDeviceGLES::PrepareDraw()
{
    // 1. The pending render-target activation (and pending mipmaps).
    if (RenderTargetManagerGLES* manager = GetRenderTargetManager())
        manager->ApplyPending();
    // The depth test for the contents the target has now; a draw that may
    // write depth ends the buffer's far-values-only state.
    ApplyDepthTest();
    if (m_State.depth != nullptr && m_State.depth->sourceState.depthWrite)
        m_DepthHoldsFar = false;

    // 2.-4. Built-in matrices by dirty bits.
    const uint32_t dirty = m_State.transformDirty;
    const Matrix4x4f& modelView = GetModelViewMatrix();
    if (m_State.program != nullptr)
    {
        // Uniforms and the draw go to the applied program; another program
        // (a blit) may have been made current since it was applied.
        const GlslGpuProgramGLES& program = *m_State.program;
        m_GL.UseProgram(program.GetGLProgram(), program.HasHull() || program.HasDomain());
    }
    if (m_State.program != nullptr && m_State.programParameters != nullptr && (dirty & 7) != 0)
    {
        Matrix4x4f product;
        MultiplyMatrices4x4(&GetApiProjection(), &modelView, &product);
        UploadBuiltinMatrix(kShaderPerObjMatGLStateMatrixMvp, product);
        if (dirty & 3)
        {
            UploadBuiltinMatrix(kShaderPerObjMatGLStateMatrixModelview0, modelView);
            Matrix4x4f transposed;
            TransposeMatrix4x4(&modelView, &transposed);
            UploadBuiltinMatrix(kShaderPerObjMatGLStateMatrixTransposeModelview0, transposed);
            Matrix4x4f inverse;
            inverse.SetIdentity();
            InvertMatrix3x4(modelView, inverse);
            TransposeMatrix4x4(&inverse, &transposed);
            UploadBuiltinMatrix(kShaderPerObjMatGLStateMatrixInvtransModelview0, transposed);
        }
        if (dirty & 1)
        {
            const Matrix4x4f& model = GetModelMatrix();
            UploadBuiltinMatrix(kShaderPerObjMatQuarnObjectToWorld, model);
            Matrix4x4f inverse;
            inverse.SetIdentity();
            InvertMatrix3x4(model, inverse);
            UploadBuiltinMatrix(kShaderPerObjMatQuarnWorldToObject, inverse);
        }
    }
    m_State.transformDirty &= ~7u;

    // 5. Dirty uniform buffers.
    m_State.constantBuffers.UploadAndBind();
    // 6. Random-write targets (the draw writes them): images, and buffers at
    // the slots the program's layout has storage bindings for, with the
    // layout's counter for that binding.
    if (m_GL.GetCaps().hasComputeShaders)
    {
        const size_t storageBindings =
            m_State.programParameters != nullptr ? m_State.programParameters->buffers.size() : 0;
        for (int slot = 0; slot <= m_State.highestRandomWriteSlot; ++slot)
        {
            if (m_State.randomWriteTextures[slot] != 0)
                BindRandomWriteTextureGLES(m_GL, m_State, slot, m_State.randomWriteTextures[slot]);
            else if (m_State.randomWriteBuffers[slot] != 0 && (size_t)slot < storageBindings && m_Compute != nullptr)
            {
                const BufferParameter& layout = m_State.programParameters->buffers[(size_t)slot];
                m_Compute->BindStorage(m_GL, m_State, m_State.randomWriteBuffers[slot], slot, layout.value1,
                                       layout.value2, false, true);
            }
        }
    }
    // The barriers shader writes left pending for this draw.
    IssuePendingBarriersGLES(m_GL, m_State);
}
