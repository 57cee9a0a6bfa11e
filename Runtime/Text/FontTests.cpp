// The font asset: its stored form through every reader (golden bytes of a
// static and a dynamic font, older versions from trees built here), the
// glyph lookup with its key order, case mapping and size rules, and the
// awake steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/Testing/FontTestSupport.h"

using fonttest::Font;
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::CharacterInfoKeyLess;

namespace
{
// Stored bytes built field by field, in either byte order.
class Stream
{
public:
    explicit Stream(bool bigEndian = false) : m_Big(bigEndian) {}
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v) { Put(&v, 2); }
    void I32(int32_t v) { Put(&v, 4); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I64(int64_t v) { Put(&v, 8); }
    void F(float v) { Put(&v, 4); }
    // Stores a 32-bit length, the bytes without a terminator, then zeros up to a multiple of four.
    // "Arial" takes 4 + 5 + 3 = 12 bytes.
    void Str(const std::string& s)
    {
        I32(static_cast<int32_t>(s.size()));
        for (char c : s)
            U8(static_cast<uint8_t>(c));
        Pad();
    }
    // A reference takes 12 bytes: a 32-bit file number and a 64-bit number that is zero here. An
    // object given by instance ID 77 is written with 77 in the first part.
    void PPtr(int32_t fileID)
    {
        I32(fileID);
        I64(0);
    }
    // Padding counts from the start of the stream, so a font must be built in one stream for its
    // alignment to come out right.
    void Pad()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    // Takes the value's bytes as they lie in memory and reverses them for big-endian output, which
    // presumes a little-endian host. The 16-bit value 65 becomes 65, 0 or, reversed, 0, 65. At
    // most 8 bytes fit the buffer.
    void Put(const void* v, size_t n)
    {
        uint8_t b[8];
        std::memcpy(b, v, n);
        for (size_t i = 0; i < n; ++i)
            m_Bytes.push_back(m_Big ? b[n - 1 - i] : b[i]);
    }
    bool m_Big;
    std::vector<uint8_t> m_Bytes;
};

// The static font "S" of the golden bytes.
void FillStaticFont(Font& font)
{
    font.SetName("S");
    font.m_AsciiStartOffset = 32;
    font.m_Tracking = 1.5f;
    font.m_LineSpacing = 12.0f;
    font.m_CharacterSpacing = 1;
    font.m_CharacterPadding = 2;
    font.m_ConvertCase = 0;
    // Size, style and scale keep their defaults, because the stored record holds only index, uv,
    // vert, advance and flipped.
    CharacterInfo info;
    info.index = 33;
    info.uv = Rectf{0.5f, 0.25f, 0.125f, 0.0625f};
    info.vert = Rectf{1.0f, -2.0f, 8.0f, -9.0f};
    info.advance = 7.0f;
    info.flipped = true;
    font.m_CharacterRects = {info};
    // No object with this ID is needed: the stored form and the checks use the number alone.
    font.m_Texture = PPtr<Texture>::FromInstanceID(77);
    TextRenderingPrivate::KerningEntry kerning;
    kerning.first.first = 65;
    kerning.first.second = 86;
    kerning.second = -1.5f;
    font.m_KerningValues.push_back(kerning);
    font.m_PixelScale = 0.1f;
    font.m_FontSize = 16;
    font.m_Ascent = 13.0f;
    font.m_Descent = -3.0f;
    font.m_DefaultStyle = 0;
    font.m_FontNames = {"Arial"};
    font.m_FontRenderingMode = 1;
}

// Written by hand instead of taken from the writer, so that a change of order, width or padding in
// the writer is caught. The sequence is the stored order of the fields, and editing it means
// changing the format.
std::vector<uint8_t> StaticFontBytes(bool big)
{
    Stream s(big);
    s.Str("S");
    s.I32(32);
    s.F(1.5f);
    s.F(12.0f);
    s.I32(1);
    s.I32(2);
    s.I32(0);
    // The default material, left empty.
    s.PPtr(0);
    // Number of glyph records; a count comes before the elements of every list here.
    s.I32(1);
    s.U32(33);
    // Four numbers of uv, four of vert, then the advance.
    for (float v : {0.5f, 0.25f, 0.125f, 0.0625f, 1.0f, -2.0f, 8.0f, -9.0f, 7.0f})
        s.F(v);
    // A bool is one byte, so three zeros follow to bring the next field back to a multiple of
    // four.
    s.U8(1);
    s.Pad();
    s.PPtr(77);
    s.I32(1);
    // The two 16-bit characters of a kerning key fill four bytes together, so no padding stands
    // between key and value.
    s.U16(65);
    s.U16(86);
    s.F(-1.5f);
    s.F(0.1f);
    s.I32(0);  // no font data
    // The size is stored as a float, although the font is compared with whole numbers.
    s.F(16.0f);
    s.F(13.0f);
    s.F(-3.0f);
    s.U32(0);
    s.I32(1);
    s.Str("Arial");
    s.I32(0);  // no fallback fonts
    s.I32(1);
    return s.Bytes();
}

// The dynamic font "D": three bytes of data, size 20, two names; the glyph
// record it holds in memory is not written.
void FillDynamicFont(Font& font)
{
    font.SetName("D");
    font.m_ConvertCase = Font::kDynamicFont;
    // An in-memory record that must not reach the stored bytes: the matching stream has a record
    // count of zero.
    font.m_CharacterRects.resize(1);
    font.m_FontData = {1, 2, 3};
    font.m_FontSize = 20;
    font.m_DefaultStyle = 2;
    font.m_FontNames = {"Liberation Sans", "DejaVu Sans"};
    font.m_FallbackFonts = {PPtr<Font>::FromInstanceID(5)};
}

// The fields FillDynamicFont leaves alone appear here with their construction values, such as
// tracking 1, line spacing 0.1 and padding 1. Changing a default in the font therefore breaks
// these bytes too.
std::vector<uint8_t> DynamicFontBytes(bool big)
{
    Stream s(big);
    s.Str("D");
    s.I32(0);
    s.F(1.0f);
    s.F(0.1f);
    s.I32(0);
    s.I32(1);
    // Convert case -2 is what marks a font as dynamic.
    s.I32(-2);
    s.PPtr(0);
    s.I32(0);  // no records
    s.PPtr(0);
    s.I32(0);  // no kerning
    s.F(0.1f);
    s.I32(3);
    s.U8(1);
    s.U8(2);
    s.U8(3);
    // Three data bytes need one zero to reach a multiple of four.
    s.Pad();
    s.F(20.0f);
    s.F(0.0f);
    s.F(0.0f);
    s.U32(2);
    s.I32(2);
    s.Str("Liberation Sans");
    s.Str("DejaVu Sans");
    s.I32(1);
    s.PPtr(5);
    s.I32(0);
    return s.Bytes();
}

// The reader type and the bytes have to match: BinaryReadTransfer takes the little-endian form and
// SwappedBinaryReadTransfer the big-endian one.
template<class ReadTransfer>
void ReadFont(Font& font, const std::vector<uint8_t>& bytes)
{
    // Declared before the transfer, which reads through it, so that it also outlives the transfer.
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // Chosen at compile time, because each method accepts only its own transfer type and the other
    // call would not compile.
    if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
        font.Transfer_BinaryRead(transfer);
    else
        font.Transfer_SwappedBinaryRead(transfer);
    transfer.GetCachedReader().End();
}

// The tree describes the layout of the bytes, so fields are matched by name and can be converted.
// That makes this the path for data written by older versions.
void ReadFontWithTree(Font& font, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    font.Transfer_TypeTreeRead(transfer);
    transfer.GetCachedReader().End();
}

void BuildFontTree(Font& shape, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &shape, static_cast<int32_t>(sizeof(Font)));
    shape.Transfer_TypeTreeBuild(transfer);
}

