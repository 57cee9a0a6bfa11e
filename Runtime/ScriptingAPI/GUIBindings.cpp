/*
 * Connects managed GUI calls to the native style, content and display-state code. A call reaches
 * its record either through a managed object's handle or through a raw pointer, and a missing one
 * raises before the call does its work. Records made by the init functions belong to the managed
 * object until its cleanup, or another init, frees them. Drawing and measuring calls resolve the
 * style, convert the managed content and pass both on. Queries about the running GUI read the
 * current display state and fall back to a neutral value when there is none.
 */
#include "Runtime/ScriptingAPI/GUIBindings.h"

#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CopyBuffer.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIMaterials.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/ScriptingAPI/GUIContentConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Lets the handle helpers serve all three record types. Each free function casts back to the real
// type first, because the delete needs it to run the right destructor.
typedef void (*RecordFree)(void* record);

GUIStyle& Style(ManagedObject* self)
{
    return *static_cast<GUIStyle*>(RequireNativeHandle(self));
}
// For calls that pass the record's address instead of a managed object. It raises the same
// "GetRef" exception, so scripts see one kind of failure for both forms.
GUIStyle& StyleAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<GUIStyle*>(pointer);
}
GUIStyleState& State(ManagedObject* self)
{
    return *static_cast<GUIStyleState*>(RequireNativeHandle(self));
}
RectOffset& Offset(ManagedObject* self)
{
    return *static_cast<RectOffset*>(RequireNativeHandle(self));
}

// Stores exactly 0 or 1, whatever value the managed side used for true.
uint8_t Flag(Bool value)
{
    return value.IsTrue() ? 1 : 0;
}

// Has to run before the state array is indexed, since the index comes straight from the managed
// caller. With the range 0 to 7, both -1 and 8 raise.
void RequireStateIndex(int32_t index)
{
    if (index < 0 || index >= GUIStyle::kStateCount)
        RaiseArgumentException("A style state index lies in 0 to 7, not %d", index);
}
void RequireOffsetIndex(int32_t index)
{
    if (index < 0 || index >= GUIStyle::kOffsetCount)
        RaiseArgumentException("A rectangle offset index lies in 0 to 3, not %d", index);
}

// Takes the record out of the object's first field and frees it, on the
// main thread.
void FreeHandle(ManagedObject* self, RecordFree release)
{
    void* record = ManagedObjectGetNative(self);
    if (record == nullptr)
        return;
    // The handle is cleared before the record goes, so a repeated cleanup returns early and
    // nothing can reach the record through the object while a posted release is waiting.
    ManagedObjectSetNative(self, nullptr);
    if (Thread::CurrentThreadIsMainThread())
        release(record);
    else
        mr::PostNativeRelease(release, record);
}

void FreeStyle(void* record)
{
    QUARN_DELETE(static_cast<GUIStyle*>(record), kMemEditorGui);
}
void FreeState(void* record)
{
    QUARN_DELETE(static_cast<GUIStyleState*>(record), kMemEditorGui);
}
void FreeOffset(void* record)
{
    QUARN_DELETE(static_cast<RectOffset*>(record), kMemEditorGui);
}

// Hands a finished record to the managed object, which owns it from then on. The caller has
// already allocated the record, so this function must also dispose of it when it cannot be
// attached.
template<class Record>
void InitHandle(ManagedObject* self, Record* made, RecordFree release)
{
    if (self == nullptr)
    {
        // Freed before raising, as nothing after the raise would still know the record.
        release(made);
        RaiseNullReferenceException("GetRef");
    }
    // A second init on the same object replaces its record, and without this release the first one
    // would leak. Pointers handed out into the old record end here.
    if (void* previous = ManagedObjectGetNative(self))
        release(previous);
    ManagedObjectSetNative(self, made);
}

// A texture or font by instance ID: loaded when needed, or only when it is
// in memory already.
ManagedObject* ResolvedObject(InstanceID id, bool mayLoad)
{
    // No reference is set, so there is nothing to look up and managed code gets null.
    if (id == kInstanceIDNone)
        return nullptr;
    // Dereferencing the PPtr may load the object from storage; IDToPointer only looks among the
    // objects that already exist.
    Object* object = mayLoad ? PPtr<Object>::FromInstanceID(id).Dereference() : Object::IDToPointer(id);
    return ObjectResult(object);
}

