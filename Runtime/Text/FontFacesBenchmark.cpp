// Rasterising printable ASCII (32 to 126) at 32 pixels, unhinted: through
// RenderGlyph from a dynamic font of Liberation Sans's bytes (face lookup by
// name and style, transform, character size, glyph index, load and render),
// against FT_Load_Char with FT_LOAD_RENDER on a face FreeType opens
// directly from the same bytes at the same size.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"

#include <benchmark/benchmark.h>

namespace
{
using TextRenderingPrivate::Font;

const char kFontPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const int kPixelSize = 32;

// Reads the whole file. If it cannot be opened the iterators are equal at once and the result is
// empty.
std::vector<char> FontBytes()
{
    std::ifstream in(kFontPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets up the class tables and one dynamic font, then undoes it in reverse: the font is deleted
// before its class is cleaned up, and the tables are restored last.
struct FontBench
{
    FontBench()
    {
        basetest::EnsureObjectCore();
        tables.Install();
        Font::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        Font::InitializeClass();
        font = static_cast<Font*>(
            ClassRegistry::CreateObject(CLASS_Font, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        font->Reset();
        // The fields are filled between Reset and AwakeFromLoad, so that the awake step sees the
        // finished font.
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = kPixelSize;
        font->m_FontNames = {"Arial"};
        font->m_FontData = FontBytes();
        font->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    ~FontBench()
    {
        DeleteObject(font);
        Font::CleanupClass();
        tables.Restore();
    }

    sceneloadtest::OwnClassTables tables;
    Font* font = nullptr;
};

// Building the font happens before the timed loop, so its cost is not counted. Faces stay cached
// between iterations, which makes this a measure of repeated rendering.
void BM_RenderGlyph_PrintableAscii32px(benchmark::State& state)
{
    FontBench bench;
    for (auto _ : state)
    {
        for (uint32_t c = 32; c < 127; ++c)
        {
            TextRenderingPrivate::RenderedGlyph glyph;
            // Size 0 selects m_FontSize, here 32, and scale 1 leaves it unchanged. DoNotOptimize
            // keeps the compiler from discarding the unused result.
            benchmark::DoNotOptimize(TextRenderingPrivate::RenderGlyph(*bench.font, c, 0, 1.0f, 0, glyph));
            benchmark::DoNotOptimize(glyph.bitmap);
        }
    }
    // The loop covers 127 - 32 = 95 characters, so the reported rate is in glyphs per second.
    state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_RenderGlyph_PrintableAscii32px);

void BM_FreeTypeLoadChar_PrintableAscii32px(benchmark::State& state)
{
    // Must outlive the face, which reads from this buffer instead of a copy.
    const std::vector<char> bytes = FontBytes();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                           0, &face) != 0)
    {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    // 32 * 64 = 2048 in 26.6 units at 72 dpi, the same height RenderGlyph computes for size 32 and
    // scale 1.
    FT_Set_Char_Size(face, 0, kPixelSize * 64, 72, 72);
    for (auto _ : state)
    {
        for (uint32_t c = 32; c < 127; ++c)
        {
            // One call covers the character lookup, loading and rendering that RenderGlyph
            // performs as separate steps.
            benchmark::DoNotOptimize(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING));
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * 95);
    // The face is closed before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadChar_PrintableAscii32px);
}  // namespace