// A failed ASSERT leaves only this function, not the test that called it. The ones here guard the
// element accesses that follow them.
void ExpectStaticFields(const Font& font)
{
    EXPECT_STREQ(font.GetName(), "S");
    EXPECT_EQ(font.m_AsciiStartOffset, 32);
    EXPECT_EQ(font.m_Tracking, 1.5f);
    EXPECT_EQ(font.m_LineSpacing, 12.0f);
    EXPECT_EQ(font.m_CharacterSpacing, 1);
    EXPECT_EQ(font.m_CharacterPadding, 2);
    ASSERT_EQ(font.m_CharacterRects.size(), 1u);
    const CharacterInfo& info = font.m_CharacterRects[0];
    EXPECT_EQ(info.index, 33u);
    EXPECT_EQ(info.uv, (Rectf{0.5f, 0.25f, 0.125f, 0.0625f}));
    EXPECT_EQ(info.vert, (Rectf{1.0f, -2.0f, 8.0f, -9.0f}));
    EXPECT_EQ(info.advance, 7.0f);
    EXPECT_TRUE(info.flipped);
    EXPECT_EQ(font.m_Texture.GetInstanceID(), 77);
    ASSERT_EQ(font.m_KerningValues.size(), 1u);
    EXPECT_EQ(font.m_KerningValues[0].first.first, 65);
    EXPECT_EQ(font.m_KerningValues[0].first.second, 86);
    EXPECT_EQ(font.m_KerningValues[0].second, -1.5f);
    EXPECT_EQ(font.m_FontSize, 16);
    EXPECT_EQ(font.m_Ascent, 13.0f);
    EXPECT_EQ(font.m_Descent, -3.0f);
    EXPECT_EQ(font.m_FontNames, (std::vector<std::string>{"Arial"}));
    EXPECT_EQ(font.m_FontRenderingMode, 1);
}

