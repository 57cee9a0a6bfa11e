// The audio kit's file callbacks: every file the kit opens by name is read
// through the engine's file system. A name from data resolves only inside
// the player's Data folder or a mounted archive, bundle or memory file; a
// name with a ".." element, or an absolute path anywhere else, is refused
// with FMOD_ERR_FILE_NOTFOUND and one error naming it.
#pragma once

#include "Kits/Audio/AudioKit.h"

FMOD_RESULT AudioKitFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
FMOD_RESULT AudioKitFileClose(void* handle, void* userData);
FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                             void* userData);
FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int position, void* userData);
