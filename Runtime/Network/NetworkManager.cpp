/*
 * Runs a multiplayer session over one kit peer, as server or client. InitializeServer or Connect
 * starts the peer; NetworkFrameUpdate then takes its packets through ProcessPacket to
 * DispatchPacket and sends view state at the set rate. Joining takes one exchange: an accepted
 * client sends a request, the server's RegisterNewPlayer answers with IDs and view-ID batches, and
 * HandleClientInit makes the peer a client. The handlers share m_PeerType, m_Players and
 * m_ServerAddress, which Disconnect resets.
 */
#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetNatPunchthrough.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkConnectionTester.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
const int kThreadSleepMs = 10;
const unsigned kClientConnections = 8;
// The largest batch count HandleClientInit accepts, so that a number read from a packet does not
// decide alone how long its loop runs.
const int32_t kMaximumBatchCount = 1024;
const int32_t kDefaultBatchSize = 50;
const int32_t kDefaultMinimumViewIDs = 100;

// Null means the kit's own creation and destruction.
NetworkManager::PeerCreate s_CreatePeer = nullptr;
NetworkManager::PeerDestroy s_DestroyPeer = nullptr;

RakNet::RakPeerInterface* CreatePeer()
{
    return s_CreatePeer != nullptr ? s_CreatePeer() : RakNet::RakPeerInterface::GetInstance();
}

void DestroyPeer(RakNet::RakPeerInterface* peer)
{
    if (s_DestroyPeer != nullptr)
        s_DestroyPeer(peer);
    else
        RakNet::RakPeerInterface::DestroyInstance(peer);
}

// An m_AssetToPrefab entry as the stream sees it: "pair" of "first", a
// "GUID" of four "unsigned int" words, and "second", the prefab reference.
struct PrefabGUIDField
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The element names are part of the stored format, so the four words go through one by one
        // under these names.
        transfer.Transfer(value.data[0], "data[0]");
        transfer.Transfer(value.data[1], "data[1]");
        transfer.Transfer(value.data[2], "data[2]");
        transfer.Transfer(value.data[3], "data[3]");
    }
    GUID value;
};

struct PrefabPair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }
    PrefabGUIDField first;
    PPtr<GameObject> second;
};

// A type of its own, so that the traits below can give it the map type name without affecting
// other vectors of pairs.
struct PrefabPairArray : std::vector<PrefabPair>
{
};

std::string AddressText(const RakNet::SystemAddress& address)
{
    return address.ToString();
}
}  // namespace

template<>
struct SerializeTraits<PrefabPairArray> : SerializeTraitsContainer<PrefabPairArray>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

// The hooks are read at each call, not remembered per peer. Changing them while a peer is alive
// would have it destroyed by a function that does not match the one that made it.
void NetworkManager::SetPeerCreationForTests(PeerCreate create, PeerDestroy destroy)
{
    s_CreatePeer = create;
    s_DestroyPeer = destroy;
}

RakNet::RakPeerInterface* NetworkManager::CreateKitPeer()
{
    return CreatePeer();
}

void NetworkManager::DestroyKitPeer(RakNet::RakPeerInterface* peer)
{
    DestroyPeer(peer);
}

void NetworkManager::ChangeFacilitator(const RakNet::SystemAddress& address)
{
    // Copied because the member is overwritten below while the old address is still needed. The
    // new facilitator is connected to only if the old one was connected; otherwise just the stored
    // address changes.
    const RakNet::SystemAddress old = m_FacilitatorAddress;
    const bool wasConnected = m_Peer->IsActive() && old.binaryAddress != 0 && m_Peer->IsConnected(old);
    if (wasConnected)
        m_Peer->CloseConnection(old, true, 0, RakNet::LOW_PRIORITY);
    m_PreviousFacilitator = old;
    m_FacilitatorAddress = address;
    if (wasConnected)
    {
        const std::string host = address.AddressText();
        if (m_Peer->Connect(host.c_str(), address.port, nullptr, 0, 12, 500) != RakNet::CONNECTION_ATTEMPT_STARTED)
            NetworkError("Internal problem connecting to new facilitator address");
    }
}

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_MessageQueueRunning(true)
    , m_Sendrate(15.0f)
    , m_LastStateSendTime(-1.0)
    , m_PeerType(kDisconnected)
    , m_PlayerID(kNoPlayerIndex)
    , m_HighestPlayerID(0)
    , m_MinimumAllocatableViewIDs(kDefaultMinimumViewIDs)
    , m_Peer(nullptr)
    , m_Packet(nullptr)
    , m_DebugLevel(0)
    , m_SendingGroupMask(0)
    , m_MaxConnections(0)
    , m_RealtimeClock(nullptr)
{
    // The peer has to exist before the Disconnect below, which uses it without a null test.
    m_Peer = CreatePeer();
    RegisterCalls();
    m_Peer->SetOccasionalPing(true);
    // Disconnect doubles as the initialiser of the remaining session state, such as the server
    // address and the relay port. The peer type is still kDisconnected, so no disconnect message
    // goes out.
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // The tester owns a second peer, which its destructor shuts down and destroys.
    m_Tester.reset();
    if (m_Peer != nullptr)
    {
        // The same order as in the tester: stop the peer, detach its plugin, then destroy it.
        m_Peer->Shutdown(0);
        DetachNatClient();
        DestroyPeer(m_Peer);
        m_Peer = nullptr;
    }
    // Waiting first keeps the clearing below from running alongside the worker.
    m_PingQueue.WaitForWorker();
    m_PingQueue.Clear();
    m_RPCBuffer.clear();
    m_SyncViews.clear();
    m_NonSyncViews.clear();
    m_AllViews.clear();
}

