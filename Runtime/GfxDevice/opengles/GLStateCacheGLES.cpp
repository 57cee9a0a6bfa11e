// The state cache of GLInterfaceGLES: every binding, enable, draw and clear
// of the back end, each skipping its GL call when the cache is valid and
// already holds the request, and the reset that makes the cache valid.

#include "Kits/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <algorithm>

namespace
{
// Keeps a shadow copy of OpenGL state and calls the driver when a request differs from the copy or
// the copy is not yet valid. Most setters compare with their member, store the request, then go
// through the entry points in gl. ResetState forces a known state through the same setters and
// raises m_CacheValid last, so it has to run with the context current before skipping can be
// relied on. Draws pick their primitive from the patch flag that UseProgram stores. Delete methods
// clear a name from the copy so that a reused name is not mistaken for a bound one.
inline int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// Operations 3 and 4 form the min/max group, which BuildBlendStateGLES records as bit 0 of kind.
inline bool IsMinMax(int operation)
{
    return operation == 3 || operation == 4;
}

// Both ends are included, so 21 and 35 count as advanced while 20 and 36 do not.
inline bool IsAdvanced(int operation)
{
    return operation >= 21 && operation <= 35;
}
}

// Translates a blend description once, so that applying the state later needs no enum lookup. The
// GL enums involved fit in 16 bits, which makes the narrowing casts lossless.
BlendStateGLES BuildBlendStateGLES(const GfxBlendStateDesc& desc)
{
    BlendStateGLES state{};
    state.sourceState = desc;
    state.srcColor = static_cast<uint16_t>(EnumTranslationGLES::GetBlendFactor(desc.srcBlend));
    state.dstColor = static_cast<uint16_t>(EnumTranslationGLES::GetBlendFactor(desc.dstBlend));
    state.srcAlpha = static_cast<uint16_t>(EnumTranslationGLES::GetBlendFactor(desc.srcBlendAlpha));
    state.dstAlpha = static_cast<uint16_t>(EnumTranslationGLES::GetBlendFactor(desc.dstBlendAlpha));
    state.colorOperation = static_cast<uint16_t>(EnumTranslationGLES::GetBlendOperation(desc.blendOp));
    state.alphaOperation = static_cast<uint16_t>(EnumTranslationGLES::GetBlendOperation(desc.blendOpAlpha));
    // Bits combine across colour and alpha: operation 3 for colour with 0 for alpha gives 1, 21
    // for both gives 2, and 3 with 21 gives 3.
    uint16_t kind = 0;
    if (IsMinMax(desc.blendOp) || IsMinMax(desc.blendOpAlpha))
        kind |= 1;
    if (IsAdvanced(desc.blendOp) || IsAdvanced(desc.blendOpAlpha))
        kind |= 2;
    state.kind = kind;
    return state;
}

// Translates both stencil faces ahead of time. The source description is kept as well, because
// SetStencil still reads the enable flag and the read and write masks from it.
StencilStateGLES BuildStencilStateGLES(const GfxStencilStateDesc& desc)
{
    StencilStateGLES state{};
    state.sourceState = desc;
    state.frontFunction = static_cast<uint16_t>(EnumTranslationGLES::GetCompareFunction(desc.stencilFuncFront));
    state.frontPass = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilPassOpFront));
    state.frontFail = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilFailOpFront));
    state.frontDepthFail = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilZFailOpFront));
    state.backFunction = static_cast<uint16_t>(EnumTranslationGLES::GetCompareFunction(desc.stencilFuncBack));
    state.backPass = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilPassOpBack));
    state.backFail = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilFailOpBack));
    state.backDepthFail = static_cast<uint16_t>(EnumTranslationGLES::GetStencilOperation(desc.stencilZFailOpBack));
    return state;
}

void GLInterfaceGLES::MarkDeviceDirty()
{
    // The dirty bits belong to someone else and may not be attached. The OR raises three bits and
    // leaves the others as they were.
    if (m_DeviceDirtyBits != nullptr)
        *m_DeviceDirtyBits |= 7u;
}

