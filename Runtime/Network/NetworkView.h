#pragma once

// NetworkView (class 148, "NetworkView"): the component that makes a game
// object take part in the multiplayer layer. It carries the object's view
// ID, names the observed component whose state it synchronises (mode 0 off,
// 1 reliable delta-compressed, any other unreliable), and keeps per player
// scope index whether the player is in scope and has had its initial state.
// While enabled it sits in the manager's synchronised or other view list.
//
// Serialised after the behaviour: "m_StateSynchronization" (int),
// "m_Observed" (PPtr<Component>) and "m_ViewID" ("NetworkViewID": "m_ID",
// "m_Type"; the level prefix is not stored). Main thread only.

#include <cstdint>
#include <vector>

#include "Kits/Net/NetTypes.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace RakNet
{
class RakPeerInterface;
struct RPCParameters;
}
class MonoBehaviour;
struct ManagedMethod;


class NetworkStatePacker;
class Transform;

class NetworkView : public Behaviour, public NetworkViewLink
{
    QUARN_DECLARE_OBJECT_CLASS(NetworkView, Behaviour, CLASS_NetworkView)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    static void RegisterClass();
    // Class start-up and clean-up: the script-class cache's registration of
    // methods marked RPC.
    static void InitializeClass();
    static void CleanupClass();

    // The handler of every call name of a script method marked RPC.
    static void HandleRPC(RakNet::RPCParameters* call);
    // Calls the method of that name on the first script of the game object
    // that has it marked RPC and takes the arguments (from their position).
    void CallRPCOnScripts(const char* name, RakNet::BitStream& arguments, const RakNet::SystemAddress& sender,
                          const NetworkViewID& viewID, const RakNet::Time* timestamp);
    // Sends a call of this view from this peer: the view ID, the 3-bit mode
    // and the packed values (mode 3 adds the pass-on bit and the target
    // player for a client). A server sends it to the players the receivers
    // name and keeps it when bit 2 asks; a client sends it to the server,
    // which passes it on. Receivers "all" (and "server" on the server) also
    // run it here at once. False, logged, when nobody was reached.
    bool SendRPC(const char* name, int32_t mode, const RakNet::BitStream& values, NetworkPlayer target = kNoPlayerIndex);
    // Decodes one value per parameter and calls the method; false on a
    // mismatch (logged) or an exception.
    bool InvokeRPCMethod(MonoBehaviour& behaviour, ManagedMethod* method, RakNet::BitStream& arguments,
                         const RakNet::SystemAddress& sender, const NetworkViewID& viewID, const RakNet::Time* timestamp);

    // Observes the game object's transform when m_Observed is not a live
    // component.
    void Reset() override;
    // Settles scene view IDs (a fresh one for an all-zero ID while the world
    // is not playing; the current level prefix for one loaded from a file).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // NetworkViewLink.
    NetworkViewID GetViewID() const override { return m_ViewID; }
    int32_t GetGroup() const override { return m_Group; }
    RakNet::SystemAddress GetOwnerAddress() const override { return m_Owner; }
    void SendState(const RakNet::SystemAddress& target, bool broadcast) override;
    void SendStateToOthers() override { SendState(m_Owner, true); }
    void ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID) override;
    void SetScope(int32_t scopeIndex, bool inScope) override;
    void SetInitialStateSent(int32_t scopeIndex, bool sent) override;
    void ClearNetworkState() override;
    GameObject* GetViewGameObject() const override { return GetGameObjectPtr(); }

    // The ID, its owner (this peer when the ID is mine, on a server the
    // owning player, else nobody) and the scope size (every known player in
    // scope).
    void SetViewID(const NetworkViewID& id);
    // A scope index past the end counts as in scope (and grows the array).
    bool IsInScope(int32_t scopeIndex);
    bool GetInitialStateSent(int32_t scopeIndex) const;

    Component* GetObserved() const;
    void SetObserved(Component* observed) { m_Observed = observed; }
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode);
    void SetGroup(int32_t group) { m_Group = group; }
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState; }

    // Packs the observed component's state (27, time, identifier, view ID,
    // values); the packer's changed flag.
    bool Pack(RakNet::BitStream& stream, uint8_t messageID, const dynamic_array<uint8_t>* previous,
              dynamic_array<uint8_t>* newState);

private:
    bool Serialize(NetworkStatePacker& packer, const NetworkMessageInfo& info, bool sending);
    // A rigid body (class Rigidbody or derived) through the physics module:
    // position, rotation, velocity, angular velocity.
    bool SerializeRigidbody(Component& rigidbody, NetworkStatePacker& packer);
    // A script's OnSerializeNetworkView with a stream over the packer, when
    // its game object is active and its class has one.
    bool SerializeScript(MonoBehaviour& behaviour, NetworkStatePacker& packer, const NetworkMessageInfo& info);

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    RakNet::SystemAddress m_Owner;
    int32_t m_Group;
    int32_t m_StateSynchronization;
    dynamic_array<uint8_t> m_LastPackState;
    dynamic_array<uint8_t> m_LastUnpackState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_HasReceivedInitialState;
};

// The scripting NetworkViewID and NetworkMessageInfo records as scripts
// receive them (level prefix, ID, type; time in seconds, sender, view).
struct ScriptViewID
{
    int32_t levelPrefix;
    int32_t id;
    int32_t type;
};
struct ScriptMessageInfo
{
    double timestamp;
    int32_t sender;
    ScriptViewID viewID;
};
ScriptViewID ToScriptViewID(const NetworkViewID& id);
ScriptMessageInfo ToScriptMessageInfo(const NetworkMessageInfo& info);

// The script-class cache tells the view layer of every method marked RPC:
// its name is registered with the manager's peer (and remembered for a
// manager made later).
void InstallNetworkCallRegistration();
bool IsNetworkCallRegistrationInstalled();
void RegisterKnownNetworkCalls(RakNet::RakPeerInterface& peer);

// Calls "OnNetworkInstantiate" with the message information on every script
// of the game object that defines it; a script whose class is missing is
// logged.
void CallNetworkInstantiate(GameObject& gameObject, const NetworkMessageInfo& info);
