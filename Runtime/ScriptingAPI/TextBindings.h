// Native bodies of the internal calls of QuarnEngine.TextGenerator, Font and
// GUIText, and the text module's table of managed classes.
//
// A text generator holds its native record (the text generator with its
// vertex, character and line arrays, its success flag and extents) in its
// first field: "Init" makes it, "Dispose_cpp" frees it and clears the field
// (so a second call, from the finalizer, frees nothing). Every other call
// raises NullReferenceException "GetRef" for a generator without a record.
//
//   "INTERNAL_CALL_Populate_Internal_cpp"   lays the text out with the
//         settings (the managed update-bounds flag sizes an overflowing axis
//         from the text, the managed out-of-bounds flag keeps lines past the
//         height); without a font the record is cleared and false returned
//   "INTERNAL_get_rectExtents"   (0, 0, extents width, extents height)
//   "get_vertexCount", "get_characterCount", "get_lineCount"   0 after a
//         failed generation
//   "GetVerticesInternal", "GetCharactersInternal", "GetLinesInternal"
//         (list)   a null list raises ArgumentException "The results list
//         cannot be null"; the list's backing array is replaced only when it
//         is too short (by one of exactly the count), the elements are copied,
//         the count set and the version advanced by one
//
// Font and GUIText calls raise NullReferenceException with an empty message
// for a null or destroyed receiver. "GUIText::get_material": the text's own
// material, else the built-in "Arial.ttf" material; then the text's own copy
// of it (" (Instance)", owned by the text), which the text keeps. Main
// thread, except Dispose_cpp (from the finalizer), which only frees.
#pragma once

struct ManagedMethod;

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"


void TextGeneratorInit(ManagedObject* self);
void TextGeneratorDisposeCpp(ManagedObject* self);
Bool TextGeneratorPopulateInternal(ManagedObject* self, ManagedString* text, ManagedObject* font, const float* color,
                                   int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style,
                                   Bool richText, Bool bestFit, int32_t bestFitMinSize, int32_t bestFitMaxSize,
                                   int32_t verticalOverflow, int32_t horizontalOverflow, Bool updateBounds,
                                   int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                   Bool generateOutOfBounds, Bool alignByGeometry);
void TextGeneratorGetRectExtents(ManagedObject* self, float* rect);
int32_t TextGeneratorGetVertexCount(ManagedObject* self);
int32_t TextGeneratorGetCharacterCount(ManagedObject* self);
int32_t TextGeneratorGetLineCount(ManagedObject* self);
void TextGeneratorGetVerticesInternal(ManagedObject* self, ManagedObject* list);
void TextGeneratorGetCharactersInternal(ManagedObject* self, ManagedObject* list);
void TextGeneratorGetLinesInternal(ManagedObject* self, ManagedObject* list);

ManagedObject* FontGetMaterial(ManagedObject* self);
Bool FontHasCharacter(ManagedObject* self, char16_t c);
Bool FontGetDynamic(ManagedObject* self);
int32_t FontGetFontSize(ManagedObject* self);
ManagedObject* GUITextGetMaterial(ManagedObject* self);

// The module's classes: TextGenerator, UICharInfo, UILineInfo, UIVertex
// (null while the engine assembly lacks one); built on first use, dropped
// and rebuilt with the bridge's managed classes.
ManagedClass* GetTextModuleClass(int index);
enum TextModuleClassIndex
{
    kTextModuleTextGenerator = 0,
    kTextModuleUICharInfo = 1,
    kTextModuleUILineInfo = 2,
    kTextModuleUIVertex = 3,
};
// The managed font's static InvokeTextureRebuilt_Internal, through which a
// dynamic font's texture rebuild reaches the script side (null while the
// engine assembly lacks it); an entry of the same table, so found once per
// set-up of the managed classes.
ManagedMethod* GetFontTextureRebuiltMethod();
// Live native generator records (tests).
int32_t GetLiveTextGeneratorRecordCount();
