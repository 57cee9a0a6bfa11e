// QuarnEngine.QuarnException, the managed exception native bodies raise for
// misuse of the engine's state: every constructor gives it the result code
// 0x80004003 (its HResult). And QuarnEngine.ScriptText, the string-format
// helper of the managed layer: the base class library's composite formatting
// (String.Format) of its format and arguments.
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
}
