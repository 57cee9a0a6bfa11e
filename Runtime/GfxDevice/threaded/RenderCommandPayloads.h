/*
 * Gives both ends of the stream one memory layout per command, so a writer can put a block in
 * whole and the render thread can read it through a pointer. Gaps are spelled out as padding
 * fields, and the asserts stop the build when a size or a pinned offset moves; they assume 8-byte
 * pointers. Pointers travel as plain addresses within the process, so what they name must live
 * until the command has been performed. Where data follows a block, its sizes, counts and flags
 * tell the reader how much.
 */
#pragma once

// The block units of the render command stream, as the writers fill them
// and the render thread reads them in place (RenderCommands.h gives where
// each goes). Offsets are fixed by the format; the static_asserts hold them.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderChannels.h"

#include <cstddef>
#include <cstdint>

class GpuProgram;
class ImageRef;
class VertexData;
class VertexDeclaration;
struct GpuProgramParameters;

// These types belong to other headers and are embedded in blocks or sent as they are, so a field
// added there changes the stream as well.
static_assert(sizeof(ShaderChannelBindings) == 36, "channel bindings travel as 36 bytes");
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "chunk descriptors travel as 24 bytes");
static_assert(sizeof(RenderTargetSetup) == 112, "render-target setups travel as 112 bytes");
static_assert(sizeof(GfxVertexStream) == 16, "stream entries travel as 16 bytes");

// 10004
struct ClearTargetPayload
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearTargetPayload) == 28, "");

// 10033
struct TextureSamplingPayload
{
    uint32_t texture;
    int32_t dimension;
    int32_t filterMode;
    int32_t wrapMode;
    int32_t anisotropy;
    float mipBias;
    uint8_t hasMipMaps;
    // Fills bytes 25 to 27, so that compareMode starts at 28.
    uint8_t padding[3];
    int32_t compareMode;
    int32_t colorSpace;
};
static_assert(sizeof(TextureSamplingPayload) == 36 && offsetof(TextureSamplingPayload, hasMipMaps) == 24, "");

// 10036: the stage values follow for each stage with a program.
struct ShadersPayload
{
    // A null entry means that no values follow for that stage, so a reader has to look through all
    // six to know the command's length.
    GpuProgram* programs[6];
    const GpuProgramParameters* parameters[6];
};
static_assert(sizeof(ShadersPayload) == 96, "");

// 10038
struct ConstantBlockPayload
{
    int32_t blockId;
    uint32_t padding;
    uint64_t size;
    uint8_t hasData;
    uint8_t padding2[7];
};
static_assert(sizeof(ConstantBlockPayload) == 24 && offsetof(ConstantBlockPayload, hasData) == 16, "");

// 10045
struct OpenDynamicBatchPayload
{
    ShaderChannelBindings bindings;
    uint32_t channelMask;
    uint32_t vertexStride;
    // The bindings end at 36 and the two words at 44; this fills up to 48, where the pointer is
    // aligned.
    uint32_t padding;
    VertexDeclaration* declaration;  // the client's ThreadedVertexDeclaration
    uint64_t maxVertices;
    uint64_t maxIndices;
    int32_t topology;
    uint32_t padding2;
};
static_assert(sizeof(OpenDynamicBatchPayload) == 80 && offsetof(OpenDynamicBatchPayload, declaration) == 48 &&
                  offsetof(OpenDynamicBatchPayload, topology) == 72,
              "");

// 10046. The mesh data region holds the address of the caller's vertex
// data (kept alive by the caller until the batch is closed, as for a direct
// device) followed by zeros.
struct AppendDynamicBatchPayload
{
    float transform[16];
    const VertexData* vertexData;
    // Completes a 96-byte region with the address before it: 8 + 88, from offset 64 to 160.
    uint8_t meshDataRest[88];
    uint32_t firstVertex;
    uint32_t vertexCount;
    // Like vertexData an address and not a copy, so the caller's index array has to stay unchanged
    // until the render thread has read it.
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t transformFlags;
};
static_assert(sizeof(AppendDynamicBatchPayload) == 184 && offsetof(AppendDynamicBatchPayload, firstVertex) == 160 &&
                  offsetof(AppendDynamicBatchPayload, indices) == 168,
              "");

