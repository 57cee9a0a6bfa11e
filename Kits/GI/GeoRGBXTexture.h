#pragma once

// An RGBX texture (8-bit red, green, blue and an unused byte per texel) in
// the kit's chunked container: chunks {id: 4 ASCII characters, length u32,
// body} whose length counts a pad byte after an odd body. The file is one
// "FORM" chunk holding the form type "RTEX", a "VERS" chunk (u32 version,
// not checked) and a "BODY" chunk (width, height, two further s32 fields,
// then width x height texels); any other chunk inside the form is skipped
// after "Unknown block : %c%c%c%c" is printed on standard output.

#include "Kits/GI/GeoCore.h"

namespace Geo
{
class GeoRGBXTexture : public IGeoReleasable
{
public:
    // An empty texture from the allocation hook; null when out of memory.
    static GeoRGBXTexture* Create();

    // Replaces the texels with the stream's; true when the whole texture was
    // read. A form of another type fails with "Stream is not a GeoRGBXTexture
    // object"; every other failure is silent. Sizes are checked against the
    // bytes the stream has left before the texels are allocated.
    virtual bool ReadFromStream(IGeoStream& stream);
    // The texture as one "FORM" chunk (version 1); true when all of it was written.
    virtual bool WriteToStream(IGeoStream& stream) const;
    void Release() override;

    // Allocates width x height texels, all zero; false (and no texels) when
    // the size is not positive or cannot be held.
    bool Allocate(s32 width, s32 height);

    s32 GetWidth() const { return m_Width; }
    s32 GetHeight() const { return m_Height; }
    u32* GetTexels() { return m_Texels; }
    const u32* GetTexels() const { return m_Texels; }
    // The texel at (x, y) as bytes r, g, b, x in memory.
    u32 GetTexel(s32 x, s32 y) const { return m_Texels[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + x]; }
    s32 m_Extra[2] = {0, 0};  // kept with the texture, not used

protected:
    GeoRGBXTexture() {}
    ~GeoRGBXTexture() override;

private:
    void FreeTexels();

    s32 m_Width = 0;
    s32 m_Height = 0;
    u32* m_Texels = nullptr;
};
}  // namespace Geo
