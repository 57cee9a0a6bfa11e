#include "Runtime/Network/Connect/QuarnConnectService.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Connect/ConnectClock.h"
#include "Runtime/Network/Connect/ConnectPreferences.h"
#include "Runtime/Network/Connect/HardwareStatistics.h"
#include "Runtime/Player/Services/WWW.h"

const char* const kPlayerSessionIdKey = "quarn.player_sessionid";
const char* const kPlayerSessionElapsedTimeKey = "quarn.player_session_elapsed_time";
const char* const kPlayerSessionBackgroundTimeKey = "quarn.player_session_background_time";

QuarnConnectService::~QuarnConnectService()
{
    Unregister();
    SetUpdateRequest(nullptr);
}

void QuarnConnectService::Register()
{
    if (m_Registered)
        return;
    m_Registered = true;
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.pauseChanged.Register(nullptr, &OnPauseChanged, this);
    events.applicationQuit.Register(nullptr, &OnStopEvent, this);
    events.playModeExit.Register(nullptr, &OnStopEvent, this);
    events.runtimeReset.Register(nullptr, &OnStopEvent, this);
    events.sceneLoadedBeforeAwake.Register(nullptr, &OnSceneLoaded, this);
}

void QuarnConnectService::Unregister()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    EngineEventCallbackTable& events = GetEngineEventCallbackTable();
    events.pauseChanged.Unregister(&OnPauseChanged, this);
    events.applicationQuit.Unregister(&OnStopEvent, this);
    events.playModeExit.Unregister(&OnStopEvent, this);
    events.runtimeReset.Unregister(&OnStopEvent, this);
    events.sceneLoadedBeforeAwake.Unregister(&OnSceneLoaded, this);
}

void QuarnConnectService::OnPauseChanged(const void* self, bool paused)
{
    const_cast<QuarnConnectService*>(static_cast<const QuarnConnectService*>(self))
        ->SetState(paused ? kPlayerSessionPaused : kPlayerSessionResumed);
}

void QuarnConnectService::OnStopEvent(const void* self)
{
    const_cast<QuarnConnectService*>(static_cast<const QuarnConnectService*>(self))->SetState(kPlayerSessionStopped);
}

void QuarnConnectService::OnSceneLoaded(const void* self, int scene, AwakeQueue& queue, int loadMode)
{
    // Only the first scene of the player and a scene that replaces all
    // others start a session.
    if (loadMode == 2 || loadMode == 4)
        const_cast<QuarnConnectService*>(static_cast<const QuarnConnectService*>(self))
            ->SetState(kPlayerSessionStarted);
}

uint64_t QuarnConnectService::MakeSessionId(uint32_t x)
{
    const uint32_t t = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t u = x ^ (x << 11);
    const uint32_t r = t ^ u ^ (u >> 8) ^ (t >> 19);
    return ((static_cast<uint64_t>(r) << 32) | r) & 0x7FFFFFFFFFFFFFFFull;
}

void QuarnConnectService::SetState(int32_t state)
{
    if (state == m_State || (m_State == kPlayerSessionStopped && state != kPlayerSessionStarted))
        return;
    const int64_t now = GetConnectTimeMs();
    const int32_t previous = m_State;
    m_State = state;
    if (state == kPlayerSessionStarted || state == kPlayerSessionResumed)
    {
        if (state == kPlayerSessionStarted)
        {
            m_SessionId = GetConnectPrefUInt64(kPlayerSessionIdKey);
            m_ElapsedTime = GetConnectPrefUInt64(kPlayerSessionElapsedTimeKey);
            m_BackgroundTime = static_cast<int64_t>(GetConnectPrefUInt64(kPlayerSessionBackgroundTimeKey));
        }
        else
        {
            CheckHardwareUpdate(*this, false);
        }
        m_ResumeTime = now;
        if (m_SessionId == 0 || now - m_BackgroundTime > kPlayerSessionResumeTimeoutMs || m_ElapsedTime == 0)
        {
            m_ElapsedTime = 0;
            m_SessionId = MakeSessionId(static_cast<uint32_t>(GetConnectMonotonicNs()));
            SetConnectPrefUInt64(kPlayerSessionIdKey, m_SessionId);
            SetConnectPrefUInt64(kPlayerSessionElapsedTimeKey, m_ElapsedTime);
        }
    }
    else
    {
        // A stop while paused adds nothing: the time since the pause was
        // spent in the background, which began at the pause.
        if (previous != kPlayerSessionPaused)
        {
            m_ElapsedTime += static_cast<uint64_t>(now - m_ResumeTime);
            m_BackgroundTime = now;
        }
        SetConnectPrefUInt64(kPlayerSessionElapsedTimeKey, m_ElapsedTime);
        SetConnectPrefUInt64(kPlayerSessionBackgroundTimeKey, static_cast<uint64_t>(m_BackgroundTime));
        CheckHardwareUpdate(*this, true);
    }
    GetEngineEventCallbackTable().playerSessionStateChanged.Invoke(m_State, m_SessionId, m_ElapsedTime);
}

void QuarnConnectService::OnAdsIdRetrieved(const std::string& advertisingId, bool trackingEnabled,
                                           const std::string& error)
{
    if (!error.empty())
        return;
    m_AdvertisingId = advertisingId;
    m_TrackingEnabled = trackingEnabled;
}

void QuarnConnectService::SetUpdateRequest(WWW* request)
{
    if (m_UpdateRequest != nullptr)
        m_UpdateRequest->Release();
    m_UpdateRequest = request;
}
