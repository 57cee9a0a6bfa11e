/*
 * Drives a real NetworkManager and lets a test read what came out of it as plain strings. SetUp
 * creates the manager, installs it in the manager context and adds a scripted listener; TearDown
 * takes it out again before deleting it. Script messages collect in heard and view calls in
 * FakeView::calls, while the waiting helpers keep updating the manager until an expected entry or
 * packet turns up. Message and Values convert between packet bytes and integers. UseRecordingPeer
 * only has an effect when called before SetUp.
 */
#pragma once

// Test support for the multiplayer layer: a fixture with the game-object
// test world, a NetworkManager in manager-context entry 13 (on the kit's
// ENet peer, or on a recording peer), a fake clock for its send tick, and a
// listener game object whose script records every network message it is
// sent as "Name(value)"; a fake network view that records what the manager
// asks of it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Net/Testing/NetKitTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Network/NetworkManager.h"

namespace networktest
{
inline double& FakeNow()
{
    // A static local in an inline function is one object for the whole program, so the manager's
    // clock and the value a test moves agree across translation units.
    static double now = 100.0;
    return now;
}
inline double FakeClock()
{
    return FakeNow();
}

// Records the manager's calls; a test sets its ID, owner and group.
class FakeView : public NetworkViewLink
{
public:
    NetworkViewID GetViewID() const override { return id; }
    int32_t GetGroup() const override { return group; }
    RakNet::SystemAddress GetOwnerAddress() const override { return owner; }
    void SendState(const RakNet::SystemAddress& target, bool broadcast) override
    {
        calls.push_back(std::string("SendState ") + target.ToString() + (broadcast ? " broadcast" : ""));
    }
    void SendStateToOthers() override { calls.push_back("SendStateToOthers"); }
    void ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID) override
    {
        // The unread bit count is taken without reading from the stream. Message ID 5 with 32 bits
        // left is recorded as "ReceiveState 5 32".
        calls.push_back("ReceiveState " + std::to_string(messageID) + " " + std::to_string(stream.GetNumberOfUnreadBits()));
        lastInfo = info;
    }
    void SetScope(int32_t index, bool inScope) override
    {
        calls.push_back("SetScope " + std::to_string(index) + (inScope ? " in" : " out"));
    }
    void SetInitialStateSent(int32_t index, bool sent) override
    {
        calls.push_back("SetInitialStateSent " + std::to_string(index) + (sent ? " true" : " false"));
    }
    void ClearNetworkState() override { calls.push_back("ClearNetworkState"); }
    GameObject* GetViewGameObject() const override { return nullptr; }

    NetworkViewID id;
    int32_t group = 0;
    RakNet::SystemAddress owner = RakNet::SystemAddress(0u, 0);
    NetworkMessageInfo lastInfo;
    std::vector<std::string> calls;
};

// The waiting helpers measure real time with steady_clock, while the manager reads FakeClock.
// Waiting therefore does not move the manager's time; a test that needs a later send tick changes
// FakeNow itself.
class NetworkManagerTest : public gotest::GameObjectTest
{
protected:
    // Before SetUp: a recording peer in place of the kit's.
    void UseRecordingPeer() { m_UseRecordingPeer = true; }

