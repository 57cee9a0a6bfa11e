/*
 * Turns a (family name, style) request and a character into an open FreeType face, and that face
 * into pixels. RenderGlyph drives the path: FindFaceForCharacter walks the candidate names,
 * FindFaceInCaches checks the open faces, and LookupSystemFace asks the platform and opens a file
 * on a miss. Faces opened on the way stay in the font's FontFaceCache, while what was learned
 * about system files goes into one index shared by all fonts. The library, the index and the
 * scratch bitmap are file-level state, so InitializeFontEngine has to run before the first face is
 * wanted and CleanupFontEngine after the last one is closed.
 */
#include "Runtime/Text/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/OSFallbackFonts.h"
#include "Runtime/Text/SystemFontLookup.h"

namespace TextRenderingPrivate
{
namespace
{
// Key of both the per-font caches and the system index. Names compare byte for byte, so a
// different case or spacing is a different key; style holds bit 1 for bold and bit 2 for italic.
struct FontFaceKey
{
    std::string name;
    int32_t style;

    bool operator<(const FontFaceKey& other) const
    {
        const int c = name.compare(other.name);
        if (c != 0)
            return c < 0;
        return style < other.style;
    }
};

struct SystemFaceEntry
{
    std::string path;  // empty: no system face for the key (final)
    int32_t faceIndex;
};

// Remembers answers by key and, separately, the files already read, so that a file holding many
// faces is scanned once however many keys lead to it.
struct SystemFontIndex
{
    std::map<FontFaceKey, SystemFaceEntry> entries;
    std::set<std::string> scannedFiles;
};

FT_Library s_Library = nullptr;
// Kept beside the library because FT_Done_Library does not free the memory record it was given;
// DestroyFreeTypeLibrary does that.
FT_Memory s_LibraryMemory = nullptr;
// Between the class's start-up and clean-up; the library itself is made at
// the first face or glyph that needs it (FreeType is opened then), once: a
// failure is logged once and stays.
bool s_LibraryInitialized = false;
bool s_LibraryFailed = false;
// Target of the conversion to 8-bit gray, reused from glyph to glyph; its buffer comes from the
// library's memory and has to be released before the library goes.
FT_Bitmap s_GrayScratch;
bool s_GrayScratchInitialized = false;
SystemFontIndex* s_SystemFontIndex = nullptr;

void LogFontMessage(const char* message, int mode)
{
    DebugLog(message, 0, __FILE__, __LINE__, mode);
}

// FreeType's memory hooks, over the engine allocator.
void* FontEngineAlloc(FT_Memory, long size)
{
    if (size <= 0)
        return nullptr;
    return MallocLabeled(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                         __LINE__);
}

void FontEngineFree(FT_Memory, void* block)
{
    if (block != nullptr)
        FreeLabeled(block, kMemFont);
}

void* FontEngineRealloc(FT_Memory, long, long newSize, void* block)
{
    if (newSize <= 0)
        return nullptr;
    return ReallocLabeled(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                          __FILE__, __LINE__);
}

// Does the work of FT_Init_FreeType by hand so that the memory record can carry the engine's
// hooks. On failure both outputs are null and the record is already freed.
FT_Error CreateFreeTypeLibrary(FT_Library& outLibrary, FT_Memory& outMemory)
{
    outLibrary = nullptr;
    outMemory = nullptr;
    FT_Memory memory = static_cast<FT_Memory>(
        MallocLabeled(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        LogFontMessage("FT_Init_FreeType: cannot allocate memory manager", kLogModeError);
        return FT_Err_Out_Of_Memory;
    }
    memory->user = nullptr;
    memory->alloc = &FontEngineAlloc;
    memory->free = &FontEngineFree;
    memory->realloc = &FontEngineRealloc;
    const FT_Error error = FT_New_Library(memory, &outLibrary);
    if (error != 0)
    {
        FreeLabeled(memory, kMemFont);
        outLibrary = nullptr;
        return error;
    }
    // A library from FT_New_Library has no modules; without the default ones there would be no
    // driver to open a font and no renderer.
    FT_Add_Default_Modules(outLibrary);
    outMemory = memory;
    return 0;
}

void DestroyFreeTypeLibrary(FT_Library library, FT_Memory memory)
{
    if (library == nullptr)
        return;
    // The library goes first: it releases its own blocks through the record's free hook, so the
    // record must still exist here.
    FT_Done_Library(library);
    if (memory != nullptr)
        FreeLabeled(memory, kMemFont);
}

// Single way to the library, made on demand. Before InitializeFontEngine it returns null without
// logging; after a failed attempt s_LibraryFailed keeps later calls from trying or logging again.
FT_Library GetLibrary()
{
    if (s_Library == nullptr && s_LibraryInitialized && !s_LibraryFailed &&
        CreateFreeTypeLibrary(s_Library, s_LibraryMemory) != 0)
    {
        s_LibraryFailed = true;
        LogFontMessage("Could not initialize FreeType", kLogModeError);
    }
    return s_Library;
}

// Translates bit by bit because the two layouts are swapped: FreeType uses 1 for italic and 2 for
// bold. A bold-only face has style_flags 2 and yields 1.
int StyleBitsFromFaceFlags(FT_Long styleFlags)
{
    int bits = 0;
    if (styleFlags & FT_STYLE_FLAG_BOLD)
        bits |= 1;
    if (styleFlags & FT_STYLE_FLAG_ITALIC)
        bits |= 2;
    return bits;
}

SystemFontIndex& GetSystemFontIndex()
{
    if (s_SystemFontIndex == nullptr)
        s_SystemFontIndex = QUARN_NEW(SystemFontIndex, kMemFont)();
    return *s_SystemFontIndex;
}

// Opens face faceIndex of a file; null when it cannot be opened.
FT_Face OpenFileFace(const std::string& path, int faceIndex)
{
    FT_Library library = GetLibrary();
    if (library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

struct FaceInfo
{
    long faceCount = 1;
    std::string familyName;
    std::string styleName;
    FT_Long styleFlags = 0;
    FT_Long faceFlags = 0;
};

// Opens the face just long enough to copy its description. A face without a family name counts as
// unreadable, since it could not be keyed.
bool ReadFaceInfo(const std::string& path, int faceIndex, FaceInfo& out)
{
    FT_Face face = OpenFileFace(path, faceIndex);
    if (face == nullptr)
        return false;
    const bool named = face->family_name != nullptr;
    if (named)
    {
        out.faceCount = face->num_faces;
        out.familyName = face->family_name;
        out.styleName = face->style_name != nullptr ? face->style_name : "";
        out.styleFlags = face->style_flags;
        out.faceFlags = face->face_flags;
    }
    // The names were copied into strings above because FreeType's own pointers die with the face.
    FT_Done_Face(face);
    return named;
}

// emplace keeps an entry that is already there, so the first file scanned for a key wins and a
// later one cannot replace it, not even a negative entry.
void RegisterSystemFace(const FontFaceKey& key, const std::string& path, int faceIndex)
{
    GetSystemFontIndex().entries.emplace(key, SystemFaceEntry{path, faceIndex});
}

// Registers the faces of one file. The bound starts at 1 and is corrected by the first face read:
// for a collection of three, n = 0 sets it to 3 and the loop goes on to 1 and 2. An unreadable
// later face is skipped alone; if face 0 is unreadable, the bound stays 1 and nothing is
// registered.
void ScanFontFile(const std::string& path)
{
    long faceCount = 1;
    for (long n = 0; n < faceCount; ++n)
    {
        FaceInfo info;
        if (!ReadFaceInfo(path, static_cast<int>(n), info))
            continue;
        faceCount = info.faceCount;
        // Faces with only fixed-size bitmaps are left out, as glyphs are wanted at arbitrary
        // sizes.
        if (info.faceFlags & FT_FACE_FLAG_SCALABLE)
            RegisterSystemFace(FontFaceKey{info.familyName, StyleBitsFromFaceFlags(info.styleFlags)}, path,
                               static_cast<int>(n));
    }
}

// Unlike RegisterSystemFace this overwrites. The empty path makes LookupSystemFace answer null for
// the key without asking the platform again.
void StoreNegative(const FontFaceKey& key)
{
    GetSystemFontIndex().entries[key] = SystemFaceEntry{std::string(), 0};
}

// Handles the platform answering with another family than the one asked for. If "Foo" is answered
// by "Bar", the entry recorded for "Bar" is copied under "Foo", so the next request for "Foo" hits
// directly. When "Bar" has no entry either, both keys become negative.
void AliasSystemFace(const FontFaceKey& key, const SystemFontAnswer& answer)
{
    SystemFontIndex& index = GetSystemFontIndex();
    const FontFaceKey platformKey{answer.familyName, (answer.bold ? 1 : 0) | (answer.italic ? 2 : 0)};
    auto found = index.entries.find(platformKey);
    if (found != index.entries.end())
    {
        const SystemFaceEntry entry = found->second;
        index.entries[key] = entry;
        return;
    }
    StoreNegative(key);
    StoreNegative(platformKey);
}
}  // namespace

// Owns its faces: ClearFontFaceCache closes one handle per entry, so two keys must not share a
// handle.
struct FontFaceCache
{
    std::map<FontFaceKey, FT_Face> faces;
};

// ---------------------------------------------------------------------------
// Engine start-up and clean-up

void InitializeFontEngine()
{
    CreateOSFallbackFontNames();
    s_LibraryInitialized = true;
    // Clears an earlier failure, so that a new start-up gets a fresh attempt at making the
    // library.
    s_LibraryFailed = false;
    RegisterAllowedNameConversion("CharacterInfo", "width", "advance");
}

// Order matters: the scratch buffer is freed through the library, so it goes first. Font caches
// have to be closed before this call, because FT_Done_Library also destroys faces still open and
// their handles would dangle.
void CleanupFontEngine()
{
    if (s_GrayScratchInitialized)
    {
        if (s_Library != nullptr)
            FT_Bitmap_Done(s_Library, &s_GrayScratch);
        s_GrayScratchInitialized = false;
    }
    if (s_LibraryInitialized)
    {
        DestroyFreeTypeLibrary(s_Library, s_LibraryMemory);
        s_Library = nullptr;
        s_LibraryMemory = nullptr;
        s_LibraryInitialized = false;
        s_LibraryFailed = false;
    }
    ResetSystemFontIndex();
    DestroyOSFallbackFontNames();
}

bool IsFontEngineInitialized()
{
    return GetLibrary() != nullptr;
}

bool IsFontLibraryMade()
{
    return s_Library != nullptr;
}

int GetFaceStyleBits(const FT_FaceRec_* face)
{
    return face != nullptr ? StyleBitsFromFaceFlags(face->style_flags) : 0;
}

std::string GetFaceFamilyName(const FT_FaceRec_* face)
{
    return face != nullptr && face->family_name != nullptr ? std::string(face->family_name) : std::string();
}

// ---------------------------------------------------------------------------
// Face caches

FontFaceCache* CreateFontFaceCache()
{
    return QUARN_NEW(FontFaceCache, kMemFont)();
}

void ClearFontFaceCache(FontFaceCache& cache)
{
    for (auto& entry : cache.faces)
        FT_Done_Face(entry.second);
    cache.faces.clear();
}

void DestroyFontFaceCache(FontFaceCache* cache)
{
    if (cache == nullptr)
        return;
    ClearFontFaceCache(*cache);
    QUARN_DELETE(cache, kMemFont);
}

size_t GetFaceCount(const FontFaceCache& cache)
{
    return cache.faces.size();
}

FT_FaceRec_* GetCachedFace(const FontFaceCache& cache, const std::string& name, int style)
{
    auto found = cache.faces.find(FontFaceKey{name, style});
    return found != cache.faces.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// The font's own face and its metrics

void Font::LoadFaceFromMemory()
{
    // Opens the font's own bytes only while the cache is empty, so a repeated call neither reopens
    // the face nor replaces faces found since.
    if (!m_FontData.empty() && m_FaceCache->faces.empty())
    {
        FT_Face face = nullptr;
        // Data above the size limit leaves library null and so takes the same failure path as
        // bytes FreeType rejects.
        FT_Library library = m_FontData.size() <= kMaxFontDataSize ? GetLibrary() : nullptr;
        // FreeType does not copy the buffer: m_FontData must stay allocated and unchanged until
        // the faces opened from it are closed.
        const bool opened = library != nullptr &&
                            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                               static_cast<FT_Long>(m_FontData.size()), 0, &face) == 0;
        if (!opened)
        {
            LogFontMessage("Failed to load font from memory", kLogModeError);
        }
        else
        {
            const std::string family =
                face->family_name != nullptr ? std::string(face->family_name) : std::string("Unreadeable font name.");
            // The file's real family goes to the front so that name searches try it before the
            // others. The comparison keeps a reload from inserting it twice in a row.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int style = StyleBitsFromFaceFlags(face->style_flags);
            m_FaceCache->faces[FontFaceKey{family, style}] = face;
            if (style != 0)
            {
                // Requests for the plain family find the styled file too.
                FT_Face plain = nullptr;
                // A second handle on the same bytes, because the cache closes each entry
                // separately.
                if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()),
                                       static_cast<FT_Long>(m_FontData.size()), 0, &plain) == 0)
                {
                    auto inserted = m_FaceCache->faces.emplace(FontFaceKey{family, 0}, plain);
                    if (!inserted.second)
                        FT_Done_Face(plain);
                }
            }
        }
    }
    // An ascent of zero stands for metrics not yet computed. The operating-system names are tried
    // only when none of the font's own names gives usable metrics.
    if (m_Ascent == 0.0f)
    {
        if (!ComputeMetrics(m_FontNames))
            ComputeMetrics(GetOSFallbackFontNames());
    }
}

// Takes the metrics from the first name whose plain-style face can be sized. Font units are scaled
// by pixels per em: an ascender of 1854 in a 2048-unit em at 16 pixels gives 1854 * 16 / 2048,
// about 14.48. When no name works the fields keep their values.
bool Font::ComputeMetrics(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFaceInCaches(*m_FaceCache, name, 0, m_FallbackFonts);
        if (face == nullptr)
            continue;
        // A negative size becomes 0 before the cast, which would otherwise wrap to a huge unsigned
        // number. A face with no em size is passed over because it is the divisor below.
        if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(m_FontSize < 0 ? 0 : m_FontSize), 0) != 0 ||
            face->units_per_EM == 0)
            continue;
        const float ppem = static_cast<float>(face->size->metrics.y_ppem);
        const float unitsPerEM = static_cast<float>(face->units_per_EM);
        m_Ascent = static_cast<float>(face->ascender) * ppem / unitsPerEM;
        m_LineSpacing = static_cast<float>(face->height) * ppem / unitsPerEM;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Finding a face

