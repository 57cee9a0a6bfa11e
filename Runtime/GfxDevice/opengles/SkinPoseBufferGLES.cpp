/*
 * Turns bone matrices into the three-row form that transform-feedback skinning reads and stores
 * them through one of three interchangeable methods. Write rounds the bone count up to a capacity,
 * lets ChooseMethod keep or replace the method, then fills the memory from BeginWrite and closes
 * it with EndWrite. The skinning draw goes between Bind and Unbind, where the texture method also
 * swaps the sampler and moves on to its next texture. Where a method looks up the current
 * GLInterfaceGLES, it skips its GL calls when there is none.
 */
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

namespace
{
// GL_RGBA32F's row of the format table.
const FormatIndexGLES kBoneTextureFormat = 25;
// At 4 bytes a float this is 48 bytes per bone, the divisor in the block-size checks.
const uint32_t kFloatsPerBone = 12;
}  // namespace

uint32_t SkinPoseCapacityGLES(uint32_t bones)
{
    // Adding 7 and clearing the low three bits rounds up: 9 gives 16 & ~7 = 16, and 16 gives 23 &
    // ~7 = 16.
    return (bones + 7u) & ~7u;
}

bool UniformVectorsHoldBones(const GfxDeviceCaps& caps, uint32_t bones)
{
    // Ten vectors are set aside and each bone takes three. The signed 64-bit arithmetic matters
    // for small limits: 0 components give -10 / 3 = -3, which no bone count is below, where
    // unsigned arithmetic would wrap to a huge limit.
    const int64_t limit = (static_cast<int64_t>(caps.gles.maxVertexUniformComponents) / 4 - 10) / 3;
    return static_cast<int64_t>(bones) < limit;
}

bool UniformBufferHoldsBones(const GfxDeviceCaps& caps, uint32_t bones)
{
    // Here the bound itself fits, unlike the uniform-vector limit: 16384 / 48 = 341 admits 341
    // bones.
    return caps.gles.hasUniformBuffers && caps.gles.maxUniformBlockSize / 48 >= static_cast<int64_t>(bones);
}

// ---- Uniform vectors ----

UniformTFMethod::UniformTFMethod(const GfxDeviceCaps& caps)
    : TFMethod(kTFMethodUniform), m_Values(kMemGfxDevice),
      m_VertexUniformComponents(caps.gles.maxVertexUniformComponents)
{
}

float* UniformTFMethod::BeginWrite(uint32_t floatCount)
{
    // Bind uploads the whole array, so this size covers the full capacity and not just the bones
    // written.
    m_Values.resize_initialized(floatCount, 0.0f);
    return m_Values.data();
}

void UniformTFMethod::Bind(GLint location)
{
    // The count is in vectors: 96 floats for 8 bones go up as 24. glUniform4fv writes to the
    // program in use, so the skinning program must be current first.
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
        gl->gl.glUniform4fv(location, static_cast<GLsizei>(m_Values.size() / 4), m_Values.data());
}

bool UniformTFMethod::CanHold(uint32_t bones) const
{
    // Must stay the same test as UniformVectorsHoldBones, so that keeping a method and choosing
    // one agree.
    return static_cast<int64_t>(bones) < (static_cast<int64_t>(m_VertexUniformComponents) / 4 - 10) / 3;
}

// ---- A uniform buffer ----

UniformBufferTFMethod::UniformBufferTFMethod(const GfxDeviceCaps& caps)
    : TFMethod(kTFMethodUniformBuffer), m_Buffer(nullptr), m_HasUniformBuffers(caps.gles.hasUniformBuffers),
      m_MaxBlockSize(caps.gles.maxUniformBlockSize)
{
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        GetDataBufferPoolGLES().Release(m_Buffer);
}

