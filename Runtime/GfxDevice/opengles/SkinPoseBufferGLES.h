#pragma once

// The OpenGL ES device's skin pose buffers: the bone matrices one skinned
// renderer's transform-feedback skinning reads, held in one of three forms
// chosen by the bone count and what the context offers:
//   - UniformTFMethod (kind 0): plain uniform vectors, while the vertex
//     stage has room for them (bones < (vertex uniform components / 4 - 10)
//     / 3);
//   - UniformBufferTFMethod (kind 1): one pooled uniform buffer bound at
//     uniform-buffer binding 0, where the maximum block size / 48 holds the
//     bones;
//   - TextureTFMethod (kind 2): three GL_RGBA32F textures 3 texels wide and
//     one row per bone of the capacity, used in turn (the next after each
//     skinning draw), each made again when a write's capacity differs from
//     its height (the program reads row i of as many rows as the capacity).
// Every form stores per bone three rows of four floats, row r = (m[r],
// m[4 + r], m[8 + r], m[12 + r]) of the column-major matrix; the bottom
// row is not stored. A buffer's capacity is the last bone count written
// rounded up to 8; its method is replaced only when it cannot hold a new
// capacity. Main thread (the GL context's).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"

class DataBufferGLES;
class Matrix4x4f;
struct GfxDeviceCaps;

enum TFMethodKindGLES : int32_t
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

class TFMethod
{
public:
    explicit TFMethod(int32_t kind) : m_Kind(kind) {}
    virtual ~TFMethod() {}
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    // Room for that many floats, written before EndWrite.
    virtual float* BeginWrite(uint32_t floatCount) = 0;
    virtual void EndWrite() = 0;
    // Binds the matrices for the current program at its bone-data location
    // (a uniform location; the uniform buffer and the texture bind at their
    // fixed binding and unit).
    virtual void Bind(GLint location) = 0;
    // After the skinning draw.
    virtual void Unbind() = 0;
    virtual bool CanHold(uint32_t bones) const = 0;
    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(const GfxDeviceCaps& caps);
    float* BeginWrite(uint32_t floatCount) override;
    void EndWrite() override {}
    void Bind(GLint location) override;
    void Unbind() override {}
    bool CanHold(uint32_t bones) const override;
    const dynamic_array<float>& GetValues() const { return m_Values; }

private:
    dynamic_array<float> m_Values;
    int32_t m_VertexUniformComponents;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(const GfxDeviceCaps& caps);
    // The buffer goes back to the pool.
    ~UniformBufferTFMethod() override;
    float* BeginWrite(uint32_t floatCount) override;
    void EndWrite() override;
    void Bind(GLint location) override;
    void Unbind() override;
    bool CanHold(uint32_t bones) const override;
    DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer;
    bool m_HasUniformBuffers;
    int32_t m_MaxBlockSize;
};

class TextureTFMethod : public TFMethod
{
public:
    enum
    {
        kTextureCount = 3
    };
    // Generates the three texture names (no storage yet).
    explicit TextureTFMethod(const GfxDeviceCaps& caps);
    // Deletes them.
    ~TextureTFMethod() override;
    float* BeginWrite(uint32_t floatCount) override;
    // Makes the current texture again when its height is not the bone
    // count, then uploads.
    void EndWrite() override;
    void Bind(GLint location) override;
    // Texture 0 at the active unit; the next texture becomes current.
    void Unbind() override;
    bool CanHold(uint32_t bones) const override;
    int GetCurrentIndex() const { return m_Current; }
    GLuint GetTexture(int index) const { return m_Textures[index]; }
    // The bones the texture's rows hold (0 before its first upload).
    uint32_t GetTextureBones(int index) const { return m_TextureBones[index]; }

private:
    GLuint m_Textures[kTextureCount];
    uint32_t m_TextureBones[kTextureCount];
    int m_Current;
    dynamic_array<float> m_Values;
    uint32_t m_BoneCount;
    int32_t m_MaxTextureSize;
    GLuint m_PreviousSampler = 0;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    TransformFeedbackSkinPoseBuffer() = default;
    ~TransformFeedbackSkinPoseBuffer() override;

    // The rounded-up bone count of the last write.
    int GetBoneCount() const override { return static_cast<int>(m_Capacity); }
    uint32_t GetCapacity() const { return m_Capacity; }
    // Null before the first write.
    TFMethod* GetMethod() const { return m_Method; }

    // Chooses the method for the bone count (see the file comment) and
    // writes the matrices' three rows each.
    void Write(const Matrix4x4f* matrices, uint32_t boneCount, const GfxDeviceCaps& caps);

private:
    void ChooseMethod(uint32_t capacity, const GfxDeviceCaps& caps);

    uint32_t m_Capacity = 0;
    TFMethod* m_Method = nullptr;
};

// Bones rounded up to a multiple of 8 (0 stays 0).
uint32_t SkinPoseCapacityGLES(uint32_t bones);
// The uniform-vector method's limit: bones below (components / 4 - 10) / 3.
bool UniformVectorsHoldBones(const GfxDeviceCaps& caps, uint32_t bones);
// Uniform buffers exist and the maximum block size / 48 is at least the
// bone count.
bool UniformBufferHoldsBones(const GfxDeviceCaps& caps, uint32_t bones);
