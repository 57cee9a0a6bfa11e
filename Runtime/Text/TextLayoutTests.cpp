// Text layout and the text generator on a dynamic DejaVu Sans font of size
// 16: the expected positions are worked out from the font's own advances
// and metrics, the way the layout rules place them.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Text/RichTextMarkup.h"
#include "Runtime/Text/Testing/DynamicFontTestSupport.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"

using TextRenderingPrivate::FormatChange;
using TextRenderingPrivate::TextGenerationSettings;
using TextRenderingPrivate::TextGenerator;
using TextRenderingPrivate::TextLayout;
using TextRenderingPrivate::TextLayoutSettings;
using TextRenderingPrivate::UIVertex;

namespace
{
const uint32_t kWhite = 0xFFFFFFFFu;
// Red sits in the low byte and alpha in the high one, so opaque red is 0xFF0000FF and opaque green
// 0xFF00FF00.
const uint32_t kRed = 0xFF0000FFu;
const uint32_t kGreen = 0xFF00FF00u;

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3. The
// difference matters for the negative offsets compared below.
float SnapValue(float v)
{
    return std::floor(v + 0.5f);
}

// One layout with its vertices.
struct LaidOut
{
    // The layout holds a pointer to these characters. LaidOut is passed around by unique_ptr so
    // they stay put, since moving a short string can move characters stored inside the object.
    std::u16string text;
    std::vector<UIVertex> vertices;
    // Declared after the text and vertices it points to, so it is destroyed before them.
    std::unique_ptr<TextLayout> layout;
    bool fits = false;
};

// Makes a new font in SetUp for each test, so a test may add kerning or swap the font without
// affecting the next.
class Text_TextLayout : public fonttest::DynamicFontTest
{
protected:
    void SetUp() override
    {
        DynamicFontTest::SetUp();
        m_Font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    }

    std::unique_ptr<LaidOut> Lay(const std::u16string& text, TextLayoutSettings settings = TextLayoutSettings(),
                                 int vertexCount = -1)
    {
        auto out = std::make_unique<LaidOut>();
        out->text = text;
        // A negative vertexCount means room for the whole text plus the virtual newline: "ab" gets
        // 12 vertices. A test passes its own count to force a lower character limit.
        const int count = vertexCount >= 0 ? vertexCount : static_cast<int>(text.size()) * 4 + 4;
        // Eight more vertices are allocated than the layout is told about. They keep the default
        // value unless something writes past the given count, which a test can then detect.
        out->vertices.assign(static_cast<size_t>(count) + 8, TextRenderingPrivate::DefaultTextVertex());
        // Text and length given by the caller are replaced, and they point at the copy in out, not
        // at the argument.
        settings.text = reinterpret_cast<const uint16_t*>(out->text.data());
        settings.length = static_cast<int32_t>(out->text.size());
        out->layout = std::make_unique<TextLayout>(*m_Font, settings, out->vertices.data(), count);
        out->layout->Prepare();
        out->fits = out->layout->Run();
        return out;
    }

    // The glyph is requested first: the texture may not hold it yet.
    float Advance(char16_t c, int size = 16)
    {
        const uint16_t unit = c;
        m_Font->RequestCharacters(&unit, 1, size, 0, nullptr, 0, 1.0f);
        // Rounded per glyph before any adding up, so sums of advances are whole numbers and can be
        // compared exactly.
        return SnapValue(m_Font->GetGlyphAdvance(c, size, 0, 1.0f));
    }
    float Ascent(int size = 16) { return SnapValue(m_Font->m_Ascent * size / 16.0f); }
    // Measured upwards like the ascent and so negative below the baseline, which is why a line's
    // box is Ascent() - Descent() high.
    float Descent(int size = 16) { return SnapValue(m_Font->m_Descent * size / 16.0f); }
    float LineSpacing(int size = 16) { return SnapValue(m_Font->m_LineSpacing * size / 16.0f); }

    Font* m_Font = nullptr;
};
}  // namespace

