/*
 * Draws GUI controls from a style, measures them, and runs the label and button controls. A draw
 * call fixes and snaps the rectangle, picks one of the style's eight states, then paints the
 * background, any selection and the content, in that order. Drawing, cursor lookup and size
 * calculation share the same padding, wrap and text generation helpers, so a change to one of
 * these moves them together. The current GUI state supplies the event, tints, enabled flag, clip
 * stack and hot control. The clip matrix is shared drawing state too: helpers that narrow it load
 * the visible rectangle again afterwards.
 */
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/GUIClipTexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIMaterials.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUITextGenerator.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

using TextRenderingPrivate::Font;

namespace
{
// Indexes GUIStyle::m_States. The "on" entries sit exactly 4 after their "off" twins, which lets
// GUIStyleSelectState reach hover, active and focused as base + 1, 2 and 3.
enum StateIndex
{
    kNormal = 0,
    kHover = 1,
    kActive = 2,
    kFocused = 3,
    kOnNormal = 4,
    kOnHover = 5,
    kOnActive = 6,
    kOnFocused = 7,
};

// Compared directly with style.m_ImagePosition, so the numbers must match the stored values. A
// value outside 0 to 3 falls into the default branches, which add neither image nor text to the
// computed size.
enum ImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// Share of the free space placed before the content, by alignment index. The nine entries run row
// by row: index 5 gives x 1.0 and y 0.5, which is the right edge at mid height.
const float kAlignX[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
const float kAlignY[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};

Texture* ResolveTexture(InstanceID id)
{
    return id != kInstanceIDNone ? PPtr<Texture>::FromInstanceID(id).Dereference() : nullptr;
}

// A state counts as having a background only if its id resolves to a texture; an id that is set
// but resolves to null is treated like no background.
bool HasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.m_Background) != nullptr;
}

// With no current GUI state the GUI counts as enabled, so state selection and text measuring also
// work when nothing is being drawn.
bool IsEnabled(const GUIDisplayState* state)
{
    return state == nullptr || state->enabled != 0;
}

// The offsets live in one array and are told apart by slot alone: 0 is border, 2 is padding, 3 is
// overflow. These three accessors keep the slot numbers in one place.
const RectOffset& Padding(const GUIStyle& style)
{
    return style.m_Offsets[2];
}
const RectOffset& Border(const GUIStyle& style)
{
    return style.m_Offsets[0];
}
const RectOffset& Overflow(const GUIStyle& style)
{
    return style.m_Offsets[3];
}

// Removes the padding: a 100 by 30 rectangle with 4 on each side becomes 92 by 22, moved by (4,
// 4). Padding larger than the rectangle gives a negative size, so code using the result has to
// allow for that.
Rectf ContentRect(const GUIStyle& style, const Rectf& rect)
{
    const RectOffset& p = Padding(style);
    return Rectf{rect.x + static_cast<float>(p.m_Left), rect.y + static_cast<float>(p.m_Top),
                 rect.width - static_cast<float>(p.m_Left + p.m_Right),
                 rect.height - static_cast<float>(p.m_Top + p.m_Bottom)};
}

// A fixed size of 0 means "not fixed" and leaves that axis as the caller gave it. The origin stays
// put, so the rectangle grows or shrinks to the right and downwards.
Rectf ApplyFixedSize(const GUIStyle& style, Rectf rect)
{
    if (style.m_FixedWidth != 0.0f)
        rect.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        rect.height = style.m_FixedHeight;
    return rect;
}

// Rectangles that don't overlap give a zero size rather than a negative one, which IsEmpty then
// reports.
Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x);
    const float y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf{x, y, std::max(right - x, 0.0f), std::max(bottom - y, 0.0f)};
}

// Written as negated comparisons so that a NaN size also counts as empty.
bool IsEmpty(const Rectf& r)
{
    return !(r.width > 0.0f) || !(r.height > 0.0f);
}

Vector2f ImageSizeOf(const Texture* image)
{
    return image != nullptr ? Vector2f(static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()))
                            : Vector2f(0.0f, 0.0f);
}

// The width the image takes left of the text in a content rectangle (image
// position 0): scaled to fit the rectangle, never up.
float ImageWidthInRect(const Rectf& content, const Vector2f& image)
{
    // Guards the divisions below against a missing image, whose size is (0, 0).
    if (!(image.x > 0.0f) || !(image.y > 0.0f))
        return 0.0f;
    // For a 100 by 20 content rectangle and a 40 by 40 image the ratios are 2.5 and 0.5, so the
    // width is 20. The lower clamp turns a negative content size into 0.
    const float u = std::clamp(std::min(content.width / image.x, content.height / image.y), 0.0f, 1.0f);
    return std::floor(image.x * u + 0.5f);
}

