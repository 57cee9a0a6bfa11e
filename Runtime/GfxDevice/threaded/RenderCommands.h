#pragma once

// The render command stream's command table: every id from 10001 to 10176,
// its name, its publish and wait marks and the units of its payload. It is
// the one description of the wire format: the ids and marks the writers use
// (RenderCommandWriter::EndCommand publishes the P commands), the unhandled
// ids of the render thread and the shapes the mirror decoder
// (RenderCommandDecoder.h) reads come from it.
//
// A payload is a sequence of units, each reserved on its own and never
// split (RenderCommandStream.h). A shape lists them with the notation:
//
//   U4            one 32-bit value (also a byte with three unwritten bytes)
//   W8            a pointer or 64-bit value, 8-aligned
//   PAIR          two 32-bit values as one 8-byte, 4-aligned unit
//   BLK(n)        a block of n bytes, 4-aligned; BLK8(n) 8-aligned
//   CAP(s, o, w)  remember the w-byte value (1, 4 or 8) at offset o of the
//                 unit just read in slot s; CAPX multiplies it by m
//   MUL(a, b)     slot a = slot a x slot b
//   ARR(e, s)     one unit of (slot s) entries of e bytes; ARR8 8-aligned
//   BYTES(s)      (slot s) raw bytes padded to 4; on the ring, more than half
//                 of its capacity travels in the large form instead
//   LARGE         the large form: a length, then chunks and markers
//   UPLOAD(s, f)  (slot s) bytes in the upload form; no-copy when bit 0 of
//                 slot f is set (f = -1: never)
//   IF(s, n)      the next n entries only when slot s is not 0
//   REPEAT(s, n)  the next n entries, (slot s) times
//   STAGES        per stage whose program pointer in the 96-byte block is
//                 set: a U4 size and that many bytes (SetShadersMainThread)
//   PATCHES       the patch values of the display list named by the W8
//                 before it (ThreadedDisplayList)
//
// The stream holds raw addresses of this process: it is never written to a
// file, logged as bytes or sent anywhere.

#include <cstdint>

enum RenderCommandFlags : uint8_t
{
    kRenderCmdPublish = 0x1,    // P: the writer publishes after the command
    kRenderCmdWait = 0x2,       // W: the client waits for the render thread's reply
    kRenderCmdNoWriter = 0x4,   // reserved: no writer, and the render thread reports it
    kRenderCmdReaderOnly = 0x8,  // no writer, but the render thread accepts it
};

#define QUARN_RENDER_P kRenderCmdPublish
#define QUARN_RENDER_PW (kRenderCmdPublish | kRenderCmdWait)
#define QUARN_RENDER_NONE kRenderCmdNoWriter
#define QUARN_RENDER_READER kRenderCmdReaderOnly

