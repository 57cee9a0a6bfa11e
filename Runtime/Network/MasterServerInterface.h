#pragma once

// MasterServerInterface (class 155, "MasterServerInterface", manager-context
// entry 14): registers a running game server with a master server and
// fetches the hosts of one game type. The master server speaks the network
// kit's lightweight database protocol: a game type is a table, a host a row
// of eight cells ("NAT", "Game name", "Connected players", "Player limit",
// "Password protected", "IP address", "Port", "Comment").
//
// Registration and its updates (message 76, throttled to one per 2 seconds,
// refreshed every m_UpdateInterval seconds) and the removal (77) go through
// the network manager's peer; host-list queries (75, answered by 78, 79 or
// 80) use a second peer of this manager, closed 20 s after the last query
// while no host is registered. Scripts hear of it through
// "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer" and
// "OnMasterServerEvent" (0 empty game type, 1 empty game name, 2 server not
// running, 3 registered, 4 host list received).
//
// The master server's address is a setting: while it is unset the default
// host name (empty unless set: nothing leaves the machine) is resolved when
// first needed; the port defaults to 23466. A redirect (201) is obeyed only
// when the settings allow the master server to move the services. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Net/NetLightweightDatabase.h"
#include "Kits/Net/NetTypes.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"

namespace RakNet
{
class RakPeerInterface;
struct Packet;
}

// One host of a host-list reply.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The values "OnMasterServerEvent" carries.
enum MasterServerEvent : int32_t
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4
};

// The master server's own messages (after the kit's identifier byte).
enum MasterServerMessage : uint8_t
{
    // int32 row identifier of the registered host.
    kMasterServerRowIdentifier = 200,
    // int32 inverted IPv4 and uint16 port of the new master server, then the
    // same for the new facilitator.
    kMasterServerRedirect = 201,
    // int32 length n, n bytes of text.
    kMasterServerText = 202
};

const uint16_t kDefaultMasterServerPort = 23466;

class MasterServerInterface : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, CLASS_MasterServerInterface)
public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the query peer.
    ~MasterServerInterface() override;

    static void RegisterClass();

    // Shuts the query peer down and forgets the host, the list and the
    // address (the settings go back to their defaults).
    void ApplicationQuitting() override;
    // The periodic host update; the query peer's packets; its close.
    void NetworkFrameUpdate() override;

    void RegisterHost(const char* gameType, const char* gameName, const char* comment);
    void SendHostUpdate();
    // Removes the registered row (77) and forgets the host.
    void UnregisterHost();
    void QueryHostList(const char* gameType);
    void ClearHostList() { m_HostList.clear(); }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    // Shuts the query peer down (200 ms) and detaches its database client.
    void CloseQueryConnection();

    // One packet from the master server (the query peer's, and the network
    // manager's peer's from the master server's address).
    void ProcessPacket(RakNet::Packet* packet);
    // Whether a packet of the network manager's peer is this manager's: from
    // the master server's address, or the old one after a redirect.
    bool IsMasterServerAddress(const RakNet::SystemAddress& address) const;

    // Settings.
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    static void SetDefaultHostName(const char* hostName);
    static const std::string& GetDefaultHostName();
    // Whether message 201 may move the master server and the facilitator
    // (false unless set).
    static void SetAllowRedirect(bool allow);
    static bool GetAllowRedirect();
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetUpdateInterval(int32_t seconds) { m_UpdateInterval = seconds; }
    int32_t GetUpdateInterval() const { return m_UpdateInterval; }

    int32_t GetRowIdentifier() const { return m_RowIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsQueryPending() const { return m_QueryPending; }
    RakNet::RakPeerInterface* GetQueryPeer() const { return m_QueryPeer; }
    // The eight cells as the last registration or update sent them.
    const std::vector<RakNet::DatabaseCellUpdate>& GetRowCells() const { return m_RowCells; }

    // The clock of the throttle, the update interval and the query close
    // (tests give their own; null restores the time manager's real time).
    typedef double (*RealtimeClock)();
    void SetRealtimeClock(RealtimeClock clock) { m_RealtimeClock = clock; }

private:
    // True when the manager's peer is connected to the master server; else
    // starts that connection (registration follows its acceptance).
    bool EnsureManagerPeerConnected();
    bool ResolveMasterServer();
    // Rewrites the cells from the manager and the host; false when nothing
    // changed.
    bool RefreshRowCells();
    void SendRowUpdate(bool withRowIdentifier);
    void HandleHostListReply(RakNet::Packet* packet);
    void HandleRedirect(RakNet::Packet* packet);
    void HandleText(RakNet::Packet* packet);
    double Now() const;

    RakNet::RakPeerInterface* m_QueryPeer;
    RakNet::LightweightDatabaseClient m_QueryClient;
    bool m_QueryClientAttached;
    std::unique_ptr<RakNet::LightweightDatabaseClient> m_RegistrationClient;
    RakNet::RakPeerInterface* m_RegistrationPeer;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::string m_QueriedGameType;
    bool m_PendingRegistration;
    bool m_QueryPending;
    std::vector<HostData> m_HostList;
    int32_t m_RowIdentifier;
    bool m_Registered;
    double m_LastUpdateTime;
    RakNet::SystemAddress m_MasterServerAddress;
    RakNet::SystemAddress m_PreviousMasterServerAddress;
    int32_t m_UpdateInterval;
    std::vector<RakNet::DatabaseCellUpdate> m_RowCells;
    bool m_DedicatedServer;
    double m_LastQueryTime;
    RealtimeClock m_RealtimeClock;
};

QUARN_DECLARE_MANAGER_GETTERS(MasterServerInterface)