void ExpectDynamicFields(const Font& font)
{
    EXPECT_STREQ(font.GetName(), "D");
    EXPECT_TRUE(font.IsDynamic());
    EXPECT_TRUE(font.m_CharacterRects.empty());
    EXPECT_EQ(font.m_FontData, (std::vector<char>{1, 2, 3}));
    EXPECT_EQ(font.m_FontSize, 20);
    EXPECT_EQ(font.m_DefaultStyle, 2u);
    EXPECT_EQ(font.m_FontNames, (std::vector<std::string>{"Liberation Sans", "DejaVu Sans"}));
    ASSERT_EQ(font.m_FallbackFonts.size(), 1u);
    EXPECT_EQ(font.m_FallbackFonts[0].GetInstanceID(), 5);
}

class Text_Font : public fonttest::FontTest
{
};

class Text_FontOldVersionsBase : public fonttest::FontTest
{
protected:
    // The grid test makes a WideTexture and refers to it through a PPtr<Texture>, so both classes
    // are registered, Texture first.
    void RegisterMoreClasses() override
    {
        Texture::RegisterClass();
        fonttest::WideTexture::RegisterClass();
    }
};

// ---------------------------------------------------------------------------
// Stored form

TEST_F(Text_Font, StaticAndDynamicFontsWriteTheGoldenBytesAndEveryReaderReadsThemBack)
{
    struct Case
    {
        const char* name;
        // Fill, bytes and expect describe one font from three sides and have to be changed
        // together.
        void (*fill)(Font&);
        std::vector<uint8_t> (*bytes)(bool);
        void (*expect)(const Font&);
    };
    const Case cases[] = {
        {"static", &FillStaticFont, &StaticFontBytes, &ExpectStaticFields},
        {"dynamic", &FillDynamicFont, &DynamicFontBytes, &ExpectDynamicFields},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Font* source = Make();
        c.fill(*source);
        const std::vector<uint8_t> little = c.bytes(false);
        // Writer and readers are each held against the golden bytes, not against each other, so
        // matching mistakes in both cannot cancel out.
        EXPECT_EQ(serializetest::WriteObjectBytes(*source), little);

        Font* plain = Make();
        ReadFont<BinaryReadTransfer>(*plain, little);
        c.expect(*plain);

        Font* swapped = Make();
        // The same fields in big-endian order must give the same font.
        ReadFont<SwappedBinaryReadTransfer>(*swapped, c.bytes(true));
        c.expect(*swapped);

        TypeTree tree;
        BuildFontTree(*Make(), tree);
        // A new font for every reader, so no value left by an earlier read can satisfy the checks.
        Font* guided = Make();
        ReadFontWithTree(*guided, tree, little);
        c.expect(*guided);
    }
}

