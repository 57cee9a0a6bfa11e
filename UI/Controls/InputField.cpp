/*
 * Runs an editable one-line or multi-line text field: it holds the text, two selection indices and
 * the range of characters that fits in the label. Focus arrives in two steps: select, click and
 * submit handlers set a pending flag, and LateUpdate then starts the editing session. From there
 * text comes either from the key event loop or from the on-screen keyboard that LateUpdate polls.
 * Edits store a new string, move the indices, raise the change event and rebuild the label, which
 * measures the whole text and shows the part around the focus index. Caret and selection are a
 * separate mesh, made when the canvas rebuild queue calls back, while two coroutines drive the
 * blink and the scrolling of a drag held outside the label. The closing definitions describe these
 * types, their stored fields and their receiver tables to the managed runtime.
 */
#include "UI/Controls/InputField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedPhysics.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Text/Text.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kReturn = u'\r';
// HandleKey and the on-screen keyboard path in LateUpdate turn this character into a line feed.
constexpr char16_t kEndOfText = 3;
constexpr char16_t kTab = u'\t';
// This value is compared with the event's raw type in the key loop, while the two command values
// below are compared with its ordinary type.
constexpr int32_t kRawKeyDown = 4;
constexpr int32_t kValidateCommand = 13;
constexpr int32_t kExecuteCommand = 14;
// The modifier values are single bits, so HandleKey can test them with a mask when several keys
// are held at once.
constexpr int32_t kShiftBit = 1;
constexpr int32_t kControlBit = 2;
constexpr int32_t kAltBit = 4;
constexpr int32_t kCommandBit = 8;

// Asks the engine object's own truth conversion instead of comparing the pointer. Several callers
// pass pointers straight from a getter, such as the current event system, the canvas or the font,
// with no null test of their own.
bool FieldAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

InputField::Statics& FieldStatics()
{
    return mr::StaticsOf<InputField, InputField::Statics>();
}

// The view borrows the characters of the managed string and copies nothing, so code that needs
// them after the text may have been replaced takes a std::u16string first. A null string gives an
// empty view.
std::u16string_view ViewOf(const ManagedString* text)
{
    return text != nullptr ? std::u16string_view(text->Chars(), static_cast<size_t>(text->Length())) : std::u16string_view();
}

ManagedString* StringOf(std::u16string_view text)
{
    return mr::StringFromUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Reads the shared array that InitStatics fills. While there is no array, no character counts as a
// separator, and word moves run to the start or end of the text.
bool IsWordSeparator(char16_t c)
{
    ManagedArrayOf<char16_t>* separators = FieldStatics().s_WordSeparators;
    for (int32_t i = 0; separators != nullptr && i < separators->length; ++i)
        if (separators->Data()[i] == c)
            return true;
    return false;
}

// Turns a receiver callback into a call through the object's own method table. The slot is a
// template argument, but the table is looked up at call time, so a derived type that replaced the
// slot gets its own handler called.
template<class Record, void (*const InputFieldVTable::*Slot)(InputField*, Record*)>
void Dispatch(ManagedObject* self, Record* record)
{
    InputField* field = static_cast<InputField*>(self);
    (field->FieldTable()->*Slot)(field, record);
}
const PointerClickReceiverVTable kFieldClickTable = {&Dispatch<PointerEventRecord, &InputFieldVTable::HandlePointerClick>};
const SubmitReceiverVTable kFieldSubmitTable = {&Dispatch<EventRecordBase, &InputFieldVTable::HandleSubmit>};
const SelectedUpdateReceiverVTable kFieldUpdateTable = {&Dispatch<EventRecordBase, &InputFieldVTable::HandleUpdateSelected>};
// The three drag callbacks call the InputField method directly, without the table lookup that
// Dispatch makes for click, submit and update.
void FieldBeginDrag(ManagedObject* self, PointerEventRecord* record)
{
    static_cast<InputField*>(self)->HandleBeginDrag(record);
}
void FieldDrag(ManagedObject* self, PointerEventRecord* record)
{
    static_cast<InputField*>(self)->HandleDrag(record);
}
void FieldEndDrag(ManagedObject* self, PointerEventRecord* record)
{
    static_cast<InputField*>(self)->HandleEndDrag(record);
}
const DragBeginReceiverVTable kFieldBeginDragTable = {&FieldBeginDrag};
const DragReceiverVTable kFieldDragTable = {&FieldDrag};
const DragEndReceiverVTable kFieldEndDragTable = {&FieldEndDrag};

// The rebuild queue's element callbacks: the caret's geometry is made at
// the later graphic stage.
void FieldRebuild(ManagedObject* self, RebuildStage stage)
{
    static_cast<InputField*>(self)->Rebuild(stage);
}
// This element has nothing to do when a rebuild finishes; the one empty function fills both
// completion slots of the table below.
void FieldRebuildDone(ManagedObject*) {}
Transform* FieldElementTransform(ManagedObject* self)
{
    return static_cast<InputField*>(self)->get_transform();
}
::Bool FieldElementDestroyed(ManagedObject* self)
{
    return static_cast<InputField*>(self)->HasLostNativeObject();
}
// The initialiser is positional, so the order here has to follow the order of the slots in
// IRebuildableElementVTable.
const IRebuildableElementVTable kFieldElementTable = {&FieldRebuild, &FieldElementTransform, &FieldRebuildDone, &FieldRebuildDone,
                                                      &FieldElementDestroyed};

// Called when the label's geometry becomes dirty. The caret is placed from the label's character
// positions, so it has to be drawn again when they may have moved.
void LabelCaretListener(InputField* self)
{
    self->RequestCaretRebuild();
}
// Runs on the same notice as the caret listener. RebuildLabel itself sets the label's text; if
// that brings the notice back here, the guard flag makes the inner call return at once instead of
// recursing.
void LabelTextListener(InputField* self)
{
    self->RebuildLabel();
}

void ConstructField(ManagedObject* self)
{
    InputField::Construct(self);
}
}  // namespace

// The base class fills the table first and the field's own handlers are written over it
// afterwards. With the order reversed, the base entries would replace the overrides.
const InputFieldVTable kInputFieldTable = [] {
    InputFieldVTable table = {};
    Selectable::FillTable(table);
    table.OnEnable = &InputField::OnEnableHook;
    table.OnDisable = &InputField::OnDisableHook;
    table.HandleSelect = &InputField::HandleSelectOverride;
    table.HandlePointerDown = &InputField::HandlePointerDownOverride;
    table.HandleDeselect = &InputField::HandleDeselectOverride;
    table.ApplyStateTransition = &InputField::ApplyStateTransitionOverride;
    table.HandlePointerClick = &InputField::HandlePointerClickBase;
    table.HandleSubmit = &InputField::HandleSubmitBase;
    table.HandleUpdateSelected = &InputField::HandleUpdateSelectedBase;
    table.AppendString = &InputField::AppendStringBase;
    table.AppendCharacter = &InputField::AppendCharacterBase;
    return table;
}();

// Adapter with the plain function signature that the type description takes as a constructor.
void InputFieldTextEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<InputFieldTextEvent*>(self)->Construct();
}

// Sets the defaults of a new field and then runs the base constructor. Fields that are not
// assigned here, such as the validation callback and the character limit, keep the value the
// object was allocated with.
void InputField::Construct(ManagedObject* self)
{
    InputField* field = static_cast<InputField*>(self);
    field->m_ContentKind = FieldContentKind::AnyText;
    field->m_InputKind = FieldInputKind::PlainInput;
    field->m_MaskChar = u'*';
    field->m_KeyboardKind = TouchScreenKeyboardType::Default;
    field->m_LineMode = FieldLineMode::OneLine;
    field->m_CharacterFilter = CharacterFilterKind::NoFilter;
    field->m_OnEditEnd = static_cast<InputFieldTextEvent*>(mr::ObjectNewConstructed(mr::ClassOf<InputFieldTextEvent>()));
    field->m_OnValueChanged = static_cast<InputFieldTextEvent*>(mr::ObjectNewConstructed(mr::ClassOf<InputFieldTextEvent>()));
    field->m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    field->m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    field->m_Text = mr::StringFromUtf8("");
    // The rate counts blinks per second: CaretBlinkRoutine uses 1 / 0.85, about 1.18 seconds, as
    // the period and shows the caret for the first half of it, about 0.59 seconds.
    field->m_CaretBlinkRate = 0.85f;
    field->m_CaretWidth = 1;
    field->m_TextBeforeEdit = mr::StringFromUtf8("");
    // The event buffer is made when the key loop first runs: a field built
    // by a data tool never holds a native event record.
    Selectable::Construct(self);
}

void InputField::InitStatics()
{
    // Space, line feed, tab and three punctuation marks.
    static const char16_t kSeparators[] = {u' ', u'\n', u'\t', u'.', u',', u';'};
    // The length has to equal the number of entries in kSeparators, because the copy below writes
    // them all without a bounds check.
    auto* separators = static_cast<ManagedArrayOf<char16_t>*>(mr::ArrayNew(mr::ClassOf<char16_t>(), 6));
    std::copy(std::begin(kSeparators), std::end(kSeparators), separators->Data());
    FieldStatics().s_WordSeparators = separators;
}

std::u16string_view InputField::TextView() const
{
    return ViewOf(m_Text);
}

// Swaps the string and does nothing else. The indices are not clamped, no event is raised and the
// label is not rebuilt; the calling method does whichever of these it needs.
void InputField::StoreText(std::u16string_view text)
{
    m_Text = StringOf(text);
}

// --- Properties ---

void InputField::SetText(ManagedString* value)
{
    // Equal text ends the call before any event is raised, so a change listener that writes back
    // the same text does not start another round.
    if (mr::StringEquals(value, m_Text))
        return;
    // Works on a copy, since characters may be removed below. A null value that gets this far
    // becomes empty text.
    std::u16string incoming(ViewOf(value));
    // A one-line field drops line breaks without putting a space in their place: "a\r\nb" is
    // stored as "ab".
    if (m_LineMode == FieldLineMode::OneLine)
        incoming.erase(std::remove_if(incoming.begin(), incoming.end(), [](char16_t c) { return c == kReturn || c == kLineFeed; }),
                       incoming.end());
    const int32_t limit = GetCharacterLimit();
    // With a callback or a filter, the text is rebuilt one character at a time. The limit counts
    // incoming characters here, before any are rejected: with a limit of 3 and a callback that
    // drops letters, "a1b2" is read as far as "a1b" and stored as "1".
    if (m_OnValidateInput != nullptr || m_CharacterFilter != CharacterFilterKind::NoFilter)
    {
        std::u16string built;
        // Both indices go to the end of the incoming text while the characters are checked. The
        // built text may turn out shorter, and the clamp further down brings them back to its real
        // length.
        m_SelectionAnchor = m_SelectionFocus = static_cast<int32_t>(incoming.size());
        const size_t count = limit > 0 ? std::min(static_cast<size_t>(limit), incoming.size()) : incoming.size();
        for (size_t i = 0; i < count; ++i)
        {
            // The check sees the text accepted so far and the position at its end, so a rule may
            // depend on what came before. A result of zero drops the character, and another value
            // may replace it.
            const char16_t result = CheckCharacter(built, static_cast<int32_t>(built.size()), incoming[i]);
            if (result != 0)
                built.push_back(result);
        }
        StoreText(built);
    }
    else
    {
        if (limit > 0 && static_cast<size_t>(limit) < incoming.size())
            incoming.resize(static_cast<size_t>(limit));
        StoreText(incoming);
    }
    // An open on-screen keyboard keeps its own copy of the text. Without this line LateUpdate
    // would see a difference and read the old text back into the field.
    if (m_Keyboard != nullptr)
        m_Keyboard->set_text(m_Text);
    // An anchor past the end takes both indices to the end, otherwise the focus alone is pulled
    // in. With a new length of 3, anchor 5 and focus 1 become 3 and 3, while anchor 1 and focus 5
    // become 1 and 3.
    const int32_t length = m_Text->Length();
    if (m_SelectionAnchor > length)
        m_SelectionAnchor = m_SelectionFocus = length;
    else if (m_SelectionFocus > length)
        m_SelectionFocus = length;
    // Listeners run before the label is rebuilt, so if one of them changes the text again, the
    // last rebuild still shows what m_Text holds then.
    RaiseValueChanged();
    RebuildLabel();
}

void InputField::SetTextLabel(Text* value)
{
    PropertyAssign::AssignReference(m_TextLabel, value);
}

void InputField::SetPlaceholderGraphic(CanvasGraphic* value)
{
    PropertyAssign::AssignReference(m_PlaceholderGraphic, value);
}

// Like the setters below, this acts when the assignment reports a change, so setting the present
// value again has no side effects.
void InputField::SetContentKind(FieldContentKind value)
{
    if (PropertyAssign::AssignValue(m_ContentKind, value).IsTrue())
        ApplyContentKind();
}