// The wrap width of a content rectangle: 0 without word wrap; its width,
// less the image beside the text for image position 0.
float WrapWidth(const GUIStyle& style, const Rectf& content, const Texture* image)
{
    if (!style.m_WordWrap)
        return 0.0f;
    float width = content.width;
    // The text wraps in what the image leaves free. The image is fitted here without regard to the
    // text, because the text has not been laid out yet and its size depends on this width.
    if (style.m_ImagePosition == kImageLeft && image != nullptr)
        width -= ImageWidthInRect(content, ImageSizeOf(image));
    return width;
}

// The laid-out text of a content rectangle, or null: no text, image only,
// or no text layout.
const void* GenerateText(const GUIStyle& style, const GUIContent& content, const Rectf& contentRect,
                         const Texture* image, const ColorRGBAf& color, Vector2f& outSize)
{
    // Cleared before the early return, so callers can use the size without first testing the
    // returned pointer.
    outSize = Vector2f(0.0f, 0.0f);
    if (style.m_ImagePosition == kImageOnly || !content.HasText())
        return nullptr;
    const GUIDisplayState* state = GetCurrentGUIState();
    GUITextSettings settings;
    settings.text = &content.text;
    settings.font = GetGUIStyleFont(style);
    settings.anchor = style.m_Alignment;
    settings.richText = style.m_RichText != 0;
    settings.color = ColorRGBA32(color);
    // Drawing and cursor lookup must pass the same content rectangle and image, or lines would
    // break at different places and cursor positions would no longer match the drawn text.
    settings.wrapWidth = WrapWidth(style, contentRect, image);
    settings.pixelsPerPoint = state != nullptr ? state->pixelsPerPoint : 1.0f;
    settings.fontSize = style.m_FontSize;
    settings.fontStyle = style.m_FontStyle;
    return GetGUITextLayout().Generate(settings, outSize);
}

// Disabled controls are shown by halving alpha; the colour channels stay as they are.
ColorRGBAf HalfAlpha(ColorRGBAf color)
{
    color.a *= 0.5f;
    return color;
}

// The colour cursor positions are measured with: the normal state's text
// colour tinted as the content is.
ColorRGBAf MeasureColor(const GUIStyle& style)
{
    const GUIDisplayState* state = GetCurrentGUIState();
    ColorRGBAf color = style.m_States[kNormal].m_TextColor;
    if (state != nullptr)
        color = color * state->color * state->contentColor;
    return IsEnabled(state) ? color : HalfAlpha(color);
}

// Returns null for a text-only style even if the content carries an image, so callers needn't test
// for that position themselves.
const Texture* ContentImage(const GUIStyle& style, const GUIContent& content)
{
    return style.m_ImagePosition != kTextOnly ? content.GetImage() : nullptr;
}

// Used for the clip rectangle and for cursor positions. DrawContent places image and text with the
// content offset alone, so code that draws at a cursor position has to take the clip offset off
// again.
Vector2f ContentOffsetWithClip(const GUIStyle& style)
{
    return Vector2f(style.m_ContentOffset.x + style.m_ClipOffset.x, style.m_ContentOffset.y + style.m_ClipOffset.y);
}

void DrawBackground(const GUIStyle& style, const Rectf& rect, const GUIStyleState& state, const GUIDisplayState& display)
{
    // Loaded before the background is looked up, so the visible clip is in force on return even
    // when the state has no texture.
    LoadGUIClipTextureMatrix(display.clipStack.GetVisibleRect());
    Texture* background = ResolveTexture(state.m_Background);
    if (background == nullptr)
        return;
    ColorRGBAf color = display.color * display.backgroundColor;
    if (display.enabled == 0)
        color = HalfAlpha(color);
    const RectOffset& overflow = Overflow(style);
    // Overflow enlarges only the painted background, not the layout size. With x 10, width 50,
    // left 2 and right 3, the texture covers x 8 to 63.
    const Rectf grown{rect.x - static_cast<float>(overflow.m_Left), rect.y - static_cast<float>(overflow.m_Top),
                      rect.width + static_cast<float>(overflow.m_Left + overflow.m_Right),
                      rect.height + static_cast<float>(overflow.m_Top + overflow.m_Bottom)};
    const RectOffset& border = Border(style);
    DrawGUIClippedTexture(grown, background, color, border.m_Left, border.m_Right, border.m_Top, border.m_Bottom);
}