// Names and types in the tree are part of the format, since stored data is matched through them. A
// renamed field or a changed type would cut off older files.
TEST_F(Text_Font, TypeTreeNamesTheStoredTypes)
{
    TypeTree tree;
    BuildFontTree(*Make(), tree);
    struct Expected
    {
        const char* name;
        const char* type;
    };
    const Expected expected[] = {
        {"m_CharacterRects", "vector"}, {"index", "unsigned int"},     {"uv", "Rectf"},
        {"advance", "float"},           {"flipped", "bool"},           {"m_KerningValues", "map"},
        {"m_FontData", "vector"},       {"m_FontSize", "float"},       {"m_DefaultStyle", "unsigned int"},
        {"m_FontNames", "vector"},      {"m_FallbackFonts", "vector"}, {"m_DefaultMaterial", "PPtr<Material>"},
        {"m_Texture", "PPtr<Texture>"}, {"m_FontRenderingMode", "int"},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        bool found = false;
        // The search ends at the first node of that name, so a name used more than once is checked
        // at its first place in the tree.
        for (size_t i = 0; i < tree.Nodes().size() && !found; ++i)
        {
            TypeTreeIterator node(&tree, i);
            if (std::strcmp(node.Name(), e.name) == 0)
            {
                EXPECT_STREQ(node.Type(), e.type);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    bool recordVersion2 = false, kerningKeyPair = false, fallbackType = false;
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.Type(), "CharacterInfo") == 0)
            recordVersion2 = node.GetNode()->m_Version == 2;
        if (std::strcmp(node.Type(), "UInt16") == 0)
            kerningKeyPair = true;
        if (std::strcmp(node.Type(), "PPtr<Font>") == 0)
            fallbackType = true;
    }
    EXPECT_TRUE(recordVersion2);
    EXPECT_TRUE(kerningKeyPair);
    EXPECT_TRUE(fallbackType);
    // The root node carries the font's own version. StoredVersionsOneToFourAreConverted overwrites
    // this number to imitate older data.
    EXPECT_EQ(tree.Nodes()[0].m_Version, 5);
}

TEST_F(Text_Font, ReadingADynamicFontDropsStoredRecords)
{
    // The static bytes with convert case -2: a dynamic font stored with one
    // record, as older writers left them.
    std::vector<uint8_t> bytes = StaticFontBytes(false);
    const int32_t dynamic = -2;
    // The convert case lies at byte 28: the name "S" takes 8 bytes (length 4, letter 1, padding
    // 3), and five 4-byte fields follow it.
    std::memcpy(bytes.data() + 8 + 20, &dynamic, 4);
    Font* font = Make();
    ReadFont<BinaryReadTransfer>(*font, bytes);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_TRUE(font->m_CharacterRects.empty());
    // The names come after the records, so reading them correctly shows that the dropped record's
    // bytes were still consumed.
    EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"Arial"}));
}

// Line spacing is corrected first and descent follows from the result. Version 1 gives 12 + 1 = 13
// and then 13 - 13 = 0, version 4 gives 13 - 12 = 1, and version 5 keeps the stored -3.
TEST_F(Text_Font, StoredVersionsOneToFourAreConverted)
{
    const std::vector<uint8_t> bytes = StaticFontBytes(false);
    struct Case
    {
        int16_t version;
        float lineSpacing;
        float descent;
    };
    // Version 1: line spacing + 1; up to 4: descent = ascent - line spacing.
    const Case cases[] = {
        {1, 13.0f, 0.0f},
        {4, 12.0f, 1.0f},
        {5, 12.0f, -3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        TypeTree tree;
        BuildFontTree(*Make(), tree);
        // Only the version number changes. The rest of the tree still describes the present
        // layout, so the same bytes stay readable.
        tree.Nodes()[0].m_Version = c.version;
        Font* font = Make();
        ReadFontWithTree(*font, tree, bytes);
        EXPECT_EQ(font->m_LineSpacing, c.lineSpacing);
        EXPECT_EQ(font->m_Descent, c.descent);
        EXPECT_EQ(font->m_Ascent, 13.0f);
    }
}

// A version-3 font as older data stored it: a 16 x 16 grid with advance
// factors for two characters, and glyph records of version 1 whose advance
// was stored as "width".
struct OldCharacterInfo
{
    uint32_t index = 0;
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float width = 0.0f;
    bool flipped = false;
    // The same type name as the present record, so the reader sees an older version of that type
    // and not an unrelated one.
    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // Pads after the bool, so that the next record starts on a multiple of four.
        transfer.Align();
    }
};

