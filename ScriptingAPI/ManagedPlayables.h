// QuarnEngine.Experimental.Director: the scripting face of playable graphs.
//
// Scripts never hold a node of the director's graph; they hold a Playable, a
// small copyable handle made of the address of the engine's handle record and
// the record's version when the handle was made. A handle is valid while its
// record is set and the versions match; destroying the node raises the
// record's version, so every copy taken before turns invalid at once. The
// engine keeps handle records for the whole process (a reused record gets a
// higher version), so a stale handle always reads a live record.
//
// Every operation is thin: the handle goes by address to an internal call
// whose native body checks it and acts on the node ("This playable is
// invalid. ..." and the like are raised there). The managed side adds the
// bounds checks and the input operations built from those calls (adding,
// setting, setting all, removing), the equality and hash of handles, and the
// construction check of script-defined playables. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"

namespace QuarnEngine::Experimental::Director
{
// The play state of a node.
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};

// What the engine hands a script playable's "PrepareFrame" and
// "ProcessFrame": the frame's number, its time and the time before it, and
// the time scale.
struct FrameData
{
    int32_t m_UpdateId;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;
};

// A handle of a node of a playable graph. The default handle (null record,
// version 0) was never created; an input or output that has no node reads as
// a null record with version 10.
struct Playable
{
    void* m_Handle;
    int32_t m_Version;

    // Never raises.
    Bool IsValid() const;
    void Destroy() const;

    int32_t get_inputCount() const;
    int32_t get_outputCount() const;
    PlayState get_state() const;
    void set_state(PlayState value) const;
    double get_time() const;
    void set_time(double value) const;
    double get_duration() const;
    void set_duration(double value) const;

    // The handles of inputs 0 to count - 1 (the count read once).
    ManagedArrayOf<Playable>* GetInputs() const;
    // No managed bounds check: an index without a node gives (null, 10).
    Playable GetInput(int32_t index) const;
    Playable GetOutput(int32_t index) const;
    // Checks the index against the inputs, then sets the weight; true.
    Bool SetInputWeight(int32_t index, float weight) const;
    // No managed bounds check: the engine answers 0 for an index without an input.
    float GetInputWeight(int32_t index) const;

    // True, or IndexOutOfRangeException: -1 passes when acceptAny is set, a
    // negative index never, otherwise the index must be below the input count.
    Bool CheckInputBounds(int32_t index) const;
    Bool CheckInputBounds(int32_t index, Bool acceptAny) const;

    // The connect internal call; port -1 is any output of the source, and for
    // the target a new input appended after the last.
    static Bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    // Checks the port against the target's inputs, then disconnects it.
    static void Disconnect(Playable target, int32_t inputPort);

    // True only for a handle of the same record and version: a Playable, a
    // typed wrapper (AnimationPlayable, GenericMixerPlayable,
    // AnimatorControllerPlayable, AnimationClipPlayable, AnimationMixerPlayable,
    // AnimationLayerMixerPlayable) or a custom playable. Equal hash codes do
    // not make equal handles.
    Bool Equals(ManagedObject* other) const;
    // The record address's hash exclusive-or the version.
    int32_t GetHashCode() const;

    // Internal calls.
    static Bool INTERNAL_CALL_IsValidInternal(Playable& self);
    static PlayState INTERNAL_CALL_GetPlayStateInternal(Playable& self);
    static void INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState value);
    static double INTERNAL_CALL_GetTimeInternal(Playable& self);
    static void INTERNAL_CALL_SetTimeInternal(Playable& self, double value);
    static double INTERNAL_CALL_GetDurationInternal(Playable& self);
    static void INTERNAL_CALL_SetDurationInternal(Playable& self, double value);
    static int32_t INTERNAL_CALL_GetInputCountInternal(Playable& self);
    static int32_t INTERNAL_CALL_GetOutputCountInternal(Playable& self);
    static void INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& result);
    static void INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& result);
    static void INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight);
    static float INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index);
};

// The static forms of the handle's operations, and the internal calls that
// destroy, connect, disconnect and cast.
struct Playables : ManagedObject
{
    static Bool IsValid(Playable playable);
    static int32_t GetInputCount(Playable playable);
    static int32_t GetOutputCount(Playable playable);
    static PlayState GetPlayState(Playable playable);
    static void SetPlayState(Playable playable, PlayState value);
    static double GetTime(Playable playable);
    static void SetTime(Playable playable, double value);
    static double GetDuration(Playable playable);
    static void SetDuration(Playable playable, double value);
    static Playable GetInput(Playable playable, int32_t index);
    static Playable GetOutput(Playable playable, int32_t index);
    static float GetInputWeight(Playable playable, int32_t index);
    static Bool SetInputWeight(Playable playable, int32_t index, float weight);
    static Bool CheckInputBounds(Playable playable, int32_t index);
    static Bool CheckInputBounds(Playable playable, int32_t index, Bool acceptAny);
    static Bool Equals(Playable playable, ManagedObject* other);

