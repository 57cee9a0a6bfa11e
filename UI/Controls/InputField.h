// InputField ("QuarnEngine.UI.InputField", menu "UI/Input Field"): the
// text-entry control. A selectable that keeps a string, shows it through a
// Text label and edits it either through the platform's on-screen keyboard
// (where the platform has one: the keyboard loop of LateUpdate) or in place,
// from the GUI key events queued while the field is the selection (the key
// loop of HandleUpdateSelected).
//
//   text          SetText: the same text does nothing; a one-line field
//                 drops "\r" and "\n"; with a validation callback or a
//                 character filter every character is checked (the limit
//                 counts checked characters, rejected ones included), else
//                 the text is cut to the limit; an open keyboard gets the
//                 text; the selection is pulled back inside; value changed,
//                 then the label
//   indices       anchor and focus into the text; reads add the length of a
//                 pending IME composition string, setters clamp
//   editing       BeginEditing asks for activation at the next LateUpdate;
//                 activation opens the keyboard (masked input: no
//                 autocorrection, secure) or, in place, selects all.
//                 EndEditing restores the text on cancel and raises the
//                 edit-end event whenever the field was focused
//   content kinds a preset of line mode, input kind, keyboard kind and
//                 filter, written directly; a lower setting's change makes
//                 the kind Custom (the line mode only outside AnyText and
//                 AutoCorrectedText)
//   filters       integer, decimal, letters and digits, person names
//                 (Unicode letters, invariant case) and e-mail addresses;
//                 a disabled field passes everything
//   keys          arrows, home and end, command-only a/c/v/x, backspace,
//                 delete, return by line mode, escape cancels; the word
//                 modifier is command on platforms 0 and 1, else control;
//                 on a keyboard platform characters never enter this way,
//                 caret movement and deletion still work
//
//   window        the shown string (composition inserted at the stored
//                 anchor, masked for masked input) is laid out whole in the
//                 field's own generator, out-of-rectangle characters
//                 included; a window of it holding the caret goes to the
//                 label: by characters in one line (re-anchored at the
//                 right end while the caret sits there), by whole lines in
//                 a multi-line field, moved from where it last was. The
//                 placeholder shows only while the text is empty
//
//   caret         drawn by a sibling object placed before the label (made
//                 at the first graphic pass that hides the platform's input
//                 line), its rectangle kept equal to the label's: a thin
//                 quad at the focus, or one quad per selected line segment;
//                 the caret blinks on unscaled time, shown for the first
//                 half of each period from the last edit
//   pointer       a press selects the field; on a field already editing in
//                 place it puts the caret at the nearest character, and a
//                 drag moves the focus; held outside the label the drag
//                 repeats on real time (none while a keyboard is held)
//
// The copy buffer is the engine's own (GUIUtility.systemCopyBuffer). Nothing
// logs the text. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/CanvasRebuildQueue.h"

namespace QuarnEngine
{
struct Coroutine;
struct Mesh;
struct CanvasRenderer;
struct TextGenerator;
}  // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct Text;

enum class FieldContentKind : int32_t
{
    AnyText = 0,
    AutoCorrectedText = 1,
    WholeNumber = 2,
    DecimalNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    EmailAddress = 6,
    Password = 7,
    NumericPin = 8,
    Custom = 9,
};

enum class FieldLineMode : int32_t
{
    OneLine = 0,
    MultiLineReturnSubmits = 1,
    MultiLineReturnBreaks = 2,
};

enum class FieldInputKind : int32_t
{
    PlainInput = 0,
    AutoCorrectInput = 1,
    MaskedInput = 2,
};

enum class CharacterFilterKind : int32_t
{
    NoFilter = 0,
    IntegerFilter = 1,
    DecimalFilter = 2,
    AlphanumericFilter = 3,
    NameFilter = 4,
    EmailFilter = 5,
};

enum class KeyResult : int32_t
{
    KeepEditing = 0,
    EndEditing = 1,
};

// (text, insertion index, character) -> the character to insert, 0 to
// reject it; chained callbacks all run and the last result counts.
struct ValidateInputCallback : mr::DelegateOf<char16_t, ManagedString*, int32_t, char16_t> {};

// The field's events, raised with its text.
struct InputFieldTextEvent : Events::SerializedEventOf<ManagedObject*>
{
    static void ConstructEvent(ManagedObject* self);
};

struct InputField;
struct VertexHelper;

// The caret's blink: shows the caret on its first step, then each frame
// while the field is focused and blinks compares the phase of the unscaled
// time since the last ShowCaretNow with the caret's state.
struct CaretBlinkRoutine : mr::Iterator
{
    InputField* owner;
    float period;
    ::Bool phase;

