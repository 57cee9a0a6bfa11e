// QuarnEngine.GUIStyle, GUIStyleState and RectOffset: thin handles on the
// immediate-mode GUI's native style records (Runtime/Player/Services/
// GUIStyleRecords.h), whose properties and drawing and measuring calls are
// internal calls resolved by name on first use.
//
// Ownership: an object made by its parameterless constructor owns its
// record (Init; its finalizer frees it with Cleanup). A state or offset
// handed out by a style points into the style's record and keeps the style
// in its source-style field; it never frees anything. A style always owns
// its record.
//
//   state and offset properties   wrappers made on first use and kept, so
//                                 asking twice gives the same object; a
//                                 setter copies the given record's values
//                                 into the style (the wrapper stays and sees
//                                 them); null raises NullReferenceException
//   lineHeight                    the native line height rounded, halves to
//                                 the even neighbour
//   DrawCursor                    on repaint only; the skin's cursor colour
//                                 while the flash speed is 0 or during the
//                                 first half of each period since the last
//                                 input, else transparent
//   CalcScreenSize (size)         the fixed sizes, else the size and the
//                                 padding rounded up
//   InternalOnAfterDeserialize    called by the engine after it filled the
//                                 record from data: the font and the eight
//                                 state wrappers again, from objects in
//                                 memory only
//
// Main thread, except the finalizers and InternalOnAfterDeserialize.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedGUIContent.h"
#include "ScriptingAPI/ManagedText.h"

namespace QuarnEngine
{
enum class ImagePosition : int32_t
{
    ImageLeft = 0,
    ImageAbove = 1,
    ImageOnly = 2,
    TextOnly = 3,
};

enum class TextClipping : int32_t
{
    Overflow = 0,
    Clip = 1,
};

struct GUIStyleState : ManagedObject
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle;
    Texture2D* m_Background;

    void Construct();
    // The wrapper of a style's state at the address.
    static GUIStyleState* ForStyle(GUIStyle* style, void* state);
    static GUIStyleState* ForStyleDuringDeserialization(GUIStyle* style, void* state);

    Texture2D* get_background() { return m_Background; }
    void set_textColor(const Color& color);

    // Internal calls.
    void Init();
    void Cleanup();
    Texture2D* GetBackgroundInternal();
    Texture2D* GetBackgroundInternalFromDeserialization();
    void INTERNAL_set_textColor(Color& color);
};

// The records the drawing calls take (fields in this order).
struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
struct Internal_DrawWithTextSelectionArguments
{
    void* target;
    Rect position;
    int32_t firstPos;
    int32_t lastPos;
    Color cursorColor;
    Color selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};

struct GUIStyle : ManagedObject
{
    enum
    {
        kStateCount = 8,
        kOffsetCount = 4,
    };

    void* m_Ptr;
    // The state wrappers, native states 0 to 7 in this order.
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    GUIStyleState* m_Focused;
    GUIStyleState* m_OnNormal;
    GUIStyleState* m_OnHover;
    GUIStyleState* m_OnActive;
    GUIStyleState* m_OnFocused;
    // The offset wrappers (native offsets 0 border, 2 padding, 1 margin, 3
    // overflow).
    RectOffset* m_Border;
    RectOffset* m_Padding;
    RectOffset* m_Margin;
    RectOffset* m_Overflow;
    Font* m_FontInternal;

    GUIStyleState*& StateSlot(int32_t index);
    RectOffset*& OffsetSlot(int32_t index);

    void Construct();
    void Construct(GUIStyle* other);
    static GUIStyle* get_none();
    static void ClearStaticCache();

    // State index 0 to 7 (normal ... onFocused) and offset index 0 to 3.
    GUIStyleState* GetState(int32_t index);
    void SetState(int32_t index, GUIStyleState* state);
    RectOffset* GetOffset(int32_t index);
    void SetOffset(int32_t index, RectOffset* offset);
    GUIStyleState* get_normal() { return GetState(0); }
    GUIStyleState* get_hover() { return GetState(1); }
    GUIStyleState* get_active() { return GetState(2); }
    GUIStyleState* get_onNormal() { return GetState(4); }
    RectOffset* get_border() { return GetOffset(0); }
    RectOffset* get_margin() { return GetOffset(1); }
    RectOffset* get_padding() { return GetOffset(2); }
    RectOffset* get_overflow() { return GetOffset(3); }
    void set_border(RectOffset* value) { SetOffset(0, value); }
    void set_margin(RectOffset* value) { SetOffset(1, value); }
    void set_padding(RectOffset* value) { SetOffset(2, value); }
    void set_overflow(RectOffset* value) { SetOffset(3, value); }

