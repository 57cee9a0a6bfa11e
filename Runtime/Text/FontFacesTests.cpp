// The font engine over FreeType: a font's own face and metrics, system faces
// found through the installed-font lookup on a fontconfig folder of Debian's
// fonts (with a lookup that counts what it is asked), the face chosen for a
// character, and glyphs rasterised in every mode with synthetic styles.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Kits/Shell/ShellSystemFonts.h"
#include "Kits/Shell/Testing/FontFolderFixture.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Text/Testing/FontTestSupport.h"

using fonttest::Font;
using TextRenderingPrivate::FindSystemFaceEntry;
using TextRenderingPrivate::GetCachedFace;
using TextRenderingPrivate::GetFaceCount;
using TextRenderingPrivate::GetFaceFamilyName;
using TextRenderingPrivate::GetFaceStyleBits;
using TextRenderingPrivate::RenderedGlyph;
using TextRenderingPrivate::RenderGlyph;

namespace
{
// One recorded call of a lookup. Equality covers all three fields, so a test can compare the whole
// request list and check the order of the calls as well as their number.
struct LookupRequest
{
    std::string family;
    bool bold, italic;
    bool operator==(const LookupRequest& o) const
    {
        return family == o.family && bold == o.bold && italic == o.italic;
    }
};
// Both lookups are installed as plain function pointers and carry no state of their own, so they
// record here. SetUp empties the list, which lets a test count from zero.
std::vector<LookupRequest> s_Requests;

// The shell's lookup, counting what it is asked.
SystemFontAnswer CountingLookup(const char* family, bool bold, bool italic)
{
    // Recorded before the search, so a request that finds nothing still counts.
    s_Requests.push_back(LookupRequest{family, bold, italic});
    const ShellSystemFont found = ShellFindSystemFont(family, bold, italic);
    SystemFontAnswer answer;
    answer.fontName = found.fontName;
    answer.familyName = found.familyName;
    answer.styleName = found.styleName;
    answer.path = found.path;
    answer.bold = found.bold;
    answer.italic = found.italic;
    return answer;
}

// A lookup that answers DejaVu Sans's file under a family name FreeType does
// not read in it.
std::string s_MisnamedPath;
// Gives one answer whatever family or style is asked, and records the style as plain.
// s_MisnamedPath has to be set before the first call, or the answer names no file.
SystemFontAnswer MisnamingLookup(const char* family, bool, bool)
{
    s_Requests.push_back(LookupRequest{family, false, false});
    SystemFontAnswer answer;
    answer.familyName = "Not The Family";
    answer.path = s_MisnamedPath;
    return answer;
}

// Tests here count lookups, and a key the system index already holds causes none. A test therefore
// needs an empty index as well as an empty request list.
class Text_FontFaces : public fonttest::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        s_Requests.clear();
    }
    // The index is shared between fonts, so entries left by one test would answer the next one
    // without a request and change its counts.
    void BeforeCleanup() override { TextRenderingPrivate::ResetSystemFontIndex(); }

    // A dynamic font without data, drawing from system faces of the names.
    Font* MakeNamedFont(std::vector<std::string> names, int size = 16)
    {
        Font* font = Make();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = size;
        font->m_FontNames = std::move(names);
        // The awake step keeps an ascent that is already set, so this font can wake without a face
        // to measure.
        font->m_Ascent = 1.0f;  // no metrics needed
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }
};

// ---------------------------------------------------------------------------
// The library and the font's own face

