/*
 * Describes each device operation once, as a row of an X-macro: the table macro takes the name of
 * another macro and applies it to every row, so whoever includes it decides what a row turns into.
 * An expansion defines its row macro, passes it to the table and then undefines it, as the slot
 * enum at the end does. Row order is data here, because the enum numbers the rows by position and
 * a static_assert pins the total. The forward declarations and callback typedefs come before the
 * table so that the types named in its rows are known wherever it is expanded.
 */
#pragma once

// The table of the graphics device's virtual operations, in slot order. It is
// the one source of the abstract device's declarations (GfxDevice.h), of the
// slot numbers and names (GfxDeviceOperationSlot, GetGfxDeviceOperationName)
// and of the null and recording devices. Slots 0 and 1 are the destructor and
// the deleting destructor; the table lists the 206 operations that follow
// them.
//
//   OP(kind, result, Name, (parameters), (arguments))
//
// kind is BASE (the abstract device has a body) or ABSTRACT (every
// implementation provides it); arguments repeats the parameter names for the
// generated forwarding code. Every expansion is 206 functions: expand the
// table in GfxDevice.h, in .cpp files and in the headers of the null and
// recording devices (which tests and tools include), not in headers that
// the engine includes widely. Code that only passes device values includes
// GfxDeviceTypes.h instead of GfxDevice.h.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The types declared from here on appear in the signatures only behind pointers or references, so
// an incomplete type is enough to declare every operation. Types that pass by value, such as the
// RectInt that GetViewportRect returns, need their full definition before a generated body can be
// compiled, which is why those come from includes. An operation that takes one of these classes by
// value would need its header here too. GfxBuffer itself is the handle that FillBuffer,
// BeginBufferWrite, FinishBufferWrite, FreeBuffer, RunGpuSkinning and LabelBuffer share.
class GfxBuffer;
// Needed because AdoptStateFrom takes another device by reference. Inside the class body of
// GfxDevice the name would be known anyway, but code that expands the parameter lists elsewhere
// has only this declaration to rely on.
class GfxDevice;
// BuildGpuProgram returns a pointer to one and FreeGpuProgram takes it back. SetShadersMainThread
// receives an array of such pointers: in GpuProgram* const* the array's entries are read-only
// through the parameter, while the programs they point at may be changed.
class GpuProgram;
// The table gives this type its own create, write and free operations, apart from the GfxBuffer
// ones. In RunGpuSkinning it is the middle of three buffer arguments (source, poseBuffer,
// destination); as the outer two are both GfxBuffer*, the compiler won't notice if those two are
// swapped.
class GPUSkinPoseBuffer;
// ReadPixelsToImage takes it by non-const reference, so the caller supplies the image and learns
// the outcome from the bool result. ReadPixelsToBuffer is the variant that writes to a raw pointer
// instead.
class ImageRef;
// Five getters, from GetModelViewMatrix to GetApiProjection, return a const reference, so an
// implementation has to return a matrix that outlives the call, not a local one. A caller that
// needs the value after changing the matrices should copy it, since the reference may show the new
// contents. ToApiProjection is different again: it takes a non-const reference and has no result,
// so the conversion happens in the caller's own matrix. WriteSkinMatrices takes a pointer and a
// count.
class Matrix4x4f;
// UploadProgramConstants and UploadProgramConstantsFromBlock have the same parameter list, a const
// reference to one sheet, so passing the wrong one of the two compiles. They differ in kind: the
// first is ABSTRACT, the second BASE.
class ShaderPropertySheet;
// The three Drop operations (DropSharedMeshData, DropSharedTextureData, DropSharedObject) all
// accept this one type, so the type system can't tell mesh data from texture data; the caller has
// to pick the operation that fits the object.
class ThreadSharedObject;
// Read by AppendDynamicBatchGeometry together with firstVertex and vertexCount. The indices that
// go with it are uint16_t, so a single index can't exceed 65535 even though the counts are 32-bit.
class VertexData;
// LookupVertexLayout returns one for a channel layout, and DrawFromBuffers and OpenDynamicBatch
// take it. The table has no operation that frees a declaration, so code that looks one up has no
// release call to pair with it here.
class VertexDeclaration;
// Returned by MakeDynamicVBO, the table's last row and so its highest slot, 207. That row is
// ABSTRACT, which means even a device that draws nothing has to define it.
class DynamicVBO;
// From here the declarations use struct. Keep each keyword the same as in the type's definition:
// the language accepts a mismatch, but Microsoft's compiler encodes class or struct in the
// decorated name, so two files that disagree can fail to link. ClearTarget takes this color by
// const reference, beside a plain float depth and int stencil.
struct ColorRGBAf;
// NewComputeConstantBlocks and FreeComputeConstantBlocks both take a count and a non-const array,
// so an implementation may write to the entries in either call. WriteComputeConstants doesn't take
// these blocks; its array holds ComputeBufferID values.
struct ComputeConstantBlock;
// BuildComputeProgram returns a pointer to one, and ReflectComputeProgram takes that pointer. The
// dispatch and free operations take a ComputeProgramHandle instead, so a caller needs to keep the
// handle as well as the pointer.
struct ComputeProgram;
// Passed by non-const reference in all five operations that use it, the dispatches included. The
// caller therefore needs a real handle variable: a temporary or a const handle won't bind, and the
// callee is allowed to modify it.
struct ComputeProgramHandle;
// An array of these goes to BindComputeResources with its length in count. The values pointer of
// the same call has a separate length, valueSize, so the two sizes must not be mixed up.
struct ComputeResourceEntry;
// One of the four arrays of RunComputeProgram, each preceded by its own length. The order is
// triples, words, resources, bindings. All four lengths are int, so exchanging two of them
// compiles and makes the callee read the wrong number of entries.
struct ComputeRunBinding;
// The third array of RunComputeProgram, counted by resourceCount. It is a type apart from
// ComputeResourceEntry, which belongs to BindComputeResources, so the two arrays can't be
// interchanged.
struct ComputeRunResource;
// The first array of RunComputeProgram, counted by tripleCount. The count is in whole records, as
// the pointer is typed.
struct ComputeRunTriple;
// WaitAsyncUpload receives a non-const pointer to one along with a texture and a generation
// number, and reports back with a bool.
struct AsyncUploadRequest;
// This pointer and the topology are what RunAsyncCommandBatch takes in addition to the parameters
// of RunAsyncCommand. It isn't const, so the callee may update the caller's chunk handle.
struct DynamicVBOChunkHandle;
// Both async run operations take a const array of these with a count, next to a single function
// pointer, so one call covers count commands that share the same function.
struct GfxAsyncCommandArgs;
// No row of the table names this type. It is declared for the GfxAsyncCommandFunc typedef, which
// wouldn't compile without it.
struct GfxAsyncCommandOutput;
// RunJobsForEach takes an array of pointers to these, not an array of records, so the jobs need
// not lie next to each other in memory. GfxDeviceJobFunc then gets one such pointer and the shared
// userData.
struct GfxDeviceJobData;
// Used by ShowFrameWithParams, a BASE row, while plain ShowFrame is ABSTRACT. A new device
// therefore has to write ShowFrame but can inherit the version with parameters.
struct GfxPresentParams;
// The second result of BuildGpuProgram: the program comes back as the return value and this record
// is filled through a non-const reference, so the caller creates it before the call.
struct GpuProgramOutput;
// SetShadersMainThread takes an array of pointers to these beside its array of programs. Neither
// array comes with a length, so caller and implementations must agree on how many entries there
// are, and a change to that number has to be made on both sides.
struct GpuProgramParameters;
// Read-only input of RunGpuSkinning, passed by const reference; the buffers, vertex count, bones
// per vertex and channel mask are separate arguments of the same call.
struct GPUSkinningInfo;
// DrawFromBuffers and OpenDynamicBatch take it by reference, so they need an actual object.
// ImmBegin takes a pointer, so its signature also lets a caller pass null.
struct ShaderChannelBindings;
struct VertexChannelLayout;
namespace Tintwork { class SubProgram; }