bool GLInterfaceGLES::HasPolygonMode() const
{
    // glPolygonMode is a desktop entry point.
    return GetContextLevel() >= 5;
}

// --- Programs ---

void GLInterfaceGLES::UseProgram(GLuint program, bool usesPatches)
{
    // A matching name is trusted only while the cache is valid; during ResetState the call has to
    // go through even if the number happens to agree.
    if (m_CacheValid && m_Program == program)
        return;
    m_Program = program;
    // PrimitiveMode reads this flag at each draw, so it is stored together with the program it
    // describes.
    m_ProgramUsesPatches = usesPatches ? 1 : 0;
    gl.glUseProgram(program);
}

// Binds the program if needed, then sets the patch size for programs with tessellation. The device
// is marked dirty even when the program was already current.
void GLInterfaceGLES::MakeProgramCurrent(GLuint program, bool usesPatches, int patchVertexCount)
{
    if (!m_CacheValid || m_Program != program)
        UseProgram(program, usesPatches);
    if (usesPatches && m_Caps->gles.hasTessellationShaders)
        SetPatchVertices(patchVertexCount);
    MarkDeviceDirty();
}

void GLInterfaceGLES::DeleteProgram(GLuint& program)
{
    if (!IsValidGLName(program))
        return;
    // The program is unbound first because GL only flags a current program for deletion and keeps
    // it alive. The cached name also has to go, or a new program given the same number would be
    // taken as already bound.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramUsesPatches = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    // Overwriting the caller's name turns a second delete of the same variable into a no-op.
    program = kInvalidGLName;
}

void GLInterfaceGLES::DeleteShader(GLuint& shader)
{
    if (!IsValidGLName(shader))
        return;
    // GL defers the actual deletion while the shader is still attached to a program, so deleting
    // after attaching does not harm that program.
    gl.glDeleteShader(shader);
    shader = kInvalidGLName;
}

// --- Framebuffers ---

void GLInterfaceGLES::BindFramebuffer(int index, GLuint framebuffer)
{
    // Only the lowest bit selects the slot, which keeps the index inside the two-entry cache.
    index &= 1;
    // Validity is not consulted here, unlike in most setters. ResetState therefore has to fill
    // both slots with kInvalidGLName to make its own binds reach GL.
    if (m_Framebuffers[index] == framebuffer)
        return;
    const GLenum target = m_Translation->GetFramebufferTarget(index);
    // GL_FRAMEBUFFER binds for drawing and reading at once, so both slots must follow. Updating
    // one alone would leave the other describing a binding that GL has replaced.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        m_Framebuffers[index] = framebuffer;
    gl.glBindFramebuffer(target, framebuffer);
}

void GLInterfaceGLES::DeleteFramebuffer(GLuint& framebuffer, GLuint fallback)
{
    if (!IsValidGLName(framebuffer))
        return;
    // Falling back to the framebuffer being deleted would make BindFramebuffer see no change and
    // leave the dead name in the cache, so 0 is used instead.
    if (fallback == framebuffer)
        fallback = 0;
    // Each slot still holding the name is moved to the fallback before the delete. If the first
    // rebind changes both slots, the second pass finds nothing to do.
    for (int index = 0; index < 2; ++index)
    {
        if (m_Framebuffers[index] == framebuffer)
            BindFramebuffer(index, fallback);
    }
    gl.glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kInvalidGLName;
}

GLuint GLInterfaceGLES::GenFramebuffer()
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

void GLInterfaceGLES::DrawBuffers(int count, const GLenum* buffers)
{
    const int level = GetContextLevel();
    // OpenGL ES has no glDrawBuffer, so levels 1 to 4 take the list form even for one buffer. In
    // the other branch buffers[0] is read whatever the count, so the array needs at least one
    // entry.
    if (count > 1 || (level >= 1 && level <= 4))
        gl.glDrawBuffers(count, buffers);
    else
        gl.glDrawBuffer(buffers[0]);
}

// --- Capabilities ---

