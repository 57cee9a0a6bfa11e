// The input field's content kinds and character filters.
#include "Kits/BaseLib/CharClass.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "UI/Controls/InputField.h"

namespace QuarnEngine::UI
{
namespace
{
// The range covers ASCII digits alone, so a digit of another script such as U+0661 does not count
// as one for the filters that ask here.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// An accented letter such as U+00E9 fails both ranges, while the name rules use
// baselib::CharIsLetter and accept it.
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool Contains(std::u16string_view text, char16_t c)
{
    return text.find(c) != std::u16string_view::npos;
}

// The characters before and after an insertion point as the name and
// e-mail rules read them: prev at pos - 1 and next at pos, each clamped into
// the text; a space and `empty` for an empty text.
struct Neighbours
{
    char16_t prev;
    char16_t next;
};
// For "Anna Bell" at pos 4 this gives 'a' (index 3) and ' ' (index 4). At the end of "Ann", pos 3
// is past the last index 2, so prev and next are both the final 'n'; at pos 0 both are the first
// character.
Neighbours NeighboursAt(std::u16string_view text, int32_t pos, char16_t emptyNext)
{
    if (text.empty())
        return {u' ', emptyNext};
    const int32_t last = static_cast<int32_t>(text.size()) - 1;
    auto at = [&](int32_t index) { return text[static_cast<size_t>(index < 0 ? 0 : (index > last ? last : index))]; };
    return {at(pos - 1), at(pos)};
}
}  // namespace

// Writes the fields directly instead of going through the setters, since a setter that changes a
// preset value turns the kind to Custom and would undo the choice being applied.
void InputField::ApplyContentKind()
{
    switch (m_ContentKind)
    {
        // This kind and AutoCorrectedText leave m_LineMode as it was, so both work with one line
        // or several; the other presets force OneLine.
        case FieldContentKind::AnyText:
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::Default;
            m_CharacterFilter = CharacterFilterKind::NoFilter;
            break;
        case FieldContentKind::AutoCorrectedText:
            m_InputKind = FieldInputKind::AutoCorrectInput;
            m_KeyboardKind = TouchScreenKeyboardType::Default;
            m_CharacterFilter = CharacterFilterKind::NoFilter;
            break;
        case FieldContentKind::WholeNumber:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::NumberPad;
            m_CharacterFilter = CharacterFilterKind::IntegerFilter;
            break;
        case FieldContentKind::DecimalNumber:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::NumbersAndPunctuation;
            m_CharacterFilter = CharacterFilterKind::DecimalFilter;
            break;
        case FieldContentKind::LettersAndDigits:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::ASCIICapable;
            m_CharacterFilter = CharacterFilterKind::AlphanumericFilter;
            break;
        case FieldContentKind::PersonName:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::Default;
            m_CharacterFilter = CharacterFilterKind::NameFilter;
            break;
        case FieldContentKind::EmailAddress:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::PlainInput;
            m_KeyboardKind = TouchScreenKeyboardType::EmailAddress;
            m_CharacterFilter = CharacterFilterKind::EmailFilter;
            break;
        case FieldContentKind::Password:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::MaskedInput;
            m_KeyboardKind = TouchScreenKeyboardType::Default;
            m_CharacterFilter = CharacterFilterKind::NoFilter;
            break;
        case FieldContentKind::NumericPin:
            m_LineMode = FieldLineMode::OneLine;
            m_InputKind = FieldInputKind::MaskedInput;
            m_KeyboardKind = TouchScreenKeyboardType::NumberPad;
            m_CharacterFilter = CharacterFilterKind::IntegerFilter;
            break;
        // Custom lands here and changes nothing, so a field that becomes Custom keeps the settings
        // it had.
        default: break;
    }
}

// The two kinds passed in are those that the changed setting does not contradict. Returning early
// for Custom also avoids setting the same kind again.
void InputField::MarkCustomUnlessContentKindIs(FieldContentKind a, FieldContentKind b)
{
    if (m_ContentKind == FieldContentKind::Custom || m_ContentKind == a || m_ContentKind == b)
        return;
    SetContentKind(FieldContentKind::Custom);
}

void InputField::MarkCustom()
{
    if (m_ContentKind != FieldContentKind::Custom)
        SetContentKind(FieldContentKind::Custom);
}

// A null text is read as an empty one, so the rules below never meet a null pointer.
char16_t InputField::FilterCharacter(ManagedString* text, int32_t pos, char16_t ch)
{
    const std::u16string_view units =
        text != nullptr ? std::u16string_view(text->Chars(), static_cast<size_t>(text->Length())) : std::u16string_view();
    return FilterCharacterIn(units, pos, ch);
}

// Returns the character to store, possibly changed, or 0 to reject it. A validation callback
// replaces the filter entirely: with both set, the filter is not asked.
char16_t InputField::CheckCharacter(std::u16string_view text, int32_t pos, char16_t ch)
{
    // The callback takes a managed string, so one is built from the text for each character
    // checked; the filter path reads the view without that allocation.
    if (m_OnValidateInput != nullptr)
        return m_OnValidateInput->Invoke(mr::StringFromUtf16(text.data(), static_cast<int32_t>(text.size())), pos, ch);
    if (m_CharacterFilter != CharacterFilterKind::NoFilter)
        return FilterCharacterIn(text, pos, ch);
    return ch;
}

char16_t InputField::FilterCharacterIn(std::u16string_view text, int32_t pos, char16_t ch)
{
    // A disabled field accepts every character unchanged, whatever its filter.
    if (m_CharacterFilter == CharacterFilterKind::NoFilter || !get_enabled().IsTrue())
        return ch;
    switch (m_CharacterFilter)
    {
        case CharacterFilterKind::IntegerFilter:
        case CharacterFilterKind::DecimalFilter:
        {
            // Nothing may go in front of a leading minus: with "-12" at pos 0 even the digit '5'
            // is refused. This has to come before the digit test, which would accept it.
            if (pos == 0 && !text.empty() && text[0] == u'-')
                return 0;
            if (IsDigit(ch))
                return ch;
            if (ch == u'.' && m_CharacterFilter == CharacterFilterKind::DecimalFilter && !Contains(text, u'.'))
                return ch;
            // A minus also passes at a later pos while either end of the selection is at 0: in
            // "123" at pos 3 it is accepted with the anchor at 0 and refused with both ends at 3.
            if (ch == u'-' && (pos == 0 || GetAnchorIndex() == 0 || GetFocusIndex() == 0))
                return ch;
            return 0;
        }
        case CharacterFilterKind::AlphanumericFilter: return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
        case CharacterFilterKind::NameFilter:
        {
            // An empty text reports a space as prev, so the first letter of a name is capitalised
            // and a leading space or apostrophe is refused.
            const Neighbours around = NeighboursAt(text, pos, u'\n');
            if (baselib::CharIsLetter(ch))
            {
                if (baselib::CharIsLower(ch) && around.prev == u' ')
                    return baselib::CharToUpperInvariant(ch);
                // Lower-case letters, and letters of scripts without case, pass unchanged from
                // here on.
                if (!baselib::CharIsUpper(ch))
                    return ch;
                // An upper-case letter stays after a space or an apostrophe, as the 'N' in
                // "O'Neil"; elsewhere it is lowered, so typing "McDonald" gives "Mcdonald".
                if (around.prev == u' ' || around.prev == u'\'')
                    return ch;
                return baselib::CharToLowerInvariant(ch);
            }
            if (ch == u' ')
                return around.prev != u' ' && around.prev != u'\'' && around.next != u' ' && around.next != u'\'' ? ch : 0;
            // One apostrophe is allowed in the whole text. Unlike a space, it may stand directly
            // before a space.
            if (ch == u'\'')
                return around.prev != u' ' && around.prev != u'\'' && around.next != u'\'' && !Contains(text, u'\'') ? ch : 0;
            return 0;
        }
        case CharacterFilterKind::EmailFilter:
        {
            if (IsDigit(ch) || IsAsciiLetter(ch))
                return ch;
            if (ch == u'@' && !Contains(text, u'@'))
                return ch;
            if (Contains(kEmailSpecialCharacters, ch))
                return ch;
            if (ch != u'.')
                return 0;
            // Two dots may not be adjacent on either side. In an empty text neither neighbour is a
            // dot, so a leading dot is accepted.
            const Neighbours around = NeighboursAt(text, pos, 0);
            return around.prev != u'.' && around.next != u'.' ? ch : 0;
        }
        default: return ch;
    }
}
}  // namespace QuarnEngine::UI