// The older kerning entry has one character code as its key and an advance factor as its value,
// where the present one is keyed by a pair of characters.
struct OldKerning
{
    int32_t first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The order of the Transfer calls is the order of the bytes, and the strings are the names the
// font's reader looks for.
struct OldFont
{
    std::string name = "Grid";
    int32_t asciiStartOffset = 32;
    float lineSpacing = 1.0f;
    std::vector<OldCharacterInfo> records;
    bool gridFont = true;
    int32_t countX = 16;
    int32_t countY = 16;
    std::vector<OldKerning> kerning;
    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(records, "m_CharacterRects");
        transfer.Transfer(gridFont, "m_GridFont");
        transfer.Align();
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(kerning, "m_PerCharacterKerning");
    }
};

class Text_FontOldVersions : public Text_FontOldVersionsBase
{
protected:
    // Tree and bytes come from the same Transfer method, so they always agree. The font is
    // returned as read, without the awake step, so a caller can check it before and after that
    // step.
    Font* ReadOld(OldFont& old)
    {
        TypeTree tree;
        serializetest::BuildTypeTree(old, tree);
        const std::vector<uint8_t> bytes = serializetest::WriteBytes(old);
        Font* font = Make();
        MemoryCacheReader source(bytes.data(), bytes.size());
        TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        font->Transfer_TypeTreeRead(transfer);
        // Catches a tree and stream that do not fit together, which could otherwise pass unnoticed
        // as default values.
        EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
        transfer.GetCachedReader().End();
        return font;
    }
};

// The stored grid becomes 16 * 16 = 256 records on reading, measured in cells. The awake step then
// turns cells into pixels.
TEST_F(Text_FontOldVersions, AGridFontWithoutTextureConvertsAtScaleOneAndKeepsTheLastFactor)
{
    OldFont old;
    // The start offset 32 is taken off the key. Cell 5 is given twice and the later 0.75 wins,
    // while cell 300 lies outside the 256 cells and changes nothing.
    old.kerning = {{32 + 5, 0.5f}, {32 + 5, 0.75f}, {32 + 300, 2.0f}};
    Font* font = ReadOld(old);
    ASSERT_EQ(font->m_CharacterRects.size(), 256u);
    // A negative scale marks a grid that is not measured yet. The awake step replaces it, here
    // with 1 because there is no texture.
    EXPECT_EQ(font->m_PixelScale, -16.0f);
    const CharacterInfo& cell = font->m_CharacterRects[17];  // column 1, row 1
    EXPECT_EQ(cell.index, 17u);
    EXPECT_FLOAT_EQ(cell.uv.x, 1.0f / 16);
    // Rows count from the top of the texture but uv.y from the bottom, so row 1 starts at 1 - 1/16
    // - 1/16 = 0.875.
    EXPECT_FLOAT_EQ(cell.uv.y, 1.0f - 1.0f / 16 - 1.0f / 16);
    EXPECT_FLOAT_EQ(cell.uv.width, 1.0f / 16);
    EXPECT_EQ(font->m_CharacterRects[5].advance, 0.75f);
    // A cell without a factor is one whole cell wide.
    EXPECT_EQ(font->m_CharacterRects[6].advance, 1.0f);

    font->AwakeFromLoad(kAwakeFromLoadFromFile);
    // No texture: s = 1.
    EXPECT_EQ(font->m_PixelScale, 1.0f);
    EXPECT_EQ(font->m_CharacterRects[5].vert, (Rectf{0, 0, 1, -1}));
    EXPECT_EQ(font->GetGlyphAdvance(32 + 5, 0, 0, 1.0f), 0.75f);
}

