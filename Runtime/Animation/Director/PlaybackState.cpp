/*
 * Keeps the clock and the bindings of a playing graph and takes them into and out of the
 * scheduler. Bind fills parallel arrays and pins the user object with a handle, Start resolves
 * that handle and registers the state, and Stop releases the handle and queues the removal.
 * AdvanceTime steps the one FrameInfo that the graph walks receive. The phase has to be chosen
 * before Start, as a registered state ignores a new one.
 */
#include "Runtime/Animation/Director/PlaybackState.h"

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Services/TimeManager.h"

PlaybackState::PlaybackState()
    : timeMode(0), players(kMemDynamicArray), roots(kMemDynamicArray), topologyHashes(kMemDynamicArray),
      outputPorts(kMemDynamicArray), frame(), pendingRemoval(0)
{
    Init();
}

PlaybackState::~PlaybackState()
{
    // Stop sets the handle to 0 after freeing it, so this frees the handle of a state that was
    // bound but not stopped.
    if (frame.userHandle != 0)
        mr::GCHandleFree(frame.userHandle);
}

void PlaybackState::Init()
{
    timeMode = 0;
    players.clear();
    roots.clear();
    topologyHashes.clear();
    outputPorts.clear();
    frame.frameId = 0;
    frame.time = 0.0;
    frame.ticks = 0;
    frame.tickRate = 0;
    frame.previousTime = 0.0;
    frame.previousTicks = 0;
    frame.previousTickRate = 0;
    frame.timeScale = 1.0f;
    frame.jobSafe = 1;
    frame.changeFlags = 0;
    frame.userObject = nullptr;
    frame.phaseIndex = 2;
    frame.registered = 0;
    frame.stopRequested = 0;
    frame.userHandle = 0;
}

void PlaybackState::SetTime(double time)
{
    frame.time = time;
    // With a tick rate of 1000, a time of 1.5 gives 1500 ticks; with a rate of 0 the ticks are 0
    // and the seconds alone count.
    frame.ticks = static_cast<uint64_t>(static_cast<double>(frame.tickRate) * time);
}

void PlaybackState::Bind(Playable* root, DirectorPlayer* player, int32_t outputPort, ManagedObject* userObject)
{
    if (root == nullptr)
    {
        LogFormat(kLogModeError, 0, "The playable you are trying to bind is null.");
        return;
    }
    if (player == nullptr)
    {
        LogFormat(kLogModeError, 0, "The player you are trying to bind is null.");
        return;
    }
    // The four arrays grow in step, one entry per bind, so one index names a player with its port,
    // root and hash. Both null checks come before the first push to keep the lengths equal.
    players.push_back(player);
    // With three outputs, -1 becomes port 2. A root without outputs keeps -1.
    if (outputPort < 0)
        outputPort = root->GetOutputCount() - 1;
    outputPorts.push_back(outputPort);
    roots.push_back(root);
    frame.frameId = 0;
    // There is one handle per state, not per bind: a later bind replaces the user object, and a
    // null one clears it.
    if (frame.userHandle != 0)
        mr::GCHandleFree(frame.userHandle);
    frame.userHandle = userObject != nullptr ? mr::GCHandleNewPinned(userObject) : 0;
    GraphVisitor visitor = {&PrepareFrameVisit, 1, 0, 1};
    VisitGraph(visitor, frame, root, nullptr, 0, nullptr, nullptr, 1.0f);
    frame.jobSafe = visitor.allNoScript;
    topologyHashes.push_back(visitor.hash);
}

void PlaybackState::Start()
{
    if (frame.registered != 0)
        return;
    frame.userObject = frame.userHandle != 0 ? mr::GCHandleGetTarget(frame.userHandle) : nullptr;
    if (timeMode != kDirectorTimeModeManual)
        DirectorScheduler::Get().Register(this);
    // Set in manual mode too, so it means started rather than listed by the scheduler; Stop then
    // queues manual states for removal as well.
    frame.registered = 1;
}

void PlaybackState::Stop()
{
    frame.stopRequested = 1;
    if (frame.userHandle != 0)
    {
        mr::GCHandleFree(frame.userHandle);
        frame.userHandle = 0;
    }
    frame.userObject = nullptr;
    if (frame.registered != 0)
    {
        // Without a scheduler (at shut-down) the owner frees the state.
        if (DirectorScheduler* scheduler = DirectorScheduler::GetPtr())
            scheduler->QueueRemove(this);
        // Clearing the mark keeps a second Stop from queueing the state again.
        frame.registered = 0;
    }
}

void PlaybackState::SetPhaseIndex(int32_t index)
{
    if (frame.registered == 0 && index >= 0 && index < kDirectorPhaseCount)
        frame.phaseIndex = index;
}

void PlaybackState::SetTimeMode(int32_t mode)
{
    DirectorScheduler* scheduler = DirectorScheduler::GetPtr();
    if (mode == kDirectorTimeModeManual && scheduler != nullptr)
    {
        // The lists may be walked right now: then the removal waits for the
        // next phase run.
        if (scheduler->IsInPhase())
            scheduler->QueueRemove(this);
        else
            scheduler->Unregister(this);
    }
    timeMode = mode;
}

void PlaybackState::AdvanceTime(float deltaTime)
{
    // A topology change reported in one step is forgotten at the next.
    frame.changeFlags = 0;
    const TimeManager* time = GetTimeManagerPtr();
    frame.timeScale = time != nullptr ? time->GetTimeScale() : 1.0f;
    frame.frameId += 1;
    // Saved before the step, so a SetTime between two steps becomes the next previousTime and does
    // not show up as a jump in the delta.
    frame.previousTime = frame.time;
    frame.previousTicks = frame.ticks;
    frame.previousTickRate = frame.tickRate;
    if (frame.tickRate == 0)
    {
        frame.time += static_cast<double>(deltaTime);
        frame.ticks = 0;
        return;
    }
    const uint32_t rate = frame.tickRate;
    frame.ticks = static_cast<uint64_t>(static_cast<double>(frame.ticks) + static_cast<double>(deltaTime) * rate);
    frame.time = static_cast<double>(frame.ticks / rate);
}
