// Text generation from a script's side on Debian's DejaVu Sans: the
// generator's rebuild rule and the settings equality it rests on, the
// validation for fonts that cannot scale, the result lists filled once per
// generation into arrays they keep, the counts, the errors of disposed
// generators and null lists, and the font and screen text natives.
#include "Runtime/ScriptingAPI/TextBindings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedText.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;
using TextRenderingPrivate::Font;

namespace
{
const char kTextTestFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ScriptingAPI_TextBindings : public apitest::GraphicsAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        GraphicsAPITest::RegisterExtraClasses();
        Font::RegisterClass();
        GUIElement::RegisterClass();
        TextRenderingPrivate::GUIText::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        GraphicsAPITest::InitializeExtraClasses();
        Font::InitializeClass();
    }
    void TearDown() override
    {
        GraphicsAPITest::TearDown();
        // Fonts that outlive the base tear-down are gathered into a list first and then deleted,
        // and must be gone before Font::CleanupClass runs.
        for (int32_t classID : {int32_t(CLASS_Font)})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        Font::CleanupClass();
    }

    // A font with its own texture; dynamic unless asked otherwise.
    qe::Font* MakeFont(const char* name, bool dynamic = true)
    {
        Font* font = Make<Font>();
        font->SetName(name);
        // A font that is not dynamic gets no font data, size or texture here; that is the kind
        // used by the test on fonts that cannot scale.
        if (dynamic)
        {
            font->m_ConvertCase = Font::kDynamicFont;
            std::ifstream in(kTextTestFontPath, std::ios::binary);
            font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            font->m_FontSize = 16;
            Texture2D* texture = Make<Texture2D>();
            font->m_Texture = texture;
        }
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return static_cast<qe::Font*>(ManagedWrapperForObject(font));
    }

    static qe::TextGenerationSettings Settings(qe::Font* font)
    {
        // Empty braces zero every field not set below, so overflow starts at 0 and the
        // update-bounds and best-fit flags start off; tests rely on those when they switch one on.
        qe::TextGenerationSettings settings{};
        settings.font = font;
        settings.color = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.fontSize = 16;
        settings.lineSpacing = 1.0f;
        settings.richText = Bool::From(true);
        settings.scaleFactor = 1.0f;
        settings.resizeTextMinSize = 10;
        settings.resizeTextMaxSize = 40;
        settings.generationExtents = qe::Vector2(200.0f, 50.0f);
        settings.pivot = qe::Vector2(0.5f, 0.5f);
        return settings;
    }

    static ManagedString* Str(const char* text) { return mr::StringFromUtf8(text); }
};
}  // namespace

