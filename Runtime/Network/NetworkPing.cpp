/*
 * Measures how long one ICMP echo takes to come back, off the calling thread. A caller pushes a
 * shared request onto the queue, Update starts a worker for one request at a time, and PingWorker
 * resolves the address, sends the echo and stores the time. The request is reference counted: the
 * queue takes a reference of its own and passes it to the worker. The request's lock guards time
 * and done, which ReadPingResult reads together.
 */
#include "Runtime/Network/NetworkPing.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Kits/Net/NetTypes.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Network/NetworkLocalAddress.h"

namespace
{
const int kEchoBytes = 64;
const uint8_t kEchoRequestV4 = 8;
const uint8_t kEchoReplyV4 = 0;
const uint8_t kEchoRequestV6 = 128;
const uint8_t kEchoReplyV6 = 129;

// Null means the default opener. Atomic because the worker reads it on its own thread.
std::atomic<PingSocketOpener> gOpener{nullptr};

void LogError(const char* message)
{
    DebugLog(message, 0, "Runtime/Network/NetworkPing.cpp", 0, kLogModeError);
}

// Where the ICMP message starts in what a socket received: a raw IPv4
// socket hands the IP header over too.
size_t IcmpOffset(const unsigned char* data, size_t length, int family, bool raw)
{
    if (family != AF_INET || !raw || length < 1)
        return 0;
    // The low four bits count the header in 32-bit words: 0x45 gives 5 * 4 = 20 bytes. A header
    // longer than the data is cut to length, which the caller sees as no reply.
    const size_t headerBytes = static_cast<size_t>(data[0] & 0x0F) * 4;
    return headerBytes <= length ? headerBytes : length;
}
}  // namespace

PingTime* CreatePingRequest(const char* address)
{
    PingTime* request = new PingTime();
    request->address = address != nullptr ? address : "";
    return request;
}