TEST_F(Text_FontFaces, TheLibraryLivesFromClassStartUpToCleanUp)
{
    // Two separate states are followed here: the engine, started with the class, and the FreeType
    // library, made on first use.
    EXPECT_TRUE(TextRenderingPrivate::IsFontEngineInitialized());
    Font::CleanupClass();
    // Asked both before and after the engine query, so a query that made the library as a side
    // effect would show.
    EXPECT_FALSE(TextRenderingPrivate::IsFontLibraryMade());
    EXPECT_FALSE(TextRenderingPrivate::IsFontEngineInitialized());
    EXPECT_FALSE(TextRenderingPrivate::IsFontLibraryMade());
    // The engine has to be started again before the font below can open a face.
    Font::InitializeClass();
    // The start-up opens no FreeType: the first face makes the library.
    EXPECT_FALSE(TextRenderingPrivate::IsFontLibraryMade());
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    EXPECT_TRUE(TextRenderingPrivate::IsFontLibraryMade());
    EXPECT_NE(GetCachedFace(font->GetFaceCache(), "DejaVu Sans", 0), nullptr);
    EXPECT_TRUE(TextRenderingPrivate::IsFontEngineInitialized());
}

// The family FreeType reads in the data goes to the front of the names unless it is there already:
// {"Helvetica"} becomes {"DejaVu Sans", "Helvetica"}, while {"DejaVu Sans", "Arial"} stays as it
// is, without a duplicate.
TEST_F(Text_FontFaces, OwnFaceIsCachedUnderItsFamilyAndStyleAndNamedFirst)
{
    struct Case
    {
        const char* path;
        std::vector<std::string> names;
        std::vector<std::string> namesAfter;
        size_t faces;
        // Style bits of the file itself; bit 0 is bold.
        int style;
    };
    const Case cases[] = {
        {fonttest::kDejaVuSansPath, {"Helvetica"}, {"DejaVu Sans", "Helvetica"}, 1, 0},
        {fonttest::kDejaVuSansPath, {"DejaVu Sans", "Arial"}, {"DejaVu Sans", "Arial"}, 1, 0},
        // A bold file is found under (family, bold) and (family, plain).
        {fonttest::kDejaVuSansBoldPath, {"DejaVu Sans"}, {"DejaVu Sans"}, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Font* font = MakeDynamicFont(c.path, 16, c.names);
        EXPECT_EQ(font->m_FontNames, c.namesAfter);
        EXPECT_EQ(GetFaceCount(font->GetFaceCache()), c.faces);
        FT_Face styled = GetCachedFace(font->GetFaceCache(), "DejaVu Sans", c.style);
        ASSERT_NE(styled, nullptr);
        EXPECT_EQ(GetFaceStyleBits(styled), c.style);
        FT_Face plain = GetCachedFace(font->GetFaceCache(), "DejaVu Sans", 0);
        ASSERT_NE(plain, nullptr);
        // For the bold file the plain key leads to a face that still reports bold, so the expected
        // value is the file's style and not 0.
        EXPECT_EQ(GetFaceStyleBits(plain), c.style);
    }
}

// Face metrics are in design units and become pixels as value * size / units per em. An ascender
// of 1900 in an em of 2048 units would give 1900 * 16 / 2048, about 14.84, at size 16.
TEST_F(Text_FontFaces, MetricsComeFromTheFaceAtTheFontSize)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    FT_Face face = GetCachedFace(font->GetFaceCache(), "DejaVu Sans", 0);
    ASSERT_NE(face, nullptr);
    const float upem = static_cast<float>(face->units_per_EM);
    EXPECT_EQ(font->m_Ascent, static_cast<float>(face->ascender) * 16.0f / upem);
    EXPECT_EQ(font->m_LineSpacing, static_cast<float>(face->height) * 16.0f / upem);
    EXPECT_GT(font->m_Ascent, 14.0f);

    // A stored ascent is kept.
    Font* stored = Make();
    stored->m_ConvertCase = Font::kDynamicFont;
    stored->m_FontData = fonttest::ReadFileBytes(fonttest::kDejaVuSansPath);
    stored->m_FontSize = 16;
    // Far from the measured ascent, which is above 14, so a kept value cannot be mistaken for a
    // recomputed one. It must be set before the awake step, which is where metrics are taken from
    // the face.
    stored->m_Ascent = 3.0f;
    stored->m_LineSpacing = 4.0f;
    stored->m_FontNames = {"DejaVu Sans"};
    stored->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(stored->m_Ascent, 3.0f);
    EXPECT_EQ(stored->m_LineSpacing, 4.0f);
}