float* UniformBufferTFMethod::BeginWrite(uint32_t floatCount)
{
    DataBufferPoolGLES& pool = GetDataBufferPoolGLES();
    // The old buffer goes back before another is asked for, so this object holds one pooled buffer
    // at most.
    if (m_Buffer != nullptr)
        pool.Release(m_Buffer);
    const int64_t size = static_cast<int64_t>(floatCount) * 4;
    m_Buffer = pool.Acquire(size, kDataBufferUniform, false);
    // Mapped for writing only, and the old contents may be discarded: nothing may be read through
    // this pointer, which is good until EndWrite unmaps it.
    return static_cast<float*>(m_Buffer->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

void UniformBufferTFMethod::EndWrite()
{
    if (m_Buffer == nullptr)
        return;
    // Unmapping has to come before the draw, since GL refuses to read from a buffer mapped this
    // way.
    m_Buffer->Unmap();
    m_Buffer->MarkWritten();
}

void UniformBufferTFMethod::Bind(GLint)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl != nullptr && m_Buffer != nullptr)
        gl->BindUniformBufferBase(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::Unbind()
{
    if (m_Buffer != nullptr)
        m_Buffer->MarkUsed();
}

bool UniformBufferTFMethod::CanHold(uint32_t bones) const
{
    return m_HasUniformBuffers && m_MaxBlockSize / 48 >= static_cast<int64_t>(bones);
}

// ---- Three float textures ----

TextureTFMethod::TextureTFMethod(const GfxDeviceCaps& caps)
    : TFMethod(kTFMethodTexture), m_Textures{}, m_TextureBones{}, m_Current(0), m_Values(kMemGfxDevice),
      m_BoneCount(0), m_MaxTextureSize(caps.maxTextureSize)
{
    // With no current interface the names stay 0, as the initialiser left them.
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
        for (GLuint& texture : m_Textures)
            texture = gl->GenTexture();
}

TextureTFMethod::~TextureTFMethod()
{
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
        for (GLuint& texture : m_Textures)
            gl->DeleteTexture(texture);
}

float* TextureTFMethod::BeginWrite(uint32_t floatCount)
{
    // EndWrite takes its row count from here: 96 floats give 8 rows.
    m_BoneCount = floatCount / kFloatsPerBone;
    // The array only grows, so it may be longer than this write; m_BoneCount, not its size, bounds
    // the upload.
    if (m_Values.size() < floatCount)
        m_Values.resize_initialized(floatCount, 0.0f);
    return m_Values.data();
}

void TextureTFMethod::EndWrite()
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if (gl == nullptr || m_BoneCount == 0)
        return;
    // A reference, so that a name generated below also replaces the old one in m_Textures.
    GLuint& texture = m_Textures[m_Current];
    // The program finds bone i in row i of max_bone_count rows: a texture
    // of another height would be read at the wrong rows.
    if (m_TextureBones[m_Current] != m_BoneCount)
    {
        // Immutable storage cannot change: a new texture of the new height.
        gl->DeleteTexture(texture);
        texture = gl->GenTexture();
        // Each RGBA texel holds one matrix row of four floats, so three texels make a bone.
        gl->CreateTexture(texture, 2, kBoneTextureFormat, 1, 3, static_cast<int>(m_BoneCount), 1);
        // Float texels are read exactly: no filtering, no wrapping.
        const int previousUnit = gl->GetActiveTextureUnit();
        gl->ActiveTexture(0);
        // Unit 0 is borrowed to set the parameters. Its texture is noted before the bind and put
        // back while unit 0 is still active; only then does the earlier unit return.
        const GLuint previous = gl->GetBoundTexture(0);
        const int previousDimension = gl->GetBoundTextureDimension(0);
        gl->BindTexture(texture, 2);
        gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->BindTexture(previous, previousDimension);
        gl->ActiveTexture(previousUnit);
        // Heights are tracked per texture: after a capacity change each of the three is made again
        // at its own next write.
        m_TextureBones[m_Current] = m_BoneCount;
    }
    // The byte count for 8 bones is 8 * 12 * 4 = 384.
    gl->UploadTextureRegion(texture, 2, kBoneTextureFormat, 0, 0, 0, 0, 3, static_cast<int>(m_BoneCount), 1,
                            static_cast<int>(m_BoneCount * kFloatsPerBone * 4), m_Values.data());
}

void TextureTFMethod::Bind(GLint)
{
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
    {
        gl->ActiveTexture(0);
        gl->BindTexture(m_Textures[m_Current], 2);
        // A sampler object at the unit would filter the texels: the
        // texture's own point sampling holds while the skinning reads it.
        if (gl->GetCaps().gles.hasSamplerObjects)
        {
            // Kept in a member for Unbind to put back, so the two calls must come in pairs.
            m_PreviousSampler = gl->GetBoundSampler(0);
            gl->BindSampler(0, 0);
        }
    }
}

void TextureTFMethod::Unbind()
{
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
    {
        gl->ActiveTexture(0);
        // Unlike the sampler, the texture bound before the draw is not restored; unit 0 is left
        // empty.
        gl->BindTexture(0, 2);
        if (gl->GetCaps().gles.hasSamplerObjects)
            gl->BindSampler(0, m_PreviousSampler);
    }
    // The order is 0, 1, 2, 0. The next write then goes to a different texture from the one the
    // last draw read, which the GPU may still be using.
    m_Current = (m_Current + 1) % kTextureCount;
}

bool TextureTFMethod::CanHold(uint32_t bones) const
{
    // The height is the bone count, so it is compared with the size limit directly.
    return static_cast<int64_t>(m_MaxTextureSize) >= static_cast<int64_t>(bones);
}

// ---- The pose buffer ----

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    if (m_Method != nullptr)
        QUARN_DELETE(m_Method, kMemGfxDevice);
}

