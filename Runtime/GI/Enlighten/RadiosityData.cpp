#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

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
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    rgbxTexture = nullptr;
    GITexelBlock::Release(texelBlock);
    texelBlock = nullptr;
}

void GIProbeSetData::Release()
{
    Enlighten::ReleaseRadProbeSetCore(core);
    core = nullptr;
    ProbeSetPositions::Destroy(positions);
    positions = nullptr;
}