void InputField::SetLineMode(FieldLineMode value)
{
    if (PropertyAssign::AssignValue(m_LineMode, value).IsTrue())
        MarkCustomUnlessContentKindIs(FieldContentKind::AnyText, FieldContentKind::AutoCorrectedText);
}

void InputField::SetInputKind(FieldInputKind value)
{
    if (PropertyAssign::AssignValue(m_InputKind, value).IsTrue())
        MarkCustom();
}

void InputField::SetKeyboardKind(TouchScreenKeyboardType value)
{
    if (PropertyAssign::AssignValue(m_KeyboardKind, value).IsTrue())
        MarkCustom();
}

void InputField::SetCharacterFilter(CharacterFilterKind value)
{
    if (PropertyAssign::AssignValue(m_CharacterFilter, value).IsTrue())
        MarkCustom();
}

void InputField::SetMaskChar(char16_t value)
{
    if (PropertyAssign::AssignValue(m_MaskChar, value).IsTrue())
        RebuildLabel();
}

// Negative values become 0, and 0 means no limit, since the checks test for limit > 0. Lowering
// the limit does not shorten text that is already stored; it takes effect on later input.
void InputField::SetCharacterLimit(int32_t value)
{
    if (PropertyAssign::AssignValue(m_CharacterLimit, std::max(value, 0)).IsTrue())
        RebuildLabel();
}

void InputField::SetCaretBlinkRate(float value)
{
    // The blink itself belongs to the caret drawing; a focused field asks
    // for its caret again.
    if (PropertyAssign::AssignValue(m_CaretBlinkRate, value).IsTrue() && m_HasFocus.IsTrue())
        RequestCaretRebuild();
}

void InputField::SetCaretWidth(int32_t value)
{
    if (PropertyAssign::AssignValue(m_CaretWidth, value).IsTrue())
        RequestCaretRebuild();
}

// Without the custom flag the caret follows the label's colour, and a null label raises a null
// reference. With the flag set, no label is needed.
Color InputField::GetCaretColor()
{
    if (m_UseCustomCaretColor.IsTrue())
        return m_CaretColor;
    if (m_TextLabel == nullptr)
        mr::RaiseNullReference();
    return m_TextLabel->GetColour();
}

void InputField::SetCaretColor(Color value)
{
    if (PropertyAssign::AssignColour(m_CaretColor, value).IsTrue())
        RequestCaretRebuild();
}

// Compares the two flags as truth values and stores a normalised one, so a different
// representation of true does not count as a change.
void InputField::SetUseCustomCaretColor(::Bool value)
{
    if (m_UseCustomCaretColor.IsTrue() == value.IsTrue())
        return;
    m_UseCustomCaretColor = ::Bool::From(value.IsTrue());
    RequestCaretRebuild();
}

void InputField::SetSelectionColor(Color value)
{
    if (PropertyAssign::AssignColour(m_SelectionColor, value).IsTrue())
        RequestCaretRebuild();
}

// Needs no redraw request: the value is read when the on-screen keyboard is opened and when the
// caret geometry is next made.
void InputField::SetHideMobileInput(::Bool value)
{
    PropertyAssign::AssignValue(m_HideMobileInput, value);
}

void InputField::SetOnEditEnd(InputFieldTextEvent* value)
{
    PropertyAssign::AssignReference(m_OnEditEnd, value);
}

void InputField::SetOnValueChanged(InputFieldTextEvent* value)
{
    PropertyAssign::AssignReference(m_OnValueChanged, value);
}

void InputField::SetOnValidateInput(ValidateInputCallback* value)
{
    PropertyAssign::AssignReference(m_OnValidateInput, value);
}

::Bool InputField::IsMultiLine() const
{
    return ::Bool::From(m_LineMode == FieldLineMode::MultiLineReturnSubmits || m_LineMode == FieldLineMode::MultiLineReturnBreaks);
}

// --- Indices ---

int32_t InputField::CompositionLength()
{
    // This is the length of the input method's unfinished text. The caret setters refuse to move
    // while it is above zero.
    ManagedString* composition = Input::get_compositionString();
    return composition != nullptr ? composition->Length() : 0;
}

// Both ends are allowed, because an index equal to the length is the caret position after the last
// character. For "abc", -1 gives 0, 3 stays 3 and 9 gives 3. A null text counts as length 0.
int32_t InputField::ClampToText(int32_t value)
{
    const int32_t length = m_Text != nullptr ? m_Text->Length() : 0;
    return value < 0 ? 0 : (value > length ? length : value);
}

void InputField::SetAnchorIndex(int32_t value)
{
    m_SelectionAnchor = ClampToText(value);
}

void InputField::SetFocusIndex(int32_t value)
{
    m_SelectionFocus = ClampToText(value);
}

// Moves both ends to the same index, which leaves an empty selection. During a composition both
// calls are refused, so the two ends never part here.
void InputField::SetCaretPosition(int32_t value)
{
    SetSelectionAnchor(value);
    SetSelectionFocus(value);
}

// The public setters ignore the call while a composition is pending, because RebuildLabel shows
// the pending text at the anchor. The field's own editing code uses SetAnchorIndex and
// SetFocusIndex, which skip this test.
void InputField::SetSelectionAnchor(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    SetAnchorIndex(value);
}

void InputField::SetSelectionFocus(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    SetFocusIndex(value);
}

// --- Platform ---

::Bool InputField::HidesInputLine(int32_t platform, ::Bool hideMobileInput)
{
    // The field's own setting matters for the four listed platform values alone; for the others
    // the answer is true. UpdateCaretGeometry makes a caret when the answer is true and leaves
    // early when it is false.
    switch (platform)
    {
        case 8:
        case 11:
        case 23:
        case 31: return ::Bool::From(hideMobileInput.IsTrue());
        default: return ::Bool::From(true);
    }
}

::Bool InputField::HidesInputLine()
{
    return HidesInputLine(Application::get_platform(), m_HideMobileInput);
}

::Bool InputField::ActivatesOnSelect(int32_t platform)
{
    // On the one excluded platform value, gaining selection does not start editing. A click or a
    // submit still does.
    return ::Bool::From(platform != 31);
}

::Bool InputField::EditsInPlace()
{
    // Without an on-screen keyboard, typed keys reach the field through HandleUpdateSelectedBase,
    // and LateUpdate skips its keyboard polling.
    return ::Bool::From(!TouchScreenKeyboard::IsSupported().IsTrue());
}

// --- Editing ---

void InputField::BeginEditing()
{
    // Editing needs a living label with a living font and a field that is active and can interact;
    // otherwise the request is dropped without a notice.
    if (m_TextLabel == nullptr || !FieldAlive(m_TextLabel) || !FieldAlive(m_TextLabel->GetFont()) || !IsActiveAndEnabled().IsTrue() ||
        !CanInteract().IsTrue())
        return;
    // The field can still have focus after its keyboard was hidden. The keyboard is then shown
    // again with the current text, and no new session is started.
    if (m_HasFocus.IsTrue() && m_Keyboard != nullptr && !m_Keyboard->get_active().IsTrue())
    {
        m_Keyboard->set_active(::Bool::From(true));
        m_Keyboard->set_text(m_Text);
    }
    // This is just a request. LateUpdate clears the flag and calls BeginEditingNow if the field
    // has no focus by then, so a select and a click in the same frame start one session.
    m_ActivatePending = ::Bool::From(true);
}

void InputField::BeginEditingNow()
{
    EventSystem* system = EventSystem::get_current();
    if (!FieldAlive(system))
        return;
    // Selecting the object can lead back to HandleSelectOverride, which raises the pending flag
    // again. The next LateUpdate clears it, and since focus is held by then, nothing starts twice.
    if (system->get_currentSelectedObject() != get_gameObject())
        system->SetSelectedObject(get_gameObject());
    if (TouchScreenKeyboard::IsSupported().IsTrue())
    {
        if (Input::get_touchSupported().IsTrue())
            TouchScreenKeyboard::set_hideInput(HidesInputLine());
        const bool masked = m_InputKind == FieldInputKind::MaskedInput;
        const bool autocorrect = !masked && m_InputKind == FieldInputKind::AutoCorrectInput;
        // The keyboard takes over the whole string, so the caret goes to its end. In the other
        // branch the whole text is selected instead, and the first typed character replaces it.
        m_Keyboard = TouchScreenKeyboard::Open(m_Text, m_KeyboardKind, ::Bool::From(autocorrect), IsMultiLine(), ::Bool::From(masked),
                                               ::Bool::From(false), mr::StringFromUtf8(""));
        MoveToEnd(::Bool::From(false));
    }
    else
    {
        Input::set_imeCompositionMode(IMECompositionMode::On);
        SelectAllText();
    }
    // Focus has to be set before ShowCaretNow, which returns at once without it. The text is
    // remembered here so that a cancelled session can put it back.
    m_HasFocus = ::Bool::From(true);
    m_TextBeforeEdit = m_Text;
    m_Cancelled = ::Bool::From(false);
    ShowCaretNow();
    RebuildLabel();
}

void InputField::EndEditing()
{
    // Deselecting, disabling and the key loop can all end the same session. Focus is cleared
    // before any listener runs, so a nested call stops at this test and the end event is raised
    // once per session.
    if (!m_HasFocus.IsTrue())
        return;
    // Releases the forced highlight in ApplyStateTransitionOverride, so later transitions show the
    // state they are given.
    m_FocusTransitionDone = ::Bool::From(false);
    m_HasFocus = ::Bool::From(false);
    if (m_PlaceholderGraphic != nullptr && FieldAlive(m_PlaceholderGraphic))
        m_PlaceholderGraphic->set_enabled(::Bool::From(m_Text == nullptr || m_Text->Length() == 0));
    if (m_TextLabel != nullptr && FieldAlive(m_TextLabel) && CanInteract().IsTrue())
    {
        // A cancel restores the old text before the end event, so its listeners receive the
        // restored text. It also comes before the keyboard is let go, because SetText still writes
        // to an open keyboard.
        if (m_Cancelled.IsTrue())
            SetText(m_TextBeforeEdit);
        if (m_Keyboard != nullptr)
        {
            m_Keyboard->set_active(::Bool::From(false));
            m_Keyboard = nullptr;
        }
        // The indices return to 0 before the listeners of the end event run, so they find the
        // selection already collapsed.
        m_SelectionAnchor = m_SelectionFocus = 0;
        RaiseEditEnd();
        Input::set_imeCompositionMode(IMECompositionMode::Auto);
    }
    // Without focus FillCaretMesh writes an empty mesh, so this request is what takes the caret
    // off the screen.
    RequestCaretRebuild();
}

// The anchor goes to the end and the focus to 0: for "abcd", anchor 4 and focus 0. The label
// scrolls to the focus, so selecting everything shows the beginning of a long text.
void InputField::SelectAllText()
{
    SetAnchorIndex(m_Text->Length());
    SetFocusIndex(0);
}

// When extending, the focus alone moves and the anchor holds the other end of the selection.
// Otherwise both indices end up on the same position.
void InputField::MoveToEnd(::Bool extend)
{
    const int32_t length = m_Text->Length();
    if (extend.IsTrue())
        SetFocusIndex(length);
    else
    {
        SetAnchorIndex(length);
        SetFocusIndex(GetAnchorIndex());
    }
    RebuildLabel();
}

void InputField::MoveToStart(::Bool extend)
{
    if (extend.IsTrue())
        SetFocusIndex(0);
    else
    {
        SetAnchorIndex(0);
        SetFocusIndex(GetAnchorIndex());
    }
    RebuildLabel();
}

