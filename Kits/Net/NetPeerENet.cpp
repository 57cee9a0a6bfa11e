// The ENet peer: one ENet host, its service thread, the handshake, the raw
// datagrams beside ENet's protocol and the queue of arrivals.
//
// ENet channel 0 carries the kit's own control messages (the handshake and
// the clock pings); ordering channel c of the kit is ENet channel c + 1.
// Unreliable sequenced messages are ENet's unsequenced-free unreliable
// packets of their channel; every reliable kind is ENet's reliable packet.
//
// A graceful close carries kGoodbyeData in ENet's disconnect, so the other
// side tells 19 (closed) from 20 (timed out, data 0).

#include "Kits/Net/NetPeerENet.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <enet/protocol.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Kits/Net/NetKitPrivate.h"

namespace RakNet
{
namespace
{
// Travels as the data of ENet's connect request. HandleEvent refuses an incoming connection that
// brings any other value.
const enet_uint32 kConnectData = 0x514E4B31u;
const enet_uint32 kGoodbyeData = 0x51474F4Fu;
// Goes with the disconnect that follows a refusal. The receiving side does not compare it: a link
// refused by a control message is already in kRefused and queues nothing more.
const enet_uint32 kRefusedData = 0x51524546u;
// Sent in the challenge and in the hello and also mixed into the password answer, so two peers
// with different numbers refuse each other.
const uint32_t kProtocolNumber = 1;
const size_t kChannelCount = 1 + kNumberOfOrderingChannels;
const size_t kNonceBytes = 32;
const size_t kAnswerBytes = 32;
// An incoming connection gets this long for its whole handshake; an outgoing one gets it on top of
// its attempt window.
const Time kHandshakeDeadlineMs = 10000;
const Time kClockPingIntervalMs = 5000;
const Time kPingMemoryMs = 10000;
// Counts payload bytes only, 67,108,864 of them; the Packet structures themselves are not
// included.
const size_t kMaximumQueuedBytes = 64 * 1024 * 1024;

// The first byte of every message on channel 0, so the values are part of the wire format. The
// accepting side sends the challenge, the connecting side answers with the hello, and accept or
// refuse ends the handshake. The two time messages are heeded only on an established link.
enum ControlType : uint8_t
{
    kControlChallenge = 1,
    kControlHello = 2,
    kControlAccept = 3,
    kControlRefuse = 4,
    kControlTimePing = 5,
    kControlTimePong = 6
};

// ENet's global start-up, counted over every live host.
std::mutex gENetMutex;
// Read and changed only under gENetMutex. It goes up only after a successful start, so a failed
// enet_initialize leaves it at 0 and the next caller tries again.
int gENetUsers = 0;

bool AcquireENet()
{
    std::lock_guard<std::mutex> lock(gENetMutex);
    if (gENetUsers == 0 && enet_initialize() != 0)
        return false;
    ++gENetUsers;
    return true;
}

// Call once for each AcquireENet that returned true, and only after the host is destroyed, since
// the last call shuts ENet down.
void ReleaseENet()
{
    std::lock_guard<std::mutex> lock(gENetMutex);
    if (--gENetUsers == 0)
        enet_deinitialize();
}

// The peer whose host the calling thread is servicing (set around every
// ENet call), for ENet's callbacks, which carry no user data.
thread_local RakPeerENet* tCurrentPeer = nullptr;

// Puts the earlier value back instead of null, so a scope opened inside another one on the same
// thread does not cut the outer one off from its callbacks.
class CurrentPeerScope
{
public:
    explicit CurrentPeerScope(RakPeerENet* peer) : m_Previous(tCurrentPeer) { tCurrentPeer = peer; }
    ~CurrentPeerScope() { tCurrentPeer = m_Previous; }

private:
    RakPeerENet* m_Previous;
};

uint32_t FirstInterfaceAddress()
{
    ifaddrs* list = nullptr;
    uint32_t found = htonl(INADDR_LOOPBACK);
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // ifa_addr may be null for an interface without an address, so it is tested before its
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const uint32_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (address != htonl(INADDR_LOOPBACK))
        {
            found = address;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

// Unsequenced packets may overtake each other. With no flag ENet drops an unreliable packet that
// arrives after a newer one of its channel. Every remaining reliability becomes a reliable packet,
// which ENet also delivers in order.
enet_uint32 PacketFlags(PacketReliability reliability)
{
    switch (reliability)
    {
        case UNRELIABLE:
            return ENET_PACKET_FLAG_UNSEQUENCED;
        case UNRELIABLE_SEQUENCED:
            return 0;
        default:
            return ENET_PACKET_FLAG_RELIABLE;
    }
}
}  // namespace

// The caller owns the new peer and gives it back through DestroyInstance, whose delete also shuts
// down a running peer.
RakPeerInterface* RakPeerInterface::GetInstance()
{
    return new RakPeerENet();
}

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer)
{
    delete peer;
}

// The guid is drawn once for each object, so it stays the same over a Shutdown and a new Startup.
RakPeerENet::RakPeerENet() : m_Guid(kit::RandomU64())
{
    m_Thread.SetName("NetPeerService");
}

RakPeerENet::~RakPeerENet()
{
    // With a block duration of 0 the connected peers get no goodbye; they notice the loss by their
    // own timeout. Without a host this returns at once.
    Shutdown(0, 0, LOW_PRIORITY);
    // A peer that never had a password has nothing to clear (and needs no
    // libcrypto, which the program opens at its first call).
    if (!m_IncomingPassword.empty())
        OPENSSL_cleanse(&m_IncomingPassword[0], m_IncomingPassword.size());
}

// Checks the arguments, starts ENet, creates the host, fills in the shared state and only then
// starts the service thread. Only the first descriptor is used. Each failure leaves the peer
// without a host, so Startup may be called again.
StartupResult RakPeerENet::Startup(unsigned maxConnections, int threadSleepTimer, const SocketDescriptor* descriptors,
                                   unsigned descriptorCount, int threadPriority)
{
    std::unique_lock<std::mutex> lock(m_HostMutex);
    if (m_Host != nullptr)
        return RAKNET_ALREADY_STARTED;
    // ENet allows at most 4095 peers, and one slot is added to the maximum below, so the largest
    // accepted value is 4094.
    if (maxConnections == 0 || maxConnections >= ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return INVALID_MAX_CONNECTIONS;
    if (descriptors == nullptr || descriptorCount == 0)
        return INVALID_SOCKET_DESCRIPTORS;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = descriptors[0].port;
    if (descriptors[0].hostAddress[0] != 0)
    {
        // Only a numeric IPv4 address is taken here, no host name. inet_pton gives network byte
        // order, which ENetAddress.host expects.
        in_addr parsed;
        if (inet_pton(AF_INET, descriptors[0].hostAddress, &parsed) != 1)
            return INVALID_SOCKET_DESCRIPTORS;
        address.host = parsed.s_addr;
    }
    // Comes after the argument checks, so the returns above have nothing to release.
    if (!AcquireENet())
        return SOCKET_FAILED_TO_BIND;
    // One slot beyond the maximum, so that a full peer can still answer a
    // connection with 18.
    ENetHost* host = enet_host_create(&address, maxConnections + 1, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        ReleaseENet();
        return SOCKET_FAILED_TO_BIND;
    }
    // Both callbacks find their peer through tCurrentPeer, so code that makes ENet send or receive
    // on this host must first open a CurrentPeerScope. Without one, InterceptCallback returns 0
    // and raw datagrams are not recognised.
    host->checksum = &RakPeerENet::ChecksumCallback;
    host->intercept = &RakPeerENet::InterceptCallback;
    // ENet refuses larger fragmented packets itself; the kit's own limit on
    // the payload is checked on arrival and counted.
    host->maximumPacketSize = kMaximumPacketBytes + 64;
    // With port 0 in the descriptor the system picks the port, so the real one is read back from
    // the socket.
    ENetAddress bound;
    if (enet_socket_get_address(host->socket, &bound) != 0)
        bound = address;
    // The wildcard address is of no use to another machine, so the address of an interface stands
    // in for it.
    m_InternalAddress = SystemAddress(bound.host == ENET_HOST_ANY ? FirstInterfaceAddress() : bound.host, bound.port);
    // If this fails the descriptor is -1: Wake then does nothing and poll skips the entry, so the
    // service thread runs only on datagrams and on its sleep time.
    m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_Host = host;
    m_MaxConnections = maxConnections;
    // Used as poll's timeout, where 0 would make the service thread spin and a negative value
    // would make it wait without end.
    m_ThreadSleepMs = threadSleepTimer > 0 ? threadSleepTimer : 1;
    m_ShuttingDown = false;
    m_Active.store(true);
    // The mutex is not recursive, and both ServiceEntry and the Shutdown call below take it, so it
    // is released before the thread starts.
    lock.unlock();

    // A priority outside 0 to 4 leaves the thread's own setting alone.
    if (threadPriority >= 0 && threadPriority <= 4)
        m_Thread.SetPriority(threadPriority);
    m_Thread.Run(&RakPeerENet::ServiceEntry, this);
    if (!m_Thread.IsRunning())
    {
        // Undoes everything done above: the host, the wake descriptor and the count of ENet users.
        Shutdown(0, 0, LOW_PRIORITY);
        return FAILED_TO_CREATE_NETWORK_THREAD;
    }
    return RAKNET_STARTED;
}

bool RakPeerENet::IsActive() const
{
    // Read without the mutex, so asking never waits for a service round.
    return m_Active.load();
}

// Works in a fixed order: block new sends, tell the plugins, stop the service thread, say goodbye
// if time was given, free the links, destroy the host and empty the queue. After the join the
// calling thread services the host itself.
void RakPeerENet::Shutdown(unsigned blockDuration, unsigned char, PacketPriority)
{
    {
        std::lock_guard<std::mutex> lock(m_HostMutex);
        if (m_Host == nullptr)
            return;
        // From here on Send and Connect refuse, and a disconnect event no longer queues a packet.
        m_ShuttingDown = true;
    }
    // Called without the mutex, so a plugin that calls a locking method of this peer does not
    // block itself.
    TellPluginsOfShutdown();
    m_Thread.SignalQuit();
    // Ends the thread's poll early; otherwise the join could wait for a full sleep interval. The
    // mutex must be free during the join, because the thread may still need it for a last round.
    Wake();
    m_Thread.WaitForExit();

    std::unique_lock<std::mutex> lock(m_HostMutex);
    CurrentPeerScope scope(this);
    if (blockDuration > 0)
    {
        bool anyClosing = false;
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            ENetPeer* peer = &m_Host->peers[i];
            Link* link = static_cast<Link*>(peer->data);
            if (link != nullptr && link->state == LinkState::kEstablished)
            {
                // After what is still queued for the peer: a message sent
                // right before the shutdown (a goodbye to a service) is not
                // dropped with the queues.
                link->state = LinkState::kClosing;
                enet_peer_disconnect_later(peer, kGoodbyeData);
                anyClosing = true;
            }
        }
        // The wait ends when no link is closing any more or when blockDuration has passed,
        // whichever comes first.
        const Time until = GetTime() + blockDuration;
        while (anyClosing && GetTime() < until)
        {
            ENetEvent event;
            while (enet_host_service(m_Host, &event, 0) > 0)
            {
                // The events are handled here and not by HandleEvent, since nothing may be queued
                // for the game any more. DestroyLink clears peer->data, which is how the scan
                // below sees that a peer is done.
                if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                    DestroyLink(event.peer);
                else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
            anyClosing = false;
            for (size_t i = 0; i < m_Host->peerCount; ++i)
            {
                const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
                if (link != nullptr && link->state == LinkState::kClosing)
                    anyClosing = true;
            }
            if (anyClosing)
            {
                // The mutex is let go during the 2 ms sleep so that calls from other threads do
                // not have to wait for the whole goodbye.
                lock.unlock();
                Thread::Sleep(0.002);
                lock.lock();
            }
        }
    }
    // ENet knows nothing of the Link behind peer->data, so each one is freed before the host and
    // its peer array go.
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer->data != nullptr)
            DestroyLink(peer);
        if (peer->state != ENET_PEER_STATE_DISCONNECTED)
            enet_peer_reset(peer);
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    // The service thread polls this descriptor, so it is closed only after that thread has ended.
    if (m_WakeFd >= 0)
        close(m_WakeFd);
    m_WakeFd = -1;
    m_PingedAddresses.clear();
    m_Active.store(false);
    lock.unlock();
    ReleaseENet();
    // Frees only packets still waiting. One already handed out by Receive belongs to the caller
    // and is freed with DeallocatePacket.
    ClearQueue();
}

// Compared when a hello arrives and when a ping asks whether connections are accepted. Lowering it
// does not close connections that already exist.
void RakPeerENet::SetMaximumIncomingConnections(uint16_t numberAllowed)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    m_MaxIncoming = numberAllowed;
}

uint16_t RakPeerENet::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    return m_MaxIncoming;
}