// A cell measures 256 / 16 = 16 pixels. The factor 0.5 gives an advance of 8, a cell without a
// factor gets 16, and line spacing 0.5 becomes 8.
TEST_F(Text_FontOldVersions, AGridOnA256WideTextureMeasuresSixteenPixelCells)
{
    OldFont old;
    old.lineSpacing = 0.5f;
    old.kerning = {{32 + 2, 0.5f}};
    Font* font = ReadOld(old);
    fonttest::WideTexture* texture = Make<fonttest::WideTexture>();
    // Has to be set before the awake step, which measures the texture.
    font->m_Texture = PPtr<Texture>::FromInstanceID(texture->GetInstanceID());
    font->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(font->m_PixelScale, 1.0f / 16);
    EXPECT_EQ(font->m_CharacterRects[2].vert, (Rectf{0, 0, 16, -16}));
    EXPECT_EQ(font->m_CharacterRects[2].advance, 8.0f);
    EXPECT_EQ(font->m_CharacterRects[3].advance, 16.0f);
    EXPECT_EQ(font->m_LineSpacing, 8.0f);
    EXPECT_EQ(font->ResolveTexture(), texture->GetInstanceID());
}

// A version 1 record has no "advance" field. The value is taken from the vert width, 9, and the
// stored "width" of 4 is left unused.
TEST_F(Text_FontOldVersions, GlyphRecordsOfAnotherVersionTakeTheirAdvanceFromTheVertWidth)
{
    OldFont old;
    // Without the grid flag the stored records are used instead of ones made from the cell counts.
    old.gridFont = false;
    OldCharacterInfo record;
    record.index = 3;
    record.vert = Rectf{0, 0, 9, -10};
    record.width = 4.0f;
    old.records = {record};
    Font* font = ReadOld(old);
    ASSERT_EQ(font->m_CharacterRects.size(), 1u);
    EXPECT_EQ(font->m_CharacterRects[0].advance, 9.0f);
    EXPECT_EQ(font->m_CharacterRects[0].index, 3u);
}

TEST_F(Text_FontOldVersions, GridsBeyondTheCellLimitOrWithoutCellsMakeNoRecords)
{
    struct Case
    {
        int32_t x, y;
    };
    // A zero count, a negative count, and 4096 * 4096 = 16777216 cells. The last must be refused
    // before memory is set aside for that many records.
    for (const Case& c : {Case{0, 16}, Case{-4, 4}, Case{4096, 4096}})
    {
        SCOPED_TRACE(c.x);
        OldFont old;
        old.countX = c.x;
        old.countY = c.y;
        Font* font = ReadOld(old);
        EXPECT_TRUE(font->m_CharacterRects.empty());
    }
}

// ---------------------------------------------------------------------------
// Glyph lookup

CharacterInfo Record(uint32_t index, int size, int style, float scale, float advance)
{
    // The tests use the advance as a tag to recognise a record. The rectangles and flipped keep
    // their defaults.
    CharacterInfo info;
    info.index = index;
    info.size = size;
    info.style = style;
    info.scale = scale;
    info.advance = advance;
    return info;
}

