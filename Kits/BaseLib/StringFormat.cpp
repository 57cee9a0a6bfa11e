/*
 * Expands a composite format text into managed text in one pass from left to right. The
 * StringFormat overloads gather their arguments into an array and go through Format, which has
 * AppendFormat fill a TextBuffer and turns that into a managed string at the end. AppendFormat
 * alternates between runs of plain text and items, and its parsing helpers advance the shared
 * position by reference. Output is appended while parsing goes on, so a direct caller of
 * AppendFormat may hold the text of earlier items when a later one raises.
 */
#include "Kits/BaseLib/StringFormat.h"

#include "Kits/BaseLib/TextBuffer.h"
#include "Kits/BaseLib/ValueText.h"
#include "Kits/ManagedRuntime/ManagedException.h"

namespace baselib
{
namespace
{
[[noreturn]] void RaiseBadFormat()
{
    mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
}

[[noreturn]] void RaiseBadIndex()
{
    mr::RaiseNamed("System", "FormatException", "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Skips only the character ' '; a tab is left in place and makes the item fail.
void SkipSpaces(const char16_t* text, int32_t length, int32_t& i)
{
    while (i < length && text[i] == u' ')
        ++i;
}

// The item's format text, with "{{" and "}}" standing for one brace; the
// position ends on the closing '}'.
int32_t ReadItemFormat(const char16_t* text, int32_t length, int32_t& i, char16_t* out)
{
    int32_t count = 0;
    while (i < length)
    {
        const char16_t c = text[i];
        if (c == u'}')
        {
            // The doubled brace is tested before the closing one, so "{0:}}" reads the pair as
            // text, runs out of input and raises.
            if (i + 1 < length && text[i + 1] == u'}')
            {
                out[count++] = u'}';
                i += 2;
                continue;
            }
            return count;
        }
        if (c == u'{')
        {
            if (i + 1 < length && text[i + 1] == u'{')
            {
                out[count++] = u'{';
                i += 2;
                continue;
            }
            RaiseBadFormat();
        }
        out[count++] = c;
        ++i;
    }
    RaiseBadFormat();
}

// The scratch of an item's format text: short ones on the stack.
class FormatScratch
{
public:
    // A capacity of 64 still uses the inline array; 65 goes to the heap.
    explicit FormatScratch(int32_t capacity) : m_Data(capacity <= kInline ? m_Inline : new char16_t[static_cast<size_t>(capacity)]) {}
    ~FormatScratch()
    {
        if (m_Data != m_Inline)
            delete[] m_Data;
    }
    // m_Data may point into the object itself, so a member-wise copy would refer to the other
    // object's array or delete one heap block twice.
    FormatScratch(const FormatScratch&) = delete;
    FormatScratch& operator=(const FormatScratch&) = delete;
    char16_t* Data() { return m_Data; }

private:
    enum { kInline = 64 };
    char16_t m_Inline[kInline];
    char16_t* m_Data;
};

ManagedString* Format(ManagedString* format, ManagedObject* const* args, int32_t count)
{
    if (format == nullptr)
        mr::RaiseArgumentNull("format");
    TextBuffer text;
    // Computed in 64 bits, so a large count cannot overflow. The reservation is capped at 4096
    // characters; it is only a starting size.
    const int64_t estimate = format->length + 16ll * count;
    text.Reserve(estimate < 4096 ? estimate : 4096);
    AppendFormat(text, format->Chars(), format->length, args, count);
    return text.ToManagedString();
}
}

void AppendFormat(TextBuffer& out, const char16_t* format, int32_t length, ManagedObject* const* args, int32_t count)
{
    // One scratch serves every item. An item's format text is a part of the whole format and
    // escapes only shorten it, so length is always enough.
    FormatScratch scratch(length);
    int32_t i = 0;
    while (i < length)
    {
        // Plain text up to the next brace.
        int32_t runEnd = i;
        while (runEnd < length && format[runEnd] != u'{' && format[runEnd] != u'}')
            ++runEnd;
        out.Append(format + i, runEnd - i);
        i = runEnd;
        if (i == length)
            break;
        const char16_t brace = format[i];
        // Pairs are matched from the left: in "{{{0}}}" the first two braces write '{', the third
        // opens the item, and the last two write '}'.
        if (i + 1 < length && format[i + 1] == brace)
        {
            out.Append(brace);
            i += 2;
            continue;
        }
        if (brace == u'}')
            RaiseBadFormat();

        // An item: the index.
        ++i;
        if (i == length || !IsDigit(format[i]))
            RaiseBadFormat();
        int32_t index = 0;
        while (i < length && IsDigit(format[i]))
        {
            index = index * 10 + (format[i] - u'0');
            // Checked after each digit, so the value multiplied next is at most 1,000,000 and the
            // result at most 10,000,009, far from overflowing int32_t.
            if (index > kMaxFormatIndex)
                RaiseBadFormat();
            ++i;
        }
        SkipSpaces(format, length, i);

        // The alignment.
        int32_t width = 0;
        bool leftAligned = false;
        if (i < length && format[i] == u',')
        {
            ++i;
            SkipSpaces(format, length, i);
            if (i < length && format[i] == u'-')
            {
                // The sign is kept apart from the width, so the limit below holds for both
                // directions.
                leftAligned = true;
                ++i;
            }
            if (i == length || !IsDigit(format[i]))
                RaiseBadFormat();
            while (i < length && IsDigit(format[i]))
            {
                width = width * 10 + (format[i] - u'0');
                if (width > kMaxFormatAlignment)
                    RaiseBadFormat();
                ++i;
            }
            SkipSpaces(format, length, i);
        }

        // The format.
        int32_t itemFormatLength = 0;
        if (i < length && format[i] == u':')
        {
            ++i;
            itemFormatLength = ReadItemFormat(format, length, i, scratch.Data());
        }
        if (i == length || format[i] != u'}')
            RaiseBadFormat();
        ++i;
        // Tested only once the item is complete: with one argument "{5" is a bad format, while
        // "{5}" is a bad index.
        if (index >= count)
            RaiseBadIndex();

        const int32_t start = out.Length();
        AppendValueText(out, args[index], scratch.Data(), itemFormatLength);
        const int32_t written = out.Length() - start;
        // The width is a minimum; longer text is never cut.
        if (written < width)
        {
            const int32_t padding = width - written;
            out.AppendRepeated(u' ', padding);
            if (!leftAligned)
            {
                // Move the text behind the padding.
                char16_t* data = const_cast<char16_t*>(out.Data());
                // Runs from the end because source and target may overlap. With "[ab" and width 5,
                // start is 1 and padding 3: 'b' moves from 2 to 5, 'a' from 1 to 4, and then 1 to
                // 3 become spaces.
                for (int32_t k = written - 1; k >= 0; --k)
                    data[start + padding + k] = data[start + k];
                for (int32_t k = 0; k < padding; ++k)
                    data[start + k] = u' ';
            }
        }
    }
}

ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0)
{
    ManagedObject* args[] = {arg0};
    return Format(format, args, 1);
}

ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0, ManagedObject* arg1)
{
    ManagedObject* args[] = {arg0, arg1};
    return Format(format, args, 2);
}

ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0, ManagedObject* arg1, ManagedObject* arg2)
{
    ManagedObject* args[] = {arg0, arg1, arg2};
    return Format(format, args, 3);
}

ManagedString* StringFormat(ManagedString* format, ManagedArrayOf<ManagedObject*>* args)
{
    if (format == nullptr)
        mr::RaiseArgumentNull("format");
    if (args == nullptr)
        mr::RaiseArgumentNull("args");
    ManagedString* text = Format(format, args->Data(), args->length);
    // Format sees only the raw element pointer, so the array is held until the formatting is done.
    KeepAlive(args);
    return text;
}
}
