#pragma once

// The text module: the engine-wide text interface (ITextRendering, published
// through SetITextRendering while the module runs) and its cache of laid-out
// text meshes.
//
// A TextMeshGenerator is one string laid out with one set of settings into a
// mesh (positions, colours, first texture coordinates; one sub-mesh per
// material of the layout) and its cursor positions, y down. GetGenerator
// searches the cache in order for a generator with the same font, anchor,
// alignment, wrap width, tab size, line spacing, text, size, pixel scale,
// style, rich-text and pixel-correct flags and colour (all four bytes), every
// float compared exactly; a hit is stamped with the frame count. Anchor 9
// matches any anchor and alignment and is stored as 0; alignment 3 is the
// anchor's column. Without a font the built-in "Arial.ttf" lays out (kept
// after the first look-up); with neither nothing is returned. A non-dynamic
// font lays out at size 0 and style 0 ("Font size and style overrides are
// only supported for dynamic fonts." when others were asked for).
//
// Once per frame (player-loop slot 48) generators not asked for during more
// than 5 frames are freed: one stamped in frame f is freed by the purge of
// frame f + 6. Clearing (fonts changed, scene clean-up, the device's first
// callback list, shut-down) takes every generator out of the cache at once;
// their meshes and memory are freed by the next purge, so a generator a
// caller holds stays valid until the frame ends. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Mesh;
struct StaticVertexFormatSlot;

namespace TextRenderingPrivate
{
class Font;

class TextMeshGenerator
{
public:
    TextMeshGenerator(const std::u16string& text, Font* font, int32_t anchor, int32_t alignment, float wrapWidth,
                      float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                      int32_t fontSize, float pixelScale, int32_t style);
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Lays the text out and builds the mesh (once, at creation).
    void Build();

    bool Matches(const std::u16string& text, InstanceID font, int32_t anchor, int32_t alignment, float wrapWidth,
                 float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                 int32_t fontSize, float pixelScale, int32_t style) const;

    // The block's anchor point inside a rectangle (x, y, width, height; y
    // down): column x from the rectangle's left, centre or right, row y from
    // its top, middle ((2 y + height - H) / 2) or bottom (y + height - H),
    // H the generator's height; (0, 0) for other anchors; whole pixels when
    // pixel correct.
    Vector2f GetAnchorPoint(const Rectf& rect) const;

    Mesh* GetMesh() const;
    InstanceID GetFontID() const { return m_Font; }
    const Rectf& GetRect() const { return m_Rect; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetStyle() const { return m_Style; }
    float GetLineSpacing() const { return m_LineSpacing; }
    const std::u16string& GetText() const { return m_Text; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    void SetLastUsedFrame(int32_t frame) { m_LastUsedFrame = frame; }

private:
    struct LayoutOutput;
    void BuildMesh(const LayoutOutput& output);

    PPtr<Mesh> m_Mesh;
    InstanceID m_Font;
    Rectf m_Rect;
    int32_t m_Anchor;
    bool m_PixelCorrect;
    float m_WrapWidth;
    int32_t m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int32_t m_FontSize;
    float m_PixelScale;
    int32_t m_Style;
    ColorRGBA32 m_Color;
    std::u16string m_Text;
    std::vector<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame;
};

// The vertex format text meshes draw with (position, colour, first texture
// coordinate); its format is null until graphics start.
StaticVertexFormatSlot& GetTextVertexFormat();
}  // namespace TextRenderingPrivate

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() {}
    // Null when neither the font nor the built-in font exists.
    virtual TextRenderingPrivate::TextMeshGenerator* GetGenerator(const std::u16string& text,
                                                                  TextRenderingPrivate::Font* font, int32_t anchor,
                                                                  int32_t alignment, bool richText,
                                                                  bool pixelCorrect, ColorRGBA32 color,
                                                                  int32_t fontSize, float wrapWidth, float tabSize,
                                                                  float lineSpacing, float pixelScale,
                                                                  int32_t style) = 0;
    // The cursor in front of character `index` (clamped to 0 ... length and
    // to the layout's character limit), placed by the anchor in the
    // rectangle.
    virtual Vector2f GetCursorPosition(TextRenderingPrivate::TextMeshGenerator& generator, const Rectf& rect,
                                       int32_t index) = 0;
    // The index of the character whose cursor is nearest the point on its
    // line.
    virtual int32_t GetCursorIndex(TextRenderingPrivate::TextMeshGenerator& generator, const Rectf& rect,
                                   const Vector2f& point) = 0;
    virtual void ClearGeneratorCache() = 0;
    // Font::CharacterIndexAtWidth (-1 on a missing glyph).
    virtual int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const std::u16string& text,
                                             int32_t size, int32_t style, float width) = 0;
};
}  // namespace TextRendering

namespace TextRenderingPrivate
{
class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    TextMeshGenerator* GetGenerator(const std::u16string& text, Font* font, int32_t anchor, int32_t alignment,
                                    bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                    float wrapWidth, float tabSize, float lineSpacing, float pixelScale,
                                    int32_t style) override;
    Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndex(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override;
    void ClearGeneratorCache() override;
    int32_t GetCharacterIndexAtWidth(Font& font, const std::u16string& text, int32_t size, int32_t style,
                                     float width) override;

    // Creates the module and publishes it, fills player-loop slot 48 and
    // registers the cache clears (scene clean-up, the device's first list)
    // and the font texture reset (the device's second list).
    static void Initialize();
    // Clears the cache, frees what it held, unpublishes the module and takes
    // its registrations out again.
    static void Shutdown();
};

// Puts Initialize and Shutdown into the engine's module start-up and
// clean-up lists (once).
void RegisterTextRenderingModule();

// The per-frame sweep (player-loop slot 48): frees the generators cleared
// since the last sweep and those unused for more than 5 frames.
void PurgeUnusedGenerators();
// The cache's clear without the module (the fonts-changed listener).
void ClearGeneratorCacheNow();

// The cache as it stands (tests and benchmarks).
const std::vector<TextMeshGenerator*>& GetGeneratorCacheForTests();
// Generators cleared and not yet freed.
size_t GetClearedGeneratorCountForTests();
}  // namespace TextRenderingPrivate
