#include "Runtime/GfxDevice/GfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The device's operations in slot order, as the device interface lists them.
const char* const kDeviceOperationNames[] = {
    "destructor", "deleting destructor", "ForgetCachedState", "PrepareForNativeCallback",
    "RecoverAfterNativeCallback", "GetDeviceLevel", "SetCapsFlag", "SetDeviceValue", "ClearTarget",
    "SetFlipProjectionY", "BlendBarrier", "MakeBlendStateObject", "MakeDepthStateObject",
    "MakeStencilStateObject", "MakeRasterStateObject", "BindBlendState", "BindRasterState", "BindDepthState",
    "BindStencilState", "SetExtraStencilRefBits", "EnableSRGBOutput", "IsSRGBOutputEnabled",
    "SetUserWindingFlip", "OverrideCullMode", "SetFillWireframe", "GetFillWireframe", "SetModelMatrixAndFlags",
    "SetModelMatrix", "SetCameraViewMatrix", "SetCameraProjection", "RecomputeViewProjection",
    "GetModelViewMatrix", "GetModelMatrix", "GetCameraViewMatrix", "GetCameraProjection", "GetApiProjection",
    "ToApiProjection", "SetMirroredModelWinding", "SetViewportRect", "GetViewportRect", "SetScissorBox",
    "TurnOffScissor", "IsScissorOn", "GetScissorBox", "BindTextureUnits", "ApplyTextureSampling",
    "UploadProgramConstants", "UploadProgramConstantsFromBlock", "BuildGpuProgram", "SetShadersMainThread",
    "HasBoundStage", "FreeShaderSubProgram", "FreeGpuProgram", "WriteConstantBlock", "NewIndexBuffer",
    "NewVertexBuffer", "FillBuffer", "BeginBufferWrite", "FinishBufferWrite", "FreeBuffer",
    "LookupVertexLayout", "DrawFromBuffers", "RunAsyncCommand", "RunAsyncCommandBatch", "FinishAsyncCommand",
    "FinishAllAsyncCommands", "WaitAsyncJobFences", "OpenDynamicBatch", "AppendDynamicBatchGeometry",
    "CloseDynamicBatch", "CountPassSetup", "DropSharedMeshData", "DropSharedTextureData", "DropSharedObject",
    "NewSkinMatrixBuffer", "FreeSkinMatrixBuffer", "WriteSkinMatrices", "RunGpuSkinning", "BindRenderTargets",
    "NewColorTargetSurface", "NewDepthTargetSurface", "FreeTargetSurface", "ResolveMultisampledColor",
    "CopyDepthSurfaceToTexture", "DropSurfaceContents", "ResetBoundSurfacesContentsState",
    "ResetSurfaceContentsState", "GetBoundColorSurface", "GetBoundDepthSurface", "GetBoundColorSurfaceCount",
    "GetBoundTargetWidth", "GetBoundTargetHeight", "GetScreenColorSurface", "GetScreenDepthSurface",
    "SetScreenSurfaces", "GetSurfaceRecordSize", "NewSurfaceRecord", "FreeSurfaceRecord",
    "BackendCreateColorSurface", "BackendCreateDepthSurface", "BackendDestroySurface", "ShareSurface",
    "OnSurfaceTextureIdChanged", "CanCreateRenderTargetOfSize", "ConfigureSurface", "CreateTextureId",
    "FreeTextureId", "AdoptExternalTexture", "ForgetExternalTexture", "LoadTexture2D", "PatchTexture2DRegion",
    "LoadTextureCube", "LoadTexture3D", "FreeTexture", "LoadTexture2DArray", "CopyWholeTexture",
    "CopyTextureElement", "CopyTextureBox", "NewSparseTexture", "LoadSparseTextureTile", "CanRenderFrame",
    "StartFrame", "FinishFrame", "ShowFrame", "ShowFrameWithParams", "BeginDynamicVBOFrame", "IsValidState",
    "HandleInvalidState", "BackendFrameHook", "FlushGpu", "FinishGpu", "InsertCpuFence", "GetNextCpuFence",
    "WaitCpuFence", "BindDeviceToCurrentThread", "UnbindDeviceFromCurrentThread", "DrawImmediateShape",
    "ImmVertex", "ImmNormal", "ImmColor", "ImmTexCoordAllUnits", "ImmTexCoord", "ImmBegin", "ImmEnd",
    "ReadPixelsToImage", "ReadPixelsToBuffer", "CopyScreenToRenderTexture", "PrepareDraw", "DrawHook",
    "OnBackBufferChanged", "ClearStats", "StartStatsFrame", "EndStatsFrame", "StashStats", "UnstashStats",
    "SyncStats", "SetDepthBiasOffset", "LabelTexture", "LabelSurface", "LabelBuffer", "LabelProgram",
    "ReloadResources", "KickRenderThread", "PickDefaultRenderTextureFormat", "PickSRGBFormat",
    "GetNativeDevice", "GetNativeTexture", "ResolveSurfaceRecord", "SendPluginEvent", "CallNativeCallback",
    "NextUniqueId", "UniqueIdHook", "WriteComputeBuffer", "ReadComputeBuffer", "SetComputeBufferCounter",
    "CopyComputeBufferCount", "BindWritableTexture", "BindWritableBuffer", "UnbindWritables", "HasWritables",
    "BuildComputeProgram", "FreeComputeProgram", "ReflectComputeProgram", "NewComputeConstantBlocks",
    "FreeComputeConstantBlocks", "NewComputeBuffer", "FreeComputeBuffer", "WriteComputeConstants",
    "BindComputeResources", "RunComputeProgram", "ComputeProgramHook", "DispatchCompute",
    "DispatchComputeIndirect", "DrawNullGeometry", "DrawNullGeometryIndirect", "SetStereoTarget",
    "SetCachedPassFlag", "ForwardToVRDevice", "QueryBackendFlag", "QueryBackendValue", "GetActiveDisplayIndex",
    "SetActiveDisplay", "ServiceAsyncUploads", "WaitAsyncUpload", "NeedsAsyncWaitAtFrameEnd", "AdoptStateFrom",
    "RunJobsForEach", "MakeDynamicVBO"
};

