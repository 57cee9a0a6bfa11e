/*
 * Registers a running game as a row on a master server and fetches the list of hosts of a game
 * type from it. Registration goes through the network manager's peer, queries through a second
 * peer owned here, each with its own database client. A call made without a connection starts one
 * and sets a pending flag; the accepted packet clears the flag and makes the call again.
 * NetworkFrameUpdate repeats row updates and passes the query peer's packets to ProcessPacket,
 * whose handlers change the address, row identifier and host list the other methods use.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Network/NetworkLocalAddress.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Player/Services/TimeManager.h"

namespace
{
const unsigned char kRequestHeader[3] = {2, 0, 0};
const int32_t kDefaultUpdateInterval = 10;
// A RegisterHost call that comes sooner than this after the last sent row is dropped without a
// message.
const double kRegistrationThrottleSeconds = 2.0;
// Counted from the last QueryHostList call; after that the query peer is shut down unless a host
// is registered or waiting to be.
const double kQueryConnectionIdleSeconds = 20.0;
const int32_t kMaximumTextBytes = 4096;
// Where a reply row keeps its cells.
enum ReplyCell
{
    // The first four cells of a reply row are not used here. Cells 4 to 11 follow the order in
    // which RefreshRowCells pushes them, and the GUID comes after those, so a change in one place
    // needs the same change in the other.
    kCellUseNat = 4,
    kCellGameName = 5,
    kCellConnectedPlayers = 6,
    kCellPlayerLimit = 7,
    kCellPasswordProtected = 8,
    kCellAddresses = 9,
    kCellPort = 10,
    kCellComment = 11,
    kCellGUID = 12
};

std::string& DefaultHostName()
{
    // Created at first use and shared by all instances, so the name can be set before a manager
    // exists.
    static std::string name;
    return name;
}

bool& AllowRedirect()
{
    static bool allow = false;
    return allow;
}

// Address zero means not resolved yet, while the port already has its default.
// IsMasterServerAddress never matches such an address.
RakNet::SystemAddress UnsetMasterServerAddress()
{
    return RakNet::SystemAddress(0u, kDefaultMasterServerPort);
}

RakNet::DatabaseCellUpdate Cell(const char* name, DataStructures::Table::ColumnType type)
{
    RakNet::DatabaseCellUpdate cell;
    cell.columnName = name;
    cell.columnType = type;
    return cell;
}

RakNet::DatabaseCellUpdate NumericCell(const char* name, double value)
{
    RakNet::DatabaseCellUpdate cell = Cell(name, DataStructures::Table::NUMERIC);
    cell.cellValue.Set(value);
    return cell;
}

RakNet::DatabaseCellUpdate TextCell(const char* name, const std::string& value)
{
    RakNet::DatabaseCellUpdate cell = Cell(name, DataStructures::Table::STRING);
    cell.cellValue.Set(value);
    return cell;
}

// Compares by position, so the same cells in another order count as different. RefreshRowCells
// relies on its fixed order to recognise an unchanged row.
bool SameCells(const std::vector<RakNet::DatabaseCellUpdate>& a, const std::vector<RakNet::DatabaseCellUpdate>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].columnName != b[i].columnName || a[i].columnType != b[i].columnType || !(a[i].cellValue == b[i].cellValue))
            return false;
    return true;
}

// Gives null both for a row too short to have the cell and for a cell that is present but empty,
// so callers handle the two alike.
const DataStructures::Table::Cell* CellAt(const DataStructures::Table::Row& row, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= row.cells.size() || row.cells[index].isEmpty)
        return nullptr;
    return &row.cells[index];
}

// A missing cell counts as 0, so a row without player counts is still usable.
int32_t NumberAt(const DataStructures::Table::Row& row, int index)
{
    const DataStructures::Table::Cell* cell = CellAt(row, index);
    return cell != nullptr ? static_cast<int32_t>(cell->i) : 0;
}

// An address of a message: its IPv4 inverted bit for bit, then the port.
bool ReadInvertedAddress(RakNet::BitStream& in, RakNet::SystemAddress& out)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    // Both parts are read before the output is set, so a message that is too short leaves the
    // caller's address as it was.
    if (!in.Read(inverted) || !in.Read(port))
        return false;
    // Only the address is inverted, not the port. A value read as 0xF5FFFFFE becomes 0x0A000001,
    // and htonl puts it in memory as 10, 0, 0, 1, the network order the address constructor is
    // given.
    out = RakNet::SystemAddress(htonl(~inverted), port);
    return true;
}
}  // namespace

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_QueryPeer(nullptr)
    , m_QueryClientAttached(false)
    , m_RegistrationClient(new RakNet::LightweightDatabaseClient())
    , m_RegistrationPeer(nullptr)
    , m_PendingRegistration(false)
    , m_QueryPending(false)
    , m_RowIdentifier(-1)
    , m_Registered(false)
    , m_LastUpdateTime(-1.0e9)
    , m_MasterServerAddress(UnsetMasterServerAddress())
    , m_UpdateInterval(kDefaultUpdateInterval)
    , m_DedicatedServer(false)
    , m_LastQueryTime(0.0)
    , m_RealtimeClock(nullptr)
{
    // The peer is created here but opens no connection; QueryHostList starts it when the first
    // query needs it.
    m_QueryPeer = NetworkManager::CreateKitPeer();
    m_QueryClient.SetRequestHeader(kRequestHeader, sizeof(kRequestHeader));
    m_RegistrationClient->SetRequestHeader(kRequestHeader, sizeof(kRequestHeader));
    // The idle time counts from construction and not from zero, so the time already on the clock
    // does not count as idleness. The clock pointer is set to null in the initialiser list, which
    // Now() needs.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_RegistrationPeer != nullptr)
    {
        NetworkManager* manager = GetNetworkManagerPtr();
        // The registration peer belongs to the network manager. It is touched only if the manager
        // still exists and still uses that very peer, since the stored pointer may otherwise refer
        // to one that is gone.
        if (manager != nullptr && manager->GetPeer() == m_RegistrationPeer)
            m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
        m_RegistrationPeer = nullptr;
    }
    if (m_QueryPeer != nullptr)
    {
        // The query client is a member and dies with this object, so the peer must let go of it
        // before being shut down and destroyed.
        if (m_QueryClientAttached)
            m_QueryPeer->DetachPlugin(&m_QueryClient);
        m_QueryPeer->Shutdown(0);
        NetworkManager::DestroyKitPeer(m_QueryPeer);
        m_QueryPeer = nullptr;
    }
}

void MasterServerInterface::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_GlobalGameManager);
    RegisterObjectClass<MasterServerInterface>(false);
}

QUARN_IMPLEMENT_MANAGER_GETTERS(MasterServerInterface, ManagerContext::kMasterServerInterface)

void MasterServerInterface::SetDefaultHostName(const char* hostName)
{
    // A null name becomes an empty one, because a std::string must not be assigned from a null
    // pointer.
    DefaultHostName() = hostName != nullptr ? hostName : "";
}

const std::string& MasterServerInterface::GetDefaultHostName()
{
    return DefaultHostName();
}

void MasterServerInterface::SetAllowRedirect(bool allow)
{
    AllowRedirect() = allow;
}

bool MasterServerInterface::GetAllowRedirect()
{
    return AllowRedirect();
}

// Seconds as a fraction. A clock set on the object comes first, then the time manager, and last
// the network kit's milliseconds, where 2500 becomes 2.5. The callers use differences between two
// readings, not the value itself.
double MasterServerInterface::Now() const
{
    if (m_RealtimeClock != nullptr)
        return m_RealtimeClock();
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    return static_cast<double>(RakNet::GetTime()) / 1000.0;
}

// The server used before a redirect still counts as a master server. Zero and unassigned addresses
// are ruled out first, since an unset member would otherwise match an equally unset argument.
bool MasterServerInterface::IsMasterServerAddress(const RakNet::SystemAddress& address) const
{
    const auto known = [&](const RakNet::SystemAddress& candidate) {
        return candidate.binaryAddress != 0 && !candidate.IsUnassigned() && candidate == address;
    };
    return known(m_MasterServerAddress) || known(m_PreviousMasterServerAddress);
}

bool MasterServerInterface::ResolveMasterServer()
{
    return ResolveServiceAddress(m_MasterServerAddress, DefaultHostName().c_str(),
                                 "Cannot resolve master server address, you must be connected to the internet before "
                                 "using it or set the address to something accessible to you.");
}

// True only if the connection already stands. False covers both a failure and an attempt just
// started, so callers simply return; in the second case the pending flag lets the accepted packet
// continue the registration.
bool MasterServerInterface::EnsureManagerPeerConnected()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !ResolveMasterServer())
        return false;
    RakNet::RakPeerInterface* peer = manager->GetPeer();
    if (peer->IsActive() && peer->IsConnected(m_MasterServerAddress))
        return true;
    const std::string host = m_MasterServerAddress.AddressText();
    if (peer->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 12, 500) !=
        RakNet::CONNECTION_ATTEMPT_STARTED)
    {
        NetworkError("Internal error while attempting to connect to master server\n");
        SendNetworkMessage(kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    NetworkInfo("Attempting to connect to master server at %s:%d", host.c_str(), static_cast<int>(m_MasterServerAddress.port));
    // While this is set, RegisterHost returns at once and NetworkFrameUpdate sends no row updates,
    // so one attempt is not followed by another in the next frame.
    m_PendingRegistration = true;
    return false;
}

// Builds the row from the current state of the network manager and tells whether it differs from
// the one built last. A true result has already replaced the stored cells, so the caller must send
// them.
bool MasterServerInterface::RefreshRowCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    char block[kInterfaceAddressBlockBytes];
    const int addresses = GetInterfaceAddresses(block);
    if (addresses == 0)
        NetworkError("Could not retrieve internal IP address. Host registration failed.");
    // The host itself plays unless the server is dedicated. With 3 connections and a maximum of 7
    // the row says 4 of 8 players, and for a dedicated server 3 of 7.
    const int own = m_DedicatedServer ? 0 : 1;
    std::vector<RakNet::DatabaseCellUpdate> cells;
    // The order of these cells is the order the reply reader expects, beginning at kCellUseNat.
    cells.push_back(NumericCell("NAT", manager->IsNatClientAttached() ? 1.0 : 0.0));
    cells.push_back(TextCell("Game name", m_GameName));
    cells.push_back(NumericCell("Connected players", manager->GetConnectionCount() + own));
    cells.push_back(NumericCell("Player limit", manager->GetMaxConnections() + own));
    cells.push_back(NumericCell("Password protected", manager->GetPeer()->HasIncomingPassword() ? 1.0 : 0.0));
    RakNet::DatabaseCellUpdate address = Cell("IP address", DataStructures::Table::BINARY);
    // Only the slots that were filled are sent, so two addresses make 32 bytes and the reader can
    // derive their number from the size.
    address.cellValue.Set(reinterpret_cast<const unsigned char*>(block),
                          static_cast<size_t>(addresses) * kInterfaceAddressSlotBytes);
    cells.push_back(address);
    cells.push_back(NumericCell("Port", manager->GetLocalPort()));
    cells.push_back(TextCell("Comment", m_Comment));
    if (SameCells(cells, m_RowCells))
        return false;
    m_RowCells = cells;
    return true;
}

// Sends the stored cells as they are, so RefreshRowCells has to run first. Without the flag the
// identifier is not meant to be used, which matters because -1 would be cast to a large unsigned
// number.
void MasterServerInterface::SendRowUpdate(bool withRowIdentifier)
{
    m_RegistrationClient->UpdateRow(m_GameType.c_str(), RakNet::RUM_UPDATE_OR_ADD_ROW, withRowIdentifier,
                                    static_cast<uint32_t>(m_RowIdentifier), m_RowCells.data(),
                                    static_cast<uint8_t>(m_RowCells.size()), m_MasterServerAddress, false);
}

void MasterServerInterface::RegisterHost(const char* gameType, const char* gameName, const char* comment)
{
    // The time of the last update starts far in the past, so the first registration is not held
    // back by the throttle.
    if (m_PendingRegistration || Now() - m_LastUpdateTime < kRegistrationThrottleSeconds)
        return;
    const std::string type = gameType != nullptr ? gameType : "";
    const std::string name = gameName != nullptr ? gameName : "";
    NetworkManager* manager = GetNetworkManagerPtr();
    if (type.empty())
    {
        NetworkError("Empty game type given during host registration, aborting");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (name.empty())
    {
        NetworkError("Empty game name given during host registration, aborting");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    // A local port of 0 is taken to mean that the manager is not running, and there would be
    // nothing for players to join.
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        NetworkError("It's not possible to register a host until it is running.");
        SendNetworkMessage(kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // Stored before the connection is checked, because the accepted packet registers again from
    // these members.
    m_GameType = type;
    m_GameName = name;
    m_Comment = comment != nullptr ? comment : "";
    // The manager can have a different peer from the one used last time. The client plugin then
    // has to move, or the row would go out through the old peer.
    if (m_RegistrationPeer != manager->GetPeer())
    {
        if (m_RegistrationPeer != nullptr)
            m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
        m_RegistrationPeer = manager->GetPeer();
        m_RegistrationPeer->AttachPlugin(m_RegistrationClient.get());
    }
    if (!EnsureManagerPeerConnected())
        return;
    // The result is ignored on purpose: an explicit registration is sent even if the row has not
    // changed, unlike the periodic update.
    RefreshRowCells();
    m_LastUpdateTime = Now();
    SendRowUpdate(false);
    NetworkLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
               manager->IsNatClientAttached() ? "" : "non-", m_GameName.c_str(),
               manager->GetConnectionCount() + (m_DedicatedServer ? 0 : 1),
               manager->GetMaxConnections() + (m_DedicatedServer ? 0 : 1),
               manager->GetPeer()->HasIncomingPassword() ? "password protected" : "not password protected",
               m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The order of the conditions matters. RefreshRowCells overwrites the stored row, so running
    // it without a connection would record a change as sent and the next comparison would find
    // nothing to send.
    if (m_RegistrationPeer == nullptr || !EnsureManagerPeerConnected() || !RefreshRowCells())
        return;
    // Reached only when a row goes out. With an unchanged row the old time stays, so after the
    // interval has passed a change is sent at the next frame and not a full interval later.
    m_LastUpdateTime = Now();
    // Until the master server has told us the row's identifier, the row is sent without one.
    if (m_RowIdentifier == -1)
    {
        SendRowUpdate(false);
        NetworkInfo("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        NetworkInfo("Sent host update to master server with identifier %d", m_RowIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The stored peer is used only while it is still the manager's current one.
    if (manager != nullptr && m_RegistrationPeer == manager->GetPeer() && m_RegistrationPeer != nullptr)
    {
        if (m_RegistrationPeer->IsActive() && m_RegistrationPeer->IsConnected(m_MasterServerAddress))
        {
            // Sent at once: the manager shuts its peer down right after, and
            // a shutdown drops what waits for the next send round.
            RakNet::BitStream removal;
            // Needs the game type and the row identifier, so it must come before both are cleared
            // at the end of this method.
            RakNet::LightweightDatabaseClient::WriteRemoveRow(&removal, m_GameType.c_str(),
                                                              static_cast<uint32_t>(m_RowIdentifier));
            if (m_RegistrationPeer->Send(&removal, RakNet::IMMEDIATE_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                         m_MasterServerAddress, false) == 0)
                NetworkError("Failed to remove the host from the master server at %s",
                             m_MasterServerAddress.ToString().c_str());
        }
        if (manager->IsServer())
        {
            m_RegistrationPeer->DetachPlugin(m_RegistrationClient.get());
            m_RegistrationPeer = nullptr;
        }
    }
    // Cleared whether or not a removal could be sent. With the registered flag off, the frame
    // update stops sending rows.
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const char* gameType)
{
    // Noted before the early returns, so a repeated call keeps the query connection from going
    // idle even if it sends nothing itself.
    m_LastQueryTime = Now();
    if (m_QueryPending || m_QueryPeer == nullptr)
        return;
    const std::string type = gameType != nullptr ? gameType : "";
    if (type.empty())
    {
        NetworkError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Remembered for later: the accepted packet and a redirect repeat the query with it, and the
    // reply's hosts are labelled with it.
    m_QueriedGameType = type;
    if (!ResolveMasterServer())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(type.c_str(), nullptr, 0, nullptr, 0, nullptr, 0, m_MasterServerAddress, false);
        return;
    }
    if (!m_QueryPeer->IsActive())
    {
        RakNet::SocketDescriptor any;
        // One connection is enough, as this peer talks to the master server alone.
        if (m_QueryPeer->Startup(1, 30, &any, 1) != RakNet::RAKNET_STARTED)
        {
            SendNetworkMessage(kOnFailedToConnectToMasterServer, -2);
            return;
        }
    }
    // The plugin stays attached when the idle check shuts the peer down, so the flag keeps a later
    // query from attaching it twice.
    if (!m_QueryClientAttached)
    {
        m_QueryPeer->AttachPlugin(&m_QueryClient);
        m_QueryClientAttached = true;
    }
    const std::string host = m_MasterServerAddress.AddressText();
    if (m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0, 12, 500) !=
        RakNet::CONNECTION_ATTEMPT_STARTED)
    {
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            NetworkError("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            NetworkError("Internal error while attempting to connect to master server.");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, -3);
        }
    }
    m_QueryPending = true;
}

// Unlike the idle shutdown this also detaches the client. The pending flag has to be cleared, or
// the query that follows a redirect would return at once.
void MasterServerInterface::CloseQueryConnection()
{
    if (m_QueryPeer == nullptr)
        return;
    m_QueryPeer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
    if (m_QueryClientAttached)
    {
        m_QueryPeer->DetachPlugin(&m_QueryClient);
        m_QueryClientAttached = false;
    }
    m_QueryPending = false;
}

void MasterServerInterface::ApplicationQuitting()
{
    // The peer is shut down but kept; destroying it is left to the destructor, so a later query
    // can start it again.
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(100, 0, RakNet::LOW_PRIORITY);
    m_HostList.clear();
    // Forgets the resolved or redirected address, so the next use begins again from the default
    // host name.
    m_MasterServerAddress = UnsetMasterServerAddress();
    m_PreviousMasterServerAddress = RakNet::SystemAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegistration = false;
    m_QueryPending = false;
    m_RowIdentifier = -1;
    m_Registered = false;
    m_UpdateInterval = kDefaultUpdateInterval;
    m_DedicatedServer = false;
}

void MasterServerInterface::NetworkFrameUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const double now = Now();
    // An interval of 0 or less turns periodic updates off. The check stands before the test for an
    // active query peer because updates go through the manager's peer and do not need this one.
    if (m_UpdateInterval > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateInterval && m_GameName.size() > 1 &&
        !m_PendingRegistration)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // A host that is registered or registering keeps the query peer open however long ago the last
    // query was.
    if (!m_Registered && !m_PendingRegistration && now - m_LastQueryTime > kQueryConnectionIdleSeconds)
    {
        m_QueryPeer->Shutdown(50, 0, RakNet::LOW_PRIORITY);
        m_QueryPending = false;
    }
    // Empties the queue in one frame. Each packet is given back right after handling, so the
    // handlers must copy what they want to keep.
    while (RakNet::Packet* packet = m_QueryPeer->Receive())
    {
        ProcessPacket(packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ProcessPacket(RakNet::Packet* packet)
{
    // The identifier is read from the first byte, so an empty packet has to be turned away before
    // that.
    if (packet == nullptr || packet->data == nullptr || packet->length == 0)
        return;
    const uint8_t id = packet->data[0];
    const RakNet::SystemAddress sender = packet->systemAddress;
    const std::string senderText = sender.ToString();
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool server = manager != nullptr && manager->IsServer();
    // The old master server's goodbye after a redirect is no news.
    if ((id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST) &&
        m_PreviousMasterServerAddress.binaryAddress != 0 && sender == m_PreviousMasterServerAddress)
        return;
    switch (id)
    {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            NetworkInfo("Connected to master server at %s", senderText.c_str());
            if (m_PendingRegistration)
            {
                // Must be cleared before the call, as RegisterHost does nothing while a
                // registration is pending.
                m_PendingRegistration = false;
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                // Lifts the two second throttle for this call. Otherwise a registration resumed
                // soon after the previous update would be dropped.
                m_LastUpdateTime = -1.0e9;
                RegisterHost(type.c_str(), name.c_str(), comment.c_str());
            }
            if (m_QueryPending)
            {
                // Cleared first for the same reason: QueryHostList returns early while a query is
                // pending.
                m_QueryPending = false;
                const std::string type = m_QueriedGameType;
                QueryHostList(type.c_str());
            }
            return;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            NetworkError("Failed to connect to master server at %s", senderText.c_str());
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            m_PendingRegistration = false;
            m_Registered = false;
            return;
        case RakNet::ID_ALREADY_CONNECTED:
            NetworkError("Already connected to the master server, the server probably hasn't cleaned up because of an "
                         "abrupt disconnection.");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            m_QueryPending = false;
            return;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            NetworkInfo("Disconnected from master server");
            SendNetworkMessage(kOnDisconnectedFromMasterServer, id);
            m_QueryPending = false;
            return;
        case RakNet::ID_CONNECTION_LOST:
            if (server)
            {
                NetworkInfo("Lost connection to master server, reconnecting and resending host info");
                m_PendingRegistration = false;
                m_Registered = false;
                // With no stored row the comparison always finds a change, so the row is sent
                // again although the game's data is the same. If the connection is down,
                // SendHostUpdate only starts a new one and the accepted packet registers with the
                // names still held.
                m_RowCells.clear();
                SendHostUpdate();
            }
            else
            {
                NetworkError("Connection with master server lost");
                SendNetworkMessage(kOnDisconnectedFromMasterServer, id);
                m_QueryPending = false;
            }
            return;
        case RakNet::ID_CONNECTION_BANNED:
            NetworkError("Temporarily banned from the master server");
            SendNetworkMessage(kOnFailedToConnectToMasterServer, id);
            return;
        case RakNet::ID_DATABASE_QUERY_REPLY:
            HandleHostListReply(packet);
            return;
        case RakNet::ID_DATABASE_UNKNOWN_TABLE:
            NetworkError("Unkown game type");
            return;
        case RakNet::ID_DATABASE_INCORRECT_PASSWORD:
            NetworkError("Incorrect master server password");
            return;
        case kMasterServerRowIdentifier:
        {
            RakNet::BitStream in(packet->data, packet->length, false);
            in.IgnoreBytes(1);
            uint32_t row = 0;
            // A message too short for the number leaves the identifier held so far untouched.
            if (!in.Read(row))
            {
                NetworkError("Received a malformed identifier from master server %s", senderText.c_str());
                return;
            }
            NetworkInfo("Received identifier %u from master server", row);
            SendNetworkMessage(kOnMasterServerEvent, kRegistrationSucceeded);
            // From now on SendHostUpdate names this row, so the server is asked to update it and
            // not only to match the game type.
            m_RowIdentifier = static_cast<int32_t>(row);
            return;
        }
        case kMasterServerRedirect:
            HandleRedirect(packet);
            return;
        case kMasterServerText:
            HandleText(packet);
            return;
        default:
            NetworkError("Unknown message from master server (%s) %d", senderText.c_str(), id);
            return;
    }
}

void MasterServerInterface::HandleHostListReply(RakNet::Packet* packet)
{
    NetworkInfo("Incoming host list query response from master server.");
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    DataStructures::Table table;
    RakNet::TableSerializer::DeserializeTable(&in, &table);
    // The list is replaced, not extended, so a host missing from the new reply disappears.
    m_HostList.clear();
    for (const DataStructures::Table::Row& row : table.GetRows())
    {
        const DataStructures::Table::Cell* name = CellAt(row, kCellGameName);
        const DataStructures::Table::Cell* addresses = CellAt(row, kCellAddresses);
        const DataStructures::Table::Cell* port = CellAt(row, kCellPort);
        const DataStructures::Table::Cell* guid = CellAt(row, kCellGUID);
        // Name, addresses, a port other than 0 and the GUID are required. A row lacking one of
        // them is skipped on its own and the rest of the reply is still used; the other cells fall
        // back to 0 or an empty comment.
        if (name == nullptr || addresses == nullptr || addresses->c.empty() || port == nullptr || port->i == 0 ||
            guid == nullptr)
        {
            NetworkError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = NumberAt(row, kCellUseNat) != 0 ? 1 : 0;
        // The type is not read from the reply but taken from the last query.
        host.gameType = m_QueriedGameType;
        host.gameName = name->c;
        host.connectedPlayers = NumberAt(row, kCellConnectedPlayers);
        host.playerLimit = NumberAt(row, kCellPlayerLimit);
        host.passwordProtected = NumberAt(row, kCellPasswordProtected) != 0;
        host.port = static_cast<int32_t>(port->i);
        if (const DataStructures::Table::Cell* comment = CellAt(row, kCellComment))
            host.comment = comment->c;
        host.guid = guid->c;
        const size_t size = addresses->c.size();
        // The size must be a whole number of slots: 32 bytes are two addresses, while 20 are
        // reported and the host is listed without any.
        if (size % kInterfaceAddressSlotBytes != 0)
            NetworkError("Malformed data inside IP information packet. Size was %f", static_cast<double>(size));
        else
        {
            for (size_t slot = 0; slot < size / kInterfaceAddressSlotBytes; ++slot)
            {
                const char* text = addresses->c.data() + slot * kInterfaceAddressSlotBytes;
                // A slot holds at most its 16 bytes, whatever its end.
                const size_t length = strnlen(text, kInterfaceAddressSlotBytes);
                // The first empty slot ends the list, and slots after it are not looked at.
                if (length == 0)
                    break;
                host.IP.emplace_back(text, length);
            }
        }
        m_HostList.push_back(host);
    }
    // Sent for an empty list too, so whoever waits for the reply learns that no hosts were found.
    SendNetworkMessage(kOnMasterServerEvent, kHostListReceived);
}

void MasterServerInterface::HandleRedirect(RakNet::Packet* packet)
{
    const std::string senderText = packet->systemAddress.ToString();
    // Off unless the settings turn it on. The check stands before parsing, so an ignored redirect
    // changes nothing.
    if (!GetAllowRedirect())
    {
        NetworkError("Ignored a redirect from master server %s: the settings do not let it move the services",
                     senderText.c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    RakNet::SystemAddress masterServer, facilitator;
    // Both addresses must be read in full before either is used, so a message cut short cannot
    // move one service without the other.
    if (!ReadInvertedAddress(in, masterServer) || !ReadInvertedAddress(in, facilitator))
    {
        NetworkError("Received a malformed redirect from master server %s", senderText.c_str());
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
        manager->ChangeFacilitator(facilitator);
    const RakNet::SystemAddress old = m_MasterServerAddress;
    // Lets ProcessPacket recognise the old server's disconnect and ignore it, which would
    // otherwise be reported as losing the master server.
    m_PreviousMasterServerAddress = old;
    m_MasterServerAddress = masterServer;
    // Both flags described the old server. The new one knows nothing of this host yet.
    m_PendingRegistration = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(old, true, 0, RakNet::LOW_PRIORITY);
        NetworkInfo("Redirecting master server host updates to %s", masterServer.ToString().c_str());
        NetworkInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
        // Makes the unchanged row count as new, since the new server has never received it.
        m_RowCells.clear();
        SendHostUpdate();
        return;
    }
    NetworkInfo("Redirecting master server host list queries to %s", masterServer.ToString().c_str());
    NetworkInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
    CloseQueryConnection();
    // Without an earlier query there is nothing to repeat; the next QueryHostList goes to the new
    // address by itself.
    if (!m_QueriedGameType.empty())
    {
        const std::string type = m_QueriedGameType;
        QueryHostList(type.c_str());
    }
}

void MasterServerInterface::HandleText(RakNet::Packet* packet)
{
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    int32_t length = 0;
    // The length comes from the message and is signed, so zero and negative values are turned away
    // before it is used as a size.
    if (!in.Read(length) || length < 1)
        return;
    // Bounded by what arrived and by the longest text we show.
    const int32_t left = static_cast<int32_t>(in.GetNumberOfUnreadBits() / 8);
    // A stated length of 10000 with 300 bytes left gives 300, and with 9000 bytes left gives 4096.
    length = std::min({length, left, kMaximumTextBytes});
    std::string text(static_cast<size_t>(length), '\0');
    // The length can have become 0 here if nothing followed the number; the read is then skipped
    // and an empty text is logged.
    if (length > 0 && !in.Read(text.data(), static_cast<size_t>(length)))
        return;
    // The text is passed as an argument and not as the format, so percent signs in it are printed
    // as they are. A zero byte inside it ends the output early.
    NetworkEngineLog(nullptr, "Message from master server: %s", text.c_str());
}