// A null pointer or a length of 0 or less removes the password. The value is read when a hello
// arrives, so a handshake already under way is checked against the new one.
void RakPeerENet::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    // The old bytes are overwritten before clear, which would otherwise leave them in the string's
    // buffer.
    if (!m_IncomingPassword.empty())
        OPENSSL_cleanse(&m_IncomingPassword[0], m_IncomingPassword.size());
    m_IncomingPassword.clear();
    if (passwordData != nullptr && passwordDataLength > 0)
        m_IncomingPassword.assign(passwordData, static_cast<size_t>(std::min(passwordDataLength, 256)));
}

// passwordDataLength is the buffer's size on entry and the number of bytes copied on return. With
// room for 4 and a password of 6 bytes, 4 are copied and 4 is reported. No terminating zero is
// written.
void RakPeerENet::GetIncomingPassword(char* passwordData, int* passwordDataLength)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (passwordDataLength == nullptr)
        return;
    const int length = std::min(*passwordDataLength, static_cast<int>(m_IncomingPassword.size()));
    if (passwordData != nullptr && length > 0)
        std::memcpy(passwordData, m_IncomingPassword.data(), static_cast<size_t>(length));
    *passwordDataLength = std::max(length, 0);
}

bool RakPeerENet::HasIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    return !m_IncomingPassword.empty();
}

