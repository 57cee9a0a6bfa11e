/*
 * Works out how a NAT filters incoming datagrams by having a tester probe the client from sockets
 * it has not contacted. DetectNATType sends a token and resets the run; the tester's OnReceive
 * fires its probes and then reports over the connection the address it sees. The client's
 * OnReceive just collects this evidence, and its Update decides once the grace time is over and
 * lets Finish queue the result. The tester keeps no state per client, but Startup must have opened
 * its sockets before probes can leave.
 */
#include "Kits/Net/NetNatTypeDetection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetKitPrivate.h"
#include "Kits/Net/NetPeer.h"

namespace RakNet
{
namespace
{
const Time kAnswerTimeoutMs = 10000;
// Probes are plain UDP and may arrive after the tester's answer, so the verdict waits this long
// for them.
const Time kProbeGraceMs = 500;
const uint8_t kProbeFromOtherAddress = 1;
const uint8_t kProbeFromOtherPort = 2;

// Returns a descriptor the caller must close, or -1. Port 0 lets the system pick a free port,
// which is what makes the probe come from a port other than the peer's own.
int OpenUdpSocket(uint32_t binaryAddress)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    // The address is already in network order and is copied as it is; a port is kept in host order
    // and needs htons, as in SendProbe.
    address.sin_addr.s_addr = binaryAddress;
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

void SendProbe(int fd, const SystemAddress& to, uint64_t token, uint8_t kind)
{
    // The other-address socket is optional, so a missing one means that its probe is skipped.
    if (fd < 0)
        return;
    unsigned char datagram[kit::kRawHeaderBytes + 9];
    std::memcpy(datagram, kit::kRawMagic, sizeof(kit::kRawMagic));
    datagram[sizeof(kit::kRawMagic)] = kit::kRawNatTypeProbe;
    kit::PutU64(datagram + kit::kRawHeaderBytes, token);
    datagram[kit::kRawHeaderBytes + 8] = kind;
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = to.binaryAddress;
    address.sin_port = htons(to.port);
    // A probe is sent once and its result is not looked at: one that gets lost counts as one that
    // was blocked.
    sendto(fd, datagram, sizeof(datagram), 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}
}  // namespace

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || !peer->IsConnected(tester))
        return false;
    // A fresh token for each run keeps late probes and answers of an earlier run from counting in
    // this one.
    m_Token = kit::RandomU64();
    BitStream out;
    out.Write(static_cast<uint8_t>(ID_NAT_TYPE_DETECTION_REQUEST));
    out.Write(m_Token);
    if (peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, tester, false) == 0)
        return false;
    m_Running = true;
    m_Tester = tester;
    m_StartedAt = GetTime();
    m_Answered = false;
    m_ProbeFromOtherAddress = false;
    m_ProbeFromOtherPort = false;
    return true;
}

// Clearing m_Running first ends the run, so Update reports one result per run. The packet is made
// to look as if it came from the tester.
void NatTypeDetectionClient::Finish(uint8_t type)
{
    m_Running = false;
    RakPeerInterface* peer = GetRakPeerInterface();
    Packet* packet = peer->AllocatePacket(2);
    packet->data[0] = ID_NAT_TYPE_DETECTION_RESULT;
    packet->data[1] = type;
    packet->systemAddress = m_Tester;
    packet->guid = peer->GetGuidFromSystemAddress(m_Tester);
    peer->PushBackPacket(packet, false);
}

// Waits in two stages: up to 10 seconds for the tester's answer, then 500 ms for probes. An answer
// at 2000 ms gives a verdict at the first Update from 2500 ms on.
void NatTypeDetectionClient::Update()
{
    if (!m_Running || GetRakPeerInterface() == nullptr)
        return;
    const Time now = GetTime();
    if (!m_Answered)
    {
        if (now - m_StartedAt > kAnswerTimeoutMs)
            Finish(NAT_TYPE_UNKNOWN);
        return;
    }
    if (now - m_AnsweredAt < kProbeGraceMs)
        return;
    const SystemAddress own = GetRakPeerInterface()->GetInternalID();
    // The order matters: an equal address and port means no translation, whatever probes came.
    // After that the probe from another address decides first, since a NAT that admits it is the
    // more open kind even if the other-port probe arrived too.
    if (m_SeenAs == own)
        Finish(NAT_TYPE_NONE);
    else if (m_ProbeFromOtherAddress)
        Finish(NAT_TYPE_FULL_CONE);
    else if (m_ProbeFromOtherPort)
        Finish(NAT_TYPE_ADDRESS_RESTRICTED);
    else
        Finish(NAT_TYPE_PORT_RESTRICTED);
}

