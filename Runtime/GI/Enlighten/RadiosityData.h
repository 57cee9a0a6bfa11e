#pragma once

// What the GI data repository keeps of one GI system and one probe set: the
// precomputed objects read from their files, each owned by the record and
// released only with it.

namespace Enlighten
{
struct InputWorkspace;
struct VisibilityData;
struct RadSystemCore;
struct ClusterAlbedoWorkspaceMaterialData;
struct RadProbeSetCore;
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

    // Frees every member in the order above and clears it.
    void Release();
};

struct GIProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;  // rpc
    ProbeSetPositions* positions = nullptr;      // pos

    void Release();
};
