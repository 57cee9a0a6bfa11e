#pragma once

// The multiplayer layer's logging, through the engine log. Errors are
// logged while the manager's m_DebugLevel is at least 0, information at 1
// and above, everything at 2 and above; with no manager, errors only.
// Messages the layer logs regardless of the level use NetworkEngineError
// and NetworkEngineLog. An optional object is the entry's log context.

#include "Runtime/Core/Logging/Console.h"

class Object;

void NetworkError(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void NetworkInfo(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void NetworkLog(const char* format, ...) QUARN_PRINTF_FORMAT(1, 2);
void NetworkErrorWithContext(const Object* context, const char* format, ...) QUARN_PRINTF_FORMAT(2, 3);
void NetworkInfoWithContext(const Object* context, const char* format, ...) QUARN_PRINTF_FORMAT(2, 3);
void NetworkLogWithContext(const Object* context, const char* format, ...) QUARN_PRINTF_FORMAT(2, 3);

void NetworkEngineError(const Object* context, const char* format, ...) QUARN_PRINTF_FORMAT(2, 3);
void NetworkEngineLog(const Object* context, const char* format, ...) QUARN_PRINTF_FORMAT(2, 3);

// The level the functions above read: the manager's m_DebugLevel (0 with
// no manager).
int GetNetworkDebugLevel();
