/*
 * Runs one list of operations through the threaded device client in each of its modes and checks
 * where every one ends up. A Row pairs a lambda that calls the client with the command id it
 * should write and the slot it should reach on the recording device. ClientHarness builds client,
 * worker and device, and Objects makes the records that the rows pass around. ExpectRowsWrite
 * reads the ids back from the stub worker, while ExpectRowsCallTheDevice counts calls on the
 * recording device. Rows run in list order against shared objects. The later tests cover pacing,
 * fences, ownership and a stopped render thread.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/Testing/StubGfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// A shared object of a label, kept alive by the test's own reference.
struct SharedThing : ThreadSharedObject
{
};

// A client over a recording device: not threaded (every operation reaches
// the device directly), or threaded over the stub worker on its own thread.
class ClientHarness
{
public:
    // `makeWorker` null: the render thread's own worker performs the commands.
    explicit ClientHarness(bool threaded, uint32_t extraFlags = 0,
                           GfxDeviceClient::WorkerFactory makeWorker = &StubGfxDeviceWorker::Make)
    {
        // The extra flags are added to the threaded one. With `threaded` true and
        // kGfxFactoryNotGlobal, for instance, the client gets both bits and ends up with no worker
        // at all.
        const uint32_t flags = (threaded ? (uint32_t)kGfxFactoryThreaded : 0u) | extraFlags;
        // Allocated under kMemGfxDevice, the label the destructor has to name again when it
        // deletes the client.
        client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, flags, makeWorker);
        real = QUARN_NEW(RecordingGfxDevice, kMemGfxDevice)();
        // Null for a client made with kGfxFactoryNotGlobal. Nothing is started or attached then,
        // and a test that wants the device attached does it itself.
        if (client->GetWorker() != nullptr)
        {
            // The worker starts before the device is attached, because attaching hands the device
            // over and back through the stream, and a threaded client needs a running render
            // thread to answer that.
            client->GetWorker()->StartWithDevice(real, threaded);
            client->AttachRealDevice(real);
        }
        client->GetRecords().SetChecking(true);
    }
    // The worker destroys the real device it was started with.
    ~ClientHarness()
    {
        // Read before the client is deleted, since the answer is only reachable through the
        // client.
        const bool workerOwnsReal = client->GetWorker() != nullptr;
        // The client goes first: until its worker has finished, commands may still be performed on
        // the recording device, so the device has to outlive it.
        QUARN_DELETE(client, kMemGfxDevice);
        // Without a worker nobody took the device over in the constructor, so the harness still
        // owns it and frees it here.
        if (!workerOwnsReal)
            QUARN_DELETE(real, kMemGfxDevice);
    }
    // A copy would delete the same client, and possibly the same device, a second time.
    ClientHarness(const ClientHarness&) = delete;
    ClientHarness& operator=(const ClientHarness&) = delete;

    // The cast is unchecked, so this holds only for a harness with the default factory and a
    // worker. A harness made with a null factory runs another worker type, and one made with
    // kGfxFactoryNotGlobal has none; their tests call FinishGpu directly or read the stream
    // instead of using Stub or Sync.
    StubGfxDeviceWorker& Stub() { return *static_cast<StubGfxDeviceWorker*>(client->GetWorker()); }
    // Every command written so far has been decoded once this returns.
    void Sync()
    {
        // The reply comes only after the worker has decoded what was written before, so the id
        // list is complete and at rest when the next line clears it. The id of this FinishGpu is
        // cleared along with the rest.
        client->FinishGpu();
        Stub().ClearIds();
    }

    GfxDeviceClient* client = nullptr;
    // Kept after the worker has taken ownership so that tests can read the recorded calls. It is
    // valid only as long as the client lives.
    RecordingGfxDevice* real = nullptr;
};

// The objects the rows use, made through the client.
struct Objects
{
    // The order of creation is part of the expected texts, because the recording device numbers
    // its objects as they are made. The first vertex buffer is vb1 and the first index buffer ib1,
    // which is how the rows spell them.
    explicit Objects(GfxDeviceClient& client)
    {
        GfxBlendStateDesc blendDesc = {};
        blend = client.MakeBlendStateObject(blendDesc);
        // The first member is 1 here and 0 in the row that makes depth states, so that row's
        // descriptions cannot match this one and be answered from the cache.
        GfxDepthStateDesc depthDesc = {1, 2};
        depth = client.MakeDepthStateObject(depthDesc);
        GfxStencilStateDesc stencilDesc = {};
        stencil = client.MakeStencilStateObject(stencilDesc);
        GfxRasterStateDesc rasterDesc = {};
        raster = client.MakeRasterStateObject(rasterDesc);
        vertices = client.NewVertexBuffer();
        indices = client.NewIndexBuffer();
        // Null data with a size gives the buffer 256 bytes without contents, so the vertex buffer
        // has storage before any row writes to it or draws from it.
        client.FillBuffer(vertices, 1, 0, 256, nullptr, 0);
        // The three surfaces become surface1, surface2 and surface3 in this order. The
        // BindRenderTargets row expects color as surface1 and depthSurface as surface3, so a
        // surface added before or between them changes the texts the rows must match.
        color = client.NewColorTargetSurface(11, 8, 8, 1, 1, 0, 2, 0);
        otherColor = client.NewColorTargetSurface(12, 8, 8, 1, 1, 0, 2, 0);
        depthSurface = client.NewDepthTargetSurface(11, 8, 8, 1, 0, 2, 0);
        skin = client.NewSkinMatrixBuffer();
        sheet = QUARN_NEW(ShaderPropertySheet, kMemMaterial)(kMemMaterial);
        // The sheet has just been made, so the property is certain to be absent, as the flag
        // promises. It gives the two constant-upload rows a sheet that is not empty.
        sheet->SetFloat(FastPropertyName(3), 2.0f, kPropertySetKnownAbsent);
        VertexChannelLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        declaration = client.LookupVertexLayout(layout);
        // Each of the three starts with one reference, which belongs to this struct, and each has
        // its own memory label. Free has to release every one with the label it was allocated
        // under.
        mesh = QUARN_NEW(SharedThing, kMemVertexData)();
        texture = QUARN_NEW(SharedThing, kMemTexture)();
        object = QUARN_NEW(SharedThing, kMemTempJobAlloc)();
    }

    void Free(GfxDeviceClient& client)
    {
        // The state objects are not freed here: the client returns the same pointer for equal
        // descriptions, so they are shared and not this struct's to give up. Everything else made
        // one by one is returned to the client or released.
        client.FreeBuffer(vertices);
        client.FreeBuffer(indices);
        client.FreeTargetSurface(color);
        client.FreeTargetSurface(otherColor);
        client.FreeTargetSurface(depthSurface);
        client.FreeSkinMatrixBuffer(skin);
        sheet->Release(kMemMaterial);
        mesh->Release(kMemVertexData);
        texture->Release(kMemTexture);
        object->Release(kMemTempJobAlloc);
    }

    // These pointers are the client's records, not the recording device's objects. The device sees
    // what a record resolves to, and that is what the expected texts name.
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceStencilState* stencil;
    const DeviceRasterState* raster;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    GfxRenderSurface* color;
    GfxRenderSurface* otherColor;
    GfxRenderSurface* depthSurface;
    GPUSkinPoseBuffer* skin;
    ShaderPropertySheet* sheet;
    VertexDeclaration* declaration;
    SharedThing* mesh;
    SharedThing* texture;
    SharedThing* object;
};

// One client operation with everything needed to check it in any mode. The same row runs in
// several tests with different harnesses, so `run` has to be repeatable: it frees what it creates,
// toggles a value instead of setting a fixed one where a repeat would be redundant, or makes a
// description that is new each time.
struct Row
{
    const char* name;
    // Compared with the id decoded from the stream, and also used to look up the command's publish
    // and wait flags.
    uint32_t id;  // the command written
    // At -1 the operation is still run, but no call on the device is counted for it.
    int slot;     // the real device's operation called directly; -1 for none
    // A std::function and not a plain function pointer, because the matrix rows capture their
    // matrix.
    std::function<void(GfxDeviceClient&, Objects&)> run;
    // Matched as a prefix of the recorded call, so it may stop early. "BindRenderTargets({color
    // [surface1], depth surface3" leaves the rest of the setup unchecked.
    const char* directText = nullptr;  // the direct call's text, when its records matter
};

// Makes every state description new, because an equal one is answered from the client's cache and
// would write no command. Four rows share it: on the first run blend gets 1, depth 2, stencil 3
// and raster 4, and the next run of the table goes on from 5. Depth and stencil cast it to
// uint8_t, so values would repeat after 256 steps, far more than the tests here take.
int s_Counter = 0;

uint8_t s_ImageStandIn[64];
ImageRef& StandInImage() { return *reinterpret_cast<ImageRef*>(s_ImageStandIn); }

void SomeCallback(int) {}

// Table D: by the serializing flag.
std::vector<Row> SerializedRows()
{
    // The three matrix rows capture this by value, since they run after the function has returned.
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = 3.0f;
    // List order is run order, and some rows lean on earlier ones: sparse texture 42 is made
    // before a tile of it is loaded, external texture 40 is adopted before it is forgotten, and
    // the stats are stashed before they are unstashed. The ids are written out as numbers, so
    // renumbering a command makes its row fail.
    return {
        {"ForgetCachedState", 10001, kGfxOp_ForgetCachedState, [](GfxDeviceClient& c, Objects&) { c.ForgetCachedState(); }},
        {"SetDeviceValue", 10003, kGfxOp_SetDeviceValue, [](GfxDeviceClient& c, Objects&) { c.SetDeviceValue(7); }},
        {"ClearTarget", 10004, kGfxOp_ClearTarget,
         [](GfxDeviceClient& c, Objects&) { c.ClearTarget(7, ColorRGBAf(0, 0, 0, 1), 1, 0); }},
        {"SetFlipProjectionY", 10007, kGfxOp_SetFlipProjectionY,
         [](GfxDeviceClient& c, Objects&) { c.SetFlipProjectionY(!c.IsProjectionFlipped()); }},
        {"BlendBarrier", 10008, kGfxOp_BlendBarrier, [](GfxDeviceClient& c, Objects&) { c.BlendBarrier(); }},
        {"MakeBlendStateObject", 10009, kGfxOp_MakeBlendStateObject,
         [](GfxDeviceClient& c, Objects&) {
             // The changed write mask is what keeps this description out of the cache; see
             // s_Counter.
             GfxBlendStateDesc d = {};
             d.renderTargetWriteMask = (uint32_t)++s_Counter;
             c.MakeBlendStateObject(d);
         }},
        {"MakeDepthStateObject", 10010, kGfxOp_MakeDepthStateObject,
         [](GfxDeviceClient& c, Objects&) { c.MakeDepthStateObject(GfxDepthStateDesc{0, (uint8_t)++s_Counter}); }},
        {"MakeStencilStateObject", 10011, kGfxOp_MakeStencilStateObject,
         [](GfxDeviceClient& c, Objects&) {
             GfxStencilStateDesc d = {};
             d.readMask = (uint8_t)++s_Counter;
             c.MakeStencilStateObject(d);
         }},
        {"MakeRasterStateObject", 10012, kGfxOp_MakeRasterStateObject,
         [](GfxDeviceClient& c, Objects&) { c.MakeRasterStateObject(GfxRasterStateDesc{0, ++s_Counter, 0}); }},
        {"BindBlendState", 10013, kGfxOp_BindBlendState, [](GfxDeviceClient& c, Objects& o) { c.BindBlendState(o.blend); },
         "BindBlendState(blend1)"},
        {"BindDepthState", 10014, kGfxOp_BindDepthState, [](GfxDeviceClient& c, Objects& o) { c.BindDepthState(o.depth); },
         "BindDepthState(depth1)"},
        {"BindStencilState", 10015, kGfxOp_BindStencilState,
         [](GfxDeviceClient& c, Objects& o) { c.BindStencilState(o.stencil, 3); }, "BindStencilState(stencil1, 3)"},
        {"BindRasterState", 10016, kGfxOp_BindRasterState, [](GfxDeviceClient& c, Objects& o) { c.BindRasterState(o.raster); },
         "BindRasterState(raster1)"},
        {"EnableSRGBOutput", 10017, kGfxOp_EnableSRGBOutput, [](GfxDeviceClient& c, Objects&) { c.EnableSRGBOutput(true); }},
        {"SetUserWindingFlip", 10005, kGfxOp_SetUserWindingFlip, [](GfxDeviceClient& c, Objects&) { c.SetUserWindingFlip(true); }},
        {"OverrideCullMode", 10006, kGfxOp_OverrideCullMode, [](GfxDeviceClient& c, Objects&) { c.OverrideCullMode(1); }},
        {"SetFillWireframe", 10104, kGfxOp_SetFillWireframe, [](GfxDeviceClient& c, Objects&) { c.SetFillWireframe(true); }},
        {"SetModelMatrix", 10018, kGfxOp_SetModelMatrix, [m](GfxDeviceClient& c, Objects&) { c.SetModelMatrix(m); }},
        {"SetCameraViewMatrix", 10019, kGfxOp_SetCameraViewMatrix, [m](GfxDeviceClient& c, Objects&) { c.SetCameraViewMatrix(m); }},
        {"SetCameraProjection", 10020, kGfxOp_SetCameraProjection, [m](GfxDeviceClient& c, Objects&) { c.SetCameraProjection(m); }},
        {"RecomputeViewProjection", 10021, kGfxOp_RecomputeViewProjection,
         [](GfxDeviceClient& c, Objects&) { c.RecomputeViewProjection(); }},
        {"SetMirroredModelWinding", 10026, kGfxOp_SetMirroredModelWinding,
         [](GfxDeviceClient& c, Objects&) { c.SetMirroredModelWinding(true); }},
        {"SetViewportRect", 10027, kGfxOp_SetViewportRect, [](GfxDeviceClient& c, Objects&) { c.SetViewportRect(1, 2, 3, 4); }},
        {"SetScissorBox", 10030, kGfxOp_SetScissorBox, [](GfxDeviceClient& c, Objects&) { c.SetScissorBox(RectInt{1, 2, 3, 4}); }},
        {"TurnOffScissor", 10031, kGfxOp_TurnOffScissor, [](GfxDeviceClient& c, Objects&) { c.TurnOffScissor(); }},
        {"BindTextureUnits", 10032, kGfxOp_BindTextureUnits,
         [](GfxDeviceClient& c, Objects&) {
             GfxTextureBinding b = {0, 0, 11};
             c.BindTextureUnits(kShaderStageFragment, 1, &b);
         }},
        {"UploadProgramConstants", 10034, kGfxOp_UploadProgramConstants,
         [](GfxDeviceClient& c, Objects& o) { c.UploadProgramConstants(*o.sheet); }},
        {"UploadProgramConstantsFromBlock", 10035, kGfxOp_UploadProgramConstantsFromBlock,
         [](GfxDeviceClient& c, Objects& o) { c.UploadProgramConstantsFromBlock(*o.sheet); }},
        {"SetShadersMainThread", 10036, kGfxOp_SetShadersMainThread,
         [](GfxDeviceClient& c, Objects&) {
             GpuProgram* programs[6] = {};
             const GpuProgramParameters* parameters[6] = {};
             c.SetShadersMainThread(programs, parameters);
         }},
        {"WriteConstantBlock", 10038, kGfxOp_WriteConstantBlock,
         [](GfxDeviceClient& c, Objects&) {
             const uint8_t data[16] = {};
             c.WriteConstantBlock(1, 16, data);
         }},
        {"NewIndexBuffer", 10106, kGfxOp_NewIndexBuffer, [](GfxDeviceClient& c, Objects&) { c.FreeBuffer(c.NewIndexBuffer()); }},
        {"FillBuffer", 10109, kGfxOp_FillBuffer,
         [](GfxDeviceClient& c, Objects& o) {
             // The array is gone when the row returns, while a threaded client's command may be
             // decoded later, so this row also covers data that does not outlive the call.
             const uint8_t data[32] = {};
             c.FillBuffer(o.vertices, 1, 0, 32, data, 0);
         },
         "FillBuffer(vb1, 1, 0, 32, ptr, 0)"},
        {"FinishBufferWrite", 10110, kGfxOp_FinishBufferWrite,
         [](GfxDeviceClient& c, Objects& o) {
             // BeginBufferWrite is needed to open the range, but it writes no command of its own:
             // the row expects FinishBufferWrite as its single id.
             c.BeginBufferWrite(o.vertices, 0, 16);
             c.FinishBufferWrite(o.vertices, 16);
         },
         "FinishBufferWrite(vb1, 16)"},
        {"BindRenderTargets", 10061, kGfxOp_BindRenderTargets,
         [](GfxDeviceClient& c, Objects& o) {
             RenderTargetSetup setup = {};
             setup.color[0] = o.color;
             setup.colorCount = 1;
             setup.depth = o.depthSurface;
             c.BindRenderTargets(setup);
         },
         "BindRenderTargets({color [surface1], depth surface3"},
        {"ResolveMultisampledColor", 10062, kGfxOp_ResolveMultisampledColor,
         [](GfxDeviceClient& c, Objects& o) { c.ResolveMultisampledColor(o.color, o.color); },
         "ResolveMultisampledColor(surface1, surface1)"},
        {"CopyDepthSurfaceToTexture", 10063, kGfxOp_CopyDepthSurfaceToTexture,
         [](GfxDeviceClient& c, Objects& o) { c.CopyDepthSurfaceToTexture(o.depthSurface, o.depthSurface); }},
        {"ConfigureSurface", 10064, kGfxOp_ConfigureSurface,
         [](GfxDeviceClient& c, Objects& o) { c.ConfigureSurface(o.color, 1, 1); }},
        {"CopyScreenToRenderTexture", 10094, kGfxOp_CopyScreenToRenderTexture,
         [](GfxDeviceClient& c, Objects& o) { c.CopyScreenToRenderTexture(nullptr, o.color, 0, 0, 8, 8); }},
        {"DropSurfaceContents", 10060, kGfxOp_DropSurfaceContents,
         [](GfxDeviceClient& c, Objects& o) { c.DropSurfaceContents(o.color); }, "DropSurfaceContents(surface1)"},
        {"NewSurfaceRecord", 10124, kGfxOp_NewSurfaceRecord,
         [](GfxDeviceClient& c, Objects&) { c.FreeSurfaceRecord(c.NewSurfaceRecord(true)); }},
        {"BackendCreateColorSurface", 10056, kGfxOp_BackendCreateColorSurface,
         [](GfxDeviceClient& c, Objects& o) { c.BackendCreateColorSurface(o.color, 2); }},
        {"BackendCreateDepthSurface", 10057, kGfxOp_BackendCreateDepthSurface,
         [](GfxDeviceClient& c, Objects& o) { c.BackendCreateDepthSurface(o.depthSurface, 2); }},
        {"OnSurfaceTextureIdChanged", 10058, kGfxOp_OnSurfaceTextureIdChanged,
         [](GfxDeviceClient& c, Objects& o) { c.OnSurfaceTextureIdChanged(o.color, 11); }},
        {"BackendDestroySurface", 10059, kGfxOp_BackendDestroySurface,
         [](GfxDeviceClient& c, Objects& o) { c.BackendDestroySurface(o.color); }},
        {"ShareSurface", 10125, kGfxOp_ShareSurface, [](GfxDeviceClient& c, Objects& o) { c.ShareSurface(o.otherColor, o.color); }},
        {"SetScreenSurfaces", 10176, kGfxOp_SetScreenSurfaces,
         [](GfxDeviceClient& c, Objects& o) { c.SetScreenSurfaces(o.color, o.depthSurface); }},
        {"AdoptExternalTexture", 10065, kGfxOp_AdoptExternalTexture,
         [](GfxDeviceClient& c, Objects&) { c.AdoptExternalTexture(40, nullptr, 0); }},
        {"ForgetExternalTexture", 10066, kGfxOp_ForgetExternalTexture,
         [](GfxDeviceClient& c, Objects&) { c.ForgetExternalTexture(40); }},
        {"FreeTexture", 10072, kGfxOp_FreeTexture, [](GfxDeviceClient& c, Objects&) { c.FreeTexture(41); }},
        {"NewSparseTexture", 10073, kGfxOp_NewSparseTexture,
         [](GfxDeviceClient& c, Objects&) { EXPECT_EQ(1, c.NewSparseTexture(42, 64, 64, 4, 1, 0).width); }},
        {"LoadSparseTextureTile", 10074, kGfxOp_LoadSparseTextureTile,
         [](GfxDeviceClient& c, Objects&) { c.LoadSparseTextureTile(42, 0, 0, 0, nullptr, 0, 0); }},
        {"StartFrame", 10078, kGfxOp_StartFrame, [](GfxDeviceClient& c, Objects&) { c.StartFrame(); }},
        {"FinishFrame", 10079, kGfxOp_FinishFrame, [](GfxDeviceClient& c, Objects&) { c.FinishFrame(); }},
        {"ShowFrame", 10080, kGfxOp_ShowFrame, [](GfxDeviceClient& c, Objects&) { c.ShowFrame(); }},
        {"FlushGpu", 10082, kGfxOp_FlushGpu, [](GfxDeviceClient& c, Objects&) { c.FlushGpu(); }},
        {"ImmBegin", 10090, kGfxOp_ImmBegin, [](GfxDeviceClient& c, Objects&) { c.ImmBegin(0, nullptr); }},
        {"ImmVertex", 10085, kGfxOp_ImmVertex, [](GfxDeviceClient& c, Objects&) { c.ImmVertex(1, 2, 3); }},
        {"ImmNormal", 10086, kGfxOp_ImmNormal, [](GfxDeviceClient& c, Objects&) { c.ImmNormal(1, 2, 3); }},
        {"ImmColor", 10087, kGfxOp_ImmColor, [](GfxDeviceClient& c, Objects&) { c.ImmColor(1, 2, 3, 4); }},
        {"ImmTexCoordAllUnits", 10088, kGfxOp_ImmTexCoordAllUnits,
         [](GfxDeviceClient& c, Objects&) { c.ImmTexCoordAllUnits(1, 2, 3); }},
        {"ImmTexCoord", 10089, kGfxOp_ImmTexCoord, [](GfxDeviceClient& c, Objects&) { c.ImmTexCoord(1, 1, 2, 3); }},
        {"ImmEnd", 10091, kGfxOp_ImmEnd, [](GfxDeviceClient& c, Objects&) { c.ImmEnd(); }},
        {"ReadPixelsToImage", 10092, kGfxOp_ReadPixelsToImage,
         [](GfxDeviceClient& c, Objects&) { EXPECT_FALSE(c.ReadPixelsToImage(0, 0, 1, 1, StandInImage())); }},
        {"ReadPixelsToBuffer", 10093, kGfxOp_ReadPixelsToBuffer,
         [](GfxDeviceClient& c, Objects&) {
             uint8_t pixel[4];
             EXPECT_FALSE(c.ReadPixelsToBuffer(pixel, 0, 0, 1, 1, 0, 0));
         }},
        {"OnBackBufferChanged", 10095, kGfxOp_OnBackBufferChanged, [](GfxDeviceClient& c, Objects&) { c.OnBackBufferChanged(1); }},
        {"ClearStats", 10096, kGfxOp_ClearStats, [](GfxDeviceClient& c, Objects&) { c.ClearStats(); }},
        {"StartStatsFrame", 10097, kGfxOp_StartStatsFrame, [](GfxDeviceClient& c, Objects&) { c.StartStatsFrame(); }},
        {"EndStatsFrame", 10098, kGfxOp_EndStatsFrame, [](GfxDeviceClient& c, Objects&) { c.EndStatsFrame(); }},
        {"StashStats", 10099, kGfxOp_StashStats, [](GfxDeviceClient& c, Objects&) { c.StashStats(); }},
        {"UnstashStats", 10100, kGfxOp_UnstashStats, [](GfxDeviceClient& c, Objects&) { c.UnstashStats(); }},
        {"SetDepthBiasOffset", 10102, kGfxOp_SetDepthBiasOffset, [](GfxDeviceClient& c, Objects&) { c.SetDepthBiasOffset(1, 2); }},
        {"SendPluginEvent", 10138, kGfxOp_SendPluginEvent, [](GfxDeviceClient& c, Objects&) { c.SendPluginEvent(3); }},
        {"CallNativeCallback", 10139, kGfxOp_CallNativeCallback,
         [](GfxDeviceClient& c, Objects&) { c.CallNativeCallback(&SomeCallback, 3); }},
        {"WriteComputeBuffer", 10140, kGfxOp_WriteComputeBuffer,
         [](GfxDeviceClient& c, Objects&) {
             const uint8_t data[8] = {};
             c.WriteComputeBuffer(3, data, 8);
         }},
        {"ReadComputeBuffer", 10141, kGfxOp_ReadComputeBuffer,
         [](GfxDeviceClient& c, Objects&) {
             uint8_t data[8];
             c.ReadComputeBuffer(3, data, 8);
         }},
        {"SetComputeBufferCounter", 10142, kGfxOp_SetComputeBufferCounter,
         [](GfxDeviceClient& c, Objects&) { c.SetComputeBufferCounter(3, 1); }},
        {"CopyComputeBufferCount", 10143, kGfxOp_CopyComputeBufferCount,
         [](GfxDeviceClient& c, Objects&) { c.CopyComputeBufferCount(3, 4, 0); }},
        {"BindWritableTexture", 10144, kGfxOp_BindWritableTexture, [](GfxDeviceClient& c, Objects&) { c.BindWritableTexture(0, 11); }},
        {"BindWritableBuffer", 10145, kGfxOp_BindWritableBuffer, [](GfxDeviceClient& c, Objects&) { c.BindWritableBuffer(0, 3); }},
        {"UnbindWritables", 10146, kGfxOp_UnbindWritables, [](GfxDeviceClient& c, Objects&) { c.UnbindWritables(); }},
        {"NewComputeBuffer", 10152, kGfxOp_NewComputeBuffer, [](GfxDeviceClient& c, Objects&) { c.NewComputeBuffer(3, 4, 16, 0); }},
        {"FreeComputeBuffer", 10153, kGfxOp_FreeComputeBuffer, [](GfxDeviceClient& c, Objects&) { c.FreeComputeBuffer(3); }},
        {"RunComputeProgram", 10156, kGfxOp_RunComputeProgram,
         [](GfxDeviceClient& c, Objects&) { c.RunComputeProgram(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr); }},
        {"DrawNullGeometry", 10159, kGfxOp_DrawNullGeometry, [](GfxDeviceClient& c, Objects&) { c.DrawNullGeometry(0, 3, 1); }},
        {"DrawNullGeometryIndirect", 10160, kGfxOp_DrawNullGeometryIndirect,
         [](GfxDeviceClient& c, Objects&) { c.DrawNullGeometryIndirect(0, 3, 0); }},
        {"SetStereoTarget", 10163, kGfxOp_SetStereoTarget, [](GfxDeviceClient& c, Objects&) { c.SetStereoTarget(1); }},
        {"SetCachedPassFlag", 10164, kGfxOp_SetCachedPassFlag,
         [](GfxDeviceClient& c, Objects&) { c.SetCachedPassFlag(c.GetPassMode() + 1); }},
        {"ForwardToVRDevice", 10165, kGfxOp_ForwardToVRDevice, [](GfxDeviceClient& c, Objects&) { c.ForwardToVRDevice(1, 2); }},
        {"SetActiveDisplay", 10173, kGfxOp_SetActiveDisplay, [](GfxDeviceClient& c, Objects&) { c.SetActiveDisplay(0); }},
        {"LabelTexture", 10169, kGfxOp_LabelTexture, [](GfxDeviceClient& c, Objects&) { c.LabelTexture(11, "albedo"); }},
        {"LabelSurface", 10170, kGfxOp_LabelSurface, [](GfxDeviceClient& c, Objects& o) { c.LabelSurface(o.color, "target"); },
         "LabelSurface(surface1, \"target\")"},
        {"LabelBuffer", 10171, kGfxOp_LabelBuffer, [](GfxDeviceClient& c, Objects& o) { c.LabelBuffer(o.vertices, "quad"); },
         "LabelBuffer(vb1, \"quad\")"},
        {"ServiceAsyncUploads", 10174, kGfxOp_ServiceAsyncUploads,
         [](GfxDeviceClient& c, Objects&) { c.ServiceAsyncUploads(2, 4); }},
        {"WaitAsyncUpload", 10175, kGfxOp_WaitAsyncUpload,
         [](GfxDeviceClient& c, Objects&) { c.WaitAsyncUpload(11, nullptr, 0, 4); }},
    };
}

// Tables E and F: written whenever threaded (E), or threaded or serializing
// (F), so also while the main thread owns the real device.
std::vector<Row> StreamedRows()
{
    // All of these go into the stream even while the main thread owns the device, which is why
    // they are kept apart from the serialized rows. FinishAsyncCommand has no slot, so only its
    // command is checked.
    return {
        {"DrawFromBuffers", 10112, kGfxOp_DrawFromBuffers,
         [](GfxDeviceClient& c, Objects& o) {
             // One stream of stride 12, the size of three floats, which matches the one
             // three-component channel in the declaration made by Objects. The stride shows up in
             // the expected text as (vb1, 12).
             GfxVertexStream stream = {o.vertices, 12, 0};
             GfxDrawRange range = {0, 0, 3, 0, 0, 3, 1, 0};
             c.DrawFromBuffers(o.indices, &stream, 1, &range, 1, o.declaration, ShaderChannelBindings());
         },
         "DrawFromBuffers(ib1, [(vb1, 12)]"},
        {"RunAsyncCommand", 10042, kGfxOp_RunAsyncCommand,
         [](GfxDeviceClient& c, Objects&) {
             // A handle is taken from the client for every run, so repeated rows do not wait on or
             // reuse each other's handle.
             GfxAsyncCommandArgs args;
             args.handle = c.AllocateAsyncCommandHandle();
             c.RunAsyncCommand(nullptr, &args, 1);
         }},
        {"RunAsyncCommandBatch", 10043, kGfxOp_RunAsyncCommandBatch,
         [](GfxDeviceClient& c, Objects&) {
             GfxAsyncCommandArgs args;
             args.handle = c.AllocateAsyncCommandHandle();
             DynamicVBOChunkHandle chunk;
             c.RunAsyncCommandBatch(nullptr, &args, 1, 0, &chunk);
         }},
        {"FinishAsyncCommand", 10041, -1,
         [](GfxDeviceClient& c, Objects&) { c.FinishAsyncCommand(c.AllocateAsyncCommandHandle()); }},
        {"FinishAllAsyncCommands", 10040, kGfxOp_FinishAllAsyncCommands,
         [](GfxDeviceClient& c, Objects&) { c.FinishAllAsyncCommands(); }},
        {"OpenDynamicBatch", 10045, kGfxOp_OpenDynamicBatch,
         [](GfxDeviceClient& c, Objects& o) { c.OpenDynamicBatch(ShaderChannelBindings(), 1, 12, o.declaration, 4, 6, 0); }},
        {"CloseDynamicBatch", 10047, kGfxOp_CloseDynamicBatch, [](GfxDeviceClient& c, Objects&) { c.CloseDynamicBatch(0); }},
        {"CountPassSetup", 10048, kGfxOp_CountPassSetup, [](GfxDeviceClient& c, Objects&) { c.CountPassSetup(); }},
        {"DropSharedMeshData", 10049, kGfxOp_DropSharedMeshData,
         [](GfxDeviceClient& c, Objects& o) {
             // The drop gives one reference away, so the row adds one first: the count goes from 1
             // to 2 and back to 1 once the command has been performed. Without this the first run
             // would release the test's own reference, and later rows and Free would use a dead
             // object.
             o.mesh->AddRef();
             c.DropSharedMeshData(o.mesh);
         }},
        {"DropSharedTextureData", 10050, kGfxOp_DropSharedTextureData,
         [](GfxDeviceClient& c, Objects& o) {
             o.texture->AddRef();
             c.DropSharedTextureData(o.texture);
         }},
        {"DropSharedObject", 10051, kGfxOp_DropSharedObject,
         [](GfxDeviceClient& c, Objects& o) {
             o.object->AddRef();
             c.DropSharedObject(o.object);
         }},
        {"NewSkinMatrixBuffer", 10052, kGfxOp_NewSkinMatrixBuffer,
         [](GfxDeviceClient& c, Objects&) { c.FreeSkinMatrixBuffer(c.NewSkinMatrixBuffer()); }},
        {"WriteSkinMatrices", 10054, kGfxOp_WriteSkinMatrices,
         [](GfxDeviceClient& c, Objects& o) {
             Matrix4x4f bones[2];
             c.WriteSkinMatrices(o.skin, bones, 2);
         }},
        {"RunGpuSkinning", 10055, kGfxOp_RunGpuSkinning,
         [](GfxDeviceClient& c, Objects& o) {
             // The text expects null in third place although a skin record is passed: that is what
             // the record resolves to on the recording device. The vertex buffer serves as both
             // source and destination and appears as vb1 twice.
             GPUSkinningInfo info = {o.vertices, 3, 12};
             c.RunGpuSkinning(info, o.vertices, o.skin, o.vertices, 3, 2, 3, true);
         },
         "RunGpuSkinning(ref, vb1, null, vb1, 3, 2, 3, true)"},
        {"BeginDynamicVBOFrame", 10115, kGfxOp_BeginDynamicVBOFrame, [](GfxDeviceClient& c, Objects&) { c.BeginDynamicVBOFrame(2); }},
        {"ApplyTextureSampling", 10033, kGfxOp_ApplyTextureSampling,
         [](GfxDeviceClient& c, Objects&) { c.ApplyTextureSampling(11, 2, 1, 0, 1, 0, false, 0, 0); }},
        {"LoadTexture2D", 10067, kGfxOp_LoadTexture2D,
         [](GfxDeviceClient& c, Objects&) {
             // Sixteen bytes are 2 x 2 pixels of four bytes, the size passed along with the
             // pointer. The sizes in the other upload rows follow from their dimensions in the
             // same way.
             const uint8_t pixels[16] = {};
             c.LoadTexture2D(43, 2, pixels, 16, 2, 2, 4, 1, 0, 0, 0);
         }},
        {"PatchTexture2DRegion", 10068, kGfxOp_PatchTexture2DRegion,
         [](GfxDeviceClient& c, Objects&) {
             const uint8_t pixels[4] = {};
             c.PatchTexture2DRegion(43, pixels, 4, 0, 0, 0, 1, 1, 4, 0);
         }},
        {"LoadTextureCube", 10069, kGfxOp_LoadTextureCube,
         [](GfxDeviceClient& c, Objects&) {
             // Six faces of one pixel each at four bytes make 24.
             const uint8_t pixels[24] = {};
             c.LoadTextureCube(44, pixels, 24, 1, 4, 1, 0, 0, 0);
         }},
        {"LoadTexture3D", 10070, kGfxOp_LoadTexture3D,
         [](GfxDeviceClient& c, Objects&) {
             const uint8_t pixels[32] = {};
             c.LoadTexture3D(45, pixels, 32, 2, 2, 2, 4, 1, 0);
         }},
        {"LoadTexture2DArray", 10071, kGfxOp_LoadTexture2DArray,
         [](GfxDeviceClient& c, Objects&) {
             // The array holds two slices of 2 x 2 pixels, 32 bytes, but the size passed is 16: it
             // is the size of one slice, not of the whole upload.
             const uint8_t pixels[32] = {};
             c.LoadTexture2DArray(46, pixels, 16, 2, 2, 2, 4, 1, 0, 0);
         }},
        {"CopyWholeTexture", 10075, kGfxOp_CopyWholeTexture, [](GfxDeviceClient& c, Objects&) { c.CopyWholeTexture(43, 44); }},
        {"CopyTextureElement", 10076, kGfxOp_CopyTextureElement,
         [](GfxDeviceClient& c, Objects&) { c.CopyTextureElement(43, 0, 0, 44, 0, 0, 0, 0); }},
        {"CopyTextureBox", 10077, kGfxOp_CopyTextureBox,
         [](GfxDeviceClient& c, Objects&) { c.CopyTextureBox(43, 0, 0, 0, 0, 1, 1, 44, 0, 0, 0, 0, 0, 0); }},
    };
}

// Which ids a row writes besides its own (the rows that make and free a
// record to test a creating command).
std::vector<uint32_t> ExpectedIds(const Row& row)
{
    // Rows that create a record free it again in the same lambda, so two ids are expected, in that
    // order. A new row that writes more than one command needs its own case here, or it fails
    // against the single id returned at the end.
    if (row.id == kRenderCmd_NewIndexBuffer)
        return {kRenderCmd_NewIndexBuffer, kRenderCmd_FreeBuffer};
    if (row.id == kRenderCmd_NewSurfaceRecord)
        return {kRenderCmd_NewSurfaceRecord, kRenderCmd_FreeSurfaceRecord};
    if (row.id == kRenderCmd_NewSkinMatrixBuffer)
        return {kRenderCmd_NewSkinMatrixBuffer, kRenderCmd_FreeSkinMatrixBuffer};
    return {row.id};
}

// Runs rows threaded over the stub: each writes its command, publishes when
// the table marks it P and waits for one reply when it marks it W.
void ExpectRowsWrite(ClientHarness& harness, Objects& objects, const std::vector<Row>& rows)
{
    GfxDeviceClient& client = *harness.client;
    for (const Row& row : rows)
    {
        // Clears out whatever the previous row, or the making of the objects, left in the stub's
        // list, so the ids read below belong to this row alone.
        harness.Sync();
        // Both counters are read after the sync and compared as differences, since the sync itself
        // publishes and gets a reply.
        const uint64_t publishes = client.GetPublishCount();
        const int replies = harness.Stub().Replies();
        row.run(client, objects);
        // Taken before the FinishGpu below, whose own publish would otherwise be counted for the
        // row.
        const uint64_t published = client.GetPublishCount() - publishes;
        const std::vector<uint32_t> expected = ExpectedIds(row);
        // Without this the worker might not have decoded the row's commands yet, and the list
        // would be read too early.
        client.FinishGpu();
        std::vector<uint32_t> ids = harness.Stub().Ids();
        // An assert and not an expectation, because pop_back on an empty vector is undefined. It
        // leaves this helper at once, so the remaining rows of the table are not run.
        ASSERT_FALSE(ids.empty()) << row.name;
        ids.pop_back();  // the FinishGpu of the sync
        EXPECT_EQ(expected, ids) << row.name;
        // Only the row's own command is looked up. The command that frees a created record adds
        // its effects without having its flags checked.
        const uint8_t flags = GetRenderCommandFlags(row.id);
        // At least one, not exactly one, as a row may write a second command that publishes too.
        // FillBuffer, FinishBufferWrite and LoadSparseTextureTile are left out of the opposite
        // check below, so they may publish or not when their flag is clear.
        if ((flags & kRenderCmdPublish) != 0)
            EXPECT_GE(published, 1u) << row.name << " publishes";
        else if (row.id != kRenderCmd_FillBuffer && row.id != kRenderCmd_FinishBufferWrite &&
                 row.id != kRenderCmd_LoadSparseTextureTile)
            EXPECT_EQ(0u, published) << row.name << " does not publish";
        // The extra 1 taken off is the reply to the FinishGpu above. With 5 replies before the
        // row, a waiting command leads to 7, and 7 - 5 - 1 is 1; one that does not wait leads to
        // 6, which gives 0.
        EXPECT_EQ((flags & kRenderCmdWait) != 0 ? 1 : 0, harness.Stub().Replies() - replies - 1)
            << row.name << " waits for a reply";
    }
}

// Runs rows directly: each reaches the real device once, with the real
// objects the records carry.
void ExpectRowsCallTheDevice(ClientHarness& harness, Objects& objects, const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        // Calls made by earlier rows, or while the objects were created, must not count towards
        // this row.
        harness.real->ClearCalls();
        row.run(*harness.client, objects);
        if (row.slot < 0)
            continue;
        // Counts the row's own slot only, so a row may make other calls as well, such as the
        // FreeBuffer that follows NewIndexBuffer.
        EXPECT_EQ(1, harness.real->CountCalls(row.slot)) << row.name;
        // The failed count above does not stop the loop, so the count is tested again before the
        // first call is indexed. A find result of 0 means the recorded text starts with the
        // expected one.
        if (row.directText != nullptr && harness.real->CountCalls(row.slot) == 1)
            EXPECT_EQ(0u, harness.real->GetCallsTo(row.slot)[0]->ToString().find(row.directText))
                << row.name << ": " << harness.real->GetCallsTo(row.slot)[0]->ToString();
    }
}
}  // namespace

// Even the streamed rows call the device directly here, because there is no render thread to leave
// them to. The harness still has a worker, started as not threaded, which owns the device.
TEST(GfxThreaded_ClientRouting, NotThreadedEveryOperationReachesTheDeviceOnce)
{
    ClientHarness harness(false);
    Objects objects(*harness.client);
    ExpectRowsCallTheDevice(harness, objects, SerializedRows());
    ExpectRowsCallTheDevice(harness, objects, StreamedRows());
    // The position is compared with 0 and not with an earlier reading, so the check also covers
    // the making of the objects.
    EXPECT_EQ(0, harness.client->GetMainStream()->GetWriterPosition()) << "nothing is written";
    objects.Free(*harness.client);
}

// Over the render thread's worker every operation reaches the real device
// once, on the render thread, with the real objects its records resolve to,
// exactly as the direct client calls it.
TEST(GfxThreaded_RenderThread, EveryOperationReachesTheDeviceOnceWithItsRealObjects)
{
    // The null factory selects the render thread's own worker, so Stub and Sync may not be used in
    // this test; it calls FinishGpu on the client instead.
    ClientHarness harness(true, 0, nullptr);
    GfxDeviceClient& client = *harness.client;
    Objects objects(client);
    for (const std::vector<Row>& rows : {SerializedRows(), StreamedRows()})
    {
        for (const Row& row : rows)
        {
            // The reply to FinishGpu: every command before it was performed,
            // and the render thread waits for the next one.
            client.FinishGpu();
            harness.real->ClearCalls();
            row.run(client, objects);
            // The row's call happens on the other thread. Counting it before this reply could find
            // nothing recorded yet.
            client.FinishGpu();
            EXPECT_FALSE(client.GetWorker()->HasStopped()) << row.name;
            // Relies on the three drop commands having neighbouring ids, 10049 to 10051. They are
            // the ones with a slot that the device is nevertheless not called for.
            if (row.id >= kRenderCmd_DropSharedMeshData && row.id <= kRenderCmd_DropSharedObject)
            {
                // The render thread gives the reference back itself.
                EXPECT_EQ(0, harness.real->CountCalls(row.slot)) << row.name;
                // Three objects with one reference each add up to 3, and 3 - 2 is 1. If the render
                // thread kept the reference the row added, the sum would be 4 and the result 2.
                EXPECT_EQ(1, objects.mesh->GetRefCount() + objects.texture->GetRefCount() +
                                 objects.object->GetRefCount() - 2)
                    << row.name;
                continue;
            }
            if (row.slot < 0)
                continue;
            EXPECT_EQ(1, harness.real->CountCalls(row.slot)) << row.name;
            if (row.directText != nullptr && harness.real->CountCalls(row.slot) == 1)
                EXPECT_EQ(0u, harness.real->GetCallsTo(row.slot)[0]->ToString().find(row.directText))
                    << row.name << ": " << harness.real->GetCallsTo(row.slot)[0]->ToString();
        }
    }
    // Freeing writes commands too, so the stream is drained once more before the last check that
    // the render thread is still running.
    objects.Free(client);
    client.FinishGpu();
    EXPECT_FALSE(client.GetWorker()->HasStopped());
}

TEST(GfxThreaded_ClientRouting, ThreadedEveryOperationWritesItsCommand)
{
    ClientHarness harness(true);
    // Making the objects writes commands as well; the sync at the start of the first row clears
    // them from the stub's list.
    Objects objects(*harness.client);
    ExpectRowsWrite(harness, objects, SerializedRows());
    ExpectRowsWrite(harness, objects, StreamedRows());
    objects.Free(*harness.client);
}

// While the main thread owns the real device, the serialized operations call
// it directly, and draws, skinning, fences and texture work still go into
// the stream (they run once the render thread has the device back).
TEST(GfxThreaded_ClientRouting, OwnedByTheMainThreadSerializedOperationsGoDirect)
{
    ClientHarness harness(true);
    // From here until the matching unbind the render thread does not have the device, so nothing
    // in between may wait for it to reply.
    harness.client->BindDeviceToCurrentThread();
    EXPECT_FALSE(harness.client->IsSerializing());
    // Made while owned: the records carry real objects.
    Objects owned(*harness.client);
    std::vector<Row> direct;
    for (const Row& row : SerializedRows())
    {
        // The waits of a W command are for the render thread, which does not
        // have the device now; they are checked threaded above.
        if ((GetRenderCommandFlags(row.id) & kRenderCmdWait) == 0)
            direct.push_back(row);
    }
    // Read after the objects are made: creating the skin matrix buffer is a streamed operation and
    // moves the writer even while the main thread owns the device.
    const int32_t written = harness.client->GetMainStream()->GetWriterPosition();
    ExpectRowsCallTheDevice(harness, owned, direct);
    EXPECT_EQ(written, harness.client->GetMainStream()->GetWriterPosition()) << "nothing of table D is written";
    // Table E and F still go into the stream.
    harness.client->UnbindDeviceFromCurrentThread();
    // The sync needs an answer from the render thread, so ownership is given back for it and taken
    // again afterwards. It empties the id list of the hand-overs and of the commands written for
    // the objects.
    harness.Sync();
    harness.client->BindDeviceToCurrentThread();
    for (const Row& row : StreamedRows())
    {
        harness.real->ClearCalls();
        const std::vector<uint32_t> before = harness.Stub().Ids();
        row.run(*harness.client, owned);
        if (row.slot >= 0)
            EXPECT_EQ(0, harness.real->CountCalls(row.slot)) << row.name << " is not called directly";
    }
    // Done while the device is still owned, so the serialized frees go straight to it. The skin
    // matrix buffer's free still goes into the stream, behind the rows' commands.
    owned.Free(*harness.client);
    harness.client->UnbindDeviceFromCurrentThread();
    harness.client->FinishGpu();
    std::vector<uint32_t> streamed;
    for (uint32_t id : harness.Stub().Ids())
    {
        // Hand-overs and the final FinishGpu are the test's own doing and belong to no row, so
        // they are left out before comparing.
        if (id != kRenderCmd_BindDeviceToCurrentThread && id != kRenderCmd_UnbindDeviceFromCurrentThread &&
            id != kRenderCmd_FinishGpu)
            streamed.push_back(id);
    }
    std::vector<uint32_t> expected;
    for (const Row& row : StreamedRows())
    {
        for (uint32_t id : ExpectedIds(row))
            expected.push_back(id);
    }
    // Cuts off what follows the rows, such as the free of the skin matrix buffer. The min matters
    // when too few ids arrive: growing the vector would pad it with zeros, whereas now the shorter
    // list is compared as it is and fails.
    streamed.resize(std::min(streamed.size(), expected.size()));
    EXPECT_EQ(expected, streamed);
}

// Answered from the mirror, or always by the real device: no command either way.
TEST(GfxThreaded_ClientRouting, MirrorAndRealDeviceQueriesWriteNothing)
{
    ClientHarness harness(true);
    GfxDeviceClient& client = *harness.client;
    harness.Sync();
    // The starting point for the check further down that the writer position really moves when a
    // command is written.
    const int32_t written = client.GetMainStream()->GetWriterPosition();
    harness.real->ClearCalls();

    client.SetViewportRect(1, 2, 3, 4);
    harness.Sync();
    // The baseline for the queries, taken after SetViewportRect has written its command. The width
    // of 3 read next is the one just set, answered by the client itself.
    const int32_t afterViewport = client.GetMainStream()->GetWriterPosition();
    EXPECT_EQ(3, client.GetViewportRect().width);
    EXPECT_FALSE(client.IsSRGBOutputEnabled());
    EXPECT_FALSE(client.GetFillWireframe());
    EXPECT_FALSE(client.HasBoundStage(kShaderStageVertex));
    EXPECT_EQ(48u, client.GetSurfaceRecordSize(true));
    EXPECT_EQ(nullptr, client.ResolveSurfaceRecord(nullptr));
    // Only looks at the number the next fence will get. Nothing is inserted, so asking again would
    // give 1 again.
    EXPECT_EQ(1u, client.GetNextCpuFence());
    // These four are not queries, but they change only the client's own state or wake the render
    // thread, so they too leave the writer where it is.
    client.SetExtraStencilRefBits(5);
    client.PrepareDraw();
    client.ResetBoundSurfacesContentsState();
    client.KickRenderThread();
    EXPECT_EQ(afterViewport, client.GetMainStream()->GetWriterPosition()) << "table A writes nothing";
    EXPECT_EQ(5, client.GetCurrentContext().extraStencilRefBits);

    // Compared as a difference, so an earlier call of the same operation cannot disturb the
    // result.
    const int before = harness.real->CountCalls(kGfxOp_IsValidState);
    EXPECT_TRUE(client.IsValidState());
    EXPECT_EQ(before + 1, harness.real->CountCalls(kGfxOp_IsValidState));
    EXPECT_TRUE(client.CanRenderFrame()) << "threaded: without asking the device";
    EXPECT_EQ(0, harness.real->CountCalls(kGfxOp_CanRenderFrame));
    client.PickSRGBFormat();
    EXPECT_EQ(1, harness.real->CountCalls(kGfxOp_PickSRGBFormat));
    EXPECT_EQ(afterViewport, client.GetMainStream()->GetWriterPosition()) << "table B writes nothing";
    // Shows that the position does move for a real command; otherwise the equal positions above
    // would prove nothing.
    EXPECT_LT(written, afterViewport);

    // Inherited: the base's model matrix with flags calls the client's own.
    Matrix4x4f m;
    m.SetIdentity();
    // One call becomes two commands, the matrix first and the mirrored winding after it. The list
    // was last cleared by the sync after SetViewportRect, so it also confirms that none of the
    // queries in between reached the worker.
    client.SetModelMatrixAndFlags(m, GfxDevice::kTransformFlagMirrored);
    client.FinishGpu();
    std::vector<uint32_t> ids = harness.Stub().Ids();
    EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_SetModelMatrix, kRenderCmd_SetMirroredModelWinding, kRenderCmd_FinishGpu}), ids);
}

// GPU programs are built by the render thread through its request queue,
// also while recording; freeing one is a command.
TEST(GfxThreaded_ClientRouting, ProgramsAreBuiltThroughTheRequestQueue)
{
    ClientHarness harness(true);
    GfxDeviceClient& client = *harness.client;
    harness.Sync();
    GpuProgramOutput output;
    // Set after the sync, while the render thread is idle, because the script is called from
    // there. It picks its answer by the source text alone: "vertex" gives a program and any other
    // source gives null, which is the result of a failed build.
    harness.real->scripts.BuildGpuProgram = [](int, std::string_view source, GpuProgramOutput&) -> GpuProgram* {
        return source == "vertex" ? reinterpret_cast<GpuProgram*>(uintptr_t(0x1230)) : nullptr;
    };
    EXPECT_EQ(reinterpret_cast<GpuProgram*>(uintptr_t(0x1230)), client.BuildGpuProgram(5, "vertex", output));
    EXPECT_EQ(1, harness.real->CountCalls(kGfxOp_BuildGpuProgram));
    // The free is an ordinary command without a result, so the FinishGpu below is needed before
    // the ids are read.
    client.FreeGpuProgram(reinterpret_cast<GpuProgram*>(uintptr_t(0x1230)));
    client.FinishGpu();
    EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_BuildGpuProgram, kRenderCmd_FreeGpuProgram, kRenderCmd_FinishGpu}),
              harness.Stub().Ids());
    harness.real->scripts.FreeGpuProgram = [](GpuProgram*) {};
}

// The behaviours that the client keeps itself: present pacing, CPU fences,
// nested ownership, the 0x20 flag, cached state, scissor, back-buffer width.
TEST(GfxThreaded_ClientBehaviour, PacingFencesOwnershipAndMirrors)
{
    // One behaviour with its own client. `what` is printed when a check fails, and `flags` are
    // passed to the harness next to the threaded one.
    struct Case
    {
        const char* what;
        uint32_t flags;
        std::function<void(ClientHarness&)> check;
    };
    const Case cases[] = {
        {"two presents without a frame start: the second carries 0, one wait", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             c.ShowFrame();
             c.ShowFrame();
             c.StartFrame();  // waits once for the first present's signal
             c.StartFrame();  // nothing pending: no wait
             c.FinishGpu();
             std::vector<DecodedRenderCommand> commands = h.Stub().Commands();
             // Two presents, two frame starts and the FinishGpu should be there. The assert guards
             // the indexing below and leaves only this case when it fails.
             ASSERT_GE(commands.size(), 4u);
             // The first present carries 1 and so will signal. The second is written while that
             // signal is still awaited and carries 0, so the first StartFrame has exactly one
             // signal to wait for. Word 4 counts presents, giving 2 for the second whether it
             // signals or not.
             EXPECT_EQ(1u, commands[0].units[0].bytes[0]);
             EXPECT_EQ(0u, commands[1].units[0].bytes[0]);
             EXPECT_EQ(2u, commands[1].units[0].Word(4)) << "the present count";
             EXPECT_FALSE(c.IsPresentPending());
         }},
        {"fences: 0 right after creation returns, one ahead of the counter is refused", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             c.WaitCpuFence(0);
             // The first fence is 1, which leaves 0 as a value that has already passed on a new
             // client.
             const uint32_t fence = c.InsertCpuFence();
             EXPECT_EQ(1u, fence);
             c.WaitCpuFence(fence);
             EXPECT_EQ(1u, h.client->GetWorker()->GetCompletedFence());
             // The counter goes from 1 to 3, so the 5 waited for below has not been handed out.
             // Waiting for it could not end, which is why it is refused with an error instead. The
             // log capture starts only after the valid waits.
             c.InsertCpuFence();
             c.InsertCpuFence();
             LogCapture log;
             c.WaitCpuFence(5);  // the counter is 3
             EXPECT_EQ(1, log.Count("CPU fence is invalid or very old!"));
         }},
        {"nested ownership sends one hand-over each way", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             c.BindDeviceToCurrentThread();
             // Ownership is counted. The two binds take it to 2, the first unbind back to 1 with
             // the device still owned, and the second to 0. Only the steps from 0 to 1 and from 1
             // to 0 write a command.
             c.BindDeviceToCurrentThread();
             c.UnbindDeviceFromCurrentThread();
             EXPECT_FALSE(c.IsSerializing());
             c.UnbindDeviceFromCurrentThread();
             EXPECT_TRUE(c.IsSerializing());
             c.FinishGpu();
             EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_BindDeviceToCurrentThread,
                                              kRenderCmd_UnbindDeviceFromCurrentThread, kRenderCmd_FinishGpu}),
                       h.Stub().Ids());
         }},
        {"cached state: a second description hit and redundant values write nothing", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             GfxBlendStateDesc d = {};
             d.srcBlend = 5;
             // The first of the two calls writes the one command expected below, and the other
             // finds the same description and returns the same pointer. The two setters after it
             // pass the value the client already holds.
             EXPECT_EQ(c.MakeBlendStateObject(d), c.MakeBlendStateObject(d));
             c.SetFlipProjectionY(false);  // already false
             c.SetCachedPassFlag(c.GetPassMode());
             c.FinishGpu();
             EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_MakeBlendStateObject, kRenderCmd_FinishGpu}), h.Stub().Ids());
         }},
        {"scissor: off at creation (unknown), on after a box, off again", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             EXPECT_FALSE(c.IsScissorOn());
             c.SetScissorBox(RectInt{1, 2, 3, 4});
             EXPECT_TRUE(c.IsScissorOn());
             EXPECT_EQ(3, c.GetScissorBox().width);
             c.TurnOffScissor();
             EXPECT_FALSE(c.IsScissorOn());
         }},
        {"the back buffer's width is its real surface's", 0,
         [](ClientHarness& h) {
             GfxDeviceClient& c = *h.client;
             // Called on the real device from the test's thread, which works here because the
             // harness was synced just before and the render thread has nothing to perform.
             h.real->ResizeScreen(40, 30);
             RenderTargetSetup setup = {};
             setup.color[0] = c.GetScreenColorSurface();
             setup.colorCount = 1;
             setup.depth = c.GetScreenDepthSurface();
             c.BindRenderTargets(setup);
             // The client's record of the screen surface keeps a width of 0. The 40 x 30 comes
             // from the real surface behind it, so code that needs the size has to ask for the
             // bound target's and not read the record.
             EXPECT_EQ(0, c.GetScreenColorSurface()->width);
             EXPECT_EQ(40, c.GetBoundTargetWidth());
             EXPECT_EQ(30, c.GetBoundTargetHeight());
         }},
        {"with flag 0x20 there is no worker, and hand-overs and the quit are written without waiting",
         kGfxFactoryNotGlobal,
         [](ClientHarness& h) {
             EXPECT_EQ(nullptr, h.client->GetWorker());
             // The harness skips this when there is no worker, so the case does it. Taking the
             // device and giving it back must each return without a reply, since no thread reads
             // this stream.
             h.client->AttachRealDevice(h.real);  // one hand-over each way, answered by no one
             ThreadedByteQueue* ring = h.client->GetMainStream();
             // A second queue laid over the same memory, ending at the writer's position. Decoding
             // through it leaves the client's own queue and its reader untouched.
             ThreadedByteQueue written;
             written.CreateReader(ring->GetBuffer(), ring->GetWriterPosition());
             RenderCommandReader reader(&written);
             std::vector<uint32_t> ids;
             DecodedRenderCommand command;
             // The position is tested before decoding, because past the writer's position there
             // are no commands to decode. A command that cannot be decoded ends the loop too, and
             // the comparison below then fails.
             while (written.GetReaderPosition() < ring->GetWriterPosition() && DecodeRenderCommand(reader, command))
                 ids.push_back(command.id);
             EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_BindDeviceToCurrentThread,
                                              kRenderCmd_UnbindDeviceFromCurrentThread}),
                       ids);
             // The destructor writes the quit and returns without a reply.
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new client for each case, so fence numbers, present counts and cached states start
        // from the beginning every time.
        ClientHarness harness(true, c.flags);
        // Sync goes through the stub and would have no worker to use in the kGfxFactoryNotGlobal
        // case.
        if (harness.client->GetWorker() != nullptr)
            harness.Sync();
        c.check(harness);
    }
}

// A render thread that stops (a stream it cannot read) leaves no wait of the
// client hanging: replies, presents, fences and program builds return, the
// results count as failed, and one error says why.
TEST(GfxThreaded_ClientBehaviour, WaitsReturnWhenTheRenderThreadStops)
{
    ClientHarness harness(true);
    GfxDeviceClient& client = *harness.client;
    harness.Sync();
    // The worker stops on reaching this command, which is one the client waits on. The stop
    // therefore happens in the middle of a wait, not between two of them.
    harness.Stub().StopAt(kRenderCmd_ReadPixelsToBuffer);
    LogCapture log;
    uint8_t pixel[4] = {1, 1, 1, 1};
    // False is the failed result the client gives in place of the missing reply.
    EXPECT_FALSE(client.ReadPixelsToBuffer(pixel, 0, 0, 1, 1, 0, 0));
    EXPECT_TRUE(client.GetWorker()->HasStopped());
    // From here on each call would wait for the stopped thread in its own way: a reply, a
    // present's signal, a fence, a program build, a change of ownership. A wait that missed the
    // stop would hang the test instead of failing it.
    client.FinishGpu();
    client.ShowFrame();
    client.StartFrame();
    client.WaitCpuFence(client.InsertCpuFence());
    GpuProgramOutput output;
    EXPECT_EQ(nullptr, client.BuildGpuProgram(5, "vertex", output));
    client.BindDeviceToCurrentThread();
    client.UnbindDeviceFromCurrentThread();
    // Several waits were cut short, but the error is logged once, for the first of them.
    EXPECT_EQ(1, log.Count("the render thread has stopped"));
}

TEST(GfxThreaded_ClientBehaviour, RecordsOfAnotherDeviceAreReportedAndSkipped)
{
    ClientHarness harness(true);
    GfxDeviceClient& client = *harness.client;
    harness.Sync();
    // Both records have the right type but were made on the stack and not by the client, so it has
    // to recognise them by more than their type.
    ThreadedVertexBuffer foreign;
    ClientDepthState stateOfNobody = {};
    LogCapture log;
    client.FreeBuffer(&foreign);
    client.BindDepthState(&stateOfNobody);
    client.FinishGpu();
    // One report for each of the two calls. Neither wrote a command, as the single FinishGpu in
    // the list shows, so the render thread does not get to see such a record.
    EXPECT_EQ(2, log.Count("was given a record this device did not make or has freed"));
    EXPECT_EQ((std::vector<uint32_t>{kRenderCmd_FinishGpu}), harness.Stub().Ids());
}
