#pragma once

// Font (class 128, "Font"): the font asset that text is drawn with. A font is
// either static, with a prebuilt glyph atlas and a fixed table of glyph
// records, or dynamic (m_ConvertCase -2), carrying the bytes of a font file
// whose glyphs FreeType rasterises on demand (FontFaces.h).
//
// Stored fields after the name (class version 5), in order:
// m_AsciiStartOffset, m_Tracking, m_LineSpacing, m_CharacterSpacing,
// m_CharacterPadding, m_ConvertCase, m_DefaultMaterial, m_CharacterRects
// (44-byte CharacterInfo records; a dynamic font writes none and every reader
// drops the stored ones), m_Texture, m_KerningValues (8-byte pairs, in
// stream order), m_PixelScale, m_FontData, m_FontSize (a float on disk),
// m_Ascent, m_Descent, m_DefaultStyle, m_FontNames, m_FallbackFonts,
// m_FontRenderingMode. Older versions read through a type tree: version 1
// adds 1 to the line spacing, versions up to 3 carry grid fonts (one record
// per cell, converted at awake), versions up to 4 derive the descent.
//
// Glyph records are found through a second, sorted array keyed by (index,
// size, style, scale): index ascending, size ascending, style descending,
// scale ascending; the first record with a key wins.
//
// The font's FreeType faces live in its face cache, made with the font and
// destroyed (closing every face) before its data goes. Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Material;
class Texture;

namespace TextRenderingPrivate
{
struct FontFaceCache;
struct FormatChange;

// A cell on a packing page, in page pixels.
struct PackedCell
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A free corner of a packing page; ordered by x + y, then x.
struct PackCorner
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator<(const PackCorner& other) const
    {
        const int64_t a = static_cast<int64_t>(x) + y;
        const int64_t b = static_cast<int64_t>(other.x) + other.y;
        return a != b ? a < b : x < other.x;
    }
};

// One glyph record. index, uv, vert, advance and flipped are stored; size,
// style, scale and the last-used frame live in memory only.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    // Class version 2; a record of another version takes its advance from
    // the vert width.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A kerning key: the left and right characters.