void RetainPingRequest(PingTime* request)
{
    // Relaxed is enough, as the caller already holds a reference that keeps the request alive.
    request->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void ReleasePingRequest(PingTime* request)
{
    // fetch_sub returns the old count, so 1 means this was the last holder; acquire-release makes
    // the others' writes visible before the delete.
    if (request != nullptr && request->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete request;
}

void ReadPingResult(PingTime* request, int* time, bool* done)
{
    std::lock_guard<std::mutex> lock(request->lock);
    *time = request->time;
    *done = request->done;
}

void SetPingSocketOpener(PingSocketOpener opener)
{
    gOpener.store(opener);
}

int OpenDefaultPingSocket(int family)
{
    const int protocol = family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    // The datagram kind can work without raw-socket rights where the system allows it, so it is
    // tried first. The caller owns the descriptor, and gets a negative one when both fail.
    int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    return fd;
}

// Takes over one reference to the request and gives it up on every return.
void* PingWorker(void* argument)
{
    PingTime* request = static_cast<PingTime*>(argument);
    std::string address;
    {
        std::lock_guard<std::mutex> lock(request->lock);
        request->time = -1;
        request->done = false;
        // Copied so that the lock isn't held during the slow lookup and the wait.
        address = request->address;
    }
    if (address.empty())
    {
        LogError("No IP present in PingTime structure.");
        ReleasePingRequest(request);
        return nullptr;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    {
        LogError("Incorrectly formatted IP address.");
        ReleasePingRequest(request);
        return nullptr;
    }
    sockaddr_storage target;
    std::memset(&target, 0, sizeof(target));
    const socklen_t targetLength = static_cast<socklen_t>(found->ai_addrlen <= sizeof(target) ? found->ai_addrlen : sizeof(target));
    // Copied out because freeaddrinfo ends the list's life.
    std::memcpy(&target, found->ai_addr, targetLength);
    const int family = found->ai_family;
    freeaddrinfo(found);
    if (family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<const sockaddr_in6*>(&target)->sin6_addr))
    {
        LogError("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        ReleasePingRequest(request);
        return nullptr;
    }
    PingSocketOpener opener = gOpener.load();
    const int fd = opener != nullptr ? opener(family) : OpenDefaultPingSocket(family);
    if (fd < 0)
    {
        LogError("Cannot open socket");
        ReleasePingRequest(request);
        return nullptr;
    }
    // An installed opener may return either kind, so the socket is asked. The kind decides whether
    // an IPv4 header precedes the answer.
    int socketType = SOCK_DGRAM;
    socklen_t typeLength = sizeof(socketType);
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &socketType, &typeLength);
    const bool raw = socketType == SOCK_RAW;
    const int receiveBuffer = 61440;
    timeval timeout;
    timeout.tv_sec = 1;
    timeout.tv_usec = 0;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        LogError("Ping: Error setting socket options");
        close(fd);
        ReleasePingRequest(request);
        return nullptr;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), targetLength) != 0)
    {
        std::fprintf(stderr, "Ping: Error during connect\n");
        close(fd);
        ReleasePingRequest(request);
        return nullptr;
    }
    unsigned char echo[kEchoBytes];
    std::memset(echo, 'X', sizeof(echo));
    // The first eight bytes are the ICMP header; the checksum in it has to be zero while the sum
    // is taken. For IPv6 the system fills it in.
    std::memset(echo, 0, 8);
    echo[0] = family == AF_INET6 ? kEchoRequestV6 : kEchoRequestV4;
    if (family != AF_INET6)
    {
        const uint16_t checksum = InternetChecksum(echo, sizeof(echo));
        echo[2] = static_cast<unsigned char>(checksum >> 8);
        echo[3] = static_cast<unsigned char>(checksum);
    }
    const RakNet::Time start = RakNet::GetTime();
    if (send(fd, echo, sizeof(echo), 0) != static_cast<ssize_t>(sizeof(echo)))
    {
        std::fprintf(stderr, "Ping: Error sending ICMP packet\n");
        close(fd);
        ReleasePingRequest(request);
        return nullptr;
    }
    // A raw socket also sees other ICMP messages of that address (our own
    // request looped back, for one): wait for the reply within the second.
    const uint8_t replyType = family == AF_INET6 ? kEchoReplyV6 : kEchoReplyV4;
    int measured = -1;
    for (;;)
    {
        // The extra 60 bytes make room for the longest IPv4 header, 15 words of 4.
        unsigned char answer[kEchoBytes + 60];
        const ssize_t got = recv(fd, answer, raw ? sizeof(answer) : kEchoBytes, 0);
        if (got < 0)
        {
            std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            measured = -1;
            break;
        }
        if (got == 0)
        {
            PrintConsole("Ping: Nothing to receive");
            close(fd);
            ReleasePingRequest(request);
            return nullptr;
        }
        const size_t offset = IcmpOffset(answer, static_cast<size_t>(got), family, raw);
        const bool isReply = offset < static_cast<size_t>(got) && answer[offset] == replyType;
        const RakNet::Time now = RakNet::GetTime();
        // On a datagram socket the first answer ends the wait whatever its type; a raw one goes on
        // until the type matches.
        if (isReply || !raw)
        {
            measured = static_cast<int>(now - start);
            break;
        }
        // The receive timeout starts anew with each recv, so a stream of other messages is ended
        // by the total of 1000 ms.
        if (now - start >= 1000)
        {
            std::fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
            measured = -1;
            break;
        }
    }
    if (close(fd) != 0)
        std::fprintf(stderr, "Ping: Error closing socket\n");
    {
        std::lock_guard<std::mutex> lock(request->lock);
        request->time = measured;
        request->done = true;
    }
    // Comes after the lock's scope, since the lock lives inside the request that this may delete.
    ReleasePingRequest(request);
    return nullptr;
}

NetworkPingQueue::NetworkPingQueue()
{
    m_Thread.SetName("NetworkPing");
}

NetworkPingQueue::~NetworkPingQueue()
{
    // The worker uses this object's members, so it has to end before they go.
    WaitForWorker();
    Clear();
}

void NetworkPingQueue::Push(PingTime* request)
{
    if (request == nullptr)
        return;
    RetainPingRequest(request);
    m_Queue.push_back(request);
}

void NetworkPingQueue::Update()
{
    if (m_Queue.empty() || m_Thread.IsRunning())
        return;
    m_Thread.WaitForExit();
    PingTime* front = m_Queue.front();
    m_Queue.pop_front();
    // The queue's reference goes to the worker, which releases it; when the
    // thread could not start, nobody else will.
    m_Current = front;
    // Reset before Run: a quick worker may finish before the check below, and then IsRunning is
    // false but m_Started true, which shows it took the reference.
    m_Started.store(false);
    m_Thread.SetPriority(Thread::kDefaultPriority);
    m_Thread.Run(&NetworkPingQueue::WorkerEntry, this);
    if (!m_Thread.IsRunning() && !m_Started.load())
        ReleasePingRequest(front);
}

void* NetworkPingQueue::WorkerEntry(void* self)
{
    NetworkPingQueue* queue = static_cast<NetworkPingQueue*>(self);
    queue->m_Started.store(true);
    return PingWorker(queue->m_Current);
}

void NetworkPingQueue::WaitForWorker()
{
    m_Thread.WaitForExit();
}

// Drops just the waiting requests; the running one left the queue in Update and is the worker's to
// release.
void NetworkPingQueue::Clear()
{
    for (PingTime* request : m_Queue)
        ReleasePingRequest(request);
    m_Queue.clear();
}
