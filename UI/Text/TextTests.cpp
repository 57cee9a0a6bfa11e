// UI text: the mesh copied from the generator (one quad per glyph, the line
// end dropped, pixel snapping, pixels per unit), the generation settings,
// the setters' marks, the font rebuild watcher and its event in the player,
// preferred sizes, the clamps of a stored font record, and on the OpenGL ES
// device a text drawn inside its rectangle only, also after a font rebuild
// in the middle of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Graphics/LayoutRebuildRequest.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Testing/GraphicDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::UI::FontRebuildWatcher;
using qe::UI::Text;
using uitest::TestFonts;
using uitest::UIWorld;

namespace texttest
{
// A text whose string getter raises its font's texture-rebuilt event once
// when `fireOnRead` is set: the event then arrives while the text builds its
// own mesh.
struct FiringText : Text
{
    ::Bool fireOnRead;
};
}  // namespace texttest

QUARN_DECLARE_MANAGED_TYPE(texttest::FiringText);

namespace texttest
{
// When set, the firing text rebuilds this engine font as a full texture
// does (reset, cached layouts dropped, the script side told) in place of
// raising the managed event alone.
TextRenderingPrivate::Font* s_ResetOnFire = nullptr;

// Stands in for the string getter of a FiringText. A mesh build reads the string through the
// table, so raising the event here places it in the middle of that build; the string returned
// afterwards is the plain stored one.
ManagedString* FiringGetText(Text* self)
{
    FiringText* text = static_cast<FiringText*>(self);
    if (text->fireOnRead.IsTrue())
    {
        // Cleared before anything is raised: a handler that reads this string again then finds the
        // flag off and does not raise a second time.
        text->fireOnRead = ::Bool::From(false);
        if (TextRenderingPrivate::Font* font = s_ResetOnFire)
        {
            // The script side is told last, so a text that regenerates inside the event already
            // lays out against the emptied texture.
            font->ResetDynamicTexture();
            TextRenderingPrivate::NotifyFontsChanged();
            font->InvokeTextureRebuilt();
        }
        else
            qe::Font::InvokeTextureRebuilt_Internal(text->GetFont());
    }
    return Text::GetTextBase(self);
}

// Starts from Text's own table and replaces one entry, so everything but the string getter behaves
// as in a plain Text. The type definition keeps the address of this object, which therefore has to
// be a global.
const qe::UI::TextGraphicVTable kFiringTextTable = [] {
    qe::UI::TextGraphicVTable table = Text::MakeTable();
    table.GetText = &FiringGetText;
    return table;
}();

void AddTextTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FiringText>();
}
}  // namespace texttest

QUARN_DEFINE_MANAGED_TYPE(texttest::FiringText)
{
    builder.Name("ManagedUITests", "FiringText").Base<QuarnEngine::UI::Text>().Attributes(kTypeAttrPublic);
    builder.VTable(&texttest::kFiringTextTable);
    // Text's constructor knows nothing of the added field, so a test that wants the event sets
    // fireOnRead itself.
    builder.Constructor(&QuarnEngine::UI::Text::Construct);
    builder.Field("fireOnRead", &texttest::FiringText::fireOnRead);
}

namespace
{
// The comma expression registers both groups of classes while the program's globals are
// initialised, which is ahead of the player start in a test's body or SetUp. The value is true by
// construction; asserting it in the tests ties them to this registration.
const bool s_TextDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses),
                                 uitest::AddUITestClasses(&texttest::AddTextTestClasses), true);

// Counts layout requests while CountLayoutRequest is installed in place of the layout rebuild. The
// rectangle that asked is ignored, so a test can tell that a layout was requested but not for
// which object.
int s_LayoutRequests = 0;
void CountLayoutRequest(qe::RectTransform*)
{
    ++s_LayoutRequests;
}

// Adds a child with a sized rectangle, a renderer and a text. The font may be null, which gives a
// text without geometry. Font and string are set after the component exists, so they pass through
// the real setters and leave their marks; tests that look at marks run a frame first to clear
// these.
Text* MakeText(UIWorld& world, qe::GameObject* parent, const char* name, qe::Vector2 size, qe::Font* font,
               const char* string)
{
    qe::GameObject* object = world.MakeObject(name, parent);
    object->AddComponent<qe::RectTransform>()->set_sizeDelta(size);
    object->AddComponent<qe::CanvasRenderer>();
    Text* text = object->AddComponent<Text>();
    text->SetFont(font);
    text->SetText(mr::StringFromUtf8(string));
    return text;
}

