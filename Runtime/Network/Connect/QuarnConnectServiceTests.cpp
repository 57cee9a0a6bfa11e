// The player session service on the fake clock: sessions that go on across
// a pause and a restart within 30 minutes and begin anew after more, the
// load modes that start one, a resume while stopped, and the session-state
// list hearing every change in order.
#include "Runtime/Network/Connect/QuarnConnectService.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Serialize/AwakeQueue.h"

using namespace connecttest;

namespace
{
typedef std::tuple<int32_t, uint64_t, uint64_t> Heard;
std::vector<Heard> s_Heard;
void Record(int32_t state, uint64_t id, uint64_t elapsed) { s_Heard.emplace_back(state, id, elapsed); }

class Connect_Session : public ConnectTest
{
protected:
    void SetUp() override
    {
        ConnectTest::SetUp();
        s_Heard.clear();
        GetEngineEventCallbackTable().playerSessionStateChanged.Register(&Record);
    }
    void TearDown() override
    {
        GetEngineEventCallbackTable().playerSessionStateChanged.Unregister(&Record);
        ConnectTest::TearDown();
    }
    // A run of the player: the connect settings and their session service.
    QuarnConnectService& Run() { return CreateSettings()->GetSessionService(); }
    void LoadFirstScene(int mode = 2)
    {
        AwakeQueue queue(kMemTempAlloc);
        GetEngineEventCallbackTable().sceneLoadedBeforeAwake.Invoke(1, queue, mode);
    }
    void Pause(bool paused) { GetEngineEventCallbackTable().pauseChanged.Invoke(paused); }
    void Quit() { GetEngineEventCallbackTable().applicationQuit.Invoke(); }
    void Advance(int64_t ms)
    {
        FakeNowMs() += ms;
        FakeMonotonicNs() += static_cast<uint64_t>(ms) * 1000000u + 7919u;
    }
    uint64_t Stored(const char* key) { return std::stoull(prefs.values.at(key)); }
};
}  // namespace

TEST_F(Connect_Session, APauseOfFiveMinutesKeepsTheSessionAndCountsOnlyThePlayedTime)
{
    QuarnConnectService& service = Run();
    LoadFirstScene();
    const uint64_t id = service.GetSessionId();
    ASSERT_NE(id, 0u);
    Advance(10000);
    Pause(true);
    EXPECT_EQ(service.GetElapsedTime(), 10000u);
    EXPECT_EQ(Stored(kPlayerSessionBackgroundTimeKey), static_cast<uint64_t>(FakeNowMs()));
    Advance(5 * 60 * 1000);
    Pause(false);
    EXPECT_EQ(service.GetSessionId(), id);
    Advance(3000);
    Pause(true);
    EXPECT_EQ(service.GetSessionId(), id);
    EXPECT_EQ(service.GetElapsedTime(), 13000u);
    EXPECT_EQ(Stored(kPlayerSessionElapsedTimeKey), 13000u);
}

TEST_F(Connect_Session, ARestartContinuesTheStoredSessionWithinThirtyMinutesAndBeginsANewOneAfter)
{
    struct Case
    {
        int64_t away;
        bool same;
    };
    const Case cases[] = {{60 * 1000, true}, {kPlayerSessionResumeTimeoutMs, true},
                          {kPlayerSessionResumeTimeoutMs + 1, false}, {31 * 60 * 1000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.away);
        prefs.values.clear();
        QuarnConnectService& first = Run();
        LoadFirstScene();
        const uint64_t id = first.GetSessionId();
        Advance(4000);
        Pause(true);
        const uint64_t pausedAt = static_cast<uint64_t>(FakeNowMs());
        // Quitting later adds no played time and keeps the moment of the
        // pause as the start of the background time.
        Advance(20000);
        Quit();
        EXPECT_EQ(first.GetState(), kPlayerSessionStopped);
        EXPECT_EQ(Stored(kPlayerSessionIdKey), id);
        EXPECT_EQ(Stored(kPlayerSessionElapsedTimeKey), 4000u);
        EXPECT_EQ(Stored(kPlayerSessionBackgroundTimeKey), pausedAt);

        Advance(c.away - 20000);
        QuarnConnectService& second = Run();
        LoadFirstScene();
        if (c.same)
        {
            EXPECT_EQ(second.GetSessionId(), id);
            EXPECT_EQ(second.GetElapsedTime(), 4000u);
        }
        else
        {
            EXPECT_NE(second.GetSessionId(), id);
            EXPECT_EQ(second.GetElapsedTime(), 0u);
            EXPECT_EQ(Stored(kPlayerSessionIdKey), second.GetSessionId());
            EXPECT_EQ(Stored(kPlayerSessionElapsedTimeKey), 0u);
        }
        Quit();
    }
}

