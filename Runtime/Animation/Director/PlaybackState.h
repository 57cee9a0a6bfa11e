// PlaybackState: the time line of a playing graph (one per DirectorPlayer
// that plays) and the FrameInfo every node operation receives.
//
// Time modes: 0 and 1 step by the frame's delta time, 2 by the unscaled
// delta time, 3 is manual (never stepped by the scheduler); other values
// step by 0. A state lives from DirectorPlayer::Play until the phase run
// after Stop: bound, started (registered with the scheduler unless manual),
// stop requested (queued for removal), then unregistered and freed.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class DirectorPlayer;
class Playable;
struct ManagedObject;

struct FrameInfo
{
    int32_t frameId;
    double time;
    uint64_t ticks;
    uint32_t tickRate;  // 0: the time is held in seconds only
    double previousTime;
    uint64_t previousTicks;
    uint32_t previousTickRate;
    float timeScale;
    uint8_t jobSafe;      // every node reached at bind time has no script callbacks
    int32_t changeFlags;  // bit 0: the topology changed since the last step
    ManagedObject* userObject;
    int32_t phaseIndex;  // 0-6
    uint8_t registered;
    uint8_t stopRequested;
    uint32_t userHandle;
};

enum : int32_t
{
    kDirectorTimeModeManual = 3,
    kFrameTopologyChanged = 1,
};

class PlaybackState
{
public:
    PlaybackState();
    ~PlaybackState();

    // The defaults: time mode 0, phase 2, job safe, nothing bound.
    void Init();
    void SetTime(double time);
    double GetTime() const { return frame.time; }
    // Adds one bind (root, player, output port; -1: the root's last output).
    // Logs and does nothing for a null root or player.
    void Bind(Playable* root, DirectorPlayer* player, int32_t outputPort, ManagedObject* userObject);
    void Start();
    // Queues the state for removal when registered; it is freed by the next
    // phase run (a state never registered is not queued).
    void Stop();
    void SetPhaseIndex(int32_t index);
    void SetTimeMode(int32_t mode);
    int32_t GetTimeMode() const { return timeMode; }
    void AdvanceTime(float deltaTime);

    int32_t timeMode;
    dynamic_array<DirectorPlayer*> players;
    dynamic_array<Playable*> roots;
    dynamic_array<uint64_t> topologyHashes;
    dynamic_array<int32_t> outputPorts;
    FrameInfo frame;
    // Set while the state waits on the scheduler's removal stack (it is
    // queued once at most).
    uint8_t pendingRemoval;
};