// The text's mesh as its population leaves it.
std::vector<qe::UIVertex> Populated(Text* text, std::vector<int32_t>* indices = nullptr)
{
    // Calls the population directly instead of through the rebuild queue, so a test gets the mesh
    // at once, with no rebuild pass running.
    qe::UI::VertexHelper* builder = qe::UI::VertexHelper::New();
    text->OnPopulateMesh(builder);
    std::vector<qe::UIVertex> vertices(static_cast<size_t>(builder->VertexCount()));
    for (int32_t i = 0; i < builder->VertexCount(); ++i)
        builder->ReadVertex(vertices[static_cast<size_t>(i)], i);
    if (indices != nullptr)
    {
        // A caller may hand in a vector that still holds an earlier mesh.
        indices->clear();
        for (int32_t i = 0; i < builder->indices->get_Count(); ++i)
            indices->push_back(builder->indices->get_Item(i));
    }
    // The builder gives its lists back here, so vertices and indices have to be copied out before
    // this call.
    builder->ReturnStreams();
    return vertices;
}

// Gives each test its own world, canvas and fonts on the shared player, with the layout rebuild
// swapped for the counter. A setter's layout mark then shows up as a number and no real layout
// changes the rectangles, unless a test installs the real function again.
class UI_Text : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_TextDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        world = std::make_unique<UIWorld>();
        uitest::GraphicJournal().clear();
        s_LayoutRequests = 0;
        // The function in place before is kept so that TearDown can put it back for whatever test
        // runs next.
        m_PreviousLayout = qe::UI::SetLayoutRebuildFunction(&CountLayoutRequest);
        canvas = uitest::MakeGraphicCanvas(*world, "Canvas");
    }
    void TearDown() override
    {
        // Restores the earlier function whichever one the test left installed, also after a test
        // that swapped the counter for the real rebuild.
        qe::UI::SetLayoutRebuildFunction(m_PreviousLayout);
        // The world goes before the fonts, because its texts still refer to them.
        world.reset();
        fonts.reset();
        uitest::GraphicJournal().clear();
    }
    Text* Make(const char* name, qe::Font* font, const char* string, qe::Vector2 size = qe::Vector2(200.0f, 40.0f))
    {
        return MakeText(*world, canvas->get_gameObject(), name, size, font, string);
    }
    ::UI::Canvas* NativeCanvas() { return static_cast<::UI::Canvas*>(ManagedObjectGetNative(canvas)); }

    std::unique_ptr<TestFonts> fonts = std::make_unique<TestFonts>();
    std::unique_ptr<UIWorld> world;
    qe::Canvas* canvas = nullptr;

private:
    qe::UI::LayoutRebuildFunction m_PreviousLayout = nullptr;
};
}  // namespace

TEST_F(UI_Text, TheMeshHasOneQuadPerGlyphWithoutTheLineEnd)
{
    qe::Font* font = fonts->Dynamic();
    Text* text = Make("Label", font, "");
    EXPECT_FALSE(text->UsesLegacyMeshPath().IsTrue());
    struct Case
    {
        const char* string;
        int quads;
    };
    for (const Case& c : {Case{"Tap", 3}, Case{"Hi", 2}, Case{"", 0}})
    {
        text->SetText(mr::StringFromUtf8(c.string));
        std::vector<int32_t> indices;
        const std::vector<qe::UIVertex> vertices = Populated(text, &indices);
        // Read after Populated, since the population is what makes the generator lay out the new
        // string.
        const int32_t generated = text->GetTextGenerator()->get_vertexCount();
        ASSERT_EQ(vertices.size(), static_cast<size_t>(4 * c.quads)) << c.string;
        if (c.quads == 0)
            continue;
        // The generator holds one quad more than the mesh, the line end. For "Tap" that is 16
        // generated vertices against 12 in the mesh.
        EXPECT_EQ(generated, 4 * c.quads + 4) << c.string;
        // Two triangles per quad: 0-1-2 and 2-3-0.
        ASSERT_EQ(indices.size(), static_cast<size_t>(6 * c.quads)) << c.string;
        for (int q = 0; q < c.quads; ++q)
        {
            // The second quad of a string, q = 1, starts at vertex 4 and expects 4, 5, 6, 6, 7, 4.
            const std::vector<int32_t> expected = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 3, 4 * q};
            EXPECT_EQ(std::vector<int32_t>(indices.begin() + 6 * q, indices.begin() + 6 * q + 6), expected) << c.string;
        }
        // At scale 1 without pixel snapping, the generator's own positions.
        qe::UIVertex first = text->GetTextGenerator()->get_verts()->get_Item(0);
        // Compared exactly: dividing by 1 and adding no offset leaves the floats as they were.
        EXPECT_EQ(vertices[0].position, first.position) << c.string;
    }
    // Without a font: no geometry at all.
    Text* bare = Make("Bare", nullptr, "Tap");
    EXPECT_TRUE(Populated(bare).empty());
}

