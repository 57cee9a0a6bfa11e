#pragma once

// GUIText (class 132): the GUI element that draws a string in screen space
// on every camera with a GUI layer. Its Transform's world x and y are a
// viewport position; the text is laid out without wrapping through the text
// module's generator cache and the cached mesh is drawn with the element's
// material (or its font's, or the built-in font's).
//
// Stored fields after the behaviour part (class version 3): "m_Text" (meta
// flag 0x800), "m_Anchor" and "m_Alignment" (SInt16, 0x800), "m_PixelOffset"
// (Vector2f, 0x200000), "m_LineSpacing", "m_TabSize", "m_Font",
// "m_Material", "m_FontSize", "m_FontStyle", "m_Color" (a ColorRGBA whose
// bytes stay r, g, b, a in every byte order), "m_PixelCorrect",
// "m_RichText".
//
// Pixel correct, the block's anchor corner sits on the whole pixel nearest
// the transform's viewport point plus the pixel offset, one layout unit per
// pixel. Otherwise one layout unit is scale x the font's pixel scale x 0.05
// of the viewport. Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Camera/GUIElement.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"

class Material;

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    QUARN_DECLARE_OBJECT_CLASS(GUIText, GUIElement, CLASS_GUIText)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);
    ~GUIText() override;

    // Anchor 0, alignment 0, pixel correct, line spacing 1, tab size 4,
    // pixel offset (0, 0).
    void Reset() override;

    // Nothing without text, font or material, or when the layout has no
    // vertices; the device's matrices are restored afterwards.
    void RenderGUIElement(const Rectf& cameraRect) override;
    // In screen pixels (the camera rect is not used); empty without text or
    // font.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The material the text draws with (its own, its font's or the built-in
    // font's), or null.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    // The font the text lays out with (its own or the built-in font), or null.
    Font* GetFont() const;
    void SetFont(Font* font);

    void SetText(const std::string& text) { m_Text = text; }
    const std::string& GetText() const { return m_Text; }
    void SetAnchor(int32_t anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAlignment(int32_t alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    int32_t GetAlignment() const { return m_Alignment; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    float GetTabSize() const { return m_TabSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetPixelCorrect(bool value) { m_PixelCorrect = value; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetRichText(bool value) { m_RichText = value; }
    bool GetRichText() const { return m_RichText; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }

    static void RegisterClass();

private:
    // The cached layout of the text, its draw font and material, and the
    // anchor offset of its block; null when nothing can be laid out.
    TextMeshGenerator* RequestGenerator(Font*& outFont, Material*& outMaterial, Vector2f& outOffset) const;

    std::string m_Text;
    int16_t m_Anchor;
    int16_t m_Alignment;
    Vector2f m_PixelOffset;
    float m_LineSpacing;
    float m_TabSize;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_PixelCorrect;
    bool m_RichText;
};
}  // namespace TextRenderingPrivate