void NetworkManager::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<NetworkManager>(false);
}

QUARN_IMPLEMENT_MANAGER_GETTERS(NetworkManager, ManagerContext::kNetworkManager)

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");

    // The map travels as an array of pairs. When reading, the array starts empty and is filled by
    // the transfer.
    PrefabPairArray pairs;
    if (!transfer.IsReading())
    {
        pairs.reserve(m_AssetToPrefab.size());
        for (const auto& entry : m_AssetToPrefab)
        {
            PrefabPair pair;
            pair.first.value = entry.first;
            pair.second = entry.second;
            pairs.push_back(pair);
        }
    }
    transfer.Transfer(pairs, "m_AssetToPrefab");
    // A pass that neither reads nor writes fills the pairs above and copies them back here, so
    // references it changed reach the map.
    bool replace = !transfer.IsWriting();
    // Resolved at compile time, so transfer types without DidReadLastField still compile.
    if constexpr (std::is_same<TransferFunction, TypeTreeReadTransfer>::value)
    {
        // A file without the map leaves it as it was.
        replace = transfer.DidReadLastField();
    }
    if (replace)
    {
        m_AssetToPrefab.clear();
        // The first of two equal keys wins.
        for (const PrefabPair& pair : pairs)
            m_AssetToPrefab.emplace(pair.first.value, pair.second);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
    m_PrefabToAsset.clear();
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The reverse map is not stored; it is rebuilt from the loaded one. If two GUIDs name the same
    // prefab, the later one in the map's order wins.
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

void NetworkManager::ApplicationQuitting()
{
    InputManager* input = GetInputManagerPtr();
    // The session survives when the input manager is absent or does not confirm the quit.
    if (input == nullptr || !input->GetShouldQuit())
        return;
    Disconnect(100, true);
    ResetServices();
    // Disconnect leaves this value and m_MaxConnections alone, so they are reset here.
    m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    m_MaxConnections = 0;
    m_PingQueue.WaitForWorker();
}

// An active peer counts as success and keeps the port and connection limit it was started with.
// Connect can therefore reuse a running peer, while InitializeServer has to disconnect first for
// its own parameters to take effect.
bool NetworkManager::StartPeer(unsigned connections, int port, const char* bindAddress)
{
    if (m_Peer->IsActive())
        return true;
    RakNet::SocketDescriptor descriptor(static_cast<uint16_t>(port), bindAddress);
    return m_Peer->Startup(connections, kThreadSleepMs, &descriptor, 1) == RakNet::RAKNET_STARTED;
}

int NetworkManager::InitializeServer(int connections, int port, const char* bindAddress)
{
    if (connections < 0 || port < 0 || port > 65535)
    {
        NetworkError("Invalid server parameters: %d connections on port %d", connections, port);
        return -1;
    }
    // Passing false keeps the incoming password, which would otherwise be cleared just before the
    // server starts.
    if (m_Peer->IsActive())
        Disconnect(0, false);
    // Room for the players and the outside services' connections.
    if (!StartPeer(static_cast<unsigned>(connections) + 4, port, bindAddress != nullptr ? bindAddress : ""))
    {
        NetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    // Only the players' share is open to incoming connections: with 32 connections the peer has 36
    // slots and accepts 32, which leaves four for connections this side makes.
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(connections));
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_MaxConnections = connections;
    m_SendingGroupMask = 0xFFFFFFFFu;
    // The allocator is cleared before it is fed. The server then gives itself, as player 0, as
    // many batches as RegisterNewPlayer hands to each new player.
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, 0);
    for (int32_t i = 0; i < m_Allocator.BatchesForNewPlayer(); ++i)
        m_Allocator.FeedAvailableBatchOnServer(m_Allocator.AllocateBatch(0));
    NetworkInfo("Running as server. Player ID is 0.");
    // Sent once the server fields are set, so handlers already see a running server.
    SendNetworkMessage(kOnServerInitialized, m_PlayerID);
    // Players behind the proxy reach this server once the proxy answers.
    if (m_UseProxy)
        ConnectToProxy();
    return 0;
}