void DrawContent(const GUIStyle& style, const Rectf& rect, const GUIContent& content, const GUIStyleState& state,
                 const GUIDisplayState& display)
{
    ColorRGBAf tint = display.color * display.contentColor;
    ColorRGBAf textColor = state.m_TextColor * tint;
    if (display.enabled == 0)
    {
        tint = HalfAlpha(tint);
        textColor = HalfAlpha(textColor);
    }
    const Rectf r = ContentRect(style, rect);
    Texture* image = const_cast<Texture*>(ContentImage(style, content));
    Vector2f textSize;
    // Must come before the image is scaled: beside or above text, the image gets only the room the
    // text leaves.
    const void* text = GenerateText(style, content, r, image, textColor, textSize);
    Vector2f imageSize = ImageSizeOf(image);

    Vector2f total(0.0f, 0.0f);
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
            if (imageSize.x > 0.0f && imageSize.y > 0.0f)
            {
                // With a 100 by 20 rectangle, text 60 wide and a 40 by 40 image, the ratios are
                // 1.0 and 0.5, so the image becomes 20 by 20. Text wider than the rectangle makes
                // the first ratio negative; the clamp shrinks the image to nothing instead of
                // flipping it.
                const float u = std::clamp(std::min((r.width - textSize.x) / imageSize.x, r.height / imageSize.y), 0.0f, 1.0f);
                imageSize = Vector2f(std::floor(imageSize.x * u + 0.5f), std::floor(imageSize.y * u + 0.5f));
            }
            total = Vector2f(imageSize.x + textSize.x, std::max(imageSize.y, textSize.y));
            break;
        case kImageAbove:
            if (imageSize.x > 0.0f && imageSize.y > 0.0f)
            {
                // The same fit with the axes swapped: text height is taken off first, then the
                // width limits the scale.
                const float u = std::clamp(std::min((r.height - textSize.y) / imageSize.y, r.width / imageSize.x), 0.0f, 1.0f);
                imageSize = Vector2f(std::floor(imageSize.x * u + 0.5f), std::floor(imageSize.y * u + 0.5f));
            }
            total = Vector2f(std::max(imageSize.x, textSize.x), imageSize.y + textSize.y);
            break;
        case kImageOnly:
            if (imageSize.x > 0.0f && imageSize.y > 0.0f)
            {
                const float u = std::min(std::min(r.width / imageSize.x, r.height / imageSize.y), 1.0f);
                imageSize = Vector2f(std::floor(imageSize.x * u + 0.5f), std::floor(imageSize.y * u + 0.5f));
            }
            total = imageSize;
            break;
        case kTextOnly:
            total = textSize;
            break;
        default:
            break;
    }

    const int32_t alignment = style.m_Alignment;
    // The alignment factor splits the free space, and adding 0.5 before the floor rounds to a
    // whole pixel. With r.x 10, width 100, total 80, factor 0.5 and no offset, ox is 20. When the
    // content is too large the free space is negative, so centred content sticks out on both
    // sides.
    const float ox = std::floor(r.x + GUIAlignmentFactorX(alignment) * (r.width - total.x) + style.m_ContentOffset.x + 0.5f);
    const float oy = std::floor(r.y + GUIAlignmentFactorY(alignment) * (r.height - total.y) + style.m_ContentOffset.y + 0.5f);
    Vector2f imagePosition(ox, oy);
    Vector2f textPosition(ox, oy);
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
            imagePosition = Vector2f(ox, oy + (total.y - imageSize.y) * 0.5f);
            // Leaves one pixel between image and text, but only if an image takes up room. Both
            // are centred vertically within the taller of the two.
            textPosition = Vector2f(imageSize.x > 0.0f ? ox + imageSize.x + 1.0f : ox, oy + (total.y - textSize.y) * 0.5f);
            break;
        case kImageAbove:
            imagePosition = Vector2f(std::floor(ox + (total.x - imageSize.x) * 0.5f + 0.5f), oy);
            // The narrower of image and text is centred over the wider one, then rounded, since
            // half of an odd difference would fall between pixels.
            textPosition = Vector2f(std::floor(ox + (total.x - textSize.x) * 0.5f + 0.5f), oy + imageSize.y);
            break;
        case kImageOnly:
            imagePosition = Vector2f(std::floor(ox + (total.x - imageSize.x) * 0.5f + 0.5f), oy);
            break;
        default:
            break;
    }

    const Rectf& visible = display.clipStack.GetVisibleRect();
    bool clipped = false;
    // The tighter clip is loaded only when clipping is on and the content exceeds the content
    // rectangle on some axis; content that fits needs just the visible clip.
    if (style.m_TextClipping != 0 && (total.x > r.width || total.y > r.height))
    {
        const Vector2f shift = ContentOffsetWithClip(style);
        const Rectf clip = Intersect(Rectf{r.x + shift.x, r.y + shift.y, r.width, r.height}, visible);
        // Nothing of the content could show, so neither text nor image is drawn.
        if (IsEmpty(clip))
            return;
        LoadGUIClipTextureMatrix(clip);
        clipped = true;
    }
    else
        LoadGUIClipTextureMatrix(visible);

    if (text != nullptr && textSize.x > 0.0f)
        DrawGUIText(text, Rectf{textPosition.x, textPosition.y, textSize.x, textSize.y}, textColor, GetGUIStyleFont(style));
    if (image != nullptr && imageSize.x > 0.0f && imageSize.y > 0.0f)
        DrawGUIClippedTexture(Rectf{imagePosition.x, imagePosition.y, imageSize.x, imageSize.y}, image, tint);
    // Puts the visible clip back so that later drawing is not cut to this control's content
    // rectangle.
    if (clipped)
        LoadGUIClipTextureMatrix(visible);
}

