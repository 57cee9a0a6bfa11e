// How the immediate-mode GUI lays text out: the text module's cached
// generators (TextRenderingModule.h) behind a small interface, so that the
// style code asks for a laid-out text, its size, its cursor positions and
// its mesh in one place. The installed layout answers; with none installed
// the text module's answers, and while the text module is not running there
// is no text (IsAvailable false: text measures as empty and nothing is
// drawn). Tests install a layout of their own (a fixed advance per
// character) to check the style's measuring rules.
//
// The settings are those the style passes to the text module's generator:
// the text, the font, the anchor (with the horizontal alignment taken from
// it, mode 3), rich text, pixel correctness 1, the packed colour, the wrap
// width (0: no wrapping), a tab size of 16, a line spacing of 1, the pixels
// per point, the font size and the font style. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

struct GUITextSettings
{
    const std::u16string* text = nullptr;
    TextRenderingPrivate::Font* font = nullptr;
    int32_t anchor = 0;
    bool richText = true;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    float wrapWidth = 0.0f;
    float pixelsPerPoint = 1.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
};

class GUITextLayout
{
public:
    virtual ~GUITextLayout() {}
    virtual bool IsAvailable() const = 0;
    // The laid-out text (valid until the frame ends) and its size; null when
    // nothing can lay it out.
    virtual const void* Generate(const GUITextSettings& settings, Vector2f& outSize) = 0;
    // The cursor in front of character index, placed in the rectangle.
    virtual Vector2f GetCursorPosition(const void* text, const Rectf& rect, int32_t index) = 0;
    // The character whose cursor is nearest the point.
    virtual int32_t GetCursorIndex(const void* text, const Rectf& rect, const Vector2f& point) = 0;
    // The text's origin in the rectangle (where its mesh is drawn from).
    virtual Vector2f GetDrawOffset(const void* text, const Rectf& rect) = 0;
    // The mesh to draw; null when there is none.
    virtual Mesh* GetMesh(const void* text) = 0;
    // How many characters fit in the width (-1 at a missing glyph).
    virtual int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font* font, const std::u16string& text,
                                             int32_t size, int32_t style, float width) = 0;
};

// The layout the GUI uses: the installed one, else the text module's.
GUITextLayout& GetGUITextLayout();
// Installs a layout (null: the text module's again); returns the previous
// installed one.
GUITextLayout* SetGUITextLayout(GUITextLayout* layout);