// Returns 0 when the attempt is under way, -2 when the proxy connection could not be started and
// -3 for bad parameters or a failed start. A 0 does not mean connected: m_PeerType becomes kClient
// only in HandleClientInit.
int NetworkManager::Connect(const char* address, int port, const char* password)
{
    DetachNatClient();
    // Port 0 lets the system choose the local port.
    if (!StartPeer(kClientConnections, 0, ""))
    {
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    const char* pass = password != nullptr ? password : "";
    if (m_UseProxy)
    {
        // The server is reached through the proxy: its address goes to the
        // proxy in 132 once connected to it.
        const RakNet::SystemAddress server(address != nullptr ? address : "", static_cast<uint16_t>(port));
        if (address == nullptr || port <= 0 || port > 65535 || server.binaryAddress == 0xFFFFFFFFu)
        {
            NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return -3;
        }
        if (!ConnectToProxy())
            return -2;
        NetworkInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // Holds the real server's address while joining. HandleClientInit replaces it with the
        // proxy's, because from then on the server's traffic comes from there.
        m_ServerAddress = server;
        if (*pass != 0)
            m_ServerPassword = pass;
        NetworkInfo("Running as client. No player ID set yet.");
        return 0;
    }
    // The tests run left to right, so a null address or a port out of range never reaches the kit.
    if (address == nullptr || port <= 0 || port > 65535 ||
        m_Peer->Connect(address, static_cast<uint16_t>(port), pass, static_cast<int>(std::strlen(pass)), 12, 500) !=
            RakNet::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Ends the session and brings its fields back to their starting values. It can be called with no
// session running, as the constructor does; negative timeouts count as 0.
void NetworkManager::Disconnect(int timeoutMs, bool resetParameters)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->CloseQueryConnection();
    }
    m_Peer->Shutdown(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0, 0, RakNet::LOW_PRIORITY);
    m_ConnectAfterPong = false;
    // The handlers run before the fields below are reset, so they can still read the player list
    // and this peer's ID, though the peer is already shut down. A client that was never
    // initialised by a server sends no message.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendNetworkMessage(kOnDisconnectedFromServer, RakNet::ID_DISCONNECTION_NOTIFICATION);
    if (resetParameters)
        m_Peer->SetIncomingPassword(nullptr, 0);
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused in this session must not keep the next one from receiving packets.
    m_MessageQueueRunning = true;
    m_SendingGroupMask = 0;
    m_HighestPlayerID = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_RelayPort = 0;
    m_PlayerID = kNoPlayerIndex;
    // Makes the first state tick of the next session due at once: at time 0.5 and 15 sends per
    // second, 0.5 - (-1.0) = 1.5 is well over the interval of about 0.067.
    m_LastStateSendTime = -1.0;
    m_UsedScopes.clear();
    // The scope list was just emptied and indices start again from 0, so the views must forget
    // what they recorded for the earlier holders.
    for (NetworkViewLink* view : m_SyncViews)
        view->ClearNetworkState();
    for (NetworkViewLink* view : m_NonSyncViews)
        view->ClearNetworkState();
}

void NetworkManager::NetworkFrameUpdate()
{
    m_Packet = nullptr;
    UpdateServices();
    // A paused queue leaves packets waiting in the peer, while services, pings and state sending
    // go on.
    RakNet::Packet* packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    m_PingQueue.Update();
    while (packet != nullptr)
    {
        ProcessPacket(packet);
        m_Peer->DeallocatePacket(packet);
        m_Packet = nullptr;
        // A handler may have paused the queue. Testing before the next Receive means no packet is
        // taken out and then left unhandled.
        if (!m_MessageQueueRunning)
            break;
        packet = m_Peer->Receive();
    }
    SendStateTick();
}

void NetworkManager::ProcessPacket(RakNet::Packet* packet)
{
    if (packet == nullptr || packet->length == 0 || packet->data == nullptr)
        return;
    m_Packet = packet;
    uint8_t id = packet->data[0];
    // A timestamped message has the marker in byte 0, eight bytes of time, and the real id in byte
    // 9, so it needs at least 10 bytes. A shorter one keeps the marker as its id.
    if (id == RakNet::ID_TIMESTAMP)
        id = packet->length >= 10 ? packet->data[9] : static_cast<uint8_t>(RakNet::ID_TIMESTAMP);
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // The master server talks over this same peer. Its packets are separated here, or its
    // connection reply could be taken for the game server's.
    if (master != nullptr && master->IsMasterServerAddress(packet->systemAddress))
        master->ProcessPacket(packet);
    else
        DispatchPacket(packet, id);
    // The caller frees the packet next, so the member must not keep pointing to it.
    m_Packet = nullptr;
}

void NetworkManager::FailedToConnect(int32_t error, const char* format, const std::string& address)
{
    NetworkError(format, address.c_str());
    SendNetworkMessage(kOnFailedToConnect, error);
}

void NetworkManager::DispatchPacket(RakNet::Packet* packet, uint8_t id)
{
    const RakNet::SystemAddress& sender = packet->systemAddress;
    // The proxy and the outside services use the same kit messages as a game server. They get
    // first claim, so that what reaches the switch belongs to the session itself.
    if (HandleProxyPacket(packet, id) || HandleServicePacket(packet, id))
        return;
    switch (id)
    {
        case RakNet::ID_UNCONNECTED_PING:
            return;
        case RakNet::ID_RPC:
            // The kit reports a failed call as text and success as null.
            if (const char* error = m_Peer->HandleRPCPacket(packet->data, packet->length, sender))
                NetworkError("%s", error);
            return;
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            HandleConnectionAccepted(packet);
            return;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            FailedToConnect(id, "The connection request to %s failed. Are you sure the server can be connected to?",
                            AddressText(sender));
            return;
        case RakNet::ID_ALREADY_CONNECTED:
            FailedToConnect(id,
                            "Failed to connect to %s because this system is already connected. This can occur when "
                            "the network connection is disconnected too quickly for the remote system to receive "
                            "the disconnect notification, for example when using Network.Disconnect(0).",
                            AddressText(sender));
            return;
        case RakNet::ID_NEW_INCOMING_CONNECTION:
            if (m_PeerType == kServer)
                NetworkInfo("New connection established (%s)", AddressText(sender).c_str());
            else
            {
                // A peer that is not a server has no use for incoming connections and closes them
                // at once.
                m_Peer->CloseConnection(sender, true, 0, RakNet::LOW_PRIORITY);
                NetworkError("New incoming connection but not a server.");
            }
            return;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            NetworkError("The system we attempted to connect to is not accepting new connections.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
        case RakNet::ID_CONNECTION_LOST:
            HandleDisconnection(packet, id);
            return;
        case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
            NetworkError("We preset an RSA public key which does not match what the system we connected to is using.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case RakNet::ID_CONNECTION_BANNED:
            NetworkError("We are banned from the system we attempted to connect to.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case RakNet::ID_INVALID_PASSWORD:
            if (m_UseProxy && sender == m_ProxyAddress)
                NetworkError("The proxy server is using a password and has refused our connection because we did not "
                             "set it correctly.");
            else
                NetworkError("The remote system is using a password and has refused our connection because we did "
                             "not set the correct password.");
            SendNetworkMessage(kOnFailedToConnect, id);
            return;
        case RakNet::ID_MODIFIED_PACKET:
            NetworkError("A packet has been tampered with in transit.");
            return;
        // The whole packet is passed on, timestamp included; HandleStateMessage parses the header
        // again from the first byte.
        case kStateUpdateMessage:
        case kInitialStateMessage:
            HandleStateMessage(packet->data, packet->length, sender);
            return;
        case kClientInitMessage:
            HandleClientInit(packet);
            return;
        case kRemoveRPCsMessage:
            HandleRemoveRPCsMessage(packet);
            return;
        case kRequestClientInitMessage:
            // A request that reaches a peer that is not a server falls through to the
            // unhandled-message error.
            if (m_PeerType == kServer)
            {
                RakNet::BitStream in(packet->data, packet->length, false);
                // Skips the message id, because RegisterNewPlayer begins reading at the protocol
                // version.
                in.IgnoreBits(8);
                RegisterNewPlayer(in, sender, false);
                return;
            }
            break;
        case kProxyServerInitMessage:
            HandleProxyServerInit(packet);
            return;
        case kRelayedMessage:
            HandleRelayedMessage(packet);
            return;
        default:
            break;
    }
    NetworkError("Unhandled message %d from %s", id, AddressText(sender).c_str());
}

void NetworkManager::HandleConnectionAccepted(RakNet::Packet* packet)
{
    // A client reached its server.
    m_ServerAddress = packet->systemAddress;
    // One id byte and the protocol version. The peer is not yet a client: m_PeerType changes when
    // the server's answer arrives in HandleClientInit.
    RakNet::BitStream request;
    request.Write(static_cast<uint8_t>(kRequestClientInitMessage));
    request.Write(kNetworkProtocolVersion);
    if (!SendToAddress(request, m_ServerAddress))
        NetworkError("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", AddressText(m_ServerAddress).c_str());
}

void NetworkManager::HandleDisconnection(RakNet::Packet* packet, uint8_t id)
{
    // A server loses one player and carries on; for a client the loss ends the session.
    if (m_PeerType == kServer)
    {
        NetworkEngineLog(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                         GetPlayerIndex(packet->systemAddress), AddressText(packet->systemAddress).c_str());
        RemovePlayer(packet->systemAddress);
        return;
    }
    NetworkEngineLog(nullptr, "The server has disconnected from the client. Most likely the server has shut down.");
    // Handlers run while the peer type and player list are still in place, and the id tells them
    // whether the connection was closed or lost. The peer is not shut down here, and the remaining
    // session fields wait for Disconnect.
    SendNetworkMessage(kOnDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::RegisterNewPlayer(RakNet::BitStream& in, const RakNet::SystemAddress& sender, bool relayed)
{
    // A repeated request from a registered address is ignored: it would use
    // up another index and more view-ID batches.
    if (GetConnectedPlayer(sender) != nullptr)
    {
        NetworkInfo("Ignored a repeated initialisation request from %s", AddressText(sender).c_str());
        return;
    }
    // A password is only ever checked by the kit's handshake, which a
    // player behind the proxy never makes with this server.
    if (relayed && m_Peer->HasIncomingPassword())
    {
        NetworkError("Refused the proxied client %s: this server uses a password, which only a direct connection "
                     "can answer",
                     AddressText(sender).c_str());
        return;
    }
    // Read before an index is handed out, so a malformed request uses up neither a player index
    // nor a scope.
    int32_t version = 0;
    if (!in.Read(version))
    {
        NetworkError("Received a malformed initialisation request from %s", AddressText(sender).c_str());
        return;
    }
    NetworkLog("Network protocol version %d connected", version);

    // Player indices only count up while the server runs, but scope indices are reused. If player
    // 1 with scope 0 leaves, the next to join is player 2, again with scope 0.
    const NetworkPlayer player = ++m_HighestPlayerID;
    ConnectedPlayer record;
    record.playerIndex = player;
    record.scopeIndex = AcquireScopeIndex();
    record.address = sender;
    record.relayed = relayed;
    // The peer has no connection to a relayed player, so the proxy's GUID stands in for it.
    record.guid = relayed ? m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString()
                          : m_Peer->GetGuidFromSystemAddress(sender).ToString();
    // Registered before anything is sent, so that lookups by address or index find the player from
    // here on.
    m_Players.push_back(record);
    if (relayed)
        NetworkInfo("Registering new proxied client %s", AddressText(sender).c_str());

    // HandleClientInit reads these fields in exactly this order: id, version, the server's player
    // ID, the new player's ID, batch size, batch count, then the batches. Any change has to be
    // made on both sides.
    RakNet::BitStream reply;
    reply.Write(static_cast<uint8_t>(kClientInitMessage));
    reply.Write(kNetworkProtocolVersion);
    reply.Write(static_cast<int32_t>(m_PlayerID));
    reply.Write(static_cast<int32_t>(player));
    reply.Write(static_cast<int32_t>(m_Allocator.GetBatchSize()));
    // Taken once, because the count written ahead of the batches must match the number that
    // follow.
    const int32_t batches = m_Allocator.BatchesForNewPlayer();
    reply.Write(batches);
    for (int32_t i = 0; i < batches; ++i)
        reply.Write(static_cast<int32_t>(m_Allocator.AllocateBatch(player)));
    NetworkLog("Allocated %d batches of size %d for player %d", batches, m_Allocator.GetBatchSize(), player);
    if (SendToPlayerAddress(reply, sender))
        NetworkInfo("Sent initalization to player %d", player);
    else
        NetworkError("Failed to send initialization message to new client");
    // The buffered calls go out after the initialisation message, which carries the client's
    // player ID, and the server's own handlers are told last.
    SendRPCBuffer(record);
    SendNetworkMessage(kOnPlayerConnected, player);
}

void NetworkManager::HandleClientInit(RakNet::Packet* packet)
{
    // Only from the server this client connected to (or the proxy that
    // relays it), once.
    const RakNet::SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // Refused before Connect has set a server address, when it comes from another sender, and once
    // a session is established. The last test keeps a repeated message from resetting the
    // allocator in the middle of a session.
    if (m_ServerAddress.IsUnassigned() || packet->systemAddress != expected || m_PeerType != kDisconnected)
    {
        NetworkError("Ignored a client initialisation from %s, which is not the server this peer connected to",
                     AddressText(packet->systemAddress).c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBits(8);
    int32_t version = 0, serverPlayer = 0, myPlayer = 0, batchSize = 0, batchCount = 0;
    // Everything is checked before any member changes, so a malformed message leaves the peer as
    // it was. Each batch takes 32 bits, so two batches need 64 unread bits, and the reads in the
    // loop below cannot run out of data. The product is 64 bits wide so that it cannot overflow.
    if (!in.Read(version) || !in.Read(serverPlayer) || !in.Read(myPlayer) || !in.Read(batchSize) ||
        !in.Read(batchCount) || batchCount < 0 || batchCount > kMaximumBatchCount ||
        static_cast<uint64_t>(batchCount) * 32 > in.GetNumberOfUnreadBits() || batchSize < 0)
    {
        NetworkError("Received a malformed client initialisation from %s", AddressText(packet->systemAddress).c_str());
        return;
    }
    // Clearing comes first, since it would otherwise discard the batches fed below.
    m_Allocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverPlayer, myPlayer);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        int32_t batch = 0;
        in.Read(batch);
        m_Allocator.FeedAvailableBatchOnClient(static_cast<uint32_t>(batch));
    }
    // A client lists the server as a player. Without this record MayReceiveGroup would refuse the
    // server's state updates, as it does for unknown addresses.
    ConnectedPlayer server;
    server.playerIndex = serverPlayer;
    server.scopeIndex = 0;
    server.address = packet->systemAddress;
    m_Players.push_back(server);
    m_PlayerID = myPlayer;
    m_PeerType = kClient;
    // From here the proxy's address stands for the server: SendStateTick sends to it, and
    // HandleStateMessage accepts state from it.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    m_SendingGroupMask = 0xFFFFFFFFu;
    SendNetworkMessageNoArgument(kOnConnectedToServer);
    NetworkEngineLog(nullptr, "Set player ID to %d\n", myPlayer);
}

void NetworkManager::RemovePlayer(const RakNet::SystemAddress& address)
{
    auto found = std::find_if(m_Players.begin(), m_Players.end(),
                              [&](const ConnectedPlayer& player) { return player.address == address; });
    if (found == m_Players.end())
    {
        NetworkError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The record stays in the list, marked, while the handlers run, so they can still look the
    // player up.
    found->disconnected = true;
    // Copied out, because the handlers may change the list and leave the iterator invalid.
    const NetworkPlayer player = found->playerIndex;
    const int32_t scope = found->scopeIndex;
    SendNetworkMessage(kOnPlayerDisconnected, player);
    ReleaseScopeIndex(scope);
    // The handlers may have changed the list: find the player again.
    found = std::find_if(m_Players.begin(), m_Players.end(),
                         [&](const ConnectedPlayer& record) { return record.playerIndex == player; });
    if (found != m_Players.end())
        m_Players.erase(found);
}

// Takes the lowest free index, or adds one at the end: with slots used, free, used it returns 1,
// and with three used slots it returns 3. Each registered view is then put in scope for that
// index.
int32_t NetworkManager::AcquireScopeIndex()
{
    int32_t index = -1;
    for (size_t i = 0; i < m_UsedScopes.size(); ++i)
        if (!m_UsedScopes[i])
        {
            index = static_cast<int32_t>(i);
            break;
        }
    const bool reused = index >= 0;
    if (!reused)
    {
        index = static_cast<int32_t>(m_UsedScopes.size());
        m_UsedScopes.push_back(true);
    }
    m_UsedScopes[index] = true;
    for (std::vector<NetworkViewLink*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkViewLink* view : *list)
        {
            view->SetScope(index, true);
            // The views may still have the initial state marked as sent to the index's former
            // holder. Without this reset the new player would be taken to have it already.
            if (reused)
                view->SetInitialStateSent(index, false);
        }
    return index;
}

// Only frees the slot. What the views hold for this index stays until AcquireScopeIndex gives it
// out again.
void NetworkManager::ReleaseScopeIndex(int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_UsedScopes.size())
        m_UsedScopes[index] = false;
}

void NetworkManager::HandleStateMessage(const unsigned char* data, size_t length, const RakNet::SystemAddress& sender)
{
    // The packet's bytes, read in place.
    RakNet::BitStream stream(data, length, false);
    uint8_t id = 0;
    stream.Read(id);
    NetworkMessageInfo info;
    // The time is in milliseconds and becomes seconds, so 12345 gives 12.345. The real message id
    // follows it and replaces the marker.
    if (id == RakNet::ID_TIMESTAMP)
    {
        uint64_t time = 0;
        if (!stream.Read(time) || !stream.Read(id))
            return;
        info.timestamp = static_cast<double>(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError("Received a state update without a view ID from %s", AddressText(sender).c_str());
        return;
    }
    info.viewID = viewID;
    // An unknown sender gets kNoPlayerIndex here and is turned away by MayReceiveGroup below.
    info.sender = GetPlayerIndex(sender);
    NetworkViewLink* view = nullptr;
    // The null test inside makes the first match win, with synchronised views searched before the
    // others.
    for (std::vector<NetworkViewLink*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkViewLink* candidate : *list)
            if (view == nullptr && candidate->GetViewID() == viewID)
                view = candidate;
    if (view == nullptr)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    if (!MayReceiveGroup(sender, view->GetGroup()))
    {
        NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    const RakNet::SystemAddress owner = view->GetOwnerAddress();
    // Both the unassigned address and 0 count as having no owner.
    const bool hasOwner = !owner.IsUnassigned() && owner.binaryAddress != 0;
    if (m_PeerType == kClient)
    {
        // On a client a view with an owner address is taken as its own: it sends that view's state
        // and does not accept it from outside.
        if (hasOwner)
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         AddressText(sender).c_str());
            return;
        }
    }
    else if (m_PeerType == kServer && !(hasOwner && owner == sender))
    {
        // Only the view's owner may move it.
        NetworkError("State update for view '%s' was received from %s, which does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), AddressText(sender).c_str());
        return;
    }
    // The stream now stands just past the view ID, and the view reads the rest.
    view->ReceiveState(stream, info, id);
}

void NetworkManager::SendStateTick()
{
    // A send rate of 0 or less turns state sending off, which also keeps the division below from
    // seeing zero.
    if (!m_Peer->IsActive() || m_Players.empty() || m_Sendrate <= 0.0f)
        return;
    const double now = RealtimeSinceStartup();
    // At 15 sends per second a tick is due after about 0.067 seconds. The time is then set to now,
    // so a long frame leads to one send and not to several catching up.
    if (now - m_LastStateSendTime <= 1.0 / m_Sendrate)
        return;
    const RakNet::SystemAddress own = GetPlayerAddress();
    // A view may leave the list while it sends: walk a copy.
    const std::vector<NetworkViewLink*> views = m_SyncViews;
    for (NetworkViewLink* view : views)
    {
        // A view whose group bit is cleared in the sending mask is left out of this tick.
        if ((m_SendingGroupMask & GroupBit(view->GetGroup())) == 0)
            continue;
        if (m_PeerType == kClient)
        {
            // A client sends just the views it owns, and only to the server.
            if (view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        else if (m_PeerType == kServer)
            view->SendStateToOthers();
    }
    m_LastStateSendTime = now;
}

// An injected clock comes first, then the engine's time, and last the kit's millisecond clock when
// there is no time manager.
double NetworkManager::RealtimeSinceStartup() const
{
    if (m_RealtimeClock != nullptr)
        return m_RealtimeClock();
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    return static_cast<double>(RakNet::GetTime()) / 1000.0;
}

// Everything sent here shares ordering channel 0, so messages to one address arrive in the order
// they were sent. True means the kit took the message, not that it arrived.
bool NetworkManager::SendToAddress(const RakNet::BitStream& stream, const RakNet::SystemAddress& address)
{
    return m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, address, false) != 0;
}

int NetworkManager::GetPlayerIndex(const RakNet::SystemAddress& address) const
{
    for (const ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return player.playerIndex;
    return kNoPlayerIndex;
}

// The pointer leads into m_Players and holds only until the list next changes.
ConnectedPlayer* NetworkManager::GetConnectedPlayer(const RakNet::SystemAddress& address)
{
    for (ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

ConnectedPlayer* NetworkManager::GetConnectedPlayer(NetworkPlayer index)
{
    for (ConnectedPlayer& player : m_Players)
        if (player.playerIndex == index)
            return &player;
    return nullptr;
}

// An address that is not in the player list receives nothing; unlike MaySendToPlayer, this says so
// without logging.
bool NetworkManager::MayReceiveGroup(const RakNet::SystemAddress& address, int32_t group) const
{
    for (const ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return (player.receiveGroupMask & GroupBit(group)) != 0;
    return false;
}

bool NetworkManager::MaySendToPlayer(const RakNet::SystemAddress& address, int32_t group) const
{
    for (const ConnectedPlayer& player : m_Players)
        if (player.address == address)
            return (player.sendGroupMask & GroupBit(group)) != 0;
    NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected", AddressText(address).c_str());
    return false;
}

RakNet::SystemAddress NetworkManager::GetPlayerAddress(NetworkPlayer player) const
{
    for (const ConnectedPlayer& record : m_Players)
        if (record.playerIndex == player)
            return record.address;
    // Unknown players give the unassigned address, so callers have to test for it.
    return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
}

std::string NetworkManager::GetPlayerIPAddress(NetworkPlayer player) const
{
    // The proxy's index is answered from the proxy settings, not from the player list, and only on
    // a server that uses one.
    if (player == kProxyPlayerIndex && m_UseProxy && m_PeerType == kServer)
        return m_ProxyAddress.AddressText();
    for (const ConnectedPlayer& record : m_Players)
        if (record.playerIndex == player)
            return record.address.AddressText();
    return std::string();
}

int NetworkManager::GetPlayerPort(NetworkPlayer player) const
{
    // For the proxy's index this is the relay port, not the port of the proxy's own address.
    if (player == kProxyPlayerIndex && m_UseProxy && m_PeerType == kServer)
        return m_RelayPort;
    for (const ConnectedPlayer& record : m_Players)
        if (record.playerIndex == player)
            return record.address.port;
    return 0;
}

std::string NetworkManager::GetPlayerGUID(NetworkPlayer player) const
{
    if (player == kProxyPlayerIndex && m_UseProxy && m_PeerType == kServer)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const ConnectedPlayer& record : m_Players)
        if (record.playerIndex == player)
            return record.guid;
    return "0";
}

// This peer's own address as the kit knows it. SendStateTick compares it with the views' owners to
// find the ones to send.
RakNet::SystemAddress NetworkManager::GetPlayerAddress() const
{
    return m_Peer->GetInternalID();
}

int NetworkManager::GetLocalPort() const
{
    // An inactive peer has no port in use, so the answer is 0.
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).AddressText();
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString();
}

bool NetworkManager::GetUsePassword() const
{
    return m_Peer->HasIncomingPassword();
}

void NetworkManager::AddView(NetworkViewLink* view, bool synchronised)
{
    // Removing first keeps a view in one list and listed once, so adding it again with the other
    // flag moves it across.
    RemoveView(view);
    (synchronised ? m_SyncViews : m_NonSyncViews).push_back(view);
}

// Does nothing for a view that is in neither list. m_AllViews is kept separately, through the two
// functions below.
void NetworkManager::RemoveView(NetworkViewLink* view)
{
    for (std::vector<NetworkViewLink*>* list : {&m_SyncViews, &m_NonSyncViews})
        list->erase(std::remove(list->begin(), list->end(), view), list->end());
}

void NetworkManager::AddToAllViews(NetworkViewLink* view)
{
    if (std::find(m_AllViews.begin(), m_AllViews.end(), view) == m_AllViews.end())
        m_AllViews.push_back(view);
}

void NetworkManager::RemoveFromAllViews(NetworkViewLink* view)
{
    m_AllViews.erase(std::remove(m_AllViews.begin(), m_AllViews.end(), view), m_AllViews.end());
}

NetworkViewID NetworkManager::SceneViewIDForNewObject() const
{
    // Gaps are not filled: scene IDs 1, 2 and 7 give 8. With no scene views the result is 1, so 0
    // is never given out and ValidateSceneViewID can treat it as invalid.
    uint32_t highest = 0;
    for (const NetworkViewLink* view : m_AllViews)
    {
        const NetworkViewID id = view->GetViewID();
        if (id.IsSceneID() && id.id > highest)
            highest = id.id;
    }
    return NetworkViewID::Scene(highest + 1, 0);
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkViewLink* view, const NetworkViewID& id) const
{
    // The ID must be a scene ID, not zero, and held by no other view. The view itself is passed
    // over, or its own ID would count as a duplicate. Otherwise a fresh ID is returned, which the
    // caller has to store.
    bool valid = id.IsSceneID() && id.id != 0;
    for (const NetworkViewLink* other : m_AllViews)
        if (valid && other != view && other->GetViewID() == id)
            valid = false;
    if (valid)
        return id;
    NetworkEngineLog(nullptr, "Fixing invalid scene view ID %s", id.ToString().c_str());
    return SceneViewIDForNewObject();
}

// A miss is logged as an error, so this suits IDs that are expected to exist, not a test of
// whether one does.
NetworkViewLink* NetworkManager::FindNetworkView(const NetworkViewID& id)
{
    for (std::vector<NetworkViewLink*>* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkViewLink* view : *list)
            if (view->GetViewID() == id)
                return view;
    NetworkError("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return nullptr;
}

// The value's meaning depends on the message: a player index when a player joins or leaves, a kit
// message id when a connection fails or ends.
void SendNetworkMessage(const MessageIdentifier& message, int32_t value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToAllActiveGameObjects(message, data);
}

void SendNetworkMessageNoArgument(const MessageIdentifier& message)
{
    // The data stays empty, for messages whose handlers take no argument.
    MessageData data;
    SendMessageToAllActiveGameObjects(message, data);
}
