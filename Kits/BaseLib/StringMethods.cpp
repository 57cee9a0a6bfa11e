/*
 * Joins, searches and cuts managed strings by comparing and copying UTF-16 units, with no culture
 * rules. Every StringConcat overload ends in Joined, and the object forms first turn their
 * arguments into strings through TextOf. The search and substring functions check their arguments
 * before touching any characters, so bad ranges raise. AddStringMethods makes these functions and
 * the StringFormat overloads known as methods of the managed string class, by way of small
 * forwarding functions.
 */
#include "Kits/BaseLib/StringMethods.h"

#include <cstring>

#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/BaseLib/StringFormat.h"
#include "Kits/BaseLib/TextBuffer.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace baselib
{
namespace
{
// Works in two passes: the first adds up the lengths, the second copies into a string of exactly
// that size. Null parts count as empty, so joining nothing but nulls gives an empty string, not
// null.
ManagedString* Joined(ManagedString* const* parts, int32_t count)
{
    // Summed in 64 bits, because the lengths of many parts together can exceed int32_t. The limit
    // is checked before the cast below narrows the sum.
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += parts[i] != nullptr ? parts[i]->length : 0;
    if (total > kMaxTextLength)
        mr::RaiseOutOfMemory();
    ManagedString* joined = mr::StringNew(static_cast<int32_t>(total));
    char16_t* out = joined->Chars();
    for (int32_t i = 0; i < count; ++i)
    {
        // Null must be skipped here just as in the first pass, or the copied units would not match
        // the allocated size.
        if (parts[i] != nullptr && parts[i]->length != 0)
        {
            memcpy(out, parts[i]->Chars(), sizeof(char16_t) * static_cast<size_t>(parts[i]->length));
            out += parts[i]->length;
        }
    }
    return joined;
}

// Null stays null instead of becoming a text, since Joined already treats it as empty.
ManagedString* TextOf(ManagedObject* value)
{
    return value != nullptr ? mr::ObjectToString(value) : nullptr;
}

// A start equal to the length is allowed: for a six-unit string 0 to 6 pass, and -1 and 7 raise.
void CheckStart(const ManagedString* self, int32_t startIndex)
{
    if (startIndex < 0 || startIndex > self->length)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// The public names are overloaded, so taking their address would need a cast for each signature.
// These forwarders give every signature a name of its own for the method table.
ManagedString* Concat2(ManagedString* a, ManagedString* b) { return StringConcat(a, b); }
ManagedString* Concat3(ManagedString* a, ManagedString* b, ManagedString* c) { return StringConcat(a, b, c); }
ManagedString* Concat4(ManagedString* a, ManagedString* b, ManagedString* c, ManagedString* d) { return StringConcat(a, b, c, d); }
ManagedString* ConcatObjects2(ManagedObject* a, ManagedObject* b) { return StringConcat(a, b); }
ManagedString* ConcatObjects3(ManagedObject* a, ManagedObject* b, ManagedObject* c) { return StringConcat(a, b, c); }
ManagedString* ConcatStrings(ManagedArrayOf<ManagedString*>* values) { return StringConcat(values); }
ManagedString* ConcatObjectArray(ManagedArrayOf<ManagedObject*>* args) { return StringConcat(args); }
ManagedString* Format1(ManagedString* format, ManagedObject* a) { return StringFormat(format, a); }
ManagedString* Format2(ManagedString* format, ManagedObject* a, ManagedObject* b) { return StringFormat(format, a, b); }
ManagedString* Format3(ManagedString* format, ManagedObject* a, ManagedObject* b, ManagedObject* c) { return StringFormat(format, a, b, c); }
ManagedString* FormatArray(ManagedString* format, ManagedArrayOf<ManagedObject*>* args) { return StringFormat(format, args); }
// The forms without a start index pass 0, so both forms share one search.
int32_t IndexOfUnit(ManagedString* self, char16_t value) { return StringIndexOf(self, value, 0); }
int32_t IndexOfUnitFrom(ManagedString* self, char16_t value, int32_t startIndex) { return StringIndexOf(self, value, startIndex); }
int32_t IndexOfText(ManagedString* self, ManagedString* value) { return StringIndexOf(self, value, 0); }
int32_t IndexOfTextFrom(ManagedString* self, ManagedString* value, int32_t startIndex) { return StringIndexOf(self, value, startIndex); }
ManagedString* SubstringFrom(ManagedString* self, int32_t startIndex) { return StringSubstring(self, startIndex); }
ManagedString* SubstringOf(ManagedString* self, int32_t startIndex, int32_t length) { return StringSubstring(self, startIndex, length); }
// Turns the C++ bool into the runtime's Bool, which the managed signature uses.
Bool IsNullOrEmpty(ManagedString* value) { return Bool::From(StringIsNullOrEmpty(value)); }
}

ManagedString* StringConcat(ManagedString* a, ManagedString* b)
{
    ManagedString* parts[] = {a, b};
    return Joined(parts, 2);
}

ManagedString* StringConcat(ManagedString* a, ManagedString* b, ManagedString* c)
{
    ManagedString* parts[] = {a, b, c};
    return Joined(parts, 3);
}

ManagedString* StringConcat(ManagedString* a, ManagedString* b, ManagedString* c, ManagedString* d)
{
    ManagedString* parts[] = {a, b, c, d};
    return Joined(parts, 4);
}

ManagedString* StringConcat(ManagedObject* a, ManagedObject* b)
{
    // The texts are made one after another, from left to right, so side effects of the arguments'
    // ToString keep the argument order. The first text is already stored in parts while the next
    // ToString runs.
    ManagedString* parts[] = {TextOf(a), nullptr};
    parts[1] = TextOf(b);
    return Joined(parts, 2);
}

ManagedString* StringConcat(ManagedObject* a, ManagedObject* b, ManagedObject* c)
{
    ManagedString* parts[] = {TextOf(a), nullptr, nullptr};
    parts[1] = TextOf(b);
    parts[2] = TextOf(c);
    return Joined(parts, 3);
}

ManagedString* StringConcat(ManagedArrayOf<ManagedString*>* values)
{
    if (values == nullptr)
        mr::RaiseArgumentNull("values");
    ManagedString* joined = Joined(values->Data(), values->length);
    // Joined works on the raw element pointer, so the array is kept alive until the copy is
    // finished.
    KeepAlive(values);
    return joined;
}

ManagedString* StringConcat(ManagedArrayOf<ManagedObject*>* args)
{
    if (args == nullptr)
        mr::RaiseArgumentNull("args");
    // The texts live in a managed array while the others are made.
    ManagedArrayOf<ManagedString*>* texts =
        static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), args->length));
    // Each ToString may run code of its own, and one that raises ends the call before anything is
    // joined.
    for (int32_t i = 0; i < args->length; ++i)
        texts->Data()[i] = TextOf(args->Data()[i]);
    ManagedString* joined = Joined(texts->Data(), texts->length);
    // texts is the holder of the freshly made strings and must last until Joined has copied them.
    KeepAlive(texts);
    return joined;
}