TEST_F(UI_Text, PixelSnappingMovesEveryVertexByTheAlignmentPointsFraction)
{
    qe::Font* font = fonts->Dynamic();
    // Upper-left alignment: the point is the rectangle's left edge, at
    // screen x = 160 + offset - 50 on the 320-wide overlay.
    struct Case
    {
        float anchoredX;
        float shift;
    };
    // At 10.3 the left edge lies at 160 + 10.3 - 50 = 120.3 and snaps down to 120, a shift of
    // -0.3. At 10.7 it lies at 120.7 and snaps up to 121, a shift of +0.3. At 10.0 it is already
    // on pixel 120.
    for (const Case& c : {Case{10.3f, -0.3f}, Case{10.7f, 0.3f}, Case{10.0f, 0.0f}})
    {
        Text* text = Make("Label", font, "Tap", qe::Vector2(100.0f, 40.0f));
        text->GetRectTransform()->set_anchoredPosition(qe::Vector2(c.anchoredX, 0.0f));
        NativeCanvas()->SetPixelPerfect(false);
        // The same text is populated twice with nothing but the canvas setting changed, so the
        // difference between the two meshes is the snapping offset alone.
        const std::vector<qe::UIVertex> plain = Populated(text);
        NativeCanvas()->SetPixelPerfect(true);
        const std::vector<qe::UIVertex> snapped = Populated(text);
        ASSERT_EQ(plain.size(), snapped.size());
        ASSERT_FALSE(plain.empty());
        for (size_t i = 0; i < plain.size(); ++i)
        {
            // The shift has to be the same for every vertex. Snapping each glyph by itself would
            // change the spacing inside the word and fail here.
            EXPECT_NEAR(snapped[i].position.x - plain[i].position.x, c.shift, 1e-3f) << c.anchoredX << " vertex " << i;
            // The position has a fraction in x only, so y has to stay exactly equal.
            EXPECT_EQ(snapped[i].position.y, plain[i].position.y) << c.anchoredX << " vertex " << i;
        }
        if (c.shift == 0.0f)
            EXPECT_EQ(snapped[0].position.x, plain[0].position.x) << "no offset on a pixel";
        NativeCanvas()->SetPixelPerfect(false);
        world->DestroyNow(text->get_gameObject());
    }
}

