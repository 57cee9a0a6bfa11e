/*
 * Carries out both halves of a NAT punch: the client that asks and punches, and the facilitator
 * that introduces two of its connected peers. OpenNAT sends a request and keeps a Request; the
 * facilitator's OnReceive answers with one message to each side sharing a random token, and the
 * client's OnReceive turns that message into an Attempt. Update then paces the punches and gives
 * up on whatever runs out of time, while OnReceive settles an attempt when a matching punch or ack
 * comes in. Outcomes reach the application as packets queued by Raise, so progress depends on
 * Update and OnReceive being called regularly.
 */
#include "Kits/Net/NetNatPunchthrough.h"

#include <algorithm>
#include <cstring>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetKitPrivate.h"
#include "Kits/Net/NetPeer.h"

namespace RakNet
{
namespace
{
// How long the facilitator's answer may take, and how long a finished
// attempt still answers the other side's punches.
const Time kRequestTimeoutMs = 10000;
const Time kFinishedLingerMs = 2000;
// The facilitator remembers a pairing this long so that it can tell the requester if the target
// leaves; a later departure is not reported.
const Time kPairingLifetimeMs = 10000;
// 61: the other's GUID, address (4 bytes as in memory, port), initiator, token.
const size_t kConnectAtBytes = 1 + 8 + 4 + 2 + 1 + 8;

// Builds the 24-byte message that both sides get (1 + 8 + 4 + 2 + 1 + 8). The client's OnReceive
// reads the fields back in this order and drops any other length, so a change here needs the same
// change there and in kConnectAtBytes.
void WriteConnectAt(BitStream& out, const RakNetGUID& other, const SystemAddress& address, bool initiator,
                    uint64_t token)
{
    out.Write(static_cast<uint8_t>(ID_NAT_CONNECT_AT_TIME));
    out.Write(other.g);
    out.Write(reinterpret_cast<const char*>(&address.binaryAddress), 4);
    out.Write(address.port);
    out.Write(static_cast<uint8_t>(initiator ? 1 : 0));
    out.Write(token);
}
}  // namespace

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || destination.IsUnassigned() || !peer->IsConnected(facilitator))
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(ID_NAT_PUNCHTHROUGH_REQUEST));
    out.Write(destination.g);
    if (peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, facilitator, false) == 0)
        return false;
    // Recorded after a successful Send, so a call that returned false leaves no request behind to
    // time out. Asking twice for the same target keeps two requests.
    m_Requests.push_back({destination, facilitator, GetTime()});
    return true;
}

// Zero becomes 1 for both values: with no attempts, Update would report failure without having
// sent a punch. Update reads these members as it goes, so a change also affects attempts already
// under way.
void NatPunchthroughClient::SetPunchSchedule(unsigned attempts, unsigned intervalMs)
{
    m_PunchAttempts = std::max(attempts, 1u);
    m_PunchIntervalMs = std::max(intervalMs, 1u);
}

void NatPunchthroughClient::OnDetach()
{
    // Whatever was pending ends here without a failure packet.
    m_Requests.clear();
    m_Attempts.clear();
}

// Hands an outcome to the application as if it were an arrival: the identifier in byte 0, the
// extra bytes after it. The peer is used without a check, so callers need one attached.
void NatPunchthroughClient::Raise(uint8_t id, const SystemAddress& address, const RakNetGUID& guid,
                                  const unsigned char* extra, size_t extraLength)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    Packet* packet = peer->AllocatePacket(static_cast<unsigned>(1 + extraLength));
    packet->data[0] = id;
    if (extraLength > 0)
        std::memcpy(packet->data + 1, extra, extraLength);
    packet->systemAddress = address;
    packet->guid = guid;
    peer->PushBackPacket(packet, false);
}

// The payload is 16 bytes after the raw header: this peer's own GUID, then the token, by which the
// receiver finds its matching Attempt. The destination is a parameter because an ack goes to where
// a punch came from, which may differ from attempt.target.
void NatPunchthroughClient::SendPunch(const Attempt& attempt, const SystemAddress& to, bool ack)
{
    unsigned char datagram[kit::kRawHeaderBytes + 16];
    std::memcpy(datagram, kit::kRawMagic, sizeof(kit::kRawMagic));
    datagram[sizeof(kit::kRawMagic)] = ack ? kit::kRawPunchAck : kit::kRawPunch;
    kit::PutU64(datagram + kit::kRawHeaderBytes, GetRakPeerInterface()->GetMyGUID().g);
    kit::PutU64(datagram + kit::kRawHeaderBytes + 8, attempt.token);
    GetRakPeerInterface()->SendRawDatagram(to, datagram, sizeof(datagram));
}

