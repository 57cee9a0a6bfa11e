// Script audio filters: a script component whose class has
// OnAudioFilterRead(float[] data, int channels) owns an AudioCustomFilter,
// whose kit unit hands every block of samples to that method on the kit's
// mixer thread and writes the script's result back into the mix.
//
// The unit is placed by others: an audio source on the same game object puts
// it on its wet group, or plays it as its sound when it has no clip; an audio
// listener puts it at the head of the audio manager's FX_IgnoreVol group. A
// unit is on at most one connection; a filter played by a source is not
// attached by a listener and the other way round.
//
// A new unit starts bypassed; the script component clears the bypass while it
// is in its update managers and sets it while it is out (through the audio
// module's filter operations, which the script host installed here drives).
//
// The read callback: a disabled component, a component without a managed
// object, a script that raises, or a thread that cannot attach to the managed
// runtime (its table of attached threads full) leaves the block as it came
// in: the input is copied to the output, min(input, output) channels of each
// frame. Otherwise the input block (frames x input channels floats) is copied
// into the shared filter array, the script runs on it, and the array is
// copied to the output (min(input, output) channels of each frame).
//
// ScriptAudioBuffers: the managed float arrays shared by every script audio
// callback, each pinned: the reader array of 4096 floats and the filter array
// of DSP buffer length x max(output channels, maximum input channels) floats.
// A block of another size gets a fresh array for that call. Made on first
// request, remade (their old handles freed) when the kit restarts.
//
// Main thread, except the read callback (the kit's mixer thread, or the
// thread rendering the recording output).
#pragma once

#include <cstdint>
#include <vector>

#include "Kits/Audio/AudioKit.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class AudioListener;
class AudioSource;
class GameObject;
class MonoBehaviour;
struct ManagedArray;
struct ManagedMethod;
struct ManagedObject;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour& behaviour);
    // Cleanup.
    virtual ~AudioCustomFilter();

    // Makes the unit when there is none (nothing while audio is disabled or
    // the kit is not running): bypassed, reading through ReadCallback.
    void Init();
    // A source playing the unit stops (one-shots too); the unit goes.
    void Cleanup();
    // Releases the unit only (the source that released it lets go itself);
    // the next request makes a new one.
    void ReleaseDSP();
    // At kit shut-down: keeps the unit's bypass state for the unit made
    // after the restart (the unit is released after the sources let go).
    void SaveBypassState();

    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool GetSavedBypassState() const { return m_SavedBypassState; }

    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioListener* GetListener() const { return m_Listener; }
    void SetListener(AudioListener* listener) { m_Listener = listener; }

    // The filter of a unit made by Init (its user data); null otherwise.
    static AudioCustomFilter* FromDSP(FMOD::DSP* dsp);
    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                    int inChannels, int outChannels);

private:
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour;
    bool m_SavedBypassState = true;
    bool m_HasSavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
};

// One block through a script's OnAudioFilterRead(data, inChannels): the
// input (length x inChannels floats) is copied into `data` (at least that
// long), the method runs on `instance` (an exception is logged with the
// context's instance ID), and without an exception min(inChannels,
// outChannels) channels of each frame are copied to the output. False (the
// output untouched) when the array is too short or the script raised.
bool RunScriptAudioFilter(ManagedObject* instance, ManagedMethod* method, InstanceID context, ManagedArray* data,
                          const float* in, float* out, unsigned int length, int inChannels, int outChannels);

// The filters of the script components of a game object, in component
// order; with `create`, a filter is made for a component that has none yet
// (when its class has OnAudioFilterRead and its game object is active).
void GetScriptAudioFilters(GameObject& gameObject, bool create, std::vector<AudioCustomFilter*>& outFilters);

// Every filter that exists now (main thread).
const std::vector<AudioCustomFilter*>& GetLiveAudioFilters();

namespace ScriptAudioBuffers
{
// Makes both arrays (freeing the handles of the previous ones). Nothing when
// audio is disabled or the kit is not running.
void Allocate();
// Allocate again when the arrays were made before (after a kit restart).
void ReallocateIfMade();
// Frees both arrays' handles (scripting shut-down).
void Release();
// The preallocated array when its length is n, else a new array of n floats.
ManagedArray* GetFilterArray(int32_t n);
ManagedArray* GetReaderArray(int32_t n);
int32_t GetFilterArrayLength();
int32_t GetReaderArrayLength();
}  // namespace ScriptAudioBuffers

// Installs the script host over the audio module's filter operations and the
// sources' filter services; and removes them.
void InstallScriptAudioFilters();
void UninstallScriptAudioFilters();
