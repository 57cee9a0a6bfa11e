// The input field on code-built canvases: the text setter (limit, filters,
// validation callbacks, line breaks), the character filters and content
// kinds, in-place editing from queued GUI key events (on a platform without
// an on-screen keyboard, reported for the test), and the on-screen keyboard
// loop over real frames with the user's side scripted on the headless
// host's keyboard stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Player/Services/GUIEventManager.h"
#include "Runtime/ScriptingAPI/ApplicationBindings.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "UI/Controls/InputField.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::CharacterFilterKind;
using qe::UI::FieldContentKind;
using qe::UI::FieldInputKind;
using qe::UI::FieldLineMode;
using qe::UI::InputField;
using qe::UI::KeyResult;

namespace
{
// The comma expression runs the registration while the program's statics are initialised and
// yields true, which SetUp asserts before it starts the player.
const bool s_FieldDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// A platform without an on-screen keyboard (control is the word key) and
// the device's.
constexpr int32_t kDesktopPlatform = 2;
constexpr int32_t kDevicePlatform = 8;

// One journal serves the whole process, because the listeners are plain functions with no state of
// their own. SetUp empties it, and Take empties it again between checks.
std::vector<std::string>& FieldJournal()
{
    static std::vector<std::string> lines;
    return lines;
}
// The event passes its argument as a ManagedObject, so the listener casts it back to the string it
// is. The prefix tells value events from end events when both land in the one journal.
void RecordValue(InputField*, ManagedObject* text)
{
    FieldJournal().push_back("value:" + mr::StringToUtf8(static_cast<ManagedString*>(text)));
}
void RecordEnd(InputField*, ManagedObject* text)
{
    FieldJournal().push_back("end:" + mr::StringToUtf8(static_cast<ManagedString*>(text)));
}
typedef std::vector<std::string> Lines;

// Upper-cases letters and rejects 'x'.
char16_t ShoutingValidator(InputField*, ManagedString*, int32_t, char16_t c)
{
    // Returning 0 tells the field to drop the character, the same convention the built-in filters
    // follow.
    if (c == u'x')
        return 0;
    // The two ASCII cases lie 32 apart: 'a' is 97 and 'A' is 65. Characters outside 'a' to 'z'
    // come back unchanged.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

std::string Utf8(ManagedString* text)
{
    return mr::StringToUtf8(text);
}

// A key code of 0 with a character stands for plain typing, and a key code with character 0 for a
// key that types nothing. The modifiers are bits that may be combined, as in shift with control.
InputEventRecord KeyEvent(int keyCode, char16_t character, int modifiers = 0)
{
    InputEventRecord record;
    record.type = InputEventRecord::kKeyDown;
    record.keyCode = static_cast<uint16_t>(keyCode);
    record.character = character;
    record.modifiers = modifiers;
    return record;
}

// Gives each test its own scene and fonts and returns the process-wide state to a known start: the
// shell's keyboard, the GUI event queue, the reported platform, the copy buffer and the journal. A
// test builds fields with MakeField, focuses them with Focus, sends keys through Keys and reads
// the raised events with Take.
class UI_InputField : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_FieldDoublesAdded);
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        // The keyboard and the event queue outlive a scene, so what an earlier test left in them
        // would otherwise reach the first field of this one.
        ShellGetKeyboard().Reset();
        GetGUIEventManager().Clear();
        // Tests start on the platform where fields are edited in place; those about the on-screen
        // keyboard switch to kDevicePlatform themselves.
        ApplicationSetReportedPlatformForTests(kDesktopPlatform);
        scene = std::make_unique<uitest::ControlScene>();
        FieldJournal().clear();
        qe::GUIUtility::set_systemCopyBuffer(mr::StringFromUtf8(""));
    }
    void TearDown() override
    {
        // The scene goes first because its labels use faces that came from fonts. Left to the
        // destructor the order would be the reverse, as fonts is declared after scene.
        scene.reset();
        fonts.reset();
        // The reported platform is process-wide, so it must not stay at the test's value for
        // whatever runs next.
        ApplicationSetReportedPlatformForTests(-1);
        GetGUIEventManager().Clear();
        ShellGetKeyboard().Reset();
    }

    // A field with a label in the built-in font's face, its events recorded.
    InputField* MakeField(const char* text = "")
    {
        InputField* field = scene->Make<InputField>("Field", Vector2(160.0f, 240.0f), Vector2(200.0f, 30.0f));
        qe::GameObject* labelObject = scene->world->MakeObject("Label", field->get_gameObject());
        // Two lines high: a multi-line text of two lines is shown whole.
        labelObject->AddComponent<qe::RectTransform>()->set_sizeDelta(Vector2(200.0f, 40.0f));
        labelObject->AddComponent<qe::CanvasRenderer>();
        // The member follows the latest field: after a second MakeField, label no longer refers to
        // the first field's text.
        label = labelObject->AddComponent<qe::UI::Text>();
        label->SetFont(fonts->Dynamic(16));
        field->SetTextLabel(label);
        // The starting text is set before the listeners are added, so it never shows up in the
        // journal.
        field->SetText(mr::StringFromUtf8(text));
        field->GetOnValueChanged()->AddListener(
            mr::DelegateFromFunction<qe::Events::EventActionOf<ManagedObject*>>(field, &RecordValue));
        field->GetOnEditEnd()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<ManagedObject*>>(field, &RecordEnd));
        return field;
    }
    // Selects the field and runs the frame whose late update activates it.
    void Focus(InputField* field)
    {
        // Selecting the field merely requests activation; without the frame that follows,
        // IsFocused would still be false. A failed ASSERT here leaves this helper and not the
        // calling test, which goes on with an unfocused field.
        scene->system->SetSelectedObject(field->get_gameObject());
        scene->world->Frames(1);
        ASSERT_TRUE(field->IsFocused().IsTrue());
    }
    // Queues the events and hands them to the field as the event system's
    // selected-update does.
    void Keys(InputField* field, std::initializer_list<InputEventRecord> events)
    {
        // All events are queued before the field is called once, so a batch also shows what
        // happens to events that follow one which ends the edit.
        for (const InputEventRecord& event : events)
            GetGUIEventManager().QueueEvent(event);
        field->FieldTable()->HandleUpdateSelected(field, qe::UI::EventRecordBase::New(scene->system));
    }
    // Returns the events since the previous call and clears them. Tests also call it just to
    // discard the events of their own preparation.
    Lines Take()
    {
        Lines lines = FieldJournal();
        FieldJournal().clear();
        return lines;
    }

    std::unique_ptr<uitest::ControlScene> scene;
    // Created together with the fixture object, so it already exists when SetUp builds the scene.
    std::unique_ptr<uitest::TestFonts> fonts = std::make_unique<uitest::TestFonts>();
    qe::UI::Text* label = nullptr;
};
}  // namespace

