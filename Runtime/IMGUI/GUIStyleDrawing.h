// Drawing and measuring with a GUI style (the native record of
// Runtime/Player/Services/GUIStyleRecords.h), and the two native controls
// built on them, the label and the button. Everything works on the current
// display's GUI state (GUIState.h): its colours, enabled flag, clip stack,
// hot and keyboard control.
//
// Drawing happens on repaint events only (the callers check). A draw takes
// the style's fixed sizes, snaps the rectangle to whole pixels, skips a
// rectangle wholly above or below the visible clip, picks the style state
// for the flags (hover only while hover is allowed), draws the state's
// background over the rectangle grown by the overflow (the border kept
// unscaled) and then the content: image and text placed by the image
// position and the alignment inside the rectangle less the padding, cut to
// that rectangle when the style clips text and the content does not fit.
// Disabled GUI draws the normal state at half alpha.
//
// Measuring lays text out through the GUI's text layout (GUITextGenerator.h);
// without one text measures as empty (CalcMinMaxWidth then writes nothing).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"

struct GUIContent;
struct GUIStyle;
struct GUIStyleState;

// The content anchor's factors by alignment 0 to 8; 0 beyond.
float GUIAlignmentFactorX(int32_t alignment);
float GUIAlignmentFactorY(int32_t alignment);

// The state a style draws for the flags on the current display.
const GUIStyleState& GUIStyleSelectState(const GUIStyle& style, bool hover, bool active, bool on, bool keyboardFocus);

void GUIStyleDraw(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool hover, bool active,
                  bool on, bool keyboardFocus);
// The flags from the control ID: hover while the mouse is in the rectangle
// and the clip and no other control holds the mouse (the display's
// mouse-over-GUI mark is set then), active while the control holds the mouse
// in its rectangle, keyboard focus while it has it and may show it.
void GUIStyleDrawWithControlID(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t controlID,
                               bool on);
void GUIStyleDrawWithTextSelection(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool hover,
                                   bool active, bool on, bool keyboardFocus, bool drawSelectionAsComposition,
                                   int32_t firstIndex, int32_t lastIndex, const ColorRGBAf& cursorColor,
                                   const ColorRGBAf& selectionColor);
void GUIStyleDrawCursor(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t index,
                        const ColorRGBAf& color);

Vector2f GUIStyleGetCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                        int32_t index);
int32_t GUIStyleGetCursorStringIndex(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                     const Vector2f& point);
int32_t GUIStyleGetNumCharactersThatFitWithinWidth(const GUIStyle& style, const std::u16string& text, float width);
float GUIStyleGetLineHeight(const GUIStyle& style);

// CalcSize is CalcSizeWithConstraints with (0, 0).
Vector2f GUIStyleCalcSize(const GUIStyle& style, const GUIContent& content);
Vector2f GUIStyleCalcSizeWithConstraints(const GUIStyle& style, const GUIContent& content, const Vector2f& maxSize);
float GUIStyleCalcHeight(const GUIStyle& style, const GUIContent& content, float width);
void GUIStyleCalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& outMin, float& outMax);

// The label: draws on repaint only, all four flags off.
void GUILabel(const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The button (hint 2001146706, passive focus): pressed inside its rectangle
// it takes the mouse; released it frees the mouse and is clicked when the
// mouse is inside; space with keyboard focus clicks it. A click sets the
// display's changed flag. Every event it takes is used.
bool GUIButton(const Rectf& rect, const GUIContent& content, const GUIStyle& style);

enum
{
    kGUIButtonHint = 2001146706,
};
