/*
 * Turns the script's settings into TextLayout settings, runs the layout and stores its output with
 * y pointing up. Populate multiplies sizes and extents by the scale factor, lends the storage of
 * m_Vertices to the layout, and repeats the layout for each size that best fit tries.
 * ComputeAnchorOffset then gives one offset, which has to be applied to vertices, cursors and
 * lines alike or they drift apart. The valid flag drops first and rises last.
 */
#include "Runtime/Text/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
// Truncation, subtracting 0.99999994 first for negative values; saturating.
int32_t FloorSize(float value)
{
    if (!(value == value))
        return 0;
    // For -2.5 this gives about -3.5, which truncates to -3; a plain cast would give -2.
    const float v = value < 0.0f ? value - 0.99999994f : value;
    // As a float this constant is 2147483648, so a value that passes below it fits the cast.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}
}  // namespace

// Works in the layout's y-down space, before Populate flips y. rect.x is not read, because the
// layout has already put the left edge, centre or right edge of its lines at x = 0. With anchor 4,
// extents 200 x 100, pivot (0.5, 0.5) and a block 20 high at y = 0, ox is 100 - 100 = 0 and oy is
// 40 - 50 = -10, so after the flip the block runs from +10 to -10. An anchor outside 0-8 leaves
// just the pivot term.
Vector2f TextGenerator::ComputeAnchorOffset(int32_t anchor, const Vector2f& extents, const Vector2f& pivot,
                                            const Rectf& rect)
{
    float ox = 0.0f;
    float oy = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3;
        const int row = anchor / 3;
        ox = column == 0 ? 0.0f : column == 1 ? extents.x * 0.5f : extents.x;
        if (row == 0)
            oy = -rect.y;
        else if (row == 1)
            oy = (extents.y - rect.height) * 0.5f - rect.y;
        else
            oy = extents.y - (rect.y + rect.height);
    }
    ox -= pivot.x * extents.x;
    // The pivot is measured from the bottom and layout y from the top, hence 1 - pivot.y.
    oy -= (1.0f - pivot.y) * extents.y;
    return Vector2f(RoundHalfUp(ox), RoundHalfUp(oy));
}