// A method that still holds the capacity stays even if a smaller count would now suit an earlier
// kind: a renderer that moved to textures keeps them when its bones drop to 8.
void TransformFeedbackSkinPoseBuffer::ChooseMethod(uint32_t capacity, const GfxDeviceCaps& caps)
{
    // 1.
    if (capacity != m_Capacity && m_Method != nullptr && !m_Method->CanHold(capacity))
    {
        QUARN_DELETE(m_Method, kMemGfxDevice);
        m_Method = nullptr;
    }
    // 2.
    m_Capacity = capacity;
    // 3.
    if (m_Method != nullptr)
        return;
    // The order sets the preference. With 1024 components and 16384-byte blocks, capacity 80 takes
    // uniforms, 88 to 336 the buffer, and 344 the textures.
    if (UniformVectorsHoldBones(caps, capacity))
        m_Method = QUARN_NEW(UniformTFMethod, kMemGfxDevice)(caps);
    else if (UniformBufferHoldsBones(caps, capacity))
        m_Method = QUARN_NEW(UniformBufferTFMethod, kMemGfxDevice)(caps);
    else
        m_Method = QUARN_NEW(TextureTFMethod, kMemGfxDevice)(caps);
}

void TransformFeedbackSkinPoseBuffer::Write(const Matrix4x4f* matrices, uint32_t boneCount, const GfxDeviceCaps& caps)
{
    // Comes first because it sets m_Capacity and leaves a method in place for the lines below.
    ChooseMethod(SkinPoseCapacityGLES(boneCount), caps);
    SetBoneCount(static_cast<int>(m_Capacity));
    float* out = m_Method->BeginWrite(m_Capacity * kFloatsPerBone);
    if (out == nullptr)
        return;
    // Keeps the loop inside the room asked for, whatever the rounding gave.
    const uint32_t written = std::min(m_Capacity, boneCount);
    for (uint32_t b = 0; b < written; ++b)
    {
        const float* m = matrices[b].m_Data;
        for (int r = 0; r < 3; ++r)
        {
            // m_Data is column-major, so a row is gathered with a stride of four: r = 1 takes
            // m[1], m[5], m[9], m[13]. For bone 2 that row lands at 2 * 12 + 4 = 28.
            out[b * kFloatsPerBone + r * 4 + 0] = m[r];
            out[b * kFloatsPerBone + r * 4 + 1] = m[4 + r];
            out[b * kFloatsPerBone + r * 4 + 2] = m[8 + r];
            out[b * kFloatsPerBone + r * 4 + 3] = m[12 + r];
        }
    }
    m_Method->EndWrite();
}