// Left and top edges are inside, right and bottom are not: x 0 with width 10 holds 0 but not 10.
// Two controls that share an edge therefore never both claim the same point, and an empty
// rectangle holds none.
bool PointInRect(const Vector2f& p, const Rectf& r)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// The clip for a selection or a cursor: the visible rectangle, or with text
// clipping the content rectangle cut to it and moved by the offsets.
bool LoadSelectionClip(const GUIStyle& style, const Rectf& rect, const GUIDisplayState& display)
{
    const Rectf& visible = display.clipStack.GetVisibleRect();
    LoadGUIClipTextureMatrix(visible);
    // The result tells the caller whether a narrower clip was loaded; after true it must load the
    // visible rectangle again once its bars are drawn.
    if (style.m_TextClipping == 0)
        return false;
    Rectf clip = Intersect(ContentRect(style, rect), visible);
    const Vector2f shift = ContentOffsetWithClip(style);
    clip.x += shift.x;
    clip.y += shift.y;
    LoadGUIClipTextureMatrix(clip);
    return true;
}

// Tints the built-in white texture, so the bar comes out in exactly the given colour.
void DrawBar(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUIClippedTexture(rect, GetBuiltinWhiteTexture(), color);
}

// The selection between two character indices, or the cursor bar when they
// are equal (GUI enabled only).
void DrawSelection(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                   const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor, const GUIDisplayState& display)
{
    if (display.enabled == 0)
        return;
    const float lineHeight = GUIStyleGetLineHeight(style);
    const bool clipped = LoadSelectionClip(style, rect, display);
    // GUIStyleGetCursorPixelPosition adds the clip offset, while the text is drawn without it.
    // Subtracting it lines the bars up with the glyphs.
    const Vector2f clipOffset(style.m_ClipOffset.x, style.m_ClipOffset.y);
    auto position = [&](int32_t index) { return GUIStyleGetCursorPixelPosition(style, rect, content, index) - clipOffset; };
    const Rectf r = ContentRect(style, rect);
    if (first == last)
    {
        Vector2f p = position(first);
        // At the end of the text the cursor can land on the control's right edge, where a one
        // pixel bar would fall outside. With x 0 and width 100, a cursor at 100 moves to 99.
        if (first == static_cast<int32_t>(content.text.size()) && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawBar(Rectf{p.x, p.y, 1.0f, lineHeight}, cursorColor * display.color);
    }
    else
    {
        // The indices may arrive in either order, as when a selection is extended backwards; a is
        // the earlier end and b the later one.
        const Vector2f a = position(std::min(first, last));
        const Vector2f b = position(std::max(first, last));
        const ColorRGBAf color = selectionColor * display.color;
        // Equal y means both ends are on one line, so one bar is enough. The extra pixel covers
        // the column a cursor at b would occupy.
        if (a.y == b.y)
            DrawBar(Rectf{a.x, a.y, b.x - a.x + 1.0f, lineHeight}, color);
        else
        {
            // Three bars cover several lines. With a (30, 10), b (20, 40), line height 10 and
            // content x from 5 to 105: the first runs from 30 to 105 at y 10, the middle fills y
            // 20 to 40 at full width, and the last starts at 5, 16 wide, at y 40.
            DrawBar(Rectf{a.x, a.y, r.x + r.width - a.x, lineHeight}, color);
            DrawBar(Rectf{r.x, a.y + lineHeight, r.width, b.y - a.y - lineHeight}, color);
            // A selection that ends at the very start of a line has nothing to mark there, so the
            // last bar is left out.
            if (b.x != r.x)
                DrawBar(Rectf{r.x, b.y, b.x - r.x + 1.0f, lineHeight}, color);
        }
    }
    if (clipped)
        LoadGUIClipTextureMatrix(display.clipStack.GetVisibleRect());
}

void DrawCompositionUnderline(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t first,
                              int32_t last, const GUIStyleState& state, const GUIDisplayState& display)
{
    if (display.enabled == 0)
        return;
    const float lineHeight = GUIStyleGetLineHeight(style);
    const bool clipped = LoadSelectionClip(style, rect, display);
    const Vector2f clipOffset(style.m_ClipOffset.x, style.m_ClipOffset.y);
    const Vector2f a = GUIStyleGetCursorPixelPosition(style, rect, content, std::min(first, last)) - clipOffset;
    const Vector2f b = GUIStyleGetCursorPixelPosition(style, rect, content, std::max(first, last)) - clipOffset;
    const Rectf r = ContentRect(style, rect);
    const ColorRGBAf color = state.m_TextColor * display.color * display.contentColor;
    // Three percent of the line height, but at least one pixel: height 16 would give 0.48 and is
    // raised to 1, while height 50 gives 1.5.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    // Rows are stepped by whole pixels. The 0.01 slack in the loop test keeps float error from
    // adding another row when lineTop has in effect reached b.y.
    const float step = std::ceil(lineHeight);
    float lineTop = a.y;
    float x = a.x;
    // A line height of 0 would never reach the end.
    while (step > 0.0f && lineTop < b.y - 0.01f)
    {
        // The bar's lower edge sits at 95 percent of the line height. Each line before the last is
        // underlined to the right content edge.
        DrawBar(Rectf{x, lineTop + 0.95f * lineHeight - thickness, r.x + r.width + 1.0f - x, thickness}, color);
        lineTop += step;
        // Only the first line starts at the composition's own x; the following ones start at the
        // left content edge.
        x = r.x;
    }
    DrawBar(Rectf{x, lineTop + 0.95f * lineHeight - thickness, b.x + 1.0f - x, thickness}, color);
    if (clipped)
        LoadGUIClipTextureMatrix(display.clipStack.GetVisibleRect());
}
}  // namespace