// Only starts the attempt. The outcome arrives later through Receive, for example as
// ID_CONNECTION_REQUEST_ACCEPTED or ID_CONNECTION_ATTEMPT_FAILED.
ConnectionAttemptResult RakPeerENet::Connect(const char* host, uint16_t remotePort, const char* passwordData,
                                             int passwordDataLength, unsigned attempts, unsigned intervalMs,
                                             uint32_t timeoutTime)
{
    if (host == nullptr || *host == 0 || remotePort == 0 || attempts == 0)
        return INVALID_PARAMETER;
    uint32_t binaryAddress;
    // Resolving a name can take long, so it is done before the mutex is taken and does not hold up
    // the service thread.
    if (!ResolveHostName(host, &binaryAddress))
        return CANNOT_RESOLVE_DOMAIN_NAME;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr || m_ShuttingDown)
        return NOT_STARTED;
    const SystemAddress target(binaryAddress, remotePort);
    if (ENetPeer* existing = FindPeer(target))
    {
        const Link* link = static_cast<const Link*>(existing->data);
        // Every state but kEstablished counts as in progress, also a link that is closing or
        // refused and waits for ENet's disconnect.
        return link->state == LinkState::kEstablished ? ALREADY_CONNECTED_TO_ENDPOINT
                                                      : CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
    }
    // Handshakes still running are counted too. The test uses the maximum without the extra ENet
    // slot, so outgoing attempts do not take the one meant for refusals.
    if (CountLinks(false, false) >= m_MaxConnections)
        return NO_FREE_CONNECTION_SLOT;
    CurrentPeerScope scope(this);
    ENetAddress address;
    address.host = binaryAddress;
    address.port = remotePort;
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, kConnectData);
    if (peer == nullptr)
        return NO_FREE_CONNECTION_SLOT;
    // The link belongs to peer->data from here on and is freed only by DestroyLink.
    Link* link = new Link();
    link->outgoing = true;
    link->state = LinkState::kConnecting;
    // Cut at 256 bytes just as SetIncomingPassword does; with different limits a long password
    // would give different keys on the two sides.
    if (passwordData != nullptr && passwordDataLength > 0)
        link->password.assign(passwordData, static_cast<size_t>(std::min(passwordDataLength, 256)));
    link->timeoutMs = timeoutTime > 0 ? timeoutTime : m_DefaultTimeoutMs;
    // Multiplied in 64 bits so that large arguments do not overflow. Twelve attempts of 500 ms
    // give a window of 6000 ms, and with the handshake time the deadline is 16,000 ms from now.
    const uint64_t attemptWindow = static_cast<uint64_t>(attempts) * std::max(intervalMs, 1u);
    link->handshakeDeadline = GetTime() + attemptWindow + kHandshakeDeadlineMs;
    peer->data = link;
    // While connecting, ENet gives up after the attempt window; Establish later puts the link's
    // own timeout in its place.
    ApplyTimeout(peer, static_cast<uint32_t>(std::min<uint64_t>(attemptWindow, 0xFFFFFFFFu)));
    Wake();
    return CONNECTION_ATTEMPT_STARTED;
}

// With notify an established link stays in kClosing until ENet reports the disconnect, and
// HandleEvent then frees it without queuing a packet. In the other cases the link goes at once and
// the remote side is not told.
void RakPeerENet::CloseConnection(const SystemAddress& target, bool notify, unsigned char, PacketPriority)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return;
    CurrentPeerScope scope(this);
    ENetPeer* peer = FindPeer(target);
    if (peer == nullptr)
        return;
    Link* link = static_cast<Link*>(peer->data);
    if (notify && link->state == LinkState::kEstablished)
    {
        link->state = LinkState::kClosing;
        // Unlike the disconnect_later used by Shutdown, this drops messages still queued for the
        // peer.
        enet_peer_disconnect(peer, kGoodbyeData);
        Wake();
        return;
    }
    DestroyLink(peer);
    enet_peer_reset(peer);
}

ConnectionState RakPeerENet::GetConnectionState(const SystemAddress& address)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return IS_NOT_CONNECTED;
    const ENetPeer* peer = FindPeer(address);
    if (peer == nullptr)
        return IS_NOT_CONNECTED;
    // FindPeer returns only peers that have a link, so data is not null here.
    switch (static_cast<const Link*>(peer->data)->state)
    {
        case LinkState::kConnecting:
        case LinkState::kAwaitingAccept:
            return IS_CONNECTING;
        // An incoming connection whose hello has not come yet.
        case LinkState::kAwaitingHello:
            return IS_PENDING;
        case LinkState::kEstablished:
            return IS_CONNECTED;
        default:
            return IS_DISCONNECTING;
    }
}

unsigned RakPeerENet::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    return m_Host != nullptr ? CountLinks(true, false) : 0;
}

unsigned RakPeerENet::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    return m_MaxConnections;
}

// numberOfSystems is the array's room on entry and the count on return. With five connections and
// room for three, three are written and 3 is reported; with a null array the entry value is
// ignored and 5 is reported.
bool RakPeerENet::GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const
{
    if (numberOfSystems == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    unsigned short written = 0;
    if (m_Host != nullptr)
    {
        for (size_t i = 0; i < m_Host->peerCount; ++i)
        {
            const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
            if (link == nullptr || link->state != LinkState::kEstablished)
                continue;
            if (remoteSystems != nullptr && written < *numberOfSystems)
                remoteSystems[written] = AddressOf(&m_Host->peers[i]);
            if (remoteSystems == nullptr || written < *numberOfSystems)
                ++written;
        }
    }
    *numberOfSystems = written;
    return true;
}

// An unassigned target sets the default for new links and changes all present ones; otherwise only
// the link with that address changes. A time of 0 means 10,000 ms.
void RakPeerENet::SetTimeoutTime(uint32_t timeMS, const SystemAddress& target)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    const uint32_t timeout = timeMS > 0 ? timeMS : 10000;
    // Stored before the host is tested, so the default can be set before Startup.
    if (target.IsUnassigned())
        m_DefaultTimeoutMs = timeout;
    if (m_Host == nullptr)
        return;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        Link* link = static_cast<Link*>(peer->data);
        if (link == nullptr || (!target.IsUnassigned() && AddressOf(peer) != target))
            continue;
        link->timeoutMs = timeout;
        // A link still in its handshake only remembers the value; Establish applies it.
        if (link->state == LinkState::kEstablished)
            ApplyTimeout(peer, timeout);
    }
}

// Returns a number other than 0 when at least one peer took the message, and 0 when none did. One
// ENet packet is shared by all receivers of a broadcast; ENet counts the references.
uint32_t RakPeerENet::Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
                           char orderingChannel, const SystemAddress& systemIdentifier, bool broadcast)
{
    if (data == nullptr || length <= 0 || orderingChannel < 0 ||
        static_cast<unsigned>(orderingChannel) >= kNumberOfOrderingChannels)
        return 0;
    if (static_cast<size_t>(length) > kMaximumPacketBytes)
    {
        kit::CountRefusedPacket();
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr || m_ShuttingDown)
        return 0;
    CurrentPeerScope scope(this);
    ENetPacket* packet = enet_packet_create(data, static_cast<size_t>(length), PacketFlags(reliability));
    if (packet == nullptr)
        return 0;
    // Ordering channel 0 becomes ENet channel 1, because ENet's channel 0 is kept for control
    // messages.
    const enet_uint8 channel = static_cast<enet_uint8>(1 + orderingChannel);
    bool sent = false;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        const Link* link = static_cast<const Link*>(peer->data);
        if (link == nullptr || link->state != LinkState::kEstablished)
            continue;
        const bool isTarget = AddressOf(peer) == systemIdentifier;
        // In a broadcast systemIdentifier names the one peer to leave out; otherwise it names the
        // only one to send to.
        if (broadcast ? isTarget : !isTarget)
            continue;
        if (enet_peer_send(peer, channel, packet) == 0)
            sent = true;
        if (!broadcast)
            break;
    }
    // With no reference taken the packet is still ours to free. This must come before the flush,
    // which may send an unreliable packet and free it, leaving the pointer dangling.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    if (!sent)
        return 0;
    // Sends go out on the service thread's next round, packed together;
    // immediate ones at once.
    if (priority == IMMEDIATE_PRIORITY)
        enet_host_flush(m_Host);
    // 0 is the failure value, so the counter skips it when it wraps.
    if (++m_SendNumber == 0)
        m_SendNumber = 1;
    return m_SendNumber;
}

