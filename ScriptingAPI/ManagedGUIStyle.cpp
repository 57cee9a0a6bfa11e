/*
 * Gives scripts GUI styles whose data lives in native records: a managed object holds a record's
 * address in m_Ptr and forwards reads, writes, drawing and measuring to engine calls. A GUIStyle
 * has its own record, set up by Init or InitCopy and given up by Cleanup in its finalizer. Its
 * eight states and four offsets are small wrappers, normally made on first use, around records
 * obtained from the style; m_SourceStyle marks them as borrowed, so their finalizers release
 * nothing. Loading differs: InternalOnAfterDeserialize builds the state wrappers at once. Cursor
 * and selection drawing also read the current skin's settings, the current event and the clock.
 */
#include "ScriptingAPI/ManagedGUIStyle.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"

using namespace QuarnEngine;

namespace
{
// Public plus special name is how .NET metadata marks property accessors, so the get_ and set_
// methods registered with it look like the halves of properties.
const uint32_t kStyleAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kStyleValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;

// These typedefs give the C++ types of the native functions. Each has to agree with the signature
// text it is paired with in an InternalCall further down, where System.IntPtr corresponds to void*
// and an ampersand to a reference.
typedef void StyleOffsetCall(RectOffset* self);
typedef int32_t OffsetGetCall(RectOffset* self);
typedef void OffsetSetCall(RectOffset* self, int32_t value);

typedef void StyleStateCall(GUIStyleState* self);
typedef Texture2D* StateBackgroundCall(GUIStyleState* self);
typedef void StateColorCall(GUIStyleState* self, Color& color);

typedef void StyleCall(GUIStyle* self);
typedef void StyleCopyCall(GUIStyle* self, GUIStyle* other);
typedef ManagedString* StyleStringCall(GUIStyle* self);
typedef void StyleSetStringCall(GUIStyle* self, ManagedString* value);
// The record's address comes back through the last parameter. The callers in this file preset it
// to null.
typedef void StylePointerCall(GUIStyle* self, int32_t index, void*& out);
typedef void StyleAssignCall(GUIStyle* self, int32_t index, void* record);
typedef int32_t StyleIntCall(GUIStyle* self);
typedef void StyleSetIntCall(GUIStyle* self, int32_t value);
typedef ImagePosition StyleImagePositionCall(GUIStyle* self);
typedef void StyleSetImagePositionCall(GUIStyle* self, ImagePosition value);
typedef TextClipping StyleClippingCall(GUIStyle* self);
typedef void StyleSetClippingCall(GUIStyle* self, TextClipping value);
typedef Bool StyleBoolCall(GUIStyle* self);
typedef void StyleSetBoolCall(GUIStyle* self, Bool value);
typedef float StyleFloatCall(GUIStyle* self);
typedef void StyleSetFloatCall(GUIStyle* self, float value);
// Serves getters and setters alike: both pass the vector by reference, and only the direction in
// which the value travels differs.
typedef void StyleVectorCall(GUIStyle* self, Vector2& value);
typedef float LineHeightCall(void* target);
typedef void StyleSetFontCall(GUIStyle* self, Font* font);
typedef Font* StyleFontCall(GUIStyle* self);
typedef void DrawCall(GUIContent* content, Internal_DrawArguments& arguments);
// Shared by INTERNAL_CALL_Internal_Draw2 and INTERNAL_CALL_Internal_DrawPrefixLabel, which take
// the same arguments.
typedef void Draw2Call(void* style, Rect& position, GUIContent* content, int32_t controlID, Bool on);
typedef float FlashOffsetCall();
typedef void DrawCursorCall(void* style, Rect& position, GUIContent* content, int32_t index, Color& color);
typedef void DrawSelectionCall(GUIContent* content, Internal_DrawWithTextSelectionArguments& arguments);
typedef void DefaultFontCall(Font* font);
typedef void CursorPositionCall(void* target, Rect& position, GUIContent* content, int32_t index, Vector2& out);
typedef int32_t CursorIndexCall(void* target, Rect& position, GUIContent* content, Vector2& point);
typedef int32_t FitCall(void* target, ManagedString* text, float width);
typedef void CalcSizeCall(void* target, GUIContent* content, Vector2& out);
typedef void CalcConstrainedCall(void* target, GUIContent* content, Vector2& constraints, Vector2& out);
typedef float CalcHeightCall(void* target, GUIContent* content, float width);
typedef void CalcMinMaxCall(void* target, GUIContent* content, float& outMin, float& outMax);

GUIStyleStatics& StyleStatics()
{
    return mr::StaticsOf<GUIStyle, GUIStyleStatics>();
}

void InitGUIStyleStatics()
{
    GUIStyleStatics& statics = *static_cast<GUIStyleStatics*>(mr::ClassOf<GUIStyle>()->staticData);
    // Has to start as true: while it is false, DrawWithTextSelection reports no keyboard focus for
    // any control.
    statics.showKeyboardFocus = Bool::From(true);
    statics.s_None = nullptr;
}

// Raises the managed null-reference exception, so that a null argument reaches the script as an
// exception. SetState and SetOffset call it before they read m_Ptr.
void RequireReference(const void* value)
{
    if (value == nullptr)
        mr::RaiseNullReference();
}

// The release step, then the base finalizer, then the release's exception.
void FinalizeThen(ManagedObject* self, void (*release)(ManagedObject*))
{
    // Works like try/finally in a C# finalizer: what release raises is held here until the base
    // finalizer has run, and is then raised again. Only mr::RaisedException is caught; a C++
    // exception of another type would leave at once and skip the base finalizer.
    ManagedObject* raised = nullptr;
    try
    {
        release(self);
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    // The base class or its finalizer may be null, and then there is nothing more to run at this
    // step.
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}

void RectOffsetConstructor(ManagedObject* self) { static_cast<RectOffset*>(self)->Construct(); }
// Only an offset that was set up by its own Init gives up a record. One made by GetOffset refers
// to a record of its style, and calling Cleanup on it here would release data the style may still
// be using.
void RectOffsetFinalize(ManagedObject* self)
{
    // The lambda captures nothing, so it converts to the plain function pointer that FinalizeThen
    // takes.
    FinalizeThen(self, [](ManagedObject* object) {
        RectOffset* offset = static_cast<RectOffset*>(object);
        if (offset->m_SourceStyle == nullptr)
            offset->Cleanup();
    });
}
void StateConstructor(ManagedObject* self) { static_cast<GUIStyleState*>(self)->Construct(); }
// Follows the ownership rule of offsets: a state made by ForStyle or ForStyleDuringDeserialization
// has m_SourceStyle set, and its record is left alone.
void StateFinalize(ManagedObject* self)
{
    FinalizeThen(self, [](ManagedObject* object) {
        GUIStyleState* state = static_cast<GUIStyleState*>(object);
        if (state->m_SourceStyle == nullptr)
            state->Cleanup();
    });
}
void StyleConstructor(ManagedObject* self) { static_cast<GUIStyle*>(self)->Construct(); }
// Unlike the two finalizers above, this one has no condition: a style holds the record made by its
// own Init or InitCopy.
void StyleFinalize(ManagedObject* self)
{
    FinalizeThen(self, [](ManagedObject* object) { static_cast<GUIStyle*>(object)->Cleanup(); });
}

ManagedString* StyleToStringEntry(ManagedObject* self) { return static_cast<GUIStyle*>(self)->ToString(); }
ManagedString* OffsetToStringEntry(ManagedObject* self) { return static_cast<RectOffset*>(self)->ToString(); }
// Only the third entry, ToString, is filled. It leads a virtual ToString call to the adapter
// above, which casts the object to its real type.
const mr::ObjectVTable kStyleTable = {nullptr, nullptr, &StyleToStringEntry};
const mr::ObjectVTable kOffsetTable = {nullptr, nullptr, &OffsetToStringEntry};

// Replaces null content by GUIContent's shared none. Only the Draw overload with GUIContent and
// four flags relies on this; the overloads with a control ID report null as an error.
GUIContent* OrNone(GUIContent* content)
{
    return content != nullptr ? content : GUIContent::get_none();
}

// Packs the flags as 0 or 1 for the native struct. The target is the address of the style's
// record, not the managed object, so the result is usable only as long as the style keeps that
// record.
Internal_DrawArguments DrawArguments(GUIStyle* style, Rect position, Bool isHover, Bool isActive, Bool on,
                                     Bool hasKeyboardFocus)
{
    Internal_DrawArguments arguments;
    arguments.target = style->m_Ptr;
    arguments.position = position;
    arguments.isHover = isHover.IsTrue() ? 1 : 0;
    arguments.isActive = isActive.IsTrue() ? 1 : 0;
    arguments.on = on.IsTrue() ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus.IsTrue() ? 1 : 0;
    return arguments;
}

// The cursor colour at this moment by the current skin's settings.
Color CurrentCursorColor()
{
    // The settings come from the skin that GUI has in use, not from the style being drawn, so one
    // style shows different cursor colours and speeds under different skins.
    GUISettings* settings = GUI::get_skin()->get_settings();
    // Measures from the engine's flash offset, not from start-up. An offset equal to the present
    // moment gives t = 0, which lies in the visible half of the blink.
    const float t = Time::get_realtimeSinceStartup() - GUIStyle::Internal_GetCursorFlashOffset();
    return GUICursorBlinkColor(settings->get_cursorColor(), settings->get_cursorFlashSpeed(), t);
}
}  // namespace

Color QuarnEngine::GUICursorBlinkColor(const Color& cursorColor, float flashSpeed, float timeSinceInput)
{
    // The zero test has to come first, because fmod by zero gives NaN. A speed of 0 therefore
    // means a cursor that does not blink.
    if (flashSpeed == 0.0f || std::fmod(timeSinceInput, flashSpeed) / flashSpeed < 0.5f)
        return cursorColor;
    // Alpha 0 stands for hidden. Callers still make their native draw call; only the colour they
    // pass differs.
    return Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// --- RectOffset ---

void RectOffset::Construct() { Init(); }
// Sets up the record of an offset that stands on its own, and Cleanup is the counterpart.
// GetOffset does not go through here: it fills m_Ptr with a record taken from the style.
void RectOffset::Init() { quarnapi::InternalCall<"QuarnEngine.RectOffset::Init()", StyleOffsetCall>()(this); }
void RectOffset::Cleanup() { quarnapi::InternalCall<"QuarnEngine.RectOffset::Cleanup()", StyleOffsetCall>()(this); }
// No edge is cached in the managed object: each read and write goes to the engine, so two reads
// around a write made elsewhere can differ.
int32_t RectOffset::get_left() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_left()", OffsetGetCall>()(this); }
void RectOffset::set_left(int32_t v) { quarnapi::InternalCall<"QuarnEngine.RectOffset::set_left(System.Int32)", OffsetSetCall>()(this, v); }
int32_t RectOffset::get_right() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_right()", OffsetGetCall>()(this); }
void RectOffset::set_right(int32_t v) { quarnapi::InternalCall<"QuarnEngine.RectOffset::set_right(System.Int32)", OffsetSetCall>()(this, v); }
int32_t RectOffset::get_top() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_top()", OffsetGetCall>()(this); }
void RectOffset::set_top(int32_t v) { quarnapi::InternalCall<"QuarnEngine.RectOffset::set_top(System.Int32)", OffsetSetCall>()(this, v); }
int32_t RectOffset::get_bottom() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_bottom()", OffsetGetCall>()(this); }
void RectOffset::set_bottom(int32_t v) { quarnapi::InternalCall<"QuarnEngine.RectOffset::set_bottom(System.Int32)", OffsetSetCall>()(this, v); }
// These two figures are asked of the engine and have no setters. CalcScreenSize does not use them;
// it adds the single edges itself.
int32_t RectOffset::get_horizontal() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_horizontal()", OffsetGetCall>()(this); }
int32_t RectOffset::get_vertical() { return quarnapi::InternalCall<"QuarnEngine.RectOffset::get_vertical()", OffsetGetCall>()(this); }

ManagedString* RectOffset::ToString()
{
    // Large enough for any values: the fixed text takes 24 characters and four integers at most 11
    // each ("-2147483648"), which makes 68 plus the terminator.
    char text[128];
    std::snprintf(text, sizeof(text), "RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(),
                  get_bottom());
    return mr::StringFromUtf8(text);
}

// --- GUIStyleState ---

void GUIStyleState::Construct() { Init(); }

// Wraps a record obtained from the style. Construct is left out on purpose of ownership: its Init
// would set up a record for the wrapper itself, while this one only borrows.
GUIStyleState* GUIStyleState::ForStyle(GUIStyle* style, void* state)
{
    GUIStyleState* wrapper = mr::New<GUIStyleState>();
    wrapper->m_SourceStyle = style;
    wrapper->m_Ptr = state;
    // m_Ptr has to be in place before this call, which is made on the wrapper. Storing the result
    // gives the texture a managed reference for as long as the wrapper holds it.
    wrapper->m_Background = wrapper->GetBackgroundInternal();
    return wrapper;
}

// Differs from ForStyle only in the call that fetches the background, which is the variant for
// deserialization. InternalOnAfterDeserialize uses it for all eight states.
GUIStyleState* GUIStyleState::ForStyleDuringDeserialization(GUIStyle* style, void* state)
{
    GUIStyleState* wrapper = mr::New<GUIStyleState>();
    wrapper->m_SourceStyle = style;
    wrapper->m_Ptr = state;
    wrapper->m_Background = wrapper->GetBackgroundInternalFromDeserialization();
    return wrapper;
}

void GUIStyleState::set_textColor(const Color& color)
{
    // The internal setter takes a non-const Color&, while the caller's colour is const, so the
    // value goes through a copy.
    quarnapi::SetThroughCopy(this, &GUIStyleState::INTERNAL_set_textColor, color);
}

void GUIStyleState::Init() { quarnapi::InternalCall<"QuarnEngine.GUIStyleState::Init()", StyleStateCall>()(this); }
void GUIStyleState::Cleanup() { quarnapi::InternalCall<"QuarnEngine.GUIStyleState::Cleanup()", StyleStateCall>()(this); }

Texture2D* GUIStyleState::GetBackgroundInternal()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyleState::GetBackgroundInternal()", StateBackgroundCall>()(this);
}

Texture2D* GUIStyleState::GetBackgroundInternalFromDeserialization()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyleState::GetBackgroundInternalFromDeserialization()",
                                  StateBackgroundCall>()(this);
}

