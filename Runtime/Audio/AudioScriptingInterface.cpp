/*
 * Keeps the installed scripting object as a plain pointer; replacing it hands back the old one
 * without deleting it.
 */
#include "Runtime/Audio/AudioScriptingInterface.h"

#include <utility>

namespace
{
AudioScriptingInterface* s_AudioScripting = nullptr;
}

AudioScriptingInterface* SetAudioScriptingInterface(AudioScriptingInterface* value)
{
    return std::exchange(s_AudioScripting, value);
}

AudioScriptingInterface* GetAudioScriptingInterface()
{
    return s_AudioScripting;
}