TEST_F(UI_Text, PixelsPerUnitAndTheSettingsFollowTheFontKindAndTheCanvasScale)
{
    qe::Font* dynamicFont = fonts->Dynamic();
    qe::Font* bitmap32 = fonts->Bitmap(32);
    qe::Font* bitmap0 = fonts->Bitmap(0);
    NativeCanvas()->SetScaleFactor(2.0f);
    struct Case
    {
        qe::Font* font;
        int32_t fontSize;
        float pixelsPerUnit;
        int32_t sentSize;
        const char* what;
    };
    // For the bitmap font of size 32 set to 16, 32 / 16 = 2, which happens to equal the canvas
    // scale. The two rows that give 1 are the ones that tell the bitmap rule from the canvas rule;
    // they also cover a zero on either side of that division.
    const Case cases[] = {
        {dynamicFont, 14, 2.0f, 14, "dynamic: the canvas scale"},
        {nullptr, 14, 2.0f, 0, "no font: the canvas scale"},
        {bitmap32, 16, 2.0f, 0, "bitmap 32 at 16"},
        {bitmap32, 0, 1.0f, 0, "bitmap 32 at 0"},
        {bitmap0, 16, 1.0f, 0, "bitmap of size 0"},
    };
    for (const Case& c : cases)
    {
        Text* text = Make("Label", c.font, "Tap");
        text->SetFontSize(c.fontSize);
        text->SetMinSize(4);
        text->SetMaxSize(60);
        EXPECT_FLOAT_EQ(text->GetPixelsPerUnit(), c.pixelsPerUnit) << c.what;
        const qe::TextGenerationSettings settings = text->BuildGenerationSettings(qe::Vector2(7.0f, 9.0f));
        // A size reaches the generator for the dynamic font alone. For a bitmap font or no font,
        // the size and both best-fit limits are sent as 0, although the text itself still holds
        // the values set above.
        EXPECT_EQ(settings.fontSize, c.sentSize) << c.what;
        EXPECT_EQ(settings.resizeTextMinSize, c.sentSize == 0 ? 0 : 4) << c.what;
        EXPECT_EQ(settings.resizeTextMaxSize, c.sentSize == 0 ? 0 : 60) << c.what;
        EXPECT_FLOAT_EQ(settings.scaleFactor, c.pixelsPerUnit) << c.what;
        EXPECT_EQ(settings.generationExtents, qe::Vector2(7.0f, 9.0f)) << c.what;
        EXPECT_FALSE(settings.updateBounds.IsTrue()) << c.what;
        world->DestroyNow(text->get_gameObject());
    }
    // Without a canvas: 1.
    qe::GameObject* loose = world->MakeObject("Loose");
    // The object has no parent and so no canvas above it. The font is dynamic, which would
    // otherwise take the canvas scale.
    loose->AddComponent<qe::RectTransform>();
    Text* outside = loose->AddComponent<Text>();
    outside->SetFont(dynamicFont);
    EXPECT_FLOAT_EQ(outside->GetPixelsPerUnit(), 1.0f);

    // A dynamic font on a canvas of scale 2: the generator works in pixels,
    // the mesh comes back halved.
    Text* scaled = Make("Scaled", dynamicFont, "Tap");
    const std::vector<qe::UIVertex> vertices = Populated(scaled);
    ASSERT_FALSE(vertices.empty());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // One index serves both lists because the mesh keeps the generator's order and the line
        // end comes after all glyphs. A generated x of 28 pixels has to come back as 14 canvas
        // units.
        const qe::Vector3 generated = scaled->GetTextGenerator()->get_verts()->get_Item(static_cast<int32_t>(i)).position;
        EXPECT_FLOAT_EQ(vertices[i].position.x, generated.x / 2.0f) << i;
        EXPECT_FLOAT_EQ(vertices[i].position.y, generated.y / 2.0f) << i;
    }
    // Anchors count along the rows from the upper left, three to a row: 4 is the middle of the
    // middle row and 8 the right end of the bottom row. A value past 8 gives (0, 0) instead of
    // reading beyond the known anchors.
    EXPECT_EQ(Text::AnchorPivot(4), qe::Vector2(0.5f, 0.5f));
    EXPECT_EQ(Text::AnchorPivot(8), qe::Vector2(1.0f, 0.0f));
    EXPECT_EQ(Text::AnchorPivot(9), qe::Vector2(0.0f, 0.0f));
}