void TextGenerator::Populate(const std::string& utf8, Font* font, const TextGenerationSettings& settings)
{
    // On a null font the earlier vertices, characters and lines stay in place, so callers have to
    // check the flag.
    m_Valid = false;
    if (font == nullptr)
        return;

    const float largest = std::numeric_limits<float>::max();
    const float sf = settings.scaleFactor;
    // The small surplus keeps text that exactly fills the extents from wrapping through float
    // error. It also makes a zero extent a positive limit, which matters because TextLayout takes
    // a wrap width of 0 as no wrapping.
    const float wrapValue = settings.extents.x * sf + 0.0001f;
    const float heightValue = settings.extents.y * sf + 0.0001f;
    const float wrapWidth = settings.horizontalOverflow == 1 ? largest : wrapValue;
    const float heightLimit = settings.verticalOverflow == 1 ? largest : heightValue;

    int32_t fontSize = settings.fontSize;
    // A font that is not dynamic keeps 0 here, and TextLayout replaces a size of 0 with the font's
    // own.
    if (fontSize == 0)
        fontSize = font->IsDynamic() ? font->m_FontSize : 0;
    const int32_t size = std::min(FloorSize(static_cast<float>(fontSize) * sf), int32_t(Font::kMaxFontSize));
    int32_t minimum = std::min(FloorSize(static_cast<float>(settings.bestFitMinSize) * sf), int32_t(Font::kMaxFontSize));
    int32_t maximum =
        std::min(FloorSize(static_cast<float>(std::max(settings.bestFitMinSize, settings.bestFitMaxSize)) * sf),
                 int32_t(Font::kMaxFontSize));

    const bool bestFit = settings.bestFit && !(settings.verticalOverflow == 1 && settings.horizontalOverflow == 1);
    int32_t baseSize = size;
    if (bestFit)
        baseSize = size < minimum ? minimum : std::min(size, maximum);

    const int32_t alignment = settings.anchor >= 0 && settings.anchor <= 8 ? settings.anchor % 3 : 0;

    std::u16string text;
    // Text that fails to convert is laid out as empty, which still yields one line and valid
    // results.
    if (!ConvertUTF8toUTF16(utf8, text))
        text.clear();

    uint8_t colorBytes[4];
    ColorToPackedColor(settings.color, colorBytes);
    const uint32_t color = static_cast<uint32_t>(colorBytes[0]) | (static_cast<uint32_t>(colorBytes[1]) << 8) |
                           (static_cast<uint32_t>(colorBytes[2]) << 16) | (static_cast<uint32_t>(colorBytes[3]) << 24);

    TextLayoutSettings layoutSettings;
    layoutSettings.text = reinterpret_cast<const uint16_t*>(text.data());
    layoutSettings.length = static_cast<int32_t>(text.size());
    layoutSettings.color = color;
    layoutSettings.size = baseSize;
    layoutSettings.scale = sf;
    layoutSettings.wrapWidth = wrapWidth;
    layoutSettings.heightLimit = heightLimit;
    layoutSettings.richText = settings.richText;
    layoutSettings.pixelCorrect = true;
    layoutSettings.pixelScale = 1.0f;
    layoutSettings.style = settings.style;
    layoutSettings.tabSize = 4;
    layoutSettings.lineSpacing = settings.lineSpacing;
    layoutSettings.alignment = alignment;
    layoutSettings.keepOverflow = settings.keepOverflow;
    layoutSettings.alignByGeometry = settings.alignByGeometry;

    // UTF-16 never needs more units than UTF-8 has bytes, so four vertices per byte are enough.
    // The extra four hold the newline that the layout adds at the end.
    const size_t vertexSlots = utf8.size() * 4 + 4;
    int32_t trial = baseSize;
    std::unique_ptr<TextLayout> layout;
    bool fits = false;
    // Every pass lays out from scratch, because the layout writes into m_Vertices. With limits 10
    // to 40 and a start of 14, where sizes up to 21 fit, the trials are 14, 27, 20, 23, 21, 22 and
    // again 21. The range is narrowed before the next trial is chosen, so the layout kept at the
    // end is the one for the final size, even when no size fits.
    for (;;)
    {
        m_Vertices.assign(vertexSlots, DefaultTextVertex());
        layoutSettings.sizeRatio = baseSize != 0 ? static_cast<float>(trial) / static_cast<float>(baseSize) : 1.0f;
        layout = std::make_unique<TextLayout>(*font, layoutSettings, m_Vertices.data(),
                                              static_cast<int32_t>(std::min<size_t>(vertexSlots, INT32_MAX)));
        layout->Prepare();
        fits = layout->Run();
        if (!(bestFit && minimum < maximum))
            break;
        if (fits)
            minimum = trial;
        else
            maximum = trial - 1;
        // Rounding up makes the trial larger than the minimum while the range is open; rounding
        // down could retry the minimum forever.
        trial = static_cast<int32_t>((static_cast<int64_t>(minimum) + maximum + 1) / 2);
    }

    m_Fits = fits;
    m_FontSizeUsed = trial;
    m_RectExtents = layout->GetBlockRect();
    m_ExtentsUsed = Vector2f(wrapValue, heightValue);
    if (settings.generateOutOfBounds)
    {
        if (settings.horizontalOverflow == 1)
            m_ExtentsUsed.x = m_RectExtents.width;
        if (settings.verticalOverflow == 1)
            m_ExtentsUsed.y = m_RectExtents.height;
    }

    const Vector2f offset = ComputeAnchorOffset(settings.anchor, m_ExtentsUsed, settings.pivot, m_RectExtents);
    const int32_t written = layout->GetVertexCount();
    for (int32_t k = 0; k < written; ++k)
    {
        UIVertex& vertex = m_Vertices[static_cast<size_t>(k)];
        vertex.position[0] += offset.x;
        vertex.position[1] = -(vertex.position[1] + offset.y);
    }
    m_Vertices.resize(static_cast<size_t>(written));

    const std::vector<float>& cursorX = layout->GetCursorX();
    const std::vector<float>& cursorY = layout->GetCursorY();
    const std::vector<float>& advances = layout->GetAdvances();
    // When the layout cuts text at the height limit there are fewer entries here than quads in
    // m_Vertices.
    m_Characters.resize(cursorX.size());
    for (size_t k = 0; k < cursorX.size(); ++k)
    {
        m_Characters[k].cursorPos[0] = cursorX[k] + offset.x;
        m_Characters[k].cursorPos[1] = -(cursorY[k] + offset.y);
        m_Characters[k].charWidth = advances[k];
    }
    m_Lines = layout->GetLines();
    for (UILineInfo& line : m_Lines)
        line.topY = -(line.topY + offset.y);
    m_Valid = true;
}
}  // namespace TextRenderingPrivate