// Index and size rise, style falls and scale rises. For index 65 at size 10, style 2 (advance 4)
// comes first, then style 0 at scale 0.5 (6), then style 0 at scale 1 (3).
TEST_F(Text_Font, LookupOrdersByIndexSizeStyleDescendingScaleAndKeepsTheFirstOfAKey)
{
    Font* font = Make();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 10;
    font->m_CharacterRects = {
        Record(66, 10, 0, 1, 1), Record(65, 12, 0, 1, 2), Record(65, 10, 0, 1, 3), Record(65, 10, 2, 1, 4),
        Record(65, 10, 0, 1, 5),  // same key as the third: dropped
        Record(65, 10, 0, 0.5f, 6), Record(0xFFFFFFFFu, 0, 0, 1, 7),
    };
    font->RebuildGlyphLookup();
    const std::vector<CharacterInfo>& lookup = font->GetGlyphLookup();
    std::vector<float> advances;
    for (const CharacterInfo& info : lookup)
        advances.push_back(info.advance);
    // The unset index became its position (6), size 0 became the font size.
    EXPECT_EQ(advances, (std::vector<float>{7, 4, 6, 3, 2, 1}));
    EXPECT_EQ(lookup[0].index, 6u);
    EXPECT_EQ(lookup[0].size, 10);
    // The order must be the one CharacterInfoKeyLess defines, since a sorted search with any other
    // order would miss records that exist.
    EXPECT_TRUE(std::is_sorted(lookup.begin(), lookup.end(), CharacterInfoKeyLess));
    EXPECT_EQ(font->GetGlyphAdvance('A', 10, 0, 1.0f), 3.0f);
    EXPECT_EQ(font->GetGlyphAdvance('A', 0, 2, 1.0f), 4.0f);
    // Style 1 has no record here, and the lookup does not fall back to the plain one.
    EXPECT_EQ(font->GetGlyphAdvance('A', 10, 1, 1.0f), 0.0f);
}

// Case 1 maps to upper case, 2 to lower, and both 0 and 3 leave the character alone. Mapping keeps
// only the low byte: 0x0161 has the low byte 0x61, which is 'a', and so becomes 'A'.
TEST_F(Text_Font, CaseConversionLooksAtTheLowByte)
{
    struct Case
    {
        int32_t convertCase;
        uint32_t character;
        uint32_t index;
    };
    const Case cases[] = {
        {1, 'a', 'A'},     {1, 'A', 'A'},  {1, 0x0161, 'A'}, {2, 'A', 'a'}, {2, 'z', 'z'},
        {0, 'a', 'a'},     {0, 0x0161, 0x0161}, {3, 'a', 'a'},
        // A low byte above 127 is a negative signed byte.
        {1, 0x00E9, 0xFFFFFFE9u},
    };
    Font* font = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.character);
        font->m_ConvertCase = c.convertCase;
        EXPECT_EQ(font->CharacterToIndex(c.character), c.index);
    }
    font->m_ConvertCase = 1;
    font->m_AsciiStartOffset = 32;
    // The offset is taken off after the case mapping: 'a' becomes 65, and 65 - 32 is 33. The other
    // order would yield 65.
    EXPECT_EQ(font->CharacterToIndex('a'), static_cast<uint32_t>('A' - 32));
}

// An override brings a warning, yet the glyph is still found, drawn from the font's own size and
// plain style. Size 0 and the font's own size 16 do not count as overrides.
TEST_F(Text_Font, StaticFontsWarnAboutOverridesAndLookUpTheirOwnSizeAndPlainStyle)
{
    Font* font = Make();
    font->m_FontSize = 16;
    font->m_CharacterRects = {Record('A', 0, 0, 1, 9)};
    font->RebuildGlyphLookup();
    struct Case
    {
        int size, style;
        bool warns;
    };
    const Case cases[] = {{0, 0, false}, {16, 0, false}, {20, 0, true}, {16, 1, true}, {0, 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size * 10 + c.style);
        LogCapture log;
        Rectf vert, uv;
        bool flipped = true;
        EXPECT_TRUE(font->FindGlyph('A', c.size, c.style, 1.0f, vert, uv, flipped));
        EXPECT_FALSE(flipped);
        EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), c.warns ? 1 : 0);
    }
    // The outputs start with values other than zero, so the checks below prove that a miss clears
    // them.
    Rectf vert{1, 1, 1, 1}, uv{1, 1, 1, 1};
    bool flipped = true;
    EXPECT_FALSE(font->FindGlyph('B', 0, 0, 1.0f, vert, uv, flipped));
    EXPECT_EQ(vert, (Rectf{0, 0, 0, 0}));
    EXPECT_EQ(uv, (Rectf{0, 0, 0, 0}));
    EXPECT_FALSE(flipped);
}