void InputField::RebuildLabel()
{
    // The guard flag marks a rebuild in progress. Setting the label's text below can notify the
    // field's own listener, and that inner call returns here.
    if (m_TextLabel == nullptr || !FieldAlive(m_TextLabel) || !FieldAlive(m_TextLabel->GetFont()) ||
        m_LabelUpdateGuard.IsTrue())
        return;
    m_LabelUpdateGuard = ::Bool::From(true);
    std::u16string shown(TextView());
    ManagedString* composition = Input::get_compositionString();
    const std::u16string_view pending = ViewOf(composition);
    // Unfinished composition text is inserted into the shown copy alone; m_Text stays as it was
    // until the input method delivers characters. The anchor is clamped because the text may have
    // become shorter than it.
    if (!pending.empty())
        shown.insert(static_cast<size_t>(std::clamp(m_SelectionAnchor, 0, static_cast<int32_t>(shown.size()))), pending);
    // Emptiness is judged after the composition was added, so the placeholder disappears as soon
    // as a composition begins, even while m_Text is still empty.
    const bool empty = shown.empty();
    // Masking keeps the length, so character indices mean the same in the masked text as in the
    // real one.
    if (m_InputKind == FieldInputKind::MaskedInput)
        shown.assign(shown.size(), m_MaskChar);
    if (m_PlaceholderGraphic != nullptr && FieldAlive(m_PlaceholderGraphic))
        m_PlaceholderGraphic->set_enabled(::Bool::From(empty));
    // A field without focus starts again from its first character; the scroll position of the last
    // session is not kept.
    if (!m_HasFocus.IsTrue())
    {
        m_VisibleStart = 0;
        m_VisibleEnd = m_Text->Length();
    }
    ManagedString* labelText = nullptr;
    if (!empty)
    {
        const Vector2 size = mr::CheckNull(m_TextLabel->GetRectTransform())->get_rect().GetSize();
        TextGenerationSettings settings = m_TextLabel->BuildGenerationSettings(size);
        // Characters beyond the rectangle are needed as well, because the scrolling below measures
        // parts of the text that are not on screen yet.
        settings.generateOutOfBounds = ::Bool::From(true);
        ManagedString* whole = StringOf(shown);
        GetMeasureGenerator()->Populate(whole, settings);
        // Has to follow Populate, since it reads the lines and widths just measured, and come
        // before the cut, since it moves m_VisibleStart and m_VisibleEnd.
        ScrollWindowToIndex(GetFocusIndex());
        // The window is cut from what is shown now: a text shortened since
        // the last rebuild leaves a window past its end.
        const int32_t length = static_cast<int32_t>(shown.size());
        const int32_t from = std::clamp(m_VisibleStart, 0, length);
        const int32_t to = std::max(from, std::min(m_VisibleEnd, length));
        labelText = from == 0 && to == length ? whole : StringOf(std::u16string_view(shown).substr(from, to - from));
        ShowCaretNow();
    }
    // An empty text also goes to the label, which clears what was shown before.
    m_TextLabel->SetText(labelText != nullptr ? labelText : StringOf(shown));
    RequestCaretRebuild();
    // Released last, after the label was set and the caret requested, so that notices raised by
    // those steps have already been turned away.
    m_LabelUpdateGuard = ::Bool::From(false);
}

// This generator is separate from the label's own one. It holds the layout of the whole text, so
// its indices are text indices; the label's generator has just the visible cut, whose index 0 is
// m_VisibleStart. Mixing the two shifts positions by the scroll offset.
TextGenerator* InputField::GetMeasureGenerator()
{
    if (m_MeasureGenerator == nullptr)
        m_MeasureGenerator = quarnapi::NewTextGenerator();
    return m_MeasureGenerator;
}

namespace
{
// Heights grow upwards, so the bottom lies below the top: a line with its top at -20 and a height
// of 20 ends at -40.
float LineBottom(const UILineInfo& line)
{
    return line.topY - static_cast<float>(line.height);
}
}  // namespace

// Moves the visible range so that it contains index p, reading the layout that RebuildLabel has
// just placed in the measure generator. Multi-line fields scroll by whole lines, one-line fields
// by characters. It changes the two window indices and leaves the label alone.
void InputField::ScrollWindowToIndex(int32_t p)
{
    TextGenerator* generator = GetMeasureGenerator();
    auto* lines = generator->get_lines();
    const int32_t lineCount = lines->get_Count();
    if (lineCount == 0)
        return;
    // The size the text was laid out in (the label's rectangle).
    const Vector2 extents = generator->m_LastSettings.generationExtents;
    if (IsMultiLine().IsTrue())
    {
        const float extentHeight = extents.y;
        const int32_t line = LineOfCharacter(p, generator);
        if (p > m_VisibleEnd)
        {
            m_VisibleEnd = LineEndIndex(generator, line);
            const float bottom = LineBottom(lines->get_Item(line));
            int32_t start = line;
            while (start > 0 && lines->get_Item(start - 1).topY - bottom <= extentHeight)
                --start;
            m_VisibleStart = LineStartIndex(generator, start);
            return;
        }
        // When p lies above the window, its line becomes the first one. In both remaining cases
        // the end is worked out again from the start, since the text or the rectangle may have
        // changed.
        if (p < m_VisibleStart)
            m_VisibleStart = LineStartIndex(generator, line);
        int32_t start = LineOfCharacter(m_VisibleStart, generator);
        int32_t end = start;
        const float top = lines->get_Item(start).topY;
        float bottom = LineBottom(lines->get_Item(end));
        // Adds lines below the first one while the block fits the height. If it stops at a line
        // that does not fit, bottom keeps that line's value.
        while (end < lineCount - 1)
        {
            bottom = LineBottom(lines->get_Item(end + 1));
            if (top - bottom > extentHeight)
                break;
            ++end;
        }
        m_VisibleEnd = LineEndIndex(generator, end);
        // Fills free room at the end of the text by moving the start up. If the loop above stopped
        // for lack of room, bottom already lies too low and this one stops on its first test.
        while (start > 0)
        {
            if (lines->get_Item(start - 1).topY - bottom > extentHeight)
                break;
            --start;
        }
        m_VisibleStart = LineStartIndex(generator, start);
        return;
    }
    auto* characters = generator->get_characters();
    const int32_t visible = std::min(generator->get_characterCountVisible(), characters->get_Count());
    const float extentWidth = extents.x;
    // After a deletion the old end may lie past the characters that remain, so it is pulled in
    // before p is compared with it.
    if (m_VisibleEnd > visible)
        m_VisibleEnd = visible;
    float width = 0.0f;
    // The caret is past the right edge, or on it in a scrolled field, so p becomes the end and
    // characters are added leftwards. With widths of 10, room for 35 and p = 8, characters 7, 6
    // and 5 use 30 and the next would need 40, so the window starts at 5.
    if (p > m_VisibleEnd || (p == m_VisibleEnd && m_VisibleStart > 0))
    {
        m_VisibleEnd = p;
        int32_t i = p - 1;
        for (; i >= 0; --i)
        {
            const float charWidth = characters->get_Item(i).charWidth;
            if (width + charWidth > extentWidth)
                break;
            width += charWidth;
        }
        m_VisibleStart = i + 1;
    }
    else
    {
        if (p < m_VisibleStart)
            m_VisibleStart = p;
        // The start stays, or moves back to p, and the end is reset so that the loop below can
        // measure the window from its beginning.
        m_VisibleEnd = m_VisibleStart;
    }
    // Extends the window to the right while there is room. The width carries over from the first
    // branch, so space left by the leftward fill is used up; after the reset it starts at zero.
    while (m_VisibleEnd < visible)
    {
        width += characters->get_Item(m_VisibleEnd).charWidth;
        if (width > extentWidth)
            break;
        ++m_VisibleEnd;
    }
}

int32_t InputField::LineOfCharacter(int32_t index, TextGenerator* generator)
{
    auto* lines = generator->get_lines();
    const int32_t lineCount = lines->get_Count();
    for (int32_t i = 0; i < lineCount - 1; ++i)
        if (lines->get_Item(i + 1).startCharIdx > index)
            return i;
    return lineCount - 1;
}

// The line number is clamped to the lines that exist, so the layout must have at least one.
int32_t InputField::LineStartIndex(TextGenerator* generator, int32_t line)
{
    auto* lines = generator->get_lines();
    return lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1)).startCharIdx;
}

