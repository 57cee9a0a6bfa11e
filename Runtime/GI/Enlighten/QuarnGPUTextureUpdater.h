#pragma once

// The record behind a GI output texture handle: where the kit writes row 0 of
// a system's output inside the engine texture's image, how far apart rows
// are, and the one format code the destination holds. The texels belong to
// the engine texture, which its owner keeps alive while the kit writes.

#include "Kits/GI/EnlightenTextures.h"

class QuarnGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // From the kit's allocation hook (alignment 8); null when out of memory.
    static QuarnGPUTextureUpdater* Create(Geo::s32 format, Geo::s32 rowPitch, void* texels, Geo::s32 width,
                                          Geo::s32 height, Geo::s32 colorSpace, Geo::s32 kind, Geo::s32 outputIndex);

    void Release() override;
    void* GetTexelPointer() override { return m_Texels; }
    Geo::s32 GetRowPitch() override { return m_RowPitch; }
    void* GetPlatformTexture() override { return nullptr; }
    bool IsReadyForWrite() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormatSupported(Geo::s32 format) override { return format == m_Format; }

    Geo::s32 GetFormat() const { return m_Format; }
    Geo::s32 GetWidth() const { return m_Width; }
    Geo::s32 GetHeight() const { return m_Height; }
    Geo::s32 GetColorSpace() const { return m_ColorSpace; }
    Geo::s32 GetKind() const { return m_Kind; }
    Geo::s32 GetOutputIndex() const { return m_OutputIndex; }

private:
    QuarnGPUTextureUpdater() {}
    ~QuarnGPUTextureUpdater() override {}

    Geo::s32 m_Format = 0;
    Geo::s32 m_RowPitch = 0;
    Geo::s32 m_Width = 0;
    Geo::s32 m_Height = 0;
    void* m_Texels = nullptr;
    Geo::s32 m_ColorSpace = 0;
    Geo::s32 m_Kind = 0;
    Geo::s32 m_OutputIndex = 0;
};
