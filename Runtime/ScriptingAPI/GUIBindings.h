// The native bodies of the immediate-mode GUI's internal calls: GUI,
// GUILayoutUtility, GUISettings, GUIStyleState, GUIStyle, GUIUtility and
// RectOffset (Event's are in EventBindings.h). The managed style, state and
// offset objects hold a native record (Runtime/Player/Services/
// GUIStyleRecords.h) in their first field; the drawing and measuring calls
// take the style's record pointer and convert the content into the GUI's
// native content record (GUIContentConversion.h), then work on the current
// display's GUI state.
//
//   records        Init makes one (a style: rich text and horizontal stretch
//                  on, black opaque text in all eight states; a state: black
//                  opaque text; an offset: zeros) under the GUI's label and
//                  frees one made before; InitCopy copies every field of
//                  another style; Cleanup frees the record and clears the
//                  handle, so a second Cleanup frees nothing (off the main
//                  thread the record is freed on the main thread)
//   flags          any non-zero value stores 1
//   state, offset  an index outside 0 to 7 (states) or 0 to 3 (offsets:
//   indices        border, margin, padding, overflow) raises
//                  ArgumentException before any address is formed
//   backgrounds,   resolved to their managed objects, loading when needed;
//   fonts          the ...FromDeserialization and ...DuringLoadingThread
//                  forms take only objects already in memory
//   GUIUtility     pixels per point, control IDs, keyboard control and GUI
//                  depth of the current display; the shared hot control; the
//                  process's copy buffer; the built-in default skin
//                  (whatever the skin mode); Internal_ExitGUI does nothing
//   GUISettings    the cursor flash speed is 2 always
//
// A missing object or record raises NullReferenceException "GetRef" before
// anything changes. While the GUI module has not made its display states
// the calls on the current state answer 0 (and colours white) and change
// nothing. Main thread, except Cleanup.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct ColorRGBAf;
struct ManagedObject;
struct ManagedString;
struct Rectf;
struct Vector2f;