// clang-format off
#define QUARN_RENDER_COMMANDS(CMD) \
    CMD(10001, ForgetCachedState, 0, ()) \
    CMD(10002, Reserved10002, QUARN_RENDER_NONE, ()) \
    CMD(10003, SetDeviceValue, 0, (U4)) \
    CMD(10004, ClearTarget, QUARN_RENDER_P, (BLK(28))) \
    CMD(10005, SetUserWindingFlip, 0, (U4)) \
    CMD(10006, OverrideCullMode, 0, (U4)) \
    CMD(10007, SetFlipProjectionY, 0, (U4)) \
    CMD(10008, BlendBarrier, 0, ()) \
    CMD(10009, MakeBlendStateObject, QUARN_RENDER_P, (W8)) \
    CMD(10010, MakeDepthStateObject, QUARN_RENDER_P, (W8)) \
    CMD(10011, MakeStencilStateObject, QUARN_RENDER_P, (W8)) \
    CMD(10012, MakeRasterStateObject, QUARN_RENDER_P, (W8)) \
    CMD(10013, BindBlendState, 0, (W8)) \
    CMD(10014, BindDepthState, 0, (W8)) \
    CMD(10015, BindStencilState, 0, (W8 U4)) \
    CMD(10016, BindRasterState, 0, (W8)) \
    CMD(10017, EnableSRGBOutput, 0, (U4)) \
    CMD(10018, SetModelMatrix, 0, (BLK(64))) \
    CMD(10019, SetCameraViewMatrix, 0, (BLK(64))) \
    CMD(10020, SetCameraProjection, 0, (BLK(64))) \
    CMD(10021, RecomputeViewProjection, 0, ()) \
    CMD(10022, Reserved10022, QUARN_RENDER_NONE, ()) \
    CMD(10023, Reserved10023, QUARN_RENDER_NONE, ()) \
    CMD(10024, Reserved10024, QUARN_RENDER_NONE, ()) \
    CMD(10025, Reserved10025, QUARN_RENDER_NONE, ()) \
    CMD(10026, SetMirroredModelWinding, 0, (U4)) \
    CMD(10027, SetViewportRect, 0, (BLK(16))) \
    CMD(10028, Reserved10028, QUARN_RENDER_NONE, ()) \
    CMD(10029, Reserved10029, QUARN_RENDER_NONE, ()) \
    CMD(10030, SetScissorBox, 0, (BLK(16))) \
    CMD(10031, TurnOffScissor, 0, ()) \
    CMD(10032, BindTextureUnits, 0, (PAIR CAP(0, 4, 4) ARR(12, 0))) \
    CMD(10033, ApplyTextureSampling, QUARN_RENDER_P, (BLK(36))) \
    CMD(10034, UploadProgramConstants, 0, (W8 CAP(0, 0, 8) BYTES(0))) \
    CMD(10035, UploadProgramConstantsFromBlock, 0, (W8)) \
    CMD(10036, SetShadersMainThread, 0, (BLK8(96) STAGES)) \
    CMD(10037, FreeShaderSubProgram, 0, (W8)) \
    CMD(10038, WriteConstantBlock, 0, (BLK8(24) CAP(0, 8, 8) CAP(1, 16, 1) IF(1, 1) BYTES(0))) \
    CMD(10039, Reserved10039, QUARN_RENDER_NONE, ()) \
    CMD(10040, FinishAllAsyncCommands, QUARN_RENDER_P, ()) \
    CMD(10041, FinishAsyncCommand, 0, (U4)) \
    CMD(10042, RunAsyncCommand, QUARN_RENDER_P, (W8 U4 CAP(0, 0, 4) ARR8(80, 0))) \
    CMD(10043, RunAsyncCommandBatch, QUARN_RENDER_P, (W8 U4 CAP(0, 0, 4) ARR8(80, 0) U4 BLK8(24))) \
    CMD(10044, Reserved10044, QUARN_RENDER_NONE, ()) \
    CMD(10045, OpenDynamicBatch, 0, (BLK8(80))) \
    CMD(10046, AppendDynamicBatchGeometry, QUARN_RENDER_P, (BLK8(184))) \
    CMD(10047, CloseDynamicBatch, QUARN_RENDER_P, (U4)) \
    CMD(10048, CountPassSetup, 0, ()) \
    CMD(10049, DropSharedMeshData, 0, (W8)) \
    CMD(10050, DropSharedTextureData, 0, (W8)) \
    CMD(10051, DropSharedObject, 0, (W8)) \
    CMD(10052, NewSkinMatrixBuffer, QUARN_RENDER_P, (W8)) \
    CMD(10053, FreeSkinMatrixBuffer, QUARN_RENDER_P, (W8)) \
    CMD(10054, WriteSkinMatrices, QUARN_RENDER_P, (W8 U4 CAPX(0, 0, 4, 64) UPLOAD(0, -1))) \
    CMD(10055, RunGpuSkinning, QUARN_RENDER_P, (BLK8(56))) \
    CMD(10056, BackendCreateColorSurface, 0, (W8 U4)) \
    CMD(10057, BackendCreateDepthSurface, 0, (W8 U4)) \
    CMD(10058, OnSurfaceTextureIdChanged, 0, (W8 U4)) \
    CMD(10059, BackendDestroySurface, 0, (W8)) \
    CMD(10060, DropSurfaceContents, 0, (W8)) \
    CMD(10061, BindRenderTargets, QUARN_RENDER_P, (BLK8(112))) \
    CMD(10062, ResolveMultisampledColor, 0, (W8 W8)) \
    CMD(10063, CopyDepthSurfaceToTexture, 0, (BLK8(16))) \
    CMD(10064, ConfigureSurface, 0, (BLK8(16))) \
    CMD(10065, AdoptExternalTexture, QUARN_RENDER_P, (BLK8(24))) \
    CMD(10066, ForgetExternalTexture, QUARN_RENDER_P, (U4)) \
    CMD(10067, LoadTexture2D, QUARN_RENDER_P, (BLK(40) CAP(0, 8, 4) CAP(1, 28, 4) UPLOAD(0, 1))) \
    CMD(10068, PatchTexture2DRegion, QUARN_RENDER_P, (BLK(36) CAP(0, 4, 4) UPLOAD(0, -1))) \
    CMD(10069, LoadTextureCube, QUARN_RENDER_P, (BLK(32) CAP(0, 4, 4) CAP(1, 24, 4) UPLOAD(0, 1))) \
    CMD(10070, LoadTexture3D, QUARN_RENDER_P, (BLK(32) CAP(0, 4, 4) CAP(1, 28, 4) UPLOAD(0, 1))) \
    CMD(10071, LoadTexture2DArray, QUARN_RENDER_P, (BLK8(48) CAP(0, 8, 8) CAP(2, 24, 4) MUL(0, 2) CAP(1, 36, 4) UPLOAD(0, 1))) \
    CMD(10072, FreeTexture, 0, (U4)) \
    CMD(10073, NewSparseTexture, QUARN_RENDER_PW, (BLK8(32))) \
    CMD(10074, LoadSparseTextureTile, 0, (BLK(24) CAP(0, 16, 4) IF(0, 1) UPLOAD(0, -1))) \
    CMD(10075, CopyWholeTexture, 0, (PAIR)) \
    CMD(10076, CopyTextureElement, 0, (BLK(32))) \
    CMD(10077, CopyTextureBox, 0, (BLK(56))) \
    CMD(10078, StartFrame, 0, ()) \
    CMD(10079, FinishFrame, 0, ()) \
    CMD(10080, ShowFrame, QUARN_RENDER_P, (PAIR CAP(0, 1, 1) IF(0, 1) BLK(36))) \
    CMD(10081, HandleInvalidState, QUARN_RENDER_READER, (W8)) \
    CMD(10082, FlushGpu, QUARN_RENDER_P, ()) \
    CMD(10083, FinishGpu, QUARN_RENDER_PW, ()) \
    CMD(10084, InsertCpuFence, QUARN_RENDER_P, ()) \
    CMD(10085, ImmVertex, QUARN_RENDER_P, (BLK(12))) \
    CMD(10086, ImmNormal, 0, (BLK(12))) \
    CMD(10087, ImmColor, 0, (BLK(16))) \
    CMD(10088, ImmTexCoordAllUnits, 0, (BLK(12))) \
    CMD(10089, ImmTexCoord, 0, (BLK(16))) \
    CMD(10090, ImmBegin, QUARN_RENDER_P, (PAIR CAP(0, 4, 4) IF(0, 1) BLK(36))) \
    CMD(10091, ImmEnd, QUARN_RENDER_P, ()) \
    CMD(10092, ReadPixelsToImage, QUARN_RENDER_PW, (BLK8(32))) \
    CMD(10093, ReadPixelsToBuffer, QUARN_RENDER_PW, (BLK8(40))) \
    CMD(10094, CopyScreenToRenderTexture, QUARN_RENDER_P, (BLK8(32))) \
    CMD(10095, OnBackBufferChanged, QUARN_RENDER_PW, (W8 W8 W8)) \
    CMD(10096, ClearStats, 0, ()) \
    CMD(10097, StartStatsFrame, 0, ()) \
    CMD(10098, EndStatsFrame, 0, ()) \
    CMD(10099, StashStats, 0, ()) \
    CMD(10100, UnstashStats, 0, ()) \
    CMD(10101, SyncStats, 0, ()) \
    CMD(10102, SetDepthBiasOffset, 0, (U4 U4)) \
    CMD(10103, Reserved10103, QUARN_RENDER_NONE, ()) \
    CMD(10104, SetFillWireframe, 0, (U4)) \
    CMD(10105, Quit, QUARN_RENDER_PW, ()) \
    CMD(10106, NewIndexBuffer, QUARN_RENDER_P, (W8)) \
    CMD(10107, NewVertexBuffer, QUARN_RENDER_P, (W8)) \
    CMD(10108, FreeBuffer, QUARN_RENDER_P, (W8)) \
    CMD(10109, FillBuffer, 0, (BLK8(32) CAP(0, 16, 8) CAP(1, 24, 4) CAP(2, 28, 4) IF(2, 1) UPLOAD(0, 1))) \
    CMD(10110, FinishBufferWrite, QUARN_RENDER_P, (BLK8(24) CAP(0, 16, 8) UPLOAD(0, -1))) \
    CMD(10111, Reserved10111, QUARN_RENDER_NONE, ()) \
    CMD(10112, DrawFromBuffers, QUARN_RENDER_P, (BLK8(64) CAP(0, 8, 4) CAP(1, 12, 4) ARR8(16, 0) ARR(32, 1))) \
    CMD(10113, DynamicVBOSubmitChunk, QUARN_RENDER_P, (BLK8(40) CAP(0, 8, 4) LARGE IF(0, 1) LARGE)) \
    CMD(10114, DynamicVBODrawChunk, QUARN_RENDER_P, (BLK8(80) CAP(0, 72, 4) ARR(20, 0))) \
    CMD(10115, BeginDynamicVBOFrame, QUARN_RENDER_P, (U4)) \
    CMD(10116, CallDisplayList, 0, (W8 PATCHES)) \
    CMD(10117, EndDisplayList, 0, ()) \
    CMD(10118, Reserved10118, QUARN_RENDER_NONE, ()) \
    CMD(10119, Reserved10119, QUARN_RENDER_NONE, ()) \
    CMD(10120, Reserved10120, QUARN_RENDER_NONE, ()) \
    CMD(10121, Reserved10121, QUARN_RENDER_NONE, ()) \
    CMD(10122, Reserved10122, QUARN_RENDER_NONE, ()) \
    CMD(10123, Reserved10123, QUARN_RENDER_NONE, ()) \
    CMD(10124, NewSurfaceRecord, 0, (W8 U4)) \
    CMD(10125, ShareSurface, 0, (W8 W8)) \
    CMD(10126, FreeSurfaceRecord, 0, (W8)) \
    CMD(10127, UnbindDeviceFromCurrentThread, QUARN_RENDER_PW, ()) \
    CMD(10128, BindDeviceToCurrentThread, QUARN_RENDER_PW, ()) \
    CMD(10129, Reserved10129, QUARN_RENDER_NONE, ()) \
    CMD(10130, Reserved10130, QUARN_RENDER_NONE, ()) \
    CMD(10131, Reserved10131, QUARN_RENDER_NONE, ()) \
    CMD(10132, Reserved10132, QUARN_RENDER_NONE, ()) \
    CMD(10133, Reserved10133, QUARN_RENDER_NONE, ()) \
    CMD(10134, Reserved10134, QUARN_RENDER_NONE, ()) \
    CMD(10135, Reserved10135, QUARN_RENDER_NONE, ()) \
    CMD(10136, Reserved10136, QUARN_RENDER_NONE, ()) \
    CMD(10137, Reserved10137, QUARN_RENDER_NONE, ()) \
    CMD(10138, SendPluginEvent, 0, (U4)) \
    CMD(10139, CallNativeCallback, 0, (W8 U4)) \
    CMD(10140, WriteComputeBuffer, QUARN_RENDER_P, (U4 W8 LARGE)) \
    CMD(10141, ReadComputeBuffer, QUARN_RENDER_PW, (U4 W8 W8)) \
    CMD(10142, SetComputeBufferCounter, 0, (U4 U4)) \
    CMD(10143, CopyComputeBufferCount, 0, (U4 U4 U4)) \
    CMD(10144, BindWritableTexture, 0, (U4 U4)) \
    CMD(10145, BindWritableBuffer, 0, (U4 U4)) \
    CMD(10146, UnbindWritables, 0, ()) \
    CMD(10147, BuildComputeProgram, QUARN_RENDER_P, (W8 W8 LARGE)) \
    CMD(10148, FreeComputeProgram, 0, (W8)) \
    CMD(10149, ReflectComputeProgram, QUARN_RENDER_PW, (BLK8(40))) \
    CMD(10150, NewComputeConstantBlocks, 0, (U4 CAP(0, 0, 4) REPEAT(0, 1) W8)) \
    CMD(10151, FreeComputeConstantBlocks, 0, (U4 CAP(0, 0, 4) REPEAT(0, 1) W8)) \
    CMD(10152, NewComputeBuffer, 0, (U4 W8 W8 U4)) \
    CMD(10153, FreeComputeBuffer, 0, (U4)) \
    CMD(10154, BindComputeResources, QUARN_RENDER_P, (U4 CAP(0, 0, 4) U4 REPEAT(0, 4) W8 U4 U4 U4 W8 LARGE)) \
    CMD(10155, ComputeProgramHook, 0, (W8)) \
    CMD(10156, RunComputeProgram, 0, (U4 CAP(0, 0, 4) REPEAT(0, 3) U4 U4 U4 \
                                      U4 CAP(1, 0, 4) REPEAT(1, 1) U4 \
                                      U4 CAP(2, 0, 4) REPEAT(2, 3) U4 U4 PAIR \
                                      U4 CAP(3, 0, 4) REPEAT(3, 5) U4 U4 U4 U4 PAIR)) \
    CMD(10157, DispatchCompute, 0, (W8 U4 U4 U4)) \
    CMD(10158, DispatchComputeIndirect, 0, (W8 U4 U4)) \
    CMD(10159, DrawNullGeometry, 0, (U4 U4 U4)) \
    CMD(10160, DrawNullGeometryIndirect, 0, (U4 U4 U4)) \
    CMD(10161, Reserved10161, QUARN_RENDER_NONE, ()) \
    CMD(10162, FreeGpuProgram, 0, (W8)) \
    CMD(10163, SetStereoTarget, 0, (U4)) \
    CMD(10164, SetCachedPassFlag, 0, (U4)) \
    CMD(10165, ForwardToVRDevice, 0, (PAIR)) \
    CMD(10166, SwitchStream, QUARN_RENDER_READER, (W8)) \
    CMD(10167, ReturnToMainStream, QUARN_RENDER_READER, (W8)) \
    CMD(10168, BuildGpuProgram, QUARN_RENDER_P, ()) \
    CMD(10169, LabelTexture, 0, (PAIR CAP(0, 4, 4) BYTES(0))) \
    CMD(10170, LabelSurface, 0, (BLK8(16) CAP(0, 8, 4) BYTES(0))) \
    CMD(10171, LabelBuffer, 0, (BLK8(16) CAP(0, 8, 4) BYTES(0))) \
    CMD(10172, LabelProgram, 0, (BLK8(16) CAP(0, 8, 4) BYTES(0))) \
    CMD(10173, SetActiveDisplay, QUARN_RENDER_P, (U4)) \
    CMD(10174, ServiceAsyncUploads, QUARN_RENDER_P, (U4 U4)) \
    CMD(10175, WaitAsyncUpload, QUARN_RENDER_PW, (U4 BLK8(16) U4)) \
    CMD(10176, SetScreenSurfaces, QUARN_RENDER_P, (W8 W8))
