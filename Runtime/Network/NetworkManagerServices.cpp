// The manager's side of the outside services that help peers behind address
// translation: NAT punch-through through the facilitator (the kit's
// punch-through client), the internal connect that follows a pong, and the
// connection tester (the relay proxy: NetworkManagerProxy.cpp). Each service's address is a setting; its default host
// name is empty unless set, so nothing is looked up or sent until a game
// names the service.

#include <algorithm>
#include <cstring>
#include <string>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetNatPunchthrough.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Network/NetworkConnectionTester.h"
#include "Runtime/Network/NetworkLocalAddress.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// Passed to StartPeer by both client routes, OpenNAT and ConnectAfterPong. A punched connection
// needs more than one, since the facilitator and the server are both connected to.
const unsigned kNatClientConnections = 8;
// How long UpdateServices waits, counted from the moment ConnectAfterPong has sent its pings.
const double kNatPongWaitSeconds = 5.0;
const char* const kNatConnectFailedText =
    "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.";

// Names only; the addresses resolved from them are kept in each manager's members.
struct ServiceHostNames
{
    std::string facilitator;
    std::string tester;
    std::string proxy;
};

// A function-local static is built on first use, so the names exist however early they are set.
// One set is shared by the whole process, not kept per manager.
ServiceHostNames& ServiceHosts()
{
    static ServiceHostNames names;
    return names;
}

bool IsServiceAddressKnown(const RakNet::SystemAddress& address)
{
    return address.binaryAddress != 0 && !address.IsUnassigned();
}

// True means that the attempt has started, not that the service accepted it; the outcome comes
// later as a packet in HandleServicePacket.
bool ConnectToService(RakNet::RakPeerInterface* peer, const RakNet::SystemAddress& address, const std::string& password)
{
    const std::string host = address.AddressText();
    return peer->Connect(host.c_str(), address.port, password.c_str(), static_cast<int>(password.size()), 12, 500) ==
           RakNet::CONNECTION_ATTEMPT_STARTED;
}

// The 64-bit GUID after the identifier.
std::string GUIDAfterIdentifier(const RakNet::Packet* packet)
{
    // Needs nine bytes, one for the identifier and eight for the GUID. A shorter packet gives
    // "unknown", so the error messages can always be printed.
    RakNet::BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    uint64_t value = 0;
    if (!in.Read(value))
        return std::string("unknown");
    return RakNet::RakNetGUID(value).ToString();
}
}  // namespace

// Replaces all three names at once, and a null argument clears its name. Addresses the manager has
// already resolved are not changed by this call.
void NetworkManager::SetServiceHostNames(const char* facilitator, const char* tester, const char* proxy)
{
    ServiceHosts().facilitator = facilitator != nullptr ? facilitator : "";
    ServiceHosts().tester = tester != nullptr ? tester : "";
    ServiceHosts().proxy = proxy != nullptr ? proxy : "";
}

// The pointer leads into the shared string, so it must not be kept across a later
// SetServiceHostNames.
const char* NetworkManager::GetProxyHostName()
{
    return ServiceHosts().proxy.c_str();
}

// The client object is kept, and UseNatPunchthrough or OpenNAT can attach it again. Calling this
// while nothing is attached does no harm, as the flag is tested first.
void NetworkManager::DetachNatClient()
{
    if (m_NatClientAttached && m_NatClient)
        m_Peer->DetachPlugin(m_NatClient.get());
    m_NatClientAttached = false;
}

