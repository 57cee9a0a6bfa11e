#pragma once

// Immediate-mode drawing: the begin / vertex / end interface of the device
// (GfxDevice::ImmBegin to ImmEnd) emulated on a vertex buffer of its own or
// on dynamic-VBO chunks, and the two fixed shapes of DrawImmediateShape.
//
// Vertices are 88 bytes (ImmediateVertex) and go into batches of at most
// 768; a batch that fills is drawn at once and the next one started, a
// triangle strip or line strip continuing from its last vertices so that it
// has no gap at the seam. Quads become indexed triangles from a shared
// index buffer on devices without native quads.
//
// On the state's own vertex buffer a batch is gathered in memory of the
// state's and written into the buffer at its end, as many bytes as it
// holds: a device that gives each write of a busy buffer fresh storage
// (OpenGL ES) then makes storage of the batch's size, not of a whole
// batch's 67,584 bytes (most batches are one quad). A batch that draws
// nothing writes nothing.
//
// The state belongs to one device and is used by the thread that uses the
// device. The device makes it on first use (its capabilities are known by
// then) and frees it, with its buffers, in DestroyImmediateAndDefaultStreams.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <cstdint>

class GfxDevice;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "immediate vertices are 88 bytes");

// DrawImmediateShape's shapes.
enum ImmediateShape : int32_t
{
    kImmediateShapeCube = 0,
    kImmediateShapeDodecahedron = 1,
};

class ImmediateModeState
{
public:
    enum
    {
        kBatchVertexCount = 768,
        kVertexStride = 88,
        kBatchBytes = kBatchVertexCount * kVertexStride,  // 67,584
        kQuadIndexCount = kBatchVertexCount / 4 * 6,      // 1,152
        // Position, normal, colour and the four texture coordinates.
        kChannelMask = 0x7F,
    };

    // Reads the capabilities' dynamic-VBO and generic-attribute flags.
    explicit ImmediateModeState(GfxDevice& device);
    // Frees the buffers through the device.
    ~ImmediateModeState();

    ImmediateModeState(const ImmediateModeState&) = delete;
    ImmediateModeState& operator=(const ImmediateModeState&) = delete;

    void Begin(int primitive, const ShaderChannelBindings* bindings);
    void Vertex(float x, float y, float z);
    void End();
    ImmediateVertex& GetCurrentVertex() { return m_Current; }
    // Position and normal 0, colour white, texture coordinates 0.
    void ResetCurrentVertex();

    bool IsBatchOpen() const { return m_Write != nullptr; }
    uint32_t GetBatchVertexCount() const { return m_Count; }
    bool UsesDynamicVBO() const { return m_UseDynamicVBO; }
    const ShaderChannelBindings& GetDefaultBindings() const { return m_DefaultBindings; }

    // The layout of the immediate vertex with the channels of the mask.
    static VertexChannelLayout MakeLayout(uint32_t channelMask);
    // Primitives of `count` vertices of the primitive code; 0 for an unknown
    // code.
    static int CountPrimitives(int primitive, uint32_t count);

private:
    void StartBatch();
    void AppendVertex(const ImmediateVertex& vertex);
    VertexDeclaration* GetDeclaration(uint32_t channelMask);
    IndexBuffer* GetQuadIndexBuffer();

    GfxDevice& m_Device;
    ShaderChannelBindings m_ActiveBindings;
    ShaderChannelBindings m_DefaultBindings;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_QuadIndexBuffer = nullptr;
    // Where the open batch's vertices go: the chunk's memory, or m_Staging.
    uint8_t* m_Write = nullptr;
    uint32_t m_Count = 0;
    // A batch of the own vertex buffer until its end (kBatchBytes, made with
    // the buffer).
    dynamic_array<uint8_t> m_Staging;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertex m_Current;
    ImmediateVertex m_Saved;
    int32_t m_Primitive = 0;
    bool m_UseDynamicVBO;
    // The declaration of the last channel mask asked for.
    uint32_t m_DeclarationMask = 0;
    VertexDeclaration* m_Declaration = nullptr;
};

// Draws a shape through the immediate-mode operations of the device: the
// cube of half-extent `size` (24 quad vertices) or the dodecahedron that
// encloses the sphere of radius `size` (36 triangles), centred at (x, y, z).
// Another shape logs "Unknown ImmediateShape" and draws nothing.
void DrawImmediateShapeThrough(GfxDevice& device, int shape, float x, float y, float z, float size);