// clang-format on

enum RenderCommandId : uint32_t
{
    kRenderCommandFirst = 10001,
#define QUARN_RENDER_COMMAND_ID(id, name, flags, shape) kRenderCmd_##name = id,
    QUARN_RENDER_COMMANDS(QUARN_RENDER_COMMAND_ID)
#undef QUARN_RENDER_COMMAND_ID
    kRenderCommandLast = 10176,
};

enum { kRenderCommandCount = kRenderCommandLast - kRenderCommandFirst + 1 };

// Whether the id lies in the table.
inline bool IsRenderCommandId(uint32_t id) { return id >= kRenderCommandFirst && id <= kRenderCommandLast; }
// The id's marks (RenderCommandFlags); kRenderCmdNoWriter for ids outside
// the table.
uint8_t GetRenderCommandFlags(uint32_t id);
// The id's name ("SetViewportRect"), or null outside the table.
const char* GetRenderCommandName(uint32_t id);
// True for the ids the render thread executes: those with a writer and the
// three reader-only ones (10081, 10166, 10167).
inline bool IsHandledRenderCommand(uint32_t id)
{
    return IsRenderCommandId(id) && (GetRenderCommandFlags(id) & kRenderCmdNoWriter) == 0;
}

// --- Payload shapes, for the mirror decoder ---

