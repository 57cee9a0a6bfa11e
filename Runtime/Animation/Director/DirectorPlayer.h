// DirectorPlayer (class 320, abstract): a behaviour that plays one playable
// graph. Play binds the graph's root to the player in a new PlaybackState and
// starts it; the scheduler then advances its time and walks the graph in the
// player's phase. A director player is never in the behaviour update lists:
// the scheduler drives it. The animator derives from it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Playable;
class PlaybackState;
struct FrameInfo;
struct ManagedObject;
struct PhaseCallbackRequest;

class DirectorPlayer : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour, CLASS_DirectorPlayer)
    // The behaviour part, then aligned.
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    DirectorPlayer(MemoryLabel label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    // Leaves the scheduler (the states that play only this player), then
    // stops playing. Runs when the object unregisters; the destructor runs
    // it only for a player still playing (one destroyed without being
    // registered, on the thread that made it): after the clean-up a
    // destructor on the batch-delete thread touches no scheduler.
    void MainThreadCleanup();
    void WillUnregister() override;

    // Never in the behaviour update lists.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // One request: ProcessGraphCallback in phase 2.
    virtual void GetPhaseCallbacks(dynamic_array<PhaseCallbackRequest>& requests);
    // Called on the main thread in the phase after the graph's topology
    // hash changed.
    virtual void OnGraphTopologyChanged(const FrameInfo& frame, Playable* root, int32_t outputPort) {}
    // Called on the main thread in each phase whose preparation of the
    // graph runs on a job, before the job starts: what a node must not do
    // on a worker (rebuild its own inputs, say) is done here.
    virtual void BeforePreparationJob(Playable* root) {}
    virtual int32_t GetTimeMode() const { return 1; }
    virtual double SetTime(double time);
    virtual double GetTime() const;
    // Stops, then plays the graph of root in a new state: time mode from
    // GetTimeMode, phase from ApplyPhaseIndex, bound and started.
    virtual void Play(Playable* root, ManagedObject* userObject);
    virtual void Stop();
    // The phase of a new state: 2 here.
    virtual void ApplyPhaseIndex();

    PlaybackState* GetPlayback() const { return m_Playback; }
    bool IsPlaying() const { return m_Playback != nullptr; }

    static void RegisterClass();

    // The base part of a subclass's transfer: the behaviour part, aligned.
    template<class TransferFunction>
    void TransferDirectorPlayerBase(TransferFunction& transfer);

protected:
    PlaybackState* m_Playback;
};

// Stops the state: queued for the scheduler to free when it was started,
// freed at once when it never was.
void StopPlayback(PlaybackState* state);