// The virtual newline still takes a slot, so empty text yields four vertices, one cursor and one
// line.
TEST_F(Text_TextLayout, EmptyTextIsOneLineOfOneEmptyQuad)
{
    auto out = Lay(u"");
    EXPECT_TRUE(out->fits);
    EXPECT_EQ(out->layout->GetVertexCount(), 4);
    EXPECT_EQ(out->layout->GetCursorX().size(), 1u);
    ASSERT_EQ(out->layout->GetLines().size(), 1u);
    EXPECT_EQ(out->layout->GetLines()[0].startCharIdx, 0);
    EXPECT_EQ(out->layout->GetLines()[0].topY, 0.0f);
    // The line height is stored as an integer, so the expected value drops the fraction instead of
    // rounding.
    EXPECT_EQ(out->layout->GetLines()[0].height, static_cast<int>(m_Font->m_LineSpacing));
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(out->vertices[v].position[0], 0.0f);
        // The empty quad collapses to a point on the baseline, one ascent below the line's top.
        EXPECT_EQ(out->vertices[v].position[1], Ascent());
    }
    const Rectf rect = out->layout->GetBlockRect();
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 0.0f);
    EXPECT_EQ(rect.height, Ascent() - Descent());
}

TEST_F(Text_TextLayout, GlyphsFollowTheirAdvancesWithSixIndicesEach)
{
    auto out = Lay(u"ab");
    const float a = Advance('a');
    EXPECT_EQ(out->layout->GetCursorX()[0], 0.0f);
    EXPECT_EQ(out->layout->GetCursorX()[1], a);
    // Slot 2 is the virtual newline, whose cursor marks the end of the text.
    EXPECT_EQ(out->layout->GetCursorX()[2], a + Advance('b'));
    EXPECT_EQ(out->layout->GetCursorY()[0], 0.0f);  // top of the line after it moved down by the ascent
    // Slot i uses base 4i with the pattern 1, 2, 0, 2, 3, 0: 'b' has base 4 and gives 5, 6, 4, 6,
    // 7, 4. The newline's slot adds no indices.
    EXPECT_EQ(out->layout->GetIndices(0), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(m_Font->FindGlyph('b', 16, 0, 1.0f, vert, uv, flipped));
    EXPECT_EQ(out->vertices[4].position[0], a + SnapValue(vert.x));
    // The glyph rectangle has y pointing up and layout space has it pointing down, so the offset
    // is negated before rounding and added to the baseline.
    EXPECT_EQ(out->vertices[4].position[1], Ascent() + SnapValue(-vert.y));
    // The right edge is rounded as a sum, not as rounded x plus rounded width, which could differ
    // by one pixel.
    EXPECT_EQ(out->vertices[5].position[0], a + SnapValue(vert.x + vert.width));
    EXPECT_EQ(out->vertices[4].uv0[0], uv.x);
    EXPECT_EQ(out->vertices[4].uv0[1], uv.y + uv.height);
    EXPECT_EQ(out->vertices[6].uv0[1], uv.y);
    EXPECT_EQ(out->layout->GetWidestLine(), a + Advance('b'));
}

TEST_F(Text_TextLayout, MarkupThatDoesNotNestOrNamesXYWidthOrHeightIsPlainText)
{
    // markup is the number of format changes expected. One bad tag discards the whole set:
    // "<b>a</b><x>" gives 0, not 2. A lone <quad> counts 2, as it yields an opening and a closing
    // change.
    struct Case
    {
        const char16_t* text;
        size_t markup;
    } cases[] = {
        {u"<b>a</b>", 2}, {u"<b>a</i>", 0}, {u"<b>a</b><x>", 0}, {u"<i>a<height=3></i>", 0}, {u"<B>a</B>", 2},
        {u"<quad>", 2},   {u"<b>a", 0},
    };
    for (const Case& c : cases)
    {
        auto out = Lay(c.text);
        EXPECT_EQ(out->layout->GetMarkup().size(), c.markup) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (c.markup == 0)
            EXPECT_GT(out->layout->GetAdvances()[0], 0.0f);  // the '<' is drawn
    }
}

TEST_F(Text_TextLayout, ColoursQuotesAndBadValues)
{
    // The tag counts as markup even when its value is empty or unknown, and the text then stays
    // white. Names match in either case, and the short form #0f0 doubles its digits to 00ff00.
    struct Case
    {
        const char16_t* text;
        uint32_t color;
    } cases[] = {
        {u"<color=red>a</color>", kRed},
        {u"<color='#00ff00'>a</color>", kGreen},
        {u"<color=\"#0f0\">a</color>", kGreen},
        {u"<color=\"\">a</color>", kWhite},
        {u"<color=bogus>a</color>", kWhite},
        {u"<COLOR=Red>a</color>", kRed},
    };
    for (const Case& c : cases)
    {
        auto out = Lay(c.text);
        // The opening tag starts at slot 0, so its length is the slot of 'a': "<color=red>" has 11
        // characters, which puts the glyph's first vertex at 44.
        const int32_t slot = out->layout->GetMarkup().at(0).length;
        EXPECT_EQ(out->vertices[static_cast<size_t>(slot) * 4].color, c.color)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        // The tag's own characters are empty quads without advance.
        EXPECT_EQ(out->layout->GetAdvances()[0], 0.0f);
        EXPECT_EQ(out->layout->GetCursorX()[slot], 0.0f);
    }
}

TEST_F(Text_TextLayout, SizesScaleAndMaterialsAreLimitedToEight)
{
    TextLayoutSettings settings;
    settings.scale = 2.0f;
    // The markup size is multiplied by the scale: 10 x 2 = 20. "<size=10>" is nine characters
    // long, so 'a' is in slot 9.
    auto sized = Lay(u"<size=10>a</size>", settings);
    EXPECT_EQ(sized->layout->GetMarkup()[0].size, 20);
    EXPECT_EQ(sized->layout->GetSizes()[9], 20.0f);
    auto unsized = Lay(u"<size=x>a</size>", settings);
    EXPECT_EQ(unsized->layout->GetMarkup()[0].size, 32);  // 0: the stored size times the scale

    LogCapture log;
    // Index 9 is beyond the limit of eight: one error is logged and the material count stays at 1.
    auto many = Lay(u"<material=9>a</material>");
    EXPECT_EQ(log.Count("Only 8 materials are allowed per TextMesh."), 1);
    EXPECT_EQ(many->layout->GetMaterialCount(), 1);
    auto two = Lay(u"<material=2>a</material>b");
    // The count is the highest index used plus one, so material 2 gives 3 even though material 1
    // draws nothing.
    EXPECT_EQ(two->layout->GetMaterialCount(), 3);
    // "<material=2>" takes slots 0 to 11, so 'a' is slot 12 and its vertices start at 48. The 'b'
    // after the closing tag goes back to material 0.
    EXPECT_EQ(two->layout->GetIndices(2), (std::vector<uint16_t>{49, 50, 48, 50, 51, 48}));
    EXPECT_EQ(two->layout->GetIndices(0).size(), 6u);
    // Saturating sizes: no overflow, capped at 500 when requested.
    auto huge = Lay(u"<size=99999999999>a</size>");
    EXPECT_EQ(huge->layout->GetMarkup()[0].size, INT32_MAX);
}

TEST_F(Text_TextLayout, AQuadWithoutAttributesIsASquareOfTheCurrentSize)
{
    auto out = Lay(u"<quad>x");
    // The square stands on the baseline: its bottom is at A and its top 16 pixels higher, at A -
    // 16. Vertex 0 is the top left corner and vertex 2 the bottom right.
    const float A = Ascent();
    EXPECT_EQ(out->vertices[0].position[0], 0.0f);
    EXPECT_EQ(out->vertices[0].position[1], A - 16.0f);
    EXPECT_EQ(out->vertices[2].position[0], 16.0f);
    EXPECT_EQ(out->vertices[2].position[1], A);
    EXPECT_EQ(out->vertices[0].uv0[1], 1.0f);
    EXPECT_EQ(out->vertices[1].uv0[0], 1.0f);
    EXPECT_EQ(out->layout->GetAdvances()[0], 16.0f);
    // The first slot of the tag carries the quad and its advance. The other five characters of
    // "<quad>" become empty quads at the new pen position, so slots and characters stay in step.
    for (int k = 1; k < 6; ++k)
    {
        EXPECT_EQ(out->layout->GetAdvances()[k], 0.0f);
        EXPECT_EQ(out->vertices[static_cast<size_t>(k) * 4].position[0], 16.0f);
    }
    EXPECT_EQ(out->layout->GetCursorX()[6], 16.0f);

    // The width attribute works twice: it scales the advance (2 x 16 = 32) and spans the texture
    // rectangle, so u runs from 0.5 to 0.5 + 2 = 2.5.
    auto wide = Lay(u"<quad width=2 height=1 x=0.5>");
    EXPECT_EQ(wide->layout->GetAdvances()[0], 32.0f);
    EXPECT_EQ(wide->vertices[3].uv0[0], 0.5f);
    EXPECT_EQ(wide->vertices[1].uv0[0], 2.5f);
}

TEST_F(Text_TextLayout, AQuadAtTheCharacterLimitIsDropped)
{
    // Room for two characters: the quad tag would start at slot 2.
    auto out = Lay(u"ab<quad>", TextLayoutSettings(), 12);
    // Twelve vertices make three slots, and one is kept for the virtual newline, which leaves two
    // characters.
    EXPECT_EQ(out->layout->GetCharacterLimit(), 2);
    EXPECT_EQ(out->layout->GetVertexCount(), 12);
    // These are the eight spare vertices that Lay adds. Any write beyond the count given to the
    // layout would change their colour or position.
    for (size_t v = 12; v < out->vertices.size(); ++v)
    {
        EXPECT_EQ(out->vertices[v].color, kWhite);
        EXPECT_EQ(out->vertices[v].position[0], 0.0f);
    }
}

TEST_F(Text_TextLayout, ALongWordBreaksBeforeTheOverflowingCharacter)
{
    TextLayoutSettings settings;
    // Three letters fit with half a pixel to spare, so 'd' is the first character to overflow.
    settings.wrapWidth = Advance('a') + Advance('b') + Advance('c') + 0.5f;
    auto out = Lay(u"abcdef", settings);
    // Breaking inside a word counts as not fitting, even though the text carries on with the next
    // line.
    EXPECT_FALSE(out->fits);
    ASSERT_EQ(out->layout->GetLines().size(), 2u);
    EXPECT_EQ(out->layout->GetLines()[1].startCharIdx, 3);
    EXPECT_EQ(out->layout->GetCursorX()[3], 0.0f);
    // Baseline of the second line. The stored cursor y is the line's top, so the ascent is taken
    // off again below.
    const float lineTwo = Ascent() + LineSpacing();
    EXPECT_EQ(out->layout->GetCursorY()[3], lineTwo - Ascent());
}

TEST_F(Text_TextLayout, WordsWrapAfterSpacesAndTrailingSpacesDoNotShiftARightAlignedLine)
{
    TextLayoutSettings settings;
    settings.alignment = 2;
    // Holds "aa   b" exactly. The second 'b' overflows, and the whole word moves down with slot 5
    // as the start of line two. The result still fits, because the break falls after spaces.
    settings.wrapWidth = Advance('a') * 2 + Advance(' ') * 3 + Advance('b');
    auto wrapped = Lay(u"aa   bb", settings);
    EXPECT_TRUE(wrapped->fits);
    ASSERT_EQ(wrapped->layout->GetLines().size(), 2u);
    EXPECT_EQ(wrapped->layout->GetLines()[1].startCharIdx, 5);
    // Line one ends at the last 'a'.
    EXPECT_EQ(wrapped->layout->GetCursorX()[1] + wrapped->layout->GetAdvances()[1], 0.0f);
    EXPECT_EQ(wrapped->layout->GetCursorX()[6] + wrapped->layout->GetAdvances()[6], 0.0f);

    // With wrapping off, the newline in slot 5 ends the line. Slot 4, the last space, then touches
    // the right edge at x = 0, and the last 'a' ends three spaces to its left.
    settings.wrapWidth = 0.0f;
    auto newline = Lay(u"aa   \nbb", settings);
    // After a newline the spaces count.
    EXPECT_EQ(newline->layout->GetCursorX()[4] + newline->layout->GetAdvances()[4], 0.0f);
    EXPECT_EQ(newline->layout->GetCursorX()[1] + newline->layout->GetAdvances()[1], -3 * Advance(' '));
}

TEST_F(Text_TextLayout, TabsStopAtMultiplesOfTheTabWidth)
{
    // Called for its glyph request alone, so that the unrounded advance read next is available.
    Advance(' ');
    // Four raw advances are added and then truncated. If a space were 5.2 wide, the tab would be
    // 20, whereas rounding would give 21.
    const float tab = std::trunc(4 * m_Font->GetGlyphAdvance(' ', 16, 0, 1.0f));
    auto out = Lay(u"\tx");
    EXPECT_EQ(out->layout->GetCursorX()[1], tab);
    EXPECT_EQ(out->layout->GetAdvances()[0], tab);
    auto two = Lay(u"a\tx");
    // The tab moves the pen to the next stop and does not add a full tab width, so "a\tx" and
    // "\tx" both put 'x' at the same place.
    EXPECT_EQ(two->layout->GetCursorX()[2], tab);

    TextLayoutSettings none;
    none.tabSize = 0;
    auto zero = Lay(u"a\tx", none);
    // A zero tab width gives the tab no advance, so 'x' directly follows 'a'.
    EXPECT_EQ(zero->layout->GetAdvances()[1], 0.0f);
    EXPECT_EQ(zero->layout->GetCursorX()[2], Advance('a'));
}

TEST_F(Text_TextLayout, TheHeightLimitCutsAfterTheLastFittingLine)
{
    TextLayoutSettings settings;
    // Leaves room for one line and a single pixel more, so the second line is the first to exceed
    // the limit.
    settings.heightLimit = Ascent() - Descent() + 1.0f;
    auto out = Lay(u"a\nb\nc", settings);
    EXPECT_FALSE(out->fits);
    EXPECT_EQ(out->layout->GetLines().size(), 1u);
    // The output ends with the quad of 'b'; the character arrays stop before it.
    EXPECT_EQ(out->layout->GetVertexCount(), 12);
    EXPECT_EQ(out->layout->GetCursorX().size(), 2u);

    settings.keepOverflow = true;
    auto kept = Lay(u"a\nb\nc", settings);
    EXPECT_FALSE(kept->fits);
    EXPECT_EQ(kept->layout->GetLines().size(), 3u);
    // Five characters and the virtual newline make six slots of four vertices. Keeping the
    // overflow changes what is output, but fits still reports false.
    EXPECT_EQ(kept->layout->GetVertexCount(), 24);
}

TEST_F(Text_TextLayout, KerningIsScaledAndSpansSpaces)
{
    TextRenderingPrivate::KerningEntry entry;
    entry.first.first = 'A';
    entry.first.second = 'V';
    // Given for the font's own size of 16, so at size 32 it becomes -2 x 32 / 16 = -4.
    entry.second = -2.0f;
    m_Font->m_KerningValues.push_back(entry);
    auto out = Lay(u"AV");
    // The cursor of 'V' is recorded without the kerning, which shows up from the following slot
    // on.
    EXPECT_EQ(out->layout->GetCursorX()[1], Advance('A'));
    EXPECT_EQ(out->layout->GetCursorX()[2], Advance('A') - 2.0f + Advance('V'));
    auto spaced = Lay(u"A V");
    // A space does not replace 'A' as the previous glyph, so the pair still kerns across it.
    EXPECT_EQ(spaced->layout->GetCursorX()[3], Advance('A') + Advance(' ') - 2.0f + Advance('V'));
    TextLayoutSettings big;
    big.size = 32;
    auto scaled = Lay(u"AV", big);
    EXPECT_EQ(scaled->layout->GetCursorX()[2], Advance('A', 32) - 4.0f + Advance('V', 32));
}

TEST_F(Text_TextLayout, TooLongTextIsCutWithAnError)
{
    // One character over the limit of 16382. Lay's buffer has room for this text, so the cut comes
    // from the character cap. With the newline slot, 16383 slots use 65532 vertices, which 16-bit
    // indices can still address.
    std::u16string text(16383, u'a');
    LogCapture log;
    auto out = Lay(text);
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(out->layout->GetCharacterLimit(), 16382);
}

TEST_F(Text_TextLayout, ParsedValuesSaturateAndQuadNumbersIgnoreTheLocale)
{
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // Values beyond 32 bits clamp to the nearest limit, and text without digits gives 0.
    EXPECT_EQ(TextRenderingPrivate::ReadMarkupInteger("  42x"), 42);
    EXPECT_EQ(TextRenderingPrivate::ReadMarkupInteger("-99999999999"), INT32_MIN);
    EXPECT_EQ(TextRenderingPrivate::ReadMarkupInteger("abc"), 0);
    std::vector<FormatChange> changes;
    // Covers plain, quoted and exponent forms: -1.5e1 is read as -15. The unreadable height keeps
    // its default of 1.
    const std::u16string text = u"<quad x=0.25 y=\"0.5\" width=-1.5e1 height=zz>";
    TextRenderingPrivate::ParseRichTextMarkup(reinterpret_cast<const uint16_t*>(text.data()),
                                              static_cast<int>(text.size()), changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].quadX, 0.25f);
    EXPECT_EQ(changes[0].quadY, 0.5f);
    EXPECT_EQ(changes[0].quadWidth, -15.0f);
    EXPECT_EQ(changes[0].quadHeight, 1.0f);
    EXPECT_EQ(changes[0].length, static_cast<int>(text.size()));
    // A quad has no closing tag in the text, so its closing change covers no characters. The
    // opening change spans the whole tag.
    EXPECT_EQ(changes[1].length, 0);
    EXPECT_EQ(changes[1].flags, TextRenderingPrivate::kFormatQuad | TextRenderingPrivate::kFormatClosing);
}