// Sends one reliable message whose datagram carries a wrong checksum, so the receiver's damage
// handling can be tested. ENet repeats the unacknowledged message later with a correct checksum,
// so it still arrives.
bool RakPeerENet::SendCorruptedForTests(const char* data, int length, const SystemAddress& target)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return false;
    CurrentPeerScope scope(this);
    ENetPeer* peer = FindPeer(target);
    if (peer == nullptr)
        return false;
    ENetPacket* packet = enet_packet_create(data, static_cast<size_t>(length), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 1, packet) != 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    // Set only around this flush and under the mutex. Everything the flush sends is spoiled, also
    // data already queued for other peers.
    m_CorruptChecksums = true;
    enet_host_flush(m_Host);
    m_CorruptChecksums = false;
    return true;
}

// Runs the plugins' update first, then hands out the oldest packet that no plugin keeps for
// itself. Returns null once the queue is empty; the caller frees the result with DeallocatePacket.
Packet* RakPeerENet::Receive()
{
    UpdatePlugins();
    for (;;)
    {
        Packet* packet = nullptr;
        {
            // Held only while the packet is taken out, so a plugin may push packets back without
            // blocking itself.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (m_Queue.empty())
                return nullptr;
            packet = m_Queue.front();
            m_Queue.pop_front();
            m_QueuedBytes -= packet->length;
        }
        if (PassThroughPlugins(packet))
            return packet;
    }
}

void RakPeerENet::DeallocatePacket(Packet* packet)
{
    FreePacket(packet);
}

// The queue takes over the packet. Its length is added here because Receive subtracts it again.
// The size limit is not applied, so a packet put back is not lost.
void RakPeerENet::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_QueuedBytes += packet->length;
    if (pushAtHead)
        m_Queue.push_front(packet);
    else
        m_Queue.push_back(packet);
}

// Copies the data into a new packet at the end of the queue. Mostly called with m_HostMutex held;
// the order is always host mutex first, then queue mutex, and no method here takes them the other
// way round.
void RakPeerENet::QueuePacket(const unsigned char* data, size_t length, const SystemAddress& from,
                              const RakNetGUID& guid)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // A message that would push the total over the limit is dropped and counted, so a game
        // that stops calling Receive does not make memory grow without end.
        if (m_QueuedBytes + length > kMaximumQueuedBytes)
        {
            kit::CountRefusedPacket();
            return;
        }
    }
    // The lock above has ended with its block, because PushBackPacket takes the same mutex again.
    Packet* packet = AllocatePacket(static_cast<unsigned>(length));
    if (length > 0)
        std::memcpy(packet->data, data, length);
    packet->systemAddress = from;
    packet->guid = guid;
    packet->guid.systemIndex = from.systemIndex;
    PushBackPacket(packet, false);
}

void RakPeerENet::ClearQueue()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    for (Packet* packet : m_Queue)
        FreePacket(packet);
    m_Queue.clear();
    m_QueuedBytes = 0;
}

// Sends one raw datagram outside any connection: magic, type, this peer's time in 8 bytes and the
// flag in 1. The time comes back in the pong, so the game can work out the round trip from it.
bool RakPeerENet::Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections)
{
    uint32_t binaryAddress;
    if (host == nullptr || !ResolveHostName(host, &binaryAddress))
        return false;
    unsigned char datagram[kit::kRawHeaderBytes + 9];
    std::memcpy(datagram, kit::kRawMagic, sizeof(kit::kRawMagic));
    datagram[sizeof(kit::kRawMagic)] = kit::kRawPing;
    kit::PutU64(datagram + kit::kRawHeaderBytes, GetTime());
    datagram[kit::kRawHeaderBytes + 8] = onlyReplyOnAcceptingConnections ? 1 : 0;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return false;
    const SystemAddress target(binaryAddress, remotePort);
    const Time now = GetTime();
    // Entries older than ten seconds go each time another ping is sent; HandleRaw accepts a pong
    // only from an address still in this map.
    for (auto it = m_PingedAddresses.begin(); it != m_PingedAddresses.end();)
        it = now - it->second > kPingMemoryMs ? m_PingedAddresses.erase(it) : std::next(it);
    // Keeps the map bounded. When it is full the ping still goes out, but the target is not
    // entered.
    if (m_PingedAddresses.size() < 4096)
        m_PingedAddresses[target] = now;
    ENetAddress address;
    address.host = binaryAddress;
    address.port = remotePort;
    SendRawLocked(address, datagram, sizeof(datagram));
    return true;
}

// Switches on two things: the clock pings to established peers and the translation of timestamps
// in arriving messages.
void RakPeerENet::SetOccasionalPing(bool doPing)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    m_OccasionalPing = doPing;
}

int RakPeerENet::GetAveragePing(const SystemAddress& address)
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return -1;
    const ENetPeer* peer = FindPeer(address);
    if (peer == nullptr || static_cast<const Link*>(peer->data)->state != LinkState::kEstablished)
        return -1;
    // ENet's own smoothed estimate in milliseconds, not the result of the kit's clock pings.
    return static_cast<int>(peer->roundTripTime);
}

SystemAddress RakPeerENet::GetInternalID(const SystemAddress&, int index) const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr || index != 0)
        return UNASSIGNED_SYSTEM_ADDRESS;
    return m_InternalAddress;
}

// The address under which a remote peer sees this one. Only the accept message sets it, so only
// outgoing links have one. An unassigned target takes the first link that knows it.
SystemAddress RakPeerENet::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
        if (link == nullptr || link->state != LinkState::kEstablished || link->externalAddress.IsUnassigned())
            continue;
        if (target.IsUnassigned() || AddressOf(&m_Host->peers[i]) == target)
            return link->externalAddress;
    }
    return UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeerENet::GetGuidFromSystemAddress(const SystemAddress& systemAddress) const
{
    // An unassigned address asks for this peer's own guid, which needs no host.
    if (systemAddress.IsUnassigned())
        return m_Guid;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return UNASSIGNED_RAKNET_GUID;
    const ENetPeer* peer = FindPeer(systemAddress);
    if (peer == nullptr || static_cast<const Link*>(peer->data)->state != LinkState::kEstablished)
        return UNASSIGNED_RAKNET_GUID;
    return static_cast<const Link*>(peer->data)->remoteGuid;
}

SystemAddress RakPeerENet::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return UNASSIGNED_SYSTEM_ADDRESS;
    if (guid == m_Guid)
        return m_InternalAddress;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
        if (link != nullptr && link->state == LinkState::kEstablished && link->remoteGuid == guid)
            return AddressOf(&m_Host->peers[i]);
    }
    return UNASSIGNED_SYSTEM_ADDRESS;
}

// Text that does not parse is ignored. The list is looked at when a connection comes in, so
// present connections stay, and it holds addresses without ports. It also outlives a Shutdown.
void RakPeerENet::AddToBanList(const char* ip)
{
    SystemAddress address;
    if (!address.SetBinaryAddress(ip))
        return;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    m_Banned.insert(address.binaryAddress);
}