TEST_F(UI_Text, SettersMarkOnlyChangesAndClearingMarksGeometryOnly)
{
    qe::Font* font = fonts->Dynamic();
    Text* text = Make("Label", font, "");
    // Clears the marks left by creating the text, so the checks below see those of the setters
    // alone.
    world->Frames(1);
    s_LayoutRequests = 0;
    // Returns what has been marked since the last call, then runs a frame and zeroes the counter
    // for the next one. The flag has to be read before the frame, whose rebuild clears it. A
    // layout mark without a geometry mark would read " layout" and match none of the expected
    // strings.
    auto marks = [&] {
        const std::string seen = std::string(text->geometryDirty.IsTrue() ? "geometry" : "") +
                                 (s_LayoutRequests > 0 ? " layout" : "");
        world->Frames(1);
        s_LayoutRequests = 0;
        return seen;
    };
    text->SetText(nullptr);
    EXPECT_EQ(marks(), "") << "null on an empty text";
    text->SetText(mr::StringFromUtf8("Tap"));
    EXPECT_EQ(marks(), "geometry layout");
    text->SetText(mr::StringFromUtf8("Tap"));
    EXPECT_EQ(marks(), "") << "the same string";
    text->SetText(nullptr);
    EXPECT_EQ(marks(), "geometry") << "clearing marks no layout";
    // Null is stored as an empty string, so readers of the text get an object back even after it
    // was cleared with null.
    ASSERT_NE(text->GetText(), nullptr);
    EXPECT_EQ(text->GetText()->Length(), 0);

    struct Setter
    {
        const char* name;
        void (*same)(Text*);
        void (*change)(Text*);
        const char* changeMarks;
    };
    // Each "same" value is the default of a new record, and the rows run on one text, so a row
    // must be the first to touch its setting. The line spacing step of 1.0000001 is the next float
    // above 1: an approximate compare would take it for unchanged and mark nothing.
    const Setter setters[] = {
        {"font size", [](Text* t) { t->SetFontSize(14); }, [](Text* t) { t->SetFontSize(15); }, "geometry layout"},
        {"style", [](Text* t) { t->SetFontStyle(0); }, [](Text* t) { t->SetFontStyle(1); }, "geometry layout"},
        {"best fit", [](Text* t) { t->SetBestFit(::Bool::From(false)); }, [](Text* t) { t->SetBestFit(::Bool::From(true)); },
         "geometry layout"},
        {"min size", [](Text* t) { t->SetMinSize(10); }, [](Text* t) { t->SetMinSize(11); }, "geometry layout"},
        {"max size", [](Text* t) { t->SetMaxSize(40); }, [](Text* t) { t->SetMaxSize(41); }, "geometry layout"},
        {"alignment", [](Text* t) { t->SetAlignment(0); }, [](Text* t) { t->SetAlignment(3); }, "geometry layout"},
        {"rich text", [](Text* t) { t->SetRichText(::Bool::From(true)); }, [](Text* t) { t->SetRichText(::Bool::From(false)); },
         "geometry layout"},
        {"horizontal overflow", [](Text* t) { t->SetHorizontalOverflow(0); }, [](Text* t) { t->SetHorizontalOverflow(1); },
         "geometry layout"},
        {"vertical overflow", [](Text* t) { t->SetVerticalOverflow(0); }, [](Text* t) { t->SetVerticalOverflow(1); },
         "geometry layout"},
        {"line spacing", [](Text* t) { t->SetLineSpacing(1.0f); }, [](Text* t) { t->SetLineSpacing(1.0000001f); },
         "geometry layout"},
        {"align by geometry", [](Text* t) { t->SetAlignByGeometry(::Bool::From(false)); },
         [](Text* t) { t->SetAlignByGeometry(::Bool::From(true)); }, "geometry"},
    };
    for (const Setter& setter : setters)
    {
        setter.same(text);
        EXPECT_EQ(marks(), "") << setter.name << " unchanged";
        setter.change(text);
        EXPECT_EQ(marks(), setter.changeMarks) << setter.name;
    }

    // The same font again: nothing marked and nothing registered again; a
    // new one moves the registration.
    text->SetFont(font);
    EXPECT_EQ(marks(), "");
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 1);
    qe::Font* other = fonts->Dynamic(20);
    text->SetFont(other);
    // Checked before marks(), because the frame run there rebuilds the material and clears this
    // flag.
    EXPECT_TRUE(text->materialDirty.IsTrue());
    EXPECT_EQ(marks(), "geometry layout");
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 0);
    EXPECT_EQ(FontRebuildWatcher::TextCount(other), 1);
}

TEST_F(UI_Text, TheWatcherReachesEnabledTextsAndUnsubscribesWhenNoneIsLeft)
{
    qe::Font* font = fonts->Dynamic();
    Text* first = Make("First", font, "One");
    Text* second = Make("Second", font, "Two");
    world->Frames(1);
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 2);
    EXPECT_TRUE(FontRebuildWatcher::IsSubscribed());
    // Disabling takes the text out of the font's list, while the other text keeps the list and the
    // subscription alive.
    second->set_enabled(::Bool::From(false));
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 1);

    // The player's rebuilt notification: the engine font's event reaches the
    // managed font's static through the player's text services.
    auto* native = static_cast<TextRenderingPrivate::Font*>(ManagedObjectGetNative(font));
    // Starts at the engine font rather than at the managed event, so the whole way from the native
    // notification to the text is covered.
    native->InvokeTextureRebuilt();
    EXPECT_TRUE(first->geometryDirty.IsTrue()) << "the enabled text is marked again";
    EXPECT_FALSE(second->geometryDirty.IsTrue());
    world->Frames(1);
    EXPECT_FALSE(first->geometryDirty.IsTrue());

    // The last text of the font leaves. Its list has to go as well, since an empty list left
    // behind would still count as a tracked font and hold the subscription. The count of 0 also
    // relies on earlier tests having destroyed their worlds.
    first->set_enabled(::Bool::From(false));
    EXPECT_EQ(FontRebuildWatcher::TrackedFontCount(), 0);
    EXPECT_FALSE(FontRebuildWatcher::IsSubscribed());
    second->set_enabled(::Bool::From(true));
    EXPECT_TRUE(FontRebuildWatcher::IsSubscribed());
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 1);
}

