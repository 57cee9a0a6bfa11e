/*
 * Makes a system's working buffers on demand and releases everything the records own. The getters
 * call AllocateBuffers when their member is null; it checks that the loaded core, workspace and
 * material data agree, then creates all five buffers as one unit or keeps none. Release drops the
 * loaded objects and ends with ReleaseBuffers, after which the record is empty and can be filled
 * again.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstring>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/EnlightenUpdateManager.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
// Bounds one image to 4,096 x 4,096 x 4 = 67,108,864 bytes.
const int32_t kMaxTextureSide = 4096;

// A size of zero gives null, so AllocateBuffers handles it just like running out of memory.
void* AllocateBlock(size_t size, const char* description)
{
    return size == 0 ? nullptr : Geo::AlignedMalloc(size, 16, description);
}
}  // namespace

bool RadiosityData::GetTextureSize(int32_t& width, int32_t& height) const
{
    return Enlighten::GetTextureSize(radSystemCore, 1, width, height);
}

bool RadiosityData::AllocateBuffers()
{
    if (radSystemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // Buffers from an earlier call would leak when the members are overwritten below; pointers
    // handed out before become invalid here.
    ReleaseBuffers();
    int32_t width = 0;
    int32_t height = 0;
    Enlighten::InputWorkspaceView input;
    Enlighten::ClusterAlbedoView albedo;
    // The order matters: width and height are read only once GetTextureSize has succeeded, and the
    // albedo view is parsed with the point count that the input view supplies.
    if (!GetTextureSize(width, height) || width > kMaxTextureSide || height > kMaxTextureSide ||
        !input.Parse(*inputWorkspace) || input.pointCount != radSystemCore->m_Header.m_PointCount ||
        !albedo.Parse(*materialData, input.pointCount))
        return false;
    dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
        AllocateBlock(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData), "dynamicMaterialWorkspaceSize 16"), materialData);
    albedoBuffer = Enlighten::CreateAlbedoBuffer(
        AllocateBlock(Enlighten::CalcAlbedoBufferSize(inputWorkspace), "albedoBuffersSize 16"), inputWorkspace);
    emissiveBuffer = Enlighten::CreateEmissiveBuffer(
        AllocateBlock(Enlighten::CalcEmissiveBufferSize(inputWorkspace), "emissiveBuffersSize 16"), inputWorkspace);
    // Widened before multiplying, so the product is computed in size_t; a 64 x 32 image takes
    // 8,192 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(AllocateBlock(bytes, "width*height*4 16"));
    emissiveTextureData = static_cast<uint8_t*>(AllocateBlock(bytes, "width*height*4 16"));
    // Checked here because the test for failed allocations comes only after all five have been
    // tried.
    if (albedoTextureData != nullptr)
        std::memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData != nullptr)
        std::memset(emissiveTextureData, 0, bytes);
    if (dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr &&
        albedoTextureData != nullptr && emissiveTextureData != nullptr)
        return true;
    // Some of the five may exist at this point; they are freed so that no half-built set remains.
    ReleaseBuffers();
    return false;
}

// Also runs on a partly built set, and nulls each member so that the getters will allocate again.
void RadiosityData::ReleaseBuffers()
{
    Geo::AlignedFree(albedoTextureData, "albedoTextureData");
    albedoTextureData = nullptr;
    Geo::AlignedFree(emissiveTextureData, "emissiveTextureData");
    emissiveTextureData = nullptr;
    Geo::AlignedFree(dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    dynamicMaterialWorkspace = nullptr;
    Geo::AlignedFree(albedoBuffer, "albedoBuffer");
    albedoBuffer = nullptr;
    Geo::AlignedFree(emissiveBuffer, "emissiveBuffer");
    emissiveBuffer = nullptr;
}

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    // A successful AllocateBuffers sets all five members, so the other getters then find theirs
    // ready. After a failure the member stays null and the next call tries again.
    if (albedoTextureData == nullptr)
        AllocateBuffers();
    return albedoTextureData;
}

uint8_t* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        AllocateBuffers();
    return emissiveTextureData;
}

Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        AllocateBuffers();
    return dynamicMaterialWorkspace;
}

Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        AllocateBuffers();
    return albedoBuffer;
}

Enlighten::AlbedoBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        AllocateBuffers();
    return emissiveBuffer;
}

// Each pointer is cleared after its release, so a second call does not release the same object
// twice.
void RadiosityData::Release()
{
    Enlighten::ReleaseInputWorkspace(inputWorkspace);
    inputWorkspace = nullptr;
    Enlighten::ReleaseVisibilityData(visibilityData);
    visibilityData = nullptr;
    Enlighten::ReleaseRadSystemCore(radSystemCore);
    radSystemCore = nullptr;
    Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    materialData = nullptr;
    // Release is a member call here, so it needs an object; the neighbouring ones pass the pointer
    // to a function.
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    rgbxTexture = nullptr;
    GITexelBlock::Release(texelBlock);
    texelBlock = nullptr;
    ReleaseBuffers();
}

// Drops the core and the positions and clears both, leaving the record ready to be filled again.
void GIProbeSetData::Release()
{
    Enlighten::ReleaseRadProbeSetCore(core);
    core = nullptr;
    ProbeSetPositions::Destroy(positions);
    positions = nullptr;
}
