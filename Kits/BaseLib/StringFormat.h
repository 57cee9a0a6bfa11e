// Composite formatting (String.Format): a format text whose items
// {index[,alignment][:format]} are replaced by the text of the argument at
// that index (ValueText.h: null writes nothing, numbers and enums take the
// item's format, other objects their virtual ToString), padded with spaces to
// the alignment's width (right-aligned, or left-aligned for a negative
// alignment); "{{" and "}}" write a brace.
//
// A bad index, a stray '}' or a '{' that opens no complete item raises
// FormatException and nothing is returned. Format texts may come from data:
// an index or an alignment above 1,000,000 raises FormatException before
// anything is made, as does a format precision above 99 (NumberText.h).
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace baselib
{
class TextBuffer;

enum
{
    kMaxFormatIndex = 1000000,
    kMaxFormatAlignment = 1000000,
};

// A null format raises ArgumentNullException ("format"), a null argument
// array ArgumentNullException ("args").
ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0);
ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0, ManagedObject* arg1);
ManagedString* StringFormat(ManagedString* format, ManagedObject* arg0, ManagedObject* arg1, ManagedObject* arg2);
ManagedString* StringFormat(ManagedString* format, ManagedArrayOf<ManagedObject*>* args);

// Appends the formatted text; the arguments are count objects.
void AppendFormat(TextBuffer& out, const char16_t* format, int32_t formatLength, ManagedObject* const* args, int32_t count);
}
