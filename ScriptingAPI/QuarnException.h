// QuarnEngine.QuarnException, the managed exception native bodies raise for
// misuse of the engine's state: every constructor gives it the result code
// 0x80004003 (its HResult). And QuarnEngine.ScriptText, the string-format
// helper of the managed layer.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace quarnapi
{
// The result code of every QuarnException (-2147467261).
constexpr int32_t kQuarnExceptionResultCode = static_cast<int32_t>(0x80004003u);
// The message of the parameterless constructor.
extern const char* const kQuarnExceptionDefaultMessage;

// The parameterless constructor: the default message, then the result code.
void QuarnExceptionConstruct(ManagedObject* self);

// The composite format of the base class library over its arguments: "{n}"
// (an optional ",width" pads to the right for a positive width, to the left
// for a negative one; a ":format" part is accepted and not applied), "{{"
// and "}}" for braces. An argument is written as: null nothing, a string
// itself, a boolean "True" or "False", a character itself, an integer in
// decimal, a float in at most 7 and a double in at most 15 significant
// digits, an engine object by its ToString, any other object by its class's
// full name. A malformed format or an index past the arguments raises
// System.FormatException. A null format raises System.ArgumentNullException
// ("format").
ManagedString* FormatScriptText(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
}
