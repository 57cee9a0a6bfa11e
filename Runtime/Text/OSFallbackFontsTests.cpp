// The operating-system fallback names, and the default font "Arial.ttf"
// with its material from a built-in resource file written here: as the
// screen text's default, and as the last face a glyph is looked for in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Text/OSFallbackFonts.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

using fonttest::Font;
using TextRenderingPrivate::GetDefaultFontAndMaterial;
using TextRenderingPrivate::GetOSFallbackFontNames;

namespace
{
// No built-in resource file is set up here, so the lookup of the default font fails in these
// tests.
class Text_OSFallbackFonts : public fonttest::FontTest
{
};

TEST_F(Text_OSFallbackFonts, NineFixedNamesThePlatformsThenLastResortFilledOnce)
{
    size_t platformCount = 0;
    const char* const* platform = GetSystemFallbackFontNames(platformCount);
    // An assertion that stops the test, since the indices below rely on this count: 9 fixed + 15
    // platform + 1 last = 25.
    ASSERT_EQ(platformCount, 15u);
    // A copy, so the second call at the end is compared with the sizes of the first and not with
    // the same vector.
    const std::vector<std::string> names = GetOSFallbackFontNames();
    ASSERT_EQ(names.size(), 25u);
    const std::vector<std::string> fixed(names.begin(), names.begin() + 9);
    EXPECT_EQ(fixed, (std::vector<std::string>{"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif",
                                               "Microsoft YaHei", "Gulim", "Malgun Gothic", "MS Gothic",
                                               "Nirmala UI"}));
    // Platform names take indices 9 to 23, which leaves 24 for "LastResort".
    for (size_t i = 0; i < platformCount; ++i)
        EXPECT_EQ(names[9 + i], platform[i]);
    EXPECT_EQ(names.back(), "LastResort");
    // "Helvetica Neue" twice: duplicates are kept.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Helvetica Neue"), 2);
    // A second fill would have made the list longer than 25.
    EXPECT_EQ(GetOSFallbackFontNames().size(), 25u);
}

// The element has a font but no material from either source, so the built-in font is needed and
// its absence makes the call fail.
TEST_F(Text_OSFallbackFonts, WithoutTheBuiltinFontOnlyACompleteElementDraws)
{
    Font* font = Make();
    LogCapture log;
    Font* outFont = nullptr;
    Material* outMaterial = nullptr;
    EXPECT_FALSE(GetDefaultFontAndMaterial(PPtr<Font>::FromInstanceID(font->GetInstanceID()), PPtr<Material>(),
                                           outFont, outMaterial));
    EXPECT_EQ(outFont, nullptr);
    EXPECT_EQ(outMaterial, nullptr);
    EXPECT_EQ(log.Count("Couldn't load default font!"), 1);
    // One message in total: the function returns at the missing font and does not go on to report
    // a missing material.
    ASSERT_EQ(log.Types().size(), 1u);
    EXPECT_EQ(log.Types()[0], LogType_Log);
}

// A built-in resource file holding "Arial.ttf" as a font of Liberation Sans
// (10102) and its material (10100), read through the global catalog.
class Text_DefaultFont : public fonttest::FontTest
{
protected:
    void RegisterMoreClasses() override { m_Materials = std::make_unique<materialtest::MaterialEnvironment>(); }

    void SetUp() override
    {
        // The base fixture is set up first. The persistent manager then has to exist before a test
        // body calls WriteResources, which sets a path remap on it.
        FontTest::SetUp();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-font");
        ASSERT_FALSE(m_Folder.empty());
    }
    void BeforeCleanup() override
    {
        // The order matters: the catalog is unloaded and replaced by a fresh one, so the next test
        // starts without its entries. Then the loaded objects go, then the manager that read them,
        // then the folder with the file. The material environment is released last, because the
        // destroyed objects include materials.
        GetBuiltinResourceCatalog().UnloadAll();
        GetBuiltinResourceCatalog() = BuiltinResourceCatalog();
        sceneloadtest::DestroyAllLoadedObjects();
        m_PersistentManager.Destroy();
        sceneloadtest::RemoveFolder(m_Folder);
        m_Materials.reset();
    }

    // Writes the file (the font without a material when asked) and makes
    // the catalog available over it.
    void WriteResources(bool withMaterial)
    {
        SerializedFileBuilder builder;
        Font* font = sceneloadtest::CreateDefaultObject<Font>();
        font->Reset();
        font->SetName("Arial");
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = 16;
        // Just "Arial" is stored. The test on the loaded font expects "Liberation Sans" in front
        // of it, which shows that loading opened the face in m_FontData.
        font->m_FontNames = {"Arial"};
        font->m_FontData = fonttest::ReadFileBytes(fonttest::kLiberationSansFile);
        Material* material = sceneloadtest::CreateDefaultObject<Material>();
        material->SetName("Font Material");
        // Without a material, the font is neither linked to one nor is one added, so the file
        // holds the font alone under 10102.
        if (withMaterial)
        {
            font->m_DefaultMaterial = PPtr<Material>::FromInstanceID(material->GetInstanceID());
            builder.AddObject(10100, *material);
        }
        builder.AddObject(10102, *font);
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/quarn default resources"));
        // The source objects are deleted once the file is written, so what the tests find
        // afterwards was loaded from the file.
        DeleteObject(font);
        DeleteObject(material);
        // Set before Initialize, so the catalog's library path already leads to the file in this
        // test's folder.
        GetPersistentManager().SetPathRemap("Library/quarn default resources",
                                            (m_Folder + "/quarn default resources").c_str());
        GetBuiltinResourceCatalog().Initialize();
    }

