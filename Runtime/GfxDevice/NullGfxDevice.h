#pragma once

// NullGfxDevice: a device without a graphics API (renderer type 4), for
// headless runs, tools and tests. It keeps every base behaviour of GfxDevice
// and gives the operations every implementation must provide the least that
// keeps callers working: state objects made once per description, buffers
// backed by CPU memory, render surfaces that are always created (dropped
// contents mark the surface's pending load action), textures
// remembered by ID, frames that start, finish and present, and the
// statistics a back end would count (render-target changes, buffer uploads,
// draws). It draws nothing and reads back no pixels (ReadPixels fails). It
// makes no dynamic VBO.
//
// Like every device it is used by one thread at a time (its vertex
// declaration lookups may also come from jobs, as on any device).

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxDevice
{
public:
    // The back buffer starts bound, 64 x 64.
    NullGfxDevice();
    ~NullGfxDevice() override;

    // The back-buffer records' size and the statistics' screen size.
    void ResizeScreen(int width, int height);

    // Textures loaded and not freed, and what they were loaded with.
    struct TextureInfo
    {
        int dimension;
        int width;
        int height;
        int depth;
        int format;
        int mipCount;
    };
    int GetTextureCount() const;
    // False when the ID holds no texture.
    bool GetTextureInfo(GfxTextureId texture, TextureInfo& outInfo) const;
    int GetPresentCount() const { return m_PresentCount; }
    // The bytes a buffer of this device holds (CPU memory); null for null.
    const uint8_t* GetBufferData(const GfxBuffer* buffer) const;

    // Operations every implementation provides.
#define QUARN_NULL_DECLARE_BASE(result, name, parameters)
#define QUARN_NULL_DECLARE_ABSTRACT(result, name, parameters) result name parameters override;
#define QUARN_NULL_DECLARE(kind, result, name, parameters, arguments) QUARN_NULL_DECLARE_##kind(result, name, parameters)
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_NULL_DECLARE)
#undef QUARN_NULL_DECLARE
#undef QUARN_NULL_DECLARE_ABSTRACT
#undef QUARN_NULL_DECLARE_BASE

    // Base operations the null device fakes: CPU-memory buffers, vertex
    // declarations from its cache.
    IndexBuffer* NewIndexBuffer() override;
    VertexBuffer* NewVertexBuffer() override;
    void FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void FreeBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* LookupVertexLayout(const VertexChannelLayout& layout) override;
    void DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                         const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                         const ShaderChannelBindings& bindings) override;

private:
    struct State;
    State* m_State;
    int m_PresentCount;
};