// Styles keep references as instance IDs and not as pointers. A missing object becomes
// kInstanceIDNone, so assigning null clears the reference.
InstanceID InstanceIDOf(ManagedObject* wrapper)
{
    const Object* object = OptionalNativeObject<Object>(wrapper);
    return object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
}

// Takes four floats in a row as x, y, width and height.
Rectf RectOf(const float* values)
{
    return Rectf{values[0], values[1], values[2], values[3]};
}

// Converts into the general content record. Prefix labels use another record, so a label does not
// overwrite the content held in this one.
GUIContent& Content(ManagedObject* content)
{
    return GUIContentFromScript(content, GetGUIContentRecord());
}
}  // namespace

// --- GUI ---

void GUIGetColor(ColorRGBAf* out)
{
    // Without a current state the answer is opaque white, the tint that leaves colours as they
    // are.
    const GUIDisplayState* state = GetCurrentGUIState();
    *out = state != nullptr ? state->color : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void GUISetColor(const ColorRGBAf* color)
{
    // Without a current state the colour is dropped; it is not kept for a state made later.
    if (GUIDisplayState* state = GetCurrentGUIState())
        state->color = *color;
}

void GUISetChanged(Bool changed)
{
    if (GUIDisplayState* state = GetCurrentGUIState())
        state->changed = changed.IsTrue() ? 1 : 0;
}

void GUIDoLabel(const Rectf* rect, ManagedObject* content, void* style)
{
    // The style is resolved on a line of its own so that a null style raises before the content is
    // converted. Inside the call below, the order of the two would be up to the compiler, as C++
    // does not fix the order of arguments. The other drawing and measuring calls do the same.
    GUIStyle& record = StyleAt(style);
    GUILabel(*rect, Content(content), record);
}

Bool GUIDoButton(const Rectf* rect, ManagedObject* content, void* style)
{
    GUIStyle& record = StyleAt(style);
    return BoolResult(GUIButton(*rect, Content(content), record));
}

ManagedObject* GUIGetBlendMaterial()
{
    return ObjectResult(GetGUIClipMaterial());
}

ManagedObject* GUIGetBlitMaterial()
{
    return ObjectResult(GetGUIBlitMaterial());
}

// --- GUILayoutUtility ---

void GUILayoutUtilityGetWindowRect(int32_t windowID, Rectf* out)
{
    *out = GetGUIWindowRect(windowID);
}

void GUILayoutUtilityMoveWindow(int32_t windowID, const Rectf* rect)
{
    MoveGUIWindow(windowID, *rect);
}

// --- GUISettings ---

float GUISettingsGetCursorFlashSpeed()
{
    return 2.0f;
}

// --- GUIStyleState ---

void GUIStyleStateInit(ManagedObject* self)
{
    // The record is allocated before self is checked, which is why InitHandle frees it when self
    // is null.
    InitHandle(self, QUARN_NEW(GUIStyleState, kMemEditorGui)(), &FreeState);
}

void GUIStyleStateCleanup(ManagedObject* self)
{
    FreeHandle(self, &FreeState);
}

ManagedObject* GUIStyleStateGetBackgroundInternal(ManagedObject* self)
{
    return ResolvedObject(State(self).m_Background, true);
}

ManagedObject* GUIStyleStateGetBackgroundInternalFromDeserialization(ManagedObject* self)
{
    // Takes only a texture already in memory, so this call cannot start a load in the middle of
    // deserialization.
    return ResolvedObject(State(self).m_Background, false);
}

void GUIStyleStateSetTextColor(ManagedObject* self, const ColorRGBAf* color)
{
    State(self).m_TextColor = *color;
}

// --- GUIStyle: records ---

void GUIStyleInit(ManagedObject* self)
{
    InitHandle(self, QUARN_NEW(GUIStyle, kMemEditorGui)(), &FreeStyle);
}

// The source is resolved and copied in full before InitHandle frees the record self had. Copying a
// style onto itself therefore works: the copy is complete by the time the old record goes.
void GUIStyleInitCopy(ManagedObject* self, ManagedObject* other)
{
    // Raises for a missing source before anything is allocated, so no record is left over.
    const GUIStyle& source = Style(other);
    GUIStyle* copy = QUARN_NEW(GUIStyle, kMemEditorGui)();
    *copy = source;
    InitHandle(self, copy, &FreeStyle);
}

void GUIStyleCleanup(ManagedObject* self)
{
    FreeHandle(self, &FreeStyle);
}

ManagedString* GUIStyleGetName(ManagedObject* self)
{
    return ManagedStringFromUtf8(Style(self).m_Name.c_str());
}

void GUIStyleSetName(ManagedObject* self, ManagedString* name)
{
    // Resolved first, so a missing record raises before the text is converted.
    GUIStyle& style = Style(self);
    style.m_Name = StringArgument(name).c_str();
}

// Gives out the address of an element inside the style, not a copy. Writes through it change the
// style, it must not be freed on its own, and it is valid only as long as the style's record
// lives.
void GUIStyleGetStyleStatePtr(ManagedObject* self, int32_t index, void** out)
{
    GUIStyle& style = Style(self);
    RequireStateIndex(index);
    *out = &style.m_States[index];
}

// Copies the state by value into the style's own array. The given record stays with its owner, and
// later changes to it do not reach the style.
void GUIStyleAssignStyleState(ManagedObject* self, int32_t index, void* state)
{
    GUIStyle& style = Style(self);
    RequireStateIndex(index);
    if (state == nullptr)
        RaiseNullReferenceException("GetRef");
    style.m_States[index] = *static_cast<const GUIStyleState*>(state);
}

// As with style states, the address lies inside the style's record and ends with it. Offsets have
// their own, smaller index range of 0 to 3.
void GUIStyleGetRectOffsetPtr(ManagedObject* self, int32_t index, void** out)
{
    GUIStyle& style = Style(self);
    RequireOffsetIndex(index);
    *out = &style.m_Offsets[index];
}

void GUIStyleAssignRectOffset(ManagedObject* self, int32_t index, void* offset)
{
    GUIStyle& style = Style(self);
    RequireOffsetIndex(index);
    if (offset == nullptr)
        RaiseNullReferenceException("GetRef");
    // A copy by value: an offset assigned to two styles can then be changed in one without
    // touching the other.
    style.m_Offsets[index] = *static_cast<const RectOffset*>(offset);
}

// --- GUIStyle: settings ---

int32_t GUIStyleGetImagePosition(ManagedObject* self) { return Style(self).m_ImagePosition; }
void GUIStyleSetImagePosition(ManagedObject* self, int32_t value) { Style(self).m_ImagePosition = value; }
int32_t GUIStyleGetAlignment(ManagedObject* self) { return Style(self).m_Alignment; }
void GUIStyleSetAlignment(ManagedObject* self, int32_t value) { Style(self).m_Alignment = value; }
// Flags are bytes tested against 0, so a stored 2 reads as true, while the setter writes only 0 or
// 1. The stretch and rich text flags follow the same rule.
Bool GUIStyleGetWordWrap(ManagedObject* self) { return BoolResult(Style(self).m_WordWrap != 0); }
void GUIStyleSetWordWrap(ManagedObject* self, Bool value) { Style(self).m_WordWrap = Flag(value); }
int32_t GUIStyleGetClipping(ManagedObject* self) { return Style(self).m_TextClipping; }
void GUIStyleSetClipping(ManagedObject* self, int32_t value) { Style(self).m_TextClipping = value; }

void GUIStyleGetContentOffset(ManagedObject* self, Vector2f* out)
{
    const GUIStyle& style = Style(self);
    *out = Vector2f(style.m_ContentOffset.x, style.m_ContentOffset.y);
}

void GUIStyleSetContentOffset(ManagedObject* self, const Vector2f* value)
{
    Style(self).m_ContentOffset = GUIStyleOffset{value->x, value->y};
}

void GUIStyleGetClipOffset(ManagedObject* self, Vector2f* out)
{
    const GUIStyle& style = Style(self);
    *out = Vector2f(style.m_ClipOffset.x, style.m_ClipOffset.y);
}

void GUIStyleSetClipOffset(ManagedObject* self, const Vector2f* value)
{
    Style(self).m_ClipOffset = GUIStyleOffset{value->x, value->y};
}

float GUIStyleGetFixedWidth(ManagedObject* self) { return Style(self).m_FixedWidth; }
void GUIStyleSetFixedWidth(ManagedObject* self, float value) { Style(self).m_FixedWidth = value; }
float GUIStyleGetFixedHeight(ManagedObject* self) { return Style(self).m_FixedHeight; }
void GUIStyleSetFixedHeight(ManagedObject* self, float value) { Style(self).m_FixedHeight = value; }
Bool GUIStyleGetStretchWidth(ManagedObject* self) { return BoolResult(Style(self).m_StretchWidth != 0); }
void GUIStyleSetStretchWidth(ManagedObject* self, Bool value) { Style(self).m_StretchWidth = Flag(value); }
Bool GUIStyleGetStretchHeight(ManagedObject* self) { return BoolResult(Style(self).m_StretchHeight != 0); }
void GUIStyleSetStretchHeight(ManagedObject* self, Bool value) { Style(self).m_StretchHeight = Flag(value); }
int32_t GUIStyleGetFontSize(ManagedObject* self) { return Style(self).m_FontSize; }
void GUIStyleSetFontSize(ManagedObject* self, int32_t value) { Style(self).m_FontSize = value; }
int32_t GUIStyleGetFontStyle(ManagedObject* self) { return Style(self).m_FontStyle; }
void GUIStyleSetFontStyle(ManagedObject* self, int32_t value) { Style(self).m_FontStyle = value; }
Bool GUIStyleGetRichText(ManagedObject* self) { return BoolResult(Style(self).m_RichText != 0); }
void GUIStyleSetRichText(ManagedObject* self, Bool value) { Style(self).m_RichText = Flag(value); }

// Receives the style's address, so it goes through StyleAt and not through a managed handle as the
// properties above do.
float GUIStyleInternalGetLineHeight(void* style)
{
    return GUIStyleGetLineHeight(StyleAt(style));
}

void GUIStyleSetFontInternal(ManagedObject* self, ManagedObject* font)
{
    GUIStyle& style = Style(self);
    // Only the ID is kept. The font need not stay in memory for the style's sake and is looked up
    // again on each read.
    style.m_Font = InstanceIDOf(font);
}

ManagedObject* GUIStyleGetFontInternalDuringLoadingThread(ManagedObject* self)
{
    // Looks only among fonts already in memory, because a load must not be started from here. The
    // ordinary getter below may load.
    return ResolvedObject(Style(self).m_Font, false);
}

ManagedObject* GUIStyleGetFontInternal(ManagedObject* self)
{
    return ResolvedObject(Style(self).m_Font, true);
}

void GUIStyleSetDefaultFont(ManagedObject* font)
{
    SetGUIDefaultFont(InstanceIDOf(font));
}

// --- GUIStyle: drawing and measuring ---

void GUIStyleInternalDraw(ManagedObject* content, GUIDrawArgumentsRecord* arguments)
{
    // The arguments arrive as one record filled in by the managed side, with the style as a raw
    // address and the flags as integers where anything but 0 means true.
    GUIStyle& style = StyleAt(arguments->style);
    // The rectangle is read from the address of x onwards, so y, width and height must directly
    // follow x in the record. Moving or inserting a field there would change what is drawn.
    GUIStyleDraw(style, RectOf(&arguments->x), Content(content), arguments->isHover != 0, arguments->isActive != 0,
                 arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyleInternalDraw2(void* style, const Rectf* position, ManagedObject* content, int32_t controlID, Bool on)
{
    GUIStyle& record = StyleAt(style);
    GUIStyleDrawWithControlID(record, *position, Content(content), controlID, on.IsTrue());
}

void GUIStyleInternalDrawPrefixLabel(void* style, const Rectf* position, ManagedObject* content, int32_t controlID,
                                     Bool on)
{
    GUIStyle& record = StyleAt(style);
    // Uses the prefix label's own record, so content already converted into the general record is
    // still intact for the control that the label belongs to.
    GUIStyleDrawWithControlID(record, *position, GUIContentFromScript(content, GetGUIPrefixLabelContentRecord()),
                              controlID, on.IsTrue());
}

float GUIStyleInternalGetCursorFlashOffset()
{
    // The offset is the time of the last input on the current display, which lets a caller restart
    // the cursor's blinking from that moment.
    return GetGUILastInputTime(GetCurrentGUIDisplay());
}

void GUIStyleInternalDrawCursor(void* style, const Rectf* position, ManagedObject* content, int32_t index,
                                const ColorRGBAf* color)
{
    GUIStyle& record = StyleAt(style);
    GUIStyleDrawCursor(record, *position, Content(content), index, *color);
}

void GUIStyleInternalDrawWithTextSelection(ManagedObject* content, GUIDrawWithTextSelectionArgumentsRecord* arguments)
{
    GUIStyle& style = StyleAt(arguments->style);
    // Each colour is four floats in the order red, green, blue, alpha.
    const float* cursor = arguments->cursorColor;
    const float* selection = arguments->selectionColor;
    // As in the plain draw, x and the three fields after it form the rectangle. The first and last
    // text positions are passed on as given.
    GUIStyleDrawWithTextSelection(style, RectOf(&arguments->x), Content(content), arguments->isHover != 0,
                                  arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0,
                                  arguments->drawSelectionAsComposition != 0, arguments->firstPosition,
                                  arguments->lastPosition, ColorRGBAf(cursor[0], cursor[1], cursor[2], cursor[3]),
                                  ColorRGBAf(selection[0], selection[1], selection[2], selection[3]));
}

void GUIStyleInternalGetCursorPixelPosition(void* style, const Rectf* position, ManagedObject* content, int32_t index,
                                            Vector2f* out)
{
    GUIStyle& record = StyleAt(style);
    *out = GUIStyleGetCursorPixelPosition(record, *position, Content(content), index);
}

int32_t GUIStyleInternalGetCursorStringIndex(void* style, const Rectf* position, ManagedObject* content,
                                             const Vector2f* point)
{
    GUIStyle& record = StyleAt(style);
    return GUIStyleGetCursorStringIndex(record, *position, Content(content), *point);
}

int32_t GUIStyleInternalGetNumCharactersThatFitWithinWidth(void* style, ManagedString* text, float width)
{
    GUIStyle& record = StyleAt(style);
    // Copied by length and not up to a terminator, so a zero character inside the text still
    // counts. The units are UTF-16, where a character outside the basic plane takes two. Null text
    // is measured as empty.
    std::u16string units;
    if (text != nullptr)
        units.assign(text->Chars(), static_cast<size_t>(text->Length()));
    return GUIStyleGetNumCharactersThatFitWithinWidth(record, units, width);
}

void GUIStyleInternalCalcSize(void* style, ManagedObject* content, Vector2f* out)
{
    GUIStyle& record = StyleAt(style);
    *out = GUIStyleCalcSize(record, Content(content));
}

void GUIStyleInternalCalcSizeWithConstraints(void* style, ManagedObject* content, const Vector2f* constraints,
                                             Vector2f* out)
{
    GUIStyle& record = StyleAt(style);
    *out = GUIStyleCalcSizeWithConstraints(record, Content(content), *constraints);
}

float GUIStyleInternalCalcHeight(void* style, ManagedObject* content, float width)
{
    GUIStyle& record = StyleAt(style);
    return GUIStyleCalcHeight(record, Content(content), width);
}

void GUIStyleInternalCalcMinMaxWidth(void* style, ManagedObject* content, float* outMin, float* outMax)
{
    GUIStyle& record = StyleAt(style);
    // Both results are written by the callee through references, so outMin and outMax must point
    // at real variables.
    GUIStyleCalcMinMaxWidth(record, Content(content), *outMin, *outMax);
}

// --- GUIUtility ---

float GUIUtilityGetPixelsPerPoint()
{
    const GUIDisplayState* state = GetCurrentGUIState();
    // Without a state one point counts as one pixel, so sizes multiplied or divided by this value
    // stay the same.
    return state != nullptr ? state->pixelsPerPoint : 1.0f;
}

int32_t GUIUtilityGetControlID(int32_t hint, int32_t focusType)
{
    GUIDisplayState* state = GetCurrentGUIState();
    // Without a current state the ID is 0, the value the control getters below also return when
    // they have no state to read.
    return state != nullptr ? state->GetControlID(hint, focusType) : 0;
}

int32_t GUIUtilityGetHotControl()
{
    // Read from the general control state, while the keyboard control below comes from the current
    // display's state. The two can therefore be present or missing independently.
    const GUIControlState* control = GetGUIControlState();
    return control != nullptr ? control->hotControl : 0;
}

int32_t GUIUtilityGetKeyboardControl()
{
    const GUIDisplayState* state = GetCurrentGUIState();
    return state != nullptr ? state->keyboardControl : 0;
}

ManagedString* GUIUtilityGetSystemCopyBuffer()
{
    return ManagedStringFromUtf8(GetSystemCopyBuffer().c_str());
}

void GUIUtilitySetSystemCopyBuffer(ManagedString* text)
{
    SetSystemCopyBuffer(StringArgument(text));
}

// The parameter is unnamed because it is not used: whichever skin is asked for, the same default
// skin is returned.
ManagedObject* GUIUtilityGetDefaultSkin(int32_t)
{
    return ObjectResult(GetGUIDefaultSkin());
}

void GUIUtilityExitGUI()
{
}

int32_t GUIUtilityGetGUIDepth()
{
    const GUIDisplayState* state = GetCurrentGUIState();
    return state != nullptr ? state->callDepth : 0;
}

// --- RectOffset ---

void RectOffsetInit(ManagedObject* self)
{
    // Makes a record owned by this object, unlike the offsets inside a style, which are reached by
    // address and belong to the style.
    InitHandle(self, QUARN_NEW(RectOffset, kMemEditorGui)(), &FreeOffset);
}

void RectOffsetCleanup(ManagedObject* self)
{
    FreeHandle(self, &FreeOffset);
}

int32_t RectOffsetGetLeft(ManagedObject* self) { return Offset(self).m_Left; }
void RectOffsetSetLeft(ManagedObject* self, int32_t value) { Offset(self).m_Left = value; }
int32_t RectOffsetGetRight(ManagedObject* self) { return Offset(self).m_Right; }
void RectOffsetSetRight(ManagedObject* self, int32_t value) { Offset(self).m_Right = value; }
int32_t RectOffsetGetTop(ManagedObject* self) { return Offset(self).m_Top; }
void RectOffsetSetTop(ManagedObject* self, int32_t value) { Offset(self).m_Top = value; }
int32_t RectOffsetGetBottom(ManagedObject* self) { return Offset(self).m_Bottom; }
void RectOffsetSetBottom(ManagedObject* self, int32_t value) { Offset(self).m_Bottom = value; }

// Sides read from scene data may be anything: their sum wraps as managed
// integer arithmetic does.
static int32_t WrappingSum(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, so the addition is done unsigned, where it wraps. For
    // example 2147483647 + 1 becomes -2147483648, and ordinary sides such as 3 and 5 give 8.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t RectOffsetGetHorizontal(ManagedObject* self)
{
    // Resolved once, so both sides come from the same record and a missing one raises a single
    // time, before the sum.
    const RectOffset& offset = Offset(self);
    return WrappingSum(offset.m_Left, offset.m_Right);
}

int32_t RectOffsetGetVertical(ManagedObject* self)
{
    const RectOffset& offset = Offset(self);
    return WrappingSum(offset.m_Top, offset.m_Bottom);
}