    static ::Bool Step(mr::Iterator* self);
};

// The drag's repeat while the pointer is held outside the label: the
// selection grows by a character (one line) or a line (multi-line) per
// delay of real time.
struct DragRepeatRoutine : mr::Iterator
{
    PointerEventRecord* record;
    InputField* owner;
    float delay;
    ManagedObject* wait;

    static ::Bool Step(mr::Iterator* self);
};

struct InputFieldVTable : SelectableVTable
{
    void (*HandlePointerClick)(InputField* self, PointerEventRecord* record);
    void (*HandleSubmit)(InputField* self, EventRecordBase* record);
    void (*HandleUpdateSelected)(InputField* self, EventRecordBase* record);
    void (*AppendString)(InputField* self, ManagedString* text);
    void (*AppendCharacter)(InputField* self, char16_t c);
};
extern const InputFieldVTable kInputFieldTable;

struct InputField : Selectable
{
    TouchScreenKeyboard* m_Keyboard;
    Text* m_TextLabel;
    CanvasGraphic* m_PlaceholderGraphic;
    FieldContentKind m_ContentKind;
    FieldInputKind m_InputKind;
    char16_t m_MaskChar;
    TouchScreenKeyboardType m_KeyboardKind;
    FieldLineMode m_LineMode;
    ::Bool m_HideMobileInput;
    CharacterFilterKind m_CharacterFilter;
    int32_t m_CharacterLimit;
    InputFieldTextEvent* m_OnEditEnd;
    InputFieldTextEvent* m_OnValueChanged;
    ValidateInputCallback* m_OnValidateInput;
    Color m_CaretColor;
    ::Bool m_UseCustomCaretColor;
    Color m_SelectionColor;
    ManagedString* m_Text;
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    ::Bool m_ReadOnly;
    int32_t m_SelectionAnchor;
    int32_t m_SelectionFocus;
    RectTransform* m_CaretRect;
    ManagedArrayOf<UIVertex>* m_CaretQuad;
    TextGenerator* m_MeasureGenerator;
    CanvasRenderer* m_CaretRenderer;
    ::Bool m_LabelUpdateGuard;
    Mesh* m_CaretMesh;
    ::Bool m_HasFocus;
    ::Bool m_ActivatePending;
    ::Bool m_Dragging;
    ::Bool m_DragOutside;
    ::Bool m_CaretShown;
    Coroutine* m_BlinkRoutine;
    float m_BlinkStart;
    int32_t m_VisibleStart;
    int32_t m_VisibleEnd;
    Coroutine* m_DragRoutine;
    ManagedString* m_TextBeforeEdit;
    ::Bool m_Cancelled;
    ::Bool m_FocusTransitionDone;
    Event* m_EventBuffer;
    // The label's geometry listeners while the field is enabled.
    Events::EventAction* m_LabelCaretListener;
    Events::EventAction* m_LabelTextListener;

    struct Statics
    {
        ManagedArrayOf<char16_t>* s_WordSeparators;
    };

    static constexpr char16_t kSelectAllCommand[] = u"SelectAll";
    // The further characters an e-mail address may hold anywhere.
    static constexpr char16_t kEmailSpecialCharacters[] = u"!#$%&'*+-/=?^_`{|}~";

    static void Construct(ManagedObject* self);
    static void InitStatics();
    const InputFieldVTable* FieldTable() const { return static_cast<const InputFieldVTable*>(klass->vtable); }