enum RenderUnitOp : uint8_t
{
    kRenderUnitEnd = 0,
    kRenderUnitFixed,    // size bytes at alignment
    kRenderUnitCapture,  // slot = value at offset (width bytes) of the last fixed unit, times count
    kRenderUnitMultiply,  // slot *= slot2
    kRenderUnitArray,    // (slot) x size bytes as one unit at alignment
    kRenderUnitBytes,    // (slot) bytes, or the large form on a ring when above half its capacity
    kRenderUnitLarge,    // the large form
    kRenderUnitUpload,   // (slot) bytes in the upload form; no-copy flag bit 0 of slot2 (-1: never)
    kRenderUnitIf,       // the next count entries when slot is not 0
    kRenderUnitRepeat,   // the next count entries, (slot) times
    kRenderUnitStages,   // SetShadersMainThread's per-stage values
    kRenderUnitPatches,  // a display list's patch values
};

struct RenderUnitShape
{
    uint8_t op;
    uint8_t alignment;
    uint16_t size;   // fixed and array entry size; capture offset
    int8_t slot;
    int8_t slot2;    // capture width; multiply and upload second slot
    uint16_t count;  // capture multiplier; entries governed by IF and REPEAT
};

// The shape of an id's payload, ending with a kRenderUnitEnd entry; an empty
// shape for ids outside the table.
const RenderUnitShape* GetRenderCommandShape(uint32_t id);
