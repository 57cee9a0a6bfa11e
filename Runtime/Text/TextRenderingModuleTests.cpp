// The text module's generator cache on a dynamic font of Debian's DejaVu
// Sans: which requests share a generator, the purge after 5 unused frames,
// clears that free at the next purge, the built mesh, anchor points, cursor
// positions and character indices at points.
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Testing/DynamicFontTestSupport.h"
#include "Runtime/Text/TextRenderingModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TextRenderingPrivate::ClearGeneratorCacheNow;
using TextRenderingPrivate::GetClearedGeneratorCountForTests;
using TextRenderingPrivate::GetGeneratorCacheForTests;
using TextRenderingPrivate::PurgeUnusedGenerators;
using TextRenderingPrivate::TextMeshGenerator;
using TextRenderingPrivate::TextRenderingModule;
using fonttest::U16;

namespace
{
const ColorRGBA32 kCacheWhite(255, 255, 255, 255);

// The defaults fit the fixture's font of size 16, so a test needs to set only the fields it is
// about.
struct CacheRequest
{
    std::u16string text = U16("Hello");
    int32_t anchor = 0;
    int32_t alignment = 0;
    bool richText = true;
    bool pixelCorrect = true;
    ColorRGBA32 color = kCacheWhite;
    int32_t fontSize = 16;
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    float pixelScale = 1.0f;
    int32_t style = 0;
};

class Text_GeneratorCache : public fonttest::DynamicFontTest
{
protected:
    void RegisterMoreClasses() override
    {
        DynamicFontTest::RegisterMoreClasses();
        // Generators create their meshes through the class registry, which has to know the Mesh
        // class first.
        Mesh::RegisterClass();
    }
    void SetUp() override
    {
        DynamicFontTest::SetUp();
        m_Font = MakeTexturedFont(fonttest::kDejaVuSansPath, 16);
    }
    void TearDown() override
    {
        // The clear only moves generators aside and the purge frees them, so both are needed, in
        // this order. They come before the base tear-down because deleting a generator also
        // destroys its mesh object. The cache is process-wide and would otherwise leak into the
        // next test.
        ClearGeneratorCacheNow();
        PurgeUnusedGenerators();
        DynamicFontTest::TearDown();
    }

    TextMeshGenerator* Get(const CacheRequest& r, Font* font = nullptr)
    {
        // A null font is replaced by the fixture's font, so a request that is really without a
        // font has to call the module directly.
        return m_Module.GetGenerator(r.text, font != nullptr ? font : m_Font, r.anchor, r.alignment, r.richText,
                                     r.pixelCorrect, r.color, r.fontSize, r.wrapWidth, r.tabSize, r.lineSpacing,
                                     r.pixelScale, r.style);
    }

    // Used directly, without Initialize; the tests call the purge and the clear themselves.
    TextRenderingModule m_Module;
    Font* m_Font = nullptr;
};
}  // namespace