    // --- Properties ---
    ManagedString* GetText() const { return m_Text; }
    void SetText(ManagedString* value);
    Text* GetTextLabel() const { return m_TextLabel; }
    void SetTextLabel(Text* value);
    CanvasGraphic* GetPlaceholderGraphic() const { return m_PlaceholderGraphic; }
    void SetPlaceholderGraphic(CanvasGraphic* value);
    FieldContentKind GetContentKind() const { return m_ContentKind; }
    void SetContentKind(FieldContentKind value);
    FieldLineMode GetLineMode() const { return m_LineMode; }
    void SetLineMode(FieldLineMode value);
    FieldInputKind GetInputKind() const { return m_InputKind; }
    void SetInputKind(FieldInputKind value);
    TouchScreenKeyboardType GetKeyboardKind() const { return m_KeyboardKind; }
    void SetKeyboardKind(TouchScreenKeyboardType value);
    CharacterFilterKind GetCharacterFilter() const { return m_CharacterFilter; }
    void SetCharacterFilter(CharacterFilterKind value);
    char16_t GetMaskChar() const { return m_MaskChar; }
    void SetMaskChar(char16_t value);
    // A negative limit is stored as 0 (unlimited); one read from scene data
    // counts the same.
    int32_t GetCharacterLimit() const { return m_CharacterLimit > 0 ? m_CharacterLimit : 0; }
    void SetCharacterLimit(int32_t value);
    float GetCaretBlinkRate() const { return m_CaretBlinkRate; }
    void SetCaretBlinkRate(float value);
    int32_t GetCaretWidth() const { return m_CaretWidth; }
    void SetCaretWidth(int32_t value);
    Color GetCaretColor();
    void SetCaretColor(Color value);
    ::Bool GetUseCustomCaretColor() const { return m_UseCustomCaretColor; }
    void SetUseCustomCaretColor(::Bool value);
    Color GetSelectionColor() const { return m_SelectionColor; }
    void SetSelectionColor(Color value);
    ::Bool GetHideMobileInput() const { return m_HideMobileInput; }
    void SetHideMobileInput(::Bool value);
    InputFieldTextEvent* GetOnEditEnd() const { return m_OnEditEnd; }
    void SetOnEditEnd(InputFieldTextEvent* value);
    InputFieldTextEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(InputFieldTextEvent* value);
    ValidateInputCallback* GetOnValidateInput() const { return m_OnValidateInput; }
    void SetOnValidateInput(ValidateInputCallback* value);
    ::Bool GetReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(::Bool value) { m_ReadOnly = value; }
    ::Bool IsFocused() const { return m_HasFocus; }
    ::Bool WasCancelled() const { return m_Cancelled; }
    ::Bool IsMultiLine() const;
    TouchScreenKeyboard* GetKeyboard() const { return m_Keyboard; }

    // --- Indices ---
    int32_t CompositionLength();
    int32_t GetAnchorIndex() { return m_SelectionAnchor + CompositionLength(); }
    int32_t GetFocusIndex() { return m_SelectionFocus + CompositionLength(); }
    void SetAnchorIndex(int32_t value);
    void SetFocusIndex(int32_t value);
    int32_t ClampToText(int32_t value);
    ::Bool HasSelection() { return ::Bool::From(GetAnchorIndex() != GetFocusIndex()); }
    int32_t GetCaretPosition() { return GetFocusIndex(); }
    void SetCaretPosition(int32_t value);
    int32_t GetSelectionAnchor() { return GetAnchorIndex(); }
    void SetSelectionAnchor(int32_t value);
    int32_t GetSelectionFocus() { return GetFocusIndex(); }
    void SetSelectionFocus(int32_t value);

    // --- Platform ---
    static ::Bool HidesInputLine(int32_t platform, ::Bool hideMobileInput);
    static ::Bool ActivatesOnSelect(int32_t platform);
    static ::Bool EditsInPlace();
    ::Bool HidesInputLine();

    // --- Editing ---
    void BeginEditing();
    void BeginEditingNow();
    void EndEditing();
    void OnGainFocus() { SelectAllText(); }
    void SelectAllText();
    void MoveToEnd(::Bool extend);
    void MoveToStart(::Bool extend);
    void RefreshLabelNow() { RebuildLabel(); }
    void RebuildLabel();

    // --- The visible window and the character layout ---
    // The field's own generator (the whole shown string), made on first use.
    TextGenerator* GetMeasureGenerator();
    void ScrollWindowToIndex(int32_t index);
    static int32_t LineOfCharacter(int32_t index, TextGenerator* generator);
    static int32_t LineStartIndex(TextGenerator* generator, int32_t line);
    static int32_t LineEndIndex(TextGenerator* generator, int32_t line);
    int32_t IndexOnLineAbove(int32_t index, ::Bool goToFirst);
    int32_t IndexOnLineBelow(int32_t index, ::Bool goToLast);
    int32_t LineAtHeight(Vector2 point, TextGenerator* generator);
    // The index, relative to the window's start, nearest a point in the
    // label's local space (on the label's own generator).
    int32_t CharacterIndexAtPoint(Vector2 point);
    ::Bool SelectionInsideWindow();

    // --- The caret and the selection ---
    // The caret object's name is the field's followed by this.
    static constexpr char kCaretNameSuffix[] = " Caret";
    // The canvas pass: the caret's geometry at the late render stage.
    void Rebuild(RebuildStage stage);
    void UpdateCaretGeometry();
    void SyncCaretRect();
    void FillCaretMesh(Mesh* mesh);
    void BuildCaretQuad(VertexHelper* helper, Vector2 offset);
    void BuildSelectionQuads(VertexHelper* helper, Vector2 offset);
    void CreateCaretQuad();
    Mesh* GetCaretMesh();
    void StartCaretBlink();
    void ShowCaretNow();
    ::Bool IsCaretShown() const { return m_CaretShown; }
    RectTransform* GetCaretRect() const { return m_CaretRect; }
    CanvasRenderer* GetCaretRenderer() const { return m_CaretRenderer; }