void NatPunchthroughClient::Update()
{
    if (GetRakPeerInterface() == nullptr)
        return;
    const Time now = GetTime();
    for (auto it = m_Requests.begin(); it != m_Requests.end();)
    {
        if (now - it->sentAt < kRequestTimeoutMs)
        {
            ++it;
            continue;
        }
        // The flag is the top bit of the byte, whereas the success packet carries a whole byte of
        // 1 or 0. A request is this peer's own by definition, so the bit is set.
        const unsigned char initiated = 0x80;
        Raise(ID_NAT_PUNCHTHROUGH_FAILED, it->facilitator, it->target, &initiated, 1);
        // Raise was given references into this element, so the erase has to come after it.
        it = m_Requests.erase(it);
    }
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        Attempt& attempt = *it;
        // A finished attempt sends no more punches of its own but stays for 2000 ms, because the
        // other side may still be punching and need an ack to finish too. It then goes without a
        // packet, its success having been raised already.
        if (attempt.succeeded)
        {
            it = now - attempt.finishedAt > kFinishedLingerMs ? m_Attempts.erase(it) : std::next(it);
            continue;
        }
        if (now < attempt.nextPunch)
        {
            ++it;
            continue;
        }
        // With the default 10 punches 100 ms apart, they leave at about 0, 100 and so on up to 900
        // ms, and failure is raised at about 1000 ms: the last punch also gets a full interval to
        // be answered.
        if (attempt.punchesSent < m_PunchAttempts)
        {
            SendPunch(attempt, attempt.target, false);
            ++attempt.punchesSent;
            attempt.nextPunch = now + m_PunchIntervalMs;
            ++it;
            continue;
        }
        const unsigned char initiated = attempt.initiator ? 0x80 : 0x00;
        Raise(ID_NAT_PUNCHTHROUGH_FAILED, attempt.target, attempt.other, &initiated, 1);
        it = m_Attempts.erase(it);
    }
}

