// Checked audio-kit calls: a result other than FMOD_OK logs
// "%s(%d) : Error executing %s (%s)" with the source file, the line, the
// call's text and the kit's text for the result, and the caller goes on.
#pragma once

#include "Kits/Audio/AudioKit.h"

// True when the result is FMOD_OK.
bool CheckFMODResult(FMOD_RESULT result, const char* file, int line, const char* text);

// The kit's error text for any result code.
const char* FMODResultText(int32_t result);