    // --- Pointer placement and drag selection ---
    // The repeat delays of a drag held outside the label, in real seconds.
    static constexpr float kOneLineDragDelay = 0.05f;
    static constexpr float kMultiLineDragDelay = 0.1f;
    ::Bool CanDrag(PointerEventRecord* record);
    // The record's screen position in the label's plane ((0, 0) when the
    // conversion fails).
    Vector2 LabelLocalPoint(PointerEventRecord* record);
    static void HandlePointerDownOverride(Selectable* self, PointerEventRecord* record);
    void HandleBeginDrag(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleEndDrag(PointerEventRecord* record);
    ::Bool IsDragging() const { return m_Dragging; }
    int32_t GetVisibleStart() const { return m_VisibleStart; }
    int32_t GetVisibleEnd() const { return m_VisibleEnd; }
    void RequestCaretRebuild();
    void RaiseValueChanged();
    void RaiseEditEnd();
    void RaiseValueChangedAndRebuildLabel();
    void LateUpdate();

    // --- Content kinds and filters ---
    void ApplyContentKind();
    void MarkCustomUnlessContentKindIs(FieldContentKind a, FieldContentKind b);
    void MarkCustom();
    char16_t FilterCharacter(ManagedString* text, int32_t pos, char16_t ch);
    // The same over the text's units (no managed string made).
    char16_t FilterCharacterIn(std::u16string_view text, int32_t pos, char16_t ch);
    // The validation callback when set, else the filter when one is set,
    // else the character itself.
    char16_t CheckCharacter(std::u16string_view text, int32_t pos, char16_t ch);

    // --- Keys and commands ---
    KeyResult ProcessKeyEvent(Event* event) { return HandleKey(event); }
    KeyResult HandleKey(Event* event);
    void AppendString(ManagedString* text) { FieldTable()->AppendString(this, text); }
    void AppendCharacter(char16_t c) { FieldTable()->AppendCharacter(this, c); }
    void InsertCharacter(char16_t c);
    ::Bool IsInsertableChar(char16_t c);
    void DeleteBackward();
    void DeleteForward();
    void DeleteSelection();
    ManagedString* GetSelectedText();
    static ManagedString* GetClipboard();
    static void SetClipboard(ManagedString* value);
    void MoveCaretLeft(::Bool extend, ::Bool word);
    void MoveCaretRight(::Bool extend, ::Bool word);
    void MoveCaretUp(::Bool extend, ::Bool goToFirst);
    void MoveCaretDown(::Bool extend, ::Bool goToLast);
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    static int32_t WordModifier(int32_t platform);

    // --- The base's entries ---
    static void HandlePointerClickBase(InputField* self, PointerEventRecord* record);
    static void HandleSubmitBase(InputField* self, EventRecordBase* record);
    static void HandleUpdateSelectedBase(InputField* self, EventRecordBase* record);
    static void HandleSelectOverride(Selectable* self, EventRecordBase* record);
    static void HandleDeselectOverride(Selectable* self, EventRecordBase* record);
    static void ApplyStateTransitionOverride(Selectable* self, SelectionState state, ::Bool instant);
    static void AppendStringBase(InputField* self, ManagedString* text);
    static void AppendCharacterBase(InputField* self, char16_t c);
    static void OnEnableHook(UIComponent* self);
    static void OnDisableHook(UIComponent* self);

    // Obsolete, not used by the field: the screen point in the label's
    // local space (overlay canvas: the label's inverse transform; another
    // mode with a world camera: the camera's ray met with the label's plane;
    // without one (0, 0)); unchanged when the label has no canvas.
    Vector2 ScreenPointToLabelLocal(Vector2 screenPoint);

    // Obsolete alias of GetOnValueChanged.
    InputFieldTextEvent* GetOnValueChange() const { return m_OnValueChanged; }
    void SetOnValueChange(InputFieldTextEvent* value) { SetOnValueChanged(value); }

private:
    std::u16string_view TextView() const;
    void StoreText(std::u16string_view text);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::FieldContentKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::FieldLineMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::FieldInputKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CharacterFilterKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::KeyResult);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::ValidateInputCallback);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::InputFieldTextEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::InputField);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::CaretBlinkRoutine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DragRepeatRoutine);

namespace QuarnEngine::UI
{
void AddInputFieldClasses(mr::AssemblyBuilder& assembly);
}