// --- The generator ---

TEST(Text_TextGenerator, AnchorOffsetsFollowTheAnchorAndPivotRounded)
{
    // Anchors 0 to 8 run row by row from the top left. For anchor 4, y is (50 - 20) / 2 - 3 - 0.5
    // x 50 = -13. For anchor 1, x is 2.5, which rounds up to 3. Anchor 9 is out of range and gives
    // no offset.
    struct Case
    {
        int anchor;
        Vector2f extents, pivot;
        Rectf rect;
        float ox, oy;
    } cases[] = {
        {0, {100, 50}, {0, 1}, {0, 3, 40, 20}, 0, -3},
        {4, {100, 50}, {0.5f, 0.5f}, {-20, 3, 40, 20}, 0, -13},
        {8, {100, 50}, {0, 0}, {-40, 3, 40, 20}, 100, -23},
        {1, {5, 0}, {0, 1}, {0, 0, 0, 0}, 3, 0},
        {9, {100, 50}, {0, 1}, {0, 3, 40, 20}, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Vector2f o = TextGenerator::ComputeAnchorOffset(c.anchor, c.extents, c.pivot, c.rect);
        EXPECT_EQ(o.x, c.ox) << c.anchor;
        EXPECT_EQ(o.y, c.oy) << c.anchor;
    }
}

TEST_F(Text_TextLayout, GeneratorFlipsYAndAnchorsTheBlock)
{
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.anchor = 0;
    settings.extents = Vector2f(300, 100);
    settings.pivot = Vector2f(0, 1);
    generator.Populate("ab", m_Font, settings);
    ASSERT_TRUE(generator.IsValid());
    // Two characters and the virtual newline, four vertices each.
    EXPECT_EQ(generator.GetVertices().size(), 12u);
    ASSERT_EQ(generator.GetCharacters().size(), 3u);
    // Line top at y = 0; the block's top is the line's top.
    EXPECT_EQ(generator.GetCharacters()[1].cursorPos[0], Advance('a'));
    EXPECT_EQ(generator.GetCharacters()[1].cursorPos[1], 0.0f);
    EXPECT_EQ(generator.GetCharacters()[0].charWidth, Advance('a'));
    EXPECT_EQ(generator.GetLines()[0].topY, 0.0f);
    // Vertex 11 belongs to the newline's empty quad on the baseline. Generator output has y
    // pointing up, so the baseline is at minus the ascent.
    EXPECT_EQ(generator.GetVertices()[11].position[1], -Ascent());
    EXPECT_EQ(generator.GetFontSizeUsedForBestFit(), 16);

    // A null font makes the generator invalid, even straight after a successful Populate.
    generator.Populate("ab", nullptr, settings);
    EXPECT_FALSE(generator.IsValid());
}

TEST_F(Text_TextLayout, VerticalOverflowWithGeneratedExtentsAnchorsOnTheLaidOutHeight)
{
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.anchor = 4;
    // Ten pixels are too low for three lines. With vertical overflow the lines are kept anyway,
    // and the height used becomes that of the laid-out block.
    settings.extents = Vector2f(200, 10);
    settings.pivot = Vector2f(0.5f, 0.5f);
    settings.verticalOverflow = 1;
    settings.generateOutOfBounds = true;
    generator.Populate("a\nb\nc", m_Font, settings);
    const Rectf rect = generator.GetRectExtents();
    EXPECT_EQ(generator.GetExtentsUsed().y, rect.height);
    // The width used comes back slightly above the requested 200, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(generator.GetExtentsUsed().x, 200.0001f);
    EXPECT_EQ(generator.GetLines().size(), 3u);
    // Centred in both directions: the block's middle sits on y = 0.
    const float oy = std::floor((rect.height - rect.height) * 0.5f - rect.y - 0.5f * rect.height + 0.5f);
    // The block's own height serves as the extent, so the first term of oy is zero. With rect.y 0
    // and a height of 57, oy is floor(-28.5 + 0.5) = -28, and the first line's top is at 28.
    EXPECT_EQ(generator.GetLines()[0].topY, -(0.0f + oy));
}

TEST_F(Text_TextLayout, BestFitFindsTheLargestSizeThatFits)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.extents = Vector2f(120, 60);
    settings.fontSize = 40;
    settings.bestFit = true;
    settings.bestFitMinSize = 6;
    settings.bestFitMaxSize = 40;
    generator.Populate(text, m_Font, settings);
    const int found = generator.GetFontSizeUsedForBestFit();
    // Strictly between the bounds, so the size comes from the search and not from stopping at
    // either end of the range.
    EXPECT_GT(found, 6);
    EXPECT_LT(found, 40);
    EXPECT_TRUE(generator.GetFits());

    // Two plain layouts check the result: the found size must fit and the next larger one must
    // not.
    settings.bestFit = false;
    settings.fontSize = found;
    generator.Populate(text, m_Font, settings);
    EXPECT_TRUE(generator.GetFits());
    settings.fontSize = found + 1;
    generator.Populate(text, m_Font, settings);
    EXPECT_FALSE(generator.GetFits());
}