TEST_F(Text_GeneratorCache, EveryKeyFieldTellsGeneratorsApartAndEqualRequestsShareOne)
{
    const CacheRequest base;
    TextMeshGenerator* first = Get(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Get(base), first);

    // Each entry changes one field, several by a very small step: 254 against 255 in a colour
    // channel, or 0.0001 in a float. A tolerant comparison or one that ignored alpha would fail
    // here.
    const std::vector<std::pair<const char*, std::function<void(CacheRequest&)>>> changes = {
        {"text", [](CacheRequest& r) { r.text = U16("Hellp"); }},
        {"longer text", [](CacheRequest& r) { r.text = U16("Hello!"); }},
        {"anchor", [](CacheRequest& r) { r.anchor = 1; }},
        {"alignment", [](CacheRequest& r) { r.alignment = 2; }},
        {"rich text", [](CacheRequest& r) { r.richText = false; }},
        {"pixel correct", [](CacheRequest& r) { r.pixelCorrect = false; }},
        {"alpha only", [](CacheRequest& r) { r.color = ColorRGBA32(255, 255, 255, 254); }},
        {"red only", [](CacheRequest& r) { r.color = ColorRGBA32(254, 255, 255, 255); }},
        {"size", [](CacheRequest& r) { r.fontSize = 17; }},
        {"wrap width", [](CacheRequest& r) { r.wrapWidth = 0.0001f; }},
        {"tab size", [](CacheRequest& r) { r.tabSize = 4.0001f; }},
        {"line spacing", [](CacheRequest& r) { r.lineSpacing = 1.0001f; }},
        {"pixel scale", [](CacheRequest& r) { r.pixelScale = 2.0f; }},
        {"style", [](CacheRequest& r) { r.style = 1; }},
    };
    std::vector<TextMeshGenerator*> seen = {first};
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        // Starts from the base again, so that changes do not pile up and each one is tested alone.
        CacheRequest request = base;
        change.second(request);
        TextMeshGenerator* generator = Get(request);
        ASSERT_NE(generator, nullptr);
        // Compared with every earlier generator, not just the first, to catch two different
        // changes that share one.
        for (TextMeshGenerator* other : seen)
            EXPECT_NE(generator, other);
        seen.push_back(generator);
        EXPECT_EQ(Get(request), generator);
    }
    // The base and its 14 variants make 15 entries, so the repeated requests added none.
    EXPECT_EQ(GetGeneratorCacheForTests().size(), seen.size());
}

TEST_F(Text_GeneratorCache, AnchorNineMatchesAnyAnchorAndAlignmentThreeIsTheAnchorsColumn)
{
    CacheRequest centred;
    centred.anchor = 4;
    centred.alignment = 1;
    TextMeshGenerator* generator = Get(centred);

    CacheRequest column = centred;
    column.alignment = 3;
    // The column is worked out before the search: 4 % 3 = 1, the alignment already stored.
    EXPECT_EQ(Get(column), generator) << "alignment 3 under anchor 4 is centre";

    CacheRequest any = centred;
    any.anchor = 9;
    // Differs from the stored alignment of 1 on purpose, since anchor 9 must ignore the alignment
    // too.
    any.alignment = 0;
    EXPECT_EQ(Get(any), generator);

    // Built afresh, anchor 9 is stored as 0.
    CacheRequest fresh;
    fresh.text = U16("fresh");
    fresh.anchor = 9;
    TextMeshGenerator* built = Get(fresh);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetAnchor(), 0);
    CacheRequest upperLeft = fresh;
    upperLeft.anchor = 0;
    // Finds the generator built for anchor 9 because that was stored under anchor 0 and alignment
    // 0, the same key as this request.
    EXPECT_EQ(Get(upperLeft), built);
}

TEST_F(Text_GeneratorCache, NonDynamicFontsLayOutAtSizeAndStyleZeroWithAWarning)
{
    Font* grid = Make();
    grid->SetName("Grid");
    grid->m_FontSize = 16;
    CacheRequest request;
    request.fontSize = 20;
    request.style = 1;
    // Capturing starts before the first request, since the warning is given when the generator is
    // built.
    LogCapture log;
    TextMeshGenerator* generator = Get(request, grid);
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetFontSize(), 0);
    EXPECT_EQ(generator->GetStyle(), 0);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    // Any size and style find it again, without a new warning.
    request.fontSize = 30;
    request.style = 2;
    // Both requests reduce to size 0 and style 0 before the search, so this is a hit and does not
    // reach the warning.
    EXPECT_EQ(Get(request, grid), generator);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
}