    void SetUp() override
    {
        gotest::GameObjectTest::SetUp();
        s_Recording = nullptr;
        // The creation hooks go in before the manager exists, so that whatever peer it makes comes
        // from CreateRecording.
        if (m_UseRecordingPeer)
            NetworkManager::SetPeerCreationForTests(&CreateRecording, &DestroyRecording);
        m_Manager = static_cast<NetworkManager*>(ClassRegistry::CreateObject(
            CLASS_NetworkManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset();
        m_Manager->SetRealtimeClock(&FakeClock);
        FakeNow() = 100.0;
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, m_Manager);
        m_Listener = MakeWithTransform("Listener");
        m_Script = Make<gotest::TestScript>("listener");
        m_Script->methods = {"OnServerInitialized", "OnPlayerConnected", "OnConnectedToServer",
                             "OnPlayerDisconnected", "OnDisconnectedFromServer", "OnFailedToConnect",
                             "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer",
                             "OnMasterServerEvent", "OnNetworkInstantiate"};
        // Only an int payload is written with its value, so 3 becomes Name(3). A message with
        // another payload type is recorded by its bare name, and a test has to wait for that exact
        // string.
        m_Script->onMessage = [this](int index, MessageData& data) {
            const std::string name = GetMessageHandler().GetMessageName(index);
            heard.push_back(data.type == kMessageParameterInt ? name + "(" + std::to_string(data.GetInt()) + ")"
                                                              : name);
        };
        m_Listener->AddComponentInternal(m_Script);
        m_Listener->SetActive(true);
    }

    void TearDown() override
    {
        // The context entry is emptied first so that it does not point at a deleted manager.
        GetManagerContext().SetManager(ManagerContext::kNetworkManager, nullptr);
        if (m_Manager != nullptr)
            DeleteObject(m_Manager);
        m_Manager = nullptr;
        // The hooks stay until the manager is deleted, so a peer given up during deletion still
        // goes to the destroy function that matches its creation.
        NetworkManager::SetPeerCreationForTests(nullptr, nullptr);
        s_Recording = nullptr;
        gotest::GameObjectTest::TearDown();
    }

    void RegisterMoreClasses() override
    {
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        NetworkManager::RegisterClass();
    }

    // Runs the manager's frame update (and serves the kit peers) until the
    // listener heard the message or the deadline passes.
    bool UpdateUntilHeard(netkittest::Pump* pump, const std::string& message, int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            m_Manager->NetworkFrameUpdate();
            if (pump != nullptr)
                pump->Drain();
            // The check comes before the deadline test, so even a timeout of 0 gives one update
            // and one look. A message recorded earlier also counts, because heard is not cleared
            // here.
            if (Heard(message))
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Frame updates for a while.
    void UpdateFor(netkittest::Pump* pump, int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
        {
            m_Manager->NetworkFrameUpdate();
            if (pump != nullptr)
                pump->Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool Heard(const std::string& message) const
    {
        return std::find(heard.begin(), heard.end(), message) != heard.end();
    }
    // Waits for an arrival at a kit peer while the manager keeps updating.
    std::optional<netkittest::Arrival> WaitAt(netkittest::Pump& pump, RakNet::RakPeerInterface* peer, uint8_t id,
                                             int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;)
        {
            m_Manager->NetworkFrameUpdate();
            // The zero timeout makes this a poll, so control returns to the manager's update
            // between looks; the loop's own deadline and sleep do the waiting.
            if (std::optional<netkittest::Arrival> arrival = pump.WaitFor(peer, id, 0))
                return arrival;
            if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    netkittest::RecordingPeer* Recording() const { return s_Recording; }

    NetworkManager* m_Manager = nullptr;
    GameObject* m_Listener = nullptr;
    gotest::TestScript* m_Script = nullptr;
    std::vector<std::string> heard;

private:
    static RakNet::RakPeerInterface* CreateRecording()
    {
        // The hooks are plain function pointers without a context argument, so the new peer
        // reaches the fixture through a static.
        s_Recording = new netkittest::RecordingPeer();
        return s_Recording;
    }
    static void DestroyRecording(RakNet::RakPeerInterface* peer) { delete peer; }

    bool m_UseRecordingPeer = false;
    static inline netkittest::RecordingPeer* s_Recording = nullptr;
};

// A packet's bytes: the identifier, then 32-bit values in network order.
inline std::vector<uint8_t> Message(uint8_t id, std::initializer_list<int32_t> values = {})
{
    // The highest byte of each value goes first, and the cast to unsigned keeps the sign out of
    // the shift. Message(7, {258}) gives 7, 0, 0, 1, 2, and a value of -1 gives four bytes of 255.
    std::vector<uint8_t> bytes = {id};
    for (int32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return bytes;
}

// The 32-bit values after the identifier of a message.
inline std::vector<int32_t> Values(const std::vector<uint8_t>& bytes)
{
    std::vector<int32_t> values;
    // Takes whole groups of four after the identifier. Nine bytes give two values, read at 1 and
    // 5; one to three bytes left at the end are ignored, and an empty packet gives no values.
    for (size_t at = 1; at + 4 <= bytes.size(); at += 4)
        values.push_back(static_cast<int32_t>((uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                                              (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3])));
    return values;
}
}  // namespace networktest