// Sizes above 500 are looked up as 500, so 600 and 501 find the record stored at 500. Below the
// cap the size must match exactly, and 499 finds nothing.
TEST_F(Text_Font, DynamicSizesAreCappedAt500)
{
    Font* font = Make();
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->AddGlyphRecord(Rectf{0, 0, 1, 1}, Rectf{0, 0, 5, -5}, 'A', false, 500, 0, 11.0f, 1.0f);
    // Set after the record was added: tracking is applied when the advance is asked for, 11 * 2 =
    // 22, and is not stored in the record.
    font->m_Tracking = 2.0f;
    EXPECT_EQ(font->GetGlyphAdvance('A', 600, 0, 1.0f), 22.0f);
    EXPECT_EQ(font->GetGlyphAdvance('A', 500, 0, 1.0f), 22.0f);
    EXPECT_EQ(font->GetGlyphAdvance('A', 499, 0, 1.0f), 0.0f);
    EXPECT_TRUE(font->MarkGlyphUsed('A', 501, 0, 1.0f));
    // Size 0 means the font's own 16, for which there is no record.
    EXPECT_FALSE(font->MarkGlyphUsed('A', 0, 0, 1.0f));
}

// A dynamic font can draw glyphs on demand, so the answer does not depend on its records, of which
// it has none here. A static font has only what its lookup holds.
TEST_F(Text_Font, HasCharacterOnDynamicFontsIsEveryPrintableCharacter)
{
    Font* dynamic = Make();
    dynamic->m_ConvertCase = Font::kDynamicFont;
    Font* fixed = Make();
    fixed->m_CharacterRects = {Record('A', 0, 0, 1, 1)};
    fixed->RebuildGlyphLookup();
    struct Case
    {
        Font* font;
        uint32_t character;
        bool has;
    };
    const Case cases[] = {
        {dynamic, 'A', true}, {dynamic, 0x4E2D, true}, {dynamic, '\t', false}, {dynamic, ' ', true},
        {fixed, 'A', true},   {fixed, 'B', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.font->HasCharacter(c.character, 0, 0), c.has) << c.character;
}

// The advances of "abab" add up to 3, 8, 11 and 16. A width of exactly 8 still includes the second
// character, and 7.9 does not. A character without a glyph gives -1, and a text that fits gives
// its length.
TEST_F(Text_Font, CharacterIndexAtWidthStopsWhereTheAdvancesPassTheWidth)
{
    Font* font = Make();
    font->m_CharacterRects = {Record('a', 0, 0, 1, 3), Record('b', 0, 0, 1, 5)};
    font->RebuildGlyphLookup();
    struct Case
    {
        const char16_t* text;
        float width;
        int index;
    };
    const Case cases[] = {
        {u"abab", 100.0f, 4}, {u"abab", 8.0f, 2}, {u"abab", 7.9f, 1}, {u"abab", 0.0f, 0},
        {u"axb", 100.0f, -1}, {u"", 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->CharacterIndexAtWidth(c.text, 0, 0, c.width), c.index);
}

// The name is put into the font's own list by the awake step, so later code can rely on a dynamic
// font having at least one name.
TEST_F(Text_Font, ADynamicFontWithoutNamesIsDrawnAsArial)
{
    Font* font = Make();
    font->m_ConvertCase = Font::kDynamicFont;
    LogCapture log;
    font->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1);
    EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"Arial"}));
}

// Several of these values also stand in the golden bytes of the dynamic font, so a changed default
// shows up in both places.
TEST_F(Text_Font, ConstructionAndResetGiveTheStartingValues)
{
    Font* font = Make();
    EXPECT_EQ(font->m_Tracking, 1.0f);
    EXPECT_EQ(font->m_LineSpacing, 0.1f);
    EXPECT_EQ(font->m_AsciiStartOffset, 0);
    EXPECT_EQ(font->m_ConvertCase, 0);
    EXPECT_EQ(font->m_CharacterPadding, 1);
    EXPECT_EQ(font->m_CharacterSpacing, 0);
    EXPECT_EQ(font->m_PixelScale, 0.1f);
    EXPECT_EQ(font->m_TexWidth, 256);
    EXPECT_EQ(font->m_TexHeight, 256);
    // Without a texture the result is the none ID.
    EXPECT_EQ(font->ResolveTexture(), kInstanceIDNone);
}
}  // namespace