TEST_F(Connect_Session, AStoredSessionWithoutPlayedTimeOrWithoutAnIdBeginsAnew)
{
    for (const char* missing : {kPlayerSessionIdKey, kPlayerSessionElapsedTimeKey})
    {
        SCOPED_TRACE(missing);
        prefs.values.clear();
        QuarnConnectService& first = Run();
        LoadFirstScene();
        const uint64_t id = first.GetSessionId();
        Advance(2000);
        Quit();
        prefs.values[missing] = "not a number";
        Advance(1000);
        QuarnConnectService& second = Run();
        LoadFirstScene();
        EXPECT_NE(second.GetSessionId(), id);
        EXPECT_EQ(second.GetElapsedTime(), 0u);
    }
}

TEST_F(Connect_Session, OnlyLoadModesTwoAndFourStartASession)
{
    struct Case
    {
        int mode;
        int32_t state;
    };
    const Case cases[] = {{0, kPlayerSessionStopped}, {1, kPlayerSessionStopped}, {3, kPlayerSessionStopped},
                          {2, kPlayerSessionStarted}, {4, kPlayerSessionStarted}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s_Heard.clear();
        QuarnConnectService& service = Run();
        LoadFirstScene(c.mode);
        EXPECT_EQ(service.GetState(), c.state);
        EXPECT_EQ(s_Heard.size(), c.state == kPlayerSessionStarted ? 1u : 0u);
        Quit();
    }
}

TEST_F(Connect_Session, EventsBeforeTheStartChangeNothingAndReportNothing)
{
    QuarnConnectService& service = Run();
    Pause(false);
    Pause(true);
    Quit();
    GetEngineEventCallbackTable().playModeExit.Invoke();
    EXPECT_EQ(service.GetState(), kPlayerSessionStopped);
    EXPECT_EQ(service.GetSessionId(), 0u);
    EXPECT_TRUE(s_Heard.empty());
    EXPECT_TRUE(prefs.values.empty());
    // After a stop, likewise.
    LoadFirstScene();
    Quit();
    s_Heard.clear();
    Pause(false);
    EXPECT_EQ(service.GetState(), kPlayerSessionStopped);
    EXPECT_TRUE(s_Heard.empty());
}

TEST_F(Connect_Session, TheSessionStateListHearsEveryChangeInOrder)
{
    QuarnConnectService& service = Run();
    LoadFirstScene();
    LoadFirstScene(4);  // already started: nothing
    const uint64_t id = service.GetSessionId();
    Advance(1500);
    Pause(true);
    Pause(true);
    Advance(100000);
    Pause(false);
    Advance(500);
    Quit();
    GetEngineEventCallbackTable().runtimeReset.Invoke();
    const std::vector<Heard> expected = {
        {kPlayerSessionStarted, id, 0}, {kPlayerSessionPaused, id, 1500},
        {kPlayerSessionResumed, id, 1500}, {kPlayerSessionStopped, id, 2000}};
    EXPECT_EQ(s_Heard, expected);
}

TEST_F(Connect_Session, AResumeAfterMoreThanThirtyMinutesInTheBackgroundBeginsANewSession)
{
    QuarnConnectService& service = Run();
    LoadFirstScene();
    const uint64_t id = service.GetSessionId();
    Advance(5000);
    Pause(true);
    Advance(kPlayerSessionResumeTimeoutMs + 1);
    Pause(false);
    EXPECT_NE(service.GetSessionId(), id);
    EXPECT_EQ(service.GetElapsedTime(), 0u);
    EXPECT_EQ(std::get<1>(s_Heard.back()), service.GetSessionId());
}

TEST(Connect_SessionId, BothHalvesAreTheMixOfTheClocksLowBitsAndTheTopBitIsClear)
{
    for (uint32_t x : {0u, 1u, 123456789u, 0x80000000u, 0xFFFFFFFFu})
    {
        const uint64_t id = QuarnConnectService::MakeSessionId(x);
        const uint32_t t = x * 0x6AB51B9Du + 0x714ACB3Fu;
        const uint32_t u = x ^ (x << 11);
        const uint32_t r = t ^ u ^ (u >> 8) ^ (t >> 19);
        EXPECT_EQ(static_cast<uint32_t>(id), r) << x;
        EXPECT_EQ(static_cast<uint32_t>(id >> 32), r & 0x7FFFFFFFu) << x;
        EXPECT_EQ(id >> 63, 0u);
    }
    // x = 0: t = 0x714ACB3F, u = 0, r = t ^ (t >> 19) = 0x714AC516.
    EXPECT_EQ(QuarnConnectService::MakeSessionId(0), 0x714AC516714AC516ull);
}