// Watches m_CachedVerts, which get_verts sets and a regeneration clears, so it tells from outside
// whether Populate answered from the managed side.
TEST_F(ScriptingAPI_TextBindings, EqualRequestsGenerateOnceAndTheSettingsEqualityDecidesWhatIsEqual)
{
    qe::Font* font = MakeFont("Sans");
    qe::Font* other = MakeFont("Other");
    qe::TextGenerator* generator = quarnapi::NewTextGenerator();
    const qe::TextGenerationSettings base = Settings(font);
    ASSERT_TRUE(generator->Populate(Str("Hello"), base).IsTrue());
    List<qe::UIVertex>* vertices = generator->get_verts();
    const int32_t version = vertices->version;

    // A request that is equal keeps the lists filled (nothing regenerated);
    // one that differs clears them.
    struct Case
    {
        const char* what;
        void (*change)(qe::TextGenerationSettings&);
        bool regenerates;
    };
    // The two tolerance rows use values that really differ as floats: 1.0f - 1e-7f is about
    // 0.99999988, two steps below 1, and 200.00001f becomes about 200.000015, one step above 200.
    // An exact comparison would call neither equal, so these rows prove that a tolerance is
    // applied. The generateOutOfBounds row shows a field that the equality leaves out.
    const Case cases[] = {
        {"the same", [](qe::TextGenerationSettings&) {}, false},
        {"only generateOutOfBounds", [](qe::TextGenerationSettings& s) { s.generateOutOfBounds = Bool::From(true); }, false},
        {"a colour within the tolerance", [](qe::TextGenerationSettings& s) { s.color.r = 1.0f - 1e-7f; }, false},
        {"extents within the tolerance", [](qe::TextGenerationSettings& s) { s.generationExtents.x = 200.00001f; }, false},
        {"the colour", [](qe::TextGenerationSettings& s) { s.color.g = 0.5f; }, true},
        {"the size", [](qe::TextGenerationSettings& s) { s.fontSize = 17; }, true},
        {"the scale factor", [](qe::TextGenerationSettings& s) { s.scaleFactor = 2.0f; }, true},
        {"the line spacing", [](qe::TextGenerationSettings& s) { s.lineSpacing = 1.5f; }, true},
        {"the anchor", [](qe::TextGenerationSettings& s) { s.textAnchor = 4; }, true},
        {"rich text", [](qe::TextGenerationSettings& s) { s.richText = Bool::From(false); }, true},
        {"best fit", [](qe::TextGenerationSettings& s) { s.resizeTextForBestFit = Bool::From(true); }, true},
        {"update bounds", [](qe::TextGenerationSettings& s) { s.updateBounds = Bool::From(true); }, true},
        {"the overflow", [](qe::TextGenerationSettings& s) { s.horizontalOverflow = 1; }, true},
        {"the pivot", [](qe::TextGenerationSettings& s) { s.pivot.y = 0.0f; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row starts again from the base request and a filled list, so a cleared flag can
        // come only from the one change under test, not from the row before.
        ASSERT_TRUE(generator->Populate(Str("Hello"), base).IsTrue());
        generator->get_verts();
        qe::TextGenerationSettings changed = base;
        c.change(changed);
        generator->Populate(Str("Hello"), changed);
        EXPECT_EQ(generator->m_CachedVerts.IsTrue(), !c.regenerates);
    }
    // A changed font and a changed text regenerate.
    generator->Populate(Str("Hello"), base);
    generator->get_verts();
    qe::TextGenerationSettings withOther = base;
    withOther.font = other;
    generator->Populate(Str("Hello"), withOther);
    EXPECT_FALSE(generator->m_CachedVerts.IsTrue());
    // Sets the flag again, else the next check would pass on the flag cleared above.
    generator->get_verts();
    // Same length and only the last letter differs, so a comparison of lengths alone would miss
    // it.
    generator->Populate(Str("Hellp"), withOther);
    EXPECT_FALSE(generator->m_CachedVerts.IsTrue());

    // Reading the list twice after one generation fills it once.
    generator->Populate(Str("Hello"), base);
    List<qe::UIVertex>* first = generator->get_verts();
    const int32_t filled = first->version;
    // FillGeneratorList advances the version on each fill, so the same list with the same version
    // means that the second read copied nothing.
    EXPECT_EQ(generator->get_verts(), first);
    EXPECT_EQ(first->version, filled);
    EXPECT_GT(filled, version);
    EXPECT_EQ(first->size, generator->get_vertexCount());
    generator->Dispose();
}

// Checks that the warnings follow regenerations and not calls, and that the override made for
// generating stays out of the stored request.
TEST_F(ScriptingAPI_TextBindings, FontsThatCannotScaleGenerateAtSizeZeroWithAWarningNamingThem)
{
    qe::Font* grid = MakeFont("Grid", false);
    qe::TextGenerator* generator = quarnapi::NewTextGenerator();
    qe::TextGenerationSettings settings = Settings(grid);
    // A size and best fit together, so that each of the two warnings is expected exactly once.
    settings.fontSize = 14;
    settings.resizeTextForBestFit = Bool::From(true);
    LogCapture log;
    generator->Populate(Str("abc"), settings);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts (font 'Grid')."), 1);
    EXPECT_EQ(log.Count("Best fit sizes are only supported for dynamic fonts (font 'Grid')."), 1);
    // Storing the corrected values instead would make the next identical request look different
    // and warn again.
    EXPECT_EQ(generator->m_LastSettings.fontSize, 14) << "the settings kept are the caller's";
    EXPECT_TRUE(generator->m_LastSettings.resizeTextForBestFit.IsTrue());
    generator->Populate(Str("abc"), settings);
    EXPECT_EQ(log.Count("Font size and style overrides"), 1) << "an equal request does not regenerate";
    generator->Populate(Str("abcd"), settings);
    EXPECT_EQ(log.Count("Font size and style overrides"), 2) << "each regeneration warns";

    // Without a font the generation fails quietly and every count reads 0.
    settings.font = nullptr;
    // Without a font the native record is cleared and IsValid is false, which is what makes the
    // three counts 0.
    EXPECT_FALSE(generator->Populate(Str("abc"), settings).IsTrue());
    EXPECT_EQ(generator->get_vertexCount(), 0);
    EXPECT_EQ(generator->get_characterCount(), 0);
    EXPECT_EQ(generator->get_lineCount(), 0);
    EXPECT_EQ(log.Count("Font size and style overrides"), 2) << "no font, no name to warn with";
    generator->Dispose();
}

TEST_F(ScriptingAPI_TextBindings, ListsKeepArraysLargeEnoughAndCountsFollowTheLastGeneration)
{
    qe::Font* font = MakeFont("Sans");
    qe::TextGenerator* generator = quarnapi::NewTextGenerator();
    qe::TextGenerationSettings settings = Settings(font);
    ASSERT_TRUE(generator->Populate(Str("abcde"), settings).IsTrue());
    const int32_t vertexCount = generator->get_vertexCount();
    ASSERT_GT(vertexCount, 0);
    EXPECT_EQ(generator->get_characterCount(), 6);
    EXPECT_EQ(generator->get_lineCount(), 1);

    auto* big = mr::New<List<qe::UIVertex>>();
    // Room for 200, well over what five letters need, so the array must be kept and only its
    // contents and the size change.
    big->items = static_cast<ManagedArrayOf<qe::UIVertex>*>(mr::ArrayNew(mr::ClassOf<qe::UIVertex>(), 200));
    ManagedArrayOf<qe::UIVertex>* kept = big->items;
    generator->GetVertices(big);
    EXPECT_EQ(big->items, kept);
    EXPECT_EQ(big->size, vertexCount);
    EXPECT_EQ(big->version, 1);

    auto* small = mr::New<List<qe::UICharInfo>>();
    small->items = static_cast<ManagedArrayOf<qe::UICharInfo>*>(mr::ArrayNew(mr::ClassOf<qe::UICharInfo>(), 2));
    generator->GetCharacters(small);
    EXPECT_EQ(small->items->length, 6) << "replaced by one of exactly the count";
    EXPECT_EQ(small->size, 6);
    // Rising cursor positions show that the elements themselves were copied, not just the count.
    EXPECT_GT((*small->items)[1].cursorPos.x, (*small->items)[0].cursorPos.x);

    // min(length, max(0, (vertices - 4) / 4)), 0 for an empty text.
    EXPECT_EQ(generator->get_characterCountVisible(),
              std::min(5, std::max(0, (vertexCount - 4) / 4)));
    // Changing the stored text without generating moves only the length limit. With 24 vertices,
    // say, (24 - 4) / 4 is 5: five letters give min(5, 5) = 5, and ten still give min(10, 5) = 5,
    // as the vertices are the limit now.
    generator->m_LastString = Str("abcdefghij");
    EXPECT_EQ(generator->get_characterCountVisible(), std::min(10, std::max(0, (vertexCount - 4) / 4)));
    generator->m_LastString = Str("");
    EXPECT_EQ(generator->get_characterCountVisible(), 0);

    // Preferred sizes work on a copy: the caller's settings stay.
    const float width = generator->GetPreferredWidth(Str("abcde abcde"), settings);
    EXPECT_GT(width, 0.0f);
    EXPECT_EQ(settings.horizontalOverflow, 0);
    // The generator remembers the altered copy that was measured, with overflow 1 and update
    // bounds on, so a later Populate with the caller's settings is not an equal request.
    EXPECT_EQ(generator->m_LastSettings.horizontalOverflow, 1);
    EXPECT_TRUE(generator->m_LastSettings.updateBounds.IsTrue());
    EXPECT_GT(generator->GetPreferredHeight(Str("abcde abcde"), settings), 0.0f);
    generator->Dispose();
}

// Separates three kinds of failure by exception class and message: a null list, a generator
// without a record, and a font whose native object is gone.
TEST_F(ScriptingAPI_TextBindings, DisposedGeneratorsNullListsAndDestroyedFontsRaise)
{
    qe::Font* font = MakeFont("Sans");
    qe::TextGenerator* generator = quarnapi::NewTextGenerator();
    // Taken after the generator exists and compared as a difference, so records left by other
    // tests do not matter.
    const int32_t live = GetLiveTextGeneratorRecordCount();
    ManagedObject* raised = apitest::RaisedBy([&] { generator->GetVertices(nullptr); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    EXPECT_EQ(apitest::MessageOf(raised), "The results list cannot be null");

    generator->Dispose();
    EXPECT_EQ(GetLiveTextGeneratorRecordCount(), live - 1);
    // Both the second Dispose and the finalizer find the record field already cleared, so the
    // count drops by one in total.
    generator->Dispose();
    quarnapi::TextGeneratorFinalize(generator);
    EXPECT_EQ(GetLiveTextGeneratorRecordCount(), live - 1) << "the record is freed once";
    raised = apitest::RaisedBy([&] { generator->Populate(Str("x"), Settings(font)); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "GetRef");
    raised = apitest::RaisedBy([&] { generator->get_vertexCount(); });
    EXPECT_EQ(apitest::MessageOf(raised), "GetRef");

    EXPECT_TRUE(font->get_dynamic().IsTrue());
    EXPECT_EQ(font->get_fontSize(), 16);
    EXPECT_TRUE(font->HasCharacter(u'A').IsTrue());
    EXPECT_EQ(font->get_material(), nullptr);
    // Destroys only the native font; the script wrapper stays and the next call finds no object
    // behind it. The empty message tells this failure from the generator's GetRef.
    DeleteObject(static_cast<Object*>(font->m_CachedPtr));
    raised = apitest::RaisedBy([&] { font->get_fontSize(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
    EXPECT_EQ(apitest::MessageOf(raised), "");
}

TEST_F(ScriptingAPI_TextBindings, AScreenTextsMaterialIsItsOwnCopyWhichItKeeps)
{
    GameObject* go = Make<GameObject>();
    TextRenderingPrivate::GUIText* text = Make<TextRenderingPrivate::GUIText>();
    go->AddComponentInternal(text);
    text->Reset();
    Material* shared = Make<Material>();
    shared->SetName("Caption");
    // The text starts with a material it shares, so the built-in fallback is not involved.
    text->SetMaterial(shared);
    qe::GUIText* script = static_cast<qe::GUIText*>(ManagedWrapperForObject(text));
    qe::Material* material = script->get_material();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(mr::StringToUtf8(material->get_name()), "Caption (Instance)");
    // The text's own reference has moved from the shared material to the copy, which
    // GUITextGetMaterial wrote back.
    EXPECT_NE(text->GetMaterialReference().GetInstanceID(), shared->GetInstanceID());
    // The second read finds the copy already stored, so no copy of a copy is made.
    EXPECT_EQ(script->get_material(), material) << "the copy is kept";
}
