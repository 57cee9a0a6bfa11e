#pragma once

// NetworkManager (class 149, "NetworkManager", manager-context entry 13):
// the global manager of the legacy multiplayer layer. It owns the kit peer
// through which the game runs as server or client, the connected players,
// the view lists and the view-ID allocator; it dispatches every arriving
// packet once per frame (NetworkFrameUpdate, from the player loop while the
// world plays), answers the client handshake (131 -> 129), sends the views'
// state at m_Sendrate and runs the ping worker.
//
// Nothing starts a peer until InitializeServer or Connect is called (tests
// and the sample session); until then the manager is built, ticks and
// answers nothing.
//
// Scripts hear of it through built-in messages sent to every active game
// object (SendNetworkMessage). Errors are logged at m_DebugLevel 0 and
// above, information at 1, everything at 2.
//
// Its settings record (m_DebugLevel, m_Sendrate, m_AssetToPrefab) is read
// from the global managers file. Main thread only, except the ping worker.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetTypes.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkTypes.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace RakNet
{
class RakPeerInterface;
struct Packet;
struct RPCParameters;
}
class GameObject;
class NetworkConnectionTester;
struct MessageIdentifier;
namespace RakNet
{
class NatPunchthroughClient;
}

// How a call is sent: the low two bits choose the receivers, bit 2 asks the
// server to keep it for players who connect later.
enum RPCMode : int32_t
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCSpecificPlayer = 3,
    kRPCBuffered = 4,
    kRPCReceiverMask = 3
};

// A call the server keeps for later players, in arrival order.
struct BufferedRPC
{
    std::string name;
    NetworkPlayer sender = kNoPlayerIndex;
    NetworkViewID viewID;
    int32_t group = 0;
    // A copy of the argument bits.
    std::unique_ptr<RakNet::BitStream> arguments;
};

// m_AssetToPrefab's order: the four words compared in order as unsigned
// numbers, the first that differs deciding.
struct GUIDWordOrder
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};

class NetworkManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, CLASS_NetworkManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::map<GUID, PPtr<GameObject>, GUIDWordOrder> AssetToPrefab;

    // The peer the manager makes (tests and fuzz targets may give their own:
    // null restores the kit peer).
    typedef RakNet::RakPeerInterface* (*PeerCreate)();
    typedef void (*PeerDestroy)(RakNet::RakPeerInterface* peer);
    static void SetPeerCreationForTests(PeerCreate create, PeerDestroy destroy);
    // A kit peer as the manager makes its own (the master server interface
    // makes its query peer so), and its end.
    static RakNet::RakPeerInterface* CreateKitPeer();
    static void DestroyKitPeer(RakNet::RakPeerInterface* peer);

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the peer, drains the ping queue, forgets every view.
    ~NetworkManager() override;

    static void RegisterClass();

    // m_DebugLevel 0, m_Sendrate 15, an empty m_AssetToPrefab.
    void Reset() override;
    // Rebuilds the prefab-to-asset map.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    bool ClassQueryFlag() const override { return true; }
    // Acts only when the input manager's quit flag is set: disconnects (100
    // ms), detaches the NAT client, forgets the services' addresses and the
    // connection test, waits for the ping worker.
    void ApplicationQuitting() override;
    void NetworkFrameUpdate() override;

    // The server start: starts the peer on the port (bound to the address,
    // any when empty), role server, player index 0, the maximum connections
    // and the server's own view-ID batches; "OnServerInitialized" with 0.
    // 0 on success, -1 when the peer does not start.
    int InitializeServer(int connections, int port, const char* bindAddress = "");
    // Starts a client connection (starting the peer first): 0, -2 when the
    // proxy is on and cannot be reached, or -3 when the kit refuses to
    // connect.
    int Connect(const char* address, int port, const char* password = "");
    // Shuts the peer down (waiting up to the timeout for the others to be
    // told), tells scripts "OnDisconnectedFromServer" 19 when it was server
    // or client, and forgets the session.
    void Disconnect(int timeoutMs, bool resetParameters);

    // A handler may pause the dispatch after the current packet.
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }

    // Dispatches one packet as NetworkFrameUpdate does (the fuzz target and
    // tests feed packets this way).
    void ProcessPacket(RakNet::Packet* packet);

    // Players.
    int GetPlayerIndex(const RakNet::SystemAddress& address) const;
    ConnectedPlayer* GetConnectedPlayer(const RakNet::SystemAddress& address);
    ConnectedPlayer* GetConnectedPlayer(NetworkPlayer player);
    const std::vector<ConnectedPlayer>& GetPlayers() const { return m_Players; }
    bool MayReceiveGroup(const RakNet::SystemAddress& address, int32_t group) const;
    bool MaySendToPlayer(const RakNet::SystemAddress& address, int32_t group) const;
    int GetConnectionCount() const { return static_cast<int>(m_Players.size()); }
    RakNet::SystemAddress GetPlayerAddress(NetworkPlayer player) const;
    std::string GetPlayerIPAddress(NetworkPlayer player) const;
    int GetPlayerPort(NetworkPlayer player) const;
    std::string GetPlayerGUID(NetworkPlayer player) const;

    // This peer.
    NetworkPlayer GetPlayerID() const { return m_PlayerID; }
    PeerRole GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    RakNet::SystemAddress GetPlayerAddress() const;
    int GetLocalPort() const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    std::string GetLocalGUID() const;
    bool GetUsePassword() const;
    int GetMaxConnections() const { return m_MaxConnections; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }

    // NAT punch-through: whether the kit's punch-through client is attached
    // to the peer, and the facilitator (port 50005 until set).
    bool IsNatClientAttached() const { return m_NatClientAttached; }
    // A server takes part in punch-through: the client attached, the peer
    // connected to the facilitator. False, logged, when that cannot start.
    bool UseNatPunchthrough();
    // A client opens a path to the server of the GUID through the
    // facilitator, then connects with the password (0, or -3 when nothing
    // could start).
    int OpenNAT(const RakNet::RakNetGUID& server, const char* password = "");
    // A client pings the server's own addresses at the port and connects to
    // the first that answers (a pong only counts from an address pinged);
    // none within 5 seconds: "OnFailedToConnect" -5.
    int ConnectAfterPong(const std::vector<std::string>& addresses, int port, const char* password = "");
    bool IsConnectAfterPongPending() const { return m_ConnectAfterPong; }

    // The connection tester (port 10737 until set): starts a test (stage 1
    // the NAT type, 2 the public address) unless one exists and forceTest
    // is false; the status (ConnectionTesterStatus, NetworkConnectionTester.h).
    int32_t TestConnection(bool forceTest, bool natTest);
    int32_t GetTesterStatus() const { return m_TesterStatus; }
    const RakNet::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    void SetTesterAddress(const RakNet::SystemAddress& address) { m_TesterAddress = address; }
    NetworkConnectionTester* GetConnectionTester() const { return m_Tester.get(); }

    // The outside services' default host names, looked up when a service's
    // address is needed and not set (empty unless set: nothing is looked up
    // and nothing leaves the machine).
    static void SetServiceHostNames(const char* facilitator, const char* tester, const char* proxy);
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const RakNet::SystemAddress& address) { m_FacilitatorAddress = address; }
    // Closes the connection to the current facilitator, which becomes the
    // previous one, and connects to the new one when the peer was connected
    // to the old.
    void ChangeFacilitator(const RakNet::SystemAddress& address);

    // The relay proxy (port 10746 until set): with it on, a server takes
    // players that reach it through the proxy (messages and calls to them
    // go to the proxy behind the relay header 134), and a client reaches its
    // server through the proxy. Only packets from the proxy's address are
    // taken as the proxy's.
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const RakNet::SystemAddress& address) { m_ProxyAddress = address; }
    void SetProxyPassword(const char* password) { m_ProxyPassword = password != nullptr ? password : ""; }
    // The port the proxy relays for this server (0 until it reported one).
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // The relay header: the complement of the IPv4 address (network order),
    // then the port.
    static void WriteRelayHeader(RakNet::BitStream& out, const RakNet::SystemAddress& address);
    static bool ReadRelayHeader(RakNet::BitStream& in, RakNet::SystemAddress& address);

    // Settings.
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefabForWriting() { return m_AssetToPrefab; }
    double GetLastStateSendTime() const { return m_LastStateSendTime; }
    uint32_t GetSendingGroupMask() const { return m_SendingGroupMask; }
    void SetSendingGroupMask(uint32_t mask) { m_SendingGroupMask = mask; }

    // Views (NetworkView links itself in and out).
    void AddView(NetworkViewLink* view, bool synchronised);
    void RemoveView(NetworkViewLink* view);
    // Searches the synchronised views, then the others; absent: the error
    // "View ID %s not found during lookup. Strange behaviour may occur".
    NetworkViewLink* FindNetworkView(const NetworkViewID& id);
    NetworkPlayer GetOwner(const NetworkViewID& id) const { return m_Allocator.FindOwner(id); }
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const { return GetOwner(id) == m_PlayerID; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    // Every loaded view, enabled or not (for the scene view IDs).
    void AddToAllViews(NetworkViewLink* view);
    void RemoveFromAllViews(NetworkViewLink* view);
    const std::vector<NetworkViewLink*>& GetAllViews() const { return m_AllViews; }
    // Scene type, level prefix 0, one above the highest scene ID in use.
    NetworkViewID SceneViewIDForNewObject() const;
    // A non-zero scene ID no other view uses is kept; any other gets "Fixing
    // invalid scene view ID %s" and a fresh one.
    NetworkViewID ValidateSceneViewID(const NetworkViewLink* view, const NetworkViewID& id) const;
    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
    // How many scope indices exist (used or free).
    size_t GetScopeIndexCount() const { return m_UsedScopes.size(); }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_Allocator; }

    // The ping worker's queue.
    NetworkPingQueue& GetPingQueue() { return m_PingQueue; }

    // The clock of the send tick (tests may give their own; null restores
    // the time manager's real time since start-up).
    typedef double (*RealtimeClock)();
    void SetRealtimeClock(RealtimeClock clock) { m_RealtimeClock = clock; }

    // Sends a message of the manager: priority 1, reliable ordered, channel 0.
    bool SendToAddress(const RakNet::BitStream& stream, const RakNet::SystemAddress& address);
    // Sends to a player's address; a relayed player gets it through the
    // proxy behind the relay header.
    bool SendToPlayerAddress(const RakNet::BitStream& stream, const RakNet::SystemAddress& address,
                             RakNet::PacketReliability reliability = RakNet::RELIABLE_ORDERED);
    bool SendRPCToPlayerAddress(const char* name, const RakNet::BitStream* arguments, RakNet::PacketPriority priority,
                                const RakNet::SystemAddress& address, const RakNet::Time* timestamp);
    // Whether the address is a player that talks through the proxy.
    bool IsRelayedPlayer(const RakNet::SystemAddress& address) const;
    // A client that reaches its server through the proxy (its state
    // messages start with 133).
    bool IsProxiedClient() const { return m_UseProxy && m_PeerType == kClient; }

    // Calls (reliable ordered, channel 0, one address at a time).
    // A call that reached this peer: a server sends it on to the other
    // players (receivers "others" or "all") and keeps it (bit 2).
    void RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                  const RakNet::Time* timestamp, const RakNet::SystemAddress& sender, RakNet::BitStream& arguments);
    // To every player but the excluded address, not being removed, to whom
    // the group is sent; failures are logged and the next player is tried.
    void BroadcastRPC(const char* name, const RakNet::BitStream* arguments, RakNet::PacketPriority priority,
                      const RakNet::SystemAddress& excluded, const RakNet::Time* timestamp, int32_t group);
    // To one player, stamped with the kit's current time.
    void SendRPCToPlayer(const char* name, const RakNet::BitStream* arguments, NetworkPlayer player);
    void AddRPCToBuffer(const char* name, NetworkPlayer sender, const NetworkViewID& viewID, int32_t group,
                        const RakNet::BitStream& arguments);
    void SendRPCBuffer(const ConnectedPlayer& player);
    // A client asks the server (message 130); the server removes the calls
    // whose group bit is in the mask, of the view (any when unassigned) and
    // of the player (any for -1). The number removed (0 on a client).
    int RemoveRPCs(NetworkPlayer player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    // Clones the payload's prefab (group, prefab GUID, component index 255
    // for the whole game object, position, rotation, view IDs) and hands
    // its network views the IDs, depth first. Null when nothing was made.
    GameObject* InstantiateFromPayload(RakNet::BitStream& arguments, const RakNet::SystemAddress& sender,
                                       const RakNet::Time* timestamp);
    // Writes an instantiation payload (what the receiving side reads).
    static void WriteInstantiatePayload(RakNet::BitStream& out, int32_t group, const GUID& prefab, uint8_t component,
                                        const Vector3f& position, const Quaternionf& rotation,
                                        const std::vector<NetworkViewID>& viewIDs);
    // What a script's message information says of an arriving call.
    NetworkMessageInfo MakeMessageInfo(const RakNet::SystemAddress& sender, const RakNet::Time* timestamp,
                                       const NetworkViewID& viewID) const;
    // Whether the sender may act on the view ID: the server, or on a server
    // the player that owns it.
    bool SenderMayUseViewID(const RakNet::SystemAddress& sender, const NetworkViewID& viewID) const;

    // The prefab of an asset GUID (null when unknown or gone) and the GUID
    // of a prefab (false when it has none).
    GameObject* FindPrefab(const GUID& asset) const;
    bool GetAssetOfPrefab(const GameObject& prefab, GUID& asset) const;

    // The calls the manager registers with its peer.
    static const char* const kInstantiateCall;
    static const char* const kDestroyCall;
    static const char* const kReceiveViewIDBatchCall;
    static const char* const kRequestViewIDBatchCall;

private:
    void RegisterCalls();
    void HandleRemoveRPCsMessage(RakNet::Packet* packet);
    static void RPCNetworkInstantiate(RakNet::RPCParameters* call);
    static void RPCNetworkDestroy(RakNet::RPCParameters* call);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* call);
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* call);
    void DispatchPacket(RakNet::Packet* packet, uint8_t id);
    void HandleConnectionAccepted(RakNet::Packet* packet);
    void HandleDisconnection(RakNet::Packet* packet, uint8_t id);
    void HandleStateMessage(const unsigned char* data, size_t length, const RakNet::SystemAddress& sender);
    // The stream is positioned at the protocol version.
    void RegisterNewPlayer(RakNet::BitStream& in, const RakNet::SystemAddress& sender, bool relayed);
    bool ConnectToProxy();
    // The proxy's packets (14, 19, 20 from its address); false for others.
    bool HandleProxyPacket(RakNet::Packet* packet, uint8_t id);
    static const char* GetProxyHostName();
    void HandleProxyServerInit(RakNet::Packet* packet);
    void HandleRelayedMessage(RakNet::Packet* packet);
    void SendProxyClientInit();
    void HandleClientInit(RakNet::Packet* packet);
    void RemovePlayer(const RakNet::SystemAddress& address);
    void FailedToConnect(int32_t error, const char* format, const std::string& address);
    void SendStateTick();
    double RealtimeSinceStartup() const;
    int32_t AcquireScopeIndex();
    void ReleaseScopeIndex(int32_t index);
    bool StartPeer(unsigned connections, int port, const char* bindAddress);

    bool m_MessageQueueRunning;
    float m_Sendrate;
    double m_LastStateSendTime;
    PeerRole m_PeerType;
    NetworkPlayer m_PlayerID;
    NetworkPlayer m_HighestPlayerID;
    int32_t m_MinimumAllocatableViewIDs;
    RakNet::RakPeerInterface* m_Peer;
    RakNet::Packet* m_Packet;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<BufferedRPC> m_RPCBuffer;
    std::vector<NetworkViewLink*> m_SyncViews;
    std::vector<NetworkViewLink*> m_NonSyncViews;
    std::vector<NetworkViewLink*> m_AllViews;
    uint32_t m_LevelPrefix = 0;
    std::vector<ConnectedPlayer> m_Players;
    int32_t m_DebugLevel;
    NetworkViewIDAllocator m_Allocator;
    uint32_t m_SendingGroupMask;
    std::vector<bool> m_UsedScopes;
    int32_t m_MaxConnections;
    NetworkPingQueue m_PingQueue;
    AssetToPrefab m_AssetToPrefab;
    std::map<InstanceID, GUID> m_PrefabToAsset;
    RealtimeClock m_RealtimeClock;
    // The outside services (NetworkManagerServices.cpp).
    bool HandleServicePacket(RakNet::Packet* packet, uint8_t id);
    void UpdateServices();
    void ResetServices();
    void DetachNatClient();
    bool m_NatClientAttached = false;
    std::unique_ptr<RakNet::NatPunchthroughClient> m_NatClient;
    RakNet::RakNetGUID m_NatTargetGUID;
    bool m_ConnectAfterPong = false;
    double m_ConnectAfterPongTime = 0.0;
    int m_ConnectAfterPongPort = 0;
    std::vector<RakNet::SystemAddress> m_PingedAddresses;
    std::unique_ptr<NetworkConnectionTester> m_Tester;
    int32_t m_TesterStatus = -1;
    RakNet::SystemAddress m_TesterAddress{0u, 10737};
    RakNet::SystemAddress m_FacilitatorAddress{0u, 50005};
    RakNet::SystemAddress m_PreviousFacilitator;
    RakNet::SystemAddress m_ProxyAddress{0u, 10746};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
};

QUARN_DECLARE_MANAGER_GETTERS(NetworkManager)

// Sends a built-in message to every active game object with an integer
// argument, or with none.
void SendNetworkMessage(const MessageIdentifier& message, int32_t value);
void SendNetworkMessageNoArgument(const MessageIdentifier& message);
