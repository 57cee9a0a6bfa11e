// Test support of the director: a fixture with a fresh scheduler and the
// global job queue, a director player that records what the scheduler tells
// it, and script playables of a test assembly ("DirectorTests.dll") over the
// engine's API assembly that journal their callbacks.
//
// The managed classes are defined in DirectorTestClasses.h: include that from
// one file of a program only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Jobs/JobsTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace directortest
{
namespace director = QuarnEngine::Experimental::Director;

// What the script playables were told, in order ("<class>.<callback>...").
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}
// Callbacks that ran on a thread other than the test's.
inline int& OffThreadCalls()
{
    static int calls = 0;
    return calls;
}
inline std::thread::id& TestThread()
{
    static std::thread::id id;
    return id;
}
inline void Note(const std::string& entry)
{
    if (std::this_thread::get_id() != TestThread())
        ++OffThreadCalls();
    Journal().push_back(entry);
}

// All five callbacks; "ProcessFrame" raises when told to.
struct JournalPlayable : director::ScriptPlayable
{
    int32_t raiseInProcess;

    void PrepareFrame(director::FrameData frame) { Note("Journal.PrepareFrame " + std::to_string(frame.m_UpdateId)); }
    void ProcessFrame(director::FrameData frame, ManagedObject* user)
    {
        Note("Journal.ProcessFrame " + std::to_string(frame.m_UpdateId) + (user != nullptr ? " user" : " null"));
        if (raiseInProcess != 0)
            mr::RaiseNamed("System", "InvalidOperationException", "ProcessFrame failed on purpose");
    }
    void OnSetTime(float time) { Note("Journal.OnSetTime " + std::to_string(static_cast<int>(time * 100.0f))); }
    void OnSetPlayState(director::PlayState state) { Note("Journal.OnSetPlayState " + std::to_string(static_cast<int>(state))); }
    void OnDestroy() { Note("Journal.OnDestroy"); }
};
// Only "PrepareFrame": time and play state stop at it.
struct PrepareOnlyPlayable : director::ScriptPlayable
{
    void PrepareFrame(director::FrameData frame) { Note("PrepareOnly.PrepareFrame " + std::to_string(frame.m_UpdateId)); }
};
// No callbacks at all.
struct QuietPlayable : director::ScriptPlayable {};
}  // namespace directortest

QUARN_DECLARE_MANAGED_TYPE(directortest::JournalPlayable);
QUARN_DECLARE_MANAGED_TYPE(directortest::PrepareOnlyPlayable);
QUARN_DECLARE_MANAGED_TYPE(directortest::QuietPlayable);

namespace directortest
{
inline bool LoadDirectorTests()
{
    static const bool loaded = [] {
        if (LoadQuarnEngineForTests() == nullptr)
            return false;
        mr::RegisterAssembly("DirectorTests.dll", [](mr::AssemblyBuilder& assembly) {
            assembly.Add<JournalPlayable>();
            assembly.Add<PrepareOnlyPlayable>();
            assembly.Add<QuietPlayable>();
        });
        return mr::ImageLoad("DirectorTests") != nullptr;
    }();
    return loaded;
}

// A director player that records what the scheduler tells it. Its phase,
// time mode and phase callbacks are the test's to choose.
class RecordingPlayer : public DirectorPlayer
{
public:
    RecordingPlayer() : DirectorPlayer(kMemBaseObject, ObjectCreationMode::CreateDefault) {}

    void GetPhaseCallbacks(dynamic_array<PhaseCallbackRequest>& requests) override
    {
        if (extraPhaseCallback != nullptr)
            requests.push_back(PhaseCallbackRequest{extraPhaseCallback, extraPhase});
        DirectorPlayer::GetPhaseCallbacks(requests);
    }
    void OnGraphTopologyChanged(const FrameInfo& frame, Playable* root, int32_t outputPort) override
    {
        ++topologyCalls;
        if (std::this_thread::get_id() != TestThread())
            ++topologyCallsOffThread;
        lastTopologyRoot = root;
    }
    int32_t GetTimeMode() const override { return timeMode; }
    void ApplyPhaseIndex() override
    {
        if (m_Playback != nullptr)
            m_Playback->SetPhaseIndex(phase);
    }

    int32_t phase = 2;
    int32_t timeMode = 1;
    PhaseCallback extraPhaseCallback = nullptr;
    int32_t extraPhase = 0;
    int topologyCalls = 0;
    int topologyCallsOffThread = 0;
    Playable* lastTopologyRoot = nullptr;
};

// A fresh scheduler per test (its hooks filled), the global job queue, and
// the managed runtime with the test assembly.
class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        ASSERT_TRUE(LoadDirectorTests());
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
        Journal().clear();
        OffThreadCalls() = 0;
        TestThread() = std::this_thread::get_id();
    }
    void TearDown() override
    {
        for (RecordingPlayer* player : m_Players)
            delete player;
        m_Players.clear();
        DirectorScheduler::Get().ExitPlayMode();
        for (Playable* node : m_Nodes)
            if ((node->GetStateBits() & kPlayableDestroyRequested) == 0)
                QUARN_DELETE(node, kMemDirector);
        m_Nodes.clear();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    // An engine node (no script callbacks), deleted at the end unless the
    // test destroyed it through the scheduler.
    Playable* EngineNode(int32_t kind = 0)
    {
        Playable* node = QUARN_NEW(Playable, kMemDirector)(kind);
        m_Nodes.push_back(node);
        return node;
    }
    // A node of a script class of the test assembly.
    template<class T>
    Playable* ScriptNode()
    {
        Playable* node = QUARN_NEW(Playable, kMemDirector)(mr::ClassOf<T>(), 1);
        m_Nodes.push_back(node);
        return node;
    }
    RecordingPlayer* Player()
    {
        m_Players.push_back(new RecordingPlayer());
        return m_Players.back();
    }
    // Every node made here that the scheduler destroyed is forgotten.
    void ForgetNode(Playable* node)
    {
        m_Nodes.erase(std::remove(m_Nodes.begin(), m_Nodes.end(), node), m_Nodes.end());
    }

    jobstest::GlobalQueueScope m_Jobs;
    std::vector<Playable*> m_Nodes;
    std::vector<RecordingPlayer*> m_Players;
};
}  // namespace directortest