void GUIStyleState::INTERNAL_set_textColor(Color& color)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyleState::INTERNAL_set_textColor(QuarnEngine.Color&)", StateColorCall>()(this,
                                                                                                                     color);
}

// --- GUIStyle: construction ---

void GUIStyle::Construct() { Init(); }
// Uses InitCopy in place of Init, not after it, so the object is set up once. The other style is
// passed on as given; no null test is made at this level.
void GUIStyle::Construct(GUIStyle* other) { InitCopy(other); }

// Gives one style object shared by all callers and made on first use. A caller that changes it
// changes it for everyone, so it should be treated as read-only.
GUIStyle* GUIStyle::get_none()
{
    GUIStyleStatics& statics = StyleStatics();
    if (statics.s_None == nullptr)
    {
        GUIStyle* none = mr::New<GUIStyle>();
        none->Construct();
        // Stored only after Construct has finished. If that raises, s_None stays null and the next
        // call tries again.
        statics.s_None = none;
    }
    return statics.s_None;
}

// Makes the next get_none build a new style. References handed out earlier still point to the old
// object, so they no longer compare equal to the new one.
void GUIStyle::ClearStaticCache()
{
    StyleStatics().s_None = nullptr;
}

// --- GUIStyle: states and offsets ---

GUIStyleState*& GUIStyle::StateSlot(int32_t index)
{
    // The order is shared with the engine, because the same index goes to GetStyleStatePtr and
    // AssignStyleState. The "on" states follow the plain ones at a distance of 4: hover is 1 and
    // on-hover is 5. The local array holds addresses of members, so the returned reference stays
    // valid after it is gone. The index must be 0 to 7.
    GUIStyleState** slots[kStateCount] = {&m_Normal,   &m_Hover,   &m_Active,   &m_Focused,
                                          &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return *slots[index];
}

RectOffset*& GUIStyle::OffsetSlot(int32_t index)
{
    // Margin is 1 and padding 2, as the engine calls receive them. The metadata below registers
    // padding before margin, so the numbering cannot be read off there. The index must be 0 to 3.
    RectOffset** slots[kOffsetCount] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return *slots[index];
}

// Makes the wrapper when a state is first asked for and keeps it in the slot, so later calls
// return the same object and skip the engine call.
GUIStyleState* GUIStyle::GetState(int32_t index)
{
    // Has to come before StateSlot, which indexes an array of eight without a test of its own.
    if (index < 0 || index >= kStateCount)
        mr::RaiseNamed("System", "ArgumentException", "A style state index lies in 0 to 7");
    // A reference to the member, not a copy of the pointer, so the assignment below is what fills
    // the cache.
    GUIStyleState*& slot = StateSlot(index);
    if (slot == nullptr)
    {
        void* state = nullptr;
        INTERNAL_CALL_GetStyleStatePtr(this, index, state);
        slot = GUIStyleState::ForStyle(this, state);
    }
    return slot;
}

// Passes the record's address to the engine and leaves the wrapper in the slot as it is. The
// argument object is not kept, so GetState does not return it afterwards, unless it already was
// this style's own wrapper. The index goes on as given and has to be 0 to 7; a null state raises
// before m_Ptr is read.
void GUIStyle::SetState(int32_t index, GUIStyleState* state)
{
    RequireReference(state);
    AssignStyleState(index, state->m_Ptr);
}

// Follows the scheme of GetState: range test, cached wrapper, and an engine call only when the
// slot is empty.
RectOffset* GUIStyle::GetOffset(int32_t index)
{
    if (index < 0 || index >= kOffsetCount)
        mr::RaiseNamed("System", "ArgumentException", "A rectangle offset index lies in 0 to 3");
    RectOffset*& slot = OffsetSlot(index);
    if (slot == nullptr)
    {
        void* offset = nullptr;
        INTERNAL_CALL_GetRectOffsetPtr(this, index, offset);
        // Made without Construct, since the wrapper borrows the style's record and needs none of
        // its own.
        RectOffset* wrapper = mr::New<RectOffset>();
        wrapper->m_Ptr = offset;
        wrapper->m_SourceStyle = this;
        // Stored last, when both fields are set, so the slot does not hold a half-filled wrapper
        // if an earlier step raises.
        slot = wrapper;
    }
    return slot;
}

// Works like SetState: only the record's address is passed on, and the wrapper in the slot is not
// replaced. The index has to be 0 to 3.
void GUIStyle::SetOffset(int32_t index, RectOffset* offset)
{
    RequireReference(offset);
    AssignRectOffset(index, offset->m_Ptr);
}

// --- GUIStyle: computed members ---

Font* GUIStyle::get_font()
{
    // Asks the engine on each read instead of relying on the field. Renewing the field gives the
    // managed side a reference to the font that was just read.
    m_FontInternal = GetFontInternal();
    return m_FontInternal;
}

void GUIStyle::set_font(Font* value)
{
    // The engine comes first: if this call raises, m_FontInternal still holds the earlier font.
    SetFontInternal(value);
    m_FontInternal = value;
}

float GUIStyle::get_lineHeight()
{
    // Rounds the engine's figure to a whole number, so a height of 15.4 is given as 15.
    return Mathf::Round(Internal_GetLineHeight(m_Ptr));
}

// The engine call fills a Vector2 by reference; the helper supplies the address and returns the
// value. The setters go through a copy, because the internal setters take a non-const reference.
Vector2 GUIStyle::get_contentOffset() { return quarnapi::GetThroughAddress(this, &GUIStyle::INTERNAL_get_contentOffset); }
void GUIStyle::set_contentOffset(Vector2 v) { quarnapi::SetThroughCopy(this, &GUIStyle::INTERNAL_set_contentOffset, v); }
// The engine functions behind clipOffset carry Internal_ in their names, while scripts see the
// accessor names without it.
Vector2 GUIStyle::get_clipOffset() { return quarnapi::GetThroughAddress(this, &GUIStyle::INTERNAL_get_Internal_clipOffset); }
void GUIStyle::set_clipOffset(Vector2 v) { quarnapi::SetThroughCopy(this, &GUIStyle::INTERNAL_set_Internal_clipOffset, v); }

Bool GUIStyle::get_isHeightDependantOnWidth()
{
    // The width matters only when no height is fixed, text may wrap and the style is not limited
    // to its image. With fixedHeight 20 the answer is false even with word wrap on; with
    // fixedHeight 0, word wrap on and a position other than ImageOnly it is true.
    return Bool::From(get_fixedHeight() == 0.0f && get_wordWrap().IsTrue() && get_imagePosition() != ImagePosition::ImageOnly);
}

// This overload and the next two only choose the content. They end in the one that takes
// GUIContent and four flags, which makes the native call.
void GUIStyle::Draw(Rect position, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus)
{
    Draw(position, GUIContent::get_none(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, ManagedString* text, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(text), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, Texture* image, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus)
{
    Draw(position, GUIContent::Temp(image), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus)
{
    // Here the caller states hover, active and focus itself, whereas the overloads below pass a
    // control ID instead. The struct is a local passed by reference and is needed only for the
    // length of the call.
    Internal_DrawArguments arguments = DrawArguments(this, position, isHover, isActive, on, hasKeyboardFocus);
    Internal_Draw(OrNone(content), arguments);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID)
{
    Draw(position, content, controlID, Bool::From(false));
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, Bool on)
{
    // Null content is reported and nothing is drawn, in contrast to the overload with four flags,
    // which draws with GUIContent's none.
    if (content == nullptr)
    {
        ScriptDebug::ReportError(mr::StringFromUtf8("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    // position is this method's own copy, so passing it as Rect& cannot alter the caller's
    // rectangle.
    INTERNAL_CALL_Internal_Draw2(m_Ptr, position, content, controlID, on);
}

void GUIStyle::DrawPrefixLabel(Rect position, GUIContent* content, int32_t controlID)
{
    // The on flag is fixed at false for prefix labels, and content is passed on as given.
    INTERNAL_CALL_Internal_DrawPrefixLabel(m_Ptr, position, content, controlID, Bool::From(false));
}

void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t characterIndex)
{
    Event* current = Event::get_current();
    // Leaves before the colour is worked out, so in other events neither the skin nor the clock is
    // consulted. Without a current event nothing is drawn either.
    if (current == nullptr || current->get_type() != EventType::Repaint)
        return;
    // Kept in a local because the native call takes a Color&. In the hidden half of the blink it
    // is fully transparent, and the call is made all the same.
    Color color = CurrentCursorColor();
    INTERNAL_CALL_Internal_DrawCursor(m_Ptr, position, content, characterIndex, color);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t first, int32_t last)
{
    DrawWithTextSelection(position, content, controlID, first, last, Bool::From(false));
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t first, int32_t last,
                                     Bool drawSelectionAsComposition)
{
    // No event type is tested here, in contrast to DrawCursor, so the caller decides in which
    // event to draw.
    Internal_DrawWithTextSelectionArguments arguments;
    arguments.target = m_Ptr;
    arguments.position = position;
    arguments.firstPos = first;
    arguments.lastPos = last;
    // Both colours come from the settings of the skin in use. The cursor colour already includes
    // the blink, so the engine receives the finished colour for this moment.
    arguments.cursorColor = CurrentCursorColor();
    arguments.selectionColor = GUI::get_skin()->get_settings()->get_selectionColor();
    Event* current = Event::get_current();
    // Stays false when there is no current event, and so no mouse position to compare.
    bool hover = false;
    if (current != nullptr)
    {
        const Vector2 mouse = current->get_mousePosition();
        // The left and top edges count as inside, the right and bottom ones do not: with m_XMin 10
        // and m_Width 100, x = 10 is a hit and x = 110 is not. Two rectangles that share an edge
        // therefore do not both claim the pointer, and a rectangle of width or height 0 is never
        // hit.
        hover = position.m_XMin <= mouse.x && mouse.x < position.m_XMin + position.m_Width && position.m_YMin <= mouse.y &&
                mouse.y < position.m_YMin + position.m_Height;
    }
    arguments.isHover = hover ? 1 : 0;
    // Active means that the given control is the hot one at this moment; the mouse position plays
    // no part.
    arguments.isActive = controlID == GUIUtility::get_hotControl() ? 1 : 0;
    arguments.on = 0;
    // Both conditions are needed: the control has the keyboard, and showKeyboardFocus is on.
    // Switching that static off hides the focus in this drawing without taking it away from the
    // control.
    arguments.hasKeyboardFocus =
        controlID == GUIUtility::get_keyboardControl() && StyleStatics().showKeyboardFocus.IsTrue() ? 1 : 0;
    arguments.drawSelectionAsComposition = drawSelectionAsComposition.IsTrue() ? 1 : 0;
    Internal_DrawWithTextSelection(content, arguments);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t index)
{
    Vector2 out;
    // Cleared first, so the result is defined even if the engine call leaves it untouched.
    // CalcSize and CalcSizeWithConstraints take the same precaution.
    quarnapi::ClearValue(out);
    INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, position, content, index, out);
    return out;
}

// Answers the reverse question of GetCursorPixelPosition: a point goes in and a character index
// comes out. The point is a copy owned by this method, so it can be handed on by reference.
int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, position, content, cursorPixelPosition);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(ManagedString* text, float width)
{
    // Takes plain text and not GUIContent, so an image has no part in this count.
    return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 out;
    quarnapi::ClearValue(out);
    Internal_CalcSize(m_Ptr, content, out);
    return out;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 out;
    quarnapi::ClearValue(out);
    // constraints is this method's copy as well, so the caller's vector stays as it was whatever
    // the engine does with the reference.
    INTERNAL_CALL_Internal_CalcSizeWithConstraints(m_Ptr, content, constraints, out);
    return out;
}

// Turns a content size into the size the style takes up. Content of 50.2 by 14 with padding left
// 4, right 4, top 2, bottom 3 and no fixed size gives ceil(58.2) = 59 by ceil(19) = 19. With
// fixedHeight 20 the result is 59 by 20.
Vector2 GUIStyle::CalcScreenSize(Vector2 contentSize)
{
    RectOffset* padding = get_padding();
    const float fixedWidth = get_fixedWidth();
    const float fixedHeight = get_fixedHeight();
    // A fixed size of 0 means that none is set. Another value is used as it stands, with neither
    // padding nor rounding, and width and height are decided separately.
    return Vector2(fixedWidth != 0.0f ? fixedWidth
                                      : std::ceil(contentSize.x + static_cast<float>(padding->get_left() + padding->get_right())),
                   fixedHeight != 0.0f ? fixedHeight
                                       : std::ceil(contentSize.y + static_cast<float>(padding->get_top() + padding->get_bottom())));
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return Internal_CalcHeight(m_Ptr, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& outMinWidth, float& outMaxWidth)
{
    // The engine writes both results straight into the caller's variables. Nothing is preset here,
    // unlike in CalcSize, which clears a local of its own.
    Internal_CalcMinMaxWidth(m_Ptr, content, outMinWidth, outMaxWidth);
}

// Static, so it concerns no single style. GUISkin calls it when a skin becomes current and when
// the font of the current skin is replaced.
void GUIStyle::SetDefaultFont(Font* font)
{
    Internal_SetDefaultFont(font);
}

// Lets a script write a name where a style is expected. The result is not null on either path,
// since GetStyle itself falls back to the error style when the name is unknown.
GUIStyle* GUIStyle::op_Implicit(ManagedString* name)
{
    GUISkin* skin = GUISkin::get_current();
    // Goes through the engine object's own conversion to Bool instead of a bare comparison with
    // nullptr.
    if (!Object::op_Implicit(skin).IsTrue())
    {
        ScriptDebug::ReportError(mr::StringFromUtf8("Unable to use a named GUIStyle without a current skin. Most likely "
                                                    "you need to move your GUIStyle initialization code to OnGUI"));
        // This style can still be plain: its red text and stretch are set in GUISkin::Apply, which
        // may not have run by then.
        return GUISkin::get_error();
    }
    return skin->GetStyle(name);
}

ManagedString* GUIStyle::ToString()
{
    const std::string name = mr::StringToUtf8(get_name());
    return mr::StringFromUtf8(("GUIStyle '" + name + "'").c_str());
}

// Renews the managed side of a style after loading. All eight state slots are filled at once,
// replacing wrappers that were there, because GetState would fetch the background through the
// ordinary call and not the deserialization one. Offsets are not touched here and are still
// wrapped on first use.
void GUIStyle::InternalOnAfterDeserialize()
{
    m_FontInternal = GetFontInternalDuringLoadingThread();
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        // Declared inside the loop, so each turn starts from null and cannot carry over the
        // address of the state before it.
        void* state = nullptr;
        INTERNAL_CALL_GetStyleStatePtr(this, i, state);
        StateSlot(i) = GUIStyleState::ForStyleDuringDeserialization(this, state);
    }
}

// --- GUIStyle: internal calls ---

void GUIStyle::Init() { quarnapi::InternalCall<"QuarnEngine.GUIStyle::Init()", StyleCall>()(this); }
// The functions from here on are thin bridges: the text names the engine function in managed
// signature form, and the typedef gives its C++ type. Changing a parameter means changing the
// text, the typedef and the C++ declaration together, and a new name must also be entered in the
// metadata below.
void GUIStyle::InitCopy(GUIStyle* other)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::InitCopy(QuarnEngine.GUIStyle)", StyleCopyCall>()(this, other);
}
// Called by StyleFinalize. The style must not be drawn or measured after it.
void GUIStyle::Cleanup() { quarnapi::InternalCall<"QuarnEngine.GUIStyle::Cleanup()", StyleCall>()(this); }
ManagedString* GUIStyle::get_name() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_name()", StyleStringCall>()(this); }
// GUISkin::Apply names the built-in styles through this, so a name that a script gives to one of
// them lasts only until the next Apply.
void GUIStyle::set_name(ManagedString* v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_name(System.String)", StyleSetStringCall>()(this, v);
}
// Static, with the style as an ordinary first argument. The index follows the order in StateSlot,
// and GetState wraps the address that comes back as a borrowed record.
void GUIStyle::INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index, void*& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(QuarnEngine.GUIStyle,System.Int32,System.IntPtr&)",
                           StylePointerCall>()(self, index, out);
}
// Takes a record's address, not a wrapper object; SetState reads it from the wrapper.
void GUIStyle::AssignStyleState(int32_t index, void* state)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)", StyleAssignCall>()(this, index,
                                                                                                                  state);
}
// The index follows the order in OffsetSlot: 0 border, 1 margin, 2 padding, 3 overflow.
void GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index, void*& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(QuarnEngine.GUIStyle,System.Int32,System.IntPtr&)",
                           StylePointerCall>()(self, index, out);
}
void GUIStyle::AssignRectOffset(int32_t index, void* offset)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)", StyleAssignCall>()(this, index,
                                                                                                                   offset);
}
ImagePosition GUIStyle::get_imagePosition()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_imagePosition()", StyleImagePositionCall>()(this);
}
void GUIStyle::set_imagePosition(ImagePosition v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_imagePosition(QuarnEngine.ImagePosition)", StyleSetImagePositionCall>()(this, v);
}
// Alignment crosses as a plain int32_t, with System.Int32 in the setter's text to match, and font
// style does the same. ImagePosition and TextClipping keep their enum types, so their setters name
// those types instead.
int32_t GUIStyle::get_alignment() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_alignment()", StyleIntCall>()(this); }
void GUIStyle::set_alignment(int32_t v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_alignment(System.Int32)", StyleSetIntCall>()(this, v);
}
Bool GUIStyle::get_wordWrap() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_wordWrap()", StyleBoolCall>()(this); }
void GUIStyle::set_wordWrap(Bool v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_wordWrap(System.Boolean)", StyleSetBoolCall>()(this, v);
}
TextClipping GUIStyle::get_clipping()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_clipping()", StyleClippingCall>()(this);
}
void GUIStyle::set_clipping(TextClipping v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_clipping(QuarnEngine.TextClipping)", StyleSetClippingCall>()(this, v);
}
// Private in the metadata: scripts use get_contentOffset, which supplies the reference and returns
// the value.
void GUIStyle::INTERNAL_get_contentOffset(Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_get_contentOffset(QuarnEngine.Vector2&)", StyleVectorCall>()(this, out);
}
void GUIStyle::INTERNAL_set_contentOffset(Vector2& v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_set_contentOffset(QuarnEngine.Vector2&)", StyleVectorCall>()(this, v);
}
void GUIStyle::INTERNAL_get_Internal_clipOffset(Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_get_Internal_clipOffset(QuarnEngine.Vector2&)", StyleVectorCall>()(this,
                                                                                                                             out);
}
void GUIStyle::INTERNAL_set_Internal_clipOffset(Vector2& v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_set_Internal_clipOffset(QuarnEngine.Vector2&)", StyleVectorCall>()(this, v);
}
// 0 stands for no fixed width, and CalcScreenSize then works from the content and the padding.
float GUIStyle::get_fixedWidth() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_fixedWidth()", StyleFloatCall>()(this); }
void GUIStyle::set_fixedWidth(float v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_fixedWidth(System.Single)", StyleSetFloatCall>()(this, v);
}
// 0 stands for no fixed height. CalcScreenSize and get_isHeightDependantOnWidth both compare with
// exactly 0, so even a tiny value counts as fixed.
float GUIStyle::get_fixedHeight() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_fixedHeight()", StyleFloatCall>()(this); }
void GUIStyle::set_fixedHeight(float v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_fixedHeight(System.Single)", StyleSetFloatCall>()(this, v);
}
Bool GUIStyle::get_stretchWidth() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_stretchWidth()", StyleBoolCall>()(this); }
void GUIStyle::set_stretchWidth(Bool v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_stretchWidth(System.Boolean)", StyleSetBoolCall>()(this, v);
}
Bool GUIStyle::get_stretchHeight() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_stretchHeight()", StyleBoolCall>()(this); }
void GUIStyle::set_stretchHeight(Bool v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_stretchHeight(System.Boolean)", StyleSetBoolCall>()(this, v);
}
// Takes a record's address instead of a style, as the other functions with a void* first parameter
// do. It has to come from the m_Ptr of a style that still exists. The result is unrounded;
// get_lineHeight does the rounding.
float GUIStyle::Internal_GetLineHeight(void* target)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)", LineHeightCall>()(target);
}
// Changes the engine's side only. set_font calls it and then updates m_FontInternal, so code that
// sets a font should go through set_font to keep the two in step.
void GUIStyle::SetFontInternal(Font* font)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::SetFontInternal(QuarnEngine.Font)", StyleSetFontCall>()(this, font);
}
// The font call for deserialization, used by InternalOnAfterDeserialize. Ordinary reads go through
// GetFontInternal by way of get_font.
Font* GUIStyle::GetFontInternalDuringLoadingThread()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::GetFontInternalDuringLoadingThread()", StyleFontCall>()(this);
}
Font* GUIStyle::GetFontInternal() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::GetFontInternal()", StyleFontCall>()(this); }
int32_t GUIStyle::get_fontSize() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_fontSize()", StyleIntCall>()(this); }
void GUIStyle::set_fontSize(int32_t v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_fontSize(System.Int32)", StyleSetIntCall>()(this, v);
}
int32_t GUIStyle::get_fontStyle() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_fontStyle()", StyleIntCall>()(this); }
void GUIStyle::set_fontStyle(int32_t v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_fontStyle(System.Int32)", StyleSetIntCall>()(this, v);
}
Bool GUIStyle::get_richText() { return quarnapi::InternalCall<"QuarnEngine.GUIStyle::get_richText()", StyleBoolCall>()(this); }
void GUIStyle::set_richText(Bool v)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::set_richText(System.Boolean)", StyleSetBoolCall>()(this, v);
}
// Has no style parameter: the record's address travels in arguments.target, which DrawArguments
// fills in. Internal_DrawWithTextSelection gets its style in the same way.
void GUIStyle::Internal_Draw(GUIContent* content, Internal_DrawArguments& arguments)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_Draw(QuarnEngine.GUIContent,QuarnEngine.Internal_DrawArguments&)",
                           DrawCall>()(content, arguments);
}
// Receives the control ID in place of ready-made hover, active and focus flags. Draw has already
// turned away null content by the time it calls this.
void GUIStyle::INTERNAL_CALL_Internal_Draw2(void* style, Rect& position, GUIContent* content, int32_t controlID, Bool on)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,QuarnEngine.Rect&,"
                           "QuarnEngine.GUIContent,System.Int32,System.Boolean)",
                           Draw2Call>()(style, position, content, controlID, on);
}
void GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, Rect& position, GUIContent* content, int32_t controlID,
                                                      Bool on)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,QuarnEngine.Rect&,"
                           "QuarnEngine.GUIContent,System.Int32,System.Boolean)",
                           Draw2Call>()(style, position, content, controlID, on);
}
// A time that CurrentCursorColor subtracts from Time::get_realtimeSinceStartup, so both have to be
// read on the same clock for the blink to come out right.
float GUIStyle::Internal_GetCursorFlashOffset()
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_GetCursorFlashOffset()", FlashOffsetCall>()();
}
// index is a character position in the content, not a distance in pixels. The colour arrives with
// the blink already worked out.
void GUIStyle::INTERNAL_CALL_Internal_DrawCursor(void* style, Rect& position, GUIContent* content, int32_t index, Color& color)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,QuarnEngine.Rect&,"
                           "QuarnEngine.GUIContent,System.Int32,QuarnEngine.Color&)",
                           DrawCursorCall>()(style, position, content, index, color);
}
void GUIStyle::Internal_DrawWithTextSelection(GUIContent* content, Internal_DrawWithTextSelectionArguments& arguments)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_DrawWithTextSelection(QuarnEngine.GUIContent,"
                           "QuarnEngine.Internal_DrawWithTextSelectionArguments&)",
                           DrawSelectionCall>()(content, arguments);
}
// The engine function is called SetDefaultFont, and the metadata registers this method under that
// name. The C++ prefix keeps it apart from the public SetDefaultFont, which has the same parameter
// and forwards to it.
void GUIStyle::Internal_SetDefaultFont(Font* font)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::SetDefaultFont(QuarnEngine.Font)", DefaultFontCall>()(font);
}
void GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, Rect& position, GUIContent* content, int32_t index,
                                                             Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,QuarnEngine.Rect&,"
                           "QuarnEngine.GUIContent,System.Int32,QuarnEngine.Vector2&)",
                           CursorPositionCall>()(target, position, content, index, out);
}
// The index is the return value, so the only vector here is an input, although it is passed by
// reference like the outputs of the neighbouring calls.
int32_t GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, Rect& position, GUIContent* content, Vector2& point)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,"
                                  "QuarnEngine.Rect&,QuarnEngine.GUIContent,QuarnEngine.Vector2&)",
                                  CursorIndexCall>()(target, position, content, point);
}
int32_t GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(void* target, ManagedString* text, float width)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,"
                                  "System.String,System.Single)",
                                  FitCall>()(target, text, width);
}
void GUIStyle::Internal_CalcSize(void* target, GUIContent* content, Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_CalcSize(System.IntPtr,QuarnEngine.GUIContent,QuarnEngine.Vector2&)",
                           CalcSizeCall>()(target, content, out);
}
void GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* target, GUIContent* content, Vector2& constraints,
                                                              Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,"
                           "QuarnEngine.GUIContent,QuarnEngine.Vector2&,QuarnEngine.Vector2&)",
                           CalcConstrainedCall>()(target, content, constraints, out);
}
float GUIStyle::Internal_CalcHeight(void* target, GUIContent* content, float width)
{
    return quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,QuarnEngine.GUIContent,System.Single)",
                                  CalcHeightCall>()(target, content, width);
}
// Two results need two references; System.Single& in the text corresponds to float& in the
// typedef.
void GUIStyle::Internal_CalcMinMaxWidth(void* target, GUIContent* content, float& outMin, float& outMax)
{
    quarnapi::InternalCall<"QuarnEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,QuarnEngine.GUIContent,"
                           "System.Single&,System.Single&)",
                           CalcMinMaxCall>()(target, content, outMin, outMax);
}