// An alignment outside 0 to 8 gives 0, as does its vertical counterpart, so such a style falls
// back to the top left instead of reading past the table.
float GUIAlignmentFactorX(int32_t alignment)
{
    return alignment >= 0 && alignment <= 8 ? kAlignX[alignment] : 0.0f;
}

float GUIAlignmentFactorY(int32_t alignment)
{
    return alignment >= 0 && alignment <= 8 ? kAlignY[alignment] : 0.0f;
}

// Later tests override earlier ones: hover, then keyboard focus, then active. A state qualifies
// only if it has a background, so a hover state that changes just the text colour is never picked.
// The returned reference points into the style and lives only as long as it does.
const GUIStyleState& GUIStyleSelectState(const GUIStyle& style, bool hover, bool active, bool on, bool keyboardFocus)
{
    const bool enabled = IsEnabled(GetCurrentGUIState());
    const int base = on ? kOnNormal : kNormal;
    const GUIStyleState& hoverState = style.m_States[base + 1];
    const GUIStyleState& activeState = style.m_States[base + 2];
    const GUIStyleState& focusedState = style.m_States[base + 3];
    const GUIStyleState* candidate = nullptr;
    if (hover && HasBackground(hoverState))
        candidate = &hoverState;
    if (keyboardFocus)
    {
        // Focus beats hover, but a style without a focused background shows its hover look for a
        // focused control, even with the mouse elsewhere.
        if (HasBackground(focusedState))
            candidate = &focusedState;
        else if (HasBackground(hoverState))
            candidate = &hoverState;
    }
    // Active needs hover too, so a pressed control drops its pressed look while the pointer is
    // dragged off it.
    if (hover && active && HasBackground(activeState))
        candidate = &activeState;
    // A disabled control shows its resting state whatever the input: normal when off, on-normal
    // when on. An "on" control also rests at on-normal when no candidate was found.
    if (!on)
    {
        if (!enabled)
            candidate = &style.m_States[kNormal];
    }
    else if (candidate == nullptr || !HasBackground(*candidate) || !enabled)
        candidate = &style.m_States[kOnNormal];
    // Last fallback: if the chosen state has no background, the normal state supplies both
    // background and text colour, even for an "on" control.
    return candidate != nullptr && HasBackground(*candidate) ? *candidate : style.m_States[kNormal];
}

void GUIStyleDraw(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool hover, bool active,
                  bool on, bool keyboardFocus)
{
    GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr)
        return;
    const Rectf fixed = ApplyFixedSize(style, rect);
    const float x = std::floor(fixed.x + 0.5f);
    const float y = std::floor(fixed.y + 0.5f);
    // Rounds the edges, not the size. With x 0.4 and width 10.3 the right edge 10.7 becomes 11, so
    // the width is 11. Neighbours that share an edge round it the same way and leave no gap or
    // overlap.
    const Rectf snapped{x, y, std::floor(fixed.x + fixed.width + 0.5f) - x, std::floor(fixed.y + fixed.height + 0.5f) - y};
    const Rectf& visible = display->clipStack.GetVisibleRect();
    // Skips controls wholly above or below the visible area, such as scrolled-out rows, before any
    // text is generated. Only the vertical axis is tested.
    if (snapped.y + snapped.height < visible.y || snapped.y > visible.y + visible.height)
        return;
    const bool hoverShown = hover && display->controlState->hoverAllowed;
    const GUIStyleState& state = GUIStyleSelectState(style, hoverShown, active, on, keyboardFocus);
    DrawBackground(style, snapped, state, *display);
    DrawContent(style, snapped, content, state, *display);
}

void GUIStyleDrawWithControlID(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t controlID,
                               bool on)
{
    GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr)
        return;
    const int32_t hot = display->controlState->hotControl;
    const bool inRect = PointInRect(display->GetCurrentEvent().mousePosition, rect);
    const bool mouseInside = display->clipStack.IsMouseInside();
    // While another control is hot, this one shows no hover, so dragging from a pressed button
    // doesn't light up the controls it passes.
    const bool hover = inRect && mouseInside && (hot == 0 || hot == controlID);
    // Recorded whether or not another control is hot: it says the mouse is over some control, not
    // that this one reacts.
    if (inRect && mouseInside)
        display->mouseOverGUI = 1;
    const bool enabled = display->enabled != 0;
    const bool active = hot == controlID && inRect && enabled;
    const bool keyboardFocus = controlID == display->keyboardControl && enabled && display->keyboardFocusShown != 0;
    GUIStyleDraw(style, rect, content, hover, active, on, keyboardFocus);
}