void RakPeerENet::RemoveFromBanList(const char* ip)
{
    SystemAddress address;
    if (!address.SetBinaryAddress(ip))
        return;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    m_Banned.erase(address.binaryAddress);
}

bool RakPeerENet::IsBanned(const char* ip)
{
    SystemAddress address;
    if (!address.SetBinaryAddress(ip))
        return false;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    return m_Banned.count(address.binaryAddress) != 0;
}

// Accepts 1 to 1200 bytes. True means only that the datagram was given to the socket; delivery is
// neither checked nor repeated.
bool RakPeerENet::SendRawDatagram(const SystemAddress& target, const unsigned char* data, size_t length)
{
    if (data == nullptr || length == 0 || length > 1200)
        return false;
    std::lock_guard<std::mutex> lock(m_HostMutex);
    if (m_Host == nullptr)
        return false;
    ENetAddress address;
    address.host = target.binaryAddress;
    address.port = target.port;
    SendRawLocked(address, data, length);
    return true;
}

// The caller holds m_HostMutex and has checked m_Host. The const_cast is needed because ENetBuffer
// has no const form; sending only reads the data.
void RakPeerENet::SendRawLocked(const ENetAddress& to, const unsigned char* data, size_t length)
{
    ENetBuffer buffer;
    buffer.data = const_cast<unsigned char*>(data);
    buffer.dataLength = length;
    enet_socket_send(m_Host->socket, &to, &buffer, 1);
}

// m_WakePending folds many calls into one write: only the first call after the service thread
// cleared the flag touches the descriptor.
void RakPeerENet::Wake()
{
    if (m_WakeFd < 0 || m_WakePending.exchange(true))
        return;
    // An eventfd takes writes of exactly eight bytes.
    const uint64_t one = 1;
    ssize_t written = write(m_WakeFd, &one, sizeof(one));
    (void)written;
}

// The service thread's loop. It sleeps until a datagram arrives, Wake is called or the sleep time
// is over, and then does one round under the mutex. The timeout matters too: it drives ENet's
// resends and the handshake deadlines when nothing arrives.
void* RakPeerENet::ServiceEntry(void* self)
{
    RakPeerENet* peer = static_cast<RakPeerENet*>(self);
    int socket;
    int wakeFd;
    {
        // Both descriptors stay valid without the mutex afterwards, because Shutdown closes them
        // only after this thread has ended.
        std::lock_guard<std::mutex> lock(peer->m_HostMutex);
        socket = peer->m_Host->socket;
        wakeFd = peer->m_WakeFd;
    }
    while (!peer->m_Thread.IsQuitSignaled())
    {
        pollfd waits[2];
        waits[0].fd = socket;
        waits[0].events = POLLIN;
        waits[1].fd = wakeFd;
        waits[1].events = POLLIN;
        poll(waits, 2, peer->m_ThreadSleepMs);
        if (waits[1].revents & POLLIN)
        {
            uint64_t count;
            // Sets the counter back to 0; otherwise poll would return at once every time.
            ssize_t drained = read(wakeFd, &count, sizeof(count));
            (void)drained;
        }
        // Cleared before the round, not after it. A Wake during the round then writes again and
        // brings another round, so its work does not wait for the timeout.
        peer->m_WakePending.store(false);
        if (peer->m_Thread.IsQuitSignaled())
            break;
        std::lock_guard<std::mutex> lock(peer->m_HostMutex);
        peer->ServiceRound();
    }
    return nullptr;
}

void RakPeerENet::ServiceRound()
{
    CurrentPeerScope scope(this);
    ENetEvent event;
    // Bounded, so that a flood cannot keep the lock for ever.
    for (int i = 0; i < 4096 && enet_host_service(m_Host, &event, 0) > 0; ++i)
        HandleEvent(event);
    // Runs before the flush, so clock pings and the handlers' replies leave in this same round.
    CheckDeadlinesAndPings();
    enet_host_flush(m_Host);
}

// Turns ENet's events into link states and queued packets. Runs on the service thread with the
// mutex held. A connect event without a link is an incoming connection, because Connect attaches
// the link to outgoing ones beforehand.
void RakPeerENet::HandleEvent(const ENetEvent& event)
{
    ENetPeer* peer = event.peer;
    Link* link = static_cast<Link*>(peer->data);
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            if (link != nullptr)
            {
                // Our own connection reached the other side: its challenge follows.
                if (link->state == LinkState::kConnecting)
                    link->state = LinkState::kAwaitingAccept;
                break;
            }
            // Even a connection about to be refused gets a link, since Refuse keeps its state
            // there until ENet reports the disconnect.
            link = new Link();
            link->outgoing = false;
            link->state = LinkState::kAwaitingHello;
            link->handshakeDeadline = GetTime() + kHandshakeDeadlineMs;
            link->timeoutMs = m_DefaultTimeoutMs;
            peer->data = link;
            if (m_Banned.count(peer->address.host) != 0 || event.data != kConnectData)
            {
                Refuse(peer, link, m_Banned.count(peer->address.host) != 0 ? ID_CONNECTION_BANNED
                                                                           : ID_RSA_PUBLIC_KEY_MISMATCH);
                break;
            }
            // Without fresh random bytes the challenge could repeat and an old answer would fit
            // again, so the connection is refused instead.
            if (RAND_bytes(link->nonce, sizeof(link->nonce)) != 1)
            {
                Refuse(peer, link, ID_CONNECTION_ATTEMPT_FAILED);
                break;
            }
            // 45 bytes: the type at 0, the protocol number at 1, the guid at 5 and the nonce at
            // 13. HandleControl reads the same offsets.
            unsigned char challenge[1 + 4 + 8 + kNonceBytes];
            challenge[0] = kControlChallenge;
            kit::PutU32(challenge + 1, kProtocolNumber);
            kit::PutU64(challenge + 5, m_Guid.g);
            std::memcpy(challenge + 13, link->nonce, kNonceBytes);
            SendControl(peer, challenge, sizeof(challenge));
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            // Data for a peer without a link is ignored, but the packet is destroyed in every
            // case, since ENet hands it over with the event.
            if (link != nullptr)
            {
                if (event.channelID == 0)
                    HandleControl(peer, link, event.packet->data, event.packet->dataLength);
                else
                    HandleUserMessage(peer, link, event.packet->data, event.packet->dataLength);
            }
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (link == nullptr)
                break;
            // Taken before DestroyLink, like the guid used below.
            const SystemAddress from = AddressOf(peer);
            if (!m_ShuttingDown)
            {
                if (link->state == LinkState::kEstablished)
                {
                    const uint8_t id = event.data == kGoodbyeData ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST;
                    QueuePacket(&id, 1, from, link->remoteGuid);
                }
                else if (link->outgoing && (link->state == LinkState::kConnecting ||
                                            link->state == LinkState::kAwaitingAccept))
                {
                    const uint8_t id = ID_CONNECTION_ATTEMPT_FAILED;
                    QueuePacket(&id, 1, from, UNASSIGNED_RAKNET_GUID);
                }
            }
            DestroyLink(peer);
            break;
        }
        default:
            break;
    }
}