// The argument records of the managed drawing calls, as the managed side
// lays them out.
struct GUIDrawArgumentsRecord
{
    void* style;
    float x, y, width, height;
    int32_t isHover, isActive, on, hasKeyboardFocus;
};
struct GUIDrawWithTextSelectionArgumentsRecord
{
    void* style;
    float x, y, width, height;
    int32_t firstPosition, lastPosition;
    float cursorColor[4];
    float selectionColor[4];
    int32_t isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

// --- GUI ---
void GUIGetColor(ColorRGBAf* out);
void GUISetColor(const ColorRGBAf* color);
void GUISetChanged(Bool changed);
void GUIDoLabel(const Rectf* rect, ManagedObject* content, void* style);
Bool GUIDoButton(const Rectf* rect, ManagedObject* content, void* style);
ManagedObject* GUIGetBlendMaterial();
ManagedObject* GUIGetBlitMaterial();

// --- GUILayoutUtility ---
void GUILayoutUtilityGetWindowRect(int32_t windowID, Rectf* out);
void GUILayoutUtilityMoveWindow(int32_t windowID, const Rectf* rect);

// --- GUISettings ---
float GUISettingsGetCursorFlashSpeed();

// --- GUIStyleState ---
void GUIStyleStateInit(ManagedObject* self);
void GUIStyleStateCleanup(ManagedObject* self);
ManagedObject* GUIStyleStateGetBackgroundInternal(ManagedObject* self);
ManagedObject* GUIStyleStateGetBackgroundInternalFromDeserialization(ManagedObject* self);
void GUIStyleStateSetTextColor(ManagedObject* self, const ColorRGBAf* color);

// --- GUIStyle ---
void GUIStyleInit(ManagedObject* self);
void GUIStyleInitCopy(ManagedObject* self, ManagedObject* other);
void GUIStyleCleanup(ManagedObject* self);
ManagedString* GUIStyleGetName(ManagedObject* self);
void GUIStyleSetName(ManagedObject* self, ManagedString* name);
void GUIStyleGetStyleStatePtr(ManagedObject* self, int32_t index, void** out);
void GUIStyleAssignStyleState(ManagedObject* self, int32_t index, void* state);
void GUIStyleGetRectOffsetPtr(ManagedObject* self, int32_t index, void** out);
void GUIStyleAssignRectOffset(ManagedObject* self, int32_t index, void* offset);
int32_t GUIStyleGetImagePosition(ManagedObject* self);
void GUIStyleSetImagePosition(ManagedObject* self, int32_t value);
int32_t GUIStyleGetAlignment(ManagedObject* self);
void GUIStyleSetAlignment(ManagedObject* self, int32_t value);
Bool GUIStyleGetWordWrap(ManagedObject* self);
void GUIStyleSetWordWrap(ManagedObject* self, Bool value);
int32_t GUIStyleGetClipping(ManagedObject* self);
void GUIStyleSetClipping(ManagedObject* self, int32_t value);
void GUIStyleGetContentOffset(ManagedObject* self, Vector2f* out);
void GUIStyleSetContentOffset(ManagedObject* self, const Vector2f* value);
void GUIStyleGetClipOffset(ManagedObject* self, Vector2f* out);
void GUIStyleSetClipOffset(ManagedObject* self, const Vector2f* value);
float GUIStyleGetFixedWidth(ManagedObject* self);
void GUIStyleSetFixedWidth(ManagedObject* self, float value);
float GUIStyleGetFixedHeight(ManagedObject* self);
void GUIStyleSetFixedHeight(ManagedObject* self, float value);
Bool GUIStyleGetStretchWidth(ManagedObject* self);
void GUIStyleSetStretchWidth(ManagedObject* self, Bool value);
Bool GUIStyleGetStretchHeight(ManagedObject* self);
void GUIStyleSetStretchHeight(ManagedObject* self, Bool value);
float GUIStyleInternalGetLineHeight(void* style);
void GUIStyleSetFontInternal(ManagedObject* self, ManagedObject* font);
ManagedObject* GUIStyleGetFontInternalDuringLoadingThread(ManagedObject* self);
ManagedObject* GUIStyleGetFontInternal(ManagedObject* self);
int32_t GUIStyleGetFontSize(ManagedObject* self);
void GUIStyleSetFontSize(ManagedObject* self, int32_t value);
int32_t GUIStyleGetFontStyle(ManagedObject* self);
void GUIStyleSetFontStyle(ManagedObject* self, int32_t value);
Bool GUIStyleGetRichText(ManagedObject* self);
void GUIStyleSetRichText(ManagedObject* self, Bool value);
void GUIStyleInternalDraw(ManagedObject* content, GUIDrawArgumentsRecord* arguments);
void GUIStyleInternalDraw2(void* style, const Rectf* position, ManagedObject* content, int32_t controlID, Bool on);
void GUIStyleInternalDrawPrefixLabel(void* style, const Rectf* position, ManagedObject* content, int32_t controlID,
                                     Bool on);
float GUIStyleInternalGetCursorFlashOffset();
void GUIStyleInternalDrawCursor(void* style, const Rectf* position, ManagedObject* content, int32_t index,
                                const ColorRGBAf* color);
void GUIStyleInternalDrawWithTextSelection(ManagedObject* content, GUIDrawWithTextSelectionArgumentsRecord* arguments);
void GUIStyleSetDefaultFont(ManagedObject* font);
void GUIStyleInternalGetCursorPixelPosition(void* style, const Rectf* position, ManagedObject* content, int32_t index,
                                            Vector2f* out);
int32_t GUIStyleInternalGetCursorStringIndex(void* style, const Rectf* position, ManagedObject* content,
                                             const Vector2f* point);
int32_t GUIStyleInternalGetNumCharactersThatFitWithinWidth(void* style, ManagedString* text, float width);
void GUIStyleInternalCalcSize(void* style, ManagedObject* content, Vector2f* out);
void GUIStyleInternalCalcSizeWithConstraints(void* style, ManagedObject* content, const Vector2f* constraints,
                                             Vector2f* out);
float GUIStyleInternalCalcHeight(void* style, ManagedObject* content, float width);
void GUIStyleInternalCalcMinMaxWidth(void* style, ManagedObject* content, float* outMin, float* outMax);

// --- GUIUtility ---
float GUIUtilityGetPixelsPerPoint();
int32_t GUIUtilityGetControlID(int32_t hint, int32_t focusType);
int32_t GUIUtilityGetHotControl();
int32_t GUIUtilityGetKeyboardControl();
ManagedString* GUIUtilityGetSystemCopyBuffer();
void GUIUtilitySetSystemCopyBuffer(ManagedString* text);
ManagedObject* GUIUtilityGetDefaultSkin(int32_t skinMode);
void GUIUtilityExitGUI();
int32_t GUIUtilityGetGUIDepth();

// --- RectOffset ---
void RectOffsetInit(ManagedObject* self);
void RectOffsetCleanup(ManagedObject* self);
int32_t RectOffsetGetLeft(ManagedObject* self);
void RectOffsetSetLeft(ManagedObject* self, int32_t value);
int32_t RectOffsetGetRight(ManagedObject* self);
void RectOffsetSetRight(ManagedObject* self, int32_t value);
int32_t RectOffsetGetTop(ManagedObject* self);
void RectOffsetSetTop(ManagedObject* self, int32_t value);
int32_t RectOffsetGetBottom(ManagedObject* self);
void RectOffsetSetBottom(ManagedObject* self, int32_t value);
int32_t RectOffsetGetHorizontal(ManagedObject* self);
int32_t RectOffsetGetVertical(ManagedObject* self);