// Each case sets one value on a new field and expects the stored text, exactly one value event
// carrying that text, and a label showing the same.
TEST_F(UI_InputField, SetTextChecksLimitsFiltersCallbacksAndLineBreaks)
{
    struct Case
    {
        const char* name;
        FieldLineMode lineMode;
        CharacterFilterKind filter;
        int32_t limit;
        bool validator;
        const char* value;
        const char* expected;
    };
    // Two rows pin the order of the steps. With limit 3, "x12345" gives "12", because the rejected
    // 'x' uses up one of the three places. With limit 2, "\na\nb" gives "AB": the breaks are
    // removed before counting, otherwise the first one would take a place and leave "A".
    const Case cases[] = {
        {"plain", FieldLineMode::OneLine, CharacterFilterKind::NoFilter, 0, false, "Hello", "Hello"},
        {"one line drops breaks", FieldLineMode::OneLine, CharacterFilterKind::NoFilter, 0, false, "a\r\nb\nc\r", "abc"},
        {"multi-line keeps them", FieldLineMode::MultiLineReturnBreaks, CharacterFilterKind::NoFilter, 0, false, "a\r\nb", "a\r\nb"},
        {"limit cuts", FieldLineMode::OneLine, CharacterFilterKind::NoFilter, 3, false, "abcdef", "abc"},
        {"limit counts rejected characters", FieldLineMode::OneLine, CharacterFilterKind::IntegerFilter, 3, false, "x12345", "12"},
        {"integer filter", FieldLineMode::OneLine, CharacterFilterKind::IntegerFilter, 0, false, "-12-3.4", "-1234"},
        {"decimal filter", FieldLineMode::OneLine, CharacterFilterKind::DecimalFilter, 0, false, "1.5.2", "1.52"},
        {"callback replaces the filter", FieldLineMode::OneLine, CharacterFilterKind::IntegerFilter, 0, true, "axb1", "AB1"},
        {"breaks go before the checks", FieldLineMode::OneLine, CharacterFilterKind::NoFilter, 2, true, "\na\nb", "AB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InputField* field = MakeField();
        // Line mode and filter are written straight into the fields, so the setters' handling of
        // the content kind plays no part in the result.
        field->m_LineMode = c.lineMode;
        field->m_CharacterFilter = c.filter;
        field->SetCharacterLimit(c.limit);
        if (c.validator)
            field->SetOnValidateInput(mr::DelegateFromFunction<qe::UI::ValidateInputCallback>(field, &ShoutingValidator));
        // Discards anything raised while the field was being configured, so the next check sees
        // the events of the set alone.
        Take();
        field->SetText(mr::StringFromUtf8(c.value));
        EXPECT_EQ(Utf8(field->GetText()), c.expected);
        EXPECT_EQ(Take(), Lines{std::string("value:") + c.expected});
        EXPECT_EQ(Utf8(label->GetText()), c.expected) << "the label shows the text";
        // The same text again: no event.
        field->SetText(mr::StringFromUtf8(c.expected));
        // The second string is a new object with equal characters, so this also shows that the
        // setter compares contents and not pointers.
        EXPECT_EQ(Take(), Lines{});
        scene->world->DestroyNow(field->get_gameObject());
    }
}

TEST_F(UI_InputField, SetTextPullsTheSelectionBackAndReadsNullAndStoredLimitsSafely)
{
    InputField* field = MakeField("abcdef");
    field->SetSelectionAnchor(6);
    field->SetSelectionFocus(4);
    field->SetText(mr::StringFromUtf8("abc"));
    // Both indices, 6 and 4, lie beyond the new length of 3 and are pulled back to it, leaving an
    // empty selection at the end.
    EXPECT_EQ(field->GetSelectionAnchor(), 3);
    EXPECT_EQ(field->GetSelectionFocus(), 3);
    field->SetSelectionAnchor(1);
    field->SetSelectionFocus(3);
    field->SetText(mr::StringFromUtf8("ab"));
    // Only an index that no longer fits moves: with "ab" the anchor stays at 1 while the focus
    // goes from 3 to 2.
    EXPECT_EQ(field->GetSelectionAnchor(), 1);
    EXPECT_EQ(field->GetSelectionFocus(), 2);
    // Setters clamp the indices into the text.
    field->SetSelectionAnchor(-4);
    field->SetSelectionFocus(40);
    EXPECT_EQ(field->GetSelectionAnchor(), 0);
    EXPECT_EQ(field->GetSelectionFocus(), 2);
    Take();
    // Null is stored as an empty text. Since the field held "ab", that is a real change and raises
    // the value event.
    field->SetText(nullptr);
    EXPECT_EQ(Utf8(field->GetText()), "");
    EXPECT_EQ(Take(), Lines{"value:"});

    // The setter stores at least 0; a negative limit read from scene data
    // counts as no limit.
    field->SetCharacterLimit(-3);
    EXPECT_EQ(field->m_CharacterLimit, 0);
    // Writing the field bypasses the clamp in the setter, as data loaded into it would; the getter
    // then has to turn -5 into 0, and the nine-character text below is kept whole.
    field->m_CharacterLimit = -5;
    EXPECT_EQ(field->GetCharacterLimit(), 0);
    field->SetText(mr::StringFromUtf8("long text"));
    EXPECT_EQ(Utf8(field->GetText()), "long text");
    // Masked input shows the mask character in the label only.
    field->m_InputKind = FieldInputKind::MaskedInput;
    // The input kind above was written directly, so this setter is what brings the label up to
    // date: nine characters become nine '#', while GetText still returns the real text.
    field->SetMaskChar(u'#');
    EXPECT_EQ(Utf8(label->GetText()), "#########");
    EXPECT_EQ(Utf8(field->GetText()), "long text");
    // The obsolete alias reaches the same event.
    EXPECT_EQ(field->GetOnValueChange(), field->GetOnValueChanged());
}

// Calls FilterCharacter directly, one character a row, with a text and position that need not be
// reachable by typing. An expected 0 means rejected; a different character means replaced.
TEST_F(UI_InputField, FiltersAcceptChangeOrRejectCharactersByTheirRules)
{
    struct Case
    {
        CharacterFilterKind filter;
        const char* text;
        int32_t pos;
        // Kept apart from pos because the number filters also look at the selection. The loop
        // writes this value to both anchor and focus.
        int32_t anchor;
        char16_t ch;
        char16_t expected;
    };
    const CharacterFilterKind I = CharacterFilterKind::IntegerFilter, D = CharacterFilterKind::DecimalFilter,
                              A = CharacterFilterKind::AlphanumericFilter, N = CharacterFilterKind::NameFilter,
                              E = CharacterFilterKind::EmailFilter;
    // The name and e-mail rows depend on the neighbours of pos. In "ab" at 1 they are 'a' and 'b',
    // so a dot is accepted; in "a.b" at 2 prev is the dot at index 1, so another is refused.
    const Case cases[] = {
        {CharacterFilterKind::NoFilter, "", 0, 0, u'%', u'%'},
        {I, "12", 2, 2, u'3', u'3'},
        {I, "-12", 0, 3, u'5', 0},     // before a minus: nothing, digits included
        {I, "123", 3, 3, u'-', 0},     // a minus at the end...
        {I, "123", 3, 0, u'-', u'-'},  // ...only while the anchor (or focus) is 0
        {I, "", 0, 0, u'-', u'-'},
        {I, "12", 2, 2, u'.', 0},
        {I, "12", 2, 2, u'a', 0},
        {D, "1", 1, 1, u'.', u'.'},
        {D, "1.5", 3, 3, u'.', 0},
        {A, "", 0, 0, u'Q', u'Q'},
        {A, "", 0, 0, u'7', u'7'},
        {A, "", 0, 0, u'_', 0},
        {A, "", 0, 0, u'\u00e9', 0},
        {N, "", 0, 0, u'j', u'J'},            // after the empty text's space: upper case
        {N, "Ann ", 4, 4, u'b', u'B'},        // after a space
        {N, "An", 2, 2, u'N', u'n'},          // upper case after a letter goes lower
        {N, "An", 2, 2, u'n', u'n'},
        {N, "O'", 2, 2, u'B', u'B'},          // upper case after an apostrophe stays
        {N, "Ann ", 4, 4, u' ', 0},           // a space right after a space
        {N, "Ann", 3, 3, u' ', u' '},
        {N, "O'Neil", 6, 6, u'\'', 0},        // a second apostrophe anywhere
        {N, "Ann", 3, 3, u'\'', u'\''},
        {N, "Ann", 3, 3, u'3', 0},
        {N, "", 0, 0, u'\u00e9', u'\u00c9'},  // letters of any script
        {N, "Ab", 1, 1, u'\u0416', u'\u0436'},
        // Mid-text: the neighbours are the characters either side of the caret.
        {N, "Anna Bell", 4, 4, u'x', u'x'},   // after 'a', before ' '
        {N, "Anna Bell", 5, 5, u'x', u'X'},   // after ' ', before 'B'
        {N, "Anna Bell", 4, 4, u' ', 0},      // before the space
        {N, "AnnaBell", 4, 4, u' ', u' '},
        {N, "Ann Bell", 4, 4, u'\'', 0},      // right after the space
        {E, "", 0, 0, u'a', u'a'},
        {E, "a", 1, 1, u'@', u'@'},
        {E, "a@b", 3, 3, u'@', 0},
        {E, "a", 1, 1, u'+', u'+'},
        {E, "a", 1, 1, u'~', u'~'},
        {E, "a", 1, 1, u' ', 0},
        {E, "a", 1, 1, u'.', u'.'},
        {E, "a.", 2, 2, u'.', 0},
        {E, "", 0, 0, u'.', u'.'},
        {E, "ab", 1, 1, u'.', u'.'},
        {E, "a.b", 2, 2, u'.', 0},            // mid-text, before a '.'
    };
    InputField* field = MakeField();
    for (const Case& c : cases)
    {
        // The character is traced as its code number, which stays readable for the letters outside
        // ASCII.
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.pos) + ": " + std::to_string(static_cast<int>(c.ch)));
        field->m_CharacterFilter = c.filter;
        // The fields are written directly because the setters would filter the text and clamp the
        // indices, and the row's exact state would be lost.
        field->m_Text = mr::StringFromUtf8(c.text);
        field->m_SelectionAnchor = c.anchor;
        field->m_SelectionFocus = c.anchor;
        EXPECT_EQ(static_cast<int>(field->FilterCharacter(field->m_Text, c.pos, c.ch)), static_cast<int>(c.expected));
    }
    // A disabled field lets everything through.
    field->m_CharacterFilter = I;
    field->set_enabled(::Bool::From(false));
    // The integer filter would refuse this twice over, as 'z' is no digit and stands before a
    // minus. It passes because the enabled check comes first.
    EXPECT_EQ(static_cast<int>(field->FilterCharacter(mr::StringFromUtf8("-1"), 0, u'z')), static_cast<int>(u'z'));
}