void GUIStyleDrawWithTextSelection(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool hover,
                                   bool active, bool on, bool keyboardFocus, bool drawSelectionAsComposition,
                                   int32_t firstIndex, int32_t lastIndex, const ColorRGBAf& cursorColor,
                                   const ColorRGBAf& selectionColor)
{
    GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr)
        return;
    const Rectf fixed = ApplyFixedSize(style, rect);
    const Rectf snapped{std::floor(fixed.x + 0.5f), std::floor(fixed.y + 0.5f), std::floor(fixed.width + 0.5f),
                        std::floor(fixed.height + 0.5f)};
    const bool hoverShown = hover && display->controlState->hoverAllowed;
    const GUIStyleState& state = GUIStyleSelectState(style, hoverShown, active, on, keyboardFocus);
    DrawBackground(style, snapped, state, *display);
    // Underline, selection and cursor are shown only with keyboard focus. They are drawn after the
    // background and before the content, so the text stays readable on top of the highlight.
    if (keyboardFocus)
    {
        int32_t first = firstIndex;
        // A composition is underlined instead of highlighted. Setting first to lastIndex makes the
        // DrawSelection call below see an empty range and draw just the cursor at its end.
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(style, snapped, content, firstIndex, lastIndex, state, *display);
            first = lastIndex;
        }
        DrawSelection(style, snapped, content, first, lastIndex, cursorColor, selectionColor, *display);
    }
    DrawContent(style, snapped, content, state, *display);
}

// Uses the rectangle as given, without fixed size or snapping, so the caller must pass the same
// one the text was drawn with for the bar to meet the glyphs.
void GUIStyleDrawCursor(const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t index,
                        const ColorRGBAf& color)
{
    GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr || display->enabled == 0)
        return;
    const Vector2f p = GUIStyleGetCursorPixelPosition(style, rect, content, index);
    DrawBar(Rectf{p.x - style.m_ClipOffset.x, p.y - style.m_ClipOffset.y, 1.0f, GUIStyleGetLineHeight(style)},
            color * display->color);
}

// Generates the text again with the same wrap rules as drawing, then asks the layout for the
// position of the index. The result includes both the content and the clip offset.
Vector2f GUIStyleGetCursorPixelPosition(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                        int32_t index)
{
    const Rectf r = ContentRect(style, rect);
    Vector2f size;
    const void* text = GenerateText(style, content, r, ContentImage(style, content), MeasureColor(style), size);
    const Vector2f shift = ContentOffsetWithClip(style);
    if (text == nullptr)
        return shift;
    return GetGUITextLayout().GetCursorPosition(text, r, index) + shift;
}

// The reverse of GUIStyleGetCursorPixelPosition: the shift added there is taken off the point
// before the lookup. Without generated text the answer is index 0.
int32_t GUIStyleGetCursorStringIndex(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                     const Vector2f& point)
{
    const Rectf r = ContentRect(style, rect);
    Vector2f size;
    const void* text = GenerateText(style, content, r, ContentImage(style, content), MeasureColor(style), size);
    if (text == nullptr)
        return 0;
    return GetGUITextLayout().GetCursorIndex(text, r, point - ContentOffsetWithClip(style));
}

// Takes the full control width; the horizontal padding is removed here, so callers must not
// subtract it first.
int32_t GUIStyleGetNumCharactersThatFitWithinWidth(const GUIStyle& style, const std::u16string& text, float width)
{
    const RectOffset& padding = Padding(style);
    return GetGUITextLayout().GetCharacterIndexAtWidth(GetGUIStyleFont(style), text, style.m_FontSize,
                                                       style.m_FontStyle,
                                                       width - static_cast<float>(padding.m_Left + padding.m_Right));
}

// Returns 0 without a font, a case callers must handle; the underline loop checks for it.
float GUIStyleGetLineHeight(const GUIStyle& style)
{
    const Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return 0.0f;
    // Scales the font's spacing to the style's size: spacing 20 in a font of size 16 gives 30 at
    // style size 24. The style size is capped at kMaxFontSize. A style size of 0 means the font's
    // own size and spacing.
    if (style.m_FontSize != 0 && font->m_FontSize != 0)
        return font->m_LineSpacing * static_cast<float>(std::min<int32_t>(style.m_FontSize, Font::kMaxFontSize)) /
               static_cast<float>(font->m_FontSize);
    return font->m_LineSpacing;
}

// A limit of 0 means "no limit" on that axis, so the image counts at full size.
Vector2f GUIStyleCalcSize(const GUIStyle& style, const GUIContent& content)
{
    return GUIStyleCalcSizeWithConstraints(style, content, Vector2f(0.0f, 0.0f));
}

