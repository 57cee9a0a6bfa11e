// String operations of the core library's System.String, ordinal (unit by
// unit, no culture): concatenation, search, substrings. Null strings
// concatenate as empty ones; bad positions raise ArgumentOutOfRangeException
// naming the parameter, a null search text ArgumentNullException.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace baselib
{
ManagedString* StringConcat(ManagedString* a, ManagedString* b);
ManagedString* StringConcat(ManagedString* a, ManagedString* b, ManagedString* c);
ManagedString* StringConcat(ManagedString* a, ManagedString* b, ManagedString* c, ManagedString* d);
// The texts of the objects (their ToString; null as empty).
ManagedString* StringConcat(ManagedObject* a, ManagedObject* b);
ManagedString* StringConcat(ManagedObject* a, ManagedObject* b, ManagedObject* c);
// A null array raises ArgumentNullException ("values" / "args").
ManagedString* StringConcat(ManagedArrayOf<ManagedString*>* values);
ManagedString* StringConcat(ManagedArrayOf<ManagedObject*>* args);

// The first position of the unit or text at or after startIndex, -1 when
// none; an empty text is found at startIndex. A null string raises
// NullReferenceException.
int32_t StringIndexOf(ManagedString* self, char16_t value, int32_t startIndex = 0);
int32_t StringIndexOf(ManagedString* self, ManagedString* value, int32_t startIndex = 0);

ManagedString* StringSubstring(ManagedString* self, int32_t startIndex);
ManagedString* StringSubstring(ManagedString* self, int32_t startIndex, int32_t length);

bool StringIsNullOrEmpty(const ManagedString* value);
}