// The first part applies each preset over settings that disagree with it; the second changes one
// setting at a time and watches whether the kind survives.
TEST_F(UI_InputField, ContentKindsPresetTheirSettingsAndALowerChangeMakesTheKindCustom)
{
    struct Case
    {
        FieldContentKind kind;
        FieldLineMode lineMode;
        FieldInputKind inputKind;
        int32_t keyboard;
        CharacterFilterKind filter;
    };
    // Marks the rows whose kind does not touch the line mode: the multi-line start value must
    // still be there afterwards.
    const FieldLineMode kept = FieldLineMode::MultiLineReturnBreaks;
    const Case cases[] = {
        {FieldContentKind::AnyText, kept, FieldInputKind::PlainInput, 0, CharacterFilterKind::NoFilter},
        {FieldContentKind::AutoCorrectedText, kept, FieldInputKind::AutoCorrectInput, 0, CharacterFilterKind::NoFilter},
        {FieldContentKind::WholeNumber, FieldLineMode::OneLine, FieldInputKind::PlainInput, 4, CharacterFilterKind::IntegerFilter},
        {FieldContentKind::DecimalNumber, FieldLineMode::OneLine, FieldInputKind::PlainInput, 2, CharacterFilterKind::DecimalFilter},
        {FieldContentKind::LettersAndDigits, FieldLineMode::OneLine, FieldInputKind::PlainInput, 1,
         CharacterFilterKind::AlphanumericFilter},
        {FieldContentKind::PersonName, FieldLineMode::OneLine, FieldInputKind::PlainInput, 0, CharacterFilterKind::NameFilter},
        {FieldContentKind::EmailAddress, FieldLineMode::OneLine, FieldInputKind::PlainInput, 7, CharacterFilterKind::EmailFilter},
        {FieldContentKind::Password, FieldLineMode::OneLine, FieldInputKind::MaskedInput, 0, CharacterFilterKind::NoFilter},
        {FieldContentKind::NumericPin, FieldLineMode::OneLine, FieldInputKind::MaskedInput, 4, CharacterFilterKind::IntegerFilter},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        InputField* field = MakeField();
        // Starting from Custom makes every row a real change of kind. No preset uses the URL
        // keyboard, so a kind that left the keyboard alone would be noticed.
        field->m_ContentKind = FieldContentKind::Custom;
        field->m_LineMode = kept;
        field->m_InputKind = FieldInputKind::AutoCorrectInput;
        field->m_KeyboardKind = qe::TouchScreenKeyboardType::URL;
        field->m_CharacterFilter = CharacterFilterKind::EmailFilter;
        field->SetContentKind(c.kind);
        EXPECT_EQ(field->GetContentKind(), c.kind) << "applying a kind never makes it custom";
        EXPECT_EQ(field->GetLineMode(), c.lineMode);
        EXPECT_EQ(field->GetInputKind(), c.inputKind);
        EXPECT_EQ(static_cast<int32_t>(field->GetKeyboardKind()), c.keyboard);
        EXPECT_EQ(field->GetCharacterFilter(), c.filter);
        scene->world->DestroyNow(field->get_gameObject());
    }

    InputField* field = MakeField();
    field->SetContentKind(FieldContentKind::WholeNumber);
    // NumberPad is what WholeNumber already set, so nothing differs and the kind stays; Default,
    // two lines on, is a true change and makes it Custom.
    field->SetKeyboardKind(qe::TouchScreenKeyboardType::NumberPad);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::WholeNumber) << "no real change";
    field->SetKeyboardKind(qe::TouchScreenKeyboardType::Default);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::Custom);
    // Becoming Custom runs no preset, so the filter and line mode that came from WholeNumber
    // remain in force.
    EXPECT_EQ(field->GetCharacterFilter(), CharacterFilterKind::IntegerFilter) << "the other settings stay";
    EXPECT_EQ(field->GetLineMode(), FieldLineMode::OneLine);
    // The line mode leaves AnyText and AutoCorrectedText alone only.
    field->SetContentKind(FieldContentKind::AnyText);
    // AnyText prescribes no line mode, so changing it contradicts nothing. DecimalNumber does
    // prescribe one line, and the same change there makes the kind Custom.
    field->SetLineMode(FieldLineMode::MultiLineReturnSubmits);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::AnyText);
    field->SetContentKind(FieldContentKind::DecimalNumber);
    field->SetLineMode(FieldLineMode::MultiLineReturnSubmits);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::Custom);
    field->SetContentKind(FieldContentKind::PersonName);
    field->SetInputKind(FieldInputKind::MaskedInput);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::Custom);
    field->SetContentKind(FieldContentKind::Password);
    field->SetCharacterFilter(CharacterFilterKind::AlphanumericFilter);
    EXPECT_EQ(field->GetContentKind(), FieldContentKind::Custom);
}

