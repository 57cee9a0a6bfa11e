/*
 * Starts and stops the playback of one player. Play builds a fresh PlaybackState, sets it up,
 * binds it and starts it; m_Playback points at that state until Stop hands it to StopPlayback,
 * which decides whether it is freed here or left to the scheduler. Clean-up leaves the scheduler's
 * lists first and stops second.
 */
#include "Runtime/Animation/Director/DirectorPlayer.h"

#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

DirectorPlayer::DirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Playback(nullptr)
{
}

DirectorPlayer::~DirectorPlayer()
{
    // The scheduler lists a player only while it has a playback state.
    if (m_Playback != nullptr)
        MainThreadCleanup();
}

void DirectorPlayer::MainThreadCleanup()
{
    // The scheduler may already be destroyed; the playback state still has to be stopped then.
    if (DirectorScheduler* scheduler = DirectorScheduler::GetPtr())
        scheduler->RemovePlayer(this);
    Stop();
}

void DirectorPlayer::WillUnregister()
{
    // Leaves m_Playback null, so the destructor finds nothing to clean up.
    MainThreadCleanup();
    Behaviour::WillUnregister();
}

template<class TransferFunction>
void DirectorPlayer::TransferDirectorPlayerBase(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Align();
}

template<class TransferFunction>
void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    TransferDirectorPlayerBase(transfer);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(DirectorPlayer)

template void DirectorPlayer::TransferDirectorPlayerBase(BinaryWriteTransfer&);
template void DirectorPlayer::TransferDirectorPlayerBase(BinaryReadTransfer&);
template void DirectorPlayer::TransferDirectorPlayerBase(SwappedBinaryReadTransfer&);
template void DirectorPlayer::TransferDirectorPlayerBase(ReferenceRemapTransfer&);
template void DirectorPlayer::TransferDirectorPlayerBase(TypeTreeBuildTransfer&);
template void DirectorPlayer::TransferDirectorPlayerBase(TypeTreeReadTransfer&);

void DirectorPlayer::GetPhaseCallbacks(dynamic_array<PhaseCallbackRequest>& requests)
{
    requests.push_back(PhaseCallbackRequest{&ProcessGraphCallback, 2});
}

// With no playback state the time is dropped: SetTime(3.0) returns 3.0, yet GetTime still gives
// 0.0.
double DirectorPlayer::SetTime(double time)
{
    if (m_Playback != nullptr)
        m_Playback->SetTime(time);
    return time;
}

double DirectorPlayer::GetTime() const
{
    return m_Playback != nullptr ? m_Playback->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, ManagedObject* userObject)
{
    Stop();
    m_Playback = QUARN_NEW(PlaybackState, kMemDirector)();
    m_Playback->Init();
    m_Playback->SetTimeMode(GetTimeMode());
    // The phase has to be set before the scheduler registers the state, since RegisterNow picks
    // its lists by phase index.
    ApplyPhaseIndex();
    m_Playback->Bind(root, this, -1, userObject);
    m_Playback->Start();
}

void DirectorPlayer::Stop()
{
    if (m_Playback == nullptr)
        return;
    StopPlayback(m_Playback);
    m_Playback = nullptr;
}

void DirectorPlayer::ApplyPhaseIndex()
{
    if (m_Playback != nullptr)
        m_Playback->SetPhaseIndex(2);
}

void DirectorPlayer::RegisterClass()
{
    RegisterAbstractObjectClass<DirectorPlayer>();
}

void StopPlayback(PlaybackState* state)
{
    if (state == nullptr)
        return;
    // A non-zero pendingRemoval after this means the remove queue holds the state and
    // DrainRemovals will free it. Either way the caller must drop its pointer.
    state->Stop();
    // A state the scheduler never took is not freed by it.
    if (state->pendingRemoval == 0)
        QUARN_DELETE(state, kMemDirector);
}