// Server side of punch-through: the server only has to be connected to the facilitator so that
// clients can be introduced to it. True means connected already or an attempt under way.
bool NetworkManager::UseNatPunchthrough()
{
    if (!m_Peer->IsActive() || m_PeerType != kServer)
    {
        NetworkError("NAT punch-through needs a running server.");
        return false;
    }
    if (!ResolveServiceAddress(m_FacilitatorAddress, ServiceHosts().facilitator.c_str(),
                               "Cannot resolve facilitator address, make sure you are connected to the internet "
                               "before using NAT punch-through."))
        return false;
    if (!m_NatClient)
        m_NatClient.reset(new RakNet::NatPunchthroughClient());
    // The flag keeps the plugin from being attached twice when this is called again.
    // SendProxyClientInit also reports it to the proxy.
    if (!m_NatClientAttached)
    {
        m_Peer->AttachPlugin(m_NatClient.get());
        m_NatClientAttached = true;
    }
    if (m_Peer->IsConnected(m_FacilitatorAddress))
        return true;
    if (!ConnectToService(m_Peer, m_FacilitatorAddress, std::string()))
    {
        NetworkError("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return false;
    }
    return true;
}

// Client side of punch-through, returning 0 once it is under way and -3 if it could not start. The
// rest happens in HandleServicePacket: the facilitator's acceptance triggers the punch, and its
// success triggers the connect to the server.
int NetworkManager::OpenNAT(const RakNet::RakNetGUID& server, const char* password)
{
    // The peer is started first, and if that fails the lookup isn't tried.
    if (!StartPeer(kNatClientConnections, 0, "") ||
        !ResolveServiceAddress(m_FacilitatorAddress, ServiceHosts().facilitator.c_str(),
                               "Cannot resolve facilitator address, make sure you are connected to the internet "
                               "before connecting to a server with NAT punch-through."))
    {
        NetworkError("%s", kNatConnectFailedText);
        return -3;
    }
    if (!m_NatClient)
        m_NatClient.reset(new RakNet::NatPunchthroughClient());
    if (!m_NatClientAttached)
    {
        m_Peer->AttachPlugin(m_NatClient.get());
        m_NatClientAttached = true;
    }
    // Target and password are stored before any request goes out, because the handlers that use
    // them run later: the GUID is checked against the punched peer, and the password goes into the
    // connect.
    m_NatTargetGUID = server;
    m_ServerPassword = password != nullptr ? password : "";
    // With the facilitator already connected no acceptance packet will come to start the punch, so
    // it is started here.
    if (m_Peer->IsConnected(m_FacilitatorAddress))
    {
        NetworkInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
        m_NatClient->OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
        return 0;
    }
    if (!ConnectToService(m_Peer, m_FacilitatorAddress, std::string()))
    {
        NetworkError("%s", kNatConnectFailedText);
        return -3;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Tries several addresses of one server, such as those of its network cards, by pinging them all
// and connecting to the first that answers. Returns 0 when at least one ping went out and -3
// otherwise.
int NetworkManager::ConnectAfterPong(const std::vector<std::string>& addresses, int port, const char* password)
{
    // The range is checked before the casts to 16 bits below, which would turn 70000 into 4464 and
    // ping a different port without any error.
    if (port <= 0 || port > 65535 || addresses.empty() || !StartPeer(kNatClientConnections, 0, ""))
    {
        NetworkError("%s", kNatConnectFailedText);
        return -3;
    }
    m_PingedAddresses.clear();
    // Only addresses whose ping was sent are remembered. HandleServicePacket accepts a pong from
    // these alone, so the list also decides who may be connected to.
    for (const std::string& address : addresses)
        if (m_Peer->Ping(address.c_str(), static_cast<uint16_t>(port), false))
            m_PingedAddresses.push_back(RakNet::SystemAddress(address.c_str(), static_cast<uint16_t>(port)));
    if (m_PingedAddresses.empty())
    {
        NetworkError("%s", kNatConnectFailedText);
        return -3;
    }
    // The wait is armed only now, with the list filled. From here either a matching pong or the
    // timeout in UpdateServices ends it.
    m_ServerPassword = password != nullptr ? password : "";
    m_ConnectAfterPong = true;
    m_ConnectAfterPongTime = RealtimeSinceStartup();
    m_ConnectAfterPongPort = port;
    return 0;
}

// Meant to be called repeatedly: the first call starts a test, and later ones return the status
// that UpdateServices keeps current. forceTest starts over.
int32_t NetworkManager::TestConnection(bool forceTest, bool natTest)
{
    if (m_Tester && !forceTest)
        return m_TesterStatus;
    if (!ResolveServiceAddress(m_TesterAddress, ServiceHosts().tester.c_str(),
                               "Cannot resolve connection tester address, you must be connected to the internet "
                               "before performing this or set the address to something accessible to you."))
    {
        // No tester is created on this path, so if there was none before, the next call tries the
        // lookup again even without forceTest.
        m_TesterStatus = kTesterError;
        return m_TesterStatus;
    }
    // An existing tester is reused for a new run unless the address has changed, since it is bound
    // to the address it was built with.
    if (!m_Tester || m_Tester->GetTesterAddress() != m_TesterAddress)
        m_Tester.reset(new NetworkConnectionTester(m_TesterAddress));
    m_Tester->Start(natTest ? 1 : 2, RealtimeSinceStartup());
    m_TesterStatus = m_Tester->GetStatus();
    return m_TesterStatus;
}

// Has to be called regularly, as the pong timeout and the tester's progress are both driven from
// here.
void NetworkManager::UpdateServices()
{
    // The limit itself still counts as waiting: with pings sent at 12.0, failure is reported on
    // the first update after 17.0.
    if (m_ConnectAfterPong && RealtimeSinceStartup() - m_ConnectAfterPongTime > kNatPongWaitSeconds)
    {
        // Disarmed before the message is sent, so the failure is reported once and a late pong no
        // longer leads to a connect.
        m_ConnectAfterPong = false;
        m_PingedAddresses.clear();
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendNetworkMessage(kOnFailedToConnect, -5);
    }
    if (m_Tester)
        m_TesterStatus = m_Tester->Update(RealtimeSinceStartup(), GetLocalPort());
}

// Puts the services back to their unresolved state: each address keeps a port but has a zero IPv4
// part, which makes the next use look it up again. The host names and the punch-through client
// object survive.
void NetworkManager::ResetServices()
{
    DetachNatClient();
    m_FacilitatorAddress = RakNet::SystemAddress(0u, 50005);
    m_PreviousFacilitator = RakNet::SystemAddress();
    m_TesterAddress = RakNet::SystemAddress(0u, 10737);
    m_Tester.reset();
    m_TesterStatus = kTesterUndetermined;
    m_ConnectAfterPong = false;
    m_PingedAddresses.clear();
    m_ProxyAddress = RakNet::SystemAddress(0u, 10746);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// Returns true when the packet is used up here and false when it belongs to someone else, such as
// a game connection sharing the same identifiers.
bool NetworkManager::HandleServicePacket(RakNet::Packet* packet, uint8_t id)
{
    const RakNet::SystemAddress& sender = packet->systemAddress;
    const bool fromFacilitator = IsServiceAddressKnown(m_FacilitatorAddress) && sender == m_FacilitatorAddress;
    switch (id)
    {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            if (!fromFacilitator)
                return false;
            NetworkInfo("Connected to facilitator at %s\n", sender.ToString().c_str());
            // A client came to the facilitator only to reach its target, so the punch starts at
            // once. A server just stays connected and waits for clients.
            if (m_NatClientAttached && m_PeerType != kServer && m_NatClient)
            {
                NetworkInfo("Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                            m_FacilitatorAddress.ToString().c_str());
                m_NatClient->OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
            }
            return true;
        case RakNet::ID_NEW_INCOMING_CONNECTION:
            // Only the IPv4 address is compared here, because the tester may open its connection
            // from another port than the one it listens on.
            if (!m_Tester || !IsServiceAddressKnown(m_Tester->GetTesterAddress()) ||
                sender.binaryAddress != m_Tester->GetTesterAddress().binaryAddress)
                return false;
            // The tester reached this peer's own port from outside.
            m_TesterStatus = kTesterPublicAddressReachable;
            // The tester must be told as well: UpdateServices overwrites m_TesterStatus with the
            // tester's own result, so setting the member alone would not last.
            m_Tester->Finish(kTesterPublicAddressReachable);
            return true;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
        case RakNet::ID_CONNECTION_LOST:
            // Losing the tester is no failure of the game connection, so the packet ends here
            // without a message. The same goes for a server's previous facilitator below.
            if (m_Tester && sender == m_Tester->GetTesterAddress())
                return true;
            if (m_PeerType == kServer && IsServiceAddressKnown(m_PreviousFacilitator) && sender == m_PreviousFacilitator)
                return true;
            if (!fromFacilitator)
                return false;
            // A server must stay registered to be found, so it reconnects. A client needs the
            // facilitator only while punching, and OpenNAT connects again when required.
            if (m_PeerType == kServer)
            {
                if (ConnectToService(m_Peer, m_FacilitatorAddress, std::string()))
                    NetworkEngineLog(nullptr, "Connection lost to NAT facilitator, reconnecting.\n");
                else
                    NetworkError("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
            }
            else
                NetworkInfo("Lost connection to NAT facilitator at %s", sender.ToString().c_str());
            return true;
        case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
            NetworkError("NAT target %s not connected to NAT facilitator %s\n", GUIDAfterIdentifier(packet).c_str(),
                         sender.ToString().c_str());
            // The packet identifier itself is the message's value, which lets the receiver tell
            // the NAT failures apart.
            SendNetworkMessage(kOnFailedToConnect, id);
            return true;
        case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
            NetworkError("Connection to target %s lost\n", GUIDAfterIdentifier(packet).c_str());
            SendNetworkMessage(kOnFailedToConnect, id);
            return true;
        case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
        {
            RakNet::BitStream in(packet->data, packet->length, false);
            in.IgnoreBytes(1);
            bool initiated = false;
            in.Read(initiated);
            // Only the side that asked for the connection tells the game of the failure; for the
            // other side an attempt by a stranger merely came to nothing.
            if (initiated)
            {
                NetworkError("Initiating NAT punchthrough attempt to target %s failed\n", sender.ToString().c_str());
                SendNetworkMessage(kOnFailedToConnect, id);
            }
            else
                NetworkError("Receiving NAT punchthrough attempt from target %s failed\n", sender.ToString().c_str());
            return true;
        }
        case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        {
            // The length is tested first, so a packet without the flag byte is treated as an
            // accepted connection and not read past its end.
            const bool initiated = packet->length > 1 && packet->data[1] != 0;
            if (!initiated)
            {
                NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str());
                return true;
            }
            // Only the server this peer asked for is connected to.
            if (packet->guid.g != m_NatTargetGUID.g)
            {
                NetworkError("Ignored a NAT punch-through to %s: it is not the target that was asked for",
                             sender.ToString().c_str());
                return true;
            }
            NetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
            // The sender's address is the one opened by the punch, so it becomes the server's
            // address before the connect is tried with the password stored by OpenNAT.
            m_ServerAddress = sender;
            if (!ConnectToService(m_Peer, sender, m_ServerPassword))
                NetworkError("%s", kNatConnectFailedText);
            return true;
        }
        case RakNet::ID_PONG:
        {
            NetworkInfo("Received pong from %s", sender.ToString().c_str());
            // Pongs that no ConnectAfterPong is waiting for are logged and dropped.
            if (!m_ConnectAfterPong)
                return true;
            // Address and port must both match an entry, so an answer from a different port of a
            // pinged host is refused.
            const bool pinged =
                std::find(m_PingedAddresses.begin(), m_PingedAddresses.end(), sender) != m_PingedAddresses.end();
            if (!pinged)
            {
                NetworkError("Ignored a pong from %s, which was not pinged", sender.ToString().c_str());
                return true;
            }
            m_ConnectAfterPong = false;
            m_PingedAddresses.clear();
            // Connect gets a pointer to the text, and the local copy keeps that pointer valid even
            // if m_ServerPassword is assigned during the call.
            const std::string password = m_ServerPassword;
            Connect(sender.AddressText().c_str(), sender.port, password.c_str());
            return true;
        }
        default:
            return false;
    }
}