TEST_F(Text_FontFaces, BadFontDataOpensNoFaceAndSaysSo)
{
    // One byte past the limit, the smallest size that is too large.
    std::vector<char> tooLarge(Font::kMaxFontDataSize + 1, 0);
    // 64 bytes hold the 12-byte file header and three of the 16-byte table records with 4 bytes
    // left over. The data starts like a real font, but the tables it points to are gone.
    const std::vector<char> truncated = [] {
        std::vector<char> bytes = fonttest::ReadFileBytes(fonttest::kDejaVuSansPath);
        bytes.resize(64);
        return bytes;
    }();
    struct Case
    {
        const char* name;
        std::vector<char> data;
    };
    const Case cases[] = {
        {"three bytes", {1, 2, 3}},
        {"truncated", truncated},
        {"above 64 MiB", std::move(tooLarge)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Font* font = Make();
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontData = c.data;
        font->m_FontSize = 16;
        font->m_FontNames = {"Unknown"};
        LogCapture log;
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(log.Count("Failed to load font from memory"), 1);
        EXPECT_EQ(GetFaceCount(font->GetFaceCache()), 0u);
        // No family could be read, so nothing is put in front of the stored names.
        EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"Unknown"}));
        RenderedGlyph glyph;
        // This test installs no system lookup and the font has no fallback fonts, so its own data
        // was the one source of a face.
        EXPECT_FALSE(RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
        // A face opened from memory reads straight from this buffer. The face count of zero above
        // is what allows the bytes to go while the font lives on.
        font->m_FontData.clear();
    }
}

// An open face points into the font's own bytes, so it has to be closed before a read replaces
// them.
TEST_F(Text_FontFaces, ReadingNewDataClosesTheFacesOverTheOldData)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    ASSERT_EQ(GetFaceCount(font->GetFaceCache()), 1u);
    // Serves only to write a stored font with other data. It is never awakened, so its three bytes
    // are not tried as a font.
    Font* other = Make();
    other->m_ConvertCase = Font::kDynamicFont;
    other->m_FontData = {1, 2, 3};
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*other);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    font->Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
    // The font is not awakened after the read, so zero shows that the read itself closed the old
    // face and opened none over the new bytes.
    EXPECT_EQ(GetFaceCount(font->GetFaceCache()), 0u);
    EXPECT_EQ(font->m_FontData.size(), 3u);
}

TEST_F(Text_FontFaces, AFontClosesItsFacesWhenItIsUnregistered)
{
    // The faces belong to the one library every font uses, so they close on
    // the main thread: the font's memory may then go on the batch-delete
    // thread.
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    ASSERT_EQ(GetFaceCount(font->GetFaceCache()), 1u);
    {
        // The lock covers the unregistering alone and is released at the end of this block, before
        // the font is destroyed.
        GlobalObjectMutexLock lock;
        Object::UnregisterInstance(font);
    }
    // Unregistering leaves the font's memory in place, so its cache can still be asked here. This
    // must come before the destroy call.
    EXPECT_EQ(GetFaceCount(font->GetFaceCache()), 0u);
    DestroyUnregisteredObject(font);
}

// ---------------------------------------------------------------------------
// System faces

