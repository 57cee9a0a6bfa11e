/*
 * Places UTF-16 text as one quad per character, y down, in a vertex buffer that the caller owns.
 * Prepare parses markup, requests glyphs and sizes the per-character arrays; Run then walks the
 * text, writing at the pen and wrapping or closing lines. A line is written at the previous line's
 * baseline, and FinishLine moves it down once its largest size is known. Slot i means vertices i *
 * 4 to i * 4 + 3 plus entry i of the cursor, advance and size arrays. Prepare does not rewind the
 * pen, stack or lines, so one object serves one Run.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Textures/Texture.h"

namespace TextRenderingPrivate
{
namespace
{
const float kLargestFloat = std::numeric_limits<float>::max();

// Truncation toward zero that saturates at the 32-bit limits (NaN gives 0).
int32_t TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// round(size x ratio): add 0.5 and truncate; a negative value also takes
// 0.99999994 off first, so that it rounds down.
int32_t RoundStoredSize(float value)
{
    // TextGenerator passes trial / base as the ratio, so the product may miss a whole number by a
    // float error; rounding brings the trial size back.
    const float shifted = value + 0.5f;
    return TruncateToInt(shifted >= 0.0f ? shifted : shifted - 0.99999994f);
}

// Binary search, so the table has to be sorted by left and then right character. The result points
// into the table.
const KerningEntry* FindKerning(const KerningValues& values, uint16_t left, uint16_t right)
{
    auto it = std::lower_bound(values.begin(), values.end(), std::make_pair(left, right),
                               [](const KerningEntry& entry, const std::pair<uint16_t, uint16_t>& key) {
                                   if (entry.first.first != key.first)
                                       return entry.first.first < key.first;
                                   return entry.first.second < key.second;
                               });
    // lower_bound gives the first entry not below the key, which may be a different pair.
    if (it == values.end() || it->first.first != left || it->first.second != right)
        return nullptr;
    return &*it;
}
}  // namespace

// WriteQuad sets position, colour and uv0 and nothing else, so normal and tangent in the output
// come from these defaults. The caller fills the buffer with them before a layout.
UIVertex DefaultTextVertex()
{
    UIVertex vertex{};
    vertex.normal[2] = -1.0f;
    vertex.color = 0xFFFFFFFFu;
    vertex.tangent[0] = 1.0f;
    vertex.tangent[3] = -1.0f;
    return vertex;
}

// Keeps references to the font and raw pointers to the text and vertices, so these have to outlive
// the layout. Bad input is reduced to something harmless to the loops: null text or a negative
// length becomes length 0, and a null buffer gets capacity 0.
TextLayout::TextLayout(Font& font, const TextLayoutSettings& settings, UIVertex* vertices, int32_t vertexCount)
    : m_Font(font), m_Settings(settings), m_Vertices(vertices), m_VertexCapacity(vertices != nullptr ? vertexCount : 0)
{
    if (m_Settings.text == nullptr || m_Settings.length < 0)
        m_Settings.length = 0;
    // Snap divides by this scale, so zero, negative, NaN and infinite values are replaced.
    if (!(m_Settings.pixelScale > 0.0f) || !std::isfinite(m_Settings.pixelScale))
        m_Settings.pixelScale = 1.0f;
    const int32_t base = m_Settings.size == 0 ? m_Font.m_FontSize : m_Settings.size;
    m_StoredSize = RoundStoredSize(static_cast<float>(base) * m_Settings.sizeRatio);
    m_Stack.Init(m_Settings.color, m_StoredSize, m_Settings.style);
}

// Rounds to the nearest 1 / pixelScale, halves upward: at scale 2, 3.3 becomes floor(7.1) / 2 =
// 3.5.
float TextLayout::Snap(float value) const
{
    if (!m_Settings.pixelCorrect)
        return value;
    const float s = m_Settings.pixelScale;
    return std::floor(value * s + 0.5f) / s;
}

// Converts a metric given at the font's own size: an ascent of 15 in a size 16 font is 30 at size
// 32. If either size is 0 the metric comes back unscaled.
float TextLayout::ScaledMetric(float metric, float size) const
{
    if (size != 0.0f && m_Font.m_FontSize != 0)
        return metric * std::min(size, static_cast<float>(Font::kMaxFontSize)) / static_cast<float>(m_Font.m_FontSize);
    return metric;
}

void TextLayout::Prepare()
{
    const TextLayoutSettings& s = m_Settings;
    m_Markup.clear();
    if (s.richText)
        ParseRichTextMarkup(s.text, s.length, m_Markup);
    m_MaterialCount = 1;
    for (FormatChange& change : m_Markup)
    {
        // Sizes in tags are multiplied by the scale and by the trial ratio, so tagged text shrinks
        // and grows with the rest during best fit. A tag size of 20 with scale 2 and ratio 0.5
        // stays 20.
        if ((change.flags & kFormatSize) != 0)
        {
            change.size = change.size != 0
                              ? TruncateToInt(static_cast<double>(change.size) * s.scale * s.sizeRatio)
                              : TruncateToInt(static_cast<double>(m_StoredSize) * s.scale);
        }
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            // The unsigned comparison also catches negative indices; both kinds fall back to
            // material 0.
            if (static_cast<uint32_t>(change.material) >= static_cast<uint32_t>(kMaxMaterials))
            {
                LogFormat(kLogModeWarning, 0, "Only %d materials are allowed per TextMesh.", int(kMaxMaterials));
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }

    {
        // The earlier state is put back rather than cleared, so a caller that had already blocked
        // destruction keeps it blocked.
        const bool wasBlocked = IsImmediateDestroyBlocked();
        SetImmediateDestroyBlocked(true);
        // The space is requested by itself because its advance sets the tab width below, even for
        // text without spaces.
        const uint16_t space = ' ';
        m_Font.RequestCharacters(&space, 1, m_StoredSize, s.style, nullptr, 0, s.pixelScale);
        m_Font.RequestCharacters(s.text, s.length, m_StoredSize, s.style, m_Markup.data(),
                                 static_cast<int>(m_Markup.size()), s.pixelScale);
        SetImmediateDestroyBlocked(wasBlocked);
    }

    float spaceAdvance = m_Font.GetGlyphAdvance(' ', m_StoredSize, s.style, s.pixelScale);
    if (spaceAdvance == 0.0f)
        spaceAdvance = 4.0f;
    m_TabWidth = TruncateToInt(static_cast<double>(s.tabSize) * spaceAdvance);

    // m_Limit is the slot of the closing newline that Run adds. With -1 there is no slot at all,
    // and Run does nothing.
    if (m_VertexCapacity < 4)
    {
        m_Limit = -1;
    }
    else
    {
        m_Limit = std::min((m_VertexCapacity - 4) / 4, s.length);
        // AppendIndices stores 16-bit vertex indices. A limit of 16383 would need 16383 * 4 + 4 =
        // 65536 vertices and is already cut.
        if (static_cast<int64_t>(m_Limit) * 4 + 4 >= 65536)
        {
            LogFormat(kLogModeError, 0, "String too long for TextMeshGenerator. Cutting off characters.");
            m_Limit = kMaxCharacters;
        }
    }
    const size_t slots = static_cast<size_t>(m_Limit + 1);
    m_CursorX.assign(slots, 0.0f);
    m_CursorY.assign(slots, 0.0f);
    m_Advance.assign(slots, 0.0f);
    m_Size.assign(slots, 0.0f);
    m_WriteCount = 0;
    m_Fits = true;

    m_TextureWidth = m_TextureHeight = 0.0f;
    // With padding the texture size stays 0, which makes EmitGlyph skip its half-texel border.
    if (m_Font.m_CharacterPadding == 0)
    {
        if (Texture* texture = PPtr<Texture>::FromInstanceID(m_Font.ResolveTexture()).Dereference())
        {
            m_TextureWidth = static_cast<float>(texture->GetWidth());
            m_TextureHeight = static_cast<float>(texture->GetHeight());
        }
    }
    m_Prepared = true;
}

// Corners run top left, top right, bottom right, bottom left; AlignLine relies on corner 1 being
// on the right. The slot must lie within 0 to m_Limit.
void TextLayout::WriteQuad(int32_t i, const float (*positions)[2], const float (*uvs)[2], uint32_t color)
{
    UIVertex* quad = m_Vertices + static_cast<size_t>(i) * 4;
    for (int k = 0; k < 4; ++k)
    {
        quad[k].position[0] = positions[k][0];
        quad[k].position[1] = positions[k][1];
        quad[k].position[2] = 0.0f;
        quad[k].color = color;
        quad[k].uv0[0] = uvs != nullptr ? uvs[k][0] : 0.0f;
        quad[k].uv0[1] = uvs != nullptr ? uvs[k][1] : 0.0f;
    }
    m_WriteCount = std::max(m_WriteCount, (i + 1) * 4);
}

// Keeps the rule of one quad per character for characters that draw nothing. No indices are added,
// so no triangle uses it.
void TextLayout::WriteEmptyQuad(int32_t i, float x, float y)
{
    const float positions[4][2] = {{x, y}, {x, y}, {x, y}, {x, y}};
    WriteQuad(i, positions, nullptr, m_Stack.Top().color);
}

void TextLayout::AppendIndices(int32_t i, int32_t material)
{
    // Slot 3 gives the triangles 13, 14, 12 and 14, 15, 12. A material out of range goes to list
    // 0.
    std::vector<uint16_t>& list = m_Indices[material >= 0 && material < kMaxMaterials ? material : 0];
    const uint16_t base = static_cast<uint16_t>(i * 4);
    const uint16_t indices[6] = {static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                 static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base};
    list.insert(list.end(), indices, indices + 6);
}

// Both ends are inclusive, and a range with last below first moves nothing. Vertices and cursors
// move together; advances are widths and stay as they are.
void TextLayout::MoveSlots(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t k = first; k <= last && k <= m_Limit; ++k)
    {
        UIVertex* quad = m_Vertices + static_cast<size_t>(k) * 4;
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position[0] += dx;
            quad[v].position[1] += dy;
        }
        m_CursorX[k] += dx;
        m_CursorY[k] += dy;
    }
}

bool TextLayout::Run()
{
    if (!m_Prepared)
        Prepare();
    for (int32_t i = 0; i <= m_Limit; ++i)
    {
        if (!ApplyMarkupAt(i))
            return false;
        if (i > m_Limit)
            break;
        // The added newline closes the last line through the same path as a real one, so empty
        // text also gets a line.
        const uint16_t c = i == m_Limit ? uint16_t('\n') : m_Settings.text[i];
        const float topSize = static_cast<float>(m_Stack.Top().size);
        m_CursorX[i] = m_PenX;
        // Cursors mark the top of the character, one ascent above the baseline.
        m_CursorY[i] = m_PenY - Snap(ScaledMetric(m_Font.m_Ascent, topSize));
        if (c == '\t')
        {
            if (!EmitTab(i))
                return false;
        }
        else if (c == ' ')
        {
            EmitSpace(i);
        }
        else if (c == '\n')
        {
            if (!EmitNewline(i) && !m_Settings.keepOverflow)
                return false;
        }
        else if (!EmitGlyph(c, i))
        {
            return false;
        }
    }
    return m_Fits;
}

// Applies the changes that start at or before i and steps i past their tags. Tag characters keep
// their slots, so character indices still match the source text: a 3-character tag at 4 fills
// slots 4 to 6 and leaves i at 7.
bool TextLayout::ApplyMarkupAt(int32_t& i)
{
    while (m_MarkupIndex < m_Markup.size() && m_Markup[m_MarkupIndex].position <= i)
    {
        const FormatChange& change = m_Markup[m_MarkupIndex++];
        m_Stack.Apply(change);
        if ((change.flags & kFormatQuad) != 0 && (change.flags & kFormatClosing) == 0 && i < m_Limit)
        {
            const FormatEntry& top = m_Stack.Top();
            float size = Snap(static_cast<float>(top.size));
            if (size == 0.0f)
                size = m_Font.m_FontSize != 0 ? static_cast<float>(m_Font.m_FontSize) : Snap(m_Font.m_Ascent);
            // The width follows the aspect of the uv rectangle: size 20 with a uv area 0.5 wide
            // and 0.25 high gives 40.
            const float width = Snap(size * change.quadWidth / change.quadHeight);
            const float x = change.quadX, y = change.quadY, w = change.quadWidth, h = change.quadHeight;
            const float positions[4][2] = {{m_PenX, m_PenY - size},
                                           {m_PenX + width, m_PenY - size},
                                           {m_PenX + width, m_PenY},
                                           {m_PenX, m_PenY}};
            const float uvs[4][2] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
            WriteQuad(i, positions, uvs, top.color);
            AppendIndices(i, top.material);
            m_CursorX[i] = m_PenX;
            m_CursorY[i] = m_PenY;
            m_Advance[i] = width;
            m_Size[i] = size;
            if (!PlaceAdvance(i, width))
                return false;
            // Stops the next glyph from being kerned against the character before the quad.
            m_Previous = 0;
            ++i;
        }
        const int64_t tagEnd = static_cast<int64_t>(change.position) + change.length;
        while (i < tagEnd && i < m_Limit)
        {
            WriteEmptyQuad(i, m_PenX, m_PenY);
            m_CursorX[i] = m_PenX;
            m_CursorY[i] = m_PenY;
            m_Advance[i] = 0.0f;
            // Size 0 keeps tag characters from influencing the line height in FinishLine.
            m_Size[i] = 0.0f;
            ++i;
        }
    }
    if (i <= m_Limit)
        m_Size[i] = static_cast<float>(m_Stack.Top().size);
    return true;
}

// Moves the pen past slot i, wrapping first if the character would cross the limit. The slot has
// to be written before this call, because WrapLine may move it to the next line.
bool TextLayout::PlaceAdvance(int32_t i, float advance)
{
    // The first character after spaces or a tab starts a new word, and this position is where a
    // later wrap will break.
    if (m_SpaceRun > 0)
    {
        m_SpaceRun = 0;
        m_WordStart = i;
        m_WordStartX = m_PenX;
    }
    if (m_Settings.wrapWidth > 0.0f && m_PenX + advance > m_Settings.wrapWidth)
    {
        if (!WrapLine(i))
            return false;
    }
    m_WordWidth += advance;
    m_PenX += advance;
    m_LineWidth += advance;
    return true;
}

bool TextLayout::EmitGlyph(uint16_t c, int32_t i)
{
    const FormatEntry& top = m_Stack.Top();
    const float s = m_Settings.pixelScale;
    Rectf vert, uv;
    bool flipped = false;
    m_Font.FindGlyph(c, top.size, top.style, s, vert, uv, flipped);
    const float advance = Snap(m_Font.GetGlyphAdvance(c, top.size, top.style, s));
    m_Advance[i] = advance;
    // A glyph without width gets a box as wide as its advance, so alignment by geometry, which
    // reads vertices, still counts it.
    if (vert.width == 0.0f)
        vert = Rectf{vert.x, vert.y, advance, 0.0f};

    float left = vert.x;
    float right = vert.x + vert.width;
    float topEdge = -vert.y;
    float bottom = -(vert.y + vert.height);
    if (m_Settings.pixelCorrect)
    {
        left = Snap(vert.x);
        right = Snap(vert.x + vert.width);
        // Glyph rectangles are y-up: y = 10 with height -12 gives a top edge of -10 and a bottom
        // of 2.
        topEdge = Snap(-vert.y);
        bottom = std::floor(0.5f - (vert.y + vert.height) * s) / s;
    }

    // Kerning has to move the pen before the corners are computed. It is added to the line and
    // word widths too, so that wrapping stays consistent. A value of -2 at font size 16 becomes -4
    // at size 32.
    if (!m_Font.m_KerningValues.empty() && m_Previous != -1)
    {
        if (const KerningEntry* kerning =
                FindKerning(m_Font.m_KerningValues, static_cast<uint16_t>(m_Previous), c))
        {
            float value = kerning->second;
            if (m_StoredSize != 0)
                value *= (top.size != 0 && m_Font.m_FontSize != 0)
                             ? static_cast<float>(top.size) / static_cast<float>(m_Font.m_FontSize)
                             : 1.0f;
            value = Snap(value);
            m_PenX += value;
            m_LineWidth += value;
            m_WordWidth += value;
        }
    }

    if (m_TextureWidth > 0.0f && m_TextureHeight > 0.0f)
    {
        // Grows the quad by half a pixel per side and the uvs by half a texel, so edge filtering
        // is not clipped. On a 256 wide texture, texels 64 to 96 become 63.5 to 96.5. The signs
        // make mirrored uv rectangles grow outward as well.
        const float half = 0.5f / s;
        left -= half;
        topEdge -= half;
        right += half;
        bottom += half;
        const float sx = uv.width < 0.0f ? -1.0f : 1.0f;
        const float sy = uv.height < 0.0f ? -1.0f : 1.0f;
        uv.x -= sx / (2.0f * m_TextureWidth);
        uv.width += sx / m_TextureWidth;
        uv.y -= sy / (2.0f * m_TextureHeight);
        uv.height += sy / m_TextureHeight;
    }

    const float positions[4][2] = {{left + m_PenX, topEdge + m_PenY},
                                   {right + m_PenX, topEdge + m_PenY},
                                   {right + m_PenX, bottom + m_PenY},
                                   {left + m_PenX, bottom + m_PenY}};
    float uvs[4][2] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
    // Swapping the uvs of corners 0 and 2 mirrors the picture about the other diagonal, for glyphs
    // stored turned in the texture.
    if (flipped)
    {
        uvs[0][0] = uv.x + uv.width;
        uvs[0][1] = uv.y;
        uvs[2][0] = uv.x;
        uvs[2][1] = uv.y + uv.height;
    }
    WriteQuad(i, positions, uvs, top.color);
    AppendIndices(i, top.material);

    if (!PlaceAdvance(i, advance))
        return false;
    m_Previous = c;
    return true;
}

// Does not test the wrap width, so spaces may hang past the limit. The quad has width but no
// height.
void TextLayout::EmitSpace(int32_t i)
{
    const FormatEntry& top = m_Stack.Top();
    const float advance = Snap(m_Font.GetGlyphAdvance(' ', top.size, top.style, m_Settings.pixelScale));
    const float positions[4][2] = {
        {m_PenX, m_PenY}, {m_PenX + advance, m_PenY}, {m_PenX + advance, m_PenY}, {m_PenX, m_PenY}};
    WriteQuad(i, positions, nullptr, top.color);
    m_Advance[i] = advance;
    // Only the first space of a run marks the word's end, so a wrapped line is aligned without its
    // trailing spaces.
    if (m_SpaceRun++ == 0)
        m_LastWordEnd = i - 1;
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_PenX += advance;
}

bool TextLayout::EmitTab(int32_t i)
{
    if (m_SpaceRun++ == 0)
        m_LastWordEnd = i;
    // A tab width of 0 stops where the pen is.
    double stop = m_PenX;
    // Takes the next stop strictly after the pen: with a tab width of 16, pens at 16 and 20 both
    // go to 32.
    if (m_TabWidth != 0)
        stop = (std::floor(static_cast<double>(m_PenX) / m_TabWidth) + 1.0) * m_TabWidth;
    const float snapped = Snap(static_cast<float>(stop));
    m_Advance[i] = snapped - m_PenX;
    m_PenX = m_LineWidth = snapped;
    WriteEmptyQuad(i, snapped, m_PenY);
    m_WordWidth = 0.0f;
    if (m_Settings.wrapWidth > 0.0f && static_cast<float>(stop) > m_Settings.wrapWidth)
        return WrapLine(i);
    return true;
}

bool TextLayout::EmitNewline(int32_t i)
{
    WriteEmptyQuad(i, m_PenX, m_PenY);
    m_Advance[i] = 0.0f;
    // An empty line has last below first and is not moved, so its newline stays at x = 0, the
    // alignment point.
    AlignLine(m_LineStart, i - 1, i);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, i + 1, advance))
        return false;
    m_PenX = m_LineWidth = 0.0f;
    m_SpaceRun = 0;
    m_LineStart = m_WordStart = m_LastWordEnd = i + 1;
    return true;
}

// Ends the line before the current word and carries that word, up to slot i, to the next line.
// With a limit of 50 and characters 10 wide, "aaa bbb" overflows at slot 5: slots 0 to 3 are
// finished, slots 4 and 5 shift left by 40, and the pen goes from 50 to 10.
bool TextLayout::WrapLine(int32_t i)
{
    if (m_WordStart == m_LineStart)
    {
        // One word fills the line: it breaks before this character.
        m_WordStart = i;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        m_LastWordEnd = i - 1;
        // Breaking inside a word counts as not fitting, which makes best fit try a smaller size.
        m_Fits = false;
    }
    AlignLine(m_LineStart, m_LastWordEnd, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    float advance = 0.0f;
    if (!FinishLine(m_LineStart, m_WordStart, advance))
        return false;
    // FinishLine moved the slots before the word; the word itself still has to come down by the
    // same advance.
    MoveSlots(m_WordStart, i, -m_WordStartX, advance);
    m_PenX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastWordEnd = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Measures from first to last but moves up to end, so trailing spaces follow without counting. The
// line's left edge, centre or right edge lands on x = 0: a centred line from 0 to 75 at pixel
// scale 1 shifts by -38.
void TextLayout::AlignLine(int32_t first, int32_t last, int32_t end)
{
    const int32_t alignment = m_Settings.alignment;
    if (last < first || alignment < 0 || alignment > 2)
        return;
    float left = m_CursorX[first];
    float right = m_CursorX[last] + m_Advance[last];
    if (m_Settings.alignByGeometry)
    {
        left = m_Vertices[static_cast<size_t>(first) * 4].position[0];
        right = m_Vertices[static_cast<size_t>(last) * 4 + 1].position[0];
    }
    float offset = 0.0f;
    if (alignment == 0)
        offset = -Snap(left);
    else if (alignment == 1)
        offset = -Snap((left + right) / 2.0f);
    else
        offset = -Snap(right);
    MoveSlots(first, end, offset, 0.0f);
}

// Sets the line's baseline from its largest character, moves its slots there and records it.
// Returns false when the line is cut at the height limit, and callers must then stop, since the
// arrays have shrunk.
bool TextLayout::FinishLine(int32_t first, int32_t end, float& outAdvance)
{
    float largest = 0.0f;
    for (int32_t k = first; k < end && k <= m_Limit; ++k)
        largest = std::max(largest, m_Size[k]);
    const float m = static_cast<float>(TruncateToInt(largest));
    const float A = Snap(ScaledMetric(m_Font.m_Ascent, m));
    const float D = Snap(ScaledMetric(m_Font.m_Descent, m));
    const float L = Snap(ScaledMetric(m_Font.m_LineSpacing, m));
    // The first line moves down by its ascent, so the block starts at y = 0. Later lines add the
    // gap, their ascent and the previous descent. With A 15, D -4 and L 20, a previous descent of
    // -4 gives 20 and one of -8 gives 24, leaving room below a larger line.
    const float advance =
        m_Lines.empty() ? A : Snap(m_Settings.lineSpacing * (L - (A - D) + (A - m_PreviousDescent)));
    outAdvance = advance;
    MoveSlots(first, end - 1, 0.0f, advance);
    m_PenY += advance;

    // D is negative below the baseline, so this compares the bottom of the line. With keepOverflow
    // the line is kept but still reported as not fitting.
    if (m_PenY - D > m_Settings.heightLimit)
    {
        m_Fits = false;
        if (!m_Settings.keepOverflow)
        {
            // The output ends with the quad of the cut line's first character.
            m_WriteCount = (first + 1) * 4;
            m_CursorX.resize(static_cast<size_t>(first));
            m_CursorY.resize(static_cast<size_t>(first));
            m_Advance.resize(static_cast<size_t>(first));
            m_Size.resize(static_cast<size_t>(first));
            m_Limit = first - 1;
            return false;
        }
    }

    if (m_Settings.alignByGeometry)
    {
        // Must come after the slots have moved, because it reads final vertex heights instead of
        // font metrics.
        for (int32_t k = first; k < end && k <= m_Limit; ++k)
        {
            for (int v = 0; v < 4; ++v)
            {
                const float y = m_Vertices[static_cast<size_t>(k) * 4 + v].position[1];
                m_SmallestTop = std::min(m_SmallestTop, y);
                m_LargestBottom = std::max(m_LargestBottom, y);
            }
        }
    }
    else
    {
        m_SmallestTop = std::min(m_SmallestTop, m_PenY - A);
        m_LargestBottom = std::max(m_LargestBottom, m_PenY - D);
    }

    m_PreviousDescent = D;
    UILineInfo line;
    line.startCharIdx = first;
    line.height = TruncateToInt(ScaledMetric(m_Font.m_LineSpacing, m));
    line.topY = m_PenY - A;
    m_Lines.push_back(line);
    return true;
}

// The x origin matches AlignLine: a centred block 75 wide at pixel scale 1 starts at -38, a
// right-aligned one at -75. Height runs from the smallest top to the largest bottom, y down. An
// unknown alignment leaves x and width at 0.
Rectf TextLayout::GetBlockRect() const
{
    Rectf rect{0, 0, 0, 0};
    rect.y = Snap(m_SmallestTop);
    rect.height = Snap(m_LargestBottom) - rect.y;
    const float width = Snap(m_WidestLine);
    switch (m_Settings.alignment)
    {
        case 0:
            rect.width = width;
            break;
        case 1:
            rect.width = width;
            rect.x = -Snap(width * 0.5f);
            break;
        case 2:
            rect.width = width;
            rect.x = -width;
            break;
        default:
            break;
    }
    return rect;
}
}  // namespace TextRenderingPrivate