// 10055
struct GpuSkinningPayload
{
    // Takes the first 16 bytes; the three pointers after it end at 40, where the assert pins
    // values.
    GPUSkinningInfo info;  // its first word the client buffer record
    GfxBuffer* source;
    GPUSkinPoseBuffer* poseBuffer;
    GfxBuffer* destination;
    uint32_t values[3];
    uint8_t flag;
    uint8_t padding[3];
};
static_assert(sizeof(GpuSkinningPayload) == 56 && offsetof(GpuSkinningPayload, values) == 40, "");

// 10063
struct SurfacePairPayload
{
    GfxRenderSurface* source;
    GfxRenderSurface* destination;
};
static_assert(sizeof(SurfacePairPayload) == 16, "");

// 10064
struct ConfigureSurfacePayload
{
    GfxRenderSurface* surface;
    uint32_t value;
    uint32_t mask;
};
static_assert(sizeof(ConfigureSurfacePayload) == 16, "");

// 10065
struct ExternalTexturePayload
{
    uint32_t texture;
    uint32_t padding;
    uint64_t nativeRecord;
    uint32_t value;
    uint32_t padding2;
};
static_assert(sizeof(ExternalTexturePayload) == 24, "");

// 10067: ten words, the pixels follow in the upload form.
struct LoadTexture2DPayload
{
    uint32_t texture;
    int32_t dimension;
    // Byte length of the pixels. Unless they are sent by address, it also selects their form: on a
    // ring, more than half the capacity comes in chunks, anything up to that in one unit.
    uint32_t size;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t usageMode;
    int32_t colorSpace;
};
static_assert(sizeof(LoadTexture2DPayload) == 40 && offsetof(LoadTexture2DPayload, uploadFlags) == 28, "");

// 10068
struct PatchTexture2DPayload
{
    uint32_t texture;
    uint32_t size;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t colorSpace;
};
static_assert(sizeof(PatchTexture2DPayload) == 36, "");

// 10069
struct LoadTextureCubePayload
{
    uint32_t texture;
    uint32_t size;
    int32_t faceSize;
    int32_t format;
    int32_t mipCount;
    int32_t colorSpace;
    uint32_t uploadFlags;
    int32_t value;
};
static_assert(sizeof(LoadTextureCubePayload) == 32 && offsetof(LoadTextureCubePayload, uploadFlags) == 24, "");

// 10070
struct LoadTexture3DPayload
{
    uint32_t texture;
    uint32_t size;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(LoadTexture3DPayload) == 32 && offsetof(LoadTexture3DPayload, uploadFlags) == 28, "");

// 10071
struct LoadTexture2DArrayPayload
{
    uint32_t texture;
    uint32_t padding;
    // Bytes of one slice, not of the array: 1024 bytes in 6 slices make 6144 in all.
    uint64_t sliceSize;
    int32_t width;
    int32_t height;
    int32_t slices;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
    uint32_t padding2;
};
static_assert(sizeof(LoadTexture2DArrayPayload) == 48 && offsetof(LoadTexture2DArrayPayload, slices) == 24 &&
                  offsetof(LoadTexture2DArrayPayload, uploadFlags) == 36,
              "");

// 10073
struct SparseTexturePayload
{
    uint32_t texture;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    int32_t colorSpace;
    // The render thread writes through this address, so the caller must keep the variable alive
    // and wait before reading it. If nothing is written, the preset stays.
    GfxTileSize* result;  // preset to (1, 1)
};
static_assert(sizeof(SparseTexturePayload) == 32, "");

// 10074
struct SparseTilePayload
{
    uint32_t texture;
    int32_t tileX;
    int32_t tileY;
    int32_t mip;
    uint32_t size;  // 0 when there are no pixels
    int32_t value;
};
static_assert(sizeof(SparseTilePayload) == 24, "");

// 10076
struct CopyTextureElementPayload
{
    uint32_t source;
    int32_t sourceElement;
    int32_t sourceMip;
    uint32_t destination;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t value0;
    int32_t value1;
};
static_assert(sizeof(CopyTextureElementPayload) == 32, "");

// 10077
struct CopyTextureBoxPayload
{
    uint32_t source;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceX;
    int32_t sourceY;
    // One width and height serve both sides, so the copy cannot scale.
    int32_t width;
    int32_t height;
    uint32_t destination;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationX;
    int32_t destinationY;
    int32_t value0;
    int32_t value1;
};
static_assert(sizeof(CopyTextureBoxPayload) == 56, "");