int32_t InputField::LineEndIndex(TextGenerator* generator, int32_t line)
{
    auto* lines = generator->get_lines();
    line = std::max(line, 0);
    if (line + 1 < lines->get_Count())
        return lines->get_Item(line + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

// Finds the character on the previous line that stands at or to the right of the current
// horizontal position. With line starts 0 and 5 and steps of 10, index 7 stands at 20, and the
// search over 0 to 3 returns 2. If the line above is shorter, its end is returned. Indices are
// text indices, because the layout is that of the whole text.
int32_t InputField::IndexOnLineAbove(int32_t index, ::Bool goToFirst)
{
    TextGenerator* generator = GetMeasureGenerator();
    auto* characters = generator->get_characters();
    if (index >= characters->get_Count())
        return 0;
    const float x = characters->get_Item(index).cursorPos.x;
    const int32_t line = LineOfCharacter(index, generator);
    // There is nothing above the first line, so the caret goes to the start of the text or stays,
    // as the caller chose.
    if (line <= 0)
        return goToFirst.IsTrue() ? 0 : index;
    auto* lines = generator->get_lines();
    const int32_t end = lines->get_Item(line).startCharIdx - 1;
    for (int32_t i = lines->get_Item(line - 1).startCharIdx; i < end; ++i)
        if (characters->get_Item(i).cursorPos.x >= x)
            return i;
    return end;
}

// The mirror of the upward move, searching the next line for the first character at or right of
// the same position. From the last line the result is the text length or the unchanged index.
int32_t InputField::IndexOnLineBelow(int32_t index, ::Bool goToLast)
{
    TextGenerator* generator = GetMeasureGenerator();
    if (index >= generator->get_characterCountVisible())
        return m_Text->Length();
    auto* characters = generator->get_characters();
    const float x = characters->get_Item(index).cursorPos.x;
    const int32_t line = LineOfCharacter(index, generator);
    auto* lines = generator->get_lines();
    if (line + 1 < lines->get_Count())
    {
        const int32_t end = LineEndIndex(generator, line + 1);
        for (int32_t i = lines->get_Item(line + 1).startCharIdx; i < end; ++i)
            if (characters->get_Item(i).cursorPos.x >= x)
                return i;
        return end;
    }
    return goToLast.IsTrue() ? m_Text->Length() : index;
}

// Returns -1 for a point above the first line and the line count for a point below the last, and
// CharacterIndexAtPoint handles both. A one-line field always answers 0.
int32_t InputField::LineAtHeight(Vector2 point, TextGenerator* generator)
{
    if (m_LineMode == FieldLineMode::OneLine)
        return 0;
    // The label's local units are scaled up to the generator's pixels, in which the line positions
    // are given.
    const float y = point.y * mr::CheckNull(m_TextLabel)->GetPixelsPerUnit();
    auto* lines = generator->get_lines();
    const int32_t lineCount = lines->get_Count();
    float lastBottom = 0.0f;
    for (int32_t i = 0; i < lineCount; ++i)
    {
        const UILineInfo line = lines->get_Item(i);
        // The point lies in the gap above this line and goes to the nearer one. With the last
        // bottom at -20 and this top at -24, the middle is -22: a height of -21 picks the previous
        // line and -23 picks this one.
        if (y > line.topY)
            return y > line.topY - 0.5f * (line.topY - lastBottom) ? i - 1 : i;
        if (y > LineBottom(line))
            return i;
        lastBottom = LineBottom(line);
    }
    return lineCount;
}

// Works on the label's own layout, so the result counts from the first visible character, and
// callers add m_VisibleStart to get a text index. A point above the text gives 0, and one below it
// gives the visible count.
int32_t InputField::CharacterIndexAtPoint(Vector2 point)
{
    TextGenerator* generator = mr::CheckNull(m_TextLabel)->GetTextGenerator();
    auto* lines = generator->get_lines();
    if (lines->get_Count() == 0)
        return 0;
    const int32_t line = LineAtHeight(point, generator);
    if (line < 0)
        return 0;
    const int32_t visible = generator->get_characterCountVisible();
    if (line >= lines->get_Count())
        return visible;
    const float pixelsPerUnit = m_TextLabel->GetPixelsPerUnit();
    auto* characters = generator->get_characters();
    const int32_t end = LineEndIndex(generator, line);
    for (int32_t i = lines->get_Item(line).startCharIdx; i < end && i < visible && i < characters->get_Count(); ++i)
    {
        const UICharInfo info = characters->get_Item(i);
        const float left = info.cursorPos.x / pixelsPerUnit;
        const float right = left + info.charWidth / pixelsPerUnit;
        // The nearer edge of the character decides. For a character from 10 to 20, a point at 13
        // puts the caret before it, while 17 goes on to the next index.
        if (point.x - left < right - point.x)
            return i;
    }
    // The point is to the right of the characters tested, so the caret goes to the end of the
    // line.
    return end;
}

::Bool InputField::SelectionInsideWindow()
{
    const int32_t anchor = GetAnchorIndex();
    const int32_t focus = GetFocusIndex();
    return ::Bool::From(anchor >= m_VisibleStart && anchor <= m_VisibleEnd && focus >= m_VisibleStart &&
                        focus <= m_VisibleEnd);
}

// Queues the field and draws nothing itself; the geometry is made when the queue calls Rebuild at
// its late render stage. Edits can therefore ask for it freely.
void InputField::RequestCaretRebuild()
{
    CanvasRebuildQueue::TryQueueGraphicRebuild(static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(this)));
}

// --- The caret and the selection ---

namespace
{
// The plain vertex the caret and selection quads start from.
UIVertex CaretVertex()
{
    UIVertex vertex{};
    vertex.normal = VertexHelper::DefaultNormal();
    vertex.tangent = VertexHelper::DefaultTangent();
    vertex.color = Color32(255, 255, 255, 255);
    return vertex;
}

// Returns the helper's vertex streams when the scope ends, so FillCaretMesh gives them back on
// whichever path it leaves.
struct HelperDisposal
{
    VertexHelper* helper;
    ~HelperDisposal() { helper->ReturnStreams(); }
};
}  // namespace

void InputField::Rebuild(RebuildStage stage)
{
    if (stage == RebuildStage::RenderLate)
        UpdateCaretGeometry();
}

void InputField::UpdateCaretGeometry()
{
    // When the platform shows an input line of its own, the field draws no caret and creates no
    // caret object.
    if (!HidesInputLine().IsTrue())
        return;
    const bool labelAlive = m_TextLabel != nullptr && FieldAlive(m_TextLabel);
    // The caret object is created on first need, and again if its renderer has been destroyed. It
    // needs the label, since it is placed beside it and copies its rectangle.
    if ((m_CaretRenderer == nullptr || !FieldAlive(m_CaretRenderer)) && labelAlive)
    {
        const std::string name = mr::StringToUtf8(get_gameObject()->get_name()) + kCaretNameSuffix;
        GameObject* caret = mr::New<GameObject>();
        caret->Construct(mr::StringFromUtf8(name.c_str()));
        caret->set_hideFlags(static_cast<HideFlags>(52));
        // The caret shares the label's parent, so the same local values give both the same place.
        // Being the first sibling puts it ahead of the label in the child order.
        caret->get_transform()->SetParent(m_TextLabel->get_transform()->GetParent(), ::Bool::From(true));
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRect = caret->AddComponent<RectTransform>();
        m_CaretRenderer = caret->AddComponent<CanvasRenderer>();
        m_CaretRenderer->SetMaterial(CanvasGraphic::GetSharedDefaultMaterial(), Texture2D::get_whiteTexture());
        // Keeps a layout group on the parent from treating the caret as one of the items it
        // arranges.
        caret->AddComponent<LayoutElement>()->SetIgnoreLayout(::Bool::From(true));
        SyncCaretRect();
    }
    // Still true if no renderer could be created because the label is gone; there is then nothing
    // to give a mesh to.
    if (m_CaretRenderer == nullptr || !FieldAlive(m_CaretRenderer))
        return;
    Mesh* mesh = GetCaretMesh();
    FillCaretMesh(mesh);
    m_CaretRenderer->SetMesh(mesh);
}

// Copies the label's transform to the caret so that label coordinates can be used unchanged for
// the caret mesh. The values are compared first, so a call that finds them equal writes nothing;
// LateUpdate makes this call on each pass with an on-screen keyboard session.
void InputField::SyncCaretRect()
{
    if (m_TextLabel == nullptr || !FieldAlive(m_TextLabel) || m_CaretRect == nullptr || !FieldAlive(m_CaretRect))
        return;
    RectTransform* label = m_TextLabel->GetRectTransform();
    RectTransform* caret = m_CaretRect;
    if (caret->get_localPosition() != label->get_localPosition() || caret->get_localRotation() != label->get_localRotation() ||
        caret->get_localScale() != label->get_localScale() || caret->get_anchorMin() != label->get_anchorMin() ||
        caret->get_anchorMax() != label->get_anchorMax() || caret->get_anchoredPosition() != label->get_anchoredPosition() ||
        caret->get_sizeDelta() != label->get_sizeDelta() || caret->get_pivot() != label->get_pivot())
    {
        caret->set_localPosition(label->get_localPosition());
        caret->set_localRotation(label->get_localRotation());
        caret->set_localScale(label->get_localScale());
        caret->set_anchorMin(label->get_anchorMin());
        caret->set_anchorMax(label->get_anchorMax());
        caret->set_anchoredPosition(label->get_anchoredPosition());
        caret->set_sizeDelta(label->get_sizeDelta());
        caret->set_pivot(label->get_pivot());
    }
}

// Rebuilds the mesh from nothing on each call. Without focus no quads are added and the empty mesh
// is still written, which erases the previous caret or selection.
void InputField::FillCaretMesh(Mesh* mesh)
{
    VertexHelper* helper = VertexHelper::New();
    HelperDisposal disposal{helper};
    if (m_HasFocus.IsTrue() && m_TextLabel != nullptr && FieldAlive(m_TextLabel))
    {
        const Rect r = m_TextLabel->GetRectTransform()->get_rect();
        const Vector2 size = r.GetSize();
        const Vector2 pivot = Text::AnchorPivot(m_TextLabel->GetAlignment());
        const float px = std::clamp(pivot.x, 0.0f, 1.0f);
        const float py = std::clamp(pivot.y, 0.0f, 1.0f);
        // This is the point of the rectangle that the alignment refers to, such as its middle for
        // centred text.
        const Vector2 ref(r.GetXMin() + (r.GetXMax() - r.GetXMin()) * px, r.GetYMin() + (r.GetYMax() - r.GetYMin()) * py);
        const Vector2 rounded = m_TextLabel->SnapPointToPixels(ref);
        Vector2 offset(rounded.x - ref.x + size.x * pivot.x, rounded.y - ref.y + size.y * pivot.y);
        // Removes the nearest whole number and keeps the fraction, so the shift is at most half a
        // unit either way: 12.3 leaves 0.3 and 12.7 leaves -0.3.
        offset.x -= std::floor(offset.x + 0.5f);
        offset.y -= std::floor(offset.y + 0.5f);
        // Caret and selection are alternatives; a field with selected characters shows no caret.
        if (!HasSelection().IsTrue())
            BuildCaretQuad(helper, offset);
        else
            BuildSelectionQuads(helper, offset);
    }
    helper->WriteToMesh(mesh);
}

void InputField::BuildCaretQuad(VertexHelper* helper, Vector2 offset)
{
    // In the dark half of the blink nothing is added, so the mesh comes out empty.
    if (!m_CaretShown.IsTrue())
        return;
    if (m_CaretQuad == nullptr)
        CreateCaretQuad();
    const float w = static_cast<float>(m_CaretWidth);
    // Converts the text index to an index in the label's visible cut: anchor 8 with a window
    // starting at 5 gives 3. An anchor before the window is drawn at its first character.
    const int32_t i = std::max(0, GetAnchorIndex() - m_VisibleStart);
    TextGenerator* g = m_TextLabel->GetTextGenerator();
    auto* lines = g->get_lines();
    if (lines->get_Count() == 0)
        return;
    const float pixelsPerUnit = m_TextLabel->GetPixelsPerUnit();
    auto* characters = g->get_characters();
    float x = 0.0f;
    if (i < characters->get_Count())
        x = characters->get_Item(i).cursorPos.x;
    x /= pixelsPerUnit;
    // Text that fills the rectangle can put the caret past the right edge, so its left side is
    // held at that edge.
    const float xMax = m_TextLabel->GetRectTransform()->get_rect().GetXMax();
    if (x > xMax)
        x = xMax;
    const UILineInfo line = lines->get_Item(LineOfCharacter(i, g));
    const float top = line.topY / pixelsPerUnit;
    const float h = static_cast<float>(line.height) / pixelsPerUnit;
    const Color32 colour = Color32::FromColor(GetCaretColor());
    // The corners run from the lower left, anticlockwise, in the label's local units; the layout
    // values were divided by the pixels per unit above.
    const Vector3 corners[4] = {Vector3(x, top - h, 0.0f), Vector3(x + w, top - h, 0.0f), Vector3(x + w, top, 0.0f),
                                Vector3(x, top, 0.0f)};
    UIVertex* quad = m_CaretQuad->Data();
    for (int32_t k = 0; k < 4; ++k)
    {
        quad[k].color = colour;
        quad[k].position = corners[k];
        if (offset != Vector2(0.0f, 0.0f))
            quad[k].position = Vector3(corners[k].x + offset.x, corners[k].y + offset.y, corners[k].z);
    }
    helper->AppendQuad(m_CaretQuad);

    // The input method wants to know where the caret is, measured from the top of the display,
    // hence the subtraction below. The main screen's height is used unless the canvas targets
    // another display that exists.
    float height = static_cast<float>(Screen::get_height());
    Canvas* canvas = m_TextLabel->GetCanvas();
    if (canvas != nullptr && FieldAlive(canvas))
    {
        const int32_t index = canvas->get_targetDisplay();
        ManagedArrayOf<Display*>* displays = Display::get_displays();
        if (index > 0 && displays != nullptr && index < displays->length)
            height = static_cast<float>(displays->Data()[index]->get_renderingHeight());
    }
    Vector2 cursor(x, height - top);
    Input::INTERNAL_set_compositionCursorPos(cursor);
}

// Draws one quad for each line that the selection touches, in the indices of the label's visible
// cut. The anchor may lie after the focus, so the smaller of the two is the start.
void InputField::BuildSelectionQuads(VertexHelper* helper, Vector2 offset)
{
    const int32_t a = std::max(0, GetAnchorIndex() - m_VisibleStart);
    const int32_t f = std::max(0, GetFocusIndex() - m_VisibleStart);
    TextGenerator* g = m_TextLabel->GetTextGenerator();
    auto* lines = g->get_lines();
    if (lines->get_Count() == 0)
        return;
    const float pixelsPerUnit = m_TextLabel->GetPixelsPerUnit();
    const Rect r = m_TextLabel->GetRectTransform()->get_rect();
    int32_t start = std::min(a, f);
    // The end is inclusive. For indices 3 and 8 it is 7; with line starts 0 and 5, the loop closes
    // one quad over 3 to 4 and another over 5 to 7.
    const int32_t end = std::max(a, f) - 1;
    int32_t line = LineOfCharacter(start, g);
    int32_t lineEnd = LineEndIndex(g, line);
    UIVertex vertex = CaretVertex();
    vertex.color = Color32::FromColor(m_SelectionColor);
    auto* characters = g->get_characters();
    const int32_t count = characters->get_Count();
    for (int32_t c = start; c <= end && c < count; ++c)
    {
        // A quad is closed at the end of a line or at the end of the selection; the characters
        // between them need no work.
        if (c != lineEnd && c != end)
            continue;
        const UICharInfo first = characters->get_Item(start);
        const UICharInfo last = characters->get_Item(c);
        const UILineInfo info = lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1));
        const Vector2 p0(first.cursorPos.x / pixelsPerUnit, info.topY / pixelsPerUnit);
        Vector2 p1((last.cursorPos.x + last.charWidth) / pixelsPerUnit, p0.y - static_cast<float>(info.height) / pixelsPerUnit);
        // A right edge outside the rectangle is put on the rectangle's own right edge, so the
        // highlight does not stick out.
        if (p1.x > r.GetXMax() || p1.x < r.GetXMin())
            p1.x = r.GetXMax();
        const int32_t base = helper->VertexCount();
        const Vector2 corners[4] = {Vector2(p0.x, p1.y), Vector2(p1.x, p1.y), Vector2(p1.x, p0.y), Vector2(p0.x, p0.y)};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3(corner.x + offset.x, corner.y + offset.y, 0.0f);
            helper->AppendVertex(vertex);
        }
        // Two triangles share the diagonal of the quad. Their indices count from base because
        // quads of earlier lines are already in the helper.
        helper->AppendTriangle(base, base + 1, base + 2);
        helper->AppendTriangle(base + 2, base + 3, base);
        // The next quad starts after this character on the following line. That line number may
        // pass the last one, which LineEndIndex accepts.
        start = c + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

// The array is made once and kept. BuildCaretQuad then rewrites the colour and position of its
// four vertices, while the normal and tangent stay as set here.
void InputField::CreateCaretQuad()
{
    m_CaretQuad = static_cast<ManagedArrayOf<UIVertex>*>(mr::ArrayNew(mr::ClassOf<UIVertex>(), 4));
    for (int32_t k = 0; k < 4; ++k)
        m_CaretQuad->Data()[k] = CaretVertex();
}

// The mesh is reused between redraws. OnDisableHook destroys it, and the next redraw makes a new
// one here.
Mesh* InputField::GetCaretMesh()
{
    if (m_CaretMesh == nullptr || !FieldAlive(m_CaretMesh))
        m_CaretMesh = quarnapi::NewMesh();
    return m_CaretMesh;
}

// A stored routine means that one is already running, so repeated calls do not start a second. A
// rate of zero or less means no blinking, and the caret is simply left on.
void InputField::StartCaretBlink()
{
    if (!m_HasFocus.IsTrue())
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        if (m_BlinkRoutine == nullptr)
        {
            CaretBlinkRoutine* routine = mr::New<CaretBlinkRoutine>();
            routine->owner = this;
            m_BlinkRoutine = StartCoroutine(static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(routine)));
        }
    }
    else
        m_CaretShown = ::Bool::From(true);
}