// Each case checks direction, state and exact length before it reads the data, and silently
// ignores a message that does not fit. A repeated or misplaced message therefore cannot move a
// link to another state.
void RakPeerENet::HandleControl(ENetPeer* peer, Link* link, const unsigned char* data, size_t length)
{
    if (length == 0)
        return;
    switch (data[0])
    {
        case kControlChallenge:
        {
            if (!link->outgoing || link->state != LinkState::kAwaitingAccept || length != 1 + 4 + 8 + kNonceBytes)
                return;
            if (kit::GetU32(data + 1) != kProtocolNumber)
            {
                const uint8_t id = ID_RSA_PUBLIC_KEY_MISMATCH;
                QueuePacket(&id, 1, AddressOf(peer), UNASSIGNED_RAKNET_GUID);
                link->state = LinkState::kRefused;
                enet_peer_disconnect(peer, kRefusedData);
                return;
            }
            // Kept already now, although the link is not established: the accept case requires it,
            // so an accept without a challenge before it is ignored.
            link->remoteGuid = RakNetGUID(kit::GetU64(data + 5));
            unsigned char hello[1 + 4 + 8 + kAnswerBytes];
            hello[0] = kControlHello;
            kit::PutU32(hello + 1, kProtocolNumber);
            kit::PutU64(hello + 5, m_Guid.g);
            // The guid in the answer must be the one sent in this hello, since the other side
            // computes its own answer from that field.
            ComputeAnswer(link->password, data + 13, m_Guid.g, hello + 13);
            // The password is needed for this one answer only, so it is wiped here and not kept
            // for the life of the connection.
            OPENSSL_cleanse(&link->password[0], link->password.size());
            link->password.clear();
            SendControl(peer, hello, sizeof(hello));
            OPENSSL_cleanse(hello, sizeof(hello));
            return;
        }
        case kControlHello:
        {
            if (link->outgoing || link->state != LinkState::kAwaitingHello || length != 1 + 4 + 8 + kAnswerBytes)
                return;
            if (kit::GetU32(data + 1) != kProtocolNumber)
            {
                Refuse(peer, link, ID_RSA_PUBLIC_KEY_MISMATCH);
                return;
            }
            const uint64_t clientGuid = kit::GetU64(data + 5);
            unsigned char expected[kAnswerBytes];
            ComputeAnswer(m_IncomingPassword, link->nonce, clientGuid, expected);
            // Compares in constant time, so the duration does not tell how many bytes were right.
            const bool answered = CRYPTO_memcmp(expected, data + 13, kAnswerBytes) == 0;
            OPENSSL_cleanse(expected, sizeof(expected));
            if (!answered)
            {
                Refuse(peer, link, ID_INVALID_PASSWORD);
                return;
            }
            // One guid may have only one established link, whatever its direction or address; a
            // second one would make GetSystemAddressFromGuid ambiguous.
            for (size_t i = 0; i < m_Host->peerCount; ++i)
            {
                const Link* other = static_cast<const Link*>(m_Host->peers[i].data);
                if (other != nullptr && other != link && other->state == LinkState::kEstablished &&
                    other->remoteGuid.g == clientGuid)
                {
                    Refuse(peer, link, ID_ALREADY_CONNECTED);
                    return;
                }
            }
            // This link is not established yet and so not counted: with a limit of 2 and two
            // accepted links, 2 >= 2 refuses the third. The second test also counts outgoing
            // links.
            if (CountLinks(true, true) >= m_MaxIncoming || CountLinks(true, false) >= m_MaxConnections)
            {
                Refuse(peer, link, ID_NO_FREE_INCOMING_CONNECTIONS);
                return;
            }
            link->remoteGuid = RakNetGUID(clientGuid);
            // Tells the client how its address looks from here: four address bytes as ENet holds
            // them, then the port with its high byte first. Port 61111 goes out as 0xEE, 0xB7.
            unsigned char accept[1 + 4 + 2];
            accept[0] = kControlAccept;
            std::memcpy(accept + 1, &peer->address.host, 4);
            accept[5] = static_cast<unsigned char>(peer->address.port >> 8);
            accept[6] = static_cast<unsigned char>(peer->address.port);
            SendControl(peer, accept, sizeof(accept));
            Establish(peer, link);
            const uint8_t id = ID_NEW_INCOMING_CONNECTION;
            QueuePacket(&id, 1, AddressOf(peer), link->remoteGuid);
            return;
        }
        case kControlAccept:
        {
            if (!link->outgoing || link->state != LinkState::kAwaitingAccept || length != 7 ||
                link->remoteGuid.IsUnassigned())
                return;
            uint32_t external;
            std::memcpy(&external, data + 1, 4);
            // The reverse of the packing in the hello case: 0xEE and 0xB7 become 61111 again.
            link->externalAddress = SystemAddress(external, static_cast<uint16_t>((data[5] << 8) | data[6]));
            Establish(peer, link);
            const uint8_t id = ID_CONNECTION_REQUEST_ACCEPTED;
            QueuePacket(&id, 1, AddressOf(peer), link->remoteGuid);
            return;
        }
        case kControlRefuse:
        {
            if (!link->outgoing || link->state != LinkState::kAwaitingAccept || length != 2)
                return;
            uint8_t id = data[1];
            // Only these five codes pass to the game as they are; another value from the remote
            // side becomes a plain failed attempt.
            if (id != ID_ALREADY_CONNECTED && id != ID_NO_FREE_INCOMING_CONNECTIONS && id != ID_RSA_PUBLIC_KEY_MISMATCH &&
                id != ID_CONNECTION_BANNED && id != ID_INVALID_PASSWORD)
                id = ID_CONNECTION_ATTEMPT_FAILED;
            QueuePacket(&id, 1, AddressOf(peer), link->remoteGuid);
            // Keeps the disconnect that follows from queuing a second failure packet.
            link->state = LinkState::kRefused;
            return;
        }
        case kControlTimePing:
        {
            if (link->state != LinkState::kEstablished || length != 9)
                return;
            // Returns the sender's time unchanged, so the sender needs no record of its pings, and
            // adds this peer's time.
            unsigned char pong[1 + 8 + 8];
            pong[0] = kControlTimePong;
            std::memcpy(pong + 1, data + 1, 8);
            kit::PutU64(pong + 9, GetTime());
            SendControl(peer, pong, sizeof(pong));
            return;
        }
        case kControlTimePong:
        {
            if (link->state != LinkState::kEstablished || length != 17)
                return;
            const Time sent = kit::GetU64(data + 1);
            const Time remote = kit::GetU64(data + 9);
            const Time now = GetTime();
            // The subtraction below is unsigned and would wrap to a huge value.
            if (sent > now)
                return;
            // The remote clock read half way through the round trip.
            const Time middle = sent + (now - sent) / 2;
            // Remote clock minus local clock. Sent at 1000, back at 1040 and a remote time of 5020
            // give a middle of 1020 and an offset of 4000. The cast keeps the sign when the remote
            // clock is behind.
            link->clockOffset = static_cast<int64_t>(remote - middle);
            link->hasClockOffset = true;
            return;
        }
        default:
            return;
    }
}

// Passes a message from an established peer to the queue. Before that state it is dropped without
// being counted; an empty or oversized one is dropped and counted.
void RakPeerENet::HandleUserMessage(ENetPeer* peer, Link* link, const unsigned char* data, size_t length)
{
    if (link->state != LinkState::kEstablished)
        return;
    if (length == 0 || length > kMaximumPacketBytes)
    {
        kit::CountRefusedPacket();
        return;
    }
    // Nine bytes are the id and the eight-byte time after it. Without a clock offset the message
    // passes on with the sender's time unchanged.
    if (m_OccasionalPing && link->hasClockOffset && data[0] == ID_TIMESTAMP && length >= 9)
    {
        // The sender's time, in this peer's clock.
        std::string translated(reinterpret_cast<const char*>(data), length);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&translated[0]);
        // With an offset of 4000 a remote time of 5100 becomes 1100 here. Unsigned arithmetic also
        // gives the right result for a negative offset.
        kit::PutU64(bytes + 1, kit::GetU64(bytes + 1) - static_cast<uint64_t>(link->clockOffset));
        QueuePacket(bytes, length, AddressOf(peer), link->remoteGuid);
        return;
    }
    QueuePacket(data, length, AddressOf(peer), link->remoteGuid);
}