// 10080: the pair that starts a present.
struct PresentPayload
{
    // The worker signals a finished present when this is 1: presents sent with 1 and then 0 leave
    // one signal, which matches the client's single wait.
    uint8_t firstPending;  // 1 when no present was pending before this one
    uint8_t hasParams;
    uint8_t padding[2];
    uint32_t presentCount;
};
static_assert(sizeof(PresentPayload) == 8, "");

// 10089
struct ImmTexCoordPayload
{
    int32_t unit;
    float value[3];
};
static_assert(sizeof(ImmTexCoordPayload) == 16, "");

// 10092
struct ReadPixelsToImagePayload
{
    int32_t x, y, width, height;
    ImageRef* image;
    // Address of the caller's result byte, written from the render thread; the caller has to wait
    // before it reads the byte or lets it go.
    uint8_t* result;
};
static_assert(sizeof(ReadPixelsToImagePayload) == 32, "");

// 10093
struct ReadPixelsToBufferPayload
{
    // Memory of the caller that the render thread fills, so it must stay valid until the command
    // has run.
    void* destination;
    int32_t x, y, width, height, value0, value1;
    uint8_t* result;
};
static_assert(sizeof(ReadPixelsToBufferPayload) == 40 && offsetof(ReadPixelsToBufferPayload, result) == 32, "");

// 10094
struct CopyScreenPayload
{
    GfxRenderSurface* source;
    GfxRenderSurface* destination;
    int32_t x, y, width, height;
};
static_assert(sizeof(CopyScreenPayload) == 32, "");

// 10109
struct FillBufferPayload
{
    GfxBuffer* buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags;
    // Needed beside size, since a buffer can be given a length and no contents.
    uint32_t hasData;
};
static_assert(sizeof(FillBufferPayload) == 32 && offsetof(FillBufferPayload, flags) == 24, "");

// 10110
struct FinishBufferWritePayload
{
    GfxBuffer* buffer;
    // Checked with size against the real buffer: offset 60 and size 8 exceed a buffer of 64, so
    // the write is dropped, but its bytes are still read past to reach the next command.
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(FinishBufferWritePayload) == 24, "");

// 10112: the stream entries and the draw ranges follow.
struct DrawFromBuffersPayload
{
    IndexBuffer* indexBuffer;
    // Counts entries of 16 bytes, so 3 streams take 48 bytes before the first range.
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
    ShaderChannelBindings bindings;
    uint32_t padding;
};
static_assert(sizeof(DrawFromBuffersPayload) == 64 && offsetof(DrawFromBuffersPayload, bindings) == 24, "");

// 10113: the vertex bytes, then the index bytes when there are indices, in
// the large form.
struct DynamicChunkPayload
{
    // vertexStride * vertexCount is the length of the vertex bytes: 32 * 100 gives 3200.
    uint32_t vertexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t primitiveType;
    DynamicVBOChunkHandle chunk;
};
static_assert(sizeof(DynamicChunkPayload) == 40, "");

// 10114: the ranges follow.
struct DynamicChunkDrawPayload
{
    ShaderChannelBindings bindings;
    uint32_t channelMask;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle chunk;
    uint32_t rangeCount;
    uint32_t padding;
};
static_assert(sizeof(DynamicChunkDrawPayload) == 80 && offsetof(DynamicChunkDrawPayload, declaration) == 40 &&
                  offsetof(DynamicChunkDrawPayload, chunk) == 48 && offsetof(DynamicChunkDrawPayload, rangeCount) == 72,
              "");

// 10149
struct ReflectComputePayload
{
    void* program;
    uint64_t values[3];
    uint8_t flag;
    uint8_t padding[7];
};
static_assert(sizeof(ReflectComputePayload) == 40, "");

// 10170, 10171, 10172: the text follows.
struct LabelPayload
{
    uint64_t object;
    // Counts the closing zero: a text of three letters gives 4.
    uint32_t lengthWithTerminator;
    uint32_t padding;
};
static_assert(sizeof(LabelPayload) == 16, "");

// 10175: between two words.
struct AsyncUploadPayload
{
    // With the two words kept outside, the block has two 64-bit fields and needs no padding.
    uint64_t request;
    uint64_t generation;
};
static_assert(sizeof(AsyncUploadPayload) == 16, "");