    // Internal calls.
    // The node's managed object when it is of the class (else a new object
    // of the class holding the handle); null for a stale version;
    // NullReferenceException for no record or a record without a node;
    // InvalidCastException for an unrelated class.
    static ManagedObject* CastToInternal(System::Type* type, void* handle, int32_t version);
    static void INTERNAL_CALL_InternalDestroy(Playable& playable);
    static Bool INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort);
};

// A playable of the animation graph and its input operations. A sequence of
// sources is a System.Collections.IEnumerable of boxed Playable values.
struct AnimationPlayable
{
    Playable handle;

    // Connects the source to a new input; its index, or
    // InvalidOperationException when the connection is refused.
    int32_t AddInput(Playable input) const;
    // Checks the index, disconnects a valid input there, connects the source
    // to it; the connect result.
    Bool SetInput(Playable source, int32_t index) const;
    // Empties every input, connects the sources to inputs 0, 1, ... (appending
    // past the last) at weight 1 and sets the weight of every input left over
    // to 0; true when any connection was made. The enumerator is disposed on
    // every path.
    Bool SetInputs(System::Collections::IEnumerable* sources) const;
    Bool RemoveInput(int32_t index) const;
    // Removes inputs 0 to count - 1 (the count read once); true.
    Bool RemoveAllInputs() const;

    Bool IsValid() const { return handle.IsValid(); }
    int32_t get_inputCount() const { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) const { return handle.GetInput(index); }
    Bool Equals(ManagedObject* other) const { return handle.Equals(other); }
    int32_t GetHashCode() const { return handle.GetHashCode(); }
};

// AnimationPlayable's input operations taking the playable by value.
struct AnimationPlayableOps : ManagedObject
{
    static int32_t AddInput(AnimationPlayable target, Playable input) { return target.AddInput(input); }
    static Bool SetInput(AnimationPlayable target, Playable source, int32_t index) { return target.SetInput(source, index); }
    static Bool SetInputs(AnimationPlayable target, System::Collections::IEnumerable* sources) { return target.SetInputs(sources); }
    static Bool RemoveInput(AnimationPlayable target, int32_t index) { return target.RemoveInput(index); }
    static Bool RemoveAllInputs(AnimationPlayable target) { return target.RemoveAllInputs(); }
};

// A node that mixes its inputs by weight.
struct GenericMixerPlayable
{
    Playable handle;

    // A zeroed wrapper filled by the engine's creation call.
    static GenericMixerPlayable Create();
    void Destroy() const { handle.Destroy(); }

    // Internal call.
    static void InternalCreate(GenericMixerPlayable& playable);
};

// The handle an animator controller plays through.
struct AnimatorControllerPlayable
{
    Playable handle;
};

// The handles of the engine's animation nodes: a clip, a mixer that blends
// its inputs by weight, and a layer mixer that stacks them as layers.
struct AnimationClipPlayable
{
    Playable handle;
};
struct AnimationMixerPlayable
{
    Playable handle;
};
struct AnimationLayerMixerPlayable
{
    Playable handle;
};

// Base of script-defined playables.
struct ScriptPlayable : ManagedObject {};

// The overridable callbacks of script-defined animation playables; the
// base's are empty. The director looks a class's callbacks up by name.
struct CustomAnimationPlayableVTable : mr::ObjectVTable
{
    void (*OnSetTime)(ManagedObject* self, float localTime);
    void (*OnSetPlayState)(ManagedObject* self, PlayState newState);
    void (*OnDestroy)(ManagedObject* self);
};

// Base of script-defined animation playables. The engine makes them: it
// writes the handle through SetHandle before the constructor runs, and the
// constructor refuses an object made any other way.
struct CustomAnimationPlayable : ManagedObject
{
    Playable handle;

    // The constructor's check, for the constructors of derived classes too:
    // InvalidOperationException naming the object's class when the handle is
    // not valid.
    static void Construct(ManagedObject* self);
    void SetHandle(int32_t version, void* playableHandle);

    void Destroy();
    // The handle and the animation playable of an instance; a null instance
    // raises NullReferenceException.
    static Playable ToPlayable(CustomAnimationPlayable* self);
    static AnimationPlayable ToAnimationPlayable(CustomAnimationPlayable* self);

    Bool IsValid();
    int32_t get_inputCount();
    int32_t get_outputCount();
    Playable GetInput(int32_t index);
    Playable GetOutput(int32_t index);
    float GetInputWeight(int32_t index);
    Bool SetInputWeight(int32_t index, float weight);
    PlayState get_state();
    void set_state(PlayState value);
    double get_time();
    void set_time(double value);
    double get_duration();
    void set_duration(double value);
    int32_t AddInput(Playable input);
    Bool SetInput(Playable source, int32_t index);
    Bool SetInputs(System::Collections::IEnumerable* sources);
    Bool RemoveInput(int32_t index);
    Bool RemoveAllInputs();
};
extern const CustomAnimationPlayableVTable kCustomAnimationPlayableTable;
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::PlayState);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::FrameData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::Playable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::Playables);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationPlayableOps);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::GenericMixerPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimatorControllerPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::ScriptPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::CustomAnimationPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationClipPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationMixerPlayable);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Experimental::Director::AnimationLayerMixerPlayable);

namespace quarnapi
{
void AddPlayableClasses(mr::AssemblyBuilder& assembly);
}
