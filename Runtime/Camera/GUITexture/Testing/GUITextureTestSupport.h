// Test support for GUI textures: a texture double whose data size, upload
// size, mip maps, unscaled copy, dimension and usage kind a test sets; a
// dynamic vertex buffer that keeps a copy of every chunk released and notes
// every draw with the device matrices of the moment. Included by tests only.
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Texture.h"

namespace guitexturetest
{
enum : int32_t
{
    kSizedTextureClassID = 1041,
};

// Its sizes and flags are plain public fields returned by the overrides, so a test can change them
// at any time. Upload, unload and image extraction do nothing, so no pixel data is needed.
class SizedTexture : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(SizedTexture, Texture, kSizedTextureClassID)
public:
    SizedTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    // Kept apart from the data size so a test can model a texture uploaded at another size, such
    // as 30 by 20 data in a 32 by 32 upload.
    int GetGPUWidth() const override { return gpuWidth; }
    int GetGPUHeight() const override { return gpuHeight; }
    bool HasMipMap() const override { return mipMaps; }
    bool HasUnscaledTexture() const override { return unscaled; }
    int GetDimension() const override { return dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, int, int) const override { return false; }

    void SetSize(int dataWidth, int dataHeight, int uploadedWidth, int uploadedHeight)
    {
        width = dataWidth;
        height = dataHeight;
        gpuWidth = uploadedWidth;
        gpuHeight = uploadedHeight;
    }
    // Writes a field inherited from Texture, so there is no member for it below.
    void SetUsage(int32_t usage) { m_LightmapFormat = usage; }

    static void RegisterClass() { RegisterObjectClass<SizedTexture>(false); }

    int width = 32;
    int height = 32;
    int gpuWidth = 32;
    int gpuHeight = 32;
    bool mipMaps = false;
    bool unscaled = false;
    int dimension = kTexDim2D;
};

// Mirrors the vertex bytes in a chunk: position 12, colour 4 and texture coordinates 8, 24 in all.
// Field order matters, because released chunks are copied over it as raw memory.
struct CapturedVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(CapturedVertex) == 24, "GUI vertices are 24 bytes");

// Forwards to the real dynamic buffer and records on the way, so code under test still draws
// through the device. Chunks are recorded on release and draws on each DrawChunk call.
class CaptureVBO : public GenericDynamicVBO
{
public:
    struct Chunk
    {
        uint32_t stride;
        std::vector<CapturedVertex> vertices;
        std::vector<uint16_t> indices;
    };
    struct Draw
    {
        Matrix4x4f projection;
        Matrix4x4f view;
        Matrix4x4f model;
    };

    explicit CaptureVBO(GfxDevice& device) : GenericDynamicVBO(device, 1, 0, 0), m_Device(device) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                  DynamicVBOChunkHandle& handle) override
    {
        // A refused request returns before the counter and the remembered stride change, and
        // leaves the handle as the caller passed it.
        if (refuse)
            return false;
        ++requests;
        // ReleaseChunk is not given the stride, so it is remembered here. The record is right only
        // when each chunk is released before the next is requested.
        m_Stride = vertexStride;
        return GenericDynamicVBO::GetChunk(vertexStride, vertexCount, indexCount, primitiveType, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        Chunk chunk;
        chunk.stride = m_Stride;
        // Vertices of another stride cannot be read as CapturedVertex, so they stay empty while
        // the stride and indices are still recorded.
        if (m_Stride == sizeof(CapturedVertex) && handle.vertexData != nullptr)
        {
            chunk.vertices.resize(vertexCount);
            std::memcpy(chunk.vertices.data(), handle.vertexData, vertexCount * sizeof(CapturedVertex));
        }
        if (handle.indexData != nullptr)
        {
            chunk.indices.resize(indexCount);
            std::memcpy(chunk.indices.data(), handle.indexData, indexCount * sizeof(uint16_t));
        }
        chunks.push_back(chunk);
        // Comes last because the copies above read through the handle, whose memory belongs to the
        // caller only until release.
        GenericDynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int rangeCount) override
    {
        // The matrices are stored by value, so later changes on the device do not alter earlier
        // entries.
        draws.push_back(Draw{m_Device.GetCameraProjection(), m_Device.GetCameraViewMatrix(), m_Device.GetModelMatrix()});
        // Grows in step with draws: entry i of both describes the same call.
        channels.push_back(availableChannels);
        GenericDynamicVBO::DrawChunk(handle, bindings, availableChannels, declaration, ranges, rangeCount);
    }

    std::vector<Chunk> chunks;
    std::vector<Draw> draws;
    std::vector<uint32_t> channels;
    int requests = 0;
    bool refuse = false;

private:
    GfxDevice& m_Device;
    uint32_t m_Stride = 0;
};
}  // namespace guitexturetest