void GLInterfaceGLES::Enable(int capability)
{
    // Each capability index owns one bit, so index 5 maps to mask 0x20. The index must stay below
    // 64 for the shift to be defined.
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_CapabilityMask & bit) != 0)
        return;
    m_CapabilityMask |= bit;
    gl.glEnable(EnumTranslationGLES::GetCapability(capability));
}

void GLInterfaceGLES::Disable(int capability)
{
    const uint64_t bit = uint64_t(1) << capability;
    // A clear bit means disabled only once the cache is valid. ResetState zeroes the mask and
    // still needs its Disable calls to reach GL.
    if (m_CacheValid && (m_CapabilityMask & bit) == 0)
        return;
    m_CapabilityMask &= ~bit;
    gl.glDisable(EnumTranslationGLES::GetCapability(capability));
}

// --- Textures and samplers ---

void GLInterfaceGLES::ActiveTexture(int unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    m_ActiveTextureUnit = unit;
    // Units count from zero, and GL numbers its unit enums consecutively, so unit 3 becomes
    // GL_TEXTURE0 + 3.
    gl.glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
}

void GLInterfaceGLES::BindTexture(GLuint texture, int dimension)
{
    // The bind applies to whichever unit is active. That member can be -1 after a reset with no
    // texture units, and the clamp then selects record 0 instead of indexing before the array.
    TextureUnitGLES& unit = m_TextureUnits[Clamp(m_ActiveTextureUnit, 0, kMaxTextureUnits - 1)];
    if (m_CacheValid && unit.texture == texture)
        return;
    unit.texture = texture;
    unit.dimension = dimension;
    gl.glBindTexture(m_Translation->GetTextureTarget(dimension), texture);
}

void GLInterfaceGLES::BindTextureAtUnit(int unit, GLuint texture, int dimension)
{
    // The unit has to be selected first, because BindTexture takes both its cache record and its
    // GL target unit from the active one.
    ActiveTexture(unit);
    BindTexture(texture, dimension);
}

void GLInterfaceGLES::BindSampler(int unit, GLuint sampler)
{
    TextureUnitGLES& record = m_TextureUnits[Clamp(unit, 0, kMaxTextureUnits - 1)];
    if (m_CacheValid && record.sampler == sampler)
        return;
    record.sampler = sampler;
    // glBindSampler takes the unit as an argument, so the active texture unit is neither needed
    // nor changed.
    gl.glBindSampler(static_cast<GLuint>(unit), sampler);
}

// --- Buffers ---

void GLInterfaceGLES::BindBufferAtIndex(int targetIndex, GLuint buffer)
{
    // targetIndex is used unchecked as an array index here; BindBuffer clamps it before calling,
    // and other callers pass named constants.
    if (m_CacheValid && m_Buffers[targetIndex] == buffer)
        return;
    m_Buffers[targetIndex] = buffer;
    gl.glBindBuffer(m_Translation->GetBufferTarget(targetIndex), buffer);
}

// Binds a buffer for an operation that can use any target, and returns the GL target that was
// really used. Callers need that result, since the requested index may have been replaced.
GLenum GLInterfaceGLES::BindBuffer(int targetIndex, GLuint buffer)
{
    const GraphicsCapsGLES& gles = m_Caps->gles;
    // Without the workaround the requested target is ignored in favour of copy-write or array.
    // Neither is part of the vertex array's element binding, so a buffer update leaves index state
    // alone.
    if (!gles.maliBufferWorkaround)
        targetIndex = gles.copyBufferMode == kGLBufferCopyWrite ? kGLBufferCopyWrite : kGLBufferArray;
    targetIndex = Clamp(targetIndex, 0, kCachedBufferTargets - 1);
    BindBufferAtIndex(targetIndex, buffer);
    return m_Translation->GetBufferTarget(targetIndex);
}

void GLInterfaceGLES::BindElementArrayBuffer(GLuint buffer)
{
    // This repeats the test of BindBufferAtIndex so that the device is marked dirty only when the
    // index buffer really changes.
    if (m_CacheValid && m_Buffers[kGLBufferElementArray] == buffer)
        return;
    m_Buffers[kGLBufferElementArray] = buffer;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    MarkDeviceDirty();
}

