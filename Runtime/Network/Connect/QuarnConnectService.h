// The player session service: turns the application's events (first scene
// loaded, pause and resume, quit) into a player session with a 64-bit id,
// the milliseconds played in it and the moment the application went to the
// background. The three are kept in the preferences, so a session goes on
// across a restart when the player comes back within 30 minutes; every
// change is reported to the engine table's playerSessionStateChanged list.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Network/Connect/AdvertisingIdListener.h"

class WWW;

enum PlayerSessionState : int32_t
{
    kPlayerSessionStopped = 0,
    kPlayerSessionStarted = 1,
    kPlayerSessionPaused = 2,
    kPlayerSessionResumed = 3,
};

extern const char* const kPlayerSessionIdKey;
extern const char* const kPlayerSessionElapsedTimeKey;
extern const char* const kPlayerSessionBackgroundTimeKey;
// More time away than this begins a new session.
const int64_t kPlayerSessionResumeTimeoutMs = 1800000;

class QuarnConnectService : public IAdsIdListener
{
public:
    QuarnConnectService() = default;
    QuarnConnectService(const QuarnConnectService&) = delete;
    QuarnConnectService& operator=(const QuarnConnectService&) = delete;
    virtual ~QuarnConnectService();

    // Joins the engine's pause, quit, play-exit, reset and first
    // scene-loaded lists; Unregister leaves them.
    void Register();
    void Unregister();
    bool IsRegistered() const { return m_Registered; }

    void SetState(int32_t state);

    void OnAdsIdRetrieved(const std::string& advertisingId, bool trackingEnabled, const std::string& error) override;

    // A new session id from the monotonic clock: both 32-bit halves the same
    // mix of its low 32 bits of nanoseconds, the top bit cleared.
    static uint64_t MakeSessionId(uint32_t nanoseconds);

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetElapsedTime() const { return m_ElapsedTime; }
    int64_t GetResumeTime() const { return m_ResumeTime; }
    int64_t GetBackgroundTime() const { return m_BackgroundTime; }
    const std::string& GetAdvertisingId() const { return m_AdvertisingId; }
    bool IsTrackingEnabled() const { return m_TrackingEnabled; }
    int64_t GetLastHardwareUpdate() const { return m_LastHardwareUpdate; }
    void SetLastHardwareUpdate(int64_t seconds) { m_LastHardwareUpdate = seconds; }
    // The latest short hardware report; the previous one is released.
    void SetUpdateRequest(WWW* request);
    WWW* GetUpdateRequest() const { return m_UpdateRequest; }

private:
    static void OnPauseChanged(const void* self, bool paused);
    static void OnStopEvent(const void* self);
    static void OnSceneLoaded(const void* self, int scene, class AwakeQueue& queue, int loadMode);

    bool m_Registered = false;
    int32_t m_State = kPlayerSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedTime = 0;
    int64_t m_ResumeTime = 0;
    int64_t m_BackgroundTime = 0;
    std::string m_AdvertisingId;
    bool m_TrackingEnabled = false;
    int64_t m_LastHardwareUpdate = 0;
    WWW* m_UpdateRequest = nullptr;
};