const char* const kAbstractOperationNames[] = {
    "ClearTarget", "MakeBlendStateObject", "MakeDepthStateObject", "MakeStencilStateObject", "MakeRasterStateObject",
    "BindBlendState", "BindRasterState", "BindDepthState", "BindStencilState", "EnableSRGBOutput",
    "IsSRGBOutputEnabled", "SetUserWindingFlip", "OverrideCullMode", "SetFillWireframe", "GetFillWireframe",
    "SetMirroredModelWinding", "SetViewportRect", "GetViewportRect", "SetScissorBox", "TurnOffScissor",
    "IsScissorOn", "GetScissorBox", "BindTextureUnits", "ApplyTextureSampling", "UploadProgramConstants",
    "SetShadersMainThread", "HasBoundStage", "FreeShaderSubProgram", "BindRenderTargets",
    "ResolveMultisampledColor", "DropSurfaceContents", "GetBoundColorSurface", "GetBoundDepthSurface",
    "GetBoundColorSurfaceCount", "GetSurfaceRecordSize", "BackendCreateColorSurface", "BackendCreateDepthSurface",
    "BackendDestroySurface", "ConfigureSurface", "LoadTexture2D", "PatchTexture2DRegion", "LoadTextureCube",
    "LoadTexture3D", "FreeTexture", "CanRenderFrame", "StartFrame", "FinishFrame", "ShowFrame", "IsValidState",
    "FinishGpu", "ReadPixelsToImage", "ReadPixelsToBuffer", "CopyScreenToRenderTexture", "PrepareDraw",
    "ReloadResources", "MakeDynamicVBO",
};

bool IsListedAbstract(const char* name)
{
    for (const char* abstractName : kAbstractOperationNames)
    {
        if (std::strcmp(abstractName, name) == 0)
            return true;
    }
    return false;
}
}  // namespace

TEST(GfxDevice_Operations, NamesFollowTheInterfaceListInSlotOrder)
{
    static_assert(sizeof(kDeviceOperationNames) / sizeof(kDeviceOperationNames[0]) == kGfxDeviceOperationCount,
                  "the list names every slot");
    for (int slot = 0; slot < kGfxDeviceOperationCount; ++slot)
        EXPECT_STREQ(kDeviceOperationNames[slot], GetGfxDeviceOperationName(slot)) << "slot " << slot;
    EXPECT_EQ(nullptr, GetGfxDeviceOperationName(-1));
    EXPECT_EQ(nullptr, GetGfxDeviceOperationName(kGfxDeviceOperationCount));
    EXPECT_EQ(2, kGfxOp_ForgetCachedState);
    EXPECT_EQ(207, kGfxOp_MakeDynamicVBO);
}

TEST(GfxDevice_Operations, AbstractOperationsAreTheOnesWithoutBaseBehaviour)
{
    int abstractCount = 0;
    for (int slot = 0; slot < kGfxDeviceOperationCount; ++slot)
    {
        const bool listed = IsListedAbstract(GetGfxDeviceOperationName(slot));
        EXPECT_EQ(listed, IsGfxDeviceOperationAbstract(slot)) << GetGfxDeviceOperationName(slot);
        abstractCount += IsGfxDeviceOperationAbstract(slot) ? 1 : 0;
    }
    EXPECT_EQ(56, abstractCount);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
namespace
{
// A pointer to a virtual member function in the Itanium C++ ABI holds the
// function's byte offset in the vtable (plus 1 on x86-64; on ARM64 the
// adjustment word's low bit marks it virtual instead).
struct MemberFunctionPointerBits
{
    uintptr_t pointer;
    ptrdiff_t adjustment;
};

template<class F>
int VirtualSlotOf(F memberFunction)
{
    static_assert(sizeof(F) == sizeof(MemberFunctionPointerBits), "Itanium member function pointer");
    MemberFunctionPointerBits bits;
    std::memcpy(&bits, &memberFunction, sizeof(bits));
#if defined(__x86_64__)
    if ((bits.pointer & 1) == 0)
        return -1;
    return (int)((bits.pointer - 1) / sizeof(void*));
#else
    if ((bits.adjustment & 1) == 0)
        return -1;
    return (int)(bits.pointer / sizeof(void*));
#endif
}
}  // namespace

TEST(GfxDevice_Operations, EveryOperationSitsInItsSlotOfTheVirtualTable)
{
    // Slots 0 and 1 hold the destructors, declared first; each operation then
    // takes the slot the table gives it.
#define QUARN_CHECK_SLOT(kind, result, name, parameters, arguments) \
    EXPECT_EQ((int)kGfxOp_##name, VirtualSlotOf(&GfxDevice::name)) << #name;
    QUARN_GFX_DEVICE_OPERATIONS(QUARN_CHECK_SLOT)
#undef QUARN_CHECK_SLOT
}
#endif