// Limits shrink only the image, never the text, so the result can exceed maxSize. Padding is added
// after the limits are applied and is not counted against them.
Vector2f GUIStyleCalcSizeWithConstraints(const GUIStyle& style, const GUIContent& content, const Vector2f& maxSize)
{
    if (style.m_FixedWidth != 0.0f && style.m_FixedHeight != 0.0f)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    const Texture* image = ContentImage(style, content);
    Vector2f text;
    GenerateText(style, content, ContentRect(style, Rectf{0.0f, 0.0f, 0.0f, 0.0f}), image, MeasureColor(style), text);
    Vector2f picture = ImageSizeOf(image);
    const float w = maxSize.x;
    const float h = maxSize.y;

    Vector2f size(0.0f, 0.0f);
    switch (style.m_ImagePosition)
    {
        case kImageLeft:
            if (picture.x > 0.0f)
            {
                const bool heightBites = h > 0.0f && picture.y > h;
                const bool widthBites = w > 0.0f && w < text.x + picture.x;
                bool widthRule = widthBites;
                // When both limits are exceeded, the tighter ratio decides. A 100 by 50 image
                // beside text 40 wide under limits of 100 and 25 has ratios 1.0 and 0.5, so height
                // wins: the image becomes 50 by 25 and the content is 90 wide.
                if (heightBites && widthBites)
                    widthRule = w / picture.x <= h / picture.y;
                if (widthRule)
                {
                    const float width = w - text.x;
                    picture.y *= width / picture.x;
                    picture.x = width;
                }
                else if (heightBites)
                {
                    picture.x *= h / picture.y;
                    picture.y = h;
                }
            }
            size = Vector2f(text.x + picture.x, std::max(text.y, picture.y));
            break;
        case kImageAbove:
            if (picture.y > 0.0f)
            {
                const bool heightBites = h > 0.0f && text.y + picture.y > h;
                const bool widthBites = w > 0.0f && w < picture.x;
                bool widthRule = false;
                bool heightRule = false;
                if (heightBites && widthBites)
                {
                    widthRule = w / picture.x <= h / picture.y;
                    heightRule = !widthRule;
                }
                else if (heightBites)
                    heightRule = true;
                else if (w > 0.0f && w < text.x)
                    widthRule = true;
                if (widthRule)
                {
                    picture.y *= w / picture.x;
                    picture.x = w;
                }
                else if (heightRule)
                {
                    // The image gets the height the text leaves. A 100 by 100 image over text 30
                    // by 20, limited to height 70 alone, becomes 50 by 50, and the content
                    // measures 50 by 70.
                    const float height = h - text.y;
                    picture.x *= height / picture.y;
                    picture.y = height;
                }
            }
            size = Vector2f(std::max(picture.x, text.x), text.y + picture.y);
            break;
        case kImageOnly:
            size = picture;
            break;
        case kTextOnly:
            size = text;
            break;
        default:
            break;
    }
    // Empty content still takes one line of height, so an empty label or field doesn't collapse
    // and jump when text arrives. Image-only styles are left out because they never show text.
    if (style.m_ImagePosition != kImageOnly && image == nullptr && !content.HasText())
        size.y = GUIStyleGetLineHeight(style);
    const RectOffset& padding = Padding(style);
    // A fixed size is final and already includes the padding, so padding is added only on axes
    // that aren't fixed.
    return Vector2f(style.m_FixedWidth != 0.0f ? style.m_FixedWidth : size.x + static_cast<float>(padding.m_Left + padding.m_Right),
                    style.m_FixedHeight != 0.0f ? style.m_FixedHeight
                                                : size.y + static_cast<float>(padding.m_Top + padding.m_Bottom));
}

float GUIStyleCalcHeight(const GUIStyle& style, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0.0f)
        return style.m_FixedHeight;
    const Texture* image = ContentImage(style, content);
    Vector2f text;
    // The height is not known yet, so 1000 stands in for it. It affects only the scaling of an
    // image beside wrapped text, and being large it normally lets the width decide that scale.
    GenerateText(style, content, ContentRect(style, Rectf{0.0f, 0.0f, width, 1000.0f}), image, MeasureColor(style), text);
    const float imageHeight = ImageSizeOf(image).y;
    float height = 0.0f;
    switch (style.m_ImagePosition)
    {
        case kImageLeft: height = std::max(imageHeight, text.y); break;
        case kImageAbove: height = imageHeight + text.y; break;
        case kImageOnly: height = imageHeight; break;
        case kTextOnly: height = text.y; break;
        default: break;
    }
    const RectOffset& padding = Padding(style);
    return height + static_cast<float>(padding.m_Top + padding.m_Bottom);
}

