#pragma once

// Where the kit writes a system's output: a texture handle the host makes and
// the updater behind it, which says where row 0 of the output lies, how far
// apart rows are and which format the destination holds. The kit asks the
// format test before it takes a texture for an output and refuses one that
// answers false ("SetGpuTexture: incompatible texture format"). The kit
// ends a handle with its Release, which also releases the updater.

#include "Kits/GI/GeoCore.h"

namespace Enlighten
{
// Texture format codes of the kit's outputs.
enum TextureFormat
{
    kTextureFormatProbeVolume = 1,
    kTextureFormatRGBA8 = 3,  // irradiance (RGBM, range 5) and directionality
    kTextureFormatRGBA16F = 12,
};

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetTexelPointer() = 0;
    virtual Geo::s32 GetRowPitch() = 0;
    virtual void* GetPlatformTexture() = 0;
    virtual bool IsReadyForWrite() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsFormatSupported(Geo::s32 format) = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};
}  // namespace Enlighten