// HMAC-SHA256 keyed with the password over 44 bytes: nonce, client guid and protocol number. Its
// 32 bytes fill kAnswerBytes. Both sides call this, so the password itself is not sent, and the
// nonce makes each answer fit one connection only.
void RakPeerENet::ComputeAnswer(const std::string& password, const unsigned char* nonce, uint64_t clientGuid,
                                unsigned char* out) const
{
    unsigned char message[kNonceBytes + 8 + 4];
    std::memcpy(message, nonce, kNonceBytes);
    kit::PutU64(message + kNonceBytes, clientGuid);
    kit::PutU32(message + kNonceBytes + 8, kProtocolNumber);
    static const unsigned char kEmptyKey = 0;
    unsigned int written = 0;
    const void* key = password.empty() ? static_cast<const void*>(&kEmptyKey) : static_cast<const void*>(password.data());
    HMAC(EVP_sha256(), key, static_cast<int>(password.size()), message,
         sizeof(message), out, &written);
}

// ENet owns the packet once the send succeeds; after a failure it is still ours. The failure is
// not reported, and a handshake left hanging by it ends at its deadline.
void RakPeerENet::SendControl(ENetPeer* peer, const unsigned char* data, size_t length)
{
    ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
}

// The later form of disconnect lets the refusal go out first; the plain one would drop it from the
// queue. The link stays in kRefused, where it takes no counted place, until the disconnect event
// frees it.
void RakPeerENet::Refuse(ENetPeer* peer, Link* link, uint8_t code)
{
    const unsigned char refusal[2] = {kControlRefuse, code};
    SendControl(peer, refusal, sizeof(refusal));
    link->state = LinkState::kRefused;
    enet_peer_disconnect_later(peer, kRefusedData);
}

void RakPeerENet::Establish(ENetPeer* peer, Link* link)
{
    link->state = LinkState::kEstablished;
    ApplyTimeout(peer, link->timeoutMs);
    // 0 stands for no ping yet, so CheckDeadlinesAndPings sends the first one in its next run
    // instead of after five seconds.
    link->lastTimePing = 0;
}

// Looks at every slot once in each service round, so the deadlines need no timers of their own.
// Established links get their clock pings; the others are tested against their handshake deadline.
void RakPeerENet::CheckDeadlinesAndPings()
{
    const Time now = GetTime();
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        Link* link = static_cast<Link*>(peer->data);
        if (link == nullptr)
            continue;
        if (link->state == LinkState::kEstablished)
        {
            if (m_OccasionalPing && (link->lastTimePing == 0 || now - link->lastTimePing >= kClockPingIntervalMs))
            {
                unsigned char ping[9];
                ping[0] = kControlTimePing;
                kit::PutU64(ping + 1, now);
                SendControl(peer, ping, sizeof(ping));
                link->lastTimePing = now;
            }
            continue;
        }
        // Nothing is queued, because the game has not heard of this connection.
        if (link->state == LinkState::kAwaitingHello && now > link->handshakeDeadline)
        {
            // An incoming connection that never answered the challenge.
            DestroyLink(peer);
            enet_peer_reset(peer);
        }
        else if (link->outgoing && link->state != LinkState::kClosing && link->state != LinkState::kRefused &&
                 now > link->handshakeDeadline)
        {
            const uint8_t id = ID_CONNECTION_ATTEMPT_FAILED;
            QueuePacket(&id, 1, AddressOf(peer), UNASSIGNED_RAKNET_GUID);
            DestroyLink(peer);
            enet_peer_reset(peer);
        }
    }
}

// Needs a host and the mutex. Slots without a link are passed over, so callers may use peer->data
// without a null test.
ENetPeer* RakPeerENet::FindPeer(const SystemAddress& address) const
{
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        ENetPeer* peer = &m_Host->peers[i];
        if (peer->data != nullptr && peer->address.host == address.binaryAddress && peer->address.port == address.port)
            return peer;
    }
    return nullptr;
}

SystemAddress RakPeerENet::AddressOf(const ENetPeer* peer) const
{
    SystemAddress address(peer->address.host, peer->address.port);
    // The index is the peer's slot in ENet's array, so a later connection may get the same one.
    address.systemIndex = static_cast<uint16_t>(peer - m_Host->peers);
    return address;
}

// Closing and refused links do not count, so a peer on its way out takes no place from a new one.
// With both flags false, running handshakes count too.
unsigned RakPeerENet::CountLinks(bool establishedOnly, bool incomingOnly) const
{
    unsigned count = 0;
    for (size_t i = 0; i < m_Host->peerCount; ++i)
    {
        const Link* link = static_cast<const Link*>(m_Host->peers[i].data);
        if (link == nullptr || link->state == LinkState::kRefused || link->state == LinkState::kClosing)
            continue;
        if (establishedOnly && link->state != LinkState::kEstablished)
            continue;
        if (incomingOnly && link->outgoing)
            continue;
        ++count;
    }
    return count;
}

void RakPeerENet::ApplyTimeout(ENetPeer* peer, uint32_t timeoutMs)
{
    // The 0 keeps ENet's default limit of attempts. With equal minimum and maximum that limit no
    // longer matters: a peer is dropped once a reliable packet has gone unacknowledged for
    // timeoutMs.
    enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
}

// Wipes the password and the nonce, frees the link and marks the slot as unused. ENet's side of
// the connection is untouched, so callers that drop a live peer also call enet_peer_reset.
void RakPeerENet::DestroyLink(ENetPeer* peer)
{
    Link* link = static_cast<Link*>(peer->data);
    if (link == nullptr)
        return;
    OPENSSL_cleanse(&link->password[0], link->password.size());
    OPENSSL_cleanse(link->nonce, sizeof(link->nonce));
    delete link;
    peer->data = nullptr;
}

// ENet calls this for each received datagram before its own parsing. 0 lets ENet go on with it, 1
// means that it has been dealt with.
int ENET_CALLBACK RakPeerENet::InterceptCallback(ENetHost* host, ENetEvent*)
{
    RakPeerENet* self = tCurrentPeer;
    if (self == nullptr || self->m_Host != host)
        return 0;
    return self->Intercept(host->receivedAddress, host->receivedData, host->receivedDataLength);
}

// ENet uses this one callback to stamp outgoing datagrams and to check incoming ones.
// m_VerifyingIncoming marks the second use and is good for one call, so the spoiling for tests
// touches only sends.
enet_uint32 ENET_CALLBACK RakPeerENet::ChecksumCallback(const ENetBuffer* buffers, size_t bufferCount)
{
    const enet_uint32 checksum = enet_crc32(buffers, bufferCount);
    RakPeerENet* self = tCurrentPeer;
    if (self == nullptr)
        return checksum;
    if (self->m_VerifyingIncoming)
    {
        self->m_VerifyingIncoming = false;
        return checksum;
    }
    return self->m_CorruptChecksums ? checksum ^ 0x00010000u : checksum;
}

