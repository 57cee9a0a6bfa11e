#pragma once

// TextGenerator: the native side of the script-visible text generator. It
// lays a UTF-8 string out with TextLayout inside extents, searches the
// largest size that fits when best fit is on (a bisection over integer
// sizes, one full layout per probe), anchors the block inside the extents
// around a pivot, and flips y so that the results are y-up: UI vertices,
// per-character cursor positions and widths, and per-line records. Main
// thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRenderingPrivate
{
class Font;

struct TextGenerationSettings
{
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t fontSize = 0;  // 0: the font's size (dynamic fonts)
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t style = 0;
    bool richText = true;
    bool bestFit = false;
    int32_t bestFitMinSize = 10;
    int32_t bestFitMaxSize = 40;
    int32_t verticalOverflow = 0;    // 1: lines past the height are kept
    int32_t horizontalOverflow = 0;  // 1: no wrapping
    bool generateOutOfBounds = false;  // extents of an overflowing axis from the text
    int32_t anchor = 0;                // 0-8: upper/middle/lower x left/centre/right
    Vector2f extents{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    bool keepOverflow = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
public:
    // Lays the text out; without a font only clears the valid flag.
    void Populate(const std::string& utf8, Font* font, const TextGenerationSettings& settings);

    bool IsValid() const { return m_Valid; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsed; }
    const Rectf& GetRectExtents() const { return m_RectExtents; }
    const Vector2f& GetExtentsUsed() const { return m_ExtentsUsed; }
    const std::vector<UIVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<UICharInfo>& GetCharacters() const { return m_Characters; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    // The fits flag of the layout that was kept.
    bool GetFits() const { return m_Fits; }

    // The anchor's offset of a block rectangle inside extents with a pivot,
    // each coordinate rounded with floor(v + 0.5).
    static Vector2f ComputeAnchorOffset(int32_t anchor, const Vector2f& extents, const Vector2f& pivot,
                                        const Rectf& rect);

private:
    std::vector<UIVertex> m_Vertices;
    std::vector<UICharInfo> m_Characters;
    std::vector<UILineInfo> m_Lines;
    Rectf m_RectExtents{0, 0, 0, 0};
    Vector2f m_ExtentsUsed;
    int32_t m_FontSizeUsed = 0;
    bool m_Valid = false;
    bool m_Fits = false;
};
}  // namespace TextRenderingPrivate