    Font* get_font();
    void set_font(Font* value);
    float get_lineHeight();
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    Vector2 get_clipOffset();
    void set_clipOffset(Vector2 value);
    Bool get_isHeightDependantOnWidth();

    void Draw(Rect position, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus);
    void Draw(Rect position, ManagedString* text, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, Bool isHover, Bool isActive, Bool on, Bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, Bool on);
    void DrawPrefixLabel(Rect position, GUIContent* content, int32_t controlID);
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t characterIndex);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                               int32_t lastSelectedCharacter, Bool drawSelectionAsComposition);
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    int32_t GetNumCharactersThatFitWithinWidth(ManagedString* text, float width);
    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    Vector2 CalcScreenSize(Vector2 contentSize);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& outMinWidth, float& outMaxWidth);
    static void SetDefaultFont(Font* font);
    // The current skin's style of the name; the skin's error style (with an
    // error) while no skin is current.
    static GUIStyle* op_Implicit(ManagedString* name);
    ManagedString* ToString();
    void InternalOnAfterDeserialize();

    // Internal calls.
    void Init();
    void InitCopy(GUIStyle* other);
    void Cleanup();
    ManagedString* get_name();
    void set_name(ManagedString* value);
    static void INTERNAL_CALL_GetStyleStatePtr(GUIStyle* self, int32_t index, void*& out);
    void AssignStyleState(int32_t index, void* state);
    static void INTERNAL_CALL_GetRectOffsetPtr(GUIStyle* self, int32_t index, void*& out);
    void AssignRectOffset(int32_t index, void* offset);
    ImagePosition get_imagePosition();
    void set_imagePosition(ImagePosition value);
    int32_t get_alignment();
    void set_alignment(int32_t value);
    Bool get_wordWrap();
    void set_wordWrap(Bool value);
    TextClipping get_clipping();
    void set_clipping(TextClipping value);
    void INTERNAL_get_contentOffset(Vector2& out);
    void INTERNAL_set_contentOffset(Vector2& value);
    void INTERNAL_get_Internal_clipOffset(Vector2& out);
    void INTERNAL_set_Internal_clipOffset(Vector2& value);
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    Bool get_stretchWidth();
    void set_stretchWidth(Bool value);
    Bool get_stretchHeight();
    void set_stretchHeight(Bool value);
    static float Internal_GetLineHeight(void* target);
    void SetFontInternal(Font* font);
    Font* GetFontInternalDuringLoadingThread();
    Font* GetFontInternal();
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    Bool get_richText();
    void set_richText(Bool value);
    static void Internal_Draw(GUIContent* content, Internal_DrawArguments& arguments);
    static void INTERNAL_CALL_Internal_Draw2(void* style, Rect& position, GUIContent* content, int32_t controlID, Bool on);
    static void INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, Rect& position, GUIContent* content,
                                                       int32_t controlID, Bool on);
    static float Internal_GetCursorFlashOffset();
    static void INTERNAL_CALL_Internal_DrawCursor(void* style, Rect& position, GUIContent* content, int32_t position2,
                                                  Color& cursorColor);
    static void Internal_DrawWithTextSelection(GUIContent* content, Internal_DrawWithTextSelectionArguments& arguments);
    static void INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, Rect& position, GUIContent* content,
                                                              int32_t cursorStringIndex, Vector2& out);
    static int32_t INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, Rect& position, GUIContent* content,
                                                               Vector2& cursorPixelPosition);
    static int32_t Internal_GetNumCharactersThatFitWithinWidth(void* target, ManagedString* text, float width);
    static void Internal_CalcSize(void* target, GUIContent* content, Vector2& out);
    static void INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* target, GUIContent* content, Vector2& constraints,
                                                               Vector2& out);
    static float Internal_CalcHeight(void* target, GUIContent* content, float width);
    static void Internal_CalcMinMaxWidth(void* target, GUIContent* content, float& outMinWidth, float& outMaxWidth);
    static void Internal_SetDefaultFont(Font* font);
};

struct GUIStyleStatics
{
    Bool showKeyboardFocus;
    GUIStyle* s_None;
};

// The cursor colour of DrawCursor and DrawWithTextSelection at a time since
// the last input: the colour while the speed is 0 or during the first half
// of each period, else transparent.
Color GUICursorBlinkColor(const Color& cursorColor, float flashSpeed, float timeSinceInput);
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ImagePosition);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TextClipping);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIStyleState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Internal_DrawArguments);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Internal_DrawWithTextSelectionArguments);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GUIStyle);

namespace quarnapi
{
// Gives RectOffset (a core class) its fields and members.
void DescribeRectOffset(mr::ClassBuilderOf<QuarnEngine::RectOffset>& builder);
void AddGUIStyleClasses(mr::AssemblyBuilder& assembly);
}