namespace
{
// Resolves a key through the index, asking the platform only when the key has no entry. After an
// answer the index is filled first, by scan, alias or negative entry, and the face is then opened
// from it. A file that fails to open stays in the index, so the next request tries it again.
FT_Face LookupSystemFace(FontFaceCache& cache, const FontFaceKey& key)
{
    SystemFontIndex& index = GetSystemFontIndex();
    auto found = index.entries.find(key);
    if (found == index.entries.end())
    {
        const SystemFontAnswer answer = FindSystemFont(key.name.c_str(), (key.style & 1) != 0, (key.style & 2) != 0);
        if (answer.path.empty())
        {
            StoreNegative(key);
        }
        else if (index.scannedFiles.count(answer.path) == 0)
        {
            ScanFontFile(answer.path);
            index.scannedFiles.insert(answer.path);
            if (answer.familyName == key.name)
            {
                // The file carries the right family but not this style as a scalable face;
                // recording that avoids repeating the platform query.
                if (index.entries.find(key) == index.entries.end())
                    StoreNegative(key);
            }
            else
            {
                AliasSystemFace(key, answer);
            }
        }
        else if (answer.familyName == key.name)
        {
            // This file was scanned earlier and would have registered the key if it held such a
            // face, so there is no need to read it again.
            StoreNegative(key);
        }
        else
        {
            AliasSystemFace(key, answer);
        }
        found = index.entries.find(key);
        if (found == index.entries.end())
            return nullptr;
    }
    if (found->second.path.empty())
        return nullptr;
    FT_Face face = OpenFileFace(found->second.path, found->second.faceIndex);
    if (face == nullptr)
        return nullptr;
    // From here the cache owns the handle. Should the key already be taken, the new handle is
    // closed and the cached one returned.
    auto inserted = cache.faces.emplace(key, face);
    if (!inserted.second)
    {
        FT_Done_Face(face);
        return inserted.first->second;
    }
    return face;
}

// Accepts a face only if it has the character; glyph index 0 is FreeType's missing glyph. A styled
// request may fall back to the plain face, in which case RenderGlyph adds the style synthetically.
FT_Face FaceForKeyAndCharacter(FontFaceCache& cache, const FontFaceKey& key,
                               const std::vector<PPtr<Font>>& fallbackFonts, uint32_t character)
{
    FT_Face face = FindFaceInCaches(cache, key.name, key.style, fallbackFonts);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.style != 0)
    {
        face = FindFaceInCaches(cache, key.name, 0, fallbackFonts);
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

void RemoveFirst(std::string& name, const char* part)
{
    const size_t at = name.find(part);
    if (at != std::string::npos)
        name.erase(at, std::strlen(part));
}
}  // namespace

// Searches the font's own cache, then faces the fallback fonts already hold, then the system. A
// face taken from a fallback font still belongs to that font's cache, so callers must not close
// what they get.
FT_FaceRec_* FindFaceInCaches(FontFaceCache& cache, const std::string& name, int style,
                              const std::vector<PPtr<Font>>& fallbackFonts)
{
    const FontFaceKey key{name, style};
    auto own = cache.faces.find(key);
    if (own != cache.faces.end())
        return own->second;
    for (const PPtr<Font>& reference : fallbackFonts)
    {
        Font* fallback = reference.Dereference();
        if (fallback == nullptr)
            continue;
        auto found = fallback->GetFaceCache().faces.find(key);
        if (found != fallback->GetFaceCache().faces.end())
            return found->second;
    }
    return LookupSystemFace(cache, key);
}

FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                                  const std::vector<PPtr<Font>>& fallbackFonts, int style, uint32_t character)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FaceForKeyAndCharacter(cache, FontFaceKey{name, style}, fallbackFonts, character))
            return face;
        // Names may spell out the style. "Arial Bold Italic" with style 0 loses " Bold", then "
        // Italic", and is looked up as "Arial" with style 3. The unmodified name was tried first,
        // for families that really carry such a word.
        FontFaceKey derived{name, style};
        if (derived.name.find(" Bold") != std::string::npos)
        {
            RemoveFirst(derived.name, " Bold");
            derived.style |= 1;
        }
        if (derived.name.find(" Italic") != std::string::npos)
        {
            RemoveFirst(derived.name, " Italic");
            derived.style |= 2;
        }
        if (FT_Face face = FaceForKeyAndCharacter(cache, derived, fallbackFonts, character))
            return face;
    }
    for (const std::string& name : GetOSFallbackFontNames())
    {
        if (FT_Face face = FaceForKeyAndCharacter(cache, FontFaceKey{name, style}, fallbackFonts, character))
            return face;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Rasterising

int32_t RenderingModeToLoadFlags(int mode)
{
    // Besides hinting, the flags carry the render mode in bits 16 to 19, which RenderGlyph reads
    // back when it renders the slot.
    switch (mode)
    {
    case 0: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    case 3: return FT_LOAD_NO_HINTING;
    default:
        LogFontMessage("Unknown font rendering mode.", kLogModeError);
        return FT_LOAD_NO_HINTING;
    }
}

bool RenderGlyph(Font& font, uint32_t character, int size, float scale, int style, RenderedGlyph& out)
{
    if (size == 0)
        size = font.m_FontSize;
    // The cap applies before scale, so size 500 with scale 2 still rasterises at 1000 pixels.
    if (size > Font::kMaxFontSize)
        size = Font::kMaxFontSize;
    FT_Face face =
        FindFaceForCharacter(font.GetFaceCache(), font.m_FontNames, font.m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinDefaultFont();
        // When the font is the built-in one, a second search would only repeat the first.
        if (builtin == nullptr || builtin == &font)
            return false;
        face = FindFaceForCharacter(builtin->GetFaceCache(), builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                    character);
        if (face == nullptr)
            return false;
    }

    FT_Matrix transform;
    // Values are 16.16 fixed point: 0x14000 widens by 1.25 for bold, and 0x4000 shifts x by a
    // quarter of the height for italic. Both apply only if the face lacks the style, or it would
    // be applied twice.
    transform.xx = ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    transform.xy = ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    // Set on every call, even to identity, because the face is shared and keeps the transform of
    // the previous glyph. It also scales the slot's advance.
    FT_Set_Transform(face, &transform, nullptr);

    // 26.6 points at 72 dpi; sizes that do not fit are refused.
    const float height = static_cast<float>(size) * scale * 64.0f;
    // Converting an out-of-range float to an integer is undefined, so the check precedes the cast.
    // NaN would pass both comparisons, hence isfinite.
    if (!std::isfinite(height) || height >= 2147483648.0f || height <= -2147483648.0f)
        return false;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(static_cast<int32_t>(height)), 72, 72) != 0)
        return false;

    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return false;
    const int32_t flags = RenderingModeToLoadFlags(font.m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // Glyphs that loaded as bitmaps need no rendering. For the rest the mode comes from the flags:
    // 0x20000 >> 16 is 2, monochrome, and 0 is normal antialiasing.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return false;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_GrayScratchInitialized)
        {
            FT_Bitmap_Init(&s_GrayScratch);
            s_GrayScratchInitialized = true;
        }
        // The alignment of 4 pads each row to a multiple of four bytes, so readers must step by
        // pitch and not by width.
        if (GetLibrary() == nullptr || FT_Bitmap_Convert(s_Library, bitmap, &s_GrayScratch, 4) != 0)
            return false;
        bitmap = &s_GrayScratch;
        // Conversion leaves raw gray levels, which are stretched to 0..255 here. Monochrome has 2
        // levels, giving a factor of 255; 16 levels give 17. The test for more than one level also
        // prevents a division by zero.
        if (bitmap->num_grays != 256 && bitmap->num_grays > 1)
        {
            const int factor = 255 / (bitmap->num_grays - 1);
            // Pitch is negative for bitmaps stored bottom-up, so its magnitude gives the row size.
            const size_t count = static_cast<size_t>(std::abs(bitmap->pitch)) * bitmap->rows;
            for (size_t i = 0; i < count; ++i)
                bitmap->buffer[i] = static_cast<uint8_t>(bitmap->buffer[i] * factor);
        }
    }

    const float s = scale;
    out.width = static_cast<int32_t>(bitmap->width);
    out.rows = static_cast<int32_t>(bitmap->rows);
    out.pitch = bitmap->pitch;
    // Dividing by scale returns to unscaled units: a bitmap 30 pixels wide at scale 2 is 15 wide
    // here, while width, rows and pitch stay in bitmap pixels. The height is negative because the
    // rectangle starts at the glyph's top and extends downwards.
    out.vert = Rectf{static_cast<float>(slot->bitmap_left) / s, static_cast<float>(slot->bitmap_top) / s,
                     static_cast<float>(bitmap->width) / s, -static_cast<float>(bitmap->rows) / s};
    // The advance is 26.6 fixed point and is rounded to a whole unit after unscaling: 1180 / 64 is
    // 18.44 and becomes 18.
    out.advance = std::floor(static_cast<float>(slot->advance.x) / 64.0f / s + 0.5f);
    out.bitmap = (bitmap->width != 0 && bitmap->rows != 0) ? bitmap->buffer : nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// The system-face index

bool FindSystemFaceEntry(const std::string& name, int style, std::string& outPath, int& outFaceIndex)
{
    // Reads the pointer directly rather than through GetSystemFontIndex, so that a query does not
    // create the index.
    if (s_SystemFontIndex == nullptr)
        return false;
    auto found = s_SystemFontIndex->entries.find(FontFaceKey{name, style});
    if (found == s_SystemFontIndex->entries.end())
        return false;
    outPath = found->second.path;
    outFaceIndex = found->second.faceIndex;
    return true;
}

void ResetSystemFontIndex()
{
    // Drops the list of scanned files too, so later lookups read the files again. Faces already
    // open in font caches are unaffected.
    if (s_SystemFontIndex != nullptr)
    {
        QUARN_DELETE(s_SystemFontIndex, kMemFont);
        s_SystemFontIndex = nullptr;
    }
}
}  // namespace TextRenderingPrivate