// Returns an index counted from the start of the string, not from startIndex: 'b' in "abcabc" from
// 2 gives 4.
int32_t StringIndexOf(ManagedString* self, char16_t value, int32_t startIndex)
{
    mr::CheckNull(self);
    CheckStart(self, startIndex);
    const char16_t* chars = self->Chars();
    for (int32_t i = startIndex; i < self->length; ++i)
    {
        if (chars[i] == value)
            return i;
    }
    return -1;
}

int32_t StringIndexOf(ManagedString* self, ManagedString* value, int32_t startIndex)
{
    mr::CheckNull(self);
    // Tested before the start index, so a null value is reported even when the start is out of
    // range too.
    if (value == nullptr)
        mr::RaiseArgumentNull("value");
    CheckStart(self, startIndex);
    // The last position where value still fits. For "ca" in "abcabc" it is 6 - 2 = 4, and the
    // match is found at 2. If value is longer than the string, last is negative, the loop never
    // runs and the result is -1.
    const int32_t last = self->length - value->length;
    const char16_t* chars = self->Chars();
    const char16_t* wanted = value->Chars();
    for (int32_t i = startIndex; i <= last; ++i)
    {
        // The bound on i keeps the compared range inside the string. A value of length zero
        // compares equal at once, so startIndex itself is returned, even at the end of the string.
        if (memcmp(chars + i, wanted, sizeof(char16_t) * static_cast<size_t>(value->length)) == 0)
            return i;
    }
    return -1;
}

ManagedString* StringSubstring(ManagedString* self, int32_t startIndex)
{
    mr::CheckNull(self);
    if (startIndex < 0 || startIndex > self->length)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "startIndex cannot be larger than length of string.");
    // The whole string is returned as the same object, without an allocation.
    if (startIndex == 0)
        return self;
    return mr::StringFromUtf16(self->Chars() + startIndex, self->length - startIndex);
}

ManagedString* StringSubstring(ManagedString* self, int32_t startIndex, int32_t length)
{
    mr::CheckNull(self);
    if (startIndex < 0 || startIndex > self->length)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "startIndex cannot be larger than length of string.");
    // Written as a subtraction because startIndex + length could overflow. The check above keeps
    // self->length - startIndex at zero or more: with length 6 and start 5, one unit is left and a
    // length of 2 raises.
    if (length < 0 || length > self->length - startIndex)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "Index and length must refer to a location within the string.");
    if (startIndex == 0 && length == self->length)
        return self;
    return mr::StringFromUtf16(self->Chars() + startIndex, length);
}

// Accepts null, unlike the other queries here, and reads the length only after the null test.
bool StringIsNullOrEmpty(const ManagedString* value)
{
    return value == nullptr || value->length == 0;
}

void AddStringMethods(mr::AssemblyBuilder& assembly)
{
    // Overloads are registered under one name and differ by the signature of the function given.
    // Entries added with InstanceMethod take the string itself as their first parameter; those
    // added with Method have no such self, which lets IsNullOrEmpty receive null as an ordinary
    // argument.
    assembly.Extend<ManagedString>()
        .Method("Format", &Format1)
        .Method("Format", &Format2)
        .Method("Format", &Format3)
        .Method("Format", &FormatArray)
        .Method("Concat", &Concat2)
        .Method("Concat", &Concat3)
        .Method("Concat", &Concat4)
        .Method("Concat", &ConcatObjects2)
        .Method("Concat", &ConcatObjects3)
        .Method("Concat", &ConcatStrings)
        .Method("Concat", &ConcatObjectArray)
        .Method("IsNullOrEmpty", &IsNullOrEmpty)
        .InstanceMethod("IndexOf", &IndexOfUnit)
        .InstanceMethod("IndexOf", &IndexOfUnitFrom)
        .InstanceMethod("IndexOf", &IndexOfText)
        .InstanceMethod("IndexOf", &IndexOfTextFrom)
        .InstanceMethod("Substring", &SubstringFrom)
        .InstanceMethod("Substring", &SubstringOf);
}
}
