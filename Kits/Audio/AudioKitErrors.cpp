// The kit's texts for its results.

#include "Kits/Audio/AudioKit.h"

// Turns a result code into a fixed English sentence. Control goes through one switch in which each
// listed code returns at once; whatever matches no case drops out of the switch and is sorted by
// its number alone into one of two general texts. The function therefore gives a string for every
// input and never null. The strings are literals with static storage, so callers may keep the
// pointer but must not free or write to it, and calls share no state between threads.
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    // Success has a text too, so a caller can pass a result here without testing it first.
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_ALREADYLOCKED: return "The object is already locked.";
    case FMOD_ERR_BADCOMMAND: return "The call is not allowed on this object.";
    case FMOD_ERR_DSP_CONNECTION: return "The DSP connection would make a loop or joins units of two systems.";
    case FMOD_ERR_DSP_FORMAT: return "The DSP unit cannot work on the channel count it was given.";
    case FMOD_ERR_DSP_NOTFOUND: return "The DSP unit is not connected there.";
    case FMOD_ERR_DSP_RUNNING: return "The DSP unit is being mixed.";
    case FMOD_ERR_TOOMANYCHANNELS: return "The sound has more channels than the call allows.";
    case FMOD_ERR_CHANNEL_ALLOC: return "No channel is free to play on.";
    case FMOD_ERR_FILE_BAD: return "The file could not be read or closed.";
    case FMOD_ERR_FILE_COULDNOTSEEK: return "The file could not be moved to the position asked for.";
    case FMOD_ERR_FILE_DISKEJECTED: return "The medium holding the file went away.";
    case FMOD_ERR_FILE_EOF: return "The end of the file came before the bytes asked for.";
    case FMOD_ERR_FILE_NOTFOUND: return "The file was not found.";
    case FMOD_ERR_FILE_UNWANTED: return "The file was not wanted.";
    case FMOD_ERR_FORMAT: return "The data is not in a format the kit reads.";
    case FMOD_ERR_INITIALIZATION: return "The kit was not set up for this call.";
    case FMOD_ERR_INITIALIZED: return "The call must come before the system is initialized.";
    case FMOD_ERR_INTERNAL: return "An internal error happened in the kit.";
    case FMOD_ERR_INVALID_FLOAT: return "A value is not a finite number.";
    case FMOD_ERR_INVALID_HANDLE: return "The object handle is not valid.";
    case FMOD_ERR_INVALID_PARAM: return "A parameter is not valid.";
    case FMOD_ERR_INVALID_POSITION: return "The position is outside the data.";
    case FMOD_ERR_INVALID_SPEAKER: return "The speaker is not part of the speaker mode.";
    case FMOD_ERR_MEMORY: return "Not enough memory.";
    case FMOD_ERR_MEMORY_CANTPOINT: return "The data cannot be used in place for this format.";
    case FMOD_ERR_NEEDS3D: return "The call needs a 3D sound.";
    case FMOD_ERR_NOTREADY: return "The object is not ready yet.";
    case FMOD_ERR_OUTPUT_ALLOCATED: return "The output device is in use.";
    case FMOD_ERR_OUTPUT_CREATEBUFFER: return "The output could not make its buffer.";
    case FMOD_ERR_OUTPUT_DRIVERCALL: return "The output's driver failed a call.";
    case FMOD_ERR_OUTPUT_FORMAT: return "The output does not take this format.";
    case FMOD_ERR_OUTPUT_INIT: return "Error initializing output device.";
    case FMOD_ERR_OUTPUT_NOSOFTWARE: return "The output cannot mix.";
    case FMOD_ERR_PLUGIN_MISSING: return "The plug-in the call needs is missing.";
    case FMOD_ERR_UNINITIALIZED: return "The system is not initialized.";
    case FMOD_ERR_UNSUPPORTED: return "The call is not supported here.";
    case FMOD_ERR_VERSION: return "The version does not match.";
    }
    // This test has to follow the switch: placed before it, it would hide the specific text of
    // every listed code from 0 to 95. The cast to int makes the lower bound work even if the
    // enum's underlying type is unsigned. An unlisted 95 gets this text, while 96 and -1 fall
    // through to the last one.
    if (static_cast<int>(result) >= 0 && static_cast<int>(result) < 96)
        return "Error code not used by this kit.";
    return "Unknown error.";
}