// Runs one field through a chain of single keys, then through copy, paste, cut, a select-all
// command and return. The steps build on each other's text, so inserting or reordering one changes
// what the later ones expect.
TEST_F(UI_InputField, KeysMoveTheSelectionAndEditTheTextInPlace)
{
    InputField* field = MakeField("one two");
    Focus(field);
    // In place, activation selects everything.
    EXPECT_EQ(field->GetSelectionAnchor(), 7);
    EXPECT_EQ(field->GetSelectionFocus(), 0);
    Take();

    // Modifier bits as KeyEvent takes them. On the desktop platform set by SetUp control is the
    // word and command key, so the alt step moves by one character like a plain arrow.
    constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
    struct Step
    {
        const char* name;
        int caret;  // -1: from the previous step
        InputEventRecord key;
        const char* text;
        int anchor;
        int focus;
        bool valueEvent;
    };
    // The first rows in numbers: everything is selected with anchor 7 and focus 0, and right
    // collapses to the larger end, 7. Word left goes to 4, the start of "two"; shift+right moves
    // the focus alone to 5; a plain right then collapses to 5 without stepping on to 6.
    const Step steps[] = {
        {"right collapses to the right end", -1, KeyEvent(275, 0), "one two", 7, 7, false},
        {"word left", -1, KeyEvent(276, 0, kCtrl), "one two", 4, 4, false},
        {"shift right moves the focus only", -1, KeyEvent(275, 0, kShift), "one two", 4, 5, false},
        {"right collapses without moving on", -1, KeyEvent(275, 0), "one two", 5, 5, false},
        {"word right from the first word lands after the space", 1, KeyEvent(275, 0, kCtrl), "one two", 4, 4, false},
        {"word right from the last word lands at the end", 5, KeyEvent(275, 0, kCtrl), "one two", 7, 7, false},
        {"word left from 1 lands at 0", 1, KeyEvent(276, 0, kCtrl), "one two", 0, 0, false},
        {"alt is no word key", 1, KeyEvent(276, 0, kAlt), "one two", 0, 0, false},
        {"end", 2, KeyEvent(279, 0), "one two", 7, 7, false},
        {"shift home", -1, KeyEvent(278, 0, kShift), "one two", 7, 0, false},
        {"up in one line goes to 0", 3, KeyEvent(273, 0), "one two", 0, 0, false},
        {"down in one line goes to the end", 3, KeyEvent(274, 0), "one two", 7, 7, false},
        {"backspace at 0 is silent", 0, KeyEvent(8, 0), "one two", 0, 0, false},
        {"backspace", 7, KeyEvent(8, 0), "one tw", 6, 6, true},
        {"delete", 0, KeyEvent(127, 0), "ne tw", 0, 0, true},
        {"delete at the end is silent", 5, KeyEvent(127, 0), "ne tw", 5, 5, false},
        {"typing inserts at the caret", 2, KeyEvent(0, u'X'), "neX tw", 3, 3, true},
        {"a tab is ignored in one line", -1, KeyEvent(0, u'\t'), "neX tw", 3, 3, false},
        {"command-only a selects all", -1, KeyEvent(97, u'a', kCtrl), "neX tw", 6, 0, false},
        {"typing replaces the selection", -1, KeyEvent(0, u'Q'), "Q", 1, 1, true},
        {"a without the command key is a character", -1, KeyEvent(97, u'a'), "Qa", 2, 2, true},
        {"control+shift+c falls through to the character", -1, KeyEvent(99, u'c', kCtrl | kShift), "Qac", 3, 3, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // SetCaretPosition moves anchor and focus together, so a step with its own caret starts
        // without a selection. A step marked -1 inherits the selection left by the one before.
        if (step.caret >= 0)
            field->SetCaretPosition(step.caret);
        // One key per call, so text, selection and events can be traced to that key alone.
        Keys(field, {step.key});
        EXPECT_EQ(Utf8(field->GetText()), step.text);
        EXPECT_EQ(field->GetSelectionAnchor(), step.anchor);
        EXPECT_EQ(field->GetSelectionFocus(), step.focus);
        // Typing over a selection counts as one change: 'Q' replacing all of "neX tw" raises one
        // event, not one for the deletion and another for the insertion.
        EXPECT_EQ(Take().size(), step.valueEvent ? 1u : 0u);
        EXPECT_TRUE(field->IsFocused().IsTrue());
    }
    EXPECT_EQ(Utf8(label->GetText()), "Qac");

    // Copy, paste and cut through the engine's copy buffer.
    field->SetSelectionAnchor(0);
    field->SetSelectionFocus(2);
    // Copies the characters from 0 up to but not including 2, so "Qa" out of "Qac".
    Keys(field, {KeyEvent(99, u'c', kCtrl)});
    EXPECT_EQ(Utf8(qe::GUIUtility::get_systemCopyBuffer()), "Qa");
    field->SetCaretPosition(3);
    Keys(field, {KeyEvent(118, u'v', kCtrl)});
    EXPECT_EQ(Utf8(field->GetText()), "QacQa");
    // Pasted text is inserted character by character, each raising its own value event, so
    // listeners see "QacQ" before "QacQa".
    EXPECT_EQ(Take().size(), 2u) << "one event a character";
    field->SetSelectionAnchor(1);
    field->SetSelectionFocus(3);
    // The selection 1 to 3 of "QacQa" is "ac". Cutting puts it in the copy buffer, leaves "QQa"
    // with the caret at 1 and raises a single event.
    Keys(field, {KeyEvent(120, u'x', kCtrl)});
    EXPECT_EQ(Utf8(field->GetText()), "QQa");
    EXPECT_EQ(Utf8(qe::GUIUtility::get_systemCopyBuffer()), "ac");
    EXPECT_EQ(field->GetSelectionFocus(), 1);
    EXPECT_EQ(Take(), (Lines{"value:QQa"}));
    // A select-all command selects everything; return ends a one-line edit.
    InputEventRecord command;
    command.type = InputEventRecord::kExecuteCommand;
    command.SetCommandName("SelectAll");
    // Arrives as a command event and not as a key, but must leave the same selection as control+a:
    // the anchor at the end, the focus at 0.
    Keys(field, {command});
    EXPECT_EQ(field->GetSelectionAnchor(), 3);
    EXPECT_EQ(field->GetSelectionFocus(), 0);
    // Both events are queued before the field runs. Return ends the edit, so the 'z' behind it
    // must not reach the text.
    Keys(field, {KeyEvent(13, u'\n'), KeyEvent(0, u'z')});
    EXPECT_FALSE(field->IsFocused().IsTrue());
    // No value event precedes the end event, as return in a one-line field inserts nothing.
    EXPECT_EQ(Take(), (Lines{"end:QQa"}));
    EXPECT_EQ(Utf8(field->GetText()), "QQa") << "the event after the return is left";
}

TEST_F(UI_InputField, MaskedReadOnlyFullAndCancelledFieldsKeepTheirRules)
{
    constexpr int kCtrl = 2, kCommand = 8;
    InputField* field = MakeField("secret");
    field->SetContentKind(FieldContentKind::Password);
    Focus(field);
    qe::GUIUtility::set_systemCopyBuffer(mr::StringFromUtf8("before"));
    Keys(field, {KeyEvent(99, u'c', kCtrl)});
    // The buffer held "before", so this shows that the copy does write to it, but with an empty
    // text that keeps the masked one hidden.
    EXPECT_EQ(Utf8(qe::GUIUtility::get_systemCopyBuffer()), "") << "a masked copy puts an empty text";

    // Read-only: no text change, the caret still moves, a cut still raises
    // the value event.
    field->SetContentKind(FieldContentKind::AnyText);
    field->SetReadOnly(::Bool::From(true));
    Take();
    field->SetCaretPosition(6);
    Keys(field, {KeyEvent(0, u'x'), KeyEvent(8, 0), KeyEvent(127, 0), KeyEvent(276, 0)});
    EXPECT_EQ(Utf8(field->GetText()), "secret");
    // Of the four keys only the last, left, has an effect and takes the caret from 6 to 5.
    EXPECT_EQ(field->GetSelectionFocus(), 5);
    EXPECT_EQ(Take(), Lines{});
    field->SetSelectionAnchor(0);
    // The selection runs from anchor 0 to focus 5, which puts "secre" in the buffer while the text
    // stays complete.
    Keys(field, {KeyEvent(120, u'x', kCtrl)});
    EXPECT_EQ(Utf8(field->GetText()), "secret");
    EXPECT_EQ(Utf8(qe::GUIUtility::get_systemCopyBuffer()), "secre");
    EXPECT_EQ(Take(), (Lines{"value:secret"}));
    field->SetReadOnly(::Bool::From(false));

    // Full: a typed character deletes the selection it replaces, then stops.
    field->SetCharacterLimit(6);
    field->SetSelectionAnchor(0);
    field->SetSelectionFocus(2);
    // With limit 6 and "secret" the field is full, but "se" is deleted before the limit is tested,
    // which makes room: "cret" becomes "Zcret". In the next batch 'Y' fills the sixth place and
    // 'W' is refused.
    Keys(field, {KeyEvent(0, u'Z')});
    EXPECT_EQ(Utf8(field->GetText()), "Zcret");
    Keys(field, {KeyEvent(0, u'Y'), KeyEvent(0, u'W')});
    EXPECT_EQ(Utf8(field->GetText()), "ZYcret");

    // On platforms 0 and 1 the word key is command, not control.
    ApplicationSetReportedPlatformForTests(1);
    field->SetCaretPosition(6);
    Keys(field, {KeyEvent(276, 0, kCtrl)});
    // Control does not count as the word key here, so left moves by one character from 6 to 5.
    // With command it jumps to 0, since "ZYcret" is a single word.
    EXPECT_EQ(field->GetSelectionFocus(), 5);
    Keys(field, {KeyEvent(276, 0, kCommand)});
    EXPECT_EQ(field->GetSelectionFocus(), 0);
    ApplicationSetReportedPlatformForTests(kDesktopPlatform);

    // Escape cancels: the text from the start of editing comes back and the
    // edit still ends with its event.
    Take();
    Keys(field, {KeyEvent(27, 0)});
    EXPECT_FALSE(field->IsFocused().IsTrue());
    EXPECT_TRUE(field->WasCancelled().IsTrue());
    EXPECT_EQ(Utf8(field->GetText()), "secret");
    // The text returns to what it was when Focus activated the field, undoing every edit since.
    // The restored text raises a value event before the end event.
    EXPECT_EQ(Take(), (Lines{"value:secret", "end:secret"}));

    // On a keyboard platform keys move and delete but insert nothing.
    ApplicationSetReportedPlatformForTests(kDevicePlatform);
    // Focus is set by hand because a real activation on this platform would open the on-screen
    // keyboard, and this step is about hardware keys alone.
    field->m_HasFocus = ::Bool::From(true);
    field->SetCaretPosition(6);
    Keys(field, {KeyEvent(0, u'q'), KeyEvent(8, 0), KeyEvent(276, 0)});
    // The 'q' is not inserted; backspace removes the last letter and puts the caret at 5, and left
    // moves it to 4.
    EXPECT_EQ(Utf8(field->GetText()), "secre");
    EXPECT_EQ(field->GetSelectionFocus(), 4);
    field->m_HasFocus = ::Bool::From(false);
}

TEST_F(UI_InputField, TheFrameDeliversQueuedKeysAndMultiLineModesTreatReturnByMode)
{
    InputField* field = MakeField("ab");
    // The key has to come through the event system's input module during a frame, so the module is
    // forced active here instead of being left to decide for itself.
    scene->system->get_gameObject()->GetComponent<qe::UI::StandaloneInputModule>()->forceModuleActive = ::Bool::From(true);
    Focus(field);
    field->SetCaretPosition(2);
    // Only queued, without the Keys helper, so that the frame itself has to deliver it.
    GetGUIEventManager().QueueEvent(KeyEvent(0, u'c'));
    scene->world->Frames(1);
    EXPECT_EQ(Utf8(field->GetText()), "abc") << "the event system's selected update handed the key over";

    field->SetLineMode(FieldLineMode::MultiLineReturnBreaks);
    Keys(field, {KeyEvent(13, u'\r'), KeyEvent(0, 3), KeyEvent(0, u'd')});
    // The '\r' and the character with code 3 are each stored as '\n', which gives two breaks
    // between "abc" and "d".
    EXPECT_EQ(Utf8(field->GetText()), "abc\n\nd");
    EXPECT_TRUE(field->IsFocused().IsTrue());
    field->SetLineMode(FieldLineMode::MultiLineReturnSubmits);
    Take();
    // The event carries no character, and in this mode it ends the edit without adding a break to
    // the text.
    Keys(field, {KeyEvent(271, 0)});
    EXPECT_FALSE(field->IsFocused().IsTrue());
    EXPECT_EQ(Take(), (Lines{"end:abc\n\nd"}));
}

// Follows the pending flag and the focus separately: BeginEditing only sets the flag, and the late
// update of the next frame acts on it.
TEST_F(UI_InputField, ActivationWaitsForTheLateUpdateAndNeedsALabelWithAFont)
{
    InputField* field = MakeField("abc");
    field->BeginEditing();
    EXPECT_TRUE(field->m_ActivatePending.IsTrue());
    EXPECT_FALSE(field->IsFocused().IsTrue());
    scene->world->Frames(1);
    EXPECT_TRUE(field->IsFocused().IsTrue());
    EXPECT_EQ(scene->system->get_currentSelectedObject(), field->get_gameObject()) << "activation selects the field";
    // Selecting it there asked once more; the next late update finds it
    // focused and clears that.
    scene->world->Frames(1);
    EXPECT_FALSE(field->m_ActivatePending.IsTrue());
    // Another selection ends editing with the event.
    Take();
    scene->system->SetSelectedObject(nullptr);
    // No frame runs in between: losing the selection ends the edit at once, unlike activation,
    // which waits.
    EXPECT_FALSE(field->IsFocused().IsTrue());
    EXPECT_EQ(Take(), (Lines{"end:abc"}));

    // Without a font, not interactable, or inactive: nothing.
    label->SetFont(nullptr);
    field->BeginEditing();
    // Each obstacle is tried alone, so the font and the interactable state are put back before the
    // next one is set; otherwise an earlier obstacle could hide a later one that has no effect.
    EXPECT_FALSE(field->m_ActivatePending.IsTrue());
    label->SetFont(fonts->Dynamic(16));
    field->SetInteractable(::Bool::From(false));
    field->BeginEditing();
    EXPECT_FALSE(field->m_ActivatePending.IsTrue());
    field->SetInteractable(::Bool::From(true));
    field->set_enabled(::Bool::From(false));
    field->BeginEditing();
    EXPECT_FALSE(field->m_ActivatePending.IsTrue());
}

// --- The on-screen keyboard over real frames ---

namespace
{
// One scripted session with the on-screen keyboard: what the user does at which frame, and what
// the field must hold midway and at the end.
struct KeyboardCase
{
    const char* name;
    FieldLineMode lineMode;
    bool readOnly;
    std::vector<HeadlessKeyboardStep> steps;  // frames of the world
    const char* typedText;                    // the field's text two frames after the typing
    const char* finalText;
    bool focusedAtEnd;
    bool cancelled;
    Lines events;
};
}  // namespace

// Every case starts from "Hero", to which the scripted typing is added. The checks run after
// frames 1, 4 and 8, which puts typing at frame 3 and done or cancel at frame 6 between them.
TEST_F(UI_InputField, TheKeyboardLoopFollowsTheUsersTypingDoneAndCancel)
{
    ApplicationSetReportedPlatformForTests(kDevicePlatform);
    // In the "return submits" row the typed "ab\ncd" is cut at the break: "Heroab" stays, "cd" is
    // dropped and the edit ends with its end event alone. With breaks allowed, the same typing is
    // kept whole until done at frame 6.
    const KeyboardCase cases[] = {
        {"done", FieldLineMode::OneLine, false,
         {{3, kHeadlessKeyboardType, "ab", {}}, {6, kHeadlessKeyboardDone, nullptr, {}}},
         "Heroab", "Heroab", false, false, {"value:Heroab", "end:Heroab"}},
        {"cancel restores the text", FieldLineMode::OneLine, false,
         {{3, kHeadlessKeyboardType, "zz", {}}, {6, kHeadlessKeyboardCancel, nullptr, {}}},
         "Herozz", "Hero", false, true, {"value:Herozz", "value:Hero", "end:Hero"}},
        {"return submits", FieldLineMode::MultiLineReturnSubmits, false,
         {{3, kHeadlessKeyboardType, "ab\ncd", {}}},
         "Heroab", "Heroab", false, false, {"end:Heroab"}},
        {"return breaks", FieldLineMode::MultiLineReturnBreaks, false,
         {{3, kHeadlessKeyboardType, "ab\ncd", {}}, {6, kHeadlessKeyboardDone, nullptr, {}}},
         "Heroab\ncd", "Heroab\ncd", false, false, {"value:Heroab\ncd", "end:Heroab\ncd"}},
        {"read-only puts the text back", FieldLineMode::OneLine, true,
         {{3, kHeadlessKeyboardType, "x", {}}},
         "Hero", "Hero", true, false, {}},
    };
    for (const KeyboardCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The script counts frames of the world, so each case needs a new one. The old scene is
        // destroyed explicitly first, since assigning the new one would build it while the old
        // still existed.
        scene.reset();
        ShellGetKeyboard().Reset();
        scene = std::make_unique<uitest::ControlScene>();
        InputField* field = MakeField("Hero");
        field->SetLineMode(c.lineMode);
        field->SetReadOnly(::Bool::From(c.readOnly));
        Take();
        // Selected at frame 1: its late update opens the keyboard.
        scene->system->SetSelectedObject(field->get_gameObject());
        // Scripted before the first frame runs, so that the step for frame 3 falls two frames
        // after the keyboard opens.
        scene->world->ScriptKeyboard(c.steps.data(), c.steps.size());
        scene->world->Frames(1);
        ASSERT_TRUE(field->IsFocused().IsTrue());
        ASSERT_NE(field->GetKeyboard(), nullptr);
        EXPECT_TRUE(ShellGetKeyboard().IsActive());
        EXPECT_EQ(ShellGetKeyboard().GetRequest().text, "Hero");
        // With the keyboard, activation puts the caret after "Hero", at 4, instead of selecting
        // everything as in-place editing does; typed text is therefore appended.
        EXPECT_EQ(field->GetSelectionFocus(), 4) << "the caret goes to the end";
        scene->world->Frames(3);
        EXPECT_EQ(Utf8(field->GetText()), c.typedText);
        scene->world->Frames(4);
        EXPECT_EQ(Utf8(field->GetText()), c.finalText);
        EXPECT_EQ(field->IsFocused().IsTrue(), c.focusedAtEnd);
        EXPECT_EQ(field->WasCancelled().IsTrue(), c.cancelled);
        // For the cancelled case this holds three events in order: the typed text, the restored
        // text and then the end of the edit.
        EXPECT_EQ(Take(), c.events);
        if (c.readOnly)
            EXPECT_EQ(ShellGetKeyboard().GetText(), "Hero") << "the keyboard's text is set back";
        else
            EXPECT_EQ(field->GetKeyboard(), nullptr);
    }
}

// Reads back the request the shell received when the field opened its keyboard, to check how the
// field's settings are translated into it.
TEST_F(UI_InputField, TheKeyboardOpensWithTheFieldsKindAndTraits)
{
    ApplicationSetReportedPlatformForTests(kDevicePlatform);
    struct Case
    {
        FieldContentKind kind;
        FieldInputKind inputKind;
        int32_t type;
        int32_t autocorrection;
        bool secure;
        bool multiLine;
    };
    // Each trait is switched on by one row and off in the others: secure by masked input,
    // autocorrection by the auto-correct input kind, multi-line by the line mode.
    const Case cases[] = {
        {FieldContentKind::Password, FieldInputKind::MaskedInput, 0, 0, true, false},
        {FieldContentKind::AutoCorrectedText, FieldInputKind::AutoCorrectInput, 0, 1, false, false},
        {FieldContentKind::WholeNumber, FieldInputKind::PlainInput, 4, 0, false, false},
        {FieldContentKind::Custom, FieldInputKind::PlainInput, 0, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ShellGetKeyboard().Reset();
        InputField* field = MakeField("1234");
        field->SetContentKind(c.kind);
        if (c.multiLine)
            field->SetLineMode(FieldLineMode::MultiLineReturnBreaks);
        // In the first three rows the kind has already set this input kind, so the call changes
        // nothing and the kind is kept.
        field->SetInputKind(c.inputKind);
        field->BeginEditing();
        scene->world->Frames(1);
        ASSERT_TRUE(field->IsFocused().IsTrue());
        const ShellKeyboardRequest& request = ShellGetKeyboard().GetRequest();
        EXPECT_EQ(request.type, c.type);
        EXPECT_EQ(request.autocorrection, c.autocorrection);
        EXPECT_EQ(request.secure, c.secure);
        EXPECT_EQ(request.multiLine, c.multiLine);
        EXPECT_EQ(request.text, "1234");
        // Ended explicitly so that the keyboard is shown to close with the edit, before the field
        // is destroyed.
        field->EndEditing();
        EXPECT_FALSE(ShellGetKeyboard().IsActive()) << "ending the edit closes the keyboard";
        scene->world->DestroyNow(field->get_gameObject());
    }
}

TEST_F(UI_InputField, PlatformsDecideTheInputLineAndActivationOnSelect)
{
    struct Case
    {
        int32_t platform;
        bool hideMobileInput;
        bool hides;
        bool activatesOnSelect;
    };
    // Platforms 8 and 31 appear with both values of the flag and follow it; 2 and 0 hide the input
    // line even with the flag off. In this table platform 31 is the one that does not activate on
    // selection.
    const Case cases[] = {
        {8, false, false, true},  {8, true, true, true},   {11, false, false, true}, {23, true, true, true},
        {31, false, false, false}, {31, true, true, false}, {2, false, true, true},   {0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(InputField::HidesInputLine(c.platform, ::Bool::From(c.hideMobileInput)).IsTrue(), c.hides);
        EXPECT_EQ(InputField::ActivatesOnSelect(c.platform).IsTrue(), c.activatesOnSelect);
    }
    // EditsInPlace takes no argument and goes by the reported platform, so its answer changes as
    // soon as the test reports another one.
    EXPECT_TRUE(InputField::EditsInPlace().IsTrue()) << "the test's desktop platform has no on-screen keyboard";
    ApplicationSetReportedPlatformForTests(kDevicePlatform);
    EXPECT_FALSE(InputField::EditsInPlace().IsTrue());
}

// The field sits at (160, 240), so the screen point (170, 245) lies 10 to the right of the label's
// centre and 5 above it.
TEST_F(UI_InputField, TheObsoleteScreenPointMappingUsesTheLabelsOverlayTransform)
{
    InputField* field = MakeField("abc");
    // The field's label stands on the field's centre, the screen's middle.
    const Vector2 local = field->ScreenPointToLabelLocal(Vector2(170.0f, 245.0f));
    EXPECT_NEAR(local.x, 10.0f, 1e-3f);
    EXPECT_NEAR(local.y, 5.0f, 1e-3f);
    // A label without a canvas gives the point back.
    label->get_transform()->SetParent(nullptr);
    const Vector2 same = field->ScreenPointToLabelLocal(Vector2(170.0f, 245.0f));
    EXPECT_EQ(same.x, 170.0f);
    EXPECT_EQ(same.y, 245.0f);
}
