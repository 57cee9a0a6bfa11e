#pragma once

// What the GI data repository keeps of one GI system and one probe set: the
// precomputed objects read from their files, each owned by the record and
// released only with it; and, made on first use, the system's albedo and
// emission images and the kit's material buffers over them.

#include <cstdint>

namespace Enlighten
{
struct InputWorkspace;
struct VisibilityData;
struct RadSystemCore;
struct ClusterAlbedoWorkspaceMaterialData;
struct RadProbeSetCore;
struct DynamicMaterialWorkspace;
struct AlbedoBuffer;
}  // namespace Enlighten
namespace Geo
{
class GeoRGBXTexture;
}
struct GITexelBlock;
class ProbeSetPositions;

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;          // iws
    Enlighten::VisibilityData* visibilityData = nullptr;          // vis
    Enlighten::RadSystemCore* radSystemCore = nullptr;            // rsc
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;  // caw
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;                   // rgb
    GITexelBlock* texelBlock = nullptr;                           // ecm
    uint8_t* albedoTextureData = nullptr;    // width x height x 4 bytes
    uint8_t* emissiveTextureData = nullptr;  // width x height x 4 bytes
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::AlbedoBuffer* emissiveBuffer = nullptr;

    // Each runs AllocateBuffers first when its member is null; null when
    // that fails.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::AlbedoBuffer* GetEmissiveBuffer();
    // The two images without allocating.
    uint8_t* PeekAlbedoTextureData() const { return albedoTextureData; }
    uint8_t* PeekEmissiveTextureData() const { return emissiveTextureData; }

    // The albedo image size of the radiosity core; false without one.
    bool GetTextureSize(int32_t& width, int32_t& height) const;
    // Makes all five members anew (the images zeroed) when the core, the
    // material data and the input workspace are there and their sizes hold
    // together: the images are the core's output size, at most 4096 x 4096
    // texels, and the material data and the workspace name as many points
    // as the core. Otherwise (or out of memory) false, with every member
    // null.
    bool AllocateBuffers();
    void ReleaseBuffers();

    // Frees every member in the order above and clears it.
    void Release();
};

struct GIProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;  // rpc
    ProbeSetPositions* positions = nullptr;      // pos

    void Release();
};