// Restarts the blink from its visible half, so the caret stays lit right after an edit or a move
// and does not vanish while the user types.
void InputField::ShowCaretNow()
{
    if (!m_HasFocus.IsTrue())
        return;
    m_CaretShown = ::Bool::From(true);
    m_BlinkStart = Time::get_unscaledTime();
    StartCaretBlink();
}

::Bool CaretBlinkRoutine::Step(mr::Iterator* self)
{
    // One step of the blink coroutine. State 0 shows the caret and waits for the next step, later
    // steps work out the phase from the clock, and -1 marks the end. Returning true asks to be
    // resumed.
    CaretBlinkRoutine* routine = static_cast<CaretBlinkRoutine*>(self);
    InputField* field = routine->owner;
    if (routine->state < 0)
        return ::Bool::From(false);
    routine->current = nullptr;
    if (routine->state == 0)
    {
        routine->state = 1;
        field->m_CaretShown = ::Bool::From(true);
        return ::Bool::From(true);
    }
    // Loss of focus or a rate of zero ends the routine at its next step, so the code that changes
    // them does not have to stop it.
    if (field->m_HasFocus.IsTrue() && field->m_CaretBlinkRate > 0.0f)
    {
        routine->state = 2;
        // The period is worked out anew on each step, so a changed rate applies at once. At a rate
        // of 2 the period is 0.5 seconds; 1.3 seconds after the start the remainder is 0.3, past
        // the half of 0.25, and the caret is hidden.
        routine->period = 1.0f / field->m_CaretBlinkRate;
        routine->phase = ::Bool::From(std::fmod(Time::get_unscaledTime() - field->m_BlinkStart, routine->period) < routine->period / 2.0f);
        if (routine->phase.IsTrue() != field->m_CaretShown.IsTrue())
        {
            field->m_CaretShown = routine->phase;
            // While characters are selected no caret is drawn, so a change of phase needs no new
            // mesh.
            if (!field->HasSelection().IsTrue())
                field->RequestCaretRebuild();
        }
        return ::Bool::From(true);
    }
    // Clearing the reference lets StartCaretBlink start a new routine for the next session.
    field->m_BlinkRoutine = nullptr;
    routine->state = -1;
    return ::Bool::From(false);
}

// --- Pointer placement and drag selection ---

::Bool InputField::CanDrag(PointerEventRecord* record)
{
    // Pointer selection needs a usable field, the primary button and a living label. It is
    // switched off while the field holds an on-screen keyboard.
    return ::Bool::From(IsActiveAndEnabled().IsTrue() && CanInteract().IsTrue() && IsPrimaryButton(record) &&
                        m_TextLabel != nullptr && FieldAlive(m_TextLabel) && m_Keyboard == nullptr);
}

// Converts the record's current position with the camera of the press. If the conversion fails,
// the label's local origin is used.
Vector2 InputField::LabelLocalPoint(PointerEventRecord* record)
{
    Vector2 point(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextLabel->GetRectTransform(), record->position,
                                                                 record->GetPressCamera(), point).IsTrue())
        point = Vector2(0.0f, 0.0f);
    return point;
}

void InputField::HandlePointerDownOverride(Selectable* self, PointerEventRecord* record)
{
    InputField* field = static_cast<InputField*>(self);
    if (!field->CanDrag(record).IsTrue())
        return;
    EventSystem* system = EventSystem::get_current();
    if (FieldAlive(system))
        system->SetSelectedObject(field->get_gameObject(), record);
    // A press merely requests focus, which LateUpdate grants later. This flag thus tells a press
    // in a field already being edited from the one that starts the session.
    const bool had = field->m_HasFocus.IsTrue();
    Selectable::HandlePointerDownBase(self, record);
    if (TouchScreenKeyboard::IsSupported().IsTrue() &&
        (field->m_Keyboard == nullptr || !field->m_Keyboard->get_active().IsTrue()))
    {
        // With an on-screen keyboard the press goes on as a select through the object's own table,
        // and it neither places a caret nor marks the record as used.
        field->FieldTable()->HandleSelect(field, record);
        return;
    }
    // The caret is placed only if editing was already under way. The first press leaves the
    // indices alone, and BeginEditingNow then selects the whole text.
    if (had)
    {
        const int32_t index = field->CharacterIndexAtPoint(field->LabelLocalPoint(record)) + field->m_VisibleStart;
        field->SetAnchorIndex(index);
        field->SetFocusIndex(index);
    }
    field->RebuildLabel();
    record->Use();
}

void InputField::HandleBeginDrag(PointerEventRecord* record)
{
    if (CanDrag(record).IsTrue())
        m_Dragging = ::Bool::From(true);
}

void InputField::HandleEndDrag(PointerEventRecord* record)
{
    if (CanDrag(record).IsTrue())
        m_Dragging = ::Bool::From(false);
}

void InputField::HandleDrag(PointerEventRecord* record)
{
    if (!CanDrag(record).IsTrue())
        return;
    // A drag moves the focus and leaves the anchor where the press put it, so the selection grows
    // from there.
    SetFocusIndex(CharacterIndexAtPoint(LabelLocalPoint(record)) + m_VisibleStart);
    RequestCaretRebuild();
    m_DragOutside = ::Bool::From(!RectTransformUtility::RectangleContainsScreenPoint(
                                      m_TextLabel->GetRectTransform(), record->position, record->GetPressCamera())
                                      .IsTrue());
    // Outside the label the selection has to go on growing even if the pointer stands still, so a
    // coroutine takes over. The stored reference keeps it to one at a time.
    if (m_DragOutside.IsTrue() && m_DragRoutine == nullptr)
    {
        DragRepeatRoutine* routine = mr::New<DragRepeatRoutine>();
        routine->owner = this;
        routine->record = record;
        m_DragRoutine = StartCoroutine(static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(routine)));
    }
    record->Use();
}

::Bool DragRepeatRoutine::Step(mr::Iterator* self)
{
    // One step of the scrolling while a drag is held outside the label: move the focus one line or
    // one character towards the pointer, rebuild the label so that the window follows, then wait.
    // It ends once the drag stops or comes back inside.
    DragRepeatRoutine* routine = static_cast<DragRepeatRoutine*>(self);
    InputField* field = routine->owner;
    if (routine->state < 0)
        return ::Bool::From(false);
    if (field->m_Dragging.IsTrue() && field->m_DragOutside.IsTrue() && field->m_TextLabel != nullptr &&
        FieldAlive(field->m_TextLabel))
    {
        // The routine keeps the event record and converts its position on each step, so the
        // direction follows the position that the record holds by then.
        const Vector2 p = field->LabelLocalPoint(routine->record);
        const Rect r = field->m_TextLabel->GetRectTransform()->get_rect();
        const ::Bool extend = ::Bool::From(true);
        if (field->IsMultiLine().IsTrue())
        {
            if (p.y > r.GetYMax())
                field->MoveCaretUp(extend, ::Bool::From(true));
            else if (p.y < r.GetYMin())
                field->MoveCaretDown(extend, ::Bool::From(true));
        }
        else
        {
            if (p.x < r.GetXMin())
                field->MoveCaretLeft(extend, ::Bool::From(false));
            else if (p.x > r.GetXMax())
                field->MoveCaretRight(extend, ::Bool::From(false));
        }
        field->RebuildLabel();
        // Multi-line fields move by lines and one-line fields by characters, and each kind has its
        // own delay between steps.
        routine->delay = field->IsMultiLine().IsTrue() ? InputField::kMultiLineDragDelay : InputField::kOneLineDragDelay;
        RealtimeWait* wait = mr::New<RealtimeWait>();
        wait->Construct(routine->delay);
        routine->wait = wait;
        routine->current = wait;
        routine->state = 1;
        return ::Bool::From(true);
    }
    // Lets HandleDrag start a new routine the next time the pointer leaves the label.
    field->m_DragRoutine = nullptr;
    routine->state = -1;
    routine->current = nullptr;
    return ::Bool::From(false);
}