PluginReceiveResult NatTypeDetectionClient::OnReceive(Packet* packet)
{
    if (packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const uint8_t id = packet->data[0];
    if (id == ID_NAT_TYPE_PROBES_SENT)
    {
        if (m_Running && !m_Answered && packet->systemAddress == m_Tester && packet->length == 1 + 8 + 4 + 2 &&
            kit::GetU64(packet->data + 1) == m_Token)
        {
            uint32_t address;
            std::memcpy(&address, packet->data + 9, 4);
            // The port comes high byte first: 0x13 and 0x88 give 0x1388, which is 5000. The four
            // address bytes before it are copied unchanged.
            m_SeenAs = SystemAddress(address, static_cast<uint16_t>((packet->data[13] << 8) | packet->data[14]));
            m_Answered = true;
            m_AnsweredAt = GetTime();
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (id == ID_NAT_TYPE_PROBE_ARRIVED)
    {
        // m_Answered is not required, because a probe may overtake the answer. The 10 bytes are
        // the identifier, the 8-byte token and the kind.
        if (m_Running && packet->length == 10 && kit::GetU64(packet->data + 1) == m_Token)
        {
            if (packet->data[9] == kProbeFromOtherAddress)
                m_ProbeFromOtherAddress = true;
            else if (packet->data[9] == kProbeFromOtherPort)
                m_ProbeFromOtherPort = true;
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    return RR_CONTINUE_PROCESSING;
}

NatTypeDetectionServer::~NatTypeDetectionServer()
{
    Shutdown();
}

bool NatTypeDetectionServer::Startup(const char* otherAddress)
{
    // Closes the sockets of an earlier Startup, whose descriptors would otherwise be overwritten
    // and leak.
    Shutdown();
    RakPeerInterface* peer = GetRakPeerInterface();
    // With no peer attached, the socket is bound to any address.
    const uint32_t own = peer != nullptr ? peer->GetInternalID().binaryAddress : htonl(INADDR_ANY);
    m_OtherPortSocket = OpenUdpSocket(own);
    if (otherAddress != nullptr && *otherAddress != 0)
    {
        in_addr parsed;
        // Text that is not a numeric IPv4 address leaves this socket closed without changing the
        // return value; full cone can then not be told apart.
        if (inet_pton(AF_INET, otherAddress, &parsed) == 1)
            m_OtherAddressSocket = OpenUdpSocket(parsed.s_addr);
    }
    return m_OtherPortSocket >= 0;
}

void NatTypeDetectionServer::Shutdown()
{
    if (m_OtherPortSocket >= 0)
        close(m_OtherPortSocket);
    if (m_OtherAddressSocket >= 0)
        close(m_OtherAddressSocket);
    // Resetting to -1 makes a second call harmless, such as the destructor's after an explicit
    // Shutdown.
    m_OtherPortSocket = -1;
    m_OtherAddressSocket = -1;
}

PluginReceiveResult NatTypeDetectionServer::OnReceive(Packet* packet)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || packet->length == 0 || packet->data[0] != ID_NAT_TYPE_DETECTION_REQUEST)
        return RR_CONTINUE_PROCESSING;
    if (packet->length != 9)
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    const uint64_t token = kit::GetU64(packet->data + 1);
    // The probes leave before the answer, so the client's grace time starts when they are already
    // on their way.
    SendProbe(m_OtherAddressSocket, packet->systemAddress, token, kProbeFromOtherAddress);
    SendProbe(m_OtherPortSocket, packet->systemAddress, token, kProbeFromOtherPort);
    BitStream out;
    out.Write(static_cast<uint8_t>(ID_NAT_TYPE_PROBES_SENT));
    out.Write(token);
    out.Write(reinterpret_cast<const char*>(&packet->systemAddress.binaryAddress), 4);
    out.Write(packet->systemAddress.port);
    peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false);
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}
}  // namespace RakNet