    std::string m_Folder;

private:
    std::unique_ptr<materialtest::MaterialEnvironment> m_Materials;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
};

// Each case leaves out the font, the material or both, and checks which source fills the gap. None
// of them may log anything.
TEST_F(Text_DefaultFont, MissingPartsComeFromTheBuiltinFont)
{
    WriteResources(true);
    Font* builtin = TextRenderingPrivate::GetBuiltinDefaultFont();
    ASSERT_NE(builtin, nullptr);
    Material* builtinMaterial = builtin->m_DefaultMaterial.Dereference();
    ASSERT_NE(builtinMaterial, nullptr);
    // The loaded font opened its own face: Liberation Sans, named first.
    EXPECT_EQ(builtin->m_FontNames, (std::vector<std::string>{"Liberation Sans", "Arial"}));

    Font* own = Make();
    Material* ownMaterial = sceneloadtest::CreateDefaultObject<Material>();
    Font* withMaterial = Make();
    // The same material serves as this font's default and, in the third case, as the element's
    // own, so a result equal to ownMaterial shows that the built-in one was not used.
    withMaterial->m_DefaultMaterial = PPtr<Material>::FromInstanceID(ownMaterial->GetInstanceID());
    const PPtr<Font> none;
    struct Case
    {
        const char* name;
        PPtr<Font> font;
        PPtr<Material> material;
        Font* expectedFont;
        Material* expectedMaterial;
    };
    // In the second case the font resolves to own, whose default material is null, so the function
    // goes to the built-in font. It takes only the material from there: the result is own with
    // builtinMaterial.
    const Case cases[] = {
        {"nothing", none, PPtr<Material>(), builtin, builtinMaterial},
        {"a font without a material", PPtr<Font>::FromInstanceID(own->GetInstanceID()), PPtr<Material>(), own,
         builtinMaterial},
        {"a material without a font", none, PPtr<Material>::FromInstanceID(ownMaterial->GetInstanceID()), builtin,
         ownMaterial},
        {"a font with its material", PPtr<Font>::FromInstanceID(withMaterial->GetInstanceID()), PPtr<Material>(),
         withMaterial, ownMaterial},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a message is reported under the case that caused it.
        LogCapture log;
        Font* outFont = nullptr;
        Material* outMaterial = nullptr;
        EXPECT_TRUE(GetDefaultFontAndMaterial(c.font, c.material, outFont, outMaterial));
        EXPECT_EQ(outFont, c.expectedFont);
        EXPECT_EQ(outMaterial, c.expectedMaterial);
        EXPECT_TRUE(log.Messages().empty());
    }
    DeleteObject(ownMaterial);
}

// The built-in font loads, but its material reference resolves to null. The function therefore
// passes the first check and fails at the second, with the message about the material.
TEST_F(Text_DefaultFont, ABuiltinFontWithoutMaterialIsNoDefault)
{
    WriteResources(false);
    LogCapture log;
    Font* outFont = nullptr;
    Material* outMaterial = nullptr;
    // Two empty references force the use of the built-in font.
    EXPECT_FALSE(GetDefaultFontAndMaterial(PPtr<Font>(), PPtr<Material>(), outFont, outMaterial));
    EXPECT_EQ(log.Count("Couldn't load default font material!"), 1);
    EXPECT_EQ(outFont, nullptr);
}

TEST_F(Text_DefaultFont, GlyphsNoOtherFaceDrawsComeFromTheBuiltinFont)
{
    WriteResources(true);
    Font* font = Make();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    // The font has no data of its own and names a family that should not exist, so a glyph for 'A'
    // is left to the built-in font.
    font->m_FontNames = {"No Such Family"};
    font->m_Ascent = 1.0f;
    font->AwakeFromLoad(kAwakeFromLoadDefault);
    TextRenderingPrivate::RenderedGlyph glyph;
    ASSERT_TRUE(TextRenderingPrivate::RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
    EXPECT_NE(glyph.bitmap, nullptr);
    EXPECT_GT(glyph.advance, 0.0f);
    // The font's own cache holds no face after the glyph was drawn, so the bitmap came from a face
    // kept elsewhere.
    EXPECT_EQ(TextRenderingPrivate::GetFaceCount(font->GetFaceCache()), 0u);
    // Liberation Sans has no CJK glyph: nothing draws it.
    EXPECT_FALSE(TextRenderingPrivate::RenderGlyph(*font, 0x4E2D, 0, 1.0f, 0, glyph));
}
}  // namespace