void InputField::RaiseValueChanged()
{
    if (m_OnValueChanged != nullptr)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::RaiseEditEnd()
{
    if (m_OnEditEnd != nullptr)
        m_OnEditEnd->Invoke(m_Text);
}

void InputField::RaiseValueChangedAndRebuildLabel()
{
    RaiseValueChanged();
    RebuildLabel();
}

void InputField::LateUpdate()
{
    // The flag is cleared before editing begins, so a request made during the start is kept for
    // the next pass. After a start the method returns, and the keyboard is first polled one pass
    // later.
    if (m_ActivatePending.IsTrue())
    {
        m_ActivatePending = ::Bool::From(false);
        if (!m_HasFocus.IsTrue())
        {
            BeginEditingNow();
            return;
        }
    }
    if (EditsInPlace().IsTrue() || !m_HasFocus.IsTrue())
        return;
    SyncCaretRect();
    // The keyboard was closed from outside. Its last text is taken over first and the cancel flag
    // is set after that, so that EndEditing can still replace the text with the one from before
    // the session.
    if (m_Keyboard == nullptr || !m_Keyboard->get_active().IsTrue())
    {
        if (m_Keyboard != nullptr)
        {
            if (!m_ReadOnly.IsTrue())
                SetText(m_Keyboard->get_text());
            if (m_Keyboard->get_wasCanceled().IsTrue())
                m_Cancelled = ::Bool::From(true);
        }
        // The null record shows that no event led here.
        HandleDeselectOverride(this, nullptr);
        return;
    }
    ManagedString* typed = m_Keyboard->get_text();
    if (!mr::StringEquals(typed, m_Text))
    {
        if (m_ReadOnly.IsTrue())
            m_Keyboard->set_text(m_Text);
        else
        {
            const std::u16string_view units = ViewOf(typed);
            std::u16string built;
            for (char16_t c : units)
            {
                // Line breaks from the keyboard are brought to one form, so the checks below need
                // to know the line feed alone.
                if (c == kReturn || c == kEndOfText)
                    c = kLineFeed;
                const char16_t result = CheckCharacter(built, static_cast<int32_t>(built.size()), c);
                // In the mode where return submits, the first accepted line feed ends the session.
                // The text before it is stored and the rest dropped: "ab", a line feed and "cd"
                // leave "ab".
                if (result == kLineFeed && m_LineMode == FieldLineMode::MultiLineReturnSubmits)
                {
                    StoreText(built);
                    m_Keyboard->set_text(m_Text);
                    HandleDeselectOverride(this, nullptr);
                    return;
                }
                if (result != 0)
                    built.push_back(result);
            }
            // Here the limit cuts the text after checking, so rejected characters do not use up
            // any of it, unlike in SetText.
            const int32_t limit = GetCharacterLimit();
            if (limit > 0 && static_cast<size_t>(limit) < built.size())
                built.resize(static_cast<size_t>(limit));
            StoreText(built);
            SetAnchorIndex(m_Text->Length());
            SetFocusIndex(m_Text->Length());
            // The keyboard is written to only if checking or the limit changed what it had sent.
            if (!mr::StringEquals(m_Text, typed))
                m_Keyboard->set_text(m_Text);
            RaiseValueChangedAndRebuildLabel();
        }
    }
    // A change listener may have ended the session, and EndEditing drops the keyboard, so the
    // pointer is tested again.
    if (m_Keyboard != nullptr && m_Keyboard->get_done().IsTrue())
    {
        if (m_Keyboard->get_wasCanceled().IsTrue())
            m_Cancelled = ::Bool::From(true);
        HandleDeselectOverride(this, nullptr);
    }
}

// --- Handlers ---

void InputField::HandleSelectOverride(Selectable* self, EventRecordBase* record)
{
    Selectable::HandleSelectBase(self, record);
    if (ActivatesOnSelect(Application::get_platform()).IsTrue())
        static_cast<InputField*>(self)->BeginEditing();
}

// Editing ends before the base handler runs. That clears the forced highlight, so a transition
// made by the base shows its real state.
void InputField::HandleDeselectOverride(Selectable* self, EventRecordBase* record)
{
    static_cast<InputField*>(self)->EndEditing();
    Selectable::HandleDeselectBase(self, record);
}

// Asks for focus through the same pending flag as BeginEditing; a field that is already being
// edited ignores the submit.
void InputField::HandleSubmitBase(InputField* self, EventRecordBase* record)
{
    (void)record;
    if (!self->IsActiveAndEnabled().IsTrue() || !self->CanInteract().IsTrue())
        return;
    if (!self->m_HasFocus.IsTrue())
        self->m_ActivatePending = ::Bool::From(true);
}

void InputField::HandlePointerClickBase(InputField* self, PointerEventRecord* record)
{
    if (!IsPrimaryButton(record))
        return;
    self->BeginEditing();
}

// The first pressed state is passed on and sets the flag. From then on each requested state is
// replaced by Highlighted, until EndEditing clears the flag, so the field looks active throughout
// the session.
void InputField::ApplyStateTransitionOverride(Selectable* self, SelectionState state, ::Bool instant)
{
    InputField* field = static_cast<InputField*>(self);
    if (field->m_FocusTransitionDone.IsTrue())
        state = SelectionState::Highlighted;
    else if (state == SelectionState::Pressed)
        field->m_FocusTransitionDone = ::Bool::From(true);
    Selectable::ApplyStateTransitionBase(self, state, instant);
}

void InputField::OnEnableHook(UIComponent* self)
{
    InputField* field = static_cast<InputField*>(self);
    Selectable::OnEnableHook(self);
    if (field->m_Text == nullptr)
        field->m_Text = mr::StringFromUtf8("");
    // Scene data may hold a negative limit the setter never let through.
    if (field->m_CharacterLimit < 0)
        field->m_CharacterLimit = 0;
    field->m_VisibleStart = 0;
    field->m_VisibleEnd = field->m_Text->Length();
    // OnDisableHook cleared the renderer of an existing caret, so its material has to be set
    // again.
    if (field->m_CaretRenderer != nullptr && FieldAlive(field->m_CaretRenderer))
        field->m_CaretRenderer->SetMaterial(CanvasGraphic::GetSharedDefaultMaterial(), Texture2D::get_whiteTexture());
    if (field->m_TextLabel != nullptr && FieldAlive(field->m_TextLabel))
    {
        // The delegates are kept in fields because OnDisableHook must pass the same objects to
        // remove them from the label.
        field->m_LabelCaretListener = mr::DelegateFromFunction<Events::EventAction>(field, &LabelCaretListener);
        field->m_LabelTextListener = mr::DelegateFromFunction<Events::EventAction>(field, &LabelTextListener);
        field->m_TextLabel->AddGeometryDirtyListener(field->m_LabelCaretListener);
        field->m_TextLabel->AddGeometryDirtyListener(field->m_LabelTextListener);
    }
    field->RebuildLabel();
}

void InputField::OnDisableHook(UIComponent* self)
{
    InputField* field = static_cast<InputField*>(self);
    // Forgetting the routine lets StartCaretBlink start a fresh one after the field is enabled
    // again.
    field->m_BlinkRoutine = nullptr;
    field->EndEditing();
    if (field->m_TextLabel != nullptr && FieldAlive(field->m_TextLabel))
    {
        if (field->m_LabelCaretListener != nullptr)
            field->m_TextLabel->RemoveGeometryDirtyListener(field->m_LabelCaretListener);
        if (field->m_LabelTextListener != nullptr)
            field->m_TextLabel->RemoveGeometryDirtyListener(field->m_LabelTextListener);
    }
    field->m_LabelCaretListener = field->m_LabelTextListener = nullptr;
    // EndEditing asks for a caret rebuild, so the field is taken out of the queue after it; the
    // other way round, a disabled field would stay queued.
    CanvasRebuildQueue::DequeueElement(static_cast<IRebuildableElement*>(static_cast<ManagedObject*>(field)));
    if (field->m_CaretRenderer != nullptr && FieldAlive(field->m_CaretRenderer))
        field->m_CaretRenderer->Clear();
    if (field->m_CaretMesh != nullptr)
    {
        // Dropping the reference as well makes GetCaretMesh create a new mesh when the field is
        // next drawn.
        Object::DestroyImmediate(field->m_CaretMesh, ::Bool::From(false));
        field->m_CaretMesh = nullptr;
    }
    Selectable::OnDisableHook(self);
}

// --- Keys and commands ---

int32_t InputField::WordModifier(int32_t platform)
{
    // Two platform values use the command key for shortcuts and word moves, and the others use
    // control.
    return platform == 0 || platform == 1 ? kCommandBit : kControlBit;
}

void InputField::HandleUpdateSelectedBase(InputField* self, EventRecordBase* record)
{
    if (!self->m_HasFocus.IsTrue())
        return;
    bool consumed = false;
    if (self->m_EventBuffer == nullptr)
    {
        Event* buffer = mr::New<Event>();
        buffer->Construct();
        self->m_EventBuffer = buffer;
    }
    // Takes all waiting events in one update, so fast typing does not fall behind. If a key ends
    // the session, the loop stops there.
    while (Event::PopEvent(self->m_EventBuffer).IsTrue())
    {
        Event* event = self->m_EventBuffer;
        if (static_cast<int32_t>(event->get_rawType()) == kRawKeyDown)
        {
            consumed = true;
            if (self->HandleKey(event) == KeyResult::EndEditing)
            {
                self->EndEditing();
                break;
            }
        }
        const int32_t type = static_cast<int32_t>(event->get_type());
        // Both the question whether the command applies and the command itself select the text.
        // Selecting twice gives the same indices, so this does no harm.
        if ((type == kValidateCommand || type == kExecuteCommand) && ViewOf(event->get_commandName()) == kSelectAllCommand)
        {
            self->SelectAllText();
            consumed = true;
        }
    }
    // One rebuild serves the whole batch; InsertCharacter relies on it, as it does not rebuild the
    // label itself.
    if (consumed)
        self->RebuildLabel();
    if (record == nullptr)
        mr::RaiseNullReference();
    record->Use();
}

// Handles movement, deletion and shortcuts first and returns; other keys leave the switch and are
// treated as typed characters. EndEditing as a result tells the key loop to close the session.
KeyResult InputField::HandleKey(Event* event)
{
    const int32_t modifiers = static_cast<int32_t>(event->get_modifiers());
    const bool ctrl = (modifiers & WordModifier(Application::get_platform())) != 0;
    const bool shift = (modifiers & kShiftBit) != 0;
    const bool alt = (modifiers & kAltBit) != 0;
    // Clipboard and select-all shortcuts need the command modifier alone. With shift or alt also
    // held, the key goes on to the character path below.
    const bool commandOnly = ctrl && !alt && !shift;
    const ::Bool extend = ::Bool::From(shift);
    const ::Bool word = ::Bool::From(ctrl);
    switch (static_cast<int32_t>(event->get_keyCode()))
    {
        case 273: MoveCaretUp(extend, ::Bool::From(true)); return KeyResult::KeepEditing;
        case 274: MoveCaretDown(extend, ::Bool::From(true)); return KeyResult::KeepEditing;
        case 275: MoveCaretRight(extend, word); return KeyResult::KeepEditing;
        case 276: MoveCaretLeft(extend, word); return KeyResult::KeepEditing;
        case 278: MoveToStart(extend); return KeyResult::KeepEditing;
        case 279: MoveToEnd(extend); return KeyResult::KeepEditing;
        case 97:
            if (commandOnly)
            {
                SelectAllText();
                return KeyResult::KeepEditing;
            }
            break;
        case 99:
            if (commandOnly)
            {
                // A masked field puts an empty string on the clipboard, so that its real text
                // cannot be copied out.
                SetClipboard(m_InputKind == FieldInputKind::MaskedInput ? mr::StringFromUtf8("") : GetSelectedText());
                return KeyResult::KeepEditing;
            }
            break;
        case 118:
            if (commandOnly)
            {
                AppendString(GetClipboard());
                return KeyResult::KeepEditing;
            }
            break;
        case 120:
            if (commandOnly)
            {
                // The selection has to be copied before it is deleted, since deleting it leaves
                // nothing to read.
                SetClipboard(m_InputKind == FieldInputKind::MaskedInput ? mr::StringFromUtf8("") : GetSelectedText());
                DeleteSelection();
                RaiseValueChanged();
                RebuildLabel();
                return KeyResult::KeepEditing;
            }
            break;
        case 8: DeleteBackward(); return KeyResult::KeepEditing;
        case 127: DeleteForward(); return KeyResult::KeepEditing;
        case 13:
        case 271:
            // Return ends editing except in the mode where it breaks the line; there it goes on,
            // and its character is inserted below.
            if (m_LineMode != FieldLineMode::MultiLineReturnBreaks)
                return KeyResult::EndEditing;
            break;
        // The flag is set first, because EndEditing reads it to decide whether to restore the
        // earlier text.
        case 27: m_Cancelled = ::Bool::From(true); return KeyResult::EndEditing;
        default: break;
    }
    char16_t c = event->get_character();
    if (m_LineMode == FieldLineMode::OneLine)
    {
        // Tabs and line breaks typed into a one-line field are swallowed, and editing goes on.
        if (c == kTab || c == kLineFeed || c == kReturn)
            return KeyResult::KeepEditing;
        if (c == kEndOfText)
            c = kLineFeed;
    }
    else if (c == kReturn || c == kEndOfText)
        c = kLineFeed;
    if (IsInsertableChar(c).IsTrue())
        AppendCharacter(c);
    // An event without a character during a composition means that the pending text may have
    // changed, so the label is drawn again even though m_Text is the same.
    if (c == 0 && CompositionLength() > 0)
        RebuildLabel();
    return KeyResult::KeepEditing;
}

::Bool InputField::IsInsertableChar(char16_t c)
{
    // Character 127 is refused before the font is asked. Tab and line feed are accepted without
    // asking, and for the rest the label's font decides.
    if (c == 127)
        return ::Bool::From(false);
    if (c == kTab || c == kLineFeed)
        return ::Bool::From(true);
    if (m_TextLabel == nullptr)
        mr::RaiseNullReference();
    Font* font = m_TextLabel->GetFont();
    if (font == nullptr)
        mr::RaiseNullReference();
    return font->HasCharacter(c);
}

// Feeds pasted text through AppendCharacter one character at a time, so the filter and the limit
// apply as they do to typing. Control characters below the space are skipped, apart from tab and
// the two line breaks. InsertCharacter raises the change event per character, so an accepted "abc"
// raises it three times.
void InputField::AppendStringBase(InputField* self, ManagedString* text)
{
    if (self->m_ReadOnly.IsTrue() || TouchScreenKeyboard::IsSupported().IsTrue())
        return;
    // The characters are copied first: a listener may change the text.
    const std::u16string units(ViewOf(text));
    for (char16_t c : units)
        if (c >= u' ' || c == kTab || c == kLineFeed || c == kReturn)
            self->AppendCharacter(c);
}

void InputField::AppendCharacterBase(InputField* self, char16_t c)
{
    if (self->m_ReadOnly.IsTrue() || TouchScreenKeyboard::IsSupported().IsTrue())
        return;
    // A callback replaces the built-in filter; the two are not combined. Either may return another
    // character or zero, and zero drops the input.
    if (self->m_OnValidateInput != nullptr)
        c = self->m_OnValidateInput->Invoke(self->m_Text, self->GetAnchorIndex(), c);
    else if (self->m_CharacterFilter != CharacterFilterKind::NoFilter)
        c = self->FilterCharacter(self->m_Text, self->GetAnchorIndex(), c);
    if (c == 0)
        return;
    self->InsertCharacter(c);
}

void InputField::InsertCharacter(char16_t c)
{
    if (m_ReadOnly.IsTrue())
        return;
    // The selection is removed before the limit is checked, so typing over selected characters
    // works in a full field: with a limit of 5, "hello" and two characters selected, three remain
    // and the new one fits.
    DeleteSelection();
    const int32_t limit = GetCharacterLimit();
    if (limit > 0 && m_Text->Length() >= limit)
        return;
    std::u16string text(TextView());
    text.insert(static_cast<size_t>(std::clamp(m_SelectionAnchor, 0, static_cast<int32_t>(text.size()))), 1, c);
    StoreText(text);
    // The text was stored first, so the clamp in the setters already allows the longer length and
    // the caret can stand after the new last character.
    const int32_t next = GetAnchorIndex() + 1;
    SetAnchorIndex(next);
    SetFocusIndex(next);
    RaiseValueChanged();
}

// Joins the text before and after the selection and moves the larger index to the smaller, which
// collapses the selection. For "abcdef" with anchor 1 and focus 4, the result is "aef" with both
// at 1. It raises no event; the callers do that.
void InputField::DeleteSelection()
{
    if (m_ReadOnly.IsTrue() || !HasSelection().IsTrue())
        return;
    const std::u16string_view text = TextView();
    const size_t length = text.size();
    const size_t a = static_cast<size_t>(std::clamp(GetAnchorIndex(), 0, static_cast<int32_t>(length)));
    const size_t f = static_cast<size_t>(std::clamp(GetFocusIndex(), 0, static_cast<int32_t>(length)));
    // The result is a separate string because the view still points into the old text while it is
    // being built.
    std::u16string result;
    if (a < f)
    {
        result.append(text.substr(0, a)).append(text.substr(f));
        StoreText(result);
        SetFocusIndex(static_cast<int32_t>(a));
    }
    else
    {
        result.append(text.substr(0, f)).append(text.substr(a));
        StoreText(result);
        SetAnchorIndex(static_cast<int32_t>(f));
    }
}

void InputField::DeleteBackward()
{
    if (m_ReadOnly.IsTrue())
        return;
    if (!HasSelection().IsTrue())
    {
        const int32_t anchor = GetAnchorIndex();
        // At the start of the text there is nothing to delete, and the return comes before the
        // change event.
        if (anchor <= 0)
            return;
        std::u16string text(TextView());
        if (static_cast<size_t>(anchor) > text.size())
            return;
        // Removes the character before the caret: "abc" with the anchor at 2 becomes "ac", and
        // both indices go to 1.
        text.erase(static_cast<size_t>(anchor - 1), 1);
        StoreText(text);
        SetAnchorIndex(anchor - 1);
        SetFocusIndex(anchor - 1);
    }
    else
        DeleteSelection();
    RaiseValueChanged();
    RebuildLabel();
}

void InputField::DeleteForward()
{
    if (m_ReadOnly.IsTrue())
        return;
    if (!HasSelection().IsTrue())
    {
        const int32_t anchor = GetAnchorIndex();
        std::u16string text(TextView());
        if (anchor < 0 || static_cast<size_t>(anchor) >= text.size())
            return;
        // Removes the character after the caret, so the indices stay as they are.
        text.erase(static_cast<size_t>(anchor), 1);
        StoreText(text);
    }
    else
        DeleteSelection();
    RaiseValueChanged();
    RebuildLabel();
}

// Orders and clamps the two indices first, so a selection made backwards, or one reaching past a
// shortened text, still gives a valid range. Without a selection the result is empty text.
ManagedString* InputField::GetSelectedText()
{
    if (!HasSelection().IsTrue())
        return mr::StringFromUtf8("");
    const std::u16string_view text = TextView();
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t from = std::clamp(std::min(GetAnchorIndex(), GetFocusIndex()), 0, length);
    const int32_t to = std::clamp(std::max(GetAnchorIndex(), GetFocusIndex()), 0, length);
    return StringOf(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

ManagedString* InputField::GetClipboard()
{
    return GUIUtility::get_systemCopyBuffer();
}

void InputField::SetClipboard(ManagedString* value)
{
    GUIUtility::set_systemCopyBuffer(value);
}

void InputField::MoveCaretRight(::Bool extend, ::Bool word)
{
    // A plain move with a selection collapses it to its right end and goes no further. The left
    // move does the same with the left end.
    if (HasSelection().IsTrue() && !extend.IsTrue())
    {
        const int32_t larger = std::max(GetAnchorIndex(), GetFocusIndex());
        SetAnchorIndex(larger);
        SetFocusIndex(larger);
        return;
    }
    // The step may go one past the end, and the index setters clamp it. When extending, the anchor
    // is left alone and the selection grows.
    const int32_t p = word.IsTrue() ? NextWordStart() : GetFocusIndex() + 1;
    if (!extend.IsTrue())
        SetAnchorIndex(p);
    SetFocusIndex(p);
}

void InputField::MoveCaretLeft(::Bool extend, ::Bool word)
{
    if (HasSelection().IsTrue() && !extend.IsTrue())
    {
        const int32_t smaller = std::min(GetAnchorIndex(), GetFocusIndex());
        SetAnchorIndex(smaller);
        SetFocusIndex(smaller);
        return;
    }
    const int32_t p = word.IsTrue() ? PreviousWordStart() : GetFocusIndex() - 1;
    if (!extend.IsTrue())
        SetAnchorIndex(p);
    SetFocusIndex(p);
}

// Unlike a move to the left, a plain move up from a selection first collapses it to the smaller
// index and then still goes up a line. A one-line field goes to the start of the text.
void InputField::MoveCaretUp(::Bool extend, ::Bool goToFirst)
{
    if (HasSelection().IsTrue() && !extend.IsTrue())
    {
        const int32_t smaller = std::min(GetAnchorIndex(), GetFocusIndex());
        SetAnchorIndex(smaller);
        SetFocusIndex(smaller);
    }
    const int32_t p = IsMultiLine().IsTrue() ? IndexOnLineAbove(GetFocusIndex(), goToFirst) : 0;
    if (!extend.IsTrue())
        SetAnchorIndex(p);
    SetFocusIndex(p);
}

// Collapses a selection to its larger index and then moves down a line. In a one-line field the
// target is the end of the text.
void InputField::MoveCaretDown(::Bool extend, ::Bool goToLast)
{
    if (HasSelection().IsTrue() && !extend.IsTrue())
    {
        const int32_t larger = std::max(GetAnchorIndex(), GetFocusIndex());
        SetAnchorIndex(larger);
        SetFocusIndex(larger);
    }
    const int32_t p = IsMultiLine().IsTrue() ? IndexOnLineBelow(GetFocusIndex(), goToLast) : m_Text->Length();
    if (!extend.IsTrue())
        SetAnchorIndex(p);
    SetFocusIndex(p);
}

// Searches from the character after the focus for a separator and returns the index behind it. In
// "ab cd" focus 0 gives 3, and from 3 no separator follows, so the result is the length, 5.
int32_t InputField::NextWordStart()
{
    const std::u16string_view text = TextView();
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t from = GetFocusIndex() + 1;
    if (from >= length)
        return length;
    for (int32_t i = from; i < length; ++i)
        if (IsWordSeparator(text[static_cast<size_t>(i)]))
            return i + 1;
    return length;
}

int32_t InputField::PreviousWordStart()
{
    const std::u16string_view text = TextView();
    // Starts two back, so that a separator directly before the focus is skipped; otherwise the
    // search would return the position it started from. In "ab cd" focus 5 gives 3, and focus 3
    // gives 0.
    const int32_t from = GetFocusIndex() - 2;
    if (from < 0)
        return 0;
    // The start is held to the last character in case the focus lies beyond a shortened text.
    for (int32_t i = std::min(from, static_cast<int32_t>(text.size()) - 1); i >= 0; --i)
        if (IsWordSeparator(text[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

// Converts a screen point to the label's local space in one of three ways. Without a canvas the
// point is returned unchanged, and on an overlay canvas it is used directly as a world position.
// Otherwise a camera ray is cut with the label's plane, and having no camera gives zero.
Vector2 InputField::ScreenPointToLabelLocal(Vector2 screenPoint)
{
    if (m_TextLabel == nullptr)
        mr::RaiseNullReference();
    Canvas* canvas = m_TextLabel->GetCanvas();
    if (!FieldAlive(canvas))
        return screenPoint;
    Transform* label = m_TextLabel->get_transform();
    if (canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay)
    {
        const Vector3 local = label->InverseTransformPoint(Vector3(screenPoint.x, screenPoint.y, 0.0f));
        return Vector2(local.x, local.y);
    }
    Camera* camera = canvas->get_worldCamera();
    if (!FieldAlive(camera))
        return Vector2(0.0f, 0.0f);
    const Ray ray = camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
    const Plane plane(label->TransformDirection(0.0f, 0.0f, 1.0f), label->get_position());
    float enter = 0.0f;
    plane.Raycast(ray, enter);
    const Vector3 local = label->InverseTransformPoint(ray.GetPoint(enter));
    return Vector2(local.x, local.y);
}

// Registers each type defined below with the assembly. The managed names and members come from
// those definitions, not from this list.
void AddInputFieldClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<FieldContentKind>();
    assembly.Add<FieldLineMode>();
    assembly.Add<FieldInputKind>();
    assembly.Add<CharacterFilterKind>();
    assembly.Add<KeyResult>();
    assembly.Add<ValidateInputCallback>();
    assembly.Add<InputFieldTextEvent>();
    assembly.Add<InputField>();
    assembly.Add<CaretBlinkRoutine>();
    assembly.Add<DragRepeatRoutine>();
}

// These functions hand out pointers to constant tables with static storage, so the runtime may
// keep them for as long as the program runs.
const PointerClickReceiverVTable* InputFieldClickTable() { return &kFieldClickTable; }
const SubmitReceiverVTable* InputFieldSubmitTable() { return &kFieldSubmitTable; }
const SelectedUpdateReceiverVTable* InputFieldUpdateTable() { return &kFieldUpdateTable; }
const DragBeginReceiverVTable* InputFieldBeginDragTable() { return &kFieldBeginDragTable; }
const DragReceiverVTable* InputFieldDragTable() { return &kFieldDragTable; }
const DragEndReceiverVTable* InputFieldEndDragTable() { return &kFieldEndDragTable; }
const IRebuildableElementVTable* InputFieldElementTable() { return &kFieldElementTable; }
// Takes no arguments and returns a pointer to the constructor function, which the type description
// passes on.
void (*InputFieldConstructor())(ManagedObject*) { return &ConstructField; }
}  // namespace QuarnEngine::UI

// The strings are the names seen by managed code and are given separately from the C++
// enumerators. Renaming an enumerator in C++ leaves the managed name as it is unless the string is
// changed too.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::FieldContentKind)
{
    typedef QuarnEngine::UI::FieldContentKind K;
    builder.Name("QuarnEngine.UI", "FieldContentKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("AnyText", K::AnyText).Value("AutoCorrectedText", K::AutoCorrectedText).Value("WholeNumber", K::WholeNumber);
    builder.Value("DecimalNumber", K::DecimalNumber).Value("LettersAndDigits", K::LettersAndDigits).Value("PersonName", K::PersonName);
    builder.Value("EmailAddress", K::EmailAddress).Value("Password", K::Password).Value("NumericPin", K::NumericPin);
    builder.Value("Custom", K::Custom);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::FieldLineMode)
{
    typedef QuarnEngine::UI::FieldLineMode K;
    builder.Name("QuarnEngine.UI", "FieldLineMode").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("OneLine", K::OneLine).Value("MultiLineReturnSubmits", K::MultiLineReturnSubmits);
    builder.Value("MultiLineReturnBreaks", K::MultiLineReturnBreaks);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::FieldInputKind)
{
    typedef QuarnEngine::UI::FieldInputKind K;
    builder.Name("QuarnEngine.UI", "FieldInputKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("PlainInput", K::PlainInput).Value("AutoCorrectInput", K::AutoCorrectInput).Value("MaskedInput", K::MaskedInput);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CharacterFilterKind)
{
    typedef QuarnEngine::UI::CharacterFilterKind K;
    builder.Name("QuarnEngine.UI", "CharacterFilterKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("NoFilter", K::NoFilter).Value("IntegerFilter", K::IntegerFilter).Value("DecimalFilter", K::DecimalFilter);
    builder.Value("AlphanumericFilter", K::AlphanumericFilter).Value("NameFilter", K::NameFilter).Value("EmailFilter", K::EmailFilter);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::KeyResult)
{
    typedef QuarnEngine::UI::KeyResult K;
    builder.Name("QuarnEngine.UI", "KeyResult").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("KeepEditing", K::KeepEditing).Value("EndEditing", K::EndEditing);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::ValidateInputCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine.UI", "ValidateInputCallback");
}

// The event type is serializable, and its base carries the argument as a managed object;
// InputField invokes it with the current text.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::InputFieldTextEvent)
{
    builder.Name("QuarnEngine.UI", "InputFieldTextEvent").Base<QuarnEngine::Events::SerializedEventOf<ManagedObject*>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&QuarnEngine::UI::InputFieldTextEvent::ConstructEvent);
}

// Describes the field to the runtime: method table, constructor, statics, data fields, methods and
// the interfaces that receive events. Fields marked Stored are saved with scene data, and a former
// name lets data saved under that name still load. Renaming a stored field therefore calls for a
// further former name.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::InputField)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::InputField F;
    typedef ui::InputFieldVTable V;
    typedef QuarnEngine::Serialization::FormerlySerializedAsAttribute FormerName;
    typedef QuarnEngine::SerializeField Stored;
    builder.Name("QuarnEngine.UI", "InputField").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Input Field", 31);
    builder.VTable(&ui::kInputFieldTable);
    builder.Constructor(ui::InputFieldConstructor());
    builder.Statics<F::Statics>();
    builder.StaticConstructor(&F::InitStatics);
    builder.StaticField("s_WordSeparators", &F::Statics::s_WordSeparators);
    // Not marked Stored, since the keyboard belongs to a running session.
    builder.Field("m_Keyboard", &F::m_Keyboard);
    builder.Field("m_TextLabel", &F::m_TextLabel).Attribute<Stored>().Attribute<FormerName>("text");
    builder.Field("m_PlaceholderGraphic", &F::m_PlaceholderGraphic).Attribute<Stored>();
    builder.Field("m_ContentKind", &F::m_ContentKind).Attribute<Stored>();
    builder.Field("m_InputKind", &F::m_InputKind).Attribute<Stored>().Attribute<FormerName>("inputType");
    builder.Field("m_MaskChar", &F::m_MaskChar).Attribute<Stored>().Attribute<FormerName>("asteriskChar");
    builder.Field("m_KeyboardKind", &F::m_KeyboardKind).Attribute<Stored>().Attribute<FormerName>("keyboardType");
    builder.Field("m_LineMode", &F::m_LineMode).Attribute<Stored>();
    builder.Field("m_HideMobileInput", &F::m_HideMobileInput).Attribute<Stored>().Attribute<FormerName>("hideMobileInput");
    builder.Field("m_CharacterFilter", &F::m_CharacterFilter).Attribute<Stored>().Attribute<FormerName>("validation");
    builder.Field("m_CharacterLimit", &F::m_CharacterLimit).Attribute<Stored>().Attribute<FormerName>("characterLimit");
    // Data saved under any of these three former names is read into the one event.
    builder.Field("m_OnEditEnd", &F::m_OnEditEnd)
        .Attribute<Stored>()
        .Attribute<FormerName>("m_EndEdit")
        .Attribute<FormerName>("m_OnSubmit")
        .Attribute<FormerName>("onSubmit");
    builder.Field("m_OnValueChanged", &F::m_OnValueChanged)
        .Attribute<Stored>()
        .Attribute<FormerName>("onValueChange")
        .Attribute<FormerName>("m_OnValueChange");
    // The callback carries no Stored mark, so code has to set it, while the two events above it
    // can be saved with the scene.
    builder.Field("m_OnValidateInput", &F::m_OnValidateInput).Attribute<FormerName>("onValidateInput");
    builder.Field("m_CaretColor", &F::m_CaretColor).Attribute<Stored>();
    builder.Field("m_UseCustomCaretColor", &F::m_UseCustomCaretColor).Attribute<Stored>();
    builder.Field("m_SelectionColor", &F::m_SelectionColor).Attribute<Stored>().Attribute<FormerName>("selectionColor");
    builder.Field("m_Text", &F::m_Text).Attribute<Stored>().Attribute<FormerName>("mValue");
    // The range is for the inspector; SetCaretBlinkRate does not clamp. The lower bound of 0 gives
    // a caret that does not blink.
    builder.Field("m_CaretBlinkRate", &F::m_CaretBlinkRate).Attribute<Stored>().Attribute<QuarnEngine::InspectorRangeAttribute>(0.0f, 4.0f);
    builder.Field("m_CaretWidth", &F::m_CaretWidth).Attribute<Stored>().Attribute<QuarnEngine::InspectorRangeAttribute>(1.0f, 5.0f);
    builder.Field("m_ReadOnly", &F::m_ReadOnly).Attribute<Stored>();
    // The fields from here on are session and drawing state and carry no Stored mark; text, limits
    // and colours above do.
    builder.Field("m_SelectionAnchor", &F::m_SelectionAnchor).Field("m_SelectionFocus", &F::m_SelectionFocus);
    builder.Field("m_CaretRect", &F::m_CaretRect).Field("m_CaretQuad", &F::m_CaretQuad);
    builder.Field("m_MeasureGenerator", &F::m_MeasureGenerator).Field("m_CaretRenderer", &F::m_CaretRenderer);
    builder.Field("m_LabelUpdateGuard", &F::m_LabelUpdateGuard).Field("m_CaretMesh", &F::m_CaretMesh);
    builder.Field("m_HasFocus", &F::m_HasFocus).Field("m_ActivatePending", &F::m_ActivatePending);
    builder.Field("m_Dragging", &F::m_Dragging).Field("m_DragOutside", &F::m_DragOutside).Field("m_CaretShown", &F::m_CaretShown);
    builder.Field("m_BlinkRoutine", &F::m_BlinkRoutine).Field("m_BlinkStart", &F::m_BlinkStart);
    builder.Field("m_VisibleStart", &F::m_VisibleStart).Field("m_VisibleEnd", &F::m_VisibleEnd);
    builder.Field("m_DragRoutine", &F::m_DragRoutine).Field("m_TextBeforeEdit", &F::m_TextBeforeEdit);
    builder.Field("m_Cancelled", &F::m_Cancelled).Field("m_FocusTransitionDone", &F::m_FocusTransitionDone);
    builder.Field("m_EventBuffer", &F::m_EventBuffer);
    builder.Field("m_LabelCaretListener", &F::m_LabelCaretListener).Field("m_LabelTextListener", &F::m_LabelTextListener);
    builder.Method("GetText", &F::GetText).Method("SetText", &F::SetText);
    builder.Method("GetTextLabel", &F::GetTextLabel).Method("SetTextLabel", &F::SetTextLabel);
    builder.Method("GetPlaceholderGraphic", &F::GetPlaceholderGraphic).Method("SetPlaceholderGraphic", &F::SetPlaceholderGraphic);
    builder.Method("GetContentKind", &F::GetContentKind).Method("SetContentKind", &F::SetContentKind);
    builder.Method("GetLineMode", &F::GetLineMode).Method("SetLineMode", &F::SetLineMode);
    builder.Method("GetInputKind", &F::GetInputKind).Method("SetInputKind", &F::SetInputKind);
    builder.Method("GetKeyboardKind", &F::GetKeyboardKind).Method("SetKeyboardKind", &F::SetKeyboardKind);
    builder.Method("GetCharacterFilter", &F::GetCharacterFilter).Method("SetCharacterFilter", &F::SetCharacterFilter);
    builder.Method("GetMaskChar", &F::GetMaskChar).Method("SetMaskChar", &F::SetMaskChar);
    builder.Method("GetCharacterLimit", &F::GetCharacterLimit).Method("SetCharacterLimit", &F::SetCharacterLimit);
    builder.Method("GetCaretBlinkRate", &F::GetCaretBlinkRate).Method("SetCaretBlinkRate", &F::SetCaretBlinkRate);
    builder.Method("GetCaretWidth", &F::GetCaretWidth).Method("SetCaretWidth", &F::SetCaretWidth);
    builder.Method("GetCaretColor", &F::GetCaretColor).Method("SetCaretColor", &F::SetCaretColor);
    builder.Method("GetUseCustomCaretColor", &F::GetUseCustomCaretColor).Method("SetUseCustomCaretColor", &F::SetUseCustomCaretColor);
    builder.Method("GetSelectionColor", &F::GetSelectionColor).Method("SetSelectionColor", &F::SetSelectionColor);
    builder.Method("GetHideMobileInput", &F::GetHideMobileInput).Method("SetHideMobileInput", &F::SetHideMobileInput);
    builder.Method("GetOnEditEnd", &F::GetOnEditEnd).Method("SetOnEditEnd", &F::SetOnEditEnd);
    builder.Method("GetOnValueChanged", &F::GetOnValueChanged).Method("SetOnValueChanged", &F::SetOnValueChanged);
    // The old accessor names remain callable and are marked obsolete with a message that names the
    // new one.
    builder.Method("GetOnValueChange", &F::GetOnValueChange)
        .Attribute<System::ObsoleteAttribute>("onValueChange has been renamed to onValueChanged");
    builder.Method("SetOnValueChange", &F::SetOnValueChange)
        .Attribute<System::ObsoleteAttribute>("onValueChange has been renamed to onValueChanged");
    builder.Method("GetOnValidateInput", &F::GetOnValidateInput).Method("SetOnValidateInput", &F::SetOnValidateInput);
    builder.Method("GetReadOnly", &F::GetReadOnly).Method("SetReadOnly", &F::SetReadOnly);
    builder.Method("ScreenPointToLabelLocal", &F::ScreenPointToLabelLocal, kMethodAttrFamily)
        .Attribute<System::ObsoleteAttribute>(
            "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.");
    builder.Method("IsFocused", &F::IsFocused).Method("WasCancelled", &F::WasCancelled).Method("IsMultiLine", &F::IsMultiLine);
    builder.Method("GetCaretPosition", &F::GetCaretPosition).Method("SetCaretPosition", &F::SetCaretPosition);
    builder.Method("GetSelectionAnchor", &F::GetSelectionAnchor).Method("SetSelectionAnchor", &F::SetSelectionAnchor);
    builder.Method("GetSelectionFocus", &F::GetSelectionFocus).Method("SetSelectionFocus", &F::SetSelectionFocus);
    builder.Method("BeginEditing", &F::BeginEditing).Method("EndEditing", &F::EndEditing, kMethodAttrFamily);
    builder.Method("BeginEditingNow", &F::BeginEditingNow, kMethodAttrPrivate);
    builder.Method("OnGainFocus", &F::OnGainFocus, kMethodAttrFamily).Method("SelectAllText", &F::SelectAllText, kMethodAttrFamily);
    builder.Method("MoveToEnd", &F::MoveToEnd).Method("MoveToStart", &F::MoveToStart);
    builder.Method("RefreshLabelNow", &F::RefreshLabelNow).Method("RebuildLabel", &F::RebuildLabel, kMethodAttrFamily);
    builder.Method("RequestCaretRebuild", &F::RequestCaretRebuild, kMethodAttrPrivate);
    builder.Method("ProcessKeyEvent", &F::ProcessKeyEvent).Method("HandleKey", &F::HandleKey, kMethodAttrFamily);
    builder.Method("InsertCharacter", &F::InsertCharacter, kMethodAttrPrivate);
    builder.Method("IsInsertableChar", &F::IsInsertableChar, kMethodAttrFamily);
    builder.Method("ApplyContentKind", &F::ApplyContentKind, kMethodAttrPrivate);
    builder.Method("FilterCharacter", &F::FilterCharacter, kMethodAttrFamily);
    builder.Method("LateUpdate", &F::LateUpdate, kMethodAttrFamily);
    // Virtual members are described by their slot and not by a function, so a call reaches
    // whatever the object's own table holds.
    builder.Virtual("HandlePointerClick", &V::HandlePointerClick).Virtual("HandleSubmit", &V::HandleSubmit);
    builder.Virtual("HandleUpdateSelected", &V::HandleUpdateSelected);
    builder.Virtual("AppendString", &V::AppendString, kMethodAttrFamily).Virtual("AppendCharacter", &V::AppendCharacter, kMethodAttrFamily);
    // Each receiver interface is tied to its table of callbacks, and these lead back into the
    // field's handlers.
    ui::ImplementReceiver<ui::UIEventKind::PointerClick>(builder, ui::InputFieldClickTable());
    ui::ImplementReceiver<ui::UIEventKind::Submit>(builder, ui::InputFieldSubmitTable());
    ui::ImplementReceiver<ui::UIEventKind::SelectedUpdate>(builder, ui::InputFieldUpdateTable());
    ui::ImplementReceiver<ui::UIEventKind::DragBegin>(builder, ui::InputFieldBeginDragTable());
    ui::ImplementReceiver<ui::UIEventKind::Drag>(builder, ui::InputFieldDragTable());
    ui::ImplementReceiver<ui::UIEventKind::DragEnd>(builder, ui::InputFieldEndDragTable());
    builder.Implements<ui::IRebuildableElement>(ui::InputFieldElementTable());
}

namespace QuarnEngine::UI
{
namespace
{
// MoveNext is the one slot filled in; the rest of the table stays zero.
const mr::IteratorVTable kCaretBlinkTable = [] {
    mr::IteratorVTable table = {};
    table.MoveNext = &CaretBlinkRoutine::Step;
    return table;
}();
}  // namespace
const mr::IteratorVTable* CaretBlinkRoutineTable()
{
    return &kCaretBlinkTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CaretBlinkRoutine)
{
    typedef QuarnEngine::UI::CaretBlinkRoutine R;
    builder.Name("QuarnEngine.UI", "<CaretBlink>c__Iterator0").Base<mr::Iterator>();
    builder.VTable(QuarnEngine::UI::CaretBlinkRoutineTable());
    // The routine's data are fields of the object, not locals of Step, because Step returns
    // between two resumptions.
    builder.Field("owner", &R::owner).Field("period", &R::period).Field("phase", &R::phase);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

namespace QuarnEngine::UI
{
namespace
{
const mr::IteratorVTable kDragRepeatTable = [] {
    mr::IteratorVTable table = {};
    table.MoveNext = &DragRepeatRoutine::Step;
    return table;
}();
}  // namespace
// Gives the type description below the address of the table, as its counterpart does for the blink
// routine.
const mr::IteratorVTable* DragRepeatRoutineTable()
{
    return &kDragRepeatTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DragRepeatRoutine)
{
    typedef QuarnEngine::UI::DragRepeatRoutine R;
    builder.Name("QuarnEngine.UI", "<DragRepeat>c__Iterator1").Base<mr::Iterator>();
    builder.VTable(QuarnEngine::UI::DragRepeatRoutineTable());
    // The record and the wait object are described as fields too, since the routine holds on to
    // them from one step to the next.
    builder.Field("record", &R::record).Field("owner", &R::owner).Field("delay", &R::delay).Field("wait", &R::wait);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}