// --- Metadata ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ImagePosition)
{
    builder.Name("QuarnEngine", "ImagePosition").Attributes(kStyleValueType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TextClipping)
{
    builder.Name("QuarnEngine", "TextClipping").Attributes(kStyleValueType);
}

// The C++ struct itself is handed to the engine by reference, so the order and size of its fields
// are part of that call's contract. The sequential layout attribute asks for the declared order on
// the managed side as well.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Internal_DrawArguments)
{
    typedef Internal_DrawArguments A;
    builder.Name("QuarnEngine", "Internal_DrawArguments").Attributes(kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("target", &A::target).Field("position", &A::position).Field("isHover", &A::isHover);
    builder.Field("isActive", &A::isActive).Field("on", &A::on).Field("hasKeyboardFocus", &A::hasKeyboardFocus);
}

// Bound by the same layout contract as Internal_DrawArguments: a field added or moved here has to
// be added or moved in the C++ struct and on the engine's side too.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Internal_DrawWithTextSelectionArguments)
{
    typedef Internal_DrawWithTextSelectionArguments A;
    builder.Name("QuarnEngine", "Internal_DrawWithTextSelectionArguments").Attributes(kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("target", &A::target).Field("position", &A::position).Field("firstPos", &A::firstPos);
    builder.Field("lastPos", &A::lastPos).Field("cursorColor", &A::cursorColor).Field("selectionColor", &A::selectionColor);
    builder.Field("isHover", &A::isHover).Field("isActive", &A::isActive).Field("on", &A::on);
    builder.Field("hasKeyboardFocus", &A::hasKeyboardFocus).Field("drawSelectionAsComposition", &A::drawSelectionAsComposition);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIStyleState)
{
    typedef GUIStyleState S;
    builder.Name("QuarnEngine", "GUIStyleState").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable |
                                                            kTypeAttrSequentialLayout);
    // m_SourceStyle and m_Background are references to managed objects, and registering them as
    // fields makes them known to the runtime along with the raw address in m_Ptr.
    builder.Field("m_Ptr", &S::m_Ptr).Field("m_SourceStyle", &S::m_SourceStyle).Field("m_Background", &S::m_Background);
    // The finalizer is registered for every state, borrowed ones included; the test for a source
    // style inside StateFinalize tells the two kinds apart.
    builder.Constructor(&StateConstructor).Finalizer(&StateFinalize);
    builder.Method("get_background", &S::get_background, kStyleAccessor);
    builder.Method("set_textColor", &S::set_textColor, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("Init", &S::Init, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Cleanup", &S::Cleanup, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetBackgroundInternal", &S::GetBackgroundInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetBackgroundInternalFromDeserialization", &S::GetBackgroundInternalFromDeserialization,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_textColor", &S::INTERNAL_set_textColor, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUIStyle)
{
    typedef GUIStyle S;
    typedef GUIStyleStatics T;
    builder.Name("QuarnEngine", "GUIStyle").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable |
                                                       kTypeAttrSequentialLayout);
    builder.VTable(&kStyleTable);
    builder.Field("m_Ptr", &S::m_Ptr);
    // The wrappers are not serialized, because they hold addresses that mean nothing outside the
    // running process. After loading, InternalOnAfterDeserialize makes the states again and
    // GetOffset the offsets.
    const uint32_t kWrapperField = kFieldAttrPrivate | kFieldAttrNotSerialized;
    builder.Field("m_Normal", &S::m_Normal, kWrapperField).Field("m_Hover", &S::m_Hover, kWrapperField);
    builder.Field("m_Active", &S::m_Active, kWrapperField).Field("m_Focused", &S::m_Focused, kWrapperField);
    builder.Field("m_OnNormal", &S::m_OnNormal, kWrapperField).Field("m_OnHover", &S::m_OnHover, kWrapperField);
    builder.Field("m_OnActive", &S::m_OnActive, kWrapperField).Field("m_OnFocused", &S::m_OnFocused, kWrapperField);
    builder.Field("m_Border", &S::m_Border, kWrapperField).Field("m_Padding", &S::m_Padding, kWrapperField);
    builder.Field("m_Margin", &S::m_Margin, kWrapperField).Field("m_Overflow", &S::m_Overflow, kWrapperField);
    builder.Field("m_FontInternal", &S::m_FontInternal, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<T>();
    builder.StaticField("showKeyboardFocus", &T::showKeyboardFocus);
    builder.StaticField("s_None", &T::s_None);
    builder.StaticConstructor(&InitGUIStyleStatics);
    builder.Constructor(&StyleConstructor).Finalizer(&StyleFinalize);
    // Construct is overloaded, so the cast is needed to pick the copying form. The form without
    // parameters is registered by Constructor, through the adapter StyleConstructor.
    builder.Method(".ctor", static_cast<void (S::*)(GUIStyle*)>(&S::Construct), kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("ToString", &mr::ObjectVTable::ToString);
    builder.Method("get_none", &S::get_none, kStyleAccessor);
    builder.Method("get_normal", &S::get_normal, kStyleAccessor).Method("get_hover", &S::get_hover, kStyleAccessor);
    builder.Method("get_active", &S::get_active, kStyleAccessor).Method("get_onNormal", &S::get_onNormal, kStyleAccessor);
    builder.Method("get_border", &S::get_border, kStyleAccessor).Method("set_border", &S::set_border, kStyleAccessor);
    builder.Method("get_margin", &S::get_margin, kStyleAccessor).Method("set_margin", &S::set_margin, kStyleAccessor);
    builder.Method("get_padding", &S::get_padding, kStyleAccessor).Method("set_padding", &S::set_padding, kStyleAccessor);
    builder.Method("get_overflow", &S::get_overflow, kStyleAccessor).Method("set_overflow", &S::set_overflow, kStyleAccessor);
    builder.Method("get_font", &S::get_font, kStyleAccessor).Method("set_font", &S::set_font, kStyleAccessor);
    builder.Method("get_lineHeight", &S::get_lineHeight, kStyleAccessor);
    builder.Method("get_contentOffset", &S::get_contentOffset, kStyleAccessor);
    builder.Method("set_contentOffset", &S::set_contentOffset, kStyleAccessor);
    builder.Method("get_clipOffset", &S::get_clipOffset, kStyleAccessor).Method("set_clipOffset", &S::set_clipOffset, kStyleAccessor);
    builder.Method("get_isHeightDependantOnWidth", &S::get_isHeightDependantOnWidth, kStyleAccessor);
    builder.Method("CalcSize", &S::CalcSize).Method("CalcHeight", &S::CalcHeight).Method("CalcScreenSize", &S::CalcScreenSize);
    builder.Method("CalcMinMaxWidth", &S::CalcMinMaxWidth);
    // Registered under the same name as the private engine call further down. This one is the
    // public entry, a C++ method that forwards to the other.
    builder.Method("SetDefaultFont", &S::SetDefaultFont, kMethodAttrPublic);
    builder.Method("op_Implicit", &S::op_Implicit, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("InternalOnAfterDeserialize", &S::InternalOnAfterDeserialize, kMethodAttrPrivate);
    // Each name in these entries has to equal the method name inside the text of the matching
    // InternalCall. The property accessors are registered as public, the others as private.
    QUARN_INTERNAL_CALL_METHOD("Init", &S::Init, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InitCopy", &S::InitCopy, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Cleanup", &S::Cleanup, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_name", &S::get_name, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_name", &S::set_name, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetStyleStatePtr", &S::INTERNAL_CALL_GetStyleStatePtr, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("AssignStyleState", &S::AssignStyleState, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetRectOffsetPtr", &S::INTERNAL_CALL_GetRectOffsetPtr, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("AssignRectOffset", &S::AssignRectOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_imagePosition", &S::get_imagePosition, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_imagePosition", &S::set_imagePosition, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_alignment", &S::get_alignment, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_alignment", &S::set_alignment, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_wordWrap", &S::get_wordWrap, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_wordWrap", &S::set_wordWrap, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_clipping", &S::get_clipping, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_clipping", &S::set_clipping, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_contentOffset", &S::INTERNAL_get_contentOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_contentOffset", &S::INTERNAL_set_contentOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_Internal_clipOffset", &S::INTERNAL_get_Internal_clipOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_Internal_clipOffset", &S::INTERNAL_set_Internal_clipOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_fixedWidth", &S::get_fixedWidth, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_fixedWidth", &S::set_fixedWidth, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_fixedHeight", &S::get_fixedHeight, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_fixedHeight", &S::set_fixedHeight, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_stretchWidth", &S::get_stretchWidth, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_stretchWidth", &S::set_stretchWidth, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_stretchHeight", &S::get_stretchHeight, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_stretchHeight", &S::set_stretchHeight, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetLineHeight", &S::Internal_GetLineHeight, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetFontInternal", &S::SetFontInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetFontInternalDuringLoadingThread", &S::GetFontInternalDuringLoadingThread, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetFontInternal", &S::GetFontInternal, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_fontSize", &S::get_fontSize, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_fontSize", &S::set_fontSize, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_fontStyle", &S::get_fontStyle, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_fontStyle", &S::set_fontStyle, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_richText", &S::get_richText, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_richText", &S::set_richText, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_Draw", &S::Internal_Draw, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_Draw2", &S::INTERNAL_CALL_Internal_Draw2, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_DrawPrefixLabel", &S::INTERNAL_CALL_Internal_DrawPrefixLabel,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetCursorFlashOffset", &S::Internal_GetCursorFlashOffset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_DrawCursor", &S::INTERNAL_CALL_Internal_DrawCursor, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_DrawWithTextSelection", &S::Internal_DrawWithTextSelection, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetDefaultFont", &S::Internal_SetDefaultFont, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetCursorPixelPosition", &S::INTERNAL_CALL_Internal_GetCursorPixelPosition,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetCursorStringIndex", &S::INTERNAL_CALL_Internal_GetCursorStringIndex,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetNumCharactersThatFitWithinWidth", &S::Internal_GetNumCharactersThatFitWithinWidth,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_CalcSize", &S::Internal_CalcSize, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_CalcSizeWithConstraints", &S::INTERNAL_CALL_Internal_CalcSizeWithConstraints,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_CalcHeight", &S::Internal_CalcHeight, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_CalcMinMaxWidth", &S::Internal_CalcMinMaxWidth, kMethodAttrPrivate);
}

namespace quarnapi
{
// Describes the members of RectOffset on a builder supplied by the caller. It sets neither a type
// name nor type attributes, unlike the definitions above.
void DescribeRectOffset(mr::ClassBuilderOf<RectOffset>& builder)
{
    typedef RectOffset R;
    builder.VTable(&kOffsetTable);
    builder.Field("m_Ptr", &R::m_Ptr).Field("m_SourceStyle", &R::m_SourceStyle);
    // Objects created by scripts run Construct and so own a record. Those made by GetOffset skip
    // the constructor but still pass through this finalizer.
    builder.Constructor(&RectOffsetConstructor).Finalizer(&RectOffsetFinalize);
    builder.Virtual("ToString", &mr::ObjectVTable::ToString);
    QUARN_INTERNAL_CALL_METHOD("Init", &R::Init, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Cleanup", &R::Cleanup, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_left", &R::get_left, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_left", &R::set_left, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_right", &R::get_right, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_right", &R::set_right, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_top", &R::get_top, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_top", &R::set_top, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_bottom", &R::get_bottom, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_bottom", &R::set_bottom, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_horizontal", &R::get_horizontal, kStyleAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_vertical", &R::get_vertical, kStyleAccessor);
}

// Enters the enums and argument structs ahead of the two classes whose methods use them.
// RectOffset is not entered here; DescribeRectOffset only fills in a builder for it.
void AddGUIStyleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ImagePosition>();
    assembly.Add<TextClipping>();
    assembly.Add<Internal_DrawArguments>();
    assembly.Add<Internal_DrawWithTextSelectionArguments>();
    assembly.Add<GUIStyleState>();
    assembly.Add<GUIStyle>();
}
}