struct KerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct KerningEntry
{
    KerningPair first;
    float second = 0.0f;
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Stored as a "map"; kept in stream order, which is sorted.
struct KerningValues : std::vector<KerningEntry>
{
};

class Font : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Font, NamedObject, CLASS_Font)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : int32_t
    {
        kDynamicFont = -2,
        kMaxFontSize = 500,
    };
    // Font data larger than this is refused when the face is opened.
    static constexpr size_t kMaxFontDataSize = 64u * 1024u * 1024u;

    Font(MemoryLabel label, ObjectCreationMode mode);
    // Closes the faces first, then releases the arrays and the data. The
    // faces of a registered font were closed when it was unregistered: the
    // destructor may run on the batch-delete thread.
    ~Font() override;

    // The main-thread clean-up before the font goes: its faces are closed
    // (they belong to the one FreeType library every font opens faces in).
    void WillUnregister() override;

    // Grid conversion, the glyph lookup, and for a dynamic font the names
    // check ("Font does not contain font names!", then "Arial") and its own
    // face with its metrics.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Tracking 1, line spacing 0.1, ASCII start offset 0, convert case 0.
    void Reset() override;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // The character's glyph index: with convert case 1 or 2 the low byte,
    // taken as a signed byte, changes case; minus m_AsciiStartOffset.
    uint32_t CharacterToIndex(uint32_t character) const;
    // vert, uv and flipped of the glyph; all zero without one (false).
    bool FindGlyph(uint32_t character, int size, int style, float scale, Rectf& outVert, Rectf& outUV,
                   bool& outFlipped) const;
    // True (and the record's last-used frame set) when the glyph exists.
    bool MarkGlyphUsed(uint32_t character, int size, int style, float scale);
    // Dynamic: every character from 32 up. Static: whether the glyph of
    // scale 1 exists (marking it used).
    bool HasCharacter(uint32_t character, int size, int style);
    // The advance times the tracking; 0 without a record.
    float GetGlyphAdvance(uint32_t character, int size, int style, float scale) const;
    // Requests the text's glyphs (scale 1), then the index at which the
    // summed advances first exceed width, the length when the whole text
    // fits, -1 at a character without an advance.
    int CharacterIndexAtWidth(const std::u16string& text, int size, int style, float width);
    // m_Texture's instance ID, else the material's _MainTex, else 0.
    InstanceID ResolveTexture() const;

    // Appends a record and adds it to the sorted lookup.
    void AddGlyphRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size, int style,
                        float advance, float scale);
    void RebuildGlyphLookup();

    // The font's own face from m_FontData (once, while the face cache is
    // empty), then the metrics when m_Ascent is 0.
    void LoadFaceFromMemory();
    // Ascent and line spacing from the first name that has a face at
    // m_FontSize; false (nothing changes) without one.
    bool ComputeMetrics(const std::vector<std::string>& names);

    // Fields (public for the data builder, tests and the layers above).
    int32_t m_AsciiStartOffset;
    float m_Tracking;
    float m_LineSpacing;
    int32_t m_CharacterSpacing;
    int32_t m_CharacterPadding;
    int32_t m_ConvertCase;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale;
    std::vector<char> m_FontData;
    int32_t m_FontSize;
    float m_Ascent;
    float m_Descent;
    uint32_t m_DefaultStyle;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    int32_t m_FontRenderingMode;

    // --- The dynamic texture (DynamicFontTexture.cpp) ---
    // Makes every (character, size, style, scale) of the text present in the
    // texture; changes (rich-text markup, or null) switch size and style at
    // their positions. Rebuilds the texture (keeping this request's glyphs
    // and those used this frame) when it is full, growing it when the
    // estimate or a second failure asks for it. True at once for a static
    // font; false when the texture cannot hold the glyphs.
    bool RequestCharacters(const uint16_t* characters, int count, int size, int style, const FormatChange* changes,
                           int changeCount, float scale);
    // Rasterises one glyph and packs it; false when the pages are full.
    bool AddGlyphToTexture(uint32_t character, int size, int style, float scale);
    // Drops every glyph, re-creates and clears the texture, resets packing.
    // False above the size limit (logged), or without a 2D texture.
    bool ResetDynamicTexture();
    // Doubles the narrower side (the height on a square) and grows the page
    // size for glyphs of glyphSize pixels.
    void GrowTexture(int glyphSize);
    void ResetPagePacking();
    bool RectFitsInPage(const PackedCell& cell) const;
    // Tells the font's script-side listeners that texture coordinates taken
    // before are stale (through the installed handler, FontEvents.h).
    void InvokeTextureRebuilt();

    // The dynamic texture's size (the packing fills it).
    int32_t m_TexWidth;
    int32_t m_TexHeight;
    int32_t m_PageSize;
    int32_t m_PageIndex;
    std::vector<PackedCell> m_PlacedCells;
    std::set<PackCorner> m_FreeCorners;
    std::set<PackCorner>::iterator m_Rover;

    FontFaceCache& GetFaceCache() { return *m_FaceCache; }
    const std::vector<CharacterInfo>& GetGlyphLookup() const { return m_GlyphLookup; }

    static void RegisterClass();
    // The font engine (FontFaces.h).
    static void InitializeClass();
    static void CleanupClass();

private:
    // The page size the current packing state was laid out with.
    int32_t m_PackingPageSize;

    const CharacterInfo* FindRecord(uint32_t character, int size, int style, float scale) const;
    void ConvertGridFont();

    std::vector<CharacterInfo> m_GlyphLookup;
    FontFaceCache* m_FaceCache;
};

// Key order of the sorted lookup.
bool CharacterInfoKeyLess(const CharacterInfo& a, const CharacterInfo& b);
}  // namespace TextRenderingPrivate
