#pragma once

// TextLayout: one string laid out into glyph quads.
//
// Reads rich-text markup, asks the font for every glyph it will draw (one
// request before placing anything), places one quad of four vertices per
// UTF-16 code unit, breaks lines at newlines and, with a wrap width, after
// spaces and tabs (inside a word when one word fills the line), aligns each
// line around x = 0, and stops at a height limit. Works in a y-down space
// where y = 0 is the top of the first line. A layout lives for one request:
// construct, Prepare, Run once, read the results. Main thread only.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Text/FormatStack.h"

namespace TextRenderingPrivate
{
class Font;

// The 60-byte vertex of UI meshes. Layout writes position, colour and uv0.
struct UIVertex
{
    float position[3];
    float normal[3];
    uint32_t color;  // bytes r, g, b, a from the low byte up
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes");

// The vertex every output slot starts as: at the origin, facing -z, white.
UIVertex DefaultTextVertex();

struct UICharInfo
{
    float cursorPos[2];
    float charWidth;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};

struct TextLayoutSettings
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0;           // 0: the font's size
    float sizeRatio = 1.0f;     // the stored size is round(size x ratio)
    float scale = 1.0f;         // multiplies markup sizes
    float wrapWidth = 0.0f;     // 0 or less: no wrapping
    float heightLimit = 3.402823466e+38f;
    bool richText = true;
    bool pixelCorrect = true;
    float pixelScale = 1.0f;
    int32_t style = 0;
    int32_t tabSize = 4;        // in space advances
    float lineSpacing = 1.0f;
    int32_t alignment = 0;      // 0 left, 1 centre, 2 right
    bool keepOverflow = false;
    bool alignByGeometry = false;
};

class TextLayout
{
public:
    enum : int32_t
    {
        kMaxMaterials = 8,
        kMaxCharacters = 16382,
    };

    // `vertices` (vertexCount of them) receives the quads; its size bounds
    // the characters laid out.
    TextLayout(Font& font, const TextLayoutSettings& settings, UIVertex* vertices, int32_t vertexCount);

    // Markup, markup sizes and materials, the glyph requests, the tab width
    // and the character limit.
    void Prepare();
    // Lays out characters 0 ... n (the last a virtual newline); the fits
    // flag: false when a word or a line did not fit.
    bool Run();
    // x, y, width, height of the laid-out block in layout space.
    Rectf GetBlockRect() const;

    int32_t GetCharacterLimit() const { return m_Limit; }
    int32_t GetStoredSize() const { return m_StoredSize; }
    // Vertices written (4 per laid-out slot).
    int32_t GetVertexCount() const { return m_WriteCount; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const std::vector<uint16_t>& GetIndices(int material) const { return m_Indices[material]; }
    const std::vector<FormatChange>& GetMarkup() const { return m_Markup; }
    // Per character (n + 1 slots, fewer after a height cut).
    const std::vector<float>& GetCursorX() const { return m_CursorX; }
    const std::vector<float>& GetCursorY() const { return m_CursorY; }
    const std::vector<float>& GetAdvances() const { return m_Advance; }
    const std::vector<float>& GetSizes() const { return m_Size; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    float GetWidestLine() const { return m_WidestLine; }

private:
    float Snap(float value) const;
    float ScaledMetric(float metric, float size) const;
    bool ApplyMarkupAt(int32_t& i);
    bool EmitGlyph(uint16_t c, int32_t i);
    void EmitSpace(int32_t i);
    bool EmitTab(int32_t i);
    bool EmitNewline(int32_t i);
    bool WrapLine(int32_t i);
    void AlignLine(int32_t first, int32_t last, int32_t end);
    bool FinishLine(int32_t first, int32_t end, float& outAdvance);
    // Word start, wrapping and the pen after a placed quad of `advance`.
    bool PlaceAdvance(int32_t i, float advance);
    void WriteQuad(int32_t i, const float (*positions)[2], const float (*uvs)[2], uint32_t color);
    void WriteEmptyQuad(int32_t i, float x, float y);
    void AppendIndices(int32_t i, int32_t material);
    void MoveSlots(int32_t first, int32_t last, float dx, float dy);

    Font& m_Font;
    TextLayoutSettings m_Settings;
    UIVertex* m_Vertices;
    int32_t m_VertexCapacity;
    int32_t m_StoredSize;

    std::vector<FormatChange> m_Markup;
    FormatStack m_Stack;
    int32_t m_MaterialCount = 1;
    std::vector<uint16_t> m_Indices[kMaxMaterials];
    int32_t m_TabWidth = 0;
    int32_t m_Limit = -1;
    bool m_Prepared = false;

    std::vector<float> m_CursorX;
    std::vector<float> m_CursorY;
    std::vector<float> m_Advance;
    std::vector<float> m_Size;
    std::vector<UILineInfo> m_Lines;
    int32_t m_WriteCount = 0;

    size_t m_MarkupIndex = 0;
    int32_t m_Previous = -1;
    int32_t m_LineStart = 0;
    int32_t m_WordStart = 0;
    float m_WordStartX = 0.0f;
    int32_t m_LastWordEnd = 0;
    int32_t m_SpaceRun = 0;
    float m_PenX = 0.0f;
    float m_PenY = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WidestLine = 0.0f;
    float m_SmallestTop = 3.402823466e+38f;
    float m_LargestBottom = 0.0f;
    float m_PreviousDescent = 0.0f;
    bool m_FirstLine = true;
    bool m_Fits = true;
    // Texture size for the half-texel growth (0: none).
    float m_TextureWidth = 0.0f;
    float m_TextureHeight = 0.0f;
};
}  // namespace TextRenderingPrivate
