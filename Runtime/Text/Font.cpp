/*
 * Loads a font's stored fields, brings older layouts up to date, and answers glyph queries for
 * text drawing. Transfer fills the fields, then AwakeFromLoad finishes the load: it scales grid
 * fonts to pixels, builds the sorted lookup and, for a dynamic font, opens its face and resets its
 * texture. Glyph records live twice, in m_CharacterRects and as copies in the sorted
 * m_GlyphLookup; queries read only the copies, so a direct change to the first needs
 * RebuildGlyphLookup. Open faces point into m_FontData and must be closed before those bytes
 * change or go.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/TimeManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Text/FontEvents.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture.h"

// Kerning values serialize as an ordinary container, but the type tree must call them a map, so
// only the type string is replaced.
template<>
struct SerializeTraits<TextRenderingPrivate::KerningValues>
    : SerializeTraitsContainer<TextRenderingPrivate::KerningValues>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

namespace TextRenderingPrivate
{
namespace
{
const uint32_t kUnsetIndex = 0xFFFFFFFFu;
// Grid fonts of older data: more cells than a 256 x 256 grid are refused.
const int64_t kMaxGridCells = 65536;

// A grid font's per-character advance factor (older data).
struct PerCharacterKerning
{
    int32_t first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }
};

// Without a time manager the frame counts as 0, so glyph records can still be made and stamped.
int32_t CurrentFrame()
{
    TimeManagerInterface* time = GetTimeManagerInterface();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// A stored float size, truncated; values outside int's range become 0.
int32_t TruncateFontSize(float size)
{
    // Casting a float outside int's range is undefined in C++, so the check comes before the cast.
    // The upper bound is 2^31 itself with >=, because a float cannot hold 2^31 - 1 exactly. A
    // stored 12.9 gives 12, and NaN gives 0.
    if (!std::isfinite(size) || size >= 2147483648.0f || size < -2147483648.0f)
        return 0;
    return static_cast<int32_t>(size);
}

// Compares the same four fields that CharacterInfoKeyLess orders by. The two must change together,
// or the binary search and the duplicate removal would disagree about what one key is.
bool SameKey(const CharacterInfo& a, const CharacterInfo& b)
{
    return a.index == b.index && a.size == b.size && a.style == b.style && a.scale == b.scale;
}

void LogFontMessage(const char* message, int mode)
{
    DebugLog(message, 0, __FILE__, __LINE__, mode);
}
}  // namespace

bool CharacterInfoKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    // Styles compare as unsigned and in descending order, so style 3 comes before style 0, and a
    // negative style would come before both. Both the sort and the searches use this order, so
    // neither may use another.
    if (a.style != b.style)
        return static_cast<uint32_t>(a.style) > static_cast<uint32_t>(b.style);
    return a.scale < b.scale;
}

// ---------------------------------------------------------------------------
// Stored records

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Records of another version get the glyph's width as their advance, replacing whatever the
    // transfer left there. This has to follow the transfer of vert.
    if (transfer.IsReading() && !transfer.IsCurrentVersion())
        advance = vert.width;
}

const char* KerningPair::GetTypeString()
{
    return CommonString::gLiteral_pair;
}

template<class TransferFunction>
void KerningPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, CommonString::gLiteral_first);
    transfer.Transfer(second, CommonString::gLiteral_second);
}

const char* KerningEntry::GetTypeString()
{
    return CommonString::gLiteral_pair;
}

// The first member is itself a pair, so a stored entry is a pair of character pair and float. The
// member names are part of the stored layout.
template<class TransferFunction>
void KerningEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, CommonString::gLiteral_first);
    transfer.Transfer(second, CommonString::gLiteral_second);
}

// ---------------------------------------------------------------------------
// Font

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_AsciiStartOffset(0),
      m_Tracking(1.0f),
      m_LineSpacing(0.1f),
      m_CharacterSpacing(0),
      m_CharacterPadding(1),
      m_ConvertCase(0),
      m_PixelScale(0.1f),
      m_FontSize(0),
      m_Ascent(0.0f),
      m_Descent(0.0f),
      m_DefaultStyle(0),
      m_FontRenderingMode(0),
      m_TexWidth(256),
      m_TexHeight(256),
      m_PageSize(1),
      m_PageIndex(0),
      m_PackingPageSize(1),
      m_FaceCache(CreateFontFaceCache())
{
    ResetPagePacking();
}

Font::~Font()
{
    // Members are destroyed after this body runs, so m_FontData still exists while the faces that
    // read it are closed.
    DestroyFontFaceCache(m_FaceCache);
    m_FaceCache = nullptr;
}

void Font::WillUnregister()
{
    // Empties the cache but keeps the cache object, which the destructor still has to destroy.
    ClearFontFaceCache(*m_FaceCache);
    Super::WillUnregister();
}

void Font::Reset()
{
    Super::Reset();
    m_Tracking = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// The order of the calls is the stream layout, so a field moved or added here changes the format
// and needs a new version. After a read, m_GlyphLookup still describes the previous records until
// AwakeFromLoad rebuilds it.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    // Comes before the descent is derived further down, so version 1 data uses the corrected
    // spacing there: a stored 0.2 becomes 1.2, and an ascent of 1 then gives a descent of -0.2.
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // An empty local array is written instead of clearing the member, so saving leaves the live
    // glyph records untouched.
    if (transfer.IsWriting() && IsDynamic())
    {
        // A dynamic font's glyphs are made again after loading.
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    }
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_KerningValues, "m_KerningValues");
    transfer.Transfer(m_PixelScale, "m_PixelScale");
    transfer.Align();

    if (transfer.IsVersionSmallerOrEqual(3))
    {
        bool gridFont = false;
        transfer.Transfer(gridFont, "m_GridFont");
        if (gridFont)
        {
            int32_t countX = 0, countY = 0;
            std::vector<PerCharacterKerning> kerning;
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(kerning, "m_PerCharacterKerning");
            // Multiplied in 64 bits, since two large stored counts could overflow an int and slip
            // past the limit. A grid that is refused adds no records and leaves m_PixelScale as it
            // was read.
            const int64_t cells = static_cast<int64_t>(countX) * countY;
            if (countX > 0 && countY > 0 && cells <= kMaxGridCells)
            {
                // A negative scale marks the font for ConvertGridFont and carries the column count
                // to it. The texture's width is looked up only then, at awake.
                m_PixelScale = -static_cast<float>(countX);
                const float x = static_cast<float>(countX), y = static_cast<float>(countY);
                for (int64_t i = 0; i < cells; ++i)
                {
                    const int16_t column = static_cast<int16_t>(i % countX);
                    const int16_t row = static_cast<int16_t>(i / countX);
                    CharacterInfo info;
                    info.index = static_cast<uint32_t>(i);
                    // Cells count from the top left while v grows upwards, so y is the cell's
                    // lower edge. In a 16 x 16 grid, cell 17 is column 1, row 1: x = 0.0625, y = 1
                    // - 0.0625 - 0.0625 = 0.875.
                    info.uv = Rectf{column / x, 1.0f - row / y - 1.0f / y, 1.0f / x, 1.0f / y};
                    info.vert = Rectf{0.0f, 0.0f, 1.0f, -1.0f};
                    info.advance = 1.0f;
                    for (const PerCharacterKerning& k : kerning)
                    {
                        // Entries are keyed by character and cells by index, so the start offset
                        // is taken off first: with offset 32, character 65 sets cell 33. If
                        // several entries match, the last one wins.
                        if (static_cast<int64_t>(k.first) - m_AsciiStartOffset == i)
                            info.advance = k.second;
                    }
                    m_CharacterRects.push_back(info);
                }
            }
        }
    }

    if (transfer.IsReading())
    {
        // The faces read the data in place: close them before it changes.
        ClearFontFaceCache(*m_FaceCache);
    }
    transfer.Transfer(m_FontData, "m_FontData");
    transfer.Align();
    // The size is an int in memory and a float in the stream, so it passes through a local and is
    // copied back only when reading.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = TruncateFontSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_Descent, "m_Descent");
    // The descent is what the line spacing leaves below the ascent: ascent 12 and spacing 15 give
    // -3. It needs both values already read.
    if (transfer.IsVersionSmallerOrEqual(4))
        m_Descent = m_Ascent - m_LineSpacing;
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");

    if (transfer.IsReading() && IsDynamic())
        m_CharacterRects.clear();
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Font)

uint32_t Font::CharacterToIndex(uint32_t character) const
{
    uint32_t c = character;
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // The byte is sign-extended, so with convert case 1 a character 0xE9 becomes 0xFFFFFFE9,
        // and the letter tests do not match it.
        int8_t low = static_cast<int8_t>(character & 0xFFu);
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low = static_cast<int8_t>(low + ('a' - 'A'));
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low = static_cast<int8_t>(low - ('a' - 'A'));
        c = static_cast<uint32_t>(static_cast<int32_t>(low));
    }
    // Unsigned arithmetic: 'a' with convert case 1 and offset 32 gives 65 - 32 = 33, while a
    // character below the offset wraps round to a very large index.
    return c - static_cast<uint32_t>(m_AsciiStartOffset);
}

// Brings the request into the form the lookup's keys have, then searches for an exact match. The
// pointer refers into m_GlyphLookup, so adding a glyph or rebuilding the lookup can invalidate it.
const CharacterInfo* Font::FindRecord(uint32_t character, int size, int style, float scale) const
{
    if (IsDynamic())
    {
        // Size 0 asks for the font's own size. The cap comes second so that it applies to that
        // size too: with m_FontSize 600, a request for 0 looks for 500.
        if (size == 0)
            size = m_FontSize;
        if (size > kMaxFontSize)
            size = kMaxFontSize;
    }
    else
    {
        if (style != 0 || (size != 0 && size != m_FontSize))
            LogFontMessage("Font size and style overrides are only supported for dynamic fonts.", kLogModeWarning);
        // A static font has glyphs of its own size and plain style only.
        size = m_FontSize;
        style = 0;
    }
    CharacterInfo key;
    key.index = CharacterToIndex(character);
    key.size = size;
    key.style = style;
    key.scale = scale;
    auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key, CharacterInfoKeyLess);
    if (it == m_GlyphLookup.end() || !SameKey(*it, key))
        return nullptr;
    return &*it;
}

bool Font::FindGlyph(uint32_t character, int size, int style, float scale, Rectf& outVert, Rectf& outUV,
                     bool& outFlipped) const
{
    const CharacterInfo* info = FindRecord(character, size, style, scale);
    if (info == nullptr)
    {
        // The outputs are cleared on a miss, so a caller that ignores the result gets an empty
        // quad and not values from an earlier glyph.
        outVert = Rectf{0, 0, 0, 0};
        outUV = Rectf{0, 0, 0, 0};
        outFlipped = false;
        return false;
    }
    outVert = info->vert;
    outUV = info->uv;
    outFlipped = info->flipped;
    return true;
}

bool Font::MarkGlyphUsed(uint32_t character, int size, int style, float scale)
{
    // Casting const away is allowed because the font itself is not const here. The frame is no
    // part of the key, so writing it keeps the lookup sorted. The stamp goes on the lookup's copy,
    // not on the record in m_CharacterRects.
    CharacterInfo* info = const_cast<CharacterInfo*>(FindRecord(character, size, style, scale));
    if (info == nullptr)
        return false;
    info->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::HasCharacter(uint32_t character, int size, int style)
{
    // For a dynamic font the answer comes from the character code alone: no glyph is requested,
    // looked up or marked used.
    if (IsDynamic())
        return character >= 32;
    return MarkGlyphUsed(character, size, style, 1.0f);
}

float Font::GetGlyphAdvance(uint32_t character, int size, int style, float scale) const
{
    const CharacterInfo* info = FindRecord(character, size, style, scale);
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

int Font::CharacterIndexAtWidth(const std::u16string& text, int size, int style, float width)
{
    // Must come first, since the advances below are read from records this call creates for a
    // dynamic font. Its result is not needed: a glyph that is still absent shows up as a zero
    // advance.
    RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), size, style,
                      nullptr, 0, 1.0f);
    float sum = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const float advance = GetGlyphAdvance(text[i], size, style, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // Strictly greater, so text that ends exactly at the width fits. With three advances of 5,
        // width 12 returns 2 and width 15 returns 3. The index counts UTF-16 units.
        if (sum > width)
            return static_cast<int>(i);
    }
    return static_cast<int>(text.size());
}

InstanceID Font::ResolveTexture() const
{
    if (Texture* texture = m_Texture.Dereference())
        return texture->GetInstanceID();
    if (Material* material = m_DefaultMaterial.Dereference())
    {
        static const FastPropertyName mainTex("_MainTex");
        Texture* texture = material->GetTexture(mainTex);
        return texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
    }
    return kInstanceIDNone;
}

void Font::AddGlyphRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size,
                          int style, float advance, float scale)
{
    CharacterInfo info;
    // The index is converted as in FindRecord, but size is stored as given. FindRecord turns 0
    // into m_FontSize and caps large sizes, so callers must pass the size already resolved that
    // way.
    info.index = CharacterToIndex(character);
    info.uv = uv;
    info.vert = vert;
    info.flipped = flipped;
    info.size = size;
    info.style = style;
    info.advance = advance;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    m_CharacterRects.push_back(info);
    auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), info, CharacterInfoKeyLess);
    // With a key that is already present, the lookup keeps the earlier record, just as
    // RebuildGlyphLookup does. The new one is still appended to m_CharacterRects.
    if (it == m_GlyphLookup.end() || !SameKey(*it, info))
        m_GlyphLookup.insert(it, info);
}

void Font::RebuildGlyphLookup()
{
    m_GlyphLookup.clear();
    m_GlyphLookup.reserve(m_CharacterRects.size());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo info = m_CharacterRects[i];
        // A record without an index takes its position in the array: the sixth record gets index
        // 5.
        if (info.index == kUnsetIndex)
            info.index = static_cast<uint32_t>(i);
        // Sizes are not stored, so loaded records arrive with 0. They need the font's size here
        // because FindRecord searches static fonts with m_FontSize.
        if (info.size == 0)
            info.size = m_FontSize;
        m_GlyphLookup.push_back(info);
    }
    // Stable, so that the first record of a key is the one kept.
    std::stable_sort(m_GlyphLookup.begin(), m_GlyphLookup.end(), CharacterInfoKeyLess);
    // std::unique removes only neighbouring duplicates, so it relies on the sort just before it.
    m_GlyphLookup.erase(std::unique(m_GlyphLookup.begin(), m_GlyphLookup.end(), SameKey), m_GlyphLookup.end());
}

// Turns cell units into pixels. With 16 columns on a texture 256 wide, s = 16 / 256 = 0.0625, so a
// cell is 16 pixels wide and an advance of 0.5 becomes 8. Without a usable texture s stays 1 and
// the values keep their size.
void Font::ConvertGridFont()
{
    float s = 1.0f;
    if (Texture* texture = PPtr<Texture>::FromInstanceID(ResolveTexture()).Dereference())
    {
        if (texture->GetWidth() > 0)
            s = -m_PixelScale / static_cast<float>(texture->GetWidth());
    }
    // The scale is positive from here on, which stops a second awake from converting the same
    // records again.
    m_PixelScale = s;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf{0.0f, 0.0f, 1.0f / s, -1.0f / s};
        info.advance = info.advance / s;
    }
    m_LineSpacing = m_LineSpacing / s;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Has to precede the rebuild, because the lookup copies the records and would otherwise keep
    // cell units.
    if (m_PixelScale < 0.0f)
        ConvertGridFont();
    RebuildGlyphLookup();
    if (IsDynamic())
    {
        // The fallback name is added before the face is loaded, so the list is not empty when
        // metrics are looked up by name.
        if (m_FontNames.empty())
        {
            LogFontMessage("Font does not contain font names!", kLogModeError);
            m_FontNames.push_back("Arial");
        }
        LoadFaceFromMemory();
        ResetDynamicTexture();
        // Listeners are told only after the texture has been reset, when coordinates they took
        // earlier no longer hold.
        if (mode == kAwakeFromLoadDefault || (mode & 1) != 0)
            InvokeTextureRebuilt();
    }
    // Tests the same mode bit as above but the other way round: when it is set, this notice is
    // skipped.
    if ((mode & 1) == 0)
        NotifyFontsChanged();
}

void Font::RegisterClass()
{
    RegisterObjectClass<Font>(false);
}

// Has to run before a font opens a face, because all faces belong to the one FreeType library.
// CleanupClass is its counterpart.
void Font::InitializeClass()
{
    InitializeFontEngine();
}

void Font::CleanupClass()
{
    CleanupFontEngine();
}
}  // namespace TextRenderingPrivate