// The job an asynchronous device command runs: its output record (pointers
// to the mapped memory and the sizes) and the caller's data.
typedef void (*GfxAsyncCommandFunc)(GfxAsyncCommandOutput* output, void* userData);
// One job of RunJobsForEach.
typedef void (*GfxDeviceJobFunc)(GfxDeviceJobData* job, void* userData);
// A native plugin's render-event callback.
typedef void (*GfxNativeRenderEventFunc)(int eventId);

// clang-format off
#define QUARN_GFX_DEVICE_OPERATIONS(OP) \
    OP(BASE, void, ForgetCachedState, (), ()) \
    OP(BASE, void, PrepareForNativeCallback, (), ()) \
    OP(BASE, void, RecoverAfterNativeCallback, (), ()) \
    OP(BASE, int, GetDeviceLevel, (), ()) \
    OP(BASE, void, SetCapsFlag, (int value), (value)) \
    OP(BASE, void, SetDeviceValue, (int value), (value)) \
    OP(ABSTRACT, void, ClearTarget, (uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil), (clearFlags, color, depth, stencil)) \
    OP(BASE, void, SetFlipProjectionY, (bool flip), (flip)) \
    OP(BASE, void, BlendBarrier, (), ()) \
    OP(ABSTRACT, const DeviceBlendState*, MakeBlendStateObject, (const GfxBlendStateDesc& desc), (desc)) \
    OP(ABSTRACT, const DeviceDepthState*, MakeDepthStateObject, (const GfxDepthStateDesc& desc), (desc)) \
    OP(ABSTRACT, const DeviceStencilState*, MakeStencilStateObject, (const GfxStencilStateDesc& desc), (desc)) \
    OP(ABSTRACT, const DeviceRasterState*, MakeRasterStateObject, (const GfxRasterStateDesc& desc), (desc)) \
    OP(ABSTRACT, void, BindBlendState, (const DeviceBlendState* state), (state)) \
    OP(ABSTRACT, void, BindRasterState, (const DeviceRasterState* state), (state)) \
    OP(ABSTRACT, void, BindDepthState, (const DeviceDepthState* state), (state)) \
    OP(ABSTRACT, void, BindStencilState, (const DeviceStencilState* state, int stencilRef), (state, stencilRef)) \
    OP(BASE, void, SetExtraStencilRefBits, (int bits), (bits)) \
    OP(ABSTRACT, void, EnableSRGBOutput, (bool enable), (enable)) \
    OP(ABSTRACT, bool, IsSRGBOutputEnabled, (), ()) \
    OP(ABSTRACT, void, SetUserWindingFlip, (bool flip), (flip)) \
    OP(ABSTRACT, void, OverrideCullMode, (int mode), (mode)) \
    OP(ABSTRACT, void, SetFillWireframe, (bool wireframe), (wireframe)) \
    OP(ABSTRACT, bool, GetFillWireframe, (), ()) \
    OP(BASE, void, SetModelMatrixAndFlags, (const Matrix4x4f& matrix, uint32_t transformFlags), (matrix, transformFlags)) \
    OP(BASE, void, SetModelMatrix, (const Matrix4x4f& matrix), (matrix)) \
    OP(BASE, void, SetCameraViewMatrix, (const Matrix4x4f& matrix), (matrix)) \
    OP(BASE, void, SetCameraProjection, (const Matrix4x4f& matrix), (matrix)) \
    OP(BASE, void, RecomputeViewProjection, (), ()) \
    OP(BASE, const Matrix4x4f&, GetModelViewMatrix, (), ()) \
    OP(BASE, const Matrix4x4f&, GetModelMatrix, (), ()) \
    OP(BASE, const Matrix4x4f&, GetCameraViewMatrix, (), ()) \
    OP(BASE, const Matrix4x4f&, GetCameraProjection, (), ()) \
    OP(BASE, const Matrix4x4f&, GetApiProjection, (), ()) \
    OP(BASE, void, ToApiProjection, (Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool flip), (matrix, clipDepthMinusOneToOne, flip)) \
    OP(ABSTRACT, void, SetMirroredModelWinding, (bool mirrored), (mirrored)) \
    OP(ABSTRACT, void, SetViewportRect, (int x, int y, int width, int height), (x, y, width, height)) \
    OP(ABSTRACT, RectInt, GetViewportRect, (), ()) \
    OP(ABSTRACT, void, SetScissorBox, (const RectInt& rect), (rect)) \
    OP(ABSTRACT, void, TurnOffScissor, (), ()) \
    OP(ABSTRACT, bool, IsScissorOn, (), ()) \
    OP(ABSTRACT, RectInt, GetScissorBox, (), ()) \
    OP(ABSTRACT, void, BindTextureUnits, (ShaderStage stage, int count, const GfxTextureBinding* bindings), (stage, count, bindings)) \
    OP(ABSTRACT, void, ApplyTextureSampling, (GfxTextureId texture, int dimension, int filterMode, int wrapMode, int anisotropy, float mipBias, bool hasMipMaps, int compareMode, int colorSpace), (texture, dimension, filterMode, wrapMode, anisotropy, mipBias, hasMipMaps, compareMode, colorSpace)) \
    OP(ABSTRACT, void, UploadProgramConstants, (const ShaderPropertySheet& sheet), (sheet)) \
    OP(BASE, void, UploadProgramConstantsFromBlock, (const ShaderPropertySheet& sheet), (sheet)) \
    OP(BASE, GpuProgram*, BuildGpuProgram, (int programType, std::string_view source, GpuProgramOutput& output), (programType, source, output)) \
    OP(ABSTRACT, void, SetShadersMainThread, (GpuProgram* const* programs, const GpuProgramParameters* const* parameters), (programs, parameters)) \
    OP(ABSTRACT, bool, HasBoundStage, (ShaderStage stage), (stage)) \
    OP(ABSTRACT, void, FreeShaderSubProgram, (Tintwork::SubProgram* subProgram), (subProgram)) \
    OP(BASE, void, FreeGpuProgram, (GpuProgram* program), (program)) \
    OP(BASE, void, WriteConstantBlock, (int blockId, uint32_t size, const void* data), (blockId, size, data)) \
    OP(BASE, IndexBuffer*, NewIndexBuffer, (), ()) \
    OP(BASE, VertexBuffer*, NewVertexBuffer, (), ()) \
    OP(BASE, void, FillBuffer, (GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data, uint32_t flags), (buffer, usage, mode, size, data, flags)) \
    OP(BASE, void*, BeginBufferWrite, (GfxBuffer* buffer, uint64_t offset, uint64_t size), (buffer, offset, size)) \
    OP(BASE, void, FinishBufferWrite, (GfxBuffer* buffer, uint64_t bytesWritten), (buffer, bytesWritten)) \
    OP(BASE, void, FreeBuffer, (GfxBuffer* buffer), (buffer)) \
    OP(BASE, VertexDeclaration*, LookupVertexLayout, (const VertexChannelLayout& layout), (layout)) \
    OP(BASE, void, DrawFromBuffers, (IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount, const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration, const ShaderChannelBindings& bindings), (indexBuffer, streams, streamCount, ranges, rangeCount, declaration, bindings)) \
    OP(BASE, void, RunAsyncCommand, (GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count), (function, args, count)) \
    OP(BASE, void, RunAsyncCommandBatch, (GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count, int topology, DynamicVBOChunkHandle* chunk), (function, args, count, topology, chunk)) \
    OP(BASE, void, FinishAsyncCommand, (uint32_t handle), (handle)) \
    OP(BASE, void, FinishAllAsyncCommands, (), ()) \
    OP(BASE, void, WaitAsyncJobFences, (), ()) \
    OP(BASE, void, OpenDynamicBatch, (const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t vertexStride, VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices, int topology), (bindings, channelMask, vertexStride, declaration, maxVertices, maxIndices, topology)) \
    OP(BASE, void, AppendDynamicBatchGeometry, (const Matrix4x4f& transform, const VertexData& vertexData, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags), (transform, vertexData, firstVertex, vertexCount, indices, indexCount, transformFlags)) \
    OP(BASE, void, CloseDynamicBatch, (uint32_t transformFlags), (transformFlags)) \
    OP(BASE, void, CountPassSetup, (), ()) \
    OP(BASE, void, DropSharedMeshData, (ThreadSharedObject* data), (data)) \
    OP(BASE, void, DropSharedTextureData, (ThreadSharedObject* data), (data)) \
    OP(BASE, void, DropSharedObject, (ThreadSharedObject* object), (object)) \
    OP(BASE, GPUSkinPoseBuffer*, NewSkinMatrixBuffer, (), ()) \
    OP(BASE, void, FreeSkinMatrixBuffer, (GPUSkinPoseBuffer* buffer), (buffer)) \
    OP(BASE, void, WriteSkinMatrices, (GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count), (buffer, matrices, count)) \
    OP(BASE, void, RunGpuSkinning, (const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask, bool runNow), (info, source, poseBuffer, destination, vertexCount, bonesPerVertex, channelMask, runNow)) \
    OP(ABSTRACT, void, BindRenderTargets, (const RenderTargetSetup& setup), (setup)) \
    OP(BASE, GfxRenderSurface*, NewColorTargetSurface, (GfxTextureId textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t surfaceFlags), (textureID, width, height, samples, depth, format, createFlags, surfaceFlags)) \
    OP(BASE, GfxRenderSurface*, NewDepthTargetSurface, (GfxTextureId textureID, int width, int height, int samples, int format, uint32_t createFlags, uint32_t surfaceFlags), (textureID, width, height, samples, format, createFlags, surfaceFlags)) \
    OP(BASE, void, FreeTargetSurface, (GfxRenderSurface*& surface), (surface)) \
    OP(ABSTRACT, void, ResolveMultisampledColor, (GfxRenderSurface* source, GfxRenderSurface* destination), (source, destination)) \
    OP(BASE, void, CopyDepthSurfaceToTexture, (GfxRenderSurface* source, GfxRenderSurface* destination), (source, destination)) \
    OP(ABSTRACT, void, DropSurfaceContents, (GfxRenderSurface* surface), (surface)) \
    OP(BASE, void, ResetBoundSurfacesContentsState, (), ()) \
    OP(BASE, void, ResetSurfaceContentsState, (GfxRenderSurface* surface), (surface)) \
    OP(ABSTRACT, GfxRenderSurface*, GetBoundColorSurface, (int index), (index)) \
    OP(ABSTRACT, GfxRenderSurface*, GetBoundDepthSurface, (), ()) \
    OP(ABSTRACT, int, GetBoundColorSurfaceCount, (), ()) \
    OP(BASE, int, GetBoundTargetWidth, (), ()) \
    OP(BASE, int, GetBoundTargetHeight, (), ()) \
    OP(BASE, GfxRenderSurface*, GetScreenColorSurface, (), ()) \
    OP(BASE, GfxRenderSurface*, GetScreenDepthSurface, (), ()) \
    OP(BASE, void, SetScreenSurfaces, (GfxRenderSurface* color, GfxRenderSurface* depth), (color, depth)) \
    OP(ABSTRACT, size_t, GetSurfaceRecordSize, (bool isColor), (isColor)) \
    OP(BASE, GfxRenderSurface*, NewSurfaceRecord, (bool isColor), (isColor)) \
    OP(BASE, void, FreeSurfaceRecord, (GfxRenderSurface* surface), (surface)) \
    OP(ABSTRACT, bool, BackendCreateColorSurface, (GfxRenderSurface* surface, uint32_t createFlags), (surface, createFlags)) \
    OP(ABSTRACT, bool, BackendCreateDepthSurface, (GfxRenderSurface* surface, uint32_t createFlags), (surface, createFlags)) \
    OP(ABSTRACT, void, BackendDestroySurface, (GfxRenderSurface* surface), (surface)) \
    OP(BASE, void, ShareSurface, (GfxRenderSurface* destination, const GfxRenderSurface* source), (destination, source)) \
    OP(BASE, void, OnSurfaceTextureIdChanged, (GfxRenderSurface* surface, GfxTextureId previousTextureID), (surface, previousTextureID)) \
    OP(BASE, bool, CanCreateRenderTargetOfSize, (int width, int height), (width, height)) \
    OP(ABSTRACT, void, ConfigureSurface, (GfxRenderSurface* surface, uint32_t value, uint32_t mask), (surface, value, mask)) \
    OP(BASE, GfxTextureId, CreateTextureId, (), ()) \
    OP(BASE, void, FreeTextureId, (GfxTextureId texture), (texture)) \
    OP(BASE, void, AdoptExternalTexture, (GfxTextureId texture, void* nativeRecord, uint32_t value), (texture, nativeRecord, value)) \
    OP(BASE, bool, ForgetExternalTexture, (GfxTextureId texture), (texture)) \
    OP(ABSTRACT, void, LoadTexture2D, (GfxTextureId texture, int dimension, const void* pixels, size_t size, int width, int height, int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace), (texture, dimension, pixels, size, width, height, format, mipCount, uploadFlags, usageMode, colorSpace)) \
    OP(ABSTRACT, void, PatchTexture2DRegion, (GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x, int y, int width, int height, int format, int colorSpace), (texture, pixels, size, mipLevel, x, y, width, height, format, colorSpace)) \
    OP(ABSTRACT, void, LoadTextureCube, (GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format, int mipCount, int colorSpace, uint32_t uploadFlags, int value), (texture, pixels, size, faceSize, format, mipCount, colorSpace, uploadFlags, value)) \
    OP(ABSTRACT, void, LoadTexture3D, (GfxTextureId texture, const void* pixels, size_t size, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (texture, pixels, size, width, height, depth, format, mipCount, uploadFlags)) \
    OP(ABSTRACT, void, FreeTexture, (GfxTextureId texture), (texture)) \
    OP(BASE, void, LoadTexture2DArray, (GfxTextureId texture, const void* pixels, size_t sliceSize, int width, int height, int slices, int format, int mipCount, uint32_t uploadFlags, int colorSpace), (texture, pixels, sliceSize, width, height, slices, format, mipCount, uploadFlags, colorSpace)) \
    OP(BASE, void, CopyWholeTexture, (GfxTextureId source, GfxTextureId destination), (source, destination)) \
    OP(BASE, void, CopyTextureElement, (GfxTextureId source, int sourceElement, int sourceMip, GfxTextureId destination, int destinationElement, int destinationMip, int value0, int value1), (source, sourceElement, sourceMip, destination, destinationElement, destinationMip, value0, value1)) \
    OP(BASE, void, CopyTextureBox, (GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height, GfxTextureId destination, int destinationElement, int destinationMip, int destinationX, int destinationY, int value0, int value1), (source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationX, destinationY, value0, value1)) \
    OP(BASE, GfxTileSize, NewSparseTexture, (GfxTextureId texture, int width, int height, int format, int mipCount, int colorSpace), (texture, width, height, format, mipCount, colorSpace)) \
    OP(BASE, void, LoadSparseTextureTile, (GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels, size_t size, int value), (texture, tileX, tileY, mip, pixels, size, value)) \
    OP(ABSTRACT, bool, CanRenderFrame, (), ()) \
    OP(ABSTRACT, void, StartFrame, (), ()) \
    OP(ABSTRACT, void, FinishFrame, (), ()) \
    OP(ABSTRACT, void, ShowFrame, (), ()) \
    OP(BASE, void, ShowFrameWithParams, (const GfxPresentParams* params), (params)) \
    OP(BASE, void, BeginDynamicVBOFrame, (uint32_t frameNumber), (frameNumber)) \
    OP(ABSTRACT, bool, IsValidState, (), ()) \
    OP(BASE, bool, HandleInvalidState, (), ()) \
    OP(BASE, void, BackendFrameHook, (), ()) \
    OP(BASE, void, FlushGpu, (), ()) \
    OP(ABSTRACT, void, FinishGpu, (), ()) \
    OP(BASE, uint32_t, InsertCpuFence, (), ()) \
    OP(BASE, uint32_t, GetNextCpuFence, (), ()) \
    OP(BASE, void, WaitCpuFence, (uint32_t fence), (fence)) \
    OP(BASE, void, BindDeviceToCurrentThread, (), ()) \
    OP(BASE, void, UnbindDeviceFromCurrentThread, (), ()) \
    OP(BASE, void, DrawImmediateShape, (int shape, float x, float y, float z, float size), (shape, x, y, z, size)) \
    OP(BASE, void, ImmVertex, (float x, float y, float z), (x, y, z)) \
    OP(BASE, void, ImmNormal, (float x, float y, float z), (x, y, z)) \
    OP(BASE, void, ImmColor, (float r, float g, float b, float a), (r, g, b, a)) \
    OP(BASE, void, ImmTexCoordAllUnits, (float x, float y, float z), (x, y, z)) \
    OP(BASE, void, ImmTexCoord, (int unit, float x, float y, float z), (unit, x, y, z)) \
    OP(BASE, void, ImmBegin, (int primitive, const ShaderChannelBindings* bindings), (primitive, bindings)) \
    OP(BASE, void, ImmEnd, (), ()) \
    OP(ABSTRACT, bool, ReadPixelsToImage, (int x, int y, int width, int height, ImageRef& image), (x, y, width, height, image)) \
    OP(ABSTRACT, bool, ReadPixelsToBuffer, (void* destination, int x, int y, int width, int height, int value0, int value1), (destination, x, y, width, height, value0, value1)) \
    OP(ABSTRACT, void, CopyScreenToRenderTexture, (GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y, int width, int height), (source, destination, x, y, width, height)) \
    OP(ABSTRACT, void, PrepareDraw, (), ()) \
    OP(BASE, void, DrawHook, (), ()) \
    OP(BASE, void, OnBackBufferChanged, (int value), (value)) \
    OP(BASE, void, ClearStats, (), ()) \
    OP(BASE, void, StartStatsFrame, (), ()) \
    OP(BASE, void, EndStatsFrame, (), ()) \
    OP(BASE, void, StashStats, (), ()) \
    OP(BASE, void, UnstashStats, (), ()) \
    OP(BASE, void, SyncStats, (), ()) \
    OP(BASE, void, SetDepthBiasOffset, (float bias, float slopeBias), (bias, slopeBias)) \
    OP(BASE, void, LabelTexture, (GfxTextureId texture, const char* name), (texture, name)) \
    OP(BASE, void, LabelSurface, (GfxRenderSurface* surface, const char* name), (surface, name)) \
    OP(BASE, void, LabelBuffer, (GfxBuffer* buffer, const char* name), (buffer, name)) \
    OP(BASE, void, LabelProgram, (GpuProgram* program, const char* name), (program, name)) \
    OP(ABSTRACT, void, ReloadResources, (), ()) \
    OP(BASE, void, KickRenderThread, (), ()) \
    OP(BASE, int, PickDefaultRenderTextureFormat, (), ()) \
    OP(BASE, int, PickSRGBFormat, (), ()) \
    OP(BASE, void*, GetNativeDevice, (), ()) \
    OP(BASE, void*, GetNativeTexture, (GfxTextureId texture), (texture)) \
    OP(BASE, GfxRenderSurface*, ResolveSurfaceRecord, (GfxRenderSurface* surface), (surface)) \
    OP(BASE, void, SendPluginEvent, (int eventId), (eventId)) \
    OP(BASE, void, CallNativeCallback, (GfxNativeRenderEventFunc callback, int eventId), (callback, eventId)) \
    OP(BASE, int, NextUniqueId, (), ()) \
    OP(BASE, void, UniqueIdHook, (), ()) \
    OP(BASE, void, WriteComputeBuffer, (ComputeBufferID buffer, const void* data, size_t size), (buffer, data, size)) \
    OP(BASE, void, ReadComputeBuffer, (ComputeBufferID buffer, void* destination, size_t size), (buffer, destination, size)) \
    OP(BASE, void, SetComputeBufferCounter, (ComputeBufferID buffer, uint32_t value), (buffer, value)) \
    OP(BASE, void, CopyComputeBufferCount, (ComputeBufferID source, ComputeBufferID destination, uint32_t offset), (source, destination, offset)) \
    OP(BASE, void, BindWritableTexture, (int index, GfxTextureId texture), (index, texture)) \
    OP(BASE, void, BindWritableBuffer, (int index, ComputeBufferID buffer), (index, buffer)) \
    OP(BASE, void, UnbindWritables, (), ()) \
    OP(BASE, bool, HasWritables, (), ()) \
    OP(BASE, ComputeProgram*, BuildComputeProgram, (ComputeProgramHandle& handle, const void* code, size_t size), (handle, code, size)) \
    OP(BASE, void, FreeComputeProgram, (ComputeProgramHandle& handle), (handle)) \
    OP(BASE, void, ReflectComputeProgram, (ComputeProgram* program, uint64_t value0, uint64_t value1, uint64_t value2, bool flag), (program, value0, value1, value2, flag)) \
    OP(BASE, void, NewComputeConstantBlocks, (int count, ComputeConstantBlock* blocks), (count, blocks)) \
    OP(BASE, void, FreeComputeConstantBlocks, (int count, ComputeConstantBlock* blocks), (count, blocks)) \
    OP(BASE, void, NewComputeBuffer, (ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags), (buffer, count, stride, flags)) \
    OP(BASE, void, FreeComputeBuffer, (ComputeBufferID buffer), (buffer)) \
    OP(BASE, void, WriteComputeConstants, (const ComputeBufferID* blocks, const void* values, int count), (blocks, values, count)) \
    OP(BASE, void, BindComputeResources, (int count, const ComputeResourceEntry* entries, uint32_t flags, size_t valueSize, const void* values), (count, entries, flags, valueSize, values)) \
    OP(BASE, void, RunComputeProgram, (int tripleCount, const ComputeRunTriple* triples, int wordCount, const uint32_t* words, int resourceCount, const ComputeRunResource* resources, int bindingCount, const ComputeRunBinding* bindings), (tripleCount, triples, wordCount, words, resourceCount, resources, bindingCount, bindings)) \
    OP(BASE, void, ComputeProgramHook, (ComputeProgramHandle& handle), (handle)) \
    OP(BASE, void, DispatchCompute, (ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ), (handle, groupsX, groupsY, groupsZ)) \
    OP(BASE, void, DispatchComputeIndirect, (ComputeProgramHandle& handle, ComputeBufferID argumentBuffer, uint32_t offset), (handle, argumentBuffer, offset)) \
    OP(BASE, void, DrawNullGeometry, (int topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount)) \
    OP(BASE, void, DrawNullGeometryIndirect, (int topology, ComputeBufferID argumentBuffer, uint32_t offset), (topology, argumentBuffer, offset)) \
    OP(BASE, void, SetStereoTarget, (int eye), (eye)) \
    OP(BASE, void, SetCachedPassFlag, (int value), (value)) \
    OP(BASE, void, ForwardToVRDevice, (int value0, int value1), (value0, value1)) \
    OP(BASE, bool, QueryBackendFlag, (), ()) \
    OP(BASE, uint64_t, QueryBackendValue, (), ()) \
    OP(BASE, int, GetActiveDisplayIndex, (), ()) \
    OP(BASE, void, SetActiveDisplay, (int displayIndex), (displayIndex)) \
    OP(BASE, void, ServiceAsyncUploads, (int timeSliceMs, int bufferSizeMB), (timeSliceMs, bufferSizeMB)) \
    OP(BASE, bool, WaitAsyncUpload, (GfxTextureId texture, AsyncUploadRequest* request, uint32_t generation, int bufferSizeMB), (texture, request, generation, bufferSizeMB)) \
    OP(BASE, bool, NeedsAsyncWaitAtFrameEnd, (), ()) \
    OP(BASE, void, AdoptStateFrom, (GfxDevice& client), (client)) \
    OP(BASE, void, RunJobsForEach, (int count, GfxDeviceJobFunc function, GfxDeviceJobData* const* jobs, void* userData, const JobFence& dependency), (count, function, jobs, userData, dependency)) \
    OP(ABSTRACT, DynamicVBO*, MakeDynamicVBO, (), ())
// clang-format on

// Slot numbers: slot 0 is the destructor, slot 1 the deleting destructor,
// kGfxOp_<Name> the slot of each operation.
enum GfxDeviceOperationSlot : int32_t
{
    // Written out by hand, as is the next entry, because destructors have no row in the table. Two
    // entries for one destructor match the Itanium C++ ABI, where a virtual destructor fills two
    // neighbouring vtable slots: one destroys the object, the other also frees its memory.
    kGfxOp_Destructor = 0,
    // The anchor for the generated entries. They have no initializers, so each takes the previous
    // value plus one and the first row, ForgetCachedState, becomes 2. Changing this value would
    // shift every operation's number.
    kGfxOp_DeletingDestructor = 1,
// Turns a row into one enumerator and a comma; only name is used, so kind, result, parameters and
// arguments vanish and BASE or ABSTRACT needs no definition here. Parameter and argument lists are
// wrapped in parentheses in each row, which keeps their commas from splitting the row into extra
// macro arguments. A result type has no such wrapping, so one with a bare comma, such as a
// two-argument template, would need an alias first.
#define QUARN_GFX_OPERATION_SLOT(kind, result, name, parameters, arguments) kGfxOp_##name,
    // The nth row gets slot n + 1. ClearTarget, for example, is the seventh row and becomes
    // kGfxOp_ClearTarget = 8; the 206th row gets 207. Inserting, removing or moving a row
    // therefore renumbers the ones after it, and anything that stores slot numbers has to be
    // rebuilt with it. The table is one logical line joined by backslashes: a // comment inside it
    // would swallow the rows that follow, and a row without its backslash would end the macro
    // early.
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_GFX_OPERATION_SLOT)
#undef QUARN_GFX_OPERATION_SLOT
    kGfxDeviceOperationCount
};

// kGfxDeviceOperationCount follows the last row, so its value is the number of slots: 2 + 206 =
// 208, with 0 to 207 as the valid range. Adding a row gives 209 and stops the build until this
// number is updated on purpose; the counts in the comment at the top should change with it. The
// check sees only the total: swapping two rows, or replacing one with another, still passes
// although slots have changed meaning.
static_assert(kGfxDeviceOperationCount == 208, "the device has 208 virtual operations, destructors included");

// "destructor", "deleting destructor", then the operations' names; null for
// a slot out of range.
const char* GetGfxDeviceOperationName(int slot);
// True for the operations every implementation must provide.
bool IsGfxDeviceOperationAbstract(int slot);
