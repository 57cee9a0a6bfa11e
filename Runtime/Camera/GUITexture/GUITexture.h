#pragma once

// GUITexture (class 131): the GUI element that draws a texture as a
// screen-space rectangle, optionally sliced into nine cells by texel borders
// so that the corners keep their size while the middle stretches. The
// camera's GUI layer draws it once per frame with the camera's pixel rect.
//
// Stored fields after the behaviour part: "m_Texture" (a texture reference,
// meta flag 0x800), "m_Color" (meta flag 0x800), "m_PixelInset" (a Rectf),
// "m_LeftBorder", "m_RightBorder", "m_TopBorder", "m_BottomBorder".
//
// The element keeps its own property sheet for the built-in GUI-texture
// shader ("Hidden/Internal-GUITexture"), rebuilt when the colour or texture
// changes and when a draw finds the texture's size or mip reduction changed.
// The same slicing is offered to any caller as DrawGUITexture.
//
// Geometry goes through the device's dynamic vertex buffer: 16 vertices
// (position, colour, first texture coordinate; 24 bytes each) and 54 16-bit
// indices per draw. Main thread only.

#include <cstdint>

#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"

class Material;
class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement
{
    QUARN_DECLARE_OBJECT_CLASS(GUITexture, GUIElement, CLASS_GUITexture)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    // Releases the property sheet.
    ~GUITexture() override;

    // The behaviour's awake, then the property sheet.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Colour (0.5, 0.5, 0.5, 0.5), no texture, zero inset and borders.
    void Reset() override;

    // Draws the sliced rectangle in a pixel projection of the camera rect
    // (the device matrices are restored afterwards). Nothing without a
    // texture.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // From the Transform's world position p and lossy scale s, the camera
    // rect r and the inset i:
    //   x = (p.x - s.x / 2) * r.width + i.x, width = (p.x + s.x / 2) * r.width + i.x + i.width - x
    // and likewise y and height; relative to the camera rect's origin.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Stores the reference and the texture's size and mip reduction (with
    // none only the mip reduction: the global one), then the sheet.
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    // Stores the colour, then the sheet.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

    // Rebuilds the property sheet from the shader's defaults with _MainTex
    // (and its scale for a texture padded to powers of two); keeps the old
    // sheet when the texture does not resolve.
    void UpdatePropertySheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_PropertySheet; }
    // Draws the 4 x 4 vertex grid over the rectangle (in the current
    // matrices), snapped to whole pixels.
    void DrawSlicedRect(const Rectf& rect);

    static void RegisterClass();
    // Start-up: the property name. Clean-up: the built-in material is
    // forgotten (not destroyed).
    static void InitializeClass();
    static void CleanupClass();

private:
    int GetEffectiveMipReduction(const Texture& texture) const;

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int32_t m_LeftBorder;
    int32_t m_RightBorder;
    int32_t m_TopBorder;
    int32_t m_BottomBorder;

    ShaderPropertySheet* m_PropertySheet;
    int32_t m_CachedWidth;
    int32_t m_CachedHeight;
    int32_t m_CachedMipReduction;
};

// The built-in GUI-texture material (hide flags 61), made on first use from
// the shader "Hidden/Internal-GUITexture"; null when no such shader exists.
Material* GetGUITextureMaterial();

// The scale of _MainTex for a texture whose data (width x height) sits in a
// larger power-of-two upload: (data >> m) / (uploaded >> m) per axis, m the
// texture's mip reduction; (1, 1) for a power-of-two size, a texture that is
// not 2D, one uploaded at its own size, or a padded usage kind.
void GetGUITextureScale(const Texture& texture, int32_t width, int32_t height, float outScale[2]);
// Sets _MainTex to the texture with that scale and offset (0, 0) in the
// sheet, by the texture's current data size.
void SetGUITextureMainTex(ShaderPropertySheet& sheet, Texture& texture);

// Draws the texture into the screen rectangle (pixels, y down: the top edge
// takes the source rect's first row) with the current matrices and target:
// a plain quad (4 vertices, 6 indices) without borders, else the 16-vertex
// grid whose border cells keep their texel size. The material's _MainTex
// becomes the texture; without a material the built-in one draws. A null
// texture logs "DrawGUITexture: texture is null" and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder,
                    int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color,
                    Material* material);
// One quad through passes [firstPass, firstPass + passCount) of the
// material with the current matrices and target: corners (x0, y0) to
// (x1, y1) at depth z, texture coordinates (u0, v0) at (x0, y0) to (u1, v1)
// at (x1, y1), white. With a texture, the material's _MainTex is that
// texture while the passes draw and is put back after.
void DrawQuadWithMaterialPasses(float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1,
                                float v1, Texture* texture, Material& material, int firstPass, int passCount);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);
void DrawGUITextureBordered(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, Material* material);