TEST_F(Text_GeneratorCache, UnusedGeneratorsGoAtTheSixthFramePurgeAndClearsFreeAtTheNextPurge)
{
    m_Clock.frame = 10;
    CacheRequest kept;
    // Stamped with frame 10 and not asked for again, so its age grows with the clock.
    TextMeshGenerator* stale = Get(kept);
    CacheRequest other;
    other.text = U16("other");
    // The other text is requested in each of these frames and stays fresh. At frame 15 the stale
    // one is 15 - 10 = 5 frames old, which is not yet more than 5.
    for (int frame = 11; frame <= 15; ++frame)
    {
        m_Clock.frame = frame;
        Get(other);
        PurgeUnusedGenerators();
    }
    ASSERT_EQ(GetGeneratorCacheForTests().size(), 2u) << "survives frame f + 5";
    m_Clock.frame = 16;
    // Now 16 - 10 = 6 exceeds the limit, while the other generator is just one frame old.
    PurgeUnusedGenerators();
    ASSERT_EQ(GetGeneratorCacheForTests().size(), 1u) << "gone in frame f + 6";
    EXPECT_NE(GetGeneratorCacheForTests()[0], stale);

    // A clear empties the cache at once; what it held stays usable until
    // the next purge.
    TextMeshGenerator* held = GetGeneratorCacheForTests()[0];
    // The ID is noted now because the generator and its mesh may not be touched after the purge;
    // looking up an ID stays possible.
    const InstanceID meshID = held->GetMesh()->GetInstanceID();
    ClearGeneratorCacheNow();
    EXPECT_TRUE(GetGeneratorCacheForTests().empty());
    EXPECT_EQ(GetClearedGeneratorCountForTests(), 1u);
    EXPECT_NE(Object::IDToPointer(meshID), nullptr);
    EXPECT_EQ(held->GetText(), U16("other"));
    // The old generator is still allocated at this point, so a newly built one is bound to have a
    // different address.
    EXPECT_NE(Get(other), held) << "a cleared generator is not found again";
    PurgeUnusedGenerators();
    EXPECT_EQ(GetClearedGeneratorCountForTests(), 0u);
    // Shows that freeing a generator destroys its mesh as well. The replacement built above is in
    // the live cache and not affected by this purge.
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
}

TEST_F(Text_GeneratorCache, TheMeshHoldsFourVerticesPerCharacterPlusFourAndOneSubMeshPerMaterial)
{
    CacheRequest request;
    // 22 characters with the tags, which gives 92 vertices and 23 cursors. Tags take up vertex
    // slots but draw nothing, so the indices cover just a, b and c, six for each glyph.
    request.text = U16("ab<color=red>c</color>");
    request.color = ColorRGBA32(10, 20, 30, 40);
    TextMeshGenerator* generator = Get(request);
    Mesh* mesh = generator->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), request.text.size() * 4 + 4);
    EXPECT_EQ(mesh->GetHideFlags(), 61u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMeshIndexCount(0), 3u * 6u) << "three glyphs drawn";
    std::vector<ColorRGBA32> colors(mesh->GetVertexCount());
    mesh->ExtractColorArray32(colors.data());
    // The first vertex belongs to "a", in front of the colour tag, and so keeps the requested
    // colour.
    EXPECT_EQ(colors[0], request.color);
    const Rectf& rect = generator->GetRect();
    EXPECT_GT(rect.width, 0.0f);
    const AABB& bounds = mesh->GetLocalAABB();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, rect.x + rect.width / 2);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, rect.height / 2);
    EXPECT_EQ(generator->GetCursorPositions().size(), request.text.size() + 1);
}

TEST_F(Text_GeneratorCache, AnchorPointsPlaceTheBlockInTheRectangle)
{
    // Odd sizes put the centre column on a half pixel, 10 + 50.5 = 60.5, so the pixel-correct pass
    // has something to round: it expects 61.
    const Rectf r{10.0f, 20.0f, 101.0f, 51.0f};
    struct Case
    {
        int32_t anchor;
        float x, y;  // before rounding, with H the block's height
        bool middle, lower;
    };
    for (bool pixelCorrect : {false, true})
    {
        for (int32_t anchor = 0; anchor <= 8; ++anchor)
        {
            SCOPED_TRACE(anchor);
            CacheRequest request;
            request.anchor = anchor;
            request.pixelCorrect = pixelCorrect;
            TextMeshGenerator* generator = Get(request);
            // Read from the generator, as the block's height depends on the font and is not known
            // beforehand.
            const float h = generator->GetRect().height;
            const float xs[3] = {r.x, r.x + r.width / 2, r.x + r.width};
            const float ys[3] = {r.y, (2 * r.y + r.height - h) / 2, r.y + r.height - h};
            // Anchor 7, for instance, takes xs[1] and ys[2]: centre column, lower row.
            float x = xs[anchor % 3];
            float y = ys[anchor / 3];
            if (pixelCorrect)
            {
                x = std::floor(x + 0.5f);
                y = std::floor(y + 0.5f);
            }
            const Vector2f point = generator->GetAnchorPoint(r);
            EXPECT_FLOAT_EQ(point.x, x);
            EXPECT_FLOAT_EQ(point.y, y);
        }
    }
}