void GLInterfaceGLES::BindDrawIndirectBuffer(GLuint buffer)
{
    BindBufferAtIndex(kGLBufferDrawIndirect, buffer);
}

void GLInterfaceGLES::BindDispatchIndirectBuffer(GLuint buffer)
{
    BindBufferAtIndex(kGLBufferDispatchIndirect, buffer);
}

namespace
{
// Shared body of the indexed binds. N comes from the cache array itself, so the range check
// follows the array size, and slots outside it are ignored without a GL call.
template <int N>
void BindBase(GLEntryPointsGLES& gl, bool cacheValid, GLuint (&cache)[N], GLenum target, int slot, GLuint buffer)
{
    if (slot < 0 || slot >= N)
        return;
    if (cacheValid && cache[slot] == buffer)
        return;
    cache[slot] = buffer;
    gl.glBindBufferBase(target, static_cast<GLuint>(slot), buffer);
}

// One buffer can sit in several slots, so the scan goes on after a match and clears each of them.
template <int N>
void UnbindBase(GLEntryPointsGLES& gl, GLuint (&cache)[N], GLenum target, GLuint buffer)
{
    for (int slot = 0; slot < N; ++slot)
    {
        if (cache[slot] == buffer)
        {
            cache[slot] = 0;
            gl.glBindBufferBase(target, static_cast<GLuint>(slot), 0);
        }
    }
}
}

void GLInterfaceGLES::BindUniformBufferBase(int slot, GLuint buffer)
{
    BindBase(gl, m_CacheValid, m_UniformBuffers, GL_UNIFORM_BUFFER, slot, buffer);
}

void GLInterfaceGLES::BindTransformFeedbackBufferBase(int slot, GLuint buffer)
{
    BindBase(gl, m_CacheValid, m_TransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER, slot, buffer);
}

void GLInterfaceGLES::BindShaderStorageBufferBase(int slot, GLuint buffer)
{
    BindBase(gl, m_CacheValid, m_StorageBuffers, GL_SHADER_STORAGE_BUFFER, slot, buffer);
}

void GLInterfaceGLES::BindAtomicCounterBufferBase(int slot, GLuint buffer)
{
    BindBase(gl, m_CacheValid, m_AtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER, slot, buffer);
}

