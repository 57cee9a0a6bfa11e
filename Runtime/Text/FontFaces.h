#pragma once

// The font engine's layer over FreeType: the one library (made at the first
// face or glyph after the font class's start-up, over the engine allocator,
// label "Font", 16-byte aligned), each font's cache of open faces, the
// process-wide index of system faces, the choice of the face that draws a
// character, and the rasterising of one glyph into 8-bit coverage.
//
// Faces a font draws from, in order: its own face (m_FontData), the faces
// its fallback fonts already hold, system faces found by family name through
// the shell's lookup (SystemFontLookup.h), the operating-system fallback
// names (OSFallbackFonts.h), then the built-in font "Arial.ttf".
//
// Font bytes are untrusted: a FreeType error means no face or no glyph.
// Main thread only; nothing here is synchronised.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Transform/RectTransform.h"

struct FT_FaceRec_;

namespace TextRenderingPrivate
{
class Font;
struct FontFaceCache;

// Class start-up: the fallback-name list and the stored name "width" of a
// glyph record read as "advance". The library is made at the first face or
// glyph that needs it ("Could not initialize FreeType", once, when that
// fails): a run that draws no text never opens FreeType.
void InitializeFontEngine();
// Class clean-up: the scratch bitmap, the library, the system-face index,
// the fallback-name list.
void CleanupFontEngine();
// Between start-up and clean-up, with the library made (this makes it).
bool IsFontEngineInitialized();
// Whether the library was made (it is not made by asking).
bool IsFontLibraryMade();

// The style bits of the face (engine bold 1, italic 2).
int GetFaceStyleBits(const FT_FaceRec_* face);
// FreeType's family name of the face; empty when it has none.
std::string GetFaceFamilyName(const FT_FaceRec_* face);

FontFaceCache* CreateFontFaceCache();
// Closes every face of the cache.
void DestroyFontFaceCache(FontFaceCache* cache);
size_t GetFaceCount(const FontFaceCache& cache);
// The face cached under (name, style), or null.
FT_FaceRec_* GetCachedFace(const FontFaceCache& cache, const std::string& name, int style);
// Closes the faces and empties the cache.
void ClearFontFaceCache(FontFaceCache& cache);

FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const std::vector<std::string>& names,
                                  const std::vector<PPtr<Font>>& fallbackFonts, int style, uint32_t character);
FT_FaceRec_* FindFaceInCaches(FontFaceCache& cache, const std::string& name, int style,
                              const std::vector<PPtr<Font>>& fallbackFonts);

// Load flags of a rendering mode: 0 and 3 no hinting (2), 1 default (0),
// 2 monochrome (0x20000); any other mode logs "Unknown font rendering mode."
// and takes 2.
int32_t RenderingModeToLoadFlags(int mode);

// One rasterised glyph. bitmap is null for a glyph without pixels (a space);
// it belongs to FreeType's glyph slot or the scratch bitmap and holds until
// the next rasterising.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf vert{0, 0, 0, 0};
    float advance = 0.0f;
};

// Rasterises the character at size (0: the font's m_FontSize; at most 500)
// times scale in the style (bit 0 bold, bit 1 italic: made synthetically when the face
// lacks them). False (out untouched) when no face draws it or FreeType
// refuses the glyph; true with the outputs written otherwise.
bool RenderGlyph(Font& font, uint32_t character, int size, float scale, int style, RenderedGlyph& out);

// The system-face index (tests): its entry for (name, style), and whether
// it has one; an entry with an empty path is negative.
bool FindSystemFaceEntry(const std::string& name, int style, std::string& outPath, int& outFaceIndex);
// Forgets every entry (tests that change the installed fonts).
void ResetSystemFontIndex();
}  // namespace TextRenderingPrivate