TEST_F(Text_GeneratorCache, CursorPositionsAreClampedAndIndicesFoundByLine)
{
    CacheRequest request;
    request.text = U16("ab\ncd");
    TextMeshGenerator* generator = Get(request);
    const std::vector<Vector2f>& cursors = generator->GetCursorPositions();
    // Five characters, the line break included, and one cursor after the last. Cursor 2 ends the
    // first line and cursor 3 starts the second.
    ASSERT_EQ(cursors.size(), 6u);
    // With anchor 0 the size of the rectangle plays no part, so the block is simply moved to (100,
    // 200).
    const Rectf rect{100.0f, 200.0f, 0.0f, 0.0f};
    const Vector2f anchor = generator->GetAnchorPoint(rect);
    auto at = [&](int32_t index) { return m_Module.GetCursorPosition(*generator, rect, index); };
    EXPECT_EQ(at(-3).x, cursors[0].x + anchor.x);
    EXPECT_EQ(at(-3).y, cursors[0].y + anchor.y);
    // 99 is clamped to the text length of 5, and -3 above to 0.
    EXPECT_EQ(at(99).x, cursors[5].x + anchor.x);
    EXPECT_EQ(at(2).y, cursors[2].y + anchor.y);

    const float lineOneY = cursors[0].y + anchor.y;
    const float lineTwoY = cursors[3].y + anchor.y;
    // The cases below need two separate lines; without this check they could pass or fail for the
    // wrong reason.
    ASSERT_GT(lineTwoY, lineOneY);
    auto index = [&](float x, float y) { return m_Module.GetCursorIndex(*generator, rect, Vector2f(x, y)); };
    // The y values lie one unit inside a line, or far outside the text. The third case lies half a
    // unit left of the midpoint between cursors 1 and 2, so cursor 1 is still the nearer. Right of
    // the first line the answer is 2, not 3, because neighbours on another line do not count.
    const struct
    {
        const char* what;
        float x, y;
        int32_t expected;
    } cases[] = {
        {"left of the first line", anchor.x - 50.0f, lineOneY + 1.0f, 0},
        {"left of the second line", anchor.x - 50.0f, lineTwoY + 1.0f, 3},
        {"on b's right half", (cursors[1].x + cursors[2].x) / 2 + anchor.x - 0.5f, lineOneY + 1.0f, 1},
        {"right of the first line", anchor.x + 500.0f, lineOneY + 1.0f, 2},
        {"below the last line", anchor.x + 500.0f, lineTwoY + 500.0f, 5},
        {"above the first line", anchor.x + 500.0f, lineOneY - 500.0f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(index(c.x, c.y), c.expected);
    }
}

TEST_F(Text_GeneratorCache, WithNeitherAFontNorTheBuiltInOneNothingIsReturned)
{
    CacheRequest request;
    // Calls the module itself because Get would fill in the fixture's font. The null return comes
    // before anything is built, so the cache must stay empty.
    EXPECT_EQ(m_Module.GetGenerator(request.text, nullptr, 0, 0, true, true, kCacheWhite, 0, 0.0f, 4.0f, 1.0f, 1.0f, 0),
              nullptr);
    EXPECT_TRUE(GetGeneratorCacheForTests().empty());
}