void GLInterfaceGLES::DeleteBuffer(GLuint& buffer)
{
    if (!IsValidGLName(buffer))
        return;
    const GfxDeviceCaps& caps = *m_Caps;
    const GraphicsCapsGLES& gles = caps.gles;
    // Clears one target if it holds the buffer. GL drops the deleting context's bindings by
    // itself, but the cache would keep the old number, and a new buffer reusing it would then be
    // skipped as already bound.
    auto unbind = [this, buffer](int targetIndex) {
        if (m_Buffers[targetIndex] == buffer)
        {
            m_Buffers[targetIndex] = 0;
            gl.glBindBuffer(m_Translation->GetBufferTarget(targetIndex), 0);
        }
    };
    unbind(kGLBufferArray);
    // The index buffer is handled apart because losing it also has to mark the device dirty, as
    // BindElementArrayBuffer does for a change.
    if (m_Buffers[kGLBufferElementArray] == buffer)
    {
        unbind(kGLBufferElementArray);
        MarkDeviceDirty();
    }
    // The remaining targets are touched only where the capability exists, since GL rejects a
    // target enum it does not know.
    if (gles.hasQueryBufferObject)
        unbind(kGLBufferQuery);
    if (gles.hasIndirectParameters)
        unbind(kGLBufferParameter);
    if (gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (caps.hasComputeShaders)
        unbind(kGLBufferDispatchIndirect);
    if (gles.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);
    UnbindBase(gl, m_UniformBuffers, GL_UNIFORM_BUFFER, buffer);
    UnbindBase(gl, m_TransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    UnbindBase(gl, m_StorageBuffers, GL_SHADER_STORAGE_BUFFER, buffer);
    UnbindBase(gl, m_AtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER, buffer);
    // The delete comes after the unbinding because the steps above compare against this name, and
    // the caller's variable is invalidated last.
    gl.glDeleteBuffers(1, &buffer);
    buffer = kInvalidGLName;
}

// --- Vertex arrays and attributes ---

GLuint GLInterfaceGLES::GenVertexArray()
{
    GLuint vertexArray = 0;
    gl.glGenVertexArrays(1, &vertexArray);
    return vertexArray;
}

void GLInterfaceGLES::BindVertexArray(GLuint vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    m_VertexArray = vertexArray;
    gl.glBindVertexArray(vertexArray);
}

bool GLInterfaceGLES::IsVertexArray(GLuint vertexArray)
{
    return gl.glIsVertexArray(vertexArray) != GL_FALSE;
}

void GLInterfaceGLES::SetVertexAttribute(int attribute, GLuint buffer, int kind, int dimension, int channelFormat,
                                         uint32_t stride, uint64_t pointer)
{
    if (attribute < 0 || attribute >= kMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << attribute;
    // Enabling is tracked apart from the layout: an attribute that was disabled and returns with
    // the same layout needs the enable call but no new pointer call.
    if (!m_CacheValid || (m_EnabledAttributes & bit) == 0)
    {
        m_EnabledAttributes |= bit;
        gl.glEnableVertexAttribArray(static_cast<GLuint>(attribute));
    }
    VertexAttributeRecordGLES record{};
    record.pointer = pointer;
    record.stride = stride;
    record.buffer = buffer;
    record.descriptor = EnumTranslationGLES::GetVertexAttributeDescriptor(kind, dimension, channelFormat);
    VertexAttributeRecordGLES& stored = m_Attributes[attribute];
    // All four fields must match for a skip. The same layout read from another buffer still needs
    // a new pointer call, because GL stores the buffer with the attribute.
    if (m_CacheValid && stored.pointer == record.pointer && stored.stride == record.stride &&
        stored.buffer == record.buffer && stored.descriptor == record.descriptor)
        return;
    stored = record;
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the moment of the
    // call, so this bind has to come first.
    BindBufferAtIndex(kGLBufferArray, buffer);
    const GLenum type = m_Translation->GetVertexChannelType(channelFormat);
    // With a buffer bound, GL reads this value as a byte offset into it rather than as a memory
    // address.
    const void* address = reinterpret_cast<const void*>(static_cast<uintptr_t>(pointer));
    // Kind 0 converts values to float unchanged, kind 1 normalises integers, and kind 2 keeps them
    // as integers for integer shader inputs. A byte of 255 arrives as 255.0, 1.0 or 255.
    switch (kind)
    {
        case 0:
            gl.glVertexAttribPointer(attribute, dimension, type, GL_FALSE, static_cast<GLsizei>(stride), address);
            break;
        case 1:
            gl.glVertexAttribPointer(attribute, dimension, type, GL_TRUE, static_cast<GLsizei>(stride), address);
            break;
        case 2:
            gl.glVertexAttribIPointer(attribute, dimension, type, static_cast<GLsizei>(stride), address);
            break;
        default:
            break;
    }
}

void GLInterfaceGLES::DisableVertexAttribute(int attribute)
{
    if (attribute < 0 || attribute >= kMaxVertexAttributes)
        return;
    // The call is issued without a cache test. The stored layout is kept, so enabling the
    // attribute again with the same layout skips the pointer call.
    m_EnabledAttributes &= ~(1u << attribute);
    gl.glDisableVertexAttribArray(static_cast<GLuint>(attribute));
}

// --- Fixed-function state ---

void GLInterfaceGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void GLInterfaceGLES::SetStencil(const StencilStateGLES* state, int reference)
{
    // States are compared by address, not by content. A state object must therefore stay alive and
    // unchanged while it is set, and a new reference value alone is enough to apply it again.
    if (state == nullptr || (m_StencilState == state && m_StencilReference == reference))
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    const GfxStencilStateDesc& desc = state->sourceState;
    if (desc.stencilEnable)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    // The masks come from the source description and serve both faces, while functions and
    // operations differ per face.
    gl.glStencilFuncSeparate(GL_FRONT, state->frontFunction, reference, desc.readMask);
    // GL expects the order stencil fail, depth fail, pass, which differs from the order in which
    // BuildStencilStateGLES fills the fields.
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontDepthFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunction, reference, desc.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backDepthFail, state->backPass);
    gl.glStencilMask(desc.writeMask);
}

void GLInterfaceGLES::SetWireframe(bool on)
{
    // Leaving before the cache is touched keeps m_Wireframe from claiming a mode that was never
    // sent.
    if (!HasPolygonMode())
        return;
    if (m_CacheValid && m_Wireframe == (on ? 1 : 0))
        return;
    m_Wireframe = on ? 1 : 0;
    if (on)
    {
        // Line offset follows line mode, since polygon offset for lines is a separate capability
        // from the one for filled polygons.
        Enable(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

void GLInterfaceGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    // Mode 0 turns culling off, 1 culls front faces and 2 culls back faces. The face is chosen
    // before culling is enabled.
    switch (mode)
    {
        case 0:
            Disable(kGLCapCullFace);
            break;
        case 1:
            gl.glCullFace(GL_FRONT);
            Enable(kGLCapCullFace);
            break;
        case 2:
            gl.glCullFace(GL_BACK);
            Enable(kGLCapCullFace);
            break;
        default:
            break;
    }
}

// --- Draws ---

GLenum GLInterfaceGLES::PrimitiveMode(int topology) const
{
    // With tessellation stages active GL accepts only patches, so the program's flag overrides the
    // requested topology.
    return m_ProgramUsesPatches ? GL_PATCHES : EnumTranslationGLES::GetTopology(topology);
}

void GLInterfaceGLES::DrawArrays(int topology, int first, int count, int instances)
{
    const GLenum mode = PrimitiveMode(topology);
    // A single instance takes the plain call, as does any count on a device without instancing,
    // which then draws once.
    if (instances > 1 && m_Caps->hasInstancing)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLInterfaceGLES::DrawElements(int topology, uintptr_t byteOffset, int indexCount, int baseVertex, int instances)
{
    const GLenum mode = PrimitiveMode(topology);
    // The offset counts bytes into the bound element array buffer. Indices are 16 bits wide, so
    // starting at index 6 means an offset of 12.
    const void* indices = reinterpret_cast<const void*>(byteOffset);
    const bool instanced = instances > 1 && m_Caps->hasInstancing;
    // A zero base vertex uses the plain calls, so the base-vertex entry points are needed only
    // when there is an offset to add.
    if (baseVertex != 0 && m_Caps->gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, indexCount, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, indexCount, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced)
        gl.glDrawElementsInstanced(mode, indexCount, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
}

void GLInterfaceGLES::DrawWithTransformFeedback(int topology, int count)
{
    gl.glBeginTransformFeedback(PrimitiveMode(topology));
    // The draw has to lie between begin and end for its vertices to be captured. Passing one
    // instance selects the plain draw call.
    DrawArrays(topology, 0, count, 1);
    gl.glEndTransformFeedback();
}

void GLInterfaceGLES::DrawArraysIndirect(int topology, uintptr_t byteOffset)
{
    // The draw parameters are read from the buffer on the indirect target, so
    // BindDrawIndirectBuffer has to come first; byteOffset locates them inside it.
    gl.glDrawArraysIndirect(PrimitiveMode(topology), reinterpret_cast<const void*>(byteOffset));
}

void GLInterfaceGLES::Clear(GLbitfield mask, const float color[4], bool alphaOnly, float depth, int stencil)
{
    if (mask == 0)
        return;
    // glClear obeys the colour write mask, so masking red, green and blue leaves them intact while
    // alpha is cleared. The depth and stencil write masks and the scissor test apply too and are
    // left as the caller set them.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // Clear values are sent only for the buffers named in the mask, so color is not read for a
    // clear of depth or stencil alone.
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // glClearDepthf is ES and OpenGL 4.1 (or GL_ARB_ES2_compatibility).
        const int level = GetContextLevel();
        if ((level >= 1 && level <= 4) || m_Caps->gles.hasES2Compatibility)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(depth);
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    // All four channels are switched back on rather than restored, so an alpha-only clear ends
    // with full colour writes whatever the mask was before.
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLInterfaceGLES::QueryFramebufferBits(int outBits[10])
{
    static const GLenum kBasic[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    // Zeroing first gives entries 6 to 9 a defined value when the multisample or coverage queries
    // below are not made.
    for (int i = 0; i < 10; ++i)
        outBits[i] = 0;
    for (int i = 0; i < 6; ++i)
        gl.glGetIntegerv(kBasic[i], &outBits[i]);
    if (m_Caps->hasMultisampleRenderTargets)
    {
        gl.glGetIntegerv(GL_SAMPLES, &outBits[6]);
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &outBits[7]);
    }
    if (m_Caps->gles.hasCoverageSample)
    {
        gl.glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &outBits[8]);
        gl.glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &outBits[9]);
    }
}

bool GLInterfaceGLES::IsFramebufferComplete(GLuint framebuffer)
{
    // The current binding comes from the cache, which avoids a GL query. If no framebuffer is
    // known there is nothing to restore, and the tested one stays bound.
    const GLuint previous = m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (previous != kInvalidGLName)
        BindFramebuffer(0, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// --- Reset ---

void GLInterfaceGLES::ResetState()
{
    const GfxDeviceCaps& caps = *m_Caps;
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = GetContextLevel();
    const bool desktop = level >= 5;

    // 1. The context and thread the cache now describes; nothing trusted.
    m_ContextHandle = GLESGetCurrentContext();
    m_OwnerThread = Thread::GetCurrentThreadID();
    // Dropping validity makes the setters below send their calls even where the old cache agrees
    // with the request, because the context may hold anything at this point.
    m_CacheValid = false;
    m_CapabilityMask = 0;

    // 2.
    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (gles.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);

    // 3.
    Enable(kGLCapDither);
    if (desktop && caps.hasMultisampleRenderTargets)
        Enable(kGLCapMultisample);
    if (gles.isCoreLevel || (level >= 6 && level <= 13))
        Enable(kGLCapTextureCubeMapSeamless);

    // 4. Depth, colour, blend and stencil state; the stencil state object
    // the cache remembered no longer describes GL.
    gl.glDepthFunc(GL_NEVER);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Source times one plus destination times zero is plain replacement, which matches blending
    // being disabled above.
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    for (GLenum face : faces)
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // SetStencil does not test validity, so without this a state set before the reset would be
    // skipped although GL no longer holds it.
    m_StencilState = nullptr;
    m_StencilReference = 0;

    // 5.
    SetCullMode(2);
    // Clockwise triangles count as front faces, the reverse of GL's default, so the back-face
    // culling set just above removes the counter-clockwise ones.
    gl.glFrontFace(GL_CW);
    if (HasPolygonMode())
        SetWireframe(false);

    // 6. Samplers.
    const int textureUnits = Clamp(caps.maxTextureImageUnits, 0, kMaxTextureUnits);
    // Every record is invalidated first, so units the loop below does not reach hold a name that
    // matches no real sampler.
    for (TextureUnitGLES& unit : m_TextureUnits)
        unit.sampler = kInvalidGLName;
    if (gles.hasSamplerObjects)
    {
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            m_TextureUnits[unit].sampler = 0;
            gl.glBindSampler(static_cast<GLuint>(unit), 0);
        }
    }

    // 7. Buffer targets.
    for (GLuint& buffer : m_Buffers)
        buffer = kInvalidGLName;
    BindBufferAtIndex(kGLBufferArray, 0);
    BindBufferAtIndex(kGLBufferElementArray, 0);
    if (gles.hasQueryBufferObject)
        BindBufferAtIndex(kGLBufferQuery, 0);
    if (gles.hasIndirectParameters)
        BindBufferAtIndex(kGLBufferParameter, 0);
    if (gles.hasDrawIndirect)
        BindBufferAtIndex(kGLBufferDrawIndirect, 0);
    if (gles.hasCopyBuffer)
    {
        BindBufferAtIndex(kGLBufferCopyRead, 0);
        BindBufferAtIndex(kGLBufferCopyWrite, 0);
    }

    // 8. Indexed buffer slots and the patch count.
    auto resetSlots = [this](GLuint* cache, int count, int limit, GLenum target) {
        count = Clamp(count, 0, limit);
        for (int slot = 0; slot < count; ++slot)
        {
            cache[slot] = 0;
            gl.glBindBufferBase(target, static_cast<GLuint>(slot), 0);
        }
    };
    if (gles.hasUniformBuffers)
        resetSlots(m_UniformBuffers, gles.maxUniformBufferBindings, kMaxUniformBufferSlots, GL_UNIFORM_BUFFER);
    // No real patch size equals -1, so the first SetPatchVertices after the reset always reaches
    // GL.
    m_PatchVertices = -1;
    if (caps.hasTransformFeedback)
        resetSlots(m_TransformFeedbackBuffers, gles.maxTransformFeedbackBuffers, kMaxTransformFeedbackSlots,
                   GL_TRANSFORM_FEEDBACK_BUFFER);
    if (caps.hasComputeShaders)
    {
        resetSlots(m_StorageBuffers, gles.maxStorageBufferBindings, kMaxStorageBufferSlots, GL_SHADER_STORAGE_BUFFER);
        resetSlots(m_AtomicCounterBuffers, gles.maxAtomicCounterBufferBindings, kMaxAtomicCounterSlots,
                   GL_ATOMIC_COUNTER_BUFFER);
        BindBufferAtIndex(kGLBufferDispatchIndirect, 0);
    }

    // 9. No program.
    m_Program = 0;
    m_ProgramUsesPatches = 0;
    gl.glUseProgram(0);

    // 10. Textures, from the highest unit down, ending at unit 0.
    m_ActiveTextureUnit = -1;
    // Going downwards leaves unit 0 active without an extra call. With 16 units the order is 15
    // down to 0.
    for (int unit = textureUnits - 1; unit >= 0; --unit)
    {
        m_TextureUnits[unit].texture = 0;
        m_TextureUnits[unit].dimension = kGLTexDim2D;
        ActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    }

    // 11. Pixel storage.
    if (desktop || (level >= 2 && level <= 4))
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // An alignment of 1 means rows are tightly packed: a row of three one-byte pixels takes 3
    // bytes, where GL's default of 4 would pad it to 4.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 12. Framebuffers.
    m_Framebuffers[0] = m_Framebuffers[1] = kInvalidGLName;
    // The context decides what its default framebuffer is, and some platforms use a name other
    // than 0. Without the query callback 0 is assumed.
    const GLuint defaultFramebuffer = m_ContextQueries != nullptr && m_ContextQueries->defaultFramebuffer != nullptr
                                          ? m_ContextQueries->defaultFramebuffer(m_ContextQueries->user)
                                          : 0;
    BindFramebuffer(0, defaultFramebuffer);
    BindFramebuffer(1, 0);

    // 13. The context's default vertex array.
    m_DefaultVertexArray = m_ContextQueries != nullptr && m_ContextQueries->defaultVertexArray != nullptr
                               ? m_ContextQueries->defaultVertexArray(m_ContextQueries->user)
                               : 0;
    // The default vertex array is bound before step 14 because attribute enables belong to the
    // bound vertex array; done later, the disables would hit another object.
    if (gles.useVertexArrayObjects)
        BindVertexArray(m_DefaultVertexArray);

    // 14. Vertex attributes.
    const int attributes = Clamp(gles.maxVertexAttributes, 0, kMaxVertexAttributes);
    for (int attribute = 0; attribute < attributes; ++attribute)
    {
        // The cache is still invalid here, so the second condition holds and every attribute up to
        // the limit is disabled, whatever the old mask says.
        if ((m_EnabledAttributes & (1u << attribute)) != 0 || !m_CacheValid)
            gl.glDisableVertexAttribArray(static_cast<GLuint>(attribute));
    }
    m_EnabledAttributes = 0;
    for (VertexAttributeRecordGLES& record : m_Attributes)
        record = VertexAttributeRecordGLES{};

    // 15.
    m_CacheValid = true;
}
