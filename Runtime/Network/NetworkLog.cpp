/*
 * Formats the layer's printf-style messages and passes them to the engine log through Emit. The
 * macro-based functions first compare their own level with the manager's; the two NetworkEngine
 * functions go straight to Emit.
 */
#include "Runtime/Network/NetworkLog.h"

#include <cstdarg>
#include <string>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/WordFormat.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
const char* kFile = "Runtime/Network/NetworkLog.cpp";

// An entry without a context object carries instance ID 0.
void Emit(int mode, const Object* context, const char* format, va_list arguments)
{
    const std::string message = VFormatString(format, arguments);
    DebugLog(message.c_str(), 0, kFile, 0, mode, context != nullptr ? context->GetInstanceID() : 0);
}
}  // namespace

int GetNetworkDebugLevel()
{
    // Without a manager the level is 0, which lets errors through (0 < 0 is false) and drops
    // information (0 < 1).
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// A macro because va_start needs the enclosing function's own format parameter and the return has
// to leave that function. The level is tested first, so a dropped message is never formatted.
#define QUARN_NETWORK_LOG(LEVEL, MODE, CONTEXT)        \
    if (GetNetworkDebugLevel() < (LEVEL))              \
        return;                                        \
    va_list arguments;                                 \
    va_start(arguments, format);                       \
    Emit(MODE, CONTEXT, format, arguments);            \
    va_end(arguments);

void NetworkError(const char* format, ...)
{
    QUARN_NETWORK_LOG(0, kLogModeError, nullptr)
}

void NetworkInfo(const char* format, ...)
{
    QUARN_NETWORK_LOG(1, kLogModeLog, nullptr)
}

void NetworkLog(const char* format, ...)
{
    QUARN_NETWORK_LOG(2, kLogModeLog, nullptr)
}

void NetworkErrorWithContext(const Object* context, const char* format, ...)
{
    QUARN_NETWORK_LOG(0, kLogModeError, context)
}

void NetworkInfoWithContext(const Object* context, const char* format, ...)
{
    QUARN_NETWORK_LOG(1, kLogModeLog, context)
}

void NetworkLogWithContext(const Object* context, const char* format, ...)
{
    QUARN_NETWORK_LOG(2, kLogModeLog, context)
}

void NetworkEngineError(const Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Emit(kLogModeError, context, format, arguments);
    va_end(arguments);
}

void NetworkEngineLog(const Object* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Emit(kLogModeLog, context, format, arguments);
    va_end(arguments);
}