// Sorts a datagram into one of three: a raw one goes to HandleRaw, one that passes or is left to
// ENet returns 0, and a damaged one is counted and swallowed.
int RakPeerENet::Intercept(const ENetAddress& from, const unsigned char* data, size_t length)
{
    // ENet may have dropped the previous datagram before it asked for the checksum, which would
    // leave the flag set for a send.
    m_VerifyingIncoming = false;
    if (kit::IsRawDatagram(data, length))
    {
        SystemAddress sender(from.host, from.port);
        if (const ENetPeer* peer = FindPeer(sender))
            sender.systemIndex = static_cast<uint16_t>(peer - m_Host->peers);
        HandleRaw(sender, data, length);
        return 1;
    }
    ENetPeer* peer = nullptr;
    if (VerifyChecksum(from, data, length, &peer))
        return 0;
    // ENet would drop such a datagram without a word; checking first makes it possible to count it
    // and to tell the game with ID_MODIFIED_PACKET.
    kit::CountDamagedDatagram();
    if (peer != nullptr)
    {
        const Link* link = static_cast<const Link*>(peer->data);
        if (link != nullptr && link->state == LinkState::kEstablished && !m_ShuttingDown)
        {
            const uint8_t id = ID_MODIFIED_PACKET;
            QueuePacket(&id, 1, AddressOf(peer), link->remoteGuid);
        }
    }
    return 1;
}

bool RakPeerENet::VerifyChecksum(const ENetAddress& from, const unsigned char* data, size_t length,
                                 ENetPeer** peerOut)
{
    // What ENet checks before it looks at the checksum: a datagram it would
    // ignore anyway is left to it.
    if (length < 2)
        return true;
    // The field arrives high byte first. 0x9003 means the sent-time flag, session 1 and peer 3.
    const enet_uint16 field = static_cast<enet_uint16>((data[0] << 8) | data[1]);
    const enet_uint16 flags = field & ENET_PROTOCOL_HEADER_FLAG_MASK;
    const enet_uint16 sessionID = (field & ENET_PROTOCOL_HEADER_SESSION_MASK) >> ENET_PROTOCOL_HEADER_SESSION_SHIFT;
    const enet_uint16 peerID = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return true;
    // The checksum follows the header directly: at offset 4 with the sent time, at offset 2
    // without it.
    const size_t headerSize = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                           : sizeof(enet_uint16);
    // The upper bound also protects the fixed buffer that the datagram is copied into below.
    if (length < headerSize + sizeof(enet_uint32) || length > ENET_PROTOCOL_MAXIMUM_MTU)
        return true;
    ENetPeer* peer = nullptr;
    // The maximum ID marks a connection request, which belongs to no peer yet; its checksum is
    // seeded with 0.
    if (peerID != ENET_PROTOCOL_MAXIMUM_PEER_ID)
    {
        if (peerID >= m_Host->peerCount)
            return true;
        peer = &m_Host->peers[peerID];
        // A slot not in use, a wrong sender address or a stale session: ENet ignores these, so
        // they do not count as damage.
        if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE ||
            ((from.host != peer->address.host || from.port != peer->address.port) &&
             peer->address.host != ENET_HOST_BROADCAST) ||
            (peer->outgoingPeerID < ENET_PROTOCOL_MAXIMUM_PEER_ID && sessionID != peer->incomingSessionID))
            return true;
    }
    // Worked on in a copy, because ENet still has to read the unchanged datagram after this check.
    unsigned char copy[ENET_PROTOCOL_MAXIMUM_MTU];
    std::memcpy(copy, data, length);
    enet_uint32 desired;
    std::memcpy(&desired, copy + headerSize, sizeof(desired));
    // The sender computed the checksum with the connection's ID in the checksum field, so the same
    // value goes there before it is computed again.
    const enet_uint32 seed = peer != nullptr ? peer->connectID : 0;
    std::memcpy(copy + headerSize, &seed, sizeof(seed));
    ENetBuffer buffer;
    buffer.data = copy;
    buffer.dataLength = length;
    *peerOut = peer;
    if (enet_crc32(&buffer, 1) != desired)
        return false;
    // ENet verifies it again next; that call of the checksum callback is
    // not a send.
    m_VerifyingIncoming = true;
    return true;
}

// Handles the kit's own datagrams, which need no connection. Each type must have its exact body
// length; others are ignored. What arrives is queued under an internal id with the body behind it.
void RakPeerENet::HandleRaw(const SystemAddress& from, const unsigned char* data, size_t length)
{
    const uint8_t type = data[sizeof(kit::kRawMagic)];
    const unsigned char* body = data + kit::kRawHeaderBytes;
    const size_t bodyLength = length - kit::kRawHeaderBytes;
    switch (type)
    {
        case kit::kRawPing:
        {
            if (bodyLength != 9)
                return;
            const bool onlyIfAccepting = body[8] != 0;
            unsigned char arrival[9];
            arrival[0] = ID_UNCONNECTED_PING;
            std::memcpy(arrival + 1, body, 8);
            // Queued before the test below, so the game sees the ping even when no pong is sent.
            QueuePacket(arrival, sizeof(arrival), from, UNASSIGNED_RAKNET_GUID);
            if (onlyIfAccepting && CountLinks(true, true) >= m_MaxIncoming)
                return;
            // The asker's time unchanged, then this peer's guid: the 16 bytes that the pong case
            // expects.
            unsigned char pong[kit::kRawHeaderBytes + 16];
            std::memcpy(pong, kit::kRawMagic, sizeof(kit::kRawMagic));
            pong[sizeof(kit::kRawMagic)] = kit::kRawPong;
            std::memcpy(pong + kit::kRawHeaderBytes, body, 8);
            kit::PutU64(pong + kit::kRawHeaderBytes + 8, m_Guid.g);
            ENetAddress to;
            to.host = from.binaryAddress;
            to.port = from.port;
            SendRawLocked(to, pong, sizeof(pong));
            return;
        }
        case kit::kRawPong:
        {
            // Only an address this peer pinged may answer.
            if (bodyLength != 16 || m_PingedAddresses.count(from) == 0)
                return;
            // The time is the one this peer put into its ping, so the current time minus it is the
            // round trip.
            unsigned char arrival[9];
            arrival[0] = ID_PONG;
            std::memcpy(arrival + 1, body, 8);
            QueuePacket(arrival, sizeof(arrival), from, RakNetGUID(kit::GetU64(body + 8)));
            return;
        }
        case kit::kRawPunch:
        case kit::kRawPunchAck:
        {
            if (bodyLength != 16)
                return;
            // 18 bytes: the id, the 16 body bytes and a last byte that is 1 for an acknowledgement
            // and 0 for a punch. The body's first eight bytes are taken as the sender's guid.
            unsigned char arrival[1 + 16 + 1];
            arrival[0] = ID_NAT_PUNCH_ARRIVED;
            std::memcpy(arrival + 1, body, 16);
            arrival[17] = type == kit::kRawPunchAck ? 1 : 0;
            QueuePacket(arrival, sizeof(arrival), from, RakNetGUID(kit::GetU64(body)));
            return;
        }
        case kit::kRawNatTypeProbe:
        {
            if (bodyLength != 9)
                return;
            // The nine body bytes pass on unread, and the packet carries no guid.
            unsigned char arrival[1 + 9];
            arrival[0] = ID_NAT_TYPE_PROBE_ARRIVED;
            std::memcpy(arrival + 1, body, 9);
            QueuePacket(arrival, sizeof(arrival), from, UNASSIGNED_RAKNET_GUID);
            return;
        }
        default:
            return;
    }
}
}  // namespace RakNet
