// libFuzzer target for fonts. The first byte holds options: bit 2 clear, the
// rest is a stored font read by the reader of bits 0-1 (plain, byte-swapped,
// tree-guided in either byte order), then awakened (a dynamic font opens
// its own face from whatever data it read); bit 2 set, the rest is the font
// file of a dynamic font (m_FontData). Either way the font's glyph lookups
// run, and a few characters are rasterised through RenderGlyph in the
// rendering mode of bits 3-4 and the style of bits 5-6, at a size bounded
// by 64 pixels: each either draws nothing or a bitmap of rows x width bytes
// within its pitch. A stored font is written, read back and must give the
// same bytes again.
//
// No installed-font lookup and no built-in font are present: the faces are
// only those of the input.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes the bytes of
// Liberation Sans Regular as font data, a bitmap-only BDF font, and a stored
// dynamic font (with a small BDF as its data) and a stored static font for
// every reader there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using TextRenderingPrivate::Font;

namespace
{
const char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kBitmapFont[] =
    "STARTFONT 2.1\nFONT -Quarn-Fuzz-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\nSIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
    "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n18\n24\n42\n42\n7E\n42\n42\n00\n"
    "ENDCHAR\nENDFONT\n";

Font* CreateFont()
{
    Font* font = CreateObjectOfClass<Font>(CLASS_Font);
    font->Reset();
    return font;
}

const TypeTree& StoredTree()
{
    static TypeTree* tree = NewObjectTypeTree<Font>(CLASS_Font);
    return *tree;
}

void CheckGlyphs(Font& font, uint8_t options, uint8_t sizeByte)
{
    font.m_FontRenderingMode = (options >> 3) & 3;
    const int style = (options >> 5) & 3;
    const int size = 1 + sizeByte % 64;
    for (uint32_t character : {0x41u, 0x67u, 0x20u, 0x4E2Du, 0x10FFFFu})
    {
        TextRenderingPrivate::RenderedGlyph glyph;
        if (!TextRenderingPrivate::RenderGlyph(font, character, size, 1.0f, style, glyph))
            continue;
        if (glyph.bitmap == nullptr)
            continue;
        if (glyph.width <= 0 || glyph.rows <= 0 || glyph.pitch < glyph.width)
            Fail("a glyph bitmap has impossible dimensions");
        volatile uint32_t sum = 0;
        for (int row = 0; row < glyph.rows; ++row)
            for (int x = 0; x < glyph.width; ++x)
                sum = sum + glyph.bitmap[static_cast<size_t>(row) * static_cast<size_t>(glyph.pitch) + x];
    }
    Rectf vert, uv;
    bool flipped = false;
    font.FindGlyph('A', 0, 0, 1.0f, vert, uv, flipped);
    (void)font.GetGlyphAdvance('A', 600, 1, 1.0f);
    (void)font.CharacterIndexAtWidth(u"Ag", 0, 0, 10.0f);
    (void)font.HasCharacter('A', 0, 0);
}

std::vector<uint8_t> ReadFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    const std::string stem = std::string(folder) + "/seed-";
    std::vector<uint8_t> liberation = ReadFileBytes(kLiberationSansPath);
    liberation.insert(liberation.begin(), static_cast<uint8_t>(4));
    written += WriteSeedFile(stem + "liberation-data.bin", liberation) ? 1 : 0;
    std::vector<uint8_t> bitmap(kBitmapFont, kBitmapFont + sizeof(kBitmapFont) - 1);
    bitmap.insert(bitmap.begin(), static_cast<uint8_t>(4 | (2 << 3)));
    written += WriteSeedFile(stem + "bitmap-data.bin", bitmap) ? 1 : 0;

    Font* dynamic = CreateFont();
    dynamic->m_ConvertCase = Font::kDynamicFont;
    dynamic->m_FontSize = 16;
    dynamic->m_FontNames = {"Fuzz"};
    dynamic->m_FontData.assign(kBitmapFont, kBitmapFont + sizeof(kBitmapFont) - 1);
    written += WriteReaderSeeds(folder, "dynamic", WriteObject(*dynamic));
    DeleteObject(dynamic);

    Font* fixed = CreateFont();
    fixed->m_FontSize = 12;
    fixed->m_AsciiStartOffset = 32;
    for (uint32_t i = 0; i < 4; ++i)
        fixed->AddGlyphRecord(Rectf{0, 0, 0.25f, 0.25f}, Rectf{0, 0, 8, -8}, 65 + i, false, 0, 0, 8.0f, 1.0f);
    TextRenderingPrivate::KerningEntry kerning;
    kerning.first.first = 65;
    kerning.first.second = 66;
    kerning.second = -1.0f;
    fixed->m_KerningValues.push_back(kerning);
    written += WriteReaderSeeds(folder, "static", WriteObject(*fixed));
    DeleteObject(fixed);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        RegisterClasses({&Font::RegisterClass});
        Font::InitializeClass();
        (void)StoredTree();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    Font* font = CreateFont();
    if ((options & 4) != 0)
    {
        font->m_ConvertCase = Font::kDynamicFont;
        font->m_FontSize = 16;
        font->m_FontNames = {"Fuzz"};
        font->m_FontData.assign(data + 1, data + size);
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        CheckGlyphs(*font, options, data[size - 1]);
        DeleteObject(font);
        return 0;
    }
    ReadObject(*font, StoredTree(), data + 1, size - 1, ReaderFromBits(options));
    font->AwakeFromLoad(kAwakeFromLoadFromFile);
    CheckGlyphs(*font, options, data[size - 1]);

    // A written font reads back to the same bytes.
    const std::vector<uint8_t> written = WriteObject(*font);
    Font* again = CreateFont();
    ReadObject(*again, StoredTree(), written.data(), written.size(), kReaderBinary);
    if (WriteObject(*again) != written)
        Fail("a written font did not read back as itself");
    DeleteObject(again);
    DeleteObject(font);
    return 0;
}
