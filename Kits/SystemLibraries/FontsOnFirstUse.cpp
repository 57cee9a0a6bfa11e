// fontconfig's and FreeType's functions the program calls, each forwarding
// to the function of its library opened at the first call (see
// LibraryOnFirstUse.h). FreeType brings libpng, zlib and brotli with it,
// fontconfig FreeType and expat.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// The library is passed as the call FontconfigLibrary(), not as an object, and the forward
// evaluates it only while it looks up its function, so nothing is opened before a definition below
// is called. The parameter and argument lists travel in their own parentheses so that their commas
// do not split them into further macro arguments.
#define QUARN_FC(result, name, parameters, arguments)                                                           \
    QUARN_FIRST_USE_FORWARD(FontconfigLibrary(), result, name, parameters, arguments)
// FreeType has its own LibraryOnFirstUse object. When fontconfig has already brought FreeType into
// the process as a dependency, FreeTypeLibrary().IsOpen() still answers false until the first FT_
// function here is called and opens it through that object.
#define QUARN_FT(result, name, parameters, arguments)                                                           \
    QUARN_FIRST_USE_FORWARD(FreeTypeLibrary(), result, name, parameters, arguments)

extern "C" {

// Each line becomes a whole function. FcPatternAddInteger, for example, takes (p, object, i) and
// its body returns the looked-up pointer called with (p, object, i). For the void functions the
// same return statement is valid, because C++ lets a void function return a void call. The
// compiler checks the types but not the order of the arguments: in FT_Set_Pixel_Sizes width and
// height are both FT_UInt, so swapping them in the last list would compile and pass them the wrong
// way round.
QUARN_FC(FcConfig*, FcInitLoadConfigAndFonts, (void), ())
QUARN_FC(void, FcConfigDestroy, (FcConfig * config), (config))
QUARN_FC(FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind), (config, p, kind))
QUARN_FC(void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
QUARN_FC(FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result), (config, p, result))
QUARN_FC(FcPattern*, FcPatternCreate, (void), ())
QUARN_FC(void, FcPatternDestroy, (FcPattern * p), (p))
QUARN_FC(FcBool, FcPatternAddInteger, (FcPattern * p, const char* object, int i), (p, object, i))
QUARN_FC(FcBool, FcPatternAddString, (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))
QUARN_FC(FcResult, FcPatternGetInteger, (const FcPattern* p, const char* object, int n, int* i), (p, object, n, i))
QUARN_FC(FcResult, FcPatternGetString, (const FcPattern* p, const char* object, int n, FcChar8** s),
         (p, object, n, s))

QUARN_FT(FT_Error, FT_New_Library, (FT_Memory memory, FT_Library* library), (memory, library))
QUARN_FT(void, FT_Add_Default_Modules, (FT_Library library), (library))
QUARN_FT(FT_Error, FT_Done_Library, (FT_Library library), (library))
QUARN_FT(FT_Error, FT_New_Face, (FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face),
         (library, path, faceIndex, face))
QUARN_FT(FT_Error, FT_New_Memory_Face,
         (FT_Library library, const FT_Byte* base, FT_Long size, FT_Long faceIndex, FT_Face* face),
         (library, base, size, faceIndex, face))
QUARN_FT(FT_Error, FT_Done_Face, (FT_Face face), (face))
QUARN_FT(FT_Error, FT_Set_Char_Size,
         (FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt horizontalResolution, FT_UInt verticalResolution),
         (face, width, height, horizontalResolution, verticalResolution))
QUARN_FT(FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height), (face, width, height))
QUARN_FT(void, FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta), (face, matrix, delta))
QUARN_FT(FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code))
QUARN_FT(FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyphIndex, FT_Int32 flags), (face, glyphIndex, flags))
QUARN_FT(FT_Error, FT_Render_Glyph, (FT_GlyphSlot slot, FT_Render_Mode mode), (slot, mode))
QUARN_FT(void, FT_Bitmap_Init, (FT_Bitmap * bitmap), (bitmap))
QUARN_FT(FT_Error, FT_Bitmap_Convert,
         (FT_Library library, const FT_Bitmap* source, FT_Bitmap* target, FT_Int alignment),
         (library, source, target, alignment))
QUARN_FT(FT_Error, FT_Bitmap_Done, (FT_Library library, FT_Bitmap* bitmap), (library, bitmap))

}  // extern "C"