TEST_F(Text_TextLayout, WithoutPaddingQuadsAndTextureRectanglesGrowByHalfATexel)
{
    // Replaces the font made in SetUp. Lay reads m_Font, so it lays out with this one.
    m_Font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16, 0, 0, "Unpadded");
    auto out = Lay(u"b");
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(m_Font->FindGlyph('b', 16, 0, 1.0f, vert, uv, flipped));
    // The half pixel is added after rounding, so the edges fall between whole pixels and the quad
    // is one pixel wider in total.
    EXPECT_EQ(out->vertices[0].position[0], SnapValue(vert.x) - 0.5f);
    EXPECT_EQ(out->vertices[1].position[0], SnapValue(vert.x + vert.width) + 0.5f);
    EXPECT_EQ(out->vertices[0].position[1], Ascent() + SnapValue(-vert.y) - 0.5f);
    // uv height is negative: the rectangle grows by a texel downwards in v.
    EXPECT_FLOAT_EQ(out->vertices[3].uv0[0], uv.x - 1.0f / 512.0f);
    // Half a texel of a 256-texel texture is 0.5 / 256 = 1 / 512. It matches the half pixel added
    // to the quad, so the glyph keeps its scale.
    EXPECT_FLOAT_EQ(out->vertices[1].uv0[0], uv.x + uv.width + 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(out->vertices[3].uv0[1], uv.y + 1.0f / 512.0f);
    // Because the height is negative, uv.y + uv.height is the lower v, and subtracting moves this
    // edge outwards.
    EXPECT_FLOAT_EQ(out->vertices[0].uv0[1], uv.y + uv.height - 1.0f / 512.0f);
}