TEST_F(Text_FontFaces, StyledNamesAreTriedAsWrittenThenAsFamilyWithTheStyle)
{
    shelltest::FontFolderFixture fonts;
    SetSystemFontLookup(&CountingLookup);
    Font* font = MakeNamedFont({"DejaVu Sans Bold"});
    RenderedGlyph glyph;
    // After the character come size, scale and style bits. Size 0 means the font's own size.
    ASSERT_TRUE(RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
    // The name is first asked whole, as a plain family. When that finds nothing, its last word
    // turns into the bold flag and the rest into the family.
    EXPECT_EQ(s_Requests, (std::vector<LookupRequest>{{"DejaVu Sans Bold", false, false}, {"DejaVu Sans", true, false}}));
    // The face is cached under the split key, family and style 1, not under the name as written.
    FT_Face face = GetCachedFace(font->GetFaceCache(), "DejaVu Sans", 1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(GetFaceStyleBits(face), 1);
    std::string path;
    int index = -1;
    // An entry that exists with an empty path means the key was asked and has no face. Such
    // negative entries keep a failed name from being asked again.
    ASSERT_TRUE(FindSystemFaceEntry("DejaVu Sans Bold", 0, path, index));
    EXPECT_TRUE(path.empty());

    // Every key was asked once: drawing again asks nothing.
    RenderedGlyph again;
    ASSERT_TRUE(RenderGlyph(*font, 'B', 0, 1.0f, 0, again));
    EXPECT_EQ(s_Requests.size(), 2u);
}

// An answer whose family differs from what FreeType reads in the file yields no face, so the
// shell's lookup and FreeType have to agree on real fonts, in family name and in the bold bit.
TEST_F(Text_FontFaces, TheLookupsFamilyIsTheOneFreeTypeReads)
{
    shelltest::FontFolderFixture fonts;
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans"})
    {
        SCOPED_TRACE(family);
        for (bool bold : {false, true})
        {
            const ShellSystemFont found = ShellFindSystemFont(family, bold, false);
            ASSERT_FALSE(found.path.empty());
            // A library of the test's own keeps this check apart from the engine and its caches.
            FT_Library library = nullptr;
            ASSERT_EQ(FT_Init_FreeType(&library), 0);
            FT_Face face = nullptr;
            ASSERT_EQ(FT_New_Face(library, found.path.c_str(), 0, &face), 0);
            EXPECT_EQ(found.familyName, GetFaceFamilyName(face));
            EXPECT_EQ(found.bold, (GetFaceStyleBits(face) & 1) != 0);
            // The face goes first: closing the library also discards the faces it still owns, and
            // the pointer would then be stale.
            FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    }
}

// The bold key ends up as a negative entry, yet drawing succeeds: the plain face is used and made
// bold while rasterising.
TEST_F(Text_FontFaces, ABoldRequestWithoutABoldFaceDrawsThePlainFaceWidened)
{
    shelltest::FontFolderFixture fonts;
    SetSystemFontLookup(&CountingLookup);
    Font* font = MakeNamedFont({"DejaVu Serif"}, 32);
    RenderedGlyph plain, bold;
    ASSERT_TRUE(RenderGlyph(*font, 'M', 0, 1.0f, 0, plain));
    const int plainWidth = plain.width;
    const float plainAdvance = plain.advance;
    ASSERT_TRUE(RenderGlyph(*font, 'M', 0, 1.0f, 1, bold));
    // The bold key is negative; the plain entry found by the scan draws it.
    std::string path;
    int index = -1;
    ASSERT_TRUE(FindSystemFaceEntry("DejaVu Serif", 1, path, index));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(s_Requests, (std::vector<LookupRequest>{{"DejaVu Serif", false, false}, {"DejaVu Serif", true, false}}));
    // Synthetic bold widens the advance by a quarter, give or take a pixel. A plain advance of 30
    // would allow 36.5 to 38.5.
    EXPECT_NEAR(bold.advance, plainAdvance * 1.25f, 1.0f);
    EXPECT_GT(bold.width, plainWidth);
}

// A FreeType face carries its current size and the last glyph loaded, and a font closes its faces
// when it goes, so fonts do not share them. What they share is the index entry, so the second font
// finds the path without a request.
TEST_F(Text_FontFaces, TwoFontsOfOneFamilyOpenFacesOfTheirOwnAndAskOnce)
{
    shelltest::FontFolderFixture fonts;
    SetSystemFontLookup(&CountingLookup);
    Font* first = MakeNamedFont({"DejaVu Sans"});
    Font* second = MakeNamedFont({"DejaVu Sans"});
    RenderedGlyph glyph;
    ASSERT_TRUE(RenderGlyph(*first, 'A', 0, 1.0f, 0, glyph));
    ASSERT_TRUE(RenderGlyph(*second, 'A', 0, 1.0f, 0, glyph));
    FT_Face a = GetCachedFace(first->GetFaceCache(), "DejaVu Sans", 0);
    FT_Face b = GetCachedFace(second->GetFaceCache(), "DejaVu Sans", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(s_Requests.size(), 1u);
}

// A replaced family is entered under two keys, the name asked and the name read in the file, both
// with the same path.
TEST_F(Text_FontFaces, BitmapOnlyFilesGiveNoFaceAndOtherFamiliesAliasTheirs)
{
    shelltest::FontFolderFixture fonts;
    SetSystemFontLookup(&CountingLookup);
    Font* font = MakeNamedFont({"Quarn Bitmap"});
    RenderedGlyph glyph;
    // 'A' comes from the fallback names: "Arial" is Liberation Sans here.
    ASSERT_TRUE(RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
    std::string path;
    int index = -1;
    ASSERT_TRUE(FindSystemFaceEntry("Quarn Bitmap", 0, path, index));
    EXPECT_TRUE(path.empty());
    ASSERT_TRUE(FindSystemFaceEntry("Arial", 0, path, index));
    EXPECT_EQ(path, fonts.PathOf("LiberationSans-Regular.ttf"));
    ASSERT_TRUE(FindSystemFaceEntry("Liberation Sans", 0, path, index));
    EXPECT_EQ(path, fonts.PathOf("LiberationSans-Regular.ttf"));
    // The cache key is the requested name, while the face goes on reporting its own family.
    EXPECT_EQ(GetFaceFamilyName(GetCachedFace(font->GetFaceCache(), "Arial", 0)), "Liberation Sans");
    // "Quarn Bitmap" and "Arial" were asked. The "Liberation Sans" key was filled along with
    // "Arial" and cost no request.
    EXPECT_EQ(s_Requests.size(), 2u);
}

// The opened file is checked by name: a face is used only if the family the lookup claimed is
// really in it.
TEST_F(Text_FontFaces, AFamilyFreeTypeDoesNotReadIsRememberedAsNoFace)
{
    shelltest::FontFolderFixture fonts;
    s_MisnamedPath = fonts.PathOf("DejaVuSans.ttf");
    SetSystemFontLookup(&MisnamingLookup);
    Font* font = MakeNamedFont({"Requested"});
    // Asks for a single key directly. Drawing a character would go on to the fallback names and
    // add requests to the count.
    FT_Face face = TextRenderingPrivate::FindFaceInCaches(font->GetFaceCache(), "Requested", 0, {});
    EXPECT_EQ(face, nullptr);
    std::string path;
    int index = -1;
    // Both the name asked and the name the lookup claimed are kept as negative entries.
    for (const char* name : {"Requested", "Not The Family"})
    {
        ASSERT_TRUE(FindSystemFaceEntry(name, 0, path, index)) << name;
        EXPECT_TRUE(path.empty()) << name;
    }
    // The scan registered what FreeType reads in the file.
    ASSERT_TRUE(FindSystemFaceEntry("DejaVu Sans", 0, path, index));
    EXPECT_EQ(path, s_MisnamedPath);
    // The negative entry answers this second search, so the count below stays at one.
    EXPECT_EQ(TextRenderingPrivate::FindFaceInCaches(font->GetFaceCache(), "Requested", 0, {}), nullptr);
    EXPECT_EQ(s_Requests.size(), 1u);
}

TEST_F(Text_FontFaces, FallbackFontsLendTheFacesTheyHold)
{
    Font* fallback = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    Font* font = MakeNamedFont({"DejaVu Sans"});
    font->m_FallbackFonts = {PPtr<Font>::FromInstanceID(fallback->GetInstanceID())};
    RenderedGlyph glyph;
    ASSERT_TRUE(RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
    // The borrowed face stays in the cache of the fallback font, which goes on owning it.
    EXPECT_EQ(GetFaceCount(font->GetFaceCache()), 0u);
    // Without the lookup, nothing else draws.
    font->m_FallbackFonts.clear();
    RenderedGlyph none;
    // A marker value: a failed render must leave the caller's record as it was.
    none.width = 77;
    EXPECT_FALSE(RenderGlyph(*font, 'A', 0, 1.0f, 0, none));
    EXPECT_EQ(none.width, 77);
}

// ---------------------------------------------------------------------------
// Rasterising

TEST_F(Text_FontFaces, RenderingModesMapToLoadFlags)
{
    struct Case
    {
        int mode;
        int32_t flags;
        int messages;
    };
    // Modes 0 to 3 are known, and 0 and 3 share their flags. Anything else, such as 4 or -1, gets
    // the flags of mode 0 and one message.
    const Case cases[] = {{0, 2, 0}, {1, 0, 0}, {2, 0x20000, 0}, {3, 2, 0}, {4, 2, 1}, {-1, 2, 1}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(TextRenderingPrivate::RenderingModeToLoadFlags(c.mode), c.flags) << c.mode;
        EXPECT_EQ(log.Count("Unknown font rendering mode."), c.messages) << c.mode;
    }
}

TEST_F(Text_FontFaces, MonochromeGlyphsHoldOnlyNoneAndFullCoverage)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 24, {"DejaVu Sans"});
    for (int mode : {0, 1, 2, 3})
    {
        SCOPED_TRACE(mode);
        // The mode is read at each render, so changing it on a live font works without another
        // awake step.
        font->m_FontRenderingMode = mode;
        RenderedGlyph glyph;
        ASSERT_TRUE(RenderGlyph(*font, 'g', 0, 1.0f, 0, glyph));
        ASSERT_NE(glyph.bitmap, nullptr);
        std::set<int> values;
        // The bitmap has one byte per pixel in every mode, the monochrome one included. Rows start
        // pitch bytes apart, and the bytes after width are not glyph pixels, so the scan leaves
        // them out.
        for (int row = 0; row < glyph.rows; ++row)
        {
            for (int x = 0; x < glyph.width; ++x)
                values.insert(glyph.bitmap[row * glyph.pitch + x]);
        }
        if (mode == 2)
        {
            EXPECT_EQ(values, (std::set<int>{0, 255}));
        }
        else
        {
            EXPECT_GT(values.size(), 2u);
            EXPECT_EQ(*values.rbegin(), 255);
        }
    }
    LogCapture log;
    // An unknown mode still draws, and the message comes once per rendered glyph: two glyphs, two
    // messages.
    font->m_FontRenderingMode = 9;
    RenderedGlyph glyph;
    ASSERT_TRUE(RenderGlyph(*font, 'g', 0, 1.0f, 0, glyph));
    ASSERT_TRUE(RenderGlyph(*font, 'h', 0, 1.0f, 0, glyph));
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 2);
}

// A space succeeds because the face has a glyph for it, and text layout needs its advance even
// though there is nothing to draw.
TEST_F(Text_FontFaces, ASpaceHasAnAdvanceAndNoBitmap)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    RenderedGlyph glyph;
    // Set to something other than null, so the test shows that a successful render overwrites the
    // pointer.
    glyph.bitmap = reinterpret_cast<const uint8_t*>("x");
    ASSERT_TRUE(RenderGlyph(*font, ' ', 0, 1.0f, 0, glyph));
    EXPECT_EQ(glyph.bitmap, nullptr);
    EXPECT_EQ(glyph.width * glyph.rows, 0);
    EXPECT_GT(glyph.advance, 0.0f);
}

// Size 16 at scale 2 rasterises the same 32-pixel glyph as size 32 at scale 1. Width and rows stay
// in raster pixels, while vert and advance are divided by the scale: a raster 30 wide gives a vert
// width of 15.
TEST_F(Text_FontFaces, ScaleDividesTheMetricsOfTheScaledRaster)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    RenderedGlyph big, scaled;
    ASSERT_TRUE(RenderGlyph(*font, 'W', 32, 1.0f, 0, big));
    const RenderedGlyph bigCopy = big;
    ASSERT_TRUE(RenderGlyph(*font, 'W', 16, 2.0f, 0, scaled));
    EXPECT_EQ(scaled.width, bigCopy.width);
    EXPECT_EQ(scaled.rows, bigCopy.rows);
    EXPECT_EQ(scaled.vert.width, bigCopy.width / 2.0f);
    // Heights are negative because vert starts at the top edge and runs down.
    EXPECT_EQ(scaled.vert.height, -bigCopy.rows / 2.0f);
    EXPECT_EQ(scaled.vert.y, bigCopy.vert.y / 2.0f);
    EXPECT_NEAR(scaled.advance, bigCopy.advance / 2.0f, 0.5f);

    // Sizes that do not fit 26.6 points draw nothing.
    RenderedGlyph none;
    // NaN is neither above nor below a limit, so a plain "too large" test would let it through. It
    // needs refusing just as 1e30 does.
    EXPECT_FALSE(RenderGlyph(*font, 'W', 16, std::nanf(""), 0, none));
    EXPECT_FALSE(RenderGlyph(*font, 'W', 16, 1e30f, 0, none));
}

TEST_F(Text_FontFaces, ItalicIsShearedOnlyWhenTheFaceIsUpright)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 32, {"DejaVu Sans"});
    RenderedGlyph upright, italic;
    ASSERT_TRUE(RenderGlyph(*font, 'l', 0, 1.0f, 0, upright));
    const int uprightWidth = upright.width;
    ASSERT_TRUE(RenderGlyph(*font, 'l', 0, 1.0f, 2, italic));
    // The shear moves the top of the stem sideways, which widens the bitmap but leaves its number
    // of rows unchanged.
    EXPECT_GT(italic.width, uprightWidth + 4);
    EXPECT_EQ(italic.rows, upright.rows);

    // The bold file needs no synthetic bold.
    Font* boldFont = MakeDynamicFont(fonttest::kDejaVuSansBoldPath, 32, {"DejaVu Sans"});
    RenderedGlyph plain, bold;
    ASSERT_TRUE(RenderGlyph(*boldFont, 'M', 0, 1.0f, 0, plain));
    const float plainAdvance = plain.advance;
    // The face is bold already, so the advance must match exactly, where a plain face would gain
    // about a quarter.
    ASSERT_TRUE(RenderGlyph(*boldFont, 'M', 0, 1.0f, 1, bold));
    EXPECT_EQ(bold.advance, plainAdvance);
}

// With no lookup and no fallback fonts, a character missing from the font's own face has nowhere
// else to come from. The advance set beforehand must survive the failure.
TEST_F(Text_FontFaces, ACharacterNoFaceHasDrawsNothing)
{
    Font* font = MakeDynamicFont(fonttest::kDejaVuSansPath, 16, {"DejaVu Sans"});
    RenderedGlyph glyph;
    glyph.advance = 5.0f;
    EXPECT_FALSE(RenderGlyph(*font, 0x4E2D, 0, 1.0f, 0, glyph));
    EXPECT_EQ(glyph.advance, 5.0f);
}
}  // namespace