TEST_F(UI_Text, ARebuildDuringATextsOwnBuildIsIgnoredByThatTextOnly)
{
    qe::Font* font = fonts->Dynamic();
    // Assembled by hand because MakeText adds a plain Text.
    qe::GameObject* object = world->MakeObject("Firing", canvas->get_gameObject());
    object->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(200.0f, 40.0f));
    object->AddComponent<qe::CanvasRenderer>();
    auto* firing = object->AddComponent<texttest::FiringText>();
    firing->SetFont(font);
    firing->SetText(mr::StringFromUtf8("Fire"));
    Text* other = Make("Other", font, "Other");
    // After this frame both texts are unmarked, so a mark found below can come from the event
    // alone.
    world->Frames(1);
    ASSERT_FALSE(firing->geometryDirty.IsTrue());
    ASSERT_FALSE(other->geometryDirty.IsTrue());

    firing->fireOnRead = ::Bool::From(true);
    // The build reads the string, the getter raises the event, and the watcher calls both texts
    // while the first is still building. No rebuild pass is running, so the other text takes the
    // branch that marks everything rather than regenerating at once.
    Populated(firing);
    EXPECT_FALSE(firing->fireOnRead.IsTrue()) << "the event was raised during the build";
    EXPECT_FALSE(firing->geometryDirty.IsTrue()) << "the building text ignores it";
    EXPECT_TRUE(other->geometryDirty.IsTrue()) << "every other text of the font gets it";
    // The guard has to be off again after the build, or the text would ignore later rebuilds and
    // keep stale texture coordinates.
    EXPECT_FALSE(firing->ignoreFontRebuild.IsTrue());
}

namespace
{
// A geometry mark's listener: the first text of the test disables itself
// (leaving the font's list during the walk), then raises.
Text* s_Leaving = nullptr;
void LeaveAndRaise()
{
    Text* text = s_Leaving;
    if (text == nullptr)
        return;
    // Cleared first, so that a further mark set off by the disabling or by the rest of the event
    // finds null and returns. The listener thus leaves and raises once.
    s_Leaving = nullptr;
    text->set_enabled(::Bool::From(false));
    mr::RaiseNamed("System", "InvalidOperationException", "a text's listener failed");
}
}  // namespace

TEST_F(UI_Text, TheEventWalksACopySoALeavingOrFailingTextCostsTheOthersNothing)
{
    qe::Font* font = fonts->Dynamic();
    Text* leaving = Make("Leaving", font, "A");
    Text* second = Make("Second", font, "B");
    Text* third = Make("Third", font, "C");
    world->Frames(1);
    // Being registered first, this text is also the first one the event visits. If the walk used
    // the live list, its leaving would move Second into the slot just visited and the walk would
    // step over it.
    leaving->AddGeometryDirtyListener(mr::DelegateFromStatic<qe::UI::CanvasGraphic::DirtyCallback>(&LeaveAndRaise));
    s_Leaving = leaving;
    qe::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_TRUE(second->geometryDirty.IsTrue()) << "the text after the leaving one";
    EXPECT_TRUE(third->geometryDirty.IsTrue());
    EXPECT_EQ(FontRebuildWatcher::TextCount(font), 2);
    // One entry shows that the failure was logged once and did not spread to the texts after it.
    // The context names the object whose listener raised.
    ASSERT_EQ(uitest::LoggedExceptions().size(), 1u);
    EXPECT_EQ(uitest::LoggedExceptions()[0], "InvalidOperationException: a text's listener failed");
    EXPECT_EQ(uitest::LoggedExceptionContexts()[0], "Leaving");
}

TEST_F(UI_Text, PreferredSizesMeasureTheStoredStringWithoutTouchingTheDrawnText)
{
    qe::Font* font = fonts->Dynamic();
    Text* text = Make("Label", font, "Tap the hero", qe::Vector2(400.0f, 40.0f));
    // What the layout reads of it, through its layout input.
    const qe::UI::ILayoutInputVTable* input = qe::UI::LayoutInputOf(text);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetMinWidth(text), 0.0f);
    EXPECT_EQ(input->GetMinHeight(text), 0.0f);
    EXPECT_EQ(input->GetFlexibleWidth(text), -1.0f);
    EXPECT_EQ(input->GetFlexibleHeight(text), -1.0f);
    EXPECT_EQ(input->GetLayoutPriority(text), 0);
    // Gives the drawing generator a result first; otherwise there would be nothing that the
    // measuring could disturb.
    Populated(text);
    qe::TextGenerator* drawn = text->GetTextGenerator();
    const int32_t drawnVertices = drawn->get_vertexCount();

    const float wide = input->GetPreferredWidth(text);
    const float oneLine = text->GetPreferredHeight();
    EXPECT_GT(wide, 40.0f);
    EXPECT_LT(wide, 200.0f);
    EXPECT_GT(oneLine, 10.0f);
    // The height follows the current width: narrower than the string, it
    // wraps onto more lines.
    text->GetRectTransform()->set_sizeDelta(qe::Vector2(wide * 0.6f, 40.0f));
    // At 0.6 of its width the string needs at least two lines, so a factor of 1.5 lies between the
    // height of one line and that of two.
    EXPECT_GT(text->GetPreferredHeight(), oneLine * 1.5f);
    EXPECT_EQ(text->GetPreferredWidth(), wide) << "the width does not depend on the rectangle";
    EXPECT_EQ(drawn->get_vertexCount(), drawnVertices) << "the drawn generator keeps its result";
    EXPECT_NE(text->GetLayoutTextGenerator(), drawn);

    // On a canvas of scale 2 the sizes stay in canvas units.
    text->GetRectTransform()->set_sizeDelta(qe::Vector2(400.0f, 40.0f));
    NativeCanvas()->SetScaleFactor(2.0f);
    // The measuring runs in pixels at twice the size and is divided by 2 again. Glyph widths at
    // the larger size need not be exactly double, hence the tolerance of a tenth.
    EXPECT_NEAR(text->GetPreferredWidth(), wide, wide * 0.1f);
}

