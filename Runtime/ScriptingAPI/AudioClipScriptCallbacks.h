// The engine's calls into a clip whose samples a script makes: the audio
// module's table of managed methods ("AudioScriptMethods": AudioClip's PCM
// reader and set-position invokers, AudioSettings' configuration-changed
// raiser and the optional WebCamDevice class, looked up in "QuarnEngine.dll")
// and the two calls the audio kit's threads make on a clip's wrapper.
//
//   InvokeScriptPCMReader (clip, buffer, bytes)
//       takes a float array of bytes / 4 elements from a shared cache (its
//       lock held only to take and give back the array, never across the
//       call), invokes AudioClip.InvokePCMReaderCallback_Internal with it
//       and, when that raised nothing, copies the array into the buffer.
//       A raising reader (the invocation logs it), a thread that cannot
//       attach (every slot of the attach table taken), a table not built
//       yet or a missing wrapper leave the buffer as it was and answer false.
//   InvokeScriptPCMSetPosition (clip, position)
//       AudioClip.InvokePCMSetPositionCallback_Internal (position); false
//       under the same conditions.
//
// A thread other than the main one attaches to the managed runtime for the
// call through the counted attach table (ScopedManagedThreadAttach). The
// table is built on the main thread (PrepareAudioScriptMethods) before the
// kit's threads call; they never build it.
#pragma once

#include <cstdint>

struct ManagedObject;
struct ManagedMethod;

enum AudioScriptMethod
{
    kAudioScriptPCMReader = 0,
    kAudioScriptPCMSetPosition = 1,
    kAudioScriptConfigurationChanged = 2,
    kAudioScriptWebCamDeviceClass = 3,
};

// Main thread: builds the table when it is not built.
void PrepareAudioScriptMethods();
// Null while the table is not built or the entry is missing.
ManagedMethod* GetAudioScriptMethod(AudioScriptMethod entry);

bool InvokeScriptPCMReader(ManagedObject* clip, void* buffer, uint32_t bytes);
bool InvokeScriptPCMSetPosition(ManagedObject* clip, int32_t position);

// Arrays the reader cache holds now (for tests).
int32_t ScriptPCMArrayCacheSize();
