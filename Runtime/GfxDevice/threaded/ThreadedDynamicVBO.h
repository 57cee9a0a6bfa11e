#pragma once

// ThreadedDynamicVBO: the dynamic VBO of a threaded client. While the client
// serializes, a chunk is staged in the calling thread's memory; releasing
// it sends the written bytes to the render thread (command 10113), which
// copies them into a chunk of the real device's dynamic VBO under the same
// chunk number, and drawing sends command 10114, which draws that chunk.
// While the client does not serialize (not threaded, or the main thread owns
// the real device) every operation goes to the back-end device's own
// dynamic VBO.
//
// Client thread only; the render thread's side is
// PerformDynamicVBOSubmitChunk and PerformDynamicVBODrawChunk.

#include "Runtime/GfxDevice/DynamicVBO.h"

#include <cstdint>

class GfxDevice;
class GfxDeviceClient;
class RenderCommandReader;

class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int32_t primitiveType,
                  DynamicVBOChunkHandle& handle) override;
    // Sends nothing for 0 vertices, or when indices were asked for and none
    // were written; a draw of such a chunk without ranges sends nothing
    // either. A draw of a chunk this side never staged (one an asynchronous
    // command batch fills on the render thread) is always sent.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& bindings,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int rangeCount) override;

protected:
    // Never used: chunks are staged in the client's own memory.
    void* AcquireVertexSpace(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AcquireIndexSpace(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                         GfxDrawRange*, int, uint32_t) override
    {
    }
    void FinishChunkWrite(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    DynamicVBO* BackendVBO() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Vertices = dynamic_array<uint8_t>(kMemTempAlloc);
    dynamic_array<uint16_t> m_Indices = dynamic_array<uint16_t>(kMemTempAlloc);
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    // The handle of the chunk staged last (-1: none yet).
    int32_t m_LastStagedChunk = -1;
    uint32_t m_LastStagedFrame = 0;
    uint32_t m_VertexStride = 0;
    int32_t m_PrimitiveType = 0;
    bool m_IndicesAsked = false;
    bool m_ChunkValid = false;
};

// The render thread's side: command 10113 (the chunk's bytes into a chunk of
// the real device's dynamic VBO; consumed and dropped when the device state
// is not valid, no real chunk can be had, or the counts do not fit what the
// stream carries) and 10114 (the draw).
bool PerformDynamicVBOSubmitChunk(RenderCommandReader& reader, GfxDevice& real);
bool PerformDynamicVBODrawChunk(RenderCommandReader& reader, GfxDevice& real);