TEST_F(UI_Text, ARefreshLayoutsTheTextAtOnce)
{
    // The real layout rebuild in place of the test's counter.
    qe::UI::SetLayoutRebuildFunction(&qe::UI::LayoutRebuildEntry::MarkLayoutForRebuild);
    qe::Font* font = fonts->Dynamic();
    Text* text = Make("Label", font, "Tap", qe::Vector2(10.0f, 10.0f));
    auto* fitter = text->get_gameObject()->AddComponent<qe::UI::ContentSizeFitter>();
    // With this mode the fitter gives the rectangle the text's preferred width, which replaces the
    // 10 it was made with.
    fitter->SetHorizontalFit(2);
    world->Frames(1);
    const float tap = text->GetRectTransform()->get_rect().GetWidth();
    EXPECT_NEAR(tap, text->GetPreferredWidth(), 1e-3f) << "the fitter sized it in the frame's layout";
    text->SetText(mr::StringFromUtf8("Tap the hero twice"));
    // Setting the string only marks the layout; the rectangle keeps its old width until a layout
    // runs.
    EXPECT_EQ(text->GetRectTransform()->get_rect().GetWidth(), tap) << "not before the next layout";
    text->RefreshLayoutNow();
    EXPECT_NEAR(text->GetRectTransform()->get_rect().GetWidth(), text->GetPreferredWidth(), 1e-3f);
    // The new string has 18 characters against 3, so three times the width is a low bar that does
    // not depend on the exact glyph widths.
    EXPECT_GT(text->GetRectTransform()->get_rect().GetWidth(), tap * 3.0f);
}

TEST_F(UI_Text, AStoredFontRecordIsClampedWhenLoaded)
{
    struct Case
    {
        int32_t size, minSize, maxSize;
        int32_t wantSize, wantMin, wantMax;
    };
    // In the first row the size becomes 300, so the maximum is clamped to 300..300. In the third
    // the size becomes 0, which forces the minimum to 0 while the maximum of 8 already fits
    // 0..300. The last row is valid and has to come through unchanged.
    const Case cases[] = {
        {500, -3, 1000, 300, 0, 300},
        {20, 30, 10, 20, 20, 20},
        {-5, 4, 8, 0, 0, 8},
        {14, 10, 40, 14, 10, 40},
    };
    for (const Case& c : cases)
    {
        Text* text = Make("Stored", nullptr, "Tap");
        // Written straight into the record, the way stored data with bad values would arrive,
        // without going through the text's setters.
        text->fontData->fontSize = c.size;
        text->fontData->minSize = c.minSize;
        text->fontData->maxSize = c.maxSize;
        // Instantiating copies the object through its serialized fields, so the copy's record gets
        // the after-load callback and its clamps.
        auto* copy = static_cast<qe::GameObject*>(qe::Object::Instantiate(text->get_gameObject()));
        ASSERT_NE(copy, nullptr);
        Text* loaded = copy->GetComponent<Text>();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetFontSize(), c.wantSize) << c.size;
        EXPECT_EQ(loaded->GetMinSize(), c.wantMin) << c.size;
        EXPECT_EQ(loaded->GetMaxSize(), c.wantMax) << c.size;
        EXPECT_TRUE(mr::StringEqualsUtf8(loaded->GetText(), "Tap"));
        EXPECT_NE(loaded->fontData, text->fontData) << "a record of its own";
        world->DestroyNow(copy);
        world->DestroyNow(text->get_gameObject());
    }
    // A new record has the defaults.
    qe::UI::TextFontData* fresh = qe::UI::TextFontData::NewDefault();
    EXPECT_EQ(fresh->GetFontSize(), 14);
    EXPECT_EQ(fresh->GetMinSize(), 10);
    EXPECT_EQ(fresh->GetMaxSize(), 40);
    EXPECT_EQ(fresh->GetLineSpacing(), 1.0f);
    EXPECT_TRUE(fresh->GetRichText().IsTrue());
}

