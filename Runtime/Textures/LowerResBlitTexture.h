// LowerResBlitTexture: the texture that lets the engine bind the display's
// colour render surface (which may be smaller than the screen) like any
// texture, to draw it onto the screen. It owns no pixels and never uploads:
// its identity is attached to the device's record of the surface's colour
// texture by BindToDisplaySurface, which the application shell calls
// whenever the display surfaces are (re)created.
//
// Not entered in the class registry: it answers Texture's class ID 27. The
// screen manager makes one at graphics start-up (through the texture layer's
// factory, TextureLayerInterfaces.h) and keeps it for the life of the
// process. Main thread only.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode);
    ~LowerResBlitTexture() override;

    // Clean-up removes only the entry BindToDisplaySurface put in the
    // texture-ID map: neither the identity counter nor a device texture is
    // touched, and the map is not looked at when this texture put nothing
    // there (never bound, or bound under Metal, whose back end owns the
    // entry and may change the map on its render thread meanwhile).
    void WillUnregister() override;

    void ApplySettings() override {}
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef& destination, int blitMode, int imageIndex) const override { return false; }
    // Its own operation after those of Texture; answers false.
    virtual bool IsBackedByReadablePixels() const { return false; }

    // The shell's binding of the display's colour surface: width, height and
    // texel size (1 / width, 1 / height; the second negated under Metal);
    // under OpenGL ES (and any renderer but Metal) the identity's entry in
    // the texture-ID map is inserted or replaced by the surface's texture
    // record. Under Metal the Metal back end attaches the record itself.
    void BindToDisplaySurface(GfxRendererType renderer, void* surfaceTextureRecord, int width, int height);

private:
    int32_t m_Width;
    int32_t m_Height;
    bool m_EnteredInMap;
};
