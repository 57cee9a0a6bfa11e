/*
 * Turns an audio-kit result code into a pass or fail answer, logging an error on failure, and into
 * readable text.
 */
#include "Runtime/Audio/AudioCheck.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/WordFormat.h"

bool CheckFMODResult(FMOD_RESULT result, const char* file, int line, const char* text)
{
    if (result == FMOD_OK)
        return true;
    const std::string message =
        FormatString("%s(%d) : Error executing %s (%s)", file, line, text, FMOD_ErrorString(result));
    DebugLog(message.c_str(), 0, file, line, kLogModeError);
    return false;
}

const char* FMODResultText(int32_t result)
{
    // The cast lets callers pass a raw integer code.
    return FMOD_ErrorString(static_cast<FMOD_RESULT>(result));
}