// On the OpenGL ES device (llvmpipe, 64 x 64, black): a white "HH" of the
// built-in font's face at size 14 in a 40 x 20 rectangle at the centre
// covers pixels inside the rectangle and none outside; after another text's
// generation rebuilt the font's texture during the frame's graphic rebuilds
// (the label then regenerates at once, in the pass), the next frame shows
// the same coverage.
TEST(UI_TextGLES, ATextCoversItsRectangleOnlyAlsoAfterARebuildInTheFrame)
{
    ASSERT_TRUE(s_TextDoublesAdded);
    const std::string& graphics = uitest::StartUIGraphics();
    // A machine without the graphics device skips the test instead of failing it.
    if (!graphics.empty())
        GTEST_SKIP() << graphics;
    // Declared before the world and so destroyed after it, when no text uses the fonts any more.
    TestFonts fonts;
    UIWorld world(true);
    world.UseDisplaySizedScreen();
    qe::Camera* camera = world.MakeCamera("Camera", 0.0f);
    auto* nativeCamera = static_cast<::Camera*>(ManagedObjectGetNative(camera));
    nativeCamera->SetClearFlags(::Camera::kClearSolidColor);
    nativeCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    qe::Canvas* canvas = uitest::MakeGraphicCanvas(world, "Canvas");
    TextRenderingPrivate::Font* native = fonts.NativeDynamic(16);
    Text* text = MakeText(world, canvas->get_gameObject(), "Label", qe::Vector2(40.0f, 20.0f), TestFonts::Wrap(native), "HH");
    text->SetAlignment(4);
    text->SetFontSize(14);
    // A second text of the font, drawing nothing, whose generation rebuilds
    // the font's texture.
    qe::GameObject* late = world.MakeObject("Late", canvas->get_gameObject());
    late->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(10.0f, 10.0f));
    late->AddComponent<qe::CanvasRenderer>();
    auto* firing = late->AddComponent<texttest::FiringText>();
    firing->SetFont(TestFonts::Wrap(native));
    // The recorder sits on the label alone, so the journal below reports the label's meshes and
    // not those of the firing text.
    text->get_gameObject()->AddComponent<uitest::MeshRecorder>();
    world.Frames(3);

    // Counts lit pixels of the last frame inside and outside the label's rectangle. The text is
    // white on black, so the red channel is enough to tell. A failed pixel read leaves the lambda
    // early but not the test.
    auto coverage = [&](int& inside, int& outside) {
        inside = outside = 0;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                uint8_t rgba[4] = {};
                ASSERT_TRUE(world.FramePixel(x, y, rgba));
                const bool lit = rgba[0] > 128;
                // The rectangle covers x 12..51 and y 22..41.
                const bool in = x >= 12 && x < 52 && y >= 22 && y < 42;
                (in ? inside : outside) += lit ? 1 : 0;
            }
        }
    };
    int inside = 0, outside = 0;
    coverage(inside, outside);
    EXPECT_GT(inside, 20) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0);

    texttest::s_ResetOnFire = native;
    firing->fireOnRead = ::Bool::From(true);
    // The label itself is not marked. If its mesh is built in the next frame, the font rebuild
    // must have caused it.
    firing->MarkGeometryDirty();
    uitest::GraphicJournal().clear();
    world.Frames(1);
    // Reset at once, because the pointer is a global and would outlive the font it points to.
    texttest::s_ResetOnFire = nullptr;
    EXPECT_FALSE(firing->fireOnRead.IsTrue()) << "the texture was rebuilt in the frame";
    // Eight vertices are the two glyph quads of "HH". Exactly one entry means the label was
    // regenerated once in this frame, not once in the event and again later in the pass.
    EXPECT_EQ(uitest::GraphicJournal(), std::vector<std::string>{"mesh Label 8"})
        << "the label regenerated at once, in the pass";
    world.Frames(1);
    int insideAfter = 0, outsideAfter = 0;
    coverage(insideAfter, outsideAfter);
    // The glyphs may now lie elsewhere in the texture; stale coordinates would sample the wrong
    // texels and change the number of lit pixels.
    EXPECT_EQ(insideAfter, inside) << "the same glyphs after the rebuild";
    EXPECT_EQ(outsideAfter, 0);
}