PluginReceiveResult NatPunchthroughClient::OnReceive(Packet* packet)
{
    if (packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const uint8_t id = packet->data[0];
    if (id == ID_NAT_CONNECT_AT_TIME)
    {
        if (packet->length != kConnectAtBytes)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        BitStream in(packet->data, packet->length, false);
        in.IgnoreBits(8);
        uint64_t other = 0, token = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        uint8_t initiator = 0;
        in.Read(other);
        in.Read(reinterpret_cast<char*>(&address), 4);
        in.Read(port);
        in.Read(initiator);
        in.Read(token);
        if (initiator != 0)
        {
            // Only for a GUID this peer asked that facilitator for.
            auto request = std::find_if(m_Requests.begin(), m_Requests.end(), [&](const Request& r) {
                return r.target.g == other && r.facilitator == packet->systemAddress;
            });
            if (request == m_Requests.end())
                return RR_STOP_PROCESSING_AND_DEALLOCATE;
            // The request has become an attempt with its own time limit. Left in the list, it
            // would raise a failure 10 seconds after it was sent, even if the punch had succeeded.
            m_Requests.erase(request);
        }
        // The count includes finished attempts that still linger. nextPunch starts as the current
        // time, so the first punch is due at the next Update.
        if (m_Attempts.size() < 64)
            m_Attempts.push_back({RakNetGUID(other), SystemAddress(address, port), token, initiator != 0, 0,
                                  GetTime(), false, 0});
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    if (id == ID_NAT_TARGET_NOT_CONNECTED || id == ID_NAT_CONNECTION_TO_TARGET_LOST)
    {
        if (packet->length < 9)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        const uint64_t target = kit::GetU64(packet->data + 1);
        const auto before = m_Requests.size();
        // GUID and facilitator must both match, so an answer from one facilitator leaves alone a
        // request for the same target at another. Duplicate requests go together.
        m_Requests.erase(std::remove_if(m_Requests.begin(), m_Requests.end(),
                                        [&](const Request& r) {
                                            return r.target.g == target && r.facilitator == packet->systemAddress;
                                        }),
                         m_Requests.end());
        if (id == ID_NAT_CONNECTION_TO_TARGET_LOST)
            m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                            [&](const Attempt& a) { return a.other.g == target && !a.succeeded; }),
                             m_Attempts.end());
        // Only answers to this peer's own requests reach the application.
        if (m_Requests.size() == before)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        packet->guid = RakNetGUID(target);
        return RR_CONTINUE_PROCESSING;
    }
    if (id == ID_NAT_PUNCH_ARRIVED)
    {
        // 1 identifier + 8 GUID + 8 token + 1 ack flag = 18 bytes.
        if (packet->length != 18)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        const uint64_t other = kit::GetU64(packet->data + 1);
        const uint64_t token = kit::GetU64(packet->data + 9);
        const bool ack = packet->data[17] != 0;
        for (Attempt& attempt : m_Attempts)
        {
            if (attempt.other.g != other || attempt.token != token)
                continue;
            // The reply goes to the address the punch came from, since a NAT may have mapped the
            // sender to another port than the one the facilitator saw. An ack is not acked, or two
            // peers would answer each other without end.
            if (!ack)
                SendPunch(attempt, packet->systemAddress, true);
            // A punch or an ack settles the attempt, whichever comes first; later ones raise
            // nothing more. The address raised is the one the datagram came from, not the one that
            // was offered.
            if (!attempt.succeeded)
            {
                attempt.succeeded = true;
                attempt.finishedAt = GetTime();
                const unsigned char initiator = attempt.initiator ? 1 : 0;
                Raise(ID_NAT_PUNCHTHROUGH_SUCCEEDED, packet->systemAddress, attempt.other, &initiator, 1);
            }
            break;
        }
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    return RR_CONTINUE_PROCESSING;
}

void NatPunchthroughServer::Update()
{
    const Time now = GetTime();
    m_Pairings.erase(std::remove_if(m_Pairings.begin(), m_Pairings.end(),
                                    [&](const Pairing& p) { return now - p.startedAt > kPairingLifetimeMs; }),
                     m_Pairings.end());
}

PluginReceiveResult NatPunchthroughServer::OnReceive(Packet* packet)
{
    RakPeerInterface* peer = GetRakPeerInterface();
    if (peer == nullptr || packet->length == 0)
        return RR_CONTINUE_PROCESSING;
    const uint8_t id = packet->data[0];
    if (id == ID_NAT_PUNCHTHROUGH_REQUEST)
    {
        if (packet->length != 9)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        const RakNetGUID target(kit::GetU64(packet->data + 1));
        // The requester's GUID is looked up from its connection, not taken from the message, so
        // the target hears the identity this peer holds for that address.
        const RakNetGUID requester = peer->GetGuidFromSystemAddress(packet->systemAddress);
        const SystemAddress targetAddress = peer->GetSystemAddressFromGuid(target);
        // An unknown target, the requester itself and the facilitator itself get the same refusal.
        // It repeats the GUID asked for, by which the client finds its request.
        if (targetAddress.IsUnassigned() || target == requester || target == peer->GetMyGUID())
        {
            BitStream out;
            out.Write(static_cast<uint8_t>(ID_NAT_TARGET_NOT_CONNECTED));
            out.Write(target.g);
            peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        // One token serves both messages, because each side accepts a punch by comparing its token
        // with its own copy.
        const uint64_t token = kit::RandomU64();
        BitStream toRequester;
        WriteConnectAt(toRequester, target, targetAddress, true, token);
        BitStream toTarget;
        WriteConnectAt(toTarget, requester, packet->systemAddress, false, token);
        peer->Send(&toTarget, HIGH_PRIORITY, RELIABLE_ORDERED, 0, targetAddress, false);
        peer->Send(&toRequester, HIGH_PRIORITY, RELIABLE_ORDERED, 0, packet->systemAddress, false);
        // A pairing serves just the loss notice below, so past 1024 entries the two peers still
        // have their offers and can punch.
        if (m_Pairings.size() < 1024)
            m_Pairings.push_back({packet->systemAddress, target, targetAddress, GetTime()});
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    // Requesters still paired with the departed target are told once, as the pairing is erased
    // with the notice. A departed requester is not looked for; its pairings expire in Update. The
    // packet itself is passed on, since others may need it.
    if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
    {
        for (auto it = m_Pairings.begin(); it != m_Pairings.end();)
        {
            if (it->targetAddress != packet->systemAddress)
            {
                ++it;
                continue;
            }
            BitStream out;
            out.Write(static_cast<uint8_t>(ID_NAT_CONNECTION_TO_TARGET_LOST));
            out.Write(it->target.g);
            peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, it->requester, false);
            it = m_Pairings.erase(it);
        }
    }
    return RR_CONTINUE_PROCESSING;
}
}  // namespace RakNet