// Gives a layout the range it may size the control within. A fixed width makes both ends equal,
// with no padding added.
void GUIStyleCalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& outMin, float& outMax)
{
    if (style.m_FixedWidth != 0.0f)
    {
        outMin = style.m_FixedWidth;
        outMax = style.m_FixedWidth;
        return;
    }
    GUITextLayout& layout = GetGUITextLayout();
    // Returns with both outputs untouched, so the caller must have set them to usable values
    // beforehand.
    if (!layout.IsAvailable())
        return;
    float textWidth = 0.0f;
    if (content.HasText() && style.m_ImagePosition != kImageOnly)
    {
        const GUIDisplayState* state = GetCurrentGUIState();
        GUITextSettings settings;
        settings.text = &content.text;
        settings.font = GetGUIStyleFont(style);
        settings.anchor = style.m_Alignment;
        settings.richText = style.m_RichText != 0;
        settings.color = ColorRGBA32(255, 255, 255, 255);
        // Measures the text without wrapping even for a word-wrap style, because the maximum is
        // the width at which no wrapping is needed.
        settings.wrapWidth = 0.0f;
        settings.pixelsPerPoint = state != nullptr ? state->pixelsPerPoint : 1.0f;
        settings.fontSize = style.m_FontSize;
        settings.fontStyle = style.m_FontStyle;
        Vector2f size;
        layout.Generate(settings, size);
        textWidth = size.x;
    }
    float maxWidth = textWidth;
    // Wrapped text may shrink to 32, or to its own width if that is less: text 200 wide gives 32
    // to 200, text 20 wide gives 20 to 20. Without word wrap the text can't shrink at all.
    float minWidth = style.m_WordWrap ? std::min(textWidth, 32.0f) : textWidth;
    const Texture* image = ContentImage(style, content);
    if (image != nullptr)
    {
        const float imageWidth = ImageSizeOf(image).x;
        switch (style.m_ImagePosition)
        {
            case kImageOnly:
                minWidth = maxWidth = imageWidth;
                break;
            case kImageAbove:
                minWidth = std::max(imageWidth, minWidth);
                maxWidth = std::max(imageWidth, maxWidth);
                break;
            case kImageLeft:
                // The image's full width is added to both ends, since it stands beside the text:
                // an image 16 wide turns 32 to 200 into 48 to 216. Above the text, it only sets a
                // lower bound.
                minWidth += imageWidth;
                maxWidth += imageWidth;
                break;
            default:
                break;
        }
    }
    const float padding = static_cast<float>(Padding(style).m_Left + Padding(style).m_Right);
    outMin = minWidth + padding;
    outMax = maxWidth + padding;
}

// Takes no control ID and ignores input: it draws on repaint events and does nothing on others,
// with hover, active, on and focus all false.
void GUILabel(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr || display->GetCurrentEvent().type != InputEventRecord::kRepaint)
        return;
    GUIStyleDraw(style, rect, content, false, false, false, false);
}

// Returns true only for the event that completes a click: a release inside after a press here, or
// a space key press with keyboard focus.
bool GUIButton(const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    GUIDisplayState* display = GetCurrentGUIState();
    if (display == nullptr)
        return false;
    // Requested before the switch, for every event type. The press stores this ID in hotControl
    // and later events compare against it, so the same button must get the same ID each time.
    const int32_t id = display->GetControlID(kGUIButtonHint, kGUIFocusPassive, &rect);
    InputEventRecord& event = display->GetCurrentEvent();
    GUIControlState& control = *display->controlState;
    bool clicked = false;
    switch (GetEventTypeForControl(*display, event.type, id))
    {
        case InputEventRecord::kMouseDown:
            if (PointInRect(event.mousePosition, rect))
            {
                // Becoming hot ties the following drag and release events to this button, even
                // when the pointer leaves it. Marking the event used keeps other controls from
                // acting on the same press.
                control.hotControl = id;
                event.type = InputEventRecord::kUsed;
            }
            break;
        case InputEventRecord::kMouseUp:
            if (control.hotControl == id)
            {
                // Hot is released and the event used wherever the mouse comes up; only a release
                // inside the rectangle counts as a click, so dragging off before letting go
                // cancels it.
                control.hotControl = 0;
                event.type = InputEventRecord::kUsed;
                clicked = PointInRect(event.mousePosition, rect);
            }
            break;
        case InputEventRecord::kMouseDrag:
            if (control.hotControl == id)
                event.type = InputEventRecord::kUsed;
            break;
        case InputEventRecord::kKeyDown:
            // Character 32 is the space. It clicks at once on key down and doesn't touch
            // hotControl.
            if (event.character == 32 && id == display->keyboardControl)
            {
                event.type = InputEventRecord::kUsed;
                clicked = true;
            }
            break;
        case InputEventRecord::kRepaint:
            GUIStyleDrawWithControlID(style, rect, content, id, false);
            break;
        default:
            break;
    }
    // Tells code that watches the changed flag that a control was used. The flag is only ever set
    // here, not cleared, so an earlier control's change is kept.
    if (clicked)
        display->changed = 1;
    return clicked;
}
